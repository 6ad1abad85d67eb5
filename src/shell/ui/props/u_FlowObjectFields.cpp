/*
 * Switches single fields between editable and locked, either directly or by asking the object
 * about a property.
 */
#include "shell/ui/props/u_FlowObjectFields.h"

#include "base/u_BaseObjects.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

void SetFieldEditable(QWidget *AField, bool AEditable)
{
    if (auto *edit = qobject_cast<QLineEdit *>(AField))
        edit->setReadOnly(!AEditable);
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(AField))
        spin->setReadOnly(!AEditable);
    else {
        // Widgets without a read-only mode are disabled, and the palette is left alone.
        AField->setEnabled(AEditable);
        return;
    }
    QPalette palette = AField->palette();
    const QWidget *parent = AField->parentWidget();
    // Unlocking takes the base colour from the default palette, so a custom one set earlier is not
    // restored.
    palette.setColor(QPalette::Base, AEditable
                                         ? QPalette().color(QPalette::Base)
                                         : (parent ? parent->palette() : QPalette()).color(QPalette::Window));
    AField->setPalette(palette);
}

bool LockByProp(QWidget *AField, const TSyncableObject *AObject, bool AIsScenario, const QString &AKey)
{
    // CanEdit expects true for the base, hence the negation.
    const bool editable = AObject->CanEdit(!AIsScenario, AKey);
    SetFieldEditable(AField, editable);
    return editable;
}
