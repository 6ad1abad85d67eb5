/*
 * Edits rooms in a grid with fixed columns and, where the project calls for them, one column per
 * person group, above a one-row footer that sums each group's hours. Load collects the project's
 * room pointers, sorts them and rebuilds the columns; a cell edit then goes through the column's
 * write function and AfterWrite, which reports the change and recomputes footer and warning. Rooms
 * and groups are held as plain pointers, so Load or RefreshData must run again after either list
 * changes.
 */
#include "risk/ui/frGroupInRoom.h"

#include "base/FloatUtils.h"
#include "risk/CalcPromRisks.h"
#include "risk/uGeneralProject.h"
#include "risk/uRClasses.h"
#include "risk/ui/RadioGroupCalcEdit.h"
#include "risk/ui/fExitProbabilitySelect.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Returns a reference so that one switch serves both reading and writing a flag column. A column
// without its own case, colHall among them, ends at IsHall, so only colAps to colHall make sense
// here.
bool &RoomFlag(TRoomR *ARoom, int AColumn)
{
    switch (AColumn) {
    case TGroupInRoomFrame::colAps:
        return ARoom->Aps;
    case TGroupInRoomFrame::colSoue:
        return ARoom->Soue;
    case TGroupInRoomFrame::colDu:
        return ARoom->Spdz;
    case TGroupInRoomFrame::colAupt:
        return ARoom->Aupt;
    case TGroupInRoomFrame::colOpr:
        return ARoom->Opr;
    default:
        return ARoom->IsHall;
    }
}

} // namespace

TGroupInRoomFrame::TGroupInRoomFrame(QWidget *AParent)
    : QWidget(AParent), FModel(new TRiskTableModel(this)), FGrid(new QTableView(this)),
      FFooter(new QTableWidget(1, 0, this))
{
    FModel->MessageParent = this;
    FModel->Rows = [this] { return int(FRooms.size()); };
    FModel->AfterWrite = [this](int ARow, int AColumn) { AfterWrite(ARow, AColumn); };
    FGrid->setModel(FModel);
    FGrid->setItemDelegateForColumn(colExit, new TExitProbabilityDelegate(-1, this));
    FFooter->horizontalHeader()->hide();
    FFooter->verticalHeader()->hide();
    FFooter->setFixedHeight(FFooter->rowHeight(0) + 4);
    FFooter->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FFooter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The footer follows the grid's columns and its horizontal scrolling.
    connect(FGrid->horizontalHeader(), &QHeaderView::sectionResized, FFooter,
            [this](int AColumn, int, int ASize) {
                // The footer's row header is hidden, so its first column also takes the width of
                // the grid's header to keep the later ones aligned: a column of 100 beside a
                // header of 30 gives 130.
                FFooter->setColumnWidth(AColumn,
                                        ASize + (AColumn == 0 ? FGrid->verticalHeader()->width() : 0));
            });
    connect(FGrid->horizontalScrollBar(), &QScrollBar::valueChanged, FFooter->horizontalScrollBar(),
            &QScrollBar::setValue);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Размещение групп по помещениям"), this));
    const QStringList boxes = {QStringLiteral("АПС"),  QStringLiteral("СОУЭ"), QStringLiteral("ДУ"),
                               QStringLiteral("АУПТ"), QStringLiteral("ОПР"),  QStringLiteral("Зальное")};
    for (int i = 0; i < boxes.size(); ++i) {
        auto *box = new QCheckBox(boxes[i], this);
        // The captions run in the order colAps to colHall, so box 2 belongs to column 3 + 2 = 5,
        // colDu. Box() relies on the same order.
        const int column = colAps + i;
        // The clicked signal comes from the user and not from setChecked, so clearing the boxes in
        // Load does not write to the rooms.
        connect(box, &QCheckBox::clicked, this,
                [this, column](bool AChecked) { SetForAll(column, AChecked); });
        FBoxes.append(box);
        top->addWidget(box);
    }
    auto *all = new QPushButton(QStringLiteral("Установить для всех помещений"), this);
    all->setToolTip(
        QStringLiteral("Установить вероятность выхода через аварийные или иные выходы для всех помещений"));
    connect(all, &QPushButton::clicked, this, &TGroupInRoomFrame::SetExitProbabilityForAll);
    top->addWidget(all);
    top->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FGrid);
    layout->addWidget(FFooter);
}

