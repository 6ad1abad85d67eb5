// Sections of the report on the floors, the rooms and the people of the building.
#include "test_GeneralReportBuilderFixture.h"

#include "base/u_BackgroundRun.h"
#include "fire/XqReport.h"
#include "flow/u_YV_Report.h"
#include "ism/IsmReport.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_YV_Hollant.h"
#include "risk/uRClasses.h"

#include <QImage>

// These tests drive the report builder over a fixture project and check the text, RTF tables and
// Word documents it makes about persons, rooms and floors. The first group works on scenarios
// alone: the builder keeps one evacuation report per scenario, so counts placed in that report are
// what its section methods read later. The second group adds a plan with rooms, which has to be
// complete before the scenarios take their copies of it. Its document tests put marks into a
// template, run the whole generation with a test body that replaces them, and read the saved file
// back.
TEST_F(TReportBuilderTest, EvacuationReportOfEachScenarioIsMadeOnce)
{
    AddScenarios(3);
    ASSERT_EQ(Gp->ScenarioList().Count(), 3);
    QList<TYVReportCommon *> made;
    for (int i = 0; i < 3; ++i) {
        made << Builder->GetYVReport(Gp->ScenarioList().GetItem(i));
        ASSERT_NE(made.back(), nullptr);
    }
    // The set drops equal pointers, so a size of 3 shows that no two scenarios share a report.
    EXPECT_EQ(QSet<TYVReportCommon *>(made.begin(), made.end()).size(), 3);
    // Three sections reading the people of every scenario.
    for (int pass = 0; pass < 3; ++pass) {
        QString text;
        // The outputs start from values the method must overwrite, which shows that it resets them
        // even when it returns false.
        bool m4 = true;
        int mgn = -1;
        EXPECT_FALSE(Builder->InsertPersonCount21(text, m4, mgn));
        EXPECT_TRUE(text.isEmpty());
        EXPECT_FALSE(m4);
        EXPECT_EQ(mgn, 0);
    }
    // The same reports, never made again.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Builder->GetYVReport(Gp->ScenarioList().GetItem(i)), made[i]);
}

TEST_F(TReportBuilderTest, ReportClassFollowsTheModelsFlowNetwork)
{
    AddScenarios(1);
    TScenario *s = Gp->ScenarioList().GetItem(0);
    ASSERT_TRUE(s->FireModel());
    TYVReportCommon *report = Builder->GetYVReport(s);
    // The expected class is chosen from the model itself, so the test holds whichever kind the
    // fixture creates: a model without a network must give TIsmReport, one with a network
    // TYVReport. The casts return null for the wrong class.
    if (s->FireModel()->HollantNil())
        EXPECT_NE(dynamic_cast<TIsmReport *>(report), nullptr);
    else
        EXPECT_NE(dynamic_cast<TYVReport *>(report), nullptr);
}

TEST_F(TReportBuilderTest, NoScenariosGiveNoPersonLines)
{
    // Leftover text, a raised flag and a non-zero count go in, so a builder that merely returned
    // early without clearing them would fail here.
    QString text = QStringLiteral("старый");
    bool m4 = true;
    int mgn = 7;
    EXPECT_FALSE(Builder->InsertPersonCount21(text, m4, mgn));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(m4);
    EXPECT_EQ(mgn, 0);
}

TEST_F(TReportBuilderTest, ScenarioNamesUseModelNumbersForDefaultNames)
{
    AddScenarios(3);
    TScenarioList &list = Gp->ScenarioList();
    ASSERT_EQ(list.Count(), 3);
    // Only the middle model loses its default name, so the expected text mixes numbers with a
    // name: 1, the name, 3.
    list.GetItem(1)->FireModel()->SetName(QStringLiteral("Пожар в холле"));
    EXPECT_EQ(Builder->ScenarioNamesText({list.GetItem(0), list.GetItem(1), list.GetItem(2)}),
              QStringLiteral("1, Пожар в холле, 3"));
    // Listed alone, the third scenario is still 3: the number comes from the model and not from
    // the position in the list passed in.
    EXPECT_EQ(Builder->ScenarioNamesText({list.GetItem(2)}), QStringLiteral("3"));
    EXPECT_EQ(Builder->ScenarioNamesText({}), QString());
}

