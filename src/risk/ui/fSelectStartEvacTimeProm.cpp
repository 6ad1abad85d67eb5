/*
 * Lets the user pick one of four ways to set the start of evacuation and hands back a type code
 * with the time as text. The accept override keeps the dialog open until a choice is made and, for
 * the first choice, until its time field is taken. SelectValue then reads the finished form and
 * maps the checked button to a code; on a cancel, a failed parse or no choice it returns false
 * with both outputs untouched.
 */
#include "risk/ui/fSelectStartEvacTimeProm.h"

#include "base/u_UserPrompts.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TStartEvacForm::TStartEvacForm(QWidget *AParent) : QDialog(AParent)
{
    setWindowTitle(QStringLiteral("Выберите необходимый вариант для получения времени начала эвакуации"));
    const QStringList texts = {
        QStringLiteral("Здание оборудовано СОУЭ, время срабатывания системы с учетом инерционности:  "),
        QStringLiteral(
            "Зальное помещение, где пожар может быть обнаружен одновременно всеми находящимися в нем "
            "людьми "),
        QStringLiteral(
            "Данные для расчета времени отсутствуют, вышележащие этажи над этажом с очагом пожара "),
        QStringLiteral("Данные для расчета времени отсутствуют, этаж с очагом пожара ")};
    auto *group = new QButtonGroup(this);
    auto *grid = new QGridLayout;
    FSoueTime = new TNumberEdit(TNumberRange(0, 1440), this);
    FSoueTime->setText(QStringLiteral("0,0"));
    FSoueTime->setAccessibleName(QStringLiteral("СОУЭ"));
    // Matches the first button, which starts unchecked; its toggled signal enables the field only
    // while that choice is on.
    FSoueTime->setEnabled(false);
    for (int i = 0; i < texts.size(); ++i) {
        auto *button = new QRadioButton(texts[i], this);
        // The id, the position in FChoices and the grid row are the same number, and accept and
        // SelectValue test buttons by it, so reordering the texts changes their meaning.
        group->addButton(button, i);
        FChoices.append(button);
        grid->addWidget(button, i, 0);
    }
    grid->addWidget(FSoueTime, 0, 1);
    connect(FChoices[0], &QRadioButton::toggled, FSoueTime, &QLineEdit::setEnabled);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Выбрать"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TStartEvacForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TStartEvacForm::accept()
{
    bool chosen = false;
    for (QRadioButton *b : FChoices)
        chosen = chosen || b->isChecked();
    if (!chosen) {
        UserPrompts().Message(this, TPromptIcon::Information, QString(),
                              QStringLiteral("Выберите один из вариантов."));
        return;
    }
    // The number is dropped here: Take is called for its verdict, and false leaves the dialog
    // open. The other three choices need no typed time, so the field is not looked at for them.
    double value = 0;
    if (FChoices[0]->isChecked() && !FSoueTime->Take(value))
        return;
    QDialog::accept();
}

bool TStartEvacForm::SelectValue(QWidget *AParent, std::uint8_t &ATneType, QString &AStartEvacTime)
{
    TStartEvacForm form(AParent);
    if (UserPrompts().RunModal(form) != QDialog::Accepted)
        return false;
    // A test hook may end the dialog without "Выбрать": no choice, no value.
    if (form.FChoices[0]->isChecked()) {
        double value = 0;
        if (!RiskParseFloat(AParent, form.FSoueTime->text(), QStringLiteral("СОУЭ"), value))
            return false;
        // The codes do not follow the button order: buttons 0, 1, 2, 3 give 1, 4, 3, 2. The time
        // goes back as typed, with the parsed number serving as a check only.
        ATneType = 1;
        AStartEvacTime = form.FSoueTime->text();
    } else if (form.FChoices[3]->isChecked()) {
        ATneType = 2;
        AStartEvacTime = QStringLiteral("0,5");
    } else if (form.FChoices[2]->isChecked()) {
        ATneType = 3;
        AStartEvacTime = QStringLiteral("2,00");
    } else if (form.FChoices[1]->isChecked()) {
        ATneType = 4;
        AStartEvacTime = QStringLiteral("0,0");
    } else {
        return false;
    }
    return true;
}
