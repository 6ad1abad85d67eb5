// The individual-flow report over stored histories: its sections and tables, the timed schemes,
// the crowding verdict and the document as LibreOffice reads it.
#include "ism/IsmReport.h"

#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "ism/IsmChart.h"
#include "ism/IsmReportParams.h"
#include "test_IsmReportFixture.h"

#include "../common/TestHelpers.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two rooms in a row with a door between them and one out into the exit "Выход А"; a second
// exit "Выход Б" nobody reaches; the line "Линия 1" across the first room and "Линия 2" in
// nobody's way; a landing. Walkers go right 1 m a second from x = 1 m and reach "Выход А" at
// 10 s, so the longest history has 11 items.
struct TIsmReportFixture : TIsmModelFixture {
    // These point at objects owned by the plan's lists: each Add takes the unique_ptr and hands
    // back the raw pointer, so they are usable only while the plan exists.
    TGraphicRoom *Room1 = nullptr;
    TGraphicRoom *Room2 = nullptr;
    TSafeArea *ExitA = nullptr;
    TSafeArea *ExitB = nullptr;
    TXqInspector *Line1 = nullptr;
    TXqInspector *Line2 = nullptr;

    // The base constructor has already made 100 plan pixels equal 1 m, so the first room is 6 x 5
    // m and the second 4 x 5 m with its own height of 2.5 m. The doors are centred on x = 600 and
    // x = 1000, the borders they connect.
    TIsmReportFixture()
    {
        Room1 = AddRoom(QStringLiteral("Комната 1"), RectOutline(0, 0, 600, 500));
        Room2 = AddRoom(QStringLiteral("Комната 2"), RectOutline(600, 0, 400, 500), 0, 2.5);
        AddDoor(QPoint(590, 250), QPoint(610, 250));
        AddDoor(QPoint(990, 250), QPoint(1010, 250));
        ExitA = AddSafe(QStringLiteral("Выход А"), RectOutline(1000, 0, 300, 500));
        ExitB = AddSafe(QStringLiteral("Выход Б"), RectOutline(0, 600, 200, 200));
        Line1 = AddInspector(QStringLiteral("Линия 1"), QPolygon{QPoint(350, 0), QPoint(350, 500)});
        // The walkers keep to y = 200 and y = 300, so a line at y = 900 is never crossed and
        // yields the empty cells the tables must cope with.
        Line2 = AddInspector(QStringLiteral("Линия 2"), QPolygon{QPoint(100, 900), QPoint(300, 900)});
        auto entry = std::make_unique<TEntryWay>(0);
        entry->SetName(QStringLiteral("П1"));
        entry->Bounds = RectOutline(0, 1000, 200, 100);
        entry->SetWidth(2);
        entry->SetLength(1);
        Plan->SetupParent(Plan->EntryList().Add(std::move(entry)));
    }

    // The outline is a rectangle reaching 40 pixels down from the line AFrom-ATo, 0.2 x 0.4 m for
    // both doors here; the width of 0.9 m is set apart from it. The list takes the door first, and
    // the returned pointer is then registered in the mapping, which supplies the ID.
    TGraphicDoor *AddDoor(const QPoint &AFrom, const QPoint &ATo)
    {
        auto fresh = std::make_unique<TGraphicDoor>(ptDoor);
        fresh->SetFloor(0);
        fresh->Bounds = QPolygon{AFrom + QPoint(0, 40), AFrom, ATo, ATo + QPoint(0, 40)};
        fresh->Width = 0.9;
        fresh->Height = 2;
        TGraphicDoor *door = Plan->Doors.Add(std::move(fresh));
        Plan->SetupParent(door);
        door->SetID(Plan->Mapping()->Add(door, 0));
        return door;
    }

    // Gives ASteps + 1 points, since the start counts too. They lie 100 pixels = 1 m apart and
    // AddWalker spends one second on each step, so Walk(100, 200, 10) runs from x = 100 to x =
    // 1100 in 10 s.
    static std::vector<QPoint> Walk(int AFromX, int AY, int ASteps)
    {
        std::vector<QPoint> path;
        for (int k = 0; k <= ASteps; ++k)
            path.push_back(QPoint(AFromX + 100 * k, AY));
        return path;
    }

