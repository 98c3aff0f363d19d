#include <string.h>

#include "memory_support.h"
#include "platform/seam.h"

using RawTest = MemoryTest;

TEST_F(RawTest, CountsAndStaysStrictlyBelowTheLimit) {
    vx_mem.limit = 1000;
    void *a = VXRawAlloc(600);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(600u, vx_mem.bytes);
    EXPECT_EQ(1u, vx_mem.blocks);

    EXPECT_EQ(nullptr, VXRawAlloc(400));  // would reach exactly 1000
    EXPECT_EQ(600u, vx_mem.bytes);
    EXPECT_EQ(1u, vx_mem.blocks);

    void *b = VXRawAlloc(399);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(999u, vx_mem.bytes);
    EXPECT_EQ(2u, vx_mem.blocks);

    // A refused resize leaves the block valid and counted at its old size.
    memset(b, 0x5A, 399);
    EXPECT_EQ(nullptr, VXRawResize(b, 399, 400));
    EXPECT_EQ(999u, vx_mem.bytes);
    EXPECT_EQ(0x5A, static_cast<unsigned char *>(b)[398]);

    b = VXRawResize(b, 399, 100);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(700u, vx_mem.bytes);
    EXPECT_EQ(2u, vx_mem.blocks);

    VXRawFree(a, 600);
    VXRawFree(b, 100);
    EXPECT_EQ(0u, vx_mem.bytes);
    EXPECT_EQ(0u, vx_mem.blocks);
}

// The sum of bytes outstanding and a request is compared with the limit as
// it is, without wrapping at 2^32: a request near 4 GiB passes neither a
// small limit nor the default one by wrapping round, and reaches no heap.
TEST_F(RawTest, RequestsNearFourGigabytesDoNotWrapPastTheLimit) {
    void *other = VXRawAlloc(200);
    void *held = VXRawAlloc(100);
    ASSERT_NE(nullptr, other);
    ASSERT_NE(nullptr, held);
    struct Case {
        uint32_t limit, request;  // 300 bytes outstanding, 100 of them held
    };
    const Case cases[] = {
        {1000, 0xFFFFFFFFu},         // allocation 2^32 + 299, resize 2^32 + 199
        {1000, 0xFFFFFF38u},         // allocation 2^32 + 100, resize exactly 2^32
        {1000, 0xFFFFFED4u},         // allocation exactly 2^32
        {0xFFFFFFFFu, 0xFFFFFFFFu},  // the default limit
        {0xFFFFFFFFu, 0xFFFFFF38u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        vx_mem.limit = c.limit;
        seam_fail(SEAM_HEAP, 2);
        EXPECT_EQ(nullptr, VXRawAlloc(c.request));
        EXPECT_EQ(nullptr, VXRawResize(held, 100, c.request));
        EXPECT_EQ(1, seam_take(SEAM_HEAP));  // neither reached the heap
        EXPECT_EQ(1, seam_take(SEAM_HEAP));
        EXPECT_EQ(300u, vx_mem.bytes);
        EXPECT_EQ(2u, vx_mem.blocks);
    }
    VXRawFree(held, 100);
    VXRawFree(other, 200);
    EXPECT_EQ(0u, vx_mem.bytes);
}

TEST_F(RawTest, FailedHeapRequestUndoesTheCount) {
    seam_fail(SEAM_HEAP, 1);
    EXPECT_EQ(nullptr, VXRawAlloc(64));
    EXPECT_EQ(0u, vx_mem.bytes);
    EXPECT_EQ(0u, vx_mem.blocks);

    void *p = VXRawAlloc(64);
    ASSERT_NE(nullptr, p);
    memset(p, 0x33, 64);
    seam_fail(SEAM_HEAP, 1);
    EXPECT_EQ(nullptr, VXRawResize(p, 64, 128));
    EXPECT_EQ(64u, vx_mem.bytes);
    EXPECT_EQ(1u, vx_mem.blocks);
    EXPECT_EQ(0x33, static_cast<unsigned char *>(p)[63]);
    VXRawFree(p, 64);
    EXPECT_EQ(0u, vx_mem.bytes);
}

TEST_F(RawTest, ResizeOfNullIsAnAllocation) {
    void *p = VXRawResize(nullptr, 0, 32);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(32u, vx_mem.bytes);
    EXPECT_EQ(1u, vx_mem.blocks);
    VXRawFree(p, 32);
}

TEST_F(RawTest, StatisticsOffCountsNothingAndUncountLowers) {
    struct Case {
        uint32_t stats;
        bool granted;  // 100 bytes on top of 1000 with the limit 1050
        uint32_t bytes_after_uncount, blocks_after_uncount;
    };
    const Case cases[] = {
        {1, false, 1000, 10},  // counting: the limit refuses; uncounting does nothing
        {0, true, 900, 9},     // not counting: no limit, nothing counted; uncounting lowers
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stats);
        vx_mem.stats = c.stats;
        vx_mem.bytes = 1000;
        vx_mem.blocks = 10;
        vx_mem.limit = 1050;
        void *p = VXRawAlloc(100);
        EXPECT_EQ(c.granted, p != nullptr);
        EXPECT_EQ(1000u, vx_mem.bytes);
        EXPECT_EQ(10u, vx_mem.blocks);
        VXRawUncount(100, 1);
        EXPECT_EQ(c.bytes_after_uncount, vx_mem.bytes);
        EXPECT_EQ(c.blocks_after_uncount, vx_mem.blocks);
        if (p) VXRawFree(p, 100);
        EXPECT_EQ(c.bytes_after_uncount, vx_mem.bytes);
    }
}

TEST_F(RawTest, StateResetClearsCountersAndLimit) {
    vx_mem.bytes = 5;
    vx_mem.blocks = 6;
    vx_mem.limit = 7;
    vx_mem_reset();
    EXPECT_EQ(0u, vx_mem.bytes);
    EXPECT_EQ(0u, vx_mem.blocks);
    EXPECT_EQ(0xFFFFFFFFu, vx_mem.limit);
}
