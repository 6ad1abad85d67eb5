// The assessment file: a full round trip, older and hand-written files, the lookup rules, and
// damaged or hostile files that must neither crash nor touch the open assessment.
#include "GeneralProjectFixture.h"

#include "base/xml/u_XmlDocument.h"
#include "fire/XqReport.h"
#include "flow/u_YV_Report.h"
#include "risk/CalcPromRisks.h"
#include "risk/uGReportSerializer.h"

#include <QDir>
#include <QRegularExpression>

#include <pugixml.hpp>

namespace {

// Reports an unopened file with EXPECT and not ASSERT, since ASSERT_* needs a function that
// returns void. The test goes on after such a failure and compares an empty array.
QByteArray ReadAll(const QString &AFileName)
{
    QFile file(AFileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << AFileName.toStdString();
    return file.readAll();
}

// Hands over an owned document because pugi::xml_document cannot be copied and the scenario
// setters take the pointer over. Text that fails to parse is reported here, and whatever document
// resulted is still returned.
std::unique_ptr<pugi::xml_document> CmrepDoc(const char *AText)
{
    auto doc = std::make_unique<pugi::xml_document>();
    EXPECT_TRUE(doc->load_string(AText));
    return doc;
}

} // namespace

// Fixture for saving and reading the assessment. FillAssessment() changes Gp(), a test saves it,
// and Reload() reads the file into a second assessment over the same Project. Both then refer to
// the same models and plan rooms, so their bindings can be compared by pointer.
class TCmrepTest : public TAssessTest {
protected:
    // Builds a path without creating the "Report" folder. WriteFile() creates it for prepared
    // files; where a test saves first, SaveToFile() has to do so.
    QString File(const QString &AName) const { return Dir.filePath(QStringLiteral("Report/") + AName); }

    // A fresh assessment of the same project read from AFileName and bound to the models.
    std::unique_ptr<TGeneralProject> Reload(const QString &AFileName)
    {
        // The order matters: LoadFromFile() fills the lists from the file, and SyncData(true) then
        // ties scenarios and rooms to the project's models. The result points into the plan, so it
        // must be destroyed before Project; as a local of the test it is.
        auto loaded = std::make_unique<TGeneralProject>(Project.get());
        loaded->LoadFromFile(AFileName);
        loaded->SyncData(true);
        return loaded;
    }

