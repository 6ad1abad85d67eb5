// The project description's value codec, identity attributes, fire-plan element, floors, the
// fire-zone digest and hostile documents.
#include "base/u_Errors.h"
#include "common/TestHelpers.h"
#include "plan/GraphicXQTestUtils.h"
#include "project/u_OvindraXml.h"
#include "project/u_XmlValues.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

pugi::xml_node Parse(pugi::xml_document &ADoc, const char *AText)
{
    XmlParseDocument(ADoc, QByteArray(AText));
    return ADoc.document_element();
}

QString Attr(pugi::xml_node ANode, const char *AName)
{
    return QString::fromUtf8(ANode.attribute(AName).value());
}

// Writes the plan into a fresh document and reads it into a fresh plan over fresh floors.
struct TOvindraRoundTrip {
    TPlanFixture Source;
    TPlanFixture Target;
    pugi::xml_document Doc;
    TXmlReadContext Context;

    void Run()
    {
        XmlInitDocument(Doc);
        pugi::xml_node root = Doc.append_child("FireModel");
        WriteFloorListNode(root, Source.Floors);
        WriteOvindraNode(Source.Plan.get(), root);
        // Through the bytes, as a file would carry it.
        const QByteArray bytes = XmlDocumentBytes(Doc, true);
        XmlParseDocument(Doc, bytes);
        root = Doc.document_element();
        ReadFloorListNode(XmlChild(root, "FloorList"), Target.Floors, Context);
        ReadOvindraNode(Target.Plan.get(), root, false, Context);
        FinishPlanRead(Target.Plan.get());
    }
};

} // namespace

// ---- Values -----------------------------------------------------------------------------------

