// The person dialogs: the projection-area picker, the group dialog and the person dialog over a
// real project with its undo list.
#include "common/AppFolders.h"
#include "test_FlowObjectDialogsFixture.h"

#include "base/u_GlobalState.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqIsmClasses.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UndoRedo.h"
#include "project/u_UnionModel.h"
#include "shell/ui/props/u_Person.h"
#include "shell/ui/props/u_PersonGroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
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
    // A zero timer fires only once an event loop runs, so this must be called before the call that
    // opens the window: that call blocks, and its modal loop is what runs the lambda. Both
    // arguments are held by value because the function has returned by then.
    QTimer::singleShot(0, [AAct = std::move(AAct), APress] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        // A failed ASSERT inside AAct leaves only AAct, so the button below is still pressed and
        // the blocking call can return.
        AAct(modal);
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->text() == APress) {
                // The caption must match in full, since a near match falls through to close(). The
                // search ends here because the click may end the window whose buttons are being
                // walked.
                b->click();
                return;
            }
        modal->close();
    });
}

// A new project; persons and groups go into the base model's plan.
class TPersonDialogsTest : public testing::Test {
protected:
    TShownDialogsPrompts prompts;
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        // The folders are redirected before the global state is dropped, so state created from
        // here on finds the temporary folder and not the user's own.
        RedirectAppFolders(base.path());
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
        // The project goes first, while the global state and the redirected folders are still
        // there. From here on model and plan point at freed objects and must not be used.
        project.reset();
        FreeGlobalState();
        RedirectAppFolders(QString());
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
        // The address is taken before release() empties g, because the plan is handed the bare
        // pointer and the test still needs it.
        TXQPersonGroup *raw = g.get();
        plan->AddPersonGroup(g.release());
        return raw;
    }

    // Declared before project, so the folder is removed only after a project that TearDown did not
    // reach has been destroyed.
    QTemporaryDir base;
    std::unique_ptr<TFMScenario> project;
    TFireModel *model = nullptr;
    TGraphicXQ *plan = nullptr;
};

} // namespace

TEST(ProjectionAreaPicker, RowsAndTheAreaOfTheChosenRow)
{
    TShownDialogsPrompts prompts;
    const QStringList rows = ProjectionAreaRows();
    ASSERT_EQ(rows.size(), ProjectionAreaCount);
    // A row is the caption, the mark "|n:" and the area with a decimal comma.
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
    // Rows are counted from zero here and from one in the failure texts. Row 25 is tried with both
    // buttons, so the two results differ by the button alone: 0.96 when confirmed, the untouched 7
    // when cancelled.
    for (const TCase &c : cases) {
        // Capturing c by reference is sound because the picker below blocks, so the lambda runs
        // before this pass of the loop ends.
        OnNextModal(
            [&](QWidget *w) {
                EXPECT_EQ(w->windowTitle(), QStringLiteral("Выбор площади проекции"));
                auto *grid = w->findChild<QTableWidget *>();
                ASSERT_NE(grid, nullptr);
                EXPECT_EQ(grid->rowCount(), ProjectionAreaCount);
                grid->setCurrentCell(c.Row, 0);
            },
            QString::fromUtf8(c.Press));
        // The starting 7 is none of the expected areas, so a picker that wrote nothing on "ОК", or
        // wrote something on "Отмена", would show.
        double area = 7;
        EXPECT_EQ(ProjectionAreaPicker(nullptr, area), c.Chosen) << "row " << c.Row + 1;
        EXPECT_DOUBLE_EQ(area, c.Area) << "row " << c.Row + 1;
    }
}

TEST_F(TPersonDialogsTest, GroupDialogListsItsPersonsAndStoresTheName)
{
    TXQPersonGroup *cooks = AddGroup(QStringLiteral("Повара"));
    TXQPersonGroup *guests = AddGroup(QString());
    // Пётр of the other group stands between the two cooks, so the list has to filter by group and
    // still keep the plan's order.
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
            // A line reads person / mobility group / person group. Neither person was given a
            // mobility group, so the expected text takes the name of number 0.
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
            // guests was added second and the default names count from one, hence 2.
            EXPECT_EQ(edit->text(), QStringLiteral("Группа 2"));
            edit->setText(QStringLiteral("Гости"));
        },
        QStringLiteral("Отмена"));
    EXPECT_FALSE(TPersonGroupForm::EditGroup(plan, guests));
    EXPECT_TRUE(guests->IsDefaultName());
    // Nothing is typed here: the proposed text comes back unchanged on "ОК" and must not be stored
    // as a name of the group's own.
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
    // Only the address of a local object is passed, and the test never adds it to the plan, so the
    // plan still holds two groups and the proposal is 3.
    EXPECT_TRUE(TPersonGroupForm::EditGroup(plan, &fresh));
    EXPECT_TRUE(fresh.IsDefaultName());
}

