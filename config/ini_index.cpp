// The lookup index of an ini handle: the text's section headers with their
// bounds, in file order, and for each section, once a key is looked for in
// it, a hash table of its keys.  It answers exactly what the scans of
// ini_read.cpp answer (the first matching section, the first matching key
// in text order) without walking the text again.  A key that holds "=" is
// left to the scans, so that each line gives the table at most one key.  The
// lookups build it; the handle's text may not change under it, so every
// change drops it.  Its memory comes from the raw layer, at most the text's
// size and a page (so that opening any file costs about twice its size);
// where that is refused or would be more, the scans answer (for a section
// whose keys do not fit, until the text changes).  Builds without NDEBUG
// check each answer against the scans' and the tables where they change.
#include <assert.h>
#include <string.h>

#include "config/ini.h"
#include "core/text.h"
#include "vxrt.h"

namespace {

// Beyond the text's size, what the index may take.
constexpr uint64_t kRoomBeyondText = 4096;

// A candidate key of a section: the line it starts and its length.
struct KeySlot {
    uint32_t line;  // offset in the text
    uint16_t tag;   // high bits of the hash, to skip most compares
    uint8_t length;
    uint8_t used;
};

struct KeyTable {
    uint32_t bytes;
    uint32_t mask;   // slots - 1, a power of two less one
    uint32_t count;  // slots used, at most half of them
    KeySlot *slot() { return reinterpret_cast<KeySlot *>(this + 1); }  // right behind it
};

// A section header as the section search meets it; offsets in the text.
struct Section {
    uint32_t open, close, body_start, body_end;
    KeyTable *keys;  // null until a key is looked for in the section
};

}  // namespace

// A section name asked for and the section it found (count: none).
struct Answer {
    bool used;
    char name[80];
    uint32_t section;
};

struct VXIniIndex {
    Section *sections;  // right behind this header, in the same block
    uint32_t bytes;
    uint32_t count;
    uint64_t room;     // what the key tables may still take
    bool out_of_room;  // the last key table asked for more
    // The last two names asked for, so that lookups falling back to
    // VXDefault do not match the headers again each time.
    Answer recent[2];
    uint32_t older;  // the entry of recent to replace next
};

// The key's hash, ASCII letters folded as the key compare folds them.
static uint32_t key_hash(const char *key, size_t length) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; i++)
        h = (h ^ vx_ascii_lower(static_cast<unsigned char>(key[i]))) * 16777619u;
    return h;
}

static uint16_t tag_of(uint32_t hash) { return static_cast<uint16_t>(hash >> 16); }

// The first "[" at the start of a line at or after from (the first line
// starts at start), or null at end.
static const char *next_open(const char *from, const char *start, const char *end) {
    for (const char *p = from; (p = static_cast<const char *>(memchr(p, '[', end - p))); p++)
        if (p == start || p[-1] == '\n') return p;
    return nullptr;
}

// Walks the headers as VXIniFindSection does: each "[" at the start of a
// line with the first "]" behind it, up to the first "[" without one (the
// tail's, if none before).  Fills sections when given; returns the count and
// the "[" that ends the walk.
static uint32_t walk_headers(const VXIniHandle *ini, Section *sections, const char **last) {
    const char *text = ini->text;
    const char *end = text + ini->length + VX_INI_TAIL_SIZE - 1;
    const char *start = vx_ini_first_line(ini->text);
    const char *close = nullptr;
    uint32_t count = 0;
    *last = end - 1;  // the tail's "[", which has no "]"
    for (const char *open = next_open(start, start, end); open;
         open = next_open(open + 1, start, end)) {
        if (!close || close < open)
            close = static_cast<const char *>(memchr(open + 1, ']', end - open - 1));
        if (!close) {
            *last = open;
            break;
        }
        if (sections) {
            Section &s = sections[count];
            s.open = static_cast<uint32_t>(open - text);
            s.close = static_cast<uint32_t>(close - text);
            const char *line_feed = static_cast<const char *>(memchr(close, '\n', end - close));
            s.body_start = static_cast<uint32_t>(line_feed + 1 - text);
            s.keys = nullptr;
        }
        count++;
    }
    return count;
}

