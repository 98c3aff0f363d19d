// The test seam's file switches that are not failures of the table, shared
// by the system layers (it holds no system call): each layer's file calls ask
// here first.
#include <atomic>

#include "platform/seam.h"

static std::atomic<int64_t> disk_space{-1};
static std::atomic<int> whole_read_idle{-1};
static std::atomic<int> no_unnamed_files{0};

void seam_disk_space(int64_t bytes) { disk_space = bytes; }
void seam_whole_read_idle(int milliseconds) { whole_read_idle = milliseconds; }
int seam_whole_read_idle_override(void) { return whole_read_idle; }
void seam_no_unnamed_files(int on) { no_unnamed_files = on; }

uint32_t seam_take_disk_space(uint32_t count) {
    int64_t left = disk_space.load(std::memory_order_relaxed);
    for (;;) {
        if (left < 0) return count;
        int64_t taken = left < count ? left : count;
        if (disk_space.compare_exchange_weak(left, left - taken))
            return static_cast<uint32_t>(taken);
    }
}

int seam_unnamed_files_missing(void) { return no_unnamed_files.load(); }
