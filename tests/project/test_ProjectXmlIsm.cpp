// The network and individual-flow elements of the project description, the fire-plan clipboard
// document and the individual-flow result file.
#include "base/u_YV_DrawingSets.h"
#include "base/xml/u_XmlDocument.h"
#include "plan/GraphicXQTestUtils.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_HollantXml.h"
#include "project/u_IsmXml.h"
#include "project/u_XMLIsmSerilizer.h"
#include "project/u_XqClipboard.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The returned node is a handle into ADoc, so the document must outlive it. The root may have any
// name; the network test passes one called M.
pugi::xml_node ParseIsm(pugi::xml_document &ADoc, const char *AText)
{
    XmlParseDocument(ADoc, QByteArray(AText));
    return ADoc.document_element();
}

struct TNet {
    // Declared before Net, which is given its address and so must be built after it and destroyed
    // before it.
    TYV_DrawingSets Sets;
    THollant Net{&Sets, nullptr};

    TNet()
    {
        Net.AddEtag();
        Net.activ_etag = 1;
        Net.Fasten = false;
    }
    // The new node is the last one, so the count after adding is also its number: the first call
    // returns 1. The position has to be in MouseXY before AddNode runs.
    int Node(quint8 AKind, int AX, int AY)
    {
        Net.MouseXY = QPoint(AX, AY);
        Net.AddNode(AKind);
        return Net.GetNodeSize();
    }
};

// The lists of a copy buffer, owned here.
struct TBuffer {
    TGraphicRoomList Rooms{true};
    TGraphicDoorList Doors{true};
    TBuildingBorderList Border{true};
    TXqPersonList Persons{true};
    TSafeAreaList Safe{true};
    TImpassList Impass{true};
    TStairList Stairs{true};
    TEntryList Entries{true};
    TXqInspectorList Inspectors{true};
    TXqSizeList Sizes{true};
    QRect Bounds;

    // The result only points into this buffer, so the buffer has to outlive it. The initialisers
    // are matched by position and must keep the field order of TXqClipboardLists.
    TXqClipboardLists Lists()
    {
        return TXqClipboardLists{&Rooms,  &Doors,   &Border,     &Persons, &Safe,  &Impass,
                                 &Stairs, &Entries, &Inspectors, &Sizes,   &Bounds};
    }
};

// The plan owns the person and the caller gets a borrowed pointer. The order of the calls sets the
// person's index, which the result file uses to name it.
TXqPerson *AddPerson(TPlanFixture &f, const QPoint &APos)
{
    auto person = std::make_unique<TXqPerson>(0);
    person->SetStartPos(APos);
    return f.Plan->PersonList().Add(std::move(person));
}

} // namespace

// ---- Network ----------------------------------------------------------------------------------

