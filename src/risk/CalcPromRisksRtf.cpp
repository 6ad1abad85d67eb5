// Report texts of the industrial method: the fire frequency, the probability D of effective
// protection with the contribution of each system, and the whole report with the table of
// calculation points.
#include "base/UtoRTF.h"
#include "base/UtoRTFRisks.h"
#include "base/u_Errors.h"
#include "base/u_RtfEq.h"
#include "risk/CalcPromRisks.h"
#include "risk/RisksCommon.h"
#include "risk/uGeneralProject.h"

#include <QFile>

// Named so that the helpers of the two risk texts do not meet in one unity batch.
namespace prom_text {

const QString kTab = QStringLiteral("\t");
const QString kQuote = QStringLiteral("\"");
// Longest line of the per-square-metre sum before it is cut.
constexpr int kSumLineLength = 75;

// AText goes in as RTF, not plain text: callers put \par, \cell and groups in it, so strings that
// come from the project pass through RtfEscape first. The other arguments are control words
// without their leading backslash, which may be chained, as in "qc\i\b".
QString Par(const QString &AText, const QString &AAlign = QString(), const QString &AFont = QString(),
            const QString &ASize = QString())
{
    return RisksRtfParagraph(AText, AAlign, AFont, ASize);
}

// The common body paragraph.
QString T(const QString &AText)
{
    // Adds both the leading tab and the closing \par, so callers pass the bare sentence. Text
    // handed to Par directly has to bring its own.
    return Par(kTab + AText + QStringLiteral("\\par"));
}

QString EqIn(const QString &AFormula, const QString &AAlign = QString())
{
    return RisksRtfEqInline(AFormula, AAlign);
}

QString EqPar(const QString &AFormula, const QString &AAlign = QString(), const QString &AFont = QString(),
              const QString &ASize = QString())
{
    return RisksRtfEqParagraph(AFormula, AAlign, AFont, ASize);
}

QString EqField(const QString &AFormula)
{
    return RisksRtfEqField(AFormula);
}

QString Sub(const QString &AText)
{
    return RisksRtfEqSub(AText);
}

QString Exp(long double AValue)
{
    return FloatToRtfExp(QString(), AValue);
}

// Six cells 1000 twips each; three cells share 9000 twips (3000 each), which keeps the table on the
// page (three cells 9000 twips each would be 47 cm wide).
QString Row(int ACells)
{
    // ACells must equal the number of \cell marks in the paragraph written just before, since the
    // two together form one table row. A count other than 6 gets the 3000 twip width, so a table
    // with a new number of columns needs its own width here.
    return RisksRtfTableRow(ACells, 10, ACells == 6 ? 1000 : 3000);
}

// Value of a "name=value" line, 0 when it does not read as a number.
long double LineNumber(const QString &AText)
{
    // The callers test the result with "> 0", so an empty, unreadable, zero or negative value
    // drops the line in the same way.
    return StrToFloatDefAnySep(AText, 0);
}

// A formula picture from the program's resources as an RTF picture group with the given head.
QString FormulaPict(const char *AResource, const QString &AHead, const QString &ATail = QStringLiteral("}"))
{
    // The file bytes are written as hexadecimal digits, the form in which an RTF \pict group takes
    // binary data. AHead must end with a space: a PNG starts with 89504E47, and without the
    // delimiter "\pichgoal750" would swallow the first digits into its parameter. ATail must close
    // as many groups as AHead opened, one by default.
    QFile file(QString::fromLatin1(AResource));
    // The exception leaves through the text builder that asked for the picture, so no report with
    // a gap in place of a formula is produced.
    if (!file.open(QIODevice::ReadOnly))
        throw EQvError(QStringLiteral("Не найден рисунок формулы %1.").arg(QString::fromLatin1(AResource)));
    return AHead + QString::fromLatin1(file.readAll().toHex().toUpper()) + ATail;
}

QString QCalcLineName(const QString &ALine)
{
    // Cuts at the first '=': "Hall=120" gives the name "Hall" here and the value "120" in
    // QCalcLineValue. A line without '=' is all name.
    const qsizetype eq = ALine.indexOf(QLatin1Char('='));
    return eq >= 0 ? ALine.left(eq) : ALine;
}

QString QCalcLineValue(const QString &ALine)
{
    const qsizetype eq = ALine.indexOf(QLatin1Char('='));
    // A line without '=' has an empty value, which LineNumber turns into 0, so QCalcRtf leaves it
    // out.
    return eq >= 0 ? ALine.mid(eq + 1) : QString();
}

// An EQ field of a letter with a lowered index, as the reliability texts write it.
QString IndexedField(const QString &ALetter, const QString &AIndex)
{
    // Four backslashes in the source are two in the RTF, which a reader takes as one literal
    // backslash; that is how the \s\do6 switch reaches the EQ instruction instead of being read as
    // RTF control words. AIndex follows "\f1" with no space, so it must not begin with a digit:
    // "2" would turn the font number into 12. The closing braces match the index group and the
    // four groups opened before ALetter.
    return QStringLiteral("{\\pard\\qj\\i{\\field{\\*\\fldinst{\\fs24\\f1\\insrsid1 EQ ") + ALetter +
           QStringLiteral("\\\\s\\\\do6({\\pard\\qj\\i\\fs18\\f1") + AIndex + QStringLiteral("})}}}}");
}

QString SymbolField(const char *ACode)
{
    // ACode is put into the instruction as text, so it is passed as a string such as "0x6C" and
    // not as a number. It is a character position in the Symbol font.
    return QStringLiteral("{\\field{\\*\\fldinst SYMBOL ") + QString::fromLatin1(ACode) +
           QStringLiteral(" \\\\f \"Symbol\" \\\\s fs24}}");
}

} // namespace prom_text

