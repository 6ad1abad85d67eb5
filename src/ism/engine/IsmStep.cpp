// The step of a level: its stages, the bookkeeping of who is visited in a pass, and the moves
// and local densities of the persons.
#include "ism/engine/IsmProject.h"

#include "base/FloatUtils.h"
#include "base/misc.h"
#include "base/u_Errors.h"

#include <algorithm>
#include <vector>

// ---- Step -------------------------------------------------------------------------------------

// One pass of a step (a new second, or the rest of the current one for persons handed over):
// the persons who take part, their densities, then rounds of moves, detours and collisions until
// nothing changes, and a record for whoever is left.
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
    if (ANewStep) {
        ++FStepIndex;
        FDoorList.InitQ();
        FNeedNextLevel = false;
    }
    std::vector<TIsmPerson *> active;
    bool change = CollectActive(ANewStep, active);
    if (active.empty())
        return change;
    if (ANewStep)
        WorkOutDensities(active);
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
    bool again = true;
    while (again && rounds++ < maxRounds) {
        if (MoveUntilNobodyMoves(active))
            change = true;
        if (FNeedStop)
            break;
        if (TryDetours(active))
            continue;
        const bool ended = EndCollisionsThatAreOver();
        const bool started = StartCollisions();
        again = ended || started || ThawJam();
        DrainChanges();
    }
    EndStepOfTheRest(active);
    return change;
}

// Persons done for the step, or left without a way, get their record; the others take part.
// Answers whether anybody's record was written.
bool TIsmProject::CollectActive(bool ANewStep, std::vector<TIsmPerson *> &AActive)
{
    bool change = false;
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
            AActive.push_back(p);
        }
    }
    return change;
}

void TIsmProject::WorkOutDensities(const std::vector<TIsmPerson *> &AActive)
{
    IsmParallelFor(int(AActive.size()), 10, FThreadCount, [&](int i) {
        TIsmPerson *p = AActive[std::size_t(i)];
        if (PersonActive(p) && p->CurrentPosIndex() + 1 < p->Track().size())
            CalcLocalDensity(p);
        return true;
    });
}

// Moves, in passes over the list until nobody moves. A pass visits the persons in list order, as
// if it went over all of them: the others are those blocked as before, whom a visit would not
// change. Persons done for the step leave the list. Answers whether anybody moved or finished.
bool TIsmProject::MoveUntilNobodyMoves(std::vector<TIsmPerson *> &AActive)
{
    bool change = false;
    bool again = false;
    do {
        again = false;
        StartPass();
        int i = -1;
        while ((i = NextInPass()) >= 0)
            if (VisitInPass(AActive, i))
                again = true;
        change = change || again;
    } while (again && !FNeedStop);
    return change;
}

// One person's turn in a pass: its moves, and its leaving the step or the level. Answers whether
// it moved or finished its step.
bool TIsmProject::VisitInPass(std::vector<TIsmPerson *> &AActive, int ASlot)
{
    bool change = false;
    TIsmPerson *p = AActive[std::size_t(ASlot)];
    TActiveSlot &slot = FSlots[std::size_t(ASlot)];
    int count = 0;
    if (!slot.Stuck || FMap->LastChange(slot.StuckTarget) > slot.StuckMark ||
        !(MoveKeyOf(p) == slot.StuckKey)) {
        TIsmPerson *const collision = p->CollisionWith();
        count = MovePersonStep(p, slot.Stuck, slot.Thawed);
        // Let go out of a jam only while it is one; walked through anew, it stands again.
        slot.Thawed = slot.Thawed && p->IsGhost();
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
            Log(QStringLiteral("Движение человека на ") + QString::number(count) + QStringLiteral(" позиций"),
                LogIndex(p));
        change = true;
        p->SetCanRecalcWay(true);
        FDetourFrom = std::min(FDetourFrom, ASlot);
    }
    bool remove = false;
    if (p->StepStatus().IsComplete() || !p->CanOutDoor()) {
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
        AActive[std::size_t(ASlot)] = nullptr;
        p->SetStepSlot(-1);
    }
    if (p->InEnd()) {
        Log(p->InVirtual() ? QStringLiteral("Человек вышел с этажа") : QStringLiteral("Эвакуация завершена"),
            LogIndex(p));
        for (TIsmPerson *q : GhostedPersons())
            if (q != p && q->GhostPerson() == p)
                GiveUpGhost(q, false);
        DoPersonExit(p);
    }
    AfterVisit(ASlot, remove);
    return change;
}

