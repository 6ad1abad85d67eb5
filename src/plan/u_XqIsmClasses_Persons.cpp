// Persons with their movement histories, person lists and groups, the multi-person template,
// inspector lines, size marks, the individual-flow options and the builder of these objects.
#include "plan/u_XqIsmClasses.h"

#include "base/FloatUtils.h"
#include "base/misc.h"
#include "base/misc_Geometry.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// These keys are matched exactly by the property methods below. A new key has to be added to
// DoExistProp, DoSameProp and DoAssignProp together, or it will be known but neither compared nor
// copied.
const QString PropModelDelay = QStringLiteral("MODELDELAY");
const QString PropMMGroup = QStringLiteral("MMGROUP");
const QString PropSquareProj = QStringLiteral("SQUAREPROJ");
const QString PropSafeArea = QStringLiteral("SAFEAREA");
const QString PropPersonGroup = QStringLiteral("PERSONGROUP");
const QString PropValue = QStringLiteral("VALUE");

const char *const MsgPathEmpty = "Путь пуст";
const char *const MsgHistoryEmpty = "История пуста";
const char *const MsgIndexOutOfRange = "Индекс вне диапазона";

// a <= b with the tolerance of SameValue.
bool LessOrSame(double a, double b)
{
    // Path times are sums of fractions, so a strict comparison could place a point just after the
    // moment it belongs to.
    return a < b || SameValue(a, b);
}

struct TMMGroupName {
    const char16_t *Short;
    const char16_t *Long;
};

// The row position is the group number used by GetMMGroupName, and GetMMGroupSquareProj switches
// on the same numbers. Inserting or moving a row would shift the meaning of stored groups.
const TMMGroupName PersonMMGroupNames[] = {
    {u"Нет", u"Без ограничений"},
    {u"М1", u"М1"},
    {u"М2", u"М2"},
    {u"М3", u"М3"},
    {u"М4", u"М4"},
    {u"Дети1", u"Дети дошкольного возраста (здания дошкольных образовательных организаций)"},
    {u"Дети2", u"Дети с ограниченными возможностями (специализированные дома инвалидов)"},
    {u"Стац", u"Люди трудоспособного возраста (стационары больниц)"},
    {u"Стар", u"Престарелые люди (специализированные дома престарелых)"},
    {u"Слеп", u"Слепые и слабовидящие люди (специализированные дома инвалидов)"},
    {u"Глух", u"Глухие и слабослышащие люди (специализированные дома инвалидов)"},
};
} // namespace

QString GetMMGroupName(int AGroup, bool AIsFull)
{
    constexpr int count = int(sizeof(PersonMMGroupNames) / sizeof(PersonMMGroupNames[0]));
    // An unknown number yields an empty string rather than a read past the table.
    if (AGroup < 0 || AGroup >= count)
        return QString();
    return QString::fromUtf16(AIsFull ? PersonMMGroupNames[AGroup].Long : PersonMMGroupNames[AGroup].Short);
}

// Supplies the projection area tied to a group. False means that the group has no area of its own,
// as for 0, 1, 9 and 10; the zero in AValue is then a filler and not an area to store.
bool GetMMGroupSquareProj(int AGroup, double &AValue)
{
    switch (AGroup) {
    case 2:
    case 7:
    case 8:
        AValue = 0.2;
        return true;
    case 3:
        AValue = 0.3;
        return true;
    case 4:
        AValue = 0.96;
        return true;
    case 5:
        AValue = 0.03;
        return true;
    case 6:
        AValue = 0.15;
        return true;
    default:
        AValue = 0;
        return false;
    }
}

int MMGroupColor(const TISMParams &AParams, int AGroup)
{
    // The bound is the size of the colour array, not of the name table, so the two have to be kept
    // in step separately. The result -1 means "no colour".
    if (AGroup < 0 || AGroup >= TISMParams::Count)
        return -1;
    return AParams.MMColors[AGroup];
}

double FireSiteModelDelay(bool AInFireSite, double AFireArea, double ADefault)
{
    if (!AInFireSite)
        return ADefault;
    // The delay grows with the fire area but never exceeds the default. An area of 1000 gives 5 +
    // 10 = 15, so a default of 60 becomes 15 while a default of 10 stays 10.
    return std::min(ADefault, 5 + 0.01 * AFireArea);
}

// ---- TXqHistoryList -----------------------------------------------------------------------------

void TXqHistoryList::ClearAll()
{
    // The object is itself the list of steps and keeps the path in FPoints. Steps refer to the
    // path by index, so the two must be emptied together. Mind the spelling elsewhere: isEmpty()
    // asks about the steps, while IsEmpty() guards reads of the path.
    clear();
    FPoints.clear();
}

void TXqHistoryList::AppendPoint(const THPoint &P)
{
    // Stores the point with the time it already carries, without the timing and the duplicate
    // check of AddPoint.
    FPoints.append(P);
}

// Extends the path and works out the time of the new point from AT, the time spent since the
// previous one. A teleport needs an existing step, because the step is what records the arrival
// point.
void TXqHistoryList::AddPoint(const QPoint &APoint, double AT, bool AIsTeleport)
{
    // Checked first, so a refused call leaves the history as it was.
    QV_ASSERT(!AIsTeleport || !isEmpty(), MsgIndexOutOfRange);
    if (FPoints.isEmpty()) {
        // The path starts at time 0 whatever AT says.
        FPoints.Add(APoint, 0);
    } else {
        const THPoint &last = FPoints.last();
        // A repeat of the last coordinates adds nothing, so standing still leaves no trace in the
        // path. A teleport onto the same spot then marks the existing point.
        if (last.X != APoint.x() || last.Y != APoint.y()) {
            const int lastIndex = int(FPoints.size()) - 1;
            // Step k starts at second k. With 3 steps recorded, a carried remainder of 0.2 and AT
            // 0.5, the first new point gets 2 + 0.5 - 0.2 = 2.3. Another point with AT 0.3 in the
            // same step continues from there, at 2.6.
            double t;
            // The first point of a step is timed from the step start less the carried budget.
            if (!isEmpty() && this->last().PointIndex == lastIndex)
                t = double(size() - 1) + AT - this->last().StepRemain;
            else
                t = last.T + AT;
            FPoints.Add(APoint, t);
        }
    }
    // The arrival is always the last path point here, whether it was just added or already
    // present.
    if (AIsTeleport)
        this->last().TeleportPointIndex = int(FPoints.size()) - 1;
}

