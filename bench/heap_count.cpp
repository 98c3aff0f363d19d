// Counts the heap calls of each thread: the program's own malloc, calloc,
// realloc and free take the place of the C library's (which every library
// in the process, the kernel included, then calls) and pass on to glibc's.
#include <stdlib.h>

#include "bench.h"

namespace {
thread_local uint64_t calls;
}

uint64_t vxbench::heap_calls() { return calls; }

extern "C" {

void *malloc(size_t size) noexcept {
    ++calls;
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) noexcept {
    ++calls;
    return __libc_calloc(count, size);
}

void *realloc(void *block, size_t size) noexcept {
    ++calls;
    return __libc_realloc(block, size);
}

void free(void *block) noexcept {
    ++calls;
    __libc_free(block);
}

}  // extern "C"