// The head opens two groups, the outer one for \dn14, hence the double closing brace. \dn counts
// half-points, so the picture is lowered by 7 points to sit level with the text around it.
QString FormulaPictQd()
{
    using namespace prom_text;
    // Drawn as PNG at the display size of a metafile picture.
    return FormulaPict(":/risk/FormulaQd.png",
                       QStringLiteral("{\\dn14 {\\pict\\pngblip\\picw3775\\pich706\\picwgoal2140\\pichgoal400"
                                      "\\picscalex110\\picscaley108 "),
                       QStringLiteral("}}"));
}

QString FormulaPictDi()
{
    using namespace prom_text;
    // The head opens the \pict group alone, so the default single closing brace is enough.
    return FormulaPict(":/risk/FormulaDi.png",
                       QStringLiteral("{\\pict\\pngblip\\picw3836\\pich1323\\picwgoal2175\\pichgoal750 "));
}

QString FormulaPictDij()
{
    using namespace prom_text;
    return FormulaPict(":/risk/FormulaDij.png",
                       QStringLiteral("{\\pict\\pngblip\\picw4233\\pich1323\\picwgoal2400\\pichgoal750 "));
}

// The lowering goes with the size: 2160 twips are 108 points, at 95 percent about 103, and \dn102
// moves the picture down 51 points, half its height, so its middle lies near the text line. A
// change of height or scale needs a new \dn value.
QString FormulaPictPeProm()
{
    using namespace prom_text;
    return FormulaPict(
        ":/risk/FormulaPeProm.png",
        QStringLiteral("{\\dn102 {\\pict\\pngblip\\picw8537\\pich3810\\picwgoal4840\\pichgoal2160"
                       "\\picscalex95\\picscaley95 "),
        QStringLiteral("}}"));
}

// \shppict carries the \* mark, which lets a reader that does not know the word skip the group. It
// wraps \pict, so the tail closes two groups.
QString FormulaPictSeries()
{
    using namespace prom_text;
    return FormulaPict(
        ":/risk/FormulaSeries.png",
        QStringLiteral("{\\*\\shppict{\\pict\\pngblip\\picw8945\\pich1720\\picwgoal5071\\pichgoal975"
                       "\\picscalex100\\picscaley100 "),
        QStringLiteral("}}"));
}

QString FormulaPictParallel()
{
    using namespace prom_text;
    return FormulaPict(
        ":/risk/FormulaParallel.png",
        QStringLiteral("{\\*\\shppict{\\pict\\pngblip\\picw8230\\pich1429\\picwgoal4666\\pichgoal810"
                       "\\picscalex100\\picscaley100 "),
        QStringLiteral("}}"));
}

