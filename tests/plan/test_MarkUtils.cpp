/*
 * Checks text labels that can be placed and dragged, and the lists that hold them. A label stores
 * an optional position, and asks its subclass through overridden hooks for text, visibility,
 * default place and permission to stand somewhere. A list finds labels by owner and sub-index,
 * passes its visibility on to them, and turns a press followed by mouse moves into a drag of the
 * selected label. Text sizes come from a measurer installed globally, so tests that depend on
 * exact sizes run on a fixture that puts a fixed one in place first.
 */
#include "plan/MarkUtils.h"

#include "base/u_Errors.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Every character 6 px wide, 16 px high; counts the measurements.
class TFixedMeasurer : public ITextMeasurer {
public:
    QSize TextExtent(const TFontPrm &, const QString &AText) const override
    {
        ++Calls;
        return QSize(6 * static_cast<int>(AText.size()), 16);
    }
    // Mutable because TextExtent is const in the interface and still has to count.
    mutable int Calls = 0;
};

// The measurer is registered by address and belongs to the fixture. TearDown runs before the
// members are destroyed, so the global pointer is withdrawn while the object still exists.
class MeasuredTest : public ::testing::Test {
protected:
    void SetUp() override { SetTextMeasurer(&Measurer); }
    void TearDown() override { SetTextMeasurer(nullptr); }
    TFixedMeasurer Measurer;
};

// The owner of the test labels.
struct TLabelOwner {
    QString Text = QStringLiteral("0123456789"); // 60 x 16
    bool Shown = true;
    int MaxBottom = 1 << 30; // no part of a label may lie below it
    QPoint Default{10, 10};
    // A negative x stands for no leader line; DoPointLink turns it into a false result.
    QPoint Link{-1, -1};
};

// A label placed at its absolute stored position, or at the owner's default one.
class TTestMark : public TMark {
public:
    TTestMark(void *AOwner, int ASubIndex) : TMark(AOwner, ASubIndex) {}

protected:
    // The cast from void* is unchecked, so a TTestMark may only be created with a TLabelOwner as
    // its owner.
    TLabelOwner *O(void *AOwner) const { return static_cast<TLabelOwner *>(AOwner); }
    QString DoGetText(void *AOwner, int) const override { return O(AOwner)->Text; }
    bool DoIsVisible(void *AOwner, int) const override { return O(AOwner)->Shown; }
    // The stored and the drawn position are the same here, so the tests can compare Point()
    // directly with places on the drawing.
    bool DoGetPosition(void *AOwner, int, const QSize &, QPoint &AStorePos, QPoint &ADrawPos) const override
    {
        AStorePos = IsFill() ? FPoint : O(AOwner)->Default;
        ADrawPos = AStorePos;
        return true;
    }
    // The limit itself is allowed: with MaxBottom 500 and a height of 16 a label may stand at y =
    // 484 but not at 485.
    bool DoCanPlace(void *AOwner, int, const QPoint &, const QPoint &ADrawPos,
                    const QSize &ASize) const override
    {
        return ADrawPos.y() + ASize.height() <= O(AOwner)->MaxBottom;
    }
    bool DoPointLink(void *AOwner, int, QPoint &APoint) const override
    {
        APoint = O(AOwner)->Link;
        return APoint.x() >= 0;
    }
};

} // namespace

TEST(TMark, TextFormRoundTripAndShortTextIgnored)
{
    TMark mark;
    EXPECT_FALSE(mark.IsFill());
    EXPECT_EQ(mark.AsString(), QString());
    EXPECT_EQ(mark.SubIndex(), -1);

    // The form is sub-index, x, y. With fewer than three items nothing is taken over, not even the
    // sub-index that could be read.
    mark.SetAsString(QStringLiteral("2,100"));
    EXPECT_FALSE(mark.IsFill());
    EXPECT_EQ(mark.SubIndex(), -1);

    mark.SetAsString(QStringLiteral("2,100,50"));
    EXPECT_TRUE(mark.IsFill());
    EXPECT_EQ(mark.SubIndex(), 2);
    EXPECT_EQ(mark.Point(), QPoint(100, 50));
    EXPECT_EQ(mark.AsString(), QStringLiteral("2,100,50"));

    // Items after the third are ignored and do not come back when the label is written.
    mark.SetAsString(QStringLiteral("3,120,-15,99"));
    EXPECT_EQ(mark.AsString(), QStringLiteral("3,120,-15"));

    mark.Clear();
    EXPECT_FALSE(mark.IsFill());
    EXPECT_EQ(mark.AsString(), QString());
}