namespace {

// Person counts put straight into a report, as its filling from the model would leave them.
struct TSectionsTestAccess : TYVReportCommon {
    using TYVReportCommon::FPersonCountInfo;
};

// Gives the report a new, empty count table and returns it for filling. The using-declaration in
// the derived struct makes the member's name accessible, while the member pointer still has the
// base class type, so it applies to any TYVReportCommon without a cast. The report owns the table.
TYvPersonCountInfo &SectionsCounts(TYVReportCommon *AReport)
{
    auto &info = AReport->*(&TSectionsTestAccess::FPersonCountInfo);
    // Assigning destroys the table the report held before, so a reference from an earlier call for
    // the same report must not be used afterwards.
    info = std::make_unique<TYvPersonCountInfo>();
    return *info;
}

} // namespace

TEST_F(TReportBuilderTest, MobilityGroupsTakeTheLargestCountOverScenarios)
{
    AddScenarios(2);
    TScenarioList &list = Gp->ScenarioList();
    ASSERT_EQ(list.Count(), 2);
    TYvPersonCountInfo &first = SectionsCounts(Builder->GetYVReport(list.GetItem(0)));
    // The third argument is the number of persons and the last one their group. The first scenario
    // thus has 3 persons of group 2 and 2 of group 4.
    first.Collect(0, 1, 3, 1.0, 2);
    first.Collect(0, 1, 2, 1.0, 4);
    first.Collect(0, 1, 9, 1.0, 25); // out of the table: skipped
    // Group 0 is accepted by the call but gets no line of its own: the text expected below
    // consists of groups 2 and 4 only.
    first.Collect(0, 1, 7, 1.0, 0);
    TYvPersonCountInfo &second = SectionsCounts(Builder->GetYVReport(list.GetItem(1)));
    // Five persons of group 2 here against three in the first scenario make the largest count 5.
    // Group 4 occurs only in the first scenario, so its largest count stays 2.
    second.Collect(0, 1, 5, 1.0, 2);

    QString text;
    bool m4 = false;
    int mgn = 0;
    ASSERT_TRUE(Builder->InsertPersonCount21(text, m4, mgn));
    EXPECT_TRUE(m4);
    // The total is that of the scenario with more such persons; the totals of the scenarios are
    // not added together.
    EXPECT_EQ(mgn, std::max(first.TotalMGN(), second.TotalMGN()));
    QString m2, m4Line;
    TYVReportCommon *last = Builder->GetYVReport(list.GetItem(1));
    // The expected lines are formatted by a report from the largest counts, 5 for group 2 and 2
    // for group 4. The final argument is true only for the last line, which closes the list.
    ASSERT_TRUE(last->SourcePersonCountMMGroupItem(2, 5, m2, false));
    ASSERT_TRUE(last->SourcePersonCountMMGroupItem(4, 2, m4Line, true));
    EXPECT_EQ(text, m2 + m4Line);
    EXPECT_TRUE(text.endsWith(QStringLiteral(".\\par}"))) << text.toStdString();
    // The counts 5 and 2 also cover two Russian plural forms of the word for persons.
    EXPECT_TRUE(text.contains(QStringLiteral(" 5 человек"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" 2 человека"))) << text.toStdString();
}

// ---- floors and rooms ------------------------------------------------------------------------------

