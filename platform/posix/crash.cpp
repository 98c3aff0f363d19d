// The unhandled-fault filter on Linux: handlers for the fault signals on an
// alternate stack, the default action restored and the signal raised again
// once the filter has run, and the guarded breakpoint that hands the filter
// a breakpoint (SIGTRAP) and goes on.  Also run-time library loading.
#include "platform/crash.h"

#include <dlfcn.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>

#include "platform/fs.h"
#include "platform/platform.h"
#include "platform/posix/drives.h"
#include "platform/posix/owner_only.h"
#include "platform/seam.h"

std::atomic<uint32_t> plat_owner_only_thread{0};

namespace {

const int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

std::atomic<PlatFaultFilter> fault_filter{nullptr};
// The thread whose fault is being handled; a fault of another thread
// meanwhile waits for the process to end.
std::atomic<uint32_t> faulting_thread{0};

// The installing thread's alternate stack, so that its stack overflowing is
// still caught.  The filter and the dump writer run on it.
alignas(16) char alternate_stack[256 * 1024];

void block_fault_signals(sigset_t *mask) {
    sigemptyset(mask);
    for (int sig : fault_signals) sigaddset(mask, sig);
}

void set_action(int sig, void (*handler)(int, siginfo_t *, void *)) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    if (handler) {
        action.sa_sigaction = handler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        block_fault_signals(&action.sa_mask);
    } else {
        action.sa_handler = SIG_DFL;
    }
    sigaction(sig, &action, nullptr);
}

// Files the filter creates hold the process's memory: its owner's only.
void run_filter(PlatFaultFilter filter, int sig, siginfo_t *info, void *context) {
    PlatFault fault = {static_cast<uint32_t>(sig), info->si_code,
                       static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info->si_addr)), context};
    plat_owner_only_thread.store(plat_thread_id());
    filter(&fault);
    plat_owner_only_thread.store(0);
}

void on_fault(int sig, siginfo_t *info, void *context) {
    uint32_t me = plat_thread_id();
    uint32_t none = 0;
    if (faulting_thread.compare_exchange_strong(none, me)) {
        if (PlatFaultFilter filter = fault_filter.load()) run_filter(filter, sig, info, context);
    } else if (none != me) {
        for (;;) pause();
    }  // else the filter itself failed (an abort in it): no second dump
    // The default action, raised again: the signal stays blocked until this
    // handler returns, and then ends the process as if nobody had caught it.
    set_action(sig, nullptr);
    syscall(SYS_tgkill, getpid(), me, sig);
}

void use_alternate_stack(void) {
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    stack_t stack;
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);
}

}  // namespace

void plat_fault_filter_set(PlatFaultFilter filter) {
    fault_filter.store(filter);
    if (filter) {
        // The time zone is read now: the filter's local time then needs no
        // file and no heap.
        tzset();
        use_alternate_stack();
    }
    for (int sig : fault_signals) set_action(sig, filter ? on_fault : nullptr);
}

void plat_break(void) {
    // With a debugger attached it stops at the trap.  Without one the fault
    // filter, when there is one, runs on a breakpoint at this place (the
    // registers of getcontext), and the caller goes on.
    if (plat_debugger_present()) {
        raise(SIGTRAP);
        return;
    }
    seam_note_break();
    PlatFaultFilter filter = fault_filter.load();
    if (!filter) return;
    ucontext_t context;
    memset(&context, 0, sizeof context);
    getcontext(&context);
    siginfo_t info;
    memset(&info, 0, sizeof info);
    info.si_code = TRAP_BRKPT;
#if defined(__x86_64__)
    info.si_addr = reinterpret_cast<void *>(context.uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    info.si_addr = reinterpret_cast<void *>(context.uc_mcontext.gregs[REG_EIP]);
#endif
    run_filter(filter, SIGTRAP, &info, &context);
}

void *plat_library_load(const char *path) {
    // A bare name goes to the system's own library search.
    if (!strpbrk(path, "\\/:")) return dlopen(path, RTLD_NOW | RTLD_LOCAL);
    char host[DRIVE_HOST_MAX];
    if (drive_host_path(path, host, sizeof host) != PLAT_FS_OK) return nullptr;
    return dlopen(host, RTLD_NOW | RTLD_LOCAL);
}

void *plat_library_symbol(void *library, const char *name) { return dlsym(library, name); }

void plat_library_free(void *library) { dlclose(library); }

void *plat_current_process(void) { return reinterpret_cast<void *>(static_cast<intptr_t>(-1)); }

uint32_t plat_process_id(void) { return static_cast<uint32_t>(getpid()); }