    // Two walkers from the first room into "Выход А", one of group 2 starting after 30 s.
    void AddWalkers()
    {
        // Иванов ends at x = 1100 after 10 s and Петров at x = 150 + 900 = 1050 after 9 s of
        // walking, both inside the exit that begins at x = 1000. The tests expect the longer walk,
        // 10 s, as the exit time; the 30 s delay is not added to it.
        AddWalker(QStringLiteral("Иванов"), Walk(100, 200, 10), ExitA);
        AddWalker(QStringLiteral("Петров"), Walk(150, 300, 9), ExitA, 30, 2);
    }

    // The report is produced as Windows-1251 bytes, so it is decoded before the tests search it
    // for Cyrillic text.
    static QString Body(TIsmReport &AReport)
    {
        QByteArray stream;
        AReport.Generate(stream, false);
        return Cp1251ToStr(stream);
    }
};

TEST(IsmReportTest, TheBodyHasEverySectionWithItsExactHeading)
{
    TIsmReportFixture f;
    f.AddWalkers();
    TIsmReportParams params;
    params.StepResultCount = 5; // 10 s / 4 = 2.5 s
    TIsmReport report(f.Model.get(), &params, 2);
    const QString body = TIsmReportFixture::Body(report);
    const QString headings[] = {
        QStringLiteral(
            "\\fs20 {\\b 1.Исходные данные для расчета фактического времени эвакуации\\qc\\par\\par}"),
        QStringLiteral("1.1 Размещение людей по помещениям:\\ql\\par\\par"),
        QStringLiteral("1.1.1 Информация о размещении отдельного человека:\\ql\\par\\par"),
        QStringLiteral("1.2 Геометрические параметры помещений:\\ql\\par\\par"),
        QStringLiteral("1.3 Геометрические параметры проемов:\\ql\\par\\par"),
        QStringLiteral("1.4 Геометрические параметры лестничных маршей, пандусов и площадок (при "
                       "наличии)\\ql\\par\\par"),
        QStringLiteral("1.5 Общая схема эвакуации\\ql\\par\\par"),
        QStringLiteral("{\\par\\b 2.Результаты расчета фактического времени эвакуации\\qc\\par\\par}"),
        QStringLiteral("2.1 Время фактической эвакуации в расчетных точках/дверных проемах:\\ql\\par\\par"),
        QStringLiteral("2.2 Информация  по эвакуации человека/группы:\\ql\\par\\par"),
        QStringLiteral("2.3 Информация по эвакуации из здания наружу/в безопасную зону:\\ql\\par\\par"),
        QStringLiteral("2.4 Схемы эвакуации в динамике:\\ql\\par "),
    };
    // Each search starts where the previous heading was found, which checks the order as well as
    // the presence. A missing heading gives -1 and fails, and std::max then keeps the old position
    // so that the remaining headings are still checked from a valid place.
    qsizetype at = 0;
    for (const QString &h : headings) {
        const qsizetype found = body.indexOf(h, at);
        EXPECT_GE(found, at) << h.toStdString();
        at = std::max(at, found);
    }
    // Schemes at the nearest whole seconds, halves to even, of 0, 2.5, 5, 7.5 and 10.
    const int seconds[] = {0, 2, 5, 8, 10};
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(body.contains(
            QStringLiteral("\\par 2.4.%1 Расположение людей на %2 сек:\\ql\\par").arg(k + 1).arg(seconds[k])))
            << k;
    EXPECT_FALSE(body.contains(QStringLiteral("2.4.6 ")));
    EXPECT_TRUE(RtfBracesBalanced(body));
    EXPECT_EQ(report.SchemeSeconds(), QList<int>({0, 2, 5, 8, 10}));
    // The general scheme, five timed schemes with a density map each, and the two charts.
    EXPECT_EQ(body.count(QStringLiteral("\\pict")), 13);
}

