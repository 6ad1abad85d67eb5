/*
 * Shows floors and their fire loads as one flat grid and edits the current row through a panel
 * above it. RefreshGrid flattens the project's nested lists into FRows, whose index pairs link a
 * grid row to its data, so adding or deleting an entry must be followed by RefreshGrid before rows
 * are used again. ShowCurrent copies the row into the panel and PanelEdited copies the panel back;
 * FIsLoading keeps the first from setting off the second.
 */
#include "risk/ui/frCombustibleLoad.h"

#include "base/u_Errors.h"
#include "fire/u_DataModule_FireParams.h"
#include "risk/uGeneralProject.h"
#include "risk/uRClasses.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kPlacingEven = QStringLiteral("равномерно, по всей площади помещения");

} // namespace

TCombustibleLoadFrame::TCombustibleLoadFrame(QWidget *AParent)
    : QWidget(AParent), FModel(new TRiskTableModel(this)), FGrid(new QTableView(this)),
      FFloorName(new QLineEdit(this)), FRoomName(new QLineEdit(this)), FView(new QComboBox(this)),
      FPlacing(new QComboBox(this)),
      FAmount(new TNumberEdit(TNumberRange(0, 1e9, TLowerBound::Included, true), this))
{
    // Both helpers look the object up by index at each call and keep no pointer, so they follow
    // FReport and FRows as these change. They need a project, which holds because FRows stays
    // empty until Load.
    auto floor = [this](int ARow) { return FReport->FloorList().Items(FRows.at(ARow).FloorIndex); };
    auto load = [this, floor](int ARow) -> TCombustibleLoad * {
        const int k = FRows.at(ARow).RoomIndex;
        return k < 0 ? nullptr : floor(ARow)->CombustibleLoadList().Items(k);
    };
    FModel->Rows = [this] { return int(FRows.size()); };
    // Floor rows get a pale green background that sets them apart from the loads listed below
    // them.
    FModel->RowBackground = [this](int ARow) -> QVariant {
        return FRows.at(ARow).RoomIndex < 0 ? QVariant(QColor(192, 220, 192)) : QVariant();
    };
    // A floor row fills only the first column and a load row only the other four; a null from load
    // decides which cells stay blank. The columns have no write function, as edits come through
    // the panel.
    FModel->Columns = {
        {QStringLiteral("Этаж"), TRiskColumn::ckText,
         [floor, load](int ARow) -> QVariant {
             return load(ARow) ? QVariant() : QVariant(floor(ARow)->Name);
         },
         nullptr},
        {QStringLiteral("Помещение"), TRiskColumn::ckText,
         [load](int ARow) -> QVariant { return load(ARow) ? QVariant(load(ARow)->RoomName) : QVariant(); },
         nullptr},
        {QStringLiteral("Вид"), TRiskColumn::ckText,
         [load](int ARow) -> QVariant { return load(ARow) ? QVariant(load(ARow)->ViewName) : QVariant(); },
         nullptr},
        {QStringLiteral("Размещение"), TRiskColumn::ckText,
         [load](int ARow) -> QVariant { return load(ARow) ? QVariant(load(ARow)->Placing) : QVariant(); },
         nullptr},
        {QStringLiteral("Количество"), TRiskColumn::ckInt,
         [load](int ARow) -> QVariant { return load(ARow) ? QVariant(load(ARow)->Amount) : QVariant(); },
         nullptr}};
    FGrid->setModel(FModel);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->horizontalHeader()->setStretchLastSection(true);

    // The typical fire loads: ID as item data, the name shown.
    const TFireTable &loads = TDataModule_FireParams::Instance().DSQuessar();
    // Entry 0 is the empty choice with ID 0. ShowCurrent falls back to it, and PanelEdited stores
    // an empty name for it.
    FView->addItem(QString(), 0);
    for (int r = 0; r < loads.RowCount(); ++r)
        FView->addItem(loads.Text(r, QStringLiteral("Name")), loads.Value(r, QStringLiteral("ID")).toInt());
    FView->setMaxVisibleItems(15);
    // Free text is allowed, so a stored placement need not be one of the two listed ones.
    FPlacing->setEditable(true);
    FPlacing->addItems({kPlacingEven, QStringLiteral("на участке площадью")});

    auto *bar = new QToolBar(this);
    bar->addAction(QStringLiteral("Добавить этаж"), this, &TCombustibleLoadFrame::AddFloor);
    QAction *addLoad =
        bar->addAction(QStringLiteral("Добавить помещение"), this, &TCombustibleLoadFrame::AddLoad);
    addLoad->setToolTip(QStringLiteral("Добавить помещение или несколько помещений одной записью"));
    FDelete = bar->addAction(QStringLiteral("Удалить"), this, &TCombustibleLoadFrame::DeleteRow);
    auto *panel = new QFormLayout;
    panel->addRow(QStringLiteral("Этаж:"), FFloorName);
    panel->addRow(QStringLiteral("Помещение №:"), FRoomName);
    panel->addRow(QStringLiteral("Вид:"), FView);
    panel->addRow(QStringLiteral("Размещение:"), FPlacing);
    panel->addRow(QStringLiteral("Количество:"), FAmount);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addLayout(panel);
    layout->addWidget(FGrid);

    // Has to come after setModel, which gives the view a new selection model; an earlier
    // connection would be tied to the old one.
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ShowCurrent(); });
    connect(FFloorName, &QLineEdit::editingFinished, this, &TCombustibleLoadFrame::PanelEdited);
    connect(FRoomName, &QLineEdit::editingFinished, this, &TCombustibleLoadFrame::PanelEdited);
    connect(FAmount, &QLineEdit::editingFinished, this, &TCombustibleLoadFrame::PanelEdited);
    // The activated signal comes from the user's choice, not from setCurrentIndex, so filling the
    // panel does not count as an edit.
    connect(FView, &QComboBox::activated, this, &TCombustibleLoadFrame::PanelEdited);
    connect(FPlacing, &QComboBox::activated, this, &TCombustibleLoadFrame::PanelEdited);
    connect(FPlacing->lineEdit(), &QLineEdit::editingFinished, this, &TCombustibleLoadFrame::PanelEdited);
    // With no project yet, this disables the panel fields and the delete action.
    ShowCurrent();
}