// Fixed text with no project data. FireProtectionRtf inserts it ahead of the device table of each
// system whose probability was calculated, so it appears once per such system. It gives the two
// rules that ReliabilityTableRtf then writes with symbols: a product of working probabilities for
// blocks in series, a product of failure probabilities for blocks in parallel.
QString ReliabilityIntroRtf()
{
    using namespace prom_text;
    const QString a = QStringLiteral("qj\\i");
    const QString f = QStringLiteral("f1");
    const QString sz = QStringLiteral("fs24");
    QString s =
        Par(kTab + QStringLiteral("Руководствуясь ГОСТ Р 27.403-2009 «Надежность в технике. Планы испытаний "
                                  "для контроля вероятности безотказной работы» и показателями надежности "
                                  "приборов, которые приводят их изготовители, рассчитаем вероятность "
                                  "безотказной работы системы.\\par"),
            a, f, sz);
    // The first symbol has its field written out in full, with the same group structure as
    // IndexedField.
    s += Par(kTab + QStringLiteral("Вероятность безотказной работы системы ") +
                 QStringLiteral(
                     "{\\pard\\qj\\i{\\field{\\*\\fldinst{\\fs24\\f1\\insrsid1 EQ Р\\\\s\\\\do6({\\pard\\qj"
                     "\\i\\fs18\\f1с})}}}}") +
                 QStringLiteral(
                     ", состоящей из последовательно соединенных (с точки зрения надежности) блоков, равна "
                     "произведению вероятностей безотказной  работы отдельных блоков ") +
                 IndexedField(QStringLiteral("P"), QStringLiteral("i ")) + QStringLiteral(":\\par"),
             a, f, sz);
    s += FormulaPictSeries() + Par(QStringLiteral("\\par"), QStringLiteral("qc"));
    s += Par(kTab +
                 QStringLiteral(
                     "Если элементы соединены параллельно, то вероятность безотказной работы определяется "
                     "через вероятности отказов ") +
                 IndexedField(QStringLiteral("Q"), QStringLiteral("c")) +
                 QStringLiteral(" следующим образом:\\par"),
             a, f, sz);
    s += FormulaPictParallel() + Par(QStringLiteral("\\par"), QStringLiteral("qc"));
    s += Par(kTab + QStringLiteral("где ") + IndexedField(QStringLiteral("Q"), QStringLiteral("c")) +
                 QStringLiteral(" – вероятность отказа системы; \\par"),
             a, f, sz);
    s += Par(kTab + IndexedField(QStringLiteral("q"), QStringLiteral("i")) +
                 QStringLiteral(" – вероятности отказа блоков (P = 1 – Q или q = 1 – P, по правилу полной "
                                "вероятности событий P + q = 1);\\par"),
             a, f, sz);
    s += Par(kTab + SymbolField("0x6C") + QStringLiteral(" и ") + SymbolField("0x77") +
                 QStringLiteral(
                     " – интенсивность отказов элементов и параметр потока отказов элементов, входящих в "
                     "блок.\\par"),
             a, f, sz);
    s += Par(kTab + QStringLiteral(
                        "Эти показатели получают либо по испытаниям, либо по результатам эксплуатации. Для "
                        "оценки надежности установок пожарной автоматики применяются следующие показатели: "
                        "коэффициент готовности, коэффициент оперативной готовности и вероятность "
                        "безотказной работы. Дополнительными показателями могут быть любые другие в "
                        "зависимости от особенностей применения УПА.\\par"),
             a, f, sz);
    return s;
}

// Writes the device rows and then the formula with its result. AValue is printed as given and not
// worked out from the rows, so it must belong to the same table. AType 0 prints the plain product
// and 1 prints one minus the product of failures; with another value the formula line is left out.
QString ReliabilityTableRtf(const TDeviceTable &ATable, std::uint8_t ACount, std::uint8_t AType,
                            const QString &AName, int ANumber, long double AValue)
{
    using namespace prom_text;
    const QString a = QStringLiteral("qj\\i");
    const QString f = QStringLiteral("f1");
    const QString sz = QStringLiteral("fs24");
    QString s = Par(QStringLiteral("Вероятность безотказной работы системы определим для ") + AName +
                        QStringLiteral(" объекта\\par"),
                    a, f, sz);
    s += Par(
        QStringLiteral("Можно предложить следующие показатели вероятности безотказной работы (согласно ") +
            kQuote + QStringLiteral("Руководству по эксплуатации и паспортам приборов)\\par"),
        a, f, sz);
    s += QStringLiteral("\\par");
    s += Par(QStringLiteral("Название прибора\\cell Наработка на отказ, час\\cell Вероятность безотказной "
                            "работы\\cell\\p"),
             QStringLiteral("qc\\b")) +
         Row(3);
    // ACount is a stored number, so it goes through ClampDeviceCount before it serves as the row
    // bound for ATable.Cell.
    const int count = ClampDeviceCount(ACount);
    for (int row = 0; row < count; ++row) {
        // A row counts as filled in when its probability text is not empty. Empty rows are passed
        // over, not treated as the end of the table, so later rows still print.
        if (ATable.Cell(TDeviceTable::colProbability, row).isEmpty())
            continue;
        s += Par(QStringLiteral("{") + RtfEscape(ATable.Cell(TDeviceTable::colName, row)) +
                     QStringLiteral("}\\cell{") + RtfEscape(ATable.Cell(TDeviceTable::colMtbf, row)) +
                     QStringLiteral("}\\cell{") + RtfEscape(ATable.Cell(TDeviceTable::colProbability, row)) +
                     QStringLiteral("}\\cell"),
                 QStringLiteral("qc")) +
             Row(3);
    }
    s += QStringLiteral("\\par");
    s += Par(QStringLiteral("Таким образом, вероятность эффективной работы ") + AName +
                 QStringLiteral(" составит:\\par"),
             a, f, sz);
    // Stops in the middle of the field: four groups, the index group and a bracket are still open,
    // and the tail chosen by AType closes them. The space after "\f1" is needed because a number
    // follows; without it index 2 would be read as font 12.
    const QString head =
        QStringLiteral("{\\pard\\qj\\i{\\field{\\*\\fldinst{\\fs24\\f1\\insrsid1 EQ D\\\\s\\\\do3({\\pard"
                       "\\qj\\i\\fs18\\f1 ") +
        QString::number(ANumber);
    const QString value = FloatToStrDigits(8, AValue);
    if (AType == 0)
        s +=
            Par(head +
                    QStringLiteral(
                        "}) = {\\pard\\qj\\b\\fs28\\f1П} P\\\\s\\\\do3({\\pard\\qj\\i\\fs18\\f1pk}) = }}}}") +
                    value,
                QStringLiteral("qc\\i\\b"));
    else if (AType == 1)
        s += Par(head +
                     QStringLiteral(
                         "}) =1 - {\\pard\\qj\\b\\fs28\\f1П}(1- P\\\\s\\\\do3({\\pard\\qj\\i\\fs18\\f1pk}) ) "
                         "= }}}}") +
                     value,
                 QStringLiteral("qc\\i\\b"));
    return s;
}

