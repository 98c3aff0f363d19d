// Crash dumps: the filter's installation by start-up, the children that die
// of a fault with a dump where the rules put it, and the guarded breakpoint.
#include "lifecycle/crash.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/dump_read.h"
#include "config/files.h"
#include "core/kernel.h"
#include "core/lock.h"
#include "dumpwriter/minidump.h"
#include "platform/crash.h"
#include "platform/seam.h"
#include "support/crash.h"
#include "support/local_time.h"
#include "support/support.h"
#include "vxrt.h"
#if !defined(_WIN32)
#include "platform/posix/dump_helper.h"
#endif

using vxtest::TempDir;

#if !defined(_WIN32)
CRASH_SECTION(crash_null);
CRASH_SECTION(crash_divide);
CRASH_SECTION(crash_overflow);
CRASH_SECTION(crash_abort);
#endif

namespace {

volatile int keep_going = 1;

CRASH_FUNCTION(crash_null)() {
    volatile int *volatile target = nullptr;
    *target = 1;
}

#if !defined(_WIN32)
CRASH_FUNCTION(crash_divide)() {
    volatile int one = 1, zero = 0;
    volatile int result = one / zero;
    (void)result;
}

__attribute__((noinline, used, section("crash_overflow"))) int crash_overflow(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (!keep_going) return frame[0];
    return crash_overflow(depth + 1) + frame[0];
}

void crash_stack() { crash_overflow(0); }

CRASH_FUNCTION(crash_abort)() { abort(); }
#endif

// What a null dereference and the guarded breakpoint are to the system: the
// signal, or the exception code (which is also the exit code of a process
// that an unhandled exception ends).
#if defined(_WIN32)
const uint32_t null_fault = EXCEPTION_ACCESS_VIOLATION;
const uint32_t break_fault = EXCEPTION_BREAKPOINT;
#else
const uint32_t null_fault = SIGSEGV;
const uint32_t break_fault = SIGTRAP;
#endif

// The raw status of crash_in_child: the child ended by `fault`.
bool ended_by(int status, uint32_t fault) {
#if defined(_WIN32)
    return static_cast<uint32_t>(status) == fault;
#else
    return WIFSIGNALED(status) && static_cast<uint32_t>(WTERMSIG(status)) == fault;
#endif
}

// 14:05:09 on 3 March 2024.
const PlatClock crash_time = {2024, 3, 3, 0, 14, 5, 9, 0};
const char dump_dir[] = "REPORT-2.1-2024-03-03-14-05-09";

void write_file(const std::string &path, const std::string &content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Standard error sent to a file while it lives, as the kernel's platform
// layer writes it: the descriptor on Linux, the process's handle on Windows.
class StderrToFile {
public:
    explicit StderrToFile(const std::string &path) {
#if defined(_WIN32)
        saved_ = GetStdHandle(STD_ERROR_HANDLE);
        file_ = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, file_);
        SetStdHandle(STD_ERROR_HANDLE, file_);
#else
        saved_ = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_LE(0, fd);
        dup2(fd, 2);
        close(fd);
#endif
    }
    ~StderrToFile() {
#if defined(_WIN32)
        SetStdHandle(STD_ERROR_HANDLE, saved_);
        CloseHandle(file_);
#else
        dup2(saved_, 2);
        close(saved_);
#endif
    }
    StderrToFile(const StderrToFile &) = delete;
    StderrToFile &operator=(const StderrToFile &) = delete;

private:
#if defined(_WIN32)
    HANDLE saved_, file_;
#else
    int saved_;
#endif
};

// The path named by what the filter wrote to standard error, which must be
// the one line "vxrt: crash dump written to PATH"; "" when it is not.
std::string told_path(const std::string &written) {
    const std::string words = "vxrt: crash dump written to ";
    const bool one_line = written.starts_with(words) && written.ends_with("\n") &&
                          written.find('\n') == written.size() - 1;
    EXPECT_TRUE(one_line) << "standard error: '" << written << "'";
    return one_line ? written.substr(words.size(), written.size() - words.size() - 1) : "";
}

// A kernel ini in a directory of its own (also the current directory), with
// HomeDir, TempDir and an empty "prog" inside the directory.  ProgDir is, by
// default, the build's writer on Linux and "prog" on Windows, where the
// system's dbghelp serves.  On Windows a child runs the case again from its
// start: the parent names the directory in VXTEST_CRASH_HOME, and the child's
// CrashHome takes it.
struct CrashHome {
    std::unique_ptr<TempDir> made;
    std::string root, home, temp;

    explicit CrashHome(const std::string &extra = "", std::string prog_dir = "",
                       std::string home_dir = "") {
        if (const char *shared = getenv("VXTEST_CRASH_HOME")) {
            root = shared;
            std::filesystem::current_path(root);
        } else {
            made = std::make_unique<TempDir>();
            root = made->path();
            setenv("VXTEST_CRASH_HOME", root.c_str(), 1);
        }
        std::filesystem::create_directories(file("home"));
        std::filesystem::create_directories(file("temp"));
        std::filesystem::create_directories(file("prog"));
#if defined(_WIN32)
        if (prog_dir.empty()) prog_dir = file("prog");
#else
        if (prog_dir.empty()) prog_dir = VXTEST_DUMPWRITER_DIR;
#endif
        home = home_dir.empty() ? file("home") : home_dir;
        temp = file("temp");
        write_file(file("app.ini"), "[VXDefault]\nProgDir=" + prog_dir + "\nHomeDir=" + home +
                                        "\nTempDir=" + temp + "\n" + extra);
    }
    ~CrashHome() {
        if (made) unsetenv("VXTEST_CRASH_HOME");
    }

    std::string file(const std::string &name) const { return root + "/" + name; }
    // More settings, once the directory is known.
    void add(const std::string &settings) const {
        write_file(file("app.ini"), read_file(file("app.ini")) + settings);
    }

    // In the child: the kernel started as program "report" 2.1 with the
    // clock at crash_time.
    int32_t start() const {
        seam_fix_clock(&crash_time);
        seam_debugger(0);
        return VXStartup("report", "2.1", "", 0, file("app.ini").c_str(), nullptr);
    }

