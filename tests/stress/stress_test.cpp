// Many threads at once on the services a host's threads share: the log,
// error raises and the error chain, the pool allocator, nested start-up.
// Each case ends when its threads have done a fixed amount of work.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/kernel.h"

namespace {

using vxtest::KernelTest;

void run_threads(int count, const std::function<void(int)> &body) {
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) threads.emplace_back(body, t);
    for (std::thread &t : threads) t.join();
}

using Stress = KernelTest;

TEST_F(Stress, LogLinesOfEightThreadsWithEveryPrefixStayWholeAndInOrder) {
    const int threads = 8, lines = 10000;
    ASSERT_EQ(0, start("[TEST]\nLogFile=test.log\nLogMillisecs=1\nLogTimeStamp=1\nLogThreadId=1\n"
                       "HighResTiming=1\n"));
    run_threads(threads, [&](int t) {
        char text[100];
        for (int n = 0; n < lines; ++n) {
            snprintf(text, sizeof text, "T%d %05d the quick brown fox jumps over the lazy dog\n", t,
                     n);
            VXLogPrint(text);
        }
    });
    VXShutdown(0);

    // Millisecond counter, time stamp with milliseconds, thread id, text.
    const std::regex whole(
        "(\\d+) [ \\d]\\d:\\d\\d:\\d\\d\\.\\d{3} [ \\d]\\d/\\d\\d/\\d\\d #(\\d+) "
        "T(\\d) (\\d{5}) the quick brown fox jumps over the lazy dog");
    const std::string text = log();
    std::vector<int> next(threads, 0);
    std::vector<unsigned long> ids(threads, 0), last_tick(threads, 0);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        ASSERT_NE(std::string::npos, end) << "unterminated line at " << at;
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line;
        const unsigned long tick = std::stoul(m[1]), id = std::stoul(m[2]);
        const int t = std::stoi(m[3]), n = std::stoi(m[4]);
        ASSERT_LT(t, threads) << line;
        ASSERT_EQ(next[t], n) << line;
        if (n == 0) ids[t] = id;
        ASSERT_EQ(ids[t], id) << line;
        ASSERT_GE(tick, last_tick[t]) << line;
        last_tick[t] = tick;
        ++next[t];
    }
    for (int t = 0; t < threads; ++t) EXPECT_EQ(lines, next[t]) << "thread " << t;
}

// Raises of several threads while others walk the chain.  All threads
// share the start-up thread's error state, so a raise made while another
// is being recorded only returns its code; fewer raises than the ring holds
// keep every slot's text valid while it is read.
TEST_F(Stress, ErrorRaisesOfSeveralThreadsRecordWholeTextsWhileTheChainIsRead) {
    const int writers = 4, raises = 15;  // two records each: 120 of 128 slots
    ASSERT_EQ(0, start("[TEST]\nLogErrors=1\nLogFile=test.log\n"));
    const std::regex record(
        "(> File not found|>> Could not locate ini file) \\(worker \\d+ \\d+\\)");
    std::atomic<int> writing{writers};
    std::atomic<int> reads{0};
    run_threads(writers + 2, [&](int t) {
        if (t < writers) {
            char detail[40];
            for (int n = 0; n < raises; ++n) {
                snprintf(detail, sizeof detail, "worker %d %d", t, n);
                EXPECT_EQ(-1010, VXErrorRaise(-1010, detail, VXERR_ORIGIN));
                EXPECT_EQ(-1031, VXErrorRaise(-1031, detail, 0));
            }
            --writing;
            return;
        }
        // Every text the chain gives is one record's whole text.
        do {
            for (uint16_t n = 0;; ++n) {
                const char *text = VXErrorChainText(t & 1, n);
                if (!text) break;
                ASSERT_TRUE(std::regex_match(text, record)) << text;
                ++reads;
            }
            // Between passes the writers get the processor even where the
            // threads take turns on one (as under valgrind), rather than
            // wake only to find the lock taken again.
            std::this_thread::yield();
        } while (writing.load() > 0);
    });

    int records = 0;
    for (uint16_t n = 0; const char *text = VXErrorChainText(1, n); ++n) {
        EXPECT_TRUE(std::regex_match(text, record)) << text;
        ++records;
    }
    EXPECT_GT(records, 0);
    EXPECT_LE(records, writers * raises * 2);
    VXShutdown(0);
    // Each record was logged as one whole line.
    const std::string text = log();
    int logged = 0;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        EXPECT_TRUE(std::regex_match(text.substr(at, end - at), record))
            << text.substr(at, end - at);
        ++logged;
    }
    EXPECT_EQ(records, logged);
}

