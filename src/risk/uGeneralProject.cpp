/*
 * Keeps what is known about each calculation point of a scenario and judges whether people get
 * past it before fire blocks it. Zone-model, flow-model and user values enter an item through its
 * Assign methods; margins, the condition and rounded minutes are then worked out on request from
 * the stored seconds. The list owns the items and keeps two things in step with them: an index by
 * name and the cached position of the most critical point. Code that changes an item's times
 * directly has to call Changed() before asking for that point again. Two closing functions turn
 * stored codes into start times and wordings.
 */
#include "risk/uGeneralProject.h"

#include "base/misc.h"
#include "base/u_Errors.h"
#include "risk/CalcPromRisks.h"
#include "risk/RisksCommon.h"
#include "risk/uRClasses.h"

#include <algorithm>
#include <limits>

TResultItem::TResultItem(TRoomR *ARoom, const QString &ACalcPointName)
{
    // Has to run first: Clear() also empties the room and the name, so calling it after the
    // assignments below would lose them.
    Clear();
    FRoom = ARoom;
    FCalcPointName = ACalcPointName;
    FMinParamOFP = prmOFP_None;
}

TResultItem::TResultItem(TRoomR *ARoom, const QString &ACalcPointName, double ABlockTime, bool AIsOchag)
    : TResultItem(ARoom, ACalcPointName)
{
    BlockTime = ABlockTime;
    IsOchag = AIsOchag;
    // A point in the fire room starts out checked; the user may later set Checked differently from
    // IsOchag.
    Checked = AIsOchag;
}

void TResultItem::Clear()
{
    FRoom = nullptr;
    FCalcPointName.clear();
    EvacTime = 0;
    BlockTime = 0;
    StartEvacTime = 0;
    VrSk = 0;
    StartEvacTimeCalcType = 0;
    IsOchag = false;
    Checked = false;
    PersonCount = 0;
    NeevacCount = 0;
    NeevacCountByUser = 0;
    ExitProbability = 0.001;
    FCustomBlockTime = false;
    FCustomEvacTime = false;
}

int TResultItem::CompareName(const QString &AItem1Name, const QString &AItem2Name)
{
    return CompareNumStr(AItem1Name, AItem2Name);
}

bool TResultItem::SameName(const QString &AItem1Name, const QString &AItem2Name)
{
    return CompareName(AItem1Name, AItem2Name) == 0;
}

static double SecondsToMinutes(double ASeconds)
{
    // Rounds to three decimals, for display and reports: 100 s gives 1.667 min. The judgements
    // below use the unrounded seconds instead.
    return static_cast<double>(RiskRoundTo(static_cast<long double>(ASeconds) / 60, -3));
}

double TResultItem::EvacTimeMin() const
{
    return SecondsToMinutes(EvacTime);
}

double TResultItem::StartEvacTimeMin() const
{
    return SecondsToMinutes(StartEvacTime);
}

double TResultItem::BlockTimeMin() const
{
    return SecondsToMinutes(BlockTime);
}

double TResultItem::NeedTime() const
{
    // People must be through within 80 % of the blocking time: a point blocked at 100 s has to be
    // passed by 80 s.
    return static_cast<double>(0.8L * BlockTime);
}

double TResultItem::NeedTimeMin() const
{
    return SecondsToMinutes(NeedTime());
}

double TResultItem::FullEvacTime() const
{
    // With type -1 the evacuation time stands alone and StartEvacTime is ignored. Otherwise both
    // are added: a start at 30 s and 45 s of movement give 75 s.
    if (StartEvacTimeCalcType == -1)
        return EvacTime;
    return static_cast<double>(static_cast<long double>(StartEvacTime) + EvacTime);
}

double TResultItem::LeftTime() const
{
    // The margin in seconds, negative when people are late. Blocked at 100 s and passed at 75 s, a
    // point has 80 - 75 = 5 s left.
    return static_cast<double>(static_cast<long double>(NeedTime()) - FullEvacTime());
}

bool TResultItem::IsCondition() const
{
    // Both limits are inclusive: arriving exactly at the needed time passes, and so does a VrSk of
    // exactly 6 minutes. Missing times are not noticed here, so callers test IsTimesCalculated()
    // first.
    return !(RiskCompareValue(FullEvacTime(), NeedTime()) > 0 || VrSk > 6);
}

