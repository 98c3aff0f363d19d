// Log lines to a file, with and without the prefixes, and the heap calls
// that writing a line makes (none).
#include <benchmark/benchmark.h>

#include <string>

#include "bench.h"
#include "errors/log.h"
#include "lifecycle/vxrt.h"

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
    if (vx_log.file == VXFILE_INVALID) state.SkipWithError("the log file is not open");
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
    lines(state, [] { VXLogWrite(0, kLine); });
}
void print_line(benchmark::State &state) {
    lines(state, [] { VXLogPrint(kLine); });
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
    return 0;
}();

}  // namespace
