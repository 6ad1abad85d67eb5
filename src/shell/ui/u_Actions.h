#pragma once
// The command module: every menu, tool-bar and popup command of the program is one of its
// actions and runs the command its row of CommandBindings() names (u_ActionBindings.cpp). It
// builds the main menu (merging the fire-plan or the network menu by group for the current view),
// the plan/tree popup, applies the view, enabling and visibility rules and runs the update cycle. One
// instance, created at start-up before the main window. GUI thread only.
#include "base/u_ModelTypes.h"
#include "shell/u_ActionRules.h"

#include <QChar>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QStatusBar;
class TSaveProgressPanel;
class QPoint;
class QTimer;
class QUrl;
class QWidget;
class IShellDialogs;
class IDictItemList;
class TDictItem;
struct TPickedDevice;
class TFPSItemList;
class TTmaxItemList;
class TFireModel;
class TFMScenario;
class TProjectCommands;
class TFloorList;
class TScale;
class TXqCalcTaskTable;
class TCalcProgressPoller;

// Gives the menu bar's shown titles (and commands on the bar itself) their Alt+letter keys, chosen
// among ATitles (every title the bar may show, best served first) on keys of their own that no
// letter of ATaken lies on.
void SetMenuAccelerators(QMenuBar &ABar, const QStringList &ATitles, const QSet<QChar> &ATaken);

class TActions_DataModule : public QObject {
    Q_OBJECT
public:
    explicit TActions_DataModule(QObject *parent = nullptr);
    ~TActions_DataModule() override;

    // The single instance (nullptr before it is created and after it is freed).
    static TActions_DataModule *Instance();

    // Fills the reopen list. WidthOriginalData shows the tree popup's commands that work with the
    // initial data.
    void Init(bool WidthOriginalData);

    // ---- Commands ----
    // What a command needs before its work runs. Without an active model every command but
    // those needing Nothing does nothing.
    enum class TNeeds {
        Nothing,         // runs without an open model
        Model,           // an active model
        BaseModel,       // asks to switch to the base model when another one is active
        ViewedModel,     // a viewer showing the active model (its selection), else not available
        ProjectCommands, // the project's commands, else not available
        FileCommands,    // the project's commands, else nothing; the plan tool ends first
    };
    using TCommand = void (*)(TActions_DataModule &);
    struct TCommandBinding {
        const char *Name; // the action's name in the action table
        TNeeds Needs;
        TCommand Run; // NotYet for a command not in the program yet
    };
    // One row per action of the table, in table order.
    static const std::vector<TCommandBinding> &CommandBindings();
    // The work of a command not in the program yet: it answers with NotAvailableText().
    static void NotYet(TActions_DataModule &module);

    QAction *Action(const QString &name) const; // nullptr for an unknown name
    const std::vector<QAction *> &Actions() const { return FActions; }

    // ---- Menus ----
    // The menu bar the main menu is shown in (the main window's); rebuilt on every view change.
    void SetMenuBar(QMenuBar *bar);
    QMenu *FM_PopupMenu() const { return FFMPopup.get(); }
    // Holds the scenario and clone commands; no control shows it.
    QMenu *FMS_TreeView_PopupMenu() const { return FFMSTreePopup.get(); }
    QMenu *ReopenMenu() const { return FReopenMenu; }
    QMenu *TopMenu(const QString &caption) const;       // a top menu by caption (main or merged)
    QAction *PopupSeparator(const QString &name) const; // "pmsepUnion", "pmsepInCalc"
    // The captions of the menu bar's top items in order (a command item shows its caption).
    QStringList MenuBarCaptions(bool visibleOnly = true) const;
    // Every title the bar may show in any view, in the order they choose their letters.
    QStringList BarTitles() const;

    // ---- State of the open project ----
    // Until the project is wired the module sees no active model.
    using TStateProvider = std::function<TShellState()>;
    void SetStateProvider(TStateProvider provider);
    TShellState State() const;

