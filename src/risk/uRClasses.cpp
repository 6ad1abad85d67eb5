/*
 * Turns the plan and the entered working hours into the figures that the industrial risk
 * calculation starts from: probability of presence, expected fires per room and the least
 * evacuation probability. A room extension keeps no copy of the plan data but asks its plan room
 * each time, so names and areas follow the drawing, and most readers first check that the plan
 * room still exists. Hours and records of a group in a room hang on the group's address, and the
 * calculation creates missing entries as it goes.
 */
#include "risk/uRClasses.h"
#include "fire/XqReport.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "risk/RisksCommon.h"

#include <QLocale>
#include <algorithm>

// Shared by the list templates in the header. It is declared noreturn, and the callers index the
// vector right after it, so it must never come back.
void RiskListIndexError(int AIndex, int ACount)
{
    QvAssertFail(QStringLiteral("Индекс списка вне диапазона: %1 (элементов: %2)").arg(AIndex).arg(ACount),
                 __FILE__, __LINE__);
}

QString TGroup::DispName() const
{
    // A group with a single post is shown under the name of that post, and its own Name is
    // ignored.
    return IsSingle() ? FPostList.Items(0)->Name : Name;
}

double TGroup::Calc_q_ProbabilityOfPresence(double AHoursInDay, double ADaysInYear)
{
    // 8 hours a day on 250 days give 2000 / 8760, about 0.228; 24 hours on 365 days give exactly
    // 1. The range is not checked, so larger input gives more than 1.
    return static_cast<double>(static_cast<long double>(AHoursInDay) * ADaysInYear / (365 * 24));
}

double TGroup::q_ProbabilityOfPresence() const
{
    return Calc_q_ProbabilityOfPresence(HoursInDay, DaysInYear);
}

double TGroup::q_ProbabilityOfPresence(double AHoursInDay) const
{
    return Calc_q_ProbabilityOfPresence(AHoursInDay, DaysInYear);
}

bool TGroupList::ExistName(const QString &AName) const
{
    const QLocale locale;
    const QString key = locale.toUpper(AName.trimmed());
    return std::any_of(begin(), end(), [&](const auto &group) { return locale.toUpper(group->Name) == key; });
}

bool TGroupList::IsSingle() const
{
    return std::all_of(begin(), end(), [](const auto &group) { return group->IsSingle(); });
}

TGroupInRoom *TGroupInRoomList::Find(const TGroup *AGroup) const
{
    for (const auto &entry : FItems)
        if (entry.first == AGroup)
            return entry.second.get();
    return nullptr;
}

// May add an entry, so it must not be called while iterating over the list. Pointers returned
// earlier stay valid, because the entries are allocated separately from the vector.
TGroupInRoom *TGroupInRoomList::GetItem(const TGroup *AGroup)
{
    if (TGroupInRoom *found = Find(AGroup))
        return found;
    FItems.emplace_back(AGroup, std::make_unique<TGroupInRoom>());
    return FItems.back().second.get();
}

// The list does not own its keys, so a group has to be removed from every room before it is
// destroyed; otherwise a stale address stays behind as a key. Pointers to the removed entry become
// invalid.
void TGroupInRoomList::Remove(const TGroup *AGroup)
{
    const auto it =
        std::find_if(FItems.begin(), FItems.end(), [&](const auto &entry) { return entry.first == AGroup; });
    if (it != FItems.end())
        FItems.erase(it);
}

bool TGroupInRoomList::IsEmpty(const TGroup *AGroup) const
{
    const TGroupInRoom *entry = Find(AGroup);
    return entry == nullptr || RiskCompareValue(entry->HoursInDay, 0) <= 0;
}

// ---- TRoomR -------------------------------------------------------------------------------------

TRoomR::~TRoomR()
{
    // The room outlives its extension in some paths; it must not keep a freed link.
    TGraphicRoom *room = GetRoom();
    // The link is cleared only if it still points here; another extension attached to the room in
    // the meantime keeps its link.
    if (room != nullptr && room->RoomExt() == this)
        room->SetRoomExt(nullptr);
}

std::unique_ptr<TClonableObject> TRoomR::CreateEmptyObject() const
{
    return std::make_unique<TRoomR>();
}

