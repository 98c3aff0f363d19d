// The installed vxrt command, run as a user runs it: each case gives the
// words, and what the command prints and leaves behind.  Every case runs in a
// fresh directory that holds the example ini and the files below, with PATH
// pointing at that directory only.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dumpwriter/minidump.h"
#include "support/local_time.h"
#include "support/support.h"

namespace {

using vxtest::TempDir;

// The section pattern [TOOL*] stands before [TOOLS] and answers that name first, so Hidden in
// [TOOLS] is out of reach, while Fallback is still found through [VXDefault]. The other keys hold
// one reading rule apiece: a hexadecimal number (0x28 reads as 40 with --as int), a yes that reads
// as 1, leading blanks that stay and trailing ones that go, a blank before = that belongs to the
// key, and the first of two equal names winning. Cases compare these texts literally, so a changed
// line here changes their expected output.
const char tools_ini[] =
    "[VXDefault]\n"
    "Language=49\n"
    "Fallback=from the default section\n"
    "[TOOL*]\n"
    "LogFile=\n"
    "Number=0x28\n"
    "Flag=Yes\n"
    "Padded=  two blanks  \n"
    "Key =5\n"
    "Dup=first\n"
    "dup=second\n"
    "DataDir=sub\n"
    "+more\n"
    "[TOOLS]\n"
    "Hidden=behind TOOL*\n";

// The lines end in LF, while the kernel's writer ends lines in CR LF. A successful ini set or ini
// del therefore shows in the line ends of the whole file, and a refused change must leave exactly
// this text behind. List has two continuation lines, which set replaces and del removes together
// with the key.
const char app_ini[] =
    "; settings\n"
    "[App]\n"
    "Name=old\n"
    "List=a\n"
    "+b\n"
    "+c\n"
    "\n"
    "[Other]\n"
    "X=1\n";

// Every trap that vxrt ini check reports, in the settings section CHECK.
const char check_ini[] =
    "stray text\n"
    "[CHECK] the section\n"
    "LogFlie=x.log\n"
    "LogErrors =1\n"
    "Language=44\n"
    "language=49\n"
    "HostSetting=1\n"
    "no key here\n"
    "; LogTrace=1\n"
    "; a comment\n"
    "\n"
    "[Other]\n"
    "+follows no key\n"
    "Unchecked=1\n";

// Start-up logs its errors (to vxerrors.log, and to the console with 0x2).
const char logs_ini[] = "[VXRT]\nLogErrors=1\nHomeDir=nothere\n";

// A log file that asks for appending.
const char append_ini[] = "[VXRT]\nLogFile= +app\n";

// What a host's log files hold before a case runs (HOST_LOGS).
const char host_log[] = "a line the host wrote\r\n";

// The OEM character set and pool classes of their own.
const char oem_ini[] =
    "[VXRT]\nOemCharacterSet=dos nodiacritics\nMemAllocator=Pooled\nMemBlocks=2\n+16 200\n+48 "
    "100\n";

// Text values with a quote, a backslash, a tab and a Windows-1252 e acute.
const char json_ini[] = "[JSON]\nFiles=\"a\\b\t\xE9\"\nLanguage=33\n";

// What a case needs beyond the files that prepare writes for each run. NONE adds nothing; the
// others add a file, take one away or change its permissions. prepare tests for them one by one,
// so a new enumerator does nothing until prepare has a branch for it.
enum Prepare {
    NONE,
    BIG_FILE,
    // Needs a file system with sparse files; where prepare cannot make one, the case is skipped.
    HUGE_FILE,
    // Skipped on Windows and for root, since mode 0 would keep neither from reading the file.
    UNREADABLE_FILE,
    COMMON_INI,
    LONG_LINES,
    // Writes the source text; the row's before command then builds the locale file from it.
    BUILT_LOCALE,
    // Removes vxlcl.dat again, so that start-up with a Locale setting fails with -1074.
    NO_LOCALE_FILE,
    HOST_LOGS,
    DUMP_FILE,
    WINDOWS_DUMP_FILE
};

// One row of the table, written with designated initialisers, which C++ accepts only in the order
// of the declarations: out before lines, err before env, prepare before file. A field left out
// keeps the default below, so a row names just what differs from a quiet success: status 0,
// nothing on standard error, no input and no file to look at. Moving a field here means reordering
// the rows that use it.
struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores, as GoogleTest demands of parameter names.
    const char *name;
    // The arguments after the program's name. run fills the placeholders in them and hands each
    // over as one argument without a shell, so blanks and quotes need no further quoting here, and
    // an empty word stays an empty argument, as in ini_empty_name.
    std::vector<std::string> words;
    // The expected exit status, 0 or 1 in the rows below. On Unix, run reports values from 126 up
    // for a command that did not start or died of a signal, so such a run cannot pass for an
    // expected failure.
    int status = 0;
    // Without a value the output goes unchecked, while an empty string demands that nothing was
    // printed. The difference matters in failing cases: charset_utf8_foreign_character leaves the
    // field out and so says nothing about what was printed before the fault.
    std::optional<std::string> out = {};  // the whole standard output, when given
    // Compared as whole lines after filling, in no particular order. An entry may hold a line
    // break to demand that two lines follow each other, as locale_list_installed does for da-DK
    // and de-DE.
    std::vector<std::string> lines = {};  // lines that standard output holds
    // A part of the text is enough when one is given, so a row may leave out what does not matter
    // to it. The empty default is the stricter one: a stray warning on standard error fails a case
    // that expects a quiet success.
    const char *err = "";                 // a text in standard error; "": it is empty
    // Entries of the form NAME=value, with placeholders allowed. The = must be there, since run
    // takes the name up to it to drop an inherited variable of the same name.
    std::vector<std::string> env = {};
    // A std::string, which carries its own length, because some inputs hold NUL bytes:
    // charset_nul_bytes sends a, NUL and b.
    std::string input = "";                // standard input
    // Runs in the same directory, but wrapped in a Case of its own with default values: the row's
    // env and input do not reach it. The files made by prepare are there for both runs.
    std::vector<std::string> before = {};  // a command that runs first and succeeds
    Prepare prepare = NONE;
    // Named relative to the directory. It is read after failures too, which is how rows show that
    // a refused command left a file as it was.
    const char *file = nullptr;        // a file of the directory after the run ...
    // Compared byte for byte, so CR LF and LF differ. ini_set_directory gives "" for sub.ini, a
    // file that is not to be created.
    std::string content = "";          // ... and what it holds (filled as the words)
    // The reason itself becomes the skip message on Windows; elsewhere the field is not looked at.
    const char *linux_only = nullptr;  // why the case shows what only Linux does
};

// {dir}: the case's directory as the kernel writes it (Z:\...), {lib}: the
// installed library's directory, {jdir} and {jlib}: the same inside JSON,
// {path}: the directory as Linux writes it, {llib}: the library's directory
// as Linux writes it, {version}: the project's version.
std::string fill(std::string text, const TempDir &dir) {
    // Follows from the install prefix at each call, so the expected texts fit wherever the command
    // was installed.
    std::string lib = vxtest::windows_path(VXRT_CLI_PREFIX "/" VXRT_CLI_LIBDIR);
    // Doubles backslashes and copies the other characters, which is the escaping a Windows-style
    // path needs inside a JSON string: C:\dir becomes C:\\dir.
    auto json = [](std::string s) {
        std::string j;
        for (char c : s) j += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return j;
    };
    // The names are replaced in this order, one after the other over the whole text, so a value
    // put in early is searched again for the later names. The braces belong to the names and keep
    // {dir} from matching inside {jdir}, and {lib} inside {llib}.
    const std::pair<std::string, std::string> fills[] = {
        {"{dir}", dir.windows()},
        {"{lib}", lib},
        {"{jdir}", json(dir.windows())},
        {"{jlib}", json(lib)},
        {"{path}", dir.path()},
        {"{version}", VXRT_VERSION},
        {"{llib}", VXRT_CLI_PREFIX "/" VXRT_CLI_LIBDIR},
    };
    // Searches from the start again after each replacement until the name is gone, which handles a
    // name that occurs several times, as {dir} does in example_env. A value must therefore not
    // contain its own name, or the loop would not end. Braces that hold none of these names stay,
    // so the JSON texts can go through here too.
    for (const auto &[name, value] : fills)
        for (size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, name.size(), value);
    return text;
}