TEST(XmlRealToText, WritesSixSignificantDigitsInTheFileForm)
{
    const struct {
        double Value;
        const char *Text;
    } cases[] = {
        {0, "0"},
        {0.5, ".5"},
        {-0.25, "-.25"},
        {0.05, ".05"},
        {0.005, "5E-3"},
        {3.14159265, "3.14159"},
        {353.5138, "353.514"},
        {123456789, "1.23457E8"},
        {1000000000, "1.00000E9"},
        {20, "20"},
        {-20, "-20"},
        {1, "1"},
        {0.1, ".1"},
        {1e-10, "1E-10"},
        {12345678, "12345700"},
        {99999999, "1.00000E8"},
        {999999.5, "1000000"},
        {293, "293"},
        {0.000023, "2.3E-5"},
        {1400, "1400"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XmlRealToText(c.Value), QString::fromLatin1(c.Text)) << c.Value;
}

TEST(XmlTextToReal, ReadsTheWrittenFormsBackExactly)
{
    for (double value : {0.5, -0.25, 1e9, 20.0, 0.005, 353.514, 1.23457e8, 0.000023}) {
        double read = 0;
        ASSERT_TRUE(XmlTextToReal(XmlRealToText(value).toLatin1().constData(), read)) << value;
        EXPECT_EQ(read, value);
    }
    double value = 7;
    for (const char *bad : {"", "  ", "abc", "1,5", "1.5x", "NAN", "INF", "1e999"})
        EXPECT_FALSE(XmlTextToReal(bad, value)) << bad;
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(XmlTextToReal(" +2.5 ", value));
    EXPECT_EQ(value, 2.5);
}

TEST(XmlReaders, TakeTheDefaultForMissingEmptyOrUnreadableValues)
{
    pugi::xml_document doc;
    const pugi::xml_node n = Parse(
        doc,
        R"(<R a="12" b="" c="x" t1="TRUE" t2="False" t3="5" t4="0" t5="yes" big="99999999999" Name=""/>)");
    EXPECT_EQ(XmlReadInt(n, "A", 3), 12); // names without regard to case
    EXPECT_EQ(XmlReadInt(n, "b", 3), 3);
    EXPECT_EQ(XmlReadInt(n, "c", 3), 3);
    EXPECT_EQ(XmlReadInt(n, "missing", 3), 3);
    EXPECT_EQ(XmlReadIntRange(n, "big", 4, 0, 1000), 4);
    EXPECT_TRUE(XmlReadBool(n, "t1", false));
    EXPECT_FALSE(XmlReadBool(n, "t2", true));
    EXPECT_TRUE(XmlReadBool(n, "t3", false));
    EXPECT_FALSE(XmlReadBool(n, "t4", true));
    EXPECT_TRUE(XmlReadBool(n, "t5", true));
    EXPECT_EQ(XmlReadText(n, "Name", QStringLiteral("d")), QStringLiteral("d"));
}

TEST(XmlDateTime, WritesClockTimeToTheSecondAndReadsFixedPositions)
{
    const TDateTime value = DateTimeFromQDateTime(QDateTime(QDate(2024, 3, 9), QTime(7, 5, 4, 600)));
    EXPECT_EQ(XmlDateTimeToText(value), QStringLiteral("2024-03-09T07:05:04Z"));
    const TDateTime read = XmlTextToDateTime(QStringLiteral("2024-03-09T07:05:04Z"), -1);
    EXPECT_EQ(QDateTimeFromDateTime(read), QDateTime(QDate(2024, 3, 9), QTime(7, 5, 4)));
    EXPECT_EQ(QDateTimeFromDateTime(XmlTextToDateTime(QStringLiteral("2024-03-09"), -1)),
              QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
    EXPECT_EQ(QDateTimeFromDateTime(XmlTextToDateTime(QStringLiteral("2024-03-09T07:05:04.250+03:00"), -1)),
              QDateTime(QDate(2024, 3, 9), QTime(7, 5, 4, 250)));
    for (const char *bad : {"", "2024", "2024-13-01", "20x4-01-01", "2024-01-01T25:00:00Z"})
        EXPECT_EQ(XmlTextToDateTime(QString::fromLatin1(bad), -1), -1) << bad;
}

// ---- Identity ---------------------------------------------------------------------------------

TEST(XmlIdentity, WritesIdNameAndInCalcOnlyWhenTheyDifferFromTheDefault)
{
    TPlanFixture f;
    TGraphicRoom *plain = f.AddRoom(QString(), RectOutline(0, 0, 10, 10));
    TGraphicRoom *named = f.AddRoom(QStringLiteral("Склад"), RectOutline(20, 0, 10, 10));
    named->SetID(42);
    named->SetInCalc(false);
    pugi::xml_document doc;
    pugi::xml_node a = doc.append_child("A");
    pugi::xml_node b = doc.append_child("B");
    XmlWriteIdentity(a, plain);
    XmlWriteIdentity(b, named);
    EXPECT_FALSE(a.first_attribute());
    EXPECT_EQ(Attr(b, "ID"), QStringLiteral("42"));
    EXPECT_EQ(Attr(b, "Name"), QStringLiteral("Склад"));
    EXPECT_EQ(Attr(b, "InCalc"), QStringLiteral("false"));

    TGraphicRoom back;
    XmlReadIdentity(a, &back);
    EXPECT_TRUE(back.IsDefaultName());
    EXPECT_TRUE(back.InCalc());
    EXPECT_EQ(back.ID(), 0u);
}

TEST(XmlIdentity, OlderIsIncludeToCalcOverridesInCalc)
{
    pugi::xml_document doc;
    const pugi::xml_node n = Parse(doc, R"(<Room ID="-5" isincludetocalc="false"/>)");
    TGraphicRoom room;
    XmlReadIdentity(n, &room);
    EXPECT_FALSE(room.InCalc());
    EXPECT_EQ(room.ID(), 0u); // a negative ID is no ID
}

// ---- Fire plan --------------------------------------------------------------------------------

TEST(OvindraXml, RoundTripKeepsRoomsDoorsUnionsPointsAndIds)
{
    TOvindraRoundTrip t;
    TPlanFixture &s = t.Source;
    s.Plan->AddFloor();
    TGraphicRoom *autoRoom = s.AddRoom(QStringLiteral("101"), RectOutline(0, 0, 100, 50));
    autoRoom->SetID(7);
    autoRoom->Height = 3.2;
    TGraphicRoom *manual = s.AddRoom(QStringLiteral("102"), RectOutline(100, 0, 100, 50));
    manual->SetS(25.5);
    manual->SetFire(true);
    TGraphicRoom *third = s.AddRoom(QString(), RectOutline(0, 50, 100, 50));
    TGraphicRoom *upper = s.AddRoom(QStringLiteral("201"), RectOutline(0, 0, 40, 40), 1);
    TCalcPoint *point = s.AddPoint(manual, QStringLiteral("1"), QPoint(120, 20));
    point->SetHr(1.7);
    point->SetDist2Evak(2.5);
    manual->Mark()->SetPoint(QPoint(5, 6));
    ASSERT_TRUE(s.Plan->UnionRooms({autoRoom, third}));
    ASSERT_TRUE(s.Plan->UnionRooms({manual, s.AddRoom(QStringLiteral("103"), RectOutline(200, 0, 50, 50))}));
    TGraphicDoor *window = s.AddDoor(RectOutline(10, 48, 20, 4), 0, ptWindow);
    window->SetIsBlocked(true);
    window->Width = 1.25;
    window->opened_percent = 40;
    s.Plan->XQOptions()->ModelParams.GorNagruzkaText = QStringLiteral("Мебель");
    s.Plan->XQOptions()->ModelParamsEx()->WidthOfStripOfCombustibleLoad_b = 0.75;
    s.Plan->GetFloorLocal(s.Floors.GetItem(1))->SetInCalc(false);
    s.Plan->XqResultInfo()->Setup();
    s.Plan->UpdateVariables();

    t.Run();
    TGraphicXQ &p = *t.Target.Plan;
    ASSERT_EQ(p.Rooms.Count(), 5);
    EXPECT_EQ(t.Target.Floors.Count(), 2);
    EXPECT_EQ(p.Rooms[0]->ID(), 7u);
    EXPECT_EQ(p.Rooms[0]->Height, 3.2);
    EXPECT_TRUE(p.Rooms[0]->AutoS());
    EXPECT_EQ(p.Rooms[1]->S(), 25.5);
    EXPECT_EQ(p.FireRoom(), p.Rooms[1]);
    EXPECT_EQ(p.Rooms[3]->Floor(), 1);
    EXPECT_EQ(p.Rooms[3]->Name(), upper->Name());
    EXPECT_EQ(p.Rooms[0]->Bounds, autoRoom->Bounds);
    EXPECT_EQ(p.Rooms[1]->Mark()->Point(), QPoint(5, 6));
    ASSERT_EQ(p.Rooms[1]->CalcPointList()->Count(), 1);
    TCalcPoint *readPoint = p.Rooms[1]->CalcPointList()->GetItem(0);
    EXPECT_EQ(readPoint->Pos(), QPoint(120, 20));
    EXPECT_EQ(readPoint->Hr(), 1.7);
    EXPECT_EQ(readPoint->Dist2Evak(), 2.5);
    EXPECT_EQ(readPoint->Name(), QStringLiteral("1"));
    // Membership: the second union holds the second room.
    ASSERT_EQ(p.RoomUnionList().Count(), 2);
    EXPECT_EQ(p.Rooms[1]->UnionRoom(), p.RoomUnionList().GetItem(1));
    EXPECT_EQ(p.Rooms[0]->UnionRoom(), p.RoomUnionList().GetItem(0));
    EXPECT_EQ(p.Rooms[2]->UnionRoom(), p.RoomUnionList().GetItem(0));
    ASSERT_EQ(p.Doors.Count(), 1);
    EXPECT_EQ(p.Doors[0]->ProemType, ptWindow);
    EXPECT_FALSE(p.Doors[0]->IsBlocked());
    EXPECT_EQ(p.Doors[0]->Width, 1.25);
    EXPECT_EQ(p.Doors[0]->opened_percent, 40);
    EXPECT_EQ(p.XQOptions()->ModelParams, s.Plan->XQOptions()->ModelParams);
    EXPECT_EQ(p.XQOptions()->ModelParamsEx()->WidthOfStripOfCombustibleLoad_b, 0.75);
    EXPECT_FALSE(p.GetFloorLocal(t.Target.Floors.GetItem(1))->InCalc());
    EXPECT_TRUE(p.GetFloorLocal(t.Target.Floors.GetItem(0))->InCalc());
    EXPECT_TRUE(p.XqResultInfo()->SameAs(*s.Plan->XqResultInfo()));
    EXPECT_EQ(GetXqHash(&p), GetXqHash(s.Plan.get()));
}

TEST(OvindraXml, WritesRoomAreaAndBlockedFlagsAsStored)
{
    TPlanFixture f;
    f.AddRoom(QString(), RectOutline(0, 0, 10, 10));
    f.AddRoom(QString(), RectOutline(10, 0, 10, 10))->SetS(25.5);
    TGraphicDoor *window = f.AddDoor(RectOutline(0, 8, 4, 4), 0, ptWindow);
    window->SetIsBlocked(true);
    pugi::xml_document doc;
    WriteOvindraNode(f.Plan.get(), doc.append_child("M"));
    const pugi::xml_node rooms = doc.first_child().child("Ovindra").child("RoomList");
    const pugi::xml_node first = rooms.first_child();
    EXPECT_EQ(Attr(first, "AutoS"), QStringLiteral("true"));
    EXPECT_EQ(Attr(first, "S"), QStringLiteral("0"));
    EXPECT_EQ(Attr(first.next_sibling(), "AutoS"), QStringLiteral("false"));
    EXPECT_EQ(Attr(first.next_sibling(), "S"), QStringLiteral("25.5"));
    EXPECT_EQ(Attr(doc.first_child().child("Ovindra").child("DoorList").first_child(), "IsBlocked"),
              QStringLiteral("false"));
    // Level 0 and default names write nothing.
    EXPECT_FALSE(first.attribute("Level"));
    EXPECT_FALSE(first.attribute("Name"));
}

TEST(OvindraXml, OlderDocumentDefaultsAndFireRoomFromFlags)
{
    TPlanFixture f;
    pugi::xml_document doc;
    Parse(doc, R"(<M><Ovindra>
        <Params FireRoom="2"/>
        <RoomList>
          <Room><CalcPoints><CalcPoint X="3" Y="4"/></CalcPoints></Room>
          <Room Fire="true"/>
          <Room/>
        </RoomList>
      </Ovindra></M>)");
    TXmlReadContext context;
    ReadOvindraNode(f.Plan.get(), doc.document_element(), false, context);
    FinishPlanRead(f.Plan.get());
    ASSERT_EQ(f.Plan->Rooms.Count(), 3);
    EXPECT_EQ(f.Plan->Rooms[0]->CalcPointList()->GetItem(0)->Hr(), 1.0);
    // The final determination follows the rooms' own fire flags.
    EXPECT_EQ(f.Plan->FireRoom(), f.Plan->Rooms[1]);
}

TEST(OvindraXml, MalformedIndexesAndFloorsAreKeptInRange)
{
    TPlanFixture f;
    pugi::xml_document doc;
    Parse(doc, R"(<M><Ovindra>
        <FloorLocal><Floor InCalc="false"/><Floor/><Floor/><Floor/></FloorLocal>
        <RoomUnionList><RoomUnion/></RoomUnionList>
        <RoomList>
          <Room Floor="57" UnionIndex="9" ActiveFloorCount="400" Level="999"/>
          <Room Floor="-3" UnionIndex="-7"/>
        </RoomList>
        <DoorList><Door ProemType="17" Opened_Percent="-1"/></DoorList>
        <Params FireRoom="99" MaxFireSquareIndex="8"><ModelParams GorNagruzka="9" Step="abc"/></Params>
      </Ovindra></M>)");
    TXmlReadContext context;
    ReadOvindraNode(f.Plan.get(), doc.document_element(), false, context);
    FinishPlanRead(f.Plan.get());
    ASSERT_EQ(f.Plan->Rooms.Count(), 2);
    EXPECT_EQ(f.Plan->Rooms[0]->Floor(), 0);
    EXPECT_EQ(f.Plan->Rooms[0]->ActiveFloorCount(), 1);
    EXPECT_EQ(f.Plan->Rooms[0]->Level(), 0);
    EXPECT_EQ(f.Plan->Rooms[0]->UnionRoom(), nullptr);
    EXPECT_EQ(f.Plan->Rooms[1]->Floor(), 0);
    EXPECT_EQ(f.Plan->Doors[0]->ProemType, ptDoor);
    EXPECT_EQ(f.Plan->Doors[0]->opened_percent, 0);
    EXPECT_EQ(f.Plan->FireRoom(), nullptr);
    EXPECT_EQ(f.Plan->XQOptions()->MaxFireSquareIndex(), fpmSquare1);
    EXPECT_EQ(f.Plan->XQOptions()->ModelParams.GorNagruzka, gnHard);
    EXPECT_EQ(f.Plan->XQOptions()->ModelParams.step, 0.0001);
    EXPECT_FALSE(f.Plan->GetFloorLocal(f.Floors.GetItem(0))->InCalc());
}

TEST(OvindraXml, UnionMembersElementListsLiveMembersWithTheirFloor)
{
    TPlanFixture f;
    TGraphicRoom *a = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 10, 10));
    TGraphicRoom *b = f.AddRoom(QStringLiteral("B"), RectOutline(10, 0, 10, 10));
    TGraphicRoom *c = f.AddRoom(QStringLiteral("C"), RectOutline(20, 0, 10, 10));
    ASSERT_TRUE(f.Plan->UnionRooms({a, b, c}));
    b->Delete();
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("RoomUnion");
    WriteRoomUnionItems(node, f.Plan->RoomUnionList().GetItem(0));
    const pugi::xml_node items = node.child("Items");
    ASSERT_EQ(XmlElementCount(items), 2);
    const pugi::xml_node last = items.last_child();
    EXPECT_EQ(Attr(last, "Index"), QStringLiteral("2"));
    EXPECT_EQ(Attr(last, "RoomIndex"), QStringLiteral("1"));
    EXPECT_EQ(Attr(last, "RoomName"), QStringLiteral("C"));
    EXPECT_EQ(Attr(last, "FloorName"), f.Floors.GetItem(0)->GetName());
}

