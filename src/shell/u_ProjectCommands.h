#pragma once
// The project side of the command module: the open project, the before-change guard over stored
// results and running calculations, the property-dialog dispatch, the file commands (new, open,
// save, save as, reopen), the scenario commands and the auto-save state machine. Everything the
// user is asked and every file chosen goes through the installed prompts (UserPrompts()) and
// IShellDialogs, the time through the program's clock (base/u_DateTime.h), the package through
// TProjectStorage, so that each flow runs the same with fakes. GUI thread only.
#include "base/u_ModelTypes.h"
#include "project/u_UnionModelIntf.h"
#include "risk/uGeneralProjectIntf.h" // IAssessmentProject

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QTimer;
class QWidget;
class TActionBlinking;
class TBackgroundRun;
class TRunControl;
class TClonableObject;
class TFMScenario;
class TFireModel;
class TOpenProjectMark;
class TSyncableObjectList;

// The dialogs of the project commands.
class IShellDialogs {
public:
    virtual ~IShellDialogs() = default;
    // The window the commands' questions and messages stand over; nullptr: none.
    virtual QWidget *PromptParent() { return nullptr; }
    // The new-scenario dialog: evacuation variant, fire variant, name; False when cancelled.
    virtual bool NewScenario(TFMScenario &AProject, int &AEvacIndex, int &AFireIndex, QString &AName) = 0;
    // The chosen row or -1.
    virtual int GridMessageDlg(const QString &ACaption, const QStringList &ARows) = 0;
    // A modal dialog is open (auto-save waits).
    virtual bool ModalActive() = 0;
    // A wait cursor around a long step; a host without a window shows nothing.
    virtual void BeginWait() {}
    virtual void EndWait() {}
    // Waits until the started save ARun has ended, showing its progress and letting the user stop
    // it; user input to the windows stays queued meanwhile. A host without a window waits without
    // showing anything.
    virtual void WaitForSave(TBackgroundRun &ARun);
    // Tells the user of a save that failed (AError: the exception it raised, on whatever thread):
    // an expected failure as an ordinary error box naming the project file and the reason, a fault
    // as one. A host without a window gives the message to the prompts.
    virtual void ShowSaveFailure(const std::exception_ptr &AError);
};

using TAssessmentFactory = std::function<std::unique_ptr<IAssessmentProject>(TFMScenario &)>;

// The table of running background calculations.
class ICalcTaskTable {
public:
    virtual ~ICalcTaskTable() = default;
    virtual bool HaveInProgress() const = 0;
    virtual bool HasTask(const TFireModel *AModel) const = 0;
    virtual void StopProcess(TFireModel *AModel, bool AQuiet) = 0;
    virtual void StopAllProcessesAndWait() = 0;
};

// A save as the commands run it: the step that writes (on a worker) and its end (GUI thread).
struct TProjectSaveSteps {
    std::function<void(TRunControl &)> Write;
    std::function<void(bool AWritten)> Finish;
};

// Reading and writing the package file of a project (the project's own by default). Save takes
// what the package will hold on the GUI thread (TFMScenario::BeginSave) and answers its steps.
struct TProjectStorage {
    std::function<TProjectSaveSteps(TFMScenario &, const QString &)> Save;
    std::function<void(TFMScenario &, const QString &)> Load;
};

class TProjectCommands : public IModelBeforeChange {
public:
    TProjectCommands(TFMScenario *AProject, IShellDialogs *ADialogs);
    virtual ~TProjectCommands();

    TFMScenario *Project() const { return FProject; }
    IAssessmentProject *Report() const { return FReport.get(); }
    void SetReport(std::unique_ptr<IAssessmentProject> AReport) { FReport = std::move(AReport); }
    TAssessmentFactory AssessmentFactory; // unset: no assessment project
    ICalcTaskTable *CalcTasks = nullptr;  // unset: nothing runs in the background
    TProjectStorage Storage;

    // Installs the edit and before-change hooks on the project (and so on every variant).
    void InstallHooks();

    // ---- result folder of the open project ----
    QString ResultPath() const; // ends with "/"
    QString ReportFileName() const;
    QString XqResultFileName(const TFireModel *AModel) const;
    QString XqShortResultFileName(const TFireModel *AModel) const;
    QString IsmResultFileName(const TFireModel *AModel) const;

