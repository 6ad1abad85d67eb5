#include "risk/uGReportSerializer.h"

#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlValues.h"
#include "fire/XqReport.h"
#include "flow/u_YV_Report.h"
#include "ism/IsmReportParams.h"
#include "plan/u_XqClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/u_XmlValues.h"
#include "risk/CalcPromRisks.h"
#include "risk/uGeneralProject.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <pugixml.hpp>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// ---- Element values: text content, found also as an attribute of the same name -----------------

// The character data of an element; the pieces of mixed content are joined.
QByteArray GrsNodeBytes(pugi::xml_node ANode)
{
    QByteArray result;
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            result += child.value();
    return result;
}

bool GrsFind(pugi::xml_node AParent, const char *AName, QByteArray &AValue)
{
    if (const pugi::xml_attribute attr = XmlAttr(AParent, AName)) {
        AValue = attr.value();
        return true;
    }
    if (const pugi::xml_node child = XmlChild(AParent, AName)) {
        AValue = GrsNodeBytes(child);
        return true;
    }
    return false;
}

QString GrsText(pugi::xml_node AParent, const char *AName, const QString &ADefault = QString())
{
    QByteArray value;
    return GrsFind(AParent, AName, value) ? QString::fromUtf8(value) : ADefault;
}

qint64 GrsInt(pugi::xml_node AParent, const char *AName, qint64 ADefault)
{
    QByteArray text;
    qint64 value = 0;
    return GrsFind(AParent, AName, text) && XmlTextToInt(text.constData(), value) ? value : ADefault;
}

int GrsIntRange(pugi::xml_node AParent, const char *AName, int ADefault, int AMin, int AMax)
{
    const qint64 value = GrsInt(AParent, AName, ADefault);
    return value < AMin || value > AMax ? ADefault : static_cast<int>(value);
}

double GrsReal(pugi::xml_node AParent, const char *AName, double ADefault)
{
    QByteArray text;
    double value = 0;
    return GrsFind(AParent, AName, text) && XmlTextToReal(text.constData(), value) ? value : ADefault;
}

bool GrsBool(pugi::xml_node AParent, const char *AName, bool ADefault)
{
    QByteArray text;
    bool value = false;
    return GrsFind(AParent, AName, text) && XmlTextToBool(text.constData(), value) ? value : ADefault;
}

TDateTime GrsDateTime(pugi::xml_node AParent, const char *AName, TDateTime ADefault)
{
    QByteArray text;
    return GrsFind(AParent, AName, text) ? XmlTextToDateTime(QString::fromUtf8(text), ADefault) : ADefault;
}

// The six-digit real text of the program's documents, with the leading zero this file has always
// carried below 1 ("0.666667", "-0.5").
QByteArray GrsRealText(double AValue)
{
    QByteArray text = XmlRealToText(AValue).toLatin1();
    if (text.startsWith('.'))
        text.prepend('0');
    else if (text.startsWith("-."))
        text.insert(1, '0');
    return text;
}

void GrsAttrReal(TXmlOut ANode, const char *AName, double AValue)
{
    const QByteArray text = GrsRealText(AValue);
    ANode.AppendAttribute(AName, text.constData(), size_t(text.size()));
}

pugi::xml_node GrsPutBytes(pugi::xml_node AParent, const char *AName, const QByteArray &AText)
{
    pugi::xml_node node = AParent.append_child(AName);
    if (!AText.isEmpty())
        node.append_child(pugi::node_pcdata).set_value(AText.constData());
    return node;
}

void GrsPut(pugi::xml_node AParent, const char *AName, const QString &AText)
{
    GrsPutBytes(AParent, AName, AText.toUtf8());
}

void GrsPutInt(pugi::xml_node AParent, const char *AName, qint64 AValue)
{
    GrsPutBytes(AParent, AName, QByteArray::number(AValue));
}

void GrsPutReal(pugi::xml_node AParent, const char *AName, double AValue)
{
    GrsPutBytes(AParent, AName, GrsRealText(AValue));
}

void GrsPutBool(pugi::xml_node AParent, const char *AName, bool AValue)
{
    GrsPutBytes(AParent, AName, AValue ? QByteArray("true") : QByteArray("false"));
}

void GrsPutDateTime(pugi::xml_node AParent, const char *AName, TDateTime AValue)
{
    GrsPutBytes(AParent, AName, XmlDateTimeToText(AValue).toLatin1());
}

// Child elements named AName without regard to case, in document order.
template <typename F> void GrsForEach(pugi::xml_node AParent, const char *AName, F AProc)
{
    XmlForEachElement(AParent, [&](pugi::xml_node AChild) {
        if (XmlSameName(AChild.name(), AName))
            AProc(AChild);
    });
}

// The first element below ANode (at any depth) named AName without regard to case.
pugi::xml_node GrsFindBelow(pugi::xml_node ANode, const char *AName)
{
    return ANode.find_node([AName](pugi::xml_node AChild) {
        return AChild.type() == pugi::node_element && XmlSameName(AChild.name(), AName);
    });
}

// Comma-separated integers; items that are not integers are dropped.
template <typename F> void GrsForEachListInt(const QString &AText, F AProc)
{
    const QStringList items = AText.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        bool ok = false;
        const qint64 value = item.trimmed().toLongLong(&ok);
        if (ok)
            AProc(value);
    }
}

// ---- Industrial inputs ----------------------------------------------------------------------------

struct TGrsPromReal {
    const char *Name;
    long double TPromZdanie::*Field;
};

constexpr TGrsPromReal kGrsPromReals[] = {
    {"FFreq", &TPromZdanie::FFreq},   {"FFreqK", &TPromZdanie::FFreqK}, {"FFreqA", &TPromZdanie::FFreqA},
    {"FFreqB", &TPromZdanie::FFreqB}, {"FRind", &TPromZdanie::FRind},   {"FPrisk", &TPromZdanie::FPrisk},
    {"FRaupt", &TPromZdanie::FRaupt}, {"FD", &TPromZdanie::FD},         {"FRpr", &TPromZdanie::FRpr},
    {"FTf", &TPromZdanie::FTf},       {"FRe", &TPromZdanie::FRe},       {"FPdv", &TPromZdanie::FPdv},
    {"FPep", &TPromZdanie::FPep},     {"FTr", &TPromZdanie::FTr},       {"FTne", &TPromZdanie::FTne},
    {"FTbl", &TPromZdanie::FTbl},     {"FRaps", &TPromZdanie::FRaps},   {"FRsoue", &TPromZdanie::FRsoue},
    {"FRopr", &TPromZdanie::FRopr},   {"FQd", &TPromZdanie::FQd},       {"FRpdz", &TPromZdanie::FRpdz},
};

constexpr int kGrsShortText = 255;

struct TGrsTable {
    const char *Name;
    TDeviceTable TPromZdanie::*Table;
    std::uint8_t TPromZdanie::*Count;
    bool TPromZdanie::*Serial;
};

