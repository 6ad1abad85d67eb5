// The check of a finished zone run reads every stored record of a room, the last one included (a
// step past the modelled time: 60,5 s of a 60 s run at 0,5 s).
#include "fire/test_XqReportModel.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "fire/u_XQ_ProcCore.h"
#include "zone/u_Ovindra.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

TEST(ZoneResultFinite, TheLastStoredRecordIsCheckedToo)
{
    TXqReportRunModel model{{QStringLiteral("Зал"), QStringLiteral("Холл")}, 60, 0.5};
    model.Plan->SetFireRoom(model.Rooms.front());
    TZoneMath run;
    model.Compute(run);
    ASSERT_NO_THROW(CheckZoneResultFinite(run));
    const auto said = [&run] {
        try {
            CheckZoneResultFinite(run);
        } catch (const EQvError &e) {
            return e.message().toStdString();
        }
        return std::string();
    };
    TRoomData &hall = *run.Room[1]->FDataList[0];
    const int last = run.ResultPoints;
    ASSERT_GT(last, 0);
    ASSERT_EQ(int(hall.iParams_res.size()), last + 1);
    TiParams record = hall.iParams_res[size_t(last)];
    record.OFP_L = std::numeric_limits<double>::quiet_NaN();
    hall.iParams_res.Set(size_t(last), record);
    EXPECT_EQ(said(),
              QStringLiteral("Расчет ОФП остановлен: помещение \"Холл\" - видимость в рабочей зоне не "
                             "является конечным числом (%1 с модельного времени). Проверьте параметры "
                             "помещения и модели пожара.")
                  .arg(FloatToShortStr(run.IndexToTValue(last)))
                  .toStdString());
    record.OFP_L = 20;
    hall.iParams_res.Set(size_t(last), record);
    EXPECT_EQ(said(), "");
}
