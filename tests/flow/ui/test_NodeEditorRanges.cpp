// The entrance's fields in the node editor are read through their ranges: a blank count or area is
// never stored as 0, an endless area or count is refused naming the field and its range, and a
// refused field leaves the node as it was.
#include "FlowProject.h"

#include "base/FloatUtils.h"
#include "shell/ui/props/u_YV_NodeParam.h"

#include <QComboBox>
#include <QLineEdit>

TEST_F(TFlowProjectTest, TheEntranceRefusesBlankAndEndlessCountsAndAreasByName)
{
    BuildLine(Net());
    const QString persons = QStringLiteral("Количество человек: введите целое число от 1 до 100000.");
    const QString area =
        QStringLiteral("Средняя площадь горизонтальной проекции человека, м²: введите число от 0,01 до 5.");
    const struct {
        const char *H;
        const char *Plch;
        QString Message;
    } cases[] = {
        {"", "0,1", QStringLiteral("Некорректное значение для поля Количество человек")},
        {"0", "0,1", persons},
        {"1e308", "0,1", persons},
        {"2,5", "0,1", persons},
        {"100001", "0,1", persons},
        {"30", "",
         QStringLiteral("Некорректное значение для поля Средняя площадь горизонтальной проекции человека")},
        {"30", "1e308", area},
        {"30", "1e-320", area},
        {"30", "0", area},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.H) + " / " + c.Plch);
        Messages.clear();
        TFuzel form;
        form.SetupNode(&Net(), 1);
        form.EditH->setText(QString::fromUtf8(c.H));
        form.EditPlCh->setEditText(QString::fromUtf8(c.Plch));
        EXPECT_FALSE(form.Accept());
        EXPECT_EQ(Messages, QStringList{c.Message});
        EXPECT_EQ(Net().Node[1].H, 20);
        EXPECT_DOUBLE_EQ(Net().Node[1].Plch, 0.1);
    }
    // Several entrances: a blank field keeps their values, an endless area is refused.
    Net().Node[1].select = true;
    Messages.clear();
    TFuzel all;
    all.SetupSelectedNodes(&Net());
    all.EditH->clear();
    all.EditPlCh->setEditText(QStringLiteral("1e308"));
    EXPECT_FALSE(all.Accept());
    EXPECT_EQ(Messages, QStringList{area});
    EXPECT_DOUBLE_EQ(Net().Node[1].Plch, 0.1);
    all.EditPlCh->setEditText(QStringLiteral("0,125"));
    ASSERT_TRUE(all.Accept());
    EXPECT_EQ(Net().Node[1].H, 20);
    EXPECT_DOUBLE_EQ(Net().Node[1].Plch, 0.125);
}
