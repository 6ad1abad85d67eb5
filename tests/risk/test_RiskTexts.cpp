// RTF explanation texts of both risk methods: the exact pieces that carry the numbers, the
// variants chosen by the inputs, escaping of user text, and documents that a word processor
// opens (balanced groups, conversion to PDF).
#include "base/UtoRTF.h"
#include "base/UtoRTFRisks.h"
#include "base/u_Errors.h"
#include "base/u_RtfEq.h"
#include "common/TestHelpers.h"
#include "risk/CalcPromRisks.h"
#include "risk/uGeneralProject.h"
#include "risk/uZdanie.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The worked example of the time-based formula: Q_в = 1.5562368E-4.
TZdanie WorkedExample(TBuildingClass AClass = bcF2)
{
    // These figures put 0.8 · FTbl = 2.4 min between FTr = 2 and FTr + FTne = 3, so the evacuation
    // probability is the interpolated 0.999 · (2.4 - 2) / 1 = 0.3996. A test that changes FTbl or
    // FTsk leaves this band and must expect another text.
    TZdanie z;
    z.FClass = AClass;
    z.FNomScen = 1;
    z.SetNameScen(QStringLiteral("Пожар в зале"));
    z.FQp = 0.04;
    // 12 hours of 24 give the presence factor 0.5.
    z.FTf = 12;
    z.FTr = 2;
    z.FTne = 1;
    z.FTbl = 3;
    // One minute of crowding stays below the 6-minute limit beyond which the evacuation
    // probability is taken as zero.
    z.FTsk = 1;
    z.FRap = 0.9;
    // Three equal efficiencies make both factors 1 - 0.8 · 0.8 = 0.36, hence 1 - 0.36 · 0.36 =
    // 0.8704. Equal values cannot show a mix-up of the systems, which
    // ProtectionCoefficientsEachInTheirOwnSlot covers with three different ones.
    z.FRobn = 0.8;
    z.FRsoue = 0.8;
    z.FRpdz = 0.8;
    return z;
}

// Takes the object by reference because SendPar leaves its text in it and RtfReport reads that
// text back. The tests read Qv() after this call, and call it again once they have changed a
// field.
QString Report(TZdanie &AZdanie, bool AShowCaption = true, bool AShowScenarioName = true)
{
    AZdanie.SendPar(AShowCaption, AShowScenarioName);
    return AZdanie.RtfReport();
}

// A macro rather than a function, so that a failure is reported at the line of the calling test.
// The piece is expanded twice, the second time for the message, so it should have no side effects.
#define EXPECT_HAS(text, piece)                                                                              \
    EXPECT_TRUE((text).contains(piece)) << "missing: " << QString(piece).toStdString()
// An empty text passes as well, so this check says something only beside one for what the text
// does contain.
#define EXPECT_LACKS(text, piece)                                                                            \
    EXPECT_FALSE((text).contains(piece)) << "present: " << QString(piece).toStdString()

} // namespace

// Follows one calculation from its inputs to the closing result. The number is compared on its own
// as well, because the text shows just five significant digits of it.
TEST(TZdanieText, WorkedExampleShowsEveryValueAndEndsWithTheResult)
{
    // The pieces expected below have decimal commas, so the separator is set before any text is
    // built.
    TFormatSettingsScope scope(QLatin1Char(','));
    TZdanie z = WorkedExample();
    const QString rtf = Report(z);
    // 0.04 · 0.1 · 0.5 · 0.6004 · 0.1296 = 1.5562368E-4.
    EXPECT_NEAR(z.Qv(), 1.5562368E-4, 1E-15);
    EXPECT_TRUE(rtf.startsWith(RisksRtfHeader()));
    // The last EQ paragraph closes the document with the result in the general form.
    EXPECT_TRUE(rtf.endsWith(QStringLiteral(") = 0,00015562}}}{\\par}}}"))) << rtf.right(200).toStdString();
    EXPECT_HAS(rtf, QStringLiteral(" = 0,04 · (1 - 0,9) · 0,5 · (1 - 0,3996) · (1 - 0,8704) = 0,00015562"));
    // The band between t_р and t_р + t_нэ, with the reasoning.
    EXPECT_HAS(rtf, QStringLiteral(") = 0,999 · \\\\f( \\\\b(0,8 · 3 - 2);1) = "));
    // The trailing comma matters: the probability is followed by its reasoning in the next
    // paragraph.
    EXPECT_HAS(rtf, QStringLiteral("0,3996, \\par "));
    // The middle value is 0.8 · 3, compared with t_р = 2 on the left and 2 + 1 on the right.
    EXPECT_HAS(rtf, QStringLiteral("2 мин. < 2,4 мин. < 3 мин."));
    EXPECT_HAS(rtf, QStringLiteral(" = 12 / 24 = 0,5"));
    EXPECT_HAS(rtf, QStringLiteral(" = 1 - (1 - 0,8 · 0,8) · (1 - 0,8 · 0,8) = 0,8704"));
}

