/*
 * Draws the floor list of a modal dialog and runs its commands on the model. UpdateFloorList
 * rebuilds the rows from the model and stores the calculation, underground and active flags as
 * item data; the delegate paints from that data and does not touch the model. A row number is the
 * floor index, so the selected row goes straight to the model procedures. After a command has
 * changed the model the list is refilled, and UpdateEnable brings the buttons in line with the
 * selection.
 */
#include "shell/ui/u_FloorManager.h"

#include "base/u_Floors.h"
#include "base/u_UserPrompts.h"
#include "fire/ui/u_XQ_Proc.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ModelCommands.h"
#include "project/u_UnionModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// A floor on the window colour (grey when out of the calculation), " (подвал)" after an
// underground floor's name, a black frame round the selection and a green "Активен" on the right
// of the active floor.
class TFloorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The fixed height of 18 pixels holds the one line of text that paint draws; the width still
    // comes from the base class.
    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(AOption, AIndex).width(), 18);
    }

    // The base class paint is not called, so the usual highlight and focus drawing do not appear
    // and the selection shows as the frame alone. Painter changes stay between save and restore,
    // because the view uses the same painter for the next row.
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
               const QModelIndex &AIndex) const override
    {
        const QRect r = AOption.rect;
        const QPalette &palette = AOption.palette;
        APainter->save();
        // Missing item data reads as false, so a row whose InCalcRole was not filled would come
        // out grey.
        const bool inCalc = AIndex.data(TFloorManagerForm::InCalcRole).toBool();
        APainter->fillRect(r, inCalc ? palette.color(QPalette::Base) : QColor(Qt::gray));
        QFont font = AOption.font;
        font.setBold(false);
        APainter->setFont(font);
        APainter->setPen(palette.color(QPalette::Text));
        QString text = AIndex.data(Qt::DisplayRole).toString();
        if (AIndex.data(TFloorManagerForm::UndergroundRole).toBool())
            text += QStringLiteral(" (подвал)");
        // A 200 by 18 row at (0, 0) gives a text area of 196 by 16 starting at (2, 2).
        const QRect textRect = r.adjusted(2, 2, -2, 0);
        APainter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
        if (AIndex.data(TFloorManagerForm::ActiveRole).toBool()) {
            // The name was drawn with bold switched off, so the bold tag stands out even when the
            // list font is bold.
            font.setBold(true);
            APainter->setFont(font);
            APainter->setPen(QColor(Qt::darkGreen));
            APainter->drawText(textRect, Qt::AlignRight | Qt::AlignTop, QStringLiteral("Активен"));
        }
        if (AOption.state.testFlag(QStyle::State_Selected)) {
            APainter->setPen(QColor(Qt::black));
            APainter->setBrush(Qt::NoBrush);
            // A one-pixel outline covers one pixel more than the rectangle's width and height. For
            // a 200 by 18 row the frame is therefore 199 by 17, which keeps its right and bottom
            // lines inside the row.
            APainter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        APainter->restore();
    }
};

} // namespace

