#include "flow/u_YV_NosilkiCalc.h"

#include "base/AtomicFile.h"
#include "base/FileUtils.h"
#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "base/u_Errors.h"
#include "base/u_YV_GrTempFiles.h"
#include "flow/u_YV_DataModule.h"
#include "flow/u_YV_Helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <utility>

namespace {
// Normative times and speeds of stretcher rescue.
constexpr double T1 = 0.15; // laying a person on the stretcher, min
constexpr double T2 = 0.15; // moving the person off it, min
constexpr double Vc1 = 70;  // horizontal, carrying, m/min
constexpr double Vc2 = 30;  // down the stairs, carrying, m/min
constexpr double V1 = 100;  // horizontal, empty stretcher, m/min
constexpr double V2 = 60;   // up the stairs, empty stretcher, m/min
} // namespace

double StretcherTransportTime(double Nnm, double Npers, double L1, double L2)
{
    const double back = L1 / V1 + L2 / V2;
    return (L1 / Vc1 + T1 + T2 + L2 / Vc2 + back) * Nnm / (0.5 * Npers) - back;
}

QString CheckStretcherInput(const TStretcherInput &AInput, TStretcherField &AField)
{
    AField = TStretcherField::None;
    if (AInput.Nnm <= 0) {
        AField = TStretcherField::NemobCount;
        return QStringLiteral("Количество немобильных людей введено не корректно");
    }
    if (AInput.Npers <= 0) {
        AField = TStretcherField::PersonalCount;
        return QStringLiteral("Количество персонала введено не корректно");
    }
    if (AInput.L1 < 0) {
        AField = TStretcherField::HorizontalLength;
        return QStringLiteral("Длина пути спасения по горизонтали введена не корректно");
    }
    if (AInput.L2 < 0) {
        AField = TStretcherField::StairWay;
        return QStringLiteral("Длина пути спасения по лестнице введена не корректно");
    }
    if (2.0 * AInput.Nnm < AInput.Npers) {
        AField = TStretcherField::PersonalCount;
        return QStringLiteral(
            "Количество персонала не должно превышать количество немобильных людей более чем в два раза");
    }
    return QString();
}

double MaxStretcherTimeOverEntrances(TPipelineHelper &AHelper, const TPipeLine &APipeLine, int ACalcPointArea,
                                     int ANnm, int ANpers)
{
    if (!APipeLine.IsValidArea(ACalcPointArea))
        return 0;
    TIntList enters;
    AHelper.FillEnterList(enters, APipeLine.Area[ACalcPointArea].Top1);
    double best = 0;
    bool any = false;
    for (int enter : enters) {
        TIntList track;
        if (!AHelper.FindWayArea(enter, ACalcPointArea, &track))
            continue;
        double l1 = 0, l2 = 0;
        AHelper.LengthWay(track, l1, l2);
        const double t = StretcherTransportTime(ANnm, ANpers, l1, l2);
        best = any ? std::max(best, t) : t;
        any = true;
    }
    return best;
}

QString StretcherReportText(const TStretcherInput &AInput, double AResult)
{
    QString text = TdmDataModule::NosilkiReportTemplate();
    // No name is the start of another, so the order cannot make one replacement eat another.
    const std::pair<const char *, double> values[] = {
        {"$$t1", T1},
        {"$$t2", T2},
        {"$$L1", AInput.L1},
        {"$$Vc1", Vc1},
        {"$$L2", AInput.L2},
        {"$$Vc2", Vc2},
        {"$$V1", V1},
        {"$$V2", V2},
        {"$$Nnm", double(AInput.Nnm)},
        {"$$Npers", double(AInput.Npers)},
        {"$$Result", AResult},
    };
    for (const auto &[name, value] : values)
        text.replace(QLatin1String(name), RtfEscape(FloatToStr(value)), Qt::CaseInsensitive);
    return text;
}

QString SaveStretcherReport(const QString &AFolder, const QString &AText, const QDate &ADate)
{
    const QString stem = QStringLiteral("Расчет времени транспортировки немобильных людей-") +
                         ADate.toString(QStringLiteral("yyyy-MM-dd"));
    QString name;
    if (AFolder.isEmpty()) {
        name = TGrTemp::WriteReport(stem + QStringLiteral(".rtf"), RtfEncode(AText));
    } else {
        // The folder is the project's own, kept in the program's temporary folder until the project
        // is saved: the failure names the report and that folder.
        const QString base = QDir(AFolder).filePath(stem);
        name = base + QStringLiteral(".rtf");
        for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
            name = base + QStringLiteral("_%1.rtf").arg(n);
        const auto raise = [&](const QString &AReason) {
            throw EQvFileError(
                InFolderFailureText(QStringLiteral("Не удалось сохранить отчет «%1» в папке проекта")
                                        .arg(QFileInfo(name).fileName()),
                                    AFolder, AReason),
                AReason);
        };
        errno = 0;
        if (!QDir().mkpath(AFolder)) {
            const int code = errno == EEXIST ? ENOTDIR : errno;
            raise(FileWriteErrorText(code != 0 ? code : EACCES, AFolder));
        }
        if (const QString failed = TryWriteFileAtomically(name, RtfEncode(AText)); !failed.isEmpty())
            raise(failed);
    }
    // The report is a record of the calculation: opened for reading, not to be edited in place.
    QFile::setPermissions(name, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    return name;
}
