// The fitted tables of the reports as they reach the DOCX summary report: the grid keeps the widths
// the RTF gave and the cells their narrow margins, so that no column is narrower than the widest
// word of its cells in the report's font at the size the runs carry.
#include "RichTestCompare.h"
#include "base/UtoRTF.h"
#include "common/RtfTableWidths.h"
#include "flow/u_YV_ReportRtf.h"
#include "report/RichTextDocx.h"
#include "report/RtfReader.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <vector>

namespace {

// The words of the document's table cells that do not fit their columns, as "word: needs N, has M".
QStringList DocxCellsNarrowerThanTheirWords(const QByteArray &AXml, const QString &AFamily, int &ARows)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(AXml.constData(), size_t(AXml.size())))
        return {QStringLiteral("the document part is not well-formed")};
    QStringList faults;
    ARows = 0;
    for (pugi::xpath_node t : doc.select_nodes("//w:tbl")) {
        const pugi::xml_node tbl = t.node();
        std::vector<int> grid;
        for (pugi::xml_node col : tbl.child("w:tblGrid").children("w:gridCol"))
            grid.push_back(col.attribute("w:w").as_int());
        const pugi::xml_node mar = tbl.child("w:tblPr").child("w:tblCellMar");
        // Without margins of its own a table has the word processor's 108 twips a side.
        const int margins = mar ? mar.child("w:left").attribute("w:w").as_int() +
                                      mar.child("w:right").attribute("w:w").as_int()
                                : 216;
        for (pugi::xml_node tr : tbl.children("w:tr")) {
            size_t col = 0;
            for (pugi::xml_node tc : tr.children("w:tc")) {
                const int span =
                    std::max(1, tc.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int());
                int width = 0;
                for (int k = 0; k < span && col < grid.size(); ++k)
                    width += grid[col++];
                for (pugi::xpath_node r : tc.select_nodes(".//w:r")) {
                    const pugi::xml_node rPr = r.node().child("w:rPr");
                    const int size = rPr.child("w:sz").attribute("w:val").as_int(24);
                    const bool bold = rPr.child("w:b") &&
                                      rPr.child("w:b").attribute("w:val").as_string("1") != std::string("0");
                    QString text;
                    for (pugi::xml_node part : r.node().children()) {
                        if (std::string(part.name()) == "w:t")
                            text += QString::fromUtf8(part.text().as_string());
                        else if (std::string(part.name()) == "w:br")
                            text += u' '; // a line break between words
                    }
                    const double need = WidestWordTwips(AFamily, text, size, bold) + margins;
                    if (width < need)
                        faults << QStringLiteral("%1: needs %2, has %3").arg(text).arg(need).arg(width);
                }
            }
            ++ARows;
        }
    }
    return faults;
}

} // namespace

TEST(ReportTablesInDocx, FlowSegmentTableKeepsItsWordsWhole)
{
    const QString family = ReportSerifFamily();
    if (family.isEmpty())
        GTEST_SKIP() << "neither Times New Roman nor Liberation Serif is installed";
    TYvTable table = YvSegmentTable();
    table.Rows = {{QStringLiteral("Этаж № 1")},
                  {QStringLiteral("1-3"), QStringLiteral("Горизонтальный путь"), QStringLiteral("10,6716"),
                   QStringLiteral("2"), QStringLiteral("100"), QStringLiteral("0,1"),
                   QStringLiteral("Без ограничений"), QStringLiteral("0,5"), QStringLiteral("0,303")}};
    QByteArray rtf;
    WriteRtfHeader(rtf, false);
    rtf += RtfEncode(YvTableRtf(table));
    WriteRtfEnd(rtf);
    const QByteArray xml = richfix::DocxDocumentXml(rich::ToWordprocessingML(rich::ReadRtf(rtf)));
    int rows = 0;
    EXPECT_EQ(DocxCellsNarrowerThanTheirWords(xml, family, rows).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(rows, 3); // header, floor, segment
    // The header's own line breaks stay where it puts them.
    EXPECT_FALSE(xml.contains("горизонтальной"));
    EXPECT_TRUE(xml.contains("горизон")) << "the first part of the broken header word";
    EXPECT_TRUE(xml.contains("тальной"));
}