// Four floors with one or two rooms each and three scenarios over copies of the plan.
class TReportFloorsTest : public TReportBuilderTest {
protected:
    // Builds the plan first and the scenarios last, since each scenario works on its own copy of
    // the plan. The loop starts at 1 because the plan already has one floor, which gives four in
    // all.
    TReportFloorsTest()
    {
        TGraphicXQ &plan = *Project->BaseModel()->Ovindra();
        for (int f = 1; f < 4; ++f)
            plan.AddFloor();
        // Ten pixels stand for a length of 5, so one pixel is 0.5 m. A room of 60 by 50 pixels is
        // then 30 by 25 m, which is the area of 750 the table tests expect.
        TScale *scale = plan.FloorList()->GetItem(0)->Scale();
        scale->AddPoint(QPoint(0, 0));
        scale->AddPoint(QPoint(10, 0));
        scale->SetLength(5);
        scale->Update();
        // Floors are counted from 0 here, so room 201 lies on floor index 1. Only the first floor
        // has two rooms, 101 and 102.
        const std::pair<const char *, int> rooms[] = {
            {"101", 0}, {"102", 0}, {"201", 1}, {"301", 2}, {"401", 3}};
        // The offset grows across floors too, so no two rooms cover the same area: 101 spans 0 to
        // 60, 102 spans 60 to 120 and 201 starts at 120.
        int x = 0;
        for (const auto &[name, floor] : rooms) {
            auto fresh = std::make_unique<TGraphicRoom>(floor);
            fresh->SetName(QString::fromUtf8(name));
            fresh->Bounds = QPolygon({QPoint(x, 0), QPoint(x + 60, 0), QPoint(x + 60, 50), QPoint(x, 50)});
            fresh->Height = 3;
            fresh->QualityId = 1;
            // The plan takes ownership here, so the steps below go through the returned pointer
            // and no longer through the moved one.
            TGraphicRoom *room = plan.Rooms.Add(std::move(fresh));
            plan.SetupParent(room);
            // This ID ties everything together: person counts are stored under it, and the
            // scenario's copy of the room is looked up by it.
            room->SetID(plan.Mapping()->Add(room, 0));
            x += 60;
        }
        AddScenarios(3);
        Gp->SyncData(true);
    }

    TScenario *Scenario(int AIndex) { return Gp->ScenarioList().GetItem(AIndex); }
    TRoomR *RiskRoom(const QString &AName) { return Gp->RoomList().FindByName(AName); }
    // Expects the name to be on the plan, as the lookup result is used without a check. After a
    // rename the new name has to be passed.
    quint32 RoomId(const QString &AName) { return RiskRoom(AName)->GetRoom()->ID(); }
    // The scenario's own copy of a plan room.
    TGraphicRoom *ScenarioRoom(int AScenario, const QString &AName)
    {
        // The ID of the plan's room is resolved inside the scenario's model, so changes made
        // through the result stay within that scenario.
        return dynamic_cast<TGraphicRoom *>(Scenario(AScenario)->FireModel()->SelfObject(RoomId(AName)));
    }
    // Puts a named point in the middle of the scenario's copy of the room and registers it in that
    // copy's mapping. For room 101 the position is (30, 25). Other scenarios do not get the point.
    void AddPoint(int AScenario, const QString &ARoom)
    {
        TGraphicXQ &plan = *Scenario(AScenario)->FireModel()->Ovindra();
        TGraphicRoom *room = ScenarioRoom(AScenario, ARoom);
        auto fresh = std::make_unique<TCalcPoint>(room->Floor());
        fresh->SetName(QStringLiteral("Т") + ARoom);
        fresh->SetParent(room);
        TCalcPoint *point = room->CalcPointList()->Add(std::move(fresh));
        point->SetPos(room->Bounds.boundingRect().center());
        point->SetID(plan.Mapping()->Add(point, 0));
    }

