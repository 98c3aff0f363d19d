// Record lists: 100,000 integers and 100,000 texts inserted in random order
// and searched, against std::multiset and a sorted std::vector (of the
// integers also as 8-byte values, the size of a list entry); 100,000 and
// 200,000 integers and 100,000 texts appended in ascending order, against
// the sorted vector.
// The same work written plainly (a sorted vector of pointers to copies from
// malloc, the list's probes through the same compare function) is the peer
// of both.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench.h"
#include "vxrt.h"

namespace {

// Compares the kernel's record list with standard containers and a hand-written pointer vector in
// three kinds of run: filling in random order, appending in ascending order, and searching. The
// inputs are built once, on first use, from fixed seeds and then only read. Filling and appending
// make a new container in each iteration and, in all but append_numbers_vector, empty it with the
// clock stopped. Searching builds the container before the loop and fails the run if a lookup
// missed. Setup and Teardown start and stop the kernel around the runs that use a VXList.
constexpr size_t kItems = 100000;

// Built on the first call and kept for the life of the process, so the reference stays valid and
// later runs see the same values in the same order.
const std::vector<int32_t> &numbers() {
    static const std::vector<int32_t> values = [] {
        std::mt19937 random(1);
        std::vector<int32_t> v(kItems);
        // 100,000 draws from 0 to 999,999 can repeat a value, so each container compared here has
        // to keep duplicates.
        for (int32_t &x : v) x = static_cast<int32_t>(random() % 1000000);
        return v;
    }();
    return values;
}

// Letters of mixed case, 6 to 16 of them.
const std::vector<std::string> &texts() {
    static const std::vector<std::string> values = [] {
        std::mt19937 random(2);
        std::vector<std::string> v(kItems);
        for (std::string &s : v) {
            s.resize(6 + random() % 11);
            for (char &c : s) c = static_cast<char>((random() % 2 ? 'a' : 'A') + random() % 26);
        }
        return v;
    }();
    return values;
}

// The key comes first and the stored item second. Comparing instead of subtracting cannot
// overflow: 3 against 5 gives -1, 5 against 3 gives 1, and equal values give 0.
int32_t compare_numbers(const void *key, const void *item, intptr_t) {
    int32_t a = *static_cast<const int32_t *>(key), b = *static_cast<const int32_t *>(item);
    return a < b ? -1 : a > b;
}

// The order of VXListCompareText, for the standard containers.
struct TextLess {
    // Texts that differ only in case are not less than each other either way, so they count as
    // equal: a search for "abc" can end at "ABC".
    bool operator()(const std::string &a, const std::string &b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// A sorted vector of pointers to malloc'd copies, searched with the
// caller's compare function through a pointer, with the probes of
// VXListAdd in the same order.
class PointerVector {
public:
    // Hiding the pointer's value keeps the compiler from inlining compare_numbers, whose body it
    // can see here; the peer then pays for an indirect call per probe.
    explicit PointerVector(VXListCompare compare) : compare_(compare) {
        benchmark::DoNotOptimize(compare_);  // called through the pointer
    }
    ~PointerVector() { clear(); }
    // The vector owns its blocks, so a copied object would free them a second time.
    PointerVector(const PointerVector &) = delete;
    PointerVector &operator=(const PointerVector &) = delete;

    // Inserts a copy behind the last item that is not greater, so equal items stay in order of
    // arrival. An empty vector skips the loop and inserts at 0. For a text, size must include the
    // NUL, since the compare function gets no length.
    void add(const void *item, size_t size) {
        size_t low = 0, end = items_.size();
        while (low < end) {
            // end is exclusive and above low here, so end - 1 cannot wrap. With 8 items and a new
            // one larger than all, the probes are 3, 5, 6 and 7, and low ends at 8.
            const size_t middle = low + (end - 1 - low) / 2;
            if (compare_(item, items_[middle], 0) >= 0)
                low = middle + 1;
            else
                end = middle;
        }
        void *copy = malloc(size);
        memcpy(copy, item, size);
        // Only the pointers behind low shift; the copies themselves stay where they are.
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(low), copy);
    }

    void clear() {
        for (void *item : items_) free(item);
        // The destructor calls clear again, so no freed pointer may be left in the vector.
        items_ = {};
    }

private:
    VXListCompare compare_;
    std::vector<void *> items_;
};

// Setup and Teardown hooks run outside the timed loop, so the kernel's start-up and shutdown do
// not count. Each start needs its matching stop.
void pooled(const benchmark::State &) { vxbench::start_kernel("MemAllocator=Pooled\n"); }
void plain(const benchmark::State &) { vxbench::start_kernel(""); }
void stop(const benchmark::State &) { vxbench::stop_kernel(); }

// The caller owns the list and has to pass it to VXListDestroy.
VXList *number_list() {
    VXList *list = VXListCreate(0, compare_numbers, sizeof(int32_t), 0);
    for (int32_t x : numbers()) VXListAdd(list, &x, nullptr);
    return list;
}

// The texts differ in length, so -1 is passed where the number list gives its fixed item size.
VXList *text_list() {
    VXList *list = VXListCreate(0, VXListCompareText, -1, 0);
    for (const std::string &s : texts()) VXListAdd(list, s.c_str(), nullptr);
    return list;
}

// Only fill is timed. release gets the container with the clock stopped and must free it, as the
// next iteration makes a new one.
template <class Fill, class Release>
void insert(benchmark::State &state, Fill fill, Release release) {
    for (auto _ : state) {
        auto filled = fill();
        benchmark::DoNotOptimize(filled);
        state.PauseTiming();
        release(filled);
        state.ResumeTiming();
    }
    // Counts single insertions, so the reported rate is items per second and not fills per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
}

void insert_numbers_list(benchmark::State &state) { insert(state, number_list, VXListDestroy); }
void insert_texts_list(benchmark::State &state) { insert(state, text_list, VXListDestroy); }

// The unnamed last argument only lets the compiler deduce Less; the set constructs its own
// comparator.
template <class T, class Less>
void insert_multiset(benchmark::State &state, const std::vector<T> &values, Less) {
    for (auto _ : state) {
        std::multiset<T, Less> set;
        for (const T &x : values) set.insert(x);
        benchmark::DoNotOptimize(set);
        state.PauseTiming();
        // Frees the nodes while the clock stands, so the destructor at the end of the iteration
        // meets an empty set.
        set.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
}

template <class T, class Less>
std::vector<T> sorted_vector(const std::vector<T> &values, Less less) {
    std::vector<T> v;
    // upper_bound puts x behind its equals, as PointerVector::add does. A random insertion shifts
    // half the elements on average: with 50,000 integers stored, about 100 KB. Nothing is
    // reserved, so the reallocations are part of the time.
    for (const T &x : values) v.insert(std::upper_bound(v.begin(), v.end(), x, less), x);
    return v;
}

template <class T, class Less>
void insert_vector(benchmark::State &state, const std::vector<T> &values, Less less) {
    for (auto _ : state) {
        std::vector<T> v = sorted_vector(values, less);
        benchmark::DoNotOptimize(v);
        state.PauseTiming();
        // Destroys the elements untimed, which matters for the strings.
        v = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
}

// The values are made while the argument is evaluated, before insert_multiset starts its loop.
void insert_numbers_multiset(benchmark::State &state) {
    insert_multiset(state, numbers(), std::less<int32_t>());
}
void insert_texts_multiset(benchmark::State &state) { insert_multiset(state, texts(), TextLess()); }
void insert_numbers_vector(benchmark::State &state) {
    insert_vector(state, numbers(), std::less<int32_t>());
}
void insert_texts_vector(benchmark::State &state) { insert_vector(state, texts(), TextLess()); }

// The same integers as 8-byte values: a vector that moves as many bytes per
// insertion as the list's array of pointers does in the 64-bit build.
void insert_wide_numbers_vector(benchmark::State &state) {
    // Widened once, before the timed loop. With 50,000 values stored, an average insertion now
    // shifts about 200 KB instead of 100 KB.
    static const std::vector<int64_t> wide(numbers().begin(), numbers().end());
    insert_vector(state, wide, std::less<int64_t>());
}

void insert_numbers_pointers(benchmark::State &state) {
    for (auto _ : state) {
        PointerVector v(compare_numbers);
        // Each add makes a separate 4-byte allocation and then shifts 8-byte pointers on a 64-bit
        // platform.
        for (int32_t x : numbers()) v.add(&x, sizeof x);
        benchmark::DoNotOptimize(v);
        state.PauseTiming();
        v.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
}

void insert_texts_pointers(benchmark::State &state) {
    for (auto _ : state) {
        PointerVector v(VXListCompareText);
        // The + 1 copies the NUL, without which the compare function would read past the block.
        for (const std::string &s : texts()) v.add(s.c_str(), s.size() + 1);
        benchmark::DoNotOptimize(v);
        state.PauseTiming();
        v.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
}

// Ascending integers 0 to n - 1, each added behind the ones before: the
// array grows at every 32nd item.
void append_numbers_list(benchmark::State &state) {
    const auto n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        VXList *list = VXListCreate(0, compare_numbers, sizeof(int32_t), 0);
        // Each x is greater than all the items before it, so its place is at the end and the
        // search is the part that grows with n.
        for (int32_t x = 0; x < n; ++x) VXListAdd(list, &x, nullptr);
        benchmark::DoNotOptimize(list);
        state.PauseTiming();
        VXListDestroy(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void append_numbers_vector(benchmark::State &state) {
    const auto n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        std::vector<int32_t> v;
        // upper_bound returns end() each time, so nothing shifts. The clock is not paused here:
        // destroying a vector of integers frees one block and is part of the time.
        for (int32_t x = 0; x < n; ++x) v.insert(std::upper_bound(v.begin(), v.end(), x), x);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void append_numbers_pointers(benchmark::State &state) {
    const auto n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        PointerVector v(compare_numbers);
        // Each probe goes to the right: with 99,999 items stored, add makes 17 compares, with
        // 199,999 it makes 18, and the insertion shifts nothing.
        for (int32_t x = 0; x < n; ++x) v.add(&x, sizeof x);
        benchmark::DoNotOptimize(v);
        state.PauseTiming();
        v.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The texts in the order of VXListCompareText, each added behind the ones
// before: the kernel's own compare function, whose calls no one sees.
const std::vector<std::string> &sorted_texts() {
    static const std::vector<std::string> values = [] {
        std::vector<std::string> v = texts();
        // TextLess has to agree with VXListCompareText; otherwise some texts would land in the
        // middle and the run would no longer measure appending.
        std::stable_sort(v.begin(), v.end(), TextLess());
        return v;
    }();
    return values;
}

void append_texts_list(benchmark::State &state) {
    for (auto _ : state) {
        VXList *list = VXListCreate(0, VXListCompareText, -1, 0);
        // The same texts as in insert_texts_list; only their order differs.
        for (const std::string &s : sorted_texts()) VXListAdd(list, s.c_str(), nullptr);
        benchmark::DoNotOptimize(list);
        state.PauseTiming();
        VXListDestroy(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
}

void append_texts_pointers(benchmark::State &state) {
    for (auto _ : state) {
        // Using the list's own compare function keeps the cost of a comparison equal on both
        // sides.
        PointerVector v(VXListCompareText);
        for (const std::string &s : sorted_texts()) v.add(s.c_str(), s.size() + 1);
        benchmark::DoNotOptimize(v);
        state.PauseTiming();
        v.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
}

// Searches for the inserted values, in the order they were inserted.
void search_numbers_list(benchmark::State &state) {
    VXList *list = number_list();
    size_t i = 0;
    int64_t found_count = 0;
    for (auto _ : state) {
        uint32_t position;
        int32_t found;
        // The index wraps after kItems searches, so the run can have any number of iterations.
        VXListSearch(list, &numbers()[i++ % kItems], -1, &position, &found);
        found_count += found;
    }
    // Each hit has to add exactly 1. A single miss makes the sum differ, and the run then reports
    // an error instead of a time.
    if (found_count != state.iterations()) state.SkipWithError("a value was not found");
    VXListDestroy(list);
    state.SetItemsProcessed(state.iterations());
}

void search_texts_list(benchmark::State &state) {
    VXList *list = text_list();
    size_t i = 0;
    int64_t found_count = 0;
    for (auto _ : state) {
        uint32_t position;
        int32_t found;
        VXListSearch(list, texts()[i++ % kItems].c_str(), -1, &position, &found);
        found_count += found;
    }
    if (found_count != state.iterations()) state.SkipWithError("a text was not found");
    VXListDestroy(list);
    state.SetItemsProcessed(state.iterations());
}

template <class T, class Less>
void search_multiset(benchmark::State &state, const std::vector<T> &values, Less) {
    // Filled before the loop, so only the lookups are timed.
    std::multiset<T, Less> set(values.begin(), values.end());
    size_t i = 0;
    int64_t found_count = 0;
    // Summing the hits also uses each result, so the compiler cannot drop the lookup.
    for (auto _ : state) found_count += set.find(values[i++ % kItems]) != set.end();
    if (found_count != state.iterations()) state.SkipWithError("a value was not found");
    state.SetItemsProcessed(state.iterations());
}

template <class T, class Less>
void search_vector(benchmark::State &state, const std::vector<T> &values, Less less) {
    // Sorts a copy, because values must keep its random order to supply the search keys.
    std::vector<T> v = values;
    std::sort(v.begin(), v.end(), less);
    size_t i = 0;
    int64_t found_count = 0;
    for (auto _ : state) {
        const T &key = values[i++ % kItems];
        auto at = std::lower_bound(v.begin(), v.end(), key, less);
        // lower_bound gives the first element not less than the key, which need not be equal. In
        // {3, 5, 5} the keys 4 and 5 both stop at index 1, but less(4, 5) holds, so only 5 counts
        // as found.
        found_count += at != v.end() && !less(key, *at);
    }
    if (found_count != state.iterations()) state.SkipWithError("a value was not found");
    state.SetItemsProcessed(state.iterations());
}

void search_numbers_multiset(benchmark::State &state) {
    search_multiset(state, numbers(), std::less<int32_t>());
}
void search_texts_multiset(benchmark::State &state) { search_multiset(state, texts(), TextLess()); }
void search_numbers_vector(benchmark::State &state) {
    search_vector(state, numbers(), std::less<int32_t>());
}
void search_texts_vector(benchmark::State &state) { search_vector(state, texts(), TextLess()); }

// Names follow operation/data/container, so a benchmark filter such as list_insert/numbers selects
// a list together with its peers.
BENCHMARK(insert_numbers_list)
    ->Name("list_insert/numbers/VXList")
    ->Setup(pooled)
    ->Teardown(stop)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(insert_numbers_multiset)
    ->Name("list_insert/numbers/multiset")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(insert_numbers_vector)
    ->Name("list_insert/numbers/sorted_vector")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(insert_wide_numbers_vector)
    ->Name("list_insert/numbers/sorted_vector_8_bytes")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(insert_numbers_pointers)
    ->Name("list_insert/numbers/pointer_vector")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(insert_texts_list)
    ->Name("list_insert/texts/VXList")
    ->Setup(pooled)
    ->Teardown(stop)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(insert_texts_multiset)->Name("list_insert/texts/multiset")->Unit(benchmark::kMillisecond);
BENCHMARK(insert_texts_vector)
    ->Name("list_insert/texts/sorted_vector")
    ->Unit(benchmark::kMillisecond);

// Registered twice with different Setup hooks: this row runs with MemAllocator=Pooled, the
// VXList_plain row with no settings. The work is otherwise the same, so the gap between them comes
// from that setting.
BENCHMARK(append_numbers_list)
    ->Name("list_append/numbers/VXList")
    ->Setup(pooled)
    ->Teardown(stop)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(append_numbers_list)
    ->Name("list_append/numbers/VXList_plain")
    ->Setup(plain)
    ->Teardown(stop)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(insert_texts_pointers)
    ->Name("list_insert/texts/pointer_vector")
    ->Unit(benchmark::kMillisecond);
// The same two sizes as the list rows; comparing 100,000 with 200,000 shows whether the cost per
// item grows with the length.
BENCHMARK(append_numbers_pointers)
    ->Name("list_append/numbers/pointer_vector")
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(append_texts_list)
    ->Name("list_append/texts/VXList")
    ->Setup(pooled)
    ->Teardown(stop)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(append_texts_pointers)
    ->Name("list_append/texts/pointer_vector")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(append_numbers_vector)
    ->Name("list_append/numbers/sorted_vector")
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

// The list is built and destroyed inside the function, between Setup and Teardown, so it is gone
// before the kernel stops. No unit is set, so these rows use the library's default of nanoseconds.
BENCHMARK(search_numbers_list)->Name("list_search/numbers/VXList")->Setup(pooled)->Teardown(stop);
BENCHMARK(search_numbers_multiset)->Name("list_search/numbers/multiset");
BENCHMARK(search_numbers_vector)->Name("list_search/numbers/sorted_vector");
BENCHMARK(search_texts_list)->Name("list_search/texts/VXList")->Setup(pooled)->Teardown(stop);
BENCHMARK(search_texts_multiset)->Name("list_search/texts/multiset");
BENCHMARK(search_texts_vector)->Name("list_search/texts/sorted_vector");

}  // namespace
