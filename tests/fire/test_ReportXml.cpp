// The zone-model XML reports: the short result of a run byte for byte, its edge cases, its reader
// (both ways and against damaged input) and the RTF tables of the source data.
#include "test_ReportXmlModel.h"

#include "base/UtoRTF.h"
#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"
#include "common/TestHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace {

// Two run rooms: the fire room "Очаг" with one calculation point and automatic extinguishing,
// the corridor without points; a door between them and a window of the fire room. The plan also
// holds two offices joined into a union.
struct TTwoRooms : TShortResultModel {
    // All four rooms are on the plan, but only A and B get run rooms, with run indexes 0 and 1. C1
    // and C2 therefore show up in the list of rooms and in the union, not in the table of results.
    TGraphicRoom *A, *B, *C1, *C2;

    // The flag goes to both the plan room and the run room of the fire. The corridor's run room is
    // always created with false, which lets the tests show that the fire room's flag alone turns
    // extinguishing on for each room of the report.
    explicit TTwoRooms(bool AAutoPAvl = true)
    {
        A = AddPlanRoom(QStringLiteral("Очаг"), Rect(0, 0, 100, 50));
        A->AutoPAvl = AAutoPAvl;
        A->SetFire(true);
        Plan->SetFireRoom(A);
        B = AddPlanRoom(QStringLiteral("Коридор"), Rect(100, 0, 100, 50));
        C1 = AddPlanRoom(QStringLiteral("Каб. 1"), Rect(0, 50, 100, 50));
        C2 = AddPlanRoom(QStringLiteral("Каб. 2"), Rect(100, 50, 100, 50));
        Plan->UnionRooms({C1, C2});

        TRoom *fire = AddRunRoom(A, 50, 30, true, AAutoPAvl, 1);
        // Entry 0 of FDataList is the room itself and the calculation points follow it, so the
        // single point of this room is entry 1.
        TRoomData &room = *fire->FDataList[0];
        room.t_OFP_T = 120.5;
        room.t_OFP_L = 60;
        // Indexes of this array start at 0 in the code and at 1 in the report: this value is
        // written as t_OFP_Roi[1].
        room.t_OFP_Roi[0] = 0.5;
        // Only entries 1 and 2 get an area, 2.5 and then 7.25. The report's FpMaxFact has to be
        // the larger one, 7.25.
        room.iParams_res.resize(4);
        TiParams burning;
        burning.Fp = 2.5;
        room.iParams_res.Set(1, burning);
        burning.Fp = 7.25;
        room.iParams_res.Set(2, burning);
        fire->FDataList[1]->t_OFP_q = 90;
        TRoom *corridor = AddRunRoom(B, 40, 26, false, false, 0);
        corridor->FDataList[0]->Dist2Evak = 2;
        // Distinct values in neighbouring elements make a swapped or shifted index visible when
        // the report is read back.
        corridor->FDataList[0]->t_OFP_Roi[1] = 300;
        corridor->FDataList[0]->t_OFP_Roi[2] = 301;
        // The door is entered twice, from room 0 to 1 and from 1 to 0, with the same last
        // argument, 11. The report must still list it once.
        Run.AddProem(0, 1, 2, 0.9, 0, 0, 0, 100, 0, 11);
        Run.AddProem(1, 0, 2, 0.9, 0, 0, 0, 100, 0, 11);
        // The window has room 0 on both sides, and the report words it as leading outside.
        Run.AddProem(0, 0, 1.2, 1.5, 1, 0, 0, 50, 0, 12);
        // Index into Run.Room, not a plan room number. It has to point at an existing run room, or
        // the report is refused.
        Run.ochag_room = 0;
    }
};

