#pragma once
// A project for the zone-model procedures: a base model with a row of rooms (the fire in the
// first, a window in it, doors between neighbours and one to the outside from the last), one
// calculation point per room, and one scenario copied from it. The message boxes, the results
// window and the dialogs of the procedures are recorded instead of shown.
#include "common/HostServicesScope.h"
#include "common/RecordingPrompts.h"
#include "fire/test_XqReportModel.h"
#include "fire/ui/u_XQ_Proc.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/ProjectFakes.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPolygon>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <deque>
#include <functional>
#include <memory>

// Events, the deferred deletions among them, until ADone holds; false after a minute.
inline bool PumpEventsUntil(const std::function<bool()> &ADone)
{
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (ADone())
            return true;
        QThread::msleep(1);
    }
    return false;
}

struct TXqProcProject {
    THostServicesScope Host;
    QTemporaryDir Dir;
    TFakeQuestion Question;
    // The message boxes and the picture file choice.
    TRecordingPrompts Prompts;
    std::unique_ptr<TFMScenario> Project;
    // "caption|text" of every message box, in order.
    QStringList Boxes;
    // Answers to the boxes with more than one button, in order; OK/Yes when none is left.
    std::deque<QMessageBox::StandardButton> Answers;
    // Pages the options dialog was opened on.
    QList<int> OptionPages;

    explicit TXqProcProject(int ARooms = 3)
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->SetOnModelBeforeChange(&Question);
        Project->New();
        BuildRooms(*Project->BaseModel(), ARooms);
        // A number of its own, as the program gives a new scenario: its result files are named by it.
        Project->AddNewModel(0, true, -1, -1)->SetID(Project->ModelList()->AddID(0));
        Project->StoreActiveModelIndex(0);
        Project->SetNeedSave(false);
        Prompts.Answer = [this](const TRecordingPrompts::TPrompt &APrompt) {
            Boxes << APrompt.Caption + QLatin1Char('|') + APrompt.Text;
            if (APrompt.Buttons == pbOk || Answers.empty())
                return (APrompt.Buttons & pbYes) != 0 ? pbYes : pbOk;
            const QMessageBox::StandardButton answer = Answers.front();
            Answers.pop_front();
            return TPromptButton(answer);
        };
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                Boxes << APrompt.Caption + QLatin1Char('|') + APrompt.Text;
        };
        HostServices().ModelOptions = [this](TFireModel *, int APage) {
            OptionPages << APage;
            return 0;
        };
    }

    TFireModel *Base() { return Project->BaseModel(); }
    TFireModel *Scenario() { return Project->GetModel(1); }
    TFireModel *Initial() { return Project->GetModel(-1); }

    // Every input in its range, yet the run fails midway: the first calculation point lies at a
    // distance from the fire whose square is no number above 0, and its heat flux becomes endless
    // once the fire has an area.
    static void FailRunMidway(TGraphicXQ &APlan)
    {
        APlan.Rooms.GetFactItem(0)->CalcPointList()->GetItem(0)->SetDist2Evak(1e-300);
    }

    // Rooms of 6 x 5 m, 3 m high, at 0.1 m a pixel; a short run of 300 s at 0.05 s.
    static void BuildRooms(TFireModel &AModel, int ARooms)
    {
        QStringList names;
        for (int i = 0; i < ARooms; ++i)
            names << QStringLiteral("П%1").arg(i + 1);
        TXqReportRunModel::BuildRoomRow(*AModel.Ovindra(), AModel.FloorList()->GetItem(0)->Scale(), names,
                                        TXqReportRunModel::Params(300, 0.05));
    }
};
