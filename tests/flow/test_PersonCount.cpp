// Person counts of the evacuation reports: the sorted merging list, its regroupings by floor and
// mobility group, and the lines the reports print from them.
#include "FlowTestNet.h"

#include "base/FloatUtils.h"
#include "flow/u_YV_Report.h"

#include <gtest/gtest.h>

namespace {

// Collects person counts, reads them back as a sorted list or through the regrouping loops, and
// compares the result with literal tables. The helpers turn rows of input into a
// TYvPersonCountInfo and turn its entries or loop callbacks into plain records, so all list tests
// share one comparison. The report tests fill the same kind of list from the entrances of a small
// network and check the RTF text made from it. Areas are kept and compared as text, so tests that
// show one fix the decimal separator before collecting.
struct TPersonCollect {
    int floor;
    quint32 room;
    int persons;
    double area;
    int group;
};

// One entry as a test sees it, with the area as text. Fields that a regrouping does not keep hold
// neutral values: -1 for floor or group, 0 for the room and an empty area.
struct TPersonSeen {
    int floor;
    quint32 room;
    int group;
    QString area;
    int persons;
    bool last;
};

// Copies the fields out inside the callback, so the records stay valid whatever the loop does with
// its item afterwards. A loop that makes no call yields an empty list.
std::vector<TPersonSeen> RecordPersonLoop(const std::function<void(const TLoopPersonCountItemProc &)> &ALoop)
{
    std::vector<TPersonSeen> seen;
    ALoop([&](const TYvPersonCountItem &AItem, bool AIsLast) {
        seen.push_back(
            {AItem.FloorIndex, AItem.RoomID, AItem.MMGroup, AItem.SquareProj, AItem.PersonCount, AIsLast});
    });
    return seen;
}

void ExpectPersonsSeen(const std::vector<TPersonSeen> &AActual, const std::vector<TPersonSeen> &AExpected)
{
    // A size mismatch ends this helper before the indexing below could run past the shorter list.
    // It does not end the calling test, which goes on with its next check.
    ASSERT_EQ(AActual.size(), AExpected.size());
    for (size_t i = 0; i < AActual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(AActual[i].floor, AExpected[i].floor);
        EXPECT_EQ(AActual[i].room, AExpected[i].room);
        EXPECT_EQ(AActual[i].group, AExpected[i].group);
        EXPECT_EQ(AActual[i].area, AExpected[i].area);
        EXPECT_EQ(AActual[i].persons, AExpected[i].persons);
        EXPECT_EQ(AActual[i].last, AExpected[i].last);
    }
}

// Feeds the rows in the order given, so a test can pass them unsorted and see the order that the
// list makes of them.
TYvPersonCountInfo CollectedPersons(const std::vector<TPersonCollect> &AItems)
{
    TYvPersonCountInfo info;
    for (const TPersonCollect &c : AItems)
        info.Collect(c.floor, c.room, c.persons, c.area, c.group);
    return info;
}

// Reads the list directly by its index from 0. The last flag is worked out here from the position,
// to allow the same comparison as for the loops.
std::vector<TPersonSeen> PersonEntries(const TYvPersonCountInfo &AInfo)
{
    std::vector<TPersonSeen> seen;
    for (int i = 0; i < AInfo.Count(); ++i) {
        const TYvPersonCountItem &item = AInfo.Item(i);
        seen.push_back({item.FloorIndex, item.RoomID, item.MMGroup, item.SquareProj, item.PersonCount,
                        i == AInfo.Count() - 1});
    }
    return seen;
}

} // namespace

