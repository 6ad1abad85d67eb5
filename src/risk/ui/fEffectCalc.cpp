/*
 * The dialog keeps its devices as plain text in a three-column grid, and GridTable turns that text
 * into the TDeviceTable the calculation works on. Rows come from the count edit through SetRows or
 * from the dictionary, and both paths write the resulting count back into the edit.
 * EditSystemTable fills a form, runs it modally and copies the result to the caller only after
 * acceptance, which accept refuses while a filled number cell is out of range.
 */
#include "risk/ui/fEffectCalc.h"

#include "base/FloatUtils.h"
#include "base/u_HostServices.h"
#include "base/u_UserPrompts.h"
#include "base/ui/NumberField.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

// Digits in the time column, a number with one separator in the probability column.
class TDeviceCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption,
                          const QModelIndex &AIndex) const override
    {
        // Every key is taken as typed: what is no number in its column's range is refused by OK.
        return QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
    }
};

// A cell that was never filled has no item at all, so a null item reads as empty text.
QString DeviceCellText(const QTableWidget *AGrid, int ARow, int AColumn)
{
    const QTableWidgetItem *item = AGrid->item(ARow, AColumn);
    return item ? item->text() : QString();
}

} // namespace

TEffectCalcForm::TEffectCalcForm(QWidget *AParent) : QDialog(AParent)
{
    setWindowTitle(QStringLiteral("Расчет эффективности срабатывания системы"));
    FConnection = new TRadioGroup(QStringLiteral(" Выбор порядка соединения тех. средств системы "),
                                  {QStringLiteral("Последовательное"), QStringLiteral("Параллельное")}, this);
    FConnection->SetItemIndex(0);
    auto *countBox = new QGroupBox(QStringLiteral(" Число технических средств системы: "), this);
    // A minus or a letter stays as typed: a count that is none is refused with its range.
    FCount = new TNumberEdit(TNumberRange(1, kDeviceTableRows, TLowerBound::Included, true), countBox);
    FCount->setText(QStringLiteral("2"));
    FCount->setAccessibleName(QStringLiteral("Число технических средств системы"));
    auto *apply = new QPushButton(QStringLiteral("Применить"), countBox);
    auto *fromDict = new QPushButton(QStringLiteral("Добавить из справочника"), countBox);
    auto *countLayout = new QHBoxLayout(countBox);
    countLayout->addWidget(FCount);
    countLayout->addWidget(apply);
    countLayout->addWidget(fromDict);
    // The grid starts without rows; the first showEvent creates them from the count edit.
    FGrid = new QTableWidget(0, 3, this);
    FGrid->setHorizontalHeaderLabels({QStringLiteral("Название прибора"),
                                      QStringLiteral("Наработка на отказ, час"),
                                      QStringLiteral("Вероятность безотказной работы")});
    FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Dragging a row header changes the visual order only. GridTable and accept go by the logical
    // row, so a moved row keeps its place in the result and its number in messages.
    FGrid->verticalHeader()->setSectionsMovable(true);
    // A view does not own its delegate, so the grid is made its parent to free it.
    FGrid->setItemDelegate(new TDeviceCellDelegate(FGrid));
    auto *calc = new QPushButton(QStringLiteral("Рассчитать вероятность для приборов"), this);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Готово"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(calc);
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FConnection);
    layout->addWidget(countBox);
    layout->addWidget(FGrid);
    layout->addLayout(bottom);
    connect(apply, &QPushButton::clicked, this, &TEffectCalcForm::Apply);
    connect(fromDict, &QPushButton::clicked, this, &TEffectCalcForm::AddFromDictionary);
    connect(calc, &QPushButton::clicked, this, &TEffectCalcForm::CalcProbabilities);
    connect(buttons, &QDialogButtonBox::accepted, this, &TEffectCalcForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(640, 420);
}

