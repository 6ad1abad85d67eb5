/*
 * Computes the yearly fire risk FQv of a building for one scenario. SendPar takes one of two ways
 * by IsClassF11F13F14(FClass): counts of people with the rescue probability from CalcPsp, or times
 * with the presence share FRpr; CalcKpz serves both. It writes the results into the fields before
 * it calls BuildRtfReport, which only prints them, so the inputs must be set before SendPar.
 */
#include "risk/uZdanie.h"

#include "risk/CalcPromRisks.h"

// Three coefficients of 0.8 give 1 - 0.36 * 0.36 = 0.8704. AKobn enters both products, so at 0 the
// result is 0 whatever the others are.
long double CalcKpz(long double AKobn, long double AKsoue, long double AKpdz)
{
    return 1 - (1 - AKobn * AKsoue) * (1 - AKobn * AKpdz);
}

// One coefficient of 1 makes the result 1. With 0.8704, 0.95, 0 and 0.8 it is 1 - 0.1296 * 0.05 *
// 1 * 0.2 = 0.998704.
long double CalcPsp(long double AKpz, long double AKfps, long double AKf, long double AKev)
{
    return 1 - (1 - AKpz) * (1 - AKfps) * (1 - AKf) * (1 - AKev);
}

long double TZdanie::getKfps() const
{
    return dislocation ? 0.95L : 0;
}

long double TZdanie::getKf() const
{
    if ((FClass == bcF1_1 && sredstvapoj) || (FClass == bcF1_3 && avarvih) || FClass == bcF1_4)
        return 0.75L;
    return 0;
}

long double TZdanie::getKev() const
{
    return putievac ? 0.8L : 0;
}

bool TZdanie::FPSExists() const
{
    if (IsClassF11F13F14(FClass))
        return RadioGroup3 != 1 || RadioGroup4 != 1 || RadioGroup5 != 1;
    return RadioGroup2 != 1 || RadioGroup3 != 1 || RadioGroup4 != 1 || RadioGroup5 != 1;
}

bool TZdanie::IsRobnRsoueRpdzEqual(const TZdanie &AOtherZdanie) const
{
    return RiskSameValue(FRobn, AOtherZdanie.FRobn) && RiskSameValue(FRsoue, AOtherZdanie.FRsoue) &&
           RiskSameValue(FRpdz, AOtherZdanie.FRpdz);
}

// A null source changes nothing. FClass and the counts FNe and FNneev are not taken over.
void TZdanie::AssignRisk(const TZdanie *AZdanie)
{
    if (AZdanie == nullptr)
        return;
    RadioGroup1 = AZdanie->RadioGroup1;
    RadioGroup2 = AZdanie->RadioGroup2;
    RadioGroup3 = AZdanie->RadioGroup3;
    RadioGroup4 = AZdanie->RadioGroup4;
    RadioGroup5 = AZdanie->RadioGroup5;
    dislocation = AZdanie->dislocation;
    sredstvapoj = AZdanie->sredstvapoj;
    avarvih = AZdanie->avarvih;
    putievac = AZdanie->putievac;
    FBuildingName = AZdanie->FBuildingName;
    FTf = AZdanie->FTf;
    FTr = AZdanie->FTr;
    FTne = AZdanie->FTne;
    FTbl = AZdanie->FTbl;
    FTsk = AZdanie->FTsk;
    FQp = AZdanie->FQp;
    FQv = AZdanie->FQv;
    FRap = AZdanie->FRap;
    FRpr = AZdanie->FRpr;
    FRe = AZdanie->FRe;
    FRpz = AZdanie->FRpz;
    FRobn = AZdanie->FRobn;
    FRsoue = AZdanie->FRsoue;
    FRpdz = AZdanie->FRpdz;
}

void TZdanie::SendPar(bool AShowCaption, bool AShowScenarioName)
{
    FRtfReport.clear();
    FError.clear();
    const long double qp = FQp;
    if (IsClassF11F13F14(FClass)) {
        const long double kpz = CalcKpz(FRobn, FRsoue, FRpdz);
        FRpz = static_cast<double>(kpz);
        // K_фпс enters through its 4-decimal text, which reads back as the same value.
        const long double psp = CalcPsp(kpz, getKfps(), getKf(), getKev());
        FPsp = static_cast<double>(psp);
        if (FNe < 0 || FNneev < 0 || FNneev > FNe) {
            // A probability above 1 or a negative risk would pass for a result.
            FError = QStringLiteral("Количество неэвакуированных людей (%1) должно быть от 0 до общего "
                                    "количества эвакуирующихся людей (%2).")
                         .arg(FNneev)
                         .arg(FNe);
            // Clears what an earlier SendPar may have left; the report text is still built below.
            FRe = 0;
            FQv = 0;
        } else {
            // No people gives 0 and avoids the division; 100 with 5 left gives 0.999 * 0.95 =
            // 0.94905.
            const long double pe = FNe != 0 ? 0.999L * (static_cast<long double>(FNe) - FNneev) / FNe : 0.0L;
            FRe = static_cast<double>(pe);
            FQv = static_cast<double>(qp * (1 - (pe + (1 - pe) * psp)));
        }
    } else {
        // FTf is in hours: 12 gives 0.5.
        const long double rpr = static_cast<long double>(FTf) / 24;
        FRpr = static_cast<double>(rpr);
        const long double pe = CalcProbabilityOfEvacuation(FTr, FTbl, FTsk, FTne);
        FRe = static_cast<double>(pe);
        const long double kpz = CalcKpz(FRobn, FRsoue, FRpdz);
        FRpz = static_cast<double>(kpz);
        FQv = static_cast<double>(qp * (1 - static_cast<long double>(FRap)) * rpr * (1 - pe) * (1 - kpz));
    }
    FRtfReport = BuildRtfReport(AShowCaption, AShowScenarioName);
}
