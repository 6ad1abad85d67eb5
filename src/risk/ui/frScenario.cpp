/*
 * Shows and edits one scenario on five tabs: description, calculation results, risks, groups and
 * report contents. SetScenario only attaches the scenario, Load fills the widgets from it and Save
 * copies them back. On the results tab TCalcPointModel holds a copy of the calculation points; an
 * accepted edit goes through WriteBack into the scenario's own list, and the risk frame is then
 * given the new figures. FIsLoading, FIsCalc and the model's Loading flag keep the program's own
 * updates from being taken for user edits. TScenarioFrameList passes class changes on to its
 * pages.
 */
#include "risk/ui/frScenario.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "base/ui/DlgUtils.h"
#include "base/ui/NumberField.h"
#include "base/ui/NumberSpinBox.h"
#include "fire/XqReport.h"
#include "fire/ui/u_XQ_Proc.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "risk/uGReportSerializer.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"
#include "risk/ui/FrameRisks.h"
#include "risk/ui/fRiskPickers.h"
#include "risk/ui/fScenarioReportParams.h"
#include "risk/ui/fTableResultItem.h"
#include "risk/ui/frGroupListEditor.h"
#include "risk/ui/frPromRisks.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

namespace {

// The position of a title is its column number in TCalcPointModel, so a column added or moved in
// the enum needs the same change here. Load asserts that the size matches kColumnCount and that
// columns 5 and 8 are still the two evacuation times whose titles it replaces.
const QStringList &CalcPointTitles()
{
    static const QStringList titles = {QStringLiteral("Номер"),
                                       QStringLiteral("В очаге"),
                                       QStringLiteral("Время начала эвакуации по очагу"),
                                       QStringLiteral("Id"),
                                       QStringLiteral("Время скопления, мин"),
                                       QStringLiteral("Время эвакуации, мин"),
                                       QStringLiteral("Время блокировки, мин"),
                                       QStringLiteral("Необходимое время, мин"),
                                       QStringLiteral("Время начала эвакуации, мин"),
                                       QStringLiteral("Вероятность эвакуации"),
                                       QStringLiteral("Количество неэвак. людей расчетное"),
                                       QStringLiteral("Количество неэвак. людей пользовательское"),
                                       QStringLiteral("Условие"),
                                       QStringLiteral("Количество людей"),
                                       QStringLiteral("Вероятность эвакуации по эвакуационным путям"),
                                       QStringLiteral("Помещение")};
    return titles;
}

void SetStateLabel(QLabel *ALabel, bool ACalculated)
{
    ALabel->setText(ACalculated ? QStringLiteral("Рассчитан") : QStringLiteral("Не рассчитан"));
    ALabel->setStyleSheet(ACalculated ? QStringLiteral("color: green") : QStringLiteral("color: red"));
}

// Needs at least one item, because the height limit is measured from row 0.
QListWidget *NewCheckList(const QStringList &AItems, QWidget *AParent)
{
    auto *list = new QListWidget(AParent);
    for (const QString &text : AItems) {
        // Giving the list as parent both appends the item and hands its ownership to the list.
        auto *item = new QListWidgetItem(text, list);
        // Without the selectable flag a row can be ticked but not highlighted.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Leaves room for one row more than there are items, plus 6 pixels for the frame. Four items
    // with 18-pixel rows give 18 * 5 + 6 = 96.
    list->setMaximumHeight(list->sizeHintForRow(0) * (int(AItems.size()) + 1) + 6);
    return list;
}

// The row number is cast straight to the enum, so the items must have been added in the order of
// the enum's values. Setting a state emits itemChanged, which is why Load calls this with
// FIsLoading raised.
template <typename E> void LoadCheckList(QListWidget *AList, const TSmallSet<E> &ASet)
{
    for (int i = 0; i < AList->count(); ++i)
        AList->item(i)->setCheckState(ASet.Included(E(i)) ? Qt::Checked : Qt::Unchecked);
}

// Rebuilds the set from nothing, so a box the user cleared drops out of it. It uses the same
// row-to-enum cast as LoadCheckList, and the two must stay in step.
template <typename E> void SaveCheckList(const QListWidget *AList, TSmallSet<E> &ASet)
{
    ASet.Clear();
    for (int i = 0; i < AList->count(); ++i)
        if (AList->item(i)->checkState() == Qt::Checked)
            ASet.Include(E(i));
}

} // namespace

// ---- TCalcPointModel -------------------------------------------------------------------------------

TCalcPointModel::TCalcPointModel(QObject *AParent) : QAbstractTableModel(AParent), Titles(CalcPointTitles())
{
}

// Replaces all rows inside a model reset. The views drop their current index and any open editor
// on a reset, so the caller has to put the current cell back, as RefreshCalcPointGrid does.
void TCalcPointModel::SetRows(QVector<TCalcPointRow> ARows)
{
    beginResetModel();
    Rows = std::move(ARows);
    endResetModel();
}

// Announces the whole row and not just the edited cell, because one edit can change the text and
// colours of its neighbours: a new user count, for instance, also changes the background of the
// calculated count.
void TCalcPointModel::RowChanged(int ARow)
{
    emit dataChanged(index(ARow, 0), index(ARow, kColumnCount - 1));
}

// A valid parent means a cell, and cells of a table have no children, so the answer there must be
// 0.
int TCalcPointModel::rowCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : int(Rows.size());
}

int TCalcPointModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : kColumnCount;
}

// An invalid colour means "no special background", and the delegate then keeps the default one.
// Both count cells turn pink when the calculated and the user's numbers differ, say 3 and 0. The
// name cell turns orange for the point whose Id equals MinIndex.
QColor TCalcPointModel::CellBackground(int ARow, int AColumn) const
{
    if (ARow < 0 || ARow >= Rows.size())
        return {};
    const TCalcPointRow &row = Rows[ARow];
    if ((AColumn == colNeevacCount || AColumn == colNeevacCountByUser) &&
        row.NeevacCount != row.NeevacCountByUser)
        return QColor(255, 182, 193);
    if (AColumn == colName && row.Id == MinIndex)
        return QColor(255, 165, 0);
    return {};
}

