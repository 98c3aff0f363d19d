// Standard output sent to a file while the object lives.
#pragma once

#include <stdio.h>

#include <fstream>
#include <iterator>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "report/log.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vxtest {

class StdoutCapture {
public:
    explicit StdoutCapture(const std::string &path) : path_(path) {
        fflush(stdout);
#if defined(_WIN32)
        // The kernel writes its console to the handle that start-up took
        // from the system, so that handle is swapped too.
        saved_ = GetStdHandle(STD_OUTPUT_HANDLE);
        file_ = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        SetStdHandle(STD_OUTPUT_HANDLE, file_);
        // And the C runtime's descriptor 1, which printf writes to, onto
        // the same open file, so that both write at one position.
        HANDLE copy;
        DuplicateHandle(GetCurrentProcess(), file_, GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        saved_fd_ = _dup(1);
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_WRONLY | _O_BINARY);
        _dup2(fd, 1);
        _close(fd);
        if (vx_log.console_handle == reinterpret_cast<VXFile>(saved_))
            vx_log.console_handle = reinterpret_cast<VXFile>(file_);
#else
        saved_ = dup(STDOUT_FILENO);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        close(fd);
#endif
    }
    ~StdoutCapture() { restore(); }
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Restores standard output and returns what reached it.
    std::string text() {
        restore();
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    void restore() {
        if (!restored_) {
            restored_ = true;
            fflush(stdout);
#if defined(_WIN32)
            SetStdHandle(STD_OUTPUT_HANDLE, saved_);
            _dup2(saved_fd_, 1);
            _close(saved_fd_);
            if (vx_log.console_handle == reinterpret_cast<VXFile>(file_))
                vx_log.console_handle = reinterpret_cast<VXFile>(saved_);
            CloseHandle(file_);
#else
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
#endif
        }
    }

    std::string path_;
    bool restored_ = false;
#if defined(_WIN32)
    HANDLE saved_, file_;
    int saved_fd_;
#else
    int saved_;
#endif
};

}  // namespace vxtest
