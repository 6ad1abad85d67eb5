// The tables of the industrial report on a small assessment: three rooms, two scenarios, two
// groups with two and one posts, results written straight into the records.
#include "test_GeneralReportBuilderFixture.h"

#include "base/u_BackgroundRun.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "risk/CalcPromRisks.h"
#include "risk/uRClasses.h"

#include <pugixml.hpp>

#include <numeric>

namespace {

// Fills a record whose fields differ from one another and move with ABase, so a cell that shows
// the wrong field or the wrong record fails its comparison. For a base of 0.011, D is 0.111, Pep
// 0.211, Pe 0.311 and Qd 3.5e-5 * 1.011. Pdv stays 0.001 for any base and so cannot tell two
// records apart.
TPromRisk RiTestRisk(double ABase)
{
    TPromRisk r;
    r.D = ABase + 0.1;
    r.Pep = ABase + 0.2;
    r.Pdv = 0.001;
    r.Pe = ABase + 0.3;
    r.Q = 2.5e-4 * (ABase + 1);
    r.Qd = 3.5e-5 * (ABase + 1);
    r.P = 4.5e-6 * (ABase + 1);
    r.R = 5.5e-7 * (ABase + 1);
    return r;
}

} // namespace

// Holds one small assessment that each test starts from afresh, and the means to run a single
// insertion of the builder on it. The constructor writes the results straight into the rooms, the
// groups and the groups' stays in rooms, so the expected cells follow from RiTestRisk and no
// calculation runs. Build then makes a template of a few paragraphs, lets the builder generate
// with the given body and opens the written report for the test to read.
class TReportIndustrialTest : public TReportBuilderTest {
protected:
    // The order matters: the plan's rooms come first, then the scenarios, then SyncData, which has
    // to run before the scenarios and rooms of the assessment are addressed by index. Results are
    // written last, into the records that exist by then.
    TReportIndustrialTest()
    {
        TGraphicXQ &plan = *Project->BaseModel()->Ovindra();
        TFloor *floor = plan.FloorList()->GetItem(0);
        // The scale gives ten plan units a length of 5, half a unit of length for each. A room
        // outline of 60 by 50 plan units thus measures 30 by 25, and the tables have an area to
        // print.
        floor->Scale()->AddPoint(QPoint(0, 0));
        floor->Scale()->AddPoint(QPoint(10, 0));
        floor->Scale()->SetLength(5);
        floor->Scale()->Update();
        // The third room gets 0, which is no purpose: the frequency tables print "-" for it. The
        // other two have different purposes.
        const int categories[3] = {1, 3, 0};
        for (int i = 0; i < 3; ++i) {
            auto fresh = std::make_unique<TGraphicRoom>(0);
            fresh->SetName(QStringLiteral("Цех %1").arg(i + 1));
            // The rooms stand in a row and share their walls: x runs from 0 to 60, from 60 to 120
            // and from 120 to 180.
            fresh->Bounds = QPolygon(
                {QPoint(i * 60, 0), QPoint(i * 60 + 60, 0), QPoint(i * 60 + 60, 50), QPoint(i * 60, 50)});
            fresh->Height = 3;
            fresh->QualityId = categories[i];
            // Ownership passes to the plan here and leaves the unique_ptr empty, so the steps
            // below work through the pointer that Add returns.
            TGraphicRoom *room = plan.Rooms.Add(std::move(fresh));
            plan.SetupParent(room);
            // The ID is the link between this room and its copies in the scenarios: RiSetFire
            // finds a scenario's copy by it.
            room->SetID(plan.Mapping()->Add(room, 0));
        }
        AddScenarios(2);
        Gp->SyncData(true);
        // This class makes the project an industrial one, for which IsPromRisks is true; with
        // bcF1_3 it is false and the building's derivation refuses to run.
        Gp->SetZdanieClass(bcF5_1);
        Gp->ScenarioList().GetItem(0)->SetName(QStringLiteral("Сценарий А"));
        Gp->ScenarioList().GetItem(1)->SetName(QStringLiteral("Сценарий Б"));
        // Two posts and one post cover both ways a group is labelled: several tables show the
        // first under its own name, "Группа 1", and the second under the name of its only post,
        // "Должность 2.1".
        const int posts[2] = {2, 1};
        for (int g = 0; g < 2; ++g) {
            TGroup *group = Gp->GroupList().Add();
            group->Name = QStringLiteral("Группа %1").arg(g + 1);
            group->HoursInDay = 8;
            group->DaysInYear = 250;
            // The whole record is assigned before the probability of presence, since the
            // assignment would overwrite it. The groups get 0.25 and 0.75, the values that the
            // individual risk table of way 3 reads.
            group->PromRisk = RiTestRisk(g);
            group->PromRisk.q_ProbabilityOfPresence = 0.25 + g * 0.5;
            for (int p = 0; p < posts[g]; ++p) {
                TPost *post = group->PostList().Add();
                post->Name = QStringLiteral("Должность %1.%2").arg(g + 1).arg(p + 1);
                post->Amount = 2 + p;
            }
        }
        // Group 1 works in rooms 1 and 2; group 2 is in no room.
        for (int i = 0; i < 3; ++i) {
            // The list is emptied first, so that after the loop the index in RiskList equals the
            // index of the scenario. Room 3 in scenario 2 has the base 0.02 + 0.001, hence D
            // 0.121, Pep 0.221 and Pe 0.321.
            TRoomR *room = Room(i);
            room->ClearRisks();
            for (int k = 0; k < 2; ++k)
                room->RiskList().append(RiTestRisk(i * 0.01 + k * 0.001));
            // The three records of a room lie 0.002 and 0.003 apart, enough to tell them from one
            // another at six places: D of the first room is 0.1 in PromRisk, 0.102 in PromRisk1
            // and 0.103 in PromRisk2.
            room->PromRisk = RiTestRisk(i * 0.01);
            room->PromRisk1 = RiTestRisk(i * 0.01 + 0.002);
            room->PromRisk2 = RiTestRisk(i * 0.01 + 0.003);
            if (i < 2) {
                // The stay is looked up by the group and not by an index. Its probability has more
                // digits than four places can show, which lets a test see whether a table rounds
                // it: 0.00123456 in room 1 and 0.00133456 in room 2.
                TGroupInRoom *g = room->SelfGroups().GetItem(Group(0));
                g->HoursInDay = 4;
                g->PromRisk.q_ProbabilityOfPresence = 0.00123456 + i * 0.0001;
            }
        }
    }

