// The floor, numbering and export commands through the main window: each reaches its procedure on
// the active model and the open project, and the floor manager edits a floor through the floor
// dialog registered for the plan's floors.
#include "ShellFixture.h"

#include "fire/ui/u_XQ_Proc.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "shell/ui/props/u_EtagParam.h"
#include "shell/ui/u_FloorManager.h"

#include <QAction>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

class TFloorCommands : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        Start();
        // The procedures' questions are answered Yes.
        prompts.Answer = [](const TRecordingPrompts::TPrompt &APrompt) {
            return (APrompt.Buttons & pbYes) != 0 ? pbYes : pbOk;
        };
    }
    // The texts of the boxes shown.
    QStringList Boxes() const { return prompts.Texts(); }
    void TearDown() override { TShellTest::TearDown(); }
    TFMScenario &Project() { return *Window().FireModelScenario(); }
    TFireModel *Active() { return Project().ActiveModel(); }
};

TEST_F(TFloorCommands, FloorsAreAddedManagedAndDeleted)
{
    ASSERT_NE(Active(), nullptr);
    ASSERT_EQ(Active()->FloorCount(), 1);
    Act("act_Shem_FloorDelete")->trigger();
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Вы не можете удалить единственный этаж!")});
    Act("act_Shem_FloorAdd")->trigger();
    EXPECT_EQ(Active()->FloorCount(), 2);
    EXPECT_EQ(Active()->ActiveFloor(), 1);

    // The manager renames the selected floor through the floor dialog.
    int managed = 0;
    prompts.OnRun<TfrmEtagParam>([](TfrmEtagParam &ADialog) {
        ADialog.edName->setText(QStringLiteral("Кровля"));
        return int(QDialog::Accepted);
    });
    prompts.OnRun<TFloorManagerForm>([&managed](TFloorManagerForm &AForm) {
        ++managed;
        EXPECT_EQ(AForm.SelectedFloor(), 1);
        AForm.btnEdit->click();
        EXPECT_EQ(AForm.lbFloors->item(1)->text(), QStringLiteral("Кровля"));
        return int(QDialog::Rejected);
    });
    Act("act_Shem_FloorEdit")->trigger();
    EXPECT_EQ(managed, 1);
    EXPECT_EQ(Active()->FloorName(1), QStringLiteral("Кровля"));

    prompts.Clear();
    Act("act_Shem_FloorDelete")->trigger();
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Вы действительно хотите удалить этаж: Кровля?")});
    EXPECT_EQ(Active()->FloorCount(), 1);
    EXPECT_EQ(Active()->ActiveFloor(), 0);
}

TEST_F(TFloorCommands, NumberingCalcPointsAndExport)
{
    Act("act_ViewOvindra")->trigger(); // the fire plan's commands
    Actions().UpdateActions();
    ASSERT_TRUE(Act("act_XQ_ReNumRooms")->isEnabled());
    Act("act_XQ_DelAllCalcPoints")->trigger();
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Отсутствуют расчетные точки!")});
    Act("act_XQ_ReNumRooms")->trigger();
    EXPECT_EQ(Boxes().last(), QStringLiteral("Присвоить помещениям в качестве имени порядковые номера?"));

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("этаж.png"));
    prompts.Files = [&name](const TRecordingPrompts::TPrompt &) { return QStringList{name}; };
    Act("act_ExpActiveFloor")->trigger();
    EXPECT_EQ(QImageReader(name).format(), QByteArray("png"));
    Act("act_ExpAllFloors")->trigger();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("этаж0.png"))));
}

} // namespace
