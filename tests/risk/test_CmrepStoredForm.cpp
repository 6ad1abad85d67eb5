// The assessment file's stored form held fixed: an assessment with a distinct value in every field
// the file keeps is saved and compared byte for byte with a file written by an earlier build, and
// that file read back gives the same values. A field the writer or the reader forgets, a changed
// name, order or number form shows here.
#include "GeneralProjectFixture.h"

#include "fire/XqReport.h"
#include "flow/u_YV_Report.h"
#include "ism/IsmReportParams.h"
#include "risk/CalcPromRisks.h"
#include "risk/uGReportSerializer.h"

#include <QRegularExpression>

#include <pugixml.hpp>

namespace {

// A failed open is recorded as a test failure and the function goes on, because ASSERT macros need
// a function returning void. Reading the closed file then gives an empty array, so the caller's
// comparison also runs against nothing.
QByteArray StoredFormBytes(const QString &AFileName)
{
    QFile file(AFileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << AFileName.toStdString();
    return file.readAll();
}

// The document is held by a unique_ptr since pugi::xml_document cannot be copied, and its
// ownership then passes on to the caller. A text that does not parse fails the test here, at its
// source, rather than later as a strange difference in the saved bytes.
std::unique_ptr<pugi::xml_document> StoredFormDoc(const char *AText)
{
    auto doc = std::make_unique<pugi::xml_document>();
    EXPECT_TRUE(doc->load_string(AText));
    return doc;
}

// The directory is a string literal supplied by the build and joined to the name at compile time.
// The tests only read this file; what they save goes under the fixture's own directory.
const QString kStoredFormFile = QStringLiteral(QV_TEST_DATA_DIR "/filled.cmrep");

// The first line where two texts part, for a readable failure.
std::string FirstDifference(const QByteArray &AExpected, const QByteArray &AActual)
{
    const QList<QByteArray> e = AExpected.split('\n');
    const QList<QByteArray> a = AActual.split('\n');
    for (int i = 0; i < std::max(e.size(), a.size()); ++i) {
        // The loop runs to the longer of the two lists, so past the end of the shorter one "<end>"
        // stands in for its line. Without the bound check, at() would be called out of range.
        const QByteArray le = i < e.size() ? e.at(i) : QByteArray("<end>");
        const QByteArray la = i < a.size() ? a.at(i) : QByteArray("<end>");
        if (le != la)
            return "line " + std::to_string(i + 1) + "\n expected: " + le.toStdString() +
                   "\n actual:   " + la.toStdString();
    }
    return "same";
}

} // namespace

// Fill sets the values by formula and the read-back test expects the results as plain numbers,
// while the stored file holds the same values as text. A change to a value in Fill therefore has
// to be made in all three places together, or one of the two tests fails.
class TCmrepStoredFormTest : public TAssessTest {
protected:
    QString File(const QString &AName) const { return Dir.filePath(AName); }