// QCalcRtf returns a fragment without a document frame because ExportReptoRTF embeds it too; the
// header and end are added here. RtfAddEqFieldResults runs once, over the joined document.
QString TPromZdanie::QCalcRtfFull() const
{
    using namespace prom_text;
    return RtfAddEqFieldResults(RisksRtfHeader() + QCalcRtf() + RisksRtfEnd());
}

// The three blocks after the opening text are separate tests, not alternatives, and each depends
// on which of FFreqK, FFreqA and FFreqB are set. The printed result is the stored FFreq, so the
// frequency must be calculated before the text is built.
QString TPromZdanie::QCalcRtf() const
{
    using namespace prom_text;
    const QString a = QStringLiteral("qj");
    const QString f = QStringLiteral("f1");
    const QString sz = QStringLiteral("fs24");
    const QString eqAlign = QStringLiteral("qc\\i");
    const QString manual =
        QStringLiteral("Пособие по определению расчетных величин пожарного риска для производственных "
                       "объектов");
    QString s;
    // This text ends in "is equal to", so the formula has to follow it directly.
    if (CalcType == ctpr2_Metoda34) {
        s += Par(kTab + QStringLiteral(
                            "Так как выбран общий наиболее опасный сценарий пожара, то при расчете  риска в "
                            "обозначениях опустим индексы, отвечающие за номера сценариев.\\par"));
        s += Par(kTab + QStringLiteral(
                            "При этом расчетная частота возникновения пожара принимается равной суммарной "
                            "частоте реализации всех возможных в здании сценариев возникновения пожара и "
                            "равна\\par"));
    }
    if (FFreqK > 0) {
        // The sum takes its areas from QCalcStringsForrgFireFrequency1, while the list below it
        // takes names from ValueListEditor. Both look up the frequency by category through
        // QualityFrequency.
        s += QCalcRtfExt1(QCalcStringsForrgFireFrequency1) + RisksRtfEmptyLine();
        // Line i belongs to fire-load category i + 1; there are none beyond the table.
        const int count = std::min(static_cast<int>(ValueListEditor.size()), kMaxQualityId);
        for (int i = 0; i < count; ++i) {
            const QString &line = ValueListEditor[i];
            if (!(LineNumber(QCalcLineValue(line)) > 0))
                continue;
            s += Par(kTab + QStringLiteral("- для объекта:") + kQuote + RtfEscape(QCalcLineName(line)) +
                         kQuote + QStringLiteral(" = площадь·") + EqField(Exp(QualityFrequency(i + 1))) +
                         QStringLiteral(" \\par"),
                     a, f, sz);
        }
    }
    // Both the factor and the exponent must be set, as the formula is factor times area to the
    // power of the exponent. With a factor of 0.002, an area of 100 and an exponent of 0.5 it
    // shows 0.002·100^0.5, which is 0.02; the figure after the equals sign is FFreq.
    if (FFreqA > 0 && FFreqB > 0) {
        const QString b = FloatToStr(static_cast<double>(FFreqB));
        s += EqPar(QStringLiteral("Q= ") + Exp(FFreqA) + QStringLiteral("·") + RtfEscape(FFireFreqArea) +
                       QStringLiteral("\\\\s\\\\up6(") + b + QStringLiteral(")=") + Exp(FFreq),
                   eqAlign, f, sz);
        s += Par(
            QStringLiteral("(согласно статистическим данным, указанным в ") + kQuote + manual + kQuote +
                QStringLiteral(", частота возникновения пожара для здания (помещения) типа ") + kQuote +
                RtfEscape(rgRoomTypeStr) + kQuote + QStringLiteral(" = ") +
                EqField(Exp(FFreqA) + QStringLiteral("· площадь \\\\s\\\\up6(") + b + QStringLiteral(")")) +
                QStringLiteral(") \\par"),
            a, f, sz);
    }
    // Holds when both are 0. Neither block above has written anything then, and the frequency is
    // stated without a derivation. The comparison is exact, so it relies on unused values being
    // set to the same number and not merely to close ones.
    if (FFreqA == FFreqK) {
        s += EqPar(QStringLiteral("Q = ") + Exp(FFreq), eqAlign, f, sz);
        s += Par(
            QStringLiteral("(согласно статистическим данным, указанным в ") + kQuote + manual + kQuote +
                QStringLiteral(" от 2016г., частота возникновения пожара для рассматриваемого здания  = ") +
                Exp(FFreq) + QStringLiteral(" ) \\par"),
            a, f, sz);
    }
    return s;
}