// Red marks a condition that does not hold. RefreshCalcPointGrid also leaves IsCondition false
// while the times are not calculated, so such rows are red as well.
QColor TCalcPointModel::CellTextColor(int ARow, int AColumn) const
{
    if (AColumn == colCondition && ARow >= 0 && ARow < Rows.size() && !Rows[ARow].IsCondition)
        return Qt::red;
    return {};
}

QVariant TCalcPointModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= Rows.size())
        return {};
    const TCalcPointRow &row = Rows[AIndex.row()];
    const int column = AIndex.column();
    // These two columns answer only for the check state. Returning nothing for the display role
    // keeps the words "true" or "false" from appearing beside the box.
    if (column == colIsOchag || column == colChecked) {
        if (ARole != Qt::CheckStateRole)
            return {};
        return (column == colIsOchag ? row.IsOchag : row.Checked) ? Qt::Checked : Qt::Unchecked;
    }
    // Display and edit roles share the values below, so an editor opens with exactly the text the
    // cell shows.
    if (ARole != Qt::DisplayRole && ARole != Qt::EditRole)
        return {};
    switch (column) {
    case colName:
        return row.Name;
    case colId:
        return row.Id;
    case colVrSk:
        return FloatToShortStr(row.VrSk);
    // A time that has not been calculated is shown as words, so that a stored number is not read
    // as a result. The two blocking columns depend on the blocking flag alone.
    case colFactEvacTime:
        return row.EvacTimeCalculated ? FloatToShortStr(row.FactEvacTime) : NotCalculatedText();
    case colBlockTime:
        return row.BlockTimeCalculated ? FloatToShortStr(row.BlockTime) : NotCalculatedText();
    case colBlockTime08:
        return row.BlockTimeCalculated ? FloatToShortStr(row.BlockTime08) : NotCalculatedText();
    case colStartEvacTime:
        return FloatToShortStr(row.StartEvacTime);
    // The probability is derived from both times, so one missing time is enough to show the text
    // instead of a number. The calculated count and the Pep column follow the same rule.
    case colProbabilityOfEvacuation:
        if (!row.BlockTimeCalculated || !row.EvacTimeCalculated)
            return NotCalculatedText();
        return FloatToShortStr(row.ProbabilityOfEvacuation);
    case colNeevacCount:
        if (!row.BlockTimeCalculated || !row.EvacTimeCalculated)
            return NotCalculatedText();
        return row.NeevacCount;
    case colNeevacCountByUser:
        return row.NeevacCountByUser;
    case colCondition:
        return row.Condition;
    case colPersoncount:
        return row.Personcount;
    case colPep:
        if (!row.BlockTimeCalculated || !row.EvacTimeCalculated)
            return NotCalculatedText();
        return FloatToShortStr(row.Pep);
    case colRoomName:
        return row.RoomName;
    default:
        return {};
    }
}

// Only three columns accept input: the tick in colChecked and the text in colVrSk and
// colNeevacCountByUser. The colIsOchag box is drawn but cannot be toggled. A column made editable
// here also needs its own case in setData, which refuses the others.
Qt::ItemFlags TCalcPointModel::flags(const QModelIndex &AIndex) const
{
    if (!AIndex.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (AIndex.column()) {
    case colChecked:
        return base | Qt::ItemIsUserCheckable;
    case colVrSk:
    case colNeevacCountByUser:
        return base | Qt::ItemIsEditable;
    default:
        return base;
    }
}

// Takes an edit into the row copy and then reports it through a callback; the scenario itself is
// changed later, in WriteBack. A false result means nothing was stored and the cell keeps its old
// value. While Loading is set, edits are refused because the rows are about to be replaced.
bool TCalcPointModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
    if (Loading || !AIndex.isValid() || AIndex.row() >= Rows.size())
        return false;
    TCalcPointRow &row = Rows[AIndex.row()];
    switch (AIndex.column()) {
    // A tick is reported through OnCheckEdit, not OnPost, because writing it back refills the
    // whole table. That reset must not happen while the view is still inside this call, so the
    // frame defers it with a timer.
    case colChecked: {
        if (ARole != Qt::CheckStateRole)
            return false;
        row.Checked = AValue.toInt() == Qt::Checked;
        RowChanged(AIndex.row());
        if (OnCheckEdit)
            OnCheckEdit(AIndex.row());
        return true;
    }
    case colVrSk: {
        if (ARole != Qt::EditRole)
            return false;
        double value = 0;
        if (!RiskParseFloat(nullptr, AValue.toString(), Titles[colVrSk], value))
            return false;
        // Zero is accepted, and only values below it are refused. The check comes before the
        // assignment, so a refused number never reaches the row.
        if (value < 0) {
            UserPrompts().Message(
                nullptr, TPromptIcon::Information, QString(),
                QStringLiteral("«%1»: значение не может быть отрицательным.").arg(Titles[colVrSk]));
            return false;
        }
        row.VrSk = value;
        break;
    }
    case colNeevacCountByUser: {
        if (ARole != Qt::EditRole)
            return false;
        int value = 0;
        if (!RiskParseInt(nullptr, AValue.toString(), Titles[colNeevacCountByUser], value))
            return false;
        if (value < 0) {
            UserPrompts().Message(nullptr, TPromptIcon::Information, QString(),
                                  QStringLiteral("«%1»: значение не может быть отрицательным.")
                                      .arg(Titles[colNeevacCountByUser]));
            return false;
        }
        row.NeevacCountByUser = value;
        break;
    }
    default:
        return false;
    }
    // The row is complete and announced before OnPost runs, since WriteBack reads it from Rows and
    // may announce it again with recalculated values.
    RowChanged(AIndex.row());
    if (OnPost)
        OnPost(AIndex.row());
    return true;
}

QVariant TCalcPointModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole && ASection >= 0 &&
        ASection < Titles.size())
        return Titles[ASection];
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
}

