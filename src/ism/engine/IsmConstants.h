#pragma once
// The speed and door table of the individual-flow simulation: walking speed V, flow intensity q
// and the time a door needs per person, by mobility group, kind of path and density.
// Units: D in m2 of projection per m2 of path, V and q in m/min, widths in metres.
// Everything here is constant or pure; any thread may call it.

// The kind of path a person walks on.
enum class TIsmFloorType { ftHoriz, ftDoor, ftStairDn, ftStairUp, ftRampDn, ftRampUp };

class TIsmTableSpeed {
public:
    static constexpr int GroupCount = 11; // mobility groups 0..10
    static constexpr int RowCount = 11;   // density rows 0.01 .. 0.9
    static constexpr int ColCount = 12;   // D, V/q horizontal, q door, V/q of stairs and ramps down/up
    static constexpr int RampGroup = 4;   // the group that needs ramps

    // [group][row][column]; 0 means no data for that group and path.
    static const double Table[GroupCount][RowCount][ColCount];

    // Walking speed in m/min. Where a group has no data beyond some density (groups 5 and 9) the
    // speed of its last row with data is answered, so a walker never gets a zero speed.
    static double VValue(int AMMGroup, TIsmFloorType AType, double ADensity);
    // Flow intensity in m/min; the width matters for doors only.
    static double QValue(int AMMGroup, TIsmFloorType AType, double ADensity, double AWidth);
    // Seconds a door of width AWidth (m) needs to let out one person of area ASquare (m2).
    static double TminValue(int AMMGroup, double ADensity, double ASquare, double AWidth);

    // The table column read by VValue and QValue; -1 for a kind outside the enumeration.
    static int VColumn(int AMMGroup, TIsmFloorType AType);
    static int QColumn(int AMMGroup, TIsmFloorType AType);
    // Column c of group g at density x, interpolated between rows and clamped to the first and
    // last row.
    static double Lookup(int AMMGroup, int AColumn, double ADensity);
};

// Order comparison of reals inside the engine: equal when they differ by at most
// max(1e-15, 1e-15 * the smaller magnitude).
bool IsmSameValue(double a, double b);
inline bool IsmLess(double a, double b)
{
    return a < b && !IsmSameValue(a, b);
}
inline bool IsmLessOrEqual(double a, double b)
{
    return a < b || IsmSameValue(a, b);
}
