/*
 * Shows the results of a zone-model run as charts, tables and a visualization page, and saves them
 * when the window closes. OpenModal builds the window and InitForm fills the room and point lists;
 * after that a change of room or quantity ends in DrawAllData, which moves the single chart and
 * grid onto the current page and fills one of them. The lists and their tag vectors run in
 * parallel, so a combo index is also a tag index. FDrawing keeps programmatic changes from
 * starting a redraw, and FIsForView switches saving off. Closing passes through done(), where the
 * file is written before the plan is touched.
 */
#include "fire/ui/u_ShowResult.h"
#include "base/u_UserPrompts.h"

#include "base/FloatUtils.h"
#include "base/misc.h"
#include "base/u_Errors.h"
#include "base/u_Version.h"
#include "base/ui/DlgUtils.h"
#include "base/ui/u_ErrorReport.h"
#include "fire/VisionOFPUtils.h"
#include "fire/XqChart.h"
#include "fire/XqReport.h"
#include "fire/u_GraphicXQOvindra.h"
#include "fire/u_ReportXml.h"
#include "fire/ui/ChartView.h"
#include "fire/ui/VisionOFP.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_UnionModel.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>

// Rows of a time and one or more values under their header cells.
class TShowResultTableModel : public QAbstractTableModel {
public:
    // Replaces headers and rows together inside one model reset, so the view never sees new
    // headers over old rows. The reset signal is also what makes the window fit the column widths
    // again.
    void Reset(const QStringList &AValueHeaders, std::vector<QStringList> ARows)
    {
        beginResetModel();
        FValueHeaders = AValueHeaders;
        FRows = std::move(ARows);
        endResetModel();
    }
    int rowCount(const QModelIndex &AParent = QModelIndex()) const override
    {
        return AParent.isValid() ? 0 : int(FRows.size());
    }
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override
    {
        // The time column is not among the value headers, hence the extra one: two headers give
        // three columns.
        return AParent.isValid() ? 0 : 1 + int(FValueHeaders.size());
    }
    QVariant data(const QModelIndex &AIndex, int ARole) const override
    {
        if (!AIndex.isValid())
            return {};
        if (ARole == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (ARole != Qt::DisplayRole)
            return {};
        // QStringList::value gives an empty string past the end, so a row shorter than the header
        // shows blank cells instead of failing.
        return FRows[size_t(AIndex.row())].value(AIndex.column());
    }
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override
    {
        if (ARole != Qt::DisplayRole || AOrientation != Qt::Horizontal)
            return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
        return ASection == 0 ? QStringLiteral("Время (t), с.") : FValueHeaders.value(ASection - 1);
    }

private:
    // Headers of the value columns only; table column n takes its header from entry n - 1.
    QStringList FValueHeaders;
    std::vector<QStringList> FRows;
};

namespace {

// Indexed by the id of the checked radio button, so the order must match the item texts given to
// makePage in BuildControls. For example, id 1 is prGk under the gas flow text and id 6 is prGd.
// Reordering one list without the other would show one quantity under the name of another.
constexpr TXQParameter ShowResultMeanParams[] = {prFp, prGk, prYk, prRo2, prT2, prGm, prGd};
constexpr TXQParameter ShowResultOfpParams[] = {prOFP_T,    prOFP_RoO2, prOFP_L, prOFP_Roi1,
                                                prOFP_Roi2, prOFP_Roi3, prOFP_q};

// The two texts of radio button 1 on the first page; FollowSelection switches between them by the
// chosen room.
const QString GasFlowText = QStringLiteral("Производительность конвективной колонки");
const QString GasInflowText = QStringLiteral("Поступление газа через проемы");

QString ShowResultMeanHeader(TXQParameter AParam)
{
    switch (AParam) {
    case prFp:
        return QStringLiteral("Fп, м2.");
    case prGk:
        return QStringLiteral("Gк, кг/с.");
    case prRo2:
        return QStringLiteral("Ro2, кг/м2.");
    case prT2:
        return QStringLiteral("T2, K.");
    case prYk:
        return QStringLiteral("Yк, м.");
    case prGm:
        return QStringLiteral("Gм, кг/с.");
    default:
        return QStringLiteral("Gd, кг/с.");
    }
}

QString ShowResultOfpHeader(TXQParameter AParam)
{
    switch (AParam) {
    case prOFP_T:
        return QStringLiteral("T, K.");
    case prOFP_L:
        return QStringLiteral("L, м.");
    case prOFP_q:
        return QStringLiteral("Вт*м-2");
    // Shared by prOFP_RoO2 and the three prOFP_Roi parameters.
    default:
        return QStringLiteral("кг/м3, м.");
    }
}

// Times and values as a reader takes them in, in Russian format: the time to 0.01 s, a value to
// four decimals, a tiny one in exponent form, never the fifteen digits of the raw number.
QString ShowResultTimeText(double AValue)
{
    return FormatFloat(QStringLiteral("0.##"), AValue, RussianFormatSettings());
}

QString ShowResultValueText(double AValue)
{
    // Infinity and NaN become an empty cell.
    if (!std::isfinite(AValue))
        return QString();
    const double a = std::fabs(AValue);
    // Zero is tested apart, because it is below the threshold and would otherwise go to the
    // exponent form. With four decimals a value such as 0.00004 would round to 0, so anything
    // below 0.0001 in size is written with an exponent.
    if (a == 0 || a >= 1e-4)
        return FormatFloat(QStringLiteral("0.####"), AValue, RussianFormatSettings());
    return FormatFloat(QStringLiteral("0.###E-0"), AValue, RussianFormatSettings());
}

// Builds a titled box of radio buttons whose ids are the item indexes; the redraw uses these ids
// to index the parameter arrays. AItems must not be empty, since button 0 is checked without a
// test. The button group is a child of the box and goes with it.
QGroupBox *ShowResultRadioGroup(QWidget *AParent, const QString &ATitle, const QStringList &AItems,
                                QButtonGroup *&AGroup)
{
    auto *box = new QGroupBox(ATitle, AParent);
    auto *layout = new QVBoxLayout(box);
    AGroup = new QButtonGroup(box);
    for (int i = 0; i < AItems.size(); ++i) {
        auto *button = new QRadioButton(AItems[i], box);
        AGroup->addButton(button, i);
        layout->addWidget(button);
    }
    AGroup->button(0)->setChecked(true);
    layout->addStretch();
    return box;
}

} // namespace

// Without a file name, or after a stopped run, the window is for viewing only: Save is disabled
// and done() neither asks nor writes. InitForm can turn this state on later but never off.
TF_ShowResult::TF_ShowResult(QWidget *AParent, const QString &AShortResultFileName, uint16_t AVersion,
                             TXqReportParams *AReportParams, bool AStopped)
    : QDialog(AParent), FIsForView(AShortResultFileName.isEmpty() || AStopped),
      FShortResultFileName(AShortResultFileName), FVersion(AVersion), ReportParams(AReportParams),
      FGridModel(std::make_unique<TShowResultTableModel>())
{
    setWindowTitle(QStringLiteral("Результаты расчета"));
    BuildControls();
}

// The table model is a member and is destroyed before the QDialog base deletes its child widgets,
// so the grid must let go of it here.
TF_ShowResult::~TF_ShowResult()
{
    // The grid and the chart view go with the window; the model outlives neither.
    if (GridResult != nullptr)
        GridResult->setModel(nullptr);
}

void TF_ShowResult::BuildControls()
{
    auto *main = new QVBoxLayout(this);
    auto *toolBar = new QHBoxLayout;
    ButtonSave = new QPushButton(QStringLiteral("Сохранить результат"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonReport = new QPushButton(QStringLiteral("Сформировать отчет"), this);
    toolBar->addWidget(ButtonSave);
    toolBar->addWidget(ButtonCancel);
    toolBar->addWidget(ButtonReport);
    toolBar->addStretch();
    main->addLayout(toolBar);
    OutOfDateLabel = new QLabel(this);
    OutOfDateLabel->setStyleSheet(QStringLiteral("color: #b00000"));
    OutOfDateLabel->hide();
    main->addWidget(OutOfDateLabel);

    PageControl = new QTabWidget(this);
    main->addWidget(PageControl, 1);

    // Builds one result page: the room list on top, the radio group on the left, the chart and
    // table tabs on the right. The references are to the window's own pointers, which the lambda
    // fills in.
    const auto makePage = [this](const QString &ATitle, QComboBox *&ABox, QGroupBox *&ARadio,
                                 QButtonGroup *&AGroup, const QString &ARadioTitle, const QStringList &AItems,
                                 QTabWidget *&AInner) {
        auto *page = new QWidget(PageControl);
        auto *layout = new QVBoxLayout(page);
        auto *top = new QHBoxLayout;
        top->addWidget(new QLabel(QStringLiteral("Помещение:"), page));
        ABox = new QComboBox(page);
        ABox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        ABox->setMinimumContentsLength(40);
        top->addWidget(ABox, 1);
        layout->addLayout(top);
        // Comparing the addresses of the pointers tells which page is being built: only the
        // calculation point page gets the label about missing points.
        if (&ABox == &ComboOFPRooms) {
            NoPointsLabel = new QLabel(NoCalcPointsText(), page);
            NoPointsLabel->setWordWrap(true);
            NoPointsLabel->setStyleSheet(QStringLiteral("color: #b00000"));
            NoPointsLabel->hide();
            layout->addWidget(NoPointsLabel);
        }
        auto *body = new QHBoxLayout;
        ARadio = ShowResultRadioGroup(page, ARadioTitle, AItems, AGroup);
        body->addWidget(ARadio);
        AInner = new QTabWidget(page);
        AInner->addTab(new QWidget(AInner), QStringLiteral("График"));
        AInner->addTab(new QWidget(AInner), QStringLiteral("Таблица"));
        // The layout installs itself on the tab page. PlaceChartAndGrid adds the chart, grid and
        // notes through layout(), which would be null without this.
        for (int i = 0; i < 2; ++i)
            new QVBoxLayout(AInner->widget(i));
        body->addWidget(AInner, 1);
        layout->addLayout(body, 1);
        PageControl->addTab(page, ATitle);
    };
    makePage(
        QStringLiteral("Среднеобъемные значения"), ComboResultRooms, RadioResults, RadioResultsGroup,
        QStringLiteral("Среднеобъемные значения"),
        {QStringLiteral("Площадь очага пожара"), GasFlowText, QStringLiteral("Координата задымленной зоны"),
         QStringLiteral("Плотность газовой среды в зоне задымления"),
         QStringLiteral("Температура газовой среды в зоне задымления"),
         QStringLiteral("Расход газов через проемы"), QStringLiteral("Расход через систему дымоудаления")},
        InnerResults);
    makePage(QStringLiteral("Расчетные значения ОФП"), ComboOFPRooms, RadioOFP, RadioOFPGroup,
             QStringLiteral(" Расчётные значения ОФП "),
             {QStringLiteral("По повышенной температуре"), QStringLiteral("По недостатку кислорода"),
              QStringLiteral("По потере видимости в дыму"),
              QStringLiteral("По критическому содержанию оксида углерода"),
              QStringLiteral("По критическому содержанию диоксида углерода"),
              QStringLiteral("По критическому содержанию хлороводорода"),
              QStringLiteral("По критической величине теплового излучения")},
             InnerOFP);
    // Stays an empty page until it is first opened; ShowVisionPage then builds its form.
    FVisionPage = new QWidget(PageControl);
    PageControl->addTab(FVisionPage, QStringLiteral("Визуализация ОФП"));

    ChartResult = new TChartView(this);
    ChartResult->setMinimumSize(400, 300);
    ChartResult->SetLeftAxisLabelHandler(&TF_ShowResult::ChartResultGetAxisLabel);
    for (QLabel **label : {&SeriesEndLabel, &TableEndLabel}) {
        *label = new QLabel(this);
        (*label)->setWordWrap(true);
        (*label)->hide();
    }
    GridResult = new QTableView(this);
    GridResult->setModel(FGridModel.get());
    GridResult->horizontalHeader()->setStretchLastSection(true);
    GridResult->verticalHeader()->hide();
    // A header names a room and its fire mark on a line of its own, wider than a default column:
    // each new table gets its columns as wide as their headers, the user may still widen them.
    connect(FGridModel.get(), &QAbstractItemModel::modelReset, this, [this] {
        QHeaderView *header = GridResult->horizontalHeader();
        for (int i = 0; i < header->count(); ++i)
            header->resizeSection(i, std::max(header->defaultSectionSize(), header->sectionSizeHint(i)));
    });
    // Gives the chart and grid a place before the first redraw. The signals are connected only
    // below, so building the tabs causes no drawing.
    PlaceChartAndGrid();

    // Both buttons, like closing the window by its frame, end in done(), which holds the question
    // and the saving.
    connect(ButtonSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonReport, &QPushButton::clicked, this, [this] { GenerateReport(); });
    const auto redraw = [this] { DrawAllData(); };
    // idClicked comes from user clicks only, not from setChecked. Code that changes the choice
    // itself, as FollowSelection does, has to ask for the redraw on its own.
    connect(RadioResultsGroup, &QButtonGroup::idClicked, this, redraw);
    connect(RadioOFPGroup, &QButtonGroup::idClicked, this, redraw);
    // Unlike idClicked, currentIndexChanged is also sent when code fills or resets the list, which
    // is why InitForm holds FDrawing while it does so.
    connect(ComboResultRooms, &QComboBox::currentIndexChanged, this, redraw);
    connect(ComboOFPRooms, &QComboBox::currentIndexChanged, this, redraw);
    connect(InnerResults, &QTabWidget::currentChanged, this, redraw);
    connect(InnerOFP, &QTabWidget::currentChanged, this, redraw);
    // Page 2 is the visualization, which has its own drawing; pages 0 and 1 share the chart and
    // grid.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int AIndex) {
        if (AIndex == 2)
            ShowVisionPage();
        else
            DrawAllData();
    });
    resize(1000, 650);
}

void TF_ShowResult::PlaceChartAndGrid()
{
    // One chart and one grid, moved onto the page being shown.
    QTabWidget *inner = PageControl->currentIndex() == 1 ? InnerOFP : InnerResults;
    QWidget *chartPage = inner->widget(0);
    QWidget *tablePage = inner->widget(1);
    // Nothing is moved when the chart is already in place. Qt hides a widget when its parent
    // changes, so the chart needs show() again. The note label travels along but is not shown
    // here, since ShowEndNotes decides that by its text.
    if (ChartResult->parentWidget() != chartPage) {
        ChartResult->setParent(chartPage);
        chartPage->layout()->addWidget(ChartResult);
        ChartResult->show();
        SeriesEndLabel->setParent(chartPage);
        chartPage->layout()->addWidget(SeriesEndLabel);
    }
    if (GridResult->parentWidget() != tablePage) {
        GridResult->setParent(tablePage);
        tablePage->layout()->addWidget(GridResult);
        GridResult->show();
        TableEndLabel->setParent(tablePage);
        tablePage->layout()->addWidget(TableEndLabel);
    }
}

// Binds the window to one run and fills the lists. It must be called before the window is shown to
// the user, and AZoneMath must not be null. AFireModel may be null; the plan check is then skipped
// and the caption has no model name. The tags keep plain pointers to the run's room records, so
// those records must stay alive as long as the window uses them.
void TF_ShowResult::InitForm(TZoneMath *AZoneMath, TFireModel *AFireModel)
{
    QV_CHECK(AZoneMath != nullptr);
    FZoneMath = AZoneMath;
    FFireModel = AFireModel;
    TGraphicXQ *plan = FFireModel != nullptr ? FFireModel->Ovindra() : nullptr;
    // Stored results of an earlier state of the plan are shown, never taken back into it.
    if (plan != nullptr && !TVisionOFP::RunMatchesPlan(*plan, *FZoneMath)) {
        FIsForView = true;
        OutOfDateLabel->setText(TVisionOFP::OutOfDateMessage());
        OutOfDateLabel->show();
    }
    // The index changes and list refills below send signals that would redraw from half-built
    // tags; the flag makes DrawAllData return until everything is ready.
    FDrawing = true;
    PageControl->setCurrentIndex(0);
    InnerResults->setCurrentIndex(0);
    InnerOFP->setCurrentIndex(0);

    // Entry 0 is an empty placeholder for the "all" line, which keeps tag indexes equal to combo
    // indexes.
    FResultTags.assign(1, {});
    FOfpTags.assign(1, {});
    QStringList roomTexts{QStringLiteral("<По всем помещениям>")};
    QStringList pointTexts{QStringLiteral("<По всем расчетным точкам>")};
    for (int p = 0; p < int(FZoneMath->Room.size()); ++p) {
        const TRoom &room = *FZoneMath->Room[size_t(p)];
        for (int k = 0; k < int(room.FDataList.size()); ++k) {
            TRoomData *d = room.FDataList[size_t(k)].get();
            // Empty records are skipped, so a list position says nothing about the record number.
            // The tag therefore carries the room index and the record index itself.
            if (d == nullptr)
                continue;
            const QString text = (k == 0 ? QStringLiteral("Помещение") : QStringLiteral("Расчетная точка")) +
                                 QStringLiteral(" \"") + d->FullNameWithOchag() + QLatin1Char('"');
            // Record 0 of a room holds its mean values and goes to the first page; the records
            // after it are calculation points and go to the second.
            QStringList &texts = k == 0 ? roomTexts : pointTexts;
            std::vector<TRoomDataForTag> &tags = k == 0 ? FResultTags : FOfpTags;
            const TRoomDataForTag tag{d, p, k};
            // The fire room first, right after the "all" entry.
            if (d->IsAnyOchag()) {
                // Text and tag are inserted at the same place to stay parallel. With several fire
                // rooms the later one comes first: rooms A, B (fire), C, D (fire) are listed as
                // all, D, B, A, C.
                texts.insert(1, text);
                tags.insert(tags.begin() + 1, tag);
            } else {
                texts.append(text);
                tags.push_back(tag);
            }
        }
    }
    ComboResultRooms->clear();
    ComboResultRooms->addItems(roomTexts);
    ComboOFPRooms->clear();
    ComboOFPRooms->addItems(pointTexts);
    // One text means that only the "all" line is there, so the run has no calculation points.
    NoPointsLabel->setVisible(pointTexts.size() <= 1);
    FillReportItems(0);
    ComboResultRooms->setCurrentIndex(0);
    ComboOFPRooms->setCurrentIndex(0);
    FDrawing = false;
    DrawAllData();
    if (ReportParams != nullptr)
        SetReportItemChoice(ReportParams->ReportItem == riRoom ? 0 : 1);

    QString caption = (FFireModel != nullptr ? FFireModel->Name() : QString()) +
                      QStringLiteral(" - результаты расчета модели пожара");
    // A zero start count means there is no duration to show, and the caption goes without it.
    if (FZoneMath->StartTickCount != 0)
        caption += QStringLiteral(" (") + MSecToTimeStr(FZoneMath->EndTickCount - FZoneMath->StartTickCount) +
                   QLatin1Char(')');
    setWindowTitle(caption);
    ButtonSave->setEnabled(!FIsForView);
}

// Rebuilds the report selection: choice 0 takes record 0 of each room, choice 1 takes the
// calculation points. Empty records are left out, so MarkForReport can use the pointers without a
// test.
void TF_ShowResult::FillReportItems(int AChoice)
{
    FReportItemChoice = AChoice;
    FReportItems.clear();
    for (int p = 0; p < int(FZoneMath->Room.size()); ++p) {
        const TRoom &room = *FZoneMath->Room[size_t(p)];
        for (int k = 0; k < int(room.FDataList.size()); ++k)
            if (room.FDataList[size_t(k)] != nullptr && (k > 0) == (AChoice == 1))
                FReportItems.push_back({room.FDataList[size_t(k)].get(), p, k});
    }
}

void TF_ShowResult::SetReportItemChoice(int AChoice)
{
    if (AChoice != FReportItemChoice)
        FillReportItems(AChoice);
}

// Clears the old marks first, so the records marked afterwards are exactly those of FReportItems.
void TF_ShowResult::MarkForReport()
{
    FZoneMath->ClearRoomInReport();
    for (const TRoomDataForTag &tag : FReportItems)
        tag.Room->in_report = true;
}

// Gives nullptr for the "all" line and also for an empty list, whose index is -1; callers take
// nullptr as "all". The pointer leads into the tag vector and is valid until InitForm rebuilds it.
const TRoomDataForTag *TF_ShowResult::SelectedTag(QComboBox *ABox) const
{
    const auto &tags = ABox == ComboOFPRooms ? FOfpTags : FResultTags;
    const int index = ABox->currentIndex();
    if (index <= 0 || index >= int(tags.size()))
        return nullptr;
    return &tags[size_t(index)];
}

// The one redraw path of the first two pages: it reads the page, quantity and room from the
// controls, fills the chart or the table, whichever is visible, and then lets FollowSelection
// adjust the radio buttons.
void TF_ShowResult::DrawAllData()
{
    // The flag stops a redraw started by a signal during another redraw or during InitForm. A call
    // before InitForm has nothing to draw.
    if (FDrawing || FZoneMath == nullptr)
        return;
    const int page = PageControl->currentIndex();
    if (page != 0 && page != 1)
        return;
    FDrawing = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs on every way out, exceptions included; otherwise the wait cursor would stay and the set
    // flag would block later redraws.
    const auto restore = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        FDrawing = false;
    });
    MarkForReport();
    PlaceChartAndGrid();
    const bool ofp = page == 1;
    QButtonGroup *group = ofp ? RadioOFPGroup : RadioResultsGroup;
    // checkedId() is -1 when nothing is checked; such a case falls back to the first item instead
    // of indexing before the array.
    const int item = std::max(0, group->checkedId());
    const TXQParameter param = ofp ? ShowResultOfpParams[item] : ShowResultMeanParams[item];
    const TRoomDataForTag *tag = SelectedTag(ofp ? ComboOFPRooms : ComboResultRooms);
    const bool chartShown = (ofp ? InnerOFP : InnerResults)->currentIndex() == 0;
    if (chartShown) {
        if (ofp)
            DrawOfpChart(param, tag);
        else
            DrawMeanChart(param, tag);
    } else if (tag != nullptr) {
        if (ofp)
            FillOfpTable(param, *tag);
        else
            FillMeanTable(param, *tag);
    } else {
        FillAllTable(param, ofp);
    }
    // Comes last because it may reset the chosen item and call DrawAllData again.
    FollowSelection(tag, ofp);
}

