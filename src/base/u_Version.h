#pragma once
#include <QString>

// The program's four-part version ("1.0.0.0") from the build.
QString QvVersionText();
// "Quorvantile - Расчет пожарного риска - " followed by the version: the main window caption.
QString QvApplicationTitle();
