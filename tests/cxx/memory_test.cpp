// The C++ layer's memory resource over the kernel's allocator.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <new>
#include <string>
#include <vector>

#include "support/kernel.h"
#include "vxrt.hpp"

namespace {

using CxxMemory = vxtest::KernelTest;

// Checks that the C++ layer's memory resource serves standard containers and direct requests from
// the kernel's allocator. This function reads the kernel's count of blocks outstanding; cases note
// it after a start and compare it once all is given back. Both allocator modes, Plain and Pool, go
// through the same steps, with a shutdown between them so that the next start takes up its own
// setting.
uint32_t blocks_out() {
    VXMemStats stats;
    VXMemStatistics(&stats);
    return stats.blocks_outstanding;
}

TEST_F(CxxMemory, ContainersTakeTheirBlocksFromTheKernel) {
    for (const char *mode : {"Plain", "Pool"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(0, start(std::string("[TEST]\nMemAllocator=") + mode + "\n"));
        uint32_t before = blocks_out();
        {
            // A pmr vector passes its resource on to its elements, so the strings take their
            // characters from the kernel too. Lengths run from 40 to 40 + 99 = 139, too long for
            // the storage inside a string object in the usual libraries.
            std::pmr::vector<std::pmr::string> texts(vx::memory_resource());
            for (int i = 0; i < 100; ++i) texts.emplace_back(std::string(40 + i, 'x'));
            EXPECT_GT(blocks_out(), before);
            EXPECT_EQ(std::string(139, 'x'), std::string(texts.back()));
        }
        // The vector had to be destroyed first: any block it still held would be counted here.
        EXPECT_EQ(before, blocks_out());
        VXShutdown(0);
    }
}

TEST_F(CxxMemory, EveryAlignmentIsServed) {
    for (const char *mode : {"Plain", "Pool"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(0, start(std::string("[TEST]\nMemAllocator=") + mode + "\n"));
        uint32_t before = blocks_out();
        std::pmr::memory_resource *r = vx::memory_resource();
        // Thirteen powers of two, from 1 to 4096. One byte at 4096 is the hard case, as the size
        // gives no hint of the alignment.
        for (std::size_t alignment = 1; alignment <= 4096; alignment *= 2) {
            for (std::size_t bytes : {std::size_t{1}, std::size_t{24}, std::size_t{5000}}) {
                void *p = r->allocate(bytes, alignment);
                EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % alignment)
                    << alignment << " " << bytes;
                std::memset(p, 0xA5, bytes);  // the whole block is the caller's
                // The standard requires the same size and alignment here as in the allocate()
                // call.
                r->deallocate(p, bytes, alignment);
            }
        }
        EXPECT_EQ(before, blocks_out());
        VXShutdown(0);
    }
}

TEST_F(CxxMemory, ARefusedRequestThrowsBadAlloc) {
    ASSERT_EQ(0, start("[TEST]\nMemAllocator=Plain\nMemLimit=65536\n"));
    std::pmr::memory_resource *r = vx::memory_resource();
    // 1 << 20 is 1048576 bytes, sixteen times the limit. It is tried with a small and a large
    // alignment.
    EXPECT_THROW((void)r->allocate(1 << 20, 8), std::bad_alloc);
    EXPECT_THROW((void)r->allocate(1 << 20, 256), std::bad_alloc);
    // Read at run time: allocate() declares its size argument an object
    // size, which the compiler refuses as a constant this large.
    volatile std::size_t huge = SIZE_MAX - 8;
    // Adding 64 for the alignment would wrap around: SIZE_MAX - 8 + 64 comes out as 55, which the
    // limit would let pass.
    EXPECT_THROW((void)r->allocate(huge, 64), std::bad_alloc);
    // A small request must still succeed after the refusals.
    void *p = r->allocate(100, 8);
    EXPECT_NE(nullptr, p);
    r->deallocate(p, 100, 8);
}

TEST_F(CxxMemory, TheResourceIsEqualOnlyToItself) {
    EXPECT_TRUE(vx::memory_resource()->is_equal(*vx::memory_resource()));
    EXPECT_FALSE(vx::memory_resource()->is_equal(*std::pmr::new_delete_resource()));
}

}  // namespace