TEST(HollantXml, RoundTripKeepsRecordsLabelsAndStamp)
{
    // Three nodes and three segments, with a value on each that the read side checks by number.
    // Only the second segment gets a label.
    TNet src;
    const int n1 = src.Node(ntEnter, 100, 100);
    const int n2 = src.Node(ntNode, 200, 100);
    const int n3 = src.Node(ntExit, 300, 100);
    src.Net.Node[size_t(n1)].H = 25;
    src.Net.Node[size_t(n1)].MM = 3;
    src.Net.Node[size_t(n1)].number = QStringLiteral("Вход 1");
    src.Net.AddArea(n1, n2, atHorizontal);
    src.Net.AddArea(n2, n3, atDoorway);
    src.Net.AddArea(n1, n3, atStairUp);
    src.Net.Area[1].l = 12.5;
    src.Net.Area[1].Sh = 1.2;
    // A calculation point of "0" comes back as none, while the "7" on the next segment is kept as
    // text.
    src.Net.Area[2].CalcPoint = QStringLiteral("0");
    src.Net.Area[3].CalcPoint = QStringLiteral("7");
    src.Net.Area[3].IsWidthChecked = true;
    src.Net.MarkArea->AddItem(&src.Net, 2)->SetPoint(QPoint(150, 80));
    src.Net.ResultInfo()->Setup();
    src.Net.ResultInfo()->raz_vr = false;
    src.Net.ResultInfo()->TotalEvacTimeMinutes = 1.75;

    pugi::xml_document doc;
    SaveHollantXml(&src.Net, doc.append_child("M"));
    const pugi::xml_node marks = doc.first_child().child("Hollant").child("MarkRooms");
    // Only the label that was given a point is written, so one element stands for three segments.
    // After reading, the label list again has one entry per segment, of which one is filled.
    EXPECT_STREQ(marks.attribute("FillCount").value(), "1");
    EXPECT_EQ(XmlElementCount(marks), 1);

    TNet dst;
    TXmlReadContext context;
    // Takes the element that contains Hollant, not Hollant itself, just as SaveHollantXml was
    // given M to write into.
    LoadHollantXml(&dst.Net, doc.first_child(), context);
    // The checks below index nodes and segments directly, so the test stops here if a record is
    // missing.
    ASSERT_EQ(dst.Net.GetNodeSize(), 3);
    ASSERT_EQ(dst.Net.GetAreaSize(), 3);
    EXPECT_EQ(dst.Net.Node[1].H, 25);
    EXPECT_EQ(dst.Net.Node[1].MM, 3);
    EXPECT_EQ(dst.Net.Node[1].number, QStringLiteral("Вход 1"));
    EXPECT_EQ(dst.Net.Node[3].X, 300);
    // The old coordinate must agree with the one read and not stay at a default.
    EXPECT_EQ(dst.Net.Node[3].OldX, 300);
    EXPECT_EQ(dst.Net.Node[3]._type, ntExit);
    EXPECT_EQ(dst.Net.Area[1].l, 12.5);
    EXPECT_EQ(dst.Net.Area[1].Sh, 1.2);
    EXPECT_EQ(dst.Net.Area[2]._type, atDoorway);
    EXPECT_FALSE(dst.Net.Area[2].HasCalcPoint());
    EXPECT_EQ(dst.Net.Area[3].CalcPoint, QStringLiteral("7"));
    EXPECT_TRUE(dst.Net.Area[3].IsWidthChecked);
    ASSERT_EQ(dst.Net.MarkArea->Count(), 3);
    EXPECT_EQ(dst.Net.MarkArea->FillCount(), 1);
    EXPECT_EQ(dst.Net.MarkArea->GetItem(&dst.Net, 2)->Point(), QPoint(150, 80));
    EXPECT_TRUE(dst.Net.ResultInfo()->SameAs(*src.Net.ResultInfo()));
    EXPECT_FALSE(dst.Net.ResultInfo()->raz_vr);
    EXPECT_EQ(dst.Net.ResultInfo()->TotalEvacTimeMinutes, 1.75);
}

TEST(HollantXml, SegmentsWithMissingNodesAreDroppedAndValuesKeptInRange)
{
    pugi::xml_document doc;
    // The first segment names node 7 of two and the second names node 0, though numbering starts
    // at 1, so both are dropped. The third joins nodes 1 and 2 and stays.
    ParseIsm(doc, R"(<M><Hollant>
        <Nodes><Node _type="9" etag="300" Size="-5" MM="44"/><Node/></Nodes>
        <Areas>
          <Area Top1="1" Top2="7"/>
          <Area Top1="0" Top2="1"/>
          <Area Top1="1" Top2="2" _type="0" etag="0"/>
        </Areas>
        <MarkRooms><MarkRoom SubIndex="1"><Point X="5" Y="5"/></MarkRoom>
                   <MarkRoom SubIndex="3"><Point X="9" Y="9"/></MarkRoom></MarkRooms>
      </Hollant></M>)");
    TNet net;
    TXmlReadContext context;
    LoadHollantXml(&net.Net, doc.document_element(), context);
    ASSERT_EQ(net.Net.GetNodeSize(), 2);
    // Out-of-range values are not all treated alike: an unknown type becomes ntNode, etag 300 is
    // cut to the maximum, and a size of -5 and an MM of 44 both become 0.
    EXPECT_EQ(net.Net.Node[1]._type, ntNode);
    EXPECT_EQ(net.Net.Node[1].etag, TPipeLine::MaxEtag);
    EXPECT_EQ(net.Net.Node[1].Size, 0);
    EXPECT_EQ(net.Net.Node[1].MM, 0);
    ASSERT_EQ(net.Net.GetAreaSize(), 1);
    EXPECT_EQ(net.Net.Area[1].Top2, 2);
    // The stored etag of 0 is raised to 1, the lowest value in use, while type 0 is valid for a
    // segment and stays.
    EXPECT_EQ(net.Net.Area[1].etag, 1);
    EXPECT_EQ(net.Net.Area[1]._type, 0);
    // The label of the third segment of the document belongs to the one kept.
    EXPECT_EQ(net.Net.MarkArea->GetItem(&net.Net, 1)->Point(), QPoint(9, 9));
    // One message for the whole document, although two segments were dropped and several values
    // changed.
    EXPECT_EQ(context.Messages.size(), 1);
}

