/*
 * Converts a risk assessment project to one XML document and back. Field tables bind the members
 * of each flat object to attributes or elements, and the same table drives both Save and Load,
 * while SaveToXml and LoadFromXml add the lists and the nesting around them. Links to groups are
 * stored as positions in the group list, so loading rebuilds the groups before the rooms and
 * scenarios that point to them. A foreign root or oversized rich texts raise EQvError, whereas a
 * defective room, group link or embedded document is skipped and reported in FMessages.
 */
#include "risk/uGReportSerializer.h"

#include "base/FileUtils.h"

#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlFieldTable.h"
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
#include <cstring>
#include <limits>
#include <vector>

namespace {

using TPlace = TXmlFieldPlace;
// Range bounds for fields that take whatever fits an int. The basis text list also uses them to
// drop numbers that would not survive the narrowing from 64 bits.
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// ---- Element values: text content, found also as an attribute of the same name -----------------

// The character data of an element; the pieces of mixed content are joined.
QByteArray GrsNodeBytes(pugi::xml_node ANode)
{
    // Only direct text and CDATA children are joined; text inside child elements stays out, so an
    // element can carry flags as child elements next to its own text.
    QByteArray result;
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            result += child.value();
    return result;
}

// An absent value and an empty one both come back as an empty string. Use XmlFieldFind directly
// where the two must be told apart.
QString GrsText(pugi::xml_node AParent, const char *AName)
{
    const std::optional<QByteArray> value = XmlFieldFind(AParent, AName, TPlace::Element);
    return value ? QString::fromUtf8(*value) : QString();
}

// ADefault covers two cases: the value is absent, or its text is not one that XmlFieldToBool
// accepts.
bool GrsBool(pugi::xml_node AParent, const char *AName, bool ADefault)
{
    bool value = false;
    return XmlFieldToBool(XmlFieldFind(AParent, AName, TPlace::Element), value) ? value : ADefault;
}

// The six-digit real text of the program's documents, with the leading zero this file has always
// carried below 1 ("0.666667", "-0.5").
QByteArray GrsRealText(double AValue)
{
    return XmlFieldRealText(AValue, TXmlRealForm::LeadingZero);
}

// An empty text still produces the element, just without character data, so the reader finds it
// present. The text is passed as a C string and therefore ends at its first zero byte.
pugi::xml_node GrsPutBytes(pugi::xml_node AParent, const char *AName, const QByteArray &AText)
{
    pugi::xml_node node = AParent.append_child(AName);
    if (!AText.isEmpty())
        node.append_child(pugi::node_pcdata).set_value(AText.constData());
    return node;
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
    // The search goes depth first in document order and does not test ANode itself. A deeply
    // nested match that comes earlier wins over a shallower one that comes later.
    return ANode.find_node([AName](pugi::xml_node AChild) {
        return AChild.type() == pugi::node_element && XmlSameName(AChild.name(), AName);
    });
}

// Comma-separated integers; items that are not integers are dropped.
template <typename F> void GrsForEachListInt(const QString &AText, F AProc)
{
    // Items are parsed as 64-bit numbers so that the caller can check its own range before
    // narrowing. For example "3, x,,7" delivers 3 and 7: the blank around an item is trimmed, the
    // empty item is skipped and "x" fails to parse.
    const QStringList items = AText.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        bool ok = false;
        const qint64 value = item.trimmed().toLongLong(&ok);
        if (ok)
            AProc(value);
    }
}

// Lets a setter treat an absent value like an empty text, so that loading resets the member
// instead of leaving the text of the project that was open before.
QString GrsOptionalText(const std::optional<QByteArray> &AText)
{
    return AText ? QString::fromUtf8(*AText) : QString();
}

// ---- Industrial inputs ----------------------------------------------------------------------------

struct TGrsPromReal {
    // Ties a stored name to a member pointer, which lets PromFields register all these reals in
    // one loop. A new real input of this kind needs only a row in the table below.
    const char *Name;
    long double TPromZdanie::*Field;
};

// The strings are the attribute names of the file. Renaming one makes the value in files already
// saved read as absent, which gives the default 0 and no message.
constexpr TGrsPromReal kGrsPromReals[] = {
    {"FFreq", &TPromZdanie::FFreq},   {"FFreqK", &TPromZdanie::FFreqK}, {"FFreqA", &TPromZdanie::FFreqA},
    {"FFreqB", &TPromZdanie::FFreqB}, {"FRind", &TPromZdanie::FRind},   {"FPrisk", &TPromZdanie::FPrisk},
    {"FRaupt", &TPromZdanie::FRaupt}, {"FD", &TPromZdanie::FD},         {"FRpr", &TPromZdanie::FRpr},
    {"FTf", &TPromZdanie::FTf},       {"FRe", &TPromZdanie::FRe},       {"FPdv", &TPromZdanie::FPdv},
    {"FPep", &TPromZdanie::FPep},     {"FTr", &TPromZdanie::FTr},       {"FTne", &TPromZdanie::FTne},
    {"FTbl", &TPromZdanie::FTbl},     {"FRaps", &TPromZdanie::FRaps},   {"FRsoue", &TPromZdanie::FRsoue},
    {"FRopr", &TPromZdanie::FRopr},   {"FQd", &TPromZdanie::FQd},       {"FRpdz", &TPromZdanie::FRpdz},
};

// Longest text, in QString characters, for a device table cell, FFireFreqArea and FTneSoueTime.
// Longer cells are cut on load, not refused.
constexpr int kGrsShortText = 255;

// Describes one device table of the industrial inputs: element name, cells, number of rows in use
// and connection flag. Because the members are bound by pointer, one writer and one reader serve
// each of the tables.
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

// The position in this array is the column number passed to TDeviceTable::Cell, so the order must
// stay as it is for saved tables to load into the right columns.
const char *const kGrsCellNames[3] = {"arr0", "arr1", "arr2"};

void GrsWriteTable(pugi::xml_node AParent, const TGrsTable &AKind, const TPromZdanie &AZdanie)
{
    pugi::xml_node node = AParent.append_child(AKind.Name);
    // The same clamped number is written and bounds the row loop, so Count agrees with the ArrItem
    // elements that follow it.
    const int count = ClampDeviceCount(AZdanie.*AKind.Count);
    XmlWriteInt(node, "Count", count);
    // "Serial" holds the connection flag as the inputs keep it: true means in parallel.
    XmlWriteBool(node, "Serial", AZdanie.*AKind.Serial);
    const TDeviceTable &table = AZdanie.*AKind.Table;
    for (int row = 0; row < count; ++row) {
        TXmlOut item = node.append_child("ArrItem");
        // Index counts from 1 here, unlike the list indexes elsewhere in the file. GrsReadTable
        // does not consult it: a row's place follows from the order of the ArrItem elements.
        XmlWriteInt(item, "Index", row + 1);
        for (int column = 0; column < 3; ++column)
            XmlWriteText(item, kGrsCellNames[column], table.Cell(column, row));
    }
}

// Resets the cells, the count and the flag before looking for the element, so that an absent table
// reads as an empty one and not as the rows held before. AMessages may be null; a count that is
// too large is then cut without a report.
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
    // The clamp works on the 64-bit number before the cast. Cast first, 4294967297 would become 1
    // and pass for a sound count; clamped first, it becomes kDeviceTableRows.
    AZdanie.*AKind.Count = ClampDeviceCount(static_cast<int>(std::clamp<qint64>(count, 0, kDeviceTableRows)));
    AZdanie.*AKind.Serial = XmlReadBool(node, "Serial", false);
    int row = 0;
    // The walk is bounded by the size of the table and not by Count, so cells past the stored
    // count are filled as well when the file has such rows.
    for (pugi::xml_node item = node.first_child(); item && row < kDeviceTableRows;
         item = item.next_sibling()) {
        // Comments, text and foreign elements do not use up a row number, because row advances
        // only after an ArrItem has been read.
        if (item.type() != pugi::node_element || !XmlSameName(item.name(), "ArrItem"))
            continue;
        for (int column = 0; column < 3; ++column)
            table.Cell(column, row) = XmlReadText(item, kGrsCellNames[column]).left(kGrsShortText);
        ++row;
    }
}

