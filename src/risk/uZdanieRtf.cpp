// Explanation text of the public-building risk. The numbers are computed by SendPar; the text
// walks the reader through them with every formula and the values put into it.
#include "base/UtoRTF.h"
#include "base/UtoRTFRisks.h"
#include "base/u_RtfEq.h"
#include "risk/CalcPromRisks.h"
#include "risk/uGeneralProject.h"
#include "risk/uZdanie.h"

// Named so that the helpers of the two risk texts do not meet in one unity batch.
namespace zdanie_text {

const QString kTab = QStringLiteral("\t");
const QString kQuote = QStringLiteral("\"");
// "≤" and "≥" with "?" for readers without Unicode.
const QString kLessEqual = QStringLiteral(" \\u8804\\'3f ");
const QString kGreaterEqual = QStringLiteral(" \\u8805\\'3f ");

// AText is RTF source, not plain text: callers write \par themselves where the paragraph is to
// end, and leave it out to join pieces on one line. Free text has to pass RtfEscape first, as the
// scenario name and the caveat do.
QString Par(const QString &AText, const QString &AAlign = QString(), const QString &AFont = QString(),
            const QString &ASize = QString())
{
    return RisksRtfParagraph(AText, AAlign, AFont, ASize);
}

// Places a formula within the running line; the caller ends the line with a Par that holds \par or
// with an empty line. The formula is written for a Word EQ field: \\b( ) draws brackets and
// \\f(a;b) a fraction, with the backslash doubled because RTF would otherwise take \b as its own
// command for bold.
QString EqIn(const QString &AFormula, const QString &AAlign = QString())
{
    return RisksRtfEqInline(AFormula, AAlign);
}

// For a formula that is a paragraph of its own: the callers add no \par after it, as they do after
// EqIn.
QString EqPar(const QString &AFormula, const QString &AAlign = QString())
{
    return RisksRtfEqParagraph(AFormula, AAlign);
}

// A plain subscript. TZdanieText has a member of the same name that also adds the scenario number;
// the free one serves symbols such as t, which are printed without it.
QString Sub(const QString &AText)
{
    return RisksRtfEqSub(AText);
}

QString D3(long double AValue)
{
    return FloatToStrDigits(3, AValue);
}

QString D4(long double AValue)
{
    return FloatToStrDigits(4, AValue);
}

// Used for the final risk alone, which can be so small that D4 would show nothing of it: 2.6e-7 to
// four decimals is 0.
QString Exp(long double AValue)
{
    return FloatToRtfExp(QString(), AValue);
}

// Capital sigma in the Greek font, for the subscripts of the person counts.
QString Sigma()
{
    return Par(QStringLiteral("\\u931\\'3f"), QStringLiteral("ql"), QStringLiteral("f84"),
               QStringLiteral("fs20"));
}

// The values the text prints, formatted once.
struct TZdanieText {
    // The texts are taken from AZdanie's fields as they stand, so the results are right only after
    // SendPar has stored them. The scenario name is escaped here once; the blocks below insert it
    // as it is, and a second RtfEscape would escape its backslashes again. The frequency gets ten
    // digits, as four would lose a small one.
    explicit TZdanieText(const TZdanie &AZdanie)
        : Z(AZdanie), n(QString::number(AZdanie.FNomScen)), name(RtfEscape(AZdanie.NameScen())),
          qp(FloatToStrDigits(10, AZdanie.FQp)), rap(D4(AZdanie.FRap)), kfps(D4(AZdanie.getKfps())),
          kf(D4(AZdanie.getKf())), kev(D4(AZdanie.getKev())), tf(D4(AZdanie.FTf)),
          // Times in minutes carry three decimals, as the report's result tables print them.
          tr(D3(AZdanie.FTr)), tne(D3(AZdanie.FTne)), tbl(D3(AZdanie.FTbl)), tsk(D3(AZdanie.FTsk)),
          robn(D4(AZdanie.FRobn)), rsoue(D4(AZdanie.FRsoue)), rpdz(D4(AZdanie.FRpdz)),
          area(D4(AZdanie.FFireRoomAr)), kpz(D4(AZdanie.FRpz)), psp(D4(AZdanie.FPsp)), pe(D4(AZdanie.FRe)),
          rpr(D3(AZdanie.FRpr))
    {
    }

    // A subscript with the scenario number: "name,n".
    QString Sub(const char *AName) const
    {
        // Qualified because the unqualified name would find this member and not the free function.
        // For scenario 2, "э" becomes the subscript "э,2".
        return zdanie_text::Sub(QString::fromUtf8(AName) + QLatin1Char(',') + n);
    }