// ---- Individual-flow objects ------------------------------------------------------------------

TEST(IsmXml, RoundTripKeepsListsLinksAndOptions)
{
    // Fills each list of the plan with at least one object and links the person to a safe area and
    // a group, so that the read side has references to resolve as well as values.
    TPlanFixture s;
    TGraphicXQ &p = *s.Plan;
    auto newBorder = std::make_unique<TBuildingBorder>(0);
    newBorder->Bounds = RectOutline(0, 0, 500, 500);
    auto *border = p.BuildingBorder().Add(std::move(newBorder));
    auto newGroup = std::make_unique<TXQPersonGroup>();
    newGroup->SetName(QStringLiteral("Группа"));
    auto *group = p.PersonGroupList().Add(std::move(newGroup));
    auto newSafe = std::make_unique<TSafeArea>(0);
    newSafe->Bounds = RectOutline(400, 400, 50, 50);
    auto *safe = p.SafeAreaList().Add(std::move(newSafe));
    TXqPerson *person = AddPerson(s, QPoint(30, 40));
    person->SetSafeArea(safe);
    person->SetPersonGroup(group);
    person->SetMMGroup(2);
    person->SetModelDelay(12.5);
    // 0.125 and the other fractions in this test have exact binary forms, so they can be compared
    // with plain equality.
    person->StoreSquareProj(0.125);
    person->SetLevel(2);
    // Ramps and stairways share one list. The ramp goes in first so the read side can check both
    // the order and the concrete type of each entry.
    auto ramp = std::make_unique<TRamp>(0);
    ramp->Bounds = RectOutline(100, 100, 20, 60);
    ramp->SetCanAsStair(true);
    ramp->SetHeight(1.5);
    p.StairList().Add(std::move(ramp));
    auto stair = std::make_unique<TStairWay>(0);
    stair->SetIsTop(true);
    p.StairList().Add(std::move(stair));
    auto newInspector = std::make_unique<TXqInspector>(0);
    newInspector->Bounds = QPolygon({QPoint(0, 0), QPoint(10, 0)});
    auto *inspector = p.InspectorList().Add(std::move(newInspector));
    inspector->SetName(QStringLiteral("Выход"));
    auto size = std::make_unique<TXqSize>(0);
    size->Bounds = QPolygon({QPoint(0, 0), QPoint(10, 0)});
    size->SetValue(3.25);
    p.SizeList().Add(std::move(size));
    // This obstacle and the entry below keep their defaults; only their number is compared.
    p.ImpassList().Add(std::make_unique<TImpassableObstacle>(0));
    p.EntryList().Add(std::make_unique<TEntryWay>(0));
    p.IsmOptions()->SetCellOnMetr(20);
    p.IsmOptions()->SetMinWidthArea(0.5);
    p.IsmResultInfo()->Setup();

    pugi::xml_document doc;
    WriteIsmNode(&p, doc.append_child("M"));
    TPlanFixture t;
    TXmlReadContext context;
    // Unlike LoadHollantXml, this takes the ISM element itself, so it is looked up under M first.
    ReadIsmNode(t.Plan.get(), XmlChild(doc.first_child(), "ISM"), context);
    TGraphicXQ &q = *t.Plan;
    ASSERT_EQ(q.BuildingBorder().Count(), 1);
    EXPECT_EQ(q.BuildingBorder()[0]->Bounds, border->Bounds);
    ASSERT_EQ(q.PersonList().Count(), 1);
    TXqPerson *read = q.PersonList()[0];
    EXPECT_EQ(read->StartPos(), QPoint(30, 40));
    // The link must lead to the object in the plan just read, not to the source plan's safe area.
    // The same holds for the group.
    EXPECT_EQ(read->SafeArea(), q.SafeAreaList()[0]);
    EXPECT_EQ(read->PersonGroup(), q.PersonGroupList()[0]);
    EXPECT_EQ(q.PersonGroupList()[0]->Name(), QStringLiteral("Группа"));
    EXPECT_EQ(read->MMGroup(), 2);
    EXPECT_EQ(read->ModelDelay(), 12.5);
    EXPECT_EQ(read->SquareProj(), 0.125);
    EXPECT_EQ(read->Level(), 2);
    ASSERT_EQ(q.StairList().Count(), 2);
    auto *readRamp = dynamic_cast<TRamp *>(q.StairList()[0]);
    ASSERT_NE(readRamp, nullptr);
    EXPECT_TRUE(readRamp->CanAsStair());
    EXPECT_EQ(readRamp->Height(), 1.5);
    // A plain stairway read as a ramp would keep the count at 2, so the type is checked
    // separately.
    EXPECT_EQ(dynamic_cast<TRamp *>(q.StairList()[1]), nullptr);
    EXPECT_TRUE(q.StairList()[1]->IsTop());
    EXPECT_EQ(q.InspectorList()[0]->Name(), QStringLiteral("Выход"));
    EXPECT_EQ(q.SizeList()[0]->Value(), 3.25);
    EXPECT_EQ(q.ImpassList().Count(), 1);
    EXPECT_EQ(q.EntryList().Count(), 1);
    EXPECT_EQ(q.IsmOptions()->CellOnMetr(), 20);
    EXPECT_EQ(q.IsmOptions()->MinWidthArea(), 0.5);
    EXPECT_TRUE(q.IsmResultInfo()->SameAs(*p.IsmResultInfo()));
}

