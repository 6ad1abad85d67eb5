/*
 * Holds the results and risk inputs of one fire scenario and derives from them the start of
 * evacuation the risk uses, the warnings shown to the user and phrases for the report. Documents
 * come in through the setters and are read back by small queries that fall back to defaults, while
 * data on the fire comes from the plan of the linked model. Rooms are matched between the
 * scenario's model and the project's base model by ID. RiskPoint has to work out the start times
 * before it picks a point, and TakeRiskStartEvacTime then copies that point into Zdanie. The list
 * type compares scenarios and groups their positions for the report.
 */
#include "risk/uScenario.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/xml/u_XmlValues.h"
#include "flow/u_YV_Helper.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "risk/uRClasses.h"

#include <QStringList>

#include <algorithm>
#include <climits>

#include <pugixml.hpp>

// The phrases are in the accusative because GetBlockTextAsString puts them after «Примем
// заблокированным ». A value outside the enumeration gives an empty string.
QString EvacBlockText(TEvacBlock AValue)
{
    switch (AValue) {
    case ebExitFrom:
        return QStringLiteral("эвакуационный выход из очага пожара");
    case ebExitNear:
        return QStringLiteral("эвакуационный выход около очага пожара");
    case ebManyExitNear:
        return QStringLiteral("эвакуационные выходы около очага пожара");
    case ebStairWayNear:
        return QStringLiteral("лестничную клетку около очага пожара");
    }
    return QString();
}

// Each phrase completes «очаг пожара расположен в помещении ...» in GetFireDangerTextAsString, so
// a new one has to fit that grammar.
QString FireDangerText(TFireDanger AValue)
{
    switch (AValue) {
    case fdSmall:
        return QStringLiteral("малого объема");
    case fdEvac:
        return QStringLiteral("вблизи эвакуационного выхода");
    case fdMass:
        return QStringLiteral("с массовым пребыванием людей");
    case fdBigLoad:
        return QStringLiteral("с большим количеством горючей нагрузки, характеризующейся высокой "
                              "скоростью распространения пламени");
    }
    return QString();
}

QString AsStringValuePlusOne(const TIntList &AList)
{
    QStringList parts;
    for (int value : AList)
        parts << QString::number(value + 1);
    return parts.join(QStringLiteral(", "));
}

bool TIntListList::ContainsIndex(int AIndex) const
{
    for (const TIntList &list : *this)
        if (list.contains(AIndex))
            return true;
    return false;
}

// ---- TScenario ------------------------------------------------------------------------------------

TScenario::TScenario(TGeneralProject *AOwnerReport)
    : FOwnerReport(AOwnerReport), FCalcPointList(std::make_unique<TResultItemList>()),
      FRoomResultList(std::make_unique<TResultItemList>()), FZdanie(std::make_unique<TZdanie>()),
      FPromZdanie(std::make_unique<TPromZdanie>())
{
    QV_ASSERT(AOwnerReport != nullptr, "uScenario: a scenario needs its project");
    // PromZdanie gets a plain pointer to the list owned here. Refill or clear that list but do not
    // replace the object, or the pointer dangles. On destruction FPromZdanie goes first, because
    // it is declared after the list.
    FPromZdanie->CalcPointList = FCalcPointList.get();
}

// Defaulted here, where pugixml is included, because deleting the held documents needs the
// complete xml_document type.
TScenario::~TScenario() = default;

std::unique_ptr<TClonableObject> TScenario::CreateEmptyObject() const
{
    return std::make_unique<TScenario>(FOwnerReport);
}

bool TScenario::IsDeleted() const
{
    return FFireModel == nullptr || FFireModel->IsDeleted() || !FFireModel->IsInCalc();
}

QString TScenario::DefaultName() const
{
    return FFireModel == nullptr ? QString() : FFireModel->GetName();
}

void TScenario::SetFireModel(TFireModel *AValue)
{
    // Whether a scenario counts as deleted follows from its model, so the state is taken before
    // and after the assignment. The list is notified only when it flips; swapping one calculated
    // model for another sends no notice.
    const bool wasDeleted = IsDeleted();
    FFireModel = AValue;
    if (wasDeleted != IsDeleted() && List() != nullptr)
        List()->NeedUpdate();
}

