/*
 * Moves persons over one level step by step, and chains several levels so that a person leaving by
 * a stair goes on with the next. Calculate first calls Prepare, which computes clearance, gives
 * each person a square and finds its track, and then repeats CloseRooms and NextStep until nothing
 * is left to do or the asked step is reached. A placement test that meets a stair cell asks the
 * next level, and OnNeedCalc first brings that level to the same step, so Calculate can nest
 * through the chain. FNeedStop is shared by all of this and, once set, ends the level's run.
 * TIsmProjectList owns the levels, links them in the order they are added and removes each one
 * after its final run.
 */
#include "ism/engine/IsmProject.h"

#include "base/FloatUtils.h"
#include "base/misc.h"
#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "ism/engine/AStar.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// Even-odd rule on cell centres; cells on the outline count as inside.
bool IsmPointInPolygon(const TIsmPolygon &APoly, const QPoint &AP)
{
    const qsizetype n = APoly.size();
    // Fewer than three points enclose nothing, so even a point lying on such a segment is reported
    // as outside.
    if (n < 3)
        return false;
    bool inside = false;
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const QPoint a = APoly[i], b = APoly[j];
        if (TIsmMap::PointInLine(a, b, AP))
            return true;
        // One end strictly below and the other not: a vertex shared by two edges is counted once,
        // and a horizontal edge drops out, which also keeps the division below from having a zero
        // divisor. For the square (0,0) (4,0) (4,4) (0,4) and the point (2,2), only the edge at x
        // = 4 lies to the right, so inside flips once and ends true.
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

// Takes ownership of the map. Distance fields, known tracks and detour memos were worked out on
// the old grid, so they must go together with it.
void TIsmProject::SetMap(std::unique_ptr<TIsmMap> AMap)
{
    QV_CHECK(AMap);
    FMap = std::move(AMap);
    FDistanceFields.clear();
    FKnownTracks.clear();
    FDetourMemos.clear();
}

// Besides writing the text this is the place where a stop gets in: the handler receives the
// present stop state by reference and may set it. Callers that run long should look at the result
// or at FNeedStop after logging.
bool TIsmProject::Log(const QString &AText, int APersonIndex)
{
    bool stop = FNeedStop;
    if (OnLog)
        OnLog(this, AText, APersonIndex, stop);
    // A stop asked of the run meanwhile, from the log event or from another thread.
    if (FRunControl && FRunControl->StopRequested())
        stop = true;
    // The stop is sticky: a handler that sets the flag back to false cannot revive a stopped
    // level.
    FNeedStop = FNeedStop || stop;
    return !FNeedStop;
}

int TIsmProject::PersonIndex(const TIsmPerson *APerson) const
{
    if (!APerson)
        return -1;
    const int i = APerson->ListIndex();
    // The index stored in the person is only a hint. It counts only if the list really holds this
    // person there, so a person of another level or one already taken out gives -1.
    return i >= 0 && i < FPersonList.Count() && FPersonList[i] == APerson ? i : -1;
}

void TIsmProject::DoPersonExit(TIsmPerson *APerson)
{
    // The event goes out while the person is still in the list and its links are intact, so a
    // handler can still find it by index.
    if (OnPersonExit)
        OnPersonExit(this, APerson, APerson->InVirtual());
    const int index = PersonIndex(APerson);
    // The index is looked up after the event, and a person that is not in this list is an error,
    // since Take below needs a real position.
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
    // The memos are keyed by the person, so its entry has to go when it leaves the level.
    FDetourMemos.erase(APerson);
    // The person moves to FLeftPersons instead of being dropped. The list gets shorter here, so a
    // loop that calls this method must run from the end.
    FLeftPersons.push_back(FPersonList.Take(index));
}

void TIsmProject::CalcClearance()
{
    Log(QStringLiteral("Расчет клиренса"));
    FMap->CalcClearance(true);
}

// The grid is prepared once, but the persons are looked at on every call, because AddPersonFrom
// may have brought new ones since. If the OnPrepare handler refuses, FPrepared stays false and the
// next call starts over.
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
        // No step has been done yet, so the first iteration is reported as step 0.
        FStepIndex = -1;
        CalcClearance();
        // Works on the clearance computed just above, so the two calls cannot change places.
        FMap->AdjustClearance(FMinClearance, FExclZoneIndexes);
        FMap->EnableChangeMarks();
        FPrepared = true;
    }
    // Placement comes first, and if it fails no tracks are searched.
    return SetupPersonsPatency() && CalcTrack();
}

