// ARCHITECTURE.md names files and types by their code names; a rename or a deletion that leaves the
// document behind makes it lie. Every quoted project path must exist and every quoted type (and
// the member after "::") must be declared somewhere under src/ or tests/.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

QString ReadAll(const QString &APath)
{
    QFile f(APath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The backquoted spans of a Markdown text, code blocks left out.
QStringList QuotedSpans(const QString &AText)
{
    QStringList spans;
    bool inBlock = false;
    static const QRegularExpression span(QStringLiteral("`([^`\\n]+)`"));
    for (const QString &line : AText.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QStringLiteral("```"))) {
            inBlock = !inBlock;
            continue;
        }
        if (inBlock)
            continue;
        auto it = span.globalMatch(line);
        while (it.hasNext())
            spans << it.next().captured(1).trimmed();
    }
    return spans;
}

bool IsProjectPath(const QString &ASpan)
{
    static const QStringList roots = {QStringLiteral("src/"),     QStringLiteral("tests/"),
                                      QStringLiteral("bench/"),   QStringLiteral("resources/"),
                                      QStringLiteral("scripts/"), QStringLiteral(".ci/")};
    for (const QString &root : roots)
        if (ASpan.startsWith(root))
            return true;
    return false;
}

// A path as the document writes it: "dir/unit.*" for a header/source pair, "*" inside a file
// name, "<name>" for a placeholder (anything), a trailing "/" for a folder.
bool PathExists(const QString &ARoot, QString APath)
{
    APath = APath.section(QLatin1Char(' '), 0, 0); // "scripts/fuzz.sh [reader]": the command's file
    APath.remove(QRegularExpression(QStringLiteral("[,.;:]+$")));
    if (APath.endsWith(QStringLiteral(".*")))
        APath.chop(1), APath += QLatin1Char('*');
    QStringList parts = APath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList current = {ARoot};
    for (const QString &part : parts) {
        QStringList next;
        const bool wild = part.contains(QLatin1Char('*')) || part.contains(QLatin1Char('<'));
        for (const QString &dir : current) {
            if (!wild) {
                const QString p = dir + QLatin1Char('/') + part;
                if (QFileInfo::exists(p))
                    next << p;
                continue;
            }
            QString pattern = part;
            pattern.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral("*"));
            const QStringList found =
                QDir(dir).entryList({pattern}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString &name : found)
                next << dir + QLatin1Char('/') + name;
        }
        current = next;
        if (current.isEmpty())
            return false;
    }
    return true;
}

// Type names of this program: TName, IName, EName, and the window and frame prefixes.
bool IsTypeName(const QString &AName)
{
    static const QRegularExpression type(
        QStringLiteral("^(?:[TIE][A-Z][A-Za-z0-9_]*|T(?:fm?|frm?|dm)_?[A-Z][A-Za-z0-9_]*)$"));
    return type.match(AName).hasMatch();
}

} // namespace

TEST(ArchitectureDoc, EveryQuotedPathAndTypeExists)
{
    const QString root = QStringLiteral(QV_SOURCE_DIR);
    const QString doc = ReadAll(root + QStringLiteral("/ARCHITECTURE.md"));
    ASSERT_FALSE(doc.isEmpty()) << "ARCHITECTURE.md missing";

    QString sources;
    // Types of the program, and the tests' own helpers the document points test writers to.
    for (const char *folder : {"/src", "/tests"}) {
        QDirIterator it(root + QLatin1String(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            sources += ReadAll(it.next());
    }
    ASSERT_FALSE(sources.isEmpty());

    QStringList missing;
    QSet<QString> seen;
    for (const QString &span : QuotedSpans(doc)) {
        if (seen.contains(span))
            continue;
        seen.insert(span);
        if (IsProjectPath(span)) {
            if (!PathExists(root, span))
                missing << QStringLiteral("path ") + span;
            continue;
        }
        // "TType", "TType::Member", "TType<T>", "TType::Member(...)".
        QString name = span;
        name.remove(QRegularExpression(QStringLiteral("(<[^>]*>|\\(.*\\))")));
        const QStringList parts = name.split(QStringLiteral("::"));
        if (parts.size() > 2 || !IsTypeName(parts.first()))
            continue;
        const QRegularExpression decl(QStringLiteral("\\b(?:class|struct|enum(?:\\s+class)?|using)\\s+%1\\b")
                                          .arg(QRegularExpression::escape(parts.first())));
        if (!decl.match(sources).hasMatch()) {
            missing << QStringLiteral("type ") + parts.first();
            continue;
        }
        if (parts.size() == 2 &&
            !sources.contains(
                QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(parts.at(1))))))
            missing << QStringLiteral("member ") + span;
    }
    EXPECT_TRUE(missing.isEmpty()) << "ARCHITECTURE.md names what the code does not hold:\n  "
                                   << missing.join(QStringLiteral("\n  ")).toStdString();
}
