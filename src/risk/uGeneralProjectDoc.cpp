// The assessment document: title data, working time, groups of people, scenarios kept in step with
// the project's models, and the flow-model runs and reports it asks for.
#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "base/u_YV_DrawingSets.h"
#include "base/xml/u_XmlDocument.h"
#include "fire/XqReport.h"
#include "fire/u_ReportXml.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_PipeLineErrorChecker.h"
#include "flow/u_YV_Report.h"
#include "flow/u_YV_ReportXml.h"
#include "ism/IsmReportParams.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/u_YvReportModel.h"
#include "risk/CalcPromRisks.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"

#include <QDate>
#include <QFile>

#include <pugixml.hpp>

#include <algorithm>

void TResponsibleInfo::Clear()
{
    Organization.clear();
    Post.clear();
    Name.clear();
}

void TTitleReportInfo::Clear()
{
    ConfirmInfo.Clear();
    AgreeInfo.Clear();
    for (TResponsibleInfo &info : CalcInfo)
        info.Clear();
}

// ---- TGeneralProject ----------------------------------------------------------------------------------

TGeneralProject::TGeneralProject(TFMScenario *AFMScenario)
    : Year(QDate::currentDate().year()), FScenarioModel(AFMScenario),
      FScenarioList(std::make_unique<TScenarioList>()), FFullModelList(std::make_unique<TBlockXmlList>()),
      FFloorList(std::make_unique<TFloorRList>()), FGroupList(std::make_unique<TGroupList>()),
      FRoomList(std::make_unique<TRoomRList>()), FPromZdanie(std::make_unique<TPromZdanie>()),
      FYvReportParams(std::make_unique<TYvReportParams>()),
      FXqReportParams(std::make_unique<TXqReportParams>()),
      FIsmReportParams(std::make_unique<TIsmReportParams>())
{
}

// The explicit resets fix the order here; otherwise members would go in reverse order of their
// declaration, and moving a field in the class could change it.
TGeneralProject::~TGeneralProject()
{
    // Scenarios and report options first: they refer to the groups and rooms.
    FScenarioList.reset();
    FIsmReportParams.reset();
    FXqReportParams.reset();
    FYvReportParams.reset();
}

// The document counts as changed when its own flag or that of a scenario in the list is set, so
// edits inside a scenario need not be reported here.
bool TGeneralProject::Changed() const
{
    if (FChanged)
        return true;
    for (TScenario *s : *FScenarioList)
        if (s->Changed())
            return true;
    return false;
}

// Setting marks the document alone. Clearing must reach the scenarios too, or Changed() would go
// on returning true because of them.
void TGeneralProject::SetChanged(bool AValue)
{
    FChanged = AValue;
    if (!AValue)
        for (TScenario *s : *FScenarioList)
            s->SetChanged(false);
}

// Only bcF5_1 and bcF5_2 carry over to rgObjectType; other classes leave its last value in place.
// Setting the class it already has touches nothing.
void TGeneralProject::SetZdanieClass(TBuildingClass AValue)
{
    if (AValue == FZdanieClass)
        return;
    FZdanieClass = AValue;
    if (AValue == bcF5_1)
        FPromZdanie->rgObjectType = 0;
    else if (AValue == bcF5_2)
        FPromZdanie->rgObjectType = 1;
}

// ctpr2_Metoda34 splits in two by whether there is data on people in rooms. A CalcType outside the
// two cases leaves the switch and ends in the throw.
TCalcWayPromRisk TGeneralProject::CalcWayPromRisk() const
{
    switch (FPromZdanie->CalcType) {
    case ctpr1_RoomCountEqualScenarioCount:
        return cwCalcWay1;
    case ctpr2_Metoda34:
        return FPromZdanie->HaveInfoAboutPersonInRoom() ? cwCalcWay2 : cwCalcWay3;
    }
    throw EQvError(QStringLiteral("Способ расчета не определен"));
}

QString TGeneralProject::FireHazardRtf() const
{
    return FireHazardRtfList.isEmpty() ? QString() : FireHazardRtfList.first();
}

// Replaces the first text only, creating it if the list is empty; further entries of
// FireHazardRtfList stay.
void TGeneralProject::SetFireHazardRtf(const QString &AValue)
{
    if (FireHazardRtfList.isEmpty())
        FireHazardRtfList.append(QString());
    FireHazardRtfList[0] = AValue;
}

