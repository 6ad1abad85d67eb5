#include "flow/u_YV_ReportXml.h"

#include "base/UtoRTF.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlValues.h"
#include "flow/u_YV_FlowBridge.h"
#include "flow/u_YV_ReportRtf.h"
#include "plan/u_YV_PipeLine.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <memory>

namespace {

constexpr int kFlowTableWidth = 8000;
constexpr int kFlowPictWidth = 8000;
constexpr int kFlowPictHeight = 13000;

int RoundHalfEven(double AValue)
{
    return static_cast<int>(std::nearbyint(AValue)); // default rounding mode: halves to even
}

QString FlowStr(const char *AText)
{
    return QString::fromUtf8(AText);
}

// Areas carrying a calculation point, sorted by its name.
TAreaList FlowCalcPointAreas(const TPipeLine &ANet)
{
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
    const bool routed = ANet.IsValidNode(ANode) && ANet.Node[static_cast<size_t>(ANode)].EnterSet;
    return routed ? ANet.CalcPersonCount(ANode) : 0;
}

pugi::xml_node FlowChildOrNew(pugi::xml_node AParent, const char *AName)
{
    pugi::xml_node child = AParent.child(AName);
    return child ? child : AParent.append_child(AName);
}

void FlowSetAttr(pugi::xml_node ANode, const char *AName, const QString &AValue)
{
    const QByteArray utf8 = AValue.toUtf8();
    ANode.append_attribute(AName).set_value(utf8.constData());
}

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

// Writes AData through a temporary file in the same folder; the old file stays on failure.
void FlowSaveBytes(const QByteArray &AData, const QString &AFileName)
{
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(AData) != AData.size() || !file.commit())
        throw EQvError(
            QStringLiteral("Не удалось записать файл \"%1\": %2").arg(AFileName, file.errorString()));
}

// The flow report's sections close their rows over 9000 twips; these documents use 8000.
void FlowNarrowRows(QString &ARtf)
{
    static const std::pair<int, int> kRows[] = {{1, 1}, {1, 10}, {5, 10}, {5, 30}, {7, 10}, {7, 30}, {9, 1}};
    for (const auto &[cells, border] : kRows)
        ARtf.replace(YvRow(cells, border), FlowRtfTableRow(cells, border));
}

} // namespace

// ---- Fragments ----------------------------------------------------------------------------------

