#pragma once
// RTF pieces in the form of the risk explanation texts. An empty Align, Font or Size takes its
// default ("qj", "f1", "fs24").
#include <QString>

QString RisksRtfHeader();
QString RisksRtfParagraph(const QString &Text, const QString &Align = QString(),
                          const QString &Font = QString(), const QString &Size = QString());
QString RisksRtfEqField(const QString &Formula, const QString &Font = QString(),
                        const QString &Size = QString());
QString RisksRtfEqParagraph(const QString &Formula, const QString &Align = QString(),
                            const QString &Font = QString(), const QString &Size = QString());
QString RisksRtfEqInline(const QString &Formula, const QString &Align = QString(),
                         const QString &Font = QString(), const QString &Size = QString());
// A lowered, italic 9-point part inside an EQ formula.
QString RisksRtfEqSub(const QString &Text);
QString RisksRtfEmptyLine();
QString RisksRtfEnd();
// A row of CellCount cells of CellWidth twips each; a negative CellWidth spreads 10000 twips.
QString RisksRtfTableRow(int CellCount, int Border, int CellWidth);
