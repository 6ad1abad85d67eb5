/*
 * Moves the data of network nodes into the controls of a small frameless window and back again.
 * SetupNode or SetupSelectedNodes must run first: it stores the network, sets FIsMultiNodes, fills
 * the fields and ends with a snapshot of their texts. Accept follows FIsMultiNodes to the single
 * or the multi path, and both read the fields they need before the first write to a node. Esc
 * compares the fields with the snapshot to decide whether to ask. Apart from this, mouse moves
 * over the open category list bring up a hint, which a timer takes away again.
 */
#include "shell/ui/props/u_YV_NodeParam.h"

#include "base/FloatUtils.h"
#include "base/u_UserPrompts.h"
#include "base/ui/NumberField.h"
#include "flow/u_YV_DataModule.h"
#include "flow/ui/u_YV_FlowUi.h"
#include "plan/u_InputRanges.h"
#include "plan/u_YV_PipeLine.h"
#include "shell/ui/HintX.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>
#include <utility>

namespace {

// The position in this table is the value stored in a node's MM, from 0 for the first line to 10
// for the last. Moving or inserting a line would change the meaning of the nodes already set, and
// a longer table also needs the limit of 10 in SetupNode raised.
const char *const MMGroups[] = {
    "Без ограничений мобильности",
    "M1",
    "M2",
    "M3",
    "M4",
    "Дети дошкольного возраста (здания детских дошкольных образовательных учреждений)",
    "Дети с ограниченными возможностями (специализированные дома инвалидов)",
    "Люди трудоспособного возраста стационары больниц)",
    "Престарелые люди специализированные дома престарелых)",
    "Слепые и слабовидящие люди(специализированные дома инвалидов)",
    "Глухие и слабослышащие люди (специализированные дома инвалидов)",
};

// Shown for persons and area when the node is no entrance. AcceptSingle does not read those two
// fields for such a node, so the dash is not refused as a wrong number.
const QString Dash = QStringLiteral("-");

// Person categories as the area list shows them: group and area, the area being the value.
QStandardItemModel *CategoryModel(QObject *AParent)
{
    // Each row carries the category's id in column 0 under Qt::UserRole. ShowCategoryHint reads it
    // there, so the hint does not depend on the order of the rows.
    auto *model = new QStandardItemModel(AParent);
    model->setHorizontalHeaderLabels({QStringLiteral("Группа"), QStringLiteral("S")});
    for (const TPersonCategory &c : TdmDataModule::Instance().Categories()) {
        auto *age = new QStandardItem(c.Age);
        age->setData(c.id, Qt::UserRole);
        model->appendRow({age, new QStandardItem(FloatToStr(c.S))});
    }
    return model;
}

} // namespace