// Builds the report in memory. The Root element must be there before the call, because the report
// is added beneath it. File output is covered separately through the overload that takes a file
// name.
pugi::xml_document Generate(TShortResultModel &AModel)
{
    pugi::xml_document doc;
    XmlInitDocument(doc);
    doc.append_child("Root");
    TXqXmlReport(&AModel.Run, AModel.Model.get(), nullptr, nullptr, false, 0).GenerateReport(doc);
    return doc;
}

// A file that cannot be opened is recorded as a failure and read as empty, so the caller's
// comparison goes on and fails as well.
QByteArray ReadAll(const QString &AFileName)
{
    QFile file(AFileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << AFileName.toStdString();
    return file.readAll();
}

QString DataFile(const char *AName)
{
    return QStringLiteral(QV_TEST_DATA_DIR "/") + QString::fromLatin1(AName);
}

// The golden file is rewritten instead of compared when QV_UPDATE_GOLDEN is set.
void ExpectGolden(const QString &AFileName, const char *AGolden)
{
    const QByteArray written = ReadAll(AFileName);
    // This branch returns without comparing anything, so a run with the variable set says nothing
    // about whether the report is still right.
    if (qEnvironmentVariableIsSet("QV_UPDATE_GOLDEN")) {
        QFile out(DataFile(AGolden));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(written);
        return;
    }
    // The comparison covers the raw bytes, so a change in line ends, indentation or attribute
    // order fails it too.
    EXPECT_EQ(written.toStdString(), ReadAll(DataFile(AGolden)).toStdString());
}

// Counts direct children only, not deeper descendants. An empty node gives 0, so a missing parent
// shows up as a wrong count.
int CountChildren(pugi::xml_node ANode, const char *AName)
{
    int n = 0;
    for (pugi::xml_node c = ANode.child(AName); c; c = c.next_sibling(AName))
        ++n;
    return n;
}

} // namespace

TEST(TXqXmlReport, ShortResultWithUnionAndExtinguishingMatchesGoldenFile)
{
    TTwoRooms f;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("XqScen1.xqshortexport"));
    TXqXmlReport(&f.Run, f.Model.get(), nullptr, nullptr, false, 0).GenerateReport(file);
    ExpectGolden(file, "short_result_autopavl.xqshortexport");
    const QByteArray bytes = ReadAll(file);
    // Fixes the declaration, the CRLF line ends and the tab indentation independently of the
    // golden file, so they stay checked even when that file is being rewritten.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Root>\r\n\t<Rooms>\r\n"));
    EXPECT_FALSE(bytes.contains("\n\n"));
    // Equal counts mean that each line feed has a carriage return before it.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
}

TEST(TXqXmlReport, ShortResultWithoutExtinguishingMatchesGoldenFile)
{
    TTwoRooms f(false);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("XqScen1.xqshortexport"));
    TXqXmlReport(&f.Run, f.Model.get(), nullptr, nullptr, false, 0).GenerateReport(file);
    ExpectGolden(file, "short_result_plain.xqshortexport");
}

