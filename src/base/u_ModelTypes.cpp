/*
 * Pins the numeric values of the shared enumerations at compile time and holds the process-wide
 * limit on plan bitmap size. A renumbered enumerator that a check names stops the build instead of
 * changing the meaning of stored data. The size limit lives in one function-local object: the
 * setter writes it, and the getters and the rectangle read it on each call, so a new limit shows
 * at once.
 */
#include "base/u_ModelTypes.h"

#include <algorithm>

// The stored values of these enumerations live in project files and action tags.
static_assert(mtOriginal == 0 && mtBase == 1 && mtScenario == 2);
static_assert(yvHollant == 0 && yvISM == 1);
static_assert(dtAll == 0 && dtOvindra == 1 && dtHollant == 2);
static_assert(ptDoor == 0 && ptWindow == 1 && ptOpening == 2);
static_assert(soNone == 0 && soFromFirstPoint == 1 && soFromCenterPoint == 2);
static_assert(ct_Add == 0 && ct_Delete == 1 && ct_Change == 2);
static_assert(itNone == 0 && itAll == 1 && itModel == 2 && itOvindra == 3 && itHollant == 4);
static_assert(it_XQFloor == 5 && it_YVFloor == 6 && it_XQRoom == 7 && it_XQDoor == 8 && it_XQWindow == 9);
static_assert(it_XQCalcPoint == 10 && it_XQUnion == 11 && it_ISMBorder == 12 && it_ISMPerson == 13);
static_assert(it_ISMSafe == 14 && it_ISMImpass == 15 && it_ISMStair == 16 && it_ISMRamp == 17);
static_assert(it_ISMEntry == 18 && it_ISMInspector == 19 && it_ISMSize == 20 && it_ISMGroup == 21);
static_assert(it_ISMYV == 22 && itISM == 23 && it_YVArea == 24 && it_YVNode == 25 && it_YVEnter == 26);
static_assert(it_YVExit == 27 && it_YVCalcPoint == 28 && it_Scale == 29 && it_Image == 30);
// TTDItemTypes keeps one bit per item in a quint32, so a 33rd member would shift past its width.
static_assert(it_Image + 1 == TTDItemTypeCount && TTDItemTypeCount <= 32);
static_assert(atNone == 0 && atCopy == 1 && atCute == 2 && atPaste == 3 && atDelete == 4 && atEdit == 5);
static_assert(atSelectAll == 6 && atIncCalc == 7 && atExcCalc == 8 && atFindTree == 9);
static_assert(at_FMAdd == 10 && at_FMDel == 11 && at_FMUp == 12 && at_FMDn == 13 && at_FMCloneBase == 14);
static_assert(atFloorAdd == 15 && atFloorDel == 16 && atFloorIncCalc == 17 && atFloorExcCalc == 18);
static_assert(at_XQUnion == 19 && at_XQUnUnion == 20 && at_XQParams == 21 && at_XQFireSite == 22);
static_assert(at_YVAddNode == 23 && at_YVSelLinked == 24 && at_YVRemoveDash == 25);
static_assert(at_YVEditNodes == 26 && at_YVChangeDirection == 27);
static_assert(at_YVChangeDirection + 1 == TTDActionTypeCount);

namespace {

constexpr quint16 DefaultMaxBitmapSide = 4000;

struct MaxBitmapSize {
    quint16 Width = DefaultMaxBitmapSide;
    quint16 Height = DefaultMaxBitmapSide;
};

// Built on first use with the defaults, so reading before any set gives 4000 by 4000.
MaxBitmapSize &MaxBitmap()
{
    static MaxBitmapSize size;
    return size;
}

} // namespace

bool IsIsmModelAvailable()
{
    return false;
}

// Each side is raised to at least 4000 separately: 3000 by 6000 becomes 4000 by 6000. A call
// replaces the earlier limit, so a smaller request can lower it again.
void SetMaxBitmapSize(quint16 AWidth, quint16 AHeight)
{
    MaxBitmap().Width = std::max(DefaultMaxBitmapSide, AWidth);
    MaxBitmap().Height = std::max(DefaultMaxBitmapSide, AHeight);
}

quint16 MaxBitmapWidth()
{
    return MaxBitmap().Width;
}

quint16 MaxBitmapHeight()
{
    return MaxBitmap().Height;
}

QRect GetMaxBitmapRect()
{
    // QRect built from two points includes both corners, hence the minus one: 4000 gives a right
    // edge of 3999 and width() of 4000.
    return QRect(QPoint(0, 0), QPoint(MaxBitmap().Width - 1, MaxBitmap().Height - 1));
}
