/*
 * Turns the last evacuation run of a TPipeLine network into an XML element tree or an RTF document
 * held in one QString. The small RTF functions return text pieces, mostly closed groups, which the
 * document builders join between RtfDocHeader, whose outermost group stays open, and FlowRtfEnd,
 * which closes it. TFlowDocRows regroups the network's report rows by flow, node pair and entrance
 * node, and the derivation, the flow tables and the simple table read it rather than search the
 * rows again. GenerateReportRtf picks one of three document forms, while the XML path writes into
 * a root element given by its caller. Text inserted into RTF is taken as markup, so names from the
 * network must be escaped by whoever passes them.
 */
#include "flow/u_YV_ReportXml.h"

#include "base/AtomicFile.h"
#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_YV_DrawingSets.h"
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlValues.h"
#include "flow/engine/u_YV_FlowTables.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_ReportRtf.h"
#include "plan/u_YV_PipeLine.h"

#include <QFileInfo>
#include <QPainter>

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// In twips, 20 to the point: 8000 is 400 pt across and 13000 is 650 pt down. FlowRtfTableRow
// spreads its cells over the table width, and FlowPictGoalSize fits pictures inside the other two.
constexpr int kFlowTableWidth = 8000;
constexpr int kFlowPictWidth = 8000;
constexpr int kFlowPictHeight = 13000;

// A plain cast would cut 1142.857 down to 1142; this gives 1143. Exact halves go to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4. The value must fit an int.
int RoundHalfEven(double AValue)
{
    return static_cast<int>(std::nearbyint(AValue)); // default rounding mode: halves to even
}

// Decodes a UTF-8 literal, which is how the Cyrillic texts enter the strings. They stay Unicode
// inside the QString and become single bytes when the document is written out.
QString FlowStr(const char *AText)
{
    return QString::fromUtf8(AText);
}

// Areas carrying a calculation point, sorted by its name.
TAreaList FlowCalcPointAreas(const TPipeLine &ANet)
{
    // Areas are numbered from 1, so the loop runs up to and including GetAreaSize(). The list is
    // empty when no area has a point, and both callers test for that before writing a table.
    TAreaList areas;
    for (int a = 1; a <= ANet.GetAreaSize(); ++a)
        if (ANet.Area[static_cast<size_t>(a)].HasCalcPoint())
            areas.append(ANet.Area[static_cast<size_t>(a)]);
    areas.SortByCalcPoint();
    return areas;
}

// Persons feeding a node along the routes of the last run; nobody without routes.
int FlowRoutedPersonCount(const TPipeLine &ANet, int ANode)
{
    // The validity test stands first because it guards the array access after it. A node not
    // marked EnterSet is reported as 0 without asking the network to count.
    const bool routed = ANet.IsValidNode(ANode) && ANet.Node[static_cast<size_t>(ANode)].EnterSet;
    return routed ? ANet.CalcPersonCount(ANode) : 0;
}

// Returns the first child of that name, or appends one at the end when the lookup gives an empty
// handle. Calling it again for the same parent therefore reuses the element instead of adding a
// twin.
pugi::xml_node FlowChildOrNew(pugi::xml_node AParent, const char *AName)
{
    pugi::xml_node child = AParent.child(AName);
    return child ? child : AParent.append_child(AName);
}

// Appends without looking for an attribute of the same name, so a name must be set once per
// element; a second call would leave two attributes with that name.
void FlowSetAttr(pugi::xml_node ANode, const char *AName, const QString &AValue)
{
    // The bytes need a named owner: constData() points into this array, which has to live until
    // set_value has copied the text.
    const QByteArray utf8 = AValue.toUtf8();
    ANode.append_attribute(AName).set_value(utf8.constData());
}

// The text is built in a stack buffer to avoid a heap string per number. XmlRealToChars returns
// the length and the terminator goes right behind it, so a number may take at most 63 characters.
void FlowSetRealAttr(pugi::xml_node ANode, const char *AName, double AValue)
{
    char buf[64];
    const int n = XmlRealToChars(AValue, buf);
    buf[n] = '\0';
    ANode.append_attribute(AName).set_value(buf);
}

void FlowSetIntAttr(pugi::xml_node ANode, const char *AName, qint64 AValue)
{
    ANode.append_attribute(AName).set_value(static_cast<long long>(AValue));
}

} // namespace

// ---- Fragments ----------------------------------------------------------------------------------

QString RtfDocHeader()
{
    // Built on the first call and shared afterwards. The group opened by "{\rtf1" is left open on
    // purpose, for FlowRtfEnd to close. Later pieces rely on its settings: f1 is the Cyrillic text
    // font, f84 the Greek one, ansicpg1251 names the byte encoding, and uc1 says that one
    // substitute character follows each Unicode escape.
    static const QString header = FlowStr(
        "{\\rtf1\\ansi\\ansicpg1251\\uc1\\deff0\\stshfdbch37\\stshfloch37\\stshfhich37\\stshfbi37\\deflang104"
        "9"
        "\\deflangfe1049"
        "{\\fonttbl{\\f0\\froman\\fcharset204\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
        "{\\f1\\froman\\fcharset204\\fprq2 Times New Roman;}"
        "{\\f37\\froman\\fcharset204\\fprq2{\\*\\panose 00000000000000000000};}"
        "{\\f83\\froman\\fcharset0\\fprq2 Times New Roman;}"
        "{\\f81\\froman\\fcharset238\\fprq2 Times New Roman CE;}"
        "{\\f84\\froman\\fcharset161\\fprq2 Times New Roman Greek;}"
        "{\\f85\\froman\\fcharset162\\fprq2 Times New Roman Tur;}"
        "{\\f86\\froman\\fcharset177\\fprq2 Times New Roman (Hebrew);}"
        "{\\f87\\froman\\fcharset178\\fprq2 Times New Roman (Arabic);}"
        "{\\f88\\froman\\fcharset186\\fprq2 Times New Roman Baltic;}"
        "{\\f89\\froman\\fcharset163\\fprq2 Times New Roman (Vietnamese);}}"
        "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;"
        "\\red0\\green255\\blue0;"
        "\\red255\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;"
        "\\red255\\green255\\blue255;"
        "\\red0\\green0\\blue128;\\red0\\green128\\blue128;\\red0\\green128\\blue0;\\red128\\green0\\blue128;"
        "\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;"
        "\\red192\\green192\\blue192;}"
        "{\\stylesheet{\\ql \\li0\\ri0\\widctlpar\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 "
        "\\fs24\\lang1049\\langfe1049\\cgrid\\langnp1049\\langfenp1049 \\snext0 Normal;}"
        "{\\*\\cs10 \\additive \\ssemihidden Default Paragraph Font;}"
        "{\\*\\ts11\\tsrowd\\trftsWidthB3\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddft3\\trpaddfb3\\trpaddfr3"
        "\\tscellwidthfts0\\tsvertalt\\tsbrdrt\\tsbrdrl\\tsbrdrb\\tsbrdrr\\tsbrdrdgl\\tsbrdrdgr\\tsbrdrh\\tsb"
        "rdrv "
        "\\ql \\li0\\ri0\\widctlpar\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 "
        "\\fs20\\lang1024\\langfe1024\\cgrid\\langnp1024\\langfenp1024 \\snext11 \\ssemihidden Normal "
        "Table;}}"
        "{\\*\\rsidtbl \\rsid1\\rsid15864250}"
        "{\\*\\generator Quorvantile;}"
        "{\\info{\\author Quorvantile}{\\operator Quorvantile}{\\creatim\\yr2007\\mo7\\dy10\\hr19\\min34}"
        "{\\revtim\\yr2007\\mo7\\dy10\\hr19\\min34}{\\version2}{\\edmins0}{\\nofpages1}{\\nofwords0}"
        "{\\nofchars0}{\\*\\company Quorvantile}{\\nofcharsws0}{\\vern24611}}"
        "\\margl1701\\margr850\\margt1134\\margb1134 \\widowctrl\\ftnbj\\aenddoc\\noxlattoyen\\expshrtn"
        "\\noultrlspc\\dntblnsbdb\\nospaceforul\\formshade\\horzdoc\\dgmargin\\dghspace180\\dgvspace180"
        "\\dghorigin1701\\dgvorigin1134\\dghshow1\\dgvshow1\\jexpand\\viewkind1\\viewscale100\\pgbrdrhead"
        "\\pgbrdrfoot\\splytwnine\\ftnlytwnine\\htmautsp\\nolnhtadjtbl\\useltbaln\\alntblind\\lytcalctblwd"
        "\\lyttblrtgr\\lnbrkrule\\nobrkwrptbl\\snaptogridincell\\allowfieldendsel\\wrppunct\\asianbrkrule"
        "\\rsidroot15864250\\newtblstyruls\\nogrowautofit \\fet0\\sectd \\linex0\\endnhere\\sectlinegrid360"
        "\\sectdefaultcl\\sftnbj "
        "{\\*\\pnseclvl1\\pnucrm\\pnstart1\\pnindent720\\pnhang {\\pntxta .}}"
        "{\\*\\pnseclvl2\\pnucltr\\pnstart1\\pnindent720\\pnhang {\\pntxta .}}"
        "{\\*\\pnseclvl3\\pndec\\pnstart1\\pnindent720\\pnhang {\\pntxta .}}"
        "{\\*\\pnseclvl4\\pnlcltr\\pnstart1\\pnindent720\\pnhang {\\pntxta )}}"
        "{\\*\\pnseclvl5\\pndec\\pnstart1\\pnindent720\\pnhang {\\pntxtb (}{\\pntxta )}}"
        "{\\*\\pnseclvl6\\pnlcltr\\pnstart1\\pnindent720\\pnhang {\\pntxtb (}{\\pntxta )}}"
        "{\\*\\pnseclvl7\\pnlcrm\\pnstart1\\pnindent720\\pnhang {\\pntxtb (}{\\pntxta )}}"
        "{\\*\\pnseclvl8\\pnlcltr\\pnstart1\\pnindent720\\pnhang {\\pntxtb (}{\\pntxta )}}"
        "{\\*\\pnseclvl9\\pnlcrm\\pnstart1\\pnindent720\\pnhang {\\pntxtb (}{\\pntxta )}}"
        "\\pard\\plain \\ql "
        "\\li0\\ri0\\nowidctlpar\\faauto\\rin0\\lin0\\itap0\\fs24\\lang1049\\langfe1049\\cgrid"
        "\\langnp1049\\langfenp1049");
    return header;
}

