// Drive letters over the Linux file system.  Z: is the root, as in Wine.
#include <string.h>

#include "platform/fs.h"

int plat_path_from_host(const char *host_path, char *out, size_t size) {
    if (size < 4 || host_path[0] != '/') {
        if (size) out[0] = 0;
        return 0;
    }
    size_t n = 0;
    out[n++] = 'Z';
    out[n++] = ':';
    for (const char *p = host_path; *p && n + 1 < size; ++p) {
        if (*p == '/' && n > 2 && out[n - 1] == '\\') continue;
        out[n++] = *p == '/' ? '\\' : *p;
    }
    out[n] = 0;
    return 1;
}
