// The dump writer: what it imports, the threads it lists, a dump taken with
// the heap corrupted or in a thread other than the main one, and lldb
// opening its dumps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "cli/dump_read.h"
#include "dumpwriter/minidump.h"
#include "platform/crash.h"
#include "platform/posix/dump_helper.h"
#include "platform/seam.h"
#include "support/crash.h"
#include "support/support.h"
#include "vxrt.h"

using vxtest::TempDir;

// Tests the dump writer end to end: a child process crashes, and the parent reads the file it left
// and checks threads, stacks, modules and memory. In most cases the child starts the kernel, whose
// crash handling makes the dump; the heap case installs a handler of its own and calls the writer
// directly. The child's variables are lost to the parent, so ids and addresses travel through
// files written before the crash. Two cases need no crash: one lists the library's imports, the
// other runs the helper program and talks to it over a socket.
CRASH_SECTION(crash_in_writer_test);
CRASH_SECTION(blocked_reading);

namespace {

// The deliberate fault, in a section of its own so that a case can tell from the program counter
// in a dump that the crash happened here.
CRASH_FUNCTION(crash_in_writer_test)() {
    // Both volatiles matter: the one on the pointer hides from the compiler that it is null, and
    // the one on the int keeps the store from being dropped.
    volatile int *volatile target = nullptr;
    *target = 1;
}

// The pipe the waiting threads block on, opened in the child. Its write end must stay open there:
// closing it would end the reads with 0 and let the threads finish.
int never_written[2];

// Waits for ever in a read of a pipe nobody writes.
__attribute__((noinline, used, section("blocked_reading"))) void *blocked_reading(void *ready) {
    *static_cast<volatile uint32_t *>(ready) = static_cast<uint32_t>(syscall(SYS_gettid));
    char c;
    // A read that fails, for instance when a signal interrupts it, gives -1 and is tried again.
    // Just the 0 of an end of file leaves the loop.
    while (read(never_written[0], &c, 1) != 0) {
    }
    return nullptr;
}

// True once the thread waits in read (the first field of its "syscall" file
// is the call's number).
bool waits_in_read(uint32_t id) {
    // "self" is the calling process, so this can ask about its own threads and not those of
    // another process.
    std::string path = "/proc/self/task/" + std::to_string(id) + "/syscall";
    FILE *f = fopen(path.c_str(), "r");
    if (!f) return false;
    // Linux writes the word "running" for a thread that is not blocked, in which case no number is
    // read and the answer is false.
    long number = -2;
    bool got = fscanf(f, "%ld", &number) == 1;
    fclose(f);
    return got && number == SYS_read;
}

// The path of the running program. readlink adds no NUL, so one byte of the buffer is kept for it,
// and a failure gives an empty string.
std::string self_path() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    return self;
}

// Starts the kernel as "report" 2.1 with HomeDir in dir and the writer in
// ProgDir; the dump of a crash is dir/home/Error.mdmp's directory.
struct Kernel {
    TempDir dir;
    explicit Kernel(const std::string &settings = "") {
        dir.mkdir("home");
        // The settings come last and so fall into [VXDefault], the one section of the file. The
        // caller ends its lines with \n.
        dir.write("app.ini", "[VXDefault]\nProgDir=" VXTEST_DUMPWRITER_DIR "\nHomeDir=" +
                                 dir.file("home") + "\n" + settings);
    }
    // Meant to run in the child, since it starts the kernel in the calling process.
    void start() const {
        static const PlatClock at = {2024, 3, 3, 0, 14, 5, 9, 0};
        // With the clock fixed at 14:05:09 on 3 March 2024, the dump's directory has a name that
        // dump_path() can spell out. The value is static so that its address stays valid after
        // start() returns.
        seam_fix_clock(&at);
        seam_debugger(0);
        ASSERT_EQ(0, VXStartup("report", "2.1", "", 0, dir.file("app.ini").c_str(), nullptr));
    }
    // The directory is named after the program in capitals, the version and the fixed time, so
    // this must change together with start().
    std::string dump_path() const {
        return dir.file("home/REPORT-2.1-2024-03-03-14-05-09/Error.mdmp");
    }
    Dump read() const {
        Dump dump;
        std::string error;
        // A dump that cannot be read is recorded as a failure with the reader's reason, but the
        // caller still goes on with the Dump object.
        EXPECT_TRUE(read_dump(dump_path(), &dump, &error)) << error;
        return dump;
    }
};

