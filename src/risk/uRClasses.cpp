#include "risk/uRClasses.h"

#include "base/u_Errors.h"
#include "risk/RisksCommon.h"

#include <QLocale>
#include <algorithm>

void RiskListIndexError(int AIndex, int ACount)
{
    QvAssertFail(QStringLiteral("Индекс списка вне диапазона: %1 (элементов: %2)").arg(AIndex).arg(ACount),
                 __FILE__, __LINE__);
}

QString TGroup::DispName() const
{
    return IsSingle() ? FPostList.Items(0)->Name : Name;
}

double TGroup::Calc_q_ProbabilityOfPresence(double AHoursInDay, double ADaysInYear)
{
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

TGroupInRoom *TGroupInRoomList::GetItem(const TGroup *AGroup)
{
    if (TGroupInRoom *found = Find(AGroup))
        return found;
    FItems.emplace_back(AGroup, std::make_unique<TGroupInRoom>());
    return FItems.back().second.get();
}

void TGroupInRoomList::Remove(const TGroup *AGroup)
{
    const auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto &entry) { return entry.first == AGroup; });
    if (it != FItems.end())
        FItems.erase(it);
}

bool TGroupInRoomList::IsEmpty(const TGroup *AGroup) const
{
    const TGroupInRoom *entry = Find(AGroup);
    return entry == nullptr || RiskCompareValue(entry->HoursInDay, 0) <= 0;
}
