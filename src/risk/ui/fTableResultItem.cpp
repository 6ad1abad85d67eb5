/*
 * Edits how one calculation point gets its evacuation start time, by a preset or by a number typed
 * in minutes. Edit fills the dialog from the point, runs it and writes type and time back only
 * after a change, while Choose reacts to clicks in between. The radio index doubles as the stored
 * type code, so the order of the captions matters.
 */
#include "risk/ui/fTableResultItem.h"

#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "base/ui/NumberField.h"
#include "base/ui/NumberSpinBox.h"
#include "risk/uGeneralProject.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTableResultItem::TfrmTableResultItem(QWidget *AParent) : QDialog(AParent)
{
    setWindowTitle(QStringLiteral("Расчетная точка"));
    rgMain = new TRadioGroup(
        QStringLiteral("Время начала эвакуации"),
        {QStringLiteral("Автоматический расчет"), QStringLiteral("На этаже с очагом пожара - 0.5 мин"),
         QStringLiteral("На этаже без очага пожара - 2 мин"),
         QStringLiteral("Очаг пожара, не зальное - 0.5 мин"), QStringLiteral("Очаг пожара, зальное - 0 мин"),
         QStringLiteral("Другой вариант, мин:")},
        this);
    ceOther = new TNumberSpinBox(this);
    ceOther->setDecimals(3);
    ceOther->setRange(0, 1000);
    ceOther->setEnabled(false);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // OK closes the dialog only when CheckNumberSpinBoxes passes; otherwise it stays open for a
    // correction.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (CheckNumberSpinBoxes(this))
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(rgMain, &TRadioGroup::Clicked, this, &TfrmTableResultItem::Choose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rgMain);
    layout->addWidget(ceOther);
    layout->addWidget(buttons);
}

void TfrmTableResultItem::Choose(int AIndex)
{
    if (AIndex < 0)
        return;
    // Index 5 is the free entry and the only one whose time can be typed.
    ceOther->setEnabled(AIndex == 5);
    ceOther->setValue(StartEvacTimeByCalcType(std::int8_t(AIndex), ceOther->value()));
}

bool TfrmTableResultItem::Edit(TResultItem *AResultItem, QWidget *AParent)
{
    QV_ASSERT(AResultItem != nullptr, "fTableResultItem: no calculation point");
    TfrmTableResultItem dialog(AParent);
    dialog.setWindowTitle(QStringLiteral("Расчетная точка ") + AResultItem->CalcPointName());
    const int type = AResultItem->StartEvacTimeCalcType;
    dialog.rgMain->SetItemIndex(type);
    dialog.ceOther->setEnabled(type == 5);
    dialog.ceOther->setValue(AResultItem->StartEvacTimeMin());
    // Read back after setValue because the box rounds to three decimals and keeps to 0..1000:
    // 1.23456 shows as 1.235. Comparing with the point's own time would take that rounding for an
    // edit.
    const double shown = dialog.ceOther->value();
    if (UserPrompts().RunModal(dialog) != QDialog::Accepted)
        return false;
    const int chosen = dialog.rgMain->ItemIndex();
    // OK without a change also returns true, so the result tells OK from cancel, not whether the
    // point was modified.
    if (chosen < 0 || (chosen == type && dialog.ceOther->value() == shown))
        return true;
    AResultItem->StartEvacTimeCalcType = std::int8_t(chosen);
    // The dialog works in minutes and the point stores 60 times that: 0.5 becomes 30.
    AResultItem->StartEvacTime = dialog.ceOther->value() * 60;
    return true;
}
