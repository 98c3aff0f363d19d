// Ini files held whole in memory: loading, the section and key search and
// the getters.  A loaded text is followed by the tail "\n[" and a NUL, so
// every line ends with a line feed and every section body ends at "\n[".
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "config/files.h"
#include "config/ini.h"
#include "core/kernel.h"
#include "platform/cpu.h"
#include "platform/fs.h"
#include "vxrt.h"

enum {
    TAIL_SIZE = VX_INI_TAIL_SIZE,
    SECTION_MAX = 79,  // file section names are cut to this before matching
};

static bool same_name(const char *a, const char *b) { return vx_ascii_casecmp(a, b) == 0; }

void vx_ini_copy_line(char *out, const char *line, uint16_t size) {
    if (size == 0) return;
    size_t n = 0;
    while (n < size - 1u && line[n] != '\n') n++;
    while (n && line[n - 1] == ' ') n--;
    memcpy(out, line, n);
    out[n] = 0;
}

static char *find(char *from, char c, char *end) {
    return static_cast<char *>(memchr(from, c, end - from));
}

// Moves the runs between the carriage returns of [text, end) down over
// them; returns the new end.
static char *drop_carriage_returns(char *text, char *end) {
    char *out = find(text, '\r', end);
    if (!out) return end;
#if defined(__x86_64__) || defined(__i386__)
    if (plat_cpu_features() & PLAT_CPU_AVX512VBMI2) return vx_ini_drop_returns_vbmi2(out, end);
#endif
    for (char *in = out + 1;;) {
#if defined(__SSE2__)
        // Once 16 have gone, a 16-byte store at out reaches no byte still
        // to be read: each step stores the 16 bytes at in whole and goes
        // on behind the first carriage return among them (a line of CR LF
        // text is about one such step).
        if (in - out >= 16) {
            const __m128i cr = _mm_set1_epi8('\r');
            while (end - in >= 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
                const unsigned found = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out), block);
                const unsigned step = found ? (unsigned)__builtin_ctz(found) : 16u;
                out += step;
                in += step + (found != 0);
            }
        }
#endif
        char *run_end = find(in, '\r', end);
        if (!run_end) run_end = end;
        memmove(out, in, (size_t)(run_end - in));
        out += run_end - in;
        if (run_end == end) return out;
        in = run_end + 1;
    }
}

// Takes over a buffer of capacity bytes that holds length bytes read from a
// file: the text ends at its first NUL, loses every carriage return and
// gets the tail.
static void load(VXIniHandle *ini, char *buffer, uint32_t capacity, uint32_t length) {
    const char *nul = static_cast<const char *>(memchr(buffer, 0, length));
    if (nul) length = (uint32_t)(nul - buffer);
    const uint32_t kept = (uint32_t)(drop_carriage_returns(buffer, buffer + length) - buffer);
    memcpy(buffer + kept, "\n[", TAIL_SIZE);
    ini->text = buffer;
    ini->capacity = capacity;
    ini->length = kept;
    vx_ini_sections_forget(ini);
    VXIniForgetSection(ini);
    ini->cursor = buffer;
}

// A pipe has no length: it is read until its writers are done, into a
// buffer that doubles whenever it fills, up to what a pipe may send
// (plat_file_read_whole) and one byte more, which tells whether it ends
// there.  A pipe that sends more, or nothing for too long, is refused.
static int32_t read_stream(VXIniHandle *ini, VXFile file, const char *path) {
    const uint32_t largest = PLAT_WHOLE_SIZE_LIMIT + TAIL_SIZE + 1;
    uint32_t capacity = 4096, length = 0;
    char *buffer = static_cast<char *>(VXRawAlloc(capacity));
    if (!buffer) return VXErrorRaise(VXERR_OUT_OF_MEMORY, nullptr, VXERR_ORIGIN);
    VXWholeRead whole{path, VXERR_INI_TOO_LARGE};
    for (;;) {
        if (capacity - length == TAIL_SIZE) {
            uint32_t larger = capacity < largest / 2 ? capacity * 2 : largest;
            char *grown = static_cast<char *>(VXRawResize(buffer, capacity, larger));
            if (!grown) {
                VXRawFree(buffer, capacity);
                return VXErrorRaise(VXERR_OUT_OF_MEMORY, nullptr, VXERR_ORIGIN);
            }
            buffer = grown;
            capacity = larger;
        }
        uint32_t got =
            vx_file_read_whole(file, buffer + length, capacity - TAIL_SIZE - length, &whole);
        if (got == 0) break;
        length += got;
    }
    if (whole.rc) {
        VXRawFree(buffer, capacity);
        return whole.rc;
    }
    load(ini, buffer, capacity, length);
    return 0;
}

int32_t VXIniOpen(VXIniHandle *ini, const char *name) {
    return vx_ini_open_kept(ini, name, nullptr);
}

