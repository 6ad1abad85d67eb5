// The project description's identity attributes, fire-plan element, floors and the fire-zone
// digest.
#include "base/xml/u_XmlDocument.h"
#include "common/TestHelpers.h"
#include "plan/GraphicXQTestUtils.h"
#include "project/u_OvindraXml.h"
#include "project/u_XmlValues.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Returns the root element as a handle into ADoc, so ADoc must live as long as the node is used.
pugi::xml_node Parse(pugi::xml_document &ADoc, const char *AText)
{
    XmlParseDocument(ADoc, QByteArray(AText));
    return ADoc.document_element();
}

// A missing attribute gives an empty string, just like an empty one; tests that care about absence
// ask for the attribute itself.
QString Attr(pugi::xml_node ANode, const char *AName)
{
    return QString::fromUtf8(ANode.attribute(AName).value());
}

// Writes the plan into a fresh document and reads it into a fresh plan over fresh floors.
struct TOvindraRoundTrip {
    // Filled by the test before Run(); afterwards Target is compared with it.
    TPlanFixture Source;
    TPlanFixture Target;
    pugi::xml_document Doc;
    TXmlReadContext Context;

    // Carries Source to Target in one go: write, turn into bytes, parse, read, finish. Run it
    // once, after Source is complete, since later changes to Source do not reach Target.
    void Run()
    {
        XmlInitDocument(Doc);
        pugi::xml_node root = Doc.append_child("FireModel");
        WriteFloorListNode(root, Source.Floors);
        WriteOvindraNode(Source.Plan.get(), root);
        // Through the bytes, as a file would carry it.
        const QByteArray bytes = XmlDocumentBytes(Doc, true);
        XmlParseDocument(Doc, bytes);
        // The old root pointed into the tree that the parse has just replaced, so it must be
        // fetched again.
        root = Doc.document_element();
        // Floors come before the plan, because rooms name their floor by index and an index
        // outside the floor list is read as 0; a room on the second floor would otherwise land on
        // the first.
        ReadFloorListNode(XmlChild(root, "FloorList"), Target.Floors, Context);
        ReadOvindraNode(Target.Plan.get(), root, false, Context);
        // Settles what can be decided only when all rooms are read, such as the fire room taken
        // from the rooms' own flags.
        FinishPlanRead(Target.Plan.get());
    }
};

} // namespace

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
    // With no name, ID 0 and the calculation flag on, the room leaves its element without a single
    // attribute.
    EXPECT_FALSE(a.first_attribute());
    EXPECT_EQ(Attr(b, "ID"), QStringLiteral("42"));
    EXPECT_EQ(Attr(b, "Name"), QStringLiteral("Склад"));
    EXPECT_EQ(Attr(b, "InCalc"), QStringLiteral("false"));

    TGraphicRoom back;
    // The bare element must give the defaults back, which is what allows the writer to leave them
    // out.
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
    // A room takes part in the calculation by default, so false can come only from the older
    // attribute.
    EXPECT_FALSE(room.InCalc());
    EXPECT_EQ(room.ID(), 0u); // a negative ID is no ID
}

// ---- Fire plan --------------------------------------------------------------------------------

