/*
 * The dialog that edits one draft layer: its name, its item kind and a table of restrictions. The
 * form owns the layer it works on, and table rows match the layer's ParamValues by index. Low and
 * high values reach the layer as soon as a cell is committed, but the name, the operators and the
 * exclusion marks stay in the widgets until StoreValues. StoreValues therefore has to run before
 * the table is rebuilt for the same layer and before the dialog is accepted. EditDraftLayer copies
 * an accepted result back, and NewDraftLayer hands the new layer to its caller.
 */
#include "draft/ui/u_DraftLayerEditForm.h"

#include "base/u_UserPrompts.h"
#include "draft/u_DraftLayers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The position of a caption is the number of its TDraftParamOption, cast both ways by FillGrid and
// StoreValues: picking "<=" at index 3 stores TDraftParamOption(3). Reordering the captions would
// change the meaning of stored layers, and a new one also needs the bound 7 in FillGrid raised.
const char *const DraftOptionCaptions[] = {"=", "[]", "<", "<=", ">", ">=", "[*]"};
const QString DraftEmptyValue = QStringLiteral("<пусто>");

// Gives nullptr for no layer and for a layer class without parameters; the callers treat both as
// having no restrictions.
TDraftParamLayer *DraftParamLayerOf(TDraftLayer *ALayer)
{
    return dynamic_cast<TDraftParamLayer *>(ALayer);
}

} // namespace

// The editors of the value cells: the list's names (after "<пусто>") for a list parameter, a line
// for the others. The cells themselves show the value as the layer words it (DispParamValue).
class TDraftValueDelegate : public QStyledItemDelegate {
public:
    // The form is also the Qt parent, which deletes the delegate, so FForm stays valid while the
    // table is in use.
    explicit TDraftValueDelegate(TDraftLayerEditForm *AForm) : QStyledItemDelegate(AForm), FForm(AForm) {}

    QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption,
                          const QModelIndex &AIndex) const override
    {
        TDraftParamLayer *layer = nullptr;
        TDraftParamValue *value = FForm->ValueOfCell(AIndex.row(), AIndex.column(), &layer);
        if (value == nullptr || value->ParamType() != ptDictionary)
            return QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
        auto *pick = new QComboBox(AParent);
        QStringList names;
        // The layer needs no check: ValueOfCell returns a value only when it has found a layer.
        layer->GetDictNames(value->Code(), names);
        pick->addItem(DraftEmptyValue);
        pick->addItems(names);
        return pick;
    }

    void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override
    {
        auto *pick = qobject_cast<QComboBox *>(AEditor);
        TDraftParamValue *value = FForm->ValueOfCell(AIndex.row(), AIndex.column(), nullptr);
        if (pick == nullptr || value == nullptr) {
            // The line starts with what is stored, not with its display form.
            if (auto *line = qobject_cast<QLineEdit *>(AEditor); line != nullptr && value != nullptr)
                line->setText(AIndex.column() == 2 ? value->ValueLow() : value->ValueHigh());
            else
                QStyledItemDelegate::setEditorData(AEditor, AIndex);
            return;
        }
        const bool low = AIndex.column() == 2;
        const bool empty = low ? value->IsEmptyLow() : value->IsEmptyHigh();
        // Entry 0 is the empty value, so list numbers are shifted by one: a stored 2 selects entry
        // 3, and setModelData takes the one off again.
        pick->setCurrentIndex(empty ? 0 : int(low ? value->ValueNumLow() : value->ValueNumHigh()) + 1);
    }

    void setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const override
    {
        auto *pick = qobject_cast<QComboBox *>(AEditor);
        TDraftParamValue *value = FForm->ValueOfCell(AIndex.row(), AIndex.column(), nullptr);
        if (pick == nullptr || value == nullptr) {
            // A typed line goes into the cell as text; the table's itemChanged then leads to
            // TakeTypedValue, which checks it and stores it in the layer.
            QStyledItemDelegate::setModelData(AEditor, AModel, AIndex);
            return;
        }
        const bool low = AIndex.column() == 2;
        // With no entry selected (index -1) neither branch runs and the value stays as it was.
        if (pick->currentIndex() == 0)
            low ? value->SetValueLow(QString()) : value->SetValueHigh(QString());
        else if (pick->currentIndex() > 0)
            low ? value->SetValueNumLow(pick->currentIndex() - 1)
                : value->SetValueNumHigh(pick->currentIndex() - 1);
        // ShowValue writes the cell with signals blocked, so TakeTypedValue does not see the list
        // name as typed text.
        FForm->ShowValue(AIndex.row(), AIndex.column());
    }

private:
    TDraftLayerEditForm *FForm;
};

