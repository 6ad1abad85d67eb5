// Edits of a whole floor in the running main window, on the large project of the project
// benchmarks (20 floors, 5,000 rooms, 8,000 doors, a 10,000-segment network, 10 scenarios): the
// 250 rooms of the first floor with their 400 doors selected with Ctrl+A, then moved by a mouse
// drag, deleted with the delete command, and copied and pasted, each undone and redone with the
// undo and redo commands. The window is built, wired and shown as main() does it and the project
// opened through its open command; the plan was clicked first, so the project tree shows the
// floor's part. Each figure is the command until the window has drawn its answer (the deferred
// draw made at once), in seconds. One round; run it by hand:
//   qv_bench --benchmark_filter=BM_FloorEdits
//
// Figures (Release; 8-core machine shared with other builds, load 9-18), seconds, the median of
// three runs and in brackets the lowest and highest:
//                  before (main)        after
//   move           35.9 (34.6-46.7)     0.52 (0.29-0.57)
//     undo         0.33 (0.27-0.47)     0.25 (0.15-0.31)
//     redo         0.28 (0.23-0.44)     0.28 (0.14-0.31)
//   delete         0.34 (0.29-0.40)     0.19 (0.16-0.22)
//     undo         0.37 (0.37-0.68)     0.26 (0.15-0.26)
//     redo         0.31 (0.29-0.49)     0.19 (0.11-0.22)
//   paste          0.63 (0.56-0.95)     0.37 (0.23-0.43)
//     undo         0.45 (0.39-0.55)     0.21 (0.15-0.28)
//     redo         0.53 (0.51-0.64)     0.28 (0.16-0.31)
// Before, ending the move announced each of the 650 objects on its own and every announcement
// rebuilt the project tree's floor part; after, the move is one update, its doors are mended
// among the floor's rooms only and the selection's frames are drawn once.
#include "BenchPrompts.h"
#include "base/u_ScopeGuards.h"
#include "common/AppFolders.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_Main_Union.h"
#include "shell/ui/u_Startup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The large project as a package, written by a child process as the memory benchmark does.
QString WriteFloorEditsPackage(const QString &ADir)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-package"), ADir});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return QString();
    const QString file = QDir(ADir).filePath(QStringLiteral("big.fmt"));
    return QFileInfo::exists(file) ? file : QString();
}

// The variant's deferred draw made now, as its timer would make it, and the window's events run
// so that the viewer paints it.
void UntilDrawn(TFireModel *AModel)
{
    QApplication::processEvents();
    AModel->DrawNow();
    QApplication::processEvents();
}