    // The child's standard error goes to the file "stderr" (told() reads it).
    int crash(void (*fault)()) const {
        return vxtest::crash_in_child([&] {
            StderrToFile to(file("stderr"));
            EXPECT_EQ(0, start());
            fault();
        });
    }
    std::string told() const { return read_file(file("stderr")); }

    std::string dump_path() const { return home + "/" + dump_dir + "/Error.mdmp"; }
};

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The filter's line on standard error names the dump at `expected` by its
// full path: on Linux as the kernel composed it, on Windows the same file.
void expect_told(const std::string &written, const std::string &expected) {
    const std::string told = told_path(written);
#if defined(_WIN32)
    EXPECT_TRUE(std::filesystem::path(told).is_absolute()) << told;
    std::error_code error;
    EXPECT_TRUE(std::filesystem::equivalent(told, expected, error)) << told << " for " << expected;
#else
    EXPECT_EQ(expected, told);
#endif
}

int entries(const std::string &dir) {
    DIR *d = opendir(dir.c_str());
    if (!d) return -1;
    int n = 0;
    while (dirent *e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

Dump read(const std::string &path) {
    Dump dump;
    std::string error;
    EXPECT_TRUE(read_dump(path, &dump, &error)) << error;
    return dump;
}

// The faults' handling as the system holds it: the kernel's filter for every
// fault, or the system's default for every fault.
#if defined(_WIN32)
LPTOP_LEVEL_EXCEPTION_FILTER top_filter() {
    LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(filter);
    return filter;
}
uintptr_t fault_handler() { return reinterpret_cast<uintptr_t>(top_filter()); }
bool filter_takes_faults() { return top_filter() != nullptr; }
bool faults_take_the_default() { return top_filter() == nullptr; }
uint32_t main_thread() { return GetCurrentThreadId(); }
#else
const int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
uintptr_t fault_handler() {
    struct sigaction action;
    sigaction(SIGSEGV, nullptr, &action);
    return reinterpret_cast<uintptr_t>(action.sa_handler);
}
bool filter_takes_faults() {
    for (int sig : fault_signals) {
        struct sigaction action;
        sigaction(sig, nullptr, &action);
        if (!(action.sa_flags & SA_ONSTACK) || !(action.sa_flags & SA_SIGINFO)) return false;
    }
    return true;
}
bool faults_take_the_default() {
    for (int sig : fault_signals) {
        struct sigaction action;
        sigaction(sig, nullptr, &action);
        if (action.sa_handler != SIG_DFL) return false;
    }
    return true;
}
uint32_t main_thread() { return static_cast<uint32_t>(getpid()); }

std::string self_path() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    return self;
}

// The build's dump writer library and helper, by file name.
const std::string writer_library = PLAT_DUMP_LIBRARY "." PLAT_DUMP_LIBRARY_EXT;
const std::string helper_program = PLAT_DUMP_HELPER;

// A directory for ProgDir that holds copies of the named files of the build
// (a link would not be taken).
struct ProgDir {
    TempDir dir{false};
    explicit ProgDir(std::initializer_list<std::string> names) {
        for (const std::string &name : names)
            EXPECT_TRUE(
                std::filesystem::copy_file(VXTEST_DUMPWRITER_DIR "/" + name, dir.file(name)));
    }
};

// The process may not read its own memory through process_vm_readv, nor may
// the processes it starts (they inherit the filter): the dump helper sees
// what it sees where the system lets nobody trace the process.
void refuse_memory_reads() {
    struct sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_process_vm_readv, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    ASSERT_EQ(0, prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0));
    ASSERT_EQ(0, prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program));
}
#endif

}  // namespace

TEST(CrashFilter, InstallResetsTheDumpTypeAndRemoveGivesTheDefaultActions) {
    vx_settings.dump_type = 6;
    VXCrashFilterInstall();
    EXPECT_EQ(1u, vx_crash_filter_installed);
    EXPECT_EQ(0u, vx_settings.dump_type);
    EXPECT_TRUE(filter_takes_faults());
    VXCrashFilterRemove();
    EXPECT_EQ(0u, vx_crash_filter_installed);
    EXPECT_TRUE(faults_take_the_default());
}

TEST(CrashFilter, NothingIsInstalledUnderADebugger) {
    seam_debugger(1);
    vx_settings.dump_type = 6;
    uintptr_t before = fault_handler();  // a sanitizer may have one of its own
    VXCrashFilterInstall();
    EXPECT_EQ(0u, vx_crash_filter_installed);
    EXPECT_EQ(6u, vx_settings.dump_type);
    EXPECT_EQ(before, fault_handler());
}

TEST(CrashFilter, ProcessDetachRemovesIt) {
    EXPECT_IN_CHILD([] {
        seam_debugger(0);
        VXCrashFilterInstall();
        VXLibraryEntry(nullptr, 0, nullptr);
        EXPECT_EQ(0u, vx_crash_filter_installed);
        EXPECT_TRUE(faults_take_the_default());
    });
}