// Reads the whole file in one go. A file that cannot be opened gives an empty string and no error,
// so a caller cannot tell a missing file from an empty one.
std::string read_file(const std::string &path) {
    // Binary mode keeps CR LF as it is on Windows, where text mode would turn it into LF and hide
    // the line ends that cases compare.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a finished run left behind: standard output byte for byte, and standard error with LF line
// ends on both platforms, so that the comparisons in Cli need no branch for either.
struct Result {
    // On Unix the exit status, or 126 when the child could not set up its files or directory, 127
    // when the program could not be executed, and 128 plus the signal number when a signal ended
    // it. On Windows the exit code, or 127 for a process that was not created.
    int status;
    std::string out, err;
};

// Runs the installed command in dir with a small environment: PATH, the
// sanitizers' options, TMPDIR, and the time zone and pinned clock of the
// test command when set, and the case's own variables.
Result run(const TempDir &dir, const Case &c) {
    // The three standard streams are files in a directory of their own, so they do not lie among
    // the case's files. Files in place of pipes also mean that a long output, such as the 100000
    // bytes of plain_long_input, cannot fill a pipe and block the child while this process waits
    // for it to end.
    TempDir io(false);
    // Written even when the input is empty, since the Unix child gives up with 126 if it cannot
    // open this file.
    io.write("in", c.input);
    // PATH is the case's directory and nothing else, so a search along PATH for an ini file stays
    // among the prepared files. env_vxcommon_along_path replaces it with the common subdirectory
    // to show that search.
    std::vector<std::string> env = {"PATH=" + dir.path()};
    // A variable that is not set is left out, not passed on with an empty value, because the two
    // can mean different things to the program that reads it.
    for (const char *name :
         {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "TMPDIR", "TZ",
          "FAKETIME", "FAKETIME_DONT_FAKE_MONOTONIC", "LD_PRELOAD"})
        if (const char *value = getenv(name)) env.push_back(std::string(name) + "=" + value);
    for (const std::string &e : c.env) {  // a case's variable replaces one of the same name
        // Keeps the = in the name, so TEMP= matches TEMP=/x but not TEMPLATE=/x. For an entry
        // without = the name would be empty, each variable would start with it, and the whole
        // environment would be cleared.
        std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(env, [&](const std::string &v) { return v.starts_with(name); });
        // Filled here because rows give values such as {path}/sub, which are known only once the
        // directory exists.
        env.push_back(fill(e, dir));
    }
#if defined(_WIN32)
    std::vector<std::string> words = {VXRT_CLI_PREFIX "/bin/vxrt.exe"};
#else
    // The full path needs no search, which the reduced PATH could not satisfy. It is also passed
    // to the program as its own name, in front of the case's words.
    std::vector<std::string> words = {VXRT_CLI_PREFIX "/bin/vxrt"};
#endif
    for (const std::string &w : c.words) words.push_back(fill(w, dir));
#if defined(_WIN32)
    // The command line as the C runtime splits it again: each word quoted,
    // a quote and the backslashes before it escaped.
    std::string line;
    // Quotes each word, so that blanks and empty words survive. Backslashes are held back and
    // counted until the next character shows what they mean, because the C runtime takes them
    // literally except in front of a quote.
    for (const std::string &w : words) {
        line += line.empty() ? "\"" : " \"";
        size_t backslashes = 0;
        for (char ch : w) {
            if (ch == '\\') {
                ++backslashes;
                continue;
            }
            // With n backslashes held back, a quote gets 2n + 1 in front of it, the last one
            // escaping the quote; before another character they stay n. So a, one backslash,
            // quote, b is written with three backslashes, while the single one in C:\dir stays
            // single.
            line.append(ch == '"' ? 2 * backslashes + 1 : backslashes, '\\');
            line += ch;
            backslashes = 0;
        }
        // Backslashes at the end of a word stand in front of the closing quote and are doubled, or
        // they would escape it and draw the next word in. A word that ends in one backslash is
        // written with two and then the quote.
        line.append(2 * backslashes, '\\');
        line += '"';
    }
    // The new process gets just the variables in env, and Windows components look up the system
    // directory through this one, so it is passed on when set.
    if (const char *root = getenv("SystemRoot")) env.push_back(std::string("SystemRoot=") + root);
    // CreateProcessA takes the environment as one piece of memory: NAME=value strings with a NUL
    // behind each, and one more NUL to end the list. A std::string can hold these NULs, and data()
    // hands over the block with them.
    std::string block;
    for (const std::string &e : env) block += e + '\0';
    block += '\0';
    // The TRUE makes the handles opened below inheritable. The child gets them only because
    // CreateProcessA is also called with TRUE for inheriting handles; without either, its standard
    // streams would lead nowhere.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // Opens one of the three files in io. OPEN_EXISTING takes the input that was written above,
    // and CREATE_ALWAYS makes an empty file for either output.
    auto handle = [&](const char *name, DWORD access, DWORD creation) {
        return CreateFileA(io.file(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // Without this flag Windows ignores the three standard handles set below.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handle("in", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = handle("out", GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = handle("err", GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process;
    fflush(nullptr);
    // The creation flags are 0, so the environment block is read as single-byte text and not as
    // UTF-16, which matches the std::string it comes from. line goes in through data() because the
    // parameter points to characters that are not const. The child starts in the case's directory,
    // which makes relative names such as example.ini work.
    BOOL started = CreateProcessA(words[0].c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                  block.data(), dir.path().c_str(), &startup, &process);
    // The child has inherited its own copies, so closing these takes nothing from it. They are
    // closed whether or not the process was created.
    for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) CloseHandle(h);
    // Stays in place when the process was not created, the same number that the Unix branch gives
    // for a failed execve.
    DWORD code = 127;
    if (started) {
        // The output files are read below only after the process has ended, when they are
        // complete.
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    // Standard error is a text stream there: its lines end in CR LF.
    std::string err = read_file(io.file("err"));
    // Removes the CR, leaves the LF and looks again, so the expected messages can be written with
    // LF for both platforms. Standard output is not treated this way, because cases compare its
    // exact bytes, for instance the translated text of charset.
    for (size_t at; (at = err.find("\r\n")) != std::string::npos;) err.erase(at, 1);
    return {static_cast<int>(code), read_file(io.file("out")), err};
#else
    // argv and envp hold pointers into the strings of words and env, so neither of those vectors
    // may change between here and execve.
    std::vector<char *> argv, envp;
    for (std::string &w : words) argv.push_back(w.data());
    for (std::string &e : env) envp.push_back(e.data());
    // execve finds the end of each list by its null pointer, so both need one as their last
    // element.
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    fflush(nullptr);
    // The child leaves this function through execve or _exit and does not return into GoogleTest.
    // _exit skips exit handlers and buffered output, so the test program's own ending does not run
    // a second time in the child.
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(io.file("in").c_str(), O_RDONLY);
        int out = open(io.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(io.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The directory changes in the child alone, and the test program stays where it is. 126 is
        // none of the values that cases expect, so a failed set-up cannot be taken for the
        // command's own failure.
        if (in < 0 || out < 0 || err < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
        // The command knows its standard streams by the numbers 0, 1 and 2, so the opened files
        // are copied onto these before the program is replaced.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // envp takes the place of the test's own environment, so a variable set in a developer's
        // shell cannot change a result unless the list above lets it in. execve returns only when
        // it fails, so the next line is reached just for a program that is missing or cannot be
        // run.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    // Waits for this child by its number before the files are read, so that its output is
    // complete.
    waitpid(pid, &status, 0);
    // The shell's convention for a signal: a command that dies of signal 11 gives 139. That equals
    // neither 0 nor 1, so a crash fails the case even when the output is right.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {code, read_file(io.file("out")), read_file(io.file("err"))};
#endif
}

// A minidump as the kernel writes it, made by hand: a 64-bit process whose
// thread 7 faulted (SIGSEGV, code 1, at 0x10) at 0x401234 in /usr/bin/app;
// thread 8 has no registers.
// A small Linux minidump, or the same as a Windows dump (its platform and an
// exception code in place of the signal).
std::string crash_dump(bool windows) {
    // The parts lie at offsets chosen by hand: header 0, directory 32, system information 256, its
    // text 320, exception 512, threads 768, modules 1024, module path 1200, build identifier 1300,
    // and the two register contexts at 1536 and 2816. Either context has 1280 bytes of room, the
    // second one up to the end at 4096. A structure that grows beyond its room would overlap the
    // next part, so the offsets must move with it.
    std::string bytes(4096, '\0');
    // Copies a structure to its offset without a check of the bounds, so at + size must stay
    // within the 4096 bytes.
    auto put = [&](size_t at, const void *data, size_t size) {
        memcpy(bytes.data() + at, data, size);
    };
    // Writes a string as minidumps keep it: a 32-bit length in bytes that leaves out the final
    // NUL, then UTF-16 characters. For /usr/bin/app the length is 12 * 2 = 24. Just the low byte
    // of a character is stored; the high bytes and the final NUL are the zeros already in the
    // buffer, so s must be ASCII.
    auto text = [&](size_t at, const char *s) {
        uint32_t length = static_cast<uint32_t>(strlen(s) * 2);
        put(at, &length, 4);
        for (size_t i = 0; s[i]; ++i) bytes[at + 4 + 2 * i] = s[i];
    };
    // An entry gives a stream's type, its size and its offset from the start of the file. A list
    // stream begins with a 32-bit count, hence the 4 added to the size, and its elements follow at
    // once: the threads at 768 + 4 = 772, the module at 1024 + 4 = 1028.
    const MdDirectory directory[] = {{MD_SYSTEM_INFO, {sizeof(MdSystemInfo), 256}},
                                     {MD_EXCEPTION, {sizeof(MdException), 512}},
                                     {MD_THREAD_LIST, {4 + 2 * sizeof(MdThread), 768}},
                                     {MD_MODULE_LIST, {4 + sizeof(MdModule), 1024}}};
    // The 4 is the number of entries in directory and the 32 the offset at which it is written
    // below; both must change together with them.
    MdHeader header = {MD_SIGNATURE, MD_VERSION, 4, 32, 0, 0, 0};
    put(0, &header, sizeof header);
    put(32, directory, sizeof directory);
    MdSystemInfo info = {};
    info.cpu_architecture = MD_CPU_AMD64;
    // The platform and the exception code below are the two values in which the dumps differ. The
    // Linux one is summed up as signal 11 (SIGSEGV), the Windows one as exception 0xc0000005.
    info.platform_id = windows ? MD_OS_WIN32_NT : MD_OS_LINUX;
    info.csd_version_rva = 320;
    put(256, &info, sizeof info);
    text(320, "Linux 6.1.0 x86_64");
    MdContextAmd64 context = {};
    // The flags say which groups of registers in the context count. The control group covers rip
    // and rsp, which the summary prints as pc and sp.
    context.context_flags = MD_CONTEXT_AMD64 | MD_CONTEXT_CONTROL | MD_CONTEXT_INTEGER;
    context.rip = 0x401234;
    context.rsp = 0x7ff0;
    put(1536, &context, sizeof context);
    // Names the processor but no group of registers, so thread 8 is reported without registers
    // although it points to a context.
    MdContextAmd64 none = {};
    none.context_flags = MD_CONTEXT_AMD64;
    put(2816, &none, sizeof none);
    MdException exception = {};
    // Has to be an id from the thread list below. The summary marks that thread, here 7, with a
    // star.
    exception.thread_id = 7;
    exception.code = windows ? 0xC0000005u : 11;
    // Shown as code 1 in the summary of the Linux dump and as flags 1 in that of the Windows one.
    exception.flags = 1;
    exception.address = 0x10;
    // The context that thread 7 points to as well, so the registers of the fault and those of the
    // thread agree.
    exception.context = {sizeof context, 1536};
    put(512, &exception, sizeof exception);
    // Variables and not plain numbers, because put copies from an address.
    uint32_t two = 2, one = 1;
    MdThread threads[2] = {};
    threads[0].thread_id = 7;
    threads[0].context = {sizeof context, 1536};
    threads[1].thread_id = 8;
    threads[1].context = {sizeof none, 2816};
    put(768, &two, 4);
    put(772, threads, sizeof threads);
    // The module covers 0x400000 up to 0x410000, so the rip 0x401234 lies inside it and is shown
    // as app+0x1234: the last part of the path plus the distance from base.
    MdModule module = {};
    module.base = 0x400000;
    module.size = 0x10000;
    module.name_rva = 1200;
    // Six bytes at offset 1300: four for the signature and the two set at the end of this
    // function, which the summary prints as the build identifier abcd.
    module.cv_record = {6, 1300};
    put(1024, &one, 4);
    put(1028, &module, sizeof module);
    text(1200, "/usr/bin/app");
    const uint32_t elf = MD_CV_ELF;
    put(1300, &elf, 4);
    bytes[1304] = '\xab';
    bytes[1305] = '\xcd';
    return bytes;
}

// Fills the fresh directory before the case's first command runs. The files and directories down
// to folder.ini are made for each case, needed or not, which keeps the rows short; the branches
// after them add what a Prepare value asks for. GTEST_SKIP in here leaves this function alone, so
// the caller has to ask IsSkipped afterwards.
void prepare(const TempDir &dir, Prepare what) {
    dir.write("example.ini", read_file(VXRT_EXAMPLE_INI));
    dir.write("tool.ini", tools_ini);
    dir.write("app.ini", app_ini);
    dir.write("check.ini", check_ini);
    dir.write("bom.ini", "\xEF\xBB\xBF[App]\nName=x\n");
    // The tab before the first editor belongs to that key, so a lookup of Editor passes over the
    // line and finds ed. The file has no extension, which lets the cases show that a name that
    // exists is taken as given, without an added .ini.
    dir.write("gitconfig", "[core]\n\teditor = vi\nEditor=ed\n");
    // The byte FC at offset 1 is not UTF-8, and charset_utf8_ill_formed expects exactly that
    // offset in its message.
    dir.write("latin.txt", "M\xFCller\n");
    // Mixes encodings: the section, Name and the last key are in Windows-1252, Path is in UTF-8.
    // The output cases need both kinds, since the first is translated and the second passes as it
    // is. The section's name is split into two literals because a hexadecimal escape would take
    // the e behind it as one more digit.
    dir.write("latin.ini",
              "[Gr\xFC\xDF"
              "e]\nName=Gr\xFC\xDF Gott \x80\nPath=/home/M\xC3\xBCller\n\xC4rger=1\n");
    dir.write("host.ini", "[App]\nLanguage=44\nHostSetting=1\nMemAllocator=pool NoStats\n");
    // A comment, an empty line, blanks around the name, another letter case and a CR at the end:
    // the name has to match HostSetting in spite of them.
    dir.write("host-keys.txt", "; the host's own keys\n\n  hostsetting  \r\n");
    // Lacks one t of HostSetting and has an s at its end, close enough for ini check to offer it
    // as the name that was meant.
    dir.write("near-keys.txt", "HostSetings\n");
    dir.write("json.ini", json_ini);
    dir.write("logs.ini", logs_ini);
    dir.write("append.ini", append_ini);
    // nodir is not created anywhere, so opening this log file has to fail.
    dir.write("nolog.ini", "[VXRT]\nLogFile=nodir\\x.log\n");
    dir.write("oem.ini", oem_ini);
    dir.write("alloc.ini", "[VXRT]\nMemAllocator=Pools NoStats\n");
    // ProgDir points at the case's directory, so start-up takes the vxlcl.dat written there and
    // not the installed one. That is what lets NO_LOCALE_FILE make start-up fail by removing the
    // copy.
    dir.write("locale.ini", "[VXRT]\nProgDir=" + dir.path() + "\nLocale=049\n");
    dir.write("limit.ini",
              "[VXRT]\nMemAllocator=Plain NoStats\nMemLimit=5000\nDebugDumpOnException=0\n");
    dir.write("unknown.ini", "[VXRT]\nProgDir=" + dir.path() + "\nLocale=zz-ZZ\n");
    dir.write("vxlcl.txt", read_file(VXRT_LOCALE_EXAMPLE ".txt"));
    // The two example files belong together: building vxlcl.txt has to give vxlcl.dat byte for
    // byte, so they can only be changed as a pair.
    dir.write("vxlcl.dat", read_file(VXRT_LOCALE_EXAMPLE ".dat"));
    // A text line followed by 40 zero bytes. locale_invalid_standard_input sends the same bytes
    // through standard input and expects the same refusal under another name.
    dir.write("bad.dat", "locale\r\n" + std::string(40, '\0'));
    dir.write("bad.txt", "language en eng English\nlanguage zh zho \xE4\xB8\xAD\n");
    // The locale line asks for a collation named latin, which no line of this text defines.
    dir.write("nolocale.txt",
              "language en eng English\ncountry GB GBR\nlocale en GB latin English\n");
    // The length 13 is given because the literal holds a NUL, at which a plain C string would end:
    // 4 bytes for the section line, 6 for the key line, both with their line breaks, and 3 binary
    // ones.
    dir.write("binary.ini", std::string("[A]\nKey=1\n\0\x01\x02", 13));
    // sub and more are the data directories that tool.ini names in DataDir and its continuation
    // line; sub also serves as the temporary directory of one case.
    dir.mkdir("sub");
    dir.mkdir("more");
    // A directory with an ini file's name. The cases reach it as folder.ini and as folder, to
    // which the kernel adds the extension, and both have to be refused.
    dir.mkdir("folder.ini");
    // 17 MiB in a single line and without a NUL byte, so the size is what gets the file refused
    // and not its contents.
    if (what == BIG_FILE) dir.write("big.ini", "[A]\n" + std::string(17 << 20, 'a') + "\n");
    // The braces make the shift 64 bits wide: 5 << 30 is 5368709120, which an int cannot hold. The
    // expected answer is that the file is no text, not that it is too large.
    if (what == HUGE_FILE && !dir.sparse("huge.ini", uint64_t{5} << 30))  // 5 GiB of NUL bytes
        GTEST_SKIP() << "no sparse files here";
#if !defined(_WIN32)
    // Comes after tool.ini has been written, since the mode 0 would also keep an ordinary user
    // from writing it.
    if (what == UNREADABLE_FILE) chmod(dir.file("tool.ini").c_str(), 0);
#endif
    // The header's 0x8000 comes back from locale show as the decimal 32768, which
    // locale_show_built_file looks for.
    if (what == BUILT_LOCALE)  // one Danish locale, for the command to build
        dir.write("built.txt",
                  "language da dan Dansk\ncountry DK DNK\nlocale da DK n Dansk\n"
                  "collation n\nheader 3 0x8000\nrow 7\nchar A-Z 300+ 1 0\n"
                  "char Å 328 1 0\n");
    // Has to follow the write above, which puts the file there for each case.
    if (what == NO_LOCALE_FILE) std::filesystem::remove(dir.file("vxlcl.dat"));
    // Writes both names, since the rows with this value use one or the other: example.log from the
    // example ini, or vxerrors.log where logs.ini sets no LogFile.
    if (what == HOST_LOGS) {
        dir.write("example.log", host_log);
        dir.write("vxerrors.log", host_log);
    }
    if (what == LONG_LINES) {  // the getters read 65534 characters of a line
        // Fits lies exactly at the limit, and its two trailing blanks are dropped, not counted.
        // Long has one character more. In List the value and the first continuation line fit and
        // the second continuation line is one character too long, so a check that stops before the
        // last line would miss it.
        std::string v(65534, 'v');
        dir.write("long.ini",
                  "[A]\nFits=" + v + "  \nLong=" + v + "v\nList=x\n+" + v + "\n+" + v + "w\n");
    }
    if (what == DUMP_FILE || what == WINDOWS_DUMP_FILE)
        dir.write("crash.mdmp", crash_dump(what == WINDOWS_DUMP_FILE));
    // Lies in a subdirectory and not beside the other files, so it is found through PATH, which
    // the row points there, and not in the current directory.
    if (what == COMMON_INI) {
        dir.mkdir("common");
        dir.write("common/vxcommon.ini", "[VXDefault]\nLogTrace=3\n");
    }
}

// The whole answer for the Linux dump that crash_dump makes, so its numbers have to change
// together with those in that function, and a new field in the output needs its line here. The
// text ends in a line break, which the comparison includes.
const char dump_json[] = R"({
  "cpu": "amd64",
  "os": "Linux 6.1.0 x86_64",
  "dump_type": 0,
  "exception": {
    "signal": 11,
    "name": "SIGSEGV",
    "code": 1,
    "address": "0x10",
    "thread": 7
  },
  "threads": [
    {
      "id": 7,
      "registers": true,
      "pc": "0x401234",
      "sp": "0x7ff0",
      "where": "app+0x1234"
    },
    {
      "id": 8,
      "registers": false
    }
  ],
  "modules": [
    {
      "base": "0x400000",
      "size": "0x10000",
      "path": "/usr/bin/app",
      "build_id": "abcd"
    }
  ]
}
)";

// Test names and failure messages show the case by its name.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Has no members of its own: each test makes its own TempDir, so nothing passes from one case to
// the next, and the cases can run alone or in any order.
class Cli : public ::testing::TestWithParam<Case> {};

// Takes one row through its steps: decide whether it can run here, prepare a fresh directory, run
// the before command if there is one, run the case, then compare. The comparisons are EXPECTs, so
// one failed run reports its status, output, errors and file together. A failed before command
// stops the test, because the main command would then work on files that are not there.
TEST_P(Cli, Runs) {
    const Case &c = GetParam();
#if defined(_WIN32)
    // The skips that can be decided from the row alone come first, before a directory is made and
    // filled for nothing.
    if (c.linux_only) GTEST_SKIP() << c.linux_only;
    if (c.prepare == UNREADABLE_FILE) GTEST_SKIP() << "no permission bits on Windows";
    // {path} and {llib} in what the case expects: the Linux path that the
    // command shows beside the kernel's Windows form.
    std::string expected = c.out.value_or("") + c.err + c.content;
    // words and env are not searched. A {path} in env, such as TEMP={path}, is input to the
    // command and does not by itself keep a case from running on Windows.
    for (const std::string &line : c.lines) expected += line;
    if (expected.find("{path}") != std::string::npos ||
        expected.find("{llib}") != std::string::npos)
        GTEST_SKIP() << "the Linux path beside the kernel's path is Linux's";
    // Counts two quotes and a blank for each word, as run writes them. The word of 65535
    // characters in ini_set_too_long goes over the limit and is skipped.
    size_t line_length = 0;
    for (const std::string &w : c.words) line_length += w.size() + 3;
    if (line_length > 32767)
        GTEST_SKIP() << "a Windows command line holds at most 32767 characters";
#else
    // Mode 0 does not keep root from reading, so the refusal that the row expects would not come.
    if (c.prepare == UNREADABLE_FILE && geteuid() == 0) GTEST_SKIP() << "root reads any file";
#endif
    TempDir dir(false);
    prepare(dir, c.prepare);
    // A skip inside prepare ends that function alone. Without this return the command would run on
    // a file that could not be made.
    if (IsSkipped()) return;
    if (!c.before.empty()) {
        // Gives just a name and words, so the first command runs with no input and with none of
        // the row's variables. Its standard error goes into the failure message below.
        Result first = run(dir, Case{.name = "before", .words = c.before});
        ASSERT_EQ(0, first.status) << first.err;
    }
    Result r = run(dir, c);

    // Standard error is added to the message because a wrong status is easiest to explain by what
    // the command said.
    EXPECT_EQ(c.status, r.status) << r.err;
    // Asks whether a value is there and not whether it is empty, so a row with an empty out does
    // check that nothing was printed.
    if (c.out) {
        EXPECT_EQ(fill(*c.out, dir), r.out);
    }
    // The line breaks put around the expected text tie the match to whole lines, and the one put
    // in front of r.out lets the first line match too. An output line that merely contains the
    // text does not count, nor does a last line that lacks its line break.
    for (const std::string &line : c.lines)
        EXPECT_NE(std::string::npos, ("\n" + r.out).find("\n" + fill(line, dir) + "\n"))
            << "no line \"" << fill(line, dir) << "\" in:\n"
            << r.out;
    if (*c.err)
        EXPECT_NE(std::string::npos, r.err.find(fill(c.err, dir))) << r.err;
    else
        EXPECT_EQ("", r.err);
    // Where a row expects some error text, the search above would not notice more text around it.
    // Builds with sanitizers write their findings to standard error, so these two searches turn a
    // finding into a failure: the first word stands in the reports of AddressSanitizer and its
    // relatives, the second text in those of UndefinedBehaviorSanitizer.
    EXPECT_EQ(std::string::npos, r.err.find("Sanitizer")) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("runtime error")) << r.err;
    // Read after the command has ended, whatever its status was, so that a row can show what was
    // written or what was left alone.
    if (c.file) {
        EXPECT_EQ(fill(c.content, dir), dir.read(c.file));
    }
}

// The whole output of env for the example ini. Directories are placeholders, and the time in the
// crash dump's name is printed as YYYY-MM-DD-HH-MM-SS by the command itself, so the text does not
// change from run to run. TempDir is the case's directory because the row sets TEMP to it. The
// settings stand in the same order as in json_env, and a new setting needs an entry in both.
const char example_env[] = R"(program         EXAMPLE
title           example {version}
options         0x0000
ini file        {dir}\example.ini ({path}/example.ini)
ini found by    the name given to VXStartup (example.ini)
ini found in    as named
section         EXAMPLE
section from    the program name

setting               from          value
Language              [VXDefault]   44
DebugDumpOnException  default       1
MiniDumpType          default       0
LogConsole            default       0
LogDebugger           default       0
LogTimeStamp          default       0
LogMillisecs          default       0
LogThreadId           [EXAMPLE]     0
ShortDate             default       ""
LongDate              default       ""
BuildDate             default       dd MMMM yyyy
HighResTiming         default       0
LogErrors             [EXAMPLE]     1
BreakOnStart          default       0
BreakOnError          default       0
LogTrace              [EXAMPLE]     1
Files                 default       ""
OemCharacterSet       default       ""
OemCodePage           default       0
LogFile               [EXAMPLE]     example
ProgDir               default       {lib}
HomeDir               default       ""
TempDir               environment   {dir}
DebugAlloc            default       0
MemAllocator          default       Plain NoStats
MemBlocks             default       0
MemLimit              default       ""
DataDir               default       {lib}
Locale                default       C
LocaleCollation       default       C

ProgDir         {lib} ({llib})
HomeDir         {dir} ({path})
TempDir         {dir} ({path})
DataDir         {lib} ({llib})
data directory  none in the list
language        44 English, United Kingdom
oem charset     Ansi 1252 (0x010004e4)
locale          none
log file        {dir}\example.log ({path}/example.log)
log mode        emptied by the host's start-up; not opened here (--open-log appends)
log console     off
log debugger    off
log prefixes    none
log errors      on
log trace       1
crash dump      {dir}\EXAMPLE-{version}-YYYY-MM-DD-HH-MM-SS\Error.mdmp ({path}/EXAMPLE-{version}-YYYY-MM-DD-HH-MM-SS/Error.mdmp)
crash dump      {dir}\Error.mdmp ({path}/Error.mdmp)
crash dump      {dir}\Error.mdmp ({path}/Error.mdmp)
allocator       plain, statistics off
allocated       0 bytes in 0 blocks, limit none
pools           7 classes, 0 chunks, 0 blocks in use
start-up        0 OK
error           none
warning         none
)";

// The same report as JSON, for json.ini. Paths in Windows form use {jdir} and {jlib}, whose
// backslashes are doubled; Linux paths use the plain placeholders. The e acute, one byte in
// json.ini, is expected in UTF-8. Some numbers are the decimal form of what the text report prints
// otherwise: the character set 16778468 is 0x010004e4, the option 32768 is 0x8000, and the limit
// 4294967295 is the one printed as none.
const char json_env[] = R"({
  "program": "JSON",
  "title": "json {version}",
  "options": {
    "value": 32768,
    "names": [
      "VXSTART_NO_LOG_OPEN"
    ]
  },
  "ini": {
    "path": "{jdir}\\json.ini",
    "linux_path": "{path}/json.ini",
    "found_by": "named",
    "asked": "json.ini",
    "place": "as named"
  },
  "section": {
    "name": "JSON",
    "from": "program name",
    "asked": "JSON"
  },
  "settings": [
    {
      "key": "Language",
      "value": 33,
      "source": "section",
      "found_in": "JSON"
    },
    {
      "key": "DebugDumpOnException",
      "value": true,
      "source": "default",
      "found_in": null
    },
    {
      "key": "MiniDumpType",
      "value": 0,
      "source": "default",
      "found_in": null
    },
    {
      "key": "LogConsole",
      "value": false,
      "source": "default",
      "found_in": null
    },
    {
      "key": "LogDebugger",
      "value": false,
      "source": "default",
      "found_in": null
    },
    {
      "key": "LogTimeStamp",
      "value": false,
      "source": "default",
      "found_in": null
    },
    {
      "key": "LogMillisecs",
      "value": false,
      "source": "default",
      "found_in": null
    },
    {
      "key": "LogThreadId",
      "value": false,
      "source": "default",
      "found_in": null
    },
    {
      "key": "ShortDate",
      "value": "",
      "source": "default",
      "found_in": null
    },
    {
      "key": "LongDate",
      "value": "",
      "source": "default",
      "found_in": null
    },
    {
      "key": "BuildDate",
      "value": "dd MMMM yyyy",
      "source": "default",
      "found_in": null
    },
    {
      "key": "HighResTiming",
      "value": false,
      "source": "default",
      "found_in": null
    },
    {
      "key": "LogErrors",
      "value": false,
      "source": "default",
      "found_in": null
    },
    {
      "key": "BreakOnStart",
      "value": false,
      "source": "default",
      "found_in": null
    },
    {
      "key": "BreakOnError",
      "value": false,
      "source": "default",
      "found_in": null
    },
    {
      "key": "LogTrace",
      "value": 0,
      "source": "default",
      "found_in": null
    },
    {
      "key": "Files",
      "value": "\"a\\b\té\"",
      "source": "section",
      "found_in": "JSON"
    },
    {
      "key": "OemCharacterSet",
      "value": "",
      "source": "default",
      "found_in": null
    },
    {
      "key": "OemCodePage",
      "value": 0,
      "source": "default",
      "found_in": null
    },
    {
      "key": "LogFile",
      "value": "",
      "source": "default",
      "found_in": null
    },
    {
      "key": "ProgDir",
      "value": "{jlib}",
      "source": "default",
      "found_in": null
    },
    {
      "key": "HomeDir",
      "value": "",
      "source": "default",
      "found_in": null
    },
    {
      "key": "TempDir",
      "value": "{jdir}",
      "source": "environment",
      "found_in": null
    },
    {
      "key": "DebugAlloc",
      "value": false,
      "source": "default",
      "found_in": null
    },
    {
      "key": "MemAllocator",
      "value": "Plain NoStats",
      "source": "default",
      "found_in": null
    },
    {
      "key": "MemBlocks",
      "value": 0,
      "source": "default",
      "found_in": null,
      "continuation": []
    },
    {
      "key": "MemLimit",
      "value": "",
      "source": "default",
      "found_in": null
    },
    {
      "key": "DataDir",
      "value": "{jlib}",
      "source": "default",
      "found_in": null,
      "continuation": []
    },
    {
      "key": "Locale",
      "value": "C",
      "source": "default",
      "found_in": null
    },
    {
      "key": "LocaleCollation",
      "value": "C",
      "source": "default",
      "found_in": null
    }
  ],
  "directories": {
    "ProgDir": "{jlib}",
    "HomeDir": "{jdir}",
    "TempDir": "{jdir}",
    "DataDir": "{jlib}",
    "data": [],
    "linux": {
      "ProgDir": "{llib}",
      "HomeDir": "{path}",
      "TempDir": "{path}",
      "DataDir": "{llib}",
      "data": []
    }
  },
  "language": {
    "number": 33,
    "name": "French"
  },
  "oem_charset": {
    "value": 16778468,
    "text": "Ansi 1252"
  },
  "locale": null,
  "log": {
    "file": null,
    "linux_file": null,
    "append": false,
    "opened": false,
    "console": false,
    "debugger": false,
    "milliseconds": false,
    "time_stamp": false,
    "thread_id": false,
    "errors": false,
    "trace": 0
  },
  "crash_dumps": {
    "on": true,
    "places": [
      "{jdir}\\JSON-{version}-YYYY-MM-DD-HH-MM-SS\\Error.mdmp",
      "{jdir}\\Error.mdmp",
      "{jdir}\\Error.mdmp"
    ]
  },
  "allocator": {
    "mode": "plain",
    "statistics": false,
    "bytes": 0,
    "blocks": 0,
    "limit": 4294967295,
    "classes": 7,
    "chunks": 0,
    "pooled_blocks": 0
  },
  "startup": {
    "result": 0,
    "text": "OK"
  },
  "errors": [],
  "warnings": [],
  "setup_warnings": []
}
)";

// The name in the heading breaks off after 19 characters, English (Great Brit, which is as much as
// the kernel's index keeps. The offset 394 and the locale's number 2 depend on the example file,
// so a change to that file can change this text as well.
const char show_en_gb[] = R"(# en-GB (eng-GBR): English (Great Brit, locale 2 of 6
# the rows that characters and sequences use
collation at394
header 1 3
row 0 0 0
row 0 1 0
row 0 1 1
char * 0 0 0
char 0-9 100+ 0 0
char A-Z 200+ 1 0
char a-z 200+ 2 0
char É 204 1 1
char ç 202 2 1
char é 204 2 1
sequence 1 ch 202 5 2
sequence 2 ll 211 5 2
)";