TFuzel::TFuzel(QWidget *AParent) : QDialog(AParent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowOpacity(230.0 / 255.0);
    setWindowTitle(QStringLiteral("Узел"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);
    auto *form = new QFormLayout;
    auto *numberRow = new QHBoxLayout;
    EditNumber = new QLineEdit(this);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(QStringLiteral("Номер по умолчанию"));
    numberRow->addWidget(EditNumber, 1);
    numberRow->addWidget(SpeedButton1);
    form->addRow(QStringLiteral("Узел №"), numberRow);
    // The floors of the network are known once a node is set up.
    EditEtag = new TNumberEdit(TNumberRange(1, 255, TLowerBound::Included, true), this);
    form->addRow(QStringLiteral("Этаж №"), EditEtag);
    // Every key is taken as typed: "-1" or "1e308" is refused by name, never read as another number.
    EditH = new TNumberEdit(TEntranceInputs::Persons, this);
    form->addRow(QStringLiteral("Количество человек:"), EditH);
    EditPlCh = new QComboBox(this);
    EditPlCh->setEditable(true);
    // Enter in an editable combo would otherwise add the typed text as a new row, and such a row
    // has no category id for the hint.
    EditPlCh->setInsertPolicy(QComboBox::NoInsert);
    SetNumberFieldRange(EditPlCh, TEntranceInputs::Plch);
    FList = new QTableView(EditPlCh);
    FList->verticalHeader()->hide();
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without tracking, Qt sends mouse moves only while a button is held, and eventFilter would
    // not see the pointer pass over the rows.
    FList->setMouseTracking(true);
    FList->viewport()->setMouseTracking(true);
    FList->viewport()->installEventFilter(this);
    EditPlCh->setModel(CategoryModel(EditPlCh));
    EditPlCh->setView(FList);
    // Column 1 is the area, so picking a row puts the number into the edit line and not the name
    // of the group.
    EditPlCh->setModelColumn(1);
    EditPlCh->setMaxVisibleItems(35);
    FList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Widths can be set only now: the header has no columns to size until the view has received
    // the model.
    FList->setColumnWidth(0, 250);
    FList->setColumnWidth(1, 30);
    // Setting a model selects its first row; this clears it, so that no category looks chosen
    // before a node is set up.
    EditPlCh->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Средняя площадь горизонталь-\nной проекции человека, м²:"), EditPlCh);
    CBMM = new QComboBox(this);
    for (const char *g : MMGroups)
        CBMM->addItem(QString::fromUtf8(g));
    CBMM->setMaxVisibleItems(12);
    // The list is as wide as its longest group.
    int widest = 0;
    for (int i = 0; i < CBMM->count(); ++i)
        widest = std::max(widest, CBMM->fontMetrics().horizontalAdvance(CBMM->itemText(i)) + 8);
    // Room for a scroll bar is added only when one is needed. With 11 groups and 12 visible rows
    // nothing is added; a 13th group would bring it in.
    if (CBMM->count() > CBMM->maxVisibleItems())
        widest += QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    CBMM->view()->setMinimumWidth(widest);
    form->addRow(QStringLiteral("Группа маломобильности:"), CBMM);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setText(QStringLiteral("Принять"));
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setText(QStringLiteral("Отменить"));
    buttons->addStretch();
    buttons->addWidget(SpeedButton3);
    buttons->addWidget(SpeedButton2);
    layout->addLayout(buttons);

    FHint = new TIconHintX(this);
    FTimer = new QTimer(this);
    FTimer->setInterval(300);
    connect(FTimer, &QTimer::timeout, this, &TFuzel::HintTick);
    // Changes the text only; the node gets the number when the editor is accepted.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { EditNumber->setText(DefaultNodeNumber()); });
    // Accept returns false after a refused field, and the window then stays open with everything
    // typed still in it.
    connect(SpeedButton3, &QToolButton::clicked, this, [this] {
        if (Accept())
            accept();
    });
    connect(SpeedButton2, &QToolButton::clicked, this, &QDialog::reject);
}

TFuzel::~TFuzel() = default;

// Puts the window 5 px up and left of the cursor, then pulls it 50 px inside the main window
// wherever it passes an edge. With the left edge at 100 and the cursor at 102, the window would
// start at 97 and is moved to 150. Right and bottom are tested last, so they win when the window
// is too large for both sides. Without a parent there are no bounds and the position stays as it
// is.
void TFuzel::GoToCursor()
{
    QRect r(QCursor::pos() - QPoint(5, 5), sizeHint().expandedTo(size()));
    const QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect bounds = main ? main->frameGeometry() : QRect();
    if (bounds.isValid()) {
        if (r.left() < bounds.left())
            r.moveLeft(bounds.left() + 50);
        if (r.top() < bounds.top())
            r.moveTop(bounds.top() + 50);
        if (r.right() > bounds.right())
            r.moveLeft(bounds.right() - r.width() - 50);
        if (r.bottom() > bounds.bottom())
            r.moveTop(bounds.bottom() - r.height() - 50);
    }
    move(r.topLeft());
}

void TFuzel::SetEntranceFields(bool AEnabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{EditH, EditPlCh, CBMM})
        w->setEnabled(AEnabled);
}