TEST(CrashFilter, StartUpInstallsRemovesAndReadsTheDumpType) {
    struct Case {
        const char *settings;
        int debugger;
        uint32_t installed, dump_type;
    } cases[] = {
        {"", 0, 1, 0},
        {"MiniDumpType=2\n", 0, 1, 2},
        {"DebugDumpOnException=0\nMiniDumpType=1\n", 0, 0, 1},
        {"", 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        VXCrashFilterRemove();
        vx_settings.dump_type = 0;
        TempDir dir;
        dir.write("app.ini", std::string("[VXDefault]\n") + c.settings);
        seam_debugger(c.debugger);
        ASSERT_EQ(0, VXStartup("report", "2.1", "", 0, dir.file("app.ini").c_str(), nullptr));
        EXPECT_EQ(c.installed, vx_crash_filter_installed);
        EXPECT_EQ(c.dump_type, vx_settings.dump_type);
        EXPECT_EQ(c.installed != 0, filter_takes_faults());
        EXPECT_EQ(c.installed == 0, faults_take_the_default());
        VXShutdown(0);
        EXPECT_EQ(c.installed, vx_crash_filter_installed) << "shutdown leaves the filter";
    }
}

#if !defined(_WIN32)
TEST(CrashFilter, AFaultEndsTheChildWithItsSignalAndADump) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    struct Case {
        const char *name;
        void (*fault)();
        int signal;
        const char *start, *stop;  // the crashing function
    } cases[] = {
        {"null", crash_null, SIGSEGV, __start_crash_null, __stop_crash_null},
        {"divide", crash_divide, SIGFPE, __start_crash_divide, __stop_crash_divide},
        {"overflow", crash_stack, SIGSEGV, __start_crash_overflow, __stop_crash_overflow},
        {"abort", crash_abort, SIGABRT, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CrashHome setup;
        int status = vxtest::crash_in_child([&] {
            StderrToFile to(setup.file("stderr"));
            EXPECT_EQ(0, setup.start());
            c.fault();
        });
        EXPECT_TRUE(ended_by(status, static_cast<uint32_t>(c.signal))) << "status " << status;
        ASSERT_TRUE(exists(setup.dump_path()));
        expect_told(setup.told(), setup.dump_path());
        struct stat st;
        ASSERT_EQ(0, stat(setup.dump_path().c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 0777);
        ASSERT_EQ(0, stat((setup.home + "/" + dump_dir).c_str(), &st));
        EXPECT_EQ(0700u, st.st_mode & 0777);

        Dump dump = read(setup.dump_path());
        EXPECT_EQ(MD_VERSION, dump.version & 0xffff);
        EXPECT_EQ(MD_OS_LINUX, dump.platform);
        EXPECT_EQ(sizeof(void *) == 8 ? MD_CPU_AMD64 : MD_CPU_X86, dump.cpu);
        for (uint32_t stream : {MD_SYSTEM_INFO, MD_EXCEPTION, MD_THREAD_LIST, MD_MODULE_LIST,
                                MD_MEMORY_LIST, MD_LINUX_CPU_INFO, MD_LINUX_PROC_STATUS,
                                MD_LINUX_CMD_LINE, MD_LINUX_AUXV, MD_LINUX_MAPS})
            EXPECT_TRUE(dump.has_stream(stream)) << std::hex << stream;
        ASSERT_TRUE(dump.has_exception);
        EXPECT_EQ(static_cast<uint32_t>(c.signal), dump.signal);
        const DumpThread *thread = dump.thread(dump.thread_id);
        ASSERT_NE(nullptr, thread) << "the faulting thread is listed";
        EXPECT_TRUE(thread->context_flags & MD_CONTEXT_INTEGER);
        EXPECT_EQ(dump.fault.pc, thread->pc);
        EXPECT_GT(thread->stack_size, 0u);
        EXPECT_LT(thread->sp, thread->stack_start + thread->stack_size);
        if (c.fault == crash_stack)  // the stack pointer ran off the stack's end
            EXPECT_LT(thread->stack_start - std::min(thread->sp, thread->stack_start), 1u << 20);
        else
            EXPECT_GE(thread->sp, thread->stack_start);
        const DumpModule *module = dump.module_at(thread->pc);
        ASSERT_NE(nullptr, module);
        if (c.start) {
            uintptr_t pc = static_cast<uintptr_t>(thread->pc);
            EXPECT_TRUE(pc >= reinterpret_cast<uintptr_t>(c.start) &&
                        pc < reinterpret_cast<uintptr_t>(c.stop))
                << std::hex << pc << " lies outside the crashing function";
            char self[4096];
            ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
            ASSERT_GT(n, 0);
            self[n] = 0;
            EXPECT_EQ(self, module->path);
            EXPECT_FALSE(module->build_id.empty());
        } else {
            EXPECT_TRUE(vxtest::in_system_call(module->path)) << module->path;
        }
        if (c.start == __start_crash_null) {
            EXPECT_EQ(0u, dump.address);
        }
    }
}

TEST(CrashFilter, ADumpIsWrittenWhenTheHeapIsCorrupted) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    // The writer is loaded, and the dump written, by the helper: the failing
    // process's heap is not asked for anything.
    CrashHome setup;
    int status = vxtest::crash_in_child([&] {
        EXPECT_EQ(0, setup.start());
        vxtest::corrupt_heap();
        crash_null();
    });
    EXPECT_TRUE(ended_by(status, SIGSEGV)) << "status " << status;
    ASSERT_TRUE(exists(setup.dump_path()));
    Dump dump = read(setup.dump_path());
    ASSERT_TRUE(dump.has_exception);
    EXPECT_EQ(static_cast<uint32_t>(SIGSEGV), dump.signal);
    const DumpThread *thread = dump.thread(dump.thread_id);
    ASSERT_NE(nullptr, thread) << "the faulting thread is listed";
    EXPECT_TRUE(thread->context_flags & MD_CONTEXT_INTEGER);
    EXPECT_TRUE(IN_SECTION(crash_null, static_cast<uintptr_t>(thread->pc)));
    EXPECT_GT(thread->stack_size, 0u);
    const DumpModule *module = dump.module_at(thread->pc);
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(self_path(), module->path);
    EXPECT_FALSE(module->build_id.empty());
}

TEST(CrashFilter, WithoutTheHelperTheDumpIsWrittenByTheFailingProcess) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    // The writer in ProgDir, its helper nowhere: the writer is loaded into
    // the failing process, and the process still ends with its signal.  The
    // same where the helper starts but may not read the process.
    struct Case {
        const char *name;
        std::initializer_list<std::string> prog_dir;
        bool refused;
    } cases[] = {
        {"no helper", {writer_library}, false},
        {"helper refused", {writer_library, helper_program}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgDir prog(c.prog_dir);
        CrashHome setup("", prog.dir.path());
        int status = vxtest::crash_in_child([&] {
            EXPECT_EQ(0, setup.start());
            if (c.refused) refuse_memory_reads();
            crash_null();
        });
        EXPECT_TRUE(ended_by(status, SIGSEGV)) << "status " << status;
        ASSERT_TRUE(exists(setup.dump_path()));
        Dump dump = read(setup.dump_path());
        ASSERT_TRUE(dump.has_exception);
        const DumpThread *thread = dump.thread(dump.thread_id);
        ASSERT_NE(nullptr, thread);
        EXPECT_TRUE(IN_SECTION(crash_null, static_cast<uintptr_t>(thread->pc)));
    }
}

TEST(CrashFilter, AHelperThatDoesNotAnswerIsStoppedInTime) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    // A helper that never answers keeps the process no longer than the
    // helper's time: then it is stopped, the writer is loaded into the
    // failing process, and the process ends with its signal.
    ProgDir prog({writer_library});
    prog.dir.write(helper_program, "#!/bin/sh\nexec sleep 600\n");
    ASSERT_EQ(0, chmod(prog.dir.file(helper_program).c_str(), 0755));
    CrashHome setup("", prog.dir.path());
    int status = vxtest::crash_in_child([&] {
        EXPECT_EQ(0, setup.start());
        seam_dump_helper_time(100);
        crash_null();
    });
    EXPECT_TRUE(ended_by(status, SIGSEGV)) << "status " << status;
    ASSERT_TRUE(exists(setup.dump_path()));
    EXPECT_TRUE(read(setup.dump_path()).has_exception);
}