// Grouped by command, and run one by one by Cli.Runs. A row holds one call and the answer to it
// and relies on no other row, since the directory is new each time. Messages are quoted literally,
// so a reworded message means changing the rows that hold it. Where single bytes matter, literals
// use hexadecimal escapes, split in two if the next letter would read as another digit; where the
// command answers in UTF-8, the letters stand as they are.
const Case cases[] = {
    // The command and its help.
    {.name = "no_command",
     .words = {},
     .status = 1,
     .out = "",
     .err = "usage: vxrt [--raw] COMMAND"},
    {.name = "help", .words = {"--help"}, .lines = {"usage: vxrt [--raw] COMMAND [ARGUMENTS]"}},
    {.name = "version", .words = {"--version"}, .out = "vxrt {version}, library {version}\n"},
    {.name = "help_command",
     .words = {"help", "date"},
     .lines = {"usage: vxrt date parse TEXT [--lang LANGUAGE] [--json]"}},
    {.name = "env_help",
     .words = {"env", "--help"},
     .lines = {"usage: vxrt env [--program NAME] [--host-version VERSION] [--ini FILE]"}},
    {.name = "ini_help",
     .words = {"ini", "-h"},
     .lines =
         {"usage: vxrt ini get FILE SECTION KEY [--default TEXT] [--as text|int|bool] [--json]"}},
    {.name = "error_help",
     .words = {"error", "--help"},
     .lines = {"usage: vxrt error CODE... [--lang LANGUAGE] [--json]"}},
    {.name = "errors_help",
     .words = {"errors", "--help"},
     .lines = {"usage: vxrt errors [--lang LANGUAGE] [--json]"}},
    {.name = "locale_help",
     .words = {"locale", "--help"},
     .lines = {"usage: vxrt locale list [FILE] [--json]"}},
    {.name = "charset_help",
     .words = {"charset", "--help"},
     .lines = {"usage: vxrt charset FROM TO [FILE...] [-o OUT] [--lang LANGUAGE]"}},
    {.name = "plain_help",
     .words = {"plain", "--help"},
     .lines = {"usage: vxrt plain [--lang LANGUAGE] [--case keep|lower|upper|words]"}},
    {.name = "dump_help", .words = {"dump", "--help"}, .lines = {"usage: vxrt dump FILE [--json]"}},
    {.name = "unknown_command",
     .words = {"nope"},
     .status = 1,
     .out = "",
     .err = "vxrt: no command nope"},
    {.name = "unknown_help",
     .words = {"help", "nope"},
     .status = 1,
     .out = "",
     .err = "vxrt: no command nope"},
    {.name = "unknown_option",
     .words = {"env", "--bogus"},
     .status = 1,
     .out = "",
     .err = "env: unknown option --bogus"},
    {.name = "option_without_value",
     .words = {"env", "--ini"},
     .status = 1,
     .out = "",
     .err = "env: option --ini needs a value"},
    {.name = "flag_with_value",
     .words = {"env", "--json=1"},
     .status = 1,
     .out = "",
     .err = "env: option --json takes no value"},

    // env: the example ini, the ways to an ini file, and what it prints.  The
    // host's log file stays as it was, unless --open-log appends to it.
    {.name = "env_example",
     .words = {"env", "--program", "example", "--ini", "example.ini"},
     .out = example_env,
     .env = {"TEMP={path}"},
     .prepare = HOST_LOGS,
     .file = "example.log",
     .content = host_log},
    {.name = "env_keeps_the_log_that_start_up_writes",
     .words = {"env", "--ini", "logs"},
     .status = 1,
     .lines = {"log file        {dir}\\vxerrors.log ({path}/vxerrors.log)",
               "log mode        emptied by the host's start-up; not opened here (--open-log "
               "appends)",
               "error           > Invalid directory ({dir}\\nothere)"},
     .err = "start-up failed: -1028",
     .prepare = HOST_LOGS,
     .file = "vxerrors.log",
     .content = host_log},
    {.name = "env_open_log_appends",
     .words = {"env", "--ini", "logs", "--open-log"},
     .status = 1,
     .lines = {"options         0x0000",
               "log file        {dir}\\vxerrors.log ({path}/vxerrors.log)",
               "log mode        emptied by the host's start-up; opened here for appending"},
     .err = "start-up failed: -1028",
     .prepare = HOST_LOGS,
     .file = "vxerrors.log",
     .content = std::string(host_log) + "> Invalid directory ({dir}\\nothere)\r\n"},
    {.name = "env_open_log_creates_a_missing_log",
     .words = {"env", "--program", "example", "--ini", "example.ini", "--open-log"},
     .lines = {"log mode        emptied by the host's start-up; opened here for appending"},
     .file = "example.log",
     .content = ""},
    {.name = "env_log_name_that_appends",
     .words = {"env", "--ini", "append", "--json"},
     .lines = {"    \"file\": \"{jdir}\\\\app.log\",", "    \"append\": true,",
               "    \"opened\": false,"}},
    {.name = "env_open_log_that_cannot_be_opened",
     .words = {"env", "--ini", "nolog", "--open-log"},
     .status = 1,
     .lines = {"log file        {dir}\\nodir\\x.log ({path}/nodir/x.log)",
               "log mode        emptied by the host's start-up; could not be opened here",
               "start-up        -1032 Could not create log file"},
     .err = "start-up failed: -1032"},
    {.name = "env_json",
     .words = {"env", "--program=json", "--ini=json.ini", "--options=NO_LOG_OPEN", "--json"},
     .out = json_env,
     .env = {"TEMP={path}"}},
    {.name = "env_base_name_and_pattern_section",
     .words = {"env", "--program", "tool.exe"},
     .lines = {"program         TOOL.EXE", "ini file        {dir}\\TOOL.ini ({path}/tool.ini)",
               "ini found by    the program's base name (TOOL.ini, vxcommon.ini)",
               "section         TOOL.EXE", "section from    the program name",
               "Language              [VXDefault]   49", "LogFile               [TOOL*]       \"\"",
               "DataDir               [TOOL*]       sub",
               "                                    +more", "DataDir         $",
               "data directory  {dir}\\sub ({path}/sub)",
               "data directory  {dir}\\more ({path}/more)", "start-up        0 OK"}},
    {.name = "env_vxini_names_file_and_section",
     .words = {"env"},
     .lines = {"ini file        {dir}\\tool.ini ({path}/tool.ini)",
               "ini found by    the name in VXINI (tool.ini)", "section         TOOLS",
               "section from    the section in VXINI",
               "TempDir               environment   {dir}\\sub",
               "TempDir         {dir}\\sub ({path}/sub)", "language        49 German",
               "start-up        0 OK"},
     .env = {"VXINI=tool.ini,TOOLS,ignored", "TEMP={path}/sub"}},
    {.name = "env_section_spec_wins_over_vxini",
     .words = {"env", "--section", "App,x"},
     .lines = {"ini found by    the name in VXINI (app.ini)", "section         App",
               "section from    the section spec given to VXStartup"},
     .env = {"VXINI=app.ini,Other"}},
    {.name = "env_empty_section_spec_leaves_vxini",
     .words = {"env", "--section", ",x"},
     .lines = {"section         Other", "section from    the section in VXINI"},
     .env = {"VXINI=app.ini,Other"}},
    {.name = "env_vxcommon_along_path",
     .words = {"env", "--program", "nosuch"},
     .lines = {"ini file        {dir}\\common\\vxcommon.ini ({path}/common/vxcommon.ini)",
               "ini found by    the common name vxcommon (NOSUCH.ini, vxcommon.ini)",
               "section         VXDefault",
               "section from    the fallback: no section answers NOSUCH",
               "LogTrace              [VXDefault]   3", "ini found in    PATH"},
     .env = {"PATH={path}/common"},
     .prepare = COMMON_INI},
    {.name = "env_no_ini_fails",
     .words = {"env", "--program", "nosuch"},
     .status = 1,
     .lines = {"ini file        none", "ini found by    not found (NOSUCH.ini, vxcommon.ini)",
               "Language              default       44",
               "start-up        -1031 Could not locate ini file",
               "error           >> Could not locate ini file", "error           > File not found"},
     .err = "vxrt: env: start-up failed: -1031 Could not locate ini file"},
    {.name = "env_named_ini_missing",
     .words = {"env", "--ini", "missing", "--options", "INI_OPTIONAL"},
     .status = 1,
     .lines = {"options         0x0000", "ini found by    not found (missing)"},
     .err = "start-up failed: -1031"},
    {.name = "env_options_by_name",
     .words = {"env", "--program", "example", "--ini", "example.ini", "--options",
               "vxstart_console_off,NO_LOG_OPEN"},
     .lines = {"options         0x8400 VXSTART_CONSOLE_OFF VXSTART_NO_LOG_OPEN",
               "LogConsole            option        0", "log file        none"}},
    {.name = "env_console_lines_go_to_stderr",
     .words = {"env", "--ini", "logs", "--options", "0x2"},
     .status = 1,
     .lines = {"log console     on", "error           > Invalid directory ({dir}\\nothere)"},
     .err = "> Invalid directory ({dir}\\nothere)"},
    {.name = "env_charset_and_pools",
     .words = {"env", "--ini", "oem"},
     .lines = {"OemCharacterSet       [VXRT]        dos nodiacritics",
               "MemBlocks             [VXRT]        2",
               "                                    +16 200",
               "                                    +48 100",
               "oem charset     Dos NoDiacritics 850 (0x02800352)",
               "allocator       pooled, statistics on",
               "pools           2 classes, 1 chunks, 1 blocks in use"}},
    {.name = "env_host_version",
     .words = {"env", "--program", "example", "--ini", "example.ini", "--host-version", "4.2b"},
     .lines = {"title           example 4.2b",
               "crash dump      {dir}\\EXAMPLE-4.2b-YYYY-MM-DD-HH-MM-SS\\Error.mdmp "
               "({path}/EXAMPLE-4.2b-YYYY-MM-DD-HH-MM-SS/Error.mdmp)"}},
    {.name = "env_memory_limit_set",
     .words = {"env", "--ini", "limit"},
     .lines = {"allocated       0 bytes in 0 blocks, limit 5000",
               "crash dumps     off (DebugDumpOnException)"}},
    {.name = "env_bad_options",
     .words = {"env", "--options", "KEEP_INI,FAST"},
     .status = 1,
     .out = "",
     .err = "env: not start-up options: KEEP_INI,FAST"},
    {.name = "env_empty_program",
     .words = {"env", "--program="},
     .status = 1,
     .out = "",
     .err = "env: the program name is empty"},
    {.name = "env_operand",
     .words = {"env", "extra"},
     .status = 1,
     .out = "",
     .err = "env: unexpected operand extra"},

    // ini: the kernel's grammar on reading.
    {.name = "ini_get", .words = {"ini", "get", "tool", "TOOLS", "Number"}, .out = "0x28\n"},
    {.name = "ini_get_int",
     .words = {"ini", "get", "tool", "TOOLS", "Number", "--as", "int"},
     .out = "40\n"},
    {.name = "ini_get_bool",
     .words = {"ini", "get", "tool.ini", "TOOLS", "flag", "--as=bool"},
     .out = "1\n"},
    {.name = "ini_get_keeps_leading_blanks",
     .words = {"ini", "get", "tool", "TOOLBOX", "Padded"},
     .out = "  two blanks\n"},
    {.name = "ini_get_blank_is_part_of_key",
     .words = {"ini", "get", "tool", "TOOLS", "Key "},
     .out = "5\n"},
    {.name = "ini_get_first_key_wins",
     .words = {"ini", "get", "tool", "TOOLS", "DUP"},
     .out = "first\n"},
    {.name = "ini_get_falls_back_to_vxdefault",
     .words = {"ini", "get", "tool", "TOOLS", "Fallback"},
     .out = "from the default section\n"},
    {.name = "ini_get_continuation_lines",
     .words = {"ini", "get", "app", "app", "List"},
     .out = "a\nb\nc\n"},
    {.name = "ini_get_hidden_section",
     .words = {"ini", "get", "tool", "TOOLS", "Hidden"},
     .status = 1,
     .out = "",
     .err = "ini get: tool ({dir}\\tool.ini, {path}/tool.ini): no key Hidden in [TOOLS] or "
            "[VXDefault]"},
    {.name = "ini_get_default",
     .words = {"ini", "get", "tool", "TOOLS", "Hidden", "--default", "none"},
     .out = "none\n"},
    {.name = "ini_get_default_not_a_number",
     .words = {"ini", "get", "tool", "TOOLS", "Hidden", "--as", "int", "--default", "x"},
     .status = 1,
     .out = "",
     .err = "--default with --as int takes a number"},
    {.name = "ini_get_bad_as",
     .words = {"ini", "get", "tool", "TOOLS", "Number", "--as", "float"},
     .status = 1,
     .out = "",
     .err = "--as takes text, int or bool"},
    {.name = "ini_sections",
     .words = {"ini", "sections", "tool"},
     .out = "VXDefault\nTOOL*\nTOOLS\n"},
    {.name = "ini_keys",
     .words = {"ini", "keys", "tool", "toolbox"},
     .out = "LogFile\nNumber\nFlag\nPadded\nKey \nDup\nDataDir\n"},
    {.name = "ini_keys_no_section",
     .words = {"ini", "keys", "app", "Nope"},
     .status = 1,
     .out = "",
     .err = "ini keys: app ({dir}\\app.ini, {path}/app.ini): no section answers Nope"},

    // ini: changes through the kernel's writer.
    {.name = "ini_set_replaces_value_and_continuation",
     .words = {"ini", "set", "app", "App", "List", "x y"},
     .file = "app.ini",
     .content = "; settings\r\n[App]\r\nName=old\r\nList=x y\r\n\r\n[Other]\r\nX=1\r\n"},
    {.name = "ini_set_adds_key_after_last_line",
     .words = {"ini", "set", "app", "App", "New", "1"},
     .file = "app.ini",
     .content =
         "; "
         "settings\r\n[App]\r\nName=old\r\nList=a\r\n+b\r\n+c\r\nNew=1\r\n\r\n[Other]\r\nX=1\r\n"},
    {.name = "ini_set_appends_section",
     .words = {"ini", "set", "app", "Third", "K", "v"},
     .file = "app.ini",
     .content = "; "
                "settings\r\n[App]\r\nName=old\r\nList=a\r\n+b\r\n+c\r\n\r\n[Other]\r\nX=1\r\n["
                "Third]\r\nK=v\r\n\r\n"},
    {.name = "ini_set_creates_file",
     .words = {"ini", "set", "new", "A", "K", "v"},
     .file = "new.ini",
     .content = "[A]\r\nK=v\r\n\r\n"},
    {.name = "ini_del_removes_continuation",
     .words = {"ini", "del", "app", "App", "list"},
     .file = "app.ini",
     .content = "; settings\r\n[App]\r\nName=old\r\n\r\n[Other]\r\nX=1\r\n"},
    {.name = "ini_del_missing_key",
     .words = {"ini", "del", "app", "Other", "Name"},
     .status = 1,
     .out = "",
     .err = "ini del: app ({dir}\\app.ini, {path}/app.ini): no key Name in [Other]",
     .file = "app.ini",
     .content = app_ini},
    {.name = "ini_set_line_break",
     .words = {"ini", "set", "app", "App", "K", "a\nb"},
     .status = 1,
     .out = "",
     .err = "an ini line needs a value without line breaks",
     .file = "app.ini",
     .content = app_ini},
    {.name = "ini_set_key_with_equals",
     .words = {"ini", "set", "app", "App", "a=b", "v"},
     .status = 1,
     .out = "",
     .err = "an ini line needs a key that"},
    {.name = "ini_set_section_with_bracket",
     .words = {"ini", "set", "app", "A]", "k", "v"},
     .status = 1,
     .out = "",
     .err = "an ini line needs a section name"},

    // ini: lines longer than the kernel's getters read.
    {.name = "ini_get_longest_line",
     .words = {"ini", "get", "long", "A", "Fits"},
     .lines = {std::string(65534, 'v')},
     .prepare = LONG_LINES},
    {.name = "ini_get_too_long",
     .words = {"ini", "get", "long", "A", "Long"},
     .status = 1,
     .out = "",
     .err = "Long has a line of more than 65534 characters",
     .prepare = LONG_LINES},
    {.name = "ini_get_continuation_too_long",
     .words = {"ini", "get", "long", "A", "List"},
     .status = 1,
     .out = "",
     .err = "List has a line of more than 65534 characters",
     .prepare = LONG_LINES},
    {.name = "ini_set_too_long",
     .words = {"ini", "set", "app", "A", "K", std::string(65535, 'v')},
     .status = 1,
     .out = "",
     .err = "a value of at most 65534 characters"},

    // ini: files that are not there or not ini files.
    {.name = "ini_missing_file",
     .words = {"ini", "sections", "missing"},
     .status = 1,
     .out = "",
     .err = "ini: missing ({dir}\\missing.ini, {path}/missing.ini): File not found"},
    {.name = "ini_directory",
     .words = {"ini", "sections", "folder.ini"},
     .status = 1,
     .out = "",
     .err = "ini: folder.ini: is a directory"},
    // Every ini command refuses a directory, by its name or the one the
    // kernel makes of it, and set creates nothing beside it.
    {.name = "ini_set_directory",
     .words = {"ini", "set", "sub", "A", "B", "C"},
     .status = 1,
     .out = "",
     .err = "vxrt: ini: sub: is a directory\n",
     .file = "sub.ini",
     .content = ""},
    {.name = "ini_directory_by_the_kernel_name",
     .words = {"ini", "keys", "folder", "A"},
     .status = 1,
     .out = "",
     .err = "ini: folder ({dir}\\folder.ini, {path}/folder.ini): is a directory"},
    {.name = "ini_check_directory",
     .words = {"ini", "check", "sub"},
     .status = 1,
     .out = "",
     .err = "ini: sub: is a directory"},
    {.name = "ini_empty_name",
     .words = {"ini", "sections", ""},
     .status = 1,
     .out = "",
     .err = "ini: \"\": File not found"},
    {.name = "ini_binary",
     .words = {"ini", "get", "binary", "A", "Key"},
     .status = 1,
     .out = "",
     .err = "ini: binary ({dir}\\binary.ini, {path}/binary.ini): not a text file"},
    {.name = "ini_set_binary_leaves_it",
     .words = {"ini", "set", "binary", "A", "Key", "2"},
     .status = 1,
     .out = "",
     .err = "not a text file",
     .file = "binary.ini",
     .content = std::string("[A]\nKey=1\n\0\x01\x02", 13)},
    {.name = "ini_big",
     .words = {"ini", "sections", "big"},
     .status = 1,
     .out = "",
     .err = "ini: big ({dir}\\big.ini, {path}/big.ini): too large for an ini file",
     .prepare = BIG_FILE},
    {.name = "ini_huge_sparse",
     .words = {"ini", "sections", "huge"},
     .status = 1,
     .out = "",
     .err = "ini: huge ({dir}\\huge.ini, {path}/huge.ini): not a text file",
     .prepare = HUGE_FILE},
    {.name = "ini_unreadable",
     .words = {"ini", "sections", "tool"},
     .status = 1,
     .out = "",
     .err = "File access denied",
     .prepare = UNREADABLE_FILE},
    {.name = "ini_no_subcommand",
     .words = {"ini"},
     .status = 1,
     .out = "",
     .err = "ini: missing subcommand"},
    {.name = "ini_bad_subcommand",
     .words = {"ini", "put", "app"},
     .status = 1,
     .out = "",
     .err = "ini: no subcommand put"},
    {.name = "ini_missing_operand",
     .words = {"ini", "get", "app", "App"},
     .status = 1,
     .out = "",
     .err = "ini get: missing operand"},
    {.name = "ini_as_elsewhere",
     .words = {"ini", "keys", "app", "App", "--as", "int"},
     .status = 1,
     .out = "",
     .err = "--default and --as belong to ini get"},

    // ini: a file that exists as named is taken so; standard input.
    {.name = "ini_name_as_given",
     .words = {"ini", "get", "gitconfig", "core", "Editor"},
     .out = "ed\n"},
    {.name = "ini_set_name_as_given",
     .words = {"ini", "set", "gitconfig", "core", "Editor", "ex"},
     .file = "gitconfig",
     .content = "[core]\r\n\teditor = vi\r\nEditor=ex\r\n"},
    {.name = "ini_standard_input",
     .words = {"ini", "get", "-", "App", "List"},
     .out = "a\nb\nc\n",
     .input = app_ini},
    {.name = "ini_standard_input_errors_name_it",
     .words = {"ini", "get", "-", "App", "Nope"},
     .status = 1,
     .out = "",
     .err = "vxrt: ini get: standard input: no key Nope in [App] or [VXDefault]\n",
     .input = app_ini},
    {.name = "ini_set_standard_input_refused",
     .words = {"ini", "set", "-", "App", "Name", "x"},
     .status = 1,
     .out = "",
     .err = "ini set: standard input cannot be written"},
    // Windows-1252 values, sections and keys come out as UTF-8, UTF-8 (a
    // Linux path) as it is; --raw gives the bytes.
    {.name = "ini_get_utf8",
     .words = {"ini", "get", "latin",
               "Gr\xFC\xDF"
               "e",
               "Name"},
     .out = "Grüß Gott €\n"},
    {.name = "ini_get_utf8_passes",
     .words = {"ini", "get", "latin",
               "Gr\xFC\xDF"
               "e",
               "Path"},
     .out = "/home/Müller\n"},
    {.name = "ini_get_raw",
     .words = {"--raw", "ini", "get", "latin",
               "Gr\xFC\xDF"
               "e",
               "Name"},
     .out = "Gr\xFC\xDF Gott \x80\n"},
    {.name = "ini_names_utf8",
     .words = {"ini", "keys", "latin",
               "Gr\xFC\xDF"
               "e"},
     .out = "Name\nPath\nÄrger\n"},
    {.name = "ini_names_raw",
     .words = {"--raw", "ini", "sections", "latin"},
     .out = "Gr\xFC\xDF"
            "e\n"},
    {.name = "ini_get_raw_json_stays_utf8",
     .words = {"--raw", "ini", "get", "latin",
               "Gr\xFC\xDF"
               "e",
               "Name", "--json"},
     .lines = {"  \"value\": \"Grüß Gott €\","}},
    {.name = "ini_get_json",
     .words = {"ini", "get", "app", "App", "List", "--json"},
     .out = "{\n  \"value\": \"a\",\n  \"default\": false,\n  \"continuation\": [\n    \"b\",\n    "
            "\"c\"\n  ]\n}\n"},
    {.name = "ini_get_json_default",
     .words = {"ini", "get", "app", "App", "Nope", "--as", "int", "--default", "0x10", "--json"},
     .out = "{\n  \"value\": 16,\n  \"default\": true\n}\n"},
    {.name = "ini_get_json_bool",
     .words = {"ini", "get", "tool", "TOOL1", "Flag", "--as", "bool", "--json"},
     .out = "{\n  \"value\": true,\n  \"default\": false,\n  \"continuation\": []\n}\n"},
    {.name = "ini_sections_json",
     .words = {"ini", "sections", "app", "--json"},
     .out = "[\n  \"App\",\n  \"Other\"\n]\n"},
    {.name = "ini_keys_json",
     .words = {"ini", "keys", "app", "Other", "--json"},
     .out = "[\n  \"X\"\n]\n"},
    {.name = "ini_set_json_refused",
     .words = {"ini", "set", "app", "App", "Name", "x", "--json"},
     .status = 1,
     .out = "",
     .err = "ini set: prints nothing to give as JSON"},

    // ini check: each trap once, in line order; exit status 1.
    {.name = "ini_check",
     .words = {"ini", "check", "check.ini", "CHECK"},
     .status = 1,
     .out = "check.ini:1: a line before the first section, which no lookup reaches\n"
            "check.ini:2: the text after \"]\" is not part of the section's name: \" the "
            "section\"\n"
            "check.ini:3: \"LogFlie\" is not a kernel setting: did you mean \"LogFile\"?\n"
            "check.ini:4: the key \"LogErrors \" holds its blanks: a lookup of \"LogErrors\" "
            "does not find it\n"
            "check.ini:6: the key \"language\" is also on line 5, which the kernel reads "
            "instead\n"
            "check.ini:7: note: \"HostSetting\" is not a kernel setting: taken as a key of the "
            "host's own\n"
            "check.ini:8: a line without \"=\", which holds no key\n"
            "check.ini:9: a comment holding \"=\" is a key to the kernel: \"; LogTrace\"\n"
            "check.ini:13: a \"+\" line that follows no key\n"},
    {.name = "ini_check_every_section",
     .words = {"ini", "check", "check.ini"},
     .status = 1,
     .lines = {"check.ini:14: note: \"Unchecked\" is not a kernel setting: taken as a key of "
               "the host's own"}},
    {.name = "ini_check_clean", .words = {"ini", "check", "example.ini", "EXAMPLE"}, .out = ""},
    {.name = "ini_check_byte_order_mark_json",
     .words = {"ini", "check", "-", "App", "--json"},
     .status = 1,
     .out =
         "[\n  {\n    \"line\": 1,\n    \"kind\": \"byte-order-mark\",\n    \"text\": \"the file "
         "begins with a UTF-8 byte-order mark, but the kernel reads its texts as "
         "Windows-1252\"\n  }\n]\n",
     .input = "\xEF\xBB\xBF[App]\nLanguage=49\n"},
    {.name = "ini_check_host_keys_are_notes",
     .words = {"ini", "check", "host.ini", "App"},
     .out = "host.ini:3: note: \"HostSetting\" is not a kernel setting: taken as a key of the "
            "host's own\n"},
    {.name = "ini_check_host_key_note_json",
     .words = {"ini", "check", "host.ini", "App", "--json"},
     .lines = {"    \"kind\": \"host-key\","}},
    {.name = "ini_check_strict",
     .words = {"ini", "check", "host.ini", "App", "--strict"},
     .status = 1,
     .out = "host.ini:3: \"HostSetting\" is not a kernel setting\n"},
    {.name = "ini_check_host_keys_file",
     .words = {"ini", "check", "host.ini", "App", "--host-keys", "host-keys.txt"},
     .out = ""},
    {.name = "ini_check_host_keys_from_standard_input",
     .words = {"ini", "check", "host.ini", "App", "--host-keys", "-"},
     .out = "",
     .input = "HostSetting\n"},
    {.name = "ini_check_key_outside_the_host_keys",
     .words = {"ini", "check", "host.ini", "App", "--host-keys", "near-keys.txt"},
     .status = 1,
     .out = "host.ini:3: \"HostSetting\" is not a kernel setting or a key of the host's: did you "
            "mean \"HostSetings\"?\n"},
    {.name = "ini_check_host_keys_missing",
     .words = {"ini", "check", "host.ini", "--host-keys", "none.txt"},
     .status = 1,
     .out = "",
     .err = "ini check: none.txt: No such file or directory"},
    {.name = "ini_check_host_keys_and_strict",
     .words = {"ini", "check", "host.ini", "--host-keys", "host-keys.txt", "--strict"},
     .status = 1,
     .out = "",
     .err = "--host-keys and --strict exclude each other"},
    {.name = "ini_check_options_elsewhere",
     .words = {"ini", "get", "host.ini", "App", "Language", "--strict"},
     .status = 1,
     .out = "",
     .err = "ini get: --host-keys and --strict belong to ini check"},
    // "Pools" selects the pools as any word but "Plain" does, but the
    // documentation names only "Pool" and "Pooled" (host.ini's "pool
    // NoStats" and oem.ini's "Pooled" pass).
    {.name = "ini_check_allocator_word",
     .words = {"ini", "check", "alloc", "VXRT"},
     .status = 1,
     .out = "alloc:2: \"MemAllocator\" begins with \"Pools\", which is none of \"Plain\", "
            "\"Pool\" and \"Pooled\": the kernel takes the size-class pools\n"},
    {.name = "ini_check_allocator_pooled", .words = {"ini", "check", "oem", "VXRT"}, .out = ""},

    {.name = "env_warnings",
     .words = {"env", "--program", "check", "--ini", "check.ini"},
     .lines = {"warning         line 3: \"LogFlie\" is not a kernel setting: did you mean "
               "\"LogFile\"?",
               "warning         line 13: a \"+\" line that follows no key"}},
    {.name = "env_warnings_json",
     .words = {"env", "--program", "check", "--ini", "check.ini", "--json"},
     .lines = {"      \"kind\": \"duplicate\","}},

    // error, errors: texts in each language.
    {.name = "error_codes",
     .words = {"error", "-1010", "0", "-1004", "-2000"},
     .status = 1,
     .out = "-1010  File not found\n0  OK\n",
     .err = "vxrt: error: the kernel has no text for the code -1004\n"
            "vxrt: error: the kernel has no text for the code -2000\n"},
    {.name = "error_without_text",
     .words = {"error", "5", "-5000", "--lang", "all"},
     .status = 1,
     .out = "",
     .err = "vxrt: error: the kernel has no text for the code 5\n"
            "vxrt: error: the kernel has no text for the code -5000\n"},
    {.name = "error_raw",
     .words = {"--raw", "error", "-1001", "--lang", "de"},
     .out = "-1001  Nicht gen\xFCgend Arbeitsspeicher\n"},
    {.name = "error_raw_json_stays_utf8",
     .words = {"--raw", "error", "-1001", "--lang", "de", "--json"},
     .lines = {"    \"text\": \"Nicht genügend Arbeitsspeicher\""}},
    {.name = "raw_without_command",
     .words = {"--raw"},
     .status = 1,
     .out = "",
     .err = "usage: vxrt [--raw] COMMAND"},
    {.name = "error_lang_tag",
     .words = {"error", "0", "-1076", "--lang", "es"},
     .out = "0  Aceptar\n-1076  Idioma/país desconocido\n"},
    {.name = "error_lang_without_table",
     .words = {"error", "-1010", "--lang", "7"},
     .status = 1,
     .out = "",
     .err = "error: not a language with texts: 7"},
    {.name = "error_all_languages",
     .words = {"error", "-1001", "--lang", "all"},
     .out = "-1001  49  Nicht genügend Arbeitsspeicher\n-1001  44  Out of memory\n-1001  34  Sin "
            "memoria\n"
            "-1001  33  Mémoire insuffisante\n-1001  31  Onvoldoende geheugen\n-1001   1  Out of "
            "memory\n"},
    {.name = "error_hex_code", .words = {"error", "-0x3F2"}, .out = "-1010  File not found\n"},
    {.name = "error_not_a_code",
     .words = {"error", "12abc"},
     .status = 1,
     .out = "",
     .err = "error: not an error code: 12abc"},
    {.name = "error_out_of_range",
     .words = {"error", "4294967296"},
     .status = 1,
     .out = "",
     .err = "error: not an error code: 4294967296"},
    {.name = "error_no_code",
     .words = {"error"},
     .status = 1,
     .out = "",
     .err = "error: missing operand"},
    {.name = "error_bad_language",
     .words = {"error", "0", "--lang", "xx"},
     .status = 1,
     .out = "",
     .err = "error: not a language with texts: xx"},
    {.name = "error_json",
     .words = {"error", "-1010", "--lang", "fr", "--json"},
     .out = "[\n  {\n    \"code\": -1010,\n    \"name\": \"VXERR_FILE_NOT_FOUND\",\n    "
            "\"language\": 33,\n    \"text\": \"Fichier introuvable\"\n  }\n]\n"},
    {.name = "error_json_without_name",
     .words = {"error", "-1004", "--json"},
     .status = 1,
     .out = "[\n  {\n    \"code\": -1004,\n    \"name\": null,\n    \"language\": 44,\n    "
            "\"text\": null\n  }\n]\n",
     .err = "vxrt: error: the kernel has no text for the code -1004\n"},
    {.name = "errors_json",
     .words = {"errors", "--json"},
     .lines = {"    \"code\": -1097,", "    \"name\": \"VXERR_SHORT_BUFFER\",",
               "    \"text\": \"Short buffer truncated\""}},
    {.name = "errors_table",
     .words = {"errors"},
     .lines = {"    0  OK", "-1000  Fatal error", "-1037  Invalid data directory",
               "-1096  Invalid input chararacters", "-1097  Short buffer truncated"}},
    {.name = "errors_german",
     .words = {"errors", "--lang", "49"},
     .lines = {"-1010  Datei konnte nicht gefunden werden",
               "-1091  Could not load dynamic library"}},
    {.name = "errors_operand",
     .words = {"errors", "x"},
     .status = 1,
     .out = "",
     .err = "errors: unexpected operand x"},

    // date: reading, formatting, arithmetic.
    {.name = "date_parse",
     .words = {"date", "parse", "25/12/2025"},
     .out = "read        25 12 2025\ndate        25/12/2025\nday number  16795\nweekday     4 "
            "Thursday\n"},
    {.name = "date_parse_corrects",
     .words = {"date", "parse", "29 2 1900 and more"},
     .out = "read        29 2 1900\ndate        28/02/1900\nday number  -29161\nweekday     3 "
            "Wednesday\nrest        \"and more\"\n",
     .err = "vxrt: date parse: corrected: > Invalid time/date (Day > 28)"},
    {.name = "date_parse_two_digit_year",
     .words = {"date", "parse", "1:1:79", "--lang", "de"},
     .lines = {"date        01/01/2079", "weekday     0 Sonntag"}},
    {.name = "date_parse_no_date",
     .words = {"date", "parse", "Monday"},
     .status = 1,
     .out = "",
     .err = "date parse: not a date: Monday"},
    {.name = "date_parse_today",
     .words = {"date", "parse", "today", "--json"},
     .lines = {"  \"rest\": null,", "  \"missing\": null,", "  \"corrected\": []"}},
    {.name = "date_parse_missing_year",
     .words = {"date", "parse", "25/12"},
     .lines = {"read        25 12 0", "date        25/12/2000"},
     .err = "vxrt: date parse: not read: the year (taken as 0)\n"},
    {.name = "date_parse_rest",
     .words = {"date", "parse", "25/12/2025 noon"},
     .lines = {"rest        \"noon\""},
     .err = "vxrt: date parse: not read: \"noon\" after the year\n"},
    {.name = "date_parse_json_corrected",
     .words = {"date", "parse", "31/4/2026", "--json"},
     .lines = {"  \"date\": \"30/04/2026\",", "    \"> Invalid time/date (Day > 30)\""},
     .err = "corrected: > Invalid time/date (Day > 30)"},
    {.name = "date_add_without_year_refused",
     .words = {"date", "add", "25/12", "1"},
     .status = 1,
     .out = "",
     .err = "date add: not a date (day, month and year): 25/12"},
    {.name = "date_add_json",
     .words = {"date", "add", "32/1/2026", "1", "--json"},
     .out = "{\n  \"date\": \"01/02/2026\",\n  \"corrected\": [\n    \"> Invalid time/date "
            "(Day > 31)\"\n  ]\n}\n",
     .err = "corrected: > Invalid time/date (Day > 31)"},
    {.name = "date_diff_json",
     .words = {"date", "diff", "1/1/1980", "1/1/2000", "--json"},
     .out = "{\n  \"days\": 7305,\n  \"corrected\": []\n}\n"},
    {.name = "date_format_json",
     .words = {"date", "format", "5/3/2026", "d mmmm", "--lang", "de", "--json"},
     .out = "{\n  \"text\": \"5 März\",\n  \"corrected\": []\n}\n"},
    {.name = "date_format",
     .words = {"date", "format", "5/3/2026", "d mmmm yyyy"},
     .out = "5 March 2026\n"},
    {.name = "date_format_runs_vanish",
     .words = {"date", "format", "5/3/2026", "yyyy-mm-dd hh:nn"},
     .out = "2026-03-05 :\n"},
    {.name = "date_format_french",
     .words = {"date", "format", "5/2/2026", "dddd d mmmm yyyy", "--lang", "fr"},
     .out = "jeudi 5 février 2026\n"},
    {.name = "date_format_utf8_format",
     .words = {"date", "format", "5/2/2026", "d·mmm·yy", "--lang", "33"},
     .out = "5·févr.·26\n"},
    {.name = "date_style_short",
     .words = {"date", "format", "5/3/2026", "--style", "1"},
     .out = "05/03/26\n",
     .linux_only = "Windows gives the short date of its own \"Intl\" settings"},
    {.name = "date_style_long",
     .words = {"date", "format", "5/3/2026", "--style", "2", "--lang", "de"},
     .out = "Donnerstag, 05 März 2026\n",
     .linux_only = "Windows gives the long date of its own \"Intl\" settings"},
    {.name = "date_style_build",
     .words = {"date", "format", "5/3/2026", "--style=3"},
     .out = "05 March 2026\n"},
    {.name = "date_style_bad",
     .words = {"date", "format", "5/3/2026", "--style", "4"},
     .status = 1,
     .out = "",
     .err = "--style takes 1, 2 or 3"},
    {.name = "date_format_iso",
     .words = {"date", "format", "2026-01-31", "dd/mm/yyyy"},
     .out = "31/01/2026\n"},
    {.name = "date_add_iso", .words = {"date", "add", "2024-2-28", "1"}, .out = "29/02/2024\n"},
    {.name = "date_format_iso_corrected",
     .words = {"date", "format", "2026-02-30", "dd/mm/yyyy"},
     .out = "28/02/2026\n",
     .err = "corrected: > Invalid time/date (Day > 28)"},
    {.name = "date_format_sign_between_numbers",
     .words = {"date", "format", "31/12/-5", "yyyy"},
     .status = 1,
     .out = "",
     .err = "vxrt: date format: not a date (a sign between its numbers): 31/12/-5\n"},
    {.name = "date_diff_sign_between_numbers",
     .words = {"date", "diff", "1/1/2000", "1-2-2000"},
     .status = 1,
     .out = "",
     .err = "not a date (a sign between its numbers): 1-2-2000"},
    {.name = "date_format_iso_with_more_refused",
     .words = {"date", "format", "2026-01-31x", "yyyy"},
     .status = 1,
     .out = "",
     .err = "not a date"},
    {.name = "date_format_year_corrected",
     .words = {"date", "format", "1/1/1850", "yyyy"},
     .out = "1900\n",
     .err = "vxrt: date format: corrected: the year 1850 is before 1900: taken as 1900\n"},
    {.name = "date_diff_years_corrected_json",
     .words = {"date", "diff", "1/1/1850", "1/1/1899", "--json"},
     .out = "{\n  \"days\": 0,\n  \"corrected\": [\n    \"the year 1850 is before 1900: taken as "
            "1900\",\n    \"the year 1899 is before 1900: taken as 1900\"\n  ]\n}\n",
     .err = "corrected: the year 1899 is before 1900"},
    {.name = "date_parse_year_corrected",
     .words = {"date", "parse", "1/1/150"},
     .lines = {"read        1 1 150", "date        01/01/1900"},
     .err = "vxrt: date parse: corrected: the year 150 is before 1900: taken as 1900\n"},
    {.name = "date_format_not_a_date",
     .words = {"date", "format", "5/3/2026x", "d"},
     .status = 1,
     .out = "",
     .err = "date format: not a date (day, month and year): 5/3/2026x"},
    {.name = "date_add_months",
     .words = {"date", "add", "31/1/2026", "0", "13"},
     .out = "28/02/2027\n"},
    {.name = "date_add_days_back",
     .words = {"date", "add", "1/3/2024", "-1"},
     .out = "29/02/2024\n"},
    {.name = "date_add_corrects",
     .words = {"date", "add", "32/1/2026", "1"},
     .out = "01/02/2026\n",
     .err = "corrected: > Invalid time/date (Day > 31)"},
    {.name = "date_add_range",
     .words = {"date", "add", "1/1/2026", "40000"},
     .status = 1,
     .out = "",
     .err = "date add: not a number from -32768 to 32767: 40000"},
    {.name = "date_diff", .words = {"date", "diff", "1/1/1980", "1/1/2000"}, .out = "7305\n"},
    {.name = "date_diff_backwards",
     .words = {"date", "diff", "1/3/1980", "1/1/1980"},
     .out = "-60\n"},
    {.name = "date_today", .words = {"date", "diff", "today", "today"}, .out = "0\n"},
    {.name = "date_no_subcommand",
     .words = {"date"},
     .status = 1,
     .out = "",
     .err = "date: missing subcommand"},
    {.name = "date_bad_subcommand",
     .words = {"date", "when", "1/1/2000"},
     .status = 1,
     .out = "",
     .err = "date: no subcommand when"},
    {.name = "date_style_elsewhere",
     .words = {"date", "add", "1/1/2000", "1", "--style", "1"},
     .status = 1,
     .out = "",
     .err = "--style belongs to date format"},
    // charset, plain: translation from standard input.
    {.name = "charset_ebcdic",
     .words = {"charset", "ansi", "EBCDIC"},
     .out = "\xAD\x81\xBD\x15",
     .input = "[a]\n"},
    {.name = "charset_ebcdic_back",
     .words = {"charset", "ebcdic 37", "Ansi"},
     .out = "[a]\n",
     .input = "\xAD\x81\xBD\x15"},
    {.name = "charset_dos",
     .words = {"charset", "Ansi", "Dos"},
     .out = "M\x81ller \x80 \x82\n",
     .input = "M\xFCller \x80 \xE9\n"},
    // Names the kernel would read as another set are refused.
    {.name = "charset_dos_437_refused",
     .words = {"charset", "ansi", "dos 437"},
     .status = 1,
     .out = "",
     .err = "charset: not a character set with a table: dos 437",
     .input = "\xFC"},
    {.name = "charset_unknown_word_refused",
     .words = {"charset", "latin1", "ebcdic"},
     .status = 1,
     .out = "",
     .err = "charset: not a character set with a table: latin1",
     .input = "a"},
    {.name = "charset_word_with_more_refused",
     .words = {"charset", "Dosx", "ansi"},
     .status = 1,
     .out = "",
     .err = "charset: not a character set with a table: Dosx"},
    {.name = "charset_trailing_word_refused",
     .words = {"charset", "ansi", "ebcdic 37 please"},
     .status = 1,
     .out = "",
     .err = "charset: not a character set with a table: ebcdic 37 please"},
    {.name = "charset_code_page_and_flag",
     .words = {"charset", "ansi", "dos NoDiacritics 850"},
     .out = "Muller\n",
     .input = "M\xFCller\n"},
    {.name = "charset_files_and_standard_input",
     .words = {"charset", "ansi", "dos", "latin.txt", "-", "latin.txt"},
     .out = "M\x81ller\nb\nM\x81ller\n",
     .input = "b\n"},
    {.name = "charset_output_file",
     .words = {"charset", "ansi", "dos", "-o", "out.txt"},
     .out = "",
     .input = "\xFC",
     .file = "out.txt",
     .content = "\x81"},
    {.name = "charset_output_over_its_input",
     .words = {"charset", "ansi", "dos", "latin.txt", "-o", "latin.txt"},
     .out = "",
     .file = "latin.txt",
     .content = "M\x81ller\n"},
    {.name = "charset_missing_input_leaves_the_output",
     .words = {"charset", "ansi", "dos", "nothere.txt", "-o", "latin.txt"},
     .status = 1,
     .out = "",
     .err = "charset: nothere.txt: No such file or directory",
     .file = "latin.txt",
     .content = "M\xFCller\n"},
    {.name = "charset_output_directory_missing",
     .words = {"charset", "ansi", "dos", "-o", "no/out.txt"},
     .status = 1,
     .out = "",
     .err = "charset: no/out.txt: No such file or directory"},
    {.name = "charset_nul_bytes",
     .words = {"charset", "ansi", "ebcdic"},
     .out = std::string("\x81\0\x82", 3),
     .input = std::string("a\0b", 3)},
    {.name = "charset_no_diacritics",
     .words = {"charset", "ansi", "Dos NoDiacritics", "--lang", "49"},
     .out = "Mueller \x80\n",
     .input = "M\xFCller \x80\n"},
    {.name = "charset_ascii",
     .words = {"charset", "ansi", "ascii"},
     .out = "Elan ss\n",
     .input = "\xC9lan \xDF\n"},
    // UTF-8 on either side, through Windows-1252 and never substituting.
    {.name = "charset_to_utf8",
     .words = {"charset", "ansi", "UTF-8"},
     .out = "Müller € ™\n",
     .input = "M\xFCller \x80 \x99\n"},
    {.name = "charset_utf8_to_dos",
     .words = {"charset", "utf8", "Dos"},
     .out = "M\x81ller\n",
     .input = "Müller\n"},
    {.name = "charset_ebcdic_to_utf8",
     .words = {"charset", "Ebcdic", "utf-8"},
     .out = "[a]\n",
     .input = "\xAD\x81\xBD\x15"},
    {.name = "charset_utf8_in_plain_letters",
     .words = {"charset", "UTF8", "ascii", "--lang", "49"},
     .out = "Muellers Strasse\n",
     .input = "Müllers Straße\n"},
    {.name = "charset_utf8_nul_bytes",
     .words = {"charset", "utf-8", "ansi"},
     .out = std::string("\xE9\0\x80", 3),
     .input = std::string("é\0€", 6)},
    {.name = "charset_utf8_foreign_character",
     .words = {"charset", "UTF-8", "ansi"},
     .status = 1,
     .err = "vxrt: charset: standard input: byte offset 4: no Windows-1252 character for this "
            "UTF-8\n",
     .input = "ab\xC3\xBC\xE2\x82\xAD"},
    {.name = "charset_utf8_ill_formed",
     .words = {"charset", "UTF-8", "ansi", "latin.txt"},
     .status = 1,
     .out = "",
     .err = "vxrt: charset: latin.txt: byte offset 1: no Windows-1252 character for this UTF-8\n"},
    {.name = "charset_undefined_byte_to_utf8",
     .words = {"charset", "ansi", "UTF-8", "-o", "latin.txt"},
     .status = 1,
     .out = "",
     .err = "vxrt: charset: standard input: byte offset 2: no UTF-8 for this byte\n",
     .input = "ab\x81",
     .file = "latin.txt",
     .content = "M\xFCller\n"},
    // A character across the end of the command's first piece of input
    // (32767 bytes), and the offset counted across pieces.
    {.name = "charset_utf8_across_pieces",
     .words = {"charset", "UTF-8", "ansi"},
     .out = std::string(32766, 'a') + "\x80\x80\n",
     .input = std::string(32766, 'a') + "€€\n"},
    {.name = "charset_utf8_offset_across_pieces",
     .words = {"charset", "UTF-8", "ansi", "-o", "out.txt"},
     .status = 1,
     .out = "",
     .err = "byte offset 40000: no Windows-1252",
     .input = std::string(40000, 'a') + "\xC4\x80"},
    {.name = "charset_utf8_with_more_refused",
     .words = {"charset", "UTF-8 NoDiacritics", "ansi"},
     .status = 1,
     .out = "",
     .err = "charset: not a character set with a table: UTF-8 NoDiacritics"},
    {.name = "charset_missing_operand",
     .words = {"charset", "ansi"},
     .status = 1,
     .out = "",
     .err = "charset: missing operand"},
    {.name = "plain_german_upper",
     .words = {"plain", "--lang", "de", "--case", "upper"},
     .out = "MUELLER STRASSE\n",
     .input = "Müller straße\n"},
    {.name = "plain_words",
     .words = {"plain", "--case", "words"},
     .out = "Jean-Luc O'Neil\n",
     .input = "jean-luc o'neil\n"},
    {.name = "plain_nordic",
     .words = {"plain", "--lang", "45"},
     .out = "Smoerrebroed\n",
     .input = "Smørrebrød\n"},
    {.name = "plain_windows_1252_input",
     .words = {"plain"},
     .out = "Muller\n",
     .input = "M\xFCller\n"},
    {.name = "plain_long_input",
     .words = {"plain", "--case", "words"},
     .out =
         [] {
             // Built by a lambda that is called on the spot, because the initialiser needs an
             // expression: 20000 words of five characters, blank included, make 100000 bytes of
             // output.
             std::string s;
             for (int i = 0; i < 20000; ++i) s += "Elan ";
             return s;
         }(),
     .input =
         [] {
             // A word is six bytes here, since the first letter takes two in UTF-8, so the input
             // is 120000 bytes, more than a 16-bit length can count. Wherever the command divides
             // it, a cut through that letter or inside a word must not show: the letter still
             // becomes one E, and the letters after it stay small.
             std::string s;
             for (int i = 0; i < 20000; ++i) s += "éLAN ";
             return s;
         }()},
    {.name = "plain_language_without_spellings",
     .words = {"plain", "--lang", "7"},
     .status = 1,
     .out = "",
     .err = "plain: not a language with texts: 7"},
    {.name = "plain_bad_case",
     .words = {"plain", "--case", "title"},
     .status = 1,
     .out = "",
     .err = "plain: --case takes keep, lower, upper or words, not title"},

    // locale: the kernel's reading of locale files, and building them.
    // Every name longer than the kernel's index keeps is written whole and
    // named in a warning.
    {.name = "locale_build_as_the_example",
     .words = {"locale", "build", "vxlcl.txt", "new.dat"},
     .err = "locale build: vxlcl.txt: line 17: warning: the kernel cuts the name to 19 "
            "characters: English (United Sta\n"
            "locale build: vxlcl.txt: line 18: warning: the kernel cuts the name to 19 "
            "characters: English (Great Brit\n"
            "locale build: vxlcl.txt: line 19: warning: the kernel cuts the name to 19 "
            "characters: Deutsch (Deutschlan\n"
            "locale build: vxlcl.txt: line 20: warning: the kernel cuts the name to 19 "
            "characters: Schweizerdeutsch (S\n",
     .file = "new.dat",
     .content = read_file(VXRT_LOCALE_EXAMPLE ".dat")},
    {.name = "locale_list",
     .words = {"locale", "list", "vxlcl.dat"},
     .out = "en-US  eng-USA  English (United Sta\nen-GB  eng-GBR  English (Great Brit\nde-DE  "
            "deu-DEU  Deutsch (Deutschlan\n"
            "de-CH  deu-CHE  Schweizerdeutsch (S\nda-DK  dan-DNK  Dansk (Danmark)\nfr-FR  fra-FRA  "
            "Français (France)\n"},
    {.name = "locale_show", .words = {"locale", "show", "EN_GB", "vxlcl.dat"}, .out = show_en_gb},
    {.name = "locale_show_language_only",
     .words = {"locale", "show", "en", "vxlcl.dat"},
     .lines = {"# en-US (eng-USA): English (United Sta, locale 1 of 6"}},
    {.name = "locale_show_alias",
     .words = {"locale", "show", "049", "vxlcl.dat"},
     .lines = {"# de-DE (deu-DEU): Deutsch (Deutschlan, locale 3 of 6", "sequence 1 sch 218 4 0"}},
    {.name = "locale_show_no_match",
     .words = {"locale", "show", "en-DE", "vxlcl.dat"},
     .status = 1,
     .out = "",
     .err = "locale show: no locale matches en-DE"},
    {.name = "locale_show_built_file",
     .words = {"locale", "show", "da", "built.dat"},
     .lines = {"header 3 32768", "char Å 328 1 0"},
     .before = {"locale", "build", "built.txt", "built.dat"},
     .prepare = BUILT_LOCALE},
    // The locale file installed beside the library, made from iso-codes and
    // glibc's locales: names that fit, each language's home country first.
    {.name = "locale_list_installed",
     .words = {"locale", "list"},
     .lines = {"da-DK  dan-DNK  Dansk (Danmark)\nde-DE  deu-DEU  Deutsch (DE)",
               "en-US  eng-USA  English (US)", "en-GB  eng-GBR  English (GB)",
               "es-ES  spa-ESP  Español (España)", "fr-FR  fra-FRA  Français (France)",
               "sv-SE  swe-SWE  Svenska (Sverige)\nsv-FI  swe-FIN  Svenska (Finland)"}},
    // Four levels; Danish "aa" is a contraction.
    {.name = "locale_show_installed",
     .words = {"locale", "show", "da", "--json"},
     .lines = {"  \"tag\": \"da-DK\",", "  \"name\": \"Dansk (Danmark)\",",
               "      \"text\": \"aa\","}},
    {.name = "locale_invalid_file",
     .words = {"locale", "list", "bad.dat"},
     .status = 1,
     .out = "",
     .err = "vxrt: locale: Invalid locale file (bad.dat)\n"},
    {.name = "locale_invalid_standard_input",
     .words = {"locale", "list", "-"},
     .status = 1,
     .out = "",
     .err = "vxrt: locale: Invalid locale file (standard input)\n",
     .input = "locale\r\n" + std::string(40, '\0')},
    {.name = "locale_list_standard_input",
     .words = {"locale", "list", "-"},
     .lines = {"de-CH  deu-CHE  Schweizerdeutsch (S"},
     .input = read_file(VXRT_LOCALE_EXAMPLE ".dat")},
    {.name = "locale_list_json",
     .words = {"locale", "list", "vxlcl.dat", "--json"},
     .lines = {"  {", "    \"tag\": \"fr-FR\",", "    \"tag3\": \"fra-FRA\",",
               "    \"name\": \"Français (France)\",", "    \"country\": \"FR\""}},
    {.name = "locale_show_json",
     .words = {"locale", "show", "EN_GB", "vxlcl.dat", "--json"},
     .lines = {"  \"tag\": \"en-GB\",", "  \"index\": 2,", "  \"offset\": 394,",
               "      \"text\": \"ll\","}},
    {.name = "locale_build_standard_input",
     .words = {"locale", "build", "-", "new.dat"},
     .err = "locale build: -: line 20: warning: the kernel cuts the name to 19 characters: "
            "Schweizerdeutsch (S\n",
     .input = read_file(VXRT_LOCALE_EXAMPLE ".txt"),
     .file = "new.dat",
     .content = read_file(VXRT_LOCALE_EXAMPLE ".dat")},
    {.name = "locale_missing_file",
     .words = {"locale", "list", "nothere.dat"},
     .status = 1,
     .out = "",
     .err = "locale: nothere.dat: No such file or directory"},
    {.name = "locale_directory",
     .words = {"locale", "show", "en", "sub"},
     .status = 1,
     .out = "",
     .err = "locale: sub: not a file"},
    {.name = "locale_build_not_windows_1252",
     .words = {"locale", "build", "bad.txt", "x.dat"},
     .status = 1,
     .out = "",
     .err = "locale build: bad.txt: line 2: not in Windows-1252"},
    {.name = "locale_build_unknown_collation",
     .words = {"locale", "build", "nolocale.txt", "x.dat"},
     .status = 1,
     .out = "",
     .err = "locale build: nolocale.txt: locale English: unknown language, country or collation"},
    {.name = "locale_build_binary",
     .words = {"locale", "build", "binary.ini", "x.dat"},
     .status = 1,
     .out = "",
     .err = "binary.ini: not a text file"},
    {.name = "locale_build_missing",
     .words = {"locale", "build", "none.txt", "x.dat"},
     .status = 1,
     .out = "",
     .err = "locale build: none.txt: No such file or directory"},
    {.name = "locale_build_no_target_dir",
     .words = {"locale", "build", "vxlcl.txt", "no/x.dat"},
     .status = 1,
     .out = "",
     .err = "locale build: no/x.dat: No such file or directory"},
    {.name = "locale_no_subcommand",
     .words = {"locale"},
     .status = 1,
     .out = "",
     .err = "locale: missing subcommand"},
    {.name = "env_locale",
     .words = {"env", "--ini", "locale"},
     .lines = {"Locale                [VXRT]        049", "LocaleCollation       default       049",
               "locale          de-DE Deutsch (Deutschlan, with its collation"}},
    {.name = "env_locale_that_names_no_locale",
     .words = {"env", "--ini", "unknown"},
     .lines = {"locale          none",
               "warning         Locale \"zz-ZZ\" names no locale in the locale file"}},
    {.name = "env_locale_file_missing",
     .words = {"env", "--ini", "locale"},
     .status = 1,
     .lines = {"locale          none", "start-up        -1074 Locale file not found"},
     .err = "start-up failed: -1074",
     .prepare = NO_LOCALE_FILE},

    {.name = "settings_file_not_created",
     .words = {"error", "0"},
     .status = 1,
     .out = "",
     .err = "vxrt: cannot write a settings file in /nonexistent",
     .env = {"TMPDIR=/nonexistent"}},
    {.name = "date_bad_language",
     .words = {"date", "parse", "1/1/2000", "--lang", "0"},
     .status = 1,
     .out = "",
     .err = "date: not a language with texts: 0"},
    // A crash dump's summary.
    {.name = "dump_summary",
     .words = {"dump", "crash.mdmp"},
     .out = "signal 11 (SIGSEGV), code 1, address 0x10, thread 7\n"
            "threads: 2\n"
            "  * 7  pc 0x401234  sp 0x7ff0  app+0x1234\n"
            "    8  no registers\n"
            "modules: 1\n"
            "  0x400000 0x10000 /usr/bin/app abcd\n",
     .prepare = DUMP_FILE},
    {.name = "dump_json",
     .words = {"dump", "crash.mdmp", "--json"},
     .out = dump_json,
     .prepare = DUMP_FILE},
    {.name = "dump_windows",
     .words = {"dump", "crash.mdmp"},
     .lines = {"exception 0xc0000005, flags 1, address 0x10, thread 7"},
     .prepare = WINDOWS_DUMP_FILE},
    {.name = "dump_windows_json",
     .words = {"dump", "crash.mdmp", "--json"},
     .lines = {"    \"exception_code\": \"0xc0000005\",", "    \"flags\": 1,"},
     .prepare = WINDOWS_DUMP_FILE},
    {.name = "dump_not_a_dump",
     .words = {"dump", "example.ini"},
     .status = 1,
     .out = "",
     .err = "vxrt: dump: example.ini is no minidump"},
    {.name = "dump_missing_file",
     .words = {"dump", "none.mdmp"},
     .status = 1,
     .out = "",
     .err = "vxrt: dump: cannot read none.mdmp"},
    {.name = "dump_no_file", .words = {"dump"}, .status = 1, .out = "", .err = "dump"},
};

