/*
 * Shows a background run in a row of label, bar and stop button, and can hold a caller until the
 * run has ended. Follow ties the row to the run by signals. WaitForRun puts the same row in a
 * dialog and turns a local event loop until IsRunning is false.
 */
#include "shell/ui/u_SaveProgress.h"

#include "base/u_BackgroundRun.h"

#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

TSaveProgressPanel::TSaveProgressPanel(QWidget *AParent, const QString &ALabel) : QWidget(AParent)
{
    FLabel = new QLabel(ALabel, this);
    FBar = new QProgressBar(this);
    FBar->setObjectName(QStringLiteral("SaveProgressBar"));
    FBar->setRange(0, 100);
    FBar->setMaximumWidth(160);
    FStop = new QPushButton(QStringLiteral("Прервать"), this);
    FStop->setObjectName(QStringLiteral("SaveStopButton"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->addWidget(FLabel);
    row->addWidget(FBar);
    row->addWidget(FStop);
    hide();
}

void TSaveProgressPanel::Follow(TBackgroundRun &ARun)
{
    FBar->setValue(0);
    FStop->setEnabled(true);
    // The share is held to the bar's range, so 104 shows as 100 and -3 as 0.
    connect(&ARun, &TBackgroundRun::ProgressChanged, this,
            [this, run = &ARun] { FBar->setValue(std::clamp(run->Progress().ProgressAsProcent(), 0, 100)); });
    connect(&ARun, &TBackgroundRun::Finished, this, [this] { hide(); });
    // The button goes grey at the first click, so a stop is asked for once; the next Follow
    // enables it again.
    connect(FStop, &QPushButton::clicked, &ARun, [this, run = &ARun] {
        FStop->setEnabled(false);
        run->Stop();
    });
    // A run that has already ended sends no further Finished to hide the panel, so visibility is
    // taken from its state here.
    setVisible(ARun.IsRunning());
}

void WaitForSaveRun(QWidget *AOwner, TBackgroundRun &ARun)
{
    WaitForRun(AOwner, ARun, QStringLiteral("Сохранение проекта"));
}

void WaitForRun(QWidget *AOwner, TBackgroundRun &ARun, const QString &ATitle)
{
    if (!ARun.IsRunning())
        return;
    QDialog box(AOwner,
                Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    box.setWindowTitle(ATitle);
    // With no owner there is no single window to block, so the whole application is blocked.
    box.setWindowModality(AOwner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    auto *panel = new TSaveProgressPanel(&box, ATitle);
    auto *layout = new QVBoxLayout(&box);
    layout->addWidget(panel);
    panel->Follow(ARun);
    // Esc and the close button: the same as «Прервать».
    QObject::connect(&box, &QDialog::rejected, &ARun, &TBackgroundRun::Stop);

    QEventLoop loop;
    QObject::connect(&ARun, &TBackgroundRun::Finished, &loop, &QEventLoop::quit);
    QTimer later;
    later.setSingleShot(true);
    // A run of 200 ms ends before this fires. For one of 2 s the quit at 300 ms only makes exec
    // return; the loop below then enters it again, with the box visible and input allowed.
    QObject::connect(&later, &QTimer::timeout, &loop, [&] {
        box.show();
        loop.quit(); // on again, now taking the box's input
    });
    // Most saves end within the moment: no box flashes up for them.
    later.start(300);
    while (ARun.IsRunning())
        loop.exec(box.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // Read before hide, which would make it false.
    const bool shown = box.isVisible();
    box.hide();
    // The keys go to the window again, whatever the window system does with a closed box.
    if (shown && AOwner != nullptr)
        AOwner->window()->activateWindow();
}
