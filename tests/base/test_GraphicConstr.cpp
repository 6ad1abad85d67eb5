// Point-by-point construction: the 3-pixel rule, rectangle mode, point limits and the owner's
// say over creating and accepting an object.
#include "base/GraphicConstr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int LiveShapes = 0;

struct TShape {
    int MinCount = -1;
    int MaxCount = -1;
    std::vector<QPoint> Points;
    TShape(int AMin, int AMax) : MinCount(AMin), MaxCount(AMax) { ++LiveShapes; }
    ~TShape() { --LiveShapes; }
};

class TShapeConstructor : public TGraphicConstructor<TShape> {
public:
    int NextMin = -1;
    int NextMax = -1;
    bool AcceptCommit = true;
    bool RefuseCreate = false;
    QPoint SnapOffset; // added to every stored point
    std::unique_ptr<TShape> Committed;
    int CommittedCount = -1;
    int Commits = 0;

    TShapeConstructor()
    {
        SetOnCreateObject([this](std::unique_ptr<TShape> &AObject, bool &Valid) {
            if (RefuseCreate)
                return;
            AObject = std::make_unique<TShape>(NextMin, NextMax);
            Valid = true;
        });
        SetOnCommitObject([this](std::unique_ptr<TShape> &AObject, int ACount, bool &Valid) {
            ++Commits;
            CommittedCount = ACount;
            if (!AcceptCommit)
                return;
            AObject->Points.resize(size_t(ACount));
            Committed = std::move(AObject);
            Valid = true;
        });
    }
    int Count() const { return FCountPoint; }

protected:
    void GetPointLimits(const TShape *AObject, int &AMinCount, int &AMaxCount) override
    {
        AMinCount = AObject->MinCount;
        AMaxCount = AObject->MaxCount;
    }
    bool SetObjectPoint(TShape *AObject, int AIndex, QPoint &APoint) override
    {
        APoint += SnapOffset;
        if (AObject->Points.size() <= size_t(AIndex))
            AObject->Points.resize(size_t(AIndex) + 1);
        AObject->Points[size_t(AIndex)] = APoint;
        return true;
    }
};

} // namespace

TEST(TGraphicConstructor, ClicksCloserThanThreePixelsAddNothing)
{
    TShapeConstructor C;
    ASSERT_TRUE(C.BeginObject(QPoint(10, 10), false));
    EXPECT_TRUE(C.IsEditing());
    EXPECT_EQ(C.Count(), 2); // the start and the loose point on it

    const struct {
        QPoint Move;
        int CountAfterClick;
    } Steps[] = {
        {QPoint(12, 10), 2}, // 2 px: ignored
        {QPoint(12, 12), 2}, // 2.83 px: ignored
        {QPoint(13, 10), 3}, // 3 px: fixed, a new loose point follows
        {QPoint(14, 11), 3}, // 1.41 px from the last fixed point
        {QPoint(30, 30), 4},
    };
    for (const auto &S : Steps) {
        SCOPED_TRACE(testing::Message() << "(" << S.Move.x() << ", " << S.Move.y() << ")");
        EXPECT_TRUE(C.ProcessObject(S.Move));
        EXPECT_TRUE(C.AddPoint(S.Move));
        EXPECT_EQ(C.Count(), S.CountAfterClick);
    }
    EXPECT_EQ(C.EditObject()->Points,
              std::vector<QPoint>({QPoint(10, 10), QPoint(13, 10), QPoint(30, 30), QPoint(30, 30)}));
}

TEST(TGraphicConstructor, RectangleModeDragsTheOppositeCorner)
{
    TShapeConstructor C;
    C.NextMin = 4;
    ASSERT_TRUE(C.BeginObject(QPoint(10, 20), true));
    EXPECT_TRUE(C.NeedRect());
    EXPECT_EQ(C.EditObject()->Points, std::vector<QPoint>(4, QPoint(10, 20))); // degenerate at first

    EXPECT_TRUE(C.ProcessObject(QPoint(50, 70)));
    EXPECT_EQ(C.EditObject()->Points,
              std::vector<QPoint>({QPoint(10, 20), QPoint(50, 20), QPoint(50, 70), QPoint(10, 70)}));
    // The click finishes it: a rectangle takes no fifth point.
    EXPECT_TRUE(C.AddPoint(QPoint(50, 70)));
    EXPECT_FALSE(C.IsEditing());
    EXPECT_FALSE(C.NeedRect());
    ASSERT_TRUE(C.Committed);
    EXPECT_EQ(C.CommittedCount, 4);

    // An object of at most 2 points gets no rectangle mode.
    C.NextMax = 2;
    C.NextMin = -1;
    ASSERT_TRUE(C.BeginObject(QPoint(0, 0), true));
    EXPECT_FALSE(C.NeedRect());
    EXPECT_EQ(C.Count(), 2);
}

TEST(TGraphicConstructor, OnePointObjectIsCommittedAtOnce)
{
    TShapeConstructor C;
    C.NextMin = 1;
    C.NextMax = 1;
    EXPECT_TRUE(C.BeginObject(QPoint(5, 6), false));
    EXPECT_FALSE(C.IsEditing());
    EXPECT_EQ(C.Commits, 1);
    EXPECT_EQ(C.CommittedCount, 1);
    ASSERT_TRUE(C.Committed);
    EXPECT_EQ(C.Committed->Points, std::vector<QPoint>({QPoint(5, 6)}));
}