// The generator writes into FChart, so the series and red points are added before the chart view
// is given the model. Without a tag there is one series per room, from its mean record; rooms
// without that record are passed over.
void TF_ShowResult::DrawMeanChart(TXQParameter AParam, const TRoomDataForTag *ATag)
{
    TGraphicXQ *plan = FFireModel != nullptr ? FFireModel->Ovindra() : nullptr;
    TXqChartGenerator generator(plan, &FChart, AParam, FZoneMath);
    if (ATag != nullptr) {
        generator.AddSeriesRoomData(*ATag->Room, ATag->Room->FullNameWithOchag(), false);
    } else {
        for (const auto &room : FZoneMath->Room)
            if (!room->FDataList.empty() && room->FDataList[0] != nullptr)
                generator.AddSeriesRoomData(*room->FDataList[0], room->FDataList[0]->FullNameWithOchag(),
                                            false);
    }
    generator.AddRedPointSeries(false);
    ChartResult->ShowModel(FChart);
    ShowEndNotes(SeriesEndLabel, generator.SeriesEndNotes());
}

void TF_ShowResult::DrawOfpChart(TXQParameter AParam, const TRoomDataForTag *ATag)
{
    TGraphicXQ *plan = FFireModel != nullptr ? FFireModel->Ovindra() : nullptr;
    TXqChartGenerator generator(plan, &FChart, AParam, FZoneMath);
    if (ATag != nullptr) {
        generator.AddSeriesRoomData(*ATag->Room, ATag->Room->FullNameWithOchag(), false);
    } else {
        // Walks rooms and points from last to first, and stops at record 1 because record 0 holds
        // the room means. Two rooms with two points each give room 1 point 2, room 1 point 1, room
        // 0 point 2, room 0 point 1.
        for (int p = int(FZoneMath->Room.size()) - 1; p >= 0; --p) {
            const auto &list = FZoneMath->Room[size_t(p)]->FDataList;
            for (int k = int(list.size()) - 1; k >= 1; --k)
                if (list[size_t(k)] != nullptr)
                    generator.AddSeriesRoomData(*list[size_t(k)], list[size_t(k)]->FullNameWithOchag(),
                                                false);
        }
    }
    // The argument is true only when a single point is drawn, unlike the mean chart, which passes
    // false in both cases.
    generator.AddRedPointSeries(ATag != nullptr);
    ChartResult->ShowModel(FChart);
    ShowEndNotes(SeriesEndLabel, generator.SeriesEndNotes());
}