// Wraps the text in a group so that its formatting ends at the closing brace: "N" with ql, f1 and
// fs24 gives {\pard\ql\fs24\f1 N}. No \par is added, so successive pieces run on in one line until
// a text or FlowRtfEmptyLine brings one. AAlign may hold several control words, such as qc\b,
// without the leading backslash. AText goes in as it is, which lets callers embed markup but
// obliges them to escape names.
QString FlowRtfParagraph(const QString &AText, const QString &AAlign, const QString &AFont,
                         const QString &ASize)
{
    return QStringLiteral("{\\pard\\") + AAlign + QStringLiteral("\\") + ASize + QStringLiteral("\\") +
           AFont + QLatin1Char(' ') + AText + QLatin1Char('}');
}

// A HYPERLINK field whose \l switch jumps to a bookmark in the same document. The switch's
// backslash is doubled in the RTF, and so fourfold in the literal, or an RTF reader would take it
// for a control word. ABookmark must match the name after a bkmkstart elsewhere.
QString FlowRtfHyperlink(const QString &AText, const QString &ABookmark, const QString &AAlign,
                         const QString &ASize, const QString &AFont)
{
    return QStringLiteral("{\\field{\\*\\fldinst { HYPERLINK  \\\\l \"") + ABookmark +
           QStringLiteral("\" }}{\\fldrslt {\\cs15\\") + ASize + QStringLiteral("\\") + AAlign +
           QStringLiteral("\\") + AFont + QLatin1Char(' ') + AText + QStringLiteral("}}}");
}

// Puts the formula into an EQ field, whose result part is left empty because the word processor
// draws the formula from the instruction. EQ's own switches, such as \f for a fraction, need a
// doubled backslash in AFormula to survive RTF parsing. The empty line at the end supplies the
// \par, so each formula stands in its own paragraph.
QString FlowRtfEqParagraph(const QString &AFormula, const QString &AAlign, const QString &AFont,
                           const QString &ASize)
{
    return QStringLiteral("{\\pard\\") + AAlign + QStringLiteral("{\\field{\\*\\fldinst{\\insrsid1}{\\") +
           ASize + QStringLiteral("\\") + AFont + QStringLiteral("\\insrsid1 EQ ") + AFormula +
           QStringLiteral("}{\\insrsid1}}{\\fldrslt}}") + FlowRtfEmptyLine() + QLatin1Char('}');
}

// Holds a single \par. After text without one it merely ends that line; after text that already
// ended with \par it leaves a blank line.
QString FlowRtfEmptyLine()
{
    return QStringLiteral("{\\lang1\\langfe1\\langnp1\\insrsid1 \\par}");
}

// Closes the document group opened by RtfDocHeader. It has to be appended once and last, since
// readers treat what follows that brace as outside the document.
QString FlowRtfEnd()
{
    return QStringLiteral("}");
}

// Gives the row definition that follows the cell texts, so the caller must first write exactly
// ACells texts, each ended by \cell. ABorder is the line width in twips; the tables here use 30
// for headings and 10 for ordinary rows.
QString FlowRtfTableRow(int ACells, int ABorder)
{
    // A count of zero or less is treated as one cell, which also keeps the division below from
    // dividing by zero.
    const int n = std::max(ACells, 1);
    // The rounded width is multiplied by the cell number to get each right edge, so the total may
    // miss 8000 slightly: 5 cells end at exactly 8000, while 7 cells of 1143 end at 8001.
    const int c = RoundHalfEven(double(kFlowTableWidth) / n);
    const QString w = QString::number(ABorder);
    QString s = QStringLiteral("{\\trbrdrt\\brdrs\\brdrw") + w +
                QStringLiteral("\\trautofit1\\trpaddl1\\trpaddr1\\trpaddf1\\trpaddfr3");
    for (int k = 1; k <= n; ++k)
        s += QStringLiteral("\\clvertalt\\clbrdrt\\brdrs\\brdrw") + w +
             QStringLiteral("\\clbrdrl\\brdrs\\brdrw") + w + QStringLiteral("\\clbrdrb\\brdrs\\brdrw") + w +
             QStringLiteral("\\clbrdrr\\brdrs\\brdrw") + w + QStringLiteral("\\cellx") +
             QString::number(c * k);
    return s + QStringLiteral("\\row}");
}

// Scales a picture to the largest size that fits 8000 by 13000 twips with its proportions kept,
// enlarging small pictures too. For 500 by 1000 pixels the height allows 13 and the width 16, so
// 13 is used and the result is 6500 by 13000. For 1000 by 1000 the width decides with 8, giving
// 8000 by 8000.
void FlowPictGoalSize(int AWidth, int AHeight, int &AGoalWidth, int &AGoalHeight)
{
    // Zeroed before the check so that the caller gets defined values on the early return as well.
    AGoalWidth = 0;
    AGoalHeight = 0;
    if (AWidth <= 0 || AHeight <= 0)
        return; // an empty picture has no scale
    const double byHeight = double(kFlowPictHeight) / AHeight;
    const double byWidth = double(kFlowPictWidth) / AWidth;
    const double scale = byHeight <= byWidth ? byHeight : byWidth;
    AGoalWidth = RoundHalfEven(AWidth * scale);
    AGoalHeight = RoundHalfEven(AHeight * scale);
}

// Embeds the PNG bytes as hexadecimal text, two digits per byte, so a 1 MB picture adds about two
// million characters to the string. picw and pich take the pixel size, while the goal values carry
// the size on the page. AWidth and AHeight must be those of the encoded picture, as they are not
// read from the PNG.
QString FlowPngToRtfPict(const QByteArray &APng, int AWidth, int AHeight)
{
    int gw = 0;
    int gh = 0;
    FlowPictGoalSize(AWidth, AHeight, gw, gh);
    return QStringLiteral("{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4 ")
               .arg(AWidth)
               .arg(AHeight)
               .arg(gw)
               .arg(gh) +
           QString::fromLatin1(APng.toHex().toUpper()) + QLatin1Char('}');
}

