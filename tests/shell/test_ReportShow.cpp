// A report the user asked for is seen: the program's own wiring opens it with the desktop, and when
// the desktop has no program for it, keeps the file where the user can reach it and says where,
// with a button that opens its folder.
#include "ShellFixture.h"
#include "base/u_HostServices.h"

#include "base/u_ReportOpener.h"
#include "base/u_YV_GrTempFiles.h"
#include "project/u_FireModel_Scenario.h"
#include "shell/ui/u_ReportShow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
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

// The module takes its way of showing reports with it: a report opened later goes to the desktop
// alone.
TEST_F(TReportShowTest, TheWiringIsTheModules)
{
    EXPECT_TRUE(static_cast<bool>(HostServices().ShowReport));
    startup.reset();
    EXPECT_FALSE(static_cast<bool>(HostServices().ShowReport));
}
