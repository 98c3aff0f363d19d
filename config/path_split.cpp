// Directory, file part and extension of a file path.
#include <string.h>

#include "core/kernel.h"
#include "errors/errors.h"

// Start of the part of a composed path that may be split: behind the server
// and share of a UNC name, else the whole path.
static const char *split_start(const char *path) {
    if (path[0] != '\\' || path[1] != '\\') return path;
    const char *p = strchr(path + 2, '\\');
    if (!p) return path + strlen(path);
    p = strchr(p + 1, '\\');
    return p ? p + 1 : path + strlen(path);
}

int32_t VXPathSplit(const char *path, char *dir, char *file, char *ext) {
    char d[VX_PATH_SIZE] = "", f[VX_PATH_SIZE] = "", e[9] = "";
    int32_t rc = 0;
    if (!path) path = "";
    size_t len = strlen(path);

    if (len > 2 && path[len - 1] == ':') {
        vx_copy(f, path);  // a device name: no directory
    } else {
        char full[VX_PATH_SIZE];
        vx_quiet_begin();
        rc = VXFileMakePath(full, path, nullptr, nullptr);
        if (rc == 0 && !(vx_start.options & VXSTART_NO_FS_CHECKS)) {
            vx_copy(d, full);  // the path is itself an existing directory
        } else {
            const char *start = split_start(full), *name = start;
            for (const char *p = start; *p; ++p)
                if (*p == ':' || *p == '\\') name = p + 1;
            vx_copy(f, name);
            size_t n = static_cast<size_t>(name - full);
            char part[VX_PATH_SIZE];
            memcpy(part, full, n);
            part[n] = 0;
            if (n > 1 && part[n - 1] == '\\' && part[n - 2] != ':') part[n - 1] = 0;
            if (rc == VXERR_INVALID_DIR && f[0] != '.')
                rc = VXFileMakePath(d, part, nullptr, nullptr);
            else
                vx_copy(d, part);
        }
        vx_quiet_end();
    }

    if (const char *dot = strrchr(f, '.')) vx_copy(e, dot + 1);
    if (dir) vx_copy(dir, d, VX_PATH_SIZE);
    if (file) vx_copy(file, f, VX_PATH_SIZE);
    if (ext) vx_copy(ext, e, sizeof e);
    return rc;
}
