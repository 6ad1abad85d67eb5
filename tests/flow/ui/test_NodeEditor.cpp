// The node editor through its widgets: one node (an exit shows only number and floor; every
// field is checked before anything is written) and all selected entrances (empty fields keep the
// nodes' values; other node kinds are left alone); Esc asks only after a change.
#include "FlowProject.h"

#include "base/FloatUtils.h"
#include "shell/ui/props/u_YV_NodeParam.h"

#include <QComboBox>
#include <QLineEdit>

// The exit is node 3 of the built line. Accept has to succeed while the count and area fields
// still hold a dash, which is no number, so for an exit those two fields must be neither parsed
// nor stored: H stays 0.
TEST_F(TFlowProjectTest, NodeEditorOnAnExitShowsDashesAndChangesNumberAndFloor)
{
    BuildLine(Net());
    TFuzel form;
    form.SetupNode(&Net(), 3);
    EXPECT_EQ(form.EditH->text(), QStringLiteral("-"));
    EXPECT_EQ(form.EditPlCh->currentText(), QStringLiteral("-"));
    EXPECT_FALSE(form.EditH->isEnabled());
    EXPECT_FALSE(form.CBMM->isEnabled());
    form.EditNumber->setText(QStringLiteral("Выход 1"));
    ASSERT_TRUE(form.Accept());
    EXPECT_EQ(Net().Node[3].number, QStringLiteral("Выход 1"));
    EXPECT_EQ(Net().Node[3].H, 0);
}

TEST_F(TFlowProjectTest, NodeEditorRefusesBadFieldsWithoutWritingAnything)
{
    BuildLine(Net());
    struct TCase {
        const char *H;
        const char *Plch;
        const char *Floor;
        const char *Message;
    };
    const QString floors = QString::number(Net().etag_num);
    // Each row spoils one field and keeps the other two valid, so the message tells which check
    // refused. A null Message marks a floor refusal, whose text is put together in the loop
    // because it ends with the network's own floor count.
    const TCase cases[] = {
        {"abc", "0.2", "1", "Некорректное значение для поля Количество человек"},
        {"-3", "0.2", "1", "Нельзя вводить отрицательное значение количества человек"},
        {"30", "abc", "1", "Некорректное значение для поля Средняя площадь горизонтальной проекции человека"},
        {"30", "-0.2", "1", "Нельзя вводить отрицательную площадь горизонтальной проекции человека"},
        {"30", "0.2", "0", nullptr},
        {"30", "0.2", "abc", nullptr},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE((QString::fromUtf8(c.H) + QLatin1Char('/') + QString::fromUtf8(c.Plch) +
                      QLatin1Char('/') + QString::fromUtf8(c.Floor))
                         .toStdString());
        // Messages gathers texts across forms, and the exact list comparison below would fail from
        // the second row on without this.
        Messages.clear();
        TFuzel form;
        form.SetupNode(&Net(), 1);
        form.EditH->setText(QString::fromUtf8(c.H));
        form.EditPlCh->setEditText(QString::fromUtf8(c.Plch));
        form.EditEtag->setText(QString::fromUtf8(c.Floor));
        // The number is acceptable in every row, so finding the default number afterwards shows
        // that no field is stored before all checks have passed. The floor rows show the same for
        // 30 and 0.2, which are valid but must leave 20 and 0.1 in the node.
        form.EditNumber->setText(QStringLiteral("новый"));
        EXPECT_FALSE(form.Accept());
        const QString expected =
            c.Message ? QString::fromUtf8(c.Message)
                      : QStringLiteral("Ошибка при указании этажа. Укажите значение от 1 до ") + floors + '.';
        EXPECT_EQ(Messages, QStringList{expected});
        const TNode &node = Net().Node[1];
        EXPECT_EQ(node.H, 20);
        EXPECT_DOUBLE_EQ(node.Plch, 0.1);
        EXPECT_EQ(node.number, DefaultNodeNumber());
        EXPECT_EQ(node.etag, 1);
    }
    // Sound values are written, "1,5"-style areas included.
    TFuzel form;
    form.SetupNode(&Net(), 1);
    form.EditH->setText(QStringLiteral("35"));
    form.EditPlCh->setEditText(QStringLiteral("0,125"));
    // The index of the list is itself the stored value: entry 2 gives MM 2.
    form.CBMM->setCurrentIndex(2);
    ASSERT_TRUE(form.Accept());
    EXPECT_EQ(Net().Node[1].H, 35);
    EXPECT_DOUBLE_EQ(Net().Node[1].Plch, 0.125);
    EXPECT_EQ(Net().Node[1].MM, 2);
}

TEST_F(TFlowProjectTest, MultiEditorChangesOnlyFilledFieldsOfSelectedEntrances)
{
    BuildLine(Net());
    // The second entrance holds 7 persons against 20 in node 1, so a count copied from one
    // entrance to the other would show.
    const int second = AddNode(Net(), ntEnter, 100, 200, 7);
    AddArea(Net(), second, 2, 5, 1);
    // The junction and the exit are selected too, yet the title must name just the two entrances.
    // The selection comes before SetupSelectedNodes because the form is filled from it.
    for (int i : {1, 2, 3, second})
        Net().Node[i].select = true;
    TFuzel form;
    form.SetupSelectedNodes(&Net());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Изменение входных узлов: ") + Net().GetNodeNumString(1) +
                                      QStringLiteral(", ") + Net().GetNodeNumString(second));
    EXPECT_EQ(form.EditPlCh->currentText(), FloatToStr(0.1)); // shared by both
    EXPECT_FALSE(form.EditEtag->isEnabled());

    form.EditH->setText(QStringLiteral("abc"));
    EXPECT_FALSE(form.Accept());
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Некорректное значение для поля Количество человек")});
    EXPECT_EQ(Net().Node[1].H, 20);

    // The same form goes on after the refusal. An empty count now means "keep", so the entrances
    // stay at 20 and 7 while both take area 0.3 and MM 3; for a single node an empty count is
    // refused instead.
    form.EditH->clear();
    form.EditPlCh->setEditText(QStringLiteral("0.3"));
    form.CBMM->setCurrentIndex(3);
    ASSERT_TRUE(form.Accept());
    EXPECT_EQ(Net().Node[1].H, 20);
    EXPECT_EQ(Net().Node[second].H, 7);
    for (int i : {1, second}) {
        EXPECT_DOUBLE_EQ(Net().Node[i].Plch, 0.3);
        EXPECT_EQ(Net().Node[i].MM, 3);
    }
    // The junction and the exit keep their values.
    EXPECT_DOUBLE_EQ(Net().Node[2].Plch, 0.1);
    EXPECT_EQ(Net().Node[3].MM, 0);
}

TEST_F(TFlowProjectTest, NodeEditorEscapeAsksOnlyAfterAChange)
{
    BuildLine(Net());
    TFuzel form;
    form.SetupNode(&Net(), 1);
    form.EscapePressed();
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(form.result(), QDialog::Rejected);

    TFuzel changed;
    changed.SetupNode(&Net(), 1);
    changed.EditH->setText(QStringLiteral("21"));
    // The answer must be in place before EscapePressed, which asks its question during the call.
    // Yes takes the saving path: 21 reaches the node and the dialog ends as accepted.
    Answers = {QMessageBox::Yes};
    changed.EscapePressed();
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Значения были изменены.\r\nСохранить?")});
    EXPECT_EQ(changed.result(), QDialog::Accepted);
    EXPECT_EQ(Net().Node[1].H, 21);
}
