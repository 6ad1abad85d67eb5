/*
 * Calculates how long it takes to carry immobile people out, in a window that stays open beside
 * the model, and writes a report of it. The user either types the path lengths or picks an
 * entrance node and a calculation point, from which RefreshPath() derives them. Each of the two
 * lists is refilled according to the choice in the other, and FLoading keeps these refills from
 * setting off the change slots. Since the network may change or vanish meanwhile, the slots and
 * Calculate() call EnsureCurrent() before they use it. FHelper and FLink.PipeLine are set and
 * dropped together.
 */
#include "flow/ui/u_YV_NosilkiCalcForm.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/u_ReportOpener.h"
#include "base/u_UserPrompts.h"
#include "base/ui/NumberField.h"
#include "base/ui/u_ErrorReport.h"
#include "flow/engine/u_YV_FlowTables.h"
#include "flow/u_YV_Helper.h"
#include "flow/u_YV_NosilkiCalc.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace {
// The QPointer turns null when a parent window deletes the form, so the next ShowForm() creates a
// new one instead of using a dead pointer.
QPointer<TfrmNosilkiCalc> &FormInstance()
{
    static QPointer<TfrmNosilkiCalc> p;
    return p;
}
void DeleteForm()
{
    delete FormInstance().data();
}
// The first row of both lists; its data is -1, the same value the Chosen functions return when no
// row is current.
const QString NotSet = QStringLiteral("<Не задано>");

// The counts and lengths the form takes.
constexpr TNumberRange CountRange(1, 10000, TLowerBound::Included, true);
constexpr TNumberRange LengthRange(0, 99999.999);

// A whole number of the field, or -1 when the text is none or out of range (refused by the checks).
int FieldInt(const TNumberEdit *AEdit)
{
    const std::optional<double> v = AEdit->Number();
    return v ? int(*v) : -1;
}

// A length of the field, or -1 when the text is none or out of range (refused by the checks).
double FieldLength(const TNumberEdit *AEdit)
{
    const std::optional<double> v = AEdit->Number();
    return v ? *v : -1;
}
} // namespace

TfrmNosilkiCalc::TfrmNosilkiCalc(QWidget *AParent) : QDialog(AParent)
{
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Every key is taken as typed: a minus or a letter is refused, never dropped or read as another
    // number.
    auto intEdit = [this] {
        // The starting 0 lies below CountRange, so FieldInt() returns -1 for it and the checks
        // refuse it until a count is typed.
        auto *e = new TNumberEdit(CountRange, this);
        e->setText(QStringLiteral("0"));
        return e;
    };
    auto realEdit = [this] {
        auto *e = new TNumberEdit(LengthRange, this);
        e->setText(QStringLiteral("0"));
        return e;
    };
    edNemobCount = intEdit();
    edPersonalCount = intEdit();
    cbEnter = new QComboBox(this);
    cbCalcPoint = new QComboBox(this);
    edHorizontalLength = realEdit();
    edStairWay = realEdit();
    edResult = new QLineEdit(this);
    edResult->setReadOnly(true);
    form->addRow(QStringLiteral("Количество немобильных людей:"), edNemobCount);
    form->addRow(QStringLiteral("Количество персонала:"), edPersonalCount);
    form->addRow(QStringLiteral("Начальный узел пути спасения:"), cbEnter);
    form->addRow(QStringLiteral("Расчетная точка:"), cbCalcPoint);
    form->addRow(QStringLiteral("Длина пути спасения по горизонтали, м:"), edHorizontalLength);
    form->addRow(QStringLiteral("Длина пути спасения по лестнице, м:"), edStairWay);
    form->addRow(QStringLiteral("Время транспортировки немобильных людей, мин:"), edResult);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    btnCalc = new QPushButton(QStringLiteral("Рассчитать"), this);
    btnReport = new QPushButton(QStringLiteral("Отчет"), this);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addStretch();
    for (QPushButton *b : {btnCalc, btnReport, btnClose})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(cbEnter, &QComboBox::currentIndexChanged, this, &TfrmNosilkiCalc::EnterChanged);
    connect(cbCalcPoint, &QComboBox::currentIndexChanged, this, &TfrmNosilkiCalc::CalcPointChanged);
    connect(btnCalc, &QPushButton::clicked, this, &TfrmNosilkiCalc::Calculate);
    connect(btnReport, &QPushButton::clicked, this, &TfrmNosilkiCalc::Report);
    // Closing only hides the form, so the counts typed are still there at the next ShowForm().
    connect(btnClose, &QPushButton::clicked, this, &QWidget::hide);
    connect(edResult, &QLineEdit::textChanged, this,
            [this](const QString &AText) { btnReport->setEnabled(!AText.isEmpty()); });
}

TfrmNosilkiCalc::~TfrmNosilkiCalc() = default;

TfrmNosilkiCalc *TfrmNosilkiCalc::Instance()
{
    return FormInstance().data();
}

