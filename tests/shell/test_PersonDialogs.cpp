// The person dialogs: the projection-area picker, the group dialog and the person dialog over a
// real project with its undo list.
#include "base/u_GlobalState.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqIsmClasses.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UndoRedo.h"
#include "project/u_UnionModel.h"
#include "shell/ui/u_PersonGroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs AAct on the next modal window, then presses its button captioned APress (closes it when
// there is none).
void OnNextModal(std::function<void(QWidget *)> AAct, const QString &APress)
{
    QTimer::singleShot(0, [AAct = std::move(AAct), APress] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        AAct(modal);
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->text() == APress) {
                b->click();
                return;
            }
        modal->close();
    });
}

// A new project; persons and groups go into the base model's plan.
class TPersonDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        SetAppFoldersBase(base.path());
        FreeGlobalState();
        project = std::make_unique<TFMScenario>(nullptr, base.path() + QStringLiteral("/tmp"));
        project->New();
        model = project->BaseModel();
        ASSERT_NE(model, nullptr);
        plan = model->Ovindra();
        ASSERT_NE(plan, nullptr);
    }
    void TearDown() override
    {
        project.reset();
        FreeGlobalState();
        SetAppFoldersBase(QString());
    }
    TXqPerson *AddPerson(const QString &AName, TXQPersonGroup *AGroup = nullptr)
    {
        TXqPerson *p = plan->PersonList().Add(std::make_unique<TXqPerson>(0));
        p->SetName(AName);
        p->SetPersonGroup(AGroup);
        return p;
    }
    TXQPersonGroup *AddGroup(const QString &AName)
    {
        auto g = std::make_unique<TXQPersonGroup>();
        g->SetName(AName);
        TXQPersonGroup *raw = g.get();
        plan->AddPersonGroup(g.release());
        return raw;
    }

    QTemporaryDir base;
    std::unique_ptr<TFMScenario> project;
    TFireModel *model = nullptr;
    TGraphicXQ *plan = nullptr;
};

} // namespace

TEST(ProjectionAreaPicker, RowsAndTheAreaOfTheChosenRow)
{
    const QStringList rows = ProjectionAreaRows();
    ASSERT_EQ(rows.size(), ProjectionAreaCount);
    EXPECT_EQ(rows.first(), QStringLiteral("Взрослые люди, летняя одежда|n:0,1"));
    EXPECT_EQ(rows[1], QStringLiteral("Взрослые люди, весенне-осенняя одежда|n:0,113"));
    EXPECT_EQ(rows.last(), QStringLiteral("М3|n:0,3"));
    // The text and the returned number come from one table and must agree on every row.
    for (int i = 0; i < ProjectionAreaCount; ++i) {
        QString shown = rows[i].section(QStringLiteral("|n:"), 1);
        shown.replace(QLatin1Char(','), QLatin1Char('.'));
        EXPECT_DOUBLE_EQ(shown.toDouble(), ProjectionAreaValue(i)) << i + 1;
    }

    struct TCase {
        int Row;
        const char *Press;
        bool Chosen;
        double Area;
    } cases[] = {
        {25, "ОК", true, 0.96}, {26, "ОК", true, 1.05}, {0, "ОК", true, 0.1}, {25, "Отмена", false, 7}};
    for (const TCase &c : cases) {
        OnNextModal(
            [&](QWidget *w) {
                EXPECT_EQ(w->windowTitle(), QStringLiteral("Выбор площади проекции"));
                auto *grid = w->findChild<QTableWidget *>();
                ASSERT_NE(grid, nullptr);
                EXPECT_EQ(grid->rowCount(), ProjectionAreaCount);
                grid->setCurrentCell(c.Row, 0);
            },
            QString::fromUtf8(c.Press));
        double area = 7;
        EXPECT_EQ(ProjectionAreaPicker(nullptr, area), c.Chosen) << "row " << c.Row + 1;
        EXPECT_DOUBLE_EQ(area, c.Area) << "row " << c.Row + 1;
    }
}

TEST_F(TPersonDialogsTest, GroupDialogListsItsPersonsAndStoresTheName)
{
    TXQPersonGroup *cooks = AddGroup(QStringLiteral("Повара"));
    TXQPersonGroup *guests = AddGroup(QString());
    AddPerson(QStringLiteral("Иван"), cooks);
    AddPerson(QStringLiteral("Пётр"), guests);
    AddPerson(QStringLiteral("Анна"), cooks);

    OnNextModal(
        [](QWidget *w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Группа людей"));
            auto *list = w->findChild<QListWidget *>(QStringLiteral("lbPersons"));
            ASSERT_EQ(list->count(), 2);
            const QString group =
                QStringLiteral(" / ") + GetMMGroupName(0, false) + QStringLiteral(" / Повара");
            EXPECT_EQ(list->item(0)->text(), QStringLiteral("Иван") + group);
            EXPECT_EQ(list->item(1)->text(), QStringLiteral("Анна") + group);
            w->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("Кухня"));
        },
        QStringLiteral("ОК"));
    EXPECT_TRUE(TPersonGroupForm::EditGroup(plan, cooks));
    EXPECT_EQ(cooks->GetName(), QStringLiteral("Кухня"));

    // Cancel keeps the name; the default name is shown and stays a default name.
    OnNextModal(
        [](QWidget *w) {
            auto *edit = w->findChild<QLineEdit *>(QStringLiteral("edName"));
            EXPECT_EQ(edit->text(), QStringLiteral("Группа 2"));
            edit->setText(QStringLiteral("Гости"));
        },
        QStringLiteral("Отмена"));
    EXPECT_FALSE(TPersonGroupForm::EditGroup(plan, guests));
    EXPECT_TRUE(guests->IsDefaultName());
    OnNextModal([](QWidget *) {}, QStringLiteral("ОК"));
    EXPECT_TRUE(TPersonGroupForm::EditGroup(plan, guests));
    EXPECT_TRUE(guests->IsDefaultName());

    // A group not yet in the plan lists nobody and proposes the next number.
    TXQPersonGroup fresh;
    OnNextModal(
        [](QWidget *w) {
            EXPECT_EQ(w->findChild<QListWidget *>(QStringLiteral("lbPersons"))->count(), 0);
            EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("edName"))->text(),
                      QStringLiteral("Группа 3"));
        },
        QStringLiteral("ОК"));
    EXPECT_TRUE(TPersonGroupForm::EditGroup(plan, &fresh));
    EXPECT_TRUE(fresh.IsDefaultName());
}