    // The pointer belongs to the project's list, here as in Group below; an index counts from 0,
    // while the names and the table rows count from 1.
    TRoomR *Room(int AIndex) { return Gp->RoomList().GetItem(AIndex); }
    TGroup *Group(int AIndex) { return Gp->GroupList().Items(AIndex); }
    QString ScenarioName(int AIndex) { return Gp->ScenarioList().GetItem(AIndex)->Name(); }

    // The report of the body on a template of the paragraphs; null when the run failed.
    std::unique_ptr<TWordReport> Build(const QStringList &AParas,
                                       std::function<void(TTestReportBuilder &)> ABody, bool AConvert = true)
    {
        // The template has to be in place before Generate reads it, under the name the builder
        // itself asks for. The body may hold references to a test's locals: each Build replaces
        // the stored one before it generates.
        Template(Builder->GetTemplateName(), GrbDocx::Paras(AParas));
        Builder->Body = std::move(ABody);
        TRunControl run;
        Builder->Generate(run);
        // A progress of 100 is the sign of a finished run. Any other value fails the test with the
        // run's own message and returns null, so callers assert the pointer before they use it.
        const int last = run.Progress().Iteration;
        EXPECT_EQ(last, 100) << run.Progress().Text.toStdString();
        if (last != 100)
            return nullptr;
        // The conversion checks that the finished file can be read by another program. Tests that
        // pass false for AConvert look at the text and the tables alone and skip this step.
        if (AConvert)
            ExpectConvertsToPdf(Builder->ReportFileName);
        return TWordReport::Create(Builder->ReportFileName);
    }

    // The row of a merged-over cell is still addressed; its text is then empty.
    static bool RiMergedDown(const QString &AXml, int ACount)
    {
        return AXml.count(QStringLiteral("<w:vMerge/>")) +
                   AXml.count(QStringLiteral("<w:vMerge w:val=\"continue\"/>")) ==
               ACount;
    }
};

TEST_F(TReportIndustrialTest, FixtureIsIndustrialWithThreeRooms)
{
    // The other tests rely on these counts for their row numbers. The name must not be empty
    // either: the cells below a merge read as empty text, and a comparison with an empty room name
    // would prove nothing.
    ASSERT_TRUE(Gp->IsPromRisks());
    ASSERT_EQ(Gp->RoomList().Count(), 3);
    ASSERT_EQ(Gp->ScenarioList().Count(), 2);
    EXPECT_FALSE(Room(0)->NameFloorName().isEmpty());
}

namespace {

// Way 0 is one scenario per room; ways 1 and 2 the most dangerous scenario, with and without the
// persons' hours in rooms.
void RiSetWay(TGeneralProject &AProject, TCalcWayPromRisk AWay)
{
    // The way is not stored but follows from two settings: way 1 from the calculation type alone
    // in this helper, ways 2 and 3 from the same type told apart by the persons' hours. The
    // closing assertion checks that the project arrives at the way asked for; when it fails, it
    // leaves this helper but not the calling test.
    TPromZdanie &z = AProject.PromZdanie();
    z.CalcType = AWay == cwCalcWay1 ? ctpr1_RoomCountEqualScenarioCount : ctpr2_Metoda34;
    z.chkHaveInfoAboutPersonInRoom = AWay != cwCalcWay3;
    ASSERT_EQ(AProject.CalcWayPromRisk(), AWay);
}

QString RiRound(double AValue, int APlaces)
{
    // Rounds first, then prints without trailing zeros, as the tables do: 0.00123456 to 4 places
    // leaves 0.0012, and 0.25 stays 0.25 and is not padded to 0.2500.
    return FormatFloat(QStringLiteral("0.####################"), RoundTo(AValue, APlaces));
}

int RiVMerges(const QString &AFileName)
{
    // Counts the cells that take part in vertical merges, both the starting cell and those that
    // continue it: a merge over two rows counts 2, not 1. The search text is left open at its end,
    // so it meets the element with or without a value.
    return int(GrbDocx::PartText(AFileName, "word/document.xml").count("<w:vMerge"));
}

// Whether the cell (row, place in the row, both from 1) of the first body table continues a
// vertical merge from the cell above it.
bool RiContinuesMerge(const QString &AFileName, int ARow, int ACell)
{
    // Cells are counted as elements of the row, so one that spans several columns counts once. A
    // row or cell past the end gives a null node, whose children are null too, and the answer is
    // then false.
    const QByteArray xml = GrbDocx::PartText(AFileName, "word/document.xml");
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return false;
    pugi::xml_node row = doc.document_element().child("w:body").child("w:tbl").child("w:tr");
    for (int r = 1; row && r < ARow; ++r)
        row = row.next_sibling("w:tr");
    pugi::xml_node cell = row.child("w:tc");
    for (int c = 1; cell && c < ACell; ++c)
        cell = cell.next_sibling("w:tc");
    const pugi::xml_node merge = cell.child("w:tcPr").child("w:vMerge");
    // WordprocessingML writes a continued merge either with the value "continue" or with no value
    // at all. Comparing with "restart" alone takes both forms as continued.
    return merge && QByteArray(merge.attribute("w:val").value()) != "restart";
}

} // namespace

TEST_F(TReportIndustrialTest, PostTableMergesTheGroupOverItsPosts)
{
    std::unique_ptr<TWordReport> doc = Build(
        {QStringLiteral("До"), QStringLiteral("{X}"), QStringLiteral("После")}, [](TTestReportBuilder &B) {
            // The insertion works at the current place of the document, so the mark has to be
            // located first. The bodies of the {Var_...} tables need no such step.
            B.Word()->Locate(QStringLiteral("{X}"), true);
            B.InsertGroupPostTable();
        });
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->TablesCount(), 1);
    TWordTable t = doc->Table(1);
    // A heading row and a row for each post: 1 + 2 + 1.
    ASSERT_EQ(t.Rows(), 4);
    const QString cells[4][2] = {{"Группа", "Должность"},
                                 {"Группа 1", "Должность 1.1"},
                                 {"", "Должность 1.2"},
                                 {"Группа 2", "Должность 2.1"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(t.CellText(r + 1, c + 1), cells[r][c]) << r << c;
    // One merge: rows 2 and 3 of column 1.
    EXPECT_EQ(RiVMerges(Builder->ReportFileName), 2);
    // A cell under a merge still belongs to its row: row 3 has two cells although the first of
    // them shows nothing.
    EXPECT_EQ(t.CellsInRow(3), 2);
}

TEST_F(TReportIndustrialTest, PostTableOnlyForMoreThanOneGroup)
{
    // Group 2 remains, with its one post. The insertion then adds no table, although it is called
    // at a located mark just as in the test above.
    Gp->DeleteGroup(0);
    ASSERT_TRUE(Gp->GroupList().IsSingle());
    std::unique_ptr<TWordReport> doc = Build({QStringLiteral("{X}")}, [](TTestReportBuilder &B) {
        B.Word()->Locate(QStringLiteral("{X}"), true);
        B.InsertGroupPostTable();
    });
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->TablesCount(), 0);
}