// Puts persons that are not yet prepared onto the grid. It leaves their Prepared flag alone:
// CalcTrack sets it, so placement and track search work on the same set of persons.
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
            // Without a colliding person the text blames another level, so this message also
            // appears when the cell is simply impassable on this one.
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
        // Taken at once, so that the next person of the list collides with this one if their
        // squares overlap.
        FMap->SetupPersonPatency(p, false);
        Log(QStringLiteral("Первичное размещение на этаже"), i);
    }
    return true;
}

void TIsmProject::CalcTrackForPerson(TIsmPerson *APerson, bool AUsePatency)
{
    // SearchTrack leaves the track untouched when it finds no way, so it must be emptied first: an
    // empty track is how the rest of the code recognises a failed search.
    APerson->Track().clear();
    SearchTrack(*FMap, APerson, APerson->CurrentPos(), nullptr, &APerson->EndPointList(), TIsmRect{},
                AUsePatency, APerson->Track(), nullptr);
    APerson->SetCurrentPosIndex(0);
}

// Searches either for the single cell ATarget or, when that is null, for the nearest way to AEnds,
// which must then be given. It changes no member, which lets CalcTrack run it on several threads
// at once.
bool TIsmProject::SearchTrack(const TIsmMap &AMap, const TIsmPerson *APerson, const QPoint &AStart,
                              const QPoint *ATarget, const TPointList *AEnds, const TIsmRect &AScope,
                              bool AUsePatency, TPointList &ATrack, TIsmRect *ARead) const
{
    // The two kinds of search use different constructors, hence an optional that is filled in one
    // of two ways.
    std::optional<TAStar> search;
    if (ATarget)
        search.emplace(&AMap, AStart, *ATarget, APerson->Size(), APerson->NeedRamp(), AUsePatency);
    else
        search.emplace(&AMap, AStart, AEnds, APerson, AUsePatency);
    // The stored fields were measured over the whole of this level's own grid, so they are used
    // only for a search without a scope on that very map.
    if (!ATarget && AScope.IsEmpty() && &AMap == FMap.get())
        for (const auto &field : FDistanceFields)
            if (field.first == *AEnds) {
                search->UseDistanceField(&field.second);
                break;
            }
    search->Scope = AScope;
    const bool found = search->AlgoAStar();
    // Filled for a failed search too, so the caller learns which area the answer depended on
    // either way.
    if (ARead)
        *ARead = search->ReadBounds();
    if (!found)
        return false;
    search->ResultList(ATrack, 0);
    return true;
}

std::size_t TIsmProject::TTrackKeyHash::operator()(const TTrackKey &AKey) const
{
    // Coordinates are cast to unsigned so that negative values and overflow wrap in a defined way.
    std::uint64_t h = std::uint32_t(AKey.Start.x());
    h = h * 1000003u + std::uint32_t(AKey.Start.y());
    // Size and ramp share one number without clashing: size 4 gives 8 without a ramp and 9 with
    // one.
    h = h * 1000003u + std::uint32_t(AKey.Size) * 2u + (AKey.NeedRamp ? 1u : 0u);
    h = h * 1000003u + std::uint32_t(AKey.Ends);
    // Folds the high bits into the low ones. Equal hashes of different keys only cost time, as the
    // map still compares the keys.
    return std::size_t(h ^ (h >> 29));
}

// Replaces the list of end cells by its position in FKnownEnds, which makes keys small and quick
// to compare. Positions must stay stable, so entries are appended and not reordered. It may grow
// that list, so it has to be called before the workers start.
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

