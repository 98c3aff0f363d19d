// vxrt ini check and the warnings of vxrt env: the ini grammar's traps,
// found line by line.
#include "cli/ini_check.h"

#include <string.h>
#include <strings.h>

#include <algorithm>
#include <string_view>

#include "cli/json.h"

namespace {

// Edits (insert, delete, replace, swap two neighbours) from a to b, letters
// compared without regard to case.
size_t distance(std::string_view a, std::string_view b) {
    // ASCII capitals and small letters differ only in the bit 0x20: 'A' is 0x41 and 'a' 0x61, and
    // with the bit set both are 0x61.
    auto same = [](char x, char y) { return (x | 0x20) == (y | 0x20); };
    // d[i][j] is the number of edits from the first i characters of a to the first j of b. The
    // extra row and column stand for the empty beginning, reached by deleting or inserting
    // everything.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = same(a[i - 1], b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Takes two swapped neighbours as one edit. "LogFlie" is thus 1 away from "LogFile";
            // by replacing letters alone it would be 2.
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

const VXSettingInfo *setting_named(std::string_view key) {
    // The table ends at an entry whose key is null. Lengths are compared first because key is a
    // view without a closing NUL, and because strncasecmp alone would accept a mere beginning of a
    // longer name.
    for (const VXSettingInfo *s = VXSettingTable(); s->key; ++s)
        if (key.size() == strlen(s->key) && strncasecmp(key.data(), s->key, key.size()) == 0)
            return s;
    return nullptr;
}

bool same_key(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The name among the kernel's settings (and the host's keys) that a key not
// among them most likely meant: within two edits, and fewer than a third of
// its letters; "" when there is none.
std::string nearest_name(std::string_view key, const std::vector<std::string> &host_keys) {
    std::string best;
    // Starting at 3 admits distances of 1 and 2, and the strict comparison keeps the earlier of
    // two equal candidates, so a kernel setting wins over a host's key.
    size_t best_distance = 3;
    auto consider = [&](std::string_view name) {
        size_t d = distance(key, name);
        // The length test keeps short names from matching almost anything: a name of 3 letters
        // allows no edit, one of 6 allows one (3 < 6, but not 6 < 6), and one of 7 allows two.
        if (d < best_distance && 3 * d < name.size()) {
            best = name;
            best_distance = d;
        }
    };
    for (const VXSettingInfo *s = VXSettingTable(); s->key; ++s) consider(s->key);
    for (const std::string &name : host_keys) consider(name);
    return best;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

struct Checker {
    // Held by reference, so the options must outlive the checker; check_ini keeps it only for its
    // own run.
    const IniCheckOptions &options;
    std::vector<IniWarning> warnings;
    void add(unsigned line, const char *kind, std::string text, bool note = false) {
        warnings.push_back({line, kind, std::move(text), note});
    }

    bool host_key(std::string_view key) const {
        for (const std::string &name : options.host_keys)
            if (same_key(key, name)) return true;
        return false;
    }

    // The allocator's mode is its first word as the kernel takes it (at most
    // nine letters, memory/configure.cpp): "Plain", else the pools.  Any word
    // but those the documentation names is most likely a slip.
    void allocator(unsigned line, std::string_view value) {
        // Copied because VXStrToken takes a C string, and the view ends in the middle of the
        // loaded text without a NUL.
        std::string text(value);
        char word[10];
        VXStrToken(word, text.c_str(), sizeof word, ' ');
        for (const char *named : {"", "Plain", "Pool", "Pooled"})
            if (strcasecmp(word, named) == 0) return;
        add(line, "value",
            "\"MemAllocator\" begins with " + quoted(word) +
                ", which is none of \"Plain\", \"Pool\" and \"Pooled\": the kernel takes the "
                "size-class pools");
    }

    // A key of a settings section that is no kernel setting.
    void other_key(unsigned line, std::string_view bare) {
        // Tested first, so that a key the host has declared passes even when it is spelled much
        // like a kernel setting.
        if (host_key(bare)) return;
        std::string near = nearest_name(bare, options.host_keys);
        bool warn = options.other_keys == OtherKeys::warn;
        // A near miss is a warning in every mode, even where other unknown keys are only noted,
        // since a misspelled setting has no effect. When the mode is neither warn nor note, near
        // misses are the only thing reported here.
        if (!near.empty())
            add(line, "setting",
                quoted(bare) + " is not a kernel setting" +
                    (options.host_keys.empty() ? "" : " or a key of the host's") +
                    ": did you mean " + quoted(near) + "?");
        else if (warn)
            add(line, "setting",
                quoted(bare) + " is not a kernel setting" +
                    (options.host_keys.empty() ? "" : " or a key of the host's"));
        else if (options.other_keys == OtherKeys::note)
            add(line, "host-key",
                quoted(bare) + " is not a kernel setting: taken as a key of the host's own", true);
    }

    // One key line of a section: its blanks, an earlier key of the same name
    // and, in a settings section, the kernel's own keys.
    void key(unsigned line, std::string_view key, std::string_view value, bool settings,
             std::vector<std::pair<std::string, unsigned>> &seen) {
        size_t start = key.find_first_not_of(' ');
        size_t end = key.find_last_not_of(' ');
        // For " LogFile " start is 1 and end is 7, so bare is the 7 letters between. A key of
        // spaces alone has no first letter, and bare is then empty.
        std::string_view bare =
            start == std::string_view::npos ? "" : key.substr(start, end - start + 1);
        if (bare.size() != key.size())
            add(line, "blanks",
                "the key " + quoted(key) + " holds its blanks: a lookup of " + quoted(bare) +
                    " does not find it");
        for (const auto &[name, first] : seen) {
            // Compares the keys with their blanks, as the lookup does: "Name" and "Name " are two
            // keys, not a duplicate.
            if (same_key(name, key)) {
                add(line, "duplicate",
                    "the key " + quoted(key) + " is also on line " + std::to_string(first) +
                        ", which the kernel reads instead");
                // The value of a repeated key is never read, so checking it as a setting would
                // only add noise.
                return;
            }
        }
        seen.emplace_back(key, line);
        if (!settings || bare.empty()) return;
        if (same_key(key, "MemAllocator")) allocator(line, value);
        // A setting's name with blanks around it, such as "LogFile ", has already been reported
        // for its blanks and is not also called unknown.
        if (!setting_named(key) && !(bare.size() != key.size() && setting_named(bare)))
            other_key(line, bare);
    }
};

}  // namespace

std::vector<IniWarning> check_ini(VXIniHandle *h, const char *settings_section,
                                  const IniCheckOptions &options) {
    Checker c{options, {}};
    std::string_view text(h->text, h->length);
    if (text.starts_with("\xEF\xBB\xBF"))
        c.add(1, "byte-order-mark",
              "the file begins with a UTF-8 byte-order mark, but the kernel reads its texts as "
              "Windows-1252");
    // The settings sections by where their names start in the text.
    std::vector<const char *> settings;
    if (settings_section) {
        // Each lookup leaves in h->section a pointer to the start of the section's name in the
        // text. That pointer identifies the one section the kernel would use, even if others have
        // the same name.
        for (const char *name : {settings_section, "VXDefault"})
            if (VXIniFindSection(h, name)) settings.push_back(h->section);
        VXIniForgetSection(h);
    }

    // after_key tells whether a "+" line has a key to continue. settings_here belongs to the
    // current section and is decided anew at each header.
    bool in_section = false, settings_here = false, after_key = false;
    std::vector<std::pair<std::string, unsigned>> seen;
    unsigned number = 0;
    // The count is raised in the loop's head, so the lines that leave the body by continue are
    // counted too.
    for (size_t at = 0; at < text.size(); ++number) {
        size_t eol = text.find('\n', at);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(at, eol - at);
        unsigned n = number + 1;
        // The mark has its own warning. Left in place it would hide a "[" at the start of the
        // first line from the tests below.
        if (n == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        at = eol + 1;
        if (line.starts_with("[")) {
            size_t close = line.find(']');
            if (close == std::string_view::npos) {
                c.add(n, "ignored",
                      "a header without \"]\": the kernel finds no section from here on");
                // Nothing after this point can be reached by a lookup, so further warnings would
                // be misleading.
                break;
            }
            if (line.find_first_not_of(" \t", close + 1) != std::string_view::npos)
                c.add(n, "ignored",
                      "the text after \"]\" is not part of the section's name: " +
                          quoted(line.substr(close + 1)));
            in_section = true;
            after_key = false;
            // Compares addresses in the text, not names, as section names may be patterns and may
            // repeat: only the section that a lookup found counts, and a later one of the same
            // name does not.
            settings_here = !settings_section || std::find(settings.begin(), settings.end(),
                                                           line.data() + 1) != settings.end();
            // Duplicates count only within one section, so the same key under the next header
            // starts afresh.
            seen.clear();
            continue;
        }
        bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
        bool comment = line.starts_with(";") || line.starts_with("#");
        size_t equals = line.find('=');
        if (!in_section) {
            if (!blank && !comment)
                c.add(n, "ignored", "a line before the first section, which no lookup reaches");
            continue;
        }
        if (line.starts_with("+")) {
            if (!after_key) c.add(n, "ignored", "a \"+\" line that follows no key");
            // Leaves after_key as it was, so a run of "+" lines after one key passes, and a run
            // without a key is reported line by line.
            continue;
        }
        // Every other line in a section sets this again, so a blank line between a key and its "+"
        // line cuts the two apart.
        after_key = equals != std::string_view::npos;
        if (!after_key) {
            if (!blank && !comment) c.add(n, "ignored", "a line without \"=\", which holds no key");
            continue;
        }
        if (comment) {
            c.add(n, "ignored",
                  "a comment holding \"=\" is a key to the kernel: " +
                      quoted(line.substr(0, equals)));
            continue;
        }
        // The first "=" divides the line: "a=b=c" gives the key "a" and the value "b=c".
        c.key(n, line.substr(0, equals), line.substr(equals + 1), settings_here, seen);
    }
    return c.warnings;
}

void json_warnings(Json &j, const std::vector<IniWarning> &warnings, const char *key) {
    j.begin_array(key);
    // The note flag is not written as a member of its own; a note is told from a warning by its
    // kind.
    for (const IniWarning &w : warnings) {
        j.begin_object();
        j.number("line", w.line);
        j.string("kind", w.kind);
        j.string("text", w.text);
        j.end_object();
    }
    j.end_array();
}
