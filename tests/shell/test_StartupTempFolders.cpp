// The program's start-up, as main() starts it, deletes the project folders that copies of the
// program killed before left in the temporary working folder, and keeps those of a copy that runs.
// The program runs in a process of its own (this test program started again), so that it can be
// killed as a user's program is.
#include "base/u_GlobalState.h"
#include "common/AppFolders.h"
#include "common/LockHolder.h"
#include "common/TestHelpers.h"
#include "shell/ui/u_Startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

const char ReportVariable[] = "QV_STARTUP_TEMP_REPORT";
const char StayVariable[] = "QV_STARTUP_TEMP_STAY";

// The temporary working folder as the program sees it: one line per entry, a folder with the
// marks (".txt" files) it holds, a lock file with the process number written in it.
QStringList Listing(const QString &ATempDir)
{
    QStringList lines;
    const QDir dir(ATempDir);
    for (const QFileInfo &entry : dir.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (entry.isDir()) {
            lines << entry.fileName() + QStringLiteral("/:") +
                         QDir(entry.filePath())
                             .entryList({QStringLiteral("*.txt")}, QDir::Files)
                             .join(QLatin1Char(' '));
        } else if (entry.fileName().endsWith(QLatin1String(".lock"))) {
            lines << entry.fileName() + QLatin1Char(' ') +
                         QString::fromUtf8(ReadTestFile(entry.filePath()).split('\n').value(0));
        } else {
            lines << entry.fileName();
        }
    }
    return lines;
}

// In the started process: the program's whole start-up and run; once its window shows, the
// listing goes to the report, and the window closes unless the program is to be killed.
[[noreturn]] void RunAsTheProgram()
{
    const QString report = qEnvironmentVariable(ReportVariable);
    const bool stay = qEnvironmentVariableIsSet(StayVariable);
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMainWindow *main = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("fm_Main") && widget->isVisible())
                main = qobject_cast<QMainWindow *>(widget);
        if (main == nullptr)
            return;
        poll.stop();
        WriteTestFile(report + QStringLiteral(".part"),
                      Listing(GetAppTempPath()).join(QLatin1Char('\n')).toUtf8());
        QFile::rename(report + QStringLiteral(".part"), report);
        if (!stay)
            main->close();
    });
    poll.start();
    const int rc = RunApplication(*qApp);
    std::fflush(nullptr);
    ::_exit(rc != 0 || testing::Test::HasFailure() ? 1 : 0);
}

class TProgramRun {
public:
    TProgramRun(const QString &AHome, const QString &AReport, bool AStay)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), AHome);
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), AHome + QStringLiteral("/run"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QString::fromLatin1(ReportVariable), AReport);
        if (AStay)
            environment.insert(QString::fromLatin1(StayVariable), QStringLiteral("1"));
        FProcess.setProcessEnvironment(environment);
        FProcess.setStandardOutputFile(AReport + QStringLiteral(".out"));
        FProcess.setStandardErrorFile(AReport + QStringLiteral(".err"));
        QFile::remove(AReport);
        FProcess.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=StartupTempFolders.*")});
        FReport = AReport;
    }
    ~TProgramRun()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    qint64 Pid() const { return FProcess.processId(); }
    // The listing the program wrote once its window showed; empty when it ended or took too long.
    QStringList WaitForListing()
    {
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(FReport)) {
            // The program may write it and end within one wait.
            if ((clock.elapsed() > 180000 || FProcess.waitForFinished(100)) && !QFileInfo::exists(FReport)) {
                ADD_FAILURE() << "the program wrote no listing:\n"
                              << ReadTestFile(FReport + QStringLiteral(".err")).toStdString();
                return {};
            }
        }
        return QString::fromUtf8(ReadTestFile(FReport)).split(QLatin1Char('\n'));
    }
    void Kill()
    {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    int WaitForExit()
    {
        EXPECT_TRUE(FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(180000));
        return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
    }

private:
    QProcess FProcess;
    QString FReport;
};

} // namespace

TEST(StartupTempFolders, AStartDeletesTheFoldersOfKilledCopiesAndKeepsThoseOfARunningOne)
{
    if (qEnvironmentVariableIsSet(ReportVariable))
        RunAsTheProgram();

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    RedirectAppFolders(home.path());
    const QString temp = GetAppTempPath();
    RedirectAppFolders(QString());
    const QString report = home.filePath(QStringLiteral("listing.txt"));

    // A copy killed while it ran, a folder without any lock, and a copy that runs.
    TLockHolder(temp + QStringLiteral("tmp_Project_0.lock")).Kill();
    WriteTestFile(temp + QStringLiteral("tmp_Project_0/killed.txt"), "x");
    WriteTestFile(temp + QStringLiteral("tmp_Project_1/unmarked.txt"), "x");
    TLockHolder running(temp + QStringLiteral("tmp_Project_2.lock"));
    ASSERT_TRUE(running.Locked());
    WriteTestFile(temp + QStringLiteral("tmp_Project_2/live.txt"), "x");
    const QString runningLock = QStringLiteral("tmp_Project_2.lock %1").arg(running.Pid());

    {
        TProgramRun program(home.path(), report, true);
        // The program took the first free number for its own project.
        EXPECT_EQ(program.WaitForListing(),
                  (QStringList{QStringLiteral("tmp_Project_0/:"),
                               QStringLiteral("tmp_Project_0.lock %1").arg(program.Pid()),
                               QStringLiteral("tmp_Project_2/:live.txt"), runningLock}));
        // Killed, it leaves its folder behind as well.
        WriteTestFile(temp + QStringLiteral("tmp_Project_0/session.txt"), "x");
        program.Kill();
    }
    ASSERT_TRUE(QFileInfo::exists(temp + QStringLiteral("tmp_Project_0/session.txt")));

    TProgramRun again(home.path(), report, false);
    EXPECT_EQ(again.WaitForListing(), (QStringList{QStringLiteral("tmp_Project_0/:"),
                                                   QStringLiteral("tmp_Project_0.lock %1").arg(again.Pid()),
                                                   QStringLiteral("tmp_Project_2/:live.txt"), runningLock}));
    EXPECT_EQ(again.WaitForExit(), 0) << ReadTestFile(report + QStringLiteral(".err")).toStdString();
    // Closed as usual, the program takes its own folder away.
    EXPECT_EQ(Listing(temp), (QStringList{QStringLiteral("tmp_Project_2/:live.txt"), runningLock}));
}