// Gives each unprepared person a track from one of three sources: one kept from an earlier call, a
// copy from an earlier person of this call with the same key, or its own search. Returns false if
// at least one person has no way.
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
        // Up to 16 end cells no field is built, and a list that already has one reuses it. The
        // fields must all exist before the parallel part, which only reads them.
        if (ends.size() <= 16 || std::any_of(FDistanceFields.begin(), FDistanceFields.end(),
                                             [&](const auto &field) { return field.first == ends; }))
            continue;
        FDistanceFields.emplace_back(ends, TAStar::WholeGridDistanceField(FMap.get(), ends));
    }
    // A search is deterministic: a person whose search would read the same gets the track found
    // before, kept from an earlier call or searched by an earlier person of this one.
    if (FKnownTracksMark != FMap->LayoutMark()) {
        // Tracks found on another layout may lead through cells that have changed since, so none
        // of them is carried over.
        FKnownTracks.clear();
        FKnownTracksMark = FMap->LayoutMark();
    }
    const int n = int(todo.size());
    std::vector<TTrackKey> keys(static_cast<std::size_t>(n));
    // These point into FKnownTracks, which therefore must not be changed until the workers have
    // finished.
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
            // The first person with a key becomes the one to copy from. For keys A, B, A the array
            // first becomes -1, -1, 0 and repeated[0] is set.
            const auto [at, added] = firstOf.emplace(keys[std::size_t(i)], i);
            if (!added) {
                first[std::size_t(i)] = at->second;
                repeated[std::size_t(at->second)] = 1;
            }
        }
    }
    // Atomics can be neither copied nor moved, so a plain array holds them, and each is given its
    // starting value by hand.
    std::unique_ptr<std::atomic<bool>[]> searched(new std::atomic<bool>[std::size_t(n)]);
    for (int i = 0; i < n; ++i)
        searched[std::size_t(i)].store(false, std::memory_order_relaxed);
    std::atomic<int> notFound{0};
    std::mutex lock;
    std::vector<const TIsmPerson *> lost;
    // The second argument is a twentieth of the persons but at least 10: 50 for 1000 persons, 10
    // for 60. Each worker writes only to its own person and its own flag; the shared list of
    // failures is guarded by the mutex.
    IsmParallelFor(n, std::max(n / 20, 10), FThreadCount, [&](int i) {
        TIsmPerson *p = todo[std::size_t(i)];
        const int f = first[std::size_t(i)];
        if (known[std::size_t(i)]) {
            p->Track() = *known[std::size_t(i)];
            p->SetCurrentPosIndex(0);
        } else if (f >= 0 && searched[std::size_t(f)].load(std::memory_order_acquire)) {
            // The acquire load above pairs with the release store after the search, so the other
            // person's track is complete before it is copied. If the flag is not up yet this
            // person searches for itself instead of waiting, which gives the same track at the
            // cost of a second search.
            p->Track() = todo[std::size_t(f)]->Track();
            p->SetCurrentPosIndex(0);
        } else {
            // The first of its key, or the first one's search is still under way on another thread.
            CalcTrackForPerson(p, false);
            searched[std::size_t(i)].store(true, std::memory_order_release);
        }
        // Set even when no way was found; the failure shows in the empty track and in the result
        // of CalcTrack.
        p->SetPrepared(true);
        if (!p->TrackEmpty())
            return true;
        ++notFound;
        const std::lock_guard<std::mutex> guard(lock);
        lost.push_back(p);
        return false;
    });
    for (int i = 0; i < n; ++i) {
        // Only the first person of a key that really searched adds to the known tracks; copies
        // would bring nothing new.
        if (known[std::size_t(i)] || first[std::size_t(i)] >= 0 || !searched[std::size_t(i)].load())
            continue;
        // A key seen for the first time leaves just an entry without a track. The track is stored
        // once the key turns up again, either within this call (repeated) or in a later one
        // (!added), so tracks that nobody shares take no memory. An empty track is kept as well,
        // and a repeated failure then needs no new search.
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
    // One closed cell anywhere on the track is enough, including cells the person has already
    // passed.
    for (const QPoint &c : APerson->Track())
        if (InClosedRoom(c))
            return true;
    return false;
}

