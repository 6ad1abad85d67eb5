#include "base/misc_Files.h"

#include "base/FileUtils.h"
#include "base/u_HostServices.h"
#include "qv_version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int HistoryStampLength = 17;

bool IsRunningProgram(const QString &FileName)
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString file = QFileInfo(FileName).canonicalFilePath();
    return !file.isEmpty() && file == self;
}

// Splits "dir/name.ext" into "dir/", "name" and ".ext" (only the last dot starts the extension).
void SplitFileName(const QString &FileName, QString &Dir, QString &Name, QString &Ext)
{
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    Dir = FileName.left(slash + 1);
    const QString file = FileName.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    Name = dot < 0 ? file : file.left(dot);
    Ext = dot < 0 ? QString() : file.mid(dot);
}

QString HistoryDir(const QString &FileName)
{
    QString dir, name, ext;
    SplitFileName(QDir::fromNativeSeparators(FileName), dir, name, ext);
    return dir + QStringLiteral("History/");
}

// What the trash adds to a name: "-" and four digits when the name is there already, and
// ".trashinfo" for the note beside it.
constexpr int TrashNameReserve = 5 + 10;

// QFile::moveToTrash falls back to the current folder when it cannot set up the user's trash
// folder, so that folder is made first; without it the copy is not recycled at all. It also tries
// new names for as long as it cannot write its note, so a name too long for the note, or a note
// folder it may not write to, would hold it for ever: then the caller deletes the copy instead.
bool MoveToTrash(const QString &FileName)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data + QStringLiteral("/Trash/files")) ||
        !QDir().mkpath(data + QStringLiteral("/Trash/info")))
        return false;
    if (QFile::encodeName(QFileInfo(FileName).fileName()).size() + TrashNameReserve > MaxFileNameBytes ||
        ::access(QFile::encodeName(data + QStringLiteral("/Trash/info")).constData(), W_OK) != 0)
        return false;
    return QFile::moveToTrash(FileName);
}

// The start of a copy's name: the file's name without extension, cut where a copy of a file with a
// very long name would not fit ("_", the stamp and the extension follow, and the trash may add
// its own to it).
QString HistoryStem(const QString &Name, const QString &Ext)
{
    return FitFileName(Name, int(1 + HistoryStampLength + QFile::encodeName(Ext).size()) + TrashNameReserve);
}

} // namespace

QString GetExeFileVersion(const QString &FileName)
{
    return IsRunningProgram(FileName) ? GetAppVersion() : QString();
}

QString GetAppVersion()
{
    return QStringLiteral(QV_VERSION_STR);
}

bool GetFileVersionAndProduct(const QString &FileName, int &Major, int &Minor, int &Release, int &Build,
                              QString &ProductName)
{
    if (!IsRunningProgram(FileName))
        return false;
    Major = QV_VERSION_MAJOR;
    Minor = QV_VERSION_MINOR;
    Release = QV_VERSION_PATCH;
    Build = QV_VERSION_BUILD;
    ProductName = QStringLiteral("Quorvantile");
    return true;
}

QString AddFileNameSuffix(const QString &FileName, const QString &Suffix)
{
    QString dir, name, ext;
    SplitFileName(FileName, dir, name, ext);
    return dir + name + Suffix + ext;
}

bool OpenFolderInExplorer(const QString &Folder)
{
    QString folder = QDir::fromNativeSeparators(Folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return OpenWithDesktop(QUrl::fromLocalFile(folder));
}

void ListHistoryCopies(const QString &FileName, QStringList &List)
{
    if (FileName.isEmpty())
        return;
    QString dir, name, ext;
    SplitFileName(QDir::fromNativeSeparators(FileName), dir, name, ext);
    const QString historyDir = dir + QStringLiteral("History/");
    const QString prefix = HistoryStem(name, ext) + QLatin1Char('_');
    const qsizetype length = prefix.size() + HistoryStampLength + ext.size();
    const QStringList entries = QDir(historyDir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &entry : entries)
        if (entry.size() == length && entry.startsWith(prefix) && entry.endsWith(ext))
            List << historyDir + entry;
}

namespace {

// A free name for a copy of FileName made now in its history folder (created when missing);
// empty when the folder cannot be made.
QString NewHistoryCopyName(const QString &FileName)
{
    const QString historyDir = HistoryDir(FileName);
    if (!QDir().mkpath(historyDir))
        return QString();
    QString dir, name, ext;
    SplitFileName(QDir::fromNativeSeparators(FileName), dir, name, ext);
    // Two saves within one millisecond would give the same name; a later stamp keeps the older copy
    // and the order of the names.
    QDateTime stamp = QDateTime::currentDateTime();
    for (;;) {
        const QString target = historyDir + HistoryStem(name, ext) + QLatin1Char('_') +
                               stamp.toString(QStringLiteral("yyyyMMddHHmmsszzz")) + ext;
        if (!QFileInfo::exists(target))
            return target;
        stamp = stamp.addMSecs(1);
    }
}

// With MaxCount > 0 and more than MaxCount copies, the oldest one goes.
void PruneHistory(const QString &FileName, int MaxCount)
{
    if (MaxCount <= 0)
        return;
    QStringList copies;
    ListHistoryCopies(FileName, copies);
    if (copies.size() > MaxCount) {
        copies.sort(Qt::CaseInsensitive);
        // Silent like the rest of the save: a copy that cannot be removed stays.
        if (!MoveToTrash(copies.first()))
            QFile::remove(copies.first());
    }
}

} // namespace

bool MoveFileToHistory(const QString &FileName, int MaxCount)
{
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
        return true;
    const QString target = NewHistoryCopyName(FileName);
    if (target.isEmpty() || !QFile::rename(FileName, target))
        return false;
    PruneHistory(FileName, MaxCount);
    return true;
}

bool CopyFileToHistory(const QString &FileName, int MaxCount)
{
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
        return true;
    const QString target = NewHistoryCopyName(FileName);
    if (target.isEmpty())
        return false;
    // A second name for the same bytes costs nothing and appears whole; where the file system has
    // no such names, a copy (written aside and renamed into place). Of a link, the file it leads to.
    if (::linkat(AT_FDCWD, QFile::encodeName(FileName).constData(), AT_FDCWD,
                 QFile::encodeName(target).constData(), AT_SYMLINK_FOLLOW) != 0 &&
        !QFile::copy(FileName, target))
        return false;
    PruneHistory(FileName, MaxCount);
    return true;
}
