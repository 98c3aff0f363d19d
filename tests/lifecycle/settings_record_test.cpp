// The start-up record (VXStartupSettings): each setting's value and where it
// came from, how the kernel ini and the settings section were found, and on
// Linux the places past "PATH" where the ini and vxapi.ini are looked for.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "support/kernel.h"
#include "vxrt.h"
#if defined(__unix__)
#include <sys/wait.h>
#include <unistd.h>

#include "platform/seam.h"
#endif

namespace {

using vxtest::KernelTest;

class Record : public KernelTest {};

// The record's entry of a setting, found by its key in the table.
const VXSettingValue *value_of(const char *key) {
    const VXStartupRecord *r = VXStartupSettings();
    const VXSettingInfo *table = VXSettingTable();
    for (uint32_t i = 0; i < r->count; ++i)
        if (strcmp(table[i].key, key) == 0) return &r->values[i];
    return nullptr;
}

TEST_F(Record, HoldsEverySettingOfTheTableInItsOrder) {
    ASSERT_EQ(0, start("[TEST]\n"));
    const VXStartupRecord *r = VXStartupSettings();
    size_t rows = 0;
    while (VXSettingTable()[rows].key) ++rows;
    EXPECT_EQ(1u, r->recorded);
    EXPECT_EQ(rows, r->count);
    ASSERT_NE(nullptr, r->values);
}

struct OriginCase {
    const char *name;
    const char *ini;
    uint32_t options;
    const char *temp;  // TEMP, or null to leave it unset
    const char *key;
    uint32_t origin;
    int32_t number;
    const char *text;      // for a TEXT setting
    const char *found_in;  // the section header as written
};

TEST_F(Record, OriginOfEachKind) {
    const OriginCase cases[] = {
        {"section", "[TEST]\nLanguage=49\n", 0, nullptr, "Language", VXORIGIN_SECTION, 49, nullptr,
         "TEST"},
        {"pattern section as written", "[TE*]\nLogTrace=3\n", 0, nullptr, "LogTrace",
         VXORIGIN_SECTION, 3, nullptr, "TE*"},
        {"VXDefault for a key the section lacks", "[TEST]\nX=1\n[VXDefault]\nLanguage=33\n", 0,
         nullptr, "Language", VXORIGIN_VXDEFAULT, 33, nullptr, "VXDefault"},
        {"the table's default", "[TEST]\n", 0, nullptr, "BuildDate", VXORIGIN_DEFAULT, 0,
         "dd MMMM yyyy", ""},
        {"a default start-up decides", "[TEST]\nLogErrors=1\nLogFile=\n", 0, nullptr, "LogFile",
         VXORIGIN_SECTION, 0, "", "TEST"},
        {"LogErrors makes vxerrors the default", "[TEST]\nLogErrors=1\n", VXSTART_NO_LOG_OPEN,
         nullptr, "LogFile", VXORIGIN_DEFAULT, 0, "vxerrors", ""},
        {"console option wins over the section", "[TEST]\nLogConsole=1\n", VXSTART_CONSOLE_OFF,
         nullptr, "LogConsole", VXORIGIN_OPTION, 0, nullptr, ""},
        {"console default option is still a default", "[TEST]\n", VXSTART_CONSOLE_DEFAULT, nullptr,
         "LogConsole", VXORIGIN_DEFAULT, 1, nullptr, ""},
        {"Locale gives LocaleCollation its default", "[TEST]\nLocale=C\n", 0, nullptr,
         "LocaleCollation", VXORIGIN_DEFAULT, 0, "C", ""},
        {"unread after DebugAlloc, recorded all the same", "[TEST]\nDebugAlloc=1\nMemLimit=5000\n",
         0, nullptr, "MemLimit", VXORIGIN_SECTION, 0, "5000", "TEST"},
    };
    for (const OriginCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, start(c.ini, c.options));
        const VXSettingValue *v = value_of(c.key);
        ASSERT_NE(nullptr, v);
        EXPECT_EQ(c.origin, v->origin);
        if (c.text)
            EXPECT_STREQ(c.text, v->text);
        else
            EXPECT_EQ(c.number, v->number);
        EXPECT_STREQ(c.found_in, v->found_in);
        VXShutdown(0);
    }
}

