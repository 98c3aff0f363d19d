// vxrt charset, vxrt plain: the kernel's character set translation and its
// plain letters, from files or standard input to standard output or a file.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(_WIN32)
#include <io.h>
#endif

#include "cli/cli.h"

const char charset_usage[] =
    "usage: vxrt charset FROM TO [FILE...] [-o OUT] [--lang LANGUAGE]\n"
    "\n"
    "Translates the files (standard input without one, or for \"-\") from the\n"
    "character set FROM to TO, byte for byte, onto standard output or into the\n"
    "file OUT, which may be one of the inputs.  FROM and TO are written as the\n"
    "\"OemCharacterSet\" setting takes them: Ansi (Windows-1252), Ascii\n"
    "(Windows-1252 in plain letters), Dos (code page 850) or Ebcdic (code page\n"
    "37), in any case, optionally followed by NoDiacritics and a code page\n"
    "number (\"Dos 850\", \"ebcdic 37\"); or UTF-8 (also utf8, any case).\n"
    "Other words and code pages without a table are refused here, where the\n"
    "setting falls back to Windows-1252 and to the set's own code page.\n"
    "\n"
    "UTF-8 goes to and from the others through Windows-1252, character by\n"
    "character and without a substitute: a character that Windows-1252 lacks,\n"
    "text that is no well-formed UTF-8, and the five bytes that Windows-1252\n"
    "leaves undefined (81, 8D, 8F, 90, 9D) stop the translation with their\n"
    "byte offset in the input (exit status 1; OUT is then left as it was).\n"
    "\n"
    "When TO carries the no-diacritics flag (Ascii, NoDiacritics), the text is\n"
    "reduced to plain letters on its way, as text handed to a host is; --lang\n"
    "sets the spellings (49: Mueller, 45 and 47: Smoerrebroed).\n"
    "\n"
    "  -o OUT           write to OUT (replaced once the translation is whole)\n"
    "  --lang LANGUAGE  the language of the spellings, as for vxrt plain\n";

const char plain_usage[] =
    "usage: vxrt plain [--lang LANGUAGE] [--case keep|lower|upper|words]\n"
    "\n"
    "Writes standard input in plain letters, as the kernel reduces text for a\n"
    "host that wants no diacritics: Müller is Muller, in German (--lang 49)\n"
    "Mueller; straße is strasse.  The input is UTF-8 (bytes that are no UTF-8\n"
    "are read as Windows-1252), the output UTF-8.\n"
    "\n"
    "  --lang LANGUAGE  the language of the spellings (default 44; see vxrt error\n"
    "                   --help; also 45 and 47, which spell Å and Ø as Aa and Oe)\n"
    "  --case MODE      keep (the default), lower, upper, or words: each word\n"
    "                   capitalised\n";