TEST(IsmXml, OlderShapesLegacyPositionsRampCaseAndDefaults)
{
    pugi::xml_document doc;
    // Of two borders one is kept, and of three persons only the first: the second has no position
    // and the third a negative X. Its safe area and group indexes point at an empty and an absent
    // list, so both links end up null.
    const pugi::xml_node ism = ParseIsm(doc, R"(<ISM>
        <BuildingBorderList><BuildingBorder/><BuildingBorder/></BuildingBorderList>
        <SafeAreaList/>
        <PersonList>
          <Person X="15" Y="25" SafeIndex="0" GroupIndex="3" MMGroup="99" SquareProj="-1"/>
          <Person/>
          <Person X="-1" Y="5"/>
        </PersonList>
        <StairWayList><RAMP CanAsStair="1"/><ramp/><stairway/></StairWayList>
        <Params MinWidthArea="2"/>
      </ISM>)");
    TPlanFixture f;
    AddPerson(f, QPoint(1, 1)); // emptied by the reader
    TXmlReadContext context;
    ReadIsmNode(f.Plan.get(), ism, context);
    EXPECT_EQ(f.Plan->BuildingBorder().Count(), 1);
    // If the reader added to the list instead of emptying it, the person placed at (1,1) would
    // make this 2.
    ASSERT_EQ(f.Plan->PersonList().Count(), 1);
    TXqPerson *person = f.Plan->PersonList()[0];
    EXPECT_EQ(person->StartPos(), QPoint(15, 25));
    EXPECT_EQ(person->SafeArea(), nullptr);
    EXPECT_EQ(person->PersonGroup(), nullptr);
    // The group of 99 is out of range and falls back to 0, and the negative projection area is not
    // taken over either.
    EXPECT_EQ(person->MMGroup(), 0);
    EXPECT_GE(person->SquareProj(), 0);
    ASSERT_EQ(f.Plan->StairList().Count(), 3);
    // The element name chooses the class regardless of case: RAMP and ramp both give a ramp,
    // stairway does not.
    EXPECT_NE(dynamic_cast<TRamp *>(f.Plan->StairList()[0]), nullptr);
    EXPECT_TRUE(dynamic_cast<TRamp *>(f.Plan->StairList()[0])->CanAsStair());
    EXPECT_NE(dynamic_cast<TRamp *>(f.Plan->StairList()[1]), nullptr);
    EXPECT_EQ(dynamic_cast<TRamp *>(f.Plan->StairList()[2]), nullptr);
    // Params holds only MinWidthArea, so the missing option takes its default of 10.
    EXPECT_EQ(f.Plan->IsmOptions()->CellOnMetr(), 10);
    EXPECT_EQ(f.Plan->IsmOptions()->MinWidthArea(), 2);
}

