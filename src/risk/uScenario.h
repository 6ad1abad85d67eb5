#pragma once
// An assessment scenario: the risk view of one scenario model. It holds the model's zone short
// result and flow report as XML, the calculation-point results gathered from them with the user's
// corrections, the start of evacuation and the non-evacuated persons derived from them, the risk
// inputs of both methods and the texts the report prints. The owning TGeneralProject keeps the
// scenarios in step with the models and their results. GUI thread, or the report builder's task.
#include "base/uResultInfo.h"
#include "base/u_BaseObjects.h"
#include "base/u_TSet.h"
#include "plan/u_YV_PipeLine.h" // TIntList
#include "risk/CalcPromRisks.h"
#include "risk/uGeneralProject.h"
#include "risk/uZdanie.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

class TFireModel;
class TGeneralProject;
class TGraphicXQ;
class TGroup;
class TRoomR;

// Exits taken as blocked. Stored as ordinals: never renumber.
enum TEvacBlock : std::uint8_t { ebExitFrom = 0, ebExitNear, ebManyExitNear, ebStairWayNear };
// Why the scenario is among the most dangerous. Stored as ordinals: never renumber.
enum TFireDanger : std::uint8_t { fdSmall = 0, fdEvac, fdMass, fdBigLoad };

// A set of a small enumeration, kept as bits in member order.
template <typename E> class TSmallSet {
public:
    void Include(E AValue) { FBits |= Bit(AValue); }
    void Exclude(E AValue) { FBits &= ~Bit(AValue); }
    bool Included(E AValue) const { return (FBits & Bit(AValue)) != 0; }
    bool IsEmpty() const { return FBits == 0; }
    void Clear() { FBits = 0; }
    std::uint32_t Bits() const { return FBits; }
    void SetBits(std::uint32_t AValue) { FBits = AValue; }
    bool operator==(const TSmallSet &) const = default;

private:
    static std::uint32_t Bit(E AValue) { return std::uint32_t(1) << static_cast<unsigned>(AValue); }
    std::uint32_t FBits = 0;
};
using TEvacBlockSet = TSmallSet<TEvacBlock>;
using TFireDangerSet = TSmallSet<TFireDanger>;

QString EvacBlockText(TEvacBlock AValue);
QString FireDangerText(TFireDanger AValue);

// A group of scenario indexes (visible positions, 0-based) is a TIntList; the scenario numbers
// as the report prints them: "1, 3".
QString AsStringValuePlusOne(const TIntList &AList);

class TIntListList : public QList<TIntList> {
public:
    bool ContainsIndex(int AIndex) const;
};

class TScenario : public TClonableObject {
public:
    explicit TScenario(TGeneralProject *AOwnerReport);
    ~TScenario() override;

    // ---- TClonableObject ----
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    // No model, or a deleted one, or one left out of the calculation.
    bool IsDeleted() const override;
    // The model's name; empty without a model.
    QString DefaultName() const override;

    TGeneralProject *OwnerReport() const { return FOwnerReport; }
    // A project that takes over the scenarios of another (loading) becomes their owner.
    void SetOwnerReport(TGeneralProject *AValue) { FOwnerReport = AValue; }
    TFireModel *FireModel() const { return FFireModel; }
    void SetFireModel(TFireModel *AValue);
    // 1-based position among the visible scenarios.
    int Number() const { return IndexOf() + 1; }

    // ---- texts ----
    QString FireSite;
    TEvacBlockSet EvacBlockSet;
    QString AcceptBlockedOther;
    TFireDangerSet FireDangerSet;
    QString FireDangerOther;
    QString CalcAreaStr;
    QString ScenarioEvacDescription;
    QString ScenarioEvacCond;
    QString ScenarioEvacDescriptionRtf;
    bool CanEditBlock = false;
    long double FireSiteSquare = 0; // m²; 0: still to be taken from the fire room
    QList<TGroup *> GroupList;      // the project's groups present here; not owned
    TSetIDs RoomsNotInReport;
    QString TableResultItemListErrors;

    // ---- results ----
    pugi::xml_document *BlockXml() const { return FBlockXml.get(); }
    pugi::xml_document *EvacXml() const { return FEvacXml.get(); }
    pugi::xml_document *RiskXml() const { return FRiskXml.get(); }
    void SetBlockXml(std::unique_ptr<pugi::xml_document> AValue);
    void SetEvacXml(std::unique_ptr<pugi::xml_document> AValue);
    void SetRiskXml(std::unique_ptr<pugi::xml_document> AValue);
    std::unique_ptr<pugi::xml_document> TakeBlockXml();
    std::unique_ptr<pugi::xml_document> TakeEvacXml();
    TResultItemList &CalcPointList() const { return *FCalcPointList; }
    TResultItemList &RoomResultList() const { return *FRoomResultList; }
    TZdanie &Zdanie() const { return *FZdanie; }
    TPromZdanie &PromZdanie() const { return *FPromZdanie; }
    TResultInfo XqResultInfo;
    TResultInfo YvResultInfo;
    TResultInfo IsmResultInfo;

    bool Changed() const { return FChanged; }
    void SetChanged(bool AValue) { FChanged = AValue; }
    void Change();

    double StartEvacTimeMin() const { return FStartEvacTimeMin; }
    // In the public-building method every point that is not checked starts at this time.
    void SetStartEvacTimeMin(double AValue);