namespace {

int MinuteOfDay(TDateTime AValue)
{
    constexpr qint64 day = 24LL * 60 * 60 * 1000;
    // Whole days drop out, and the second remainder brings negative values into range: -60000 ms
    // becomes 86340000, which is minute 1439, or 23:59. Seconds are cut off, not rounded.
    const qint64 ms = ((DateTimeToMilliseconds(AValue) % day) + day) % day;
    return int(ms / 60000);
}

// "час"/"минута" for a last digit 1, "часа"/"минуты" for 2 to 4, except 11 to 14 and numbers of
// three or more digits, which take the third form like every other number.
QString CountWord(int AValue, const QString &AOne, const QString &AFew, const QString &AMany)
{
    const QString text = QString::number(AValue);
    const bool plain = text.size() == 1 || (text.size() == 2 && text[0] != QLatin1Char('1'));
    if (plain) {
        // A last digit of 0 or 5 to 9 matches neither test and falls through to the third form: 21
        // gives "час", 22 "часа", 20 and 25 "часов".
        const QChar last = text.back();
        if (last == QLatin1Char('1'))
            return AOne;
        if (last == QLatin1Char('2') || last == QLatin1Char('3') || last == QLatin1Char('4'))
            return AFew;
    }
    return AMany;
}

} // namespace

QString HoursWord(int AValue)
{
    return CountWord(AValue, QStringLiteral("час"), QStringLiteral("часа"), QStringLiteral("часов"));
}

QString MinutesWord(int AValue)
{
    return CountWord(AValue, QStringLiteral("минута"), QStringLiteral("минуты"), QStringLiteral("минут"));
}

// Splits the length of the shift into hours and minutes. Equal start and end times give 0, not 24;
// a full day comes only from RoundTheClock.
void TGeneralProject::WorkTime(int &AHours, int &AMinutes) const
{
    if (RoundTheClock) {
        AHours = 24;
        AMinutes = 0;
        return;
    }
    const int from = MinuteOfDay(TimeFrom);
    int to = MinuteOfDay(TimeTo);
    // A shift from 22:00 to 06:00 gives 1320 and 360; the end becomes 1800, and the difference of
    // 480 minutes is 8 hours.
    if (from > to)
        to += 24 * 60; // the shift ends the next day
    const int minutes = to - from;
    AHours = minutes / 60;
    AMinutes = minutes % 60;
}

// The length in hours as a decimal fraction. Hours and minutes are joined before the division, so
// rounding happens once: 8 hours 20 minutes is 500 / 60, shown to hundredths as 8.33.
QString TGeneralProject::WorkTimeStrDouble() const
{
    int hours = 0;
    int minutes = 0;
    WorkTime(hours, minutes);
    return FloatToStr(double(RiskRoundTo(static_cast<long double>(hours * 60 + minutes) / 60, -2)));
}

// Minutes are left out when they are zero: "8 часов", but "8 часов 30 минут".
QString TGeneralProject::WorkTimeWithHours() const
{
    int hours = 0;
    int minutes = 0;
    WorkTime(hours, minutes);
    QString result = QString::number(hours) + QLatin1Char(' ') + HoursWord(hours);
    if (minutes > 0)
        result += QLatin1Char(' ') + QString::number(minutes) + QLatin1Char(' ') + MinutesWord(minutes);
    return result;
}

// Prints the stored times as they are, without looking at RoundTheClock. Both parts are padded to
// two digits: minute 485 of the day becomes 08:05.
QString TGeneralProject::WorkHoursText() const
{
    const auto hhmm = [](TDateTime AValue) {
        const int m = MinuteOfDay(AValue);
        return QStringLiteral("%1:%2")
            .arg(m / 60, 2, 10, QLatin1Char('0'))
            .arg(m % 60, 2, 10, QLatin1Char('0'));
    };
    return hhmm(TimeFrom) + QStringLiteral(" - ") + hhmm(TimeTo);
}

// An empty string stands for both no scenario and a scenario without a fire room, so callers may
// pass nullptr.
QString TGeneralProject::FindOchagRoomName(TScenario *AScenario) const
{
    const TRoomR *room = AScenario == nullptr ? nullptr : AScenario->FireRoom();
    return room == nullptr ? QString() : room->NameFloorName();
}

