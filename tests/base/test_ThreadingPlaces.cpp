// Long jobs run and stop one way: on a TBackgroundRun, progress and stop through its TRunControl.
// A thread pool, a bare std::thread, QtConcurrent or an event-processing spin anywhere else in src/
// fails this test, naming the file, the line and the pattern; the few places that need one are
// listed below with their reason. Comments do not count.
// The user is told, asked and shown a dialog or a file choice one way, through UserPrompts(); files
// are saved and archives opened one way each. A message box, a file dialog, a modal exec(), a libzip
// open or a QSaveFile elsewhere fails the second test the same way, and a dialog runner or opener
// of its own, or a wrapper of the prompts' questions, the third.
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

const std::vector<TPattern> &ThreadingPatterns()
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

const std::vector<TAllowedPlace> &ThreadingPlaces()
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

const std::vector<TPattern> &PromptPatterns()
{
    static const std::vector<TPattern> patterns = {
        {"QMessageBox", QRegularExpression(QStringLiteral("\\bQMessageBox\\b"))},
        {"QFileDialog", QRegularExpression(QStringLiteral("\\bQFileDialog\\b"))},
        {"exec()", QRegularExpression(QStringLiteral("(?<![\\w])exec\\(\\s*\\)"))},
        {"zip_open", QRegularExpression(QStringLiteral("\\bzip_open\\b"))},
        {"QSaveFile", QRegularExpression(QStringLiteral("\\bQSaveFile\\b"))},
    };
    return patterns;
}

const std::vector<TAllowedPlace> &PromptPlaces()
{
    static const std::vector<TAllowedPlace> places = {
        {QStringLiteral("base/ui/u_WindowPrompts."), QString(),
         "the window's prompts themselves: message boxes, modal runs and the file choice"},
        {QStringLiteral("base/ui/u_FileDialogs."), QStringLiteral("QFileDialog"),
         "the program's file dialog prepared (folder, language) for the prompts' file choice"},
        {QStringLiteral("shell/ui/u_Startup.cpp"), QStringLiteral("exec()"),
         "the application's own event loop, no dialog"},
        {QStringLiteral("shell/ui/u_ReportShow.cpp"), QStringLiteral("QMessageBox"),
         "a box with a button of its own (opening the report's folder), run through the prompts"},
        {QStringLiteral("shell/ui/props/u_Person.cpp"), QStringLiteral("QMessageBox"),
         "a box whose buttons are worded \"ОК\" and \"Отмена\", run through the prompts"},
        {QStringLiteral("base/ZipArchive."), QStringLiteral("zip_open"), "the archive class itself"},
        {QStringLiteral("base/FileUtils.cpp"), QStringLiteral("zip_open"),
         "a folder packed with each file streamed from the disk, its own time kept in the entry"},
        {QStringLiteral("base/AtomicFile."), QStringLiteral("QSaveFile"), "the atomic save itself"},
    };
    return places;
}

// Ways to the window beside the prompts and the host services: a runner or opener of a dialog of
// its own, a wrapper of the prompts' question, a hook that lets a test stand in for the program.
const std::vector<TPattern> &SeamPatterns()
{
    static const std::vector<TPattern> patterns = {
        {"dialog runner", QRegularExpression(QStringLiteral("\\w*Dialog(Runner|Opener)\\b"))},
        {"ShellAsk", QRegularExpression(QStringLiteral("\\bShellAsk\\b"))},
        {"SetDraftDictionaryClass", QRegularExpression(QStringLiteral("\\bSetDraftDictionaryClass\\b"))},
        {"test-only function", QRegularExpression(QStringLiteral("\\b\\w+ForTests?\\b"))},
    };
    return patterns;
}

bool IsAllowed(const std::vector<TAllowedPlace> &APlaces, const QString &ARelative, const QString &APattern)
{
    for (const TAllowedPlace &p : APlaces) {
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
QStringList Violations(const QString &ARoot, const std::vector<TPattern> &APatterns = ThreadingPatterns(),
                       const std::vector<TAllowedPlace> &APlaces = ThreadingPlaces())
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
            for (const TPattern &p : APatterns)
                if (p.Re.match(lines[n]).hasMatch() && !IsAllowed(APlaces, relative, QLatin1String(p.Name)))
                    bad << QStringLiteral("%1:%2: %3").arg(relative).arg(n + 1).arg(QLatin1String(p.Name));
    }
    bad.sort();
    return bad;
}

// A source tree of a test's own, with the files it plants.
class TPlantedTree {
public:
    TPlantedTree() { EXPECT_TRUE(FDir.isValid()); }
    void Write(const QString &APath, const QByteArray &AText) { WriteTestFile(FDir.filePath(APath), AText); }
    QString Path() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
};

} // namespace

