#include <stddef.h>
#include <string.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "memory_support.h"
#include "platform/seam.h"

using PoolTest = MemoryTest;

// Runs a case once in a process with the main thread alone, where the pool's
// common path goes without its lock, and once after a thread has been
// started, where every allocation and release takes the lock.
class PoolPathTest : public MemoryTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        if (GetParam()) std::thread([] {}).join();
        // ctest runs every case in a process of its own; a run of the whole
        // program has started threads before.
        if (!GetParam() && !plat_one_thread()) GTEST_SKIP() << "this process has started a thread";
        ASSERT_EQ(!GetParam(), plat_one_thread());
        MemoryTest::SetUp();
    }
};
INSTANTIATE_TEST_SUITE_P(Threads, PoolPathTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "threads_started" : "one_thread";
                         });

TEST(PoolLayout, HeadersFollowThePointerSize) {
    const bool wide = sizeof(void *) == 8;
    EXPECT_EQ(sizeof(void *), VX_MEM_UNIT);
    EXPECT_EQ(2 * kUnit, sizeof(VXPoolBlock));
    EXPECT_EQ(wide ? 56u : 32u, sizeof(VXPoolChunk));
    struct Field {
        size_t offset, expected;
    };
    const Field fields[] = {
        {offsetof(VXPoolChunk, block_size), 0},
        {offsetof(VXPoolChunk, capacity), 4},
        {offsetof(VXPoolChunk, chunk_size), 8},
        {offsetof(VXPoolChunk, owner), wide ? 16u : 12u},
        {offsetof(VXPoolChunk, newer), wide ? 24u : 16u},
        {offsetof(VXPoolChunk, older), wide ? 32u : 20u},
        {offsetof(VXPoolChunk, in_use), wide ? 40u : 24u},
        {offsetof(VXPoolChunk, free_list), wide ? 48u : 28u},
        {offsetof(VXPoolBlock, mark), kUnit},
    };
    for (const Field &f : fields) EXPECT_EQ(f.expected, f.offset);
}

