// Character set translation of 1 MiB between code page 850, EBCDIC 37 and
// Windows-1252: VXCharsetTranslate against glibc's iconv on the same bytes.
// The text holds only characters that both sides can translate.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <random>
#include <vector>

#include "lifecycle/vxrt.h"

namespace {

constexpr size_t text_size = 1 << 20;

struct Pair {
    uint32_t source, target;
    const char *from, *to;  // iconv's names
};

const Pair pairs[] = {
    {VXCHARSET_ANSI, VXCHARSET_DOS, "CP1252", "IBM850"},
    {VXCHARSET_DOS, VXCHARSET_ANSI, "IBM850", "CP1252"},
    {VXCHARSET_ANSI, VXCHARSET_EBCDIC, "CP1252", "IBM037"},
    {VXCHARSET_EBCDIC, VXCHARSET_ANSI, "IBM037", "CP1252"},
    {VXCHARSET_DOS, VXCHARSET_EBCDIC, "IBM850", "IBM037"},
    {VXCHARSET_EBCDIC, VXCHARSET_DOS, "IBM037", "IBM850"},
};

// 1 MiB of the source's bytes (no NUL) that iconv turns into one byte each.
std::vector<char> text_for(const Pair &pair) {
    iconv_t cd = iconv_open(pair.to, pair.from);
    std::vector<char> usable;
    for (int b = 1; b < 256; ++b) {
        char in = static_cast<char>(b), out[8];
        char *src = &in, *dst = out;
        size_t in_left = 1, out_left = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &in_left, &dst, &out_left) == 0 && dst - out == 1) usable.push_back(in);
    }
    iconv_close(cd);
    std::mt19937 random(1252);
    std::vector<char> text(text_size);
    for (char &c : text) c = usable[random() % usable.size()];
    return text;
}

void BM_VXCharsetTranslate(benchmark::State &state) {
    const Pair &pair = pairs[state.range(0)];
    std::vector<char> in = text_for(pair);
    in.push_back(0);
    std::vector<char> out(text_size + 1);
    const size_t chunk = 65534;  // the most one call writes
    for (auto _ : state) {
        for (size_t at = 0; at < text_size; at += chunk)
            VXCharsetTranslate(out.data() + at, static_cast<uint16_t>(chunk + 1), pair.target,
                               in.data() + at, pair.source);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text_size);
    state.SetLabel(std::string(pair.from) + " to " + pair.to);
}

void BM_iconv(benchmark::State &state) {
    const Pair &pair = pairs[state.range(0)];
    std::vector<char> in = text_for(pair);
    std::vector<char> out(text_size);
    iconv_t cd = iconv_open(pair.to, pair.from);
    for (auto _ : state) {
        char *src = in.data(), *dst = out.data();
        size_t in_left = text_size, out_left = text_size;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &in_left, &dst, &out_left) != 0) state.SkipWithError("iconv failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text_size);
    state.SetLabel(std::string(pair.from) + " to " + pair.to);
}

BENCHMARK(BM_VXCharsetTranslate)->DenseRange(0, 5);
BENCHMARK(BM_iconv)->DenseRange(0, 5);

}  // namespace

BENCHMARK_MAIN();
