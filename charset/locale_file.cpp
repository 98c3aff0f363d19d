// Access to the locale file vxlcl.dat in the program directory.
#include <string.h>

#include "charset/locale.h"
#include "core/kernel.h"
#include "platform/fs.h"

int32_t vx_locale_open(char *path, VXFile *file) {
    if (VXFileOpen(path, vx_start.prog_dir, "vxlcl", "dat", 0, file) != 0)
        return VXErrorRaise(VXERR_LOCALE_NOT_FOUND, path, 0);
    // Offsets in the file are 32-bit: a longer file is refused, and so is
    // a device, which is no file at all.
    uint64_t size;
    int kind = plat_file_type(*file, &size);
    int32_t rc = 0;
    if (kind == PLAT_FILE_DISK && size > UINT32_MAX)
        rc = VXErrorRaise(VXERR_FILE_TOO_LARGE, path, VXERR_ORIGIN);
    else if (kind != PLAT_FILE_DISK && kind != PLAT_FILE_PIPE)
        rc = VXErrorRaise(VXERR_ACCESS_DENIED, path, VXERR_ORIGIN);
    if (rc) {
        VXFileClose(*file);
        *file = VXFILE_INVALID;
    }
    return rc;
}

bool vx_locale_mark(const unsigned char *head) {
    return memcmp(head, "Locale\r\n", sizeof "Locale\r\n") == 0;
}

int32_t vx_locale_read(VXFile file, const char *path, void *buffer, uint32_t count,
                       uint64_t *taken) {
    // A pipe hands over what its writer has written so far: the bytes may
    // come in several reads.
    char *bytes = static_cast<char *>(buffer);
    for (uint32_t held = 0; held < count;) {
        uint32_t done = 0;
        int kind = plat_file_read_whole(file, bytes + held, count - held, *taken, &done);
        if (kind == PLAT_FS_TIMED_OUT) return VXErrorRaise(VXERR_FILE_READ, path, VXERR_ORIGIN);
        if (kind != PLAT_FS_OK || done == 0)
            return VXErrorRaise(VXERR_FILE_READ, nullptr, VXERR_ORIGIN);
        held += done;
        *taken += done;
    }
    return 0;
}

int32_t VXReadExact(VXFile file, void *buffer, uint32_t count) {
    if (count == 0) return 0;
    if (VXFileRead(file, buffer, count) == count) return 0;
    return VXErrorRaise(VXERR_FILE_READ, nullptr, VXERR_ORIGIN);
}