TEST_P(PoolPathTest, RequestsGoToTheSmallestClassThatHoldsThem) {
    pooled();
    const uint32_t baseline = vx_mem.blocks;
    struct Case {
        uint32_t request, block_size;  // 0: an oversize chunk of its own
    };
    const Case cases[] = {{0, 8},     {1, 8},     {8, 8},     {9, 16},    {16, 16}, {17, 32},
                          {100, 128}, {256, 256}, {257, 512}, {512, 512}, {513, 0}, {4000, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(c.block_size, VXPoolClassFor(c.request)->block_size);
        void *block = VXMemAlloc(0, c.request);
        ASSERT_NE(nullptr, block);
        memset(block, 0x77, c.request);
        VXPoolChunk *chunk = chunk_of(block);
        if (c.block_size) {
            EXPECT_EQ(c.block_size, chunk->block_size);
            EXPECT_EQ(VXPoolClassFor(c.request), chunk->owner);
            EXPECT_EQ(chunk, chunk->owner->newest);
        } else {
            EXPECT_EQ(vx_mem_round(c.request), chunk->block_size);
            EXPECT_EQ(1u, chunk->capacity);
            EXPECT_EQ(vx_pool_chunk_bytes(chunk->block_size, 1), chunk->chunk_size);
            EXPECT_EQ(nullptr, chunk->owner->newest);  // linked into no list
        }
        EXPECT_EQ(baseline + 1, vx_mem.blocks);
        VXMemFree(block);
        EXPECT_EQ(baseline, vx_mem.blocks);  // every chunk went with its only block
    }
}

TEST_F(PoolTest, LookupFindsTheSmallestClassForEveryTableSize) {
    for (uint32_t n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        std::string settings = "MemAllocator=Pooled\nMemBlocks=" + std::to_string(n) + "\n";
        for (uint32_t i = 0; i < n; ++i)
            settings += "+" + std::to_string(kUnit * (3 * i + 1)) + " 4\n";
        ASSERT_EQ(0, configure(settings));
        const uint32_t largest = vx_mem.classes[n - 1].block_size;
        for (uint32_t size = 0; size <= largest + 1; ++size) {
            uint32_t expected = 0;
            while (expected < n && vx_mem.classes[expected].block_size < size) ++expected;
            ASSERT_EQ(&vx_mem.classes[expected], VXPoolClassFor(size)) << size;
        }
        VXMemShutdown();
    }
}

// The table filled at configuration answers as the search does, for every
// size up to the largest class: the built-in classes, rounded odd sizes, and
// classes on both sides of the table's limit.
TEST_F(PoolTest, ClassTableGivesTheSearchsClassForEverySize) {
    const char *const tables[] = {
        "",
        "MemBlocks=1\n+8 4\n",
        "MemBlocks=3\n+9 4\n+10 4\n+100 4\n",
        "MemBlocks=3\n+8 4\n+4088 2\n+4096 2\n",
        "MemBlocks=4\n+24 4\n+4095 2\n+4100 2\n+20000 1\n",
        "MemBlocks=2\n+5000 2\n+9000 1\n",
    };
    for (const char *table : tables) {
        SCOPED_TRACE(table);
        ASSERT_EQ(0, configure(std::string("MemAllocator=Pooled\n") + table));
        ASSERT_GT(vx_mem.table_limit, 0u);
        const uint32_t largest = vx_mem.classes[vx_mem.class_count - 1].block_size;
        for (uint32_t size = 0; size <= largest + 1; ++size)
            ASSERT_EQ(vx_pool_class_search(size), VXPoolClassFor(size)) << size;
        VXMemShutdown();
        EXPECT_EQ(0u, vx_mem.table_limit);
        EXPECT_EQ(&vx_pool_no_table_class, VXPoolClassFor(8));
    }
}

TEST_F(PoolTest, SlotsFollowTheChunkHeader) {
    pooled();
    void *first = VXMemAlloc(0, 8);
    void *second = VXMemAlloc(0, 8);
    VXPoolChunk *chunk = chunk_of(first);
    char *base = reinterpret_cast<char *>(chunk);
    EXPECT_EQ(base + sizeof(VXPoolChunk) + 2 * kUnit, first);
    EXPECT_EQ(static_cast<char *>(first) + 2 * kUnit + 8, second);
    EXPECT_EQ(chunk, chunk_of(second));
    EXPECT_EQ(sizeof(VXPoolChunk) + 500 * (2 * kUnit + 8), chunk->chunk_size);
    EXPECT_EQ(2u, chunk->in_use);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(second) % kUnit);
    VXMemFree(first);
    VXMemFree(second);
}

TEST_P(PoolPathTest, FullClassGetsANewChunkInFrontWhichGoesWhenEmpty) {
    pooled();
    VXPoolClass *eight = VXPoolClassFor(8);
    std::vector<void *> blocks;
    for (int i = 0; i < 500; ++i) blocks.push_back(VXMemAlloc(0, 8));
    VXPoolChunk *first = chunk_of(blocks[0]);
    EXPECT_EQ(first, chunk_of(blocks[499]));
    EXPECT_EQ(500u, first->in_use);

    void *extra = VXMemAlloc(0, 8);  // the 501st
    VXPoolChunk *second = chunk_of(extra);
    ASSERT_NE(first, second);
    EXPECT_EQ(second, eight->newest);
    EXPECT_EQ(first, eight->oldest);
    EXPECT_EQ(first, second->older);
    EXPECT_EQ(second, first->newer);
    EXPECT_EQ(2u, stats().chunks);

    void *freed = blocks[123];
    VXMemFree(freed);
    EXPECT_EQ(VX_POOL_FREE_MARK, vx_pool_header(freed)->mark);
    VXMemFree(extra);  // the second chunk's only block
    EXPECT_EQ(first, eight->newest);
    EXPECT_EQ(first, eight->oldest);
    EXPECT_EQ(nullptr, first->newer);
    EXPECT_EQ(1u, stats().chunks);

    void *again = VXMemAlloc(0, 8);
    EXPECT_EQ(freed, again);
    EXPECT_EQ(0, vx_pool_header(again)->mark);
    blocks[123] = again;
    for (void *b : blocks) VXMemFree(b);
    VXMemStats s = stats();
    EXPECT_EQ(0u, s.chunks);
    EXPECT_EQ(0u, s.pooled_blocks);
    EXPECT_EQ(nullptr, eight->newest);
    EXPECT_EQ(nullptr, eight->current);
}

