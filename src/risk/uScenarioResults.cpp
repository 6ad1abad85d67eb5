// Gathering the calculation-point results of a scenario from the zone short result, the flow report
// and the individual-flow run of its model, and what is derived from them.
#include "base/u_Errors.h"
#include "base/xml/u_XmlValues.h"
#include "ism/IsmChart.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_XqIsmClasses.h"
#include "project/u_UnionModel.h"
#include "risk/RisksCommon.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"

#include <pugixml.hpp>

#include <algorithm>
#include <limits>

namespace {

// Ends in a throw, so callers need no return path after it. AIndex counts from 0 and the message
// from 1.
[[noreturn]] void BadResultValue(const char *ATable, const char *AName, int AIndex)
{
    throw EQvError(QStringLiteral("Значение %1 в строке %2 таблицы %3 не читается")
                       .arg(QString::fromLatin1(AName))
                       .arg(AIndex + 1)
                       .arg(QString::fromLatin1(ATable)));
}

// An optional number of a result row: absent or empty gives ADefault, anything unreadable raises.
double ResultReal(pugi::xml_node AItem, const char *AName, const char *ATable, int AIndex,
                  double ADefault = 0)
{
    pugi::xml_attribute attr = XmlAttr(AItem, AName);
    if (!attr || *attr.value() == 0)
        return ADefault;
    double value = 0;
    if (!XmlTextToReal(attr.value(), value))
        BadResultValue(ATable, AName, AIndex);
    return value;
}

// Follows the rules of ResultReal, with one more: the number must fit a signed 32-bit integer, so
// a caller can narrow the result to int without losing digits. 3000000000 raises just as
// unreadable text does.
qint64 ResultInt(pugi::xml_node AItem, const char *AName, const char *ATable, int AIndex, qint64 ADefault)
{
    pugi::xml_attribute attr = XmlAttr(AItem, AName);
    if (!attr || *attr.value() == 0)
        return ADefault;
    qint64 value = 0;
    if (!XmlTextToInt(attr.value(), value) || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max())
        BadResultValue(ATable, AName, AIndex);
    return value;
}

bool ResultBool(pugi::xml_node AItem, const char *AName, const char *ATable, int AIndex)
{
    pugi::xml_attribute attr = XmlAttr(AItem, AName);
    if (!attr || *attr.value() == 0)
        return false;
    bool value = false;
    if (!XmlTextToBool(attr.value(), value))
        BadResultValue(ATable, AName, AIndex);
    return value;
}

// The writer spells the toxic gases with brackets; documents read back from a file carry them
// without (brackets are not allowed in XML names).
double ResultRoi(pugi::xml_node AItem, int AGas, int AIndex)
{
    // AGas indexes both arrays and must be 0 to 2. The plain spelling wins when present; with
    // neither there, ResultReal finds nothing under the bracketed name and gives 0.
    static const char *const plain[] = {"t_OFP_Roi1", "t_OFP_Roi2", "t_OFP_Roi3"};
    static const char *const bracketed[] = {"t_OFP_Roi[1]", "t_OFP_Roi[2]", "t_OFP_Roi[3]"};
    const char *name = XmlAttr(AItem, plain[AGas]) ? plain[AGas] : bracketed[AGas];
    return ResultReal(AItem, name, "TableResult", AIndex);
}

// Adds the element when it is missing, so callers can walk the table without a null check, at the
// price of a read changing the document.
pugi::xml_node ChildCreated(pugi::xml_node AParent, const char *AName)
{
    pugi::xml_node node = XmlChild(AParent, AName);
    return node ? node : AParent.append_child(AName);
}

pugi::xml_node RootCreated(pugi::xml_document &ADoc)
{
    pugi::xml_node root = ADoc.document_element();
    return root ? root : ADoc.append_child("Root");
}

} // namespace