// The choice setters take the reliabilities from the device tables, or keep the typed value: they
// and the comments are read in the second stage, after the tables.
const TXmlFieldTable<TPromZdanie> &PromFields()
{
    using Z = TPromZdanie;
    using TChoiceGet = int (Z::*)() const;
    using TChoiceSet = void (Z::*)(int);
    // Adapts a getter and setter pair working on int to the 64-bit access the field table expects.
    // The member pointers are captured by value because the accessors live on in the static table
    // after this call has returned.
    const auto choice = [](TChoiceGet AGet, TChoiceSet ASet) {
        return TXmlAccess<Z, qint64>([AGet](const Z &A) -> qint64 { return (A.*AGet)(); },
                                     [ASet](Z &A, qint64 AValue) { (A.*ASet)(static_cast<int>(AValue)); });
    };
    // Built on the first call and shared by the project's inputs and those of each scenario. The
    // accessors must therefore work on the object they are given and keep nothing of their own
    // between calls.
    static const TXmlFieldTable<Z> table = [&] {
        TXmlFieldTable<Z> t(TPlace::Attribute);
        // The three numbers after the member are the default, the lowest and the highest accepted
        // value.
        t.Int("CalcType", &Z::CalcType, 0, 0, 255);
        for (const TGrsPromReal &r : kGrsPromReals)
            t.Real(r.Name, r.Field, 0);
        // Stage(1) and Stage(0) mark the load pass for the fields registered after them. Between
        // the two stand the choices and their comments; a field that a choice setter depends on
        // must be registered outside that stretch, or it would be read in the same pass as the
        // setter that needs it.
        t.Text("FNameZd", &Z::FNameZd)
            .Text("FOZD", &Z::FOZD)
            .Text("FfreqKs", &Z::FfreqKs)
            .Int32("FNomScen", &Z::FNomScen, 0)
            .Text("FFireFreqArea", &Z::FFireFreqArea, QString(), kGrsShortText)
            .Real("FireFreqArea", &Z::FireFreqArea, 0)
            .Bool("FTne_zal", &Z::FTne_zal, false)
            .Int("FTneType", &Z::FTneType, 0, 0, 255)
            .Text("FTneSoueTime", &Z::FTneSoueTime, QString(), kGrsShortText)
            .Int("rgFireFrequency", &Z::rgFireFrequency, ffFromManual_0, ffFromManual_0,
                 ffIndustrialAndWarehouse_2)
            .Int("rgObjectType", &Z::rgObjectType, 0, 0, 1)
            .Stage(1)
            .Int32("rgAupt", choice(&Z::rgAupt, &Z::SetrgAupt), 0)
            .Int32("rgPdz", choice(&Z::rgPdz, &Z::SetrgPdz), 0)
            .Int32("rgSoue", choice(&Z::rgSoue, &Z::SetrgSoue), 0)
            .Int32("rgAps", choice(&Z::rgAps, &Z::SetrgAps), 0)
            .Int32("rgOpr", choice(&Z::rgOpr, &Z::SetrgOpr), 0)
            .Text("AuptComment", &Z::AuptComment)
            .Text("PdzComment", &Z::PdzComment)
            .Text("SoueComment", &Z::SoueComment)
            .Text("ApsComment", &Z::ApsComment)
            .Text("OprComment", &Z::OprComment)
            .Stage(0)
            .Int("rgRoomType", &Z::rgRoomType, 0, 0, kMaxRoomType)
            .Int("FPdvIndex", &Z::FPdvIndex, pdvAvalaible, pdvAvalaible, pdvAbsent)
            .Text("rgRoomTypeStr", &Z::rgRoomTypeStr)
            .Bool("chkHaveInfoAboutPersonInRoom", &Z::chkHaveInfoAboutPersonInRoom, kXmlKeep)
            .Place(TPlace::Element)
            // One line each; a line end read as CR LF loses its CR.
            .Add(
                "ValueListEditor",
                [](const Z &A) { return A.ValueListEditor.join(QLatin1Char('\n')).toUtf8(); },
                [](Z &A, const std::optional<QByteArray> &AText, QStringList *) {
                    A.ValueListEditor.clear();
                    const QString lines = GrsOptionalText(AText);
                    // Splitting an empty text would give one empty line, so the list is left empty
                    // instead. As a consequence, a list holding a single empty line is saved as an
                    // empty text and comes back with no lines.
                    if (lines.isEmpty())
                        return;
                    for (QString line : lines.split(QLatin1Char('\n'))) {
                        if (line.endsWith(QLatin1Char('\r')))
                            line.chop(1);
                        A.ValueListEditor.append(line);
                    }
                });
        // The captured reference points to an element of kGrsTables, which lives as long as the
        // program. Iterating over a local array here would leave the stored lambdas with dangling
        // references once this initialiser returns.
        for (const TGrsTable &kind : kGrsTables)
            t.Custom([&kind](const Z &A, pugi::xml_node ANode) { GrsWriteTable(ANode, kind, A); },
                     [&kind](Z &A, pugi::xml_node ANode, QStringList *AMessages) {
                         GrsReadTable(ANode, kind, A, AMessages);
                     });
        return t;
    }();
    return table;
}

// ---- Title page, groups, rooms, floors --------------------------------------------------------------

const TXmlFieldTable<TResponsibleInfo> &ResponsibleFields()
{
    using R = TResponsibleInfo;
    static const TXmlFieldTable<R> table =
        TXmlFieldTable<R>(TPlace::Attribute)
            .Add(
                "Organization",
                [](const R &A) -> std::optional<QByteArray> {
                    // Returning no value leaves the attribute out of the file. The setter below
                    // turns its absence back into an empty organisation, so the round trip keeps
                    // the value.
                    if (A.Organization.isEmpty())
                        return std::nullopt;
                    return A.Organization.toUtf8();
                },
                [](R &A, const std::optional<QByteArray> &AText, QStringList *) {
                    A.Organization = GrsOptionalText(AText);
                })
            .Text("Post", &R::Post)
            .Text("Name", &R::Name);
    return table;
}

// An empty entry gets no element at all. With only the second calculator filled in, the file holds
// Calc2 alone; the name and not the position tells the entries apart.
void GrsWriteResponsible(pugi::xml_node AParent, const char *AName, const TResponsibleInfo &AInfo)
{
    if (!AInfo.IsEmpty())
        ResponsibleFields().Save(AInfo, AParent.append_child(AName));
}

// Leaves AInfo untouched when the element is absent, so the caller has to clear it beforehand.
void GrsReadResponsible(pugi::xml_node AParent, const char *AName, TResponsibleInfo &AInfo)
{
    if (const pugi::xml_node node = XmlChild(AParent, AName))
        ResponsibleFields().Load(AInfo, node);
}

const char *const kGrsCalcInfoNames[3] = {"Calc1", "Calc2", "Calc3"};

// Of a group, a post, a room, a floor and a fire load; the list index ("Index") goes first and is
// written by the list.
const TXmlFieldTable<TGroup> &GroupFields()
{
    // Holds just the group's own attributes. Its posts are nested elements, written and read by
    // the loops in SaveToXml and LoadFromXml.
    static const TXmlFieldTable<TGroup> table = TXmlFieldTable<TGroup>(TPlace::Attribute)
                                                    .Text("Name", &TGroup::Name)
                                                    .Real("HoursInDay", &TGroup::HoursInDay, 0)
                                                    .Int32("DaysInYear", &TGroup::DaysInYear, 0);
    return table;
}

const TXmlFieldTable<TPost> &PostFields()
{
    static const TXmlFieldTable<TPost> table = TXmlFieldTable<TPost>(TPlace::Attribute)
                                                   .Text("Name", &TPost::Name)
                                                   .Int32("Amount", &TPost::Amount, 0);
    return table;
}

// The room's ID is read before the room is made: an entry without a sound one is skipped.
const TXmlFieldTable<TRoomR> &RoomFields()
{
    using R = TRoomR;
    // ID has no setter: it is written here, but on load LoadFromXml checks it and sets it itself.
    // A room without a stored ExitProbability gets 0.001, not 0.
    static const TXmlFieldTable<R> table =
        TXmlFieldTable<R>(TPlace::Attribute)
            .Add("ID", [](const R &A) { return QByteArray::number(A.ID()); }, {})
            .Real("ExitProbability", &R::ExitProbability, 0.001)
            .Bool("IsHall", &R::IsHall, false)
            .Bool("Aps", &R::Aps, false)
            .Bool("Soue", &R::Soue, false)
            .Bool("Spdz", &R::Spdz, false)
            .Bool("Aupt", &R::Aupt, false)
            .Bool("Opr", &R::Opr, false);
    return table;
}

