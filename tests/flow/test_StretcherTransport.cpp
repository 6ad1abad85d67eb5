// The stretcher transport time: the formula, the order of the input checks, the largest time over
// the entrances of a calculation point, the person categories and the report file.
#include "FlowTestNet.h"

#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "flow/engine/u_YV_FlowTables.h"
#include "flow/u_YV_DataModule.h"
#include "flow/u_YV_Helper.h"
#include "flow/u_YV_NosilkiCalc.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The stretcher transport time is checked from the bare formula up to the saved report.
// Hand-computed values pin the formula and a table of inputs pins the order of the checks; a small
// network then shows how MaxStretcherTimeOverEntrances takes route lengths from a TPipelineHelper
// and keeps the largest time. Further tests read the shared table of person categories through
// TdmDataModule and feed damaged tables to its parser. The last one fills in the report text,
// saves it twice to a temporary folder and examines names, permissions and bytes.
TEST(StretcherTransportTime, TwoPeopleTwoStaffTwentyAndTenMetres)
{
    const double t = StretcherTransportTime(2, 2, 20, 10);
    // The bracket is 0.2857 + 0.3 + 0.3333 + 0.2 + 0.1667 = 1.2857. Twice that is 2.5714, and
    // taking off one 0.2 + 0.1667 leaves 2.2048. The function returns this unrounded, and rounding
    // to three places gives 2.205.
    EXPECT_NEAR(t, (20.0 / 70 + 0.3 + 10.0 / 30 + 0.2 + 10.0 / 60) * 2 - (0.2 + 10.0 / 60), 1e-12);
    EXPECT_DOUBLE_EQ(double(SchemeRound(t, 3)), 2.205);
}