void TfrmNosilkiCalc::ShowForm(const TFlowModelLink &ALink, int APrecision)
{
    if (!FormInstance()) {
        FormInstance() = new TfrmNosilkiCalc(ALink.Parent);
        // A form without a parent has no owner to delete it; the post routine does so while the
        // application object is being destroyed.
        if (!ALink.Parent)
            qAddPostRoutine(DeleteForm);
    }
    TfrmNosilkiCalc *form = FormInstance().data();
    form->Bind(ALink, APrecision);
    form->show();
    form->raise();
}

// Ties the form to a network and resets the route to its unset state; the typed counts are kept.
// FLoading covers the refills, and the lengths are set once at the end, when both lists are
// complete.
void TfrmNosilkiCalc::Bind(const TFlowModelLink &ALink, int APrecision)
{
    FLoading = true;
    FLink = ALink;
    setWindowTitle(ALink.Name + QStringLiteral(": Расчет времени транспортировки немобильных людей"));
    FHelper = ALink.PipeLine ? std::make_unique<TPipelineHelper>(ALink.PipeLine) : nullptr;
    // EnsureCurrent() compares these counts with the network's to notice that it was edited.
    FNodeCount = ALink.PipeLine ? ALink.PipeLine->GetNodeSize() : 0;
    FAreaCount = ALink.PipeLine ? ALink.PipeLine->GetAreaSize() : 0;
    FPrecision = SchemeDecimals(APrecision);
    cbEnter->clear();
    cbCalcPoint->clear();
    FillEnterList();
    FillCalcPointList();
    cbEnter->setCurrentIndex(0);
    cbCalcPoint->setCurrentIndex(0);
    FLoading = false;
    RefreshPath(true);
}

// Returns true when there is a network to work with and the lists match it. A lost network turns
// the form into a plain calculator with typed lengths.
bool TfrmNosilkiCalc::EnsureCurrent()
{
    // Alive is asked before anything is read through PipeLine, which may point to a destroyed
    // network.
    if (FLink.PipeLine && FLink.Alive && !FLink.Alive()) {
        // Only the route lists go; what was typed stays for a calculation by hand.
        FLink.PipeLine = nullptr;
        // Without the helper the fill functions add just the unset row and do not touch the null
        // PipeLine.
        FHelper.reset();
        FillEnterList();
        FillCalcPointList();
        edHorizontalLength->setReadOnly(false);
        edStairWay->setReadOnly(false);
    }
    if (!FLink.PipeLine)
        return false;
    if (FLink.PipeLine->GetNodeSize() != FNodeCount || FLink.PipeLine->GetAreaSize() != FAreaCount) {
        // The choices are read before Bind(), which clears both lists.
        const int enter = ChosenEnter(), point = ChosenCalcPoint();
        Bind(FLink, FPrecision);
        // Bind() has stored the new counts, so the slots fired by these selections find the
        // network current and do not bind again. The point goes first, as it refills the entrance
        // list in which the entrance is then looked up.
        SelectCalcPoint(point);
        SelectEnter(enter);
    }
    return true;
}

void TfrmNosilkiCalc::changeEvent(QEvent *AEvent)
{
    QDialog::changeEvent(AEvent);
    // The form is not modal, so the model can be edited or closed while another window is active.
    if (AEvent->type() == QEvent::ActivationChange && isActiveWindow())
        EnsureCurrent();
}

int TfrmNosilkiCalc::ChosenEnter() const
{
    return cbEnter->currentIndex() >= 0 ? cbEnter->currentData().toInt() : -1;
}

int TfrmNosilkiCalc::ChosenCalcPoint() const
{
    return cbCalcPoint->currentIndex() >= 0 ? cbCalcPoint->currentData().toInt() : -1;
}

void TfrmNosilkiCalc::SelectEnter(int ANode)
{
    // findData() gives -1 for a node no longer listed, and max turns that into row 0, the unset
    // one.
    cbEnter->setCurrentIndex(std::max(cbEnter->findData(ANode), 0));
}

void TfrmNosilkiCalc::SelectCalcPoint(int AArea)
{
    cbCalcPoint->setCurrentIndex(std::max(cbCalcPoint->findData(AArea), 0));
}

void TfrmNosilkiCalc::FillEnterList()
{
    const int keep = ChosenEnter();
    // The earlier value is put back at the end rather than false, because Bind() calls this with
    // FLoading already set and still needs it afterwards.
    const bool loading = std::exchange(FLoading, true);
    cbEnter->clear();
    cbEnter->addItem(NotSet, -1);
    if (FHelper) {
        const int area = ChosenCalcPoint();
        TIntList list;
        // Top1 of the chosen calculation point narrows the entrances; -1 stands for no point
        // chosen.
        FHelper->FillEnterList(list,
                               FLink.PipeLine->IsValidArea(area) ? FLink.PipeLine->Area[area].Top1 : -1);
        for (int node : list)
            cbEnter->addItem(FLink.PipeLine->GetNodeFullName(node, true), node);
    }
    cbEnter->setCurrentIndex(std::max(cbEnter->findData(keep), 0));
    FLoading = loading;
}