    // Two scenarios, three rooms, two groups, both kinds of blocks, options off their defaults.
    void FillAssessment()
    {
        // The models must exist before SyncData(), which turns them into the two scenarios that
        // Scen(0) and Scen(1) reach below.
        AddModels(2);
        TGeneralProject &g = Gp();
        g.SyncData(true);
        g.Version = 3;
        g.ConclusionNumber = QStringLiteral("№ 12/А");
        // Quotes, angle brackets and an ampersand have to be escaped in the XML and come back as
        // they were.
        g.ObjectName = QStringLiteral("Склад <\"готовой\"> продукции & тара");
        g.ObjectNameRod = QStringLiteral("склада");
        // Times are fractions of a day: 8.0 / 24 is 08:00 and 17.5 / 24 is 17:30.
        g.TimeFrom = 8.0 / 24;
        g.TimeTo = 17.5 / 24;
        g.Year = 2026;
        g.RoundTheClock = true;
        g.DegreeResistance = QStringLiteral("II");
        g.SOUE = QStringLiteral("3 тип");
        g.IsShowPersonCountColumn = false;
        g.RisksDisplayMode = rdPivot;
        g.ObjectDescriptionRtf = QStringLiteral("{\\rtf1 описание}");
        // The empty middle text has to be written under its own number. Reading stops at the first
        // missing number, so leaving out number 1 would lose the third text as well.
        g.FireHazardRtfList = {QStringLiteral("первый"), QString(), QStringLiteral("третий")};
        g.TasksRtf = QStringLiteral("задачи\nв две строки");
        // Deliberately unsorted, so that a reader or writer that orders the indexes is noticed.
        g.BasisCalcTextIndex = {2, 0, 5};
        g.BasisCalcTextExt = QStringLiteral("ещё");
        g.SetZdanieClass(bcF5_2);
        for (int i = 0; i < 2; ++i)
            Scen(i)->Zdanie().FClass = bcF5_2;
        g.TitleInfo.ConfirmInfo = {QStringLiteral("ООО"), QStringLiteral("директор"),
                                   QStringLiteral("Иванов")};
        // Entries 0 and 1 are not filled here, so the reader must restore this one by its position
        // and not by order of appearance.
        g.TitleInfo.CalcInfo[2] = {QString(), QStringLiteral("инженер"), QStringLiteral("Петров")};

        TPromZdanie &z = g.PromZdanie();
        z.CalcType = ctpr2_Metoda34;
        z.rgFireFrequency = ffForSquareMore1000_1;
        z.FireFreqArea = 1500;
        // Two thirds has no finite decimal form. It is written as 0.666667, and that value is
        // written the same way again, which is why a second save can match the first byte for
        // byte.
        z.FFreq = 2.0L / 3;
        z.FNameZd = QStringLiteral("Корпус 1");
        // An empty value and a decimal comma: the entries are plain text and must not be
        // normalised as numbers.
        z.ValueListEditor = {QStringLiteral("1=100"), QStringLiteral("2="), QStringLiteral("3=2,5")};
        z.ArAPSStrCount = 2;
        z.APSSerial = true;
        // The first index of Cell() is the column and the second the row. Column 2 holds the
        // figures of the two devices, 0.9 and 0.8.
        z.ArAPSTable.Cell(0, 0) = QStringLiteral("Извещатель");
        z.ArAPSTable.Cell(2, 0) = QStringLiteral("0.9");
        z.ArAPSTable.Cell(2, 1) = QStringLiteral("0.8");
        // Chosen after the table and its connection are set, because FRaps follows from them: with
        // APSSerial true it is 1 - (1 - 0.9) * (1 - 0.8) = 0.98.
        z.SetrgAps(3);
        z.FRaupt = 0.95L;
        // Choice 4 leaves the typed FRaupt of 0.95 alone. The tests expect the same of FRpdz with
        // SetrgPdz(4), whereas SetrgOpr(1) goes with an FRopr of 0.7.
        z.SetrgAupt(4);
        z.SetrgOpr(1);
        z.ApsComment = QStringLiteral("по таблице");

        // The figures differ between the groups, 8 hours and 3 people against 9 hours and 4
        // people, so that swapped groups do not pass unnoticed.
        for (int i = 0; i < 2; ++i) {
            TGroup *group = g.GroupList().Add();
            group->Name = QStringLiteral("Группа %1").arg(i + 1);
            group->HoursInDay = 8 + i;
            group->DaysInYear = 247;
            auto post = std::make_unique<TPost>();
            post->Name = QStringLiteral("Кладовщик");
            post->Amount = 3 + i;
            group->PostList().Add(std::move(post));
        }
        // The rooms come from the base plan of the fixture. A failure here leaves just this
        // function; the calling test still runs on with what has been filled so far.
        ASSERT_EQ(g.RoomList().Count(), 3);
        TRoomR *room = g.RoomList().GetItem(1);
        room->ExitProbability = 0.03;
        room->Aupt = true;
        room->IsHall = true;
        // Room 1 gets hours for group 1, and room 2 for group 0. The crossed pairing shows whether
        // the group indexes in the file lead back to the right groups.
        room->SelfGroups().GetItem(g.GroupList().Items(1))->HoursInDay = 2.0 / 3;
        g.RoomList().GetItem(2)->SelfGroups().GetItem(g.GroupList().Items(0))->HoursInDay = 4;

        g.XqReportParams().TbUnits = tbuSeconds;
        g.XqReportParams().IncludedAvgParams = TXQParameters{prGk, prT2, prOFP_q};
        g.XqReportParams().ChartKind = rgkSinglyCompact;
        g.XqReportParams().VisionOFPStep = 25;
        g.YvReportParams().ReportType = rtFull;

        auto xmlBlock = std::make_unique<TBlockXml>();
        xmlBlock->FullFileName = QStringLiteral("Исходные.xqrepsrc");
        xmlBlock->Root().append_child("SourceData").append_attribute("T0").set_value("293");
        // The block is filled before it is appended, since the move gives it to the list and
        // leaves xmlBlock null.
        g.FullModelList().Append(std::move(xmlBlock));
        auto image = std::make_unique<TBlockXml>();
        image->FullFileName = QStringLiteral("план.png");
        image->IsImageOnly = true;
        // The image travels as text inside the XML and has to come back character for character.
        image->Root().append_child("Image").text().set("iVBORw0KGgo=");
        g.FullModelList().Append(std::move(image));

        // Scenario 0 keeps its own values, so the file holds one sparse scenario and one full one,
        // and the full one is written last.
        TScenario *s = Scen(1);
        s->FireSite = QStringLiteral("Стеллаж");
        s->EvacBlockSet.Include(ebExitNear);
        s->EvacBlockSet.Include(ebStairWayNear);
        s->FireDangerSet.Include(fdMass);
        s->CanEditBlock = true;
        s->FireSiteSquare = 12.5;
        s->SetStartEvacTimeMin(1.5);
        // Added in descending order on purpose; the written form is sorted, "3,17".
        s->RoomsNotInReport.Include(17);
        s->RoomsNotInReport.Include(3);
        // Pointers to groups owned by the assessment, in reverse order. The file can hold only
        // their indexes, and the reader must restore both the targets and the order.
        s->GroupList = {g.GroupList().Items(1), g.GroupList().Items(0)};
        // The first argument is the time of the result, the second the time of the first result in
        // its series, a quarter of a day earlier.
        s->XqResultInfo.Setup(46000.5, 46000.25);
        s->SetBlockXml(CmrepDoc("<Root><TableResult><Item CalcPointName=\"1\"/></TableResult></Root>"));
        s->SetEvacXml(CmrepDoc("<Root><CalcPointTable><Item Time=\"1.5\"/></CalcPointTable></Root>"));
        auto point = std::make_unique<TResultItem>(nullptr, QStringLiteral("7"));
        // Marks the evacuation time as entered by hand, which is what gets it written as
        // "FactEvacTime". The block time has no such mark, and its attribute is left out.
        point->SetCustomEvacTime(true);
        point->EvacTime = 150;
        // Held in seconds but written in minutes: 90 becomes "1.5". EvacTime is written in
        // seconds, as "150".
        point->StartEvacTime = 90;
        point->Checked = true;
        point->ExitProbability = 0.25;
        // A negative value that has to survive; a reader that treats it as missing or out of range
        // would change it.
        point->StartEvacTimeCalcType = -1;
        point->SetMinParamOFP(prmOFP_q);
        s->CalcPointList().Add(std::move(point));
        s->RoomResultList().Add(std::make_unique<TResultItem>(nullptr, QStringLiteral("Помещение 2")));
        s->Zdanie().FRsoue = 2.0 / 3;
        s->Zdanie().FNe = 40;
        s->Zdanie().RadioGroup4 = 3;
        s->Zdanie().FFireRoomAr = 36;
        s->PromZdanie().FRpdz = 0.5L;
        s->PromZdanie().SetrgPdz(4);

        TFloorR *floor = g.FloorList().Add();
        floor->Name = QStringLiteral("Этаж 1");
        TCombustibleLoad *load = floor->CombustibleLoadList().Add();
        load->RoomName = QStringLiteral("Помещение 1");
        load->ViewId = 4;
        load->ViewName = QStringLiteral("Бумага");
        load->Amount = 2;
    }
};

// Saves the filled assessment, reads it into a second one and saves that. A value that is written
// but not read back makes the two files differ. A value that is not written at all would leave
// them equal, so the fields are also checked one by one.
TEST_F(TCmrepTest, RoundTripKeepsEverythingAndTheSecondSaveIsByteIdentical)
{
    FillAssessment();
    const QString first = File(QStringLiteral("Report.cmrep"));
    Gp().SaveToFile(first); // the folder does not exist yet
    std::unique_ptr<TGeneralProject> loaded = Reload(first);
    const QString second = File(QStringLiteral("Second.cmrep"));
    loaded->SaveToFile(second);
    EXPECT_EQ(ReadAll(first).toStdString(), ReadAll(second).toStdString());
    EXPECT_EQ(QDir(QFileInfo(first).path()).entryList(QDir::Files).size(), 2) << "no temporary file is left";

    const TGeneralProject &g = *loaded;
    EXPECT_EQ(g.Version, 3);
    EXPECT_EQ(g.ObjectName, Gp().ObjectName);
    EXPECT_EQ(g.TasksRtf, Gp().TasksRtf);
    // The time passes through a date text, yet 17.5 / 24 must come back as exactly the same
    // double.
    EXPECT_EQ(g.TimeTo, Gp().TimeTo);
    EXPECT_TRUE(g.RoundTheClock);
    EXPECT_FALSE(g.IsShowPersonCountColumn);
    EXPECT_EQ(g.RisksDisplayMode, rdPivot);
    EXPECT_EQ(g.FireHazardRtfList, Gp().FireHazardRtfList);
    // The parentheses are needed: the preprocessor does not treat braces as grouping and would
    // split the macro arguments at the commas of the list.
    EXPECT_EQ(g.BasisCalcTextIndex, (QList<int>{2, 0, 5}));
    EXPECT_EQ(g.ZdanieClass(), bcF5_2);
    EXPECT_EQ(g.TitleInfo.ConfirmInfo.Organization, QStringLiteral("ООО"));
    EXPECT_EQ(g.TitleInfo.CalcInfo[2].Name, QStringLiteral("Петров"));
    EXPECT_TRUE(g.TitleInfo.AgreeInfo.IsEmpty());

    const TPromZdanie &z = g.PromZdanie();
    EXPECT_EQ(z.CalcType, ctpr2_Metoda34);
    EXPECT_EQ(z.rgFireFrequency, ffForSquareMore1000_1);
    // Compared with the rounded figure and not with 2.0 / 3, since the digits after the sixth are
    // lost in the file.
    EXPECT_DOUBLE_EQ(double(z.FFreq), 0.666667) << "reals keep six significant digits";
    EXPECT_EQ(z.ValueListEditor, Gp().PromZdanie().ValueListEditor);
    EXPECT_EQ(z.ArAPSStrCount, 2);
    EXPECT_TRUE(z.APSSerial);
    EXPECT_EQ(z.ArAPSTable.Cell(0, 0), QStringLiteral("Извещатель"));
    EXPECT_NEAR(double(z.FRaps), 0.98, 1e-12) << "the table is read before the choice";
    EXPECT_NEAR(double(z.FRaupt), 0.95, 1e-12) << "a typed value stays";
    EXPECT_NEAR(double(z.FRopr), 0.7, 1e-12);
    EXPECT_EQ(z.ApsComment, QStringLiteral("по таблице"));

    ASSERT_EQ(g.GroupList().Count(), 2);
    EXPECT_EQ(g.GroupList().Items(1)->HoursInDay, 9);
    EXPECT_EQ(g.GroupList().Items(1)->PostList().Items(0)->Amount, 4);
    ASSERT_EQ(g.RoomList().Count(), 3);
    const TRoomR *room = g.RoomList().GetItem(1);
    EXPECT_EQ(room->Room(), BasePlan().Rooms.GetItem(1)) << "bound to its plan room again";
    EXPECT_EQ(room->ExitProbability, 0.03);
    EXPECT_TRUE(room->Aupt && room->IsHall && !room->Aps);
    EXPECT_DOUBLE_EQ(room->SelfGroups().Find(g.GroupList().Items(1))->HoursInDay, 0.666667);
    // Room 1 was given hours for group 1 alone, so group 0 must not pick any up from the file.
    EXPECT_TRUE(room->SelfGroups().IsEmpty(g.GroupList().Items(0)));

    EXPECT_EQ(g.XqReportParams().TbUnits, tbuSeconds);
    EXPECT_EQ(g.XqReportParams().IncludedAvgParams, (TXQParameters{prGk, prT2, prOFP_q}));
    EXPECT_EQ(g.XqReportParams().ChartKind, rgkSinglyCompact);
    EXPECT_EQ(g.XqReportParams().VisionOFPStep, 25);

    ASSERT_EQ(g.FullModelList().Count(), 2);
    EXPECT_TRUE(g.FullModelList().Items(1)->IsImageOnly);
    EXPECT_STREQ(g.FullModelList().Items(1)->Root().child("Image").text().get(), "iVBORw0KGgo=");
    EXPECT_STREQ(g.FullModelList().Items(0)->Root().child("SourceData").attribute("T0").value(), "293");

    ASSERT_EQ(g.ScenarioList().Count(), 2);
    TScenario *s = g.ScenarioList().GetItem(1);
    // Scenario 1 belongs to model 2 because the project's base model comes first in the numbering.
    EXPECT_EQ(s->FireModel(), Project->GetModel(2));
    EXPECT_EQ(s->FireSite, QStringLiteral("Стеллаж"));
    EXPECT_EQ(s->EvacBlockSet, Scen(1)->EvacBlockSet);
    EXPECT_EQ(s->FireDangerSet, Scen(1)->FireDangerSet);
    EXPECT_TRUE(s->CanEditBlock);
    EXPECT_EQ(double(s->FireSiteSquare), 12.5);
    EXPECT_EQ(s->StartEvacTimeMin(), 1.5);
    EXPECT_TRUE(s->XqResultInfo.SameAs(Scen(1)->XqResultInfo));
    EXPECT_TRUE(s->RoomsNotInReport.Included(3) && s->RoomsNotInReport.Included(17));
    EXPECT_EQ(s->GroupList, (QList<TGroup *>{g.GroupList().Items(1), g.GroupList().Items(0)}));
    ASSERT_NE(s->BlockXml(), nullptr);
    EXPECT_STREQ(s->BlockXml()
                     ->document_element()
                     .child("TableResult")
                     .child("Item")
                     .attribute("CalcPointName")
                     .value(),
                 "1");
    ASSERT_NE(s->EvacXml(), nullptr);
    // No risk document was set, and it must come back as null, not as an empty document.
    EXPECT_EQ(s->RiskXml(), nullptr);
    ASSERT_EQ(s->CalcPointList().Count(), 1);
    const TResultItem *p = s->CalcPointList().Items(0);
    EXPECT_TRUE(p->CustomEvacTime());
    EXPECT_EQ(p->EvacTime, 150);
    EXPECT_FALSE(p->CustomBlockTime());
    EXPECT_EQ(p->StartEvacTime, 90);
    EXPECT_TRUE(p->Checked);
    EXPECT_EQ(p->ExitProbability, 0.25);
    EXPECT_EQ(p->StartEvacTimeCalcType, -1);
    EXPECT_EQ(p->MinParamOFP(), prmOFP_q);
    EXPECT_EQ(s->RoomResultList().Count(), 1);
    EXPECT_DOUBLE_EQ(s->Zdanie().FRsoue, 0.666667);
    EXPECT_EQ(s->Zdanie().FNe, 40);
    EXPECT_EQ(s->Zdanie().RadioGroup4, 3);
    EXPECT_EQ(s->Zdanie().FFireRoomAr, 36);
    EXPECT_EQ(s->Zdanie().FClass, bcF5_2) << "the project's class";
    EXPECT_NEAR(double(s->PromZdanie().FRpdz), 0.5, 1e-12);

    ASSERT_EQ(g.FloorList().Count(), 1);
    EXPECT_EQ(g.FloorList().Items(0)->CombustibleLoadList().Items(0)->ViewName, QStringLiteral("Бумага"));
    // The writer's own output must be read without a single entry being skipped.
    EXPECT_TRUE(g.LoadMessages.isEmpty()) << g.LoadMessages.join('\n').toStdString();
}

// Checks the text forms in the document itself. A round trip cannot show them: a writer and a
// reader that changed a format together would still agree, while files saved earlier would no
// longer be read.
TEST_F(TCmrepTest, WrittenFormsOfRealsBooleansDatesAndTheDeviceConnection)
{
    FillAssessment();
    pugi::xml_document doc;
    // Fills the document in memory, so no file is involved.
    TGReportSerializer(&Gp()).SaveToXml(doc);
    const QString text = QString::fromUtf8(XmlDocumentBytes(doc, true));
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root Version=\"3\">\n\t<")));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.child("PromRisks").attribute("FFreq").value(), "0.666667");
    EXPECT_STREQ(root.child("PromRisks").attribute("FRaps").value(), "0.98");
    EXPECT_STREQ(root.child("PromRisks").attribute("FireFreqArea").value(), "1500");
    EXPECT_STREQ(root.child("RoundTheClock").text().get(), "true");
    EXPECT_STREQ(root.child("IsShowPersonCountColumn").text().get(), "false");
    // Day zero of these date values is 1899-12-30, so a bare time of 8 / 24 is written as 08:00 of
    // that day.
    EXPECT_STREQ(root.child("TimeFrom").text().get(), "1899-12-30T08:00:00Z");
    EXPECT_STREQ(root.child("BasisCalcText").text().get(), "2,0,5");
    // The numbers in the element names start at 0, which makes the third text number 2.
    EXPECT_STREQ(root.child("FireHazardRtf_2").text().get(), "третий");
    // A true "Serial" is a parallel connection, as the inputs keep it.
    const pugi::xml_node aps = root.child("PromRisks").child("ArAPSTable");
    EXPECT_STREQ(aps.attribute("Serial").value(), "true");
    EXPECT_STREQ(aps.attribute("Count").value(), "2");
    EXPECT_STREQ(aps.last_child().attribute("Index").value(), "2");
    // The set is written as one decimal number made of its bits. The expected text is computed
    // with toBits(), so the test does not depend on the position of the parameters.
    EXPECT_STREQ(root.child("XqReportParams").attribute("IncludedAvgParams").value(),
                 QByteArray::number(TXQParameters{prGk, prT2, prOFP_q}.toBits()).constData());
    const pugi::xml_node scen = root.child("ScenarioList").last_child();
    // In spite of its name the attribute holds RoomsNotInReport, the rooms left out.
    EXPECT_STREQ(scen.attribute("RoomsInReport").value(), "3,17");
    EXPECT_STREQ(scen.child("CalcPointList").child("Item").attribute("FactEvacTime").value(), "150");
    EXPECT_STREQ(scen.child("CalcPointList").child("Item").attribute("StartEvacTime").value(), "1.5");
    // pugixml returns a null handle for a missing attribute or element, and it converts to false.
    EXPECT_FALSE(scen.child("CalcPointList").child("Item").attribute("BlockTime"));
    EXPECT_FALSE(scen.child("RiskXml"));
    EXPECT_STREQ(root.child("FullModelList").first_child().child("IsDefault").text().get(), "false");

    // Series in the other direction: the same two devices give 0.72.
    TPromZdanie z;
    pugi::xml_document prom;
    const pugi::xml_node node = prom.append_child("PromRisks");
    TGReportSerializer::SavePromRisksToXml(Gp().PromZdanie(), node);
    node.child("ArAPSTable").attribute("Serial").set_value("false");
    // Reads into a fresh object. The connection changed in the node has to take effect although
    // FRaps was saved as 0.98: in series the table gives 0.9 * 0.8 = 0.72, so the value is worked
    // out again on loading.
    TGReportSerializer::LoadPromRisksFromXml(z, node);
    EXPECT_FALSE(z.APSSerial);
    EXPECT_NEAR(double(z.FRaps), 0.72, 1e-12);
}