// Sorts the zone result rows into points and rooms and returns how many points the list accepted.
// Both lists are emptied first, so without FBlockXml they stay empty and the count is 0.
int TScenario::RefreshRoomResultList(TResultItemList &ACalcPointList, TResultItemList &ARoomList)
{
    ACalcPointList.Clear();
    ARoomList.Clear();
    if (!FBlockXml)
        return 0;
    pugi::xml_node table = ChildCreated(RootCreated(*FBlockXml), "TableResult");
    TXmlReadScope scope(*FBlockXml);
    int count = 0;
    int index = -1;
    for (pugi::xml_node item = table.first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element || !XmlNameIs(item, "Item"))
            continue;
        // Counted for each Item, also one skipped below for lack of a room, so the row number in
        // an error matches the place in the table.
        ++index;
        const qint64 roomID = ResultInt(item, "RoomID", "TableResult", index, 0);
        quint32 id = quint32(roomID);
        if (roomID == 0)
            id = RoomIDByXqRoomIndex(int(ResultInt(item, "RoomIndex", "TableResult", index, -1)));
        TRoomR *room = RoomByID(id);
        if (room == nullptr)
            continue;
        const QString name = QString::fromUtf8(XmlAttr(item, "CalcPointName").value());
        const double blockTime = ResultReal(item, "GetMinOFP_T", "TableResult", index);
        const bool isOchag = ResultBool(item, "IsOchag", "TableResult", index) ||
                             ResultBool(item, "IsOtherOchag", "TableResult", index);
        auto point = std::make_unique<TResultItem>(room, name, blockTime, isOchag);
        point->SetMinParamOFP(ResultReal(item, "t_OFP_T", "TableResult", index),
                              ResultReal(item, "t_OFP_L", "TableResult", index),
                              ResultReal(item, "t_OFP_RoO2", "TableResult", index),
                              ResultReal(item, "t_OFP_q", "TableResult", index), ResultRoi(item, 0, index),
                              ResultRoi(item, 1, index), ResultRoi(item, 2, index));
        // A nonzero CpIdx marks a calculation point, zero or no CpIdx a room row. Only points that
        // Add took are counted, since ReadCalcPointList compares this number with the evacuation
        // side.
        if (ResultInt(item, "CpIdx", "TableResult", index, 0) != 0) {
            if (ACalcPointList.Add(std::move(point)) != nullptr)
                ++count;
        } else {
            ARoomList.Add(std::move(point));
        }
    }
    return count;
}

namespace {

void AppendMissingPoint(QString &AErrors, const QString &AName)
{
    if (!AErrors.isEmpty())
        AErrors += QStringLiteral(". ");
    AErrors += QStringLiteral("В зонной модели отсутствует расчетная точка \"%1\"").arg(AName);
}

QString DifferentCountText(int AFlowCount, int AZoneCount)
{
    return QStringLiteral(
               "Разное количество расчетных точек: расчет эвакуации - %1, расчет времени блокирования - %2")
        .arg(AFlowCount)
        .arg(AZoneCount);
}

// The point of that name, appended without a room when the zone results lack it.
TResultItem *FlowPoint(TResultItemList &AList, const QString &AName, bool AHaveZone, QString &AErrors)
{
    if (TResultItem *found = AList.FindByName(AName))
        return found;
    TResultItem *added = AList.Add(std::make_unique<TResultItem>(nullptr, AName));
    // Named only in the evacuation network: the zone model gave it no blocking time.
    if (added)
        added->SetNoZoneResult(true);
    if (AHaveZone)
        AppendMissingPoint(AErrors, AName);
    return added;
}

} // namespace

