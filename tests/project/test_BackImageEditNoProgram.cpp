// "Открыть на изменение" with no program on the desktop for the picture: the user is told so, as
// for a report that cannot be opened, and is pointed to the other button; nothing is watched.
#include "base/u_Version.h"
#include "common/HostServicesScope.h"
#include "common/RecordingPrompts.h"
#include "plan/u_BackImageList.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_BackImageEditForm.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

TEST(BackImageEditNoProgram, TheUserIsToldThatNoProgramOpensThePictureAndWhatToDo)
{
    QTemporaryDir dir;
    auto project = std::make_unique<TFMScenario>(nullptr, dir.path());
    project->New();
    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(qRgb(255, 0, 0));
    project->BackImages()->SetImage(0, picture);

    THostServicesScope host;
    int asked = 0;
    HostServices().OpenWithDesktop = [&asked](const QUrl &) {
        ++asked;
        return false; // no program for the file
    };
    TRecordingPrompts prompts;
    bool watching = true;
    prompts.OnRun<TBackImageEditForm>([&](TBackImageEditForm &AForm) {
        AForm.EditButton()->click();
        watching = AForm.TimerUpdate()->isActive();
        return int(QDialog::Rejected);
    });
    TBackImageEditForm::Execute(nullptr, project->BaseModel(), -1);

    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(watching);
    const auto messages = prompts.OfKind(TRecordingPrompts::TPrompt::Message);
    ASSERT_EQ(messages.size(), 1u) << prompts.Joined().toStdString();
    EXPECT_EQ(messages[0].Caption, QvApplicationTitle());
    EXPECT_TRUE(messages[0].Text.startsWith(
        QStringLiteral("Не найдена программа для изменения файлов BMP, поэтому изображение не открыто.")))
        << messages[0].Text.toStdString();
    EXPECT_TRUE(messages[0].Text.contains(QStringLiteral("«Открыть с помощью ...»")))
        << messages[0].Text.toStdString();
}