namespace {

// A dump helper in `prog` that leaves the file `mark` when it runs, then
// runs the build's.
void put_marking_helper(const std::string &prog, const std::string &mark) {
    write_file(prog + "/" + helper_program, "#!/bin/sh\ntouch '" + mark +
                                                "'\nexec '" VXTEST_DUMPWRITER_DIR "/" +
                                                helper_program + "' \"$@\"\n");
    EXPECT_EQ(0, chmod((prog + "/" + helper_program).c_str(), 0755));
}

// Another user, as the owner of what they made in a shared directory.
const uid_t other_user = 4242;

}  // namespace

TEST(CrashFilter, AProcessThatIsNotDumpableLeavesNoDumpAndStartsNoHelper) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    // As the system's own core dump: nothing, whether the helper would
    // write the dump or the failing process itself.
    struct Case {
        const char *name;
        bool helper, refused;
    } cases[] = {
        {"helper", true, false},
        {"no helper", false, false},
        {"helper refused", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgDir prog({writer_library});
        const std::string mark = prog.dir.file("helper ran");
        if (c.helper) put_marking_helper(prog.dir.path(), mark);
        CrashHome setup("", prog.dir.path());
        int status = vxtest::crash_in_child([&] {
            StderrToFile to(setup.file("stderr"));
            EXPECT_EQ(0, setup.start());
            ASSERT_EQ(0, prctl(PR_SET_DUMPABLE, 0L, 0L, 0L, 0L));
            if (c.refused) refuse_memory_reads();
            crash_null();
        });
        EXPECT_TRUE(ended_by(status, SIGSEGV)) << "status " << status;
        EXPECT_EQ(0, entries(setup.home));
        EXPECT_EQ(0, entries(setup.temp));
        EXPECT_FALSE(exists(mark));
        EXPECT_EQ("", setup.told());
    }
}

TEST(CrashFilter, ADumpPlaceThatAnotherUserCouldHaveMadeIsPassedOver) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    // What stands at the dump directory's name, or at HomeDir's Error.mdmp,
    // before the crash; where the dump then goes.
    struct Case {
        const char *name;
        void (*prepare)(const CrashHome &);
        const char *dump;  // "dir": the dump directory, "home" or "temp": their Error.mdmp
        const char *kept;  // a file that keeps its content "kept", or null
    } cases[] = {
        {"own directory",
         [](const CrashHome &s) { mkdir((s.home + "/" + dump_dir).c_str(), 0700); }, "dir",
         nullptr},
        {"link to another's directory",
         [](const CrashHome &s) {
             mkdir(s.file("theirs").c_str(), 0777);
             symlink(s.file("theirs").c_str(), (s.home + "/" + dump_dir).c_str());
         },
         "home", nullptr},
        {"another's directory",
         [](const CrashHome &s) {
             mkdir((s.home + "/" + dump_dir).c_str(), 0700);
             chown((s.home + "/" + dump_dir).c_str(), other_user, other_user);
         },
         "home", nullptr},
        {"own directory that others may write",
         [](const CrashHome &s) {
             mkdir((s.home + "/" + dump_dir).c_str(), 0700);
             chmod((s.home + "/" + dump_dir).c_str(), 0777);
         },
         "home", nullptr},
        {"own directory that the group may write",
         [](const CrashHome &s) {
             mkdir((s.home + "/" + dump_dir).c_str(), 0700);
             chmod((s.home + "/" + dump_dir).c_str(), 0770);
         },
         "home", nullptr},
        {"a file of that name, and another's Error.mdmp",
         [](const CrashHome &s) {
             write_file(s.home + "/" + dump_dir, "");
             write_file(s.home + "/Error.mdmp", "kept");
             chown((s.home + "/Error.mdmp").c_str(), other_user, other_user);
         },
         "temp", "home/Error.mdmp"},
        {"a file of that name, and an Error.mdmp with another name",
         [](const CrashHome &s) {
             write_file(s.home + "/" + dump_dir, "");
             write_file(s.file("kept"), "kept");
             link(s.file("kept").c_str(), (s.home + "/Error.mdmp").c_str());
         },
         "temp", "kept"},
        {"a file of that name, and an own Error.mdmp",
         [](const CrashHome &s) {
             write_file(s.home + "/" + dump_dir, "");
             write_file(s.home + "/Error.mdmp", "an old dump");
             chmod((s.home + "/Error.mdmp").c_str(), 0600);
         },
         "home", nullptr},
        {"a file of that name, and an own Error.mdmp that others may read",
         [](const CrashHome &s) {
             write_file(s.home + "/" + dump_dir, "");
             write_file(s.home + "/Error.mdmp", "kept");
             chmod((s.home + "/Error.mdmp").c_str(), 0604);
         },
         "temp", "home/Error.mdmp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CrashHome setup;
        c.prepare(setup);
        EXPECT_TRUE(ended_by(setup.crash(crash_null), SIGSEGV));
        const std::string dump = std::string(c.dump) == "dir"    ? setup.dump_path()
                                 : std::string(c.dump) == "home" ? setup.home + "/Error.mdmp"
                                                                 : setup.temp + "/Error.mdmp";
        struct stat st;
        if (lstat(dump.c_str(), &st) != 0) {
            ADD_FAILURE() << "no dump at " << dump;
            continue;
        }
        EXPECT_TRUE(read(dump).has_exception);
        EXPECT_EQ(0600u, st.st_mode & 0777);
        EXPECT_EQ(getuid(), st.st_uid);
        expect_told(setup.told(), dump);
        // What the other user made is left as it was.
        if (exists(setup.file("theirs"))) {
            EXPECT_EQ(0, entries(setup.file("theirs")));
        }
        if (c.kept) {
            EXPECT_EQ("kept", read_file(setup.file(c.kept)));
        }
    }
}