void TXqHistoryList::AddHistory(int AFloorIndex, quint8 ALevel, double ADensity, double AStepRemain,
                                double ALostTime, bool AIsDead, bool AIsGhost, TXqPerson *AGhostPerson)
{
    // The step refers to the last path point, so AddPoint has to be called before the first
    // AddHistory.
    QV_ASSERT(!FPoints.isEmpty(), MsgPathEmpty);
    TXqHistoryItem item;
    item.Density = ADensity;
    item.StepRemain = AStepRemain;
    item.LostTime = ALostTime;
    item.PointIndex = int(FPoints.size()) - 1;
    item.FloorIndex = qint16(AFloorIndex);
    item.Level = ALevel;
    // Stays -1 until AddPoint is called with the teleport flag while this step is the last one.
    item.TeleportPointIndex = -1;
    item.IsDead = AIsDead;
    item.IsGhost = AIsGhost;
    // Only the pointer is kept, and GetHintText later reads the name through it, so the other
    // person must outlive this history.
    item.GhostPerson = AGhostPerson;
    append(item);
}

const TXqHistoryItem &TXqHistoryList::ItemByIndex(int AIndex) const
{
    QV_ASSERT(!FPoints.isEmpty() && !isEmpty(), MsgHistoryEmpty);
    // Out-of-range indexes settle on the nearest step: -5 gives the first one, and an index equal
    // to the count gives the last.
    return at(std::clamp(AIndex, 0, int(size()) - 1));
}

QPoint TXqHistoryList::PosByIndex(int AIndex) const
{
    QV_ASSERT(AIndex >= 0, MsgIndexOutOfRange);
    QV_ASSERT(!FPoints.isEmpty(), MsgHistoryEmpty);
    // An index at or past the step count means the end of the path, which may lie beyond the point
    // of the last step.
    if (AIndex >= size())
        return HPointToPoint(FPoints.last());
    const int pointIndex = at(AIndex).PointIndex;
    QV_CHECK(pointIndex >= 0 && pointIndex < FPoints.size());
    return HPointToPoint(FPoints.at(pointIndex));
}

// Looks up the path point that follows the one recorded for the step. APoint is written only when
// the result is true.
bool TXqHistoryList::NextPos(int AIndex, QPoint &APoint) const
{
    if (!AllowIndex(AIndex))
        return false;
    const int pointIndex = at(AIndex).PointIndex;
    if (pointIndex < 0 || pointIndex + 1 >= FPoints.size())
        return false;
    APoint = HPointToPoint(FPoints.at(pointIndex + 1));
    return true;
}

// Last path point that belongs to the step: its own point or, if the person was teleported during
// the step, the arrival point.
int TXqHistoryList::RangeEnd(int AIndex) const
{
    const TXqHistoryItem &item = at(AIndex);
    return item.IsTeleport() ? item.TeleportPointIndex : item.PointIndex;
}

// After a teleport the next range begins at the arrival point itself, so two ranges share it. A
// step at point 7 with arrival at 9 ends at 9 and the next starts at 9; without the teleport it
// ends at 7 and the next starts at 8.
int TXqHistoryList::NextRangeStart(int AIndex) const
{
    return at(AIndex).IsTeleport() ? RangeEnd(AIndex) : RangeEnd(AIndex) + 1;
}

// Collects the path points walked on one floor by cutting the path into one range per step and
// keeping the ranges whose step lies on that floor. Separate visits to the floor are joined into a
// single array with no mark between them. The element type decides between integer and floating
// coordinates.
template <typename TArray>
void TXqHistoryList::FloorPath(int AFloorIndex, bool AToLastPoint, TArray &AResult) const
{
    const int itemCount = int(size());
    const int pointCount = int(FPoints.size());
    int start = 0;
    for (int k = 0; k < itemCount; ++k) {
        int end = RangeEnd(k);
        // Points added after the last step belong to no range yet; on request they are counted to
        // the last step.
        if (AToLastPoint && k == itemCount - 1)
            end = pointCount - 1;
        if (at(k).FloorIndex == AFloorIndex)
            for (int i = std::max(start, 0); i <= end && i < pointCount; ++i)
                AResult.append(typename TArray::value_type(FPoints.at(i).X, FPoints.at(i).Y));
        // Advanced for steps on other floors too, otherwise the next matching range would take in
        // points walked elsewhere.
        start = NextRangeStart(k);
    }
}

QPolygon TXqHistoryList::FloorPathPointArray(int AFloorIndex) const
{
    QPolygon result;
    // Stops at the last recorded step, unlike the floating-point variant, which also takes the
    // points after it.
    FloorPath(AFloorIndex, false, result);
    return result;
}

QList<QPointF> TXqHistoryList::FloorPathFloatPointArray(int AFloorIndex) const
{
    QList<QPointF> result;
    FloorPath(AFloorIndex, true, result);
    return result;
}

