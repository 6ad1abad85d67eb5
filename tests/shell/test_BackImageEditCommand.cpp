// "Редактировать изображение подложки" as the program wires it: the variant's command opens the
// picture editor window over the active floor's picture, and the picture saved in the outside
// program comes back as that floor's background.
#include "ShellFixture.h"
#include "base/u_HostServices.h"

#include "plan/u_BackImageList.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ModelCommands.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_BackImageEditForm.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QUrl>

namespace {

class TBackImageEditCommand : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        Start();
        HostServices().OpenWithDesktop = [this](const QUrl &AUrl) {
            edited = AUrl.toLocalFile();
            return true;
        };
        // The user saves a blue picture in the outside editor and accepts.
        prompts.OnRun<TBackImageEditForm>([this](TBackImageEditForm &AForm) {
            ++editorRuns;
            AForm.EditButton()->click();
            opened = QImage(edited).size();
            QImage blue(12, 9, QImage::Format_RGB32);
            blue.fill(qRgb(0, 0, 255));
            EXPECT_TRUE(blue.save(edited, "BMP"));
            QFile file(edited);
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            file.setFileTime(QDateTime::currentDateTime().addSecs(3), QFileDevice::FileModificationTime);
            return int(QDialog::Accepted);
        });
    }

    TFMScenario &Project() { return *Window().FireModelScenario(); }

    QString edited;
    // The size of the picture the outside editor was given.
    QSize opened;
    int editorRuns = 0;
};

} // namespace

TEST_F(TBackImageEditCommand, TheEditedPictureBecomesTheActiveFloorsBackground)
{
    TFireModel &model = *Project().BaseModel();
    TModelCommands(model).DoAddFloor();
    ASSERT_EQ(model.FloorCount(), 2);
    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    Project().BackImages()->SetImage(0, red);
    Project().BackImages()->SetImage(1, red.scaled(10, 7));
    model.SetActiveFloor(1);

    QAction *command = Act("act_Shem_BackImageEdit");
    command->setEnabled(true);
    command->trigger();
    EXPECT_EQ(editorRuns, 1);
    EXPECT_EQ(opened, QSize(10, 7)) << "the active floor's picture is edited";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    const std::unique_ptr<QImage> active = Project().BackImages()->GetImage(1);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->size(), QSize(12, 9));
    EXPECT_EQ(active->pixel(5, 5), qRgb(0, 0, 255));
    const std::unique_ptr<QImage> other = Project().BackImages()->GetImage(0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->size(), QSize(8, 6)) << "the other floor keeps its picture";

    // The variant's command itself, on the first floor.
    model.SetActiveFloor(0);
    TModelCommands(model).DoBackImageEdit();
    EXPECT_EQ(editorRuns, 2);
    EXPECT_EQ(opened, QSize(8, 6));
    EXPECT_EQ(Project().BackImages()->GetImage(0)->size(), QSize(12, 9));
}
