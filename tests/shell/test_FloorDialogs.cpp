// The floor dialog and the floor manager through their real widgets: the stored name and the
// first-floor mark, the manager's enabling rules, its drawing of excluded and underground floors,
// and its commands on every model of a project.
#include "base/u_Floors.h"
#include "common/RecordingPrompts.h"
#include "fire/ui/u_XQ_Proc.h"
#include "plan/u_GraphicXQ.h"
#include "project/ProjectFakes.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "shell/WiringSlots.h"
#include "shell/ui/props/u_EtagParam.h"
#include "shell/ui/u_FloorManager.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the floor dialog on bare floor lists and the floor manager form on a project that holds a
// base model and a scenario. A TRecordingPrompts object stands in for the user: it runs a callback
// when a dialog of the hooked type opens and takes the returned number as that dialog's result.
// The hook scope must therefore exist before TfrmEtagParam::Edit is called, while Change and
// Result may be altered between calls, because the callback reads them afresh each time. The
// manager tests share a fixture that builds its project, question and list of box texts anew for
// each test.
struct TEtagHookScope {
    std::function<void(TfrmEtagParam &)> Change;
    int Result = QDialog::Accepted;
    QString Caption;
    TRecordingPrompts Prompts;
    // The callback captures this, so the scope must stay where it was built. Prompts is declared
    // last and is destroyed first, before the fields its callback uses.
    TEtagHookScope()
    {
        Prompts.OnRun<TfrmEtagParam>([this](TfrmEtagParam &ADialog) {
            Caption = ADialog.windowTitle();
            // An empty Change leaves the dialog as it opened; calling an empty std::function would
            // throw.
            if (Change)
                Change(ADialog);
            return Result;
        });
    }
};

TEST(TfrmEtagParam, AcceptedUnchangedStoresTheShownDefaultName)
{
    TFloorList floors(true);
    floors.Add(std::make_unique<TFloor>());
    floors.Add(std::make_unique<TFloor>());
    const QString shown = floors.GetItem(1)->GetName();
    // With nothing stored GetName still returns a text, so shown is a default. Only then does the
    // equality after the edit prove that accepting an untouched dialog stores that default.
    ASSERT_TRUE(floors.GetItem(1)->StoredName().isEmpty());
    ASSERT_FALSE(shown.isEmpty());
    TEtagHookScope hook;
    EXPECT_TRUE(TfrmEtagParam::Edit(&floors, 1));
    // The caption counts from one and Edit from zero, so index 1 gives number 2.
    EXPECT_EQ(hook.Caption, QStringLiteral("Этаж № 2"));
    EXPECT_EQ(floors.GetItem(1)->StoredName(), shown);

    // Cancelled: nothing is stored.
    hook.Result = QDialog::Rejected;
    // Floor 0 is used because floor 1 already has a stored name from the accepted edit.
    hook.Change = [](TfrmEtagParam &d) { d.edName->setText(QStringLiteral("Чердак")); };
    EXPECT_FALSE(TfrmEtagParam::Edit(&floors, 0));
    EXPECT_TRUE(floors.GetItem(0)->StoredName().isEmpty());
    EXPECT_FALSE(TfrmEtagParam::Edit(&floors, 2)); // no such floor
}

