/*
 * Exercises the allocator when blocks come straight from the heap, first with the plain mode and
 * then with the debug setting. Cases take blocks through VXMemAlloc, inspect the header and
 * contents, and compare the vx_mem counters with a baseline read just before. Heap failures and
 * fill patterns are injected through the seam, so they have to be set before the allocation under
 * test and cleared after it.
 */
#include <string.h>

#include <string>

#include "memory_support.h"
#include "platform/seam.h"

namespace {

class PlainTest : public MemoryTest {
protected:
    // The base SetUp runs first because it creates the locks and resets the state that configuring
    // relies on. A failed configure here is fatal, so the case body does not run.
    void SetUp() override {
        MemoryTest::SetUp();
        ASSERT_EQ(0, configure("MemAllocator=plain\n"));  // statistics on
    }
};

// The size lies at the start of the pointer-sized unit just before the block. It takes four bytes,
// so with 8-byte pointers the rest of the unit is not read.
uint32_t header_size(const void *block) {
    uint32_t size;
    memcpy(&size, static_cast<const char *>(block) - kUnit, sizeof size);
    return size;
}

TEST_F(PlainTest, HeaderKeepsTheRequestedSize) {
    const uint32_t bytes = vx_mem.bytes, blocks = vx_mem.blocks;
    for (uint32_t size : {0u, 1u, 7u, 8u, 9u, 100u, 4096u, 100000u}) {
        SCOPED_TRACE(size);
        void *block = VXMemAlloc(0, size);
        ASSERT_NE(nullptr, block);
        memset(block, 0x5C, size);
        EXPECT_EQ(size, header_size(block));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % kUnit);
        // With 8-byte pointers a request of 9 counts as 16 rounded plus 8 for the header, 24 bytes
        // in all.
        EXPECT_EQ(bytes + vx_mem_round(size) + kUnit, vx_mem.bytes);
        EXPECT_EQ(blocks + 1, vx_mem.blocks);
        VXMemFree(block);
        EXPECT_EQ(bytes, vx_mem.bytes);
        EXPECT_EQ(blocks, vx_mem.blocks);
    }
}

TEST_F(PlainTest, ZeroFillsExactlyTheRequestedBytes) {
    // The heap hands out the block filled with a pattern: the bytes between
    // the request and the rounded size keep it.
    const uint32_t request = kUnit + 1;
    seam_fill_heap(0xAB);
    unsigned char *block = static_cast<unsigned char *>(VXMemAlloc(VXMEM_ZERO, request));
    seam_fill_heap(-1);
    ASSERT_NE(nullptr, block);
    for (uint32_t i = 0; i < request; ++i) EXPECT_EQ(0, block[i]) << i;
    // With 8-byte pointers the request is 9, so bytes 0 to 8 are zero and 9 to 15 keep the
    // pattern.
    for (uint32_t i = request; i < 2 * kUnit; ++i) EXPECT_EQ(0xAB, block[i]) << i;
    VXMemFree(block);
}

TEST_F(PlainTest, SizesNearTwoGigabytesAreRefusedBeforeTheHeap) {
    // With 8-byte pointers this is 0x7FFFFFF0; one byte more rounds to 0x7FFFFFF8, and the header
    // brings it to 2^31.
    const uint32_t largest = 0x80000000u - 2 * kUnit;  // rounded plus header just below 2^31
    struct Case {
        uint32_t size;
        bool reaches_heap;
    };
    const Case cases[] = {{largest, true},
                          {largest + 1, false},
                          {0x7FFFFFFFu, false},
                          {0x80000000u, false},
                          {0xFFFFFFFFu, false}};
    const uint32_t bytes = vx_mem.bytes, blocks = vx_mem.blocks;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        seam_fail(SEAM_HEAP, 1);
        EXPECT_EQ(nullptr, VXMemAlloc(0, c.size));
        // Both outcomes return null, so the armed failure tells them apart: 0 left means a heap
        // request used it up, 1 left means the size was refused earlier.
        EXPECT_EQ(c.reaches_heap, seam_take(SEAM_HEAP) == 0);
        seam_fail(SEAM_HEAP, 0);
        EXPECT_EQ(bytes, vx_mem.bytes);
        EXPECT_EQ(blocks, vx_mem.blocks);
    }
}

