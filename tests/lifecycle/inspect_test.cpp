// The read-only views of start-up's log and data-directory state.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/kernel.h"
#include "vxrt.h"

namespace {

using vxtest::KernelTest;

class Inspect : public KernelTest {};

TEST_F(Inspect, LogAsStartupSetItUp) {
    // The name app is given without an extension or directory, and the status shows the full path
    // of app.log. LogThreadId and LogMillisecs come back as two bits of one options word, console
    // and debugger as flags of their own.
    ASSERT_EQ(0, start("[TEST]\nLogFile=app\nLogThreadId=1\nLogMillisecs=1\nLogDebugger=1\n",
                       VXSTART_CONSOLE_ON));
    VXLogInfo info;
    VXLogStatus(&info);
    EXPECT_EQ(dir.windows("app.log"), info.file);
    EXPECT_EQ(VXLOG_THREADID | VXLOG_MILLISECS, info.options);
    EXPECT_EQ(1u, info.console);
    EXPECT_EQ(1u, info.debugger);

    VXShutdown(0);
    VXLogStatus(&info);
    EXPECT_STREQ("", info.file);  // closed by the final shutdown
    EXPECT_EQ(0u, info.console);
}

TEST_F(Inspect, NoLogFile) {
    ASSERT_EQ(0, start("[TEST]\n"));
    VXLogInfo info;
    VXLogStatus(&info);
    EXPECT_STREQ("", info.file);
    EXPECT_EQ(0u, info.options);
    VXLogStatus(nullptr);  // ignored
}

TEST_F(Inspect, LogFileNameIsWholeWhileAnotherThreadOpensLogs) {
    ASSERT_EQ(0, start("[TEST]\nLogFile=a\n"));
    // The two paths differ in length, so a copy taken halfway through a change would equal neither
    // of them.
    const std::string a = dir.windows("a.log"), b = dir.windows("a-much-longer-name.log");
    std::atomic<bool> done{false};
    std::thread opener([&] {
        for (int i = 0; i < 2000; ++i) VXLogOpen(i % 2 ? "a" : "a-much-longer-name");
        done = true;
    });
    std::string torn;
    // The body runs at least once even if the opener has already finished. The first mixed name is
    // kept and checked after the join, so a failure is reported once and not on each pass.
    do {
        VXLogInfo info;
        VXLogStatus(&info);
        if (info.file != a && info.file != b && torn.empty()) torn = info.file;
    } while (!done);
    opener.join();
    EXPECT_EQ("", torn);
}

TEST_F(Inspect, DataDirectoriesInListOrder) {
    dir.mkdir("d1");
    dir.mkdir("d2");
    ASSERT_EQ(0, start("[TEST]\nDataDir=d1\n+d2\n"));
    // The null check has to stop the test here, because comparing a std::string with a null char
    // pointer is undefined.
    ASSERT_NE(nullptr, VXDataDirEntry(0));
    EXPECT_EQ(dir.windows("d1"), VXDataDirEntry(0));
    EXPECT_EQ(dir.windows("d2"), VXDataDirEntry(1));
    EXPECT_EQ(nullptr, VXDataDirEntry(2));
    VXShutdown(0);
    EXPECT_EQ(nullptr, VXDataDirEntry(0));
}

TEST_F(Inspect, OemCharacterSet) {
    EXPECT_EQ(VXCHARSET_ANSI, VXCharsetOem());
    ASSERT_EQ(0, start("[TEST]\nOemCharacterSet=Ebcdic\n"));
    EXPECT_EQ(VXCHARSET_EBCDIC, VXCharsetOem());
}

// The example locale file of the charset tests: six locales, English for
// the United States first, then for Great Britain.
std::string example_locale_file() {
    // The data file is found relative to this source file's path as the compiler was given it, not
    // relative to the test directory, which is where the copy goes.
    std::string here = __FILE__;
    std::ifstream in(here.substr(0, here.rfind('/')) + "/../charset/data/vxlcl.dat",
                     std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(Inspect, LocaleIndexAndCurrentLocale) {
    // Before start-up both lookups answer null.
    EXPECT_EQ(nullptr, VXLocaleCurrent());
    EXPECT_EQ(nullptr, VXLocaleIndexEntry(0));  // not loaded yet
    dir.write("vxlcl.dat", example_locale_file());
    ASSERT_EQ(0, start("[TEST]\nProgDir=" + dir.windows() + "\nLocale=en_gb\n"));

    const VXLocale *current = VXLocaleCurrent();
    ASSERT_NE(nullptr, current);
    ASSERT_NE(nullptr, current->entry);
    EXPECT_STREQ("English (Great Brit", current->entry->name);  // cut to 19 characters
    VXLocaleCodes codes;
    ASSERT_EQ(1, VXLocaleEntryCodes(current->entry, &codes));
    EXPECT_STREQ("en", codes.language2);
    EXPECT_STREQ("eng", codes.language3);
    EXPECT_STREQ("GB", codes.country2);
    EXPECT_STREQ("GBR", codes.country3);

    const VXLocaleEntry *first = VXLocaleIndexEntry(0);
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("English (United Sta", first->name);
    EXPECT_EQ(current->entry, VXLocaleIndexEntry(1));
    EXPECT_NE(nullptr, VXLocaleIndexEntry(5));
    EXPECT_EQ(nullptr, VXLocaleIndexEntry(6));  // the end marker is no entry

    // The copy keeps every other field of a valid entry. Country indexes run from 0 to 5 here, so
    // 6 is the first one out of range, and the lookup has to refuse it with 0.
    VXLocaleEntry outside = *first;
    outside.country = 6;  // the file has six countries
    EXPECT_EQ(0, VXLocaleEntryCodes(&outside, &codes));

    // After the final shutdown even an entry that was valid before gives no codes.
    VXShutdown(0);
    EXPECT_EQ(nullptr, VXLocaleCurrent());
    EXPECT_EQ(nullptr, VXLocaleIndexEntry(0));
    EXPECT_EQ(0, VXLocaleEntryCodes(first, &codes));
}

}  // namespace
