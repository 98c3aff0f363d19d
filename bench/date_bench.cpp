// Date formatting: VXDateFormat against the C library's strftime on the same
// dates, a year of them, with the formats "dd/mm/yyyy" ("%d/%m/%Y") and
// "dddd, dd mmmm yyyy" ("%A, %d %B %Y") in English.
#include <benchmark/benchmark.h>
#include <time.h>

#include <vector>

#include "bench.h"
#include "vxrt.h"

namespace {

struct Format {
    const char *kernel, *c_library;
};

const Format formats[] = {
    {"dd/mm/yyyy", "%d/%m/%Y"},
    {"dddd, dd mmmm yyyy", "%A, %d %B %Y"},
};

// Every day of 2026.
std::vector<VXDate> year_of_dates() {
    std::vector<VXDate> dates;
    for (uint16_t month = 1; month <= 12; ++month)
        for (uint16_t day = 1; day <= VXDateDaysInMonth(month, 2026); ++day)
            dates.push_back(VXDate{day, month, 2026});
    return dates;
}

void BM_VXDateFormat(benchmark::State &state) {
    const char *format = formats[state.range(0)].kernel;
    std::vector<VXDate> dates = year_of_dates();
    vxbench::start_kernel("Language=44\n");
    char out[64];
    size_t i = 0;
    for (auto _ : state) {
        VXDateFormat(out, sizeof out, format, &dates[i]);
        benchmark::DoNotOptimize(out);
        if (++i == dates.size()) i = 0;
    }
    vxbench::stop_kernel();
}
BENCHMARK(BM_VXDateFormat)->Arg(0)->Arg(1);

void BM_strftime(benchmark::State &state) {
    const char *format = formats[state.range(0)].c_library;
    std::vector<struct tm> dates;
    for (const VXDate &date : year_of_dates()) {
        struct tm t = {};
        t.tm_mday = date.day;
        t.tm_mon = date.month - 1;
        t.tm_year = date.year - 1900;
        t.tm_wday = VXDateWeekday(&date);
        dates.push_back(t);
    }
    char out[64];
    size_t i = 0;
    for (auto _ : state) {
        strftime(out, sizeof out, format, &dates[i]);
        benchmark::DoNotOptimize(out);
        if (++i == dates.size()) i = 0;
    }
}
BENCHMARK(BM_strftime)->Arg(0)->Arg(1);

}  // namespace
