// The derivation text of the full flow report: for every flow and area it crosses, the density,
// intensity, speed, delay, congestion and time formulas as Word EQ fields with the values of the
// last calculation.
#include "flow/u_YV_Report.h"

#include "base/FloatUtils.h"
#include "base/u_YV_DrawingSets.h"
#include "flow/engine/u_YV_FlowTables.h"
#include "flow/u_YV_ReportRtf.h"
#include "plan/u_YV_PipeLine.h"

#include <QStringBuilder>
#include <QStringList>

#include <cmath>
#include <functional>

namespace {

// Greek small delta and tau as Unicode escapes in the header's Greek font.
QString YvDelta(const QString &ASize)
{
    // 948 is the code point of the letter; \'3f is a question mark, the substitute shown by a
    // reader that does not know Unicode escapes.
    return RtfParagraph(QStringLiteral("\\u948\\'3f"), QStringLiteral("ql"), QStringLiteral("f84"), ASize);
}

// Built once: the derivation repeats it in nearly every formula.
const QString &YvTau()
{
    // Static, so the returned reference stays valid for every formula that uses it. The size is
    // fixed, unlike that of YvDelta.
    static const QString tau = RtfParagraph(QStringLiteral("\\u964\\'3f"), QStringLiteral("ql"),
                                            QStringLiteral("f84"), QStringLiteral("fs20"));
    return tau;
}

// The formula must already be escaped for RTF: a switch such as \f needs its backslash doubled in
// the RTF text, and doubled once more in the C++ literal, hence four. A semicolon parts the
// arguments, so \f(a;b) is a over b.
QString YvEq(const QString &AFormula)
{
    return RtfEqParagraph(AFormula, QStringLiteral("qc"), QStringLiteral("f1"), QStringLiteral("fs20"));
}

QString YvText(const QString &AText)
{
    return YvPara(AText, QStringLiteral("ql"), QStringLiteral("fs24"));
}

// A kind of paragraph split around its text by the paragraph's own builder, so that the derivation
// writes its thousands of paragraphs straight onto the report text.
struct TYvShell {
    QString Open, Close;
    explicit TYvShell(const std::function<QString(const QString &)> &ABuild)
    {
        // The builder is run once on a marker character and its result cut there: a result of
        // "{\ql " plus marker plus "}" gives these two parts as Open and Close. It must therefore
        // place its text exactly once, unchanged, and add no character 1 of its own.
        const QString shell = ABuild(QStringLiteral("\x01"));
        const qsizetype at = shell.indexOf(QChar(1));
        Open = shell.left(at);
        Close = shell.mid(at + 1);
    }
};

// The incoming terms "(q·δ)+(q·δ)..." of a row and the characters their values take.
struct TYvIncoming {
    QString Terms;
    int Chars = 0;
    int Count = 0;
    // The width measure of the line-break rule: the values' characters plus k per term.
    int Length(int k) const { return Chars + k * Count; }
};

// Incoming flows are counted from 1, and the loop ends at the shortest of the three limits. Flows
// of 5 over 1.2 m and 3.2 over 1 m give "(5·1.2)+(3.2·1)" with 8 characters in 2 terms, so
// Length(3) is 14.
TYvIncoming YvIncomingOf(const TReport &ARow)
{
    TYvIncoming result;
    for (int j = 1; j <= ARow.sizeinnnode() && j < ARow.qIn.size() && j < ARow.ShIn.size(); ++j) {
        // A flow without intensity adds nothing to the sum, so it is left out of the text and of
        // the width measure alike.
        if (ARow.qIn[j] <= 0)
            continue;
        const QString q = YvNum(ARow.qIn[j]);
        const QString sh = YvNum(ARow.ShIn[j]);
        // The first term shown opens the sum, whichever index it has.
        result.Terms += (result.Count == 0 ? QStringLiteral("(") : QStringLiteral("+(")) + q +
                        QStringLiteral("\\'b7") + sh + QLatin1Char(')');
        result.Chars += static_cast<int>(q.size() + sh.size());
        ++result.Count;
    }
    return result;
}

// MM counts groups from 1 while the tables count from 0: 3 becomes 2, and both 0 and 1 become 0.
// An area kind or group outside the tables gives 0 before any lookup is made.
double YvQAtMaxDensity(const TReport &ARow)
{
    const int group = ARow.MM > 0 ? ARow.MM - 1 : 0;
    if (!IsFlowKind(ARow.type_) || !IsFlowGroup(group))
        return 0;
    return AreaQAtMaxDensity(ARow.type_, group, ARow.l, ARow.Sh);
}

} // namespace

