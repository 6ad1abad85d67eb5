// The pages and controls of the summary report dialog.
#include "base/ui/NumberSpinBox.h"
#include "report/ui/fGeneralReport.h"
#include "report/ui/fGeneralReportTexts.h"
#include "risk/ui/frCombustibleLoad.h"
#include "risk/ui/frGroupInRoom.h"
#include "risk/ui/frGroupPost.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Short multi-line field for the object names: the fixed 46-pixel height keeps the form compact,
// and longer text scrolls inside the field.
QPlainTextEdit *GrPagesMemo(QWidget *AParent)
{
    auto *memo = new QPlainTextEdit(AParent);
    memo->setFixedHeight(46);
    // By default a QPlainTextEdit writes a tab character into the text; with this set, the Tab key
    // moves on to the next field like in a line edit.
    memo->setTabChangesFocus(true);
    return memo;
}

// Small "?" button that the caller has to put into a layout and give its meaning: the report
// sections add a tooltip, the way of calculation does not.
QPushButton *GrPagesHintButton(QWidget *AParent)
{
    auto *b = new QPushButton(QStringLiteral("?"), AParent);
    b->setFixedWidth(24);
    return b;
}

// The page's content in a scroll area, so that wide embedded editors do not widen the window.
QWidget *GrPagesScrolled(QWidget *AContent)
{
    // Created without a parent, because the tab widget it is added to takes it over; setWidget in
    // turn makes the scroll area the owner of AContent.
    auto *scroll = new QScrollArea;
    // Lets the content grow with the window. Scroll bars then appear only when the window gets
    // smaller than the content's minimum size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(AContent);
    return scroll;
}

} // namespace

// Builds the whole window and fills the member pointers, so it has to run before any code that
// uses these controls. Each Build...Page function creates one page and returns the widget to
// insert, while the nested pages are built inside their parent page. The functions only create and
// arrange: they connect no signals and read no project data.
void TfrmGeneralReport::BuildPages()
{
    setWindowTitle(QStringLiteral("Сводный отчет - расчет пожарного риска"));
    resize(947, 673);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Two pages share the window: the working page with its tabs and buttons, and the progress
    // page. Switching the stack therefore takes the buttons of the working page out of reach
    // together with its tabs.
    pcGeneral = new QStackedWidget(this);
    outer->addWidget(pcGeneral);

    tsGeneral = new QWidget(pcGeneral);
    auto *general = new QVBoxLayout(tsGeneral);
    general->setContentsMargins(4, 4, 4, 4);
    pcMain = new QTabWidget(tsGeneral);
    // The stored pointer is the widget handed to addTab, here the scroll area and not the page
    // inside it. Tab lookups such as indexOf need exactly this pointer.
    tsCommon = BuildCommonPage();
    pcMain->addTab(tsCommon, QStringLiteral("Результаты обследования объекта защиты"));
    tsMainScenario = BuildSourceDataPage();
    pcMain->addTab(tsMainScenario, QStringLiteral("Исходные данные"));
    tsFireFrequency = BuildFireFrequencyPage();
    pcMain->addTab(tsFireFrequency, QStringLiteral("Частота возникновения пожара"));
    tsReportParams = BuildReportParamsPage();
    pcMain->addTab(tsReportParams, QStringLiteral("Отчет"));
    // The stretch gives all spare height to the tabs; the two button rows below keep their natural
    // height.
    general->addWidget(pcMain, 1);

    // The scenario bar is a widget and not a bare layout, so it can be shown, hidden or disabled
    // as a whole with its button.
    tlbScenario = new QWidget(tsGeneral);
    auto *scenarioBar = new QHBoxLayout(tlbScenario);
    scenarioBar->setContentsMargins(0, 0, 0, 0);
    btnApplyForAll = new QPushButton(QStringLiteral("Применить для всех сценариев"), tlbScenario);
    scenarioBar->addWidget(btnApplyForAll);
    scenarioBar->addStretch(1);
    general->addWidget(tlbScenario);

    auto *bar = new QHBoxLayout;
    btnClose = new QPushButton(QStringLiteral("Закрыть"), tsGeneral);
    btnRiskValue = new QPushButton(QStringLiteral("Значение риска"), tsGeneral);
    btnRiskValue->setToolTip(QStringLiteral("Индивидуальный пожарный риск"));
    btnCreateReport = new QPushButton(QStringLiteral("Создать отчет"), tsGeneral);
    // In a dialog an auto-default button may be pressed by Enter typed in an input field.
    // Switching it off keeps Enter from closing the window or starting the report.
    for (QPushButton *b : {btnClose, btnRiskValue, btnCreateReport})
        b->setAutoDefault(false);
    bar->addWidget(btnClose);
    bar->addStretch(1);
    bar->addWidget(btnRiskValue);
    bar->addWidget(btnCreateReport);
    general->addLayout(bar);

    // Built without a parent; addWidget below moves it into the stack, which then deletes it with
    // the window.
    tsProgress = BuildProgressPage();
    pcGeneral->addWidget(tsGeneral);
    pcGeneral->addWidget(tsProgress);
    // The stack would show the first page added anyway; naming it keeps the start page independent
    // of the order of the two addWidget calls.
    pcGeneral->setCurrentWidget(tsGeneral);
}