void TGroupInRoomFrame::BuildColumns()
{
    auto room = [this](int ARow) { return FRooms.at(ARow); };
    FModel->Columns = {
        {QStringLiteral("Этаж"), TRiskColumn::ckText,
         [room](int ARow) -> QVariant { return room(ARow)->FloorName(); }, nullptr},
        {QStringLiteral("Помещение"), TRiskColumn::ckText,
         [room](int ARow) -> QVariant { return room(ARow)->Name(); }, nullptr},
        {QStringLiteral("Вероятность выхода из здания людей через аварийные и другие выходы"),
         TRiskColumn::ckFloat, [room](int ARow) -> QVariant { return room(ARow)->ExitProbability; },
         [room](int ARow, const QVariant &AValue) { room(ARow)->ExitProbability = AValue.toDouble(); }, 1,
         6}};
    const QStringList flags = {QStringLiteral("АПС"),  QStringLiteral("СОУЭ"), QStringLiteral("ДУ"),
                               QStringLiteral("АУПТ"), QStringLiteral("ОПР"),  QStringLiteral("Зальное")};
    for (int i = 0; i < flags.size(); ++i) {
        const int column = colAps + i;
        FModel->Columns.append({flags[i], TRiskColumn::ckCheck,
                                [room, column](int ARow) -> QVariant { return RoomFlag(room(ARow), column); },
                                [room, column](int ARow, const QVariant &AValue) {
                                    RoomFlag(room(ARow), column) = AValue.toBool();
                                }});
    }
    // Without this the grid ends at colHall, no footer cell gets a sum and the warning stays
    // empty.
    if (FReport->PromZdanie().HaveInfoAboutPersonInRoom())
        for (const auto &g : FReport->GroupList()) {
            // The column functions capture this pointer and use it as the key into each room's
            // groups, so it must outlive the columns.
            const TGroup *group = g.get();
            FModel->Columns.append({group->Name, TRiskColumn::ckFloat,
                                    [room, group](int ARow) -> QVariant {
                                        const TGroupInRoom *entry = room(ARow)->SelfGroups().Find(group);
                                        // A room without an entry for the group reads as 0 hours,
                                        // just like a stored 0.
                                        return entry ? entry->HoursInDay : 0.0;
                                    },
                                    [room, group](int ARow, const QVariant &AValue) {
                                        room(ARow)->SelfGroups().GetItem(group)->HoursInDay =
                                            AValue.toDouble();
                                    },
                                    24});
        }
}

void TGroupInRoomFrame::Load(TGeneralProject *AReport)
{
    FReport = AReport;
    // Until this is cleared SetForAll does nothing and CalcFooter leaves the sums blank, because
    // rooms, columns and footer are out of step.
    FIsLoading = true;
    for (int c = colAps; c < colHall; ++c) // the hall box keeps its state
        Box(c)->setChecked(false);
    FRooms.clear();
    for (TRoomR *r : FReport->RoomList())
        FRooms.append(r);
    // The stable sort keeps the project's order among rooms of one floor. Case is ignored, so
    // rooms on floors "A" and "a" form one run.
    std::stable_sort(FRooms.begin(), FRooms.end(), [](TRoomR *A, TRoomR *B) {
        return A->FloorName().compare(B->FloorName(), Qt::CaseInsensitive) < 0;
    });
    FModel->Loading = true;
    // BuildColumns is handed to Reload instead of being called first, because it replaces the
    // column list that the attached view is showing.
    FModel->Reload([this] { BuildColumns(); });
    FModel->Loading = false;
    // The number of columns varies with the groups, so count and widths are copied afresh after
    // Reload; the sectionResized connection then covers later resizing.
    FFooter->setColumnCount(FModel->columnCount());
    FFooter->setColumnWidth(0, FGrid->columnWidth(0) + FGrid->verticalHeader()->width());
    for (int c = 1; c < FModel->columnCount(); ++c)
        FFooter->setColumnWidth(c, FGrid->columnWidth(c));
    if (!FRooms.isEmpty())
        FGrid->setCurrentIndex(FModel->index(0, 0));
    // Has to precede CalcFooter, which would otherwise fill in empty texts.
    FIsLoading = false;
    CalcFooter();
}