void TFuzel::SetupNode(TPipeLine *AHollant, int n)
{
    PL = AHollant;
    FNode = n;
    FIsMultiNodes = false;
    const TNode &node = PL->Node[n];
    findChild<QLabel *>(QStringLiteral("title"))->setText(QStringLiteral("Узел №") + PL->GetNodeNumString(n));
    setWindowTitle(QStringLiteral("Узел №") + PL->GetNodeNumString(n));
    // The upper limit is the network's own floor count; std::max keeps the range valid, as 1 to 1,
    // if that count is 0.
    EditEtag->SetRange(TNumberRange(1, std::max(1, int(PL->etag_num)), TLowerBound::Included, true));
    EditEtag->setText(QString::number(node.etag));
    EditNumber->setText(node.number);
    EditNumber->setEnabled(true);
    EditEtag->setEnabled(true);
    const bool enter = node._type == ntEnter;
    SetEntranceFields(enter);
    if (enter) {
        EditH->setText(QString::number(node.H));
        EditPlCh->setEditText(FloatToStr(node.Plch));
        // A stored group beyond the table selects nothing, and AcceptSingle then leaves the node's
        // MM alone.
        CBMM->setCurrentIndex(node.MM <= 10 ? node.MM : -1);
    } else {
        EditH->setText(Dash);
        EditPlCh->setEditText(Dash);
        CBMM->setCurrentIndex(-1);
    }
    // Has to come last: a snapshot taken before the fields are filled would make an untouched form
    // count as changed.
    TakeBackups();
}

// A blank field here means that each node keeps its own value. Persons therefore start blank,
// while area and group are filled only when all selected entrances agree. With areas 0.1, 0.1 and
// 0.125 the area stays blank, and accepting with 20 persons typed changes H alone.
void TFuzel::SetupSelectedNodes(TPipeLine *AHollant)
{
    PL = AHollant;
    FNode = 0;
    FIsMultiNodes = true;
    QStringList labels;
    for (int i = 1; i <= PL->GetNodeSize(); ++i)
        if (PL->Node[i].select && PL->Node[i]._type == ntEnter)
            labels << PL->GetNodeNumString(i);
    const QString caption = QStringLiteral("Изменение входных узлов: ") + labels.join(QStringLiteral(", "));
    setWindowTitle(caption);
    findChild<QLabel *>(QStringLiteral("title"))->setText(caption);
    EditNumber->clear();
    EditEtag->clear();
    EditH->clear();
    EditNumber->setEnabled(false);
    EditEtag->setEnabled(false);
    SetEntranceFields(true);
    EditPlCh->setEditText(
        PL->IsSelectedEnterNodesPlChEqual() ? FloatToStr(PL->GetFirstSelectedEnterNodesPlCh()) : QString());
    CBMM->setCurrentIndex(PL->IsSelectedEnterNodesMMEqual() ? PL->GetFirstSelectedEnterNodesMM() : -1);
    TakeBackups();
}

// Keeps texts, not values, so retyping 0.1 as 0.10 counts as a change and Esc will ask.
void TFuzel::TakeBackups()
{
    FEditPlChBackup = EditPlCh->currentText();
    FEditHBackup = EditH->text();
    FCBMMBackup = CBMM->currentText();
    FEditNumberBackup = EditNumber->text();
    FEditEtagBackup = EditEtag->text();
}

bool TFuzel::IsChanged() const
{
    return FEditPlChBackup != EditPlCh->currentText() || FEditHBackup != EditH->text() ||
           FCBMMBackup != CBMM->currentText() || FEditNumberBackup != EditNumber->text() ||
           FEditEtagBackup != EditEtag->text();
}

bool TFuzel::par_uz(TPipeLine *AHollant, int n)
{
    if (!AHollant || !AHollant->IsValidNode(n))
        return false;
    SetupNode(AHollant, n);
    GoToCursor();
    return UserPrompts().RunModal(*this) == QDialog::Accepted;
}

// The form lives on the stack for this one call, whereas par_uz reuses the object it is called on
// and fills it anew each time.
bool TFuzel::EditSelectedNodes(TPipeLine *AHollant, QWidget *AParent)
{
    if (!AHollant)
        return false;
    TFuzel form(AParent);
    form.SetupSelectedNodes(AHollant);
    form.GoToCursor();
    return UserPrompts().RunModal(form) == QDialog::Accepted;
}

