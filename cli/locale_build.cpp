// vxrt locale build: the locale file that a text description gives.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "cli/cli.h"

namespace {

// 16 MiB, used both for the read and for the size check after it; a text of exactly this size is
// still accepted.
constexpr size_t description_limit = 16u << 20;
const char mark[] = "Locale\r\n";  // and its NUL: 9 bytes
// Taken from the kernel's own structure, less the closing NUL, so that the warning about cut names
// follows the field's size.
constexpr size_t name_kept = sizeof(VXLocaleEntry::name) - 1;

// A collation block as read so far. Its name stays as typed, because it serves only messages and
// the lookup from locale statements, while sequence texts are already in Windows-1252. Row numbers
// are not checked until encode, so char and sequence lines may come before the rows they use.
struct Block {
    std::string name;
    uint16_t header[2] = {0, 0};
    std::vector<std::vector<uint16_t>> rows;
    // First value, second value and row of each byte; the zeros are what bytes never named in the
    // description get.
    uint16_t chars[256][3] = {};
    struct Sequence {
        uint16_t key;
        std::string text;
        uint16_t first, second, row;
    };
    std::vector<Sequence> sequences;
};

// Languages and countries are kept as finished file records, 2 + 3 + 23 and 2 + 3 bytes. Locales
// keep their references as text until build_file resolves them, so a locale line may stand before
// the language, country or block it names.
struct Description {
    std::vector<std::string> languages;  // 28-byte records
    std::vector<std::string> countries;  // 5-byte records
    struct Locale {
        std::string language, country, block, name;
    };
    std::vector<Locale> locales;
    std::vector<Block> blocks;
};

// A fault in a description line; thrown nowhere: each reader returns it.
using Fault = std::string;

bool number(const std::string &text, long long limit, long long *value) {
    return parse_int(text.c_str(), 0, limit, value);
}

// An empty Fault means success, here and in the other readers. The limit must not be above 0xFFFF,
// since the value is stored in 16 bits.
Fault read_number(const std::string &text, uint16_t *value, long long limit = 0xFFFF) {
    long long n;
    if (!number(text, limit, &n))
        return "not a number from 0 to " + std::to_string(limit) + ": " + text;
    *value = static_cast<uint16_t>(n);
    return "";
}

Fault ansi(const std::string &text, std::string *out) {
    return cp1252_exact(text, out) ? "" : "not in Windows-1252: " + text;
}

// The length is counted after conversion to Windows-1252, where one character is one byte; an
// accented letter that takes two bytes in UTF-8 counts as one.
Fault code(const std::string &text, size_t length, std::string *out) {
    if (Fault f = ansi(text, out); !f.empty()) return f;
    if (out->size() != length)
        return "a code of " + std::to_string(length) + " letters expected: " + text;
    return "";
}

// The 0x form needs at least one digit after the prefix. A lone "0" is therefore the character
// 0x30 and not byte 0, which is written 0x00.
Fault byte_of(const std::string &text, int *byte) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        long long n;
        if (!number(text, 0xFF, &n)) return "not a byte: " + text;
        *byte = static_cast<int>(n);
        return "";
    }
    std::string b;
    if (Fault f = ansi(text, &b); !f.empty()) return f;
    if (b.size() != 1) return "not one character: " + text;
    *byte = static_cast<unsigned char>(b[0]);
    return "";
}

Fault byte_range(const std::string &text, int *first, int *last) {
    if (text == "*") {
        *first = 0;
        *last = 255;
        return "";
    }
    // The search starts at the second character, so that a leading "-" stands for itself: "-" is
    // the single byte 0x2D, and "--a" is the range from 0x2D to 0x61.
    size_t dash = text.find('-', 1);
    if (dash == std::string::npos) {
        Fault f = byte_of(text, first);
        *last = *first;
        return f;
    }
    if (Fault f = byte_of(text.substr(0, dash), first); !f.empty()) return f;
    if (Fault f = byte_of(text.substr(dash + 1), last); !f.empty()) return f;
    // Both ends belong to the range, so "a-a" is one byte, while "z-a" is refused.
    return *last < *first ? "empty range: " + text : "";
}

// Puts a name of several words together again from index from on. The line was split at blanks, so
// a run of blanks inside a name becomes one.
std::string joined(const std::vector<std::string> &words, size_t from) {
    std::string s;
    for (size_t i = from; i < words.size(); ++i) s += (i > from ? " " : "") + words[i];
    return s;
}