QString TResultItem::IsConditionStr() const
{
    if (!IsTimesCalculated())
        return NotCalculatedText();
    return IsCondition() ? QStringLiteral("Выполняется") : QStringLiteral("Не выполняется");
}

bool TResultItem::IsEvacTimeCalculated() const
{
    // A typed time counts even when it is 0, and so does a point with people whose EvacTime is 0.
    return FCustomEvacTime || EvacTime > 0 || PersonCount > 0;
}

bool TResultItem::IsEmpty() const
{
    // The room is not owned and may be destroyed while the item still points to it, so it is
    // tested for being alive rather than just for null.
    return !TClonableObject::IsAlive(FRoom);
}

QString TResultItem::FullCalcPointName() const
{
    return QStringLiteral("Точка ") + FCalcPointName;
}

double TResultItem::ProbabilityOfEvacuation() const
{
    // Type -1 takes the probability stored in Pe as it is, without calculating or rounding.
    if (StartEvacTimeCalcType == -1)
        return Pe;
    // The times go in as stored: seconds, except VrSk, which is in minutes.
    return static_cast<double>(
        RiskRoundTo(CalcProbabilityOfEvacuation(EvacTime, BlockTime, VrSk, StartEvacTime), -4));
}

void TResultItem::SetMinParamOFP(double AT_OFP_T, double AT_OFP_L, double AT_OFP_RoO2, double AT_OFP_q,
                                 double AT_OFP_Roi1, double AT_OFP_Roi2, double AT_OFP_Roi3)
{
    // The order must match TParameterOFP from prmOFP_T on, because the loop turns a position into
    // a factor by adding it to prmOFP_T.
    const double times[] = {AT_OFP_T, AT_OFP_L, AT_OFP_RoO2, AT_OFP_q, AT_OFP_Roi1, AT_OFP_Roi2, AT_OFP_Roi3};
    FMinParamOFP = prmOFP_None;
    double minimum = std::numeric_limits<double>::max();
    for (int i = 0; i < 7; ++i) {
        const double t = times[i];
        // The strict comparison lets the earlier factor win a tie. With T = 120, L = 90, RoO2 = 0,
        // q = 90 and the rest 0, L is chosen: position 1 gives ordinal 2. When no time is positive
        // the result stays prmOFP_None.
        if (RiskCompareValue(t, 0) > 0 && RiskCompareValue(t, minimum) < 0) {
            minimum = t;
            FMinParamOFP = static_cast<TParameterOFP>(prmOFP_T + i);
        }
    }
}

void TResultItem::AssignChangeable(const TResultItem &ASrcItem)
{
    // The user's tick is carried over only while both items agree on lying in the fire room. If
    // the fire has moved, the tick follows this item's own IsOchag.
    Checked = IsOchag != ASrcItem.IsOchag ? IsOchag : ASrcItem.Checked;
    ExitProbability = ASrcItem.ExitProbability;
    NeevacCountByUser = ASrcItem.NeevacCountByUser;
    VrSk = ASrcItem.VrSk;
    StartEvacTime = ASrcItem.StartEvacTime;
    StartEvacTimeCalcType = ASrcItem.StartEvacTimeCalcType;
    FCustomBlockTime = ASrcItem.FCustomBlockTime;
    // Only a typed blocking time is copied, with its factor; otherwise this item keeps the time
    // and factor it already has. The evacuation time below follows the same rule.
    if (FCustomBlockTime) {
        BlockTime = ASrcItem.BlockTime;
        FMinParamOFP = ASrcItem.FMinParamOFP;
    }
    FCustomEvacTime = ASrcItem.FCustomEvacTime;
    if (FCustomEvacTime)
        EvacTime = ASrcItem.EvacTime;
}

void TResultItem::AssignYv(const TResultItem &ASrcItem)
{
    // The flag and the time are taken together whatever their values, so a time typed in this item
    // is replaced too.
    FCustomEvacTime = ASrcItem.FCustomEvacTime;
    EvacTime = ASrcItem.EvacTime;
    // Tests this item's type, not the source's: any way other than 0 keeps the start time already
    // set here.
    if (StartEvacTimeCalcType == 0)
        StartEvacTime = ASrcItem.StartEvacTime;
    VrSk = ASrcItem.VrSk;
    PersonCount = ASrcItem.PersonCount;
    NeevacCount = ASrcItem.NeevacCount;
}