TEST(IsmReportTest, OptionsLeaveOutTheirSections)
{
    TIsmReportFixture f;
    f.AddWalkers();
    TIsmReportParams params;
    params.ShowDetailTable = false;
    params.ShowFloorImages = false;
    params.ShowDensityMap = false;
    params.ShowDinamicChart = false;
    params.ShowDensityChart = false;
    // The count decides here because StepResult keeps its default of 0; with a fixed interval the
    // count would be ignored and the timed schemes would stay.
    params.StepResultCount = 0;
    TIsmReport report(f.Model.get(), &params, 2);
    const QString body = TIsmReportFixture::Body(report);
    EXPECT_TRUE(body.contains(QStringLiteral("1.1 Размещение людей")));
    // With the schemes, density maps and both charts switched off, no picture of any kind may
    // remain, hence the check for the picture keyword beside the section numbers.
    for (const char *gone : {"1.1.1 ", "1.5 ", "2.2 ", "2.4 ", "\\pict"})
        EXPECT_FALSE(body.contains(QString::fromUtf8(gone))) << gone;
}

TEST(IsmReportTest, InspectorRowsShowCountsTimesOrFourDashes)
{
    TIsmReportFixture f;
    f.AddWalkers();
    // The single tables can be asked for without report parameters, so null is passed wherever a
    // test does not depend on an option.
    TIsmReport report(f.Model.get(), nullptr, 2);
    QString rtf;
    ASSERT_TRUE(report.ResultTableInspector(rtf));
    EXPECT_TRUE(
        rtf.contains(QStringLiteral("{\\pard\\fs20 Линия 2\\ql\\cell -\\qc\\cell -\\qc\\cell -\\qc\\cell "
                                    "-\\qc\\cell}")));
    // Both walkers cross "Линия 1": Иванов at 2.5 s, Петров at 2 s; the earliest start is 0.
    const qsizetype line1 = rtf.indexOf(QStringLiteral("{\\pard\\fs20 Линия 1\\ql\\cell "));
    ASSERT_GE(line1, 0);
    // The row is cut at its first closing brace, so the checks below cannot be satisfied by text
    // from another line's row. The brace itself is left out, which is why the row ends with a cell
    // mark.
    const QString row = rtf.mid(line1, rtf.indexOf(QLatin1Char('}'), line1) - line1);
    EXPECT_TRUE(row.contains(QStringLiteral("1 - Нет"))) << row.toStdString();
    EXPECT_TRUE(row.contains(QStringLiteral("1 - ") + GetMMGroupName(2, false))) << row.toStdString();
    EXPECT_TRUE(row.endsWith(QStringLiteral("\\qc\\cell ") + YvNum(0) + QStringLiteral("\\qc\\cell ")))
        << row.toStdString();
}

TEST(IsmReportTest, ExitRowsCountThePersonsThatReachedThem)
{
    TIsmReportFixture f;
    f.AddWalkers();
    TIsmReport report(f.Model.get(), nullptr, 2);
    QString rtf;
    ASSERT_TRUE(report.ResultTableSafeArea(rtf));
    // Two persons arrived, the later of them after 10 s, and the table gives times in minutes: 10
    // / 60.
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\pard\\fs20 Выход А\\ql\\cell 2\\qc\\cell ") +
                             YvNum(10.0 / 60) + QStringLiteral("\\qc\\cell }")))
        << rtf.toStdString();
    // An exit nobody reached keeps its row with a count of 0, but its time is a dash, as 0 would
    // read as an immediate evacuation.
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\pard\\fs20 Выход Б\\ql\\cell 0\\qc\\cell -\\qc\\cell }")))
        << rtf.toStdString();
}

TEST(IsmReportTest, PersonsByRoomAreSummedPerRoomAndFloor)
{
    TIsmReportFixture f;
    f.AddWalkers();
    // x = 700 lies in the second room. The delay of 60 s appears as 1 in the last cell of that
    // room's row, because the table is in minutes.
    f.AddStanding(QPoint(700, 100), 0, QStringLiteral("Сидоров"))->SetModelDelay(60);
    // This point is inside "Выход Б" but in neither room: standing in a safe area does not count
    // as being in a room.
    f.AddStanding(QPoint(100, 700), 0, QStringLiteral("Вне помещений"));
    TIsmReport report(f.Model.get(), nullptr, 2);
    QString rtf;
    ASSERT_TRUE(report.SourceTablePersonByRoom(rtf));
    // Group entries carry the projection area of a person after a slash; 0.125 m2 is what
    // AddStanding gives everybody.
    const QString area = QStringLiteral("/") + YvNum(0.125);
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\pard\\qc\\fs20 Этаж 1\\cell}")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\pard\\fs20 Комната 1\\ql\\cell 2\\qc\\cell ")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\pard\\fs20 Комната 2\\ql\\cell 1\\qc\\cell 1 - Нет") + area +
                             QStringLiteral("\\ql\\cell 1\\qc\\cell }")))
        << rtf.toStdString();
    // The person outside every room is left out of the floor's total.
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\pard\\fs20 Итого на этаже\\ql\\cell 3\\qc\\cell ")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\ql\\cell -\\qc\\cell }")));

    QString persons;
    ASSERT_TRUE(report.SourceTablePerson(persons));
    EXPECT_TRUE(
        persons.contains(QStringLiteral("{\\pard\\fs20 Сидоров\\ql\\cell -\\qc\\cell Комната 2/Этаж 1\\qc")));
    // Unlike the table by rooms, the list of persons keeps somebody outside every room and puts a
    // dash in place of the room and floor.
    EXPECT_TRUE(persons.contains(QStringLiteral("{\\pard\\fs20 Вне помещений\\ql\\cell -\\qc\\cell -\\qc")));
}