TEST_F(TReportIndustrialTest, RoomFireFrequencyTable)
{
    // Starts as false, so that the true expected below can only come from the insertion.
    bool result = false;
    std::unique_ptr<TWordReport> doc =
        Build({QStringLiteral("До"), QStringLiteral("{Var_RoomFireFrequencyTable}")},
              [&](TTestReportBuilder &B) { result = B.InsertRoomFireFrequencyTable(); });
    ASSERT_TRUE(doc);
    EXPECT_TRUE(result);
    ASSERT_EQ(doc->TablesCount(), 1);
    TWordTable t = doc->Table(1);
    // A heading row and the three rooms: room i, counted from 0, stands in row i + 2. The checks
    // below take the first room, which has a purpose, and the third, which has none.
    ASSERT_EQ(t.Rows(), 4);
    ASSERT_EQ(t.Columns(), 4);
    EXPECT_EQ(t.CellText(1, 4), QStringLiteral("Частота возникновения пожара"));
    EXPECT_EQ(t.CellText(2, 1), Room(0)->NameFloorName());
    EXPECT_EQ(t.CellText(2, 3), RiRound(Room(0)->Square(), 2));
    // The frequency is compared by its power of ten alone, which shows that it was set in exponent
    // form, raised exponent included.
    EXPECT_TRUE(t.CellText(2, 4).contains(QStringLiteral("·10"))) << t.CellText(2, 4).toStdString();
    // No purpose: "-" for its name and its frequency.
    EXPECT_EQ(t.CellText(4, 2), QStringLiteral("-"));
    EXPECT_EQ(t.CellText(4, 4), QStringLiteral("-"));
    EXPECT_FALSE(doc->StoryText().contains(u'{'));
}

TEST_F(TReportIndustrialTest, RoomFireFrequencyTableOnlyForFrequencyFromRooms)
{
    for (TFireFrequency source : {ffForSquareMore1000_1, ffIndustrialAndWarehouse_2}) {
        SCOPED_TRACE(int(source));
        Gp->PromZdanie().rgFireFrequency = source;
        // Starts as true, the opposite of the expected answer, so a body that never ran would fail
        // the test.
        bool result = true;
        std::unique_ptr<TWordReport> doc = Build(
            {QStringLiteral("До"), QStringLiteral("{Var_RoomFireFrequencyTable}"), QStringLiteral("После")},
            [&](TTestReportBuilder &B) { result = B.InsertRoomFireFrequencyTable(); }, false);
        ASSERT_TRUE(doc);
        EXPECT_FALSE(result);
        EXPECT_EQ(doc->TablesCount(), 0);
        // The whole paragraph of the mark goes. If only its text were removed, an empty paragraph
        // would remain and the story would read "До\r\rПосле\r".
        EXPECT_EQ(doc->StoryText(), QStringLiteral("До\rПосле\r"));
    }
    // Without the mark: false and nothing changed.
    Gp->PromZdanie().rgFireFrequency = ffFromManual_0;
    bool result = true;
    std::unique_ptr<TWordReport> doc = Build(
        {QStringLiteral("До")}, [&](TTestReportBuilder &B) { result = B.InsertRoomFireFrequencyTable(); },
        false);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(result);
    EXPECT_EQ(doc->StoryText(), QStringLiteral("До\r"));
}

TEST_F(TReportIndustrialTest, GroupInRoomHoursTable)
{
    std::unique_ptr<TWordReport> doc =
        Build({QStringLiteral("{Var_GroupInRoomHours}"), QStringLiteral("После")},
              [](TTestReportBuilder &B) { B.InsertGroupInRoomHoursTable(); });
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->TablesCount(), 1);
    TWordTable t = doc->Table(1);
    // A heading row, two rows for group 1 in its two rooms and one row for group 2, which has no
    // room.
    ASSERT_EQ(t.Rows(), 4);
    EXPECT_EQ(t.CellText(2, 1), QStringLiteral("Группа 1"));
    EXPECT_EQ(t.CellText(2, 2), Room(0)->Name());
    EXPECT_EQ(t.CellText(3, 2), Room(1)->Name());
    EXPECT_EQ(t.CellText(2, 3), QStringLiteral("4"));
    // The expected value is worked out by the group for the 4 hours of the stay. It is not the
    // 0.00123456 that the fixture wrote into the stay's record.
    EXPECT_EQ(t.CellText(2, 4), RiRound(Group(0)->q_ProbabilityOfPresence(4), 4));
    // The group of one post shows the post; it works in no room.
    EXPECT_EQ(t.CellText(4, 1), QStringLiteral("Должность 2.1"));
    EXPECT_EQ(t.CellText(4, 2), QString());
    // The cell of group 1 is merged over its two rooms; the single row of group 2 has no merge.
    EXPECT_EQ(RiVMerges(Builder->ReportFileName), 2);

    // Without the persons' hours the paragraph goes.
    RiSetWay(*Gp, cwCalcWay3);
    doc = Build(
        {QStringLiteral("{Var_GroupInRoomHours}"), QStringLiteral("После")},
        [](TTestReportBuilder &B) { B.InsertGroupInRoomHoursTable(); }, false);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->TablesCount(), 0);
    EXPECT_EQ(doc->StoryText(), QStringLiteral("После\r"));
}