    // The report of a body on a template of the paragraphs; null when the run failed.
    std::unique_ptr<TWordReport> Build(const QStringList &AParas,
                                       std::function<void(TTestReportBuilder &)> ABody)
    {
        // The template has to exist under the builder's own name for it, and the body has to be
        // set, before the generation starts.
        Template(Builder->GetTemplateName(), GrbDocx::Paras(AParas));
        Builder->Body = std::move(ABody);
        TRunControl run;
        Builder->Generate(run);
        const int last = run.Progress().Iteration;
        // An iteration of 100 marks a finished run; otherwise the progress text is printed as the
        // reason. EXPECT is used because the fatal ASSERT macros work only in functions returning
        // void.
        EXPECT_EQ(last, 100) << run.Progress().Text.toStdString();
        // Null is returned instead of opening a file that may not be complete; callers stop on it
        // with ASSERT_TRUE(doc).
        if (last != 100)
            return nullptr;
        ExpectConvertsToPdf(Builder->ReportFileName);
        return TWordReport::Create(Builder->ReportFileName);
    }
    int VMerges() const
    {
        // The tag is matched without its end, so both the cell that starts a vertical merge and
        // the cells that continue it are counted. The file read is the one from the latest Build.
        return int(GrbDocx::PartText(Builder->ReportFileName, "word/document.xml").count("<w:vMerge"));
    }
};

TEST_F(TReportFloorsTest, RoomTableGroupsScenariosThatSeeTheSamePersons)
{
    // Room 101: three persons of group 1 in every scenario. Room 102: two persons in scenarios 1
    // and 3, none in scenario 2.
    for (int k = 0; k < 3; ++k) {
        TYvPersonCountInfo &info = SectionsCounts(Builder->GetYVReport(Scenario(k)));
        info.Collect(0, RoomId(QStringLiteral("101")), 3, 1.5, 1);
        // Index 1 is scenario 2. Leaving room 102 out there is what splits its scenarios into the
        // groups "1, 3" and "2".
        if (k != 1)
            info.Collect(0, RoomId(QStringLiteral("102")), 2, 0.5, 1);
        // Persons on the second floor are added so that a table for floor 0 can be shown to leave
        // them out.
        info.Collect(1, RoomId(QStringLiteral("201")), 7, 0.5, 1);
    }
    QString rtf;
    // A null scenario asks for the table over all scenarios, and the last flag adds the person
    // columns.
    ASSERT_TRUE(Builder->RoomTableRtf(rtf, 0, nullptr, false, true));
    QString same, two;
    // The expected cell text comes from the report itself, so the checks below test the grouping
    // and not the wording.
    Builder->GetYVReport(Scenario(0))->SourcePersonCountRoomItem(RoomId(QStringLiteral("101")), same);
    Builder->GetYVReport(Scenario(0))->SourcePersonCountRoomItem(RoomId(QStringLiteral("102")), two);
    ASSERT_FALSE(same.isEmpty());
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\pard\\qc\\fs20 101\\cell 750\\cell 3\\cell 1, 2, 3\\cell ") +
                             same + QStringLiteral("\\cell }")))
        << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\pard\\qc\\fs20 102\\cell 750\\cell 3\\cell 1, 3\\cell ") +
                             two + QStringLiteral("\\cell }")))
        << rtf.toStdString();
    // The second row of room 102 leaves name, area and height empty, as they are merged with the
    // row above; a dash stands for no persons.
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\pard\\qc\\fs20\\cell\\cell\\cell 2\\cell -\\cell }")))
        << rtf.toStdString();
    EXPECT_FALSE(rtf.contains(QStringLiteral("201"))) << "another floor";

    std::unique_ptr<TWordReport> doc =
        Build({QStringLiteral("До"), QStringLiteral("{Var_Rooms}"), QStringLiteral("После")},
              [&rtf](TTestReportBuilder &B) {
                  B.Word()->ReplaceRtfText(QStringLiteral("{Var_Rooms}"), rtf, true);
              });
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->TablesCount(), 1);
    TWordTable t = doc->Table(1);
    // Two header rows, one row for room 101 and two for room 102 make 5. Tables, rows and columns
    // are counted from 1, so the data begins at row 3.
    ASSERT_EQ(t.Rows(), 2 + 1 + 2);
    EXPECT_EQ(t.CellText(1, 4), QStringLiteral("Количество людей, принятых в расчете"));
    EXPECT_EQ(t.CellText(2, 4), QStringLiteral("Сценарий"));
    EXPECT_EQ(t.CellText(3, 1), QStringLiteral("101"));
    EXPECT_EQ(t.CellText(3, 4), QStringLiteral("1, 2, 3"));
    EXPECT_TRUE(t.CellText(3, 5).startsWith(QStringLiteral("3 - "))) << t.CellText(3, 5).toStdString();
    EXPECT_EQ(t.CellText(4, 1), QStringLiteral("102"));
    EXPECT_EQ(t.CellText(4, 4), QStringLiteral("1, 3"));
    EXPECT_EQ(t.CellText(5, 1), QString());
    EXPECT_EQ(t.CellText(5, 4), QStringLiteral("2"));
    EXPECT_EQ(t.CellText(5, 5), QStringLiteral("-"));
    // The first three columns run down over the two header rows and over room 102's rows; room
    // 101 has one row and no merge.
    EXPECT_EQ(VMerges(), 3 * 2 + 3 * 2);
}