QString FlowGraphicToRtfPict(const QImage &APicture)
{
    // A null image yields no markup at all, so the caller's surrounding text stays valid without a
    // pict group.
    if (APicture.isNull())
        return QString();
    return FlowPngToRtfPict(ImageToPng(APicture), APicture.width(), APicture.height());
}

// One line per floor, numbered from 1 to etag_num. The caption is escaped because it is free text,
// and the paragraph has no \par of its own, so the empty line after it separates the floors.
QString FlowPersonCountByFloor(TPipeLine &ANet)
{
    QString s;
    for (int n = 1; n <= ANet.etag_num; ++n)
        s += FlowRtfParagraph(FlowStr("Количество человек (") + RtfEscape(ANet.GetEtagCaption(n)) +
                                  QStringLiteral("): ") + QString::number(ANet.CalcPersonCountInEtag(n)),
                              QStringLiteral("ql"), QStringLiteral("f1"), QStringLiteral("fs24")) +
             FlowRtfEmptyLine();
    return s;
}

// Optional head counts by floor come first, then either a table of the calculation points or one
// sentence saying that none are set. The counts are thus printed in both cases.
QString FlowTotalEvacTimeTable(TPipeLine &ANet, bool AWithPersonCounts)
{
    const TAreaList areas = FlowCalcPointAreas(ANet);
    QString s;
    if (AWithPersonCounts)
        s += FlowRtfEmptyLine() + FlowPersonCountByFloor(ANet) + FlowRtfEmptyLine();
    if (areas.isEmpty())
        return s + FlowRtfParagraph(
                       FlowStr("Общее время эвакуации по расчетным точкам: не указаны расчетные точки."),
                       QStringLiteral("ql"), QStringLiteral("f1"), QStringLiteral("fs24"));
    s += FlowRtfParagraph(FlowStr("Общее время эвакуации по расчетным точкам:"), QStringLiteral("qc\\b"),
                          QStringLiteral("f1"), QStringLiteral("fs24")) +
         FlowStr(
             "\\par\\fs8{\\pard\\qc\\fs20\\b Участок\\cell Номер расчетной точки\\cell Общее время от начала "
             "эвакуации, мин.\\cell Количество людей\\cell Время скопления, мин\\cell }") +
         FlowRtfTableRow(5, 30);
    // All data rows have the same five cells and thin border, so their definition is built once
    // outside the loop.
    const QString row = FlowRtfTableRow(5, 10);
    for (const TArea &area : areas)
        s += QStringLiteral("{\\pard\\qc\\fs20 ") + RtfEscape(ANet.GetNodeNumString(area.Top1)) +
             QLatin1Char('-') + RtfEscape(ANet.GetNodeNumString(area.Top2)) + QStringLiteral("\\cell ") +
             RtfEscape(area.CalcPoint) + QStringLiteral("\\cell ") + YvNum(area.Tob) +
             QStringLiteral("\\cell ") + QString::number(FlowRoutedPersonCount(ANet, area.Top1)) +
             QStringLiteral("\\cell ") + YvNum(ANet.CalcMaxCongestionTime2(area.Top1, area.Top2)) +
             QStringLiteral("\\cell }") + row;
    return s;
}

// The callback counts floors from 0 while GetEtagCaption counts from 1, hence f + 1. The page
// break and the scheme heading go out together with floor 0, so if the callback is never called
// the result is empty and the document gets no blank page.
QString FlowFloorPictures(const TYvReportModel &AModel)
{
    QString s;
    YvForEachNetworkFloorPicture(AModel, [&](int f, const QImage &picture) {
        if (f == 0)
            s += QStringLiteral("\\page") +
                 FlowRtfParagraph(FlowStr("Схема %1.2\\par").arg(AModel.ModelIndex),
                                  QStringLiteral("qr\\i\\b"), QStringLiteral("f1"), QStringLiteral("fs24"));
        // keepn ties the caption's paragraph to the next one, so that a page break does not part
        // the caption from its picture.
        s += FlowRtfEmptyLine() + QStringLiteral("\\par") +
             FlowRtfParagraph(RtfEscape(AModel.Net->GetEtagCaption(f + 1)) + QStringLiteral("\\par"),
                              QStringLiteral("keepn\\qc\\b"), QStringLiteral("f1"), QStringLiteral("fs24")) +
             FlowGraphicToRtfPict(picture) + FlowRtfEmptyLine();
    });
    return s;
}

// ---- The XML report -------------------------------------------------------------------------------

void TYvXmlReport::WriteNote(pugi::xml_node AElement, const QString &ANote)
{
    // Checked here because pugixml ignores writes to an empty handle, and the note would vanish
    // without a sign.
    QV_ASSERT(AElement, "Нет элемента для примечания");
    FlowSetAttr(AElement, "Note", ANote);
}

// Leaves the table element in one of two shapes: a lone NoPoint attribute, or a Note with the
// column titles followed by Item children. The early return keeps the two from mixing.
void TYvXmlReport::WriteCalcPointTable(TPipeLine &ANet, pugi::xml_node ARoot)
{
    pugi::xml_node table = FlowChildOrNew(ARoot, "CalcPointTable");
    const TAreaList areas = FlowCalcPointAreas(ANet);
    if (areas.isEmpty()) {
        FlowSetAttr(table, "NoPoint", FlowStr("Отсутствуют расчетные точки"));
        return;
    }
    WriteNote(table, FlowStr("Участок;\tНомер расчетной точки;\tОбщее время от начала эвакуации, мин."));
    TIntList enterAreas;
    for (const TArea &area : areas) {
        pugi::xml_node item = table.append_child("Item");
        FlowSetIntAttr(item, "Top1", area.Top1);
        FlowSetIntAttr(item, "Top2", area.Top2);
        FlowSetAttr(item, "CalcPointNumber", area.CalcPoint);
        // The congestion time is asked of the network for this pair of nodes, whereas Time is the
        // value stored in the area. The head count is taken at Top1 and is 0 when that node has no
        // route.
        FlowSetRealAttr(item, "MaxCongestionTime", ANet.CalcMaxCongestionTime2(area.Top1, area.Top2));
        FlowSetRealAttr(item, "Time", area.Tob);
        FlowSetIntAttr(item, "PersonCount", FlowRoutedPersonCount(ANet, area.Top1));
        // Appended before the search, so an item with no preceding calculation points still has
        // the list element, only empty.
        pugi::xml_node list = item.append_child("EnterCalcPointList");
        // One list serves all items and is emptied before each search, so that indexes found for
        // the previous area cannot carry over.
        enterAreas.clear();
        ANet.GetEnterAreasWithCalcPoints(&enterAreas, area.Top1, area.Top2);
        // Indexes that do not name an existing area are passed over before the array is read.
        for (int a : enterAreas)
            if (ANet.IsValidArea(a))
                FlowSetAttr(list.append_child("EnterCalcPoint"), "CalcPointName",
                            ANet.Area[static_cast<size_t>(a)].CalcPoint);
    }
}

// Fills a root supplied by the caller: the total time with its note, the calculation point table,
// then the number of people in all entrance nodes. CommonEvacTime is appended without a lookup,
// while the other two elements are reused if the root already has them. A missing network or an
// empty root throws before anything is added.
void TYvXmlReport::GenerateReport(const TYvReportModel &AModel, pugi::xml_node ARoot)
{
    if (AModel.Net == nullptr || !ARoot)
        throw EQvError(QStringLiteral("Нет данных для отчета о расчете эвакуации"));
    TPipeLine &net = *AModel.Net;
    pugi::xml_node common = ARoot.append_child("CommonEvacTime");
    common.text().set(XmlRealToText(LastTotalEvacTime(net)).toUtf8().constData());
    WriteNote(common, FlowStr("Общее расчетное время эвакуации равно"));
    WriteCalcPointTable(net, ARoot);
    FlowChildOrNew(ARoot, "PersonCountInAllEnterNodes")
        .text()
        .set(QByteArray::number(net.PersonCountInAllEnterNodes()).constData());
}

