// The zone runs of a large project as the user meets them: «Расчет времени ОФП для всех сценариев»
// on the 500-room building of the zone benchmarks (ten scenarios of 3,000,001 steps), then Ctrl+N
// and «Да» while the runs are starting: the window answers all the while and the project closes at
// once. On the 5,000-room building (QV_WALK_LARGE_PROJECT=1: several gigabytes, minutes) the runs
// that do not fit the memory budget beside the others wait their turn, the tree and their windows
// say so; QV_WALK_SCREENSHOTS=folder keeps pictures of the screen at each step (run under
// xvfb-run with QT_QPA_PLATFORM=xcb to see the windows as the user does).
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"
#include "base/u_RunMemory.h"
#include "fire/ZoneBuildingProject.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

using namespace Acceptance;
using namespace WalkSteps;

namespace {

const QString ZoneRunWindowTitle = QStringLiteral("расчет времени ОФП");

QList<QWidget *> RunWindows()
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().contains(ZoneRunWindowTitle))
            windows << w;
    return windows;
}

int TreeNodesWith(const QString &AText)
{
    int count = 0;
    for (const QString &text : TreeTexts())
        if (text.contains(AText))
            ++count;
    return count;
}

// A picture of the whole screen, when the walk is asked to keep them.
void Screenshot(const QString &AName)
{
    const QString folder = qEnvironmentVariable("QV_WALK_SCREENSHOTS");
    if (folder.isEmpty() || QGuiApplication::primaryScreen() == nullptr)
        return;
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QDir(folder).filePath(AName + QStringLiteral(".png")));
}

// Measures how long the window's thread goes without answering: a timer that should tick every
// 20 ms notes the longest gap between its ticks.
struct TAnswerProbe {
    QTimer Timer;
    QElapsedTimer Since;
    qint64 Longest = 0;
    TAnswerProbe()
    {
        Timer.setInterval(20);
        QObject::connect(&Timer, &QTimer::timeout, [this] { Longest = std::max(Longest, Since.restart()); });
        Since.start();
        Timer.start();
    }
};

class TZoneRunWalk : public TUserWalk {
protected:
    // Opens the building of AFloors floors of 500 rooms with ten scenarios, written for the user.
    void OpenBuilding(int AFloors, const QString &AFile)
    {
        Step(QStringLiteral("открыть проект здания: %1 помещений, 10 сценариев").arg(AFloors * 500), [&] {
            {
                TZoneBuildingProject building(AFloors, 25, 20, 10, 300, 0.0001, AFile);
                ASSERT_TRUE(QFileInfo::exists(AFile));
            }
            Answer(QStringLiteral("Откр"), FileName(AFile));
            ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
            ASSERT_TRUE(WaitFor([] { return TreeItem(QStringLiteral("Сценарий 10")) != nullptr; }, 120000))
                << TreeTexts().join(QStringLiteral(" / ")).toStdString();
            Screenshot(QStringLiteral("1-открыт"));
        });
    }

    // «Расчет времени ОФП для всех сценариев»: the runs start one after another, the window
    // answering between them; the longest it did not answer, in ms.
    qint64 StartAll()
    {
        qint64 held = -1;
        Step(QStringLiteral("«Расчет времени ОФП для всех сценариев»"), [&] {
            TAnswerProbe probe;
            ASSERT_TRUE(MenuCommand(
                {QStringLiteral("Проект"), QStringLiteral("Расчет времени ОФП для всех сценариев")}));
            ASSERT_TRUE(WaitFor([] { return RunWindows().size() == 10; }, 120000))
                << "окон хода расчета: " << RunWindows().size();
            held = probe.Longest;
            // One start of a 500-room run takes the window's thread some 40 ms (qv_bench
            // BM_ZoneRunHeld), up to a second in a sanitized build on a busy machine; all ten in one
            // go held it for all of them.
            EXPECT_LT(held, 3000) << "окно не отвечало " << held << " мс, пока расчеты запускались";
        });
        return held;
    }