    // A reference, not a copy: this object must not outlive the TZdanie it was made from.
    // Comparisons go through Z, since the texts beside it are already rounded.
    const TZdanie &Z;
    const QString n, name, qp, rap, kfps, kf, kev, tf, tr, tne, tbl, tsk, robn, rsoue, rpdz, area, kpz, psp,
        pe, rpr;
};

// The heading, with the scenario name when asked for.
QString Caption(const TZdanieText &v, bool AShowScenarioName)
{
    QString s;
    QString caption = QStringLiteral("Расчет индивидуального пожарного риска");
    if (AShowScenarioName)
        caption += QStringLiteral(" для ") + kQuote + v.name + kQuote;
    s += Par(caption + QStringLiteral(".\\par"), QStringLiteral("qc\\b"), QStringLiteral("f1"),
             QStringLiteral("fs24"));
    return s;
}

// Ф1.1, Ф1.3, Ф1.4: the protection coefficient K_п.з.
QString CountedProtection(const TZdanieText &v)
{
    QString s;
    // The block goes from the formula in symbols to the meaning and value of each coefficient and
    // ends with the same formula in numbers. It repeats by hand what CalcKpz computes, so the two
    // have to be changed together.
    s +=
        Par(kTab +
            QStringLiteral("Рассчитаем коэффициент, учитывающий соответствие системы противопожарной защиты, "
                           "направленной на обеспечение безопасной эвакуации людей при пожаре, требованиям "
                           "нормативных документов по пожарной безопасности, ") +
            EqIn(QStringLiteral("K") + v.Sub("п.з") + QStringLiteral(":"), QStringLiteral("b")) +
            QStringLiteral("\\par"));
    s += EqIn(QStringLiteral("K") + v.Sub("п.з") + QStringLiteral(" = 1 - \\\\b(1 - K") + v.Sub("обн") +
                  QStringLiteral(" · K") + v.Sub("соуэ") + QStringLiteral(") · \\\\b(1 - K") + v.Sub("обн") +
                  QStringLiteral(" · K") + v.Sub("пдз") + QStringLiteral(")"),
              QStringLiteral("qc")) +
         Par(QStringLiteral(", где \\par"), QStringLiteral("qc"));
    s += EqIn(QStringLiteral("K") + v.Sub("обн") + QStringLiteral(" = ") + v.robn, QStringLiteral("ql")) +
         Par(QStringLiteral(
                 " - коэффициент, учитывающий соответствие системы пожарной сигнализации требованиям "
                 "нормативных документов по пожарной безопасности;\\par"),
             QStringLiteral("qj"));
    s += EqIn(QStringLiteral("K") + v.Sub("соуэ") + QStringLiteral(" = ") + v.rsoue, QStringLiteral("ql")) +
         Par(QStringLiteral(" - коэффициент, учитывающий соответствие системы оповещения людей о пожаре и "
                            "управления эвакуацией людей требованиям нормативных документов по пожарной "
                            "безопасности;\\par"),
             QStringLiteral("qj"));
    s += EqIn(QStringLiteral("K") + v.Sub("пдз") + QStringLiteral(" = ") + v.rpdz, QStringLiteral("ql")) +
         Par(QStringLiteral(
                 "  - коэффициент, учитывающий соответствие системы противодымной защиты требованиям "
                 "нормативных документов по пожарной безопасности.\\par"),
             QStringLiteral("qj"));
    s += EqIn(QStringLiteral("K") + v.Sub("п.з") + QStringLiteral(" = 1 - \\\\b(1 - ") + v.robn +
                  QStringLiteral(" · ") + v.rsoue + QStringLiteral(") · \\\\b(1 - ") + v.robn +
                  QStringLiteral(" · ") + v.rpdz + QStringLiteral(") = "),
              QStringLiteral("qc")) +
         Par(v.kpz + QStringLiteral("\\par"), QStringLiteral("qc\\b"));
    return s;
}

// Ф1.1, Ф1.3, Ф1.4: the rescue probability P_сп.
QString CountedRescue(const TZdanieText &v)
{
    QString s;
    // Prints what CalcPsp computes, with the factors in the order of its arguments, so a change
    // there must reach both the symbolic and the numeric line here.
    s += Par(kTab + QStringLiteral("Рассчитаем вероятность спасения людей, ") +
             EqIn(QStringLiteral("P") + v.Sub("сп") + QStringLiteral(":"), QStringLiteral("b")) +
             QStringLiteral("\\par"));
    s += EqIn(QStringLiteral("P") + v.Sub("сп") + QStringLiteral(" = 1 - (1 - K") + v.Sub("п.з") +
                  QStringLiteral(") · (1 - K") + v.Sub("фпс") + QStringLiteral(") · (1 - K") + v.Sub("ф") +
                  QStringLiteral(") · (1 - K") + v.Sub("эв") + QStringLiteral(")"),
              QStringLiteral("qc")) +
         Par(QStringLiteral(", где \\par"), QStringLiteral("qc"));
    s += EqIn(QStringLiteral("K") + v.Sub("п.з") + QStringLiteral(" = ") + v.kpz, QStringLiteral("ql")) +
         Par(QStringLiteral(" - коэффициент, учитывающий соответствие системы противопожарной защиты, "
                            "направленной на обеспечение безопасной эвакуации людей при пожаре, требованиям "
                            "нормативных документов по пожарной безопасности,\\par"),
             QStringLiteral("qj"));
    // 0.95 when dislocation is set, else 0; a coefficient of 0 leaves a factor of 1 in the product
    // and so does not change the probability.
    s += EqIn(QStringLiteral("K") + v.Sub("фпс") + QStringLiteral(" = ") + v.kfps, QStringLiteral("ql")) +
         Par(QStringLiteral(
                 " - коэффициент, учитывающий дислокацию подразделений пожарной охраны на территории "
                 "поселений и городских округов,\\par"),
             QStringLiteral("qj"));
    // From getKf: 0.75 for bcF1_4 without further conditions, for bcF1_1 only with sredstvapoj and
    // for bcF1_3 only with avarvih; otherwise 0.
    s += EqIn(QStringLiteral("K") + v.Sub("ф") + QStringLiteral(" = ") + v.kf, QStringLiteral("ql")) +
         Par(QStringLiteral(
             " - коэффициент, учитывающий класс функциональной пожарной опасности здания,\\par"));
    s +=
        EqIn(QStringLiteral("K") + v.Sub("эв") + QStringLiteral(" = ") + v.kev, QStringLiteral("ql")) +
        Par(QStringLiteral(" - коэффициент, учитывающий соответствие путей эвакуации требованиям нормативных "
                           "документов по пожарной безопасности\\par"));
    // With 0.8704, 0.95, 0 and 0.8 the product is 0.1296 * 0.05 * 1 * 0.2, and the line ends in
    // 0.9987, the four-decimal form of 0.998704.
    s += EqIn(QStringLiteral("P") + v.Sub("сп") + QStringLiteral(" = 1 - (1 - ") + v.kpz +
                  QStringLiteral(") · (1 - ") + v.kfps + QStringLiteral(") · (1 - ") + v.kf +
                  QStringLiteral(") · (1 - ") + v.kev + QStringLiteral(") = "),
              QStringLiteral("qc")) +
         Par(v.psp + QStringLiteral("\\par"), QStringLiteral("qc\\b"));
    return s;
}

// Ф1.1, Ф1.3, Ф1.4: the risk Q_в.
QString CountedResult(const TZdanieText &v)
{
    const TZdanie &z = v.Z;
    QString s;
    s += Par(kTab + QStringLiteral("Расчетная величина индивидуального пожарного риска в зданиях класса "
                                   "функциональной пожарной опасности Ф1.1, Ф1.3, Ф1.4 рассчитывается по "
                                   "формуле:\\par"));
    // The rescue probability counts only for the share that was not evacuated: with P_э = 0.9 and
    // P_сп = 0.5 the bracket is 1 - (0.9 + 0.1 * 0.5) = 0.05.
    s += EqIn(QStringLiteral("Q") + v.Sub("в") + QStringLiteral(" = Q") + v.Sub("п") +
                  QStringLiteral(" · [1 - (P") + v.Sub("э") + QStringLiteral(" + (1 - P") + v.Sub("э") +
                  QStringLiteral(") · P") + v.Sub("сп") + QStringLiteral(")]"),
              QStringLiteral("qc")) +
         Par(QStringLiteral(", где\\par"), QStringLiteral("qc"));
    s += Par(EqIn(QStringLiteral("Q") + v.Sub("п") + QStringLiteral(" = ") + v.qp) +
             QStringLiteral(" - частота возникновения пожара в здании в течение года,\\par"));
    s += Par(EqIn(QStringLiteral("P") + v.Sub("э") + QStringLiteral(" = ") + v.pe) +
             QStringLiteral(" - вероятность эвакуации людей,\\par"));
    s += Par(EqIn(QStringLiteral("P") + v.Sub("сп") + QStringLiteral(" = ") + v.psp) +
             QStringLiteral(" - вероятность спасения людей.\\par"));
    s += Par(kTab + QStringLiteral("Таким образом, расчетная величина индивидуального пожарного риска для ") +
             kQuote + v.name + kQuote + QStringLiteral(" составляет:\\par"));
    // FQv was computed from unrounded values, so redoing the sum with the printed ones can give a
    // slightly different figure: P_сп = 0.998704 is shown as 0.9987, which turns 1 - P_сп from
    // 0.001296 into 0.0013.
    s += EqPar(QStringLiteral("Q") + v.Sub("в") + QStringLiteral(" = ") + v.qp + QStringLiteral(" · [1 - (") +
                   v.pe + QStringLiteral(" + (1 - ") + v.pe + QStringLiteral(") · ") + v.psp +
                   QStringLiteral(")] = ") + Exp(z.FQv),
               QStringLiteral("qc\\b"));
    return s;
}

// The time-based formula of Q_в, the fire frequency and K_ап.
QString TimeFormula(const TZdanieText &v)
{
    const TZdanie &z = v.Z;
    QString s;
    s += Par(kTab + QStringLiteral(
                        "Расчетная величина индивидуального пожарного риска рассчитывается по формуле:\\par"),
             QStringLiteral("qj"));
    // The factors multiply, so a K_ап, P_э or K_пз of 1 brings the risk to 0, and a presence
    // probability of 0 does the same. SendPar computes this product from the fields.
    s += EqIn(QStringLiteral("Q") + v.Sub("в") + QStringLiteral(" = Q") + v.Sub("п") +
                  QStringLiteral(" · \\\\b(1 - K") + v.Sub("ап") + QStringLiteral(") · P") + v.Sub("пр") +
                  QStringLiteral(" · \\\\b(1 - P") + v.Sub("э") + QStringLiteral(") · \\\\b(1 - K") +
                  v.Sub("пз") + QStringLiteral(")"),
              QStringLiteral("qc")) +
         Par(QStringLiteral(", где \\par"), QStringLiteral("qc"));
    // The source of the frequency is the one the user chose, as the report's own paragraph says.
    s += Par(EqIn(QStringLiteral("Q") + v.Sub("п") + QStringLiteral(" = ") + v.qp) +
             (z.RadioGroup1 == 0
                  ? QStringLiteral(" - частота возникновения пожара в здании в течение года, определяется на "
                                   "основании статистических данных.\\par")
                  : QStringLiteral(" - частота возникновения пожара в здании в течение года, принята при "
                                   "отсутствии статистической информации.\\par")));
    s +=
        Par(EqIn(QStringLiteral("K") + v.Sub("ап") + QStringLiteral(" = ") + v.rap) +
            QStringLiteral(" - коэффициент, учитывающий соответствие установок автоматического пожаротушения "
                           "требованиям нормативных документов по пожарной безопасности.\\par"));
    return s;
}

// The presence probability P_пр.
QString TimePresence(const TZdanieText &v)
{
    QString s;
    s +=
        Par(kTab + QStringLiteral("Вероятность присутствия людей в здании определяется из соотношения:\\par"),
            QStringLiteral("qj"));
    // The symbol t takes the free Sub and so has no scenario number, while P gets one from v.Sub.
    s += EqIn(QStringLiteral("P") + v.Sub("пр") + QStringLiteral(" = t") + Sub(QStringLiteral("функц")) +
                  QStringLiteral(" / 24"),
              QStringLiteral("qc"));
    s += Par(QStringLiteral(", где \\par"), QStringLiteral("qc"));
    s += Par(EqIn(QStringLiteral("t") + Sub(QStringLiteral("функц")) + QStringLiteral(" = ") + v.tf +
                  QStringLiteral(" ч.")) +
             QStringLiteral("  - время нахождения людей в здании.\\par"));
    // 10 hours give 0.417 here: the presence probability is printed to three decimals, though FQv
    // was computed with the full value.
    s += EqIn(QStringLiteral("P") + v.Sub("пр") + QStringLiteral(" = ") + v.tf + QStringLiteral(" / 24 = ") +
                  v.rpr,
              QStringLiteral("qj"));
    s += RisksRtfEmptyLine();
    return s;
}

// The times that give P_э, with the start time of the fire room.
QString TimeEvacuationTimes(const TZdanieText &v)
{
    const TZdanie &z = v.Z;
    QString s;
    s += Par(EqIn(QStringLiteral("P") + v.Sub("э")) +
             QStringLiteral("  - вероятность эвакуации людей из здания.\\par"));
    s += Par(EqIn(QStringLiteral("t") + Sub(QStringLiteral("р")) + QStringLiteral(" = ") + v.tr) +
             QStringLiteral(" мин - расчетное время эвакуации людей.\\par"));
    s += Par(
        EqIn(QStringLiteral("t") + Sub(QStringLiteral("нэ")) + QStringLiteral(" = ") + v.tne) +
        QStringLiteral(" мин - время начала эвакуации (интервал времени от возникновения пожара до начала "
                       "эвакуации людей).\\par"));
    // The formula stands only for the start time it gave (both as printed, to three decimals): a
    // shorter start time of the scenario is the one the risk took, and the formula's seconds would
    // not lead to it.
    const long double formulaMin = RiskRoundTo(FireRoomFormulaStartEvacTime(z.FFireRoomAr) / 60.0L, -3);
    // Take an area of 200: the formula gives 7 s or 0.11667 min, rounded 0.117. A start time of
    // 0.117 counts as equal and goes to the formula below; one of 0.05 is stated here as accepted.
    // Without rounding, 0.11667 and 0.117 would differ and the formula would not be shown even
    // where it was used.
    if (z.IsOchag && !RiskSameValue(formulaMin, RiskRoundTo(z.FTne, -3))) {
        s += Par(kTab + QStringLiteral("Время начала эвакуации из помещения с очагом пожара, площадью ") +
                     v.area + QStringLiteral(" кв.м, принято равным ") + v.tne + QStringLiteral(" мин.\\par"),
                 QStringLiteral("qj"));
    } else if (z.IsOchag) {
        // Without IsOchag neither this paragraph nor the one above is printed.
        s += Par(kTab + QStringLiteral("Время начала эвакуации из помещения с очагом пожара, площадью ") +
                     v.area + QStringLiteral(" кв.м, определено по формуле:\\par"),
                 QStringLiteral("qj"));
        // The seconds come from FireRoomFormulaSecondsText and the minutes from FTne. The test
        // above has made sure that the two agree to three decimals, so the chain of equals signs
        // holds: 5 + 0.01 * 200 = 7 s = 0.117 min.
        s += EqIn(kTab + QStringLiteral("t") + Sub(QStringLiteral("нэ")) +
                      QStringLiteral(" = 5 + 0,01 · F = 5 + 0,01 · ") + v.area + QStringLiteral(" = ") +
                      FireRoomFormulaSecondsText(z.FFireRoomAr) + QStringLiteral(" с = ") + v.tne +
                      QStringLiteral(" мин."),
                  QStringLiteral("qc")) +
             Par(QStringLiteral("\\par"), QStringLiteral("qc"));
    }
    s += Par(
        EqIn(QStringLiteral("t") + Sub(QStringLiteral("бл")) + QStringLiteral(" = ") + v.tbl) +
        QStringLiteral(" мин - время от начала пожара до блокирования эвакуационных путей в результате "
                       "распространения на них ОФП, имеющих предельно допустимые для людей значения (время "
                       "блокирования путей эвакуации).\\par"));
    s += Par(EqIn(QStringLiteral("t") + Sub(QStringLiteral("ск")) + QStringLiteral(" = ") + v.tsk) +
             QStringLiteral(" мин - время существования скопления людей на участках пути.\\par"));
    return s;
}

// P_э by its three cases (as CalcProbabilityOfEvacuation), with the reasoning under a
// caption.
QString TimeEvacuationProbability(const TZdanieText &v, bool AShowCaption)
{
    const TZdanie &z = v.Z;
    QString s;
    // The case is chosen from the unrounded fields. With FTbl = 5 the threshold x is 4. FTr = 3
    // and FTne = 2 make trne 5, so 3 < 4 < 5 and P_э = 0.999 * (4 - 3) / 2 = 0.4995. FTr = 2 and
    // FTne = 1 make trne 3, which x reaches, so P_э = 0.999. FTr = 4.5 lies above x, and P_э is 0.
    const long double x = 0.8L * z.FTbl;
    const long double trne = static_cast<long double>(z.FTr) + z.FTne;
    const QString tp = QStringLiteral("t") + Sub(QStringLiteral("p"));
    const QString tbls = QStringLiteral("t") + Sub(QStringLiteral("бл"));
    const QString tnes = QStringLiteral("t") + Sub(QStringLiteral("нэ"));
    const QString tsks = QStringLiteral("t") + Sub(QStringLiteral("ск"));
    // Both comparisons of x are strict: at x = trne the next branch takes over. FTsk of exactly 6
    // is still allowed. An x between FTr and trne also implies FTne above 0, so the fraction
    // printed here never divides by zero.
    if (x > z.FTr && x < trne && z.FTsk <= 6) {
        s +=
            Par(kTab + QStringLiteral("Вероятность эвакуации вычисляется по следующей формуле и равна:\\par"),
                QStringLiteral("qj"));
        // The \\f switch puts the difference over t_нэ. Its two parts are separated by a
        // semicolon, since the comma is the decimal mark in 0,8.
        s += EqIn(QStringLiteral("P") + v.Sub("э") + QStringLiteral(" = 0,999 · \\\\f( \\\\b(0,8 · ") + tbls +
                      QStringLiteral(" - ") + tp + QStringLiteral(");") + tnes +
                      QStringLiteral(") = 0,999 · \\\\f( \\\\b(0,8 · ") + v.tbl + QStringLiteral(" - ") +
                      v.tr + QStringLiteral(");") + v.tne + QStringLiteral(") = "),
                  QStringLiteral("qc"));
        // Printed from FRe, not computed here, so the figure is the one FQv was calculated with.
        s += Par(v.pe + QStringLiteral(", \\par "), QStringLiteral("qc"));
        if (AShowCaption) {
            s += Par(QStringLiteral("так как выполняются следующие условия:\\par "), QStringLiteral("qj"));
            s += EqIn(tp + QStringLiteral(" < 0,8 · ") + tbls + QStringLiteral(" < \\\\b(") + tp +
                          QStringLiteral(" + ") + tnes + QStringLiteral(") "),
                      QStringLiteral("ql"));
            s += EqIn(QStringLiteral(" и ") + tsks + QStringLiteral(" = ") + v.tsk +
                          QStringLiteral(" мин. (") + tsks + kLessEqual + QStringLiteral("6 мин. )"),
                      QStringLiteral("ql"));
            s += Par(QStringLiteral("; \\par "), QStringLiteral("ql"));
            // The condition is shown twice in numbers: here with the times themselves, in the next
            // line with x and the sum worked out.
            s += EqPar(v.tr + QStringLiteral(" мин. < 0,8· ") + v.tbl + QStringLiteral(" мин. < (") + v.tr +
                           QStringLiteral(" мин. +") + v.tne + QStringLiteral(" мин.)"),
                       QStringLiteral("ql"));
            s += EqPar(v.tr + QStringLiteral(" мин. < ") + D4(x) + QStringLiteral(" мин. < ") + D4(trne) +
                           QStringLiteral(" мин."),
                       QStringLiteral("ql"));
        }
    } else if (x >= trne && z.FTsk <= 6) {
        s += Par(kTab + QStringLiteral("Вероятность эвакуации равна:\\par"), QStringLiteral("qj"));
        s += EqIn(QStringLiteral("P") + v.Sub("э") + QStringLiteral(" = "), QStringLiteral("qc"));
        // The constant stands here and not v.pe. The branch conditions must therefore stay the
        // same as in CalcProbabilityOfEvacuation, or the text would name another probability than
        // the one used for FQv.
        s += Par(D4(0.999L) + QStringLiteral(", \\par "), QStringLiteral("qc"));
        if (AShowCaption) {
            s += Par(QStringLiteral("так как выполняются следующие условия:\\par "), QStringLiteral("qj"));
            s += EqIn(QStringLiteral("0,8 · ") + tbls + kGreaterEqual + QStringLiteral("\\\\b(") + tp +
                          QStringLiteral(" + ") + tnes + QStringLiteral(") "),
                      QStringLiteral("ql"));
            s += EqIn(QStringLiteral(" и ") + tsks + QStringLiteral(" = ") + v.tsk +
                          QStringLiteral(" мин. (") + tsks + kLessEqual + QStringLiteral("6 мин. );"),
                      QStringLiteral("ql"));
            s += Par(QStringLiteral(" \\par "), QStringLiteral("ql"));
            s += EqPar(QStringLiteral("0,8 · ") + v.tbl + QStringLiteral(" мин.") + kGreaterEqual +
                           QStringLiteral("(") + v.tr + QStringLiteral(" мин. + ") + v.tne +
                           QStringLiteral(" мин.)"),
                       QStringLiteral("ql"));
            // x may equal the sum, and then 4 > 4 would be printed: with FTbl = 5, FTr = 2 and
            // FTne = 2 both sides are 4 and the sign becomes =. RiskSameValue does the test
            // because 0.8 has no exact binary form.
            const QString relation =
                RiskSameValue(x, trne) ? QStringLiteral(" мин. = ") : QStringLiteral(" мин. > ");
            s += EqPar(D4(x) + relation + D4(trne) + QStringLiteral(" мин."), QStringLiteral("ql"));
        }
    } else {
        // What is left is FTsk above 6, whatever the other times are, or an x that does not exceed
        // FTr.
        s += Par(kTab + QStringLiteral("Вероятность эвакуации равна:\\par"), QStringLiteral("qj"));
        s += EqIn(QStringLiteral("P") + v.Sub("э") + QStringLiteral(" = "), QStringLiteral("qc"));
        s += Par(D4(0) + QStringLiteral(", \\par "), QStringLiteral("qc"));
        if (AShowCaption) {
            if (z.FTsk > 6) {
                s += Par(QStringLiteral("так время блокирования путей > 6 мин. и составляет ") + v.tsk +
                             QStringLiteral(" мин. "),
                         QStringLiteral("ql"));
            } else {
                s += Par(QStringLiteral("так как: \\par "), QStringLiteral("ql"));
                s += EqIn(QStringLiteral("0,8 · ") + tbls + QStringLiteral(" < ") + tp + QStringLiteral(" "),
                          QStringLiteral("ql"));
                s += Par(QStringLiteral("; \\par "), QStringLiteral("ql"));
                s += EqIn(QStringLiteral("0,8 · ") + v.tbl + QStringLiteral(" мин. < ") + v.tr +
                              QStringLiteral(" мин."),
                          QStringLiteral("ql"));
                s += Par(QStringLiteral("; \\par "), QStringLiteral("ql"));
                s += EqIn(D4(x) + QStringLiteral(" мин. < ") + v.tr + QStringLiteral(" мин."),
                          QStringLiteral("ql"));
                s += RisksRtfEmptyLine();
            }
        }
    }
    return s;
}

// The protection coefficient K_пз.
QString TimeProtection(const TZdanieText &v)
{
    QString s;
    // The same coefficient as in CountedProtection, with the subscript пз in place of п.з,
    // matching TimeFormula. Both blocks print FRpz, so a change of CalcKpz touches the two of
    // them.
    s += Par(kTab + QStringLiteral(
                        "Коэффициент, учитывающий соответствие системы противопожарной защиты, направленной "
                        "на обеспечение безопасной эвакуации людей при пожаре, требованиям нормативных "
                        "документов по пожарной безопасности, рассчитывается по формуле:\\par"),
             QStringLiteral("qj"));
    s += EqIn(QStringLiteral("K") + v.Sub("пз") + QStringLiteral(" = 1 - \\\\b(1 - K") + v.Sub("обн") +
                  QStringLiteral(" · K") + v.Sub("соуэ") + QStringLiteral(") · \\\\b(1 - K") + v.Sub("обн") +
                  QStringLiteral(" · K") + v.Sub("пдз") + QStringLiteral(")"),
              QStringLiteral("qc")) +
         Par(QStringLiteral(", где \\par"), QStringLiteral("qc"));
    s += Par(
        EqIn(QStringLiteral("K") + v.Sub("обн") + QStringLiteral(" = ") + v.robn) +
        QStringLiteral("  - коэффициент, учитывающий соответствие системы пожарной сигнализации требованиям "
                       "нормативных документов по пожарной безопасности;\\par"));
    s += Par(EqIn(QStringLiteral("K") + v.Sub("соуэ") + QStringLiteral(" = ") + v.rsoue) +
             QStringLiteral(
                 "  - коэффициент, учитывающий соответствие системы оповещения людей о пожаре и управления "
                 "эвакуацией людей требованиям нормативных документов по пожарной безопасности;\\par"));
    s += Par(
        EqIn(QStringLiteral("K") + v.Sub("пдз") + QStringLiteral(" = ") + v.rpdz) +
        QStringLiteral("  - коэффициент, учитывающий соответствие системы противодымной защиты требованиям "
                       "нормативных документов по пожарной безопасности.\\par"));
    s += Par(kTab +
                 QStringLiteral("Вероятность эффективной работы системы противопожарной защиты равна:\\par"),
             QStringLiteral("qj"));
    // EqPar ends the paragraph, so unlike in CountedProtection the result is part of the formula
    // itself and needs no Par after it.
    s += EqPar(QStringLiteral("K") + v.Sub("пз") + QStringLiteral(" = 1 - (1 - ") + v.robn +
                   QStringLiteral(" · ") + v.rsoue + QStringLiteral(") · (1 - ") + v.robn +
                   QStringLiteral(" · ") + v.rpdz + QStringLiteral(") = ") + v.kpz,
               QStringLiteral("qc"));
    return s;
}

// The risk Q_в.
QString TimeResult(const TZdanieText &v)
{
    const TZdanie &z = v.Z;
    QString s;
    s += Par(kTab + QStringLiteral("Таким образом, расчетная величина индивидуального пожарного риска для ") +
             kQuote + v.name + kQuote + QStringLiteral(" составляет:\\par"));
    // The factors stand in the order of the formula in TimeFormula. With Q_п = 0.04, K_ап = 0.9,
    // P_пр = 0.5, P_э = 0.999 and K_пз = 0.8704 the product is 0.04 * 0.1 * 0.5 * 0.001 * 0.1296 =
    // 2.592e-7, which is why the result goes through Exp.
    s += EqPar(QStringLiteral("Q") + v.Sub("в") + QStringLiteral(" = ") + v.qp + QStringLiteral(" · (1 - ") +
                   v.rap + QStringLiteral(") · ") + v.rpr + QStringLiteral(" · (1 - ") + v.pe +
                   QStringLiteral(") · (1 - ") + v.kpz + QStringLiteral(") = ") + Exp(z.FQv),
               QStringLiteral("qc\\b"));
    return s;
}

} // namespace zdanie_text