// Colours come from the model's two colour methods instead of the background and foreground roles
// of data(). With another model between the view and TCalcPointModel, such as a proxy, the cast
// gives null and the cells are painted in the default way.
void TCalcPointDelegate::initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const
{
    QStyledItemDelegate::initStyleOption(AOption, AIndex);
    const auto *model = qobject_cast<const TCalcPointModel *>(AIndex.model());
    if (!model)
        return;
    const QColor back = model->CellBackground(AIndex.row(), AIndex.column());
    if (back.isValid())
        AOption->backgroundBrush = back;
    const QColor text = model->CellTextColor(AIndex.row(), AIndex.column());
    if (text.isValid())
        AOption->palette.setColor(QPalette::Text, text);
}

// ---- TScenarioFrame --------------------------------------------------------------------------------

TScenarioFrame::TScenarioFrame(QWidget *AParent)
    : QWidget(AParent), FRisksFrame(std::make_unique<TRisksFrameWrapper>())
{
    pcMain = new QTabWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcMain);
    tsFireField = new QWidget;
    tsResults = new QWidget;
    tsRisks = new QWidget;
    new QVBoxLayout(tsRisks);
    tsGroup = new QWidget;
    tsReportParams = new QWidget;
    new QVBoxLayout(tsReportParams);
    pcMain->addTab(tsFireField, QStringLiteral("Описание"));
    pcMain->addTab(tsResults, QStringLiteral("Результаты расчетов"));
    pcMain->addTab(tsRisks, QStringLiteral("Расчет рисков"));
    pcMain->addTab(tsGroup, QStringLiteral("Группы"));
    pcMain->addTab(tsReportParams, QStringLiteral("Состав отчета ОФП"));
    BuildDescriptionTab();
    BuildResultsTab();
    frGroupList = new TGroupListEditorFrame(tsGroup);
    auto *groupLayout = new QVBoxLayout(tsGroup);
    groupLayout->addWidget(frGroupList);

    // A tick is written back one millisecond after the click, when control has returned to the
    // event loop and the model may be reset. PostPendingEdit does the work.
    tmrPost = new QTimer(this);
    tmrPost->setSingleShot(true);
    tmrPost->setInterval(1);
    connect(tmrPost, &QTimer::timeout, this, &TScenarioFrame::PostPendingEdit);

    pcMain->setCurrentWidget(tsResults);
    // Pages are brought up to date when the user comes to them. Until SetScenario has been called
    // there is nothing to show, and RefreshActivePage uses the scenario without testing it, so the
    // test is made here.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        if (FScenario)
            RefreshActivePage();
    });
}

TScenarioFrame::~TScenarioFrame() = default;

void TScenarioFrame::BuildDescriptionTab()
{
    auto *layout = new QVBoxLayout(tsFireField);
    layout->addWidget(new QLabel(QStringLiteral("Описание и месторасположение очага пожара:"), tsFireField));
    edtFireSite = new QLineEdit(tsFireField);
    layout->addWidget(edtFireSite);
    layout->addWidget(new QLabel(QStringLiteral("Расчетная область:"), tsFireField));
    auto *area = new QHBoxLayout;
    edCalcAreaStr = new QLineEdit(tsFireField);
    btnCalcAreaHint = new QPushButton(QStringLiteral("?"), tsFireField);
    btnCalcAreaHint->setToolTip(QStringLiteral("Подсказка"));
    area->addWidget(edCalcAreaStr, 1);
    area->addWidget(btnCalcAreaHint);
    layout->addLayout(area);

    layout->addWidget(new QLabel(QStringLiteral("Примем заблокированными:"), tsFireField));
    // The order of these texts must follow the enum, because LoadCheckList and SaveCheckList turn
    // the row number into the value. The danger list below is bound by the same rule.
    clbBlock = NewCheckList({EvacBlockText(ebExitFrom), EvacBlockText(ebExitNear),
                             EvacBlockText(ebManyExitNear), EvacBlockText(ebStairWayNear)},
                            tsFireField);
    layout->addWidget(clbBlock);
    auto *blockOther = new QFormLayout;
    edAcceptBlockedOther = new QLineEdit(tsFireField);
    blockOther->addRow(QStringLiteral("Другой вариант:"), edAcceptBlockedOther);
    layout->addLayout(blockOther);

    layout->addWidget(new QLabel(
        QStringLiteral("Данный сценарий является одним из самых опасных, так как расположен в помещении:"),
        tsFireField));
    clbFireDanger = NewCheckList(
        {FireDangerText(fdSmall), FireDangerText(fdEvac), FireDangerText(fdMass), FireDangerText(fdBigLoad)},
        tsFireField);
    layout->addWidget(clbFireDanger);
    auto *dangerOther = new QFormLayout;
    edFireDangerOther = new QLineEdit(tsFireField);
    dangerOther->addRow(QStringLiteral("Другой вариант:"), edFireDangerOther);
    layout->addLayout(dangerOther);

    layout->addWidget(new QLabel(QStringLiteral("Описание эвакуационного сценария:"), tsFireField));
    memEvacDescription = new QPlainTextEdit(tsFireField);
    layout->addWidget(memEvacDescription);
    layout->addWidget(new QLabel(QStringLiteral("Дополнительные условия:"), tsFireField));
    memEvacCond = new QPlainTextEdit(tsFireField);
    layout->addWidget(memEvacCond);
    auto *rtfRow = new QHBoxLayout;
    rtfRow->addWidget(
        new QLabel(QStringLiteral("Описание основных параметров эвакуационных путей и выходов:"),
                   tsFireField),
        1);
    btnEvacDescriptionRtf = new QPushButton(QStringLiteral("Изменить"), tsFireField);
    rtfRow->addWidget(btnEvacDescriptionRtf);
    layout->addLayout(rtfRow);

    // Edits on this tab only mark the scenario as changed; their values stay in the widgets until
    // Save. These signals also fire when Load fills the fields, and Changed ignores them then.
    for (QLineEdit *edit : {edtFireSite, edCalcAreaStr, edAcceptBlockedOther, edFireDangerOther})
        connect(edit, &QLineEdit::textChanged, this, &TScenarioFrame::Changed);
    for (QPlainTextEdit *memo : {memEvacDescription, memEvacCond})
        connect(memo, &QPlainTextEdit::textChanged, this, &TScenarioFrame::Changed);
    for (QListWidget *list : {clbBlock, clbFireDanger})
        connect(list, &QListWidget::itemChanged, this, &TScenarioFrame::Changed);
    connect(btnCalcAreaHint, &QPushButton::clicked, this, [this] {
        MemoMessageDlg(
            this, QStringLiteral("Подсказка"),
            QStringLiteral("Описать расчетную область (помещения или системы помещений, учитываемых при "
                           "расчете элементов внутренней структуры помещений, состояние проемов)."),
            QStringLiteral("ОК"));
    });
    connect(btnEvacDescriptionRtf, &QPushButton::clicked, this, &TScenarioFrame::EditEvacDescriptionRtf);
}