int TGeneralProject::MaxPersonCount() const
{
    return IsF11F13F14() ? FScenarioList->MaxPersonCountInRisksForF11F13F14()
                         : FScenarioList->MaxPersonCountInEnterNodesNotForF11F13F14();
}

// The largest count in a single scenario, not a sum over them. It is 0 for the other building
// classes and for an empty scenario list.
int TGeneralProject::MaxMGNCount() const
{
    if (!IsF11F13F14())
        return 0;
    int result = 0;
    for (TScenario *s : *FScenarioList)
        result = std::max(result, s->MGNCount());
    return result;
}

void TGeneralProject::CalcRiskSocial()
{
    for (TScenario *s : *FScenarioList)
        CalcRiskSocialForScenario(s, true, true);
}

// The scenario's name, number, caveat and evacuation start time are brought up to date before
// SendPar, so that it works on the scenario's present state and not on what an earlier run left.
void TGeneralProject::CalcRiskSocialForScenario(TScenario *AScenario, bool AShowCaption,
                                                bool AShowScenarioName)
{
    TZdanie &z = AScenario->Zdanie();
    z.SetNameScen(AScenario->GetName());
    z.FNomScen = AScenario->Number();
    z.SetRiskCaveat(AScenario->RiskCaveat());
    AScenario->TakeRiskStartEvacTime();
    z.SendPar(AShowCaption, AShowScenarioName);
}

// Adds up the hours the group spends in each room the list goes through; CheckGroupInRoomHours
// compares this sum with the group's own daily hours.
double TGeneralProject::CalcGroupInRoomHoursInDay(int AGroupIndex) const
{
    QV_ASSERT(AGroupIndex >= 0 && AGroupIndex < FGroupList->Count(),
              "uGeneralProject: group index out of range");
    const TGroup *group = FGroupList->Items(AGroupIndex);
    double result = 0;
    for (TRoomR *room : *FRoomList)
        result += room->SelfGroups().GetItem(group)->HoursInDay;
    return result;
}

// An empty result means there is nothing to report, and CheckCanDoIt relies on that. Reaching the
// limit exactly is allowed. Each group that exceeds it is added as limit/sum, so 8 allowed hours
// and 10 in rooms read "8/10"; the heading is written only before the first one.
QString TGeneralProject::CheckGroupInRoomHours() const
{
    QString result;
    if (!IsPromRisks() || !FPromZdanie->HaveInfoAboutPersonInRoom())
        return result;
    for (int i = 0; i < FGroupList->Count(); ++i) {
        const TGroup *group = FGroupList->Items(i);
        const double sum = CalcGroupInRoomHoursInDay(i);
        if (RiskCompareValue(sum, group->HoursInDay) <= 0)
            continue;
        result += result.isEmpty() ? QStringLiteral("Превышено количество часов в комнатах у группы ")
                                   : QStringLiteral(", ");
        result +=
            QStringLiteral("%1: %2/%3").arg(group->Name, FloatToStr(group->HoursInDay), FloatToStr(sum));
    }
    return result;
}

// The hours check concerns groups and rooms, not a single scenario, so the index stays -1. Code 0
// goes with an empty text, code 3 with a filled one.
void TGeneralProject::CheckCanDoIt(int &AScenarioIndex, int &AErrorCode, QString &AResult) const
{
    AScenarioIndex = -1;
    AErrorCode = 0;
    AResult = CheckGroupInRoomHours();
    if (!AResult.isEmpty())
        AErrorCode = 3;
}

// The scenarios hold plain pointers to groups that FGroupList owns. DeleteGroup therefore calls
// this before it deletes the group, or the scenarios would point at freed memory.
void TGeneralProject::RemoveGroupFromScenarioList(TGroup *AGroup)
{
    for (TScenario *s : *FScenarioList)
        s->GroupList.removeAll(AGroup);
}

// Found scenarios are appended, so entries already in the caller's list stay. The const_cast only
// matches the pointer type the list stores; the group is not changed.
void TGeneralProject::ScenarioListForGroup(const TGroup *AGroup, QList<TScenario *> &AScenarioList) const
{
    for (TScenario *s : *FScenarioList)
        if (s->GroupList.contains(const_cast<TGroup *>(AGroup)))
            AScenarioList.append(s);
}

