// A broken invariant of the program (a value of a kind no dialog offers and no file keeps, a cell
// off the map) is a fault: it reaches the "Системная ошибка" box with its place in the source, in
// Russian, never the ordinary error box of a failure the user caused. What a user can cause or
// mend (a text that is no number) stays an ordinary error, in Russian.
#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/ui/u_ErrorReport.h"
#include "common/RecordingPrompts.h"
#include "common/SystemErrorRecorder.h"
#include "flow/u_YV_Report.h"
#include "flow/u_YV_ReportXml.h"
#include "ism/engine/IsmClasses.h"
#include "plan/u_XqIsmClasses.h"
#include "report/ui/RtfEditorFormat.h"
#include "shell/UpdateUtils.h"
#include "zone/u_Ovindra.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

class TProgramFaultsTest : public testing::Test {
protected:
    TRecordingPrompts Prompts;
    TSystemErrorRecorder Recorder;
    QStringList &Faults = Recorder.Faults;
};

} // namespace

TEST_F(TProgramFaultsTest, ABrokenInvariantReachesTheSystemErrorBoxAndAUsersCauseTheOrdinaryOne)
{
    QWidget window;
    const struct {
        const char *What;
        std::function<void()> Run;
        QString Fault;    // the fault's text, empty for an ordinary error
        QString Ordinary; // the ordinary error's text
    } cases[] = {
        {"a room parameter of no kind",
         [] {
             TRoomData room;
             room.iParams_res.resize(1);
             room.GetParamValue(TXQParameter(99), 0);
         },
         QStringLiteral("Неизвестный параметр помещения"), QString()},
        {"a flow report of no form",
         [] {
             TYvReportParams params;
             params.ReportType = static_cast<TReportType>(7);
             QString rtf;
             TYvXmlReport::GenerateReportRtf(TYvReportModel{}, params, rtf);
         },
         QStringLiteral("Неизвестная форма отчета о движении людей"), QString()},
        {"a tab unit of no kind", [] { TabUnitPoints(static_cast<TTabUnit>(9)); },
         QStringLiteral("Неизвестная единица измерения табуляции"), QString()},
        {"the area of an object of no kind checked",
         [] {
             TXqInspector line;
             line.Bounds = QPolygon{QPoint(0, 0), QPoint(10, 0)};
             CheckGraphicObjectSquare(&line, nullptr);
         },
         QStringLiteral("Площадь проверяется у объекта неизвестного вида"), QString()},
        {"a cell off the map",
         [] {
             TIsmMap map(2, 2);
             map.Items(5, 0);
         },
         QStringLiteral("Столбец клетки вне карты"), QString()},
        {"an update check without its server",
         [] {
             TFMUpdater updater{QString(), QString(), QString()};
         },
         QStringLiteral("Не задан адрес сервера обновлений или папка загрузки"), QString()},
        {"a typed text that is no number", [] { StrToFloatAnySep(QStringLiteral("два")); }, QString(),
         QStringLiteral("\"два\" не является числом")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Prompts.Clear();
        Faults.clear();
        try {
            c.Run();
            ADD_FAILURE() << "nothing raised";
        } catch (...) {
            ShowCurrentException(&window);
        }
        if (c.Fault.isEmpty()) {
            EXPECT_TRUE(Faults.isEmpty()) << Faults.join(u'\n').toStdString();
            const auto shown = Prompts.OfKind(TRecordingPrompts::TPrompt::Message);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].Text, c.Ordinary);
            EXPECT_EQ(shown[0].Icon, TPromptIcon::Critical);
            continue;
        }
        EXPECT_TRUE(Prompts.Prompts.empty()) << Prompts.Joined().toStdString();
        ASSERT_EQ(Faults.size(), 1);
        // The text and the place in the source, for the developer the box asks to be told.
        EXPECT_TRUE(Faults[0].contains(c.Fault)) << Faults[0].toStdString();
        EXPECT_TRUE(Faults[0].contains(QStringLiteral(".cpp"))) << Faults[0].toStdString();
    }
}