void TScenario::SetBlockXml(std::unique_ptr<pugi::xml_document> AValue)
{
    FBlockXml = std::move(AValue);
}

void TScenario::SetEvacXml(std::unique_ptr<pugi::xml_document> AValue)
{
    FEvacXml = std::move(AValue);
}

void TScenario::SetRiskXml(std::unique_ptr<pugi::xml_document> AValue)
{
    FRiskXml = std::move(AValue);
}

// Ownership passes to the caller and the scenario is left with no document. T0, TModel,
// DefaultRoomHr and AutoPAvl must not be called until another one is set, since SourceData
// requires it.
std::unique_ptr<pugi::xml_document> TScenario::TakeBlockXml()
{
    return std::move(FBlockXml);
}

std::unique_ptr<pugi::xml_document> TScenario::TakeEvacXml()
{
    return std::move(FEvacXml);
}

void TScenario::Change()
{
    FChanged = true;
    FCalcPointList->Changed();
}

void TScenario::SetStartEvacTimeMin(double AValue)
{
    FStartEvacTimeMin = AValue;
    // In the industrial method the points keep their own start times; only the scenario's value
    // changes.
    if (IsPromRisks())
        return;
    // The scenario holds minutes and the points hold seconds: 1.5 is stored in a point as 90.
    for (const auto &item : *FCalcPointList)
        if (!item->Checked)
            item->StartEvacTime = AValue * 60;
}

TResultItem *TScenario::RiskPoint()
{
    CalcStartEvacTime();
    // The least margin depends on the start times just worked out.
    FCalcPointList->Changed();
    return FCalcPointList->FindMinItem();
}

void TScenario::TakeRiskStartEvacTime()
{
    TZdanie &z = *FZdanie;
    z.FFireRoomAr = double(FireSiteSquare);
    // The area is written in any case. Without a point that has both times, FTne and IsOchag keep
    // the values they had.
    if (const TResultItem *point = RiskPoint()) {
        z.FTne = point->StartEvacTimeMin();
        z.IsOchag = point->Checked;
    }
}

void TScenario::ClearXqResult()
{
    FBlockXml.reset();
}

void TScenario::ClearYvResult()
{
    FEvacXml.reset();
}

// The held XML documents, the start of evacuation and the risk inputs stay; ClearXqResult and
// ClearYvResult release the zone and flow documents.
void TScenario::ClearResults()
{
    FCalcPointList->Clear();
    FRoomResultList->Clear();
    XqResultInfo.Clear();
    YvResultInfo.Clear();
    IsmResultInfo.Clear();
}

// ---- Queries ----------------------------------------------------------------------------------------

TGraphicXQ *TScenario::Plan() const
{
    return FFireModel == nullptr ? nullptr : FFireModel->Ovindra();
}

int TScenario::PersonCountInAllEnterNodes() const
{
    // Once there are individual-flow results, the people placed on the plan are counted and the
    // flow report is not consulted, even if one is held.
    if (!IsmResultInfo.IsEmpty()) {
        TGraphicXQ *plan = Plan();
        return plan == nullptr ? 0 : plan->PersonList().Count();
    }
    if (!FEvacXml)
        return 0;
    // The flow report writes it as an element; an attribute of that name is read as well.
    const pugi::xml_node root = FEvacXml->document_element();
    const pugi::xml_node element = XmlChild(root, "PersonCountInAllEnterNodes");
    qint64 value = 0;
    // The number is read as 64 bits and checked before narrowing to int. An element that is
    // missing, unreadable, negative or above INT_MAX leads to the attribute, and a missing
    // attribute gives 0.
    if (element && XmlTextToInt(element.child_value(), value) && value >= 0 && value <= INT_MAX)
        return int(value);
    return XmlReadIntRange(root, "PersonCountInAllEnterNodes", 0, 0, INT_MAX);
}

int TScenario::MGNCount() const
{
    // The order of the tests matters: the network is reached only after the model and the network
    // are known to exist. Without flow results the count is 0 even if the network has such people.
    if (FFireModel == nullptr || FFireModel->HollantNil() || YvResultInfo.IsEmpty())
        return 0;
    return FFireModel->Hollant()->MGNCount();
}

