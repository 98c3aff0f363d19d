#include <string.h>

#include "memory_support.h"
#include "platform/seam.h"

using AllocTest = MemoryTest;

// Like free, VXMemFree of a null pointer does nothing, whatever the mode.
TEST_F(AllocTest, FreeOfNullDoesNothingInEveryMode) {
    struct Case {
        const char *settings;
        uint32_t mode;
    };
    const Case cases[] = {
        {"MemAllocator=Pooled\n", VXMEM_MODE_POOLED},
        {"MemAllocator=plain\n", VXMEM_MODE_PLAIN},
        {"", VXMEM_MODE_PLAIN},
        {"DebugAlloc=1\n", VXMEM_MODE_DEBUG},
    };
    VXMemFree(nullptr);  // pooled, before any class table exists
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        ASSERT_EQ(0, configure(c.settings));
        void *block = VXMemAlloc(0, 24);
        ASSERT_NE(nullptr, block);
        const VXMemStats before = stats();
        EXPECT_EQ(c.mode, before.mode);
        VXMemFree(nullptr);
        const VXMemStats after = stats();
        EXPECT_EQ(before.bytes_outstanding, after.bytes_outstanding);
        EXPECT_EQ(before.blocks_outstanding, after.blocks_outstanding);
        EXPECT_EQ(before.pooled_blocks, after.pooled_blocks);
        VXMemFree(block);
        VXMemShutdown();
    }
}

// A resized block keeps its first bytes in every mode and from every kind of
// block to every other; a failed resize leaves the block and the counters as
// they were; releasing the result balances the counters.
TEST_F(AllocTest, ResizeKeepsTheBytesAndFailsWithoutALoss) {
    struct Case {
        const char *settings;
        uint32_t from, to;
    };
    const Case cases[] = {
        {"MemAllocator=plain\n", 24, 3000},   {"MemAllocator=plain\n", 3000, 24},
        {"MemAllocator=Pooled\n", 24, 200},    // class to class: copied
        {"MemAllocator=Pooled\n", 200, 900},   // class to oversize
        {"MemAllocator=Pooled\n", 900, 5000},  // oversize to oversize: on the heap
        {"MemAllocator=Pooled\n", 5000, 100},  // oversize to class
        {"DebugAlloc=1\n", 24, 3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.settings << c.from << " to " << c.to);
        ASSERT_EQ(0, configure(c.settings));
        const VXMemStats start = stats();
        auto *block = static_cast<unsigned char *>(VXMemAlloc(0, c.from));
        ASSERT_NE(nullptr, block);
        for (uint32_t i = 0; i < c.from; ++i) block[i] = static_cast<unsigned char>(i * 7);
        const VXMemStats held = stats();

        seam_fail(SEAM_HEAP, 1);
        EXPECT_EQ(nullptr, vx_mem_resize(block, c.from, c.to));
        seam_fail(SEAM_HEAP, 0);
        EXPECT_EQ(held.bytes_outstanding, stats().bytes_outstanding);
        EXPECT_EQ(held.blocks_outstanding, stats().blocks_outstanding);
        for (uint32_t i = 0; i < c.from; ++i)
            ASSERT_EQ(static_cast<unsigned char>(i * 7), block[i]) << i;

        auto *resized = static_cast<unsigned char *>(vx_mem_resize(block, c.from, c.to));
        ASSERT_NE(nullptr, resized);
        for (uint32_t i = 0; i < c.from && i < c.to; ++i)
            ASSERT_EQ(static_cast<unsigned char>(i * 7), resized[i]) << i;
        memset(resized, 0x55, c.to);  // the whole new size is the caller's
        if (stats().mode == VXMEM_MODE_POOLED) {
            const uint32_t class_size = VXPoolClassFor(c.to)->block_size;
            EXPECT_EQ(class_size ? class_size : vx_mem_round(c.to),
                      vx_pool_header(resized)->chunk->block_size);
        }
        VXMemFree(resized);
        EXPECT_EQ(start.bytes_outstanding, stats().bytes_outstanding);
        EXPECT_EQ(start.blocks_outstanding, stats().blocks_outstanding);
        EXPECT_EQ(0u, stats().pooled_blocks);
        VXMemShutdown();
    }
}