namespace {

// Two ways of driving dialogs work together here: NextDialog scripts the person dialog, and
// OnNextModal handles a window opened from inside it, such as the group dialog. The second has to
// be queued inside the first one's script, just before the click that opens the window.
class TPersonEdit : public TFlowDialogsTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first so that the dialog settings below are the last ones made.
        TFlowDialogsTest::SetUp();
        // The group and several-person windows are driven on the screen.
        dialogs.Prompts.RunShown<TPersonGroupForm>();
        // exec() runs a real modal loop, which the timer of OnNextModal needs in order to fire.
        dialogs.Prompts.Run = [](QDialog &ADialog) { return ADialog.exec(); };
    }
    void TearDown() override
    {
        // Handlers are removed before the base fixture is taken down. The message box handler of
        // the group test refers to that test's local variables, which no longer exist at this
        // point.
        dialogs.Prompts.OnRun<TPersonGroupForm>(nullptr);
        dialogs.Prompts.OnRun<QMessageBox>(nullptr);
        TFlowDialogsTest::TearDown();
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
    // The person dialog by itself, without the plan's undo step around it.
    bool OpenPerson(TXqPerson *APerson)
    {
        return TObjectPropsForm<TXqPerson>::OpenModal<TfrmPerson>(model, APerson, nullptr);
    }
    // The group dialog that opens next gets AName and "ОК".
    static void NameNextGroup(const QString &AName)
    {
        // AName is copied into the lambda, which runs after this function has returned.
        OnNextModal(
            [AName](QWidget *w) { w->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(AName); },
            QStringLiteral("ОК"));
    }
};

} // namespace

TEST_F(TPersonEdit, MobilityGroupProposesItsProjectionAreaAndZeroDelayReadsAsTheDefault)
{
    TXqPerson *person = AddPerson(QStringLiteral("Иван"));
    // Differs from the 0.96 that "М4" proposes, so it is clear below which choice changed the area
    // and which left it alone.
    person->SetSquareProj(0.125);
    NextDialog<TfrmPerson>([](TfrmPerson &f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Свойства человека"));
        EXPECT_TRUE(f.BottomPanel->isHidden());
        EXPECT_TRUE(f.GroupPanel->isHidden());
        // A delay of 0 is shown as a text in angle brackets, not as a number. The dialog is
        // accepted with that text in place, and the stored value must still be 0 afterwards.
        EXPECT_TRUE(f.ceModelDelay->text().startsWith(QLatin1Char('<')) &&
                    f.ceModelDelay->text().endsWith(QLatin1Char('>')))
            << f.ceModelDelay->text().toStdString();
        ASSERT_EQ(f.cbMMGroup->count(), 11);
        // setCurrentIndex() does not emit activated(), which stands for a choice made by the user,
        // so the test emits it by hand to make the form react.
        f.cbMMGroup->setCurrentIndex(0);
        emit f.cbMMGroup->activated(0); // "Без ограничений": no typical area
        EXPECT_EQ(f.ceSqProj->Value(), 0.125);
        f.cbMMGroup->setCurrentIndex(4);
        emit f.cbMMGroup->activated(4); // "М4"
        EXPECT_EQ(f.ceSqProj->Value(), 0.96);
    });
    EXPECT_TRUE(plan->EditObject(person));
    EXPECT_EQ(person->MMGroup(), 4);
    EXPECT_EQ(person->SquareProj(), 0.96);
    EXPECT_EQ(person->ModelDelay(), 0);
    // Exactly one question about changing the model for the whole edit, and it concerns a person.
    EXPECT_EQ(Asked, QList<TTDItemType>{it_ISMPerson});
}