const TXmlFieldTable<TFloorR> &FloorFields()
{
    // Covers the floor's name only; the fire loads of the floor are nested elements that go
    // through LoadFields one by one.
    static const TXmlFieldTable<TFloorR> table =
        TXmlFieldTable<TFloorR>(TPlace::Attribute).Text("Name", &TFloorR::Name);
    return table;
}

const TXmlFieldTable<TCombustibleLoad> &LoadFields()
{
    using L = TCombustibleLoad;
    static const TXmlFieldTable<L> table = TXmlFieldTable<L>(TPlace::Attribute)
                                               .Text("RoomName", &L::RoomName)
                                               .Int32("ViewId", &L::ViewId, 0)
                                               .Text("ViewName", &L::ViewName)
                                               .Text("Placing", &L::Placing)
                                               .Int32("Amount", &L::Amount, 0);
    return table;
}

// ---- Report options: a value absent or out of range keeps the current one --------------------------

const TXmlFieldTable<TIsmReportParams> &IsmParamsFields()
{
    using I = TIsmReportParams;
    // The two steps accept 0 and above, so a negative number in the file leaves the current step
    // in force.
    static const TXmlFieldTable<I> table =
        TXmlFieldTable<I>(TPlace::Attribute)
            .Bool("ShowDetailTable", &I::ShowDetailTable, kXmlKeep)
            .Bool("ShowDinamicChart", &I::ShowDinamicChart, kXmlKeep)
            .Bool("ShowDensityChart", &I::ShowDensityChart, kXmlKeep)
            .Bool("ShowDensityMap", &I::ShowDensityMap, kXmlKeep)
            .Bool("ShowFloorImages", &I::ShowFloorImages, kXmlKeep)
            .Int("StepResult", &I::StepResult, kXmlKeep, 0, kIntMax)
            .Int("StepResultCount", &I::StepResultCount, kXmlKeep, 0, kIntMax);
    return table;
}

const TXmlFieldTable<TYvReportParams> &YvParamsFields()
{
    using Y = TYvReportParams;
    // The bounds are the first and the last report type accepted. A type added after rtVeryShort
    // needs the upper bound moved as well, otherwise files that carry it would silently keep the
    // current type.
    static const TXmlFieldTable<Y> table =
        TXmlFieldTable<Y>(TPlace::Attribute)
            .Int("ReportType", &Y::ReportType, kXmlKeep, rtFull, rtVeryShort)
            .Bool("IsInsertStageImages", &Y::IsInsertStageImages, kXmlKeep);
    return table;
}

const TXmlFieldTable<TXqReportParams> &XqParamsFields()
{
    using X = TXqReportParams;
    // IsAllGraphicInOneChart holds the ordinal of the chart kind and not a yes or no, whatever its
    // name suggests. The stored name has to stay for saved files to be understood.
    static const TXmlFieldTable<X> table =
        TXmlFieldTable<X>(TPlace::Attribute)
            .Int("TbUnits", &X::TbUnits, kXmlKeep, tbuSeconds, tbuMinutes)
            .Int32("ShowResStep", &X::ShowResStep, kXmlKeep)
            .Bool("ShowParamCharts", &X::ShowParamCharts, kXmlKeep)
            .Bool("ShowParamTables", &X::ShowParamTables, kXmlKeep)
            .Bool("IncludeOfpParams", &X::IncludeOFPParams, kXmlKeep)
            // Even an empty attribute is read (as the empty set); a text that is no whole number
            // keeps the current set.
            .Add(
                "IncludedAvgParams", [](const X &A) { return A.IncludedAvgParamsToString().toUtf8(); },
                [](X &A, const std::optional<QByteArray> &AText, QStringList *AMessages) {
                    if (!AText)
                        return;
                    // A text that cannot be parsed raises EQvError. It is caught here so that one
                    // bad attribute does not abort the load of the options and lists that come
                    // after it.
                    try {
                        A.IncludedAvgParamsFromString(QString::fromUtf8(*AText));
                    } catch (const EQvError &) {
                        if (AMessages != nullptr)
                            AMessages->append(
                                QStringLiteral("Набор средних параметров \"%1\" не является целым числом; "
                                               "оставлен прежний набор.")
                                    .arg(QString::fromUtf8(*AText)));
                    }
                })
            .Bool("InsertStageImages", &X::InsertStageImages, kXmlKeep)
            .Bool("OFP_q_InAllRooms", &X::OFP_q_InAllRooms, kXmlKeep)
            .Int("IsAllGraphicInOneChart", &X::ChartKind, kXmlKeep, rgkSinglyWide, rgkSinglyCompact)
            .Int("ReportItem", &X::ReportItem, kXmlKeep, riCalcPoint, riRoom)
            .Bool("IncludeVisionOFP", &X::IncludeVisionOFP, kXmlKeep)
            .Int32("VisionOFPStep", &X::VisionOFPStep, kXmlKeep)
            .Bool("VisionOFPBlack", &X::VisionOFPBlack, kXmlKeep);
    return table;
}

// ---- Scenarios -----------------------------------------------------------------------------------

// A point's own times are kept only when the user typed them; the point's name and room are
// given when it is made.
const TXmlFieldTable<TResultItem> &PointFields()
{
    using P = TResultItem;
    // Turns a condition into either the text or no value, and no value means that the attribute is
    // not written. The text argument is built in both cases.
    const auto when = [](bool ACondition, const QByteArray &AText) {
        return ACondition ? std::optional<QByteArray>(AText) : std::nullopt;
    };
    // CustomEvacTime must stand before FactEvacTime, and CustomBlockTime before BlockTime. The
    // setters of the times look at the flag and ignore the stored time while it is not set, so
    // with the order reversed a typed time would be lost on load.
    static const TXmlFieldTable<P> table =
        TXmlFieldTable<P>(TPlace::Attribute)
            .Add("RoomID",
                 [](const P &A) -> std::optional<QByteArray> {
                     // Room() is dereferenced below, hence the check for a point without a room
                     // first. RoomID and CalcPointName have no setters: loading this table leaves
                     // both as the item was made.
                     if (A.IsEmpty())
                         return std::nullopt;
                     return QByteArray::number(A.Room()->ID());
                 },
                 {})
            .Add("CalcPointName", [](const P &A) { return A.CalcPointName().toUtf8(); }, {})
            .Add(
                "CustomEvacTime", [when](const P &A) { return when(A.CustomEvacTime(), "true"); },
                [](P &A, const std::optional<QByteArray> &AText, QStringList *) {
                    // The flag is only ever switched on here. An absent, false or unreadable value
                    // leaves it as the newly made item has it.
                    bool value = false;
                    if (XmlFieldToBool(AText, value) && value)
                        A.SetCustomEvacTime(true);
                })
            .Add(
                "FactEvacTime",
                [when](const P &A) { return when(A.CustomEvacTime(), GrsRealText(A.EvacTime)); },
                [](P &A, const std::optional<QByteArray> &AText, QStringList *) {
                    double value = 0;
                    // A typed time whose text is missing or unreadable becomes 0, while a time
                    // without the flag is left alone even if the file carries one.
                    if (A.CustomEvacTime())
                        A.EvacTime = XmlFieldToReal(AText, value) ? value : 0;
                })
            .Add(
                "CustomBlockTime", [when](const P &A) { return when(A.CustomBlockTime(), "true"); },
                [](P &A, const std::optional<QByteArray> &AText, QStringList *) {
                    bool value = false;
                    if (XmlFieldToBool(AText, value) && value)
                        A.SetCustomBlockTime(true);
                })
            .Add(
                "BlockTime",
                [when](const P &A) { return when(A.CustomBlockTime(), GrsRealText(A.BlockTime)); },
                [](P &A, const std::optional<QByteArray> &AText, QStringList *) {
                    double value = 0;
                    // Follows the same rule as FactEvacTime: the flag decides whether the stored
                    // time counts, and an unreadable time becomes 0.
                    if (A.CustomBlockTime())
                        A.BlockTime = XmlFieldToReal(AText, value) ? value : 0;
                })
            // Stored in minutes, kept in seconds.
            .Real("StartEvacTime",
                  {[](const P &A) { return A.StartEvacTimeMin(); },
                   [](P &A, double AValue) { A.StartEvacTime = AValue * 60; }},
                  0)
            .Bool("Checked", &P::Checked, false)
            .Real("VrSk", &P::VrSk, 0)
            .Int32("NeevacCountByUser", &P::NeevacCountByUser, 0)
            .Real("ExitProbability", &P::ExitProbability, 0.001)
            .Int("StartEvacTimeCalcType", &P::StartEvacTimeCalcType, 0, -1, 127)
            .Int("MinParamOFP",
                 {[](const P &A) -> qint64 { return A.MinParamOFP(); },
                  [](P &A, qint64 AValue) { A.SetMinParamOFP(static_cast<TParameterOFP>(AValue)); }},
                 0, 0, prmOFP_Roi3);
    return table;
}

