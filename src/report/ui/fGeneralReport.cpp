/*
 * Runs the dialog in which a risk report is filled in, its risk shown and the report generated.
 * SetupReport refreshes the TGeneralProject and loads it into the pages with FIsLoading set, which
 * tells handlers that a change is not the user's. StoreEdits checks the fields and writes them
 * back before a page change, a risk calculation or a run, because those read the document and not
 * the widgets. CreateReport hands the work to FRun, whose signals return to RunProgress and
 * RunFinished. Closing goes through done(), which saves the file or, during a run, asks to stop it
 * and waits for its end.
 */
#include "report/ui/fGeneralReport.h"

#include "base/FloatUtils.h"
#include "base/WaitCursor.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_HostServices.h"
#include "base/u_UserPrompts.h"
#include "base/ui/DlgUtils.h"
#include "base/ui/NumberField.h"
#include "plan/u_XqClasses.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "report/uGeneralReportBuilder.h"
#include "report/ui/ReportParamsForms.h"
#include "report/ui/ReportRtfEditor.h"
#include "report/ui/fGeneralReportTexts.h"
#include "risk/RisksCommon.h"
#include "risk/uGReportSerializer.h"
#include "risk/uGeneralProject.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"
#include "risk/uZdanie.h"
#include "risk/ui/FrameRisks.h"
#include "risk/ui/fFireProtectionSystems.h"
#include "risk/ui/frCombustibleLoad.h"
#include "risk/ui/frGroupInRoom.h"
#include "risk/ui/frGroupPost.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>
#include <pugixml.hpp>

namespace {

// The number of pages that stand before the scenario tabs in pcMain, so scenario i is at tab 4 +
// i. ActiveScenarioFrame and CheckCanGenerate count on it; it must change together with the fixed
// pages.
constexpr int kGrFixedPageCount = 4;
const QColor kGrFilledButtonColor(0x00, 0x80, 0x00);

// Keeps just the part of the value after the whole days: 2.25 gives 0.25, which is 21600000 ms, or
// 06:00.
QTime GrTimeOfDay(TDateTime AValue)
{
    double day = AValue - std::floor(AValue);
    int ms = int(std::lround(day * 86400000.0));
    // Rounding can reach a full day: 0.999999999 of a day is 86399999.9 ms and rounds to 86400000,
    // which is no valid QTime. It becomes midnight.
    if (ms >= 86400000)
        ms = 0;
    return QTime::fromMSecsSinceStartOfDay(ms);
}

// The reverse of GrTimeOfDay, without a date: 18:00 is 64800000 ms and gives 0.75. The result is
// below 1.
TDateTime GrDayFraction(const QTime &ATime)
{
    return ATime.msecsSinceStartOfDay() / 86400000.0;
}

void GrSetButtonColor(QPushButton *AButton, bool AFilled)
{
    QPalette p = AButton->palette();
    p.setColor(QPalette::ButtonText, AFilled ? kGrFilledButtonColor : QColor(Qt::black));
    AButton->setPalette(p);
}

} // namespace

// ---- life ----------------------------------------------------------------------------------------

TfrmGeneralReport::TfrmGeneralReport(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("frmGeneralReport"));
    // The controls must exist before ConnectControls connects them. WatchTextEdits, at the end,
    // reaches the fields present at that moment; AddScenarioPage and SourceDataPageChanged call it
    // again for the ones they create.
    BuildPages();
    ConnectControls();
    pcMain->setCurrentIndex(0);
    pcGeneral->setCurrentWidget(tsGeneral);
    tlbScenario->setVisible(false);
    WatchTextEdits(this);
}

TfrmGeneralReport::~TfrmGeneralReport()
{
    // Removing the scenario tabs changes the page; nothing is saved any more.
    FIsLoading = true;
    // The run waits for its worker before the builder goes.
    FRun.reset();
    FReportBuilder.reset();
    ClearScenarioPages();
}

namespace {

// What the assessment would store, to tell a change from a look: a digest of its file's contents.
QByteArray AssessmentDigest(TGeneralProject &AReport)
{
    pugi::xml_document doc;
    TGReportSerializer(&AReport).SaveToXml(doc);
    // pugixml hands the text over in pieces; the hash takes them one after another, so the whole
    // file is not built in memory.
    struct TDigestWriter final : pugi::xml_writer {
        QCryptographicHash Hash{QCryptographicHash::Sha256};
        void write(const void *AData, size_t ASize) override
        {
            Hash.addData(QByteArrayView(static_cast<const char *>(AData), qsizetype(ASize)));
        }
    } writer;
    doc.save(writer, "", pugi::format_raw);
    return writer.Hash.result();
}

} // namespace

// The answer comes from comparing two digests of the document, not from the dialog's result code.
// Edits that reached the document count as a change even if the dialog then closed without writing
// the file.
bool TfrmGeneralReport::OpenModal(TGeneralProject *AReport, QWidget *AParent)
{
    QV_ASSERT(AReport != nullptr, "TfrmGeneralReport.OpenModal: нет документа отчета");
    TfrmGeneralReport dialog(AParent);
    QByteArray shown;
    {
        TWaitCursorScope wait;
        dialog.SetupReport(AReport);
        // What the dialog shows, the project's results taken in: what was stored before may lack
        // what is derived again from the project at every look (a point's room, say).
        shown = AssessmentDigest(*AReport);
    }
    UserPrompts().RunModal(dialog);
    // Only a change makes the project one to save: a look at the pages or at the risk is none.
    return AssessmentDigest(*AReport) != shown;
}

void TfrmGeneralReport::SetupReport(TGeneralProject *AReport)
{
    // Filling the controls fires their change signals. With the flag set, Changed() and the
    // handlers that test it leave the document alone until loading is over.
    FIsLoading = true;
    FReport = AReport;
    FScenarioModel = AReport->ScenarioModel();
    FReport->SetChanged(false);
    {
        TWaitCursorScope wait;
        // The document is brought up to date before the pages are filled, since LoadFromReport
        // copies whatever it finds there.
        FReport->SyncData(true);
        FReport->UpdateResultCalc();
        LoadFromReport();
    }
    // Clears any mark the refresh and the loading left, so that from here on the mark stands for
    // the user's edits.
    FReport->SetChanged(false);
    FIsLoading = false;
    // Comes last because the scenario pages, which take part in the measurement, are created by
    // LoadFromReport.
    FitWidthToContent();
}

void TfrmGeneralReport::FitWidthToContent()
{
    // Every page's content within the window without a horizontal scroll bar, as far as the screen
    // allows: the widest content a scroll area holds, with room for the frames around it.
    int widest = 0;
    for (QScrollArea *area : findChildren<QScrollArea *>())
        if (QWidget *content = area->widget())
            widest = std::max(widest, content->sizeHint().width());
    constexpr int kFrames = 64; // tab frames, margins and a vertical scroll bar
    // A window 900 wide with content of 1000 wants 1064; a screen offering 1024 cuts that to 1024.
    // The window is only ever widened: a result at or below its present width changes nothing.
    int wanted = std::max(width(), widest + kFrames);
    if (const QScreen *screen = this->screen())
        wanted = std::min(wanted, screen->availableGeometry().width());
    if (wanted > width())
        resize(wanted, height());
}

void TfrmGeneralReport::Changed()
{
    if (!FIsLoading && FReport)
        FReport->Change();
}

// ---- wiring --------------------------------------------------------------------------------------