TEST(OvindraXml, RoundTripKeepsRoomsDoorsUnionsPointsAndIds)
{
    TOvindraRoundTrip t;
    TPlanFixture &s = t.Source;
    // Adds the second floor, which the room "201" and the floor flag below need.
    s.Plan->AddFloor();
    TGraphicRoom *autoRoom = s.AddRoom(QStringLiteral("101"), RectOutline(0, 0, 100, 50));
    autoRoom->SetID(7);
    autoRoom->Height = 3.2;
    TGraphicRoom *manual = s.AddRoom(QStringLiteral("102"), RectOutline(100, 0, 100, 50));
    // Setting an area by hand switches the automatic area off for this room.
    manual->SetS(25.5);
    manual->SetFire(true);
    TGraphicRoom *third = s.AddRoom(QString(), RectOutline(0, 50, 100, 50));
    TGraphicRoom *upper = s.AddRoom(QStringLiteral("201"), RectOutline(0, 0, 40, 40), 1);
    TCalcPoint *point = s.AddPoint(manual, QStringLiteral("1"), QPoint(120, 20));
    point->SetHr(1.7);
    point->SetDist2Evak(2.5);
    manual->Mark()->SetPoint(QPoint(5, 6));
    // The unions cross the order of the rooms on purpose: the first holds rooms 0 and 2, the
    // second rooms 1 and 4. A reader that gave out members in sequence would fail the checks
    // below.
    ASSERT_TRUE(s.Plan->UnionRooms({autoRoom, third}));
    // The room "103" is created inside the call and becomes the fifth, at index 4.
    ASSERT_TRUE(s.Plan->UnionRooms({manual, s.AddRoom(QStringLiteral("103"), RectOutline(200, 0, 50, 50))}));
    TGraphicDoor *window = s.AddDoor(RectOutline(10, 48, 20, 4), 0, ptWindow);
    window->SetIsBlocked(true);
    window->Width = 1.25;
    window->opened_percent = 40;
    s.Plan->XQOptions()->ModelParams.GorNagruzkaText = QStringLiteral("Мебель");
    s.Plan->XQOptions()->ModelParamsEx()->WidthOfStripOfCombustibleLoad_b = 0.75;
    // Only the second floor is taken out of the calculation; the first keeps its default, and both
    // are checked after reading.
    s.Plan->GetFloorLocal(s.Floors.GetItem(1))->SetInCalc(false);
    s.Plan->XqResultInfo()->Setup();
    s.Plan->UpdateVariables();

    t.Run();
    TGraphicXQ &p = *t.Target.Plan;
    ASSERT_EQ(p.Rooms.Count(), 5);
    EXPECT_EQ(t.Target.Floors.Count(), 2);
    EXPECT_EQ(p.Rooms[0]->ID(), 7u);
    // Compared exactly, without a tolerance: the text must hold enough digits to give back the
    // very same double.
    EXPECT_EQ(p.Rooms[0]->Height, 3.2);
    EXPECT_TRUE(p.Rooms[0]->AutoS());
    EXPECT_EQ(p.Rooms[1]->S(), 25.5);
    // The fire room must be the target plan's own room at index 1, the one marked by SetFire on
    // the source side.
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
    // SetIsBlocked(true) was called on the source window, yet a window's flag is written as false
    // and so comes back false.
    EXPECT_FALSE(p.Doors[0]->IsBlocked());
    EXPECT_EQ(p.Doors[0]->Width, 1.25);
    EXPECT_EQ(p.Doors[0]->opened_percent, 40);
    EXPECT_EQ(p.XQOptions()->ModelParams, s.Plan->XQOptions()->ModelParams);
    EXPECT_EQ(p.XQOptions()->ModelParamsEx()->WidthOfStripOfCombustibleLoad_b, 0.75);
    EXPECT_FALSE(p.GetFloorLocal(t.Target.Floors.GetItem(1))->InCalc());
    EXPECT_TRUE(p.GetFloorLocal(t.Target.Floors.GetItem(0))->InCalc());
    EXPECT_TRUE(p.XqResultInfo()->SameAs(*s.Plan->XqResultInfo()));
    // Equal digests compare the whole fire-zone input at once, including values not checked one by
    // one above.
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
    // The first room has no area set by hand and goes out as AutoS true with S 0. SetS(25.5) on
    // the second turns AutoS off, so a reader must look at AutoS before it uses S.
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
    // Most attributes are left out, as in an older document, and the rooms must still be read with
    // usable values.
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
    // The point gives only X and Y, so Hr falls back to 1.0.
    EXPECT_EQ(f.Plan->Rooms[0]->CalcPointList()->GetItem(0)->Hr(), 1.0);
    // The final determination follows the rooms' own fire flags.
    EXPECT_EQ(f.Plan->FireRoom(), f.Plan->Rooms[1]);
}

TEST(OvindraXml, MalformedIndexesAndFloorsAreKeptInRange)
{
    TPlanFixture f;
    pugi::xml_document doc;
    // The plan has one floor and the document one union, so four floor entries, floors 57 and -3
    // and unions 9 and -7 all point outside. Each bad value must be replaced on its own, without
    // losing the room or door that carries it.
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
    // 57 is not cut to the last floor by chance alone: with a single floor, index 0 is the only
    // valid one, and -3 below ends there too.
    EXPECT_EQ(f.Plan->Rooms[0]->Floor(), 0);
    EXPECT_EQ(f.Plan->Rooms[0]->ActiveFloorCount(), 1);
    EXPECT_EQ(f.Plan->Rooms[0]->Level(), 0);
    // Unlike a floor, a union is optional, so a bad index means no union instead of the first one.
    EXPECT_EQ(f.Plan->Rooms[0]->UnionRoom(), nullptr);
    EXPECT_EQ(f.Plan->Rooms[1]->Floor(), 0);
    // The unknown type 17 becomes a plain door, and the opening percentage of -1 is raised to 0.
    EXPECT_EQ(f.Plan->Doors[0]->ProemType, ptDoor);
    EXPECT_EQ(f.Plan->Doors[0]->opened_percent, 0);
    EXPECT_EQ(f.Plan->FireRoom(), nullptr);
    // An index or kind outside its list is replaced by a valid member: 8 gives fpmSquare1 here,
    // and 9 gives gnHard below.
    EXPECT_EQ(f.Plan->XQOptions()->MaxFireSquareIndex(), fpmSquare1);
    EXPECT_EQ(f.Plan->XQOptions()->ModelParams.GorNagruzka, gnHard);
    // A step that is no number stays none, for the check before a run to name; it is never
    // replaced by a default unseen.
    EXPECT_TRUE(std::isnan(f.Plan->XQOptions()->ModelParams.step));
    // The first of the four entries still applies to the only floor; the three extra ones are
    // ignored.
    EXPECT_FALSE(f.Plan->GetFloorLocal(f.Floors.GetItem(0))->InCalc());
}

