#pragma once
// The assessment project: results of the calculation points of one scenario (one TResultItem per
// point, the owning TResultItemList indexed by point name without regard to case, and the queries
// the risk methods and the report ask of it), the title data and source blocks of the report, and
// TGeneralProject, which holds the scenarios (uScenario.h) and the inputs of both risk methods.
// Used on the GUI thread, or by one worker that owns the object.
#include "base/u_DateTime.h"
#include "risk/PromRisks.h"
#include "risk/RisksCommon.h"
#include "risk/uGeneralProjectIntf.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TRoomR;

// Hazard factor that blocks a point first. Stored as its ordinal: never renumber.
enum TParameterOFP : std::uint8_t {
    prmOFP_None = 0,
    prmOFP_T = 1,
    prmOFP_L = 2,
    prmOFP_RoO2 = 3,
    prmOFP_q = 4,
    prmOFP_Roi1 = 5,
    prmOFP_Roi2 = 6,
    prmOFP_Roi3 = 7,
};

class TResultItem {
public:
    TResultItem(TRoomR *ARoom, const QString &ACalcPointName);
    TResultItem(TRoomR *ARoom, const QString &ACalcPointName, double ABlockTime, bool AIsOchag);

    void Clear();

    static int CompareName(const QString &AItem1Name, const QString &AItem2Name);
    static bool SameName(const QString &AItem1Name, const QString &AItem2Name);

    TRoomR *Room() const { return FRoom; }
    const QString &CalcPointName() const { return FCalcPointName; }
    bool CustomBlockTime() const { return FCustomBlockTime; }
    void SetCustomBlockTime(bool AValue) { FCustomBlockTime = AValue; }
    bool CustomEvacTime() const { return FCustomEvacTime; }
    void SetCustomEvacTime(bool AValue) { FCustomEvacTime = AValue; }
    TParameterOFP MinParamOFP() const { return FMinParamOFP; }
    void SetMinParamOFP(TParameterOFP AValue) { FMinParamOFP = AValue; }

    // Minutes rounded to 0.001, halves to even.
    double EvacTimeMin() const;
    double StartEvacTimeMin() const;
    double BlockTimeMin() const;
    double NeedTimeMin() const;
    // Seconds.
    double NeedTime() const;
    double FullEvacTime() const;
    double LeftTime() const;

    bool IsCondition() const;
    // "не рассчитано" for a point whose times were not calculated: such a point is not judged.
    QString IsConditionStr() const;
    // The zone model gave the point a blocking time, or the user typed one. A point named only in
    // the evacuation network has none: its BlockTime of 0 stands for nothing.
    bool IsBlockTimeCalculated() const { return FCustomBlockTime || !FNoZoneResult; }
    void SetNoZoneResult(bool AValue) { FNoZoneResult = AValue; }
    // Some people pass the point on their way out (tр above 0 or a count of people), or the user
    // typed the time: a point without an evacuation path has neither.
    bool IsEvacTimeCalculated() const;
    bool IsTimesCalculated() const { return IsBlockTimeCalculated() && IsEvacTimeCalculated(); }
    // No risk room, or its room is no longer alive.
    bool IsEmpty() const;
    QString FullCalcPointName() const;
    // Public-building evacuation probability of the point, rounded to 0.0001.
    double ProbabilityOfEvacuation() const;

    // First blocking factor from the seven blocking times (T, L, RoO2, q, Roi1, Roi2, Roi3);
    // a time of 0 or less means the factor never blocks.
    void SetMinParamOFP(double AT_OFP_T, double AT_OFP_L, double AT_OFP_RoO2, double AT_OFP_q,
                        double AT_OFP_Roi1, double AT_OFP_Roi2, double AT_OFP_Roi3);

    void AssignChangeable(const TResultItem &ASrcItem); // the user's settings
    void AssignYv(const TResultItem &ASrcItem);         // flow-model results
    void AssignXq(const TResultItem &ASrcItem);         // zone-model results

private:
    TParameterOFP FMinParamOFP = prmOFP_None;
    bool FCustomBlockTime = false;
    bool FCustomEvacTime = false;
    bool FNoZoneResult = false;
    TRoomR *FRoom = nullptr; // not owned
    QString FCalcPointName;

public:
    double EvacTime = 0;      // s
    double BlockTime = 0;     // s
    double StartEvacTime = 0; // s
    std::int8_t StartEvacTimeCalcType = 0;
    bool IsOchag = false;
    bool Checked = false;
    double VrSk = 0; // min
    int PersonCount = 0;
    int NeevacCount = 0;
    int NeevacCountByUser = 0;
    double Pep = 0;
    double ExitProbability = 0.001;
    double Pe = 0;
};