TEST(IsmReportTest, PersonResultsListTheLinesCrossedAndTheEvacuationTime)
{
    TIsmReportFixture f;
    f.AddWalkers();
    // His history holds the start only and he has no exit, so he supplies the row without an
    // evacuation time.
    f.AddStanding(QPoint(700, 100), 0, QStringLiteral("Сидоров"));
    TIsmReport report(f.Model.get(), nullptr, 2);
    QString rtf;
    ASSERT_TRUE(report.ResultTablePerson(rtf));
    const qsizetype at = rtf.indexOf(QStringLiteral("{\\pard\\fs20 Иванов\\ql\\cell"));
    ASSERT_GE(at, 0);
    const QString row = rtf.mid(at, rtf.indexOf(QLatin1Char('}'), at) - at);
    EXPECT_TRUE(row.contains(QStringLiteral("Линия 1 - ")));
    EXPECT_FALSE(row.contains(QStringLiteral("Линия 2")));
    EXPECT_TRUE(row.endsWith(YvNum(10.0 / 60) + QStringLiteral("\\qc\\cell "))) << row.toStdString();
    // Somebody who never got out shows a dash, not -1 s.
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\qc\\cell -\\qc\\cell }")));
}

TEST(IsmReportTest, OpeningsRoomsAndLandings)
{
    TIsmReportFixture f;
    TIsmReport report(f.Model.get(), nullptr, 2);
    QString rtf;
    ASSERT_TRUE(report.SourceTableRoom(rtf));
    // The area follows from the outline and the plan scale: 400 x 500 pixels are 4 x 5 m = 20 m2.
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\pard\\fs20 Комната 2\\ql\\cell ") + YvNum(20) +
                             QStringLiteral("\\qc\\cell ") + YvNum(2.5) + QStringLiteral("\\qc\\cell }")))
        << rtf.toStdString();
    ASSERT_TRUE(report.SourceTableStair(rtf));
    // The plan stores the name "П1" alone; the word before it is added by the report. The 2 and 1
    // are the width and length set in the fixture, and the last cell has no value to show.
    EXPECT_TRUE(rtf.contains(
        QStringLiteral("{\\pard\\fs20 Площадка П1\\ql\\cell 2\\qc\\cell 1\\qc\\cell -\\qc\\cell }")))
        << rtf.toStdString();
}

// Uses the base fixture, because the larger one always has doors. The same plan is tried with and
// without a door: the density chart is refused and writes no picture without one, while the
// evacuation chart is made either way.
TEST(IsmReportTest, TheDoorDensityChartNeedsADoorLeadingOut)
{
    for (const bool withDoors : {true, false}) {
        TIsmModelFixture f;
        f.AddRoom(QStringLiteral("Комната 1"), RectOutline(0, 0, 600, 500));
        f.AddSafe(QStringLiteral("Выход А"), RectOutline(600, 0, 300, 500));
        if (withDoors) {
            auto door = std::make_unique<TGraphicDoor>(ptDoor);
            door->SetFloor(0);
            // The door spans x = 590 to 610 and so straddles the border at x = 600 between the
            // room and the exit.
            door->Bounds = QPolygon{QPoint(590, 290), QPoint(590, 250), QPoint(610, 250), QPoint(610, 290)};
            f.Plan->SetupParent(f.Plan->Doors.Add(std::move(door)));
        }
        f.AddWalker(QStringLiteral("Иванов"), TIsmReportFixture::Walk(100, 200, 6), nullptr);
        TIsmReport report(f.Model.get(), nullptr, 2);
        QString rtf;
        EXPECT_EQ(report.ResultDensityChart(rtf), withDoors);
        EXPECT_EQ(rtf.contains(QStringLiteral("\\pict")), withDoors);
        EXPECT_TRUE(report.ResultDinamicChart(rtf));
    }
}

