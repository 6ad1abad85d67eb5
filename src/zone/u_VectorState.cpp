#include "zone/u_VectorState.h"

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Compiled for AVX on its own so that the rest of the program keeps the baseline instruction set;
// called only once the CPU is known to have AVX.
__attribute__((target("avx"))) void ZeroUpper()
{
    __builtin_ia32_vzeroupper();
}

} // namespace

void ClearUpperVectorState()
{
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        ZeroUpper();
}

#else

void ClearUpperVectorState() {}

#endif