class TResultItemList {
public:
    struct TCalcPointByNameComparer {
        static int Compare(const TResultItem *ALeft, const TResultItem *ARight);
    };

    TResultItemList() = default;
    TResultItemList(const TResultItemList &) = delete;
    TResultItemList &operator=(const TResultItemList &) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    TResultItem *Items(int AIndex) const;
    TResultItem *operator[](int AIndex) const { return Items(AIndex); }
    int IndexOf(const TResultItem *AItem) const;

    // Takes the item. A second point of the same name (case aside) is not added: the item is
    // freed, an error line is recorded and nullptr is answered.
    TResultItem *Add(std::unique_ptr<TResultItem> AItem);
    void Delete(int AIndex);
    std::unique_ptr<TResultItem> Extract(int AIndex);
    void Clear();

    // Points refused while filling the list, one Russian line each.
    const QStringList &ErrorLines() const { return FErrorLines; }

    TResultItem *FindByName(const QString &ACalcPointName) const;
    void Changed() { FMinIndex = -1; }
    // Most critical point (least LeftTime, the first of equal ones) among the points whose times
    // were calculated; -1 / nullptr when there is none. A point without them is never the most
    // critical one: its zeros would decide the risk.
    int FindMinIndex();
    TResultItem *FindMinItem();
    // Least Pep of the points whose times were calculated, 1 without any.
    double FindMinPep() const;
    // Every point whose times were calculated meets the condition.
    bool IsCondition() const;
    // Names of the points without a calculated blocking time / evacuation time, in list order.
    QStringList NamesWithoutBlockTime() const;
    QStringList NamesWithoutEvacTime() const;
    // Some point is taken as lying in the fire room / lies in it.
    bool ContainsChecked() const;
    bool ContainsOchag() const;
    int SumNeevacCountByUser() const;
    void SortByCalcPointName();

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    static QString Key(const QString &AName);

    std::vector<std::unique_ptr<TResultItem>> FItems;
    QHash<QString, TResultItem *> FCPNames; // upper-cased name -> item, not owned
    int FMinIndex = -1;
    QStringList FErrorLines;
};

// Start of evacuation in minutes by the way it was obtained (-1..5).
double StartEvacTimeByCalcType(std::int8_t AType, double AValue);
QString ParameterOFPToStr(TParameterOFP AValue, bool AForReport);

// ---- The assessment project -----------------------------------------------------------------------

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

class QImage;
class TFMScenario;
class TFireModel;
class TGroup;
class TGroupList;
class TRoomRList;
class TFloorRList;
class TPromZdanie;
class TScenario;
class TScenarioList;
class TIsmReportParams;
class TXqReportParams;
struct TYvReportParams;

// A person named on the title page of the report.
class TResponsibleInfo {
public:
    QString Organization;
    QString Post;
    QString Name;

    // The post alone does not make an entry.
    bool IsEmpty() const { return Organization.isEmpty() && Name.isEmpty(); }
    void Clear();
};

class TTitleReportInfo {
public:
    TResponsibleInfo ConfirmInfo;
    TResponsibleInfo AgreeInfo;
    TResponsibleInfo CalcInfo[3];

    void Clear();
};

// Layout of the risk tables of the report. Stored as its ordinal: never renumber.
enum TRisksDisplayMode : std::uint8_t { rdDetailed = 0, rdPivot = 1 };

// A source-data block of the report: an XML document with the root "Root", either a zone-model
// source export or a picture file kept as Base64 in the root's "Image".
class TBlockXml {
public:
    TBlockXml();
    ~TBlockXml();
    TBlockXml(const TBlockXml &) = delete;
    TBlockXml &operator=(const TBlockXml &) = delete;

    pugi::xml_document &Xml() const { return *FXml; }
    pugi::xml_node Root() const;

    QString FullFileName;
    bool IsImageOnly = false;
    bool IsDefault = false;

