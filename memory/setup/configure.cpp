// VXMemConfigure and VXMemShutdown: the allocator's mode, class table and
// limit from the settings section, and the teardown at kernel shutdown.
#include <stdio.h>
#include <string.h>

#include "config/settings.h"
#include "core/kernel.h"
#include "memory/alloc.h"
#include "memory/pool.h"

namespace {

struct ClassRow {
    uint32_t block_size;
    uint16_t per_chunk;
};

// Used when "MemBlocks" is absent or 0.
constexpr ClassRow builtin_classes[] = {
    {8, 500}, {16, 250}, {32, 125}, {64, 62}, {128, 31}, {256, 15}, {512, 7},
};

// Row i of the class table, checked against the row before (previous, the
// size as written).  Returns false with the reason in detail.
bool check_row(const ClassRow &row, uint32_t previous, char (&detail)[256]) {
    if (row.block_size < VX_MEM_UNIT) {
        snprintf(detail, sizeof detail, "%lu < minimum block size of pointer, %lu",
                 static_cast<unsigned long>(row.block_size),
                 static_cast<unsigned long>(VX_MEM_UNIT));
    } else if (row.block_size <= previous) {
        snprintf(detail, sizeof detail,
                 "%lu < previous blocksize, %lu. Settings must be in size order",
                 static_cast<unsigned long>(row.block_size), static_cast<unsigned long>(previous));
    } else if (row.per_chunk == 0) {
        vx_copy(detail, "cannot set 0 number of blocks");
    } else if (vx_pool_chunk_bytes(vx_mem_round(row.block_size), row.per_chunk) > 0xFFFFFFFFu) {
        // The chunk size is a 32-bit quantity and must not wrap.
        snprintf(detail, sizeof detail,
                 "%lu blocks of %lu bytes exceed the maximum chunk size, %lu",
                 static_cast<unsigned long>(row.per_chunk),
                 static_cast<unsigned long>(row.block_size), 0xFFFFFFFFul);
    } else {
        return true;
    }
    return false;
}

// The lock of class `index`: the classes take the pool locks in turn.
uint16_t lock_offset(uint32_t index) {
    return static_cast<uint16_t>(index % VX_POOL_LOCKS * sizeof(VXPoolLock));
}

// The class of every size below the table's limit, as the search gives it:
// sizes up to the largest class and below VX_POOL_TABLE_SIZES.
void build_class_table(void) {
    const uint32_t largest = vx_mem.classes[vx_mem.class_count - 1].block_size;
    vx_mem.table_limit = largest < VX_POOL_TABLE_SIZES ? largest + 1 : VX_POOL_TABLE_SIZES;
    const uint32_t last_unit = (vx_mem.table_limit - 1 + VX_MEM_UNIT - 1) / VX_MEM_UNIT;
    VXPoolClass *pool_class = vx_mem.classes;
    for (uint32_t unit = 0; unit <= last_unit; ++unit) {
        while (pool_class->block_size < unit * VX_MEM_UNIT) ++pool_class;
        vx_mem.class_of[unit] = pool_class;
    }
}

}  // namespace

int32_t VXMemConfigure(void) {
    vx_mem.pool_inline_below = 0;
    vx_mem.plain_inline = 0;
    vx_mem.table_limit = 0;
    vx_mem.plain = 0;
    vx_mem.stats = 1;
    vx_mem.debug = vx_setting_number(VX_SET_DEBUG_ALLOC) != 0;
    if (vx_mem.debug) return 0;

    char text[100];
    char word[10];
    vx_setting_text(VX_SET_MEM_ALLOCATOR, text, sizeof text);
    const char *rest = VXStrToken(word, text, sizeof word, ' ');
    if (vx_ascii_casecmp(word, "Plain") == 0) vx_mem.plain = 1;
    if (rest && *rest && vx_ascii_casecmp(rest, "NoStats") == 0) vx_mem.stats = 0;
    vx_mem.plain_inline = vx_mem.plain == 1 && vx_mem.stats == 0;

    uint16_t count = static_cast<uint16_t>(vx_setting_number(VX_SET_MEM_BLOCKS));
    const bool from_ini = count != 0;
    if (!from_ini) count = sizeof builtin_classes / sizeof builtin_classes[0];

    const uint32_t table_size = (count + 1u) * static_cast<uint32_t>(sizeof(VXPoolClass));
    auto *classes = static_cast<VXPoolClass *>(VXRawAlloc(table_size));
    if (!classes) {
        vx_mem.class_count = 0;
        return VXErrorRaise(VXERR_OUT_OF_MEMORY, nullptr, VXERR_ORIGIN);
    }
    classes[count] = VXPoolClass{0, 0, lock_offset(count), nullptr, nullptr, nullptr};

    char detail[256];
    bool failed = false;
    uint32_t previous = 0;
    for (uint16_t i = 0; i < count; ++i) {
        ClassRow row;
        if (from_ini) {
            char line[100];
            if (!VXConfigNextLine(line, sizeof line)) {
                vx_copy(detail, "Number of MemBlock ini lines does not match");
                failed = true;
                break;
            }
            const char *end = line;
            row.block_size = static_cast<uint32_t>(VXParseNumber(line, &end));
            row.per_chunk = static_cast<uint16_t>(VXParseNumber(end, nullptr));
        } else {
            row = builtin_classes[i];
        }
        if (!check_row(row, previous, detail)) {
            failed = true;
            break;
        }
        const auto block_size = static_cast<uint32_t>(vx_mem_round(row.block_size));
        classes[i] =
            VXPoolClass{block_size, row.per_chunk, lock_offset(i), nullptr, nullptr, nullptr};
        previous = row.block_size;
    }
    const int32_t result =
        failed ? VXErrorRaise(VXERR_INVALID_MEMORY_CONFIG, detail, VXERR_ORIGIN) : 0;

    // The limit is read even when the table failed.
    char limit[100];
    if (vx_setting_text(VX_SET_MEM_LIMIT, limit, sizeof limit))
        vx_mem.limit = static_cast<uint32_t>(VXParseNumber(limit, nullptr));

    if (failed) {
        VXRawFree(classes, table_size);
        vx_mem.class_count = 0;
        return result;
    }
    vx_pool_locks_create(count + 1u);
    vx_mem.classes = classes;
    vx_mem.table_size = table_size;
    vx_mem.class_count = count;
    build_class_table();
    if (vx_mem.plain != 1) vx_mem.pool_inline_below = vx_mem.table_limit;
    return 0;
}

void VXMemShutdown(void) {
    vx_mem.pool_inline_below = 0;
    vx_mem.plain_inline = 0;
    // Other threads have ended: no lock is needed, and none is held while the
    // chunks go back to the raw layer.
    if (vx_mem.class_count != 0) {
        for (uint32_t i = 0; i <= vx_mem.class_count; ++i) {
            VXPoolClass &pool_class = vx_mem.classes[i];
            while (VXPoolChunk *chunk = pool_class.newest) {
                pool_class.newest = chunk->older;
                VXRawFree(chunk, chunk->chunk_size);
            }
            pool_class.oldest = nullptr;
            pool_class.current = nullptr;
        }
        vx_mem.table_limit = 0;
        VXRawFree(vx_mem.classes, vx_mem.table_size);
        vx_mem.classes = nullptr;
        vx_mem.class_count = 0;
    }
    vx_mem.stats = 1;
}