TEST_F(TReportIndustrialTest, PivotTableOfWayOneNotesAFrequencyHeldElsewhere)
{
    RiSetWay(*Gp, cwCalcWay1);
    // The index counts scenarios from 0: the frequency of room 2 in its second scenario is held
    // already by the first one. That record stands in row 5, after the heading, two rows of room 1
    // and the first row of room 2.
    Room(1)->RiskList()[1].QContainsInScenarioIdx = 0;
    Room(0)->RiskList()[1].Qd = 7.5e-5; // the two scenarios of room 1 tell their rows apart
    std::unique_ptr<TWordReport> doc = Build({QStringLiteral("{Var_PivotRiskTable3}")},
                                             [](TTestReportBuilder &B) { B.InsertPivotRiskTable(); });
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->TablesCount(), 1);
    TWordTable t = doc->Table(1);
    // A heading row and two scenarios for each of three rooms, 1 + 3 * 2.
    ASSERT_EQ(t.Rows(), 7);
    EXPECT_EQ(t.CellText(2, 1), Room(0)->NameFloorName());
    EXPECT_EQ(t.CellText(3, 1), QString());
    EXPECT_EQ(t.CellText(2, 2), ScenarioName(0));
    EXPECT_EQ(t.CellText(3, 2), ScenarioName(1));
    // The cell keeps its frequency and adds the note after it, with the name of the scenario that
    // holds it.
    const QString note = t.CellText(5, 3);
    EXPECT_TRUE(note.contains(QStringLiteral("·10"))) << note.toStdString();
    EXPECT_TRUE(note.endsWith(QStringLiteral("уже учтена в сценарии \"") + ScenarioName(0) + u'"'))
        << note.toStdString();
    // Only the record that refers to another scenario carries the note; the five other rows must
    // be free of it.
    for (int r = 2; r <= 7; ++r)
        if (r != 5) {
            EXPECT_FALSE(t.CellText(r, 3).contains(QStringLiteral("учтена"))) << r;
        }
    // Columns 1 and 5 of each room's two rows; each scenario keeps its own conditional probability.
    EXPECT_EQ(RiVMerges(Builder->ReportFileName), 12);
    // The count of 12 alone would not tell which columns are merged, so row 3, the second row of
    // room 1, is checked cell by cell.
    for (const int c : {1, 5})
        EXPECT_TRUE(RiContinuesMerge(Builder->ReportFileName, 3, c)) << c;
    for (const int c : {2, 3, 4})
        EXPECT_FALSE(RiContinuesMerge(Builder->ReportFileName, 3, c)) << c;
    // These are the values of Qd, 3.5e-5 from the fixture and 7.5e-5 set above; they show that
    // column 4 was not merged over the two scenarios.
    EXPECT_TRUE(t.CellText(2, 4).startsWith(QStringLiteral("3,5"))) << t.CellText(2, 4).toStdString();
    EXPECT_TRUE(t.CellText(3, 4).startsWith(QStringLiteral("7,5"))) << t.CellText(3, 4).toStdString();
    EXPECT_TRUE(t.CellText(2, 5).contains(QStringLiteral("·10"))) << t.CellText(2, 5).toStdString();
    // The note follows the raised exponent but is not raised itself.
    const QByteArray xml = GrbDocx::PartText(Builder->ReportFileName, "word/document.xml");
    // The part is read as bytes, so the Cyrillic text of the note has to be searched for in UTF-8.
    const qsizetype at = xml.indexOf(QStringLiteral(" (При расчете").toUtf8());
    ASSERT_GT(at, 0);
    // Finds the start of the run that holds the note. A run opens with or without attributes, and
    // the two exact forms keep the search from stopping at "<w:rPr". The later of the two
    // positions is the nearest; a form that does not occur gives -1 and loses.
    const qsizetype run = std::max(xml.lastIndexOf("<w:r>", at), xml.lastIndexOf("<w:r ", at));
    // The piece from the run's start to the note holds the run's properties, where a raised
    // position would be written.
    EXPECT_FALSE(xml.mid(run, at - run).contains("superscript")) << xml.mid(run, at - run).toStdString();
}

TEST_F(TReportIndustrialTest, PivotTableOfWaysTwoAndThreeListsTheComponentRecords)
{
    for (TCalcWayPromRisk way : {cwCalcWay2, cwCalcWay3}) {
        SCOPED_TRACE(int(way));
        RiSetWay(*Gp, way);
        // The two values stand on either side of a limit: the component with a Q of -1 gets no
        // row, the one with 0 keeps its row and prints "0". Room 1 thus has two rows instead of
        // three.
        Room(0)->PromRisk1.Q = -1;
        Room(0)->PromRisk2.Q = 0;
        std::unique_ptr<TWordReport> doc = Build({QStringLiteral("{Var_PivotRiskTable3}")},
                                                 [](TTestReportBuilder &B) { B.InsertPivotRiskTable(); });
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->TablesCount(), 1);
        TWordTable t = doc->Table(1);
        // Room 1 takes two rows, the others three.
        ASSERT_EQ(t.Rows(), 1 + 2 + 3 + 3);
        EXPECT_EQ(t.CellText(2, 1), Room(0)->NameFloorName());
        // The rows of a room follow the order PromRisk1, PromRisk2, PromRisk. Room 1 starts with
        // the second, D 0.103, and then shows 0.1; room 2 shows all three in rows 4 to 6, with
        // 0.112, 0.113 and 0.11.
        EXPECT_EQ(t.CellText(2, 3), RiRound(Room(0)->PromRisk2.D, 6));
        EXPECT_EQ(t.CellText(2, 4), QStringLiteral("0"));
        EXPECT_EQ(t.CellText(3, 3), RiRound(Room(0)->PromRisk.D, 6));
        EXPECT_EQ(t.CellText(4, 1), Room(1)->NameFloorName());
        EXPECT_EQ(t.CellText(4, 2), RiRound(Room(1)->PromRisk.Pe, 6));
        EXPECT_EQ(t.CellText(4, 3), RiRound(Room(1)->PromRisk1.D, 6));
        EXPECT_EQ(t.CellText(5, 3), RiRound(Room(1)->PromRisk2.D, 6));
        EXPECT_EQ(t.CellText(6, 3), RiRound(Room(1)->PromRisk.D, 6));
        EXPECT_TRUE(t.CellText(6, 5).contains(QStringLiteral("·10")));
        EXPECT_TRUE(t.CellText(4, 6).contains(QStringLiteral("·10")));
        // The total of a room stands in the first of its rows; the merged cells below it are
        // empty.
        EXPECT_EQ(t.CellText(5, 6), QString());
        // Columns 1, 2 and 6 of the three rooms.
        EXPECT_EQ(RiVMerges(Builder->ReportFileName), 3 * (2 + 3 + 3));
    }
}

