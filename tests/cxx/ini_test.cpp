// The C++ layer's ini files: getters by type, setters, saves, iteration
// and the kernel ini.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel.h"
#include "vxrt.hpp"

namespace {

// Checks the C++ layer's ini object on files written into the fixture's directory. Most cases open
// their own object on the text below, then read typed values, list entries, or change and save
// them and load the result again. The last case starts the kernel and works on the kernel's own
// ini through the same class. File text is Windows-1252 and the interface UTF-8, so comparisons
// with raw file bytes use other escapes than those with values.
const char app_ini[] =
    "[App]\n"
    "Name=Gr\xFC\xDF"
    "e  \n"
    "Count=42\n"
    "Flag=yes\n"
    "Empty=\n"
    "[Data*]\n"
    "Path=C:\\x\n"
    "Key = 5\n"
    "+continued\n"
    "no key here\n"
    "[VXDefault]\n"
    "Fallback=from the default\n"
    "Count=7\n";

class CxxIni : public vxtest::KernelTest {
protected:
    // Written anew before each case, so a case never depends on what another did to its file.
    void SetUp() override { dir.write("app.ini", app_ini); }
};

TEST_F(CxxIni, GettersReadEachTypeWithItsDefault) {
    vx::Ini ini("app.ini");
    // The text above is split after \xDF because a following "e" would count as one more hex digit
    // of the escape. The two blanks at the end of the line do not reach the value.
    EXPECT_EQ("Gr\303\274\303\237e", ini.get("App", "Name"));
    EXPECT_EQ(42, ini.get<int>("App", "Count"));
    EXPECT_EQ(42u, ini.get<uint16_t>("App", "Count"));
    EXPECT_TRUE(ini.get<bool>("App", "Flag"));
    // Without a template argument the type of the default picks the getter: text, int and bool
    // here.
    EXPECT_EQ("none", ini.get("App", "Missing", "none"));
    EXPECT_EQ(-3, ini.get("App", "Missing", -3));
    EXPECT_TRUE(ini.get("App", "Missing", true));
    // App has no such key, so [VXDefault] answers. Count shows the order: App's own 42 wins over
    // the 7 there.
    EXPECT_EQ("from the default", ini.get("App", "Fallback"));
    EXPECT_EQ(7, ini.get<int>("Other", "Count"));  // a section the file lacks: VXDefault
    // Blanks around the equals sign count: "Key = 5" is the key "Key " with the value " 5".
    EXPECT_EQ(" 5", ini.get("DataSet", "Key "));   // the pattern [Data*] answers
}

TEST_F(CxxIni, FindTellsAMissingKeyFromAnEmptyValue) {
    vx::Ini ini("app.ini");
    // An empty value is present, so the optional is filled; read as a bool it gives false, not
    // nullopt.
    EXPECT_EQ(std::optional<std::string>(""), ini.find("App", "Empty"));
    EXPECT_EQ(std::nullopt, ini.find("App", "Missing"));
    EXPECT_EQ(std::optional<int>(42), ini.find<int>("App", "Count"));
    EXPECT_EQ(std::nullopt, ini.find<int>("App", "Missing"));
    EXPECT_EQ(std::optional<bool>(false), ini.find<bool>("App", "Empty"));
}

TEST_F(CxxIni, ALongValueComesWhole) {
    std::string value(20000, 'v');
    dir.write("long.ini", "[A]\nKey=" + value + "\n");
    EXPECT_EQ(value, vx::Ini("long.ini").get("A", "Key"));
}

TEST_F(CxxIni, SetEraseAndSaveRoundTrip) {
    {
        vx::Ini ini("app.ini");
        ini.set("App", "Name", "\xE2\x82\xAC 5");
        ini.set("App", "Count", 43);
        ini.set("New", "Key", "value");
        ini.erase("App", "Flag");
        // A line break would split the value over two lines of the file, and the second text has
        // no Windows-1252 form. Neither refusal stops the save or leaves a key "Bad".
        EXPECT_THROW(ini.set("App", "Bad", "two\nlines"), vx::Error);
        EXPECT_THROW(ini.set("App", "Bad", "\xE6\x97\xA5"), vx::Error);
        ini.save("saved.ini");
    }
    // Looks at the raw bytes first: a wrong encoding that writing and reading both applied would
    // cancel out in the getters below.
    EXPECT_NE(std::string::npos, dir.read("saved.ini").find("Name=\x80 5\r\n"));
    vx::Ini ini("saved.ini");
    EXPECT_EQ("\xE2\x82\xAC 5", ini.get("App", "Name"));
    EXPECT_EQ(43, ini.get<int>("App", "Count"));
    EXPECT_EQ("value", ini.get("New", "Key"));
    EXPECT_EQ(std::nullopt, ini.find("App", "Flag"));
    EXPECT_EQ(std::nullopt, ini.find("App", "Bad"));
}

TEST_F(CxxIni, IteratesSectionsAndKeysInTheFilesOrder) {
    vx::Ini ini("app.ini");
    EXPECT_EQ((std::vector<std::string>{"App", "Data*", "VXDefault"}), ini.sections());
    std::vector<std::string> got;
    // entries() matches the pattern [Data*] as get() does. The bar makes blanks visible, and
    // neither the line starting with + nor the one without an equals sign becomes an entry.
    for (const vx::IniEntry &e : ini.entries("DataSet")) got.push_back(e.key + "|" + e.value);
    EXPECT_EQ((std::vector<std::string>{"Path|C:\\x", "Key | 5"}), got);
    got.clear();
    for (const vx::IniEntry &e : ini.entries("App")) got.push_back(e.key + "|" + e.value);
    // Fallback is not listed: the defaults that get() falls back to are not mixed into a section's
    // entries.
    EXPECT_EQ(
        (std::vector<std::string>{"Name|Gr\303\274\303\237e", "Count|42", "Flag|yes", "Empty|"}),
        got);
    EXPECT_TRUE(ini.entries("Missing").empty());
    // An ini that was never opened behaves as an empty one and does not throw.
    EXPECT_TRUE(vx::Ini().sections().empty());
}

TEST_F(CxxIni, AFailedOpenThrowsOrReports) {
    try {
        vx::Ini ini("missing.ini");
        ADD_FAILURE() << "opened";
    } catch (const vx::Error &e) {
        EXPECT_EQ(e.code(), VXERR_FILE_NOT_FOUND);
    }
    std::error_code ec;
    vx::Ini ini = vx::Ini::open(ec, "missing.ini");
    EXPECT_EQ(ec, VXERR_FILE_NOT_FOUND);
    // An object whose open failed can still be asked, and gives the caller's default.
    EXPECT_EQ("default", ini.get("App", "Name", "default"));
    vx::Ini moved(std::move(ini));
    EXPECT_EQ(nullptr, ini.handle());
}

TEST_F(CxxIni, TheKernelIniIsReadWrittenAndLeftOpen) {
    dir.write("test.ini", "[TEST]\nLogFile=\nRuns=1\n");
    vx::Kernel kernel("test", "1.0", VXSTART_KEEP_INI, "test.ini");
    {
        vx::Ini own = vx::Ini::kernel();
        EXPECT_EQ(1, own.get<int>("TEST", "Runs"));
        own.set("TEST", "Runs", 2);
        own.save(vx::Kernel::state().ini_path);
    }
    EXPECT_NE(nullptr, VXConfigHandle()->text);  // the view did not close it
    EXPECT_EQ(2, VXConfigGetInt("TEST", "Runs", 0));
    // The file was written with bare \n ends. The save puts \r\n on all three lines, not just the
    // changed one.
    EXPECT_EQ("[TEST]\r\nLogFile=\r\nRuns=2\r\n", dir.read("test.ini"));
}

}  // namespace