constexpr TGrsTable kGrsTables[] = {
    {"ArAPSTable", &TPromZdanie::ArAPSTable, &TPromZdanie::ArAPSStrCount, &TPromZdanie::APSSerial},
    {"ArSOUETable", &TPromZdanie::ArSOUETable, &TPromZdanie::ArSOUEStrCount, &TPromZdanie::SOUESerial},
    {"ArAUPTTable", &TPromZdanie::ArAUPTTable, &TPromZdanie::ArAUPTStrCount, &TPromZdanie::AUPTSerial},
    {"ArSPDZTable", &TPromZdanie::ArSPDZTable, &TPromZdanie::ArSPDZStrCount, &TPromZdanie::SPDZSerial},
};

const char *const kGrsCellNames[3] = {"arr0", "arr1", "arr2"};

void GrsWriteTable(pugi::xml_node AParent, const TGrsTable &AKind, const TPromZdanie &AZdanie)
{
    pugi::xml_node node = AParent.append_child(AKind.Name);
    const int count = ClampDeviceCount(AZdanie.*AKind.Count);
    XmlWriteInt(node, "Count", count);
    // "Serial" holds the connection flag as the inputs keep it: true means in parallel.
    XmlWriteBool(node, "Serial", AZdanie.*AKind.Serial);
    const TDeviceTable &table = AZdanie.*AKind.Table;
    for (int row = 0; row < count; ++row) {
        TXmlOut item = node.append_child("ArrItem");
        XmlWriteInt(item, "Index", row + 1);
        for (int column = 0; column < 3; ++column)
            XmlWriteText(item, kGrsCellNames[column], table.Cell(column, row));
    }
}

void GrsReadTable(pugi::xml_node AParent, const TGrsTable &AKind, TPromZdanie &AZdanie,
                  QStringList *AMessages)
{
    TDeviceTable &table = AZdanie.*AKind.Table;
    table = TDeviceTable();
    AZdanie.*AKind.Count = 0;
    AZdanie.*AKind.Serial = false;
    const pugi::xml_node node = XmlChild(AParent, AKind.Name);
    if (!node)
        return;
    const qint64 count = XmlReadInt(node, "Count", 0);
    if (count > kDeviceTableRows && AMessages != nullptr)
        AMessages->append(QStringLiteral("Таблица \"%1\": число строк %2 сокращено до %3.")
                              .arg(QString::fromLatin1(AKind.Name))
                              .arg(count)
                              .arg(kDeviceTableRows));
    AZdanie.*AKind.Count = ClampDeviceCount(static_cast<int>(std::clamp<qint64>(count, 0, kDeviceTableRows)));
    AZdanie.*AKind.Serial = XmlReadBool(node, "Serial", false);
    int row = 0;
    for (pugi::xml_node item = node.first_child(); item && row < kDeviceTableRows;
         item = item.next_sibling()) {
        if (item.type() != pugi::node_element || !XmlSameName(item.name(), "ArrItem"))
            continue;
        for (int column = 0; column < 3; ++column)
            table.Cell(column, row) = XmlReadText(item, kGrsCellNames[column]).left(kGrsShortText);
        ++row;
    }
}

// ---- Groups, rooms, floors --------------------------------------------------------------------------

void GrsWriteResponsible(pugi::xml_node AParent, const char *AName, const TResponsibleInfo &AInfo)
{
    if (AInfo.IsEmpty())
        return;
    TXmlOut node = AParent.append_child(AName);
    if (!AInfo.Organization.isEmpty())
        XmlWriteText(node, "Organization", AInfo.Organization);
    XmlWriteText(node, "Post", AInfo.Post);
    XmlWriteText(node, "Name", AInfo.Name);
}

void GrsReadResponsible(pugi::xml_node AParent, const char *AName, TResponsibleInfo &AInfo)
{
    const pugi::xml_node node = XmlChild(AParent, AName);
    if (!node)
        return;
    AInfo.Organization = XmlReadText(node, "Organization");
    AInfo.Post = XmlReadText(node, "Post");
    AInfo.Name = XmlReadText(node, "Name");
}

const char *const kGrsCalcInfoNames[3] = {"Calc1", "Calc2", "Calc3"};

// ---- Scenarios -----------------------------------------------------------------------------------

void GrsWritePoints(pugi::xml_node AParent, const char *AName, const TResultItemList &AList)
{
    pugi::xml_node node = AParent.append_child(AName);
    for (int i = 0; i < AList.Count(); ++i) {
        const TResultItem *p = AList.Items(i);
        TXmlOut item = node.append_child("Item");
        XmlWriteListIndex(item, i);
        if (!p->IsEmpty())
            XmlWriteInt(item, "RoomID", p->Room()->ID());
        XmlWriteText(item, "CalcPointName", p->CalcPointName());
        if (p->CustomEvacTime()) {
            XmlWriteBool(item, "CustomEvacTime", true);
            GrsAttrReal(item, "FactEvacTime", p->EvacTime);
        }
        if (p->CustomBlockTime()) {
            XmlWriteBool(item, "CustomBlockTime", true);
            GrsAttrReal(item, "BlockTime", p->BlockTime);
        }
        GrsAttrReal(item, "StartEvacTime", p->StartEvacTimeMin());
        XmlWriteBool(item, "Checked", p->Checked);
        GrsAttrReal(item, "VrSk", p->VrSk);
        XmlWriteInt(item, "NeevacCountByUser", p->NeevacCountByUser);
        GrsAttrReal(item, "ExitProbability", p->ExitProbability);
        XmlWriteInt(item, "StartEvacTimeCalcType", p->StartEvacTimeCalcType);
        XmlWriteInt(item, "MinParamOFP", p->MinParamOFP());
    }
}

void GrsReadPoints(pugi::xml_node AParent, const char *AName, TResultItemList &AList)
{
    const pugi::xml_node node = XmlChild(AParent, AName);
    if (!node)
        return;
    AList.Clear();
    GrsForEach(node, "Item", [&](pugi::xml_node AItem) {
        auto p = std::make_unique<TResultItem>(nullptr, XmlReadText(AItem, "CalcPointName"));
        if (XmlReadBool(AItem, "CustomEvacTime", false)) {
            p->SetCustomEvacTime(true);
            p->EvacTime = XmlReadReal(AItem, "FactEvacTime", 0);
        }
        if (XmlReadBool(AItem, "CustomBlockTime", false)) {
            p->SetCustomBlockTime(true);
            p->BlockTime = XmlReadReal(AItem, "BlockTime", 0);
        }
        p->StartEvacTime = XmlReadReal(AItem, "StartEvacTime", 0) * 60;
        p->Checked = XmlReadBool(AItem, "Checked", false);
        p->VrSk = XmlReadReal(AItem, "VrSk", 0);
        p->NeevacCountByUser = XmlReadInt32(AItem, "NeevacCountByUser", 0);
        p->ExitProbability = XmlReadReal(AItem, "ExitProbability", 0.001);
        p->StartEvacTimeCalcType =
            static_cast<std::int8_t>(XmlReadIntRange(AItem, "StartEvacTimeCalcType", 0, -1, 127));
        p->SetMinParamOFP(
            static_cast<TParameterOFP>(XmlReadIntRange(AItem, "MinParamOFP", 0, 0, prmOFP_Roi3)));
        AList.Add(std::move(p));
    });
}

