#include "base/u_YV_GrTempFiles.h"

#include "base/AtomicFile.h"
#include "base/FileUtils.h"
#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/u_YV_DrawingSets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

namespace {

QStringList LoadList(const QString &listName)
{
    QFile f(listName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool SaveList(const QString &listName, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    return TryWriteFileAtomically(listName, bytes).isEmpty();
}

enum class TRemove { Done, Later };

// Removes one listed file and its folder. A name outside the report folder is not ours:
// it is left alone and dropped from the list.
TRemove RemoveListed(const QString &name, const QString &reportRoot)
{
    const QFileInfo info(name);
    // The folder is resolved, the entry itself is not: a link is removed, never what it points to.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString entry = info.fileName();
    if (reportRoot.isEmpty() || folder.isEmpty() || !folder.startsWith(reportRoot + QLatin1Char('/')) ||
        entry.isEmpty() || entry == QLatin1String(".") || entry == QLatin1String(".."))
        return TRemove::Done;
    if (!info.exists() && !info.isSymLink()) {
        QDir().rmdir(folder); // a report never written leaves its empty folder behind
        return TRemove::Done;
    }
    const QString path = folder + QLatin1Char('/') + entry;
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        return TRemove::Done;
    if (!QFile::remove(path))
        return TRemove::Later;
    return QDir().rmdir(folder) ? TRemove::Done : TRemove::Later;
}

} // namespace

QString TGrTemp::ReportPath()
{
    return GetHollantWorkPath() + QStringLiteral("Report/");
}

QString TGrTemp::RemoveListFileName()
{
    return GetHollantWorkPath() + QStringLiteral("NeedRemove.NeedRemove");
}

QString TGrTemp::GetReportTempFileName(const QString &shortFileName)
{
    const QString folder = ReportPath() + NewGuidString() + QLatin1Char('/');
    QDir().mkpath(folder);
    const QString name = folder + shortFileName;
    QStringList list = LoadList(RemoveListFileName());
    list.append(name);
    SaveList(RemoveListFileName(), list); // a failure only leaves the file to the system
    return name;
}

QString TGrTemp::WriteReport(const QString &AShortName, const QByteArray &ADocument)
{
    const QString root = QDir::cleanPath(ReportPath());
    const auto raise = [&root](const QString &AReason) {
        throw EQvFileError(
            InFolderFailureText(QStringLiteral("Не удалось сохранить отчет во временной папке программы"),
                                root, AReason),
            AReason);
    };
    const QString name = GetReportTempFileName(AShortName);
    const QString folder = QFileInfo(name).absolutePath();
    // Made again for the system's reason when it could not be made (a file in the way of a folder
    // answers "exists").
    errno = 0;
    if (!QDir().mkpath(folder)) {
        const int code = errno == EEXIST ? ENOTDIR : errno;
        raise(FileWriteErrorText(code != 0 ? code : EACCES, root));
    }
    if (const QString failed = TryWriteFileAtomically(name, ADocument); !failed.isEmpty()) {
        QDir().rmdir(folder);
        raise(failed);
    }
    return name;
}

void TGrTemp::ClearReportFiles()
{
    const QString listName = RemoveListFileName();
    if (!QFileInfo(listName).isFile())
        return;
    const QString reportRoot = QFileInfo(ReportPath()).canonicalFilePath();
    QStringList list = LoadList(listName);
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (RemoveListed(list[i], reportRoot) == TRemove::Later)
            continue;
        list.removeAt(i);
        if (!SaveList(listName, list))
            return;
    }
}
