/*
 * Checks the API call trace end to end: which settings in vxapi.ini turn it on, how a line is
 * worded and cut, how texts are converted on their way in and out, and where lines end up. A case
 * usually writes vxapi.ini into the fixture's directory, then makes its calls in a child process,
 * where the first traced call reads the settings into vx_api. The settings must therefore be in
 * place before that call; a later change has no effect in the same child. Results are compared
 * through captured standard output, the trace file, the kernel log and the fields of vx_api, and
 * changes to kernel state end with the child.
 */
#include "lifecycle/api_trace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/files.h"
#include "core/kernel.h"
#include "core/lock.h"
#include "errors/errors.h"
#include "platform/seam.h"
#include "report/log.h"
#include "support/fifo_writer.h"
#include "support/kernel.h"
#include "support/stdout_capture.h"

using namespace std::string_literals;

namespace {

using Stdout = vxtest::StdoutCapture;

// The lowest free file descriptor: unchanged when no file was left open.
int free_descriptor() {
    // dup gives the lowest free number and the copy is closed at once, so the probe itself leaves
    // nothing open. A file left open between two probes would make the second one return a higher
    // number.
    int fd = dup(0);
    close(fd);
    return fd;
}

// Every case runs in a child process: the API settings are read once per
// process.
class ApiTrace : public vxtest::KernelTest {
protected:
    // Written by the parent, the file serves the children started after it, so the table-driven
    // tests call this once per row before in_child.
    void settings(const std::string &text) { dir.write("vxapi.ini", text); }
    void in_child(const std::function<void()> &body) { EXPECT_IN_CHILD(body); }
    std::string file(const std::string &name) { return dir.read(name); }
};

TEST_F(ApiTrace, NoSettingsFileTurnsTracingOff) {
    in_child([&] {
        // Both flags start at 1: tracing has to look on until the settings are read, and pending
        // says that this is still to be done. The first call below clears both, since there is no
        // file to read.
        EXPECT_EQ(1u, vx_api.tracing);
        EXPECT_EQ(1u, vx_api.pending);
        EXPECT_EQ(7, VXApiInt("Count (viCount)", 7));
        EXPECT_EQ(0u, vx_api.tracing);
        EXPECT_EQ(0u, vx_api.pending);

        settings("ApiConsole=1\n");  // too late: the settings were read
        Stdout out(dir.file("out.txt"));
        EXPECT_EQ(-3, VXApiReturn(-3));
        VXApiTrace("!     direct\n");
        EXPECT_EQ("", out.text());
        EXPECT_EQ(0u, vx_api.tracing);
    });
}

TEST_F(ApiTrace, ConsoleOffFormatsLinesAndWritesNothing) {
    settings("ApiConsole=0\n");
    in_child([&] {
        Stdout out(dir.file("out.txt"));
        EXPECT_EQ(5, VXApiInt("Count (viCount)", 5));
        char buffer[8];
        VXApiStrIn("Name (vsName)", "abc", buffer, sizeof buffer);
        // Taken before most of the checks: a failed expectation is reported on standard output,
        // which is still captured here, and would mix with the text under test.
        std::string written = out.text();
        // An "ApiConsole" line turns tracing on whatever its value; the value 0 keeps just the
        // console output off. The calls still have to convert and copy as usual.
        EXPECT_EQ(1u, vx_api.tracing);
        EXPECT_EQ(0u, vx_api.pending);
        EXPECT_EQ(0u, vx_api.console);
        EXPECT_EQ("", written);
        EXPECT_STREQ("abc", buffer);
        // Counting the directory's entries shows that no trace or log file was made on the side.
        int files = 0;
        for (auto &entry : std::filesystem::directory_iterator(dir.path())) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(2, files);  // vxapi.ini and out.txt
    });
}

TEST_F(ApiTrace, WritesEveryKindOfLine) {
    settings("ApiConsole=1\n");
    in_child([&] {
        Stdout out(dir.file("out.txt"));
        char buffer[16];
        char result[16];
        VXApiStrIn("Customer name (vsCustomerName)", "Smith", buffer, sizeof buffer);
        // All 32 bits set is -1 as a signed number, and the trace must show it in that form while
        // the value itself comes back unchanged.
        int32_t all_set = static_cast<int32_t>(0xFFFFFFFFu);
        int32_t returned = VXApiInt("Buffer length (viBufferLength)", all_set);
        VXApiStrOut("Result text (rsResultText)", result, 0, "done", sizeof result);
        // The filling proves that a null text is not just skipped: the trace shows <NULL>, and the
        // buffer must be turned into an empty text.
        memset(buffer, 'x', sizeof buffer);
        VXApiStrIn("Missing (vsMissing)", nullptr, buffer, sizeof buffer);
        int32_t code = VXApiReturn(-1010);
        // A direct line is passed on as given: no prefix or arrow is added, and just its "\n"
        // becomes CR LF.
        VXApiTrace("! a line of the host's own\n");
        std::string written = out.text();
        EXPECT_EQ(
            "!     Customer name (vsCustomerName) -> 'Smith'\r\n"
            "!     Buffer length (viBufferLength) -> -1\r\n"
            "!     Result text (rsResultText) <- 'done'\r\n"
            "!     Missing (vsMissing) -> '<NULL>'\r\n"
            "!     return -1010\r\n"
            "! a line of the host's own\r\n",
            written);
        EXPECT_EQ(all_set, returned);
        EXPECT_EQ(-1010, code);
        EXPECT_STREQ("", buffer);
        EXPECT_STREQ("done", result);
    });
}

TEST_F(ApiTrace, TextsAreCutToTheBufferAndTracedWhole) {
    settings("ApiConsole=1\n");
    in_child([&] {
        Stdout out(dir.file("out.txt"));
        char buffer[8];
        memset(buffer, '#', sizeof buffer);
        // A size of 5 leaves room for four characters and the NUL, so "0123" arrives, and the '#'
        // at index 5 must survive.
        VXApiStrIn("Code (vsCode)", "0123456789", buffer, 5);
        std::string in = buffer;
        EXPECT_EQ('#', buffer[5]);
        VXApiStrIn("Code (vsCode)", "xyz", buffer + 6, 0);  // no room: nothing written
        EXPECT_EQ('#', buffer[6]);

        // A null destination is allowed whatever the size says; the text is still traced.
        VXApiStrOut("Result (rsResult)", nullptr, 0, "to nobody", 40);
        memset(buffer, '#', sizeof buffer);
        VXApiStrOut("Result (rsResult)", buffer, 0, "no room", 0);
        EXPECT_EQ('#', buffer[0]);
        // A size of 4 takes "abc" and the NUL, while the trace keeps all eight characters.
        VXApiStrOut("Result (rsResult)", buffer, 0, "abcdefgh", 4);
        // Copied out because the next call writes to the same buffer.
        std::string handed = buffer;
        VXApiStrOut("Result (rsResult)", buffer, 0, nullptr, sizeof buffer);
        std::string empty = buffer;
        std::string written = out.text();
        EXPECT_EQ("0123", in);
        EXPECT_EQ("abc", handed);
        EXPECT_EQ("", empty);
        EXPECT_EQ(
            "!     Code (vsCode) -> '0123456789'\r\n"
            "!     Code (vsCode) -> 'xyz'\r\n"
            "!     Result (rsResult) <- 'to nobody'\r\n"
            "!     Result (rsResult) <- 'no room'\r\n"
            "!     Result (rsResult) <- 'abcdefgh'\r\n"
            "!     Result (rsResult) <- '<NULL>'\r\n",
            written);
    });
}

TEST_F(ApiTrace, LongLabelsAndTextsAreCut) {
    settings("ApiConsole=1\n");
    in_child([&] {
        const std::string label(190, 'L'), text(300, 't');
        Stdout out(dir.file("out.txt"));
        char buffer[400];
        // Label and text both exceed what a trace line takes, but the buffer of 400 has room for
        // all 300 characters, so cutting the trace must not cut the data.
        VXApiStrIn(label.c_str(), text.c_str(), buffer, sizeof buffer);
        EXPECT_EQ(text, buffer);  // the buffer itself is not cut to 99
        VXApiStrOut(label.c_str(), buffer, 0, text.c_str(), sizeof buffer);
        // The doubled label has 380 characters. After the six of "!" and the blanks, 193 of them
        // fill the head's 199, so arrow and value are lost, yet the line still ends with CR LF.
        VXApiInt((label + label).c_str(), 12345);
        // A null label counts as an empty one: the five blanks after "!" are followed directly by
        // the blank of the arrow.
        VXApiStrIn(nullptr, "x", buffer, sizeof buffer);
        VXApiInt(nullptr, 1);
        std::string written = out.text();
        // "!", five blanks and the label make 196 characters: the arrow still
        // fits, its quote does not.
        const std::string head_in = "!     " + label + " ->", head_out = "!     " + label + " <-";
        ASSERT_EQ(199u, head_in.size());
        EXPECT_EQ(head_in + std::string(99, 't') + "'\r\n" +       //
                      head_out + std::string(99, 't') + "'\r\n" +  //
                      "!     " + std::string(193, 'L') + "\r\n" +  //
                      "!      -> 'x'\r\n" +                        //
                      "!      -> 1\r\n",
                  written);
    });
}

// Shared by the two conversion tests. For texts taken in, kernel is the text the caller passes,
// expected is what the buffer receives, and language is not used.
struct OemCase {
    const char *ini;       // settings of the kernel ini
    uint16_t language;     // of the call
    const char *kernel;    // the kernel's text
    uint16_t size;         // of the caller's buffer
    const char *expected;  // what the caller receives
};

// Texts handed out are reduced to plain letters under a no-diacritics set
// and translated into the OEM character set; the trace shows the kernel's
// text.
TEST_F(ApiTrace, TextsHandedOutAreInTheOemCharacterSet) {
    // The language of the call comes first, and 0 falls back to the ini's Language: 49 turns \xFC
    // into "ue", 44 into plain "u". The size applies after the conversion, so "Mueller" in a
    // buffer of 4 becomes "Mue". The literal with \xDF is split because a hex escape would
    // otherwise swallow the "e" behind it.
    const OemCase cases[] = {
        {"OemCharacterSet=Ascii\n", 49, "M\xFCller", 16, "Mueller"},
        {"OemCharacterSet=Ascii\nLanguage=49\n", 0, "M\xFCller", 16, "Mueller"},
        {"OemCharacterSet=Ascii\nLanguage=49\n", 44, "M\xFCller", 16, "Muller"},
        {"OemCharacterSet=Ascii\n", 0, "M\xFCller", 16, "Muller"},
        {"OemCharacterSet=Ascii\n", 49, "M\xFCller", 4, "Mue"},
        {"OemCharacterSet=Ascii\n", 49,
         "Stra\xDF"
         "e",
         16, "Strasse"},
        {"OemCharacterSet=Dos\n", 49, "M\xFCller", 16, "M\x81ller"},
        {"OemCharacterSet=Dos\n", 49, "M\xFCller", 3, "M\x81"},
        {"OemCharacterSet=Ansi\n", 49, "M\xFCller", 16, "M\xFCller"},
        {"", 49, "M\xFCller", 16, "M\xFCller"},
    };
    settings("ApiConsole=1\n");
    for (const OemCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ini << c.language << " " << c.kernel);
        in_child([&] {
            // The character set comes from the kernel ini, so the kernel has to be started before
            // the text is handed out.
            ASSERT_EQ(0, start("[TEST]\n"s + c.ini));
            Stdout out(dir.file("out.txt"));
            char buffer[16];
            memset(buffer, '#', sizeof buffer);
            VXApiStrOut("Name (rsName)", buffer, c.language, c.kernel, c.size);
            std::string written = out.text();
            EXPECT_STREQ(c.expected, buffer);
            // The line holds the unconverted text in full, even in the rows where the caller's
            // buffer takes two or three characters.
            EXPECT_EQ("!     Name (rsName) <- '"s + c.kernel + "'\r\n", written);
        });
    }
}