void TScenarioFrame::BuildResultsTab()
{
    auto *layout = new QVBoxLayout(tsResults);
    layout->addWidget(new QLabel(QStringLiteral("Расчетные точки:"), tsResults));
    mdCalcPoint = new TCalcPointModel(this);
    grdCalcPoint = new QTableView(tsResults);
    grdCalcPoint->setModel(mdCalcPoint);
    grdCalcPoint->setItemDelegate(new TCalcPointDelegate(grdCalcPoint));
    grdCalcPoint->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCalcPoint->setSelectionMode(QAbstractItemView::SingleSelection);
    // The Id column holds the index of the point in the scenario's list. It is needed for writing
    // back but means nothing to the user.
    grdCalcPoint->setColumnHidden(TCalcPointModel::colId, true);
    // Four lines of the wrapped titles.
    grdCalcPoint->horizontalHeader()->setFixedHeight(4 * grdCalcPoint->fontMetrics().height() + 6);
    grdCalcPoint->horizontalHeader()->setDefaultSectionSize(110);
    grdCalcPoint->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    grdCalcPoint->verticalHeader()->setDefaultSectionSize(17);
    grdCalcPoint->verticalHeader()->hide();
    layout->addWidget(grdCalcPoint, 1);
    // Text edits are written at once, as they normally update just their own row. Ticks are only
    // noted here and written from the timer, because they cause a full refill.
    mdCalcPoint->OnPost = [this](int ARow) { WriteBack(ARow); };
    mdCalcPoint->OnCheckEdit = [this](int ARow) {
        FPendingRow = ARow;
        tmrPost->start();
    };
    connect(grdCalcPoint, &QTableView::doubleClicked, this, &TScenarioFrame::GridDoubleClicked);

    auto *boxes = new QHBoxLayout;
    auto *evacBox = new QGroupBox(QStringLiteral("Результаты расчета эвакуации"), tsResults);
    auto *evac = new QVBoxLayout(evacBox);
    auto *evacRow = new QHBoxLayout;
    lblEvacState = new QLabel(evacBox);
    btnEvacReport = new QPushButton(QStringLiteral("Отчет по сценарию"), evacBox);
    btnEvacReport->setToolTip(QStringLiteral("Выберите файл с расчетом времени эвакуации"));
    chkEditEvac = new QCheckBox(evacBox);
    evacRow->addWidget(lblEvacState, 1);
    evacRow->addWidget(chkEditEvac);
    evacRow->addWidget(btnEvacReport);
    evac->addLayout(evacRow);
    pnlStartEvacTime = new QWidget(evacBox);
    auto *startRow = new QHBoxLayout(pnlStartEvacTime);
    startRow->setContentsMargins(0, 0, 0, 0);
    lblStartEvacTime = new QLabel(QStringLiteral("Время начала эвакуации, мин:"), pnlStartEvacTime);
    // Minutes up to a day; every key is taken as typed and refused by name when it is no time.
    edStartEvacTime = new TNumberEdit(TNumberRange(0, 1440), pnlStartEvacTime);
    edStartEvacTime->setText(QStringLiteral("0"));
    btnStartEvacTable = new QPushButton(QStringLiteral("..."), pnlStartEvacTime);
    btnStartEvacTable->setToolTip(QStringLiteral("Взять значение из таблицы"));
    startRow->addWidget(lblStartEvacTime);
    startRow->addWidget(edStartEvacTime, 1);
    startRow->addWidget(btnStartEvacTable);
    evac->addWidget(pnlStartEvacTime);
    boxes->addWidget(evacBox);

    auto *blockBox = new QGroupBox(QStringLiteral("Результаты расчета времени блокирования"), tsResults);
    auto *block = new QVBoxLayout(blockBox);
    auto *blockRow = new QHBoxLayout;
    lblBlockState = new QLabel(blockBox);
    btnBlockReport = new QPushButton(QStringLiteral("Отчет по сценарию"), blockBox);
    btnBlockReport->setToolTip(QStringLiteral("Выберите файл с расчетом времени блокирования"));
    chkEditBlock = new QCheckBox(blockBox);
    blockRow->addWidget(lblBlockState, 1);
    blockRow->addWidget(chkEditBlock);
    blockRow->addWidget(btnBlockReport);
    block->addLayout(blockRow);
    pnlFireSiteSquare = new QWidget(blockBox);
    auto *squareRow = new QHBoxLayout(pnlFireSiteSquare);
    squareRow->setContentsMargins(0, 0, 0, 0);
    squareRow->addWidget(
        new QLabel(QStringLiteral("Площадь помещения с очагом пожара, кв. м.:"), pnlFireSiteSquare));
    edtFireSiteSquare = new TNumberSpinBox(pnlFireSiteSquare);
    edtFireSiteSquare->setRange(0, 1E7);
    edtFireSiteSquare->setDecimals(2);
    edtFireSiteSquare->setToolTip(QStringLiteral(
        "Если значение в поле равно нулю, то оно подставляется автоматически при загрузке файла с "
        "расчетом времени блокирования. Можно менять вручную."));
    squareRow->addWidget(edtFireSiteSquare, 1);
    block->addWidget(pnlFireSiteSquare);
    boxes->addWidget(blockBox);
    layout->addLayout(boxes);

    // Blocking and evacuation times are never edited on this page.
    for (QCheckBox *box : {chkEditBlock, chkEditEvac}) {
        box->setChecked(false);
        box->setEnabled(false);
        box->hide();
    }
    connect(edStartEvacTime, &QLineEdit::textChanged, this, &TScenarioFrame::StartEvacTimeEdited);
    connect(btnStartEvacTable, &QPushButton::clicked, this, &TScenarioFrame::PickStartEvacTime);
    connect(edtFireSiteSquare, &QDoubleSpinBox::valueChanged, this, &TScenarioFrame::FireSiteSquareEdited);
    connect(btnEvacReport, &QPushButton::clicked, this, &TScenarioFrame::ShowEvacReport);
    connect(btnBlockReport, &QPushButton::clicked, this, &TScenarioFrame::ShowBlockReport);
}

