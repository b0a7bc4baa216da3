#include "cpu_features.h"

#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif
// glibc 2.32 installed the header with CPU_FEATURE_USABLE alone; CPU_FEATURE_ACTIVE came in
// 2.33. Without it the compiler's checks are asked instead.
#ifdef CPU_FEATURE_ACTIVE
#define ZEVOK_GLIBC_CPU_FEATURES 1
#endif

namespace zevok {

// glibc has asked the CPU already, before main, and keeps its answers: asking again through
// the compiler's checks runs cpuid anew, each a trap to the hypervisor on a virtual machine.
// "Active" is usable: the CPU has it and the system saves its registers.
#ifdef ZEVOK_GLIBC_CPU_FEATURES
bool cpuHasAvx512()
{
    return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512DQ)
        && CPU_FEATURE_ACTIVE(AVX512VL);
}
bool cpuHasAvx2() { return CPU_FEATURE_ACTIVE(AVX2); }
#else
bool cpuHasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
        && __builtin_cpu_supports("avx512vl");
}
bool cpuHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

} // namespace zevok