TFloorManagerForm::TFloorManagerForm(QWidget *AParent, TFireModel *AModel, TFMScenario *AProject)
    : QDialog(AParent), FModel(AModel), FProject(AProject)
{
    setWindowTitle(QStringLiteral("Управление этажами"));
    setMinimumSize(300, 300);
    lbFloors = new QListWidget(this);
    lbFloors->setObjectName(QStringLiteral("lbFloors"));
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // freed.
    lbFloors->setItemDelegate(new TFloorItemDelegate(lbFloors));
    lbFloors->setUniformItemSizes(true);
    lbFloors->installEventFilter(this);

    const auto button = [this](const char *AName, const QString &ACaption) {
        auto *b = new QPushButton(ACaption, this);
        b->setObjectName(QLatin1String(AName));
        // Push buttons in a dialog are auto-default; left so, Enter could press one of them
        // instead of editing the selected floor.
        b->setAutoDefault(false);
        return b;
    };
    btnAdd = button("btnAdd", QStringLiteral("Добавить этаж"));
    btnDelete = button("btnDelete", QStringLiteral("Удалить этаж"));
    btnEdit = button("btnEdit", QStringLiteral("Редактировать этаж"));
    btnUp = button("btnUp", QStringLiteral("Переместить этаж вверх"));
    btnDown = button("btnDown", QStringLiteral("Переместить этаж вниз"));
    btnActivate = button("btnActivate", QStringLiteral("Сделать активным"));
    btnInCalc = button("btnInCalc", QStringLiteral("Исключить из расчётов"));
    btnClose = button("btnClose", QStringLiteral("Закрыть"));

    connect(btnAdd, &QPushButton::clicked, this, &TFloorManagerForm::AddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFloorManagerForm::DeleteClick);
    connect(btnEdit, &QPushButton::clicked, this, &TFloorManagerForm::EditClick);
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveClick(true); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveClick(false); });
    connect(btnActivate, &QPushButton::clicked, this, &TFloorManagerForm::ActivateClick);
    connect(btnInCalc, &QPushButton::clicked, this, &TFloorManagerForm::InCalcClick);
    // Closing is a plain reject: the commands have already changed the model, so there is nothing
    // to confirm or roll back.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbFloors, &QListWidget::itemSelectionChanged, this, &TFloorManagerForm::UpdateEnable);
    connect(lbFloors, &QListWidget::itemDoubleClicked, this, [this] { EditClick(); });

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnAdd, btnDelete, btnEdit, btnUp, btnDown, btnActivate, btnInCalc})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *box = new QHBoxLayout(this);
    box->addWidget(lbFloors, 1);
    box->addLayout(buttons);
    // Comes last because it ends in UpdateEnable, which needs the list and the buttons to exist.
    UpdateFloorList();
}

void TFloorManagerForm::Edit(TFireModel *AModel, TFMScenario *AProject)
{
    TFloorManagerForm form(QApplication::activeWindow(), AModel, AProject);
    if (AModel != nullptr)
        form.SelectFloor(AModel->ActiveFloor());
    UserPrompts().RunModal(form);
}

// Enter in the list edits the selected floor. Returning true consumes the key, so the dialog does
// not handle it as well.
bool TFloorManagerForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == lbFloors && AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditClick();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

bool TFloorManagerForm::InCalc(int AIndex) const
{
    return FModel != nullptr && !FModel->OvindraNil() && FModel->Ovindra()->GetInCalcFloor(AIndex, 1);
}

// The row of the selected floor, or -1 when nothing is selected; the callers test for that value.
int TFloorManagerForm::SelectedFloor() const
{
    const QList<QListWidgetItem *> selected = lbFloors->selectedItems();
    return selected.isEmpty() ? -1 : lbFloors->row(selected.first());
}

// An index outside the list, such as -1, finds no item and so just clears the selection.
// UpdateEnable is called directly because the selection signal is not sent when the selection
// stays the same.
void TFloorManagerForm::SelectFloor(int AIndex)
{
    lbFloors->clearSelection();
    if (QListWidgetItem *item = lbFloors->item(AIndex)) {
        item->setSelected(true);
        lbFloors->setCurrentItem(item);
    }
    UpdateEnable();
}