// Builds a complete document with the single top element Root and saves it. The tree is filled
// first, so a missing network throws before the save is reached.
void TYvXmlReport::GenerateReport(const TYvReportModel &AModel, const QString &AFileName)
{
    pugi::xml_document doc;
    XmlInitDocument(doc);
    GenerateReport(AModel, doc.append_child("Root"));
    XmlSaveDocument(doc, AFileName, XmlDefaultLimits()); // read as any document
}

// Each known form replaces ARtf and returns at once, so only an unknown ReportType leaves the
// switch and reaches the failure below, with ARtf still untouched by this method.
void TYvXmlReport::GenerateReportRtf(const TYvReportModel &AModel, const TYvReportParams &AParams,
                                     QString &ARtf)
{
    switch (AParams.ReportType) {
    case rtFull:
        ARtf = FlowDetailText(AModel, AParams.IsInsertStageImages);
        return;
    case rtTable:
        ARtf = FlowTableReportRtf(AModel, AParams.IsInsertStageImages);
        return;
    case rtVeryShort: {
        TYvVisualReport report;
        report.GenerateVeryShortReport(AModel, AParams.IsInsertStageImages, ARtf);
        return;
    }
    }
    QvAssertFail("Неизвестная форма отчета о движении людей", __FILE__, __LINE__);
}

// ---- The RTF documents ----------------------------------------------------------------------------

namespace {

// The documents' general real format: up to 15 significant digits, the user's decimal separator.
QString FlowNum(double AValue)
{
    return FloatToStr(AValue);
}

// RTF counts font sizes in half-points: fs24 here is 12 pt, while FlowEq sets its formulas with
// fs20 at 10 pt.
QString FlowText(const QString &AText)
{
    return FlowRtfParagraph(AText, QStringLiteral("ql"), QStringLiteral("f1"), QStringLiteral("fs24"));
}

QString FlowEq(const QString &AFormula)
{
    return FlowRtfEqParagraph(AFormula, QStringLiteral("qc"), QStringLiteral("f1"), QStringLiteral("fs20"));
}

// Greek small delta and tau in the header's Greek font.
QString FlowDelta(const QString &ASize)
{
    return FlowRtfParagraph(QStringLiteral("\\u948\\'3f"), QStringLiteral("ql"), QStringLiteral("f84"),
                            ASize);
}

QString FlowTau()
{
    return FlowRtfParagraph(QStringLiteral("\\u964\\'3f"), QStringLiteral("ql"), QStringLiteral("f84"),
                            QStringLiteral("fs20"));
}

// Makes one key for a pair of nodes in either order by putting the smaller number in the upper 32
// bits. Nodes 3 and 7, or 7 and 3, both give 3 * 2^32 + 7 = 12884901895, so a row is found
// whichever way its area was drawn.
quint64 FlowPairKey(int ANode1, int ANode2)
{
    const auto lo = static_cast<quint32>(std::min(ANode1, ANode2));
    const auto hi = static_cast<quint32>(std::max(ANode1, ANode2));
    return (quint64(lo) << 32) | hi;
}

// The report rows of the last run as the flow report numbers them (flows 1.., row indexes in list
// order), with the first row of every segment and the first flow-opening row at every node. Empty
// when the rows are stale.
struct TFlowDocRows {
    // The network is dereferenced in the initialiser list, so callers must have ruled out a null
    // AModel.Net. The object holds a reference to that network and must not outlive it.
    explicit TFlowDocRows(const TYvReportModel &AModel) : Report(AModel, 2), Net(*AModel.Net)
    {
        // Must come before the flow numbers are used. On the early return the containers stay
        // empty, which the readers handle: loops from flow 1 do not run, and the lookups give
        // nullptr.
        if (!Report.HasResult()) // also numbers the flows and fills the running times
            return;
        // One slot more than the count, as flows are numbered from 1. EnterRow gets the same extra
        // slot for node numbers, and its 0 means that no row has been found.
        Flows.resize(static_cast<size_t>(Report.FlowCount()) + 1);
        EnterRow.assign(static_cast<size_t>(Net.GetNodeSize()) + 1, 0);
        for (int i = 1; i <= Net.GetReportSize(); ++i) {
            const TReport &row = *Net.Report[static_cast<size_t>(i)];
            // A row without a positive flow number joins no flow, yet it is still entered in Pair
            // and EnterRow below.
            if (const int f = Report.FlowNumber(row.Npot); f > 0)
                Flows[static_cast<size_t>(f)].push_back(i);
            // try_emplace leaves an existing entry alone, so when several rows cross the same pair
            // of nodes the earliest in the report wins.
            Pair.try_emplace(FlowPairKey(row.InpIndex, row.OutpIndex), i);
            // Only rows that open a flow count, and the test for 0 keeps the earliest one at a
            // node. Both ends are recorded, since the caller knows the node but not on which side
            // of the row it stands. The node numbers index EnterRow directly and must not exceed
            // the network's node count.
            if (row.first)
                for (const int node : {row.InpIndex, row.OutpIndex})
                    if (EnterRow[static_cast<size_t>(node)] == 0)
                        EnterRow[static_cast<size_t>(node)] = i;
        }
    }

    const TReport &Row(int AIndex) const { return *Net.Report[static_cast<size_t>(AIndex)]; }
    // Finds the row for an area from its two ends in any order, or nullptr when the run has no row
    // for it. The pointer refers to the network's own report row.
    const TReport *RowOfPair(int ANode1, int ANode2) const
    {
        const auto it = Pair.find(FlowPairKey(ANode1, ANode2));
        return it == Pair.end() ? nullptr : &Row(it->second);
    }
    const TReport *EnterRowOf(int ANode) const
    {
        // The range test also covers stale results, when EnterRow has size 0 and any node number
        // is out of range.
        if (ANode <= 0 || ANode >= static_cast<int>(EnterRow.size()) ||
            EnterRow[static_cast<size_t>(ANode)] == 0)
            return nullptr;
        return &Row(EnterRow[static_cast<size_t>(ANode)]);
    }
    // "(Образован слиянием потоков №№ ...)" of a row that opens a merged flow.
    QString MergedFrom(const TReport &ARow) const
    {
        // A single incoming flow is a continuation rather than a merge, so the sentence is left
        // out. PotIn is read from index 1, and its entries are turned into the report's flow
        // numbers; those without a number are skipped. Flows 1 and 2 give "1, 2" after the sign.
        if (ARow.sizeinnnode() <= 1)
            return QString();
        QStringList numbers;
        for (int j = 1; j <= ARow.sizeinnnode() && j < ARow.PotIn.size(); ++j)
            if (const int number = Report.FlowNumber(ARow.PotIn[j]); number > 0)
                numbers << QString::number(number);
        return FlowText(FlowStr("(Образован слиянием потоков №№ ") + numbers.join(QStringLiteral(", ")) +
                        QStringLiteral(")\\par"));
    }