TEST_F(TReportIndustrialTest, IndividualRiskTableByWay)
{
    struct TCase {
        TCalcWayPromRisk Way;
        int Rows;
        QString Q; // column 4 (way 1, 2) or 2 (way 3) of the first group's row
    };
    // Way 1 has no expected text because its column keeps the digits and is checked by its
    // beginning. The values of the two others come from different records: 0.00123456 is the stay
    // of group 1 in room 1, 0.25 the presence of the group as a whole.
    const TCase cases[] = {
        {cwCalcWay1, 3, QString()},
        {cwCalcWay2, 3, RiRound(0.00123456, 4)},
        {cwCalcWay3, 3, RiRound(0.25, 4)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Way));
        RiSetWay(*Gp, c.Way);
        std::unique_ptr<TWordReport> doc = Build({QStringLiteral("{Var_PromRiskIndivTable}")},
                                                 [](TTestReportBuilder &B) { B.InsertPromRiskIndivTable(); });
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->TablesCount(), 1);
        TWordTable t = doc->Table(1);
        // The count is 3 for all the ways but not for the same reason: ways 1 and 2 list the two
        // rooms of group 1 under the heading, way 3 lists the two groups.
        ASSERT_EQ(t.Rows(), c.Rows);
        EXPECT_EQ(t.CellText(2, 1), QStringLiteral("Группа 1"));
        if (c.Way == cwCalcWay3) {
            // Every group has a row, also the one in no room.
            EXPECT_EQ(t.Columns(), 4);
            EXPECT_EQ(t.CellText(3, 1), QStringLiteral("Должность 2.1"));
            EXPECT_EQ(t.CellText(2, 2), c.Q);
            EXPECT_TRUE(t.CellText(2, 3).contains(QStringLiteral("·10")));
            // Column 3 is merged over both groups, so the second group's cell is empty and the
            // table has two merge cells in all.
            EXPECT_EQ(t.CellText(3, 3), QString());
            EXPECT_TRUE(t.CellText(3, 4).contains(QStringLiteral("·10")));
            EXPECT_EQ(t.CellVerticalAlignment(1, 1), TWordVAlign::Center);
            EXPECT_EQ(RiVMerges(Builder->ReportFileName), 2);
            continue;
        }
        EXPECT_EQ(t.Columns(), 5);
        // The group in no room has no row: only the two rooms of group 1.
        EXPECT_EQ(t.CellText(2, 2), Room(0)->NameFloorName());
        EXPECT_EQ(t.CellText(3, 2), Room(1)->NameFloorName());
        EXPECT_EQ(t.CellText(3, 1), QString());
        EXPECT_TRUE(t.CellText(2, 5).contains(QStringLiteral("·10")));
        // Way 1 keeps the digits of q, way 2 rounds it to 4 places.
        if (c.Q.isEmpty())
            EXPECT_TRUE(t.CellText(2, 4).startsWith(QStringLiteral("0,001234")))
                << t.CellText(2, 4).toStdString();
        else
            EXPECT_EQ(t.CellText(2, 4), c.Q);
        // Two merges over the two room rows, the group's own cell being one of them, give 4 cells.
        EXPECT_EQ(RiVMerges(Builder->ReportFileName), 4);
    }
}

TEST_F(TReportIndustrialTest, RiskTableByScenarioOfWayOneMakesOneTablePerScenario)
{
    RiSetWay(*Gp, cwCalcWay1);
    std::unique_ptr<TWordReport> doc =
        Build({QStringLiteral("До"), QStringLiteral("{Var_RiskTableByScenario3}"), QStringLiteral("После")},
              [](TTestReportBuilder &B) { B.InsertRiskTableByScenario(); });
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->TablesCount(), 2);
    const QString story = doc->StoryText();
    EXPECT_FALSE(story.contains(u'{'));
    // Each table follows a paragraph with the name of its scenario, and the first name comes
    // directly after the text before the mark.
    EXPECT_TRUE(story.startsWith(QStringLiteral("До\r") + ScenarioName(0) + u'\r')) << story.toStdString();
    EXPECT_LT(story.indexOf(ScenarioName(1)), story.indexOf(QStringLiteral("После")));
    for (int k = 0; k < 2; ++k) {
        TWordTable t = doc->Table(k + 1);
        ASSERT_EQ(t.Rows(), 4);
        ASSERT_EQ(t.Columns(), 6);
        // Row 4 is the third room, and table k + 1 takes the record of scenario k: D is 0.12 in
        // the first table and 0.121 in the second. A table filled from the other scenario's
        // records would fail here.
        const TPromRisk &r = Room(2)->RiskList()[k];
        EXPECT_EQ(t.CellText(4, 2), RiRound(r.D, 6));
        EXPECT_EQ(t.CellText(4, 3), RiRound(r.Pep, 4));
        EXPECT_EQ(t.CellText(4, 5), RiRound(r.Pe, 6));
        EXPECT_TRUE(t.CellText(4, 6).contains(QStringLiteral("·10")));
    }
}

TEST_F(TReportIndustrialTest, TablesWithoutTheirMarkLeaveTheDocumentAlone)
{
    using TBody = std::function<void(TTestReportBuilder &)>;
    // Each insertion is paired with a way under which it makes a table when its mark is present,
    // so the absent mark alone keeps the document unchanged. The table by scenario stands here
    // twice, since way 1 makes a table per scenario and way 2 a single one.
    const std::pair<TCalcWayPromRisk, TBody> cases[] = {
        {cwCalcWay1, [](TTestReportBuilder &B) { B.InsertRiskTableByScenario(); }},
        {cwCalcWay2, [](TTestReportBuilder &B) { B.InsertRiskTableByScenario(); }},
        {cwCalcWay3, [](TTestReportBuilder &B) { B.InsertPromRiskIndivTable(); }},
        {cwCalcWay1, [](TTestReportBuilder &B) { B.InsertPivotRiskTable(); }},
        {cwCalcWay1, [](TTestReportBuilder &B) { B.InsertGroupInRoomHoursTable(); }},
    };
    int i = 0;
    for (const auto &[way, body] : cases) {
        SCOPED_TRACE(i++);
        // The project lives through the whole loop, so the way is set again for each case.
        RiSetWay(*Gp, way);
        std::unique_ptr<TWordReport> doc =
            Build({QStringLiteral("Начало"), QStringLiteral("Конец")}, body, false);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->TablesCount(), 0);
        EXPECT_EQ(doc->StoryText(), QStringLiteral("Начало\rКонец\r"));
    }
}