// Runs through the branches outside the interpolated band and checks both the number and the
// sentence that justifies it. With a zero probability the risk is 0.04 · 0.1 · 0.5 · 0.1296 =
// 2.592E-4; with the full 0.999 a factor of 0.001 remains.
TEST(TZdanieText, EvacuationCasesAndTheirReasoning)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    struct Case {
        // Minutes that replace the blocking and crowding times of the worked example; its other
        // inputs stay.
        double tbl, tsk;
        double qv;
        const char *present;
        // Wording of a neighbouring branch, which shows that one explanation was chosen and not
        // two printed together.
        const char *absent;
    };
    const Case cases[] = {
        // A crowd beyond 6 minutes: nobody counts as evacuated.
        {3, 6.5, 2.592E-4, "так время блокирования путей > 6 мин. и составляет 6,5 мин. ", "так как"},
        // Blocking before the evacuation ends.
        {2, 1, 2.592E-4,
         "{\\pard\\ql {\\field{\\*\\fldinst{\\fs24\\f1\\insrsid1 EQ 1,6 мин. < 2 мин.}}{\\fldrslt ",
         "так время"},
        // Blocking after it: X = 4 above t_р + t_нэ = 3.
        {5, 1, 0.04 * 0.1 * 0.5 * 0.001 * 0.1296, "4 мин. > 3 мин.", "4 мин. = 3 мин."},
        // X exactly t_р + t_нэ.
        {3.75, 1, 0.04 * 0.1 * 0.5 * 0.001 * 0.1296, "3 мин. = 3 мин.", "3 мин. > 3 мин."},
    };
    // In the last case 0.8 · 3.75 equals 2 + 1 exactly. The boundary belongs to the full
    // probability, and the text has to print an equals sign there instead of "greater than".
    for (const Case &c : cases) {
        TZdanie z = WorkedExample();
        z.FTbl = c.tbl;
        z.FTsk = c.tsk;
        const QString rtf = Report(z);
        EXPECT_NEAR(z.Qv(), c.qv, 1E-15) << c.tbl;
        EXPECT_HAS(rtf, QString::fromUtf8(c.present));
        EXPECT_LACKS(rtf, QString::fromUtf8(c.absent));
        EXPECT_TRUE(RtfBracesBalanced(rtf)) << c.tbl;
    }
    // The crowd branch also has to close the document with its result and balanced groups,
    // although it prints no comparison of times.
    TZdanie z = WorkedExample();
    z.FTsk = 6.5;
    EXPECT_TRUE(Report(z).endsWith(QStringLiteral(" = 0,0002592}}}{\\par}}}")));
}

// The heading appears only with the caption flag; the name flag just extends it, so asking for the
// name without the caption gives no heading. The closing sentence names the scenario in all four
// combinations.
TEST(TZdanieText, CaptionAndScenarioName)
{
    struct Case {
        bool caption, name;
        const char *heading; // empty: no heading at all
    };
    // The name holds both braces and a backslash, the characters that RTF treats as markup, so
    // each must come out with a backslash before it.
    const Case cases[] = {
        {false, false, ""},
        {false, true, ""},
        {true, false, "Расчет индивидуального пожарного риска.\\par"},
        {true, true, "Расчет индивидуального пожарного риска для \"Цех \\{1\\} \\\\ 2\".\\par"},
    };
    for (const Case &c : cases) {
        // 1.0 takes the interpolated branch and 6.5 the crowd branch, since each words its
        // reasoning differently.
        for (const double tsk : {1.0, 6.5}) {
            TZdanie z = WorkedExample();
            z.FTsk = tsk;
            z.SetNameScen(QStringLiteral("Цех {1} \\ 2"));
            const QString rtf = Report(z, c.caption, c.name);
            const QString heading = QString::fromUtf8(c.heading);
            // Without the caption the reasoning goes too, hence the checks for the opening words
            // of both branches.
            if (heading.isEmpty()) {
                EXPECT_LACKS(rtf, QStringLiteral("Расчет индивидуального"));
                EXPECT_LACKS(rtf, QStringLiteral("так как"));
                EXPECT_LACKS(rtf, QStringLiteral("так время"));
            } else {
                // The header is part of the piece, so the heading must be the first paragraph of
                // the document.
                EXPECT_HAS(rtf, RisksRtfHeader() + RisksRtfParagraph(heading, QStringLiteral("qc\\b"),
                                                                     QStringLiteral("f1"),
                                                                     QStringLiteral("fs24")));
            }
            // The name in the closing sentence is escaped too.
            EXPECT_HAS(rtf, QStringLiteral("риска для \"Цех \\{1\\} \\\\ 2\" составляет:"));
            EXPECT_TRUE(RtfBracesBalanced(rtf));
        }
    }
}

// The worked example uses number 1, which a fixed "1" in a subscript would also satisfy; number 3
// tells the two apart. One class computes evacuation from times, the other from head counts, so
// both sets of formulas are covered.
TEST(TZdanieText, ScenarioNumberInEverySubscript)
{
    for (const TBuildingClass cls : {bcF2, bcF1_3}) {
        TZdanie z = WorkedExample(cls);
        z.FNomScen = 3;
        // The denominator of the head-count formula; bcF2 works from times instead.
        z.FNe = 10;
        const QString rtf = Report(z);
        EXPECT_HAS(rtf, QStringLiteral("\\f1в,3})"));
        EXPECT_HAS(rtf, QStringLiteral("\\f1п,3})"));
        // Captures the digits after the last comma of a subscript. Braces and backslashes are
        // excluded from the part before it, so a match cannot run over into the next group.
        const QRegularExpression subscript(QStringLiteral(R"(\\fs18\\f1[^{}\\]*,(\d+)\}\))"));
        int count = 0;
        // The call to next() in the body moves the iterator on; the loop header only counts.
        for (auto it = subscript.globalMatch(rtf); it.hasNext(); ++count)
            EXPECT_EQ(it.next().captured(1), QStringLiteral("3"));
        // Without a lower bound the loop would pass when the expression matches nothing at all.
        EXPECT_GT(count, 10) << int(cls);
    }
}