// Tries the zone of the cell first, as that is a direct lookup. The outlines are tested afterwards
// because a cell inside or on the border of a closed room may carry another zone, such as a door.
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

// Closes the rooms whose CheckOfp holds for step AIndex, kills the persons caught inside and finds
// new tracks for those whose way is cut. Returns whether a room was closed; a room already closed
// is not looked at again.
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
        // Two opposite corners stand for the square: a person of size 3 at (5,5) is tested at
        // (5,5) and (7,7). This loop must come before the next one, which leaves out the dead.
        if (InClosedRoom(tl) || InClosedRoom(tl + QPoint(s - 1, s - 1)))
            p->Kill();
    }
    bool clearanceDone = false;
    for (int i = 0; i < FPersonList.Count(); ++i) {
        TIsmPerson *p = FPersonList[i];
        if (!NeedRecalcTrack(p))
            continue;
        if (!clearanceDone) {
            // The closed borders have to be in the clearance before the first new search. Once is
            // enough for all persons, since no border changes within this loop.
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

// A level that has not been prepared still counts as having work. A quiet level asks the next one
// only if one of its placement tests has depended on it, because movement there may free the cells
// its persons wait for.
bool TIsmProject::GetNeedContinue() const
{
    if (!FPrepared || FNeedContinue)
        return true;
    if (FNeedNextLevel && FNextLevel)
        return FNextLevel->GetNeedContinue();
    return false;
}

// Runs up to step AToStepIndex, or to the end if it is negative. Returns false when the level was
// stopped, be it by a log handler, by run control or by a failed preparation.
bool TIsmProject::Calculate(int AToStepIndex)
{
    const bool newStep = AToStepIndex < 0 || AToStepIndex > FStepIndex;
    // A request for a step already reached does one repeated iteration if persons have arrived
    // since. With FStepIndex 7 and a request for 7, one newcomer makes repeat true and the loop
    // runs once. This must be worked out before Prepare, which marks the newcomers as prepared.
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
    // Clears the result of an earlier run, otherwise a level that had gone quiet would not enter
    // the loop for its new persons.
    FNeedContinue = true;
    while (!FNeedStop && GetNeedContinue() && (AToStepIndex < 0 || FStepIndex < AToStepIndex || repeat)) {
        if (newStep) {
            if (FRunControl) {
                TProgressData progress;
                progress.Iteration = FStepIndex + 1;
                // One step stands for one second of model time, so both numbers are the same.
                progress.ModelTimeSeconds = FStepIndex + 1;
                FRunControl->ReportProgress(progress);
            }
            Log(QStringLiteral("Новая итерация"));
            // Rooms close before anybody moves, so the step is already walked on the new tracks. A
            // repeated iteration skips this, as the rooms of that step have been dealt with.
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
        // A run to the end that leaves persons on the level has not finished its work.
        int inside = 0;
        // The count is made only for a finished run to the end; in other cases the loop stops at
        // once and inside stays 0.
        for (int i = 0; ended && AToStepIndex < 0 && i < FPersonList.Count(); ++i)
            inside += FPersonList[i]->InEnd() ? 0 : 1;
        if (ended && inside > 0)
            Log(QStringLiteral("Расчет не завершен: на уровне осталось человек: %1").arg(inside));
        else if (ended)
            Log(QStringLiteral("Расчет завершен"));
        // A level that went quiet early is still booked as having reached the asked step: quiet at
        // 12 and asked for 20, it stands at 20, and a second request for 20 is no new step.
        if (AToStepIndex > FStepIndex)
            FStepIndex = AToStepIndex;
        // Read again because the messages logged above may have brought a stop.
        result = !FNeedStop;
    }
    // A level brought up to a step for the level above (AToStepIndex >= 0) may go quiet while its
    // persons wait for room on the level below; it keeps them, and their squares, until its own
    // run to the end. Whoever is still on the level then has not got out, and the log says why.
    if ((ended && AToStepIndex < 0) || FNeedStop) {
        // All reasons are logged before anybody is taken out, while the list positions still
        // match.
        for (int i = 0; i < FPersonList.Count(); ++i) {
            const TIsmPerson *p = FPersonList[i];
            if (!p->InEnd())
                Log(QStringLiteral("Человек %1 не эвакуирован: %2").arg(p->DispName(), NotOutReason(p)), i);
        }
        // Backwards, because DoPersonExit removes the person from the list being walked.
        for (int i = FPersonList.Count() - 1; i >= 0; --i) {
            TIsmPerson *p = FPersonList[i];
            if (!p->InEnd())
                DoPersonExit(p);
        }
    }
    return result;
}

// The order of the tests sets which reason wins. A stopped level explains everybody on it, and a
// dead person is reported as blocked even if its track is empty too.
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
    // Read before the link is cleared, as the message below still needs the partner. Nothing is
    // logged if there was none or if the partner is a ghost itself.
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

// ---- Persons ----------------------------------------------------------------------------------

TIsmPerson *TIsmProject::AddPerson(std::unique_ptr<TIsmPerson> APerson)
{
    // Collects the end cells this person can use and adds it to the list only if there is at least
    // one. Otherwise the result is null and the person is destroyed together with the argument.
    QV_CHECK(APerson);
    TIsmPerson *p = APerson.get();
    p->EndPointList().clear();
    bool safeTaken = false;
    // The order of FEndPointList matters: the first stair or ramp cell after an accepted safe cell
    // ends the search. From safe, safe, stair only the two safe cells are kept, while stairs
    // listed ahead of them would be taken as well.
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
            // A person that needs a ramp gets ramp cells only; the others get the cells that the
            // stair list knows as stairs.
            if (p->NeedRamp() ? cell.IsRamp() : FStairList.IsStair(cell.ZoneIndex()))
                p->EndPointList().append(pt.AsPoint());
        }
    }
    if (p->EndPointList().isEmpty())
        return nullptr;
    return FPersonList.Add(std::move(APerson));
}

// Makes a new person on this level out of one arriving from AIsm. Track, door and collision links
// are not copied, since they refer to the other level's grid and persons. The result is null if
// AddPerson finds no end cell.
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
    // Each grid has its own offset in common coordinates. With x = 10, a source offset of 20 and
    // an offset of 5 here, the person lands at x = 25.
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
        // If one cell is taken the person stays in the list without a square, and
        // SetupPersonsPatency tries to place it at the next Calculate.
        if (free)
            FMap->SetupPersonPatency(added, false);
    }
    return added;
}