    TYVReport Report;
    TPipeLine &Net;
    std::vector<std::vector<int>> Flows; // index 0 unused
    // From the key of FlowPairKey to the index of the first report row between those nodes.
    std::unordered_map<quint64, int> Pair;
    // By node number: the index of the first row that opens a flow at that node, 0 for none.
    std::vector<int> EnterRow;
};

// The incoming terms "(q·δ)+(q·δ)..." of a row and the characters their values take.
struct TFlowIncoming {
    QString Terms;
    // Counts only the characters of the values, not the brackets, dots or plus signs around them.
    int Chars = 0;
    int Count = 0;
    // Estimates the printed length, with k characters allowed per term for the signs around its
    // values. With 8 characters in 2 terms, Length(3) is 8 + 3 * 2 = 14.
    int Length(int k) const { return Chars + k * Count; }
};

// Joins the incoming flows into the sum that stands in the intensity and delay formulas.
// Intensities 5 and 7.5 with widths 1.2 and 2 give (5·1.2)+(7.5·2), with 8 value characters and a
// count of 2. The arrays are read from 1, and j is held below both sizes so that a shorter one
// ends the loop.
TFlowIncoming FlowIncomingOf(const TReport &ARow)
{
    TFlowIncoming result;
    for (int j = 1; j <= ARow.sizeinnnode() && j < ARow.qIn.size() && j < ARow.ShIn.size(); ++j) {
        if (ARow.qIn[j] <= 0)
            continue;
        const QString q = FlowNum(ARow.qIn[j]);
        const QString sh = FlowNum(ARow.ShIn[j]);
        // The plus depends on how many terms were written, not on j. If the first flow has no
        // intensity and is skipped, the second still starts the sum without a plus.
        result.Terms += (result.Count == 0 ? QStringLiteral("(") : QStringLiteral("+(")) + q +
                        QStringLiteral("\\'b7") + sh + QLatin1Char(')');
        result.Chars += static_cast<int>(q.size() + sh.size());
        ++result.Count;
    }
    return result;
}

// MM counts groups from 1, and 0 means none, while the tables count from 0: MM 3 looks up group 2,
// and both 0 and 1 look up group 0. Kinds or groups outside the tables give 0 instead of reaching
// the lookup.
double FlowQAtMaxDensity(const TReport &ARow)
{
    const int group = ARow.MM > 0 ? ARow.MM - 1 : 0;
    if (!IsFlowKind(ARow.type_) || !IsFlowGroup(group))
        return 0;
    return AreaQAtMaxDensity(ARow.type_, group, ARow.l, ARow.Sh);
}

// The step-by-step derivation for every flow and area it crosses.
QString FlowDerivation(const TFlowDocRows &ARows)
{
    // Writes the calculation as a reader would do it by hand, but the results are the values
    // stored in the rows; only the limit intensity qPred is looked up again. A row that is both
    // first and input gets its density, speed and time from the head count, and a row that is not
    // input gets them from the flows coming in.
    QString s;
    const TPipeLine &net = ARows.Net;
    // A network without drawing settings counts as having the congestion time switched off.
    const bool vrSk = net.DrawingSets != nullptr && net.DrawingSets->vr_sk;
    const QString mul = QStringLiteral(" \\'b7 ");
    const QString d20 = FlowDelta(QStringLiteral("fs20"));
    const QString d25 = FlowDelta(QStringLiteral("fs25"));
    // Stays true until the note explaining the symbols has been printed, below the first row that
    // both opens a flow and is an input. Opening rows up to and including that one carry the
    // asterisk pointing to it.
    bool footnote = true;
    for (size_t i = 1; i < ARows.Flows.size(); ++i) {
        for (const int r : ARows.Flows[i]) {
            const TReport &row = ARows.Row(r);
            const QString l = FlowNum(row.l);
            const QString sh = FlowNum(row.Sh);
            const QString lud = QString::number(row.Lud);
            const QString plch = FlowNum(row.Plch);
            if (row.first)
                s += FlowRtfParagraph(FlowStr("Поток №%1\\par").arg(i), QStringLiteral("qc"),
                                      QStringLiteral("f1"), QStringLiteral("fs30")) +
                     ARows.MergedFrom(row);
            s += FlowRtfParagraph(FlowStr("Участок ") + RtfEscape(row.Inp) + QLatin1Char('-') +
                                      RtfEscape(row.Outp) + QStringLiteral("\\par"),
                                  QStringLiteral("ql\\ul"), QStringLiteral("f1"), QStringLiteral("fs26"));
            s += FlowText(YvAreaKindName(row.type_) + QStringLiteral(". l = ") + l + FlowStr(" м, "));
            if (row.first) {
                const QString marker = footnote ? QStringLiteral("*") : QString();
                s += FlowText(d25 + QStringLiteral(" = ") + sh + FlowStr(" м, "));
                s += FlowText(QStringLiteral("N = ") + lud + QStringLiteral(", f = ") + plch +
                              FlowStr(" м{\\super 2}") + marker + QStringLiteral(".\\par"));
                if (row.MM > 1)
                    s += FlowText(TNode::MMGroupName(0, row.MM - 1) + QStringLiteral(".\\par"));
                // Density is people times projection area over floor area. With N = 10, f = 0.1, l
                // = 5 and a width of 2 the fraction reads 10·0.1 over 5·2, that is 0.1; the
                // printed result itself is row.D.
                if (row.input) {
                    s += FlowText(FlowStr("Определим плотность потока (D):\\par"));
                    s += FlowEq(QStringLiteral("D = \\\\f(N") + mul + QStringLiteral("f;l") + mul + d25 +
                                QStringLiteral(") = \\\\f(") + lud + mul + plch + QLatin1Char(';') + l +
                                QStringLiteral("\\'b7") + sh + QStringLiteral(") = ") + FlowNum(row.D) +
                                FlowStr(" м\\\\s\\\\up3(2)/м\\\\s\\\\up3(2)"));
                    s += FlowText(FlowStr("Определим скорость и интенсивность:\\par"));
                    s += FlowEq(QStringLiteral("v = ") + FlowNum(row.v) + FlowStr(" м/мин"));
                    s += FlowEq(QStringLiteral("q = ") + FlowNum(row.q) + FlowStr(" м/мин"));
                    s += FlowText(FlowStr("Рассчитаем время на участке:\\par"));
                    s += FlowEq(FlowTau() + QStringLiteral(" := \\\\f(l;v) = \\\\f(") + l + QLatin1Char(';') +
                                FlowNum(row.v) + QStringLiteral(") = ") + FlowNum(row.t) + FlowStr(" мин."));
                    s += FlowText(FlowStr("Общее время от начала эвакуации ") + FlowNum(row.tob) +
                                  FlowStr(" мин.\\par\\par"));
                    if (footnote) {
                        s += FlowRtfParagraph(
                            FlowStr("*Где l - длина участка,") + d25 +
                                FlowStr(" - ширина участка, N - количество людей на участке, f - средняя "
                                        "площадь горизонтальной проекции человека.\\par\\par"),
                            QStringLiteral("ql"), QStringLiteral("f1"), QStringLiteral("fs18"));
                        footnote = false;
                    }
                }
            } else {
                s += FlowText(FlowDelta(QStringLiteral("fs24")) + QStringLiteral(" = ") + sh +
                              FlowStr(" м, "));
                s += FlowText(QStringLiteral("N = ") + lud + QStringLiteral(", f = ") + plch +
                              FlowStr(" м{\\super 2}.\\par"));
            }
            // What follows derives the intensity from incoming flows, which an input row does not
            // have.
            if (row.input)
                continue;

            s += FlowText(FlowStr("Определим интенсивность потока (q):\\par"));
            const TFlowIncoming in = FlowIncomingOf(row);
            // The general form of the formula, without numbers. In EQ, \i with \su draws a
            // summation sign and \s\do3 lowers the index by three points. Arguments are separated
            // by semicolons, so a decimal comma inside a value does not split it.
            const QString g = QStringLiteral("q = \\\\f(\\\\i\\\\su(;;q\\\\s\\\\do3(i-1)") + mul + d20 +
                              QStringLiteral("\\\\s\\\\do3(i-1)); ") + d20 +
                              QStringLiteral("\\\\s\\\\do3(i)) = ");
            const QString fraction =
                QStringLiteral("\\\\f(") + in.Terms + QLatin1Char(';') + sh + QLatin1Char(')');
            const QString qbuf = QStringLiteral(" = ") + FlowNum(row.qbuf) + FlowStr(" м/мин");
            // Decides how many paragraphs the formula takes, since a long EQ field does not wrap
            // by itself. Four incoming flows of 7 value characters give 28 + 12 = 40 and stay on
            // one line; five give 35 + 15 = 50, and the general form gets its own line. From 90 on
            // the result is split off too.
            const int lq = in.Length(3);
            if (lq < 45) {
                s += FlowEq(g + fraction + qbuf);
            } else if (lq < 90) {
                s += FlowEq(g) + FlowEq(fraction + qbuf);
            } else {
                s += FlowEq(g) + FlowEq(fraction) + FlowEq(qbuf);
            }
            // A positive delay marks a row where the inflow exceeds what the area can pass. The
            // formula above shows the inflow value qbuf, and this line shows the limit q that is
            // used in its place.
            if (row.tz > 0) {
                s += FlowEq(FlowStr("т.к. q>q{\\sub max} примем q = q{\\sub пред} = ") + FlowNum(row.q) +
                            FlowStr(" м/мин"));
                s += FlowText(QStringLiteral("\\par"));
            }
            // For such a row no speed is printed: the time formula shows the letter v where the
            // number would be, and the time itself still comes from row.t.
            const bool shortDoorway = IsShortDoorwayRow(row);
            QString speed = QStringLiteral("v");
            if (!shortDoorway) {
                s += FlowText(FlowStr("Определим скорость:\\par"));
                speed = FlowNum(row.v);
            }
            if (row.tz <= 0) {
                if (shortDoorway) {
                    s += FlowText(FlowStr(
                        "Т.к. интенсивность движения на участке меньше максимальной величины: \\par"));
                } else {
                    s += FlowEq(QStringLiteral("v = ") + FlowNum(row.v) + FlowStr(" м/мин"));
                    s += FlowText(FlowStr("Рассчитаем время на участке: \\par"));
                }
                s += FlowEq(FlowTau() + QStringLiteral(" = \\\\f(l;v) = \\\\f(") + l + QLatin1Char(';') +
                            speed + QStringLiteral(") = ") + FlowNum(row.t) + FlowStr(" мин. "));
            } else {
                // The limit intensity is looked up from the area's kind, group, length and width
                // for use in the delay formulas. It prints as 0 when the kind or group is not in
                // the tables.
                const QString qPred = FlowNum(FlowQAtMaxDensity(row));
                if (!shortDoorway)
                    s += FlowEq(FlowStr("v{\\sub пред} = ") + FlowNum(row.v) + FlowStr(" м/мин"));
                s += FlowText(FlowStr("Т.к. интенсивность движения на участке больше максимальной вычислим "
                                      "время задержки: \\par"));
                // Delay is N·f times the difference between the inverse outflow and the inverse
                // inflow. With N = 100, f = 0.1, a limit of 10, a width of 1 and incoming terms
                // adding up to 20, it is 10 · (1/10 - 1/20) = 0.5 min. The text is cut at the
                // minus so that the two halves can go on separate lines.
                const QString a =
                    FlowTau() + FlowStr("{\\super з} = N") + mul + FlowStr("f ( \\\\f(1;q{\\sub пред}\\'b7") +
                    d20 + QStringLiteral("{\\sub i}) - \\\\f(1;q{\\sub i-1}\\'b7") + d20 +
                    QStringLiteral("{\\sub i-1}) ) = ") + lud + mul + plch + QStringLiteral(" ( \\\\f(1;") +
                    qPred + QStringLiteral("\\'b7") + sh + QStringLiteral(") ");
                const QString b = QStringLiteral("- \\\\f(1;") + in.Terms + QStringLiteral(") )");
                const QString tz = QStringLiteral(" = ") + FlowNum(row.tz) + FlowStr(" мин.");
                // Allows 2 characters per term and has its own limits, because the first half
                // already fills part of the line. Three flows of 7 value characters give 21 + 6 =
                // 27 and fit one line; five give 35 + 10 = 45 and take two.
                const int lz = in.Length(2);
                if (lz < 35) {
                    s += FlowEq(a + b + tz);
                } else if (lz < 95) {
                    // A formula broken at a minus repeats it at the start of the next line.
                    s += FlowEq(a + QLatin1Char('-')) + FlowEq(b + tz);
                } else {
                    s += FlowEq(a + QLatin1Char('-')) + FlowEq(b) + FlowEq(tz);
                }
                // Congestion time is the time needed to let everyone through at the limit
                // intensity, N·f over limit times width. The numbers of the delay example give 10
                // / (10 · 1) = 1 min.
                if (vrSk) {
                    s += FlowText(FlowStr("Вычислим время скопления: \\par"));
                    s +=
                        FlowEq(FlowTau() + FlowStr("{\\sub ск} = \\\\f(N") + mul +
                               FlowStr("f;q{\\sub пред}\\'b7") + d20 + QStringLiteral("{\\sub i}) = \\\\f(") +
                               lud + mul + plch + QLatin1Char(';') + qPred + QStringLiteral("\\'b7") + sh +
                               QStringLiteral(") = ") + FlowNum(row.tsk) + FlowStr(" мин."));
                }
                s += FlowText(FlowStr("Рассчитаем время на участке: \\par"));
                // The delay is added to the walking time, so row.t already contains it. A length
                // of 10 at speed 20 with a delay of 0.5 gives 0.5 + 0.5 = 1 min.
                s += FlowEq(FlowTau() + FlowStr(" = \\\\f(l;v{\\sub пред}) + ") + FlowTau() +
                            FlowStr("{\\super з} = \\\\f(") + l + QLatin1Char(';') + speed +
                            QStringLiteral(")+") + FlowNum(row.tz) + QStringLiteral(" = ") + FlowNum(row.t) +
                            FlowStr(" мин."));
            }
            s += FlowText(FlowStr("Общее время от начала эвакуации ") + FlowNum(row.tob) +
                          FlowStr(" мин.\\par\\par"));
        }
    }
    return s;
}

// The per-flow tables with the bookmarks between each flow's heading and its summary row, and the
// summary table.
QString FlowTables(const TFlowDocRows &ARows)
{
    // Builds two texts in one pass: s collects a table per flow, and summary collects one row per
    // flow and is appended after them. The summary can therefore use the totals just gathered,
    // without going through the rows a second time.
    const TPipeLine &net = ARows.Net;
    const bool vrSk = net.DrawingSets != nullptr && net.DrawingSets->vr_sk;
    // Three is the precision handed to SchemeDecimals when the network has no drawing settings.
    const int decimals = SchemeDecimals(net.DrawingSets ? net.DrawingSets->precision : 3);
    const QString nbsp = YvNbsp();
    QString s;
    QString summary = FlowStr("{\\pard\\qc\\fs20\\b № потока\\cell Количество людей\\cell Средняя площадь "
                              "горизонтальной проекции человека, м{\\super 2}\\cell Длина, м\\cell Время") +
                      nbsp + FlowStr(", мин. \\cell}") + FlowRtfTableRow(5, 30);
    const QString areaRow = FlowRtfTableRow(7, 10);
    bool legendDone = false;
    for (size_t i = 1; i < ARows.Flows.size(); ++i) {
        const QString n = QString::number(i);
        // Declared inside the loop so that each flow starts from zero. A flow without rows would
        // still get its total line and summary row, both showing zeros.
        double sum = 0, length = 0, endTime = 0;
        qint32 keptLud = 0;
        double keptPlch = 0;
        for (const int r : ARows.Flows[i]) {
            const TReport &row = ARows.Row(r);
            if (row.first) {
                sum = 0;
                // The heading of flow 3 carries bookmark p3 and links to pt3, while its summary
                // row carries pt3 and links to p3. The two names must be changed together or the
                // jumps lead nowhere.
                s += FlowRtfHyperlink(QStringLiteral(" {\\*\\bkmkstart p") + n + FlowStr("} Поток №") + n +
                                          QStringLiteral("\\par"),
                                      QStringLiteral("pt") + n, QStringLiteral("qc"), QStringLiteral("fs28"),
                                      QStringLiteral("f1"));
                s += ARows.MergedFrom(row);
                s += FlowText(QStringLiteral("N = ") + QString::number(row.Lud) + QStringLiteral(", f = ") +
                              FlowNum(row.Plch) + FlowStr(" м{\\super 2}"));
                if (row.input)
                    s += FlowText(QStringLiteral(", D = ") + FlowNum(row.D) +
                                  FlowStr(" м{\\super 2}/м{\\super 2}"));
                if (row.MM > 1)
                    s += FlowText(QStringLiteral(", ") + TNode::MMGroupName(0, row.MM - 1));
                s += QStringLiteral(".\\par\\fs8");
                // The symbols are explained under the first flow heading only, once per document.
                if (!legendDone) {
                    s += FlowRtfParagraph(
                        FlowStr("Где N - количество людей, f - средняя площадь "
                                "горизонтальной проекции человека, D - плотность потока.\\par"),
                        QStringLiteral("ql"), QStringLiteral("f1"), QStringLiteral("fs18"));
                    legendDone = true;
                }
                s += QStringLiteral("\\par\\fs8");
                s += FlowStr("{\\pard\\qc\\fs20\\b Участок\\cell Тип\\cell Длина,") + nbsp +
                     FlowStr("м.\\cell Ширина,") + nbsp + FlowStr("м.\\cell Интенсивность,") + nbsp +
                     FlowStr("м/мин.\\cell Скорость,") + nbsp + FlowStr("м/мин.\\cell Время,") + nbsp +
                     FlowStr("мин. \\cell}") + FlowRtfTableRow(7, 30);
                // The summary shows the people and projection area of the row that opens the flow,
                // so they are kept here for use after the loop.
                keptLud = row.Lud;
                keptPlch = row.Plch;
            }
            s += QStringLiteral("{\\pard\\qc\\fs20 ") + RtfEscape(row.Inp) + QLatin1Char('-') +
                 RtfEscape(row.Outp) + QStringLiteral("\\cell ") + YvAreaKindName(row.type_) +
                 QStringLiteral("\\cell ") + FlowNum(row.l) + QStringLiteral("\\cell ") + FlowNum(row.Sh) +
                 QStringLiteral("\\cell ") + FlowNum(row.q) + QStringLiteral("\\cell ") + FlowNum(row.v) +
                 QStringLiteral("\\cell ");
            // The figure in brackets is the running total within the flow: times 0.5 and 0.25
            // print as 0.5 (0.5) and 0.25 (0.75). The delay named after it is already part of t
            // and is not added again.
            sum += row.t;
            if (row.tz <= 0) {
                s += FlowNum(row.t) + nbsp + QLatin1Char('(') +
                     FlowNum(static_cast<double>(SchemeRound(sum, decimals))) + QStringLiteral(") \\cell}");
            } else {
                s += FlowNum(row.t) + nbsp + QLatin1Char('(') + FlowNum(sum) + FlowStr(") (время задержки ") +
                     FlowNum(row.tz) + FlowStr(" мин.");
                // The delay text above leaves its bracket open, so both alternatives have to close
                // it.
                s += vrSk ? FlowStr(", время скопления ") + FlowNum(row.tsk) + FlowStr(" мин.)")
                          : QStringLiteral(")");
                s += QStringLiteral("\\cell}");
            }
            s += areaRow;
            // Overwritten on each row, so the last one supplies the flow's end time. It runs from
            // the start of evacuation and can exceed the bracketed sum, which begins anew when
            // flows merge.
            endTime = row.tob;
            length += row.l;
        }
        s += FlowStr("{\\pard\\qr\\fs20 Общее время потока: ") +
             FlowRtfParagraph(FlowNum(endTime), QStringLiteral("ql\\b"), QStringLiteral("f1"),
                              QStringLiteral("fs22")) +
             QStringLiteral("\\cell}") + FlowRtfTableRow(1, 10) + QStringLiteral("\\par\\fs8");
        summary += QStringLiteral("{\\pard\\qc\\fs20 {\\*\\bkmkstart pt") + n + QStringLiteral("}") +
                   FlowRtfHyperlink(n, QStringLiteral("p") + n, QStringLiteral("ql\\b\\ul"),
                                    QStringLiteral("fs20"), QStringLiteral("f1")) +
                   QStringLiteral("\\cell ") + QString::number(keptLud) + QStringLiteral("\\cell ") +
                   FlowNum(keptPlch) + QStringLiteral("\\cell ") + FlowNum(length) +
                   QStringLiteral("\\cell ") + FlowNum(endTime) + QStringLiteral("\\cell}") +
                   FlowRtfTableRow(5, 10);
    }
    return s + FlowRtfEmptyLine() + FlowRtfEmptyLine() +
           FlowText(FlowStr("Сводная таблица по потокам:\\par")) + FlowRtfEmptyLine() + summary +
           FlowRtfEmptyLine();
}

// "t{\sub p} = max \{t1;t2\} = T мин." in "0.###".
QString FlowTotalFormula(TPipeLine &ANet)
{
    // The times start at index 1, so size() - 1 is their number. With 2.5 and 3.1 the line reads
    // max {2.5;3.1} = 3.1, and with one exit it shows the total alone. The braces are escaped in
    // the text, as bare ones would open and close an RTF group.
    const QList<double> times = ExitFlowTimes(ANet);
    QString formula = QStringLiteral("t{\\sub p} = ");
    if (times.size() - 1 > 1) {
        QStringList parts;
        for (qsizetype k = 1; k < times.size(); ++k)
            parts << YvNum(times[k]);
        formula += QStringLiteral("max \\{") + parts.join(QLatin1Char(';')) + QStringLiteral("\\} = ");
    }
    return FlowRtfParagraph(formula + YvNum(LastTotalEvacTime(ANet)) + FlowStr(" мин. \\par\\par"),
                            QStringLiteral("qc"), QStringLiteral("f1"), QStringLiteral("fs24"));
}

} // namespace