// Finds the step in which the person left for the given floor and level, moving up or down as
// asked. With steps on floors 0, 0, 0, 1, 1 and a move up to floor 1, level 0, the last step
// before the target is 2. That index is returned if the step holds a teleport, and -1 otherwise.
int TXqHistoryList::TeleportIndex(int AFloorIndex, quint8 ALevel, bool AIsMoveUp) const
{
    if (IsEmpty() || isEmpty())
        return -1;
    // Orders positions by floor and then by level, with the comparison reversed for a move down.
    const auto before = [&](const TXqHistoryItem &item) {
        if (AIsMoveUp)
            return item.FloorIndex < AFloorIndex || (item.FloorIndex == AFloorIndex && item.Level < ALevel);
        return item.FloorIndex > AFloorIndex || (item.FloorIndex == AFloorIndex && item.Level > ALevel);
    };
    // Someone who started on the target level or beyond it did not arrive there in this direction.
    if (!before(first()))
        return -1;
    int last = 0;
    // Runs to the end instead of stopping at the first arrival, so for a person who went back and
    // crossed again the final crossing counts.
    for (int k = 1; k < size(); ++k)
        if (before(at(k)))
            last = k;
    return at(last).IsTeleport() ? last : -1;
}

// ---- TXqPerson ----------------------------------------------------------------------------------

TXqPerson::TXqPerson()
{
    InitDefaults();
}

TXqPerson::TXqPerson(int AFloorIndex) : TXqGraphicObject(AFloorIndex)
{
    InitDefaults();
}

void TXqPerson::InitDefaults()
{
    // The other methods use FHistory without a null check, so both constructors have to come
    // through here.
    FHistory = std::make_unique<TXqHistoryList>();
    // An area of 0.1 gives a size of about 0.447.
    StoreSquareProj(0.1);
}

TXqPerson::~TXqPerson()
{
    FSafeArea = nullptr;
}

// Copies the scenario data of a person. The movement history, the state and the viewed step are
// not taken over.
void TXqPerson::Assign(const TClonableObject *ASource)
{
    TXqGraphicObject::Assign(ASource);
    const auto *src = dynamic_cast<const TXqPerson *>(ASource);
    if (src == nullptr)
        return;
    FStartPos = src->FStartPos;
    FMMGroup = src->FMMGroup;
    FModelDelay = src->FModelDelay;
    FSquareProj = src->FSquareProj;
    // Copied together with the area it is derived from; the two must keep matching.
    FSize = src->FSize;
    TClonableObject *self = nullptr;
    // The area is not taken from the source directly but looked up through TrySelfObject. If the
    // lookup fails, the present reference stays.
    if (TrySelfObject(src, src->FSafeArea, self))
        FSafeArea = dynamic_cast<TSafeArea *>(self);
    // Reset so that the first lookup cannot leak into the second.
    self = nullptr;
    if (TrySelfObject(src, src->FPersonGroup, self))
        FPersonGroup = dynamic_cast<TXQPersonGroup *>(self);
}

std::unique_ptr<TClonableObject> TXqPerson::CreateEmptyObject() const
{
    return std::make_unique<TXqPerson>();
}

bool TXqPerson::DoExistProp(const QString &AParam, bool &ASyncable) const
{
    if (TXqGraphicObject::DoExistProp(AParam, ASyncable))
        return true;
    if (AParam == PropModelDelay || AParam == PropMMGroup || AParam == PropSquareProj ||
        AParam == PropSafeArea || AParam == PropPersonGroup) {
        // Everything a person adds to the base is scenario data, so none of it is synchronised.
        ASyncable = false;
        return true;
    }
    return false;
}

// The base gives its answer first, and AResult is overwritten only for the person's own keys. Real
// numbers are compared with a tolerance, while the safe area and the group are compared by
// identity, not by content.
void TXqPerson::DoSameProp(const QString &AParam, const TSyncableObject *AObj, bool &AResult) const
{
    TXqGraphicObject::DoSameProp(AParam, AObj, AResult);
    const auto *src = dynamic_cast<const TXqPerson *>(AObj);
    if (src == nullptr)
        return;
    if (AParam == PropModelDelay)
        AResult = SameValue(FModelDelay, src->FModelDelay);
    else if (AParam == PropSquareProj)
        AResult = SameValue(FSquareProj, src->FSquareProj);
    else if (AParam == PropMMGroup)
        AResult = FMMGroup == src->FMMGroup;
    else if (AParam == PropSafeArea)
        AResult = FSafeArea == src->FSafeArea;
    else if (AParam == PropPersonGroup)
        AResult = FPersonGroup == src->FPersonGroup;
}

// The area goes through StoreSquareProj so that FSize follows it. The safe area and the group are
// taken as the source's own pointers, without the lookup done in Assign.
void TXqPerson::DoAssignProp(const QString &AParam, const TSyncableObject *AObj)
{
    TXqGraphicObject::DoAssignProp(AParam, AObj);
    const auto *src = dynamic_cast<const TXqPerson *>(AObj);
    if (src == nullptr)
        return;
    if (AParam == PropModelDelay)
        FModelDelay = src->FModelDelay;
    else if (AParam == PropSquareProj)
        StoreSquareProj(src->FSquareProj);
    else if (AParam == PropMMGroup)
        FMMGroup = src->FMMGroup;
    else if (AParam == PropSafeArea)
        FSafeArea = src->FSafeArea;
    else if (AParam == PropPersonGroup)
        FPersonGroup = src->FPersonGroup;
}

