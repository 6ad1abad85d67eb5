/*
 * Asks which existing models supply the fire and the evacuation of a new scenario, and what to
 * call it. Both lists are filled in the order of the scenario model, so a list position doubles as
 * the index for GetModel. OpenModal runs the dialog and hands these positions back; creating the
 * scenario is left to its caller.
 */
#include "risk/ui/fNewScenario.h"

#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmNewScenario::TfrmNewScenario(TFMScenario *AScenarioModel, QWidget *AParent)
    : QDialog(AParent), FScenarioModel(AScenarioModel)
{
    QV_ASSERT(AScenarioModel != nullptr, "fNewScenario: no project");
    setWindowTitle(QStringLiteral("Новый сценарий"));
    cbFire = new QComboBox(this);
    cbEvac = new QComboBox(this);
    edName = new QLineEdit(this);
    edName->setMaxLength(kMaxNameLength);
    edName->setPlaceholderText(QStringLiteral("<По умолчанию>"));
    for (QComboBox *box : {cbFire, cbEvac}) {
        box->setUpdatesEnabled(false);
        // Nothing may be skipped or sorted here, or the returned indices would point to other
        // models. With no models both lists stay empty and their index is -1.
        for (int i = 0; i < FScenarioModel->Count(); ++i)
            box->addItem(FScenarioModel->GetModel(i)->FullName());
        box->setCurrentIndex(0);
        box->setUpdatesEnabled(true);
    }
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Моделирование пожара из:"), cbFire);
    form->addRow(QStringLiteral("Моделирование эвакуации из:"), cbEvac);
    form->addRow(QStringLiteral("Краткое имя:"), edName);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отменить"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Typing goes into the first field, not onto the default button.
    cbFire->setFocus();
}

bool TfrmNewScenario::OpenModal(TFMScenario *AScenarioModel, int &EvacIndex, int &FireIndex, QString &AName,
                                QWidget *AParent)
{
    AName.clear();
    TfrmNewScenario dialog(AScenarioModel, AParent);
    const bool result = UserPrompts().RunModal(dialog) == QDialog::Accepted;
    // Evacuation comes before fire in the parameters, while the form shows fire first. Both are
    // plain int references, so swapped arguments would compile unnoticed. The outputs are filled
    // on cancel too, so the caller must test the result before using them.
    EvacIndex = dialog.cbEvac->currentIndex();
    FireIndex = dialog.cbFire->currentIndex();
    AName = dialog.edName->text();
    return result;
}
