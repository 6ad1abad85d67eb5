// The program's start-up installs the survey draft import, so a project opened in the program can
// load a draft archive instead of answering that the import is missing.
#include "base/u_Errors.h"
#include "common/RecordingPrompts.h"
#include "project/u_FireModel_Scenario.h"
#include "shell/ui/u_Startup.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(StartupDraft, StartUpInstallsTheDraftImport)
{
    SetProjectDraftFactory(nullptr);
    TRecordingPrompts prompts;
    InitApplication(*qApp);
    // The start-up installed the window's own prompts: the stand-in goes back over them.
    SetUserPrompts(&prompts);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TFMScenario project;
    QString message;
    try {
        // Not an archive: the import itself must refuse it, not the missing factory.
        project.LoadDraftModel(dir.filePath(QStringLiteral("нет.zip")));
    } catch (const EQvError &e) {
        message = e.message();
    }
    EXPECT_NE(message, QStringLiteral("Импорт чертежей обследования недоступен."));
    EXPECT_EQ(project.DraftModel(), nullptr);
    SetProjectDraftFactory(nullptr);
}