QString TXqPerson::GetHintText() const
{
    QStringList lines;
    lines << QStringLiteral("Человек: ") + GetName() << GetMMGroupName(FMMGroup, true);
    if (TClonableObject::IsAlive(FPersonGroup))
        lines << QStringLiteral("Группа: ") + FPersonGroup->GetName();
    // Both parts are needed: ItemByIndex asserts on either one being empty, and the evacuation
    // line reads the last path point.
    if (!FHistory->IsEmpty() && !FHistory->isEmpty()) {
        // The index may equal the step count when the end of the path is shown; the lookup then
        // uses the last step, while the text prints the index as it is.
        const TXqHistoryItem &item = FHistory->ItemByIndex(FCurrentPosIndex);
        const QString step = QStringLiteral("Итерация ") + QString::number(FCurrentPosIndex);
        if (item.IsGhost)
            lines << step + QStringLiteral(": Пропускающий");
        if (item.GhostPerson != nullptr)
            lines << step + QStringLiteral(": Пропускающий ") + item.GhostPerson->GetName();
        // Depends on the final state and not on the viewed step, so the time appears at whichever
        // step is being viewed.
        if (FState == psInEnd)
            lines << QStringLiteral("Эвакуация произведена за ") +
                         FormatFloat(QStringLiteral("0.###"), FHistory->Points().last().T) +
                         QStringLiteral(" секунд.");
    }
    return lines.join(QStringLiteral("\n\r"));
}

void TXqPerson::StoreSquareProj(double Value)
{
    FSquareProj = Value;
    // The size is the side of the square drawn for the person and is always recomputed with the
    // area. An area of 0.3 gives the root of 0.6, about 0.775.
    FSize = RoundTo(std::sqrt(2 * Value), 3);
}

// Resets the run. With AIsClear the history stays empty, ready to be filled from elsewhere;
// otherwise it is seeded with the start position and a first step on the person's floor, level 0.
void TXqPerson::InitHistory(bool AIsClear)
{
    FHistory->ClearAll();
    FState = psMoving;
    FCurrentPosIndex = 0;
    if (AIsClear)
        return;
    // The point has to precede the step, since AddHistory refuses an empty path.
    FHistory->AddPoint(FStartPos, 0, false);
    FHistory->AddHistory(FFloor, 0, 0, 0, 0, false, false, nullptr);
}

bool TXqPerson::IsHistoryEmpty() const
{
    // The seed left by InitHistory, one step and one point, still counts as empty; a second step
    // or point makes it a real history.
    return !(FHistory->size() > 1 || FHistory->Points().size() > 1);
}

// Position at the viewed step, or the start position while there is no path to read from.
QPoint TXqPerson::FetchCurrentPos() const
{
    if (!FHistory->IsEmpty() && FCurrentPosIndex >= 0)
        return FHistory->PosByIndex(FCurrentPosIndex);
    return FStartPos;
}

bool TXqPerson::VisibleInFloor(int AFloorIndex) const
{
    // Before the first move, or without a history, the person's own floor decides; afterwards the
    // floor recorded in the viewed step does.
    if (FCurrentPosIndex < 1 || FHistory->isEmpty() || FHistory->IsEmpty())
        return InFloor(AFloorIndex);
    // The viewed index may equal the step count, in which case the last step supplies the floor.
    return FHistory->ItemByIndex(std::min(FCurrentPosIndex, int(FHistory->size()) - 1)).FloorIndex ==
           AFloorIndex;
}

bool TXqPerson::InPlace(const TXqPolygonObject *APlace) const
{
    // Tests the position at the viewed step rather than the start position, and the floor check
    // keeps outlines of other floors from matching the same coordinates.
    return APlace != nullptr && VisibleInFloor(APlace->Floor()) &&
           PointInPolygon(FetchCurrentPos(), APlace->Bounds);
}

QRect TXqPerson::ClipRect(double AScale, const QPoint &APos) const
{
    // Half of the side used when the plan has no scale yet.
    int h = 15;
    if (AScale > 0) {
        // Bounded so that a scale near zero cannot overflow the rectangle.
        const std::int64_t side = std::clamp<std::int64_t>(Round(FSize / AScale), 0, INT_MAX / 4);
        // Halving drops the odd unit. A size of 0.447 at a scale of 0.01 gives a side of 45 and a
        // half of 22, so the edges lie 44 apart.
        h = int(side / 2);
    }
    return RectFromEdges(APos.x() - h, APos.y() - h, APos.x() + h, APos.y() + h);
}

// Compares the squares at the current positions. Floors are not looked at, so the caller should
// pass persons on the same floor.
bool TXqPerson::IsCollision(const TXqPerson *APerson, double AScale) const
{
    if (APerson == nullptr)
        return false;
    const QRect a = ClipRect(AScale);
    const QRect b = APerson->ClipRect(AScale);
    // The comparisons are strict, so squares that merely touch at an edge count as colliding.
    return !(RectRight(a) < b.x() || a.x() > RectRight(b) || RectBottom(a) < b.y() || a.y() > RectBottom(b));
}

bool TXqPerson::IsDead() const
{
    return FHistory->AllowIndex(FCurrentPosIndex) && FHistory->at(FCurrentPosIndex).IsDead;
}

bool TXqPerson::IsWaiting() const
{
    QPoint next;
    // With no further path point there is nowhere to go, so a person at the end of the path is
    // reported as waiting.
    if (!FHistory->NextPos(FCurrentPosIndex, next))
        return true;
    return next == FetchCurrentPos();
}

double TXqPerson::EvacTime() const
{
    if (FState == psInEnd && !FHistory->IsEmpty())
        return FHistory->Points().last().T;
    // A negative time marks a person who has not finished, distinct from an evacuation at time 0.
    return -1;
}