bool TZdanie::PeReport(QString &ARtf) const
{
    using namespace zdanie_text;
    // Cleared before the class test, so a caller that ignores the returned flag still gets no
    // leftover text.
    ARtf.clear();
    if (!IsClassF11F13F14(FClass))
        return false;
    const QString n = QString::number(FNomScen);
    const QString ne = D4(FNe);
    const QString nneev = D4(FNneev);
    ARtf = Par(kTab + QStringLiteral("Рассчитаем вероятность эвакуации, "), QStringLiteral("ql")) +
           EqIn(QStringLiteral("P") + Sub(QStringLiteral("э,") + n) + QStringLiteral(":"),
                QStringLiteral("ql\\b")) +
           RisksRtfEmptyLine();
    // The subscript of the total is nested: the Sigma fragment, a comma and the scenario number go
    // into one Sub. The fraction has the evacuated people before the semicolon and all people
    // after it.
    ARtf += EqIn(QStringLiteral("P") + Sub(QStringLiteral("э,") + n) + QStringLiteral(" = \\\\f(N") +
                     Sub(Sigma() + QStringLiteral(",") + n) + QStringLiteral(" - N") +
                     Sub(QStringLiteral("неэв,") + n) + QStringLiteral(";N") +
                     Sub(Sigma() + QStringLiteral(",") + n) + QStringLiteral(") · 0,999"),
                 QStringLiteral("qc")) +
            Par(QStringLiteral(", где \\par"), QStringLiteral("qc"));
    ARtf += EqIn(QStringLiteral("N") + Sub(Sigma() + QStringLiteral(",") + n) + QStringLiteral(" = ") + ne,
                 QStringLiteral("ql")) +
            Par(QStringLiteral(" - общее количество людей, эвакуирующихся в рассматриваемом сценарии,"),
                QStringLiteral("ql")) +
            RisksRtfEmptyLine();
    ARtf += EqIn(QStringLiteral("N") + Sub(QStringLiteral("неэв,") + n) + QStringLiteral(" = ") + nneev,
                 QStringLiteral("ql")) +
            Par(QStringLiteral(" - количество неэвакуировавшихся людей"), QStringLiteral("ql")) +
            RisksRtfEmptyLine();
    // FRe is printed as SendPar stored it, so the call makes sense only after SendPar. For 100
    // people with 5 left the fraction is 95 over 100 and FRe is 0.94905.
    ARtf +=
        EqIn(QStringLiteral("P") + Sub(QStringLiteral("э,") + n) + QStringLiteral(" = \\\\f(") + ne +
                 QStringLiteral(" - ") + nneev + QStringLiteral(";") + ne + QStringLiteral(") · 0,999 = "),
             QStringLiteral("qc")) +
        Par(D4(FRe) + QStringLiteral("\\par"), QStringLiteral("qc\\b"));
    return true;
}