// Does not touch the widgets of this page: Load must follow before they show the new scenario.
void TScenarioFrame::SetScenario(TScenario *AValue)
{
    FScenario = AValue;
    FRisksFrame->SetScenario(AValue);
}

void TScenarioFrame::Changed()
{
    if (!FIsLoading && FScenario)
        FScenario->Change();
}

bool TScenarioFrame::IsPromRisks() const
{
    return FScenario && FScenario->IsPromRisks();
}

bool TScenarioFrame::RiskIsActive() const
{
    return !IsPromRisks() && pcMain->currentWidget() == tsRisks;
}

// Fills the page from the attached scenario, which must have a fire model. The order matters: the
// fields come first, then the table, then the risk frame, and RefreshRiskParams comes after them
// because it reads the fire room area from its spin box and writes into the risk frame.
void TScenarioFrame::Load()
{
    QV_ASSERT(FScenario != nullptr && FScenario->FireModel() != nullptr, "frScenario: no scenario model");
    QV_ASSERT(mdCalcPoint->Titles.size() == TCalcPointModel::kColumnCount &&
                  TCalcPointModel::colFactEvacTime == 5 && TCalcPointModel::colStartEvacTime == 8,
              "frScenario: Несоответствие колонок в таблице результатов");
    FIsLoading = true;
    TFireModel *model = FScenario->FireModel();
    // Starts again from the plain titles, so that the two longer ones do not stay after a scenario
    // whose IsmModelNil() was false. The view picks up the new titles when RefreshCalcPointGrid
    // resets the model further down.
    mdCalcPoint->Titles = CalcPointTitles();
    if (!model->IsmModelNil()) {
        mdCalcPoint->Titles[TCalcPointModel::colFactEvacTime] =
            QStringLiteral("Время эвакуации (с учетом времени начала), мин");
        mdCalcPoint->Titles[TCalcPointModel::colStartEvacTime] =
            QStringLiteral("Время начала эвакуации (наименьшее), мин");
    }
    edtFireSite->setText(FScenario->FireSite);
    edCalcAreaStr->setText(FScenario->CalcAreaStr);
    LoadCheckList(clbBlock, FScenario->EvacBlockSet);
    edAcceptBlockedOther->setText(FScenario->AcceptBlockedOther);
    LoadCheckList(clbFireDanger, FScenario->FireDangerSet);
    edFireDangerOther->setText(FScenario->FireDangerOther);
    memEvacDescription->setPlainText(FScenario->ScenarioEvacDescription);
    memEvacCond->setPlainText(FScenario->ScenarioEvacCond);
    UpdateRtfButton();
    edtFireSiteSquare->setValue(double(FScenario->FireSiteSquare));
    RefreshCalcStates();
    // RefreshCalcPointGrid raises and lowers FIsLoading by itself, so it always ends with the flag
    // down. It has to be raised again afterwards; otherwise setting the start time below would
    // count as a user edit, overwrite the scenario's value with the shown text and mark the
    // scenario as changed.
    FIsLoading = false;
    RefreshCalcPointGrid(false);
    FIsLoading = true;
    FRisksFrame->RecreateFrameIfNeed(tsRisks, IsPromRisks());
    FRisksFrame->Load();
    edStartEvacTime->setText(FloatToShortStr(FScenario->StartEvacTimeMin()));
    FIsLoading = false;
    RefreshRiskParams();
    frGroupList->Load(FScenario->OwnerReport(), FScenario);
    if (FReportParams)
        FReportParams->Load(FScenario);
}

// Copies the widgets into the scenario and returns the result of the risk frame's Save. That comes
// last, so the description fields are already stored even when it returns false. Table edits are
// not copied here, because WriteBack has stored them as they were made.
bool TScenarioFrame::Save()
{
    QV_ASSERT(FScenario != nullptr, "frScenario: no scenario");
    FScenario->FireSite = edtFireSite->text();
    FScenario->CalcAreaStr = edCalcAreaStr->text();
    SaveCheckList(clbBlock, FScenario->EvacBlockSet);
    FScenario->AcceptBlockedOther = edAcceptBlockedOther->text();
    SaveCheckList(clbFireDanger, FScenario->FireDangerSet);
    FScenario->FireDangerOther = edFireDangerOther->text();
    FScenario->ScenarioEvacDescription = memEvacDescription->toPlainText();
    FScenario->ScenarioEvacCond = memEvacCond->toPlainText();
    FScenario->CanEditBlock = false;
    FScenario->FireSiteSquare = edtFireSiteSquare->value();
    frGroupList->Save();
    // The report page is built on its first visit. If it was never opened there is nothing to
    // copy, and the scenario keeps the settings it had.
    if (FReportParams)
        FReportParams->Save(FScenario);
    return FRisksFrame->Save();
}

// The two count columns are shown only for the classes that IsClassF11F13F14 accepts. The risk
// frame must already be of the right kind, so UpdateIsPromRisks should come first, as
// TScenarioFrameList does it.
void TScenarioFrame::ShowInputsForSelectedF(TBuildingClass ABuildingClass)
{
    FRisksFrame->ShowInputsForSelectedF(ABuildingClass);
    const bool counts = IsClassF11F13F14(ABuildingClass);
    grdCalcPoint->setColumnHidden(TCalcPointModel::colNeevacCount, !counts);
    grdCalcPoint->setColumnHidden(TCalcPointModel::colNeevacCountByUser, !counts);
}

