/*
 * Builds the main window round one shared action set and one open project. The constructor first
 * makes the bars, panels and status bar, with plain placeholders for the tree and the plan;
 * CreateProject then swaps in the real widgets, creates the project and joins them by callbacks.
 * Project changes come back through those callbacks and refresh the tree, the floor selector and
 * the status bar, while user input goes out through actions or to the active model. The action set
 * is borrowed, so the destructor clears its pointers to the window before the project is freed.
 */
#include "shell/ui/u_Main_Union.h"

#include "base/misc.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "draft/ui/u_DraftCommands.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_FMSTRee.h"
#include "project/ui/u_ModelViewer.h"
#include "shell/u_ActionIcons.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_SaveProgress.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// The project sees the plan viewer through this: the variant it shows.
class TProjectViewerLink : public IProjectViewer {
public:
    explicit TProjectViewerLink(TModelViewer *AViewer) : FViewer(AViewer) {}
    TFireModel *FireModel() const override { return FViewer->FireModel(); }
    void StoreFireModel(TFireModel *AModel) override { FViewer->StoreFireModel(AModel); }
    void InitState() override { FViewer->InitState(); }

private:
    // Not owned: the viewer is a child widget of the window.
    TModelViewer *FViewer;
};

const QString kView = QStringLiteral("VIEW");
constexpr int kPanelCount = 7;

// The object name set here identifies the bar to Qt, for example when a window state is saved, so
// it should stay unique among the bars.
QToolBar *NewBar(QMainWindow *w, const char *name)
{
    auto *bar = new QToolBar(QString::fromLatin1(name), w);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(true);
    w->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}
} // namespace