QString TYvCustomReport::TotalEvacTimeRtf(TPipeLine &ANet)
{
    const double total = LastTotalEvacTime(ANet);
    QString s = FlowRtfParagraph(FlowStr("Определим общее расчетное время эвакуации\\par\\par"),
                                 QStringLiteral("ql\\ul"), QStringLiteral("f1"), QStringLiteral("fs26")) +
                FlowTotalFormula(ANet);
    // Rounded to whole seconds, as the flow report counts them (49.9 s reads 50 s).
    const long long total_s = std::llround(total * 60.0);
    // Splitting after rounding keeps the seconds below 60: 0.995 min is 59.7 s, rounds to 60, and
    // reads 1 min 0 s. A total of 2.49 min is 149 s, hence 2 min 29 s.
    const long long minutes = total_s / 60;
    const long long seconds = total_s % 60;
    // Below one minute the minutes are left out, so 45 s does not read as 0 min 45 s.
    const QString tail = minutes == 0 ? FlowStr(" (или %1 сек.)").arg(seconds)
                                      : FlowStr(" (или %1 мин. %2 сек.)").arg(minutes).arg(seconds);
    s += FlowRtfParagraph(FlowStr("Итак, общее расчетное время эвакуации равно ") + YvNum(total) +
                              FlowStr(" мин.") + tail,
                          QStringLiteral("ql\\ul"), QStringLiteral("f1"), QStringLiteral("fs26"));
    return s;
}