// Also clears the label: an empty list hides it, so a note of the previous selection cannot
// remain.
void TF_ShowResult::ShowEndNotes(QLabel *ALabel, const QStringList &ANotes)
{
    ALabel->setText(ANotes.join(QLatin1Char('\n')));
    ALabel->setVisible(!ANotes.isEmpty());
}

// Explains why a table stops early, or returns an empty string when it runs to the end of the
// modelling time. ALastTime is the time of the last row, or Tmodel when there are no rows, which
// gives no note.
QString TF_ShowResult::TableEndNote(const TRoomDataForTag &ATag, TXQParameter AParam, double ALastTime) const
{
    const double tmodel = FZoneMath->ModelParams.Tmodel;
    // The last row is the last stored point before the end of the run: nothing is left out.
    if (ALastTime + FZoneMath->IndexToTValue(1) > tmodel)
        return QString();
    const TRoomData &d = *ATag.Room;
    const QString end = QStringLiteral("Таблица завершена на %1 с: ").arg(ShowResultTimeText(ALastTime));
    // A critical time below Tmodel means that this parameter reached its limit, so its own time is
    // named. Otherwise the note names t_OFP_max of the record.
    if (IsOfpParameter(AParam) && d.Get_T_OFP(AParam) < tmodel)
        return end + QStringLiteral("критическое значение достигнуто на %1 с.")
                         .arg(ShowResultTimeText(d.Get_T_OFP(AParam)));
    return end + QStringLiteral("последнее критическое значение достигнуто на %1 с.")
                     .arg(ShowResultTimeText(d.t_OFP_max));
}

