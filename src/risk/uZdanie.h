#pragma once
// Individual fire risk of a public building for one assessment scenario: inputs, the result Qv
// and its RTF explanation. All times of this class are in minutes.
#include "risk/RisksCommon.h"

#include <QString>

class TZdanie {
public:
    // Computes FRpz, FPsp or FRpr, FRe and FQv and stores the explanation in RtfReport. NameScen
    // and FNomScen are set by the caller beforehand. Counts that cannot be (non-evacuated
    // persons below 0 or above the persons) leave Error set and the results at 0.
    void SendPar(bool AShowCaption, bool AShowScenarioName);

    // The RTF fragment that derives the evacuation probability from the counts of people, for
    // classes Ф1.1, Ф1.3 and Ф1.4 (else False and an empty text). It prints the stored FRe.
    bool PeReport(QString &ARtf) const;

    long double getKfps() const; // K_фпс
    long double getKf() const;   // K_ф
    long double getKev() const;  // K_эв
    bool FPSExists() const;
    bool IsRobnRsoueRpdzEqual(const TZdanie &AOtherZdanie) const;
    void AssignRisk(const TZdanie *AZdanie);

    const QString &NameScen() const { return FNameScen; }
    void SetNameScen(const QString &AValue) { FNameScen = AValue; }
    const QString &RtfReport() const { return FRtfReport; }
    const QString &BuildingName() const { return FBuildingName; }
    void SetBuildingName(const QString &AValue) { FBuildingName = AValue; }
    const QString &Error() const { return FError; }
    double Qv() const { return FQv; }
    // Why the figure proves nothing yet (no presence time, no calculation points, points without
    // an evacuation path), set by the caller before SendPar; the explanation ends with it. Not
    // stored: it follows from the scenario each time.
    const QString &RiskCaveat() const { return FRiskCaveat; }
    void SetRiskCaveat(const QString &AValue) { FRiskCaveat = AValue; }

    // The explanation text of the numbers computed by SendPar, in the form asked for; RtfReport is
    // the one of the last SendPar.
    QString BuildRtfReport(bool AShowCaption, bool AShowScenarioName) const;

private:
    // The caveat as a closing paragraph; empty without one.
    QString CaveatText() const;

    QString FNameScen;
    QString FRtfReport;
    QString FBuildingName;
    QString FError;
    QString FRiskCaveat;

public:
    double FPsp = 0;
    double FQv = 0;
    double FQp = 0;
    double FRap = 0;
    double FRpr = 0;
    double FTf = 0;
    double FRe = 0;
    double FRpz = 0;
    double FTr = 0;
    double FTne = 0;
    double FTbl = 0;
    double FTsk = 0;
    double FRobn = 0;
    double FRsoue = 0;
    double FRpdz = 0;
    QString FNameZd;
    QString FOZD;
    int FNomScen = 0;
    bool IsOchag = false;
    double FFireRoomAr = 0;
    TBuildingClass FClass = bcF1_1;
    int FSOUEtype = 0;
    int FNe = 0;
    int FNneev = 0;
    bool dislocation = false;
    bool sredstvapoj = false;
    bool avarvih = false;
    bool putievac = false;
    int MinParamOFPIndex = 0;
    int RadioGroup1 = 0;
    int RadioGroup2 = 0;
    int RadioGroup3 = 0;
    int RadioGroup4 = 0;
    int RadioGroup5 = 0;
};

long double CalcKpz(long double AKobn, long double AKsoue, long double AKpdz);
long double CalcPsp(long double AKpz, long double AKfps, long double AKf, long double AKev);
