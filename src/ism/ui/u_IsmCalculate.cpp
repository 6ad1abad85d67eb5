/*
 * Builds the calculation window in code and keeps its pages, buttons and step controls in line
 * with the stored results of one plan. SetFireModel takes in a model: it refills the person list,
 * options form and step range, writes the summary, then sets the idle or running state and
 * refreshes the page in front. Each chart is built when its page is first shown and kept until its
 * tag is cleared, while the density map is drawn anew each time. Both step controls end in
 * tbStepChange, which moves the persons. The enabled state of acCalculate doubles as the running
 * flag.
 */
#include "ism/ui/u_IsmCalculate.h"

#include "base/FloatUtils.h"
#include "base/WaitCursor.h"
#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "base/ui/DlgUtils.h"
#include "base/ui/NumberSpinBox.h"
#include "fire/ui/ChartView.h"
#include "ism/DensityMap.h"
#include "ism/IsmChart.h"
#include "ism/IsmReport.h"
#include "ism/ui/u_IsmOptions.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_XqIsmClasses.h"
#include "project/u_UnionModel.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

const QString TfrmIsmCalculate::BlockedMessage = QStringLiteral("Расчет заблокирован.");

namespace {

// The mask allows at most three decimals and drops trailing zeros: 2.500 reads 2.5 and 3.0 reads
// 3.
QString IsmCalcTime(double AValue)
{
    return FormatFloat(QStringLiteral("0.###"), AValue);
}

// The button takes its text and enabled state from the action, so SetRunning and SetIdle switch
// the actions alone.
QToolButton *IsmCalcButton(QWidget *AParent, QAction *AAction)
{
    auto *b = new QToolButton(AParent);
    b->setDefaultAction(AAction);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(120);
    return b;
}

QPlainTextEdit *IsmCalcMemo(QWidget *APage, const char *AName)
{
    auto *memo = new QPlainTextEdit(APage);
    memo->setObjectName(QLatin1String(AName));
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

QVBoxLayout *IsmCalcPageLayout(QWidget *APage)
{
    auto *v = new QVBoxLayout(APage);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    return v;
}

} // namespace

// The owner is the Qt parent, yet Qt::Window keeps this a window of its own. The run control is
// made here so that RunControl and acStopExecute have one before the first run command.
TfrmIsmCalculate::TfrmIsmCalculate(QWidget *AOwner)
    : QWidget(AOwner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      FRunControl(std::make_unique<TRunControl>())
{
    setObjectName(QStringLiteral("frmIsmCalculate"));
    setWindowTitle(QStringLiteral("Расчет эвакуации"));
    setFont(QFont(QStringLiteral("Tahoma")));
    resize(962, 707);
    setMinimumSize(460, 250);

    acCalculate = new QAction(QStringLiteral("Рассчитать"), this);
    acStop = new QAction(QStringLiteral("Остановить"), this);
    acReport = new QAction(QStringLiteral("Сформировать отчет"), this);
    connect(acCalculate, &QAction::triggered, this, [this] { acCalculateExecute(); });
    connect(acStop, &QAction::triggered, this, [this] { acStopExecute(); });
    connect(acReport, &QAction::triggered, this, [this] { acReportExecute(); });

    pcIsm = new QTabWidget(this);
    pcIsm->setObjectName(QStringLiteral("pcIsm"));
    // The page is made without a parent; addTab hands it to the tab widget, which then owns it.
    auto newPage = [this](const char *AName, const QString &ACaption) {
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(AName));
        pcIsm->addTab(page, ACaption);
        return page;
    };
    tsSourceData = newPage("tsSourceData", QStringLiteral("Исходные данные"));
    tsLog = newPage("tsLog", QStringLiteral("Лог"));
    tsResult = newPage("tsResult", QStringLiteral("Результат"));
    tsDinamicChart = newPage("tsDinamicChart", QStringLiteral("Графики динамики"));
    tsDensityChart = newPage("tsDensityChart", QStringLiteral("Графики плотности"));
    tsDensityMap = newPage("tsDensityMap", QStringLiteral("Карта плотности"));

    // Built without the defaults panel, so its Save gives back the default delay as loaded.
    FSrcDataForm = new TIsmOptionsForm(nullptr, false);
    EmbedForm(tsSourceData, FSrcDataForm, false);

    auto *logBox = IsmCalcPageLayout(tsLog);
    auto *logTop = new QWidget(tsLog);
    auto *logTopBox = new QHBoxLayout(logTop);
    logTopBox->addWidget(new QLabel(QStringLiteral("Информация по человеку:"), logTop));
    cbLogPerson = new QComboBox(logTop);
    cbLogPerson->setObjectName(QStringLiteral("cbLogPerson"));
    cbLogPerson->setMinimumWidth(200);
    logTopBox->addWidget(cbLogPerson);
    logTopBox->addStretch(1);
    logBox->addWidget(logTop);
    mmoLog = IsmCalcMemo(tsLog, "mmoLog");
    logBox->addWidget(mmoLog, 1);
    connect(cbLogPerson, &QComboBox::currentIndexChanged, this, [this] { cbLogPersonChange(); });

    mmRes = IsmCalcMemo(tsResult, "mmRes");
    IsmCalcPageLayout(tsResult)->addWidget(mmRes);

    ChartResult = new TChartView(tsDinamicChart);
    ChartResult->setObjectName(QStringLiteral("ChartResult"));
    IsmCalcPageLayout(tsDinamicChart)->addWidget(ChartResult);
    ChartDensity = new TChartView(tsDensityChart);
    ChartDensity->setObjectName(QStringLiteral("ChartDensity"));
    IsmCalcPageLayout(tsDensityChart)->addWidget(ChartDensity);

    imDensityMap = new QLabel(tsDensityMap);
    imDensityMap->setObjectName(QStringLiteral("imDensityMap"));
    imDensityMap->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label follows the page; its picture must not push the page wider.
    imDensityMap->setMinimumSize(1, 1);
    imDensityMap->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    IsmCalcPageLayout(tsDensityMap)->addWidget(imDensityMap);
    // Connected after the pages are filled: adding the first tab already changes the current page,
    // and pcIsmChange draws into the views made above.
    connect(pcIsm, &QTabWidget::currentChanged, this, [this] { pcIsmChange(); });

    pnCalc = new QWidget(this);
    pnCalc->setObjectName(QStringLiteral("pnCalc"));
    pnCalc->setFixedHeight(39);
    auto *calcBox = new QHBoxLayout(pnCalc);
    calcBox->setContentsMargins(6, 4, 6, 4);
    calcBox->addWidget(IsmCalcButton(pnCalc, acCalculate));
    calcBox->addStretch(1);
    calcBox->addWidget(IsmCalcButton(pnCalc, acReport));
    calcBox->addWidget(IsmCalcButton(pnCalc, acStop));

    pnTools = new QWidget(this);
    pnTools->setObjectName(QStringLiteral("pnTools"));
    pnTools->setFixedHeight(48);
    auto *toolsBox = new QHBoxLayout(pnTools);
    toolsBox->setContentsMargins(6, 4, 6, 4);
    seStep = new TWholeSpinBox(pnTools);
    seStep->setObjectName(QStringLiteral("seStep"));
    seStep->setRange(0, 99);
    tbStep = new QSlider(Qt::Horizontal, pnTools);
    tbStep->setObjectName(QStringLiteral("tbStep"));
    tbStep->setTickPosition(QSlider::TicksBelow);
    toolsBox->addWidget(seStep);
    toolsBox->addWidget(tbStep, 1);
    // The slider is the master. tbStepChange does the work, and seStepChange only moves the
    // slider, so either control takes the same path.
    connect(tbStep, &QSlider::valueChanged, this, [this] { tbStepChange(); });
    connect(seStep, &QSpinBox::valueChanged, this, [this] { seStepChange(); });

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(pcIsm, 1);
    v->addWidget(pnCalc);
    v->addWidget(pnTools);

    SetIdle();
}

// Defined here and not in the header, because the unique_ptr can delete the run control only where
// TRunControl is a complete type.
TfrmIsmCalculate::~TfrmIsmCalculate() = default;

void TfrmIsmCalculate::acStopExecute()
{
    FRunControl->Stop();
}

bool TfrmIsmCalculate::HasResults() const
{
    return FXq != nullptr && !FXq->IsmResultInfo()->IsEmpty();
}

// FXq is taken from FFireModel, so a True HasResults also means that FFireModel is set and can be
// asked next.
bool TfrmIsmCalculate::CanReport() const
{
    // The report and the map need the model's individual-flow part, not only stored results.
    return HasResults() && !FFireModel->IsmModelNil();
}

void TfrmIsmCalculate::SetFireModel(TFireModel *AModel)
{
    TGraphicXQ *xq = AModel != nullptr ? AModel->Ovindra() : nullptr;
    // Showing the same model again keeps the log and the charts. A model without a plan clears
    // them each time.
    if (AModel != FFireModel || xq == nullptr) {
        FLog.clear();
        mmoLog->clear();
        // FXq is still the former plan here; unblocked, changes of the list would run ShowLog
        // against a half-built state.
        QSignalBlocker block(cbLogPerson);
        cbLogPerson->clear();
        // This row must stay first and the persons in list order, as cbLogPersonChange turns a row
        // into a person index by taking 1 away.
        cbLogPerson->addItem(QStringLiteral("<Все>"));
        if (xq != nullptr)
            for (TXqPerson *person : xq->PersonList())
                cbLogPerson->addItem(person->Name());
        cbLogPerson->setCurrentIndex(0);
        // Charts of another model would show that model's persons.
        FDinamicTag = 0;
        FDensityTag = 0;
    }
    FFireModel = AModel;
    FXq = xq;
    {
        // Showing the stored step must not move the persons yet.
        QSignalBlocker blockSlider(tbStep);
        QSignalBlocker blockSpin(seStep);
        if (FXq != nullptr) {
            FSrcDataForm->Load(*FXq->IsmOptions(), AModel->IsScenario());
            const int count = FXq->PersonList().MaxHistoryCount();
            // The last step is the count less one: 5 stored positions give steps 0 to 4. With 0 or
            // 1 there is only step 0, and SetIdle then disables both controls.
            tbStep->setRange(0, count >= 2 ? count - 1 : 0);
            seStep->setRange(0, tbStep->maximum());
            tbStep->setValue(FXq->PersonList().CurrentPosIndex());
            // Read back from the slider, which clamps to its range: index 7 with a maximum of 4
            // puts both controls at 4.
            seStep->setValue(tbStep->value());
        } else {
            tbStep->setRange(0, 0);
            seStep->setRange(0, 0);
        }
        tbStep->setToolTip(QString::number(tbStep->value()));
    }
    ShowResult();
    if (acCalculate->isEnabled())
        SetIdle();
    else
        SetRunning();
    // Called by hand, because no currentChanged comes when the page in front stays the same.
    pcIsmChange();
}

void TfrmIsmCalculate::SetRunning()
{
    // This is the flag that closeEvent and SetFireModel read as running.
    acCalculate->setEnabled(false);
    acStop->setEnabled(true);
    acReport->setEnabled(false);
    FSrcDataForm->SetReadOnly(true);
    seStep->setEnabled(false);
    tbStep->setEnabled(false);
    pcIsm->setCurrentWidget(tsLog);
    tsLog->setEnabled(false);
    pcIsm->setTabVisible(pcIsm->indexOf(tsDinamicChart), false);
    pcIsm->setTabVisible(pcIsm->indexOf(tsDensityChart), false);
}

void TfrmIsmCalculate::SetIdle()
{
    const bool results = HasResults();
    acCalculate->setEnabled(true);
    acStop->setEnabled(false);
    acReport->setEnabled(CanReport());
    FSrcDataForm->SetReadOnly(false);
    seStep->setEnabled(tbStep->maximum() > 0);
    tbStep->setEnabled(tbStep->maximum() > 0);
    for (QWidget *page : {tsDinamicChart, tsDensityChart, tsDensityMap})
        pcIsm->setTabVisible(pcIsm->indexOf(page), results);
    tsLog->setEnabled(true);
    if (results)
        pcIsm->setCurrentWidget(tsResult);
    else if (!mmoLog->toPlainText().isEmpty())
        pcIsm->setCurrentWidget(tsLog);
    else
        pcIsm->setCurrentWidget(tsSourceData);
}

// A close is refused until SetIdle has run. An accepted one only hides the window, since
// WA_DeleteOnClose is not set, so the next show finds the same object.
void TfrmIsmCalculate::closeEvent(QCloseEvent *AEvent)
{
    if (acCalculate->isEnabled())
        AEvent->accept();
    else
        AEvent->ignore();
}

void TfrmIsmCalculate::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    if (pcIsm->currentWidget() == tsDensityMap)
        ShowDensityMap();
}

