#pragma once
// Names of synchronised properties that several kinds of plan object share.
#include <QString>

inline const QString PropHeight = QStringLiteral("HEIGHT");
inline const QString PropWidth = QStringLiteral("WIDTH");
inline const QString PropHr = QStringLiteral("HR");