TEST_F(Record, TempDirFromTheEnvironmentOrTheSystem) {
    dir.mkdir("t");
    setenv("TEMP", dir.file("t").c_str(), 1);
    ASSERT_EQ(0, start("[TEST]\n"));
    const VXSettingValue *v = value_of("TempDir");
    EXPECT_EQ(VXORIGIN_ENVIRONMENT, v->origin);
    EXPECT_EQ(dir.windows("t"), v->text);  // as start-up used it: a full path
    EXPECT_STREQ("", v->found_in);
    VXShutdown(0);

    unsetenv("TEMP");
    ASSERT_EQ(0, start("[TEST]\nTempDir=t\n"));
    EXPECT_EQ(VXORIGIN_SECTION, value_of("TempDir")->origin);
    EXPECT_STREQ("t", value_of("TempDir")->text);  // as the file has it
#if defined(__unix__)
    VXShutdown(0);
    ASSERT_EQ(0, start("[TEST]\n"));  // /tmp, the system's own
    EXPECT_EQ(VXORIGIN_DEFAULT, value_of("TempDir")->origin);
#endif
}

TEST_F(Record, HowTheIniAndTheSectionWereFound) {
    ASSERT_EQ(0, start("[OTHER]\n", 0, "TOOLS,x"));
    const VXStartupRecord *r = VXStartupSettings();
    EXPECT_EQ(VXINI_NAMED, r->ini_how);
    EXPECT_EQ(VXPLACE_AS_NAMED, r->ini_place);
    EXPECT_STREQ("test.ini", r->ini_asked);
    EXPECT_EQ(dir.windows("test.ini"), r->ini_path);
    EXPECT_EQ(VXSECTION_FALLBACK, r->section_how);
    EXPECT_STREQ("TOOLS", r->section_asked);
    VXShutdown(0);

    dir.write("tools.ini", "[TOOLS]\n");
    setenv("VXINI", "tools.ini,TOOLS", 1);
    ASSERT_EQ(0, VXStartup("TEST", "1", "", 0, nullptr, nullptr));
    EXPECT_EQ(VXINI_VXINI, r->ini_how);
    EXPECT_STREQ("tools.ini", r->ini_asked);
    EXPECT_EQ(VXSECTION_VXINI, r->section_how);
    VXShutdown(0);
    unsetenv("VXINI");

    dir.mkdir("common");
    dir.write("common/vxcommon.ini", "[OTHER]\n");
    setenv("PATH", dir.file("common").c_str(), 1);
    ASSERT_EQ(0, remove(dir.file("test.ini").c_str()));
    ASSERT_EQ(0, VXStartup("OTHER", "1", "", 0, nullptr, nullptr));
    EXPECT_EQ(VXINI_COMMON, r->ini_how);
    EXPECT_EQ(VXPLACE_PATH, r->ini_place);
    // The base name, asked first: the first start-up's, which lasts.
    EXPECT_STREQ(VXStartupState()->ini_base, r->ini_asked);
    EXPECT_EQ(VXSECTION_PROGRAM, r->section_how);
    VXShutdown(0);

    EXPECT_EQ(VXERR_INI_NOT_FOUND, VXStartup("TEST", "1", "", 0, "missing.ini", nullptr));
    EXPECT_EQ(VXINI_NAMED, r->ini_how);
    EXPECT_EQ(VXPLACE_NONE, r->ini_place);
    EXPECT_STREQ("", r->ini_path);
    EXPECT_EQ(1u, r->recorded);  // a failed start-up records all the same
    EXPECT_EQ(VXORIGIN_DEFAULT, value_of("Language")->origin);
}

// What a nested start-up leaves, and the final shutdown.
TEST_F(Record, StaysAfterShutdownAndNestedStartupsChangeNothing) {
    ASSERT_EQ(0, start("[TEST]\nLanguage=31\n"));
    dir.write("other.ini", "[TEST]\nLanguage=49\n");
    ASSERT_EQ(0, VXStartup("TEST", "1", "", VXSTART_KEEP_INI, "other.ini", nullptr));
    EXPECT_EQ(31, value_of("Language")->number);
    VXShutdown(0);
    VXShutdown(0);
    const VXStartupRecord *r = VXStartupSettings();
    EXPECT_EQ(1u, r->recorded);
    EXPECT_EQ(31, value_of("Language")->number);
    EXPECT_EQ(dir.windows("test.ini"), r->ini_path);
}

