/*
 * Edits the display colours of people by mobility group as a column of clickable swatches. Load
 * copies the stored colours into the panels and Save copies them back, with the array index as the
 * link between caption, panel and stored colour. A panel keeps its value in FColor, and changes to
 * it go through SetColor, which also updates the background and the caption.
 */
#include "shell/ui/props/u_IsmParamForm.h"

#include "shell/ui/settings/u_SettingsWidgets.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

TIsmColorPanel::TIsmColorPanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setMinimumSize(80, 20);
    // Without this the widget would not paint the Window colour that SetColor puts into its
    // palette.
    setAutoFillBackground(true);
    FCaption = new QLabel(QStringLiteral("Авто"), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(FCaption, 0, Qt::AlignCenter);
    // Qt builds the context menu from the widget's own actions, so adding the two below is enough.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *pick = new QAction(QStringLiteral("Задать цвет"), this);
    pick->setObjectName(QStringLiteral("SetColor"));
    auto *reset = new QAction(QStringLiteral("Вернуть по умолчанию"), this);
    reset->setObjectName(QStringLiteral("SetDefault"));
    addAction(pick);
    addAction(reset);
    connect(pick, &QAction::triggered, this, &TIsmColorPanel::PickColor);
    connect(reset, &QAction::triggered, this, [this] { SetColor(-1); });
    SetColor(-1);
}

void TIsmColorPanel::SetColor(int color)
{
    // Any negative input becomes -1: SetColor(-5) stores -1, while 0 stays 0 as a chosen colour.
    FColor = color < 0 ? -1 : color;
    QPalette p = palette();
    if (FColor < 0) // automatic: the parent's colour shows through
        p.setColor(QPalette::Window,
                   parentWidget() ? parentWidget()->palette().color(QPalette::Window) : QColor());
    else
        p.setColor(QPalette::Window, QColorFromStored(FColor));
    setPalette(p);
    FCaption->setVisible(FColor < 0);
}

void TIsmColorPanel::PickColor()
{
    // An automatic panel has no colour to start from, so the picker opens with 0. If it returns
    // false, c is dropped and the panel stays automatic.
    int c = FColor < 0 ? 0 : FColor;
    if (PickStoredColor(window(), c))
        SetColor(c);
}

void TIsmColorPanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    PickColor();
    event->accept();
}

TISMParamForm::TISMParamForm(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Параметры отображения модели эвакуации (ИПМ) "));
    auto *group = new QGroupBox(QStringLiteral("Отображение людей по группам мобильности"), this);
    auto *form = new QFormLayout(group);
    // The order has to match MMColors, since row i edits MMColors[i]. A missing caption would
    // leave a null entry and an unlabelled row; a surplus one would not compile.
    static const char *const captions[TISMParams::Count] = {
        "Без ограничения мобильности ",
        "М1",
        "М2",
        "М3",
        "М4",
        "Дети дошкольного возраста (здания дошкольных образовательных организаций)",
        "Дети с ограниченными возможностями (специализированные дома инвалидов)",
        "Люди трудоспособного возраста (стационары больниц)",
        "Престарелые люди (специализированные дома престарелых)",
    };
    for (int i = 0; i < TISMParams::Count; ++i) {
        FPanels[i] = new TIsmColorPanel(group);
        FPanels[i]->setObjectName(QStringLiteral("MMColor%1").arg(i));
        auto *label = new QLabel(QString::fromUtf8(captions[i]), group);
        label->setWordWrap(true);
        form->addRow(label, FPanels[i]);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();
}

void TISMParamForm::Load(const TISMParams &AParams)
{
    for (int i = 0; i < TISMParams::Count; ++i)
        FPanels[i]->SetColor(AParams.MMColors[i]);
}

void TISMParamForm::Save(TISMParams &AParams) const
{
    for (int i = 0; i < TISMParams::Count; ++i)
        AParams.MMColors[i] = FPanels[i]->Color();
}