int32_t vx_ini_open_kept(VXIniHandle *ini, const char *name, VXKeptFile *kept) {
    *ini = VXIniHandle{};
    ini->open_count = 1;
    if (!name) {
        if (kept) VXFileClose(kept->file);
        char *buffer = static_cast<char *>(VXRawAlloc(TAIL_SIZE));
        if (!buffer) return VXErrorRaise(VXERR_OUT_OF_MEMORY, nullptr, VXERR_ORIGIN);
        load(ini, buffer, TAIL_SIZE, 0);
        return 0;
    }
    char path[VX_PATH_SIZE];
    VXFile file;
    int32_t rc = vx_file_open_kept(path, name, "ini", VXFILE_SEQUENTIAL, kept, &file);
    if (rc) return rc;
    uint32_t size;
    bool stream;
    rc = vx_file_measure(file, path, VXERR_INI_TOO_LARGE, &size, &stream);
    if (rc == 0 && stream) rc = read_stream(ini, file, path);
    if (rc || stream) {
        VXFileClose(file);
        return rc;
    }
    // A size whose tail would not fit in 32 bits cannot be allocated either.
    char *buffer = nullptr;
    if (size <= UINT32_MAX - TAIL_SIZE) buffer = static_cast<char *>(VXRawAlloc(size + TAIL_SIZE));
    if (!buffer) {
        VXFileClose(file);
        return VXErrorRaise(VXERR_OUT_OF_MEMORY, nullptr, VXERR_ORIGIN);
    }
    uint32_t got = VXFileRead(file, buffer, size);
    VXFileClose(file);
    load(ini, buffer, size + TAIL_SIZE, got < size ? got : size);
    return 0;
}

void VXIniClose(VXIniHandle *ini) {
    vx_ini_index_drop(ini);
    if (ini->text) VXRawFree(ini->text, ini->capacity);
    *ini = VXIniHandle{};
}

void VXIniForgetSection(VXIniHandle *ini) {
    ini->section = ini->header_end = ini->body_start = ini->body_end = nullptr;
    // The cursor goes too: after a change of the text it may point into freed memory.
    ini->cursor = nullptr;
    ini->section_name[0] = 0;
}

// The NUL behind the tail; every scan of the text is a memchr bounded by it.
static char *text_end(const VXIniHandle *ini) { return ini->text + ini->length + TAIL_SIZE - 1; }

// The first "[" behind a line feed at or after from, or null.
static char *next_header(char *from, char *end) {
    for (char *p = from; (p = find(p, '\n', end)); p++)
        if (p[1] == '[') return p + 1;
    return nullptr;
}

// A UTF-8 byte-order mark, as Windows editors write one, stands before the
// first line, which begins behind it; it stays in the text, so that a save
// keeps it.  (The tail makes three bytes readable in any text.)
char *vx_ini_first_line(char *text) {
    return memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? text + 3 : text;
}

bool vx_ini_section_answers(const char *open, const char *close, const char *name) {
    if (!name) return true;
    char candidate[SECTION_MAX + 1];
    size_t n = (size_t)(close - open - 1);
    if (n > SECTION_MAX) n = SECTION_MAX;
    memcpy(candidate, open + 1, n);
    candidate[n] = 0;
    return VXMatchWild(candidate, name) != 0;
}

// The section search through the text, header by header.
static int32_t scan_sections(VXIniHandle *ini, const char *name) {
    char *end = text_end(ini);
    char *close = nullptr;  // the first "]" behind the current "["
    char *start = vx_ini_first_line(ini->text);
    for (char *open = *start == '[' ? start : next_header(start, end); open;
         open = next_header(open + 1, end)) {
        // A "]" found for an earlier "[" also closes this one when it lies
        // behind it, which keeps runs of unclosed headers linear.
        if (!close || close < open) close = find(open + 1, ']', end);
        if (!close) return 0;
        if (!vx_ini_section_answers(open, close, name)) continue;

        ini->section = open + 1;
        ini->header_end = close;
        ini->body_start = find(close, '\n', end) + 1;
        ini->body_end =
            *ini->body_start == '[' ? ini->body_start : next_header(ini->body_start, end);
        ini->cursor = ini->body_start;
        return 1;
    }
    return 0;
}

// The kernel ini has no index (may_index, below), and start-up looks up each
// setting in the program's section and then in "VXDefault": the last two
// sections asked for by name, and where the scan found them (or that it did
// not), are kept here until the text changes (vx_ini_sections_forget, which
// vx_ini_index_drop and the load call), for that handle and text only.
namespace {

struct SeenSection {
    const VXIniHandle *ini;  // null while the entry is empty
    const char *text;
    uint32_t length;
    char name[SECTION_MAX + 1];
    char *section, *header_end, *body_start, *body_end;  // null when not found
};

SeenSection seen[2];
unsigned seen_next;  // the entry the next section found goes to

SeenSection *seen_section(const VXIniHandle *ini, const char *name) {
    for (SeenSection &s : seen)
        if (s.ini == ini && s.text == ini->text && s.length == ini->length &&
            strcmp(s.name, name) == 0)
            return &s;
    return nullptr;
}

void keep_section(const VXIniHandle *ini, const char *name) {
    if (strlen(name) > SECTION_MAX) return;
    SeenSection &s = seen[seen_next];
    seen_next = (seen_next + 1) % 2;
    s = SeenSection{ini,          ini->text,       ini->length,     {},
                    ini->section, ini->header_end, ini->body_start, ini->body_end};
    vx_copy(s.name, name);
}

}  // namespace

