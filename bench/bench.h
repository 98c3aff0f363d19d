// Shared by the benchmarks: the kernel started on an ini of the benchmark's
// own, the other allocators, and a count of the calling thread's heap calls.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace vxbench {

// The working directory of the run (a fresh temporary one, the process's
// current directory, removed at exit).
const std::string &work_dir();

// Starts the kernel as program BENCH on an ini whose [BENCH] section holds
// `settings`; a failed start-up ends the program.  stop_kernel shuts it down.
void start_kernel(const std::string &settings);
void stop_kernel();

// The log benchmarks that start threads (log_bench.cpp), registered by main
// after all others.
void register_threaded_log();

// Calls of malloc, calloc, realloc and free made by the calling thread.
uint64_t heap_calls();

// mimalloc's and jemalloc's own entry points, loaded so that neither
// replaces the C library's malloc.  Empty until load_allocators ran.
struct OtherAllocators {
    void *(*mi_malloc)(size_t);
    void (*mi_free)(void *);
    bool (*mi_is_in_heap_region)(const void *);
    void *(*mallocx)(size_t, int);
    void (*dallocx)(void *, int);
};
extern OtherAllocators others;

// Loads them and checks that the C library's malloc is still glibc's; adds
// what it found to the run's context.  Returns false with a reason.
bool load_allocators(std::string *reason);

}  // namespace vxbench

// glibc's allocator itself, whatever else the process defines as malloc.
extern "C" void *__libc_malloc(size_t size);
extern "C" void __libc_free(void *block);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *block, size_t size);
