/*
 * Checks VXList, a growable array of item pointers that can be sorted, unordered, unique or by
 * reference, through its public calls and its visible fields. ListTest sets up the pooled
 * allocator and destroys the lists its tests make through create(). ListMemoryTest runs in the
 * plain mode, where a byte limit makes requests fail, and ListGrowthTest picks its mode inside
 * each test. Search results are compared either with positions written out by hand or with
 * documented_search, a plain binary search kept here as the model. The recording compare function
 * shows which items a search probed, so the order of compare calls is checked along with the
 * answer.
 */
#include <string.h>

#include <string>
#include <vector>

#include "memory_support.h"
#include "platform/seam.h"

namespace {

// A record compared by value only, so that equal values can be told apart.
// It has no padding: every byte of a copy is defined and can be compared.
struct Tagged {
    int32_t value;
    char tag;
    char spare[3] = {};
};
static_assert(sizeof(Tagged) == 8, "Tagged has no padding");

int32_t by_value(const void *key, const void *item, intptr_t) {
    int32_t a = static_cast<const Tagged *>(key)->value;
    int32_t b = static_cast<const Tagged *>(item)->value;
    // Comparing instead of subtracting keeps the sign right for values far apart, where a - b
    // would overflow.
    return a < b ? -1 : a > b;
}

int32_t by_int(const void *key, const void *item, intptr_t) {
    int32_t a = *static_cast<const int32_t *>(key), b = *static_cast<const int32_t *>(item);
    return a < b ? -1 : a > b;
}

class ListTest : public MemoryTest {
protected:
    // The base fixture has to be ready before the allocator mode is chosen, and TearDown undoes
    // the two in the opposite order.
    void SetUp() override {
        MemoryTest::SetUp();
        pooled();
    }
    void TearDown() override {
        for (VXList *list : lists_) VXListDestroy(list);
        MemoryTest::TearDown();
    }

    // A list made here belongs to the fixture: a test must not destroy it, or TearDown would
    // destroy it a second time. The context is fixed at 0, so a test whose compare function needs
    // a context calls VXListCreate itself and destroys the result. A null list is handed back but
    // not remembered.
    VXList *create(uint32_t flags, VXListCompare compare, int16_t item_size) {
        VXList *list = VXListCreate(flags, compare, item_size, 0);
        if (list) lists_.push_back(list);
        return list;
    }

    // Valid only for lists whose items point to Tagged records; the tags come out in index order,
    // which tells records of equal value apart.
    static std::string tags(const VXList *list) {
        std::string out;
        for (uint32_t i = 0; i < list->count; ++i)
            out += static_cast<const Tagged *>(list->items[i])->tag;
        return out;
    }
    static std::vector<int32_t> ints(const VXList *list) {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < list->count; ++i)
            out.push_back(*static_cast<const int32_t *>(list->items[i]));
        return out;
    }
    // Each value is passed by the address of the loop variable, so this suits only lists that copy
    // their items. Failures are reported with EXPECT because a fatal ASSERT cannot be used in a
    // function that returns a value.
    static std::vector<int32_t> add_ints(VXList *list, std::initializer_list<int32_t> values) {
        std::vector<int32_t> positions;
        for (int32_t v : values) {
            uint32_t position = 0;
            EXPECT_EQ(0, VXListAdd(list, &v, &position));
            positions.push_back(static_cast<int32_t>(position));
        }
        return positions;
    }

private:
    std::vector<VXList *> lists_;
};

