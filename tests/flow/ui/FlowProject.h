/*
 * Gives each test a fresh project in a temporary folder, with the base model at index 0 and the
 * scenario, made active, at index 1. A test fills a model's network through the helpers, hands the
 * model to a dialog through Link, and then looks at the network, the undo position and Messages.
 * Replies have to be queued in Answers before the dialog asks, since each prompt that needs an
 * answer takes the front one.
 */
#pragma once
// A project with a base model and one scenario for the flow dialog tests, with the before-change
// question answered by the test and every message box recorded and answered from a queue.
#include "common/RecordingPrompts.h"
#include "flow/ui/u_YV_FlowUi.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UndoRedo.h"
#include "project/u_UnionModel.h"
#include "project/u_UnionModelIntf.h"
#include "shell/ui/u_YV_FlowCommands.h"

#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

class TFlowAnswer : public IModelBeforeChange {
public:
    void ModelBeforeChange(TFireModel *, TTDItemType AKind, bool &ACanChange) override
    {
        Asked.append(AKind);
        // The kind is recorded before the reply, so Asked also lists the changes that were
        // refused.
        ACanChange = Allow;
    }
    bool Allow = true;
    QList<TTDItemType> Asked;
};

class TFlowProjectTest : public testing::Test {
protected:
    TFlowProjectTest()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Dir.path());
        // Installed before New, so the handler is in place for whatever the project asks while it
        // is being set up.
        Project->SetOnModelBeforeChange(&Question);
        Project->New();
        Project->AddNewModel(0, true, -1, -1);
        Project->StoreActiveModelIndex(1);
        // Messages and questions are recorded in Messages; questions answer from Answers, else
        // Cancel.
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message ||
                APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Messages << APrompt.Text;
        };
        Prompts.Answer = [this](const TRecordingPrompts::TPrompt &) {
            if (Answers.empty())
                return pbCancel;
            const auto a = Answers.front();
            Answers.pop_front();
            // A plain cast between the two enumerations: it relies on their buttons having equal
            // values.
            return TPromptButton(a);
        };
    }

    TFireModel *Scenario() { return Project->GetModel(1); }
    TFireModel *Base() { return Project->GetModel(0); }
    THollant &Net(TFireModel *AModel = nullptr) { return *(AModel ? AModel : Scenario())->Hollant(); }
    TFlowModelLink Link(TFireModel *AModel = nullptr)
    {
        return FlowLinkOf(AModel ? *AModel : *Scenario(), nullptr, Project.get());
    }
    int UndoPos() { return Project->UndoRedo()->CurPos(); }

    // Returns the size after the insertion, which the tests use as the new node's number for
    // segment ends and as an index into Node.
    int AddNode(THollant &ANet, quint8 AKind, int AX, int AY, int AH = 0)
    {
        TNode node;
        node.Init();
        node._type = AKind;
        node.etag = 1;
        node.X = AX;
        node.Y = AY;
        node.H = AH;
        node.Plch = 0.1;
        node.number = DefaultNodeNumber();
        node.Route.Create();
        node.EnterSet.Create();
        ANet.Node.push_back(std::move(node));
        return ANet.GetNodeSize();
    }
    int AddArea(THollant &ANet, int ATop1, int ATop2, double AL, double ASh, quint8 AKind = atHorizontal)
    {
        TArea a;
        a.Top1 = ATop1;
        a.Top2 = ATop2;
        a.etag = 1;
        a._type = AKind;
        a.l = AL;
        a.Sh = ASh;
        ANet.Area.push_back(a);
        return ANet.GetAreaSize();
    }
    // Entrance (20 people) -> junction -> exit, along y = 100.
    void BuildLine(THollant &ANet)
    {
        const int e = AddNode(ANet, ntEnter, 100, 100, 20);
        const int j = AddNode(ANet, ntNode, 300, 100);
        const int x = AddNode(ANet, ntExit, 500, 100);
        AddArea(ANet, e, j, 10, 1.2);
        AddArea(ANet, j, x, 6, 1.5, atDoorway);
        ANet.activ_etag = 1;
    }

    // Members are destroyed in reverse order, so the folder and the question handler have to stay
    // above Project, which uses both.
    QTemporaryDir Dir;
    TFlowAnswer Question;
    std::unique_ptr<TFMScenario> Project;
    TRecordingPrompts Prompts;
    QStringList Messages;
    std::deque<QMessageBox::StandardButton> Answers;
};
