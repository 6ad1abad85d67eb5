/*
 * Shows a dictionary as a filterable, sortable table in a modal dialog and runs the create, copy,
 * edit, delete and import commands on it. The table model keeps no rows of its own but asks the
 * list each time, so a change to the list must be followed by Refresh, which resets the model and
 * brings selection, buttons and row heights back in step. Execute frames a session: load, restore
 * the settings, run the dialog, save changes, write the settings. The viewer owns neither list nor
 * serializer, and both must outlive it.
 */
#include "shell/ui/dict/u_DictViewer.h"

#include "base/misc.h"
#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "base/u_IniFile.h"
#include "base/u_UserPrompts.h"
#include "shell/ui/u_SaveProgress.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>

namespace {
const QString kSection = QStringLiteral("VIEWER");
constexpr int kMaxHistory = 10;
constexpr int kMarkerWidth = 24;
constexpr int kDesignWidth = 800;
constexpr int kDesignHeight = 500;

// Starting widths in pixels; ReadIni replaces them with the stored ones where there are any.
int WidthOfKind(TAttrType AType)
{
    switch (AType) {
    case atShortStr:
        return 150;
    case atLongStr:
        return 400;
    case atNumeric:
        return 100;
    }
    return 150;
}

// Column 0 draws the marker: grey for a common item, an open circle for a user item. Long texts
// wrap, short ones stay on one line; every cell keeps 3 pixels to its sides.
class TDictCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
               const QModelIndex &AIndex) const override
    {
        if (AIndex.column() != 0) {
            QStyleOptionViewItem opt(AOption);
            opt.rect.adjust(3, 0, -3, 0);
            QStyledItemDelegate::paint(APainter, opt, AIndex);
            return;
        }
        QStyledItemDelegate::paint(APainter, AOption, QModelIndex()); // background and selection
        const QVariant client = AIndex.data(TDictTableModel::IsClientRole);
        // The blank row of an empty dictionary has no client value, so it gets no marker.
        if (!client.isValid())
            return;
        APainter->save();
        APainter->setRenderHint(QPainter::Antialiasing);
        APainter->setPen(QColor(Qt::gray));
        APainter->setBrush(client.toBool() ? QBrush(Qt::NoBrush) : QBrush(Qt::gray));
        const QPoint c = AOption.rect.center();
        APainter->drawEllipse(QRect(c.x() - 5, c.y() - 5, 10, 10));
        APainter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
    {
        QStyledItemDelegate::initStyleOption(AOption, AIndex);
        // The flag has to be cleared as well as set: the grid has word wrap on, which turns it on
        // for every cell before the delegate is asked.
        if (AIndex.data(TDictTableModel::AttrTypeRole).toInt() == atLongStr)
            AOption->features |= QStyleOptionViewItem::WrapText;
        else
            AOption->features &= ~QStyleOptionViewItem::WrapText;
    }

    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        QStyleOptionViewItem opt(AOption);
        // Takes off the 3 pixels that paint leaves on either side, so the height is measured at
        // the width the text is drawn in: 394 for a cell of 400. The lower bound of 1 keeps a very
        // narrow column from giving a zero or negative width.
        opt.rect.setWidth(std::max(1, opt.rect.width() - 6));
        QSize size = QStyledItemDelegate::sizeHint(opt, AIndex);
        size.rheight() += 3;
        return size;
    }
};
} // namespace

// ---- hooks --------------------------------------------------------------------------------------

// ---- TDictTableModel ----------------------------------------------------------------------------

TDictTableModel::TDictTableModel(IDictItemList &ADict, QObject *AParent)
    : QAbstractTableModel(AParent), FDict(ADict)
{
}

// An empty dictionary still reports one row, which stays blank. A row number from the view may
// therefore lie past the last item, and code that turns rows into items has to compare it with
// ItemCount first.
int TDictTableModel::rowCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : std::max(1, FDict.ItemCount());
}

// The extra column is the marker, so attribute 0 sits in column 1; the rest of the viewer converts
// with the same shift of one.
int TDictTableModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : FDict.ItemAttrCount() + 1;
}