TEST_F(PlainTest, NoStatisticsCountNothing) {
    VXMemShutdown();
    ASSERT_EQ(0, configure(""));  // "Plain NoStats"
    const uint32_t bytes = vx_mem.bytes, blocks = vx_mem.blocks;
    // A limit far below the request shows that it is not applied while statistics are off.
    vx_mem.limit = 1;
    void *block = VXMemAlloc(0, 1000);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(1000u, header_size(block));
    EXPECT_EQ(bytes, vx_mem.bytes);
    EXPECT_EQ(blocks, vx_mem.blocks);
    VXMemFree(block);
    // The release must not subtract what was never added, or the unsigned counter would wrap.
    EXPECT_EQ(bytes, vx_mem.bytes);
}

TEST_F(PlainTest, WithoutStatisticsTheSameBlocksAndRefusals) {
    // "Plain NoStats" takes VXMemAlloc's inline path: the same header, zero
    // fill and refusals as the counted path, and every block goes back.
    VXMemShutdown();
    ASSERT_EQ(0, configure(""));
    // Without this check the loops below could pass on the counted path and prove nothing about
    // the inline one.
    ASSERT_EQ(1u, vx_mem.plain_inline);
    for (uint16_t flags : {uint16_t{0}, uint16_t{VXMEM_ZERO}}) {
        for (uint32_t size : {0u, 1u, 7u, 8u, 9u, 100u, 4096u, 100000u}) {
            SCOPED_TRACE(std::to_string(flags) + " " + std::to_string(size));
            seam_fill_heap(0xAB);
            auto *block = static_cast<unsigned char *>(VXMemAlloc(flags, size));
            seam_fill_heap(-1);
            ASSERT_NE(nullptr, block);
            EXPECT_EQ(size, header_size(block));
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % kUnit);
            // Unflagged blocks must still show the heap's pattern, so the zero fill happens only
            // on request.
            for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(flags ? 0 : 0xAB, block[i]) << i;
            VXMemFree(block);
        }
    }
    const uint32_t largest = 0x80000000u - 2 * kUnit;
    for (uint32_t size : {largest, largest + 1, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        seam_fail(SEAM_HEAP, 1);
        EXPECT_EQ(nullptr, VXMemAlloc(0, size));
        EXPECT_EQ(size == largest, seam_take(SEAM_HEAP) == 0);
        seam_fail(SEAM_HEAP, 0);
    }
    VXMemShutdown();
    EXPECT_EQ(0u, vx_mem.plain_inline);
}

using DebugTest = MemoryTest;

TEST_F(DebugTest, GlobalMemoryIsNeitherCountedNorLimited) {
    ASSERT_EQ(0, configure("DebugAlloc=1\n"));
    const uint32_t bytes = vx_mem.bytes, blocks = vx_mem.blocks;
    vx_mem.limit = 1;
    unsigned char *zeroed = static_cast<unsigned char *>(VXMemAlloc(VXMEM_ZERO, 3000));
    ASSERT_NE(nullptr, zeroed);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(0, zeroed[i]) << i;
    void *plain = VXMemAlloc(0, 0);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(bytes, vx_mem.bytes);
    EXPECT_EQ(blocks, vx_mem.blocks);
    VXMemFree(zeroed);
    VXMemFree(plain);

    // The debug mode's request also passes through the seam, and its failure comes back as null.
    seam_fail(SEAM_HEAP, 1);
    EXPECT_EQ(nullptr, VXMemAlloc(0, 16));
}

}  // namespace
