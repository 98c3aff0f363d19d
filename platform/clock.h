// The performance counter and the user's regional date formats ("Intl"
// profile strings), for the time services.
#pragma once

#include <stddef.h>
#include <stdint.h>

// A monotonic counter and its ticks per second; 1 on success, 0 when the
// platform cannot tell.
int plat_perf_counter(int64_t *value);
int plat_perf_frequency(int64_t *value);

// The profile string `key` of the "Intl" section ("sShortDate",
// "sLongDate") into out, cut to size - 1; 1 when there is a value, else 0
// with out empty.
int plat_intl_string(const char *key, char *out, size_t size);

// A POSIX date format (the strftime conversions of a locale's date format)
// written in the kernel's date tokens ("%d.%m.%Y" is "dd.mm.yyyy"); 1 on
// success, 0 with out empty when the format holds something without a token
// (letters, other conversions, bytes above 7F) or does not fit.
int plat_date_format_tokens(const char *posix, char *out, size_t size);