// ---- texts ------------------------------------------------------------------------------------

TEST_F(TReportIndustrialTest, GroupAndScenarioTextCountsPersons)
{
    // 1, 2, 5 and 21 persons; the second group's post gets 21.
    Group(0)->PostList().Items(0)->Amount = 1;
    // Of the four counts only 2 changes the word, to "человека"; 1, 5 and 21 all read "человек".
    Group(0)->PostList().Items(1)->Amount = 2;
    TPost *post = Group(0)->PostList().Add();
    post->Name = QStringLiteral("Должность 1.3");
    post->Amount = 5;
    Group(1)->PostList().Items(0)->Amount = 21;
    std::unique_ptr<TWordReport> doc =
        Build({QStringLiteral("{Var_GroupAndScenario}"), QStringLiteral("Конец")},
              [](TTestReportBuilder &B) { B.InsertGroupAndScenario(); });
    ASSERT_TRUE(doc);
    const QString story = doc->StoryText();
    // The end of paragraph is part of each expected line, so nothing may follow the text in its
    // paragraph.
    for (const char *line : {"Группа 1\r", "Должность 1.1 (1 человек)\r", "Должность 1.2 (2 человека)\r",
                             "Должность 1.3 (5 человек)\r", "Группа 2\r", "Должность 2.1 (21 человек)\r"})
        EXPECT_TRUE(story.contains(QString::fromUtf8(line))) << line << "\n" << story.toStdString();
    EXPECT_FALSE(story.contains(u'{'));
    EXPECT_TRUE(story.endsWith(QStringLiteral("Конец\r")));

    // A single group lists its posts without its name.
    Gp->DeleteGroup(0);
    // Group 2 is the one left, still with its 21 persons. The text is built anew on a template of
    // its own, as the first run used up the mark.
    doc = Build(
        {QStringLiteral("{Var_GroupAndScenario}")}, [](TTestReportBuilder &B) { B.InsertGroupAndScenario(); },
        false);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->StoryText().contains(QStringLiteral("Группа 2"))) << doc->StoryText().toStdString();
    EXPECT_TRUE(doc->StoryText().contains(QStringLiteral("Должность 2.1 (21 человек)")));
}

TEST_F(TReportIndustrialTest, PostListIsFollowedByThePostTable)
{
    std::unique_ptr<TWordReport> doc = Build({QStringLiteral("{Var_PostList}"), QStringLiteral("Конец")},
                                             [](TTestReportBuilder &B) { B.InsertPostList(); });
    ASSERT_TRUE(doc);
    const QString story = doc->StoryText();
    // The hours and days are those the fixture gave the group, and the probability is the group's
    // for its whole working day, unlike the table of hours in rooms, which asks for it by the
    // hours of a stay.
    EXPECT_TRUE(
        story.startsWith(QStringLiteral("Должность 1.1 (2 человек) - не более 8 часов в день, не более 250 "
                                        "дней в году. Вероятность присутствия - ") +
                         RiRound(Group(0)->q_ProbabilityOfPresence(), 4) + QStringLiteral(". ")))
        << story.toStdString();
    ASSERT_EQ(doc->TablesCount(), 1);
    EXPECT_EQ(doc->Table(1).Rows(), 4);
    // In the story's text a table cell ends with the character \a, so its first occurrence marks
    // the table. The last post must be listed before it.
    EXPECT_LT(story.indexOf(QStringLiteral("Должность 2.1 (")), story.indexOf(u'\a'));
    EXPECT_FALSE(story.contains(u'{'));
}

TEST_F(TReportIndustrialTest, IndividualRiskPerPostAndQCalc)
{
    RiSetWay(*Gp, cwCalcWay1);
    std::unique_ptr<TWordReport> doc = Build(
        {QStringLiteral("{Var_IndivRiskForPost}"), QStringLiteral("{Var_QCalc}"), QStringLiteral("Конец")},
        [](TTestReportBuilder &B) {
            B.InsertIndivRiskForPost();
            B.InsertQCalc();
        });
    ASSERT_TRUE(doc);
    const QString story = doc->StoryText();
    EXPECT_TRUE(story.contains(
        QStringLiteral("\tИндивидуальный пожарный риск для должности \"Должность 1.2\" равен ")))
        << story.toStdString();
    // One sentence for each post and not for each group: 2 + 1.
    EXPECT_EQ(story.count(QStringLiteral("Индивидуальный пожарный риск")), 3);
    // Way 1 has no derivation of the frequency: its paragraph goes.
    EXPECT_FALSE(story.contains(QStringLiteral("QCalc")));
    EXPECT_TRUE(story.endsWith(QStringLiteral("\rКонец\r")));
}

TEST_F(TReportIndustrialTest, UserTextCannotBreakTheRtf)
{
    // Braces and backslashes are the syntax of RTF. Left as they are, "{\b}" would be read as a
    // group with a control word and vanish, and "\par" would end the paragraph; the name must come
    // back letter for letter.
    Group(0)->PostList().Items(0)->Name = QStringLiteral("Оператор {\\b} \\par");
    std::unique_ptr<TWordReport> doc = Build({QStringLiteral("{Var_IndivRiskForPost}")},
                                             [](TTestReportBuilder &B) { B.InsertIndivRiskForPost(); });
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->StoryText().contains(QStringLiteral("\"Оператор {\\b} \\par\"")))
        << doc->StoryText().toStdString();
}

namespace {

// The fire of the scenario in its copy of the risk room's plan room.
void RiSetFire(TGeneralProject &AProject, int AScenario, TRoomR *ARoom)
{
    // The scenario has its own model with its own copy of the plan, so the room is looked up there
    // by the ID it shares with the room of the assessment. An object that is missing or is no room
    // gives null and stops at the assertion.
    TFireModel *model = AProject.ScenarioList().GetItem(AScenario)->FireModel();
    auto *room = dynamic_cast<TGraphicRoom *>(model->SelfObject(ARoom->GetRoom()->ID()));
    ASSERT_NE(room, nullptr);
    // The fire is recorded in two places, as a flag of the room and as the fire room of the plan,
    // and both are set together.
    room->SetFire(true);
    model->Ovindra()->SetFireRoom(room);
}

} // namespace

