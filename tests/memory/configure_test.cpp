/*
 * Feeds settings text to the memory configuration and checks the state it leaves in the shared
 * vx_mem, the statistics and the error log. The tests are mostly tables of cases: a settings
 * string goes through configure, the outcome is compared, and VXMemShutdown or vx_mem_reset clears
 * the way for the next case. Together they pin down an order: DebugAlloc is decided first and
 * hides the other keys, the class table comes next, and MemLimit is read last. A bad class line
 * doesn't stop the limit from being read, but a failed allocation of the class table does.
 */
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "memory_support.h"
#include "platform/seam.h"

namespace {

using ConfigureTest = MemoryTest;

// One pool class as the tests compare it. The defaulted equality is what lets EXPECT_EQ compare
// whole vectors of rows.
struct Row {
    uint32_t block_size, per_chunk;
    bool operator==(const Row &) const = default;
};

// GoogleTest finds this operator when it prints a mismatch, so a failure shows 16/250 rather than
// raw bytes.
std::ostream &operator<<(std::ostream &out, const Row &row) {
    return out << row.block_size << "/" << row.per_chunk;
}

// Copies the classes out of the live table, stopping before the entry at class_count, which is the
// oversize class and not a configured one.
std::vector<Row> class_rows() {
    std::vector<Row> rows;
    for (uint32_t i = 0; i < vx_mem.class_count; ++i)
        rows.push_back({vx_mem.classes[i].block_size, vx_mem.classes[i].per_chunk});
    return rows;
}

// Each count is 4000 divided by the block size, rounded down: 4000 / 64 = 62.5 gives 62, and 4000
// / 512 = 7.8 gives 7.
const std::vector<Row> kBuiltIn = {{8, 500},  {16, 250}, {32, 125}, {64, 62},
                                   {128, 31}, {256, 15}, {512, 7}};

// The first word picks the mode: plain in any letter case, as a whole word, means plain, and the
// other words here mean pooled. Counting goes off when the rest is exactly NoStats, so a lone
// NoStats is taken as the mode word and leaves counting on.
TEST_F(ConfigureTest, MemAllocatorChoosesModeAndStatistics) {
    struct Case {
        const char *settings;
        uint32_t mode, counting;
    };
    const Case cases[] = {
        {"", VXMEM_MODE_PLAIN, 0},  // the default "Plain NoStats"
        {"MemAllocator=Plain NoStats\n", VXMEM_MODE_PLAIN, 0},
        {"MemAllocator=pLAIN nostats\n", VXMEM_MODE_PLAIN, 0},
        {"MemAllocator=Plain  \t NoStats\n", VXMEM_MODE_PLAIN, 0},
        {"MemAllocator=plain\n", VXMEM_MODE_PLAIN, 1},
        {"MemAllocator=Plain NoStats extra\n", VXMEM_MODE_PLAIN, 1},
        {"MemAllocator=Plain NoStat\n", VXMEM_MODE_PLAIN, 1},
        {"MemAllocator=NoStats\n", VXMEM_MODE_POOLED, 1},
        {"MemAllocator=Pooled NoStats\n", VXMEM_MODE_POOLED, 0},
        {"MemAllocator=Plainly NoStats\n", VXMEM_MODE_POOLED, 0},
        {"MemAllocator=\n", VXMEM_MODE_POOLED, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        ASSERT_EQ(0, configure(c.settings));
        VXMemStats s = stats();
        EXPECT_EQ(c.mode, s.mode);
        EXPECT_EQ(c.counting, s.counting);
        EXPECT_EQ(kBuiltIn, class_rows());  // built in the plain mode too
        VXMemShutdown();
    }
}

// Sizes are rounded up to the allocation unit, so 101 becomes 104. The size order is judged before
// rounding: 9 and 10 are accepted although both end up as the same size.
TEST_F(ConfigureTest, MemBlocksReadsOneContinuationLinePerClass) {
    struct Case {
        const char *settings;
        std::vector<Row> rows;
    };
    // Computed instead of written out because the result depends on the unit of the build.
    const uint32_t sixteen = static_cast<uint32_t>(vx_mem_round(9));  // 16, or 12 with 4-byte units
    const Case cases[] = {
        {"MemBlocks=3\n+16 200\n+48 100\n+1024 4\n", {{16, 200}, {48, 100}, {1024, 4}}},
        {"MemBlocks=2\n+9 10\n+10 10\n", {{sixteen, 10}, {sixteen, 10}}},
        {"MemBlocks=2\n+0x20,3\n+  101   65535\n", {{32, 3}, {104, 65535}}},
        {"MemBlocks=0\n+16 10\n", kBuiltIn},
        {"MemBlocks=65536\n+16 10\n", kBuiltIn},  // taken as 16 bits: 0
        {"MemBlocks=1\n+16 65537\n", {{16, 1}}},  // the count, too
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        ASSERT_EQ(0, configure(c.settings));
        EXPECT_EQ(c.rows, class_rows());
        // The table has one entry more than there are classes, zeroed and used for oversize
        // blocks. Three classes therefore need room for four entries.
        const VXPoolClass &oversize = vx_mem.classes[vx_mem.class_count];
        EXPECT_EQ(0u, oversize.block_size);
        EXPECT_EQ(0u, oversize.per_chunk);
        EXPECT_EQ(nullptr, oversize.newest);
        EXPECT_EQ((vx_mem.class_count + 1u) * sizeof(VXPoolClass), vx_mem.table_size);
        VXMemShutdown();
    }
}

// The checks on a line run in a fixed order: minimum size, size order, then count. A line with
// several faults reports the first of these, which the cases with a zero count rely on.
TEST_F(ConfigureTest, BadClassLinesFailWithTheirReason) {
    // The largest block that 65535 slots fit into a chunk of 32-bit size.
    const uint32_t widest = static_cast<uint32_t>(
        ((0xFFFFFFFFu - sizeof(VXPoolChunk)) / 65535 - sizeof(VXPoolBlock)) & ~(kUnit - 1));
    // A chunk holds its own header plus, for each slot, a block header and the block. The mask
    // rounds the quotient down to a whole unit, so widest still fits and widest + kUnit is the
    // first size that doesn't.
    char too_wide[64], too_wide_detail[128], minimum[64];
    snprintf(too_wide, sizeof too_wide, "MemBlocks=1\n+%u 65535\n", widest + kUnit);
    snprintf(too_wide_detail, sizeof too_wide_detail,
             "65535 blocks of %u bytes exceed the maximum chunk size, 4294967295", widest + kUnit);
    snprintf(minimum, sizeof minimum, "3 < minimum block size of pointer, %u", kUnit);
    // The counterpart of too_wide, one unit smaller, which shows that the limit itself is
    // accepted.
    std::string accepted_wide = "MemBlocks=1\n+" + std::to_string(widest) + " 65535\n";

    struct Case {
        std::string settings;
        const char *detail;  // null: accepted
    };
    const Case cases[] = {
        {"MemBlocks=2\n+16 10\n", "Number of MemBlock ini lines does not match"},
        {"MemBlocks=2\n+16 10\nMemLimit=500000\n", "Number of MemBlock ini lines does not match"},
        {"MemBlocks=1\n", "Number of MemBlock ini lines does not match"},
        {"MemBlocks=1\n+3 10\n", minimum},
        {"MemBlocks=1\n+4 10\n", kUnit == 8 ? "4 < minimum block size of pointer, 8" : nullptr},
        {"MemBlocks=1\n+4 0\n",
         kUnit == 8 ? "4 < minimum block size of pointer, 8" : "cannot set 0 number of blocks"},
        {"MemBlocks=2\n+16 10\n+16 5\n",
         "16 < previous blocksize, 16. Settings must be in size order"},
        {"MemBlocks=3\n+16 10\n+32 10\n+24 5\n",
         "24 < previous blocksize, 32. Settings must be in size order"},
        {"MemBlocks=2\n+16 10\n+16 0\n",  // the order comes before the count
         "16 < previous blocksize, 16. Settings must be in size order"},
        {"MemBlocks=1\n+16 0\n", "cannot set 0 number of blocks"},
        {"MemBlocks=1\n+16 65536\n", "cannot set 0 number of blocks"},
        {"MemBlocks=1\n+16\n", "cannot set 0 number of blocks"},
        {"MemBlocks=2\n+16 10\n+32 0\n", "cannot set 0 number of blocks"},
        {too_wide, too_wide_detail},
        {accepted_wide, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        VXErrorLogOpen(0x2);  // empties the error log
        vx_mem_reset();
        // Taken before configuring, as the baseline that a failed configuration has to return to.
        const uint32_t bytes = vx_mem.bytes, blocks = vx_mem.blocks;
        // Statistics on, so that the counters show the table given back.
        const int32_t code = configure("MemAllocator=Pooled\n" + c.settings);
        // Accepted settings must leave a table and no error record; the table is released here
        // because the checks below apply to failures.
        if (!c.detail) {
            EXPECT_EQ(0, code);
            EXPECT_EQ(nullptr, last_record());
            EXPECT_NE(0u, vx_mem.class_count);
            VXMemShutdown();
            continue;
        }
        EXPECT_EQ(-1033, code);
        const VXErrorRecord *record = last_record();
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(-1033, record->code);
        EXPECT_TRUE(record->flags & VXERR_ORIGIN);
        EXPECT_STREQ(c.detail, record->detail);
        EXPECT_EQ(std::string("> Invalid memory configuration (") + c.detail + ")",
                  VXErrorChainText(0, 0));
        // The table was given back and the pools are left without classes.
        EXPECT_EQ(0u, vx_mem.class_count);
        EXPECT_EQ(bytes, vx_mem.bytes);
        EXPECT_EQ(blocks, vx_mem.blocks);
        // Pools without classes still serve requests: the block gets a chunk of its own, hence the
        // capacity of 1.
        void *block = VXPoolAlloc(VXPoolClassFor(16), 0, 16, 0);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(1u, chunk_of(block)->capacity);
        VXPoolFree(chunk_of(block), block);
    }
}

// The heap failure is armed once the settings are open, so that it strikes inside VXMemConfigure.
TEST_F(ConfigureTest, NoRoomForTheClassTable) {
    open_settings("MemAllocator=Pooled\nMemLimit=5000\n");
    seam_fail(SEAM_HEAP, 1);
    EXPECT_EQ(-1001, VXMemConfigure());
    VXConfigClose();
    EXPECT_EQ(0u, vx_mem.class_count);
    EXPECT_EQ(0xFFFFFFFFu, vx_mem.limit);  // configuration stopped before the limit
    const VXErrorRecord *record = last_record();
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(-1001, record->code);
    EXPECT_STREQ("", record->detail);
}

TEST_F(ConfigureTest, MemLimitKeepsCountedBytesStrictlyBelowIt) {
    struct Case {
        const char *settings;
        uint32_t limit;
        bool limited;  // statistics on, so the limit applies
    };
    const Case cases[] = {
        {"MemAllocator=plain\nMemLimit=1000\n", 1000, true},
        {"MemAllocator=Pooled\nMemLimit=1000\n", 1000, true},
        {"MemLimit=1000\n", 1000, false},  // "Plain NoStats": no effect
        {"MemAllocator=plain\nMemLimit=0x400\n", 1024, true},
        {"MemAllocator=plain\n", 0xFFFFFFFFu, true},
        {"MemBlocks=1\n+3 1\nMemAllocator=plain\nMemLimit=1000\n", 1000, true},  // after -1033
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        vx_mem_reset();
        // The result goes unchecked because the last case returns -1033 and must set its limit all
        // the same.
        configure(c.settings);
        EXPECT_EQ(c.limit, vx_mem.limit);
        // The requests below are worked out for a limit of 1000, so other limits are checked by
        // value alone.
        if (c.limit != 1000) {
            VXMemShutdown();
            continue;
        }
        // Raw requests that bring the count to exactly the limit fail, and
        // one byte less passes; with statistics off both pass.
        const uint32_t room = 1000 - vx_mem.bytes;
        // If 300 bytes were already counted, room would be 700: asking for 700 reaches 1000 and is
        // refused, while 699 stops at 999 and passes.
        const uint32_t blocks = vx_mem.blocks;
        void *block = VXRawAlloc(room);
        EXPECT_EQ(!c.limited, block != nullptr);
        if (block) VXRawFree(block, room);
        // A refused request must not be counted, and a granted one has been given back by now.
        EXPECT_EQ(blocks, vx_mem.blocks);
        block = VXRawAlloc(room - 1);
        ASSERT_NE(nullptr, block);
        VXRawFree(block, room - 1);
        // Larger than the whole limit, and made through VXMemAlloc to show that the limit holds
        // there as well as for raw requests.
        void *big = VXMemAlloc(0, 2000);
        EXPECT_EQ(!c.limited, big != nullptr);
        if (big) VXMemFree(big);
        VXMemShutdown();
    }
}

// Text that is no number reads as 0. No count is strictly below 0, so even a request for zero
// bytes is refused. Configuring still succeeds, since the class table is allocated before the
// limit is set.
TEST_F(ConfigureTest, MemLimitThatIsNoNumberRefusesEveryCountedRequest) {
    for (const char *settings :
         {"MemAllocator=plain\nMemLimit=lots\n", "MemAllocator=plain\nMemLimit=\n"}) {
        SCOPED_TRACE(settings);
        ASSERT_EQ(0, configure(settings));
        EXPECT_EQ(0u, vx_mem.limit);
        EXPECT_EQ(nullptr, VXMemAlloc(0, 1));
        EXPECT_EQ(nullptr, VXRawAlloc(0));
        VXMemShutdown();
        vx_mem_reset();
    }
}

TEST_F(ConfigureTest, DebugAllocReadsNoOtherKey) {
    for (const char *debug : {"DebugAlloc=1\n", "DebugAlloc=yes\n"}) {
        SCOPED_TRACE(debug);
        // Wrong in several ways at once: two classes announced but one line given, a size below
        // the minimum and a count of 0. Success therefore shows that none of it was read.
        const std::string invalid = "MemAllocator=Pooled\nMemBlocks=2\n+3 0\nMemLimit=7\n";
        EXPECT_EQ(0, configure(debug + invalid));
        VXMemStats s = stats();
        EXPECT_EQ(VXMEM_MODE_DEBUG, s.mode);
        EXPECT_EQ(1u, s.counting);
        EXPECT_EQ(0u, s.class_count);
        EXPECT_EQ(0xFFFFFFFFu, s.limit);
        EXPECT_EQ(nullptr, last_record());
        VXMemShutdown();
    }
    // Debug off again: the invalid lines are read and fail.
    EXPECT_EQ(-1033, configure("DebugAlloc=0\nMemBlocks=1\n+3 1\nMemLimit=7\n"));
    EXPECT_EQ(0u, vx_mem.debug);
    // The limit is taken even though the class line before it failed.
    EXPECT_EQ(7u, vx_mem.limit);
}

}  // namespace
