/*
 * Moves report options between parameter objects and the controls of three separate forms. Each
 * form builds its controls in the constructor, Load fills them and Save writes them back, leaving
 * other fields of the object alone. Helpers shared by the forms make the spin boxes, labelled rows
 * and radio groups. Two forms have controls that change one another, so a flag held during Load,
 * and in the zone form also during its own list updates, keeps programmatic changes from being
 * handled as clicks.
 */
#include "report/ui/ReportParamsForms.h"

#include "base/ui/NumberSpinBox.h"

#include "fire/XqReport.h"
#include "flow/u_YV_Report.h"
#include "ism/IsmReportParams.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// One row of the quantity list. A negative tag marks a heading; a tag from 0 up is the number of a
// TXQParameter and is cast back to it by Load and Save.
struct TRpfParamRow {
    const char *Caption;
    int Tag;
};

// The averaged quantities are indented under their heading.
const TRpfParamRow RpfParamRows[] = {
    {"<Показатели ОФП>", TXqReportParamsForm::TagOfp},
    {"<Показатели среднеобъемных значений>", TXqReportParamsForm::TagAvg},
    {"          Динамика развития площади очага пожара", prFp},
    {"          Производительность конвективной колонки", prGk},
    {"          Среднеобъемная плотность газовой среды в зоне нагретых газов", prRo2},
    {"          Среднеобъемная температура", prT2},
    {"          Координата нижней границы зоны нагретых газов", prYk},
    {"          Расход газов через проемы", prGm},
    {"          Расход через систему дымоудаления (если установлена)", prGd},
};

// A row without the data would read as 0, which counts as a quantity, so a tag has to be set on
// every row.
int RpfTag(const QListWidgetItem *AItem)
{
    return AItem->data(Qt::UserRole).toInt();
}

// Changing the state emits itemChanged; the callers hold FSyncing so that ParamRowChanged ignores
// it.
void RpfSetChecked(QListWidgetItem *AItem, bool AChecked)
{
    AItem->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
}

// The range also limits loaded values: setValue clamps them, and a later Save writes the clamped
// number.
QSpinBox *RpfSpin(QWidget *AParent, int AMin, int AMax)
{
    auto *spin = new TWholeSpinBox(AParent);
    spin->setRange(AMin, AMax);
    return spin;
}

// A label and its control on one line, the control kept to its own width.
QHBoxLayout *RpfLabeled(QWidget *AParent, const QString &ACaption, QWidget *AControl)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(ACaption, AParent);
    label->setBuddy(AControl);
    row->addWidget(label);
    row->addWidget(AControl);
    row->addStretch(1);
    return row;
}

// Radio buttons in a titled group, ids by index, laid out in AColumns columns.
QButtonGroup *RpfRadioGroup(QWidget *AParent, const QString &ATitle, const QStringList &AItems, int AColumns,
                            QGroupBox *&ABox)
{
    // The button group is a child of the box and is deleted with it. The caller gets the box
    // through ABox to place it in a layout.
    ABox = new QGroupBox(ATitle, AParent);
    auto *group = new QButtonGroup(ABox);
    auto *grid = new QGridLayout(ABox);
    // Rounded up, so that a partly filled column still fits: 5 items in 2 columns give (5 + 1) / 2
    // = 3 rows. An empty list gives 0 rows, but then the loop that divides by it does not run.
    // AColumns must be above 0.
    const int rows = (int(AItems.size()) + AColumns - 1) / AColumns;
    for (int i = 0; i < AItems.size(); ++i) {
        auto *button = new QRadioButton(AItems[i], ABox);
        group->addButton(button, i);
        // Fills column by column: with 3 rows, item 3 goes to row 0 of column 1. With a single row
        // the items simply run from left to right.
        grid->addWidget(button, i % rows, i / rows);
    }
    return group;
}

// An index without a button leaves the present choice alone. On a new form that means no button is
// checked, and checkedId then gives -1.
void RpfCheckRadio(QButtonGroup *AGroup, int AIndex)
{
    if (QAbstractButton *button = AGroup->button(AIndex))
        button->setChecked(true);
}

