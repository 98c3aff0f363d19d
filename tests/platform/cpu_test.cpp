// The processor features that the vector loops are chosen by, against the
// compiler's own query of the same processor.
#include "platform/cpu.h"

#include <gtest/gtest.h>

#include "platform/seam.h"

#if defined(__x86_64__) || defined(__i386__)
TEST(PlatformCpu, FindsWhatTheCompilersQueryFinds) {
    __builtin_cpu_init();
    uint32_t expected = 0;
    if (__builtin_cpu_supports("ssse3")) expected |= PLAT_CPU_SSSE3;
    if (__builtin_cpu_supports("avx2")) expected |= PLAT_CPU_AVX2;
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512vbmi"))
        expected |= PLAT_CPU_AVX512VBMI;
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2") &&
        __builtin_cpu_supports("popcnt"))
        expected |= PLAT_CPU_AVX512VBMI2;
    seam_limit_cpu(~0u);
    EXPECT_EQ(expected, plat_cpu_features());
    seam_limit_cpu(PLAT_CPU_SSSE3 | PLAT_CPU_AVX512VBMI);
    EXPECT_EQ(expected & (PLAT_CPU_SSSE3 | PLAT_CPU_AVX512VBMI), plat_cpu_features());
    seam_limit_cpu(~0u);
}
#endif