// The list element is written even for an empty list. That matters on load, where its presence is
// what makes GrsReadPoints clear the target.
void GrsWritePoints(pugi::xml_node AParent, const char *AName, const TResultItemList &AList)
{
    pugi::xml_node node = AParent.append_child(AName);
    for (int i = 0; i < AList.Count(); ++i) {
        pugi::xml_node item = node.append_child("Item");
        XmlWriteListIndex(item, i);
        PointFields().Save(*AList.Items(i), item);
    }
}

// An absent element leaves AList as it is, while a present one replaces the content, with nothing
// if it has no items.
void GrsReadPoints(pugi::xml_node AParent, const char *AName, TResultItemList &AList)
{
    const pugi::xml_node node = XmlChild(AParent, AName);
    if (!node)
        return;
    AList.Clear();
    GrsForEach(node, "Item", [&](pugi::xml_node AItem) {
        // The name goes in through the constructor because PointFields has no setter for it. The
        // item is made without a room, and the stored RoomID is not looked at.
        auto p = std::make_unique<TResultItem>(nullptr, XmlReadText(AItem, "CalcPointName"));
        PointFields().Load(*p, AItem);
        AList.Add(std::move(p));
    });
}

// The counterpart of TGrsPromReal for the double members of TZdanie. The stored names leave out
// the leading F of the members.
struct TGrsZdanieReal {
    const char *Name;
    double TZdanie::*Field;
};

// ZdanieFields registers each of these with the default 0, so a value absent from RisksData resets
// its member and does not keep the old number.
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

struct TGrsZdanieInt {
    const char *Name;
    int TZdanie::*Field;
};

constexpr TGrsZdanieInt kGrsRadioGroups[] = {
    {"RadioGroup1", &TZdanie::RadioGroup1}, {"RadioGroup2", &TZdanie::RadioGroup2},
    {"RadioGroup3", &TZdanie::RadioGroup3}, {"RadioGroup4", &TZdanie::RadioGroup4},
    {"RadioGroup5", &TZdanie::RadioGroup5},
};

// A person count stored as a real.
TXmlAccess<TZdanie, double> GrsCount(int TZdanie::*AField)
{
    return {[AField](const TZdanie &A) { return double(A.*AField); },
            [AField](TZdanie &A, double AValue) {
                // Rounds to the nearest whole person and clamps before the cast, since converting
                // a double outside the int range is undefined. For example 12.4 gives 12, 2.5
                // gives 3, -3 gives 0 and 1E12 gives 2147483647.
                A.*AField = static_cast<int>(
                    std::clamp(std::round(AValue), 0.0, double(std::numeric_limits<int>::max())));
            }};
}

// The class is written for other readers; this one takes the project's.
const TXmlFieldTable<TZdanie> &ZdanieFields()
{
    using Z = TZdanie;
    static const TXmlFieldTable<Z> table = [] {
        // These values are child elements of RisksData, whereas the industrial inputs next to them
        // are mostly attributes. The place belongs to the stored format.
        TXmlFieldTable<Z> t(TPlace::Element);
        for (const TGrsZdanieReal &r : kGrsZdanieReals)
            t.Real(r.Name, r.Field, 0);
        // NameScen and BuildingName go through the getters and setters of TZdanie, so whatever the
        // setters do besides storing the text happens on load as well. The member pointers write
        // the other texts directly.
        t.Text("NameZd", &Z::FNameZd)
            .Text("OZD", &Z::FOZD)
            .Text("NameScen", {[](const Z &A) { return A.NameScen(); },
                               [](Z &A, const QString &AValue) { A.SetNameScen(AValue); }})
            .Bool("IsOchag", &Z::IsOchag, false)
            .Real("FireRoomAr", &Z::FFireRoomAr, 0)
            .Add("Class", [](const Z &A) { return QByteArray::number(int(A.FClass)); }, {})
            .Int("SOUEType", &Z::FSOUEtype, 0, kIntMin, kIntMax)
            .Real("Ne", GrsCount(&Z::FNe), 0)
            .Real("Nneev", GrsCount(&Z::FNneev), 0);
        for (const TGrsZdanieBool &b : kGrsZdanieBools)
            t.Bool(b.Name, b.Field, false);
        t.Text("BuildingName", {[](const Z &A) { return A.BuildingName(); },
                                [](Z &A, const QString &AValue) { A.SetBuildingName(AValue); }});
        for (const TGrsZdanieInt &r : kGrsRadioGroups)
            t.Int(r.Name, r.Field, 0, kIntMin, kIntMax);
        return t;
    }();
    return table;
}

// The flow stamps beyond the two times belong to the model's own flow result.
void GrsWriteYvResultInfo(const TScenario &AScenario, pugi::xml_node ANode)
{
    TXmlOut yv = XmlWriteResultInfo(ANode, "YvResultInfo", &AScenario.YvResultInfo);
    // FireModel() is dereferenced without a check, so a scenario may be saved only while its model
    // is alive. SaveToXml and RichTextBytes both test this before they use ScenarioFields.
    const THollant *net = AScenario.FireModel()->Hollant();
    const TYvResultInfo *flow = net == nullptr ? nullptr : net->ResultInfo();
    // Without a plan network or a flow result, raz_vr is written as "true" and the total time as
    // 0, so both elements are present in either case.
    yv.append_child("raz_vr").SetText(flow == nullptr || flow->raz_vr ? "true" : "false");
    yv.append_child("TotalEvacTimeMinutes")
        .SetText(GrsRealText(flow == nullptr ? 0 : flow->TotalEvacTimeMinutes).constData());
}

// The scenario's own values; its documents, lists and inputs follow them.
const TXmlFieldTable<TScenario> &ScenarioFields()
{
    using S = TScenario;
    // EvacBlockSet and FireDangerSet are stored as bit masks, and loading keeps the lowest four
    // bits only. A stored 19 (binary 10011) becomes 3, so a fifth member of either set would also
    // need a wider mask here.
    static const TXmlFieldTable<S> table =
        TXmlFieldTable<S>(TPlace::Element)
            .Text("FireSite", &S::FireSite)
            .Int("EvacBlockSet",
                 {[](const S &A) -> qint64 { return A.EvacBlockSet.Bits(); },
                  [](S &A, qint64 AValue) { A.EvacBlockSet.SetBits(std::uint32_t(AValue) & 0xFu); }},
                 0)
            .Text("AcceptBlockedOther", &S::AcceptBlockedOther)
            .Int("FireDangerSet",
                 {[](const S &A) -> qint64 { return A.FireDangerSet.Bits(); },
                  [](S &A, qint64 AValue) { A.FireDangerSet.SetBits(std::uint32_t(AValue) & 0xFu); }},
                 0)
            .Text("FireDangerOther", &S::FireDangerOther)
            .Text("CalcAreaStr", &S::CalcAreaStr)
            .Text("ScenarioEvacDescription", &S::ScenarioEvacDescription)
            .Text("ScenarioEvacCond", &S::ScenarioEvacCond)
            .Text("ScenarioEvacDescriptionRtf", &S::ScenarioEvacDescriptionRtf)
            .Bool("CanEditBlock", &S::CanEditBlock, false)
            // The fire load comes from the model: written for other readers.
            .Add("GorNagruzkaId",
                 [](const S &A) -> std::optional<QByteArray> {
                     // The id is asked for only when the scenario has a block document; otherwise
                     // the element is left out of the file.
                     if (A.BlockXml() == nullptr)
                         return std::nullopt;
                     return QByteArray::number(A.GorNagruzkaId());
                 },
                 {})
            .Add("GorNagruzkaText", [](const S &A) { return A.GorNagruzkaText().toUtf8(); }, {})
            .Real("FireSiteSquare", &S::FireSiteSquare, 0)
            .Real("StartEvacTime",
                  {[](const S &A) { return A.StartEvacTimeMin(); },
                   [](S &A, double AValue) { A.SetStartEvacTimeMin(AValue); }},
                  0)
            .Custom(GrsWriteYvResultInfo,
                    [](S &A, pugi::xml_node ANode, QStringList *) {
                        XmlReadResultInfo(ANode, "YvResultInfo", &A.YvResultInfo);
                    })
            .Custom([](const S &A,
                       pugi::xml_node ANode) { XmlWriteResultInfo(ANode, "XqResultInfo", &A.XqResultInfo); },
                    [](S &A, pugi::xml_node ANode, QStringList *) {
                        XmlReadResultInfo(ANode, "XqResultInfo", &A.XqResultInfo);
                    });
    return table;
}

