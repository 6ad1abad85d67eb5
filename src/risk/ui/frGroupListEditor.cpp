/*
 * Shows the project's groups as a table with a tick column and keeps the scenario's group list in
 * step with the ticks. That list holds pointers to the project's own TGroup objects, so the other
 * columns read the project and cannot be edited here. Load comes first, as it sets the project and
 * the scenario that the model's callbacks read. RefreshList then rebuilds the rows and works out
 * the state of "Для всех" from the list.
 */
#include "risk/ui/frGroupListEditor.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

TGroupListEditorFrame::TGroupListEditorFrame(QWidget *AParent)
    : QWidget(AParent), FModel(new TRiskTableModel(this)), FGrid(new QTableView(this)),
      FAll(new QCheckBox(QStringLiteral("Для всех"), this))
{
    // Looks FReport up on each call, so columns built once here serve whichever project Load sets
    // later.
    auto group = [this](int ARow) { return FReport->GroupList().Items(ARow); };
    FModel->Rows = [this] { return FReport ? FReport->GroupList().Count() : 0; };
    FModel->Columns = {
        {QStringLiteral("В сценарии"), TRiskColumn::ckCheck,
         [this, group](int ARow) -> QVariant { return FScenario->GroupList.contains(group(ARow)); },
         [this, group](int ARow, const QVariant &AValue) {
             TGroup *g = group(ARow);
             if (AValue.toBool()) {
                 // A repeated tick adds nothing: the group stays in the list once.
                 if (!FScenario->GroupList.contains(g))
                     FScenario->GroupList.append(g);
             } else {
                 FScenario->GroupList.removeAll(g);
                 // With one group out, "Для всех" no longer holds. Its tick must go without
                 // running AllClicked, which would empty the whole list.
                 DirectCheckedAll(false);
             }
         }},
        {QStringLiteral("Название"), TRiskColumn::ckText,
         [group](int ARow) -> QVariant { return group(ARow)->Name; }, nullptr},
        {QStringLiteral("Часов в сутки"), TRiskColumn::ckFloat,
         [group](int ARow) -> QVariant { return group(ARow)->HoursInDay; }, nullptr},
        {QStringLiteral("Дней в году"), TRiskColumn::ckInt,
         [group](int ARow) -> QVariant { return group(ARow)->DaysInYear; }, nullptr},
        {QStringLiteral("Вероятность присутствия на объекте"), TRiskColumn::ckFloat,
         [group](int ARow) -> QVariant { return RoundTo(group(ARow)->q_ProbabilityOfPresence(), 4); },
         nullptr}};
    FModel->AfterWrite = [this](int, int) {
        FScenario->Change();
        FReport->Change();
    };
    FGrid->setModel(FModel);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    auto *top = new QHBoxLayout;
    top->addWidget(
        new QLabel(QStringLiteral("Поставьте флаги у групп, которые будут в этом сценарии"), this));
    top->addStretch();
    top->addWidget(FAll);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FGrid);
    connect(FAll, &QCheckBox::clicked, this, &TGroupListEditorFrame::AllClicked);
}

void TGroupListEditorFrame::Load(TGeneralProject *AReport, TScenario *AScenario)
{
    QV_ASSERT(AReport != nullptr && AScenario != nullptr, "frGroupListEditor: no project or scenario");
    FReport = AReport;
    FScenario = AScenario;
    RefreshList();
}

void TGroupListEditorFrame::Save()
{
    FGrid->setFocus(); // an open cell editor commits
}

void TGroupListEditorFrame::DirectCheckedAll(bool AValue)
{
    // setChecked does not emit clicked; the blocker also silences toggled and stateChanged for
    // whoever listens through AllBox().
    const QSignalBlocker blocker(FAll);
    FAll->setChecked(AValue);
}

void TGroupListEditorFrame::RefreshList()
{
    if (!FReport)
        return;
    FIsLoading = true;
    const int row = FGrid->currentIndex().isValid() ? FGrid->currentIndex().row() : 0;
    FModel->Loading = true;
    FModel->Reload();
    FModel->Loading = false;
    // Starts true, so a project without groups shows the box ticked; one group missing from the
    // scenario turns it off.
    bool all = true;
    for (const auto &g : FReport->GroupList())
        all = all && FScenario->GroupList.contains(g.get());
    DirectCheckedAll(all);
    // With row 5 remembered and 3 rows left, min(5, 2) selects the last one; an empty table has no
    // row to select.
    if (FModel->rowCount() > 0)
        FGrid->setCurrentIndex(FModel->index(std::min(row, FModel->rowCount() - 1), 0));
    FIsLoading = false;
}

void TGroupListEditorFrame::AllClicked(bool AChecked)
{
    if (!FReport)
        return;
    // Cleared first, so a tick yields the project's groups in project order without duplicates,
    // and removing it leaves the list empty.
    FScenario->GroupList.clear();
    if (AChecked)
        for (const auto &g : FReport->GroupList())
            FScenario->GroupList.append(g.get());
    RefreshList();
}
