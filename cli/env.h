// vxrt env: what the report gathers and how it is shown.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "cli/ini_check.h"
#include "vxrt.h"

// A setting as start-up found it.
struct SettingRow {
    const VXSettingInfo *setting;  // the kernel's own description (VXSettingTable)
    long long number = 0;
    std::string text;
    std::string source = "default";  // or "section", "VXDefault", "option", "environment"
    std::string found_in;            // the section header as the file writes it
    std::vector<std::string> continuation;
};

// What the report shows, gathered before anything is printed.
struct Report {
    const VXStartState *state;
    const VXStartupRecord *record;
    const VXSettings *kernel;
    int32_t result;
    uint32_t options;  // the kernel options after start-up
    uint32_t oem_charset;
    const VXLocale *locale;
    VXLogInfo log;
    std::string log_file;     // the file the host's start-up opens, "" when none
    bool log_append = false;  // ... for appending, not emptying it
    VXMemStats memory;
    std::string ini_how, ini_asked, ini_place, section_how, section_asked;
    std::vector<SettingRow> rows;
    std::vector<std::string> data_dirs, errors;
    std::vector<std::string> dump_places;  // where a crash dump would go, in the filter's order
    std::vector<std::string> notes;        // warnings of the set-up itself
    std::vector<IniWarning> warnings;      // of the kernel ini, for its settings section
};

// The VXSTART_... names of the bits set in `options`.
std::vector<std::string> option_names(uint32_t options);

// Everything the report shows of a started kernel.  The kernel ini is still
// open, as VXSTART_KEEP_INI left it; close_ini closes it as start-up would
// have, before the allocator's statistics are taken.
void gather_report(Report *r, bool close_ini);

void print_text_report(const Report &r);
void print_json_report(const Report &r);
