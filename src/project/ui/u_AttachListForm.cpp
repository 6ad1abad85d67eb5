/*
 * Shows a project's attachments in a modal list and edits one of them in a second modal window.
 * Rebuild is the hub of the list: it collects the items that pass the type filter into FShown and
 * writes one grid row for each, so a row number is also an index into FShown. A command takes the
 * item from Selected, changes FList at once and calls Rebuild with the item to select next. FShown
 * holds plain pointers, so after a change of the list it must be rebuilt before it is read again.
 */
#include "project/ui/u_AttachListForm.h"
#include "base/u_UserPrompts.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The two halves are joined before the substitution, because the three-argument call fills %1, %2
// and %3 in one pass. A file name that itself contains "%2" is therefore printed as it is and not
// replaced again.
QString IncompatibleText(const TAttachItem *AItem, TAttachType AWanted, TAttachType AKept, bool AOnlyAllowed)
{
    const QString what = AOnlyAllowed ? AItem->FileExt() : AItem->FileName();
    const QString tail = AOnlyAllowed
                             ? QStringLiteral("Для данного типа файла допустим только тип вложения \"%3\"")
                             : QStringLiteral("Установлен тип вложения \"%3\"");
    return (QStringLiteral("Тип файла \"%1\" не совместим с типом вложения \"%2\". ") + tail)
        .arg(what, AttachTypeName(AWanted), AttachTypeName(AKept));
}

// Each entry carries its enum value as int data. TrySave, FilterType and the preselection work
// with that value and not with the position, so the order of the entries can change freely.
void FillTypes(QComboBox *ABox)
{
    for (TAttachType type : {attNone, attApp1, attApp2})
        ABox->addItem(AttachTypeName(type), int(type));
}

} // namespace

// ---- one attachment -----------------------------------------------------------------------------

