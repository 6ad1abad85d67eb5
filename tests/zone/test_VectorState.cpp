// The vector unit's state at the start of a run: upper halves of the AVX registers left in use by
// earlier code on the thread are cleared, by the helper and by every run of the model.
#include "ZoneTestModel.h"

#include "zone/u_VectorState.h"

#include <gtest/gtest.h>

#if defined(__x86_64__)
#include <cpuid.h>

namespace {

// XINUSE bit 2: the upper halves are in use. -1 where the CPU cannot tell.
int UpperHalvesInUse()
{
    unsigned a, b, c, d;
    if (!__builtin_cpu_supports("avx") || !__get_cpuid_count(0xD, 1, &a, &b, &c, &d) || !(a & 4u))
        return -1;
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return int((lo >> 2) & 1u);
}

// What a library compiled for AVX without the closing vzeroupper leaves behind. Not a function
// compiled for AVX: the compiler would close that with a vzeroupper of its own.
void LeaveUpperHalvesInUse()
{
    __asm__ volatile("vpcmpeqd %%ymm1, %%ymm1, %%ymm1" ::: "xmm1");
}

// Dirties the state; false (the test is skipped) where it cannot be seen.
bool Dirty()
{
    if (UpperHalvesInUse() < 0)
        return false;
    LeaveUpperHalvesInUse();
    return UpperHalvesInUse() == 1;
}

} // namespace

TEST(VectorState, ClearingEmptiesTheUpperHalves)
{
    if (!Dirty())
        GTEST_SKIP() << "the CPU does not report the state of its AVX registers";
    ClearUpperVectorState();
    EXPECT_EQ(UpperHalvesInUse(), 0);
}

TEST(VectorState, RunStartsWithCleanRegistersWhateverRanBeforeOnItsThread)
{
    auto m = MakeCorridor(2, TypicalModelParams());
    m->ModelParams.Tmodel = 1;
    std::vector<int> seen;
    m->FOnProgress = [&](TXqProgressSender *, const TProgressData &) { seen.push_back(UpperHalvesInUse()); };
    if (!Dirty())
        GTEST_SKIP() << "the CPU does not report the state of its AVX registers";
    ASSERT_TRUE(m->iCalc());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
}

#else

TEST(VectorState, ClearingIsHarmlessWithoutAvx)
{
    ClearUpperVectorState();
}

#endif
