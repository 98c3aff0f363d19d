// Kernel texts for GTK: Windows-1252 to UTF-8, and Windows' "&" access-key
// marks to GTK's "_".
#pragma once

#include <string>

std::string vxui_utf8(const char *text);
std::string vxui_mnemonic(const char *text);
