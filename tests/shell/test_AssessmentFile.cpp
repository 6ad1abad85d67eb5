// The assessment travels with the project: the main window gives every new or opened project its
// assessment, saving writes the assessment file into the package and opening reads it back.
#include "ShellFixture.h"

#include "common/RecordingPrompts.h"
#include "project/u_FireModel_Scenario.h"
#include "risk/uGeneralProject.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"
#include "shell/u_ProjectCommands.h"

#include <QFile>
#include <QFileInfo>

namespace {
class TAssessmentDialogs : public IShellDialogs {
public:
    // The questions and messages of the commands, while the fake lives.
    TRecordingPrompts Prompts;
    TAssessmentDialogs()
    {
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message ||
                APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Said << APrompt.Text;
        };
        Prompts.Answer = [](const TRecordingPrompts::TPrompt &) { return pbNo; };
        Prompts.AnswerProjectFiles(&SaveName, nullptr);
    }
    QStringList Said;
    QString SaveName;
    bool NewScenario(TFMScenario &, int &, int &, QString &) override { return false; }
    int GridMessageDlg(const QString &, const QStringList &) override { return -1; }
    bool ModalActive() override { return false; }
};

class TAssessmentFile : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        TActions_DataModule::SetShellDialogs(&dialogs);
    }
    void TearDown() override
    {
        TShellTest::TearDown();
        TActions_DataModule::SetShellDialogs(nullptr);
    }
    TFMScenario &Project() { return *Window().FireModelScenario(); }
    TProjectCommands &Commands() { return *Actions().ProjectCommands(); }
    TGeneralProject *Report() { return dynamic_cast<TGeneralProject *>(Commands().Report()); }
    TAssessmentDialogs dialogs;
};
} // namespace

TEST_F(TAssessmentFile, OpenSaveAndReopenKeepTheAssessment)
{
    Start();
    ASSERT_NE(Report(), nullptr) << "the started project has its assessment";
    Project().AddNewModel(0, true, -1, -1);
    Report()->SyncData(true);
    ASSERT_EQ(Report()->ScenarioList().Count(), 1);
    Report()->ObjectName = QStringLiteral("Цех № 3");
    Report()->GroupList().Add()->Name = QStringLiteral("Смена");
    Report()->ScenarioList().GetItem(0)->FireSite = QStringLiteral("Склад сырья");

    dialogs.SaveName = base.path() + QStringLiteral("/Цех.fmt");
    Act("act_FileSave1")->trigger();
    ASSERT_TRUE(Actions().ProjectCommands()->WaitForSave()); // written on its worker
    ASSERT_TRUE(QFileInfo::exists(dialogs.SaveName));

    Act("act_FileNew")->trigger();
    ASSERT_NE(Report(), nullptr);
    EXPECT_TRUE(Report()->ObjectName.isEmpty()) << "a new project has a new assessment";

    ASSERT_TRUE(Commands().OpenProject(dialogs.SaveName));
    ASSERT_NE(Report(), nullptr);
    EXPECT_EQ(Report()->ObjectName, QStringLiteral("Цех № 3"));
    ASSERT_EQ(Report()->GroupList().Count(), 1);
    EXPECT_EQ(Report()->GroupList().Items(0)->Name, QStringLiteral("Смена"));
    ASSERT_EQ(Report()->ScenarioList().Count(), 1);
    EXPECT_EQ(Report()->ScenarioList().GetItem(0)->FireModel(), Project().GetModel(1)) << "synchronised";
    EXPECT_EQ(Report()->ScenarioList().GetItem(0)->FireSite, QStringLiteral("Склад сырья"));

    // "Сохранить" writes the changed assessment again, and it comes back once more.
    Report()->ObjectName = QStringLiteral("Цех № 4");
    Act("act_FileSave1")->trigger();
    ASSERT_TRUE(Actions().ProjectCommands()->WaitForSave()); // written on its worker
    ASSERT_TRUE(Commands().OpenProject(dialogs.SaveName));
    EXPECT_EQ(Report()->ObjectName, QStringLiteral("Цех № 4"));
    EXPECT_TRUE(dialogs.Said.isEmpty()) << dialogs.Said.join('\n').toStdString();
}

TEST_F(TAssessmentFile, ADamagedAssessmentFileOpensTheProjectWithAnEmptyAssessment)
{
    Start();
    Project().AddNewModel(0, true, -1, -1);
    // A package whose assessment file is damaged: nothing rewrites it before packing.
    Commands().SetReport(nullptr);
    QDir().mkpath(Commands().ResultPath());
    {
        QFile file(Commands().ReportFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?><Root><ObjectName>обрыв");
    }
    dialogs.SaveName = base.path() + QStringLiteral("/Повреждён.fmt");
    Act("act_FileSave1")->trigger();
    ASSERT_TRUE(Actions().ProjectCommands()->WaitForSave()); // written on its worker
    ASSERT_TRUE(QFileInfo::exists(dialogs.SaveName));

    ASSERT_TRUE(Commands().OpenProject(dialogs.SaveName));
    ASSERT_EQ(dialogs.Said.size(), 1);
    EXPECT_TRUE(dialogs.Said[0].startsWith(QStringLiteral("Файл \"")) &&
                dialogs.Said[0].contains(QStringLiteral("Report.cmrep\" повреждён: ")))
        << dialogs.Said[0].toStdString();
    ASSERT_NE(Report(), nullptr);
    EXPECT_TRUE(Report()->ObjectName.isEmpty());
    EXPECT_EQ(Report()->ScenarioList().Count(), 1) << "synchronised to the models";
    EXPECT_TRUE(QFileInfo::exists(Commands().ReportFileName())) << "the damaged file stays";
}