QString RtfDocHeader()
{
    static const QString header = FlowStr(
        "{\\rtf1\\ansi\\ansicpg1251\\uc1\\deff0\\stshfdbch37\\stshfloch37\\stshfhich37\\stshfbi37\\deflang104"
        "9"
        "\\deflangfe1049"
        "{\\fonttbl{\\f0\\froman\\fcharset204\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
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

QString FlowRtfParagraph(const QString &AText, const QString &AAlign, const QString &AFont,
                         const QString &ASize)
{
    return QStringLiteral("{\\pard\\") + AAlign + QStringLiteral("\\") + ASize + QStringLiteral("\\") +
           AFont + QLatin1Char(' ') + AText + QLatin1Char('}');
}

QString FlowRtfHyperlink(const QString &AText, const QString &ABookmark, const QString &AAlign,
                         const QString &ASize, const QString &AFont)
{
    return QStringLiteral("{\\field{\\*\\fldinst { HYPERLINK  \\\\l \"") + ABookmark +
           QStringLiteral("\" }}{\\fldrslt {\\cs15\\") + ASize + QStringLiteral("\\") + AAlign +
           QStringLiteral("\\") + AFont + QLatin1Char(' ') + AText + QStringLiteral("}}}");
}

QString FlowRtfEqParagraph(const QString &AFormula, const QString &AAlign, const QString &AFont,
                           const QString &ASize)
{
    return QStringLiteral("{\\pard\\") + AAlign + QStringLiteral("{\\field{\\*\\fldinst{\\insrsid1}{\\") +
           ASize + QStringLiteral("\\") + AFont + QStringLiteral("\\insrsid1 EQ ") + AFormula +
           QStringLiteral("}{\\insrsid1}}{\\fldrslt}}") + FlowRtfEmptyLine() + QLatin1Char('}');
}

QString FlowRtfEmptyLine()
{
    return QStringLiteral("{\\lang1\\langfe1\\langnp1\\insrsid1 \\par}");
}

QString FlowRtfEnd()
{
    return QStringLiteral("}");
}

QString FlowRtfTableRow(int ACells, int ABorder)
{
    const int n = std::max(ACells, 1);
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

void FlowPictGoalSize(int AWidth, int AHeight, int &AGoalWidth, int &AGoalHeight)
{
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
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (APicture.isNull() || !APicture.save(&buffer, "PNG"))
        return QString();
    return FlowPngToRtfPict(png, APicture.width(), APicture.height());
}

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

QString FlowFloorPictures(const TYvReportModel &AModel)
{
    TPipeLine *net = AModel.Net;
    if (net == nullptr)
        return QString();
    const int floors = AModel.FloorCount();
    std::vector<bool> marked(static_cast<size_t>(std::max(floors, 0)), false);
    for (int i = 1; i <= net->GetNodeSize(); ++i) {
        const int f = net->Node[static_cast<size_t>(i)].etag - 1;
        if (f >= 0 && f < floors)
            marked[static_cast<size_t>(f)] = true;
    }
    constexpr int kMargin = 15;
    QString s;
    for (int f = 0; f < floors; ++f) {
        if (!marked[static_cast<size_t>(f)])
            continue;
        QImage picture;
        const bool drawn = AModel.FloorPicture ? AModel.FloorPicture(f, picture)
                                               : YvDrawNetworkFloor(*net, f, kMargin, picture);
        if (!drawn || picture.isNull())
            continue;
        if (f == 0)
            s += QStringLiteral("\\page") +
                 FlowRtfParagraph(FlowStr("Схема %1.2\\par").arg(AModel.ModelIndex),
                                  QStringLiteral("qr\\i\\b"), QStringLiteral("f1"), QStringLiteral("fs24"));
        s += FlowRtfEmptyLine() + QStringLiteral("\\par") +
             FlowRtfParagraph(RtfEscape(net->GetEtagCaption(f + 1)) + QStringLiteral("\\par"),
                              QStringLiteral("keepn\\qc\\b"), QStringLiteral("f1"), QStringLiteral("fs24")) +
             FlowGraphicToRtfPict(picture) + FlowRtfEmptyLine();
    }
    return s;
}

// ---- The XML report -------------------------------------------------------------------------------

void TYvXmlReport::WriteNote(pugi::xml_node AElement, const QString &ANote)
{
    if (!AElement)
        throw EQvError(QStringLiteral("Внутренняя ошибка: нет элемента для примечания"));
    FlowSetAttr(AElement, "Note", ANote);
}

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
        FlowSetRealAttr(item, "MaxCongestionTime", ANet.CalcMaxCongestionTime2(area.Top1, area.Top2));
        FlowSetRealAttr(item, "Time", area.Tob);
        FlowSetIntAttr(item, "PersonCount", FlowRoutedPersonCount(ANet, area.Top1));
        pugi::xml_node list = item.append_child("EnterCalcPointList");
        enterAreas.clear();
        ANet.GetEnterAreasWithCalcPoints(&enterAreas, area.Top1, area.Top2);
        for (int a : enterAreas)
            if (ANet.IsValidArea(a))
                FlowSetAttr(list.append_child("EnterCalcPoint"), "CalcPointName",
                            ANet.Area[static_cast<size_t>(a)].CalcPoint);
    }
}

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

void TYvXmlReport::GenerateReport(const TYvReportModel &AModel, const QString &AFileName)
{
    pugi::xml_document doc;
    XmlInitDocument(doc);
    GenerateReport(AModel, doc.append_child("Root"));
    XmlSaveDocument(doc, AFileName);
}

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
    throw EQvError(QStringLiteral("Unknown PL.ReportType"));
}

// ---- The RTF documents ----------------------------------------------------------------------------