// Shrinking the grid deletes the cells of the rows cut off, and growing it adds rows without
// items. A request for 25 rows gives the message, 20 rows and the text 20 in the count edit.
void TEffectCalcForm::SetRows(int ACount)
{
    if (ACount > kDeviceTableRows) {
        UserPrompts().Message(
            this, TPromptIcon::Information, QString(),
            QStringLiteral("Система может включать не более %1 технических средств.").arg(kDeviceTableRows));
        ACount = kDeviceTableRows;
    }
    FGrid->setRowCount(ACount);
    FCount->setText(QString::number(ACount));
}

void TEffectCalcForm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Only the first show sizes the grid; a later one would otherwise reset it to a typed count
    // that was not applied.
    if (FShown)
        return;
    FShown = true;
    int count = 1;
    ReadWholeNumberField(FCount->text(), 1, std::numeric_limits<int>::max(), count);
    SetRows(count);
}

void TEffectCalcForm::Apply()
{
    // More than the table holds is cut down by SetRows with its own message.
    int count = 0;
    // The upper limit is left wide on purpose of the next step: 25 passes here and reaches
    // SetRows, while text that is no whole number from 1 up stops here with the grid unchanged.
    if (!ReadWholeNumberField(FCount->text(), 1, std::numeric_limits<int>::max(), count)) {
        TellNumberRange(FCount, 1, kDeviceTableRows, true);
        return;
    }
    SetRows(count);
}

// Cell takes the column first and QTableWidget::item the row first, so the two indices swap in the
// copy. Each text is cut to 255 characters.
TDeviceTable TEffectCalcForm::GridTable() const
{
    TDeviceTable table;
    for (int r = 0; r < std::min(FGrid->rowCount(), kDeviceTableRows); ++r)
        for (int c = 0; c < 3; ++c)
            table.Cell(c, r) = DeviceCellText(FGrid, r, c).left(255);
    return table;
}

// The work is done on a copy of the grid, and only the probability column is written back. T =
// 10000 h gives exp(−0.1), about 0.9048.
void TEffectCalcForm::CalcProbabilities()
{
    TDeviceTable table = GridTable();
    const std::uint8_t count = ClampDeviceCount(FGrid->rowCount());
    QStringList errors;
    FillDeviceProbabilities(table, count, errors);
    // A row whose probability comes back empty keeps its present cell. setItem replaces the old
    // item and the grid deletes it.
    for (int r = 0; r < count; ++r)
        if (!table.Cell(TDeviceTable::colProbability, r).isEmpty())
            FGrid->setItem(r, TDeviceTable::colProbability,
                           new QTableWidgetItem(table.Cell(TDeviceTable::colProbability, r)));
    if (!errors.isEmpty())
        UserPrompts().Message(this, TPromptIcon::Information, QString(), errors.join(QLatin1Char('\n')));
}

// Picked devices go after the last row that holds any text, so blank rows at the end are used up
// first. With four rows of which the last two are blank, three devices fill rows 3 to 5.
void TEffectCalcForm::AddFromDictionary()
{
    QList<TPickedDevice> devices;
    if (!HostServices().PickDevices) {
        UserPrompts().Message(this, TPromptIcon::Information, QString(),
                              QStringLiteral("Справочник систем противопожарной защиты недоступен."));
        return;
    }
    if (!HostServices().PickDevices(this, devices) || devices.isEmpty())
        return;
    int last = FGrid->rowCount();
    auto rowEmpty = [this](int ARow) {
        for (int c = 0; c < 3; ++c)
            if (!DeviceCellText(FGrid, ARow, c).trimmed().isEmpty())
                return false;
        return true;
    };
    // Only blank rows at the end are passed over; a blank row between filled ones stays where it
    // is.
    while (last > 0 && rowEmpty(last - 1))
        --last;
    // A full table leaves room 0: the message then reports 0 added and the list becomes empty.
    const int room = kDeviceTableRows - last;
    if (devices.size() > room) {
        UserPrompts().Message(
            this, TPromptIcon::Information, QString(),
            QStringLiteral("Система может включать не более %1 технических средств; добавлено %2 из %3.")
                .arg(kDeviceTableRows)
                .arg(room)
                .arg(devices.size()));
        devices = devices.mid(0, room);
    }
    // This can also shrink the grid: four rows with only the first filled and one picked device
    // leave two rows.
    FGrid->setRowCount(last + int(devices.size()));
    for (const TPickedDevice &d : devices) {
        // The exponent is used only for a positive Tf, which also avoids dividing by zero;
        // otherwise the dictionary's own probability is taken.
        const double pe = d.Tf > 0 ? std::exp(-1000.0 / d.Tf) : d.Pe;
        FGrid->setItem(last, 0, new QTableWidgetItem(d.Name.left(255)));
        FGrid->setItem(last, 1, new QTableWidgetItem(FormatFloat(QStringLiteral("#.##"), d.Tf)));
        FGrid->setItem(last, 2, new QTableWidgetItem(FormatFloat(QStringLiteral("0.########"), pe)));
        ++last;
    }
    FCount->setText(QString::number(FGrid->rowCount()));
}

