#include "ism/engine/IsmProject.h"

#include "base/FloatUtils.h"
#include "base/misc.h"
#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "ism/engine/AStar.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// ---- Parallel loop ----------------------------------------------------------------------------

namespace {

// What a loop shares with its helpers. It lives as long as the last helper holding it, so a
// helper that the pool starts after the loop is over only finds it closed.
struct TIsmLoopState {
    std::atomic<int> Next{0};
    std::atomic<bool> Broken{false};
    std::atomic<bool> Closed{false};
    std::mutex Lock;
    std::condition_variable Idle;
    int Running = 0;
    std::exception_ptr Error;
};

// Takes chunks until none is left, the loop broke or (for a helper) the loop was closed.
void IsmLoopWork(TIsmLoopState &AState, int ACount, int AStride, bool AHelper,
                 const std::function<bool(int)> &AProc)
{
    const int chunks = (ACount + AStride - 1) / AStride;
    while (!AState.Broken.load(std::memory_order_relaxed) &&
           !(AHelper && AState.Closed.load(std::memory_order_relaxed))) {
        const int c = AState.Next.fetch_add(1);
        if (c >= chunks)
            return;
        const int end = std::min(ACount, (c + 1) * AStride);
        for (int i = c * AStride; i < end; ++i) {
            if (AState.Broken.load(std::memory_order_relaxed))
                return;
            if (!AProc(i)) {
                AState.Broken = true;
                return;
            }
        }
    }
}

// The cores of the machine; asking the system costs a file read each time.
int IsmCoreCount()
{
    static const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return cores;
}

inline void IsmPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Waits until ADone answers True: a few pauses for the short waits, then the core is given up
// between looks, so a thread waiting for one that the system has put aside does not take its
// place.
template <typename TDone> void IsmWaitFor(TDone &&ADone)
{
    for (int spins = 0; !ADone(); ++spins) {
        if (spins < 256)
            IsmPause();
        else
            std::this_thread::yield();
    }
}

// Helper threads of the parallel loops, kept for the life of the program and started as the
// loops ask for them, never more than the cores but one. A task is offered to as many helpers as
// it asks for and only those are woken; the others sleep. A helper that has just finished looks
// for the next task a few microseconds before it goes to sleep: the loops of a step follow each
// other closely, and the look costs next to nothing.
class TIsmWorkers {
public:
    static TIsmWorkers &Instance()
    {
        static TIsmWorkers workers;
        return workers;
    }

    // Offers ATask to AHelpers helpers; a helper that comes late may still run it, so the task
    // itself decides whether there is anything left to do. Answers the offer's number for
    // Withdraw.
    std::uint64_t Post(std::function<void()> ATask, int AHelpers)
    {
        std::lock_guard<std::mutex> lock(FLock);
        const int wanted = std::clamp(AHelpers, 0, std::max(IsmCoreCount(), 2) - 1);
        while (int(FThreads.size()) < wanted)
            FThreads.emplace_back([this] { Work(); });
        FTask = std::make_shared<const std::function<void()>>(std::move(ATask));
        ++FOffer;
        FWanted.store(wanted, std::memory_order_release);
        for (int i = std::min(wanted, FSleeping); i > 0; --i)
            FWake.notify_one();
        return FOffer;
    }

    // The offer is over (its task has nothing left): helpers not yet on their way stay asleep.
    void Withdraw(std::uint64_t AOffer)
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FOffer == AOffer) {
            FWanted.store(0, std::memory_order_relaxed);
            FTask.reset();
        }
    }

    // Helpers started so far (for tests).
    int HelperCount()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return int(FThreads.size());
    }

    ~TIsmWorkers()
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FStop = true;
            FWake.notify_all();
        }
        for (std::thread &t : FThreads)
            t.join();
    }

private:
    TIsmWorkers() = default;

    void Work()
    {
        for (;;) {
            // A short look for a task (about 20 microseconds) before sleeping.
            for (int spins = 0; spins < 200 && FWanted.load(std::memory_order_relaxed) <= 0; ++spins)
                IsmPause();
            std::shared_ptr<const std::function<void()>> task;
            {
                std::unique_lock<std::mutex> lock(FLock);
                if (!FStop && FWanted.load(std::memory_order_relaxed) <= 0) {
                    ++FSleeping;
                    FWake.wait(lock, [&] { return FStop || FWanted.load(std::memory_order_relaxed) > 0; });
                    --FSleeping;
                }
                if (FStop)
                    return;
                FWanted.fetch_sub(1, std::memory_order_relaxed);
                task = FTask;
            }
            if (task)
                (*task)();
        }
    }

    std::mutex FLock;
    std::condition_variable FWake;
    std::vector<std::thread> FThreads;
    std::shared_ptr<const std::function<void()>> FTask;
    std::uint64_t FOffer = 0;
    std::atomic<int> FWanted{0};
    int FSleeping = 0;
    bool FStop = false;
};

} // namespace

int IsmHelperThreadCount()
{
    return TIsmWorkers::Instance().HelperCount();
}

// Every thread takes chunks until none is left. The caller waits only for helpers that have
// started: one that comes later finds the loop closed and does nothing, so a busy machine costs
// no waiting for threads that are not running.
void IsmParallelFor(int ACount, int AStride, int AThreads, const std::function<bool(int)> &AProc)
{
    if (ACount <= 0)
        return;
    const int stride = std::max(AStride, 1);
    const int chunks = (ACount + stride - 1) / stride;
    int threads = AThreads > 0 ? AThreads : IsmCoreCount();
    threads = std::min(threads, chunks);
    auto state = std::make_shared<TIsmLoopState>();
    const std::function<bool(int)> *proc = &AProc;
    std::uint64_t offer = 0;
    if (threads > 1) {
        offer = TIsmWorkers::Instance().Post(
            [state, proc, ACount, stride]() {
                {
                    const std::lock_guard<std::mutex> lock(state->Lock);
                    if (state->Closed)
                        return;
                    ++state->Running;
                }
                try {
                    IsmLoopWork(*state, ACount, stride, true, *proc);
                } catch (...) {
                    const std::lock_guard<std::mutex> lock(state->Lock);
                    if (!state->Error)
                        state->Error = std::current_exception();
                    state->Broken = true;
                }
                const std::lock_guard<std::mutex> lock(state->Lock);
                if (--state->Running == 0)
                    state->Idle.notify_all();
            },
            threads - 1);
    }
    std::exception_ptr error;
    try {
        IsmLoopWork(*state, ACount, stride, false, AProc);
    } catch (...) {
        error = std::current_exception();
        state->Broken = true;
    }
    // Every chunk is taken: a helper not yet on its way has nothing to come for.
    if (offer != 0)
        TIsmWorkers::Instance().Withdraw(offer);
    std::unique_lock<std::mutex> lock(state->Lock);
    state->Closed = true;
    state->Idle.wait(lock, [&] { return state->Running == 0; });
    if (!error)
        error = state->Error;
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
}

