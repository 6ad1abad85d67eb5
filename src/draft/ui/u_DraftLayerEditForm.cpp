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
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const char *const DraftOptionCaptions[] = {"=", "[]", "<", "<=", ">", ">=", "[*]"};
const QString DraftEmptyValue = QStringLiteral("<пусто>");

TDraftParamLayer *DraftParamLayerOf(TDraftLayer *ALayer)
{
    return dynamic_cast<TDraftParamLayer *>(ALayer);
}

} // namespace

TDraftLayerEditForm::TDraftLayerEditForm(QWidget *AOwner, TDraftModel *ADraftModel,
                                         std::unique_ptr<TDraftLayer> ADraftLayer, bool AIsNew)
    : QDialog(AOwner), FDraftModel(ADraftModel), FDraftLayer(std::move(ADraftLayer)), FIsNew(AIsNew)
{
    Q_ASSERT(ADraftModel != nullptr);
    setWindowTitle(QStringLiteral("Настройка слоя"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edName = new QLineEdit(FDraftLayer ? FDraftLayer->Name : QString(), this);
    cbDraftItemType = new QComboBox(this);
    for (int kind = int(itMan); kind <= int(itObstruction); ++kind)
        cbDraftItemType->addItem(TDraftModel::GetNameItemType(kind));
    cbDraftItemType->setCurrentIndex(FDraftLayer && FDraftLayer->ItemType() != TDraftItemType::itNone
                                         ? int(FDraftLayer->ItemType()) - int(itMan)
                                         : -1);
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
    FDraftLayer = FDraftModel->Layers()->CreateLayer(kind);
    if (edName->text().isEmpty())
        edName->setText(TDraftModel::GetNameItemType(int(kind)));
    FillParamMenu();
    FillGrid();
}

void TDraftLayerEditForm::FillParamMenu()
{
    FParamMenu->clear();
    TDraftParamLayer *layer = DraftParamLayerOf(FDraftLayer.get());
    btAdd->setEnabled(layer != nullptr && !layer->Params().Items().empty());
    if (layer == nullptr)
        return;
    for (const auto &param : layer->Params().Items()) {
        const QString code = param.first;
        FParamMenu->addAction(layer->GetNameParam(code), this, [this, code] { AddRestriction(code); });
    }
}

void TDraftLayerEditForm::AddRestriction(const QString &ACode)
{
    TDraftParamLayer *layer = DraftParamLayerOf(FDraftLayer.get());
    if (layer == nullptr)
        return;
    StoreValues();
    if (layer->AddParamValue(ACode) != nullptr)
        FillGrid();
}

void TDraftLayerEditForm::DeleteCurrentRestriction()
{
    TDraftParamLayer *layer = DraftParamLayerOf(FDraftLayer.get());
    const int row = dgParamValues->currentRow();
    if (layer == nullptr || row < 0 || row >= layer->ParamValues().Count())
        return;
    // What was typed into the other rows stays.
    StoreValues();
    layer->ParamValues().Delete(row);
    FillGrid();
    dgParamValues->setCurrentCell(std::min(row, dgParamValues->rowCount() - 1), 0);
}

bool TDraftLayerEditForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == dgParamValues && AEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Delete) {
        DeleteCurrentRestriction();
        return true;
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TDraftLayerEditForm::FillGrid()
{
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
        option->setCurrentIndex(int(value.Option) < 7 ? int(value.Option) : -1);
        dgParamValues->setCellWidget(row, 1, option);
        for (int column : {2, 3}) {
            const bool low = column == 2;
            const QString text = low ? value.ValueLow() : value.ValueHigh();
            if (value.ParamType() == ptDictionary) {
                auto *pick = new QComboBox(dgParamValues);
                QStringList names;
                layer->GetDictNames(value.Code(), names);
                pick->addItem(DraftEmptyValue);
                pick->addItems(names);
                pick->setCurrentIndex(
                    text.isEmpty() ? 0 : int(low ? value.ValueNumLow() : value.ValueNumHigh()) + 1);
                dgParamValues->setCellWidget(row, column, pick);
            } else
                dgParamValues->setItem(row, column, new QTableWidgetItem(text));
        }
        auto *excl = new QTableWidgetItem;
        excl->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        excl->setCheckState(value.Excl ? Qt::Checked : Qt::Unchecked);
        dgParamValues->setItem(row, 4, excl);
    }
}

void TDraftLayerEditForm::StoreValues()
{
    if (FDraftLayer)
        FDraftLayer->Name = edName->text();
    TDraftParamLayer *layer = DraftParamLayerOf(FDraftLayer.get());
    if (layer == nullptr)
        return;
    for (int row = 0; row < layer->ParamValues().Count() && row < dgParamValues->rowCount(); ++row) {
        TDraftParamValue &value = *layer->ParamValues().Items(row);
        if (auto *option = qobject_cast<QComboBox *>(dgParamValues->cellWidget(row, 1));
            option != nullptr && option->currentIndex() >= 0)
            value.Option = TDraftParamOption(option->currentIndex());
        for (int column : {2, 3}) {
            const bool low = column == 2;
            if (auto *pick = qobject_cast<QComboBox *>(dgParamValues->cellWidget(row, column))) {
                if (pick->currentIndex() <= 0) {
                    if (pick->currentIndex() == 0)
                        low ? value.SetValueLow(QString()) : value.SetValueHigh(QString());
                } else
                    low ? value.SetValueNumLow(pick->currentIndex() - 1)
                        : value.SetValueNumHigh(pick->currentIndex() - 1);
            } else if (QTableWidgetItem *item = dgParamValues->item(row, column)) {
                // A number that does not read is left as it was.
                const QString text = item->text().trimmed();
                if (value.ParamType() == ptString || text.isEmpty() ||
                    IsValidParamText(value.ParamType(), text))
                    low ? value.SetValueLow(text) : value.SetValueHigh(text);
            }
        }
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
    std::unique_ptr<TDraftLayer> copy = AModel->Layers()->CreateLayer(ALayer->ItemType());
    copy->Assign(*ALayer);
    TDraftLayerEditForm form(AOwner, AModel, std::move(copy), false);
    if (!RunDraftLayerDialog(form))
        return false;
    ALayer->Assign(*form.DraftLayer());
    return true;
}

std::unique_ptr<TDraftLayer> NewDraftLayer(QWidget *AOwner, TDraftModel *AModel, TDraftItemType AItemType)
{
    if (AModel == nullptr || AModel->Layers() == nullptr)
        return nullptr;
    std::unique_ptr<TDraftLayer> first;
    if (AItemType != TDraftItemType::itNone)
        first = AModel->Layers()->CreateLayer(AItemType);
    TDraftLayerEditForm form(AOwner, AModel, std::move(first), true);
    if (!RunDraftLayerDialog(form))
        return nullptr; // a layer made here is dropped
    return form.TakeLayer();
}
