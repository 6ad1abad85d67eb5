#pragma once
// What the flow dialogs and menu procedures need of the model variant that owns a network. The model
// layer lies above the flow front end, so the shell fills the link in. GUI thread only.
#include "base/u_ModelTypes.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TPipeLine;

struct TFlowModelLink {
    TPipeLine *PipeLine = nullptr; // the model's network; null when it has none
    QString Name;                  // the model's name, for captions
    bool IsScenario = false;       // only a scenario may be calculated
    QWidget *Parent = nullptr;
    QString ReportFolder;                          // where reports go; empty: a temporary folder
    std::function<bool(TTDItemType)> BeforeChange; // unset: every change is allowed
    std::function<void()> BeginUpdate;             // the model's update bracket
    std::function<void()> EndUpdate;
    std::function<void()> Redraw;     // re-render, delayed, the whole view
    std::function<bool()> ToolActive; // a drawing tool of the network is in use
    // The model and its network still exist (a window kept open may outlive them); unset: always.
    std::function<bool()> Alive;
    // Names of the calculation points the model's fire calculation takes; unset: not checked.
    std::function<QStringList()> ZoneCalcPointNames;
    // Lengths from the drawing scale as one undo step (the arguments of TPipeLine::SetupAreaLength).
    std::function<void(int, int, bool, bool, bool, bool, bool, bool, bool, bool)> SetupAreaLength;

    bool AllowChange(TTDItemType AKind) const { return !BeforeChange || BeforeChange(AKind); }
    void DoRedraw() const
    {
        if (Redraw)
            Redraw();
    }
};
