/*
 * Builds and runs the property dialog of calculation points, with one layout for a single point
 * and another for a list. The constructor builds the fixed form only for a single point; for a
 * list it stops early and Load adds the rows instead. Save follows the same split: the single form
 * checks all its fields before it writes, while the list form writes just the rows that are
 * active. In both modes a distance of zero stands for a point outside the fire room.
 */
#include "shell/ui/props/u_CalcPointParams.h"

#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_InputRanges.h"
#include "project/u_UnionModel.h"

#include <QGridLayout>
#include <QLabel>

namespace {

// Shared by both modes of Save, so a bad height gives the same text for one point and for several.
const QString HrMessage = QStringLiteral("Высота рабочей зоны должна быть больше нуля!");

} // namespace

Tf_CalcPointParams::Tf_CalcPointParams(QWidget *AOwner, TFireModel *AModel, TCalcPoint *AObject,
                                       TSyncableObjectList *AObjectList)
    : TObjectPropsForm(AOwner, AModel, AObject, AObjectList)
{
    // In list mode the single-object fields stay null, so code that touches them has to check
    // IsEditList first.
    if (IsEditList())
        return;
    setWindowTitle(QStringLiteral("Свойства расчетной точки"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    auto addRow = [&](const QString &ACaption, QWidget *AEdit) {
        // Read once before adding: placing the label makes the grid grow, so a second rowCount
        // call would put the editor one row lower.
        const int row = grid->rowCount();
        auto *label = new QLabel(ACaption, this);
        label->setBuddy(AEdit);
        grid->addWidget(label, row, 0);
        grid->addWidget(AEdit, row, 1);
    };
    edName = new QLineEdit(this);
    addRow(QStringLiteral("Наименование"), edName);
    edHr = new TCalcEdit(this);
    edHr->SetRange(TCalcPointInputs::Hr.Range);
    edHr->SetBlankCheckedByForm(true);    // Save names a blank height itself
    edHr->setFocusPolicy(Qt::ClickFocus); // skipped by the Tab key
    addRow(QStringLiteral("Высота рабочей зоны,м"), edHr);
    chkIsOchag = new QCheckBox(QStringLiteral("В помещении с очагом пожара"), this);
    chkIsOchag->setToolTip(
        QStringLiteral("Проставить, если для расчетной точки необходим расчет теплового потока"));
    grid->addWidget(chkIsOchag, grid->rowCount(), 0, 1, 2);
    ceDist2Evak = new TCalcEdit(this);
    ceDist2Evak->SetRange(TCalcPointInputs::Dist2Evak.Range);
    ceDist2Evak->setFocusPolicy(Qt::ClickFocus);
    addRow(QStringLiteral("Расстояние от центра горючей нагрузки, м:"), ceDist2Evak);
    grid->setRowStretch(grid->rowCount(), 1);
    connect(chkIsOchag, &QCheckBox::clicked, this, [this] { chkIsOchagClick(); });
    resize(sizeHint().expandedTo(QSize(360, 140)));
}

void Tf_CalcPointParams::chkIsOchagClick()
{
    // The number stays in the disabled field, so ticking the box again brings it back; Save
    // ignores it while the box is clear.
    ceDist2Evak->setEnabled(chkIsOchag->isChecked());
}

void Tf_CalcPointParams::Load(TCalcPoint *AObject, TSyncableObjectList *AObjectList, bool AIsScenario)
{
    if (!IsEditList()) {
        TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
        edName->setText(AObject->GetName());
        edHr->SetValue(AObject->Hr());
        // The box has no property of its own and is derived from the distance: 3.5 loads as
        // ticked, 0 as clear.
        chkIsOchag->setChecked(AObject->Dist2Evak() > 0);
        ceDist2Evak->SetValue(AObject->Dist2Evak());
        // The handler is connected to clicked, which setChecked does not emit, so the enabled
        // state must be set here by hand.
        chkIsOchagClick();
        return;
    }
    setWindowTitle(QStringLiteral("Свойства расчетных точек"));
    cedHr = AddCalcEditProp(QStringLiteral("Hr"), QStringLiteral("Высота рабочей зоны, м:"), AObject->Hr(),
                            QString());
    cedHr->Ctrl()->SetRange(TCalcPointInputs::Hr.Range);
    cedHr->Ctrl()->SetBlankCheckedByForm(true);
    cedDist2Evak = AddCalcEditProp(QStringLiteral("Dist2Evak"),
                                   QStringLiteral("Расстояние от центра горючей нагрузки, м:"),
                                   AObject->Dist2Evak(), QStringLiteral("Не в помещении с очагом пожара"));
    cedDist2Evak->Ctrl()->SetRange(TCalcPointInputs::Dist2Evak.Range);
    TObjectPropsForm::Load(AObject, AObjectList, AIsScenario);
}

void Tf_CalcPointParams::Save(TCalcPoint *AObject, TSyncableObjectList *AObjectList, bool &AValid)
{
    if (!IsEditList()) {
        const QString name = edName->text();
        // Reports one problem and marks the result invalid. Each caller returns at once, so the
        // user sees only the first failure and the object is still unchanged.
        auto fail = [&](const QString &AText) {
            UserPrompts().Message(this, TPromptIcon::Information, QvApplicationTitle(), AText);
            AValid = false;
        };
        TGraphicXQ *plan = Model() != nullptr ? Model()->Ovindra() : nullptr;
        if (name.trimmed().isEmpty())
            return fail(QStringLiteral("Укажите наименование расчетной точки!"));
        // Without a model or a plan there are no rooms to search, and the uniqueness check is
        // skipped.
        if (plan != nullptr && IsCalcPointNameUsed(name, plan->Rooms, AObject))
            return fail(QStringLiteral("Расчетная точка с названием \"%1\" уже существует!").arg(name));
        if (edHr->IsBlank() || edHr->Value() <= 0)
            return fail(HrMessage);
        // The distance matters only while the box is ticked; with it clear, whatever the field
        // holds is accepted.
        if (chkIsOchag->isChecked() && ceDist2Evak->Value() <= 0)
            return fail(
                QStringLiteral("Расстояние от центра горючей нагрузки до облучаемого объекта должно быть "
                               "больше нуля, если точка находится в очаге, и для нее необходим расчет "
                               "теплового потока"));
        AObject->SetName(name);
        AObject->SetHr(edHr->Value());
        // Writing 0 for a clear box is what makes the next Load show it clear again.
        AObject->SetDist2Evak(chkIsOchag->isChecked() ? ceDist2Evak->Value() : 0);
        TObjectPropsForm::Save(AObject, AObjectList, AValid);
        return;
    }
    AValid = false;
    // Tested before either row is written, so a refused height also keeps the distance from being
    // assigned to the list.
    if (cedHr->Active() && cedHr->Ctrl()->Value() == 0) {
        UserPrompts().Message(this, TPromptIcon::Information, QvApplicationTitle(), HrMessage);
        return;
    }
    if (cedHr->Active()) {
        AObject->SetHr(cedHr->Ctrl()->Value());
        // AssignProp gets the key and the object but no value, so the new height must already be
        // in AObject.
        AObjectList->AssignProp(QStringLiteral("hr"), AObject);
        AValid = true;
    }
    // Zero is allowed here, unlike for the height, because it means the point is not in the fire
    // room.
    if (cedDist2Evak->Active()) {
        AObject->SetDist2Evak(cedDist2Evak->Ctrl()->Value());
        AObjectList->AssignProp(QStringLiteral("Dist2Evak"), AObject);
        AValid = true;
    }
    TObjectPropsForm::Save(AObject, AObjectList, AValid);
}
