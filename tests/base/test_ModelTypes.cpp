// The process-wide plan bitmap limit, the item-kind set and the individual-flow switch.
// The stored ordinals themselves are pinned at compile time next to the enumerations.
#include "base/u_ModelTypes.h"

#include <gtest/gtest.h>

// Each side has its own floor of 4000: 3000 by 5000 gives 4000 by 5000, since only the width is
// raised.
TEST(ModelTypes, MaxBitmapSizeIsAtLeast4000ByDefault)
{
    // A QRect built from two points includes both corners, so a right edge of 3999 means a width
    // of 4000.
    const struct {
        quint16 width, height;
        QRect expected;
    } cases[] = {
        {3000, 5000, QRect(QPoint(0, 0), QPoint(3999, 4999))},
        {0, 0, QRect(QPoint(0, 0), QPoint(3999, 3999))},
        {65535, 4001, QRect(QPoint(0, 0), QPoint(65534, 4000))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        SetMaxBitmapSize(c.width, c.height);
        EXPECT_EQ(GetMaxBitmapRect(), c.expected);
        EXPECT_EQ(MaxBitmapWidth(), c.expected.width());
        EXPECT_EQ(MaxBitmapHeight(), c.expected.height());
    }
    // The limit is shared by the whole process; zeros bring back 4000 by 4000 for the tests that
    // follow.
    SetMaxBitmapSize(0, 0);
}

TEST(ModelTypes, ItemKindSetCoversEveryMember)
{
    TTDItemTypes kinds{it_XQRoom, it_Image};
    EXPECT_TRUE(kinds.Contains(it_XQRoom));
    EXPECT_TRUE(kinds.Contains(it_Image));
    EXPECT_FALSE(kinds.Contains(itNone));
    kinds.Include(itNone);
    kinds.Exclude(it_XQRoom);
    EXPECT_EQ(kinds, (TTDItemTypes{itNone, it_Image}));
    // Here kinds holds itNone and it_Image. The product keeps what both sets have, so itAll drops
    // out; the difference below removes itNone.
    EXPECT_EQ(kinds * (TTDItemTypes{it_Image, itAll}), TTDItemTypes{it_Image});
    EXPECT_EQ(kinds - TTDItemTypes{itNone}, TTDItemTypes{it_Image});
    kinds += TTDItemTypes{itModel};
    EXPECT_TRUE((kinds + TTDItemTypes{itAll}).Contains(itAll));
    EXPECT_TRUE(TTDItemTypes().IsEmpty());
}