Tfm_Main::Tfm_Main(QWidget *parent) : QMainWindow(parent)
{
    FActions = TActions_DataModule::Instance();
    // The action set must exist before the window: the bars, the shortcuts and the project wiring
    // below take their actions from it.
    QV_ASSERT(FActions != nullptr, "u_Main_Union");
    setObjectName(QStringLiteral("fm_Main"));
    setWindowIcon(QIcon(QPixmap::fromImage(ProgramIconImage(64))));
    resize(1114, 700);

    // Every action lives on the window, so its key works wherever the focus is (Escape cancels
    // the plan tool even from a text box).
    addActions(QList<QAction *>(FActions->Actions().begin(), FActions->Actions().end()));
    FActions->SetMenuBar(menuBar());
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuKey->setObjectName(QStringLiteral("MenuBarKey"));
    connect(menuKey, &QShortcut::activated, this, &Tfm_Main::FocusMenuBar);
    CreateToolBars();

    // Project tree with its search box on the left, plan on the right.
    TreePanelSplitter = new QSplitter(Qt::Horizontal, this);
    TreePanelSplitter->setObjectName(QStringLiteral("TreePanelSplitter"));
    TreePanel = new QWidget(TreePanelSplitter);
    TreePanel->setObjectName(QStringLiteral("TreePanel"));
    auto *treeLayout = new QVBoxLayout(TreePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(2);
    auto *searchPanel = new QWidget(TreePanel);
    searchPanel->setObjectName(QStringLiteral("SearchPanel"));
    auto *searchLayout = new QHBoxLayout(searchPanel);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(2);
    cbSearch = new QComboBox(searchPanel);
    cbSearch->setObjectName(QStringLiteral("cbSearch"));
    cbSearch->setEditable(true);
    cbSearch->setInsertPolicy(QComboBox::NoInsert); // the history is kept by sbSearchClick
    searchLayout->addWidget(cbSearch, 1);
    sbSearch = new QToolButton(searchPanel);
    sbSearch->setObjectName(QStringLiteral("sbSearch"));
    sbSearch->setIcon(QIcon(QPixmap::fromImage(ActionIconImage(QStringLiteral("find")))));
    sbSearch->setToolTip(QStringLiteral("Поск в дереве"));
    searchLayout->addWidget(sbSearch);
    treeLayout->addWidget(searchPanel);
    connect(sbSearch, &QToolButton::clicked, this, &Tfm_Main::sbSearchClick);
    // Enter in the box clicks the button, so both ways of searching run the same slot.
    connect(cbSearch->lineEdit(), &QLineEdit::returnPressed, sbSearch, &QToolButton::click);
    // Placeholder until the project tree is wired.
    FTree = new QTreeView(TreePanel);
    FTree->setObjectName(QStringLiteral("ModelTreePlaceholder"));
    treeLayout->addWidget(FTree, 1);

    ViewPanel = new QWidget(TreePanelSplitter);
    ViewPanel->setObjectName(QStringLiteral("ViewPanel"));
    auto *viewLayout = new QVBoxLayout(ViewPanel);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    // Placeholder until the plan viewer is wired.
    FViewer = new QWidget(ViewPanel);
    FViewer->setObjectName(QStringLiteral("ModelViewerPlaceholder"));
    FViewer->setAutoFillBackground(true);
    QPalette pal = FViewer->palette();
    pal.setColor(QPalette::Window, Qt::white);
    FViewer->setPalette(pal);
    viewLayout->addWidget(FViewer);
    // Both panels were created as children of the splitter; adding them again in this order fixes
    // the tree at index 0 and the plan at index 1, which the stretch factor below relies on.
    TreePanelSplitter->addWidget(TreePanel);
    TreePanelSplitter->addWidget(ViewPanel);
    TreePanelSplitter->setStretchFactor(1, 1);
    setCentralWidget(TreePanelSplitter);

    CreateStatusBar();
    WirePopup(FTree, int(TActions_DataModule::TPopupSource::Tree));
    WirePopup(FViewer, int(TActions_DataModule::TPopupSource::Viewer));

    FActions->MainWindow = this;
    FActions->StatusBar = statusBar();
    FActions->SaveProgress = FSaveProgress;
    FActions->ModelTree = FTree;
    // The callback captures this window, which is why the destructor empties it.
    FActions->OnViewLayout = [this](const TViewLayout &layout) { ApplyViewLayout(layout); };
    connect(FActions, &TActions_DataModule::ActionsUpdated, this, &Tfm_Main::acStatusBarInfoUpdate);
    // The whole view keeps the counts of the last fire or network view, but never those of the
    // project before.
    connect(FActions, &TActions_DataModule::ProjectReplaced, this, [this] {
        // The panels are touched by fixed index, so their number is checked first.
        if (FPanels.size() > 4) {
            SetPanelText(3, QString());
            SetPanelText(4, QString());
        }
        UpdateStatusBar();
    });
    // The zoom commands change the scale shown in panel 1.
    for (const char *name : {"act_ViewScaleUp", "act_ViewScaleDown", "act_ViewScaleOriginal"})
        connect(FActions->Action(QLatin1String(name)), &QAction::triggered, this, &Tfm_Main::UpdateStatusBar);

    // Runs after the status bar, the floor selector and the links to the action set are in place,
    // because it ends by filling the selector and the status panels.
    CreateProject();
    // Executing the whole-view command: its handler needs a model, the layout does not.
    FActions->SetViewDrawType(dtAll);
    LoadPlacement();
    // Follows LoadPlacement because it uses the restored width. At 1114 pixels the tree gets 350
    // and the plan 764; at 400 the plan would be left with 50, so the lower bound of 100 applies.
    TreePanelSplitter->setSizes({350, qMax(100, width() - 350)});
    setWindowTitle(QvApplicationTitle());
    UpdateStatusBar();
}

// Opens keyboard access at the first menu that is visible, enabled and really has a submenu;
// without such a menu the focus stays where it is.
void Tfm_Main::FocusMenuBar()
{
    for (QAction *a : menuBar()->actions())
        if (a->isVisible() && a->isEnabled() && a->menu() != nullptr) {
            menuBar()->setFocus(Qt::ShortcutFocusReason);
            menuBar()->setActiveAction(a);
            return;
        }
}

Tfm_Main::~Tfm_Main()
{
    // Comes first, while the search box and the window geometry can still be read.
    SavePlacement();
    // The action set may have been destroyed or replaced before the window. The stored pointer is
    // compared with the current instance before it is used, so a stale one is not followed.
    if (FActions == TActions_DataModule::Instance() && FActions) {
        FActions->SetModelScenario(nullptr);
        FActions->OnViewLayout = nullptr;
        FActions->MainWindow = nullptr;
        FActions->StatusBar = nullptr;
        FActions->SaveProgress = nullptr;
        FActions->ModelTree = nullptr;
        FActions->SetMenuBar(nullptr);
    }
    // The viewer lets go of the shown variant before the project frees it.
    if (auto *viewer = dynamic_cast<TModelViewer *>(FViewer)) {
        viewer->StoreFireModel(nullptr);
        viewer->SetDraftPainter(nullptr); // it points into the project's draft
    }
    // Freed here in the body, while the child widgets still exist: its callbacks hold plain
    // pointers to the viewer and the tree, which Qt deletes later together with the window.
    FScenario.reset();
}

void Tfm_Main::CreateToolBars()
{
    // An empty name in the list stands for a separator; other names are looked up in the action
    // set.
    auto add = [this](QToolBar *bar, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (!*name)
                bar->addSeparator();
            else
                bar->addAction(FActions->Action(QLatin1String(name)));
        }
    };
    // First row: files, floors, background and calculations.
    ToolBar_File = NewBar(this, "ToolBar_File");
    add(ToolBar_File, {"act_FileNew"});
    {
        // The open button drops down the reopen list.
        auto *btn = new QToolButton(ToolBar_File);
        // The button takes its icon, text and enabled state from the action, so it follows the
        // menu command without further code.
        btn->setDefaultAction(FActions->Action(QStringLiteral("act_FileOpen")));
        btn->setMenu(FActions->ReopenMenu());
        btn->setPopupMode(QToolButton::MenuButtonPopup);
        ToolBar_File->addWidget(btn);
    }
    add(ToolBar_File, {"act_FileSave", "", "act_EditUnDo", "act_EditReDo", "", "act_ViewScaleUp",
                       "act_ViewScaleOriginal", "act_ViewScaleDown"});

    ToolBar_Floor = NewBar(this, "ToolBar_Floor");
    ComboBox_Floors = new QComboBox(ToolBar_Floor);
    ComboBox_Floors->setObjectName(QStringLiteral("ComboBox_Floors"));
    ComboBox_Floors->setMaxVisibleItems(20);
    ComboBox_Floors->setMinimumWidth(150);
    ComboBox_Floors->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ToolBar_Floor->addWidget(ComboBox_Floors);
    // The activated signal comes from a user's choice, not from setCurrentIndex, so
    // UpdateFloorsCombo can refill the box without setting the active floor again. The model is
    // switched before OnFloorSelected is told.
    connect(ComboBox_Floors, &QComboBox::activated, this, [this](int index) {
        ComboBox_FloorsChange(index);
        if (OnFloorSelected)
            OnFloorSelected(index);
    });
    add(ToolBar_Floor, {"act_Shem_FloorAdd", "act_Shem_FloorEdit", "act_Shem_FloorDelete"});

    tlbMisc = NewBar(this, "tlbMisc");
    add(tlbMisc, {"act_Shem_Scale"});
    {
        auto *pmShema = new QMenu(tlbMisc);
        pmShema->setObjectName(QStringLiteral("pmShema"));
        for (const char *name :
             {"act_Shem_BackImageAdd", "act_Shem_BackImageChange", "act_Shem_BackImageDelete",
              "act_Shem_BackImageEdit", "act_Shem_BackImageMove"})
            pmShema->addAction(FActions->Action(QLatin1String(name)));
        auto *btn = new QToolButton(tlbMisc);
        // A click on the button itself adds a background; the arrow beside it opens the menu with
        // the related commands.
        btn->setDefaultAction(FActions->Action(QStringLiteral("act_Shem_BackImageAdd")));
        btn->setMenu(pmShema);
        btn->setPopupMode(QToolButton::MenuButtonPopup);
        tlbMisc->addWidget(btn);
    }

    tlbCalc = NewBar(this, "tlbCalc");
    add(tlbCalc, {"act_OptionsOvindra", "act_XQ_CalcSettings", "act_YV_SetAreasWidth",
                  "act_YV_GetAreasLength", "", "act_YV_EvacuationTime", "acIsmCalculate", "act_XQ_DoCalcOFP",
                  "acXqCalcInThread", "", "acXqOpenResult", "acGeneralReport"});

    // Second row: the view and the drawing tools of the current view.
    addToolBarBreak(Qt::TopToolBarArea);
    ToolBar_View = NewBar(this, "ToolBar_View");
    add(ToolBar_View, {"act_ViewAll", "act_ViewHollant", "act_ViewOvindra"});

    ToolBar_FireModel = NewBar(this, "ToolBar_FireModel");
    add(ToolBar_FireModel,
        {"act_EditCancel", "", "act_XQ_AddRoomRect", "act_XQ_AddRoom", "act_XQ_AddDoorRect", "act_XQ_AddDoor",
         "act_XQ_AddWindowRect", "act_XQ_AddWindow", "act_XQ_AddCalcPoint", "", "acDeleteElement"});

    tlbHollant = NewBar(this, "tlbHollant");
    add(tlbHollant, {"act_YV_AddEntrance", "act_YV_AddNode", "act_YV_AddLine", "act_YV_AddExit"});

    tlbIsm = NewBar(this, "tlbIsm");
    add(tlbIsm, {"acIsmAddPerson", "acIsmAddPersonGroup", "acIsmAddBuildingBorder",
                 "acIsmAddBuildingBorderRect", "acIsmAddSafeArea", "acIsmAddImpassableObstacle",
                 "acIsmAddImpassableObstacleRect", "acIsmAddStairWay", "acIsmAddRamp", "acIsmAddEntryWay",
                 "acIsmAddEntryWayRect", "acIsmAddInspector", "acIsmAddSize"});
}