// Embedded forms take the window colour of the dialog that holds them.
void RpfEmbeddable(QWidget *AForm)
{
    // A child widget normally lets its parent's background show through; here it paints its own,
    // in the palette's window colour.
    AForm->setAutoFillBackground(true);
    AForm->setBackgroundRole(QPalette::Window);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Zone model

TXqReportParamsForm::TXqReportParamsForm(QWidget *AParent) : QWidget(AParent)
{
    RpfEmbeddable(this);
    auto *layout = new QVBoxLayout(this);

    EditTableStep = RpfSpin(this, 1, 20);
    layout->addLayout(
        RpfLabeled(this, QStringLiteral("Шаг отображения результатов в таблице, с.:"), EditTableStep));
    CBTbUnitsInReport = new QComboBox(this);
    CBTbUnitsInReport->addItems({QStringLiteral("Секунды"), QStringLiteral("Минуты")});
    layout->addLayout(
        RpfLabeled(this, QStringLiteral("Единица измерения времени блокирования:"), CBTbUnitsInReport));

    auto *include = new QGroupBox(QStringLiteral("Включать показатели"), this);
    auto *includeLayout = new QVBoxLayout(include);
    auto *kinds = new QHBoxLayout;
    cbShowParamCharts = new QCheckBox(QStringLiteral("Графики"), include);
    cbShowParamTables = new QCheckBox(QStringLiteral("Таблицы"), include);
    kinds->addWidget(cbShowParamCharts);
    kinds->addWidget(cbShowParamTables);
    kinds->addStretch(1);
    includeLayout->addLayout(kinds);
    clbXQParams = new QListWidget(include);
    includeLayout->addWidget(clbXQParams);
    layout->addWidget(include, 1);
    FillParamRows();
    connect(clbXQParams, &QListWidget::itemChanged, this, &TXqReportParamsForm::ParamRowChanged);

    QGroupBox *itemBox = nullptr;
    // Id 0 is the calculation point and id 1 the room; Save relies on this order.
    rgReportItem =
        RpfRadioGroup(this, QStringLiteral("Элемент отчета"),
                      {QStringLiteral("Расчетная точка"), QStringLiteral("Помещение")}, 2, itemBox);
    layout->addWidget(itemBox);

    cbCPChartKind = new QComboBox(this);
    cbCPChartKind->addItems({QStringLiteral("Каждое значение на отдельном графике"),
                             QStringLiteral("Все значения на одном графике"),
                             QStringLiteral("Каждое значение на отдельном графике компактно")});
    layout->addLayout(RpfLabeled(this, QStringLiteral("Вид графика для показателя:"), cbCPChartKind));

    chkInsertStageImages = new QCheckBox(QStringLiteral("Вставлять в отчет изображения этажей"), this);
    layout->addWidget(chkInsertStageImages);
    chkOFP_q_InAllRooms =
        new QCheckBox(QStringLiteral("Выводить тепловое излучение для всех помещений"), this);
    chkOFP_q_InAllRooms->setToolTip(QStringLiteral(
        "Тепловое излучение (тепловой поток) будет выводиться в таблицах и графиках ОФП для всех "
        "помещений, а не только для очага пожара"));
    layout->addWidget(chkOFP_q_InAllRooms);

    auto *vision = new QHBoxLayout;
    cbVision = new QCheckBox(QStringLiteral("Визуализация ОФП"), this);
    vision->addWidget(cbVision);
    seVisionOFPStep = RpfSpin(this, 1, 1000);
    vision->addLayout(RpfLabeled(this, QStringLiteral("Шаг, с:"), seVisionOFPStep));
    layout->addLayout(vision);
    cbVisionBW = new QCheckBox(QStringLiteral("Черно-белые изображения визуализации ОФП"), this);
    layout->addWidget(cbVisionBW);
}

// Rebuilds the list with every row unchecked. Clearing deletes the old items, so a pointer
// obtained from RowByTag does not survive a Load.
void TXqReportParamsForm::FillParamRows()
{
    // The items belong to the list as soon as they are constructed, so setting their data and
    // state emits itemChanged. The rollback restores the former flag on return.
    const QScopedValueRollback<bool> syncing(FSyncing, true);
    clbXQParams->clear();
    for (const TRpfParamRow &row : RpfParamRows) {
        // The captions are plain char literals holding UTF-8, hence the explicit conversion.
        auto *item = new QListWidgetItem(QString::fromUtf8(row.Caption), clbXQParams);
        item->setData(Qt::UserRole, row.Tag);
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
        item->setCheckState(Qt::Unchecked);
    }
}

QListWidgetItem *TXqReportParamsForm::RowByTag(int ATag) const
{
    for (int i = 0; i < clbXQParams->count(); ++i)
        if (RpfTag(clbXQParams->item(i)) == ATag)
            return clbXQParams->item(i);
    return nullptr;
}

// Keeps the averages heading in step with its quantities. Ticking or clearing the heading does the
// same to all of them, while clearing one quantity clears the heading. Ticking the last missing
// quantity does not tick the heading; only Load works that out. The hazard-factor row affects no
// other row.
void TXqReportParamsForm::ParamRowChanged(QListWidgetItem *AItem)
{
    // The changes made below come back here through itemChanged. Without this check, clearing one
    // quantity would clear the heading, and the heading would then clear all the other quantities.
    if (FSyncing)
        return;
    const QScopedValueRollback<bool> syncing(FSyncing, true);
    const int tag = RpfTag(AItem);
    const bool checked = AItem->checkState() == Qt::Checked;
    if (tag == TagAvg) {
        // Tags below 0 are skipped, so the hazard-factor row keeps its own state.
        for (int i = 0; i < clbXQParams->count(); ++i)
            if (RpfTag(clbXQParams->item(i)) >= 0)
                RpfSetChecked(clbXQParams->item(i), checked);
    } else if (tag >= 0 && !checked) {
        if (QListWidgetItem *heading = RowByTag(TagAvg))
            RpfSetChecked(heading, false);
    }
}

// Refills the list first, so nothing from an earlier Load remains, then sets the remaining
// controls from the fields.
void TXqReportParamsForm::Load(const TXqReportParams &AReportParams)
{
    FillParamRows();
    {
        const QScopedValueRollback<bool> syncing(FSyncing, true);
        // FillParamRows has just added this row, so the result needs no null check.
        QListWidgetItem *heading = RowByTag(TagAvg);
        // The heading starts checked and the first quantity that is off clears it, so it stays
        // checked only when all of them are on.
        RpfSetChecked(heading, true);
        for (int i = 0; i < clbXQParams->count(); ++i) {
            QListWidgetItem *item = clbXQParams->item(i);
            const int tag = RpfTag(item);
            if (tag == TagOfp) {
                RpfSetChecked(item, AReportParams.IncludeOFPParams);
            } else if (tag >= 0) {
                const bool on = AReportParams.IncludeParam(TXQParameter(tag), nullptr);
                RpfSetChecked(item, on);
                if (!on)
                    RpfSetChecked(heading, false);
            }
        }
    }
    EditTableStep->setValue(AReportParams.ShowResStep);
    // The enumerator's number is used directly as the index, while Save names the enumerators by
    // index. Reordering the items or the enumeration therefore means changing both places; the
    // same holds for the report item and the chart kind.
    CBTbUnitsInReport->setCurrentIndex(int(AReportParams.TbUnits));
    cbShowParamCharts->setChecked(AReportParams.ShowParamCharts);
    cbShowParamTables->setChecked(AReportParams.ShowParamTables);
    RpfCheckRadio(rgReportItem, int(AReportParams.ReportItem));
    cbCPChartKind->setCurrentIndex(int(AReportParams.ChartKind));
    chkInsertStageImages->setChecked(AReportParams.InsertStageImages);
    chkOFP_q_InAllRooms->setChecked(AReportParams.OFP_q_InAllRooms);
    cbVision->setChecked(AReportParams.IncludeVisionOFP);
    seVisionOFPStep->setValue(AReportParams.VisionOFPStep);
    cbVisionBW->setChecked(AReportParams.VisionOFPBlack);
}

// Works from the controls alone and can be called repeatedly; the form itself does not change.
void TXqReportParamsForm::Save(TXqReportParams &AReportParams) const
{
    AReportParams.TbUnits = TTbUnits(CBTbUnitsInReport->currentIndex() == 1 ? tbuMinutes : tbuSeconds);
    AReportParams.ShowResStep = EditTableStep->value();
    AReportParams.ShowParamCharts = cbShowParamCharts->isChecked();
    AReportParams.ShowParamTables = cbShowParamTables->isChecked();
    // Both are reset because the loop only adds. The set is rebuilt from the checked rows, so a
    // parameter that has no row in the list is not carried over.
    AReportParams.IncludeOFPParams = false;
    AReportParams.IncludedAvgParams = TXQParameters();
    for (int i = 0; i < clbXQParams->count(); ++i) {
        const QListWidgetItem *item = clbXQParams->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        // The averages heading matches neither branch below: it is only a shortcut for its rows
        // and is not stored. A quantity enters the set only with a tag from 0 to 15.
        const int tag = RpfTag(item);
        if (tag == TagOfp)
            AReportParams.IncludeOFPParams = true;
        else if (tag >= 0 && tag <= 15)
            AReportParams.IncludedAvgParams.include(TXQParameter(tag));
    }
    // Anything but id 1, including -1 for no choice, is saved as the calculation point.
    AReportParams.ReportItem = rgReportItem->checkedId() == 1 ? riRoom : riCalcPoint;
    const int kind = cbCPChartKind->currentIndex();
    // Index 1 is all in one and index 2 the compact kind; any other index falls back to the wide
    // one.
    AReportParams.ChartKind = kind == 1 ? rgkAllInOne : kind == 2 ? rgkSinglyCompact : rgkSinglyWide;
    AReportParams.InsertStageImages = chkInsertStageImages->isChecked();
    AReportParams.OFP_q_InAllRooms = chkOFP_q_InAllRooms->isChecked();
    AReportParams.IncludeVisionOFP = cbVision->isChecked();
    AReportParams.VisionOFPStep = seVisionOFPStep->value();
    AReportParams.VisionOFPBlack = cbVisionBW->isChecked();
}

// ---------------------------------------------------------------------------------------------
// Flow model

TYvReportParamsForm::TYvReportParamsForm(QWidget *AParent) : QWidget(AParent)
{
    RpfEmbeddable(this);
    auto *layout = new QVBoxLayout(this);
    QGroupBox *box = nullptr;
    // Three items in three columns give one row, with ids 0 to 2 from left to right.
    rgReportType = RpfRadioGroup(this, QStringLiteral("Форма отчета"),
                                 {QStringLiteral("Полный отчет"), QStringLiteral("Табличный отчет"),
                                  QStringLiteral("Сокращенный отчет")},
                                 3, box);
    layout->addWidget(box);
    chkInsertStageImages = new QCheckBox(QStringLiteral("Вставлять в отчет изображения этажей"), this);
    layout->addWidget(chkInsertStageImages);
    layout->addStretch(1);
}

void TYvReportParamsForm::Load(const TYvReportParams &AReportParams)
{
    // The report type's number is the button id, so the captions above have to follow the
    // enumeration's order.
    RpfCheckRadio(rgReportType, int(AReportParams.ReportType));
    chkInsertStageImages->setChecked(AReportParams.IsInsertStageImages);
}

void TYvReportParamsForm::Save(TYvReportParams &AReportParams) const
{
    // Ids 0 and 1 are matched by name; everything else becomes rtVeryShort, which takes in -1 when
    // no button was checked.
    const int type = rgReportType->checkedId();
    AReportParams.ReportType = type == 0 ? rtFull : type == 1 ? rtTable : rtVeryShort;
    AReportParams.IsInsertStageImages = chkInsertStageImages->isChecked();
}

// ---------------------------------------------------------------------------------------------
// Individual flow

TIsmReportParamsForm::TIsmReportParamsForm(QWidget *AParent) : QWidget(AParent)
{
    RpfEmbeddable(this);
    setWindowTitle(QStringLiteral("Параметры отчета эвакуации (ИПМ)"));
    auto *layout = new QVBoxLayout(this);
    cbShowDetailTable = new QCheckBox(QStringLiteral("Выводить подробные таблицы по людям"), this);
    cbShowFloorImages = new QCheckBox(QStringLiteral("Схемы этажей в исходных данных"), this);
    cbShowDinamicChart = new QCheckBox(QStringLiteral("Графики динамики"), this);
    cbShowDensityChart = new QCheckBox(QStringLiteral("Графики плотностей"), this);
    cbShowDensityMap = new QCheckBox(QStringLiteral("Карты плотностей"), this);
    for (QCheckBox *box :
         {cbShowDetailTable, cbShowFloorImages, cbShowDinamicChart, cbShowDensityChart, cbShowDensityMap})
        layout->addWidget(box);

    auto *gbStepResult = new QGroupBox(QStringLiteral("Интервал отображения результата"), this);
    gbStepResult->setObjectName(QStringLiteral("gbStepResult"));
    auto *stepLayout = new QVBoxLayout(gbStepResult);
    // Both ranges start at 0 because 0 is how one of the two settings gives way to the other.
    seStepResult = RpfSpin(gbStepResult, 0, 1000);
    stepLayout->addLayout(RpfLabeled(gbStepResult, QStringLiteral("Шаг, с:"), seStepResult));
    seStepResultCount = RpfSpin(gbStepResult, 0, 50);
    stepLayout->addLayout(
        RpfLabeled(gbStepResult, QStringLiteral("Количество временных интервалов:"), seStepResultCount));
    layout->addWidget(gbStepResult);
    layout->addStretch(1);

    // A fixed step or a number of intervals, never both.
    auto exclude = [this](QSpinBox *AOther) {
        // Makes the handler that resets AOther. Setting the step to 10 puts the count to 0; the
        // count's own valueChanged then arrives with 0, fails the test and ends the exchange.
        // Setting a box to 0 leaves the other alone, so both may be 0.
        return [this, AOther](int AValue) {
            if (!FLoading && AValue > 0)
                AOther->setValue(0);
        };
    };
    connect(seStepResult, &QSpinBox::valueChanged, this, exclude(seStepResultCount));
    connect(seStepResultCount, &QSpinBox::valueChanged, this, exclude(seStepResult));
}

void TIsmReportParamsForm::Load(const TIsmReportParams &AReportParams)
{
    // Without the flag a stored pair of 5 and 10 would change while loading: the step becomes 5,
    // then the count of 10 would reset it to 0.
    const QScopedValueRollback<bool> loading(FLoading, true);
    cbShowDetailTable->setChecked(AReportParams.ShowDetailTable);
    cbShowFloorImages->setChecked(AReportParams.ShowFloorImages);
    cbShowDinamicChart->setChecked(AReportParams.ShowDinamicChart);
    cbShowDensityChart->setChecked(AReportParams.ShowDensityChart);
    cbShowDensityMap->setChecked(AReportParams.ShowDensityMap);
    seStepResult->setValue(AReportParams.StepResult);
    seStepResultCount->setValue(AReportParams.StepResultCount);
}

// Writes the two interval values as shown, so a pair loaded with both above 0 goes back as a pair
// unless the user has changed one of them.
void TIsmReportParamsForm::Save(TIsmReportParams &AReportParams) const
{
    AReportParams.ShowDetailTable = cbShowDetailTable->isChecked();
    AReportParams.ShowFloorImages = cbShowFloorImages->isChecked();
    AReportParams.ShowDinamicChart = cbShowDinamicChart->isChecked();
    AReportParams.ShowDensityChart = cbShowDensityChart->isChecked();
    AReportParams.ShowDensityMap = cbShowDensityMap->isChecked();
    AReportParams.StepResult = seStepResult->value();
    AReportParams.StepResultCount = seStepResultCount->value();
}
