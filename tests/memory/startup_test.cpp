/*
 * Each test starts the kernel from a configuration text, looks at what start-up made of the memory
 * settings, and shuts the kernel down again. start() gives the result code. The allocator state in
 * vx_mem, the lock table vx_pool_locks and VXMemStatistics then show which mode and which classes
 * were set up. The checks after VXShutdown look for what is left over, so they have to stay behind
 * it.
 */
#include <stdio.h>

#include <string>

#include "memory/alloc.h"
#include "memory/pool.h"
#include "support/kernel.h"

namespace {

using MemoryStartup = vxtest::KernelTest;

TEST_F(MemoryStartup, BadMemBlocksFailsStartup) {
    // MemBlocks=1 announces one class, and its size of 3 bytes is below a pointer on 32-bit and
    // 64-bit builds alike.
    EXPECT_EQ(-1033, start("[TEST]\nMemAllocator=Pooled\nMemBlocks=1\n+3 10\nLogFile=test.log\n"
                           "LogErrors=1\n"));
    // The failed start is counted too, and the shutdown below is the one that goes with it.
    EXPECT_EQ(1, VXStartupState()->start_count);
    EXPECT_EQ(-1033, VXStartupState()->start_result);
    EXPECT_EQ(0u, vx_mem.class_count);
    VXShutdown(0);
    // The message names the pointer size, so the expected text is built at run time: 4 or 8.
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
    // Plain mode is reached by name and as the default when no allocator is named.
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
        // The texts run from 0 to 599 characters, so the requests spread over many block sizes.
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

// Every class of the table that start-up configures has its lock, created
// before the table is used, and the final shutdown deletes them all: the
// built-in table, one with more classes than locks, a table refused (the
// class of every request keeps the first lock) and the debug mode.
TEST_F(MemoryStartup, EveryClassOfTheTableHasItsLock) {
    std::string many = "[TEST]\nMemAllocator=Pooled\nMemBlocks=70\n";
    // The class sizes are 8, 16 and so on up to 560 bytes.
    for (int i = 1; i <= 70; ++i) many += "+" + std::to_string(8 * i) + " 4\n";
    const struct {
        std::string ini;
        int32_t code;
        uint32_t locks;
    } cases[] = {
        {"[TEST]\nMemAllocator=Pooled\n", 0, 8},
        {"[TEST]\n", 0, 8},
        {many, 0, VX_POOL_LOCKS},
        {"[TEST]\nMemAllocator=Pooled\nMemBlocks=1\n+3 10\n", -1033, 1},
        {"[TEST]\nDebugAlloc=1\n", 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        ASSERT_EQ(c.code, start(c.ini));
        for (uint32_t i = 0; i < VX_POOL_LOCKS; ++i)
            EXPECT_EQ(i < c.locks, vx_pool_locks[i].lock.created != 0) << i;
        // The table has one entry beyond class_count, which needs a lock as well. With a count of
        // 0 no entry is looked at.
        const uint32_t classes = vx_mem.class_count ? vx_mem.class_count + 1u : 0u;
        for (uint32_t i = 0; i < classes; ++i)
            EXPECT_TRUE(vx_pool_lock_of(&vx_mem.classes[i]).created) << i;
        VXShutdown(0);
        for (const VXPoolLock &l : vx_pool_locks) EXPECT_EQ(0u, l.lock.created);
    }
}

}  // namespace