TEST_P(PoolPathTest, ReleasedBlocksComeBackLastInFirstOut) {
    pooled();
    void *keep = VXMemAlloc(0, 40);
    void *a = VXMemAlloc(0, 40);
    void *b = VXMemAlloc(0, 40);
    VXMemFree(a);
    VXMemFree(b);
    EXPECT_EQ(b, VXMemAlloc(0, 40));
    EXPECT_EQ(a, VXMemAlloc(0, 64));  // same class
    EXPECT_EQ(3u, chunk_of(keep)->in_use);
    VXMemFree(a);
    VXMemFree(b);
    VXMemFree(keep);
}

TEST_P(PoolPathTest, MarkIsKeptWhileHandedOut) {
    pooled();
    void *block = VXPoolAlloc(VXPoolClassFor(24), 0, 24, 7);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(7, vx_pool_header(block)->mark);
    VXPoolFree(chunk_of(block), block);
    EXPECT_EQ(0u, stats().chunks);
}

// A block released twice is taken back once: its chunk keeps its count, its
// other blocks and its free list, and the block's slot is handed out once.
TEST_P(PoolPathTest, SecondReleaseOfABlockIsRefused) {
    pooled();
    for (int others : {1, 2}) {
        SCOPED_TRACE(others);
        void *twice = VXMemAlloc(0, 8);
        std::vector<unsigned char *> live;
        for (int i = 0; i < others; ++i) {
            live.push_back(static_cast<unsigned char *>(VXMemAlloc(0, 8)));
            memset(live.back(), 0x40 + i, 8);
        }
        VXPoolChunk *chunk = chunk_of(twice);
        VXMemFree(twice);
        VXMemFree(twice);
        VXMemStats s = stats();
        EXPECT_EQ(1u, s.chunks);
        EXPECT_EQ(static_cast<uint32_t>(others), s.pooled_blocks);
        EXPECT_EQ(static_cast<uint16_t>(others), chunk->in_use);

        void *first = VXMemAlloc(0, 8);
        void *second = VXMemAlloc(0, 8);
        EXPECT_EQ(twice, first);
        EXPECT_NE(first, second);
        for (int i = 0; i < others; ++i) {
            EXPECT_NE(static_cast<void *>(live[i]), second);
            EXPECT_EQ(0x40 + i, live[i][7]);
        }
        VXMemFree(first);
        VXMemFree(second);
        for (unsigned char *b : live) VXMemFree(b);
        s = stats();
        EXPECT_EQ(0u, s.chunks);
        EXPECT_EQ(0u, s.pooled_blocks);
    }
}

// The free mark given as a caller's mark does not make a live block look
// released.
TEST_P(PoolPathTest, BlockHandedOutWithTheFreeMarkIsReleased) {
    pooled();
    VXPoolClass *eight = VXPoolClassFor(8);
    void *keep = VXMemAlloc(0, 8);
    void *marked = VXPoolAlloc(eight, 0, 8, VX_POOL_FREE_MARK);
    ASSERT_EQ(chunk_of(keep), chunk_of(marked));
    VXPoolFree(chunk_of(marked), marked);
    EXPECT_EQ(1u, stats().pooled_blocks);
    EXPECT_EQ(marked, VXMemAlloc(0, 8));
    VXMemFree(marked);
    VXMemFree(keep);
    EXPECT_EQ(0u, stats().chunks);
}

TEST_P(PoolPathTest, ZeroFillsTheWholeRoundedBlock) {
    pooled();
    void *keep = VXMemAlloc(0, 20);  // keeps the chunk of the 32-byte class
    unsigned char *dirty = static_cast<unsigned char *>(VXMemAlloc(0, 20));
    memset(dirty, 0xAB, 32);
    VXMemFree(dirty);
    unsigned char *zeroed = static_cast<unsigned char *>(VXMemAlloc(VXMEM_ZERO, 20));
    ASSERT_EQ(dirty, zeroed);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(0, zeroed[i]) << i;
    VXMemFree(zeroed);
    VXMemFree(keep);
}