// Lists one room's values up to the step from Get_step_ofp_max, or to the end of the stored data
// or of the modelling time if that comes first.
void TF_ShowResult::FillMeanTable(TXQParameter AParam, const TRoomDataForTag &ATag)
{
    const int end = FZoneMath->Get_step_ofp_max(ATag.RoomIdex, ATag.CpIdx, true);
    // The step count may exceed what is stored, so it is capped before values are read by index.
    const int count = std::min(end, int(ATag.Room->iParams_res.size()));
    std::vector<QStringList> rows;
    // Starts at Tmodel so that a table without rows gets no end note.
    double last = FZoneMath->ModelParams.Tmodel;
    for (int i = 0; i < count; ++i) {
        const double t = FZoneMath->IndexToTValue(i);
        if (t > FZoneMath->ModelParams.Tmodel)
            break;
        rows.push_back({ShowResultTimeText(t), ShowResultValueText(ATag.Room->GetParamValue(AParam, i))});
        last = t;
    }
    FGridModel->Reset({ShowResultMeanHeader(AParam)}, std::move(rows));
    const QString note = TableEndNote(ATag, AParam, last);
    ShowEndNotes(TableEndLabel, note.isEmpty() ? QStringList() : QStringList{note});
}

// Lists one calculation point around the part of interest: most of the flat beginning is cut off,
// and the rows end soon after the critical value is reached.
void TF_ShowResult::FillOfpTable(TXQParameter AParam, const TRoomDataForTag &ATag)
{
    const TRoomData &d = *ATag.Room;
    const int end =
        std::min(FZoneMath->Get_step_ofp_max(ATag.RoomIdex, ATag.CpIdx, true), int(d.iParams_res.size()));
    int start = 0;
    // Finds the first step at which the value changes and starts at 70 percent of its index, which
    // leaves some flat rows for context. A first change after index 20 starts the table at index
    // 14. A value that never changes keeps the start at 0.
    for (int i = 0; i + 1 < end; ++i)
        if (d.GetParamValue(AParam, i) != d.GetParamValue(AParam, i + 1)) {
            start = int(std::lround(i * 0.7));
            break;
        }
    double limit = FZoneMath->ModelParams.Tmodel;
    const double critical = d.Get_T_OFP(AParam);
    // Past the critical time the table goes on for 15 percent of the time of the last available
    // step. With a critical time of 120 s and a last step at 400 s, the limit is 120 + 60 = 180 s.
    // If the value is not reached within Tmodel, Tmodel remains the limit.
    if (critical < FZoneMath->ModelParams.Tmodel)
        limit = critical + 0.15 * FZoneMath->IndexToTValue(end - 1);
    std::vector<QStringList> rows;
    double last = FZoneMath->ModelParams.Tmodel;
    for (int i = start; i < end; ++i) {
        const double t = FZoneMath->IndexToTValue(i);
        if (t > limit)
            break;
        rows.push_back({ShowResultTimeText(t), ShowResultValueText(d.GetParamValue(AParam, i))});
        last = t;
    }
    FGridModel->Reset({ShowResultOfpHeader(AParam)}, std::move(rows));
    const QString note = TableEndNote(ATag, AParam, last);
    ShowEndNotes(TableEndLabel, note.isEmpty() ? QStringList() : QStringList{note});
}

