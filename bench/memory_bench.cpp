// Allocation: the kernel's pooled, plain and debug modes against glibc's
// malloc, mimalloc and jemalloc, one thread and four.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench.h"
#include "vxrt.h"

namespace {

using vxbench::others;

// malloc and free as the kernel calls them, through the program's heap call
// counter (heap_count.cpp), so that both pay it.
struct Glibc {
    static void *alloc(size_t size) { return malloc(size); }
    static void release(void *block) { free(block); }
};
struct Mimalloc {
    static void *alloc(size_t size) { return others.mi_malloc(size); }
    static void release(void *block) { others.mi_free(block); }
};
struct Jemalloc {
    static void *alloc(size_t size) { return others.mallocx(size, 0); }
    static void release(void *block) { others.dallocx(block, 0); }
};
// glibc's pair behind a call each, with the plain mode's one-unit header in
// front of the block: the part of a plain pair that is not the kernel's.
struct GlibcHeader {
    [[gnu::noinline]] static void *alloc(size_t size) {
        auto *header = static_cast<size_t *>(malloc(((size + 7) & ~size_t{7}) + sizeof(void *)));
        *header = size;
        return header + 1;
    }
    [[gnu::noinline]] static void release(void *block) { free(static_cast<size_t *>(block) - 1); }
};
// The pooled design at its plainest: a size class per power of two from 8
// to 1024 bytes, each behind one std::mutex, with a last-in first-out free
// list, blocks carved from chunks of 64 and a 16-byte header that names the
// class.  Chunks are kept for the run.
struct MutexPool {
    struct alignas(64) SizeClass {
        std::mutex lock;
        void *free_list = nullptr;
        char *next = nullptr, *end = nullptr;  // the rest of the newest chunk
        size_t block = 0;                      // header and payload
    };
    static SizeClass *classes() {
        static SizeClass table[8];
        return table;
    }
    static void *alloc(size_t size) {
        size_t index = 0;
        while ((size_t{8} << index) < size) ++index;
        SizeClass &c = classes()[index];
        void *block;
        {
            std::lock_guard<std::mutex> guard(c.lock);
            block = c.free_list;
            if (block) {
                c.free_list = *static_cast<void **>(block);
            } else {
                if (c.next == c.end) {
                    c.block = 16 + (size_t{8} << index);
                    c.next = static_cast<char *>(malloc(64 * c.block));
                    c.end = c.next + 64 * c.block;
                }
                block = c.next + 16;
                c.next += c.block;
            }
        }
        *(static_cast<SizeClass **>(block) - 2) = &c;
        return block;
    }
    static void release(void *block) {
        SizeClass &c = **(static_cast<SizeClass **>(block) - 2);
        std::lock_guard<std::mutex> guard(c.lock);
        *static_cast<void **>(block) = c.free_list;
        c.free_list = block;
    }
};
// The kernel in the mode that its ini chose (the benchmark's Setup).
struct Kernel {
    static void *alloc(size_t size) { return VXMemAlloc(0, static_cast<uint32_t>(size)); }
    static void release(void *block) { VXMemFree(block); }
};

// The ini lines of each mode, as a host would write them.
void pooled(const benchmark::State &) { vxbench::start_kernel("MemAllocator=Pooled\n"); }
// Eight classes of 8 to 1024 bytes, one for each thread of `classes`.
void pooled_eight(const benchmark::State &) {
    vxbench::start_kernel(
        "MemAllocator=Pooled\nMemBlocks=8\n+8 500\n+16 250\n+32 125\n+64 62\n+128 31\n"
        "+256 15\n+512 7\n+1024 4\n");
}
void plain(const benchmark::State &) { vxbench::start_kernel(""); }  // "Plain NoStats"
void debug(const benchmark::State &) { vxbench::start_kernel("DebugAlloc=1\n"); }
void stop(const benchmark::State &) { vxbench::stop_kernel(); }

// One block allocated and released again.  A block of the same size stays
// allocated meanwhile, as in any running program: the pool releases a chunk
// as soon as its last block comes back.
template <class A>
void pair(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    void *resident = A::alloc(size);
    for (auto _ : state) {
        void *block = A::alloc(size);
        benchmark::DoNotOptimize(block);
        A::release(block);
    }
    A::release(resident);
    state.SetItemsProcessed(state.iterations());
}

// The same without the resident block: every pooled pair creates a chunk and
// releases it again.
template <class A>
void lone_pair(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void *block = A::alloc(size);
        benchmark::DoNotOptimize(block);
        A::release(block);
    }
    state.SetItemsProcessed(state.iterations());
}

// 4096 live blocks per thread of 5 to 512 bytes (as many in each power-of-two
// range); each step releases a random one and allocates a new one in its
// place.  Every allocator sees the same sequence.
template <class A>
void mixed(benchmark::State &state) {
    constexpr size_t kLive = 4096, kSteps = 1 << 16;
    struct Step {
        uint32_t slot, size;
    };
    std::mt19937 random(static_cast<uint32_t>(state.thread_index()) + 1);
    auto size = [&random] {
        uint32_t range = random() % 7;  // (4, 8], (8, 16], ... (256, 512]
        uint32_t low = 4u << range;
        return static_cast<uint32_t>(low + 1 + random() % low);
    };
    std::vector<Step> steps(kSteps);
    for (Step &s : steps) s = {static_cast<uint32_t>(random() % kLive), size()};
    std::vector<void *> live(kLive);
    for (void *&block : live) block = A::alloc(size());
    size_t i = 0;
    for (auto _ : state) {
        const Step &s = steps[i++ % kSteps];
        A::release(live[s.slot]);
        void *block = A::alloc(s.size);
        *static_cast<char *>(block) = 1;
        live[s.slot] = block;
    }
    for (void *block : live) A::release(block);
    state.SetItemsProcessed(state.iterations());
}