TEST_F(ListTest, OrderedListsPlaceEqualItemsByTheTie) {
    struct Case {
        uint32_t flags;
        std::vector<uint32_t> positions;
        const char *order;
    };
    // Adding 5 (a), 3 (b), 5 (c) and 1 (d).  Ascending: the second 5 goes
    // behind the first; descending (tie -1): in front of it.
    const Case cases[] = {
        {0, {0, 0, 2, 0}, "dbac"},
        {VXLIST_DESCENDING, {0, 1, 0, 3}, "cabd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        VXList *list = create(c.flags, by_value, sizeof(Tagged));
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(c.flags, list->flags);
        EXPECT_EQ(VXLIST_RECORD, list->kind);
        std::vector<uint32_t> positions;
        // Ascending, the third add meets 3 (b), 5 (a) and goes behind the equal 5, at 2.
        // Descending, it meets 5 (a), 3 (b) and goes in front, at 0.
        for (Tagged t : {Tagged{5, 'a'}, Tagged{3, 'b'}, Tagged{5, 'c'}, Tagged{1, 'd'}}) {
            // Neither case can give 7 with four items, so an add that left the position unwritten
            // would show.
            uint32_t position = 7;
            EXPECT_EQ(0, VXListAdd(list, &t, &position));
            positions.push_back(position);
        }
        EXPECT_EQ(c.positions, positions);
        EXPECT_EQ(c.order, tags(list));
    }
}

TEST_F(ListTest, SearchFindsTheEdgesOfARunOfEqualItems) {
    VXList *up = create(0, by_int, sizeof(int32_t));
    VXList *down = create(VXLIST_DESCENDING, by_int, sizeof(int32_t));
    for (VXList *list : {up, down}) add_ints(list, {5, 1, 7, 5, 3, 5});
    ASSERT_EQ((std::vector<int32_t>{1, 3, 5, 5, 5, 7}), ints(up));
    ASSERT_EQ((std::vector<int32_t>{7, 5, 5, 5, 3, 1}), ints(down));
    struct Case {
        VXList *list;
        // The tie decides where a key goes among its equals: -1 leads to the first of them, 1 to
        // the place just behind the last.
        int32_t key, tie;
        uint32_t position;
        int32_t found;
    };
    const Case cases[] = {
        {up, 5, -1, 2, 1},  {up, 5, 1, 5, 1},    {up, 4, 1, 2, 0},    {up, 0, -1, 0, 0},
        {up, 9, 1, 6, 0},   {up, 7, 1, 6, 1},    {down, 5, -1, 1, 1}, {down, 5, 1, 4, 1},
        {down, 4, 1, 4, 0}, {down, 9, -1, 0, 0}, {down, 0, 1, 6, 0},  {down, 1, -1, 5, 1},
    };
    // In 1 3 5 5 5 7 the key 5 gives 2 with tie -1 and 5 with tie 1, so the two positions enclose
    // the run. The absent 4 gives 2, the place where it would be inserted, with found 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.list == up ? "up " : "down ") << c.key << " " << c.tie);
        uint32_t position = 99;
        int32_t found = 99;
        EXPECT_EQ(0, VXListSearch(c.list, &c.key, c.tie, &position, &found));
        EXPECT_EQ(c.position, position);
        EXPECT_EQ(c.found, found);
    }
    // Without a compare function: the front when descending, else the end.
    struct Unsorted {
        uint32_t flags, position;
    };
    for (Unsorted u : {Unsorted{0, 3}, Unsorted{VXLIST_DESCENDING, 0}}) {
        VXList *list = create(u.flags, nullptr, sizeof(int32_t));
        add_ints(list, {5, 5, 5});
        int32_t key = 5, found = 9;
        uint32_t position = 9;
        // The key equals every item by value, yet found becomes 0: with no compare function
        // nothing counts as equal, and the position is simply where an add would put the item.
        EXPECT_EQ(0, VXListSearch(list, &key, 1, &position, &found));
        EXPECT_EQ(u.position, position);
        EXPECT_EQ(0, found);
    }
}

// The search as documented, written out: probes at the middle of the
// remaining range [low, high], the tie deciding for an equal item; the
// probed indices in order, the position and whether an equal item was met.
struct Answer {
    std::vector<uint32_t> probes;
    uint32_t position;
    int32_t found;
};
// Calls the list's own compare function with the list's own context, so for a list using recording
// it also writes to Probes::seen. A caller has to clear that before the call it wants to observe.
Answer documented_search(const VXList *list, const void *key, int32_t tie) {
    Answer a{{}, 0, 0};
    const bool descending = list->flags & VXLIST_DESCENDING;
    // An empty list must leave here: count is unsigned, so count - 1 would wrap to 4294967295 and
    // the loop would read an array that is not there.
    if (list->count == 0) {
        a.position = descending ? 0 : list->count;
        return a;
    }
    // Signed and wider than the count, because high becomes -1 when the key belongs in front of
    // the first item.
    int64_t low = 0, high = list->count - 1;
    a.position = list->count;
    // Items below low belong before the key and items above high belong behind it, so low is the
    // answer once the range is empty. For key 5 with tie -1 in 1 3 5 5 5 7 the probes are 2, 0 and
    // 1: the equal item at 2 sets high to 1, then 1 and 3 move low to 1 and 2. The position is 2.
    while (low <= high) {
        const int64_t middle = low + (high - low) / 2;
        a.probes.push_back(static_cast<uint32_t>(middle));
        int32_t r = list->compare(key, list->items[middle], list->context);
        // An equal item does not end the search; the tie stands in for the result and the halving
        // goes on to the edge of the run. The tie is not reversed for descending lists, so 1 means
        // behind the equals in both orders.
        if (r == 0) {
            a.found = 1;
            r = tie;
        } else if (descending) {
            // Here r is not 0, so reversing it is enough: a key smaller than the item belongs
            // further back in a descending list.
            r = r < 0 ? 1 : -1;
        }
        if (r >= 0)
            low = middle + 1;
        else
            high = middle - 1;
        a.position = static_cast<uint32_t>(low);
    }
    return a;
}

// A compare function that records the index of every item it is given.
struct Probes {
    const VXList *list = nullptr;
    std::vector<uint32_t> seen;
};
// The context carries the address of a Probes, whose list must be set before the first compare.
// The index is found by the address of the item and not by its value, since runs of equal values
// would make the value ambiguous.
int32_t recording(const void *key, const void *item, intptr_t context) {
    auto *probes = reinterpret_cast<Probes *>(context);
    const VXList *list = probes->list;
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->items[i] == item) probes->seen.push_back(i);
    return by_int(key, item, 0);
}

