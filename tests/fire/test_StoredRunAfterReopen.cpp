// A stored zone run of a plan that did not change is the plan's run after the project is saved and
// opened again, with a union of rooms as without: the run's rooms get their IDs back, the union its
// drawn outline, the hazard pictures paint them and the zone report of the run is made.
#include "fire/ReopenedRunProject.h"

#include "fire/VisionOFPUtils.h"
#include "fire/XqReport.h"
#include "fire/uZoneMathResultStreamSerializer.h"
#include "project/u_OvindraXml.h"
#include "zone/u_Ovindra.h"

#include <gtest/gtest.h>

TEST(StoredRunAfterReopen, AnUnchangedPlanKeepsItsRunWithOrWithoutAUnion)
{
    for (const bool withUnion : {false, true}) {
        SCOPED_TRACE(withUnion ? "union" : "rooms");
        TReopenedRun run(withUnion);
        if (testing::Test::HasFailure())
            return;
        TGraphicXQ &plan = *run.Scenario()->Ovindra();
        ASSERT_EQ(plan.RoomUnionList().Count(), withUnion ? 1 : 0);
        if (withUnion) {
            // The union's outline, as its last drawing left it, is read back with the project.
            const QPolygon drawn = run.Project->GetModel(1)->Ovindra()->RoomUnionList().GetItem(0)->Bounds;
            ASSERT_GE(drawn.size(), 4) << "the drawing gave the union no outline";
            EXPECT_EQ(plan.RoomUnionList().GetItem(0)->Bounds, drawn);
        }

        TZoneMath zone;
        TZoneMathResultStreamSerializer serializer(&zone);
        serializer.LoadFromFile(run.ResultFile(), true, false);
        ASSERT_TRUE(serializer.MatchPlan(&plan)) << "the reopened plan is not the one the run was made for";
        ASSERT_EQ(int(zone.Room.size()), plan.Rooms.InCalcCount());
        for (int i = 0; i < plan.Rooms.InCalcCount(); ++i)
            EXPECT_EQ(zone.Room[size_t(i)]->FId, plan.Rooms.GetItemInCalc(i)->ID()) << i;
        EXPECT_TRUE(TVisionOFP::RunMatchesPlan(plan, zone));

        // The zone report of the run with its hazard pictures, as the summary report asks for it.
        TXqReportParams params;
        params.IncludeVisionOFP = true;
        params.VisionOFPStep = 30;
        TXqReport report(run.Scenario(), run.ResultFile(), &params, 2);
        QString text;
        try {
            ASSERT_TRUE(report.Prepare());
            EXPECT_TRUE(report.ResultVisionOfpImages(text));
        } catch (const EQvError &e) {
            FAIL() << e.message().toStdString();
        }
        EXPECT_TRUE(text.contains(QStringLiteral("\\pngblip"))) << text.left(300).toStdString();
    }
}
