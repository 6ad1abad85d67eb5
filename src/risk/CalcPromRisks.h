#pragma once
// Industrial and warehouse method at building level: inputs, device tables of the protection
// systems, the three ways of the fire frequency, and the probability formulas (D, evacuation)
// that the assessment applies per room. Arithmetic in long double.
#include "risk/PromRisks.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class TResultItemList;

// Rows of a device table.
constexpr int kDeviceTableRows = 20;

// Devices of one protection system: name, mean time between failures (h) and probability of
// failure-free operation (text, "." or "," accepted). Only the leading rows in use count.
struct TDeviceTable {
    enum TColumn { colName = 0, colMtbf = 1, colProbability = 2 };
    std::array<std::array<QString, kDeviceTableRows>, 3> Cells; // [column][row]

    QString &Cell(int AColumn, int ARow);
    const QString &Cell(int AColumn, int ARow) const;
};

// Number of rows in use clamped to the table.
std::uint8_t ClampDeviceCount(int ACount);

// Probability of one system from its devices: AType 0 in series, 1 in parallel, any other 1.
long double SeriesParallelReliability(const TDeviceTable &ATable, std::uint8_t ACount, std::uint8_t AType);

// Column 2 := exp(−1000 / T) of column 1 for the leading ACount rows whose T is typed. A T that
// is not a number or not above 0 leaves its row alone and adds one line to AErrors.
void FillDeviceProbabilities(TDeviceTable &ATable, std::uint8_t ACount, QStringList &AErrors);

// Probability that the protection systems work effectively in one room.
double CalcProbabilityD(bool AIsFireRoom, bool AIsHall, double ARaps, double ARsoue, double ARspdz,
                        double ARaupt, double ARopr);
// Evacuation probability along the escape routes, times in minutes.
double CalcPepProm(double ATbl, double ATne, double ATr);
// Public-building evacuation probability: evacuation, blocking, crowd (minutes) and start times;
// the three times in one unit.
double CalcProbabilityOfEvacuation(double ATr, double ATbl, double ATsk, double ATne);

// Fire frequency Q = a × F^b by room type (0..7).
struct TFreqByAreaCoef {
    long double A;
    long double B;
};
constexpr int kMaxRoomType = 7;
TFreqByAreaCoef FreqByAreaCoef(int ARoomType); // EQvError outside 0..7

// Formula pictures of the industrial report texts, RTF picture groups of PNG resources.
QString FormulaPictQd();
QString FormulaPictDi();
QString FormulaPictDij();
QString FormulaPictPeProm();
QString FormulaPictSeries();
QString FormulaPictParallel();
// How the reliability of a system follows from its devices, and the device table of one system
// (AType 0 in series, 1 in parallel) numbered ANumber with its probability AValue.
QString ReliabilityIntroRtf();
QString ReliabilityTableRtf(const TDeviceTable &ATable, std::uint8_t ACount, std::uint8_t AType,
                            const QString &AName, int ANumber, long double AValue);

class TPromZdanie {
public:
    TPromZdanie();

    int rgAupt() const { return FrgAupt; }
    int rgPdz() const { return FrgPdz; }
    int rgSoue() const { return FrgSoue; }
    int rgAps() const { return FrgAps; }
    int rgOpr() const { return FrgOpr; }
    // Each setter stores the method (0 absent, 1 compliant, 2 not compliant, 3 from the device
    // table, 4 typed; anything else is stored as 0) and recomputes the system's probability.
    void SetrgAupt(int AValue);
    void SetrgPdz(int AValue);
    void SetrgSoue(int AValue);
    void SetrgAps(int AValue);
    void SetrgOpr(int AValue); // 0 absent, 1 the value 0.7, 2 typed

    bool IsHall() const { return !FTne_zal; }
    void SetIsHall(bool AValue) { FTne_zal = !AValue; }

    const QString &RtfReport() const { return FRtfReport; }