TEST(TfrmEtagParam, FirstFloorMark)
{
    const struct {
        const char *what;
        int edited;
        bool checked;
        int first; // afterwards
    } cases[] = {
        {"unchecked on the first floor: the lowest becomes first", 1, false, 0},
        {"unchecked on another floor: the mark stays", 2, false, 1},
        {"checked on another floor: the mark moves", 2, true, 2},
        {"checked on the first floor", 1, true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each case, or a mark moved by one case would carry into the next.
        TFloorList floors(true);
        for (int i = 0; i < 3; ++i)
            floors.Add(std::make_unique<TFloor>());
        // The middle floor holds the mark, so a mark falling to the lowest floor (0) can be told
        // from one moving to the edited floor (2).
        floors.SetFirst(1);
        TEtagHookScope hook;
        bool shownChecked = false;
        hook.Change = [&](TfrmEtagParam &d) {
            // Read before setChecked overwrites the state the dialog opened with.
            shownChecked = d.cbFirst->isChecked();
            d.cbFirst->setChecked(c.checked);
        };
        ASSERT_TRUE(TfrmEtagParam::Edit(&floors, c.edited));
        EXPECT_EQ(shownChecked, c.edited == 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(floors.IsFirst(i), i == c.first) << i;
        // Floors below the first one count as underground: with the mark on 1 or 2 floor 0 is
        // underground, with the mark on 0 it is not.
        EXPECT_EQ(floors.IsUnderground(0), c.first > 0);
    }
}

TEST(TfrmEtagParam, KeysAcceptAndCancel)
{
    for (const auto &[modifiers, key, result] :
         {std::tuple{Qt::ControlModifier, Qt::Key_Return, int(QDialog::Accepted)},
          std::tuple{Qt::NoModifier, Qt::Key_Escape, int(QDialog::Rejected)}}) {
        TfrmEtagParam dialog;
        // A new dialog's result is 0, the same as Rejected, so without -1 the Escape case would
        // pass even if the key did nothing.
        dialog.setResult(-1);
        QTest::keyClick(&dialog, key, modifiers);
        EXPECT_EQ(dialog.result(), result);
    }
    TfrmEtagParam dialog;
    EXPECT_TRUE(dialog.btnOk->isDefault());
    EXPECT_GE(dialog.width(), 300);
    EXPECT_GE(dialog.height(), 140);
}

// Members are destroyed from the bottom up: Prompts goes while the Boxes it fills still exist, and
// the project goes before the question it points to and the directory it was given.
class TFloorManagerTest : public ::testing::Test {
protected:
    // Declared first: the hooks the test filled are put back last.
    TWiringRestore Wiring;
    QTemporaryDir Dir;
    TFakeQuestion Question;
    std::unique_ptr<TFMScenario> Project;
    QStringList Boxes;
    TRecordingPrompts Prompts;

    TFloorManagerTest()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->SetOnModelBeforeChange(&Question);
        Project->New();
        Project->AddNewModel(0, true, -1, -1);
        Project->StoreActiveModelIndex(0);
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message ||
                APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Boxes << APrompt.Text;
        };
        // Buttons is a bit mask: a box that offers Yes gets Yes, any other gets OK, so deletions
        // are confirmed.
        Prompts.Answer = [](const TRecordingPrompts::TPrompt &APrompt) {
            return (APrompt.Buttons & pbYes) != 0 ? pbYes : pbOk;
        };
    }

    TFireModel *Base() { return Project->BaseModel(); }
    TFireModel *Scenario() { return Project->GetModel(1); }

    // "+" enabled, "-" disabled: add, delete, edit, up, down, activate, in/out.
    static QString Enabling(TFloorManagerForm &AForm)
    {
        QString s;
        // The order here fixes the positions in the string: "+-+---+" means that add, edit and
        // in/out are enabled.
        for (QPushButton *b : {AForm.btnAdd, AForm.btnDelete, AForm.btnEdit, AForm.btnUp, AForm.btnDown,
                               AForm.btnActivate, AForm.btnInCalc})
            s += b->isEnabled() ? QLatin1Char('+') : QLatin1Char('-');
        return s;
    }
};

TEST_F(TFloorManagerTest, EnablingFollowsTheModelAndTheSelection)
{
    {
        TFloorManagerForm one(nullptr, Base(), Project.get());
        one.SelectFloor(0);
        EXPECT_EQ(Enabling(one), QStringLiteral("+-+---+")); // the only floor, already active
    }
    AddFloor(Base());
    AddFloor(Base());
    ASSERT_EQ(Base()->ActiveFloor(), 2);
    // In the base model Down is off on the bottom floor, and Up and Activate are off on floor 2,
    // which is both top and active, giving "+++-+-+". A scenario offers only Activate and in/out,
    // and both need a selection.
    const struct {
        bool scenario;
        int selected;
        const char *enabling;
    } cases[] = {
        {false, -1, "+------"}, {false, 0, "++++-++"}, {false, 1, "+++++++"},
        {false, 2, "+++-+-+"},  {true, 0, "-----++"},  {true, -1, "-------"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.scenario << ' ' << c.selected);
        TFireModel *model = c.scenario ? Scenario() : Base();
        model->SetActiveFloor(2);
        TFloorManagerForm form(nullptr, model, Project.get());
        ASSERT_EQ(form.lbFloors->count(), 3);
        form.SelectFloor(c.selected);
        EXPECT_EQ(Enabling(form), QLatin1String(c.enabling));
    }
}

