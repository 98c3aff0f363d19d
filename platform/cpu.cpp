// Processor features from cpuid and xgetbv, so that the same code serves
// every system.  The three leaves it needs are asked for directly: under a
// hypervisor each cpuid costs microseconds, and the compiler's own query
// (__builtin_cpu_supports) asks for about ten when the library is loaded.
#include "platform/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/seam.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
// The register states that the system saves: bit 1 SSE, 2 AVX, 5 to 7 the
// AVX-512 mask and upper registers.
uint64_t saved_states() {
    uint32_t low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (uint64_t{high} << 32) | low;
}
#endif

uint32_t detect() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned max_leaf, eax, ebx, ecx, edx;
    __cpuid(0, max_leaf, ebx, ecx, edx);
    __cpuid(1, eax, ebx, ecx, edx);
    uint32_t features = 0;
    if (ecx & bit_SSSE3) features |= PLAT_CPU_SSSE3;
    const bool popcnt = ecx & bit_POPCNT;
    if (!(ecx & bit_OSXSAVE) || max_leaf < 7) return features;
    const uint64_t states = saved_states();
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    if ((states & 0x06) == 0x06 && (ebx & bit_AVX2)) features |= PLAT_CPU_AVX2;
    const bool avx512 = (states & 0xE6) == 0xE6 && (ebx & bit_AVX512BW);
    if (avx512 && (ebx & bit_AVX512VL) && (ecx & bit_AVX512VBMI)) features |= PLAT_CPU_AVX512VBMI;
    if (avx512 && (ecx & bit_AVX512VBMI2) && popcnt) features |= PLAT_CPU_AVX512VBMI2;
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