TEST(IsmXml, LegacyDocumentReadsListsInAnyOrderAndMissingFileEmptiesThem)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("old.ismxq"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The persons come before the safe areas here, yet SafeIndex 0 must still find its target, so
    // the links can't depend on the order of the lists. The position is a StartPos child and not a
    // pair of attributes.
    file.write(
        R"(<?xml version="1.0"?><Root><PersonList><Person SafeIndex="0"><StartPos X="3" Y="4"/></Person></PersonList>
        <SafeAreaList><SafeArea/></SafeAreaList><SizeList><Size Value="2.5"/></SizeList></Root>)");
    file.close();
    TPlanFixture f;
    TXmlReadContext context;
    LoadLegacyIsmXml(f.Plan.get(), name, context);
    ASSERT_EQ(f.Plan->PersonList().Count(), 1);
    EXPECT_EQ(f.Plan->PersonList()[0]->SafeArea(), f.Plan->SafeAreaList()[0]);
    EXPECT_EQ(f.Plan->SizeList()[0]->Value(), 2.5);
    // A missing file is not an error: the call returns normally and the lists filled by the first
    // load are emptied.
    LoadLegacyIsmXml(f.Plan.get(), dir.filePath(QStringLiteral("none.ismxq")), context);
    EXPECT_TRUE(f.Plan->PersonList().IsEmpty());
    EXPECT_TRUE(f.Plan->SizeList().IsEmpty());
}

// ---- Clipboard --------------------------------------------------------------------------------

TEST(XqClipboard, DoorOnlySelectionWritesAllTenListsAndNoEmptyBounds)
{
    TBuffer buffer;
    auto newDoor = std::make_unique<TGraphicDoor>(ptDoor);
    newDoor->Bounds = RectOutline(0, 0, 20, 4);
    newDoor->Width = 0.9;
    auto *door = buffer.Doors.Add(std::move(newDoor));
    const QString text = XqClipboardText(buffer.Lists());
    pugi::xml_document doc;
    XmlParseDocument(doc, text.toUtf8());
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "SelectedXQClipboardCopy");
    // Empty lists are written too, so the count is ten however little was selected; nine of them,
    // all but the doors, have no children.
    EXPECT_EQ(XmlElementCount(root), 10);
    // The buffer's rectangle was left null, and a null rectangle is not written. Reading such text
    // leaves the pasted rectangle null as well.
    EXPECT_FALSE(root.child("BoundsRect"));
    int empty = 0;
    XmlForEachElement(root, [&](pugi::xml_node ANode) { empty += XmlElementCount(ANode) == 0 ? 1 : 0; });
    EXPECT_EQ(empty, 9);

    TPlanFixture target;
    TBuffer pasted;
    pasted.Rooms.Add(std::make_unique<TGraphicRoom>()); // emptied first
    TXqClipboardLists lists = pasted.Lists();
    ASSERT_TRUE(XqClipboardFromText(target.Plan.get(), text, lists));
    EXPECT_TRUE(pasted.Rooms.IsEmpty());
    ASSERT_EQ(pasted.Doors.Count(), 1);
    EXPECT_EQ(pasted.Doors[0]->Bounds, door->Bounds);
    EXPECT_EQ(pasted.Doors[0]->Width, 0.9);
    EXPECT_TRUE(pasted.Bounds.isNull());
}

