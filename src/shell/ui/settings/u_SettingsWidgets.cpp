/*
 * Converts, shows and checks the values that settings windows edit. A stored colour is unpacked to
 * a QColor for painting and for the picker, and the accepted choice is packed back into one
 * integer. The row and field builders only create controls, so their callers fill them and read
 * them back. CheckNumberFields belongs before that reading, because it also commits typed text to
 * the spin boxes.
 */
#include "shell/ui/settings/u_SettingsWidgets.h"

#include "base/u_FontPrm.h"
#include "base/u_UserPrompts.h"
#include "base/u_Version.h"
#include "base/ui/NumberField.h"
#include "base/ui/NumberSpinBox.h"
#include "base/ui/u_FontPrmDlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>

// Bits above the low 24 are ignored and the result is opaque: 0x0000FF gives pure red, 0xFF0000
// pure blue.
QColor QColorFromStored(int color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Alpha is dropped, so a round trip keeps only the low 24 bits.
int StoredFromQColor(const QColor &color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

int PercentFromByte(int stored)
{
    // The trip through percent can shift a byte: 127 gives 49.8, shown as 50, which converts back
    // to 128. Writing back an untouched field may therefore change the stored value.
    return int(std::nearbyint(stored * 100 / 255.0));
}

int ByteFromPercent(int shown)
{
    // Ties go to the even byte under the default rounding mode: 50 gives 127.5 and becomes 128,
    // while 30 gives 76.5 and becomes 76.
    return int(std::nearbyint(shown * 255 / 100.0));
}

bool PickStoredColor(QWidget *parent, int &color)
{
    QColorDialog dlg(QColorFromStored(color), parent);
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    if (UserPrompts().RunModal(dlg) != QDialog::Accepted)
        return false;
    color = StoredFromQColor(dlg.selectedColor());
    return true;
}

TColorBox::TColorBox(QWidget *parent) : QPushButton(parent)
{
    setMinimumWidth(80);
    connect(this, &QPushButton::clicked, this, [this] {
        // The picker works on a copy, so a cancelled dialog leaves FColor and the painted colour
        // alone.
        int c = FColor;
        if (PickStoredColor(window(), c))
            SetColor(c);
    });
    // The initial value of FColor paints nothing by itself; this call sets the first style sheet.
    SetColor(0);
}

void TColorBox::SetColor(int color)
{
    FColor = color;
    const QColor c = QColorFromStored(color);
    setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid gray; min-height: 18px;").arg(c.name()));
}

QSpinBox *NewSpin(QWidget *parent, const QString &name, int min, int max)
{
    auto *spin = new TWholeSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(min, max);
    return spin;
}

bool CheckNumberFields(const std::vector<std::pair<QSpinBox *, QString>> &fields)
{
    for (const auto &[spin, caption] : fields) {
        // Being disabled is not enough to skip a field: one whose text is unacceptable still goes
        // through the check below.
        if (!spin->isEnabled() && spin->hasAcceptableInput())
            continue;
        int v = 0;
        if (ReadWholeNumberField(NumberFieldText(spin), spin->minimum(), spin->maximum(), v)) {
            spin->interpretText(); // the typed text is the value, whether or not the box was left
            continue;
        }
        UserPrompts().Message(spin->window(), TPromptIcon::Information, QvApplicationTitle(),
                              WholeNumberRangeMessage(caption, spin->minimum(), spin->maximum()));
        spin->setFocus();
        return false;
    }
    return true;
}

void ShowFontOnLabel(QLabel *label, const TFontPrm &font)
{
    QFont f = label->font();
    font.ToFont(f, true);
    // Only the label's copy is capped: an 18-point font shows at 12 points while font keeps 18.
    if (f.pointSize() > 12)
        f.setPointSize(12);
    label->setFont(f);
}

QCheckBox *NewCheck(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(hint);
    return box;
}

// The click handler keeps a reference to font, so font must outlive the row. The label starts with
// its own font; a caller that wants the stored one shown at once has to call ShowFontOnLabel.
QWidget *FontRow(QWidget *parent, const char *name, const QString &caption, QLabel *&label, TFontPrm &font,
                 const QString &hint)
{
    auto *row = new QWidget(parent);
    label = new QLabel(caption, row);
    auto *button = new QToolButton(row);
    button->setObjectName(QLatin1String(name));
    button->setText(QStringLiteral("..."));
    button->setToolTip(hint);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label, 1);
    layout->addWidget(button);
    // The handler needs the pointer itself, because label is a reference to the caller's variable.
    QLabel *l = label;
    QObject::connect(button, &QToolButton::clicked, row, [l, &font, row] {
        if (ChangeFontPrmByDialog(font, row->window()))
            ShowFontOnLabel(l, font);
    });
    return row;
}
