/*
 * Edits the project's groups in an upper table and their posts in a lower one. The current group
 * row drives the rest: it decides which posts RefreshPosts lists, and UpdateActions derives the
 * state of the buttons from it. Group rows are shifted by one because row 0 stands for all groups,
 * while post rows go through FPostRows, which maps a table row to a group and a position in its
 * post list. FIsLoading is up while a table is refilled, so that selection signals do not start
 * another refill and nothing can be deleted meanwhile. Load must come before the editing methods
 * have any effect.
 */
#include "risk/ui/frGroupPost.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "risk/uGeneralProject.h"
#include "risk/uRClasses.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QWidget *GroupPostPane(const QString &ACaption, QToolBar *ABar, QTableView *AGrid, QWidget *AParent)
{
    // The bar and the grid arrive as children of the frame; adding them to this layout makes the
    // pane their parent.
    auto *pane = new QWidget(AParent);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(ACaption, pane));
    layout->addWidget(ABar);
    layout->addWidget(AGrid);
    return pane;
}

} // namespace

TGroupPostFrame::TGroupPostFrame(QWidget *AParent)
    : QWidget(AParent), FGroups(new TRiskTableModel(this)), FPosts(new TRiskTableModel(this)),
      FGroupGrid(new QTableView(this)), FPostGrid(new QTableView(this))
{
    FGroups->MessageParent = this;
    FPosts->MessageParent = this;
    // Table row 1 is group 0. Row 0 has no group behind it, so the column readers test for it
    // before calling this.
    auto group = [this](int ARow) { return GroupList()->Items(ARow - 1); };
    // One row more than there are groups, for "Все группы"; no rows at all before Load.
    FGroups->Rows = [this] { return GroupList() ? GroupList()->Count() + 1 : 0; };
    // Keeps the column writers away from row 0, where group() would ask for item -1.
    FGroups->RowReadOnly = [](int ARow) { return ARow == 0; };
    FGroups->Columns = {
        {QStringLiteral("Название"), TRiskColumn::ckText,
         [group](int ARow) -> QVariant {
             return ARow == 0 ? QStringLiteral("Все группы") : group(ARow)->Name;
         },
         [group](int ARow, const QVariant &AValue) { group(ARow)->Name = AValue.toString(); }},
        {QStringLiteral("Часов в сутки"), TRiskColumn::ckFloat,
         [group](int ARow) -> QVariant { return ARow == 0 ? QVariant() : QVariant(group(ARow)->HoursInDay); },
         [group](int ARow, const QVariant &AValue) { group(ARow)->HoursInDay = AValue.toDouble(); }, 24},
        {QStringLiteral("Дней в году"), TRiskColumn::ckInt,
         [group](int ARow) -> QVariant { return ARow == 0 ? QVariant() : QVariant(group(ARow)->DaysInYear); },
         [group](int ARow, const QVariant &AValue) { group(ARow)->DaysInYear = AValue.toInt(); }, 365},
        {QStringLiteral("Вероятность присутствия на объекте"), TRiskColumn::ckFloat,
         [group](int ARow) -> QVariant {
             return ARow == 0 ? QVariant() : QVariant(RoundTo(group(ARow)->q_ProbabilityOfPresence(), 4));
         },
         nullptr}};
    FGroups->AfterWrite = [this](int, int) {
        RefreshPosts(CurrentGroupIndex()); // the group names of the posts
        FReport->Change();
    };
    // Resolves a post through FPostRows. With all groups listed, 2 posts in group 0 and 3 in group
    // 1, row 3 maps to {1, 1}, the second post of group 1.
    auto post = [this](int ARow) {
        const TPostRow &r = FPostRows.at(ARow);
        return GroupList()->Items(r.GroupIndex)->PostList().Items(r.Index);
    };
    FPosts->Rows = [this] { return int(FPostRows.size()); };
    FPosts->Columns = {
        {QStringLiteral("Название"), TRiskColumn::ckText,
         [post](int ARow) -> QVariant { return post(ARow)->Name; },
         [post](int ARow, const QVariant &AValue) { post(ARow)->Name = AValue.toString(); }},
        {QStringLiteral("Количество человек"), TRiskColumn::ckInt,
         [post](int ARow) -> QVariant { return post(ARow)->Amount; },
         [post](int ARow, const QVariant &AValue) { post(ARow)->Amount = AValue.toInt(); }},
        {QStringLiteral("Группа"), TRiskColumn::ckText,
         [this](int ARow) -> QVariant { return GroupList()->Items(FPostRows.at(ARow).GroupIndex)->Name; },
         nullptr}};
    FPosts->AfterWrite = [this](int, int) { FReport->Change(); };

    FGroupGrid->setModel(FGroups);
    FPostGrid->setModel(FPosts);
    for (QTableView *grid : {FGroupGrid, FPostGrid}) {
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        // No header is cut: every column is as wide as its caption and values.
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        grid->horizontalHeader()->setStretchLastSection(true);
    }
    auto *groupBar = new QToolBar(this);
    FAddGroup = groupBar->addAction(QStringLiteral("Добавить"), this, &TGroupPostFrame::AddGroup);
    FDeleteGroup = groupBar->addAction(QStringLiteral("Удалить"), this, &TGroupPostFrame::DeleteGroup);
    auto *postBar = new QToolBar(this);
    FAddPost = postBar->addAction(QStringLiteral("Добавить"), this, &TGroupPostFrame::AddPost);
    FDeletePost = postBar->addAction(QStringLiteral("Удалить"), this, &TGroupPostFrame::DeletePost);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(GroupPostPane(QStringLiteral("Группы"), groupBar, FGroupGrid, splitter));
    splitter->addWidget(GroupPostPane(QStringLiteral("Должности"), postBar, FPostGrid, splitter));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to an earlier one would not follow.
    connect(FGroupGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // While RefreshGroups refills the table the current row jumps about; it refreshes the
        // posts itself once the row is settled.
        if (!FIsLoading)
            RefreshPosts(CurrentGroupIndex());
        UpdateActions();
    });
    connect(FPostGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { UpdateActions(); });
}

