// The settings that start-up reads, described once: start-up and the
// subsystems' set-up read each of them through this table, each read
// records the value and where it came from, and VXSettingTable and
// VXStartupSettings show the same table and record to hosts and to the vxrt
// command.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vxrt.h"

// In the order start-up reads them; the table in settings.cpp follows it.
enum VXSettingId : uint16_t {
    VX_SET_LANGUAGE,
    VX_SET_DEBUG_DUMP_ON_EXCEPTION,
    VX_SET_MINI_DUMP_TYPE,
    VX_SET_LOG_CONSOLE,
    VX_SET_LOG_DEBUGGER,
    VX_SET_LOG_TIME_STAMP,
    VX_SET_LOG_MILLISECS,
    VX_SET_LOG_THREAD_ID,
    VX_SET_SHORT_DATE,
    VX_SET_LONG_DATE,
    VX_SET_BUILD_DATE,
    VX_SET_HIGH_RES_TIMING,
    VX_SET_LOG_ERRORS,
    VX_SET_BREAK_ON_START,
    VX_SET_BREAK_ON_ERROR,
    VX_SET_LOG_TRACE,
    VX_SET_FILES,
    VX_SET_OEM_CHARACTER_SET,
    VX_SET_OEM_CODE_PAGE,
    VX_SET_LOG_FILE,
    VX_SET_PROG_DIR,
    VX_SET_HOME_DIR,
    VX_SET_TEMP_DIR,
    VX_SET_DEBUG_ALLOC,
    VX_SET_MEM_ALLOCATOR,
    VX_SET_MEM_BLOCKS,
    VX_SET_MEM_LIMIT,
    VX_SET_DATA_DIR,
    VX_SET_LOCALE,
    VX_SET_LOCALE_COLLATION,
    VX_SET_COUNT
};

// The record of the outermost start-up: begun empty at its start (before
// the ini search, which fills in how it found the file); ended after the
// last setting start-up uses, while the kernel ini is still open, by
// reading each setting that was left unread with its default, so that the
// record holds every setting.
void vx_settings_record_begin(void);
VXStartupRecord *vx_settings_record(void);
void vx_settings_record_end(void);

// A setting as the record holds it.
const VXSettingValue &vx_setting_value(VXSettingId id);
// Records a value that start-up decided after the lookup found nothing (an
// environment variable, a start-up option) or a default as start-up used it.
void vx_setting_decided(VXSettingId id, uint32_t origin, int32_t number, const char *text);

// A BOOL or INT setting from the kernel ini's settings section, with the
// table's default or, where start-up decides it, `def`.
int32_t vx_setting_number(VXSettingId id);
int32_t vx_setting_number(VXSettingId id, int32_t def);

// A TEXT setting into out, cut to the table's size (out holds at least that
// many bytes), with the table's default or `def`; 1 when the key is there.
// Both readers record the value.
int vx_setting_text(VXSettingId id, char *out, size_t out_size);
int vx_setting_text(VXSettingId id, const char *def, char *out, size_t out_size);
