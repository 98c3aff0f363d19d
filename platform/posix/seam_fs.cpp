// The test seam's file failures, shared by the system layers (it holds no
// system call): each layer's file calls ask here first.
#include <atomic>

#include "platform/fs.h"
#include "platform/posix/seam_plan.h"
#include "platform/seam.h"

// Holds the kind to report rather than a count; 0 means no failure is waiting.
static std::atomic<int> open_failure{0};
static SeamPlan planned_open;
static std::atomic<int> planned_open_kind{PLAT_FS_FAILED};
static std::atomic<int> read_failures{0};
static std::atomic<int> write_failures{0};
static std::atomic<int64_t> disk_space{-1};
static SeamPlan planned_write;
static std::atomic<int> whole_read_idle{-1};
static std::atomic<int> temp_failure{0};
static std::atomic<int> flush_failures{0};
static std::atomic<int> replace_failures{0};
static std::atomic<int> no_unnamed_files{0};

// Uses up one failure if any is left. A failed exchange reloads n, so threads racing for the last
// one cannot both get it or push the counter below 0.
static bool take_one(std::atomic<int> &counter) {
    int n = counter.load(std::memory_order_relaxed);
    while (n > 0)
        if (counter.compare_exchange_weak(n, n - 1)) return true;
    return false;
}

void seam_fail_open(int kind) { open_failure = kind; }
int seam_fail_open_after(int good, int kind) {
    // The kind is stored before the plan is armed, so a request that takes the new plan does not
    // report the old kind.
    planned_open_kind = kind;
    return planned_open.arm(good);
}
void seam_fail_read(int count) { read_failures = count; }
void seam_fail_write(int count) { write_failures = count; }
void seam_disk_space(int64_t bytes) { disk_space = bytes; }
int seam_fail_write_after(int good) { return planned_write.arm(good); }
void seam_whole_read_idle(int milliseconds) { whole_read_idle = milliseconds; }
int seam_whole_read_idle_override(void) { return whole_read_idle; }
void seam_fail_temp(int kind) { temp_failure = kind; }
void seam_fail_flush(int count) { flush_failures = count; }
void seam_fail_replace(int count) { replace_failures = count; }
void seam_no_unnamed_files(int on) { no_unnamed_files = on; }

int seam_take_open_failure(void) {
    // The exchange clears the kind as it reads it, so one setting fails a single open.
    if (int kind = open_failure.exchange(0)) return kind;
    return planned_open.take() ? planned_open_kind.load() : 0;
}

int seam_take_read_failure(void) { return take_one(read_failures); }
// The plan is asked only when no counted failure was taken, so counted failures do not use up its
// good writes.
int seam_take_write_failure(void) { return take_one(write_failures) || planned_write.take(); }

// With 10 bytes left, a write of 4 keeps 4, the next of 8 keeps 6, and later ones keep 0. A
// negative balance means no limit.
uint32_t seam_take_disk_space(uint32_t count) {
    int64_t left = disk_space.load(std::memory_order_relaxed);
    for (;;) {
        if (left < 0) return count;
        int64_t taken = left < count ? left : count;
        // On a lost race left is reloaded and the share worked out again.
        if (disk_space.compare_exchange_weak(left, left - taken))
            return static_cast<uint32_t>(taken);
    }
}

int seam_take_temp_failure(void) { return temp_failure.exchange(0); }
int seam_take_flush_failure(void) { return take_one(flush_failures); }
int seam_take_replace_failure(void) { return take_one(replace_failures); }
int seam_unnamed_files_missing(void) { return no_unnamed_files.load(); }
