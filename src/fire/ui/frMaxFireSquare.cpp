/*
 * Lets the user pick the rule that limits the fire area and shows the area that follows from it.
 * Four radio buttons stand for the rules, and one edit holds the area, computed for the first
 * three and typed for the last. A click leads to rgMainClick, which locks or frees the edit and
 * recomputes it. The setters do not, so code that changes the rule or the room's area has to call
 * rgMainClick afterwards to bring the edit into line.
 */
#include "fire/ui/frMaxFireSquare.h"

#include "base/FloatUtils.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/NumberField.h"
#include "plan/u_InputRanges.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <limits>

const QString TfrMaxFireSquareFrame::HelpText = QStringLiteral(
    "В соответствии с п.2.1.2 Пособия к Методике № 382 (редакции 2014 г) \r\nзначения площади помещения "
    "очага пожара должны быть увеличены \r\nдля помещений различных функционалов здания:\r\nФ1—Ф4 – в 2 "
    "раза;\r\nФ5.2 (высотой хранения < 5,5 м) — в 4 раза;\r\nФ5.2 (высотой хранения > 5,5 м) — на "
    "количество фактической \r\nповерхности горючих материалов (но не менее чем в 10 раз)");

TfrMaxFireSquareFrame::TfrMaxFireSquareFrame(QWidget *AParent)
    : QGroupBox(QStringLiteral("Максимальная площадь горения"), AParent)
{
    setObjectName(QStringLiteral("frMaxFireSquareFrame"));
    auto *grid = new QGridLayout(this);
    auto *group = new QButtonGroup(this);
    const QString captions[4] = {
        QStringLiteral("Ограничена размером помещения"),
        QStringLiteral("Ограничена размером помещения х 2 (Общественные здания Ф1-Ф4)"),
        QStringLiteral("Ограничена размером помещения х 4 (Ф5.2 с высотой хранения < 5,5 м)"),
        QStringLiteral("Задать")};
    // The loop index is at once the array position, the button id and the grid row, and
    // GetSelectedIndex casts it to the rule. The captions must therefore stay in the order of
    // TFpMaxIndex.
    for (int i = 0; i < 4; ++i) {
        FItems[i] = new QRadioButton(captions[i], this);
        group->addButton(FItems[i], i);
        grid->addWidget(FItems[i], i, 0, 1, 3);
    }
    FEdit = new TNumberEdit(TModelParamsInputs::FpMax, this);
    FEdit->setObjectName(QStringLiteral("edMaxFireSquare"));
    grid->addWidget(FEdit, 4, 0);
    grid->addWidget(new QLabel(QStringLiteral("кв. м."), this), 4, 1);
    FHelp = new QToolButton(this);
    FHelp->setText(QStringLiteral("?"));
    FHelp->setToolTip(HelpText);
    grid->addWidget(FHelp, 4, 2);
    FItems[fpmSquare1]->setChecked(true);
    // idClicked answers to clicks, not to setChecked, so a rule set from code does not reach
    // rgMainClick this way.
    connect(group, &QButtonGroup::idClicked, this, [this] { rgMainClick(); });
    connect(FHelp, &QToolButton::clicked, this, [this] { btnHelpClick(); });
    // Locks the edit for the default rule from the start; the room's area is still 0 here.
    rgMainClick();
}

TFpMaxIndex TfrMaxFireSquareFrame::GetSelectedIndex() const
{
    for (int i = 0; i < 4; ++i)
        if (FItems[i]->isChecked())
            return TFpMaxIndex(i);
    // Reached only when no button is checked.
    return fpmSquare1;
}

void TfrMaxFireSquareFrame::SetSelectedIndex(TFpMaxIndex AIndex)
{
    // A stored rule out of range falls back to the room's own area.
    const int i = (AIndex >= fpmSquare1 && AIndex <= fpmCustom) ? int(AIndex) : int(fpmSquare1);
    FItems[i]->setChecked(true);
}

double TfrMaxFireSquareFrame::GetMaxFireSquare() const
{
    // Text that is no number counts as 0. A typed 12.348 is returned as 12.35.
    const std::optional<double> v = FEdit->Number();
    return v ? RoundTo(*v, 2) : 0;
}

void TfrMaxFireSquareFrame::SetMaxFireSquare(double AValue)
{
    FEdit->setText(FloatToShortStr(RoundTo(AValue, 2)));
}

void TfrMaxFireSquareFrame::rgMainClick()
{
    const TFpMaxIndex index = GetSelectedIndex();
    FEdit->setEnabled(index == fpmCustom);
    // A computed rule overwrites a typed area, which is then lost. Going to the custom rule keeps
    // the last computed area as the text to start from.
    if (index != fpmCustom)
        SetMaxFireSquare(TGraphicXQ::FpMaxByIndex(index, FFireRoomSquare));
}

void TfrMaxFireSquareFrame::btnHelpClick()
{
    UserPrompts().Message(this, TPromptIcon::Information, QvApplicationTitle(), HelpText);
}