// The paragraph on the start of evacuation depends on IsOchag, which the worked example leaves
// untouched. With it set, the text derives the time from the area of the fire room.
TEST(TZdanieText, FireRoomParagraphOnlyWithFireRoom)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    TZdanie z = WorkedExample();
    EXPECT_LACKS(Report(z), QStringLiteral("очагом пожара"));
    z.IsOchag = true;
    // Seconds from the area with every decimal the area gives them (12,25 m² makes 5,1225 s),
    // minutes as stored, with the three decimals of every time in minutes.
    const struct {
        // Area in square metres and the start in minutes: 50 gives 5 + 0.01 · 50 = 5.5 s, that is
        // 0.0917 min, printed as 0,092.
        double Area, Tne;
        const char *Place, *Formula;
    } cases[] = {
        {50, 0.0917, "площадью 50 кв.м", " = 5 + 0,01 · F = 5 + 0,01 · 50 = 5,5 с = 0,092 мин."},
        {12.25, 0.0854, "площадью 12,25 кв.м", " = 5 + 0,01 · F = 5 + 0,01 · 12,25 = 5,1225 с = 0,085 мин."},
        {0.5, 0.0834, "площадью 0,5 кв.м", " = 5 + 0,01 · F = 5 + 0,01 · 0,5 = 5,005 с = 0,083 мин."},
    };
    // One object serves all three cases, so each report has to be rebuilt from the new area and
    // time.
    for (const auto &c : cases) {
        z.FFireRoomAr = c.Area;
        z.FTne = c.Tne;
        const QString rtf = Report(z);
        EXPECT_HAS(rtf, QStringLiteral("Время начала эвакуации из помещения с очагом пожара, ") +
                            QString::fromUtf8(c.Place));
        EXPECT_HAS(rtf, QString::fromUtf8(c.Formula));
    }
}

// These classes take the evacuation probability from head counts: (100 - 10) / 100 · 0.999 =
// 0.8991. The worked example still carries all its times, so their absence from the text is due to
// the class and not to missing inputs.
TEST(TZdanieText, CountedClassesUsePeReportAndNoTimes)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    for (const TBuildingClass cls : {bcF1_1, bcF1_3, bcF1_4}) {
        TZdanie z = WorkedExample(cls);
        z.FNe = 100;
        z.FNneev = 10;
        const QString rtf = Report(z);
        QString pe;
        // A fatal check, because an empty fragment would be found at position 0 and make the order
        // check below pass for nothing.
        ASSERT_TRUE(z.PeReport(pe));
        EXPECT_HAS(pe, QStringLiteral(" = \\\\f(100 - 10;100) · 0,999 = "));
        EXPECT_HAS(pe, QStringLiteral("0,8991\\par"));
        // The fragment comes first, then the K_п.з derivation.
        const qsizetype at = rtf.indexOf(RtfAddEqFieldResults(pe)); // as every finished document
        // The finished report has results added to its EQ fields while PeReport returns the bare
        // fragment, so the fragment goes through the same step before it is searched for.
        ASSERT_GE(at, 0) << int(cls);
        EXPECT_LT(at, rtf.indexOf(QStringLiteral("Рассчитаем коэффициент")));
        EXPECT_HAS(rtf, QStringLiteral("K\\\\s\\\\do6({\\pard\\qj\\i\\fs18\\f1п.з,1})"));
        // No time-based evacuation text: neither its times nor its conclusions.
        for (const char *timeText : {"функц", "бл", "ск", "нэ"})
            EXPECT_LACKS(rtf, RisksRtfEqSub(QString::fromUtf8(timeText)));
        EXPECT_LACKS(rtf, QStringLiteral("Вероятность эвакуации"));
        EXPECT_TRUE(RtfBracesBalanced(rtf));
    }
    TZdanie z = WorkedExample(bcF2);
    // The old content shows that a refused call clears its output instead of leaving it as it was.
    QString pe = QStringLiteral("old");
    EXPECT_FALSE(z.PeReport(pe));
    EXPECT_TRUE(pe.isEmpty());
}

// The two sentences exclude each other: what one choice must not say is a piece of what the other
// must say.
TEST(TZdanieText, FrequencySourceFollowsTheUsersChoice)
{
    const struct {
        int Choice;
        const char *Said, *NotSaid;
    } cases[] = {{0, "определяется на основании статистических данных", "отсутствии статистической"},
                 {1, "принята при отсутствии статистической информации", "на основании статистических"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Choice);
        TZdanie z = WorkedExample();
        z.RadioGroup1 = c.Choice;
        const QString rtf = Report(z);
        EXPECT_HAS(rtf, QString::fromUtf8(c.Said));
        EXPECT_LACKS(rtf, QString::fromUtf8(c.NotSaid));
    }
}

// Detection enters both factors, once with warning and once with smoke protection. Swapping the
// last two would still give 0,8372, so the factors are compared as printed and not just by their
// result.
TEST(TZdanieText, ProtectionCoefficientsEachInTheirOwnSlot)
{
    // Detection, warning and smoke protection differ, so each slot shows which one it took.
    TFormatSettingsScope scope(QLatin1Char(','));
    for (const TBuildingClass cls : {bcF2, bcF1_1, bcF1_3, bcF1_4}) {
        SCOPED_TRACE(int(cls));
        TZdanie z = WorkedExample(cls);
        z.FNe = 100;
        z.FNneev = 10;
        z.FRobn = 0.7;
        z.FRsoue = 0.8;
        z.FRpdz = 0.9;
        const QString rtf = Report(z);
        // The time-based text writes this subscript without a dot, the head-count text with one;
        // their brackets differ as well.
        const QString sub = cls == bcF2 ? QStringLiteral("пз") : QStringLiteral("п.з");
        EXPECT_HAS(rtf, QStringLiteral("обн,1}) = 0,7"));
        EXPECT_HAS(rtf, QStringLiteral("соуэ,1}) = 0,8"));
        EXPECT_HAS(rtf, QStringLiteral("пдз,1}) = 0,9"));
        // 1 - (1 - 0,7 · 0,8) · (1 - 0,7 · 0,9) = 1 - 0,44 · 0,37
        const QString open = cls == bcF2 ? QStringLiteral("(") : QStringLiteral("\\\\b(");
        EXPECT_HAS(rtf, sub + QStringLiteral(",1}) = 1 - ") + open + QStringLiteral("1 - 0,7 · 0,8) · ") +
                            open + QStringLiteral("1 - 0,7 · 0,9) = "));
        EXPECT_HAS(rtf, QStringLiteral("0,8372"));
    }
}