// Lays out the hazard class on the left and a nested tab widget with the object data and the
// responsible persons on the right. The result is the scroll area around the page, and that is
// what ends up in tsCommon.
QWidget *TfrmGeneralReport::BuildCommonPage()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    // Nine classes, from Ф1.1 at position 0 to Ф5.2 at position 8. Code that addresses a class by
    // its position depends on this order, so a new class in the middle would shift the ones after
    // it.
    RBFClass = new TRadioGroup(QStringLiteral(" Класс функциональной пожарной опасности "),
                               {QStringLiteral("Ф1.1"), QStringLiteral("Ф1.2"), QStringLiteral("Ф1.3"),
                                QStringLiteral("Ф1.4"), QStringLiteral("Ф2"), QStringLiteral("Ф3"),
                                QStringLiteral("Ф4"), QStringLiteral("Ф5.1"), QStringLiteral("Ф5.2")},
                               page);
    auto *left = new QVBoxLayout;
    left->addWidget(RBFClass);
    // Takes up the height left under the group, so the radio buttons stay together at the top.
    left->addStretch(1);
    row->addLayout(left);
    pcCommon = new QTabWidget(page);
    tsObjectData = BuildObjectDataPage();
    pcCommon->addTab(tsObjectData, QStringLiteral("Данные по объекту"));
    tsResponsible = BuildResponsiblePage();
    pcCommon->addTab(tsResponsible, QStringLiteral("Ответственные лица"));
    row->addWidget(pcCommon, 1);
    return GrPagesScrolled(page);
}