// Tells whether a cell can be stepped on. A stair cell passable here must also be free on the
// level it leads to; AOtherLevel is set whenever that level was asked, so a caller getting false
// knows where the obstacle is.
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
        // From now on GetNeedContinue also looks at the next level.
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
    // The target cell may itself be a stair cell, in which case the question travels further along
    // the chain. The caller is not told which level refused.
    return GetPatencyCell(p.x(), p.y(), other);
}

// Finds the level a stair cell leads to and brings it to this level's step first, so its occupied
// cells belong to the same moment. Returns null for a cell that leads nowhere or when no
// OnNeedCalc is set.
TIsmProject *TIsmProject::GetNextLevel(int AX, int AY)
{
    const int nl = FStairList.NextLevel(FMap->ZoneIndex(AX, AY));
    if (nl < 0 || !OnNeedCalc)
        return nullptr;
    bool ok = true;
    TIsmProject *level = FNextLevel;
    while (level && level->Level() > nl) {
        // Levels in between are calculated on the way, as their persons may reach the target too.
        // From level 5 to level 3, level 4 is brought up to the step first, then 3.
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
    // The level is still returned after a failure; the stop flag is what ends the run.
    if (!ok)
        FNeedStop = true;
    return level;
}

// Checks the square at APos for a step or a first placement. On false, APersonCollision names the
// person in the way, or stays null if the obstacle is on another level or is no person at all.
bool TIsmProject::TryPersonPlace(TIsmPerson *APerson, const QPoint &APos, TIsmPerson *&APersonCollision)
{
    APersonCollision = nullptr;
    const TIsmRect target = APerson->Bounds(APos);
    const TIsmRect current = APerson->Bounds();
    // While moving, the cells shared with the present square are held by the person itself and
    // need no test here. A person of size 3 moving one cell sideways has 6 shared cells and 3 new
    // ones. Without a move all 9 are tested.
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
            // Its ghost, or somebody walking through it (a ghost let go out of a jam).
            if (p && (p == APerson->GhostPerson() || p->GhostPerson() == APerson))
                continue;
            // May be null, for instance at a wall; the caller must not take false to mean that
            // there is a person to deal with.
            APersonCollision = p;
            return false;
        }
    }
    return true;
}