    // ---- edit and before-change hooks ----
    using TObjectEditor = std::function<bool(TFireModel *ASender, TClonableObject *AObject,
                                             TSyncableObjectList *AObjectList, int AObjectIndex)>;
    // The property dialog of a kind; a kind with a dialog not registered says it is not available.
    void RegisterEditor(TTDItemType AKind, TObjectEditor AEditor) { FEditors[AKind] = std::move(AEditor); }
    static bool KindHasDialog(TTDItemType AKind);
    void ModelEditObject(TFireModel *ASender, TTDItemType AObjectType, TClonableObject *AObject,
                         TSyncableObjectList *AObjectList, int AObjectIndex, bool &AChanged);
    void ModelBeforeChange(TFireModel *ASender, TTDItemType AObjectType, bool &ACanChange) override;
    bool IsProjectWide(const TFireModel *ASender, TTDItemType AObjectType) const;
    void ClearXqResults(TFireModel *AModel);
    void ClearIsmResults(TFireModel *AModel);
    void ClearFlowResults(TFireModel *AModel);
    std::function<void()> OnTreeRepaint;

    // ---- file commands ----
    bool CheckInProgress();
    void StopAllProcesses();
    // Waits for a save being written, then asks about unsaved work; a save it makes is waited for.
    bool AskSaveBeforeClose();
    // Start a save, which is written on a worker while the window goes on: True once started. A
    // save still being written is waited for first. A save onto a file another program changed
    // since this copy read, wrote or was told to replace it, or (save as) onto the project file of
    // another running copy, asks first; False when the user says no. The autosave never replaces
    // such a file: it is skipped, and said so once.
    bool SaveProject();
    bool SaveProjectAs();
    // A save is being written.
    bool Saving() const;
    // Waits until a save being written has ended (its failure told); False when it failed or was
    // stopped, True when it was written or none was running. A save that found its file changed
    // while it wrote and that the user then told to replace it is written again and waited for.
    bool WaitForSave();
    // A save has started writing: the window follows ARun (progress, stop).
    std::function<void(TBackgroundRun &ARun)> OnSaveStarted;
    // Opens the project; a file another running copy of the program has open is opened too, the
    // user told so.
    bool OpenProject(const QString &AFileName);
    // The assessment of the open project may be changed: it was read, or the user chose to start a
    // new one in place of the one the open could not read (which every save keeps as it was until
    // then). The question goes through the prompts.
    bool TakeAssessmentForChange();
    // Why the open could not read the assessment file, in Russian; empty when it was read.
    const QString &AssessmentUnread() const { return FAssessmentUnread; }
    // The project commands of the "Файл" menu; each answers whether it did its work.
    bool FileNew();
    bool FileOpen();
    bool FileSave();
    bool FileSaveAs();
    // The reopen entry ATag (1-based; 0 counts as 1) of the list.
    bool ReopenEntry(int ATag);
    // "1: name" captions of the reopen list after reloading it from the settings.
    static QStringList ReopenCaptions();
    std::function<void()> OnViewAll;         // the whole view is shown
    std::function<void()> OnProjectReplaced; // new or opened: calculations on, windows freed
    std::function<void()> OnReopenListChanged;
    std::function<void()> OnFloorListChange;

    // ---- scenario commands ----
    void AddScenario();
    void DeleteScenario();
    // AUp: towards the base model.
    bool MoveScenario(bool AUp);
    // The rows offered as sources of the network (every model but the active one, in list order).
    QStringList NetworkSourceRows();
    void CopyNetworkFromModel(); // asks for the source
    void CopyNetworkFromOriginal();
    void CopyEvacuationNetwork(TFireModel *ATarget, TFireModel *ASource);
    // 1: base model into the initial data; 0: initial data into every model.
    bool ApplyChangeToScenarios(int ADirection);
    // The page of the model options dialog for the project's selected item kind.
    static int OptionsPageFor(TTDItemType AKind);
    // Renaming a model or changing its description marks the project modified.
    void RenameModel(TFireModel *AModel, const QString &AName);
    void SetModelDescription(TFireModel *AModel, const QString &AText);
    // An empty short name gives the model its default name back.
    void SetModelShortName(TFireModel *AModel, const QString &AName);
    void SetModelInCalc(TFireModel *AModel, bool AInCalc);
    // The model options dialog on a page (unset: nothing to show); answers its result: 1 accepted,
    // 12 accepted with a change of the project-wide options, anything else cancelled.
    std::function<int(TFireModel *AModel, int APage)> OnModelOptions;

