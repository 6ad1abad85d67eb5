// Local detours of a level: searched on a copy of the cells around a person, worked out ahead
// by the helper threads while the level goes on, and kept for the next try while they hold.
#include "ism/engine/IsmProject.h"

#include "base/FloatUtils.h"
#include "base/misc.h"
#include "base/u_Errors.h"
#include "ism/engine/AStar.h"
#include "ism/engine/IsmWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

// ---- Detours ----------------------------------------------------------------------------------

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
