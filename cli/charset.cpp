// vxrt charset, vxrt plain: the kernel's character set translation and its
// plain letters, from standard input to standard output.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#if defined(_WIN32)
#include <io.h>
#endif

#include "cli/cli.h"

const char charset_usage[] =
    "usage: vxrt charset FROM TO [--lang LANGUAGE]\n"
    "\n"
    "Translates standard input from the character set FROM to TO, byte for byte,\n"
    "onto standard output.  FROM and TO are read as the \"OemCharacterSet\"\n"
    "setting reads them: Ansi (Windows-1252), Ascii (Windows-1252 in plain\n"
    "letters), Dos (code page 850) or Ebcdic (code page 37), in any case,\n"
    "optionally followed by NoDiacritics and a code page number (\"Dos 850\",\n"
    "\"ebcdic 37\").  A code page without a table keeps the set's own, any other\n"
    "word reads as Ansi.  The bytes are taken as they are: UTF-8 text goes\n"
    "through iconv -t cp1252 first.\n"
    "\n"
    "When TO carries the no-diacritics flag (Ascii, NoDiacritics), the text is\n"
    "reduced to plain letters on its way, as text handed to a host is; --lang\n"
    "sets the spellings (49: Mueller, 45 and 47: Smoerrebroed).\n";

const char plain_usage[] =
    "usage: vxrt plain [--lang LANGUAGE] [--case keep|lower|upper|words]\n"
    "\n"
    "Writes standard input in plain letters, as the kernel reduces text for a\n"
    "host that wants no diacritics: Müller is Muller, in German (--lang 49)\n"
    "Mueller; straße is strasse.  The input is UTF-8 (bytes that are no UTF-8\n"
    "are read as Windows-1252), the output UTF-8.\n"
    "\n"
    "  --lang LANGUAGE  the language of the spellings (default 44; see vxrt error\n"
    "                   --help; 45 and 47 spell Å and Ø as Aa and Oe)\n"
    "  --case MODE      keep (the default), lower, upper, or words: each word\n"
    "                   capitalised\n";

namespace {

// Input is taken in pieces of at most this many bytes, so that a piece in
// plain letters (at most two characters a byte) fits the kernel's buffers.
constexpr size_t piece_size = 32767;

// Reads up to piece_size more bytes of standard input behind what pending
// holds; false at the end of the input or on a read error (*error set).
bool read_more(std::string *pending, bool *error) {
    char buffer[piece_size];
    size_t want = piece_size - pending->size();
    ssize_t got;
#if defined(_WIN32)
    // _read counts in unsigned int: want is at most piece_size.
    do got = _read(STDIN_FILENO, buffer, static_cast<unsigned>(want));
#else
    do got = read(STDIN_FILENO, buffer, want);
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

int read_error(const char *command) {
    return fail("%s: cannot read standard input: %s", command, strerror(errno));
}

bool read_language(const char *command, const Args &args, uint16_t *language) {
    *language = 44;
    if (args.has("--lang") && !parse_language(args.get("--lang"), language)) {
        fail("%s: not a language: %s", command, args.get("--lang"));
        return false;
    }
    return true;
}

}  // namespace

int charset_command(int argc, char **argv) {
    Args args;
    if (!parse_args("charset", argc, argv, {{"--lang", true}}, &args)) return 1;
    if (args.help) {
        fputs(charset_usage, out);
        return 0;
    }
    if (!operand_count("charset", args, 2, 2)) return 1;
    uint16_t language;
    if (!read_language("charset", args, &language)) return 1;
    if (start_kernel(44)) return 1;
    uint32_t from = VXCharsetParse(args.operands[0].c_str());
    uint32_t to = VXCharsetParse(args.operands[1].c_str());
    bool to_plain = to & VXCHARSET_NODIACRITICS;

    std::string piece;
    bool error;
    while (read_more(&piece, &error)) {
        for (size_t start = 0; start <= piece.size();) {
            size_t nul = piece.find('\0', start);
            size_t end = nul == std::string::npos ? piece.size() : nul;
            std::string run = piece.substr(start, end - start);
            if (to_plain)
                run = translate(plain(translate(run, VXCHARSET_ANSI, from), 0, language), to,
                                VXCHARSET_ANSI);
            else
                run = translate(run, to, from);
            if (nul != std::string::npos) run += '\0';
            fwrite(run.data(), 1, run.size(), out);
            start = end + 1;
        }
        piece.clear();
    }
    return error ? read_error("charset") : 0;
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
    if (!read_language("plain", args, &language)) return 1;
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
        more = read_more(&pending, &error);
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
        std::string text = utf8(plain(cp1252(pending.substr(0, cut)), mode, language));
        fwrite(text.data(), 1, text.size(), out);
        pending.erase(0, cut);
    }
    return error ? read_error("plain") : 0;
}