void TFuzel::Refuse(QWidget *AField, const QString &AText)
{
    UserPrompts().Message(this, TPromptIcon::Warning, QString(), AText);
    // Focus is set after the message has closed, so the user lands in the field to correct.
    AField->setFocus();
}

namespace {
const QString PersonsNotNumber = QStringLiteral("Некорректное значение для поля Количество человек");
const QString PersonsNegative = QStringLiteral("Нельзя вводить отрицательное значение количества человек");
const QString AreaNotNumber =
    QStringLiteral("Некорректное значение для поля Средняя площадь горизонтальной проекции человека");
const QString AreaNegative =
    QStringLiteral("Нельзя вводить отрицательную площадь горизонтальной проекции человека");
} // namespace

// Tests go from blank to not a number, negative and out of range, and the first that fails picks
// the message. AValue is written only together with TRead::Value, so callers must look at the
// result before using it.
TFuzel::TRead TFuzel::ReadEntranceField(QWidget *AField, const TInputField &AInput, const QString &ANotNumber,
                                        const QString &ANegative, bool AMayBeBlank, double &AValue)
{
    const QString text = NumberFieldText(AField);
    if (text.isEmpty() && AMayBeBlank)
        return TRead::Blank;
    double v = 0;
    // Blank text is no number: it is never stored as 0 people or 0 m².
    if (!ReadNumberField(text, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), v)) {
        Refuse(AField, ANotNumber);
        return TRead::Refused;
    }
    if (v < 0) {
        Refuse(AField, ANegative);
        return TRead::Refused;
    }
    if (!AInput.Range.Holds(v)) {
        Refuse(AField, AInput.Refusal());
        return TRead::Refused;
    }
    AValue = v;
    return TRead::Value;
}

bool TFuzel::Accept()
{
    if (!PL)
        return false;
    return FIsMultiNodes ? AcceptMulti() : AcceptSingle();
}

bool TFuzel::AcceptSingle()
{
    TNode &node = PL->Node[FNode];
    const bool enter = node._type == ntEnter;
    double persons = 0;
    double area = 0;
    // Everything is checked first: a refused field leaves the node as it was.
    if (enter && (ReadEntranceField(EditH, TEntranceInputs::Persons, PersonsNotNumber, PersonsNegative, false,
                                    persons) != TRead::Value ||
                  ReadEntranceField(EditPlCh, TEntranceInputs::Plch, AreaNotNumber, AreaNegative, false,
                                    area) != TRead::Value))
        return false;
    int floor = 0;
    const int floors = PL->etag_num;
    if (!ReadWholeNumberField(EditEtag->text(), 1, floors, floor)) {
        Refuse(EditEtag,
               QStringLiteral("Ошибка при указании этажа. Укажите значение от 1 до %1.").arg(floors));
        return false;
    }
    if (enter) {
        node.H = int(persons);
        node.Plch = area;
        // Index -1 means no group is chosen, and the node keeps the one it has.
        if (CBMM->currentIndex() >= 0)
            node.MM = static_cast<quint8>(CBMM->currentIndex());
    }
    node.etag = static_cast<quint8>(floor);
    node.number = EditNumber->text();
    return true;
}

bool TFuzel::AcceptMulti()
{
    double area = 0;
    // Both fields are read before the loop starts; a refusal of the second one inside the loop
    // could leave some entrances changed and others not.
    const TRead areaRead =
        ReadEntranceField(EditPlCh, TEntranceInputs::Plch, AreaNotNumber, AreaNegative, true, area);
    if (areaRead == TRead::Refused)
        return false;
    double persons = 0;
    const TRead personsRead =
        ReadEntranceField(EditH, TEntranceInputs::Persons, PersonsNotNumber, PersonsNegative, true, persons);
    if (personsRead == TRead::Refused)
        return false;
    for (int i = 1; i <= PL->GetNodeSize(); ++i) {
        TNode &node = PL->Node[i];
        if (!node.select || node._type != ntEnter)
            continue;
        // A blank field came back as TRead::Blank, and its variable still holds the initial 0,
        // which must not reach the nodes.
        if (personsRead == TRead::Value)
            node.H = int(persons);
        if (areaRead == TRead::Value)
            node.Plch = area;
        if (CBMM->currentIndex() >= 0)
            node.MM = static_cast<quint8>(CBMM->currentIndex());
    }
    return true;
}