    // Every field the file keeps, each with its own value, off its default. Both scenarios are
    // filled, the first with the other choice of every flag.
    void Fill()
    {
        // The models and SyncData come first because the scenarios and rooms filled further down
        // are not created in this method: it takes them by index from lists that must already hold
        // them.
        AddModels(2);
        TGeneralProject &g = Gp();
        g.SyncData(true);
        g.Version = 7;
        g.ConclusionNumber = QStringLiteral("№ 31/Б");
        // The angle brackets, quotes and ampersand cannot stand as they are in XML, so this name
        // also checks that they are escaped on writing and restored on reading.
        g.ObjectName = QStringLiteral("Цех <\"сборки\"> & склад");
        g.ObjectNameRod = QStringLiteral("цеха сборки");
        // Hours are turned into a part of a day: 7.25 / 24 is 0.302083 with the 3 repeating, which
        // has no short decimal form and so also tests how many digits are kept.
        g.TimeFrom = 7.25 / 24;
        g.TimeTo = 19.75 / 24;
        g.Year = 2031;
        g.HeaderColontitul = QStringLiteral("Колонтитул");
        g.RoundTheClock = true;
        g.DegreeResistance = QStringLiteral("III");
        g.SOUE = QStringLiteral("4 тип");
        g.IsShowPersonCountColumn = false;
        g.RisksDisplayMode = rdPivot;
        g.ObjectDescriptionRtf = QStringLiteral("{\\rtf1 объект}");
        g.FireHazardRtfList = {QStringLiteral("опасность 0"), QStringLiteral("опасность 1")};
        g.FireDangerRtf = QStringLiteral("{\\rtf1 пожарная опасность}");
        g.FireSafetiSystemsRtf = QStringLiteral("{\\rtf1 системы}");
        g.DocRetreatRtf = QStringLiteral("{\\rtf1 отступления}");
        g.ComplexEventsRtf = QStringLiteral("{\\rtf1 мероприятия}");
        g.BasisCalcTextExt = QStringLiteral("основание ещё");
        // The numbers are deliberately not in rising order: a writer or reader that sorted them
        // would turn 3, 1, 6 into 1, 3, 6 and be caught.
        g.BasisCalcTextIndex = {3, 1, 6};
        g.PersonsInfoRtf = QStringLiteral("{\\rtf1 люди}");
        g.TargetRtf = QStringLiteral("{\\rtf1 цель}");
        // The line break inside the value has to come back as a line break, not as a space.
        g.TasksRtf = QStringLiteral("задачи\nв две строки");
        g.SetZdanieClass(bcF2);
        // The three strings are organization, post and name, in that order; each carries its own
        // letter or number, so an exchange of parts or of persons shows.
        g.TitleInfo.ConfirmInfo = {QStringLiteral("Орг У"), QStringLiteral("Пост У"),
                                   QStringLiteral("Имя У")};
        g.TitleInfo.AgreeInfo = {QStringLiteral("Орг С"), QStringLiteral("Пост С"), QStringLiteral("Имя С")};
        g.TitleInfo.CalcInfo[0] = {QStringLiteral("Орг 1"), QStringLiteral("Пост 1"),
                                   QStringLiteral("Имя 1")};
        // An empty organization stands between two filled ones. It must read back empty at index 1
        // while index 2 keeps its own, so an empty value may not shift those after it.
        g.TitleInfo.CalcInfo[1] = {QString(), QStringLiteral("Пост 2"), QStringLiteral("Имя 2")};
        g.TitleInfo.CalcInfo[2] = {QStringLiteral("Орг 3"), QStringLiteral("Пост 3"),
                                   QStringLiteral("Имя 3")};

        FillProm(g.PromZdanie(), 0);

        // Each number follows from the indexes: group 0 gets 6.5 hours, 240 days and posts of 10
        // and 11, group 1 gets 7.5 hours, 241 days and posts of 20 and 21.
        for (int i = 0; i < 2; ++i) {
            TGroup *group = g.GroupList().Add();
            group->Name = QStringLiteral("Группа %1").arg(i + 1);
            group->HoursInDay = 6.5 + i;
            group->DaysInYear = 240 + i;
            for (int j = 0; j < 2; ++j) {
                auto post = std::make_unique<TPost>();
                post->Name = QStringLiteral("Должность %1.%2").arg(i + 1).arg(j + 1);
                post->Amount = 10 * (i + 1) + j;
                group->PostList().Add(std::move(post));
            }
        }
        // The table of flags below has one row for each room, and the loop after it takes rooms 0
        // to 2, so the fixture must give exactly three.
        EXPECT_EQ(g.RoomList().Count(), 3);
        // Columns follow the order of the assignments below, from IsHall to Opr. The first two
        // rows are opposites, so every flag is stored both as true and as false, and neighbouring
        // flags never agree within those rows.
        const bool flags[3][6] = {{true, false, true, false, true, false},
                                  {false, true, false, true, false, true},
                                  {true, true, false, false, true, true}};
        for (int i = 0; i < 3; ++i) {
            TRoomR *room = g.RoomList().GetItem(i);
            room->ExitProbability = 0.011 * (i + 1);
            room->IsHall = flags[i][0];
            room->Aps = flags[i][1];
            room->Soue = flags[i][2];
            room->Spdz = flags[i][3];
            room->Aupt = flags[i][4];
            room->Opr = flags[i][5];
            // The entry is looked up by group, not by position: rooms 0 and 2 set the hours of
            // group 0 to 1.25 and 3.25, room 1 sets those of group 1 to 2.25. The groups must
            // therefore exist before this loop.
            room->SelfGroups().GetItem(g.GroupList().Items(i % 2))->HoursInDay = 1.25 + i;
        }

        TYvReportParams &yv = g.YvReportParams();
        yv.ReportType = rtTable;
        yv.IsInsertStageImages = false;
        TXqReportParams &xq = g.XqReportParams();
        xq.TbUnits = tbuSeconds;
        xq.ShowResStep = 17;
        xq.ShowParamCharts = false;
        xq.ShowParamTables = false;
        xq.IncludeOFPParams = false;
        xq.IncludedAvgParams = TXQParameters{prGk, prT2, prOFP_q};
        xq.InsertStageImages = false;
        xq.OFP_q_InAllRooms = false;
        xq.ChartKind = rgkAllInOne;
        xq.ReportItem = riRoom;
        xq.IncludeVisionOFP = true;
        xq.VisionOFPStep = 23;
        xq.VisionOFPBlack = true;

        // Two kinds of block go into one list, which takes over their ownership: the first carries
        // an XML tree with an attribute, the second is marked as an image and carries its data as
        // the text of a node.
        auto xmlBlock = std::make_unique<TBlockXml>();
        xmlBlock->FullFileName = QStringLiteral("Исходные.xqrepsrc");
        xmlBlock->Root().append_child("SourceData").append_attribute("T0").set_value("293");
        g.FullModelList().Append(std::move(xmlBlock));
        auto image = std::make_unique<TBlockXml>();
        image->FullFileName = QStringLiteral("план.png");
        image->IsImageOnly = true;
        image->Root().append_child("Image").text().set("iVBORw0KGgo=");
        g.FullModelList().Append(std::move(image));

        // Scenarios are filled after the groups and rooms because FillScenario keeps pointers to
        // both groups and gives its calculation points rooms 1 and 2.
        for (int i = 0; i < 2; ++i)
            FillScenario(*Scen(i), i);

        for (int i = 0; i < 2; ++i) {
            TFloorR *floor = g.FloorList().Add();
            floor->Name = QStringLiteral("Этаж %1").arg(i + 1);
            TCombustibleLoad *load = floor->CombustibleLoadList().Add();
            load->RoomName = QStringLiteral("Помещение %1").arg(i + 1);
            load->ViewId = 4 + i;
            load->ViewName = QStringLiteral("Вид %1").arg(i + 1);
            load->Placing = QStringLiteral("Размещение %1").arg(i + 1);
            load->Amount = 12 + i;
        }
    }

