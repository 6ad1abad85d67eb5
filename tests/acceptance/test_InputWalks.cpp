// What the window takes from a user and what it says back, with mouse and keys only: numbers typed
// into the property dialogs, the room dialog's captions, and copies pasted onto another floor.
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"
#include "base/ui/u_WindowPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Acceptance;
using namespace WalkSteps;

namespace {

// A rectangular room drawn by two clicks on the fire plan, from ATopLeft to ABottomRight.
void DrawRectRoom(QPoint ATopLeft, QPoint ABottomRight)
{
    ASSERT_TRUE(ToolButton(QStringLiteral("act_ViewOvindra")));
    ASSERT_TRUE(ToolButton(QStringLiteral("act_XQ_AddRoomRect")));
    Click(PlanArea(), ATopLeft);
    Click(PlanArea(), ABottomRight);
    ToolButton(QStringLiteral("act_EditCancel"));
}

// The number of rooms the tree counts ("Помещения (N)"), -1 when it shows none.
int TreeRoomCount()
{
    for (const QString &text : TreeTexts())
        if (text.startsWith(QStringLiteral("Помещения (")))
            return text.mid(11).section(QLatin1Char(')'), 0, 0).toInt();
    return -1;
}

// Types AText into the room dialog's height field (a blank text by clearing it), presses OK and
// returns the text of the message box that answers, empty when none came and the dialog closed.
QString TypeHeightAndPressOk(TForm &AForm, const QString &AText)
{
    QString said;
    Answer(QStringLiteral(""), [&said](TForm &box) {
        said = box.Text();
        box.Press(QStringLiteral("OK|ОК|Ок"));
    });
    AForm.Type(QStringLiteral("Высота, м:"), AText);
    if (AText.isEmpty())
        AForm.Key(Qt::Key_Delete);
    AForm.Press(QStringLiteral("ОК|OK|Принять"));
    Settle(50);
    if (said.isEmpty())
        TModalScript::Instance().TakeUnused();
    return said;
}

} // namespace

class TInputWalk : public TUserWalk {};

// The room's height typed blank, negative, lower than the working zone and then right: each wrong
// text is refused with a message that names the field and what it takes, the dialog stays open with
// the text as typed, and only the right value is stored.
TEST_F(TInputWalk, TheRoomDialogRefusesBlankNegativeAndTooLowHeightsNamingTheField)
{
    CurrentWalk() = QStringLiteral("ввод чисел");
    NewProject();
    ScaleByTwoClicks();
    Step(QStringLiteral("помещение"), [&] {
        DrawRectRoom(QPoint(100, 100), QPoint(300, 250));
        EXPECT_EQ(TreeRoomCount(), 1) << TreeTexts().join(QStringLiteral(" / ")).toStdString();
    });

    struct TTyped {
        QString Text;
        QString Said; // part of the message; empty: accepted
    };
    const TTyped typed[] = {
        {QString(), QStringLiteral("Высота, м: введите число от 0 до 10000.")},
        {QStringLiteral("-2"), QStringLiteral("Высота, м: введите число от 0 до 10000.")},
        {QStringLiteral("1"),
         QStringLiteral("Высота, м: помещение не может быть ниже рабочей зоны (1,7 м).")},
        {QStringLiteral("3,5"), QString()},
    };
    Step(QStringLiteral("высота: пусто, «-2», «1», «3,5»"), [&] {
        QStringList said, kept;
        bool closed = false;
        Answer(QStringLiteral("Свойства помещения"), [&](TForm &f) {
            QPointer<QWidget> dialog(f.Widget());
            for (const TTyped &t : typed) {
                said << TypeHeightAndPressOk(f, t.Text);
                if (!dialog || !dialog->isVisible())
                    break;
                if (QWidget *field = f.Field(QStringLiteral("Высота, м:")))
                    kept << field->property("text").toString();
            }
            closed = !dialog || !dialog->isVisible();
            if (!closed)
                f.Press(QStringLiteral("Отмена"));
        });
        DoubleClick(PlanArea(), QPoint(200, 175));
        ASSERT_EQ(said.size(), 4) << said.join(QStringLiteral(" | ")).toStdString();
        for (int i = 0; i < 4; ++i) {
            if (typed[i].Said.isEmpty())
                EXPECT_TRUE(said[i].isEmpty())
                    << "«" << typed[i].Text.toStdString() << "»: " << said[i].toStdString();
            else
                EXPECT_TRUE(said[i].contains(typed[i].Said))
                    << "«" << typed[i].Text.toStdString() << "»: " << said[i].toStdString();
        }
        // A refused text stays as it was typed, the minus too.
        EXPECT_EQ(kept.value(1), QStringLiteral("-2"));
        EXPECT_TRUE(closed) << "«3,5» не принято";
    });
    Step(QStringLiteral("хранится 3,5 м"), [&] {
        QString shown;
        Answer(QStringLiteral("Свойства помещения"), [&shown](TForm &f) {
            if (QWidget *field = f.Field(QStringLiteral("Высота, м:")))
                shown = field->property("text").toString();
            f.Press(QStringLiteral("Отмена"));
        });
        DoubleClick(PlanArea(), QPoint(200, 175));
        EXPECT_EQ(shown, QStringLiteral("3,5"));
    });
}

