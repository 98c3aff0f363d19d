// Locale internals: the tables read from the locale file, the locale list
// and the current locale.  The tables and the list change under
// vx_locale_lock.
#pragma once

#include <stdint.h>

#include "core/lock.h"
#include "vxrt.h"

// Created by the state reset.
extern VXLock vx_locale_lock;

// Records of the locale file, as they lie in it.
struct VXLanguageRecord {
    char code2[2];
    char code3[3];
    char unread[23];
};
struct VXCountryRecord {
    char code2[2];
    char code3[3];
};
static_assert(sizeof(VXLanguageRecord) == 28 && sizeof(VXCountryRecord) == 5);

constexpr uint32_t VX_LOCALE_HEADER_SIZE = 24;
constexpr uint32_t VX_LOCALE_RECORD_SIZE = 38;
constexpr uint32_t VX_COLLATION_HEAD_SIZE = 20;
constexpr uint32_t VX_COLLATION_CHAR_SIZE = 6;
constexpr uint32_t VX_COLLATION_SEQ_SIZE = 12;

// The locale index: one entry per locale record, then an end marker.  Null
// while the file has not been read.
struct VXLocaleTables {
    VXLanguageRecord *languages;
    uint16_t language_count;
    VXCountryRecord *countries;
    uint16_t country_count;
    VXLocaleEntry *index;
};
extern VXLocaleTables vx_locale_tables;

// The locale list, newest first, and the current locale with the OEM
// character set that was in force when it was made.
extern VXLocale *vx_locales;
extern VXLocale *vx_locale_current;
extern uint32_t vx_locale_charset;

// Opens the locale file for reading; path receives its composed path.  A
// failed open raises -1074 as a consequence of the open's own error; a file
// longer than 32 bits can address gives -1008, a device -1016.
int32_t vx_locale_open(char *path, VXFile *file);
// Reads count bytes of the locale index, *taken bytes of the file having been
// read before, with the bound of plat_file_read_whole on a pipe: -1012
// with the path when it sends nothing for too long, -1012 as VXReadExact
// gives it when the file ends first.  (The header's counts keep the index
// below the bound's size limit.)
int32_t vx_locale_read(VXFile file, const char *path, void *buffer, uint32_t count,
                       uint64_t *taken);
// Whether a header or collation block starts with "Locale\r\n" and a NUL.
bool vx_locale_mark(const unsigned char *head);
// Frees the three tables, leaving the index unloaded.
void vx_locale_tables_free(void);

inline uint16_t vx_le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t vx_le32(const unsigned char *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
