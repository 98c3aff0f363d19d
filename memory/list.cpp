// Record lists: an array of pointers to items the list owns, kept in the
// order of a compare function or in the order of insertion.
//
// Invariants, checked by assertions in builds without NDEBUG as each change
// begins and ends:
// - count never exceeds capacity; items is null exactly while capacity is 0.
//   The array grows only when full, by 32 entries, so capacity is a multiple
//   of 32.
// - kind and base kind follow the flags and the item size as creation set
//   them, and a list without a compare function is unordered.
// - in_order is 0 or 1, and 1 again once the list is cleared.
// The order of an ordered list is not among them: VXListInsert places an item
// where its caller says, and clears in_order, which VXListAdd leaves as it is.
#include <assert.h>
#include <stdint.h>
#include <string.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "core/text.h"
#include "memory/alloc.h"
#include "memory/pool.h"
#include "platform/cpu.h"

namespace {

constexpr uint32_t kGrowth = 32;

int32_t raise_error(int32_t code) { return VXErrorRaise(code, nullptr, VXERR_ORIGIN); }

// Bytes of an item array of `capacity` entries, which growth keeps below 2^32.
uint32_t array_bytes(uint32_t capacity) { return static_cast<uint32_t>(capacity * sizeof(void *)); }

// The kind the flags and the item size give without VXLIST_BYREF.
uint16_t base_kind_for(uint32_t flags, int16_t item_size) {
    if (flags & VXLIST_COUNTED) return VXLIST_BLOCK;
    return item_size == -1 ? VXLIST_TEXT : VXLIST_RECORD;
}

#ifndef NDEBUG
void check_list(const VXList *list) {
    assert(list->count <= list->capacity);
    assert(!list->items == (list->capacity == 0));
    assert(list->capacity % kGrowth == 0);
    assert(list->compare || (list->flags & VXLIST_UNORDERED));
    assert(list->in_order <= 1);
    assert(list->base_kind == base_kind_for(list->flags, list->item_size));
    assert(list->kind == ((list->flags & VXLIST_BYREF) ? VXLIST_POINTER : list->base_kind));
}
#else
void check_list(const VXList *) {}
#endif

// A counted block's first 16-bit value: its whole length, that value included.
uint16_t block_length(const void *item) {
    uint16_t length;
    memcpy(&length, item, sizeof length);
    return length;
}

// The list's own copy of an item (for VXLIST_POINTER the caller's pointer),
// or null.
void *make_item(const VXList *list, const void *item) {
    if (list->kind == VXLIST_POINTER) return *static_cast<void *const *>(item);
    void *copy = nullptr;
    size_t size;
    switch (list->kind) {
        case VXLIST_RECORD:
            if (list->item_size < 0) return nullptr;
            size = static_cast<size_t>(list->item_size);
            copy = vx_mem.debug || vx_mem.plain == 1
                       ? VXMemAlloc(0, static_cast<uint32_t>(size))
                       : vx_pool_alloc(list->item_class, 0, list->item_size, 0);
            break;
        case VXLIST_TEXT:
            size = strlen(static_cast<const char *>(item)) + 1;
            if (size > 0xFFFFFFFFu) return nullptr;
            copy = VXMemAlloc(0, static_cast<uint32_t>(size));
            break;
        default:
            // A length below 2 does not even cover itself: reading the block as
            // counted would run past it.
            size = block_length(item);
            if (size < sizeof(uint16_t)) return nullptr;
            copy = VXMemAlloc(0, static_cast<uint32_t>(size));
            break;
    }
    if (copy) memcpy(copy, item, size);
    return copy;
}

}  // namespace

VXList *VXListCreate(uint32_t flags, VXListCompare compare, int16_t item_size, intptr_t context) {
    auto *list = static_cast<VXList *>(VXMemAlloc(VXMEM_ZERO, sizeof(VXList)));
    if (!list) return nullptr;
    list->flags = compare ? flags : flags | VXLIST_UNORDERED;
    list->compare = compare;
    list->item_size = item_size;
    list->in_order = 1;
    list->context = context;
    list->base_kind = base_kind_for(flags, item_size);
    list->kind = (flags & VXLIST_BYREF) ? VXLIST_POINTER : list->base_kind;
    if (!(flags & (VXLIST_COUNTED | VXLIST_BYREF)) && item_size != -1)
        list->item_class = VXPoolClassFor(static_cast<uint32_t>(item_size));
    check_list(list);
    return list;
}