QVariant TDictTableModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (!AIndex.isValid())
        return {};
    const int col = AIndex.column();
    QString caption;
    TAttrType type = atShortStr;
    // For the marker column attr stays False and type keeps its starting value, so the column
    // reports no attribute kind and is aligned left.
    const bool attr = col > 0 && FDict.ItemAttrInfo(col - 1, caption, type);
    if (ARole == AttrTypeRole)
        return attr ? QVariant(int(type)) : QVariant();
    if (ARole == Qt::TextAlignmentRole)
        return int(Qt::AlignVCenter | (type == atNumeric ? Qt::AlignRight : Qt::AlignLeft));
    // Kind and alignment depend on the column alone and are answered above; from here on an item
    // is needed, and the blank row has none.
    if (AIndex.row() >= FDict.ItemCount())
        return {};
    const TDictItem *item = FDict.GetItem(AIndex.row());
    if (ARole == IsClientRole && col == 0)
        return item->IsClient();
    if (ARole == Qt::DisplayRole && attr) {
        QString value;
        item->AttrValue(col - 1, value);
        return value;
    }
    return {};
}

QVariant TDictTableModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole || ASection == 0)
        return {};
    QString caption;
    TAttrType type;
    return FDict.ItemAttrInfo(ASection - 1, caption, type) ? QVariant(caption) : QVariant();
}

// A reset makes the view drop its selection and current cell. Refresh calls this and afterwards
// selects the item it was given.
void TDictTableModel::Reset()
{
    beginResetModel();
    endResetModel();
}

// ---- TDictViewer --------------------------------------------------------------------------------

TDictViewer::TDictViewer(QWidget *AOwner, IDictItemList *ADict, const QString &ACaption,
                         IDictSerializer *ASerializer)
    : QDialog(AOwner), FDict(ADict), FSerializer(ASerializer)
{
    QV_CHECK(ADict != nullptr);
    setWindowTitle(ACaption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    resize(kDesignWidth, kDesignHeight);
    auto *layout = new QVBoxLayout(this);

    auto *filterRow = new QHBoxLayout();
    FFilter = new QComboBox(this);
    FFilter->setEditable(true);
    // The box must not add typed text by itself on Enter; AddToHistory keeps the list in order and
    // free of duplicates.
    FFilter->setInsertPolicy(QComboBox::NoInsert);
    FFilter->setMaxCount(kMaxHistory);
    FFilter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FApplyFilterButton = new QToolButton(this);
    FApplyFilterButton->setToolTip(QStringLiteral("Применить фильтр"));
    FApplyFilterButton->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    FCancelFilterButton = new QToolButton(this);
    FCancelFilterButton->setToolTip(QStringLiteral("Отменить фильтр"));
    FCancelFilterButton->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    filterRow->addWidget(FFilter);
    filterRow->addWidget(FApplyFilterButton);
    filterRow->addWidget(FCancelFilterButton);
    layout->addLayout(filterRow);

    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FCreate = toolBar->addAction(QStringLiteral("Создать"));
    FCopy = toolBar->addAction(QStringLiteral("Копировать"));
    FEdit = toolBar->addAction(QStringLiteral("Редактировать"));
    FDelete = toolBar->addAction(QStringLiteral("Удалить"));
    toolBar->addSeparator();
    FImport = toolBar->addAction(QStringLiteral("Загрузить из внешнего файла"));
    FImport->setVisible(FSerializer != nullptr);
    layout->addWidget(toolBar);

    FModel = new TDictTableModel(*FDict, this);
    FGrid = new QTableView(this);
    FGrid->setModel(FModel);
    // A view does not take ownership of its delegate, so the grid is made its parent to have it
    // deleted.
    FGrid->setItemDelegate(new TDictCellDelegate(FGrid));
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setWordWrap(true);
    FGrid->verticalHeader()->hide();
    QHeaderView *header = FGrid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(16); // the marker column is narrower than the style's minimum
    // The header's own height is one line; the long captions wrap into two.
    header->setMinimumHeight(2 * header->fontMetrics().lineSpacing() + 8);
    FGrid->setColumnWidth(0, kMarkerWidth);
    for (int i = 0; i < FDict->ItemAttrCount(); ++i) {
        QString caption;
        TAttrType type = atShortStr;
        FDict->ItemAttrInfo(i, caption, type);
        FGrid->setColumnWidth(i + 1, WidthOfKind(type));
    }
    FCancelFilterItem = new QAction(QStringLiteral("Отменить фильтр"), this);
    auto *sep = new QAction(this);
    sep->setSeparator(true);
    FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    FGrid->addActions({FCreate, FCopy, FDelete, FEdit, sep, FCancelFilterItem});
    auto *enter = new QAction(FGrid);
    enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // With the widget context, Enter activates a row just while the grid itself has the focus; in
    // the filter box the same key applies the filter.
    enter->setShortcutContext(Qt::WidgetShortcut);
    FGrid->addAction(enter);
    layout->addWidget(FGrid);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    FSelect = new QPushButton(QStringLiteral("Выбрать"), this);
    FClose = new QPushButton(QStringLiteral("Закрыть"), this);
    // Enter belongs to the filter box and the grid, never to a button.
    FSelect->setAutoDefault(false);
    FClose->setAutoDefault(false);
    FSelect->setVisible(false);
    buttons->addWidget(FSelect);
    buttons->addWidget(FClose);
    layout->addLayout(buttons);

    connect(FSelect, &QPushButton::clicked, this, &QDialog::accept);
    connect(FClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(FApplyFilterButton, &QToolButton::clicked, this, [this] { ApplyFilter(); });
    connect(FCancelFilterButton, &QToolButton::clicked, this, [this] { CancelFilter(); });
    connect(FCancelFilterItem, &QAction::triggered, this, [this] { CancelFilter(); });
    connect(FFilter->lineEdit(), &QLineEdit::returnPressed, this, [this] { ApplyFilter(); });
    connect(FCreate, &QAction::triggered, this, [this] { CreateItem(); });
    connect(FCopy, &QAction::triggered, this, [this] { CopyItem(); });
    connect(FEdit, &QAction::triggered, this, [this] { EditItem(); });
    connect(FDelete, &QAction::triggered, this, [this] { DeleteItems(); });
    connect(FImport, &QAction::triggered, this, [this] { ImportFile(); });
    connect(enter, &QAction::triggered, this, [this] { GridActivated(); });
    connect(FGrid, &QTableView::doubleClicked, this, [this] { GridActivated(); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int c) { HeaderClicked(c); });
    // A new column width changes where long texts wrap, and so the row heights.
    connect(header, &QHeaderView::sectionResized, this, [this] { ScheduleFitRows(); });
    // Scrolling brings rows into sight that have not been measured yet.
    connect(FGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ScheduleFitRows(); });
    // Connected after setModel, which gives the grid a new selection model; a connection made
    // earlier would hang on the old one.
    connect(FGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateCommands(); });
    Refresh();
}