    QString ShortFileName() const;
    // The stored picture, decoded by the format of FullFileName's extension. Only for an image
    // block (EQvAssertion otherwise); EQvError, with the reason, when the bytes are not a picture
    // of that format or it is over the picture limits.
    QImage CreatePictureFromImage() const;

private:
    std::unique_ptr<pugi::xml_document> FXml;
};

class TBlockXmlList {
public:
    TBlockXmlList() = default;
    TBlockXmlList(const TBlockXmlList &) = delete;
    TBlockXmlList &operator=(const TBlockXmlList &) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TBlockXml *Items(int AIndex) const;
    // The largest ".xqrepsrc" file read.
    static constexpr qint64 MaxXmlFileBytes = 128 * 1024 * 1024;
    // A ".xqrepsrc" file (any letter case) as XML, any other file as a picture within the picture
    // limits. EQvError, with the reason, for a file that is neither or is over its limit (refused
    // unread); the list is then unchanged. Returns the new block's index.
    int Add(const QString &AFileName);
    void Insert(int AIndex, std::unique_ptr<TBlockXml> ABlock);
    void Append(std::unique_ptr<TBlockXml> ABlock);
    void Delete(int AIndex);
    // Frees every generated block.
    void DeleteDefault();
    void Clear() { FItems.clear(); }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<TBlockXml>> FItems;
};

// The assessment document of one open project: title data, report texts, one scenario per
// scenario model, the inputs of both risk methods and the source blocks of the report.
// GUI thread, or the report builder's task (which only reads) while the editing pages are disabled.
// Its messages go to the user's prompts.
class TGeneralProject : public IAssessmentProject {
public:
    explicit TGeneralProject(TFMScenario *AFMScenario);
    ~TGeneralProject() override;
    TGeneralProject(const TGeneralProject &) = delete;
    TGeneralProject &operator=(const TGeneralProject &) = delete;

    // ---- IAssessmentProject ----
    void SaveToFile(const QString &AFileName) override;
    void LoadFromFile(const QString &AFileName) override;
    // Keeps one scenario per scenario model: scenario k (fact order) belongs to model k + 1.
    // With AIsFull the risk rooms are also bound to the base model's rooms.
    void SyncData(bool AIsFull) override;
    // Scenario fact positions; a scenario follows its moved model.
    void MoveFact(int ACurIndex, int ANewIndex) override;
    void ModelListNeedUpdate() override;

    // ---- title and texts ----
    quint16 Version = 0;
    TTitleReportInfo TitleInfo;
    QString ConclusionNumber;
    QString ObjectName;
    QString ObjectNameRod;
    int Year = 0;
    QString HeaderColontitul;
    TDateTime TimeFrom = 0;
    TDateTime TimeTo = 0;
    bool RoundTheClock = false;
    QString DegreeResistance;
    QString SOUE;
    QString ObjectDescriptionRtf;
    QStringList FireHazardRtfList;
    QString FireDangerRtf;
    QString FireSafetiSystemsRtf;
    QString DocRetreatRtf;
    QString ComplexEventsRtf;
    QList<int> BasisCalcTextIndex;
    QString BasisCalcTextExt;
    QString PersonsInfoRtf;
    QString TargetRtf;
    QString TasksRtf;
    bool IsShowPersonCountColumn = true;
    TRisksDisplayMode RisksDisplayMode = rdDetailed;

    // What the last LoadFromFile skipped or shortened, one Russian line each.
    QStringList LoadMessages;
    // Opens a written flow report; unset: the report's own default.
    std::function<void(const QString &AFileName)> OnShowReport;

    // ---- owned parts ----
    TScenarioList &ScenarioList() const { return *FScenarioList; }
    TBlockXmlList &FullModelList() const { return *FFullModelList; }
    TFloorRList &FloorList() const { return *FFloorList; }
    TGroupList &GroupList() const { return *FGroupList; }
    TRoomRList &RoomList() const { return *FRoomList; }
    TPromZdanie &PromZdanie() const { return *FPromZdanie; }
    TYvReportParams &YvReportParams() const { return *FYvReportParams; }
    TXqReportParams &XqReportParams() const { return *FXqReportParams; }
    TIsmReportParams &IsmReportParams() const { return *FIsmReportParams; }
    TFMScenario *ScenarioModel() const { return FScenarioModel; }

