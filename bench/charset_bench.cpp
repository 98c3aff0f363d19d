// Character set translation of 1 MiB between code page 850, EBCDIC 37 and
// Windows-1252: VXCharsetTranslate against glibc's iconv and memcpy on the
// same bytes (the text holds only characters that both sides can translate);
// short texts against a plain strlen-and-table loop; VXPlainText against a
// table loop and VXFoldCompare against strncasecmp.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <random>
#include <vector>

#include "charset/code_pages.h"
#include "vxrt.h"

namespace {

// Times the kernel's text calls beside peers that do comparable work. The inputs come from fixed
// seeds or patterns, so both sides of a comparison get equal text without sharing state. The long
// runs first ask iconv which bytes a pair of code pages can map and draw their text from those
// alone. Inputs and buffers are made before the timed loop; inside it, DoNotOptimize and
// ClobberMemory keep the compiler from dropping work whose result nobody reads.
constexpr size_t text_size = 1 << 20;

// Both namings must mean the same two code pages, because iconv's verdict on each byte decides
// what text the kernel is given.
struct Pair {
    uint32_t source, target;
    const char *from, *to;  // iconv's names
};

// The benchmark argument is an index into this table, so a new row also needs a wider DenseRange
// in the registrations.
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
    // Byte 0 is left out because it would end the kernel's NUL-terminated input early.
    for (int b = 1; b < 256; ++b) {
        char in = static_cast<char>(b), out[8];
        char *src = &in, *dst = out;
        size_t in_left = 1, out_left = sizeof out;
        // Null pointers put the descriptor back in its initial state, so a byte that failed cannot
        // affect the test of the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // An error gives (size_t)-1 and an irreversible conversion a positive count, so 0 means an
        // exact mapping. The length test rejects bytes that become several, which keeps the output
        // as long as the input.
        if (iconv(cd, &src, &in_left, &dst, &out_left) == 0 && dst - out == 1) usable.push_back(in);
    }
    iconv_close(cd);
    // The fixed seed gives BM_VXCharsetTranslate and BM_iconv the same text for the same pair.
    std::mt19937 random(1252);
    std::vector<char> text(text_size);
    for (char &c : text) c = usable[random() % usable.size()];
    return text;
}