TEST(XqClipboard, PersonsLinkIntoTheTargetPlanAndBoundsTravel)
{
    TPlanFixture source;
    auto *safe = source.Plan->SafeAreaList().Add(std::make_unique<TSafeArea>(0));
    TBuffer buffer;
    auto person = std::make_unique<TXqPerson>(0);
    person->SetStartPos(QPoint(7, 8));
    // The link travels as an index into the source plan's safe areas, so what it means after
    // pasting depends on the plan pasted into.
    person->SetSafeArea(safe);
    buffer.Persons.Add(std::move(person));
    auto ramp = std::make_unique<TRamp>(0);
    buffer.Stairs.Add(std::move(ramp));
    buffer.Bounds = QRect(QPoint(1, 2), QPoint(30, 40));
    const QString text = XqClipboardText(buffer.Lists());

    TPlanFixture target; // no safe areas
    TBuffer pasted;
    TXqClipboardLists lists = pasted.Lists();
    ASSERT_TRUE(XqClipboardFromText(target.Plan.get(), text, lists));
    ASSERT_EQ(pasted.Persons.Count(), 1);
    EXPECT_EQ(pasted.Persons[0]->StartPos(), QPoint(7, 8));
    // Index 0 has nothing to point at in an empty target, so the person is kept and only the link
    // is dropped.
    EXPECT_EQ(pasted.Persons[0]->SafeArea(), nullptr);
    EXPECT_NE(dynamic_cast<TRamp *>(pasted.Stairs[0]), nullptr);
    EXPECT_EQ(pasted.Bounds, buffer.Bounds);

    // With a safe area in the target the index resolves there.
    target.Plan->SafeAreaList().Add(std::make_unique<TSafeArea>(0));
    ASSERT_TRUE(XqClipboardFromText(target.Plan.get(), text, lists));
    // The second paste reuses the same lists. They are emptied first, so entry 0 is the newly read
    // person and not the one without a link.
    EXPECT_EQ(pasted.Persons[0]->SafeArea(), target.Plan->SafeAreaList()[0]);
}

TEST(XqClipboard, RootNameDecidesWhatIsPasted)
{
    // This check ignores the case of the root name. XqClipboardFromText does not, and refuses the
    // same lower-case root below.
    EXPECT_TRUE(IsXqClipboardText(QStringLiteral("<selectedxqclipboardcopy/>")));
    EXPECT_FALSE(IsXqClipboardText(QStringLiteral("Просто текст")));
    TPlanFixture target;
    TBuffer pasted;
    pasted.Doors.Add(std::make_unique<TGraphicDoor>());
    TXqClipboardLists lists = pasted.Lists();
    EXPECT_FALSE(XqClipboardFromText(
        target.Plan.get(),
        QStringLiteral("<selectedxqclipboardcopy><DoorList><Door/></DoorList></selectedxqclipboardcopy>"),
        lists));
    // A refused text still empties the lists: the earlier door is gone and the one in the text was
    // not added.
    EXPECT_TRUE(pasted.Doors.IsEmpty());
    // Only the root counts; the right name one level down is not enough.
    EXPECT_FALSE(XqClipboardFromText(target.Plan.get(),
                                     QStringLiteral("<Other><SelectedXQClipboardCopy/></Other>"), lists));
    // Text that can't be parsed throws, whereas well-formed text with the wrong root returns
    // false.
    EXPECT_THROW(XqClipboardFromText(target.Plan.get(), QStringLiteral("SelectedXQClipboardCopy <"), lists),
                 EQvError);

    QGuiApplication::clipboard()->setText(QStringLiteral("<SELECTEDXQCLIPBOARDCOPY/>"));
    // The offscreen platform may keep no clipboard; check only where it does.
    if (QGuiApplication::clipboard()->text() == QStringLiteral("<SELECTEDXQCLIPBOARDCOPY/>")) {
        EXPECT_TRUE(CanPasteFromClipboard());
    }
}

