/*
 * Combines exit probability, protection and fire frequency into the potential risk of one record,
 * compares records within the shared tolerance and looks up the yearly fire frequency of a
 * category.
 */
#include "risk/PromRisks.h"

#include "base/u_Errors.h"
#include "risk/RisksCommon.h"

#include <array>

double TPromRisk::CalcQd()
{
    Qd = static_cast<double>((1.0L - Pe) * (1.0L - D));
    return Qd;
}

double TPromRisk::CalcP()
{
    CalcQd();
    P = static_cast<double>(static_cast<long double>(Qd) * Q);
    return P;
}

// A zero frequency is not empty; the -1 marker is.
bool TPromRisk::IsEmpty() const
{
    return RiskCompareValue(Q, 0) < 0;
}

bool TPromRisk::SameD(const TPromRisk &ARisk) const
{
    return RiskSameValue(D, ARisk.D);
}

// Two records without a room (-1 each) do not share one.
bool TPromRisk::SameQRoom(const TPromRisk &ARisk) const
{
    return QRoomIndex == ARisk.QRoomIndex && QRoomIndex >= 0;
}

double QualityFrequency(int AId)
{
    static constexpr std::array<double, kMaxQualityId + 1> kTable = {
        0, 2.2E-5, 1.2E-5, 9E-5, 6E-6, 2.7E-5, 1.9E-5, 1.5E-5, 1.9E-5, 1.5E-5, 1.2E-5, 9E-5};
    if (AId < 0 || AId > kMaxQualityId)
        throw EQvError(QStringLiteral("Неизвестная категория помещения по пожарной нагрузке: %1 "
                                      "(допустимы значения от 0 до %2).")
                           .arg(AId)
                           .arg(kMaxQualityId));
    return kTable[static_cast<std::size_t>(AId)];
}
