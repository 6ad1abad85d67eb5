#pragma once
// A start-up of the program in a private settings folder, with message boxes recorded instead
// of shown. The window hooks the test and its start-ups fill are put back after it.
#include "base/u_GlobalState.h"
#include "base/ui/DlgUtils.h"
#include "common/AppFolders.h"
#include "common/RecordingPrompts.h"
#include "flow/ui/u_YV_Fcalc.h"
#include "shell/WiringSlots.h"
#include "shell/ui/props/u_PersonGroup.h"
#include "shell/ui/props/u_YV_AreaParam.h"
#include "shell/ui/props/u_YV_NodeParam.h"
#include "shell/ui/settings/UShortcutEditor.h"
#include "shell/ui/settings/u_Settings.h"
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_Main_Union.h"
#include "shell/ui/u_Startup.h"

#include <QColorDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The dialogs the tests drive on the screen with their own timers run shown under APrompts.
inline void ShowDrivenDialogs(TRecordingPrompts &APrompts)
{
    APrompts.RunShown<TMemoMessageDlg>();
    APrompts.RunShown<THtmlMessageDlg>();
    APrompts.RunShown<TGridMessageDlg>();
    APrompts.RunShown<QColorDialog>();
    APrompts.RunShown<TfrmSettings>();
    APrompts.RunShown<TfrmShortcutChange>();
    APrompts.RunShown<TFuzel>();
    APrompts.RunShown<TFpar>();
    APrompts.RunShown<TPersonGroupForm>();
    APrompts.RunShown<TFcalc>();
}

class TShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        RedirectAppFolders(base.path());
        FreeGlobalState();
        ShowDrivenDialogs(prompts);
        prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message ||
                APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                messages << APrompt.Caption + QStringLiteral(": ") + APrompt.Text;
        };
    }
    void TearDown() override
    {
        startup.reset();
        RemoveQtTranslations(); // a start-up in a test installed Qt's Russian texts
        FreeGlobalState();
        RedirectAppFolders(QString());
    }
    void Start()
    {
        startup.reset();
        startup = std::make_unique<TStartup>();
    }
    TActions_DataModule &Actions() { return *startup->Actions; }
    Tfm_Main &Window() { return *startup->MainWindow; }
    QAction *Act(const char *name) { return Actions().Action(QLatin1String(name)); }

    // Declared first: put back last, after the start-up has gone.
    TWiringRestore wiring;
    // Every message and question of the test is recorded in messages ("title: text"); questions
    // answer as a closed box would.
    TRecordingPrompts prompts;
    QTemporaryDir base;
    std::unique_ptr<TStartup> startup;
    QStringList messages;
};
