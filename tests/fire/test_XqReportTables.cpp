// Report time tables: equal consecutive rows become one row over a span of time, and tables of
// entries whose rows all agree become one table that names all of them.
#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "fire/XqReportTables.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Entries live as long as the fixture; tables only point at them.
struct TEntries {
    std::deque<TRoomData> Data;

    TRoomData *Room(const QString &AName, bool AOchag = false, double AHr = 1.7)
    {
        TRoomData &d = Data.emplace_back();
        d.name = AName;
        d.hr = AHr;
        d.IsOchag = AOchag;
        return &d;
    }
};

std::unique_ptr<TXqItemTable> OfpRow(int AStep, const QString &AT, const QString &AQ = QStringLiteral("0"))
{
    auto row = std::make_unique<TOfpItemTable>(AStep);
    row->OFP_T = AT;
    row->OFP_L = QStringLiteral("20");
    row->OFP_q = AQ;
    return row;
}

QStringList Labels(const TXQTable &ATable)
{
    QStringList out;
    for (int i = 0; i < ATable.Count(); ++i)
        out << ATable.Items(i)->StepFromTo();
    return out;
}

// A table of the entry with rows of the given temperatures at 0, 10, 20, ... s.
std::unique_ptr<TXQTable> TableOf(TRoomData *AEntry, const QStringList &ATemps)
{
    auto table = std::make_unique<TXQTable>(0, 0, AEntry);
    for (int i = 0; i < ATemps.size(); ++i)
        table->Collect(OfpRow(10 * i, ATemps[i]));
    return table;
}

QStringList Names(const TXqTableList &AList)
{
    QStringList out;
    for (int i = 0; i < AList.Count(); ++i) {
        QStringList entries;
        for (const TRoomData *d : AList.Items(i)->FIndexList)
            entries << d->ShortName();
        out << entries.join(QLatin1Char('+'));
    }
    return out;
}

} // namespace

TEST(TXQTable, CollectJoinsEqualConsecutiveRowsIntoSpans)
{
    struct TCase {
        const char *Name;
        QStringList Temps; // one row every 10 s from 0 s
        QStringList Labels;
        std::vector<bool> Taken; // what Collect answered for each row
    };
    const std::vector<TCase> cases = {
        {"all equal", {"293", "293", "293"}, {"0-20"}, {true, false, false}},
        {"new value at 30 s", {"293", "293", "293", "300"}, {"0-20", "30"}, {true, false, false, true}},
        {"span after a change", {"293", "300", "300", "300", "300", "300", "300"}, {"0", "10-60"}, {}},
        {"back to an earlier value is a new row", {"293", "300", "293"}, {"0", "10", "20"}, {}},
        {"one row", {"293"}, {"0"}, {true}},
    };
    TEntries e;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TXQTable table(0, 0, e.Room(QStringLiteral("1")));
        std::vector<bool> taken;
        for (int i = 0; i < c.Temps.size(); ++i)
            taken.push_back(table.Collect(OfpRow(10 * i, c.Temps[i])));
        EXPECT_EQ(Labels(table), c.Labels);
        if (!c.Taken.empty())
            EXPECT_EQ(taken, c.Taken);
        EXPECT_TRUE(table.IsOfpTable());
    }
}

TEST(TXQTable, HeatFluxSplitsRowsOnlyInRoomsExposedToTheFire)
{
    TEntries e;
    for (const bool ochag : {false, true}) {
        SCOPED_TRACE(ochag ? "fire room" : "other room");
        TXQTable table(0, 0, e.Room(QStringLiteral("1"), ochag));
        table.Collect(OfpRow(0, QStringLiteral("293"), QStringLiteral("0")));
        table.Collect(OfpRow(10, QStringLiteral("293"), QStringLiteral("150")));
        EXPECT_EQ(table.Count(), ochag ? 2 : 1);
        EXPECT_EQ(table.Items(0)->IsOchag, ochag) << "rows take the entry's exposure";
    }

    // A calculation point at a distance from a fire counts as exposed as well.
    TRoomData *point = e.Room(QStringLiteral("2"));
    point->Dist2Evak = 3;
    TXQTable table(0, 1, point);
    table.Collect(OfpRow(0, QStringLiteral("293"), QStringLiteral("0")));
    table.Collect(OfpRow(10, QStringLiteral("293"), QStringLiteral("150")));
    EXPECT_EQ(table.Count(), 2);
}

TEST(TXQTable, RowsOfOtherKindsOrValuesAreNotJoined)
{
    TEntries e;
    TXQTable table(0, 0, e.Room(QStringLiteral("1")));
    auto avg = [](int AStep, const QString &AFp) {
        auto row = std::make_unique<TAvgItemTable>(AStep);
        row->Fp = AFp;
        row->T2 = QStringLiteral("300");
        return row;
    };
    EXPECT_TRUE(table.Collect(avg(0, QStringLiteral("1"))));
    EXPECT_FALSE(table.Collect(avg(10, QStringLiteral("1"))));
    EXPECT_TRUE(table.Collect(avg(20, QStringLiteral("2"))));
    EXPECT_TRUE(table.Collect(OfpRow(30, QStringLiteral("1"))));
    EXPECT_EQ(Labels(table), (QStringList{"0-10", "20", "30"}));
    EXPECT_FALSE(table.IsOfpTable());
}

