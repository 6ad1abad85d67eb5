// The very short flow report's segment table exists twice: in the flow report window's report and
// in the document the summary report and the visual report take. After a merge both print every
// row's time from the start of evacuation, not the merged flow's own time since the merge.
#include "FlowTestNet.h"

#include "base/FloatUtils.h"
#include "flow/engine/u_YV_CalculateL.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_Report.h"
#include "flow/u_YV_ReportCommon.h"
#include "flow/u_YV_ReportXml.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The last cell of every data row of a segment table ("1-3 … | 2.35"), in row order.
QStringList LastCells(const QString &ARtf)
{
    QStringList cells;
    static const QRegularExpression row(QStringLiteral(R"(\{\\pard[^{}]*?\\cell ([^\\{}]*)\\cell \})"));
    for (auto m = row.globalMatch(ARtf); m.hasNext();)
        cells << m.next().captured(1).trimmed();
    return cells;
}

} // namespace

TEST(VeryShortFlowTable, BothCopiesPrintTimesFromTheStartAfterAMerge)
{
    const TFormatSettingsScope point(QLatin1Char('.'));
    TFlowTestNet n;
    const int a = n.Entrance(40), b = n.Entrance(30), merge = n.Junction(), out = n.Exit();
    n.Area(a, merge, 10, 1.2);
    n.Area(b, merge, 6, 1.2);
    n.Area(merge, out, 20, 1.5);
    CalcPipeLineEvacTime(n.Net);
    const TReport *last = nullptr;
    for (int i = 1; i <= n.Net.GetReportSize(); ++i)
        if (n.Net.Report[size_t(i)]->InpIndex == merge)
            last = n.Net.Report[size_t(i)].get();
    ASSERT_NE(last, nullptr);
    ASSERT_NE(YvNum(last->t), YvNum(last->tob)) << "the merged flow's own time differs from the total";

    TYVReport report(TYvReportModel{&n.Net}, 2);
    QString window;
    ASSERT_TRUE(report.ResultTableSimple(window));
    QString document;
    TYvCustomReport().GenerateVeryShortReport(TYvReportModel{&n.Net}, false, document);
    const struct {
        const char *Name;
        QString Rtf;
    } copies[] = {{"report window", window},
                  {"document", document},
                  {"table alone", TYvCustomReport::SimpleTableRtf(TYvReportModel{&n.Net})}};
    for (const auto &c : copies) {
        SCOPED_TRACE(c.Name);
        const QStringList times = LastCells(c.Rtf);
        ASSERT_EQ(times.size(), 3) << c.Rtf.toStdString();
        // The corridor after the merge ends at the total evacuation time.
        EXPECT_EQ(times.last(), YvNum(last->tob));
        EXPECT_FALSE(times.contains(YvNum(last->t))) << "a row shows the merged flow's time since the merge";
    }
    EXPECT_EQ(LastCells(window), LastCells(document)) << "the two copies print different times";
}