TEST_F(TFloorManagerTest, ExcludedAndUndergroundFloorsAreMarked)
{
    AddFloor(Base());
    // Floor 0 falls below the first one and floor 1 is excluded, so the two marks are checked on
    // different rows.
    Base()->FloorList()->SetFirst(1);
    Base()->Ovindra()->SetInCalcFloor(1, false);
    Base()->SetActiveFloor(0);
    TFloorManagerForm form(nullptr, Base(), Project.get());
    form.resize(400, 300);
    form.SelectFloor(1);
    // The button names what a click would do, not the present state.
    EXPECT_EQ(form.btnInCalc->text(), QStringLiteral("Включить в расчёты"));
    form.SelectFloor(0);
    EXPECT_EQ(form.btnInCalc->text(), QStringLiteral("Исключить из расчётов"));

    const QListWidgetItem *low = form.lbFloors->item(0), *high = form.lbFloors->item(1);
    EXPECT_TRUE(low->data(TFloorManagerForm::UndergroundRole).toBool());
    EXPECT_FALSE(high->data(TFloorManagerForm::UndergroundRole).toBool());
    EXPECT_TRUE(low->data(TFloorManagerForm::ActiveRole).toBool());
    EXPECT_EQ(form.lbFloors->visualItemRect(high).height(), 18);

    // The excluded floor on grey, the included one on the window colour.
    form.lbFloors->clearSelection();
    const QImage picture = form.lbFloors->viewport()->grab().toImage();
    const auto background = [&](const QListWidgetItem *AItem) {
        const QRect r = form.lbFloors->visualItemRect(AItem);
        // The sample lies near the lower edge, away from the text: an 18 pixel row starting at 0
        // has bottom 17 and is read at 16.
        return QColor(picture.pixel(r.center().x(), r.bottom() - 1));
    };
    EXPECT_EQ(background(high), QColor(Qt::gray));
    EXPECT_EQ(background(low), form.lbFloors->palette().color(QPalette::Base));

    // Including it again goes through the before-change question.
    form.SelectFloor(1);
    // The refused attempt runs while the floor is still excluded, so an unchanged value shows that
    // the answer blocked the change.
    Question.Allow = false;
    form.InCalcClick();
    EXPECT_FALSE(Base()->Ovindra()->GetInCalcFloor(1, 1));
    Question.Allow = true;
    form.InCalcClick();
    EXPECT_TRUE(Base()->Ovindra()->GetInCalcFloor(1, 1));
    EXPECT_EQ(form.btnInCalc->text(), QStringLiteral("Исключить из расчётов"));
}

TEST_F(TFloorManagerTest, CommandsChangeEveryModel)
{
    TFloorManagerForm form(nullptr, Base(), Project.get());
    form.btnAdd->click();
    form.btnAdd->click();
    ASSERT_EQ(form.lbFloors->count(), 3);
    EXPECT_EQ(form.SelectedFloor(), 2);
    // The form was given the base model, yet the scenario grew as well.
    EXPECT_EQ(Scenario()->FloorCount(), 3);

    // The pointer identifies the floor while its index goes from 0 to 1 and back.
    TFloor *lowest = Base()->FloorList()->GetItem(0);
    form.SelectFloor(0);
    form.btnUp->click();
    EXPECT_EQ(Base()->FloorList()->GetItem(1), lowest);
    EXPECT_EQ(form.SelectedFloor(), 1);
    form.btnDown->click();
    EXPECT_EQ(Base()->FloorList()->GetItem(0), lowest);

    form.SelectFloor(0);
    form.btnActivate->click();
    EXPECT_EQ(Base()->ActiveFloor(), 0);
    EXPECT_TRUE(form.lbFloors->item(0)->data(TFloorManagerForm::ActiveRole).toBool());

    form.SelectFloor(1);
    form.btnDelete->click();
    EXPECT_EQ(form.lbFloors->count(), 2);
    EXPECT_EQ(form.SelectedFloor(), -1);
    for (int i = -1; i < Project->Count(); ++i)
        EXPECT_EQ(Project->GetModel(i)->FloorCount(), 2) << i;
    // The deletion asks once for all models, and adding, moving and activating ask nothing.
    ASSERT_EQ(Boxes.size(), 1) << Boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Вы действительно хотите удалить этаж: ")));
}

} // namespace