// A room can leave the risk lists and return later. The file is saved while room 2 is hidden, and
// its marks and hours must still be there once it is shown again.
TEST_F(TCmrepTest, RisksOfHiddenRoomsSurviveASave)
{
    AddModels(1);
    Gp().SyncData(true);
    TGroup *group = Gp().GroupList().Add();
    group->HoursInDay = 8;
    TRoomR *hidden = Gp().RoomList().GetItem(2);
    hidden->Soue = true;
    hidden->SelfGroups().GetItem(group)->HoursInDay = 3;
    BasePlan().Rooms.GetItem(2)->QualityId = -1; // no fire-load category: out of the risk lists
    // The list does not notice a change made directly in the plan; without this call it could go
    // on showing three rooms.
    Gp().RoomList().NeedUpdate();
    ASSERT_EQ(Gp().RoomList().Count(), 2);

    const QString file = File(QStringLiteral("Report.cmrep"));
    Gp().SaveToFile(file);
    // Brings the room back after the save and before the reload, so that the new assessment lists
    // it. GetFactItem() is used because the room is hidden at this moment.
    BasePlan().Rooms.GetFactItem(2)->QualityId = 0;
    std::unique_ptr<TGeneralProject> loaded = Reload(file);
    ASSERT_EQ(loaded->RoomList().Count(), 3);
    const TRoomR *back = loaded->RoomList().GetItem(2);
    EXPECT_TRUE(back->Soue);
    EXPECT_EQ(back->SelfGroups().Find(loaded->GroupList().Items(0))->HoursInDay, 3);
}