void TResultItem::AssignXq(const TResultItem &ASrcItem)
{
    // Checked is left alone even if IsOchag changes, so a caller that wants the tick to follow the
    // fire room must set it separately.
    FCustomBlockTime = ASrcItem.FCustomBlockTime;
    FNoZoneResult = ASrcItem.FNoZoneResult;
    BlockTime = ASrcItem.BlockTime;
    IsOchag = ASrcItem.IsOchag;
    FMinParamOFP = ASrcItem.FMinParamOFP;
}

// ---------------------------------------------------------------------------------------------

int TResultItemList::TCalcPointByNameComparer::Compare(const TResultItem *ALeft, const TResultItem *ARight)
{
    QV_CHECK(ALeft != nullptr && ARight != nullptr);
    return TResultItem::CompareName(ALeft->CalcPointName(), ARight->CalcPointName());
}

QString TResultItemList::Key(const QString &AName)
{
    // Unicode upper case: the same as the Russian locale's, without a locale lookup per name.
    return AName.toUpper();
}

TResultItem *TResultItemList::Items(int AIndex) const
{
    // The returned pointer still belongs to the list and dies with the item on Delete() or
    // Clear().
    QV_CHECK(AIndex >= 0 && AIndex < Count());
    return FItems[static_cast<std::size_t>(AIndex)].get();
}

int TResultItemList::IndexOf(const TResultItem *AItem) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == AItem)
            return static_cast<int>(i);
    return -1;
}

TResultItem *TResultItemList::Add(std::unique_ptr<TResultItem> AItem)
{
    QV_CHECK(AItem != nullptr);
    const QString &name = AItem->CalcPointName();
    // Unnamed points are kept but not indexed, so several may coexist and FindByName() does not
    // return them.
    if (!name.isEmpty()) {
        const QString key = Key(name);
        if (FCPNames.contains(key)) {
            FErrorLines << QStringLiteral("Дублирование расчетных точек по имени: \"%1\". Точка пропущена.")
                               .arg(name);
            return nullptr;
        }
        // The raw pointer stays valid after the move below, since moving a unique_ptr leaves the
        // object at the same address.
        FCPNames.insert(key, AItem.get());
    }
    FItems.push_back(std::move(AItem));
    // The new point may be more critical than the cached one.
    FMinIndex = -1;
    return FItems.back().get();
}

std::unique_ptr<TResultItem> TResultItemList::Extract(int AIndex)
{
    QV_CHECK(AIndex >= 0 && AIndex < Count());
    auto it = FItems.begin() + AIndex;
    // Taken out before the erase, which would otherwise destroy the item; its name is still needed
    // to clean the index. Later items move down by one position.
    std::unique_ptr<TResultItem> item = std::move(*it);
    FItems.erase(it);
    if (!item->CalcPointName().isEmpty())
        FCPNames.remove(Key(item->CalcPointName()));
    FMinIndex = -1;
    return item;
}

void TResultItemList::Delete(int AIndex)
{
    Extract(AIndex).reset();
}

void TResultItemList::Clear()
{
    // The index goes together with the items it points to. Lines already in FErrorLines are kept.
    FCPNames.clear();
    FItems.clear();
    FMinIndex = -1;
}

TResultItem *TResultItemList::FindByName(const QString &ACalcPointName) const
{
    if (ACalcPointName.isEmpty())
        return nullptr;
    return FCPNames.value(Key(ACalcPointName), nullptr);
}

int TResultItemList::FindMinIndex()
{
    // Reuses the last answer. Only a found position is cached: with no calculated point the list
    // is scanned on every call.
    if (FMinIndex >= 0 && FMinIndex < Count())
        return FMinIndex;
    FMinIndex = -1;
    double least = 0;
    for (int i = 0; i < Count(); ++i) {
        if (!FItems[static_cast<std::size_t>(i)]->IsTimesCalculated())
            continue;
        const double left = FItems[static_cast<std::size_t>(i)]->LeftTime();
        // The first calculated point is taken whatever its margin, then only a strictly smaller
        // one replaces it: margins 12, -3, -3 give index 1.
        if (FMinIndex < 0 || left < least) {
            FMinIndex = i;
            least = left;
        }
    }
    return FMinIndex;
}

TResultItem *TResultItemList::FindMinItem()
{
    const int index = FindMinIndex();
    return index >= 0 ? Items(index) : nullptr;
}

double TResultItemList::FindMinPep() const
{
    double result = 1;
    for (const auto &item : FItems)
        if (item->IsTimesCalculated())
            result = std::min(result, item->Pep);
    return result;
}