// Adapts the page to the scenario's kind of risk. The kind is read once at the start, so the
// columns, the risk frame and the tabs all follow the same answer.
void TScenarioFrame::UpdateIsPromRisks()
{
    const bool prom = IsPromRisks();
    pnlStartEvacTime->setVisible(!prom);
    pnlFireSiteSquare->setVisible(!prom);
    grdCalcPoint->setColumnHidden(TCalcPointModel::colPep, !prom);
    // A class switch makes a new frame. The frame it replaces gives its values to the scenario
    // first, and the new one shows the scenario's stored inputs, never its defaults, or the next
    // save would write the defaults over them.
    if (FScenario && (FRisksFrame->IsSocialRisks() || FRisksFrame->IsPromRisks()) &&
        prom != FRisksFrame->IsPromRisks()) {
        // An error while saving the old frame is shown but does not stop the switch: the frame is
        // still replaced below, and the new one loads what the scenario holds.
        try {
            FRisksFrame->Save();
        } catch (const EQvError &E) {
            UserPrompts().Message(this, TPromptIcon::Information, QString(), E.message());
        }
    }
    if (FRisksFrame->RecreateFrameIfNeed(tsRisks, prom) && FScenario) {
        FRisksFrame->Load();
        if (prom)
            MoveCalcPointDataToPromRisksFrame();
        else
            RefreshRiskParams();
    }
    // Hiding the current tab makes Qt select another one, which runs RefreshActivePage. For that
    // reason the tabs change only after the risk frame has been replaced.
    pcMain->setTabVisible(pcMain->indexOf(tsRisks), !prom);
    pcMain->setTabVisible(pcMain->indexOf(tsGroup), prom);
}

void TScenarioFrame::RefreshActivePage()
{
    QWidget *page = pcMain->currentWidget();
    if (page == tsResults) {
        RefreshCalcPointGrid(false);
    } else if (page == tsRisks) {
        if (IsPromRisks())
            MoveCalcPointDataToPromRisksFrame();
        else
            RefreshRiskParams();
    } else if (page == tsGroup) {
        frGroupList->RefreshList();
    } else if (page == tsReportParams) {
        // Created on first use and kept afterwards. It is loaded again on each visit, so it
        // follows a scenario changed on other pages.
        if (!FReportParams) {
            FReportParams = new TScenarioReportParamsForm(tsReportParams);
            tsReportParams->layout()->addWidget(FReportParams);
        }
        FReportParams->Load(FScenario);
    }
    if (OnUpdateScenarioAction)
        OnUpdateScenarioAction(this);
}

void TScenarioFrame::RefreshCalcStates()
{
    TFireModel *model = FScenario->FireModel();
    // One non-empty result, of either kind, is enough for the evacuation to count as calculated.
    SetStateLabel(lblEvacState, !FScenario->YvResultInfo.IsEmpty() || !FScenario->IsmResultInfo.IsEmpty());
    const bool network = !model->HollantNil();
    lblStartEvacTime->setVisible(network);
    edStartEvacTime->setVisible(network);
    btnStartEvacTable->setVisible(network);
    TFMScenario *project = FScenario->OwnerReport()->ScenarioModel();
    // Blocking counts as calculated only when both the result file and its short XML are there.
    // Without a project the state is "not calculated".
    SetStateLabel(lblBlockState, project && project->HasResultFile(project->GetXqResultFileName(model)) &&
                                     project->HasResultFile(project->GetXqResultShortXmlFileName(model)));
}

// Rebuilds the table from the scenario's points. ARecalcNeevac is set by callers whose change can
// affect the calculated number of people not evacuated; the others only redisplay. Start times are
// computed first, since the rows read them below. On return FIsLoading is down, whatever it was
// before.
void TScenarioFrame::RefreshCalcPointGrid(bool ARecalcNeevac)
{
    FIsLoading = true;
    mdCalcPoint->Loading = true;
    FScenario->CalcStartEvacTime();
    if (ARecalcNeevac)
        FScenario->CalcNeevacCount(false);
    // The position is taken before SetRows, whose reset would lose it. With no current cell Qt
    // gives -1, which becomes 0. It is clamped again after the refill: row 7 of a list that now
    // has 5 points becomes row 4.
    const int current = qMax(grdCalcPoint->currentIndex().row(), 0);
    const int column = qMax(grdCalcPoint->currentIndex().column(), 0);
    TResultItemList &list = FScenario->CalcPointList();
    list.Changed();
    const bool prom = IsPromRisks();
    QVector<TCalcPointRow> rows;
    rows.reserve(list.Count());
    for (int k = 0; k < list.Count(); ++k) {
        const TResultItem *item = list.Items(k);
        TCalcPointRow row;
        // WriteBack and GridDoubleClicked use this index to find the point again, so the rows must
        // be rebuilt whenever points are added, removed or reordered.
        row.Id = k;
        row.Name = item->CalcPointName();
        row.IsOchag = item->IsOchag;
        row.Checked = item->Checked;
        row.VrSk = item->VrSk;
        // The industrial kind shows the stored Pe, the other one the computed probability.
        // WriteBack makes the same choice when it updates a single row.
        row.ProbabilityOfEvacuation =
            prom ? RoundTo(item->Pe, 4) : RoundTo(item->ProbabilityOfEvacuation(), 4);
        row.FactEvacTime = item->EvacTimeMin();
        row.BlockTime = item->BlockTimeMin();
        row.BlockTime08 = item->NeedTimeMin();
        row.StartEvacTime = item->StartEvacTimeMin();
        row.LoadedStartEvacTime = row.StartEvacTime;
        row.Personcount = item->PersonCount;
        row.NeevacCount = item->NeevacCount;
        row.NeevacCountByUser = item->NeevacCountByUser;
        row.Condition = item->IsConditionStr();
        // The condition is asked for only when both times exist; until then it counts as not met.
        row.IsCondition = item->IsTimesCalculated() && item->IsCondition();
        row.BlockTimeCalculated = item->IsBlockTimeCalculated();
        row.EvacTimeCalculated = item->IsEvacTimeCalculated();
        row.Pep = item->Pep;
        row.RoomName = item->Room() && !item->IsEmpty() ? item->Room()->NameFloorName() : QString();
        rows << row;
    }
    mdCalcPoint->MinIndex = list.FindMinIndex();
    mdCalcPoint->SetRows(std::move(rows));
    if (mdCalcPoint->rowCount() > 0)
        grdCalcPoint->setCurrentIndex(mdCalcPoint->index(qMin(current, mdCalcPoint->rowCount() - 1), column));
    mdCalcPoint->Loading = false;
    FIsLoading = false;
    // An empty table is disabled, so there is no cell to edit or double-click.
    grdCalcPoint->setEnabled(mdCalcPoint->rowCount() > 0);
}