void Tfm_Main::CreateStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    // The position in FPanels is the panel number used by SetPanelText, so the labels must be
    // created in this order and match kPanelCount.
    for (int i = 0; i < kPanelCount; ++i) {
        auto *label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addWidget(label);
        FPanels.push_back(label);
    }
    // How the drawing tool in hand is used, while it is in hand.
    FToolHint = new QLabel(bar);
    FToolHint->setObjectName(QStringLiteral("ToolHint"));
    bar->addPermanentWidget(FToolHint);
    FSaveProgress = new TSaveProgressPanel(bar);
    FSaveProgress->setObjectName(QStringLiteral("SaveProgress"));
    bar->addPermanentWidget(FSaveProgress);
    FSaveProgress->hide();
    for (const char *name :
         {"act_XQ_AddRoom", "act_XQ_AddRoomRect", "act_XQ_AddDoorRect", "act_XQ_AddWindowRect"})
        connect(FActions->Action(QLatin1String(name)), &QAction::toggled, this, [this] { UpdateToolHint(); });
    // Sets the starting state, since the connections above react to later toggles and not to the
    // current one.
    UpdateToolHint();
}

// Derives the hint from which drawing action is checked, so no separate tool state has to be kept
// in step. An empty result means that none of the four tools listed here is in hand.
QString Tfm_Main::ToolHintText() const
{
    if (FActions->Action(QStringLiteral("act_XQ_AddRoom"))->isChecked())
        return QStringLiteral(
            "Щелчками поставьте вершины; правая кнопка мыши замыкает многоугольник, Esc отменяет");
    for (const char *name : {"act_XQ_AddRoomRect", "act_XQ_AddDoorRect", "act_XQ_AddWindowRect"})
        if (FActions->Action(QLatin1String(name))->isChecked())
            return QStringLiteral("Протяните мышью от угла до угла или щелкните в двух углах; Esc отменяет");
    return QString();
}

