#include "base/u_FontPrm.h"

#include "base/u_IniFile.h"

#include <QFont>
#include <QFontMetrics>
#include <QStringList>

namespace {

// Comma text with the old list rules: items end at "," or at a blank unless they are in
// double quotes, where a doubled quote stands for one.
QStringList SplitCommaText(const QString &text)
{
    QStringList items;
    const int n = int(text.size());
    auto blank = [&](int i) { return i < n && text[i].unicode() <= u' '; };
    int i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const int start = i;
            while (i < n && text[i].unicode() > u' ' && text[i] != QLatin1Char(','))
                ++i;
            item = text.mid(start, i - start);
        }
        items.append(item);
        while (blank(i))
            ++i;
        if (i < n && text[i] == QLatin1Char(',')) {
            if (i + 1 == n)
                items.append(QString());
            do
                ++i;
            while (blank(i));
        }
    }
    return items;
}

QString JoinCommaText(const QStringList &items)
{
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList out;
    for (const QString &item : items) {
        const bool quote = std::any_of(item.begin(), item.end(), [](QChar c) {
            return c.unicode() <= u' ' || c == QLatin1Char('"') || c == QLatin1Char(',');
        });
        if (quote) {
            QString q = item;
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            out.append(QLatin1Char('"') + q + QLatin1Char('"'));
        } else {
            out.append(item);
        }
    }
    return out.join(QLatin1Char(','));
}

} // namespace

bool TFontPrm::ToFont(QFont &font, bool withSize) const
{
    bool changed = false;
    if (font.family() != Name) {
        font.setFamily(Name);
        changed = true;
    }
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
    return JoinCommaText({Name, QString::number(Size), QString::number(Style), QString::number(Color)});
}

void TFontPrm::FromString(const QString &text)
{
    Name = QStringLiteral("Arial");
    Size = 10;
    Style = 0;
    const QStringList items = SplitCommaText(text);
    if (items.size() > 0)
        Name = items[0];
    int v = 0;
    if (items.size() > 1 && TryStrToIntIni(items[1], v) && v > 0)
        Size = v;
    if (items.size() > 2)
        Style = TryStrToIntIni(items[2], v) ? (v & (fsBold | fsItalic | fsUnderline | fsStrikeOut)) : 0;
    if (items.size() > 3)
        Color = StrToIntDefIni(items[3], 0);
}