TEST(TGraphicConstructor, MaximumPointsEndTheObjectOnTheNextClick)
{
    TShapeConstructor C;
    C.NextMin = 4;
    C.NextMax = 4;
    ASSERT_TRUE(C.BeginObject(QPoint(0, 0), false));
    for (const QPoint &P : {QPoint(10, 0), QPoint(10, 10)}) {
        C.ProcessObject(P);
        EXPECT_TRUE(C.AddPoint(P));
        EXPECT_TRUE(C.IsEditing());
    }
    EXPECT_EQ(C.Count(), 4); // three fixed points and the loose fourth
    // Fixing the fourth point and asking for a fifth finishes the object with four.
    C.ProcessObject(QPoint(0, 20));
    EXPECT_TRUE(C.AddPoint(QPoint(5, 5)));
    EXPECT_FALSE(C.IsEditing());
    EXPECT_EQ(C.CommittedCount, 4);
    EXPECT_EQ(C.Committed->Points,
              std::vector<QPoint>({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 20)}));
}

TEST(TGraphicConstructor, TooFewPointsForTheMaximumKeepEditing)
{
    // Maximum 3 but minimum 5: the object can neither grow nor end.
    TShapeConstructor C;
    C.NextMin = 5;
    C.NextMax = 3;
    ASSERT_TRUE(C.BeginObject(QPoint(0, 0), false));
    C.ProcessObject(QPoint(10, 0));
    EXPECT_TRUE(C.AddPoint(QPoint(10, 10)));
    C.ProcessObject(QPoint(10, 10));
    EXPECT_FALSE(C.AddPoint(QPoint(0, 10)));
    EXPECT_TRUE(C.IsEditing());
    EXPECT_EQ(C.Commits, 0);
}

TEST(TGraphicConstructor, EndObjectWithNegativeCountDropsTheLoosePoint)
{
    TShapeConstructor C;
    ASSERT_TRUE(C.BeginObject(QPoint(0, 0), false));
    for (const QPoint &P : {QPoint(10, 0), QPoint(10, 10)}) {
        C.ProcessObject(P);
        C.AddPoint(P);
    }
    C.ProcessObject(QPoint(3, 7)); // the loose point
    EXPECT_EQ(C.Count(), 4);
    EXPECT_TRUE(C.EndObject(-1));
    EXPECT_EQ(C.CommittedCount, 3);
    EXPECT_EQ(C.Committed->Points, std::vector<QPoint>({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10)}));
    EXPECT_FALSE(C.IsEditing());
    EXPECT_FALSE(C.EndObject(-1)); // idle
}

TEST(TGraphicConstructor, OwnerRefusalsFreeTheObject)
{
    LiveShapes = 0;
    {
        TShapeConstructor C;
        C.AcceptCommit = false;
        ASSERT_TRUE(C.BeginObject(QPoint(0, 0), false));
        EXPECT_EQ(LiveShapes, 1);
        EXPECT_FALSE(C.BeginObject(QPoint(5, 5), false)); // one at a time
        EXPECT_FALSE(C.EndObject(2));
        EXPECT_EQ(C.Commits, 1);
        EXPECT_FALSE(C.IsEditing());
        EXPECT_EQ(LiveShapes, 0);

        // Too few points for the minimum: not offered, freed, idle.
        C.NextMin = 4;
        ASSERT_TRUE(C.BeginObject(QPoint(0, 0), false));
        EXPECT_FALSE(C.EndObject(2));
        EXPECT_EQ(C.Commits, 1);
        EXPECT_FALSE(C.IsEditing());
        EXPECT_EQ(LiveShapes, 0);

        ASSERT_TRUE(C.BeginObject(QPoint(0, 0), false));
        EXPECT_TRUE(C.CancelObject());
        EXPECT_FALSE(C.CancelObject());
        EXPECT_EQ(LiveShapes, 0);

        C.RefuseCreate = true;
        EXPECT_FALSE(C.BeginObject(QPoint(0, 0), false));
        EXPECT_FALSE(C.IsEditing());

        C.RefuseCreate = false;
        ASSERT_TRUE(C.BeginObject(QPoint(0, 0), false));
    }
    // The destructor frees an object still under construction.
    EXPECT_EQ(LiveShapes, 0);
}

TEST(TGraphicConstructor, SnappedPointsCountForTheThreePixelRule)
{
    TShapeConstructor C;
    ASSERT_TRUE(C.BeginObject(QPoint(0, 0), false));
    EXPECT_EQ(C.StartPoint(), QPoint(0, 0));
    // The subclass moves every point by (5, 0): the loose point sits 5 px off the snapped start,
    // so a click right away fixes it.
    C.SnapOffset = QPoint(5, 0);
    C.ProcessObject(QPoint(0, 0));
    EXPECT_TRUE(C.AddPoint(QPoint(0, 0)));
    EXPECT_EQ(C.Count(), 3);
    EXPECT_EQ(C.EditObject()->Points[1], QPoint(5, 0));
}
