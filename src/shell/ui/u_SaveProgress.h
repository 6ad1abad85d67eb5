#pragma once
// How the main window shows a save being written: a panel of the status bar ("Сохранение
// проекта", the share written and «Прервать») while the save is written on its worker, and the
// wait for a save that a command must see ended (closing the window, opening another project);
// the same wait for any other run a window must see ended (a dictionary's import).
// GUI thread only.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class TBackgroundRun;

class TSaveProgressPanel : public QWidget {
    Q_OBJECT
public:
    // ALabel: what is being done.
    explicit TSaveProgressPanel(QWidget *AParent = nullptr,
                                const QString &ALabel = QStringLiteral("Сохранение проекта"));

    // Shows ARun's progress until it ends, then hides; «Прервать» stops it (the old file stays).
    void Follow(TBackgroundRun &ARun);

    QProgressBar *Bar() const { return FBar; }
    QPushButton *StopButton() const { return FStop; }

private:
    QLabel *FLabel;
    QProgressBar *FBar;
    QPushButton *FStop;
};

// Waits until the started save ARun has ended, user input staying queued. One that goes on for
// more than a moment shows a box over AOwner (window-modal, so nothing else of the window can be
// touched) with its progress and «Прервать»; Esc or closing the box stops it too.
void WaitForSaveRun(QWidget *AOwner, TBackgroundRun &ARun);
// The same for any started run: the box is titled and labelled ATitle.
void WaitForRun(QWidget *AOwner, TBackgroundRun &ARun, const QString &ATitle);