TDictViewer::~TDictViewer() = default;

QStringList TDictViewer::FilterHistory() const
{
    QStringList history;
    for (int i = 0; i < FFilter->count(); ++i)
        history << FFilter->itemText(i);
    return history;
}

// Null when no cell is current or when the current one is in the blank row of an empty dictionary.
TDictItem *TDictViewer::CurrentItem() const
{
    const QModelIndex current = FGrid->currentIndex();
    if (!current.isValid() || current.row() >= FDict->ItemCount())
        return nullptr;
    return FDict->GetItem(current.row());
}

// ASelect is the item to make current, or null to leave nothing selected after the reset. Its GUID
// is read here, so the item must still exist; if the list finds no row for it, the selection stays
// empty.
void TDictViewer::Refresh(const TDictItem *ASelect)
{
    FModel->Reset();
    const bool any = FDict->ItemCount() > 0;
    // The grid's enabled state doubles as the sign that there are rows: UpdateCommands reads it,
    // so it has to be set before that call.
    FGrid->setEnabled(any);
    if (ASelect) {
        const int row = FDict->IndexOf(ASelect->GUID());
        if (row >= 0) {
            FGrid->selectRow(row);
            // Column 1 is the first with text; the marker column is passed over.
            FGrid->setCurrentIndex(FModel->index(row, 1));
            FGrid->scrollTo(FModel->index(row, 1));
        }
    }
    QHeaderView *header = FGrid->horizontalHeader();
    if (FSortCol >= 0)
        header->setSortIndicator(FSortCol, FSortColDesc ? Qt::DescendingOrder : Qt::AscendingOrder);
    header->setSortIndicatorShown(FSortCol >= 0);
    UpdateCommands();
    ScheduleFitRows();
}

void TDictViewer::UpdateCommands()
{
    const bool any = FGrid->isEnabled();
    // isHidden tells whether the button itself was hidden. isVisible would be False for every
    // child until the dialog is on screen, and Refresh already runs before that.
    FSelect->setEnabled(!FSelect->isHidden() && any);
    FCopy->setEnabled(any);
    FEdit->setEnabled(any);
    std::vector<TDictItem *> selected;
    // Deleting is offered once at least one user item is selected, even among common ones.
    FDelete->setEnabled(any && BuildSelection(selected));
}

