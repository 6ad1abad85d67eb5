// The notes below the flow check's verdict: a point of the network that the fire plan of the same
// model lacks gets no blocking time, and the check says so; a note is a warning, not green.
#include "FlowProject.h"
#include "flow/u_YV_CalcPointMatch.h"
#include "flow/u_YV_Helper.h"
#include "flow/ui/u_YV_Fcalc.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"

#include <QPlainTextEdit>
#include <QPolygon>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// The colour of the text of line ALine of the check.
QColor LineColor(const QPlainTextEdit &AEdit, int ALine)
{
    const QTextBlock block = AEdit.document()->findBlockByNumber(ALine);
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::NextCharacter);
    const QBrush brush = cursor.charFormat().foreground();
    return brush.style() == Qt::NoBrush ? AEdit.palette().color(QPalette::Text) : brush.color();
}

} // namespace

class TFlowCheckNotesTest : public TFlowProjectTest {
protected:
    // A room on the scenario's fire plan with one calculation point named AName.
    void ZonePoint(const QString &AName)
    {
        TGraphicXQ &plan = *Scenario()->Ovindra();
        auto fresh = std::make_unique<TGraphicRoom>(0);
        fresh->Bounds = QPolygon({QPoint(0, 0), QPoint(60, 0), QPoint(60, 50), QPoint(0, 50)});
        fresh->Height = 3;
        TGraphicRoom *room = plan.Rooms.Add(std::move(fresh));
        plan.SetupParent(room);
        room->SetID(plan.Mapping()->Add(room, 0));
        auto point = std::make_unique<TCalcPoint>(room->Floor());
        point->SetName(AName);
        point->SetParent(room);
        TCalcPoint *added = room->CalcPointList()->Add(std::move(point));
        added->SetPos(QPoint(30, 25));
        added->SetID(plan.Mapping()->Add(added, 0));
    }
};

TEST_F(TFlowCheckNotesTest, NetworkPointsTheFirePlanLacksAreNamedAndTheNoteIsNotGreen)
{
    THollant &net = Net();
    BuildLine(net);
    net.Area[1].CalcPoint = QStringLiteral("1T1");
    net.Area[2].CalcPoint = QStringLiteral("Выход");
    const struct {
        const char *Name;
        QStringList Zone;
        QStringList Missing;
    } cases[] = {
        {"no point on the fire plan", {}, {QStringLiteral("1T1"), QStringLiteral("Выход")}},
        {"another name", {QStringLiteral("1")}, {QStringLiteral("1T1"), QStringLiteral("Выход")}},
        {"one matches, letter case aside", {QStringLiteral("1t1")}, {QStringLiteral("Выход")}},
        {"both match", {QStringLiteral("1T1"), QStringLiteral("Выход")}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(NetworkPointsWithoutZonePoint(net, c.Zone), c.Missing);
        const QString text = NetworkPointsWithoutZonePointText(net, c.Zone);
        EXPECT_EQ(text.isEmpty(), c.Missing.isEmpty());
        if (!c.Missing.isEmpty())
            EXPECT_TRUE(
                text.contains(QStringLiteral("нет расчетных точек ") + c.Missing.join(QStringLiteral(", "))))
                << text.toStdString();
    }

    // The dialog reads the names from the model's own fire plan.
    ZonePoint(QStringLiteral("Выход"));
    TFcalc dialog(Link());
    const QStringList lines = dialog.ProcCalc->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << dialog.ProcCalc->toPlainText().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("В процессе проверки введенных данных ошибок не обнаружено."));
    EXPECT_EQ(lines[1], NetworkPointsWithoutZonePointText(net, {QStringLiteral("Выход")}));
    EXPECT_TRUE(dialog.btnCalc->isEnabled()) << "a note does not stop the calculation";
    EXPECT_EQ(LineColor(*dialog.ProcCalc, 0), QColor(Qt::darkGreen));
    EXPECT_NE(LineColor(*dialog.ProcCalc, 1), QColor(Qt::darkGreen)) << "the note is coloured as a success";
    EXPECT_EQ(LineColor(*dialog.ProcCalc, 1), TFcalc::CheckNoteColor());
}

// The note that people pass no point is a warning as well.
TEST_F(TFlowCheckNotesTest, PeoplePassingNoPointIsNotGreen)
{
    THollant &net = Net();
    BuildLine(net);
    const int second = AddNode(net, ntEnter, 300, 300, 15);
    AddArea(net, second, 2, 4, 1);
    net.Area[1].CalcPoint = QStringLiteral("1");
    ZonePoint(QStringLiteral("1"));
    TFcalc dialog(Link());
    const QStringList lines = dialog.ProcCalc->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << dialog.ProcCalc->toPlainText().toStdString();
    EXPECT_EQ(lines[1], EntrancesWithoutCalcPointText(net));
    EXPECT_NE(LineColor(*dialog.ProcCalc, 1), QColor(Qt::darkGreen));
}
