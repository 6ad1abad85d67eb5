/*
 * Lists the rooms of a scenario with check marks, or its calculation points as plain information,
 * depending on the report setting of the project. Load picks the mode and records it in the
 * visibility of cbAll, which Save and AllClicked read later. The scenario keeps the excluded
 * rooms, not the included ones, so Load and Save both invert the check marks. Changes stay in the
 * list until Save is called.
 */
#include "risk/ui/fScenarioReportParams.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "fire/XqReport.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_UnionModel.h"
#include "risk/uScenario.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {
// Holds the room id in room rows. Point rows do not set it, and Save tells the two kinds apart by
// that.
constexpr int kRoomIdRole = Qt::UserRole + 1;
}

TScenarioReportParamsForm::TScenarioReportParamsForm(QWidget *AParent) : QWidget(AParent)
{
    Label = new QLabel(QStringLiteral("Помещения"), this);
    cbAll = new QCheckBox(QStringLiteral("Все"), this);
    clbRoomsReport = new QListWidget(this);
    clbRoomsReport->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label);
    layout->addWidget(cbAll);
    layout->addWidget(clbRoomsReport, 1);
    // The clicked signal comes from the user alone, so setting cbAll from code would not overwrite
    // the check marks of the rooms.
    connect(cbAll, &QCheckBox::clicked, this, &TScenarioReportParamsForm::AllClicked);
}

void TScenarioReportParamsForm::Load(TScenario *AScenario)
{
    QV_ASSERT(AScenario != nullptr && AScenario->FireModel() != nullptr,
              "fScenarioReportParams: no scenario model");
    const bool byRoom = AScenario->OwnerReport()->XqReportParams().ReportItem == riRoom;
    TGraphicXQ *plan = AScenario->FireModel()->Ovindra();
    clbRoomsReport->setUpdatesEnabled(false);
    clbRoomsReport->clear();
    cbAll->setVisible(byRoom);
    Label->setText(byRoom ? QStringLiteral("Помещения") : QStringLiteral("Расчетные точки"));
    // Without a plan the count is 0 and the list stays empty.
    const int count = plan ? plan->Rooms.InCalcCount() : 0;
    for (int i = 0; i < count; ++i) {
        TGraphicRoom *room = plan->Rooms.GetItemInCalc(i);
        if (byRoom) {
            // Passing the list as parent appends the item and gives the list ownership, so clear()
            // deletes it on the next Load.
            auto *item = new QListWidgetItem(room->FullNameWithOchag(), clbRoomsReport);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setData(kRoomIdRole, room->ID());
            // A room missing from the exclusion set is checked, so a newly added room is in the
            // report by default.
            item->setCheckState(AScenario->RoomsNotInReport.Included(room->ID()) ? Qt::Unchecked
                                                                                 : Qt::Checked);
            continue;
        }
        const bool fire = room == plan->FireRoom();
        TCalcPointList *points = room->CalcPointList();
        for (int k = 0; points && k < points->Count(); ++k) {
            TCalcPoint *point = points->GetItem(k);
            QString text = point->GetName() + QStringLiteral(" / ") + room->GetName() +
                           QStringLiteral(" / ") + FormatFloat(QStringLiteral("0.##"), point->Hr()) +
                           QStringLiteral(" м");
            if (fire)
                text += QStringLiteral(" (очаг)");
            auto *item = new QListWidgetItem(text, clbRoomsReport);
            // Without ItemIsEnabled the row is greyed and its check mark cannot be changed.
            item->setFlags(Qt::ItemIsUserCheckable); // shown, not chosen
            item->setCheckState(Qt::Checked);
        }
    }
    clbRoomsReport->setUpdatesEnabled(true);
}

void TScenarioReportParamsForm::Save(TScenario *AScenario)
{
    // In point mode the scenario keeps its earlier exclusions. isHidden reports the explicit
    // setVisible(false) from Load; isVisible would also be false while the page itself is not
    // shown, and room choices would then be lost.
    if (cbAll->isHidden())
        return;
    // The set is rebuilt from the list, so an excluded room that is no longer listed drops out of
    // it.
    AScenario->RoomsNotInReport.Clear();
    for (int i = 0; i < clbRoomsReport->count(); ++i) {
        const QListWidgetItem *item = clbRoomsReport->item(i);
        const QVariant id = item->data(kRoomIdRole);
        // A list holds one kind of row, so the first row without an id means there are no rooms to
        // store.
        if (!id.isValid())
            break;
        if (item->checkState() != Qt::Checked)
            AScenario->RoomsNotInReport.Include(id.toUInt());
    }
}

void TScenarioReportParamsForm::AllClicked(bool AChecked)
{
    // In point mode the rows stay checked whatever is passed.
    const bool check = AChecked || cbAll->isHidden();
    for (int i = 0; i < clbRoomsReport->count(); ++i)
        clbRoomsReport->item(i)->setCheckState(check ? Qt::Checked : Qt::Unchecked);
}