    // ---- The open project (owned by the main window) ----
    // Wires the project to the commands, the hooks of its variants and the state the rules read;
    // nullptr unwires it.
    void SetModelScenario(TFMScenario *project);
    TFMScenario *ModelScenario() const { return FScenario; }
    TProjectCommands *ProjectCommands() const { return FProjectCmds.get(); }
    // The dialogs the project commands ask through (tests install fakes before the window is
    // made); nullptr restores the message boxes.
    static void SetShellDialogs(IShellDialogs *dialogs);
    static IShellDialogs *CurrentShellDialogs();
    // Rebuilds the reopen submenu ("1: file" ... most recent first).
    void UpdateReopenMenu();
    void mm_File_ReOpenClick(QAction *item);
    int Tag = 0; // the reopen entry last clicked

    // ---- View ----
    void SetViewDrawType(TDrawType v);
    void RefreshView();
    TDrawType CurrentView() const { return FView; }
    // Asked by SetViewDrawType to switch the model's view; the main window lays out its bars.
    std::function<void(TDrawType)> OnModelSetDrawType;
    std::function<void(const TViewLayout &)> OnViewLayout;

    // ---- Enabling ----
    void EnableCategory(const QString &category, bool enabled);
    void EnableCalculateActions(bool enabled);
    // One pass of the update cycle (the timer runs it every 500 ms).
    void UpdateActions();
    void StartUpdateCycle(int intervalMs = 500);

    // ---- Guards used by the handlers ----
    bool NoActiveModel() const;
    void CancelTool();
    // Cancels the tool and redraws everything: the first step of every tool command.
    void ResetTool();
    std::function<void()> OnDoCancel; // ends the active model's plan tool
    bool IsScenarioActive() const;
    bool IsBaseOrOriginalActive() const;
    bool CheckBaseModelActive();

    // ---- Popup filter ----
    enum class TPopupSource { None, Tree, Viewer };
    // The node's relevance rule, or nothing when no node is selected.
    std::function<std::optional<TRelevantAction>()> TreeNodeRelevance;
    TRelevantAction SelectionRelevance;
    std::function<void()> OnTreeChange; // fired after a filter over the tree
    std::function<void()> OnSelectNone; // viewer popup: the project's selected kind becomes none
    void FM_PopupMenuPopup(TPopupSource source);
    // The popup's item of an action (the popups show their own items, so that hiding one there
    // leaves the action in the tool bars and the main menu alone).
    QAction *PopupItem(const QString &actionName) const;
    QAction *TreePopupItem(const QString &actionName) const;

    // ---- Wiring to the main window ----
    QWidget *MainWindow = nullptr;
    QStatusBar *StatusBar = nullptr;
    TSaveProgressPanel *SaveProgress = nullptr; // shows a save being written
    QWidget *ModelTree = nullptr;

    // The one line shown by commands whose work is not in the program yet.
    static QString NotAvailableText();
    // The window the shell's messages and questions stand over: the modal window the user works
    // in, else the main window, else the active one.
    static QWidget *PromptParent();

    // ---- Plan, view and help commands ----
    // The settings window on APage (0 general; the view's ordinal for the view settings).
    // Accepted settings end the tool and redraw; the auto-save timer follows its settings
    // either way.
    void OpenProgramSettings(int APage);
    // The picture dialog for the active floor's background; AClearLocation resets its placement.
    void ChangeBackImage(bool AClearLocation);
    // Opens an address with the desktop's program (base/u_HostServices.h); false when none took it.
    static bool OpenUrl(const QUrl &AUrl);
    // The manual's file name in the program folder.
    static QString HelpFileName();

    // ---- Update check ----
    // The check with its dialogs; automatic mode is silent unless a newer version is offered.
    void CheckUpdate(bool AModeAuto);
    // The first idle moment of the run: the automatic check when the settings ask for it; later
    // calls do nothing.
    void CheckUpdateOnFirstIdle();

    // ---- Reference dictionaries (u_DictCommands.cpp) ----
    // Each list is made on first use, kept for the run and read again by every opening.
    TFPSItemList *GetFPSDict();
    TTmaxItemList *GetTmaxDict();
    void FPSDictItemEdit(IDictItemList &Sender, TDictItem &AItem, bool AReadOnly, bool &AChanged);
    void TmaxDictItemEdit(IDictItemList &Sender, TDictItem &AItem, bool AReadOnly, bool &AChanged);
    void acFPSDictExecute();
    // The fire-protection devices the user picks in the dictionary, for the device tables of the
    // assessment's editors; False when the window was closed without a choice.
    bool PickFPSDevices(QWidget *AParent, QList<TPickedDevice> &ADevices);
    void acTmaxDictExecute();
    // The outdoor temperature the user picks in its dictionary, degrees Celsius; nullopt when the
    // window was closed without a choice.
    std::optional<double> PickTmax(QWidget *AParent);