#if defined(__unix__)
// What the installed bash completion offers after the words (the last one
// is the word being completed), joined by "|", in a directory that holds
// the file "my file.ini" and the directory "sub dir".
std::string complete(const std::string &words) {
    // Holds one file and one directory, both with a blank in the name, so a completion that splits
    // names at blanks gives itself away: it would offer my|file.ini in place of my file.ini.
    TempDir dir(false);
    dir.write("my file.ini", "");
    dir.mkdir("sub dir");
    // Plays the shell's part without a terminal: loads the completion, sets COMP_WORDS and
    // COMP_CWORD as bash does before it calls a completion function, calls _vxrt and prints
    // COMPREPLY. words is pasted in as shell source, so it may carry quotes, as 'my f' does.
    // COMP_CWORD counts from 0: vxrt ini s has three words, so it is 2. With IFS set to a bar, the
    // quoted expansion with * joins the offers with that sign.
    dir.write("complete.sh", "source '" VXRT_CLI_PREFIX "/" VXRT_CLI_DATADIR
                             "/bash-completion/completions/vxrt'\n"
                             "cd '" +
                                 dir.path() +
                                 "'\n"
                                 "COMP_WORDS=(" +
                                 words +
                                 ")\n"
                                 "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                 "_vxrt\n"
                                 "IFS='|'\n"
                                 "echo \"${COMPREPLY[*]}\"\n");
    // Standard error goes into the same pipe, so a complaint from bash becomes part of the reply
    // and fails the comparison with its text in the message.
    FILE *pipe = popen(("bash " + dir.file("complete.sh") + " 2>&1").c_str(), "r");
    if (!pipe) return "(no bash)";
    std::string reply;
    // ch is an int so that EOF differs from a byte of value 255.
    for (int ch; (ch = fgetc(pipe)) != EOF;) reply += static_cast<char>(ch);
    // The exit status is not looked at; the reply alone decides.
    pclose(pipe);
    return reply;
}

