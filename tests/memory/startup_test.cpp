/*
 * Starts the whole kernel from an ini text and checks which allocator mode comes up, what a
 * refused memory configuration leaves behind, and that shutdown returns every block.
 */
#include <stdio.h>

#include <string>

#include "memory/alloc.h"
#include "support/kernel.h"

namespace {

using MemoryStartup = vxtest::KernelTest;

TEST_F(MemoryStartup, BadMemBlocksFailsStartup) {
    // The block size 3 in "+3 10" is smaller than a pointer, 4 or 8 bytes by platform, which
    // refuses the configuration as a whole: class_count stays 0.
    EXPECT_EQ(-1033, start("[TEST]\nMemAllocator=Pooled\nMemBlocks=1\n+3 10\nLogFile=test.log\n"
                           "LogErrors=1\n"));
    EXPECT_EQ(1, VXStartupState()->start_count);
    EXPECT_EQ(-1033, VXStartupState()->start_result);
    EXPECT_EQ(0u, vx_mem.class_count);
    VXShutdown(0);
    char expected[128];
    snprintf(expected, sizeof expected,
             "> Invalid memory configuration (3 < minimum block size of pointer, %u)\r\n",
             static_cast<unsigned>(sizeof(void *)));
    EXPECT_EQ(expected, log());
}

TEST_F(MemoryStartup, ShutdownLeavesNothingOutstanding) {
    struct Case {
        const char *ini;
        uint32_t mode;
    };
    const Case cases[] = {
        {"[TEST]\nMemAllocator=Pooled\n", VXMEM_MODE_POOLED},
        {"[TEST]\nMemAllocator=plain\n", VXMEM_MODE_PLAIN},
        {"[TEST]\n", VXMEM_MODE_PLAIN},
        {"[TEST]\nDebugAlloc=1\n", VXMEM_MODE_DEBUG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini);
        ASSERT_EQ(0, start(c.ini));
        VXMemStats s;
        VXMemStatistics(&s);
        EXPECT_EQ(c.mode, s.mode);
        VXList *list = VXListCreate(0, VXListCompareText, -1, 0);
        // Texts of 0 to 599 characters make requests of many sizes, so memory left behind by one
        // of them shows in the counters after shutdown.
        for (int i = 0; i < 600; ++i) VXListAdd(list, std::string(i, 'x').c_str(), nullptr);
        VXListDestroy(list);
        VXShutdown(0);
        VXMemStatistics(&s);
        EXPECT_EQ(0u, s.bytes_outstanding);
        EXPECT_EQ(0u, s.blocks_outstanding);
        EXPECT_EQ(0u, s.chunks);
        EXPECT_EQ(0u, s.class_count);
    }
}

}  // namespace