TEST_F(TPersonEdit, GroupAddDeleteAndEditAreEachOneUndoStep)
{
    TXqPerson *person = AddPerson(QStringLiteral("Иван"));
    TXqPerson *other = AddPerson(QStringLiteral("Пётр"));
    // All later counts are relative to this one, taken once the persons are in the plan.
    const int steps = Steps();

    // Add, then cancel the person dialog: the group stays.
    TXQPersonGroup *added = nullptr;
    NextDialog<TfrmPerson>(
        [&](TfrmPerson &f) {
            // Queued before the click, because click() does not return until the group dialog is
            // closed.
            NameNextGroup(QStringLiteral("Гости"));
            f.sbAddGroup->click();
            EXPECT_EQ(f.cbGroup->currentText(), QStringLiteral("Гости"));
            ASSERT_EQ(plan->PersonGroupList().Count(), 1);
            added = plan->PersonGroupList().GetItem(0);
        },
        false);
    // The false given to NextDialog cancels the person dialog, so any step counted below comes
    // from the group buttons.
    EXPECT_FALSE(OpenPerson(person));
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->IsAlive());
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_TRUE(Asked.contains(it_ISMGroup));
    project->UndoRedo()->DoUndo();
    // Undo clears the alive mark and leaves the object in memory, so the pointer stays usable and
    // redo revives the same group.
    EXPECT_FALSE(added->IsAlive());
    project->UndoRedo()->DoRedo();
    ASSERT_TRUE(added->IsAlive());

    // Cancelling the dialog of a new group adds nothing.
    NextDialog<TfrmPerson>(
        [&](TfrmPerson &f) {
            OnNextModal([](QWidget *) {}, QStringLiteral("Отмена"));
            f.sbAddGroup->click();
        },
        false);
    OpenPerson(person);
    EXPECT_EQ(plan->PersonGroupList().Count(), 1);
    EXPECT_EQ(Steps(), steps + 1);

    // Edit through the plan: the registered group dialog, one step.
    NextDialog<TfrmPerson>(
        [&](TfrmPerson &f) {
            // Entry 0 of the box stands for no group, so 1 is the first real one.
            f.cbGroup->setCurrentIndex(1);
            NameNextGroup(QStringLiteral("Гости зала"));
            f.sbEditGroup->click();
            EXPECT_EQ(f.cbGroup->currentText(), QStringLiteral("Гости зала"));
        },
        false);
    OpenPerson(person);
    EXPECT_EQ(added->GetName(), QStringLiteral("Гости зала"));
    EXPECT_EQ(Steps(), steps + 2);
    project->UndoRedo()->DoUndo();
    EXPECT_EQ(added->GetName(), QStringLiteral("Гости"));
    project->UndoRedo()->DoRedo();

    // Delete a group another person belongs to: asked first; "Отмена" keeps it.
    other->SetPersonGroup(added);
    QStringList questions;
    bool answer = false;
    // The box of its own: "ОК" and "Отмена", Cancel the default; the answer's button is pressed.
    dialogs.Prompts.OnRun<QMessageBox>([&](QMessageBox &ABox) {
        questions << ABox.text();
        EXPECT_EQ(ABox.defaultButton() ? ABox.defaultButton()->text() : QString(), QStringLiteral("Отмена"));
        QStringList captions;
        for (QAbstractButton *button : ABox.buttons())
            captions << button->text();
        // Sorted so that the order of the buttons in the box does not matter; "ОК" comes first
        // because a capital К sorts before a small т.
        captions.sort();
        EXPECT_EQ(captions, (QStringList{QStringLiteral("ОК"), QStringLiteral("Отмена")}));
        for (QAbstractButton *button : ABox.buttons())
            if (button->text() == (answer ? QStringLiteral("ОК") : QStringLiteral("Отмена")))
                button->click();
        // The handler does not run the box itself: the click above has set its result, and that is
        // what the caller gets.
        return ABox.result();
    });
    // answer is captured by reference in the box handler, so the same helper serves both runs. The
    // person dialog is cancelled each time, which shows that the deletion does not depend on
    // accepting it.
    const auto deleteGroup = [&] {
        NextDialog<TfrmPerson>(
            [&](TfrmPerson &f) {
                f.cbGroup->setCurrentIndex(1);
                f.sbDelGroup->click();
            },
            false);
        OpenPerson(person);
    };
    deleteGroup();
    EXPECT_EQ(questions, QStringList{QStringLiteral(
                             "Данной группе принадлежат люди. Удалить группу без удаления людей?")});
    EXPECT_TRUE(added->IsAlive());
    EXPECT_EQ(Steps(), steps + 2);
    answer = true;
    deleteGroup();
    EXPECT_FALSE(added->IsAlive());
    // The person still points at the group that is no longer alive, so code reading PersonGroup()
    // has to check IsAlive() as well.
    EXPECT_EQ(other->PersonGroup(), added); // persons are not changed
    EXPECT_EQ(Steps(), steps + 3);
    project->UndoRedo()->DoUndo();
    EXPECT_TRUE(added->IsAlive());
}