// The key table of a section whose keys are left to the scans.
static KeyTable scans_only;

#ifndef NDEBUG
// The headers in text order, each with its bounds inside the text (a body
// ends at the latest at the tail's "[").
static bool sections_sound(const VXIniHandle *ini) {
    const VXIniIndex *index = ini->index;
    for (uint32_t i = 0; i < index->count; i++) {
        const Section &s = index->sections[i];
        if (i > 0 && index->sections[i - 1].open >= s.open) return false;
        if (s.open >= s.close || s.close >= s.body_start || s.body_start > s.body_end ||
            s.body_end > ini->length + 1)
            return false;
    }
    return true;
}

// A table of a power of two slots, at most half of them used, as its count says.
static bool keys_sound(KeyTable *keys) {
    const uint64_t slots = uint64_t{keys->mask} + 1;
    uint32_t used = 0;
    for (uint64_t i = 0; i < slots; i++) used += keys->slot()[i].used;
    return (slots & keys->mask) == 0 && keys->bytes == sizeof(KeyTable) + slots * sizeof(KeySlot) &&
           used == keys->count && 2 * uint64_t{used} <= slots;
}

// What the section table and the key tables take and the room left add up
// to the text's size and the room beyond it.
static bool room_sound(const VXIniHandle *ini) {
    const VXIniIndex *index = ini->index;
    uint64_t taken = index->bytes;
    for (uint32_t i = 0; i < index->count; i++)
        if (KeyTable *keys = index->sections[i].keys; keys && keys != &scans_only) {
            if (!keys_sound(keys)) return false;
            taken += keys->bytes;
        }
    return taken + index->room == uint64_t{ini->length} + kRoomBeyondText;
}

// Whether the scans, on a copy of the handle without its index, find the
// section that the index found, or none as it did.
static bool scans_find_section(const VXIniHandle *ini, const char *name, int found) {
    VXIniHandle scan = *ini;
    scan.index = nullptr;
    VXIniForgetSection(&scan);
    if (VXIniFindSection(&scan, name) != found) return false;
    return !found || (scan.section == ini->section && scan.header_end == ini->header_end &&
                      scan.body_start == ini->body_start && scan.body_end == ini->body_end &&
                      scan.cursor == ini->cursor);
}

// Whether the scans find the value the index found in the current section
// (or none), and leave the cursor where it did.
static bool scans_find_key(const VXIniHandle *ini, const char *key, size_t length,
                           const char *value) {
    char whole[VX_INI_KEY_MAX + 1];
    memcpy(whole, key, length);
    whole[length] = 0;
    VXIniHandle scan = *ini;
    scan.index = nullptr;
    return VXIniFindKey(&scan, whole) == value && scan.cursor == ini->cursor;
}
#endif

static bool build_sections(VXIniHandle *ini) {
    const char *last = nullptr;
    const uint32_t count = walk_headers(ini, nullptr, &last);
    const uint64_t bytes = sizeof(VXIniIndex) + uint64_t{count} * sizeof(Section);
    const uint64_t room = uint64_t{ini->length} + kRoomBeyondText;
    if (bytes > room || bytes > UINT32_MAX) return false;
    auto *index = static_cast<VXIniIndex *>(VXRawAlloc(static_cast<uint32_t>(bytes)));
    if (!index) return false;
    index->sections = reinterpret_cast<Section *>(index + 1);
    index->bytes = static_cast<uint32_t>(bytes);
    index->count = count;
    index->room = room - bytes;
    index->out_of_room = false;
    for (Answer &a : index->recent) a.used = false;
    index->older = 0;
    walk_headers(ini, index->sections, &last);
    // A body ends at the first "[" that starts a line at or behind its start:
    // a later header, or the "[" that ended the walk.
    uint32_t next = 0;
    const uint32_t last_open = static_cast<uint32_t>(last - ini->text);
    for (uint32_t i = 0; i < count; i++) {
        Section &s = index->sections[i];
        while (next < count && index->sections[next].open < s.body_start) next++;
        s.body_end = next < count ? index->sections[next].open : last_open;
    }
    ini->index = index;
    assert(sections_sound(ini) && room_sound(ini));
    return true;
}

