#include "lifecycle/locks.h"

#include <gtest/gtest.h>

#include <thread>

// Every test case runs in a process of its own, so this one starts with the
// main thread alone.
TEST(KernelLock, LeafSectionIsEnteredOnceTheProcessHasThreads) {
    VXLock lock{};
    vx_lock_create(&lock);
    ASSERT_TRUE(plat_one_thread());
    {
        VXLockGuard leaf(lock, VX_LEAF_SECTION);
        EXPECT_EQ(0u, lock.mutex.owner);
        VXLockGuard any(lock);
        EXPECT_NE(0u, lock.mutex.owner);
    }
    EXPECT_EQ(0u, lock.mutex.owner);

    std::thread([] {}).join();
    ASSERT_FALSE(plat_one_thread());
    {
        VXLockGuard leaf(lock, VX_LEAF_SECTION);
        EXPECT_NE(0u, lock.mutex.owner);
        EXPECT_EQ(1u, lock.mutex.depth);
    }
    EXPECT_EQ(0u, lock.mutex.owner);
    vx_lock_delete(&lock);
}