// ---- Individual-flow result file --------------------------------------------------------------

namespace {

// Two persons; the first walks three points over two steps, the second has no history.
struct TIsmResultFixture {
    // Must come before the two persons, whose initialisers add them to this plan. Walker is added
    // first and becomes index 0, Idle index 1, the numbers used in the handwritten files below.
    TPlanFixture F;
    QTemporaryDir Dir;
    QString Name = Dir.filePath(QStringLiteral("IsmScen5.ismresult"));
    TXqPerson *Walker = AddPerson(F, QPoint(10, 10));
    TXqPerson *Idle = AddPerson(F, QPoint(50, 50));

    // An item refers to the last point added before it, so points go in first: the first item gets
    // point 0 and the second, after two more points, gets point 2. The second item also names Idle
    // as its ghost person.
    void Walk()
    {
        TXqHistoryList &h = Walker->History();
        h.AddPoint(QPoint(10, 10), 0, false);
        h.AddHistory(0, 0, 0, 0, 0, false, false, nullptr);
        h.AddPoint(QPoint(20, 10), 0.75, false);
        h.AddPoint(QPoint(30, 10), 0.5, false);
        h.AddHistory(0, 1, 2.5, 0.25, 0.1, false, true, Idle);
        Walker->SetState(psInEnd);
    }
};

} // namespace

TEST(TXMLIsmSerilizer, WritesNothingWithoutCalculationOrHistories)
{
    TIsmResultFixture t;
    TXMLIsmSerilizer serializer(t.F.Plan.get());
    // There are histories but no calculation stamp, so nothing is saved. The second half turns
    // this round, with a stamp and no histories, which shows that both are needed.
    t.Walk();
    EXPECT_FALSE(serializer.SaveToFile(t.Name));
    EXPECT_FALSE(QFile::exists(t.Name));
    t.Walker->History().ClearAll();
    t.F.Plan->IsmResultInfo()->Setup();
    EXPECT_FALSE(serializer.SaveToFile(t.Name));
    EXPECT_FALSE(QFile::exists(t.Name));
}

TEST(TXMLIsmSerilizer, RoundTripRestoresHistoriesAndRejectsAnotherCalculation)
{
    TIsmResultFixture t;
    t.Walk();
    t.F.Plan->IsmResultInfo()->Setup();
    TXMLIsmSerilizer serializer(t.F.Plan.get());
    ASSERT_TRUE(serializer.SaveToFile(t.Name));
    // A copy and not a reference, since the load replaces the walker's history in place.
    const TXqHistoryList saved = t.Walker->History();

    ASSERT_TRUE(serializer.LoadFromFile(t.Name));
    const TXqHistoryList &h = t.Walker->History();
    ASSERT_EQ(h.Points().size(), saved.Points().size());
    for (int i = 0; i < h.Points().size(); ++i) {
        EXPECT_EQ(h.Points()[i].X, saved.Points()[i].X);
        EXPECT_EQ(h.Points()[i].T, saved.Points()[i].T);
    }
    ASSERT_EQ(h.size(), 2);
    EXPECT_EQ(h[1].PointIndex, 2);
    EXPECT_EQ(h[1].Level, 1);
    EXPECT_EQ(h[1].Density, 2.5);
    EXPECT_TRUE(h[1].IsGhost);
    // Stored as a number in the file and turned back into a pointer to the person in this plan.
    EXPECT_EQ(h[1].GhostPerson, t.Idle);
    EXPECT_EQ(t.Walker->State(), psInEnd);
    EXPECT_TRUE(t.Idle->History().IsEmpty());

    // A stamp one second later belongs to another calculation.
    TIsmResultInfo *stamp = t.F.Plan->IsmResultInfo();
    // Times count in days, so 1/86400 is one second. The file keeps the old stamp and no longer
    // matches.
    stamp->Setup(stamp->DateTimeOfCalc() + 1.0 / 86400, stamp->FirstDateTime());
    EXPECT_FALSE(serializer.LoadFromFile(t.Name));
    // A refused load doesn't leave the old state standing: the stamp and the histories are
    // cleared.
    EXPECT_TRUE(stamp->IsEmpty());
    EXPECT_TRUE(t.Walker->History().IsEmpty());
}