TDraftLayerEditForm::TDraftLayerEditForm(QWidget *AOwner, TDraftModel *ADraftModel,
                                         std::unique_ptr<TDraftLayer> ADraftLayer, bool AIsNew)
    : QDialog(AOwner), FDraftModel(ADraftModel), FDraftLayer(std::move(ADraftLayer)), FIsNew(AIsNew)
{
    // The layer, unlike the model, may be null: a new layer can start without a kind, and then no
    // entry is selected below.
    Q_ASSERT(ADraftModel != nullptr);
    setWindowTitle(QStringLiteral("Настройка слоя"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edName = new QLineEdit(FDraftLayer ? FDraftLayer->Name : QString(), this);
    cbDraftItemType = new QComboBox(this);
    // The entry index is the kind minus itMan, so the kinds from itMan to itObstruction must stay
    // consecutive. Entry 1 is the kind itMan + 1, which ChooseKind computes back.
    for (int kind = int(itMan); kind <= int(itObstruction); ++kind)
        cbDraftItemType->addItem(TDraftModel::GetNameItemType(kind));
    cbDraftItemType->setCurrentIndex(FDraftLayer && FDraftLayer->ItemType() != TDraftItemType::itNone
                                         ? int(FDraftLayer->ItemType()) - int(itMan)
                                         : -1);
    // An existing layer keeps its kind, because ChooseKind replaces the layer with a new one and
    // its restrictions would go.
    cbDraftItemType->setEnabled(FIsNew);
    form->addRow(QStringLiteral("Наименование:"), edName);
    form->addRow(QStringLiteral("Тип элемента:"), cbDraftItemType);
    layout->addLayout(form);
    btAdd = new QPushButton(QStringLiteral("Добавить ограничение"), this);
    FParamMenu = new QMenu(this);
    layout->addWidget(btAdd, 0, Qt::AlignLeft);
    dgParamValues = new QTableWidget(0, 5, this);
    dgParamValues->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Оп"),
                                              QStringLiteral("Значение С"), QStringLiteral("Значение ПО"),
                                              QStringLiteral("Искл")});
    for (const auto &[column, width] : {std::pair{0, 100}, {1, 50}, {2, 100}, {3, 100}, {4, 30}})
        dgParamValues->setColumnWidth(column, width);
    dgParamValues->verticalHeader()->setDefaultSectionSize(20);
    dgParamValues->verticalHeader()->hide();
    dgParamValues->installEventFilter(this);
    // Selecting a value cell opens its editor over it.
    dgParamValues->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                                   QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
    auto *values = new TDraftValueDelegate(this);
    dgParamValues->setItemDelegateForColumn(2, values);
    dgParamValues->setItemDelegateForColumn(3, values);
    // FillGrid and ShowValue block the table's signals, so only edits made in the table arrive
    // here.
    connect(dgParamValues, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *AItem) { TakeTypedValue(AItem); });
    layout->addWidget(dgParamValues, 1);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto *ok = new QPushButton(QStringLiteral("ОК"), this);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] {
        StoreValues();
        accept();
    });
    // Unlike currentIndexChanged, activated is sent only for a choice by the user, so the
    // setCurrentIndex in ChooseKind does not call it again.
    connect(cbDraftItemType, &QComboBox::activated, this, [this](int AIndex) { ChooseKind(AIndex); });
    connect(btAdd, &QPushButton::clicked, this,
            [this] { FParamMenu->popup(btAdd->mapToGlobal(QPoint(0, btAdd->height()))); });
    FillParamMenu();
    FillGrid();
    resize(440, 360);
}

TDraftLayerEditForm::~TDraftLayerEditForm() = default;

void TDraftLayerEditForm::ChooseKind(int AIndex)
{
    if (AIndex < 0 || FDraftModel->Layers() == nullptr)
        return;
    const auto kind = TDraftItemType(int(itMan) + AIndex);
    cbDraftItemType->setCurrentIndex(AIndex);
    // The former layer is destroyed here with its restrictions. The menu and the table still
    // describe it, so both are refilled before control returns to the user. The name is kept in
    // edName and reaches the new layer through StoreValues.
    FDraftLayer = FDraftModel->Layers()->CreateLayer(kind);
    if (edName->text().isEmpty())
        edName->setText(TDraftModel::GetNameItemType(int(kind)));
    FillParamMenu();
    FillGrid();
}