// The binary search of an ordered list with a compare function and items:
// the position, and whether an equal item was met.  Probes run from the
// middle of [low, end) as the public search documents; the list's fields
// are read once, since the compare function is the caller's.
static uint32_t binary_search(const VXList *list, const void *key, int32_t tie, int32_t *equal) {
    const VXListCompare compare = list->compare;
    void *const *items = list->items;
    const intptr_t context = list->context;
    const bool descending = list->flags & VXLIST_DESCENDING;
    const bool tie_behind = tie >= 0;
    uint32_t low = 0, end = list->count;
    // A text list in order, under the kernel's own compare function, which
    // nobody else sees called: a key that goes behind the last item (the
    // common case of adding in order) needs that one call.  In order, the
    // search's answer for such a key is the end, and it meets an equal item
    // exactly when the last item is one.
    if (compare == VXListCompareText && list->in_order) {
        const int32_t r = VXListCompareText(key, items[end - 1], 0);
        if (r == 0 ? tie_behind : (r > 0) != descending) {
            *equal = r == 0;
            return end;
        }
    }
    int32_t met = 0;
    while (low < end) {
        const uint32_t middle = low + (end - 1 - low) / 2;
        const int32_t r = compare(key, items[middle], context);
        bool behind;
        if (r == 0) {
            met = 1;
            behind = tie_behind;
        } else {
            behind = (r > 0) != descending;
        }
        if (behind)
            low = middle + 1;
        else
            end = middle;
    }
    *equal = met;
    return low;
}

// The first item equal to key in an unordered list, else the count.
static uint32_t linear_search(const VXList *list, const void *key, int32_t *equal) {
    const VXListCompare compare = list->compare;
    void *const *items = list->items;
    const intptr_t context = list->context;
    const uint32_t count = list->count;
    for (uint32_t i = 0; i < count; ++i) {
        if (compare(key, items[i], context) == 0) {
            *equal = 1;
            return i;
        }
    }
    *equal = 0;
    return count;
}

// VXListSearch for a list that is not null.
static uint32_t search(const VXList *list, const void *key, int32_t tie, int32_t *equal) {
    if (list->count == 0 || !list->compare) {
        *equal = 0;
        return (list->flags & VXLIST_DESCENDING) ? 0 : list->count;
    }
    if (list->flags & VXLIST_UNORDERED) return linear_search(list, key, equal);
    return binary_search(list, key, tie, equal);
}

int32_t VXListSearch(const VXList *list, const void *key, int32_t tie, uint32_t *position,
                     int32_t *found) {
    int32_t equal = 0;
    const uint32_t at = list ? search(list, key, tie, &equal) : 0;
    if (position) *position = at;
    if (found) *found = equal;
    return 0;
}

#if defined(__x86_64__) || defined(__i386__)
// Moves of this many bytes and more take the vector loop below.
constexpr size_t kVectorMove = 1024;

// entries[0 .. n - 1] moved to entries[1 .. n], a move of at least
// kVectorMove bytes.  The C library's memmove loads each 64-byte vector one
// entry below the aligned block it stores, and so from two cache lines; here
// each aligned block of the destination is put together from the two aligned
// blocks of the source that it overlaps, so every line is read once.  On an
// array beyond the first-level cache that takes about a fifth off the move;
// within it the two are as fast.  The ends that no whole block covers go to
// memmove, the top one first, as the move runs downwards.  The top block's
// load may take entries[n], which the array holds; what it held is not used.
__attribute__((target("avx512f"))) static void move_up_512(void **entries, size_t n) {
    constexpr uintptr_t kBlock = 64;
    char *const first = reinterpret_cast<char *>(entries + 1);  // of the destination
    char *const end = reinterpret_cast<char *>(entries + 1 + n);
    // The whole blocks [bottom, top) of the destination whose source block
    // below starts inside the source; the source of the block at d is
    // [d - entry, d + 64 - entry), the last entry of the block below and the
    // first ones of its own.
    char *const top = reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(end) & ~(kBlock - 1));
    char *const bottom = reinterpret_cast<char *>(
        (reinterpret_cast<uintptr_t>(entries) + 2 * kBlock - 1) & ~(kBlock - 1));
    // In 32-bit lanes.  The masked form with every lane set, since GCC's
    // unmasked one starts from an undefined vector that -Wmaybe-uninitialized
    // reports; the code is the same.
    constexpr int kShift = static_cast<int>((kBlock - sizeof *entries) / 4);
    memmove(top, top - sizeof *entries, static_cast<size_t>(end - top));
    size_t blocks = static_cast<size_t>(top - bottom) / kBlock;
    char *d = top;
    __m512i above = _mm512_load_si512(d - kBlock);
    for (; blocks >= 2; blocks -= 2) {
        d -= 2 * kBlock;
        const __m512i below = _mm512_load_si512(d);
        const __m512i lower = _mm512_load_si512(d - kBlock);
        _mm512_store_si512(d + kBlock, _mm512_maskz_alignr_epi32(0xFFFF, above, below, kShift));
        _mm512_store_si512(d, _mm512_maskz_alignr_epi32(0xFFFF, below, lower, kShift));
        above = lower;
    }
    if (blocks) {
        d -= kBlock;
        _mm512_store_si512(
            d, _mm512_maskz_alignr_epi32(0xFFFF, above, _mm512_load_si512(d - kBlock), kShift));
    }
    memmove(first, entries, static_cast<size_t>(bottom - first));
}
#endif

// entries[0 .. n - 1] moved one place up, as memmove(entries + 1, entries,
// n entries) moves them; entries[n] is part of the array.
static void move_up(void **entries, size_t n) {
    const size_t bytes = n * sizeof *entries;
#if defined(__x86_64__) || defined(__i386__)
    // The vector loop needs AVX-512 F alone; VBMI picks the processors that
    // run 512-bit loads and stores without lowering their clock.
    if (bytes >= kVectorMove && (plat_cpu_features() & PLAT_CPU_AVX512VBMI)) {
        move_up_512(entries, n);
        return;
    }
#endif
    memmove(entries + 1, entries, bytes);
}