TAttachItemForm::TAttachItemForm(QWidget *AOwner, TAttachList *AList, TAttachItem *AItem)
    : QDialog(AOwner), FList(AList), FItem(AItem)
{
    setWindowTitle(QStringLiteral("Параметры вложения: ") + AItem->FileName());
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    // The fields start as copies of the item's values. Nothing is written back before TrySave, so
    // leaving by "Отмена" keeps the item as it was.
    FName = new QLineEdit(AItem->Name(), this);
    FFullName = new QLineEdit(AItem->FullName(), this);
    FType = new QComboBox(this);
    FillTypes(FType);
    FType->setCurrentIndex(FType->findData(int(AItem->AttachType())));
    form->addRow(QStringLiteral("Имя:"), FName);
    form->addRow(QStringLiteral("Полное наименование:"), FFullName);
    form->addRow(QStringLiteral("Тип вложения:"), FType);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout();
    auto *open = new QPushButton(QStringLiteral("Открыть"), this);
    auto *ok = new QPushButton(QStringLiteral("ОК"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    ok->setDefault(true);
    buttons->addWidget(open);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Opens the stored item; names and a type still being typed in the fields have no influence on
    // it.
    connect(open, &QPushButton::clicked, this, [this] { FList->Open(FItem); });
    // The window is accepted after TrySave has agreed. A refusal leaves it open with the user's
    // input still in the fields.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (TrySave())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Both checks come before the first setter, so a refused input never leaves the item half changed.
bool TAttachItemForm::TrySave()
{
    // The short name is trimmed, which makes a name of spaces count as empty. The full name is
    // stored exactly as typed and may be empty.
    const QString name = FName->text().trimmed();
    if (name.isEmpty()) {
        UserPrompts().Message(this, TPromptIcon::Information, QStringLiteral("Вложения"),
                              QStringLiteral("Укажите имя"));
        return false;
    }
    const auto type = TAttachType(FType->currentData().toInt());
    // attNone goes with a file of any extension; the other types need an extension that
    // IsEmbeddableExt accepts.
    if (type != attNone && !IsEmbeddableExt(FItem->FileName())) {
        UserPrompts().Message(this, TPromptIcon::Information, QStringLiteral("Вложения"),
                              IncompatibleText(FItem, type, FItem->AttachType(), true));
        return false;
    }
    // The comparison has to stand before the setters, as afterwards the values would be equal.
    // Pressing "ОК" with nothing altered does not call Change, and neither does adding blanks
    // around the name, since the trimmed text is compared.
    if (name != FItem->Name() || FFullName->text() != FItem->FullName() || type != FItem->AttachType())
        FItem->Change();
    FItem->SetName(name);
    FItem->SetFullName(FFullName->text());
    FItem->SetAttachType(type);
    return true;
}

bool TAttachItemForm::Edit(QWidget *AOwner, TAttachList *AList, TAttachItem *AItem)
{
    if (AList == nullptr || AItem == nullptr)
        return false;
    // The window lives on the stack, so RunModal must not return before the user has closed it.
    TAttachItemForm form(AOwner, AList, AItem);
    return UserPrompts().RunModal(form) == QDialog::Accepted;
}

// ---- the list -----------------------------------------------------------------------------------

TAttachListForm::TAttachListForm(QWidget *AOwner, TAttachList *AList) : QDialog(AOwner), FList(AList)
{
    setWindowTitle(QStringLiteral("Вложения к проекту"));
    resize(840, 420);
    auto *layout = new QVBoxLayout(this);
    auto *toolBar = new QToolBar(this);
    // The same action objects serve the tool bar and the grid's context menu. UpdateActions
    // enables or disables a command once and both places follow.
    FAdd = toolBar->addAction(QStringLiteral("Добавить файлы"));
    FCopy = toolBar->addAction(QStringLiteral("Копировать"));
    FEdit = toolBar->addAction(QStringLiteral("Изменить"));
    FDelete = toolBar->addAction(QStringLiteral("Удалить"));
    FUp = toolBar->addAction(QStringLiteral("Переместить вверх"));
    FDown = toolBar->addAction(QStringLiteral("Переместить вниз"));
    layout->addWidget(toolBar);

    auto *filterRow = new QHBoxLayout();
    filterRow->addWidget(new QLabel(QStringLiteral("Тип вложения:"), this));
    FFilter = new QComboBox(this);
    // The value -1 stands for "no filter" and is what Rebuild tests for. The box is filled before
    // its signal is connected further down, so Rebuild cannot run while the grid does not exist
    // yet.
    FFilter->addItem(QStringLiteral("<Все вложения>"), -1);
    FillTypes(FFilter);
    filterRow->addWidget(FFilter);
    filterRow->addStretch();
    layout->addLayout(filterRow);

    FGrid = new QTableWidget(this);
    FGrid->setColumnCount(4);
    FGrid->setHorizontalHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Тип вложения"),
                                      QStringLiteral("Тип"), QStringLiteral("Полное наименование")});
    const int widths[] = {200, 150, 50, 400};
    for (int i = 0; i < 4; ++i)
        FGrid->setColumnWidth(i, widths[i]);
    FGrid->verticalHeader()->hide();
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setWordWrap(true);
    FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    FGrid->addActions({FAdd, FCopy, FEdit, FDelete, FUp, FDown});
    layout->addWidget(FGrid);

    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    auto *closeRow = new QHBoxLayout();
    closeRow->addStretch();
    closeRow->addWidget(close);
    layout->addLayout(closeRow);

    // There is no way to cancel here: each command has already changed the list, so closing just
    // ends the window.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(FFilter, &QComboBox::currentIndexChanged, this, [this] { Rebuild(nullptr); });
    connect(FGrid, &QTableWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this] { EditSelected(); });
    // Enter on the grid edits the row. The widget context limits the shortcut to the time the grid
    // has the focus; without the action the key could go on to the dialog and press its button.
    auto *enter = new QAction(FGrid);
    enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    enter->setShortcutContext(Qt::WidgetShortcut);
    FGrid->addAction(enter);
    connect(enter, &QAction::triggered, this, [this] { EditSelected(); });
    connect(FAdd, &QAction::triggered, this, [this] {
        TFileChoice choice;
        choice.Mode = TFileChoice::OpenMany;
        choice.Caption = QStringLiteral("Выбор файлов для добавления");
        AddFiles(UserPrompts().ChooseFiles(this, choice));
    });
    connect(FCopy, &QAction::triggered, this, [this] { CopySelected(); });
    connect(FEdit, &QAction::triggered, this, [this] { EditSelected(); });
    connect(FDelete, &QAction::triggered, this, [this] { DeleteSelected(); });
    connect(FUp, &QAction::triggered, this, [this] { MoveSelected(-1); });
    connect(FDown, &QAction::triggered, this, [this] { MoveSelected(1); });
    // The first filling comes last because Rebuild ends in UpdateActions, which needs the grid and
    // the actions to exist.
    Rebuild(nullptr);
}

