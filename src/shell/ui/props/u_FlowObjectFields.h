#pragma once
// What the small dialogs of the individual-flow plan objects share. GUI thread only.
#include <QString>

class QFormLayout;
class QWidget;
class TSyncableObject;

// A field the model may not change is read-only in its parent's colour; a check box is disabled.
void SetFieldEditable(QWidget *AField, bool AEditable);
// Locks AField by the property AKey of AObject (editable only where the model may change it).
bool LockByProp(QWidget *AField, const TSyncableObject *AObject, bool AIsScenario, const QString &AKey);