// Replies end in the line break that echo adds. Where there are several offers, they are compared
// in the order in which the completion gives them, so reordering its lists changes these texts.
TEST(Completion, OffersCommandsSubcommandsAndValues) {
    EXPECT_EQ("date\n", complete("vxrt da"));
    EXPECT_EQ("sections|set\n", complete("vxrt ini s"));
    // The letter after --op is the first in which --options and --open-log differ, so this line
    // and the next one have to give one offer each.
    EXPECT_EQ("--options\n", complete("vxrt env --opt"));
    EXPECT_EQ("--open-log\n", complete("vxrt env --ope"));
    // Behind an option that takes a value, the offers come from that option's values and not from
    // the command's options: fr for --lang, and int for --as on the next line.
    EXPECT_EQ("fr\n", complete("vxrt error 0 --lang f"));
    EXPECT_EQ("int\n", complete("vxrt ini get x.ini A B --as i"));
    // The word being completed is the second set name, behind one that is already complete.
    EXPECT_EQ("Dos\n", complete("vxrt charset Ansi D"));
    EXPECT_EQ("--json\n", complete("vxrt locale list --j"));
}

// --raw may stand in front of the command and moves the other words by one place, so the
// completion has to look for the command behind it. The second line therefore expects the same
// offers as vxrt ini s does without the option.
TEST(Completion, CompletesBehindTheGlobalOption) {
    EXPECT_EQ("--raw\n", complete("vxrt --r"));
    EXPECT_EQ("sections|set\n", complete("vxrt --raw ini s"));
    EXPECT_EQ("UTF-8\n", complete("vxrt --raw charset Ansi U"));
    EXPECT_EQ("--strict\n", complete("vxrt ini check x.ini --st"));
    // The value of --host-keys is a file, so the file that begins with m is offered, although the
    // operand before it has been given already.
    EXPECT_EQ("my file.ini\n", complete("vxrt ini check x.ini --host-keys m"));
}