void Tfm_Main::UpdateToolHint()
{
    const QString text = ToolHintText();
    FToolHint->setText(text);
    FToolHint->setVisible(!text.isEmpty());
}

// Called by the action set when the view changes. It must not run before CreateToolBars, because
// the bars are used without a null check. The other bars are left as they are.
void Tfm_Main::ApplyViewLayout(const TViewLayout &layout)
{
    ToolBar_View->setVisible(layout.ViewToolBarVisible);
    tlbHollant->setVisible(layout.HollantToolBarVisible);
    tlbIsm->setVisible(layout.IsmToolBarVisible);
    UpdateStatusBar();
}

void Tfm_Main::WirePopup(QWidget *w, int source)
{
    // The plan and the tree share one popup; its filter runs before it opens. Both open it
    // themselves, so that the plan can keep it shut after a right click the variant used and
    // the tree can select the node under the click first.
    const auto filter = [this, source] {
        FActions->FM_PopupMenuPopup(static_cast<TActions_DataModule::TPopupSource>(source));
    };
    // The type of the widget decides how it is wired. A placeholder matches neither type and is
    // passed over, so the constructor can call this before the real widgets exist.
    if (auto *viewer = dynamic_cast<TModelViewer *>(w)) {
        viewer->SetPlanPopupMenu(FActions->FM_PopupMenu());
        viewer->OnPopup = filter;
    } else if (auto *tree = dynamic_cast<TFMSTRee *>(w)) {
        tree->SetPlanPopupMenu(FActions->FM_PopupMenu());
        tree->OnPopup = filter;
    }
}