// ---- Scenarios and models -------------------------------------------------------------------------------

TScenario *TGeneralProject::AddScenario(TFireModel *AFireModel)
{
    // The list owns the scenario; the returned pointer is valid only as long as the list keeps it.
    TScenario *scenario = FScenarioList->Add(std::make_unique<TScenario>(this));
    scenario->SetFireModel(AFireModel);
    return scenario;
}

// Pairs scenarios with models by position: model 0 has no scenario, and model m belongs to
// scenario m - 1. With four models and two scenarios, models 1 and 2 meet scenarios 0 and 1, and
// model 3 gets a new one. A scenario that already has a model keeps it.
void TGeneralProject::SyncData(bool AIsFull)
{
    QV_ASSERT(FScenarioModel != nullptr, "uGeneralProject: no project");
    TModelList *models = FScenarioModel->ModelList();
    const int n = models->FactCount();
    // Counted before anything is added. New scenarios copy the risk settings of the first one only
    // if it was there beforehand; when the list starts empty, none of them copies.
    const int s = FScenarioList->FactCount();
    for (int m = 1; m < n; ++m) {
        TFireModel *model = models->GetFactItem(m);
        if (m - 1 >= FScenarioList->FactCount()) {
            TScenario *added = AddScenario(model);
            if (s > 0)
                added->Zdanie().AssignRisk(&FScenarioList->GetFactItem(0)->Zdanie());
        } else if (TScenario *scenario = FScenarioList->GetFactItem(m - 1);
                   scenario->FireModel() == nullptr) {
            scenario->SetFireModel(model);
        }
    }
    // Scenarios beyond the last model lose their model but stay in the list with their data, and a
    // later sync can bind them again. With two models and three scenarios, 1 and 2 are detached;
    // the max keeps the start at 0 when there are no models.
    for (int i = std::max(n - 1, 0); i < s; ++i)
        FScenarioList->GetFactItem(i)->SetFireModel(nullptr);
    if (AIsFull)
        BindRiskRooms();
}

// Links risk rooms and plan rooms in both directions. Rooms that already have risk data must be
// matched by ID first: if the second pass came earlier, their plan rooms would get new empty risk
// rooms and the existing data would find them taken.
void TGeneralProject::BindRiskRooms()
{
    TFireModel *base = FScenarioModel->BaseModel();
    if (base == nullptr || base->Ovindra() == nullptr)
        return;
    for (int i = 0; i < FRoomList->FactCount(); ++i) {
        TRoomR *risk = FRoomList->GetFactItem(i);
        if (risk->Room() != nullptr || !risk->HasID())
            continue;
        // The cast also turns down an ID that leads to no object or to one that is not a room;
        // such a risk room stays in the list unbound.
        if (auto *room = dynamic_cast<TGraphicRoom *>(base->SelfObject(risk->ID()))) {
            risk->SetParent(room);
            room->SetRoomExt(risk);
        }
    }
    const auto attachNew = [this](TGraphicRoom *ARoom) {
        // A plan room that already has its extension is skipped, so running this again adds no
        // duplicates.
        if (!ARoom->HasID() || ARoom->RoomExt() != nullptr)
            return;
        TRoomR *risk = FRoomList->Add(std::make_unique<TRoomR>());
        risk->SetParent(ARoom);
        ARoom->SetRoomExt(risk);
    };
    TGraphicXQ &plan = *base->Ovindra();
    for (int i = 0; i < plan.RoomUnionList().FactCount(); ++i)
        attachNew(plan.RoomUnionList().GetFactItem(i));
    for (int i = 0; i < plan.Rooms.FactCount(); ++i)
        attachNew(plan.Rooms.GetFactItem(i));
    FRoomList->NeedUpdate();
    FRoomList->RebuildIndexes();
}

// These are scenario positions, one less than those of the models in SyncData. If the list refuses
// either index, nothing moves.
void TGeneralProject::MoveFact(int ACurIndex, int ANewIndex)
{
    if (FScenarioList->AllowFactIndex(ACurIndex) && FScenarioList->AllowFactIndex(ANewIndex))
        FScenarioList->MoveFact(ACurIndex, ANewIndex);
}

