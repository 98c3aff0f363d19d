// Processor features through the compiler's own query (cpuid and xgetbv), so
// that the same code serves every system.
#include "platform/cpu.h"

#include "platform/seam.h"

namespace {

uint32_t detect() {
#if defined(__x86_64__) || defined(__i386__)
    // Before the C++ constructors of the library the compiler's own data may
    // not be filled in yet.
    __builtin_cpu_init();
    uint32_t features = 0;
    if (__builtin_cpu_supports("ssse3")) features |= PLAT_CPU_SSSE3;
    if (__builtin_cpu_supports("avx2")) features |= PLAT_CPU_AVX2;
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512vbmi"))
        features |= PLAT_CPU_AVX512VBMI;
    return features;
#else
    return 0;
#endif
}

const uint32_t detected = detect();

}  // namespace

uint32_t plat_cpu_feature_bits = detected;

void seam_limit_cpu(uint32_t features) {
    __atomic_store_n(&plat_cpu_feature_bits, detected & features, __ATOMIC_RELAXED);
}
