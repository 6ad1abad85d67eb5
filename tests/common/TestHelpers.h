#pragma once
// Small helpers shared by the test programs. Each test program is compiled with its own
// fixture folder (tests/<subsystem>/data) and the source root.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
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

// The LibreOffice program, empty when it is not installed (tests then skip).
inline QString FindSoffice()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!found.isEmpty())
        return found;
    const QString debian = QStringLiteral("/usr/lib/libreoffice/program/soffice");
    return QFileInfo(debian).isExecutable() ? debian : QString();
}

// Converts a document (RTF, DOCX) to PDF with LibreOffice headless and a private profile, and checks
// that a PDF came out. Skips the calling test when LibreOffice is absent; use as
//     ExpectConvertsToPdf(file); if (IsSkipped() || HasFatalFailure()) return;
inline void ExpectConvertsToPdf(const QString &document)
{
    const QString soffice = FindSoffice();
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess process;
    process.start(soffice,
                  {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                   QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                   QStringLiteral("--outdir"), dir.path(), document});
    ASSERT_TRUE(process.waitForFinished(180000)) << "LibreOffice did not finish";
    const QByteArray said = process.readAllStandardOutput() + process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), 0) << said.toStdString();
    QFile pdf(dir.filePath(QFileInfo(document).completeBaseName() + QStringLiteral(".pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly))
        << "no PDF from " << document.toStdString() << ": " << said.toStdString();
    EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));
}