TEST_F(TReportFloorsTest, RoomNamesWithRtfMarksReachTheTableAsTyped)
{
    // Braces and the backslash are control characters in RTF. Unescaped, they would change the
    // structure of the table instead of showing up in the name.
    const QString odd = QStringLiteral("Склад {A}\\1");
    RiskRoom(QStringLiteral("101"))->GetRoom()->SetName(odd);
    // The risk list has to find the room by its new name, since the table is built after the
    // rename.
    ASSERT_EQ(Gp->RoomList().FindByName(odd), RiskRoom(odd));
    for (const bool persons : {false, true}) {
        SCOPED_TRACE(persons);
        QString rtf;
        ASSERT_TRUE(Builder->RoomTableRtf(rtf, 0, nullptr, false, persons));
        std::unique_ptr<TWordReport> doc =
            Build({QStringLiteral("{Var_Rooms}"), QStringLiteral("После")}, [&rtf](TTestReportBuilder &B) {
                B.Word()->ReplaceRtfText(QStringLiteral("{Var_Rooms}"), rtf, true);
            });
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->TablesCount(), 1);
        const TWordTable t = doc->Table(1);
        // The person columns bring a second header row, so the first room stands in row 3 with
        // them and in row 2 without.
        const int first = persons ? 3 : 2;
        EXPECT_EQ(t.CellText(first, 1), odd);
        EXPECT_EQ(t.CellText(first, 2), QStringLiteral("750"));
        EXPECT_EQ(t.CellText(first + 1, 1), QStringLiteral("102"));
    }
}

