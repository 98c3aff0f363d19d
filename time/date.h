// Date internals shared by the time sources.
#pragma once

#include <stdint.h>

// The two-digit-year threshold of every validation the kernel makes itself:
// 00 to 79 are 2000 to 2079, 80 to 99 are 1980 to 1999.
constexpr uint16_t vx_year_pivot = 80;

// Format strings of at most 59 characters, set by VXTimeSetup.
constexpr int vx_date_format_size = 60;
enum { VX_SHORT_DATE, VX_LONG_DATE, VX_BUILD_DATE };
extern char vx_date_formats[3][vx_date_format_size];

// The built-in formats, used until start-up reads the settings.
extern const char *const vx_default_date_formats[3];