// ---- The project's own values ------------------------------------------------------------------------

// The numbered hazard texts; the older single text is read first, numbered ones, when there are
// any, replace the whole list.
void GrsWriteFireHazardTexts(const TGeneralProject &AProject, pugi::xml_node ARoot)
{
    // The numbers run from 0 without a gap, and the reader depends on that because it stops at the
    // first number it does not find.
    for (int i = 0; i < AProject.FireHazardRtfList.size(); ++i)
        GrsPutBytes(ARoot, QByteArray("FireHazardRtf_" + QByteArray::number(i)).constData(),
                    AProject.FireHazardRtfList.at(i).toUtf8());
}

void GrsReadFireHazardTexts(TGeneralProject &AProject, pugi::xml_node ARoot)
{
    AProject.SetFireHazardRtf(GrsText(ARoot, "EvacuationWaysRtf"));
    // One pass over the root (attributes first, the first of a number wins), so that a file
    // with very many items is not searched once per number.
    QMap<int, QString> numbered;
    // In lower case because each name is lowered before the comparison, which makes the match
    // independent of letter case.
    const QByteArray prefix("firehazardrtf_");
    const auto take = [&](const char *AName, const QByteArray &AValue) {
        const QByteArray name = QByteArray(AName).toLower();
        if (!name.startsWith(prefix))
            return;
        bool ok = false;
        const int number = name.mid(prefix.size()).toInt(&ok);
        // Comparing the suffix with the printed number admits one spelling per number. "01" and
        // "+1" both parse to 1 but are dropped, so they cannot take the place of a proper "1".
        if (ok && number >= 0 && !numbered.contains(number) &&
            name.mid(prefix.size()) == QByteArray::number(number))
            numbered.insert(number, QString::fromUtf8(AValue));
    };
    for (pugi::xml_attribute a = ARoot.first_attribute(); a; a = a.next_attribute())
        take(a.name(), a.value());
    XmlForEachElement(ARoot, [&](pugi::xml_node AChild) { take(AChild.name(), GrsNodeBytes(AChild)); });
    QStringList found;
    // The list ends at the first gap: with the numbers 0, 1 and 3 in the file, two texts are taken
    // and the last one is left out.
    for (int i = 0; numbered.contains(i); ++i)
        found << numbered.value(i);
    if (!found.isEmpty())
        AProject.FireHazardRtfList = found;
}

// The root's values, before the title page and the lists. The texts the user types keep their
// current values when absent.
const TXmlFieldTable<TGeneralProject> &ProjectFields()
{
    using P = TGeneralProject;
    // Version is an attribute of the root; after Place(Element) the fields become child elements.
    // A RisksDisplayMode other than 1 reads as rdDetailed, so an unknown mode falls back to the
    // detailed view. RichTextBytes saves this table too, so a rich text added here is counted
    // without further work.
    static const TXmlFieldTable<P> table =
        TXmlFieldTable<P>(TPlace::Attribute)
            .Int("Version", &P::Version, 0, 0, 65535)
            .Place(TPlace::Element)
            .Text("ConclusionNumber", &P::ConclusionNumber, kXmlKeep)
            .Text("ObjectName", &P::ObjectName, kXmlKeep)
            .Text("ObjectNameRod", &P::ObjectNameRod, kXmlKeep)
            .DateTime("TimeFrom", &P::TimeFrom, kXmlKeep)
            .DateTime("TimeTo", &P::TimeTo, kXmlKeep)
            .Int("Year", &P::Year, kXmlKeep, kIntMin, kIntMax)
            .Text("HeaderColontitul", &P::HeaderColontitul, kXmlKeep)
            .Bool("RoundTheClock", &P::RoundTheClock, kXmlKeep)
            .Text("DegreeResistance", &P::DegreeResistance, kXmlKeep)
            .Text("SOUE", &P::SOUE, kXmlKeep)
            .Bool("IsShowPersonCountColumn", &P::IsShowPersonCountColumn, true)
            .Int("RisksDisplayMode",
                 {[](const P &A) -> qint64 { return A.RisksDisplayMode; },
                  [](P &A, qint64 AValue) { A.RisksDisplayMode = AValue == 1 ? rdPivot : rdDetailed; }},
                 0)
            .Text("ObjectDescriptionRtf", &P::ObjectDescriptionRtf)
            .Custom(GrsWriteFireHazardTexts,
                    [](P &A, pugi::xml_node ANode, QStringList *) { GrsReadFireHazardTexts(A, ANode); })
            .Text("FireDangerRtf", &P::FireDangerRtf)
            .Text("FireSafetiSystemsRtf", &P::FireSafetiSystemsRtf)
            .Text("DocRetreatRtf", &P::DocRetreatRtf)
            .Text("ComplexEventsRtf", &P::ComplexEventsRtf)
            .Text("BasisCalcTextExt", &P::BasisCalcTextExt)
            .Add(
                "BasisCalcText",
                [](const P &A) {
                    // The indexes are joined by commas in their current order: 0, 3 and 7 are
                    // stored as "0,3,7".
                    QStringList basis;
                    for (int index : A.BasisCalcTextIndex)
                        basis << QString::number(index);
                    return basis.join(QLatin1Char(',')).toUtf8();
                },
                [](P &A, const std::optional<QByteArray> &AText, QStringList *) {
                    // Cleared before parsing, so an absent or empty element leaves no basis
                    // selected.
                    A.BasisCalcTextIndex.clear();
                    GrsForEachListInt(GrsOptionalText(AText), [&](qint64 AValue) {
                        // The list parser delivers 64-bit numbers. One that does not fit an int is
                        // dropped here, since the cast would turn it into some other index.
                        if (AValue >= kIntMin && AValue <= kIntMax)
                            A.BasisCalcTextIndex.append(static_cast<int>(AValue));
                    });
                })
            .Text("PersonsInfoRtf", &P::PersonsInfoRtf)
            .Text("TargetRtf", &P::TargetRtf)
            .Text("TasksRtf", &P::TasksRtf)
            .Int("ZdanieClass",
                 {[](const P &A) -> qint64 { return A.ZdanieClass(); },
                  [](P &A, qint64 AValue) { A.SetZdanieClass(static_cast<TBuildingClass>(AValue)); }},
                 0, bcF1_1, bcF5_2);
    return table;
}

// The standard declaration and the root element, compact, whatever declaration the document
// came with: a document read back prints the same text.
QByteArray GrsDocumentText(const pugi::xml_document &ADoc)
{
    // pugixml hands its output over in pieces; this writer appends them to one byte array, so no
    // stream or second copy is needed.
    struct TWriter : pugi::xml_writer {
        QByteArray Data;
        void write(const void *AData, size_t ASize) override
        {
            Data.append(static_cast<const char *>(AData), qsizetype(ASize));
        }
    } writer;
    writer.Data = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    // Raw format adds no indentation or line breaks, so the text does not grow from one save to
    // the next. A document without a root element yields the declaration alone.
    if (const pugi::xml_node root = ADoc.document_element())
        root.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.Data;
}

// A rich text of the file: a name that ends with "Rtf" or starts with "FireHazardRtf_", in any
// letter case.
bool GrsRichTextName(const char *AName)
{
    // "ObjectDescriptionRtf" and "FireHazardRtf_0" match, "RtfNote" does not. The length tests
    // come first because both comparisons read a fixed number of bytes, 3 from the end and 14 from
    // the start. FileLimits lists the same two patterns, and a change to one belongs in the other.
    const size_t length = std::strlen(AName);
    return (length >= 3 && XmlSameName(AName + length - 3, "Rtf")) ||
           (length >= 14 && QByteArrayView(AName, 14).compare("FireHazardRtf_", Qt::CaseInsensitive) == 0);
}