void vx_ini_sections_forget(const VXIniHandle *ini) {
    for (SeenSection &s : seen)
        if (s.ini == ini) s.ini = nullptr;
}

// The section search through the kept sections, then the text.
static int32_t find_kernel_section(VXIniHandle *ini, const char *name) {
    if (const SeenSection *s = seen_section(ini, name)) {
        if (!s->section) return 0;
        ini->section = s->section;
        ini->header_end = s->header_end;
        ini->body_start = s->body_start;
        ini->body_end = s->body_end;
        ini->cursor = ini->body_start;
        return 1;
    }
    int32_t found = scan_sections(ini, name);
    keep_section(ini, name);
    return found;
}

int32_t VXIniFindSection(VXIniHandle *ini, const char *name) {
    if (!ini->text) return 0;
    if (ini->section) {
        if (!name || same_name(name, ini->section_name)) return 1;
        VXIniForgetSection(ini);
    }
    int found = vx_ini_index_find_section(ini, name);
    if (found < 0)
        found = name && ini == VXConfigHandle() ? find_kernel_section(ini, name)
                                                : scan_sections(ini, name);
    if (found && name) vx_copy(ini->section_name, name);
    return found;
}

// The key search; with build set, the section's key table is built when
// the handle has an index but no table for the section yet.
static char *find_key(VXIniHandle *ini, const char *key, bool build) {
    ini->cursor = nullptr;
    if (!ini->section || !key) return nullptr;
    size_t key_length = strlen(key);
    bool answered;
    char *value = vx_ini_index_find_key(ini, key, key_length, build, &answered);
    if (answered) return value;
    // Every "=" of a line is a candidate; its key is the line up to it.
    // Candidates further right are longer, so a line is left once they
    // outgrow the key.
    for (char *line = ini->body_start; line < ini->body_end;) {
        char *line_end = find(line, '\n', ini->body_end);
        for (char *eq = find(line, '=', line_end); eq && (size_t)(eq - line) <= key_length;
             eq = find(eq + 1, '=', line_end)) {
            if ((size_t)(eq - line) == key_length && vx_ascii_same(line, key, key_length)) {
                ini->cursor = line_end + 1;
                return eq + 1;
            }
        }
        line = line_end + 1;
    }
    return nullptr;
}

char *VXIniFindKey(VXIniHandle *ini, const char *key) { return find_key(ini, key, false); }

// The kernel ini is read once, by start-up, and closed again: it keeps to
// the scans, and start-up's allocations stay the allocator's own.
static bool may_index(const VXIniHandle *ini) { return ini != VXConfigHandle(); }

char *vx_ini_lookup(VXIniHandle *ini, const char *section, const char *key, bool *fallback) {
    *fallback = false;
    if (!ini->text || !key) return nullptr;
    char cut[VX_INI_KEY_MAX + 1];
    vx_copy(cut, key);
    // Without memory for the index the scans answer.
    const bool indexed = may_index(ini) && vx_ini_index_build(ini);
    if (VXIniFindSection(ini, section)) {
        char *value = find_key(ini, cut, indexed);
        if (value) return value;
    }
    if (!section || same_name(section, "VXDefault") || !VXIniFindSection(ini, "VXDefault"))
        return nullptr;
    *fallback = true;
    return find_key(ini, cut, indexed);
}

char *VXIniLookup(VXIniHandle *ini, const char *section, const char *key) {
    bool fallback;
    return vx_ini_lookup(ini, section, key, &fallback);
}

int32_t VXIniGetString(VXIniHandle *ini, const char *section, const char *key, const char *def,
                       char *out, uint16_t size) {
    const char *value = VXIniLookup(ini, section, key);
    if (value) {
        vx_ini_copy_line(out, value, size);
        return 1;
    }
    if (def != out && size) vx_copy(out, def ? def : "", size);
    return 0;
}

int32_t VXIniGetInt(VXIniHandle *ini, const char *section, const char *key, int32_t def) {
    const char *value = VXIniLookup(ini, section, key);
    return value ? VXParseNumber(value, nullptr) : def;
}

int32_t VXIniGetBool(VXIniHandle *ini, const char *section, const char *key, int32_t def) {
    const char *value = VXIniLookup(ini, section, key);
    return value ? VXIsTrue(value) : def;
}

int32_t VXIniNextLine(VXIniHandle *ini, char *out, uint16_t size) {
    if (!ini->text || !ini->cursor || *ini->cursor != '+') return 0;
    char *line = ini->cursor + 1;
    vx_ini_copy_line(out, line, size);
    ini->cursor = find(line, '\n', text_end(ini)) + 1;
    return 1;
}