// In builds without NDEBUG the invariants written in memory/pool.h are
// checked: a damaged pool stops the process at its next use instead of
// handing out a slot twice or releasing a chunk in use.
TEST_F(PoolTest, DamagedPoolStopsAtItsNextUse) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out";
#else
    pooled();
    std::vector<void *> blocks;
    for (int i = 0; i < 501; ++i) blocks.push_back(VXMemAlloc(0, 8));  // two chunks
    void *a = blocks[10], *b = blocks[11], *c = blocks[12];
    VXMemFree(a);
    VXMemFree(c);  // the free list of the first chunk: c, then a
    struct Case {
        const char *damage;
        void (*run)(void *a, void *b, void *c, void *last);
    };
    const Case cases[] = {
        {"a released block's link overwritten with a live block",
         [](void *, void *b, void *c, void *) {
             *static_cast<void **>(c) = b;
             VXMemAlloc(0, 8);  // takes c; b heads the free list
         }},
        {"a chunk's list link broken",
         [](void *, void *b, void *, void *) {
             chunk_of(b)->newer = chunk_of(b);
             VXMemFree(b);
         }},
        {"a free list running in a circle",
         [](void *a, void *, void *c, void *last) {
             *static_cast<void **>(a) = c;
             VXMemFree(last);  // releases the second chunk: the class is walked
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.damage);
        EXPECT_DEATH(k.run(a, b, c, blocks[500]), "Assertion");
    }
#endif
}

TEST_F(PoolTest, SizesNearTwoGigabytesAreRefusedBeforeTheHeap) {
    pooled();
    // The largest request whose chunk stays below 2^31 reaches the heap
    // (which the seam makes fail); one byte more is refused without a heap
    // request, as is everything from 2^31 on.
    const uint32_t first_refused = 0x80000000u - sizeof(VXPoolChunk) - sizeof(VXPoolBlock);
    struct Case {
        uint32_t size;
        bool reaches_heap;
    };
    const Case cases[] = {{first_refused - 1, true},
                          {first_refused, false},
                          {0x7FFFFFFFu, false},
                          {0x80000000u, false},
                          {0xFFFFFFFFu, false}};
    const uint32_t bytes = vx_mem.bytes, blocks = vx_mem.blocks;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        seam_fail(SEAM_HEAP, 1);
        EXPECT_EQ(nullptr, VXMemAlloc(0, c.size));
        EXPECT_EQ(c.reaches_heap, seam_take(SEAM_HEAP) == 0);
        seam_fail(SEAM_HEAP, 0);
        EXPECT_EQ(bytes, vx_mem.bytes);
        EXPECT_EQ(blocks, vx_mem.blocks);
    }
    seam_fail(SEAM_HEAP, 1);
    EXPECT_EQ(nullptr, VXPoolAlloc(VXPoolClassFor(8), 0, -1, 0));
    EXPECT_EQ(1, seam_take(SEAM_HEAP));
}

TEST_P(PoolPathTest, FailedChunkRequestGivesNullAndLinksNothing) {
    pooled();
    const uint32_t bytes = vx_mem.bytes, blocks = vx_mem.blocks;
    seam_fail(SEAM_HEAP, 1);
    EXPECT_EQ(nullptr, VXMemAlloc(0, 16));
    EXPECT_EQ(nullptr, VXPoolClassFor(16)->newest);
    EXPECT_EQ(bytes, vx_mem.bytes);
    EXPECT_EQ(blocks, vx_mem.blocks);
    void *block = VXMemAlloc(0, 16);
    ASSERT_NE(nullptr, block);
    VXMemFree(block);
}

TEST_F(PoolTest, ShutdownReleasesChunksWithBlocksInUse) {
    const uint32_t bytes = vx_mem.bytes, blocks = vx_mem.blocks;
    pooled();
    for (uint32_t size : {8u, 8u, 100u, 300u, 512u}) ASSERT_NE(nullptr, VXMemAlloc(0, size));
    EXPECT_EQ(3u, stats().chunks);  // 8, 128 and 512
    VXMemShutdown();
    VXMemStats s = stats();
    EXPECT_EQ(0u, s.class_count);
    EXPECT_EQ(0u, s.chunks);
    EXPECT_EQ(1u, s.counting);
    EXPECT_EQ(bytes, s.bytes_outstanding);
    EXPECT_EQ(blocks, s.blocks_outstanding);
}

