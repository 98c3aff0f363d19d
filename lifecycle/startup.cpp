// VXStartup: the outermost call brings every part of the kernel into its
// configured state in a fixed order; nested calls only count.  The first
// error met is the result; the steps after it still run.
#include <stdio.h>
#include <string.h>

#include "config/datadir.h"
#include "config/files.h"
#include "config/ini.h"
#include "config/settings.h"
#include "core/kernel.h"
#include "core/lock.h"
#include "errors/messages.h"
#include "lifecycle/modules.h"
#include "lifecycle/state.h"
#include "platform/fs.h"
#include "platform/platform.h"
#include "report/log.h"

namespace {

// The result keeps the first error.
struct Result {
    int32_t code = 0;
    void keep(int32_t rc) {
        // A zero rc leaves code at 0, so a later failure can still become the first one kept.
        if (code == 0) code = rc;
    }
    // Replaces a failure with a start-up code of its own, raised once.
    void raise_if_first(int32_t rc, const char *detail) {
        // Once an error is kept, nothing more is raised: after a failed log file, for example, a
        // bad TempDir no longer raises -1038.
        if (code == 0) code = VXErrorRaise(rc, detail, 0);
    }
};

uint32_t flag(VXSettingId id) { return vx_setting_number(id) != 0; }

uint32_t search_ini(char *out, const char *name, VXFile *kept = nullptr) {
    return vx_config_file_search(out, name, "ini", kept);
}

// The directory of the library's file `own` into dir, split the first time
// and kept: the file loaded stays what it was (plat_module_path), so its
// directory does too, and the split's looks at the disk are taken once per
// process.
void library_dir(const char *own, char *dir) {
    static char split_own[VX_PATH_SIZE], split_dir[VX_PATH_SIZE];
    if (strcmp(own, split_own) != 0) {
        VXPathSplit(own, split_dir, nullptr, nullptr);
        vx_copy(split_own, own);
    }
    vx_copy(dir, split_dir, VX_PATH_SIZE);
}

// Returns false when the library's own path does not fit a path buffer;
// `own` then holds what fits of it.
bool take_identity(const char *program, const char *version, uint32_t options,
                   char (&own)[VX_PATH_SIZE]) {
    vx_copy(vx_start.program, program);
    vx_copy(vx_start.version, version);
    vx_start.options = options;
    snprintf(vx_start.title, sizeof vx_start.title, "%s %s", vx_start.program, vx_start.version);
    for (char *p = vx_start.program; *p; ++p)
        *p = static_cast<char>(VXUpperTable[static_cast<unsigned char>(*p)]);
    if (!vx_start.ini_base[0])
        VXStrToken(vx_start.ini_base, vx_start.program, sizeof vx_start.ini_base, '.');
    int kind = plat_module_path(own, sizeof own);
    if (kind == PLAT_FS_OK) library_dir(own, vx_start.prog_dir);
    return kind != PLAT_FS_TOO_LONG;
}

// VXINI: "file[,section[,ignored]]".
void read_vxini(void) {
    char value[1024];
    if (!plat_env_get("VXINI", value, sizeof value)) return;
    char *comma = strchr(value, ',');
    if (comma) *comma = 0;
    vx_copy(vx_start.ini_path, value);
    if (comma && !vx_start.section[0]) {
        char *second = strchr(comma + 1, ',');
        if (second) *second = 0;
        vx_copy(vx_start.section, comma + 1);
        if (vx_start.section[0]) vx_settings_record()->section_how = VXSECTION_VXINI;
    }
}

// Records in the start-up record how the file was found; the open that
// found it stays in *kept for the load.
void search_kernel_ini(VXKeptFile *kept) {
    VXStartupRecord *record = vx_settings_record();
    vx_start.ini_searched = 1;
    uint32_t how = VXINI_NAMED;
    if (!vx_start.ini_path[0]) {
        if (!(vx_start.options & VXSTART_PROGDIR_INI)) read_vxini();
        how = VXINI_VXINI;
        if (!vx_start.ini_path[0]) {
            char found[VX_PATH_SIZE];
            vx_copy(record->ini_asked, vx_start.ini_base);
            how = VXINI_BASE;
            uint32_t place = search_ini(found, vx_start.ini_base, &kept->file);
            if (place == VXPLACE_NONE) {
                how = VXINI_COMMON;
                place = search_ini(found, "vxcommon", &kept->file);
            }
            vx_start.ini_found = place != VXPLACE_NONE;
            if (vx_start.ini_found) vx_copy(vx_start.ini_path, found);
            vx_copy(kept->path, found);
            record->ini_how = how;
            record->ini_place = place;
            return;
        }
    }
    char found[VX_PATH_SIZE];
    vx_copy(record->ini_asked, vx_start.ini_path);
    vx_start.options &= ~VXSTART_INI_OPTIONAL;
    uint32_t place = search_ini(found, vx_start.ini_path, &kept->file);
    vx_start.ini_found = place != VXPLACE_NONE;
    if (vx_start.ini_found) vx_copy(vx_start.ini_path, found);
    vx_copy(kept->path, found);
    record->ini_how = how;
    record->ini_place = place;
}

int32_t open_kernel_ini(const char *name, VXKeptFile *kept = nullptr) {
    int32_t rc = vx_config_open_kept(name, kept);
    if (rc != VXERR_FILE_NOT_FOUND) return rc;
    if (vx_start.options & VXSTART_INI_OPTIONAL) return 0;
    return VXErrorRaise(VXERR_INI_NOT_FOUND, name, 0);
}

void choose_section(void) {
    VXStartupRecord *record = vx_settings_record();
    if (!vx_start.section[0]) {
        vx_copy(vx_start.section, vx_start.program);
        record->section_how = VXSECTION_PROGRAM;
    }
    vx_copy(record->section_asked, vx_start.section);
    if (!VXConfigSectionExists(vx_start.section)) vx_copy(vx_start.section, "VXDefault");
    if (strcmp(record->section_asked, vx_start.section) != 0)
        record->section_how = VXSECTION_FALLBACK;
}

// The options VXSTART_CONSOLE_OFF and VXSTART_CONSOLE_ON win over the
// setting, which VXSTART_CONSOLE_DEFAULT gives a default of 1.
uint32_t decide_console(void) {
    uint32_t options = vx_start.options;
    uint32_t console =
        vx_setting_number(VX_SET_LOG_CONSOLE, (options & VXSTART_CONSOLE_DEFAULT) ? 1 : 0) != 0;
    if (options & (VXSTART_CONSOLE_OFF | VXSTART_CONSOLE_ON)) {
        console = !(options & VXSTART_CONSOLE_OFF);
        vx_setting_decided(VX_SET_LOG_CONSOLE, VXORIGIN_OPTION, static_cast<int32_t>(console),
                           nullptr);
    }
    return console;
}

void set_up_log(void) {
    uint32_t console = decide_console();
    uint32_t debugger = flag(VX_SET_LOG_DEBUGGER);
    uint16_t options = 0;
    if (flag(VX_SET_LOG_TIME_STAMP)) options |= VXLOG_TIMESTAMP;
    if (flag(VX_SET_LOG_MILLISECS)) options |= VXLOG_MILLISECS;
    if (flag(VX_SET_LOG_THREAD_ID)) options |= VXLOG_THREADID;
    vx_log_setup(console, debugger, options);
}

void request_handles(void) {
    char text[VX_PATH_SIZE];
    // Without the setting, handle_count keeps the 0 of the state reset and the platform is not
    // asked.
    if (!vx_setting_text(VX_SET_FILES, text, sizeof text)) return;
    // The number is cut to 16 bits before the minimum applies: a parsed 65546 becomes 10 and then
    // 40.
    uint32_t n = static_cast<uint16_t>(VXParseNumber(text, nullptr));
    if (n < 40) n = 40;
    vx_settings.handle_count = n;
    plat_handle_count(n);
}

void open_log_file(Result &result) {
    char name[VX_PATH_SIZE];
    vx_setting_text(VX_SET_LOG_FILE, vx_settings.log_errors ? "vxerrors" : "", name, sizeof name);
    if (vx_start.options & VXSTART_NO_LOG_OPEN) return;
    // VXLogOpen skips leading blanks, then takes a "+" for appending.
    char appending[VX_PATH_SIZE];
    const char *text = name + strspn(name, " ");
    if ((vx_start.options & VXSTART_LOG_APPEND) && *text && *text != '+') {
        snprintf(appending, sizeof appending, "+%s", text);
        text = appending;
    }
    if (*text && VXLogOpen(text) != 0) result.raise_if_first(VXERR_LOG_CREATE, name);
}

void set_prog_dir(Result &result) {
    char value[VX_PATH_SIZE];
    if (vx_setting_text(VX_SET_PROG_DIR, value, sizeof value)) {
        vx_copy(vx_start.prog_dir, value);
        result.keep(VXDirCheck(vx_start.prog_dir, 0));
        return;
    }
    if (!vx_start.prog_dir[0]) {
        char dir[VX_PATH_SIZE];
        if (VXPathSplit(vx_start.ini_path, dir, nullptr, nullptr) == 0 && dir[0])
            vx_copy(vx_start.prog_dir, dir);
    }
    vx_setting_decided(VX_SET_PROG_DIR, VXORIGIN_DEFAULT, 0, vx_start.prog_dir);
}

void set_temp_dir(Result &result) {
    const bool from_file =
        vx_setting_text(VX_SET_TEMP_DIR, vx_start.temp_dir, sizeof vx_start.temp_dir);
    uint32_t origin = VXORIGIN_DEFAULT;
    if (!from_file && plat_temp_dir(vx_start.temp_dir, sizeof vx_start.temp_dir) == 2)
        origin = VXORIGIN_ENVIRONMENT;
    if (VXDirCheck(vx_start.temp_dir, 1) != 0)
        result.raise_if_first(VXERR_TEMP_DIR_CREATE, vx_start.temp_dir);
    if (!from_file) vx_setting_decided(VX_SET_TEMP_DIR, origin, 0, vx_start.temp_dir);
}

void set_data_dirs(Result &result) {
    vx_setting_text(VX_SET_DATA_DIR, vx_start.prog_dir, vx_start.data_dir,
                    sizeof vx_start.data_dir);
    char line[VX_PATH_SIZE];
    while (VXConfigNextLine(line, sizeof line)) {
        if (VXDataDirAdd(line) == 0) continue;
        if (result.code != 0) continue;
        result.raise_if_first(VXERR_INVALID_DATA_DIR, line);
        break;
    }
    char *first = vx_datadir_first();
    if (!first) first = vx_start.data_dir;
    if (VXDirCheck(first, 0) != 0) result.raise_if_first(VXERR_INVALID_DATA_DIR, first);
}

int32_t nested_startup(uint32_t options, const char *ini_name) {
    ++vx_start_count();
    int32_t rc = 0;
    if (options & VXSTART_KEEP_INI) {
        char name[VX_PATH_SIZE];
        if (ini_name && *ini_name) {
            if (search_ini(name, ini_name) == VXPLACE_NONE) name[0] = 0;
        } else {
            vx_copy(name, vx_start.ini_path);
        }
        rc = open_kernel_ini(name);
    }
    return vx_start.start_result != 0 ? vx_start.start_result : rc;
}

}  // namespace