TEST(OvindraXml, UnionMembersElementListsLiveMembersWithTheirFloor)
{
    TPlanFixture f;
    TGraphicRoom *a = f.AddRoom(QStringLiteral("A"), RectOutline(0, 0, 10, 10));
    TGraphicRoom *b = f.AddRoom(QStringLiteral("B"), RectOutline(10, 0, 10, 10));
    TGraphicRoom *c = f.AddRoom(QStringLiteral("C"), RectOutline(20, 0, 10, 10));
    ASSERT_TRUE(f.Plan->UnionRooms({a, b, c}));
    // Deleted after the union was made, so the writer has to leave out a former member in the
    // middle.
    b->Delete();
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("RoomUnion");
    WriteRoomUnionItems(node, f.Plan->RoomUnionList().GetItem(0));
    const pugi::xml_node items = node.child("Items");
    ASSERT_EQ(XmlElementCount(items), 2);
    const pugi::xml_node last = items.last_child();
    // Index is the place in the written list, counted from 1: "A" is 1 and "C" is 2.
    EXPECT_EQ(Attr(last, "Index"), QStringLiteral("2"));
    // RoomIndex counts from 0 over the rooms that are left: "A" is 0 and "C" is 1, although "C"
    // stood at 2 before "B" was deleted.
    EXPECT_EQ(Attr(last, "RoomIndex"), QStringLiteral("1"));
    EXPECT_EQ(Attr(last, "RoomName"), QStringLiteral("C"));
    EXPECT_EQ(Attr(last, "FloorName"), f.Floors.GetItem(0)->GetName());
}

// ---- Digest -----------------------------------------------------------------------------------

TEST(GetXqHash, IsStableIgnoresStampsAndFollowsGeometry)
{
    // Fills two separate plans with the same content, so that equal digests cannot come from a
    // shared object.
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
    // The digest is taken from these bytes, so a change of declaration, spacing or element order
    // would change the digest of every plan.
    EXPECT_TRUE(bytes.startsWith(R"(<?xml version="1.0" encoding="utf-8"?><Root><Params )"));
    EXPECT_FALSE(bytes.contains('\n'));
    // Only b gets a result stamp; the digest describes the input of the calculation and must not
    // move with its result.
    b.Plan->XqResultInfo()->Setup();
    EXPECT_EQ(GetXqHash(b.Plan.get()), hash);
    // rx() changes the point in place: one corner moved by a single unit must already give another
    // digest.
    b.Plan->Rooms[0]->Bounds[1].rx() += 1;
    EXPECT_NE(GetXqHash(b.Plan.get()), hash);
}

TEST(GetXqHash, StreamedDigestDocumentEqualsTheTreeOne)
{
    TPlanFixture f;
    // The name needs escaping for "&", "<" and ">" and holds letters outside ASCII, where a
    // streaming writer could most easily differ from the tree's.
    f.AddRoom(QStringLiteral("Склад & <архив>"), RectOutline(0, 0, 100, 50))->SetID(3);
    f.AddDoor(RectOutline(10, 48, 20, 4));
    pugi::xml_document doc;
    XmlInitDocument(doc);
    WriteFireZoneInput(f.Plan.get(), doc.append_child("Root"));
    // false asks for the form without indentation, the one the digest uses.
    EXPECT_EQ(XqHashDocument(f.Plan.get()), XmlDocumentBytes(doc, false));
}

// ---- Floors -----------------------------------------------------------------------------------

TEST(FloorListXml, RoundTripKeepsScaleLocationAndFileName)
{
    TFloorList floors(true);
    auto newFirst = std::make_unique<TFloor>();
    newFirst->SetSourceBackgImgFileName(QStringLiteral("floor1.png"));
    // These numbers have exact binary forms, so the location can be compared for equality after
    // its way through text.
    newFirst->SetLocation(TFloatRect{1.5f, 2.25f, 640.125f, 480.0f});
    // Two points 100 apart stand for a length of 10, which gives the scale 10 / 100 = 0.1 checked
    // below.
    newFirst->Scale()->AddPoint(QPoint(0, 0));
    newFirst->Scale()->AddPoint(QPoint(100, 0));
    newFirst->Scale()->SetLength(10);
    newFirst->Scale()->Update();
    // The list takes over the floor and newFirst is empty from here on, so the later checks use
    // the returned pointer.
    auto *first = floors.Add(std::move(newFirst));
    // A second floor without picture or scale covers the empty case in both directions.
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
    // The raw string keeps the backslashes as they are, so the drive path reaches the reader
    // unchanged.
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
    // Only the name is dropped and the floor stays, because rooms refer to floors by index and a
    // missing floor would shift them.
    ASSERT_EQ(floors.Count(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(floors[i]->SourceBackgImgFileName().isEmpty()) << i;
    // A plain file name is kept, also with a space and letters outside ASCII; "sub/x.png" shows
    // that even a subfolder is refused.
    EXPECT_EQ(floors[5]->SourceBackgImgFileName(), QStringLiteral("план 1.png"));
    // One message for each dropped name; it quotes the name, so the user can tell which picture
    // was left out.
    ASSERT_EQ(context.Messages.size(), 5);
    EXPECT_TRUE(context.Messages[0].contains(QStringLiteral("../../etc/passwd")));
}
