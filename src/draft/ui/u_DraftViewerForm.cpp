/*
 * Runs the survey draft window: it builds the widgets, draws the chosen floor through the painter
 * and keeps the layer list in step with the model. Changes of floor, zoom, icon scale and layers
 * end in Redraw. Layer edits go to the model at once and reach a set's file only through
 * SaveLayerGroup. FLayerGroupTag is the combo box row whose layers the model holds, so a set that
 * is to be kept must be saved before the tag or the layers change. FFilling is set while the code
 * itself changes widgets, so that their signals are not taken for user input.
 */
#include "draft/ui/u_DraftViewerForm.h"
#include "base/u_UserPrompts.h"

#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/ui/NumberSpinBox.h"
#include "draft/u_DraftLayers.h"
#include "draft/u_DraftModelJSONLoader.h"
#include "draft/ui/u_DraftCommands.h"
#include "draft/ui/u_DraftLayerEditForm.h"
#include "draft/ui/u_DraftPainter.h"
#include "draft/ui/u_DraftPropForms.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

TDraftModelViewerForm::TDraftModelViewerForm(QWidget *AOwner, TDraftModel *ADraftModel)
    : QDialog(AOwner), FDraftModel(ADraftModel)
{
    // With no model given, the window makes one and gives it a layer list, so the rest of the
    // class can use FDraftModel unchecked. FOwnModel is declared before FPainter, so the painter,
    // built on a pointer to that model, is destroyed first.
    if (FDraftModel == nullptr) {
        FOwnModel = std::make_unique<TDraftModel>();
        FOwnModel->SetLayers(std::make_unique<TDraftParamLayerList>());
        FDraftModel = FOwnModel.get();
    }
    setWindowTitle(QStringLiteral("Черновик"));
    setObjectName(QStringLiteral("DraftModelViewerForm"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    cbFloors = new QComboBox(this);
    cbFloors->setMinimumWidth(180);
    seScale = new TWholeSpinBox(this);
    seScale->setRange(1, 300);
    seScale->setValue(100);
    seElScale = new TWholeSpinBox(this);
    seElScale->setRange(1, 100);
    seElScale->setValue(100);
    auto *load = new QPushButton(QStringLiteral("Загрузить"), this);
    auto *props = new QPushButton(QStringLiteral("Свойства проекта"), this);
    top->addWidget(new QLabel(QStringLiteral("Этаж:"), this));
    top->addWidget(cbFloors);
    top->addWidget(new QLabel(QStringLiteral("Масштаб:"), this));
    top->addWidget(seScale);
    top->addWidget(new QLabel(QStringLiteral("Масштаб иконок:"), this));
    top->addWidget(seElScale);
    top->addStretch(1);
    top->addWidget(load);
    top->addWidget(props);
    layout->addLayout(top);

    auto *middle = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *groups = new QHBoxLayout;
    cbLayerGroups = new QComboBox(this);
    auto *groupsButton = new QPushButton(QStringLiteral(">"), this);
    groupsButton->setFixedWidth(24);
    groups->addWidget(cbLayerGroups, 1);
    groups->addWidget(groupsButton);
    left->addLayout(groups);
    clbLayers = new QListWidget(this);
    left->addWidget(clbLayers, 1);
    auto *layerButtons = new QHBoxLayout;
    auto *newLayer = new QPushButton(QStringLiteral("Создать"), this);
    auto *delLayer = new QPushButton(QStringLiteral("Удалить"), this);
    layerButtons->addWidget(newLayer);
    layerButtons->addWidget(delLayer);
    left->addLayout(layerButtons);
    middle->addLayout(left);
    FScroll = new QScrollArea(this);
    ivScene = new QLabel(FScroll);
    ivScene->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ivScene->installEventFilter(this);
    FScroll->setWidget(ivScene);
    middle->addWidget(FScroll, 1);
    layout->addLayout(middle, 1);

    // The painter has to exist before FillFloors below, as that ends in Redraw, which uses
    // FPainter unchecked. The spin boxes got their ranges and values before the connections, so
    // setting them draws nothing.
    FPainter = std::make_unique<TDraftModelPainter>(FDraftModel);
    connect(cbFloors, &QComboBox::currentIndexChanged, this, [this] { FloorChanged(); });
    connect(seScale, &QSpinBox::valueChanged, this, [this] { ScaleChanged(); });
    connect(seElScale, &QSpinBox::valueChanged, this, [this] { ScaleChanged(); });
    connect(cbLayerGroups, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            LayerGroupChanged();
    });
    // itemChanged comes for a new text or flag as well as for a check mark, so the handler does
    // not ask what changed: it copies each mark to the layer at the same index. This relies on
    // list rows and model layers keeping the same order.
    connect(clbLayers, &QListWidget::itemChanged, this, [this] {
        if (FFilling || FDraftModel->Layers() == nullptr)
            return;
        for (int i = 0; i < clbLayers->count() && i < FDraftModel->Layers()->Count(); ++i)
            FDraftModel->Layers()->Items(i)->Visible = clbLayers->item(i)->checkState() == Qt::Checked;
        Redraw();
    });
    connect(delLayer, &QPushButton::clicked, this, [this] { DeleteLayer(); });
    connect(newLayer, &QPushButton::clicked, this, [this] { NewLayer(); });
    connect(clbLayers, &QListWidget::itemDoubleClicked, this, [this] { EditLayer(clbLayers->currentRow()); });
    auto *groupsMenu = new QMenu(this);
    groupsMenu->addAction(QStringLiteral("Добавить в список"), this, [this] { AddLayerGroup(); });
    groupsMenu->addAction(QStringLiteral("Создать пустой"), this, [this] { CreateLayerGroup(false); });
    groupsMenu->addAction(QStringLiteral("Создать из текущего"), this, [this] { CreateLayerGroup(true); });
    groupsMenu->addAction(QStringLiteral("Добавить из"), this, [this] { AddLayersFrom(); });
    groupsMenu->addAction(QStringLiteral("Удалить из списка"), this, [this] { RemoveLayerGroup(false); });
    groupsMenu->addAction(QStringLiteral("Удалить файл"), this, [this] { RemoveLayerGroup(true); });
    connect(groupsButton, &QPushButton::clicked, this, [groupsButton, groupsMenu] {
        // Under the button, or above it when the screen ends below.
        QPoint at = groupsButton->mapToGlobal(QPoint(0, groupsButton->height()));
        const QScreen *screen = groupsButton->screen();
        if (screen != nullptr &&
            at.y() + groupsMenu->sizeHint().height() > screen->availableGeometry().bottom())
            at = groupsButton->mapToGlobal(QPoint(0, -groupsMenu->sizeHint().height()));
        groupsMenu->popup(at);
    });
    connect(load, &QPushButton::clicked, this, [this] {
        TFileChoice choice;
        choice.Caption = QStringLiteral("Загрузить черновик");
        const QString file = UserPrompts().ChooseFiles(this, choice).value(0);
        if (file.isEmpty())
            return;
        TDraftModelJSONLoader loader(FDraftModel);
        QString refused;
        try {
            if (loader.LoadFromFile(file)) {
                FPainter = std::make_unique<TDraftModelPainter>(FDraftModel); // the old items are gone
                FillFloors();
            } else
                refused = DraftOpenErrorText(file);
        } catch (const EQvAssertion &) {
            throw;
        } catch (const EQvError &e) {
            refused = e.message();
        }
        if (refused.isEmpty())
            return;
        UserPrompts().Message(this, TPromptIcon::Warning, windowTitle(), refused);
    });
    connect(props, &QPushButton::clicked, this, [this] {
        TDraftProjectPropForm form(this, FDraftModel);
        UserPrompts().RunModal(form);
    });
    FillFloors();
    FillLayerGroups();
    resize(1000, 700);
}

TDraftModelViewerForm::~TDraftModelViewerForm()
{
    // The file list and current row are written while the row is still selected; after the
    // deselection below, the stored row would be -1.
    QStringList files;
    for (int i = 0; i < cbLayerGroups->count(); ++i)
        files << cbLayerGroups->itemData(i).toString();
    // Nothing may leave a destructor: a list that cannot be written is said.
    try {
        WriteFileListToIni(DraftModelIniFileName(), QLatin1String(DraftLayerGroupSection), files,
                           cbLayerGroups->currentIndex());
    } catch (const EQvError &e) {
        UserPrompts().Message(parentWidget(), TPromptIcon::Warning, windowTitle(), e.message());
    }
    // Deselecting saves the layers into the current set.
    FFilling = true;
    cbLayerGroups->setCurrentIndex(-1);
    FFilling = false;
    // With the row now -1 and FLayerGroupTag still at the old one, this saves the old set and
    // loads nothing. The child widgets are still alive here, since the base class deletes them
    // later.
    LayerGroupChanged();
}

void TDraftModelViewerForm::FillFloors()
{
    FFilling = true;
    cbFloors->clear();
    for (const auto &floor : FDraftModel->Floors())
        cbFloors->addItem(floor->DispName());
    cbFloors->setCurrentIndex(cbFloors->count() > 0 ? 0 : -1);
    FFilling = false;
    FloorChanged();
}

void TDraftModelViewerForm::FloorChanged()
{
    if (FFilling)
        return;
    const int floor = cbFloors->currentIndex();
    if (FDraftModel->Floors().AllowIndex(floor)) {
        // The model keeps a factor, the field whole percents: 0.257 becomes 25.7, then 26, and
        // 0.26 is written back below, so showing a floor already rounds its stored scale. A factor
        // of 3 is cut to 100 percent.
        const int value =
            std::clamp(int(std::lround(FDraftModel->Floors().Items(floor)->ElScale() * 100)), 1, 100);
        FFilling = true;
        seElScale->setValue(value);
        FFilling = false;
        FDraftModel->Floors().Items(floor)->SetElScale(value / 100.0);
    }
    Redraw();
}

void TDraftModelViewerForm::ScaleChanged()
{
    if (FFilling)
        return;
    const int floor = cbFloors->currentIndex();
    if (FDraftModel->Floors().AllowIndex(floor))
        FDraftModel->Floors().Items(floor)->SetElScale(seElScale->value() / 100.0);
    Redraw();
}

void TDraftModelViewerForm::Redraw()
{
    const int floor = cbFloors->currentIndex();
    const double zoom = seScale->value() / 100.0;
    const int w = FPainter->GetWidthImage(floor), h = FPainter->GetHeightImage(floor);
    if (w <= 0 || h <= 0) {
        ivScene->setPixmap(QPixmap());
        ivScene->resize(1, 1);
        return;
    }
    // A picture of 801 by 600 at 50 percent gives 401 by 300, as lround takes 400.5 up. The lower
    // bound of 1 keeps a small picture at 1 percent from becoming an empty image.
    const QSize size(std::max(1, int(std::lround(w * zoom))), std::max(1, int(std::lround(h * zoom))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // The floor's layout is drawn at its full size and then stretched onto the white image, while
    // the icons below are drawn straight onto the zoomed image by the painter's own scale.
    QImage layout(w, h, QImage::Format_ARGB32_Premultiplied);
    layout.fill(Qt::transparent);
    if (FPainter->DrawLayout(&layout, floor)) {
        QPainter p(&image);
        p.drawImage(QRect(QPoint(), size), layout);
    }
    FPainter->SetBasePoint(QPointF());
    FPainter->SetScale(zoom);
    FPainter->DrawItems(image, floor);
    ivScene->setPixmap(QPixmap::fromImage(image));
    ivScene->resize(size);
}

// APos is in pixels of the zoomed picture, which sits in the label's top left corner, so no offset
// is taken off. The result is false when the painter finds no item there, and no window opens.
bool TDraftModelViewerForm::ItemAt(const QPoint &APos)
{
    if (!FPainter->SelectItem(cbFloors->currentIndex(), QPointF(APos)))
        return false;
    if (OnItemProps)
        OnItemProps(FPainter->SelectedItem());
    else
        ShowDraftItemProps(this, FDraftModel, FPainter->SelectedItem());
    return true;
}

bool TDraftModelViewerForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == ivScene && AEvent->type() == QEvent::MouseButtonDblClick) {
        ItemAt(static_cast<QMouseEvent *>(AEvent)->position().toPoint());
        return true;
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TDraftModelViewerForm::FillLayerGroups()
{
    QStringList files;
    int active = ReadFileListFromIni(DraftModelIniFileName(), QLatin1String(DraftLayerGroupSection), files);
    if (files.isEmpty()) {
        files << GetHomeDir() + QStringLiteral("data/По умолчанию.dml");
        active = 0;
    }
    FFilling = true;
    cbLayerGroups->clear();
    // The row shows only the name; the full path is kept as item data, which loading and saving a
    // set use. A file "data/a.b.dml" is shown as "a.b".
    for (const QString &file : files)
        cbLayerGroups->addItem(QFileInfo(file).completeBaseName(), file);
    cbLayerGroups->setCurrentIndex(active);
    FFilling = false;
    // Tag -1 means the model holds no set's layers yet, so LayerGroupChanged saves nothing and
    // loads the selected one.
    FLayerGroupTag = -1;
    LayerGroupChanged();
}

// The work is done by the combo box's signal, so choosing the row that is already current does
// nothing: it is neither saved nor read again.
void TDraftModelViewerForm::SelectLayerGroup(int AIndex)
{
    cbLayerGroups->setCurrentIndex(AIndex);
}

// An index of -1, or one past the end, is a quiet no-op, and callers use -1 to skip saving. While
// the window is not visible, its parent owns the message.
void TDraftModelViewerForm::SaveLayerGroup(int AIndex)
{
    TDraftLayerList *layers = FDraftModel->Layers();
    if (layers == nullptr || AIndex < 0 || AIndex >= cbLayerGroups->count())
        return;
    const QString file = cbLayerGroups->itemData(AIndex).toString();
    QString reason;
    if (!layers->SaveToFile(file, &reason))
        UserPrompts().Message(isVisible() ? this : parentWidget(), TPromptIcon::Warning, windowTitle(),
                              QStringLiteral("Набор слоев \"%1\" не сохранен: %2.")
                                  .arg(QDir::toNativeSeparators(file), reason));
}

// The combo box already shows the new row when this runs, and FLayerGroupTag still names the old
// one. Going from row 0 to row 2, the layers are first saved to row 0's file, then replaced by
// those of row 2, then the tag becomes 2; loading first would write the new layers over the old
// set.
void TDraftModelViewerForm::LayerGroupChanged()
{
    TDraftLayerList *layers = FDraftModel->Layers();
    const int index = cbLayerGroups->currentIndex();
    if (layers == nullptr || index == FLayerGroupTag)
        return;
    SaveLayerGroup(FLayerGroupTag);
    // A file that cannot be loaded, such as one not yet written, leaves an empty list, which
    // FillLayers then fills with one layer.
    if (index >= 0 && !layers->LoadFromFile(cbLayerGroups->itemData(index).toString(), false))
        layers->Clear();
    FLayerGroupTag = index;
    FillLayers(false);
}

void TDraftModelViewerForm::FillLayers(bool AReload)
{
    TDraftLayerList *layers = FDraftModel->Layers();
    FFilling = true;
    clbLayers->clear();
    if (layers != nullptr && cbLayerGroups->currentIndex() >= 0) {
        if (AReload)
            layers->LoadFromFile(cbLayerGroups->currentData().toString(), false);
        // This layer is added to the model, not just to the list, so it is written to the set's
        // file at the next save.
        if (layers->Count() == 0) {
            TDraftLayer *all = layers->AddLayer(TDraftItemType::itNone);
            all->Name = QStringLiteral("<Все элементы>");
            all->Visible = true;
        }
        for (int i = 0; i < layers->Count(); ++i) {
            auto *item = new QListWidgetItem(layers->Items(i)->Name, clbLayers);
            // Setting the flags already raises itemChanged, before the mark is set. Without the
            // guard the handler would read the row as unchecked and switch the layer's Visible
            // off.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(layers->Items(i)->Visible ? Qt::Checked : Qt::Unchecked);
        }
    }
    FFilling = false;
    Redraw();
}

void TDraftModelViewerForm::DeleteLayer()
{
    TDraftLayerList *layers = FDraftModel->Layers();
    const int row = clbLayers->currentRow();
    if (layers == nullptr || row < 0 || row >= layers->Count())
        return;
    const QString text = QStringLiteral("Удалить слой \"%1\"?").arg(layers->Items(row)->Name);
    const bool ok = UserPrompts().Question(this, TPromptIcon::Question, windowTitle(), text, pbOk | pbCancel,
                                           pbNone) == pbOk;
    if (!ok)
        return;
    // Model and list lose the same index, which keeps rows and layers paired. takeItem gives up
    // ownership, hence the delete. The set's file keeps the layer until the set is next saved.
    layers->Delete(row);
    FFilling = true;
    delete clbLayers->takeItem(row);
    FFilling = false;
    Redraw();
}

QString TDraftModelViewerForm::LayerSetFileName(bool ASave)
{
    if (OnLayerSetFileName)
        return OnLayerSetFileName(ASave);
    const QString folder = GetHomeDir() + QStringLiteral("data");
    QDir().mkpath(folder);
    const QString filter = QStringLiteral("Набор слоев (*.dml)");
    TFileChoice choice;
    choice.Mode = ASave ? TFileChoice::Save : TFileChoice::Open;
    choice.Caption = windowTitle();
    choice.Directory = folder;
    choice.Filter = filter;
    return UserPrompts().ChooseFiles(this, choice).value(0);
}

int TDraftModelViewerForm::LayerGroupIndex(const QString &AFile)
{
    for (int i = 0; i < cbLayerGroups->count(); ++i)
        if (cbLayerGroups->itemData(i).toString() == AFile)
            return i;
    FFilling = true;
    cbLayerGroups->addItem(QFileInfo(AFile).completeBaseName(), AFile);
    FFilling = false;
    return cbLayerGroups->count() - 1;
}

void TDraftModelViewerForm::AddLayerGroup()
{
    const QString file = LayerSetFileName(false);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    // Choosing the entry saves the current set and loads this one.
    cbLayerGroups->setCurrentIndex(LayerGroupIndex(file));
}

void TDraftModelViewerForm::CreateLayerGroup(bool AFromCurrent)
{
    QString file = LayerSetFileName(true);
    if (file.isEmpty() || FDraftModel->Layers() == nullptr)
        return;
    if (!file.endsWith(QLatin1String(".dml"), Qt::CaseInsensitive))
        file += QStringLiteral(".dml");
    // The layers shown are saved to the set that held them; the new set gets them or none, and
    // is written when another set is chosen or the window closes.
    SaveLayerGroup(FLayerGroupTag);
    const int index = LayerGroupIndex(file);
    // Emptying has to follow the save above, or the old set would be written without its layers.
    if (!AFromCurrent)
        FDraftModel->Layers()->Clear();
    // The signal would run LayerGroupChanged, which reads the file and would replace the layers
    // meant for the new set. Row and tag are therefore set by hand; an existing file of that name
    // is not read.
    FFilling = true;
    cbLayerGroups->setCurrentIndex(index);
    FFilling = false;
    FLayerGroupTag = index;
    FillLayers(false);
}

void TDraftModelViewerForm::AddLayersFrom()
{
    const QString file = LayerSetFileName(false);
    if (file.isEmpty() || FDraftModel->Layers() == nullptr)
        return;
    // Neither the row nor the tag changes, so the layers now in the model are saved to the current
    // set, not to the file they came from.
    if (FDraftModel->Layers()->LoadFromFile(file, true))
        FillLayers(false);
}

void TDraftModelViewerForm::RemoveLayerGroup(bool ADeleteFile)
{
    const int index = cbLayerGroups->currentIndex();
    if (index < 0)
        return;
    const QString file = cbLayerGroups->itemData(index).toString();
    const QString text =
        ADeleteFile
            ? QStringLiteral("Удалить файл \"%1\"?").arg(file)
            : QStringLiteral("Удалить набор \"%1\" из списка?").arg(QFileInfo(file).completeBaseName());
    if (UserPrompts().Question(this, TPromptIcon::Question, windowTitle(), text, pbOk | pbCancel, pbNone) !=
        pbOk)
        return;
    if (ADeleteFile && QFileInfo::exists(file))
        QFile::remove(file);
    // Removed without saving the layers into it.
    FFilling = true;
    cbLayerGroups->removeItem(index);
    // After the removal the rows below move up: with row 1 of three gone, the old tag 1 would name
    // the former row 2, and saving would overwrite that set. With -1 nothing is saved, and row 0
    // counts as a new choice and is loaded.
    FLayerGroupTag = -1;
    cbLayerGroups->setCurrentIndex(cbLayerGroups->count() > 0 ? 0 : -1);
    FFilling = false;
    LayerGroupChanged();
}

void TDraftModelViewerForm::NewLayer()
{
    std::unique_ptr<TDraftLayer> layer = NewDraftLayer(this, FDraftModel, TDraftItemType::itNone);
    if (!layer || FDraftModel->Layers() == nullptr)
        return;
    layer->Visible = true;
    // The list takes ownership and layer is empty afterwards, so the new row is filled through the
    // returned pointer.
    TDraftLayer *added = FDraftModel->Layers()->Add(std::move(layer));
    FFilling = true;
    auto *item = new QListWidgetItem(added->Name, clbLayers);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    FFilling = false;
    Redraw();
}

void TDraftModelViewerForm::EditLayer(int ARow)
{
    TDraftLayerList *layers = FDraftModel->Layers();
    if (layers == nullptr || ARow < 0 || ARow >= layers->Count() ||
        !EditDraftLayer(this, FDraftModel, layers->Items(ARow)))
        return;
    // setText raises itemChanged too; the marks are copied and the picture drawn once below
    // instead.
    FFilling = true;
    clbLayers->item(ARow)->setText(layers->Items(ARow)->Name);
    FFilling = false;
    // The check marks decide the visibility.
    for (int i = 0; i < clbLayers->count() && i < layers->Count(); ++i)
        layers->Items(i)->Visible = clbLayers->item(i)->checkState() == Qt::Checked;
    Redraw();
}