TEST(TXMLIsmSerilizer, SkipsBadPersonsAndRejectsHistoriesWithBadIndexes)
{
    TIsmResultFixture t;
    // The stamp has to equal the TimeStamp written in the file below, or the load would be refused
    // before any person is looked at.
    t.F.Plan->IsmResultInfo()->Setup(DateTimeFromQDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))), 0);
    QFile file(t.Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first person has no index and the second names 9 in a plan of two, so both are skipped.
    // The walker's item points at point 5 of a path of two, which rejects its whole history.
    file.write(R"(<PersonList TimeStamp="2024-05-06T07:08:09Z">
        <Person/>
        <Person Index="9" State="1"/>
        <Person Index="0" State="2"><PointList><HPoint X="1" Y="1"/><HPoint X="2" Y="1" T="1"/></PointList>
          <ItemList><HItem PointIndex="5"/></ItemList></Person>
        <Person Index="1" State="7"><PointList><HPoint X="50" Y="50"/></PointList>
          <ItemList><HItem PointIndex="0" GhostPerson="44"/></ItemList></Person>
      </PersonList>)");
    file.close();
    TXMLIsmSerilizer serializer(t.F.Plan.get());
    // Bad entries are dealt with one person at a time and don't make the load fail.
    ASSERT_TRUE(serializer.LoadFromFile(t.Name));
    EXPECT_TRUE(t.Walker->History().IsEmpty());
    EXPECT_EQ(t.Walker->State(), psStoped);
    ASSERT_EQ(t.Idle->History().size(), 1);
    // An unknown ghost person costs only the reference, not the history. The stored state 7 is not
    // taken over either and reads as psMoving.
    EXPECT_EQ(t.Idle->History()[0].GhostPerson, nullptr);
    EXPECT_EQ(t.Idle->State(), psMoving);
}

TEST(TXMLIsmSerilizer, StoredPathLoadsAsStoredWithRepeatsAndTimes)
{
    // A person standing still repeats a point; the times are the calculation's own.
    TIsmResultFixture t;
    t.F.Plan->IsmResultInfo()->Setup(DateTimeFromQDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))), 0);
    QFile file(t.Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first two points share a place but not a time. Items refer to points by index, so
    // merging the pair would shift point 2 and leave the second item pointing past the end.
    file.write(R"(<PersonList TimeStamp="2024-05-06T07:08:09Z">
        <Person Index="0" State="1"><PointList><HPoint X="1" Y="1" T="0"/><HPoint X="1" Y="1" T="0.4"/>
          <HPoint X="5" Y="1" T="2.25"/></PointList>
          <ItemList><HItem PointIndex="1"/><HItem PointIndex="2" TeleportPointIndex="2"/></ItemList></Person>
      </PersonList>)");
    file.close();
    TXMLIsmSerilizer serializer(t.F.Plan.get());
    ASSERT_TRUE(serializer.LoadFromFile(t.Name));
    const TXqHistoryList &h = t.Walker->History();
    ASSERT_EQ(h.Points().size(), 3);
    EXPECT_EQ(h.Points()[1].X, 1);
    // The time is taken from the file as it stands, not worked out again from the distance, which
    // is zero here.
    EXPECT_EQ(h.Points()[1].T, 0.4);
    EXPECT_EQ(h.Points()[2].T, 2.25);
    ASSERT_EQ(h.size(), 2);
    // Index 2 is the last of three points and so still a valid teleport target.
    EXPECT_EQ(h[1].TeleportPointIndex, 2);
}
