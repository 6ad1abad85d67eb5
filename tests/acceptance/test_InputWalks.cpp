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
#include <vector>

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

// Types AText into the field of AForm labelled ALabel (blank text by deleting what is there), presses
// AButton and returns the text of the message box that answers, empty when none came.
QString TypeAndPress(TForm &AForm, const QString &ALabel, const QString &AText, const QString &AButton)
{
    QString said;
    Answer(QStringLiteral(""), [&said](TForm &box) {
        said = box.Text();
        box.Press(QStringLiteral("OK|ОК|Ок"));
    });
    AForm.Type(ALabel, AText);
    if (AText.isEmpty()) {
        // The selected text is deleted where it is typed.
        QWidget *field = AForm.Field(ALabel);
        if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
            field = combo->lineEdit();
        if (field != nullptr)
            QTest::keyClick(field, Qt::Key_Delete);
    }
    AForm.Press(AButton);
    Settle(50);
    if (said.isEmpty())
        TModalScript::Instance().TakeUnused();
    return said;
}

// The text a field shows now.
QString FieldText(TForm &AForm, const QString &ALabel)
{
    QWidget *field = AForm.Field(ALabel);
    if (field == nullptr)
        return QStringLiteral("<нет поля>");
    if (auto *combo = qobject_cast<QComboBox *>(field))
        return combo->currentText();
    return field->property("text").toString();
}

struct TBadValue {
    QString Typed;
    QString Said; // part of the message
};

// Each of AValues typed into the field ALabel of AForm and refused with its message, the text kept
// as typed; the dialog stays open.
void RefuseEach(TForm &AForm, const QString &ALabel, const QString &AButton,
                const std::vector<TBadValue> &AValues)
{
    QPointer<QWidget> dialog(AForm.Widget());
    for (const TBadValue &v : AValues) {
        const QString said = TypeAndPress(AForm, ALabel, v.Typed, AButton);
        EXPECT_TRUE(said.contains(v.Said)) << "«" << v.Typed.toStdString() << "» в поле «"
                                           << ALabel.toStdString() << "»: " << said.toStdString();
        ASSERT_TRUE(dialog && dialog->isVisible()) << "«" << v.Typed.toStdString() << "» принято";
        EXPECT_EQ(FieldText(AForm, ALabel), v.Typed) << "введенный текст изменен";
    }
}

} // namespace

class TInputWalk : public TUserWalk {};

