#pragma once
// The calculation points of an evacuation network matched by name with those of the fire plan of
// the same model: the assessment joins a point's evacuation time to its blocking time by name,
// and a point the fire plan lacks gets no blocking time.
#include <QString>
#include <QStringList>

class TPipeLine;

// The network's points whose name (case aside) no point of AZonePointNames has, in segment order.
QStringList NetworkPointsWithoutZonePoint(const TPipeLine &ANet, const QStringList &AZonePointNames);
// The note of the network check that names them; empty when every point has its match.
QString NetworkPointsWithoutZonePointText(const TPipeLine &ANet, const QStringList &AZonePointNames);
