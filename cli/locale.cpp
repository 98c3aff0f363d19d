// vxrt locale: locale files as the kernel reads them, and built from a text
// description.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "cli/cli.h"

const char locale_usage[] =
    "usage: vxrt locale list [FILE]\n"
    "       vxrt locale show TAG [FILE]\n"
    "       vxrt locale build DESCRIPTION OUT\n"
    "\n"
    "  list   the locales of the locale file as the kernel's index holds them:\n"
    "         tag, the three-letter codes and the name (cut to 19 characters)\n"
    "  show   the first locale that TAG matches, as \"LocaleCollation\" finds it\n"
    "         (en, eng, en-GB, EN_GB, eng-GBR, or 044 for en-gb), and its\n"
    "         collation block as the kernel loads it, written as a description\n"
    "  build  writes the locale file that a description gives\n"
    "\n"
    "FILE is a locale file of any name; without it the kernel's own is read,\n"
    "vxlcl.dat in the program directory (the installed library's directory).\n"
    "\n"
    "A description is UTF-8 text, one statement a line; blank lines and lines\n"
    "that begin with \"#\" are left out; texts go into the file in Windows-1252:\n"
    "  language CODE2 CODE3 NAME      a language; the name fills 23 spare bytes\n"
    "  country CODE2 CODE3            a country\n"
    "  locale LANG COUNTRY BLOCK NAME a locale: language and country by their\n"
    "                                 two-letter codes, its collation block and\n"
    "                                 its name (at most 29 characters)\n"
    "  collation BLOCK                starts a collation block, filled by:\n"
    "    header FIRST SECOND          its two header values\n"
    "    row V1 V2 ...                a row of the value table, all rows alike long\n"
    "    char BYTES FIRST SECOND ROW  the values and row of bytes: * (all), one\n"
    "                                 character, 0xNN, or a range (a-z,\n"
    "                                 0x41-0x5A); FIRST written N+ counts up\n"
    "                                 across the bytes; a later line wins; bytes\n"
    "                                 never named get 0 0 0\n"
    "    sequence KEY TEXT FIRST SECOND ROW\n"
    "                                 a sequence of 1 to 3 characters\n"
    "Numbers are decimal or 0x hexadecimal, 16 bits.  Languages, countries and\n"
    "locales go into the file in the order given, then the collation blocks.\n";