QString GrsRichTextTooLong(const char *AName, qint64 ASize)
{
    constexpr qint64 MiB = 1024 * 1024;
    // The name is cut to 64 characters to keep the message short. The size is rounded up to whole
    // megabytes: against a limit of 10, a text one byte over it is shown as 11, so the message
    // does not claim that 10 is more than 10.
    return QStringLiteral("значение «%1» размером %2 МБ больше допустимых %3 МБ")
        .arg(QString::fromUtf8(AName).left(64))
        .arg((ASize + MiB - 1) / MiB)
        .arg(TGReportSerializer::MaxRichTextBytes / MiB);
}

// The rich texts of a document, as elements or attributes anywhere in it, measured where the parser
// left them, before a string is made of one: their bytes together, and why one of them is longer
// than one may be or all of them together are (empty when none is). The walk stops at the first
// text that passes ALimit.
struct TGrsRichTexts : pugi::xml_tree_walker {
    explicit TGrsRichTexts(qint64 ALimit) : Limit(ALimit) {}
    qint64 Limit;
    QString Reason;
    qint64 Total = 0;
    bool Counted(const char *AName, qint64 ASize)
    {
        // Limit bounds a single text and the running sum alike. With a limit of 100, a text of 120
        // is reported by its name, while texts of 60 and 50 pass one by one and fail together at
        // 110. Returning false ends the traversal, so after a stop Total covers only the texts
        // seen so far.
        Total += ASize;
        if (ASize > Limit)
            Reason = GrsRichTextTooLong(AName, ASize);
        else if (Total > Limit) {
            constexpr qint64 MiB = 1024 * 1024;
            Reason = QStringLiteral("тексты разделов вместе больше допустимых %1 МБ").arg(Limit / MiB);
        }
        return Reason.isEmpty();
    }
    bool for_each(pugi::xml_node &ANode) override
    {
        if (ANode.type() != pugi::node_element)
            return true;
        // Attributes are measured too, because a value that is normally an element may also be
        // given as an attribute of the same name.
        for (pugi::xml_attribute a = ANode.first_attribute(); a; a = a.next_attribute())
            if (GrsRichTextName(a.name()) && !Counted(a.name(), qint64(std::strlen(a.value()))))
                return false;
        if (!GrsRichTextName(ANode.name()))
            return true;
        qint64 size = 0;
        // Sums the same pieces that GrsNodeBytes would join, but without copying them. The sizes
        // are bytes of the parsed text, with entities already resolved.
        for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
                size += qint64(std::strlen(child.value()));
        return Counted(ANode.name(), size);
    }
    // Walks the whole of ADoc.
    TGrsRichTexts &Walk(const pugi::xml_document &ADoc)
    {
        // traverse is not a const method, so it is called on a copy of the node handle. The copy
        // refers to the same tree, which this walker only reads.
        pugi::xml_node whole = ADoc;
        whole.traverse(*this);
        return *this;
    }
};

// Returns the reason for a refusal, or an empty string when the texts fit. Saving and loading both
// go through this function, which keeps the two in agreement about what is acceptable.
QString GrsRichTextsOverLimit(const pugi::xml_document &ADoc)
{
    return TGrsRichTexts(TGReportSerializer::MaxRichTextBytes).Walk(ADoc).Reason;
}

} // namespace

// ---- TGReportSerializer ------------------------------------------------------------------------------

TGReportSerializer::TGReportSerializer(TGeneralProject *AReport) : FReport(AReport)
{
    // Only the pointer is kept, and the methods dereference it without another check, so the
    // project has to outlive the serializer.
    QV_ASSERT(AReport != nullptr, "uGReportSerializer: no project");
}

void TGReportSerializer::SaveToFile(const QString &AFileName)
{
    pugi::xml_document doc;
    SaveToXml(doc);
    // What is written reads back: texts the reader would refuse are not written, the old file stays.
    if (const QString reason = GrsRichTextsOverLimit(doc); !reason.isEmpty())
        throw EQvError(QStringLiteral("Файл \"%1\" не сохранён: %2. Сократите тексты разделов или уменьшите "
                                      "рисунки в них.")
                           .arg(QDir::toNativeSeparators(AFileName), reason));
    // Creates the missing parent folders. It comes after the check of the texts, so that a save
    // refused for their size leaves no new folder behind.
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    // Nor anything else of it the reader would refuse (a value over its bound, the file's size).
    XmlSaveDocument(doc, AFileName, FileLimits());
}

qint64 TGReportSerializer::RichTextBytes(TGeneralProject &AReport)
{
    // The rich texts live among the project's and the scenarios' own values: those are written as
    // the save writes them and measured as the save measures them.
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Root");
    ProjectFields().Save(AReport, root);
    // Walks the scenarios in the same way as SaveToXml and skips the same ones, so the sum matches
    // what a save would count. Embedded documents are not built here, as their element names do
    // not count as rich texts.
    for (int i = 0; i < AReport.ScenarioList().FactCount(); ++i) {
        const TScenario *s = AReport.ScenarioList().GetFactItem(i);
        if (TClonableObject::IsAlive(s->FireModel()))
            ScenarioFields().Save(*s, root.append_child("Scenario"));
    }
    // With the largest possible limit the walk is not cut short, so Total covers the whole
    // document.
    return TGrsRichTexts(std::numeric_limits<qint64>::max()).Walk(doc).Total;
}

// Gives the bytes taken by the remaining rich texts when ATexts are set aside. With 500 bytes in
// all and one text of 200 bytes, 300 remain. ATexts should be texts the project holds now; others
// would be subtracted without having been counted, which is why the result is kept from going
// below 0.
qint64 TGReportSerializer::RichTextBytesBesides(TGeneralProject &AReport, const QStringList &ATexts)
{
    qint64 bytes = RichTextBytes(AReport);
    // As the file holds them: UTF-8.
    for (const QString &text : ATexts)
        bytes -= text.toUtf8().size();
    return std::max<qint64>(bytes, 0);
}

const TXmlLimits &TGReportSerializer::FileLimits()
{
    // Names the values that may grow long: rich texts, the embedded documents of a scenario and,
    // as "Item", the blocks of FullModelList. A new element that carries a long text or a document
    // needs an entry here as well.
    static constexpr const char *longValues[] = {"*Rtf",     "FireHazardRtf_*", "EvacXml",
                                                 "BlockXml", "RiskXml",         "Item"};
    // One object serves SaveToFile and LoadFromFile, so both apply the same bounds. The array of
    // names is static too and stays valid for as long as these limits are in use.
    static const TXmlLimits limits{MaxFileBytes, 4'000'000, 32, 1024 * 1024, longValues, MaxFileBytes};
    return limits;
}

void TGReportSerializer::LoadFromFile(const QString &AFileName)
{
    pugi::xml_document doc;
    // Not only a regular file: anything else there is refused with its reason rather than read
    // as missing.
    if (QFileInfo::exists(AFileName)) {
        // The caller names the file: the reasons raised here do not.
        if (const QString reason = XmlLoadWithin(doc, AFileName, FileLimits()); !reason.isEmpty())
            throw EQvError(reason);
    }
    // For a missing file the document is still empty at this point, and loading it resets the
    // project: the lists become empty and values take their defaults, apart from those marked to
    // be kept.
    LoadFromXml(doc);
}

void TGReportSerializer::SavePromRisksToXml(const TPromZdanie &AZdanie, pugi::xml_node ANode)
{
    // Saving needs no stages, since the order of the fields matters only to the setters called on
    // load.
    PromFields().Save(AZdanie, ANode);
}

void TGReportSerializer::LoadPromRisksFromXml(TPromZdanie &AZdanie, pugi::xml_node ANode,
                                              QStringList *AMessages)
{
    // With the two passes swapped, the choice setters would work on the device tables held before
    // the load and not on those of the file.
    PromFields().Load(AZdanie, ANode, AMessages, 0);
    PromFields().Load(AZdanie, ANode, AMessages, 1);
}

