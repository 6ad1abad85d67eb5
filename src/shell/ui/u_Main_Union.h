#pragma once
// The program's main window: tool bars, floor selector, the project tree with its search box on
// the left, the plan viewer on the right and a seven-panel status bar. Every command lives in the
// command module; the window hosts the controls and keeps its placement in the settings ("VIEW").
// GUI thread only.
#include "shell/u_ActionRules.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QSplitter;
class QToolBar;
class QToolButton;
class TActions_DataModule;
class IProjectViewer;
class TFMScenario;
class TSaveProgressPanel;

class Tfm_Main : public QMainWindow {
    Q_OBJECT
public:
    // The command module must exist (it is created first at start-up).
    explicit Tfm_Main(QWidget *parent = nullptr);
    ~Tfm_Main() override;

    QToolBar *ToolBar_Floor = nullptr;
    QToolBar *ToolBar_FireModel = nullptr;
    QToolBar *ToolBar_File = nullptr;
    QToolBar *ToolBar_View = nullptr;
    QToolBar *tlbMisc = nullptr;
    QToolBar *tlbCalc = nullptr;
    QToolBar *tlbIsm = nullptr;
    QToolBar *tlbHollant = nullptr;
    QComboBox *ComboBox_Floors = nullptr;
    QComboBox *cbSearch = nullptr;
    QToolButton *sbSearch = nullptr;
    QWidget *TreePanel = nullptr;
    QWidget *ViewPanel = nullptr;
    QSplitter *TreePanelSplitter = nullptr;

    // The open project, owned by the window for its whole life.
    TFMScenario *FireModelScenario() const { return FScenario.get(); }

    // Puts the real viewer or tree into its panel in place of the placeholder.
    void SetModelViewerWidget(QWidget *viewer);
    void SetModelTreeWidget(QWidget *tree);

    // ---- Status bar ----
    int StatusPanelCount() const { return static_cast<int>(FPanels.size()); }
    QString StatusPanelText(int index) const;
    // Panels 1 to 4 and 6 from the active model (empty when it has no fire plan).
    void UpdateStatusBar();
    std::function<TStatusInfo()> StatusInfoProvider; // until the project is wired: no fire plan
    std::function<QString()> ActiveModelName;        // panel 5
    void ModelViewerMouseMove(int planX, int planY);

    // ---- Floors ----
    void UpdateFloorsCombo(const QStringList &floorNames, int activeFloor);
    std::function<void(int)> OnFloorSelected;

    // ---- Tree search ----
    // Searches onward from the selected node; false when nothing was found. Unset: no tree.
    std::function<bool(const QString &)> TreeSearch;
    void sbSearchClick();
    QStringList SearchHistory() const;

    // ---- Placement ----
    void LoadPlacement();
    void SavePlacement();

    // The status bar's hint for the drawing tool in hand (empty: none, the hint hidden).
    QString ToolHintText() const;

    // F10: the keyboard goes to the menu bar, its first shown menu open.
    void FocusMenuBar();

    // Closing is allowed when this answers true (the project asks whether to save).
    std::function<bool()> CanClose;

protected:
    void closeEvent(QCloseEvent *e) override;
    // The plan viewer's mouse and wheel feed the status bar.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateToolBars();
    void CreateStatusBar();
    void ApplyViewLayout(const TViewLayout &layout);
    void SetPanelText(int index, const QString &text);
    void UpdateToolHint();
    void acStatusBarInfoUpdate();
    void WirePopup(QWidget *w, int source);
    void CreateProject();
    void FloorListChanged();
    void ComboBox_FloorsChange(int index);
    TStatusInfo ProjectStatusInfo() const;
    // Searches onward from the tree's selected node and selects what it finds.
    bool SearchTree(const QString &text);

    TActions_DataModule *FActions = nullptr;
    std::vector<QLabel *> FPanels;
    QLabel *FToolHint = nullptr;
    TSaveProgressPanel *FSaveProgress = nullptr; // a save being written
    QWidget *FViewer = nullptr;
    QWidget *FTree = nullptr;
    std::unique_ptr<IProjectViewer> FViewerLink;
    std::unique_ptr<TFMScenario> FScenario;
};