TEST_P(PoolPathTest, WithoutAClassTableEveryBlockIsAChunkOfItsOwn) {
    // Before the first configuration (and after a failed one) the pooled
    // mode has no classes; blocks still come and go.
    const uint32_t blocks = vx_mem.blocks;
    void *block = VXMemAlloc(VXMEM_ZERO, 24);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0, static_cast<unsigned char *>(block)[23]);
    EXPECT_EQ(blocks + 1, vx_mem.blocks);
    VXMemFree(block);
    EXPECT_EQ(blocks, vx_mem.blocks);
}

TEST_F(PoolTest, ThreadsSharingThePoolsLeaveNothingBehind) {
    pooled();
    const uint32_t bytes = vx_mem.bytes, blocks = vx_mem.blocks;
    constexpr int kThreads = 8, kSteps = 20000, kLive = 64;
    std::vector<std::thread> threads;
    std::vector<int> damaged(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &damaged] {
            std::mt19937 random(t);
            struct Live {
                unsigned char *block;
                uint32_t size;
            } live[kLive] = {};
            for (int step = 0; step < kSteps; ++step) {
                Live &slot = live[random() % kLive];
                if (slot.block) {
                    // Each block carries its thread's pattern: an overlap with
                    // another thread's block shows here.
                    for (uint32_t i = 0; i < slot.size; ++i)
                        if (slot.block[i] != static_cast<unsigned char>(t)) ++damaged[t];
                    VXMemFree(slot.block);
                    slot.block = nullptr;
                } else {
                    slot.size = random() % 600;
                    slot.block = static_cast<unsigned char *>(VXMemAlloc(0, slot.size));
                    if (slot.block) memset(slot.block, t, slot.size);
                }
            }
            for (Live &slot : live)
                if (slot.block) VXMemFree(slot.block);
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(0, damaged[t]) << t;
    VXMemStats s = stats();
    EXPECT_EQ(0u, s.chunks);
    EXPECT_EQ(0u, s.pooled_blocks);
    EXPECT_EQ(bytes, s.bytes_outstanding);
    EXPECT_EQ(blocks, s.blocks_outstanding);
}

TEST_F(PoolTest, ClassesDoNotWaitForEachOthersLock) {
    // The 8-byte class's lock is held for the whole case: a thread that uses
    // the other classes must get through (with a shared lock it would wait
    // until the case's watchdog fails it).  The 8-byte class itself waits.
    pooled();
    VXLock &eight = vx_pool_lock_of(VXPoolClassFor(8));
    vx_lock_enter(&eight);
    int done = 0;
    std::thread other([&done] {
        for (uint32_t size = 16; size <= 512; size *= 2) {
            void *block = VXMemAlloc(0, size);
            ASSERT_NE(nullptr, block);
            EXPECT_NE(&vx_pool_lock_of(chunk_of(block)->owner),
                      &vx_pool_lock_of(VXPoolClassFor(8)));
            VXMemFree(block);
        }
        done = 1;
    });
    other.join();
    vx_lock_leave(&eight);
    EXPECT_EQ(1, done);
}

// The three ways a pooled block comes and goes, which must agree block for
// block: the main thread alone (no lock), a process that has started a
// thread (the class's lock word), and the same with the class's lock biased
// to this thread (a short section on the bias).
enum class Path { one_thread, lock_word, bias };

// Takings of a lock in a row that bias it; the Windows lock has no bias, and
// its runs are as long.
#if defined(__unix__)
constexpr uint32_t kBiasRun = PLAT_LOCK_BIAS_RUN;
#else
constexpr uint32_t kBiasRun = 4096;
#endif

class PoolEveryPathTest : public MemoryTest, public ::testing::WithParamInterface<Path> {
protected:
    void SetUp() override {
        if (GetParam() != Path::one_thread) std::thread([] {}).join();
        if (GetParam() == Path::one_thread && !plat_one_thread())
            GTEST_SKIP() << "this process has started a thread";
        MemoryTest::SetUp();
        pooled();
    }

    // The lock of the class of `size`, biased to this thread on the bias
    // path: taken through its word often enough in a row.
    VXLock &lock_for(uint32_t size) {
        VXLock &lock = vx_pool_lock_of(VXPoolClassFor(size));
        if (GetParam() == Path::bias)
            for (uint32_t i = 0; i < kBiasRun; ++i) {
                vx_lock_enter(&lock);
                vx_lock_leave(&lock);
            }
        return lock;
    }

    // Whether the lock is still biased to this thread, when the path is the
    // bias; that the blocks below went through the short sections.
    void expect_path_kept(VXLock &lock) {
#if defined(__unix__)
        if (GetParam() == Path::bias)
            EXPECT_TRUE(plat_lock_biased_to_me(&lock.mutex));
        else
            EXPECT_EQ(PLAT_LOCK_NO_BIAS, lock.mutex.biased);
#else
        (void)lock;
#endif
    }
};
std::string path_name(const ::testing::TestParamInfo<Path> &info) {
    const char *names[] = {"one_thread", "lock_word", "bias"};
    return names[static_cast<int>(info.param)];
}
// The Windows lock has no bias.
#if defined(__unix__)
const Path paths[] = {Path::one_thread, Path::lock_word, Path::bias};
#else
const Path paths[] = {Path::one_thread, Path::lock_word};
#endif
INSTANTIATE_TEST_SUITE_P(Paths, PoolEveryPathTest, ::testing::ValuesIn(paths), path_name);

TEST_P(PoolEveryPathTest, SequenceOfFreesGivesTheBlocksLastInFirstOut) {
    // A random sequence of allocations and releases in one chunk of the
    // 64-byte class (62 blocks), beside a block that keeps the chunk: every
    // allocation must give the block released last, else the chunk's next
    // never-used slot, and the counters follow the blocks in use.
    VXLock &lock = lock_for(64);
    const uint32_t bytes = vx_mem.bytes, blocks = vx_mem.blocks;
    void *keep = VXMemAlloc(0, 64);
    ASSERT_NE(nullptr, keep);
    VXPoolChunk *chunk = chunk_of(keep);
    std::vector<void *> live, released;  // released: the model's free list, last on top
    uint32_t never_used = 1;
    std::mt19937 random(7);
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        if (live.size() < 40 && (live.empty() || random() % 2)) {
            void *expected = nullptr;
            if (!released.empty()) {
                expected = released.back();
                released.pop_back();
            } else {
                expected = vx_pool_slot(chunk, never_used++);
            }
            void *block = VXMemAlloc(0, 33 + random() % 32);
            ASSERT_EQ(expected, block);
            ASSERT_EQ(chunk, chunk_of(block));
            live.push_back(block);
        } else {
            const size_t at = random() % live.size();
            VXMemFree(live[at]);
            EXPECT_EQ(VX_POOL_FREE_MARK, vx_pool_header(live[at])->mark);
            released.push_back(live[at]);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
        }
        ASSERT_EQ(live.size() + 1, chunk->in_use);
        ASSERT_EQ(released.empty() ? nullptr : released.back(), chunk->free_list);
    }
    const VXMemStats s = stats();
    EXPECT_EQ(1u, s.chunks);
    EXPECT_EQ(live.size() + 1, s.pooled_blocks);
    EXPECT_EQ(blocks + 1, s.blocks_outstanding);
    EXPECT_EQ(chunk, VXPoolClassFor(64)->current);
    expect_path_kept(lock);
    for (void *block : live) VXMemFree(block);
    VXMemFree(keep);
    EXPECT_EQ(nullptr, VXPoolClassFor(64)->newest);
    EXPECT_EQ(bytes, vx_mem.bytes);
    EXPECT_EQ(blocks, vx_mem.blocks);
}

