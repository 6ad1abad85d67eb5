/*
 * Calculates fire risk for industrial buildings, from the reliability of the protection systems to
 * the individual risk. Device tables give system probabilities, which the TPromZdanie setters
 * store; Calc then combines them with the worst evacuation point, the fire frequency and the
 * probability of presence. The frequency functions return their result without writing FFreq, so
 * the caller has to store it before Calc. The free functions keep no state and can also be applied
 * to single rooms.
 */
#include "risk/CalcPromRisks.h"

#include "base/u_Errors.h"
#include "risk/RisksCommon.h"
#include "risk/uGeneralProject.h"

#include <algorithm>
#include <cmath>

// Both indexes start at 0. The check comes first because operator[] of std::array does no range
// check of its own.
QString &TDeviceTable::Cell(int AColumn, int ARow)
{
    QV_CHECK(AColumn >= 0 && AColumn < 3 && ARow >= 0 && ARow < kDeviceTableRows);
    return Cells[static_cast<std::size_t>(AColumn)][static_cast<std::size_t>(ARow)];
}

const QString &TDeviceTable::Cell(int AColumn, int ARow) const
{
    QV_CHECK(AColumn >= 0 && AColumn < 3 && ARow >= 0 && ARow < kDeviceTableRows);
    return Cells[static_cast<std::size_t>(AColumn)][static_cast<std::size_t>(ARow)];
}

// Cuts to 0..20, so -3 becomes 0 and 25 becomes 20; the result always fits the byte.
std::uint8_t ClampDeviceCount(int ACount)
{
    return static_cast<std::uint8_t>(std::clamp(ACount, 0, kDeviceTableRows));
}

// In series all devices must work, in parallel one is enough: 0.9 and 0.8 give 0.72 in series and
// 1 - 0.1 * 0.2 = 0.98 in parallel. Blank cells are skipped. If no cell is filled, the product
// stays 1, which means 1 in series and 0 in parallel.
long double SeriesParallelReliability(const TDeviceTable &ATable, std::uint8_t ACount, std::uint8_t AType)
{
    if (AType > 1)
        return 1;
    const int count = ClampDeviceCount(ACount);
    long double p = 1;
    for (int row = 0; row < count; ++row) {
        const QString &cell = ATable.Cell(TDeviceTable::colProbability, row);
        if (cell.trimmed().isEmpty())
            continue;
        const long double x = StrToFloatAnySep(cell);
        p *= AType == 0 ? x : 1 - x;
    }
    return AType == 0 ? p : 1 - p;
}

// Prepares the column that SeriesParallelReliability reads. A bad row is reported and skipped, so
// the remaining rows are still calculated.
void FillDeviceProbabilities(TDeviceTable &ATable, std::uint8_t ACount, QStringList &AErrors)
{
    const int count = ClampDeviceCount(ACount);
    for (int row = 0; row < count; ++row) {
        const QString text = ATable.Cell(TDeviceTable::colMtbf, row).trimmed();
        if (text.isEmpty())
            continue;
        long double t = 0;
        try {
            t = StrToFloatAnySep(text);
        } catch (const EQvError &) {
            t = 0;
        }
        // Written as a negation so that NaN is rejected too; unreadable text arrives here as 0 and
        // gets the same message.
        if (!(t > 0)) {
            AErrors << QStringLiteral(
                           "Строка %1: наработка на отказ \"%2\" должна быть положительным числом; "
                           "вероятность не рассчитана.")
                           .arg(row + 1)
                           .arg(text);
            continue;
        }
        // For T = 10000 h this is exp(-0.1), about 0.9048.
        ATable.Cell(TDeviceTable::colProbability, row) = FloatToStrDigits(8, std::exp(-1000.0L / t));
    }
}

double CalcProbabilityD(bool AIsFireRoom, bool AIsHall, double ARaps, double ARsoue, double ARspdz,
                        double ARaupt, double ARopr)
{
    long double aps = ARaps;
    long double soue = ARsoue;
    long double aupt = ARaupt;
    if (AIsFireRoom && AIsHall) {
        aps = 0;
        soue = 0;
    }
    if (!AIsFireRoom)
        aupt = 0; // extinguishing only helps in the fire room
    // Negative inputs count as an absent system; otherwise a factor would exceed 1 and lower the
    // result.
    const auto positive = [](long double v) { return v < 0 ? 0.0L : v; };
    aps = positive(aps);
    soue = positive(soue);
    aupt = positive(aupt);
    const long double spdz = positive(ARspdz);
    const long double opr = positive(ARopr);
    // The fire alarm counts only together with the warning system.
    return static_cast<double>(1 - (1 - aps * soue) * (1 - spdz) * (1 - aupt) * (1 - opr));
}

