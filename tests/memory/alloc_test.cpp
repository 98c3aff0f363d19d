#include "memory_support.h"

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
