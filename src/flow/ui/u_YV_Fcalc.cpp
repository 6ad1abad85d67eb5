/*
 * Checks an evacuation network, calculates its total evacuation time on a worker and, when the
 * user agrees, stores that total in the network's result info. CheckNetwork() sets FCheckOk, which
 * together with the link's IsScenario decides whether Calculate() may start. Calculate() fills
 * FRun; RunFinished() empties it again, keeps the total in FTotalEvacTimeMinutes and sets
 * FSaveEnabled. Save() writes the total to the result info, and done() asks about an unsaved total
 * when the dialog is closed another way. While FRun is set, closing, saving, a second start and
 * the check on activation are all held back.
 */
#include "flow/ui/u_YV_Fcalc.h"

#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "base/u_YV_DrawingSets.h"
#include "flow/engine/u_YV_CalculateL.h"
#include "flow/u_YV_CalcPointMatch.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_PipeLineErrorChecker.h"
#include "plan/u_YV_PipeLine.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

TFcalc::TFcalc(const TFlowModelLink &ALink) : QDialog(ALink.Parent), FLink(ALink)
{
    QV_CHECK(FLink.PipeLine != nullptr);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Расчет времени эвакуации: ") + FLink.Name);
    resize(520, 420);

    auto *layout = new QVBoxLayout(this);
    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    acSave = tools->addAction(QStringLiteral("Сохранить результат"));
    acSave->setEnabled(false);
    acCancel = tools->addAction(QStringLiteral("Отмена"));
    layout->addWidget(tools);

    auto *pages = new QTabWidget(this);
    auto *page = new QWidget(pages);
    auto *pageLayout = new QVBoxLayout(page);
    ProcCalc = new QPlainTextEdit(page);
    ProcCalc->setReadOnly(true);
    pageLayout->addWidget(ProcCalc, 1);
    auto *params = new QGroupBox(QStringLiteral(" Параметры расчета "), page);
    auto *paramsLayout = new QVBoxLayout(params);
    chkRaz_vr =
        new QCheckBox(QStringLiteral("Учитывать различное время подхода к точке слияния потоков"), params);
    paramsLayout->addWidget(chkRaz_vr);
    pageLayout->addWidget(params);
    pages->addTab(page, QStringLiteral("Расчет времени эвакуации"));
    layout->addWidget(pages, 1);

    auto *bottom = new QHBoxLayout;
    lblResult = new QLabel(QStringLiteral("Нажмите \"Рассчитать\" для вычисления времени эвакуации"), this);
    lblResult->setWordWrap(true);
    btnCalc = new QPushButton(QStringLiteral("Рассчитать"), this);
    bottom->addWidget(lblResult, 1);
    bottom->addWidget(btnCalc);
    layout->addLayout(bottom);

    // A total saved earlier is shown at once, but Save stays disabled, because FSaveEnabled is set
    // only by a run of this dialog.
    const TYvResultInfo *info = FLink.PipeLine->ResultInfo();
    FTotalEvacTimeMinutes = info->TotalEvacTimeMinutes;
    if (!info->IsEmpty())
        lblResult->setText(TotalEvacTimeText(FTotalEvacTimeMinutes));

    // clicked, unlike toggled, is not emitted by setChecked(), so CheckNetwork() can load the box
    // from the settings without writing them back.
    connect(chkRaz_vr, &QCheckBox::clicked, this, [this](bool AChecked) {
        if (FLink.PipeLine->DrawingSets)
            FLink.PipeLine->DrawingSets->raz_vr = AChecked;
    });
    connect(btnCalc, &QPushButton::clicked, this, &TFcalc::Calculate);
    connect(acSave, &QAction::triggered, this, &TFcalc::Save);
    // reject() ends in the virtual done(), so Cancel also passes the question about an unsaved
    // total.
    connect(acCancel, &QAction::triggered, this, &TFcalc::reject);
    CheckNetwork();
}

// Defined here because the unique_ptr in FRun needs the complete TBackgroundRun to delete it, and
// the header only declares that class.
TFcalc::~TFcalc() = default;

bool TFcalc::OpenModal(const TFlowModelLink &ALink)
{
    TFcalc dialog(ALink);
    return UserPrompts().RunModal(dialog) == QDialog::Accepted;
}

// The check is skipped during a run because it ends by setting btnCalc from its own verdict, which
// would make the button live again too early.
void TFcalc::changeEvent(QEvent *AEvent)
{
    QDialog::changeEvent(AEvent);
    // The network may have been edited while another window was active.
    if (AEvent->type() == QEvent::ActivationChange && isActiveWindow() && !IsCalculating())
        CheckNetwork();
}

