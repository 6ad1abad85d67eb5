/*
 * Keeps one remembered folder for the whole process and sets up file dialogs around it.
 * PrepareFileDialog fixes the language, the column texts and the starting place before a dialog
 * runs; once a file is chosen, the caller hands its name to RememberFileDialogFolder, and
 * FileDialogStartFolder tries that folder first the next time. A remembered folder is checked when
 * it is used, not when it is stored, so one deleted meanwhile falls through to the next candidate.
 */
#include "base/ui/u_FileDialogs.h"

#include "base/u_GlobalState.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStandardPaths>

namespace {

QString &LastFolder()
{
    static QString folder;
    return folder;
}

QLocale RussianLocale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// The file model formats dates and sizes with the system's locale, English under C.UTF-8; the
// dialog shows them in Russian.
class TRussianFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &AIndex, int ARole) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        // Only the displayed text of columns 1 (size) and 3 (modification time) is replaced; other
        // roles and columns pass through unchanged.
        if (ARole != Qt::DisplayRole || files == nullptr || !AIndex.isValid() ||
            (AIndex.column() != 1 && AIndex.column() != 3))
            return QIdentityProxyModel::data(AIndex, ARole);
        const QFileInfo info = files->fileInfo(mapToSource(AIndex));
        if (AIndex.column() == 3)
            return RussianLocale().toString(info.lastModified(), QLocale::ShortFormat);
        return info.isDir() ? QVariant(QString()) : QVariant(RussianLocale().formattedDataSize(info.size()));
    }
};

QString ExistingFolder(const QString &AFolder)
{
    return !AFolder.isEmpty() && QFileInfo(AFolder).isDir() ? AFolder : QString();
}

} // namespace

QString FileDialogStartFolder()
{
    if (const QString last = ExistingFolder(LastFolder()); !last.isEmpty())
        return last;
    // Only the first entry is tried: if its folder is gone, the documents come next, not the
    // second entry.
    const QStringList &recent = GlobalState().FileReopenList;
    if (!recent.isEmpty())
        if (const QString folder = ExistingFolder(QFileInfo(recent.first()).absolutePath());
            !folder.isEmpty())
            return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void RememberFileDialogFolder(const QString &AFileName)
{
    if (AFileName.isEmpty())
        return;
    const QFileInfo info(AFileName);
    // "/data/a.xml" gives "/data", while an existing folder "/data/sub" is kept itself. A name not
    // on disk counts as a file.
    LastFolder() = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

void ForgetFileDialogFolder()
{
    LastFolder().clear();
}

void PrepareFileDialog(QFileDialog &ADialog, const QString &ADirectory)
{
    // The platform's dialog would follow the system's language, not the program's.
    ADialog.setOption(QFileDialog::DontUseNativeDialog, true);
    ADialog.setLocale(RussianLocale());
    // The proxy takes effect only in Qt's own dialog, so the option above is set first. The
    // dialog, as parent, frees it.
    if (ADialog.proxyModel() == nullptr)
        ADialog.setProxyModel(new TRussianFileColumns(&ADialog));
    if (ADirectory.isEmpty()) {
        ADialog.setDirectory(FileDialogStartFolder());
        return;
    }
    const QFileInfo info(ADirectory);
    if (info.isDir()) {
        ADialog.setDirectory(info.absoluteFilePath());
        return;
    }
    // For "/data/new/a.xml" with no "/data/new", the dialog opens in the start folder and a save
    // still offers "a.xml". The caller must set the accept mode before this call.
    ADialog.setDirectory(ExistingFolder(info.absolutePath()).isEmpty() ? FileDialogStartFolder()
                                                                       : info.absolutePath());
    if (ADialog.acceptMode() == QFileDialog::AcceptSave && !info.fileName().isEmpty())
        ADialog.selectFile(info.fileName());
}
