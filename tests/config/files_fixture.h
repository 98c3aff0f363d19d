// A kernel state for the path and file tests: C: is a fresh directory (the
// current directory), raises take effect and are recorded, and the English
// texts are current.  On Windows, where C: is the system's own drive, the
// cases name the test directory through on_c.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "config/datadir.h"
#include "core/kernel.h"
#include "core/lock.h"
#include "errors/errors.h"
#include "errors/messages.h"
#include "lifecycle/state.h"
#include "platform/seam.h"
#include "report/log.h"
#include "support/support.h"

class FilesTest : public ::testing::Test {
protected:
    vxtest::TempDir dir;

    void SetUp() override {
        map_drives("");
        vx_locks_create();
        vx_errors_reset();
        VXErrorLogOpen(0x2);
        vx_errors_ready = 1;
        vx_log_reset();
        vx_datadir_reset();
        vx_text_list_select(44);
    }

    // C: is the test directory, Z: the root, and `more` adds drives whose
    // directories are relative to the test directory ("D=d:removable").
    void map_drives(const std::string &more) {
        std::string spec = "C=" + dir.path();
        size_t at = 0;
        while (at < more.size()) {
            size_t end = more.find(';', at);
            if (end == std::string::npos) end = more.size();
            std::string entry = more.substr(at, end - at);
            spec += ";" + entry.substr(0, 2) + dir.path() + "/" + entry.substr(2);
            at = end + 1;
        }
        seam_drive_map(spec.c_str());
    }

    // A path on C: (after leading blanks) as this system names it: on Linux
    // the path itself; on Windows the same place below the test directory
    // ("C:\\" is the test directory, "C:\\Home" its Home).
    std::string on_c(const std::string &path) const {
#if defined(_WIN32)
        const size_t at = path.find_first_not_of(' ');
        if (at != std::string::npos && path.size() >= at + 2 &&
            (path[at] == 'C' || path[at] == 'c') && path[at + 1] == ':') {
            const std::string rest = path.substr(at + 2);
            return path.substr(0, at) + dir.windows() + (rest == "\\" ? "" : rest);
        }
#endif
        return path;
    }

    static void set(char (&field)[256], const std::string &value) { vx_copy(field, value.c_str()); }

    // The text of the n-th newest recorded error, "" when there is none.
    static std::string recorded(uint16_t n = 0) {
        const char *text = VXErrorChainText(1, n);
        return text ? text : "";
    }
    static int32_t last_code() { return vx_thread_state()->last_code; }
};