void TGroupInRoomFrame::Save()
{
    FGrid->setFocus(); // an open cell editor commits
}

void TGroupInRoomFrame::RefreshData()
{
    if (FReport)
        Load(FReport);
}

QString TGroupInRoomFrame::FooterText(int AColumn) const
{
    // A column beyond the footer and a cell not filled yet both give an empty text.
    const QTableWidgetItem *item = AColumn < FFooter->columnCount() ? FFooter->item(0, AColumn) : nullptr;
    return item ? item->text() : QString();
}

void TGroupInRoomFrame::CalcFooter()
{
    FWarningHint.clear();
    for (int c = 0; c < FFooter->columnCount(); ++c) {
        QString text;
        // There are 9 fixed columns, so column 9 is group 0 and column 11 is group 2. A negative
        // result marks a fixed column, whose cell stays blank. The group columns must therefore
        // keep the order of GroupList.
        const int group = c - colFixedCount;
        if (FReport && !FIsLoading && group >= 0) {
            const double sum = FReport->CalcGroupInRoomHoursInDay(group);
            text = FloatToStr(sum);
            const TGroup *g = FReport->GroupList().Items(group);
            // A total equal to the group's daily hours raises no warning. Several groups share one
            // line, the limit before the sum: after the opening words, limits 8 and 4 with sums 10
            // and 5 read "A: 8/10, B: 4/5".
            if (RiskCompareValue(sum, g->HoursInDay) > 0) {
                FWarningHint += FWarningHint.isEmpty()
                                    ? QStringLiteral("Превышено количество часов в комнатах у группы ")
                                    : QStringLiteral(", ");
                FWarningHint +=
                    QStringLiteral("%1: %2/%3").arg(g->Name, FloatToStr(g->HoursInDay), FloatToStr(sum));
            }
        }
        // setItem takes ownership and deletes the item it replaces, so a new item on each pass
        // does not pile up.
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FFooter->setItem(0, c, item);
    }
    // Sent on each pass, with an empty hint too, so that a receiver can remove an earlier warning.
    DoWarningHintChange();
}

void TGroupInRoomFrame::DoWarningHintChange()
{
    emit WarningHintChange(FWarningHint);
}

void TGroupInRoomFrame::AfterWrite(int, int AColumn)
{
    FReport->Change();
    CalcFooter();
    if (AColumn == colHall)
        FReport->SetupPromZdanieIsHall();
}

void TGroupInRoomFrame::SetForAll(int AColumn, bool AValue)
{
    if (FIsLoading || !FReport)
        return;
    // Moves the focus first, so that a cell still being edited is committed before the rows are
    // written and not after.
    Save();
    // Goes through the model and not straight to the rooms, so that the column's write function
    // and the AfterWrite hook apply here as they do for a click in the grid.
    for (int row = 0; row < FModel->rowCount(); ++row)
        FModel->setData(FModel->index(row, AColumn), AValue ? Qt::Checked : Qt::Unchecked,
                        Qt::CheckStateRole);
}

void TGroupInRoomFrame::SetExitProbabilityForAll()
{
    if (!FReport)
        return;
    // Opened on the value all rooms share, else on the default of a new room.
    QList<double> values;
    for (const TRoomR *r : FReport->RoomList())
        values << r->ExitProbability;
    // The value goes in as the starting number and comes back as the chosen one; on cancel no room
    // is touched.
    double value = CommonExitProbability(values);
    if (!TfrmExitProbabilitySelect::Edit(this, value))
        return;
    // These writes bypass the model and so AfterWrite as well, which is why Change and a reload of
    // the grid follow by hand.
    for (TRoomR *r : FReport->RoomList())
        r->ExitProbability = value;
    FReport->Change(); // a value for every room is an edit like any other
    Load(FReport);
}