// Tells whether a finished person ended up in this area. The floor of the last step is checked
// first, then the assigned area decides by identity.
bool TXqPerson::IsResultSafeArea(const TSafeArea *ASafe) const
{
    if (ASafe == nullptr || FState != psInEnd || FHistory->isEmpty() || FHistory->IsEmpty())
        return false;
    if (FHistory->last().FloorIndex != ASafe->Floor())
        return false;
    if (TClonableObject::IsAlive(FSafeArea))
        return FSafeArea == ASafe;
    // Only a person without a live assigned area is judged by where the path ended.
    return ASafe->InPlace(HPointToPoint(FHistory->Points().last()));
}

// Sums over the whole history, regardless of the viewed step.
double TXqPerson::TotalLostTime() const
{
    double result = 0;
    for (const TXqHistoryItem &item : *FHistory)
        result += item.LostTime;
    return result;
}

// Returns the index of the last path point reached by time AT, or -1 if the person is then on
// another floor or has already completed the path.
int TXqPerson::PosAt(int AFloorIndex, double AT) const
{
    const TXqHistoryList &history = *FHistory;
    if (history.IsEmpty() || history.isEmpty())
        return -1;
    const THPointList &points = history.Points();
    // A moment equal to the last point's time is still inside the path; anything later is not.
    if (!LessOrSame(AT, points.last().T))
        return -1;
    // One step covers one second, so 3.6 falls into step 3. The clamp holds late moments at the
    // last step, whose points may run on for longer than a second.
    const int k = int(std::clamp<std::int64_t>(Trunc(AT), 0, history.size() - 1));
    const TXqHistoryItem *item = &history.ItemByIndex(k);
    int start = item->PointIndex;
    // A step with a teleport spans two floors, and AT decides which one applies. At exactly the
    // arrival time the person is still counted on the old floor.
    if (item->IsTeleport() && item->TeleportPointIndex < points.size()) {
        const double teleportT = points.at(item->TeleportPointIndex).T;
        if (teleportT < AT && !SameValue(teleportT, AT)) {
            start = item->TeleportPointIndex;
            // The arrival floor is recorded only in the following step. If there is none, the
            // lookup falls back to the current one.
            item = &history.ItemByIndex(k + 1);
        }
    }
    if (item->FloorIndex != AFloorIndex)
        return -1;
    int result = -1;
    // Starting from the step's own point is enough, as the points before it belong to earlier
    // steps.
    for (int i = std::max(start, 0); i < points.size(); ++i) {
        if (!LessOrSame(points.at(i).T, AT))
            break;
        result = i;
    }
    return result;
}

// Returns the first path point whose incoming segment crosses the inspector line or door on its
// floor, or -1 if none does.
int TXqPerson::HistoryPointIndexBySec(const TXqPolygonObject *AInspector) const
{
    QV_CHECK(dynamic_cast<const TXqInspector *>(AInspector) != nullptr ||
             dynamic_cast<const TGraphicDoor *>(AInspector) != nullptr);
    const TXqHistoryList &history = *FHistory;
    if (AInspector->Bounds.size() < 2 || history.isEmpty() || history.IsEmpty())
        return -1;
    // Only the first two points form the crossing line, so a door is represented by its first
    // edge.
    const QPoint e1 = AInspector->Bounds[0];
    const QPoint e2 = AInspector->Bounds[1];
    const THPointList &points = history.Points();
    const int pointCount = int(points.size());
    const int floor = AInspector->Floor();
    // Tests the segments ending at points AFrom to ATo. Point 0 has no segment before it, hence
    // the lower bound of 1.
    const auto scan = [&](int AFrom, int ATo) {
        for (int i = std::max(AFrom, 1); i <= ATo && i < pointCount; ++i)
            if (SegmentsIntersect(HPointToPoint(points.at(i - 1)), HPointToPoint(points.at(i)), e1, e2))
                return i;
        return -1;
    };
    int start = 1;
    const int itemCount = int(history.size());
    // Step 0 is the starting position, so the search begins with the range that leads to step 1.
    for (int k = 1; k < itemCount; ++k) {
        if (history.at(k).FloorIndex == floor) {
            const int found = scan(start, history.RangeEnd(k));
            if (found >= 0)
                return found;
        }
        // Moved on even for steps on other floors, to keep the range in line with the step.
        start = history.NextRangeStart(k);
    }
    // The rest of the path after the last step, on the last step's floor.
    if (history.last().FloorIndex == floor)
        return scan(start, pointCount - 1);
    return -1;
}

// Counts the crowded steps up to the crossing; with one step per second this is a time in seconds.
// A negative point index asks the method to find the crossing itself.
double TXqPerson::CrowdingBySec(const TXqPolygonObject *AInspector, int AHistPointIndex) const
{
    if (AHistPointIndex < 0)
        AHistPointIndex = HistoryPointIndexBySec(AInspector);
    double result = 0;
    for (const TXqHistoryItem &item : *FHistory) {
        const long double density = item.Density;
        // A density that rounding has left a hair below 0.5 still counts as crowded.
        const long double tol = std::max(std::min(std::fabs(density), 0.5L) * 1e-16L, 1e-16L);
        if (density >= 0.5L || std::fabs(density - 0.5L) <= tol)
            result += 1;
        // The check follows the count, so the step in which the line is reached is included.
        if (item.PointIndex >= AHistPointIndex)
            break;
    }
    return result;
}

bool TXqPerson::RelevNeedTime(int APointIndex, double ANeedTime) const
{
    // Takes the -1 of HistoryPointIndexBySec as it is: a person who never crossed the line is not
    // counted as in time.
    if (APointIndex < 0 || APointIndex >= FHistory->Points().size())
        return false;
    return LessOrSame(FHistory->Points().at(APointIndex).T, ANeedTime);
}