bool TScenario::IsCustomXQ() const
{
    for (const auto &item : *FCalcPointList)
        if (item->CustomBlockTime())
            return true;
    return false;
}

bool TScenario::IsCustomYV() const
{
    for (const auto &item : *FCalcPointList)
        if (item->CustomEvacTime())
            return true;
    return false;
}

bool TScenario::IsPromRisks() const
{
    QV_ASSERT(FOwnerReport != nullptr, "uScenario: a scenario needs its project");
    return FOwnerReport->IsPromRisks();
}

// Collects independent reasons as whole sentences joined by spaces, so several can appear at once
// and an empty result means none was found. It only reads state: the points and Zdanie should be
// up to date before the call.
QString TScenario::RiskCaveat() const
{
    if (!FZdanie)
        return QString();
    // The comparisons with zero below are written as !(x > 0) so that NaN counts as missing, along
    // with zero and negative values.
    QStringList reasons;
    // Every class multiplies by the building's fire frequency.
    if (!(FZdanie->FQp > 0))
        reasons << QStringLiteral("Частота возникновения пожара в здании равна 0: она не задана, поэтому "
                                  "риск получается равным 0. Укажите ее по статистическим данным или "
                                  "выберите «Статистическая информация отсутствует».");
    // The people counted at a point without a blocking time cannot be judged, whatever the method.
    const QString noBlock = NoBlockTimeText();
    // Classes Ф1.1, Ф1.3 and Ф1.4 take neither the presence nor the times of the points.
    if (IsF11F13F14()) {
        if (!noBlock.isEmpty())
            reasons << noBlock;
        return reasons.join(QLatin1Char(' '));
    }
    if (!(FZdanie->FTf > 0))
        reasons << NoPresenceText();
    // Having no points at all replaces the checks on single points and on entrances, which would
    // only repeat the same cause.
    if (!FCalcPointList || FCalcPointList->IsEmpty()) {
        reasons << QStringLiteral("В сценарии нет расчетных точек: время эвакуации и время блокирования "
                                  "путей эвакуации не определены. Расставьте расчетные точки и выполните "
                                  "расчеты.");
    } else {
        if (!noBlock.isEmpty())
            reasons << noBlock;
        const QString noPath = NoEvacPathText();
        if (!noPath.isEmpty())
            reasons << noPath;
        // People whose way to an exit passes no point are in no point's time.
        if (FFireModel != nullptr && !FFireModel->HollantNil()) {
            const QString unseen = EntrancesWithoutCalcPointText(*FFireModel->Hollant());
            if (!unseen.isEmpty())
                reasons << unseen;
        }
    }
    return reasons.join(QLatin1Char(' '));
}

QString TScenario::NoBlockTimeText() const
{
    const QStringList names = FCalcPointList ? FCalcPointList->NamesWithoutBlockTime() : QStringList();
    if (names.isEmpty())
        return QString();
    return QStringLiteral("Время блокирования путей эвакуации не рассчитано для расчетных точек %1: на плане "
                          "модели пожара нет расчетных точек с такими именами (они заданы только в сети "
                          "эвакуации). Задайте на плане пожара расчетные точки с теми же именами и выполните "
                          "расчет ОФП.")
        .arg(names.join(QStringLiteral(", ")));
}

QString TScenario::NoEvacPathText() const
{
    const QStringList names = FCalcPointList ? FCalcPointList->NamesWithoutEvacTime() : QStringList();
    if (names.isEmpty())
        return QString();
    return QStringLiteral(
               "Расчетные точки без пути эвакуации (не связаны с эвакуационной сетью, время эвакуации "
               "не рассчитано): %1.")
        .arg(names.join(QStringLiteral(", ")));
}