// ---- Digest -----------------------------------------------------------------------------------

TEST(GetXqHash, IsStableIgnoresStampsAndFollowsGeometry)
{
    const auto build = [](TPlanFixture &f) {
        f.AddRoom(QStringLiteral("1"), RectOutline(0, 0, 100, 50))->SetID(3);
        f.AddDoor(RectOutline(10, 48, 20, 4));
    };
    TPlanFixture a;
    TPlanFixture b;
    build(a);
    build(b);
    const QString hash = GetXqHash(a.Plan.get());
    EXPECT_EQ(hash.size(), 32);
    EXPECT_EQ(hash, hash.toLower());
    EXPECT_EQ(GetXqHash(b.Plan.get()), hash);
    // The bytes themselves: compact, with the declaration.
    const QByteArray bytes = XqHashDocument(a.Plan.get());
    EXPECT_TRUE(bytes.startsWith(R"(<?xml version="1.0" encoding="utf-8"?><Root><Params )"));
    EXPECT_FALSE(bytes.contains('\n'));
    b.Plan->XqResultInfo()->Setup();
    EXPECT_EQ(GetXqHash(b.Plan.get()), hash);
    b.Plan->Rooms[0]->Bounds[1].rx() += 1;
    EXPECT_NE(GetXqHash(b.Plan.get()), hash);
}

