// The summary report of a project whose zone run was made, saved and opened again, with a union of
// two rooms as without: the stored run is the plan's, so every report the program builds from the
// shipped templates (both methods, both layouts and report versions) is written whole, without a
// template field left in it.
#include "fire/ReopenedRunProject.h"
#include "test_GeneralReportBuilderFixture.h"

#include "base/u_BackgroundRun.h"
#include "fire/XqReport.h"
#include "risk/uZdanie.h"

#include <QDir>

namespace {

struct TRarCase {
    const char *Name;
    bool Industrial;
    int Version;
    TRisksDisplayMode Mode;
};

} // namespace

TEST(ReportAfterReopen, EveryReportOfAReopenedRunIsWholeWithOrWithoutAUnion)
{
    if (!QFileInfo::exists(QStringLiteral(":/templates/ReportTemplate.docx")))
        GTEST_SKIP() << "the program has no templates built in";
    const TRarCase cases[] = {
        {"public, version 1, detailed", false, 1, rdDetailed},
        {"public, version 2, detailed", false, 2, rdDetailed},
        {"public, version 2, pivot", false, 2, rdPivot},
        {"industrial, version 1", true, 1, rdDetailed},
        {"industrial, version 2", true, 2, rdDetailed},
    };
    for (const bool withUnion : {true, false}) {
        SCOPED_TRACE(withUnion ? "union" : "rooms");
        TReopenedRun run(withUnion);
        if (testing::Test::HasFailure())
            return;
        TGeneralProject gp(run.Reopened.get());
        gp.SyncData(true);
        gp.UpdateResultCalc();
        ASSERT_EQ(gp.ScenarioList().Count(), 1);
        ASSERT_GT(gp.ScenarioList().GetItem(0)->CalcPointCount(), 0);
        // The zone report with its hazard pictures, which need the run to be the plan's.
        gp.XqReportParams().IncludeVisionOFP = true;
        gp.XqReportParams().VisionOFPStep = 60;
        gp.ConclusionNumber = QStringLiteral("5/2026");
        gp.ObjectName = QStringLiteral("Цех");
        TZdanie &z = gp.ScenarioList().GetItem(0)->Zdanie();
        z.FQp = 0.04;
        z.FTf = 8;
        QTemporaryDir out;
        for (const TRarCase &c : cases) {
            SCOPED_TRACE(c.Name);
            gp.SetZdanieClass(c.Industrial ? bcF5_1 : bcF2);
            z.FClass = gp.ZdanieClass();
            gp.Version = quint16(c.Version);
            gp.RisksDisplayMode = c.Mode;
            TGeneralReportBuilder builder(&gp);
            builder.TemplateFolder = out.filePath(QStringLiteral("no-templates"));
            builder.ReportFileName = out.filePath(QStringLiteral("%1.docx").arg(c.Name));
            QStringList opened;
            builder.OnOpenReport = [&opened](const QString &AFileName) { opened << AFileName; };
            TRunControl control;
            builder.PrepareFigures();
            builder.Generate(control);
            EXPECT_EQ(control.Progress().Iteration, 100) << control.Progress().Text.toStdString();
            ASSERT_EQ(opened, QStringList{builder.ReportFileName}) << control.Progress().Text.toStdString();
            const QString story = GrbDocx::Story(builder.ReportFileName);
            for (const char *mark : {"{Var_", "{If_"}) {
                const qsizetype at = story.indexOf(QLatin1String(mark));
                EXPECT_LT(at, 0) << mark << " in " << story.mid(at, 80).toStdString();
            }
        }
        // Nothing but the reports is left in their folder.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(std::size(cases)));
    }
}
