// The data-directory list: while it is empty the DataDir setting is the one
// data directory; from the second directory on the list holds them all and
// the setting is "$", which turns "$" names into a search over the list.
#include "config/datadir.h"

#include "config/paths.h"
#include "core/kernel.h"

VXDataDirs vx_datadirs;

namespace {

char *new_entry(const char *dir) {
    char *entry = static_cast<char *>(VXRawAlloc(VX_PATH_SIZE));
    if (entry) vx_copy(entry, dir, VX_PATH_SIZE);
    return entry;
}

}  // namespace

char *vx_datadir_first(void) { return vx_datadirs.count ? vx_datadirs.entry[0] : nullptr; }

void vx_datadir_reset(void) { vx_datadirs = VXDataDirs{}; }

void vx_datadir_release(void) {
    while (vx_datadirs.count > 0) {
        uint16_t last = --vx_datadirs.count;
        VXRawFree(vx_datadirs.entry[last], VX_PATH_SIZE);
        vx_datadirs.entry[last] = nullptr;
    }
    vx_datadirs.start = 0;
}

int32_t VXDataDirAdd(const char *dir) {
    char path[VX_PATH_SIZE];
    vx_copy(path, dir);
    if (int32_t code = VXDirCheck(path, 0)) return code;
    if (!vx_start.data_dir[0]) {
        vx_copy(vx_start.data_dir, path);
        return 0;
    }
    if (vx_datadirs.count >= VX_DATADIR_MAX) return 0;
    if (vx_datadirs.count == 0) {
        char *first = new_entry(vx_start.data_dir);
        if (!first) return VXErrorRaise(VXERR_OUT_OF_MEMORY, nullptr, VXERR_ORIGIN);
        vx_datadirs.entry[0] = first;
        vx_datadirs.count = 1;
        vx_copy(vx_start.data_dir, "$");
    }
    for (uint16_t i = 0; i < vx_datadirs.count; ++i)
        if (vx_same_path(path, vx_datadirs.entry[i])) return 0;
    char *entry = new_entry(path);
    if (!entry) return VXErrorRaise(VXERR_OUT_OF_MEMORY, nullptr, VXERR_ORIGIN);
    vx_datadirs.entry[vx_datadirs.count++] = entry;
    return 0;
}

const char *VXDataDirEntry(uint16_t n) {
    return n < vx_datadirs.count ? vx_datadirs.entry[n] : nullptr;
}
