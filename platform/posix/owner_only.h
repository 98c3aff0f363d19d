// While the fault filter runs on a thread, the files and directories that
// thread creates are readable by their owner only, and it opens no file
// through a link: a crash dump holds the process's memory.
#pragma once

#include <stdint.h>

#include <atomic>

#include "platform/platform.h"

// The thread that runs the fault filter, 0 while none does.
extern std::atomic<uint32_t> plat_owner_only_thread;

inline bool plat_owner_only(void) {
    uint32_t thread = plat_owner_only_thread.load(std::memory_order_relaxed);
    return thread != 0 && thread == plat_thread_id();
}