TEST(CrashFilter, AHelperOrWriterThatAnotherUserCouldReplaceIsPassedOver) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    // ProgDir holds a helper that marks that it ran, and the writer; when
    // another user could have put them there, those beside the kernel
    // library write the dump.
    struct Case {
        const char *name;
        void (*prepare)(const std::string &prog);
    } cases[] = {
        {"a directory that others may write", [](const std::string &p) { chmod(p.c_str(), 0777); }},
        {"a directory that the group may write",
         [](const std::string &p) { chmod(p.c_str(), 0770); }},
        {"another's directory",
         [](const std::string &p) { chown(p.c_str(), other_user, other_user); }},
        {"a helper that others may write",
         [](const std::string &p) { chmod((p + "/" + helper_program).c_str(), 0757); }},
        {"another's helper",
         [](const std::string &p) {
             chown((p + "/" + helper_program).c_str(), other_user, other_user);
         }},
        {"a link to a helper",
         [](const std::string &p) {
             rename((p + "/" + helper_program).c_str(), (p + "/real").c_str());
             symlink((p + "/real").c_str(), (p + "/" + helper_program).c_str());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgDir prog({writer_library});
        TempDir marks(false);
        const std::string mark = marks.file("helper ran");
        put_marking_helper(prog.dir.path(), mark);
        c.prepare(prog.dir.path());
        CrashHome setup("", prog.dir.path());
        int status = vxtest::crash_in_child([&] {
            const std::string own = vxtest::windows_path(VXTEST_DUMPWRITER_DIR "/libvxrt.so");
            seam_module_path(own.c_str());
            EXPECT_EQ(0, setup.start());
            crash_null();
        });
        EXPECT_TRUE(ended_by(status, SIGSEGV)) << "status " << status;
        EXPECT_FALSE(exists(mark)) << "the helper in ProgDir ran";
        ASSERT_TRUE(exists(setup.dump_path()));
        EXPECT_TRUE(read(setup.dump_path()).has_exception);
    }
    // The same rule taken: a helper of the user's in a directory of theirs.
    ProgDir prog({writer_library});
    TempDir marks(false);
    put_marking_helper(prog.dir.path(), marks.file("helper ran"));
    CrashHome setup("", prog.dir.path());
    EXPECT_TRUE(ended_by(setup.crash(crash_null), SIGSEGV));
    EXPECT_TRUE(exists(marks.file("helper ran")));
    EXPECT_TRUE(exists(setup.dump_path()));
}

TEST(CrashFilter, TheFilterDoesNotWaitForTheKernelsFileLock) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    // Another thread holds the lock (as one that faults inside a file open
    // would, waiting for the process to end): the dump is written all the
    // same.
    CrashHome setup;
    int status = vxtest::crash_within(10, [&] {
        EXPECT_EQ(0, setup.start());
        std::atomic<bool> held{false};
        std::thread holder([&] {
            vx_lock_enter(&vx_files_lock);
            held = true;
            for (;;) pause();
        });
        while (!held) std::this_thread::yield();
        crash_null();
    });
    EXPECT_TRUE(ended_by(status, SIGSEGV))
        << "status " << status << " (" << vxtest::hung << ": it hung)";
    ASSERT_TRUE(exists(setup.dump_path()));
    EXPECT_TRUE(read(setup.dump_path()).has_exception);
}

namespace {

// The dlopen host's case with `setup`'s ini, in a child of its own with a
// time limit: its raw wait status, or vxtest::hung.
int run_dlopen_host(const CrashHome &setup, const char *which) {
    return vxtest::crash_within(10, [&] {
        execl(VXTEST_DLOPEN_HOST, VXTEST_DLOPEN_HOST, VXTEST_KERNEL, setup.file("app.ini").c_str(),
              which, static_cast<char *>(nullptr));
        _exit(127);
    });
}

// The dumps in HomeDir's dump directories, whatever the time of the crash.
std::vector<std::string> dumps_in(const std::string &home) {
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(home))
        if (exists(entry.path().string() + "/Error.mdmp"))
            found.push_back(entry.path().string() + "/Error.mdmp");
    return found;
}

}  // namespace

TEST(CrashFilter, ADlopenedKernelDumpsAFaultInsideMallocOfAThreadThatHadNotUsedIt) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    // The kernel's thread-local state of that thread is not made yet: made
    // on first use, it would take the heap's lock, which the thread holds.
    CrashHome setup;
    const int status = run_dlopen_host(setup, "malloc");
    EXPECT_TRUE(ended_by(status, SIGSEGV))
        << "status " << status << " (" << vxtest::hung << ": it hung)";
    const std::vector<std::string> dumps = dumps_in(setup.home);
    ASSERT_EQ(1u, dumps.size());
    Dump dump = read(dumps[0]);
    ASSERT_TRUE(dump.has_exception);
    EXPECT_EQ(static_cast<uint32_t>(SIGSEGV), dump.signal);
    const DumpThread *thread = dump.thread(dump.thread_id);
    ASSERT_NE(nullptr, thread) << "the faulting thread is listed";
    const DumpModule *module = dump.module_at(thread->pc);
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(VXTEST_DLOPEN_HOST, module->path) << "the fault is the host's";
}

TEST(CrashFilter, ARaiseOfAThreadThatHadNotUsedADlopenedKernelAsksTheHeapForNothing) {
#ifdef VXTEST_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator stands behind the host's malloc";
#endif
    if (vxtest::under_valgrind()) GTEST_SKIP() << "valgrind's allocator stands behind malloc";
    // The host counts the thread's heap requests: the exit code.  The raise
    // writes its log line.
    CrashHome setup;
    setup.add("LogErrors=1\nLogFile=" + setup.file("errors.log") + "\n");
    const int status = run_dlopen_host(setup, "raise");
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(0, WEXITSTATUS(status)) << "heap requests";
    EXPECT_NE("", read_file(setup.file("errors.log")));
}

