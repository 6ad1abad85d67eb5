// A report the user asked for is seen: the program's own wiring opens it with the desktop, and when
// the desktop has no program for it, keeps the file where the user can reach it and says where,
// with a button that opens its folder.
#include "ShellFixture.h"
#include "base/u_HostServices.h"

#include "base/FileUtils.h"
#include "base/u_ReportOpener.h"
#include "base/u_YV_GrTempFiles.h"
#include "common/FileSizeLimit.h"
#include "project/u_FireModel_Scenario.h"
#include "shell/ui/u_ReportShow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

namespace {

class TReportShowTest : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        // The box about the kept report is driven on the screen.
        prompts.RunShown<QMessageBox>();
        ASSERT_TRUE(projectDir.isValid());
        HostServices().OpenWithDesktop = [this](const QUrl &AUrl) {
            opened << AUrl;
            return desktopOpens;
        };
        Start();
        Actions().ModelScenario()->StoreSavedFileName(projectDir.filePath(QStringLiteral("Склад.fmt")));
    }
    void TearDown() override
    {
        HostServices().OpenWithDesktop = nullptr;
        TShellTest::TearDown();
    }

    static QString Write(const QString &AFileName, const QByteArray &ABytes)
    {
        QFile f(AFileName);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ABytes);
        return AFileName;
    }
    static QByteArray Read(const QString &AFileName)
    {
        QFile f(AFileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Opens a report as a report command does and answers the message with AButton; the text
    // shown, empty when no message came.
    QString Show(const QString &AFileName, const QString &AButton)
    {
        QString text;
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            text = box->text();
            answered = true;
            box->findChild<QPushButton *>(AButton)->click();
        });
        OpenReportFile(AFileName);
        if (!answered) // let the timer go by when no message was shown
            QApplication::processEvents();
        return text;
    }

    QTemporaryDir projectDir;
    QList<QUrl> opened;
    bool desktopOpens = false;
};

} // namespace

TEST_F(TReportShowTest, ATemporaryReportTheDesktopCannotOpenIsKeptBesideTheProjectAndItsFolderOpens)
{
    const QString temp = Write(TGrTemp::GetReportTempFileName(QStringLiteral("Отчет.rtf")), "{\\rtf1 zone}");
    const QString kept = projectDir.filePath(QStringLiteral("Отчет.rtf"));

    const QString text = Show(temp, QStringLiteral("btnOpenFolder"));

    EXPECT_EQ(Read(kept), QByteArray("{\\rtf1 zone}"));
    EXPECT_TRUE(text.contains(QStringLiteral("Отчет сохранен в папке проекта")));
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(kept))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("RTF")));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(temp), QUrl::fromLocalFile(projectDir.path())}));

    // A second report of the same name never overwrites the first one the user may have edited.
    opened.clear();
    const QString next = Write(TGrTemp::GetReportTempFileName(QStringLiteral("Отчет.rtf")), "{\\rtf1 flow}");
    const QString second = Show(next, QStringLiteral("btnClose"));
    EXPECT_EQ(Read(kept), QByteArray("{\\rtf1 zone}"));
    EXPECT_EQ(Read(projectDir.filePath(QStringLiteral("Отчет (2).rtf"))), QByteArray("{\\rtf1 flow}"));
    EXPECT_TRUE(
        second.contains(QDir::toNativeSeparators(projectDir.filePath(QStringLiteral("Отчет (2).rtf")))));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(next)}); // "Закрыть" opens no folder
}