TEST(ThreadingPlaces, LongJobsRunOnlyThroughTheRunHelper)
{
    const QStringList bad =
        Violations(SourceRootPath() + QStringLiteral("/src"), ThreadingPatterns(), ThreadingPlaces());
    EXPECT_TRUE(bad.isEmpty()) << "Run long jobs on a TBackgroundRun, or list the place with its reason:\n"
                               << bad.join(QLatin1Char('\n')).toStdString();
}

TEST(ThreadingPlaces, EveryPatternOutsideItsPlaceIsNamed)
{
    TPlantedTree tree;
    const auto write = [&tree](const QString &APath, const QByteArray &AText) { tree.Write(APath, AText); };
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

    const QStringList bad = Violations(tree.Path(), ThreadingPatterns(), ThreadingPlaces());
    EXPECT_EQ(bad, (QStringList{QStringLiteral("fire/ui/spin.cpp:2: processEvents"),
                                QStringLiteral("ism/engine/IsmWorkers.cpp:2: processEvents"),
                                QStringLiteral("report/pool.cpp:3: QThreadPool"),
                                QStringLiteral("risk/c.cpp:1: QtConcurrent"),
                                QStringLiteral("zone/t.h:2: std::thread")}));
}

TEST(PromptPlaces, UsersAreAskedAndFilesWrittenOnlyThroughTheirOwnPlaces)
{
    const QStringList bad =
        Violations(SourceRootPath() + QStringLiteral("/src"), PromptPatterns(), PromptPlaces());
    EXPECT_TRUE(bad.isEmpty())
        << "Ask and tell through UserPrompts(), save through WriteFileAtomically or "
           "TAtomicFile, open archives through TZipArchive, or list the place with its "
           "reason:\n"
        << bad.join(QLatin1Char('\n')).toStdString();
}

TEST(PromptPlaces, EveryDirectUseOutsideItsPlaceIsNamed)
{
    TPlantedTree tree;
    const auto write = [&tree](const QString &APath, const QByteArray &AText) { tree.Write(APath, AText); };
    write(QStringLiteral("risk/ui/box.cpp"), "void f()\n{\n    QMessageBox::warning(this, t, x);\n}\n");
    write(QStringLiteral("draft/ui/pick.cpp"),
          "QString f() { return QFileDialog::getOpenFileName(this); }\n");
    write(QStringLiteral("fire/ui/run.cpp"),
          "bool f(QDialog &d, QDialog *p)\n{\n    d.exec();\n    return p->exec() == 1;\n}\n"
          "bool TForm::Go() { return exec() == Accepted; }\n");
    write(QStringLiteral("report/zip.cpp"), "zip_t *z = zip_open(name, 0, &e);\n");
    write(QStringLiteral("project/save.cpp"), "#include <QSaveFile>\n");
    // The places that implement them, and what only looks like them.
    write(QStringLiteral("base/ui/u_WindowPrompts.cpp"),
          "QMessageBox box;\nint r = box.exec();\nQFileDialog d;\n");
    write(QStringLiteral("base/AtomicFile.cpp"), "QSaveFile f;\n");
    write(QStringLiteral("base/ZipArchive.cpp"), "zip_open(a, b, c);\n");
    write(QStringLiteral("shell/ui/u_Startup.cpp"), "return app.exec();\n");
    write(QStringLiteral("plan/quiet.cpp"),
          "// QMessageBox::warning(); d.exec();\nmenu.exec(QCursor::pos());\nre.exec(text);\n"
          "QProcess::execute(p);\nint MyQSaveFileCount;\n");
    // An allowed place keeps only its own pattern.
    write(QStringLiteral("shell/ui/u_ReportShow.cpp"), "QMessageBox box;\nbox.exec();\n");

    const QStringList bad = Violations(tree.Path(), PromptPatterns(), PromptPlaces());
    EXPECT_EQ(bad, (QStringList{QStringLiteral("draft/ui/pick.cpp:1: QFileDialog"),
                                QStringLiteral("fire/ui/run.cpp:3: exec()"),
                                QStringLiteral("fire/ui/run.cpp:4: exec()"),
                                QStringLiteral("fire/ui/run.cpp:6: exec()"),
                                QStringLiteral("project/save.cpp:1: QSaveFile"),
                                QStringLiteral("report/zip.cpp:1: zip_open"),
                                QStringLiteral("risk/ui/box.cpp:3: QMessageBox"),
                                QStringLiteral("shell/ui/u_ReportShow.cpp:2: exec()")}));
}

TEST(SeamPlaces, NoLayerRunsItsDialogsOrAsksItsQuestionsItsOwnWay)
{
    const QStringList bad = Violations(SourceRootPath() + QStringLiteral("/src"), SeamPatterns(), {});
    EXPECT_TRUE(bad.isEmpty()) << "Run dialogs and ask through UserPrompts(), reach the window through "
                                  "HostServices():\n"
                               << bad.join(QLatin1Char('\n')).toStdString();
}

