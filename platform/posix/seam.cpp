/*
 * Lets a test make heap requests fail or fill new blocks, and substitute the clock, debugger
 * state, module path and helper wait. Heap setters store a value, then refresh one shared flag;
 * seamed allocation and resizing first take any due failure, then go on to malloc or realloc.
 */
#include "platform/seam.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "platform/posix/heap.h"
#include "platform/posix/seam_plan.h"

static std::atomic<int> heap_failures{0};
static SeamPlan planned_heap;
static std::atomic<int> heap_fill{-1};
static PlatClock fixed_clock;
static bool clock_fixed;
static std::atomic<int> clock_fails{0};
static int debugger_state = -1;
static std::atomic<uint32_t> breaks{0};
static const char *module_path;
static int dump_helper_time = -1;

// The heap's inline path (platform/posix/heap.h, for both system layers)
// looks at one flag while the seam is idle.
std::atomic<uint32_t> plat_heap_seam_armed{0};

// Must run after a switch is stored, since it reads the current values. Taking the last failure
// does not lower the flag.
static void arm_heap(void) {
    plat_heap_seam_armed = heap_failures > 0 || heap_fill >= 0 || planned_heap.armed();
}

int seam_fail_heap_after(int good) {
    int left = planned_heap.arm(good);
    arm_heap();
    return left;
}

void seam_fail_heap(int count) {
    heap_failures = count;
    arm_heap();
}

void seam_fill_heap(int byte) {
    heap_fill = byte;
    arm_heap();
}

int seam_heap_fill(void) { return heap_fill.load(std::memory_order_relaxed); }

// Counted failures come first and leave the plan untouched: with a count of 2 and a plan of 1,
// requests one and two fail, three succeeds, four fails.
int seam_take_heap_failure(void) {
    int n = heap_failures.load(std::memory_order_relaxed);
    while (n > 0) {
        if (heap_failures.compare_exchange_weak(n, n - 1)) return 1;
    }
    return planned_heap.take();
}

void *plat_heap_alloc_seamed(size_t size) {
    if (seam_take_heap_failure()) return nullptr;
    void *block = malloc(size ? size : 1);
    const int fill = seam_heap_fill();
    if (block && fill >= 0) memset(block, fill, size);
    return block;
}

void *plat_heap_resize_seamed(void *block, size_t size) {
    // A planned failure leaves the old block valid and still the caller's.
    if (seam_take_heap_failure()) return nullptr;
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

// Keeps only the pointer, so the text must stay alive while set.
void seam_module_path(const char *path) { module_path = path; }
const char *seam_module_path_override(void) { return module_path; }

void seam_dump_helper_time(int milliseconds) { dump_helper_time = milliseconds; }
int seam_dump_helper_time_override(void) { return dump_helper_time; }