// Replaces the current plan widget and takes over the new one. The layout, the FViewer pointer and
// the popup wiring have to change together, because other methods find the plan through FViewer.
void Tfm_Main::SetModelViewerWidget(QWidget *viewer)
{
    QV_ASSERT(viewer != nullptr, "u_Main_Union");
    // The layout hands back the old layout item, which the caller must delete; the old widget
    // itself is not deleted with it and goes on the next line.
    delete ViewPanel->layout()->replaceWidget(FViewer, viewer);
    delete FViewer;
    FViewer = viewer;
    WirePopup(FViewer, int(TActions_DataModule::TPopupSource::Viewer));
}

// The tree counterpart of SetModelViewerWidget; it must also update the pointer that the action
// set keeps, or that would go on pointing to the deleted widget.
void Tfm_Main::SetModelTreeWidget(QWidget *tree)
{
    QV_ASSERT(tree != nullptr, "u_Main_Union");
    delete TreePanel->layout()->replaceWidget(FTree, tree);
    delete FTree;
    FTree = tree;
    WirePopup(FTree, int(TActions_DataModule::TPopupSource::Tree));
    FActions->ModelTree = tree;
}

// An index outside the panels gives an empty string, so callers need no check of their own.
QString Tfm_Main::StatusPanelText(int index) const
{
    return index >= 0 && index < StatusPanelCount() ? FPanels[index]->text() : QString();
}

// The index is not checked here, so it must be below the number of panels. A text 100 pixels wide
// makes a panel of 111, and an empty one shrinks it to 11.
void Tfm_Main::SetPanelText(int index, const QString &text)
{
    QLabel *label = FPanels[index];
    label->setText(text);
    // Each panel is as wide as its text plus a small margin.
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(text) + 11);
}

// Recomputes the panels in one go from the current project state. It does nothing until the panels
// exist, and without a provider it works from a default TStatusInfo.
void Tfm_Main::UpdateStatusBar()
{
    if (FPanels.empty())
        return;
    // The texts now on show are collected first and passed in, so that a panel can keep its old
    // value where the new state supplies none.
    QStringList prev;
    for (QLabel *label : FPanels)
        prev << label->text();
    const TStatusInfo info = StatusInfoProvider ? StatusInfoProvider() : TStatusInfo{};
    const QStringList texts = ComputeStatusTexts(info, prev);
    for (int i = 0; i < kPanelCount; ++i)
        SetPanelText(i, texts[i]);
}

void Tfm_Main::ModelViewerMouseMove(int planX, int planY)
{
    // Written before the full update, which reads the panels back as the previous texts and so
    // receives the new coordinates.
    SetPanelText(0, StatusMouseText(planX, planY));
    UpdateStatusBar();
}