    // ---- operations ----
    // Forget the zone short result / the flow report the scenario holds.
    void ClearXqResult();
    void ClearYvResult();
    // Empties both result lists and the three result stamps.
    void ClearResults();
    // Rebuilds the points from the held results, keeping the user's settings by point name.
    // EQvError (a document that cannot be read) leaves the old points as they were.
    void RefreshCalcPointList(bool ARefreshXq, bool ARefreshYv);
    // Reads the zone, flow and individual-flow results into new lists; returns the zone count.
    int ReadCalcPointList(TResultItemList &ACalcPointList, TResultItemList &ARoomList);
    // The zone results of BlockXml; returns the number of calculation points read.
    int RefreshRoomResultList(TResultItemList &ACalcPointList, TResultItemList &ARoomList);
    bool UpdateResultItemFromIsm(TResultItem *AItem, bool IsSetupByUser);
    void CalcStartEvacTime();
    // The point whose times the public-building risk takes (the one with the least margin), the
    // start of evacuation of every point worked out first for the method and class chosen now;
    // nullptr without a point that has both its times. The risk page shows it and the risk takes
    // it, so neither keeps a start time of a class chosen before.
    TResultItem *RiskPoint();
    // The start of evacuation the public-building risk takes from RiskPoint (its minutes, whether
    // it is the fire room's) and the fire room's area, into Zdanie.
    void TakeRiskStartEvacTime();
    void CalcPep();
    void CalcPePromRisk();
    void CalcNeevacCount(bool IsSetupByUser);
    void CalcNeevacCountForItem(TResultItem *AItem, bool IsSetupByUser);
    void SetupFireSiteSquare();
    void RefreshCheckedByOchag();

    // ---- queries ----
    int CalcPointCount() const { return FCalcPointList->Count(); }
    int PersonCountInAllEnterNodes() const;
    int MGNCount() const;
    bool IsCustomXQ() const;
    bool IsCustomYV() const;
    bool IsPromRisks() const;
    bool IsF11F13F14() const;
    // Why the public-building risk of this scenario proves nothing yet, in words for the user:
    // no fire frequency, no time people stay in the building (presence probability 0), no
    // calculation points, points without a blocking time (named only in the evacuation network)
    // or without an evacuation time (not tied to the evacuation network), people who pass no
    // point. Empty when none applies. The formula itself is left as it is.
    QString RiskCaveat() const;
    // One sentence each, empty when nothing is missing: the points without a blocking time, the
    // points without an evacuation path, and why the presence of people is 0.
    QString NoBlockTimeText() const;
    QString NoEvacPathText() const;
    QString NoPresenceText() const;
    TRoomR *FireRoom() const;
    int FireFloorIndex() const;
    bool IsRoomHasOchag(const TRoomR *ARoom) const;
    // The fire room's expected fires per year, its position among the visible risk rooms into
    // ARisk.QRoomIndex; 0 (QRoomIndex untouched) without a fire room.
    double FindOchagRoomQ(TPromRisk &ARisk) const;
    // One industrial record of a room in this scenario; AIsFull adds Q, D and Qd.
    TPromRisk CalcRoomPromRisk(TRoomR *ARoom, bool AIsFull);
    bool RoomInCalc(const TRoomR *ARoom) const;
    TRoomR *RoomByID(quint32 AID) const;
    quint32 RoomIDByXqRoomIndex(int AXqRoomIndex) const;
    QString GetBlockTextAsString() const;
    QString GetFireDangerTextAsString() const;
    int GorNagruzkaId() const;
    QString GorNagruzkaText() const;
    QString GetGorNagruzkaCaption(bool AUpcaseFirst) const;
    bool IsGorNagruzkaHard() const;
    QString GetLiteraturaText() const;
    double T0() const;
    int TModel() const;
    double DefaultRoomHr() const;
    bool AutoPAvl() const;

private:
    // The model's zone plan; nullptr without a model or plan.
    TGraphicXQ *Plan() const;
    // "SourceData" of BlockXml, created when missing (BlockXml required).
    pugi::xml_node SourceData() const;

    TGeneralProject *FOwnerReport;    // not owned
    TFireModel *FFireModel = nullptr; // not owned
    bool FChanged = false;
    double FStartEvacTimeMin = 0;
    std::unique_ptr<pugi::xml_document> FBlockXml;
    std::unique_ptr<pugi::xml_document> FEvacXml;
    std::unique_ptr<pugi::xml_document> FRiskXml;
    std::unique_ptr<TResultItemList> FCalcPointList;
    std::unique_ptr<TResultItemList> FRoomResultList;
    std::unique_ptr<TZdanie> FZdanie;
    std::unique_ptr<TPromZdanie> FPromZdanie;
};

class TScenarioList : public TClonableObjectList<TScenario> {
public:
    TScenarioList() : TClonableObjectList<TScenario>(true) {}

    double FindMaxRiskValue();
    bool IsCondition();
    int MaxPersonCountInEnterNodesNotForF11F13F14();
    int MaxPersonCountInRisksForF11F13F14();
    bool RoomInCalc(const TRoomR *ARoom);
    // Largest building potential risk over the visible scenarios whose frequency does not come
    // from the rooms; 0 when there is none.
    double MaxPromRiskPotential();
    void GetListGroupedByBuildingRisk(TIntListList &AIndexList);
    void GetListGroupedByKVars(TIntListList &AIndexList);
    void GetListGroupedByKVarsWithF(TIntListList &AIndexList, bool IsF11F13F14);
    void GetListGroupedByStartEvacTime(TIntListList &AIndexList);

private:
    // Groups of visible positions equal by ASame, in the order of their first member.
    template <typename F> void GroupBy(TIntListList &AIndexList, F ASame);
};