struct TGrsZdanieReal {
    const char *Name;
    double TZdanie::*Field;
};

constexpr TGrsZdanieReal kGrsZdanieReals[] = {
    {"Qv", &TZdanie::FQv},       {"Qp", &TZdanie::FQp},     {"Rap", &TZdanie::FRap},
    {"Rpr", &TZdanie::FRpr},     {"Tf", &TZdanie::FTf},     {"Re", &TZdanie::FRe},
    {"Rpz", &TZdanie::FRpz},     {"Tr", &TZdanie::FTr},     {"Tne", &TZdanie::FTne},
    {"Tbl", &TZdanie::FTbl},     {"Tsk", &TZdanie::FTsk},   {"Robn", &TZdanie::FRobn},
    {"Rsoue", &TZdanie::FRsoue}, {"Rpdz", &TZdanie::FRpdz},
};

struct TGrsZdanieBool {
    const char *Name;
    bool TZdanie::*Field;
};

constexpr TGrsZdanieBool kGrsZdanieBools[] = {
    {"dislocation", &TZdanie::dislocation},
    {"sredstvapoj", &TZdanie::sredstvapoj},
    {"avarvih", &TZdanie::avarvih},
    {"putievac", &TZdanie::putievac},
};

int TZdanie::*const kGrsRadioGroups[5] = {&TZdanie::RadioGroup1, &TZdanie::RadioGroup2, &TZdanie::RadioGroup3,
                                          &TZdanie::RadioGroup4, &TZdanie::RadioGroup5};

void GrsWriteZdanie(pugi::xml_node AParent, const TZdanie &AZdanie)
{
    pugi::xml_node node = AParent.append_child("RisksData");
    for (const TGrsZdanieReal &r : kGrsZdanieReals)
        GrsPutReal(node, r.Name, AZdanie.*r.Field);
    GrsPut(node, "NameZd", AZdanie.FNameZd);
    GrsPut(node, "OZD", AZdanie.FOZD);
    GrsPut(node, "NameScen", AZdanie.NameScen());
    GrsPutBool(node, "IsOchag", AZdanie.IsOchag);
    GrsPutReal(node, "FireRoomAr", AZdanie.FFireRoomAr);
    GrsPutInt(node, "Class", AZdanie.FClass);
    GrsPutInt(node, "SOUEType", AZdanie.FSOUEtype);
    GrsPutReal(node, "Ne", AZdanie.FNe);
    GrsPutReal(node, "Nneev", AZdanie.FNneev);
    for (const TGrsZdanieBool &b : kGrsZdanieBools)
        GrsPutBool(node, b.Name, AZdanie.*b.Field);
    GrsPut(node, "BuildingName", AZdanie.BuildingName());
    for (int i = 0; i < 5; ++i)
        GrsPutInt(node, QByteArray("RadioGroup" + QByteArray::number(i + 1)).constData(),
                  AZdanie.*kGrsRadioGroups[i]);
}

// A person count stored as a real.
int GrsCount(pugi::xml_node AParent, const char *AName)
{
    const double value = GrsReal(AParent, AName, 0);
    return static_cast<int>(std::clamp(std::round(value), 0.0, double(std::numeric_limits<int>::max())));
}

