/*
 * Carries a zone-model run from the fire plan to its result file. PrepareZoneMath fills the model
 * from the plan, ZoneMathJob wraps the calculation for a worker and passes its values through
 * CheckZoneResultFinite, and WriteZoneResultStream stores the model together with the metadata
 * from ZoneResultMeta. The job holds the model by reference, so the model must outlive every copy
 * of the job. Metadata is taken from the plan separately, which lets the writing itself touch the
 * model alone.
 */
#include "fire/u_XQ_ProcCore.h"

#include "base/FloatUtils.h"
#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "base/u_RunMemory.h"
#include "fire/uZoneMathResultStreamSerializer.h"
#include "fire/u_DataModule_FireParams.h"
#include "fire/u_GraphicXQOvindra.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "zone/u_Ovindra.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

QString XqLiteraturaText(int ALiteraturaId)
{
    switch (ALiteraturaId) {
    case 1:
        return QStringLiteral("Орвель. Прогнозирование опасных факторов пожара в помещении. Учебное пособие. "
                              "– М: Академия ГПС МВД России");
    case 2:
        return QStringLiteral(
            "Пособие по применению «Методики определения расчетных величин пожарного риска в "
            "зданиях, сооружениях и строениях различных классов функциональной пожарной "
            "опасности».-М.:,ВНИИПО, 2014");
    default:
        return QStringLiteral("Не известная литература");
    }
}

QString GorNagruzkaLiteraturaText(int AGorNagruzkaId, const QString &AGorNagruzkaText)
{
    // Tested before the ID, so even a valid ID gives an empty string when the text is blank.
    if (AGorNagruzkaText.trimmed().isEmpty())
        return QString();
    const TDataModule_FireParams &tables = TDataModule_FireParams::Instance();
    int id = AGorNagruzkaId;
    if (id < 1)
        id = tables.QuessarIDByGorNagruzkaText(AGorNagruzkaText);
    if (id < 1)
        return QString();
    return XqLiteraturaText(tables.QuessarLiteraturaIdById(id));
}

void PrepareZoneMath(TGraphicXQ &APlan, TZoneMath &AZoneMath)
{
    TXQOptions *options = APlan.XQOptions();
    QV_CHECK(options != nullptr);
    AZoneMath.ochag_room = APlan.FireRoomIdxInCalc();
    options->ModelParamsEx()->AssignTo(*AZoneMath.FModelParamsEx);
    // The whole parameter set is copied first and FpMax replaced after it; in the other order the
    // copy would overwrite the area computed from the plan.
    AZoneMath.ModelParams = options->ModelParams;
    AZoneMath.ModelParams.FpMax = APlan.CalcFpMax();

    TModelParams &mp = AZoneMath.ModelParams;
    // Halving works on this local value, so the options and the copied ModelParams keep the full
    // PSIud_orig. With PSIud_orig 0.02 and Nu 1.2, NuMulPsi is 0.024, or 0.012 when the fire room
    // has AutoPAvl.
    double psi = options->ModelParams.PSIud_orig;
    const TGraphicRoom *fireRoom = APlan.FireRoom();
    if (TClonableObject::IsAlive(fireRoom) && fireRoom->AutoPAvl)
        psi /= 2.0;
    AZoneMath.ProtectParams.NuMulPsi = mp.Nu * psi;
    AZoneMath.ProtectParams.Ro0MulT0 = 353.5138;
    AZoneMath.ProtectParams.Ro0MulT0Mul1040 = 353.5138 * 1040;
    // Density falls as T0 rises, their product staying 353.5138: a T0 of 293 gives a Ro0 of about
    // 1.2065. T0 is the divisor, so it must not be zero.
    AZoneMath.ProtectParams.Ro0 = 353.5138 / mp.T0;
    AZoneMath.GorNagruzkaLiteratura = GorNagruzkaLiteraturaText(options->GorNagruzkaId(), mp.GorNagruzkaText);

    RoomToOvindra(APlan, AZoneMath);
    // Stops between the two conversions, so openings are converted only for a model that has at
    // least one room.
    if (AZoneMath.Room.empty())
        throw EQvError(QStringLiteral("Нет помещений для расчета"));
    DoorToOvindra(APlan, AZoneMath);
}