// Starts from the zone points and merges the evacuation side into them by name. The flow report
// wins over the individual-flow run when both exist. Returns the number of zone points, not the
// length of the merged list.
int TScenario::ReadCalcPointList(TResultItemList &ACalcPointList, TResultItemList &ARoomList)
{
    // FlowPoint appends to this text, so messages of an earlier reading would pile up if it were
    // not cleared.
    TableResultItemListErrors.clear();
    const int zoneCount = RefreshRoomResultList(ACalcPointList, ARoomList);
    const bool haveZone = FBlockXml != nullptr;
    if (FEvacXml) {
        pugi::xml_node table = ChildCreated(RootCreated(*FEvacXml), "CalcPointTable");
        QList<pugi::xml_node> items;
        XmlForEachElement(table, [&items](pugi::xml_node AChild) {
            if (XmlNameIs(AChild, "Item"))
                items.append(AChild);
        });
        if (haveZone && items.size() != zoneCount)
            TableResultItemListErrors = DifferentCountText(int(items.size()), zoneCount);
        for (int i = 0; i < items.size(); ++i) {
            const pugi::xml_node item = items[i];
            // Read first, so that a bad row adds no point.
            const double time = ResultReal(item, "Time", "CalcPointTable", i);
            const double congestion = ResultReal(item, "MaxCongestionTime", "CalcPointTable", i);
            const int persons = int(ResultInt(item, "PersonCount", "CalcPointTable", i, 0));
            const QString name = QString::fromUtf8(XmlAttr(item, "CalcPointNumber").value());
            TResultItem *point = FlowPoint(ACalcPointList, name, haveZone, TableResultItemListErrors);
            if (point == nullptr)
                continue;
            point->EvacTime = time * 60; // the report holds minutes
            point->VrSk = congestion;
            point->PersonCount = persons;
            // Everybody counts as not evacuated until CalcNeevacCountForItem judges the point by
            // its times.
            point->NeevacCount = persons;
            point->NeevacCountByUser = persons;
        }
    } else if (!IsmResultInfo.IsEmpty()) {
        TGraphicXQ *plan = Plan();
        const int count = plan == nullptr ? 0 : plan->InspectorList().InCalcCount();
        if (haveZone && count != zoneCount)
            TableResultItemListErrors = DifferentCountText(count, zoneCount);
        // Only the names are merged here; UpdateResultItemFromIsm fills in the times and counts
        // later.
        for (int i = 0; i < count; ++i)
            FlowPoint(ACalcPointList, plan->InspectorList().GetItemInCalc(i)->GetName(), haveZone,
                      TableResultItemListErrors);
    }
    ACalcPointList.SortByCalcPointName();
    return zoneCount;
}

// Rebuilds the points in dependent steps: read, swap the lists, carry over what the old points
// held, then the start times and last the counts of people left behind. ARefreshXq and ARefreshYv
// say which group of values new results may replace. FCalcPointList must already hold a list,
// because the old one is dereferenced.
void TScenario::RefreshCalcPointList(bool ARefreshXq, bool ARefreshYv)
{
    // Everything is read before anything is replaced: a document that cannot be read leaves the
    // scenario's points as they were.
    auto points = std::make_unique<TResultItemList>();
    auto rooms = std::make_unique<TResultItemList>();
    ReadCalcPointList(*points, *rooms);

    std::unique_ptr<TResultItemList> old = std::move(FCalcPointList);
    FCalcPointList = std::move(points);
    FRoomResultList = std::move(rooms);
    // A bare pointer to the list owned by FCalcPointList: it has to follow the swap, as the old
    // list is destroyed further down.
    FPromZdanie->CalcPointList = FCalcPointList.get();

    if (XqResultInfo.IsEmpty() && YvResultInfo.IsEmpty() && IsmResultInfo.IsEmpty()) {
        // No results at all: the points the user timed himself stay.
        for (const auto &o : *old) {
            if (!o->CustomEvacTime() && !o->CustomBlockTime())
                continue;
            auto kept = std::make_unique<TResultItem>(nullptr, o->CalcPointName());
            kept->SetNoZoneResult(true);
            kept->AssignChangeable(*o);
            FCalcPointList->Add(std::move(kept));
        }
    } else {
        for (const auto &p : *FCalcPointList) {
            if (const TResultItem *o = old->FindByName(p->CalcPointName())) {
                // AssignChangeable takes values over from the old point, so the newly read ones
                // are set aside in fresh first. They come back only for a group that is being
                // refreshed and has results; otherwise what AssignChangeable set stays.
                TResultItem fresh(nullptr, p->CalcPointName());
                fresh.AssignXq(*p);
                fresh.AssignYv(*p);
                p->AssignChangeable(*o);
                if (ARefreshXq && !XqResultInfo.IsEmpty())
                    p->AssignXq(fresh);
                if (ARefreshYv && !YvResultInfo.IsEmpty())
                    p->AssignYv(fresh);
            } else {
                p->Checked = p->IsOchag;
            }
            UpdateResultItemFromIsm(p.get(), ARefreshYv);
        }
    }
    FCalcPointList->SortByCalcPointName();
    old.reset();
    if (ARefreshYv)
        FZdanie->FNe = PersonCountInAllEnterNodes();
    // The start times come first: the count below adds StartEvacTimeMin to EvacTimeMin and would
    // otherwise judge by outdated ones.
    CalcStartEvacTime();
    CalcNeevacCount(ARefreshYv);
    FPromZdanie->CalcPointList = FCalcPointList.get();
}