QString TYvCustomReport::TotalEvacTimeRtf(TPipeLine &ANet)
{
    const double total = LastTotalEvacTime(ANet);
    const QList<double> times = ExitFlowTimes(ANet);
    QString s = FlowRtfParagraph(FlowStr("Определим общее расчетное время эвакуации\\par\\par"),
                                 QStringLiteral("ql\\ul"), QStringLiteral("f1"), QStringLiteral("fs26"));
    QString formula = QStringLiteral("t{\\sub p} = ");
    if (times.size() - 1 > 1) {
        QStringList parts;
        for (qsizetype k = 1; k < times.size(); ++k)
            parts << YvNum(times[k]);
        formula += QStringLiteral("max \\{") + parts.join(QLatin1Char(';')) + QStringLiteral("\\} = ");
    }
    formula += YvNum(total);
    s += FlowRtfParagraph(formula + FlowStr(" мин. \\par\\par"), QStringLiteral("qc"), QStringLiteral("f1"),
                          QStringLiteral("fs24"));
    // Whole seconds of the rounded milliseconds, as the flow report counts them.
    const long long ms = std::llround(total * 60000.0);
    const long long minutes = ms / 60000;
    const long long seconds = (ms % 60000) / 1000;
    const QString tail = total < 1 ? FlowStr(" (или %1 сек.)").arg(seconds)
                                   : FlowStr(" (или %1 мин. %2 сек.)").arg(minutes).arg(seconds);
    s += FlowRtfParagraph(FlowStr("Итак, общее расчетное время эвакуации равно ") + YvNum(total) +
                              FlowStr(" мин.") + tail,
                          QStringLiteral("ql\\ul"), QStringLiteral("f1"), QStringLiteral("fs26"));
    return s;
}

QString TYvCustomReport::CongestionVerdict(const TPipeLine &ANet)
{
    return FlowRtfParagraph(ANet.MaxCongestionTimeAll() > 6
                                ? FlowStr("Время скопления ПРЕВЫШАЕТ 6 минут.\\par")
                                : FlowStr("Время скопления не превышает 6 минут.\\par"),
                            QStringLiteral("ql\\i"), QStringLiteral("f1"), QStringLiteral("fs24"));
}

QString TYvCustomReport::SimpleTableRtf(const TYvReportModel &AModel)
{
    TYVReport report(AModel, 2);
    QString s;
    report.ResultTableSimple(s);
    FlowNarrowRows(s);
    return s;
}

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

QString FlowDetailText(const TYvReportModel &AModel, bool APictures)
{
    if (AModel.Net == nullptr)
        throw EQvError(QStringLiteral("Нет данных для отчета о расчете эвакуации"));
    TPipeLine &net = *AModel.Net;
    TYVReport report(AModel, 2);
    QString body;
    report.ResultTextDetail(body);
    FlowNarrowRows(body);
    QString s =
        RtfDocHeader() + body + TYvCustomReport::TotalEvacTimeRtf(net) + FlowTotalEvacTimeTable(net, true);
    if (APictures)
        s += FlowFloorPictures(AModel);
    return s + FlowRtfEnd();
}

