// Log lines to a file, with and without the prefixes, and the heap calls
// that writing a line makes (none).
#include <benchmark/benchmark.h>

#include <string>

#include "bench.h"
#include "lifecycle/vxrt.h"

namespace {

const char kLine[] = "Order 4711 booked for customer 0815, 3 items, total 129.95\n";

// The log file and the prefix switches of each variant.
const char *const kPrefixes[] = {
    "",
    "LogMillisecs=1\n",
    "LogTimeStamp=1\n",
    "LogThreadId=1\n",
    "LogMillisecs=1\nLogTimeStamp=1\nLogThreadId=1\n",
};

template <int prefix>
void start(const benchmark::State &) {
    vxbench::start_kernel("LogFile=" + vxbench::work_dir() + "/bench.log\n" + kPrefixes[prefix]);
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
    lines(state, [] { VXLogWrite(0, kLine); });
}
void print_line(benchmark::State &state) {
    lines(state, [] { VXLogPrint(kLine); });
}

#define LOG_VARIANTS(function, name)                                            \
    BENCHMARK(function)->Name(name "/none")->Setup(start<0>)->Teardown(stop);     \
    BENCHMARK(function)->Name(name "/millisecs")->Setup(start<1>)->Teardown(stop); \
    BENCHMARK(function)->Name(name "/timestamp")->Setup(start<2>)->Teardown(stop); \
    BENCHMARK(function)->Name(name "/threadid")->Setup(start<3>)->Teardown(stop);  \
    BENCHMARK(function)->Name(name "/all")->Setup(start<4>)->Teardown(stop)

LOG_VARIANTS(write_line, "log_write");
LOG_VARIANTS(print_line, "log_print");

}  // namespace