TEST(CrashFilter, AFaultDuringTheGuardedBreakpointWaitsForItsDump) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    // The breakpoint's helper notes its start and end, and lets the other
    // thread fault while it runs: that fault's filter starts its helper
    // only once the breakpoint's has ended.
    ProgDir prog({writer_library});
    CrashHome setup("BreakOnError=1\n", prog.dir.path());
    const std::string log = setup.file("helpers");
    write_file(
        prog.dir.file(helper_program),
        "#!/bin/sh\necho start >> '" + log +
            "'\ntouch started\n"
            "i=0; while [ ! -e faulting ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
            "sleep 0.3\n'" VXTEST_DUMPWRITER_DIR "/" +
            helper_program + "' \"$@\"\necho end >> '" + log + "'\n");
    ASSERT_EQ(0, chmod(prog.dir.file(helper_program).c_str(), 0755));
    const int status = run_dlopen_host(setup, "break");
    EXPECT_TRUE(ended_by(status, SIGSEGV))
        << "status " << status << " (" << vxtest::hung << ": it hung)";
    EXPECT_EQ("start\nend\nstart\nend\n", read_file(log));
    bool fault_dumped = false;
    for (const std::string &path : dumps_in(setup.home))
        fault_dumped |= read(path).signal == static_cast<uint32_t>(SIGSEGV);
    EXPECT_TRUE(fault_dumped);
}
#endif

TEST(CrashFilter, WithoutTheFilterTheFaultTakesTheDefaultAction) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    CrashHome setup("DebugDumpOnException=0\n");
    EXPECT_TRUE(ended_by(setup.crash(crash_null), null_fault));
    EXPECT_EQ(0, entries(setup.home));
    EXPECT_EQ(0, entries(setup.temp));
    EXPECT_EQ("", setup.told());
}

namespace {

// A HomeDir in which nothing can be created: on Linux /proc (not even by
// root); on Windows a directory on a drive letter that names no drive.
std::string home_that_takes_no_files() {
#if defined(_WIN32)
    DWORD drives = GetLogicalDrives();
    for (char letter = 'Z'; letter > 'C'; --letter)
        if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":\\home";
    ADD_FAILURE() << "every drive letter names a drive";
    return "";
#else
    return "/proc";
#endif
}

}  // namespace

TEST(CrashFilter, AHomeDirThatTakesNoFilesMovesTheDumpToTempDir) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    CrashHome setup("", "", home_that_takes_no_files());
    EXPECT_TRUE(ended_by(setup.crash(crash_null), null_fault));
    ASSERT_TRUE(exists(setup.temp + "/Error.mdmp"));
    EXPECT_TRUE(read(setup.temp + "/Error.mdmp").has_exception);
    expect_told(setup.told(), setup.temp + "/Error.mdmp");
}

// The dump directory is named for the local time of the crash on the real
// clock, whatever the moment (the test command runs this again with the
// clock pinned to moments that matter).
TEST(CrashFilter, TheDumpDirectoryIsNamedForTheLocalTimeOfTheCrash) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    CrashHome setup;
    vxtest::LocalTimeSpan span;
    int status = vxtest::crash_in_child([&] {
        seam_debugger(0);
        EXPECT_EQ(0, VXStartup("report", "2.1", "", 0, setup.file("app.ini").c_str(), nullptr));
        crash_null();
    });
    EXPECT_TRUE(ended_by(status, null_fault)) << "status " << status;
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(setup.home))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(1u, names.size());
    vxtest::LocalTime t;
    char more;
    ASSERT_EQ(6, sscanf(names[0].c_str(), "REPORT-2.1-%4d-%2d-%2d-%2d-%2d-%2d%c", &t.year, &t.month,
                        &t.day, &t.hour, &t.minute, &t.second, &more))
        << names[0];
    EXPECT_EQ(names[0].size(), strlen("REPORT-2.1-YYYY-MM-DD-HH-MM-SS")) << names[0];
    EXPECT_TRUE(span.holds(t));
    EXPECT_TRUE(read(setup.home + "/" + names[0] + "/Error.mdmp").has_exception);
}

// Without the local time there is no dump directory of the crash's own: one
// named with zeros would be every such crash's, each emptying the last.
TEST(CrashFilter, AClockThatCannotTellTheTimeMovesTheDumpToHomeDir) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    CrashHome setup;
    int status = vxtest::crash_in_child([&] {
        StderrToFile to(setup.file("stderr"));
        EXPECT_EQ(0, setup.start());
        seam_fail_clock(1);
        crash_null();
    });
    EXPECT_TRUE(ended_by(status, null_fault)) << "status " << status;
    EXPECT_EQ(1, entries(setup.home));
    ASSERT_TRUE(exists(setup.home + "/Error.mdmp"));
    EXPECT_TRUE(read(setup.home + "/Error.mdmp").has_exception);
    expect_told(setup.told(), setup.home + "/Error.mdmp");
}

