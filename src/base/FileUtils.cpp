#include "base/FileUtils.h"

#include "base/ZipArchive.h"
#include "base/u_Errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path ToPath(const QString &Name)
{
    return fs::path(Name.toStdU16String());
}

QString NewCreatedDir(const QString &Base, const QString &Prefix)
{
    const QString base = WithDelimiter(Base);
    QDir().mkpath(base);
    for (int n = 0;; ++n) {
        const QString name = base + Prefix + QString::number(n);
        if (QFileInfo::exists(name))
            continue;
        // mkdir fails when another process took the name meanwhile: then try the next number.
        if (QDir().mkdir(name))
            return name;
        if (!QFileInfo::exists(name))
            throw EQvError(QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(name)));
    }
}

QString NormalizedPath(const QString &Dir)
{
    const QString clean = QDir::cleanPath(Dir);
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    return canonical.isEmpty() ? clean : canonical;
}

bool IsSameOrAncestor(const QString &Dir, const QString &Other)
{
    if (Dir == QLatin1String("/"))
        return true;
    return Other == Dir || Other.startsWith(Dir + QLatin1Char('/'));
}

} // namespace

QString WithDelimiter(const QString &Dir)
{
    return Dir.endsWith(QLatin1Char('/')) ? Dir : Dir + QLatin1Char('/');
}

QString NewProjectTempDir(const QString &Base)
{
    return NewCreatedDir(Base, QStringLiteral("tmp_Project_"));
}

QString NewImagesTempDir(const QString &Base)
{
    return NewCreatedDir(Base, QStringLiteral("tmp_Images_"));
}

QString NewTempDirName(const QString &Base, const QString &Prefix)
{
    const QString base = WithDelimiter(Base) + (Prefix.isEmpty() ? QStringLiteral("tmp_Dir_") : Prefix);
    for (int n = 0;; ++n) {
        const QString name = base + QString::number(n);
        if (!QFileInfo::exists(name))
            return name;
    }
}

QString NewTempImageFileName(const QString &Dir, const QString &Ext)
{
    const QString base = WithDelimiter(Dir) + QStringLiteral("tmp_Img_");
    for (int n = 0;; ++n) {
        const QString name = base + QString::number(n) + Ext;
        if (!QFileInfo::exists(name))
            return name;
    }
}

bool IsProtectedDir(const QString &Dir)
{
    if (Dir.trimmed().isEmpty() || QDir::isRelativePath(Dir))
        return true;
    const QString home = NormalizedPath(QDir::homePath());
    // Both the path as given and its resolved form: a link to the home folder is as dangerous.
    for (const QString &path : {QDir::cleanPath(Dir), NormalizedPath(Dir)})
        if (IsSameOrAncestor(path, home) || IsSameOrAncestor(path, QDir::cleanPath(QDir::homePath())))
            return true;
    return false;
}

bool ClearDir(const QString &Dir)
{
    if (IsProtectedDir(Dir))
        return false;
    const fs::path dir = ToPath(Dir);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(dir, ec)))
        return QDir().mkpath(Dir);
    if (!fs::is_directory(dir, ec))
        return false;
    bool ok = true;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code removeError;
        // remove_all never follows links: a link inside the folder goes, its target stays.
        fs::remove_all(it->path(), removeError);
        ok = ok && !removeError;
    }
    return ok && !ec;
}

bool DeleteDirTree(const QString &Dir)
{
    if (IsProtectedDir(Dir))
        return false;
    const fs::path dir = ToPath(Dir);
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(dir, ec)))
        fs::remove_all(dir, ec);
    return !fs::exists(fs::symlink_status(dir, ec));
}

// ---- archives ----

namespace {

[[noreturn]] void RaiseZipError(const QString &ZipFileName, const QString &Detail)
{
    throw EQvError(QStringLiteral("Ошибка архива %1: %2").arg(QDir::toNativeSeparators(ZipFileName), Detail));
}

QString ZipErrorText(zip_t *Zip)
{
    return QString::fromLocal8Bit(zip_strerror(Zip));
}

struct TZipEntryPlan {
    TZipEntry Entry;
    QString RelativePath;
    bool IsDir;
};

bool IsLinkOnDisk(const QString &Path)
{
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(ToPath(Path), ec));
}

// The entry's path below the target folder (empty for the folder itself), or nothing when the
// entry must be refused: an absolute name, a drive letter or a ".." part.
std::optional<QString> SafeRelativePath(const QString &RawName, bool &IsDir)
{
    QString name = RawName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    IsDir = name.endsWith(QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name[1] == QLatin1Char(':')))
        return std::nullopt;
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

QString Damaged()
{
    return QStringLiteral("ZIP-архив повреждён");
}

QString TooLarge(qint64 ALimit)
{
    return QStringLiteral("распакованные файлы больше допустимых %1 МБ").arg(ALimit >> 20);
}

