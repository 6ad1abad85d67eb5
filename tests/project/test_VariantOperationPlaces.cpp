// Code that holds a model variant draws its floors, edits its background picture and moves its
// fire-plan copies through the variant's own operations; the old ways fail this test, naming the
// file and the line. Comments do not count.
#include "common/TestHelpers.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// One banned pattern. A source line that matches Re is reported under Name, unless its file is
// listed in AllowedIn.
struct TOldWay {
    const char *Name;
    QRegularExpression Re;
    // Entries are compared whole and case-sensitively with the relative path, so a folder name
    // exempts nothing.
    QStringList AllowedIn; // relative to src/
};

// Returns one "path:line: name" entry for each match, so a line that breaks two patterns is listed
// twice. Lines are tested one at a time, so a call split between its name and its bracket goes
// unnoticed.
QStringList OldWaysIn(const QString &ASrc, const std::vector<TOldWay> &AWays)
{
    QStringList found;
    QDirIterator it(ASrc, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(ASrc).relativeFilePath(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Keeps what stands before the first "//": "Foo(); // FloorBoundsRect(" is tested as
            // "Foo(); ".
            const QString code = lines[i].section(QStringLiteral("//"), 0, 0);
            for (const TOldWay &w : AWays)
                if (!w.AllowedIn.contains(relative) && w.Re.match(code).hasMatch())
                    found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(QLatin1String(w.Name));
        }
    }
    return found;
}

// Built on the first call and then shared, so the expressions are constructed once. The first two
// patterns want an opening bracket after the name, which a definition has as well as a call. The
// clipboard pattern needs no bracket, and its empty list exempts no file.
const std::vector<TOldWay> &OldWays()
{
    static const std::vector<TOldWay> ways = {
        {"a floor picture drawn past the variant (TFireModel::ExportImage and its kin)",
         QRegularExpression(QStringLiteral("\\b(ExportFloorImage|ExportFloorImageToSourceData|"
                                           "CalcFloorExportRect|FloorBoundsRect)\\s*\\(")),
         {QStringLiteral("project/u_FloorExport.h"), QStringLiteral("project/u_FloorExport.cpp")}},
        {"the picture editor opened past the variant's command (TModelCommands::DoBackImageEdit)",
         QRegularExpression(QStringLiteral("\\bTBackImageEditForm::Execute\\s*\\(")),
         {QStringLiteral("project/ui/u_BackImageEditForm.cpp"),
          QStringLiteral("shell/ui/u_WindowHooks.cpp")}},
        {"the clipboard's old helpers (CopySelectedToClipboard, PasteFromClipboard)",
         QRegularExpression(QStringLiteral("\\bBuffer(To|From)Clipboard\\b")),
         {}},
    };
    return ways;
}

} // namespace

TEST(VariantOperationPlaces, CodeThatHoldsAVariantUsesItsOperations)
{
    // AllowedIn paths are relative to this same folder, so the two must change together.
    const QStringList found = OldWaysIn(SourceRootPath() + QStringLiteral("/src"), OldWays());
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}