bool TRoomR::IsDeleted() const
{
    // Has to come first: the lines below use the plan room without a null check.
    if (TRoomExtension::IsDeleted())
        return true;
    const TGraphicRoom *room = GetRoom();
    return room->QualityId < 0 || room->InUnion();
}

bool TRoomR::IsUnionRoom() const
{
    return dynamic_cast<const TRoomUnion *>(GetRoom()) != nullptr;
}

QString TRoomR::Name() const
{
    const TGraphicRoom *room = GetRoom();
    if (room == nullptr)
        return QString();
    // A union still under its default name is returned as it is, since adding the default name in
    // brackets would only repeat it.
    if (!IsUnionRoom() || room->IsDefaultName())
        return room->GetName();
    return room->GetName() + QStringLiteral(" (") + room->DefaultName() + QLatin1Char(')');
}

QString TRoomR::FloorName() const
{
    if (GetRoom() == nullptr)
        return QString();
    const TClonableObject *floor = RootParent();
    return floor != nullptr ? floor->GetName() : QString();
}

QString TRoomR::NameFloorName() const
{
    if (!IsAlive())
        return QString();
    // A room over several floors (a stair) goes by its full name, which gives them all.
    const TGraphicRoom *room = GetRoom();
    // Cuts the plain name off the front of FullName and keeps the rest, so this relies on FullName
    // beginning with GetName.
    QString result = room != nullptr && room->GetTopFloor() != room->Floor()
                         ? Name() + room->FullName().mid(room->GetName().size())
                         : Name() + QStringLiteral(" (") + FloorName() + QLatin1Char(')');
    if (IsHall)
        result += QStringLiteral(" - зальное");
    return result;
}

QString TRoomR::HeightStr() const
{
    const TGraphicRoom *room = GetRoom();
    return room == nullptr ? QString() : GetRoomHeightText(room);
}

double TRoomR::Square() const
{
    const TGraphicRoom *room = GetRoom();
    if (room == nullptr)
        return 0;
    // The floor, root of the room's parent chain, holds the plan scale.
    const auto *floor = dynamic_cast<const TFloor *>(room->RootParent());
    return room->GetS(floor != nullptr ? floor->Scale()->Scale() : 0);
}

double TRoomR::QualityValue() const
{
    const TGraphicRoom *room = GetRoom();
    // No category chosen: the room adds no fires (such a room is deleted anyway).
    if (room == nullptr || room->QualityId < 0)
        return 0;
    return static_cast<double>(static_cast<long double>(Square()) * QualityFrequency(room->QualityId));
}

// The lowest Pe is the worst case over the scenarios: 0.99 and 0.95 give 0.95.
double TRoomR::MinPe() const
{
    if (FRiskList.isEmpty())
        return 0;
    double result = FRiskList.first().Pe;
    for (const TPromRisk &risk : FRiskList)
        if (risk.Pe < result)
            result = risk.Pe;
    return result;
}

// Empties only the record lists. The group entries stay, because they hold the entered hours, and
// the PromRisk fields keep their last values until a calculation overwrites them.
void TRoomR::ClearRisks()
{
    FRiskList.clear();
    for (TGroupInRoom *entry : FSelfGroups)
        entry->RiskList().clear();
}

// ---- TRoomRList ---------------------------------------------------------------------------------

// Both walk the physical items and test each one, so a plan change not yet announced to the
// list cannot make them answer from a stale view.
TRoomR *TRoomRList::FindByName(const QString &AName) const
{
    for (int i = 0; i < FactCount(); ++i) {
        TRoomR *room = GetFactItem(i);
        // Compares with the displayed name, so a renamed union is found only by its full form with
        // the members in brackets.
        if (room->IsAlive() && QString::compare(room->Name(), AName, Qt::CaseInsensitive) == 0)
            return room;
    }
    return nullptr;
}

double TRoomRList::SumQualityValue() const
{
    long double sum = 0;
    for (int i = 0; i < FactCount(); ++i) {
        const TRoomR *room = GetFactItem(i);
        // A room merged into a union counts as deleted and the union stands in for it; without
        // this test its area would be counted twice.
        if (room->IsAlive())
            sum += room->QualityValue();
    }
    return static_cast<double>(sum);
}