TEST_F(TPersonEdit, GroupActionsKeepTheirOwnStepsInsideThePlansEditOfThePerson)
{
    TXqPerson *person = AddPerson(QStringLiteral("Иван"));
    const int steps = Steps();

    // Opened from the plan, which holds the person's step open: a group added there stays when
    // the person dialog is cancelled, and undo removes it.
    TXQPersonGroup *guests = nullptr;
    NextDialog<TfrmPerson>(
        [&](TfrmPerson &f) {
            NameNextGroup(QStringLiteral("Гости"));
            f.sbAddGroup->click();
            ASSERT_EQ(plan->PersonGroupList().Count(), 1);
            guests = plan->PersonGroupList().GetItem(0);
        },
        false);
    // Cancelling drops the person's open step but not the group's, hence one step and not zero or
    // two.
    EXPECT_FALSE(plan->EditObject(person));
    ASSERT_NE(guests, nullptr);
    EXPECT_TRUE(guests->IsAlive());
    EXPECT_EQ(Steps(), steps + 1);
    project->UndoRedo()->DoUndo();
    EXPECT_FALSE(guests->IsAlive());
    project->UndoRedo()->DoRedo();
    ASSERT_TRUE(guests->IsAlive());

    // Confirmed: the group's step comes first, the person's own after it; undo takes them back
    // one at a time, the person first.
    TXQPersonGroup *cooks = nullptr;
    NextDialog<TfrmPerson>([&](TfrmPerson &f) {
        f.edtName->setText(QStringLiteral("Иван Петрович"));
        NameNextGroup(QStringLiteral("Повара"));
        f.sbAddGroup->click();
        ASSERT_EQ(plan->PersonGroupList().Count(), 2);
        // The revived guests group holds place 0, so the new one is at 1.
        cooks = plan->PersonGroupList().GetItem(1);
    });
    EXPECT_TRUE(plan->EditObject(person));
    ASSERT_NE(cooks, nullptr);
    EXPECT_EQ(person->GetName(), QStringLiteral("Иван Петрович"));
    // The new group became the current entry of the box when it was added, so accepting the dialog
    // assigns it to the person.
    EXPECT_EQ(person->PersonGroup(), cooks);
    // One step for guests, one for cooks and one for the person, whose name and group change
    // together.
    EXPECT_EQ(Steps(), steps + 3);
    project->UndoRedo()->DoUndo();
    EXPECT_EQ(person->GetName(), QStringLiteral("Иван"));
    EXPECT_EQ(person->PersonGroup(), nullptr);
    EXPECT_TRUE(cooks->IsAlive());
    project->UndoRedo()->DoUndo();
    EXPECT_FALSE(cooks->IsAlive());
    EXPECT_TRUE(guests->IsAlive());

    // Deleted there and the person dialog cancelled: the group stays deleted, as one step.
    project->UndoRedo()->DoRedo();
    project->UndoRedo()->DoRedo();
    const int before = Steps();
    NextDialog<TfrmPerson>(
        [&](TfrmPerson &f) {
            // Looked up by caption because the box now lists two groups.
            f.cbGroup->setCurrentIndex(f.cbGroup->findText(QStringLiteral("Гости")));
            f.sbDelGroup->click();
        },
        false);
    EXPECT_FALSE(plan->EditObject(person));
    EXPECT_FALSE(guests->IsAlive());
    EXPECT_EQ(Steps(), before + 1);
    project->UndoRedo()->DoUndo();
    EXPECT_TRUE(guests->IsAlive());
}

