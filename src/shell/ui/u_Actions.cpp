/*
 * Creates a table-driven set of QActions, shows them in menus, popups and the menu bar through
 * proxy items, and keeps their flags in step with the project. The actions come first, then the
 * menus that find them by name; SetModelScenario later installs the callbacks through which the
 * current project supplies its state, cancels tools and filters popups. UpdateActions, run by a
 * timer, and SetViewDrawType each take a state snapshot, have a compute function turn it into
 * flags and write those to the actions, and the proxies follow through QAction::changed. The
 * remaining methods are command bodies for settings, zoom, undo, scale, tools and help.
 */
#include "shell/ui/u_Actions.h"
#include "base/u_HostServices.h"
#include "shell/ui/u_SystemError.h"

#include "base/WaitCursor.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_GlobalState.h"
#include "base/u_ScopeGuards.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/USetScale.h"
#include "draft/ui/u_DraftCommands.h"
#include "fire/ui/u_XQ_Proc.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ModelCommands.h"
#include "project/u_ProjectFileDialogs.h"
#include "project/u_UndoRedo.h"
#include "project/ui/u_AttachListForm.h"
#include "project/ui/u_FMSTRee.h"
#include "project/ui/u_ModelViewer.h"
#include "risk/uGeneralProject.h"
#include "risk/ui/uRiskEditorKit.h"
#include "shell/u_ActionBlinking.h"
#include "shell/u_ActionIcons.h"
#include "shell/u_ActionTable.h"
#include "shell/u_FPSDict.h"
#include "shell/u_ImageAdjust.h"
#include "shell/u_ProjectCommands.h"
#include "shell/u_TmaxDict.h"
#include "shell/ui/props/u_ObjectEditors.h"
#include "shell/ui/settings/u_FMOptions.h"
#include "shell/ui/settings/u_Settings.h"
#include "shell/ui/u_CalcCommands.h"
#include "shell/ui/u_MenuMnemonics.h"
#include "shell/ui/u_SaveProgress.h"
#include "shell/ui/u_ShellDialogs.h"
#include "shell/ui/u_UpdateCheck.h"
#include "shell/ui/u_WindowHooks.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {
// Set by the constructor and reset by the destructor. PromptParent reads it, so it has to cope
// with null at both ends of the module's life.
TActions_DataModule *gInstance = nullptr;

// Both sizes must be there: one null image gives an empty icon, not an icon with a single size.
QIcon MakeActionIcon(const QString &key)
{
    QIcon icon;
    for (int size : {16, 32}) {
        const QImage img = ActionIconImage(key, size);
        if (img.isNull())
            return {};
        icon.addPixmap(QPixmap::fromImage(img), QIcon::Normal);
        // An explicit Disabled pixmap is used as it is, where Qt would otherwise derive a greyed
        // one from the normal pixmap.
        icon.addPixmap(QPixmap::fromImage(MakeDisabledImage(img)), QIcon::Disabled);
    }
    return icon;
}

// Dynamic property of a proxy item that keeps the popup filter's last answer. It is stored apart
// from the visible flag, because the flag is recomputed whenever the action changes and would lose
// the answer.
const char *const kFilterVisible = "qvFilterVisible";

// Takes precedence over the module's own dialogs while it is set. Nothing here deletes it, so the
// caller keeps the ownership and must keep the object alive while it is in use.
IShellDialogs *gDialogsOverride = nullptr;

// Swallows the hint requests of the plan and the tree while the settings turn hints off.
// Without a meta-object of its own, it is found among a widget's children by its name.
class THintFilter : public QObject {
public:
    static constexpr const char *Name = "qvHintFilter";
    explicit THintFilter(QObject *AParent) : QObject(AParent) { setObjectName(QLatin1String(Name)); }
    // May be called again for the same widget: the search among its direct children finds the
    // earlier filter, so filters do not pile up. The widget is the filter's parent and deletes it.
    // A null widget is ignored, which lets ApplyShowHint pass a missing viewer or tree.
    static void InstallOn(QWidget *AWidget)
    {
        if (AWidget != nullptr &&
            AWidget->findChild<QObject *>(QLatin1String(Name), Qt::FindDirectChildrenOnly) == nullptr)
            AWidget->installEventFilter(new THintFilter(AWidget));
    }
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        // The setting is read at each request, so switching hints on or off works without
        // installing or removing the filter. Returning true ends the event before the widget sees
        // it.
        if (AEvent->type() == QEvent::ToolTip && !GlobalState().ShowHint())
            return true;
        return QObject::eventFilter(AWatched, AEvent);
    }
};

// The tool button of a fire-plan state; none for the states no button starts (a drag under way,
// the background picture).
QString PlanToolAction(TState AState)
{
    // A state without a button yields an empty name. ProjectState still reports such a state as an
    // active tool, so ToolActive with an empty ToolAction is a valid pair.
    switch (AState) {
    case stAddNewRoom:
        return QStringLiteral("act_XQ_AddRoom");
    case stAddNewRoomRect:
        return QStringLiteral("act_XQ_AddRoomRect");
    case stAddNewDoor:
        return QStringLiteral("act_XQ_AddDoor");
    case stAddNewDoorRect:
        return QStringLiteral("act_XQ_AddDoorRect");
    case stAddNewWindow:
        return QStringLiteral("act_XQ_AddWindow");
    case stAddNewWindowRect:
        return QStringLiteral("act_XQ_AddWindowRect");
    case stAddNewCalcPoint:
        return QStringLiteral("act_XQ_AddCalcPoint");
    case stDelete:
        return QStringLiteral("acDeleteElement");
    case stSetScale:
        return QStringLiteral("act_Shem_Scale");
    default:
        return {};
    }
}

// The network's counterpart of PlanToolAction. Both map their delete tool to the same button, and
// ProjectState picks one of the two functions by the current view, so the shared name is not
// ambiguous.
QString NetworkToolAction(int ATool)
{
    switch (ATool) {
    case yvtEnter:
        return QStringLiteral("act_YV_AddEntrance");
    case yvtExit:
        return QStringLiteral("act_YV_AddExit");
    case yvtNode:
        return QStringLiteral("act_YV_AddNode");
    case yvtLine:
        return QStringLiteral("act_YV_AddLine");
    case yvtDelete:
        return QStringLiteral("acDeleteElement");
    default:
        return {};
    }
}
} // namespace

TActions_DataModule::TActions_DataModule(QObject *parent) : QObject(parent)
{
    // The file-level pointer can stand for one module only; a second one would take it over and
    // then null it on destruction.
    QV_ASSERT(gInstance == nullptr, "u_Actions");
    gInstance = this;
    // The menus resolve their entries through Action() and assert on an unknown name, so the
    // actions must exist before CreateMenus runs.
    CreateActions();
    CreateMenus();
    // Only created here; it does not tick until StartUpdateCycle gives it an interval.
    FUpdateTimer = new QTimer(this);
    connect(FUpdateTimer, &QTimer::timeout, this, &TActions_DataModule::UpdateActions);
    InitCalcCommands();
    InstallHostServices(*this);
}

