// Ini internals shared by reading, writing and start-up.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vxrt.h"

// A loaded text is followed by the tail "\n[" and its NUL.
constexpr uint32_t VX_INI_TAIL_SIZE = 3;
// Keys are searched and written as at most this many characters.
constexpr uint32_t VX_INI_KEY_MAX = 39;

// Empties the kernel ini handle, discarding any text it still holds.
void vx_config_reset(void);

struct VXKeptFile;
// VXIniOpen and VXConfigOpen on a file that the search holds open in *kept
// (vx_file_open_kept), which is taken or closed in every case.
int32_t vx_ini_open_kept(VXIniHandle *ini, const char *name, VXKeptFile *kept);
int32_t vx_config_open_kept(const char *name, VXKeptFile *kept);

// Where the first line begins: behind a UTF-8 byte-order mark, if any.
char *vx_ini_first_line(char *text);
// Whether the section header from "[" open to "]" close answers name: its
// name, cut to 79 characters, is the pattern (a null name takes any).
bool vx_ini_section_answers(const char *open, const char *close, const char *name);

// Drops every carriage return of [from, end), moving the other bytes down
// over them in their order; returns the new end.  With AVX-512 VBMI2 (64
// bytes a step, ini_read_x86.cpp), for processors that have it
// (PLAT_CPU_AVX512VBMI2).
char *vx_ini_drop_returns_vbmi2(char *from, char *end);

// Copies a line of the text (up to its line feed) into out: at most
// size - 1 characters, trailing blanks removed.
void vx_ini_copy_line(char *out, const char *line, uint16_t size);

// VXIniLookup, telling whether the value came from "VXDefault" (the
// section found, ini->section, is then that one).
char *vx_ini_lookup(VXIniHandle *ini, const char *section, const char *key, bool *fallback);

// The lookup index (ini_index.cpp).  Builds the section table when the
// handle has none; false when memory is refused.
bool vx_ini_index_build(VXIniHandle *ini);
// Frees the index; every change of the text calls it.
void vx_ini_index_drop(VXIniHandle *ini);
// Forgets where the sections of the handle's text were found without an
// index (ini_read.cpp); the load and vx_ini_index_drop call it.
void vx_ini_sections_forget(const VXIniHandle *ini);
// The section search through the table: 1 found and made current, 0 not
// found, -1 without a table.
int vx_ini_index_find_section(VXIniHandle *ini, const char *name);
// The key search in the current section through its key table, which is
// built first when missing and build is set; *answered is false when there
// is no table and the caller must scan.
char *vx_ini_index_find_key(VXIniHandle *ini, const char *key, size_t length, bool build,
                            bool *answered);