// Explains a zero presence but does not test for it; RiskCaveat calls it only when FTf is not
// above 0. The working time selects the wording: 8 h 30 min makes 510, so the field on the risk
// page is named as the cause, while 0 points to the missing working hours.
QString TScenario::NoPresenceText() const
{
    const QString start = QStringLiteral("Вероятность присутствия людей в здании равна 0: ");
    const QString end = QStringLiteral(", поэтому риск получается равным 0. ");
    // These stay 0 when there is no project, which leads to the second wording.
    int hours = 0;
    int minutes = 0;
    if (FOwnerReport)
        FOwnerReport->WorkTime(hours, minutes);
    // The working hours give the field its value; when they do, the field itself was set to 0.
    if (hours * 60 + minutes > 0)
        return start +
               QStringLiteral(
                   "в поле «Время нахождения людей в здании» на странице «Расчет рисков» указано %1 ч, "
                   "хотя время работы объекта — %2")
                   .arg(FloatToShortStr(FZdanie ? FZdanie->FTf : 0), FOwnerReport->RoundTheClock
                                                                         ? QStringLiteral("круглосуточно")
                                                                         : FOwnerReport->WorkHoursText()) +
               end + QStringLiteral("Укажите время нахождения людей в здании.");
    const QString hoursText = FOwnerReport ? FOwnerReport->WorkHoursText() : QStringLiteral("00:00 - 00:00");
    return start +
           QStringLiteral("время нахождения людей в здании не задано (время работы %1, «Круглосуточно» не "
                          "отмечено)")
               .arg(hoursText) +
           end + QStringLiteral("Укажите время работы объекта.");
}

bool TScenario::IsF11F13F14() const
{
    return !FZdanie || IsClassF11F13F14(FZdanie->FClass);
}

namespace {

// The room that stands for AObject in the risk: its live union when it is merged into one.
TRoomR *RiskRoomOfPlanObject(TClonableObject *AObject)
{
    // A null object or one that is not a room casts to null, so callers can pass the result of a
    // lookup straight in.
    auto *room = dynamic_cast<TGraphicRoom *>(AObject);
    if (room == nullptr)
        return nullptr;
    // A merged room has to be replaced before RoomExt is asked, otherwise the risk data of the
    // part would be returned instead of that of the union. InUnion must therefore imply that
    // UnionRoom gives a room.
    if (room->InUnion())
        room = room->UnionRoom();
    return dynamic_cast<TRoomR *>(room->RoomExt());
}

// The scenario model's counterpart of the risk room's plan room.
TGraphicRoom *ScenarioRoomOf(TFireModel *AModel, const TRoomR *ARoom)
{
    if (AModel == nullptr || ARoom == nullptr)
        return nullptr;
    // The risk room refers to a plan room that may belong to another model, so the match is by ID
    // and not by pointer. FireRoom goes the opposite way, from the scenario's model to the base
    // model.
    TGraphicRoom *room = ARoom->Room();
    if (room == nullptr)
        return nullptr;
    return dynamic_cast<TGraphicRoom *>(AModel->SelfObject(room->ID()));
}

} // namespace

// Takes the fire room of the scenario's plan, looks up the same ID in the project's base model and
// returns the risk room that stands for it, which is the union if the room was merged. A step that
// finds nothing ends in nullptr, so callers have to check.
TRoomR *TScenario::FireRoom() const
{
    TGraphicXQ *plan = Plan();
    if (plan == nullptr)
        return nullptr;
    TGraphicRoom *fire = plan->FireRoom();
    // A fire room that is no longer alive or is left out of the calculation counts as no fire
    // room. FireFloorIndex applies the same test, and the two should stay alike.
    if (!TClonableObject::IsAlive(fire) || !fire->IsInCalc())
        return nullptr;
    TFMScenario *project = FOwnerReport->ScenarioModel();
    TFireModel *base = project == nullptr ? nullptr : project->BaseModel();
    if (base == nullptr)
        return nullptr;
    return RiskRoomOfPlanObject(base->SelfObject(fire->ID()));
}

// Needs only the scenario's own plan, so it can return a floor where FireRoom returns nullptr for
// lack of a base model. -1 means there is no fire room to place.
int TScenario::FireFloorIndex() const
{
    TGraphicXQ *plan = Plan();
    if (plan == nullptr)
        return -1;
    TGraphicRoom *fire = plan->FireRoom();
    if (!TClonableObject::IsAlive(fire) || !fire->IsInCalc())
        return -1;
    return fire->Floor();
}