// Each pair holds an area as text and its fire-load category. The terms are joined into one string
// with '*' as a cut mark, and the string is then split into one equation paragraph per piece. No
// term may contain '*' itself, or it would be cut there.
QString TPromZdanie::QCalcRtfExt1(const QList<QPair<QString, int>> &AStrings) const
{
    using namespace prom_text;
    QString text;
    int counter = 1;
    for (const auto &line : AStrings) {
        if (!(LineNumber(line.first) > 0))
            continue;
        // The separator and the mark are placed just before a further term, so neither can trail
        // the last one, and a line that is cut ends with " + ".
        if (!text.isEmpty()) {
            text += QStringLiteral(" + ");
            // The limit grows with each cut because text holds the whole sum. With terms of 30
            // characters the length is 99 after the third separator, above 75, so the first cut
            // falls there; the next comes after the fifth term, at 166 against a limit of 150. The
            // length counts RTF markup as well, so it is not the printed width.
            if (text.size() > kSumLineLength * counter) {
                text += QLatin1Char('*');
                ++counter;
            }
        }
        text += RtfEscape(line.first) + QStringLiteral("·") + Exp(QualityFrequency(line.second));
    }
    const QString align = QStringLiteral("qc\\i");
    const QString f = QStringLiteral("f1");
    const QString sz = QStringLiteral("fs24");
    const QString total = QStringLiteral(" = ") + Exp(FFreq);
    if (text.size() <= kSumLineLength)
        return EqPar(QStringLiteral("Q= ") + text + total, align, f, sz);
    const QStringList pieces = text.split(QLatin1Char('*'));
    // A sum can be over the limit and still have no mark, because the last term is not followed by
    // a test: two terms of 40 characters reach 43 at the separator and 83 at the end.
    if (pieces.size() == 1)
        return EqPar(QStringLiteral("Q= ") + pieces.first() + total, align, f, sz);
    QString s = EqPar(QStringLiteral("Q= ") + pieces.first(), align, f, sz);
    // Middle pieces carry neither "Q=" nor the result. With two pieces the loop does not run; with
    // three it writes piece 1.
    for (qsizetype i = 1; i + 1 < pieces.size(); ++i)
        s += EqPar(pieces[i], align, f, sz);
    return s + EqPar(pieces.last() + total, align, f, sz);
}

// Makes a document of its own from the list of systems and the explanation of D. ExportReptoRTF
// takes FireProtectionRtf as well but writes its own text about D, so a change in ProbabilityDRtf
// does not reach the full report.
QString TPromZdanie::CommonBuildingRtfFull() const
{
    using namespace prom_text;
    return RtfAddEqFieldResults(RisksRtfHeader() + FireProtectionRtf() + ProbabilityDRtf() + RisksRtfEnd());
}

// The calculation type decides the indices: room and scenario in the first case, room alone when
// the most dangerous scenario is used. With another type just the closing paragraph is written.
QString TPromZdanie::ProbabilityDRtf() const
{
    using namespace prom_text;
    QString s;
    if (CalcType == ctpr1_RoomCountEqualScenarioCount) {
        s += T(QStringLiteral("Вероятность ") +
               EqIn(QStringLiteral("D") + Sub(QStringLiteral("i j")), QStringLiteral("qj\\i")) +
               QStringLiteral(
                   " эффективной работы технических средств по обеспечению пожарной безопасности i-го "
                   "помещения при реализации j-го сценария пожара определяется по формуле:"));
        s += FormulaPictDij() + Par(QStringLiteral(", \\par"), QStringLiteral("qc"));
        s += T(QStringLiteral("где K - число технических средств противопожарной защиты;"));
        s += T(EqIn(QStringLiteral("D") + Sub(QStringLiteral("i j k")), QStringLiteral("qj\\i")) +
               QStringLiteral(
                   " - вероятность эффективного срабатывания (выполнения задачи) k-го технического средства "
                   "при j-ом сценарии пожара для i-го помещения здания."));
    } else if (CalcType == ctpr2_Metoda34) {
        s += T(QStringLiteral(
                   "Так как согласно п. 34 выбран наиболее опасный сценарий пожара, то индекс j, отвечающий "
                   "за номер сценария, опустим. ") +
               QStringLiteral("Таким образом, ") +
               EqIn(QStringLiteral("D") + Sub(QStringLiteral("i")), QStringLiteral("qj\\i")) +
               QStringLiteral(
                   " - вероятность эффективной работы технических решений противопожарной защиты i-го "
                   "помещения."));
        s += FormulaPictDi() + Par(QStringLiteral(". \\par"), QStringLiteral("qc"));
    }
    s += T(QStringLiteral(
        "Для зальных помещений с очагом пожара не допускается учитывать наличие в этом помещении АУПС и "
        "СОУЭ. В таких случаях для данного помещения вероятность эффективного срабатывания систем АПС "
        "и СОУЭ принимается равным 0. Согласно методики допускается использование автоматических "
        "установок пожарной сигнализации в сочетании с СОУЭ."));
    return s;
}

