// The unhandled-fault filter on Linux: handlers for the fault signals on an
// alternate stack, the default action restored and the signal raised again
// once the filter has run, and the guarded breakpoint that hands the filter
// a breakpoint (SIGTRAP) and goes on.
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>

#include "platform/crash.h"
#include "platform/platform.h"
#include "platform/posix/dump_writer.h"
#include "platform/seam.h"

namespace {

const int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

std::atomic<PlatFaultFilter> fault_filter{nullptr};
// The thread whose fault or guarded breakpoint the filter is handling; a
// fault or breakpoint of another thread meanwhile waits until the process
// ends (a fault's filter) or the claim is given back (a breakpoint's).
std::atomic<uint32_t> faulting_thread{0};

// Claims the filter for thread `me`; false when it is this thread's already
// (a fault in the filter itself).
bool claim_filter(uint32_t me) {
    for (;;) {
        uint32_t holder = 0;
        if (faulting_thread.compare_exchange_strong(holder, me)) return true;
        if (holder == me) return false;
        const struct timespec moment = {0, 1000000};
        nanosleep(&moment, nullptr);
    }
}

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

void run_filter(PlatFaultFilter filter, int sig, siginfo_t *info, void *context) {
    PlatFault fault = {static_cast<uint32_t>(sig), info->si_code,
                       static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info->si_addr)), context};
    filter(&fault);
}

void on_fault(int sig, siginfo_t *info, void *context) {
    uint32_t me = plat_thread_id();
    if (claim_filter(me)) {
        if (PlatFaultFilter filter = fault_filter.load()) run_filter(filter, sig, info, context);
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
        dump_find_kernel_dir();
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
    // Claimed as a fault claims it, so that a fault of another thread
    // meanwhile does not run a second filter on the same writer; given back
    // after, for the caller goes on.
    const uint32_t me = plat_thread_id();
    if (!claim_filter(me)) return;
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
    faulting_thread.store(0);
}