TEST(TXqTableList, MergeJoinsTablesWhoseRowsAllAgree)
{
    struct TCase {
        const char *Name;
        std::vector<std::pair<QString, QStringList>> Tables; // entry name, temperatures
        QStringList Names;
    };
    const std::vector<TCase> cases = {
        {"same rows", {{"1", {"293", "300"}}, {"2", {"293", "300"}}}, {"1+2"}},
        {"one extra row", {{"1", {"293", "300"}}, {"2", {"293", "300", "310"}}}, {"1", "2"}},
        {"same values, other spans",
         {{"1", {"293", "300", "300"}}, {"2", {"293", "293", "300"}}},
         {"1", "2"}},
        {"three, the middle one differs",
         {{"3", {"293"}}, {"1", {"293"}}, {"2", {"300"}}, {"4", {"300"}}},
         {"1+3", "2+4"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TEntries e;
        TXqTableList list;
        for (const auto &[name, temps] : c.Tables)
            list.Add(TableOf(e.Room(name), temps));
        list.Merge();
        EXPECT_EQ(Names(list), c.Names);
    }
    EXPECT_TRUE(TXqTableList::IsEmpty(nullptr));
    const TXqTableList none;
    EXPECT_TRUE(TXqTableList::IsEmpty(&none));
}

TEST(TXqTableList, SortsNamesNumericallyWhereBothAreNumbers)
{
    struct TCase {
        QStringList In;
        QStringList Sorted;
    };
    const std::vector<TCase> cases = {
        {{"10", "9", "A"}, {"9", "10", "A"}},
        {{"B", "a"}, {"a", "B"}},
        {{"2", "10", "1"}, {"1", "2", "10"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.In.join(QLatin1Char(',')).toStdString());
        TEntries e;
        TXqTableList list;
        int t = 0;
        for (const QString &name : c.In) // differing rows, so nothing merges
            list.Add(TableOf(e.Room(name), {QString::number(++t)}));
        list.SortByName();
        EXPECT_EQ(Names(list), c.Sorted);
    }

    // Calculation points sort by their own names.
    TEntries e;
    TXqTableList list;
    for (const QString &name : {QStringLiteral("Т2"), QStringLiteral("Т1")}) {
        TRoomData *p = e.Room(QStringLiteral("Зал"));
        p->IsCalcPoint = true;
        p->CalcPointName = name;
        list.Add(TableOf(p, {name}));
    }
    list.SortByName();
    EXPECT_EQ(Names(list), (QStringList{"Т1", "Т2"}));
}

TEST(TXQTable, MergedCaptionsInFullAndCompactForm)
{
    TEntries e;
    TXqTableList list;
    list.Add(TableOf(e.Room(QStringLiteral("2")), {"293"}));
    list.Add(TableOf(e.Room(QStringLiteral("1")), {"293"}));
    TRoomData *point = e.Room(QStringLiteral("Зал"), false, 2);
    point->IsCalcPoint = true;
    point->CalcPointName = QStringLiteral("Т1");
    list.Add(TableOf(point, {"400"}));
    list.Merge();
    ASSERT_EQ(list.Count(), 2);

    const QString h = FloatToShortStr(1.7);
    const TXQTable &rooms = *list.Items(0);
    EXPECT_EQ(rooms.FullName(false), "\"1 / " + h + "м\", \"2 / " + h + "м\"");
    EXPECT_EQ(rooms.FullName(true), "1/" + h + "м; 2/" + h + "м");
    EXPECT_EQ(list.Items(1)->FullName(false), QStringLiteral("\"Т1 / Зал / 2м\""));
    EXPECT_EQ(list.Items(1)->FullName(true), QStringLiteral("Т1/Зал/2м"));
    EXPECT_EQ(rooms.RoomData()->name, QStringLiteral("1"));
}

namespace {

// A value's text in the time tables is that of FloatToRtfSci without a pattern, whether the
// value is met for the first time or again, next to values of the same whole part.
TEST(TXqValueTexts, EveryValueHasTheTextOfTheScientificFormatFirstTimeAndAgain)
{
    const TFormatSettingsScope comma(QLatin1Char(','));
    struct TCase {
        double Value;
        const char16_t *Text; // nullptr: only the same as FloatToRtfSci
    };
    const TCase cases[] = {
        {0, u"0"},           {-0.0, nullptr},       {1e-12, nullptr}, // below the reports' resolution: 0
        {0.0005, nullptr},   {0.0006, nullptr}, // the same whole part as the one before, another text
        {0.001, u"0,001"},   {1.25, u"1,25"},       {1.5, u"1,5"},
        {293.15, u"293,15"}, {293.1504, u"293,15"}, // another value, the same text
        {10000, u"10000"},   {10000.5, nullptr},    {50000, nullptr},
        {1.2e7, nullptr},    {-3, nullptr},
    };
    TXqValueTexts texts;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < std::size(cases); ++i) {
            // The second pass runs backwards: every value meets its neighbours in both orders.
            const TCase &c = cases[pass == 0 ? i : std::size(cases) - 1 - i];
            SCOPED_TRACE(testing::Message() << c.Value << " pass " << pass);
            const QString expected = FloatToRtfSci(c.Value);
            if (c.Text != nullptr)
                EXPECT_EQ(expected.toStdString(), QString::fromUtf16(c.Text).toStdString());
            EXPECT_EQ(XqTableValue(c.Value).toStdString(), expected.toStdString());
            EXPECT_EQ(texts.Text(c.Value).toStdString(), expected.toStdString());
        }
}

} // namespace
