/*
 * Builds RTF fragments as strings that the caller joins in order: the header, then paragraphs,
 * formula fields and table rows, then the closing brace from RisksRtfEnd. Nothing is kept between
 * calls. Text and formulas go in as given, so user text must be escaped beforehand.
 */
#include "base/UtoRTFRisks.h"

#include "base/FloatUtils.h"
#include "base/UtoRTF.h"

namespace {

// Null and empty both select Default, a control word without its backslash, which the callers
// write in front.
QString Or(const QString &Value, const char *Default)
{
    return Value.isEmpty() ? QString::fromLatin1(Default) : Value;
}

} // namespace

QString RisksRtfHeader()
{
    return rtf_detail::DocumentHeader(QStringLiteral("Microsoft Word 10.0.2627"), 1701) +
           QStringLiteral("\\sl360\\slmult1\\plain \\ql \\li0\\ri0\\nowidctlpar\\faauto\\rin0\\lin0\\itap0"
                          "\\fs24\\lang1049\\langfe1049\\cgrid\\langnp1049\\langfenp1049");
}

QString RisksRtfParagraph(const QString &Text, const QString &Align, const QString &Font, const QString &Size)
{
    // A cell paragraph is marked as one, so that every reader lays the row out as a table.
    const bool cell = Text.contains(QLatin1String("\\cell"));
    // The space after the font word ends it and is not shown. No "\par" is added, so Text brings
    // its own "\par" or "\cell".
    return QStringLiteral("{\\pard") + (cell ? QStringLiteral("\\intbl") : QString()) +
           QStringLiteral("\\sl360\\slmult1\\") + Or(Align, "qj") + QLatin1Char('\\') + Or(Size, "fs24") +
           QLatin1Char('\\') + Or(Font, "f1") + QLatin1Char(' ') + Text + QLatin1Char('}');
}

QString RisksRtfEqField(const QString &Formula, const QString &Font, const QString &Size)
{
    // The braces close the formatting group, the instruction and the field; no result group is
    // written here.
    return QStringLiteral("{\\field{\\*\\fldinst{\\") + Or(Size, "fs24") + QLatin1Char('\\') +
           Or(Font, "f1") + QStringLiteral("\\insrsid1 EQ ") + Formula + QStringLiteral("}}}");
}

QString RisksRtfEqParagraph(const QString &Formula, const QString &Align, const QString &Font,
                            const QString &Size)
{
    return QStringLiteral("{\\pard\\sl360\\slmult1\\") + Or(Align, "qj") + QLatin1Char(' ') +
           RisksRtfEqField(Formula, Font, Size) + QStringLiteral("{\\par}}");
}

QString RisksRtfEqInline(const QString &Formula, const QString &Align, const QString &Font,
                         const QString &Size)
{
    // Without "\par" the paragraph stays open, so what follows continues on the formula's line.
    return QStringLiteral("{\\pard\\") + Or(Align, "qj") + QLatin1Char(' ') +
           RisksRtfEqField(Formula, Font, Size) + QLatin1Char('}');
}

QString RisksRtfEqSub(const QString &Text)
{
    // The doubled backslashes reach the RTF as escaped ones, so the EQ instruction itself reads
    // "\s\do6(".
    return QStringLiteral("\\\\s\\\\do6({\\pard\\qj\\i\\fs18\\f1") + Text + QStringLiteral("})");
}

QString RisksRtfEmptyLine()
{
    return QStringLiteral("{\\lang1\\langfe1\\langnp1\\insrsid1 \\par}");
}

QString RisksRtfEnd()
{
    return QStringLiteral("}");
}

QString RisksRtfTableRow(int CellCount, int Border, int CellWidth)
{
    // Three cells get 3333 twips each; no cells gives 0 instead of a division by zero.
    if (CellWidth < 0)
        CellWidth = CellCount > 0 ? int(Round(10000.0 / CellCount)) : 0;
    QString result =
        QStringLiteral("{\\trowd\\trbrdrt\\brdrs\\brdrw%1\\trautofit1\\trpaddl1\\trpaddr108\\trpaddf1"
                       "\\trpaddfr3\\aspalpha\\aspnum")
            .arg(Border);
    // RTF wants right edges, not widths: 3333, 6666, 9999 for those three cells.
    for (int i = 1; i <= CellCount; ++i)
        result += RtfCellDef(Border, CellWidth * i);
    return result + QStringLiteral("\\row}");
}