void TCombustibleLoadFrame::Load(TGeneralProject *AReport)
{
    QV_ASSERT(AReport != nullptr, "frCombustibleLoad: no project");
    FReport = AReport;
    RefreshGrid();
    // RefreshGrid tries to keep the earlier row number; a newly loaded project starts at the top
    // instead.
    SetCurrentRow(0);
}

void TCombustibleLoadFrame::Save()
{
    // Takes over a field that still has the focus and has not sent editingFinished yet.
    PanelEdited();
}

int TCombustibleLoadFrame::CurrentRow() const
{
    const QModelIndex current = FGrid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TCombustibleLoadFrame::SetCurrentRow(int ARow)
{
    // A row outside the list, such as -1 for an empty project, moves nothing, but the panel is
    // still refreshed. The direct call also covers a row that is already current, for which
    // currentRowChanged stays silent.
    if (ARow >= 0 && ARow < FRows.size())
        FGrid->setCurrentIndex(FModel->index(ARow, 0));
    ShowCurrent();
}

void TCombustibleLoadFrame::RefreshGrid()
{
    // The flag blocks PanelEdited while FRows and the grid disagree. The current row is read
    // before the rebuild because Reload may drop the grid's index.
    FIsLoading = true;
    const int row = CurrentRow();
    FRows.clear();
    for (int i = 0; i < FReport->FloorList().Count(); ++i) {
        // The floor row comes first, then its loads. Two floors with two loads and one load give
        // (0,-1), (0,0), (0,1), (1,-1), (1,0).
        FRows.append({i, -1});
        for (int k = 0; k < FReport->FloorList().Items(i)->CombustibleLoadList().Count(); ++k)
            FRows.append({i, k});
    }
    FModel->Reload();
    FIsLoading = false;
    // Pulls the old number back into the shorter list: deleting row 4 of 5 gives min(4, 3) = 3. An
    // empty list gives -1, which SetCurrentRow does not select.
    SetCurrentRow(std::min(std::max(row, 0), int(FRows.size()) - 1));
}

void TCombustibleLoadFrame::ShowCurrent()
{
    const int row = CurrentRow();
    const bool any = FReport && row >= 0 && row < FRows.size();
    const bool isLoad = any && FRows.at(row).RoomIndex >= 0;
    // Disabling a focused field can make it send editingFinished, and without the flag PanelEdited
    // would write the previous row's panel text into the new row.
    FIsLoading = true;
    FFloorName->setEnabled(any && !isLoad);
    for (QWidget *w : {static_cast<QWidget *>(FRoomName), static_cast<QWidget *>(FView),
                       static_cast<QWidget *>(FPlacing), static_cast<QWidget *>(FAmount)})
        w->setEnabled(isLoad);
    FDelete->setEnabled(any);
    FDelete->setText(isLoad ? QStringLiteral("Удалить помещение") : QStringLiteral("Удалить этаж"));
    const TFloorR *floor = any ? FReport->FloorList().Items(FRows.at(row).FloorIndex) : nullptr;
    const TCombustibleLoad *load =
        isLoad ? floor->CombustibleLoadList().Items(FRows.at(row).RoomIndex) : nullptr;
    FFloorName->setText(floor ? floor->Name : QString());
    FRoomName->setText(load ? load->RoomName : QString());
    // findData returns -1 for an ID that is not in the list; max turns that into the empty entry
    // 0.
    FView->setCurrentIndex(load ? std::max(0, FView->findData(load->ViewId)) : 0);
    FPlacing->setCurrentText(load ? load->Placing : QString());
    FAmount->setText(load ? QString::number(load->Amount) : QString());
    FIsLoading = false;
}

void TCombustibleLoadFrame::PanelEdited()
{
    const int row = CurrentRow();
    if (FIsLoading || !FReport || row < 0 || row >= FRows.size())
        return;
    TFloorR *floor = FReport->FloorList().Items(FRows.at(row).FloorIndex);
    if (FRows.at(row).RoomIndex < 0) {
        // editingFinished also comes when a field merely loses the focus, so unchanged text
        // returns here; otherwise tabbing through the panel would mark the project as changed.
        if (floor->Name == FFloorName->text())
            return;
        floor->Name = FFloorName->text().left(255);
    } else {
        TCombustibleLoad *load = floor->CombustibleLoadList().Items(FRows.at(row).RoomIndex);
        int amount = load->Amount;
        // A refused or negative amount puts the stored number back and returns before any field is
        // written, so a load is not left half updated.
        if (!RiskParseInt(this, FAmount->text(), QStringLiteral("Количество"), amount) || amount < 0) {
            FAmount->setText(QString::number(load->Amount));
            return;
        }
        const int viewId = FView->currentData().toInt();
        const QString viewName = viewId == 0 ? QString() : FView->currentText();
        if (load->RoomName == FRoomName->text() && load->ViewId == viewId &&
            load->Placing == FPlacing->currentText() && load->Amount == amount)
            return;
        load->RoomName = FRoomName->text().left(255);
        load->ViewId = viewId;
        load->ViewName = viewName.left(255);
        load->Placing = FPlacing->currentText().left(255);
        load->Amount = amount;
    }
    // Reload may drop the current index, so it is set again by number. An edit adds and removes no
    // rows, so the number still fits.
    FModel->Reload();
    FGrid->setCurrentIndex(FModel->index(row, 0));
    FReport->Change();
}

void TCombustibleLoadFrame::AddFloor()
{
    if (!FReport)
        return;
    FReport->FloorList().Add();
    RefreshGrid();
    // Relies on Add appending a floor without loads, which makes the new floor's row the last one.
    SetCurrentRow(int(FRows.size()) - 1);
    FReport->Change();
    if (FFloorName->isEnabled())
        FFloorName->setFocus();
}

void TCombustibleLoadFrame::AddLoad()
{
    const int row = CurrentRow();
    if (!FReport || row < 0)
        return;
    // A floor row and a load row both carry the floor's index, so a load can be added from either.
    // The list reference stays usable across RefreshGrid, which rebuilds FRows and not the
    // project's lists.
    const int floorIndex = FRows.at(row).FloorIndex;
    TCombustibleLoadList &list = FReport->FloorList().Items(floorIndex)->CombustibleLoadList();
    TCombustibleLoad *load = list.Add();
    load->Amount = 10;
    load->Placing = kPlacingEven;
    RefreshGrid();
    // The new load is the floor's last row.
    for (int r = 0; r < FRows.size(); ++r)
        if (FRows[r].FloorIndex == floorIndex && FRows[r].RoomIndex == list.Count() - 1)
            SetCurrentRow(r);
    FReport->Change();
    FRoomName->setFocus();
}

void TCombustibleLoadFrame::DeleteRow()
{
    const int row = CurrentRow();
    if (!FReport || row < 0)
        return;
    const TLoadRow r = FRows.at(row);
    // A load row removes that load alone; a floor row removes the floor, and the rows of its loads
    // go with it.
    if (r.RoomIndex >= 0)
        FReport->FloorList().Items(r.FloorIndex)->CombustibleLoadList().Delete(r.RoomIndex);
    else
        FReport->FloorList().Delete(r.FloorIndex);
    // Entries behind the deleted one move down by one index, so FRows must be rebuilt before
    // anything else looks up a row.
    RefreshGrid();
    FReport->Change();
}