void TGReportSerializer::SaveToXml(pugi::xml_document &AXml)
{
    TGeneralProject &p = *FReport;
    // Whatever the caller's document held is discarded, so the same one can be filled again.
    AXml.reset();
    XmlInitDocument(AXml);
    pugi::xml_node root = AXml.append_child("Root");
    ProjectFields().Save(p, root);

    pugi::xml_node title = root.append_child("TitleInfo");
    GrsWriteResponsible(title, "Confirm", p.TitleInfo.ConfirmInfo);
    GrsWriteResponsible(title, "Agree", p.TitleInfo.AgreeInfo);
    for (int i = 0; i < 3; ++i)
        GrsWriteResponsible(title, kGrsCalcInfoNames[i], p.TitleInfo.CalcInfo[i]);

    SavePromRisksToXml(p.PromZdanie(), root.append_child("PromRisks"));

    pugi::xml_node groups = root.append_child("GroupList");
    // No group is left out, so its position in the file equals the list index that rooms and
    // scenarios store. Skipping one would shift the reference to each group after it.
    for (int i = 0; i < p.GroupList().Count(); ++i) {
        const TGroup *g = p.GroupList().Items(i);
        pugi::xml_node node = groups.append_child("Group");
        XmlWriteListIndex(node, i);
        GroupFields().Save(*g, node);
        pugi::xml_node posts = node.append_child("PostList");
        for (int j = 0; j < g->PostList().Count(); ++j) {
            pugi::xml_node item = posts.append_child("Post");
            XmlWriteListIndex(item, j);
            PostFields().Save(*g->PostList().Items(j), item);
        }
    }

    // Every risk room whose plan room lives, also one hidden for now (no fire-load category,
    // merged into a union): its groups and settings must survive the save.
    pugi::xml_node rooms = root.append_child("RoomList");
    // Counts the rooms written and not those visited, so the stored indexes have no gaps: with the
    // second of three rooms deleted, the others get 0 and 1.
    int roomIndex = 0;
    for (int i = 0; i < p.RoomList().FactCount(); ++i) {
        TRoomR *r = p.RoomList().GetFactItem(i);
        // The qualified call picks TRoomExtension's own IsDeleted, whatever TRoomR may define
        // under that name. A plain call could apply a different test and drop rooms that have to
        // be saved.
        if (r->TRoomExtension::IsDeleted())
            continue;
        pugi::xml_node node = rooms.append_child("Room");
        XmlWriteListIndex(node, roomIndex++);
        RoomFields().Save(*r, node);
        pugi::xml_node entries = node.append_child("GroupInRoomList");
        for (int g = 0; g < p.GroupList().Count(); ++g) {
            const TGroup *group = p.GroupList().Items(g);
            // Find is dereferenced further down, which relies on this test having ruled out a
            // group without an entry in the room.
            if (r->SelfGroups().IsEmpty(group))
                continue;
            pugi::xml_node entry = entries.append_child("GroupInRoom");
            // Here Index is a reference to a group and not a running number. Groups may be
            // skipped, so a room that uses only the third group stores 2, and the loader needs
            // exactly that value.
            XmlWriteInt(entry, "Index", g);
            const QByteArray hours = GrsRealText(r->SelfGroups().Find(group)->HoursInDay);
            TXmlOut(entry).AppendAttribute("HoursInDay", hours.constData(), size_t(hours.size()));
        }
    }

    // The evacuation and flow report options are tied to parts of the base model. They are saved
    // only while that part exists, and LoadFromXml applies the same conditions; the fire options
    // below are written in any case.
    TFireModel *base = p.ScenarioModel() == nullptr ? nullptr : p.ScenarioModel()->BaseModel();
    if (base != nullptr && !base->IsmModelNil())
        IsmParamsFields().Save(p.IsmReportParams(), root.append_child("IsmReportParams"));
    if (base != nullptr && !base->HollantNil())
        YvParamsFields().Save(p.YvReportParams(), root.append_child("YvReportParams"));
    XqParamsFields().Save(p.XqReportParams(), root.append_child("XqReportParams"));

    pugi::xml_node scenarios = root.append_child("ScenarioList");
    for (int i = 0; i < p.ScenarioList().FactCount(); ++i) {
        TScenario *s = p.ScenarioList().GetFactItem(i);
        // Besides keeping orphaned scenarios out of the file, this test is a precondition of the
        // save: GrsWriteYvResultInfo dereferences the model.
        if (!TClonableObject::IsAlive(s->FireModel()))
            continue;
        pugi::xml_node node = scenarios.append_child("Scenario");
        ScenarioFields().Save(*s, node);
        // An embedded document is stored as character data, with its declaration, and not as
        // nested elements. Its element names thus stay invisible to searches in this file, and its
        // text is parsed separately on load.
        if (s->EvacXml() != nullptr)
            GrsPutBytes(node, "EvacXml", GrsDocumentText(*s->EvacXml()));
        if (s->BlockXml() != nullptr)
            GrsPutBytes(node, "BlockXml", GrsDocumentText(*s->BlockXml()));
        if (s->RiskXml() != nullptr)
            GrsPutBytes(node, "RiskXml", GrsDocumentText(*s->RiskXml()));
        GrsWritePoints(node, "CalcPointList", s->CalcPointList());
        GrsWritePoints(node, "RoomResultList", s->RoomResultList());
        ZdanieFields().Save(s->Zdanie(), node.append_child("RisksData"));
        SavePromRisksToXml(s->PromZdanie(), node.append_child("PromRisksData"));
        pugi::xml_node groupItems = node.append_child("ScenarioGroupList");
        // A group that is not in the project's list has the index -1 and is left out, since the
        // file has no way to refer to it.
        for (TGroup *g : s->GroupList) {
            const int index = p.GroupList().IndexOf(g);
            if (index >= 0)
                XmlWriteInt(groupItems.append_child("GroupItem"), "SourceIndex", index);
        }
        // Sorted so that the text does not depend on the order in which the set yields its
        // members: 7, 2 and 10 are always stored as "2,7,10".
        std::vector<quint32> ids(s->RoomsNotInReport.begin(), s->RoomsNotInReport.end());
        std::sort(ids.begin(), ids.end());
        QStringList idTexts;
        for (quint32 id : ids)
            idTexts << QString::number(id);
        // Despite its name, this element lists the rooms left out of the report, and the loader
        // puts them back into RoomsNotInReport. Both the name and the meaning have to stay, or
        // saved files would show the opposite selection.
        XmlWriteText(node, "RoomsInReport", idTexts.join(QLatin1Char(',')));
    }

    pugi::xml_node blocks = root.append_child("FullModelList");
    for (int i = 0; i < p.FullModelList().Count(); ++i) {
        const TBlockXml *block = p.FullModelList().Items(i);
        pugi::xml_node node = blocks.append_child("Item");
        // The default block is written along with the others although LoadFromXml skips it, so the
        // stored Index counts it too.
        GrsPutBytes(node, "IsDefault", block->IsDefault ? "true" : "false");
        GrsPutBytes(node, "IsImageOnly", block->IsImageOnly ? "true" : "false");
        XmlWriteText(node, "FullFileName", block->FullFileName);
        XmlWriteListIndex(node, i);
        // The document becomes a text child of the Item, next to the flag elements above. On load
        // GrsNodeBytes picks up this text and passes over the flags.
        node.append_child(pugi::node_pcdata).set_value(GrsDocumentText(block->Xml()).constData());
    }

    pugi::xml_node floors = root.append_child("FloorList");
    for (int i = 0; i < p.FloorList().Count(); ++i) {
        const TFloorR *floor = p.FloorList().Items(i);
        pugi::xml_node node = floors.append_child("Floor");
        XmlWriteListIndex(node, i);
        FloorFields().Save(*floor, node);
        pugi::xml_node loads = node.append_child("CombustibleLoadList");
        for (int j = 0; j < floor->CombustibleLoadList().Count(); ++j) {
            pugi::xml_node item = loads.append_child("CombustibleLoad");
            XmlWriteListIndex(item, j);
            LoadFields().Save(*floor->CombustibleLoadList().Items(j), item);
        }
    }
}

