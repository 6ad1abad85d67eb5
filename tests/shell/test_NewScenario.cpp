// The new-scenario dialog on a real project, alone and behind the shell's add-scenario command.
#include "base/u_GlobalState.h"
#include "common/AppFolders.h"
#include "common/RecordingPrompts.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "risk/ui/fNewScenario.h"
#include "risk/ui/uRiskEditorKit.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_ShellDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the new-scenario dialog on a real project without a modal loop: Prompts.Run gets a closure
// that works the widgets and returns the dialog result. Each test starts from a project made by
// New in a temporary folder, sets the closure with OnRun, and only then opens the dialog, directly
// through OpenModal or through the shell's AddScenario. The members are destroyed in reverse
// order, so the project goes before the folder it was given, and the prompts go last.
class TNewScenarioTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Base.isValid());
        // Comes before the project is built, so that folders it looks up while being made are
        // already the temporary ones.
        RedirectAppFolders(Base.path());
        Project = std::make_unique<TFMScenario>(nullptr, Base.path() + QStringLiteral("/tmp"));
        Project->New();
    }

    void AddModel(const QString &AName)
    {
        TFireModel *model = Project->AddNewModel(0, false, -1, -1);
        model->SetID(Project->ModelList()->AddID(0));
        model->SetName1(AName);
    }
    // Runs the dialog with AAct in place of the modal loop.
    void OnRun(std::function<int(TfrmNewScenario &)> AAct)
    {
        // The cast is to a reference, so another dialog throws std::bad_cast instead of being
        // driven as this one.
        Prompts.Run = [AAct](QDialog &ADialog) { return AAct(dynamic_cast<TfrmNewScenario &>(ADialog)); };
    }

    TRecordingPrompts Prompts;
    QTemporaryDir Base;
    std::unique_ptr<TFMScenario> Project;
};

} // namespace

TEST_F(TNewScenarioTest, ListsEveryModelAndReturnsTheChoiceEvenOnCancel)
{
    // The indices start at -1 and the name with a text, so a cancelled OpenModal that left its
    // arguments alone would fail the checks below.
    int evac = -1, fire = -1;
    QString name = QStringLiteral("старое");
    int entries = 0;
    OnRun([&entries](TfrmNewScenario &ADialog) {
        EXPECT_EQ(ADialog.windowTitle(), QStringLiteral("Новый сценарий"));
        EXPECT_EQ(ADialog.edName->placeholderText(), QStringLiteral("<По умолчанию>"));
        entries = ADialog.cbFire->count();
        EXPECT_EQ(ADialog.cbEvac->count(), entries);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(TfrmNewScenario::OpenModal(Project.get(), evac, fire, name));
    EXPECT_EQ(entries, 1); // the base model alone
    EXPECT_EQ(evac, 0);
    EXPECT_EQ(fire, 0);
    EXPECT_TRUE(name.isEmpty());

    AddModel(QStringLiteral("Пожар в зале"));
    OnRun([](TfrmNewScenario &ADialog) {
        EXPECT_EQ(ADialog.cbFire->count(), 2);
        EXPECT_TRUE(ADialog.cbFire->itemText(1).endsWith(QStringLiteral("Пожар в зале")));
        // Only the fire list is moved: fire must come back as 1 and evac as 0, which tells the two
        // results apart.
        ADialog.cbFire->setCurrentIndex(1);
        QTest::keyClicks(ADialog.edName, QStringLiteral("Draft"));
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(TfrmNewScenario::OpenModal(Project.get(), evac, fire, name));
    EXPECT_EQ(fire, 1);
    EXPECT_EQ(evac, 0);
    EXPECT_EQ(name, QStringLiteral("Draft"));
}

TEST_F(TNewScenarioTest, ShortNameStopsAtTwentyFiveCharacters)
{
    // All 26 letters, one more than the limit in the test's name, so the typed z must be lost.
    const QString typed = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    int evac = -1, fire = -1;
    QString name;
    OnRun([&typed](TfrmNewScenario &ADialog) {
        QTest::keyClicks(ADialog.edName, typed);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(TfrmNewScenario::OpenModal(Project.get(), evac, fire, name));
    EXPECT_EQ(name, typed.left(TfrmNewScenario::kMaxNameLength));
}

TEST_F(TNewScenarioTest, ShellCommandAddsTheScenarioFromTheDialog)
{
    AddModel(QStringLiteral("Первый"));
    TWidgetShellDialogs dialogs;
    TProjectCommands commands(Project.get(), &dialogs);
    OnRun([](TfrmNewScenario &ADialog) {
        ADialog.cbFire->setCurrentIndex(1);
        ADialog.edName->setText(QStringLiteral("Второй"));
        return int(QDialog::Accepted);
    });
    commands.AddScenario();
    // The base model is 0, the added one 1 and the dialog's scenario 2, which also becomes the
    // active one.
    ASSERT_EQ(Project->Count(), 3);
    EXPECT_EQ(Project->GetModel(2)->GetName(), QStringLiteral("Второй"));
    EXPECT_EQ(Project->ActiveModelIndex(), 2);
    EXPECT_TRUE(Project->NeedSave());

    // Cancelled: nothing is added.
    OnRun([](TfrmNewScenario &) { return int(QDialog::Rejected); });
    commands.AddScenario();
    EXPECT_EQ(Project->Count(), 3);
}