// The limit is strict: 359.9 s still fits and 360 s does not. The worst line decides wherever it
// stands in the list, which is why the excessive value comes second in one case and first in
// another.
TEST(IsmReportTest, CrowdingOfSixMinutesOrMoreDoesNotFit)
{
    TIsmReportFixture f;
    const struct {
        double Crowding[2];
        bool Fit;
    } cases[] = {{{100, 360}, false}, {{359.9, 20}, true}, {{0, 0}, true}, {{400, 0}, false}};
    for (const auto &c : cases) {
        TIsmReport report(f.Model.get(), nullptr, 2);
        // The plan has no persons, so the verdict can only come from this hand-made list, whose
        // ownership passes to the report in SetInfoList.
        std::vector<std::unique_ptr<TIsmInspectorInfo>> list;
        for (const double crowding : c.Crowding) {
            auto info = std::make_unique<TIsmInspectorInfo>(f.Line1, 0);
            TIsmInspectorInfoItem item;
            item.MMGroup = 0;
            item.PersonCount = 1;
            item.MaxCrowding = crowding;
            item.t = 100;
            info->AddInfo(item);
            list.push_back(std::move(info));
        }
        report.SetInfoList(std::move(list));
        EXPECT_EQ(report.MaxCongestionTimeFit(), c.Fit) << c.Crowding[0] << " " << c.Crowding[1];
    }
}

TEST(IsmReportTest, CrowdingComesFromTheStoredHistories)
{
    TIsmReportFixture f;
    TXqPerson *p = f.AddWalker(QStringLiteral("Иванов"), TIsmReportFixture::Walk(100, 200, 10), f.ExitA);
    // Three steps in a dense crowd before the line at x = 3.5 m.
    for (int k = 1; k <= 3; ++k)
        p->History()[k].Density = 0.8;
    TIsmReport report(f.Model.get(), nullptr, 2);
    EXPECT_DOUBLE_EQ(report.MaxCongestionTimeMin(), 3.0 / 60);
    EXPECT_TRUE(report.MaxCongestionTimeFit());
    // There is one entry per line, including "Линия 2", which nobody crosses.
    EXPECT_EQ(report.InfoList().size(), 2u);
}

TEST(IsmReportTest, PersonCountsGoByFloorRoomAndGroup)
{
    TIsmReportFixture f;
    f.AddWalkers();
    f.AddStanding(QPoint(100, 700), 0, QStringLiteral("Вне помещений"));
    TIsmReport report(f.Model.get(), nullptr, 2);
    ASSERT_TRUE(report.FillPersonCountInfo(true));
    const TYvPersonCountInfo *info = report.PersonCountInfo();
    ASSERT_NE(info, nullptr);
    // Here the person outside the rooms does count, unlike in the floor total of the table by
    // rooms. Only Петров has a group other than 0, hence the single person in TotalMGN.
    EXPECT_EQ(info->Total(), 3);
    EXPECT_EQ(info->TotalMGN(), 1);
    // The two persons in the room belong to different groups, so the counts of all items visited
    // are added up.
    int inRoom1 = 0;
    info->LoopItemByRoom(f.Room1->ID(),
                         [&](const TYvPersonCountItem &AItem, bool) { inRoom1 += AItem.PersonCount; });
    EXPECT_EQ(inRoom1, 2);
    // Filled once: a second call does not count again.
    EXPECT_TRUE(report.FillPersonCountInfo(false));
    EXPECT_EQ(report.PersonCountTotal(), 3);
}

