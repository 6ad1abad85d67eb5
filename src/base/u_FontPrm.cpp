/*
 * Carries a font between the record, a QFont and the comma text of the settings. ToString and
 * FromString rely on the same item order, so they change together. TextRect measures through
 * ToFont, so it sees the same font that a caller would apply.
 */
#include "base/u_FontPrm.h"

#include "base/misc.h"
#include "base/u_IniFile.h"

#include <QFont>
#include <QFontMetrics>
#include <QStringList>

bool TFontPrm::ToFont(QFont &font, bool withSize) const
{
    bool changed = false;
    if (font.family() != Name) {
        font.setFamily(Name);
        changed = true;
    }
    // A font sized in pixels reports -1 here, so it takes the record's size.
    if (withSize && Size > 0 && font.pointSize() != Size) {
        font.setPointSize(Size);
        changed = true;
    }
    const auto apply = [&](bool want, bool have, auto setter) {
        if (want != have) {
            (font.*setter)(want);
            changed = true;
        }
    };
    // QFont counts weights above medium as bold, so a semi-bold font already satisfies fsBold and
    // keeps its weight.
    apply((Style & fsBold) != 0, font.bold(), &QFont::setBold);
    apply((Style & fsItalic) != 0, font.italic(), &QFont::setItalic);
    apply((Style & fsUnderline) != 0, font.underline(), &QFont::setUnderline);
    apply((Style & fsStrikeOut) != 0, font.strikeOut(), &QFont::setStrikeOut);
    return changed;
}

void TFontPrm::FromFont(const QFont &font)
{
    Name = font.family();
    Size = font.pointSize();
    Style = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
            (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0);
}

QRect TFontPrm::TextRect(int x, int y, const QString &text) const
{
    QFont font;
    // With a Size of 0 or less the default font's own size is measured.
    ToFont(font, true);
    const QFontMetrics fm(font);
    return QRect(x, y, fm.horizontalAdvance(text), fm.height());
}

QString TFontPrm::DispName() const
{
    return Name + QStringLiteral(", ") + QString::number(Size);
}

QString TFontPrm::ToString() const
{
    return StringsToCommaText({Name, QString::number(Size), QString::number(Style), QString::number(Color)});
}

void TFontPrm::FromString(const QString &text)
{
    Name = QStringLiteral("Arial");
    Size = 10;
    Style = 0;
    const QStringList items = CommaTextToStrings(text);
    if (items.size() > 0)
        Name = items[0];
    int v = 0;
    if (items.size() > 1 && TryStrToIntIni(items[1], v) && v > 0)
        Size = v;
    // Unknown bits are dropped: 17 becomes 1, plain bold.
    if (items.size() > 2)
        Style = TryStrToIntIni(items[2], v) ? (v & (fsBold | fsItalic | fsUnderline | fsStrikeOut)) : 0;
    if (items.size() > 3)
        Color = StrToIntDefIni(items[3], 0);
}
