// Cost of the API boundary operations with tracing off: one flag test each
// (plus the copy for a text).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "vxrt.h"

namespace {

// The first boundary call reads the API settings; in an empty directory, with
// PATH pointing there too, it finds none and turns tracing off.  The working
// directory is restored, so that later benchmarks can start the kernel.
void tracing_off() {
    static const bool done = [] {
        char dir[] = "/tmp/vxrt-bench-XXXXXX";
        const char *path = getenv("PATH");
        const std::string old_path = path ? path : "";
        char old_dir[4096];
        if (!getcwd(old_dir, sizeof old_dir) || !mkdtemp(dir) || chdir(dir) != 0) abort();
        setenv("PATH", dir, 1);
        VXApiInt("Setup (viSetup)", 0);
        setenv("PATH", old_path.c_str(), 1);
        if (chdir(old_dir) != 0) abort();
        rmdir(dir);
        return true;
    }();
    (void)done;
}

void BM_ApiIntTracingOff(benchmark::State &state) {
    tracing_off();
    int32_t value = 0;
    for (auto _ : state) {
        value = VXApiInt("Count (viCount)", value + 1);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ApiIntTracingOff);

void BM_ApiReturnTracingOff(benchmark::State &state) {
    tracing_off();
    int32_t code = -1010;
    for (auto _ : state) benchmark::DoNotOptimize(VXApiReturn(code));
}
BENCHMARK(BM_ApiReturnTracingOff);

void BM_ApiStrInTracingOff(benchmark::State &state) {
    tracing_off();
    const std::string text(static_cast<size_t>(state.range(0)), 'a');
    char buffer[256];
    for (auto _ : state) {
        VXApiStrIn("Name (vsName)", text.c_str(), buffer, sizeof buffer);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_ApiStrInTracingOff)->Arg(8)->Arg(200);

// The translation alone, as VXApiStrIn asks for it: what is left of the
// boundary's time is its own work.
void BM_ApiStrInTranslation(benchmark::State &state) {
    const std::string text(static_cast<size_t>(state.range(0)), 'a');
    char buffer[256];
    for (auto _ : state) {
        VXCharsetTranslate(buffer, sizeof buffer, VXCHARSET_ANSI, text.c_str(), VXCharsetOem());
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_ApiStrInTranslation)->Arg(8)->Arg(200);

// The peer: a copy of the same bytes and the NUL.
void BM_ApiStrInMemcpy(benchmark::State &state) {
    const std::string text(static_cast<size_t>(state.range(0)), 'a');
    char buffer[256];
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.data());
        memcpy(buffer, text.c_str(), text.size() + 1);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_ApiStrInMemcpy)->Arg(8)->Arg(200);

}  // namespace