// The checks that raise EQvError stand before the first change to the project, so a refused
// document leaves it as it was; only FMessages has been emptied by then. A document without a root
// element passes both checks and loads as one in which each element is absent.
void TGReportSerializer::LoadFromXml(const pugi::xml_document &AXml)
{
    TGeneralProject &p = *FReport;
    FMessages.clear();
    const pugi::xml_node root = AXml.document_element();
    // Another program's XML would load as an empty assessment over the open one.
    if (root && !XmlSameName(root.name(), "Root"))
        throw EQvError(QStringLiteral("это не файл оценки риска (корневой элемент «%1»)")
                           .arg(QString::fromUtf8(root.name()).left(64)));
    if (const QString reason = GrsRichTextsOverLimit(AXml); !reason.isEmpty())
        throw EQvError(reason);

    ProjectFields().Load(p, root, &FMessages);

    // Needed because empty people are not written: without it, an entry absent from the file would
    // keep the name from the project that was open before.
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
        // The local document owns the substitute element, so it has to live until the call below
        // has returned.
        const pugi::xml_node prom = XmlChild(root, "PromRisks");
        LoadPromRisksFromXml(p.PromZdanie(), prom ? prom : empty.append_child("PromRisks"), &FMessages);
    }

    // Scenarios and rooms refer to the groups: they go before the groups do.
    p.ScenarioList().Clear();
    p.RoomList().Clear();
    p.GroupList().Clear();
    GrsForEach(XmlChild(root, "GroupList"), "Group", [&](pugi::xml_node ANode) {
        // Groups are appended in file order and none is rejected, which preserves the positions
        // that GroupInRoom and GroupItem refer to. The stored Index of a group is not consulted.
        TGroup *g = p.GroupList().Add();
        GroupFields().Load(*g, ANode);
        GrsForEach(XmlChild(ANode, "PostList"), "Post", [&](pugi::xml_node APost) {
            auto post = std::make_unique<TPost>();
            PostFields().Load(*post, APost);
            g->PostList().Add(std::move(post));
        });
    });

    {
        QSet<quint32> seen;
        GrsForEach(XmlChild(root, "RoomList"), "Room", [&](pugi::xml_node ANode) {
            const qint64 id = XmlReadInt(ANode, "ID", 0);
            // An absent ID reads as 0 and is refused along with negative ones. The upper bound is
            // tested before the cast, because 4294967297 would otherwise turn into 1 and could
            // collide with a real room. Of several rooms with the same ID, the first one stays.
            if (id <= 0 || id > std::numeric_limits<quint32>::max() || seen.contains(quint32(id))) {
                FMessages.append(
                    QStringLiteral("Помещение с ID \"%1\" пропущено: такого ID нет или он повторяется.")
                        .arg(XmlReadText(ANode, "ID")));
                return;
            }
            seen.insert(quint32(id));
            auto room = std::make_unique<TRoomR>();
            room->SetID(quint32(id));
            RoomFields().Load(*room, ANode);
            GrsForEach(XmlChild(ANode, "GroupInRoomList"), "GroupInRoom", [&](pugi::xml_node AEntry) {
                // The default of -1 sends an entry without an Index to the message below. A
                // default of 0 would quietly assign its hours to the first group.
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
            // The room joins the list only now, complete with its ID, settings and groups. The
            // unique_ptr is empty after the move and must not be used again.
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
        // Read before the document is parsed, since the message about a failed block names it by
        // this file.
        block->FullFileName = XmlReadText(ANode, "FullFileName");
        // A text that does not parse costs this block alone: it is destroyed on return, and the
        // loop goes on with the next item.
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

    // Null when there is no scenario model or it has no base model. The evacuation and flow
    // options in the file are then passed over, and the current ones stay.
    TFireModel *base = p.ScenarioModel() == nullptr ? nullptr : p.ScenarioModel()->BaseModel();
    if (base != nullptr && !base->IsmModelNil())
        if (const pugi::xml_node node = XmlChild(root, "IsmReportParams"))
            IsmParamsFields().Load(p.IsmReportParams(), node);
    if (base != nullptr && !base->HollantNil())
        if (const pugi::xml_node node = XmlChild(root, "YvReportParams"))
            YvParamsFields().Load(p.YvReportParams(), node);
    if (const pugi::xml_node node = XmlChild(root, "XqReportParams"))
        XqParamsFields().Load(p.XqReportParams(), node, &FMessages);

    // Counts from 1 in file order and serves only to tell the user which scenario a message is
    // about.
    int scenarioNumber = 0;
    GrsForEach(XmlChild(root, "ScenarioList"), "Scenario", [&](pugi::xml_node ANode) {
        ++scenarioNumber;
        // The list takes ownership at once, and s is a plain pointer into it. The scenario is
        // filled in place, so it stays in the list even if some of its documents or groups turn
        // out to be unusable.
        TScenario *s = p.ScenarioList().Add(std::make_unique<TScenario>(&p));
        ScenarioFields().Load(*s, ANode, &FMessages);
        const char *const docNames[3] = {"EvacXml", "BlockXml", "RiskXml"};
        for (int d = 0; d < 3; ++d) {
            // Searched at any depth below the scenario, unlike the lists read after it, so a
            // document wrapped in another element is found too.
            const pugi::xml_node node = GrsFindBelow(ANode, docNames[d]);
            if (!node)
                continue;
            auto doc = std::make_unique<pugi::xml_document>();
            // Parsed into a document of its own first and handed over only on success. After a
            // failure the scenario keeps no document of that kind, and the next of the three is
            // tried.
            try {
                XmlParseDocument(*doc, GrsNodeBytes(node));
            } catch (const EQvError &e) {
                FMessages.append(QStringLiteral("Сценарий %1: документ \"%2\" пропущен: %3")
                                     .arg(scenarioNumber)
                                     .arg(QString::fromLatin1(docNames[d]), e.message()));
                continue;
            }
            // The branches follow the order of docNames: 0 is EvacXml, 1 is BlockXml and the
            // remaining one is RiskXml. Reordering the names means reordering these.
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
            ZdanieFields().Load(s->Zdanie(), node);
        // The class is set after the table has been loaded and also when RisksData is absent. It
        // relies on ProjectFields having been loaded earlier, because that is where the project's
        // class comes from.
        s->Zdanie().FClass = p.ZdanieClass();
        // An absent element leaves the inputs the new scenario was made with, whereas the
        // project's own PromRisks are reset in that case.
        if (const pugi::xml_node node = XmlChild(ANode, "PromRisksData"))
            LoadPromRisksFromXml(s->PromZdanie(), node, &FMessages);
        // Emptied first, so that the scenario ends up with just the groups named in the file,
        // whatever it was constructed with.
        s->GroupList.clear();
        GrsForEach(XmlChild(ANode, "ScenarioGroupList"), "GroupItem", [&](pugi::xml_node AItem) {
            const qint64 index = XmlReadInt(AItem, "SourceIndex", -1);
            // An absent SourceIndex reads as -1 and is reported like an index past the end of the
            // list. Both bounds are checked before the cast to int.
            if (index < 0 || index >= p.GroupList().Count()) {
                FMessages.append(QStringLiteral("Сценарий %1: группа с номером %2 не найдена.")
                                     .arg(scenarioNumber)
                                     .arg(XmlReadText(AItem, "SourceIndex")));
                return;
            }
            TGroup *g = p.GroupList().Items(int(index));
            // A group named twice enters the scenario once, at the place of its first mention.
            if (!s->GroupList.contains(g))
                s->GroupList.append(g);
        });
        s->RoomsNotInReport.Clear();
        GrsForEachListInt(XmlReadText(ANode, "RoomsInReport"), [&](qint64 AValue) {
            // Checked before the narrowing: a stored -1 would otherwise become 4294967295, the ID
            // of a different room.
            if (AValue >= 0 && AValue <= std::numeric_limits<quint32>::max())
                s->RoomsNotInReport.Include(quint32(AValue));
        });
        // Comes last, since the setters used above may mark the scenario as changed, and reading a
        // file is not an edit by the user.
        s->SetChanged(false);
    });

    // Floors and their fire loads refer to no group or scenario here; a load names its room by
    // text. Their place in the loading order is therefore not bound to the lists above.
    p.FloorList().Clear();
    GrsForEach(XmlChild(root, "FloorList"), "Floor", [&](pugi::xml_node ANode) {
        TFloorR *floor = p.FloorList().Add();
        FloorFields().Load(*floor, ANode);
        GrsForEach(XmlChild(ANode, "CombustibleLoadList"), "CombustibleLoad", [&](pugi::xml_node AItem) {
            LoadFields().Load(*floor->CombustibleLoadList().Add(), AItem);
        });
    });
}