namespace {

// FILE given: the kernel reads its locale file as vxlcl.dat in ProgDir, so a
// directory of our own holds a link of that name to FILE while it runs.
class LocaleFile {
public:
    ~LocaleFile() {
        if (!link_.empty()) unlink(link_.c_str());
        if (!dir_.empty()) rmdir(dir_.c_str());
    }
    // The settings line that points the kernel at FILE; false with a
    // message when FILE is not a regular file.
    bool prepare(const char *file, std::string *settings) {
        std::string real;
        struct stat st;
        if (!full_path(file, &real) || stat(real.c_str(), &st) != 0)
            return !fail("locale: %s: %s", file, strerror(errno));
        if (!is_regular_file(real)) return !fail("locale: %s: not a file", file);
        const std::string tmp = temp_dir();
        std::string dir = tmp + "/vxrt-XXXXXX";
        if (!create_temp_dir(&dir))
            return !fail("locale: cannot create a directory in %s: %s", tmp.c_str(),
                         strerror(errno));
        dir_ = dir;
        if (!link_file(real, dir + "/vxlcl.dat"))
            return !fail("locale: cannot link %s: %s", file, strerror(errno));
        link_ = dir + "/vxlcl.dat";
        *settings = "ProgDir=" + dir + "\n";
        return true;
    }

private:
    std::string dir_, link_;
};

std::string tag_of(const VXLocaleEntry *entry, bool three) {
    VXLocaleCodes codes;
    if (!VXLocaleEntryCodes(entry, &codes)) return "?";
    return three ? std::string(codes.language3) + "-" + codes.country3
                 : std::string(codes.language2) + "-" + codes.country2;
}

// What went wrong: the error that the failed operation raised, with its
// detail, when it raised one, else the text of its code.
std::string failure(int32_t rc, uint16_t records_before) {
    std::string text = error_record_count() > records_before ? VXErrorChainText(0, 0) : "";
    size_t start = text.find_first_not_of("> ");
    return utf8(start != std::string::npos ? text.substr(start) : VXErrorText(rc));
}

// Loads the locale index (a tag that matches nothing still loads it).
int load_index(void) {
    VXLocaleEntry *entry;
    uint16_t before = error_record_count();
    int32_t rc = VXLocaleFind(&entry, "");
    return rc ? fail("locale: %s", failure(rc, before).c_str()) : 0;
}

int list(const Args &args) {
    if (!operand_count("locale list", args, 1, 2)) return 1;
    LocaleFile file;
    std::string settings;
    if (args.operands.size() == 2 && !file.prepare(args.operands[1].c_str(), &settings)) return 1;
    if (start_kernel(44, settings) || load_index()) return 1;
    for (uint16_t n = 0; const VXLocaleEntry *e = VXLocaleIndexEntry(n); ++n)
        fprintf(out, "%-7s%-9s%s\n", tag_of(e, false).c_str(), tag_of(e, true).c_str(),
                utf8(e->name).c_str());
    return 0;
}

// A byte in a description: letters and digits as themselves, others as 0xNN.
std::string byte_text(int b) {
    bool plain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                 (b >= 0xC0 && b != 0xD7 && b != 0xF7);
    char text[8];
    snprintf(text, sizeof text, plain ? "%c" : "0x%02X", b);
    return utf8(text);
}

// The collation block as a description: "*" with the values of byte 0, then
// the runs of bytes that differ from them, each with constant values or a
// first value that counts up.
void print_collation(const VXCollation *c) {
    auto row_of = [c](const uint16_t *row) {
        return c->row_length ? static_cast<long>((row - c->values) / c->row_length) : 0L;
    };
    long rows = 0;
    for (const VXCollationChar &ch : c->chars) rows = std::max(rows, row_of(ch.row) + 1);
    for (const VXCollationSeq *s = c->sequences; s->key || s->length; ++s)
        rows = std::max(rows, row_of(s->row) + 1);

    fprintf(out, "header %u %u\n", c->header_first, c->header_second);
    for (long r = 0; c->row_length && r < rows; ++r) {
        fputs("row", out);
        for (uint16_t v = 0; v < c->row_length; ++v)
            fprintf(out, " %u", c->values[r * c->row_length + v]);
        fputc('\n', out);
    }
    auto same = [](const VXCollationChar &a, const VXCollationChar &b, int step) {
        return a.first + step == b.first && a.second == b.second && a.row == b.row;
    };
    const VXCollationChar &base = c->chars[0];
    fprintf(out, "char * %u %u %ld\n", base.first, base.second, row_of(base.row));
    for (int b = 0; b < 256;) {
        if (same(base, c->chars[b], 0)) {
            ++b;
            continue;
        }
        int step = b < 255 && same(c->chars[b], c->chars[b + 1], 1) ? 1 : 0;
        int end = b;
        while (end < 255 && same(c->chars[end], c->chars[end + 1], step) &&
               !same(base, c->chars[end + 1], 0))
            ++end;
        std::string bytes = byte_text(b);
        if (end > b) bytes.append("-").append(byte_text(end));
        const VXCollationChar &ch = c->chars[b];
        fprintf(out, "char %s %u%s %u %ld\n", bytes.c_str(), ch.first, step ? "+" : "", ch.second,
                row_of(ch.row));
        b = end + 1;
    }
    for (const VXCollationSeq *s = c->sequences; s->key || s->length; ++s)
        fprintf(out, "sequence %u %s %u %u %ld\n", s->key, utf8(s->text).c_str(), s->first,
                s->second, row_of(s->row));
}

int show(const Args &args) {
    if (!operand_count("locale show", args, 2, 3)) return 1;
    const char *tag = args.operands[1].c_str();
    LocaleFile file;
    std::string settings;
    if (args.operands.size() == 3 && !file.prepare(args.operands[2].c_str(), &settings)) return 1;
    if (start_kernel(44, settings) || load_index()) return 1;
    VXLocaleEntry *entry = nullptr;
    VXLocaleFind(&entry, tag);
    if (!entry) return fail("locale show: no locale matches %s", tag);
    uint16_t n = 0, count = 0;
    while (VXLocaleIndexEntry(count)) ++count;
    while (VXLocaleIndexEntry(n) != entry) ++n;
    VXCollation *collation = nullptr;
    uint16_t before = error_record_count();
    if (int32_t rc = VXLocaleLoadCollation(&collation, entry))
        return fail("locale show: %s", failure(rc, before).c_str());
    fprintf(out, "# %s (%s): %s, locale %u of %u\n", tag_of(entry, false).c_str(),
            tag_of(entry, true).c_str(), utf8(entry->name).c_str(), n + 1u, count);
    fprintf(out, "# the rows that characters and sequences use\n");
    fprintf(out, "collation at%u\n", static_cast<unsigned>(entry->offset));
    print_collation(collation);
    VXMemFree(collation);
    return 0;
}

}  // namespace

int locale_command(int argc, char **argv) {
    Args args;
    if (!parse_args("locale", argc, argv, {}, &args)) return 1;
    if (args.help) {
        fputs(locale_usage, out);
        return 0;
    }
    if (args.operands.empty()) return fail("locale: missing subcommand (see vxrt locale --help)");
    const std::string &what = args.operands[0];
    if (what == "list") return list(args);
    if (what == "show") return show(args);
    if (what == "build") return locale_build(args);
    return fail("locale: no subcommand %s (see vxrt locale --help)", what.c_str());
}