    // Ctrl+N and «Да» to the question about the runs, «Нет» to saving: the project is empty within
    // a second of «Да», the window answering all the while. AStartHeld: the longest the window did
    // not answer while the runs started, told with them.
    void CloseWhileRunning(qint64 AStartHeld)
    {
        qint64 closed = -1, noAnswer = -1;
        CloseWhileRunning(closed, noAnswer);
        std::printf("starting, the window was silent at most %lld ms; closed %lld ms after «Да», the "
                    "window silent at most %lld ms\n",
                    (long long)AStartHeld, (long long)closed, (long long)noAnswer);
        EXPECT_LT(closed, 1000) << "проект закрывался " << closed << " мс";
        EXPECT_LT(noAnswer, 500) << "окно не отвечало " << noAnswer << " мс";
    }
    void CloseWhileRunning(qint64 &AClosedAfter, qint64 &ANoAnswer)
    {
        Step(QStringLiteral("Ctrl+N, «Да»: расчеты прерваны, проект закрыт"), [&] {
            QElapsedTimer sinceYes;
            std::unique_ptr<TAnswerProbe> probe;
            Answer(QStringLiteral("Закрытие проекта приведет"), [&](TForm &box) {
                Screenshot(QStringLiteral("3-вопрос"));
                probe = std::make_unique<TAnswerProbe>();
                sinceYes.start();
                box.Press(QStringLiteral("Да"));
            });
            TModalScript::Instance().Allow(QStringLiteral("сохранить работу"),
                                           [](TForm &box) { box.Press(QStringLiteral("Нет")); });
            // The user comes back to the main window from the run windows and presses the keys.
            Click(PlanArea(), QPoint(40, 40));
            Settle(50);
            KeyTo(PlanArea(), Qt::Key_N, Qt::ControlModifier);
            ASSERT_TRUE(WaitFor([] { return TreeItem(QStringLiteral("Сценарий 1")) == nullptr; }, 60000))
                << TreeTexts().join(QStringLiteral(" / ")).toStdString();
            AClosedAfter = sinceYes.elapsed();
            ASSERT_NE(probe, nullptr) << "вопрос о прерывании расчетов не задан";
            ANoAnswer = probe->Longest;
            EXPECT_TRUE(WaitFor([] { return RunWindows().isEmpty(); }, 5000)) << "окна хода расчета остались";
            Screenshot(QStringLiteral("4-закрыт"));
        });
    }
};

} // namespace

TEST_F(TZoneRunWalk, ClosingWhileTheRunsOfEveryScenarioStartAnswersAtOnce)
{
    CurrentWalk() = QStringLiteral("закрытие проекта на 500 помещений во время запуска расчетов");
    OpenBuilding(1, DocumentsFile(QStringLiteral("Здание 500.fmt")));
    const qint64 held = StartAll();
    Step(QStringLiteral("расчеты идут: дерево показывает их ход"), [&] {
        Settle(1000);
        EXPECT_EQ(TreeNodesWith(QStringLiteral("%)")), 10)
            << TreeTexts().join(QStringLiteral(" / ")).toStdString();
        Screenshot(QStringLiteral("2-расчеты"));
    });
    CloseWhileRunning(held);
}

TEST_F(TZoneRunWalk, RunsThatDoNotFitTheMemoryTogetherWaitTheirTurn)
{
    if (qEnvironmentVariableIntValue("QV_WALK_LARGE_PROJECT") != 1)
        GTEST_SKIP() << "проект на 5 000 помещений: QV_WALK_LARGE_PROJECT=1";
    CurrentWalk() = QStringLiteral("расчеты проекта на 5 000 помещений ждут своей очереди");
    OpenBuilding(10, DocumentsFile(QStringLiteral("Здание 5000.fmt")));
    const qint64 held = StartAll();
    Step(QStringLiteral("лишние расчеты ждут: дерево и окна говорят об этом"), [&] {
        ASSERT_TRUE(WaitFor([] { return TreeNodesWith(QStringLiteral("(ожидает очереди)")) > 0; }, 60000))
            << TreeTexts().join(QStringLiteral(" / ")).toStdString();
        Settle(3000);
        const int waiting = TreeNodesWith(QStringLiteral("(ожидает очереди)"));
        const int running = TreeNodesWith(QStringLiteral("%)"));
        EXPECT_EQ(waiting + running, 10) << TreeTexts().join(QStringLiteral(" / ")).toStdString();
        EXPECT_GT(running, 0);
        QString said;
        for (QWidget *w : RunWindows())
            for (QLabel *l : w->findChildren<QLabel *>())
                if (l->isVisible() && l->text().startsWith(QStringLiteral("Ожидает")))
                    said = l->text();
        EXPECT_TRUE(said.startsWith(QStringLiteral("Ожидает очереди"))) << said.toStdString();
        std::printf("%d runs at once, %d waiting («%s»); the process holds %s\n", running, waiting,
                    qPrintable(said), qPrintable(MemoryMegabytesText(ProcessResidentBytes())));
        EXPECT_LT(ProcessResidentBytes(), 6e9);
        Screenshot(QStringLiteral("2-ожидают"));
    });
    CloseWhileRunning(held);
}
