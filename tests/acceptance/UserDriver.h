#pragma once
// A user at the running program: finds what is on the screen and drives it by mouse and keys
// only. Modal windows (dialogs, message boxes, file dialogs) are answered from a timer by the
// scripts a step queues; every message box is recorded so that a step can read what it said.
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QMainWindow;
class QMenu;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace Acceptance {

QString &MissingLocale(); // the locale asked for when it is not installed
QString &HomeDir();       // the run's home folder
// Leaves the program as the user does (File, Exit, no saving); the event loop ends with it.
void QuitProgram();

// The name of the user step under way: every failure the driver reports carries it.
QString &CurrentStep();

// One modal window as the user sees it.
class TForm {
public:
    explicit TForm(QWidget *AWidget) : W(AWidget) {}
    QWidget *Widget() const { return W; }
    QString Title() const;
    // Every visible text of the window: labels, message text, field contents.
    QString Text() const;
    // The editable field in the row of the visible label that contains ALabel (the nearest one to
    // its right, else below); null when none.
    QWidget *Field(const QString &ALabel) const;
    // Clicks the field, selects its text and types AText as keys.
    bool Type(const QString &ALabel, const QString &AText) const;
    bool TypeInto(QWidget *AField, const QString &AText) const;
    // Picks the entry of a combo box by its text, by keys.
    bool Choose(const QString &ALabel, const QString &AItem) const;
    // Clicks the visible, enabled button captioned ACaption (accelerator marks ignored).
    bool Press(const QString &ACaption) const;
    QAbstractButton *Button(const QString &ACaption) const;
    // Presses a key in the widget that has the focus.
    void Key(int AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier) const;
    QWidget *Focus() const;

private:
    QWidget *W;
};

using TAnswer = std::function<void(TForm &)>;

// The modal windows of a step, answered in order of appearance.
class TModalScript {
public:
    static TModalScript &Instance();
    // The next modal window whose title or text contains AMatch gets AAnswer.
    void Expect(const QString &AMatch, TAnswer AAnswer);
    // A window that may or may not come in this step (told by AMatch) gets AAnswer each time; the
    // permission ends with the step.
    void Allow(const QString &AMatch, TAnswer AAnswer);
    // Open scripts not yet used; cleared by the call, with the permissions.
    QStringList TakeUnused();
    // The texts of every message box shown since the last call.
    QStringList TakeBoxTexts();
    bool Idle() const { return FScripts.empty(); }

private:
    TModalScript();
    void Poll();
    static void WatchClosing(QPointer<QWidget> AWindow);
    struct TScript {
        QString Match;
        TAnswer Answer;
    };
    std::deque<TScript> FScripts;
    std::vector<TScript> FAllowed;
    QStringList FBoxes;
    QList<QPointer<QWidget>> FAnswered;
    QTimer *FTimer = nullptr;
    bool FBusy = false;
};

// The program's main window and what the user reaches in it.
QMainWindow *MainWindow();
QTreeWidget *Tree();
QWidget *Viewer();

// A command of the menu bar by its visible path ("Файл", "Сохранить как..."; a command standing on
// the bar itself by its caption alone): the menus are opened and the entry clicked as a user does.
// Fails (returns false) when a level is missing or disabled.
bool MenuCommand(const QStringList &APath);
// A tool button of a visible tool bar by the object name of its command; false when not there or
// disabled.
bool ToolButton(const QString &ACommand);
// Whether that tool button is shown and enabled now (the commands are updated on a timer).
bool ToolButtonEnabled(const QString &ACommand);
// Clicks, drags and right clicks on a widget (the plan's viewport, the tree's viewport).
void Click(QWidget *AWidget, QPoint APos, Qt::MouseButton AButton = Qt::LeftButton,
           Qt::KeyboardModifiers AMods = Qt::NoModifier);
void DoubleClick(QWidget *AWidget, QPoint APos);
void MoveMouse(QWidget *AWidget, QPoint APos);
void KeyTo(QWidget *AWidget, int AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier);
// Right click at APos and, from the popup menu that opens, the entry AEntry. False when no menu
// opens or it has no such enabled entry; AShown gets the menu's entries.
bool ContextMenuEntry(QWidget *AWidget, QPoint APos, const QString &AEntry, QStringList *AShown = nullptr);
// Opens the list of the box by a click and takes entry AIndex by keys; false when not taken.
bool PickFromList(QComboBox *ACombo, int AIndex);
// Waits (event loop running) for the condition; false on time-out.
bool WaitFor(const std::function<bool()> &ACondition, int ATimeoutMs);
// Waits, as the user watches the status bar, until no save is shown there being written; false on
// time-out.
bool SaveEnded(int ATimeoutMs = 60000);
void Settle(int AMs = 50);
// The item of the tree whose text contains AText (depth first), null when none.
QTreeWidgetItem *TreeItem(const QString &AText);
QStringList TreeTexts();
// Text with accelerator marks removed.
QString Plain(QString AText);
// The top-level visible window (not the main one) whose title contains ATitle.
QWidget *Window(const QString &ATitle);

} // namespace Acceptance

namespace Acceptance {
// One user step: every failure inside names it, and a window the step expected but never saw fails
// it too.
void Step(const QString &AName, const std::function<void()> &ABody);
// The plan's drawing area and the tree's item area, where the mouse goes.
QWidget *PlanArea();
QWidget *TreeArea();
// Every cell text of the tables and trees of a window, row by row, cells joined by " | ".
QStringList TableTexts(QWidget *AWindow);
// The text of a DOCX file as a reader sees it: LibreOffice's text export where it is installed,
// else the program's own reader.
QString DocxText(const QString &AFileName);
} // namespace Acceptance

class QTableView;
namespace Acceptance {
// The visible table of AWindow with a column captioned AHeader (start of the caption).
QTableView *Grid(QWidget *AWindow, const QString &AHeader);
int GridColumn(QTableView *AGrid, const QString &AHeader);
// Double click on the cell, select its text, type AText and press Enter.
bool EditCell(QTableView *AGrid, int ARow, const QString &AHeader, const QString &AText);
QString CellText(QTableView *AGrid, int ARow, const QString &AHeader);
// The row of the grid whose column AHeader reads AText; -1 when none.
int GridRow(QTableView *AGrid, const QString &AHeader, const QString &AText);
// The name of the walk under way, carried by every step name.
QString &CurrentWalk();
} // namespace Acceptance