// Carries out one statement, chosen by its keyword and the number of words after it; w must hold
// at least one word. A known keyword with the wrong number of words therefore ends as an unknown
// statement too. A fault can leave d partly changed, which is harmless as the caller then gives
// up.
Fault statement(const std::vector<std::string> &w, Description *d) {
    const std::string &kind = w[0];
    size_t n = w.size() - 1;
    // Lines that fill a block go to the one started last, so a new collation line closes the one
    // before it.
    Block *block = d->blocks.empty() ? nullptr : &d->blocks.back();
    std::string a, b, name;
    if (kind == "language" && n >= 3) {
        if (Fault f = code(w[1], 2, &a); !f.empty()) return f;
        if (Fault f = code(w[2], 3, &b); !f.empty()) return f;
        if (Fault f = ansi(joined(w, 3), &name); !f.empty()) return f;
        // Fills up with NULs or cuts to exactly 23 bytes, because build_file counts on records of
        // 28 bytes when it works out offsets.
        name.resize(23, '\0');
        d->languages.push_back(a + b + name);
    } else if (kind == "country" && n == 2) {
        if (Fault f = code(w[1], 2, &a); !f.empty()) return f;
        if (Fault f = code(w[2], 3, &b); !f.empty()) return f;
        d->countries.push_back(a + b);
    } else if (kind == "locale" && n >= 4) {
        if (Fault f = ansi(joined(w, 4), &name); !f.empty()) return f;
        // The field in the file has 30 bytes, and the last one stays free for a NUL.
        if (name.size() > 29) return "a locale name of more than 29 characters";
        if (Fault f = ansi(w[1], &a); !f.empty()) return f;
        if (Fault f = ansi(w[2], &b); !f.empty()) return f;
        d->locales.push_back({a, b, w[3], name});
    } else if (kind == "collation" && n == 1) {
        d->blocks.emplace_back();
        d->blocks.back().name = w[1];
    } else if (!block) {
        // Also the answer to header, row, char and sequence lines before the first collation line,
        // when there is no block to fill.
        return "unknown statement";
    } else if (kind == "header" && n == 2) {
        if (Fault f = read_number(w[1], &block->header[0]); !f.empty()) return f;
        return read_number(w[2], &block->header[1]);
    } else if (kind == "row" && n >= 1) {
        std::vector<uint16_t> row(n);
        for (size_t i = 0; i < n; ++i)
            if (Fault f = read_number(w[i + 1], &row[i]); !f.empty()) return f;
        // The order of the row lines gives the row numbers, from 0. Whether the rows are equally
        // long is checked only in encode.
        block->rows.push_back(row);
    } else if (kind == "char" && n == 4) {
        int first_byte, last_byte;
        if (Fault f = byte_range(w[1], &first_byte, &last_byte); !f.empty()) return f;
        // A lone "+" is not counted as this form and fails as a number below.
        bool counting = w[2].size() > 1 && w[2].back() == '+';
        uint16_t first, second, row;
        if (Fault f = read_number(counting ? w[2].substr(0, w[2].size() - 1) : w[2], &first);
            !f.empty())
            return f;
        if (Fault f = read_number(w[3], &second); !f.empty()) return f;
        if (Fault f = read_number(w[4], &row); !f.empty()) return f;
        // Tested before any byte is set, so that the cast in the loop cannot wrap. For a-z, 25
        // steps, 65510+ ends at 65535 and passes, while 65520+ would end at 65545 and is refused.
        if (counting && first + (last_byte - first_byte) > 0xFFFF)
            return "out of range: " + std::to_string(first + (last_byte - first_byte));
        // "char a-c 10+ 5 2" gives a, b and c the first values 10, 11 and 12, each with second
        // value 5 and row 2. Values set by an earlier line are overwritten, which is how a later
        // line wins.
        for (int c = first_byte; c <= last_byte; ++c) {
            uint16_t value = static_cast<uint16_t>(counting ? first + (c - first_byte) : first);
            block->chars[c][0] = value;
            block->chars[c][1] = second;
            block->chars[c][2] = row;
        }
    } else if (kind == "sequence" && n == 5) {
        Block::Sequence s;
        if (Fault f = read_number(w[1], &s.key); !f.empty()) return f;
        if (Fault f = ansi(w[2], &s.text); !f.empty()) return f;
        // Counted in Windows-1252 bytes; three of them leave room for a NUL in the 4-byte field
        // that encode writes.
        if (s.text.empty() || s.text.size() > 3) return "a sequence of 1 to 3 characters expected";
        if (Fault f = read_number(w[3], &s.first); !f.empty()) return f;
        if (Fault f = read_number(w[4], &s.second); !f.empty()) return f;
        if (Fault f = read_number(w[5], &s.row); !f.empty()) return f;
        block->sequences.push_back(s);
    } else {
        return "unknown statement";
    }
    return "";
}

