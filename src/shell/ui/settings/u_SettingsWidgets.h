#pragma once
// Small controls shared by the settings windows: a colour box over a stored colour (a Windows
// integer, low byte red, converted to QColor only here), the byte-to-percentage conversion of
// the transparencies and the check of number fields before anything is written. GUI thread only.
#include <QColor>
#include <QPushButton>
#include <QString>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QSpinBox;
struct TFontPrm;

QColor QColorFromStored(int color);
int StoredFromQColor(const QColor &color);

// Transparency bytes (0 to 255) shown as whole percentages; both round halves to even.
int PercentFromByte(int stored);
int ByteFromPercent(int shown);

// Opens the colour dialog at color; on acceptance color takes the choice and the result is true.
bool PickStoredColor(QWidget *parent, int &color);

// A push button painted in its colour; a click picks a new one.
class TColorBox : public QPushButton {
    Q_OBJECT
public:
    explicit TColorBox(QWidget *parent = nullptr);
    int Color() const { return FColor; }
    void SetColor(int color);

private:
    int FColor = 0;
};

// A whole-number field with its range; the caption names it in the refusal message.
QSpinBox *NewSpin(QWidget *parent, const QString &name, int min, int max);

// True when every field holds a whole number within its range; otherwise the first bad one
// is named in a message, gets the focus, and the result is false.
bool CheckNumberFields(const std::vector<std::pair<QSpinBox *, QString>> &fields);

// Shows the font on the label, its size capped at 12 points.
void ShowFontOnLabel(QLabel *label, const TFontPrm &font);

// A named check box with its hint.
QCheckBox *NewCheck(QWidget *parent, const char *name, const QString &caption, const QString &hint = {});

// A font label (caption) with its "..." button, named name, that edits font and shows it on the
// label.
QWidget *FontRow(QWidget *parent, const char *name, const QString &caption, QLabel *&label, TFontPrm &font,
                 const QString &hint = {});
