/*
 * Lists the rooms of a scenario's results with their exit probability and writes edits straight
 * into the result items. FRoomIndexes links a table row to a position in RoomResultList, because
 * empty results are left out of the table. Load and SetExitProbabilityForAll rebuild that link
 * through RebuildRows, and it has to be rebuilt whenever the result list changes.
 */
#include "risk/ui/frRoomScenarioParams.h"

#include "risk/uRClasses.h"
#include "risk/uScenario.h"
#include "risk/ui/RadioGroupCalcEdit.h"
#include "risk/ui/fExitProbabilitySelect.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrRoomScenarioParamsFrame::TfrRoomScenarioParamsFrame(QWidget *AParent)
    : QWidget(AParent), FModel(new TRiskTableModel(this)), FGrid(new QTableView(this))
{
    // The rows show and edit the scenario's own value, which the calculation reads; the plan
    // room's value is only where a new result item starts from.
    auto item = [this](int ARow) { return FScenario->RoomResultList().Items(FRoomIndexes.at(ARow)); };
    FModel->MessageParent = this;
    // Counts the listed results, not all of them; without a scenario there are no rows, so the
    // column functions have nothing to read.
    FModel->Rows = [this] { return int(FRoomIndexes.size()); };
    FModel->Columns = {
        {QStringLiteral("Этаж"), TRiskColumn::ckText,
         [item](int ARow) -> QVariant { return item(ARow)->Room()->FloorName(); }, nullptr},
        {QStringLiteral("Помещение"), TRiskColumn::ckText,
         [item](int ARow) -> QVariant { return item(ARow)->Room()->Name(); }, nullptr},
        {QStringLiteral("Вероятность выхода из здания людей через аварийные и другие выходы"),
         TRiskColumn::ckFloat, [item](int ARow) -> QVariant { return item(ARow)->ExitProbability; },
         [item](int ARow, const QVariant &AValue) { item(ARow)->ExitProbability = AValue.toDouble(); }, 1,
         6}};
    FModel->AfterWrite = [this](int, int) { FScenario->Change(); };
    FGrid->setModel(FModel);
    // The 2 is the position of the probability in Columns and must follow any change of their
    // order. The view does not own its delegate, so the frame is made its parent.
    FGrid->setItemDelegateForColumn(2, new TExitProbabilityDelegate(0, this));
    FGrid->horizontalHeader()->setStretchLastSection(true);
    auto *top = new QHBoxLayout;
    top->addWidget(
        new QLabel(QStringLiteral("Укажите вероятность выхода через аварийные или иные выходы"), this));
    auto *all = new QPushButton(QStringLiteral("Установить для всех помещений"), this);
    all->setToolTip(
        QStringLiteral("Установить вероятность выхода через аварийные или иные выходы для всех помещений"));
    connect(all, &QPushButton::clicked, this, &TfrRoomScenarioParamsFrame::SetExitProbabilityForAll);
    top->addWidget(all);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FGrid);
}

void TfrRoomScenarioParamsFrame::Load(TScenario *AScenario)
{
    // A null scenario is accepted and simply empties the table.
    FScenario = AScenario;
    RebuildRows();
}

void TfrRoomScenarioParamsFrame::Save()
{
    FGrid->setFocus(); // an open cell editor commits
}

void TfrRoomScenarioParamsFrame::RebuildRows()
{
    FModel->Loading = true;
    // With four results of which the second is empty, the list becomes 0, 2, 3, and table row 1
    // edits result 2.
    FRoomIndexes.clear();
    if (FScenario)
        for (int k = 0; k < FScenario->RoomResultList().Count(); ++k)
            if (!FScenario->RoomResultList().Items(k)->IsEmpty())
                FRoomIndexes.append(k);
    FModel->Reload();
    FModel->Loading = false;
}

void TfrRoomScenarioParamsFrame::SetExitProbabilityForAll()
{
    if (!FScenario)
        return;
    // Opened on the value all rooms share, else on the default of a new room.
    QList<double> values;
    // Walks all results, including the empty ones that the table leaves out.
    for (const auto &item : FScenario->RoomResultList())
        values << item->ExitProbability;
    double value = CommonExitProbability(values);
    // Cancelling leaves the rooms and the changed state as they were.
    if (!TfrmExitProbabilitySelect::Edit(this, value))
        return;
    // Results without a row get the value too, so they match the others if they are listed later.
    for (const auto &item : FScenario->RoomResultList())
        item->ExitProbability = value;
    // These writes bypass the model and its AfterWrite, so the scenario is marked here and the
    // rows are reloaded to show the new value.
    FScenario->Change();
    RebuildRows();
}