TActions_DataModule::~TActions_DataModule()
{
    ClearHostServices();
    // Passing null drops the project commands and the callbacks that capture this module, the
    // viewer's among them, and stops the calculation tasks if a scenario was set. It has to run
    // while the members are still whole.
    SetModelScenario(nullptr);
    // The menu bar belongs to the main window, which may outlive this module in tests.
    if (FMenuBar)
        FMenuBar->clear();
    gInstance = nullptr;
}

TActions_DataModule *TActions_DataModule::Instance()
{
    return gInstance;
}

void TActions_DataModule::CreateActions()
{
    FToolGroup = new QActionGroup(this);
    FToolGroup->setExclusive(true);
    FViewGroup = new QActionGroup(this);
    FViewGroup->setExclusive(true);
    // FActions keeps the order of the table. FByName and FCategory index the same objects, which
    // this module owns as their parent.
    for (const TActionDef &def : ActionTable()) {
        const QString name = QLatin1String(def.Name);
        // Names are the keys of nearly everything here: lookups, layouts, menu lists and proxies.
        // A duplicate would silently replace the first action in FByName.
        QV_ASSERT(!FByName.count(name), "u_Actions");
        auto *a = new QAction(def.Caption, this);
        a->setObjectName(name);
        a->setToolTip(def.Caption); // the hint of every action is its caption
        // FM_PopupMenuPopup reads this number back as a TTDActionType to ask whether the item fits
        // the selection.
        a->setData(static_cast<int>(def.Tag));
        if (*def.Shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(def.Shortcut), QKeySequence::PortableText));
        a->setIcon(MakeActionIcon(QLatin1String(def.Icon)));
        // An action joins one group at most, and Tool is tested first. Both groups are exclusive,
        // so checking one action unchecks the others of its group, while a tool and a view can be
        // checked together.
        if (def.Tool) {
            a->setCheckable(true);
            FToolGroup->addAction(a);
        } else if (def.ViewGroup) {
            a->setCheckable(true);
            FViewGroup->addAction(a);
        }
        FActions.push_back(a);
        FByName[name] = a;
        FCategory[a] = QLatin1String(def.Category);
    }
    Action(QStringLiteral("act_EditCancel"))->setChecked(true);
    // Action() gives null for an unknown name and the result is used unchecked here, so renaming
    // one of these entries in the table means renaming it here as well.
    Action(QStringLiteral("act_XQ_MoveObject"))->setVisible(false);
    Action(QStringLiteral("act_XQ_DoCalcOFP"))->setVisible(false);
    Action(QStringLiteral("act_OpenHomeDir"))->setVisible(false);
    // The first item of the background-image menus shows no picture.
    Action(QStringLiteral("act_Shem_BackImageAdd"))->setIconVisibleInMenu(false);
    BindCommands();
}

// The menu is the proxy's owner as well as its place. Items that stand on the bar itself go
// through MakeProxyItem directly, with this module as the owner.
QAction *TActions_DataModule::AddProxyItem(QMenu *menu, QAction *action, const QString &caption)
{
    QAction *item = MakeProxyItem(menu, action, caption);
    menu->addAction(item);
    return item;
}

QAction *TActions_DataModule::MakeProxyItem(QObject *owner, QAction *action, const QString &caption)
{
    // The caption may carry the key after a tab: the menu shows it without binding it twice.
    auto *item = new QAction(action->icon(), caption, owner);
    item->setObjectName(action->objectName());
    item->setProperty(kFilterVisible, true);
    item->setIconVisibleInMenu(action->isIconVisibleInMenu());
    item->setCheckable(action->isCheckable());
    connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    auto sync = [item, action] {
        item->setEnabled(action->isEnabled());
        // Both conditions must hold. If the action becomes visible while the filter property is
        // false, the item stays hidden; without the property each change of the action would bring
        // filtered items back.
        item->setVisible(action->isVisible() && item->property(kFilterVisible).toBool());
        item->setChecked(action->isChecked());
    };
    connect(action, &QAction::changed, item, sync);
    // The changed signal reports only later changes, so the first state has to be copied by hand.
    sync();
    return item;
}

// Turns a flat list into a menu tree. ">" opens a submenu, "<" closes it, "-" is a separator with
// an optional name, "!" a hidden item, anything else an action name with an optional "|caption".
// pos is shared with the recursive call: for ">A", "x", "<", "y" the inner call starts at 1, takes
// "x", returns on "<" with pos at 3, and the outer loop goes on with "y". A null proxies marks the
// main menu.
void TActions_DataModule::FillMenu(QMenu *menu, const QStringList &items, int &pos, TItemList *proxies)
{
    // The main menu's titles and items show a letter of their own (Alt+letter, then the letter),
    // on copies of the captions: the commands keep their plain captions for hints and messages.
    const bool mainMenu = proxies == nullptr;
    // Each call, and so each submenu, starts with an empty set: a letter has to be unique within
    // its own menu only.
    QSet<QChar> letters;
    const auto shown = [&](const QString &ACaption) {
        return mainMenu ? WithMnemonic(ACaption, letters) : ACaption;
    };
    while (pos < items.size()) {
        const QString entry = items[pos++];
        if (entry == QLatin1String("<"))
            return;
        if (entry.startsWith(QLatin1Char('>'))) {
            QMenu *sub = menu->addMenu(shown(entry.mid(1)));
            // The submenu is recognised by this exact entry, so the text here must change together
            // with the menu list. Init and UpdateReopenMenu use FReopenMenu without a null check
            // and rely on the entry having been met.
            if (entry == QStringLiteral(">Открыть..."))
                FReopenMenu = sub;
            FillMenu(sub, items, pos, proxies);
        } else if (entry.startsWith(QLatin1Char('-'))) {
            QAction *sep = menu->addSeparator();
            // A name after the dash registers the separator, so that ApplyLayout can show or hide
            // it like an action.
            if (entry.size() > 1) {
                sep->setObjectName(entry.mid(1));
                FSeparators[entry.mid(1)] = sep;
            }
            // The null action marks a separator. Whoever walks the proxy list must test for it
            // before using the action.
            if (proxies)
                proxies->emplace_back(sep, nullptr);
        } else if (entry.startsWith(QLatin1Char('!'))) {
            // This item has no action behind it and does not enter proxies, so the popup filter
            // leaves it hidden.
            menu->addAction(entry.mid(1))->setVisible(false);
        } else {
            // For "name|Text" the bar is at 4: left(4) gives "name" and mid(5) gives "Text".
            // Without a bar indexOf returns -1 and the whole entry is the action's name.
            const int bar = entry.indexOf(QLatin1Char('|'));
            QAction *a = Action(bar < 0 ? entry : entry.left(bar));
            QV_ASSERT(a != nullptr, "u_Actions");
            QString caption = shown(bar < 0 ? a->text() : entry.mid(bar + 1));
            // The key is shown in the main menu and for entries with a caption of their own. A
            // plain popup entry goes without it.
            if ((bar >= 0 || mainMenu) && !a->shortcut().isEmpty())
                caption += QLatin1Char('\t') + a->shortcut().toString(QKeySequence::NativeText);
            QAction *item = AddProxyItem(menu, a, caption);
            if (proxies)
                proxies->emplace_back(item, a);
        }
    }
}

