// docs/settings.md describes every setting of VXSettingTable, in its order,
// with the table's kind, text size, continuation lines and default: a
// setting added, dropped or changed in the table and not in the document
// (or the other way round) fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vxrt.h"

namespace {

std::string settings_document() {
    std::string here = __FILE__;  // .../tests/config/settings_doc_test.cpp
    std::string root = here.substr(0, here.rfind("/tests/"));
    std::ifstream in(root + "/docs/settings.md");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Row {
    std::string key, section, kind, def;
};

// The rows of the table under the heading, up to the first line that is not
// a table row.
std::vector<Row> table_under(const std::string &text, const std::string &heading) {
    std::vector<Row> rows;
    size_t at = text.find("\n" + heading + "\n");
    if (at == std::string::npos) return rows;
    at = text.find("\n|", at);
    std::istringstream lines(text.substr(at + 1));
    std::string line;
    int header_lines = 2;  // the column names and the rule below them
    while (std::getline(lines, line) && line.starts_with("|")) {
        if (header_lines > 0) {
            --header_lines;
            continue;
        }
        std::vector<std::string> cells;
        std::istringstream in(line.substr(1));
        for (std::string cell; std::getline(in, cell, '|');) {
            size_t first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        }
        EXPECT_EQ(5u, cells.size()) << line;
        cells.resize(5);
        rows.push_back({cells[0], cells[1], cells[2], cells[3]});
    }
    return rows;
}

const char *kind_word(uint16_t kind) {
    return kind == VXSETTING_BOOL ? "boolean" : kind == VXSETTING_INT ? "integer" : "text";
}

TEST(SettingsDocument, DescribesEverySettingOfTheTableInItsOrder) {
    const std::string text = settings_document();
    ASSERT_FALSE(text.empty()) << "docs/settings.md not found";
    const std::vector<Row> rows = table_under(text, "## The kernel ini");
    const VXSettingInfo *s = VXSettingTable();
    size_t n = 0;
    for (; s[n].key; ++n) {
        SCOPED_TRACE(s[n].key);
        ASSERT_LT(n, rows.size()) << "docs/settings.md lacks the setting";
        const Row &row = rows[n];
        EXPECT_EQ(std::string("\"") + s[n].key + "\"", row.key);
        EXPECT_EQ("settings", row.section);
        EXPECT_TRUE(row.kind.starts_with(kind_word(s[n].kind))) << row.kind;
        // The characters a text (or a "+" line) holds: the buffer less its NUL.
        const std::string most = "at most " + std::to_string(s[n].size - 1) + " characters";
        if (s[n].kind == VXSETTING_TEXT || s[n].continued) {
            EXPECT_NE(std::string::npos, row.kind.find(most)) << row.kind;
        }
        EXPECT_EQ(s[n].continued != 0, row.kind.find("continuation lines") != std::string::npos)
            << row.kind;
        if (s[n].kind != VXSETTING_TEXT) {
            EXPECT_TRUE(row.def.starts_with(std::to_string(s[n].number))) << row.def;
        } else if (*s[n].text) {
            EXPECT_NE(std::string::npos, row.def.find(std::string("\"") + s[n].text + "\""))
                << row.def;
        }
    }
    EXPECT_EQ(n, rows.size()) << "docs/settings.md lists a setting the kernel does not read";
}

}  // namespace
