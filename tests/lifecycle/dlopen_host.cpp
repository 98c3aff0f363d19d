// A host that loads the kernel as hosts load a plug-in, with dlopen, starts
// it through the names dlsym finds and then ends by a fault, for the crash
// tests:
//
//   vxtest_dlopen_host LIBRARY INI CASE
//
// CASE "malloc": a thread that has not used the kernel yet faults inside
// malloc, holding the heap's lock.  "break": the guarded breakpoint
// ("BreakOnError" in INI) runs on the main thread while another thread
// faults; the dump helper in ProgDir says when it starts ("started") and
// waits for the other thread to say that it faults ("faulting").  "raise":
// a thread that has not used the kernel yet raises an error; the exit code
// is the number of heap requests that made.
//
//   vxtest_dlopen_host LIBRARY INI progdir LINK TARGET
//
// starts and shuts down the kernel twice and prints ProgDir after each
// start-up; between the two, LINK becomes a link to TARGET.  A child made by
// fork then does the same once more.
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "vxrt.h"

// The heap requests of the thread that counts them: the C library's own
// allocator behind the names every library of the process calls.
extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *block, size_t size);
thread_local bool counting;
int requests;

extern "C" void *malloc(size_t size) {
    requests += counting;
    return __libc_malloc(size);
}
extern "C" void *calloc(size_t count, size_t size) {
    requests += counting;
    return __libc_calloc(count, size);
}
extern "C" void *realloc(void *block, size_t size) {
    requests += counting;
    return __libc_realloc(block, size);
}

namespace {

void *kernel;

// The kernel's function of that name, typed as the header declares it (the
// declaration only names the type: this program does not link the kernel).
template <class Function>
Function *kernel_function(const char *name) {
    return reinterpret_cast<Function *>(dlsym(kernel, name));
}

__attribute__((noinline)) void crash_null() {
    volatile int *volatile target = nullptr;
    *target = 1;
}

ssize_t fault_on_write(void *, const char *, size_t) {
    crash_null();
    return -1;
}

// malloc_stats prints to stderr while it holds the lock of each heap in
// turn: stderr is made a stream whose first write faults.
void *fault_in_malloc(void *) {
    cookie_io_functions_t io = {nullptr, fault_on_write, nullptr, nullptr};
    FILE *faulting = fopencookie(nullptr, "w", io);
    setvbuf(faulting, nullptr, _IONBF, 0);
    stderr = faulting;
    malloc_stats();
    return nullptr;
}

bool exists(const char *path) {
    struct stat st;
    return stat(path, &st) == 0;
}

void *fault_while_the_helper_runs(void *) {
    for (int i = 0; i < 10 * 1000 && !exists("started"); ++i) {
        const struct timespec moment = {0, 1000 * 1000};
        nanosleep(&moment, nullptr);
    }
    fclose(fopen("faulting", "w"));
    crash_null();
    return nullptr;
}

int32_t (*raise_error)(int32_t, const char *, uint16_t);

void *count_a_raise(void *) {
    counting = true;
    raise_error(-1010, "x", VXERR_ORIGIN);
    counting = false;
    return nullptr;
}

}  // namespace

// Two start-ups with LINK changed between them, then one in a child, ProgDir
// printed after each.
int print_prog_dirs(const char *ini, const char *link, const char *target) {
    auto startup = kernel_function<decltype(VXStartup)>("VXStartup");
    auto shutdown = kernel_function<decltype(VXShutdown)>("VXShutdown");
    auto state = kernel_function<decltype(VXStartupState)>("VXStartupState");
    if (!startup || !shutdown || !state) return 2;
    for (int round = 0; round < 3; ++round) {
        if (round == 1 && (unlink(link) != 0 || symlink(target, link) != 0)) return 2;
        pid_t child = 0;
        if (round == 2) {
            fflush(stdout);
            if ((child = fork()) < 0) return 2;
        }
        if (child == 0) {
            if (startup("report", "2.1", "", 0, ini, nullptr) != 0) return 2;
            printf("%s\n", state()->prog_dir);
            shutdown(0);
            if (round == 2) return 0;
        }
    }
    int status = 0;
    return wait(&status) > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

int main(int argc, char **argv) {
    const bool prog_dir = argc == 6 && strcmp(argv[3], "progdir") == 0;
    if (argc != 4 && !prog_dir) {
        fprintf(stderr, "usage: %s LIBRARY INI malloc|break|raise\n", argv[0]);
        fprintf(stderr, "       %s LIBRARY INI progdir LINK TARGET\n", argv[0]);
        return 2;
    }
    const bool in_malloc = strcmp(argv[3], "malloc") == 0;
    // One heap, so that the faulting thread's lock is the one every thread
    // would take.
    if (in_malloc) mallopt(M_ARENA_MAX, 1);
    kernel = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!kernel) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    if (prog_dir) return print_prog_dirs(argv[2], argv[4], argv[5]);
    auto startup = kernel_function<decltype(VXStartup)>("VXStartup");
    raise_error = kernel_function<decltype(VXErrorRaise)>("VXErrorRaise");
    // A kernel never started has an empty start-up record, not a missing one.
    auto settings = kernel_function<decltype(VXStartupSettings)>("VXStartupSettings");
    if (!settings || settings()->recorded != 0 || settings()->count != 0 || !settings()->values)
        return 2;
    if (!startup || !raise_error || startup("report", "2.1", "", 0, argv[2], nullptr) != 0)
        return 2;
    pthread_t thread;
    if (strcmp(argv[3], "raise") == 0) {
        pthread_create(&thread, nullptr, count_a_raise, nullptr);
        pthread_join(thread, nullptr);
        return requests;
    }
    pthread_create(&thread, nullptr, in_malloc ? fault_in_malloc : fault_while_the_helper_runs,
                   nullptr);
    if (!in_malloc) raise_error(-1010, "x", VXERR_ORIGIN);
    pthread_join(thread, nullptr);
    return 1;  // the fault ends the process before
}