void TActions_DataModule::CreateMenus()
{
    // Builds one set of top menus. FOwnedMenus owns them, and the caption maps hold bare pointers
    // into it, so a menu must not leave FOwnedMenus while the maps are in use.
    const auto build = [this](const std::vector<TMenuDef> &defs, std::map<QString, QMenu *> &byCaption) {
        for (const TMenuDef &def : defs) {
            // RebuildMenuBar puts these commands on the bar as proxies, so there is no menu to
            // build for them.
            if (def.Caption.isEmpty())
                continue; // a command item on the bar itself
            auto menu = std::make_unique<QMenu>(def.Caption);
            int pos = 0;
            FillMenu(menu.get(), def.Items, pos, nullptr);
            // A hidden menu is still built and registered, so TopMenu finds it and only its title
            // is missing from the bar.
            menu->menuAction()->setVisible(!def.Hidden);
            byCaption[def.Caption] = menu.get();
            FOwnedMenus.push_back(std::move(menu));
        }
    };
    // The three sets stay in maps of their own, because a merged view may bring a menu with the
    // same caption as the main one.
    build(MainMenuDef(), FTopMenus);
    build(XQMainMenuDef(), FXQTop);
    build(YVMainMenuDef(), FYVTop);

    FFMPopup = std::make_unique<QMenu>();
    FFMPopup->setObjectName(QStringLiteral("FM_PopupMenu"));
    int pos = 0;
    // Popups hand over a list for their proxies, which the filters walk later. It also switches
    // FillMenu to plain captions without letters.
    FillMenu(FFMPopup.get(), FMPopupMenuDef(), pos, &FPopupItems);
    FFMSTreePopup = std::make_unique<QMenu>();
    FFMSTreePopup->setObjectName(QStringLiteral("FMS_TreeView_PopupMenu"));
    pos = 0;
    FillMenu(FFMSTreePopup.get(), FMSTreeViewPopupMenuDef(), pos, &FTreePopupItems);
}

// Offers the three commands for the original data in the tree popup only when WidthOriginalData is
// true. The choice goes into the filter property too, so a later change of the action cannot undo
// it. The three names must stay in the tree popup's list, since the lookup result is used
// unchecked.
void TActions_DataModule::Init(bool WidthOriginalData)
{
    for (const char *name : {"act_Shem_CloneFromOriginalProject", "act_Shem_CloneToOriginalProject",
                             "acYvFromOriginalDragOut"}) {
        QAction *item = TreePopupItem(QLatin1String(name));
        item->setProperty(kFilterVisible, WidthOriginalData);
        item->setVisible(WidthOriginalData && Action(QLatin1String(name))->isVisible());
    }

    // Filled now as well as on opening, because the call also decides whether the submenu is
    // enabled at all. The unique connection below lets Init run more than once without rebuilding
    // the list several times per opening.
    UpdateReopenMenu();
    // The Open button drops the same list down; it is rebuilt whenever it pops up.
    connect(FReopenMenu, &QMenu::aboutToShow, this, &TActions_DataModule::UpdateReopenMenu,
            Qt::UniqueConnection);
}

void TActions_DataModule::UpdateReopenMenu()
{
    FReopenMenu->clear();
    const QStringList captions = TProjectCommands::ReopenCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        // "&1: <file>": the number is the item's letter; an "&" of the file name is shown as it is.
        QString caption = captions[i];
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // For "1: a&b" the ampersand is doubled first, the colon is at 1 and the mark goes in at
        // 0, giving "&1: a&&b". For "10: a" the colon is at 2 and the result is "1&0: a", so the
        // letter is the last digit. The doubling must come first, or it would double the mark as
        // well.
        const qsizetype colon = caption.indexOf(QLatin1Char(':'));
        if (colon > 0)
            caption.insert(colon - 1, QLatin1Char('&'));
        QAction *item = FReopenMenu->addAction(caption);
        // Entries are numbered from 1; mm_File_ReOpenClick uses 0 when there is no item.
        item->setData(i + 1);
        // Qt does not support exceptions that leave a slot, so a failed reopening is caught and
        // shown here.
        connect(item, &QAction::triggered, this, [this, item] {
            try {
                mm_File_ReOpenClick(item);
            } catch (...) {
                ShowCurrentException(PromptParent());
            }
        });
    }
    FReopenMenu->setEnabled(!captions.isEmpty());
}

// The number is copied into Tag before the reopening starts, and the item is not read afterwards:
// a changed reopen list clears this menu together with its items.
void TActions_DataModule::mm_File_ReOpenClick(QAction *item)
{
    Tag = item ? item->data().toInt() : 0;
    if (FProjectCmds)
        FProjectCmds->ReopenEntry(Tag);
}

// Dialogs() follows the new value at once. The project commands received theirs when they were
// created and keep it until the next SetModelScenario.
void TActions_DataModule::SetShellDialogs(IShellDialogs *dialogs)
{
    gDialogsOverride = dialogs;
}