// The items are stored as they are read, so the 4 is already in place when abc raises. After the
// exception the label is partly changed, with a new sub-index but no position.
TEST(TMark, NonIntegerItemRaisesAfterEarlierFieldsAreSet)
{
    TMark mark;
    EXPECT_THROW(mark.SetAsString(QStringLiteral("4,abc,7")), EQvError);
    EXPECT_EQ(mark.SubIndex(), 4);
    EXPECT_FALSE(mark.IsFill());
}

TEST(TMark, AssignCopiesThePositionOnly)
{
    int a = 0;
    int b = 0;
    TMark src(&a, 5);
    src.SetPoint(QPoint(7, 8));
    src.SetSelected(true);
    TMark dst(&b, 1);
    // Owner and sub-index are the key by which a list finds a label, so Assign must leave them
    // alone; the selection stays with the source as well.
    dst.Assign(&src);
    EXPECT_EQ(dst.Point(), QPoint(7, 8));
    EXPECT_EQ(dst.SubIndex(), 1);
    EXPECT_EQ(dst.Owner(), &b);
    EXPECT_FALSE(dst.Selected());
}

TEST(TMark, NearestPointTakesTheFirstOfEquals)
{
    const QPolygon points{QPoint(0, 10), QPoint(10, 0), QPoint(-10, 0), QPoint(3, 3)};
    EXPECT_EQ(TMark::NeastPoint(QPoint(0, 0), points), QPoint(3, 3));
    EXPECT_EQ(TMark::NeastPoint(QPoint(0, 5), points.mid(0, 3)), QPoint(0, 10));
    // Both points are at a squared distance of 50 from (5, 5), so the order in the polygon
    // decides.
    EXPECT_EQ(TMark::NeastPoint(QPoint(5, 5), points.mid(0, 2)), QPoint(0, 10));
    // The exception is caught by hand because its text is compared too, and EXPECT_THROW checks
    // only the type.
    try {
        TMark::NeastPoint(QPoint(0, 0), QPolygon());
        FAIL() << "no assertion";
    } catch (const EQvAssertion &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Массив точек пуст"));
    }
}

TEST_F(MeasuredTest, TextIsMeasuredOncePerTextAndFont)
{
    TLabelOwner owner;
    TTestMark mark(&owner, -1);
    EXPECT_EQ(mark.ClipRect(), QRect(10, 10, 60, 16));
    mark.InRect(QPoint(0, 0));
    mark.Move(1, 1);
    // ClipRect, InRect and Move all need the size, yet only the first of them measures.
    EXPECT_EQ(Measurer.Calls, 1);
    owner.Text = QStringLiteral("ab");
    // The label is not told about the new text; it has to notice the difference by itself. Two
    // characters of 6 px give a width of 12.
    EXPECT_EQ(mark.TextSize(), QSize(12, 16));
    EXPECT_EQ(Measurer.Calls, 2);
}

TEST_F(MeasuredTest, HitTestIncludesAllEdgesAndNeedsVisibility)
{
    TLabelOwner owner;
    // QRect::contains would end at (69, 25) for this rectangle of 60 x 16, so it cannot stand in
    // for InRect, which takes in (70, 26).
    TTestMark mark(&owner, -1); // (10, 10) to (70, 26)
    struct Case {
        QPoint P;
        bool Hit;
    };
    const Case cases[] = {{{10, 10}, true}, {{70, 26}, true},  {{40, 20}, true},
                          {{9, 10}, false}, {{71, 20}, false}, {{40, 27}, false}};
    for (const Case &c : cases)
        EXPECT_EQ(mark.InRect(c.P), c.Hit) << c.P.x() << "," << c.P.y();
    owner.Shown = false;
    EXPECT_FALSE(mark.InRect(QPoint(40, 20)));
    // The owner's flag is switched on again so that the label's own flag is tested alone: either
    // one is enough to prevent a hit.
    owner.Shown = true;
    mark.SetVisible(false);
    EXPECT_FALSE(mark.InRect(QPoint(40, 20)));
}

TEST_F(MeasuredTest, MoveSlidesAlongARefusedEdge)
{
    TLabelOwner owner;
    owner.MaxBottom = 500;
    TTestMark mark(&owner, -1);
    mark.SetPoint(QPoint(100, 480));
    // The full move would put the bottom at 490 + 16 = 506, past 500. The vertical part is given
    // up and the horizontal one carried out, which still counts as a move.
    EXPECT_TRUE(mark.Move(5, 10));
    EXPECT_EQ(mark.Point(), QPoint(105, 480));

    // A label already over the edge cannot move at all.
    mark.SetPoint(QPoint(100, 490));
    // The bottom is at 506 before the move, so the purely horizontal step is refused as well.
    EXPECT_FALSE(mark.Move(5, 10));
    EXPECT_EQ(mark.Point(), QPoint(100, 490));

    EXPECT_FALSE(mark.Move(0, 0));
    owner.Shown = false;
    mark.SetPoint(QPoint(100, 100));
    // There is plenty of room at this place; it is the owner hiding the label that stops the move.
    EXPECT_FALSE(mark.Move(3, 3));
    EXPECT_EQ(mark.Point(), QPoint(100, 100));
}