TEST(StretcherTransportTime, ChecksRunInOrderAndNameTheirField)
{
    struct TCase {
        TStretcherInput In;
        TStretcherField Field;
        const char *Text;
    };
    // The first row has all four values wrong, and each of the next three corrects one more, so
    // the field named shows which check comes first. Lengths of 0 are accepted. Three staff for
    // one person exceed the limit of two per person and are reported at the staff field, while
    // four for two are exactly at the limit and pass.
    const TCase cases[] = {
        {{0, 0, -1, -1}, TStretcherField::NemobCount, "Количество немобильных людей введено не корректно"},
        {{1, 0, -1, -1}, TStretcherField::PersonalCount, "Количество персонала введено не корректно"},
        {{1, 1, -1, -1},
         TStretcherField::HorizontalLength,
         "Длина пути спасения по горизонтали введена не корректно"},
        {{1, 1, 0, -1}, TStretcherField::StairWay, "Длина пути спасения по лестнице введена не корректно"},
        {{1, 3, 0, 0},
         TStretcherField::PersonalCount,
         "Количество персонала не должно превышать количество немобильных людей более чем в два раза"},
        {{2, 4, 0, 0}, TStretcherField::None, ""},
        {{1, 2, 5, 0}, TStretcherField::None, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        TStretcherField field = TStretcherField::None;
        EXPECT_EQ(CheckStretcherInput(c.In, field), QString::fromUtf8(c.Text));
        EXPECT_EQ(field, c.Field);
    }
}

TEST(StretcherTransportTime, CalculationPointTakesTheSlowestEntrance)
{
    TFlowTestNet t;
    const int near = t.Entrance(10);
    const int far = t.Entrance(10);
    const int j = t.Junction();
    const int exit = t.Exit();
    t.Area(near, j, 5, 1);
    t.Area(far, j, 30, 1);
    const int stair = t.Area(j, exit, 12, 1.2, atStairDown);
    t.Net.Area[stair].CalcPoint = QStringLiteral("1");
    TPipelineHelper helper(&t.Net);
    // The stair carrying the point is part of the route, so its 12 m count along with the 30 m of
    // the longer approach.
    const double expected = StretcherTransportTime(3, 2, 30, 12);
    // This makes sure the two entrances really give different times. If they were equal, the next
    // check could not tell the largest from the first one found.
    EXPECT_GT(expected, StretcherTransportTime(3, 2, 5, 12));
    EXPECT_DOUBLE_EQ(MaxStretcherTimeOverEntrances(helper, t.Net, stair, 3, 2), expected);
    // A calculation point no entrance reaches gives 0.
    const int lone = t.Area(t.Junction(), t.Exit(), 4, 1);
    EXPECT_EQ(MaxStretcherTimeOverEntrances(helper, t.Net, lone, 3, 2), 0);
}

TEST(TdmDataModule, HoldsTheFortyFiveCategoriesInOrder)
{
    const TdmDataModule &dm = TdmDataModule::Instance();
    const auto &rows = dm.Categories();
    // The size is asserted because the checks below index rows up to 44 directly.
    ASSERT_EQ(rows.size(), 45u);
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(rows[i].id, i + 1);
    EXPECT_EQ(rows[0].Age, QStringLiteral("Взрослые люди, летняя одежда"));
    EXPECT_DOUBLE_EQ(rows[1].S, 0.113);
    EXPECT_EQ(rows[17].ImageIndex, 0);
    EXPECT_EQ(rows[42].Age, QStringLiteral("Престырелые люди, с клюшкой и сумкой"));
    EXPECT_EQ(rows[42].ImageIndex, 15);
    EXPECT_EQ(rows[44].Age, QString(QChar(0x041C)) + QStringLiteral("3")); // Cyrillic М
    // Every picture index 0..15 is used once and has its picture.
    std::vector<int> used(TdmDataModule::MMImageCount, 0);
    // A negative index means a category without a picture and is skipped. An index above 15 makes
    // at() throw, so the test fails instead of writing outside the vector.
    for (const TPersonCategory &c : rows)
        if (c.ImageIndex >= 0)
            ++used.at(c.ImageIndex);
    for (int i = 0; i < TdmDataModule::MMImageCount; ++i) {
        EXPECT_EQ(used[i], 1) << i;
        EXPECT_TRUE(QFile::exists(TdmDataModule::MMImagePath(i))) << i;
    }
}

TEST(TdmDataModule, RowTextAndPictureByCategory)
{
    const TdmDataModule &dm = TdmDataModule::Instance();
    // The number goes through FloatToStr because its decimal separator depends on the current
    // settings.
    EXPECT_EQ(dm.GetMMRow(29), QStringLiteral("Взрослые люди, с сумкой и чемоданом в руках: ") +
                                   FloatToStr(0.29) + QStringLiteral(" кв.м."));
    EXPECT_EQ(dm.GetMMImageIndex(29), 1);
    // Id 46 is one past the last category and gives an empty text and index -1. Id 1 below exists
    // but has no picture, so -1 alone does not show that an id is unknown.
    EXPECT_EQ(dm.GetMMRow(46), QString());
    EXPECT_EQ(dm.GetMMImageIndex(46), -1);
    EXPECT_EQ(dm.GetMMImageIndex(1), -1);
}

TEST(TdmDataModule, DamagedTableIsRefused)
{
    // Each table has a single defect, so every refusal has one possible cause. Index 16 is one
    // past the last picture.
    const char *bad[] = {
        "id,Age,S\n1,\"a\",0.1\n",               // a column missing
        "id,Age,S,ImageIndex\n1,\"a,0.1,-1\n",   // open quote
        "id,Age,S,ImageIndex\n1,\"a\",x,-1\n",   // no number
        "id,Age,S,ImageIndex\n1,\"a\",0.1,16\n", // no such picture
    };
    for (const char *text : bad)
        EXPECT_THROW(TdmDataModule::ParseCategories(QString::fromUtf8(text)), EQvError) << text;
}

TEST(StretcherReport, PlaceholdersReplacedAndFileReadOnlyInCp1251)
{
    const QString text = StretcherReportText({2, 2, 20, 10}, 2.205);
    // Placeholders are marked with $$, so none may be left once the values are filled in.
    EXPECT_FALSE(text.contains(QStringLiteral("$$")));
    EXPECT_TRUE(text.contains(FloatToStr(2.205)));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A fixed date makes the file name predictable.
    const QDate day(2026, 12, 15);
    const QString first = SaveStretcherReport(dir.path(), text, day);
    EXPECT_EQ(QFileInfo(first).fileName(),
              QStringLiteral("Расчет времени транспортировки немобильных людей-2026-12-15.rtf"));
    // Saving again on the same day must not replace the first report, so the second file gets the
    // suffix _2.
    const QString second = SaveStretcherReport(dir.path(), text, day);
    EXPECT_EQ(QFileInfo(second).fileName(),
              QStringLiteral("Расчет времени транспортировки немобильных людей-2026-12-15_2.rtf"));
    EXPECT_FALSE(QFileInfo(first).permissions() &
                 (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    // The header declares code page 1251, so the Cyrillic title must be stored in those bytes. In
    // UTF-8 a reader would show it garbled.
    EXPECT_TRUE(
        bytes.contains(StrToCp1251(QStringLiteral("Расчет времени транспортировки немобильных людей"))));
    EXPECT_FALSE(bytes.contains("$$"));
    // Write permission is given back so that the temporary folder can be removed, since some
    // platforms refuse to delete read-only files.
    for (const QString &name : {first, second})
        QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner);
}