void TF_ShowResult::FillAllTable(TXQParameter AParam, bool AOfp)
{
    // "All" lists every room mean (or every calculation point) side by side, one column each,
    // over the whole modelling time.
    std::vector<const TRoomData *> records;
    for (const auto &room : FZoneMath->Room)
        for (size_t k = AOfp ? 1 : 0;
             k < (AOfp ? room->FDataList.size() : std::min<size_t>(1, room->FDataList.size())); ++k)
            if (room->FDataList[k] != nullptr)
                records.push_back(room->FDataList[k].get());
    const QString unit = AOfp ? ShowResultOfpHeader(AParam) : ShowResultMeanHeader(AParam);
    QStringList headers;
    size_t points = 0;
    for (const TRoomData *d : records) {
        headers << unit + QLatin1Char('\n') + d->FullNameWithOchag();
        // The longest record sets the number of rows. With records of 3 and 5 steps there are five
        // rows, and the shorter column is blank in the last two.
        points = std::max(points, d->iParams_res.size());
    }
    std::vector<QStringList> rows;
    for (size_t i = 0; !records.empty() && i < points; ++i) {
        const double t = FZoneMath->IndexToTValue(int(i));
        if (t > FZoneMath->ModelParams.Tmodel)
            break;
        QStringList row{ShowResultTimeText(t)};
        for (const TRoomData *d : records)
            row << (i < d->iParams_res.size() ? ShowResultValueText(d->GetParamValue(AParam, int(i)))
                                              : QString());
        rows.push_back(row);
    }
    // Without records the table still shows the time column and one header with the unit.
    FGridModel->Reset(headers.isEmpty() ? QStringList{unit} : headers, std::move(rows));
    // Passing an empty list removes the note left by a table of a single room.
    ShowEndNotes(TableEndLabel, {});
}