template <typename F> double TimedAnswer(TFireModel *AModel, F &&AWork)
{
    QElapsedTimer timer;
    timer.start();
    AWork();
    UntilDrawn(AModel);
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_FloorEdits(benchmark::State &state)
{
    QTemporaryDir dir;
    RedirectAppFolders(dir.path());
    TScopeExit restoreFolders([] { RedirectAppFolders(QString()); });
    const QString package = WriteFloorEditsPackage(dir.path());
    if (package.isEmpty()) {
        state.SkipWithError("the project package was not written");
        return;
    }
    TBenchPrompts prompts;
    InitApplication(*qApp);
    double move = 0, moveUndo = 0, moveRedo = 0, del = 0, delUndo = 0, delRedo = 0, paste = 0, pasteUndo = 0,
           pasteRedo = 0;
    int selected = 0;
    for (auto _ : state) {
        TStartup startup;
        startup.MainWindow->resize(1280, 900);
        startup.MainWindow->show();
        QApplication::processEvents();
        if (!startup.Actions->ProjectCommands()->OpenProject(package)) {
            state.SkipWithError("the project did not open");
            return;
        }
        TFMScenario *project = startup.Actions->ModelScenario();
        // A command as the window runs it: enabled by the update the window makes after each input.
        bool refused = false;
        const auto run = [&](const char *AName) {
            startup.Actions->UpdateActions();
            QAction *action = startup.Actions->Action(QLatin1String(AName));
            if (!action->isEnabled()) {
                std::printf("%s is disabled\n", AName);
                refused = true;
            }
            action->trigger();
        };
        project->StoreActiveModelIndex(0);
        TFireModel *model = project->FetchActiveModel();
        run("act_ViewOvindra");
        model->SetActiveFloor(0);
        UntilDrawn(model);
        TGraphicXQ *plan = model->Ovindra();
        TGraphicRoom *first = plan->Rooms.GetItem(0);
        const auto floorRooms = [plan] {
            int count = 0;
            for (TGraphicRoom *room : plan->Rooms)
                count += room->InFloor(0) ? 1 : 0;
            return count;
        };
        // A click on a room, as the user starts: the tree follows the plan to the floor's part.
        const QPoint inRoom(30, 65);
        model->DoMouseDown(Qt::LeftButton, Qt::NoModifier, inRoom);
        model->DoMouseUp(Qt::LeftButton, Qt::NoModifier, inRoom);
        UntilDrawn(model);
        TCustomSelection *frames = model->Selection();
        // What each step must leave, checked after it: a step that did nothing measures nothing.
        QStringList wrong;
        const auto expect = [&wrong](bool AOk, const char *AWhat) {
            if (!AOk)
                wrong << QLatin1String(AWhat);
        };

        run("act_EditSelectAll");
        selected = frames->Count();
        const QPolygon start = first->Bounds;
        move = TimedAnswer(model, [&] {
            model->DoMouseDown(Qt::LeftButton, Qt::NoModifier, inRoom);
            for (int step = 1; step <= 5; ++step)
                model->DoMouseMove(Qt::LeftButton, Qt::NoModifier, inRoom + QPoint(8, 6) * step);
            model->DoMouseUp(Qt::LeftButton, Qt::NoModifier, inRoom + QPoint(40, 30));
        });
        const QPolygon moved = first->Bounds;
        expect(moved != start, "move");
        moveUndo = TimedAnswer(model, [&] { run("act_EditUnDo"); });
        expect(first->Bounds == start, "move undo");
        moveRedo = TimedAnswer(model, [&] { run("act_EditReDo"); });
        expect(first->Bounds == moved, "move redo");

        run("act_EditSelectAll");
        del = TimedAnswer(model, [&] { run("act_EditDelete"); });
        expect(floorRooms() == 0, "delete");
        delUndo = TimedAnswer(model, [&] { run("act_EditUnDo"); });
        expect(floorRooms() == 250, "delete undo");
        delRedo = TimedAnswer(model, [&] { run("act_EditReDo"); });
        expect(floorRooms() == 0, "delete redo");
        run("act_EditUnDo");

        run("act_EditSelectAll");
        run("act_EditCopy");
        paste = TimedAnswer(model, [&] { run("act_EditPaste"); });
        expect(floorRooms() == 500, "paste");
        pasteUndo = TimedAnswer(model, [&] { run("act_EditUnDo"); });
        expect(floorRooms() == 250, "paste undo");
        pasteRedo = TimedAnswer(model, [&] { run("act_EditReDo"); });
        expect(floorRooms() == 500, "paste redo");
        if (refused || !wrong.isEmpty()) {
            std::printf("wrong after: %s\n", qPrintable(wrong.join(QStringLiteral(", "))));
            state.SkipWithError("a command was refused or left the plan wrong");
        }

        // Closed unsaved, without the question.
        project->SetNeedSave(false);
        startup.MainWindow->hide();
    }
    state.counters["selected"] = selected;
    state.counters["move_s"] = move;
    state.counters["move_undo_s"] = moveUndo;
    state.counters["move_redo_s"] = moveRedo;
    state.counters["delete_s"] = del;
    state.counters["delete_undo_s"] = delUndo;
    state.counters["delete_redo_s"] = delRedo;
    state.counters["paste_s"] = paste;
    state.counters["paste_undo_s"] = pasteUndo;
    state.counters["paste_redo_s"] = pasteRedo;
    std::printf(
        "%d objects selected; seconds: move %.3f undo %.3f redo %.3f; delete %.3f undo %.3f redo %.3f; "
        "paste %.3f undo %.3f redo %.3f\n",
        selected, move, moveUndo, moveRedo, del, delUndo, delRedo, paste, pasteUndo, pasteRedo);
}
BENCHMARK(BM_FloorEdits)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
