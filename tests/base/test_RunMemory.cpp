// The memory budget the calculation runs share: first come, first served within what the process
// may hold; a run that can never fit is refused in words, a stop ends the wait at once.
#include "base/u_Errors.h"
#include "base/u_RunMemory.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

constexpr double BudgetMiB = 1024.0 * 1024.0;

// A budget over made-up figures the test moves.
struct TFakeMachine {
    std::atomic<double> Capacity{1000 * BudgetMiB};
    std::atomic<double> Held{100 * BudgetMiB};
    std::atomic<double> Available{-1};
    TRunMemoryBudget Budget{[this] { return Capacity.load(); }, [this] { return Held.load(); },
                            [this] { return Available.load(); }};
};

// A share's wait on a thread of its own, as a worker waits: its answer, and the reasons it was
// told while waiting.
struct TWaiter {
    std::shared_ptr<TRunMemoryBudget::TShare> Share;
    std::atomic<bool> Stop{false};
    std::mutex Mutex;
    QStringList Reasons;
    std::future<QString> Answer; // "started", "stopped" or the refusal

    TWaiter(TRunMemoryBudget &ABudget, double ABytes) : Share(ABudget.Join(ABytes))
    {
        Answer = std::async(std::launch::async, [this] {
            try {
                return Share->Wait([this] { return Stop.load(); },
                                   [this](const QString &AReason) {
                                       std::lock_guard lock(Mutex);
                                       Reasons << AReason;
                                   })
                           ? QStringLiteral("started")
                           : QStringLiteral("stopped");
            } catch (const EQvError &e) {
                return e.message();
            }
        });
    }
    bool Done(int AMs = 2000)
    {
        return Answer.wait_for(std::chrono::milliseconds(AMs)) == std::future_status::ready;
    }
    QString LastReason()
    {
        std::lock_guard lock(Mutex);
        return Reasons.isEmpty() ? QString() : Reasons.back();
    }
};

} // namespace

TEST(TRunMemoryBudget, RunsStartInTheirOrderAsTheBudgetAllows)
{
    TFakeMachine m; // 1,000 MB, 100 MB held
    TWaiter a(m.Budget, 400 * BudgetMiB), b(m.Budget, 400 * BudgetMiB), c(m.Budget, 400 * BudgetMiB),
        d(m.Budget, 50 * BudgetMiB);
    ASSERT_TRUE(a.Done());
    ASSERT_TRUE(b.Done());
    EXPECT_EQ(a.Answer.get(), QStringLiteral("started"));
    EXPECT_EQ(b.Answer.get(), QStringLiteral("started"));
    EXPECT_DOUBLE_EQ(m.Budget.Taken(), 800 * BudgetMiB);
    // The third does not fit; the fourth would, but waits its turn behind it.
    EXPECT_FALSE(c.Done(200));
    EXPECT_FALSE(d.Done(10));
    EXPECT_EQ(c.LastReason(), QStringLiteral("Ожидает очереди: для расчета нужно 400 МБ памяти, ее занимают "
                                             "другие расчеты"));
    EXPECT_EQ(d.LastReason(), QStringLiteral("Ожидает очереди: перед ним расчетов в очереди: 1"));
    // The first ends: its memory is in what the process holds until freed, then given back.
    m.Held = 500 * BudgetMiB;
    a.Share.reset();
    EXPECT_FALSE(c.Done(200)) << "500 + 400 held and taken, 400 more";
    m.Held = 100 * BudgetMiB;
    ASSERT_TRUE(c.Done());
    EXPECT_EQ(c.Answer.get(), QStringLiteral("started"));
    ASSERT_TRUE(d.Done());
    EXPECT_EQ(d.Answer.get(), QStringLiteral("started"));
}

TEST(TRunMemoryBudget, RunThatCanNeverFitIsRefusedNamingItsNeedAndTheNextGoesOn)
{
    TFakeMachine m;
    m.Held = 300 * BudgetMiB;
    TWaiter huge(m.Budget, 1500 * BudgetMiB); // more than the process may ever hold
    TWaiter large(m.Budget, 800 * BudgetMiB); // more than is left beside what the process holds
    TWaiter small(m.Budget, BudgetMiB);       // fits
    ASSERT_TRUE(huge.Done());
    EXPECT_EQ(
        huge.Answer.get(),
        QString::fromUtf8("Для расчета нужно 1\u00A0500 МБ памяти, а программа на этом компьютере может "
                          "занять не более 1\u00A0000 МБ (четверть его памяти), из них 300 МБ уже заняты. "
                          "Уменьшите время моделирования или число расчетных точек."));
    ASSERT_TRUE(large.Done());
    const QString refusal = large.Answer.get();
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Для расчета нужно 800 МБ памяти")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("300 МБ уже заняты"))) << refusal.toStdString();
    ASSERT_TRUE(small.Done());
    EXPECT_EQ(small.Answer.get(), QStringLiteral("started"));
}

TEST(TRunMemoryBudget, StopEndsTheWaitAtOnceAndMemoryTheSystemLacksIsWaitedFor)
{
    TFakeMachine m;
    m.Available = 200 * BudgetMiB;
    TWaiter w(m.Budget, 300 * BudgetMiB);
    EXPECT_FALSE(w.Done(200));
    EXPECT_EQ(
        w.LastReason(),
        QStringLiteral("Ожидает освобождения памяти: для расчета нужно 300 МБ, в системе свободно 200 МБ"));
    const auto asked = std::chrono::steady_clock::now();
    w.Stop = true;
    ASSERT_TRUE(w.Done());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(100));
    EXPECT_EQ(w.Answer.get(), QStringLiteral("stopped"));
    w.Share.reset();
    EXPECT_DOUBLE_EQ(m.Budget.Taken(), 0);
}

TEST(RunMemory, FiguresOfTheMachine)
{
    EXPECT_GT(PhysicalMemoryBytes(), 0);
    EXPECT_DOUBLE_EQ(RunMemoryCapacity(), PhysicalMemoryBytes() / 4);
    EXPECT_GT(ProcessResidentBytes(), 0);
    EXPECT_LT(ProcessResidentBytes(), PhysicalMemoryBytes());
    const struct {
        double Bytes;
        const char *Text;
    } texts[] = {{0, "0 МБ"},
                 {1, "1 МБ"},
                 {BudgetMiB, "1 МБ"},
                 {BudgetMiB + 1, "2 МБ"},
                 {1650 * BudgetMiB, "1\u00A0650 МБ"}};
    for (const auto &t : texts)
        EXPECT_EQ(MemoryMegabytesText(t.Bytes), QString::fromUtf8(t.Text)) << t.Bytes;
}
