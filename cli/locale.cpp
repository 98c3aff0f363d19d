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
#include "cli/json.h"

const char locale_usage[] =
    "usage: vxrt locale list [FILE] [--json]\n"
    "       vxrt locale show TAG [FILE] [--json]\n"
    "       vxrt locale build DESCRIPTION OUT\n"
    "\n"
    "  list   the locales of the locale file as the kernel's index holds them:\n"
    "         tag, the three-letter codes and the name (cut to 19 characters)\n"
    "  show   the first locale that TAG matches, as \"LocaleCollation\" finds it\n"
    "         (en, eng, en-GB, EN_GB, eng-GBR, or 044 for en-gb), and its\n"
    "         collation block as the kernel loads it, written as a description\n"
    "  build  writes the locale file that a description gives\n"
    "\n"
    "FILE is a locale file of any name, \"-\" for standard input; without it the\n"
    "kernel's own is read, vxlcl.dat in the program directory (the installed\n"
    "library's directory).  DESCRIPTION \"-\" is read from standard input too.\n"
    "--json gives the list, or the locale and its collation block, as JSON.\n"
    "\n"
    "A description is UTF-8 text, one statement a line; blank lines and lines\n"
    "that begin with \"#\" are left out; texts go into the file in Windows-1252:\n"
    "  language CODE2 CODE3 NAME      a language; the name fills 23 spare bytes\n"
    "  country CODE2 CODE3            a country\n"
    "  locale LANG COUNTRY BLOCK NAME a locale: language and country by their\n"
    "                                 two-letter codes, its collation block and\n"
    "                                 its name (at most 29 characters; the\n"
    "                                 kernel keeps 19: longer ones are warned of)\n"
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
// directory of our own holds a link of that name to FILE (or standard
// input's copy) while it runs.  Messages name FILE, never that directory.
class LocaleFile {
public:
    // The link goes first, since rmdir removes only an empty directory. Each member stays empty
    // until its object exists, so a prepare that failed halfway is cleaned up as far as it got.
    ~LocaleFile() {
        if (!link_.empty()) unlink(link_.c_str());
        if (!dir_.empty()) rmdir(dir_.c_str());
    }
    // The settings line that points the kernel at FILE; false with a
    // message when FILE is not a regular file.
    bool prepare(const char *file, std::string *settings) {
        std::string real;
        struct stat st;
        bool from_stdin = strcmp(file, "-") == 0;
        // fail returns a nonzero exit code, so !fail is the false that the caller of prepare
        // expects.
        if (!from_stdin && (!full_path(file, &real) || stat(real.c_str(), &st) != 0))
            return !fail("locale: %s: %s", file, strerror(errno));
        if (!from_stdin && !is_regular_file(real)) return !fail("locale: %s: not a file", file);
        const std::string tmp = temp_dir();
        std::string dir = tmp + "/vxrt-XXXXXX";
        if (!create_temp_dir(&dir))
            return !fail("locale: cannot create a directory in %s: %s", tmp.c_str(),
                         strerror(errno));
        // Recorded before the next step can fail, so that the destructor also removes the
        // directory after the error returns below.
        dir_ = dir;
        std::string link = dir + "/vxlcl.dat";
        if (from_stdin) {
            std::string text;
            ScratchFile copy;
            if (!read_input("-", 64u << 20, &text))
                return !fail("locale: cannot read standard input: %s", strerror(errno));
            // The copy is written under a temporary name in the same directory and then takes the
            // name the kernel looks for.
            if (!copy.create(link + "XXXXXX", text) || !replace_file(copy.path, link.c_str()))
                return !fail("locale: cannot copy standard input: %s", strerror(errno));
            // The file now has the link's name, so the scratch object must let go of it; from here
            // link_ stands for its removal.
            copy.path.clear();
        } else if (!link_file(real, link)) {
            return !fail("locale: cannot link %s: %s", file, strerror(errno));
        }
        // Set only once the link exists: named and the destructor both take an empty link_ to mean
        // that there is none.
        link_ = link;
        given_ = from_stdin ? "standard input" : file;
        *settings = "ProgDir=" + dir + "\n";
        return true;
    }
    // A kernel message with the file's name as the user gave it in place of
    // the link's.
    std::string named(std::string text) const {
        // Without FILE the kernel reads its own locale file, and its messages already name the
        // right path.
        if (link_.empty()) return text;
        char kernel_form[VX_PATH_SIZE];
        // The search needs the path in the form the kernel writes it, which can differ from link_.
        // If that form cannot be had, the message stays as it is.
        if (VXFullPath(kernel_form, link_.c_str(), nullptr) != 0) return text;
        for (size_t at; (at = text.find(kernel_form)) != std::string::npos;)
            text.replace(at, strlen(kernel_form), given_);
        return text;
    }

private:
    std::string dir_, link_, given_;
};