// Lists the systems that are present, numbered without gaps. A method above 0 means the system is
// present. The stated k counts the same five methods that are numbered below, so with the alarm,
// smoke protection and planning solutions present k is 3 and the items run 1, 2, 3.
QString TPromZdanie::FireProtectionRtf() const
{
    using namespace prom_text;
    const int methods[] = {FrgAps, FrgSoue, FrgAupt, FrgPdz, FrgOpr};
    int present = 0;
    for (const int method : methods)
        present += method > 0 ? 1 : 0;
    QString s =
        Par(EqIn(QStringLiteral("D") + Sub(QStringLiteral("k")), QStringLiteral("qj\\i")) +
            QStringLiteral(" - вероятность эффективного срабатывания (выполнения задачи) k-го технического "
                           "средства. В нашем случае ") +
            EqIn(QStringLiteral("k = ") + QString::number(present), QStringLiteral("qj\\i")) +
            QStringLiteral(".\\par"));

    struct TSystem {
        // 1 is full compliance, 2 is non-compliance, 3 is a calculated probability with the device
        // table below, and 4 is full compliance followed by the user's comment.
        int Method;
        long double Probability;
        // Points at a member of the building, like Table, so the entry is good just for the
        // duration of this call.
        const QString *Comment;
        const TDeviceTable *Table;
        std::uint8_t Count;
        // True selects the one-minus-product formula, as it is passed on as AType 1. It is filled
        // from the members whose names end in Serial, so read their values by this effect and not
        // by the name.
        bool Parallel;
        // Starts with the closing bracket because the item number is put in front of it. These are
        // narrow UTF-8 literals, hence the fromUtf8 calls at the point of use.
        const char *Opening;
        const char *ValueLine;
        const char *Name;
    };
    // The order of the entries sets the numbering in the report. The planning solutions are left
    // out and handled after the loop, since their method codes mean something else.
    const TSystem systems[] = {
        {FrgAps, FRaps, &ApsComment, &ArAPSTable, ArAPSStrCount, APSSerial,
         ") Объект обеспечен автоматической установкой пожарной сигнализации. ",
         " Эффективность работы установки АПС равна ", "АПС"},
        {FrgSoue, FRsoue, &SoueComment, &ArSOUETable, ArSOUEStrCount, SOUESerial,
         ") Объект обеспечен системой оповещения и управления эвакуацией людей при пожаре. ",
         " Эффективность работы установки СОУЭ равна ", "СОУЭ"},
        {FrgAupt, FRaupt, &AuptComment, &ArAUPTTable, ArAUPTStrCount, AUPTSerial,
         ") Объект обеспечен автоматической установкой пожаротушения. ",
         " Эффективность работы установки АУПТ равна ", "АУПТ"},
        {FrgPdz, FRpdz, &PdzComment, &ArSPDZTable, ArSPDZStrCount, SPDZSerial,
         ") Объект обеспечен системой противодымной защиты. ", " Эффективность работы установки СПДЗ равна ",
         "СПДЗ"},
    };
    int number = 1;
    for (const TSystem &system : systems) {
        if (system.Method <= 0)
            continue;
        QString text = QString::number(number) + QString::fromUtf8(system.Opening);
        if (system.Method == 1 || system.Method == 3 || system.Method == 4)
            text +=
                QStringLiteral("Система в полном объеме соответствует требованиям нормативных документов по "
                               "пожарной опасности при проектировании, монтаже и эксплуатации.");
        else if (system.Method == 2)
            text += QStringLiteral(
                "Система не соответствует требованиям нормативных документов по пожарной опасности "
                "при проектировании, монтаже и эксплуатации.");
        text += QString::fromUtf8(system.ValueLine) + Exp(system.Probability);
        if (system.Method == 3)
            text += QStringLiteral(" - согласно расчетам, приведенным ниже");
        text += QStringLiteral(". ");
        // The comment is free text from the project, so it is escaped; a brace or backslash in it
        // would otherwise break the RTF groups.
        if (system.Method == 4)
            text += RtfEscape(*system.Comment);
        s += T(text);
        // The same number goes to the table as the index of D, so the formula can be matched with
        // its item in the list.
        if (system.Method == 3)
            s += ReliabilityIntroRtf() +
                 ReliabilityTableRtf(*system.Table, system.Count, system.Parallel ? 1 : 0,
                                     QString::fromUtf8(system.Name), number, system.Probability);
        // Advances for present systems alone; the absent ones left the loop body earlier. After
        // the loop it holds the number for the planning solutions.
        ++number;
    }
    if (FrgOpr > 0) {
        QString text =
            QString::number(number) +
            QStringLiteral(") На объекте применены объемно-планировочные и конструктивные решения (ОПР), "
                           "обеспечивающие ограничение распространения пожара в безопасную зону (при "
                           "организации эвакуации в безопасную зону). ") +
            QStringLiteral(" Эффективность работы данного технического средства равна ") + Exp(FRopr) +
            QStringLiteral(". ");
        // Here 2 means that a comment follows, while in the table above the same code means
        // non-compliance.
        if (FrgOpr == 2)
            text += RtfEscape(OprComment);
        s += T(text);
    }
    return s;
}