struct TZipCloser {
    void operator()(zip_t *Zip) const { zip_discard(Zip); }
};

} // namespace

void ZipDirectory(const QString &Dir, const QString &ZipFileName)
{
    const QString base = WithDelimiter(QDir::cleanPath(Dir));
    if (!QFileInfo(Dir).isDir())
        RaiseZipError(ZipFileName, QStringLiteral("папка %1 не найдена").arg(QDir::toNativeSeparators(Dir)));
    QStringList files;
    QDirIterator it(Dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    if (files.isEmpty()) {
        TZipArchive(ZipFileName, TZipArchive::TMode::Create).Commit();
        return;
    }

    int error = 0;
    std::unique_ptr<zip_t, TZipCloser> zip(
        zip_open(QFile::encodeName(ZipFileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString text = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        RaiseZipError(ZipFileName, text);
    }
    for (const QString &file : files) {
        const QString entry = QDir::cleanPath(file).mid(base.size());
        zip_source_t *source = zip_source_file(zip.get(), QFile::encodeName(file).constData(), 0, 0);
        if (!source)
            RaiseZipError(ZipFileName, ZipErrorText(zip.get()));
        const zip_int64_t index =
            zip_file_add(zip.get(), entry.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            RaiseZipError(ZipFileName, ZipErrorText(zip.get()));
        }
        if (zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0)
            RaiseZipError(ZipFileName, ZipErrorText(zip.get()));
    }
    // zip_close writes a temporary file beside the target and renames it, so a failure keeps the old file.
    if (zip_close(zip.get()) != 0)
        RaiseZipError(ZipFileName, ZipErrorText(zip.get()));
    (void)zip.release();
}

QString ExtractZip(const QString &ZipFileName, const QString &Dir)
{
    return ExtractZip(ZipFileName, Dir, TUnzipBudget{UnzipSizeLimit(QFileInfo(ZipFileName).size()), {}});
}

QString ExtractZip(const QString &ZipFileName, const QString &Dir, const TUnzipBudget &ABudget)
{
    if (!QFileInfo(Dir).isDir())
        return QStringLiteral("папка распаковки %1 не найдена").arg(QDir::toNativeSeparators(Dir));
    QString reason;
    const std::unique_ptr<TZipArchive> zip =
        TZipArchive::TryOpen(ZipFileName, TZipArchive::TMode::Read, reason);
    if (!zip)
        return reason;
    const QString base = WithDelimiter(QDir::cleanPath(Dir));
    const qint64 limit = ABudget.Total;
    zip->SetUnpackLimit(limit);
    const auto entryLimit = [&ABudget](const QString &ARelative) {
        return ABudget.EntryLimit ? ABudget.EntryLimit(ARelative) : qint64(-1);
    };
    qint64 declared = 0;

    // Check every entry before anything is written, so a refused archive leaves no trace.
    std::vector<TZipEntry> entries;
    try {
        entries = zip->Entries();
    } catch (const EQvError &) {
        return Damaged();
    }
    std::vector<TZipEntryPlan> plan;
    plan.reserve(entries.size());
    for (const TZipEntry &entry : entries) {
        bool isDir = false;
        const std::optional<QString> safe = SafeRelativePath(entry.Name, isDir);
        if (!safe)
            return QStringLiteral("в архиве есть элемент «%1», путь которого ведёт за пределы папки")
                .arg(entry.Name.left(200));
        if (entry.IsLink)
            return QStringLiteral("в архиве есть символическая ссылка «%1»").arg(entry.Name.left(200));
        const QString &relative = *safe;
        if (entry.Size >= 0) {
            if (const qint64 own = entryLimit(relative); own >= 0 && entry.Size > own)
                return ZipEntryTooLargeText(relative, entry.Size, own);
            declared += std::min(entry.Size, limit + 1);
            if (declared > limit)
                return TooLarge(limit);
        }
        if (relative.isEmpty()) {
            if (isDir)
                continue; // "./" names the target folder itself
            return QStringLiteral("в архиве есть элемент без имени");
        }
        // A link already inside the target folder could lead a write elsewhere.
        QString prefix = base;
        for (const QString &part : relative.split(QLatin1Char('/'))) {
            prefix += part;
            if (IsLinkOnDisk(prefix))
                return QStringLiteral("в папке распаковки есть символическая ссылка «%1»")
                    .arg(QDir::toNativeSeparators(prefix));
            prefix += QLatin1Char('/');
        }
        plan.push_back({entry, relative, isDir});
    }

    QStringList createdFiles;
    QStringList createdDirs;
    auto makeDirs = [&](const QString &Path) {
        QStringList missing;
        for (QString p = Path; p.size() > base.size() - 1 && !QFileInfo::exists(p); p = QFileInfo(p).path())
            missing.prepend(p);
        if (!QDir().mkpath(Path))
            return false;
        createdDirs += missing;
        return true;
    };
    try {
        for (const TZipEntryPlan &entry : plan) {
            const QString target = base + entry.RelativePath;
            if (entry.IsDir) {
                if (!makeDirs(target))
                    RaiseZipError(
                        ZipFileName,
                        QStringLiteral("не удалось создать папку %1").arg(QDir::toNativeSeparators(target)));
                continue;
            }
            if (!makeDirs(QFileInfo(target).path()))
                RaiseZipError(ZipFileName, QStringLiteral("не удалось создать папку %1")
                                               .arg(QDir::toNativeSeparators(QFileInfo(target).path())));
            const bool existed = QFileInfo::exists(target);
            QFile out(target);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                RaiseZipError(
                    ZipFileName,
                    QStringLiteral("не удалось записать файл %1").arg(QDir::toNativeSeparators(target)));
            if (!existed)
                createdFiles << target;
            // Counts what it unpacks against the same limit, whatever the entries declared.
            zip->ReadTo(entry.Entry, out, entryLimit(entry.RelativePath));
            if (!out.flush())
                RaiseZipError(
                    ZipFileName,
                    QStringLiteral("не удалось записать файл %1").arg(QDir::toNativeSeparators(target)));
        }
    } catch (...) {
        for (const QString &file : createdFiles)
            QFile::remove(file);
        for (auto it = createdDirs.crbegin(); it != createdDirs.crend(); ++it)
            QDir().rmdir(*it);
        throw;
    }
    return QString();
}

bool UnzipToDir(const QString &ZipFileName, const QString &Dir)
{
    return ExtractZip(ZipFileName, Dir).isEmpty();
}

qint64 UnzipSizeLimit(qint64 AArchiveSize)
{
    constexpr qint64 MiB = qint64(1) << 20;
    return std::clamp(std::max<qint64>(AArchiveSize, 0) * 100, 64 * MiB, 2048 * MiB);
}

QString FileTooLargeText(qint64 ASize, qint64 ALimit)
{
    // Rounded up, so that a file just over the limit never reads as the limit itself.
    constexpr qint64 MiB = qint64(1) << 20;
    return QStringLiteral("файл размером %1 МБ больше допустимых %2 МБ")
        .arg((ASize + MiB - 1) / MiB)
        .arg(ALimit / MiB);
}

QString OpenFileWithin(QFile &AFile, qint64 ALimit)
{
    // Opened without waiting, so that a pipe with no writer cannot hold the program, and then
    // looked at through the handle itself: the name may be changed into a link meanwhile.
    const int handle =
        ::open(QFile::encodeName(AFile.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0)
        return errno == ENOENT || errno == ENOTDIR ? QStringLiteral("файл не найден")
                                                   : QStringLiteral("файл не удалось открыть");
    struct stat status {};
    QString refused;
    if (::fstat(handle, &status) != 0)
        refused = QStringLiteral("файл не удалось открыть");
    else if (S_ISDIR(status.st_mode))
        refused = QStringLiteral("это папка, а не файл");
    else if (!S_ISREG(status.st_mode))
        refused = QStringLiteral("файл не является обычным файлом");
    else if (qint64(status.st_size) > ALimit)
        refused = FileTooLargeText(qint64(status.st_size), ALimit);
    else if (::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0 ||
             !AFile.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        refused = QStringLiteral("файл не удалось открыть");
    if (!refused.isEmpty())
        ::close(handle);
    return refused;
}

QString ReadFileWithin(QFile &AFile, qint64 ALimit, QByteArray &AData)
{
    const qint64 size = AFile.size();
    if (size > ALimit)
        return FileTooLargeText(size, ALimit);
    // What the size said and no more, should the file grow meanwhile.
    QByteArray data;
    if (!AFile.seek(0) || (data = AFile.read(size)).size() != size || AFile.error() != QFileDevice::NoError)
        return QStringLiteral("файл не удалось прочитать");
    AData = std::move(data);
    return QString();
}

QString ReadFileWithin(const QString &AFileName, qint64 ALimit, QByteArray &AData)
{
    QFile file(AFileName);
    if (QString refused = OpenFileWithin(file, ALimit); !refused.isEmpty())
        return refused;
    return ReadFileWithin(file, ALimit, AData);
}

QDateTime GetFileWriteTime(const QString &FileName)
{
    const QFileInfo info(FileName);
    if (!info.exists())
        return QDateTime::currentDateTime();
    return info.lastModified().toUTC();
}

QDateTime GetFileDateTime(const QString &FileName)
{
    const QFileInfo info(FileName);
    if (!info.exists())
        return QDateTime();
    return info.lastModified().toLocalTime();
}