// Recomputes one point from the individual-flow run, matching it to the plan's inspector by name.
// False means AItem was not touched. A successful call walks the whole person list, so refreshing
// costs points times persons.
bool TScenario::UpdateResultItemFromIsm(TResultItem *AItem, bool IsSetupByUser)
{
    if (AItem == nullptr || FFireModel == nullptr || FFireModel->IsmModelNil() || IsmResultInfo.IsEmpty())
        return false;
    TGraphicXQ *plan = Plan();
    TXqInspector *inspector = plan->InspectorList().FindByName(AItem->CalcPointName());
    if (inspector == nullptr)
        return false;
    TIsmInspectorInfo info(inspector, AItem->NeedTime());
    for (TXqPerson *person : plan->PersonList())
        info.AddInfoTotal(person);
    const TIsmInspectorInfoItem total = info.Total();
    if (IsSetupByUser || !AItem->CustomEvacTime())
        AItem->EvacTime = total.t;
    AItem->StartEvacTimeCalcType = -1; // the start time below is taken as it is
    // Nobody crossing leaves the total's "unset" -1 in both times; a point shows 0 for them.
    AItem->VrSk = double(RiskRoundTo(static_cast<long double>(std::max(total.MaxCrowding, 0.0)) / 60, -3));
    AItem->PersonCount = total.PersonCount;
    AItem->NeevacCount = total.UnevacCount;
    AItem->StartEvacTime = std::max(total.StartEvacTime, 0.0);
    AItem->Pe = total.Pe;
    AItem->Pep = total.Pep;
    if (IsSetupByUser)
        AItem->NeevacCountByUser = AItem->NeevacCount;
    return true;
}

// Gives the start time in seconds. For a checked point only AIsHall matters and AOnFireFloor plays
// no part; an unchecked one gets 30 on the fire floor and 120 elsewhere.
double PromStartEvacTime(bool AChecked, bool AOnFireFloor, bool AIsHall)
{
    if (AChecked)
        return AIsHall ? 0 : 30;
    return AOnFireFloor ? 30 : 120;
}

// All times are in seconds. The scenario's time replaces the formula only when it is above 0 and
// shorter: for 100 square metres the formula gives 6, so a scenario time of 4 gives 4, while 30 or
// 0 give 6.
double FireRoomStartEvacTime(bool AChecked, double AScenarioTime, double AFireSiteSquare)
{
    if (!AChecked)
        return AScenarioTime;
    const double t = FireRoomFormulaStartEvacTime(AFireSiteSquare);
    return AScenarioTime > 0 && AScenarioTime < t ? AScenarioTime : t;
}

double FireRoomFormulaStartEvacTime(double AFireSiteSquare)
{
    return 5 + 0.01 * AFireSiteSquare;
}

QString FireRoomFormulaSecondsText(double AFireSiteSquare)
{
    return FloatToStrDigits(4, FireRoomFormulaStartEvacTime(AFireSiteSquare));
}