// Texts taken in are translated from the OEM character set; the trace shows
// them as the caller passed them.
TEST_F(ApiTrace, TextsTakenInAreTranslatedFromTheOemCharacterSet) {
    // The reduction to plain letters works outwards only: under Ascii an incoming \xFC stays as it
    // is. Under Dos, \x81 becomes \xFC one for one, so a size of 3 holds "M\xFC" and the NUL.
    const OemCase cases[] = {
        {"OemCharacterSet=Dos\n", 0, "M\x81ller", 16, "M\xFCller"},
        {"OemCharacterSet=Dos\n", 0, "M\x81ller", 3, "M\xFC"},
        {"OemCharacterSet=Ascii\n", 0, "M\xFCller", 16, "M\xFCller"},  // Windows-1252 already
        {"", 0, "M\xFCller", 16, "M\xFCller"},
    };
    settings("ApiConsole=1\n");
    for (const OemCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ini << c.kernel);
        in_child([&] {
            ASSERT_EQ(0, start("[TEST]\n"s + c.ini));
            Stdout out(dir.file("out.txt"));
            char buffer[16];
            VXApiStrIn("Name (vsName)", c.kernel, buffer, c.size);
            std::string written = out.text();
            EXPECT_STREQ(c.expected, buffer);
            EXPECT_EQ("!     Name (vsName) -> '"s + c.kernel + "'\r\n", written);
        });
    }
}

