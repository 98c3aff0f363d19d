// Changing an ini text in place and writing it back.  Every change replaces
// one run of bytes; the rest of the text keeps its bytes, and the buffer is
// resized to hold exactly the text and its tail.
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "config/ini.h"
#include "core/kernel.h"
#include "errors/errors.h"
#include "platform/fs.h"
#include "vxrt.h"

// Replaces the bytes from `at` up to `end` by the pieces, one after the
// other.  A growing text gets its buffer first, so that a refusal leaves it
// unchanged; a shrinking one is moved down before its buffer is reduced.
static int32_t splice(VXIniHandle *ini, char *at, char *end,
                      std::initializer_list<const char *> pieces) {
    VXIniForgetSection(ini);
    vx_ini_index_drop(ini);
    uint64_t added = 0;
    for (const char *piece : pieces) added += strlen(piece);
    const uint32_t offset = (uint32_t)(at - ini->text);
    const uint32_t removed = (uint32_t)(end - at);
    const uint32_t moved = ini->length + VX_INI_TAIL_SIZE - (uint32_t)(end - ini->text);
    const uint64_t length = (uint64_t)ini->length - removed + added;
    if (length > UINT32_MAX - VX_INI_TAIL_SIZE)
        return VXErrorRaise(VXERR_OUT_OF_MEMORY, nullptr, VXERR_ORIGIN);
    const uint32_t size = (uint32_t)length + VX_INI_TAIL_SIZE;

    if (length >= ini->length) {
        char *grown = static_cast<char *>(VXRawResize(ini->text, ini->capacity, size));
        if (!grown) return VXErrorRaise(VXERR_OUT_OF_MEMORY, nullptr, VXERR_ORIGIN);
        ini->text = grown;
        ini->capacity = size;
        memmove(grown + offset + added, grown + offset + removed, moved);
    } else {
        memmove(ini->text + offset + added, ini->text + offset + removed, moved);
        char *shrunk = static_cast<char *>(VXRawResize(ini->text, ini->capacity, size));
        if (!shrunk) vx_fatal("FATAL ERROR");
        ini->text = shrunk;
        ini->capacity = size;
    }
    ini->length = (uint32_t)length;
    char *out = ini->text + offset;
    for (const char *piece : pieces) {
        size_t n = strlen(piece);
        memcpy(out, piece, n);
        out += n;
    }
    return 0;
}

// A new key line reads back as written only when its key holds no "=" (the
// key would end there) and no line end, and does not begin with "[" (a
// section header) or "+" (a continuation line of the key above).
static bool is_line_key(const char *key) {
    return *key != '[' && *key != '+' && !strpbrk(key, "=\r\n");
}

// Text that would change the lines around it is refused; what is only
// looked for (a section that is there, a key to delete) is not written.
static int32_t refuse_input(void) {
    return VXErrorRaise(VXERR_INVALID_INPUT, nullptr, VXERR_ORIGIN);
}

int32_t VXIniSetValue(VXIniHandle *ini, const char *section, const char *key, const char *value) {
    if (!ini->text) return VXErrorRaise(VXERR_FILE_NOT_FOUND, nullptr, VXERR_ORIGIN);
    char cut[VX_INI_KEY_MAX + 1];
    vx_copy(cut, key);
    if (value && strpbrk(value, "\r\n")) return refuse_input();
    char *text_end = ini->text + ini->length;

    if (!VXIniFindSection(ini, section)) {
        if (!value) return 0;
        if (!is_line_key(cut) || (section && strpbrk(section, "]\r\n"))) return refuse_input();
        const char *line_feed = ini->length && text_end[-1] != '\n' ? "\n" : "";
        return splice(
            ini, text_end, text_end,
            {line_feed, "[", section ? section : "VXDefault", "]\n", cut, "=", value, "\n\n"});
    }

    char *found = VXIniFindKey(ini, cut);
    if (!found) {
        if (!value) return 0;
        if (!is_line_key(cut)) return refuse_input();
        // Behind the body's last line that is not empty.
        char *at = ini->body_end;
        while (at > ini->body_start && (at - 1 == ini->body_start || at[-2] == '\n')) --at;
        // Only the last section's body reaches into the tail: its last line
        // has no line feed of its own.
        if (at > text_end) return splice(ini, text_end, text_end, {"\n", cut, "=", value, "\n"});
        return splice(ini, at, at, {cut, "=", value, "\n"});
    }

    // The key's lines: its own and the continuation lines right below it.
    char *last = ini->cursor - 1;  // the line feed that ends the last of them
    while (last[1] == '+') last = strchr(last + 1, '\n');
    if (value) return splice(ini, found, last, {value});
    char *line = found - 1 - strlen(cut);
    return splice(ini, line, last < text_end ? last + 1 : text_end, {});
}

