/*
 * Turns the build's QV_VERSION_STR into the version text and main title.
 */
#include "base/u_Version.h"

#include "qv_version.h"

QString QvVersionText()
{
    return QStringLiteral(QV_VERSION_STR);
}

QString QvApplicationTitle()
{
    return QStringLiteral("Quorvantile - Расчет пожарного риска - ") + QvVersionText();
}