// Builds the name in the order name, short group, person group, floor. Floors are stored from 0
// and shown from 1, so floor 0 appears as number 1.
QString TXqPerson::DispName(bool AIsFull, bool AWithFloor) const
{
    QString result = GetName().trimmed();
    if (AIsFull) {
        result += QStringLiteral(" / ") + GetMMGroupName(FMMGroup, false);
        if (TClonableObject::IsAlive(FPersonGroup))
            result += QStringLiteral(" / ") + FPersonGroup->GetName();
    }
    if (AWithFloor)
        result += QStringLiteral(" (Этаж №") + QString::number(FFloor + 1) + QStringLiteral(")");
    return result;
}

// ---- TXqPersonList ------------------------------------------------------------------------------

void TXqPersonList::InitHistory(bool AIsClear)
{
    for (TXqPerson *person : *this)
        person->InitHistory(AIsClear);
    // The list keeps its own viewed index, which has to return to the start along with those of
    // the persons.
    FCurrentPosIndex = 0;
}

// Moves the whole list to one step. Persons with shorter histories stop at the end of their paths,
// while the list remembers the requested value uncapped.
void TXqPersonList::StoreCurrentPosIndex(int Value)
{
    // An index equal to the item count shows the last path point.
    for (TXqPerson *person : *this)
        person->SetCurrentPosIndex(std::min(int(person->History().size()), Value));
    FCurrentPosIndex = Value;
}

bool TXqPersonList::IsHistoryEmpty()
{
    for (TXqPerson *person : *this)
        if (!person->IsHistoryEmpty())
            return false;
    return true;
}

// Gives the number of viewable positions of the longest history.
int TXqPersonList::MaxHistoryCount()
{
    int result = 0;
    for (TXqPerson *person : *this) {
        const TXqHistoryList &history = person->History();
        int count = int(history.size());
        // Path points after the last step need one more position to be seen. With 5 steps, the
        // last at point 8 of 10 points, the count becomes 6; it would stay 5 if the last step were
        // at point 9.
        if (!history.isEmpty() && history.last().PointIndex < history.Points().size() - 1)
            ++count;
        result = std::max(result, count);
    }
    return result;
}

int TXqPersonList::InEndCount()
{
    int result = 0;
    for (TXqPerson *person : *this)
        if (person->State() == psInEnd)
            ++result;
    return result;
}

// Finds the person who finished last; null when nobody has finished.
TXqPerson *TXqPersonList::LastFinish()
{
    TXqPerson *result = nullptr;
    double best = 0;
    for (TXqPerson *person : *this) {
        if (person->State() != psInEnd || person->History().IsEmpty())
            continue;
        const double t = person->History().Points().last().T;
        // The null test lets the first finisher in even at time 0. Times equal within the
        // tolerance keep the person found earlier in the list.
        if (result == nullptr || (t > best && !SameValue(t, best))) {
            result = person;
            best = t;
        }
    }
    return result;
}

// Covers the squares of persons seen on the floor at the viewed step, so the result changes as the
// list is stepped through.
QRect TXqPersonList::BoundsRect(double AScale, int AFloorIndex)
{
    TBoundsAccumulator acc;
    for (TXqPerson *person : *this)
        if (person->VisibleInFloor(AFloorIndex))
            acc.Add(person->ClipRect(AScale));
    return acc.Rect();
}

bool TXqPersonList::ConvertMMGroup()
{
    bool result = false;
    // Every stored person, deleted ones included, is renumbered once.
    for (int i = 0; i < FactCount(); ++i) {
        TXqPerson *person = GetFactItem(i);
        // Group 0 keeps its number and the others move up by one, so 2 becomes 3. The method
        // cannot recognise numbers already shifted; a second run would shift them again.
        if (person->MMGroup() > 0) {
            person->SetMMGroup(person->MMGroup() + 1);
            result = true;
        }
    }
    return result;
}

// Entry k becomes the number of finished persons who were still on their way in interval k of
// AStep seconds. Persons who did not finish are left out, so the first entry is not the size of
// the list.
void TXqPersonList::FillDinamicList(QList<int> &AList, int AFloorIndex, const TSafeArea *ASafe, quint16 AStep)
{
    // AStep divides the time below, so zero must be refused.
    QV_CHECK(AStep > 0);
    AList.clear();
    for (TXqPerson *person : *this) {
        if (person->State() != psInEnd || person->History().IsEmpty())
            continue;
        // A negative floor index takes in all floors. The test uses InFloor and not the floor
        // where the path ended.
        if (AFloorIndex >= 0 && !person->InFloor(AFloorIndex))
            continue;
        if (ASafe != nullptr && !person->IsResultSafeArea(ASafe))
            continue;
        // A started interval counts in full: a time of 25 with a step of 10 gives 3, so entries 0,
        // 1 and 2 each grow by one.
        const int n = CeilEps(person->History().Points().last().T / AStep, 0.01);
        for (int k = 0; k < n; ++k) {
            // The list is lengthened only as far as the latest person needs, with each new entry
            // starting at 1.
            if (k < AList.size())
                ++AList[k];
            else
                AList.append(1);
        }
    }
}

// Tells whether the group is in use by someone other than AExclPerson, for example before giving
// up a group that this person is leaving. With null nobody is left out.
bool TXqPersonList::UsePersonGroup(const TXQPersonGroup *APersonGroup, const TXqPerson *AExclPerson)
{
    for (TXqPerson *person : *this)
        if (person != AExclPerson && person->PersonGroup() == APersonGroup)
            return true;
    return false;
}

bool TXqPersonList::UseSafeArea(const TSafeArea *ASafeArea)
{
    for (TXqPerson *person : *this)
        if (person->SafeArea() == ASafeArea)
            return true;
    return false;
}

