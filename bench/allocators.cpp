// mimalloc and jemalloc side by side with glibc.  Linked normally, either
// would replace malloc for the whole process; loaded with RTLD_LOCAL, their
// malloc stays out of the global scope and only their own entry points
// (mi_malloc, mallocx) are called.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include "bench.h"

namespace vxbench {

OtherAllocators others;

namespace {

// The file that defines the code at address.
std::string defined_in(const void *address) {
    Dl_info info;
    return dladdr(address, &info) && info.dli_fname ? info.dli_fname : "?";
}

template <class F>
bool load(void *library, const char *name, F *function, std::string *reason) {
    *function = reinterpret_cast<F>(dlsym(library, name));
    if (!*function) *reason = std::string("no ") + name;
    return *function != nullptr;
}

}  // namespace

bool load_allocators(std::string *reason) {
    void *mi = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
    void *je = dlopen("libjemalloc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!mi || !je) {
        *reason = dlerror();
        return false;
    }
    if (!load(mi, "mi_malloc", &others.mi_malloc, reason) ||
        !load(mi, "mi_free", &others.mi_free, reason) ||
        !load(mi, "mi_is_in_heap_region", &others.mi_is_in_heap_region, reason) ||
        !load(je, "mallocx", &others.mallocx, reason) ||
        !load(je, "dallocx", &others.dallocx, reason))
        return false;

    // The glibc rows call glibc's allocator, and the process's malloc (which
    // the kernel calls) is the counting one in front of it, not mimalloc's
    // or jemalloc's.
    const std::string glibc = defined_in(reinterpret_cast<void *>(&__libc_malloc));
    const std::string process_malloc = defined_in(dlsym(RTLD_DEFAULT, "malloc"));
    if (glibc.find("libc.so") == std::string::npos) {
        *reason = "__libc_malloc is defined in " + glibc;
        return false;
    }
    if (process_malloc.find("mimalloc") != std::string::npos ||
        process_malloc.find("jemalloc") != std::string::npos) {
        *reason = "malloc is defined in " + process_malloc;
        return false;
    }
    void *from_glibc = __libc_malloc(64);
    const uint64_t calls = heap_calls();
    void *from_malloc = malloc(64);
    const bool counted = heap_calls() == calls + 1;
    void *from_mi = others.mi_malloc(64);
    const bool apart = !others.mi_is_in_heap_region(from_glibc) &&
                       !others.mi_is_in_heap_region(from_malloc) &&
                       others.mi_is_in_heap_region(from_mi);
    __libc_free(from_glibc);
    free(from_malloc);
    others.mi_free(from_mi);
    if (!apart) {
        *reason = "mimalloc's heap serves glibc's malloc";
        return false;
    }
    if (!counted) {
        *reason = "the heap calls are not counted";
        return false;
    }
    benchmark::AddCustomContext("glibc malloc", glibc);
    benchmark::AddCustomContext("process malloc", process_malloc + " (counting, then glibc)");
    benchmark::AddCustomContext("mimalloc", defined_in(reinterpret_cast<void *>(others.mi_malloc)));
    benchmark::AddCustomContext("jemalloc", defined_in(reinterpret_cast<void *>(others.mallocx)));
    return true;
}

}  // namespace vxbench