// The row number is cleared before the write, so a later call without a new tick does nothing. The
// range is tested because the table may have been refilled with fewer points since the click.
void TScenarioFrame::PostPendingEdit()
{
    tmrPost->stop();
    const int row = FPendingRow;
    FPendingRow = -1;
    if (row >= 0 && row < mdCalcPoint->rowCount())
        WriteBack(row);
}

// Carries one edited row into the scenario's point and refreshes whatever depends on it. FIsCalc
// stops the method from being entered again through its own updates. The scenario is marked as
// changed at the very end, when the values are consistent.
void TScenarioFrame::WriteBack(int ARow)
{
    if (FIsLoading || FIsCalc || !FScenario)
        return;
    TResultItemList &list = FScenario->CalcPointList();
    const TCalcPointRow row = mdCalcPoint->Rows[ARow];
    TResultItem *item = list.Items(row.Id);
    FIsCalc = true;
    // Compared before the point is overwritten; after the assignment below the two would always be
    // equal.
    const bool checkedChanged = item->Checked != row.Checked;
    item->VrSk = row.VrSk;
    item->Checked = row.Checked;
    bool neevacChanged = false;
    if (item->NeevacCountByUser != row.NeevacCountByUser) {
        item->NeevacCountByUser = row.NeevacCountByUser;
        neevacChanged = true;
    }
    // Only an edited start time makes it the user's own; the shown value is rounded, and the
    // individual-flow points keep their type.
    if (row.StartEvacTime != row.LoadedStartEvacTime && item->StartEvacTimeCalcType != -1) {
        item->StartEvacTimeCalcType = 5;
        item->StartEvacTime = row.StartEvacTime * 60;
    }
    // Called after the point's fields are written and before anything is read back from the list,
    // as the values shown below depend on the new ones.
    list.Changed();
    if (checkedChanged) {
        // A changed tick can affect other rows, so the whole table is refilled and the people
        // counted again. FIsCalc is down meanwhile, but WriteBack stays closed because the refill
        // raises FIsLoading.
        FIsCalc = false;
        RefreshCalcPointGrid(true);
        FIsCalc = true;
    } else {
        // Without a changed tick only this row is updated in place. There is no reset, so the user
        // keeps the position in the table.
        TCalcPointRow &shown = mdCalcPoint->Rows[ARow];
        shown.ProbabilityOfEvacuation =
            IsPromRisks() ? RoundTo(item->Pe, 4) : RoundTo(item->ProbabilityOfEvacuation(), 4);
        shown.Condition = item->IsConditionStr();
        shown.IsCondition = item->IsTimesCalculated() && item->IsCondition();
        mdCalcPoint->MinIndex = list.FindMinIndex();
        mdCalcPoint->RowChanged(ARow);
    }
    // FNneev becomes 0 when the user's counts add up to zero and -1 otherwise: counts of 0 and 3
    // give -1. The social frame, if there is one, then reloads its field from it.
    if (neevacChanged && !IsPromRisks()) {
        FScenario->Zdanie().FNneev = list.SumNeevacCountByUser() == 0 ? 0 : -1;
        if (TfrRisks *risks = FRisksFrame->Social())
            risks->LoadNeev();
    }
    FIsCalc = false;
    RefreshRiskParams();
    FScenario->Change();
}

// Passes the figures of the scenario's risk point to the social risk frame. With no such point the
// frame keeps what it shows. The area is read from the spin box, so that box must be filled before
// this is called.
void TScenarioFrame::RefreshRiskParams()
{
    if (!FScenario || IsPromRisks())
        return;
    TResultItem *item = FScenario->RiskPoint();
    if (!item)
        return;
    FRisksFrame->SetSocialParams(FloatToShortStr(item->EvacTimeMin()), FloatToShortStr(item->BlockTimeMin()),
                                 FloatToShortStr(item->StartEvacTimeMin()), FloatToShortStr(item->VrSk),
                                 item->MinParamOFP());
    FScenario->Zdanie().IsOchag = item->Checked;
    FScenario->Zdanie().FFireRoomAr = edtFireSiteSquare->value();
}

// Gives the industrial frame a text table whose first row is the headers, followed by one row per
// point. The cells must stay in the order of GridHeaders(), and an asterisk in the last one marks
// a ticked point.
void TScenarioFrame::MoveCalcPointDataToPromRisksFrame()
{
    if (!IsPromRisks() || !FRisksFrame->Prom())
        return;
    TPromRisksFrame &frame = *FRisksFrame->Prom();
    const TResultItemList &list = FScenario->CalcPointList();
    QList<QStringList> grid{TPromRisksFrame::GridHeaders()};
    for (const auto &item : list)
        grid << QStringList{item->CalcPointName(),
                            frame.PdvText(),
                            FloatToShortStr(item->EvacTimeMin()),
                            FloatToShortStr(item->BlockTimeMin()),
                            FloatToShortStr(item->StartEvacTimeMin()),
                            item->Checked ? QStringLiteral("*") : QString()};
    frame.StringGrid1 = grid;
}

// Goes through the edit field on purpose: a changed text emits textChanged, and
// StartEvacTimeEdited then checks the value and stores it. Setting the same text again emits
// nothing.
void TScenarioFrame::SetStartEvacTime(const QString &AValue)
{
    edStartEvacTime->setText(AValue);
}