namespace {

// Input is taken in pieces of at most this many bytes, so that a piece in
// plain letters (at most two characters a byte) fits the kernel's buffers.
constexpr size_t piece_size = 32767;

// Reads up to piece_size more bytes of the file fd behind what pending
// holds; false at its end or on a read error (*error set).
bool read_more(int fd, std::string *pending, bool *error) {
    char buffer[piece_size];
    size_t want = piece_size - pending->size();
    ssize_t got;
#if defined(_WIN32)
    // _read counts in unsigned int: want is at most piece_size.
    do got = _read(fd, buffer, static_cast<unsigned>(want));
#else
    do got = read(fd, buffer, want);
#endif
    while (got < 0 && errno == EINTR);
    *error = got < 0;
    if (got <= 0) return false;
    pending->append(buffer, static_cast<size_t>(got));
    return true;
}

// Translates one run without NUL bytes (the kernel's texts end at one).
std::string translate(const std::string &run, uint32_t target, uint32_t source) {
    std::string result(run.size() + 1, '\0');
    VXCharsetTranslate(result.data(), static_cast<uint16_t>(result.size()), target, run.c_str(),
                       source);
    result.resize(run.size());  // one byte for each byte
    return result;
}

std::string plain(const std::string &text, uint32_t mode, uint16_t language) {
    std::string result(2 * text.size() + 1, '\0');
    uint16_t n = VXPlainText(mode, language, result.data(), static_cast<uint16_t>(result.size()),
                             text.data(), static_cast<uint16_t>(text.size()));
    result.resize(n);
    return result;
}

// The spellings of VXPlainText: a catalogue language, or 45 and 47.
bool spelling_language(const char *command, const Args &args, uint16_t *language) {
    *language = 44;
    if (!args.has("--lang")) return true;
    const char *text = args.get("--lang");
    if (strcmp(text, "45") == 0 || strcmp(text, "47") == 0) {
        *language = text[1] == '5' ? 45 : 47;
        return true;
    }
    return read_language(command, text, language);
}

// The set "UTF-8", which is no kernel descriptor (none is 0).
constexpr uint32_t utf8_set = 0;

// A character set as written for "OemCharacterSet": its kind, NoDiacritics
// and a code page, each word whole.  The kernel's reading gives the
// descriptor; a word it would skip or a code page it would drop is refused.
// Or UTF-8 alone.
bool read_charset(const std::string &text, uint32_t *charset) {
    static const char *const kinds[] = {"Ansi", "Ascii", "Dos", "Ebcdic"};
    std::vector<std::string> words;
    for (size_t at = 0; (at = text.find_first_not_of(" \t", at)) != std::string::npos;) {
        size_t end = text.find_first_of(" \t", at);
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    if (words.size() == 1 &&
        (strcasecmp(words[0].c_str(), "UTF-8") == 0 || strcasecmp(words[0].c_str(), "utf8") == 0)) {
        *charset = utf8_set;
        return true;
    }
    size_t n = 0;
    bool kind = false;
    for (const char *k : kinds)
        kind = kind || (n < words.size() && strcasecmp(words[n].c_str(), k) == 0);
    if (!kind) return false;
    ++n;
    if (n < words.size() && strcasecmp(words[n].c_str(), "NoDiacritics") == 0) ++n;
    long long page = 0;
    if (n < words.size() && !parse_int(words[n++].c_str(), 1, 65535, &page)) return false;
    if (n < words.size()) return false;
    *charset = VXCharsetParse(text.c_str());
    return page == 0 || (*charset & 0xFFFF) == page;
}

// The length of text without a UTF-8 sequence that its end cuts short.
size_t complete_utf8(const std::string &text) {
    size_t lead = text.size();
    while (lead > 0 && text.size() - lead < 3 && (text[lead - 1] & 0xC0) == 0x80) --lead;
    if (lead == 0) return text.size();
    unsigned char c = static_cast<unsigned char>(text[lead - 1]);
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > text.size() - lead + 1 ? lead - 1 : text.size();
}

// One run without NUL bytes from the set from to the set to, in place;
// false with *at the run's offset of a byte or sequence without a
// translation (only UTF-8 on either side has them).
bool convert(std::string *run, uint32_t from, uint32_t to, bool to_plain, uint16_t language,
             uint32_t *at) {
    if (from != utf8_set && to != utf8_set) {
        *run = to_plain ? translate(plain(translate(*run, VXCHARSET_ANSI, from), 0, language), to,
                                    VXCHARSET_ANSI)
                        : translate(*run, to, from);
        return true;
    }
    std::string ansi;
    if (from == utf8_set) {
        ansi.assign(run->size() + 1, '\0');
        int32_t n =
            VXTextFromUtf8(ansi.data(), static_cast<uint32_t>(ansi.size()), run->c_str(), at);
        if (n < 0) return false;
        ansi.resize(static_cast<size_t>(n));
    } else {
        ansi = translate(*run, VXCHARSET_ANSI, from);
    }
    if (to == utf8_set) {
        run->assign(3 * ansi.size() + 1, '\0');
        int32_t n = VXTextToUtf8(run->data(), static_cast<uint32_t>(run->size()), ansi.c_str(), at);
        if (n < 0) return false;
        run->resize(static_cast<size_t>(n));
    } else {
        *run = to_plain ? translate(plain(ansi, 0, language), to, VXCHARSET_ANSI)
                        : translate(ansi, to, VXCHARSET_ANSI);
    }
    return true;
}

// Where the translation goes: standard output, or a scratch file beside OUT
// that replaces OUT at the end, so that OUT may be an input too.
class Output {
public:
    ~Output() {
        if (file_) fclose(file_);
        if (!scratch_.empty()) unlink(scratch_.c_str());
    }
    bool open(const char *name) {
        if (!name) return true;
        name_ = name;
        std::string pattern = name_ + ".XXXXXX";
        int fd = create_temp_file(&pattern, 0);
        if (fd < 0) return !fail("charset: %s: %s", name, strerror(errno));
        scratch_ = pattern;
#if !defined(_WIN32)
        // The mode of the file replaced, or that of a new file.
        struct stat st;
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, stat(name, &st) == 0 ? st.st_mode & 07777 : 0666 & ~mask);
#endif
        file_ = fdopen(fd, "w");
        return file_ || !fail("charset: %s: %s", name, strerror(errno));
    }
    FILE *stream() { return file_ ? file_ : out; }
    // 0, or the message and 1.
    int finish() {
        if (!file_) return 0;
        bool written = fflush(file_) == 0 && !ferror(file_);
        int saved = errno;
        fclose(file_);
        file_ = nullptr;
        if (written && replace_file(scratch_, name_.c_str())) {
            scratch_.clear();
            return 0;
        }
        if (written) saved = errno;
        return fail("charset: %s: %s", name_.c_str(), strerror(saved));
    }

private:
    FILE *file_ = nullptr;
    std::string name_, scratch_;
};

}  // namespace