// Builds its own scroll area although BuildCommonPage wraps the outer page as well, so this long
// form scrolls inside its tab. The settings are the same as in GrPagesScrolled; a change to one
// probably belongs in the other too.
QWidget *TfrmGeneralReport::BuildObjectDataPage()
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *columns = new QVBoxLayout(page);

    auto *form = new QFormLayout;
    // The default growth policy depends on the platform style, and some styles keep fields at
    // their preferred width. This makes the fields fill the row everywhere.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    edConclusionNumber = new QLineEdit(page);
    form->addRow(QStringLiteral("Номер заключения:"), edConclusionNumber);
    mmoObjectName = GrPagesMemo(page);
    form->addRow(QStringLiteral("Название объекта:"), mmoObjectName);
    // The genitive form is a separate input; nothing here derives it from the name above.
    mmoObjectNameRod = GrPagesMemo(page);
    form->addRow(QStringLiteral("Название объекта (в род. падеже):"), mmoObjectNameRod);

    // Everything about the working hours sits in one widget, added as a row without a label. Such
    // a row spans both form columns, which is why the caption is a label inside the widget.
    pnlWorkTime = new QWidget(page);
    auto *work = new QHBoxLayout(pnlWorkTime);
    work->setContentsMargins(0, 0, 0, 0);
    work->addWidget(new QLabel(QStringLiteral("Время работы:"), pnlWorkTime));
    teFrom = new QTimeEdit(pnlWorkTime);
    // Upper-case HH means the 24-hour clock with a leading zero, as in 09:05 or 18:30.
    teFrom->setDisplayFormat(QStringLiteral("HH:mm"));
    teTo = new QTimeEdit(pnlWorkTime);
    teTo->setDisplayFormat(QStringLiteral("HH:mm"));
    work->addWidget(teFrom);
    work->addWidget(new QLabel(QStringLiteral("-"), pnlWorkTime));
    work->addWidget(teTo);
    chkRoundTheClock = new QCheckBox(QStringLiteral("Круглосуточно"), pnlWorkTime);
    work->addWidget(chkRoundTheClock);
    work->addStretch(1);
    form->addRow(pnlWorkTime);

    seYear = new TWholeSpinBox(page);
    seYear->setRange(0, 9999);
    form->addRow(QStringLiteral("Год:"), seYear);
    edHeaderColontitul = new QLineEdit(page);
    form->addRow(QStringLiteral("Верхний колонтитул:"), edHeaderColontitul);
    btnBasisCalc = new QPushButton(QStringLiteral("Изменить"), page);
    form->addRow(QStringLiteral("Основание для проведения расчета:"), btnBasisCalc);
    edBasisCalcTextExt = new QLineEdit(page);
    form->addRow(QStringLiteral("Другой вариант:"), edBasisCalcTextExt);
    columns->addLayout(form);

    auto *sections = new QGroupBox(QStringLiteral("Разделы отчета"), page);
    auto *grid = new QGridLayout(sections);
    // The position of a caption is the section's index, so this order has to follow the gts
    // constants. If gtsCount grew past the eight captions, the extra ones would silently be empty;
    // if it shrank, the list would no longer compile.
    const QString captions[gtsCount] = {
        QStringLiteral("Характеристика объекта  (исходные данные):"),
        QStringLiteral("Системы обеспечения пожарной безопасности:"),
        QStringLiteral("Нарушение требований нормативных документов по пожарной безопасности:"),
        QStringLiteral("Комплекс мероприятий:"),
        QStringLiteral("Цель работы:"),
        QStringLiteral("Задачи:"),
        QStringLiteral("Сведения о количестве и размещении людей на объекте защиты:"),
        QStringLiteral("Анализ пожарной опасности:")};
    // One index serves three purposes: element of the label array, element of the button array and
    // grid row. Label and button of a section therefore stay on one line.
    for (int i = 0; i < gtsCount; ++i) {
        lblTextSection[i] = new QLabel(captions[i], sections);
        // Long captions break into several lines instead of forcing the column, and with it the
        // page, to their full width.
        lblTextSection[i]->setWordWrap(true);
        btnTextSection[i] = new QPushButton(QStringLiteral("Изменить"), sections);
        btnTextSection[i]->setAutoDefault(false);
        grid->addWidget(lblTextSection[i], i, 0);
        grid->addWidget(btnTextSection[i], i, 1);
    }
    // Indexed by TGrHint, with the section row as the value, so the order here has to match that
    // enum. For example h = 1 is ghPersonsInfo and puts its button into row gtsPersonsInfo.
    // Sections not listed keep column 2 empty.
    const int hintRows[4] = {gtsObjectDescription, gtsPersonsInfo, gtsFireSafetySystems, gtsFireHazard};
    for (int h = 0; h < 4; ++h) {
        btnHint[h] = GrPagesHintButton(sections);
        // The cast is valid because h runs over 0..3, exactly the four values of TGrHint.
        btnHint[h]->setToolTip(GrHintCaption(TGrHint(h)));
        grid->addWidget(btnHint[h], hintRows[h], 2);
    }
    // Only the caption column takes spare width, which keeps the buttons narrow and lined up at
    // the right.
    grid->setColumnStretch(0, 1);
    columns->addWidget(sections);
    columns->addStretch(1);

    scroll->setWidget(page);
    return scroll;
}