bool TScenario::IsRoomHasOchag(const TRoomR *ARoom) const
{
    TGraphicRoom *room = ScenarioRoomOf(FFireModel, ARoom);
    return room != nullptr && room->Fire();
}

bool TScenario::RoomInCalc(const TRoomR *ARoom) const
{
    TGraphicRoom *room = ScenarioRoomOf(FFireModel, ARoom);
    return room != nullptr && room->IsInCalc();
}

TRoomR *TScenario::RoomByID(quint32 AID) const
{
    TFMScenario *project = FOwnerReport->ScenarioModel();
    TFireModel *base = project == nullptr ? nullptr : project->BaseModel();
    // ID 0 stands for no room. RoomIDByXqRoomIndex returns it on failure, so its result can be
    // passed here directly and becomes nullptr.
    if (base == nullptr || AID == 0)
        return nullptr;
    return RiskRoomOfPlanObject(base->SelfObject(AID));
}

quint32 TScenario::RoomIDByXqRoomIndex(int AXqRoomIndex) const
{
    TGraphicXQ *plan = Plan();
    // The index runs over the rooms in the calculation and not over all rooms of the plan, hence
    // the bound by InCalcCount.
    if (plan == nullptr || AXqRoomIndex < 0 || AXqRoomIndex >= plan->Rooms.InCalcCount())
        return 0;
    return plan->Rooms.GetItemInCalc(AXqRoomIndex)->ID();
}

namespace {

QString JoinReportMembers(const QStringList &AParts)
{
    return AParts.join(QStringLiteral(", "));
}

} // namespace

QString TScenario::GetBlockTextAsString() const
{
    QStringList parts;
    // The order written here fixes the order in the report, whatever order the members were
    // included in. The user's own text comes last.
    for (TEvacBlock b : {ebExitFrom, ebExitNear, ebManyExitNear, ebStairWayNear})
        if (EvacBlockSet.Included(b))
            parts << EvacBlockText(b);
    if (!AcceptBlockedOther.isEmpty())
        parts << AcceptBlockedOther;
    if (parts.isEmpty())
        return QString();
    return QStringLiteral("Примем заблокированным ") + JoinReportMembers(parts) + QStringLiteral(". ");
}

// Unlike GetBlockTextAsString, this leaves the sentence without its full stop, so the caller has
// to add the punctuation.
QString TScenario::GetFireDangerTextAsString() const
{
    QStringList parts;
    for (TFireDanger d : {fdSmall, fdEvac, fdMass, fdBigLoad})
        if (FireDangerSet.Included(d))
            parts << FireDangerText(d);
    if (!FireDangerOther.isEmpty())
        parts << FireDangerOther;
    if (parts.isEmpty())
        return QString();
    return QStringLiteral("Данный сценарий является одним из самых опасных, так как очаг пожара "
                          "расположен в помещении ") +
           JoinReportMembers(parts);
}

int TScenario::GorNagruzkaId() const
{
    TGraphicXQ *plan = Plan();
    // A plan exists only when there is a model, so testing the plan first makes the call on
    // FFireModel valid.
    if (plan == nullptr || !FFireModel->IsAlive())
        return -1;
    return plan->XQOptions()->GorNagruzkaId();
}

QString TScenario::GorNagruzkaText() const
{
    TGraphicXQ *plan = Plan();
    return plan == nullptr ? QString() : plan->XQOptions()->ModelParams.GorNagruzkaText;
}

QString TScenario::GetGorNagruzkaCaption(bool AUpcaseFirst) const
{
    TGraphicXQ *plan = Plan();
    if (plan == nullptr)
        return QString();
    QString result;
    // A kind without a caption returns an empty string from the default branch, so the
    // capitalising step below can rely on a first character.
    switch (int(plan->XQOptions()->ModelParams.GorNagruzka)) {
    case 0:
        result = QStringLiteral("круговое распространение по твердой горючей нагрузке");
        break;
    case 1:
        result = QStringLiteral("неустановившееся горение горючей жидкости");
        break;
    case 2:
        result = QStringLiteral("линейное распространение по твердой горючей нагрузке");
        break;
    default:
        return QString();
    }
    if (AUpcaseFirst)
        result[0] = result[0].toUpper();
    return result;
}

