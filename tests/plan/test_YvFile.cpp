// The old ".yvt" network file: the layouts read, the newest one written, damaged files refused.
#include "PipeLineTestUtils.h"
#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"
#include "common/TestHelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reals are written in the locale's format; the fixtures use a decimal comma.
struct TCommaLocale : TFormatSettingsScope {
    TCommaLocale() : TFormatSettingsScope(QLatin1Char(',')) {}
};

// A file that can't be opened reads as empty, the same as an empty file, so callers first assert
// that saving succeeded.
QByteArray ReadBytes(const QString &AName)
{
    QFile f(AName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every line gets a CRLF, the last one too, so splitting such a file at CRLF yields an extra empty
// item at the end. ASSERT_TRUE leaves this function alone, not the calling test, and needs it to
// return void.
void WriteLines(const QString &AName, const QStringList &ALines)
{
    QFile f(AName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(StrToCp1251(ALines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

} // namespace

TEST(TPipeLineFile, ReadsTheOldestVersionedLayoutWithDefaults)
{
    TCommaLocale comma;
    TTestNet t(0);
    // Values set before loading tell two behaviours apart. The default width of 0.9 survives,
    // while the offset (5, 5) and the floor name are reset by the load.
    t.Net.DefaultLineWidth = 0.9;
    t.Net.btOffsets[1] = QPoint(5, 5);
    t.Net.EtagList[1].Name = QStringLiteral("старое");
    ASSERT_TRUE(t.Net.LoadFromFile(TestDataPath(QStringLiteral("yvt/net_v4.yvt"))));
    EXPECT_TRUE(t.Sets.raz_vr);
    EXPECT_FALSE(t.Sets.vr_sk);
    EXPECT_EQ(t.Net.etag_num, 2);
    ASSERT_EQ(t.Net.GetNodeSize(), 3);
    ASSERT_EQ(t.Net.GetAreaSize(), 2);
    EXPECT_EQ(t.Net.Node[1].number, QStringLiteral("Вход А"));
    EXPECT_EQ(t.Net.Node[1].MM, 2);
    EXPECT_DOUBLE_EQ(t.Net.Node[1].Plch, 0.125);
    EXPECT_DOUBLE_EQ(t.Net.Node[2].Plch, 0.1); // a point is read as well as a comma
    EXPECT_EQ(t.Net.Node[3].etag, 2);
    EXPECT_EQ(QPoint(t.Net.Node[3].OldX, t.Net.Node[3].OldY), QPoint(600, 700));
    // Nodes, segments and floors are numbered from 1, so the loop covers both segments. In this
    // layout they come out with a confirmed width and no calculation point.
    for (int i = 1; i <= 2; ++i) {
        EXPECT_TRUE(t.Net.Area[i].IsWidthChecked);
        EXPECT_FALSE(t.Net.Area[i].HasCalcPoint());
    }
    EXPECT_DOUBLE_EQ(t.Net.Area[1].Sh, 1.5);
    EXPECT_DOUBLE_EQ(t.Net.DefaultLineWidth, 0.9);
    EXPECT_EQ(t.Net.btOffsets[1], QPoint(0, 0));
    EXPECT_TRUE(t.Net.EtagList[1].Name.isEmpty());
    // There is one mark per segment, 2 for 2, whether or not a mark has been placed.
    EXPECT_EQ(t.Net.MarkArea->Count(), 2);
    // The project size comes from the content: (600, 700) with margins.
    EXPECT_EQ(t.Net.WSpaceG, 615);
    EXPECT_EQ(t.Net.WSpaceV, 715);
}

TEST(TPipeLineFile, ReadsTheNewestLayoutAndWritesItBackByteForByte)
{
    TCommaLocale comma;
    const QString source = TestDataPath(QStringLiteral("yvt/net_v8.yvt"));
    TTestNet t(0);
    ASSERT_TRUE(t.Net.LoadFromFile(source));
    EXPECT_EQ(t.Net.FileName, source);
    // Here the project size is taken from the file, unlike the v4 case, where it is worked out
    // from the content.
    EXPECT_EQ(t.Net.WSpaceG, 1200);
    EXPECT_EQ(t.Net.WSpaceV, 900);
    EXPECT_DOUBLE_EQ(t.Net.DefaultLineWidth, 1.2);
    EXPECT_EQ(t.Net.activ_etag, 2);
    EXPECT_EQ(t.Net.Area[1].CalcPoint, QStringLiteral("7"));
    EXPECT_FALSE(t.Net.Area[2].HasCalcPoint());
    EXPECT_TRUE(t.Net.Area[1].IsWidthChecked);
    EXPECT_FALSE(t.Net.Area[2].IsWidthChecked);
    EXPECT_DOUBLE_EQ(t.Net.Area[2].l, 5.25);
    // GetItem takes the segment's number and can return null, so this has to stop the test before
    // the next line dereferences the result.
    ASSERT_NE(t.Net.MarkArea->GetItem(&t.Net, 2), nullptr);
    EXPECT_EQ(t.Net.MarkArea->GetItem(&t.Net, 2)->Point(), QPoint(250, 300));
    EXPECT_FALSE(t.Net.MarkArea->GetItem(&t.Net, 1)->IsFill());
    EXPECT_TRUE(t.Sets.vr_sk);
    EXPECT_EQ(t.Net.btOffsets[1], QPoint(10, -20));
    EXPECT_FLOAT_EQ(t.Net.RotationList[1], 90.0f);
    EXPECT_FLOAT_EQ(t.Net.RotationList[2], 0.5f);
    EXPECT_EQ(t.Net.EtagList[1].Name, QStringLiteral("Подвал"));
    EXPECT_TRUE(t.Net.EtagList[2].Name.isEmpty());

    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.yvt"));
    ASSERT_TRUE(t.Net.SaveToFile(copy));
    // A second, empty network, so that whatever it holds afterwards can only have come from the
    // saved copy.
    TTestNet back(0);
    ASSERT_TRUE(back.Net.LoadFromFile(copy));
    ASSERT_EQ(back.Net.GetNodeSize(), 3);
    ASSERT_EQ(back.Net.GetAreaSize(), 2);
    EXPECT_EQ(back.Net.Node[1].number, QStringLiteral("Вход А"));
    EXPECT_DOUBLE_EQ(back.Net.Node[1].Plch, 0.125);
    EXPECT_EQ(back.Net.Area[1].CalcPoint, QStringLiteral("7"));
    EXPECT_FALSE(back.Net.Area[2].HasCalcPoint());
    EXPECT_DOUBLE_EQ(back.Net.Area[2].l, 5.25);
    EXPECT_EQ(back.Net.MarkArea->GetItem(&back.Net, 2)->Point(), QPoint(250, 300));
    EXPECT_EQ(back.Net.btOffsets[1], QPoint(10, -20));
    EXPECT_FLOAT_EQ(back.Net.RotationList[2], 0.5f);
    EXPECT_EQ(back.Net.EtagList[1].Name, QStringLiteral("Подвал"));
    EXPECT_EQ(back.Net.WSpaceG, 1200);
    // The reload above compares values; the raw bytes then show what a reload can't, namely the
    // version line, the CRLF line ends and the code page.
    const QByteArray written = ReadBytes(copy);
    EXPECT_TRUE(written.startsWith("v8\r\n"));
    // One line per floor follows the heading: "Подвал" for floor 1, then an empty line for the
    // unnamed floor 2, which is why the pattern ends in two CRLFs. An unnamed floor must keep its
    // line, or the names after it would move up by one floor.
    EXPECT_TRUE(written.contains(StrToCp1251(QStringLiteral("\r\nЭтажи EtagList\r\nПодвал\r\n\r\n"))));
}

TEST(TPipeLineFile, WritesNoMarkBlockWithoutPlacedMarksAndFloorBitmapsBeside)
{
    TTestNet t(2);
    const int a = t.Node(ntEnter, 10, 10);
    const int b = t.Node(ntExit, 60, 10);
    t.Area(a, b, atHorizontal, 5, 1);
    // Only floor 2 gets a bitmap, so plan.im2 must appear and plan.im1 must not: the number in the
    // extension is the floor's.
    t.Net.bt[2] = std::make_shared<QImage>(4, 3, QImage::Format_RGB32);
    // QImage leaves new pixels uninitialised; filling them gives the saved bitmap defined content.
    t.Net.bt[2]->fill(Qt::white);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("plan.yvt"));
    ASSERT_TRUE(t.Net.SaveToFile(name));
    EXPECT_FALSE(ReadBytes(name).contains("MARKAREA"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("plan.im1"))));
    // The format is named because "im2" is not an image suffix Qt could go by. A failed load gives
    // an empty size, so this line also proves that the file exists.
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("plan.im2")), "BMP").size(), QSize(4, 3));
}