TEST_F(TReportFloorsTest, EvacuationReportOfTheProgramCountsPeopleByRoomAndDrawsTheNetworkOnItsBackground)
{
    // Entrances of 4 and 9 persons in rooms 101 and 102 of the first scenario's network, one of 6
    // outside every room.
    TFireModel *model = Scenario(0)->FireModel();
    ASSERT_FALSE(model->HollantNil());
    THollant &net = *model->Hollant();
    // Adds an entrance node directly to the network. Its position decides which room the persons
    // count for, and H is their number.
    const auto entrance = [&net](int AX, int AY, int AH) {
        TNode n;
        n.Init();
        n._type = ntEnter;
        n.etag = 1;
        n.X = AX;
        n.Y = AY;
        n.H = AH;
        n.Plch = 0.125;
        n.number = DefaultNodeNumber();
        n.Route.Create();
        n.EnterSet.Create();
        net.Node.push_back(std::move(n));
    };
    // With rooms spanning 0 to 60 and 60 to 120 across and 0 to 50 down, (20, 25) falls in 101 and
    // (90, 30) in 102, while (400, 300) is outside both.
    entrance(20, 25, 4);
    entrance(90, 30, 9);
    entrance(400, 300, 6);
    TYVReportCommon *report = Builder->GetYVReport(Scenario(0));
    ASSERT_NE(dynamic_cast<TYVReport *>(report), nullptr);
    const struct {
        const char *Room;
        const char *Persons;
    } rooms[] = {{"101", "4 - "}, {"102", "9 - "}};
    for (const auto &r : rooms) {
        SCOPED_TRACE(r.Room);
        QString text;
        report->SourcePersonCountRoomItem(RoomId(QString::fromUtf8(r.Room)), text);
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(r.Persons))) << text.toStdString();
    }
    QString outside;
    // Room ID 0 stands for persons who are in no room.
    report->SourcePersonCountRoomItem(0, outside);
    EXPECT_TRUE(outside.startsWith(QStringLiteral("6 - "))) << outside.toStdString();
    // The total includes those outside the rooms: 4 + 9 + 6 = 19.
    EXPECT_EQ(report->PersonCountTotal(), 19);

    // The scheme of the floor: the background picture under the network, cut to the network with
    // a margin of 15 pixels; the rooms of the fire plan are not drawn.
    const QColor paper(200, 230, 255);
    QImage background(500, 400, QImage::Format_RGB32);
    background.fill(paper);
    model->BackImages()->SetImage(0, background);
    QList<QImage> pictures;
    // The callback gets the pictures floor by floor with the floor counted from 0. Keeping only
    // those of floor 0 lets the size check show that this floor has exactly one picture.
    YvForEachNetworkFloorPicture(report->FireModel(), [&pictures](int AFloor, const QImage &APicture) {
        if (AFloor == 0)
            pictures << APicture;
    });
    ASSERT_EQ(pictures.size(), 1);
    const QImage &scheme = pictures[0];
    const QRect network = net.CalcExportRect(1);
    ASSERT_FALSE(network.isEmpty());
    // The margin of 15 lies on both sides, so width and height each grow by 30.
    EXPECT_EQ(scheme.size(), network.size() + QSize(30, 30));
    // Turns plan coordinates into picture pixels: the left edge of the network lands on pixel 15,
    // just after the margin.
    const auto at = [&](int AX, int AY) {
        return scheme.pixelColor(AX - network.x() + 15, AY - network.y() + 15);
    };
    // Plan points inside the cut: the wall of room 101 at its bottom edge, open floor far from
    // every room and node.
    const struct {
        const char *What;
        QPoint Plan;
    } plain[] = {{"wall of room 101", QPoint(45, 50)},
                 {"wall of room 102", QPoint(110, 50)},
                 {"open floor", QPoint(250, 180)}};
    for (const auto &p : plain) {
        SCOPED_TRACE(p.What);
        // A point outside the network's rectangle would make the colour check below meaningless,
        // or even fall outside the picture.
        ASSERT_TRUE(network.contains(p.Plan));
        // A drawn wall would replace the background colour at the bottom edges of the rooms, y =
        // 50.
        EXPECT_EQ(at(p.Plan.x(), p.Plan.y()), paper);
    }
    // The nodes are drawn over the background.
    EXPECT_NE(at(90, 30), paper);
}

TEST_F(TReportFloorsTest, RoomTableOfAScenarioListsItsCalculatedRooms)
{
    // The mark is set on the room of the risk list, and the table of the scenario must show it as
    // "Да" for 102 and "Нет" for 101.
    RiskRoom(QStringLiteral("102"))->IsHall = true;
    QString rtf;
    ASSERT_TRUE(Builder->RoomTableRtf(rtf, 0, Scenario(0), true, false));
    EXPECT_TRUE(rtf.contains(QStringLiteral("Высота, м\\cell Зальное\\cell }"))) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QStringLiteral("101\\cell 750\\cell 3\\cell Нет\\cell }"))) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QStringLiteral("102\\cell 750\\cell 3\\cell Да\\cell }"))) << rtf.toStdString();
    // This RTF control word opens a vertically merged cell, which only the table with persons
    // needs.
    EXPECT_FALSE(rtf.contains(QStringLiteral("\\clvmgf"))) << "no persons, no merges";
    EXPECT_FALSE(rtf.contains(QStringLiteral("Сценарий")));

    // A floor the scenario does not calculate has no rooms; nor has a floor without rooms.
    Scenario(0)->FireModel()->Ovindra()->SetInCalcFloor(0, false);
    ASSERT_FALSE(ScenarioRoom(0, QStringLiteral("101"))->IsInCalc());
    // The string still holds the table from the first call, so finding it empty afterwards shows
    // that a failed call clears it.
    EXPECT_FALSE(Builder->RoomTableRtf(rtf, 0, Scenario(0), true, false));
    EXPECT_TRUE(rtf.isEmpty());
    // Floor 0 was switched off in the first scenario's plan only; the second scenario still lists
    // its rooms.
    EXPECT_TRUE(Builder->RoomTableRtf(rtf, 0, Scenario(1), false, false));
    // Floor index 7 is beyond the four floors and gives false like a floor without rooms.
    EXPECT_FALSE(Builder->RoomTableRtf(rtf, 7, nullptr, false, false));
}