TGroupList *TGroupPostFrame::GroupList() const
{
    return FReport ? &FReport->GroupList() : nullptr;
}

void TGroupPostFrame::Load(TGeneralProject *AReport)
{
    QV_ASSERT(AReport != nullptr, "frGroupPost: no project");
    FReport = AReport;
    // The page opens with at least one group, so there is something to add posts to.
    if (GroupList()->IsEmpty())
        GroupList()->Add()->Name = QStringLiteral("Группа №1");
    RefreshGroups();
    // RefreshGroups tries to keep the former row; Load, and so RefreshData too, goes back to "Все
    // группы".
    SetCurrentGroupRow(0);
}

void TGroupPostFrame::Save()
{
    // Cell edits write through at once; a cell editor still open is committed here.
    for (QTableView *grid : {FGroupGrid, FPostGrid})
        if (QWidget *editor = grid->indexWidget(grid->currentIndex()))
            editor->clearFocus();
    FGroupGrid->setFocus();
}

void TGroupPostFrame::RefreshData()
{
    if (FReport)
        Load(FReport);
}

int TGroupPostFrame::CurrentGroupIndex() const
{
    const QModelIndex current = FGroupGrid->currentIndex();
    // Row 0 and no row both give -1, which RefreshPosts takes as "list the posts of all groups";
    // row 3 gives group 2.
    return current.isValid() ? current.row() - 1 : -1;
}

void TGroupPostFrame::SetCurrentGroupRow(int ARow)
{
    FGroupGrid->setCurrentIndex(FGroups->index(ARow, 0));
    // Setting the row that is already current emits no currentRowChanged, so the posts are
    // refreshed here explicitly.
    RefreshPosts(CurrentGroupIndex());
}

void TGroupPostFrame::RefreshGroups()
{
    QV_ASSERT(GroupList() != nullptr, "frGroupPost: no group list");
    FIsLoading = true;
    const int row = FGroupGrid->currentIndex().isValid() ? FGroupGrid->currentIndex().row() : 0;
    FGroups->Loading = true;
    FGroups->Reload();
    FGroups->Loading = false;
    // The row for all groups is there even with an empty list, so the index needs no empty check.
    // After the last of 3 groups is deleted, row 3 becomes min(3, 2) = 2, the new last group.
    FGroupGrid->setCurrentIndex(FGroups->index(std::min(row, FGroups->rowCount() - 1), 0));
    FIsLoading = false;
    // Called after the flag is down, since RefreshPosts raises and lowers the same flag and would
    // end an outer loading early.
    RefreshPosts(CurrentGroupIndex());
}

