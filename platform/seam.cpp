// The test seam's table of failures, the heap's path behind it, and the
// switches of the clock, the debugger, the module path and the dump helper:
// plain C++, no system call, for both system layers.
#include "platform/seam.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "platform/heap.h"

namespace {

// A planned failure: the request after `good` more that succeed fails, once.
class SeamPlan {
public:
    // Arms the plan with `good` (-1 disarms) and returns what was left of the
    // plan it replaces: -1 once that plan's failure has happened.
    int arm(int good) { return good_.exchange(good); }

    bool armed() const { return good_.load(std::memory_order_relaxed) >= 0; }

    // True for the request that is to fail, which disarms the plan.
    bool take() {
        int n = good_.load(std::memory_order_relaxed);
        while (n >= 0)
            if (good_.compare_exchange_weak(n, n - 1)) return n == 0;
        return false;
    }

private:
    std::atomic<int> good_{-1};
};

// One row of the table: failures in a row, then a planned one, each with
// the kind it reports.
struct SeamRow {
    std::atomic<int> count{0};
    std::atomic<int> count_kind{1};
    SeamPlan plan;
    std::atomic<int> plan_kind{1};
};

SeamRow rows[SEAM_FAILURES];

}  // namespace

static std::atomic<int> heap_fill{-1};
static PlatClock fixed_clock;
static bool clock_fixed;
static std::atomic<int> clock_fails{0};
static int debugger_state = -1;
static std::atomic<uint32_t> breaks{0};
static const char *module_path;
static const char *search_places[PLAT_PLACES];
static int dump_helper_time = -1;

// The heap's inline path (platform/heap.h) looks at one flag while the seam
// is idle.
std::atomic<uint32_t> plat_heap_seam_armed{0};

static void arm_heap(void) {
    const SeamRow &heap = rows[SEAM_HEAP];
    plat_heap_seam_armed = heap.count > 0 || heap_fill >= 0 || heap.plan.armed();
}

void seam_fail(SeamFailure what, int count, int kind) {
    rows[what].count_kind = kind;
    rows[what].count = count;
    if (what == SEAM_HEAP) arm_heap();
}

int seam_fail_after(SeamFailure what, int good, int kind) {
    rows[what].plan_kind = kind;
    const int left = rows[what].plan.arm(good);
    if (what == SEAM_HEAP) arm_heap();
    return left;
}

int seam_take(SeamFailure what) {
    SeamRow &row = rows[what];
    int n = row.count.load(std::memory_order_relaxed);
    while (n > 0)
        if (row.count.compare_exchange_weak(n, n - 1)) return row.count_kind;
    return row.plan.take() ? row.plan_kind.load() : 0;
}

void seam_fill_heap(int byte) {
    heap_fill = byte;
    arm_heap();
}

int seam_heap_fill(void) { return heap_fill.load(std::memory_order_relaxed); }

void *plat_heap_alloc_seamed(size_t size) {
    if (seam_take(SEAM_HEAP)) return nullptr;
    void *block = malloc(size ? size : 1);
    const int fill = seam_heap_fill();
    if (block && fill >= 0) memset(block, fill, size);
    return block;
}

void *plat_heap_resize_seamed(void *block, size_t size) {
    if (seam_take(SEAM_HEAP)) return nullptr;
    return realloc(block, size ? size : 1);
}

void seam_fix_clock(const PlatClock *clock) {
    clock_fixed = clock != nullptr;
    if (clock) fixed_clock = *clock;
}

const PlatClock *seam_fixed_clock(void) { return clock_fixed ? &fixed_clock : nullptr; }

void seam_fail_clock(int fail) { clock_fails = fail; }
int seam_clock_fails(void) { return clock_fails; }

void seam_debugger(int present) { debugger_state = present; }
int seam_debugger_override(void) { return debugger_state; }
uint32_t seam_break_count(void) { return breaks; }
void seam_note_break(void) { ++breaks; }

void seam_module_path(const char *path) { module_path = path; }
const char *seam_module_path_override(void) { return module_path; }

void seam_search_place(int place, const char *dir) { search_places[place] = dir; }
const char *seam_search_place_override(int place) { return search_places[place]; }

void seam_dump_helper_time(int milliseconds) { dump_helper_time = milliseconds; }
int seam_dump_helper_time_override(void) { return dump_helper_time; }