namespace {

// An industrial building with compliant systems and two calculation points.
struct TPromFixture {
    // Builds the smallest industrial case with one point that meets the condition and one that
    // fails it. Times of the points are in seconds, while the table prints minutes.
    TPromFixture()
    {
        z.FFreq = 0.044L;
        z.FD = 0.0001L;
        z.FPep = 1.5E-5L;
        z.FPdv = 0.05L;
        // The building keeps just the address of the list, so a copy of the fixture would still
        // point at the list of the original.
        z.CalcPointList = &points;
        auto add = [this](const char *AName, double AEvac, double AStart, double ABlock, bool AChecked) {
            // No room is given; the table needs only the name and the times.
            auto item = std::make_unique<TResultItem>(nullptr, QString::fromUtf8(AName), ABlock, false);
            item->EvacTime = AEvac;
            item->StartEvacTime = AStart;
            item->Checked = AChecked;
            // A fifth decimal that the table rounds away: it prints 0,1235.
            item->Pep = 0.12345;
            points.Add(std::move(item));
        };
        add("Точка {1}", 61.5, 30, 300, true); // 1,025 min + 0,5 min within 4 min
        add("Точка 2", 400, 30, 300, false);   // beyond
    }
    // Declared before z and therefore destroyed after it, so the pointer in z stays valid for as
    // long as z exists.
    TResultItemList points;
    TPromZdanie z;
};

// The export stores its text in the object and the getter reads it, so a changed fixture has to be
// exported again.
QString ExportedReport(TPromZdanie &AZdanie)
{
    AZdanie.ExportReptoRTF();
    return AZdanie.RtfReport();
}

} // namespace

// With no system chosen the count k is 0 and a single paragraph remains. The D formula then has no
// factors, only its result.
TEST(TPromZdanieText, NoProtectionSystems)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    TPromFixture f;
    const QString protection = f.z.FireProtectionRtf();
    EXPECT_EQ(protection.count(QStringLiteral("{\\pard\\sl360")), 1) << protection.toStdString();
    EXPECT_HAS(protection, QStringLiteral("EQ k = 0}}}}.\\par}"));
    // Nothing between "D = " and " = ", and the small values in both forms.
    const QString rtf = ExportedReport(f.z);
    EXPECT_HAS(rtf, QStringLiteral("EQ D =  = 0,0001}}{\\fldrslt "));
    // The same report prints 0.0001 as a plain decimal and 1.5E-5 as a power of ten.
    EXPECT_HAS(rtf, QStringLiteral(" = 1,50·10\\\\s\\\\up6(-5), так как:\\par"));
}

// Numbers are given to the systems present, in a fixed order, so leaving one out must not leave a
// gap. The D line has its own rule: alarm and warning form one factor and count only together,
// while extinguishing, smoke protection and the additional measures each bring their own.
TEST(TPromZdanieText, SystemsNumberedWithoutGapsAndTheDLine)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    struct Case {
        // The choice made for each system; 0 means that it is absent and gets no paragraph.
        int aps, soue, aupt, pdz, opr;
        QStringList numbered; // opening of each numbered paragraph, in order
        const char *dLine;
    };
    const QString aps = QStringLiteral(") Объект обеспечен автоматической установкой пожарной сигнализации.");
    const QString soue = QStringLiteral(") Объект обеспечен системой оповещения");
    const QString aupt = QStringLiteral(") Объект обеспечен автоматической установкой пожаротушения.");
    const QString pdz = QStringLiteral(") Объект обеспечен системой противодымной защиты.");
    const QString opr = QStringLiteral(") На объекте применены");
    // Warning alone or alarm alone adds nothing to D. Both together give 1 - 0,8 · 0,8, as in the
    // fourth case; in the fifth, warning without alarm is again left out of the product.
    const Case cases[] = {
        {0, 1, 0, 0, 0, {soue}, "EQ D =  = "},
        {1, 0, 0, 0, 0, {aps}, "EQ D =  = "},
        {0, 0, 1, 0, 0, {aupt}, "EQ D = 1 - ( 1 - 0,9 ) = "},
        {1, 1, 0, 1, 0, {aps, soue, pdz}, "EQ D = 1 - ( 1 - 0,8 · 0,8 ) ·  ( 1 - 0,8 ) = "},
        {0, 2, 1, 0, 1, {soue, aupt, opr}, "EQ D = 1 - ( 1 - 0,9 ) ·  ( 1 - 0,7 ) = "},
        {1, 1, 1, 1, 1, {aps, soue, aupt, pdz, opr}, nullptr},
    };
    for (const Case &c : cases) {
        TPromFixture f;
        f.z.SetrgAps(c.aps);
        f.z.SetrgSoue(c.soue);
        f.z.SetrgAupt(c.aupt);
        f.z.SetrgPdz(c.pdz);
        f.z.SetrgOpr(c.opr);
        const QString protection = f.z.FireProtectionRtf();
        EXPECT_HAS(protection, QStringLiteral("EQ k = %1}").arg(c.numbered.size()));
        qsizetype from = 0;
        for (int i = 0; i < c.numbered.size(); ++i) {
            // Each search starts at the previous hit, so a paragraph that exists but stands too
            // early counts as missing.
            const qsizetype at = protection.indexOf(QStringLiteral("\t%1").arg(i + 1) + c.numbered[i], from);
            EXPECT_GT(at, from) << c.numbered[i].toStdString();
            // A miss gives -1; keeping the larger position lets the remaining paragraphs still be
            // checked in order.
            from = std::max(from, at);
        }
        // Nothing may be numbered beyond the last system present.
        EXPECT_LACKS(protection, QStringLiteral("\t%1)").arg(c.numbered.size() + 1));
        // The case with all five systems checks the numbering alone.
        if (c.dLine != nullptr) {
            EXPECT_HAS(ExportedReport(f.z), QString::fromUtf8(c.dLine));
        }
    }
}