TEST_F(ListTest, SearchAndAddCallTheCompareFunctionInTheDocumentedOrder) {
    // Lists of 0 to 70 integers with runs of equal values, both orders: each
    // search and each add makes the documented calls in the documented
    // order and gives the documented position.
    for (uint32_t flags : {0u, VXLIST_DESCENDING}) {
        for (int32_t n = 0; n <= 70; ++n) {
            SCOPED_TRACE(testing::Message() << flags << " " << n);
            // Declared before the list and alive until VXListDestroy below, because the list holds
            // its address as context.
            Probes probes;
            VXList *list = VXListCreate(flags, recording, sizeof(int32_t),
                                        reinterpret_cast<intptr_t>(&probes));
            ASSERT_NE(nullptr, list);
            probes.list = list;
            for (int32_t i = 0; i < n; ++i) {
                // Runs of up to three equal values arrive in list order. Ascending gives 0 0 0 1 1
                // 1 and so on; descending with n = 7 gives 2 2 1 1 1 0 0. The tie passed to the
                // model is the one an add uses, 1 ascending and -1 descending.
                const int32_t value = (flags ? n - i : i) / 3;
                const Answer want = documented_search(list, &value, flags ? -1 : 1);
                // The model has just run through the same compare function and filled seen, so its
                // calls are dropped before those of the add are recorded.
                probes.seen.clear();
                uint32_t position = 0;
                ASSERT_EQ(0, VXListAdd(list, &value, &position));
                ASSERT_EQ(want.probes, probes.seen) << "add " << value;
                ASSERT_EQ(want.position, position);
            }
            // The keys reach one below the smallest value and past the largest, so both ends are
            // searched as well as every run.
            for (int32_t key = -1; key <= n / 3 + 1; ++key) {
                for (int32_t tie : {-1, 1}) {
                    const Answer want = documented_search(list, &key, tie);
                    probes.seen.clear();
                    uint32_t position = 99;
                    int32_t found = 99;
                    VXListSearch(list, &key, tie, &position, &found);
                    ASSERT_EQ(want.probes, probes.seen) << key << " " << tie;
                    ASSERT_EQ(want.position, position) << key << " " << tie;
                    ASSERT_EQ(want.found, found) << key << " " << tie;
                }
            }
            VXListDestroy(list);
        }
    }
}

TEST_F(ListTest, TextListsAnswerAsTheDocumentedSearchInOrAfterOrder) {
    // Under the kernel's own text compare the search may look at the last
    // item first; its answers stay those of the documented search, for
    // lists in order and for one that an insertion has put out of order.
    const char *words[] = {"kilo", "Alpha", "echo", "ALPHA", "zulu",  "Echo",
                           "mike", "bravo", "Zulu", "delta", "alpha", "yankee"};
    const char *keys[] = {"", "alpha", "Bravo", "c", "ECHO", "kilo", "x", "zulu", "zz"};
    // Only position and found are compared here, not the probes, since the text search is free to
    // look at items in another order.
    auto check = [&keys](const VXList *list) {
        for (const char *key : keys)
            for (int32_t tie : {-1, 1}) {
                SCOPED_TRACE(testing::Message() << key << " " << tie);
                const Answer want = documented_search(list, key, tie);
                uint32_t position = 99;
                int32_t found = 99;
                VXListSearch(list, key, tie, &position, &found);
                EXPECT_EQ(want.position, position);
                EXPECT_EQ(want.found, found);
            }
    };
    for (uint32_t flags : {0u, VXLIST_DESCENDING}) {
        SCOPED_TRACE(flags);
        // An item size of -1 together with the text compare makes a list of strings.
        VXList *list = create(flags, VXListCompareText, -1);
        for (const char *word : words) {
            const Answer want = documented_search(list, word, flags ? -1 : 1);
            uint32_t position = 99;
            ASSERT_EQ(0, VXListAdd(list, word, &position));
            EXPECT_EQ(want.position, position) << word;
            check(list);
        }
    }
    // "a" behind "y": the last item no longer tells where "b" goes.
    VXList *list = create(0, VXListCompareText, -1);
    for (const char *word : {"x", "y"}) VXListAdd(list, word, nullptr);
    // VXListInsert puts the item at the given index without regard to order, which leaves x, y, a.
    ASSERT_EQ(0, VXListInsert(list, 2, "a"));
    uint32_t position = 99;
    int32_t found = 99;
    // The probes are y and then x, both greater than b, which gives position 0. A shortcut
    // trusting the last item would see a, place b behind it and answer 3.
    VXListSearch(list, "b", 1, &position, &found);
    EXPECT_EQ(0u, position);
    EXPECT_EQ(0, found);
    check(list);
    // Cleared, the list is in order again; adding keeps it so.
    VXListClear(list);
    for (const char *word : words) VXListAdd(list, word, nullptr);
    for (uint32_t i = 1; i < list->count; ++i)
        EXPECT_LE(VXListCompareText(list->items[i - 1], list->items[i], 0), 0) << i;
    check(list);
}

