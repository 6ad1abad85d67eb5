#pragma once
// Results of the calculation points of one assessment scenario: one TResultItem per point, the
// owning TResultItemList indexed by point name without regard to case, and the queries the risk
// methods and the report ask of it. Used on the GUI thread, or by one worker that owns the list.
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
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
    QString IsConditionStr() const;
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
    void ClearErrorLines() { FErrorLines.clear(); }

    TResultItem *FindByName(const QString &ACalcPointName) const;
    void Changed() { FMinIndex = -1; }
    // Most critical point (least LeftTime, the first of equal ones); -1 / nullptr when empty.
    int FindMinIndex();
    TResultItem *FindMinItem();
    double FindMinPep() const;
    bool IsCondition() const;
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
