// Long jobs run and stop one way: on a TBackgroundRun, progress and stop through its TRunControl.
// A thread pool, a bare std::thread, QtConcurrent or an event-processing spin anywhere else in src/
// fails this test, naming the file, the line and the pattern; the few places that need one are
// listed below with their reason. Comments do not count.
#include "common/TestHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TPattern {
    const char *Name;
    QRegularExpression Re;
};

const std::vector<TPattern> &Patterns()
{
    static const std::vector<TPattern> patterns = {
        {"QThreadPool", QRegularExpression(QStringLiteral("\\bQThreadPool\\b"))},
        {"std::thread", QRegularExpression(QStringLiteral("\\bstd::thread\\b"))},
        {"QtConcurrent", QRegularExpression(QStringLiteral("\\bQtConcurrent\\b"))},
        {"processEvents", QRegularExpression(QStringLiteral("\\bprocessEvents\\b"))},
    };
    return patterns;
}

struct TAllowedPlace {
    QString File;    // relative to src/; a name ending in "." covers every extension
    QString Pattern; // empty: every pattern
    const char *Why;
};

const std::vector<TAllowedPlace> &AllowedPlaces()
{
    static const std::vector<TAllowedPlace> places = {
        {QStringLiteral("base/u_BackgroundRun."), QString(),
         "the run helper itself: the one place that owns a worker thread and its hand-over"},
        {QStringLiteral("ism/engine/IsmWorkers."), QStringLiteral("std::thread"),
         "the individual-flow engine's own worker pool: helper threads that share the work of one "
         "calculation step, started and joined by the engine; no job is run or stopped through them"},
        {QStringLiteral("base/u_InputMessages.cpp"), QStringLiteral("processEvents"),
         "flushing queued user input: the window system's queue is reached only by delivering it, "
         "once, to a filter that swallows the input; no waiting spin"},
    };
    return places;
}

bool IsAllowed(const QString &ARelative, const QString &APattern)
{
    for (const TAllowedPlace &p : AllowedPlaces()) {
        const bool file = p.File.endsWith(u'.') ? ARelative.startsWith(p.File) : ARelative == p.File;
        if (file && (p.Pattern.isEmpty() || p.Pattern == APattern))
            return true;
    }
    return false;
}

// The text of a source file without its comments, line breaks kept so lines still count.
QString WithoutComments(const QString &AText)
{
    QString out;
    out.reserve(AText.size());
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        const QChar next = i + 1 < AText.size() ? AText[i + 1] : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/') {
                state = Line;
                ++i;
                continue;
            }
            if (c == u'/' && next == u'*') {
                state = Block;
                ++i;
                continue;
            }
            if (c == u'"')
                state = String;
            else if (c == u'\'')
                state = Char;
            out += c;
            break;
        case Line:
            if (c == u'\n') {
                state = Code;
                out += c;
            }
            break;
        case Block:
            if (c == u'*' && next == u'/') {
                state = Code;
                ++i;
            } else if (c == u'\n') {
                out += c;
            }
            break;
        case String:
        case Char:
            out += c;
            if (c == u'\\' && i + 1 < AText.size()) {
                out += next;
                ++i;
            } else if ((state == String && c == u'"') || (state == Char && c == u'\'') || c == u'\n') {
                state = Code;
            }
            break;
        }
    }
    return out;
}

// "file:line: pattern" for every use outside the allowed places, paths relative to ARoot.
QStringList Violations(const QString &ARoot)
{
    QStringList bad;
    const QDir root(ARoot);
    QDirIterator it(ARoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            bad << relative + QStringLiteral(": unreadable");
            continue;
        }
        const QStringList lines = WithoutComments(QString::fromUtf8(f.readAll())).split(u'\n');
        for (qsizetype n = 0; n < lines.size(); ++n)
            for (const TPattern &p : Patterns())
                if (p.Re.match(lines[n]).hasMatch() && !IsAllowed(relative, QLatin1String(p.Name)))
                    bad << QStringLiteral("%1:%2: %3").arg(relative).arg(n + 1).arg(QLatin1String(p.Name));
    }
    bad.sort();
    return bad;
}

} // namespace

TEST(ThreadingPlaces, LongJobsRunOnlyThroughTheRunHelper)
{
    const QStringList bad = Violations(SourceRootPath() + QStringLiteral("/src"));
    EXPECT_TRUE(bad.isEmpty()) << "Run long jobs on a TBackgroundRun, or list the place with its reason:\n"
                               << bad.join(QLatin1Char('\n')).toStdString();
}

TEST(ThreadingPlaces, EveryPatternOutsideItsPlaceIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString &APath, const QByteArray &AText) {
        WriteTestFile(dir.filePath(APath), AText);
    };
    // Each pattern once where it does not belong, and the allowed places with theirs.
    write(QStringLiteral("report/pool.cpp"),
          "void f()\n{\n    QThreadPool::globalInstance()->start(g);\n}\n");
    write(QStringLiteral("fire/ui/spin.cpp"),
          "#include <QCoreApplication>\nvoid f() { QCoreApplication::processEvents(); }\n");
    write(QStringLiteral("zone/t.h"), "#include <thread>\nstd::thread Worker;\n");
    write(QStringLiteral("risk/c.cpp"), "auto f = QtConcurrent::run(g);\n");
    // The engine may keep its threads but not spin the event loop; the flush only the loop.
    write(QStringLiteral("ism/engine/IsmWorkers.cpp"),
          "std::vector<std::thread> Pool;\nvoid g() { QCoreApplication::processEvents(); }\n");
    write(QStringLiteral("base/u_InputMessages.cpp"), "void f() { QCoreApplication::processEvents(); }\n");
    write(QStringLiteral("base/u_BackgroundRun.cpp"), "std::thread t;\nQThreadPool *p;\n");
    // Not code: comments, and names that only contain a pattern.
    write(QStringLiteral("plan/quiet.cpp"),
          "// std::thread and QThreadPool are not used here\n/* processEvents()\n   QtConcurrent */\n"
          "int MyprocessEventsCount = 0;\nstd::threadsafe x;\n");

    const QStringList bad = Violations(dir.path());
    EXPECT_EQ(bad, (QStringList{QStringLiteral("fire/ui/spin.cpp:2: processEvents"),
                                QStringLiteral("ism/engine/IsmWorkers.cpp:2: processEvents"),
                                QStringLiteral("report/pool.cpp:3: QThreadPool"),
                                QStringLiteral("risk/c.cpp:1: QtConcurrent"),
                                QStringLiteral("zone/t.h:2: std::thread")}));
}
