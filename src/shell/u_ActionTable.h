#pragma once
// The command set of the program as data: every action with its category (the group the enabling
// rules switch), caption, shortcut, tag and picture, and the layout of the menus built from them.
// The widget side (TActions_DataModule) turns this into QActions and menus and binds each action
// to its command by name (shell/ui/u_ActionBindings.cpp); keeping it as data lets the table and the
// menu merging be checked without a window.
#include "base/u_ModelTypes.h"

#include <QString>
#include <QStringList>
#include <vector>

struct TActionDef {
    const char *Name;     // "act_FileNew"
    const char *Category; // enabling group of the rules, compared exactly; "" for none
    QString Caption;      // the hint is the caption as well
    const char *Shortcut; // portable key text ("Ctrl+N"), "" for none
    TTDActionType Tag;    // read by the popup filter and the models' relevance rules
    bool Tool;            // stays pressed; the tools exclude each other
    bool ViewGroup;       // one of the three view actions (a radio group of their own)
    const char *Icon;     // picture key of u_ActionIcons, "" for none
};

// All 113 actions in table order.
const std::vector<TActionDef> &ActionTable();
// The entry of the named action, nullptr when there is none.
const TActionDef *FindActionDef(const QString &name);

// ---- Menus ----

// One item of a menu: an action, a separator ("-"), a named separator ("-pmsepUnion") or a
// submenu (">Caption" followed by its items and "<") or a hidden item without an action
// ("!Caption"). An item "name|caption" shows the action under another caption than its own.
struct TMenuDef {
    QString Caption; // top-level caption; empty for a top item that is one command
    int GroupIndex;  // merge group
    bool Hidden;     // hidden top item (never shown)
    QStringList Items;
};

const std::vector<TMenuDef> &MainMenuDef();
const std::vector<TMenuDef> &XQMainMenuDef(); // merged in the fire view
const std::vector<TMenuDef> &YVMainMenuDef(); // merged in the evacuation view
const QStringList &FMPopupMenuDef();
const QStringList &FMSTreeViewPopupMenuDef();

// Merges menus by group index: every group the merged menu brings replaces the main menu's items
// of that group, and its items are inserted in group order (stable within one group).
std::vector<TMenuDef> MergeMenusByGroup(const std::vector<TMenuDef> &main,
                                        const std::vector<TMenuDef> &merged);
