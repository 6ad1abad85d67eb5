// A zone run holding a value that is no finite number is never shown, stored or printed: the check
// the run's thread makes when the run ends names the room or point, the quantity and the time.
#include "fire/test_XqReportModel.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "fire/u_XQ_ProcCore.h"
#include "zone/u_Ovindra.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ZoneResultFinite, ARunWithAValueThatIsNoFiniteNumberIsRefusedNamingTheRoom)
{
    TXqReportRunModel model{{QStringLiteral("Зал"), QStringLiteral("Холл")}, 60, 0.5};
    model.Plan->SetFireRoom(model.Rooms.front());
    TZoneMath run;
    model.Compute(run);
    EXPECT_NO_THROW(CheckZoneResultFinite(run));

    const auto said = [&run] {
        try {
            CheckZoneResultFinite(run);
        } catch (const EQvError &e) {
            return e.message();
        }
        return QString();
    };
    // The layer temperature of the second room at its tenth stored point.
    TRoomData &hall = *run.Room[1]->FDataList[0];
    const TiParams kept = hall.iParams_res[10];
    TiParams spoilt = kept;
    spoilt.T2 = std::numeric_limits<double>::infinity();
    hall.iParams_res.Set(10, spoilt);
    EXPECT_EQ(said(),
              QStringLiteral("Расчет ОФП остановлен: помещение \"Холл\" - температура припотолочного слоя "
                             "не является конечным числом (%1 с модельного времени). Проверьте параметры "
                             "помещения и модели пожара.")
                  .arg(FloatToShortStr(run.IndexToTValue(10))));
    hall.iParams_res.Set(10, kept);
    // A critical time of a calculation point.
    TRoomData &point = *run.Room[0]->FDataList[1];
    point.t_OFP_L = std::nan("");
    EXPECT_TRUE(said().startsWith(
        QStringLiteral("Расчет ОФП остановлен: помещение \"Зал\", расчетная точка \"1\" - "
                       "время достижения предельной видимости не является конечным числом")))
        << said().toStdString();
}
