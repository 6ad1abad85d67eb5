/*
 * Shows a table in a grid and returns the text of a chosen cell. The base dialog fills the grid,
 * grows the rows to their wrapped text and records a click in i, j and sch; the two derived
 * dialogs add the table, the sizes and the answer given when no cell was clicked. The static
 * SelectValue functions run the whole exchange. The delegate measures and paints with the same
 * text and flags, which keeps the row heights right.
 */
#include "risk/ui/fRiskPickers.h"

#include "base/FloatUtils.h"
#include "base/u_UserPrompts.h"
#include "risk/uRrtTable.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Used by both paint and sizeHint, so the measured text is the painted text, cut at the same
// length.
QString WrapCellText(const QModelIndex &AIndex)
{
    return AIndex.data().toString().left(1000);
}

constexpr int kWrapFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

// ---- TWordWrapDelegate -----------------------------------------------------------------------------

void TWordWrapDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
                              const QModelIndex &AIndex) const
{
    // The view uses one painter for many cells, so the pen set here must not leak into the next
    // one.
    APainter->save();
    APainter->fillRect(AOption.rect, Qt::white);
    if (AOption.state & QStyle::State_Selected)
        APainter->fillRect(AOption.rect, AOption.palette.highlight().color().lighter(170));
    const QString text = WrapCellText(AIndex);
    if (!text.isEmpty()) {
        APainter->setPen(Qt::black);
        // The 2 px margin on each side is the 4 px that sizeHint takes off the width; change both
        // together, or lines will wrap differently from the measurement.
        APainter->drawText(AOption.rect.adjusted(2, 2, -2, -2), kWrapFlags, text);
    }
    APainter->restore();
}

QSize TWordWrapDelegate::sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    const QString text = WrapCellText(AIndex);
    // The floor of 20 keeps the wrapping width positive for very narrow columns. A 205 px column
    // wraps its text at 201 px, and a text 45 px high asks for 55. An empty cell asks for 0 and so
    // never raises its row.
    const int width = qMax(AOption.rect.width(), 20);
    const QRect bound = AOption.fontMetrics.boundingRect(QRect(0, 0, width - 4, 100000), kWrapFlags, text);
    return {width, text.isEmpty() ? 0 : bound.height() + 10};
}

// Call it once the delegate, the texts and the column widths are set, since the wrapped height
// depends on all three. A grid with another delegate is left alone.
void TWordWrapDelegate::GrowRows(QTableWidget *AGrid)
{
    auto *delegate = qobject_cast<TWordWrapDelegate *>(AGrid->itemDelegate());
    if (!delegate)
        return;
    QStyleOptionViewItem option;
    option.initFrom(AGrid->viewport());
    for (int r = 0; r < AGrid->rowCount(); ++r) {
        // Starts from the present height and takes the maximum over the columns: a 30 px row whose
        // cells need 24, 55 and 41 becomes 55.
        int height = AGrid->rowHeight(r);
        for (int c = 0; c < AGrid->columnCount(); ++c) {
            option.rect = QRect(0, 0, AGrid->columnWidth(c), height);
            height = qMax(height, delegate->sizeHint(option, AGrid->model()->index(r, c)).height());
        }
        if (height > AGrid->rowHeight(r))
            AGrid->setRowHeight(r, height);
    }
}

// ---- TRrtPickerDialog ------------------------------------------------------------------------------

TRrtPickerDialog::TRrtPickerDialog(QWidget *AParent, const QString &ACaption, QSize AClientSize,
                                   const TRrtTable &ATable, int AColumnWidth)
    : QDialog(AParent), FGrid(new QTableWidget(this))
{
    setWindowTitle(ACaption);
    resize(AClientSize);
    // Row 0 and column 0 are the table's own headers, kept as fixed cells of the grid.
    FGrid->setRowCount(ATable.RowCount);
    FGrid->setColumnCount(ATable.ColCount);
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The view does not take ownership of a delegate, so the grid is made its parent to have it
    // deleted.
    FGrid->setItemDelegate(new TWordWrapDelegate(FGrid));
    for (int c = 0; c < ATable.ColCount; ++c) {
        FGrid->setColumnWidth(c, AColumnWidth);
        for (int r = 0; r < ATable.RowCount; ++r) {
            auto *item = new QTableWidgetItem(ATable.Cell(c, r));
            // Header cells lose the selectable flag; SelectCell refuses them separately, because a
            // click on them is still reported.
            if (r == 0 || c == 0)
                item->setFlags(Qt::ItemIsEnabled);
            FGrid->setItem(r, c, item);
        }
    }
    TWordWrapDelegate::GrowRows(FGrid);
    // The signal gives row then column, while SelectCell takes column then row.
    connect(FGrid, &QTableWidget::cellClicked, this, [this](int ARow, int ACol) { SelectCell(ACol, ARow); });

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Готово"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid);
    layout->addWidget(buttons);

    // A dialog larger than the screen's work area is fitted into it.
    if (QScreen *screen = AParent ? AParent->screen() : QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        if (AClientSize.height() > work.height() || AClientSize.width() > work.width()) {
            // One side that is too large replaces both. With a work area of 1280 x 600, a dialog
            // of 822 x 639 becomes 1275 x 585, so it also gets wider.
            resize(work.width() - 5, work.height() - 15);
            move(work.left() + 5, work.top() + 5);
        }
    }
}