// The writer's dump of a child with three threads waiting in read.
void crash_with_waiting_threads(const Kernel &kernel, uint32_t *waiting) {
    int status = vxtest::crash_in_child([&] {
        kernel.start();
        ASSERT_EQ(0, pipe(never_written));
        // One slot for each thread, 0 until the thread has stored its id. Volatile, because the
        // loop below polls them while the threads write.
        volatile uint32_t ready[3] = {0, 0, 0};
        pthread_t threads[3];
        for (int i = 0; i < 3; ++i)
            pthread_create(&threads[i], nullptr, blocked_reading,
                           const_cast<uint32_t *>(&ready[i]));
        // A thread stores its id before it calls read, so the id alone does not show that it
        // waits. The crash has to come after all three are seen in the call, or a dump could catch
        // one on its way there.
        for (int i = 0; i < 3; ++i) {
            while (!ready[i] || !waits_in_read(ready[i])) sched_yield();
            // Tell the parent the ids through the file system: the child's
            // memory is its own.
            kernel.dir.write("thread" + std::to_string(i), std::to_string(ready[i]));
        }
        crash_in_writer_test();
    });
    // The crash handling must not swallow the fault: the child has to end by the signal itself
    // after its dump.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    for (int i = 0; i < 3; ++i)
        waiting[i] =
            static_cast<uint32_t>(std::stoul(kernel.dir.read("thread" + std::to_string(i))));
}

// lldb's answers to commands on a dump (its Python messages aside).
std::string lldb(const std::string &dump, const std::string &commands) {
    // The commands are pasted in as further -o options, so the caller's string begins with a
    // blank. lldb runs in batch mode and without its init file, which keeps a user's settings out
    // of the answer.
    std::string line = "lldb --batch --no-lldbinit -o 'target create --core " + dump + "'" +
                       commands + " 2>/dev/null";
    FILE *p = popen(line.c_str(), "r");
    if (!p) return "";
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    pclose(p);
    return text;
}

// What the dump holds of the process's memory at address, n bytes; empty
// when no range holds it.
std::string memory_at(const std::string &path, const std::vector<DumpMemory> &ranges,
                      uint64_t address, size_t n) {
    for (const DumpMemory &m : ranges) {
        // The whole request must lie in one range; pieces are not joined. In a range of 0x100
        // bytes from 0x1000, 8 bytes at 0x10F8 just fit, and at 0x10F9 the range is passed over.
        if (address < m.start || address + n > m.start + m.size) continue;
        std::string bytes(n, '\0');
        FILE *f = fopen(path.c_str(), "rb");
        if (!f) return "";
        // offset is where the range's bytes start in the file, so the address is found as far
        // behind it as it is behind m.start.
        bool got = fseeko(f, static_cast<off_t>(m.offset + (address - m.start)), SEEK_SET) == 0 &&
                   fread(bytes.data(), 1, n, f) == n;
        fclose(f);
        return got ? bytes : "";
    }
    return "";
}

// Written data of the test program, in its data segment.
char data_pattern[] = "a data segment of the test program";

// The shell's result is 0 when it finds lldb and lldb succeeds, so a missing program gives false
// and no error text.
bool have_lldb() { return system("lldb --version >/dev/null 2>&1") == 0; }

}  // namespace

// Reads the library's import table and runs none of its code. The writer works in a process that
// has just failed, where a call into the heap or stdio could wait on a lock that is never
// released, so a new import has to be judged before it joins the list.
TEST(DumpWriter, ImportsOnlyAsyncSignalSafeCalls) {
    // System calls and string functions of the C library; no heap, no
    // stdio, no locks, nothing of the C++ library.
    const std::set<std::string> allowed = {"__errno_location",
                                           "__sched_cpucount",
                                           "close",
                                           "ftruncate",
                                           "ftruncate64",
                                           "getpid",
                                           "memcmp",
                                           "memcpy",
                                           "memmove",
                                           "memset",
                                           "open",
                                           "open64",
                                           "process_vm_readv",
                                           "ptrace",
                                           "pwrite",
                                           "pwrite64",
                                           "read",
                                           "sched_getaffinity",
                                           "stpcpy",
                                           "strcmp",
                                           "strcpy",
                                           "strlen",
                                           "strncmp",
                                           "strnlen",
                                           "syscall",
                                           "time",
                                           "__time64",  // time of a 32-bit build's 64-bit time_t
                                           "uname",
                                           "waitpid",
                                           "__cxa_finalize",
                                           "__stack_chk_fail",
                                           "__stack_chk_fail_local"};
    std::string library = VXTEST_DUMPWRITER_DIR "/" PLAT_DUMP_LIBRARY "." PLAT_DUMP_LIBRARY_EXT;
    // -D reads the dynamic symbols, and --undefined-only keeps those the library expects from
    // elsewhere.
    FILE *p = popen(("nm -D --undefined-only " + library).c_str(), "r");
    ASSERT_NE(nullptr, p);
    char line[512];
    int imports = 0;
    while (fgets(line, sizeof line, p)) {
        char kind[8], name[400];
        // An undefined symbol has no address, so a line is a kind and a name, such as "U memcpy".
        // Weak ones, kind "w", may stay unresolved and are passed over.
        if (sscanf(line, " %7s %399s", kind, name) != 2 || strcmp(kind, "w") == 0) continue;
        std::string symbol = name;
        // Cuts off a symbol version after the @. Without one, find() gives npos and the whole name
        // is kept.
        symbol = symbol.substr(0, symbol.find('@'));
        EXPECT_TRUE(allowed.count(symbol)) << symbol;
        ++imports;
    }
    EXPECT_EQ(0, pclose(p));
    // If nm listed nothing, the loop would check nothing and the case would pass, so at least one
    // import is demanded.
    EXPECT_GT(imports, 0);
}