// Puts the list's copy of an item (or the caller's pointer) at index, which
// is at most the count; growing the array may fail (false, nothing changed).
static bool insert_copy(VXList *list, uint32_t index, void *copy) {
    void **items = list->items;
    const uint32_t count = list->count;
    if (count == list->capacity) {
        // Grown where it lies when the heap can, or moved by remapping its
        // pages rather than copying them (vx_mem_resize).
        const uint64_t bytes = (static_cast<uint64_t>(count) + kGrowth) * sizeof *items;
        if (bytes > 0xFFFFFFFFu) return false;
        items = static_cast<void **>(
            vx_mem_resize(items, array_bytes(count), static_cast<uint32_t>(bytes)));
        if (!items) return false;
        list->items = items;
        list->capacity = count + kGrowth;
    }
    if (index < count) move_up(items + index, count - index);
    items[index] = copy;
    list->count = count + 1;
    return true;
}

// VXListInsert for a list and an item that are not null.
static int32_t insert(VXList *list, uint32_t index, const void *item) {
    check_list(list);
    void *copy = make_item(list, item);
    if (!copy) return raise_error(VXERR_OUT_OF_MEMORY);
    if (!insert_copy(list, index, copy)) {
        if (list->kind != VXLIST_POINTER) VXMemFree(copy);
        return raise_error(VXERR_OUT_OF_MEMORY);
    }
    check_list(list);
    return 0;
}

int32_t VXListAdd(VXList *list, const void *item, uint32_t *position) {
    if (position) *position = VXLIST_NONE;
    if (!list || !item) return raise_error(VXERR_OUT_OF_MEMORY);
    const uint32_t flags = list->flags;
    const void *key = (flags & VXLIST_BYREF) ? *static_cast<void *const *>(item) : item;
    if (!key) return raise_error(VXERR_OUT_OF_MEMORY);

    uint32_t at;
    int32_t found = 0;
    if (!(flags & VXLIST_UNORDERED)) {
        at = search(list, key, (flags & VXLIST_DESCENDING) ? -1 : 1, &found);
    } else {
        if (flags & VXLIST_UNIQUE) search(list, key, -1, &found);
        at = (flags & VXLIST_DESCENDING) ? 0 : list->count;
    }
    if (found && (flags & VXLIST_UNIQUE))
        return (flags & VXLIST_BYREF) ? raise_error(VXERR_ENTRY_DUPLICATED) : 0;

    // At the place the search found, the list stays in order.
    const int32_t result = insert(list, at, item);
    if (result == 0 && position) *position = at;
    return result;
}

int32_t VXListInsert(VXList *list, uint32_t index, const void *item) {
    if (!list || !item) return raise_error(VXERR_OUT_OF_MEMORY);
    if (index > list->count) index = list->count;
    const int32_t result = insert(list, index, item);
    // The caller's index may break the order.
    if (result == 0) list->in_order = 0;
    return result;
}

int32_t VXListGet(const VXList *list, uint32_t index, void *buffer) {
    if (!list || index >= list->count) {
        if (buffer) *static_cast<char *>(buffer) = 0;
        return raise_error(VXERR_ENTRY_NOT_DEFINED);
    }
    if (!buffer) return 0;
    const void *item = list->items[index];
    switch (list->base_kind) {
        case VXLIST_RECORD:
            if (list->item_size > 0) memcpy(buffer, item, static_cast<size_t>(list->item_size));
            break;
        case VXLIST_TEXT:
            strcpy(static_cast<char *>(buffer), static_cast<const char *>(item));
            break;
        default:
            memcpy(buffer, item, block_length(item));
            break;
    }
    return 0;
}

int32_t VXListDelete(VXList *list, uint32_t index) {
    if (!list || index >= list->count) return raise_error(VXERR_ENTRY_NOT_DEFINED);
    check_list(list);
    if (!(list->flags & VXLIST_NOTOWNED)) VXMemFree(list->items[index]);
    const uint32_t count = --list->count;
    memmove(list->items + index, list->items + index + 1, (count - index) * sizeof *list->items);
    check_list(list);
    return 0;
}

void VXListClear(VXList *list) {
    if (!list) return;
    check_list(list);
    if (!(list->flags & VXLIST_NOTOWNED)) {
        for (uint32_t i = 0; i < list->count; ++i) VXMemFree(list->items[i]);
    }
    if (list->items) VXMemFree(list->items);
    list->items = nullptr;
    list->count = 0;
    list->capacity = 0;
    list->in_order = 1;
}

void VXListDestroy(VXList *list) {
    if (!list) return;
    VXListClear(list);
    VXMemFree(list);
}

int32_t VXListCompareText(const void *key, const void *item, intptr_t) {
    return vx_ascii_casecmp(static_cast<const char *>(key), static_cast<const char *>(item));
}