// Yes goes through Accept, so a refused field keeps the window open; No drops the input; Cancel
// matches neither branch and returns to editing.
void TFuzel::EscapePressed()
{
    if (!IsChanged())
        return reject();
    const auto answer = UserPrompts().Question(this, TPromptIcon::Question, QStringLiteral("Параметры узла"),
                                               QStringLiteral("Значения были изменены.\r\nСохранить?"),
                                               pbYes | pbNo | pbCancel, pbNone);
    if (answer == pbYes) {
        if (Accept())
            accept();
    } else if (answer == pbNo) {
        reject();
    }
}

void TFuzel::keyPressEvent(QKeyEvent *AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_Escape:
        // Must not reach QDialog::keyPressEvent, which would reject at once and lose the input
        // without a question.
        return EscapePressed();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Accept())
            accept();
        return;
    default:
        QDialog::keyPressEvent(AEvent);
    }
}

void TFuzel::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    FTimer->start();
    // Focus goes to the first field worth typing in: persons for entrances, the floor for other
    // nodes, whose persons field is disabled.
    if (FIsMultiNodes || (PL && PL->IsValidNode(FNode) && PL->Node[FNode]._type == ntEnter))
        EditH->setFocus();
    else
        EditEtag->setFocus();
}

bool TFuzel::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FList->viewport() && AEvent->type() == QEvent::MouseMove) {
        auto *e = static_cast<QMouseEvent *>(AEvent);
        const QModelIndex index = FList->indexAt(e->position().toPoint());
        if (index.isValid())
            ShowCategoryHint(e->globalPosition().toPoint(), index.row());
    }
    // The move is passed on, not consumed, so the list goes on highlighting the row under the
    // pointer.
    return QDialog::eventFilter(AWatched, AEvent);
}

void TFuzel::ShowCategoryHint(const QPoint &AGlobal, int ARow)
{
    // The cast relies on EditPlCh keeping the model built by CategoryModel; another model type
    // would break it.
    const auto *model = static_cast<const QStandardItemModel *>(EditPlCh->model());
    const int id = model->item(ARow, 0)->data(Qt::UserRole).toInt();
    const TdmDataModule &dm = TdmDataModule::Instance();
    const QString path = TdmDataModule::MMImagePath(dm.GetMMImageIndex(id));
    FHint->SetImage(path.isEmpty() ? QPixmap() : QIcon(path).pixmap(32, 32));
    // The 25 px shift keeps the hint from lying under the pointer and covering the row it
    // describes.
    FHint->ActivateHint(AGlobal + QPoint(25, 0), dm.GetMMRow(id));
    FTimer->start();
}

// The filter sees moves inside the list only, not the pointer leaving it or the list closing. So
// the timer checks every 300 ms and stops once it has hidden the hint; ShowCategoryHint starts it
// again.
void TFuzel::HintTick()
{
    if (!FHint->isVisible())
        return;
    const bool overList = FList->isVisible() && FList->viewport()->rect().contains(
                                                    FList->viewport()->mapFromGlobal(QCursor::pos()));
    if (!overList) {
        FHint->hide();
        FTimer->stop();
    }
}

// The window has no title bar: it is dragged by its body.
void TFuzel::mousePressEvent(QMouseEvent *AEvent)
{
    // Keeps the grip point relative to the window corner. With the window at (200, 100) and a
    // press at (230, 120) it is (30, 20), and a move to (330, 170) puts the corner at (300, 150).
    if (AEvent->button() == Qt::LeftButton)
        FDragStart = AEvent->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(AEvent);
}

void TFuzel::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (AEvent->buttons() & Qt::LeftButton)
        move(AEvent->globalPosition().toPoint() - FDragStart);
    QDialog::mouseMoveEvent(AEvent);
}