// Choices 4 for warning and 2 for the additional measures print the efficiency entered by the
// user, 0,85 and 0,5, followed by the user's comment.
TEST(TPromZdanieText, MethodTextsAndEscapedComments)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    TPromFixture f;
    f.z.FRsoue = 0.85L;
    // Unescaped, this text would close the group of its paragraph and open a nested document.
    f.z.SoueComment = QStringLiteral("}{\\rtf1 чужой текст");
    f.z.SetrgSoue(4);
    f.z.SetrgAupt(2);
    f.z.OprComment = QStringLiteral("ОПР {по проекту}");
    f.z.FRopr = 0.5L;
    f.z.SetrgOpr(2);
    const QString protection = f.z.FireProtectionRtf();
    EXPECT_HAS(protection,
               QStringLiteral("Система в полном объеме соответствует требованиям нормативных документов по "
                              "пожарной опасности при проектировании, монтаже и эксплуатации. "
                              "Эффективность работы установки СОУЭ равна 0,85. \\}\\{\\\\rtf1 чужой "
                              "текст\\par}"));
    // Extinguishing is number 2 because no alarm was chosen and warning took number 1.
    EXPECT_HAS(protection,
               QStringLiteral("2) Объект обеспечен автоматической установкой пожаротушения. Система не "
                              "соответствует"));
    EXPECT_HAS(protection,
               QStringLiteral("Эффективность работы данного технического средства равна 0,5. ОПР \\{по "
                              "проекту\\}\\par}"));
    EXPECT_TRUE(RtfBracesBalanced(protection));
    EXPECT_TRUE(RtfBracesBalanced(f.z.CommonBuildingRtfFull()));
}

// The efficiency comes from the device table. In series the probabilities are multiplied, 0.98 ·
// 0.97 = 0.9506; in parallel the failures are, 1 - 0.02 · 0.03 = 0.9994.
TEST(TPromZdanieText, DeviceTableRowsAndFormulaBySeriesOrParallel)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    struct Case {
        bool parallel;
        const char *formula;
    };
    const Case cases[] = {
        {false, "EQ D\\\\s\\\\do3({\\pard\\qj\\i\\fs18\\f1 1}) = {\\pard\\qj\\b\\fs28\\f1П} "
                "P\\\\s\\\\do3({\\pard\\qj\\i\\fs18\\f1pk}) = }}}}0,9506}"},
        {true, "EQ D\\\\s\\\\do3({\\pard\\qj\\i\\fs18\\f1 1}) =1 - {\\pard\\qj\\b\\fs28\\f1П}(1- "
               "P\\\\s\\\\do3({\\pard\\qj\\i\\fs18\\f1pk}) ) = }}}}0,9994}"},
    };
    for (const Case &c : cases) {
        TPromFixture f;
        // Cells are addressed by column and then row: name, hours between failures, probability.
        TDeviceTable &t = f.z.ArAPSTable;
        t.Cell(0, 0) = QStringLiteral("ИП-212 {А}");
        t.Cell(1, 0) = QStringLiteral("60000");
        t.Cell(2, 0) = QStringLiteral("0,98");
        t.Cell(0, 1) = QStringLiteral("Без данных"); // no probability: not listed
        t.Cell(0, 2) = QStringLiteral("Модуль");
        t.Cell(1, 2) = QStringLiteral("40000");
        t.Cell(2, 2) = QStringLiteral("0,97");
        t.Cell(0, 3) = QStringLiteral("За пределом"); // beyond the rows in use
        t.Cell(2, 3) = QStringLiteral("0,5");
        // Rows 0 to 2 are in use. Row 1 has no probability and row 3 lies past the count, so
        // neither may be listed or enter the product.
        f.z.ArAPSStrCount = 3;
        // True selects the parallel formula, false the series one.
        f.z.APSSerial = c.parallel;
        f.z.SetrgAps(3);
        const QString protection = f.z.FireProtectionRtf();
        EXPECT_HAS(protection, QStringLiteral("Эффективность работы установки АПС равна 0,") +
                                   (c.parallel ? QStringLiteral("9994") : QStringLiteral("9506")) +
                                   QStringLiteral(" - согласно расчетам, приведенным ниже. \\par"));
        EXPECT_HAS(protection, QStringLiteral("{ИП-212 \\{А\\}}\\cell{60000}\\cell{0,98}\\cell}"));
        EXPECT_HAS(protection, QStringLiteral("{Модуль}\\cell{40000}\\cell{0,97}\\cell}"));
        EXPECT_LACKS(protection, QStringLiteral("Без данных"));
        EXPECT_LACKS(protection, QStringLiteral("За пределом"));
        EXPECT_EQ(protection.count(QStringLiteral("\\row}")), 3); // header and two devices
        EXPECT_HAS(protection, QString::fromUtf8(c.formula));
        EXPECT_HAS(protection, QStringLiteral("ГОСТ Р 27.403-2009"));
        // Both general formulas are shown whichever of them is applied.
        EXPECT_HAS(protection, FormulaPictSeries());
        EXPECT_HAS(protection, FormulaPictParallel());
        EXPECT_TRUE(RtfBracesBalanced(protection));
    }
}