TEST_F(TReportFloorsTest, SchemaPicturesLeaveOutFloorsWithoutPointsOrFire)
{
    // Floor 1: a point; floor 2: the fire room; floor 3: a point, but not calculated; floor 4:
    // nothing.
    AddPoint(0, QStringLiteral("101"));
    AddPoint(0, QStringLiteral("301"));
    TGraphicXQ &plan = *Scenario(0)->FireModel()->Ovindra();
    TGraphicRoom *fire = ScenarioRoom(0, QStringLiteral("201"));
    // The fire is recorded twice, as a mark on the room and as the fire room of the plan.
    fire->SetFire(true);
    plan.SetFireRoom(fire);
    // Index 2 is the third floor. Its point in room 301 would otherwise earn it a picture.
    plan.SetInCalcFloor(2, false);
    TFloorList &floors = *Project->FloorList();
    ASSERT_EQ(floors.Count(), 4);

    bool found = false;
    std::unique_ptr<TWordReport> doc =
        Build({QStringLiteral("До"), QStringLiteral("{Var_SchemaPictureXq3}"), QStringLiteral("После")},
              [&](TTestReportBuilder &B) { found = B.InsertSchemaPictures(Scenario(0), true); });
    ASSERT_TRUE(doc);
    EXPECT_TRUE(found);
    const QString story = doc->StoryText();
    EXPECT_FALSE(story.contains(u'{')) << story.toStdString();
    // A paragraph ends with a carriage return in the story text, so the search finds the floor
    // name only at the end of a paragraph. A missing name gives -1, which the comparisons below
    // reject.
    const qsizetype first = story.indexOf(floors.GetFloorName(0) + u'\r');
    const qsizetype second = story.indexOf(floors.GetFloorName(1) + u'\r');
    EXPECT_GT(first, 0) << story.toStdString();
    EXPECT_GT(second, first) << story.toStdString();
    EXPECT_FALSE(story.contains(floors.GetFloorName(2))) << story.toStdString();
    EXPECT_FALSE(story.contains(floors.GetFloorName(3))) << story.toStdString();
    // A room table under each plan, with the floor's rooms only.
    EXPECT_EQ(story.count(QStringLiteral("Помещения, включенные в область расчета:")), 2);
    ASSERT_GE(doc->TablesCount(), 2);
    // Row 1 is the header, as this table has no person columns, so rooms 101 and 102 follow in
    // rows 2 and 3.
    EXPECT_EQ(doc->Table(1).CellText(2, 1), QStringLiteral("101"));
    EXPECT_EQ(doc->Table(1).CellText(3, 1), QStringLiteral("102"));
    EXPECT_GT(story.indexOf(QStringLiteral("После")), second);

    // Without tables only the names and plans; without the mark false.
    doc = Build({QStringLiteral("{Var_SchemaPictureXq3}")},
                [&](TTestReportBuilder &B) { found = B.InsertSchemaPictures(Scenario(0), false); });
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->TablesCount(), 0);
    EXPECT_FALSE(doc->StoryText().contains(QStringLiteral("Помещения, включенные")));
    doc = Build({QStringLiteral("Текст")},
                [&](TTestReportBuilder &B) { found = B.InsertSchemaPictures(Scenario(0), true); });
    ASSERT_TRUE(doc);
    EXPECT_FALSE(found);
    // A template without the mark must come out unchanged, with nothing added at its end.
    EXPECT_EQ(doc->StoryText(), QStringLiteral("Текст\r"));
}