void TGeneralProject::ModelListNeedUpdate()
{
    FScenarioList->NeedUpdate();
}

void TGeneralProject::RefreshCheckedByOchag()
{
    for (TScenario *s : *FScenarioList)
        s->RefreshCheckedByOchag();
}

// ---- Source data and flow model
// ----------------------------------------------------------------------------

void TGeneralProject::RefreshDefaultSourceData(bool AIsFull)
{
    QV_ASSERT(FScenarioModel != nullptr && FScenarioModel->BaseModel() != nullptr,
              "uGeneralProject: no base model");
    // The report is generated into a separate block that enters the list only when finished. Its
    // FullFileName is a caption, not a path to a file.
    auto block = std::make_unique<TBlockXml>();
    block->FullFileName = QStringLiteral("Исходные данные");
    TXqXmlSouceReport report(FScenarioModel->BaseModel(), AIsFull);
    // The report knows rooms only by their TRoomExtension base, so this callback supplies the
    // fields kept in TRoomR. An extension of another type, or none, gives a default TRoomExtText.
    report.RoomExtText = [](const TRoomExtension *AExt) {
        TRoomExtText text;
        if (const auto *room = dynamic_cast<const TRoomR *>(AExt)) {
            text.Name = room->Name();
            text.HeightStr = room->HeightStr();
            text.IsHall = room->IsHall;
        }
        return text;
    };
    report.GenerateReport(block->Xml());
    // The mark lets the next refresh find and replace this block, while blocks added from files
    // stay, since Add does not set it.
    block->IsDefault = true;
    // The old blocks go only now: a failed generation keeps the source data there was.
    FFullModelList->DeleteDefault();
    FFullModelList->Insert(0, std::move(block));
}

// Checks the scheme, passes the display options, calculates and then builds the structure. On
// false the user has already been told the scheme errors, so callers simply stop without a message
// of their own.
bool TGeneralProject::CalcYvModel(TFireModel *AModel)
{
    QV_ASSERT(AModel != nullptr && AModel->Hollant() != nullptr, "uGeneralProject: no flow scheme");
    THollant &net = *AModel->Hollant();
    const QString errors = TPipeLineErrorChecker::Check(net);
    if (!errors.isEmpty()) {
        UserPrompts().Message(nullptr, TPromptIcon::Information, QString(),
                              QStringLiteral("Ошибка схемы: %1").arg(errors));
        return false;
    }
    // The drawing settings are optional; without them the calculation still runs.
    if (net.DrawingSets != nullptr) {
        net.DrawingSets->vr_sk = true;
        net.DrawingSets->raz_vr = net.ResultInfo()->raz_vr;
        net.DrawingSets->Full_Report = FYvReportParams->ReportType == rtFull;
    }
    CalcPipeLineEvacTime(net);
    net.BuildStruct();
    return true;
}

bool TGeneralProject::BuildYvXmlReport(TFireModel *AModel, pugi::xml_document &AXml)
{
    if (!CalcYvModel(AModel))
        return false;
    // Built aside and copied over at the end, so AXml keeps its former content if the scheme has
    // errors or generation throws.
    pugi::xml_document doc;
    XmlInitDocument(doc);
    TYvXmlReport::GenerateReport(YvReportModelOf(FScenarioModel, AModel), doc.append_child("Root"));
    AXml.reset(doc);
    return true;
}

// Does not calculate by itself: CalcYvModel has to run first, as CalcAndShowYvReport does. Without
// an OnShowReport handler the report keeps its own OnShow.
void TGeneralProject::ShowYvReport(TFireModel *AModel, const TYvReportParams &AParams)
{
    TYVReport report(YvReportModelOf(FScenarioModel, AModel), quint16(VersionReport()), &AParams);
    if (OnShowReport)
        report.OnShow = OnShowReport;
    report.GenerateAndShow(false);
}

// Uses the document's own report options; a caller that wants others calls CalcYvModel and then
// ShowYvReport with them.
bool TGeneralProject::CalcAndShowYvReport(TFireModel *AModel)
{
    if (!CalcYvModel(AModel))
        return false;
    ShowYvReport(AModel, *FYvReportParams);
    return true;
}