void TRrtPickerDialog::SelectCell(int ACol, int ARow)
{
    // The header row and column hold no values.
    if (ACol < 1 || ARow < 1 || ACol >= FGrid->columnCount() || ARow >= FGrid->rowCount())
        return;
    i = ACol;
    j = ARow;
    // Tells a real choice of cell (1, 1) from the starting values of i and j.
    sch = true;
    // Moves the grid's highlight for calls made from code. It does not emit cellClicked, so there
    // is no recursion.
    FGrid->setCurrentCell(ARow, ACol);
}

QString TRrtPickerDialog::CellText(int ACol, int ARow) const
{
    const QTableWidgetItem *item = FGrid->item(ARow, ACol);
    // A position with no item gives an empty string, which covers tables too small to have a cell
    // (1, 1).
    return item ? item->text() : QString();
}

// ---- TODlg1 ----------------------------------------------------------------------------------------

TODlg1::TODlg1(QWidget *AParent) : TODlg1(AParent, LoadRrtTable(QStringLiteral("table2.rrt"))) {}

// The columns share 600 px: three columns get 600 / 3 - 1 = 199 each. The qMax avoids a division
// by zero for a table without columns.
TODlg1::TODlg1(QWidget *AParent, const TRrtTable &ATable)
    : TRrtPickerDialog(AParent,
                       QStringLiteral("Статистические данные о частоте возникновения пожара в зданиях"),
                       QSize(600, 499), ATable, 600 / qMax(ATable.ColCount, 1) - 1)
{
}

QString TODlg1::SelectedValue() const
{
    // Accepting without a click takes the first value cell; SelectedBuildingName falls back to the
    // same row, so the pair still belongs together.
    return sch ? CellText(i, j) : CellText(1, 1);
}

QString TODlg1::SelectedBuildingName() const
{
    return CellText(0, sch ? j : 1);
}

bool TODlg1::SelectValue(QWidget *AParent, QString &AValue, QString &ABuildingName)
{
    // Cleared before the dialog is built, so both are also empty when loading the table throws.
    AValue.clear();
    ABuildingName.clear();
    TODlg1 dialog(AParent);
    if (UserPrompts().RunModal(dialog) != QDialog::Accepted)
        return false;
    AValue = dialog.SelectedValue();
    ABuildingName = dialog.SelectedBuildingName();
    return true;
}

// ---- TODlg2 ----------------------------------------------------------------------------------------

namespace {
// Works on its own copy, because the base constructor needs the finished table as an argument and
// the row has to be gone before the grid is filled.
TRrtTable WithoutEmptyLastRow(TRrtTable ATable)
{
    ATable.DropEmptyLastRow();
    return ATable;
}
} // namespace

TODlg2::TODlg2(QWidget *AParent) : TODlg2(AParent, LoadRrtTable(QStringLiteral("table1.rrt"))) {}

TODlg2::TODlg2(QWidget *AParent, TRrtTable ATable)
    : TRrtPickerDialog(AParent, QStringLiteral("Данные для определения времени начала эвакуации"),
                       QSize(822, 639), WithoutEmptyLastRow(std::move(ATable)), 822 / 4)
{
}

QString TODlg2::SelectedValue() const
{
    if (sch)
        return CellText(i, j);
    // FireRoomAr is read at the time of the call, so it can be set after construction. An area of
    // 40 gives (0.4 + 5) / 60 = 0.09.
    const long double area = FireRoomAr == 0 ? 1 : FireRoomAr;
    return FormatFloat(QStringLiteral("0.###"), double((0.01L * area + 5) / 60));
}

bool TODlg2::SelectValue(QWidget *AParent, QString &AValue)
{
    AValue.clear();
    TODlg2 dialog(AParent);
    if (UserPrompts().RunModal(dialog) != QDialog::Accepted)
        return false;
    AValue = dialog.SelectedValue();
    return true;
}