    // Report texts (RTF). The *Full ones are whole documents, the others fragments of a body.
    QString QCalcRtfFull() const;
    QString QCalcRtf() const; // how the fire frequency was obtained
    // The per-square-metre sum of (area text, fire-load category) terms, long sums cut into lines.
    QString QCalcRtfExt1(const QList<QPair<QString, int>> &AStrings) const;
    QString CommonBuildingRtfFull() const;
    QString ProbabilityDRtf() const;   // the definition of D by CalcType
    QString FireProtectionRtf() const; // the present systems and their reliabilities
    QString CalcPointTableRtf() const; // the calculation points of CalcPointList
    // The whole report into RtfReport. On an exception RtfReport keeps a placeholder text and
    // the exception propagates.
    void ExportReptoRTF();

    // Building-level calculation over CalcPointList (must be set).
    void Calc();
    // R = q · P.
    static long double CalcIndividualRisk(long double AProbabilityOfPresence, long double APotentialRisk);

    long double GetFreqByArea();             // a × F^b for rgRoomType and FireFreqArea
    long double GetFreqMetod(int AValCount); // per-square-metre sum over ValueListEditor
    long double GetFreqPosob();              // fixed value by rgObjectType

    bool HaveInfoAboutPersonInRoom() const;
    bool FPSExists() const;

private:
    long double SystemProbability(int AMethod, long double ACompliant, long double ATyped,
                                  const TDeviceTable &ATable, std::uint8_t ACount, bool AParallel) const;

    int FrgAupt = 0;
    int FrgPdz = 0;
    int FrgSoue = 0;
    int FrgAps = 0;
    int FrgOpr = 0;
    QString FRtfReport;

public:
    long double FFreq = 0;
    long double FFreqK = 0;
    long double FFreqA = 0;
    long double FFreqB = 0;
    long double FRind = 0;
    long double FPrisk = 0;
    long double FRaupt = 0;
    long double FD = 0;
    long double FRpr = 0;
    long double FTf = 0;
    long double FRe = 0;
    long double FPdv = 0;
    long double FPep = 0;
    long double FTr = 0;
    long double FTne = 0;
    long double FTbl = 0;
    long double FRaps = 0;
    long double FRsoue = 0;
    long double FRopr = 0;
    long double FQd = 0;
    long double FRpdz = 0;
    QString FNameZd;
    QString FOZD;
    QString FfreqKs;
    int FNomScen = 0;
    QString FFireFreqArea;
    double FireFreqArea = 0;
    bool FTne_zal = false;
    std::uint8_t FTneType = 0;
    QString FTneSoueTime;
    TDeviceTable ArAPSTable;
    std::uint8_t ArAPSStrCount = 0;
    bool APSSerial = false; // false in series, true in parallel
    TDeviceTable ArSOUETable;
    std::uint8_t ArSOUEStrCount = 0;
    bool SOUESerial = false;
    TDeviceTable ArAUPTTable;
    std::uint8_t ArAUPTStrCount = 0;
    bool AUPTSerial = false;
    TDeviceTable ArSPDZTable;
    std::uint8_t ArSPDZStrCount = 0;
    bool SPDZSerial = false;
    QString AuptComment;
    QString PdzComment;
    QString SoueComment;
    QString ApsComment;
    QString OprComment;
    TFireFrequency rgFireFrequency = ffFromManual_0;
    int rgObjectType = 0; // 0 industrial building, 1 warehouse
    int rgRoomType = 0;   // 0..7
    TPdv FPdvIndex = pdvAvalaible;
    QString rgRoomTypeStr;
    bool chkHaveInfoAboutPersonInRoom = true;
    // "name=area" lines; line i belongs to fire-load category i + 1.
    QStringList ValueListEditor;
    // Area text and category id of each term of the per-square-metre sum.
    QList<QPair<QString, int>> QCalcStringsForrgFireFrequency1;
    TCalcTypePromRisk CalcType = ctpr1_RoomCountEqualScenarioCount;
    TResultItemList *CalcPointList = nullptr; // not owned
};