// A buffer inside the text taken in: the empty text written into it first
// cuts the text there, as it always has, whatever loop copies it.
TEST_F(ApiTrace, TextTakenInIsCutWhereTheBufferLiesInIt) {
    // With the buffer at 3, the first NUL lands on the "d" and leaves "abc" to copy; a size of 2
    // then takes "a". With the buffer at 8 it lands on the text's own NUL and changes nothing.
    // With the text at 3 and the buffer at 0, the two overlap but the text is not cut, so the copy
    // must keep all eight characters.
    struct Case {
        size_t text, buffer;  // places in one block of memory
        uint16_t size;
        const char *expected;
    } const cases[] = {
        {0, 0, 16, ""},           {0, 3, 16, "abc"},      {0, 3, 2, "a"},
        {3, 0, 16, "abcdefgh"},   {0, 8, 16, "abcdefgh"}, {0, 9, 16, "abcdefgh"},
        {0, 70, 255, "abcdefgh"}, {0, 5, 255, "abcde"},
    };
    in_child([&] {
        ASSERT_EQ(0, start("[TEST]\n"));
        for (const Case &c : cases) {
            // The furthest place a row may reach is 70 + 255 = 325, inside the 400 bytes.
            char memory[400] = {};
            // Nine bytes: the eight letters and their NUL.
            memcpy(memory + c.text, "abcdefgh", 9);
            VXApiStrIn("Name (vsName)", memory + c.text, memory + c.buffer, c.size);
            EXPECT_STREQ(c.expected, memory + c.buffer) << c.text << " " << c.buffer;
        }
    });
}