TEST_F(MeasuredTest, UnplacedLabelStoresItsDefaultPlusTheMove)
{
    TLabelOwner owner;
    TTestMark mark(&owner, -1);
    EXPECT_TRUE(mark.Move(-4, 6));
    // The default (10, 10) plus (-4, 6) is stored, and from then on the label no longer follows
    // its owner's default place.
    EXPECT_EQ(mark.Point(), QPoint(6, 16));
}

TEST_F(MeasuredTest, ListSelectsFirstHitAndDragsTheSelection)
{
    TLabelOwner owner;
    TMarkList<TTestMark> list;
    TTestMark *first = list.AddItem(&owner, 0);
    TTestMark *second = list.AddItem(&owner, 1);
    // AddItem returns the existing label of a pair instead of making a second one.
    EXPECT_EQ(list.AddItem(&owner, 0), first);
    ASSERT_EQ(list.Count(), 2);
    // A new list is hidden, and so are the labels it makes.
    EXPECT_FALSE(first->Visible());
    list.SetVisible(true);
    EXPECT_TRUE(second->Visible());

    EXPECT_TRUE(list.Select(QPoint(20, 15))); // both at the default (10, 10)
    EXPECT_EQ(list.SelectedItem(), first);
    EXPECT_TRUE(first->Selected());
    EXPECT_FALSE(second->Selected());

    EXPECT_TRUE(list.SelectedMove(QPoint(25, 15)));
    EXPECT_EQ(first->Point(), QPoint(15, 10));
    // Each accepted move becomes the start of the next: from (25, 15) to (27, 18) is a step of (2,
    // 3), added to (15, 10).
    EXPECT_TRUE(list.SelectedMove(QPoint(27, 18)));
    EXPECT_EQ(first->Point(), QPoint(17, 13));

    // A refused move keeps the drag start: the next move tries the whole distance again.
    owner.Shown = false;
    EXPECT_FALSE(list.SelectedMove(QPoint(27, 38)));
    owner.Shown = true;
    EXPECT_TRUE(list.SelectedMove(QPoint(27, 38)));
    // The start is still (27, 18), so the whole 20 px are made up for: 13 + 20 = 33.
    EXPECT_EQ(first->Point(), QPoint(17, 33));
    // Against an edge the drag slides: the refused vertical part is dropped.
    owner.MaxBottom = 50;
    EXPECT_TRUE(list.SelectedMove(QPoint(30, 48)));
    // The step is (3, 10). At y = 43 the bottom would be 59, past 50, while at y = 33 it is 49, so
    // only x changes.
    EXPECT_EQ(first->Point(), QPoint(20, 33));

    // A press that hits nothing also drops the old selection, so the calls below have nothing left
    // to work on and return false.
    EXPECT_FALSE(list.Select(QPoint(500, 500)));
    EXPECT_EQ(list.SelectedItem(), nullptr);
    EXPECT_FALSE(first->Selected());
    EXPECT_FALSE(list.SelectedMove(QPoint(0, 0)));
    EXPECT_FALSE(list.Unselect());
}

TEST(TMarkList, DeleteWithReindexShiftsHigherSubIndexes)
{
    int ownerA = 0;
    int ownerB = 0;
    TMarkList<TMark> list;
    for (int i = 0; i < 4; ++i)
        list.AddItem(&ownerA, i);
    list.AddItem(&ownerB, 3);
    list.DeleteItem(&ownerA, 1, true);
    ASSERT_EQ(list.Count(), 4);
    QList<int> subs;
    for (int i = 0; i < list.Count(); ++i)
        subs.append(list.Item(i)->SubIndex());
    // The last 2 belongs to ownerB, whose label was at 3: reindexing lowers every higher sub-index
    // in the list, not only those of the owner named in the call.
    EXPECT_EQ(subs, (QList<int>{0, 1, 2, 2}));

    list.DeleteItem(&ownerA, 0, false);
    ASSERT_EQ(list.Count(), 3);
    // Without reindexing the gap stays: the remaining labels keep their numbers and the list now
    // starts at 1.
    EXPECT_EQ(list.Item(0)->SubIndex(), 1);
}