// The approving and agreeing persons have the same three fields and share one helper; the people
// who made the calculation get a grid of three lines without an organisation.
QWidget *TfrmGeneralReport::BuildResponsiblePage()
{
    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    // The edits are passed as references to pointers, so the lambda assigns the dialog's own
    // members. With plain pointer parameters the members would stay unset and only local copies
    // would change.
    auto group = [page, box](const QString &ACaption, QLineEdit *&AOrg, QLineEdit *&ADol, QLineEdit *&AFio) {
        auto *g = new QGroupBox(ACaption, page);
        auto *form = new QFormLayout(g);
        AOrg = new QLineEdit(g);
        ADol = new QLineEdit(g);
        AFio = new QLineEdit(g);
        form->addRow(QStringLiteral("Организация:"), AOrg);
        form->addRow(QStringLiteral("Должность:"), ADol);
        form->addRow(QStringLiteral("ФИО:"), AFio);
        box->addWidget(g);
    };
    // All three arguments have the same type, so swapped ones still compile and would put a field
    // under the wrong caption. The order is organisation, position, name.
    group(QStringLiteral("Утвержден"), edT01Org, edT01Dol, edT01fio);
    group(QStringLiteral("Согласован"), edT02Org, edT02Dol, edT02fio);
    auto *calc = new QGroupBox(QStringLiteral("Расчет провели"), page);
    auto *grid = new QGridLayout(calc);
    // Element i of both arrays describes one person and fills grid row i, so the arrays must be
    // read and written with the same index.
    for (int i = 0; i < 3; ++i) {
        edT03dol[i] = new QLineEdit(calc);
        edT03fio[i] = new QLineEdit(calc);
        grid->addWidget(new QLabel(QStringLiteral("Должность:"), calc), i, 0);
        grid->addWidget(edT03dol[i], i, 1);
        grid->addWidget(new QLabel(QStringLiteral("ФИО:"), calc), i, 2);
        grid->addWidget(edT03fio[i], i, 3);
    }
    box->addWidget(calc);
    box->addStretch(1);
    return page;
}

// Holds four inner tabs: model files with the combustible load, protection systems, groups and
// posts, and rooms. The editors for load, groups and rooms are embedded frames created here, each
// parented to the box or tab that shows it.
QWidget *TfrmGeneralReport::BuildSourceDataPage()
{
    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    pcSourceData = new QTabWidget(page);
    box->addWidget(pcSourceData);

    tsSourceData = new QWidget;
    auto *common = new QHBoxLayout(tsSourceData);
    auto *files = new QGroupBox(QStringLiteral("Файлы с расчетом времени блокирования"), tsSourceData);
    auto *filesBox = new QVBoxLayout(files);
    lbFullModelList = new QListWidget(files);
    // Several files can be marked with Ctrl or Shift, so code that acts on the selection has to
    // expect any number of rows, including none.
    lbFullModelList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filesBox->addWidget(lbFullModelList, 1);
    auto *filesBar = new QHBoxLayout;
    btnAddFullModel = new QPushButton(QStringLiteral("Добавить файл..."), files);
    btnDeleteFullModel = new QPushButton(QStringLiteral("Удалить"), files);
    btnDeleteFullModel->setToolTip(QStringLiteral("Удалить выделенный файл с расчетом времени блокирования"));
    filesBar->addWidget(btnAddFullModel);
    filesBar->addWidget(btnDeleteFullModel);
    filesBar->addStretch(1);
    filesBox->addLayout(filesBar);
    common->addWidget(files, 1);
    auto *load = new QGroupBox(QStringLiteral("Горючая нагрузка"), tsSourceData);
    auto *loadBox = new QVBoxLayout(load);
    frCombustibleLoad = new TCombustibleLoadFrame(load);
    loadBox->addWidget(frCombustibleLoad);
    // With stretch 2 against 1 for the file list, the load editor gets about two thirds of the
    // spare width.
    common->addWidget(load, 2);
    pcSourceData->addTab(tsSourceData, QStringLiteral("Общие"));

    tsFireProtectionSystems = new QWidget;
    // The constructor installs the layout on the tab, which then owns it, so no pointer is kept.
    // The layout starts empty and is reached through layout() of the tab.
    new QVBoxLayout(tsFireProtectionSystems);
    pcSourceData->addTab(tsFireProtectionSystems, QStringLiteral("Системы противопожарной защиты"));

    tsGroupPostMain = new QWidget;
    auto *groups = new QVBoxLayout(tsGroupPostMain);
    frGroupPost = new TGroupPostFrame(tsGroupPostMain);
    groups->addWidget(frGroupPost);
    pcSourceData->addTab(tsGroupPostMain, QStringLiteral("Группы и должности"));

    tsGroupInRoom = new QWidget;
    auto *rooms = new QVBoxLayout(tsGroupInRoom);
    frGroupInRoom = new TGroupInRoomFrame(tsGroupInRoom);
    rooms->addWidget(frGroupInRoom, 1);
    pnWarningHint = new QLabel(tsGroupInRoom);
    pnWarningHint->setWordWrap(true);
    pnWarningHint->setStyleSheet(
        QStringLiteral("QLabel { background: #ffffe1; color: #c00000; padding: 4px; }"));
    // An explicitly hidden label stays hidden when its tab is shown and takes no space in the
    // layout, so the room editor fills the tab until the warning is made visible.
    pnWarningHint->setVisible(false);
    rooms->addWidget(pnWarningHint);
    pcSourceData->addTab(tsGroupInRoom, QStringLiteral("Помещения"));
    return GrPagesScrolled(page);
}