// Asks for names with blanks in different places: as an operand, in a word that is already quoted,
// and as the value of --ini and of -o. Each time the name has to come back as one offer.
TEST(Completion, KeepsNamesWithBlanksWhole) {
    EXPECT_EQ("my file.ini\n", complete("vxrt ini get my"));
    // The word typed so far already holds the blank; the quotes make bash keep it as a single
    // element of COMP_WORDS.
    EXPECT_EQ("my file.ini\n", complete("vxrt ini check 'my f'"));
    // A directory is offered too, since the way to the ini file may lead through one.
    EXPECT_EQ("sub dir\n", complete("vxrt env --ini su"));
    EXPECT_EQ("my file.ini\n", complete("vxrt charset ansi dos m"));
    EXPECT_EQ("my file.ini\n", complete("vxrt charset ansi dos -o m"));
}

// An offer replaces the whole word on the command line, so the names typed before the last comma
// have to come back in front of it, or choosing an offer would delete them.
TEST(Completion, CompletesTheNameAfterTheLastComma) {
    EXPECT_EQ("KEEP_INI,CONSOLE_ON|KEEP_INI,CONSOLE_DEFAULT|KEEP_INI,CONSOLE_OFF\n",
              complete("vxrt env --options KEEP_INI,CONSOLE_"));
    // Two names are complete, and just the part behind the second comma, NO_L, is matched. One
    // option begins that way, and it comes back with both earlier names before it.
    EXPECT_EQ("QUIET_DIRS,LOG_APPEND,NO_LOG_OPEN\n",
              complete("vxrt env --options QUIET_DIRS,LOG_APPEND,NO_L"));
    // Without a comma the whole word is the part to match, and nothing is put in front of the
    // offers.
    EXPECT_EQ("NO_FS_CHECKS|NO_DISK_PROMPT|NO_LOG_OPEN\n", complete("vxrt env --options NO_"));
}

