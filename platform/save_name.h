// The names of the files a save puts beside its target, alike on every
// system: "~vx", eight hex digits of a hash of the target's name (ASCII
// letters folded, as Windows matches names), "-", eight hex digits of their
// own and a four-character ending.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

constexpr size_t kBesidePrefixLength = 12, kBesideNameLength = 24;

// The part of the name that ties a file to the target named target_name.
inline void beside_prefix(const char *target_name, char (&prefix)[kBesidePrefixLength + 1]) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char *p = target_name; *p; ++p) {
        hash ^= static_cast<unsigned char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
        hash *= 16777619u;
    }
    snprintf(prefix, sizeof prefix, "~vx%08x-", hash);
}
