#pragma once
// A saved project opened again on its own, as the next session opens it.
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "project/u_FireModel_Scenario.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The first floor's name in the project at AFileName; empty when it does not open.
inline QString FloorNameAt(const QString &AFileName)
{
    QTemporaryDir temp;
    TFMScenario reopened(nullptr, temp.path());
    try {
        reopened.LoadFromFile(AFileName);
    } catch (const EQvError &e) {
        ADD_FAILURE() << e.message().toStdString();
        return QString();
    }
    return reopened.FloorList()->GetItem(0)->Name();
}
