#pragma once
// The normative people-flow table: speed V and intensity q of a people flow by mobility group,
// kind of path segment and flow density D, and the pure lookups over it. Also the rounding that
// the flow calculation applies to every value it computes.
// Units: D in m2 of people's projection per m2 of path, V and q in m/min, lengths in metres.
// Everything here is constant or pure; any thread may call it.

inline constexpr int FlowGroupCount = 11;  // mobility groups 0..10
inline constexpr int FlowRowCount = 11;    // density rows of one group
inline constexpr int FlowColCount = 13;    // D, then V and q of the segment kinds 1..6
inline constexpr int FlowKindCount = 6;    // segment kinds 1..6
inline constexpr double FlowNoData = -1.0; // a kind the group cannot use, or beyond its densities

// [group][row][column]: column 0 is D, columns 2k-1 and 2k are V and q of segment kind k.
// Rows ascend in D; every group's first row has D = 0.01.
extern const double PeopleFlowTable[FlowGroupCount][FlowRowCount][FlowColCount];
// [group][column]: the values at the group's maximum density (its last row with data, per column).
extern const double MaxDensityRows[FlowGroupCount][FlowColCount];

// Groups 0..10, kinds 1..6; anything else is an internal error (assertion).
bool IsFlowGroup(int group);
bool IsFlowKind(int kind);

// V and q of a horizontal path (kind 1) at density D, interpolated linearly between rows; at or
// below the first row's D its value, above the group's last density the maximum-density value.
double HorizontalV(int group, double D);
double HorizontalQ(int group, double D);
// HorizontalQ rounded by SchemeRound to -digits decimal places (digits -3: three decimals).
double HorizontalQRounded(int group, int digits, double D);

// V of the kind for intensity q, on the rising branch of the q column (the lower density).
// 0 when q lies above what the kind's column can carry, or the group has no data for the kind.
double VByIntensity(int kind, int group, double q);
// q and V of the kind at maximum density. For group 0 doorways narrower than 1.6 m q is
// 2.5 + 3.75 * width. -1 where the group has no data for the kind.
double QAtMaxDensity(int kind, int group, double width);
double VAtMaxDensity(int kind, int group);

// A doorway longer than 0.7 m counts as a horizontal path; every other kind stays.
int EffectiveAreaKind(int kind, double length);
double AreaQAtMaxDensity(int kind, int group, double length, double width);
double AreaVAtMaxDensity(int kind, int group, double length);
double AreaVByIntensity(int kind, int group, double length, double q);

// x rounded to `decimals` places (negative: to tens, hundreds ...), halves to the even
// neighbour, in extended precision: x * 10^decimals goes to the nearest integer, which is then
// scaled back. NaN and infinities come back unchanged.
long double SchemeRound(long double x, int decimals);
// The decimal places the calculation rounds to for a scheme's `precision` setting: never below 3.
int SchemeDecimals(int precision);
