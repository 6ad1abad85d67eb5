/*
 * Asks the user for project, model and picture files through Qt file dialogs. The public functions
 * choose title and filter and pass them to OpenDialog or SaveDialog, which set up the dialog with
 * Prepare, show it with Run and read the result with ChosenFile. Run hands the dialog to a
 * replaceable runner if one is set. The output name is written only after a valid choice, so a
 * cancelled dialog leaves the caller's string as it was.
 */
#include "project/ui/u_ProjectFileDialogs.h"

#include "base/ui/u_FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

// Captions and pattern lists alternate, separated by bars, with semicolons between patterns.
// ToQtFileFilter depends on this pairing, and the first pair is the one preselected.
const char *const ProjectFilesFilter =
    "Все (*.fmt;*.yvt;*.xqt)|*.fmt;*.yvt;*.xqt|Новая версия проекта|*.fmt|Старая версия Hollant|*.yvt|"
    "Старая версия Ovindra|*.xqt";
const char *const NewProjectsFilter = "Новая версия проекта|*.fmt";
const char *const PictureFilesFilter =
    "Все (*.png;*.jpeg;*.bmp)|*.png;*.jpg;*.jpeg;*.bmp|Portable Network Graphics (*.png)|*.png|"
    "JPEG Image File (*.jpg)|*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp";

namespace {

TFileDialogRunner &Runner()
{
    // Created on first use, so a runner can be set at any time, even from another static
    // initializer.
    static TFileDialogRunner runner;
    return runner;
}

bool Run(QFileDialog &ADialog)
{
    // An empty runner counts as none, so setting an empty one brings the normal modal dialog back.
    if (const auto &runner = Runner())
        return runner(ADialog);
    return ADialog.exec() == QDialog::Accepted;
}

void Prepare(QFileDialog &ADialog, const QString &ATitle, const char *AFilter,
             const QString &ACurrentFileName)
{
    ADialog.setWindowTitle(ATitle);
    const QStringList filters = ToQtFileFilter(QString::fromUtf8(AFilter));
    ADialog.setNameFilters(filters);
    // Comes after setNameFilters because only a listed filter can be selected; value(0) gives an
    // empty string instead of failing on an empty list.
    ADialog.selectNameFilter(filters.value(0));
    // The current file's folder, else the last folder used, else the documents.
    PrepareFileDialog(ADialog,
                      ACurrentFileName.isEmpty() ? QString() : QFileInfo(ACurrentFileName).absolutePath());
}

QString ChosenFile(const QFileDialog &ADialog)
{
    const QStringList files = ADialog.selectedFiles();
    if (files.isEmpty())
        return QString();
    // Every accepted dialog, for opening or saving, updates the folder that later dialogs fall
    // back on.
    RememberFileDialogFolder(files.first());
    return files.first();
}

bool OpenDialog(const QString &ATitle, const char *AFilter, const QString &ACurrentFileName,
                QString &AFileName, QWidget *AParent)
{
    QFileDialog dialog(AParent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    Prepare(dialog, ATitle, AFilter, ACurrentFileName);
    if (!Run(dialog))
        return false;
    const QString chosen = ChosenFile(dialog);
    // Checked here as well because a runner may accept a name that is a folder or does not exist.
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return false;
    // Written last, after ACurrentFileName has been read, so a caller may pass the same string for
    // both.
    AFileName = chosen;
    return true;
}

bool SaveDialog(const QString &ATitle, const QString &ACurrentFileName, QString &AFileName, bool APresetName,
                QWidget *AParent, int *AFilterIndex)
{
    QFileDialog dialog(AParent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("fmt"));
    // APresetName decides two things: whether the current name is filled in, and whether the
    // dialog itself asks before an existing file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !APresetName);
    Prepare(dialog, ATitle, NewProjectsFilter, ACurrentFileName);
    if (APresetName && !ACurrentFileName.isEmpty())
        dialog.selectFile(QFileInfo(ACurrentFileName).fileName());
    if (!Run(dialog))
        return false;
    QString chosen = ChosenFile(dialog);
    if (chosen.isEmpty())
        return false;
    // A runner that fills in a bare name gets the default extension as the dialog would.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".fmt");
    // A zero-based position in the filter list, or -1 when the selected filter is not found there.
    if (AFilterIndex != nullptr)
        *AFilterIndex = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
    AFileName = chosen;
    return true;
}

} // namespace

QStringList ToQtFileFilter(const QString &AFilter)
{
    const QStringList parts = AFilter.split(QLatin1Char('|'));
    QStringList result;
    // Takes two parts at a time; a last caption without patterns is dropped, so "A|*.a|B" gives
    // one entry.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts[i].trimmed();
        // A caption that already names its patterns keeps its text; the dialog reads the
        // patterns from the last parenthesis group, separated by spaces.
        if (caption.endsWith(QLatin1Char(')'))) {
            const int open = caption.lastIndexOf(QLatin1Char('('));
            // The old group is cut off because the pattern half replaces it: "Bitmaps
            // (*.bmp)|*.bmp" becomes "Bitmaps" and then "Bitmaps (*.bmp)" again, not a doubled
            // group. A caption that is nothing but a group is kept.
            if (open > 0)
                caption = caption.left(open).trimmed();
        }
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << caption + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return result;
}

void SetFileDialogRunner(TFileDialogRunner ARunner)
{
    Runner() = std::move(ARunner);
}

bool SelectOpenProjectFile(const QString &ACurrentFileName, QString &AFileName, QWidget *AParent)
{
    return OpenDialog(QStringLiteral("Открыть"), ProjectFilesFilter, ACurrentFileName, AFileName, AParent);
}

bool SelectSaveProjectFile(const QString &ACurrentFileName, QString &AFileName, QWidget *AParent)
{
    return SaveDialog(QStringLiteral("Сохранить"), ACurrentFileName, AFileName, true, AParent, nullptr);
}

bool SelectOpenModelFile(const QString &ACurrentFileName, bool &AIsLegacy, QString &AFileName,
                         QWidget *AParent)
{
    if (!OpenDialog(QString(), ProjectFilesFilter, ACurrentFileName, AFileName, AParent))
        return false;
    // Judged by the extension alone, ignoring case: "plan.FMT" is not legacy, while "plan.yvt" and
    // a name without an extension are. After a cancelled dialog AIsLegacy is left unchanged.
    AIsLegacy = QFileInfo(AFileName).suffix().compare(QLatin1String("fmt"), Qt::CaseInsensitive) != 0;
    return true;
}

bool SelectSaveModelFile(const QString &ACurrentFileName, bool &AIsLegacy, QString &AFileName,
                         QWidget *AParent)
{
    int filter = 0;
    if (!SaveDialog(QString(), ACurrentFileName, AFileName, false, AParent, &filter))
        return false;
    // Only one entry is offered, so this stays false.
    AIsLegacy = filter == 1 || filter == 2;
    return true;
}

bool SelectPictureFile(const QString &ATitle, const QString &ACurrentFileName, QString &AFileName,
                       QWidget *AParent)
{
    return OpenDialog(ATitle, PictureFilesFilter, ACurrentFileName, AFileName, AParent);
}