TEST_F(ListTest, UniqueRefusesDuplicates) {
    int32_t five = 5;
    for (uint32_t flags : {VXLIST_UNIQUE, VXLIST_UNIQUE | VXLIST_UNORDERED}) {
        SCOPED_TRACE(flags);
        VXList *list = create(flags, by_int, sizeof(int32_t));
        add_ints(list, {5, 3});
        uint32_t position = 0;
        EXPECT_EQ(0, VXListAdd(list, &five, &position));  // silently refused
        EXPECT_EQ(VXLIST_NONE, position);
        EXPECT_EQ(2u, list->count);
        // For a list that copies its items a duplicate is no error: the add returns 0, records
        // nothing, and only the position VXLIST_NONE tells the caller.
        EXPECT_EQ(nullptr, last_record());
    }

    // A by-reference list is given the address of a pointer and keeps that pointer. Not owned
    // matters here, since the items are local variables that the list must not free.
    VXList *refs = create(VXLIST_UNIQUE | VXLIST_BYREF | VXLIST_NOTOWNED, by_int, 0);
    EXPECT_EQ(VXLIST_POINTER, refs->kind);
    int32_t first = 5, second = 5;
    int32_t *pointer = &first;
    uint32_t position = 9;
    EXPECT_EQ(0, VXListAdd(refs, &pointer, &position));
    EXPECT_EQ(0u, position);
    EXPECT_EQ(&first, refs->items[0]);  // the caller's own pointer
    // Another address with an equal value: duplicates are judged by what the pointers point to,
    // not by the pointers.
    pointer = &second;
    // Unlike the copying lists above, a by-reference list reports a duplicate as an error, -1041,
    // and leaves a record of it.
    EXPECT_EQ(-1041, VXListAdd(refs, &pointer, &position));
    EXPECT_EQ(VXLIST_NONE, position);
    EXPECT_EQ(1u, refs->count);
    ASSERT_NE(nullptr, last_record());
    EXPECT_EQ(-1041, last_record()->code);
    EXPECT_TRUE(last_record()->flags & VXERR_ORIGIN);
}

TEST_F(ListTest, UnorderedListsKeepTheOrderOfAdding) {
    struct Case {
        uint32_t flags;
        VXListCompare compare;
        std::vector<int32_t> positions, order;
    };
    const Case cases[] = {
        {0, nullptr, {0, 1, 2, 3}, {5, 3, 5, 1}},
        {VXLIST_DESCENDING, nullptr, {0, 0, 0, 0}, {1, 5, 3, 5}},
        {VXLIST_UNORDERED, by_int, {0, 1, 2, 3}, {5, 3, 5, 1}},
        {VXLIST_UNIQUE, nullptr, {0, 1, 2, 3}, {5, 3, 5, 1}},  // nothing compares equal
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        VXList *list = create(c.flags, c.compare, sizeof(int32_t));
        // The list sets VXLIST_UNORDERED itself when it has no compare function, so the flags read
        // back can differ from those passed in.
        EXPECT_EQ(c.flags | VXLIST_UNORDERED, list->flags);
        EXPECT_EQ(c.positions, add_ints(list, {5, 3, 5, 1}));
        EXPECT_EQ(c.order, ints(list));
    }
    // A linear search finds the first equal item; none gives the count.
    VXList *list = create(VXLIST_UNORDERED | VXLIST_DESCENDING, by_int, sizeof(int32_t));
    add_ints(list, {1, 5, 3, 5});  // 5, 3, 5, 1
    int32_t key = 5, found = 0;
    uint32_t position = 0;
    // The tie plays no part in a linear search: with tie 1 the answer is still the first 5, at 0,
    // not the place behind the last.
    VXListSearch(list, &key, 1, &position, &found);
    EXPECT_EQ(0u, position);
    EXPECT_EQ(1, found);
    key = 4;
    VXListSearch(list, &key, -1, &position, &found);
    EXPECT_EQ(4u, position);
    EXPECT_EQ(0, found);
}

TEST_F(ListTest, ArrayGrowsBy32AndOnlyOnceItemsArrive) {
    VXList *list = create(0, by_int, sizeof(int32_t));
    EXPECT_EQ(nullptr, list->items);
    EXPECT_EQ(0u, list->capacity);
    for (int32_t i = 0; i < 32; ++i) {
        int32_t even = 2 * i;
        ASSERT_EQ(0, VXListAdd(list, &even, nullptr));
        EXPECT_EQ(32u, list->capacity);
    }
    void **before = list->items;
    // With the even numbers 0 to 62 in place, 7 goes between 6 at index 3 and 8 at index 4.
    int32_t odd = 7;  // the 33rd lands inside the array while it grows
    uint32_t position = 0;
    ASSERT_EQ(0, VXListAdd(list, &odd, &position));
    EXPECT_EQ(4u, position);
    EXPECT_EQ(64u, list->capacity);
    EXPECT_NE(before, list->items);
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 32; ++i) expected.push_back(2 * i);
    expected.insert(expected.begin() + 4, 7);
    EXPECT_EQ(expected, ints(list));

    // Deleting never shrinks; clearing drops the array.
    ASSERT_EQ(0, VXListDelete(list, 4));
    ASSERT_EQ(0, VXListDelete(list, 0));
    EXPECT_EQ(31u, list->count);
    EXPECT_EQ(64u, list->capacity);
    // The two deletes took out the 7 and then the 0, so the 31 items left run from 2 to 62.
    EXPECT_EQ(2, ints(list)[0]);
    EXPECT_EQ(62, ints(list)[30]);
    VXListClear(list);
    EXPECT_EQ(nullptr, list->items);
    EXPECT_EQ(0u, list->count);
    EXPECT_EQ(0u, list->capacity);
}