    // AK shifts every value so that the project's and the scenarios' inputs differ.
    static void FillProm(TPromZdanie &z, int AK)
    {
        // The project is filled with 0 and the scenarios with 1 and 2, so a choice made on zero
        // puts one value in the project's inputs and the other in both scenarios'.
        z.CalcType = AK == 0 ? ctpr2_Metoda34 : ctpr1_RoomCountEqualScenarioCount;
        // Pointers to members let one loop give all 21 reals a value. The order in this list
        // decides the numbers, so moving an entry changes the saved bytes: FFreqB is fourth and
        // gets 4 * 0.0101 = 0.0404.
        long double TPromZdanie::*const reals[] = {
            &TPromZdanie::FFreq, &TPromZdanie::FFreqK, &TPromZdanie::FFreqA, &TPromZdanie::FFreqB,
            &TPromZdanie::FRind, &TPromZdanie::FPrisk, &TPromZdanie::FRaupt, &TPromZdanie::FD,
            &TPromZdanie::FRpr,  &TPromZdanie::FTf,    &TPromZdanie::FRe,    &TPromZdanie::FPdv,
            &TPromZdanie::FPep,  &TPromZdanie::FTr,    &TPromZdanie::FTne,   &TPromZdanie::FTbl,
            &TPromZdanie::FRaps, &TPromZdanie::FRsoue, &TPromZdanie::FRopr,  &TPromZdanie::FQd,
            &TPromZdanie::FRpdz};
        // The counter is raised before use, so the first real is 0.0101 and not zero. The last is
        // 0.2121, below the shift of 0.5, so the ranges for AK of 0, 1 and 2 do not overlap and no
        // two reals from the loop are equal.
        int i = 0;
        for (long double TPromZdanie::*r : reals)
            z.*r = 0.0101L * ++i + AK * 0.5L;
        // These two replace what the loop gave. Two thirds has no finite decimal form and so fixes
        // the number of digits written, and 1.5E-5 is small enough to fix how a very small number
        // is written.
        z.FFreq = 2.0L / 3 + AK;
        z.FQd = 1.5E-5L * (AK + 1);
        z.FNameZd = QStringLiteral("Здание %1").arg(AK);
        z.FOZD = QStringLiteral("ОЗД %1").arg(AK);
        z.FfreqKs = QStringLiteral("Кс %1").arg(AK);
        z.FNomScen = 5 + AK;
        // This field is text and keeps its decimal comma, while FireFreqArea is a number. They
        // differ in value as well, so reading one in place of the other would show.
        z.FFireFreqArea = QStringLiteral("1200,5");
        z.FireFreqArea = 1234.5 + AK;
        z.FTne_zal = AK == 0;
        z.FTneType = std::uint8_t(2 + AK);
        z.FTneSoueTime = QStringLiteral("3,5 мин");
        z.rgFireFrequency = AK == 0 ? ffIndustrialAndWarehouse_2 : ffForSquareMore1000_1;
        z.rgObjectType = (AK + 1) % 2;
        z.rgRoomType = 3 + AK;
        z.FPdvIndex = AK == 0 ? pdvAbsent : pdvAvalaible;
        z.rgRoomTypeStr = QStringLiteral("Тип помещения %1").arg(AK);
        z.chkHaveInfoAboutPersonInRoom = AK != 0;
        // The lines are kept as text: an entry with nothing after the equals sign and one with a
        // decimal comma must both come back unchanged.
        z.ValueListEditor = {QStringLiteral("1=100"), QStringLiteral("2="), QStringLiteral("3=2,5")};
        // The three arrays run in parallel: index t picks the table, its row count and its serial
        // flag for the same kind of device, so their order must stay the same in all of them.
        TDeviceTable *tables[] = {&z.ArAPSTable, &z.ArSOUETable, &z.ArAUPTTable, &z.ArSPDZTable};
        std::uint8_t *counts[] = {&z.ArAPSStrCount, &z.ArSOUEStrCount, &z.ArAUPTStrCount, &z.ArSPDZStrCount};
        bool *serial[] = {&z.APSSerial, &z.SOUESerial, &z.AUPTSerial, &z.SPDZSerial};
        // For the project the row counts come out as 1, 2, 3, 1 and the serial flags as true,
        // false, true, false. AK moves both patterns along, so the scenarios store other counts.
        for (int t = 0; t < 4; ++t) {
            *counts[t] = std::uint8_t(1 + (t + AK) % 3);
            *serial[t] = (t + AK) % 2 == 0;
            for (int row = 0; row < *counts[t]; ++row) {
                tables[t]->Cell(0, row) = QStringLiteral("Прибор %1.%2").arg(t).arg(row);
                tables[t]->Cell(1, row) = QStringLiteral("%1").arg(1000 * (t + 1) + row);
                // The last digit is t + row, which makes the first row of the first table 0.90 and
                // of the last table 0.93. Those two tables have one row each in the project, so
                // these are the values read back for FRaps and FRpdz.
                tables[t]->Cell(2, row) = QStringLiteral("0.9%1").arg(t + row);
            }
        }
        // Typed, from the table, absent, the fixed value, typed: each choice once.
        z.SetrgAupt(2);
        // The choices are made after the loop over the reals. With choice 3 the project's FRaps
        // and FRpdz come back from the file as the table's 0.9 and 0.93, not as the loop's 0.1717
        // and 0.2121.
        z.SetrgPdz(3);
        z.SetrgSoue(0);
        z.SetrgAps(3);
        z.SetrgOpr(AK == 0 ? 1 : 2);
        z.AuptComment = QStringLiteral("АУПТ %1").arg(AK);
        z.PdzComment = QStringLiteral("ПДЗ %1").arg(AK);
        z.SoueComment = QStringLiteral("СОУЭ %1").arg(AK);
        z.ApsComment = QStringLiteral("АПС %1").arg(AK);
        z.OprComment = QStringLiteral("ОПР %1").arg(AK);
    }