// A room copied on the first floor and pasted on the second lies 5 pixels right of and below the
// original, as every pasted copy does; the room dialog of a room spanning both floors shows every
// caption whole.
TEST_F(TInputWalk, ARoomPastedOnTheFloorAboveStepsAsideAndItsDialogShowsItsCaptionsWhole)
{
    CurrentWalk() = QStringLiteral("второй этаж");
    NewProject();
    ScaleByTwoClicks();
    QPoint below;
    Step(QStringLiteral("помещение на первом этаже и второй этаж"), [&] {
        DrawRectRoom(QPoint(100, 100), QPoint(300, 250));
        Settle(100);
        below = FindRoomsCorner(1);
        ASSERT_GE(below.x(), 0) << "помещение не видно на плане";
        ASSERT_TRUE(
            MenuCommand({QStringLiteral("Схема"), QStringLiteral("Этаж"), QStringLiteral("Добавить этаж")}));
        Settle(100);
    });
    Step(QStringLiteral("скопировать на первом, вставить на втором"), [&] {
        ShowFloor(QStringLiteral("1"));
        Click(PlanArea(), QPoint(120, 120));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Правка"), QStringLiteral("Копировать")}));
        ShowFloor(QStringLiteral("2"));
        Settle(100);
        ASSERT_EQ(FindRoomsCorner(1), QPoint(-1, -1)) << "на втором этаже уже видно помещение";
        ASSERT_TRUE(MenuCommand({QStringLiteral("Правка"), QStringLiteral("Вставить")}));
        Click(PlanArea(), QPoint(700, 600)); // the selection's frame off the room
        Settle(100);
        // The plan is shown at its own size in a new project: a plan pixel is a screen pixel.
        EXPECT_EQ(FindRoomsCorner(1) - below, QPoint(5, 5))
            << "вставленное помещение не сдвинуто на 5 точек вправо и вниз";
    });
    Step(QStringLiteral("помещение на двух этажах: подписи окна целиком"), [&] {
        ShowFloor(QStringLiteral("1"));
        QStringList cut;
        QString span;
        Answer(QStringLiteral("Свойства помещения"), [&](TForm &f) {
            f.Type(QStringLiteral("Занимает этажей:"), QStringLiteral("2"));
            Settle(100);
            for (QLabel *label : f.Widget()->findChildren<QLabel *>()) {
                if (!label->isVisible() || label->text().isEmpty())
                    continue;
                if (label->objectName() == QLatin1String("lblStages"))
                    span = label->text();
                if (label->width() < label->minimumSizeHint().width())
                    cut << label->text();
            }
            f.Press(QStringLiteral("Отмена"));
        });
        DoubleClick(PlanArea(), QPoint(200, 175));
        EXPECT_TRUE(span.contains(QStringLiteral("2"))) << span.toStdString();
        EXPECT_TRUE(cut.isEmpty()) << "обрезаны подписи: " << cut.join(QStringLiteral(" | ")).toStdString();
    });
}