QString TZdanie::CaveatText() const
{
    // An empty caveat yields no paragraph at all, so the report does not end in a blank one.
    if (FRiskCaveat.isEmpty())
        return QString();
    // Escaped because the caveat is plain text set by the caller; the tab and \par around it are
    // RTF and stay outside RtfEscape.
    return zdanie_text::Par(zdanie_text::kTab + RtfEscape(FRiskCaveat) + QStringLiteral("\\par"),
                            QStringLiteral("qj\\b"));
}

// Changes nothing in the object and computes no risk, so the same numbers can be printed again
// with or without the caption. AShowCaption also decides whether TimeEvacuationProbability gives
// its reasons.
QString TZdanie::BuildRtfReport(bool AShowCaption, bool AShowScenarioName) const
{
    using namespace zdanie_text;
    const TZdanieText v(*this);
    QString s = RisksRtfHeader();
    if (AShowCaption)
        s += Caption(v, AShowScenarioName);
    // The same test as in SendPar, and it has to stay so: SendPar sets FPsp only on the one path
    // and FRpr only on the other, so a wrong pairing would print values left from before.
    if (IsClassF11F13F14(FClass)) {
        QString peText;
        PeReport(peText);
        s += peText + CountedProtection(v) + CountedRescue(v) + CountedResult(v);
    } else {
        s += TimeFormula(v) + TimePresence(v) + TimeEvacuationTimes(v) +
             TimeEvacuationProbability(v, AShowCaption) + TimeProtection(v) + TimeResult(v);
    }
    // The caveat is added after the branch and so closes both kinds of report.
    // RtfAddEqFieldResults runs on the complete text, header and end included.
    return RtfAddEqFieldResults(s + CaveatText() + RisksRtfEnd());
}