// The strict form: the person's own square, ghosts and persons walking through one another get no
// exemption, so each cell must be free.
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

bool TIsmProject::TryPersonInDoor(TIsmPerson *APerson, const QPoint &APos)
{
    // A person that has entered a door and not yet been let out still has a non-zero last zone and
    // cannot enter another.
    if (!APerson || (APerson->DoorIndex() != -1 && APerson->LastZoneIndex() != 0))
        return false;
    const int current = APerson->DoorIndex() >= 0 ? DoorZone(APerson->DoorIndex()) : -1;
    // Only the diagonal is probed, which touches each row and column of the square once: size 3 at
    // (4,6) looks at (4,6), (5,7) and (6,8).
    for (int k = 0; k < APerson->Size(); ++k) {
        const TIsmCell c = FMap->CellOrEmpty(APos.x() + k, APos.y() + k);
        // Cells of the door it has just passed do not count as a new entry, else it would be
        // caught again while still partly in the opening.
        if (!c.IsDoor() || c.ZoneIndex() == current)
            continue;
        APerson->SetDoorIndex(std::int16_t(ZoneNumber(c.ZoneIndex())));
        const QPoint from = APerson->CurrentPos() + QPoint(k, k);
        // Remembers the zone it comes from, read under the same diagonal cell before the move.
        // This must therefore run while CurrentPos is still the old position.
        APerson->SetLastZoneIndex(FMap->ZoneIndex(from.x(), from.y()));
        return true;
    }
    return false;
}

// Returns whether the move to APos may go ahead as far as the door is concerned. It is true at
// once for a person that is in no door or has already been let out.
bool TIsmProject::TryPersonOutDoor(TIsmPerson *APerson, const QPoint &APos)
{
    if (!APerson || APerson->DoorIndex() < 0 || APerson->LastZoneIndex() == 0)
        return true;
    const int door = DoorZone(APerson->DoorIndex());
    for (int k = 0; k < APerson->Size(); ++k) {
        const int z = FMap->ZoneIndex(APos.x() + k, APos.y() + k);
        // Staying in the opening or stepping back to where it came from is not leaving, so the
        // door is not asked.
        if (z == door || z == APerson->LastZoneIndex())
            continue;
        QV_CHECK(APerson->DoorIndex() < FDoorList.Count());
        // A refusal changes nothing in the person's door state here, so the same move can be tried
        // again later.
        if (!FDoorList[APerson->DoorIndex()]->LetoutPerson(APerson, z))
            return false;
        // Zero marks the door as passed. DoorIndex is kept on purpose, as TryPersonInDoor uses it
        // to ignore the rest of this door.
        APerson->SetLastZoneIndex(0);
        return true;
    }
    return true;
}

bool TIsmProject::IsPersonInEnd(const TIsmPerson *APerson, int AIndex) const
{
    const int i = AIndex < 0 ? APerson->CurrentPosIndex() : AIndex;
    // With 5 track cells index 4 is the end. An empty track gives -1 on the right, so a person
    // without a way counts as being at its end here.
    return i >= APerson->Track().size() - 1;
}