// The limit itself passes: exactly 6 minutes still reads as not exceeding, and only a greater
// value changes the sentence.
QString TYvCustomReport::CongestionVerdict(const TPipeLine &ANet)
{
    return FlowRtfParagraph(ANet.MaxCongestionTimeAll() > 6
                                ? FlowStr("Время скопления ПРЕВЫШАЕТ 6 минут.\\par")
                                : FlowStr("Время скопления не превышает 6 минут.\\par"),
                            QStringLiteral("ql\\i"), QStringLiteral("f1"), QStringLiteral("fs24"));
}

// Lists the network's areas floor by floor, joining drawing data with the rows of the last run.
// Without a network it returns an empty text instead of throwing. With stale results the lookups
// find nothing, so density and time stay dashes while the geometry is still shown.
QString TYvCustomReport::SimpleTableRtf(const TYvReportModel &AModel)
{
    if (AModel.Net == nullptr)
        return QString();
    const TFlowDocRows rows(AModel);
    TPipeLine &net = *AModel.Net;
    TYvTable table = YvSegmentTable();
    table.Width = kFlowTableWidth;
    // By the network's own floors: the fire model may list fewer.
    std::vector<std::vector<int>> byFloor(static_cast<size_t>(net.etag_num) + 1);
    // Sorting the areas into floors first needs one pass instead of one per floor, and keeps their
    // order within a floor. An area whose floor number lies outside 1 to etag_num does not appear
    // in the table.
    for (int a = 1; a <= net.GetAreaSize(); ++a) {
        const int etag = net.Area[static_cast<size_t>(a)].etag;
        if (etag >= 1 && etag <= net.etag_num)
            byFloor[static_cast<size_t>(etag)].push_back(a);
    }
    const QString dash = QStringLiteral("-");
    for (int etag = 1; etag <= net.etag_num; ++etag) {
        const auto &areas = byFloor[static_cast<size_t>(etag)];
        // Skipped before the caption is added, so a floor without areas leaves no lone heading.
        if (areas.empty())
            continue;
        table.Rows.push_back({net.GetEtagCaption(etag)});
        for (const int a : areas) {
            const TArea &area = net.Area[static_cast<size_t>(a)];
            QString persons = dash, proj = dash, group = dash, density = dash, time = dash;
            // Both ends are examined without stopping, so if both are entrances Top2 overwrites
            // what Top1 gave. The density is the exception: it stays from Top1 when no flow opens
            // at Top2.
            for (const int top : {area.Top1, area.Top2}) {
                if (!net.IsValidNode(top) || net.Node[static_cast<size_t>(top)]._type != ntEnter)
                    continue;
                const TNode &node = net.Node[static_cast<size_t>(top)];
                persons = QString::number(node.H);
                proj = FlowNum(node.Plch);
                group = node.GetMMGroupName(1);
                if (const TReport *row = rows.EnterRowOf(top))
                    density = FlowNum(row->D);
            }
            // Every row's time runs from the start of evacuation, after a merge too (the flow's
            // own sum starts again at the merge).
            if (const TReport *row = rows.RowOfPair(area.Top1, area.Top2))
                time = FlowNum(row->tob);
            // The texts go in unescaped, since TYvTable holds plain text. Their number and order
            // have to match the header that YvSegmentTable supplies.
            table.Rows.push_back({net.GetAreaNumString(a), YvAreaKindName(area._type), FlowNum(area.l),
                                  FlowNum(area.Sh), persons, proj, group, density, time});
        }
    }
    return YvTableRtf(table);
}