TEST_F(ListTest, InsertTakesAnIndexPastTheEndAsTheEnd) {
    VXList *list = create(0, nullptr, sizeof(int32_t));
    int32_t a = 1, b = 2, c = 3;
    EXPECT_EQ(0, VXListInsert(list, 0, &a));
    // Index 99 is far past the single item, so 2 goes to the end; the 3 then goes in at 1 and
    // pushes it to 2.
    EXPECT_EQ(0, VXListInsert(list, 99, &b));
    EXPECT_EQ(0, VXListInsert(list, 1, &c));
    EXPECT_EQ((std::vector<int32_t>{1, 3, 2}), ints(list));
}

// In builds without NDEBUG the invariants written in memory/list.cpp are
// checked as each change begins.
TEST_F(ListTest, DamagedListStopsAtItsNextChange) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out";
#else
    VXList *list = create(0, by_int, sizeof(int32_t));
    add_ints(list, {1, 2, 3});
    struct Case {
        const char *damage;
        void (*run)(VXList *list);
    };
    const Case cases[] = {
        {"more items than room",
         [](VXList *l) {
             l->count = l->capacity + 1;
             VXListDelete(l, 0);
         }},
        {"room without an array",
         [](VXList *l) {
             l->items = nullptr;
             int32_t v = 4;
             VXListInsert(l, 0, &v);
         }},
        {"a kind that the flags do not give",
         [](VXList *l) {
             l->kind = VXLIST_TEXT;
             VXListClear(l);
         }},
    };
    // EXPECT_DEATH runs the statement in a child process, so the damage never reaches this
    // process: each case starts from the sound list of three, and TearDown can still destroy it.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.damage);
        EXPECT_DEATH(k.run(list), "Assertion");
    }
#endif
}

TEST_F(ListTest, GetCopiesTheItemByItsKind) {
    VXList *records = create(0, by_value, sizeof(Tagged));
    VXList *texts = create(0, VXListCompareText, -1);
    VXList *blocks = create(VXLIST_COUNTED, nullptr, 0);
    // The kind is pointer, but the item size gives the base kind record, which tells VXListGet to
    // copy the record pointed to and not the pointer.
    VXList *refs = create(VXLIST_BYREF | VXLIST_NOTOWNED, nullptr, sizeof(Tagged));
    EXPECT_EQ(VXLIST_TEXT, texts->kind);
    EXPECT_EQ(VXLIST_BLOCK, blocks->kind);
    EXPECT_EQ(VXLIST_POINTER, refs->kind);
    EXPECT_EQ(VXLIST_RECORD, refs->base_kind);

    Tagged t{42, 'x'};
    Tagged *pointer = &t;
    // The first two bytes hold the length, low byte first, and count themselves: 5 covers them and
    // abc. The two z show whether a copy runs on.
    const unsigned char block[] = {5, 0, 'a', 'b', 'c', 'z', 'z'};  // five bytes counted
    ASSERT_EQ(0, VXListAdd(records, &t, nullptr));
    ASSERT_EQ(0, VXListAdd(texts, "hello", nullptr));
    ASSERT_EQ(0, VXListAdd(blocks, block, nullptr));
    ASSERT_EQ(0, VXListAdd(refs, &pointer, nullptr));

    struct Case {
        VXList *list;
        std::string expected;
    };
    const std::string record(reinterpret_cast<const char *>(&t), sizeof t);
    // The lengths are written out because the expected bytes contain zeros: the 6 keeps the
    // terminator of hello, and the 5 keeps the zero in the block's length.
    const Case cases[] = {
        {records, record},
        {texts, std::string("hello\0", 6)},
        {blocks, std::string("\5\0abc", 5)},
        {refs, record},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list->kind);
        char buffer[32];
        memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(0, VXListGet(c.list, 0, buffer));
        EXPECT_EQ(c.expected, std::string(buffer, c.expected.size()));
        EXPECT_EQ('#', buffer[c.expected.size()]);  // nothing beyond the item

        memset(buffer, '#', sizeof buffer);
        // An index equal to the count is already out of range. The failed get writes a single zero
        // byte, so a caller that reads the buffer as text finds it empty.
        EXPECT_EQ(-1040, VXListGet(c.list, c.list->count, buffer));
        EXPECT_EQ('\0', buffer[0]);
        EXPECT_EQ('#', buffer[1]);
    }
    char buffer[4] = "###";
    EXPECT_EQ(-1040, VXListGet(nullptr, 0, buffer));
    EXPECT_EQ('\0', buffer[0]);
    EXPECT_EQ(-1040, VXListDelete(records, 1));
    EXPECT_EQ(-1040, VXListDelete(nullptr, 0));
    ASSERT_NE(nullptr, last_record());
    EXPECT_EQ(-1040, last_record()->code);
}

