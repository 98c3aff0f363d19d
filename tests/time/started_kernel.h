// A kernel started on an ini file of the test's own, for cases that need
// settings, the language's names or raised errors.
#pragma once

#include <string>
#include <vector>

#include "support/support.h"
#include "vxrt.h"

class StartedKernel {
public:
    // `settings` are the lines of the program's section.
    explicit StartedKernel(const std::string &settings = "") {
        dir_.write("time.ini", "[Test]\n" + settings);
        result = VXStartup("TIMETEST", "1.0", nullptr, VXSTART_NO_LOG_OPEN,
                           dir_.windows("time.ini").c_str(), "Test");
    }
    ~StartedKernel() { VXShutdown(0); }
    StartedKernel(const StartedKernel &) = delete;
    StartedKernel &operator=(const StartedKernel &) = delete;

    int32_t result;

private:
    vxtest::TempDir dir_;
};

// The texts of the recorded errors, newest first.
inline std::vector<std::string> error_texts() {
    std::vector<std::string> texts;
    for (uint16_t n = 0; n < VXERRLOG_CAPACITY; ++n) {
        const char *text = VXErrorChainText(1, n);
        if (!text) break;
        texts.push_back(text);
    }
    return texts;
}

// The errors recorded since `before` was taken, oldest first.
inline std::vector<std::string> errors_since(const std::vector<std::string> &before) {
    std::vector<std::string> now = error_texts();
    size_t added = now.size() > before.size() ? now.size() - before.size() : 0;
    return {now.rend() - static_cast<long>(added), now.rend()};
}