TEST(TPipeLineFile, ACalcPointNameThatIsNoNumberIsWrittenAsNoneWithAWarning)
{
    TTestNet t(1);
    const int a = t.Node(ntEnter, 10, 10);
    const int b = t.Node(ntExit, 60, 10);
    t.Area(a, b);
    t.Area(b, a);
    // The first name starts with a letter and is lost on saving, the second is a plain number and
    // survives. The single message has to name the lost one, while saving still succeeds.
    t.Net.Area[1].CalcPoint = QStringLiteral("Т1");
    t.Net.Area[2].CalcPoint = QStringLiteral("12");
    QStringList messages;
    t.Net.OnFileMessage = [&](const QString &AText) { messages << AText; };
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("cp.yvt"));
    ASSERT_TRUE(t.Net.SaveToFile(name));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Т1")));
    TTestNet back(0);
    ASSERT_TRUE(back.Net.LoadFromFile(name));
    EXPECT_FALSE(back.Net.Area[1].HasCalcPoint());
    EXPECT_EQ(back.Net.Area[2].CalcPoint, QStringLiteral("12"));
}

TEST(TPipeLineFile, ReadsTheUnversionedLayoutWithEightLinesPerNode)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("old.yvt"));
    // The first line is a title in place of a "v" mark, and neither project size nor default width
    // follows. A node's lines start with its kind (1 entrance, 2 exit) and its floor, and its name
    // is the eighth. A "v8" node has a ninth line after the name, so reading nine here would take
    // the next node's kind for it.
    WriteLines(name, {QStringLiteral("Старый проект"),
                      QStringLiteral("2"),
                      QStringLiteral("Количество участков:"),
                      QStringLiteral("1"),
                      QStringLiteral("Количество этажей:"),
                      QStringLiteral("1"),
                      QStringLiteral("Активный этаж:"),
                      QStringLiteral("1"),
                      QStringLiteral("0"),
                      QStringLiteral("Данные по узлам:"),
                      QStringLiteral("1"),
                      QStringLiteral("1"),
                      QStringLiteral("5"),
                      QStringLiteral("0"),
                      QStringLiteral("0.1"),
                      QStringLiteral("10"),
                      QStringLiteral("10"),
                      QStringLiteral("A"),
                      QStringLiteral("2"),
                      QStringLiteral("1"),
                      QStringLiteral("0"),
                      QStringLiteral("0"),
                      QStringLiteral("0.1"),
                      QStringLiteral("90"),
                      QStringLiteral("10"),
                      QStringLiteral("B"),
                      QStringLiteral("Данные по участкам:"),
                      QStringLiteral("1"),
                      QStringLiteral("2"),
                      QStringLiteral("1"),
                      QStringLiteral("8"),
                      QStringLiteral("1.2"),
                      QStringLiteral("1"),
                      QStringLiteral("1")});
    TTestNet t(0);
    ASSERT_TRUE(t.Net.LoadFromFile(name));
    ASSERT_EQ(t.Net.GetNodeSize(), 2);
    EXPECT_EQ(t.Net.Node[2].number, QStringLiteral("B"));
    EXPECT_EQ(t.Net.Node[2]._type, ntExit);
    ASSERT_EQ(t.Net.GetAreaSize(), 1);
    // The width "1.2" is the fifth line of the segment's data, after its two end nodes, its kind
    // and its length of 8.
    EXPECT_DOUBLE_EQ(t.Net.Area[1].Sh, 1.2);
    EXPECT_TRUE(t.Net.Area[1].IsWidthChecked);
    EXPECT_TRUE(t.Sets.vr_sk);
}