// Each case may change the fixture, then builds the document in memory and checks one rule of its
// structure. The fixture is created anew for each case, so changes do not add up.
TEST(TXqXmlReport, EdgeCasesOfTheDocument)
{
    struct TCase {
        const char *Name;
        // May be empty: nullptr in the table means the fixture is used as built, and the loop
        // tests for this before calling.
        std::function<void(TTwoRooms &)> Setup;
        std::function<void(pugi::xml_node)> Check;
    };
    const TCase cases[] = {
        {"a room without points gives one item with CpIdx 0 and no point name", nullptr,
         [](pugi::xml_node root) {
             // Finds the first item of the corridor. The corridor is the last run room, so the
             // absence of a further Item proves that it gave exactly one.
             const pugi::xml_node item =
                 root.child("TableResult").find_child_by_attribute("Item", "RoomIndex", "1");
             ASSERT_TRUE(item);
             EXPECT_STREQ(item.attribute("CpIdx").value(), "0");
             EXPECT_STREQ(item.attribute("CalcPointName").value(), "");
             EXPECT_FALSE(item.next_sibling("Item"));
         }},
        {"a room with two points gives CpIdx 0, 1, 2",
         [](TTwoRooms &f) {
             // Takes the corridor out of the run, so the storeroom added below becomes run room 1.
             f.Run.Room.erase(f.Run.Room.begin() + 1);
             // The door's records refer to run room 1, which no longer means the corridor, so the
             // openings are dropped together with it.
             f.Run.Proems.clear();
             TGraphicRoom *d =
                 f.AddPlanRoom(QStringLiteral("Склад"), TShortResultModel::Rect(0, 200, 50, 50));
             f.AddRunRoom(d, 25, 20, false, false, 2);
         },
         [](pugi::xml_node root) {
             QStringList seen;
             for (pugi::xml_node item : root.child("TableResult").children("Item"))
                 seen << QString::fromUtf8(item.attribute("RoomIndex").value()) + QLatin1Char('/') +
                             QString::fromUtf8(item.attribute("CpIdx").value());
             // The fire room has one point and gives 0/0 and 0/1; the storeroom has two and gives
             // 1/0, 1/1 and 1/2. Index 0 is the room's own row.
             EXPECT_EQ(seen, QStringList({"0/0", "0/1", "1/0", "1/1", "1/2"}));
         }},
        {"a union's Room follows its Items and carries the union's fire flag", nullptr,
         [](pugi::xml_node root) {
             const pugi::xml_node u = root.child("RoomUnionList").child("RoomUnion");
             ASSERT_TRUE(u);
             EXPECT_STREQ(u.first_child().name(), "Items");
             EXPECT_STREQ(u.last_child().name(), "Room");
             EXPECT_EQ(CountChildren(u.child("Items"), "RoomUnionItem"), 2);
             EXPECT_STREQ(u.child("Room").attribute("Index").value(), "0");
             // The union's own Room element must not name a union. The attribute belongs to the
             // member rooms, and the count below finds exactly two of them.
             EXPECT_FALSE(u.child("Room").attribute("UnionName"));
             int named = 0;
             for (pugi::xml_node r : root.child("Rooms").children("Room"))
                 named += r.attribute("UnionName") ? 1 : 0;
             EXPECT_EQ(named, 2);
         }},
        {"a room of a deleted union has no UnionName", [](TTwoRooms &f) { f.C2->Delete(); },
         [](pugi::xml_node root) {
             // Deleting one of the two members must remove the whole union from the report, and
             // the room that is left must lose its UnionName as well.
             EXPECT_FALSE(root.child("RoomUnionList").child("RoomUnion"));
             for (pugi::xml_node r : root.child("Rooms").children("Room"))
                 EXPECT_FALSE(r.attribute("UnionName")) << r.attribute("Name").value();
         }},
        {"a run without openings gives ProemSize with only its Note",
         [](TTwoRooms &f) { f.Run.Proems.clear(); },
         [](pugi::xml_node root) {
             const pugi::xml_node p = root.child("SourceData").child("ProemSize");
             // The element itself has to remain when there are no openings: no children and a
             // single attribute, Note.
             ASSERT_TRUE(p);
             EXPECT_FALSE(p.first_child());
             EXPECT_STREQ(p.first_attribute().name(), "Note");
             EXPECT_FALSE(p.first_attribute().next_attribute());
         }},
        {"openings are listed once, from the lower room index", nullptr,
         [](pugi::xml_node root) {
             QStringList names;
             for (pugi::xml_node p : root.child("SourceData").child("ProemSize").children("Proem"))
                 names << QString::fromUtf8(p.child_value("Name"));
             // The window comes first although the door was added to the run before it. The spaces
             // inside the names are no-break ones, so a literal typed with ordinary spaces would
             // not match.
             EXPECT_EQ(names, QStringList({QStringLiteral("из\u00A0\"Очаг\"\u00A0наружу"),
                                           QStringLiteral("из\u00A0\"Очаг\"\u00A0в\u00A0\"Коридор\"")}));
         }},
        {"a liquid load gives the density item and no flame speed",
         [](TTwoRooms &f) { f.Run.ModelParams.GorNagruzka = gnAqua; },
         [](pugi::xml_node root) {
             const pugi::xml_node t = root.child("SourceData").child("Gor").child("GorTable");
             EXPECT_STREQ(t.attribute("FZoneMath.ModelParams.GorNagruzka").value(), "gnAqua");
             // Items are looked up by their unit, because the density item is recognised here by
             // that attribute.
             const pugi::xml_node density = t.find_child_by_attribute("Item", "Ed", "кг/м");
             ASSERT_TRUE(density);
             EXPECT_STREQ(density.attribute("Value").value(), "800");
             // For this load the item measured in metres per second must be gone, and the total of
             // 10 items guards against anything else being added or lost.
             EXPECT_FALSE(t.find_child_by_attribute("Item", "Ed", "м/с"));
             EXPECT_EQ(CountChildren(t, "Item"), 10);
         }},
        {"without extinguishing no SourceData/AutoPAvl and every room false",
         [](TTwoRooms &f) { f.Run.Room[0]->AutoPAvl = false; },
         [](pugi::xml_node root) {
             // Setup clears the flag of run room 0 alone, which must be enough to drop the common
             // element and turn each room's value to false.
             EXPECT_FALSE(root.child("SourceData").child("AutoPAvl"));
             for (pugi::xml_node r : root.child("SourceData").child("RoomSize").children("Room"))
                 EXPECT_STREQ(r.child_value("AutoPAvl"), "false");
         }},
        {"with extinguishing one SourceData/AutoPAvl right after RoomSize and every room true", nullptr,
         [](pugi::xml_node root) {
             const pugi::xml_node a = root.child("SourceData").child("AutoPAvl");
             ASSERT_TRUE(a);
             EXPECT_STREQ(a.child_value(), "true");
             // The position matters as well as the value: the element directly follows RoomSize,
             // and no second one may come after it.
             EXPECT_STREQ(a.previous_sibling().name(), "RoomSize");
             EXPECT_FALSE(a.next_sibling("AutoPAvl"));
             for (pugi::xml_node r : root.child("SourceData").child("RoomSize").children("Room"))
                 EXPECT_STREQ(r.child_value("AutoPAvl"), "true");
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTwoRooms f;
        if (c.Setup)
            c.Setup(f);
        const pugi::xml_document doc = Generate(f);
        c.Check(doc.document_element());
    }
}

TEST(TXqXmlReport, RealsUseTheSixDigitFormat)
{
    TTwoRooms f;
    f.Run.ModelParams.T0 = 293;
    f.Run.ModelParams.DefaultRoomHr = 1.7;
    // Element 2 is reported as the HCl yield and element 0 as the CO yield, so the expected texts
    // below also check this mapping.
    f.Run.ModelParams.Li[2] = 5e-3;
    f.Run.ModelParams.Li[0] = 1.16e-4;
    f.Run.ModelParams.Qn = 123456789;
    const pugi::xml_document doc = Generate(f);
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_node source = root.child("SourceData");
    const pugi::xml_node table = source.child("Gor").child("GorTable");
    auto item = [&](const char *ANote) {
        return QString::fromUtf8(
            table.find_child_by_attribute("Item", "Note", ANote).attribute("Value").value());
    };
    // The first Item is the fire room's own row, where the fixture stored 0.5.
    const pugi::xml_node fireRoom = root.child("TableResult").child("Item");
    const struct {
        QString Got;
        const char *Expected;
    } cases[] = {
        {QString::fromUtf8(source.child_value("ModelParams.T0")), "293"},
        {QString::fromUtf8(fireRoom.attribute("t_OFP_Roi[1]").value()), ".5"},
        {QString::fromUtf8(source.child_value("ModelParams.DefaultRoomHr")), "1.7"},
        {item("LHCl - Максимальный выход HCl"), "5E-3"},
        {item("LCO - Максимальный выход CO"), "1.16E-4"},
        {item("Q - Низшая теплота сгорания"), "1.23457E8"},
        {QString::fromUtf8(table.attribute("FpMaxFact").value()), "7.25"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.Got, QString::fromLatin1(c.Expected));
}

// Tries three faults: no fire room on the plan, a fire room left out of the calculation, and a run
// index of 5 when there are only two run rooms. Each must be refused by both overloads, with the
// document and an existing file left as they were.
TEST(TXqXmlReport, AMissingOrExcludedFireRoomIsRefusedBeforeAnythingIsWritten)
{
    const std::function<void(TTwoRooms &)> faults[] = {
        [](TTwoRooms &f) { f.Plan->SetFireRoom(nullptr); },
        [](TTwoRooms &f) { f.A->SetInCalc(false); },
        [](TTwoRooms &f) { f.Run.ochag_room = 5; },
    };
    for (const auto &fault : faults) {
        TTwoRooms f;
        fault(f);
        pugi::xml_document doc;
        XmlInitDocument(doc);
        doc.append_child("Root");
        TXqXmlReport report(&f.Run, f.Model.get(), nullptr, nullptr, false, 0);
        EXPECT_THROW(report.GenerateReport(doc), EQvAssertion);
        // Root must still be empty, which shows that the check comes before the first element is
        // added, not halfway through the report.
        EXPECT_FALSE(doc.document_element().first_child());

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("XqScen1.xqshortexport"));
        // A file with known content stands at the target path, so a report that opened or
        // truncated it before checking would be noticed.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        try {
            // Uses the same report object that has just refused the document, so the refusal has
            // to repeat on a second call.
            report.GenerateReport(file);
            ADD_FAILURE() << "no error";
        } catch (const EQvAssertion &e) {
            EXPECT_FALSE(e.text().isEmpty());
        }
        EXPECT_EQ(ReadAll(file), QByteArray("old"));
        // One file in the directory means that no temporary file was left behind by the refused
        // write.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }
}

// The refusal comes from the constructors, so a report object without its plan or its run never
// exists and the other methods need not expect one.
TEST(TXqXmlReport, AReportWithoutARunOrAPlanIsRefused)
{
    EXPECT_THROW(TXqXmlSouceReport(nullptr, false), EQvAssertion);
    TShortResultModel f;
    EXPECT_THROW(TXqXmlReport(nullptr, f.Model.get(), nullptr, nullptr, false, 0), EQvAssertion);
}

// Writes a report, reads it back and compares it with the run's own data. Reals are compared
// exactly, which works because the fixture's values fit into six significant digits. A longer
// value put into the fixture would be rounded on writing and fail here.
TEST(TXqXmlReport, ShortResultReadsBackWithEveryFieldEqual)
{
    TTwoRooms f;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("XqScen1.xqshortexport"));
    TXqXmlReport(&f.Run, f.Model.get(), nullptr, nullptr, false, 0).GenerateReport(file);
    const TZoneShortResult r = ReadZoneShortResultFile(file);
    EXPECT_TRUE(r.AutoPAvl);
    EXPECT_EQ(r.Tmodel, 600);
    EXPECT_EQ(r.T0, 293);
    EXPECT_EQ(r.DefaultRoomHr, 1.7);
    EXPECT_EQ(r.GorNagruzkaLiteratura, f.Run.GorNagruzkaLiteratura);
    EXPECT_EQ(r.FpMaxFact, 7.25);
    // Two items come from the fire room, for the room and its point, and one from the corridor.
    // The check is fatal because the loop below indexes Items.
    ASSERT_EQ(r.Items.size(), size_t(3));
    size_t n = 0;
    for (size_t i = 0; i < f.Run.Room.size(); ++i) {
        // The items form one flat list in the order of rooms and then of entries, so n runs on
        // across the rooms: item 1 is the fire room's point and item 2 is the corridor.
        for (size_t j = 0; j < f.Run.Room[i]->FDataList.size(); ++j, ++n) {
            SCOPED_TRACE(n);
            const TRoomData &e = *f.Run.Room[i]->FDataList[j];
            const TZoneShortResultItem &it = r.Items[n];
            EXPECT_EQ(it.RoomID, qint32(e.FId));
            EXPECT_EQ(it.RoomIndex, int(i));
            EXPECT_EQ(it.CpIdx, int(j));
            EXPECT_EQ(it.CalcPointName, e.CalcPointName);
            EXPECT_EQ(it.IsOchag, e.IsOchag);
            EXPECT_EQ(it.IsOtherOchag, e.IsOtherOchag());
            EXPECT_EQ(it.GetMinOFP_T, e.GetMinOFP_T());
            EXPECT_EQ(it.t_OFP_T, e.t_OFP_T);
            EXPECT_EQ(it.t_OFP_L, e.t_OFP_L);
            EXPECT_EQ(it.t_OFP_RoO2, e.t_OFP_RoO2);
            for (int g = 0; g < 3; ++g)
                EXPECT_EQ(it.t_OFP_Roi[g], e.t_OFP_Roi[g]) << g;
            EXPECT_EQ(it.t_OFP_q, e.t_OFP_q);
        }
    }
    // The plain spelling of the bracketed names is read too.
    QByteArray plain = ReadAll(file);
    plain.replace("t_OFP_Roi[1]", "t_OFP_Roi1")
        .replace("t_OFP_Roi[2]", "t_OFP_Roi2")
        .replace("t_OFP_Roi[3]", "t_OFP_Roi3");
    const TZoneShortResult p = ReadZoneShortResult(plain);
    ASSERT_EQ(p.Items.size(), size_t(3));
    // The number in the plain name also counts from 1: t_OFP_Roi1 goes to element 0, and
    // t_OFP_Roi3 of the corridor goes to element 2.
    EXPECT_EQ(p.Items[0].t_OFP_Roi[0], 0.5);
    EXPECT_EQ(p.Items[2].t_OFP_Roi[2], 301);
}

// Damages a good report in several ways and feeds it to the reader together with some foreign
// documents. Each must end in an EQvError with a readable message, never in an assertion or an
// accepted result.
TEST(TXqXmlReport, DamagedShortResultsAreRefusedWithAMessage)
{
    TTwoRooms f;
    pugi::xml_document doc = Generate(f);
    const QByteArray good = XmlDocumentBytes(doc, true);
    // The undamaged bytes must be accepted first, otherwise the refusals below would prove nothing
    // about the damage.
    ASSERT_NO_THROW(ReadZoneShortResult(good));
    QByteArray badTime = good;
    // The searched text depends on the 120.5 set in the fixture. If the two drift apart, nothing
    // is replaced and the case fails as accepted.
    badTime.replace("t_OFP_T=\"120.5\"", "t_OFP_T=\"nan\"");
    QByteArray bigId = good;
    // 99999999999 is a well-formed number but exceeds 2147483647, the largest signed 32-bit value.
    bigId.replace("RoomIndex=\"1\"", "RoomIndex=\"99999999999\"");
    QByteArray noTime = good;
    // Renaming the attribute keeps the XML well formed, so the refusal has to come from the check
    // for a required value and not from the parser.
    noTime.replace("t_OFP_q=", "x_OFP_q=");
    // The cut inside a name keeps 11 characters from the start of t_OFP_Roi[2, so the data ends
    // right after the 2. The garbage is given with its length, 10, because its first byte is zero
    // and would otherwise end the string. The nested entity would expand to 8 times 10, that is 80
    // characters.
    const struct {
        const char *Name;
        QByteArray Data;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut in half", good.left(good.size() / 2)},
        {"cut inside a bracketed name", good.left(good.indexOf("t_OFP_Roi[2") + 11)},
        {"not XML", QByteArray("\x00\xff garbage", 10)},
        {"another document", QByteArray("<?xml version=\"1.0\"?><Project><TableResult/></Project>")},
        {"no table of results", QByteArray("<Root><SourceData/></Root>")},
        {"a time that is no number", badTime},
        {"an index beyond 32 bits", bigId},
        {"a missing time", noTime},
        {"an entity bomb",
         QByteArray("<?xml version=\"1.0\"?><!DOCTYPE Root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                    "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]><Root><TableResult><Item "
                    "RoomID=\"&b;\"/></TableResult></Root>")},
        {"a bad Tmodel",
         QByteArray("<Root><SourceData><ModelParams.Tmodel>-1</ModelParams.Tmodel></SourceData>"
                    "<TableResult/></Root>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ReadZoneShortResult(c.Data);
            ADD_FAILURE() << "accepted";
        } catch (const EQvAssertion &e) {
            // An assertion means that the reader ran into damaged data unprepared. This handler
            // stands before the EQvError one, so such a case fails instead of passing as a proper
            // refusal.
            ADD_FAILURE() << "assertion " << e.what();
        } catch (const EQvError &e) {
            EXPECT_FALSE(e.message().isEmpty());
            // Looks for a Cyrillic letter, so a bare English parser message passed on to the user
            // would fail the case.
            EXPECT_TRUE(e.message().contains(QRegularExpression(QStringLiteral("[а-яА-Я]"))));
        }
    }
    EXPECT_THROW(ReadZoneShortResultFile(QStringLiteral("/nonexistent/XqScen1.xqshortexport")), EQvError);
}

// ---- RTF tables of the source data ----

namespace {

// The smallest extension that can be created. The tests need it only as a sign that a room is
// counted, and it adds no data of its own.
struct TTestExtension : TRoomExtension {
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override
    {
        return std::make_unique<TTestExtension>();
    }
};

// Adds openings drawn on the plan to the two rooms, because the source data report is built from
// the model alone and does not receive the run with its own openings.
struct TRtfPlan : TTwoRooms {
    TRtfPlan()
    {
        // Braces are control characters in RTF, so this name shows whether the report escapes the
        // text it inserts.
        B->SetName(QStringLiteral("Коридор {1}"));
        auto newDoor = std::make_unique<TGraphicDoor>(ptDoor);
        // The outline runs from x 95 to 105 and so straddles x 100, the wall shared by the fire
        // room and the corridor.
        newDoor->Bounds = QPolygon({QPoint(95, 28), QPoint(95, 20), QPoint(105, 20), QPoint(105, 28)});
        newDoor->Width = 0.9;
        // Must come out as 2,05 in the table, which checks the rounding along with the decimal
        // comma.
        newDoor->Height = 2.0504;
        newDoor->opened_percent = 100;
        // The door is moved into the plan's list first and its parent is set up on what Add
        // returns; newDoor is empty from here on.
        Plan->SetupParent(Plan->Doors.Add(std::move(newDoor)));
        auto newWindow = std::make_unique<TGraphicDoor>(ptWindow);
        // Covers y from -3 to 3 and so lies across the outer edge of the fire room at y 0.
        newWindow->Bounds = Rect(40, -3, 20, 6);
        newWindow->Width = 1.5;
        Plan->SetupParent(Plan->Doors.Add(std::move(newWindow)));
        // The risk assessment attaches its extension to the rooms it counts.
        for (TGraphicRoom *room : {A, B}) {
            auto ext = std::make_unique<TTestExtension>();
            ext->SetParent(room);
            // The room gets a plain pointer while Exts owns the object, so the extension has to
            // stay in Exts for as long as the room points to it.
            room->SetRoomExt(ext.get());
            Exts.push_back(std::move(ext));
        }
    }
    // The body runs before the members are destroyed, so the rooms let go of their extensions
    // while these still exist. Without this step the base part, which is destroyed after Exts,
    // would be left with rooms pointing at freed objects.
    ~TRtfPlan()
    {
        for (TGraphicRoom *room : {A, B})
            room->SetRoomExt(nullptr);
    }
    std::vector<std::unique_ptr<TRoomExtension>> Exts;
};

} // namespace

TEST(TXqXmlSouceReport, DoorTableListsDoorsWithSizesAndLeavesWindowsOut)
{
    TRtfPlan f;
    TXqXmlSouceReport report(f.Model.get(), false);
    // Sizes follow the user's number settings (the tests run with the Russian ones).
    QString rtf;
    // The row is expected to hold the width, the height and the opening percentage, in that order.
    ASSERT_TRUE(report.TableDoorSize(rtf, 0, true, false));
    EXPECT_TRUE(RtfBracesBalanced(rtf.toUtf8()));
    EXPECT_TRUE(rtf.contains(QStringLiteral(R"(\cell 0,9\cell 2,05\cell 100\cell})"))) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QStringLiteral(R"(Коридор \{1\})"))) << rtf.toStdString();
    // The plan has one door and one window, so a single match here stands for the door alone.
    EXPECT_EQ(rtf.count(QStringLiteral(R"({\pard\qc\fs20 )")), 1);
    ASSERT_TRUE(report.TableDoorSize(rtf, -1, false, false));
    EXPECT_TRUE(rtf.contains(QStringLiteral(R"(\cell 100\cell})")));
    // With 1 as the second argument there is nothing to list, and the method reports that by
    // returning false.
    EXPECT_FALSE(report.TableDoorSize(rtf, 1, true, false));
}