// The directory holds my file.ini, which m would match, so a reply without a name shows that file
// names were not offered. The line break is the one that echo prints for an empty list.
TEST(Completion, OffersNoFileNamesForATag) {
    EXPECT_EQ("\n", complete("vxrt locale show m"));
    // With the tag given, the next operand is the locale file, so the same m now brings the file
    // name.
    EXPECT_EQ("my file.ini\n", complete("vxrt locale show en m"));
    EXPECT_EQ("\n", complete("vxrt ini get x.ini m"));  // a section
}
#endif

// "today" is the local date of the real clock, whatever the moment (the test
// command runs this again with the clock pinned to moments that matter).
TEST(CliDate, TodayIsTheLocalDate) {
    TempDir dir(false);
    // Made before the command starts and asked after it has ended, so the moment at which the
    // command read the clock lies in between, even if midnight passes during the run.
    vxtest::LocalTimeSpan span;
    // run passes on TZ and the FAKETIME variables, so the command and this test work with the same
    // time zone and the same pinned clock.
    Result r = run(dir, Case{.name = "today", .words = {"date", "parse", "today", "--json"}});
    ASSERT_EQ(0, r.status) << r.err;
    std::smatch m;
    // Takes the three numbers out of the date, written dd/mm/yyyy. An ASSERT, because the groups
    // used below are there only after a match, and std::stoi throws on an empty text.
    ASSERT_TRUE(
        std::regex_search(r.out, m, std::regex("\"date\": \"([0-9]{2})/([0-9]{2})/([0-9]{4})\"")))
        << r.out;
    // The groups are day, month and year in the order of the text, while holds_date is given the
    // year first, hence 3, 2, 1.
    EXPECT_TRUE(
        span.holds_date(std::stoi(m[3].str()), std::stoi(m[2].str()), std::stoi(m[1].str())));
}

