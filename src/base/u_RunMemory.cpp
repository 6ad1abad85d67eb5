#include "base/u_RunMemory.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"

#include <QFile>

#include <chrono>
#include <cmath>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace {

// A "Name: value kB" line of /proc/meminfo in bytes; -1 when it is not there.
double MemInfoBytes(const char *AName)
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(AName) + ':';
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return -1;
}

constexpr double BytesPerMegabyte = 1024.0 * 1024.0;

} // namespace

double PhysicalMemoryBytes()
{
#if defined(__linux__)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return double(pages) * double(pageSize);
#endif
    return 0;
}

double AvailableMemoryBytes()
{
    return MemInfoBytes("MemAvailable");
}

double ProcessResidentBytes()
{
#if defined(__linux__)
    // The second figure of statm: resident pages.
    QFile file(QStringLiteral("/proc/self/statm"));
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> figures = file.read(256).split(' '); // seven numbers
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (figures.size() > 1 && pageSize > 0)
            return figures[1].toDouble() * double(pageSize);
    }
#endif
    return 0;
}

double RunMemoryCapacity()
{
    return PhysicalMemoryBytes() / 4;
}

QString MemoryMegabytesText(double ABytes)
{
    const double megabytes = std::ceil(std::max(0.0, ABytes) / BytesPerMegabyte);
    return FormatFloat(QStringLiteral("#,##0"), megabytes, RussianFormatSettings()) + QStringLiteral(" МБ");
}

QString RunMemoryRefusal(double ANeed, double ACapacity, double AHeld)
{
    QString text = QStringLiteral("Для расчета нужно %1 памяти, а программа на этом компьютере может занять "
                                  "не более %2 (четверть его памяти)")
                       .arg(MemoryMegabytesText(ANeed), MemoryMegabytesText(ACapacity));
    if (AHeld > 0)
        text += QStringLiteral(", из них %1 уже заняты").arg(MemoryMegabytesText(AHeld));
    return text + QStringLiteral(". Уменьшите время моделирования или число расчетных точек.");
}

// ---- TRunMemoryBudget ------------------------------------------------------------------------

TRunMemoryBudget::TRunMemoryBudget(std::function<double()> ACapacity, std::function<double()> AHeld,
                                   std::function<double()> AAvailable)
    : FCapacity(std::move(ACapacity)), FHeld(std::move(AHeld)), FAvailable(std::move(AAvailable))
{
}

// Every share refers to its budget: none may outlive it (the program's lives to the end of the
// process, after every worker has been joined).
TRunMemoryBudget::~TRunMemoryBudget() = default;

TRunMemoryBudget &TRunMemoryBudget::Program()
{
    static TRunMemoryBudget budget(RunMemoryCapacity, ProcessResidentBytes, AvailableMemoryBytes);
    return budget;
}

std::shared_ptr<TRunMemoryBudget::TShare> TRunMemoryBudget::Join(double ABytes)
{
    std::lock_guard lock(FMutex);
    FEntries.push_back(TEntry{std::max(0.0, ABytes), false, false});
    return std::shared_ptr<TShare>(new TShare(*this, std::prev(FEntries.end())));
}

TRunMemoryBudget::TShare::~TShare()
{
    FBudget.Leave(FEntry);
}

void TRunMemoryBudget::Leave(std::list<TEntry>::iterator AEntry)
{
    {
        std::lock_guard lock(FMutex);
        FEntries.erase(AEntry);
    }
    FChanged.notify_all();
}

double TRunMemoryBudget::Taken() const
{
    std::lock_guard lock(FMutex);
    double taken = 0;
    for (const TEntry &e : FEntries)
        if (e.Started)
            taken += e.Bytes;
    return taken;
}

bool TRunMemoryBudget::MayStart(std::list<TEntry>::iterator AEntry, QString &AReason, bool &ANever)
{
    ANever = false;
    int before = 0; // shares that joined earlier and wait still
    bool past = false;
    double taken = 0;
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
        if (it == AEntry)
            past = true;
        else if (it->Started)
            taken += it->Bytes;
        else if (!past && !it->Refused)
            ++before;
    }
    const double need = AEntry->Bytes;
    const double capacity = FCapacity();
    const double held = FHeld();
    // Alone, the run would find the process as it is now less what the others hold, at least.
    if (need > capacity || (taken == 0 && held + need > capacity)) {
        ANever = true;
        AReason = RunMemoryRefusal(need, capacity, taken == 0 ? held : 0);
        return false;
    }
    if (before > 0) {
        AReason = QStringLiteral("Ожидает очереди: перед ним расчетов в очереди: %1").arg(before);
        return false;
    }
    // What the started runs hold is counted whole, though part of it may be in the resident set
    // already: the budget errs on the side of the machine.
    if (held + taken + need > capacity) {
        AReason = QStringLiteral("Ожидает очереди: для расчета нужно %1 памяти, ее занимают другие расчеты")
                      .arg(MemoryMegabytesText(need));
        return false;
    }
    const double available = FAvailable();
    if (available >= 0 && need > available) {
        AReason = QStringLiteral("Ожидает освобождения памяти: для расчета нужно %1, в системе свободно %2")
                      .arg(MemoryMegabytesText(need), MemoryMegabytesText(available));
        return false;
    }
    return true;
}

bool TRunMemoryBudget::Wait(TShare &AShare, const std::function<bool()> &AStopped,
                            const std::function<void(const QString &)> &AWaiting)
{
    QV_CHECK(&AShare.FBudget == this);
    std::unique_lock lock(FMutex);
    QString shown;
    for (;;) {
        if (AShare.FEntry->Started)
            return true;
        if (AStopped && AStopped())
            return false;
        QString reason;
        bool never = false;
        if (MayStart(AShare.FEntry, reason, never)) {
            AShare.FEntry->Started = true;
            return true;
        }
        if (never) {
            AShare.FEntry->Refused = true;
            lock.unlock();
            FChanged.notify_all(); // the next in the queue may start
            throw EQvError(reason);
        }
        if (reason != shown && AWaiting) {
            shown = reason;
            lock.unlock();
            AWaiting(reason);
            lock.lock();
            continue;
        }
        // What the process holds changes without a word, and a stop comes from outside: both are
        // read again now and then.
        FChanged.wait_for(lock, std::chrono::milliseconds(20));
    }
}
