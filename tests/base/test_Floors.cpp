// Plan scale, floors and the floor list's first-floor and default-scale rules.
#include "base/u_Floors.h"

#include <gtest/gtest.h>

namespace {

// Builds a scale in the order a user would: points, known length, flag, then Update(). The flag is
// set before Update() so that a degenerate pick can be seen to clear it along with the rest.
TScale MakeScale(const QList<QPoint> &APoints, double ALength, bool AIsDefault = false)
{
    TScale scale;
    for (const QPoint &p : APoints)
        scale.AddPoint(p);
    scale.SetLength(ALength);
    scale.SetIsDefault(AIsDefault);
    scale.Update();
    return scale;
}

// Floors with the given scales (an empty list of points leaves the scale empty).
void AddFloors(TFloorList &AList, int ACount)
{
    // These floors start with no scale and no first-floor mark; the tests set both themselves
    // where they need them.
    for (int i = 0; i < ACount; ++i)
        AList.Add(std::make_unique<TFloor>());
}

} // namespace

TEST(TScale, UpdateGivesMetresPerPixelOrWipesADegeneratePick)
{
    struct Case {
        const char *what;
        QList<QPoint> points;
        double length;
        double expected; // 0: the whole scale is wiped
    };
    // The result is the length divided by the pixel distance. (0,0) to (120,160) is 200 px, so 10
    // m gives 0.05 m per pixel; the vertical 100 px with 2.5 m gives 0.025. Equal points would
    // divide by zero, and so belong to the wiped cases.
    const Case cases[] = {
        {"200 px and 10 m", {{0, 0}, {120, 160}}, 10.0, 0.05},
        {"vertical segment", {{5, 10}, {5, 110}}, 2.5, 0.025},
        {"one point", {{0, 0}}, 10.0, 0},
        {"no points", {}, 10.0, 0},
        {"zero length", {{0, 0}, {100, 0}}, 0.0, 0},
        {"negative length", {{0, 0}, {100, 0}}, -1.0, 0},
        {"two equal points", {{40, 40}, {40, 40}}, 10.0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The default flag is on in each case, so the wiped ones prove that it is taken away as
        // well.
        const TScale scale = MakeScale(c.points, c.length, true);
        EXPECT_DOUBLE_EQ(scale.Scale(), c.expected);
        if (c.expected == 0) {
            EXPECT_TRUE(scale.IsEmpty());
            EXPECT_TRUE(scale.Points.isEmpty());
            EXPECT_FALSE(scale.IsDefault());
            EXPECT_EQ(scale.Length(), 0);
        } else {
            EXPECT_TRUE(scale.IsDefault());
            EXPECT_TRUE(scale.IsSet());
        }
    }
}

TEST(TScale, PicksAtMostTwoPointsAndTheLastOneFollowsTheCursor)
{
    TScale scale;
    scale.LastPoint({3, 4}); // none picked: adds
    EXPECT_EQ(scale.Points, (QList<QPoint>{{3, 4}}));
    EXPECT_FALSE(scale.IsSet());
    scale.AddPoint({10, 10});
    scale.AddPoint({99, 99}); // a third one is ignored
    EXPECT_EQ(scale.Points, (QList<QPoint>{{3, 4}, {10, 10}}));
    // With two points picked, LastPoint() replaces the second and leaves the first alone, so it
    // can be called on each mouse move.
    scale.LastPoint({20, 30});
    EXPECT_EQ(scale.Points, (QList<QPoint>{{3, 4}, {20, 30}}));
    // IsSet() and IsEmpty() answer different questions: two points are picked, so the scale is
    // set, but Update() has not run, so there is no value yet. Both can be true at once.
    EXPECT_TRUE(scale.IsSet());
    EXPECT_TRUE(scale.IsEmpty()) << "points alone give no scale";
}

TEST(TScale, FromOtherKeepsTheOwnDefaultFlagAndAssignCopiesIt)
{
    const TScale source = MakeScale({{0, 0}, {0, 100}}, 5.0, true);
    TScale target;
    // 100 px and 5 m give 0.05. FromOther() takes points, length and value but leaves the flag,
    // since a second default scale would break the list's rule of having one.
    target.FromOther(source);
    EXPECT_DOUBLE_EQ(target.Scale(), 0.05);
    EXPECT_DOUBLE_EQ(target.Length(), 5.0);
    EXPECT_EQ(target.Points, source.Points);
    EXPECT_FALSE(target.IsDefault());
    target.Assign(source);
    EXPECT_TRUE(target.IsDefault());

    target.FromOther(TScale()); // an empty source clears, default flag included
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_FALSE(target.IsDefault());
    EXPECT_TRUE(target.Points.isEmpty());
}

TEST(TFloor, NewFloorTakesTheSourceScaleButNotItsDefaultFlag)
{
    const TScale source = MakeScale({{0, 0}, {200, 0}}, 10.0, true);
    TFloor floor(&source);
    // 200 px and 10 m give 0.05. The source is marked as default and the new floor's copy must not
    // be.
    EXPECT_DOUBLE_EQ(floor.Scale()->Scale(), 0.05);
    EXPECT_FALSE(floor.Scale()->IsDefault());
    EXPECT_TRUE(floor.IsInCalc());
    EXPECT_FALSE(floor.IsBackgImgExists());
    // The cast gives the null its type, so the constructor taking a scale pointer is the one
    // called.
    EXPECT_THROW(TFloor(static_cast<const TScale *>(nullptr)), EQvAssertion);
}

TEST(TFloor, AssignCopiesEverythingButTheImageBytes)
{
    TFloor source;
    source.SetID(4);
    source.SetName(QStringLiteral("Подвал"));
    source.SetIsFirst(true);
    source.SourceBackgImg() = QByteArray("\x89PNG", 4);
    source.SetSourceBackgImgFileName(QStringLiteral("plan.png"));
    source.SetLocation({1.5f, 2.0f, 300.25f, 400.0f});
    source.Scale()->Assign(MakeScale({{0, 0}, {0, 50}}, 1.0, true));

    TFloor target;
    // The target starts with image bytes of its own, so the empty result after Assign() shows that
    // old bytes are cleared and not merely left uncopied.
    target.SourceBackgImg() = QByteArray("old");
    target.Assign(&source);
    EXPECT_EQ(target.ID(), 4u);
    EXPECT_EQ(target.StoredName(), QStringLiteral("Подвал"));
    EXPECT_TRUE(target.IsFirst());
    EXPECT_TRUE(target.SourceBackgImg().isEmpty());
    EXPECT_EQ(target.SourceBackgImgFileName(), QStringLiteral("plan.png"));
    EXPECT_EQ(target.Location(), (TFloatRect{1.5f, 2.0f, 300.25f, 400.0f}));
    // 1 m over 50 px. The default flag comes along here, unlike when a floor is constructed from a
    // scale, so assigning floors within one list can leave two defaults.
    EXPECT_DOUBLE_EQ(target.Scale()->Scale(), 0.02);
    EXPECT_TRUE(target.Scale()->IsDefault());

    target.ClearLocation();
    EXPECT_EQ(target.Location(), TFloatRect());

    auto copy = source.CloneAll();
    EXPECT_EQ(dynamic_cast<TFloor *>(copy.get())->SourceBackgImgFileName(), QStringLiteral("plan.png"));

    // Shares the base class with TFloor but is not one. Assign() accepts any such object by type,
    // so it has to check at run time and throw for a stranger.
    class TNotAFloor : public TClonableObject {
    public:
        std::unique_ptr<TClonableObject> CreateEmptyObject() const override
        {
            return std::make_unique<TNotAFloor>();
        }
    } stranger;
    EXPECT_THROW(target.Assign(&stranger), EQvAssertion);
}

TEST(TFloor, ImageFileExtensionIncludesTheDot)
{
    // The extension starts at the last dot of the file name proper, after the last slash or
    // backslash, so a dot in a folder name does not count. The letter case is kept, and a trailing
    // dot is an extension of its own.
    const std::pair<const char *, const char *> cases[] = {
        {"plan.png", ".png"}, {"a.b.JPG", ".JPG"}, {"noext", ""},   {"", ""},
        {"dir.d/plan", ""},   {"dir.d\\plan", ""}, {"trail.", "."},
    };
    for (const auto &[name, ext] : cases) {
        SCOPED_TRACE(name);
        TFloor floor;
        floor.SetSourceBackgImgFileName(QString::fromLatin1(name));
        EXPECT_EQ(floor.SourceBackgImgFileExt(), QString::fromLatin1(ext));
    }
}

TEST(TFloorList, NamesFloorsByVisiblePosition)
{
    TFloorList list(true);
    AddFloors(list, 4);
    // A deleted floor keeps its place among the fact items: the next floor is still fact item 1,
    // yet it is now visible position 0.
    list.GetFactItem(0)->Delete();
    list.GetFactItem(1)->SetName(QStringLiteral("Цоколь"));
    EXPECT_EQ(list.GetFloorName(0), QStringLiteral("Цоколь"));
    // An unnamed floor is named by its visible position plus one: position 2 gives number 3,
    // although this is the fourth floor added. With three floors visible, position 3 is already
    // outside and gives an empty name.
    EXPECT_EQ(list.GetFloorName(2), QStringLiteral("Этаж №3"));
    EXPECT_EQ(list.GetFloorName(-1), QString());
    EXPECT_EQ(list.GetFloorName(3), QString());
}

TEST(TFloorList, FirstFloorMarksTheFloorsBelowAsUnderground)
{
    TFloorList list(true);
    AddFloors(list, 4);
    // No floor marked: floor 0 becomes the first floor.
    EXPECT_FALSE(list.IsUnderground(2));
    // The query above was not a pure read: finding no marked floor, it marked floor 0. IsFirst()
    // does the same further down, once all marks have been removed.
    EXPECT_TRUE(list.GetItem(0)->IsFirst());
    for (int i = 0; i < 4; ++i)
        list.GetItem(i)->SetIsFirst(false);
    EXPECT_TRUE(list.IsFirst(0));
    EXPECT_TRUE(list.GetItem(0)->IsFirst());

    // Marking floor 2 also takes the mark off floor 0, so a single floor carries it. Floors before
    // it are underground; the marked one and those after it are not.
    list.SetFirst(2);
    const bool expectedUnderground[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.IsUnderground(i), expectedUnderground[i]);
        EXPECT_EQ(list.IsFirst(i), i == 2);
        EXPECT_EQ(list.GetItem(i)->IsFirst(), i == 2);
    }

    // Deleting a floor below shifts the visible positions.
    list.GetItem(0)->Delete();
    // The mark belongs to the floor and not to the position, so the floor marked at 2 is now found
    // at 1.
    EXPECT_TRUE(list.IsFirst(1));
    EXPECT_TRUE(list.IsUnderground(0));

    list.SetFirst(10); // outside: no floor is marked
    // The flags are read from the floors directly. Asking the list through IsFirst() would mark
    // floor 0 again and hide the result of SetFirst(10).
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_FALSE(list.GetItem(i)->IsFirst());
}