// ---- Floors -----------------------------------------------------------------------------------

TEST(FloorListXml, RoundTripKeepsScaleLocationAndFileName)
{
    TFloorList floors(true);
    auto newFirst = std::make_unique<TFloor>();
    newFirst->SetSourceBackgImgFileName(QStringLiteral("floor1.png"));
    newFirst->SetLocation(TFloatRect{1.5f, 2.25f, 640.125f, 480.0f});
    newFirst->Scale()->AddPoint(QPoint(0, 0));
    newFirst->Scale()->AddPoint(QPoint(100, 0));
    newFirst->Scale()->SetLength(10);
    newFirst->Scale()->Update();
    auto *first = floors.Add(std::move(newFirst));
    floors.Add(std::make_unique<TFloor>());
    pugi::xml_document doc;
    WriteFloorListNode(doc.append_child("R"), floors);
    const pugi::xml_node list = doc.first_child().child("FloorList");
    EXPECT_FALSE(list.last_child().child("Scale").first_attribute()); // no points: empty "Scale"
    EXPECT_TRUE(list.last_child().attribute("FileName"));             // written even when empty

    TFloorList read(true);
    TXmlReadContext context;
    ReadFloorListNode(list, read, context);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read[0]->SourceBackgImgFileName(), QStringLiteral("floor1.png"));
    EXPECT_EQ(read[0]->Location(), first->Location());
    EXPECT_EQ(read[0]->Scale()->Points, first->Scale()->Points);
    EXPECT_DOUBLE_EQ(read[0]->Scale()->Scale(), 0.1);
    EXPECT_TRUE(read[0]->Scale()->IsDefault()); // set up as the default scale after reading
    EXPECT_TRUE(read[1]->Scale()->IsEmpty());
    EXPECT_TRUE(context.Messages.isEmpty());
}