// Compares 80 % of the blocking time with the evacuation time. For ATbl = 10, ATr = 5 and ATne =
// 6, x is 8 and the result (8 - 5) / 6 = 0.5.
double CalcPepProm(double ATbl, double ATne, double ATr)
{
    const long double x = 0.8L * ATbl;
    const long double tr = ATr;
    const long double tne = ATne;
    // Without a start delay there is no ramp, and dividing by it must be avoided.
    if (tne <= 0)
        return x > tr ? 0.999 : 0.001;
    if (x > tr && x < tr + tne)
        return static_cast<double>((x - tr) / tne);
    if (x >= tr + tne)
        return 0.999;
    return 0.001;
}

// The argument order differs from CalcPepProm, and all are doubles, so a mix-up compiles. A crowd
// lasting over 6 minutes gives 0. The division is reached only with ATne above 0, since x must lie
// between tr and tr + tne.
double CalcProbabilityOfEvacuation(double ATr, double ATbl, double ATsk, double ATne)
{
    const long double x = 0.8L * ATbl;
    const long double tr = ATr;
    const long double tne = ATne;
    if (x > tr && x < tr + tne && ATsk <= 6)
        return static_cast<double>(0.999L * (x - tr) / tne);
    if (x >= tr + tne && ATsk <= 6)
        return 0.999;
    return 0;
}

TFreqByAreaCoef FreqByAreaCoef(int ARoomType)
{
    // The row number is the room type, and the range check below must stay ahead of the access.
    static constexpr TFreqByAreaCoef kTable[kMaxRoomType + 1] = {
        {0.0011L, 0.6L},  {0.0069L, 0.46L}, {0.0061L, 0.59L}, {1.2E-4L, 0.86L},
        {0.0075L, 0.35L}, {7E-4L, 0.91L},   {6E-5L, 0.9L},    {0.0084L, 0.41L},
    };
    if (ARoomType < 0 || ARoomType > kMaxRoomType)
        throw EQvError(QStringLiteral("Неизвестный тип помещения: %1 (допустимы значения от 0 до %2).")
                           .arg(ARoomType)
                           .arg(kMaxRoomType));
    return kTable[ARoomType];
}

// ---------------------------------------------------------------------------------------------

TPromZdanie::TPromZdanie()
{
    SetrgAps(0);
    SetrgSoue(0);
    SetrgAupt(0);
    SetrgPdz(0);
}

// ATyped is the system's current probability, so method 4 keeps what is stored, with negatives
// raised to 0. After a switch from method 1 that is the compliant value, not an earlier typed one.
long double TPromZdanie::SystemProbability(int AMethod, long double ACompliant, long double ATyped,
                                           const TDeviceTable &ATable, std::uint8_t ACount,
                                           bool AParallel) const
{
    switch (AMethod) {
    case 1:
        return ACompliant;
    case 3:
        return SeriesParallelReliability(ATable, ACount, AParallel ? 1 : 0);
    case 4:
        return ATyped < 0 ? 0 : ATyped;
    default: // 0 absent, 2 present but not compliant
        return 0;
    }
}

static int StoredMethod(int AValue)
{
    // Outside 0..4 is no method the input pages offer.
    return AValue < 0 || AValue > 4 ? 0 : AValue;
}

// Table, row count and connection flag must be set first: changing them later has no effect on
// FRaupt until the setter runs again. The other table-based setters work the same way.
void TPromZdanie::SetrgAupt(int AValue)
{
    FrgAupt = StoredMethod(AValue);
    FRaupt = SystemProbability(FrgAupt, 0.9L, FRaupt, ArAUPTTable, ArAUPTStrCount, AUPTSerial);
}

void TPromZdanie::SetrgPdz(int AValue)
{
    FrgPdz = StoredMethod(AValue);
    FRpdz = SystemProbability(FrgPdz, 0.8L, FRpdz, ArSPDZTable, ArSPDZStrCount, SPDZSerial);
}

void TPromZdanie::SetrgSoue(int AValue)
{
    FrgSoue = StoredMethod(AValue);
    FRsoue = SystemProbability(FrgSoue, 0.8L, FRsoue, ArSOUETable, ArSOUEStrCount, SOUESerial);
}

void TPromZdanie::SetrgAps(int AValue)
{
    FrgAps = StoredMethod(AValue);
    FRaps = SystemProbability(FrgAps, 0.8L, FRaps, ArAPSTable, ArAPSStrCount, APSSerial);
}