TEST_F(TPersonEdit, APersonOfADeletedGroupReadsAndKeepsNone)
{
    TXQPersonGroup *group = AddGroup(QStringLiteral("Гости"));
    TXqPerson *person = AddPerson(QStringLiteral("Иван"), group);
    plan->DeleteObject(group);
    NextDialog<TfrmPerson>([](TfrmPerson &f) {
        EXPECT_EQ(f.cbGroup->count(), 1);
        EXPECT_EQ(f.cbGroup->currentText(), QStringLiteral("<Не задана>"));
    });
    // The person still holds the pointer to the deleted group when the dialog opens. Accepting
    // without a change replaces it with nullptr, as the only entry stands for no group.
    EXPECT_TRUE(plan->EditObject(person));
    EXPECT_EQ(person->PersonGroup(), nullptr);
}

TEST_F(TPersonEdit, SeveralPersonsTakeOnlyTheTickedRows)
{
    TXqPerson *a = AddPerson(QStringLiteral("А"));
    TXqPerson *b = AddPerson(QStringLiteral("Б"));
    // Different delays, so a dialog that wrote the unticked delay row to both persons would make
    // them equal and be caught.
    a->SetModelDelay(10);
    b->SetModelDelay(20);
    a->SetSquareProj(0.1);
    b->SetSquareProj(0.1);
    NextDialog<TfrmPerson>([](TfrmPerson &f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Свойства людей"));
        // Only the mobility row is ticked by the test; the area row has to become active through
        // the form's reaction to activated().
        f.cbdMMGroup->SetActive(true);
        f.cbdMMGroup->Ctrl()->setCurrentIndex(4);
        emit f.cbdMMGroup->Ctrl()->activated(4); // ticks the area row with the typical area
        EXPECT_TRUE(f.cedSqProj->Active());
        EXPECT_EQ(f.cedSqProj->Ctrl()->Value(), 0.96);
    });
    EXPECT_TRUE(plan->EditObjects(a, {a, b}));
    for (TXqPerson *p : {a, b}) {
        EXPECT_EQ(p->MMGroup(), 4);
        EXPECT_EQ(p->SquareProj(), 0.96);
    }
    EXPECT_EQ(a->ModelDelay(), 10);
    EXPECT_EQ(b->ModelDelay(), 20);
}

TEST_F(TPersonEdit, MultiPersonPlacementKeepsCountAndPlacement)
{
    TXqMultyPerson multy;
    OnNextModal(
        [](QWidget *w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Группа людей"));
            // Here the person form is a child of the modal window and not the window itself, so it
            // is searched for inside the window that OnNextModal finds.
            auto *f = w->findChild<TfrmPerson *>();
            ASSERT_NE(f, nullptr);
            EXPECT_FALSE(f->GroupPanel->isHidden());
            EXPECT_EQ(f->seCountPerson->minimum(), 1);
            f->seCountPerson->setValue(300);
            // The entries follow the enumerations checked below: 1 gives pptFloor and 2 gives
            // apmEven.
            f->cbPlaceType->setCurrentIndex(1);
            f->cbAllocMethod->setCurrentIndex(2);
            f->ceModelDelay->setText(QStringLiteral("15"));
            SaveShot(*w, QStringLiteral("multyperson.png"));
        },
        QStringLiteral("Принять"));
    // The buttons of this window read "Принять" and "Отменить", not "ОК" and "Отмена", and
    // OnNextModal needs the exact caption to accept it.
    EXPECT_TRUE(TfrmPerson::EditMultyPerson(model, &multy));
    EXPECT_EQ(multy.Count(), 300);
    EXPECT_EQ(multy.PlaceType(), pptFloor);
    EXPECT_EQ(multy.AllocMethod(), apmEven);
    // The delay typed into the form is stored in the base person, not in the placement object
    // itself.
    EXPECT_EQ(multy.BasePerson()->ModelDelay(), 15);

    OnNextModal([](QWidget *w) { w->findChild<TfrmPerson *>()->seCountPerson->setValue(5); },
                QStringLiteral("Отменить"));
    EXPECT_FALSE(TfrmPerson::EditMultyPerson(model, &multy));
    // The 5 typed before cancelling must not reach the object, which keeps the 300 accepted
    // earlier.
    EXPECT_EQ(multy.Count(), 300);
}
