#pragma once
// Steps of the user walks that more than one walk takes: the public building up to the finished
// fire calculation, the flow calculation, the summary report and the small moves inside dialogs.
// They live in test_UserWalks.cpp.
#include "acceptance/UserDriver.h"
#include "base/u_DateTime.h"
#include "base/u_GlobalState.h"
#include "base/ui/u_WindowPrompts.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QMainWindow>
#include <QString>
#include <QStringList>

namespace WalkSteps {
// "Файл → Новый", not saving what was there.
void NewProject();
// The plan's scale set by two clicks 400 pixels apart taken as 20 m.
void ScaleByTwoClicks();
// The top left corner of the drawn rooms as the plan shows them, looked for every AStep pixels;
// (-1, -1) when none.
QPoint FindRoomsCorner(int AStep = 2);
// The bytes of the part of the saved project AProject whose name ends in AName; a failure when it
// has none.
QByteArray SavedPart(const QString &AProject, const QString &AName);
// The description of the saved project AProject, without the line of the save's own time.
QByteArray SavedDescription(const QString &AProject);
// A point of the plan given as it was when the rooms were drawn, where the user sees it now.
QPoint OnPlan(QPoint ADrawn);
// The two rooms of the plan (a rectangle and, right of it, a pentagon), the door between them and
// a window in the first.
void DrawRooms();
void DoorAndWindow();
// The first room's name typed as ARoom and its height as "3,5" in its properties.
void TypeRoomProps(const QString &ARoom);
// Answers a file dialog with AName as a user types it: its folder, then the file's own name.
Acceptance::TAnswer FileName(const QString &AName);
// "Сохранить как..." to AFile, "Новый", "Открыть" it again; the room ARoom is seen before and after.
void SaveCloseReopen(const QString &AFile, const QString &ARoom);
// "Добавить сценарий" from the tree's popup menu, named AScenario.
void AddScenarioFromTree(const QString &AScenario);
// The room ARoom of the scenario (its first room on the floor AFloor) made the fire room, with a
// combustible load from the reference tables and a short modelling time.
void FireRoomAndLoad(const QString &AFloor, const QString &AScenario, const QString &ARoom);
// A new project from the empty window: the scale, the rooms, the door and window, ARoom's
// properties, saved as AFile and opened again, the scenario AScenario with ARoom on fire.
void RoomsToFireRoom(const QString &ARoom, const QString &AFile, const QString &AScenario);
// "Расчет времени ОФП" from the menu, waited for until the tree says it is done.
void ZoneCalculation();
// The evacuation network of the scenario: an entrance of 40 people in the first room, an exit
// below it and the segment between them.
void EvacuationNetwork(const QString &AScenario);
// The floor captioned AFloor chosen in the floors' list of the tool bar, as a user picks it.
void ShowFloor(const QString &AFloor);
// The summary dialog's working hours typed in: from AFrom to ATo ("08:00").
void TypeWorkingHours(Acceptance::TForm &ADialog, const QString &AFrom, const QString &ATo);
void TypeWorkingHours(QWidget *AWindow, const QString &AFrom, const QString &ATo);
// The next modal window whose title or text contains AMatch gets AAnswer.
void Answer(const QString &AMatch, Acceptance::TAnswer AAnswer);
// Answers a file dialog as a user does: the folder typed and Enter, then the file's name and Enter.
Acceptance::TAnswer FileName(const QString &AName);
// A click on the visible tab captioned ATab, or whose caption contains AText.
bool OpenTab(QWidget *AWindow, const QString &ATab);
bool OpenTabWith(QWidget *AWindow, const QString &AText);
// A click on the visible radio button whose caption starts with ACaption.
void ClickRadio(QWidget *AWindow, const QString &ACaption);
// The check box captioned ACaption set to AOn by a click when it differs.
void Tick(QWidget *AWindow, const QString &ACaption, bool AOn);
// The autosave at a one-minute interval, set in «Параметры программы» as the user sets it.
void AutoSaveEveryMinute();
// The clock a minute and a second on from the last such step, as after the user waited that long;
// the autosave looks at it every second.
void AMinuteLater();
// A file of the user's documents folder.
QString DocumentsFile(const QString &AName);
// The flow calculation of the scenario, saved; the total evacuation time the program shows.
QString FlowCalculation();
// "Создать отчет" in the open summary dialog; the DOCX written beside the project.
QString GenerateSummaryReport(Acceptance::TForm &ADialog, const QString &AProjectFile, QStringList &ABoxes);
// The summary dialog opened from the menu, the report made in it and the dialog closed; the DOCX.
QString SummaryReportFromMenu(const QString &AProjectFile);
// The segment of the evacuation network at AOnPlan (plan coordinates) double-clicked and made to
// hold the calculation point.
void MarkCalculationPointOnSegment(QPoint AOnPlan);
// The number the risk window shows after ALabel ("1,23").
QString ShownValueAfter(const QString &AText, const QString &ALabel);
} // namespace WalkSteps

// The public building from the empty window to the finished fire calculation and the evacuation
// network with people.
void PublicBuildingToFire(const QString &ARoom, const QString &AFile, const QString &AScenario);

// A walk starts in the program's own main window with its own message boxes, in a locale the
// machine has.
class TUserWalk : public testing::Test {
protected:
    void SetUp() override
    {
        if (!Acceptance::MissingLocale().isEmpty())
            GTEST_SKIP() << "локаль " << Acceptance::MissingLocale().toStdString()
                         << " не установлена (scripts/deps.sh её создаёт): обход под ней не проверяет ничего";
        ASSERT_NE(Acceptance::MainWindow(), nullptr) << "главное окно программы не открылось";
        // The boxes the walk answers are the window's own, as the start-up installs them.
        ASSERT_NE(dynamic_cast<TWindowPrompts *>(CurrentUserPrompts()), nullptr)
            << "запуск программы не установил окна сообщений и вопросов";
        // The user gives the window room to work in.
        Acceptance::MainWindow()->resize(1280, 900);
        Acceptance::Settle(100);
    }
};

// A walk that sets the autosave and moves the clock: both as the walks after it expect them.
class TAutoSaveWalk : public TUserWalk {
protected:
    void SetUp() override
    {
        TUserWalk::SetUp();
        FAutoSave = GlobalState().AutoSave();
    }
    void TearDown() override
    {
        SetNowProvider(nullptr);
        GlobalState().SetAutoSave(FAutoSave);
        TUserWalk::TearDown();
    }
    TAutoSaveParams FAutoSave;
};