bool vx_ini_index_build(VXIniHandle *ini) { return ini->index || build_sections(ini); }

void vx_ini_index_drop(VXIniHandle *ini) {
    vx_ini_sections_forget(ini);
    VXIniIndex *index = ini->index;
    if (!index) return;
    assert(room_sound(ini));
    for (uint32_t i = 0; i < index->count; i++)
        if (KeyTable *keys = index->sections[i].keys; keys && keys != &scans_only)
            VXRawFree(keys, keys->bytes);
    VXRawFree(index, index->bytes);
    ini->index = nullptr;
}

// The first section that answers name, or count.
static uint32_t search_sections(const VXIniHandle *ini, const char *name) {
    const VXIniIndex *index = ini->index;
    uint32_t i = 0;
    while (i < index->count && !vx_ini_section_answers(ini->text + index->sections[i].open,
                                                       ini->text + index->sections[i].close, name))
        i++;
    return i;
}

static int find_section(VXIniHandle *ini, const char *name) {
    VXIniIndex *index = ini->index;
    if (!index) return -1;
    uint32_t i;
    if (!name) {
        i = search_sections(ini, name);
    } else {
        const size_t length = strlen(name);
        const Answer *known = nullptr;
        if (length < sizeof known->name)
            for (const Answer &a : index->recent)
                if (a.used && strcmp(a.name, name) == 0) known = &a;
        if (known) {
            i = known->section;
        } else {
            i = search_sections(ini, name);
            if (length < sizeof known->name) {
                Answer &a = index->recent[index->older];
                index->older ^= 1;
                a.used = true;
                memcpy(a.name, name, length + 1);
                a.section = i;
            }
        }
    }
    if (i == index->count) return 0;
    const Section &s = index->sections[i];
    char *text = ini->text;
    ini->section = text + s.open + 1;
    ini->header_end = text + s.close;
    ini->body_start = text + s.body_start;
    ini->body_end = text + s.body_end;
    ini->cursor = ini->body_start;
    return 1;
}

int vx_ini_index_find_section(VXIniHandle *ini, const char *name) {
    const int found = find_section(ini, name);
    assert(found < 0 || scans_find_section(ini, name, found));
    return found;
}

// The current section's record: the one whose name the handle points to.
static Section *current_section(const VXIniHandle *ini) {
    const VXIniIndex *index = ini->index;
    const uint32_t open = static_cast<uint32_t>(ini->section - 1 - ini->text);
    uint32_t low = 0, high = index->count;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (index->sections[middle].open < open)
            low = middle + 1;
        else
            high = middle;
    }
    return low < index->count && index->sections[low].open == open ? &index->sections[low]
                                                                   : nullptr;
}

static KeyTable *new_keys(VXIniIndex *index, uint64_t slots) {
    const uint64_t bytes = sizeof(KeyTable) + slots * sizeof(KeySlot);
    if (bytes > index->room || bytes > UINT32_MAX) {
        index->out_of_room = true;
        return nullptr;
    }
    auto *keys = static_cast<KeyTable *>(VXRawAlloc(static_cast<uint32_t>(bytes)));
    if (!keys) return nullptr;
    index->room -= bytes;
    keys->bytes = static_cast<uint32_t>(bytes);
    keys->mask = static_cast<uint32_t>(slots - 1);
    keys->count = 0;
    memset(keys->slot(), 0, keys->bytes - sizeof(KeyTable));
    return keys;
}

// The slot that holds the key, or the free one where it would go.
static KeySlot *slot_of(KeyTable *keys, const char *text, const char *key, size_t length,
                        uint32_t hash) {
    KeySlot *slot = keys->slot();
    for (uint32_t i = hash & keys->mask;; i = (i + 1) & keys->mask) {
        KeySlot &k = slot[i];
        if (!k.used || (k.tag == tag_of(hash) && k.length == length &&
                        vx_ascii_same(text + k.line, key, length)))
            return &k;
    }
}

