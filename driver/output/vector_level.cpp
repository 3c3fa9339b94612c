// Processor feature detection through CPUID and XGETBV, with no state of its own.
#include "output/vector_level.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>

DWORD DetectVectorLevel() {
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
        return VECTOR_LEVEL_BASELINE;
    }
    constexpr unsigned kOsxsave = 1u << 27;
    constexpr unsigned kAvx = 1u << 28;
    if ((c & (kOsxsave | kAvx)) != (kOsxsave | kAvx)) {
        return VECTOR_LEVEL_BASELINE;
    }
    // The system must save the SSE and AVX register state (XCR0 bits 1 and 2).
    unsigned xcr0, xcr0High;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    if ((xcr0 & 6) != 6 || __get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) {
        return VECTOR_LEVEL_BASELINE;
    }
    constexpr unsigned kAvx2 = 1u << 5;
    return (b & kAvx2) != 0 ? VECTOR_LEVEL_AVX2 : VECTOR_LEVEL_BASELINE;
}
#else
DWORD DetectVectorLevel() {
    return VECTOR_LEVEL_BASELINE;
}
#endif
