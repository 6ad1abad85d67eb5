/*
 * Asks for project, model and picture file names through the installed user prompts. The public
 * functions choose a title and a filter and hand over to OpenDialog or SaveDialog, which fill in a
 * TFileChoice, take the first name returned and check or complete it. Filters are kept as
 * "caption|pattern" text and pass through ToQtFileFilter on the way. The output arguments are
 * written only when the function returns true, so a cancelled dialog leaves the caller's values
 * alone.
 */
#include "project/u_ProjectFileDialogs.h"

#include "base/u_UserPrompts.h"

#include <QFileInfo>

const char *const ProjectFilesFilter =
    "Все (*.fmt;*.yvt;*.xqt)|*.fmt;*.yvt;*.xqt|Новая версия проекта|*.fmt|Старая версия Hollant|*.yvt|"
    "Старая версия Ovindra|*.xqt";
const char *const NewProjectsFilter = "Новая версия проекта|*.fmt";
// The pattern halves decide what is listed and shown: ToQtFileFilter replaces a caption's closing
// group with them, so *.jpg appears in the first entry though its caption omits it.
const char *const PictureFilesFilter =
    "Все (*.png;*.jpeg;*.bmp)|*.png;*.jpg;*.jpeg;*.bmp|Portable Network Graphics (*.png)|*.png|"
    "JPEG Image File (*.jpg)|*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp";

namespace {

bool OpenDialog(const QString &ATitle, const char *AFilter, const QString &ACurrentFileName,
                QString &AFileName, QWidget *AParent)
{
    TFileChoice choice;
    choice.Mode = TFileChoice::Open;
    choice.Caption = ATitle;
    choice.Filter = ToQtFileFilter(QString::fromUtf8(AFilter)).join(QStringLiteral(";;"));
    if (!ACurrentFileName.isEmpty())
        choice.Directory = QFileInfo(ACurrentFileName).absolutePath();
    // A name with something there that is no file (a pipe, a link that leads nowhere) goes to the
    // reader, which says what it is; a name with nothing there is no choice.
    const QString chosen = UserPrompts().ChooseFiles(AParent, choice).value(0);
    // value(0) gives an empty string when nothing was chosen. QFileInfo::exists follows links and
    // is false for one whose target is gone, hence the separate isSymLink test.
    if (chosen.isEmpty() || (!QFileInfo::exists(chosen) && !QFileInfo(chosen).isSymLink()))
        return false;
    AFileName = chosen;
    return true;
}

bool SaveDialog(const QString &ATitle, const QString &ACurrentFileName, QString &AFileName, bool APresetName,
                QWidget *AParent)
{
    TFileChoice choice;
    choice.Mode = TFileChoice::Save;
    choice.Caption = ATitle;
    choice.Filter = ToQtFileFilter(QString::fromUtf8(NewProjectsFilter)).join(QStringLiteral(";;"));
    choice.DefaultSuffix = QStringLiteral("fmt");
    choice.ConfirmOverwrite = APresetName;
    if (!ACurrentFileName.isEmpty()) {
        const QFileInfo current(ACurrentFileName);
        // With a preset name Directory carries the whole file path, not just the folder.
        choice.Directory = APresetName ? current.absoluteFilePath() : current.absolutePath();
    }
    QString chosen = UserPrompts().ChooseFiles(AParent, choice).value(0);
    if (chosen.isEmpty())
        return false;
    // Covers a name that comes back without DefaultSuffix applied. An extension already there is
    // kept: "plan" becomes "plan.fmt", but "plan.v2" stays as it is.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".fmt");
    AFileName = chosen;
    return true;
}

} // namespace

QStringList ToQtFileFilter(const QString &AFilter)
{
    const QStringList parts = AFilter.split(QLatin1Char('|'));
    QStringList result;
    // Steps over caption and pattern pairs; a last caption without a pattern is dropped, and an
    // empty filter gives an empty list.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts[i].trimmed();
        // A caption that already names its patterns keeps its text; the dialog reads the
        // patterns from the last parenthesis group, separated by spaces.
        if (caption.endsWith(QLatin1Char(')'))) {
            const int open = caption.lastIndexOf(QLatin1Char('('));
            // The old group goes because the patterns are appended below: "Name (*.a;*.b)" with
            // "*.a;*.b" becomes "Name (*.a *.b)". A caption that is nothing but a group has its
            // parenthesis at 0 and is kept, so that some text remains.
            if (open > 0)
                caption = caption.left(open).trimmed();
        }
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << caption + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return result;
}

bool SelectOpenProjectFile(const QString &ACurrentFileName, QString &AFileName, QWidget *AParent)
{
    return OpenDialog(QStringLiteral("Открыть"), ProjectFilesFilter, ACurrentFileName, AFileName, AParent);
}

bool SelectSaveProjectFile(const QString &ACurrentFileName, QString &AFileName, QWidget *AParent)
{
    return SaveDialog(QStringLiteral("Сохранить"), ACurrentFileName, AFileName, true, AParent);
}

bool SelectOpenModelFile(const QString &ACurrentFileName, bool &AIsLegacy, QString &AFileName,
                         QWidget *AParent)
{
    if (!OpenDialog(QString(), ProjectFilesFilter, ACurrentFileName, AFileName, AParent))
        return false;
    // Decided by the extension alone, without reading the file: "a.FMT" is the new format, while
    // "a.yvt" or a name with no extension counts as legacy.
    AIsLegacy = QFileInfo(AFileName).suffix().compare(QLatin1String("fmt"), Qt::CaseInsensitive) != 0;
    return true;
}

bool SelectSaveModelFile(const QString &ACurrentFileName, bool &AIsLegacy, QString &AFileName,
                         QWidget *AParent)
{
    if (!SaveDialog(QString(), ACurrentFileName, AFileName, false, AParent))
        return false;
    // Only the new format is offered.
    AIsLegacy = false;
    return true;
}

bool SelectPictureFile(const QString &ATitle, const QString &ACurrentFileName, QString &AFileName,
                       QWidget *AParent)
{
    return OpenDialog(ATitle, PictureFilesFilter, ACurrentFileName, AFileName, AParent);
}