TEST_F(TReportIndustrialTest, RiskTableByScenarioOfWaysTwoAndThreeListsTheCalculatingScenarios)
{
    for (TCalcWayPromRisk way : {cwCalcWay2, cwCalcWay3}) {
        SCOPED_TRACE(int(way));
        RiSetWay(*Gp, way);
        std::unique_ptr<TWordReport> doc = Build(
            {QStringLiteral("До"), QStringLiteral("{Var_RiskTableByScenario3}"), QStringLiteral("После")},
            [](TTestReportBuilder &B) { B.InsertRiskTableByScenario(); });
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->TablesCount(), 1);
        TWordTable t = doc->Table(1);
        // Five columns here against six in way 1: the scenario's name has moved from a paragraph
        // above the table into a column.
        ASSERT_EQ(t.Columns(), 5);
        // Every room in both scenarios: two rows each, the room cell merged over them.
        ASSERT_EQ(t.Rows(), 1 + 3 * 2);
        EXPECT_EQ(t.CellText(1, 5), QStringLiteral("Вероятность эвакуации Pэ"));
        EXPECT_EQ(t.CellText(2, 1), Room(0)->NameFloorName());
        EXPECT_EQ(t.CellText(3, 1), QString());
        EXPECT_EQ(t.CellText(4, 1), Room(1)->NameFloorName());
        EXPECT_EQ(t.CellText(2, 2), ScenarioName(0));
        EXPECT_EQ(t.CellText(3, 2), ScenarioName(1));
        // Row 5 is the second room in the second scenario, after the heading, two rows of room 1
        // and one of its own. Its base is 0.011, so Pep is 0.211; this table gives Pep six places,
        // while way 1 gives it four.
        const TPromRisk &r = Room(1)->RiskList()[1];
        EXPECT_EQ(t.CellText(5, 3), RiRound(r.Pep, 6));
        EXPECT_EQ(t.CellText(5, 4), RiRound(r.Pdv, 4));
        EXPECT_EQ(t.CellText(5, 5), RiRound(r.Pe, 6));
        EXPECT_EQ(RiVMerges(Builder->ReportFileName), 3 * 2);
        EXPECT_FALSE(doc->StoryText().contains(u'{'));
    }
    // A scenario that calculates no room adds no rows, and a room of one row is not merged.
    Gp->ScenarioList().GetItem(1)->FireModel()->Ovindra()->SetInCalcFloor(0, false);
    // The project still stands at way 3, the last one of the loop. The second scenario no longer
    // counts the floor that holds the rooms, so one row per room is left.
    std::unique_ptr<TWordReport> doc = Build({QStringLiteral("{Var_RiskTableByScenario3}")},
                                             [](TTestReportBuilder &B) { B.InsertRiskTableByScenario(); });
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->TablesCount(), 1);
    ASSERT_EQ(doc->Table(1).Rows(), 1 + 3);
    // Row 3 is now the second room; with two scenarios it was the second row of the first.
    EXPECT_EQ(doc->Table(1).CellText(3, 1), Room(1)->NameFloorName());
    EXPECT_EQ(doc->Table(1).CellText(3, 2), ScenarioName(0));
    EXPECT_EQ(RiVMerges(Builder->ReportFileName), 0);
}

TEST_F(TReportIndustrialTest, ScenarioFireFrequencyTableListsScenariosWithAFireRoom)
{
    // The old text must not survive an answer of false: the method empties the string even when it
    // has no table to give.
    QString rtf = QStringLiteral("старое");
    EXPECT_FALSE(Builder->ScenarioFireFrequencyTableRtf(rtf));
    EXPECT_TRUE(rtf.isEmpty());

    // Scenario 1 burns in a room with a purpose; scenario 2 has no fire room yet.
    RiSetFire(*Gp, 0, Room(0));
    ASSERT_TRUE(Builder->ScenarioFireFrequencyTableRtf(rtf));
    // Each row of the table closes with this control word, so 2 means the heading and the one
    // scenario that has a fire room.
    EXPECT_EQ(rtf.count(QStringLiteral("\\row}")), 2) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains(ScenarioName(1)));

    // Scenario 2 burns in the room without a purpose: no frequency.
    RiSetFire(*Gp, 1, Room(2));
    ASSERT_TRUE(Builder->ScenarioFireFrequencyTableRtf(rtf));
    std::unique_ptr<TWordReport> doc =
        Build({QStringLiteral("{Var_ScenarioFireFrequencyTable}"), QStringLiteral("После")},
              [&rtf](TTestReportBuilder &B) {
                  // The method under test only returns RTF, so the body puts it in place of the
                  // mark. The string is held by reference and outlives the run.
                  B.Word()->ReplaceRtfText(QStringLiteral("{Var_ScenarioFireFrequencyTable}"), rtf, true);
              });
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->TablesCount(), 1);
    TWordTable t = doc->Table(1);
    ASSERT_EQ(t.Rows(), 3);
    ASSERT_EQ(t.Columns(), 5);
    EXPECT_EQ(t.CellText(1, 2), QStringLiteral("Помещение очага пожара"));
    EXPECT_EQ(t.CellText(2, 1), ScenarioName(0));
    EXPECT_EQ(t.CellText(2, 2), Room(0)->NameFloorName());
    EXPECT_EQ(t.CellText(2, 4), RiRound(Room(0)->Square(), 2));
    // The frequency in exponent form, which writes a value of this size plainly.
    const QString frequency = FloatToRtfSci(Room(0)->QualityValue());
    // The cell is compared with this string directly, which works only while it holds no RTF
    // control words, as the raised exponent of a smaller value would bring.
    ASSERT_FALSE(frequency.contains(u'\\')) << frequency.toStdString();
    EXPECT_EQ(t.CellText(2, 5), frequency);
    EXPECT_EQ(t.CellText(3, 1), ScenarioName(1));
    EXPECT_EQ(t.CellText(3, 2), Room(2)->NameFloorName());
    EXPECT_EQ(t.CellText(3, 5), QStringLiteral("-"));
}

