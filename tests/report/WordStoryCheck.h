#pragma once
// The story a report keeps up to date by its edits (TWordReport::RebuildRange and RebuildNodes),
// against one walked afresh from the whole body.
#include "report/WordRtf.h"

#include <QString>

struct TWordStoryCheck {
    // Empty when they agree, else what differs.
    static QString Verify(const TWordReport &R);
};
