#pragma once
// A project for the assessment tests: a base model with a row of rooms (IDs registered, so that
// the scenario models cloned from it carry the same IDs), scenario models added on demand, the
// assessment over it with every message recorded, and synthetic zone short results written where
// the project looks for them.
#include "base/u_Errors.h"
#include "common/RecordingPrompts.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPolygon>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

struct TRiskMessage {
    QString Caption;
    QString Text;
    TPromptIcon Icon;
};

// One row of a synthetic "TableResult".
struct TZoneRow {
    QString Point;          // "CalcPointName"
    int RoomIndex = 0;      // in-calculation index of the room
    int CpIdx = 1;          // 0: the room's mean result
    double BlockTime = 120; // "GetMinOFP_T", s
    bool IsOchag = false;
    QString Extra;          // more attributes, written as they stand
    bool WithRoomID = true; // "RoomID" of the room at RoomIndex, else 0
};

class TAssessTest : public testing::Test {
protected:
    TAssessTest()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Project->New();
        for (int i = 0; i < 3; ++i)
            AddBaseRoom(QStringLiteral("Помещение %1").arg(i + 1), i * 60);
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            Messages.append({APrompt.Caption, APrompt.Text, APrompt.Icon});
        };
    }
    ~TAssessTest() override { Report.reset(); } // the risk rooms point into the plan

    TFireModel *Base() { return Project->BaseModel(); }
    TGraphicXQ &BasePlan() { return *Base()->Ovindra(); }

    TGraphicRoom *AddBaseRoom(const QString &AName, int AX, int AFloor = 0)
    {
        TGraphicXQ &plan = BasePlan();
        auto fresh = std::make_unique<TGraphicRoom>(AFloor);
        fresh->SetName(AName);
        fresh->Bounds = QPolygon({QPoint(AX, 0), QPoint(AX + 60, 0), QPoint(AX + 60, 50), QPoint(AX, 50)});
        fresh->Height = 3;
        TGraphicRoom *room = plan.Rooms.Add(std::move(fresh));
        plan.SetupParent(room);
        room->SetID(plan.Mapping()->Add(room, 0));
        return room;
    }

    // Scenario models cloned from the base model (its rooms and IDs), each with its own ID and so
    // its own result files.
    void AddModels(int ACount)
    {
        for (int i = 0; i < ACount; ++i) {
            TFireModel *model = Project->AddNewModel(0, false, -1, -1);
            model->SetID(Project->ModelList()->AddID(0));
        }
    }

    TGeneralProject &Gp()
    {
        if (!Report) {
            Report = std::make_unique<TGeneralProject>(Project.get());
        }
        return *Report;
    }
    TScenario *Scen(int AIndex) { return Gp().ScenarioList().GetItem(AIndex); }

    static QString ZoneDocument(const QList<TZoneRow> &ARows, const TGraphicXQ &APlan)
    {
        QString items;
        for (const TZoneRow &r : ARows) {
            TGraphicXQ &plan = const_cast<TGraphicXQ &>(APlan);
            const quint32 id = r.WithRoomID && r.RoomIndex < plan.Rooms.InCalcCount()
                                   ? plan.Rooms.GetItemInCalc(r.RoomIndex)->ID()
                                   : 0;
            items += QStringLiteral("<Item RoomID=\"%1\" RoomIndex=\"%2\" CpIdx=\"%3\" CalcPointName=\"%4\" "
                                    "GetMinOFP_T=\"%5\" IsOchag=\"%6\" IsOtherOchag=\"false\" %7/>\n")
                         .arg(id)
                         .arg(r.RoomIndex)
                         .arg(r.CpIdx)
                         .arg(r.Point)
                         .arg(r.BlockTime)
                         .arg(r.IsOchag ? QStringLiteral("true") : QStringLiteral("false"))
                         .arg(r.Extra);
        }
        // Source values as elements, and one as an attribute.
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>"
                              "<SourceData ModelParams.Tmodel=\"600\"><ModelParams.T0>300</ModelParams.T0>"
                              "<AutoPAvl>true</AutoPAvl><Gor><GorNagruzkaLiteratura>Справочник"
                              "</GorNagruzkaLiteratura></Gor></SourceData>\n<TableResult>\n") +
               items + QStringLiteral("</TableResult></Root>\n");
    }

    static void WriteFile(const QString &AFileName, const QByteArray &AData)
    {
        QDir().mkpath(QFileInfo(AFileName).path());
        QFile file(AFileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(AData);
    }

    // The reason the assessment file of AText is refused, without the file's name; empty when it
    // is read.
    QString LoadAssessmentText(const QByteArray &AText)
    {
        const QString file = Dir.filePath(QStringLiteral("Report/Report.cmrep"));
        WriteFile(file, AText);
        try {
            Gp().LoadFromFile(file);
        } catch (const EQvError &e) {
            return QString(e.message())
                .remove(QStringLiteral("Файл \"%1\" повреждён: ").arg(QDir::toNativeSeparators(file)));
        }
        return QString();
    }

    // A finished zone calculation of the model: its files and its stamps (ASecond: a later second
    // is a later calculation of the same series unless ANewSeries).
    void ZoneResult(TFireModel *AModel, const QByteArray &AShortXml, int ASecond, bool ANewSeries = false)
    {
        WriteFile(Project->GetXqResultShortXmlFileName(AModel), AShortXml);
        WriteFile(Project->GetXqResultFileName(AModel), QByteArray("run"));
        const TDateTime at = 46000 + ASecond / 86400.0;
        TResultInfo *info = AModel->Ovindra()->XqResultInfo();
        info->Setup(at, ANewSeries || info->IsEmpty() ? at : info->FirstDateTime());
    }
    void ZoneResult(TFireModel *AModel, const QList<TZoneRow> &ARows, int ASecond, bool ANewSeries = false)
    {
        ZoneResult(AModel, ZoneDocument(ARows, *AModel->Ovindra()).toUtf8(), ASecond, ANewSeries);
    }

    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const TRiskMessage &m : Messages)
            texts << m.Text;
        return texts;
    }

    QTemporaryDir Dir;
    TRecordingPrompts Prompts; // every message the assessment shows
    std::unique_ptr<TFMScenario> Project;
    std::unique_ptr<TGeneralProject> Report;
    QList<TRiskMessage> Messages;
};
