#pragma once
// Small helpers shared by the test programs. Each test program is compiled with its own
// fixture folder (tests/<subsystem>/data) and the source root.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

inline QString TestDataPath(const QString &relative = QString())
{
    const QString base = QStringLiteral(QV_TEST_DATA_DIR);
    return relative.isEmpty() ? base : base + QLatin1Char('/') + relative;
}

inline QString SourceRootPath()
{
    return QStringLiteral(QV_SOURCE_DIR);
}

// Writes the bytes into the file, creating its folder; a failure fails the test.
inline void WriteTestFile(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write(bytes);
}

// The whole file, empty when it cannot be read.
inline QByteArray ReadTestFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