// Refreshes just the model name in panel 5 after the actions have been updated; without an active
// model or a name callback the old text stays.
void Tfm_Main::acStatusBarInfoUpdate()
{
    if (FActions->NoActiveModel() || !ActiveModelName)
        return;
    SetPanelText(5, StatusModelText(ActiveModelName()));
}

// Repainting is held off while the box is emptied and refilled, so the intermediate states do not
// flash. The first item added to an empty box becomes current, hence the explicit index; -1 shows
// no floor.
void Tfm_Main::UpdateFloorsCombo(const QStringList &floorNames, int activeFloor)
{
    ComboBox_Floors->setUpdatesEnabled(false);
    ComboBox_Floors->clear();
    ComboBox_Floors->addItems(floorNames);
    ComboBox_Floors->setCurrentIndex(activeFloor);
    ComboBox_Floors->setUpdatesEnabled(true);
}

// Puts the text into the history before searching, so a text that is not found is remembered too.
// A blank text leaves the history alone and runs no search.
void Tfm_Main::sbSearchClick()
{
    if (!TreeSearch)
        return;
    QString text = cbSearch->currentText().trimmed();
    if (!text.isEmpty()) {
        QStringList history = SearchHistory();
        PushSearchHistory(history, text);
        // Clearing the box also clears its edit line, which is why the text was read beforehand
        // and is put back at the end.
        cbSearch->clear();
        cbSearch->addItems(history);
        if (!TreeSearch(text)) {
            UserPrompts().Message(TActions_DataModule::PromptParent(), TPromptIcon::Information,
                                  QStringLiteral("Поиск"), QStringLiteral("Поиск завершен."));
            text.clear();
        }
    }
    // After a hit the text stays in the box, so Enter can repeat the search; after a miss it is
    // empty.
    cbSearch->setEditText(text);
}

// The items of the box are the history itself; no second list is kept.
QStringList Tfm_Main::SearchHistory() const
{
    QStringList r;
    for (int i = 0; i < cbSearch->count(); ++i)
        r << cbSearch->itemText(i);
    return r;
}

void Tfm_Main::LoadPlacement()
{
    TIniFile &ini = *GlobalState().ini;
    if (ini.ReadBool(kView, QStringLiteral("Maximized"), false)) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        // The present geometry supplies the defaults, so a value missing from the settings leaves
        // that side of the window as it is.
        const QRect g = geometry();
        setGeometry(ini.ReadInteger(kView, QStringLiteral("FLeft"), g.left()),
                    ini.ReadInteger(kView, QStringLiteral("FTop"), g.top()),
                    ini.ReadInteger(kView, QStringLiteral("FWidth"), g.width()),
                    ini.ReadInteger(kView, QStringLiteral("FHeight"), g.height()));
    }
    QStringList history = CommaTextToStrings(ini.ReadString(kView, QStringLiteral("SEARCH"), QString()));
    // Stored history may be longer than the limit; the surplus is dropped from the end of the
    // list.
    while (history.size() > SearchHistoryMax)
        history.removeLast();
    cbSearch->clear();
    cbSearch->addItems(history);
    // Filling the empty box made its first item current and put it in the edit line; this leaves
    // the line blank at start.
    cbSearch->setEditText(QString());
}

void Tfm_Main::SavePlacement()
{
    TIniFile &ini = *GlobalState().ini;
    const bool maximized = isMaximized();
    // The normal bounds, so that a maximised window comes back to its size when restored.
    const QRect g = maximized ? normalGeometry() : geometry();
    ini.BeginUpdate();
    ini.WriteInteger(kView, QStringLiteral("FLeft"), g.left());
    ini.WriteInteger(kView, QStringLiteral("FTop"), g.top());
    ini.WriteInteger(kView, QStringLiteral("FWidth"), g.width());
    ini.WriteInteger(kView, QStringLiteral("FHeight"), g.height());
    ini.WriteBool(kView, QStringLiteral("Maximized"), maximized);
    ini.WriteString(kView, QStringLiteral("SEARCH"), StringsToCommaText(SearchHistory()));
    ini.EndUpdate();
}

