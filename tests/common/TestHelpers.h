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
#include <cstdio>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "common/LibreOffice.h"

inline QString TestDataPath(const QString &relative = QString())
{
    const QString base = QStringLiteral(QV_TEST_DATA_DIR);
    return relative.isEmpty() ? base : base + QLatin1Char('/') + relative;
}

// Where a test's screenshot goes: the folder QV_KEEP_SCREENSHOTS names, else a temporary folder
// removed when the test program ends (never the folder the tests run from).
inline QString ScreenshotPath(const QString &AName)
{
    const QString keep = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        return QDir(keep).filePath(AName);
    }
    static QTemporaryDir temp;
    return temp.filePath(AName);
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

// A character device (the null device's numbers) made as AName, for a test of what a save does to a
// device: a fault that replaced it would harm nothing of the system. Where this user may make none,
// the system's null device if only the superuser could replace it, else nothing (empty).
inline QString TestDeviceNode(const QString &AName)
{
    QDir().mkpath(QFileInfo(AName).absolutePath());
    if (::mknod(QFile::encodeName(AName).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        return AName;
    return ::geteuid() != 0 ? QStringLiteral("/dev/null") : QString();
}

// The whole file, empty when it cannot be read.
inline QByteArray ReadTestFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// RTF group braces, escaped ones left out, balance and never close more than is open.
template <typename TText> bool RtfBracesBalanced(const TText &ARtf)
{
    int depth = 0;
    for (qsizetype i = 0; i < ARtf.size(); ++i) {
        const auto c = ARtf[i];
        if (c == '\\') {
            ++i; // the escaped character, whatever it is
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

// Converts a document (RTF, DOCX) with LibreOffice headless and the shared profile into AOutDir,
// AFilter being a "--convert-to" argument such as "pdf" or "txt:Text (encoded):UTF8"; returns the
// converted file, empty (with a failure) when none came out. Callers skip first when FindLibreOffice()
// is empty.
inline QString ConvertWithLibreOffice(const QString &document, const QString &AFilter, const QString &AOutDir)
{
    QProcess process;
    process.start(FindLibreOffice(),
                  {LibreOfficeProfileArgument(), QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                   AFilter, QStringLiteral("--outdir"), AOutDir, document});
    if (!process.waitForFinished(180000)) {
        ADD_FAILURE() << "LibreOffice did not finish";
        return QString();
    }
    const QByteArray said = process.readAllStandardOutput() + process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), 0) << said.toStdString();
    const QString out = AOutDir + QLatin1Char('/') + QFileInfo(document).completeBaseName() +
                        QLatin1Char('.') + AFilter.section(QLatin1Char(':'), 0, 0);
    if (!QFileInfo::exists(out)) {
        ADD_FAILURE() << "no " << AFilter.toStdString() << " from " << document.toStdString() << ": "
                      << said.toStdString();
        return QString();
    }
    // QV_KEEP_REPORTS names a folder that keeps a copy of each document and its conversion, to look at.
    const QString keep = qEnvironmentVariable("QV_KEEP_REPORTS");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        for (const QString &f : {document, out}) {
            QFile::remove(keep + QLatin1Char('/') + QFileInfo(f).fileName());
            QFile::copy(f, keep + QLatin1Char('/') + QFileInfo(f).fileName());
        }
    }
    return out;
}

// ConvertWithLibreOffice for several documents in one LibreOffice run, which starts once instead of
// once per file; the converted files in the order given, empty (with a failure) where none came out.
inline QStringList ConvertAllWithLibreOffice(const QStringList &documents, const QString &AFilter,
                                             const QString &AOutDir)
{
    QProcess process;
    process.start(FindLibreOffice(),
                  QStringList{LibreOfficeProfileArgument(), QStringLiteral("--headless"),
                              QStringLiteral("--convert-to"), AFilter, QStringLiteral("--outdir"), AOutDir} +
                      documents);
    if (!process.waitForFinished(600000)) {
        ADD_FAILURE() << "LibreOffice did not finish";
        return QStringList();
    }
    const QByteArray said = process.readAllStandardOutput() + process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), 0) << said.toStdString();
    QStringList out;
    for (const QString &document : documents) {
        const QString converted = AOutDir + QLatin1Char('/') + QFileInfo(document).completeBaseName() +
                                  QLatin1Char('.') + AFilter.section(QLatin1Char(':'), 0, 0);
        if (!QFileInfo::exists(converted))
            ADD_FAILURE() << "no " << AFilter.toStdString() << " from " << document.toStdString();
        out << (QFileInfo::exists(converted) ? converted : QString());
        const QString keep = qEnvironmentVariable("QV_KEEP_REPORTS");
        if (!keep.isEmpty() && QFileInfo::exists(converted)) {
            QDir().mkpath(keep);
            for (const QString &f : {document, converted}) {
                QFile::remove(keep + QLatin1Char('/') + QFileInfo(f).fileName());
                QFile::copy(f, keep + QLatin1Char('/') + QFileInfo(f).fileName());
            }
        }
    }
    return out;
}

// Converts a document to PDF and checks that a PDF came out. Skips the calling test when
// LibreOffice is absent; use as
//     ExpectConvertsToPdf(file); if (IsSkipped() || HasFatalFailure()) return;
inline void ExpectConvertsToPdf(const QString &document)
{
    if (FindLibreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = ConvertWithLibreOffice(document, QStringLiteral("pdf"), dir.path());
    ASSERT_FALSE(pdf.isEmpty());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(5), QByteArray("%PDF-"));
}

// The first page of a PDF rendered to a PNG in AOutDir by pdftoppm (Poppler); empty, with a
// failure, when no picture came out. Callers skip first when the program is absent:
//     if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) GTEST_SKIP();
inline QString RenderPdfFirstPage(const QString &APdf, const QString &AOutDir, int ADpi = 40)
{
    const QString base = AOutDir + QLatin1Char('/') + QFileInfo(APdf).completeBaseName();
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
                  {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-f"),
                   QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-r"),
                   QString::number(ADpi), APdf, base});
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "pdftoppm did not finish";
        return QString();
    }
    const QString png = base + QStringLiteral(".png");
    if (process.exitCode() != 0 || !QFileInfo::exists(png)) {
        ADD_FAILURE() << "no picture of " << APdf.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return QString();
    }
    return png;
}

// Checks a DOCX package against the Office Open XML schemas with the validation script kept beside
// the clone (../shared/ooxml-xsd), so that Word's strict reading of element order is never broken
// unnoticed. Without the script or xmllint it says so once and checks nothing.
inline void ExpectDocxValidates(const QString &document)
{
    const QString script = QDir(QStringLiteral(QV_SOURCE_DIR))
                               .absoluteFilePath(QStringLiteral("../shared/ooxml-xsd/validate-docx.sh"));
    if (!QFileInfo::exists(script) || QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "DOCX schema check skipped: %s or xmllint is missing\n", qPrintable(script));
        told = true;
        return;
    }
    QProcess process;
    process.start(QStringLiteral("bash"), {script, document});
    ASSERT_TRUE(process.waitForFinished(120000)) << "schema check did not finish";
    EXPECT_EQ(process.exitCode(), 0)
        << document.toStdString() << ":\n"
        << (process.readAllStandardOutput() + process.readAllStandardError()).toStdString();
}