TEST_F(TReportIndustrialTest, BuildingRiskDerivationOnlyForTheIndustrialMethod)
{
    RiSetWay(*Gp, cwCalcWay2);
    const QString derivation = Gp->PromZdanie().CommonBuildingRtfFull();
    // If there were no derivation, the check of the story's length below could not be met.
    ASSERT_FALSE(derivation.isEmpty());
    std::unique_ptr<TWordReport> doc =
        Build({QStringLiteral("До"), QStringLiteral("{Var_PromRisksBuildingCalc}"), QStringLiteral("После")},
              [](TTestReportBuilder &B) { B.InsertPromRisksBuildingCalc(); });
    ASSERT_TRUE(doc);
    const QString story = doc->StoryText();
    EXPECT_FALSE(story.contains(QStringLiteral("PromRisksBuildingCalc")));
    EXPECT_TRUE(story.startsWith(QStringLiteral("До\r")));
    EXPECT_TRUE(story.endsWith(QStringLiteral("После\r")));
    // The margin of 20 characters over the two framing paragraphs shows that real text took the
    // place of the mark, without tying the test to its wording.
    EXPECT_GT(story.size(), QStringLiteral("До\rПосле\r").size() + 20) << story.toStdString();

    Gp->SetZdanieClass(bcF1_3);
    ASSERT_FALSE(Gp->IsPromRisks());
    // Called on the builder directly and not as the body of a run, so that the exception itself
    // reaches the check.
    EXPECT_THROW(Builder->InsertPromRisksBuildingCalc(), EQvAssertion);
}

TEST_F(TReportIndustrialTest, RoomAndScenarioTextLeavesOutScenariosWithoutDanger)
{
    // The fires are crossed: scenario 1 burns in room 2 and scenario 2 in room 1. A text that
    // paired scenarios with rooms by their index would name the wrong room.
    RiSetFire(*Gp, 0, Room(1));
    RiSetFire(*Gp, 1, Room(0));
    TScenario *first = Gp->ScenarioList().GetItem(0);
    first->FireDangerOther = QStringLiteral("с большой пожарной нагрузкой");
    ASSERT_FALSE(first->GetFireDangerTextAsString().isEmpty());
    // The second scenario has a fire room but no danger text, so it is the lack of this text that
    // leaves it out.
    ASSERT_TRUE(Gp->ScenarioList().GetItem(1)->GetFireDangerTextAsString().isEmpty());
    std::unique_ptr<TWordReport> doc =
        Build({QStringLiteral("До"), QStringLiteral("{Var_RoomAndScenario}"), QStringLiteral("После")},
              [](TTestReportBuilder &B) { B.InsertRoomAndScenario(); });
    ASSERT_TRUE(doc);
    const QString line = ScenarioName(0) + QStringLiteral(" - пожар в помещении №") +
                         Room(1)->NameFloorName() + QStringLiteral(". ") +
                         first->GetFireDangerTextAsString() + u'.';
    // The comparison covers the whole story: the line is followed by one empty paragraph, and
    // nothing of the second scenario appears.
    EXPECT_EQ(doc->StoryText(), QStringLiteral("До\r") + line + QStringLiteral("\r\rПосле\r"));
}

// The scenario table's columns take the widths their numbers and header words need at the size the
// table is set in, its cells start at the cell's edge, and the text size is written on the cells.
TEST_F(TReportIndustrialTest, RiskTableColumnsHoldTheirWordsAndNumbers)
{
    RiSetWay(*Gp, cwCalcWay1);
    // The fixture's own probabilities are short, such as 0.31; a value with all six decimals is
    // the widest the column has to hold.
    Room(1)->RiskList()[0].Pe = 0.754784;
    std::unique_ptr<TWordReport> doc = Build({QStringLiteral("{Var_RiskTableByScenario3}")},
                                             [](TTestReportBuilder &B) { B.InsertRiskTableByScenario(); });
    ASSERT_TRUE(doc);
    const QByteArray xml = GrbDocx::PartText(Builder->ReportFileName, "word/document.xml");
    pugi::xml_document d;
    ASSERT_TRUE(d.load_buffer(xml.constData(), size_t(xml.size())));
    const pugi::xml_node tbl = d.document_element().child("w:body").child("w:tbl");
    ASSERT_TRUE(tbl);
    std::vector<int> widths;
    for (pugi::xml_node col : tbl.child("w:tblGrid").children("w:gridCol"))
        widths.push_back(col.attribute("w:w").as_int());
    ASSERT_EQ(widths.size(), 6u);
    // Six such headers do not fit at 12 pt: the table is set in 10 pt.
    const pugi::xml_node cellPara = tbl.child("w:tr").next_sibling("w:tr").child("w:tc").child("w:p");
    // The default of -1 makes a missing attribute fail: the zero indent has to be written on the
    // paragraph, not merely left out.
    EXPECT_EQ(cellPara.child("w:pPr").child("w:ind").attribute("w:firstLine").as_int(-1), 0);
    // Word gives text sizes in half-points, so 20 is 10 pt.
    EXPECT_EQ(cellPara.select_node(".//w:r/w:rPr/w:sz").node().attribute("w:val").as_int(), 20);
    // One wide word from the header of each column, in column order; the numbers below stand in
    // the same order.
    const char *words[] = {"Помещение", "противопожарной", "эвакуационным",
                           "аварийные", "Вероятность",     "вероятность"};
    const QString numbers[] = {Room(0)->NameFloorName(),   RiRound(Room(0)->RiskList()[0].D, 6),
                               QStringLiteral("0,0000"),   QStringLiteral("0,001"),
                               QStringLiteral("0,754784"), QStringLiteral("0,00·10-0")};
    for (int c = 0; c < 6; ++c) {
        // A room name may wrap between its words; a number never.
        int need = TGeneralReportBuilder::TextWidthEstimate(QString::fromUtf8(words[c]), 20, true);
        // The width needed is that of the widest single piece. Splitting at spaces lets a room's
        // name break between words, while a number has no space and is measured whole.
        for (const QString &word : numbers[c].split(u' '))
            need = std::max(need, TGeneralReportBuilder::TextWidthEstimate(word, 20, false));
        // The text has the column's width less the cell margins, so these are added to the need.
        EXPECT_GE(widths[size_t(c)], need + TGeneralReportBuilder::CellMargins) << words[c];
    }
    // The columns together fill the text width exactly, so a change that widens one has to take
    // the space from the others.
    EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), TGeneralReportBuilder::TemplateTextWidth);
    // Table 1 is the first scenario and row 3 the second room, the record given this value above.
    EXPECT_EQ(doc->Table(1).CellText(3, 5), QStringLiteral("0,754784"));
}
