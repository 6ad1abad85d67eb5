#pragma once
// A project run and reopened as the user does it: two rooms joined by a door ("Цех" with the fire,
// "Склад"), optionally as one union of rooms, with a scenario copied from the base model; the
// zone model run in the background as the calculation command runs it, the project saved, and
// read back into a project of its own. The scenario's plan is shown while the run goes on and
// after it, as the reports draw it.
#include "fire/XqProcProject.h"

#include "fire/ui/uXqCalc.h"
#include "project/u_FloorExport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

struct TReopenedRun {
    THostServicesScope Host;
    QTemporaryDir Dir;
    TFakeQuestion Question;
    TRecordingPrompts Prompts;
    std::unique_ptr<TFMScenario> Project;
    std::unique_ptr<TFMScenario> Reopened;
    QString File;

    explicit TReopenedRun(bool AUnion)
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.filePath(QStringLiteral("first")));
        Project->SetOnModelBeforeChange(&Question);
        Project->New();
        TFireModel &base = *Project->BaseModel();
        TXqProcProject::BuildRooms(base, 2);
        TGraphicXQ &plan = *base.Ovindra();
        plan.Rooms.GetItem(0)->SetName(QStringLiteral("Цех"));
        plan.Rooms.GetItem(1)->SetName(QStringLiteral("Склад"));
        if (AUnion) {
            EXPECT_TRUE(plan.UnionRooms({plan.Rooms.GetItem(0), plan.Rooms.GetItem(1)}));
            TRoomUnion *u = plan.RoomUnionList().GetItem(0);
            u->SetID(plan.Mapping()->Add(u, 0));
        }
        Project->AddNewModel(0, true, -1, -1)->SetID(Project->ModelList()->AddID(0));
        File = Dir.filePath(QStringLiteral("проект.fmt"));
        Project->SaveToFile(File);
        TXqCalcTask task(Project->GetModel(1), Project.get());
        EXPECT_TRUE(task.Start());
        ShowPlan();
        QDeadlineTimer deadline(300000);
        while (task.IsInProgress() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        EXPECT_FALSE(task.IsInProgress());
        EXPECT_FALSE(task.IsError()) << task.FErrorMessage.toStdString();
        ShowPlan();
        Project->SaveToFile(File);
        Reopened = std::make_unique<TFMScenario>(nullptr, Dir.filePath(QStringLiteral("reopened")));
        Reopened->New();
        Reopened->LoadFromFile(File);
    }

    // The scenario's floor drawn as the reports draw it, its union as one room.
    void ShowPlan()
    {
        QImage picture;
        EXPECT_TRUE(
            ExportFloorImageToSourceData(FloorExportModelOf(*Project->GetModel(1)), picture, 0, false));
    }

    TFireModel *Scenario() const { return Reopened->GetModel(1); }
    // Unpacked from the package, as every reader of a stored run has it first.
    QString ResultFile() const
    {
        const QString file = Reopened->GetXqResultFileName(Scenario());
        EXPECT_EQ(Reopened->FetchResultFile(file), QString());
        return file;
    }
};