TEST(TMarkList, LookupFollowsAppendsDeletesAndReindexing)
{
    int ownerA = 0;
    int ownerB = 0;
    TMarkList<TMark> list;
    TMark *a[5];
    for (int i = 0; i < 5; ++i)
        a[i] = list.AddItem(&ownerA, i);
    TMark *b3 = list.AddItem(&ownerB, 3);
    // A second label of a pair appended on purpose: the earlier one stays the one found.
    TMark *a4again = list.AppendItem(&ownerA, 4);
    EXPECT_NE(a4again, a[4]);
    EXPECT_EQ(list.AddItem(&ownerA, 4), a[4]);

    list.DeleteItem(&ownerA, 1, true);
    // After the deletion every label above moved down by one, whatever its owner.
    const struct {
        int *Owner;
        int Sub;
        TMark *Expected;
    } cases[] = {
        {&ownerA, 0, a[0]},    {&ownerA, 1, a[2]}, {&ownerA, 2, a[3]},    {&ownerA, 3, a[4]},
        {&ownerA, 4, nullptr}, {&ownerB, 2, b3},   {&ownerB, 3, nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list.GetItem(c.Owner, c.Sub), c.Expected) << c.Sub;

    // Labels appended after a deletion are found too, and so is a pair freed by it.
    TMark *a4 = list.AddItem(&ownerA, 4);
    // Seven labels, less the deleted one, plus this new one. The pair was free again because both
    // labels at 4 had moved down to 3.
    EXPECT_EQ(list.Count(), 7);
    EXPECT_EQ(list.GetItem(&ownerA, 4), a4);
    list.DeleteItem(&ownerA, 3, false);
    // Two labels of ownerA stood at 3, a[4] and its later double, and neither may be found after
    // the deletion.
    EXPECT_EQ(list.GetItem(&ownerA, 3), nullptr);
    EXPECT_EQ(list.GetItem(&ownerA, 2), a[3]);
    list.Clear();
    EXPECT_EQ(list.GetItem(&ownerA, 0), nullptr);
    EXPECT_EQ(list.Count(), 0);
}

TEST(TMarkList, DeletingTheSelectedLabelClearsTheSelection)
{
    int owner = 0;
    TMarkList<TMark> list;
    TMark *mark = list.AddItem(&owner, 0);
    mark->SetPoint(QPoint(0, 0));
    list.SetVisible(true);
    ASSERT_TRUE(list.Select(QPoint(0, 0)));
    list.DeleteItem(&owner, 0, false);
    // The list remembers the selected label by pointer, so the deletion has to clear it; otherwise
    // Unselect and SelectedMove would work on a label that is gone.
    EXPECT_EQ(list.SelectedItem(), nullptr);
    EXPECT_FALSE(list.Unselect());
    EXPECT_FALSE(list.SelectedMove(QPoint(5, 5)));
}

TEST(TMarkList, AddFromTextFormAndFillCount)
{
    int owner = 0;
    TMarkList<TMark> list;
    // A negative sub-index or a text that is too short gives nullptr, and no half-read label may
    // remain in the list.
    EXPECT_EQ(list.AddItem(&owner, QStringLiteral("-1,5,5")), nullptr);
    EXPECT_EQ(list.AddItem(&owner, QStringLiteral("1,5")), nullptr);
    EXPECT_EQ(list.Count(), 0);

    list.AddItem(&owner, 2);
    EXPECT_EQ(list.FillCount(), 0);
    TMark *read = list.AddItem(&owner, QStringLiteral("2,30,40"));
    ASSERT_NE(read, nullptr);
    // The label of sub-index 2 already exists, so the text only gives it a position and the count
    // stays at 1.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(read->Point(), QPoint(30, 40));
    EXPECT_EQ(list.GetItem(&owner, 2), read);
    EXPECT_EQ(list.GetItem(&owner, 3), nullptr);
    list.AddItem(&owner, QStringLiteral("4,1,1"));
    // FillCount counts labels with a stored position, here those of sub-indexes 2 and 4.
    EXPECT_EQ(list.FillCount(), 2);
}

TEST_F(MeasuredTest, DrawsFrameAndLeaderOnlyWhenTheLabelFits)
{
    TLabelOwner owner;
    owner.Link = QPoint(40, 60);
    TTestMark mark(&owner, -1); // (10, 10) to (70, 26)
    mark.SetSelected(true);
    QImage image(100, 100, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it is filled before single pixels are compared.
    image.fill(Qt::white);
    mark.Draw(image);
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 0)); // frame
    EXPECT_EQ(image.pixel(40, 26), qRgb(0, 0, 0)); // underline
    // The link point is straight below the middle of the label, so the leader is vertical and x =
    // 40 holds along its whole length.
    EXPECT_EQ(image.pixel(40, 45), qRgb(0, 0, 0)); // leader from the bottom middle
    EXPECT_EQ(image.pixel(90, 90), qRgb(255, 255, 255));

    QImage small(50, 50, QImage::Format_ARGB32);
    small.fill(Qt::white);
    mark.Draw(small);
    // The label reaches to x = 70 and the image is 50 wide. Nothing at all is drawn, not even the
    // corner that would fit.
    EXPECT_EQ(small.pixel(10, 10), qRgb(255, 255, 255));
}
