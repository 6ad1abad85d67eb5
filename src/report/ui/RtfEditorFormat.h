#pragma once
// The text editor's formatting: the colours, underlines and tab-stop units it offers, and the
// conversions its commands share. The commands themselves are TCustomRtfEditor's (RtfEditor.h).
#include "report/RichText.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

// Units of the tab-stop dialog, in the order of its combo.
enum class TTabUnit { Inches, Centimeters, Millimeters, Points, Picas };

double TabUnitPoints(TTabUnit Unit);
QString TabUnitAbbrev(TTabUnit Unit);
// A tab position typed by the user ("2.5", "1 in", "3cm") in points, rounded; a number that
// does not parse raises EQvError "This is not a valid tab stop.".
int ParseTabPosition(const QString &Text, TTabUnit Current);
// A position in points as the dialog shows it: "2.5 cm", "72 pt".
QString FormatTabPosition(int Points, TTabUnit Unit);

// The colour menus: sixteen named colours, then "Automatic" (an invalid colour: the text's or
// the window's own).
struct TRtfColorItem {
    QString Name;
    QColor Color;
};
const QList<TRtfColorItem> &RtfColorItems();

// The underline styles offered, with their captions. Qt has no line of its own for words, double
// and thick underlines: it shows them as a single line, and the text keeps the kind chosen.
struct TRtfUnderlineItem {
    QString Name;
    rich::TUnderline Kind;
};
const QList<TRtfUnderlineItem> &RtfUnderlineItems();

// Points to the document's pixels at 96 pixels per inch, and back.
inline double RtfEdPx(double Points)
{
    return Points * 4.0 / 3.0;
}

inline int RtfEdPt(double Pixels)
{
    return int(std::lround(Pixels * 3.0 / 4.0));
}

// The selected blocks, first to last.
template <typename F> void RtfEdForEachBlock(QTextEdit *E, F &&Apply)
{
    const QTextCursor c = E->textCursor();
    QTextBlock b = E->document()->findBlock(c.selectionStart());
    const QTextBlock last = E->document()->findBlock(c.selectionEnd());
    for (; b.isValid(); b = b.next()) {
        Apply(b);
        if (b == last)
            break;
    }
}