// The tag with two-letter codes, as in en-GB, or with three-letter codes when three is set, as in
// eng-GBR. An entry whose codes cannot be found gives "?".
std::string tag_of(const VXLocaleEntry *entry, bool three) {
    VXLocaleCodes codes;
    if (!VXLocaleEntryCodes(entry, &codes)) return "?";
    return three ? std::string(codes.language3) + "-" + codes.country3
                 : std::string(codes.language2) + "-" + codes.country2;
}

// What went wrong: the error that the failed operation raised, with its
// detail, when it raised one, else the text of its code.
std::string failure(int32_t rc, uint16_t records_before) {
    // The caller reads the record count before the operation; only a higher count now shows that
    // this operation raised an error of its own, and not that an older one is still recorded.
    // Leading ">" and blanks of the chain text are cut off, and if nothing is left the text of rc
    // is used.
    std::string text = error_record_count() > records_before ? VXErrorChainText(0, 0) : "";
    size_t start = text.find_first_not_of("> ");
    return utf8(start != std::string::npos ? text.substr(start) : VXErrorText(rc));
}

// Loads the locale index (a tag that matches nothing still loads it).
int load_index(const LocaleFile &file) {
    VXLocaleEntry *entry;
    uint16_t before = error_record_count();
    // Only the return code counts here; the entry found is dropped. VXLocaleIndexEntry is called
    // in list and show after this has succeeded.
    int32_t rc = VXLocaleFind(&entry, "");
    return rc ? fail("locale: %s", file.named(failure(rc, before)).c_str()) : 0;
}

// Writes into the object that the caller has open. The name is passed as the kernel holds it,
// because Json converts strings to UTF-8 itself, while the plain text output has to call utf8.
// Unknown codes give "?", so the keys are the same for each locale.
void json_entry(Json &j, const VXLocaleEntry *e) {
    VXLocaleCodes codes;
    bool known = VXLocaleEntryCodes(e, &codes);
    j.string("tag", tag_of(e, false));
    j.string("tag3", tag_of(e, true));
    j.string("name", e->name);
    j.string("language", known ? codes.language2 : "?");
    j.string("country", known ? codes.country2 : "?");
}

// The subcommand itself is operand 0, so one or two operands mean no FILE or one. The LocaleFile
// lives until the return, which keeps the link in place while the kernel uses it.
int list(const Args &args) {
    if (!operand_count("locale list", args, 1, 2)) return 1;
    LocaleFile file;
    std::string settings;
    if (args.operands.size() == 2 && !file.prepare(args.operands[1].c_str(), &settings)) return 1;
    // FILE has to be prepared before this, since the settings that start the kernel carry the
    // directory of the link. The index is loaded only if the start succeeded.
    if (start_kernel(44, settings) || load_index(file)) return 1;
    if (args.has("--json")) {
        Json j(out);
        j.begin_array();
        for (uint16_t n = 0; const VXLocaleEntry *e = VXLocaleIndexEntry(n); ++n) {
            j.begin_object();
            json_entry(j, e);
            j.end_object();
        }
        j.end_array();
        return 0;
    }
    // The index ends at the first null entry. The widths leave two blanks after full tags: en-GB
    // is 5 characters in 7, eng-GBR is 7 in 9.
    for (uint16_t n = 0; const VXLocaleEntry *e = VXLocaleIndexEntry(n); ++n)
        fprintf(out, "%-7s%-9s%s\n", tag_of(e, false).c_str(), tag_of(e, true).c_str(),
                utf8(e->name).c_str());
    return 0;
}