TEST_F(TCmrepTest, OlderAndHandWrittenFilesFollowTheLookupRules)
{
    AddModels(1);
    // Neither this text nor TimeFrom occurs in the file below, so both show whether a missing
    // value leaves the current one alone.
    Gp().ObjectNameRod = QStringLiteral("прежнее");
    Gp().TimeFrom = 0.25;
    const QString file = File(QStringLiteral("old.cmrep"));
    // Mixes letter cases, attributes and elements, numbers outside their range (7 and 99), a bad
    // list item "x" and a nested block stored as escaped text. The scenario names no model, yet it
    // has to end up with the project's single one.
    WriteFile(file, QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<root ObjectName="Атрибут" HeaderColontitul="из атрибута">
  <OBJECTNAME>Элемент</OBJECTNAME>
  <evacuationwaysrtf>старый текст</evacuationwaysrtf>
  <roundtheclock>TRUE</roundtheclock>
  <RisksDisplayMode>7</RisksDisplayMode>
  <BasisCalcText>4,x,1</BasisCalcText>
  <ZdanieClass>99</ZdanieClass>
  <PromRisks CalcType="1" frpdz="0.25" rgPdz="4" FTne_zal="1" chkHaveInfoAboutPersonInRoom="0"/>
  <ScenarioList>
    <Scenario RoomsInReport="3,17,x">
      <StartEvacTime>2</StartEvacTime>
      <RisksData><RSOUE>0.5</RSOUE><FireRoomAr>20</FireRoomAr><Ne>12</Ne><IsOchag>1</IsOchag></RisksData>
      <CalcPointList><Item CalcPointName="1" Checked="True"/></CalcPointList>
      <Deep><Deeper><blockxml>&lt;Root&gt;&lt;SourceData/&gt;&lt;/Root&gt;</blockxml></Deeper></Deep>
    </Scenario>
  </ScenarioList>
</root>)"));
    Gp().LoadFromFile(file);
    EXPECT_EQ(Gp().ObjectName, QStringLiteral("Атрибут")) << "attributes are looked at first";
    EXPECT_EQ(Gp().HeaderColontitul, QStringLiteral("из атрибута"));
    EXPECT_EQ(Gp().ObjectNameRod, QStringLiteral("прежнее")) << "a missing value keeps the current one";
    EXPECT_EQ(Gp().TimeFrom, 0.25);
    EXPECT_EQ(Gp().FireHazardRtfList, QStringList{QStringLiteral("старый текст")});
    EXPECT_TRUE(Gp().RoundTheClock);
    // The number 7 is no known mode, so the detailed one is taken. In the same way class 99 gives
    // bcF1_1.
    EXPECT_EQ(Gp().RisksDisplayMode, rdDetailed);
    // The item "x" is dropped and the others keep their order: "4,x,1" gives 4 and 1.
    EXPECT_EQ(Gp().BasisCalcTextIndex, (QList<int>{4, 1}));
    EXPECT_EQ(Gp().ZdanieClass(), bcF1_1);
    // The file has no version attribute, and the report version is then 2.
    EXPECT_EQ(Gp().VersionReport(), 2);
    EXPECT_TRUE(Gp().IsShowPersonCountColumn);
    EXPECT_NEAR(double(Gp().PromZdanie().FRpdz), 0.25, 1e-12);
    EXPECT_TRUE(Gp().PromZdanie().FTne_zal);
    EXPECT_FALSE(Gp().PromZdanie().chkHaveInfoAboutPersonInRoom);
    // Up to here the scenario is just data read from the file; this call ties it to its model,
    // after which Scen(0) can be used.
    Gp().SyncData(true);
    ASSERT_EQ(Gp().ScenarioList().Count(), 1);
    TScenario *s = Scen(0);
    EXPECT_EQ(s->StartEvacTimeMin(), 2);
    EXPECT_EQ(s->Zdanie().FRsoue, 0.5);
    EXPECT_EQ(s->Zdanie().FFireRoomAr, 20);
    EXPECT_EQ(s->Zdanie().FNe, 12);
    EXPECT_TRUE(s->Zdanie().IsOchag);
    EXPECT_TRUE(s->RoomsNotInReport.Included(3) && s->RoomsNotInReport.Included(17));
    // The "x" in "3,17,x" adds no room.
    EXPECT_EQ(s->RoomsNotInReport.Count(), 2);
    ASSERT_EQ(s->CalcPointList().Count(), 1);
    EXPECT_TRUE(s->CalcPointList().Items(0)->Checked);
    // The item has no exit probability, and 0.001 is taken instead.
    EXPECT_EQ(s->CalcPointList().Items(0)->ExitProbability, 0.001);
    ASSERT_NE(s->BlockXml(), nullptr) << "found at any depth, in any letter case";
    EXPECT_TRUE(s->BlockXml()->document_element().child("SourceData"));

    // With numbered texts the older one is not taken; a gap ends the list.
    WriteFile(
        file,
        QByteArray("<Root><EvacuationWaysRtf>старый</EvacuationWaysRtf><FireHazardRtf_1>б</FireHazardRtf_1>"
                   "<FireHazardRtf_0>а</FireHazardRtf_0><FireHazardRtf_3>г</FireHazardRtf_3></Root>"));
    Gp().LoadFromFile(file);
    // Ordered by number and not by place in the file, where number 1 comes first. Number 2 is
    // missing, so the text under number 3 is not taken.
    EXPECT_EQ(Gp().FireHazardRtfList, (QStringList{QStringLiteral("а"), QStringLiteral("б")}));

    // No file: empty lists, current values kept.
    Gp().LoadFromFile(File(QStringLiteral("missing.cmrep")));
    // A file that does not exist is no error, unlike a damaged one, but the scenario from the
    // earlier load must be gone.
    EXPECT_EQ(Gp().ScenarioList().FactCount(), 0);
    EXPECT_EQ(Gp().ObjectNameRod, QStringLiteral("прежнее"));
}