TEST(SeamPlaces, EveryOwnWayIsNamed)
{
    TPlantedTree tree;
    const auto write = [&tree](const QString &APath, const QByteArray &AText) { tree.Write(APath, AText); };
    write(QStringLiteral("project/ui/files.h"), "using TFileDialogRunner = std::function<bool(QFileDialog "
                                                "&)>;\nvoid SetFileDialogRunner(TFileDialogRunner);\n");
    write(QStringLiteral("shell/ui/scale.cpp"), "void f()\n{\n    ScaleDialogOpener()(s, l, p, true);\n}\n");
    write(QStringLiteral("shell/ask.cpp"), "if (ShellAsk(p, k, c, t) == Yes)\n");
    write(QStringLiteral("draft/u_Dict.cpp"), "SetDraftDictionaryClass(std::make_unique<TDict>());\n");
    write(QStringLiteral("report/story.h"), "    QString VerifyStoryForTests() const;\n");
    // What only looks like them.
    write(QStringLiteral("base/quiet.cpp"), "// SetFileDialogRunner is gone\nTDialogRunnerState s;\nint "
                                            "ShellAsked = 0;\nRunDialog(d);\nint Forte = 0;\n");

    const QStringList bad = Violations(tree.Path(), SeamPatterns(), {});
    EXPECT_EQ(bad, (QStringList{QStringLiteral("draft/u_Dict.cpp:1: SetDraftDictionaryClass"),
                                QStringLiteral("project/ui/files.h:1: dialog runner"),
                                QStringLiteral("project/ui/files.h:2: dialog runner"),
                                QStringLiteral("report/story.h:1: test-only function"),
                                QStringLiteral("shell/ask.cpp:1: ShellAsk"),
                                QStringLiteral("shell/ui/scale.cpp:3: dialog runner")}));
}

// A number a user types is read one way: through the number fields' reader (base/ui/NumberField),
// which refuses blank text, keeps a minus, checks the range and names the field. A window that
// parses a widget's text itself, or calls a number parser of its own, fails this test.
namespace {

const std::vector<TPattern> &NumberPatterns()
{
    static const std::vector<TPattern> patterns = {
        {"parser", QRegularExpression(QStringLiteral(
                       "\\b(TryParseUserNumber|IsUserNumber|UserNumberDef|TryStrToInt|StrToIntDef|StrToInt|"
                       "TryStrToFloat|StrToFloat\\w*|StrToIntDefDotComma|IsFloatStr|TextToFloat)\\s*\\("))},
        {"text to number",
         QRegularExpression(
             QStringLiteral("[tT]ext\\(\\)[^;]*\\.to(Double|Float|U?Int|U?Long|U?LongLong|U?Short)\\s*\\("))},
    };
    return patterns;
}

const std::vector<TAllowedPlace> &NumberPlaces()
{
    static const std::vector<TAllowedPlace> places = {
        {QStringLiteral("base/ui/NumberField."), QString(), "the number fields' reader itself"},
        {QStringLiteral("base/ui/NumberSpinBox."), QString(),
         "the number spin boxes: their own text as they validate and interpret it"},
    };
    return places;
}

// The violations in the windows' folders only: the model and file readers parse numbers of their
// own formats.
QStringList NumberViolations(const QString &ARoot)
{
    QStringList bad;
    for (const QString &v : Violations(ARoot, NumberPatterns(), NumberPlaces()))
        if (v.startsWith(QLatin1String("ui/")) ||
            v.section(QLatin1Char(':'), 0, 0).contains(QLatin1String("/ui/")))
            bad << v;
    return bad;
}

} // namespace

TEST(NumberPlaces, TypedNumbersAreReadOnlyThroughTheNumberFields)
{
    const QStringList bad = NumberViolations(SourceRootPath() + QStringLiteral("/src"));
    EXPECT_TRUE(bad.isEmpty())
        << "Read typed numbers through base/ui/NumberField, or list the place with its "
           "reason:\n"
        << bad.join(QLatin1Char('\n')).toStdString();
}