// The installed manual page holds the help of the command and of each
// subcommand, line for line, as roff prints them.
TEST(ManPage, HoldsEveryHelpText) {
    // Printing help needs none of the prepared files, so prepare is not called; the directory is
    // there because run needs one to start the command in.
    TempDir dir(false);
    std::string page = read_file(VXRT_CLI_PREFIX "/" VXRT_CLI_MANDIR "/man1/vxrt.1");
    // The version in the title line has to be the project's, which catches a page installed from
    // another build. A page that cannot be read gives an empty string and stops the test here,
    // before each help line is reported as missing.
    ASSERT_TRUE(page.starts_with(".TH VXRT 1 \"\" \"vxrt " VXRT_VERSION "\""));
    // The command's own help takes one word and a subcommand's help two; the number of words tells
    // them apart in the last check of the loop.
    std::vector<std::vector<std::string>> helps = {{"--help"}};
    // The names are written out here, so the help of a command is compared once its name stands in
    // this list.
    for (const char *command :
         {"env", "ini", "error", "errors", "date", "charset", "plain", "locale"})
        helps.push_back({command, "--help"});
    for (const auto &words : helps) {
        Result r = run(dir, Case{.name = "help", .words = words});
        ASSERT_EQ(0, r.status);
        std::istringstream lines(r.out);
        // getline takes the line break off, and the search below puts one on either side. An empty
        // line of the help therefore needs an empty line in the page.
        for (std::string line; std::getline(lines, line);) {
            // roff takes a line that begins with a dot or an apostrophe as a request and would not
            // print it. The \& in front has no width and makes the line ordinary text, so the page
            // has to hold it there.
            std::string roff = line.starts_with(".") || line.starts_with("'") ? "\\&" : "";
            // A backslash starts an escape in roff, and \e is the escape that prints one.
            for (char c : line) roff += c == '\\' ? std::string("\\e") : std::string(1, c);
            // Looks for the line anywhere in the page, so a missing or changed line is found, but
            // not a line that stands in another order or under another heading.
            EXPECT_NE(std::string::npos, page.find("\n" + roff + "\n")) << words[0] << ": " << line;
        }
        // A subcommand's help also has to stand under a subheading with the command's name; the
        // general help has none to look for.
        if (words.size() == 2) {
            EXPECT_NE(std::string::npos, page.find("\n.SS " + words[0] + "\n"));
        }
    }
}

// Makes one test for each row, so a single case can be run with a filter such as
// Cases/Cli.Runs/dump_json.
INSTANTIATE_TEST_SUITE_P(Cases, Cli, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             // Takes the place of the running number that GoogleTest would use, so
                             // a test keeps its name when rows are inserted before it.
                             return info.param.name;
                         });

}  // namespace