// Fills AItems with the selected items in row order. The result tells whether a user item is among
// them, not whether anything was selected: two common items are both returned, with False. Execute
// therefore ignores the result, while the delete command depends on it.
bool TDictViewer::BuildSelection(std::vector<TDictItem *> &AItems) const
{
    AItems.clear();
    if (FDict->ItemCount() == 0)
        return false;
    QModelIndexList rows = FGrid->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    bool client = false;
    for (const QModelIndex &index : rows) {
        if (index.row() >= FDict->ItemCount())
            continue;
        TDictItem *item = FDict->GetItem(index.row());
        AItems.push_back(item);
        client = client || item->IsClient();
    }
    return client;
}

// Gathers many requests into one pass: dragging a column edge or scrolling may ask dozens of times
// before the event loop is reached again. Having this as the timer's context drops the call if the
// dialog is destroyed first.
void TDictViewer::ScheduleFitRows()
{
    if (FFitPending)
        return;
    FFitPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the fitting, so that a request raised by the changed row heights is
        // queued and not lost.
        FFitPending = false;
        FitVisibleRows();
    });
}

void TDictViewer::FitVisibleRows()
{
    // Only the rows in sight are measured: wrapping every row of a large dictionary would hold
    // the window up for seconds.
    const int first = FGrid->rowAt(0);
    // rowAt answers -1 when there is no row at the top of the viewport.
    if (first < 0)
        return;
    const int bottom = FGrid->viewport()->height();
    // The position is asked anew after each resize, so growing rows push later ones out of sight
    // and end the loop early. In a viewport 300 high, rows that each grow to 100 stop it after
    // three.
    for (int row = first; row < FModel->rowCount() && FGrid->rowViewportPosition(row) < bottom; ++row)
        FGrid->resizeRowToContents(row);
}

void TDictViewer::resizeEvent(QResizeEvent *AEvent)
{
    QDialog::resizeEvent(AEvent);
    ScheduleFitRows(); // more or fewer rows are in sight now
}

// Puts AText first and drops an earlier entry that differs at most in letter case: adding "B" to
// "A", "b" leaves "B", "A". The oldest entries beyond ten fall off the end.
void TDictViewer::AddToHistory(const QString &AText)
{
    QStringList history = FilterHistory();
    history.erase(
        std::remove_if(history.begin(), history.end(),
                       [&](const QString &s) { return s.compare(AText, Qt::CaseInsensitive) == 0; }),
        history.end());
    history.prepend(AText);
    while (history.size() > kMaxHistory)
        history.removeLast();
    // Emptying and refilling the box would otherwise send its change signals for intermediate
    // states.
    const QSignalBlocker block(FFilter);
    FFilter->clear();
    FFilter->addItems(history);
    FFilter->setCurrentIndex(0);
    FFilter->setEditText(AText);
}

// An empty text goes to the list as well, since CancelFilter relies on that to lift the filter,
// but it is not remembered. The refresh names no item, so the selection is lost.
void TDictViewer::ApplyFilter()
{
    const QString text = FFilter->currentText();
    FDict->ApplyFilter(text);
    if (!text.isEmpty())
        AddToHistory(text);
    Refresh();
}

void TDictViewer::CancelFilter()
{
    FFilter->setEditText(QString());
    ApplyFilter();
}

void TDictViewer::CreateItem()
{
    std::unique_ptr<TDictItem> item = FDict->CreateItem(nullptr);
    // Until the form is accepted, the new item belongs to this function alone; cancelling destroys
    // it and the list never sees it.
    if (!FDict->EditItem(*item))
        return;
    // The plain pointer is taken before the move empties the unique_ptr; Refresh needs it to find
    // the new row.
    const TDictItem *added = item.get();
    FDict->AddItem(std::move(item));
    Refresh(added);
}

void TDictViewer::CopyItem()
{
    const TDictItem *source = CurrentItem();
    if (source == nullptr)
        return;
    // The form works on a separate item made from the source, so cancelling leaves the source as
    // it was.
    std::unique_ptr<TDictItem> item = FDict->CreateItem(source);
    if (!FDict->EditItem(*item))
        return;
    const TDictItem *added = item.get();
    FDict->AddItem(std::move(item));
    Refresh(added);
}