    void FillScenario(TScenario &s, int AK)
    {
        TGeneralProject &g = Gp();
        s.FireSite = QStringLiteral("Очаг %1").arg(AK);
        // Each scenario's set gets one member of its own and one that both share, so the read-back
        // can check that a member is present and also that the other scenario's member is not.
        s.EvacBlockSet.Include(AK == 0 ? ebExitNear : ebStairWayNear);
        s.EvacBlockSet.Include(ebExitFrom);
        s.AcceptBlockedOther = QStringLiteral("Иное блокирование %1").arg(AK);
        s.FireDangerSet.Include(AK == 0 ? fdMass : fdBigLoad);
        s.FireDangerOther = QStringLiteral("Иная опасность %1").arg(AK);
        s.CalcAreaStr = QStringLiteral("Площадь %1").arg(AK);
        s.ScenarioEvacDescription = QStringLiteral("Описание %1").arg(AK);
        s.ScenarioEvacCond = QStringLiteral("Условия %1").arg(AK);
        s.ScenarioEvacDescriptionRtf = QStringLiteral("{\\rtf1 описание %1}").arg(AK);
        s.CanEditBlock = AK == 1;
        s.FireSiteSquare = 12.5 + AK;
        s.SetStartEvacTimeMin(1.5 + AK);
        // The moments are constants, not taken from the clock, since the saved bytes must be the
        // same on every run. The two arguments differ, so swapping them would change the file.
        s.XqResultInfo.Setup(46000.5 + AK, 46000.25 + AK);
        s.YvResultInfo.Setup(46001.75 + AK, 46001.5 + AK);
        s.SetBlockXml(StoredFormDoc("<Root><TableResult><Item CalcPointName=\"1\"/></TableResult></Root>"));
        s.SetEvacXml(StoredFormDoc("<Root><CalcPointTable><Item Time=\"1.5\"/></CalcPointTable></Root>"));
        // Only the second scenario gets a risk document, so the stored form covers a scenario with
        // one and a scenario without.
        if (AK == 1)
            s.SetRiskXml(StoredFormDoc("<Root><Risk Value=\"2E-6\"/></Root>"));

        for (int i = 0; i < 2; ++i) {
            // The flag alternates along both indexes: scenario 0 has it off then on, scenario 1 on
            // then off. Each scenario thus holds a point of either kind, and the kinds do not
            // depend on position alone.
            const bool odd = (i + AK) % 2 == 1;
            // Only the first point of a scenario is tied to a room, room 1 or room 2. The second
            // has a null room, so the file also holds a point without one.
            auto point = std::make_unique<TResultItem>(i == 0 ? g.RoomList().GetItem(AK + 1) : nullptr,
                                                       QStringLiteral("Точка %1.%2").arg(AK).arg(i));
            // Exactly one of the two times is marked as custom at each point. The read-back
            // compares a time only at a point where its own mark is set.
            point->SetCustomEvacTime(!odd);
            point->EvacTime = 150 + 10 * i + AK;
            point->SetCustomBlockTime(odd);
            point->BlockTime = 200 + 10 * i + AK;
            point->StartEvacTime = 90 + 6 * i + 3 * AK;
            point->Checked = odd;
            point->VrSk = 0.75 + i + AK;
            point->NeevacCountByUser = 2 + i + AK;
            point->ExitProbability = 0.125 * (1 + i + AK);
            // The field is a signed eight-bit number, and -1 makes sure that it is written as a
            // number and that its sign survives.
            point->StartEvacTimeCalcType = std::int8_t(odd ? -1 : 2);
            point->SetMinParamOFP(odd ? prmOFP_q : prmOFP_T);
            s.CalcPointList().Add(std::move(point));
        }
        auto roomPoint = std::make_unique<TResultItem>(nullptr, QStringLiteral("Помещение %1").arg(AK + 2));
        roomPoint->VrSk = 4.5 + AK;
        s.RoomResultList().Add(std::move(roomPoint));

        TZdanie &z = s.Zdanie();
        // The same scheme as in FillProm, with 14 doubles and a step of 0.0203. In the second
        // scenario FQp, the second entry, is 2 * 0.0203 + 1 = 1.0406 and FRpdz, the last, is 14 *
        // 0.0203 + 1 = 1.2842.
        double TZdanie::*const reals[] = {&TZdanie::FQv,    &TZdanie::FQp,  &TZdanie::FRap, &TZdanie::FRpr,
                                          &TZdanie::FTf,    &TZdanie::FRe,  &TZdanie::FRpz, &TZdanie::FTr,
                                          &TZdanie::FTne,   &TZdanie::FTbl, &TZdanie::FTsk, &TZdanie::FRobn,
                                          &TZdanie::FRsoue, &TZdanie::FRpdz};
        int i = 0;
        for (double TZdanie::*r : reals)
            z.*r = 0.0203 * ++i + AK;
        z.FQv = 1.25E-6 * (AK + 1);
        z.FNameZd = QStringLiteral("Здание сценария %1").arg(AK);
        z.FOZD = QStringLiteral("ОЗД сценария %1").arg(AK);
        z.SetNameScen(QStringLiteral("Сценарий %1").arg(AK));
        // The flags of this object alternate between the scenarios: where one is true in the first
        // scenario it is false in the second, so both values of each are stored.
        z.IsOchag = AK == 0;
        z.FFireRoomAr = 36.5 + AK;
        z.FClass = bcF2;
        z.FSOUEtype = 3 + AK;
        z.FNe = 40 + AK;
        z.FNneev = 2 + AK;
        z.dislocation = AK == 0;
        z.sredstvapoj = AK == 1;
        z.avarvih = AK == 0;
        z.putievac = AK == 1;
        z.SetBuildingName(QStringLiteral("Корпус %1").arg(AK));
        z.RadioGroup1 = 1 + AK;
        z.RadioGroup2 = 2 + AK;
        z.RadioGroup3 = 3 + AK;
        z.RadioGroup4 = 4 + AK;
        z.RadioGroup5 = 5 + AK;

        // The shift is one more than the scenario's index because 0 is taken by the project's own
        // inputs. Hence the second scenario's building is number 2, not 1.
        FillProm(s.PromZdanie(), 1 + AK);
        // The first scenario lists the groups in reverse, so the order of the references must be
        // kept too. The list holds plain pointers to groups that belong to the project.
        s.GroupList = AK == 0 ? QList<TGroup *>{g.GroupList().Items(1), g.GroupList().Items(0)}
                              : QList<TGroup *>{g.GroupList().Items(0)};
        // The numbers go in with the larger first, and 17 or 18 is well beyond the three rooms of
        // the project, so the set is stored by number and does not depend on such a room being
        // there.
        s.RoomsNotInReport.Include(17 + AK);
        s.RoomsNotInReport.Include(3);
    }