// pair with a size of each thread's own: 8 bytes in the first, 16 in the
// second and so on, so that in the pooled mode no two threads share a class.
template <class A>
void classes(benchmark::State &state) {
    const size_t size = size_t{8} << state.thread_index();
    void *resident = A::alloc(size);
    for (auto _ : state) {
        void *block = A::alloc(size);
        benchmark::DoNotOptimize(block);
        A::release(block);
    }
    A::release(resident);
    state.SetItemsProcessed(state.iterations());
}

// The same as pair, in a process that has started a thread: from then on
// every lock is taken with atomic operations.
template <class A>
void pair_threaded(benchmark::State &state) {
    std::thread([] {}).join();
    pair<A>(state);
}

// The same as pair, after a thread has taken and given back one block of
// the size, as a short-lived helper thread does; the pair has run before
// it, long enough for the pooled kernel's lock to be biased to this thread.
template <class A>
void pair_beside_helper(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    void *resident = A::alloc(size);
    for (int i = 0; i < 3 * 4096; ++i) {
        void *block = A::alloc(size);
        benchmark::DoNotOptimize(block);
        A::release(block);
    }
    std::thread([size] { A::release(A::alloc(size)); }).join();
    for (auto _ : state) {
        void *block = A::alloc(size);
        benchmark::DoNotOptimize(block);
        A::release(block);
    }
    A::release(resident);
    state.SetItemsProcessed(state.iterations());
}

struct Subject {
    const char *name;
    void (*pair)(benchmark::State &);
    void (*pair_threaded)(benchmark::State &);
    void (*pair_beside_helper)(benchmark::State &);
    void (*mixed)(benchmark::State &);
    void (*classes)(benchmark::State &);
    void (*setup)(const benchmark::State &);  // the kernel's mode, null for the others
};

const Subject subjects[] = {
    {"pooled", pair<Kernel>, pair_threaded<Kernel>, pair_beside_helper<Kernel>, mixed<Kernel>,
     classes<Kernel>, pooled},
    {"plain", pair<Kernel>, pair_threaded<Kernel>, pair_beside_helper<Kernel>, mixed<Kernel>,
     classes<Kernel>, plain},
    {"debug", pair<Kernel>, pair_threaded<Kernel>, pair_beside_helper<Kernel>, mixed<Kernel>,
     classes<Kernel>, debug},
    {"glibc", pair<Glibc>, pair_threaded<Glibc>, pair_beside_helper<Glibc>, mixed<Glibc>,
     classes<Glibc>, nullptr},
    {"mimalloc", pair<Mimalloc>, pair_threaded<Mimalloc>, pair_beside_helper<Mimalloc>,
     mixed<Mimalloc>, classes<Mimalloc>, nullptr},
    {"jemalloc", pair<Jemalloc>, pair_threaded<Jemalloc>, pair_beside_helper<Jemalloc>,
     mixed<Jemalloc>, classes<Jemalloc>, nullptr},
};

benchmark::internal::Benchmark *add(const std::string &name, const Subject &subject,
                                    void (*function)(benchmark::State &)) {
    auto *b = benchmark::RegisterBenchmark(name.c_str(), function);
    if (subject.setup) b->Setup(subject.setup)->Teardown(stop);
    return b;
}

// Registered in this order on purpose: the one-thread rows run while the
// process has no other thread, the four-thread rows start threads, and the
// last rows repeat one thread in a process that has started threads.
const int registered = [] {
    for (const Subject &s : subjects)
        add(std::string("pair/") + s.name, s, s.pair)->RangeMultiplier(2)->Range(8, 512);
    add("pair/glibc_header", subjects[3], pair<GlibcHeader>)->RangeMultiplier(2)->Range(8, 512);
    for (const Subject &s : subjects) add(std::string("mixed/") + s.name, s, s.mixed);
    add("lone_pair/pooled", subjects[0], lone_pair<Kernel>)->Arg(64);
    add("lone_pair/glibc", subjects[3], lone_pair<Glibc>)->Arg(64);
    for (const Subject &s : subjects)
        add(std::string("pair/") + s.name, s, s.pair)
            ->Arg(8)
            ->Arg(64)
            ->Arg(512)
            ->Threads(4)
            ->UseRealTime();
    for (const Subject &s : subjects)
        add(std::string("mixed/") + s.name, s, s.mixed)->Threads(4)->UseRealTime();
    for (const Subject &s : subjects)
        add(std::string("pair/") + s.name, s, s.pair)->Arg(64)->Threads(8)->UseRealTime();
    add("pair/mutex_pool", subjects[3], pair<MutexPool>)->Arg(64)->Threads(8)->UseRealTime();
    for (Subject s : subjects) {
        if (s.setup == pooled) s.setup = pooled_eight;
        add(std::string("classes/") + s.name, s, s.classes)->Threads(8)->UseRealTime();
    }
    add("classes/mutex_pool", subjects[3], classes<MutexPool>)->Threads(8)->UseRealTime();
    for (const Subject &s : subjects)
        add(std::string("pair_threaded/") + s.name, s, s.pair_threaded)->Arg(8)->Arg(64)->Arg(512);
    for (const Subject &s : subjects)
        add(std::string("pair_beside_helper/") + s.name, s, s.pair_beside_helper)
            ->Arg(8)
            ->Arg(64)
            ->Arg(512);
    return 0;
}();

}  // namespace
