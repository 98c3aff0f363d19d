// Fault injection: each heap request, file open and file write that start-up
// or a mixed workload makes is failed in turn, one per run, until a run no
// longer reaches the failing request.  Every run must give the documented
// code, leave nothing half-done, shut down without anything outstanding, and
// let the next start-up in the same process succeed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "charset/locale_fixture.h"
#include "platform/fs.h"
#include "platform/seam.h"
#include "support/kernel.h"

namespace {

// What a start-up sets up, as the host can see it.
struct Services {
    int32_t result = 0;
    std::string section, prog_dir, home_dir, temp_dir, log_file, dates;
    uint16_t log_options = 0, language = 0;
    uint32_t debugger = 0, log_errors = 0, dump_type = 0, handles = 0;
    int data_dirs = 0;
    bool collation = false;
    uint32_t mem_mode = 0, classes = 0, limit = 0, oem = 0;
    int32_t log_trace = 0;

    bool operator==(const Services &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Services &s) {
    return out << "result " << s.result << ", section " << s.section << ", ProgDir " << s.prog_dir
               << ", HomeDir " << s.home_dir << ", TempDir " << s.temp_dir << ", log " << s.log_file
               << " options " << s.log_options << " debugger " << s.debugger << ", dates "
               << s.dates << ", language " << s.language << ", LogErrors " << s.log_errors
               << ", dump type " << s.dump_type << ", files " << s.handles << ", " << s.data_dirs
               << " data dirs, collation " << s.collation << ", memory mode " << s.mem_mode
               << " classes " << s.classes << " limit " << s.limit << ", OEM " << s.oem
               << ", LogTrace " << s.log_trace;
}

Services services_now(int32_t result) {
    Services s;
    s.result = result;
    const VXStartState *start = VXStartupState();
    s.section = start->section;
    s.prog_dir = start->prog_dir;
    s.home_dir = start->home_dir;
    s.temp_dir = start->temp_dir;
    s.language = start->language;
    VXLogInfo log;
    VXLogStatus(&log);
    s.log_file = log.file;
    s.log_options = log.options;
    s.debugger = log.debugger;
    VXDate date = {24, 12, 2026};
    char text[3][60];
    for (uint16_t style = 1; style <= 3; ++style) VXDateFormatStyle(text[style - 1], style, &date);
    s.dates = std::string(text[0]) + " | " + text[1] + " | " + text[2];
    const VXSettings *settings = VXKernelSettings();
    s.log_errors = settings->log_errors;
    s.dump_type = settings->dump_type;
    s.handles = settings->handle_count;
    s.log_trace = settings->log_trace;
    while (VXDataDirEntry(static_cast<uint16_t>(s.data_dirs))) ++s.data_dirs;
    const VXLocale *locale = VXLocaleCurrent();
    s.collation = locale && locale->collation;
    VXMemStats stats;
    VXMemStatistics(&stats);
    s.mem_mode = stats.mode;
    s.classes = stats.class_count;
    s.limit = stats.limit;
    s.oem = VXCharsetOem();
    return s;
}

// A text as it is written to a file: each line feed a CR LF.
std::string with_crlf(const std::string &text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// The allocator's settings, and what start-up makes of them.
struct Allocator {
    const char *name;
    const char *settings;
    uint32_t mode, classes, limit;
};

void PrintTo(const Allocator &allocator, std::ostream *out) { *out << allocator.name; }

const Allocator pooled = {"Pooled",
                          "DebugAlloc=0\nMemAllocator=Pooled\nMemBlocks=2\n+16 20\n+64 10\n"
                          "MemLimit=8000000",
                          VXMEM_MODE_POOLED, 2, 8000000};
// The class table is built in plain mode too, from the built-in rows.
const Allocator plain = {"Plain", "MemAllocator=Plain\nMemLimit=8000000", VXMEM_MODE_PLAIN, 7,
                         8000000};
// Debug mode reads no other memory setting.
const Allocator debug = {"Debug", "DebugAlloc=1\nMemAllocator=Pooled\nMemLimit=8000000",
                         VXMEM_MODE_DEBUG, 0, 0xFFFFFFFFu};

// Every service the kernel has, configured.  Start-up's own work is failed
// request by request, so each setting adds requests to fail.
class Fault : public vxtest::KernelTest {
protected:
    Fault() {
        for (const char *sub : {"home", "data1", "data2", "data3"}) dir.mkdir(sub);
        dir.write("vxlcl.dat", vxtest::example_locale_file());
        configure(pooled);
        // Debugger output and the event log are kept by the seam.
        seam_capture_output(1);
    }

    void configure(const Allocator &allocator) {
        allocator_ = allocator;
        std::string ini = "[TEST]\n";
        for (const std::string &line : std::initializer_list<std::string>{
                 "Language=49",
                 "DebugDumpOnException=1",
                 "MiniDumpType=2",
                 "LogConsole=0",
                 "LogDebugger=1",
                 prefixes_ ? "LogTimeStamp=1\nLogMillisecs=1\nLogThreadId=1" : "",
                 "LogErrors=1",
                 "BreakOnStart=0",
                 "BreakOnError=0",
                 "LogTrace=1",
                 "Files=64",
                 "LogFile=" + dir.windows("test.log"),
                 "ProgDir=" + dir.windows(),
                 "HomeDir=" + dir.windows("home"),
                 "TempDir=" + dir.windows("temp"),
                 std::string(allocator.settings),
                 "DataDir=" + dir.windows("data1"),
                 "+" + dir.windows("data2"),
                 "+" + dir.windows("data3"),
                 "Locale=fr",
                 "LocaleCollation=de-CH",
                 "OemCharacterSet=Dos",
                 "OemCodePage=850",
                 "ShortDate=dd.mm.yyyy",
                 "LongDate=dddd, d. mmmm yyyy",
                 "BuildDate=yyyy-mm-dd",
                 "HighResTiming=1",
             })
            ini += line + "\n";
        dir.write("test.ini", ini + "\n[VXDefault]\nLanguage=44\n");
    }

    // The outermost start-up; TempDir is made afresh each time.
    int32_t start_up() {
        std::filesystem::remove_all(dir.file("temp"));
        return VXStartup("TEST", "1.0", "$Revision$", 0, dir.windows("test.ini").c_str(), nullptr);
    }

    // The final shutdown, which takes everything down: the allocator holds
    // nothing and no file is left open.
    void shut_down() {
        VXShutdown(0);
        EXPECT_EQ(0, VXStartupState()->start_count);
        EXPECT_EQ(nullptr, VXDataDirEntry(0));
        EXPECT_EQ(nullptr, VXLocaleCurrent());
        EXPECT_EQ(0, VXKernelSettings()->log_trace);
        EXPECT_EQ(nullptr, VXConfigHandle()->text);
        VXMemStats stats;
        VXMemStatistics(&stats);
        EXPECT_EQ(0u, stats.bytes_outstanding);
        EXPECT_EQ(0u, stats.blocks_outstanding);
        EXPECT_EQ(free_descriptor_, lowest_free_descriptor());
    }

    static int lowest_free_descriptor() {
        int fd = dup(0);
        close(fd);
        return fd;
    }
    const int free_descriptor_ = lowest_free_descriptor();

    // A start-up without failures, checked against the settings.
    Services full_start_up() {
        Services s = services_now(start_up());
        EXPECT_EQ(0, s.result);
        EXPECT_EQ("TEST", s.section);
        EXPECT_EQ(dir.windows("test.log"), s.log_file);
        EXPECT_EQ(prefixes_ ? VXLOG_TIMESTAMP | VXLOG_MILLISECS | VXLOG_THREADID : 0,
                  s.log_options);
        EXPECT_EQ(dir.windows(), s.prog_dir);
        EXPECT_EQ(dir.windows("home"), s.home_dir);
        EXPECT_EQ(dir.windows("temp"), s.temp_dir);
        EXPECT_EQ(1u, s.debugger);
        EXPECT_EQ("24.12.2026 | Donnerstag, 24. Dezember 2026 | 2026-12-24", s.dates);
        EXPECT_EQ(49, s.language);
        EXPECT_EQ(1u, s.log_errors);
        EXPECT_EQ(2u, s.dump_type);
        EXPECT_EQ(64u, s.handles);
        EXPECT_EQ(3, s.data_dirs);
        EXPECT_TRUE(s.collation);
        EXPECT_EQ(allocator_.mode, s.mem_mode);
        EXPECT_EQ(allocator_.classes, s.classes);
        EXPECT_EQ(allocator_.limit, s.limit);
        EXPECT_EQ(VXCHARSET_DOS, s.oem);
        EXPECT_EQ(1, s.log_trace);
        EXPECT_TRUE(dir.exists("temp"));
        return s;
    }

    // A loop that runs in a new process of its own.
    void workload_loop();

    // A second start-up in the same process gets all of it.
    void expect_second_start_up(const Services &full) {
        EXPECT_EQ(full, services_now(start_up()));
        shut_down();
    }

    Allocator allocator_;
    bool prefixes_ = true;  // the log's lines begin with counter, time stamp and thread id
};

// The heap loops run with each of the allocator's modes.
class HeapFault : public Fault, public testing::WithParamInterface<Allocator> {
protected:
    HeapFault() { configure(GetParam()); }
};

// ---- Heap requests ----

TEST_P(HeapFault, EveryHeapRequestOfStartUp) {
    const Services full = full_start_up();
    shut_down();
    int failed = 0;
    for (int n = 0;; ++n) {
        SCOPED_TRACE("heap request " + std::to_string(n));
        seam_fail_after(SEAM_HEAP, n);
        Services s = services_now(start_up());
        if (seam_fail_after(SEAM_HEAP, -1) != -1) {
            EXPECT_EQ(full, s);  // past the last request
            shut_down();
            break;
        }
        ++failed;
        // Out of memory; a data directory that cannot be added to the list is
        // an invalid data directory.
        if (s.result == -1037)
            EXPECT_LT(s.data_dirs, 3);
        else
            EXPECT_EQ(-1001, s.result) << s;
        shut_down();
        expect_second_start_up(full);
        if (HasFailure()) break;
    }
    EXPECT_GT(failed, 0);
}

// One run of a mixed workload on a started kernel: ini changes and a save,
// record lists, log lines, locale lookups and API tracing.  Each operation
// either succeeds or fails with out of memory and changes nothing.  Returns
// the number of operations that failed.
class Workload {
public:
    explicit Workload(const vxtest::TempDir &dir) : dir_(dir) {}

    int run() {
        ini_changes();
        text_list();
        record_list();
        log_lines();
        locale_lookups();
        api_calls();
        return failed_;
    }

private:
    const vxtest::TempDir &dir_;
    int failed_ = 0;

    // A failed operation gives out of memory.
    bool ok(int32_t rc) {
        if (rc == 0) return true;
        EXPECT_EQ(-1001, rc);
        ++failed_;
        return false;
    }

    // Keys are added and values made longer; a shorter text would need a
    // smaller buffer, and a refused shrink ends the process by design.
    void ini_changes() {
        dir_.write("work.ini", "[One]\nA=1\n\n[Two]\nB=2\n");
        const std::string name = dir_.windows("work.ini");
        VXIniHandle ini{};
        if (!ok(VXIniOpen(&ini, name.c_str()))) {
            EXPECT_EQ(nullptr, ini.text);
            VXIniClose(&ini);
            return;
        }
        for (int i = 0; i < 12; ++i) {
            const std::string section = i % 3 == 2 ? "New" + std::to_string(i)
                                        : i % 3    ? "Two"
                                                   : "One";
            const std::string key = i % 4 == 0 ? "A" : "Key" + std::to_string(i);
            const std::string value(static_cast<size_t>(10 + 10 * i), 'v');
            const std::string before(ini.text, ini.length);
            if (ok(VXIniSetValue(&ini, section.c_str(), key.c_str(), value.c_str()))) {
                char got[256];
                VXIniGetString(&ini, section.c_str(), key.c_str(), "", got, sizeof got);
                EXPECT_EQ(value, got);
            } else {
                EXPECT_EQ(before, std::string(ini.text, ini.length));
            }
        }
        const std::string saved = with_crlf(std::string(ini.text, ini.length));
        EXPECT_EQ(0, VXIniSave(&ini, name.c_str()));
        EXPECT_EQ(saved, dir_.read("work.ini"));
        VXIniClose(&ini);
    }

    void text_list() {
        VXList *list = VXListCreate(VXLIST_UNIQUE, VXListCompareText, -1, 0);
        if (!list) {
            ++failed_;
            return;
        }
        std::vector<std::string> kept;
        for (int i = 0; i < 25; ++i) {
            const std::string text = "item " + std::to_string((i * 7) % 25);
            if (ok(VXListAdd(list, text.c_str(), nullptr))) kept.push_back(text);
        }
        std::sort(kept.begin(), kept.end());
        ASSERT_EQ(kept.size(), list->count);
        for (uint32_t i = 0; i < list->count; ++i)
            EXPECT_EQ(kept[i], static_cast<const char *>(list->items[i]));
        VXListDestroy(list);
    }

    struct Record {
        int32_t number;
        char name[28];
    };

    void record_list() {
        VXList *list = VXListCreate(0, nullptr, sizeof(Record), 0);
        if (!list) {
            ++failed_;
            return;
        }
        std::vector<int32_t> kept;
        for (int32_t i = 0; i < 16; ++i) {
            Record r{};
            r.number = i;
            snprintf(r.name, sizeof r.name, "record %d", i);
            if (ok(VXListAdd(list, &r, nullptr))) kept.push_back(i);
        }
        ASSERT_EQ(kept.size(), list->count);
        for (uint32_t i = 0; i < list->count; ++i) {
            Record r;
            ASSERT_EQ(0, VXListGet(list, i, &r));
            EXPECT_EQ(kept[i], r.number);
        }
        VXListDestroy(list);
    }

    void log_lines() {
        for (int i = 0; i < 5; ++i) VXLogPrint(("work line " + std::to_string(i) + "\n").c_str());
    }

    void locale_lookups() {
        for (const char *tag : {"de-CH", "en_GB", "fr", "049"}) {
            VXLocaleEntry *entry = nullptr;
            ASSERT_EQ(0, VXLocaleFind(&entry, tag));
            ASSERT_NE(nullptr, entry) << tag;
            VXCollation *collation = nullptr;
            if (ok(VXLocaleLoadCollation(&collation, entry))) {
                EXPECT_NE(nullptr, collation);
                VXMemFree(collation);
            } else {
                EXPECT_EQ(nullptr, collation);
            }
        }
    }

    void api_calls() {
        char in[32], out[32];
        VXApiStrIn("Customer name (vsCustomerName)", "M\x81ller", in, sizeof in);
        EXPECT_STREQ("M\xFCller", in);
        EXPECT_EQ(7, VXApiInt("Count (viCount)", 7));
        VXApiStrOut("Result text (rsResultText)", out, 0, "Gr\374\337e", sizeof out);
        EXPECT_STREQ("Gr\201\341e", out);  // code page 850
        EXPECT_EQ(0, VXApiReturn(0));
    }
};

// In a new process, since API tracing reads its settings once per process.
TEST_P(HeapFault, EveryHeapRequestOfAWorkload) {
    EXPECT_IN_NEW_PROCESS([this] { workload_loop(); });
}

void Fault::workload_loop() {
    dir.write("vxapi.ini", "ApiFile=" + dir.windows("calls.log") + "\nApiLog=1\n");
    const Services full = full_start_up();
    ASSERT_EQ(0, Workload(dir).run());
    shut_down();
    int failed = 0, silent = 0;
    for (int n = 0;; ++n) {
        SCOPED_TRACE("heap request " + std::to_string(n));
        ASSERT_EQ(full, services_now(start_up()));
        seam_fail_after(SEAM_HEAP, n);
        const int failures = Workload(dir).run();
        const bool reached = seam_fail_after(SEAM_HEAP, -1) == -1;
        shut_down();
        if (!reached) {
            EXPECT_EQ(0, failures);
            break;
        }
        ++failed;
        // The one failure shows, once; or not at all where the request was
        // only an ini lookup index, whose lookups then answer from the scan
        // (the values the workload checks show that they still answer right).
        EXPECT_LE(failures, 1);
        silent += failures == 0;
        if (HasFailure()) break;
    }
    EXPECT_GT(failed, silent);
    expect_second_start_up(full);
}

INSTANTIATE_TEST_SUITE_P(Modes, HeapFault, testing::Values(pooled, plain, debug),
                         [](const testing::TestParamInfo<Allocator> &info) {
                             return std::string(info.param.name);
                         });

// ---- File writes ----

// What was written to a file since it held `before`, which it still begins
// with.
std::string added(const std::string &before, const std::string &now) {
    EXPECT_EQ(before, now.substr(0, before.size()));
    return now.substr(std::min(before.size(), now.size()));
}

// Matches `text` against the pieces (each a pattern of whole lines) in their
// order, with lines matching `other` anywhere between them.  A piece may be
// left out; returns how many were, or -1 when the text is not made of them
// (a line cut short, a piece out of place).
int pieces_left_out(const std::string &text, const std::vector<std::string> &pieces,
                    const std::string &other) {
    std::string pattern = "(?:" + other + ")*";
    for (const std::string &piece : pieces) pattern += "(" + piece + ")?(?:" + other + ")*";
    std::smatch match;
    if (!std::regex_match(text, match, std::regex(pattern))) return -1;
    int left_out = 0;
    for (size_t i = 1; i < match.size(); ++i) left_out += !match[i].matched;
    return left_out;
}

// A log line's prefix: the millisecond counter, the time stamp (hour and day
// padded with a blank to two places, milliseconds with high-resolution
// timing) and the thread id, each followed by a blank.
const char *const kLogPrefix =
    "[0-9]+ +[ 0-9][0-9]:[0-9]{2}:[0-9]{2}(?:\\.[0-9]{3})? [ 0-9][0-9]/[0-9]{2}/[0-9]{2} #[0-9]+ ";

// The write loops run with the log's lines prefixed (counter, time stamp,
// thread id) and without.
class WriteFault : public Fault, public testing::WithParamInterface<bool> {
protected:
    WriteFault() {
        prefixes_ = GetParam();
        configure(pooled);
    }
    std::string line(const std::string &text) const {
        return (prefixes_ ? kLogPrefix : "") + text + "\r\n";
    }
    void write_loop();
    void full_disk_loop();
};

// In a new process, since API tracing reads its settings once per process.
TEST_P(WriteFault, EveryWriteOfSavesLogLinesAndTraceLines) {
    EXPECT_IN_NEW_PROCESS([this] { write_loop(); });
}

void WriteFault::write_loop() {
    dir.write("vxapi.ini", "ApiFile=" + dir.windows("calls.log") + "\nApiLog=1\n");
    const std::string name = dir.windows("work.ini"), old_file = "[One]\r\nA=1\r\n";
    // A text goes to the log in one piece without a prefix, line by line
    // with one; lines of a piece are lost together.
    auto text_pieces = [&](const std::vector<std::string> &lines) {
        std::vector<std::string> pieces;
        for (const std::string &l : lines) pieces.push_back(line(l));
        if (prefixes_) return pieces;
        std::string whole;
        for (const std::string &piece : pieces) whole += piece;
        return std::vector<std::string>{whole};
    };
    // More than one write's worth: without a prefix, a piece written in
    // several writes.
    std::string long_text;
    std::vector<std::string> long_lines;
    for (int i = 0; i < 20; ++i) {
        long_text += "line " + std::to_string(i) + " of a long text " + std::string(40, '.') + "\n";
        long_lines.push_back("line " + std::to_string(i) + " of a long text \\.{40}");
    }
    const std::string traced_open = line("! VXFileOpen\\(.*work.ini : [0-9]+\\) = [^\r\n!]*");
    std::vector<std::string> log_pieces = {traced_open};
    for (const auto &lines : {std::vector<std::string>{"first line", "second line"}, long_lines})
        for (const std::string &piece : text_pieces(lines)) log_pieces.push_back(piece);
    for (const char *l : {"!     Count \\(viCount\\) -> 7", "!     return -5"})
        log_pieces.push_back(line(l));
    log_pieces.push_back(traced_open);
    const std::string error_line = line(">>? [^\r\n!]*");
    const std::vector<std::string> calls_pieces = {"!     Count \\(viCount\\) -> 7\r\n",
                                                   "!     return -5\r\n"};
    const Services full = full_start_up();
    shut_down();
    int failed = 0;
    for (int n = 0;; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        ASSERT_EQ(0, start_up());
        dir.write("work.ini", old_file);
        VXIniHandle ini{};
        ASSERT_EQ(0, VXIniOpen(&ini, name.c_str()));
        // Long enough to take the save several writes.
        ASSERT_EQ(0, VXIniSetValue(&ini, "One", "B", std::string(1500, 'b').c_str()));
        const std::string new_file = with_crlf(std::string(ini.text, ini.length));
        const std::string log = dir.read("test.log"), calls = dir.read("calls.log");
        const int events = seam_event_count();

        seam_fail_after(SEAM_WRITE, n);
        const int32_t saved = VXIniSave(&ini, name.c_str());
        VXLogPrint("first line\nsecond line\n");
        VXLogPrint(long_text.c_str());
        VXApiInt("Count (viCount)", 7);
        VXApiReturn(-5);
        VXFile file;  // traced in the log
        EXPECT_EQ(0, VXFileOpen(nullptr, nullptr, name.c_str(), nullptr, 0, &file));
        VXFileClose(file);
        const bool reached = seam_fail_after(SEAM_WRITE, -1) == -1;
        VXIniClose(&ini);

        // The old file, or the new one; never a temporary file left.
        if (saved == 0) {
            EXPECT_EQ(new_file, dir.read("work.ini"));
        } else {
            EXPECT_EQ(-1013, saved);
            EXPECT_EQ(old_file, dir.read("work.ini"));
        }
        for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tmp"))
                << entry.path();
        // Whole lines only; a piece the log lost is reported once.
        const std::string logged = added(log, dir.read("test.log"));
        const int lost = pieces_left_out(logged, log_pieces, error_line);
        EXPECT_LE(0, lost) << logged;
        EXPECT_EQ(lost, seam_event_count() - events);
        const std::string traced = added(calls, dir.read("calls.log"));
        const int lost_calls = pieces_left_out(traced, calls_pieces, "$^");
        EXPECT_LE(0, lost_calls) << traced;
        shut_down();
        if (!reached) {
            EXPECT_EQ(0, saved);
            EXPECT_EQ(0, lost + lost_calls);
            break;
        }
        ++failed;
        EXPECT_EQ(1, (saved != 0) + lost + lost_calls);  // the failure shows, once
        if (HasFailure()) break;
    }
    EXPECT_GT(failed, 0);
    expect_second_start_up(full);
}

// The lines of a log without their prefixes and with file handles as "H";
// a last line without its line end is marked torn.
std::vector<std::string> log_lines(const std::string &text) {
    static const std::regex prefix(std::string("^") + kLogPrefix), handle(" : [0-9]+\\)");
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        line = std::regex_replace(std::regex_replace(line, prefix, ""), handle, " : H)");
        lines.push_back(end == std::string::npos ? "torn: " + line : line);
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// Start-up's own lines (the traced opens of the locale file) are lost one at
// a time; start-up goes on as if nothing happened.
TEST_P(WriteFault, EveryWriteOfStartUp) {
    const Services full = full_start_up();
    shut_down();
    const std::vector<std::string> all = log_lines(dir.read("test.log"));
    ASSERT_FALSE(all.empty());
    int failed = 0;
    for (int n = 0;; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        const int events = seam_event_count();
        seam_fail_after(SEAM_WRITE, n);
        EXPECT_EQ(full, services_now(start_up()));
        const bool reached = seam_fail_after(SEAM_WRITE, -1) == -1;
        shut_down();
        const std::vector<std::string> lines = log_lines(dir.read("test.log"));
        if (!reached) {
            EXPECT_EQ(all, lines);
            break;
        }
        ++failed;
        // The same lines but one, reported once.
        ASSERT_EQ(all.size() - 1, lines.size());
        size_t same = 0;
        while (same < lines.size() && lines[same] == all[same]) ++same;
        EXPECT_TRUE(std::equal(lines.begin() + same, lines.end(), all.begin() + same + 1));
        EXPECT_EQ(1, seam_event_count() - events);
        if (HasFailure()) break;
    }
    EXPECT_GT(failed, 0);
}

// How many of `lines` (patterns of whole lines) `text` holds, from the first
// on; -1 when it holds anything else, such as a line cut short.
int lines_kept(const std::string &text, const std::vector<std::string> &lines) {
    std::string pattern;
    for (size_t k = 0; k <= lines.size(); ++k) {
        if (std::regex_match(text, std::regex(pattern))) return static_cast<int>(k);
        if (k < lines.size()) pattern += lines[k];
    }
    return -1;
}

// A disk that fills up after each byte of trace output in turn: the trace
// file and the log keep the lines that fitted, whole, and lose the rest.
TEST_P(WriteFault, TraceLinesOnAFullDiskStayWhole) {
    EXPECT_IN_NEW_PROCESS([this] { full_disk_loop(); });
}

void WriteFault::full_disk_loop() {
    dir.write("vxapi.ini", "ApiFile=" + dir.windows("calls.log") + "\nApiLog=1\n");
    const std::vector<std::string> traced_lines = {"!     Count \\(viCount\\) -> 7\r\n",
                                                   "!     return -5\r\n"};
    const std::vector<std::string> logged_lines = {line("!     Count \\(viCount\\) -> 7"),
                                                   line("!     return -5")};
    full_start_up();
    for (int64_t room = 0;; ++room) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        const std::string calls = dir.read("calls.log"), log = dir.read("test.log");
        seam_disk_space(room);
        VXApiInt("Count (viCount)", 7);
        VXApiReturn(-5);
        seam_disk_space(-1);
        const std::string traced = added(calls, dir.read("calls.log"));
        const std::string logged = added(log, dir.read("test.log"));
        const int kept = lines_kept(traced, traced_lines);
        EXPECT_LE(0, kept) << traced;
        EXPECT_LE(0, lines_kept(logged, logged_lines)) << logged;
        if (kept == 2 && lines_kept(logged, logged_lines) == 2) break;
        if (HasFailure()) break;
    }
    shut_down();
}

INSTANTIATE_TEST_SUITE_P(Log, WriteFault, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "WithPrefixes" : "WithoutPrefixes");
                         });

// ---- File opens ----

struct OpenCase {
    const char *name;
    int kind;          // how the open fails
    int32_t ini_code;  // what start-up gives when it is the kernel ini's
};

void PrintTo(const OpenCase &c, std::ostream *out) { *out << c.name; }

class OpenFault : public Fault, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFault, EveryOpenOfStartUp) {
    const Services full = full_start_up();
    shut_down();
    int failed = 0;
    for (int n = 0;; ++n) {
        SCOPED_TRACE("open " + std::to_string(n));
        seam_fail_after(SEAM_OPEN, n, GetParam().kind);
        Services s = services_now(start_up());
        if (seam_fail_after(SEAM_OPEN, -1, PLAT_FS_FAILED) != -1) {
            EXPECT_EQ(full, s);
            shut_down();
            break;
        }
        ++failed;
        Services expected = full;
        expected.result = s.result;
        if (s.result == 0) {
            // A search that went on to the next place, and found the file.
        } else if (s.result == GetParam().ini_code) {
            // No settings: every one at its default.
            EXPECT_EQ("VXDefault", s.section);
            EXPECT_EQ("", s.log_file);
            EXPECT_EQ(44, s.language);
            expected = s;
        } else if (s.result == -1032) {
            expected.log_file = "";
            expected.collation = false;  // no locale set-up after a failure
        } else if (s.result == -1074) {
            expected.collation = false;  // the locale without its collation
        } else {
            ADD_FAILURE() << "undocumented result " << s.result;
        }
        EXPECT_EQ(expected, s);
        shut_down();
        expect_second_start_up(full);
        if (HasFailure()) break;
    }
    EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OpenFault,
                         testing::Values(OpenCase{"NotFound", PLAT_FS_NOT_FOUND, -1031},
                                         OpenCase{"AccessDenied", PLAT_FS_ACCESS_DENIED, -1016},
                                         OpenCase{"TooManyFiles", PLAT_FS_TOO_MANY_FILES, -1018}),
                         [](const testing::TestParamInfo<OpenCase> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