void CheckZoneResultFinite(const TZoneMath &AZoneMath)
{
    // Builds the message and throws, so it does not return to the loops below. A negative ATime
    // leaves the model time out of the text. The two-argument arg fills both places in one pass,
    // so a "%1" inside a room name is not taken for a placeholder.
    const auto fail = [&](const TRoomData &AEntry, const QString &AWhat, double ATime) {
        const QString place = AEntry.IsCalcPoint ? QStringLiteral("помещение \"%1\", расчетная точка \"%2\"")
                                                       .arg(AEntry.name, AEntry.CalcPointName)
                                                 : QStringLiteral("помещение \"%1\"").arg(AEntry.name);
        QString text =
            QStringLiteral("Расчет ОФП остановлен: %1 - %2 не является конечным числом").arg(place, AWhat);
        if (ATime >= 0)
            text += QStringLiteral(" (%1 с модельного времени)").arg(FloatToShortStr(ATime));
        throw EQvError(text + QStringLiteral(". Проверьте параметры помещения и модели пожара."));
    };
    for (const auto &room : AZoneMath.Room)
        for (const auto &entry : room->FDataList) {
            if (!entry)
                continue;
            // A run asked to stop keeps nothing: it is not checked to its end.
            if (AZoneMath.FIsStopCalc.load(std::memory_order_relaxed))
                return;
            const TRoomData &e = *entry;
            // These values belong to the entry as a whole and not to a point in time, which is why
            // they are reported with a time of -1.
            const std::pair<const char *, double> times[] = {
                {"время достижения предельной температуры", e.t_OFP_T},
                {"время достижения предельной видимости", e.t_OFP_L},
                {"время достижения предельной концентрации кислорода", e.t_OFP_RoO2},
                {"время достижения предельного теплового потока", e.t_OFP_q},
                {"время достижения предельной концентрации оксида углерода", e.t_OFP_Roi[0]},
                {"время достижения предельной концентрации диоксида углерода", e.t_OFP_Roi[1]},
                {"время достижения предельной концентрации хлороводорода", e.t_OFP_Roi[2]},
            };
            for (const auto &[what, value] : times)
                if (!std::isfinite(value))
                    fail(e, QString::fromUtf8(what), -1);
            // Indexes run from 0 to ResultPoints, hence the added one, and are capped by what is
            // stored: ResultPoints 600 gives 601 points, or 500 if only 500 are held, and -1 gives
            // none. The sum is made in 64 bits so that the largest int cannot overflow.
            const size_t points = size_t(
                std::clamp<int64_t>(int64_t(AZoneMath.ResultPoints) + 1, 0, int64_t(e.iParams_res.size())));
            // Equal neighbouring points are held once: each is checked once, at its first time.
            e.iParams_res.ForEachRun([&](size_t AFirst, size_t, const TiParams &p) {
                // Leaves this callback only; later runs are still visited and skipped the same
                // way. A run that starts inside the limit and extends past it is checked, since
                // all its points are equal.
                if (AFirst >= points)
                    return;
                const std::pair<const char *, double> values[] = {
                    {"площадь пожара", p.Fp},
                    {"расход газов в припотолочный слой", p.Gk},
                    {"высота границы припотолочного слоя", p.Yk},
                    {"плотность припотолочного слоя", p.Ro2},
                    {"температура припотолочного слоя", p.T2},
                    {"расход газов через проемы", p.Gm},
                    {"расход дымоудаления", p.Gd},
                    {"температура в рабочей зоне", p.OFP_T},
                    {"видимость в рабочей зоне", p.OFP_L},
                    {"парциальная плотность кислорода", p.OFP_RoO2},
                    {"тепловой поток", p.OFP_q},
                    {"парциальная плотность оксида углерода", p.OFP_Roi[0]},
                    {"парциальная плотность диоксида углерода", p.OFP_Roi[1]},
                    {"парциальная плотность хлороводорода", p.OFP_Roi[2]},
                    {"скорость выгорания", p.PSIud},
                };
                for (const auto &[what, value] : values)
                    if (!std::isfinite(value))
                        fail(e, QString::fromUtf8(what), AZoneMath.IndexToTValue(int(AFirst)));
            });
        }
}

