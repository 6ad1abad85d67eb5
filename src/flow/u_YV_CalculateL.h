#pragma once
// Data of the people-flow calculation over the evacuation path network.
#include <QtGlobal>

// The working record of one flow at one node: twelve 8-byte slots, as the older network
// files and the calculation lay it out.
struct TParams {
    double D = 0;      // density on the first segment of a flow, else 0
    double Sh = 0;     // segment width, m
    double t = 0;      // time on the segment including the delay, min
    double tz = 0;     // delay before entering the segment, min
    double tsk = 0;    // congestion time in front of the segment, min
    double v = 0;      // speed, m/min
    double q = 0;      // intensity, m/min
    double l = 0;      // segment length, m
    double Plchl = 0;  // projection area of one person, m2
    double tob = 0;    // time from the start of the evacuation, min
    qint32 num = 0;
    qint32 Npot = 0;   // flow number
    qint32 Lud = 0;    // persons in the flow
    quint8 MM = 0;
};
static_assert(sizeof(TParams) == 96, "TParams keeps its twelve 8-byte slots");