void TGroupPostFrame::RefreshPosts(int AGroupIndex)
{
    FIsLoading = true;
    const int row = FPostGrid->currentIndex().isValid() ? FPostGrid->currentIndex().row() : 0;
    // The map is rebuilt before Reload, because the model takes its row count and its cells from
    // it.
    FPostRows.clear();
    for (int g = 0; g < GroupList()->Count(); ++g)
        if (AGroupIndex == -1 || g == AGroupIndex)
            for (int k = 0; k < GroupList()->Items(g)->PostList().Count(); ++k)
                FPostRows.append({g, k});
    FPosts->Reload();
    if (!FPostRows.isEmpty())
        FPostGrid->setCurrentIndex(FPosts->index(std::min(row, int(FPostRows.size()) - 1), 0));
    FIsLoading = false;
    // Must follow the reset of FIsLoading: both CanDelete methods answer false while it is set,
    // which would leave the delete buttons disabled.
    UpdateActions();
}

bool TGroupPostFrame::CanDeleteGroup() const
{
    return FReport && !FIsLoading && FReport->CanDeleteGroup(CurrentGroupIndex());
}

bool TGroupPostFrame::CanDeletePost() const
{
    return FReport && !FIsLoading && FReport->CanDeletePost(CurrentGroupIndex()) &&
           FPostGrid->currentIndex().isValid();
}

void TGroupPostFrame::UpdateActions()
{
    FDeleteGroup->setEnabled(CanDeleteGroup());
    FDeletePost->setEnabled(CanDeletePost());
    // Stays enabled on "Все группы" as well; AddPost then asks the user to choose a group.
    FAddPost->setEnabled(FReport && !GroupList()->IsEmpty());
}

void TGroupPostFrame::AddGroup()
{
    if (!FReport)
        return;
    // The name is asked for while the new group is not yet in the list.
    const QString name = FReport->NewGroupName();
    GroupList()->Add()->Name = name;
    RefreshGroups();
    SetCurrentGroupRow(FGroups->rowCount() - 1);
}

void TGroupPostFrame::DeleteGroup()
{
    if (!CanDeleteGroup())
        return;
    // Taken before the question and used for both the prompt and the deletion, so the group named
    // is the one deleted.
    const int index = CurrentGroupIndex();
    if (UserPrompts().Question(this, TPromptIcon::Question, QStringLiteral("Удаление группы"),
                               QStringLiteral("Удалить группу \"%1\"?").arg(GroupList()->Items(index)->Name),
                               pbYes | pbNo, pbNone) != pbYes)
        return;
    FReport->DeleteGroup(index);
    // Keeps the row number, so the group that followed the deleted one becomes current.
    RefreshGroups();
}

void TGroupPostFrame::AddPost()
{
    if (!FReport || GroupList()->IsEmpty())
        return;
    const int index = CurrentGroupIndex();
    // "Все группы" names no single group to receive the post.
    if (index < 0) {
        UserPrompts().Message(this, TPromptIcon::Information, QString(),
                              QStringLiteral("Выберите группу, в которую будет добавляться должность"));
        return;
    }
    GroupList()->Items(index)->PostList().Add();
    RefreshPosts(index);
    // Only the posts of this group are listed now, and the last row is made current for editing.
    FPostGrid->setCurrentIndex(FPosts->index(FPosts->rowCount() - 1, 0));
    UpdateActions();
}

void TGroupPostFrame::DeletePost()
{
    if (!CanDeletePost())
        return;
    // The group comes from the row, not from CurrentGroupIndex, which is -1 when all groups are
    // listed.
    const TPostRow r = FPostRows.at(FPostGrid->currentIndex().row());
    GroupList()->Items(r.GroupIndex)->PostList().Delete(r.Index);
    // Deleting shifts the positions of the later posts in that group, so the old map must not be
    // used again.
    RefreshPosts(CurrentGroupIndex());
    FReport->Change();
}