QString FlowTableReportRtf(const TYvReportModel &AModel, bool APictures)
{
    if (AModel.Net == nullptr)
        throw EQvError(QStringLiteral("Нет данных для отчета о расчете эвакуации"));
    TPipeLine &net = *AModel.Net;
    TYVReport report(AModel, 2);
    QString body;
    report.ResultTableDetail(body);
    FlowNarrowRows(body);
    const double total = LastTotalEvacTime(net);
    const long long ms = std::llround(total * 60000.0);
    QString s = RtfDocHeader() + body +
                FlowRtfParagraph(FlowStr("Определим общее расчетное время эвакуации\\par\\par"),
                                 QStringLiteral("ql\\ul"), QStringLiteral("f1"), QStringLiteral("fs24"));
    QString tail = FlowStr(" мин. (или ");
    if (total >= 1)
        tail += FlowStr("%1 мин. ").arg(ms / 60000);
    tail += FlowStr("%1 сек.)").arg((ms % 60000) / 1000);
    s += FlowRtfParagraph(FlowStr("Итак, общее расчетное время эвакуации равно ") +
                              FlowRtfParagraph(YvNum(total), QStringLiteral("ql\\b"), QStringLiteral("f1"),
                                               QStringLiteral("fs24")) +
                              tail,
                          QStringLiteral("ql\\ul"), QStringLiteral("f1"), QStringLiteral("fs24"));
    s += FlowRtfEmptyLine() + FlowRtfEmptyLine() + TYvCustomReport::CongestionVerdict(net) +
         FlowTotalEvacTimeTable(net, true);
    if (APictures)
        s += FlowFloorPictures(AModel);
    s += QStringLiteral("\\page") +
         FlowRtfParagraph(FlowStr("Приложение к расчетной схеме \\'7bVar_ScenarioNumber3\\'7d.2\\par"),
                          QStringLiteral("qc\\b\\i"), QStringLiteral("f1"), QStringLiteral("fs28")) +
         FlowRtfEmptyLine();
    s += FlowStr(
             "{\\pard\\qc\\fs20\\b № участка\\cell Количество людей\\cell Тип участка\\cell Длина, м.\\cell "
             "Ширина, м.\\cell}") +
         FlowRtfTableRow(5, 30);
    const QString row = FlowRtfTableRow(5, 10);
    for (int a = 1; a <= net.GetAreaSize(); ++a) {
        const TArea &area = net.Area[static_cast<size_t>(a)];
        QString persons = QStringLiteral("-");
        for (int top : {area.Top1, area.Top2})
            if (net.IsValidNode(top) && net.Node[static_cast<size_t>(top)]._type == ntEnter) {
                persons = QString::number(net.Node[static_cast<size_t>(top)].H);
                break;
            }
        s += QStringLiteral("{\\pard\\qc\\fs20 ") + RtfEscape(net.GetAreaNumString(a)) +
             QStringLiteral("\\cell ") + persons + QStringLiteral("\\cell ") +
             RtfEscape(YvAreaKindName(area._type)) + QStringLiteral("\\cell ") +
             QString::number(area.l, 'g', 15) + QStringLiteral("\\cell ") +
             QString::number(area.Sh, 'g', 15) + QStringLiteral("\\cell}") + row;
    }
    return s + FlowRtfEmptyLine() + FlowRtfEnd();
}

void TYvVisualReport::GenerateReport(const TYvReportModel &AModel, const QString &AFileName,
                                     const TYvReportParams &AParams)
{
    QString rtf;
    GenerateVeryShortReport(AModel, AParams.IsInsertStageImages, rtf);
    QByteArray bytes = StrToCp1251(rtf);
    RtfPrepareForReaders(bytes);
    FlowSaveBytes(bytes, AFileName);
}

// ---- Reading the XML report -------------------------------------------------------------------

TFlowXmlReport ReadFlowXmlReport(pugi::xml_node ARoot)
{
    TFlowXmlReport r;
    for (pugi::xml_node c = ARoot.child("CommonEvacTime"); c; c = c.next_sibling("CommonEvacTime")) {
        double v = 0;
        if (XmlTextToReal(c.child_value(), v))
            r.CommonEvacTime = v;
    }
    const pugi::xml_node table = ARoot.child("CalcPointTable");
    r.NoPoint = bool(table.attribute("NoPoint"));
    for (pugi::xml_node item = table.child("Item"); item; item = item.next_sibling("Item")) {
        TFlowXmlCalcPoint p;
        p.Top1 = XmlReadInt32(item, "Top1", 0);
        p.Top2 = XmlReadInt32(item, "Top2", 0);
        p.CalcPointNumber = XmlReadText(item, "CalcPointNumber");
        p.MaxCongestionTime = XmlReadReal(item, "MaxCongestionTime", 0);
        p.Time = XmlReadReal(item, "Time", 0);
        p.PersonCount = XmlReadInt32(item, "PersonCount", 0);
        const pugi::xml_node list = item.child("EnterCalcPointList");
        for (pugi::xml_node e = list.child("EnterCalcPoint"); e; e = e.next_sibling("EnterCalcPoint"))
            p.EnterCalcPoints << XmlReadText(e, "CalcPointName");
        r.Items << p;
    }
    qint64 persons = 0;
    if (XmlTextToInt(ARoot.child("PersonCountInAllEnterNodes").child_value(), persons))
        r.PersonCountInAllEnterNodes = static_cast<int>(persons);
    return r;
}