// Runs on every change of the text. An empty field counts as 0; text that cannot be read or lies
// outside the field's range leaves the scenario as it was. An accepted value is stored before the
// table is refilled, because the refill recomputes the start times and the people count.
void TScenarioFrame::StartEvacTimeEdited()
{
    if (FIsLoading || !FScenario || IsPromRisks())
        return;
    double value = 0;
    const QString text = edStartEvacTime->text().trimmed();
    if (!text.isEmpty() && !RiskParseFloat(this, text, QStringLiteral("Время начала эвакуации"), value))
        return;
    if (!edStartEvacTime->Range().Holds(value)) {
        TellNumberRange(edStartEvacTime, edStartEvacTime->Range());
        return;
    }
    FScenario->SetStartEvacTimeMin(value);
    FRisksFrame->SetStartEvacTime(edStartEvacTime->text());
    RefreshCalcPointGrid(true);
    RefreshRiskParams();
    FScenario->Change();
}

// Stores the area at once, before RefreshRiskParams hands it on to the risk calculation. The
// people are not counted again here.
void TScenarioFrame::FireSiteSquareEdited()
{
    if (FIsLoading || !FScenario)
        return;
    FScenario->FireSiteSquare = edtFireSiteSquare->value();
    RefreshCalcPointGrid(false);
    RefreshRiskParams();
    FScenario->Change();
}

void TScenarioFrame::PickStartEvacTime()
{
    QString value;
    try {
        if (!TODlg2::SelectValue(this, value))
            return;
    } catch (const EQvError &E) {
        UserPrompts().Message(this, TPromptIcon::Information, QString(), E.message());
        return;
    }
    // The limits are those of double itself, so only text that is not a number is refused here.
    // The range in minutes is checked by StartEvacTimeEdited, which runs when the text is set
    // below.
    double number = 0;
    if (!ReadNumberField(value, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                         number)) {
        UserPrompts().Message(this, TPromptIcon::Information, QString(),
                              QStringLiteral("В выбранной ячейке нет числа: «%1».").arg(value));
        return;
    }
    edStartEvacTime->setText(value.trimmed());
}

void TScenarioFrame::ShowEvacReport()
{
    TFireModel *model = FScenario->FireModel();
    try {
        // The network model comes first: the other report is shown only when HollantNil() is true.
        // With neither model the button does nothing.
        if (!model->HollantNil())
            FScenario->OwnerReport()->CalcAndShowYvReport(model);
        else if (!model->IsmModelNil())
            RiskShowIsmReport(this, FScenario);
    } catch (const EQvError &E) {
        UserPrompts().Message(this, TPromptIcon::Information, QString(), E.message());
    }
}

void TScenarioFrame::ShowBlockReport()
{
    TGeneralProject *report = FScenario->OwnerReport();
    QV_ASSERT(report->ScenarioModel() != nullptr, "frScenario: no project");
    // Saves the page first, so the report is built from what the user sees. If the risk frame's
    // Save returns false, no report is shown.
    if (!Save())
        return;
    TXqReportParams &params = report->XqReportParams();
    params.RoomsNotInReport = &FScenario->RoomsNotInReport;
    try {
        ShowXqReportFromFile(FScenario->FireModel(), report->ScenarioModel(), &params,
                             quint16(report->VersionReport()));
    } catch (const EQvError &E) {
        UserPrompts().Message(this, TPromptIcon::Information, QString(), E.message());
    }
    // The parameters outlive the page: they must not keep pointing at this scenario.
    params.RoomsNotInReport = nullptr;
}

void TScenarioFrame::EditEvacDescriptionRtf()
{
    QString rtf = FScenario->ScenarioEvacDescriptionRtf;
    // The assessment file holds this text with every other: it gets the room they leave.
    TGeneralProject *report = FScenario->OwnerReport();
    // Counts the bytes of the report's other rich texts, leaving this one out because the editor
    // may replace it. Without an owner report the count is 0.
    const qint64 others = report ? TGReportSerializer::RichTextBytesBesides(*report, {rtf}) : 0;
    if (!RiskEditRtf(this, QStringLiteral("Описание основных параметров эвакуационных путей и выходов:"), rtf,
                     others))
        return;
    FScenario->ScenarioEvacDescriptionRtf = rtf;
    FScenario->Change();
    UpdateRtfButton();
}

// Green tells the user that a text is stored without opening the editor. A text made only of
// spaces or line breaks counts as empty.
void TScenarioFrame::UpdateRtfButton()
{
    const bool filled = FScenario && !FScenario->ScenarioEvacDescriptionRtf.trimmed().isEmpty();
    btnEvacDescriptionRtf->setStyleSheet(filled ? QStringLiteral("color: green") : QString());
}

// Opens the point's editor, for industrial risks only. Points whose start time type is -1 are
// skipped, the same type that WriteBack leaves unchanged.
void TScenarioFrame::GridDoubleClicked()
{
    if (!IsPromRisks())
        return;
    const int row = grdCalcPoint->currentIndex().row();
    if (row < 0 || row >= mdCalcPoint->rowCount())
        return;
    TResultItem *item = FScenario->CalcPointList().Items(mdCalcPoint->Rows[row].Id);
    if (!item || item->StartEvacTimeCalcType == -1)
        return;
    if (!TfrmTableResultItem::Edit(item, this))
        return;
    FScenario->Change();
    // The editor may have changed values in the point itself, so the row copies are out of date
    // and the table is rebuilt with a new count of people. The cursor is then put back on the same
    // row.
    RefreshCalcPointGrid(true);
    grdCalcPoint->setCurrentIndex(mdCalcPoint->index(qMin(row, mdCalcPoint->rowCount() - 1), 1));
}

// ---- TScenarioFrameList ----------------------------------------------------------------------------

void TScenarioFrameList::UpdateIsPromRisks()
{
    for (TScenarioFrame *page : *this)
        page->UpdateIsPromRisks();
}

// Each page first gets the risk frame that fits the class, and only then are its inputs shown or
// hidden. In the opposite order the choice would be applied to a frame about to be replaced.
void TScenarioFrameList::showInputsForSelectedF(TBuildingClass ABuildingClass)
{
    for (TScenarioFrame *page : *this) {
        page->UpdateIsPromRisks();
        page->ShowInputsForSelectedF(ABuildingClass);
    }
}
