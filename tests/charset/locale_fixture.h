// The example locale file (data/vxlcl.dat, built by `vxrt locale build`
// from data/vxlcl.txt; the command's tests check that it still builds these
// bytes) and a kernel started with it in its program directory.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "charset/locale.h"
#include "report/error_log.h"
#include "support/kernel.h"

namespace vxtest {

// This folder of the sources.
inline std::string source_dir() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/'));
}

inline std::string read_binary(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string example_locale_file() { return read_binary(source_dir() + "/data/vxlcl.dat"); }

// The n-th newest record of the error log.
inline const VXErrorRecord &newest_error(uint16_t n = 0) {
    const VXErrorLog &log = vx_error_log;
    return log.records[(log.head + log.capacity - 1 - n) % log.capacity];
}

inline uint16_t error_count() { return vx_error_log_count(&vx_error_log); }

class LocaleTest : public KernelTest {
protected:
    // Starts the kernel with `file` as its locale file (none when empty) and
    // `settings` in its section.
    int32_t start_locale(const std::string &settings, const std::string &file,
                         uint32_t options = 0) {
        if (!file.empty()) dir.write("vxlcl.dat", file);
        return start("[TEST]\nProgDir=" + dir.windows() + "\n" + settings, options);
    }
    uint32_t bytes_outstanding() const {
        VXMemStats stats;
        VXMemStatistics(&stats);
        return stats.bytes_outstanding;
    }
    std::string locale_path() const { return dir.windows("vxlcl.dat"); }
};

}  // namespace vxtest
