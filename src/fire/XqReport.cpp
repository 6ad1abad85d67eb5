#include "fire/XqReport.h"

#include "base/u_Errors.h"

bool TXqReportParams::IncludeParam(TXQParameter AParam, const TRoomData *ARoomData) const
{
    if (IsOfpParameter(AParam)) {
        if (!IncludeOFPParams)
            return false;
        if (ARoomData != nullptr && AParam == prOFP_q)
            return ARoomData->IsAnyOchag() || OFP_q_InAllRooms;
        return true;
    }
    if (!IncludedAvgParams.contains(AParam))
        return false;
    if (ARoomData != nullptr) {
        if (AParam == prFp)
            return ARoomData->IsAnyOchag();
        if (AParam == prGd)
            return ARoomData->Gd > 0;
    }
    return true;
}

QString TXqReportParams::IncludedAvgParamsToString() const
{
    return QString::number(IncludedAvgParams.toBits());
}

void TXqReportParams::IncludedAvgParamsFromString(const QString &AStr)
{
    if (AStr.isEmpty()) {
        IncludedAvgParams = TXQParameters();
        return;
    }
    bool ok = false;
    const qlonglong value = AStr.trimmed().toLongLong(&ok);
    if (!ok)
        throw EQvError(QStringLiteral("\"%1\" не является целым числом").arg(AStr));
    IncludedAvgParams = TXQParameters::fromBits(static_cast<uint16_t>(value & 0xFFFF));
}