struct FileCase {
    const char *settings;
    const char *existing;  // content of calls.log before the first line, or null
    const char *before;    // what the first line finds in front of it
    uint32_t mode;         // the trace file mode after reading
};

TEST_F(ApiTrace, TraceFileGetsEveryLineWithAnOpenOfItsOwn) {
    // A plain name starts the file anew with the first line, while "+" or ">" in front keeps what
    // is there; ">" also adds VXFILE_WRITEONLY to the mode. The key is matched without regard to
    // case, and blanks after the name are dropped. When a later "ApiFile" line wins, its choice of
    // keeping or starting anew wins too.
    const FileCase cases[] = {
        {"ApiFile=calls.log\n", "old line\r\n", "", VXFILE_APPEND},
        {"ApiFile=calls.log\n", nullptr, "", VXFILE_APPEND},
        {"ApiFile=calls\n", "old line\r\n", "", VXFILE_APPEND},  // extension "log" added
        {"ApiFile=+calls.log\n", "old line\r\n", "old line\r\n", VXFILE_APPEND},
        {"ApiFile=+calls.log\n", nullptr, "", VXFILE_APPEND},
        {"ApiFile=>calls.log\n", "old line\r\n", "old line\r\n", VXFILE_WRITEONLY | VXFILE_APPEND},
        {"apifile=calls.log \t\r\n", "old line\r\n", "", VXFILE_APPEND},
        // The last "ApiFile" line decides.
        {"ApiFile=other.log\nApiFile=+calls.log\n", "old line\r\n", "old line\r\n", VXFILE_APPEND},
        {"ApiFile=+calls.log\nApiFile=calls.log\n", "old line\r\n", "", VXFILE_APPEND},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.settings);
        settings(c.settings);
        // Clears what the previous row left, so that a row with a null existing really begins
        // without the file.
        std::filesystem::remove(dir.file("calls.log"));
        if (c.existing) dir.write("calls.log", c.existing);
        in_child([&] {
            const std::string name = "calls.log";
            // Taken before the first traced call, as the reference for the check that no line
            // leaves its file open.
            const int free_fd = free_descriptor();
            VXApiInt("First (viFirst)", 1);
            EXPECT_EQ(std::string(c.before) + "!     First (viFirst) -> 1\r\n", file(name));
            EXPECT_EQ(c.mode, vx_api.file_mode);
            // The name is kept as a full path, not as written in the settings.
            EXPECT_EQ(dir.windows(name), vx_api.file);
            VXApiReturn(0);
            EXPECT_EQ(std::string(c.before) + "!     First (viFirst) -> 1\r\n!     return 0\r\n",
                      file(name));
            EXPECT_EQ(free_fd, free_descriptor());  // closed after each line

            // Removed between two lines: the next line makes it anew.
            std::filesystem::remove(dir.file(name));
            // No "old line" or earlier trace line may come back: starting anew or keeping was
            // decided at the first line, and later opens simply create a missing file.
            VXApiReturn(1);
            EXPECT_EQ("!     return 1\r\n", file(name));
        });
    }
}