void TDictViewer::EditItem()
{
    TDictItem *item = CurrentItem();
    // Unlike creating and copying, this hands the form the list's own item. The refresh is needed
    // because the edit may change the text and height of its row.
    if (item != nullptr && FDict->EditItem(*item))
        Refresh(item);
}

// Asks first, with Cancel as the default answer, then removes the user items of the selection.
// Common items selected along with them stay: of three rows with one user item, one goes.
void TDictViewer::DeleteItems()
{
    std::vector<TDictItem *> items;
    if (!BuildSelection(items))
        return;
    const QString caption = QStringLiteral("Подтверждение");
    const QString text = QStringLiteral("Вы действительно хотите удалить выбранные элементы?");
    const bool ok =
        UserPrompts().Question(this, TPromptIcon::Question, caption, text, pbOk | pbCancel, pbCancel) == pbOk;
    if (!ok)
        return;
    // The keys are copied out before the first removal, so the second loop does not read through
    // item pointers while the list is shrinking.
    std::vector<QUuid> keys;
    for (const TDictItem *item : items)
        if (item->IsClient())
            keys.push_back(item->GUID());
    for (const QUuid &key : keys)
        FDict->RemoveItem(key);
    Refresh();
}

void TDictViewer::ImportFile()
{
    if (FSerializer == nullptr)
        return;
    const QString caption = QStringLiteral("Загрузить из внешнего файла");
    TFileChoice choice;
    choice.Caption = caption;
    choice.Filter = QStringLiteral("Текстовые файлы (*.txt *.csv);;Все файлы (*)");
    // value(0) gives an empty name when no file was chosen, where indexing an empty list would be
    // an error.
    const QString fileName = UserPrompts().ChooseFiles(this, choice).value(0);
    if (fileName.isEmpty())
        return;
    // The file is read on a worker: a large one would hold the window for seconds. The list
    // waits meanwhile behind a modal box that shows the progress and can stop it.
    std::optional<TDictImport> imported;
    QString failure;
    {
        TBackgroundRun run;
        // ImportJob itself is called here, on the GUI thread, while the lambda is being built; the
        // function it returns is what the worker runs.
        std::function<TDictImport(TRunControl &)> job =
            [read = FSerializer->ImportJob(fileName)](TRunControl &AControl) { return read(&AControl); };
        run.Start<TDictImport>(std::move(job),
                               [&imported](TDictImport &&AResult) { imported = std::move(AResult); });
        WaitForRun(this, run, caption);
        // Stopping is the user's own choice, so it ends the import without a message and adds
        // nothing to the list.
        if (run.WasStopped())
            return;
        // Copied out because the run ends with this block, while the text is shown after it.
        failure = run.ErrorText();
    }
    if (!imported) {
        UserPrompts().Message(this, TPromptIcon::Critical, QStringLiteral("Ошибка"), failure);
        return;
    }
    // The list is changed here, after the worker's part is over. The warnings are shown whether or
    // not an entry was added, since they may explain why none was.
    if (FSerializer->AddImport(std::move(*imported)))
        Refresh();
    ShowWarnings();
}

// A click on a new column sorts it ascending, and another click on the same one turns the order
// round: column 2, 2, 3 gives ascending, descending, ascending.
void TDictViewer::HeaderClicked(int AColumn)
{
    if (AColumn < 0 || AColumn > FDict->ItemAttrCount())
        return;
    FSortColDesc = AColumn == FSortCol ? !FSortColDesc : false;
    FSortCol = AColumn;
    const TDictItem *current = CurrentItem(); // the same item stays current in its new row
    // Sort takes an attribute index, so a click on the marker column passes -1.
    FDict->Sort(AColumn - 1, FSortColDesc);
    Refresh(current);
}

// Enter and double click share this: they choose the row when the dialog was opened for picking
// and edit it otherwise.
void TDictViewer::GridActivated()
{
    if (!FSelect->isHidden() && FSelect->isEnabled())
        accept();
    else
        EditItem();
}

void TDictViewer::ShowWarnings()
{
    if (FSerializer == nullptr)
        return;
    const QStringList warnings = FSerializer->TakeWarnings();
    if (!warnings.isEmpty())
        UserPrompts().Message(this, TPromptIcon::Warning, QStringLiteral("Предупреждение"),
                              warnings.join(QLatin1Char('\n')));
}

