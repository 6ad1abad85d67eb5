/*
 * Finds the calculation points of an evacuation network that have no namesake in a given list of
 * names, and words a note about them. The text function runs the search itself and returns an
 * empty string when nothing is missing, so the caller needs no second query.
 */
#include "flow/u_YV_CalcPointMatch.h"

#include "plan/u_YV_PipeLine.h"

#include <QSet>

QStringList NetworkPointsWithoutZonePoint(const TPipeLine &ANet, const QStringList &AZonePointNames)
{
    // Both sides are upper-cased before comparing, so "p1" matches "P1". The result keeps the
    // network's spelling and repeats a name that several segments carry.
    QSet<QString> zone;
    for (const QString &name : AZonePointNames)
        zone.insert(name.toUpper());
    QStringList missing;
    for (int a = 1; a <= ANet.GetAreaSize(); ++a) {
        const TArea &area = ANet.Area[static_cast<size_t>(a)];
        if (area.HasCalcPoint() && !zone.contains(area.CalcPoint.toUpper()))
            missing << area.CalcPoint;
    }
    return missing;
}

QString NetworkPointsWithoutZonePointText(const TPipeLine &ANet, const QStringList &AZonePointNames)
{
    const QStringList missing = NetworkPointsWithoutZonePoint(ANet, AZonePointNames);
    if (missing.isEmpty())
        return QString();
    return QStringLiteral(
               "На плане модели пожара нет расчетных точек %1 (они заданы только в сети эвакуации): "
               "время блокирования путей эвакуации для них не будет рассчитано, и в оценке риска "
               "они будут указаны как не рассчитанные. Задайте на плане пожара расчетные точки с "
               "теми же именами.")
        .arg(missing.join(QStringLiteral(", ")));
}