void TfrmGeneralReport::ConnectControls()
{
    // The code passed here does not matter, as done() decides by itself. Escape and the window's
    // close button arrive there too, through QDialog::reject().
    connect(btnClose, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(btnCreateReport, &QPushButton::clicked, this, [this] { CreateReport(); });
    connect(btnRiskValue, &QPushButton::clicked, this, [this] { ShowRiskValue(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { StopReport(); });
    connect(btnApplyForAll, &QPushButton::clicked, this, [this] { ApplyForAllScenarios(); });

    // textEdited comes from typing alone, while textChanged of the plain text fields and the
    // signals below also follow values set by code. For those the FIsLoading test in Changed()
    // makes the difference.
    for (QLineEdit *e : {edConclusionNumber})
        connect(e, &QLineEdit::textEdited, this, [this] { Changed(); });
    for (QPlainTextEdit *m : {mmoObjectName, mmoObjectNameRod})
        connect(m, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
    connect(teFrom, &QTimeEdit::timeChanged, this, [this] {
        Changed();
        WorkTimeChanged();
    });
    connect(teTo, &QTimeEdit::timeChanged, this, [this] {
        Changed();
        WorkTimeChanged();
    });
    connect(chkRoundTheClock, &QCheckBox::toggled, this, [this] { RoundTheClockClick(); });
    connect(edFireFreqArea, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
    connect(RBFClass, &TRadioGroup::Clicked, this, [this] { ClassClick(); });
    connect(rgCalcTypePromRisk, &TRadioGroup::Clicked, this, [this] { CalcTypeClick(); });
    connect(rgFireFrequency, &TRadioGroup::Clicked, this, [this] {
        Changed();
        FireFrequencyClick();
    });
    // The document holds both the row and its caption, so the two are set together, as
    // SaveToReport does.
    connect(rgRoomType, &TRadioGroup::Clicked, this, [this](int AIndex) {
        if (FIsLoading)
            return;
        FReport->PromZdanie().rgRoomType = AIndex;
        FReport->PromZdanie().rgRoomTypeStr = rgRoomType->Items().value(AIndex);
        Changed();
    });
    connect(chkHaveInfoAboutPersonInRoom, &QCheckBox::toggled, this, [this](bool AOn) {
        if (FIsLoading)
            return;
        FReport->PromZdanie().chkHaveInfoAboutPersonInRoom = AOn;
        Changed();
    });
    connect(chkIsShowPersonCountColumn, &QCheckBox::toggled, this, [this](bool AOn) {
        if (FIsLoading)
            return;
        FReport->IsShowPersonCountColumn = AOn;
        Changed();
    });
    // The enum value is the index of the section's button and label. i is captured by value, as
    // the loop variable no longer exists when the button is clicked.
    for (int i = 0; i < gtsCount; ++i)
        connect(btnTextSection[i], &QPushButton::clicked, this,
                [this, i] { EditTextSection(TGrTextSection(i)); });
    connect(btnBasisCalc, &QPushButton::clicked, this, [this] { EditBasisCalc(); });
    for (int h = 0; h < 4; ++h)
        connect(btnHint[h], &QPushButton::clicked, this, [this, h] { ShowHint(h); });
    connect(btnCalcWayHint, &QPushButton::clicked, this,
            [this] { UserPrompts().Message(this, TPromptIcon::NoIcon, windowTitle(), GrCalcWayHint()); });
    connect(lbFullModelList, &QListWidget::itemSelectionChanged, this,
            [this] { btnDeleteFullModel->setEnabled(!lbFullModelList->selectedItems().isEmpty()); });
    connect(btnDeleteFullModel, &QPushButton::clicked, this, [this] { DeleteFullModelFiles(); });
    connect(btnAddFullModel, &QPushButton::clicked, this, [this] { AddFullModelFile(); });
    connect(pcMain, &QTabWidget::currentChanged, this, [this] { MainPageChanged(); });
    connect(pcSourceData, &QTabWidget::currentChanged, this, [this] { SourceDataPageChanged(); });
    connect(frGroupInRoom, &TGroupInRoomFrame::WarningHintChange, this,
            [this](const QString &AHint) { ShowWarningHint(AHint); });
    btnDeleteFullModel->setEnabled(false);
}

// Makes this dialog the event filter of the text fields under AParent. QPlainTextEdit does not
// derive from QTextEdit, so each class needs its own search.
void TfrmGeneralReport::WatchTextEdits(QWidget *AParent)
{
    for (QLineEdit *e : AParent->findChildren<QLineEdit *>())
        e->installEventFilter(this);
    for (QPlainTextEdit *e : AParent->findChildren<QPlainTextEdit *>())
        e->installEventFilter(this);
    for (QTextEdit *e : AParent->findChildren<QTextEdit *>())
        e->installEventFilter(this);
}

// Makes Ctrl+A select the whole text of the focused field, even where a shortcut uses the same
// keys. The key arrives twice: first as ShortcutOverride, then as KeyPress.
bool TfrmGeneralReport::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            if (AEvent->type() == QEvent::ShortcutOverride) {
                // Accepting the override tells Qt to deliver the key to the field as a key press
                // instead of running a shortcut. The selection itself happens when that press
                // arrives.
                AEvent->accept();
                return false;
            }
            if (auto *e = qobject_cast<QLineEdit *>(AWatched))
                e->selectAll();
            else if (auto *p = qobject_cast<QPlainTextEdit *>(AWatched))
                p->selectAll();
            else if (auto *t = qobject_cast<QTextEdit *>(AWatched))
                t->selectAll();
            else
                return QDialog::eventFilter(AWatched, AEvent);
            // The press is used up here, so the field does not handle it a second time.
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

// ---- loading and saving --------------------------------------------------------------------------

void TfrmGeneralReport::LoadFromReport()
{
    QV_ASSERT(FReport != nullptr, "TfrmGeneralReport: нет документа отчета");
    // SetupReport calls this with the flag already set and still has work to do afterwards, so the
    // earlier value is put back rather than false.
    const bool wasLoading = FIsLoading;
    FIsLoading = true;
    TGeneralProject &r = *FReport;
    TPromZdanie &prom = r.PromZdanie();
    pcSourceData->setCurrentWidget(tsSourceData);

    edConclusionNumber->setText(r.ConclusionNumber);
    mmoObjectName->setPlainText(r.ObjectName);
    mmoObjectNameRod->setPlainText(r.ObjectNameRod);
    // Must come before the two times. Switching the box on runs RoundTheClockClick, which sets
    // both times to 00:00 even during loading; the stored times are then written over that.
    chkRoundTheClock->setChecked(r.RoundTheClock);
    teFrom->setTime(GrTimeOfDay(r.TimeFrom));
    teTo->setTime(GrTimeOfDay(r.TimeTo));
    teFrom->setEnabled(!r.RoundTheClock);
    teTo->setEnabled(!r.RoundTheClock);
    seYear->setValue(r.Year);
    edHeaderColontitul->setText(r.HeaderColontitul);
    edBasisCalcTextExt->setText(r.BasisCalcTextExt);
    chkIsShowPersonCountColumn->setChecked(r.IsShowPersonCountColumn);
    rgRisksDisplayMode->SetItemIndex(r.RisksDisplayMode == rdPivot ? 1 : 0);
    // A stored version without a row in the box shows as row 0: with three rows, version 2 selects
    // the last one and version 3 the first.
    cbVersion->setCurrentIndex(r.Version < cbVersion->count() ? int(r.Version) : 0);
    const TResponsibleInfo &c = r.TitleInfo.ConfirmInfo;
    edT01Org->setText(c.Organization);
    edT01Dol->setText(c.Post);
    edT01fio->setText(c.Name);
    const TResponsibleInfo &a = r.TitleInfo.AgreeInfo;
    edT02Org->setText(a.Organization);
    edT02Dol->setText(a.Post);
    edT02fio->setText(a.Name);
    for (int i = 0; i < 3; ++i) {
        edT03dol[i]->setText(r.TitleInfo.CalcInfo[i].Post);
        edT03fio[i]->setText(r.TitleInfo.CalcInfo[i].Name);
    }
    rgCalcTypePromRisk->SetItemIndex(int(prom.CalcType));
    // Called directly so that the frequency panel follows the loaded value. During loading the
    // handler changes visibility and does not write to the document.
    CalcTypeClick();
    rgFireFrequency->SetItemIndex(int(prom.rgFireFrequency));
    FireFrequencyClick();
    rgRoomType->SetItemIndex(prom.rgRoomType);
    edFireFreqArea->setValue(prom.FireFreqArea);
    chkHaveInfoAboutPersonInRoom->setChecked(prom.chkHaveInfoAboutPersonInRoom);
    UpdateTextButtons();

    // The pages are rebuilt in the order of the scenario list, so FScenarioFrameList[i] belongs to
    // scenario i. CheckCanGenerate uses that match to open the right page.
    ClearScenarioPages();
    TScenarioList &scenarios = r.ScenarioList();
    for (int i = 0; i < scenarios.Count(); ++i)
        AddScenarioPage(scenarios.GetItem(i));
    FillFullModelList();

    RBFClass->SetItemIndex(int(r.ZdanieClass()));
    // While loading, this just stores the same class again and returns before Changed();
    // UpdateVisibility is called below, once the rest is loaded.
    ClassClick();
    frCombustibleLoad->Load(FReport);
    // This form is created when its tab is first opened, so there may be none to load yet.
    if (FFireProtectionSystemsForm)
        FFireProtectionSystemsForm->Load(FReport);
    frGroupPost->Load(FReport);
    frGroupInRoom->Load(FReport);
    UpdateReportParamsForms();
    UpdateVisibility();
    pcMain->setCurrentWidget(tsCommon);
    FLastPage = 0;
    FIsLoading = wasLoading;
}

// Shows the evacuation parameters form that fits the base model and removes the other kind. If
// both models are present, the second block deletes the form the first one made, so the Ism form
// stays. Without a base model the evacuation forms remain as they are.
void TfrmGeneralReport::UpdateReportParamsForms()
{
    TFireModel *base = FScenarioModel ? FScenarioModel->BaseModel() : nullptr;
    // Puts a form into the group box in the palette's Base colour. A plain child widget does not
    // paint its own background, so filling is switched on as well.
    auto embed = [](QGroupBox *AGroup, QWidget *AForm) {
        AForm->setAutoFillBackground(true);
        QPalette p = AForm->palette();
        p.setColor(QPalette::Window, AForm->palette().color(QPalette::Base));
        AForm->setPalette(p);
        AGroup->layout()->addWidget(AForm);
        AForm->show();
    };
    if (base && !base->HollantNil()) {
        // The pointer is cleared at once because SaveToReport and the next call test it to learn
        // whether the form exists.
        delete FIsmReportParamsForm;
        FIsmReportParamsForm = nullptr;
        if (!FYvReportParamsForm) {
            FYvReportParamsForm = new TYvReportParamsForm(grpEvacReportParams);
            embed(grpEvacReportParams, FYvReportParamsForm);
        }
        FYvReportParamsForm->Load(FReport->YvReportParams());
    }
    if (base && !base->IsmModelNil()) {
        delete FYvReportParamsForm;
        FYvReportParamsForm = nullptr;
        if (!FIsmReportParamsForm) {
            FIsmReportParamsForm = new TIsmReportParamsForm(grpEvacReportParams);
            embed(grpEvacReportParams, FIsmReportParamsForm);
        }
        FIsmReportParamsForm->Load(FReport->IsmReportParams());
    }
    // Unlike the evacuation forms, this one does not depend on the base model: it is made once and
    // then just reloaded.
    if (!FXqReportParamsForm) {
        FXqReportParamsForm = new TXqReportParamsForm(grpXqReportParams);
        embed(grpXqReportParams, FXqReportParamsForm);
    }
    FXqReportParamsForm->Load(FReport->XqReportParams());
}

// Copies the controls into the document. A false result means that a scenario page refused a
// field; the other values have been written by then. Without a document there is nothing to store,
// which counts as success.
bool TfrmGeneralReport::SaveToReport()
{
    if (!FReport)
        return true;
    TGeneralProject &r = *FReport;
    TPromZdanie &prom = r.PromZdanie();
    r.ConclusionNumber = edConclusionNumber->text();
    r.ObjectName = mmoObjectName->toPlainText();
    r.ObjectNameRod = mmoObjectNameRod->toPlainText();
    r.TimeFrom = GrDayFraction(teFrom->time());
    r.TimeTo = GrDayFraction(teTo->time());
    r.RoundTheClock = chkRoundTheClock->isChecked();
    r.Year = seYear->value();
    r.HeaderColontitul = edHeaderColontitul->text();
    r.BasisCalcTextExt = edBasisCalcTextExt->text();
    r.IsShowPersonCountColumn = chkIsShowPersonCountColumn->isChecked();
    r.RisksDisplayMode = rgRisksDisplayMode->ItemIndex() == 1 ? rdPivot : rdDetailed;
    // An empty selection is -1 and would turn into 65535 as a quint16, so it is raised to 0 first.
    r.Version = quint16(std::max(cbVersion->currentIndex(), 0));
    // With no row selected the class already in the document is kept.
    if (RBFClass->ItemIndex() >= 0)
        r.SetZdanieClass(TBuildingClass(RBFClass->ItemIndex()));
    // Starts from empty title data, so nothing from an earlier save remains beside the fields
    // written below.
    r.TitleInfo.Clear();
    r.TitleInfo.ConfirmInfo.Organization = edT01Org->text();
    r.TitleInfo.ConfirmInfo.Post = edT01Dol->text();
    r.TitleInfo.ConfirmInfo.Name = edT01fio->text();
    r.TitleInfo.AgreeInfo.Organization = edT02Org->text();
    r.TitleInfo.AgreeInfo.Post = edT02Dol->text();
    r.TitleInfo.AgreeInfo.Name = edT02fio->text();
    for (int i = 0; i < 3; ++i) {
        r.TitleInfo.CalcInfo[i].Post = edT03dol[i]->text();
        r.TitleInfo.CalcInfo[i].Name = edT03fio[i]->text();
    }

    prom.CalcType = rgCalcTypePromRisk->ItemIndex() == 1 ? ctpr2_Metoda34 : ctpr1_RoomCountEqualScenarioCount;
    // No selection counts as source 0, which builds its data from the rooms; the other sources
    // take the area typed by the user.
    const int source = std::max(rgFireFrequency->ItemIndex(), 0);
    prom.rgFireFrequency = TFireFrequency(source);
    if (source != 0) {
        prom.FireFreqArea = edFireFreqArea->value();
        // The area is kept as a number and as text; both are written together so that they agree.
        prom.FFireFreqArea = FloatToStr(prom.FireFreqArea);
    } else {
        // SaveToReport runs at each page change and before each calculation. Without clearing, the
        // same rooms would be added again every time.
        prom.QCalcStringsForrgFireFrequency1.clear();
        TRoomRList &rooms = r.RoomList();
        for (int i = 0; i < rooms.Count(); ++i) {
            TRoomR *room = rooms.GetItem(i);
            const TGraphicRoom *plan = room->GetRoom();
            // A room without a plan or with a QualityId below 1 adds no entry, so the list can be
            // shorter than the room list.
            if (plan && plan->QualityId >= 1)
                prom.QCalcStringsForrgFireFrequency1.append(
                    {FormatFloat(QStringLiteral("0.##"), room->Square()), int(plan->QualityId)});
        }
    }
    if (rgRoomType->ItemIndex() >= 0) {
        prom.rgRoomType = rgRoomType->ItemIndex();
        prom.rgRoomTypeStr = rgRoomType->Items().value(prom.rgRoomType);
    }
    prom.chkHaveInfoAboutPersonInRoom = chkHaveInfoAboutPersonInRoom->isChecked();

    // Forms created on demand are saved only if they exist; otherwise the document keeps the
    // values it had.
    if (FFireProtectionSystemsForm)
        FFireProtectionSystemsForm->Save();
    frCombustibleLoad->Save();
    frGroupPost->Save();
    frGroupInRoom->Save();
    if (FXqReportParamsForm)
        FXqReportParamsForm->Save(r.XqReportParams());
    if (FYvReportParamsForm)
        FYvReportParamsForm->Save(r.YvReportParams());
    if (FIsmReportParamsForm)
        FIsmReportParamsForm->Save(r.IsmReportParams());
    // A scenario page that refuses a field has told the user which.
    bool saved = true;
    for (TScenarioFrame *frame : FScenarioFrameList) {
        frame->MoveCalcPointDataToPromRisksFrame();
        // Save() stands on the left of && so that it runs for each frame. The other way round, the
        // first refusal would skip saving the frames after it, while the result would still be
        // false.
        saved = frame->Save() && saved;
    }
    return saved;
}

namespace {
QString ErrorText(const std::exception &AError)
{
    return ExceptionText(AError);
}
} // namespace

// Callers need to test just the result: both a refused field and an exception have been shown to
// the user by the time it is false. After a failure part of the fields may already be in the
// document, as SaveToReport writes them one by one.
bool TfrmGeneralReport::StoreEdits()
{
    // A number field holding no number in its range is named before anything is stored.
    if (!CheckNumberSpinBoxes(this))
        return false;
    try {
        return SaveToReport();
    } catch (const std::exception &e) {
        UserPrompts().Message(this, TPromptIcon::Critical, windowTitle(),
                              QStringLiteral("Не удалось сохранить данные отчета:\r\n%1").arg(ErrorText(e)));
        return false;
    }
}

// ---- scenario pages ------------------------------------------------------------------------------

void TfrmGeneralReport::ClearScenarioPages()
{
    // The frames are children of the tabs and die with them. The list is emptied first so that a
    // handler started by the disappearing tabs finds no pointers to deleted frames. Both callers
    // also set FIsLoading beforehand.
    FScenarioFrameList.clear();
    for (TTabSheetScenario *tab : FScenarioTabList)
        delete tab; // leaves pcMain by itself
    FScenarioTabList.clear();
}

// Builds a tab with a scroll area and a frame inside it. Each gets a parent, so deleting the tab
// in ClearScenarioPages deletes them all.
void TfrmGeneralReport::AddScenarioPage(TScenario *AScenario)
{
    auto *tab = new TTabSheetScenario(pcMain);
    auto *box = new QVBoxLayout(tab);
    box->setContentsMargins(0, 0, 0, 0);
    // The page's grids and panels may be wider than the window.
    auto *scroll = new QScrollArea(tab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    box->addWidget(scroll);
    auto *frame = new TScenarioFrame;
    scroll->setWidget(frame);
    tab->ScenarioFrame = frame;
    // The frame gets its scenario before Load(), which has nothing else here to tell it what to
    // show.
    frame->SetScenario(AScenario);
    // The frame that reports is ignored: UpdateScenarioAction looks at the page now open, so a
    // report from a hidden page cannot bring up the button.
    frame->OnUpdateScenarioAction = [this](TScenarioFrame *) { UpdateScenarioAction(); };
    // The number is the list size before the frame is added, so the names start at Scenario0.
    frame->setObjectName(QStringLiteral("Scenario%1").arg(FScenarioFrameList.size()));
    FScenarioFrameList.append(frame);
    FScenarioTabList.append(tab);
    frame->Load();
    frame->RisksFrame().ShowInputsForSelectedF(FReport->ZdanieClass());
    frame->UpdateIsPromRisks();
    TFireModel *model = AScenario->FireModel();
    // CheckCanGenerate names a scenario without results by the same rule, so the user can find the
    // tab by its caption.
    pcMain->addTab(tab, model ? model->GetName() : AScenario->GetName());
    WatchTextEdits(tab);
}

// Turns the open tab into a frame: tab 5 gives index 1, the second scenario; tab 2 gives -2 and
// therefore nullptr. Callers must expect nullptr on the fixed pages.
TScenarioFrame *TfrmGeneralReport::ActiveScenarioFrame() const
{
    const int i = pcMain->currentIndex() - kGrFixedPageCount;
    return i >= 0 && i < FScenarioFrameList.size() ? FScenarioFrameList[i] : nullptr;
}

// Offers the "apply to all" command only on a scenario page whose risk part is active. It has to
// run again whenever the page or the class changes.
void TfrmGeneralReport::UpdateScenarioAction()
{
    TScenarioFrame *frame = ActiveScenarioFrame();
    const bool on = frame && frame->RiskIsActive();
    btnApplyForAll->setVisible(on);
    btnApplyForAll->setEnabled(on);
    tlbScenario->setVisible(on);
}

void TfrmGeneralReport::ApplyForAllScenarios()
{
    TScenarioFrame *active = ActiveScenarioFrame();
    if (!active || !active->RiskIsActive())
        return;
    if (UserPrompts().Question(this, TPromptIcon::Question, QStringLiteral("Подтверждение"),
                               QStringLiteral("Параметры расчета рисков будут применены для всех сценариев."),
                               pbOk | pbCancel, pbNone) != pbOk)
        return;
    // The copy below goes from one Zdanie to another and not between controls, so the values on
    // the screen must reach the document first.
    if (!StoreEdits())
        return;
    TScenario *source = active->Scenario();
    // The source is left out, as it would be copied onto itself. Afterwards each frame is loaded
    // again, because its controls still show the old parameters.
    for (TScenarioFrame *frame : FScenarioFrameList)
        if (frame->Scenario() != source)
            frame->Scenario()->Zdanie().AssignRisk(&source->Zdanie());
    for (TScenarioFrame *frame : FScenarioFrameList)
        frame->Load();
}

void TfrmGeneralReport::MainPageChanged()
{
    // The edits are stored first, since the refreshes below read the document. If they cannot be
    // stored, the handler ends here: nothing is refreshed and FLastPage keeps its earlier value.
    if (FIsLoading || !StoreEdits())
        return;
    if (TScenarioFrame *frame = ActiveScenarioFrame())
        frame->RefreshActivePage();
    UpdateScenarioAction();
    // Groups and posts depend on data edited on other pages, so both frames are refreshed each
    // time this page opens.
    if (pcMain->currentWidget() == tsMainScenario) {
        frGroupPost->RefreshData();
        frGroupInRoom->RefreshData();
    }
    FLastPage = pcMain->currentIndex();
}

// The groups page is loaded anew at each visit. The fire protection form is created at the first
// visit only; later visits show it as it is, with the user's edits.
void TfrmGeneralReport::SourceDataPageChanged()
{
    if (FIsLoading || !FReport)
        return;
    QWidget *page = pcSourceData->currentWidget();
    if (page == tsGroupInRoom) {
        frGroupInRoom->Load(FReport);
    } else if (page == tsFireProtectionSystems && !FFireProtectionSystemsForm) {
        FFireProtectionSystemsForm = new TFireProtectionSystemsForm(tsFireProtectionSystems);
        tsFireProtectionSystems->layout()->addWidget(FFireProtectionSystemsForm);
        FFireProtectionSystemsForm->Load(FReport);
        WatchTextEdits(FFireProtectionSystemsForm);
    }
}

// ---- visibility and change handling --------------------------------------------------------------

void TfrmGeneralReport::UpdateVisibility()
{
    if (!FReport)
        return;
    // Most of the visibility below follows from this one answer, which depends on the class;
    // ClassClick therefore calls this method after storing a new class.
    const bool prom = FReport->IsPromRisks();
    if (!prom) {
        // The page is left while the tabs are still as they were, so the user ends up on tsCommon
        // rather than on a tab picked by Qt.
        if (pcMain->currentWidget() == tsMainScenario)
            pcMain->setCurrentWidget(tsCommon);
        pcSourceData->setCurrentIndex(0);
    }
    grpCommonParams->setVisible(true);
    pcSourceData->setTabVisible(pcSourceData->indexOf(tsGroupPostMain), prom);
    pcSourceData->setTabVisible(pcSourceData->indexOf(tsGroupInRoom), prom);
    pcSourceData->setTabVisible(pcSourceData->indexOf(tsFireProtectionSystems), prom);
    pcMain->setTabVisible(pcMain->indexOf(tsFireFrequency), prom);
    pnlWorkTime->setVisible(!prom);
    // Both industrial templates print the aim and the tasks, so their editors are offered in
    // every version; the report would otherwise ask for texts the user cannot reach.
    const bool targets = prom;
    for (TGrTextSection s : {gtsTarget, gtsTasks}) {
        lblTextSection[s]->setVisible(targets);
        btnTextSection[s]->setVisible(targets);
    }
    btnHint[ghFireHazard]->setVisible(FReport->VersionReport() > 1);
    rgRisksDisplayMode->setVisible(!prom);
    // The box belongs to the second way of calculation, which is why CalcTypeClick calls this
    // method after a change.
    chkHaveInfoAboutPersonInRoom->setVisible(FReport->PromZdanie().CalcType !=
                                             ctpr1_RoomCountEqualScenarioCount);
    FScenarioFrameList.showInputsForSelectedF(FReport->ZdanieClass());
}

// The class goes into the document even while loading, where it is the value just read. The
// marking as changed and the new visibility are for the user's clicks alone.
void TfrmGeneralReport::ClassClick()
{
    if (!FReport || RBFClass->ItemIndex() < 0)
        return;
    FReport->SetZdanieClass(TBuildingClass(RBFClass->ItemIndex()));
    if (FIsLoading)
        return;
    Changed();
    UpdateVisibility();
    UpdateScenarioAction();
}

// Row 1 is ctpr2_Metoda34; another row, or none, gives ctpr1_RoomCountEqualScenarioCount, the same
// rule as in SaveToReport. While loading, only the panels follow the choice.
void TfrmGeneralReport::CalcTypeClick()
{
    if (!FReport)
        return;
    const bool way2 = rgCalcTypePromRisk->ItemIndex() == 1;
    if (!FIsLoading) {
        FReport->PromZdanie().CalcType = way2 ? ctpr2_Metoda34 : ctpr1_RoomCountEqualScenarioCount;
        Changed();
    }
    pnlFireFrequency->setVisible(way2);
    FireFrequencyClick();
    if (!FIsLoading)
        UpdateVisibility();
}

void TfrmGeneralReport::FireFrequencyClick()
{
    // Hiding the box does not clear the area, so it is still there when the user returns to row 1.
    grpFireFreqByArea->setVisible(rgFireFrequency->ItemIndex() == 1);
}

void TfrmGeneralReport::RoundTheClockClick()
{
    const bool on = chkRoundTheClock->isChecked();
    if (on) {
        // Setting the two times would run WorkTimeChanged twice, the first time with just one of
        // them changed. The signals are blocked and it is called once below.
        const QSignalBlocker b1(teFrom), b2(teTo);
        teFrom->setTime(QTime(0, 0));
        teTo->setTime(QTime(0, 0));
    }
    teFrom->setEnabled(!on);
    // Switching the box off leaves 00:00 in both fields and lets the user type new times; the
    // earlier ones are not brought back.
    teTo->setEnabled(!on);
    WorkTimeChanged();
}

void TfrmGeneralReport::WorkTimeChanged()
{
    if (FIsLoading || !FReport)
        return;
    // WorkTimeStrDouble takes no arguments and works from the document, so the times, the year and
    // the box are written there before it is called.
    FReport->TimeFrom = GrDayFraction(teFrom->time());
    FReport->TimeTo = GrDayFraction(teTo->time());
    FReport->Year = seYear->value();
    FReport->RoundTheClock = chkRoundTheClock->isChecked();
    const QString text = FReport->WorkTimeStrDouble();
    for (TScenarioFrame *frame : FScenarioFrameList)
        frame->RisksFrame().SetedTimeOfPeopleInBuilding(text);
}

void TfrmGeneralReport::ShowWarningHint(const QString &AHint)
{
    pnWarningHint->setText(AHint);
    pnWarningHint->setToolTip(AHint);
    // An empty hint takes the panel away, so the frame clears a warning by sending an empty
    // string.
    pnWarningHint->setVisible(!AHint.isEmpty());
}

// ---- text sections, basis, hints, files ----------------------------------------------------------

bool TfrmGeneralReport::TextSectionFilled(TGrTextSection ASection) const
{
    // Decides the colour of a section's button. Text made of white space alone counts as empty for
    // the string fields; without a document nothing is filled.
    if (!FReport)
        return false;
    const TGeneralProject &r = *FReport;
    switch (ASection) {
    case gtsObjectDescription:
        return !r.ObjectDescriptionRtf.trimmed().isEmpty();
    case gtsFireSafetySystems:
        return !r.FireSafetiSystemsRtf.trimmed().isEmpty();
    case gtsDocRetreat:
        return !r.DocRetreatRtf.trimmed().isEmpty();
    case gtsComplexEvents:
        return !r.ComplexEventsRtf.trimmed().isEmpty();
    case gtsTarget:
        return !r.TargetRtf.trimmed().isEmpty();
    case gtsTasks:
        return !r.TasksRtf.trimmed().isEmpty();
    case gtsPersonsInfo:
        return !r.PersonsInfoRtf.trimmed().isEmpty();
    case gtsFireHazard:
        return !r.FireHazardRtfList.isEmpty();
    case gtsCount:
        break;
    }
    return false;
}

void TfrmGeneralReport::UpdateTextButtons()
{
    for (int i = 0; i < gtsCount; ++i)
        GrSetButtonColor(btnTextSection[i], TextSectionFilled(TGrTextSection(i)));
    GrSetButtonColor(btnBasisCalc, FReport && !FReport->BasisCalcTextIndex.isEmpty());
}

// Opens the section in one of two editors. Fire hazard texts of an industrial report above version
// 1 are edited together, one per heading; the other cases edit a single text. The document changes
// only when the editor is confirmed, and then the button colours are updated.
void TfrmGeneralReport::EditTextSection(TGrTextSection ASection)
{
    if (!FReport)
        return;
    TGeneralProject &r = *FReport;
    const QString caption = lblTextSection[ASection]->text();
    if (ASection == gtsFireHazard && r.VersionReport() > 1 && r.IsPromRisks()) {
        QList<QByteArray> values;
        for (const QString &s : r.FireHazardRtfList)
            values << StrToCp1251(s);
        const QStringList headings = GrFireHazardHeadings();
        // There must be at least one value per heading: two stored texts under five headings get
        // three empty ones. A longer list is not cut.
        while (values.size() < headings.size())
            values << QByteArray();
        // The assessment file holds these texts with every other: they get the room the others leave.
        if (!TReportRtfEditorList::Edit(this, caption, headings, values, GrFireHazardDescriptions(),
                                        TGReportSerializer::RichTextBytesBesides(r, r.FireHazardRtfList)))
            return;
        r.FireHazardRtfList.clear();
        for (const QByteArray &v : values)
            r.FireHazardRtfList << Cp1251ToStr(v);
        r.Change();
        UpdateTextButtons();
        return;
    }
    // Stays null for the fire hazard section, whose text is read and written below through
    // FireHazardRtf and SetFireHazardRtf instead of a plain field.
    QString *field = nullptr;
    switch (ASection) {
    case gtsObjectDescription:
        field = &r.ObjectDescriptionRtf;
        break;
    case gtsFireSafetySystems:
        field = &r.FireSafetiSystemsRtf;
        break;
    case gtsDocRetreat:
        field = &r.DocRetreatRtf;
        break;
    case gtsComplexEvents:
        field = &r.ComplexEventsRtf;
        break;
    case gtsTarget:
        field = &r.TargetRtf;
        break;
    case gtsTasks:
        field = &r.TasksRtf;
        break;
    case gtsPersonsInfo:
        field = &r.PersonsInfoRtf;
        break;
    case gtsFireHazard:
    case gtsCount:
        break;
    }
    QByteArray out;
    const QString stored = field ? *field : r.FireHazardRtf();
    // The stored text is passed as the one not to count, since the edited text takes its place.
    // The result arrives in out, so a cancelled edit leaves the field untouched.
    const bool ok = TfrmReportRtfEditor::Edit(StrToCp1251(stored), out, caption,
                                              TGReportSerializer::RichTextBytesBesides(r, {stored}), this);
    if (!ok)
        return;
    if (field)
        *field = Cp1251ToStr(out);
    else
        r.SetFireHazardRtf(Cp1251ToStr(out));
    r.Change();
    UpdateTextButtons();
}

void TfrmGeneralReport::EditBasisCalc()
{
    if (!FReport)
        return;
    // The list dialog changes this copy; on cancel it is dropped and the report keeps its choice.
    QList<int> checked = FReport->BasisCalcTextIndex;
    if (!SelectFromCheckList(this, QStringLiteral("Основания для проведения расчета"), GrBasisCalcTexts(),
                             {700}, QString(), checked))
        return;
    FReport->BasisCalcTextIndex = checked;
    FReport->Change();
    UpdateTextButtons();
}

void TfrmGeneralReport::ShowHint(int AHint)
{
    // Without a document the texts for version 2 are used.
    const int version = FReport ? FReport->VersionReport() : 2;
    const QString text = GrHintText(TGrHint(AHint), version);
    if (text.isEmpty())
        return;
    TMemoMessageDlg dlg(this, GrHintCaption(TGrHint(AHint)), text, QStringLiteral("ОК"), QString(), 0, 0);
    UserPrompts().RunModal(dlg);
}

void TfrmGeneralReport::FillFullModelList()
{
    lbFullModelList->clear();
    if (FReport) {
        TBlockXmlList &list = FReport->FullModelList();
        for (int i = 0; i < list.Count(); ++i) {
            auto *item = new QListWidgetItem(list.Items(i)->ShortFileName(), lbFullModelList);
            // Each row remembers the address of its list entry, so two files with the same short
            // name can still be told apart. The addresses hold only while the entries exist, so
            // the list is filled again after a deletion.
            item->setData(Qt::UserRole, QVariant::fromValue<quintptr>(quintptr(list.Items(i))));
        }
    }
    // Clearing the list also dropped the selection, so the button's state is worked out again.
    btnDeleteFullModel->setEnabled(!lbFullModelList->selectedItems().isEmpty());
}

void TfrmGeneralReport::DeleteFullModelFiles()
{
    if (!FReport || lbFullModelList->selectedItems().isEmpty())
        return;
    QList<quintptr> chosen;
    for (QListWidgetItem *item : lbFullModelList->selectedItems())
        chosen << item->data(Qt::UserRole).value<quintptr>();
    TBlockXmlList &list = FReport->FullModelList();
    // Goes from the end because a deletion moves the later entries down. With A, B, C and B
    // chosen, C moves from 2 to 1, but index 2 has been visited already and no entry is skipped.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (chosen.contains(quintptr(list.Items(i))))
            list.Delete(i);
    FReport->Change();
    FillFullModelList();
}

void TfrmGeneralReport::AddFullModelFile()
{
    // The report takes these files from the project's attachments, so the button just tells the
    // user where to add them.
    UserPrompts().Message(
        this, TPromptIcon::Information, windowTitle(),
        QStringLiteral("Файлы для вставки в приложения отчета можно добавить в разделе \"Вложения к "
                       "проекту\" (Меню: \"Проект\"->\"Вложения\")"));
}

// ---- checks and the total risk -------------------------------------------------------------------

bool TfrmGeneralReport::CheckCanGenerate()
{
    // Goes through the conditions in turn and stops at the first that fails, after telling the
    // user. It reads the document, so callers run StoreEdits first.
    if (!FReport)
        return false;
    TScenarioList &scenarios = FReport->ScenarioList();
    if (scenarios.Count() == 0) {
        UserPrompts().Message(this, TPromptIcon::Information, QStringLiteral("Отсутствуют данные для отчета"),
                              QStringLiteral("Для построения отчета нужно добавить сценарий"));
        return false;
    }
    for (int i = 0; i < scenarios.Count(); ++i) {
        TScenario *s = scenarios.GetItem(i);
        TFireModel *model = s->FireModel();
        const QString modelName = model ? model->GetName() : s->GetName();
        // A scenario with its own fire data needs no calculated results. Others need the result
        // data and both result files; without a model the files count as absent and the check
        // fails.
        if (!s->IsCustomXQ()) {
            const bool files =
                model && FScenarioModel &&
                FScenarioModel->HasResultFile(FScenarioModel->GetXqResultFileName(model)) &&
                FScenarioModel->HasResultFile(FScenarioModel->GetXqResultShortXmlFileName(model));
            if (s->XqResultInfo.IsEmpty() || !files) {
                UserPrompts().Message(
                    this, TPromptIcon::NoIcon, windowTitle(),
                    QStringLiteral("Отсутствуют результаты расчета ОФП для сценария \"%1\". Необходимо "
                                   "выполнить расчет ОФП.")
                        .arg(modelName));
                return false;
            }
        }
        // Results of either evacuation model are enough: the message appears only if both
        // YvResultInfo and IsmResultInfo are empty.
        if (!s->IsCustomYV() && s->YvResultInfo.IsEmpty() && s->IsmResultInfo.IsEmpty()) {
            UserPrompts().Message(
                this, TPromptIcon::NoIcon, windowTitle(),
                QStringLiteral("Отсутствуют результаты расчета эвакуации для сценария \"%1\". Необходимо "
                               "выполнить расчет времени эвакуации.")
                    .arg(modelName));
            return false;
        }
    }
    if (!FReport->IsPromRisks() && FReport->IsF11F13F14()) {
        for (int i = 0; i < scenarios.Count(); ++i) {
            TScenario *s = scenarios.GetItem(i);
            // A negative number means that nothing was entered. Zero is a valid answer and passes.
            if (s->Zdanie().FNneev >= 0)
                continue;
            // The page with the empty field is opened before the message, so the user sees where
            // to type. Scenario 0 is at tab 4; inside its frame the page with index 2 is chosen if
            // there is one.
            if (kGrFixedPageCount + i < pcMain->count())
                pcMain->setCurrentIndex(kGrFixedPageCount + i);
            if (i < FScenarioFrameList.size() && FScenarioFrameList[i]->pcMain->count() > 2)
                FScenarioFrameList[i]->pcMain->setCurrentIndex(2);
            UserPrompts().Message(
                this, TPromptIcon::NoIcon, windowTitle(),
                QStringLiteral("Не задано \"Общее количество неэвакуировавшихся\" в сценарии \"%1\"")
                    .arg(s->GetName()));
            return false;
        }
    }
    int scenarioIndex = -1;
    int errorCode = 0;
    QString message;
    // The message alone decides here: an empty one means that the check passed. The index and the
    // code are not used further.
    FReport->CheckCanDoIt(scenarioIndex, errorCode, message);
    if (!message.isEmpty()) {
        pcMain->setCurrentWidget(tsMainScenario);
        pcSourceData->setCurrentWidget(tsGroupInRoom);
        UserPrompts().Message(this, TPromptIcon::Information,
                              QStringLiteral("Превышено количество часов у групп в комнатах"), message);
        return false;
    }
    return true;
}

QString TfrmGeneralReport::RiskHtmlValue(double AValue)
{
    // A risk of nothing is 0, not a mantissa with a power of ten.
    if (AValue == 0)
        return QStringLiteral("0");
    return FloatToHTMLSci(QStringLiteral("0.##E+"), 8, AValue);
}

QString TfrmGeneralReport::GapsNote(bool AExceeds)
{
    return AExceeds
               ? QStringLiteral("нормативное значение превышено, хотя не учтены данные, указанные ниже; их "
                                "учет может только увеличить значение риска")
               : QStringLiteral("значение не подтверждено расчетом, причины указаны ниже");
}

QString TfrmGeneralReport::RiskValueColoured(double AValue, const QString &AText)
{
    // A value equal to the norm of 1e-6 is still green; only one that compares greater is red.
    if (RiskCompareValue(AValue, 1e-6) <= 0)
        return QStringLiteral("<font color=\"green\">%1</font>").arg(AText);
    return QStringLiteral("<font color=\"red\">%1</font>").arg(AText);
}

void TfrmGeneralReport::ShowRiskValue()
{
    // Storing comes first, because both the check and the calculation work on the document.
    if (!StoreEdits() || !CheckCanGenerate())
        return;
    TGeneralProject &r = *FReport;
    QString html;
    if (r.IsPromRisks()) {
        // Has to run before the reasons, the maximum and the groups' risks are read, as they
        // describe the state after this calculation.
        r.CalcPromRisk();
        // Without posts, frequency or presence the list proves nothing: it says what is missing.
        // What is missing can only add to a risk: a value above the norm is a verdict all the same.
        const QStringList reasons = r.RiskUnconfirmedReasons();
        const bool exceeds = TGeneralProject::RiskExceedsNorm(r.MaxPromRiskIndividual());
        html = QStringLiteral("<p>Индивидуальный пожарный риск для должностей:");
        if (!reasons.isEmpty())
            html += QStringLiteral(" <font color=\"red\">(%1)</font>").arg(GapsNote(exceeds));
        html += QStringLiteral("</p>");
        TGroupList &groups = r.GroupList();
        for (int g = 0; g < groups.Count(); ++g) {
            TGroup *group = groups.Items(g);
            const double risk = group->PromRisk.R;
            const QString value = RiskHtmlValue(risk);
            // Colour stands for a verdict. With no gaps the value gets green or red; with gaps
            // only a value above the norm is coloured, red, and a lower one stays plain.
            const bool verdict = reasons.isEmpty() || TGeneralProject::RiskExceedsNorm(risk);
            // Every post shows the risk of its group. A group without posts adds no line.
            for (int p = 0; p < group->PostList().Count(); ++p)
                html += QStringLiteral("<div>") + group->PostList().Items(p)->Name.toHtmlEscaped() +
                        QStringLiteral(": ") + (verdict ? RiskValueColoured(risk, value) : value) +
                        QStringLiteral("</div>");
        }
        for (const QString &reason : reasons)
            html += QStringLiteral("<div><font color=\"red\">%1</font></div>").arg(reason.toHtmlEscaped());
    } else {
        r.CalcRiskSocial();
        TScenarioList &scenarios = r.ScenarioList();
        const double m = scenarios.FindMaxRiskValue();
        // A value that proves nothing yet (no presence time, no points, points without a path)
        // is not shown green as acceptable: the reason stands next to it. One above the norm is
        // red all the same: what is missing can only add to it.
        bool anyCaveat = false;
        QString lines;
        for (int i = 0; i < scenarios.Count(); ++i) {
            TScenario *s = scenarios.GetItem(i);
            const double q = s->Zdanie().FQv;
            const QString caveat = s->Zdanie().RiskCaveat();
            const QString value = RiskHtmlValue(q);
            if (caveat.isEmpty()) {
                // Both values go into one arg() call, which fills the places in a single pass. A
                // scenario named "%2" is then printed as it is and not taken for the next place.
                // The name is escaped because the text is HTML.
                lines += QStringLiteral("<div>%1: %2</div>")
                             .arg(s->GetName().toHtmlEscaped(), RiskValueColoured(q, value));
            } else {
                anyCaveat = true;
                lines += QStringLiteral("<div>%1: %2 <font color=\"red\">(%3)</font></div>")
                             .arg(s->GetName().toHtmlEscaped(),
                                  TGeneralProject::RiskExceedsNorm(q) ? RiskValueColoured(q, value) : value,
                                  caveat.toHtmlEscaped());
            }
        }
        // One rounding for the risk wherever the window shows it, the report's.
        const QString max = RiskHtmlValue(m);
        const bool exceeds = TGeneralProject::RiskExceedsNorm(m);
        // One scenario with a caveat is enough to put a note beside the maximum, since that
        // scenario could turn out to have the larger risk. Without caveats the maximum gets its
        // plain colour.
        html =
            QStringLiteral("<p><b>Максимальный пожарный риск:</b> %1</p>")
                .arg(anyCaveat ? (exceeds ? RiskValueColoured(m, max) : max) +
                                     QStringLiteral(" <font color=\"red\">(%1)</font>").arg(GapsNote(exceeds))
                               : RiskValueColoured(m, max));
        html += lines;
    }
    html += QStringLiteral("<p>Максимальное допустимое значение риска не должно превышать 10<sup>-6</sup> "
                           "согласно методике</p>");
    // Keeps the text just shown, so RiskValueHtml can return it later without a new calculation.
    FRiskHtml = html;
    ShowHtmlMessage(this, QStringLiteral("Индивидуальный пожарный риск"), html, QStringLiteral("Ок"), 0);
}

QString TfrmGeneralReport::RiskValueHtml() const
{
    return FRiskHtml;
}

// ---- generation ----------------------------------------------------------------------------------

bool TfrmGeneralReport::IsGenerating() const
{
    return FRun && FRun->IsRunning();
}

void TfrmGeneralReport::CreateReport()
{
    // One task at a time: the button is out of reach while a run goes on, but a second call
    // must not start another.
    if (IsGenerating() || !FReport)
        return;
    // The builder reads the document and not the controls, so a run starts only after the edits
    // are stored and the checks passed.
    if (!StoreEdits() || !CheckCanGenerate())
        return;
    // The user decides whether the report goes out with gaps or goes back to fill them first: the
    // texts printed as "нет данных" and the inputs without which the risk proves nothing.
    const QStringList empty = TGeneralReportBuilder::EmptyPrintedInputs(*FReport);
    QStringList reasons;
    bool exceeds = false;
    // If the calculation throws before the reasons are read, they stay empty and exceeds stays
    // false, so the question below is about empty texts alone or is not asked.
    try {
        if (FReport->IsPromRisks())
            FReport->CalcPromRisk();
        else
            FReport->CalcRiskSocial();
        reasons = FReport->RiskUnconfirmedReasons();
        exceeds = TGeneralProject::RiskExceedsNorm(FReport->ConclusionRiskValue());
    } catch (const std::exception &) {
        // The builder runs the same calculation and reports its error.
    }
    // The question appears only if something is missing. "Yes" goes on with the gaps; another
    // answer returns to the dialog before anything has been started.
    if (!empty.isEmpty() || !reasons.isEmpty()) {
        QString text;
        if (!empty.isEmpty())
            text += QStringLiteral("Не заполнены данные, которые войдут в отчет:\n- ") +
                    empty.join(QStringLiteral(";\n- ")) +
                    QStringLiteral(".\n\nВ отчете вместо них будет указано \"%1\".\n\n")
                        .arg(TGeneralReportBuilder::NoDataText());
        // The same reasons are worded in two ways: a risk above the norm stands in spite of the
        // gaps, a lower one is called unconfirmed.
        if (!reasons.isEmpty() && exceeds)
            text +=
                QStringLiteral(
                    "Значение риска превышает нормативное, хотя не заданы или не рассчитаны данные, "
                    "учет которых может только увеличить его:\n- ") +
                reasons.join(QStringLiteral("\n- ")) +
                QStringLiteral("\n\nВ выводах отчета будет указано, что нормативное значение превышено, и "
                               "названы эти данные.\n\n");
        else if (!reasons.isEmpty())
            text +=
                QStringLiteral("Не заданы данные, без которых значение риска не подтверждено расчетом:\n- ") +
                reasons.join(QStringLiteral("\n- ")) +
                QStringLiteral("\n\nВ выводах отчета будет указано, что значение риска не подтверждено "
                               "расчетом.\n\n");
        text += QStringLiteral("Сформировать отчет? Нажмите \"Нет\", чтобы вернуться и заполнить их.");
        if (UserPrompts().Question(this, TPromptIcon::Question, QStringLiteral("Незаполненные данные"), text,
                                   pbYes | pbNo, pbNone) != pbYes)
            return;
    }
    // The builder and the run are made at the first report and used again for later ones. The
    // signals are connected here as well, since connecting them at each run would call RunFinished
    // several times.
    if (!FReportBuilder) {
        if (const auto &make = HostServices().MakeReportBuilder) {
            // The host may supply its own builder, which is taken as it comes; the contents pages
            // are switched on just for the one made here.
            FReportBuilder = make(FReport);
        } else {
            FReportBuilder = std::make_unique<TGeneralReportBuilder>(FReport);
            FReportBuilder->WithContentsPages = true;
        }
        FRun = std::make_unique<TGeneralReportRun>(*FReportBuilder);
        connect(FRun.get(), &TGeneralReportRun::ProgressChanged, this, [this] { RunProgress(); });
        connect(FRun.get(), &TGeneralReportRun::Finished, this,
                [this](int AProgress, const QString &AText) { RunFinished(AProgress, AText); });
    }
    // A run before this one may have left the bar at 100 and a text beside it.
    pbMain->setValue(0);
    lblProgress->clear();
    pcGeneral->setCurrentWidget(tsProgress);
    // Keeps the user from editing the document while the run uses it. done() also reads this state
    // as a sign that a run is not finished yet.
    tsGeneral->setEnabled(false);
    // A run that does not start sends the user straight back to the editing page, which would
    // otherwise stay disabled.
    if (!FRun->Start())
        ShowEditing();
}

void TfrmGeneralReport::StopReport()
{
    if (!IsGenerating())
        return;
    // This only asks the run to stop. The editing page comes back in RunFinished, when the run has
    // really ended.
    FRun->Stop();
    lblProgress->setText(QStringLiteral("Прерывание..."));
}

void TfrmGeneralReport::RunProgress()
{
    if (!FRun)
        return;
    const int progress = FRun->Progress();
    if (progress < 0)
        return; // the error comes with the end of the run
    pbMain->setValue(std::min(progress, 100));
    if (!FRun->StopRequested()) // keeps "Прерывание..." once asked
        lblProgress->setText(FRun->StateText());
}

void TfrmGeneralReport::RunFinished(int AProgress, const QString &AText)
{
    // -1 stands for an error, with its text in AText. Any other value fills the bar to the end.
    if (AProgress == -1) {
        lblProgress->setText(QStringLiteral("Ошибка: ") + AText);
        UserPrompts().Message(this, TPromptIcon::Critical, QStringLiteral("Ошибка при построении отчета"),
                              lblProgress->text());
    } else {
        pbMain->setValue(100);
    }
    // Must come before done(), which takes a disabled tsGeneral for a running report and would ask
    // whether to stop it.
    ShowEditing();
    if (FCloseAfterRun) {
        // Cleared before done() because that call can return with the dialog still open, for
        // example on a refused field. Left set, the flag would close the dialog after the next
        // run.
        FCloseAfterRun = false;
        done(QDialog::Accepted);
    }
}

void TfrmGeneralReport::ShowEditing()
{
    tsGeneral->setEnabled(true);
    pcGeneral->setCurrentWidget(tsGeneral);
}

// ---- closing -------------------------------------------------------------------------------------

void TfrmGeneralReport::done(int AResult)
{
    // The result asked for plays no part: the outcome depends on whether the document could be
    // saved.
    Q_UNUSED(AResult);
    // The disabled page covers the time between the end of the run and RunFinished, when
    // IsGenerating() may already be false but the dialog is not back in editing.
    if (IsGenerating() || !tsGeneral->isEnabled()) {
        if (UserPrompts().Question(
                this, TPromptIcon::Question, QStringLiteral("Прерывание построения отчета"),
                QStringLiteral("Отчет в процессе построения.\r\nПрервать построение отчета?"), pbYes | pbNo,
                pbNone) != pbYes)
            return;
        // The run may have ended while the question was up: then the dialog closes now, as it
        // would have once the run ended.
        if (IsGenerating() || !tsGeneral->isEnabled()) {
            StopReport();
            // The dialog stays open for now; RunFinished sees the flag and calls done() again,
            // which then saves and closes.
            FCloseAfterRun = true;
            return;
        }
    }
    if (FReport) {
        // Takes the focus out of the field being edited, so an editor that commits its text on
        // losing focus does so before the values are read.
        btnClose->setFocus();
        const QString fileName = FScenarioModel ? FScenarioModel->GetReportFileName() : QString();
        QString error;
        // Two kinds of failure are kept apart. A refused field has been named to the user and
        // simply keeps the dialog open; an exception gives an error text and leads to the question
        // below.
        bool refused = false;
        try {
            // A field holding no value in its range is named and the dialog stays, its text kept.
            refused = !CheckNumberSpinBoxes(this) || !SaveToReport();
            if (!refused)
                FReport->SaveToFile(fileName);
        } catch (const std::exception &e) {
            error = ErrorText(e);
        }
        if (refused)
            return;
        if (!error.isEmpty()) {
            // The edits stay in the open dialog unless the user gives them up: a dialog that
            // cannot be saved must still be closable.
            if (UserPrompts().Question(
                    this, TPromptIcon::Critical, windowTitle(),
                    QStringLiteral("Не удалось сохранить данные отчета в файл \"%1\":\r\n%2\r\n\r\n"
                                   "Закрыть окно без сохранения?")
                        .arg(fileName, error),
                    pbYes | pbNo, pbNone) != pbYes)
                return;
            // Calls the base class, as this class's done() would try to save again and fail the
            // same way. Rejected marks that the file was not written.
            QDialog::done(QDialog::Rejected);
            return;
        }
        // Reached only after SaveToFile returned without an exception, so the mark is not cleared
        // for data that did not get into the file.
        FReport->SetChanged(false);
    }
    // The dialog always reports success: the document was written.
    QDialog::done(QDialog::Accepted);
}