TEST(TPromZdanieText, DeviceWithoutMeanTimeBetweenFailuresIsStillListed)
{
    // The probability is what the formula uses; a passport without the hours still gives it.
    TFormatSettingsScope scope(QLatin1Char(','));
    // The second device leaves its hours blank, in contrast to the device without a probability,
    // which is dropped.
    TPromFixture f;
    TDeviceTable &t = f.z.ArAPSTable;
    t.Cell(0, 0) = QStringLiteral("ИП-101");
    t.Cell(1, 0) = QStringLiteral("50000");
    t.Cell(2, 0) = QStringLiteral("0,98");
    t.Cell(0, 1) = QStringLiteral("Оповещатель");
    t.Cell(2, 1) = QStringLiteral("0,95");
    f.z.ArAPSStrCount = 2;
    f.z.APSSerial = false;
    f.z.SetrgAps(3);
    const QString protection = f.z.FireProtectionRtf();
    EXPECT_HAS(protection, QStringLiteral("{ИП-101}\\cell{50000}\\cell{0,98}\\cell}"));
    // The empty cell stays in the row; without it the probability would move into the column for
    // hours.
    EXPECT_HAS(protection, QStringLiteral("{Оповещатель}\\cell{}\\cell{0,95}\\cell}"));
    // 0,98 · 0,95
    EXPECT_HAS(protection, QStringLiteral("Эффективность работы установки АПС равна 0,931"));
}

// A sum is split over several EQ fields once the text up to and including a " + " exceeds 75
// characters. The cut falls after a separator and never inside a term, so a single term of 76
// characters stays whole.
TEST(TPromZdanieText, LongSumCutAtTheMarks)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    // Area texts of a given length that read as 1; each term is the area, "·" and the frequency.
    const auto area = [](int ALength) { return QString(ALength - 1, QLatin1Char('0')) + QLatin1Char('1'); };
    const int term = 1 + FloatToRtfExp(QString(), QualityFrequency(1)).size(); // "·" and the frequency
    const QString total = QStringLiteral(" = ") + FloatToRtfExp(QString(), 0.044L);
    struct Case {
        // The area as text and the number of its frequency category.
        QList<QPair<QString, int>> lines;
        int paragraphs;
    };
    const Case cases[] = {
        {{{area(75 - term), 1}}, 1},                                   // 75 characters
        {{{area(76 - term), 1}}, 1},                                   // 76, no mark to cut at
        {{{area(75 - term - 3), 1}, {QStringLiteral("2"), 1}}, 1},     // " + " reaches 75
        {{{area(76 - term - 3), 1}, {QStringLiteral("2"), 1}}, 2},     // " + " reaches 76
        {{{area(76 - term - 3), 1}, {QStringLiteral("0"), 1}}, 1},     // a zero term is left out
        {{{area(70), 1}, {area(70), 1}, {QStringLiteral("3"), 1}}, 3}, // first, middle and last
    };
    for (const Case &c : cases) {
        TPromZdanie z;
        z.FFreq = 0.044L;
        // The printed total is FFreq as stored, not the sum of the terms: the areas here come
        // nowhere near 0,044.
        const QString rtf = z.QCalcRtfExt1(c.lines);
        // Each paragraph holds one EQ field, so counting the fields counts the lines.
        EXPECT_EQ(rtf.count(QStringLiteral(" EQ ")), c.paragraphs) << rtf.toStdString();
        EXPECT_EQ(rtf.count(QStringLiteral(" EQ Q= ")), 1);
        EXPECT_EQ(rtf.count(total + QStringLiteral("}}}{\\par}}")), 1) << rtf.toStdString();
        EXPECT_TRUE(rtf.endsWith(total + QStringLiteral("}}}{\\par}}")));
        // The field instruction has an asterisk of its own; it is removed from a copy so that any
        // other one stands out.
        EXPECT_LACKS(QString(rtf).remove(QStringLiteral("{\\*\\fldinst")), QStringLiteral("*"));
        // When the last term is zero and left out, its separator has to go as well.
        EXPECT_LACKS(rtf, QStringLiteral(" + ") + total);
    }
    // Two lines: the first ends after its separator, the second carries the total.
    TPromZdanie z;
    z.FFreq = 0.044L;
    const QString rtf = z.QCalcRtfExt1({{area(76 - term - 3), 1}, {QStringLiteral("2"), 1}});
    EXPECT_HAS(rtf, QStringLiteral(" + }}}{\\par}}"));
    EXPECT_HAS(rtf, QStringLiteral("EQ 2·") + FloatToRtfExp(QString(), QualityFrequency(1)) + total);
}

// Each line of the sum holds up to 75 more characters: a second line of exactly its width keeps the
// next term, one character more moves it to a third line.
TEST(TPromZdanieText, LongSumSecondLineCutAtItsOwnWidth)
{
    // Repeats the width check for a line that is not the first, where the limit has to count from
    // the start of that line.
    TFormatSettingsScope scope(QLatin1Char(','));
    const auto area = [](int ALength) { return QString(ALength - 1, QLatin1Char('0')) + QLatin1Char('1'); };
    // A term as the sum prints it ("·" and the frequency), read from a sum of one term "1".
    TPromZdanie one;
    one.FFreq = 0.044L;
    const QString single = one.QCalcRtfExt1({{QStringLiteral("1"), 1}});
    // Skips the four characters of "Q= 1" to reach the multiplication sign. If they are not found,
    // the check below stops the test.
    const qsizetype from = single.indexOf(QStringLiteral("Q= 1")) + 4;
    const QString frequency = single.mid(from, single.indexOf(QStringLiteral(" = "), from) - from);
    ASSERT_TRUE(frequency.startsWith(QStringLiteral("·"))) << single.toStdString();
    const int term = int(frequency.size());
    // The first term fills the first line (75 characters, its " + " past it); the text up to the
    // second " + " is then 82 + the second term's characters long.
    const struct {
        int SecondLength; // characters of the text before the second " + "
        int Paragraphs;
    } cases[] = {{150, 2}, {151, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.SecondLength);
        TPromZdanie z;
        z.FFreq = 0.044L;
        // 150 leaves 68 characters for the whole second term and 151 leaves 69; the part taken by
        // the frequency is subtracted to get the length of the area.
        const QString second = area(c.SecondLength - 82 - term);
        const QString rtf = z.QCalcRtfExt1({{area(75 - term), 1}, {second, 1}, {QStringLiteral("3"), 1}});
        EXPECT_EQ(rtf.count(QStringLiteral(" EQ ")), c.Paragraphs) << rtf.toStdString();
        // The third term goes with the second line, or opens the last one.
        const QString third = QStringLiteral("3") + frequency;
        // After a plus sign the third term shares the second line; directly after EQ it opens a
        // line of its own.
        EXPECT_HAS(rtf, (c.Paragraphs == 2 ? QStringLiteral(" + ") : QStringLiteral(" EQ ")) + third);
    }
}

