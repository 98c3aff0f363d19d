// The writing end of a FIFO that the kernel then opens to read, for cases
// that run in a child process on Linux.  A reader of its own holds the FIFO
// open meanwhile, so that the writer opens without waiting and a reader that
// comes later finds what was written.
#pragma once

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace vxtest {

class FifoWriter {
public:
    explicit FifoWriter(const std::string &path)
        : keep_(open(path.c_str(), O_RDONLY | O_NONBLOCK)), fd_(open(path.c_str(), O_WRONLY)) {}
    ~FifoWriter() {
        stop();
        if (fd_ >= 0) close(fd_);
    }
    FifoWriter(const FifoWriter &) = delete;
    FifoWriter &operator=(const FifoWriter &) = delete;

    bool ok() const { return keep_ >= 0 && fd_ >= 0; }
    // Writes all of text, which must fit in the FIFO, before the reader comes.
    bool write_text(const std::string &text) {
        return write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // Writes text from a thread of its own and closes the writing end, which
    // brings a reader to the end.
    void send(std::string text) {
        thread_ = std::thread([this, text = std::move(text)] {
            for (size_t at = 0; at < text.size();) {
                ssize_t n = write(fd_, text.data() + at, text.size() - at);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
                sent_ += static_cast<uint64_t>(n);
            }
            close(fd_);
            fd_ = -1;
        });
    }
    // Writes comment lines from a thread of its own until no reader is left.
    void send_forever() {
        signal(SIGPIPE, SIG_IGN);  // a write without a reader fails instead
        thread_ = std::thread([this] {
            std::string chunk;
            while (chunk.size() < 65536) chunk += std::string(63, ';') + "\n";
            for (;;) {
                ssize_t n = write(fd_, chunk.data(), chunk.size());
                if (n <= 0) break;
                sent_ += static_cast<uint64_t>(n);
            }
        });
    }
    // Lets go of the FIFO's own reader, which ends an endless writer once
    // the kernel's reader is gone too, and returns the bytes it sent.
    uint64_t stop() {
        if (keep_ >= 0) close(keep_);
        keep_ = -1;
        if (thread_.joinable()) thread_.join();
        return sent_;
    }

private:
    int keep_, fd_;
    std::thread thread_;
    std::atomic<uint64_t> sent_{0};
};

}  // namespace vxtest
#endif