// Builds the heading and one row per calculation point. The heading and the point rows each carry
// six \cell marks to match Row(6), so a new column has to be added in both texts and in Row.
QString TPromZdanie::CalcPointTableRtf() const
{
    using namespace prom_text;
    QString s = Par(QStringLiteral("Точка, в который произведен расчет\\cell Фактическое время эвакуации ") +
                        EqField(QStringLiteral("t") + Sub(QStringLiteral("р")) + QStringLiteral(",")) +
                        QStringLiteral(" мин.\\cell ") + QStringLiteral("Время блокировки ") +
                        EqField(QStringLiteral("t") + Sub(QStringLiteral("бл")) + QStringLiteral(",")) +
                        QStringLiteral(" мин.\\cell ") + QStringLiteral("Время  начала эвакуации ") +
                        EqField(QStringLiteral("t") + Sub(QStringLiteral("н.э.")) + QStringLiteral(",")) +
                        QStringLiteral(" мин.\\cell ") + QStringLiteral("Выполнение условия           ") +
                        EqField(QStringLiteral("t") + Sub(QStringLiteral("р")) + QStringLiteral(" + t") +
                                Sub(QStringLiteral("н.э.")) + QStringLiteral(" <= 0,8 · t") +
                                Sub(QStringLiteral("блij"))) +
                        QStringLiteral("\\cell ") +
                        QStringLiteral("Вероятность эвакуации по эвакуационным путям P{\\sub Э.П.}\\cell"),
                    QStringLiteral("qc\\b")) +
                Row(6);
    // Without a list the heading row is still returned, so the report keeps its structure.
    if (CalcPointList == nullptr)
        return s;
    for (const auto &item : *CalcPointList) {
        // The asterisk refers to the footnote that ExportReptoRTF prints after the table. Both
        // depend on IsHall(), so a marked point does not appear without its explanation.
        const QString mark = item->Checked && IsHall() ? QStringLiteral("*") : QString();
        // A time that was not calculated is said so, and the point is not judged.
        const bool known = item->IsTimesCalculated();
        // Needs both times, while the two time cells are tested one by one. A point with a known
        // evacuation time and no blocking time shows the first, and "not calculated" for the
        // blocking time, the condition and the probability.
        const QString condition = !known                ? NotCalculatedText()
                                  : item->IsCondition() ? QStringLiteral("Выполнено")
                                                        : QStringLiteral("Не выполнено");
        const QString evac =
            item->IsEvacTimeCalculated() ? FloatToStrRounded(-3, item->EvacTimeMin()) : NotCalculatedText();
        const QString block =
            item->IsBlockTimeCalculated() ? FloatToStrRounded(-3, item->BlockTimeMin()) : NotCalculatedText();
        s += Par(RtfEscape(item->CalcPointName()) + QStringLiteral("\\cell ") + evac +
                     QStringLiteral("\\cell ") + block + QStringLiteral("\\cell ") +
                     FloatToStrRounded(-2, item->StartEvacTimeMin()) + mark + QStringLiteral("\\cell ") +
                     condition + QStringLiteral("\\cell ") +
                     (known ? FloatToStrRounded(-4, item->Pep) : NotCalculatedText()) +
                     QStringLiteral("\\cell\\p"),
                 QStringLiteral("qc\\i")) +
             Row(6);
    }
    return s;
}