void TAttachListForm::Execute(QWidget *AOwner, TAttachList *AList)
{
    if (AList == nullptr)
        return;
    TAttachListForm form(AOwner, AList);
    UserPrompts().RunModal(form);
}

int TAttachListForm::FilterType() const
{
    return FFilter->currentData().toInt();
}

// Three cases give null: no current row, the blank row of an empty list (row 0 with FShown of size
// 0), and a current cell without a selected row.
TAttachItem *TAttachListForm::Selected() const
{
    const int row = FGrid->currentRow();
    if (row < 0 || row >= int(FShown.size()) || FGrid->selectionModel()->selectedRows().isEmpty())
        return nullptr;
    return FShown[std::size_t(row)];
}

// An item hidden by the filter is not found, and the selection then stays where it was.
void TAttachListForm::SelectItem(const TAttachItem *AItem)
{
    for (std::size_t i = 0; i < FShown.size(); ++i)
        if (FShown[i] == AItem) {
            FGrid->selectRow(int(i));
            return;
        }
}

// ASelect is compared as a pointer and never dereferenced. When it is null or hidden by the
// filter, the first row is selected instead. FShown is refilled before the grid is touched,
// because grid signals may call UpdateActions, and through it Selected, in the middle of the work.
void TAttachListForm::Rebuild(const TAttachItem *ASelect)
{
    FShown.clear();
    const int type = FilterType();
    // attNone is a filter of its own that shows the items of that type, so a negative value alone
    // means all items.
    if (type < 0) {
        for (int i = 0; i < FList->Count(); ++i)
            FShown.push_back(FList->Item(i));
    } else {
        FList->Loop(TAttachType(type), [this](TAttachItem *AItem, bool &) { FShown.push_back(AItem); });
    }
    FGrid->clearContents();
    // An empty list keeps one blank row in a disabled grid; Selected rejects that row by its
    // bounds check.
    FGrid->setRowCount(FShown.empty() ? 1 : int(FShown.size()));
    FGrid->setEnabled(!FShown.empty());
    for (std::size_t i = 0; i < FShown.size(); ++i) {
        const TAttachItem *item = FShown[i];
        const QString texts[] = {item->Name(), AttachTypeName(item->AttachType()), item->FileExt(),
                                 item->FullName()};
        for (int c = 0; c < 4; ++c) {
            auto *cell = new QTableWidgetItem(texts[c]);
            cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // The grid takes ownership of the cell; the cells of the former contents were freed by
            // clearContents.
            FGrid->setItem(int(i), c, cell);
        }
    }
    // A long full name wraps and the row grows with it.
    FGrid->resizeRowsToContents();
    if (!FShown.empty()) {
        const auto it = std::find(FShown.begin(), FShown.end(), ASelect);
        FGrid->selectRow(it == FShown.end() ? 0 : int(it - FShown.begin()));
    }
    // Called directly because the selection signal does not come when the list is empty.
    UpdateActions();
}