TEST_P(PoolEveryPathTest, SecondReleaseAndLastBlockTakeTheLockedPath) {
    // A block released twice is refused, and a chunk whose last block comes
    // back goes at once, on every path.
    VXLock &lock = lock_for(128);
    void *keep = VXMemAlloc(0, 128);
    void *other = VXMemAlloc(0, 128);
    void *block = VXMemAlloc(0, 128);
    VXPoolChunk *chunk = chunk_of(keep);
    VXMemFree(block);
    VXMemFree(block);
    EXPECT_EQ(2u, chunk->in_use);
    EXPECT_EQ(block, chunk->free_list);
    EXPECT_EQ(nullptr, *static_cast<void **>(block));
    EXPECT_EQ(block, VXMemAlloc(0, 128));
    EXPECT_EQ(vx_pool_slot(chunk, 3), VXMemAlloc(0, 128));
    VXMemFree(vx_pool_slot(chunk, 3));
    VXMemFree(block);
    VXMemFree(other);
    expect_path_kept(lock);
    const uint32_t blocks = vx_mem.blocks;
    VXMemFree(keep);
    EXPECT_EQ(blocks - 1, vx_mem.blocks);
    EXPECT_EQ(nullptr, VXPoolClassFor(128)->newest);
    EXPECT_EQ(nullptr, VXPoolClassFor(128)->current);
}