// Linux's: links and permission bits, the writer's library search path.
#if !defined(_WIN32)
TEST(CrashFilter, ADumpIsNeverWrittenThroughALink) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    CrashHome setup;
    write_file(setup.file("victim"), "keep");
    ASSERT_EQ(0, mkdir((setup.home + "/" + dump_dir).c_str(), 0700));
    ASSERT_EQ(0, symlink(setup.file("victim").c_str(), setup.dump_path().c_str()));
    EXPECT_TRUE(ended_by(setup.crash(crash_null), SIGSEGV));
    EXPECT_EQ("keep", read_file(setup.file("victim")));
    ASSERT_TRUE(exists(setup.home + "/Error.mdmp")) << "the dump goes to HomeDir instead";
    expect_told(setup.told(), setup.home + "/Error.mdmp");
    struct stat st;
    ASSERT_EQ(0, lstat((setup.home + "/Error.mdmp").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST(CrashFilter, NoWriterLibraryLeavesNoDumpAndNoLogLine) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    // The helper finds no writer, or there is no helper either and the
    // failing process finds none.
    for (bool helper : {true, false}) {
        SCOPED_TRACE(helper ? "helper" : "no helper");
        ProgDir prog(helper ? std::initializer_list<std::string>{helper_program}
                            : std::initializer_list<std::string>{});
        TempDir logs(false);
        CrashHome setup("LogErrors=1\nLogFile=" + logs.file("crash.log") + "\n", prog.dir.path());
        EXPECT_TRUE(ended_by(setup.crash(crash_null), SIGSEGV));
        EXPECT_EQ(0, entries(setup.home));
        EXPECT_EQ(0, entries(setup.temp));
        EXPECT_EQ("", logs.exists("crash.log") ? logs.read("crash.log") : "");
        EXPECT_EQ("", setup.told()) << "no dump, no line";
    }
}

TEST(CrashFilter, AWriterOutsideProgDirIsFoundByTheSystemsLibrarySearch) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    // The library search path is read when a program starts: the case runs
    // again in a new process, with the directory the two processes share.
    const char *shared = getenv("VXTEST_CRASH_DIR");
    TempDir empty(false);
    std::string home = shared ? shared : empty.path();
    if (!shared) {
        setenv("VXTEST_CRASH_DIR", home.c_str(), 1);
        setenv("LD_LIBRARY_PATH", VXTEST_DUMPWRITER_DIR, 1);
    }
    int status = vxtest::in_new_process([&] {
        std::string ini = home + "/app.ini";
        FILE *f = fopen(ini.c_str(), "w");
        ASSERT_NE(nullptr, f);
        fprintf(f, "[VXDefault]\nProgDir=%s\nHomeDir=%s\n", home.c_str(), home.c_str());
        fclose(f);
        seam_fix_clock(&crash_time);
        seam_debugger(0);
        ASSERT_EQ(0, VXStartup("report", "2.1", "", 0, ini.c_str(), nullptr));
        crash_null();
    });
    EXPECT_EQ(128 + SIGSEGV, status);
    std::string path = home + "/" + dump_dir + "/Error.mdmp";
    ASSERT_TRUE(exists(path));
    EXPECT_EQ(static_cast<uint32_t>(SIGSEGV), read(path).signal);
}
#endif

TEST(CrashFilter, TheDumpFileIsNotTracedWhenFileOpensAre) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    CrashHome setup;
    setup.add("LogTrace=1\nLogFile=" + setup.file("trace.log") + "\n");
    EXPECT_TRUE(ended_by(setup.crash(crash_null), null_fault));
    ASSERT_TRUE(exists(setup.dump_path()));
    const std::string log = read_file(setup.file("trace.log"));
    EXPECT_EQ(std::string::npos, log.find("Error.mdmp")) << log;
}

#if defined(_WIN32)
namespace {

// The test program's own file; the build puts the dbghelp stand-ins beside it.
std::string program_file() {
    char path[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return n > 0 && n < sizeof path ? std::string(path) : std::string();
}

// One of the stand-ins as dbghelp.dll in ProgDir.
void put_dbghelp(const CrashHome &setup, const char *stand_in) {
    std::filesystem::path from = std::filesystem::path(program_file()).parent_path() / stand_in;
    std::filesystem::copy_file(from, setup.file("prog/dbghelp.dll"),
                               std::filesystem::copy_options::overwrite_existing);
}

// Wine takes its own dbghelp for any file of that name, unless its DLL
// override "dbghelp=n" (the file only) or "dbghelp=n,b" (the file, else
// Wine's) says otherwise, and it reads the overrides only from the
// environment it starts with: ctest runs the cases that need them again with
// them (tests/CMakeLists.txt), and they are skipped without.
bool dbghelp_files_load(const CrashHome &setup) {
    HMODULE library = LoadLibraryA(setup.file("prog/dbghelp.dll").c_str());
    bool stand_in = library && GetProcAddress(library, "vxtest_dbghelp_stand_in");
    if (library) FreeLibrary(library);
    return stand_in;
}

bool system_dbghelp_hidden() {
    HMODULE library = LoadLibraryA("dbghelp.dll");
    if (library) FreeLibrary(library);
    return !library;
}

// A child that wrote its process and thread id into "ids" and then
// dereferenced null.
int crash_noting_ids(const CrashHome &setup) {
    return vxtest::crash_in_child([&] {
        StderrToFile to(setup.file("stderr"));
        EXPECT_EQ(0, setup.start());
        write_file(setup.file("ids"), std::to_string(GetCurrentProcessId()) + " " +
                                          std::to_string(GetCurrentThreadId()));
        crash_null();
    });
}

bool same_file(const std::string &a, const std::string &b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) ==
           CSTR_EQUAL;
}

}  // namespace

TEST(CrashFilter, ANullDereferenceEndsTheChildWithAnAccessViolationAndADump) {
    CrashHome setup;
    EXPECT_EQ(EXCEPTION_ACCESS_VIOLATION, static_cast<uint32_t>(crash_noting_ids(setup)));
    ASSERT_TRUE(exists(setup.dump_path()));
    expect_told(setup.told(), setup.dump_path());
    EXPECT_EQ("MDMP", read_file(setup.dump_path()).substr(0, 4));
    Dump dump = read(setup.dump_path());
    EXPECT_EQ(MD_VERSION, dump.version & 0xffff);
    EXPECT_EQ(static_cast<uint32_t>(VER_PLATFORM_WIN32_NT), dump.platform);
    EXPECT_EQ(sizeof(void *) == 8 ? MD_CPU_AMD64 : MD_CPU_X86, dump.cpu);
    ASSERT_TRUE(dump.has_exception);
    EXPECT_EQ(EXCEPTION_ACCESS_VIOLATION, dump.signal);
    unsigned long process = 0, thread = 0;
    ASSERT_EQ(2, sscanf(read_file(setup.file("ids")).c_str(), "%lu %lu", &process, &thread));
    EXPECT_EQ(thread, dump.thread_id) << "the faulting thread";
    EXPECT_NE(nullptr, dump.thread(dump.thread_id)) << "the faulting thread is listed";
    // The exception's context is the fault's: its instruction pointer is the
    // exception's address, in the first bytes of the crashing function, in
    // the test program.
    ASSERT_TRUE(dump.fault.context_flags & MD_CONTEXT_CONTROL);
    EXPECT_EQ(dump.address, dump.fault.pc);
    const uint64_t function = reinterpret_cast<uintptr_t>(&crash_null);
    EXPECT_TRUE(dump.fault.pc >= function && dump.fault.pc < function + 64)
        << std::hex << dump.fault.pc << " lies outside crash_null at " << function;
    const DumpModule *module = dump.module_at(dump.fault.pc);
    ASSERT_NE(nullptr, module);
    EXPECT_TRUE(same_file(program_file(), module->path)) << module->path;
}