// Neighbours are counted among the shown rows, not in the whole list. With three rows shown, row 2
// and a delta of 1 give target 3, which is refused, as is -1 from row 0.
bool TAttachListForm::CanMove(int ADelta) const
{
    const TAttachItem *item = Selected();
    if (item == nullptr)
        return false;
    const int row = int(std::find(FShown.begin(), FShown.end(), item) - FShown.begin());
    const int target = row + ADelta;
    return target >= 0 && target < int(FShown.size());
}

void TAttachListForm::UpdateActions()
{
    const bool selected = Selected() != nullptr;
    FCopy->setEnabled(selected);
    FEdit->setEnabled(selected);
    FDelete->setEnabled(selected);
    FUp->setEnabled(CanMove(-1));
    FDown->setEnabled(CanMove(1));
}

// Files are taken one by one, so a refused file does not stop those after it. The last one added
// gets the selection if the filter shows it; with nothing added the selection goes to the first
// row.
void TAttachListForm::AddFiles(const QStringList &AFileNames)
{
    const int type = FilterType();
    const TAttachItem *last = nullptr;
    QStringList refused;
    for (const QString &fileName : AFileNames) {
        QString reason;
        TAttachItem *item = FList->AddFromFile(fileName, &reason);
        if (item == nullptr) {
            refused << QStringLiteral("Файл \"%1\" не добавлен: %2.")
                           .arg(QDir::toNativeSeparators(fileName), reason);
            continue;
        }
        last = item;
        // Under the filter of a particular type a new file takes that type, so that it shows up in
        // the current list. A file whose extension does not allow it stays in the project with the
        // type it came with, and the user is told at once. The filters "all" and attNone change
        // nothing.
        if (type > attNone) {
            if (IsEmbeddableExt(item->FileName()))
                item->SetAttachType(TAttachType(type));
            else
                UserPrompts().Message(this, TPromptIcon::Information, QStringLiteral("Вложения"),
                                      IncompatibleText(item, TAttachType(type), item->AttachType(), false));
        }
    }
    Rebuild(last);
    // A file chosen and not added is named with the reason, in one message for all of them.
    if (!refused.isEmpty())
        UserPrompts().Message(this, TPromptIcon::Warning, QStringLiteral("Вложения"), refused.join(u'\n'));
}

void TAttachListForm::CopySelected()
{
    TAttachItem *item = Selected();
    if (item == nullptr)
        return;
    // The entry returned by AddAs is selected, if the filter shows it.
    Rebuild(FList->AddAs(item));
}

void TAttachListForm::EditSelected()
{
    TAttachItem *item = Selected();
    if (item == nullptr)
        return;
    // The result is not needed, as the rows are rebuilt either way. If the new type no longer
    // passes the filter, the item leaves the view and the first row is selected.
    TAttachItemForm::Edit(this, FList, item);
    Rebuild(item);
}

void TAttachListForm::DeleteSelected()
{
    TAttachItem *item = Selected();
    if (item == nullptr)
        return;
    const QString question = QStringLiteral("Удалить вложение \"%1\"?").arg(item->Name());
    const bool ok = UserPrompts().Question(this, TPromptIcon::Question, QStringLiteral("Подтверждение"),
                                           question, pbOk | pbCancel, pbNone) == pbOk;
    if (!ok)
        return;
    // FShown still holds the deleted item's pointer here, so Rebuild has to follow directly.
    FList->Delete(item);
    Rebuild(nullptr);
}

// CanMove has already made sure that an item is selected and that the neighbour exists, so neither
// is checked again. Under a filter the exchange jumps over hidden items: with A, B, C in the list
// and B hidden, moving C up swaps it with A and gives C, B, A.
void TAttachListForm::MoveSelected(int ADelta)
{
    if (!CanMove(ADelta))
        return;
    TAttachItem *item = Selected();
    const int row = int(std::find(FShown.begin(), FShown.end(), item) - FShown.begin());
    TAttachItem *other = FShown[std::size_t(row + ADelta)];
    // The contents change places; the row of the moved content is selected.
    FList->Swap(item, other);
    Rebuild(other);
}