// Prints results that are already stored (FFreq, FD, FPep, FPdv and the points), so the
// calculation must have finished first. The text grows in a local string and reaches FRtfReport in
// the last statement; if a builder throws, for instance over a missing picture, the unfinished
// text is lost and the member keeps the placeholder.
void TPromZdanie::ExportReptoRTF()
{
    using namespace prom_text;
    // An interrupted build leaves this placeholder behind.
    FRtfReport = QStringLiteral("Отчет упал в процессе построения...");
    const QString f = QStringLiteral("f1");
    const QString sz = QStringLiteral("fs24");
    const QString eq = QStringLiteral("qj\\i");
    // These three are pieces of an EQ instruction, because Sub yields a field switch. They have to
    // be wrapped by EqIn or EqField and would show as raw switches in plain text.
    const QString pe = QStringLiteral("P") + Sub(QStringLiteral("Э"));
    const QString pep = QStringLiteral("P") + Sub(QStringLiteral("Э.П."));
    const QString pdv = QStringLiteral("P") + Sub(QStringLiteral("Д.В."));

    QString s = RisksRtfHeader();
    s += Par(QStringLiteral("Расчет величин пожарного риска.\\par\\par"), QStringLiteral("qc\\i\\b"), f,
             QStringLiteral("fs28"));
    s += QCalcRtf();
    s += T(QStringLiteral(
        "Величина индивидуального риска для работника объекта при его нахождении на территории "
        "объекта определяется по формуле:"));
    s += Par(EqIn(QStringLiteral("R = P · q"), eq) + QStringLiteral(", где") + QStringLiteral("\\par"),
             QStringLiteral("qc\\i"));
    s += T(QStringLiteral("q- вероятность присутствия работника в помещении;"));
    s += T(QStringLiteral("P - величина потенциального риска."));
    s += T(QStringLiteral("Величина потенциального риска ") +
           EqIn(QStringLiteral("P = Q · Q") + Sub(QStringLiteral("d")), eq));
    s += T(QStringLiteral("Q - частота возникновения пожара (вычислена выше)"));
    s += T(EqIn(QStringLiteral("Q") + Sub(QStringLiteral("d")), eq) +
           QStringLiteral(" - условная вероятность поражения человека."));
    s += FormulaPictQd() + Par(QStringLiteral(","), QStringLiteral("qc")) + RisksRtfEmptyLine();
    s += Par(QStringLiteral(
                 "где D - вероятность эффективной работы технических решений противопожарной защиты. ") +
                 QStringLiteral("\\par"),
             QStringLiteral("qj"), f, sz);
    s += FormulaPictDij() + Par(QStringLiteral(",\\par"), QStringLiteral("qc"), f, sz);
    s += Par(QStringLiteral("где  К - число технических средств противопожарной защиты;") +
                 QStringLiteral("\\par"),
             QStringLiteral("qj"), f, sz);

    // Collects the factors of the product with the numbers filled in. With 0.8 for alarm and for
    // warning and 0.9 for extinguishing it becomes 1 - (1 - 0.8·0.8)·(1 - 0.9), which is 1 -
    // 0.36·0.1 = 0.964.
    QString d;
    // Puts the multiplication sign in front of a factor unless it is the first, so a missing
    // system leaves no stray sign.
    const auto factor = [&d](const QString &AFactor) {
        if (!d.isEmpty())
            d += QStringLiteral(" · ");
        d += AFactor;
    };
    // Alarm and warning form one joint factor and count just as a pair: if one of them is absent
    // the factor is left out, though FireProtectionRtf still lists the other. It comes first, so
    // it needs no separator.
    if (FrgAps > 0 && FrgSoue > 0)
        d += QStringLiteral("( 1 - ") + Exp(FRaps) + QStringLiteral(" · ") + Exp(FRsoue) +
             QStringLiteral(" )");
    if (FrgAupt > 0)
        factor(QStringLiteral("( 1 - ") + Exp(FRaupt) + QStringLiteral(" )"));
    if (FrgPdz > 0)
        factor(QStringLiteral(" ( 1 - ") + Exp(FRpdz) + QStringLiteral(" )"));
    if (FrgOpr > 0)
        factor(QStringLiteral(" ( 1 - ") + Exp(FRopr) + QStringLiteral(" )"));
    // Added after the factors are known, so that a building without a factor does not get a
    // dangling "1 - ".
    if (!d.isEmpty())
        d = QStringLiteral("1 - ") + d;
    // FD is the stored result and is not recomputed from the factors. The conditions above must
    // therefore follow the rule by which FD was calculated, or the two sides of the equation will
    // disagree.
    s += T(QStringLiteral("Таким образом, ") +
           EqField(QStringLiteral("D = ") + d + QStringLiteral(" = ") + Exp(FD)));
    s += FireProtectionRtf();
    s += RisksRtfEmptyLine();

    s += T(EqIn(pe, eq) + QStringLiteral(" - вероятность эвакуации людей"));
    s += T(EqIn(pe, eq) + QStringLiteral(" - определяется по формуле:"));
    // The formula is shown in symbols; its values come in the lines below. For example 0.9 and
    // 0.001 give 1 - 0.1·0.999 = 0.9001.
    s += Par(EqField(pe + QStringLiteral(" = 1 - ( 1 - ") + pep + QStringLiteral(") · ( 1 - ") + pdv +
                     QStringLiteral(") ")) +
                 QStringLiteral("\\par"),
             QStringLiteral("qc\\b"));
    s += RisksRtfEmptyLine();
    s += T(QStringLiteral("где ") + EqIn(pep, eq) + QStringLiteral(" - вероятность эвакуации людей"));
    s += T(EqIn(pdv, eq) + QStringLiteral(" - вероятность выхода из здания людей"));
    s += T(EqIn(pdv, eq) + QStringLiteral(" = ") + FloatToStrDigits(12, FPdv));
    s += T(QStringLiteral("Вероятность эвакуации по эвакуационным путям ") + EqIn(pep, eq) +
           QStringLiteral(" определяется по формуле:"));
    s += FormulaPictPeProm() + Par(QStringLiteral(",\\par"), QStringLiteral("qc")) + RisksRtfEmptyLine();
    // The sentence ends with "because:", so the table of points must come right after it.
    s += Par(kTab + QStringLiteral("В нашем случае: ") + EqIn(pep, eq) + QStringLiteral(" = ") + Exp(FPep) +
                 QStringLiteral(", так как:\\par"),
             QStringLiteral("qj"));
    s += CalcPointTableRtf();
    // The note depends on the hall alone, so it is printed even when no point in the table carries
    // the mark.
    if (IsHall())
        s += T(QStringLiteral("* Время начала эвакуации из зального помещения с очагом пожара"));
    s += RisksRtfEmptyLine();
    s += RisksRtfEnd();
    // RtfAddEqFieldResults gets the complete document once, so the fields from all the fragments
    // are handled together. This assignment replaces the placeholder and has to stay last.
    FRtfReport = RtfAddEqFieldResults(s);
}