// Letter case does not matter, and a number is true unless it is zero. In the first five cases the
// current value is the opposite of the expected one, so a reader that does nothing fails. The last
// two use the same unreadable text with both current values.
TEST_F(TCmrepTest, BooleanTexts)
{
    struct TCase {
        const char *Text;
        bool Current;
        bool Expected;
    };
    const TCase cases[] = {{"true", false, true}, {"False", true, false}, {"TRUE", false, true},
                           {"0", true, false},    {"-3", false, true},    {"да", true, true},
                           {"да", false, false}};
    for (const TCase &c : cases) {
        Gp().RoundTheClock = c.Current; // a text that is no Boolean keeps it
        pugi::xml_document doc;
        doc.append_child("Root").append_child("RoundTheClock").text().set(c.Text);
        TGReportSerializer(&Gp()).LoadFromXml(doc);
        EXPECT_EQ(Gp().RoundTheClock, c.Expected) << c.Text;
    }
}

// One bad entry must cost that entry and no more: its neighbours are still read, and the user gets
// one message with a line for each problem.
TEST_F(TCmrepTest, BadEntriesAreSkippedWithALineEach)
{
    AddModels(1);
    const QString file = File(QStringLiteral("bad.cmrep"));
    QByteArray rows;
    // Enough rows to fill the device table to its last row, together with a Count far beyond its
    // size. The count has to be cut to kDeviceTableRows.
    for (int i = 0; i < 25; ++i)
        rows += "<ArrItem arr2=\"0.9\"/>";
    WriteFile(file,
              QByteArray("<Root><PromRisks><ArAPSTable Count=\"10000\">") + rows +
                  "</ArAPSTable></PromRisks>"
                  "<GroupList><Group Name=\"Одна\"/></GroupList>"
                  "<RoomList><Room ID=\"1\"><GroupInRoomList><GroupInRoom Index=\"5\" HoursInDay=\"2\"/>"
                  "</GroupInRoomList></Room><Room ID=\"1\"/><Room ID=\"-4\"/></RoomList>"
                  "<XqReportParams IncludedAvgParams=\"много\"/>"
                  "<FullModelList><Item FullFileName=\"a.xqrepsrc\">&lt;Root&gt;</Item></FullModelList>"
                  "<ScenarioList><Scenario><BlockXml>&lt;Root&gt;&lt;/Roo</BlockXml>"
                  "<ScenarioGroupList><GroupItem SourceIndex=\"0\"/><GroupItem SourceIndex=\"10000\"/>"
                  "</ScenarioGroupList></Scenario></ScenarioList></Root>");
    // Remembered before loading, because a set that cannot be read as a number must leave the
    // current one in place.
    const TXQParameters avg = Gp().XqReportParams().IncludedAvgParams;
    Gp().LoadFromFile(file);
    EXPECT_EQ(Gp().PromZdanie().ArAPSStrCount, kDeviceTableRows);
    EXPECT_EQ(Gp().PromZdanie().ArAPSTable.Cell(2, kDeviceTableRows - 1), QStringLiteral("0.9"));
    // SyncData() has not run, so the lists are checked through FactCount() and GetFactItem(),
    // which show what the file gave.
    EXPECT_EQ(Gp().RoomList().FactCount(), 1) << "repeated and invalid IDs are dropped";
    EXPECT_EQ(Gp().RoomList().GetFactItem(0)->SelfGroups().Count(), 0);
    EXPECT_EQ(Gp().XqReportParams().IncludedAvgParams, avg);
    EXPECT_EQ(Gp().FullModelList().Count(), 0);
    ASSERT_EQ(Gp().ScenarioList().FactCount(), 1);
    TScenario *s = Gp().ScenarioList().GetFactItem(0);
    EXPECT_EQ(s->BlockXml(), nullptr);
    // Index 0 is valid and stays; index 10000 points to no group and is dropped without losing the
    // rest of the list.
    EXPECT_EQ(s->GroupList, QList<TGroup *>{Gp().GroupList().Items(0)});
    const QString lines = Gp().LoadMessages.join('\n');
    // The eight are the table count, the room's group index 5, the repeated room, room -4, the
    // parameter set, the model block, the cut-off BlockXml and the scenario's group 10000.
    EXPECT_EQ(Gp().LoadMessages.size(), 8) << lines.toStdString();
    for (const char *part : {"10000", "много", "a.xqrepsrc", "BlockXml", "группа с номером 10000", "-4"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(part))) << part;
    ASSERT_EQ(Messages.size(), 1) << "one message box for the whole list";
    EXPECT_EQ(Messages[0].Icon, TPromptIcon::Information);
}