// An individual-flow model outside the IsPromRisks case ends the method before CalcPep and
// CalcPePromRisk too, so the Pep and Pe taken from that run stay. Otherwise the start times are
// set first, then Pep, then Pe, each step reading the one before.
void TScenario::CalcStartEvacTime()
{
    const bool prom = IsPromRisks();
    // The individual-flow run gives each point its own start time.
    if (FFireModel != nullptr && !FFireModel->IsmModelNil() && !prom)
        return;
    const int fireFloor = prom ? FireFloorIndex() : -1;
    for (const auto &p : *FCalcPointList) {
        // -1 means no new start time: under IsPromRisks an empty point, or one whose
        // StartEvacTimeCalcType is not 0, keeps the time it has.
        double a = -1;
        if (prom) {
            if (p->StartEvacTimeCalcType == 0 && !p->IsEmpty()) {
                const TGraphicRoom *room = p->Room()->Room();
                a = PromStartEvacTime(p->Checked, room != nullptr && room->Floor() == fireFloor,
                                      p->Room()->IsHall);
            }
        } else {
            a = FireRoomStartEvacTime(p->Checked, FStartEvacTimeMin * 60, double(FireSiteSquare));
        }
        if (p->Checked) {
            // Rounded as minutes and turned back into seconds: 7 s is 0.11667 min, becomes 0.117
            // and is stored as 7.02 s.
            if (a >= 0)
                p->StartEvacTime = double(RiskRoundTo(static_cast<long double>(a) / 60, -3) * 60);
        } else if (!prom) {
            p->StartEvacTime = double(RiskRoundTo(FStartEvacTimeMin, -2) * 60);
        } else if (a >= 0) {
            p->StartEvacTime = double(RiskRoundTo(static_cast<long double>(a) / 60, -2) * 60);
        }
    }
    CalcPep();
    CalcPePromRisk();
}

void TScenario::CalcPep()
{
    for (const auto &p : *FCalcPointList)
        p->Pep = CalcPepProm(p->BlockTimeMin(), p->StartEvacTimeMin(), p->EvacTimeMin());
}

void TScenario::CalcPePromRisk()
{
    if (!IsPromRisks())
        return;
    for (const auto &p : *FCalcPointList) {
        // An empty point has no room to take ExitProbability from and gets 0. Otherwise the two
        // chances of failing are multiplied: Pep 0.9 with ExitProbability 0.03 gives 1 - 0.1 *
        // 0.97 = 0.903.
        if (p->IsEmpty())
            p->Pe = 0;
        else
            p->Pe = 1 - (1 - p->Pep) * (1 - p->Room()->ExitProbability);
    }
}

void TScenario::CalcNeevacCountForItem(TResultItem *AItem, bool IsSetupByUser)
{
    if (!AItem->IsTimesCalculated()) {
        // Without both times nobody can say who gets out: the point is not judged.
        AItem->NeevacCount = 0;
    } else if (AItem->StartEvacTimeCalcType != -1) {
        const long double leaves = static_cast<long double>(AItem->StartEvacTimeMin()) + AItem->EvacTimeMin();
        // The point is judged as a whole: leaving exactly at NeedTimeMin is already late, and then
        // all its persons count. Start 1 and evacuation 2 against a limit of 3 minutes give
        // PersonCount. A StartEvacTimeCalcType of -1 skips this and keeps the count of the
        // individual-flow run.
        const bool late = RiskCompareValue(leaves, AItem->NeedTimeMin()) >= 0;
        AItem->NeevacCount = late ? AItem->PersonCount : 0;
    }
    if (IsSetupByUser)
        AItem->NeevacCountByUser = AItem->NeevacCount;
}

void TScenario::CalcNeevacCount(bool IsSetupByUser)
{
    for (const auto &p : *FCalcPointList)
        CalcNeevacCountForItem(p.get(), IsSetupByUser);
}

void TScenario::SetupFireSiteSquare()
{
    TRoomR *room = FireRoom();
    if (room == nullptr || FireSiteSquare != 0)
        return;
    FireSiteSquare = room->Square();
    FZdanie->FFireRoomAr = double(FireSiteSquare);
}

// Marks a room from its own IsOchag or, failing that, from any checked point lying in it; the fire
// room goes by IsOchag alone. The points' Checked flags are read here, so they must be set before
// the call.
void TScenario::RefreshCheckedByOchag()
{
    const TRoomR *fire = FireRoom();
    for (const auto &r : *FRoomResultList) {
        r->Checked = r->IsOchag;
        if (r->IsEmpty() || r->Room() == fire || r->Checked)
            continue;
        for (const auto &p : *FCalcPointList)
            if (p->Checked && p->Room() == r->Room()) {
                r->Checked = true;
                break;
            }
    }
}
