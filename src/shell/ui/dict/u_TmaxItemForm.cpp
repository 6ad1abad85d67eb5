/*
 * Edits one outdoor temperature entry (region, place, maximum) in a modal dialog, and holds two
 * helpers that the fire-protection form uses as well: the read-only look and the dictionary's
 * check of new values. TrySave gathers the fields in a scratch item, asks the dictionary through
 * DictFormFits and only then assigns the result to the real item. A common item is shown read-only
 * and cannot be saved.
 */
#include "shell/ui/dict/u_TmaxItemForm.h"

#include "base/FloatUtils.h"
#include "base/u_UserPrompts.h"
#include "base/ui/NumberField.h"
#include "base/ui/NumberSpinBox.h"
#include "shell/u_TmaxDict.h"
#include "shell/ui/dict/u_DictViewer.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Paints the edit's background in its parent's window colour, so it looks like part of the form.
// The edit must already have a parent, which is dereferenced here.
void DictSetReadOnlyLook(QWidget *AEdit)
{
    QPalette palette = AEdit->palette();
    palette.setColor(QPalette::Base, AEdit->parentWidget()->palette().color(QPalette::Window));
    AEdit->setPalette(palette);
}

// Asks the list whether ACandidate may take the place of AItem and shows the reason if not. An
// empty refusal text means yes; neither item is changed.
bool DictFormFits(QWidget *AForm, const IDictItemList &ADict, const TDictItem &AItem,
                  const TDictItem &ACandidate)
{
    // An item that is still empty is passed as nullptr, so the list is not told of an existing
    // entry being replaced.
    const QString refused = ADict.WriteRefusal(AItem.IsEmpty() ? nullptr : &AItem, ACandidate);
    if (refused.isEmpty())
        return true;
    UserPrompts().Message(AForm, TPromptIcon::Warning, AForm->windowTitle(),
                          QStringLiteral("Элемент не сохранен: %1.").arg(refused));
    return false;
}

TTmaxItemForm::TTmaxItemForm(QWidget *AOwner, const IDictItemList &ADict, TTmaxItem *AItem)
    : QDialog(AOwner), FDict(ADict), FItem(AItem)
{
    const bool readOnly = !AItem->IsClient();
    setWindowTitle(QStringLiteral("Температура наружного воздуха") +
                   (readOnly ? QStringLiteral(" (только просмотр)") : QString()));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    FRegion = new QLineEdit(AItem->Name(), this);
    FPlace = new QLineEdit(AItem->Place(), this);
    FTmax = new TNumberSpinBox(this);
    // Set before the range and the value, which the box would otherwise round to its current
    // decimals.
    FTmax->setDecimals(2);
    FTmax->setRange(TTmaxInputs::Tmax.Range.Min, TTmaxInputs::Tmax.Range.Max);
    FTmax->setValue(AItem->Tmax());
    form->addRow(QStringLiteral("Регион:"), FRegion);
    form->addRow(QStringLiteral("Населенный пункт:"), FPlace);
    form->addRow(TTmaxInputs::Tmax.Name() + QLatin1Char(':'), FTmax);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    FOk = new QPushButton(QStringLiteral("ОК"), this);
    FOk->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addWidget(FOk);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    if (readOnly) {
        FRegion->setReadOnly(true);
        FPlace->setReadOnly(true);
        FTmax->setReadOnly(true);
        for (QWidget *w :
             {static_cast<QWidget *>(FRegion), static_cast<QWidget *>(FPlace), static_cast<QWidget *>(FTmax)})
            DictSetReadOnlyLook(w);
        FOk->setEnabled(false);
    }
    // The dialog closes only when both checks pass; after a refusal it stays open with the typed
    // values.
    connect(FOk, &QPushButton::clicked, this, [this] {
        if (CheckNumberSpinBoxes(this) && TrySave())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint().expandedTo(QSize(480, 0)));
}

// Stops at the first field refused, with the item untouched until every check has passed.
bool TTmaxItemForm::TrySave()
{
    if (!FItem->IsClient())
        return false;
    const QString caption = windowTitle();
    // Tested trimmed, as it is stored below, so a name of spaces alone is refused.
    if (FRegion->text().trimmed().isEmpty()) {
        UserPrompts().Message(this, TPromptIcon::Information, caption, QStringLiteral("Укажите регион."));
        return false;
    }
    if (FPlace->text().trimmed().isEmpty()) {
        UserPrompts().Message(this, TPromptIcon::Information, caption,
                              QStringLiteral("Укажите населенный пункт."));
        return false;
    }
    // Zero counts as not filled in, so a temperature of 0 is refused here.
    if (IsZero(FTmax->value())) {
        UserPrompts().Message(this, TPromptIcon::Information, caption,
                              QStringLiteral("Укажите максимальную температуру наружного воздуха."));
        return false;
    }
    TTmaxItem typed;
    typed.SetName(FRegion->text().trimmed());
    typed.SetPlace(FPlace->text().trimmed());
    typed.SetTmax(FTmax->value());
    if (!DictFormFits(this, FDict, *FItem, typed))
        return false;
    // The item takes the values in one step, after the dictionary has accepted them.
    FItem->Assign(typed);
    return true;
}

// A null item gives false without a window. True means that OK was pressed and the item already
// holds the new values.
bool TTmaxItemForm::OpenModal(const IDictItemList &ADict, TTmaxItem *AItem, QWidget *AOwner)
{
    if (AItem == nullptr)
        return false;
    TTmaxItemForm form(AOwner, ADict, AItem);
    return UserPrompts().RunModal(form) == QDialog::Accepted;
}