// Persons walking through somebody they no longer overlap give the ghost up.
bool TIsmProject::EndCollisionsThatAreOver()
{
    bool any = false;
    for (TIsmPerson *p : GhostedPersons()) {
        TIsmPerson *ghost = p->GhostPerson();
        if (ghost && !p->IsCollision(ghost)) {
            any = true;
            GiveUpGhost(p, true);
        }
    }
    return any;
}

// Collisions that start: the one who is further along walks through the other. Only persons
// blocking each other in a ring of two or three can start one.
bool TIsmProject::StartCollisions()
{
    bool any = false;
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
            any = true;
        }
    }
    return any;
}

// A jam the collision rules cannot break. A ghost stands still while somebody walks through it,
// and a person walking through somebody starts no other collision and takes no detour. In a
// group where every ghost has a walker in the group and every walker is blocked by a member
// other than its ghost, nobody can ever move again: the group's ghosts then go on, stepping
// through the persons who walk through them, until the walkers no longer overlap them and the
// collisions end as usual. Answers whether a ghost was let go.
bool TIsmProject::ThawJam()
{
    const std::vector<TIsmPerson *> walkers = GhostedPersons();
    if (walkers.empty())
        return false;
    std::vector<TIsmPerson *> group;
    std::vector<char> in(FActive->size(), 0);
    auto take = [&](TIsmPerson *p) {
        const int s = p ? p->StepSlot() : -1;
        if (s >= 0 && (*FActive)[std::size_t(s)] == p && !in[std::size_t(s)]) {
            in[std::size_t(s)] = 1;
            group.push_back(p);
        }
    };
    for (TIsmPerson *w : walkers)
        if (w->GhostPerson()) {
            take(w);
            take(w->GhostPerson());
        }
    auto member = [&](const TIsmPerson *p) {
        const int s = p ? p->StepSlot() : -1;
        return s >= 0 && in[std::size_t(s)] != 0;
    };
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (TIsmPerson *p : group) {
            if (!member(p))
                continue;
            bool stays = false;
            if (p->IsGhost()) {
                for (const TIsmPerson *q : group)
                    stays = stays || (member(q) && q->GhostPerson() == p);
            } else {
                const TIsmPerson *b = p->CollisionWith();
                stays = p->GhostPerson() && b && b != p->GhostPerson() && member(b);
            }
            if (!stays) {
                in[std::size_t(p->StepSlot())] = 0;
                dropped = true;
            }
        }
    }
    bool any = false;
    for (TIsmPerson *p : group) {
        TActiveSlot &slot = FSlots[std::size_t(p->StepSlot())];
        if (!member(p) || !p->IsGhost() || slot.Thawed)
            continue;
        slot.Thawed = true;
        Log(QStringLiteral("Разбор затора: ") + p->DispName(), LogIndex(p));
        Touch(p);
        any = true;
    }
    return any;
}

// Whoever could not finish the step loses the rest of it, and the record says by whom.
void TIsmProject::EndStepOfTheRest(const std::vector<TIsmPerson *> &AActive)
{
    for (TIsmPerson *p : AActive) {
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

int TIsmProject::MovePersonStep(TIsmPerson *APerson, bool &AStuckHere, bool AThaw)
{
    AStuckHere = false;
    if (APerson->IsGhost() && !AThaw) {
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
        if (IsPersonInEnd(APerson))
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
        if (IsPersonInEnd(APerson)) {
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
    // A ghost let go left the cells it shared with those walking through it: they are theirs.
    if (AThaw && APerson->IsGhost())
        for (int i = 0; i < FPersonList.Count(); ++i)
            if (FPersonList[i]->GhostPerson() == APerson)
                FMap->SetupPersonPatency(FPersonList[i], false);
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
    QV_ASSERT(d != TIsmDirection::drNone, "Направление движения человека не задано");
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