    // ---- Calculation commands (u_CalcCommands.cpp) ----
    // Shows the model's background run when it has one, else starts one (registered only when
    // its start succeeds).
    void StartBackgroundCalc(TFireModel *AModel);
    // One poll of the background runs (nothing while the poll timer is off).
    void tmrCheckProgressTimer();
    TXqCalcTaskTable &CalcTasks() const { return *FCalcTasks; }
    TCalcProgressPoller &CalcPoller() const { return *FCalcPoller; }
    void acXqCalcInThreadExecute();
    void acXqCalcInThreadAllExecute();
    void XqDoCalcOFPExecute();
    void acXqOpenResultExecute();
    void acIsmCalculateExecute();
    void acGeneralReportExecute();

signals:
    void ActionsUpdated();  // after every pass of the update cycle (status-bar panel 5)
    void ProjectReplaced(); // after "Новый" and every opening of a project

private:
    bool FUpdateConsidered = false;
    void CreateActions();
    void CreateMenus();
    using TItemList = std::vector<std::pair<QAction *, QAction *>>; // item, its action (none: separator)
    void FillMenu(QMenu *menu, const QStringList &items, int &pos, TItemList *proxies);
    QAction *AddProxyItem(QMenu *menu, QAction *action, const QString &caption);
    // An item that runs action and follows its state, with a caption of its own, owned by owner.
    QAction *MakeProxyItem(QObject *owner, QAction *action, const QString &caption);
    void RebuildMenuBar();
    void ApplyLayout(const TViewLayout &layout);
    void NotAvailable();

    // Commands with more than one step (u_Actions.cpp, "Plan commands").
    void ZoomExecute(double AFactor);
    void EditPasteExecute();
    void UndoRedoExecute(bool ARedo);
    void SetScaleExecute();
    void IsmToolExecute(const char *AName, int AState);
    void FireSiteExecute();
    void FindTreeExecute();
    void HelpExecute();
    void VideoExecute();
    // Hints of the plan and the tree as the settings say.
    void ApplyShowHint();

    void BindCommands();
    void RunCommand(const TCommandBinding &command);
    TFireModel &Model() const; // the active model, for commands that need one

    std::vector<QAction *> FActions;
    std::map<QString, QAction *> FByName;
    std::map<const QAction *, QString> FCategory;
    std::map<QString, QAction *> FSeparators;
    QActionGroup *FToolGroup = nullptr;
    QActionGroup *FViewGroup = nullptr;

    std::vector<std::pair<QString, int>> FMainTop; // caption, group (for merging)
    std::vector<std::unique_ptr<QMenu>> FOwnedMenus;
    std::map<QString, QMenu *> FTopMenus;      // main menu's top menus by caption
    std::map<QString, QMenu *> FXQTop, FYVTop; // merged menus by caption
    TItemList FPopupItems, FTreePopupItems;
    std::unique_ptr<QMenu> FFMPopup;
    std::unique_ptr<QMenu> FFMSTreePopup;
    QMenu *FReopenMenu = nullptr;
    QMenuBar *FMenuBar = nullptr;
    std::map<QString, QAction *> FBarItems; // the items of commands on the bar itself, by name
    TMergedMenu FMerged = TMergedMenu::None;

    TShellState ProjectState() const;
    void InitCalcCommands();
    // Stops every background run and waits for them: they borrow the project's models.
    void StopCalcTasks();
    IShellDialogs &Dialogs();

    // Before the project commands, which point at it, so that it goes after them.
    std::unique_ptr<TXqCalcTaskTable> FCalcTasks;
    std::unique_ptr<TCalcProgressPoller> FCalcPoller;
    TFMScenario *FScenario = nullptr;
    std::unique_ptr<IShellDialogs> FOwnDialogs;
    std::unique_ptr<TProjectCommands> FProjectCmds;
    TStateProvider FStateProvider;
    TDrawType FView = dtAll;
    QTimer *FUpdateTimer = nullptr;
    std::unique_ptr<TFPSItemList> FFPSDict;
    std::unique_ptr<TTmaxItemList> FTmaxDict;
};
