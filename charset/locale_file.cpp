// Access to the locale file vxlcl.dat in the program directory.
#include <string.h>

#include "charset/locale.h"
#include "core/kernel.h"

int32_t vx_locale_open(char *path, VXFile *file) {
    if (VXFileOpen(path, vx_start.prog_dir, "vxlcl", "dat", 0, file) != 0)
        return VXErrorRaise(-1074, path, 0);
    return 0;
}

bool vx_locale_mark(const unsigned char *head) {
    return memcmp(head, "Locale\r\n", sizeof "Locale\r\n") == 0;
}

int32_t VXReadExact(VXFile file, void *buffer, uint32_t count) {
    if (count == 0) return 0;
    if (VXFileRead(file, buffer, count) == count) return 0;
    return VXErrorRaise(-1012, nullptr, VXERR_ORIGIN);
}