TEST_P(PoolEveryPathTest, ClassesBeyondTheLocksShareThemInTurn) {
    // More classes than pool locks: class i takes lock i % VX_POOL_LOCKS.
    // Two classes on one lock each give their own blocks back, the one
    // released last first, on every path.
    VXMemShutdown();
    constexpr uint32_t kClasses = VX_POOL_LOCKS + 8;
    std::string ini = "MemAllocator=Pooled\nMemBlocks=" + std::to_string(kClasses) + "\n";
    for (uint32_t i = 1; i <= kClasses; ++i) ini += "+" + std::to_string(8 * i) + " 4\n";
    ASSERT_EQ(0, configure(ini));
    for (uint32_t i = 0; i <= kClasses; ++i)
        EXPECT_EQ(&vx_pool_locks[i % VX_POOL_LOCKS].lock, &vx_pool_lock_of(&vx_mem.classes[i]))
            << i;
    const uint32_t sizes[2] = {8 * 3, 8 * (3 + VX_POOL_LOCKS)};
    VXLock &lock = lock_for(sizes[0]);
    ASSERT_EQ(&lock, &vx_pool_lock_of(VXPoolClassFor(sizes[1])));
    void *keep[2], *blocks[2][3];
    for (int c = 0; c < 2; ++c) {
        keep[c] = VXMemAlloc(0, sizes[c]);
        ASSERT_NE(nullptr, keep[c]);
        for (uint32_t k = 0; k < 3; ++k) {
            blocks[c][k] = VXMemAlloc(0, sizes[c]);
            EXPECT_EQ(vx_pool_slot(chunk_of(keep[c]), k + 1), blocks[c][k]);
        }
    }
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 2; ++c) VXMemFree(blocks[c][k]);
    for (int k = 2; k >= 0; --k)
        for (int c = 0; c < 2; ++c) {
            void *block = VXMemAlloc(0, sizes[c]);
            EXPECT_EQ(blocks[c][k], block) << c << " " << k;
            EXPECT_EQ(chunk_of(keep[c]), chunk_of(block));
        }
    expect_path_kept(lock);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(4u, chunk_of(keep[c])->in_use);
        for (void *block : blocks[c]) VXMemFree(block);
        VXMemFree(keep[c]);
    }
    EXPECT_EQ(0u, stats().chunks);
}