// Moves the module to another project, or to none. The old commands are stopped and destroyed
// before FScenario changes; the new ones are then created and wired with callbacks that look the
// scenario or model up when called. Assigning the same project again rebuilds the commands but
// leaves running calculation tasks alone.
void TActions_DataModule::SetModelScenario(TFMScenario *project)
{
    if (project != FScenario)
        StopCalcTasks();
    if (FProjectCmds) {
        FProjectCmds->AutoSaveTimer()->stop();
        FProjectCmds->ActionBlinking()->Disable();
    }
    FProjectCmds.reset();
    FScenario = project;
    // The viewer has no meta-object of its own: looked up by name, checked by type.
    auto *viewer =
        MainWindow
            ? dynamic_cast<TModelViewer *>(MainWindow->findChild<QWidget *>(QStringLiteral("ModelViewer")))
            : nullptr;
    // The callback captures this module while the viewer belongs to the main window, so it is
    // taken off first on every path, including the one from the destructor.
    if (viewer)
        viewer->OnInputDone = nullptr;
    // Without a provider State() returns a default snapshot, which the commands see as no active
    // model. OnSelectNone may stay, since it tests FScenario itself.
    if (!project) {
        OnDoCancel = nullptr;
        FStateProvider = nullptr;
        SelectionRelevance = nullptr;
        TreeNodeRelevance = nullptr;
        OnTreeChange = nullptr;
        OnModelSetDrawType = nullptr;
        return;
    }
    // Created once and kept across projects; Dialogs() shares the same object.
    if (!FOwnDialogs)
        FOwnDialogs = std::make_unique<TWidgetShellDialogs>();
    FProjectCmds =
        std::make_unique<TProjectCommands>(project, gDialogsOverride ? gDialogsOverride : FOwnDialogs.get());
    TProjectCommands &cmds = *FProjectCmds;
    cmds.CalcTasks = FCalcTasks.get();
    cmds.OnEditAttachments = [this](TFMScenario &p) { TAttachListForm::Execute(MainWindow, p.AttachList()); };
    cmds.OnModelOptions = [this](TFireModel *m, int page) {
        return TFMOptionsForm::Execute(MainWindow, FProjectCmds.get(), m, page);
    };
    RegisterObjectEditors(cmds);
    // Every new or opened project gets its assessment.
    cmds.AssessmentFactory = [](TFMScenario &AProject) -> std::unique_ptr<IAssessmentProject> {
        return std::make_unique<TGeneralProject>(&AProject);
    };
    // A project that already carries a report keeps it; only one without gets a fresh assessment
    // from the same factory.
    if (!cmds.Report())
        cmds.SetReport(cmds.AssessmentFactory(*project));
    cmds.InstallHooks();
    cmds.OnViewAll = [this] { Action(QStringLiteral("act_ViewAll"))->trigger(); };
    // The Calculate category is enabled again before listeners hear of the replacement, so they
    // can still change it in their turn.
    cmds.OnProjectReplaced = [this] {
        EnableCalculateActions(true);
        emit ProjectReplaced();
    };
    cmds.OnReopenListChanged = [this] { UpdateReopenMenu(); };
    // Passed on through FScenario at the time of the call, so a handler attached to the scenario
    // later is reached too.
    cmds.OnFloorListChange = [this] {
        if (FScenario && FScenario->OnFloorListChange)
            FScenario->OnFloorListChange();
    };
    cmds.OnTreeRepaint = [this] {
        if (ModelTree)
            ModelTree->update();
    };
    QAction *save = Action(QStringLiteral("act_FileSave"));
    QAction *save1 = Action(QStringLiteral("act_FileSave1"));
    // This function is static and shared by the whole process, so it is set once only. It captures
    // copies of the icons, not the actions, and so does not depend on this module staying alive.
    if (!TActionBlinking::IconForIndex) {
        const QIcon own = save->icon();
        QImage blink = ActionIconImage(QStringLiteral("save"), 16);
        // InvertRgb leaves the alpha channel alone, so the blinking icon keeps the outline of the
        // normal one.
        blink.invertPixels(QImage::InvertRgb);
        const QIcon blinkIcon(QPixmap::fromImage(blink));
        TActionBlinking::IconForIndex = [own, blinkIcon](int index) {
            return index == TProjectCommands::SaveBlinkImage ? blinkIcon
                   : index == TProjectCommands::SaveImage    ? own
                                                             : QIcon();
        };
    }
    cmds.SetSaveActions(save, save1);
    // Whatever saves the project (the commands, closing, the auto-save timer) never writes a
    // segment that is still being drawn.
    if (cmds.Storage.Save)
        cmds.Storage.Save = [take = cmds.Storage.Save](TFMScenario &AProject, const QString &AFileName) {
            // The loop starts at -1 because GetModel also takes that index, which lies outside the
            // counted range. Indices without a model are skipped.
            for (int i = -1; i < AProject.Count(); ++i)
                if (TFireModel *m = AProject.GetModel(i))
                    m->EndHalfDrawn();
            return take(AProject, AFileName);
        };
    // The window goes on while a save is written; the status bar shows it and can stop it.
    cmds.OnSaveStarted = [this](TBackgroundRun &ARun) {
        if (SaveProgress)
            SaveProgress->Follow(ARun);
    };
    OnDoCancel = [this] {
        if (TFireModel *m = FScenario ? FScenario->ActiveModel() : nullptr)
            m->DoCancel(false);
    };
    // A click or a key may end a tool in the plan (a right click in the network): the tool
    // buttons follow at once, not at the next tick of the update cycle.
    if (viewer)
        viewer->OnInputDone = [this] { UpdateActions(); };

    // The snapshot is taken anew at each State() call, so nothing has to be invalidated when the
    // project changes.
    FStateProvider = [this] { return ProjectState(); };
    OnModelSetDrawType = [this](TDrawType v) {
        if (TFireModel *m = FScenario ? FScenario->ActiveModel() : nullptr)
            m->SetDrawType(v, true);
    };
    SelectionRelevance = [this](TTDActionType tag) {
        TFireModel *m = FScenario ? FScenario->ActiveModel() : nullptr;
        return m && m->Viewer() && TModelCommands(*m).RelevantSelectionAction(tag);
    };
    // Over the tree the selected node decides: its kind (none for a group) and its model (the
    // active one for a group).
    TreeNodeRelevance = [this]() -> std::optional<TRelevantAction> {
        // An empty result makes FM_PopupMenuPopup leave the popup as it is, which differs from a
        // filter that refuses every command.
        auto *tree = dynamic_cast<TFMSTRee *>(ModelTree);
        QTreeWidgetItem *node = tree ? tree->currentItem() : nullptr;
        if (!FScenario || !FScenario->ActiveModel() || node == nullptr)
            return std::nullopt;
        const TFMSTreeData *data = TFMSTRee::NodeData(node);
        const TTDItemType kind = data ? data->ItemType : itNone;
        // A kind other than itNone can only have come from data, so data is not null where it is
        // read here.
        const int model = kind != itNone ? data->ModelIndex : FScenario->ActiveModelIndex();
        // Captures the model's index, not its pointer: the model is looked up again for each tag,
        // and one that is gone makes every command irrelevant.
        return TRelevantAction([this, kind, model](TTDActionType tag) {
            TFireModel *m = FScenario ? FScenario->GetModel(model) : nullptr;
            return m && TModelCommands(*m).RelevantAction(kind, tag);
        });
    };
    // The node's object becomes the current one once the popup is filtered.
    OnTreeChange = [this] {
        if (auto *tree = dynamic_cast<TFMSTRee *>(ModelTree))
            tree->Change();
    };
    OnSelectNone = [this] {
        if (FScenario)
            FScenario->StoreSelectedItemType(itNone);
    };
    // The interval starts with the project's assignment.
    cmds.AutoSaveExecute(false);
}

