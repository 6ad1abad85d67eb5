#pragma once
// A new project whose plan objects are edited through the registered property dialogs, as the
// plan's double click does: the before-change question is recorded (and may refuse), the host
// window runs through its test hook instead of a modal loop.
#include "base/u_GlobalState.h"
#include "common/AppFolders.h"
#include "common/RecordingPrompts.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UndoRedo.h"
#include "project/u_UnionModel.h"
#include "shell/PropsPrompts.h"
#include "shell/WiringSlots.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/props/DlgProps.h"
#include "shell/ui/props/u_ObjectEditors.h"
#include "shell/ui/u_ShellDialogs.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class TFlowDialogsTest : public testing::Test, public IModelBeforeChange {
protected:
    // Records each question; AllowChange false refuses.
    void ModelBeforeChange(TFireModel *, TTDItemType AObjectType, bool &ACanChange) override
    {
        Asked << AObjectType;
        if (!AllowChange)
            ACanChange = false;
    }

    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        RedirectAppFolders(base.path());
        FreeGlobalState();
        project = std::make_unique<TFMScenario>(nullptr, base.path() + QStringLiteral("/tmp"));
        project->New();
        cmds = std::make_unique<TProjectCommands>(project.get(), &dialogs);
        cmds->InstallHooks();
        RegisterObjectEditors(*cmds);
        project->SetOnModelBeforeChange(this);
        model = project->BaseModel();
        ASSERT_NE(model, nullptr);
        plan = model->Ovindra();
        ASSERT_NE(plan, nullptr);
        dialogs.Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                Messages << APrompt.Text;
        };
    }
    void TearDown() override
    {
        dialogs.Prompts.Run = nullptr;
        dialogs.Prompts.Seen = nullptr;
        cmds.reset();
        project.reset();
        FreeGlobalState();
        RedirectAppFolders(QString());
    }

    // A scenario copied from the base model, made the active model.
    TFireModel *AddScenario()
    {
        // The individual-flow objects go into scenarios only under that evacuation model.
        model->CommonOptions()->SetYVModelType(yvISM);
        TFireModel *s = project->AddNewModel(0, false, -1, 0);
        s->SetID(project->ModelList()->AddID(0));
        project->SetActiveModelIndex(project->Count() - 1);
        return s;
    }
    // The object with the ID of AObject in AList (a list of another model's plan).
    template <typename L, typename T> static T *Counterpart(L &AList, T *AObject)
    {
        for (int i = 0; i < AList.Count(); ++i)
            if (AList.GetItem(i)->ID() == AObject->ID())
                return dynamic_cast<T *>(AList.GetItem(i));
        return nullptr;
    }

    // The next property dialog runs AAct on its form and is then closed with "ОК" (APressOk) or
    // "Отмена"; answers what the host then answers.
    template <typename D> void NextDialog(std::function<void(D &)> AAct, bool APressOk = true)
    {
        dialogs.Prompts.Run =
            RunProps([this, AAct = std::move(AAct), APressOk](QDialog &AHost, TPropsFormBase &AForm) -> int {
                ++Opened;
                auto *form = dynamic_cast<D *>(&AForm);
                EXPECT_NE(form, nullptr) << "another dialog opened";
                if (form == nullptr)
                    return QDialog::Rejected;
                AAct(*form);
                if (Screenshot)
                    Screenshot(AHost);
                (APressOk ? AForm.OkButton() : AForm.CancelButton())->click();
                return AHost.result();
            });
    }

    int Steps() const { return project->UndoRedo()->CurPos(); }

    static bool Editable(const QWidget *AField)
    {
        if (auto *edit = qobject_cast<const QLineEdit *>(AField))
            return !edit->isReadOnly() && edit->isEnabled();
        if (auto *spin = qobject_cast<const QAbstractSpinBox *>(AField))
            return !spin->isReadOnly() && spin->isEnabled();
        return AField->isEnabled();
    }

    class TDialogs : public TWidgetShellDialogs {
    public:
        // The commands' questions answer No while the dialogs live.
        TRecordingPrompts Prompts;
        TDialogs()
        {
            Prompts.PassMessagesOn = true;
            Prompts.Answer = [](const TRecordingPrompts::TPrompt &) { return pbNo; };
        }
    };

    // Declared first: the hooks the editors filled are put back last.
    TWiringRestore wiring;
    QTemporaryDir base;
    TDialogs dialogs;
    std::unique_ptr<TFMScenario> project;
    std::unique_ptr<TProjectCommands> cmds;
    TFireModel *model = nullptr;
    TGraphicXQ *plan = nullptr;
    QList<TTDItemType> Asked;
    bool AllowChange = true;
    QStringList Messages;
    int Opened = 0;
    std::function<void(QDialog &)> Screenshot;
};

// Saves a picture of AWindow next to the file QV_SHELL_SCREENSHOT names.
inline void SaveShot(QWidget &AWindow, const QString &AName)
{
    const QString file = qEnvironmentVariable("QV_SHELL_SCREENSHOT");
    if (file.isEmpty())
        return;
    AWindow.show();
    QApplication::processEvents();
    AWindow.grab().save(QFileInfo(file).absoluteDir().filePath(AName));
}