bool IsShortDoorwayRow(const TReport &ARow)
{
    // The second test matters only just above the limit: 0.1 * 7 computes to slightly more than
    // 0.7 and still counts, 0.71 does not.
    return ARow.type_ == atDoorway && (ARow.l <= 0.7 || std::abs(ARow.l - 0.7) <= 1e-12);
}

// Walks the flows by consecutive number and each flow's rows in order, writing the formulas with
// the numbers found in the row. Results are printed from the row, not worked out from the printed
// operands, so rounded operands need not reproduce them to the last digit. Without a network it
// returns true with empty text.
bool TYVReport::ResultTextDetail(QString &ARtf)
{
    ARtf.clear();
    Prepare();
    const TPipeLine *net = FFireModel.Net;
    if (net == nullptr)
        return true;
    // The network's setting that decides whether the congestion time is derived for areas with a
    // delay.
    const bool vrSk = net->DrawingSets != nullptr && net->DrawingSets->vr_sk;
    const QString mul = QStringLiteral(" \\'b7 ");
    // The settings' decimal separator, asked once for the whole derivation.
    const QChar separator = DecimalSeparator();
    const auto num = [separator](double AValue) { return YvNum(AValue, separator); };
    const TYvShell textShell(YvText), eqShell(YvEq);
    const TYvShell headingShell(
        [](const QString &AText) { return YvPara(AText, QStringLiteral("ql\\ul"), QStringLiteral("fs26")); });
    // The parameter type is left open so that an unfinished string-builder expression is written
    // straight onto ARtf. Such an expression refers to temporaries and must be used up within the
    // same statement.
    const auto addText = [&](const auto &AText) { ARtf += textShell.Open % AText % textShell.Close; };
    const auto addEq = [&](const auto &AFormula) { ARtf += eqShell.Open % AFormula % eqShell.Close; };
    // What every area repeats, built once.
    const QString &tau = YvTau();
    const QString d25 = YvDelta(QStringLiteral("fs25"));
    const QString d24 = YvDelta(QStringLiteral("fs24"));
    const QString d20 = YvDelta(QStringLiteral("fs20"));
    const QString qHeading = YvText(QStringLiteral("Определим интенсивность потока (q):\\par"));
    // Declared as QString rather than auto: an unfinished builder expression would go on referring
    // to temporaries that are gone by the next line. The same holds for the formulas below.
    const QString qGeneral = QStringLiteral("q = \\\\f(\\\\i\\\\su(;;q\\\\s\\\\do3(i-1)") % mul % d20 %
                             QStringLiteral("\\\\s\\\\do3(i-1)); ") % d20 %
                             QStringLiteral("\\\\s\\\\do3(i)) = ");
    const QString emptyLine = YvText(QStringLiteral("\\par"));
    const QString speedHeading = YvText(QStringLiteral("Определим скорость:\\par"));
    const QString belowMax =
        YvText(QStringLiteral("Т.к. интенсивность движения на участке меньше максимальной величины: \\par"));
    const QString timeHeading = YvText(QStringLiteral("Рассчитаем время на участке: \\par"));
    const QString aboveMax =
        YvText(QStringLiteral("Т.к. интенсивность движения на участке больше максимальной "
                              "вычислим время задержки: \\par"));
    const QString congestionHeading = YvText(QStringLiteral("Вычислим время скопления: \\par"));
    // The brackets opened here after f are closed by the part that carries the incoming terms,
    // further down.
    const QString delayFormula = tau % QStringLiteral("{\\super з} = N") % mul %
                                 QStringLiteral("f ( \\\\f(1;q{\\sub пред}\\'b7") % d20 %
                                 QStringLiteral("{\\sub i}) - \\\\f(1;q{\\sub i-1}\\'b7") % d20 %
                                 QStringLiteral("{\\sub i-1}) ) = ");
    const QString congestionFormula = tau % QStringLiteral("{\\sub ск} = \\\\f(N") % mul %
                                      QStringLiteral("f;q{\\sub пред}\\'b7") % d20 %
                                      QStringLiteral("{\\sub i}) = \\\\f(");
    // This and the next formula end inside an open fraction; each row supplies length, speed and
    // the closing bracket.
    const QString delayTimeFormula =
        tau % QStringLiteral(" = \\\\f(l;v{\\sub пред}) + ") % tau % QStringLiteral("{\\super з} = \\\\f(");
    const QString timeFormula = tau % QStringLiteral(" = \\\\f(l;v) = \\\\f(");
    // True until the explanation of the symbols has been printed, which happens once in the text,
    // at the first row that both opens a flow and is an input. Opening rows up to and including
    // that one carry the asterisk.
    bool footnote = true;
    for (int i = 1; i <= FlowCount(); ++i) {
        for (const int r : FFlowRows[static_cast<size_t>(i)]) {
            const TReport &row = *net->Report[static_cast<size_t>(r)];
            const QString l = num(row.l);
            const QString sh = num(row.Sh);
            const QString lud = QString::number(row.Lud);
            const QString plch = num(row.Plch);
            // Only the row that opens a flow gets the heading, and the line on merged flows when
            // there is one.
            if (row.first) {
                ARtf += YvPara(QStringLiteral("Поток №") % QString::number(i) % QStringLiteral("\\par"),
                               QStringLiteral("qc"), QStringLiteral("fs30"));
                ARtf += MergedFromText(row);
            }
            ARtf += headingShell.Open % QStringLiteral("Участок ") % RtfEscape(row.Inp) % QLatin1Char('-') %
                    RtfEscape(row.Outp) % QStringLiteral("\\par") % headingShell.Close;
            addText(YvAreaKindName(row.type_) % QStringLiteral(". l = ") % l % QStringLiteral(" м, "));
            if (row.first) {
                const QString marker = footnote ? QStringLiteral("*") : QString();
                addText(d25 % QStringLiteral(" = ") % sh % QStringLiteral(" м, "));
                addText(QStringLiteral("N = ") % lud % QStringLiteral(", f = ") % plch %
                        QStringLiteral(" м{\\super 2}") % marker % QStringLiteral(".\\par"));
                // The group is named only from the second on, and by its 0-based index: MM 3 asks
                // for name 2.
                if (row.MM > 1)
                    addText(TNode::MMGroupName(0, row.MM - 1) % QStringLiteral(".\\par"));
                // An input row gets its density from its own persons, where later areas get their
                // intensity from the flows entering them. Ten persons of 0.1 m² on 5 m by 2 m give
                // 10 · 0.1 / (5 · 2) = 0.1.
                if (row.input) {
                    addText(QStringLiteral("Определим плотность потока (D):\\par"));
                    addEq(QStringLiteral("D = \\\\f(N") % mul % QStringLiteral("f;l") % mul % d25 %
                          QStringLiteral(") = \\\\f(") % lud % mul % plch % QLatin1Char(';') % l %
                          QStringLiteral("\\'b7") % sh % QStringLiteral(") = ") % num(row.D) %
                          QStringLiteral(" м\\\\s\\\\up3(2)/м\\\\s\\\\up3(2)"));
                    addText(QStringLiteral("Определим скорость и интенсивность:\\par"));
                    addEq(QStringLiteral("v = ") % num(row.v) % QStringLiteral(" м/мин"));
                    addEq(QStringLiteral("q = ") % num(row.q) % QStringLiteral(" м/мин"));
                    addText(QStringLiteral("Рассчитаем время на участке:\\par"));
                    ARtf += YvEq(tau % QStringLiteral(" := \\\\f(l;v) = \\\\f(") % l % QLatin1Char(';') %
                                 num(row.v) % QStringLiteral(") = ") % num(row.t) % QStringLiteral(" мин."));
                    addText(QStringLiteral("Общее время от начала эвакуации ") % num(row.tob) %
                            QStringLiteral(" мин.\\par\\par"));
                    if (footnote) {
                        ARtf +=
                            YvPara(QStringLiteral("*Где l - длина участка,") % d25 %
                                       QStringLiteral(" - ширина участка, N - количество людей на участке, "
                                                      "f - средняя площадь горизонтальной проекции "
                                                      "человека.\\par\\par"),
                                   QStringLiteral("ql"), QStringLiteral("fs18"));
                        footnote = false;
                    }
                }
            } else {
                addText(d24 % QStringLiteral(" = ") % sh % QStringLiteral(" м, "));
                addText(QStringLiteral("N = ") % lud % QStringLiteral(", f = ") % plch %
                        QStringLiteral(" м{\\super 2}.\\par"));
            }
            // The formulas below need incoming terms, so an input row ends here. The flush is
            // repeated because continue skips the rest of the row.
            if (row.input) {
                FlushLarge(ARtf);
                continue;
            }

            ARtf += qHeading;
            const TYvIncoming in = YvIncomingOf(row);
            const QString fraction =
                QStringLiteral("\\\\f(") % in.Terms % QLatin1Char(';') % sh % QLatin1Char(')');
            const QString qbuf = QStringLiteral(" = ") % num(row.qbuf) % QStringLiteral(" м/мин");
            // The threshold measure allows 3 characters per term for brackets and signs. With 8
            // digits and separators a term, three terms give 33 and fit one line, five give 55 and
            // take two, nine give 99 and take three.
            const int lq = in.Length(3);
            if (lq < 45) {
                addEq(qGeneral % fraction % qbuf);
            } else if (lq < 90) {
                addEq(qGeneral);
                addEq(fraction % qbuf);
            } else {
                addEq(qGeneral);
                addEq(fraction);
                addEq(qbuf);
            }
            // A positive delay marks an area whose incoming intensity exceeded the maximum. The
            // formula above showed qbuf, the value before the limit; from here on q is the one
            // adopted.
            if (row.tz > 0) {
                addEq(QStringLiteral("т.к. q>q{\\sub max} примем q = q{\\sub пред} = ") % num(row.q) %
                      QStringLiteral(" м/мин"));
                ARtf += emptyLine;
            }
            // For a short doorway the speed paragraph is dropped and the time formulas keep the
            // bare letter v in place of a number.
            const bool shortDoorway = IsShortDoorwayRow(row);
            QString speed = QStringLiteral("v");
            if (!shortDoorway) {
                ARtf += speedHeading;
                speed = num(row.v);
            }
            if (row.tz <= 0) {
                if (shortDoorway) {
                    ARtf += belowMax;
                } else {
                    addEq(QStringLiteral("v = ") % num(row.v) % QStringLiteral(" м/мин"));
                    ARtf += timeHeading;
                }
                addEq(timeFormula % l % QLatin1Char(';') % speed % QStringLiteral(") = ") % num(row.t) %
                      QStringLiteral(" мин. "));
            } else {
                // The limiting intensity is looked up again for this row's kind, group, length and
                // width; it is the divisor of both the delay and the congestion formula.
                const QString qPred = num(YvQAtMaxDensity(row));
                if (!shortDoorway)
                    ARtf += YvEq(QStringLiteral("v{\\sub пред} = ") % num(row.v) % QStringLiteral(" м/мин"));
                ARtf += aboveMax;
                // The delay formula is kept in three parts, so that the width rule below can put
                // them on one, two or three lines. The second part opens with the minus, which
                // lets it start a line.
                const QString a = delayFormula % lud % mul % plch % QStringLiteral(" ( \\\\f(1;") % qPred %
                                  QStringLiteral("\\'b7") % sh % QStringLiteral(") ");
                const QString b = QStringLiteral("- \\\\f(1;") % in.Terms % QStringLiteral(") )");
                const QString tz = QStringLiteral(" = ") % num(row.tz) % QStringLiteral(" мин.");
                // Counts 2 per term and uses limits of its own, since the first part already takes
                // up room on the line. At 8 characters a term, three terms give 30 and stay on one
                // line, five give 50 and take two, ten give 100 and take three.
                const int lz = in.Length(2);
                if (lz < 35) {
                    addEq(a % b % tz);
                } else if (lz < 95) {
                    // A formula broken at a minus repeats it at the start of the next line.
                    addEq(a % QLatin1Char('-'));
                    addEq(b % tz);
                } else {
                    addEq(a % QLatin1Char('-'));
                    addEq(b);
                    addEq(tz);
                }
                // Persons times projection area over limiting intensity times width: 50 persons of
                // 0.1 m² at 10 m/min through 1 m need 50 · 0.1 / (10 · 1) = 0.5 min.
                if (vrSk) {
                    ARtf += congestionHeading;
                    addEq(congestionFormula % lud % mul % plch % QLatin1Char(';') % qPred %
                          QStringLiteral("\\'b7") % sh % QStringLiteral(") = ") % num(row.tsk) %
                          QStringLiteral(" мин."));
                }
                ARtf += timeHeading;
                // Travel time plus delay: 10 m at 20 m/min with a delay of 0.3 min gives 10 / 20 +
                // 0.3 = 0.8 min.
                addEq(delayTimeFormula % l % QLatin1Char(';') % speed % QStringLiteral(")+") % num(row.tz) %
                      QStringLiteral(" = ") % num(row.t) % QStringLiteral(" мин."));
            }
            addText(QStringLiteral("Общее время от начала эвакуации ") % num(row.tob) %
                    QStringLiteral(" мин.\\par\\par"));
        }
        // After each flow the text may be handed on, so ARtf can hold only the latest part while
        // the body is being written; nothing above may rely on finding earlier text in it.
        FlushLarge(ARtf);
    }
    return true;
}