void GrsReadZdanie(pugi::xml_node ANode, TZdanie &AZdanie)
{
    for (const TGrsZdanieReal &r : kGrsZdanieReals)
        AZdanie.*r.Field = GrsReal(ANode, r.Name, 0);
    AZdanie.FNameZd = GrsText(ANode, "NameZd");
    AZdanie.FOZD = GrsText(ANode, "OZD");
    AZdanie.SetNameScen(GrsText(ANode, "NameScen"));
    AZdanie.IsOchag = GrsBool(ANode, "IsOchag", false);
    AZdanie.FFireRoomAr = GrsReal(ANode, "FireRoomAr", 0);
    AZdanie.FSOUEtype =
        GrsIntRange(ANode, "SOUEType", 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    AZdanie.FNe = GrsCount(ANode, "Ne");
    AZdanie.FNneev = GrsCount(ANode, "Nneev");
    for (const TGrsZdanieBool &b : kGrsZdanieBools)
        AZdanie.*b.Field = GrsBool(ANode, b.Name, false);
    AZdanie.SetBuildingName(GrsText(ANode, "BuildingName"));
    for (int i = 0; i < 5; ++i)
        AZdanie.*kGrsRadioGroups[i] =
            GrsIntRange(ANode, QByteArray("RadioGroup" + QByteArray::number(i + 1)).constData(), 0,
                        std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// The standard declaration and the root element, compact, whatever declaration the document
// came with: a document read back prints the same text.
QByteArray GrsDocumentText(const pugi::xml_document &ADoc)
{
    struct TWriter : pugi::xml_writer {
        QByteArray Data;
        void write(const void *AData, size_t ASize) override
        {
            Data.append(static_cast<const char *>(AData), qsizetype(ASize));
        }
    } writer;
    writer.Data = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    if (const pugi::xml_node root = ADoc.document_element())
        root.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.Data;
}

} // namespace

// ---- TGReportSerializer ------------------------------------------------------------------------------

TGReportSerializer::TGReportSerializer(TGeneralProject *AReport) : FReport(AReport)
{
    QV_ASSERT(AReport != nullptr, "uGReportSerializer: no project");
}

void TGReportSerializer::SaveToFile(const QString &AFileName)
{
    pugi::xml_document doc;
    SaveToXml(doc);
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    XmlSaveDocument(doc, AFileName);
}

void TGReportSerializer::LoadFromFile(const QString &AFileName)
{
    pugi::xml_document doc;
    if (QFileInfo(AFileName).isFile()) {
        // The caller names the file: the reasons raised here do not.
        QFile file(AFileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EQvError(QStringLiteral("файл не удалось прочитать"));
        XmlParseDocument(doc, file.readAll());
    }
    LoadFromXml(doc);
}

void TGReportSerializer::SavePromRisksToXml(const TPromZdanie &AZdanie, pugi::xml_node ANode)
{
    const TXmlOut out(ANode);
    XmlWriteInt(out, "CalcType", AZdanie.CalcType);
    for (const TGrsPromReal &r : kGrsPromReals)
        GrsAttrReal(out, r.Name, static_cast<double>(AZdanie.*r.Field));
    XmlWriteText(out, "FNameZd", AZdanie.FNameZd);
    XmlWriteText(out, "FOZD", AZdanie.FOZD);
    XmlWriteText(out, "FfreqKs", AZdanie.FfreqKs);
    XmlWriteInt(out, "FNomScen", AZdanie.FNomScen);
    XmlWriteText(out, "FFireFreqArea", AZdanie.FFireFreqArea.left(kGrsShortText));
    GrsAttrReal(out, "FireFreqArea", AZdanie.FireFreqArea);
    XmlWriteBool(out, "FTne_zal", AZdanie.FTne_zal);
    XmlWriteInt(out, "FTneType", AZdanie.FTneType);
    XmlWriteText(out, "FTneSoueTime", AZdanie.FTneSoueTime.left(kGrsShortText));
    XmlWriteInt(out, "rgFireFrequency", AZdanie.rgFireFrequency);
    XmlWriteInt(out, "rgObjectType", AZdanie.rgObjectType);
    XmlWriteInt(out, "rgAupt", AZdanie.rgAupt());
    XmlWriteInt(out, "rgPdz", AZdanie.rgPdz());
    XmlWriteInt(out, "rgSoue", AZdanie.rgSoue());
    XmlWriteInt(out, "rgAps", AZdanie.rgAps());
    XmlWriteInt(out, "rgOpr", AZdanie.rgOpr());
    XmlWriteText(out, "AuptComment", AZdanie.AuptComment);
    XmlWriteText(out, "PdzComment", AZdanie.PdzComment);
    XmlWriteText(out, "SoueComment", AZdanie.SoueComment);
    XmlWriteText(out, "ApsComment", AZdanie.ApsComment);
    XmlWriteText(out, "OprComment", AZdanie.OprComment);
    XmlWriteInt(out, "rgRoomType", AZdanie.rgRoomType);
    XmlWriteInt(out, "FPdvIndex", AZdanie.FPdvIndex);
    XmlWriteText(out, "rgRoomTypeStr", AZdanie.rgRoomTypeStr);
    XmlWriteBool(out, "chkHaveInfoAboutPersonInRoom", AZdanie.chkHaveInfoAboutPersonInRoom);
    GrsPut(ANode, "ValueListEditor", AZdanie.ValueListEditor.join(QLatin1Char('\n')));
    for (const TGrsTable &t : kGrsTables)
        GrsWriteTable(ANode, t, AZdanie);
}

void TGReportSerializer::LoadPromRisksFromXml(TPromZdanie &AZdanie, pugi::xml_node ANode,
                                              QStringList *AMessages)
{
    AZdanie.CalcType = static_cast<TCalcTypePromRisk>(XmlReadIntRange(ANode, "CalcType", 0, 0, 255));
    for (const TGrsPromReal &r : kGrsPromReals)
        AZdanie.*r.Field = XmlReadReal(ANode, r.Name, 0);
    AZdanie.FNameZd = XmlReadText(ANode, "FNameZd");
    AZdanie.FOZD = XmlReadText(ANode, "FOZD");
    AZdanie.FfreqKs = XmlReadText(ANode, "FfreqKs");
    AZdanie.FNomScen = XmlReadInt32(ANode, "FNomScen", 0);
    AZdanie.FFireFreqArea = XmlReadText(ANode, "FFireFreqArea").left(kGrsShortText);
    AZdanie.FireFreqArea = XmlReadReal(ANode, "FireFreqArea", 0);
    AZdanie.FTne_zal = XmlReadBool(ANode, "FTne_zal", false);
    AZdanie.FTneType = static_cast<std::uint8_t>(XmlReadIntRange(ANode, "FTneType", 0, 0, 255));
    AZdanie.FTneSoueTime = XmlReadText(ANode, "FTneSoueTime").left(kGrsShortText);
    AZdanie.rgFireFrequency = static_cast<TFireFrequency>(XmlReadIntRange(
        ANode, "rgFireFrequency", ffFromManual_0, ffFromManual_0, ffIndustrialAndWarehouse_2));
    AZdanie.rgObjectType = XmlReadIntRange(ANode, "rgObjectType", 0, 0, 1);
    AZdanie.rgRoomType = XmlReadIntRange(ANode, "rgRoomType", 0, 0, kMaxRoomType);
    AZdanie.FPdvIndex =
        static_cast<TPdv>(XmlReadIntRange(ANode, "FPdvIndex", pdvAvalaible, pdvAvalaible, pdvAbsent));
    AZdanie.rgRoomTypeStr = XmlReadText(ANode, "rgRoomTypeStr");
    AZdanie.chkHaveInfoAboutPersonInRoom =
        XmlReadBool(ANode, "chkHaveInfoAboutPersonInRoom", AZdanie.chkHaveInfoAboutPersonInRoom);
    AZdanie.ValueListEditor.clear();
    const QString lines = GrsText(ANode, "ValueListEditor");
    if (!lines.isEmpty()) {
        for (QString line : lines.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            AZdanie.ValueListEditor.append(line);
        }
    }
    for (const TGrsTable &t : kGrsTables)
        GrsReadTable(ANode, t, AZdanie, AMessages);
    // The choices last: their setters take the reliabilities from the tables, or keep the typed
    // value read above.
    AZdanie.SetrgAupt(XmlReadInt32(ANode, "rgAupt", 0));
    AZdanie.SetrgPdz(XmlReadInt32(ANode, "rgPdz", 0));
    AZdanie.SetrgSoue(XmlReadInt32(ANode, "rgSoue", 0));
    AZdanie.SetrgAps(XmlReadInt32(ANode, "rgAps", 0));
    AZdanie.SetrgOpr(XmlReadInt32(ANode, "rgOpr", 0));
    AZdanie.AuptComment = XmlReadText(ANode, "AuptComment");
    AZdanie.PdzComment = XmlReadText(ANode, "PdzComment");
    AZdanie.SoueComment = XmlReadText(ANode, "SoueComment");
    AZdanie.ApsComment = XmlReadText(ANode, "ApsComment");
    AZdanie.OprComment = XmlReadText(ANode, "OprComment");
}

void TGReportSerializer::SaveToXml(pugi::xml_document &AXml)
{
    TGeneralProject &p = *FReport;
    AXml.reset();
    XmlInitDocument(AXml);
    pugi::xml_node root = AXml.append_child("Root");
    XmlWriteInt(root, "Version", p.Version);
    GrsPut(root, "ConclusionNumber", p.ConclusionNumber);
    GrsPut(root, "ObjectName", p.ObjectName);
    GrsPut(root, "ObjectNameRod", p.ObjectNameRod);
    GrsPutDateTime(root, "TimeFrom", p.TimeFrom);
    GrsPutDateTime(root, "TimeTo", p.TimeTo);
    GrsPutInt(root, "Year", p.Year);
    GrsPut(root, "HeaderColontitul", p.HeaderColontitul);
    GrsPutBool(root, "RoundTheClock", p.RoundTheClock);
    GrsPut(root, "DegreeResistance", p.DegreeResistance);
    GrsPut(root, "SOUE", p.SOUE);
    GrsPutBool(root, "IsShowPersonCountColumn", p.IsShowPersonCountColumn);
    GrsPutInt(root, "RisksDisplayMode", p.RisksDisplayMode);
    GrsPut(root, "ObjectDescriptionRtf", p.ObjectDescriptionRtf);
    for (int i = 0; i < p.FireHazardRtfList.size(); ++i)
        GrsPut(root, QByteArray("FireHazardRtf_" + QByteArray::number(i)).constData(),
               p.FireHazardRtfList.at(i));
    GrsPut(root, "FireDangerRtf", p.FireDangerRtf);
    GrsPut(root, "FireSafetiSystemsRtf", p.FireSafetiSystemsRtf);
    GrsPut(root, "DocRetreatRtf", p.DocRetreatRtf);
    GrsPut(root, "ComplexEventsRtf", p.ComplexEventsRtf);
    GrsPut(root, "BasisCalcTextExt", p.BasisCalcTextExt);
    QStringList basis;
    for (int index : p.BasisCalcTextIndex)
        basis << QString::number(index);
    GrsPut(root, "BasisCalcText", basis.join(QLatin1Char(',')));
    GrsPut(root, "PersonsInfoRtf", p.PersonsInfoRtf);
    GrsPut(root, "TargetRtf", p.TargetRtf);
    GrsPut(root, "TasksRtf", p.TasksRtf);
    GrsPutInt(root, "ZdanieClass", p.ZdanieClass());

    pugi::xml_node title = root.append_child("TitleInfo");
    GrsWriteResponsible(title, "Confirm", p.TitleInfo.ConfirmInfo);
    GrsWriteResponsible(title, "Agree", p.TitleInfo.AgreeInfo);
    for (int i = 0; i < 3; ++i)
        GrsWriteResponsible(title, kGrsCalcInfoNames[i], p.TitleInfo.CalcInfo[i]);

    SavePromRisksToXml(p.PromZdanie(), root.append_child("PromRisks"));

    pugi::xml_node groups = root.append_child("GroupList");
    for (int i = 0; i < p.GroupList().Count(); ++i) {
        const TGroup *g = p.GroupList().Items(i);
        pugi::xml_node node = groups.append_child("Group");
        XmlWriteListIndex(node, i);
        XmlWriteText(node, "Name", g->Name);
        GrsAttrReal(node, "HoursInDay", g->HoursInDay);
        XmlWriteInt(node, "DaysInYear", g->DaysInYear);
        pugi::xml_node posts = node.append_child("PostList");
        for (int j = 0; j < g->PostList().Count(); ++j) {
            const TPost *post = g->PostList().Items(j);
            TXmlOut item = posts.append_child("Post");
            XmlWriteListIndex(item, j);
            XmlWriteText(item, "Name", post->Name);
            XmlWriteInt(item, "Amount", post->Amount);
        }
    }

    // Every risk room whose plan room lives, also one hidden for now (no fire-load category,
    // merged into a union): its groups and settings must survive the save.
    pugi::xml_node rooms = root.append_child("RoomList");
    int roomIndex = 0;
    for (int i = 0; i < p.RoomList().FactCount(); ++i) {
        TRoomR *r = p.RoomList().GetFactItem(i);
        if (r->TRoomExtension::IsDeleted())
            continue;
        pugi::xml_node node = rooms.append_child("Room");
        XmlWriteListIndex(node, roomIndex++);
        XmlWriteInt(node, "ID", r->ID());
        GrsAttrReal(node, "ExitProbability", r->ExitProbability);
        XmlWriteBool(node, "IsHall", r->IsHall);
        XmlWriteBool(node, "Aps", r->Aps);
        XmlWriteBool(node, "Soue", r->Soue);
        XmlWriteBool(node, "Spdz", r->Spdz);
        XmlWriteBool(node, "Aupt", r->Aupt);
        XmlWriteBool(node, "Opr", r->Opr);
        pugi::xml_node entries = node.append_child("GroupInRoomList");
        for (int g = 0; g < p.GroupList().Count(); ++g) {
            const TGroup *group = p.GroupList().Items(g);
            if (r->SelfGroups().IsEmpty(group))
                continue;
            TXmlOut entry = entries.append_child("GroupInRoom");
            XmlWriteInt(entry, "Index", g);
            GrsAttrReal(entry, "HoursInDay", r->SelfGroups().Find(group)->HoursInDay);
        }
    }

    TFireModel *base = p.ScenarioModel() == nullptr ? nullptr : p.ScenarioModel()->BaseModel();
    if (base != nullptr && !base->IsmModelNil()) {
        const TIsmReportParams &ism = p.IsmReportParams();
        TXmlOut node = root.append_child("IsmReportParams");
        XmlWriteBool(node, "ShowDetailTable", ism.ShowDetailTable);
        XmlWriteBool(node, "ShowDinamicChart", ism.ShowDinamicChart);
        XmlWriteBool(node, "ShowDensityChart", ism.ShowDensityChart);
        XmlWriteBool(node, "ShowDensityMap", ism.ShowDensityMap);
        XmlWriteBool(node, "ShowFloorImages", ism.ShowFloorImages);
        XmlWriteInt(node, "StepResult", ism.StepResult);
        XmlWriteInt(node, "StepResultCount", ism.StepResultCount);
    }
    if (base != nullptr && !base->HollantNil()) {
        TXmlOut node = root.append_child("YvReportParams");
        XmlWriteInt(node, "ReportType", p.YvReportParams().ReportType);
        XmlWriteBool(node, "IsInsertStageImages", p.YvReportParams().IsInsertStageImages);
    }
    {
        const TXqReportParams &xq = p.XqReportParams();
        TXmlOut node = root.append_child("XqReportParams");
        XmlWriteInt(node, "TbUnits", xq.TbUnits);
        XmlWriteInt(node, "ShowResStep", xq.ShowResStep);
        XmlWriteBool(node, "ShowParamCharts", xq.ShowParamCharts);
        XmlWriteBool(node, "ShowParamTables", xq.ShowParamTables);
        XmlWriteBool(node, "IncludeOfpParams", xq.IncludeOFPParams);
        XmlWriteText(node, "IncludedAvgParams", xq.IncludedAvgParamsToString());
        XmlWriteBool(node, "InsertStageImages", xq.InsertStageImages);
        XmlWriteBool(node, "OFP_q_InAllRooms", xq.OFP_q_InAllRooms);
        XmlWriteInt(node, "IsAllGraphicInOneChart", xq.ChartKind);
        XmlWriteInt(node, "ReportItem", xq.ReportItem);
        XmlWriteBool(node, "IncludeVisionOFP", xq.IncludeVisionOFP);
        XmlWriteInt(node, "VisionOFPStep", xq.VisionOFPStep);
        XmlWriteBool(node, "VisionOFPBlack", xq.VisionOFPBlack);
    }

    pugi::xml_node scenarios = root.append_child("ScenarioList");
    for (int i = 0; i < p.ScenarioList().FactCount(); ++i) {
        TScenario *s = p.ScenarioList().GetFactItem(i);
        if (!TClonableObject::IsAlive(s->FireModel()))
            continue;
        pugi::xml_node node = scenarios.append_child("Scenario");
        GrsPut(node, "FireSite", s->FireSite);
        GrsPutInt(node, "EvacBlockSet", s->EvacBlockSet.Bits());
        GrsPut(node, "AcceptBlockedOther", s->AcceptBlockedOther);
        GrsPutInt(node, "FireDangerSet", s->FireDangerSet.Bits());
        GrsPut(node, "FireDangerOther", s->FireDangerOther);
        GrsPut(node, "CalcAreaStr", s->CalcAreaStr);
        GrsPut(node, "ScenarioEvacDescription", s->ScenarioEvacDescription);
        GrsPut(node, "ScenarioEvacCond", s->ScenarioEvacCond);
        GrsPut(node, "ScenarioEvacDescriptionRtf", s->ScenarioEvacDescriptionRtf);
        GrsPutBool(node, "CanEditBlock", s->CanEditBlock);
        if (s->BlockXml() != nullptr)
            GrsPutInt(node, "GorNagruzkaId", s->GorNagruzkaId());
        GrsPut(node, "GorNagruzkaText", s->GorNagruzkaText());
        GrsPutReal(node, "FireSiteSquare", static_cast<double>(s->FireSiteSquare));
        GrsPutReal(node, "StartEvacTime", s->StartEvacTimeMin());
        TXmlOut yv = XmlWriteResultInfo(node, "YvResultInfo", &s->YvResultInfo);
        {
            // The flow stamps beyond the two times belong to the model's own flow result.
            const THollant *net = s->FireModel()->Hollant();
            const TYvResultInfo *flow = net == nullptr ? nullptr : net->ResultInfo();
            yv.append_child("raz_vr").SetText(flow == nullptr || flow->raz_vr ? "true" : "false");
            yv.append_child("TotalEvacTimeMinutes")
                .SetText(GrsRealText(flow == nullptr ? 0 : flow->TotalEvacTimeMinutes).constData());
        }
        XmlWriteResultInfo(node, "XqResultInfo", &s->XqResultInfo);
        if (s->EvacXml() != nullptr)
            GrsPutBytes(node, "EvacXml", GrsDocumentText(*s->EvacXml()));
        if (s->BlockXml() != nullptr)
            GrsPutBytes(node, "BlockXml", GrsDocumentText(*s->BlockXml()));
        if (s->RiskXml() != nullptr)
            GrsPutBytes(node, "RiskXml", GrsDocumentText(*s->RiskXml()));
        GrsWritePoints(node, "CalcPointList", s->CalcPointList());
        GrsWritePoints(node, "RoomResultList", s->RoomResultList());
        GrsWriteZdanie(node, s->Zdanie());
        SavePromRisksToXml(s->PromZdanie(), node.append_child("PromRisksData"));
        pugi::xml_node groupItems = node.append_child("ScenarioGroupList");
        for (TGroup *g : s->GroupList) {
            const int index = p.GroupList().IndexOf(g);
            if (index >= 0)
                XmlWriteInt(groupItems.append_child("GroupItem"), "SourceIndex", index);
        }
        std::vector<quint32> ids(s->RoomsNotInReport.begin(), s->RoomsNotInReport.end());
        std::sort(ids.begin(), ids.end());
        QStringList idTexts;
        for (quint32 id : ids)
            idTexts << QString::number(id);
        XmlWriteText(node, "RoomsInReport", idTexts.join(QLatin1Char(',')));
    }

    pugi::xml_node blocks = root.append_child("FullModelList");
    for (int i = 0; i < p.FullModelList().Count(); ++i) {
        const TBlockXml *block = p.FullModelList().Items(i);
        pugi::xml_node node = blocks.append_child("Item");
        GrsPutBool(node, "IsDefault", block->IsDefault);
        GrsPutBool(node, "IsImageOnly", block->IsImageOnly);
        XmlWriteText(node, "FullFileName", block->FullFileName);
        XmlWriteListIndex(node, i);
        node.append_child(pugi::node_pcdata).set_value(GrsDocumentText(block->Xml()).constData());
    }

    pugi::xml_node floors = root.append_child("FloorList");
    for (int i = 0; i < p.FloorList().Count(); ++i) {
        const TFloorR *floor = p.FloorList().Items(i);
        pugi::xml_node node = floors.append_child("Floor");
        XmlWriteListIndex(node, i);
        XmlWriteText(node, "Name", floor->Name);
        pugi::xml_node loads = node.append_child("CombustibleLoadList");
        for (int j = 0; j < floor->CombustibleLoadList().Count(); ++j) {
            const TCombustibleLoad *load = floor->CombustibleLoadList().Items(j);
            TXmlOut item = loads.append_child("CombustibleLoad");
            XmlWriteListIndex(item, j);
            XmlWriteText(item, "RoomName", load->RoomName);
            XmlWriteInt(item, "ViewId", load->ViewId);
            XmlWriteText(item, "ViewName", load->ViewName);
            XmlWriteText(item, "Placing", load->Placing);
            XmlWriteInt(item, "Amount", load->Amount);
        }
    }
}

void TGReportSerializer::LoadFromXml(const pugi::xml_document &AXml)
{
    TGeneralProject &p = *FReport;
    FMessages.clear();
    const pugi::xml_node root = AXml.document_element();
    // Another program's XML would load as an empty assessment over the open one.
    if (root && !XmlSameName(root.name(), "Root"))
        throw EQvError(QStringLiteral("это не файл оценки риска (корневой элемент «%1»)")
                           .arg(QString::fromUtf8(root.name()).left(64)));

    p.Version = static_cast<quint16>(XmlReadIntRange(root, "Version", 0, 0, 65535));
    p.ConclusionNumber = GrsText(root, "ConclusionNumber", p.ConclusionNumber);
    p.ObjectName = GrsText(root, "ObjectName", p.ObjectName);
    p.ObjectNameRod = GrsText(root, "ObjectNameRod", p.ObjectNameRod);
    p.TimeFrom = GrsDateTime(root, "TimeFrom", p.TimeFrom);
    p.TimeTo = GrsDateTime(root, "TimeTo", p.TimeTo);
    p.Year =
        GrsIntRange(root, "Year", p.Year, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    p.HeaderColontitul = GrsText(root, "HeaderColontitul", p.HeaderColontitul);
    p.RoundTheClock = GrsBool(root, "RoundTheClock", p.RoundTheClock);
    p.DegreeResistance = GrsText(root, "DegreeResistance", p.DegreeResistance);
    p.SOUE = GrsText(root, "SOUE", p.SOUE);
    p.IsShowPersonCountColumn = GrsBool(root, "IsShowPersonCountColumn", true);
    p.RisksDisplayMode = GrsInt(root, "RisksDisplayMode", 0) == 1 ? rdPivot : rdDetailed;
    p.ObjectDescriptionRtf = GrsText(root, "ObjectDescriptionRtf");

    // The older single text first; numbered texts, when there are any, replace the whole list.
    p.SetFireHazardRtf(GrsText(root, "EvacuationWaysRtf"));
    {
        // One pass over the root (attributes first, the first of a number wins), so that a file
        // with very many items is not searched once per number.
        QMap<int, QString> numbered;
        const QByteArray prefix("firehazardrtf_");
        const auto take = [&](const char *AName, const QByteArray &AValue) {
            const QByteArray name = QByteArray(AName).toLower();
            if (!name.startsWith(prefix))
                return;
            bool ok = false;
            const int number = name.mid(prefix.size()).toInt(&ok);
            if (ok && number >= 0 && !numbered.contains(number) &&
                name.mid(prefix.size()) == QByteArray::number(number))
                numbered.insert(number, QString::fromUtf8(AValue));
        };
        for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute())
            take(a.name(), a.value());
        XmlForEachElement(root, [&](pugi::xml_node AChild) { take(AChild.name(), GrsNodeBytes(AChild)); });
        QStringList found;
        for (int i = 0; numbered.contains(i); ++i)
            found << numbered.value(i);
        if (!found.isEmpty())
            p.FireHazardRtfList = found;
    }

    p.FireDangerRtf = GrsText(root, "FireDangerRtf");
    p.FireSafetiSystemsRtf = GrsText(root, "FireSafetiSystemsRtf");
    p.DocRetreatRtf = GrsText(root, "DocRetreatRtf");
    p.ComplexEventsRtf = GrsText(root, "ComplexEventsRtf");
    p.BasisCalcTextExt = GrsText(root, "BasisCalcTextExt");
    p.BasisCalcTextIndex.clear();
    GrsForEachListInt(GrsText(root, "BasisCalcText"), [&](qint64 AValue) {
        if (AValue >= std::numeric_limits<int>::min() && AValue <= std::numeric_limits<int>::max())
            p.BasisCalcTextIndex.append(static_cast<int>(AValue));
    });
    p.PersonsInfoRtf = GrsText(root, "PersonsInfoRtf");
    p.TargetRtf = GrsText(root, "TargetRtf");
    p.TasksRtf = GrsText(root, "TasksRtf");
    p.SetZdanieClass(static_cast<TBuildingClass>(GrsIntRange(root, "ZdanieClass", 0, bcF1_1, bcF5_2)));

    p.TitleInfo.Clear();
    if (const pugi::xml_node title = XmlChild(root, "TitleInfo")) {
        GrsReadResponsible(title, "Confirm", p.TitleInfo.ConfirmInfo);
        GrsReadResponsible(title, "Agree", p.TitleInfo.AgreeInfo);
        for (int i = 0; i < 3; ++i)
            GrsReadResponsible(title, kGrsCalcInfoNames[i], p.TitleInfo.CalcInfo[i]);
    }

    {
        // An absent element reads as an empty one: defaults, the person flag kept.
        pugi::xml_document empty;
        const pugi::xml_node prom = XmlChild(root, "PromRisks");
        LoadPromRisksFromXml(p.PromZdanie(), prom ? prom : empty.append_child("PromRisks"), &FMessages);
    }

    // Scenarios and rooms refer to the groups: they go before the groups do.
    p.ScenarioList().Clear();
    p.RoomList().Clear();
    p.GroupList().Clear();
    GrsForEach(XmlChild(root, "GroupList"), "Group", [&](pugi::xml_node ANode) {
        TGroup *g = p.GroupList().Add();
        g->Name = XmlReadText(ANode, "Name");
        g->HoursInDay = XmlReadReal(ANode, "HoursInDay", 0);
        g->DaysInYear = XmlReadInt32(ANode, "DaysInYear", 0);
        GrsForEach(XmlChild(ANode, "PostList"), "Post", [&](pugi::xml_node APost) {
            auto post = std::make_unique<TPost>();
            post->Name = XmlReadText(APost, "Name");
            post->Amount = XmlReadInt32(APost, "Amount", 0);
            g->PostList().Add(std::move(post));
        });
    });

    {
        QSet<quint32> seen;
        GrsForEach(XmlChild(root, "RoomList"), "Room", [&](pugi::xml_node ANode) {
            const qint64 id = XmlReadInt(ANode, "ID", 0);
            if (id <= 0 || id > std::numeric_limits<quint32>::max() || seen.contains(quint32(id))) {
                FMessages.append(
                    QStringLiteral("Помещение с ID \"%1\" пропущено: такого ID нет или он повторяется.")
                        .arg(XmlReadText(ANode, "ID")));
                return;
            }
            seen.insert(quint32(id));
            auto room = std::make_unique<TRoomR>();
            room->SetID(quint32(id));
            room->ExitProbability = XmlReadReal(ANode, "ExitProbability", 0.001);
            room->IsHall = XmlReadBool(ANode, "IsHall", false);
            room->Aps = XmlReadBool(ANode, "Aps", false);
            room->Soue = XmlReadBool(ANode, "Soue", false);
            room->Spdz = XmlReadBool(ANode, "Spdz", false);
            room->Aupt = XmlReadBool(ANode, "Aupt", false);
            room->Opr = XmlReadBool(ANode, "Opr", false);
            GrsForEach(XmlChild(ANode, "GroupInRoomList"), "GroupInRoom", [&](pugi::xml_node AEntry) {
                const qint64 index = XmlReadInt(AEntry, "Index", -1);
                if (index < 0 || index >= p.GroupList().Count()) {
                    FMessages.append(QStringLiteral("Группа с номером %1 в помещении с ID %2 не найдена.")
                                         .arg(XmlReadText(AEntry, "Index"))
                                         .arg(id));
                    return;
                }
                room->SelfGroups().GetItem(p.GroupList().Items(int(index)))->HoursInDay =
                    XmlReadReal(AEntry, "HoursInDay", 0);
            });
            p.RoomList().Add(std::move(room));
        });
    }

    p.FullModelList().Clear();
    GrsForEach(XmlChild(root, "FullModelList"), "Item", [&](pugi::xml_node ANode) {
        // The generated block is made anew from the model.
        if (GrsBool(ANode, "IsDefault", false))
            return;
        auto block = std::make_unique<TBlockXml>();
        block->IsImageOnly = GrsBool(ANode, "IsImageOnly", false);
        block->FullFileName = XmlReadText(ANode, "FullFileName");
        try {
            XmlParseDocument(block->Xml(), GrsNodeBytes(ANode));
        } catch (const EQvError &e) {
            FMessages.append(QStringLiteral("Блок исходных данных \"%1\" пропущен: %2")
                                 .arg(block->FullFileName, e.message()));
            return;
        }
        block->IsDefault = false;
        p.FullModelList().Append(std::move(block));
    });

    TFireModel *base = p.ScenarioModel() == nullptr ? nullptr : p.ScenarioModel()->BaseModel();
    if (base != nullptr && !base->IsmModelNil()) {
        if (const pugi::xml_node node = XmlChild(root, "IsmReportParams")) {
            TIsmReportParams &ism = p.IsmReportParams();
            ism.ShowDetailTable = XmlReadBool(node, "ShowDetailTable", ism.ShowDetailTable);
            ism.ShowDinamicChart = XmlReadBool(node, "ShowDinamicChart", ism.ShowDinamicChart);
            ism.ShowDensityChart = XmlReadBool(node, "ShowDensityChart", ism.ShowDensityChart);
            ism.ShowDensityMap = XmlReadBool(node, "ShowDensityMap", ism.ShowDensityMap);
            ism.ShowFloorImages = XmlReadBool(node, "ShowFloorImages", ism.ShowFloorImages);
            ism.StepResult =
                XmlReadIntRange(node, "StepResult", ism.StepResult, 0, std::numeric_limits<int>::max());
            ism.StepResultCount = XmlReadIntRange(node, "StepResultCount", ism.StepResultCount, 0,
                                                  std::numeric_limits<int>::max());
        }
    }
    if (base != nullptr && !base->HollantNil()) {
        if (const pugi::xml_node node = XmlChild(root, "YvReportParams")) {
            TYvReportParams &yv = p.YvReportParams();
            yv.ReportType = static_cast<TReportType>(
                XmlReadIntRange(node, "ReportType", yv.ReportType, rtFull, rtVeryShort));
            yv.IsInsertStageImages = XmlReadBool(node, "IsInsertStageImages", yv.IsInsertStageImages);
        }
    }
    if (const pugi::xml_node node = XmlChild(root, "XqReportParams")) {
        TXqReportParams &xq = p.XqReportParams();
        xq.TbUnits =
            static_cast<TTbUnits>(XmlReadIntRange(node, "TbUnits", xq.TbUnits, tbuSeconds, tbuMinutes));
        xq.ShowResStep = XmlReadInt32(node, "ShowResStep", xq.ShowResStep);
        xq.ShowParamCharts = XmlReadBool(node, "ShowParamCharts", xq.ShowParamCharts);
        xq.ShowParamTables = XmlReadBool(node, "ShowParamTables", xq.ShowParamTables);
        xq.IncludeOFPParams = XmlReadBool(node, "IncludeOfpParams", xq.IncludeOFPParams);
        if (const pugi::xml_attribute attr = XmlAttr(node, "IncludedAvgParams")) {
            try {
                xq.IncludedAvgParamsFromString(QString::fromUtf8(attr.value()));
            } catch (const EQvError &) {
                FMessages.append(QStringLiteral("Набор средних параметров \"%1\" не является целым числом; "
                                                "оставлен прежний набор.")
                                     .arg(QString::fromUtf8(attr.value())));
            }
        }
        xq.InsertStageImages = XmlReadBool(node, "InsertStageImages", xq.InsertStageImages);
        xq.OFP_q_InAllRooms = XmlReadBool(node, "OFP_q_InAllRooms", xq.OFP_q_InAllRooms);
        xq.ChartKind = static_cast<TResultChartKind>(
            XmlReadIntRange(node, "IsAllGraphicInOneChart", xq.ChartKind, rgkSinglyWide, rgkSinglyCompact));
        xq.ReportItem = static_cast<TXqReportItem>(
            XmlReadIntRange(node, "ReportItem", xq.ReportItem, riCalcPoint, riRoom));
        xq.IncludeVisionOFP = XmlReadBool(node, "IncludeVisionOFP", xq.IncludeVisionOFP);
        xq.VisionOFPStep = XmlReadInt32(node, "VisionOFPStep", xq.VisionOFPStep);
        xq.VisionOFPBlack = XmlReadBool(node, "VisionOFPBlack", xq.VisionOFPBlack);
    }

    int scenarioNumber = 0;
    GrsForEach(XmlChild(root, "ScenarioList"), "Scenario", [&](pugi::xml_node ANode) {
        ++scenarioNumber;
        TScenario *s = p.ScenarioList().Add(std::make_unique<TScenario>(&p));
        s->FireSite = GrsText(ANode, "FireSite");
        s->EvacBlockSet.SetBits(std::uint32_t(GrsInt(ANode, "EvacBlockSet", 0)) & 0xFu);
        s->AcceptBlockedOther = GrsText(ANode, "AcceptBlockedOther");
        s->FireDangerSet.SetBits(std::uint32_t(GrsInt(ANode, "FireDangerSet", 0)) & 0xFu);
        s->FireDangerOther = GrsText(ANode, "FireDangerOther");
        s->CalcAreaStr = GrsText(ANode, "CalcAreaStr");
        s->ScenarioEvacDescription = GrsText(ANode, "ScenarioEvacDescription");
        s->ScenarioEvacCond = GrsText(ANode, "ScenarioEvacCond");
        s->ScenarioEvacDescriptionRtf = GrsText(ANode, "ScenarioEvacDescriptionRtf");
        s->FireSiteSquare = GrsReal(ANode, "FireSiteSquare", 0);
        s->CanEditBlock = GrsBool(ANode, "CanEditBlock", false);
        s->SetStartEvacTimeMin(GrsReal(ANode, "StartEvacTime", 0));
        XmlReadResultInfo(ANode, "YvResultInfo", &s->YvResultInfo);
        XmlReadResultInfo(ANode, "XqResultInfo", &s->XqResultInfo);
        const char *const docNames[3] = {"EvacXml", "BlockXml", "RiskXml"};
        for (int d = 0; d < 3; ++d) {
            const pugi::xml_node node = GrsFindBelow(ANode, docNames[d]);
            if (!node)
                continue;
            auto doc = std::make_unique<pugi::xml_document>();
            try {
                XmlParseDocument(*doc, GrsNodeBytes(node));
            } catch (const EQvError &e) {
                FMessages.append(QStringLiteral("Сценарий %1: документ \"%2\" пропущен: %3")
                                     .arg(scenarioNumber)
                                     .arg(QString::fromLatin1(docNames[d]), e.message()));
                continue;
            }
            if (d == 0)
                s->SetEvacXml(std::move(doc));
            else if (d == 1)
                s->SetBlockXml(std::move(doc));
            else
                s->SetRiskXml(std::move(doc));
        }
        GrsReadPoints(ANode, "CalcPointList", s->CalcPointList());
        GrsReadPoints(ANode, "RoomResultList", s->RoomResultList());
        if (const pugi::xml_node node = XmlChild(ANode, "RisksData"))
            GrsReadZdanie(node, s->Zdanie());
        s->Zdanie().FClass = p.ZdanieClass();
        if (const pugi::xml_node node = XmlChild(ANode, "PromRisksData"))
            LoadPromRisksFromXml(s->PromZdanie(), node, &FMessages);
        s->GroupList.clear();
        GrsForEach(XmlChild(ANode, "ScenarioGroupList"), "GroupItem", [&](pugi::xml_node AItem) {
            const qint64 index = XmlReadInt(AItem, "SourceIndex", -1);
            if (index < 0 || index >= p.GroupList().Count()) {
                FMessages.append(QStringLiteral("Сценарий %1: группа с номером %2 не найдена.")
                                     .arg(scenarioNumber)
                                     .arg(XmlReadText(AItem, "SourceIndex")));
                return;
            }
            TGroup *g = p.GroupList().Items(int(index));
            if (!s->GroupList.contains(g))
                s->GroupList.append(g);
        });
        s->RoomsNotInReport.Clear();
        GrsForEachListInt(XmlReadText(ANode, "RoomsInReport"), [&](qint64 AValue) {
            if (AValue >= 0 && AValue <= std::numeric_limits<quint32>::max())
                s->RoomsNotInReport.Include(quint32(AValue));
        });
        s->SetChanged(false);
    });

    p.FloorList().Clear();
    GrsForEach(XmlChild(root, "FloorList"), "Floor", [&](pugi::xml_node ANode) {
        TFloorR *floor = p.FloorList().Add();
        floor->Name = XmlReadText(ANode, "Name");
        GrsForEach(XmlChild(ANode, "CombustibleLoadList"), "CombustibleLoad", [&](pugi::xml_node AItem) {
            TCombustibleLoad *load = floor->CombustibleLoadList().Add();
            load->RoomName = XmlReadText(AItem, "RoomName");
            load->ViewId = XmlReadInt32(AItem, "ViewId", 0);
            load->ViewName = XmlReadText(AItem, "ViewName");
            load->Placing = XmlReadText(AItem, "Placing");
            load->Amount = XmlReadInt32(AItem, "Amount", 0);
        });
    });
}
