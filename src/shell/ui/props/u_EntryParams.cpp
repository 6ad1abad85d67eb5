/*
 * Edits the level, width and length of a stair landing in one fixed form. Load fills the fields
 * and locks those the object does not let change in the current mode, and Save asks the same
 * question again before each write. Load must therefore run before Save, as it records whether a
 * scenario is being edited. The object list is only handed on to the base class.
 */
#include "shell/ui/props/u_EntryParams.h"

#include "shell/ui/props/u_FlowObjectFields.h"

#include <QGridLayout>
#include <QLabel>

TfrmEntryParams::TfrmEntryParams(QWidget *AOwner, TFireModel *AModel, TEntryWay *AObject,
                                 TSyncableObjectList *AObjectList)
    : TObjectPropsForm(AOwner, AModel, AObject, AObjectList)
{
    setWindowTitle(QStringLiteral("Лестничная площадка"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Уровень:"), this), 0, 0);
    seLevel = new TSpinEdit(this);
    seLevel->setObjectName(QStringLiteral("seLevel"));
    seLevel->setRange(0, 255);
    grid->addWidget(seLevel, 0, 1);
    // Adds one size row and returns its editor; the third column marks the value as meant for the
    // report.
    auto addSize = [&](int ARow, const QString &ACaption, const char *AName) {
        grid->addWidget(new QLabel(ACaption, this), ARow, 0);
        auto *e = new TCalcEdit(this);
        e->setObjectName(QLatin1String(AName));
        grid->addWidget(e, ARow, 1);
        grid->addWidget(new QLabel(QStringLiteral("(для отчета)"), this), ARow, 2);
        return e;
    };
    ceWidth = addSize(1, QStringLiteral("Ширина, м:"), "ceWidth");
    ceLength = addSize(2, QStringLiteral("Длина, м:"), "ceLength");
    grid->setRowStretch(3, 1);
    resize(300, 130);
}

void TfrmEntryParams::Load(TEntryWay *AObject, TSyncableObjectList *AObjectList, bool AIsScenario)
{
    // Kept because Save is not told the mode.
    FIsScenario = AIsScenario;
    seLevel->SetValue(AObject->Level());
    ceWidth->SetValue(AObject->Width());
    ceLength->SetValue(AObject->Length());
    LockByProp(seLevel, AObject, AIsScenario, QStringLiteral("Level"));
    LockByProp(ceWidth, AObject, AIsScenario, QStringLiteral("Width"));
    LockByProp(ceLength, AObject, AIsScenario, QStringLiteral("Length"));
    TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
}

void TfrmEntryParams::Save(TEntryWay *AObject, TSyncableObjectList *AObjectList, bool &AValid)
{
    // Matches the lock set in Load, so a property shown as read-only is not written back.
    if (AObject->CanEdit(!FIsScenario, QStringLiteral("Level")))
        AObject->SetLevel(static_cast<quint8>(seLevel->Value()));
    if (AObject->CanEdit(!FIsScenario, QStringLiteral("Width")))
        AObject->SetWidth(ceWidth->Value());
    if (AObject->CanEdit(!FIsScenario, QStringLiteral("Length")))
        AObject->SetLength(ceLength->Value());
    TObjectPropsForm::Save(AObject, AObjectList, AValid);
}