// Collects in one value all that the action and layout rules ask about the project. Without an
// active model the default state is returned. The plan, the network, the undo list and the viewer
// may each be missing, and the fields that depend on them then keep their defaults or become
// false.
TShellState TActions_DataModule::ProjectState() const
{
    TShellState s;
    TFireModel *m = FScenario ? FScenario->ActiveModel() : nullptr;
    if (!m)
        return s;
    s.HasModel = true;
    s.ActiveModelIndex = FScenario->ActiveModelIndex();
    s.ModelCount = FScenario->Count();
    s.HasFirePlan = !m->OvindraNil();
    s.Net = !m->HollantNil();
    s.Ism = !m->IsmModelNil();
    s.View = m->DrawType();
    // The tool in effect, not a button: the fire plan's state in the fire and the whole view, the
    // network's tool in the evacuation view.
    if (s.View == dtHollant) {
        // ToolActive and ToolAction are set separately, because a tool can be in effect without a
        // button that stands for it.
        s.ToolActive = m->Hollant() != nullptr && m->Hollant()->_New != yvtNone;
        if (s.ToolActive)
            s.ToolAction = NetworkToolAction(m->Hollant()->_New);
    } else {
        s.ToolActive = m->Ovindra() != nullptr && m->Ovindra()->State() != stDraw;
        if (s.ToolActive)
            s.ToolAction = PlanToolAction(m->Ovindra()->State());
    }
    if (TUndoList *u = FScenario->UndoRedo()) {
        s.CanUndo = u->CanUndo();
        s.CanRedo = u->CanRedo();
    }
    // The clipboard commands read the viewer's selection; without a viewer nothing is selected.
    if (m->Viewer()) {
        TModelCommands cmd(*m);
        s.CanCopy = cmd.CanCopy();
        s.CanCut = cmd.CanCute();
        s.CanPaste = cmd.CanPaste();
        s.CanDelete = cmd.CanDelete();
    }
    s.HasXqResult = m->Ovindra() && !m->Ovindra()->XqResultInfo()->IsEmpty();
    s.HasSelection = m->Selection() != nullptr && !m->Selection()->IsEmpty();
    // Holding a fire room pointer is not enough: the room must still be alive. FireSiteExecute
    // tests the same condition before it uses the room.
    s.HasLiveFireRoom = m->Ovindra() && TClonableObject::IsAlive(m->Ovindra()->FireRoom());
    s.DraftLoaded = FScenario->DraftModel() != nullptr;
    s.DraftItemSelected = GetSelectedDraftItem(*FScenario) != nullptr;
    return s;
}

// Returns null for an unknown name; callers that use the result directly rely on the name being in
// the table.
QAction *TActions_DataModule::Action(const QString &name) const
{
    const auto it = FByName.find(name);
    return it == FByName.end() ? nullptr : it->second;
}

// Main menus win over merged ones with the same caption. The network's set is searched only in the
// network view; otherwise, even with nothing merged, the fire plan's set is searched.
QMenu *TActions_DataModule::TopMenu(const QString &caption) const
{
    const std::map<QString, QMenu *> *maps[] = {&FTopMenus, FMerged == TMergedMenu::YV ? &FYVTop : &FXQTop};
    for (const auto *m : maps) {
        const auto it = m->find(caption);
        if (it != m->end())
            return it->second;
    }
    return nullptr;
}

QAction *TActions_DataModule::PopupSeparator(const QString &name) const
{
    const auto it = FSeparators.find(name);
    return it == FSeparators.end() ? nullptr : it->second;
}

// Takes the name of the action but returns its proxy in this popup. Separators have no action and
// are passed over.
QAction *TActions_DataModule::PopupItem(const QString &actionName) const
{
    for (const auto &[item, action] : FPopupItems)
        if (action && action->objectName() == actionName)
            return item;
    return nullptr;
}

QAction *TActions_DataModule::TreePopupItem(const QString &actionName) const
{
    for (const auto &[item, action] : FTreePopupItems)
        if (action && action->objectName() == actionName)
            return item;
    return nullptr;
}