TEST(TXqXmlSouceReport, RoomAndOpeningDocumentIsBalancedAndConvertsToPdf)
{
    TRtfPlan f;
    TXqXmlSouceReport report(f.Model.get(), false);
    // The flag is true for the corridor and false for the fire room, so both answers, "Да" and
    // "Нет", must turn up in the document below.
    report.RoomExtText = [&](const TRoomExtension *AExt) {
        return TRoomExtText{AExt->GetRoom()->GetName(), QStringLiteral("3"), AExt->GetRoom() == f.B};
    };
    QByteArray rtf;
    // The output starts out non-empty to show that the method replaces it: the result must begin
    // with the RTF header, not with the old text.
    rtf = "old text";
    report.TableRoomProemSizeRtf(rtf, true, true);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(RtfBracesBalanced(rtf));
    const QString text = QString::fromLocal8Bit(rtf);
    // The document stores Cyrillic text in encoded form, so each expected piece goes through
    // RtfEncode before it is searched for in the bytes.
    EXPECT_TRUE(rtf.contains(RtfEncode(QStringLiteral(R"(Нет\cell )"))));
    EXPECT_TRUE(rtf.contains(RtfEncode(QStringLiteral(R"(Да\cell )"))));
    // The placeholder has to survive as visible text, which is why its braces are expected in
    // escaped form.
    EXPECT_TRUE(rtf.contains(RtfEncode(QStringLiteral(R"(\{Var_RoomProemSizeRtf\}\par)"))));
    EXPECT_TRUE(rtf.contains(RtfEncode(QStringLiteral(R"(Размеры проемов:  \par)"))));
    // The floor picture, without the fire site.
    EXPECT_EQ(rtf.count("{\\pict\\pngblip"), 1);
    // Only the rooms with a live extension are listed.
    EXPECT_FALSE(rtf.contains(RtfEncode(QStringLiteral("Каб. 1"))));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rooms.rtf"));
    WriteTestFile(file, rtf);
    // Balanced braces alone do not make a readable document, so the file is also put through a
    // conversion.
    ExpectConvertsToPdf(file);
}