    // ---- state ----
    // The own flag or that of a visible scenario.
    bool Changed() const;
    // False also clears the flags of the visible scenarios.
    void SetChanged(bool AValue);
    void Change() { FChanged = true; }

    // ---- class and method ----
    TBuildingClass ZdanieClass() const { return FZdanieClass; }
    // F5.1 makes the industrial object a building, F5.2 a warehouse.
    void SetZdanieClass(TBuildingClass AValue);
    bool IsPromRisks() const { return FZdanieClass == bcF5_1 || FZdanieClass == bcF5_2; }
    bool IsF11F13F14() const { return IsClassF11F13F14(FZdanieClass); }
    TCalcWayPromRisk CalcWayPromRisk() const;
    // The version, 2 for a document made by this program (version 0).
    int VersionReport() const { return Version == 0 ? 2 : Version; }

    // ---- report values ----
    QString FireHazardRtf() const;
    // Replaces the first item, creating it in an empty list.
    void SetFireHazardRtf(const QString &AValue);
    void WorkTime(int &AHours, int &AMinutes) const;
    QString WorkTimeStrDouble() const;
    QString WorkTimeWithHours() const;
    // The working hours as typed: "08:00 - 20:00".
    QString WorkHoursText() const;
    QString FindOchagRoomName(TScenario *AScenario) const;
    int MaxPersonCount() const;
    // Largest count of persons with limited mobility over the scenarios, for classes Ф1.1, Ф1.3 and
    // Ф1.4 only; 0 otherwise.
    int MaxMGNCount() const;

    // ---- public-building risk ----
    void CalcRiskSocial();
    void CalcRiskSocialForScenario(TScenario *AScenario, bool AShowCaption, bool AShowScenarioName);

    // ---- groups of people ----
    double CalcGroupInRoomHoursInDay(int AGroupIndex) const;
    // The groups whose rooms add up to more hours a day than the group works; empty when none
    // or when the industrial method does not apply.
    QString CheckGroupInRoomHours() const;
    void CheckCanDoIt(int &AScenarioIndex, int &AErrorCode, QString &AResult) const;
    void RemoveGroupFromScenarioList(TGroup *AGroup);
    void ScenarioListForGroup(const TGroup *AGroup, QList<TScenario *> &AScenarioList) const;
    // "Группа №N" for a new group: N starts at the group count + 1 and rises while taken.
    QString NewGroupName() const;
    // Frees the group at AIndex together with its hours in every room and its place in every
    // scenario, so that nothing keeps a pointer to it; marks the project changed.
    void DeleteGroup(int AIndex);
    // The editors' delete rules: a group goes only while another stays, a post only while
    // its group keeps another one.
    bool CanDeleteGroup(int AIndex) const;
    bool CanDeletePost(int AGroupIndex) const;

    // ---- scenarios and results ----
    TScenario *AddScenario(TFireModel *AFireModel);
    // Takes the current results of the models into the visible scenarios.
    void UpdateResultCalc();
    void RefreshCheckedByOchag();

    // ---- source data and flow model ----
    // A new default block from the base model, first in FullModelList; the old default blocks
    // go only when the new one was made.
    void RefreshDefaultSourceData(bool AIsFull);
    // Checks the model's flow scheme and runs its flow calculation; False (after a message)
    // when the scheme has errors.
    bool CalcYvModel(TFireModel *AModel);
    // The flow XML report of the model under the root "Root" of AXml (replacing its content);
    // False and AXml untouched when the calculation did not run.
    bool BuildYvXmlReport(TFireModel *AModel, pugi::xml_document &AXml);
    void ShowYvReport(TFireModel *AModel, const TYvReportParams &AParams);
    bool CalcAndShowYvReport(TFireModel *AModel);

