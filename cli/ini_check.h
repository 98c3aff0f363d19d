// What an ini file says that the kernel reads otherwise than its writer
// probably meant.
#pragma once

#include <string>
#include <vector>

#include "vxrt.h"

struct IniWarning {
    unsigned line;     // 1 for the first line
    const char *kind;  // "byte-order-mark", "blanks", "duplicate", "setting", "ignored"
    std::string text;  // the message, kernel text (Windows-1252)
};

// The warnings for the loaded text of h, in line order.  Keys are checked
// against the kernel's settings (VXSettingTable) in the section that answers
// settings_section and in "VXDefault", or in every section when it is null.
// Leaves no section current.
std::vector<IniWarning> check_ini(VXIniHandle *h, const char *settings_section);

class Json;
// The warnings as a JSON array, under key when it is not null.
void json_warnings(Json &j, const std::vector<IniWarning> &warnings, const char *key = nullptr);