// ---- Groups and the multi-person template -------------------------------------------------------

QString TXQPersonGroup::DefaultName() const
{
    // The number follows the position in the list, counted from 1.
    return QStringLiteral("Группа ") + QString::number(IndexOf() + 1);
}

std::unique_ptr<TClonableObject> TXQPersonGroup::CreateEmptyObject() const
{
    return std::make_unique<TXQPersonGroup>();
}

// The template person exists from construction on, which is why Assign and SetObjectPoint use it
// without a null check.
TXqMultyPerson::TXqMultyPerson() : FBasePerson(std::make_unique<TXqPerson>()) {}

void TXqMultyPerson::Assign(const TClonableObject *ASource)
{
    TXqGraphicObject::Assign(ASource);
    const auto *src = dynamic_cast<const TXqMultyPerson *>(ASource);
    if (src == nullptr)
        return;
    // The contents are copied into this object's own template person, so the two templates can be
    // edited independently.
    FBasePerson->Assign(src->FBasePerson.get());
    FCount = src->FCount;
    FAllocMethod = src->FAllocMethod;
    FPlaceType = src->FPlaceType;
}

std::unique_ptr<TClonableObject> TXqMultyPerson::CreateEmptyObject() const
{
    return std::make_unique<TXqMultyPerson>();
}

// ---- Inspectors ---------------------------------------------------------------------------------

std::unique_ptr<TClonableObject> TXqInspector::CreateEmptyObject() const
{
    return std::make_unique<TXqInspector>();
}

bool TXqInspector::InPlace(const QPoint &APoint) const
{
    // An inspector is an open line, hence the different last argument from the building border's
    // test.
    return PointOnPolyline(APoint, Bounds, 3, false);
}

// Looks a name up without regard to case, through upper-case keys. Names that are empty are never
// found.
TXqInspector *TXqInspectorList::FindByName(const QString &AName)
{
    if (AName.isEmpty())
        return nullptr;
    const QString key = AName.toUpper();
    // The entry is only a hint. The object must still be alive and carry that name, or the result
    // is null as if the name were free.
    TXqInspector *found = FCPNames.value(key, nullptr);
    // The map is not told of renames and deletions; a stale entry does not count.
    if (found == nullptr || !found->IsAlive() || found->GetName().toUpper() != key)
        return nullptr;
    return found;
}

QString TXqInspectorList::GetFreeName(const TXqInspector *AObject)
{
    // Begins with the object's position counted from 1 and goes up until a number is free. The
    // third inspector gets "3", or "4" if another one already bears "3".
    int n = IndexOf(AObject) + 1;
    while (FindByName(QString::number(n)) != nullptr)
        ++n;
    return QString::number(n);
}

void TXqInspectorList::UpdateName(TXqInspector *AObject)
{
    // Only live objects stored in this list may enter the map; an outsider would be found by name
    // without being a member.
    if (AObject == nullptr || !AObject->IsAlive() || IndexOfFact(AObject) < 0)
        return;
    // The first holder of a name keeps it, so a second inspector with the same name is not
    // reachable through FindByName. Where the old entry is stale, the insert replaces it.
    if (FindByName(AObject->GetName()) == nullptr)
        FCPNames.insert(AObject->GetName().toUpper(), AObject);
}

int TXqInspectorList::Add(TXqInspector *AObject)
{
    // The object has to be in the list first: its number comes from its position, and UpdateName
    // ignores objects the list does not hold. A name set before the call is replaced.
    const int result = TXqPolygonObjectList<TXqInspector>::Add(AObject);
    AObject->SetName(GetFreeName(AObject));
    UpdateName(AObject);
    return result;
}

void TXqInspectorList::Clear()
{
    TXqPolygonObjectList<TXqInspector>::Clear();
    // Entries left behind would point to inspectors the list no longer holds, and FindByName would
    // follow those pointers.
    FCPNames.clear();
}

// ---- Size marks ---------------------------------------------------------------------------------

void TXqSize::Assign(const TClonableObject *ASource)
{
    TXqPolygonObject::Assign(ASource);
    const auto *src = dynamic_cast<const TXqSize *>(ASource);
    // The value passes between models only when it is syncable; AssignAll below copies it without
    // asking.
    if (src != nullptr && IsSyncable(QStringLiteral("Value")))
        FValue = src->FValue;
}

void TXqSize::AssignAll(const TClonableObject *ASource)
{
    TXqPolygonObject::AssignAll(ASource);
    if (const auto *src = dynamic_cast<const TXqSize *>(ASource))
        FValue = src->FValue;
}

std::unique_ptr<TClonableObject> TXqSize::CreateEmptyObject() const
{
    return std::make_unique<TXqSize>();
}

bool TXqSize::DoExistProp(const QString &AParam, bool &ASyncable) const
{
    if (TXqPolygonObject::DoExistProp(AParam, ASyncable))
        return true;
    // Syncable, unlike the keys that TXqPerson adds.
    if (AParam == PropValue) {
        ASyncable = true;
        return true;
    }
    return false;
}

void TXqSize::DoSameProp(const QString &AParam, const TSyncableObject *AObj, bool &AResult) const
{
    TXqPolygonObject::DoSameProp(AParam, AObj, AResult);
    const auto *src = dynamic_cast<const TXqSize *>(AObj);
    // The tolerant comparison keeps values that differ only by rounding from showing up as a
    // difference.
    if (src != nullptr && AParam == PropValue)
        AResult = SameValue(FValue, src->FValue);
}

void TXqSize::DoAssignProp(const QString &AParam, const TSyncableObject *AObj)
{
    TXqPolygonObject::DoAssignProp(AParam, AObj);
    const auto *src = dynamic_cast<const TXqSize *>(AObj);
    if (src != nullptr && AParam == PropValue)
        FValue = src->FValue;
}