// Fits the radio buttons to the selection. Buttons of both pages are adjusted, whichever page is
// shown.
void TF_ShowResult::FollowSelection(const TRoomDataForTag *ATag, bool AOfpPage)
{
    Q_UNUSED(AOfpPage);
    // No tag stands for "all", which is treated like a fire room: the flow text and the heat item
    // stay available.
    const bool fireOrAll = ATag == nullptr || ATag->Room->IsAnyOchag();
    RadioResultsGroup->button(1)->setText(fireOrAll ? GasFlowText : GasInflowText);
    QAbstractButton *heat = RadioOFPGroup->button(6);
    heat->setVisible(fireOrAll);
    QAbstractButton *exhaust = RadioResultsGroup->button(6);
    // The exhaust item is offered for a single record only when its Gd is above zero.
    exhaust->setVisible(ATag == nullptr || ATag->Room->Gd > 0);
    // An item that went away cannot stay chosen.
    bool again = false;
    for (QAbstractButton *b : {heat, exhaust})
        if (b->isHidden() && b->isChecked()) {
            b->group()->button(0)->setChecked(true);
            again = true;
        }
    if (again) {
        // This runs inside DrawAllData, whose flag would turn the nested call away, so it is
        // released first. The repetition ends after one round, because the checked button is now
        // number 0, which is never hidden here.
        FDrawing = false;
        DrawAllData();
    }
}