#if defined(__unix__)
// Each place past "PATH", in order, for the kernel ini's search: the
// executable's directory and /etc stand in the test directory through the
// seam, the user's configuration through XDG_CONFIG_HOME and HOME.
class Places : public KernelTest {
protected:
    const std::string exe = dir.file("exe"), etc = dir.file("etc");
    Places() {
        for (const char *d : {"exe", "xdg", "home", "home/.config", "etc", "path"}) dir.mkdir(d);
        seam_search_place(PLAT_PLACE_EXE_DIR, exe.c_str());
        seam_search_place(PLAT_PLACE_SYSTEM, etc.c_str());
        setenv("XDG_CONFIG_HOME", dir.file("xdg").c_str(), 1);
        setenv("HOME", dir.file("home").c_str(), 1);
        setenv("PATH", dir.file("path").c_str(), 1);
        // The ini base name lasts from the process's first start-up.
        VXStartup("PLACES", "1", "", VXSTART_INI_OPTIONAL, nullptr, nullptr);
        VXShutdown(0);
        base = VXStartupState()->ini_base;
    }
    std::string base;
    // The host's ini in a folder of the test directory.
    void put(const std::string &folder) const {
        dir.write(folder.empty() ? base + ".ini" : folder + "/" + base + ".ini", "[PLACES]\n");
    }
    ~Places() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("HOME");
    }
    // Starts the search for the host's ini; the place that found it.
    uint32_t found(uint32_t options = VXSTART_INI_OPTIONAL) {
        VXStartup("PLACES", "1", "", options, nullptr, nullptr);
        uint32_t place = VXStartupSettings()->ini_place;
        VXShutdown(0);
        return place;
    }
};

TEST_F(Places, EachPlaceInOrderAndEachFallback) {
    const struct {
        const char *folder;
        uint32_t place;
    } order[] = {
        {"", VXPLACE_AS_NAMED},       {"path", VXPLACE_PATH},  {"exe", VXPLACE_EXE_DIR},
        {"xdg", VXPLACE_CONFIG_HOME}, {"etc", VXPLACE_SYSTEM},
    };
    for (const auto &o : order) put(o.folder);
    // Each place found while it holds the file; removed, the next one answers.
    for (const auto &o : order) {
        SCOPED_TRACE(o.folder);
        EXPECT_EQ(o.place, found());
        std::string file = std::string(o.folder) + (o.folder[0] ? "/" : "") + base + ".ini";
        ASSERT_EQ(0, remove(dir.file(file).c_str()));
    }
    EXPECT_EQ(VXPLACE_NONE, found());
    dir.write("etc/vxcommon.ini", "[PLACES]\n");  // the common name goes through them too
    EXPECT_EQ(VXPLACE_SYSTEM, found());
    EXPECT_EQ(VXINI_COMMON, VXStartupSettings()->ini_how);
    EXPECT_EQ(dir.windows("etc/vxcommon.ini"), VXStartupSettings()->ini_path);
}

TEST_F(Places, ConfigHomeOfXdgOrHome) {
    put("home/.config");
    EXPECT_EQ(VXPLACE_NONE, found());  // XDG_CONFIG_HOME is set: ~/.config is not looked at
    const char *unused[] = {nullptr, "", "xdg"};  // unset, empty, relative: ignored
    for (const char *value : unused) {
        SCOPED_TRACE(value ? value : "unset");
        value ? setenv("XDG_CONFIG_HOME", value, 1) : unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(VXPLACE_CONFIG_HOME, found());
        EXPECT_EQ(dir.windows("home/.config/" + base + ".ini"), VXStartupSettings()->ini_path);
    }
    unsetenv("HOME");
    EXPECT_EQ(VXPLACE_NONE, found());
}

TEST_F(Places, ProgDirIniSearchesTheProgramDirectoryOnly) {
    put("exe");
    put("etc");
    EXPECT_EQ(VXPLACE_NONE, found(VXSTART_INI_OPTIONAL | VXSTART_PROGDIR_INI));
    EXPECT_EQ(VXPLACE_EXE_DIR, found());
}

TEST_F(Places, NamedIniAndTheApiSettingsFile) {
    dir.write("xdg/named.ini", "[PLACES]\n");
    EXPECT_EQ(0, VXStartup("PLACES", "1", "", 0, "named", nullptr));
    EXPECT_EQ(VXPLACE_CONFIG_HOME, VXStartupSettings()->ini_place);
    VXShutdown(0);

    // vxapi.ini is read once per process: in a child of its own.
    dir.write("etc/vxapi.ini", "ApiFile=" + dir.file("trace") + "\n");
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        VXApiReturn(7);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(std::string::npos, dir.read("trace.log").find("return 7"));
}

// A host's own search (VXFileSearch) stays as it is documented.
TEST_F(Places, HostSearchStopsAtPath) {
    dir.write("etc/own.ini", "");
    EXPECT_EQ(0, VXFileSearch(nullptr, "own", "ini", "PATH"));
}
#endif

}  // namespace