// Loading must either succeed or change nothing. The assessment is saved once before the damaged
// files and again after each refusal; equal text means that no part of a refused file got in.
TEST_F(TCmrepTest, DamagedFilesLeaveTheOpenAssessmentAsItWas)
{
    FillAssessment();
    const QString good = File(QStringLiteral("Report.cmrep"));
    Gp().SaveToFile(good);
    const QByteArray text = ReadAll(good);
    const QString before = QString::fromUtf8(text);

    struct TCase {
        const char *Name;
        QByteArray Data;
    };
    const TCase cases[] = {
        {"truncated", text.left(text.size() / 2)},
        {"empty", QByteArray()},
        {"not xml", QByteArray("PK\x03\x04 zip")},
        {"another kind", QByteArray("<foo><ObjectName>x</ObjectName></foo>")},
        {"project description", QByteArray("<?xml version=\"1.0\"?>\n<FireModel Version=\"3\"/>")},
    };
    for (const TCase &c : cases) {
        const QString file = File(QString::fromLatin1(c.Name) + QStringLiteral(".cmrep"));
        WriteFile(file, c.Data);
        try {
            Gp().LoadFromFile(file);
            // Reached when no exception was thrown; the failure is recorded and the remaining
            // cases still run.
            ADD_FAILURE() << c.Name << " loaded";
        } catch (const EQvError &e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("Файл \"%1\" повреждён: ").arg(QDir::toNativeSeparators(file))))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith(QLatin1Char('.')));
            // The file once, the reason in Russian: no parser text in English.
            QString rest = e.message();
            EXPECT_EQ(rest.count(QDir::toNativeSeparators(file)), 1) << e.message().toStdString();
            // What may rightly be in Latin letters is taken out first: the path, quoted names and
            // the word XML. Two Latin letters in a row after that would mean a foreign parser
            // message.
            rest.remove(QDir::toNativeSeparators(file));
            rest.remove(QRegularExpression(QStringLiteral("«[^»]*»")));
            rest.remove(QStringLiteral("XML"));
            EXPECT_FALSE(rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))))
                << e.message().toStdString();
        }
        EXPECT_EQ(ReadAll(file), c.Data) << "the file is not touched";
        // Saves the assessment as it is now over the good file, which is then compared with the
        // text taken at the start.
        Gp().SaveToFile(good);
        EXPECT_EQ(QString::fromUtf8(ReadAll(good)), before) << c.Name << ": the assessment changed";
    }
    // Larger than any assessment may be (a sparse file): refused before it is read, with the limit.
    const QString huge = File(QStringLiteral("huge.cmrep"));
    // Starts with a valid assessment, so that the size is the reason for the refusal and not the
    // content.
    WriteFile(huge, text);
    // One byte over the limit. The message rounds the size up, so 256 MB and one byte is reported
    // as 257 MB.
    ASSERT_TRUE(QFile::resize(huge, TGReportSerializer::MaxFileBytes + 1));
    try {
        Gp().LoadFromFile(huge);
        ADD_FAILURE() << "a file over the limit loaded";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Файл \"%1\" повреждён: файл размером 257 МБ больше допустимых 256 МБ.")
                      .arg(QDir::toNativeSeparators(huge)));
    }
    Gp().SaveToFile(good);
    EXPECT_EQ(QString::fromUtf8(ReadAll(good)), before) << "the assessment changed";
    // The saved text cannot show pointers, so the binding of a risk room to its plan room is
    // checked separately.
    EXPECT_EQ(Gp().RoomList().GetItem(1)->Room(), BasePlan().Rooms.GetItem(1));
}

// The document declares an entity that names a local file. Two outcomes are accepted: the file
// loads without that file's text, or it is refused as damaged.
TEST_F(TCmrepTest, AnExternalEntityIsNeverFetched)
{
    const QString secret = Dir.filePath(QStringLiteral("secret.txt"));
    WriteFile(secret, QByteArray("тайна"));
    const QString file = File(QStringLiteral("xxe.cmrep"));
    WriteFile(file, QStringLiteral(
                        "<?xml version=\"1.0\"?>\n<!DOCTYPE Root [<!ENTITY x SYSTEM \"file://%1\">]>\n"
                        "<Root><ObjectName>&x;</ObjectName><ConclusionNumber>5</ConclusionNumber></Root>")
                        .arg(secret)
                        .toUtf8());
    try {
        Gp().LoadFromFile(file);
        EXPECT_FALSE(Gp().ObjectName.contains(QStringLiteral("тайна")));
        // If the document is accepted, the values after the entity must still be read.
        EXPECT_EQ(Gp().ConclusionNumber, QStringLiteral("5"));
    } catch (const EQvError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("повреждён"))) << e.message().toStdString();
    }
}