    // The attachment window (unset: nothing to show); a list changed in it is unsaved work of the
    // project.
    std::function<void(TFMScenario &)> OnEditAttachments;
    void EditAttachments();

    // ---- undo ----
    void DoUndo();
    void DoRedo();

    // ---- auto-save ----
    // AForce: the call made before a calculation. False only when the user declines to go on
    // without saving.
    bool AutoSaveExecute(bool AForce);
    // The Save button (tool bar) and the menu item; blinking needs both.
    void SetSaveActions(QAction *ASave, QAction *ASave1);
    QTimer *AutoSaveTimer() const { return FAutoSaveTimer; }
    TActionBlinking *ActionBlinking() const { return FActionBlinking.get(); }
    bool Blinking() const;
    QDateTime AutoSaveTimeStamp() const { return FAutoSaveTimeStamp; }
    static constexpr int SaveImage = 2;
    static constexpr int SaveBlinkImage = 67;

private:
    QDateTime CurrentTime() const;
    void StopBlinking();
    bool RunningFor(TFireModel *ASender, bool AProjectWide) const;
    template <typename F> void ForModels(TFireModel *ASender, bool AProjectWide, F f);
    void NewReport();
    // Save As puts the file on the reopen list; the auto-save's failure is told once.
    enum class TSaveKind { Save, SaveAs, Auto };
    // Takes the save of AFileName and starts its writing.
    bool StartSave(const QString &AFileName, TSaveKind AKind);
    // The user's save: a failure to take it is told here.
    bool StartUserSave(const QString &AFileName, TSaveKind AKind);
    void SaveEnded(bool AWritten);
    // Tells a failed automatic save once, until one is written; the next try waits a minute.
    void AutoSaveFailed(const std::exception_ptr &AError);
    // Whether a save to AFileName may replace the file there: one another program changed since
    // this copy read, wrote or was told to replace it, or (a save to another file than the
    // project's) one that another running copy has open, only when the user says so; the autosave
    // skips it (AutoSaveSkipped). The file as it is when allowed becomes the one the save may
    // replace.
    bool MayOverwrite(const QString &AFileName, TSaveKind AKind);
    // Asks whether the file AFileName names, changed by another program, is to be replaced; yes
    // makes the file as it is now the one a save may replace.
    bool AskOverwriteChanged(const QString &AFileName);
    // Tells once, until a save is written, that the autosave left the changed file AFileName alone.
    void AutoSaveSkipped(const QString &AFileName);
    // Starts the save the user told to replace a file that changed while it was written.
    void RetrySave();
    // The project file as the marks of running copies name it.
    QString MarkedFile() const;
    // A new or opened project starts the autosave's count and its messages anew.
    void ResetAutoSave();

    TFMScenario *FProject;   // not owned
    IShellDialogs *FDialogs; // not owned
    std::unique_ptr<IAssessmentProject> FReport;
    QString FAssessmentUnread; // the open could not read the assessment: why
    std::map<TTDItemType, TObjectEditor> FEditors;

    QTimer *FAutoSaveTimer = nullptr;
    std::unique_ptr<TActionBlinking> FActionBlinking;
    QAction *FSave = nullptr;
    QAction *FSave1 = nullptr;
    QDateTime FAutoSaveTimeStamp;
    QDateTime FAutoSaveRetryAt; // after a failed automatic save: no new try before it
    int FSaving = 0;            // a save being taken (BeginSave) or ended
    int FUndoing = 0;           // an undo or redo step under way
    bool FAutoSaveErrorShown = false;
    bool FAutoSaveSkipShown = false;
    // The project file as this copy's mark for other copies (TOpenProjectMark).
    std::unique_ptr<TOpenProjectMark> FOpenMark;
    // A save to write again: its file changed while it was written and the user said to replace it.
    struct TRetry {
        QString FileName;
        TSaveKind Kind;
    };
    std::optional<TRetry> FRetry;
    // The save being written, or the last one written (kept until the next starts).
    std::unique_ptr<TBackgroundRun> FSaveRun;
    std::function<void(bool)> FSaveFinish; // set while FSaveRun writes
    // What the write of FSaveRun raised: set on the worker before it ends, read after Finished.
    std::shared_ptr<std::exception_ptr> FSaveFailure;
    TSaveKind FSaveKind = TSaveKind::Save;
    bool FLastSaveWritten = true;
};