TEST(CrashFilter, ADbghelpInProgDirIsTakenFirstAndGivenTheCallAsWindowsDeclaresIt) {
    CrashHome setup("MiniDumpType=33\n");
    put_dbghelp(setup, "vxtest_dbghelp_entry.dll");
    if (!dbghelp_files_load(setup)) GTEST_SKIP() << "Wine loads its own dbghelp: needs dbghelp=n";
    EXPECT_EQ(EXCEPTION_ACCESS_VIOLATION, static_cast<uint32_t>(crash_noting_ids(setup)));
    unsigned long process = 0, thread = 0;
    ASSERT_EQ(2, sscanf(read_file(setup.file("ids")).c_str(), "%lu %lu", &process, &thread));
    char expected[256];
    snprintf(expected, sizeof expected,
             "process 1 id %lu type 33 thread %lu code c0000005 client 0 streams 0 callback 0\n",
             process, thread);
    const std::string written = read_file(setup.dump_path());
    EXPECT_EQ(expected, written.substr(0, 128)) << written.size() << " bytes";
}

TEST(CrashFilter, ADbghelpInProgDirWithoutTheEntryGivesWayToTheSystems) {
    CrashHome setup;
    put_dbghelp(setup, "vxtest_dbghelp_noentry.dll");
    if (!dbghelp_files_load(setup) || system_dbghelp_hidden())
        GTEST_SKIP() << "Wine loads its own dbghelp: needs dbghelp=n,b";
    EXPECT_TRUE(ended_by(crash_noting_ids(setup), null_fault));
    ASSERT_TRUE(exists(setup.dump_path()));
    Dump dump = read(setup.dump_path());
    ASSERT_TRUE(dump.has_exception);
    EXPECT_EQ(EXCEPTION_ACCESS_VIOLATION, dump.signal);
}

// The system's dbghelp cannot be hidden on Windows itself.
TEST(CrashFilter, NoDbghelpLeavesNoDumpAndNoLogLine) {
    CrashHome setup;
    setup.add("LogErrors=1\nLogFile=" + setup.file("crash.log") + "\n");
    put_dbghelp(setup, "vxtest_dbghelp_noentry.dll");
    if (!dbghelp_files_load(setup) || !system_dbghelp_hidden())
        GTEST_SKIP() << "the system's dbghelp is there: needs Wine with dbghelp=n";
    EXPECT_TRUE(ended_by(setup.crash(crash_null), null_fault));
    EXPECT_EQ(0, entries(setup.home));
    EXPECT_EQ(0, entries(setup.temp));
    EXPECT_EQ("", read_file(setup.file("crash.log")));
    EXPECT_EQ("", setup.told());
}
#endif

TEST(CrashFilter, BreakOnStartWithoutADebuggerWritesADumpAndStartUpGoesOn) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    CrashHome setup("BreakOnStart=1\n");
#if !defined(_WIN32)
    // Start-up breaks before it reads "ProgDir": the writer is found in the
    // directory of the kernel's own file.
    const std::string own = vxtest::windows_path(VXTEST_DUMPWRITER_DIR "/libvxrt.so");
    seam_module_path(own.c_str());
#endif
    uint32_t breaks = seam_break_count();
    {
        StderrToFile to(setup.file("stderr"));
        ASSERT_EQ(0, setup.start());
    }
    EXPECT_EQ(breaks + 1, seam_break_count());
    EXPECT_EQ(1u, vx_crash_filter_installed);
    EXPECT_STRNE("", vx_start.temp_dir) << "start-up ran to its end";
    // Start-up breaks before it reads HomeDir: the dump goes to the current
    // directory, which an empty HomeDir stands for.
    const std::string path = setup.file(std::string(dump_dir) + "/Error.mdmp");
    ASSERT_TRUE(exists(path));
    expect_told(setup.told(), path);  // by its full path
    Dump dump = read(path);
    ASSERT_TRUE(dump.has_exception);
    EXPECT_EQ(break_fault, dump.signal);
    EXPECT_EQ(main_thread(), dump.thread_id);
}

TEST(CrashFilter, BreakOnErrorWithoutADebuggerWritesADumpAndTheRaiseGoesOn) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    CrashHome setup("BreakOnError=1\n");
    ASSERT_EQ(0, setup.start());
    {
        StderrToFile to(setup.file("stderr"));
        EXPECT_EQ(-1010, VXErrorRaise(-1010, "x", VXERR_ORIGIN));
    }
    ASSERT_TRUE(exists(setup.dump_path()));
    EXPECT_EQ(break_fault, read(setup.dump_path()).signal);
    expect_told(setup.told(), setup.dump_path());
}

#if !defined(_WIN32)
TEST(CrashFilter, AStandardErrorThatNobodyReadsChangesNothing) {
    SKIP_WHERE_SIGNALS_ARE_TAKEN();
    // The line goes to a pipe whose reader has gone, SIGPIPE at its default
    // action: the breakpoint's dump lets the raise go on with no SIGPIPE
    // waiting or held back, and the fault still ends the child with its own
    // signal and its dump (in the same place, as the clock stands still).
    CrashHome setup("BreakOnError=1\n");
    int status = vxtest::crash_in_child([&] {
        signal(SIGPIPE, SIG_DFL);
        int ends[2];
        ASSERT_EQ(0, pipe(ends));
        dup2(ends[1], 2);
        close(ends[0]);
        close(ends[1]);
        EXPECT_EQ(0, setup.start());
        EXPECT_EQ(-1010, VXErrorRaise(-1010, "x", VXERR_ORIGIN));
        sigset_t waiting, held;
        sigpending(&waiting);
        pthread_sigmask(SIG_BLOCK, nullptr, &held);
        EXPECT_FALSE(sigismember(&waiting, SIGPIPE));
        EXPECT_FALSE(sigismember(&held, SIGPIPE));
        crash_null();  // its dump takes the breakpoint's place
    });
    EXPECT_TRUE(ended_by(status, SIGSEGV)) << "status " << status;
    ASSERT_TRUE(exists(setup.dump_path()));
    EXPECT_EQ(static_cast<uint32_t>(SIGSEGV), read(setup.dump_path()).signal);
}
#endif