void TfrmNosilkiCalc::FillCalcPointList()
{
    const int keep = ChosenCalcPoint();
    const bool loading = std::exchange(FLoading, true);
    cbCalcPoint->clear();
    cbCalcPoint->addItem(NotSet, -1);
    if (FHelper) {
        TIntList list;
        // The counterpart of FillEnterList(): here the chosen entrance, or -1, narrows the points.
        FHelper->FillCalcPointList(list, ChosenEnter());
        for (int area : list)
            cbCalcPoint->addItem(FLink.PipeLine->GetAreaFullName(area, true), area);
    }
    cbCalcPoint->setCurrentIndex(std::max(cbCalcPoint->findData(keep), 0));
    FLoading = loading;
}

// With a calculation point chosen the lengths belong to the route and are locked. A route that is
// found gives its lengths to 3 decimals, so 12.34567 becomes 12.346; a missing entrance or route
// gives 0. With no point chosen, typed lengths stay unless AZero is set.
void TfrmNosilkiCalc::RefreshPath(bool AZero)
{
    const int area = ChosenCalcPoint();
    const bool chosen = area > 0;
    edHorizontalLength->setReadOnly(chosen);
    edStairWay->setReadOnly(chosen);
    TIntList track;
    if (chosen && FHelper && ChosenEnter() > 0 && FHelper->FindWayArea(ChosenEnter(), area, &track)) {
        double l1 = 0, l2 = 0;
        FHelper->LengthWay(track, l1, l2);
        edHorizontalLength->setText(FloatToStr(RoundTo(l1, 3)));
        edStairWay->setText(FloatToStr(RoundTo(l2, 3)));
    } else if (chosen || AZero) {
        edHorizontalLength->setText(QStringLiteral("0"));
        edStairWay->setText(QStringLiteral("0"));
    }
    // The time shown belonged to the previous route, so it is reset with every change of it.
    edResult->setText(QStringLiteral("0"));
}

void TfrmNosilkiCalc::EnterChanged()
{
    // FLoading is tested first, so that a refill in progress, when the lists are half built,
    // cannot start a rebind.
    if (FLoading || !EnsureCurrent())
        return;
    FillCalcPointList();
    RefreshPath(false);
}

void TfrmNosilkiCalc::CalcPointChanged()
{
    if (FLoading || !EnsureCurrent())
        return;
    FillEnterList();
    RefreshPath(false);
}

// Returns false, with the focus on the offending field and the old result left standing, when the
// input is refused.
bool TfrmNosilkiCalc::Calculate()
{
    EnsureCurrent(); // without a network the typed lengths still count
    TStretcherInput in;
    in.Nnm = FieldInt(edNemobCount);
    in.Npers = FieldInt(edPersonalCount);
    // A length that is no number is refused like a negative one.
    in.L1 = FieldLength(edHorizontalLength);
    in.L2 = FieldLength(edStairWay);
    TStretcherField field = TStretcherField::None;
    const QString error = CheckStretcherInput(in, field);
    if (!error.isEmpty()) {
        UserPrompts().Message(this, TPromptIcon::Warning, QString(), error);
        TNumberEdit *focus = field == TStretcherField::NemobCount         ? edNemobCount
                             : field == TStretcherField::PersonalCount    ? edPersonalCount
                             : field == TStretcherField::HorizontalLength ? edHorizontalLength
                                                                          : edStairWay;
        focus->setFocus();
        return false;
    }
    double t = 0;
    const int area = ChosenCalcPoint();
    // With a point but no entrance there is no single route and the length fields hold 0, so the
    // time comes from the helper's entrances instead of from L1 and L2.
    if (area > 0 && ChosenEnter() < 0 && FHelper)
        t = MaxStretcherTimeOverEntrances(*FHelper, *FLink.PipeLine, area, in.Nnm, in.Npers);
    else
        t = StretcherTransportTime(in.Nnm, in.Npers, in.L1, in.L2);
    edResult->setText(FloatToStr(double(SchemeRound(t, FPrecision))));
    return true;
}

QString TfrmNosilkiCalc::Report()
{
    if (edResult->text().isEmpty())
        return QString();
    TStretcherInput in;
    in.Nnm = FieldInt(edNemobCount);
    in.Npers = FieldInt(edPersonalCount);
    // The input is not checked here as it is in Calculate(), so the -1 of an unreadable length is
    // raised to 0.
    in.L1 = std::max(0.0, FieldLength(edHorizontalLength));
    in.L2 = std::max(0.0, FieldLength(edStairWay));
    double result = 0;
    // The time is read back from the field, so the report carries the rounded figure the user
    // sees, not a new calculation.
    ReadNumberField(edResult->text(), 0, std::numeric_limits<double>::max(), result);
    // Without a project folder the report goes where temporary reports go, listed for removal.
    QString name;
    try {
        name = SaveStretcherReport(FLink.ReportFolder, StretcherReportText(in, result), QDate::currentDate());
    } catch (const EQvError &) {
        // A report that cannot be saved is shown as an error, and the empty name tells the caller
        // that there is no file.
        ShowCurrentException(this);
        return QString();
    }
    OpenReportFile(name);
    return name;
}