TEST_F(ListTest, TextListIgnoresTheCaseOfAsciiLetters) {
    VXList *list = create(VXLIST_UNIQUE, VXListCompareText, -1);
    for (const char *text : {"beta", "Alpha", "gamma", "BETA"}) VXListAdd(list, text, nullptr);
    // BETA equals beta once case is ignored, so the unique list refuses it and keeps three.
    ASSERT_EQ(3u, list->count);
    EXPECT_STREQ("Alpha", static_cast<const char *>(list->items[0]));
    EXPECT_STREQ("beta", static_cast<const char *>(list->items[1]));
    uint32_t position = 9;
    int32_t found = 0;
    VXListSearch(list, "ALPHA", -1, &position, &found);
    EXPECT_EQ(0u, position);
    EXPECT_EQ(1, found);
    EXPECT_NE(static_cast<const void *>("Alpha"), list->items[0]);  // a copy

    struct Case {
        const char *a, *b;
        int sign;
    };
    // The bracket, 0x5B, lies between the upper and lower case letters: it sorts before a only if
    // letters are folded to lower case. The bytes C4 and E4 must stay different, as folding stops
    // at ASCII.
    const Case cases[] = {
        {"abc", "ABC", 0}, {"a", "B", -1},       {"ab", "abc", -1}, {"Zeta", "alpha", 1},
        {"[", "a", -1},    {"\xC4", "\xE4", -1}, {"", "", 0},       {"x", "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        int32_t r = VXListCompareText(c.a, c.b, 0);
        // Brings the result down to -1, 0 or 1, so the test relies on the sign alone and not on
        // the size of the number.
        EXPECT_EQ(c.sign, (r > 0) - (r < 0));
    }
}

TEST_F(ListTest, CountedBlocksShorterThanTheirLengthAreRefused) {
    VXList *list = create(VXLIST_COUNTED, nullptr, 0);
    // A length of 2 is the smallest possible, a block with no content, because the length field
    // counts its own two bytes.
    const unsigned char just_length[] = {2, 0};
    const unsigned char one[] = {1, 0};
    const unsigned char zero[] = {0, 0};
    ASSERT_EQ(0, VXListAdd(list, just_length, nullptr));
    for (const unsigned char *block : {one, zero}) {
        uint32_t position = 0;
        EXPECT_EQ(-1001, VXListAdd(list, block, &position));
        EXPECT_EQ(VXLIST_NONE, position);
    }
    EXPECT_EQ(1u, list->count);
    EXPECT_EQ(0, memcmp(just_length, list->items[0], 2));
}

TEST_F(ListTest, NotOwnedItemsSurviveDeleteAndClear) {
    struct Case {
        uint32_t flags;
        bool freed;
    };
    const Case cases[] = {{0, true}, {VXLIST_NOTOWNED, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        VXList *list = create(c.flags, by_int, sizeof(int32_t));
        add_ints(list, {1, 2});
        void *first = list->items[0], *second = list->items[1];
        // Taken once both items and the array exist. An owning list gives back three blocks by the
        // end, two items and the array; a list that does not own its items gives back only the
        // array.
        const uint32_t in_use = stats().pooled_blocks;
        ASSERT_EQ(0, VXListDelete(list, 0));
        EXPECT_EQ(1u, list->count);
        EXPECT_EQ(second, list->items[0]);
        VXListClear(list);
        EXPECT_EQ(in_use - (c.freed ? 3 : 1), stats().pooled_blocks);  // items and array
        if (!c.freed) {
            EXPECT_EQ(1, *static_cast<int32_t *>(first));
            EXPECT_EQ(2, *static_cast<int32_t *>(second));
            // Items taken out of a list that does not own them are left to the caller, so the test
            // frees them, using the pointers saved before the delete.
            VXMemFree(first);
            VXMemFree(second);
        }
    }
}

TEST_F(ListTest, RecordsComeFromTheClassOfTheirSize) {
    VXList *list = create(0, by_value, sizeof(Tagged));
    EXPECT_EQ(VXPoolClassFor(sizeof(Tagged)), list->item_class);
    Tagged t{1, 'a'};
    ASSERT_EQ(0, VXListAdd(list, &t, nullptr));
    EXPECT_EQ(list->item_class, chunk_of(list->items[0])->owner);
    // Only lists that copy records of a fixed size have an item class. The size of 8 passed for
    // the counted list makes no difference.
    EXPECT_EQ(nullptr, create(VXLIST_COUNTED, nullptr, 8)->item_class);
    EXPECT_EQ(nullptr, create(VXLIST_BYREF, by_value, sizeof(Tagged))->item_class);
    EXPECT_EQ(nullptr, create(0, VXListCompareText, -1)->item_class);
}

TEST_F(ListTest, DestroyReturnsEverything) {
    const VXMemStats before = stats();
    // Made without create(), as the test destroys it itself and TearDown must not do so again.
    VXList *list = VXListCreate(0, VXListCompareText, -1, 0);
    // The texts are 0 to 99 characters long, so the items come in many sizes. Each temporary
    // string ends with its statement, which works because the list keeps copies.
    for (int i = 0; i < 100; ++i) VXListAdd(list, std::string(i, 'q').c_str(), nullptr);
    EXPECT_EQ(100u, list->count);
    VXListDestroy(list);
    VXListDestroy(nullptr);
    VXListClear(nullptr);
    const VXMemStats after = stats();
    EXPECT_EQ(before.bytes_outstanding, after.bytes_outstanding);
    EXPECT_EQ(before.blocks_outstanding, after.blocks_outstanding);
    EXPECT_EQ(0u, after.pooled_blocks);
}

// Out of memory: the plain mode with statistics on, so that a limit at the
// bytes outstanding refuses every next request.
class ListMemoryTest : public MemoryTest {
protected:
    void SetUp() override {
        MemoryTest::SetUp();
        ASSERT_EQ(0, configure("MemAllocator=plain\n"));
    }
    // The limit is a snapshot: memory freed afterwards makes room again, so this has to be called
    // just before the request that is to fail.
    void no_more_memory() { vx_mem.limit = vx_mem.bytes; }
    void memory_again() { vx_mem.limit = 0xFFFFFFFFu; }
};

TEST_F(ListMemoryTest, CreateGivesNullWithoutRaising) {
    no_more_memory();
    EXPECT_EQ(nullptr, VXListCreate(0, by_int, 4, 0));
    // A failed create leaves no error record; the null pointer is the only sign of it.
    EXPECT_EQ(nullptr, last_record());
}

TEST_F(ListMemoryTest, FailedAddsLeaveTheListAsItWas) {
    const uint32_t start_bytes = vx_mem.bytes;
    VXList *list = VXListCreate(0, VXListCompareText, -1, 0);
    ASSERT_NE(nullptr, list);
    const uint32_t bytes = vx_mem.bytes, blocks = vx_mem.blocks;

    // No room for the item; then room for the item but not for the first
    // array, and the item goes back.
    for (uint32_t room : {0u, 64u}) {
        SCOPED_TRACE(room);
        vx_mem.limit = vx_mem.bytes + room;
        uint32_t position = 0;
        EXPECT_EQ(-1001, VXListAdd(list, "text", &position));
        EXPECT_EQ(VXLIST_NONE, position);
        EXPECT_EQ(0u, list->count);
        EXPECT_EQ(nullptr, list->items);
        // The second pass depends on this too: its limit is set from the current bytes, so an item
        // left behind would shift it.
        EXPECT_EQ(bytes, vx_mem.bytes);
        EXPECT_EQ(blocks, vx_mem.blocks);
        ASSERT_NE(nullptr, last_record());
        EXPECT_EQ(-1001, last_record()->code);
    }

    // No room to grow past 32 items.
    memory_again();
    for (int i = 0; i < 32; ++i) ASSERT_EQ(0, VXListAdd(list, std::to_string(i).c_str(), nullptr));
    void **items = list->items;
    const uint32_t full_bytes = vx_mem.bytes;
    vx_mem.limit = vx_mem.bytes + 64;  // room for the item, not for 64 pointers
    EXPECT_EQ(-1001, VXListAdd(list, "new", nullptr));
    EXPECT_EQ(32u, list->count);
    EXPECT_EQ(32u, list->capacity);
    // The old array must stay in use until a larger one exists, so a failed growth keeps the same
    // address, capacity and 32 items.
    EXPECT_EQ(items, list->items);
    EXPECT_EQ(full_bytes, vx_mem.bytes);
    memory_again();
    VXListDestroy(list);
    EXPECT_EQ(start_bytes, vx_mem.bytes);
}

TEST_F(ListMemoryTest, NullListOrNullPointerIsOutOfMemory) {
    uint32_t position = 0;
    int32_t one = 1;
    // A null list is answered like an exhausted memory, so a caller can pass on the result of a
    // failed create and find out at the first add.
    EXPECT_EQ(-1001, VXListAdd(nullptr, &one, &position));
    EXPECT_EQ(VXLIST_NONE, position);
    // The three sets of flags stand for a sorted add, a plain append and a linear search for
    // duplicates; each has to refuse the null pointer.
    for (uint32_t flags : {0u, VXLIST_UNORDERED, VXLIST_UNORDERED | VXLIST_UNIQUE}) {
        SCOPED_TRACE(flags);
        VXList *list = VXListCreate(VXLIST_BYREF | flags, by_int, 0, 0);
        int32_t *null_pointer = nullptr;
        // The address passed is valid; it is the pointer stored there that is null and is refused.
        EXPECT_EQ(-1001, VXListAdd(list, &null_pointer, &position));
        EXPECT_EQ(VXLIST_NONE, position);
        EXPECT_EQ(0u, list->count);
        VXListDestroy(list);
    }
}

TEST_F(ListMemoryTest, RecordsInThePlainModeArePlainBlocks) {
    VXList *list = VXListCreate(0, by_value, sizeof(Tagged), 0);
    Tagged t{3, 'c'};
    ASSERT_EQ(0, VXListAdd(list, &t, nullptr));
    uint32_t size;
    // In the plain mode the requested size is stored kUnit bytes in front of the block. It must be
    // exactly 8, not rounded up to a pool class.
    memcpy(&size, static_cast<char *>(list->items[0]) - kUnit, sizeof size);
    EXPECT_EQ(sizeof(Tagged), size);
    VXListDestroy(list);
}

}  // namespace

// Appends past many growths, where a large array is resized on the heap:
// every item stays in its place and the capacity is the count rounded up to
// 32, in the plain and pooled modes; then an insertion at the front.
using ListGrowthTest = MemoryTest;

TEST_F(ListGrowthTest, ManyAppendsKeepOrderAndCapacities) {
    for (const char *settings : {"", "MemAllocator=Pooled\n"}) {
        SCOPED_TRACE(settings);
        ASSERT_EQ(0, configure(settings));
        VXList *list = VXListCreate(0, by_int, sizeof(int32_t), 0);
        ASSERT_NE(nullptr, list);
        constexpr int32_t kItems = 3000;
        for (int32_t i = 1; i <= kItems; ++i) {
            ASSERT_EQ(0, VXListAdd(list, &i, nullptr));
            // Rounding up in whole numbers: 32 items give 63 / 32 * 32 = 32, and the 33rd gives 64
            // / 32 * 32 = 64.
            ASSERT_EQ((static_cast<uint32_t>(i) + 31) / 32 * 32, list->capacity) << i;
        }
        // Zero sorts before the 3000 items, so each of them moves up by one and the item at index
        // i must then hold i.
        int32_t zero = 0;
        ASSERT_EQ(0, VXListAdd(list, &zero, nullptr));
        for (int32_t i = 0; i <= kItems; ++i)
            ASSERT_EQ(i, *static_cast<const int32_t *>(list->items[i])) << i;
        VXListDestroy(list);
        EXPECT_EQ(0u, stats().pooled_blocks);
        VXMemShutdown();
    }
}

// An insertion moves the entries behind it one place up, a long move with a
// vector loop where the processor has one.  A list of every count up to 320
// gets an item at every index, with the vector loop and without, in both
// modes (whose arrays lie differently against the cache lines), and is
// compared with a vector that had the same insertion.
TEST_F(ListGrowthTest, InsertionsMoveTheEntriesBehindThemOnePlaceUp) {
    for (const char *settings : {"", "MemAllocator=Pooled\n"}) {
        for (uint32_t features : {~0u, 0u}) {
            SCOPED_TRACE(testing::Message() << settings << " " << features);
            ASSERT_EQ(0, configure(settings));
            seam_limit_cpu(features);
            VXList *list = VXListCreate(0, by_int, sizeof(int32_t), 0);
            ASSERT_NE(nullptr, list);
            std::vector<int32_t> model;
            // The counts are compared first, so the model is never read past its end. One result
            // for the whole list also lets a failure name the count and the index of the
            // insertion.
            auto same = [&] {
                if (list->count != model.size()) return false;
                for (uint32_t i = 0; i < list->count; ++i)
                    if (*static_cast<const int32_t *>(list->items[i]) != model[i]) return false;
                return true;
            };
            for (int32_t count = 0; count <= 320; ++count) {
                for (int32_t index = 0; index <= count; ++index) {
                    // The lasting items are 0 and up, so a negative marker equals none of them and
                    // cannot be mistaken for a neighbour that was moved wrongly.
                    const int32_t marker = -1 - index;
                    ASSERT_EQ(0, VXListInsert(list, static_cast<uint32_t>(index), &marker));
                    model.insert(model.begin() + index, marker);
                    ASSERT_TRUE(same()) << count << " " << index;
                    // Taking the marker out again restores the list for the next index, so it
                    // grows only by the append below. A delete that moved entries wrongly shows at
                    // the next comparison.
                    ASSERT_EQ(0, VXListDelete(list, static_cast<uint32_t>(index)));
                    model.erase(model.begin() + index);
                }
                ASSERT_EQ(0, VXListInsert(list, static_cast<uint32_t>(count), &count));
                model.push_back(count);
            }
            VXListDestroy(list);
            // The processor limit outlives the list, so it is lifted here before the next round or
            // another test runs.
            seam_limit_cpu(~0u);
            VXMemShutdown();
        }
    }
}
