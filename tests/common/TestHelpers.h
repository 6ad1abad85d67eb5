#pragma once
// Small helpers shared by the test programs. Each test program is compiled with its own
// fixture folder (tests/<subsystem>/data) and the source root.
#include <QString>

inline QString TestDataPath(const QString &relative = QString())
{
    const QString base = QStringLiteral(QV_TEST_DATA_DIR);
    return relative.isEmpty() ? base : base + QLatin1Char('/') + relative;
}

inline QString SourceRootPath()
{
    return QStringLiteral(QV_SOURCE_DIR);
}