namespace {

// Even-odd rule on cell centres; cells on the outline count as inside.
bool IsmPointInPolygon(const TIsmPolygon &APoly, const QPoint &AP)
{
    const qsizetype n = APoly.size();
    if (n < 3)
        return false;
    bool inside = false;
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const QPoint a = APoly[i], b = APoly[j];
        if (TIsmMap::PointInLine(a, b, AP))
            return true;
        if ((a.y() > AP.y()) != (b.y() > AP.y())) {
            const double x = a.x() + double(AP.y() - a.y()) * (b.x() - a.x()) / double(b.y() - a.y());
            if (AP.x() < x)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace

// ---- Level ------------------------------------------------------------------------------------

TIsmProject::TIsmProject(int AFloorIndex, int ALevel, bool AIsStairUp)
    : FIsStairUp(AIsStairUp), FMap(std::make_unique<TIsmMap>(1, 1)), FFloor(AFloorIndex), FLevel(ALevel)
{
}

void TIsmProject::SetMap(std::unique_ptr<TIsmMap> AMap)
{
    QV_CHECK(AMap);
    FMap = std::move(AMap);
    FDistanceFields.clear();
    FKnownTracks.clear();
    FDetourMemos.clear();
}

bool TIsmProject::Log(const QString &AText, int APersonIndex)
{
    bool stop = FNeedStop;
    if (OnLog)
        OnLog(this, AText, APersonIndex, stop);
    // A stop asked of the run meanwhile, from the log event or from another thread.
    if (FRunControl && FRunControl->StopRequested())
        stop = true;
    FNeedStop = FNeedStop || stop;
    return !FNeedStop;
}

int TIsmProject::PersonIndex(const TIsmPerson *APerson) const
{
    if (!APerson)
        return -1;
    const int i = APerson->ListIndex();
    return i >= 0 && i < FPersonList.Count() && FPersonList[i] == APerson ? i : -1;
}

void TIsmProject::DoPersonExit(TIsmPerson *APerson)
{
    if (OnPersonExit)
        OnPersonExit(this, APerson, APerson->InVirtual());
    const int index = PersonIndex(APerson);
    QV_CHECK(index >= 0);
    // Nobody keeps walking through a person that is gone.
    for (int i = 0; i < FPersonList.Count(); ++i) {
        TIsmPerson *p = FPersonList[i];
        if (p->GhostPerson() == APerson) {
            p->SetGhostPerson(nullptr);
            Touch(p);
        }
        if (p->CollisionWith() == APerson) {
            p->SetCollisionWith(nullptr);
            Touch(p);
        }
    }
    APerson->SetGhostPerson(nullptr);
    APerson->SetCollisionWith(nullptr);
    FDetourMemos.erase(APerson);
    FLeftPersons.push_back(FPersonList.Take(index));
}

void TIsmProject::CalcClearance()
{
    Log(QStringLiteral("Расчет клиренса"));
    FMap->CalcClearance(true);
}

bool TIsmProject::Prepare()
{
    if (!FPrepared) {
        Log(QStringLiteral("Подготовка"));
        if (OnPrepare) {
            bool ok = true;
            OnPrepare(this, ok);
            if (!ok)
                return false;
        }
        FStepIndex = -1;
        CalcClearance();
        FMap->AdjustClearance(FMinClearance, FExclZoneIndexes);
        FMap->EnableChangeMarks();
        FPrepared = true;
    }
    return SetupPersonsPatency() && CalcTrack();
}

bool TIsmProject::SetupPersonsPatency()
{
    if (FPersonList.Prepared())
        return true;
    for (int i = 0; i < FPersonList.Count(); ++i) {
        TIsmPerson *p = FPersonList[i];
        if (p->Prepared())
            continue;
        // A person handed over from another level may already hold its square.
        if (FMap->PersonAtPoint(p->CurrentPos()) == p)
            FMap->SetupPersonPatency(p, true);
        TIsmPerson *other = nullptr;
        if (!TryPersonPlace(p, p->CurrentPos(), other)) {
            if (other)
                Log(QStringLiteral("Невозможно разместить человека %1. Конфликт с человеком: %2")
                        .arg(p->DispName(), other->DispName()),
                    i);
            else
                Log(QStringLiteral("Невозможно разместить человека %1. Занято на другом уровне")
                        .arg(p->DispName()),
                    i);
            return false;
        }
        FMap->SetupPersonPatency(p, false);
        Log(QStringLiteral("Первичное размещение на этаже"), i);
    }
    return true;
}

void TIsmProject::CalcTrackForPerson(TIsmPerson *APerson, bool AUsePatency)
{
    APerson->Track().clear();
    SearchTrack(*FMap, APerson, APerson->CurrentPos(), nullptr, &APerson->EndPointList(), TIsmRect{},
                AUsePatency, APerson->Track(), nullptr);
    APerson->SetCurrentPosIndex(0);
}

bool TIsmProject::SearchTrack(const TIsmMap &AMap, const TIsmPerson *APerson, const QPoint &AStart,
                              const QPoint *ATarget, const TPointList *AEnds, const TIsmRect &AScope,
                              bool AUsePatency, TPointList &ATrack, TIsmRect *ARead) const
{
    std::optional<TAStar> search;
    if (ATarget)
        search.emplace(&AMap, AStart, *ATarget, APerson->Size(), APerson->NeedRamp(), AUsePatency);
    else
        search.emplace(&AMap, AStart, AEnds, APerson, AUsePatency);
    if (!ATarget && AScope.IsEmpty() && &AMap == FMap.get())
        for (const auto &field : FDistanceFields)
            if (field.first == *AEnds) {
                search->UseDistanceField(&field.second);
                break;
            }
    search->Scope = AScope;
    const bool found = search->AlgoAStar();
    if (ARead)
        *ARead = search->ReadBounds();
    if (!found)
        return false;
    search->ResultList(ATrack, 0);
    return true;
}

std::size_t TIsmProject::TTrackKeyHash::operator()(const TTrackKey &AKey) const
{
    std::uint64_t h = std::uint32_t(AKey.Start.x());
    h = h * 1000003u + std::uint32_t(AKey.Start.y());
    h = h * 1000003u + std::uint32_t(AKey.Size) * 2u + (AKey.NeedRamp ? 1u : 0u);
    h = h * 1000003u + std::uint32_t(AKey.Ends);
    return std::size_t(h ^ (h >> 29));
}

TIsmProject::TTrackKey TIsmProject::TrackKeyOf(const TIsmPerson *APerson)
{
    const TPointList &ends = APerson->EndPointList();
    int e = 0;
    while (e < int(FKnownEnds.size()) && !(FKnownEnds[std::size_t(e)] == ends))
        ++e;
    if (e == int(FKnownEnds.size()))
        FKnownEnds.push_back(ends);
    return TTrackKey{APerson->CurrentPos(), APerson->Size(), APerson->NeedRamp(), e};
}

bool TIsmProject::CalcTrack()
{
    if (FPersonList.Prepared())
        return true;
    Log(QStringLiteral("Расчет путей"));
    std::vector<TIsmPerson *> todo;
    for (int i = 0; i < FPersonList.Count(); ++i)
        if (!FPersonList[i]->Prepared())
            todo.push_back(FPersonList[i]);
    // Persons with the same end cells share one estimate field; with many end cells it costs as
    // much as a search.
    for (const TIsmPerson *p : todo) {
        const TPointList &ends = p->EndPointList();
        if (ends.size() <= 16 || std::any_of(FDistanceFields.begin(), FDistanceFields.end(),
                                             [&](const auto &field) { return field.first == ends; }))
            continue;
        FDistanceFields.emplace_back(ends, TAStar::WholeGridDistanceField(FMap.get(), ends));
    }
    // A search is deterministic: a person whose search would read the same gets the track found
    // before, kept from an earlier call or searched by an earlier person of this one.
    if (FKnownTracksMark != FMap->LayoutMark()) {
        FKnownTracks.clear();
        FKnownTracksMark = FMap->LayoutMark();
    }
    const int n = int(todo.size());
    std::vector<TTrackKey> keys(static_cast<std::size_t>(n));
    std::vector<const TPointList *> known(std::size_t(n), nullptr);
    std::vector<int> first(std::size_t(n), -1); // an earlier person of this call with the same key
    std::vector<char> repeated(std::size_t(n), 0);
    {
        std::unordered_map<TTrackKey, int, TTrackKeyHash> firstOf;
        for (int i = 0; i < n; ++i) {
            keys[std::size_t(i)] = TrackKeyOf(todo[std::size_t(i)]);
            const auto it = FKnownTracks.find(keys[std::size_t(i)]);
            if (it != FKnownTracks.end() && it->second.Kept) {
                known[std::size_t(i)] = &it->second.Track;
                continue;
            }
            const auto [at, added] = firstOf.emplace(keys[std::size_t(i)], i);
            if (!added) {
                first[std::size_t(i)] = at->second;
                repeated[std::size_t(at->second)] = 1;
            }
        }
    }
    std::unique_ptr<std::atomic<bool>[]> searched(new std::atomic<bool>[std::size_t(n)]);
    for (int i = 0; i < n; ++i)
        searched[std::size_t(i)].store(false, std::memory_order_relaxed);
    std::atomic<int> notFound{0};
    std::mutex lock;
    std::vector<const TIsmPerson *> lost;
    IsmParallelFor(n, std::max(n / 20, 10), FThreadCount, [&](int i) {
        TIsmPerson *p = todo[std::size_t(i)];
        const int f = first[std::size_t(i)];
        if (known[std::size_t(i)]) {
            p->Track() = *known[std::size_t(i)];
            p->SetCurrentPosIndex(0);
        } else if (f >= 0 && searched[std::size_t(f)].load(std::memory_order_acquire)) {
            p->Track() = todo[std::size_t(f)]->Track();
            p->SetCurrentPosIndex(0);
        } else {
            // The first of its key, or the first one's search is still under way on another thread.
            CalcTrackForPerson(p, false);
            searched[std::size_t(i)].store(true, std::memory_order_release);
        }
        p->SetPrepared(true);
        if (!p->TrackEmpty())
            return true;
        ++notFound;
        const std::lock_guard<std::mutex> guard(lock);
        lost.push_back(p);
        return false;
    });
    for (int i = 0; i < n; ++i) {
        if (known[std::size_t(i)] || first[std::size_t(i)] >= 0 || !searched[std::size_t(i)].load())
            continue;
        const auto [it, added] = FKnownTracks.try_emplace(keys[std::size_t(i)]);
        if (!added || repeated[std::size_t(i)]) {
            it->second.Kept = true;
            it->second.Track = todo[std::size_t(i)]->Track();
        }
    }
    // The messages of the workers are logged here, on the level's own thread, in list order.
    std::sort(lost.begin(), lost.end(),
              [&](const TIsmPerson *a, const TIsmPerson *b) { return PersonIndex(a) < PersonIndex(b); });
    for (const TIsmPerson *p : lost)
        Log(QStringLiteral("Расчет пути для человека %1 (%2 - %3) - Путь не найден!")
                .arg(p->DispName())
                .arg(p->Size())
                .arg(FMap->Clearance(p->CurrentPos().x(), p->CurrentPos().y())),
            LogIndex(p));
    return notFound == 0;
}

bool TIsmProject::NeedRecalcTrack(const TIsmPerson *APerson) const
{
    if (APerson->IsDead())
        return false;
    for (const QPoint &c : APerson->Track())
        if (InClosedRoom(c))
            return true;
    return false;
}

bool TIsmProject::InClosedRoom(const QPoint &ACell) const
{
    const TIsmCell cell = FMap->CellOrEmpty(ACell.x(), ACell.y());
    if (cell.IsRoom()) {
        const int r = ZoneNumber(cell.ZoneIndex());
        if (r < FRoomList.Count() && FRoomList[r]->Closed())
            return true;
    }
    for (int r = 0; r < FRoomList.Count(); ++r) {
        const TIsmRoom *room = FRoomList[r];
        if (room->Closed() && IsmPointInPolygon(room->Bounds(), ACell))
            return true;
    }
    return false;
}

bool TIsmProject::CloseRooms(int AIndex)
{
    bool any = false;
    for (int r = 0; r < FRoomList.Count(); ++r) {
        TIsmRoom *room = FRoomList[r];
        if (!room->Closed() && room->CheckOfp(AIndex)) {
            room->CloseBorder();
            any = true;
        }
    }
    if (!any)
        return false;
    // A closed border changes the zones without marking the blocks.
    FDetourMemos.clear();
    for (int i = 0; i < FPersonList.Count(); ++i) {
        TIsmPerson *p = FPersonList[i];
        if (p->IsDead())
            continue;
        const int s = p->Size();
        const QPoint tl = p->CurrentPos();
        if (InClosedRoom(tl) || InClosedRoom(tl + QPoint(s - 1, s - 1)))
            p->Kill();
    }
    bool clearanceDone = false;
    for (int i = 0; i < FPersonList.Count(); ++i) {
        TIsmPerson *p = FPersonList[i];
        if (!NeedRecalcTrack(p))
            continue;
        if (!clearanceDone) {
            FMap->CalcClearance(false);
            clearanceDone = true;
        }
        CalcTrackForPerson(p, false);
        // Without a way the person stays where it is and ends the run stopped.
        if (p->TrackEmpty())
            Log(QStringLiteral("Расчет пути для человека %1 (%2 - %3) - Путь не найден!")
                    .arg(p->DispName())
                    .arg(p->Size())
                    .arg(FMap->Clearance(p->CurrentPos().x(), p->CurrentPos().y())),
                i);
    }
    return true;
}

bool TIsmProject::GetNeedContinue() const
{
    if (!FPrepared || FNeedContinue)
        return true;
    if (FNeedNextLevel && FNextLevel)
        return FNextLevel->GetNeedContinue();
    return false;
}

bool TIsmProject::ReCalculate()
{
    if (FStepIndex < 0)
        return false;
    return Calculate(FStepIndex);
}

bool TIsmProject::Calculate(int AToStepIndex)
{
    const bool newStep = AToStepIndex < 0 || AToStepIndex > FStepIndex;
    bool repeat = !newStep && !FPersonList.Prepared();
    if (!FNeedStop && !Prepare())
        FNeedStop = true;
    // The level below is asked to catch up at nearly every move onto a flight, and mostly has
    // nothing to do: the line is built only when it is written.
    if (!FNeedStop && (FStepIndex < 0 || repeat || newStep)) {
        const QString till =
            AToStepIndex < 0 ? QStringLiteral("(до конца)")
                             : QStringLiteral("(до ") + QString::number(AToStepIndex) + QStringLiteral(")");
        Log((FStepIndex < 0 ? QStringLiteral("Начало расчета ") : QStringLiteral("Продолжение расчета ")) +
            till);
    }
    FNeedContinue = true;
    while (!FNeedStop && GetNeedContinue() && (AToStepIndex < 0 || FStepIndex < AToStepIndex || repeat)) {
        if (newStep) {
            if (FRunControl) {
                TProgressData progress;
                progress.Iteration = FStepIndex + 1;
                progress.ModelTimeSeconds = FStepIndex + 1;
                FRunControl->ReportProgress(progress);
            }
            Log(QStringLiteral("Новая итерация"));
            CloseRooms(FStepIndex + 1);
        } else {
            Log(QStringLiteral("Повтор итерации"));
        }
        FNeedContinue = NextStep(newStep);
        repeat = false;
    }
    bool result = false;
    const bool ended = newStep && !FNeedStop && !GetNeedContinue();
    if (!FNeedStop) {
        if (ended)
            Log(QStringLiteral("Расчет завершен"));
        if (AToStepIndex > FStepIndex)
            FStepIndex = AToStepIndex;
        result = !FNeedStop;
    }
    // A level brought up to a step for the level above (AToStepIndex >= 0) may go quiet while its
    // persons wait for room on the level below; it keeps them, and their squares, until its own
    // run to the end. Whoever is still on the level then has not got out, and the log says why.
    if ((ended && AToStepIndex < 0) || FNeedStop) {
        for (int i = 0; i < FPersonList.Count(); ++i) {
            const TIsmPerson *p = FPersonList[i];
            if (!p->InEnd())
                Log(QStringLiteral("Человек %1 не эвакуирован: %2").arg(p->DispName(), NotOutReason(p)), i);
        }
        for (int i = FPersonList.Count() - 1; i >= 0; --i) {
            TIsmPerson *p = FPersonList[i];
            if (!p->InEnd())
                DoPersonExit(p);
        }
    }
    return result;
}

QString TIsmProject::NotOutReason(const TIsmPerson *APerson) const
{
    if (FNeedStop)
        return QStringLiteral("расчет уровня прерван");
    if (APerson->IsDead())
        return QStringLiteral("помещение заблокировано опасными факторами пожара");
    if (APerson->TrackEmpty())
        return QStringLiteral("путь к выходу не найден");
    return QStringLiteral("движение остановилось, путь занят другими людьми");
}

void TIsmProject::GiveUpGhost(TIsmPerson *APerson, bool AShortText)
{
    TIsmPerson *ghost = APerson->GhostPerson();
    APerson->SetGhostPerson(nullptr);
    Touch(APerson);
    Touch(ghost);
    if (!ghost || ghost->IsGhost())
        return;
    if (AShortText)
        Log(QStringLiteral("Конец коллизии с ") + APerson->DispName(), LogIndex(ghost));
    else
        Log(QStringLiteral("Конец коллизии: ") + ghost->DispName() + QStringLiteral(" - ") +
                APerson->DispName(),
            LogIndex(ghost));
}

bool TIsmProject::NextStep(bool ANewStep)
{
    // Detours worked out ahead belong to this call: the helpers are done when it returns.
    struct TDrain {
        TIsmProject *Level;
        ~TDrain()
        {
            Level->CloseDetourReading(true);
            Level->FDetourJobs.clear();
        }
    } drain{this};
    bool change = false;
    if (ANewStep) {
        ++FStepIndex;
        FDoorList.InitQ();
        FNeedNextLevel = false;
    }
    std::vector<TIsmPerson *> active;
    for (int i = 0; i < FPersonList.Count(); ++i) {
        TIsmPerson *p = FPersonList[i];
        if (ANewStep) {
            p->SetSpeed(0);
            p->StepStatus().NewStep();
            p->SetCanRecalcWay(true);
            p->SetCanOutDoor(true);
        }
        // A person left without a way waits where it is; it does not keep the run going.
        if (!p->IsDead() && p->TrackEmpty()) {
            if (ANewStep)
                p->HistoryAdd(FStepIndex);
            continue;
        }
        if (p->StepStatus().IsComplete()) {
            if (ANewStep) {
                p->HistoryAdd(FStepIndex);
                change = true;
            }
        } else {
            active.push_back(p);
        }
    }
    if (active.empty())
        return change;
    if (ANewStep) {
        IsmParallelFor(int(active.size()), 10, FThreadCount, [&](int i) {
            TIsmPerson *p = active[std::size_t(i)];
            if (PersonActive(p) && p->CurrentPosIndex() + 1 < p->Track().size())
                CalcLocalDensity(p);
            return true;
        });
    }
    TStepRemainComparer::Sort(active);
    BeginStepLoop(active, ANewStep);
    struct TEnd {
        TIsmProject *Level;
        ~TEnd() { Level->EndStepLoop(); }
    } end{this};

    // A loop that cannot settle would be a fault of the collision rules; it is cut off rather
    // than hanging the run.
    const std::size_t maxRounds = active.size() * 8 + 100;
    std::size_t rounds = 0;
    bool flag = true;
    while (flag && rounds++ < maxRounds) {
        // A. Moves, in passes over the list until nobody moves. A pass visits the persons in list
        // order, as if it went over all of them: the others are those blocked as before, whom a
        // visit would not change. Persons done for the step leave the list.
        do {
            flag = false;
            StartPass();
            int i = -1;
            while ((i = NextInPass()) >= 0) {
                TIsmPerson *p = active[std::size_t(i)];
                TActiveSlot &slot = FSlots[std::size_t(i)];
                int count = 0;
                if (!slot.Stuck || FMap->LastChange(slot.StuckTarget) > slot.StuckMark ||
                    !(MoveKeyOf(p) == slot.StuckKey)) {
                    TIsmPerson *const collision = p->CollisionWith();
                    count = MovePersonStep(p, slot.Stuck);
                    if (p->CollisionWith() != collision)
                        CollisionChanged(p);
                    if (slot.Stuck) {
                        slot.StuckMark = FMap->ChangeMark();
                        slot.StuckTarget = p->Bounds(p->Track()[p->CurrentPosIndex() + 1]);
                        slot.StuckKey = MoveKeyOf(p);
                    }
                }
                if (count > 0) {
                    if (OnLog)
                        Log(QStringLiteral("Движение человека на ") + QString::number(count) +
                                QStringLiteral(" позиций"),
                            LogIndex(p));
                    flag = true;
                    change = true;
                    p->SetCanRecalcWay(true);
                    FDetourFrom = std::min(FDetourFrom, i);
                }
                bool remove = false;
                if (p->StepStatus().IsComplete() || !p->CanOutDoor()) {
                    flag = true;
                    change = true;
                    TIsmPerson *ghost = p->GhostPerson();
                    if (ghost && ghost != p->CollisionWith() && !p->IsCollision(ghost))
                        GiveUpGhost(p, false);
                    p->HistoryAdd(FStepIndex);
                    if (!p->CanOutDoor()) {
                        Log(QStringLiteral("Человек не может выйти из двери"), LogIndex(p));
                        p->StepStatus().Init(0);
                    }
                    remove = true;
                } else if (!PersonActive(p)) {
                    remove = true;
                    if (p->GhostPerson())
                        GiveUpGhost(p, false);
                }
                if (remove) {
                    active[std::size_t(i)] = nullptr;
                    p->SetStepSlot(-1);
                }
                if (p->InEnd()) {
                    Log(p->InVirtual() ? QStringLiteral("Человек вышел с этажа")
                                       : QStringLiteral("Эвакуация завершена"),
                        LogIndex(p));
                    for (TIsmPerson *q : GhostedPersons())
                        if (q != p && q->GhostPerson() == p)
                            GiveUpGhost(q, false);
                    DoPersonExit(p);
                }
                AfterVisit(i, remove);
            }
        } while (flag && !FNeedStop);
        if (FNeedStop)
            break;

        // B. One local detour.
        if (TryDetours(active)) {
            flag = true;
            continue;
        }

        // C. Collisions that are over.
        for (TIsmPerson *p : GhostedPersons()) {
            TIsmPerson *ghost = p->GhostPerson();
            if (ghost && !p->IsCollision(ghost)) {
                flag = true;
                GiveUpGhost(p, true);
            }
        }
        // D. Collisions that start: the one who is further along walks through the other. Only
        // persons blocking each other in a ring of two or three can start one.
        for (TIsmPerson *p : CollisionRings()) {
            if (p->IsGhost() || p->GhostPerson() || !p->HasCollision() || !p->IsForwardCollisionPerson())
                continue;
            TIsmPerson *c = p->CollisionWith();
            int r = 1;
            if (c->IsForwardCollisionPerson()) {
                auto cmp = [](double a, double b) { return IsmSameValue(a, b) ? 0 : (a < b ? -1 : 1); };
                r = -cmp(p->CollisionLength(nullptr) + p->Size(), c->CollisionLength(nullptr) + c->Size());
                if (r == 0)
                    r = -cmp(p->Size(), c->Size());
                if (r == 0)
                    r = cmp(p->StepStatus().StepRemain * p->Speed(), c->StepStatus().StepRemain * c->Speed());
            }
            if (r >= 0) {
                if (!c->IsGhost())
                    Log(QStringLiteral("Начало коллизии: %1(!) - %2").arg(c->DispName(), p->DispName()),
                        LogIndex(c));
                p->SetGhostPerson(c);
                FGhosted.push_back(p->StepSlot());
                Touch(p);
                Touch(c);
                flag = true;
            }
        }
        DrainChanges();
    }

    for (TIsmPerson *p : active) {
        if (!p)
            continue;
        if (p->CollisionWith())
            Log(QStringLiteral("Обнуление хода для человека из-за человека ") +
                    p->CollisionWith()->DispName(),
                LogIndex(p));
        else
            Log(QStringLiteral("Обнуление хода для человека"), LogIndex(p));
        p->HistoryAdd(FStepIndex);
        if (p->StepStatus().StepRemain > 0)
            p->StepStatus().Init(0);
    }
    return change;
}

// ---- Bookkeeping of the step loop ------------------------------------------------------------

// The step loop visits only the persons a visit could change. A person whose first move failed
// on this level alone watches the blocks of the cells it wanted and is woken when somebody comes
// or goes there; one whose state another person changed (a ghost given or given up, a detour,
// a person leaving) is woken directly. Everybody else is visited in every pass.
void TIsmProject::BeginStepLoop(std::vector<TIsmPerson *> &AActive, bool ADensityNew)
{
    FActive = &AActive;
    const std::size_t n = AActive.size();
    for (int i = 0; i < FPersonList.Count(); ++i)
        FPersonList[i]->SetStepSlot(-1);
    FSlots.assign(n, TActiveSlot{});
    FQueuedPass.assign(n, 0);
    FQueuedNext.assign(n, 1);
    FPassGen = 0;
    FNext.resize(n);
    FGhosted.clear();
    FRings.clear();
    FInRings.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        FNext[i] = int(i);
        AActive[i]->SetStepSlot(int(i));
    }
    for (std::size_t i = 0; i < n; ++i) {
        TIsmPerson *p = AActive[i];
        if (p->GhostPerson())
            FGhosted.push_back(int(i));
        CollisionChanged(p);
        // The densities of a new step were worked out just now.
        if (ADensityNew && PersonActive(p) && p->CurrentPosIndex() + 1 < p->Track().size())
            NoteDensity(p);
    }
    FTouched.clear();
    FChangeLog.clear();
    for (const std::uint32_t b : FWatchedBlocks)
        if (b < FWatchers.size())
            FWatchers[b].clear();
    FWatchedBlocks.clear();
    FWatchers.resize(FMap->BlockCount());
    FMap->SetChangeLog(&FChangeLog);
    FCurrent = -1;
    FDetourFrom = 0;
}

void TIsmProject::EndStepLoop()
{
    FMap->SetChangeLog(nullptr);
    for (TIsmPerson *p : *FActive)
        if (p)
            p->SetStepSlot(-1);
    FActive = nullptr;
}

void TIsmProject::Wake(int ASlot)
{
    if (ASlot < 0 || !(*FActive)[std::size_t(ASlot)])
        return;
    if (FCurrent >= 0 && ASlot > FCurrent) {
        if (FQueuedPass[std::size_t(ASlot)] != FPassGen) {
            FQueuedPass[std::size_t(ASlot)] = FPassGen;
            FPass.push_back(ASlot);
            std::push_heap(FPass.begin(), FPass.end(), std::greater<int>());
        }
    } else if (!FQueuedNext[std::size_t(ASlot)]) {
        FQueuedNext[std::size_t(ASlot)] = 1;
        FNext.push_back(ASlot);
    }
}

void TIsmProject::StartPass()
{
    DrainChanges();
    ++FPassGen;
    FPass.clear();
    for (const int s : FNext) {
        FQueuedNext[std::size_t(s)] = 0;
        if ((*FActive)[std::size_t(s)] && FQueuedPass[std::size_t(s)] != FPassGen) {
            FQueuedPass[std::size_t(s)] = FPassGen;
            FPass.push_back(s);
        }
    }
    FNext.clear();
    if (FVisitEveryone) {
        FPass.clear();
        for (std::size_t i = 0; i < FActive->size(); ++i)
            if ((*FActive)[i]) {
                FQueuedPass[i] = FPassGen;
                FPass.push_back(int(i));
            }
    }
    std::make_heap(FPass.begin(), FPass.end(), std::greater<int>());
}

int TIsmProject::NextInPass()
{
    while (!FPass.empty()) {
        std::pop_heap(FPass.begin(), FPass.end(), std::greater<int>());
        const int s = FPass.back();
        FPass.pop_back();
        if ((*FActive)[std::size_t(s)]) {
            FCurrent = s;
            return s;
        }
    }
    FCurrent = -1;
    return -1;
}

void TIsmProject::AfterVisit(int ASlot, bool ARemoved)
{
    if (!ARemoved) {
        TActiveSlot &slot = FSlots[std::size_t(ASlot)];
        // Without change marks nobody can wait for a change.
        if (slot.Stuck && !FWatchers.empty()) {
            // Watches the blocks of the cells it wants until somebody comes or goes there.
            const std::uint32_t gen = ++slot.WatchGen;
            FMap->ForBlocks(slot.StuckTarget, [&](std::uint32_t b) {
                if (FWatchers[b].empty())
                    FWatchedBlocks.push_back(b);
                FWatchers[b].push_back({ASlot, gen});
            });
        } else {
            Wake(ASlot); // into the next pass
        }
    }
    DrainChanges();
}

void TIsmProject::DrainChanges()
{
    for (TIsmPerson *p : FTouched)
        Wake(p->StepSlot());
    FTouched.clear();
    if (FChangeLog.empty())
        return;
    for (const std::uint32_t b : FChangeLog) {
        if (b == TIsmMap::kAllBlocks) {
            for (std::size_t s = 0; s < FActive->size(); ++s)
                Wake(int(s));
            continue;
        }
        for (const auto &[s, gen] : FWatchers[b])
            if (FSlots[std::size_t(s)].Stuck && FSlots[std::size_t(s)].WatchGen == gen)
                Wake(s);
        FWatchers[b].clear();
    }
    FChangeLog.clear();
}

void TIsmProject::Touch(TIsmPerson *APerson)
{
    if (!FActive || !APerson)
        return;
    FTouched.push_back(APerson);
    // A person given up as a ghost may take a detour again.
    if (APerson->StepSlot() >= 0)
        FDetourFrom = std::min(FDetourFrom, APerson->StepSlot());
}

// Rings are made and broken only by a change of whom a person is blocked by, and every ring
// through a person is found by following those links from it.
void TIsmProject::CollisionChanged(const TIsmPerson *APerson)
{
    const TIsmPerson *q = APerson;
    for (int k = 0; k < 3 && q; ++k, q = q->CollisionWith()) {
        const int s = q->StepSlot();
        if (s >= 0 && !FInRings[std::size_t(s)]) {
            FInRings[std::size_t(s)] = 1;
            FRings.push_back(s);
        }
    }
}

void TIsmProject::NoteDensity(const TIsmPerson *APerson)
{
    TActiveSlot &slot = FSlots[std::size_t(APerson->StepSlot())];
    slot.DensityKnown = true;
    slot.DensityPos = APerson->CurrentPos();
    slot.DensityDir = NextDirection(APerson);
    slot.DensityMark = FMap->ChangeMark();
}

// Most detours keep the person's place and direction; its density stays as it was while nobody
// came or went in its band.
void TIsmProject::UpdateDensity(TIsmPerson *APerson, const TDetour &ADetour)
{
    TActiveSlot &slot = FSlots[std::size_t(APerson->StepSlot())];
    const QPoint pos = APerson->CurrentPos();
    const TIsmDirection dir = NextDirection(APerson);
    const std::uint64_t changed = FMap->LastChange(StreamBounds(APerson));
    if (slot.DensityKnown && slot.DensityPos == pos && slot.DensityDir == dir && changed <= slot.DensityMark)
        return;
    // The one worked out with the detour's input, as long as the band is as it was then.
    if (ADetour.DensityKnown && ADetour.DensityPos == pos && ADetour.DensityDir == dir &&
        changed <= ADetour.Mark) {
        APerson->SetDensity(ADetour.Density);
        slot.DensityKnown = true;
        slot.DensityPos = pos;
        slot.DensityDir = dir;
        slot.DensityMark = ADetour.Mark;
        return;
    }
    CalcLocalDensity(APerson);
    NoteDensity(APerson);
}

const std::vector<TIsmPerson *> &TIsmProject::EveryoneListed()
{
    FListed.clear();
    for (TIsmPerson *p : *FActive)
        if (p)
            FListed.push_back(p);
    return FListed;
}

// The persons of ASlots still in the step that AKeep keeps, in list order; ASlots keeps only them.
template <typename TKeep>
const std::vector<TIsmPerson *> &TIsmProject::ListSlots(std::vector<int> &ASlots, TKeep &&AKeep)
{
    if (FVisitEveryone)
        return EveryoneListed();
    std::sort(ASlots.begin(), ASlots.end());
    ASlots.erase(std::unique(ASlots.begin(), ASlots.end()), ASlots.end());
    FListed.clear();
    std::size_t kept = 0;
    for (const int s : ASlots) {
        TIsmPerson *p = (*FActive)[std::size_t(s)];
        if (!p || !AKeep(s, p))
            continue;
        ASlots[kept++] = s;
        FListed.push_back(p);
    }
    ASlots.resize(kept);
    return FListed;
}

const std::vector<TIsmPerson *> &TIsmProject::GhostedPersons()
{
    return ListSlots(FGhosted, [](int, const TIsmPerson *p) { return p->GhostPerson() != nullptr; });
}

const std::vector<TIsmPerson *> &TIsmProject::CollisionRings()
{
    return ListSlots(FRings, [this](int s, const TIsmPerson *p) {
        const TIsmPerson *c = p->CollisionWith();
        const TIsmPerson *cc = c ? c->CollisionWith() : nullptr;
        if (cc && (cc == p || cc->CollisionWith() == p))
            return true;
        FInRings[std::size_t(s)] = 0;
        return false;
    });
}

TIsmDirection TIsmProject::GetDirection(const QPoint &ACurrent, const QPoint &ANext)
{
    const int dx = Sign(ANext.x() - ACurrent.x());
    const int dy = Sign(ANext.y() - ACurrent.y());
    if (dx == 0 && dy == 0)
        return TIsmDirection::drNone;
    if (dx == 0)
        return dy < 0 ? TIsmDirection::drUp : TIsmDirection::drDown;
    if (dy == 0)
        return dx < 0 ? TIsmDirection::drLeft : TIsmDirection::drRight;
    if (dx < 0)
        return dy < 0 ? TIsmDirection::drLeftUp : TIsmDirection::drLeftDown;
    return dy < 0 ? TIsmDirection::drRightUp : TIsmDirection::drRightDown;
}

// ---- Persons ----------------------------------------------------------------------------------

TIsmPerson *TIsmProject::AddPerson(std::unique_ptr<TIsmPerson> APerson)
{
    QV_CHECK(APerson);
    TIsmPerson *p = APerson.get();
    p->EndPointList().clear();
    bool safeTaken = false;
    for (const TIsmPoint &pt : FEndPointList) {
        if (!pt.IsBorder(p->Size()))
            continue;
        const TIsmCell cell = FMap->CellOrEmpty(pt.X, pt.Y);
        if (p->SafeZoneIndex() < 0 && cell.IsSafe()) {
            p->EndPointList().append(pt.AsPoint());
            safeTaken = true;
        } else if (p->SafeZoneIndex() >= 0 && cell.ZoneIndex() == p->SafeZoneIndex()) {
            p->EndPointList().append(pt.AsPoint());
            safeTaken = true;
        } else if (cell.IsStair() || cell.IsRamp()) {
            if (safeTaken)
                break;
            if (p->NeedRamp() ? cell.IsRamp() : FStairList.IsStair(cell.ZoneIndex()))
                p->EndPointList().append(pt.AsPoint());
        }
    }
    if (p->EndPointList().isEmpty())
        return nullptr;
    return FPersonList.Add(std::move(APerson));
}

TIsmPerson *TIsmProject::AddPersonFrom(const TIsmProject *AIsm, const TIsmPerson *APerson)
{
    auto p = std::make_unique<TIsmPerson>(APerson->XqIndex());
    p->SetName(APerson->Name());
    p->StepStatus() = APerson->StepStatus();
    p->SetMMGroup(APerson->MMGroup());
    p->SetSize(APerson->Size());
    p->SetSizeChanged(APerson->SizeChanged());
    p->SetSquareProj(APerson->SquareProj());
    p->SetSquareProjCell(APerson->SquareProjCell());
    p->SetSafeZoneIndex(APerson->SafeZoneIndex());
    p->SetCurrentPos(APerson->CurrentPos() + AIsm->Map().Offset() - FMap->Offset());
    TIsmPerson *added = AddPerson(std::move(p));
    // The square is taken at once: the level it came from asks this one whether its next person
    // may step onto the same flight cells before this level has placed the first.
    if (added && FPrepared) {
        const TIsmRect b = added->Bounds();
        bool free = true;
        for (int x = b.Left; x <= b.Right && free; ++x)
            for (int y = b.Top; y <= b.Bottom && free; ++y)
                free = FMap->IsCellIndexValid(x, y) && FMap->PatencyClearance(x, y) != 0;
        if (free)
            FMap->SetupPersonPatency(added, false);
    }
    return added;
}

bool TIsmProject::GetPatencyCell(int AX, int AY, bool &AOtherLevel)
{
    AOtherLevel = false;
    const TIsmCell cell = FMap->Items(AX, AY);
    if (cell.IsSafe())
        return true;
    if (!cell.IsPatency())
        return false;
    if (TIsmProject *next = GetNextLevel(AX, AY)) {
        AOtherLevel = true;
        FNeedNextLevel = true;
        return next->GetPatencyCell(this, AX, AY);
    }
    return true;
}

bool TIsmProject::GetPatencyCell(const TIsmProject *ASrcIsm, int ASrcX, int ASrcY)
{
    const QPoint p = QPoint(ASrcX, ASrcY) + ASrcIsm->Map().Offset() - FMap->Offset();
    // A place beyond this level's grid has nobody standing on it.
    if (!FMap->IsCellIndexValid(p.x(), p.y()))
        return true;
    bool other = false;
    return GetPatencyCell(p.x(), p.y(), other);
}

TIsmProject *TIsmProject::GetNextLevel(int AX, int AY)
{
    const int nl = FStairList.NextLevel(FMap->ZoneIndex(AX, AY));
    if (nl < 0 || !OnNeedCalc)
        return nullptr;
    bool ok = true;
    TIsmProject *level = FNextLevel;
    while (level && level->Level() > nl) {
        OnNeedCalc(this, level, FStepIndex, ok);
        if (!ok) {
            FNeedStop = true;
            return nullptr;
        }
        level = level->NextLevel();
    }
    if (!level)
        return nullptr;
    OnNeedCalc(this, level, FStepIndex, ok);
    if (!ok)
        FNeedStop = true;
    return level;
}

bool TIsmProject::TryPersonPlace(TIsmPerson *APerson, const QPoint &APos, TIsmPerson *&APersonCollision)
{
    APersonCollision = nullptr;
    const TIsmRect target = APerson->Bounds(APos);
    const TIsmRect current = APerson->Bounds();
    const bool skipCurrent = APos != APerson->CurrentPos();
    for (int x = target.Left; x <= target.Right; ++x) {
        for (int y = target.Top; y <= target.Bottom; ++y) {
            if (skipCurrent && current.Contains(x, y)) {
                // The level below does not see a person standing on a flight down to it and may
                // walk in under it meanwhile; the place it will arrive at must be free there.
                if (!FStairList.IsVirtual(FMap->ZoneIndex(x, y)))
                    continue;
                TIsmProject *next = GetNextLevel(x, y);
                if (!next)
                    continue;
                FNeedNextLevel = true;
                if (next->GetPatencyCell(this, x, y))
                    continue;
                Log(QStringLiteral("Занято на другом этаже"), LogIndex(APerson));
                return false;
            }
            bool other = false;
            if (GetPatencyCell(x, y, other))
                continue;
            if (other) {
                Log(QStringLiteral("Занято на другом этаже"), LogIndex(APerson));
                return false;
            }
            TIsmPerson *p = FMap->PersonAtPoint(QPoint(x, y));
            if (p && p == APerson->GhostPerson())
                continue;
            APersonCollision = p;
            return false;
        }
    }
    return true;
}

bool TIsmProject::TryPersonPlace(TIsmPerson *APerson, const QPoint &APos)
{
    const TIsmRect target = APerson->Bounds(APos);
    for (int x = target.Left; x <= target.Right; ++x) {
        for (int y = target.Top; y <= target.Bottom; ++y) {
            bool other = false;
            if (!GetPatencyCell(x, y, other)) {
                if (other)
                    Log(QStringLiteral("Занято на другом этаже"), LogIndex(APerson));
                return false;
            }
        }
    }
    return true;
}

int TIsmProject::IsPersonInDoor(const TIsmPerson *APerson, const QPoint &APos) const
{
    if (!APerson)
        return -1;
    for (int k = 0; k < APerson->Size(); ++k) {
        const TIsmCell c = FMap->CellOrEmpty(APos.x() + k, APos.y() + k);
        if (c.IsDoor())
            return ZoneNumber(c.ZoneIndex());
    }
    return -1;
}

bool TIsmProject::TryPersonInDoor(TIsmPerson *APerson, const QPoint &APos)
{
    if (!APerson || (APerson->DoorIndex() != -1 && APerson->LastZoneIndex() != 0))
        return false;
    const int current = APerson->DoorIndex() >= 0 ? DoorZone(APerson->DoorIndex()) : -1;
    for (int k = 0; k < APerson->Size(); ++k) {
        const TIsmCell c = FMap->CellOrEmpty(APos.x() + k, APos.y() + k);
        if (!c.IsDoor() || c.ZoneIndex() == current)
            continue;
        APerson->SetDoorIndex(std::int16_t(ZoneNumber(c.ZoneIndex())));
        const QPoint from = APerson->CurrentPos() + QPoint(k, k);
        APerson->SetLastZoneIndex(FMap->ZoneIndex(from.x(), from.y()));
        return true;
    }
    return false;
}

bool TIsmProject::TryPersonOutDoor(TIsmPerson *APerson, const QPoint &APos)
{
    if (!APerson || APerson->DoorIndex() < 0 || APerson->LastZoneIndex() == 0)
        return true;
    const int door = DoorZone(APerson->DoorIndex());
    for (int k = 0; k < APerson->Size(); ++k) {
        const int z = FMap->ZoneIndex(APos.x() + k, APos.y() + k);
        if (z == door || z == APerson->LastZoneIndex())
            continue;
        QV_CHECK(APerson->DoorIndex() < FDoorList.Count());
        if (!FDoorList[APerson->DoorIndex()]->LetoutPerson(APerson, z))
            return false;
        APerson->SetLastZoneIndex(0);
        return true;
    }
    return true;
}

bool TIsmProject::IsPersonInEnd(const TIsmPerson *APerson, int AIndex) const
{
    // A person without a track has no end to be in.
    if (APerson->TrackEmpty())
        return false;
    const int i = AIndex < 0 ? APerson->CurrentPosIndex() : AIndex;
    return i >= APerson->Track().size() - 1;
}

bool TIsmProject::IsPersonInVirtual(const TIsmPerson *APerson, int AIndex) const
{
    if (AIndex >= APerson->Track().size())
        return false;
    const QPoint c = AIndex < 0 ? APerson->CurrentPos() : APerson->Track()[AIndex];
    return FStairList.IsVirtual(FMap->ZoneIndex(c.x(), c.y()));
}

bool TIsmProject::PersonActive(const TIsmPerson *APerson) const
{
    return APerson->Prepared() && !APerson->IsDead() && !APerson->InEnd();
}

// ---- Movement ---------------------------------------------------------------------------------

TIsmFloorType TIsmProject::FloorTypeOfCell(const QPoint &ACell) const
{
    const TIsmCell c = FMap->CellOrEmpty(ACell.x(), ACell.y());
    const bool up = FIsStairUp || FStairList.GoesUp(c.ZoneIndex());
    if (c.IsStair() || c.ZoneIndex() == IsmZone::StairEntry)
        return up ? TIsmFloorType::ftStairUp : TIsmFloorType::ftStairDn;
    if (c.IsRamp()) {
        if (FStairList.IsFlat(c.ZoneIndex()))
            return TIsmFloorType::ftHoriz;
        return up ? TIsmFloorType::ftRampUp : TIsmFloorType::ftRampDn;
    }
    if (c.IsDoor())
        return TIsmFloorType::ftDoor;
    return TIsmFloorType::ftHoriz;
}

TIsmDirection TIsmProject::NextDirection(const TIsmPerson *APerson) const
{
    const int next = APerson->CurrentPosIndex() + 1;
    if (next < 0 || next >= APerson->Track().size())
        return TIsmDirection::drNone;
    return GetDirection(APerson->CurrentPos(), APerson->Track()[next]);
}

void TIsmProject::CalcStepDuration(TIsmPerson *APerson)
{
    const THPointList &points = APerson->History().Points();
    const QPoint c = APerson->CurrentPos();
    const int zone = FMap->ZoneIndex(c.x(), c.y());
    int z0 = 0;
    if (points.size() >= 2) {
        const THPoint &prev = points[points.size() - 2];
        z0 = FMap->ZoneIndex(prev.X, prev.Y);
    }
    if (z0 != zone || APerson->Speed() <= 0)
        APerson->SetSpeed(TIsmTableSpeed::VValue(APerson->MMGroup(), FloorTypeOfCell(c), APerson->Density()) /
                          60.0 / FMeterCountOnCell * FStairList.KV(zone));
    // Where the table has no speed the person stands: a move it can never afford.
    double duration = APerson->Speed() > 0 ? 1.0 / APerson->Speed() : 1e9;
    const int next = APerson->CurrentPosIndex() + 1;
    if (next < APerson->Track().size()) {
        const QPoint n = APerson->Track()[next];
        if (n.x() != c.x() && n.y() != c.y())
            duration *= 1.4142;
    }
    APerson->StepStatus().SetStepDuration(duration);
}

TIsmProject::TMoveKey TIsmProject::MoveKeyOf(const TIsmPerson *APerson)
{
    const TIsmStepStatus &st = APerson->StepStatus();
    return TMoveKey{APerson->CurrentPos(),
                    APerson->CurrentPosIndex(),
                    APerson->Track().size(),
                    APerson->History().Points().size(),
                    APerson->Speed(),
                    APerson->Density(),
                    st.StepRemain,
                    st.StepDuration,
                    APerson->GhostPerson(),
                    APerson->CollisionWith(),
                    APerson->GhostCount(),
                    APerson->DoorIndex(),
                    APerson->LastZoneIndex(),
                    APerson->CanOutDoor(),
                    APerson->InEnd(),
                    APerson->InVirtual(),
                    APerson->IsDead()};
}

int TIsmProject::MovePerson(TIsmPerson *APerson)
{
    bool stuck = false;
    return MovePersonStep(APerson, stuck);
}

int TIsmProject::MovePersonStep(TIsmPerson *APerson, bool &AStuckHere)
{
    AStuckHere = false;
    if (APerson->IsGhost()) {
        APerson->SetCanRecalcWay(false);
        return 0;
    }
    if (APerson->IsDead() || APerson->TrackEmpty())
        return 0;
    TIsmPerson *blocker = nullptr;
    int count = 0;
    TIsmStepStatus &budget = APerson->StepStatus();
    // A person that cannot make its first move keeps its cells as they are: the placement test
    // skips its own square anyway, and most persons in a queue are blocked most of the time.
    // Persons sharing cells with a ghost go the long way, which re-registers those cells.
    if (!APerson->GhostPerson() && !APerson->IsGhost() && !APerson->InVirtual() && !APerson->InEnd() &&
        !budget.IsComplete() && APerson->CanOutDoor() &&
        APerson->CurrentPosIndex() + 1 < APerson->Track().size()) {
        CalcStepDuration(APerson);
        bool stuck = budget.IsComplete();
        if (!stuck) {
            TIsmPerson *other = nullptr;
            stuck = !TryPersonPlace(APerson, APerson->Track()[APerson->CurrentPosIndex() + 1], other);
            blocker = other;
        }
        if (stuck) {
            APerson->SetCollisionWith(blocker);
            APerson->Track().remove(0, APerson->CurrentPosIndex());
            APerson->SetCurrentPosIndex(0);
            // Blocked on this level alone (no flight cell, which would ask another level): the
            // same attempt fails the same way until somebody comes or goes there.
            if (!budget.IsComplete()) {
                const TIsmRect t = APerson->Bounds(APerson->Track()[1]);
                bool local = true;
                for (int x = t.Left; x <= t.Right && local; ++x)
                    for (int y = t.Top; y <= t.Bottom && local; ++y)
                        local = !FStairList.IsVirtual(FMap->ZoneIndex(x, y));
                AStuckHere = local;
            }
            return 0;
        }
        blocker = nullptr;
    }
    FMap->SetupPersonPatency(APerson, true);
    while (!APerson->InVirtual() && !APerson->InEnd() && !budget.IsComplete() && APerson->CanOutDoor()) {
        if (APerson->CurrentPosIndex() + 1 >= APerson->Track().size())
            break;
        CalcStepDuration(APerson);
        if (budget.IsComplete())
            break;
        const QPoint next = APerson->Track()[APerson->CurrentPosIndex() + 1];
        if (!TryPersonPlace(APerson, next, blocker))
            break;
        if (!TryPersonInDoor(APerson, next) && !TryPersonOutDoor(APerson, next)) {
            APerson->SetCanOutDoor(false);
            break;
        }
        ++count;
        const double duration = budget.StepDuration;
        budget.UseStep();
        APerson->SetCurrentPosIndex(APerson->CurrentPosIndex() + 1);
        APerson->SetCurrentPos(next);
        if (APerson->CurrentPosIndex() == APerson->Track().size() - 1) {
            APerson->SetInEnd(true);
            if (IsPersonInVirtual(APerson, -1))
                APerson->SetInVirtual(true);
        }
        APerson->History().AddPoint(next, duration);
    }
    APerson->SetCollisionWith(blocker);
    if (!APerson->InEnd())
        FMap->SetupPersonPatency(APerson, false);
    else if (!APerson->InVirtual())
        budget.Init(0);
    APerson->Track().remove(0, APerson->CurrentPosIndex());
    APerson->SetCurrentPosIndex(0);
    return count;
}

void TIsmProject::FillStreamPoints(const TIsmPerson *APerson, const TIsmPointProc &AProc) const
{
    ForStreamPoints(APerson, AProc);
}

// The band is walked for every person at every step and after every detour: the visitor is
// called directly, not through a std::function.
TIsmProject::TStreamBand TIsmProject::StreamBand(const TIsmPerson *APerson) const
{
    const TIsmDirection d = NextDirection(APerson);
    if (d == TIsmDirection::drNone)
        throw EQvError(QStringLiteral("Direction is none"));
    const int s = APerson->Size();
    const QPoint cur = APerson->CurrentPos();
    const int half = CeilEps(s / 2.0, 0.01) - 1;
    TStreamBand b;
    b.L = FStreamLength;
    b.W = FStreamWidth;
    QPoint &R = b.R, &P = b.P, &S = b.S;
    switch (d) {
    case TIsmDirection::drUp:
        R = {0, -1}, P = {1, 0}, S = cur + QPoint(0, half);
        break;
    case TIsmDirection::drDown:
        R = {0, 1}, P = {1, 0}, S = cur + QPoint(0, s / 2);
        break;
    case TIsmDirection::drLeft:
        R = {-1, 0}, P = {0, 1}, S = cur + QPoint(half, 0);
        break;
    case TIsmDirection::drRight:
        R = {1, 0}, P = {0, 1}, S = cur + QPoint(s / 2, 0);
        break;
    case TIsmDirection::drLeftUp:
        R = {-1, -1}, P = {-1, 1}, S = cur + QPoint(s - 1, 0);
        break;
    case TIsmDirection::drRightUp:
        R = {1, -1}, P = {1, 1}, S = cur;
        break;
    case TIsmDirection::drRightDown:
        R = {1, 1}, P = {-1, 1}, S = cur + QPoint(s - 1, 0);
        break;
    case TIsmDirection::drLeftDown:
        R = {-1, 1}, P = {1, 1}, S = cur;
        break;
    case TIsmDirection::drNone:
        break;
    }
    b.Diagonal = R.x() != 0 && R.y() != 0;
    if (b.Diagonal) {
        b.L = int(Round(b.L / 1.4142));
        b.W = int(Round(b.W / 1.4142));
    }
    // On a diagonal a second ray beside each one closes the gaps between them.
    b.Gap = P.x() == R.x() ? QPoint(P.x(), 0) : QPoint(0, P.y());
    b.H = CeilEps((b.W - s) / 2.0, 0.01) + 1;
    return b;
}

TIsmRect TIsmProject::StreamBounds(const TIsmPerson *APerson) const
{
    const TStreamBand b = StreamBand(APerson);
    TIsmRect r{b.S.x(), b.S.y(), b.S.x(), b.S.y()};
    auto add = [&](const QPoint &q) {
        r.Left = std::min(r.Left, q.x());
        r.Top = std::min(r.Top, q.y());
        r.Right = std::max(r.Right, q.x());
        r.Bottom = std::max(r.Bottom, q.y());
    };
    // The rays start at S - P * (H - 1) ... S + P * (W - H) and run L - 1 cells along R.
    for (const int j : {-(b.H - 1), 0, b.W - b.H})
        for (const int k : {0, std::max(b.L - 1, 0)}) {
            add(b.S + b.P * j + b.R * k);
            if (b.Diagonal)
                add(b.S + b.P * j + b.R * k + b.Gap);
        }
    return r;
}

template <typename TProc> void TIsmProject::ForStreamPoints(const TIsmPerson *APerson, TProc &&AProc) const
{
    const TStreamBand bd = StreamBand(APerson);
    const int L = bd.L, W = bd.W, h = bd.H;
    const QPoint R = bd.R, P = bd.P, S = bd.S, gap = bd.Gap;
    const bool diagonal = bd.Diagonal;
    bool stop = false;
    auto ray = [&](QPoint q) {
        bool any = false;
        for (int k = 0; k < L && !stop; ++k, q += R) {
            if (FMap->IsImpass(q.x(), q.y()))
                break;
            any = true;
            AProc(q.x(), q.y(), stop);
        }
        return any;
    };
    auto band = [&](const QPoint &q) {
        bool any = ray(q);
        if (diagonal && !stop)
            any = ray(q + gap) || any;
        return any;
    };
    for (int j = 0; j < h && !stop; ++j)
        if (!band(S - P * j))
            break;
    for (int j = 1; j <= W - h && !stop; ++j)
        if (!band(S + P * j))
            break;
}

double TIsmProject::CalcLocalDensity(TIsmPerson *APerson) const
{
    const double density = LocalDensity(APerson);
    APerson->SetDensity(density);
    return density;
}

double TIsmProject::LocalDensity(const TIsmPerson *APerson) const
{
    int visited = 0;
    double area = 0;
    // Each person in the band counts once: an open-addressed set of this thread with at least
    // twice as many slots as the band has cells, whose slots belong to the current call while
    // they carry its number.
    struct TSeenSlot {
        const TIsmPerson *Person = nullptr;
        std::uint32_t Call = 0;
    };
    thread_local std::vector<TSeenSlot> seen;
    thread_local std::uint32_t call = 0;
    thread_local int bits = 0;
    // A band has at most W + 2 rays of L cells, twice as many on a diagonal.
    const std::size_t cells =
        2 * std::size_t(std::max(FStreamLength, 1)) * (std::size_t(std::max(FStreamWidth, 1)) + 2);
    if (seen.size() < 2 * cells) {
        bits = 4;
        while ((std::size_t(1) << bits) < 2 * cells)
            ++bits;
        seen.assign(std::size_t(1) << bits, TSeenSlot{});
        call = 0;
    }
    if (++call == 0) {
        std::fill(seen.begin(), seen.end(), TSeenSlot{});
        call = 1;
    }
    const std::size_t mask = seen.size() - 1;
    const TIsmPerson *last = nullptr;
    std::size_t distinct = 0;
    ForStreamPoints(APerson, [&](int x, int y, bool &) {
        ++visited;
        const TIsmPerson *p = FMap->PersonAtPoint(QPoint(x, y));
        if (!p || p == APerson || p == last)
            return;
        last = p;
        QV_CHECK(distinct < mask);
        std::size_t h =
            std::size_t((std::uint64_t(std::uintptr_t(p)) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        while (seen[h].Call == call && seen[h].Person != p)
            h = (h + 1) & mask;
        if (seen[h].Call == call)
            return;
        seen[h] = TSeenSlot{p, call};
        ++distinct;
        area += p->SquareProjCell();
    });
    return visited > 0 ? area / visited : 0.0;
}

int TIsmProject::LastTrackIndexInRect(const TIsmPerson *APerson, const TIsmRect &ARect) const
{
    int i = APerson->CurrentPosIndex() + 1;
    const TPointList &track = APerson->Track();
    if (i >= track.size() || !ARect.Contains(track[i]))
        return -1;
    while (i + 1 < track.size() && ARect.Contains(track[i + 1]))
        ++i;
    return i;
}

int TIsmProject::EffectiveThreadCount() const
{
    return FThreadCount > 0 ? FThreadCount : IsmCoreCount();
}

namespace {

// What a detour search works on once it is copied out of the level: one set per thread.
struct TIsmDetourInput {
    TIsmMap Local{0, 0};
    TPointList Ends;
    QPoint Start;
    QPoint Target;
    QPoint Origin;
    TIsmRect Scope;
};

TIsmDetourInput &IsmDetourInput()
{
    thread_local TIsmDetourInput input;
    return input;
}

} // namespace

// The search runs on a copy of the scope's cells whose patency is worked out afresh with the
// person's own square left, so detours of many persons can be worked out at once against the
// same state of the level, and each depends on nothing but who stands where. Copying reads the
// level; the search itself reads only the copy and the person's size.
TIsmProject::TDetourCopy TIsmProject::CopyDetourInput(const TIsmPerson *APerson, TDetour &ADetour,
                                                      const std::atomic<bool> *AStop) const
{
    ADetour.Found = false;
    ADetour.DensityKnown = false;
    ADetour.LastIndex = -1;
    ADetour.Way.clear();
    ADetour.Key = DetourKeyOf(APerson);
    ADetour.Mark = FMap->ChangeMark();
    ADetour.Watch = APerson->Bounds();
    ADetour.Read = ADetour.Watch;
    const TIsmRect scope = APerson->GetScope();
    const int k = LastTrackIndexInRect(APerson, scope);
    if (k < 0)
        return TDetourCopy::Nothing;
    const TPointList &track = APerson->Track();
    ADetour.LastIndex = k;
    ADetour.ToEnd = k == track.size() - 1;
    const QPoint cur = APerson->CurrentPos();
    TIsmRect window{0, 0, FMap->Width() - 1, FMap->Height() - 1};
    if (!scope.IsEmpty()) {
        window.Left = std::max(window.Left, scope.Left);
        window.Top = std::max(window.Top, scope.Top);
        window.Right = std::min(window.Right, scope.Right);
        window.Bottom = std::min(window.Bottom, scope.Bottom);
    }
    window.Left = std::min(window.Left, cur.x());
    window.Top = std::min(window.Top, cur.y());
    window.Right = std::max(window.Right, cur.x());
    window.Bottom = std::max(window.Bottom, cur.y());
    const TIsmPerson *ghost = APerson->GhostPerson();
    const TIsmRect ghostBounds = ghost ? ghost->Bounds() : TIsmRect{};
    TIsmDetourInput &in = IsmDetourInput();
    if (!FMap->CopyPatencyWindow(window, APerson->Bounds(), ghost ? &ghostBounds : nullptr, APerson->Size(),
                                 in.Local, AStop))
        return TDetourCopy::Stopped;
    // The cells the fresh patency looks at.
    ADetour.Watch =
        TIsmRect{window.Left, window.Top, window.Right + APerson->Size(), window.Bottom + APerson->Size()};
    ADetour.Read = ADetour.Watch;
    in.Origin = QPoint(window.Left, window.Top);
    in.Scope = scope.IsEmpty() ? TIsmRect{}
                               : TIsmRect{scope.Left - in.Origin.x(), scope.Top - in.Origin.y(),
                                          scope.Right - in.Origin.x(), scope.Bottom - in.Origin.y()};
    in.Ends.clear();
    if (ADetour.ToEnd)
        for (const QPoint &e : APerson->EndPointList())
            in.Ends.append(e - in.Origin);
    in.Start = cur - in.Origin;
    in.Target = track[k] - in.Origin;
    // Most detours keep the direction: the density facing it, while the level can be read.
    ADetour.DensityDir = NextDirection(APerson);
    ADetour.DensityKnown = ADetour.DensityDir != TIsmDirection::drNone;
    if (ADetour.DensityKnown) {
        if (AStop && AStop->load(std::memory_order_relaxed))
            return TDetourCopy::Stopped;
        ADetour.DensityPos = cur;
        ADetour.Density = LocalDensity(APerson);
    }
    return TDetourCopy::Copied;
}

void TIsmProject::FinishDetour(const TIsmPerson *APerson, TDetour &ADetour) const
{
    const TIsmDetourInput &in = IsmDetourInput();
    // The search looks at part of the window at most; its patency there depends on the cells up
    // to a square further right and down.
    TIsmRect read{0, 0, in.Local.Width() - 1, in.Local.Height() - 1};
    ADetour.Found = SearchTrack(in.Local, APerson, in.Start, ADetour.ToEnd ? nullptr : &in.Target, &in.Ends,
                                in.Scope, true, ADetour.Way, &read);
    for (QPoint &c : ADetour.Way)
        c += in.Origin;
    ADetour.Read =
        TIsmRect{read.Left + in.Origin.x(), read.Top + in.Origin.y(),
                 read.Right + in.Origin.x() + APerson->Size(), read.Bottom + in.Origin.y() + APerson->Size()};
}

bool TIsmProject::SearchDetour(const TIsmPerson *APerson, TDetour &ADetour) const
{
    if (CopyDetourInput(APerson, ADetour) != TDetourCopy::Copied)
        return false;
    FinishDetour(APerson, ADetour);
    return ADetour.Found;
}

void TIsmProject::ApplyDetour(TIsmPerson *APerson, const TDetour &ADetour)
{
    TPointList &t = APerson->Track();
    const int from = APerson->CurrentPosIndex();
    t.remove(from, ADetour.ToEnd ? t.size() - from : ADetour.LastIndex - from + 1);
    t.insert(from, ADetour.Way.size(), QPoint());
    std::copy(ADetour.Way.cbegin(), ADetour.Way.cend(), t.begin() + from);
}

bool TIsmProject::RecalcTrackInScope(TIsmPerson *APerson)
{
    TDetour detour;
    if (!SearchDetour(APerson, detour))
        return false;
    ApplyDetour(APerson, detour);
    return true;
}

TIsmProject::TDetourKey TIsmProject::DetourKeyOf(const TIsmPerson *APerson)
{
    return TDetourKey{APerson->CurrentPos(), APerson->CurrentPosIndex(), APerson->Track().size(),
                      APerson->Speed()};
}

bool TIsmProject::DetourHolds(const TIsmPerson *APerson, const TDetour &ADetour, bool ASearched) const
{
    return ADetour.Key == DetourKeyOf(APerson) &&
           FMap->LastChange(ASearched ? ADetour.Read : ADetour.Watch) <= ADetour.Mark;
}

// A detour found is kept as the track stands after it, a failed one as the track stands: while the
// person is where it was, as fast and as large, its track still runs through the same cells to
// the same last cell inside its scope, and nobody came or went in the window since, a search
// would get the same input and find the same way (or none) again.
void TIsmProject::KeepDetour(const TIsmPerson *APerson, const TDetour &ADetour)
{
    if (ADetour.LastIndex < 0) {
        FDetourMemos.erase(APerson);
        return;
    }
    TDetourMemo &memo = FDetourMemos[APerson];
    if (&memo.Detour != &ADetour)
        memo.Detour = ADetour;
    const int from = APerson->CurrentPosIndex();
    const TPointList &track = APerson->Track();
    if (ADetour.Found) {
        memo.Section = ADetour.Way;
        // Taken again, the same way replaces itself.
        memo.Detour.LastIndex = from + int(ADetour.Way.size()) - 1;
    } else {
        memo.Section = track.mid(from, ADetour.LastIndex - from + 1);
    }
    memo.Pos = APerson->CurrentPos();
    memo.PosIndex = from;
    memo.TrackSize = track.size();
    memo.Speed = ADetour.Key.Speed;
    memo.Size = APerson->Size();
}

bool TIsmProject::MemoHolds(const TIsmPerson *APerson, const TDetourMemo &AMemo) const
{
    const TPointList &track = APerson->Track();
    const int from = APerson->CurrentPosIndex();
    if (APerson->CurrentPos() != AMemo.Pos || from != AMemo.PosIndex || track.size() != AMemo.TrackSize ||
        APerson->Speed() != AMemo.Speed || APerson->Size() != AMemo.Size ||
        FMap->LastChange(AMemo.Detour.Read) > AMemo.Detour.Mark)
        return false;
    const qsizetype n = AMemo.Section.size();
    if (n == 0 || from + n > track.size() ||
        !std::equal(AMemo.Section.cbegin(), AMemo.Section.cend(), track.cbegin() + from))
        return false;
    return LastTrackIndexInRect(APerson, APerson->GetScope()) == from + n - 1;
}

// Detours worked out ahead by helpers while the level goes on. A helper copies its input from
// the level only while the reading is open; the level closes it, and waits for copies under way,
// before it changes anything. The searches run on the copies meanwhile.
struct TIsmProject::TDetourJob {
    enum : int { jsQueued, jsCopying, jsSearching, jsDone };
    const TIsmPerson *Person = nullptr;
    TDetour Detour;
    std::atomic<int> State{jsQueued};
};

// A helper counts itself in and then looks at Closed; the level sets Closed and then looks at the
// counts. With sequentially consistent atomics one of the two always sees the other, and the
// short waits need no lock.
struct TIsmProject::TDetourRun {
    std::atomic<int> Reading{0}; // helpers copying from the level
    std::atomic<int> Busy{0};    // helpers not finished
    std::atomic<bool> Closed{true};
};

TIsmProject::~TIsmProject()
{
    CloseDetourReading(true);
}

void TIsmProject::CloseDetourReading(bool AWaitForAll)
{
    if (!FDetourRun)
        return;
    FDetourRun->Closed = true;
    if (FDetourOffer != 0) {
        TIsmWorkers::Instance().Withdraw(FDetourOffer);
        FDetourOffer = 0;
    }
    const TDetourRun &run = *FDetourRun;
    IsmWaitFor([&] { return run.Reading == 0 && (!AWaitForAll || run.Busy == 0); });
}

// The detours of one hand-out, allocated together; each job is shared by aliasing the batch.
struct TIsmProject::TDetourBatch {
    explicit TDetourBatch(std::size_t ACount) : Jobs(new TDetourJob[ACount]), Count(ACount) {}
    std::unique_ptr<TDetourJob[]> Jobs;
    std::size_t Count;
    std::atomic<std::size_t> Next{0};
};

std::size_t TIsmProject::StartDetoursAhead(const std::vector<TIsmPerson *> &AActive, std::size_t AFrom,
                                           int AThreads)
{
    if (FDetourJobs.size() < AActive.size())
        FDetourJobs.resize(AActive.size());
    FAheadPicks.clear();
    const std::size_t limit = std::size_t(AThreads) * 2;
    const std::size_t end = std::min(AActive.size(), AFrom + limit * 64);
    for (std::size_t j = AFrom, seen = 0; j < end && FAheadPicks.size() < limit && seen < limit * 8; ++j) {
        TIsmPerson *q = AActive[j];
        if (!q || !q->CanRecalcWay() || q->GhostPerson())
            continue;
        ++seen;
        if (const auto memo = FDetourMemos.find(q);
            memo != FDetourMemos.end() && !FVisitEveryone && MemoHolds(q, memo->second))
            continue;
        if (const TDetourJob *job = FDetourJobs[j].get()) {
            // One under way, or done and still holding, is not started again; one that no helper
            // took before the reading closed is handed out anew.
            const int state = job->State.load(std::memory_order_acquire);
            if (state == TDetourJob::jsSearching ||
                (state == TDetourJob::jsDone && DetourHolds(q, job->Detour, true)))
                continue;
        }
        FAheadPicks.push_back(j);
    }
    if (FAheadPicks.empty())
        return 0;
    auto batch = std::make_shared<TDetourBatch>(FAheadPicks.size());
    for (std::size_t k = 0; k < batch->Count; ++k) {
        const std::size_t j = FAheadPicks[k];
        batch->Jobs[k].Person = AActive[j];
        FDetourJobs[j] = std::shared_ptr<TDetourJob>(batch, &batch->Jobs[k]);
    }
    if (!FDetourRun)
        FDetourRun = std::make_shared<TDetourRun>();
    FDetourRun->Closed = false;
    FDetourOffer = TIsmWorkers::Instance().Post(
        [this, run = FDetourRun, batch]() {
            ++run->Busy;
            for (;;) {
                const std::size_t k = run->Closed ? batch->Count : batch->Next.fetch_add(1);
                if (k >= batch->Count)
                    break;
                TDetourJob &job = batch->Jobs[k];
                ++run->Reading;
                if (run->Closed) {
                    --run->Reading;
                    break;
                }
                job.State.store(TDetourJob::jsCopying, std::memory_order_relaxed);
                TDetourCopy copied = TDetourCopy::Nothing;
                try {
                    copied = CopyDetourInput(job.Person, job.Detour, &run->Closed);
                } catch (...) {
                    job.Detour.Key = TDetourKey{}; // never holds: the level works it out itself
                }
                if (copied == TDetourCopy::Stopped) {
                    // The level wants to change something: it is not kept waiting for the copy,
                    // and the job goes back to be handed out anew.
                    job.Detour.Key = TDetourKey{};
                    job.State.store(TDetourJob::jsQueued, std::memory_order_release);
                    --run->Reading;
                    break;
                }
                job.State.store(TDetourJob::jsSearching, std::memory_order_release);
                --run->Reading;
                try {
                    if (copied == TDetourCopy::Copied)
                        FinishDetour(job.Person, job.Detour);
                } catch (...) {
                    job.Detour.Key = TDetourKey{};
                }
                job.State.store(TDetourJob::jsDone, std::memory_order_release);
            }
            --run->Busy;
        },
        std::min(AThreads - 1, int(batch->Count)));
    return batch->Count;
}

// The first person in list order whose detour is found takes it, as if they were tried one by
// one. A detour worked out ahead is used only while nothing it depends on has changed, so the
// result is the same for any number of threads.
bool TIsmProject::TryDetours(const std::vector<TIsmPerson *> &AActive)
{
    const int threads = EffectiveThreadCount();
    // The persons before FDetourFrom cannot take a detour now.
    for (std::size_t i = FVisitEveryone ? 0 : std::size_t(std::max(FDetourFrom, 0)); i < AActive.size();
         ++i) {
        TIsmPerson *p = AActive[i];
        if (!p || !p->CanRecalcWay() || p->GhostPerson())
            continue;
        FDetourFrom = int(i) + 1;
        const TDetour *detour = nullptr;
        if (i < FDetourJobs.size() && FDetourJobs[i]) {
            // A search under way whose input still holds is waited for a little: it started
            // earlier than one of this thread would. A helper that the system has put aside is
            // not waited for; this thread works the same detour out itself.
            TDetourJob &job = *FDetourJobs[i];
            int state = job.State.load(std::memory_order_acquire);
            if (state >= TDetourJob::jsSearching && DetourHolds(p, job.Detour, state == TDetourJob::jsDone)) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
                for (int spins = 1; state != TDetourJob::jsDone; ++spins) {
                    if (spins % 64 == 0 && std::chrono::steady_clock::now() > until)
                        break;
                    IsmPause();
                    state = job.State.load(std::memory_order_acquire);
                }
                if (state == TDetourJob::jsDone) {
                    detour = &job.Detour;
                    ++FAheadUsed;
                }
            }
        }
        if (!detour) {
            const auto memo = FDetourMemos.find(p);
            if (memo != FDetourMemos.end() && !FVisitEveryone && MemoHolds(p, memo->second))
                detour = &memo->second.Detour;
        }
        if (!detour) {
            // Work done ahead pays only while the helpers get to run: on a busy machine their
            // detours come too late and they take the time of this thread. Every so often it is
            // tried again.
            ++FAheadAsks;
            if (FAheadDone > 4096) {
                FAheadDone /= 2;
                FAheadUsed /= 2;
            }
            if (threads > 1 && (FAheadDone < 64 || FAheadUsed * 8 >= FAheadDone || FAheadAsks % 16 == 0))
                FAheadDone += StartDetoursAhead(AActive, i + 1, threads);
            SearchDetour(p, FDetour);
            detour = &FDetour;
        }
        // A failed detour is not tried again until the person moves: the same square and
        // neighbours would give the same answer, and each try is a search.
        p->SetCanRecalcWay(false);
        if (!detour->Found) {
            KeepDetour(p, *detour);
            continue;
        }
        CloseDetourReading(false);
        ApplyDetour(p, *detour);
        KeepDetour(p, *detour);
        if (p->CurrentPosIndex() + 1 < p->Track().size())
            UpdateDensity(p, *detour);
        p->SetSpeed(0);
        Touch(p);
        Log(QStringLiteral("Поиск нового пути для человека"), LogIndex(p));
        return true;
    }
    FDetourFrom = int(AActive.size());
    CloseDetourReading(false);
    return false;
}

// ---- List of levels ---------------------------------------------------------------------------

void TIsmProjectList::SetRunControl(TRunControl *AControl)
{
    FRunControl = AControl;
    for (const auto &level : FItems)
        level->SetRunControl(AControl);
}

void TIsmProjectList::Add(std::unique_ptr<TIsmProject> AIsm)
{
    QV_CHECK(AIsm);
    AIsm->SetRunControl(FRunControl);
    if (!FItems.empty()) {
        TIsmProject *last = FItems.back().get();
        if (AIsm->IsStairUp()) {
            QV_ASSERT(last->IsStairUp(), "Неверный порядок в списке уровней ISM");
            last->SetNextLevel(AIsm.get());
        } else if (!last->IsStairUp()) {
            AIsm->SetNextLevel(last);
        } else if (AIsm->Level() == 0 && AIsm->Floor() == last->Floor() + 1) {
            // The top of the underground chain leads up to the ground level.
            last->SetNextLevel(AIsm.get());
        }
    }
    TIsmProject *ism = AIsm.get();
    ism->OnNeedCalc = [this](TIsmProject *s, TIsmProject *a, int step, bool &ok) {
        DoNeedCalc(s, a, step, ok);
    };
    ism->OnPrepare = [this](TIsmProject *s, bool &ok) {
        if (OnPrepareLevel)
            OnPrepareLevel(s, ok);
    };
    ism->OnPersonExit = [this](TIsmProject *s, TIsmPerson *p, bool v) {
        if (OnPersonExit)
            OnPersonExit(s, p, v);
    };
    ism->OnLog = [this](TIsmProject *s, const QString &t, int i, bool &stop) {
        if (OnLog)
            OnLog(s, t, i, stop);
    };
    FItems.push_back(std::move(AIsm));
}

void TIsmProjectList::DoNeedCalc(TIsmProject *, TIsmProject *AIsm, int AStepIndex, bool &ASuccess)
{
    // The ground level takes persons from above and from below: before it goes on to a step,
    // every underground level, the deepest first, has handed over what reaches it by that step.
    if (!AIsm->IsStairUp() && !AIsm->NextLevel())
        for (std::size_t i = 0; ASuccess && i < FItems.size() && FItems[i]->IsStairUp(); ++i) {
            TIsmProject *below = FItems[i].get();
            if (!below->Prepared() || below->StepIndex() < AStepIndex)
                ASuccess = below->Calculate(AStepIndex);
        }
    ASuccess = ASuccess && AIsm->Calculate(AStepIndex);
}

void TIsmProjectList::RemoveLevel(TIsmProject *AIsm)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (it->get() == AIsm) {
            FItems.erase(it);
            return;
        }
    }
}

bool TIsmProjectList::Calculate()
{
    if (FItems.empty())
        return false;
    auto firstIsUnderground = [&]() { return !FItems.empty() && FItems.front()->IsStairUp(); };
    TIsmProject *level = FItems.back().get();
    bool ok = true;
    // The levels above ground, from the top down. The ground level stays until the underground
    // chain has finished, since persons from below still arrive on it.
    TIsmProject *ground = nullptr;
    while (level) {
        if (!level->NextLevel() && firstIsUnderground() && !level->IsStairUp()) {
            ground = level;
            break;
        }
        if (!level->Calculate(-1)) {
            ok = false;
            break;
        }
        TIsmProject *next = level->NextLevel();
        level->Log(QStringLiteral("Удаление этажа из расчета"));
        RemoveLevel(level);
        level = next;
        while (level && firstIsUnderground() && FItems.front()->IsEmpty() && FItems.front().get() != level) {
            FItems.front()->Log(QStringLiteral("Удаление этажа из расчета"));
            FItems.erase(FItems.begin());
        }
    }
    if (!ok)
        return false;
    // The underground levels, from the deepest up.
    while (!FItems.empty() && FItems.front().get() != ground) {
        TIsmProject *first = FItems.front().get();
        if (!first->Calculate(-1))
            return false;
        first->Log(QStringLiteral("Удаление этажа из расчета"));
        FItems.erase(FItems.begin());
    }
    if (ground) {
        if (!ground->Calculate(-1))
            return false;
        ground->Log(QStringLiteral("Удаление этажа из расчета"));
        RemoveLevel(ground);
    }
    return true;
}