bool TXqSize::InPlace(const QPoint &APoint) const
{
    return PointOnPolyline(APoint, Bounds, 3, false);
}

// Measures the drawn line and stores its real length to two decimals. The points (0, 0) and (300,
// 400) at a scale of 0.01 give 5. The result is true only when the stored value changed.
bool TXqSize::UpdateValue(double AScale, const TModelOptions *)
{
    if (AScale <= 0 || Bounds.size() != 2)
        return false;
    // Coordinates are widened before the subtraction so that distant points cannot overflow int.
    const double v = RoundTo(
        AScale * std::hypot(double(Bounds[1].x()) - Bounds[0].x(), double(Bounds[1].y()) - Bounds[0].y()), 2);
    if (SameValue(v, FValue))
        return false;
    FValue = v;
    return true;
}

// The reverse of UpdateValue: stretches or shrinks the line to match the stored value, keeping its
// direction and its centre. From (0, 0)-(100, 0), a value of 2 at a scale of 0.01 needs 200 units;
// the end moves to (200, 0) and the line then shifts by -50 to (-50, 0)-(150, 0).
bool TXqSize::UpdateBounds(double AScale, const TModelOptions *)
{
    if (Bounds.size() != 2 || FValue <= 0 || AScale <= 0)
        return false;
    // The centre must be taken before the end point moves, as the shift below is measured from it.
    const QRect before = BoundsRect();
    const QPoint oldCentre(before.x() + before.width() / 2, before.y() + before.height() / 2);
    const double d = double(Round(FValue / AScale));
    const QPoint moved = PointAtDistance(Bounds[0], Bounds[1], d);
    // A line that already has the right length is left untouched and reported as unchanged.
    if (moved == Bounds[1])
        return false;
    Bounds[1] = moved;
    const QRect after = BoundsRect();
    const QPoint newCentre(after.x() + after.width() / 2, after.y() + after.height() / 2);
    Bounds.translate(oldCentre - newCentre);
    return true;
}

// ---- Options ------------------------------------------------------------------------------------

void TIsmOptions::Clear(bool AsDefault)
{
    FDefaultModelDelay = 0;
    // The cell count is the one option whose default differs from its cleared value.
    FCellOnMetr = AsDefault ? 10 : 0;
    FMinWidthArea = 0;
    FMinHeightArea = 0;
}

void TIsmOptions::Assign(const TModelOptions *ASource)
{
    const auto *src = dynamic_cast<const TIsmOptions *>(ASource);
    // Options of another kind are ignored and the present values stay.
    if (src == nullptr)
        return;
    FDefaultModelDelay = src->FDefaultModelDelay;
    FCellOnMetr = src->FCellOnMetr;
    FMinWidthArea = src->FMinWidthArea;
    FMinHeightArea = src->FMinHeightArea;
}

bool TIsmOptions::SameAs(const TModelOptions *AOther) const
{
    // The class test has to come before the static_cast, which does no check of its own.
    if (!IsOfClass<TIsmOptions>(AOther))
        return false;
    const auto *other = static_cast<const TIsmOptions *>(AOther);
    return FCellOnMetr == other->FCellOnMetr && SameValue(FMinWidthArea, other->FMinWidthArea) &&
           SameValue(FMinHeightArea, other->FMinHeightArea) &&
           SameValue(FDefaultModelDelay, other->FDefaultModelDelay);
}

quint16 TIsmOptions::DistanceCell(double ADist) const
{
    // Rounds up so that the cells cover the whole distance: with 10 cells per unit, 1.25 gives
    // 12.5 and so 13. The clamp comes before the narrowing, since a larger count would wrap around
    // in quint16.
    return quint16(std::clamp(CeilEps(FCellOnMetr * ADist, 0.01), 0, 65535));
}

// ---- TXqIsmGraphicConstructor -------------------------------------------------------------------

void TXqIsmGraphicConstructor::GetPointLimits(const TXqGraphicObject *AObject, int &AMinCount, int &AMaxCount)
{
    // A person and the multi-person template are placed with a single click.
    if (dynamic_cast<const TXqPerson *>(AObject) != nullptr ||
        dynamic_cast<const TXqMultyPerson *>(AObject) != nullptr) {
        AMinCount = 1;
        AMaxCount = 1;
    } else if (dynamic_cast<const TStairWay *>(AObject) != nullptr) {
        // Ramps take this branch too, being derived from TStairWay. The exact four corners are
        // what UpdateValue and UpdateBounds rely on.
        AMinCount = 4;
        AMaxCount = 4;
    } else if (dynamic_cast<const TXqInspector *>(AObject) != nullptr ||
               dynamic_cast<const TXqSize *>(AObject) != nullptr) {
        // UpdateValue and UpdateBounds of a size mark refuse anything but two points.
        AMinCount = 2;
        AMaxCount = 2;
    } else {
        TXqGraphicConstructor::GetPointLimits(AObject, AMinCount, AMaxCount);
    }
}

bool TXqIsmGraphicConstructor::SetObjectPoint(TXqGraphicObject *AObject, int AIndex, QPoint &APoint)
{
    if (auto *person = dynamic_cast<TXqPerson *>(AObject)) {
        // A person is placed by its start position, so the point goes there and AIndex plays no
        // part.
        person->SetStartPos(APoint);
        return true;
    }
    if (auto *multi = dynamic_cast<TXqMultyPerson *>(AObject)) {
        // The template has its position in the base person it owns.
        multi->BasePerson()->SetStartPos(APoint);
        return true;
    }
    return TXqGraphicConstructor::SetObjectPoint(AObject, AIndex, APoint);
}
