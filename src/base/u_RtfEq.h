#pragma once
// Word equation fields ("EQ") in RTF documents. Word draws them from the field code; other
// readers (LibreOffice) show only the field's stored result, which the report builders leave
// empty. These functions give each such field a plain result: fractions as a/b, sub- and
// superscripts as such, sums, products and roots with their signs.
#include <QByteArray>
#include <QString>

// The result text (RTF) of an EQ field code given as the RTF source of the field instruction,
// e.g. "{\fs24 EQ Q\\s\\do4(в) = \\f(1;2)}".
QByteArray RtfEqResult(const QByteArray &AInstruction);

// Fills the empty or missing result of every EQ field of the document; other fields and
// results already there stay as they are.
void RtfAddEqFieldResults(QByteArray &S);
QString RtfAddEqFieldResults(const QString &S);