// The keys in a table of twice the slots; the old table goes, also when
// memory for the new one is refused (null).
static KeyTable *grown(VXIniIndex *index, KeyTable *keys, const char *text) {
    KeyTable *bigger = new_keys(index, uint64_t{keys->mask + 1} * 2);
    if (bigger) {
        for (uint32_t i = 0; i <= keys->mask; i++) {
            const KeySlot &k = keys->slot()[i];
            if (!k.used) continue;
            const uint32_t hash = key_hash(text + k.line, k.length);
            *slot_of(bigger, text, text + k.line, k.length, hash) = k;
        }
        bigger->count = keys->count;
    }
    index->room += keys->bytes;
    VXRawFree(keys, keys->bytes);
    return bigger;
}

// Adds the key of a line unless an earlier line has it; the table grows to
// keep half its slots free.  Null when memory for that is refused (the table
// goes).
static KeyTable *add_key(VXIniIndex *index, KeyTable *keys, const char *text, const char *line,
                         size_t length) {
    const uint32_t hash = key_hash(line, length);
    KeySlot *k = slot_of(keys, text, line, length, hash);
    if (k->used) return keys;
    if (2 * (keys->count + 1) > keys->mask + 1) {
        if (!(keys = grown(index, keys, text))) return nullptr;
        k = slot_of(keys, text, line, length, hash);
    }
    *k = KeySlot{static_cast<uint32_t>(line - text), tag_of(hash), static_cast<uint8_t>(length), 1};
    keys->count++;
    return keys;
}

// The key of a line is the text before its first "=", when that is short
// enough to be asked for.  The table is sized by the keys, not by the "="
// of the text, so that a line of many, or many lines of one key, cost no
// room.
static KeyTable *build_keys(const VXIniHandle *ini, const Section &s) {
    const char *text = ini->text;
    const char *body = text + s.body_start, *body_end = text + s.body_end;
    ini->index->out_of_room = false;
    KeyTable *keys = new_keys(ini->index, 16);
    for (const char *line = body; keys && line < body_end;) {
        const char *line_end = static_cast<const char *>(memchr(line, '\n', body_end - line));
        size_t span = static_cast<size_t>(line_end - line);
        if (span > VX_INI_KEY_MAX + 1) span = VX_INI_KEY_MAX + 1;
        if (const char *eq = static_cast<const char *>(memchr(line, '=', span)))
            keys = add_key(ini->index, keys, text, line, static_cast<size_t>(eq - line));
        line = line_end + 1;
    }
    return keys;
}

static char *find_key(VXIniHandle *ini, const char *key, size_t length, bool build,
                      bool *answered) {
    *answered = false;
    if (!ini->index || length > VX_INI_KEY_MAX || memchr(key, '=', length)) return nullptr;
    Section *s = current_section(ini);
    if (!s) return nullptr;
    if (!s->keys) {
        if (!build) return nullptr;
        // Keys beyond the index's room stay with the scans until the text
        // changes; memory that was refused is asked for again.
        KeyTable *keys = build_keys(ini, *s);
        assert(!keys || keys_sound(keys));
        s->keys = keys || !ini->index->out_of_room ? keys : &scans_only;
    }
    if (!s->keys || s->keys == &scans_only) return nullptr;
    *answered = true;
    const uint32_t hash = key_hash(key, length);
    char *text = ini->text;
    const KeySlot *k = slot_of(s->keys, text, key, length, hash);
    if (!k->used) return nullptr;
    char *value = text + k->line + length + 1;
    ini->cursor = static_cast<char *>(memchr(value, '\n', text + s->body_end - value)) + 1;
    return value;
}

char *vx_ini_index_find_key(VXIniHandle *ini, const char *key, size_t length, bool build,
                            bool *answered) {
    char *value = find_key(ini, key, length, build, answered);
    assert(!*answered || scans_find_key(ini, key, length, value));
    return value;
}