// There is no device table here, so methods 2, 3 and 4 all keep the typed value.
void TPromZdanie::SetrgOpr(int AValue)
{
    FrgOpr = StoredMethod(AValue);
    if (FrgOpr == 0)
        FRopr = 0;
    else if (FrgOpr == 1)
        FRopr = 0.7L;
    else if (FRopr < 0)
        FRopr = 0;
}

// Takes the point with the lowest evacuation probability, the first one on a tie, and copies its
// times and exit probability. If no point has times, FPep is 1 and those fields keep their earlier
// values. FFreq and FRpr must be set beforehand.
void TPromZdanie::Calc()
{
    QV_CHECK(CalcPointList != nullptr);
    long double least = 1;
    FPep = 1;
    for (const auto &item : *CalcPointList) {
        // A point without its times would decide the building's probability by its zeros.
        if (!item->IsTimesCalculated())
            continue;
        const long double p =
            CalcPepProm(item->BlockTimeMin(), item->StartEvacTimeMin(), item->EvacTimeMin());
        if (p < least) {
            least = p;
            FPep = p;
            FTne = item->StartEvacTimeMin();
            FTbl = item->BlockTimeMin();
            FTr = item->EvacTimeMin();
            FPdv = item->ExitProbability;
        }
    }
    // Works on references, so the members themselves are corrected and not just the values in the
    // formula.
    const auto positive = [](long double &v) {
        if (v < 0)
            v = 0;
    };
    positive(FRaupt);
    positive(FRaps);
    positive(FRsoue);
    positive(FRpdz);
    positive(FRopr);
    FD = 1 - (1 - FRaps * FRsoue) * (1 - FRpdz) * (1 - FRaupt) * (1 - FRopr);
    // With FPep = 0.9, FPdv = 0.5 and FD = 0.9, FRe is 0.95 and FQd is 0.05 * 0.1 = 0.005. At
    // FFreq = 0.04 the potential risk is 0.0002.
    FRe = 1 - (1 - FPep) * (1 - FPdv);
    FQd = (1 - FRe) * (1 - FD);
    FPrisk = FFreq * FQd;
    FRind = FPrisk * FRpr;
}

long double TPromZdanie::CalcIndividualRisk(long double AProbabilityOfPresence, long double APotentialRisk)
{
    return AProbabilityOfPresence * APotentialRisk;
}

// Type 0 with 1000 square metres gives 0.0011 * 1000^0.6, about 0.069. Both checks precede the
// assignments, so an exception leaves the stored coefficients unchanged.
long double TPromZdanie::GetFreqByArea()
{
    const TFreqByAreaCoef coef = FreqByAreaCoef(rgRoomType);
    if (FireFreqArea < 0)
        throw EQvError(QStringLiteral("Площадь здания не может быть отрицательной."));
    FFreqA = coef.A;
    FFreqB = coef.B;
    FFreqK = 0;
    return coef.A * std::pow(static_cast<long double>(FireFreqArea), coef.B);
}

// Sums area times category frequency and sets FFreqK to 1, where the other two ways set 0.
long double TPromZdanie::GetFreqMetod(int AValCount)
{
    FFreqK = 1;
    FFreqA = 0;
    FFreqB = 0;
    // Line k − 1 belongs to category k; there are no categories beyond the table.
    const int count = std::min({AValCount, static_cast<int>(ValueListEditor.size()), kMaxQualityId});
    long double sum = 0;
    for (int k = 1; k <= count; ++k) {
        const QString &line = ValueListEditor[k - 1];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString value = eq >= 0 ? line.mid(eq + 1) : QString();
        long double area = 0;
        try {
            area = StrToFloatAnySep(value);
        } catch (const EQvError &) {
            // An unreadable area drops only its own term.
            continue;
        }
        if (area > 0)
            sum += area * QualityFrequency(k);
    }
    return sum;
}

// Depends on the object type alone; a type other than 0 or 1 gives 0.
long double TPromZdanie::GetFreqPosob()
{
    FFreqK = 0;
    FFreqA = 0;
    FFreqB = 0;
    if (rgObjectType == 0)
        return 0.044L;
    if (rgObjectType == 1)
        return 0.013L;
    return 0;
}

bool TPromZdanie::HaveInfoAboutPersonInRoom() const
{
    return chkHaveInfoAboutPersonInRoom || CalcType == ctpr1_RoomCountEqualScenarioCount;
}

// Looks at the chosen methods, not the probabilities: a system present but not compliant counts,
// although its probability is 0.
bool TPromZdanie::FPSExists() const
{
    return FrgAupt > 0 || FrgPdz > 0 || FrgSoue > 0 || FrgAps > 0 || FrgOpr > 0;
}
