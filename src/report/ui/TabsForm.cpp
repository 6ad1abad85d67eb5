/*
 * Edits a list of tab stops through one position field, a unit box and four alignment buttons.
 * Load copies and sorts the stops; SetStop, ClearStop and ClearAll change FStops first and then
 * call Redraw, which rebuilds the list box and lets ShowSelected copy the chosen stop back into
 * the field and the buttons. Row numbers in the list box are indexes into FStops, so the two must
 * keep the same order. The unit affects only how text is shown and parsed. Cancel does not undo
 * edits in FStops, so a caller has to look at the dialog's result before taking Stops().
 */
#include "report/ui/TabsForm.h"

#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Alignment buttons in the order shown; a bar tab has no Qt kind and is not offered.
const QTextOption::TabType TabsFormKinds[] = {QTextOption::LeftTab, QTextOption::CenterTab,
                                              QTextOption::RightTab, QTextOption::DelimiterTab};

} // namespace

TTabsForm::TTabsForm(QWidget *AParent) : QDialog(AParent)
{
    setWindowTitle(QStringLiteral("Табуляция"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    cmbMeasurementUnits = new QComboBox(this);
    cmbMeasurementUnits->addItems({QStringLiteral("Дюймы"), QStringLiteral("Сантиметры"),
                                   QStringLiteral("Миллиметры"), QStringLiteral("Пункты"),
                                   QStringLiteral("Пики")});
    // Unit() casts the row straight to TTabUnit, so the captions above must stay in the order of
    // that enum.
    cmbMeasurementUnits->setCurrentIndex(int(TTabUnit::Centimeters));
    form->addRow(QStringLiteral("&Единицы измерения:"), cmbMeasurementUnits);
    edtTabStopPosition = new QLineEdit(this);
    form->addRow(QStringLiteral("&Позиция табуляции:"), edtTabStopPosition);
    layout->addLayout(form);
    auto *middle = new QHBoxLayout;
    lsbTabStopPositions = new QListWidget(this);
    middle->addWidget(lsbTabStopPositions, 1);
    auto *alignBox = new QGroupBox(QStringLiteral("Выравнивание"), this);
    auto *alignLayout = new QVBoxLayout(alignBox);
    grpAlignment = new QButtonGroup(this);
    const QStringList captions{QStringLiteral("По &левому краю"), QStringLiteral("По &центру"),
                               QStringLiteral("По &правому краю"), QStringLiteral("По &разделителю")};
    // The button's id is its index in TabsFormKinds; captions and that table have to be reordered
    // together.
    for (int i = 0; i < captions.size(); ++i) {
        auto *r = new QRadioButton(captions[i], alignBox);
        grpAlignment->addButton(r, i);
        alignLayout->addWidget(r);
    }
    grpAlignment->button(0)->setChecked(true);
    middle->addWidget(alignBox);
    layout->addLayout(middle, 1);
    auto *buttons = new QHBoxLayout;
    btnSet = new QPushButton(QStringLiteral("&Установить"), this);
    btnClear = new QPushButton(QStringLiteral("У&далить"), this);
    btnClearAll = new QPushButton(QStringLiteral("Удалить &все"), this);
    buttons->addWidget(btnSet);
    buttons->addWidget(btnClear);
    buttons->addWidget(btnClearAll);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addWidget(box);
    layout->addLayout(buttons);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnSet, &QPushButton::clicked, this, [this] { SetStop(); });
    connect(edtTabStopPosition, &QLineEdit::returnPressed, this, [this] { SetStop(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { ClearStop(); });
    connect(btnClearAll, &QPushButton::clicked, this, [this] { ClearAll(); });
    // textChanged also fires when the code sets the text, so clearing the field in ShowSelected
    // disables both buttons too.
    connect(edtTabStopPosition, &QLineEdit::textChanged, this, [this](const QString &t) {
        btnSet->setEnabled(!t.isEmpty());
        btnClear->setEnabled(!t.isEmpty());
    });
    connect(lsbTabStopPositions, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
    // The row is read before Redraw clears the list, so the same stop stays selected in the new
    // unit.
    connect(cmbMeasurementUnits, &QComboBox::currentIndexChanged, this,
            [this] { Redraw(lsbTabStopPositions->currentRow()); });
    btnSet->setEnabled(false);
    btnClear->setEnabled(false);
}

TTabUnit TTabsForm::Unit() const
{
    // With no row chosen the index is -1, which the clamp turns into 0, the first unit.
    return TTabUnit(std::clamp(cmbMeasurementUnits->currentIndex(), 0, 4));
}

void TTabsForm::Load(const QList<TCustomRtfEditor::TTabStop> &Stops)
{
    FStops = Stops;
    // SetStop finds its place by binary search and relies on this order.
    std::sort(FStops.begin(), FStops.end(),
              [](const auto &a, const auto &b) { return a.Position < b.Position; });
    Redraw(FStops.isEmpty() ? -1 : 0);
}

void TTabsForm::Redraw(int Selected)
{
    // Clearing and refilling would fire currentRowChanged midway; it is blocked and ShowSelected
    // runs once at the end.
    const QSignalBlocker block(lsbTabStopPositions);
    lsbTabStopPositions->clear();
    for (const auto &s : FStops)
        lsbTabStopPositions->addItem(FormatTabPosition(s.Position, Unit()));
    lsbTabStopPositions->setCurrentRow(Selected);
    ShowSelected();
}

void TTabsForm::ShowSelected()
{
    const int i = lsbTabStopPositions->currentRow();
    if (i < 0 || i >= FStops.size()) {
        edtTabStopPosition->clear();
        return;
    }
    edtTabStopPosition->setText(FormatTabPosition(FStops[i].Position, Unit()));
    for (int k = 0; k < 4; ++k)
        if (TabsFormKinds[k] == FStops[i].Type)
            grpAlignment->button(k)->setChecked(true);
}

bool TTabsForm::SetStop()
{
    int pos = 0;
    try {
        pos = ParseTabPosition(edtTabStopPosition->text(), Unit());
    } catch (const EQvError &e) {
        UserPrompts().Message(this, TPromptIcon::Warning, QString(), e.message());
        return false;
    }
    // checkedId() is -1 when no button is checked; the clamp then picks the left tab.
    const QTextOption::TabType kind = TabsFormKinds[std::clamp(grpAlignment->checkedId(), 0, 3)];
    // With stops at 36 and 72, typing 50 points here at 72, and the new stop goes before it as row
    // 1; typing 72 finds the equal stop, and just its alignment changes.
    auto at = std::lower_bound(FStops.begin(), FStops.end(), pos,
                               [](const auto &s, int p) { return s.Position < p; });
    if (at != FStops.end() && at->Position == pos)
        at->Type = kind;
    else
        at = FStops.insert(at, TCustomRtfEditor::TTabStop{pos, kind});
    Redraw(int(at - FStops.begin()));
    return true;
}

void TTabsForm::ClearStop()
{
    const int i = lsbTabStopPositions->currentRow();
    if (i < 0 || i >= FStops.size())
        return;
    FStops.removeAt(i);
    // The row that moved up is selected next: removing row 2 of three leaves two stops, and min(2,
    // 1) selects row 1.
    Redraw(FStops.isEmpty() ? -1 : std::min<int>(i, FStops.size() - 1));
}

void TTabsForm::ClearAll()
{
    FStops.clear();
    Redraw(-1);
}
