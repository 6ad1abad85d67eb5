#pragma once
// A start-up of the program in a private settings folder, with message boxes recorded instead
// of shown. The window hooks the test and its start-ups fill are put back after it.
#include "base/u_GlobalState.h"
#include "common/RecordingPrompts.h"
#include "shell/WiringSlots.h"
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_Main_Union.h"
#include "shell/ui/u_Startup.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class TShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        SetAppFoldersBase(base.path());
        FreeGlobalState();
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
        SetAppFoldersBase(QString());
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