TEST(IsmReportTest, GroupNamesStopBeforeTheirBracket)
{
    // Guards the exact comparison in the loop: if no group name began with the expected text, that
    // comparison would be skipped unnoticed.
    bool sawExample = false;
    for (int g = 0; g <= 10; ++g) {
        const QString full = GetMMGroupName(g, true);
        const QString shortened = TIsmReport::MMGroupLongName(g);
        EXPECT_TRUE(full.startsWith(shortened)) << g;
        EXPECT_FALSE(shortened.contains(QLatin1Char('(')));
        EXPECT_FALSE(shortened.endsWith(QLatin1Char(' ')));
        if (full.startsWith(QStringLiteral("Дети дошкольного возраста ("))) {
            EXPECT_EQ(shortened, QStringLiteral("Дети дошкольного возраста"));
            sawExample = true;
        }
    }
    EXPECT_TRUE(sawExample);
}

TEST(IsmReportTest, LegendAddsOneLinePerColour)
{
    // A copy of the global settings, put back right after the drawing so that later tests do not
    // inherit these colours.
    TISMParams saved = GlobalState().ISMParams();
    TISMParams params = saved;
    // The index is the group number and -1 means no colour. Red is in the low byte here, so
    // 0x0000FF is the red that Qt returns as 0xFF0000.
    params.MMColors = {-1, 0x0000FF, 0x0000FF, 0x00FF00, -1, -1, -1, -1, -1};
    GlobalState().SetISMParams(params);
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Groups 1 and 2 share a colour, 4 has none: two lines.
    TIsmReport::DrawMMGroupLegend(picture, {1, 2, 3, 4});
    GlobalState().SetISMParams(saved);
    // The picture grows downwards by 15 pixels a line: 100 + 2 * 15 = 130. The samples below are
    // taken 7 pixels into each line, inside its colour mark.
    EXPECT_EQ(picture.size(), QSize(200, 130));
    EXPECT_EQ(picture.pixel(40, 100 + 7) & 0xFFFFFF, 0xFF0000u); // red as Qt reads it
    EXPECT_EQ(picture.pixel(40, 115 + 7) & 0xFFFFFF, 0x00FF00u);
}

TEST(IsmReportTest, NoIndividualFlowModelIsRefused)
{
    TIsmReportFixture f;
    // The model was given the address of these options, so a change made after the fixture is
    // built still reaches the report's constructor, which must throw.
    f.Options.SetYVModelType(yvHollant);
    EXPECT_THROW(TIsmReport(f.Model.get(), nullptr, 2), EQvError);
}

TEST(IsmReportTest, TheWrittenDocumentOpensInLibreOffice)
{
    TIsmReportFixture f;
    f.AddWalkers();
    TIsmReportParams params;
    // Three schemes over 10 s lie 10 / 2 = 5 s apart, so scheme 2.4.2 is the one at 5 s looked for
    // at the end.
    params.StepResultCount = 3;
    TIsmReport report(f.Model.get(), &params, 2);
    QString shown;
    // The callback only notes the name, which must be the same file that GenerateAndShow returns.
    report.OnShow = [&](const QString &AFile) { shown = AFile; };
    const QString file = report.GenerateAndShow(false);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(shown, file);
    // Set up as soon as the name is known, so the file is removed on every way out, including the
    // early return below.
    const auto removeFile = qScopeGuard([&] { QFile::remove(file); });
    const QByteArray rtf = ReadTestFile(file);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(RtfBracesBalanced(rtf));
    ExpectConvertsToPdf(file);
    // A skip or fatal failure inside the helper ends only the helper, so this test has to return
    // by itself.
    if (IsSkipped() || HasFatalFailure())
        return;
    QTemporaryDir dir;
    const QString text = ConvertWithLibreOffice(file, QStringLiteral("txt:Text (encoded):UTF8"), dir.path());
    ASSERT_FALSE(text.isEmpty());
    const QString plain = QString::fromUtf8(ReadTestFile(text));
    // These are searched in the converted plain text, which shows that the words survive being
    // read as RTF, not merely that they were written.
    for (const char *h : {"1.Исходные данные для расчета фактического времени эвакуации",
                          "1.1 Размещение людей по помещениям:", "1.2 Геометрические параметры помещений:",
                          "2.1 Время фактической эвакуации в расчетных точках/дверных проемах:",
                          "2.3 Информация по эвакуации из здания наружу/в безопасную зону:",
                          "2.4.2 Расположение людей на 5 сек:", "Итого на этаже", "Выход Б"})
        EXPECT_TRUE(plain.contains(QString::fromUtf8(h))) << h;
}

} // namespace