int charset_command(int argc, char **argv) {
    Args args;
    if (!parse_args("charset", argc, argv, {{"--lang", true}, {"-o", true}}, &args)) return 1;
    if (args.help) {
        fputs(charset_usage, out);
        return 0;
    }
    if (!operand_count("charset", args, 2, SIZE_MAX)) return 1;
    uint16_t language;
    if (!spelling_language("charset", args, &language)) return 1;
    uint32_t from, to;
    if (!read_charset(args.operands[0], &from))
        return fail("charset: not a character set with a table: %s", args.operands[0].c_str());
    if (!read_charset(args.operands[1], &to))
        return fail("charset: not a character set with a table: %s", args.operands[1].c_str());
    bool to_plain = to != utf8_set && (to & VXCHARSET_NODIACRITICS);
    std::vector<std::string> files(args.operands.begin() + 2, args.operands.end());
    if (files.empty()) files.push_back("-");
    if (start_kernel(44)) return 1;
    Output output;
    if (!output.open(args.get("-o"))) return 1;

    for (const std::string &name : files) {
        const char *shown = name == "-" ? "standard input" : name.c_str();
        int fd = name == "-" ? STDIN_FILENO : open(name.c_str(), O_RDONLY);
        if (fd < 0) return fail("charset: %s: %s", name.c_str(), strerror(errno));
        std::string piece;
        bool error, more = true;
        unsigned long long base = 0;  // the input's offset of the piece
        while (more) {
            more = read_more(fd, &piece, &error);
            if (!more && piece.empty()) break;
            // A UTF-8 sequence cut at the end of a piece waits for the next.
            size_t cut = more && from == utf8_set ? complete_utf8(piece) : piece.size();
            for (size_t start = 0; start <= cut;) {
                size_t nul = piece.find('\0', start);
                size_t end = nul == std::string::npos || nul > cut ? cut : nul;
                std::string run = piece.substr(start, end - start);
                uint32_t at;
                if (!convert(&run, from, to, to_plain, language, &at)) {
                    if (fd != STDIN_FILENO) close(fd);
                    return fail("charset: %s: byte offset %llu: %s", shown, base + start + at,
                                from == utf8_set ? "no Windows-1252 character for this UTF-8"
                                                 : "no UTF-8 for this byte");
                }
                if (end < cut) run += '\0';
                fwrite(run.data(), 1, run.size(), output.stream());
                start = end + 1;
            }
            base += cut;
            piece.erase(0, cut);
        }
        int saved = errno;
        if (fd != STDIN_FILENO) close(fd);
        if (error) return fail("charset: %s: %s", shown, strerror(saved));
    }
    return output.finish();
}

int plain_command(int argc, char **argv) {
    Args args;
    if (!parse_args("plain", argc, argv, {{"--lang", true}, {"--case", true}}, &args)) return 1;
    if (args.help) {
        fputs(plain_usage, out);
        return 0;
    }
    if (!operand_count("plain", args, 0, 0)) return 1;
    uint16_t language;
    if (!spelling_language("plain", args, &language)) return 1;
    const char *cases[] = {"keep", "lower", "upper", "words"};
    const char *wanted = args.get("--case", "keep");
    uint32_t mode = 4;
    for (uint32_t m = 0; m < 4; ++m)
        if (strcmp(wanted, cases[m]) == 0) mode = m;
    if (mode == 4) return fail("plain: --case takes keep, lower, upper or words, not %s", wanted);
    if (start_kernel(44)) return 1;

    // Each piece ends behind a blank or a line feed when it can, so that no
    // word is split (capitalising looks at the character before), and never
    // inside a UTF-8 sequence.
    std::string pending;
    bool error, more = true;
    while (more) {
        more = read_more(STDIN_FILENO, &pending, &error);
        size_t cut = pending.size();
        if (more) {
            size_t blank = pending.find_last_of(" \n");
            size_t lead = cut;
            while (lead > 0 && cut - lead < 3 && (pending[lead - 1] & 0xC0) == 0x80) --lead;
            if (blank != std::string::npos)
                cut = blank + 1;
            else if (lead > 0 && static_cast<unsigned char>(pending[lead - 1]) >= 0xC0)
                cut = lead - 1;
        }
        std::string text = to_utf8(plain(cp1252(pending.substr(0, cut)), mode, language));
        fwrite(text.data(), 1, text.size(), out);
        pending.erase(0, cut);
    }
    return error ? fail("plain: cannot read standard input: %s", strerror(errno)) : 0;
}