std::function<void(TRunControl &)> ZoneMathJob(TZoneMath &AZoneMath, TRunMemoryBudget &ABudget,
                                               std::function<void()> AAfterCalc)
{
    // Joining happens when the job is made, not when it starts. The shared pointer makes the
    // lambda copyable, as std::function requires, and keeps the share alive until the last copy of
    // the job is gone.
    std::shared_ptr<TRunMemoryBudget::TShare> share = ABudget.Join(AZoneMath.MemoryNeed());
    return [&AZoneMath, share, after = std::move(AAfterCalc)](TRunControl &AControl) {
        // A stop asked before the run starts survives iCalc clearing the model's flag: each report
        // passes it in again.
        AZoneMath.FOnProgress = ProgressEventFor(AControl);
        // A stop can arrive through the run control or through the model's own flag, so both the
        // wait and the check after the calculation look at the two.
        const auto stopped = [&] { return AControl.StopRequested() || AZoneMath.FIsStopCalc.load(); };
        const bool turn = share->Wait(stopped, [&AControl](const QString &AReason) {
            TProgressData data;
            data.Status = xqcsWaiting;
            data.Text = AReason;
            AControl.ReportProgress(data);
        });
        // Giving up in the queue ends with an exception, whereas a stop during iCalc returns
        // normally below; callers must expect both endings.
        if (!turn)
            throw EQvRunStopped();
        AZoneMath.iCalc();
        // Must precede the finite check and AAfterCalc: a stopped run is incomplete, so it is
        // neither judged nor handed on.
        if (stopped())
            return;
        // A value that is no finite number ends the run as a failure: nothing is stored.
        CheckZoneResultFinite(AZoneMath);
        if (after)
            after();
    };
}

void WriteZoneResultStream(TFireModel &AModel, TZoneMath &AZoneMath, const QString &AHash,
                           const QString &AFileName)
{
    // Reads the plan's counts and writes the file in one call, so the plan must be readable on the
    // calling thread. To write on another thread, call ZoneResultMeta first and pass its result to
    // the other overload.
    WriteZoneResultStream(AZoneMath, ZoneResultMeta(AModel, AHash), AFileName);
}

TXqRezultMeta ZoneResultMeta(TFireModel &AModel, const QString &AHash)
{
    TGraphicXQ *plan = AModel.Ovindra();
    QV_CHECK(plan != nullptr);
    TXqRezultMeta meta;
    meta.FGraphicXqHash = AHash;
    meta.FRoomCount = plan->Rooms.Count();
    meta.FDoorCount = plan->Doors.Count();
    meta.FRoomInCalcCount = plan->Rooms.InCalcCount();
    meta.FDoorInCalcCount = plan->Doors.InCalcCount();
    meta.FCalcPointCount = plan->CalcPointCount();
    meta.FFloorCount = AModel.FloorCount();
    return meta;
}

void WriteZoneResultStream(TZoneMath &AZoneMath, const TXqRezultMeta &AMeta, const QString &AFileName)
{
    // A relative name is resolved against the current directory. mkpath also succeeds when the
    // folder already exists, so only a real failure raises the error.
    const QString folder = QFileInfo(AFileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw EQvError(
            QStringLiteral("Не удалось создать папку \"%1\".").arg(QDir::toNativeSeparators(folder)));
    TZoneMathResultStreamSerializer serializer(&AZoneMath);
    // Set before SaveToFile, which would otherwise write the file without these counts and digest.
    serializer.FMeta = AMeta;
    serializer.SaveToFile(AFileName);
}

void XqReplaceFile(const QString &ATempName, const QString &AFileName)
{
    // With an error code the rename reports failure without throwing a filesystem exception, so
    // callers see only EQvError from it. Both names should lie on one file system, because a
    // rename does not copy data across.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(ATempName).toStdString(),
                            QFile::encodeName(AFileName).toStdString(), error);
    if (error)
        throw EQvError(
            QStringLiteral("Не удалось записать файл \"%1\".").arg(QDir::toNativeSeparators(AFileName)));
}

int FireModelIndex(TFMScenario &AProject, const TFireModel *AModel)
{
    // Compares addresses, not contents: a copy of a model in the project still gives -1.
    for (int i = 0; i < AProject.Count(); ++i)
        if (AProject.GetModel(i) == AModel)
            return i;
    return -1;
}