// The key handler is added once per bar and owned by it, so setting the same bar again does not
// double it. A null bar is accepted and simply leaves nothing to rebuild.
void TActions_DataModule::SetMenuBar(QMenuBar *bar)
{
    FMenuBar = bar;
    if (bar != nullptr && bar->findChild<TMenuLayoutKeys *>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
        new TMenuLayoutKeys(bar);
    RebuildMenuBar();
}

// Empties the bar and fills it from the main menus merged with those of the current view. Menus
// and bar items are owned elsewhere, so clearing only takes them off the bar. The letters are
// handed out last, once all titles are in place.
void TActions_DataModule::RebuildMenuBar()
{
    if (!FMenuBar)
        return;
    static const std::vector<TMenuDef> none;
    const std::vector<TMenuDef> &merged = FMerged == TMergedMenu::XQ   ? XQMainMenuDef()
                                          : FMerged == TMergedMenu::YV ? YVMainMenuDef()
                                                                       : none;
    const std::map<QString, QMenu *> &mergedMenus = FMerged == TMergedMenu::YV ? FYVTop : FXQTop;
    FMenuBar->clear();
    for (const TMenuDef &def : MergeMenusByGroup(MainMenuDef(), merged)) {
        if (def.Caption.isEmpty()) {
            // A command on the bar itself shows its letter on a copy of its caption too.
            for (const QString &name : def.Items) {
                // The reference creates a null entry on first use and fills it in the same step.
                // Later rebuilds reuse the proxy, so no second one is connected to the action.
                QAction *&item = FBarItems[name];
                if (item == nullptr)
                    item = MakeProxyItem(this, Action(name), Action(name)->text());
                FMenuBar->addAction(item);
            }
            continue;
        }
        // The merged list does not say where a menu came from. If the current view has a menu with
        // the same group index, that one took the place, and the pointer must come from the view's
        // map; otherwise it comes from the main map. With nothing merged this is false for all of
        // them.
        const bool fromMerged = std::any_of(
            merged.begin(), merged.end(), [&](const TMenuDef &m) { return m.GroupIndex == def.GroupIndex; });
        QMenu *menu = fromMerged ? mergedMenus.at(def.Caption) : FTopMenus.at(def.Caption);
        FMenuBar->addMenu(menu);
    }
    // The keys of all actions are passed on, shown or not, so that a menu letter does not collide
    // with an Alt shortcut.
    QList<QKeySequence> keys;
    for (const QAction *a : FActions)
        keys << a->shortcuts();
    SetMenuAccelerators(*FMenuBar, BarTitles(), LettersTakenByAltKeys(keys));
}

// The list does not depend on the merged view, which is why a title gets the same letter after
// each rebuild. A caption used by several menus is listed once. Reordering the list may move
// letters to other titles.
QStringList TActions_DataModule::BarTitles() const
{
    // The menus first, in the order the fire view shows them, the network view's own after them;
    // then the commands on the bar itself.
    QStringList titles;
    const auto addMenus = [&titles](const std::vector<TMenuDef> &ADefs) {
        for (const TMenuDef &def : ADefs)
            if (!def.Hidden && !def.Caption.isEmpty() && !titles.contains(def.Caption))
                titles << def.Caption;
    };
    addMenus(MergeMenusByGroup(MainMenuDef(), XQMainMenuDef()));
    addMenus(YVMainMenuDef());
    for (const TMenuDef &def : MainMenuDef())
        if (!def.Hidden && def.Caption.isEmpty())
            for (const QString &name : def.Items)
                if (const QAction *a = Action(name))
                    titles << a->text();
    return titles;
}

// Gives each visible entry of the bar the lettered form of its title. ATitles and the lettered
// list run in parallel, so the index found in one is used in the other.
void SetMenuAccelerators(QMenuBar &ABar, const QStringList &ATitles, const QSet<QChar> &ATaken)
{
    // The letters are chosen for every title the bar may show at once, so that a title keeps its
    // letter in every view.
    const QStringList lettered = WithMnemonics(ATitles, ATaken);
    for (QAction *a : ABar.actions()) {
        QMenu *menu = a->menu();
        // Titles may still carry the mark of an earlier pass: "&File" has to become "File" again,
        // or it would not be found in ATitles.
        const QString plain = (menu ? menu->title() : a->text()).remove(QLatin1Char('&'));
        const qsizetype at = ATitles.indexOf(plain);
        // A hidden entry or one missing from ATitles is set back to its plain text and so gives up
        // its letter.
        const QString shown = a->isVisible() && at >= 0 ? lettered[at] : plain;
        if (menu)
            menu->setTitle(shown);
        else
            a->setText(shown);
    }
}

QStringList TActions_DataModule::MenuBarCaptions(bool visibleOnly) const
{
    QStringList r;
    if (!FMenuBar)
        return r;
    for (QAction *a : FMenuBar->actions())
        if (!visibleOnly || a->isVisible())
            r << a->text().remove(QLatin1Char('&'));
    return r;
}

void TActions_DataModule::SetStateProvider(TStateProvider provider)
{
    FStateProvider = std::move(provider);
}

// Without a provider the default state stands for no project, so callers need no check of their
// own.
TShellState TActions_DataModule::State() const
{
    return FStateProvider ? FStateProvider() : TShellState{};
}

// Switches the view and everything that depends on it. ComputeViewLayout may settle on another
// view than the one asked for, so FView and the model take layout.View, not the argument. The
// snapshot dates from before the switch.
void TActions_DataModule::SetViewDrawType(TDrawType v)
{
    const TShellState s = State();
    const TViewLayout layout = ComputeViewLayout(s, v);
    FView = layout.View;
    if (s.HasModel && OnModelSetDrawType)
        OnModelSetDrawType(layout.View);
    // The bar is rebuilt only when another set of menus is merged or when it is still missing or
    // empty; otherwise the flags alone change.
    if (FMerged != layout.Merged || !FMenuBar || FMenuBar->actions().isEmpty()) {
        FMerged = layout.Merged;
        RebuildMenuBar();
    }
    ApplyLayout(layout);
    if (OnViewLayout)
        OnViewLayout(layout);
}

// Applies the layout again without changing the view: the model's own view if there is a model,
// else the last one applied.
void TActions_DataModule::RefreshView()
{
    const TShellState s = State();
    SetViewDrawType(s.HasModel ? s.View : FView);
}

// The order matters: whole categories are set first, then single actions, which may override their
// category. A name under Visible can be an action or a popup separator and is ignored if it is
// neither, while a name under ActionEnabled must be a known action.
void TActions_DataModule::ApplyLayout(const TViewLayout &layout)
{
    for (const auto &[category, enabled] : layout.CategoryEnabled)
        EnableCategory(category, enabled);
    for (const auto &[name, enabled] : layout.ActionEnabled)
        Action(name)->setEnabled(enabled);
    for (const auto &[name, visible] : layout.Visible) {
        if (QAction *a = Action(name))
            a->setVisible(visible);
        else if (QAction *sep = PopupSeparator(name))
            sep->setVisible(visible);
    }
}

void TActions_DataModule::EnableCategory(const QString &category, bool enabled)
{
    for (QAction *a : FActions)
        if (FCategory[a] == category)
            a->setEnabled(enabled);
}

void TActions_DataModule::EnableCalculateActions(bool enabled)
{
    EnableCategory(QStringLiteral("Calculate"), enabled);
}

// One snapshot serves all actions of a pass, so their flags agree with each other. An unset field
// of the result means no opinion: the action keeps what ApplyLayout or a command gave it.
void TActions_DataModule::UpdateActions()
{
    const TShellState s = State();
    for (QAction *a : FActions) {
        const TActionUpdate u = ComputeActionUpdate(a->objectName(), FCategory[a], s, a->isChecked());
        if (u.Enabled)
            a->setEnabled(*u.Enabled);
        if (u.Checked)
            a->setChecked(*u.Checked);
        if (u.Visible)
            a->setVisible(*u.Visible);
    }
    emit ActionsUpdated();
}

void TActions_DataModule::StartUpdateCycle(int intervalMs)
{
    // Calling it again restarts the running timer with the new interval.
    FUpdateTimer->start(intervalMs);
}

bool TActions_DataModule::NoActiveModel() const
{
    return !State().HasModel;
}

// Does nothing without an active model, so commands may call it before they check anything else.
void TActions_DataModule::CancelTool()
{
    if (!NoActiveModel() && OnDoCancel)
        OnDoCancel();
}

bool TActions_DataModule::IsScenarioActive() const
{
    return State().IsScenario();
}

bool TActions_DataModule::IsBaseOrOriginalActive() const
{
    return State().IsBaseOrOriginal();
}

// Accepts the original model as well as the base one. Otherwise the user is told why and the
// caller must stop on false.
bool TActions_DataModule::CheckBaseModelActive()
{
    if (IsBaseOrOriginalActive())
        return true;
    UserPrompts().Message(
        PromptParent(), TPromptIcon::Information, QvApplicationTitle(),
        QStringLiteral("Для выполнения этой операции нужно переключиться на Базовую модель"));
    return false;
}

// Fits the shared popup to the place it opens over. The proxies are described by name and tag, a
// filter answers for each of them, and the answers go back to the items. Over the tree the
// selected node decides, over the viewer the current selection.
void TActions_DataModule::FM_PopupMenuPopup(TPopupSource source)
{
    if (NoActiveModel() || source == TPopupSource::None)
        return;
    std::vector<TPopupItem> items;
    // items, visible and FPopupItems share their indices, so separators must stay in as entries
    // with an empty name and atNone.
    items.reserve(FPopupItems.size());
    for (const auto &[item, action] : FPopupItems)
        items.push_back({action ? action->objectName() : QString(),
                         action ? static_cast<TTDActionType>(action->data().toInt()) : atNone});
    std::vector<std::optional<bool>> visible;
    if (source == TPopupSource::Tree) {
        const std::optional<TRelevantAction> relevant =
            TreeNodeRelevance ? TreeNodeRelevance() : std::nullopt;
        if (!relevant)
            return; // no selected node: the popup stays as it was
        visible = FilterPopupOverTree(items, *relevant);
    } else {
        // Resets the stored item kind before the filter asks about the selection.
        if (OnSelectNone)
            OnSelectNone();
        // Without a selection callback every tag counts as irrelevant.
        visible = FilterPopupOverViewer(items, SelectionRelevance
                                                   ? SelectionRelevance
                                                   : TRelevantAction([](TTDActionType) { return false; }));
    }
    // An unset answer leaves the item as it is. The answer is stored in the property before it is
    // applied: if it is true but the action is hidden, the item stays hidden now and appears by
    // itself once the action does. An entry answered with true must have an action behind it.
    for (size_t i = 0; i < FPopupItems.size(); ++i) {
        if (!visible[i])
            continue;
        QAction *item = FPopupItems[i].first;
        item->setProperty(kFilterVisible, *visible[i]);
        item->setVisible(*visible[i] && FPopupItems[i].second->isVisible());
    }
    if (source == TPopupSource::Tree && OnTreeChange)
        OnTreeChange();
}

QString TActions_DataModule::NotAvailableText()
{
    return QStringLiteral("Эта функция пока недоступна в программе.");
}

QWidget *TActions_DataModule::PromptParent()
{
    // A command run from a modal window (a property dialog, the report's results) asks over it.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    // Before the module exists or without a main window, the active window is used; that can be
    // null too, and the prompt then has no parent.
    return gInstance && gInstance->MainWindow ? gInstance->MainWindow : QApplication::activeWindow();
}

IShellDialogs &TActions_DataModule::Dialogs()
{
    if (gDialogsOverride)
        return *gDialogsOverride;
    if (!FOwnDialogs)
        FOwnDialogs = std::make_unique<TWidgetShellDialogs>();
    return *FOwnDialogs;
}

void TActions_DataModule::CheckUpdate(bool AModeAuto)
{
    TUpdateCheck::Start(MainWindow, AModeAuto);
}

// The flag is set before the setting is read, so the question is settled once per module:
// switching the check on later does not start an automatic one until the next run.
void TActions_DataModule::CheckUpdateOnFirstIdle()
{
    if (FUpdateConsidered)
        return;
    FUpdateConsidered = true;
    if (GlobalState().Update().CheckUpdate)
        CheckUpdate(true);
}

void TActions_DataModule::NotAvailable()
{
    UserPrompts().Message(PromptParent(), TPromptIcon::Information, QvApplicationTitle(), NotAvailableText());
}

// ---- Plan commands --------------------------------------------------------------------------------

bool TActions_DataModule::OpenUrl(const QUrl &AUrl)
{
    return OpenWithDesktop(AUrl);
}

QString TActions_DataModule::HelpFileName()
{
    return QDir(ProgramFolderPath()).filePath(QStringLiteral("Help Quorvantile.pdf"));
}

// A running tool is cancelled before the dialog opens. The doors, the drawing and the hints are
// refreshed only if the dialog was accepted.
void TActions_DataModule::OpenProgramSettings(int APage)
{
    CancelTool();
    TFireModel &model = Model();
    if (TfrmSettings::OpenModal(GlobalState(), &model, APage, MainWindow)) {
        if (!model.OvindraNil())
            model.Ovindra()->Doors.ClearValid();
        model.DoCancel(false);
        model.Draw(true, false, true, false);
        ApplyShowHint();
    }
    // Stands outside the condition, so it runs after a cancelled dialog too.
    if (FProjectCmds)
        FProjectCmds->AutoSaveExecute(false);
}

// An event filter sees only the widget it is installed on, and the hint requests of a scroll area
// arrive at its viewport. The tree therefore gets a filter on itself and one on its viewport.
void TActions_DataModule::ApplyShowHint()
{
    auto *viewer = dynamic_cast<TModelViewer *>(Model().Viewer());
    for (QWidget *w : {viewer ? viewer->viewport() : nullptr, ModelTree})
        THintFilter::InstallOn(w);
    if (auto *tree = qobject_cast<QAbstractScrollArea *>(ModelTree))
        THintFilter::InstallOn(tree->viewport());
}

// The base model is checked before the tool is cancelled, so a refused command leaves the tool
// running. AClearLocation picks the dialog's title here and is passed on to the change itself.
void TActions_DataModule::ChangeBackImage(bool AClearLocation)
{
    if (!CheckBaseModelActive())
        return;
    CancelTool();
    QString file;
    if (!SelectPictureFile(AClearLocation ? QStringLiteral("Добавить подложку")
                                          : QStringLiteral("Сменить подложку"),
                           QString(), file, MainWindow))
        return;
    // Starts after the file has been chosen, so the dialog does not appear under a wait cursor.
    TWaitCursorScope wait;
    TModelCommands(Model()).DoBackImageChange(file, AClearLocation);
}

// The factor applies to the current scale: at 0.5 a factor of 2 gives 1.0, and at 2.0 a factor of
// 0.5 gives 1.0 as well.
void TActions_DataModule::ZoomExecute(double AFactor)
{
    auto *viewer = dynamic_cast<TModelViewer *>(Model().Viewer());
    if (viewer == nullptr)
        return;
    // A factor of 0 is the original size.
    viewer->SetZoom(AFactor > 0 ? viewer->Viewport().Scale() * AFactor : 1.0);
}

// Afterwards the selection is scrolled into view and the viewer gets the focus, so the next keys
// go to the plan. Without a viewer only the paste itself is done.
void TActions_DataModule::EditPasteExecute()
{
    TFireModel &model = Model();
    TModelCommands(model).DoPaste();
    auto *viewer = dynamic_cast<TModelViewer *>(model.Viewer());
    if (viewer == nullptr)
        return;
    if (viewer->Selection() != nullptr && !viewer->Selection()->IsEmpty())
        viewer->MakeVisible(viewer->Selection()->BoundsRect());
    viewer->setFocus();
}

// Needs a project, as neither the commands nor the scenario are checked. The tool is cancelled
// first, so that no half-finished input is left over from the state being replaced.
void TActions_DataModule::UndoRedoExecute(bool ARedo)
{
    CancelTool();
    if (ARedo)
        FProjectCmds->DoRedo();
    else
        FProjectCmds->DoUndo();
    // An undo may bring back or take away floors.
    if (TFireModel *m = FScenario->ActiveModel(); m && m->SetFloorComboBox)
        m->SetFloorComboBox();
}

// Runs the scale dialog for a segment that is already measured. Once the dialog has answered,
// every branch closes the undo change, by ending or cancelling it, and unlocks undo once; a new
// branch has to do the same.
void TActions_DataModule::SetScaleExecute()
{
    TFireModel &model = Model();
    if (!CheckBaseModelActive() || !model.DoSetScale())
        return;
    TGraphicXQ &plan = *model.Ovindra();
    TScale *scale = plan.Scale();
    scale->Update();
    // Without a measured segment the viewer collects two points and opens the dialog itself.
    if (!scale->IsSet())
        return;
    // This value reaches the dialog when there is no viewer to compute a position from.
    QPoint screen(-1, -1);
    if (auto *viewer = dynamic_cast<TModelViewer *>(model.Viewer())) {
        // Centring comes first, because it moves the picture and a position mapped before it would
        // be out of date.
        viewer->CenterOn(scale->Points.first());
        screen = viewer->viewport()->mapToGlobal(
            viewer->Viewport().BitmapToControlF(QPointF(scale->Points.first())).toPoint());
    }
    const bool forAll = !model.IsmModelNil();
    const auto &dialog = HostServices().ScaleDialog;
    // Without a dialog service the answer is taken as a cancel, so the undo change is still
    // closed.
    const int code = dialog ? dialog(scale, model.FloorList(), screen, forAll) : int(TFSetScale::srCancelled);
    switch (code) {
    // Both answers share the steps for the active floor; the second one also carries the scale
    // over to the others first. Undo is unlocked only after the last change and the redraw.
    case TFSetScale::srAccepted:
    case TFSetScale::srAcceptedForAll:
        model.UndoEndChange(true);
        if (code == TFSetScale::srAcceptedForAll)
            plan.ScaleToOther(scale, true);
        plan.UpdateScaledObject(plan.ActiveFloor(), nullptr, false);
        plan.SetNeedSave(true);
        plan.SetState(stDraw);
        model.Draw(true, false, true, false);
        model.UndoUnLock();
        break;
    case TFSetScale::srCancelled:
        model.UndoCancelChange(true, true);
        model.UndoUnLock();
        plan.SetState(stDraw);
        model.Draw(true, false, true, false);
        break;
    default:
        // The dialog cleared the scale: the user picks new points.
        model.UndoEndChange(true);
        // Undo is closed and unlocked before DoSetScale begins the next round.
        model.UndoUnLock();
        plan.SetNeedSave(true);
        model.DoSetScale();
        break;
    }
}

void TActions_DataModule::IsmToolExecute(const char *AName, int AState)
{
    TFireModel &model = Model();
    // The tool buttons exclude each other, so a click on the pressed one leaves it pressed: that
    // click releases the tool.
    const bool wasOn = !model.OvindraNil() && model.Ovindra()->State() == static_cast<TState>(AState);
    // The plan's state had to be read above, because this call may change it.
    ResetTool();
    if (model.OvindraNil())
        return;
    QAction *sender = Action(QLatin1String(AName));
    // First click: the button is checked and wasOn is false, so the tool starts. Second click on
    // the same button: wasOn is true, so the button is released and the plan goes back to stDraw.
    const bool on = sender != nullptr && sender->isChecked() && !wasOn;
    if (!on && sender != nullptr)
        sender->setChecked(false);
    model.Ovindra()->SetState(on ? static_cast<TState>(AState) : stDraw);
}

// Shows the room of the fire: switches to its floor, selects it and scrolls to it. Without a plan
// or a living fire room nothing happens.
void TActions_DataModule::FireSiteExecute()
{
    TFireModel &model = Model();
    if (model.OvindraNil() || !TClonableObject::IsAlive(model.Ovindra()->FireRoom()))
        return;
    TGraphicRoom *room = model.Ovindra()->FireRoom();
    {
        // The inner block ends the bracket before the selection's bounds are read for scrolling.
        // The floor is switched first, so that the room is selected on the active floor.
        TUpdateBracket<TFireModel> bracket(model);
        model.SetActiveFloor(room->Floor());
        TModelCommands(model).XQ_SelectObject(room);
    }
    if (IModelViewer *viewer = model.Viewer();
        viewer && viewer->Selection() && !viewer->Selection()->IsEmpty())
        viewer->MakeVisible(viewer->Selection()->BoundsRect());
}

// Turns the tree's short update off for a single UpdateSelected call. The guard turns it on again
// even if that call throws. Without a tree the update still runs.
void TActions_DataModule::FindTreeExecute()
{
    auto *tree = dynamic_cast<TFMSTRee *>(ModelTree);
    if (tree != nullptr)
        tree->SetShortSelectUpdate(false);
    // The tree answers selections in full again whatever happens here.
    const auto restore = qScopeGuard([tree] {
        if (tree != nullptr)
            tree->SetShortSelectUpdate(true);
    });
    TModelCommands(Model()).UpdateSelected();
}

void TActions_DataModule::HelpExecute()
{
    // Only a manual the desktop has no program for brings the advice about a reader; a missing
    // manual shows nothing.
    const QString file = HelpFileName();
    // The order of the tests carries the logic: a missing file returns before the desktop is
    // asked, a manual that opens returns too, and only a failed opening reaches the message.
    if (!QFileInfo(file).isFile() || OpenWithDesktop(QUrl::fromLocalFile(file)))
        return;
    UserPrompts().Message(
        PromptParent(), TPromptIcon::Information, QvApplicationTitle(),
        QStringLiteral("У вас не установлен Adobe Reader, необходимый для чтения файла справки!\n"
                       "Скачать Adobe Reader можно по ссылке ") +
            GlobalState().ReaderDownloadUrl());
}

void TActions_DataModule::VideoExecute()
{
    // After trimming, an address of blanks only counts as not set.
    const QString url = GlobalState().VideoUrl().trimmed();
    if (url.isEmpty()) {
        UserPrompts().Message(PromptParent(), TPromptIcon::Information, QvApplicationTitle(),
                              QStringLiteral("Адрес страницы видеоуроков не задан в настройках программы."));
        return;
    }
    // fromUserInput also accepts an address typed without a scheme. The message quotes the text
    // from the settings, not the completed address.
    if (!OpenWithDesktop(QUrl::fromUserInput(url)))
        UserPrompts().Message(PromptParent(), TPromptIcon::Information, QvApplicationTitle(),
                              QStringLiteral("Не удалось открыть страницу видеоуроков: ") + url);
}

// Returns the override only. Null means that the module's own dialogs are in use, not that there
// are none; Dialogs() gives the ones in effect.
IShellDialogs *TActions_DataModule::CurrentShellDialogs()
{
    return gDialogsOverride;
}