TEST_F(TReportShowTest, AReportAlreadyBesideTheProjectStaysWhereItIsAndAnOpenedReportShowsNoMessage)
{
    const QString docx = Write(projectDir.filePath(QStringLiteral("Склад - отчет.docx")), "PK");
    const QString text = Show(docx, QStringLiteral("btnClose"));
    EXPECT_TRUE(text.contains(QStringLiteral("DOCX")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("Отчет сохранен в папке проекта:\n") + QDir::toNativeSeparators(docx)))
        << text.toStdString();
    EXPECT_EQ(QDir(projectDir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("Склад - отчет.docx")});

    desktopOpens = true;
    opened.clear();
    const QString temp = Write(TGrTemp::GetReportTempFileName(QStringLiteral("Отчет.rtf")), "{\\rtf1}");
    EXPECT_EQ(Show(temp, QStringLiteral("btnClose")), QString());
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(temp)});
    EXPECT_FALSE(QFile::exists(projectDir.filePath(QStringLiteral("Отчет.rtf"))));
}

// A report whose file is not there is told as not saved, never as kept, and the desktop is not
// asked to open it.
TEST_F(TReportShowTest, AMissingReportIsToldAsNotSaved)
{
    const QString missing = projectDir.filePath(QStringLiteral("Склад - отчет (6).docx"));
    prompts.Prompts.clear();
    EXPECT_EQ(Show(missing, QStringLiteral("btnClose")), QString());
    EXPECT_TRUE(opened.isEmpty());
    const QStringList texts = prompts.Texts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Отчет не сохранен"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QDir::toNativeSeparators(missing))) << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains(QStringLiteral("Отчет сохранен"))) << texts[0].toStdString();
}

// A report asked for in a window kept on top (the zone results window) is told of over that window,
// whether it was kept, is not there or could not be kept (the system's reason then): a box behind it
// would leave the user a window that no longer reacts.
TEST_F(TReportShowTest, EveryBoxOfAReportStandsOverTheWindowItWasAskedIn)
{
    QDialog results(&Window(), Qt::WindowStaysOnTopHint);
    const QString project = Actions().ModelScenario()->SavedFileName();

    // Kept beside the project: the box that says where.
    QPointer<QWidget> keptOver;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        keptOver = box->parentWidget();
        box->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    });
    ShowReportFile(Write(TGrTemp::GetReportTempFileName(QStringLiteral("Отчет.rtf")), "{\\rtf1 zone}"),
                   project, &results);
    EXPECT_EQ(keptOver.data(), &results);

    // Not there, and not kept: a file larger than the system lets the copy grow, as on a full disk.
    const QString big =
        Write(TGrTemp::GetReportTempFileName(QStringLiteral("Отчет.rtf")), QByteArray(256 * 1024, 'x'));
    const QString missing = projectDir.filePath(QStringLiteral("нет.rtf"));
    prompts.Clear();
    ShowReportFile(missing, project, &results);
    {
        const TFileSizeLimit limit(64 * 1024);
        ShowReportFile(big, project, &results);
    }
    const auto shown = prompts.OfKind(TRecordingPrompts::TPrompt::Message);
    ASSERT_EQ(shown.size(), 2u);
    for (const auto &box : shown) {
        EXPECT_EQ(box.Parent, &results) << box.Text.toStdString();
        EXPECT_EQ(box.Icon, TPromptIcon::Critical);
    }
    EXPECT_TRUE(shown[0].Text.contains(QDir::toNativeSeparators(missing))) << shown[0].Text.toStdString();
    EXPECT_TRUE(shown[1].Text.contains(
        QStringLiteral("не удалось сохранить в папке %1: %2")
            .arg(QDir::toNativeSeparators(projectDir.path()), FileWriteErrorText(EFBIG, projectDir.path()))))
        << shown[1].Text.toStdString();
    // Nothing of the copy is left beside the project.
    EXPECT_EQ(QDir(projectDir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Отчет.rtf")});
}

// The module takes its way of showing reports with it: a report opened later goes to the desktop
// alone.
TEST_F(TReportShowTest, TheWiringIsTheModules)
{
    EXPECT_TRUE(static_cast<bool>(HostServices().ShowReport));
    startup.reset();
    EXPECT_FALSE(static_cast<bool>(HostServices().ShowReport));
}