int32_t VXStartup(const char *program, const char *version, const char *revision, uint32_t options,
                  const char *ini_name, const char *section_spec) {
    (void)revision;
    if (!vx_attached) return VXERR_INVALID_INSTANCE;
    VXLockGuard guard(vx_startup_lock);
    if (vx_start.start_count != 0) return nested_startup(options, ini_name);
    vx_start_count() = 1;

    Result result;
    // Start-up resolves names against the current directory and checks the
    // same directories more than once: the system is asked once each.
    plat_fs_memo_begin();
    vx_state_reset();
    vx_settings_record_begin();
    char own[VX_PATH_SIZE];
    bool own_fits = take_identity(program, version, options, own);
    VXErrorLogOpen(VXERRLOG_LOCKED);
    // A library path too long to hold is reported, once the error log can
    // record it, as a full path that does not fit; ProgDir stays empty.
    if (!own_fits) result.keep(VXErrorRaise(VXERR_INVALID_DIR, own, VXERR_ORIGIN));
    if (ini_name) vx_copy(vx_start.ini_path, ini_name);
    if (section_spec) {
        vx_copy(vx_start.section, section_spec);
        if (char *comma = strchr(vx_start.section, ',')) *comma = 0;
        if (vx_start.section[0]) vx_settings_record()->section_how = VXSECTION_GIVEN;
    }
    VXKeptFile kept;
    search_kernel_ini(&kept);
    result.keep(open_kernel_ini(vx_start.ini_path, &kept));
    if (!vx_start.ini_found) vx_start.ini_path[0] = 0;
    vx_copy(vx_settings_record()->ini_path, vx_start.ini_path);
    choose_section();

    vx_start.language = static_cast<uint16_t>(vx_setting_number(VX_SET_LANGUAGE));
    vx_settings.dump_on_exception = flag(VX_SET_DEBUG_DUMP_ON_EXCEPTION);
    if (!vx_settings.dump_on_exception) VXCrashFilterRemove();
    vx_settings.dump_type = static_cast<uint32_t>(
        vx_setting_number(VX_SET_MINI_DUMP_TYPE, static_cast<int32_t>(vx_settings.dump_type)));
    set_up_log();
    VXTimeSetup();
    vx_settings.log_errors = flag(VX_SET_LOG_ERRORS);
    uint32_t break_on_start = flag(VX_SET_BREAK_ON_START);
    vx_settings.break_on_error = flag(VX_SET_BREAK_ON_ERROR);
    if (break_on_start) plat_break();
    vx_settings.log_trace = vx_setting_number(VX_SET_LOG_TRACE);
    if (result.code == 0) {
        request_handles();
        VXCharsetSetup();
    }

    open_log_file(result);
    set_prog_dir(result);
    vx_text_list_select(vx_start.language);
    vx_setting_text(VX_SET_HOME_DIR, vx_start.home_dir, sizeof vx_start.home_dir);
    result.keep(VXDirCheck(vx_start.home_dir, 0));
    set_temp_dir(result);
    result.keep(VXMemConfigure());
    VXIniHandle *ini = VXConfigHandle();
    if (ini->text) VXRawUncount(ini->capacity, 1);  // acts only with statistics off
    set_data_dirs(result);
    if (result.code == 0) result.keep(VXLocaleSetup());
    plat_fs_memo_end();  // the modules are the host's code, which may change directory
    if (result.code == 0) result.keep(vx_modules_call(0, true));

    vx_settings_record_end();
    if (!(vx_start.options & VXSTART_KEEP_INI)) VXConfigClose();
    vx_start.options &= ~VXSTART_QUIET_DIRS;
    vx_start.start_result = result.code;
    return result.code;
}