// Kinds 0 and 2 are the two that GetGorNagruzkaCaption describes as solid load, so a new kind has
// to be considered in both places. Without a plan the answer is true.
bool TScenario::IsGorNagruzkaHard() const
{
    TGraphicXQ *plan = Plan();
    if (plan == nullptr)
        return true;
    const int kind = int(plan->XQOptions()->ModelParams.GorNagruzka);
    return kind == 0 || kind == 2;
}

QString TScenario::GetLiteraturaText() const
{
    if (!FBlockXml)
        return QString();
    // Missing elements need no checks: pugixml gives an empty string for the value of a null node.
    // Unlike SourceData, this path neither requires a document nor adds elements to it.
    pugi::xml_node source = XmlChild(FBlockXml->document_element(), "SourceData");
    return QString::fromUtf8(XmlChild(XmlChild(source, "Gor"), "GorNagruzkaLiteratura").child_value());
}

// Although const, this can change the held document: constness does not extend through the
// unique_ptr, and missing elements are appended. Reading T0 from an empty document therefore
// leaves "Root" and "SourceData" in it. A null document is a caller's error, so check BlockXml
// before using the queries that come through here.
pugi::xml_node TScenario::SourceData() const
{
    QV_ASSERT(FBlockXml != nullptr, "uScenario: no zone results");
    pugi::xml_node root = FBlockXml->document_element();
    if (!root)
        root = FBlockXml->append_child("Root");
    pugi::xml_node source = XmlChild(root, "SourceData");
    if (!source)
        source = root.append_child("SourceData");
    return source;
}

namespace {

// The text of a child element of that name, else of an attribute of that name.
QByteArray SourceValueText(pugi::xml_node ASource, const char *AName, bool &AFound)
{
    // The element wins when both forms are present. AFound separates a missing value from one that
    // is present but empty.
    if (pugi::xml_node child = XmlChild(ASource, AName)) {
        AFound = true;
        return QByteArray(child.child_value());
    }
    if (pugi::xml_attribute attr = XmlAttr(ASource, AName)) {
        AFound = true;
        return QByteArray(attr.value());
    }
    AFound = false;
    return QByteArray();
}

double SourceReal(pugi::xml_node ASource, const char *AName, double ADefault)
{
    bool found = false;
    const QByteArray text = SourceValueText(ASource, AName, found);
    double value = ADefault;
    // Text that does not parse counts as missing, and ADefault is returned explicitly so that
    // nothing depends on what the failed conversion left in value.
    if (!found || !XmlTextToReal(text.constData(), value))
        return ADefault;
    return value;
}

} // namespace

double TScenario::T0() const
{
    // The dot belongs to the name being looked up; it is not a path to a nested element.
    return SourceReal(SourceData(), "ModelParams.T0", 293);
}

int TScenario::TModel() const
{
    bool found = false;
    const QByteArray text = SourceValueText(SourceData(), "ModelParams.Tmodel", found);
    qint64 value = 0;
    // The range is checked before the cast to int, so 3000000000 gives 0 and not a wrapped
    // negative number.
    if (!found || !XmlTextToInt(text.constData(), value) || value < INT_MIN || value > INT_MAX)
        return 0;
    return int(value);
}

double TScenario::DefaultRoomHr() const
{
    return SourceReal(SourceData(), "ModelParams.DefaultRoomHr", 1.7);
}

bool TScenario::AutoPAvl() const
{
    bool found = false;
    const QByteArray text = SourceValueText(SourceData(), "AutoPAvl", found);
    bool value = false;
    // A missing or unreadable flag counts as false.
    if (!found || !XmlTextToBool(text.constData(), value))
        return false;
    return value;
}

// ---- TScenarioList -----------------------------------------------------------------------------------

