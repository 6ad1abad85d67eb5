/*
 * Shows a paragraph's attributes in spin boxes and radio buttons and gives them back as a value.
 * Load fills the controls, the user edits them, and Attrs reads them after the dialog is accepted;
 * nothing is applied to a text here. Load also remembers the line spacing as shown, so that
 * LineSpacingEdited can tell a real edit from a value that was merely displayed.
 */
#include "report/ui/ParagraphFormatForm.h"

#include "base/u_UserPrompts.h"
#include "base/ui/NumberField.h"
#include "base/ui/NumberSpinBox.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Indents and spacing beyond a page make no sense; the limit keeps typed numbers sane.
constexpr int ParaFormMaxPoints = 1584; // 22 in

// The range is in force before any value arrives, so setValue clamps to it: a loaded 2000 is
// shown, and read back, as 1584.
QSpinBox *ParaFormSpin(QWidget *AParent, int AMin, int AStep = 1)
{
    auto *spin = new TWholeSpinBox(AParent);
    spin->setRange(AMin, ParaFormMaxPoints);
    spin->setSingleStep(AStep);
    return spin;
}

} // namespace

TParagraphFormatForm::TParagraphFormatForm(QWidget *AParent) : QDialog(AParent)
{
    setWindowTitle(QStringLiteral("Абзац"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;

    auto *indentBox = new QGroupBox(QStringLiteral(" Отступы "), this);
    auto *indent = new QFormLayout(indentBox);
    seLeftIndent = ParaFormSpin(indentBox, 0);
    seRightIndent = ParaFormSpin(indentBox, 0);
    seFirstIndent = ParaFormSpin(indentBox, -ParaFormMaxPoints); // a hanging first line is negative
    indent->addRow(QStringLiteral("С&лева: "), seLeftIndent);
    indent->addRow(QStringLiteral("С&права: "), seRightIndent);
    indent->addRow(QStringLiteral("П&ервая строка: "), seFirstIndent);
    top->addWidget(indentBox);

    auto *alignBox = new QGroupBox(QStringLiteral(" Выравнивание "), this);
    auto *align = new QVBoxLayout(alignBox);
    rgAlignment = new QButtonGroup(alignBox);
    // The ids 0, 1, 2 follow the order of the captions and are the values of
    // TParagraphAttrs::Alignment, so the captions cannot be reordered alone.
    int id = 0;
    for (const QString &text :
         {QStringLiteral("По левому краю"), QStringLiteral("По правому краю"), QStringLiteral("По центру")}) {
        auto *radio = new QRadioButton(text, alignBox);
        rgAlignment->addButton(radio, id++);
        align->addWidget(radio);
    }
    align->addStretch(1);
    top->addWidget(alignBox);
    layout->addLayout(top);

    auto *spacingBox = new QGroupBox(QStringLiteral(" Интервалы "), this);
    auto *spacing = new QFormLayout(spacingBox);
    seSpaceBefore = ParaFormSpin(spacingBox, 0);
    seSpaceAfter = ParaFormSpin(spacingBox, 0);
    // The arrows move by 5 points; a typed value in between, such as 12, stays as it is.
    seLineSpacing = ParaFormSpin(spacingBox, 0, 5);
    spacing->addRow(QStringLiteral("П&еред: "), seSpaceBefore);
    spacing->addRow(QStringLiteral("По&сле: "), seSpaceAfter);
    spacing->addRow(QStringLiteral("&Междустрочный: "), seLineSpacing);
    layout->addWidget(spacingBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // OK closes the dialog only when CheckNumberSpinBoxes returns true; otherwise it stays open
    // with the input kept.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (CheckNumberSpinBoxes(this))
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TParagraphFormatForm::Load(const TParagraphAttrs &Attrs)
{
    seLeftIndent->setValue(Attrs.LeftIndent);
    seRightIndent->setValue(Attrs.RightIndent);
    seFirstIndent->setValue(Attrs.FirstIndent);
    // An exclusive group cannot show "none" while one of its buttons is checked.
    rgAlignment->setExclusive(false);
    // With Alignment -1 no id matches and every button ends up unchecked.
    for (QAbstractButton *b : rgAlignment->buttons())
        b->setChecked(rgAlignment->id(b) == Attrs.Alignment);
    // Back to exclusive, so that the user's next click again leaves a single button checked.
    rgAlignment->setExclusive(true);
    seSpaceBefore->setValue(Attrs.SpaceBefore);
    seSpaceAfter->setValue(Attrs.SpaceAfter);
    seLineSpacing->setValue(Attrs.LineSpacing);
    // Read back from the control, not taken from Attrs: a spacing clamped from 2000 to 1584 must
    // not look like an edit.
    FLoadedLineSpacing = seLineSpacing->value();
}

// Alignment comes out as -1 when no radio button is checked, so an untouched justified paragraph
// returns the value it was loaded with.
TParagraphAttrs TParagraphFormatForm::Attrs() const
{
    TParagraphAttrs a;
    a.LeftIndent = seLeftIndent->value();
    a.RightIndent = seRightIndent->value();
    a.FirstIndent = seFirstIndent->value();
    a.Alignment = rgAlignment->checkedId();
    a.SpaceBefore = seSpaceBefore->value();
    a.SpaceAfter = seSpaceAfter->value();
    a.LineSpacing = seLineSpacing->value();
    return a;
}

// Compares values, not actions: changing 12 to 15 and back to 12 counts as unedited.
bool TParagraphFormatForm::LineSpacingEdited() const
{
    return seLineSpacing->value() != FLoadedLineSpacing;
}