TEST_F(PoolTest, WithdrawnBiasesLoseNoBlock) {
    // Each thread works on one class after another, in runs long enough for
    // the class's lock to be biased to it, while the others come to that
    // class after it and withdraw the bias; each hands a block of every run over to the thread that
    // ends a run next, which releases it.  Blocks carry their thread's pattern, so that a block
    // handed out twice shows, and at the end every chunk is gone.
    pooled();
    const uint32_t bytes = vx_mem.bytes, blocks = vx_mem.blocks;
    constexpr int kThreads = 4, kRuns = 8;
    static constexpr uint32_t sizes[kThreads] = {16, 64, 256, 512};
    std::atomic<void *> handed{nullptr};
    std::vector<int> damaged(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &handed, &damaged] {
            for (int run = 0; run < kRuns; ++run) {
                const uint32_t size = sizes[(t + run) % kThreads];
                auto *keep = static_cast<unsigned char *>(VXMemAlloc(0, size));
                memset(keep, t, size);
                for (uint32_t i = 0; i < kBiasRun; ++i) {
                    auto *block = static_cast<unsigned char *>(VXMemAlloc(0, size));
                    memset(block, t, size);
                    for (uint32_t k = 0; k < size; ++k)
                        if (block[k] != t || keep[k] != t) ++damaged[t];
                    VXMemFree(block);
                }
                void *theirs = handed.exchange(keep);
                if (theirs) VXMemFree(theirs);
            }
        });
    for (std::thread &thread : threads) thread.join();
    VXMemFree(handed.load());
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(0, damaged[t]) << t;
    const VXMemStats s = stats();
    EXPECT_EQ(0u, s.chunks);
    EXPECT_EQ(0u, s.pooled_blocks);
    EXPECT_EQ(bytes, s.bytes_outstanding);
    EXPECT_EQ(blocks, s.blocks_outstanding);
}

TEST_F(PoolTest, ThreadsOnOneClassKeepItsFreeListWhole) {
    // Threads allocate and release blocks of one class at once, each beside a
    // block of its own that keeps the chunk, as many hosts do: runs long
    // enough for the class's lock to be biased to one of them and withdrawn
    // by the next.  The chunk's free list stays a list of its own slots.
    pooled();
    constexpr int kThreads = 4;
    std::vector<int> damaged(kThreads, 0);
    std::vector<std::thread> threads;
    void *keep = VXMemAlloc(0, 8);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &damaged] {
            auto *mine = static_cast<unsigned char *>(VXMemAlloc(0, 8));
            memset(mine, t, 8);
            for (uint32_t i = 0; i < 4 * kBiasRun; ++i) {
                auto *block = static_cast<unsigned char *>(VXMemAlloc(0, 8));
                memset(block, t, 8);
                for (int k = 0; k < 8; ++k)
                    if (block[k] != t || mine[k] != t) ++damaged[t];
                VXMemFree(block);
            }
            VXMemFree(mine);
        });
    for (std::thread &thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(0, damaged[t]) << t;
    VXPoolChunk *chunk = chunk_of(keep);
    EXPECT_EQ(1u, chunk->in_use);
    uint32_t free = 0;
    for (void *block = chunk->free_list; block && free <= chunk->capacity;
         block = *static_cast<void **>(block))
        ++free;
    EXPECT_LE(free, chunk->capacity - 1u);
    VXMemFree(keep);
    EXPECT_EQ(0u, stats().chunks);
}

#if defined(__unix__)
TEST_F(PoolTest, BiasComesBackAfterAnotherThreadAllocatedOnce) {
    // A short-lived thread takes and gives back one block of the class that
    // this thread's runs have biased to it: the bias is withdrawn, and the
    // next run gets it back.  Every pair, on every path, gets the block that
    // came back last.
    std::thread([] {}).join();
    pooled();
    VXLock &lock = vx_pool_lock_of(VXPoolClassFor(64));
    void *keep = VXMemAlloc(0, 64);
    void *first = VXMemAlloc(0, 64);
    VXMemFree(first);
    auto run = [&] {
        for (uint32_t i = 0; i < kBiasRun; ++i) {
            void *block = VXMemAlloc(0, 64);
            ASSERT_EQ(first, block) << i;
            VXMemFree(block);
        }
    };
    run();
    EXPECT_TRUE(plat_lock_biased_to_me(&lock.mutex));
    void *helpers = nullptr;
    std::thread([&] {
        helpers = VXMemAlloc(0, 64);
        VXMemFree(helpers);
    }).join();
    EXPECT_EQ(first, helpers);
    EXPECT_EQ(PLAT_LOCK_NO_BIAS, lock.mutex.biased);
    run();
    EXPECT_TRUE(plat_lock_biased_to_me(&lock.mutex));
    EXPECT_EQ(1u, chunk_of(keep)->in_use);
    EXPECT_EQ(first, chunk_of(keep)->free_list);
    VXMemFree(keep);
    EXPECT_EQ(0u, stats().chunks);
}
#endif