TEST(DumpWriter, ListsEveryThreadWithItsPointersAndStack) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    Kernel kernel;
    uint32_t waiting[3];
    crash_with_waiting_threads(kernel, waiting);
    Dump dump = kernel.read();
    // The three waiting threads and the one that crashed.
    ASSERT_EQ(4u, dump.threads.size());
    for (uint32_t id : waiting) {
        SCOPED_TRACE(id);
        const DumpThread *t = dump.thread(id);
        ASSERT_NE(nullptr, t);
        // The helper stopped the thread: all its registers, not only the
        // pointers its "syscall" file shows.
        EXPECT_TRUE(t->context_flags & MD_CONTEXT_CONTROL);
        EXPECT_TRUE(t->context_flags & MD_CONTEXT_INTEGER);
        const DumpModule *module = dump.module_at(t->pc);
        ASSERT_NE(nullptr, module) << "the thread waits in read";
        EXPECT_TRUE(vxtest::in_system_call(module->path)) << module->path;
        EXPECT_GT(t->stack_size, 0u);
        // The stack pointer must lie inside the saved range, or a debugger would have nothing to
        // unwind from.
        EXPECT_TRUE(t->sp >= t->stack_start && t->sp < t->stack_start + t->stack_size);
    }
    EXPECT_TRUE(dump.thread(dump.thread_id)->context_flags & MD_CONTEXT_INTEGER);
}

TEST(DumpWriter, DumpsAFaultOfAThreadOtherThanTheMainOne) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    Kernel kernel;
    int status = vxtest::crash_in_child([&] {
        kernel.start();
        pthread_t thread;
        // The new thread crashes while the main one waits in pthread_join, so the dump must hold
        // two threads and name the new one as faulting.
        pthread_create(
            &thread, nullptr,
            [](void *) -> void * {
                crash_in_writer_test();
                return nullptr;
            },
            nullptr);
        pthread_join(thread, nullptr);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    Dump dump = kernel.read();
    ASSERT_TRUE(dump.has_exception);
    EXPECT_EQ(2u, dump.threads.size());
    // If the first entry is the faulting thread, the second must have another id; this catches a
    // dump that lists the same thread twice.
    EXPECT_NE(dump.threads[0].id == dump.thread_id ? dump.threads[1].id : dump.threads[0].id,
              dump.thread_id);
    const DumpThread *faulting = dump.thread(dump.thread_id);
    ASSERT_NE(nullptr, faulting);
    EXPECT_TRUE(faulting->context_flags & MD_CONTEXT_INTEGER);
    EXPECT_TRUE(IN_SECTION(crash_in_writer_test, static_cast<uintptr_t>(faulting->pc)));
    EXPECT_GT(faulting->stack_size, 0u);
}

// The handler below takes no argument of the test's, so the writer's entry and the open file reach
// it through these two. The child sets both before it installs the handler.
PlatDumpWrite heap_test_writer;
int heap_test_dump = -1;

// Writes the dump from inside the failing process, in the thread that faulted. All its data is on
// the stack or already loaded, as the heap cannot be used here.
void write_dump_on_fault(int sig, siginfo_t *info, void *context) {
    // Signal number, signal code, faulting address and the register context, as the system handed
    // them over.
    PlatFault fault = {static_cast<uint32_t>(sig), info->si_code,
                       static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info->si_addr)), context};
    PlatDumpException exception = {static_cast<uint32_t>(syscall(SYS_gettid)), &fault, 0};
    heap_test_writer(nullptr, static_cast<uint32_t>(getpid()), heap_test_dump, 0, &exception,
                     nullptr, nullptr);
    // Returning runs the faulting instruction again. With the default action back in place that
    // second fault ends the process, so the parent sees SIGSEGV; with this handler still set it
    // would fault for ever.
    signal(sig, SIG_DFL);
}