TEST_F(TReportFloorsTest, BlockPicturesFollowOneAnother)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (const char *name : {"первый.png", "второй.png"}) {
        const QString file = Dir.filePath(QString::fromUtf8(name));
        // The picture files are written before their paths go into the list, as the report embeds
        // them from disk.
        ASSERT_TRUE(image.save(file));
        Gp->FullModelList().Add(file);
    }
    ASSERT_EQ(Gp->FullModelList().Count(), 2);
    std::unique_ptr<TWordReport> doc = Build(
        {QStringLiteral("До"), QStringLiteral("{Var_RoomProemSizeRtf}"), QStringLiteral("После")},
        [this](TTestReportBuilder &B) {
            // Each picture goes in ahead of the mark and leaves it in place for the next one,
            // which keeps the list order. The mark is replaced only after the loop; done earlier,
            // the later pictures would have no place to go.
            for (const auto &block : Gp->FullModelList())
                B.InsertBlockPicture(block.get());
            B.Word()->ReplaceText(QStringLiteral("{Var_RoomProemSizeRtf}"), QStringLiteral("Конец блоков"));
        });
    ASSERT_TRUE(doc);
    const QString story = doc->StoryText();
    const qsizetype first = story.indexOf(QStringLiteral("первый.png"));
    const qsizetype second = story.indexOf(QStringLiteral("второй.png"));
    const qsizetype end = story.indexOf(QStringLiteral("Конец блоков"));
    EXPECT_GT(first, 0) << story.toStdString();
    EXPECT_GT(second, first) << story.toStdString();
    EXPECT_GT(end, second) << story.toStdString();
    // One occurrence shows that inserting the pictures did not duplicate the mark.
    EXPECT_EQ(story.count(QStringLiteral("Конец блоков")), 1);
    EXPECT_FALSE(story.contains(u'{')) << story.toStdString();
    // The template declares no drawing prefixes; the pictures bring them.
    const QByteArray xml = GrbDocx::PartText(Builder->ReportFileName, "word/document.xml");
    EXPECT_EQ(xml.count("<w:drawing"), 2);
    // Only the part before the body is searched, because the prefixes have to be declared on the
    // enclosing element to cover all drawings. XML that uses undeclared prefixes breaks the
    // namespace rules.
    for (const char *prefix : {"xmlns:wp=", "xmlns:a=", "xmlns:pic="})
        EXPECT_TRUE(xml.left(xml.indexOf("<w:body")).contains(prefix)) << prefix;
}

TEST_F(TReportFloorsTest, ZoneReportWithoutResultsIsEmpty)
{
    ASSERT_TRUE(Scenario(0)->XqResultInfo.IsEmpty());
    std::unique_ptr<TWordReport> doc =
        Build({QStringLiteral("До {Var_ZoneReport3} после")},
              [this](TTestReportBuilder &B) { B.InsertZoneReport(Scenario(0)); });
    ASSERT_TRUE(doc);
    // Only the mark disappears, so the spaces on both sides of it remain and stand next to each
    // other.
    EXPECT_EQ(doc->StoryText(), QStringLiteral("До  после\r"));

    // Results said to exist but no result file: empty as well, and the project's options do not
    // keep pointing at the scenario's rooms.
    Scenario(0)->XqResultInfo.Setup();
    ASSERT_FALSE(Scenario(0)->XqResultInfo.IsEmpty());
    doc = Build({QStringLiteral("До {Var_ZoneReport3} после")},
                [this](TTestReportBuilder &B) { B.InsertZoneReport(Scenario(0)); });
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->StoryText(), QStringLiteral("До  после\r"));
    // The options belong to the project and are shared by its scenarios, so the pointer has to be
    // reset on the path without a file too. Left set, it would carry one scenario's rooms into
    // later reports.
    EXPECT_EQ(Gp->XqReportParams().RoomsNotInReport, nullptr);
}