QString TF_ShowResult::NoCalcPointsText()
{
    return QStringLiteral("В модели нет расчетных точек, поэтому значений ОФП нет. Расставьте расчетные "
                          "точки на плане и выполните расчет модели пожара.");
}

// Creates the visualization form the first time its page is opened and refreshes it on each later
// visit.
void TF_ShowResult::ShowVisionPage()
{
    if (FZoneMath == nullptr)
        return;
    if (FVisionOFP == nullptr) {
        try {
            FVisionOFP = new TVisionOFPForm(FVisionPage, FZoneMath, FFireModel);
        } catch (const EQvError &e) {
            // The pointer is still null after a failed construction, so opening the page again
            // makes a new attempt.
            UserPrompts().Message(this, TPromptIcon::Warning, QvApplicationTitle(), e.message());
            return;
        }
        EmbedForm(FVisionPage, FVisionOFP, false);
    }
    FVisionOFP->UpdateView();
}

void TF_ShowResult::GenerateReport()
{
    if (FZoneMath == nullptr)
        return;
    // A report that cannot be written is told over this window, which stays on top of the others.
    try {
        TXqReport report(FFireModel, FZoneMath, ReportParams, FVersion);
        report.GenerateAndShow(false);
    } catch (...) {
        // The report is started from a button signal, and an exception must not travel through
        // Qt's event loop; hence every kind is caught here.
        ShowCurrentException(this);
    }
}