void TFcalc::CheckNetwork()
{
    TPipeLine &net = *FLink.PipeLine;
    if (net.DrawingSets)
        chkRaz_vr->setChecked(net.DrawingSets->raz_vr);
    QStringList errors;
    TPipeLineErrorChecker::Check(net, errors);
    FCheckOk = errors.isEmpty();
    QPalette palette = ProcCalc->palette();
    palette.setColor(QPalette::Text, FCheckOk ? Qt::darkGreen : Qt::red);
    ProcCalc->setPalette(palette);
    if (FCheckOk) {
        ProcCalc->setPlainText(QStringLiteral("В процессе проверки введенных данных ошибок не обнаружено."));
        // Notes leave FCheckOk as it is, so a network with notes but no errors can still be
        // calculated.
        QStringList notes = TPipeLineErrorChecker::Notes(net);
        if (FLink.ZoneCalcPointNames) {
            const QString unmatched = NetworkPointsWithoutZonePointText(net, FLink.ZoneCalcPointNames());
            if (!unmatched.isEmpty())
                notes << unmatched;
        }
        // A note is a warning, not part of the success: it is not green.
        for (const QString &note : notes)
            ProcCalc->appendHtml(QStringLiteral("<span style=\"color:%1\">%2</span>")
                                     .arg(CheckNoteColor().name(), note.toHtmlEscaped()));
    } else {
        ProcCalc->setPlainText(errors.join(QLatin1Char('\n')));
    }
    // A model that is no scenario gets the full check, but its button stays disabled even when no
    // errors are found.
    btnCalc->setEnabled(FCheckOk && FLink.IsScenario);
}

// Leaving the busy state does not simply enable everything: Calculate and Save return to what
// FCheckOk, IsScenario and FSaveEnabled allow, so these must be up to date before the call.
void TFcalc::SetBusy(bool ABusy)
{
    btnCalc->setEnabled(!ABusy && FCheckOk && FLink.IsScenario);
    chkRaz_vr->setEnabled(!ABusy);
    acSave->setEnabled(!ABusy && FSaveEnabled);
    acCancel->setEnabled(!ABusy);
}

void TFcalc::Calculate()
{
    if (IsCalculating() || !FCheckOk || !FLink.IsScenario)
        return;
    TPipeLine &net = *FLink.PipeLine;
    // The settings are written before the network is handed over, since a change made after the
    // worker's copy is taken would come too late for this run.
    if (net.DrawingSets) {
        net.DrawingSets->raz_vr = chkRaz_vr->isChecked();
        net.DrawingSets->vr_sk = true;
    }
    // The worker runs on a copy, so a large network keeps the window responsive.
    FRun = StartFlowCalculation(net, this);
    SetBusy(true);
    lblResult->setText(QStringLiteral("Выполняется расчет..."));
    connect(FRun.get(), &TBackgroundRun::Finished, this, &TFcalc::RunFinished);
}

void TFcalc::RunFinished(bool ASuccess, const QString &AError)
{
    // FRun is emptied first, so that IsCalculating() is already false when the buttons, the
    // message and the handlers of CalculationFinished come to act.
    std::unique_ptr<TBackgroundRun> run = std::move(FRun);
    run.release()->deleteLater(); // it is still emitting
    if (ASuccess) {
        FTotalEvacTimeMinutes = LastTotalEvacTime(*FLink.PipeLine);
        const QString text = TotalEvacTimeText(FTotalEvacTimeMinutes);
        lblResult->setText(text);
        // A failed run does not touch this flag. If one run succeeds and the next fails, the first
        // total is shown again and can still be saved.
        FSaveEnabled = !text.isEmpty();
    } else {
        // The dialog shows what it showed before the run.
        const TYvResultInfo *info = FLink.PipeLine->ResultInfo();
        lblResult->setText(FSaveEnabled || !info->IsEmpty()
                               ? TotalEvacTimeText(FTotalEvacTimeMinutes)
                               : QStringLiteral("Нажмите \"Рассчитать\" для вычисления времени эвакуации"));
    }
    SetBusy(false);
    if (!ASuccess)
        UserPrompts().Message(this, TPromptIcon::Warning, QStringLiteral("Ошибка"), AError);
    emit CalculationFinished(ASuccess);
}

void TFcalc::Save()
{
    if (IsCalculating() || !FSaveEnabled)
        return;
    TPipeLine &net = *FLink.PipeLine;
    TYvResultInfo *info = net.ResultInfo();
    info->Setup();
    // These fields are set after Setup(), so nothing it does can overwrite them.
    info->raz_vr = chkRaz_vr->isChecked();
    info->TotalEvacTimeMinutes = FTotalEvacTimeMinutes;
    net.SetNeedSave(true);
    FSaveEnabled = false;
    FSaving = true;
    // The qualified call goes past this class's done(), which would otherwise be entered again
    // from its own call of Save().
    QDialog::done(QDialog::Accepted);
}

void TFcalc::done(int r)
{
    // The worker reads its own copy, but its result belongs to this window: wait for it.
    if (IsCalculating())
        return;
    // Answering yes closes through Save() with Accepted, whatever r was, so OpenModal() returns
    // true even after Cancel. Answering no closes with r and drops the total.
    if (!FSaving && FSaveEnabled) {
        const auto answer =
            UserPrompts().Question(this, TPromptIcon::Question, QString(),
                                   QStringLiteral("Сохранить результаты расчета?"), pbYes | pbNo, pbYes);
        if (answer == pbYes)
            return Save();
    }
    QDialog::done(r);
}
