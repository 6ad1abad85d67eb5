/*
 * Shows a plan's calculation options in number fields and writes them back only when the shown
 * fields can all be read. Load fills the fields and remembers the default delay. Save gathers
 * everything in local variables and touches the options object after the last check, so a refused
 * form changes nothing. When the defaults panel is hidden, the remembered delay is written back,
 * which is why Load has to come before Save.
 */
#include "ism/ui/u_IsmOptions.h"

#include "base/u_UserPrompts.h"
#include "base/ui/NumberField.h"
#include "plan/u_XqIsmClasses.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

const QString TIsmOptionsForm::ZeroCellsMessage = QStringLiteral("Задайте количество ячеек на 1 метр!");

namespace {
TNumberEdit *NewEdit(QWidget *AParent, const char *AName, const TNumberRange &ARange)
{
    auto *e = new TNumberEdit(ARange, AParent);
    e->setObjectName(QLatin1String(AName));
    return e;
}

// The grid's cells per metre (0 is refused with its own message; more than 100 cells would make a
// building's grid too large to hold), the smallest passages in metres and a person's delay in
// seconds, as the person's dialog takes it.
constexpr TNumberRange CellsRange(0, 100, TLowerBound::Included, true);
constexpr TNumberRange SizeRange(0, 1000);
constexpr TNumberRange DelayRange(0, 100);

QWidget *WithNote(TNumberEdit *AEdit)
{
    // Has no parent yet: it gets one when the form's layout is installed, and the edit moves into
    // it from the form.
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(AEdit);
    h->addWidget(new QLabel(QStringLiteral("( 0 - без ограничения )")));
    return w;
}
} // namespace

TIsmOptionsForm::TIsmOptionsForm(QWidget *AParent, bool AShowDefaults) : QWidget(AParent)
{
    setObjectName(QStringLiteral("IsmOptionsForm"));
    edCellOnMetr = NewEdit(this, "edCellOnMetr", CellsRange);
    edMinHeightArea = NewEdit(this, "edMinHeightArea", SizeRange);
    edMinWidthArea = NewEdit(this, "edMinWidthArea", SizeRange);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Количество ячеек на 1 метр:"), edCellOnMetr);
    form->addRow(QStringLiteral("Минимальная высота участка, м:"), WithNote(edMinHeightArea));
    form->addRow(QStringLiteral("Минимальная ширина участка, м:"), WithNote(edMinWidthArea));

    DefaultsPanel = new QWidget(this);
    DefaultsPanel->setObjectName(QStringLiteral("DefaultsPanel"));
    edDefaultModelDelay = NewEdit(DefaultsPanel, "edDefaultModelDelay", DelayRange);
    auto *defaults = new QFormLayout(DefaultsPanel);
    defaults->setContentsMargins(0, 0, 0, 0);
    defaults->addRow(QStringLiteral("Время начала эвакуации по умолчанию, с"), edDefaultModelDelay);
    DefaultsPanel->setVisible(AShowDefaults);

    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(DefaultsPanel);
    v->addStretch(1);
}

TIsmOptionsForm::~TIsmOptionsForm() = default;

void TIsmOptionsForm::SetReadOnly(bool AValue)
{
    FReadOnly = AValue;
    // The delay field is switched along with the rest even when its panel is hidden, so the fields
    // stay in one state.
    for (TNumberEdit *e : {edCellOnMetr, edMinHeightArea, edMinWidthArea, edDefaultModelDelay})
        e->setEnabled(!AValue);
}

void TIsmOptionsForm::Load(const TIsmOptions &AObject, bool AIsScenario)
{
    (void)AIsScenario;
    edCellOnMetr->SetValue(AObject.CellOnMetr());
    edMinHeightArea->SetValue(AObject.MinHeightArea());
    edMinWidthArea->SetValue(AObject.MinWidthArea());
    edDefaultModelDelay->SetValue(AObject.DefaultModelDelay());
    FLoadedDelay = AObject.DefaultModelDelay();
}

bool TIsmOptionsForm::Save(TIsmOptions &AObject)
{
    int cells = 0;
    double height = 0, width = 0, delay = FLoadedDelay;
    if (!edCellOnMetr->Take(cells))
        return false;
    if (cells == 0) {
        UserPrompts().Message(edCellOnMetr, TPromptIcon::Warning, QStringLiteral("Предупреждение"),
                              ZeroCellsMessage);
        edCellOnMetr->setFocus();
        return false;
    }
    // The second field is not read when the first fails, so the save stops at one bad field at a
    // time.
    if (!edMinHeightArea->Take(height) || !edMinWidthArea->Take(width))
        return false;
    // isHidden is True only after an explicit hide. isVisible would also be False while the page
    // is behind another tab, and an edited delay would be lost.
    if (!DefaultsPanel->isHidden() && !edDefaultModelDelay->Take(delay))
        return false;
    // The count is 1 to 100 by now, which fits quint16.
    AObject.SetCellOnMetr(quint16(cells));
    AObject.SetMinHeightArea(height);
    AObject.SetMinWidthArea(width);
    AObject.SetDefaultModelDelay(delay);
    return true;
}
