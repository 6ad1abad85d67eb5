#pragma once
// The enabling, visibility and view rules of the command set as pure functions over a small
// snapshot of the open project, so that every rule can be checked without a window or a model.
#include "base/u_ModelTypes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

// What the rules need to know of the open project.
struct TShellState {
    bool HasModel = false;    // a project with an active model
    int ActiveModelIndex = 0; // -1 initial data, 0 base model, from 1 scenarios
    int ModelCount = 0;       // entries of the model list (base model and scenarios)
    bool HasFirePlan = true;
    bool Net = false;        // the active model has an evacuation network
    bool Ism = false;        // the active model has an individual-flow model
    TDrawType View = dtAll;  // the active model's view
    bool ToolActive = false; // a plan tool is running (not the plain selection state)
    QString ToolAction;      // the tool button of the tool in effect, when it has one
    bool CanUndo = false, CanRedo = false;
    bool CanCopy = false, CanCut = false, CanPaste = false, CanDelete = false;
    bool HasSelection = false; // fire-plan selection not empty
    int MouseOnArea = 0;       // path segment under the mouse (0: none)
    int SelectedAreas = 0;
    int SelectedEnterNodes = 0;
    bool HasLiveFireRoom = false;
    bool HasXqResult = false; // the fire plan's zone-model stamp is set
    bool DraftLoaded = false;
    bool DraftItemSelected = false;

    bool IsScenario() const { return HasModel && ActiveModelIndex >= 1; }
    bool IsBaseOrOriginal() const { return HasModel && ActiveModelIndex < 1; }
};

// Without a network only the fire view can be shown.
TDrawType EffectiveDrawType(TDrawType requested, bool net);

enum class TMergedMenu { None, XQ, YV };

// Everything SetViewDrawType changes besides the model itself.
struct TViewLayout {
    TDrawType View = dtOvindra;
    TMergedMenu Merged = TMergedMenu::None;
    bool ViewToolBarVisible = false;
    bool HollantToolBarVisible = false;
    bool IsmToolBarVisible = false;
    std::map<QString, bool> Visible;         // actions and the popup separators "pmsepUnion", "pmsepInCalc"
    std::map<QString, bool> CategoryEnabled; // applied first
    std::map<QString, bool> ActionEnabled;   // applied after the categories
};
TViewLayout ComputeViewLayout(const TShellState &state, TDrawType requested);

// What one pass of the update cycle does to an action; unset fields stay as they are.
struct TActionUpdate {
    std::optional<bool> Enabled;
    std::optional<bool> Checked;
    std::optional<bool> Visible;
};
// currentlyChecked is the action's checked state before the pass (act_EditCancel reads its own).
TActionUpdate ComputeActionUpdate(const QString &name, const QString &category, const TShellState &state,
                                  bool currentlyChecked = false);

// ---- Popup filter ----

struct TPopupItem {
    QString Action; // empty for a separator
    TTDActionType Tag = atNone;
};
// Over the project tree: relevance of a tag for the node's item kind (in the node's model).
using TRelevantAction = std::function<bool(TTDActionType tag)>;
// Visibility of each item, or nothing where it keeps its own (separators).
std::vector<std::optional<bool>> FilterPopupOverTree(const std::vector<TPopupItem> &items,
                                                     const TRelevantAction &relevant);
std::vector<std::optional<bool>> FilterPopupOverViewer(const std::vector<TPopupItem> &items,
                                                       const TRelevantAction &relevantSelection);

// ---- Status bar and search box ----

struct TStatusInfo {
    bool HasFirePlan = false;
    TDrawType View = dtOvindra;
    bool Net = false;
    double Zoom = 1.0;
    int FloorCount = 0;
    int Rooms = 0, Openings = 0;
    int Nodes = 0, Areas = 0;
    QString FileName;
};
// Panels 1 to 4 and 6 of the seven; the others are taken from prev (prev must hold 7 texts).
QStringList ComputeStatusTexts(const TStatusInfo &info, const QStringList &prev);
QString StatusMouseText(int x, int y);
QString StatusModelText(const QString &modelName);

// The search history: the trimmed text moves to the top, at most 8 entries stay.
constexpr int SearchHistoryMax = 8;
void PushSearchHistory(QStringList &history, const QString &trimmedText);