TEST_F(ApiTrace, TraceFileThatCannotBeOpenedTurnsFileOutputOff) {
    settings("ApiFile=missing\\dir\\calls.log\nApiConsole=1\n");
    in_child([&] {
        Stdout out(dir.file("out.txt"));
        EXPECT_EQ(1, VXApiInt("First (viFirst)", 1));
        // The failed open empties the name, and an empty name means no file output for the rest of
        // the process.
        EXPECT_STREQ("", vx_api.file);
        dir.mkdir("missing/dir");  // there now, but output stays off
        EXPECT_EQ(2, VXApiInt("Second (viSecond)", 2));
        char buffer[8];
        VXApiStrIn("Text (vsText)", "abc", buffer, sizeof buffer);
        std::string written = out.text();
        EXPECT_EQ(
            "!     First (viFirst) -> 1\r\n!     Second (viSecond) -> 2\r\n"
            "!     Text (vsText) -> 'abc'\r\n",
            written);
        EXPECT_FALSE(dir.exists("missing/dir/calls.log"));
        EXPECT_STREQ("abc", buffer);
        // Losing the file does not end tracing, as the console still receives each line.
        EXPECT_EQ(1u, vx_api.tracing);
    });
}

struct SettingsCase {
    // A std::string because some texts hold a NUL, which would end a plain C string early.
    std::string text;
    // The values expected in vx_api after the first call. tracing is 1 once a known setting is
    // found, even one set to 0.
    uint32_t tracing, console, log;
};

TEST_F(ApiTrace, ReadsAnySettingsFileWithoutFault) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::string noise;
    std::mt19937 random(7);
    while (noise.size() < 65536) noise += static_cast<char>(random());
    std::string ten_mb;
    while (ten_mb.size() < 10 * 1024 * 1024)
        ten_mb += "Unknown=1 and some more text to fill the line\n";
    // A key counts only at the start of a line with "=" directly behind it. Lines are taken in
    // pieces of 99 characters: after 99 "x" the next piece is "ApiLog=1" and counts, after 98 it
    // is "piLog=1" and does not. In the row of 5000, 50 pieces use 4950, so "ApiLog=1" follows 50
    // more "x" in its piece and is ignored.
    const SettingsCase cases[] = {
        {"ApiConsole=1\n", 1, 1, 0},
        {"ApiLog=yes\r\n", 1, 0, 1},
        {"ApiLog=0\nApiConsole=on", 1, 1, 0},  // no line end
        {"apiconsole=1\nAPILOG=Yes\n", 1, 1, 1},
        {"ApiConsole=1\nApiConsole=0\n", 1, 0, 0},
        {"ApiConsole=1 \t\x01\n", 1, 1, 0},
        {" ApiConsole=1\nApiConsole =1\nApiConsole\n", 0, 0, 0},
        {"Other=1\n[ApiConsole]\n; ApiLog=1\n", 0, 0, 0},
        {"", 0, 0, 0},
        {"ApiCon\0sole=1\nApiLog=1\n"s, 1, 0, 1},  // the NUL ends that line's text
        {"ApiLog=1\0\nApiConsole=1\n"s, 1, 1, 1},
        {std::string(5000, 'x') + "ApiLog=1\nApiConsole=1\n", 1, 1, 0},
        // 99 characters make a line: the piece behind them is a line of its own.
        {std::string(99, 'x') + "ApiLog=1\n", 1, 0, 1},
        {std::string(98, 'x') + "ApiLog=1\n", 0, 0, 0},
        {ten_mb + "ApiConsole=1\n", 1, 1, 0},
        {ten_mb, 0, 0, 0},
        {noise + "\nApiLog=1\n", 1, 0, 1},
    };
    for (const SettingsCase &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        settings(c.text);
        in_child([&] {
            Stdout out(dir.file("out.txt"));
            VXApiInt("Count (viCount)", 3);
            std::string written = out.text();
            EXPECT_EQ(0u, vx_api.pending);
            EXPECT_EQ(c.tracing, vx_api.tracing);
            EXPECT_EQ(c.console, vx_api.console);
            EXPECT_EQ(c.log, vx_api.log);
            // Output is expected for the console alone: no kernel is started here, so "ApiLog"
            // shows in the field but has no log to write to.
            EXPECT_EQ(c.console ? "!     Count (viCount) -> 3\r\n" : "", written);
        });
    }
}