bool TResultItemList::IsCondition() const
{
    // Points without times are passed over, so an empty or wholly uncalculated list also answers
    // true. Whether anything is missing is told by the two NamesWithout methods below.
    return std::all_of(FItems.begin(), FItems.end(),
                       [](const auto &item) { return !item->IsTimesCalculated() || item->IsCondition(); });
}

QStringList TResultItemList::NamesWithoutBlockTime() const
{
    QStringList names;
    for (const auto &item : FItems)
        if (!item->IsBlockTimeCalculated())
            names << item->CalcPointName();
    return names;
}

QStringList TResultItemList::NamesWithoutEvacTime() const
{
    QStringList names;
    for (const auto &item : FItems)
        if (!item->IsEvacTimeCalculated())
            names << item->CalcPointName();
    return names;
}

bool TResultItemList::ContainsChecked() const
{
    return std::any_of(FItems.begin(), FItems.end(), [](const auto &item) { return item->Checked; });
}

bool TResultItemList::ContainsOchag() const
{
    return std::any_of(FItems.begin(), FItems.end(), [](const auto &item) { return item->IsOchag; });
}

int TResultItemList::SumNeevacCountByUser() const
{
    int sum = 0;
    for (const auto &item : FItems)
        sum += item->NeevacCountByUser;
    return sum;
}

void TResultItemList::SortByCalcPointName()
{
    // Points whose names compare equal keep their relative order. The name index needs no update
    // because it holds pointers, not positions.
    std::stable_sort(FItems.begin(), FItems.end(), [](const auto &a, const auto &b) {
        return TCalcPointByNameComparer::Compare(a.get(), b.get()) < 0;
    });
    // The cached value is a position, and sorting may have put another point there.
    FMinIndex = -1;
}

// ---------------------------------------------------------------------------------------------

double StartEvacTimeByCalcType(std::int8_t AType, double AValue)
{
    // AValue, in minutes, counts only for types -1, 0 and 5; the others have a fixed start, so
    // type 2 gives 2.0 even when AValue is 7.
    switch (AType) {
    case -1:
    case 0:
    case 5:
        return AValue;
    case 1:
    case 3:
        return 0.5;
    case 2:
        return 2.0;
    case 4:
        return 0;
    default:
        QvAssertFail("Unknown StartEvacTimeCalcType", __FILE__, __LINE__);
    }
}

QString ParameterOFPToStr(TParameterOFP AValue, bool AForReport)
{
    // Each factor has two wordings: a phrase to fit into the report's sentences, and a label with
    // symbol and unit.
    switch (AValue) {
    case prmOFP_T:
        return AForReport ? QStringLiteral("повышенная температура") : QStringLiteral("T - Температура, K");
    case prmOFP_L:
        return AForReport ? QStringLiteral("видимость в дыму") : QStringLiteral("L - Плотность дыма, м");
    case prmOFP_RoO2:
        return AForReport ? QStringLiteral("концентрация кислорода")
                          : QStringLiteral("RoO2 - Парциальная плотность кислорода, кг/м3");
    case prmOFP_q:
        return AForReport ? QStringLiteral("тепловой поток") : QStringLiteral("Q - Тепловой поток, Вт/м2");
    // The report wordings write "СО" and "HСl" with the Cyrillic letter С.
    case prmOFP_Roi1:
        return AForReport
                   ? QStringLiteral(
                         "концентрация токсичных продуктов горения и термического разложения \u0421\u041E")
                   : QStringLiteral("RoCO - Парциальная плотность оксида углерода, кг/м3");
    case prmOFP_Roi2:
        return AForReport
                   ? QStringLiteral(
                         "концентрация токсичных продуктов горения и термического разложения \u0421\u041E2")
                   : QStringLiteral("RoCO2 - Парциальная плотность диоксида углерода, кг/м3");
    case prmOFP_Roi3:
        return AForReport ? QStringLiteral(
                                "концентрация токсичных продуктов горения и термического разложения H\u0421l")
                          : QStringLiteral("RoHCl - Парциальная плотность хлороводорода, кг/м3");
    case prmOFP_None:
    // Values outside the enumeration are treated like prmOFP_None: empty text in a report, a
    // visible placeholder elsewhere.
    default:
        return AForReport ? QString() : QStringLiteral("<Не определен>");
    }
}