// Replaces ARtf with a complete document: segment table, total time, congestion verdict,
// calculation points and, if asked for, the floor pictures. The pictures are added before
// FlowRtfEnd because they must lie inside the document group.
void TYvCustomReport::GenerateVeryShortReport(const TYvReportModel &AModel, bool APictures, QString &ARtf)
{
    if (AModel.Net == nullptr)
        throw EQvError(QStringLiteral("Нет данных для отчета о расчете эвакуации"));
    TPipeLine &net = *AModel.Net;
    ARtf = RtfDocHeader() + SimpleTableRtf(AModel) + FlowRtfEmptyLine() + TotalEvacTimeRtf(net) +
           FlowRtfEmptyLine() + FlowRtfEmptyLine() + CongestionVerdict(net) +
           FlowTotalEvacTimeTable(net, true);
    if (APictures)
        ARtf += FlowFloorPictures(AModel);
    ARtf += FlowRtfEnd();
}

// The full form, with the derivation in place of a segment table. The TFlowDocRows temporary lives
// until the end of the whole expression, long enough for FlowDerivation to read it by reference.
QString FlowDetailText(const TYvReportModel &AModel, bool APictures)
{
    if (AModel.Net == nullptr)
        throw EQvError(QStringLiteral("Нет данных для отчета о расчете эвакуации"));
    TPipeLine &net = *AModel.Net;
    QString s = RtfDocHeader() + FlowDerivation(TFlowDocRows(AModel)) +
                TYvCustomReport::TotalEvacTimeRtf(net) + FlowTotalEvacTimeTable(net, true);
    if (APictures)
        s += FlowFloorPictures(AModel);
    return s + FlowRtfEnd();
}

// The table form: flow tables with their summary, the total time, the congestion verdict, the
// calculation points and optional pictures, then an appendix listing the input data of the areas.
QString FlowTableReportRtf(const TYvReportModel &AModel, bool APictures)
{
    if (AModel.Net == nullptr)
        throw EQvError(QStringLiteral("Нет данных для отчета о расчете эвакуации"));
    TPipeLine &net = *AModel.Net;
    const double total = LastTotalEvacTime(net);
    const long long total_s = std::llround(total * 60.0); // whole seconds, rounded
    QString s = RtfDocHeader() + FlowTables(TFlowDocRows(AModel)) +
                FlowRtfParagraph(FlowStr("Определим общее расчетное время эвакуации\\par\\par"),
                                 QStringLiteral("ql\\ul"), QStringLiteral("f1"), QStringLiteral("fs24")) +
                FlowTotalFormula(net);
    QString tail = FlowStr(" мин. (или ");
    // Minutes appear from 60 seconds on: 149 gives 2 min 29 s, and 45 gives only the seconds.
    if (total_s >= 60)
        tail += FlowStr("%1 мин. ").arg(total_s / 60);
    tail += FlowStr("%1 сек.)").arg(total_s % 60);
    // The number sits in a nested group, so its bold ends with the inner brace, while the
    // underline set outside continues through it and the tail.
    s += FlowRtfParagraph(FlowStr("Итак, общее расчетное время эвакуации равно ") +
                              FlowRtfParagraph(YvNum(total), QStringLiteral("ql\\b"), QStringLiteral("f1"),
                                               QStringLiteral("fs24")) +
                              tail,
                          QStringLiteral("ql\\ul"), QStringLiteral("f1"), QStringLiteral("fs24"));
    s += FlowRtfEmptyLine() + FlowRtfEmptyLine() + TYvCustomReport::CongestionVerdict(net) +
         FlowTotalEvacTimeTable(net, true);
    if (APictures)
        s += FlowFloorPictures(AModel);
    // The appendix starts on a new page. \'7b and \'7d are curly braces given by their character
    // codes, so they print as text and do not open or close a group.
    s += QStringLiteral("\\page") +
         FlowRtfParagraph(FlowStr("Приложение к расчетной схеме \\'7bVar_ScenarioNumber3\\'7d.2\\par"),
                          QStringLiteral("qc\\b\\i"), QStringLiteral("f1"), QStringLiteral("fs28")) +
         FlowRtfEmptyLine();
    s += FlowStr(
             "{\\pard\\qc\\fs20\\b № участка\\cell Количество людей\\cell Тип участка\\cell Длина, м.\\cell "
             "Ширина, м.\\cell}") +
         FlowRtfTableRow(5, 30);
    const QString row = FlowRtfTableRow(5, 10);
    // Goes through all areas in network order, whatever their floor, so an area that the simple
    // table leaves out for its floor number is still listed here.
    for (int a = 1; a <= net.GetAreaSize(); ++a) {
        const TArea &area = net.Area[static_cast<size_t>(a)];
        QString persons = QStringLiteral("-");
        for (int top : {area.Top1, area.Top2}) // an entrance at Top2 wins, as in the simple table
            if (net.IsValidNode(top) && net.Node[static_cast<size_t>(top)]._type == ntEnter)
                persons = QString::number(net.Node[static_cast<size_t>(top)].H);
        s += QStringLiteral("{\\pard\\qc\\fs20 ") + RtfEscape(net.GetAreaNumString(a)) +
             QStringLiteral("\\cell ") + persons + QStringLiteral("\\cell ") +
             RtfEscape(YvAreaKindName(area._type)) + QStringLiteral("\\cell ") + FlowNum(area.l) +
             QStringLiteral("\\cell ") + FlowNum(area.Sh) + QStringLiteral("\\cell}") + row;
    }
    return s + FlowRtfEmptyLine() + FlowRtfEnd();
}

// The document is finished in memory before the file is touched, so an exception while building it
// leaves an existing file as it was. The text is converted to code page 1251 because the header
// declares that encoding, and RtfPrepareForReaders then works on the converted bytes, so these
// steps cannot change places.
void TYvVisualReport::GenerateReport(const TYvReportModel &AModel, const QString &AFileName,
                                     const TYvReportParams &AParams)
{
    QString rtf;
    GenerateVeryShortReport(AModel, AParams.IsInsertStageImages, rtf);
    QByteArray bytes = StrToCp1251(rtf);
    RtfPrepareForReaders(bytes);
    WriteFileAtomically(AFileName, bytes);
}