TEST(DumpWriter, WritesItsDumpWhenTheHeapIsCorrupted) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    // The corruption is real: malloc fails on it.
    int control = vxtest::crash_in_child([] {
        vxtest::corrupt_heap();
        // Printing the pointers keeps the compiler from removing allocations whose results nobody
        // uses.
        void *first = malloc(1000);
        void *second = malloc(1000);
        printf("malloc went on: %p %p\n", first, second);
    });
    // Which signal ends the process is left open here, unlike in the cases that crash on purpose.
    EXPECT_TRUE(WIFSIGNALED(control)) << control;

    // The writer, loaded before the heap is corrupted, needs no heap to
    // write a dump of its own process.
    TempDir dir;
    int status = vxtest::crash_in_child([&] {
        // Loading the library, looking up its entry and building the file name may all use the
        // heap, so they come before corrupt_heap().
        void *library = plat_library_load(VXTEST_DUMPWRITER_DIR "/" PLAT_DUMP_LIBRARY
                                                                "." PLAT_DUMP_LIBRARY_EXT);
        ASSERT_NE(nullptr, library);
        heap_test_writer =
            reinterpret_cast<PlatDumpWrite>(plat_library_symbol(library, PLAT_DUMP_ENTRY));
        ASSERT_NE(nullptr, heap_test_writer);
        heap_test_dump = open(dir.file("heap.mdmp").c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(heap_test_dump, 0);
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_sigaction = write_dump_on_fault;
        // SA_SIGINFO selects the handler with three arguments; without it info and context would
        // not be passed.
        action.sa_flags = SA_SIGINFO;
        sigaction(SIGSEGV, &action, nullptr);
        vxtest::corrupt_heap();
        crash_in_writer_test();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    Dump dump;
    std::string error;
    ASSERT_TRUE(read_dump(dir.file("heap.mdmp"), &dump, &error)) << error;
    ASSERT_TRUE(dump.has_exception);
    EXPECT_EQ(1u, dump.threads.size());
    EXPECT_TRUE(IN_SECTION(crash_in_writer_test, static_cast<uintptr_t>(dump.fault.pc)));
    EXPECT_FALSE(dump.modules.empty());
    EXPECT_TRUE(dump.has_stream(MD_LINUX_MAPS));
}

TEST(DumpWriter, DumpTypesAddDataSegmentsAndAllMemory) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    const std::string heap_pattern = "a block of the heap";
    // data tells whether the program's data segment must be in the dump, everything whether the
    // heap must be too. 0x1003 includes the bits of types 1 and 2, so it expects what 2 does.
    struct Case {
        int type;
        bool data, everything;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {0x1003, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Kernel kernel("MiniDumpType=" + std::to_string(c.type) + "\n");
        int status = vxtest::crash_in_child([&] {
            kernel.start();
            char *block = static_cast<char *>(malloc(64));
            memcpy(block, heap_pattern.c_str(), heap_pattern.size() + 1);
            // The block's address is known in the child alone, so it is written to a file before
            // the crash and read back below.
            kernel.dir.write("block", std::to_string(reinterpret_cast<uintptr_t>(block)));
            crash_in_writer_test();
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
        Dump dump = kernel.read();
        EXPECT_EQ(static_cast<uint64_t>(c.type), dump.flags);
        EXPECT_EQ(c.everything, dump.has_stream(MD_MEMORY64_LIST));
        // Memory may be listed in either of two places. Joined, they let the searches below ask
        // whether the bytes are in the dump at all.
        std::vector<DumpMemory> all = dump.memory;
        all.insert(all.end(), dump.full_memory.begin(), dump.full_memory.end());
        // The address is taken in the parent and looked up in the child's dump, which works
        // because the child shares the parent's layout, as a forked copy does.
        const uint64_t data = reinterpret_cast<uintptr_t>(data_pattern);
        // Absence is checked as strictly as presence: type 0 must give an empty string. The size
        // leaves out the closing NUL.
        EXPECT_EQ(c.data ? data_pattern : "",
                  memory_at(kernel.dump_path(), all, data, sizeof data_pattern - 1));
        const uint64_t block = std::stoull(kernel.dir.read("block"));
        EXPECT_EQ(c.everything ? heap_pattern : "",
                  memory_at(kernel.dump_path(), all, block, heap_pattern.size()));
        // The faulting thread's stack is there whatever the type.
        const DumpThread *t = dump.thread(dump.thread_id);
        ASSERT_NE(nullptr, t);
        // Searches the plain memory list alone, so the stack must be there even when the dump also
        // has the full list.
        EXPECT_EQ(8u, memory_at(kernel.dump_path(), dump.memory, t->sp, 8).size());
    }
}

TEST(DumpWriter, LldbOpensTheDumpWithTheThreadsRegistersAndModules) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    if (!have_lldb()) GTEST_SKIP() << "lldb is not installed (scripts/deps test installs it)";
    Kernel kernel;
    uint32_t waiting[3];
    crash_with_waiting_threads(kernel, waiting);
    // A second reader that shares no code with read_dump(), so a mistake made alike in the writer
    // and that reader would still show.
    std::string text = lldb(kernel.dump_path(),
                            " -o 'thread list' -o 'register read' -o 'image list'"
                            " -o 'thread backtrace all'");
    EXPECT_NE(std::string::npos, text.find("stop reason = signal SIGSEGV")) << text;
    // The name of the instruction pointer depends on the build: rip with 8-byte pointers, eip with
    // 4-byte ones.
    EXPECT_NE(std::string::npos, text.find(sizeof(void *) == 8 ? "rip = 0x" : "eip = 0x")) << text;
    EXPECT_NE(std::string::npos, text.find("crash_in_writer_test")) << text;
    EXPECT_NE(std::string::npos, text.find(self_path())) << text;
    for (uint32_t id : waiting)
        EXPECT_NE(std::string::npos, text.find("tid = " + std::to_string(id))) << text;
    // A 32-bit thread waits in the vDSO, whose unwind tables lldb does not
    // take from a minidump: its backtrace ends there.
    if (sizeof(void *) == 8) {
        EXPECT_NE(std::string::npos, text.find("blocked_reading")) << text;
    }
}

TEST(DumpHelper, KeepsNoDescriptorOfTheFailingProcessButItsChannel) {
    // A pipe's write end that the helper inherits without close-on-exec, as
    // it would a host's file: once the helper has loaded the writer, the
    // pipe has no writer left but this process's, which it closes.
    int channel[2], pipe_ends[2];
    // SOCK_SEQPACKET keeps messages apart, so one recv gets one whole answer. Both ends close on
    // exec unless the child clears the flag.
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel));
    ASSERT_EQ(0, pipe(pipe_ends));
    fcntl(pipe_ends[0], F_SETFD, FD_CLOEXEC);
    const std::string helper = VXTEST_DUMPWRITER_DIR "/" PLAT_DUMP_HELPER;
    const std::string writer =
        VXTEST_DUMPWRITER_DIR "/" PLAT_DUMP_LIBRARY "." PLAT_DUMP_LIBRARY_EXT;
    // The argument strings are made before the fork, so that the child has nothing left to
    // allocate between fork and exec.
    const std::string channel_text = std::to_string(channel[1]);
    const std::string pid_text = std::to_string(getpid());
    const pid_t pid = fork();
    ASSERT_LE(0, pid);
    if (pid == 0) {
        // Lets the helper's end of the channel survive the exec; its number is the helper's first
        // argument.
        fcntl(channel[1], F_SETFD, 0);
        execl(helper.c_str(), helper.c_str(), channel_text.c_str(), pid_text.c_str(),
              writer.c_str(), "", static_cast<char *>(nullptr));
        // Reached when the exec failed. _exit skips the exit handlers and unwritten buffers copied
        // from the parent; the parent then finds the channel closed, and its recv does not return
        // the expected size.
        _exit(127);
    }
    // The parent gives up its copies of both ends. With its own channel[1] open, recv would wait
    // for ever for a helper that died, and with its own pipe_ends[1] open the pipe could not hang
    // up.
    close(channel[1]);
    close(pipe_ends[1]);
    int32_t answer = -2;
    // Also the point of synchronisation: the pipe is looked at after the helper has reported the
    // writer loaded.
    EXPECT_EQ(static_cast<ssize_t>(sizeof answer), recv(channel[0], &answer, sizeof answer, 0));
    EXPECT_EQ(DUMP_WRITER_LOADED, answer);
    struct pollfd end = {pipe_ends[0], POLLIN, 0};
    // The timeout is 0, so the hang-up must already be there when the answer has arrived.
    EXPECT_EQ(1, poll(&end, 1, 0));
    EXPECT_TRUE(end.revents & POLLHUP) << "the helper holds the pipe's write end";
    close(channel[0]);  // no request: the helper ends
    int status = 0;
    // Waits for the helper to notice the closed channel and end, and leaves no zombie behind.
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status));
    close(pipe_ends[0]);
}