TEST(TYvPersonCountInfo, CollectMergesEqualEntriesInSortedOrder)
{
    // Must stand before the first Collect: the area is turned into text with the current
    // separator, and a comma would break the comparison with "0.1".
    const TFormatSettingsScope point(QLatin1Char('.'));
    struct Case {
        const char *name;
        std::vector<TPersonCollect> collect;
        std::vector<TPersonSeen> entries;
        int total, mgn;
    };
    // Entries merge when room, floor, group and area text agree: 0.1 and 0.1000001 both read
    // "0.1", so 10 + 7 = 17 persons share one entry. In the sorting case floor 0 comes last
    // because its room 2 follows room 1. In the MGN case groups 1 and 10 give 4 + 6 = 10 out of
    // 19.
    const Case cases[] = {
        {"the same entry twice",
         {{1, 5, 10, 0.1, 0}, {1, 5, 10, 0.1, 0}},
         {{1, 5, 0, "0.1", 20, true}},
         20,
         0},
        {"areas equal as text",
         {{1, 5, 10, 0.1, 0}, {1, 5, 7, 0.1000001, 0}},
         {{1, 5, 0, "0.1", 17, true}},
         17,
         0},
        {"room before floor before group before area",
         {{2, 1, 1, 0.1, 0}, {0, 2, 2, 0.1, 0}, {2, 1, 3, 0.1, 3}, {1, 1, 4, 0.25, 0}, {1, 1, 5, 0.125, 0}},
         {{1, 1, 0, "0.125", 5, false},
          {1, 1, 0, "0.25", 4, false},
          {2, 1, 0, "0.1", 1, false},
          {2, 1, 3, "0.1", 3, false},
          {0, 2, 0, "0.1", 2, true}},
         15,
         3},
        {"groups above 0 count as MGN",
         {{0, 0, 4, 0.1, 1}, {0, 0, 6, 0.1, 10}, {0, 0, 9, 0.1, 0}},
         {{0, 0, 0, "0.1", 9, false}, {0, 0, 1, "0.1", 4, false}, {0, 0, 10, "0.1", 6, true}},
         19,
         10},
        {"nothing collected", {}, {}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TYvPersonCountInfo info = CollectedPersons(c.collect);
        ExpectPersonsSeen(PersonEntries(info), c.entries);
        EXPECT_EQ(info.Total(), c.total);
        EXPECT_EQ(info.TotalMGN(), c.mgn);
    }
}

// The loops sum over entries that need not be neighbours. Sorted by room, the floors run 1, 2, 2,
// 0, 2, so floor 2 has to be gathered from three places: 10 + 5 + 1 = 16.
TEST(TYvPersonCountInfo, LoopsRegroupByFloorGroupAndRoom)
{
    const TFormatSettingsScope point(QLatin1Char('.'));
    // Rooms sort before floors, so floor 0 appears both before and after floor 1.
    const TYvPersonCountInfo info = CollectedPersons(
        {{2, 1, 10, 0.1, 0}, {1, 1, 3, 0.1, 2}, {2, 2, 5, 0.1, 2}, {0, 3, 7, 0.1, 0}, {2, 4, 1, 0.1, 0}});
    const auto floors = [&](const TLoopPersonCountItemProc &p) { info.LoopFloor(p); };
    // Returns a loop bound to one floor; -1 stands for all floors. AFloor is captured by value
    // because the returned function outlives this call.
    const auto groups = [&](int AFloor) {
        return [&info, AFloor](const TLoopPersonCountItemProc &p) { info.LoopMMGroup(AFloor, p); };
    };
    const auto room = [&](quint32 ARoom) {
        return [&info, ARoom](const TLoopPersonCountItemProc &p) { info.LoopItemByRoom(ARoom, p); };
    };
    struct Case {
        const char *name;
        std::function<void(const TLoopPersonCountItemProc &)> loop;
        std::vector<TPersonSeen> seen;
    };
    // Over all floors group 0 has 10 + 7 + 1 = 18 persons and group 2 has 3 + 5 = 8. On floor 2
    // alone they have 11 and 5. The room loop does not sum: it passes the entries on with their
    // own floor, group and area. A floor or room without people makes no call at all.
    const Case cases[] = {
        {"floors", floors, {{0, 0, -1, "", 7, false}, {1, 0, -1, "", 3, false}, {2, 0, -1, "", 16, true}}},
        {"groups of all floors", groups(-1), {{-1, 0, 0, "", 18, false}, {-1, 0, 2, "", 8, true}}},
        // Floor 2 entries follow an entry of floor 1 (room 1) and of floor 0 (room 3): none is lost.
        {"groups of floor 2", groups(2), {{-1, 0, 0, "", 11, false}, {-1, 0, 2, "", 5, true}}},
        {"groups of floor 1", groups(1), {{-1, 0, 2, "", 3, true}}},
        {"groups of a floor without people", groups(7), {}},
        {"room 1", room(1), {{1, 1, 2, "0.1", 3, false}, {2, 1, 0, "0.1", 10, true}}},
        {"room 4", room(4), {{2, 4, 0, "0.1", 1, true}}},
        {"a room without people", room(9), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPersonsSeen(RecordPersonLoop(c.loop), c.seen);
    }
}

// Two lists agree on a room when its entries match in floor, group, area and persons. The order of
// collecting plays no part, and neither do differences in other rooms: room 1 matches although
// room 2 does not.
TEST(TYvPersonCountInfo, SameRoomComparesTheRoomsEntries)
{
    const TYvPersonCountInfo a = CollectedPersons({{0, 1, 5, 0.1, 0}, {0, 1, 2, 0.1, 1}, {0, 2, 3, 0.1, 0}});
    const TYvPersonCountInfo sameRoom1 =
        CollectedPersons({{0, 1, 2, 0.1, 1}, {0, 1, 5, 0.1, 0}, {1, 2, 3, 0.1, 0}});
    const TYvPersonCountInfo morePersons = CollectedPersons({{0, 1, 6, 0.1, 0}, {0, 1, 2, 0.1, 1}});
    const TYvPersonCountInfo oneEntryMore =
        CollectedPersons({{0, 1, 5, 0.1, 0}, {0, 1, 2, 0.1, 1}, {0, 1, 1, 0.2, 0}});
    EXPECT_TRUE(a.SameRoom(1, sameRoom1));
    EXPECT_FALSE(a.SameRoom(2, sameRoom1)); // floor differs
    EXPECT_FALSE(a.SameRoom(1, morePersons));
    // Checked in both directions, because a comparison that walks the entries of one side alone
    // would miss an extra entry on the other.
    EXPECT_FALSE(a.SameRoom(1, oneEntryMore));
    EXPECT_FALSE(oneEntryMore.SameRoom(1, a));
    // A room absent from both lists counts as equal, since there are no entries to differ.
    EXPECT_TRUE(a.SameRoom(5, morePersons)); // neither has the room
}

TEST(TYVReport, PersonCountLinesPerGroupUseTheRussianPlural)
{
    TFlowTestNet n;
    TYVReport report(TYvReportModel{&n.Net}, 2);
    struct Case {
        int group, persons;
        bool last;
        bool result;
        const char *line;
    };
    // The noun follows the last digits: 1 takes "человек", 3 and 22 take "человека", 5 takes
    // "человек", and 12 and 111 take "человек" despite their last digit. The last line of a list
    // ends with a full stop, the others with a semicolon.
    const Case cases[] = {
        {1, 3, true, true, "{\\ql\\f1\\fs24 \\tab - M1 - 3 человека.\\par}"},
        {0, 1, false, true, "{\\ql\\f1\\fs24 \\tab - Без ограничений - 1 человек;\\par}"},
        {2, 5, false, true, "{\\ql\\f1\\fs24 \\tab - M2 - 5 человек;\\par}"},
        {2, 12, true, true, "{\\ql\\f1\\fs24 \\tab - M2 - 12 человек.\\par}"},
        {2, 22, true, true, "{\\ql\\f1\\fs24 \\tab - M2 - 22 человека.\\par}"},
        {3, 111, true, true, "{\\ql\\f1\\fs24 \\tab - M3 - 111 человек.\\par}"},
        {1, 0, true, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.persons);
        // Starts with old text to show that the call replaces it even when it returns false: for 0
        // persons the line comes back empty.
        QString line = QStringLiteral("old");
        EXPECT_EQ(report.SourcePersonCountMMGroupItem(c.group, c.persons, line, c.last), c.result);
        EXPECT_EQ(line, QString::fromUtf8(c.line));
    }
}

TEST(TYVReport, PersonCountsComeFromTheEntrances)
{
    const TFormatSettingsScope point(QLatin1Char('.'));
    // The model holds a pointer to the network, so the network is declared first and outlives the
    // report.
    TFlowTestNet empty(2);
    TYVReport none(TYvReportModel{&empty.Net}, 2);
    QString text = QStringLiteral("old");
    EXPECT_FALSE(none.SourcePersonCountFloor(text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(none.SourcePersonCountMMGroup(text));
    EXPECT_EQ(none.PersonCountTotal(), 0);

    TFlowTestNet n(2);
    // Floors are numbered from 1 here. The braces and the backslash are control characters in RTF
    // and must come out escaped.
    n.Net.EtagList[2].Name = QStringLiteral("Этаж {2}\\");
    n.Entrance(10, 0.1, 0, 2);
    n.Entrance(4, 0.125, 1, 1);
    n.Entrance(6, 0.1, 0, 2);
    n.Exit();
    TYVReport report(TYvReportModel{&n.Net}, 2);
    EXPECT_EQ(report.PersonCountTotal(), 20);
    EXPECT_EQ(report.PersonCountInfo()->TotalMGN(), 4);
    // Floor 2 has two entrances, 10 + 6 = 16 persons, and floor 1 has 4. The floors are printed in
    // ascending order, although the entrance on floor 2 was added first.
    ASSERT_TRUE(report.SourcePersonCountFloor(text));
    // The floor name typed by the user cannot break the document.
    EXPECT_EQ(text, QStringLiteral("{\\pard\\ql\\fs24\\f1 Количество человек (Этаж № 1): 4\\par}"
                                   "{\\pard\\ql\\fs24\\f1 Количество человек (Этаж \\{2\\}\\\\): 16\\par}"));
    ASSERT_TRUE(report.SourcePersonCountMMGroup(text));
    EXPECT_EQ(text, QStringLiteral("{\\ql\\f1\\fs24 \\tab - Без ограничений - 16 человек;\\par}"
                                   "{\\ql\\f1\\fs24 \\tab - M1 - 4 человека.\\par}"));
    QString line;
    // Item 0 is the entrance on floor 1, added second but sorted first. This line has neither a
    // paragraph nor a closing mark, unlike the group lines.
    EXPECT_TRUE(report.SourcePersonCountItem(report.PersonCountInfo()->Item(0), line, false));
    EXPECT_EQ(line, QStringLiteral("4 - M1 (0.125 м{\\super 2})"));
}

TEST(TYVReport, PersonCountsByRoomAskTheFirePlan)
{
    const TFormatSettingsScope point(QLatin1Char('.'));
    TFlowTestNet n;
    const int a = n.Entrance(10);
    n.Entrance(5, 0.2);
    n.Exit();
    TYvReportModel model{&n.Net};
    const QPoint pointOfA(n.Net.Node[a].X, n.Net.Node[a].Y);
    // Stands in for the fire plan: it answers room 7 at the point of the first entrance and 0
    // anywhere else. The floor index counts from 0 here. The point is captured by value, so the
    // callback does not depend on this scope.
    model.RoomAt = [pointOfA](int AFloor, const QPoint &APoint) -> quint32 {
        return AFloor == 0 && APoint == pointOfA ? 7 : 0;
    };
    // The using declarations make FillPersonCountInfo callable from the test and inherit the
    // constructors, so the list can be filled by room directly.
    struct Probe : TYVReport {
        using TYVReport::FillPersonCountInfo;
        using TYVReport::TYVReport;
    } report(model, 2);
    ASSERT_TRUE(report.FillPersonCountInfo(true));
    QString text;
    // The text is filled although the call returns false, so the result must not be read as
    // "nothing found".
    EXPECT_FALSE(report.SourcePersonCountRoomItem(7, text));
    EXPECT_EQ(text, QStringLiteral("10 - Без ограничений (0.1 м{\\super 2})"));
    // Persons for whom no room was found are gathered under room 0, apart from the 10 in room 7.
    report.SourcePersonCountRoomItem(0, text);
    EXPECT_EQ(text, QStringLiteral("5 - Без ограничений (0.2 м{\\super 2})"));
}