int32_t VXIniSetInt(VXIniHandle *ini, const char *section, const char *key, int32_t number) {
    char text[80];
    snprintf(text, sizeof text, "%ld", (long)number);
    return VXIniSetValue(ini, section, key, text);
}

int32_t VXIniWrite(VXIniHandle *ini, VXFile file) {
    if (!ini->text) return VXErrorRaise(VXERR_FILE_NOT_FOUND, nullptr, VXERR_ORIGIN);
    VXIniForgetSection(ini);
    // The tail's line feed stands in for the text's NUL while it is written.
    char *tail = ini->text + ini->length;
    *tail = 0;
    int32_t rc = VXFileWriteText(file, ini->text);
    *tail = '\n';
    return rc;
}

// The text goes to a new file beside the old one, flushed to the disk, and
// that file then takes the old one's place in one move: a save that fails
// on the way leaves the old file as it was, or no file when there was none.
// A file that a new one could not stand in for is written in place, after
// a copy of its old text that a failure puts back (platform/fs.h).
int32_t VXIniSave(VXIniHandle *ini, const char *name) {
    // Checked before the open, which would create a missing file.
    if (!ini->text) return VXErrorRaise(VXERR_FILE_NOT_FOUND, nullptr, VXERR_ORIGIN);
    const uint32_t mode = VXFILE_READWRITE | VXFILE_SEQUENTIAL;
    // First, quietly, where the file is, if anywhere: a failed save takes
    // back a file that its own open created.
    char found[VX_PATH_SIZE], path[VX_PATH_SIZE];
    VXFile old;
    int32_t rc =
        VXFileOpen(found, nullptr, name, "ini", mode | VXFILE_NO_PROMPT | VXFILE_SILENT, &old);
    VXFileClose(old);
    const bool missing = rc == VXERR_FILE_NOT_FOUND || rc == VXERR_INVALID_DIR;
    // Opened as it always was, for writing and shared with no one, so that
    // any other open of the file refuses the save; but not emptied.
    rc = VXFileOpen(path, nullptr, name, "ini", mode | VXFILE_CREATE, &old);
    if (rc) return rc;
    // A device or a pipe takes the text as it comes; only a file on a disk
    // is replaced.
    if (plat_file_type(old, nullptr) != PLAT_FILE_DISK) {
        rc = VXIniWrite(ini, old);
        VXFileClose(old);
        return rc;
    }
    // A "$" name found in a later data directory is created in the first.
    const bool created = missing || strcmp(found, path) != 0;

    // A link keeps its place: the file it names is replaced.
    char target[2 * VX_PATH_SIZE];
    PlatSave save;
    bool begun = false;
    if (plat_file_final_path(path, target, sizeof target) ||
        !(begun = plat_save_begin(target, old, &save) == PLAT_FS_OK))
        rc = VXErrorRaise(VXERR_FILE_CREATE, path, VXERR_ORIGIN);
    else if ((rc = VXIniWrite(ini, save.file)) == 0 && plat_file_flush(save.file))
        rc = VXErrorRaise(VXERR_FILE_WRITE, nullptr, VXERR_ORIGIN);
    // Closed before the move, which Windows refuses over an open file.
    VXFileClose(old);
    if (rc == 0 && plat_save_commit(&save))
        rc = VXErrorRaise(VXERR_FILE_RENAME, path, VXERR_ORIGIN);
    else if (rc && begun)
        plat_save_abandon(&save);
    if (rc && created && target[0]) plat_file_delete(target);
    return rc;
}
