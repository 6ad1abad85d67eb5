/*
 * Shows the figures of a run and turns a confirmed close into a request to stop it. Snapshots
 * arrive on the run's ProgressChanged signal and go to ShowProgress; StopRequested travels the
 * other way, to TBackgroundRun::Stop. Follow makes these connections for a background run and
 * returns at once, while WaitFor makes them for one foreground run, blocks in a nested event loop
 * and cuts them at the end. FAsking and FDisposed settle between closeEvent and Dispose who frees
 * the window while the stop question is open.
 */
#include "base/ui/u_progress.h"

#include "base/misc.h"
#include "base/u_BackgroundRun.h"
#include "base/u_UserPrompts.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Tf_progress::Tf_progress(QWidget *AOwner, bool AStartupInstance)
    : QWidget(AOwner,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      FStartupInstance(AStartupInstance)
{
    setWindowTitle(QStringLiteral("Вычисление..."));
    // The caller of a foreground run waits in an event loop; modality keeps every other window of
    // the owner out of reach until the run ends.
    if (FStartupInstance)
        setWindowModality(AOwner ? Qt::WindowModal : Qt::ApplicationModal);

    auto *grid = new QGridLayout;
    auto addLabel = [this](const QString &text) { return new QLabel(text, this); };
    TextTime = addLabel(QStringLiteral("0"));
    TextIter = addLabel(QStringLiteral("0"));
    TextIterAll = addLabel(QStringLiteral("0"));
    lblLeft = addLabel(QString());
    lblAll = addLabel(QString());
    lblRemainsTime = addLabel(QString());
    grid->addWidget(addLabel(QStringLiteral("Время, с.:")), 0, 0);
    grid->addWidget(TextTime, 0, 1);
    grid->addWidget(addLabel(QStringLiteral("Текущая итерация:")), 1, 0);
    grid->addWidget(TextIter, 1, 1);
    grid->addWidget(addLabel(QStringLiteral("/")), 1, 2);
    grid->addWidget(TextIterAll, 1, 3);
    grid->addWidget(addLabel(QStringLiteral("Прошло времени:")), 2, 0);
    grid->addWidget(lblLeft, 2, 1);
    grid->addWidget(addLabel(QStringLiteral("/")), 2, 2);
    grid->addWidget(lblAll, 2, 3);
    grid->addWidget(addLabel(QStringLiteral("Осталось времени:")), 3, 0);
    grid->addWidget(lblRemainsTime, 3, 1);
    grid->setColumnStretch(4, 1);

    lblWaiting = new QLabel(this);
    lblWaiting->setWordWrap(true);
    lblWaiting->hide();

    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);

    Button1 = new QPushButton(QStringLiteral("Закрыть"), this);
    btMinimize = new QPushButton(QStringLiteral("Свернуть"), this);
    // The button goes through close(), as Escape does, so both meet the question in closeEvent.
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    connect(btMinimize, &QPushButton::clicked, this, &Tf_progress::MinimizeClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btMinimize);
    buttons->addWidget(Button1);

    auto *box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addWidget(lblWaiting);
    box->addWidget(ProgressBar);
    box->addLayout(buttons);
    resize(360, sizeHint().height());
}

void Tf_progress::showEvent(QShowEvent *e)
{
    // The start-up window is hidden and shown again for later runs, so a stop asked of an earlier
    // run is cleared here.
    FIsStopCalc = false;
    QWidget::showEvent(e);
}

void Tf_progress::closeEvent(QCloseEvent *e)
{
    if (FAsking) {
        // A second close while the question is up waits for the answer to the first.
        e->ignore();
        return;
    }
    if (isVisible()) {
        // The question runs an event loop of its own: the run may end and Dispose may be called
        // before it returns. That is why FDisposed is looked at before the answer.
        FAsking = true;
        const auto answer = UserPrompts().Question(this, TPromptIcon::Warning, QStringLiteral("Внимание!"),
                                                   QStringLiteral("Вы действительно хотите прервать расчет?"),
                                                   pbYes | pbNo, pbNone);
        FAsking = false;
        if (FDisposed) {
            // The run ended meanwhile: nothing is left to stop, whatever the answer.
            e->accept();
            // Deferred, because this handler and the close that called it are still on the stack.
            deleteLater();
            return;
        }
        // Any answer but Yes, pbCancel included, lets the run go on.
        if (answer != pbYes) {
            e->ignore();
            return;
        }
    }
    // Reached after a Yes, or without a question when the window is hidden. The flag is set before
    // the signal, so that slots already see it.
    FIsStopCalc = true;
    e->accept();
    emit StopRequested();
}