bool TIsmProject::IsPersonInVirtual(const TIsmPerson *APerson, int AIndex) const
{
    // A negative index means the present position; one beyond the track is no stair.
    if (AIndex >= APerson->Track().size())
        return false;
    const QPoint c = AIndex < 0 ? APerson->CurrentPos() : APerson->Track()[AIndex];
    return FStairList.IsVirtual(FMap->ZoneIndex(c.x(), c.y()));
}

bool TIsmProject::PersonActive(const TIsmPerson *APerson) const
{
    // Persons killed by CloseRooms remain in the list, so the list alone does not tell who can
    // still move.
    return APerson->Prepared() && !APerson->IsDead() && !APerson->InEnd();
}

// ---- List of levels ---------------------------------------------------------------------------

void TIsmProjectList::SetRunControl(TRunControl *AControl)
{
    // Kept as well as passed on, because Add hands it to levels that come later. The list does not
    // own it.
    FRunControl = AControl;
    for (const auto &level : FItems)
        level->SetRunControl(AControl);
}

// Takes ownership and links the level, so the order of adding matters: underground levels from the
// deepest up, then the ground level, then upwards. Adding -2, -1, 0, 1 links -2 to -1, -1 to 0 and
// 1 to 0, and level 0 has no next one.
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
    // The plain pointer is taken before the ownership moves into FItems below.
    TIsmProject *ism = AIsm.get();
    // The handlers hold a pointer to the list, so it must stay where it is while its levels run.
    // They look at the list's own events when called, so those can be set after the levels are
    // added.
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
            // A level already at the step is left alone; asking it again would only nest further
            // calls. The first failure ends the loop and also keeps the target level from running.
            if (!below->Prepared() || below->StepIndex() < AStepIndex)
                ASuccess = below->Calculate(AStepIndex);
        }
    // Called even if the level has reached the step, since persons handed over meanwhile are
    // placed by its repeated iteration.
    ASuccess = ASuccess && AIsm->Calculate(AStepIndex);
}

void TIsmProjectList::RemoveLevel(TIsmProject *AIsm)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (it->get() == AIsm) {
            // Destroys the level, so pointers to it are dead afterwards. The iterator is invalid
            // too, hence the immediate return.
            FItems.erase(it);
            return;
        }
    }
}

// Runs each level to its end in an order where a level finishes only after those that feed it. For
// -1, 0, 1 that is 1, then -1, then 0. On a failure it returns false and the remaining levels stay
// in the list.
bool TIsmProjectList::Calculate()
{
    if (FItems.empty())
        return false;
    // Evaluated anew at each use, because the front of the list changes as levels are removed.
    auto firstIsUnderground = [&]() { return !FItems.empty() && FItems.front()->IsStairUp(); };
    TIsmProject *level = FItems.back().get();
    bool ok = true;
    // The levels above ground, from the top down. The ground level stays until the underground
    // chain has finished, since persons from below still arrive on it.
    TIsmProject *ground = nullptr;
    while (level) {
        // A level with no next one is where both chains meet; it is set aside only if there are
        // underground levels left to wait for.
        if (!level->NextLevel() && firstIsUnderground() && !level->IsStairUp()) {
            ground = level;
            break;
        }
        if (!level->Calculate(-1)) {
            ok = false;
            break;
        }
        // Must be read before RemoveLevel destroys the level.
        TIsmProject *next = level->NextLevel();
        level->Log(QStringLiteral("Удаление этажа из расчета"));
        RemoveLevel(level);
        level = next;
        // An empty level at the front has no deeper one that could still send persons, so it can
        // go early. The level about to run is spared.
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
        // Both chains have handed over their persons by now, so this last run can go to the end.
        if (!ground->Calculate(-1))
            return false;
        ground->Log(QStringLiteral("Удаление этажа из расчета"));
        RemoveLevel(ground);
    }
    return true;
}
