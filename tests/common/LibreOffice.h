#pragma once
// Running LibreOffice from the tests: the program and a user profile shared by the conversions of
// one test program.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The LibreOffice program, empty when it is not installed (tests then skip).
inline QString FindSoffice()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!found.isEmpty())
        return found;
    const QString debian = QStringLiteral("/usr/lib/libreoffice/program/soffice");
    return QFileInfo(debian).isExecutable() ? debian : QString();
}

// The LibreOffice user profile every conversion of this test program shares, made on first use and
// removed when the program ends. A profile that has never recorded its version makes LibreOffice run
// its graphics self-tests on every start (about 8 s of CPU each, more than most conversions take),
// so it is seeded with a last version no release reaches; reusing it spares the profile set-up too.
// Conversions within one program run one after another, so no two LibreOffice share it at once.
inline QString LibreOfficeProfileArgument()
{
    static QTemporaryDir dir;
    static const bool seeded = [] {
        QDir().mkpath(dir.filePath(QStringLiteral("user")));
        QFile xcu(dir.filePath(QStringLiteral("user/registrymodifications.xcu")));
        if (!xcu.open(QIODevice::WriteOnly))
            return false;
        xcu.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                  "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                  "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
                  "oor:op=\"fuse\"><value>99.9</value></prop></item>\n"
                  "</oor:items>\n");
        return true;
    }();
    EXPECT_TRUE(seeded) << "no LibreOffice profile in " << dir.path().toStdString();
    return QStringLiteral("-env:UserInstallation=file://") + dir.path();
}