// Watches the viewport of the plan, not the viewer itself, because mouse events arrive there. The
// cases return nothing of their own: the event goes on to the base class and then to the plan, so
// watching does not take input away from it.
bool Tfm_Main::eventFilter(QObject *watched, QEvent *event)
{
    auto *viewer = dynamic_cast<TModelViewer *>(FViewer);
    if (viewer != nullptr && watched == viewer->viewport()) {
        switch (event->type()) {
        case QEvent::Enter:
            // Wheel and keys reach the plan as soon as the mouse is over it.
            viewer->setFocus();
            break;
        case QEvent::MouseMove: {
            // The mouse position is in viewport pixels and has to be converted by the viewer
            // before the status bar can show it as plan coordinates.
            const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
            int x = 0, y = 0;
            viewer->ControlToBitmap(pos.x(), pos.y(), x, y);
            ModelViewerMouseMove(x, y);
            break;
        }
        case QEvent::Wheel:
            // The viewer zooms after this filter has run.
            QTimer::singleShot(0, this, &Tfm_Main::UpdateStatusBar);
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The search starts from the current item. A hit moves the focus to the tree; false, for no match
// or for a placeholder tree, makes sbSearchClick report the end of the search.
bool Tfm_Main::SearchTree(const QString &text)
{
    auto *tree = dynamic_cast<TFMSTRee *>(FTree);
    if (tree == nullptr)
        return false;
    QTreeWidgetItem *found = tree->SearchByText(tree->currentItem(), text, true);
    if (found == nullptr)
        return false;
    tree->setFocus();
    return true;
}

void Tfm_Main::closeEvent(QCloseEvent *e)
{
    // Without a callback the window closes at once; a false answer keeps it open with the project
    // untouched.
    if (CanClose && !CanClose()) {
        e->ignore();
        return;
    }
    e->accept();
}

// ---- The open project ----

void Tfm_Main::CreateProject()
{
    // The viewer comes first because the link, and through it the project, needs it.
    auto *viewer = new TModelViewer(ViewPanel);
    viewer->setObjectName(QStringLiteral("ModelViewer"));
    SetModelViewerWidget(viewer);
    viewer->viewport()->installEventFilter(this);
    FViewerLink = std::make_unique<TProjectViewerLink>(viewer);
    // The project holds a plain pointer to the link, so the link must outlive it; the destructor
    // frees the project explicitly for that reason.
    FScenario = std::make_unique<TFMScenario>(FViewerLink.get(), GetAppTempPath());
    FScenario->OnFloorListChange = [this] { FloorListChanged(); };
    FScenario->OnDraftModelChange = [viewer](IProjectDraft *ADraft) { SetViewerDraftModel(*viewer, ADraft); };
    // Given to the action set before the tree and the first project are made; the destructor takes
    // it back with a null pointer before the project goes.
    FActions->SetModelScenario(FScenario.get());
    auto *tree = new TFMSTRee(TreePanel);
    tree->setObjectName(QStringLiteral("ModelTree"));
    SetModelTreeWidget(tree);
    // The tree is captured as a plain pointer, so it has to live as long as this callback can be
    // called.
    FScenario->OnTreeViewUpdate = [this, tree](TFMScenario *AScenario, TTDItemTypes ATypes) {
        tree->SetFireModelScenario(AScenario, ATypes);
        UpdateStatusBar();
    };
    FScenario->OnTreeViewSelect = [tree](TFireModel *ASender, TTDItemType AType, int AIndex) {
        tree->TreeViewXQSelectedUpdate(ASender, AType, AIndex);
    };
    FScenario->DoTreeViewNodeUpdate = [this, tree](TTDItemType AType) {
        tree->TreeViewNodeUpdate(AType);
        UpdateStatusBar();
    };
    FScenario->SetDoTreeViewFloorUpdate(
        [tree](TDrawType AView, int AFloor) { tree->TreeViewFloorUpdate(AView, AFloor); });
    FScenario->SetDoTreeViewDrawTypeUpdate([tree](TDrawType AView) { tree->TreeViewDrawTypeUpdate(AView); });
    // Selecting a node runs the view command of its plan, so menus and bars follow.
    tree->OnDrawTypeCommand = [this](TDrawType AView) {
        // A view other than dtOvindra and dtHollant falls back to the whole-view command.
        const char *name = AView == dtOvindra   ? "act_ViewOvindra"
                           : AView == dtHollant ? "act_ViewHollant"
                                                : "act_ViewAll";
        FActions->Action(QLatin1String(name))->trigger();
    };
    TreeSearch = [this](const QString &text) { return SearchTree(text); };
    // The tree callbacks are connected by now, so notifications sent while the new project is
    // being made reach the tree.
    FScenario->New();
    tree->SetFireModelScenario(FScenario.get());
    // Until this point a status update works with a default TStatusInfo; the call to
    // FloorListChanged at the end brings in the real values.
    StatusInfoProvider = [this] { return ProjectStatusInfo(); };
    ActiveModelName = [this] { return FScenario ? FScenario->ActiveModelName() : QString(); };
    // Without project commands there is nobody to ask, and closing is allowed.
    CanClose = [this] {
        TProjectCommands *cmds = FActions->ProjectCommands();
        return !cmds || cmds->AskSaveBeforeClose();
    };
    FloorListChanged();
}

// Rebuilds the floor selector from the active model. Positions in the name list equal floor
// indexes, so the chosen position can later be passed to SetActiveFloor unchanged. Without an
// active model the selector keeps its contents.
void Tfm_Main::FloorListChanged()
{
    TFireModel *m = FScenario ? FScenario->ActiveModel() : nullptr;
    if (!m)
        return;
    QStringList names;
    for (int i = 0; i < m->FloorCount(); ++i)
        names << m->FloorName(i);
    UpdateFloorsCombo(names, m->ActiveFloor());
    // Open and save end here too: the file name in the status bar follows.
    UpdateStatusBar();
}

// Makes the chosen floor active in the model, then gives the focus to the plan so that the wheel
// and the arrow keys no longer change the floor in the box.
void Tfm_Main::ComboBox_FloorsChange(int index)
{
    QV_ASSERT(FScenario != nullptr, "u_Main_Union");
    TFireModel *m = FScenario->ActiveModel();
    if (!m || index < 0)
        return;
    m->SetActiveFloor(index);
    if (FViewer)
        FViewer->setFocus();
    // The floor is read back from the model, so the tree follows what the model holds and not the
    // index that was asked for. The callback may be empty and is tested first.
    if (FScenario->DoTreeViewFloorUpdate())
        FScenario->DoTreeViewFloorUpdate()(m->DrawType(), m->ActiveFloor());
}

// Collects the status values afresh on each call and stops early when something is missing:
// without an active model, or without a fire plan, the remaining fields keep their defaults.
TStatusInfo Tfm_Main::ProjectStatusInfo() const
{
    TStatusInfo info;
    TFireModel *m = FScenario ? FScenario->ActiveModel() : nullptr;
    if (!m)
        return info;
    info.HasFirePlan = !m->OvindraNil();
    if (!info.HasFirePlan)
        return info;
    TGraphicXQ *plan = m->Ovindra();
    info.View = m->DrawType();
    info.Net = !m->HollantNil();
    info.FloorCount = m->FloorCount();
    // Visible objects only: a deleted room or door stays in its list, flagged.
    info.Rooms = plan->Rooms.Count();
    info.Openings = plan->Doors.Count();
    // Node and area counts are read just when the network exists; otherwise they keep their
    // defaults and Net tells the difference from an empty network.
    if (info.Net) {
        info.Nodes = m->Hollant()->GetNodeSize();
        info.Areas = m->Hollant()->GetAreaSize();
    }
    // The scale belongs to the viewer and not to the model, so it is left at its default while a
    // placeholder stands in the window.
    if (auto *viewer = dynamic_cast<TModelViewer *>(FViewer))
        info.Zoom = viewer->Viewport().Scale();
    info.FileName = plan->SavedFileName;
    return info;
}
