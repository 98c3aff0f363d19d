// Fixture for the allocator and list tests: the per-start locks and the
// error log exist, the counters are reset, and settings come from a [Test]
// section of a kernel ini written for the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/kernel.h"
#include "core/lock.h"
#include "errors/errors.h"
#include "lifecycle/state.h"
#include "memory/alloc.h"
#include "memory/pool.h"
#include "report/error_log.h"
#include "support/support.h"

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        vx_locks_create();
        vx_errors_ready = 1;
        vx_errors_reset();
        VXErrorLogOpen(0x2);
        vx_mem_reset();
        vx_copy(vx_start.section, "Test");
    }
    void TearDown() override {
        VXMemShutdown();
        VXErrorLogClose();
    }

    // Opens a kernel ini whose [Test] section holds `settings`.
    void open_settings(const std::string &settings) {
        dir_.write("vxtest.ini", "[Test]\n" + settings);
        ASSERT_EQ(0, VXConfigOpen(dir_.windows("vxtest.ini").c_str()));
    }

    // Configures the allocator from `settings`; returns VXMemConfigure's code.
    int32_t configure(const std::string &settings) {
        open_settings(settings);
        int32_t code = VXMemConfigure();
        VXConfigClose();
        return code;
    }

    static VXMemStats stats() {
        VXMemStats s;
        VXMemStatistics(&s);
        return s;
    }

    // The newest error record, null when none was raised.
    static const VXErrorRecord *last_record() {
        const VXErrorLog &log = vx_error_log;
        if (vx_error_log_count(&log) == 0) return nullptr;
        return &log.records[(log.head + log.capacity - 1) % log.capacity];
    }

    // Pooled mode, built-in classes, statistics on.
    void pooled() { ASSERT_EQ(0, configure("MemAllocator=Pooled\n")); }

private:
    vxtest::TempDir dir_{false};
};

constexpr uint32_t kUnit = sizeof(void *);

inline VXPoolChunk *chunk_of(void *block) { return vx_pool_header(block)->chunk; }