// The controls are nested by the choices they depend on: the frequency panel holds the source of
// the frequency, and inside it a group box holds the inputs for the calculation by area. Each
// level can be hidden or disabled with its container.
QWidget *TfrmGeneralReport::BuildFireFrequencyPage()
{
    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    auto *wayRow = new QHBoxLayout;
    rgCalcTypePromRisk =
        new TRadioGroup(QStringLiteral("Способ расчета"),
                        {QStringLiteral("Число помещений, где возможен пожар, равно числу сценариев"),
                         QStringLiteral("Согласно пункту № 34 методики")},
                        page);
    wayRow->addWidget(rgCalcTypePromRisk, 1);
    btnCalcWayHint = GrPagesHintButton(page);
    // Top alignment keeps the button beside the group's title; without it the button would be
    // centred against the whole group.
    wayRow->addWidget(btnCalcWayHint, 0, Qt::AlignTop);
    box->addLayout(wayRow);
    // The field of the same name in TPromZdanie is only half of the answer: its
    // HaveInfoAboutPersonInRoom is also true for ctpr1_RoomCountEqualScenarioCount, whatever the
    // flag holds.
    chkHaveInfoAboutPersonInRoom =
        new QCheckBox(QStringLiteral("Есть информация по людям в помещениях"), page);
    box->addWidget(chkHaveInfoAboutPersonInRoom);

    pnlFireFrequency = new QWidget(page);
    auto *freq = new QVBoxLayout(pnlFireFrequency);
    freq->setContentsMargins(0, 0, 0, 0);
    rgFireFrequency =
        new TRadioGroup(QStringLiteral("Частота возникновения пожара: "),
                        {QStringLiteral("Указана у каждого помещения"),
                         QStringLiteral("Расчет значения для площади помещения более 1000 кв. м."),
                         QStringLiteral("Производственные здания и склады")},
                        pnlFireFrequency);
    freq->addWidget(rgFireFrequency);
    grpFireFreqByArea = new QGroupBox(
        QStringLiteral("Расчет частоты возникновения пожара в зависимости от типа здания и его площади: "),
        pnlFireFrequency);
    auto *byArea = new QVBoxLayout(grpFireFreqByArea);
    // Eight captions for the room types 0..7, in the row order of the coefficient table in
    // FreqByAreaCoef. Reordering only one of the two would calculate with the coefficients of
    // another building type.
    rgRoomType = new TRadioGroup(QStringLiteral(" Тип помещения: "),
                                 {QStringLiteral("Здания пищевой, табачной промышленности"),
                                  QStringLiteral("Переработка горючих веществ, химическая промышленность"),
                                  QStringLiteral("Размещение электротехнического оборудования"),
                                  QStringLiteral("Обслуживание транспортных средств"),
                                  QStringLiteral("Текстильная промышленность"),
                                  QStringLiteral("Полиграфические предприятия, издательское дело"),
                                  QStringLiteral("Административные здания производственных объектов"),
                                  QStringLiteral("Другие виды зданий производственных объектов")},
                                 grpFireFreqByArea);
    byArea->addWidget(rgRoomType);
    auto *areaRow = new QHBoxLayout;
    areaRow->addWidget(new QLabel(QStringLiteral("Площадь здания(помещения), кв. м. "), grpFireFreqByArea));
    edFireFreqArea = new TNumberSpinBox(grpFireFreqByArea);
    // The lower bound fits TPromZdanie::GetFreqByArea, which throws on a negative area.
    edFireFreqArea->setRange(0, 1e16);
    edFireFreqArea->setDecimals(3);
    edFireFreqArea->setMinimumWidth(160);
    areaRow->addWidget(edFireFreqArea);
    areaRow->addStretch(1);
    byArea->addLayout(areaRow);
    freq->addWidget(grpFireFreqByArea);
    box->addWidget(pnlFireFrequency);
    box->addStretch(1);
    return page;
}

