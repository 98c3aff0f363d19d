// A fixture that runs each test in a fresh directory with a clean
// environment and shuts down whatever the test left started.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "support/support.h"
#include "vxrt.h"

namespace vxtest {

class KernelTest : public ::testing::Test {
protected:
    TempDir dir;

    KernelTest() {
        // The ini search looks along PATH: keep it inside the test directory.
        setenv("PATH", dir.path().c_str(), 1);
        unsetenv("VXINI");
        unsetenv("TEMP");
        unsetenv("TMPDIR");
    }
    ~KernelTest() override {
        while (VXStartupState()->start_count > 0) VXShutdown(0);
    }

    // Writes `ini` as test.ini and starts the kernel on it as program TEST.
    int32_t start(const std::string &ini, uint32_t options = 0, const char *section = nullptr) {
        dir.write("test.ini", ini);
        return VXStartup("TEST", "1.0", "$Revision$", options, "test.ini", section);
    }

    // The log file's text, once the kernel has closed it or flushed a line.
    std::string log(const std::string &name = "test.log") const { return dir.read(name); }
};

}  // namespace vxtest