void BM_VXCharsetTranslate(benchmark::State &state) {
    const Pair &pair = pairs[state.range(0)];
    std::vector<char> in = text_for(pair);
    // The last call is given the full buffer size although only 32 bytes of text remain; this NUL
    // is what stops it.
    in.push_back(0);
    std::vector<char> out(text_size + 1);
    // With the NUL added the size is 65535, the largest uint16_t; a chunk one byte longer would
    // wrap it to 0.
    const size_t chunk = 65534;  // the most one call writes
    for (auto _ : state) {
        // 16 full chunks cover 1,048,544 bytes and a 17th the last 32. The order must ascend: the
        // NUL that closes one chunk lies where the next one's first byte goes.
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
        // Equal sizes suffice because text_for keeps only bytes that become exactly one byte.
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

// The same 1 MiB copied in the same chunks: the floor for any translation.
void BM_memcpy(benchmark::State &state) {
    std::vector<char> in = text_for(pairs[0]);
    std::vector<char> out(text_size);
    const size_t chunk = 65534;
    for (auto _ : state) {
        // memcpy does not stop at a NUL, so the last copy is cut to the 32 bytes left.
        for (size_t at = 0; at < text_size; at += chunk)
            memcpy(out.data() + at, in.data() + at, std::min(chunk, text_size - at));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text_size);
}

// A short text of Windows-1252 letters (some accented) and blanks.
std::string short_text(size_t length) {
    static const char letters[] =
        "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ \xE9\xE8\xFC\xF6";
    // Seeded alike on each call: one length gives the same text to both short benchmarks, and a
    // shorter text is the beginning of a longer one.
    std::mt19937 random(850);
    std::string text(length, ' ');
    // The - 1 leaves out the literal's closing NUL, which would cut the text short; the index runs
    // from 0 to 57.
    for (char &c : text) c = letters[random() % (sizeof letters - 1)];
    return text;
}

void BM_TranslateShort(benchmark::State &state) {
    const std::string in = short_text(static_cast<size_t>(state.range(0)));
    char out[256];
    for (auto _ : state) {
        benchmark::DoNotOptimize(in.data());
        VXCharsetTranslate(out, sizeof out, VXCHARSET_DOS, in.c_str(), VXCHARSET_ANSI);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The plain way a host would write it: the length, then a table per byte.
void BM_TableLoopShort(benchmark::State &state) {
    const std::string in = short_text(static_cast<size_t>(state.range(0)));
    const unsigned char *table = vx_ansi_to_dos850;
    char out[256];
    for (auto _ : state) {
        benchmark::DoNotOptimize(in.data());
        // Measured inside the loop because the kernel call is given no length either and has to
        // find the end itself.
        const size_t n = strlen(in.c_str());
        // Without the cast to unsigned char, an accented letter such as 0xE9 would index the table
        // at -23 where char is signed.
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<char>(table[static_cast<unsigned char>(in[i])]);
        out[n] = 0;
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_VXPlainText(benchmark::State &state) {
    const std::string in = short_text(static_cast<size_t>(state.range(0)));
    // Room for two output bytes per input byte and a NUL: 2049 for the longest text, which still
    // fits the uint16_t parameter.
    std::vector<char> out(in.size() * 2 + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(in.data());
        VXPlainText(0, 44, out.data(), static_cast<uint16_t>(out.size()), in.data(),
                    static_cast<uint16_t>(in.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_PlainTableLoop(benchmark::State &state) {
    const std::string in = short_text(static_cast<size_t>(state.range(0)));
    std::vector<char> out(in.size() * 2 + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(in.data());
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = static_cast<char>(VXPlainTable[static_cast<unsigned char>(in[i])]);
        out[in.size()] = 0;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Two texts that differ only in the case of their ASCII letters: both
// comparisons walk the whole text and find them equal.
struct FoldPair {
    std::string a, b;
};
FoldPair fold_pair(size_t length) {
    FoldPair pair;
    for (size_t i = 0; i < length; ++i) pair.a += static_cast<char>('a' + i % 26);
    pair.b = pair.a;
    // Every third letter becomes upper case: length 6 gives "abcdef" and "AbcDef". The subtraction
    // is right only because b holds nothing but lower-case letters here.
    for (size_t i = 0; i < length; i += 3) pair.b[i] = static_cast<char>(pair.b[i] - 'a' + 'A');
    return pair;
}

void BM_VXFoldCompare(benchmark::State &state) {
    const FoldPair pair = fold_pair(static_cast<size_t>(state.range(0)));
    // Counts the NUL too, so the limit does not end the comparison before the texts do.
    const auto n = static_cast<uint32_t>(pair.a.size() + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pair.a.data());
        int32_t result = VXFoldCompare(pair.a.c_str(), pair.b.c_str(), n);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_strncasecmp(benchmark::State &state) {
    const FoldPair pair = fold_pair(static_cast<size_t>(state.range(0)));
    const size_t n = pair.a.size() + 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pair.a.data());
        int result = strncasecmp(pair.a.c_str(), pair.b.c_str(), n);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_VXCharsetTranslate)->DenseRange(0, 5);
BENCHMARK(BM_iconv)->DenseRange(0, 5);
BENCHMARK(BM_memcpy);
// These lengths must stay below 256, the size of the out arrays in both functions, to leave room
// for the NUL.
BENCHMARK(BM_TranslateShort)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(BM_TableLoopShort)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(BM_VXPlainText)->Arg(16)->Arg(64)->Arg(1024);
BENCHMARK(BM_PlainTableLoop)->Arg(16)->Arg(64)->Arg(1024);
BENCHMARK(BM_VXFoldCompare)->Arg(16)->Arg(64)->Arg(1024);
BENCHMARK(BM_strncasecmp)->Arg(16)->Arg(64)->Arg(1024);

}  // namespace
