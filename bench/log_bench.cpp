// Log lines to a file, with and without the prefixes, and the heap calls
// that writing a line makes (none); beside them spdlog's file logger with the
// same lines, flushed after each as the kernel's are.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

#include "bench.h"
#include "report/log.h"
#include "vxrt.h"

namespace {

const char kLine[] = "Order 4711 booked for customer 0815, 3 items, total 129.95\n";

// The prefix switches of each variant.
struct Prefix {
    const char *name, *settings;
};
constexpr Prefix kPrefixes[] = {
    {"none", ""},
    {"millisecs", "LogMillisecs=1\n"},
    {"timestamp", "LogTimeStamp=1\n"},
    {"threadid", "LogThreadId=1\n"},
    {"all", "LogMillisecs=1\nLogTimeStamp=1\nLogThreadId=1\n"},
};

template <int prefix>
void start(const benchmark::State &) {
    vxbench::start_kernel("LogFile=" + vxbench::work_dir() + "/bench.log\n" +
                          kPrefixes[prefix].settings);
}
void stop(const benchmark::State &) { vxbench::stop_kernel(); }

template <class Write>
void lines(benchmark::State &state, Write write) {
    write();  // the first line sets up what later lines reuse (the time zone)
    const uint64_t calls = vxbench::heap_calls();
    for (auto _ : state) write();
    state.counters["heap_calls_per_line"] = benchmark::Counter(
        static_cast<double>(vxbench::heap_calls() - calls), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof kLine - 1));
}

// VXLogWrite as the kernel's writers call it; VXLogPrint with the log lock
// and the error suppression around it.
void write_line(benchmark::State &state) {
    if (vx_log.file == VXFILE_INVALID) state.SkipWithError("the log file is not open");
    lines(state, [] { VXLogWrite(0, kLine); });
}
void print_line(benchmark::State &state) {
    if (vx_log.file == VXFILE_INVALID) state.SkipWithError("the log file is not open");
    lines(state, [] { VXLogPrint(kLine); });
}

// spdlog's thread-safe file logger on a file of its own, each line flushed:
// the text alone, or behind a time stamp with milliseconds and the thread id
// as the kernel's "all" prefix has them.
std::shared_ptr<spdlog::logger> spdlog_file;

template <bool prefixed>
void spdlog_start(const benchmark::State &) {
    spdlog_file = std::make_shared<spdlog::logger>(
        "bench", std::make_shared<spdlog::sinks::basic_file_sink_mt>(
                     vxbench::work_dir() + "/spdlog.log", true));
    spdlog_file->set_pattern(prefixed ? "%H:%M:%S.%e %d/%m/%y #%t %v" : "%v");
    spdlog_file->flush_on(spdlog::level::info);
}
void spdlog_stop(const benchmark::State &) { spdlog_file.reset(); }

void spdlog_line(benchmark::State &state) {
    // The same 59 characters; spdlog adds the line feed.
    const std::string_view text(kLine, sizeof kLine - 2);
    lines(state, [text] { spdlog_file->info(text); });
}

const int registered = [] {
    struct Group {
        const char *name;
        void (*function)(benchmark::State &);
    };
    void (*const starts[])(const benchmark::State &) = {start<0>, start<1>, start<2>, start<3>,
                                                        start<4>};
    for (Group group : {Group{"log_write/", write_line}, Group{"log_print/", print_line}}) {
        for (size_t i = 0; i < std::size(kPrefixes); ++i)
            benchmark::RegisterBenchmark((group.name + std::string(kPrefixes[i].name)).c_str(),
                                         group.function)
                ->Setup(starts[i])
                ->Teardown(stop);
    }
    benchmark::RegisterBenchmark("log_spdlog/none", spdlog_line)
        ->Setup(spdlog_start<false>)
        ->Teardown(spdlog_stop);
    benchmark::RegisterBenchmark("log_spdlog/all", spdlog_line)
        ->Setup(spdlog_start<true>)
        ->Teardown(spdlog_stop);
    return 0;
}();

}  // namespace

// Eight threads writing lines with every prefix at once.  Registered last
// (main.cpp): the one-thread rows of the other files run while the process
// has no other thread.
void vxbench::register_threaded_log() {
    benchmark::RegisterBenchmark("log_print/all", print_line)
        ->Setup(start<4>)
        ->Teardown(stop)
        ->Threads(8)
        ->UseRealTime();
    benchmark::RegisterBenchmark("log_spdlog/all", spdlog_line)
        ->Setup(spdlog_start<true>)
        ->Teardown(spdlog_stop)
        ->Threads(8)
        ->UseRealTime();
}
