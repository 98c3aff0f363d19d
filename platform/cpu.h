// The vector instruction sets of the processor, for code that picks its
// fastest loop at run time.
#pragma once

#include <stdint.h>

enum : uint32_t {
    PLAT_CPU_SSSE3 = 1,
    PLAT_CPU_AVX2 = 2,
    PLAT_CPU_AVX512VBMI = 4,   // with AVX512BW and VL: byte permutes over 64 bytes
    PLAT_CPU_AVX512VBMI2 = 8,  // with AVX512BW and POPCNT: byte compress over 64 bytes
};

// The PLAT_CPU_ bits of the sets that the processor has and the system keeps
// the registers of (none on other processors), less what the test seam hides;
// filled in when the library is loaded.  Read inline: short texts feel a call.
extern uint32_t plat_cpu_feature_bits;
inline uint32_t plat_cpu_features(void) {
    return __atomic_load_n(&plat_cpu_feature_bits, __ATOMIC_RELAXED);
}

// For a vector loop that reads whole blocks past the end of a text but never
// into a page the text does not reach: such reads cannot fault, yet they lie
// outside the text's object, which AddressSanitizer reports.
#define PLAT_READS_PAST_END __attribute__((no_sanitize_address))