void TDraftLayerEditForm::FillParamMenu()
{
    // Clearing deletes the actions the menu owns, so no parameter code of an earlier kind can
    // still be chosen.
    FParamMenu->clear();
    TDraftParamLayer *layer = DraftParamLayerOf(FDraftLayer.get());
    btAdd->setEnabled(layer != nullptr && !layer->Params().Items().empty());
    if (layer == nullptr)
        return;
    for (const auto &param : layer->Params().Items()) {
        // The action captures its own copy of the code and so does not depend on the parameter
        // list it came from.
        const QString code = param.first;
        FParamMenu->addAction(layer->GetNameParam(code), this, [this, code] { AddRestriction(code); });
    }
}

void TDraftLayerEditForm::AddRestriction(const QString &ACode)
{
    TDraftParamLayer *layer = DraftParamLayerOf(FDraftLayer.get());
    if (layer == nullptr)
        return;
    // FillGrid reads everything from the layer, so operators and marks that exist only in the
    // widgets have to be stored first.
    StoreValues();
    if (layer->AddParamValue(ACode) != nullptr)
        FillGrid();
}

void TDraftLayerEditForm::DeleteCurrentRestriction()
{
    TDraftParamLayer *layer = DraftParamLayerOf(FDraftLayer.get());
    // The placeholder row is no restriction: with a count of 0, row 0 fails the test against Count
    // and nothing is deleted.
    const int row = dgParamValues->currentRow();
    if (layer == nullptr || row < 0 || row >= layer->ParamValues().Count())
        return;
    // What was typed into the other rows stays.
    StoreValues();
    layer->ParamValues().Delete(row);
    FillGrid();
    // The same position stays current, or the last row when the end was deleted: after removing
    // row 2 of three, two rows remain and min(2, 1) selects row 1.
    dgParamValues->setCurrentCell(std::min(row, dgParamValues->rowCount() - 1), 0);
}

bool TDraftLayerEditForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == dgParamValues && AEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Delete) {
        // Returning true ends the handling of the key, so the table itself does not get it.
        DeleteCurrentRestriction();
        return true;
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TDraftLayerEditForm::FillGrid()
{
    // Without the blocker each item placed below would raise itemChanged and run TakeTypedValue on
    // a half-filled table.
    const QSignalBlocker quiet(dgParamValues);
    // Going to zero rows discards the old items and operator boxes, with anything in them that was
    // not stored.
    dgParamValues->setRowCount(0);
    TDraftParamLayer *layer = DraftParamLayerOf(FDraftLayer.get());
    const int count = layer != nullptr ? layer->ParamValues().Count() : 0;
    // One empty row stays when there is no restriction.
    dgParamValues->setRowCount(std::max(1, count));
    for (int row = 0; row < count; ++row) {
        const TDraftParamValue &value = *layer->ParamValues().Items(row);
        auto *name = new QTableWidgetItem(layer->GetNameParam(value.Code()));
        name->setFlags(Qt::ItemIsEnabled);
        dgParamValues->setItem(row, 0, name);
        auto *option = new QComboBox(dgParamValues);
        for (const char *caption : DraftOptionCaptions)
            option->addItem(QString::fromUtf8(caption));
        // An option beyond the seven captions shows no selection (-1), and StoreValues then leaves
        // that option unchanged.
        option->setCurrentIndex(int(value.Option) < 7 ? int(value.Option) : -1);
        dgParamValues->setCellWidget(row, 1, option);
        for (int column : {2, 3}) {
            auto *cell = new QTableWidgetItem;
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            dgParamValues->setItem(row, column, cell);
            // The cell has to be in the table already, because ShowValue fetches it by row and
            // column.
            ShowValue(row, column);
        }
        auto *excl = new QTableWidgetItem;
        excl->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        excl->setCheckState(value.Excl ? Qt::Checked : Qt::Unchecked);
        dgParamValues->setItem(row, 4, excl);
    }
}

// Maps a table cell to its restriction. Only columns 2 (low) and 3 (high) have one; other columns,
// the placeholder row and a layer without parameters give nullptr. ALayer, when passed, is set
// even if the result is nullptr.
TDraftParamValue *TDraftLayerEditForm::ValueOfCell(int ARow, int AColumn, TDraftParamLayer **ALayer) const
{
    TDraftParamLayer *layer = DraftParamLayerOf(FDraftLayer.get());
    if (ALayer != nullptr)
        *ALayer = layer;
    if (layer == nullptr || (AColumn != 2 && AColumn != 3) || ARow < 0 ||
        ARow >= layer->ParamValues().Count())
        return nullptr;
    return layer->ParamValues().Items(ARow);
}

void TDraftLayerEditForm::ShowValue(int ARow, int AColumn)
{
    TDraftParamLayer *layer = nullptr;
    const TDraftParamValue *value = ValueOfCell(ARow, AColumn, &layer);
    QTableWidgetItem *cell = dgParamValues->item(ARow, AColumn);
    if (value == nullptr || cell == nullptr)
        return;
    // Setting the text would raise itemChanged, and TakeTypedValue calls this method again.
    const QSignalBlocker quiet(dgParamValues);
    cell->setText(
        layer->DispParamValue(value->Code(), AColumn == 2 ? value->ValueLow() : value->ValueHigh()));
}

void TDraftLayerEditForm::TakeTypedValue(QTableWidgetItem *AItem)
{
    // Also called when an exclusion mark is toggled; ValueOfCell gives nullptr for that column,
    // and the mark waits for StoreValues.
    TDraftParamValue *value =
        AItem != nullptr ? ValueOfCell(AItem->row(), AItem->column(), nullptr) : nullptr;
    if (value == nullptr)
        return;
    const bool low = AItem->column() == 2;
    // A number that does not read, or a text for a list, leaves the value as it was.
    const QString text = AItem->text().trimmed();
    // An empty text is stored for every type, lists included, and so clears that bound. A string
    // takes whatever was typed.
    if (value->ParamType() == ptString || text.isEmpty() ||
        (value->ParamType() != ptDictionary && IsValidParamText(value->ParamType(), text)))
        low ? value->SetValueLow(text) : value->SetValueHigh(text);
    // Runs after a refused text too, so the cell goes back to the value the layer still holds.
    ShowValue(AItem->row(), AItem->column());
}

void TDraftLayerEditForm::StoreValues()
{
    // An editor still open gives its value first (the value columns hold no other widgets).
    if (const QModelIndex current = dgParamValues->currentIndex();
        current.column() == 2 || current.column() == 3) {
        if (QWidget *editor = dgParamValues->indexWidget(current)) {
            QAbstractItemDelegate *delegate = dgParamValues->itemDelegateForIndex(current);
            // The commit has to precede the closing: it passes the editor's content through
            // setModelData, while closing alone would drop it.
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor);
        }
    }
    // Stands before the parameter check so that a layer without parameters gets its name as well.
    if (FDraftLayer)
        FDraftLayer->Name = edName->text();
    TDraftParamLayer *layer = DraftParamLayerOf(FDraftLayer.get());
    if (layer == nullptr)
        return;
    // The count of restrictions bounds the loop, because the table shows one row even for none.
    // Columns 2 and 3 are not read, as their values are already in the layer.
    for (int row = 0; row < layer->ParamValues().Count() && row < dgParamValues->rowCount(); ++row) {
        TDraftParamValue &value = *layer->ParamValues().Items(row);
        if (auto *option = qobject_cast<QComboBox *>(dgParamValues->cellWidget(row, 1));
            option != nullptr && option->currentIndex() >= 0)
            value.Option = TDraftParamOption(option->currentIndex());
        if (QTableWidgetItem *excl = dgParamValues->item(row, 4))
            value.Excl = excl->checkState() == Qt::Checked;
    }
}