// Takes one object through three ways of finding the fire frequency. Inputs of the earlier ways
// stay in place, so each text has to follow the latest choice.
TEST(TPromZdanieText, FrequencyWaysNameTheirSources)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    TPromZdanie z;
    // Entries are a name and an area; the one with area 0 is not listed.
    z.ValueListEditor = {QStringLiteral("Склад {А}=100"), QStringLiteral("Цех=0"), QStringLiteral("Офис=50")};
    z.QCalcStringsForrgFireFrequency1 = {{QStringLiteral("100"), 1}, {QStringLiteral("50"), 3}};
    // The result has to be stored in FFreq by the caller, since the text prints that field: 100 ·
    // 2.2E-5 + 50 · 9E-5 = 0.0067.
    z.FFreq = z.GetFreqMetod(3);
    const QString perArea = z.QCalcRtfFull();
    EXPECT_HAS(perArea, QStringLiteral("- для объекта:\"Склад \\{А\\}\" = площадь·"));
    EXPECT_LACKS(perArea, QStringLiteral("\"Цех\""));
    EXPECT_HAS(perArea, QStringLiteral("- для объекта:\"Офис\" = площадь·"));
    EXPECT_HAS(perArea,
               QStringLiteral("EQ Q= 100·2,20·10\\\\s\\\\up6(-5) + 50·9,00·10\\\\s\\\\up6(-5) = 0,0067}"));
    EXPECT_LACKS(perArea, QStringLiteral("Пособие"));

    z.rgRoomType = 0;
    // The area is held both as a number and as text, and the two are kept equal here. 1000 to the
    // power 0.6 is 63.0957, times 0.0011 gives 0.0694053.
    z.FireFreqArea = 1000;
    z.FFireFreqArea = QStringLiteral("1000");
    z.rgRoomTypeStr = QStringLiteral("Тип {1}");
    z.FFreq = z.GetFreqByArea();
    const QString byArea = z.QCalcRtfFull();
    EXPECT_HAS(byArea, QStringLiteral("EQ Q= 0,0011·1000\\\\s\\\\up6(0,6)=0,0694053"));
    EXPECT_HAS(byArea, QStringLiteral("типа \"Тип \\{1\\}\" = "));

    z.rgObjectType = 1;
    z.FFreq = z.GetFreqPosob();
    z.CalcType = ctpr2_Metoda34;
    const QString fixed = z.QCalcRtfFull();
    // This way gives a ready value, so there is no product to show.
    EXPECT_HAS(fixed, QStringLiteral("EQ Q = 0,013}"));
    EXPECT_HAS(fixed, QStringLiteral("опустим индексы"));
    for (const QString &rtf : {perArea, byArea, fixed})
        EXPECT_TRUE(RtfBracesBalanced(rtf));
}

// The hall flag adds an asterisk to the start time of the checked point and a footnote under the
// table. The unchecked point has no asterisk in either run.
TEST(TPromZdanieText, CalcPointTable)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    TPromFixture f;
    // Switching from true to false on the same object shows that the asterisk and the footnote
    // disappear again.
    for (const bool hall : {true, false}) {
        f.z.SetIsHall(hall);
        const QString table = f.z.CalcPointTableRtf();
        EXPECT_EQ(table.count(QStringLiteral("\\row}")), 3);
        const QString star = hall ? QStringLiteral("*") : QString();
        EXPECT_HAS(table, QStringLiteral("Точка \\{1\\}\\cell 1,025\\cell 5\\cell 0,5") + star +
                              QStringLiteral("\\cell Выполнено\\cell 0,1235\\cell\\p}"));
        // 400 s are 6.667 min, beyond 0.8 · 5 = 4 min even before the start time is added.
        EXPECT_HAS(table,
                   QStringLiteral(
                       "Точка 2\\cell 6,667\\cell 5\\cell 0,5\\cell Не выполнено\\cell 0,1235\\cell\\p}"));
        EXPECT_EQ(
            ExportedReport(f.z).contains(QStringLiteral("* Время начала эвакуации из зального помещения")),
            hall);
    }
    // Without a list the table keeps its heading row and has no others.
    f.z.CalcPointList = nullptr;
    EXPECT_EQ(f.z.CalcPointTableRtf().count(QStringLiteral("\\row}")), 1);
}

// Each value keeps the decimals of its own format: the exit probability all twelve, the start of
// evacuation two (5,75 s is 0,1 min there, not 0,096), the times three.
TEST(TPromZdanieText, ValuesKeepTheDecimalsOfTheirFormats)
{
    // FPdv is given twelve decimals, so any shorter format would lose its last digits.
    TFormatSettingsScope scope(QLatin1Char(','));
    TPromFixture f;
    f.z.FPdv = 0.000123456789L;
    // 5.75 / 60 = 0.0958, which is 0,10 with two decimals and prints without its trailing zero.
    f.points.Items(0)->StartEvacTime = 5.75;
    f.z.SetIsHall(false);
    const QString rtf = ExportedReport(f.z);
    EXPECT_HAS(rtf, QStringLiteral(" = 0,000123456789"));
    EXPECT_HAS(rtf, QStringLiteral("Точка \\{1\\}\\cell 1,025\\cell 5\\cell 0,1\\cell Выполнено"));
    EXPECT_LACKS(rtf, QStringLiteral("0,096"));
}