bool TfrmIsmCalculate::SaveOptions()
{
    if (FXq == nullptr)
        return false;
    // Starts as a copy of the plan's options, so whatever the form does not write is carried over,
    // and a refused form leaves the plan untouched.
    TIsmOptions edited;
    edited.Assign(FXq->IsmOptions());
    if (!FSrcDataForm->Save(edited))
        return false;
    // Only a real edit marks the plan modified: the stored results stay as they are.
    if (!edited.SameAs(FXq->IsmOptions())) {
        FXq->IsmOptions()->Assign(&edited);
        FXq->SetNeedSave(true);
    }
    return true;
}

void TfrmIsmCalculate::acCalculateExecute()
{
    if (FXq == nullptr)
        return;
    // The simulation cannot be started from here. The stored results are kept: nothing could
    // compute them again, and clearing them would lose them with the next save.
    FRunControl = std::make_unique<TRunControl>();
    SetRunning();
    bool saved = false;
    // Both handlers fall through to SetIdle. Without it the window would stay in the running state
    // and refuse to close.
    try {
        saved = SaveOptions();
        if (saved)
            UserPrompts().Message(this, TPromptIcon::Information, windowTitle(), BlockedMessage);
    } catch (const EQvError &E) {
        UserPrompts().Message(this, TPromptIcon::Information, windowTitle(), E.message());
    } catch (const std::exception &E) {
        UserPrompts().Message(this, TPromptIcon::Information, windowTitle(), ExceptionText(E));
    }
    SetIdle();
    // Comes after SetIdle, so the callback finds the window idle; skipped when the options were
    // refused or saving them threw.
    if (saved && OnAfterCalculate)
        OnAfterCalculate();
}

