#pragma once
// What every fuzz harness shares: the application object (created once, offscreen), a private
// folder for the files a reader needs, and the rule for what counts as a finding. A reader may
// refuse an input with EQvError and its Russian text; anything else that escapes (another
// exception, a broken model invariant reported as EQvAssertion) aborts the run so libFuzzer
// saves the input. Crashes, sanitizer reports, hangs and memory blow-ups are caught by libFuzzer.
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "common/AppFolders.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qvfuzz {

// ANeedGui: the reader paints or loads pictures, so a QGuiApplication on the offscreen platform;
// otherwise a QCoreApplication is enough.
inline void InitApplication(bool ANeedGui)
{
    // Never destroyed: at exit Qt's own globals may already be gone.
    static QCoreApplication *app = nullptr;
    if (app != nullptr)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own warnings about damaged inputs would drown the fuzzer's output.
    qputenv("QT_LOGGING_RULES", "*=false");
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    static int argc = 1;
    static char name[] = "quorvantile";
    static char *argv[] = {name, nullptr};
    if (ANeedGui)
        app = new QGuiApplication(argc, argv);
    else
        app = new QCoreApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvantile"));
}

// The run's own folder; the settings and the program's temporary folders are redirected into it
// so that no input ever touches the home folder of whoever runs the fuzzer.
inline const QString &WorkDir()
{
    // In memory where the system offers it: the settings file is synced to disk on every write,
    // which would slow the run down a hundredfold.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/qvfuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/qvfuzz-XXXXXX"));
    static const QString path = [] {
        if (!dir.isValid()) {
            std::fprintf(stderr, "cannot create a temporary folder\n");
            std::abort();
        }
        RedirectAppFolders(dir.path());
        return dir.path();
    }();
    return path;
}

// The path of AName inside the run's folder.
inline QString WorkFile(const QString &AName)
{
    return WorkDir() + QLatin1Char('/') + AName;
}

// Writes the input into the file AName of the run's folder and answers its path.
inline QString InputFile(const QString &AName, const uint8_t *AData, size_t ASize)
{
    const QString path = WorkFile(AName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(AData), qint64(ASize)) != qint64(ASize)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

[[noreturn]] inline void Finding(const char *AKind, const QString &AText)
{
    std::fprintf(stderr, "FINDING: %s: %s\n", AKind, AText.toUtf8().constData());
    std::abort();
}

// Runs one read. A refusal with EQvError is the expected answer to a bad input; a broken
// invariant or any other exception is a fault of the reader.
template <typename TRead> void Read(TRead &&ARead)
{
    try {
        ARead();
    } catch (const EQvAssertion &e) {
        Finding("model invariant broken", e.message());
    } catch (const EQvError &) {
    } catch (const std::exception &e) {
        Finding("unexpected exception", QString::fromUtf8(e.what()));
    } catch (...) {
        Finding("unexpected exception", QStringLiteral("(not std::exception)"));
    }
}

} // namespace qvfuzz