// A byte in a description: letters and digits as themselves, others as 0xNN.
std::string byte_text(int b) {
    // From 0xC0 up Windows-1252 has letters, but for the multiplication sign 0xD7 and the division
    // sign 0xF7. Characters with a meaning in a description come out as numbers, so "-" is written
    // 0x2D and "*" 0x2A and neither is read back as a range or as all bytes.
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
    // Turns a pointer into the value table into a row number: with rows of 4 values, a pointer 8
    // values in is row 2. A row length of 0 gives row 0 instead of a division by zero.
    auto row_of = [c](const uint16_t *row) {
        return c->row_length ? static_cast<long>((row - c->values) / c->row_length) : 0L;
    };
    // The number of rows is taken from use: the highest row that a byte or sequence points to,
    // plus one. If that is row 2, rows 0 to 2 are written, an unused row 1 included, so that the
    // row numbers still hold; rows above it are left out.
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
    // True when b has the second value and row of a, and a first value higher by step: 0 for a
    // constant run, 1 for one that counts up.
    auto same = [](const VXCollationChar &a, const VXCollationChar &b, int step) {
        return a.first + step == b.first && a.second == b.second && a.row == b.row;
    };
    // The "*" line gives all 256 bytes the values of byte 0, and the lines after it override it
    // when the description is read back. Bytes equal to the base therefore need no line.
    const VXCollationChar &base = c->chars[0];
    fprintf(out, "char * %u %u %ld\n", base.first, base.second, row_of(base.row));
    for (int b = 0; b < 256;) {
        if (same(base, c->chars[b], 0)) {
            ++b;
            continue;
        }
        // The first pair settles the kind of run. A single byte, or one whose neighbour differs in
        // another way, gets step 0 and ends as a run of one.
        int step = b < 255 && same(c->chars[b], c->chars[b + 1], 1) ? 1 : 0;
        int end = b;
        // If a, b and c have first values 10, 11 and 12, second value 5 and row 2, end moves from
        // a to c and the line is "char a-c 10+ 5 2". The run stops before a byte that equals the
        // base, as the "*" line already covers it.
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
    // The list of sequences has no count here; it ends at the entry whose key and length are both
    // 0.
    for (const VXCollationSeq *s = c->sequences; s->key || s->length; ++s)
        fprintf(out, "sequence %u %s %u %u %ld\n", s->key, utf8(s->text).c_str(), s->first,
                s->second, row_of(s->row));
}

// The locale and its collation block as the kernel loaded it: header, rows,
// the values of each of the 256 bytes ([first, second, row]) and sequences.
void print_collation_json(const VXLocaleEntry *entry, uint16_t n, uint16_t count,
                          const VXCollation *c) {
    // The same row numbering as in print_collation, in the type that Json::number takes.
    auto row_of = [c](const uint16_t *row) {
        return c->row_length ? static_cast<long long>((row - c->values) / c->row_length) : 0LL;
    };
    long long rows = 0;
    for (const VXCollationChar &ch : c->chars) rows = std::max(rows, row_of(ch.row) + 1);
    for (const VXCollationSeq *s = c->sequences; s->key || s->length; ++s)
        rows = std::max(rows, row_of(s->row) + 1);
    Json j(out);
    j.begin_object();
    json_entry(j, entry);
    // n counts from 0 but is shown from 1, as in the text output, so the last locale has an index
    // equal to count.
    j.number("index", n + 1);
    j.number("count", count);
    j.number("offset", entry->offset);
    j.begin_array("header");
    j.number(nullptr, c->header_first);
    j.number(nullptr, c->header_second);
    j.end_array();
    j.begin_array("rows");
    // With a row length of 0 the loop does not run and "rows" is an empty array.
    for (long long r = 0; c->row_length && r < rows; ++r) {
        j.begin_array();
        for (uint16_t v = 0; v < c->row_length; ++v)
            j.number(nullptr, c->values[r * c->row_length + v]);
        j.end_array();
    }
    j.end_array();
    j.begin_array("chars");
    // Unlike the text form this joins no runs: all 256 triples are written, and the position in
    // the array is the byte.
    for (const VXCollationChar &ch : c->chars) {
        j.begin_array();
        j.number(nullptr, ch.first);
        j.number(nullptr, ch.second);
        j.number(nullptr, row_of(ch.row));
        j.end_array();
    }
    j.end_array();
    j.begin_array("sequences");
    for (const VXCollationSeq *s = c->sequences; s->key || s->length; ++s) {
        j.begin_object();
        j.number("key", s->key);
        j.string("text", s->text);
        j.number("first", s->first);
        j.number("second", s->second);
        j.number("row", row_of(s->row));
        j.end_object();
    }
    j.end_array();
    j.end_object();
}

// Finds the entry for the tag, then its place in the index, then loads its collation block and
// prints it in one of two forms. As in list, FILE must be prepared before the kernel starts.
int show(const Args &args) {
    if (!operand_count("locale show", args, 2, 3)) return 1;
    const char *tag = args.operands[1].c_str();
    LocaleFile file;
    std::string settings;
    if (args.operands.size() == 3 && !file.prepare(args.operands[2].c_str(), &settings)) return 1;
    if (start_kernel(44, settings) || load_index(file)) return 1;
    VXLocaleEntry *entry = nullptr;
    // The return code is not looked at: entry starts as null, and a null entry afterwards is taken
    // as no match.
    VXLocaleFind(&entry, tag);
    if (!entry) return fail("locale show: no locale matches %s", tag);
    // The position is found by comparing pointers, which relies on VXLocaleFind giving an entry of
    // the index itself; the second loop has no other end.
    uint16_t n = 0, count = 0;
    while (VXLocaleIndexEntry(count)) ++count;
    while (VXLocaleIndexEntry(n) != entry) ++n;
    VXCollation *collation = nullptr;
    // Counted afresh after the search above, so that a record raised there is not taken for the
    // reason of a failed load.
    uint16_t before = error_record_count();
    if (int32_t rc = VXLocaleLoadCollation(&collation, entry))
        return fail("locale show: %s", file.named(failure(rc, before)).c_str());
    if (args.has("--json")) {
        print_collation_json(entry, n, count, collation);
        // The loaded block belongs to this function and is freed on both ways out, after printing,
        // since the row pointers lead into its values.
        VXMemFree(collation);
        return 0;
    }
    // The heading lines begin with "#", so locale build skips them when the output is used as a
    // description.
    fprintf(out, "# %s (%s): %s, locale %u of %u\n", tag_of(entry, false).c_str(),
            tag_of(entry, true).c_str(), utf8(entry->name).c_str(), n + 1u, count);
    fprintf(out, "# the rows that characters and sequences use\n");
    // The block gets a name made from its file offset, so offset 200 gives "at200". It must be one
    // word, since a collation statement takes exactly one. The output holds no language, country
    // or locale statement; a description made from it needs these added, with the block under this
    // name.
    fprintf(out, "collation at%u\n", static_cast<unsigned>(entry->offset));
    print_collation(collation);
    VXMemFree(collation);
    return 0;
}

}  // namespace

// Parses the options once for all subcommands and hands each the full operand list, with its own
// name still as operand 0. Help is answered before the operands are looked at, so it works without
// a subcommand.
int locale_command(int argc, char **argv) {
    Args args;
    if (!parse_args("locale", argc, argv, {{"--json", false}}, &args)) return 1;
    if (args.help) {
        fputs(locale_usage, out);
        return 0;
    }
    if (args.operands.empty()) return fail("locale: missing subcommand (see vxrt locale --help)");
    const std::string &what = args.operands[0];
    if (what == "list") return list(args);
    if (what == "show") return show(args);
    // Refused before the build starts, so no file is written on this way out.
    if (what == "build" && args.has("--json"))
        return fail("locale build: prints nothing to give as JSON");
    if (what == "build") return locale_build(args);
    return fail("locale: no subcommand %s (see vxrt locale --help)", what.c_str());
}
