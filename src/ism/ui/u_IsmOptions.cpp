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
QLineEdit *NewEdit(QWidget *AParent, const char *AName)
{
    auto *e = new QLineEdit(AParent);
    e->setObjectName(QLatin1String(AName));
    return e;
}

QWidget *WithNote(QLineEdit *AEdit)
{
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
    edCellOnMetr = NewEdit(this, "edCellOnMetr");
    edMinHeightArea = NewEdit(this, "edMinHeightArea");
    edMinWidthArea = NewEdit(this, "edMinWidthArea");
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Количество ячеек на 1 метр:"), edCellOnMetr);
    form->addRow(QStringLiteral("Минимальная высота участка, м:"), WithNote(edMinHeightArea));
    form->addRow(QStringLiteral("Минимальная ширина участка, м:"), WithNote(edMinWidthArea));

    DefaultsPanel = new QWidget(this);
    DefaultsPanel->setObjectName(QStringLiteral("DefaultsPanel"));
    edDefaultModelDelay = NewEdit(DefaultsPanel, "edDefaultModelDelay");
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
    for (QLineEdit *e : {edCellOnMetr, edMinHeightArea, edMinWidthArea, edDefaultModelDelay})
        e->setEnabled(!AValue);
}

void TIsmOptionsForm::Load(const TIsmOptions &AObject, bool AIsScenario)
{
    (void)AIsScenario;
    edCellOnMetr->setText(QString::number(AObject.CellOnMetr()));
    edMinHeightArea->setText(QString::number(AObject.MinHeightArea()));
    edMinWidthArea->setText(QString::number(AObject.MinWidthArea()));
    edDefaultModelDelay->setText(QString::number(AObject.DefaultModelDelay()));
    FLoadedDelay = AObject.DefaultModelDelay();
}

bool TIsmOptionsForm::Save(TIsmOptions &AObject)
{
    int cells = 0;
    double height = 0, width = 0, delay = FLoadedDelay;
    // The count is 16-bit.
    if (!TakeWholeNumberField(edCellOnMetr, 0, std::numeric_limits<quint16>::max(), cells))
        return false;
    if (cells == 0) {
        UserPrompts().Message(edCellOnMetr, TPromptIcon::Warning, QStringLiteral("Предупреждение"),
                              ZeroCellsMessage);
        edCellOnMetr->setFocus();
        return false;
    }
    constexpr double big = std::numeric_limits<double>::max();
    if (!TakeNumberField(edMinHeightArea, 0, big, height) || !TakeNumberField(edMinWidthArea, 0, big, width))
        return false;
    if (!DefaultsPanel->isHidden() && !TakeNumberField(edDefaultModelDelay, 0, big, delay))
        return false;
    AObject.SetCellOnMetr(quint16(cells));
    AObject.SetMinHeightArea(height);
    AObject.SetMinWidthArea(width);
    AObject.SetDefaultModelDelay(delay);
    return true;
}