TEST(FloorListXml, FileNamesOutsideTheProjectFolderAreDropped)
{
    pugi::xml_document doc;
    const pugi::xml_node list = Parse(doc, R"(<FloorList>
        <Floor FileName="../../etc/passwd"/>
        <Floor FileName="/tmp/x.png"/>
        <Floor FileName="C:\Windows\x.bmp"/>
        <Floor FileName=".."/>
        <Floor FileName="sub/x.png"/>
        <Floor FileName="план 1.png"/>
      </FloorList>)");
    TFloorList floors(true);
    TXmlReadContext context;
    ReadFloorListNode(list, floors, context);
    ASSERT_EQ(floors.Count(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(floors[i]->SourceBackgImgFileName().isEmpty()) << i;
    EXPECT_EQ(floors[5]->SourceBackgImgFileName(), QStringLiteral("план 1.png"));
    ASSERT_EQ(context.Messages.size(), 5);
    EXPECT_TRUE(context.Messages[0].contains(QStringLiteral("../../etc/passwd")));
}

// ---- Hostile documents ------------------------------------------------------------------------

TEST(XmlParseDocument, RejectsBrokenTextAndNeverFetchesEntities)
{
    pugi::xml_document doc;
    EXPECT_THROW(XmlParseDocument(doc, QByteArray("<a><b></a>")), EQvError);
    EXPECT_THROW(XmlParseDocument(doc, QByteArray("")), EQvError);
    EXPECT_THROW(XmlParseDocument(doc, QByteArray("just text")), EQvError);
    // A DOCTYPE is skipped; an external entity is never resolved.
    XmlParseDocument(doc, QByteArray(R"(<?xml version="1.0"?>
        <!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/passwd">]>
        <r v="&x;">&x;</r>)"));
    EXPECT_EQ(QString::fromUtf8(doc.document_element().child_value()), QStringLiteral("&x;"));
}

TEST(XmlSaveDocument, WritesUtf8WithDeclarationAndTabIndentation)
{
    QTemporaryDir dir;
    pugi::xml_document doc;
    XmlInitDocument(doc);
    XmlWriteText(doc.append_child("FireModel").append_child("A"), "Name", QStringLiteral("Этаж"));
    const QString name = dir.filePath(QStringLiteral("fireModel.xml"));
    XmlSaveDocument(doc, name);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    EXPECT_TRUE(bytes.contains("\n\t<A Name=\"" + QStringLiteral("Этаж").toUtf8() + "\" />"));
}

// ---- Streamed text ------------------------------------------------------------------------------

namespace {

// One small document with what the printer treats specially: late attributes after children,
// text elements, empty elements, escaping of every control character and of markup, UTF-8.
void WriteSample(TXmlOut ADoc)
{
    std::string all;
    for (int c = 1; c < 128; ++c)
        all.push_back(char(c));
    TXmlOut root = ADoc.append_child("Root");
    XmlWriteInt(root, "A", 1);
    TXmlOut item = root.append_child("Item");
    XmlWriteText(item, "Name", QStringLiteral("Комната <1> & \"2\" 'x'"));
    TXmlOut bounds = item.append_child("Bounds");
    XmlWritePoint(bounds, "Point", QPoint(-1, 2));
    XmlWritePoint(bounds, "Point", QPoint(3, 4));
    XmlWriteReal(item, "Height", 0.005);
    XmlWriteBool(item, "Fire", true);
    TXmlOut text = item.append_child("Text");
    text.SetText(all.c_str());
    XmlWriteText(text, "Late", QStringLiteral("после текста"));
    XmlWriteText(root.append_child("Empty"), "All", QString::fromLatin1(all.c_str()));
    root.append_child("Bare");
    XmlWriteText(root, "Z", QStringLiteral("\t\r\n"));
}

} // namespace

TEST(TXmlStream, PrintsTheSameBytesAsTheTreeReadableAndCompact)
{
    for (const bool readable : {true, false}) {
        pugi::xml_document doc;
        XmlInitDocument(doc);
        WriteSample(doc);
        TXmlStream stream(readable);
        stream.Declaration();
        WriteSample(stream.Document());
        stream.Finish();
        const QByteArray tree = XmlDocumentBytes(doc, readable);
        EXPECT_EQ(QByteArray::fromStdString(stream.Data()), tree) << "readable " << readable;
        // And it reads back to the same values.
        pugi::xml_document back;
        XmlParseDocument(back, tree);
        EXPECT_EQ(XmlReadText(XmlChild(back.document_element(), "Item"), "Name"),
                  QStringLiteral("Комната <1> & \"2\" 'x'"));
    }
}

TEST(TXmlStream, SinkReceivesTheWholeTextInPieces)
{
    QByteArray received;
    int calls = 0;
    {
        TXmlStream stream(true, [&](const char *AData, size_t ASize) {
            received.append(AData, qsizetype(ASize));
            ++calls;
        });
        stream.Declaration();
        TXmlOut root = stream.BeginStreamedRoot("Root");
        for (int i = 0; i < 40000; ++i) {
            TXmlOut item = root.append_child("Item");
            XmlWritePoint(item, "Point", QPoint(i, i));
            XmlWriteInt(item, "Index", i); // after a child
        }
        stream.Finish();
    }
    EXPECT_GT(calls, 1);
    EXPECT_TRUE(received.endsWith(
        "\t<Item Index=\"39999\">\n\t\t<Point X=\"39999\" Y=\"39999\" />\n\t</Item>\n</Root>\n"));
    pugi::xml_document doc;
    XmlParseDocument(doc, received);
    EXPECT_EQ(XmlElementCount(doc.document_element()), 40000);
}

TEST(TXmlStream, StaleHandleIsRefused)
{
    TXmlStream stream(true);
    TXmlOut root = stream.Document().append_child("Root");
    TXmlOut first = root.append_child("A");
    root.append_child("B"); // closes A
    EXPECT_THROW(XmlWriteInt(first, "X", 1), EQvAssertion);
}

TEST(GetXqHash, StreamedDigestDocumentEqualsTheTreeOne)
{
    TPlanFixture f;
    f.AddRoom(QStringLiteral("Склад & <архив>"), RectOutline(0, 0, 100, 50))->SetID(3);
    f.AddDoor(RectOutline(10, 48, 20, 4));
    pugi::xml_document doc;
    XmlInitDocument(doc);
    WriteFireZoneInput(f.Plan.get(), doc.append_child("Root"));
    EXPECT_EQ(XqHashDocument(f.Plan.get()), XmlDocumentBytes(doc, false));
}

TEST(XmlReaders, AttributeTableInAReadScopeFindsWhatThePlainLookupFinds)
{
    // Lookups in and out of the written order, another letter case, an exact name after a folded
    // one, missing names, and a node of another document while the scope lasts.
    pugi::xml_document doc;
    const pugi::xml_node e = Parse(doc, R"(<R><e b="1" A="2" a="3" c="4" Dd="5"/><f x="6"/></R>)");
    pugi::xml_document other;
    const pugi::xml_node o = Parse(other, R"(<e b="7" a="8"/>)");
    const pugi::xml_node first = e.first_child();
    const pugi::xml_node second = first.next_sibling();
    const std::pair<pugi::xml_node, const char *> lookups[] = {
        {first, "b"},  {first, "A"},
        {first, "a"},  {first, "c"},
        {first, "dd"}, {first, "B"},
        {first, "zz"}, {second, "x"},
        {first, "a"},  {o, "a"},
        {first, "b"},  {o, "B"},
        {first, "C"},  {pugi::xml_node(), "a"},
    };
    std::vector<std::string> plain;
    for (const auto &[node, name] : lookups)
        plain.push_back(XmlAttr(node, name) ? XmlAttr(node, name).value() : "-");
    EXPECT_EQ(plain, (std::vector<std::string>{"1", "2", "3", "4", "5", "1", "-", "6", "3", "8", "1", "7",
                                               "4", "-"}));
    {
        const TXmlReadScope earlier(doc);
        EXPECT_EQ(XmlReadInt(first, "b", -1), 1);
    }
    std::vector<std::string> scoped;
    {
        TXmlReadScope scope(doc);
        // A missing element read first: nothing of an earlier scope's element may answer.
        EXPECT_EQ(XmlReadInt(pugi::xml_node(), "b", -1), -1);
        for (const auto &[node, name] : lookups) {
            const pugi::xml_attribute attr = XmlAttr(node, name);
            scoped.push_back(attr ? attr.value() : "-");
            EXPECT_EQ(XmlReadText(node, name, QStringLiteral("-")), QString::fromStdString(scoped.back()));
        }
    }
    EXPECT_EQ(scoped, plain);
}