// Puts the common options above two group boxes for the options of the fire and evacuation
// reports. The returned scroll area is the tab itself, so tsReportParams points to it and not to
// the inner page.
QWidget *TfrmGeneralReport::BuildReportParamsPage()
{
    // The embedded option forms are wider than the window allows.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    scroll->setWidget(page);
    auto *box = new QVBoxLayout(page);
    grpCommonParams = new QGroupBox(QStringLiteral("Общие параметры"), page);
    auto *common = new QFormLayout(grpCommonParams);
    cbVersion = new QComboBox(grpCommonParams);
    // The position, 0 to 2, identifies the template for code that reads the current index, so the
    // order matters. The third caption is two adjacent literals that the compiler joins into one.
    cbVersion->addItems({QStringLiteral("<Актуальный на текущий момент шаблон>"),
                         QStringLiteral("Шаблон старого образца"),
                         QStringLiteral("Шаблон согласно СП 505.1311500.2021 «Расчет пожарного риска. "
                                        "Требования к оформлению»")});
    common->addRow(QStringLiteral("Шаблон отчета:"), cbVersion);
    rgRisksDisplayMode =
        new TRadioGroup(QStringLiteral("Режим вывода результатов по расчету рисков (Раздел 3)"),
                        {QStringLiteral("Подробный вывод для каждого сценария"),
                         QStringLiteral("Вывод сводной таблицы по рискам")},
                        grpCommonParams);
    common->addRow(rgRisksDisplayMode);
    chkIsShowPersonCountColumn =
        new QCheckBox(QStringLiteral("Выводить столбец \"количество людей по помещениям\""), grpCommonParams);
    common->addRow(chkIsShowPersonCountColumn);
    box->addWidget(grpCommonParams);
    auto *models = new QVBoxLayout;
    grpXqReportParams = new QGroupBox(QStringLiteral("Параметры отчета ОФП"), page);
    // Both model boxes start with only an empty layout, ready for the embedded option forms.
    new QVBoxLayout(grpXqReportParams);
    grpEvacReportParams = new QGroupBox(QStringLiteral("Параметры отчета эвакуации"), page);
    new QVBoxLayout(grpEvacReportParams);
    // Equal stretches share the spare height evenly between the two boxes.
    models->addWidget(grpXqReportParams, 1);
    models->addWidget(grpEvacReportParams, 1);
    box->addLayout(models, 1);
    return scroll;
}

// Equal stretches above and below hold the message, the bar and the button in the vertical middle
// of the window.
QWidget *TfrmGeneralReport::BuildProgressPage()
{
    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    box->addStretch(1);
    lblProgress = new QLabel(page);
    // A long message wraps instead of widening the window.
    lblProgress->setWordWrap(true);
    box->addWidget(lblProgress);
    pbMain = new QProgressBar(page);
    // The bar works in percent. QProgressBar ignores a value outside its range, so progress has to
    // be scaled to 0..100 first.
    pbMain->setRange(0, 100);
    box->addWidget(pbMain);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    btnStop = new QPushButton(QStringLiteral("Прервать построение отчета"), page);
    // Keeps a stray Enter from aborting a report that is being built.
    btnStop->setAutoDefault(false);
    row->addWidget(btnStop);
    row->addStretch(1);
    box->addLayout(row);
    box->addStretch(1);
    return page;
}
