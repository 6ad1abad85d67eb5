#pragma once
// The font record of the settings files and the project description, with its comma-text form
// "name,size,style,colour" ("Arial,10,1,0" is a bold black Arial of size 10).
#include <QRect>
#include <QString>

class QFont;

// Bits of TFontPrm::Style.
enum TFontStyleBit : int {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};

struct TFontPrm {
    QString Name;
    int Size = 0;  // points
    int Style = 0; // TFontStyleBit bits
    int Color = 0; // stored colour value, low byte red

    bool IsEmpty() const { return Name.isEmpty() || Size == 0; }

    // A QFont carries no colour: ToFont and FromFont copy name, size and style only.
    bool ToFont(QFont &font, bool withSize) const;
    void FromFont(const QFont &font);
    // The rectangle from (x, y) that the text takes in this font.
    QRect TextRect(int x, int y, const QString &text) const;

    QString DispName() const; // "Arial, 10"
    QString ToString() const;
    // Arial, size 10, no style, then the items of the comma text; the colour stays as it was
    // when the text has fewer than four items.
    void FromString(const QString &text);

    friend bool operator==(const TFontPrm &, const TFontPrm &) = default;
};