void TfrmIsmCalculate::acReportExecute()
{
    if (!CanReport())
        return;
    try {
        // Gone before a handler runs, so the message box does not appear under the wait cursor.
        TWaitCursorScope wait;
        TIsmReport report(FFireModel, FReportParams, 0);
        report.GenerateAndShow(false);
    } catch (const EQvError &E) {
        UserPrompts().Message(this, TPromptIcon::Information, windowTitle(), E.message());
    }
}

// Filter 2 keeps the lines with PersonIndex 2 and the negative ones; filter -1 keeps all. The text
// is set in one call, so the memo is laid out once.
void TfrmIsmCalculate::ShowLog(int AFilter)
{
    TWaitCursorScope wait;
    QStringList lines;
    for (const TIsmLogLine &line : FLog)
        if (AFilter < 0 || line.PersonIndex < 0 || line.PersonIndex == AFilter)
            lines << line.Text;
    mmoLog->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmIsmCalculate::cbLogPersonChange()
{
    if (FXq != nullptr)
        ShowLog(cbLogPerson->currentIndex() - 1);
}

void TfrmIsmCalculate::ShowResult()
{
    mmRes->clear();
    if (FXq == nullptr)
        return;
    TXqPersonList &persons = FXq->PersonList();
    // Null leaves the page blank, as it was cleared above.
    TXqPerson *last = persons.LastFinish();
    if (last == nullptr)
        return;
    QStringList lines;
    lines << QStringLiteral("Эвакуация произведена за %1 секунд.")
                 .arg(IsmCalcTime(last->History().Points().last().T));
    lines << QStringLiteral("Эвакуировались %1 из %2 чел.")
                 .arg(persons.InEndCount())
                 .arg(persons.InCalcCount());
    if (!FXq->InspectorList().IsEmpty()) {
        lines << QStringLiteral("Скопления по расчетным точкам: ");
        for (TXqInspector *inspector : FXq->InspectorList()) {
            // A fresh total for each point: it is offered every person of the plan, and a point
            // whose total stays empty gets no line.
            TIsmInspectorInfo info(inspector, 0);
            for (TXqPerson *person : persons)
                info.AddInfoTotal(person);
            const TIsmInspectorInfoItem total = info.Total();
            if (total.IsEmpty())
                continue;
            lines << QStringLiteral(
                         "РТ %1: %2 чел. Скопление = %3 сек (%4 мин), Время эвакуации = %5 сек (%6 мин)")
                         .arg(inspector->Name())
                         .arg(total.PersonCount)
                         .arg(IsmCalcTime(total.MaxCrowding), IsmCalcTime(total.MaxCrowding / 60),
                              IsmCalcTime(total.t), IsmCalcTime(total.t / 60));
        }
    }
    // The heading is written with the first person who has lost time, so it never stands alone.
    bool lossHeader = false;
    for (TXqPerson *person : persons) {
        const double lost = person->TotalLostTime();
        if (lost <= 0)
            continue;
        if (!lossHeader) {
            lines << QStringLiteral("Потери времени: ");
            lossHeader = true;
        }
        lines << QStringLiteral("Человек %1 = %2 сек").arg(person->Name(), IsmCalcTime(lost));
    }
    mmRes->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmIsmCalculate::ShowDinamicChart()
{
    if (FDinamicTag != 0 || FXq == nullptr)
        return;
    TIsmChartGenerator gen(FXq, &FDinamicChart, 1);
    gen.PrepareDinamicChart(QStringLiteral("Графики динамики эвакуации"));
    gen.AddDinamicChartSeries(QStringLiteral("Общий"), Qt::red, nullptr, -1);
    TSafeAreaList &safes = FXq->SafeAreaList();
    // With a single exit its curve would only repeat the total drawn above.
    if (safes.Count() > 1)
        for (TSafeArea *safe : safes)
            gen.AddDinamicChartSeries(safe->IsDefaultName() ? QStringLiteral("Выход ") + safe->Name()
                                                            : safe->Name(),
                                      QColor(), safe, -1);
    ChartResult->ShowModel(FDinamicChart);
    // Set last: if building throws, the tag stays 0 and the next showing tries again.
    FDinamicTag = 1;
}

void TfrmIsmCalculate::ShowDensityChart()
{
    if (FDensityTag != 0 || FXq == nullptr)
        return;
    TIsmChartGenerator gen(FXq, &FDensityChart, 1);
    gen.PrepareDensityChart(QStringLiteral("Плотность людского потока на путях эвакуации"));
    for (TGraphicDoor *door : FXq->Doors) {
        // DoorValidation settles Valid for a door not yet checked, so the test below must come
        // after it.
        if (door->Valid == dvEmpty)
            FXq->DoorValidation(door, true, false);
        if (door->Valid == dvTrueOut)
            gen.AddDensityChartSeries(QStringLiteral("Дверь ") + door->Name(), door, QColor());
    }
    ChartDensity->ShowModel(FDensityChart);
    FDensityTag = 1;
}

void TfrmIsmCalculate::ShowDensityMap()
{
    const QSize size = imDensityMap->size();
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(imDensityMap->palette().color(QPalette::Window));
    // Leaves 5 pixels on each side: a 600 by 400 label gives a 590 by 390 map. At 10 pixels or
    // less the size is empty, and only the background is shown.
    const QSize mapSize = size - QSize(10, 10);
    QString failure;
    if (CanReport() && !mapSize.isEmpty()) {
        try {
            // Built afresh: the plan may have changed since the last picture.
            TDensityMap map(FFireModel, FXq->IsmOptions()->CellOnMetr(), true);
            QImage bitmap(mapSize, QImage::Format_RGB32);
            bitmap.fill(Qt::white);
            map.DrawTo(bitmap, FXq->ActiveFloor(), tbStep->value(), false, false);
            // The painter lives inside the try block, so it is finished before the picture is
            // turned into a pixmap.
            QPainter canvas(&picture);
            canvas.drawImage(QPoint(5, 5), bitmap);
        } catch (const EQvError &E) {
            // Shown on the page: a box on every step of the slider would be worse.
            failure = E.message();
        }
    }
    // A QLabel holds a text or a pixmap, not both: the text goes first, or an empty one would wipe
    // the new picture.
    imDensityMap->setText(failure);
    if (failure.isEmpty())
        imDensityMap->setPixmap(QPixmap::fromImage(picture));
}

void TfrmIsmCalculate::pcIsmChange()
{
    QWidget *page = pcIsm->currentWidget();
    if (page == tsDinamicChart)
        ShowDinamicChart();
    else if (page == tsDensityChart)
        ShowDensityChart();
    else if (page == tsDensityMap)
        ShowDensityMap();
}

void TfrmIsmCalculate::tbStepChange()
{
    {
        // Otherwise seStep would answer by calling back into the slider.
        QSignalBlocker block(seStep);
        seStep->setValue(tbStep->value());
    }
    tbStep->setToolTip(QString::number(tbStep->value()));
    if (FXq != nullptr)
        FXq->SetIsmCurrentPosIndex(tbStep->value());
    pcIsmChange();
}

void TfrmIsmCalculate::seStepChange()
{
    tbStep->setValue(seStep->value());
}

// ---- the single window

namespace {
QPointer<TfrmIsmCalculate> &IsmCalculateWindowRef()
{
    // Turns null by itself when the window is deleted with its owner, and the next show then
    // builds a new one.
    static QPointer<TfrmIsmCalculate> window;
    return window;
}
} // namespace

TfrmIsmCalculate *IsmCalculateWindow()
{
    return IsmCalculateWindowRef().data();
}

void ShowIsmCalculateWindow(QWidget *AMainWindow, TFireModel *AModel, TIsmReportParams *AReportParams)
{
    QPointer<TfrmIsmCalculate> &window = IsmCalculateWindowRef();
    if (window.isNull()) {
        window = new TfrmIsmCalculate(AMainWindow);
        if (AMainWindow != nullptr) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(AMainWindow->frameGeometry().center());
            window->move(frame.topLeft());
        }
    }
    // Done on every show, also for the same model, since its options and results may have changed.
    window->SetFireModel(AModel);
    window->FReportParams = AReportParams;
    window->show();
    window->raise();
    window->activateWindow();
}

void ForgetIsmCalculateModel(const TFireModel *AModel)
{
    TfrmIsmCalculate *window = IsmCalculateWindow();
    if (window == nullptr || AModel == nullptr || window->FireModel() != AModel)
        return;
    // Drops the plan pointer too, so later slider or page events cannot reach it. The hide that
    // follows does not pass through closeEvent and so works even while running.
    window->SetFireModel(nullptr);
    window->hide();
}