// Checking stops at the first unsuitable cell and returns without QDialog::accept, so the dialog
// stays open with all its input. Empty cells pass, and the name column is not checked.
void TEffectCalcForm::accept()
{
    for (int r = 0; r < FGrid->rowCount(); ++r)
        for (int c : {int(TDeviceTable::colMtbf), int(TDeviceTable::colProbability)}) {
            const QString text = DeviceCellText(FGrid, r, c).trimmed();
            // The mean time between failures in hours, the probability from 0 to 1.
            const TNumberRange range = c == TDeviceTable::colMtbf ? TNumberRange(0, 1e9) : TNumberRange(0, 1);
            double v = 0;
            if (!text.isEmpty() && !ReadNumberField(text, range, v)) {
                const QTableWidgetItem *header = FGrid->horizontalHeaderItem(c);
                // The last three texts are put in by one arg call, so a percent sign typed into
                // the cell is not taken for a placeholder.
                UserPrompts().Message(this, TPromptIcon::Information, QString(),
                                      QStringLiteral("Строка %1, «%2»: значение «%3» не подходит, %4")
                                          .arg(r + 1)
                                          .arg(header ? header->text() : QString(), text, range.Request()));
                return;
            }
        }
    QDialog::accept();
}

// On a cancel the table, the row count and the connection all stay as the caller passed them.
bool EditSystemTable(QWidget *AParent, TDeviceTable &ATable, std::uint8_t &ARowCount, bool &AParallel,
                     bool ACountFromEdit)
{
    const int count = ARowCount == 0 ? 2 : ClampDeviceCount(ARowCount);
    TEffectCalcForm form(AParent);
    form.Connection()->SetItemIndex(AParallel ? 1 : 0);
    // The first showEvent sizes the grid from this text. Left at its initial 2, it would cut a
    // table of five devices down to two rows.
    form.CountEdit()->setText(QString::number(count));
    form.Grid()->setRowCount(count);
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < 3; ++c)
            form.Grid()->setItem(r, c, new QTableWidgetItem(ATable.Cell(c, r)));
    if (UserPrompts().RunModal(form) != QDialog::Accepted)
        return false;
    int rows = form.Grid()->rowCount();
    // The typed count may differ from the grid if it was not applied: with five rows and 3 typed,
    // only the first three are returned.
    if (ACountFromEdit)
        ReadWholeNumberField(form.CountEdit()->text(), 1, std::numeric_limits<int>::max(), rows);
    const std::uint8_t n = ClampDeviceCount(rows);
    const TDeviceTable edited = form.GridTable();
    // Rows from n on keep what ATable held before, so ARowCount tells the caller which rows belong
    // to the result.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < 3; ++c)
            ATable.Cell(c, r) = edited.Cell(c, r);
    ARowCount = n;
    AParallel = form.Connection()->ItemIndex() == 1;
    return true;
}