// Blocks of every pool size from several threads, each filled and checked
// before it is freed, while another thread reads the statistics.
TEST_F(Stress, PooledBlocksOfSeveralThreadsStayTheirOwnWhileStatisticsAreRead) {
    const int workers = 6, rounds = 20000, held = 64;
    ASSERT_EQ(0, start("[TEST]\nMemAllocator=Pooled\n"));
    VXMemStats before;
    VXMemStatistics(&before);
    ASSERT_EQ(VXMEM_MODE_POOLED, before.mode);
    std::atomic<int> working{workers};
    run_threads(workers + 1, [&](int t) {
        if (t == workers) {
            do {
                VXMemStats s;
                VXMemStatistics(&s);
                EXPECT_EQ(VXMEM_MODE_POOLED, s.mode);
                EXPECT_EQ(before.class_count, s.class_count);
            } while (working.load() > 0);
            return;
        }
        struct Held {
            unsigned char *block = nullptr;
            uint32_t size = 0;
        } blocks[held];
        const unsigned char mark = static_cast<unsigned char>(t + 1);
        uint32_t seed = 12345u + t;
        for (int r = 0; r < rounds; ++r) {
            seed = seed * 1103515245u + 12345u;
            Held &h = blocks[(seed >> 8) % held];
            if (h.block) {
                for (uint32_t i = 0; i < h.size; ++i) ASSERT_EQ(mark, h.block[i]) << "thread " << t;
                VXMemFree(h.block);
            }
            h.size = 1 + (seed >> 16) % 512;
            h.block = static_cast<unsigned char *>(VXMemAlloc(0, h.size));
            ASSERT_NE(nullptr, h.block);
            memset(h.block, mark, h.size);
        }
        for (Held &h : blocks) {
            if (!h.block) continue;
            for (uint32_t i = 0; i < h.size; ++i) ASSERT_EQ(mark, h.block[i]) << "thread " << t;
            VXMemFree(h.block);
        }
        --working;
    });
    VXMemStats after;
    VXMemStatistics(&after);
    EXPECT_EQ(before.pooled_blocks, after.pooled_blocks);
    EXPECT_EQ(before.bytes_outstanding, after.bytes_outstanding);
}

// Nested start-ups and shutdowns of several threads while the kernel runs:
// they only count, and the count comes back to the outermost start-up.
TEST_F(Stress, NestedStartupsAndShutdownsOfSeveralThreadsOnlyCount) {
    const int threads = 6, rounds = 2000;
    ASSERT_EQ(0, start("[TEST]\nLogFile=test.log\n"));
    run_threads(threads, [&](int) {
        for (int r = 0; r < rounds; ++r) {
            EXPECT_EQ(0, VXStartup("TEST", "1.0", "", 0, "test.ini", nullptr));
            VXLogPrint("nested\n");
            VXShutdown(0);
        }
    });
    EXPECT_EQ(1, VXStartupState()->start_count);
    VXShutdown(0);
    EXPECT_EQ(0, VXStartupState()->start_count);
    std::string lines;
    for (int n = 0; n < threads * rounds; ++n) lines += "nested\r\n";
    EXPECT_EQ(lines, log());
}

}  // namespace