TEST(NumberPlaces, EveryParseOfATypedNumberOutsideTheReaderIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString &APath, const QByteArray &AText) {
        WriteTestFile(dir.filePath(APath), AText);
    };
    write(QStringLiteral("risk/ui/edit.cpp"),
          "void f()\n{\n    const double v = Edit->text().trimmed().toDouble(&ok);\n}\n");
    write(QStringLiteral("shell/ui/props/count.cpp"),
          "int n = 0;\nif (!TryStrToInt(EditH->text(), n))\n    return;\nn = StrToIntDef(s, 0);\n");
    write(QStringLiteral("fire/ui/combo.cpp"), "const double a = UserNumberDef(Combo->currentText(), 0);\n");
    // The reader itself, files outside the windows' folders, comments and names that only look alike.
    write(QStringLiteral("base/ui/NumberField.cpp"), "TryParseUserNumber(AText, v);\n");
    write(QStringLiteral("plan/u_Reader.cpp"), "const int n = StrToIntDef(s, 0);\n");
    write(
        QStringLiteral("report/ui/quiet.cpp"),
        "// UserNumberDef(Edit->text(), 0)\nint x = MyStrToIntDefault(1);\nauto id = item->data().toInt();\n"
        "ReadNumberField(Edit->text(), 0, 1, v);\n");

    EXPECT_EQ(NumberViolations(dir.path()),
              (QStringList{QStringLiteral("fire/ui/combo.cpp:1: parser"),
                           QStringLiteral("risk/ui/edit.cpp:3: text to number"),
                           QStringLiteral("shell/ui/props/count.cpp:2: parser"),
                           QStringLiteral("shell/ui/props/count.cpp:4: parser")}));
}

// A file is read whole one way: through ReadFileWithin (base/FileUtils), which refuses a file over
// its reader's limit before reading it and a device or a pipe without waiting on it. A readAll()
// anywhere else fails this test; the places listed read what the program itself keeps or was given.
namespace {

const std::vector<TPattern> &WholeReadPatterns()
{
    static const std::vector<TPattern> patterns = {
        {"readAll", QRegularExpression(QStringLiteral("\\breadAll\\s*\\("))},
    };
    return patterns;
}

const std::vector<TAllowedPlace> &WholeReadPlaces()
{
    static const std::vector<TAllowedPlace> places = {
        {QStringLiteral("flow/u_YV_DataModule.cpp"), QString(), "a table built into the program"},
        {QStringLiteral("fire/u_DataModule_FireParams.cpp"), QString(), "a table built into the program"},
        {QStringLiteral("risk/CalcPromRisksRtf.cpp"), QString(), "a formula picture built into the program"},
        {QStringLiteral("fire/u_Report.cpp"), QString(), "a report header installed beside the program"},
        {QStringLiteral("fire/XqReport.cpp"), QString(), "a report header installed beside the program"},
        {QStringLiteral("risk/uRrtTable.cpp"), QString(),
         "a picker table installed beside the program or built into it"},
        {QStringLiteral("draft/u_DraftDictionary.cpp"), QString(),
         "a draft dictionary installed in the program's data folder"},
        {QStringLiteral("draft/ui/u_DraftPainter.cpp"), QString(), "an icon installed beside the program"},
        {QStringLiteral("report/u_LibreOffice.cpp"), QString(),
         "the text LibreOffice wrote into the program's private temporary folder"},
        {QStringLiteral("base/u_YV_GrTempFiles.cpp"), QString(), "the program's own list of temporary files"},
        {QStringLiteral("base/StreamUtils.cpp"), QString(), "a device the caller holds, encoded as it is"},
        {QStringLiteral("shell/UpdateUtils.cpp"), QString(),
         "the download, counted against the size the server announced as it arrives"},
    };
    return places;
}

} // namespace

TEST(FileReadPlaces, FilesAreReadWholeOnlyWithinTheirReadersLimit)
{
    const QStringList bad =
        Violations(SourceRootPath() + QStringLiteral("/src"), WholeReadPatterns(), WholeReadPlaces());
    EXPECT_TRUE(bad.isEmpty()) << "Read a file whole through ReadFileWithin with the reader's limit, or list "
                                  "the place with its reason:\n"
                               << bad.join(QLatin1Char('\n')).toStdString();
}

TEST(FileReadPlaces, EveryWholeReadOutsideItsPlaceIsNamed)
{
    TPlantedTree tree;
    const auto write = [&tree](const QString &APath, const QByteArray &AText) { tree.Write(APath, AText); };
    write(QStringLiteral("plan/old.cpp"), "QFile f(n);\nf.open(QIODevice::ReadOnly);\nParse(f.readAll());\n");
    write(QStringLiteral("risk/x.cpp"), "const QByteArray b = file.readAll ();\n");
    // The listed places, comments and names that only look alike.
    write(QStringLiteral("base/u_YV_GrTempFiles.cpp"), "bytes = f.readAll();\n");
    write(QStringLiteral("base/FileUtils.cpp"),
          "// never readAll() here\nReadAllWithin(f);\nint readAllCount;\n");

    EXPECT_EQ(
        Violations(tree.Path(), WholeReadPatterns(), WholeReadPlaces()),
        (QStringList{QStringLiteral("plan/old.cpp:3: readAll"), QStringLiteral("risk/x.cpp:1: readAll")}));
}