// Numbers a dialog cannot use, typed as the user types them: the plan scale, a room's height, the
// zone model's time and fire load, an entrance's people and area. Each is refused with a message
// naming the field and what it takes; the text stays as typed (nothing dropped: "-1" is not 1,
// "1e308" not 1308); only the right value is kept.
TEST_F(TInputWalk, NumbersTheDialogsCannotUseAreRefusedNamingTheFieldAndKeptAsTyped)
{
    CurrentWalk() = QStringLiteral("числа, которые окна не берут");
    NewProject();
    Step(QStringLiteral("масштаб: «1e308», «-1», «0» и затем «20»"), [&] {
        bool done = false;
        Answer(QStringLiteral("Установка масштаба"), [&](TForm &f) {
            const QString range =
                QStringLiteral("Длина выбранного участка, м: введите число больше 0 и не больше 10000.");
            RefuseEach(f, QStringLiteral("Длина выбранного участка"), QStringLiteral("Принять"),
                       {{QStringLiteral("1e308"), range},
                        {QStringLiteral("-1"), range},
                        {QStringLiteral("0"), range}});
            f.Type(QStringLiteral("Длина выбранного участка"), QStringLiteral("20"));
            f.Press(QStringLiteral("Принять"));
            done = true;
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Схема"), QStringLiteral("Установка масштаба")}));
        Click(PlanArea(), QPoint(100, 450));
        Click(PlanArea(), QPoint(500, 450));
        EXPECT_TRUE(WaitFor([&] { return done; }, 5000));
    });
    Step(QStringLiteral("помещение: высота «1e308» и «-1»"), [&] {
        DrawRectRoom(QPoint(100, 100), QPoint(300, 250));
        Answer(QStringLiteral("Свойства помещения"), [&](TForm &f) {
            const QString range = QStringLiteral("Высота, м: введите число от 0 до 10000.");
            RefuseEach(f, QStringLiteral("Высота, м:"), QStringLiteral("ОК|OK|Принять"),
                       {{QStringLiteral("1e308"), range}, {QStringLiteral("-1"), range}});
            f.Press(QStringLiteral("Отмена"));
        });
        DoubleClick(PlanArea(), QPoint(200, 175));
    });
    Step(QStringLiteral("параметры модели пожара: время и горючая нагрузка"), [&] {
        Answer(QStringLiteral("Параметры"), [&](TForm &f) {
            OpenTab(f.Widget(), QStringLiteral("Модель пожара"));
            // The fire load from the reference, as a user starts.
            OpenTab(f.Widget(), QStringLiteral("Горючая нагрузка"));
            f.Choose(QStringLiteral("Типовая горючая нагрузка"), QStringLiteral("Зал театра"));
            OpenTab(f.Widget(), QStringLiteral("Начальные условия"));
            const QString time = QStringLiteral("Время моделирования, c: введите целое число от 1 до 86400.");
            RefuseEach(f, QStringLiteral("Время моделирования"), QStringLiteral("Принять"),
                       {{QStringLiteral("2147483648"), time},
                        {QStringLiteral("-200"), time},
                        {QStringLiteral("2,5"), time},
                        {QStringLiteral("1e308"), time}});
            f.Type(QStringLiteral("Время моделирования"), QStringLiteral("60"));
            OpenTab(f.Widget(), QStringLiteral("Горючая нагрузка"));
            const QString eta =
                QStringLiteral("Коэффициент полноты сгорания η: введите 0 или число от 0,01 до 1.");
            RefuseEach(f, QStringLiteral("Коэффициент полноты сгорания"), QStringLiteral("Принять"),
                       {{QStringLiteral("-0,5"), eta}, {QStringLiteral("1e308"), eta}});
            RefuseEach(
                f, QStringLiteral("Низшая теплота сгорания"), QStringLiteral("Принять"),
                {{QString(), QStringLiteral("Низшая теплота сгорания материала (Q), МДж/кг: введите 0 или "
                                            "число от 1 до 150.")}});
            f.Press(QStringLiteral("Отмена|Отменить"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), QStringLiteral("Параметры проекта")}));
    });
    Step(QStringLiteral("вход сети: пустое количество людей и площадь «1e308»"), [&] {
        ASSERT_TRUE(ToolButton(QStringLiteral("act_ViewHollant")));
        ASSERT_TRUE(ToolButton(QStringLiteral("act_YV_AddEntrance")));
        Click(PlanArea(), QPoint(150, 400));
        Click(PlanArea(), QPoint(700, 600), Qt::RightButton);
        ToolButton(QStringLiteral("act_EditCancel"));
        bool opened = false;
        Answer(QStringLiteral("Узел"), [&](TForm &f) {
            opened = true;
            RefuseEach(f, QStringLiteral("Количество человек"), QStringLiteral("Принять"),
                       {{QString(), QStringLiteral("Некорректное значение для поля Количество человек")},
                        {QStringLiteral("1e308"),
                         QStringLiteral("Количество человек: введите целое число от 1 до 100000.")}});
            f.Type(QStringLiteral("Количество человек"), QStringLiteral("40"));
            RefuseEach(
                f, QStringLiteral("Средняя площадь"), QStringLiteral("Принять"),
                {{QStringLiteral("1e308"), QStringLiteral("Средняя площадь горизонтальной проекции человека, "
                                                          "м²: введите число от 0,01 до 5.")}});
            f.Press(QStringLiteral("Отменить"));
        });
        DoubleClick(PlanArea(), QPoint(150, 400));
        EXPECT_TRUE(WaitFor([&] { return opened; }, 5000)) << "окно узла не открылось";
    });
}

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