TEST(TFloorList, DefaultScaleIsUniqueAndFoundAfterLoading)
{
    TFloorList list(true);
    AddFloors(list, 3);
    EXPECT_EQ(list.FindDefaultScale(), nullptr);
    EXPECT_EQ(list.TrySetupDefaultScale(), nullptr) << "no floor has a scale";

    TScale *third = list.GetItem(2)->Scale();
    third->Assign(MakeScale({{0, 0}, {10, 0}}, 1.0));
    // The only floor with a scale gets the flag, and its scale is returned. A further call returns
    // null because a default already exists, so null does not by itself mean that no scale was
    // found.
    EXPECT_EQ(list.TrySetupDefaultScale(), third);
    EXPECT_TRUE(third->IsDefault());
    EXPECT_EQ(list.TrySetupDefaultScale(), nullptr);
    EXPECT_EQ(list.FindDefaultScale(), third);

    TScale *first = list.GetItem(0)->Scale();
    first->Assign(MakeScale({{0, 0}, {20, 0}}, 1.0));
    // The flag moves: the former default loses it in the same call, which keeps the default
    // unique.
    list.SetupScaleByDefault(first);
    EXPECT_TRUE(first->IsDefault());
    EXPECT_FALSE(third->IsDefault());
    EXPECT_EQ(list.FindDefaultScale(), first);

    // An empty scale and a null pointer are both refused, and the earlier default survives the
    // failed calls, as the last check shows.
    EXPECT_THROW(list.SetupScaleByDefault(list.GetItem(1)->Scale()), EQvAssertion) << "empty scale";
    EXPECT_THROW(list.SetupScaleByDefault(nullptr), EQvAssertion);
    EXPECT_TRUE(first->IsDefault());
}