// Writes axis labels that are only rounding noise as zero. A label ending in E-16 becomes "0",
// while one ending in E-15, or without an exponent, is returned unchanged.
QString TF_ShowResult::ChartResultGetAxisLabel(const QString &AText)
{
    static const QRegularExpression exponent(QStringLiteral("E([+-]?\\d+)"));
    const QRegularExpressionMatch m = exponent.match(AText);
    if (m.hasMatch() && m.captured(1).toInt() < -15)
        return QStringLiteral("0");
    return AText;
}

void TF_ShowResult::SaveResultToXml(pugi::xml_document &ADoc, TXqReportParams *AReportParams, bool AFull)
{
    TXqXmlReport report(FZoneMath, FFireModel, AReportParams, nullptr, AFull, 0);
    report.GenerateReport(ADoc);
}

void TF_ShowResult::SaveResultToFileXmlShort(const QString &AFileName)
{
    const QString folder = QFileInfo(AFileName).absolutePath();
    // mkpath also succeeds when the folder already exists, so the exception means it could not be
    // created. done() catches it and keeps the window open.
    if (!QDir().mkpath(folder))
        throw EQvError(
            QStringLiteral("Не удалось создать папку \"%1\".").arg(QDir::toNativeSeparators(folder)));
    TXqXmlReport report(FZoneMath, FFireModel, ReportParams, nullptr, false, 0);
    // Written to a temporary file that replaces the old one only when complete.
    report.GenerateReport(AFileName);
}

// Every closing with results that may be saved goes through here. Save arrives as accepted and is
// not asked about; for other codes the user is asked, and Yes turns the code into accepted.
// View-only windows go straight to the base class.
void TF_ShowResult::done(int r)
{
    if (!FIsForView && r != QDialog::Accepted) {
        const QString question = QStringLiteral("Сохранить результаты расчета зонной модели?");
        const bool yes = UserPrompts().Question(this, TPromptIcon::Question, QvApplicationTitle(), question,
                                                pbYes | pbNo, pbNone) == pbYes;
        if (yes)
            r = QDialog::Accepted;
    }
    if (r == QDialog::Accepted && !FIsForView && !FShortResultFileName.isEmpty()) {
        try {
            SaveResultToFileXmlShort(FShortResultFileName);
        } catch (const std::exception &e) {
            // The results stay in the open window; the user may try again or cancel.
            const QString text =
                QStringLiteral("Не удалось сохранить результаты расчета: %1").arg(ExceptionText(e));
            UserPrompts().Message(this, TPromptIcon::Critical, QStringLiteral("Ошибка"), text);
            // Leaving without calling QDialog::done keeps the window open, and the plan has not
            // been changed yet.
            return;
        }
        // Only after the file has been written are the results passed to the plan, so a failed
        // write does not leave the plan with results that were not stored.
        if (FFireModel != nullptr && FFireModel->Ovindra() != nullptr)
            ZoneMathToRoom(*FFireModel->Ovindra(), FZoneMath);
    }
    QDialog::done(r);
}

// Shows the window over the active one and waits for it to close. True means it closed as
// accepted, by Save or by Yes to the question in done(). The window lives on the stack, so its
// widgets are gone when the call returns.
bool TF_ShowResult::OpenModal(TFireModel *AFireModel, TZoneMath *AZoneMath,
                              const QString &AShortResultFileName, uint16_t AVersion,
                              TXqReportParams *AReportParams, bool AStopped)
{
    QWidget *owner = QApplication::activeWindow();
    TF_ShowResult form(owner, AShortResultFileName, AVersion, AReportParams, AStopped);
    form.setWindowFlag(Qt::WindowStaysOnTopHint);
    form.InitForm(AZoneMath, AFireModel);
    return UserPrompts().RunModal(form) == QDialog::Accepted;
}
