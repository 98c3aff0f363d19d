// The unhandled-fault filter on Linux: handlers for the fault signals on an
// alternate stack, the default action restored and the signal raised again
// once the filter has run, and the guarded breakpoint that hands the filter
// a breakpoint (SIGTRAP) and goes on.  Also run-time library loading and the
// dump writer, which the dump helper runs in a process of its own.
#include "platform/crash.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>

#include "platform/fs.h"
#include "platform/platform.h"
#include "platform/posix/drives.h"
#include "platform/posix/dump_helper.h"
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

// The dump helper beside the kernel's own file, found when the filter is
// installed; empty when the kernel cannot tell its file.
char helper_beside_kernel[DRIVE_HOST_MAX];

void find_helper_beside_kernel(void) {
    char own[DRIVE_HOST_MAX];
    helper_beside_kernel[0] = 0;
    if (plat_module_path(own, sizeof own) != PLAT_FS_OK ||
        drive_host_path(own, helper_beside_kernel, sizeof helper_beside_kernel) != PLAT_FS_OK)
        return;
    char *slash = strrchr(helper_beside_kernel, '/');
    if (!slash || static_cast<size_t>(slash + 1 - helper_beside_kernel) + sizeof PLAT_DUMP_HELPER >
                      sizeof helper_beside_kernel) {
        helper_beside_kernel[0] = 0;
        return;
    }
    strcpy(slash + 1, PLAT_DUMP_HELPER);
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
        find_helper_beside_kernel();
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

// The dump writer.  Everything here runs in the fault filter: system calls
// and buffers of fixed size only, no heap.
struct PlatDumpWriter {
    char path[DRIVE_HOST_MAX];  // the writer's path as the kernel gave it, "" for none
    char name[256];
    pid_t helper;  // the dump helper, 0 while none runs
    int channel;   // this end of its socket pair
    int64_t deadline;
    void *library;  // the writer loaded into this process
    PlatDumpWrite write;
};

namespace {

// How long the helper may take to write a dump before it is stopped, so that
// a helper that hangs cannot keep a failing process from ending.
constexpr int64_t helper_milliseconds = 60 * 1000;

PlatDumpWriter dump_writer;

void copy_text(char *to, const char *from, size_t size) {
    size_t n = from ? strnlen(from, size - 1) : 0;
    memcpy(to, from ? from : "", n);
    to[n] = 0;
}

void put_decimal(char *out, uint32_t n) {
    char digits[12];
    int count = 0;
    do digits[count++] = static_cast<char>('0' + n % 10);
    while (n /= 10);
    while (count) *out++ = digits[--count];
    *out = 0;
}

int64_t monotonic_milliseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Starts the helper: the one beside the writer's path, else the one beside
// the kernel.  The child is a copy of this process made by the clone system
// call itself (fork would run the process's fork handlers and take the
// heap's locks), with no signal to the parent when it ends, so that a host's
// own wait for any child does not take it.
bool start_helper(PlatDumpWriter *writer, char *writer_host) {
    char beside_writer[DRIVE_HOST_MAX];
    beside_writer[0] = 0;
    if (char *slash = strrchr(writer_host, '/')) {
        size_t dir = static_cast<size_t>(slash + 1 - writer_host);
        if (dir + sizeof PLAT_DUMP_HELPER <= sizeof beside_writer) {
            memcpy(beside_writer, writer_host, dir);
            memcpy(beside_writer + dir, PLAT_DUMP_HELPER, sizeof PLAT_DUMP_HELPER);
        }
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    char channel_text[12], pid_text[12];
    put_decimal(channel_text, static_cast<uint32_t>(pair[1]));
    put_decimal(pid_text, static_cast<uint32_t>(getpid()));
    char helper_name[] = PLAT_DUMP_HELPER;
    char *argv[] = {helper_name, channel_text, pid_text, writer_host, writer->name, nullptr};
    const long pid = syscall(SYS_clone, 0L, 0L, 0L, 0L, 0L);
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        fcntl(pair[1], F_SETFD, 0);
        const char *helpers[] = {beside_writer, helper_beside_kernel};
        for (const char *helper : helpers)
            if (*helper) execve(helper, argv, environ);
        _exit(127);
    }
    close(pair[1]);
    if (pid < 0) {
        close(pair[0]);
        return false;
    }
    writer->helper = static_cast<pid_t>(pid);
    writer->channel = pair[0];
    const int fixed = seam_dump_helper_time_override();
    writer->deadline = monotonic_milliseconds() + (fixed >= 0 ? fixed : helper_milliseconds);
    // Yama may let only a process's ancestors trace it: the helper is let in.
    prctl(PR_SET_PTRACER, static_cast<unsigned long>(pid), 0UL, 0UL, 0UL);
    return true;
}

// The helper's next answer; false when it ends without one (it did not
// start, or failed) or its time is up.
bool helper_answer(PlatDumpWriter *writer, int32_t *answer) {
    for (;;) {
        const int64_t left = writer->deadline - monotonic_milliseconds();
        if (left <= 0) return false;
        struct pollfd wait = {writer->channel, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        return recv(writer->channel, answer, sizeof *answer, 0) == sizeof *answer;
    }
}

// The request and the dump file, sent without SIGPIPE should the helper have
// ended.
bool send_request(PlatDumpWriter *writer, intptr_t file, int32_t dump_type,
                  const PlatDumpException *exception) {
    DumpRequest request = {exception ? exception->thread_id : 0, dump_type,
                           exception ? reinterpret_cast<uintptr_t>(exception->fault) : 0};
    DumpMessage message;
    dump_message_init(&message, &request);
    struct cmsghdr *descriptor = CMSG_FIRSTHDR(&message.header);
    descriptor->cmsg_level = SOL_SOCKET;
    descriptor->cmsg_type = SCM_RIGHTS;
    descriptor->cmsg_len = CMSG_LEN(sizeof(int));
    const int fd = static_cast<int>(file);
    memcpy(CMSG_DATA(descriptor), &fd, sizeof fd);
    return sendmsg(writer->channel, &message.header, MSG_NOSIGNAL) == sizeof request;
}

// Waits for the helper to end (its end of the socket closes when it does),
// or stops it when its time is up.
void end_helper(PlatDumpWriter *writer) {
    int32_t more;
    while (helper_answer(writer, &more)) {
    }
    kill(writer->helper, SIGKILL);  // harmless once it has ended: it is not reaped yet
    waitpid(writer->helper, nullptr, __WALL);
    close(writer->channel);
    prctl(PR_SET_PTRACER, 0UL, 0UL, 0UL, 0UL);
    writer->helper = 0;
}

// The writer loaded into this process, as long as its heap still serves the
// library loader.
bool load_here(PlatDumpWriter *writer) {
    const char *places[] = {writer->path, writer->name};
    for (const char *each : places) {
        if (!*each) continue;
        void *library = plat_library_load(each);
        if (!library) continue;
        writer->write =
            reinterpret_cast<PlatDumpWrite>(plat_library_symbol(library, PLAT_DUMP_ENTRY));
        if (writer->write) {
            writer->library = library;
            return true;
        }
        plat_library_free(library);
    }
    return false;
}

}  // namespace

PlatDumpWriter *plat_dump_writer_load(const char *path, const char *name) {
    PlatDumpWriter *writer = &dump_writer;
    copy_text(writer->path, path, sizeof writer->path);
    copy_text(writer->name, name, sizeof writer->name);
    writer->helper = 0;
    writer->library = nullptr;
    writer->write = nullptr;
    char host[DRIVE_HOST_MAX];
    if (!path || drive_host_path(path, host, sizeof host) != PLAT_FS_OK) host[0] = 0;
    if (start_helper(writer, host)) {
        int32_t answer;
        const bool answered = helper_answer(writer, &answer);
        if (answered && answer == DUMP_WRITER_LOADED) return writer;
        end_helper(writer);
        if (answered) return nullptr;  // it found no writer
    }
    return load_here(writer) ? writer : nullptr;
}

int32_t plat_dump_writer_write(PlatDumpWriter *writer, intptr_t file, int32_t dump_type,
                               const PlatDumpException *exception) {
    if (writer->helper) {
        int32_t answer;
        if (!send_request(writer, file, dump_type, exception) || !helper_answer(writer, &answer))
            return 0;
        if (answer != DUMP_NOT_TRACEABLE) return answer;
        // Not allowed to read this process (Yama, a container): the dump is
        // written from here after all.
        end_helper(writer);
        if (!load_here(writer)) return 0;
    }
    return writer->write(plat_current_process(), plat_process_id(), file, dump_type, exception,
                         nullptr, nullptr);
}

void plat_dump_writer_free(PlatDumpWriter *writer) {
    if (writer->helper) end_helper(writer);
    if (writer->library) plat_library_free(writer->library);
    writer->library = nullptr;
}