    // ---- industrial risk ----
    // RefreshCheckedByOchag, the scenario copies, the hall flags, then the way of CalcWayPromRisk.
    void CalcPromRisk();
    // The project's industrial inputs through their text forms into every visible scenario, each
    // then calculated.
    void CalcScenarioPromZdanie();
    // Every visible scenario's hall flag from its fire room, and its start of evacuation again.
    void SetupPromZdanieIsHall();
    // D of a room; with a scenario, whether the fire is in the room comes from it.
    double CalcD(TRoomR *ARoomR, TScenario *AScenario, bool AIsOchag) const;
    // D of a room for a fire in another room that automatic extinguishing protects.
    double CalcDAupt(TRoomR *ARoomR) const;
    // The building's fire frequency by the chosen way, stored in PromZdanie().FFreq.
    double CalcQZdanie();
    // The room's share of the frequency (AIsOchag), or the rest of it.
    double CalcQRoom(TRoomR *ARoom, bool AIsOchag) const;
    // The shares of the other rooms with automatic extinguishing; -1 when there is none.
    double CalcQRoomAupt(TRoomR *ARoom) const;
    // Area of the visible risk rooms; AOnlyInCalc: only of those some scenario calculates.
    double SquareZdanie(bool AOnlyInCalc) const;
    // Some visible scenario has its fire in the room.
    bool HasOchagInAnyScenario(const TRoomR *ARoom) const;
    double MaxPromRiskIndividual() const;
    // The industrial method with the frequency taken from the rooms (the first visible scenario's
    // choice); the industrial method needs a scenario for it.
    bool IsPromRiskForRoom() const;
    // Why the risk value stands on nothing yet, one sentence each in the words of the risk window:
    // for a public building each scenario's caveat under its name, for an industrial one no posts,
    // no fire frequency in any room, a group with posts but no time of presence, or a scenario's
    // points without a blocking time or an evacuation path. Empty when the value rests on its
    // inputs. The industrial reasons read the results of the last CalcPromRisk.
    QStringList RiskUnconfirmedReasons() const;
    // The value the conclusion judges, from the last calculation: the largest individual risk of
    // the groups (industrial) or of the scenarios (public); 0 without scenarios.
    double ConclusionRiskValue();
    // The norm of one in a million a year; a value exactly at it does not exceed it. What is
    // missing from the inputs can only add to a risk: one above the norm stays above it.
    static bool RiskExceedsNorm(double AValue) { return AValue > 1e-6; }
    // The sentence that names what is missing from a risk already above the norm.
    static QString ExceededWithGapsText(const QStringList &AReasons);

private:
    void CalcPromRiskWay1();
    void CalcPromRiskWay2();
    void CalcPromRiskWay3();
    // Exchanges everything the file holds with AOther; the model and the hooks stay.
    void SwapContent(TGeneralProject &AOther);
    void UpdateScenarioResults(TScenario *AScenario);
    void BindRiskRooms();

    TFMScenario *FScenarioModel; // not owned
    bool FChanged = false;
    TBuildingClass FZdanieClass = bcF1_1;
    std::unique_ptr<TScenarioList> FScenarioList;
    std::unique_ptr<TBlockXmlList> FFullModelList;
    std::unique_ptr<TFloorRList> FFloorList;
    std::unique_ptr<TGroupList> FGroupList;
    std::unique_ptr<TRoomRList> FRoomList;
    std::unique_ptr<TPromZdanie> FPromZdanie;
    std::unique_ptr<TYvReportParams> FYvReportParams;
    std::unique_ptr<TXqReportParams> FXqReportParams;
    std::unique_ptr<TIsmReportParams> FIsmReportParams;
};

// Start of evacuation (s) of a point in the industrial method: a checked point in a hall room at
// once, any other checked point or one on the fire floor after 30 s, every other after 120 s.
double PromStartEvacTime(bool AChecked, bool AOnFireFloor, bool AIsHall);
// Start of evacuation (s) in the public-building method: a checked point in the fire room starts
// after 5 + 0.01 F s (F the fire room's area, m²) unless the scenario's time AScenarioTime (s)
// lies strictly between 0 and that; any other point at the scenario's time.
double FireRoomStartEvacTime(bool AChecked, double AScenarioTime, double AFireSiteSquare);
// The fire room's own start of evacuation, 5 + 0.01 F s, and its seconds as every report prints
// them in the formula (the minutes beside them are the stored start time the risk used).
double FireRoomFormulaStartEvacTime(double AFireSiteSquare);
QString FireRoomFormulaSecondsText(double AFireSiteSquare);
// The word of hours and of minutes that goes with the number.
QString HoursWord(int AValue);
QString MinutesWord(int AValue);