void TFloorManagerForm::UpdateFloorList()
{
    // Read before the list is cleared. With row 2 selected and two floors left afterwards, 2 is
    // out of range and nothing is selected.
    const int selected = SelectedFloor();
    {
        // Holds back the selection signal, which would run UpdateEnable on a half-filled list; it
        // runs once after this block instead.
        const QSignalBlocker blocker(lbFloors);
        lbFloors->clear();
        if (FModel != nullptr && !FModel->OvindraNil()) {
            TFloorList *floors = FModel->FloorList();
            const int active = FModel->ActiveFloor();
            for (int i = 0; i < FModel->FloorCount(); ++i) {
                auto *item = new QListWidgetItem(FModel->FloorName(i), lbFloors);
                item->setData(InCalcRole, InCalc(i));
                item->setData(UndergroundRole, floors != nullptr && floors->IsUnderground(i));
                item->setData(ActiveRole, i == active);
            }
        }
        if (selected >= 0 && selected < lbFloors->count()) {
            lbFloors->item(selected)->setSelected(true);
            lbFloors->setCurrentRow(selected);
        }
    }
    UpdateEnable();
}

void TFloorManagerForm::UpdateEnable()
{
    const int selected = SelectedFloor();
    const int count = lbFloors->count();
    const bool any = selected >= 0;
    const bool editable = FModel != nullptr && !FModel->IsScenario();
    btnAdd->setEnabled(editable);
    btnDelete->setEnabled(editable && any && count > 1);
    btnEdit->setEnabled(editable && any);
    // Row 0 is the lowest floor, so moving up raises the index. With three floors, row 2 can go
    // down but not up, and row 0 the reverse.
    btnUp->setEnabled(editable && any && selected < count - 1);
    btnDown->setEnabled(editable && any && selected > 0);
    btnActivate->setEnabled(any && FModel != nullptr && selected != FModel->ActiveFloor());
    btnInCalc->setEnabled(any);
    btnInCalc->setText(any && !InCalc(selected) ? QStringLiteral("Включить в расчёты")
                                                : QStringLiteral("Исключить из расчётов"));
}

void TFloorManagerForm::AddClick()
{
    if (FModel == nullptr)
        return;
    AddFloor(FModel, FProject);
    UpdateFloorList();
    SelectFloor(FModel->ActiveFloor());
}

void TFloorManagerForm::DeleteClick()
{
    if (FModel == nullptr || FModel->OvindraNil())
        return;
    DeleteFloorInAllModels(SelectedFloor(), FProject);
    UpdateFloorList();
    // The refill keeps the row number, which now belongs to the next floor: after deleting row 1
    // of three, the former row 2 would be selected. Clearing it makes the user choose again.
    SelectFloor(-1);
}

void TFloorManagerForm::EditClick()
{
    const int selected = SelectedFloor();
    if (FModel == nullptr || FModel->OvindraNil() || selected < 0 || FModel->FloorList() == nullptr)
        return;
    TFloor *floor = FModel->FloorList()->GetItem(selected);
    if (floor == nullptr || !FModel->Ovindra()->EditObject(floor))
        return;
    lbFloors->item(selected)->setText(FModel->FloorName(selected));
    if (FModel->SetFloorComboBox)
        FModel->SetFloorComboBox();
    UpdateFloorList();
}

void TFloorManagerForm::MoveClick(bool AUp)
{
    const int selected = SelectedFloor();
    if (FModel == nullptr || selected < 0)
        return;
    const int target = AUp ? selected + 1 : selected - 1;
    // A refused move leaves both the list and the selection as they were; after a successful one
    // the selection follows the floor to its new row.
    if (!MoveFloorInAllModels(selected, target, FProject))
        return;
    UpdateFloorList();
    SelectFloor(target);
}

void TFloorManagerForm::ActivateClick()
{
    const int selected = SelectedFloor();
    if (FModel == nullptr || selected < 0)
        return;
    FModel->SetActiveFloor(selected); // refills the floor selector too
    UpdateFloorList();
}

void TFloorManagerForm::InCalcClick()
{
    const int selected = SelectedFloor();
    if (FModel == nullptr || FModel->OvindraNil() || selected < 0)
        return;
    // Has to come before the flag is changed, and a false result abandons the change.
    if (!FModel->ModelBeforeChange(it_XQFloor))
        return;
    FModel->Ovindra()->SetInCalcFloor(selected, !InCalc(selected));
    UpdateFloorList();
}