namespace {

bool RunDraftLayerDialog(TDraftLayerEditForm &AForm)
{
    return UserPrompts().RunModal(AForm) == QDialog::Accepted;
}

} // namespace

bool EditDraftLayer(QWidget *AOwner, TDraftModel *AModel, TDraftLayer *ALayer)
{
    if (ALayer == nullptr || AModel == nullptr || AModel->Layers() == nullptr)
        return false;
    // The form works on a copy of the same kind, so cancelling leaves ALayer as it was.
    std::unique_ptr<TDraftLayer> copy = AModel->Layers()->CreateLayer(ALayer->ItemType());
    copy->Assign(*ALayer);
    TDraftLayerEditForm form(AOwner, AModel, std::move(copy), false);
    if (!RunDraftLayerDialog(form))
        return false;
    // The kind cannot be changed in this mode, so the form still holds a layer of ALayer's kind.
    ALayer->Assign(*form.DraftLayer());
    return true;
}

std::unique_ptr<TDraftLayer> NewDraftLayer(QWidget *AOwner, TDraftModel *AModel, TDraftItemType AItemType)
{
    if (AModel == nullptr || AModel->Layers() == nullptr)
        return nullptr;
    std::unique_ptr<TDraftLayer> first;
    // For itNone the form opens without a layer, and ChooseKind makes one when the user picks a
    // kind.
    if (AItemType != TDraftItemType::itNone)
        first = AModel->Layers()->CreateLayer(AItemType);
    TDraftLayerEditForm form(AOwner, AModel, std::move(first), true);
    if (!RunDraftLayerDialog(form))
        return nullptr; // a layer made here is dropped
    // Accepting without having picked a kind leaves no layer to hand over, so a caller must expect
    // nullptr here too.
    return form.TakeLayer();
}