TEST(TPipeLineFile, DamagedFilesLeaveTheNetworkAsItWas)
{
    TCommaLocale comma;
    QStringList good;
    {
        QFile f(TestDataPath(QStringLiteral("yvt/net_v8.yvt")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        good = Cp1251ToStr(f.readAll()).split(QStringLiteral("\r\n"));
        // Drops the empty item left by the file's closing CRLF. WriteLines adds that CRLF again,
        // so keeping the item would lengthen each damaged copy by a blank line.
        good.removeLast();
    }
    struct TCase {
        const char *What;
        int Line; // 0-based line to replace
        QString Text;
        int Keep; // lines kept (-1: all)
    } cases[] = {
        {"node count not a number", 8, QStringLiteral("три"), -1},
        {"node count beyond the file", 8, QStringLiteral("2000000000"), -1},
        {"negative segment count", 10, QStringLiteral("-1"), -1},
        {"offset without separator", 65, QStringLiteral("10 20"), -1},
        {"rotation not a number", 66, QStringLiteral("девяносто"), -1},
        {"mark count not a number", 61, QStringLiteral("MARKAREAx"), -1},
        {"cut short", 0, QStringLiteral("v8"), 30},
    };
    QTemporaryDir dir;
    for (const TCase &c : cases) {
        QStringList lines = good;
        lines[c.Line] = c.Text;
        if (c.Keep >= 0)
            lines = lines.mid(0, c.Keep);
        const QString name = dir.filePath(QStringLiteral("bad.yvt"));
        WriteLines(name, lines);
        // The network starts with one node, one floor and a file name of its own, so a load that
        // fails halfway and has already changed something shows up in the checks below.
        TTestNet t(1);
        t.Node(ntEnter, 10, 10);
        t.Net.FileName = QStringLiteral("before");
        QStringList messages;
        t.Net.OnFileMessage = [&](const QString &AText) { messages << AText; };
        EXPECT_FALSE(t.Net.LoadFromFile(name)) << c.What;
        EXPECT_EQ(t.Net.GetNodeSize(), 1) << c.What;
        EXPECT_EQ(t.Net.etag_num, 1) << c.What;
        EXPECT_EQ(t.Net.FileName, QStringLiteral("before")) << c.What;
        // One message per refused file, neither none nor a series of follow-up complaints.
        EXPECT_EQ(messages.size(), 1) << c.What;
    }
    TTestNet t(0);
    // An empty name and a missing file are refused in the same way, by returning false.
    EXPECT_FALSE(t.Net.LoadFromFile(QString()));
    EXPECT_FALSE(t.Net.LoadFromFile(dir.filePath(QStringLiteral("missing.yvt"))));
}

// A NUL in a mark line used to hang the reader with the memory growing without limit. The mark
// text now ends at the NUL: a whole position still places the mark, a cut one leaves it at its
// default place, and a damaged mark count refuses the file.
TEST(TPipeLineFile, ANulInTheMarkBlockNeitherHangsNorCorruptsTheNetwork)
{
    TCommaLocale comma;
    QFile f(TestDataPath(QStringLiteral("yvt/net_v8.yvt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList good = Cp1251ToStr(f.readAll()).split(QStringLiteral("\r\n"));
    good.removeLast();
    ASSERT_EQ(good[62], QStringLiteral("2,250,300"));
    // A QString stores its length and may hold NUL characters anywhere, so they can be placed in
    // the middle of a line.
    const QChar nul(u'\0');
    // Placed tells whether the mark of segment 2 ends up at its position. "2,250" cut before
    // ",300" lacks a coordinate and leaves the mark unplaced, yet the file still reads. "MARKAREA"
    // cut before its "1" has no count left, and that refuses the whole file.
    const struct {
        int Line;
        QString Text;
        bool Reads;
        bool Placed;
    } cases[] = {
        {62, QStringLiteral("2,250,300") + nul, true, true},
        {62, QStringLiteral("2,250") + nul + QStringLiteral(",300"), true, false},
        {62, QString(nul), true, false},
        {62, QStringLiteral("2") + QString(40, nul), true, false},
        {61, QStringLiteral("MARKAREA1") + nul, true, true},
        {61, QStringLiteral("MARKAREA") + nul + QStringLiteral("1"), false, false},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        // The case's text is traced as hex, since a NUL would not be visible in the failure
        // message.
        SCOPED_TRACE(c.Text.toUtf8().toHex().toStdString());
        QStringList lines = good;
        lines[c.Line] = c.Text;
        const QString name = dir.filePath(QStringLiteral("nul.yvt"));
        WriteLines(name, lines);
        TTestNet t(0);
        QStringList messages;
        t.Net.OnFileMessage = [&](const QString &AText) { messages << AText; };
        // Fatal on a mismatch, because the checks that follow depend on which of the two outcomes
        // took place.
        ASSERT_EQ(t.Net.LoadFromFile(name), c.Reads);
        if (!c.Reads) {
            EXPECT_EQ(messages.size(), 1);
            EXPECT_EQ(t.Net.GetNodeSize(), 0);
            continue;
        }
        EXPECT_EQ(t.Net.GetNodeSize(), 3);
        EXPECT_EQ(t.Net.GetAreaSize(), 2);
        const TMarkArea *mark = t.Net.MarkArea->GetItem(&t.Net, 2);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->IsFill(), c.Placed);
        if (c.Placed) {
            EXPECT_EQ(mark->Point(), QPoint(250, 300));
        }
    }
}

namespace {

// A "v8" file of ANodes entrances in a row, no segments, each asking for ASlots flow slots.
QStringList SlotHungryFile(int ANodes, qint64 ASlots)
{
    QStringList lines{QStringLiteral("v8"),
                      QStringLiteral("Размеры проекта. Ширина:"),
                      QStringLiteral("1000"),
                      QStringLiteral("Размеры проекта. Высота:"),
                      QStringLiteral("800"),
                      QStringLiteral("Ширина участка по умолчанию:"),
                      QStringLiteral("1"),
                      QStringLiteral("Количество узлов:"),
                      QString::number(ANodes),
                      QStringLiteral("Количество участков:"),
                      QStringLiteral("0"),
                      QStringLiteral("Количество этажей:"),
                      QStringLiteral("1"),
                      QStringLiteral("Активный этаж:"),
                      QStringLiteral("1"),
                      QStringLiteral("0"),
                      QStringLiteral("Данные по узлам:")};
    for (int i = 1; i <= ANodes; ++i)
        lines << QStringLiteral("1") << QStringLiteral("1") << QStringLiteral("10") << QString::number(ASlots)
              << QStringLiteral("0,1") << QString::number(10 * i) << QStringLiteral("10")
              << QStringLiteral("У") << QStringLiteral("0");
    // With no segments the "0" comes straight after their heading, and no mark block is written.
    // One floor needs one offset, one rotation and one name line, here left empty.
    lines << QStringLiteral("Данные по участкам:") << QStringLiteral("0")
          << QStringLiteral("Отступы и повороты подложки btOffsets") << QStringLiteral("0; 0")
          << QStringLiteral("0") << QStringLiteral("Этажи EtagList") << QString();
    return lines;
}

} // namespace

// Every node may ask for flow slots, and reading used to allocate them all at once: 40 nodes of
// 100,000 slots in a 1.4 KB file took some 400 MB. The count is now kept and written back as it
// came, nothing is allocated for it, and a count no calculation could make refuses the file.
TEST(TPipeLineFile, FlowSlotCountsAreKeptWithoutAllocationAndImpossibleOnesRefused)
{
    TCommaLocale comma;
    const struct {
        // Wider than int, so that adding 1 to MaxFlowSlots is computed in 64 bits and can't
        // overflow whatever that limit is.
        qint64 Slots;
        // A negative count is not an error: -7 is read as 0. The limit itself is still accepted,
        // and one more refuses the file.
        int Kept; // -1: the file is refused
    } cases[] = {
        {100000, 100000}, {TNode::MaxFlowSlots, TNode::MaxFlowSlots},
        {-7, 0},          {qint64(TNode::MaxFlowSlots) + 1, -1},
        {2147483647, -1},
    };
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("slots.yvt"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Slots);
        WriteLines(name, SlotHungryFile(40, c.Slots));
        TTestNet t(0);
        QStringList messages;
        t.Net.OnFileMessage = [&](const QString &AText) { messages << AText; };
        if (c.Kept < 0) {
            EXPECT_FALSE(t.Net.LoadFromFile(name));
            // All 40 nodes carry the bad count, yet the list holds a single message about node 1:
            // reading stops at the first one, and the message quotes the number as it stood in the
            // file.
            EXPECT_EQ(
                messages,
                QStringList{
                    QStringLiteral("Файл сети повреждён: неверное число потоков узла 1 (%1)").arg(c.Slots)});
            EXPECT_EQ(t.Net.GetNodeSize(), 0);
            continue;
        }
        ASSERT_TRUE(t.Net.LoadFromFile(name));
        EXPECT_TRUE(messages.isEmpty());
        ASSERT_EQ(t.Net.GetNodeSize(), 40);
        for (int i = 1; i <= 40; ++i) {
            // Size is just the number remembered from the file. FlowCount stays 0 and both vectors
            // keep a single element, so code that walks the slots must go by FlowCount or the
            // vectors, not by Size.
            EXPECT_EQ(t.Net.Node[i].Size, c.Kept);
            EXPECT_EQ(t.Net.Node[i].FlowCount(), 0);
            EXPECT_EQ(t.Net.Node[i].Params.size(), 1u);
            EXPECT_EQ(t.Net.Node[i].ParamFlags.size(), 1u);
        }
        // An undo snapshot copies the network: it allocates no slots either.
        TTestNet copy(0);
        copy.Net.Assign(&t.Net);
        EXPECT_EQ(copy.Net.Node[40].Size, c.Kept);
        EXPECT_EQ(copy.Net.Node[40].Params.size(), 1u);

        const QString back = dir.filePath(QStringLiteral("back.yvt"));
        ASSERT_TRUE(t.Net.SaveToFile(back));
        QStringList written = Cp1251ToStr(ReadBytes(back)).split(QStringLiteral("\r\n"));
        // Guards the index 20 used next. For the -7 case the saved line is "0", the count as kept.
        ASSERT_GT(written.size(), 20);
        EXPECT_EQ(written[20], QString::number(c.Kept)); // the first node's slot line
    }
}

TEST(TPipeLineFile, SegmentsWithImpossibleEndsAreDroppedWithAMessageAndFloorsClamped)
{
    TCommaLocale comma;
    QFile f(TestDataPath(QStringLiteral("yvt/net_v8.yvt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = Cp1251ToStr(f.readAll()).split(QStringLiteral("\r\n"));
    lines.removeLast();
    // Item 45 is the first line of the first segment. Node 9 does not exist among 3, so that
    // segment goes, and the second, which starts at node 2, becomes segment 1.
    lines[45] = QStringLiteral("9");  // first segment: Top1 := node 9 of 3
    // Item 18 is the floor of the first node. Floor 40 is brought down to 2, the highest there is,
    // and the node stays.
    lines[18] = QStringLiteral("40"); // first node on floor 40 of 2
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("drop.yvt"));
    WriteLines(name, lines);
    TTestNet t(0);
    QStringList messages;
    t.Net.OnFileMessage = [&](const QString &AText) { messages << AText; };
    ASSERT_TRUE(t.Net.LoadFromFile(name));
    ASSERT_EQ(t.Net.GetAreaSize(), 1);
    EXPECT_EQ(t.Net.Area[1].Top1, 2);
    EXPECT_EQ(t.Net.Node[1].etag, 2);
    // The mark of the second segment follows it to its new index.
    ASSERT_NE(t.Net.MarkArea->GetItem(&t.Net, 1), nullptr);
    EXPECT_EQ(t.Net.MarkArea->GetItem(&t.Net, 1)->Point(), QPoint(250, 300));
    // Two values were damaged, but one message is expected.
    ASSERT_EQ(messages.size(), 1);
}