void Tf_progress::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

// With no question open, the window is freed on return, when AWindow goes out of scope.
void Tf_progress::Dispose(std::unique_ptr<Tf_progress> AWindow)
{
    if (AWindow && AWindow->FAsking) {
        // The close that asks frees the window once the question returns.
        AWindow->FDisposed = true;
        AWindow.release();
    }
}

void Tf_progress::MinimizeClick()
{
    // Hiding is not a close: no question is asked and the background run goes on.
    if (IsInThread()) {
        hide();
        return;
    }
    QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
    if (main)
        main->showMinimized();
    // A minimised window still counts as visible to Qt, so ShowProgress keeps updating it and a
    // later close still asks.
    showMinimized();
}

void Tf_progress::ShowProgress(const TProgressData &AProgressData)
{
    // A hidden window skips the snapshot, so WaitFor must call show() before it passes the first
    // one.
    if (!isVisible())
        return;
    lblWaiting->setVisible(AProgressData.Status == xqcsWaiting);
    lblWaiting->setText(AProgressData.Status == xqcsWaiting ? AProgressData.Text : QString());
    ProgressBar->setValue(std::clamp(AProgressData.ProgressAsProcent(), 0, 100));
    TextIter->setText(QString::number(AProgressData.Iteration));
    TextTime->setText(QString::number(AProgressData.ModelTimeSeconds));
    TextIterAll->setText(QString::number(AProgressData.IterAll));
    if (AProgressData.Iteration > 1) {
        const uint32_t start = AProgressData.StartTickCount;
        const uint32_t now = AProgressData.CurrentTickCount;
        // Unsigned subtraction stays right when the 32-bit tick count wraps: start 4294967290 and
        // now 5 give 11 ms.
        lblLeft->setText(MSecToTimeStr(now - start));
        lblAll->setText(FormatTotalTime(start, now, AProgressData.Iteration, AProgressData.IterAll));
        lblRemainsTime->setText(
            FormatRemainingTime(start, now, AProgressData.Iteration, AProgressData.IterAll));
    }
}

void Tf_progress::Follow(TBackgroundRun &ARun, std::function<void(const TProgressData &)> AShown)
{
    // Qt drops the connection when either the run or the window is destroyed, so the captured run
    // pointer is not used after the run is gone. Call this once for a run: a second call would
    // show each snapshot twice.
    connect(&ARun, &TBackgroundRun::ProgressChanged, this, [this, run = &ARun, shown = std::move(AShown)] {
        const TProgressData data = run->Progress(); // one snapshot for the window and the other view
        ShowProgress(data);
        if (shown)
            shown(data);
    });
    connect(this, &Tf_progress::StopRequested, &ARun, &TBackgroundRun::Stop);
}

// The wait is a loop because the event loop quits for a stop request as well as for the end of the
// run. After a stop, IsRunning() may still be true; the closed window is no longer visible, so the
// loop is entered again without user input until Finished arrives.
void Tf_progress::WaitFor(TBackgroundRun &ARun)
{
    QV_CHECK(ARun.IsStarted());
    QEventLoop loop;
    const QMetaObject::Connection connections[] = {
        connect(&ARun, &TBackgroundRun::ProgressChanged, this,
                [this, &ARun] { ShowProgress(ARun.Progress()); }),
        connect(&ARun, &TBackgroundRun::Finished, &loop, &QEventLoop::quit),
        connect(this, &Tf_progress::StopRequested, &loop,
                [&ARun, &loop] {
                    ARun.Stop();
                    loop.quit(); // to wait on without user input
                }),
    };
    show();
    ShowProgress(ARun.Progress());
    // While shown, modality confines input to this window. Once closed nothing may reach the
    // plan: user input stays queued until the run has ended.
    while (ARun.IsRunning())
        loop.exec(isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // The window outlives this call, and its StopRequested connection refers to the local loop and
    // to ARun, so the connections must not stay.
    for (const auto &c : connections)
        disconnect(c);
    // Not close(), which would ask whether to stop a run that is already over.
    hide();
    // Success is tested first: a run that completed in spite of a stop request returns normally,
    // without EQvRunStopped.
    if (ARun.Succeeded())
        return;
    if (ARun.WasStopped())
        throw EQvRunStopped();
    throw EQvError(ARun.ErrorText());
}
