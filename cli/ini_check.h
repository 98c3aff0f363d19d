// What an ini file says that the kernel reads otherwise than its writer
// probably meant.
#pragma once

#include <string>
#include <vector>

#include "vxrt.h"

struct IniWarning {
    unsigned line;      // 1 for the first line
    const char *kind;   // "byte-order-mark", "blanks", "duplicate", "setting", "ignored",
                        // "value", or "host-key" for a note
    std::string text;   // the message, kernel text (Windows-1252)
    bool note = false;  // information only: a key of the host's own
};

// What becomes of a key in a settings section that is no kernel setting and
// no near miss of one.
enum class OtherKeys {
    skip,  // nothing: the host's own
    note,  // a note that it is taken as the host's own
    warn,  // a warning, unless it is among the host's keys
};

struct IniCheckOptions {
    OtherKeys other_keys = OtherKeys::skip;
    std::vector<std::string> host_keys;  // keys the host reads, accepted as they are
};

// The warnings for the loaded text of h, in line order.  Keys are checked
// against the kernel's settings (VXSettingTable) in the section that answers
// settings_section and in "VXDefault", or in every section when it is null:
// a near miss of a setting's name and a "MemAllocator" whose first word is
// none of "Plain", "Pool" and "Pooled" are warnings.  Leaves no section current.
std::vector<IniWarning> check_ini(VXIniHandle *h, const char *settings_section,
                                  const IniCheckOptions &options = {});

class Json;
// The warnings as a JSON array, under key when it is not null.
void json_warnings(Json &j, const std::vector<IniWarning> &warnings, const char *key = nullptr);