template <typename F> void TScenarioList::GroupBy(TIntListList &AIndexList, F ASame)
{
    // Each scenario not yet placed opens a group and collects the later ones that match it: values
    // 5, 7, 5, 7 give {0, 2} and {1, 3}. Positions already in AIndexList are skipped, so callers
    // should pass an empty list.
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        if (AIndexList.ContainsIndex(i))
            continue;
        AIndexList.append(TIntList{i});
        // This reference stays valid because the inner loop appends to the group itself and never
        // to AIndexList.
        TIntList &current = AIndexList.last();
        TScenario *left = GetItem(i);
        // Candidates are compared with the group's first member only, and the first group that
        // fits keeps them. If ASame allows a tolerance, two later members may differ from each
        // other by more than it.
        for (int j = i + 1; j < count; ++j)
            if (!AIndexList.ContainsIndex(j) && ASame(*left, *GetItem(j)))
                current.append(j);
    }
}

double TScenarioList::FindMaxRiskValue()
{
    // The search starts from the first scenario's value, so the list must not be empty; callers
    // check the count first.
    QV_ASSERT(Count() > 0, "uScenario: no scenarios");
    double result = GetItem(0)->Zdanie().Qv();
    for (TScenario *s : *this)
        result = std::max(result, s->Zdanie().Qv());
    return result;
}

// True only if the points of every scenario pass; an empty list gives true.
bool TScenarioList::IsCondition()
{
    for (TScenario *s : *this)
        if (!s->CalcPointList().IsCondition())
            return false;
    return true;
}

// Uses the counts from calculation results, while MaxPersonCountInRisksForF11F13F14 takes the
// number entered in the risk inputs. Both give 0 for an empty list.
int TScenarioList::MaxPersonCountInEnterNodesNotForF11F13F14()
{
    int result = 0;
    for (TScenario *s : *this)
        result = std::max(result, s->PersonCountInAllEnterNodes());
    return result;
}

int TScenarioList::MaxPersonCountInRisksForF11F13F14()
{
    int result = 0;
    for (TScenario *s : *this)
        result = std::max(result, s->Zdanie().FNe);
    return result;
}

bool TScenarioList::RoomInCalc(const TRoomR *ARoom)
{
    for (TScenario *s : *this)
        if (s->RoomInCalc(ARoom))
            return true;
    return false;
}

void TScenarioList::GetListGroupedByBuildingRisk(TIntListList &AIndexList)
{
    GroupBy(AIndexList, [](const TScenario &A, const TScenario &B) {
        // The frequency is compared through RiskSameValue and not with ==, and the choice in
        // RadioGroup1 must match as well: equal frequencies with different choices stay in
        // separate groups.
        return RiskSameValue(A.Zdanie().FQp, B.Zdanie().FQp) &&
               A.Zdanie().RadioGroup1 == B.Zdanie().RadioGroup1;
    });
}

void TScenarioList::GetListGroupedByKVars(TIntListList &AIndexList)
{
    GroupBy(AIndexList, [](const TScenario &A, const TScenario &B) {
        return A.Zdanie().IsRobnRsoueRpdzEqual(B.Zdanie());
    });
}

void TScenarioList::GetListGroupedByKVarsWithF(TIntListList &AIndexList, bool IsF11F13F14)
{
    GroupBy(AIndexList, [IsF11F13F14](const TScenario &A, const TScenario &B) {
        const TZdanie &a = A.Zdanie();
        const TZdanie &b = B.Zdanie();
        if (!a.IsRobnRsoueRpdzEqual(b) || a.RadioGroup3 != b.RadioGroup3 || a.RadioGroup4 != b.RadioGroup4 ||
            a.RadioGroup5 != b.RadioGroup5)
            return false;
        // For classes Ф1.1, Ф1.3 and Ф1.4 the last two inputs are left out of the comparison. Two
        // scenarios that differ only in FRap share a group when the flag is true and are split
        // when it is false. The one flag applies to the whole list.
        return IsF11F13F14 || (RiskSameValue(a.FRap, b.FRap) && a.RadioGroup2 == b.RadioGroup2);
    });
}

void TScenarioList::GetListGroupedByStartEvacTime(TIntListList &AIndexList)
{
    GroupBy(AIndexList, [](const TScenario &A, const TScenario &B) {
        // Compares the scenario's own time in minutes; start times of single points, such as
        // checked ones, do not affect the grouping.
        return RiskSameValue(A.StartEvacTimeMin(), B.StartEvacTimeMin());
    });
}