// Low byte first, whatever the machine's own order: 0x1234 becomes 34 12. Bits above the lower 16
// are dropped, so callers check ranges beforehand.
void put16(std::string *out, uint32_t v) {
    *out += static_cast<char>(v & 0xFF);
    *out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so 0x12345678 becomes 78 56 34 12.
void put32(std::string *out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Checks the whole block before writing any of it. The result is 20 bytes of head, 2 per value, 6
// for each of the 256 bytes and 12 per sequence: two rows of 4 values and one sequence make 20 +
// 16 + 1536 + 12 = 1584 bytes.
Fault encode(const Block &b, std::string *out) {
    if (b.rows.empty()) return "collation " + b.name + " has no rows";
    size_t width = b.rows[0].size();
    for (const auto &row : b.rows)
        if (row.size() != width) return "collation " + b.name + ": rows of unequal length";
    if (b.rows.size() > 0xFFFF || width * b.rows.size() > 0xFFFF)
        return "collation " + b.name + ": more than 65535 rows or values";
    // There is at least one row by now, so bytes never named, which point to row 0, pass this
    // test.
    for (const auto &c : b.chars)
        if (c[2] >= b.rows.size())
            return "collation " + b.name + ": no row " + std::to_string(c[2]);
    for (const auto &s : b.sequences)
        if (s.row >= b.rows.size())
            return "collation " + b.name + ": no row " + std::to_string(s.row);
    if (b.sequences.size() > 0xFFFF) return "collation " + b.name + ": more than 65535 sequences";
    out->assign(mark, sizeof mark);  // the mark, its NUL and one spare byte
    *out += '\0';
    // Each checked above to fit in 16 bits.
    for (size_t v :
         {width, b.rows.size(), size_t{b.header[0]}, size_t{b.header[1]}, b.sequences.size()})
        put16(out, static_cast<uint32_t>(v));
    for (const auto &row : b.rows)
        for (uint16_t v : row) put16(out, v);
    for (const auto &c : b.chars)
        for (uint16_t v : c) put16(out, v);
    for (const auto &s : b.sequences) {
        put16(out, s.key);
        std::string text = s.text;
        text.resize(4, '\0');
        *out += text;
        put16(out, s.first);
        put16(out, s.second);
        put16(out, s.row);
    }
    return "";
}

// Encodes the blocks first and writes the tables after that, because each locale record holds the
// file offset of its block. The blocks are gathered in a separate string and appended last.
Fault build_file(const Description &d, std::string *file) {
    if (d.languages.size() > 0xFFFF || d.countries.size() > 0xFFFF || d.locales.size() > 0xFFFF)
        return "more than 65535 languages, countries or locales";
    // The head is 9 + 5 + 6 + 4 = 24 bytes and a locale record 2 + 2 + 4 + 30 = 38. With one
    // language, one country and one locale the first block starts at 24 + 28 + 5 + 38 = 95; if it
    // is 1584 bytes long, the next starts at 1679. A change to a record written below must be made
    // here too.
    uint64_t offset = 24 + 28 * d.languages.size() + 5 * d.countries.size() + 38 * d.locales.size();
    std::map<std::string, uint32_t> offsets;
    std::string blocks;
    for (const Block &b : d.blocks) {
        // Locales refer to blocks by name, so a second block of the same name would make the
        // reference ambiguous.
        if (offsets.count(b.name)) return "collation " + b.name + " given twice";
        std::string encoded;
        if (Fault f = encode(b, &encoded); !f.empty()) return f;
        if (offset + blocks.size() > UINT32_MAX) return "more than 4 GiB";
        offsets[b.name] = static_cast<uint32_t>(offset + blocks.size());
        blocks += encoded;
    }
    file->assign(mark, sizeof mark);
    file->append(5, '\0');
    put16(file, static_cast<uint32_t>(d.languages.size()));
    put16(file, static_cast<uint32_t>(d.countries.size()));
    put16(file, static_cast<uint32_t>(d.locales.size()));
    file->append(4, '\0');
    for (const std::string &l : d.languages) *file += l;
    for (const std::string &c : d.countries) *file += c;
    for (const Description::Locale &l : d.locales) {
        // Gives the position of the first record with this two-letter code, or -1. Case counts,
        // and of two records with the same code the later one is never referred to.
        auto index = [](const std::vector<std::string> &table, const std::string &code) {
            for (size_t i = 0; i < table.size(); ++i)
                if (table[i].compare(0, 2, code) == 0 && code.size() == 2)
                    return static_cast<long>(i);
            return -1L;
        };
        long language = index(d.languages, l.language), country = index(d.countries, l.country);
        // The block must be known to exist before offsets[l.block] is used, since that would add a
        // missing name with offset 0.
        if (language < 0 || country < 0 || !offsets.count(l.block))
            return "locale " + utf8(l.name) + ": unknown language, country or collation";
        put16(file, static_cast<uint32_t>(language));
        put16(file, static_cast<uint32_t>(country));
        put32(file, offsets[l.block]);
        std::string name = l.name;
        name.resize(30, '\0');
        *file += name;
    }
    *file += blocks;
    return "";
}

}  // namespace

// Reads the description line by line into a Description, builds the whole file in memory and only
// then touches the target, so a fault in the description leaves an existing target as it was.
int locale_build(const Args &args) {
    if (!operand_count("locale build", args, 3, 3)) return 1;
    const char *source = args.operands[1].c_str();
    const char *target = args.operands[2].c_str();
    std::string text;
    if (!read_input(source, description_limit, &text))
        return fail("locale build: %s: %s", source, strerror(errno));
    if (text.size() > description_limit)
        return fail("locale build: %s: too large for a description (more than 16 MiB)", source);
    if (text.find('\0') != std::string::npos)
        return fail("locale build: %s: not a text file (it holds NUL bytes)", source);

    Description d;
    size_t line_number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // A last line without a line break is read as well; start then goes past the end and the
        // loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Blank and comment lines are counted too, so the number in a message is the line's place
        // in the file, from 1.
        ++line_number;
        std::vector<std::string> words;
        for (size_t i = 0; i < line.size();) {
            // The carriage return counts as a blank, so lines that end in CR LF give the same
            // words as lines that end in LF.
            size_t b = line.find_first_not_of(" \t\r\f\v", i);
            if (b == std::string::npos) break;
            size_t e = line.find_first_of(" \t\r\f\v", b);
            if (e == std::string::npos) e = line.size();
            words.push_back(line.substr(b, e - b));
            i = e;
        }
        // Only a "#" at the start of the first word makes a comment; in "char # 5 0 0" it is the
        // character itself.
        if (words.empty() || words[0][0] == '#') continue;
        if (Fault f = statement(words, &d); !f.empty())
            return fail("locale build: %s: line %zu: %s", source, line_number, f.c_str());
        // The file holds 29 characters of a name, the kernel's index 19.
        if (words[0] == "locale" && d.locales.back().name.size() > name_kept)
            fprintf(stderr,
                    "locale build: %s: line %zu: warning: the kernel cuts the name to %zu "
                    "characters: %s\n",
                    source, line_number, name_kept,
                    utf8(d.locales.back().name.substr(0, name_kept)).c_str());
    }
    std::string file;
    // These faults concern the description as a whole, such as a locale whose block is missing, so
    // the message has no line number.
    if (Fault f = build_file(d, &file); !f.empty())
        return fail("locale build: %s: %s", source, f.c_str());

    // Written beside the target and renamed over it, so that a failed write
    // leaves no half file.
    std::string temp = std::string(target) + ".XXXXXX";
    int fd = create_temp_file(&temp, 0);
    if (fd < 0) return fail("locale build: %s: %s", target, strerror(errno));
    bool written = write_all(fd, file);
    // Saved at once, because close may set errno anew.
    int write_errno = errno;
    // close stands first so that it runs even after a failed write; its own failure counts as a
    // failed write.
    written = close(fd) == 0 && written;
    if (!written || chmod(temp.c_str(), 0644) != 0 || !replace_file(temp, target)) {
        // The error is picked before unlink, which could change errno. After a complete write the
        // failure came from chmod or the rename, so errno is still the current one.
        int e = written ? errno : write_errno;
        unlink(temp.c_str());
        return fail("locale build: %s: %s", target, strerror(e));
    }
    return 0;
}