#if defined(__unix__)
// A FIFO as the settings file opens without waiting: without a writer it is
// empty; written and closed, it is read line by line as a stream.  A
// regression would hang, hence the watchdog.
TEST_F(ApiTrace, ASettingsFileThatIsAFifoIsReadAsAStreamOnLinux) {
    ASSERT_EQ(0, mkfifo(dir.file("vxapi.ini").c_str(), 0600));
    // No writer exists in this child, so the read meets the end at once and the result is the same
    // as with no settings file.
    EXPECT_IN_CHILD([] {
        EXPECT_EQ(3, VXApiInt("Count (viCount)", 3));
        EXPECT_EQ(0u, vx_api.pending);
        EXPECT_EQ(0u, vx_api.tracing);
    });
    EXPECT_IN_CHILD([this] {
        // A reader of its own keeps the written text in the FIFO.
        int keep = open(dir.file("vxapi.ini").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(keep, 0);
        // Opened after the reader, because opening a FIFO for writing waits until some reader has
        // it open.
        int writer = open(dir.file("vxapi.ini").c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        const std::string text = "ApiConsole=0\r\nApiLog=1\r\n";
        ASSERT_EQ(static_cast<ssize_t>(text.size()), write(writer, text.data(), text.size()));
        // Closed before the settings are read: with a writer still open, the end of the text would
        // not be seen.
        close(writer);
        VXApiInt("Count (viCount)", 3);
        EXPECT_EQ(1u, vx_api.tracing);
        EXPECT_EQ(0u, vx_api.console);
        EXPECT_EQ(1u, vx_api.log);
        close(keep);
    });
}
#endif

#if defined(__unix__)
// A FIFO as the settings file is read with a bound: a writer that sends
// nothing for the idle limit (shortened here), or more than 16 MiB, makes
// the whole file refused, whatever it sent before.
TEST_F(ApiTrace, ASettingsFileThatIsAFifoIsReadWithABoundOnLinux) {
    ASSERT_EQ(0, mkfifo(dir.file("vxapi.ini").c_str(), 0600));
    for (bool endless : {false, true}) {
        in_child([&] {
            vxtest::FifoWriter writer(dir.file("vxapi.ini"));
            ASSERT_TRUE(writer.ok());
            // Valid settings go first on purpose. If the part received before the refusal were
            // used, console and log would be 1 below.
            ASSERT_TRUE(writer.write_text("ApiConsole=1\nApiLog=1\n"));
            if (endless)
                writer.send_forever();
            else
                seam_whole_read_idle(100);
            Stdout out(dir.file("out.txt"));
            EXPECT_EQ(3, VXApiInt("Count (viCount)", 3));
            writer.stop();
            EXPECT_EQ("", out.text());
            EXPECT_EQ(0u, vx_api.tracing);
            EXPECT_EQ(0u, vx_api.console);
            EXPECT_EQ(0u, vx_api.log);
            // The code tells the two refusals apart: -1008 for too much data, -1012 for a writer
            // that stays silent.
            EXPECT_EQ(endless ? -1008 : -1012, vx_thread_state()->last_code);
        });
    }
}
#endif

TEST_F(ApiTrace, ASettingsFileOf4GiBOrMoreIsRefused) {
    settings("ApiConsole=1\n");
    // A sparse file has the size without filling the disk. The extra 5 bytes matter: cut to 32
    // bits, the size would be 5 and pass for a tiny file.
    if (!dir.sparse("vxapi.ini", (uint64_t{4} << 30) + 5)) GTEST_SKIP() << "no sparse files here";
    in_child([] {
        VXApiInt("Count (viCount)", 3);
        EXPECT_EQ(0u, vx_api.tracing);
        EXPECT_EQ(0u, vx_api.console);
        EXPECT_EQ(-1008, vx_thread_state()->last_code);
    });
}

TEST_F(ApiTrace, BeforeStartupResetsTheStateOnceAndFindsTheFileAsNamedOrAlongPath) {
    dir.mkdir("path");
    dir.write("path/vxapi.ini", "ApiLog=1\nApiFile=+" + dir.windows("calls.log") + "\n");
    // Set in the parent so that the child inherits it.
    setenv("PATH", dir.file("path").c_str(), 1);
    in_child([&] {
        // The reset empties HomeDir, so the file is searched as named in the
        // current directory, then along PATH.
        vx_copy(vx_start.home_dir, dir.windows("path").c_str());
        // This and home_dir are set to values that the reset must clear; left at their defaults,
        // they could not show that it ran.
        vx_settings.log_errors = 1;
        seam_capture_output(1);
        Stdout out(dir.file("out.txt"));
        VXApiInt("First (viFirst)", 1);
        EXPECT_STREQ("", vx_start.home_dir);
        EXPECT_EQ(0u, vx_settings.log_errors);
        EXPECT_EQ(1u, vx_api.log);
        EXPECT_EQ(dir.windows("calls.log"), vx_api.file);

        // Later lines only create and delete the per-start locks.
        vx_copy(vx_start.home_dir, "Z:\\kept");
        // Checked before and after the second line: locks made for one line must be gone when it
        // ends, since the kernel has not been started.
        EXPECT_EQ(0u, vx_log_lock.created);
        EXPECT_EQ(0u, vx_errors_ready);
        VXApiReturn(0);
        EXPECT_STREQ("Z:\\kept", vx_start.home_dir);
        EXPECT_EQ(0u, vx_log_lock.created);
        EXPECT_EQ(0u, vx_files_lock.created);
        EXPECT_EQ(0u, vx_errors_ready);
        // Read through the settings call, which must not report the log trace as on before
        // start-up.
        EXPECT_EQ(0, VXKernelSettings()->log_trace);

        // "ApiLog" reaches no log before start-up: none is open, console and
        // debugger output are off.
        EXPECT_EQ("", out.text());
        EXPECT_STREQ("", seam_debug_output());
        EXPECT_EQ("!     First (viFirst) -> 1\r\n!     return 0\r\n", file("calls.log"));
    });
}

TEST_F(ApiTrace, SettingsFileInTheCurrentDirectoryComesFirst) {
    dir.mkdir("path");
    dir.write("path/vxapi.ini", "ApiLog=1\n");
    settings("ApiConsole=0\n");
    setenv("PATH", dir.file("path").c_str(), 1);
    in_child([&] {
        VXApiInt("First (viFirst)", 1);
        // A tracing value of 1 shows that the current directory's file was read, and a log value
        // of 0 that the one along PATH was not added to it.
        EXPECT_EQ(1u, vx_api.tracing);
        EXPECT_EQ(0u, vx_api.log);
    });
}

TEST_F(ApiTrace, LinesGoToTheLogOfAStartedKernel) {
    settings("ApiLog=1\n");
    in_child([&] {
        ASSERT_EQ(0, start("[TEST]\nLogFile=test.log\nLogThreadId=1\n"));
        VXApiInt("Count (viCount)", 3);
        VXApiReturn(0);
        // Before start-up a line removes its locks again; here they belong to the running kernel,
        // and removing them would break its later log and error calls.
        EXPECT_EQ(1u, vx_log_lock.created);  // the kernel's locks stay
        EXPECT_EQ(1u, vx_errors_ready);
        VXShutdown(0);
        char id[32];
        // Both lines came from this same thread, so its id is the prefix that LogThreadId=1 puts
        // in front of them.
        VXThreadIdText(id);
        EXPECT_EQ(std::string(id) + " !     Count (viCount) -> 3\r\n" + id + " !     return 0\r\n",
                  log());
    });
}

TEST_F(ApiTrace, FailedDeleteOfANewTraceFileIsReported) {
    settings("ApiFile=calls.log\n");
    in_child([&] {
        // There is no calls.log yet, so deleting the old one before the first line fails. With
        // LogErrors=1 that is logged, but it must not stop the trace file from being created and
        // written.
        ASSERT_EQ(0, start("[TEST]\nLogFile=test.log\nLogErrors=1\n"));
        VXApiInt("Count (viCount)", 3);
        VXShutdown(0);
        EXPECT_EQ("> Could not delete file (" + dir.windows("calls.log") + ")\r\n", log());
        EXPECT_EQ("!     Count (viCount) -> 3\r\n", file("calls.log"));
    });
}

TEST_F(ApiTrace, BeforeAttachConvertsButTracesNothing) {
    settings("ApiConsole=1\n");
    in_child([&] {
        // The reason codes are those of a Windows library entry: 0 for process detach, 1 for
        // process attach.
        VXLibraryEntry(nullptr, 0, nullptr);
        Stdout out(dir.file("out.txt"));
        char buffer[8];
        VXApiStrIn("Text (vsText)", "abc", buffer, sizeof buffer);
        EXPECT_EQ(4, VXApiInt("Count (viCount)", 4));
        std::string detached = out.text();
        EXPECT_EQ("", detached);
        EXPECT_STREQ("abc", buffer);
        EXPECT_EQ(1u, vx_api.pending);  // nothing was read yet

        VXLibraryEntry(nullptr, 1, nullptr);
        // A capture file of its own, so the text compared below begins with the first line after
        // the attach.
        Stdout again(dir.file("out2.txt"));
        VXApiInt("Count (viCount)", 5);
        EXPECT_EQ("!     Count (viCount) -> 5\r\n", again.text());
    });
}

// Eight threads trace at once, before start-up and with the kernel started:
// every line reaches the file whole, each thread's in its own order.
class ApiTraceThreads : public ApiTrace, public testing::WithParamInterface<bool> {};

TEST_P(ApiTraceThreads, WriteWholeLinesOnly) {
    settings("ApiFile=calls.log\n");
    in_child([&] {
        if (GetParam()) {
            ASSERT_EQ(0, start("[TEST]\n"));
        }
        // The first line reads the settings and, before start-up, resets the
        // kernel state, which the conversions of other threads read.
        VXApiReturn(0);
        const int threads = 8, lines = 200;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; t++) {
            // t is captured by value, as the loop goes on changing it while the threads run.
            workers.emplace_back([t] {
                const std::string label = "Thread " + std::to_string(t) + " (viThread)";
                char buffer[8];
                for (int i = 0; i < lines; i++) {
                    // Odd numbers go out as integers and even ones as texts, so both kinds of line
                    // compete for the file; the check below expects quotes around the even ones.
                    if (i % 2)
                        VXApiInt(label.c_str(), i);
                    else
                        VXApiStrIn(label.c_str(), std::to_string(i).c_str(), buffer, sizeof buffer);
                }
            });
        }
        for (std::thread &w : workers) w.join();
        EXPECT_EQ(dir.windows("calls.log"), vx_api.file);
        // The number expected next from each thread. Lines of different threads may mix freely,
        // but within a thread a lost, doubled or swapped line breaks the count.
        std::vector<int> next(threads, 0);
        std::istringstream in(file("calls.log"));
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        // Written before the workers began, so it must come first. getline removes just the "\n",
        // which is why the "\r" stays in the comparison.
        ASSERT_EQ("!     return 0\r", line);
        int count = 0;
        while (std::getline(in, line)) {
            ++count;
            int t = -1;
            ASSERT_EQ(1, sscanf(line.c_str(), "!     Thread %d ", &t)) << line;
            ASSERT_TRUE(t >= 0 && t < threads) << line;
            const int i = next[t]++;
            const std::string value = std::to_string(i);
            ASSERT_EQ("!     Thread " + std::to_string(t) + " (viThread) -> " +
                          (i % 2 ? value : "'" + value + "'") + "\r",
                      line);
        }
        // 8 threads with 200 lines each make 1600. The order check alone would miss lines lost at
        // the end of a thread's run.
        EXPECT_EQ(threads * lines, count);
    });
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfterStartup, ApiTraceThreads, testing::Bool());

}  // namespace