// A build that throws passes the exception to the caller and leaves a fixed sentence as the
// report, so no partly built text can be taken for a result.
TEST(TPromZdanieText, FailedBuildLeavesThePlaceholder)
{
    TPromFixture f;
    f.z.FFreqK = 1;
    f.z.QCalcStringsForrgFireFrequency1 = {{QStringLiteral("10"), 99}}; // no such category
    EXPECT_THROW(f.z.ExportReptoRTF(), EQvError);
    EXPECT_EQ(f.z.RtfReport(), QStringLiteral("Отчет упал в процессе построения..."));
}

// The display size is written in the text separately from the image, so a replaced image with
// other proportions would appear stretched. The test ties the two together and checks that the
// whole file is embedded.
TEST(RiskFormulaPictures, ResourcesKeepTheDisplayAspect)
{
    struct Case {
        const char *resource;
        QString pict;
        // Display size in twips, 1440 to the inch.
        int goalWidth, goalHeight;
        // The opening of the group: \dn lowers the picture by half-points, so \dn14 is 7 points,
        // and the pictures without it sit on the line.
        const char *lowering;
    };
    const Case cases[] = {
        {":/risk/FormulaQd.png", FormulaPictQd(), 2140, 400, "{\\dn14 {\\pict\\pngblip"},
        {":/risk/FormulaDi.png", FormulaPictDi(), 2175, 750, "{\\pict\\pngblip"},
        {":/risk/FormulaDij.png", FormulaPictDij(), 2400, 750, "{\\pict\\pngblip"},
        {":/risk/FormulaPeProm.png", FormulaPictPeProm(), 4840, 2160, "{\\dn102 {\\pict\\pngblip"},
        {":/risk/FormulaSeries.png", FormulaPictSeries(), 5071, 975, "{\\*\\shppict{\\pict\\pngblip"},
        {":/risk/FormulaParallel.png", FormulaPictParallel(), 4666, 810, "{\\*\\shppict{\\pict\\pngblip"},
    };
    for (const Case &c : cases) {
        const QImage image(QString::fromLatin1(c.resource));
        // Fatal, because the next check divides by the height of the image.
        ASSERT_FALSE(image.isNull()) << c.resource;
        EXPECT_NEAR(double(image.width()) / image.height(), double(c.goalWidth) / c.goalHeight, 0.01)
            << c.resource;
        EXPECT_TRUE(c.pict.startsWith(QString::fromLatin1(c.lowering))) << c.resource;
        EXPECT_HAS(c.pict, QStringLiteral("\\picwgoal%1\\pichgoal%2").arg(c.goalWidth).arg(c.goalHeight));
        // The data is written as hexadecimal digits; raw binary after \bin could not travel
        // through a text string.
        EXPECT_LACKS(c.pict, QStringLiteral("\\bin"));
        EXPECT_TRUE(RtfBracesBalanced(c.pict));
        QFile file(QString::fromLatin1(c.resource));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_HAS(c.pict, QString::fromLatin1(file.readAll().toHex().toUpper()));
    }
}

// Collects one document for each main branch of both methods, then writes each to disk and has it
// converted. Balanced braces alone do not show that a word processor can open the result.
TEST(RiskTextDocuments, EveryVariantIsBalancedAndConvertsToPdf)
{
    TFormatSettingsScope scope(QLatin1Char(','));
    QList<QPair<QString, QString>> documents;
    {
        TZdanie z = WorkedExample();
        documents.append({QStringLiteral("band"), Report(z)});
        z.FTsk = 6.5;
        documents.append({QStringLiteral("crowd"), Report(z)});
        // The crowding time goes back to 1 first, since above 6 minutes it would decide the case
        // whatever the blocking time is.
        z.FTsk = 1;
        z.FTbl = 2;
        documents.append({QStringLiteral("blocked"), Report(z, false, false)});
        // 0.8 · 5 = 4 min exceeds 3, which gives the full probability; the fire room paragraph is
        // added in the same document.
        z.FTbl = 5;
        z.IsOchag = true;
        z.FFireRoomAr = 50;
        documents.append({QStringLiteral("full"), Report(z)});
    }
    {
        TZdanie z = WorkedExample(bcF1_1);
        z.FNe = 100;
        z.FNneev = 10;
        z.dislocation = true;
        documents.append({QStringLiteral("counted"), Report(z)});
    }
    TPromFixture f;
    f.z.SetIsHall(true);
    f.z.ArAPSTable.Cell(0, 0) = QStringLiteral("ИП-212 {А}");
    f.z.ArAPSTable.Cell(2, 0) = QStringLiteral("0,98");
    f.z.ArAPSStrCount = 1;
    f.z.SetrgAps(3);
    f.z.SetrgSoue(1);
    f.z.SetrgPdz(4);
    // Three closing braces would end the surrounding groups early if the comment were not escaped.
    f.z.PdzComment = QStringLiteral("}}}{\\par");
    f.z.SetrgOpr(1);
    documents.append({QStringLiteral("industrial"), ExportedReport(f.z)});
    documents.append({QStringLiteral("frequency"), f.z.QCalcRtfFull()});
    // Changed only after the two texts above were taken, so they keep the calculation type the
    // fixture started with.
    f.z.CalcType = ctpr2_Metoda34;
    documents.append({QStringLiteral("protection"), f.z.CommonBuildingRtfFull()});

    // The directory is deleted with its contents when this object goes out of scope, so each
    // conversion has to happen inside the test.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &[name, rtf] : documents) {
        EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1"))) << name.toStdString();
        EXPECT_TRUE(RtfBracesBalanced(rtf)) << name.toStdString();
        const QString path = dir.filePath(name + QStringLiteral(".rtf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RtfEncode(rtf));
        // Closing writes out buffered data, so the converter reads a complete file.
        file.close();
        ExpectConvertsToPdf(path);
        // A skip or a fatal failure inside the helper ends just the helper; the test has to look
        // for it and leave the loop itself.
        if (IsSkipped() || HasFatalFailure())
            return;
    }
}