    std::unique_ptr<TGeneralProject> Reload(const QString &AFileName)
    {
        // The file is read into a new project built on the same base project, so no value set in
        // the fixture's own assessment can pass for one that was read. SyncData follows the load,
        // as it does elsewhere after a file is opened.
        auto loaded = std::make_unique<TGeneralProject>(Project.get());
        loaded->LoadFromFile(AFileName);
        loaded->SyncData(true);
        return loaded;
    }
};

TEST_F(TCmrepStoredFormTest, SaveWritesTheStoredFormByteForByte)
{
    Fill();
    const QString saved = File(QStringLiteral("filled.cmrep"));
    Gp().SaveToFile(saved);
    const QByteArray expected = StoredFormBytes(kStoredFormFile);
    const QByteArray actual = StoredFormBytes(saved);
    // Comparing inside EXPECT_TRUE keeps both whole files out of the failure text. The streamed
    // part is evaluated only on failure, so the search for the first differing line costs nothing
    // when they match.
    EXPECT_TRUE(expected == actual) << FirstDifference(expected, actual);
}

TEST_F(TCmrepStoredFormTest, TheStoredFormReadsBackIntoEveryField)
{
    AddModels(2);
    // Fill is not called here: the two models are added bare, and every value expected below has
    // to come from the stored file.
    std::unique_ptr<TGeneralProject> loaded = Reload(kStoredFormFile);
    const TGeneralProject &g = *loaded;
    EXPECT_TRUE(g.LoadMessages.isEmpty()) << g.LoadMessages.join('\n').toStdString();

    // Saved again it is the same text: nothing read is lost on the way. Only a point's room is
    // not read back: it is found again from the zone result.
    const QString again = File(QStringLiteral("again.cmrep"));
    // The save runs before the values are checked, on the same object, so the expectations below
    // also show that saving left them as they were.
    loaded->SaveToFile(again);
    // Every room number that directly follows an item's index is cut from the expected text: <Item
    // Index="0" RoomID="5" becomes <Item Index="0". All the rest must still match byte for byte.
    const QByteArray expected =
        QString::fromUtf8(StoredFormBytes(kStoredFormFile))
            .replace(QRegularExpression(QStringLiteral("(<Item Index=\"\\d+\") RoomID=\"\\d+\"")),
                     QStringLiteral("\\1"))
            .toUtf8();
    const QByteArray actual = StoredFormBytes(again);
    EXPECT_TRUE(expected == actual) << FirstDifference(expected, actual);

    EXPECT_EQ(g.Version, 7);
    EXPECT_EQ(g.ConclusionNumber, QStringLiteral("№ 31/Б"));
    EXPECT_EQ(g.ObjectName, QStringLiteral("Цех <\"сборки\"> & склад"));
    EXPECT_EQ(g.ObjectNameRod, QStringLiteral("цеха сборки"));
    // The comparison allows a difference of only 4 units in the last place, so the time must come
    // back at practically full double precision. Six digits, 0.302083, would fail here, unlike for
    // the reals of PromZdanie.
    EXPECT_DOUBLE_EQ(g.TimeFrom, 7.25 / 24);
    EXPECT_DOUBLE_EQ(g.TimeTo, 19.75 / 24);
    EXPECT_EQ(g.Year, 2031);
    EXPECT_EQ(g.HeaderColontitul, QStringLiteral("Колонтитул"));
    EXPECT_TRUE(g.RoundTheClock);
    EXPECT_EQ(g.DegreeResistance, QStringLiteral("III"));
    EXPECT_EQ(g.SOUE, QStringLiteral("4 тип"));
    EXPECT_FALSE(g.IsShowPersonCountColumn);
    EXPECT_EQ(g.RisksDisplayMode, rdPivot);
    EXPECT_EQ(g.ObjectDescriptionRtf, QStringLiteral("{\\rtf1 объект}"));
    EXPECT_EQ(g.FireHazardRtfList,
              (QStringList{QStringLiteral("опасность 0"), QStringLiteral("опасность 1")}));
    EXPECT_EQ(g.FireDangerRtf, QStringLiteral("{\\rtf1 пожарная опасность}"));
    EXPECT_EQ(g.FireSafetiSystemsRtf, QStringLiteral("{\\rtf1 системы}"));
    EXPECT_EQ(g.DocRetreatRtf, QStringLiteral("{\\rtf1 отступления}"));
    EXPECT_EQ(g.ComplexEventsRtf, QStringLiteral("{\\rtf1 мероприятия}"));
    EXPECT_EQ(g.BasisCalcTextExt, QStringLiteral("основание ещё"));
    EXPECT_EQ(g.BasisCalcTextIndex, (QList<int>{3, 1, 6}));
    EXPECT_EQ(g.PersonsInfoRtf, QStringLiteral("{\\rtf1 люди}"));
    EXPECT_EQ(g.TargetRtf, QStringLiteral("{\\rtf1 цель}"));
    EXPECT_EQ(g.TasksRtf, QStringLiteral("задачи\nв две строки"));
    EXPECT_EQ(g.ZdanieClass(), bcF2);
    EXPECT_EQ(g.TitleInfo.AgreeInfo.Post, QStringLiteral("Пост С"));
    EXPECT_EQ(g.TitleInfo.CalcInfo[1].Organization, QString());
    EXPECT_EQ(g.TitleInfo.CalcInfo[2].Organization, QStringLiteral("Орг 3"));

    const TPromZdanie &z = g.PromZdanie();
    EXPECT_EQ(z.CalcType, ctpr2_Metoda34);
    EXPECT_DOUBLE_EQ(double(z.FFreq), 0.666667) << "reals keep six significant digits";
    EXPECT_DOUBLE_EQ(double(z.FFreqB), 0.0404);
    EXPECT_DOUBLE_EQ(double(z.FRaps), 0.9) << "from the device table";
    EXPECT_DOUBLE_EQ(double(z.FRpdz), 0.93) << "from the device table";
    // The loop in FillProm gave this real 19 * 0.0101 = 0.1919; with choice 1 set for it, the
    // value that comes back is 0.7.
    EXPECT_DOUBLE_EQ(double(z.FRopr), 0.7);
    EXPECT_DOUBLE_EQ(double(z.FQd), 1.5E-5);
    EXPECT_EQ(z.FNameZd, QStringLiteral("Здание 0"));
    EXPECT_EQ(z.FOZD, QStringLiteral("ОЗД 0"));
    EXPECT_EQ(z.FfreqKs, QStringLiteral("Кс 0"));
    EXPECT_EQ(z.FNomScen, 5);
    EXPECT_EQ(z.FFireFreqArea, QStringLiteral("1200,5"));
    EXPECT_DOUBLE_EQ(z.FireFreqArea, 1234.5);
    EXPECT_TRUE(z.FTne_zal);
    EXPECT_EQ(z.FTneType, 2);
    EXPECT_EQ(z.FTneSoueTime, QStringLiteral("3,5 мин"));
    EXPECT_EQ(z.rgFireFrequency, ffIndustrialAndWarehouse_2);
    EXPECT_EQ(z.rgObjectType, 1);
    EXPECT_EQ(z.rgRoomType, 3);
    EXPECT_EQ(z.FPdvIndex, pdvAbsent);
    EXPECT_EQ(z.rgRoomTypeStr, QStringLiteral("Тип помещения 0"));
    EXPECT_FALSE(z.chkHaveInfoAboutPersonInRoom);
    EXPECT_EQ(z.ValueListEditor,
              (QStringList{QStringLiteral("1=100"), QStringLiteral("2="), QStringLiteral("3=2,5")}));
    // From the formulas in FillProm for t = 1 and AK = 0: 1 + 1 % 3 = 2 rows, and an odd sum makes
    // the serial flag false.
    EXPECT_EQ(z.ArSOUEStrCount, 2);
    EXPECT_FALSE(z.SOUESerial);
    EXPECT_TRUE(z.AUPTSerial);
    EXPECT_EQ(z.ArSPDZTable.Cell(1, 0), QStringLiteral("4000"));
    EXPECT_EQ(z.rgAupt(), 2);
    EXPECT_EQ(z.rgPdz(), 3);
    EXPECT_EQ(z.rgSoue(), 0);
    EXPECT_EQ(z.rgOpr(), 1);
    EXPECT_EQ(z.OprComment, QStringLiteral("ОПР 0"));
    EXPECT_EQ(z.PdzComment, QStringLiteral("ПДЗ 0"));

    ASSERT_EQ(g.GroupList().Count(), 2);
    EXPECT_EQ(g.GroupList().Items(1)->Name, QStringLiteral("Группа 2"));
    EXPECT_DOUBLE_EQ(g.GroupList().Items(1)->HoursInDay, 7.5);
    EXPECT_EQ(g.GroupList().Items(1)->DaysInYear, 241);
    ASSERT_EQ(g.GroupList().Items(1)->PostList().Count(), 2);
    EXPECT_EQ(g.GroupList().Items(1)->PostList().Items(1)->Name, QStringLiteral("Должность 2.2"));
    EXPECT_EQ(g.GroupList().Items(1)->PostList().Items(1)->Amount, 21);
    ASSERT_EQ(g.RoomList().Count(), 3);
    const TRoomR *room = g.RoomList().GetItem(1);
    // Room 1 takes the second row of flags and twice the step of 0.011, and its hours are kept
    // under the second group: 1.25 + 1 = 2.25.
    EXPECT_DOUBLE_EQ(room->ExitProbability, 0.022);
    EXPECT_FALSE(room->IsHall);
    EXPECT_TRUE(room->Aps);
    EXPECT_FALSE(room->Soue);
    EXPECT_TRUE(room->Spdz);
    EXPECT_FALSE(room->Aupt);
    EXPECT_TRUE(room->Opr);
    EXPECT_DOUBLE_EQ(room->SelfGroups().Find(g.GroupList().Items(1))->HoursInDay, 2.25);

    const TYvReportParams &yv = loaded->YvReportParams();
    EXPECT_EQ(yv.ReportType, rtTable);
    EXPECT_FALSE(yv.IsInsertStageImages);
    const TXqReportParams &xq = loaded->XqReportParams();
    EXPECT_EQ(xq.TbUnits, tbuSeconds);
    EXPECT_EQ(xq.ShowResStep, 17);
    EXPECT_FALSE(xq.ShowParamCharts);
    EXPECT_FALSE(xq.ShowParamTables);
    EXPECT_FALSE(xq.IncludeOFPParams);
    EXPECT_EQ(xq.IncludedAvgParams, (TXQParameters{prGk, prT2, prOFP_q}));
    EXPECT_FALSE(xq.InsertStageImages);
    EXPECT_FALSE(xq.OFP_q_InAllRooms);
    EXPECT_EQ(xq.ChartKind, rgkAllInOne);
    EXPECT_EQ(xq.ReportItem, riRoom);
    EXPECT_TRUE(xq.IncludeVisionOFP);
    EXPECT_EQ(xq.VisionOFPStep, 23);
    EXPECT_TRUE(xq.VisionOFPBlack);

    ASSERT_EQ(g.FullModelList().Count(), 2);
    EXPECT_EQ(g.FullModelList().Items(0)->FullFileName, QStringLiteral("Исходные.xqrepsrc"));
    EXPECT_TRUE(g.FullModelList().Items(1)->IsImageOnly);

    ASSERT_EQ(g.ScenarioList().Count(), 2);
    // The second scenario is the one checked in detail, since it alone has a risk document; its
    // expected values are those of FillScenario with AK = 1.
    TScenario *s = g.ScenarioList().GetItem(1);
    EXPECT_EQ(s->FireSite, QStringLiteral("Очаг 1"));
    EXPECT_TRUE(s->EvacBlockSet.Included(ebStairWayNear) && s->EvacBlockSet.Included(ebExitFrom));
    EXPECT_FALSE(s->EvacBlockSet.Included(ebExitNear));
    EXPECT_EQ(s->AcceptBlockedOther, QStringLiteral("Иное блокирование 1"));
    EXPECT_TRUE(s->FireDangerSet.Included(fdBigLoad) && !s->FireDangerSet.Included(fdMass));
    EXPECT_EQ(s->FireDangerOther, QStringLiteral("Иная опасность 1"));
    EXPECT_EQ(s->CalcAreaStr, QStringLiteral("Площадь 1"));
    EXPECT_EQ(s->ScenarioEvacDescription, QStringLiteral("Описание 1"));
    EXPECT_EQ(s->ScenarioEvacCond, QStringLiteral("Условия 1"));
    EXPECT_EQ(s->ScenarioEvacDescriptionRtf, QStringLiteral("{\\rtf1 описание 1}"));
    EXPECT_TRUE(s->CanEditBlock);
    EXPECT_DOUBLE_EQ(double(s->FireSiteSquare), 13.5);
    EXPECT_DOUBLE_EQ(s->StartEvacTimeMin(), 2.5);
    // This must stop the test when there is no document, because the next line goes through the
    // pointer.
    ASSERT_NE(s->RiskXml(), nullptr);
    EXPECT_STREQ(s->RiskXml()->document_element().child("Risk").attribute("Value").value(), "2E-6");
    ASSERT_EQ(s->CalcPointList().Count(), 2);
    // Point 0 of scenario 1 has the odd flag set: block time 200 + 1 = 201, start 90 + 3 = 93,
    // exit probability 0.125 * 2 = 0.25. Its evacuation time is not custom and is not compared.
    const TResultItem *p = s->CalcPointList().Items(0);
    EXPECT_EQ(p->CalcPointName(), QStringLiteral("Точка 1.0"));
    EXPECT_FALSE(p->CustomEvacTime());
    EXPECT_TRUE(p->CustomBlockTime());
    EXPECT_DOUBLE_EQ(p->BlockTime, 201);
    EXPECT_DOUBLE_EQ(p->StartEvacTime, 93);
    EXPECT_TRUE(p->Checked);
    EXPECT_DOUBLE_EQ(p->VrSk, 1.75);
    EXPECT_EQ(p->NeevacCountByUser, 3);
    EXPECT_DOUBLE_EQ(p->ExitProbability, 0.25);
    EXPECT_EQ(p->StartEvacTimeCalcType, -1);
    EXPECT_EQ(p->MinParamOFP(), prmOFP_q);
    const TResultItem *q = s->CalcPointList().Items(1);
    EXPECT_TRUE(q->CustomEvacTime());
    EXPECT_DOUBLE_EQ(q->EvacTime, 161);
    EXPECT_EQ(q->StartEvacTimeCalcType, 2);
    EXPECT_EQ(q->MinParamOFP(), prmOFP_T);
    ASSERT_EQ(s->RoomResultList().Count(), 1);
    EXPECT_DOUBLE_EQ(s->RoomResultList().Items(0)->VrSk, 5.5);

    const TZdanie &zd = s->Zdanie();
    EXPECT_DOUBLE_EQ(zd.FQp, 1.0406);
    EXPECT_DOUBLE_EQ(zd.FRpdz, 1.2842);
    EXPECT_EQ(zd.FNameZd, QStringLiteral("Здание сценария 1"));
    EXPECT_EQ(zd.FOZD, QStringLiteral("ОЗД сценария 1"));
    EXPECT_EQ(zd.NameScen(), QStringLiteral("Сценарий 1"));
    EXPECT_FALSE(zd.IsOchag);
    EXPECT_DOUBLE_EQ(zd.FFireRoomAr, 37.5);
    EXPECT_EQ(zd.FSOUEtype, 4);
    EXPECT_EQ(zd.FNe, 41);
    EXPECT_EQ(zd.FNneev, 3);
    EXPECT_FALSE(zd.dislocation);
    EXPECT_TRUE(zd.sredstvapoj);
    EXPECT_FALSE(zd.avarvih);
    EXPECT_TRUE(zd.putievac);
    EXPECT_EQ(zd.BuildingName(), QStringLiteral("Корпус 1"));
    EXPECT_EQ(zd.RadioGroup1, 2);
    EXPECT_EQ(zd.RadioGroup5, 6);
    EXPECT_EQ(s->PromZdanie().FNameZd, QStringLiteral("Здание 2"));
    EXPECT_EQ(s->PromZdanie().CalcType, ctpr1_RoomCountEqualScenarioCount);
    // These are pointers, so the comparison holds only if the reader tied the scenario to the
    // groups of the loaded project itself, in the stored order.
    EXPECT_EQ(s->GroupList, QList<TGroup *>{g.GroupList().Items(0)});
    EXPECT_TRUE(s->RoomsNotInReport.Included(18) && s->RoomsNotInReport.Included(3));
    EXPECT_EQ(g.ScenarioList().GetItem(0)->GroupList,
              (QList<TGroup *>{g.GroupList().Items(1), g.GroupList().Items(0)}));

    ASSERT_EQ(g.FloorList().Count(), 2);
    const TCombustibleLoad *load = g.FloorList().Items(1)->CombustibleLoadList().Items(0);
    EXPECT_EQ(g.FloorList().Items(1)->Name, QStringLiteral("Этаж 2"));
    EXPECT_EQ(load->RoomName, QStringLiteral("Помещение 2"));
    EXPECT_EQ(load->ViewId, 5);
    EXPECT_EQ(load->ViewName, QStringLiteral("Вид 2"));
    EXPECT_EQ(load->Placing, QStringLiteral("Размещение 2"));
    EXPECT_EQ(load->Amount, 13);
}

// The individual-flow options are kept only for a model of that kind.
TEST_F(TCmrepStoredFormTest, IndividualFlowOptionsRoundTrip)
{
    AddModels(1);
    // The model type is switched before the options are touched, and the check below ends the test
    // at once if no model of that kind resulted.
    Base()->CommonOptions()->SetYVModelType(yvISM);
    ASSERT_FALSE(Base()->IsmModelNil());
    TIsmReportParams &ism = Gp().IsmReportParams();
    ism.ShowDetailTable = false;
    ism.ShowDinamicChart = false;
    ism.ShowDensityChart = true;
    ism.ShowDensityMap = false;
    ism.ShowFloorImages = true;
    ism.StepResult = 12;
    ism.StepResultCount = 9;
    pugi::xml_document doc;
    // The options go through an XML tree in memory, so this test needs no file, and the same tree
    // serves both the check of the written text and the reading back.
    TGReportSerializer(&Gp()).SaveToXml(doc);
    const pugi::xml_node node = doc.document_element().child("IsmReportParams");
    // In pugixml a node that was not found is a null node whose attributes read as empty strings.
    // Stopping here gives one clear failure in place of one for each attribute.
    ASSERT_TRUE(node);
    struct TCase {
        const char *Name;
        const char *Value;
    };
    const TCase cases[] = {{"ShowDetailTable", "false"}, {"ShowDinamicChart", "false"},
                           {"ShowDensityChart", "true"}, {"ShowDensityMap", "false"},
                           {"ShowFloorImages", "true"},  {"StepResult", "12"},
                           {"StepResultCount", "9"}};
    for (const TCase &c : cases)
        EXPECT_STREQ(node.attribute(c.Name).value(), c.Value) << c.Name;

    // The second project is built on the same base project, so it sees the same kind of model, and
    // its options start apart from those set above.
    TGeneralProject back(Project.get());
    TGReportSerializer(&back).LoadFromXml(doc);
    const TIsmReportParams &b = back.IsmReportParams();
    EXPECT_FALSE(b.ShowDetailTable);
    EXPECT_FALSE(b.ShowDinamicChart);
    EXPECT_TRUE(b.ShowDensityChart);
    EXPECT_FALSE(b.ShowDensityMap);
    EXPECT_TRUE(b.ShowFloorImages);
    EXPECT_EQ(b.StepResult, 12);
    EXPECT_EQ(b.StepResultCount, 9);
}