void TDictViewer::ReadIni()
{
    if (FSerializer == nullptr || FSerializer->IniFileName().isEmpty() ||
        !QFileInfo(FSerializer->IniFileName()).isFile())
        return;
    const TIniFile ini(FSerializer->IniFileName());
    for (int i = 1; i < FModel->columnCount(); ++i) {
        const int width = ini.ReadInteger(kSection, QStringLiteral("WIDTH%1").arg(i), -1);
        // A missing or non-positive width leaves the default; the upper bound keeps a damaged
        // setting from making a column endless.
        if (width > 0)
            FGrid->setColumnWidth(i, std::min(width, 5000));
    }
    const int w = ini.ReadInteger(kSection, QStringLiteral("WIDTH"), kDesignWidth);
    const int h = ini.ReadInteger(kSection, QStringLiteral("HEIGHT"), kDesignHeight);
    // The stored size is forced into a usable range: a width of 50 becomes 200.
    resize(std::clamp(w, 200, 10000), std::clamp(h, 150, 10000));
    QStringList history = CommaTextToStrings(ini.ReadString(kSection, QStringLiteral("FILTERS"), QString()));
    while (history.size() > kMaxHistory)
        history.removeLast();
    FFilter->clear();
    FFilter->addItems(history);
    // Filling an empty box makes its first entry current and shows it, which would look like an
    // active filter although none has been applied.
    FFilter->setEditText(QString());
    const int sortCol = ini.ReadInteger(kSection, QStringLiteral("SORTCOL"), -1);
    // The column is checked against the present ones, as the stored number may not fit them; -1
    // stands for no sorting. No refresh follows here, because Execute makes one after this call.
    if (sortCol >= 0 && sortCol < FModel->columnCount()) {
        FSortCol = sortCol;
        FSortColDesc = ini.ReadBool(kSection, QStringLiteral("SORTCOLDESC"), false);
        FDict->Sort(FSortCol - 1, FSortColDesc);
    }
}

void TDictViewer::WriteIni()
{
    if (FSerializer == nullptr || FSerializer->IniFileName().isEmpty())
        return;
    const QString fileName = FSerializer->IniFileName();
    // If the folder cannot be made, the settings are dropped without a message.
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return;
    TIniFile ini(fileName);
    ini.BeginUpdate();
    ini.WriteString(kSection, QStringLiteral("FILTERS"), StringsToCommaText(FilterHistory()));
    ini.WriteInteger(kSection, QStringLiteral("SORTCOL"), FSortCol);
    ini.WriteBool(kSection, QStringLiteral("SORTCOLDESC"), FSortColDesc);
    ini.WriteInteger(kSection, QStringLiteral("WIDTH"), width());
    ini.WriteInteger(kSection, QStringLiteral("HEIGHT"), height());
    // The count starts at 1 here and in ReadIni, so the marker column's width is not kept between
    // sessions.
    for (int i = 1; i < FModel->columnCount(); ++i)
        ini.WriteInteger(kSection, QStringLiteral("WIDTH%1").arg(i), FGrid->columnWidth(i));
    ini.EndUpdate();
}

// The steps depend on their order. The list is loaded before ReadIni sorts it, and the Select
// button is shown or hidden before Refresh, which reads that state to enable it. Range selection
// takes effect only together with AIsSelection.
bool TDictViewer::Execute(bool AIsSelection, bool ARangeSelect)
{
    FSelection.clear();
    if (FSerializer) {
        FSerializer->Load(); // every opening reads the folders again
        ShowWarnings();
    }
    ReadIni();
    FSelect->setVisible(AIsSelection);
    FGrid->setSelectionMode(AIsSelection && ARangeSelect ? QAbstractItemView::ExtendedSelection
                                                         : QAbstractItemView::SingleSelection);
    Refresh();
    const int result = UserPrompts().RunModal(*this);
    if (result == QDialog::Accepted)
        BuildSelection(FSelection);
    // The settings are written even when saving the dictionary fails; the failure is then
    // reported as any other.
    std::exception_ptr failure;
    // Changes are saved however the dialog was left: closing it declines a choice, not the edits
    // already made to the list.
    if (FSerializer && FDict->Changed()) {
        try {
            FSerializer->Save();
            ShowWarnings();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    WriteIni();
    if (failure)
        std::rethrow_exception(failure);
    return result == QDialog::Accepted;
}
