#include "base/FileUtils.h"

#include "base/AtomicFile.h"
#include "base/ZipArchive.h"
#include "base/u_Errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <vector>
#include <zip.h>

#include <libdeflate.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path ToPath(const QString &Name)
{
    return fs::path(Name.toStdU16String());
}

// What a name that is no regular file is instead, as a refusal says it.
QString FileKindText(mode_t AMode)
{
    if (S_ISDIR(AMode))
        return QStringLiteral("это папка, а не файл");
    if (S_ISFIFO(AMode))
        return QStringLiteral("это именованный канал (FIFO), а не файл");
    if (S_ISCHR(AMode) || S_ISBLK(AMode))
        return QStringLiteral("это устройство, а не файл");
    if (S_ISSOCK(AMode))
        return QStringLiteral("это сокет, а не файл");
    return QStringLiteral("это не обычный файл");
}

const QString ProjectDirPrefix = QStringLiteral("tmp_Project_");
const QString DraftDirPrefix = QStringLiteral("tmp_draft_");

bool IsTaken(const QString &AName)
{
    return QFileInfo::exists(AName) || QFileInfo(AName).isSymLink();
}

// The mark of a project folder: a lock beside it. Only a holder that is gone lets it go, however
// old it is: a copy of the program may run for weeks.
std::unique_ptr<QLockFile> ProjectDirLock(const QString &AFolder)
{
    auto lock = std::make_unique<QLockFile>(AFolder + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    return lock;
}

QString CannotCreateDir(const QString &AName)
{
    return QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(AName));
}

// With ALock, the folder's lock is taken before the folder is made and kept by the caller, so that
// a copy of the program starting meanwhile never finds the folder unlocked.
QString NewCreatedDir(const QString &Base, const QString &Prefix, std::unique_ptr<QLockFile> *ALock = nullptr)
{
    const QString base = WithDelimiter(Base);
    QDir().mkpath(base);
    for (int n = 0;; ++n) {
        const QString name = base + Prefix + QString::number(n);
        if (IsTaken(name))
            continue;
        std::unique_ptr<QLockFile> lock;
        if (ALock != nullptr) {
            lock = ProjectDirLock(name);
            if (!lock->tryLock(0)) {
                if (lock->error() == QLockFile::LockFailedError)
                    continue; // another running copy's number
                throw EQvError(CannotCreateDir(name));
            }
            if (IsTaken(name))
                continue; // made meanwhile; the lock goes with the object
        }
        // mkdir fails when another process took the name meanwhile: then try the next number.
        if (QDir().mkdir(name)) {
            if (ALock != nullptr)
                *ALock = std::move(lock);
            return name;
        }
        if (!IsTaken(name))
            throw EQvError(CannotCreateDir(name));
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

QString NewProjectTempDir(const QString &Base, std::unique_ptr<QLockFile> &ALock)
{
    return NewCreatedDir(Base, ProjectDirPrefix, &ALock);
}

QString NewDraftTempDir(const QString &Base, std::unique_ptr<QLockFile> &ALock)
{
    return NewCreatedDir(Base, DraftDirPrefix, &ALock);
}

QStringList RemoveOrphanProjectTempDirs(const QString &Base)
{
    const QString base = WithDelimiter(Base);
    static const QRegularExpression own(QStringLiteral("^(tmp_Project_|tmp_draft_)\\d+(\\.lock)?$"));
    QStringList names;
    for (const QString &entry : QDir(base).entryList(
             {ProjectDirPrefix + QLatin1Char('*'), DraftDirPrefix + QLatin1Char('*')},
             QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!own.match(entry).hasMatch())
            continue;
        const QString folder = entry.endsWith(QLatin1String(".lock")) ? entry.chopped(5) : entry;
        if (!names.contains(folder))
            names << folder;
    }
    QStringList removed;
    for (const QString &name : names) {
        const QString folder = base + name;
        // Taken only when no running copy holds it: a lock left by a copy that is gone is taken over.
        const std::unique_ptr<QLockFile> lock = ProjectDirLock(folder);
        if (!lock->tryLock(0))
            continue;
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(ToPath(folder), ec)) && DeleteDirTree(folder))
            removed << folder;
        // The lock file goes with the lock, also when the folder could not be deleted: the next
        // start tries again.
    }
    return removed;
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

// As the archive's reader raises its failures: the archive named, the reason alone in Reason().
[[noreturn]] void RaiseZipError(const QString &ZipFileName, const QString &Detail)
{
    throw EQvFileError(QStringLiteral("Ошибка архива %1: %2")
                           .arg(QDir::toNativeSeparators(ShortenedName(ZipFileName)), Detail),
                       Detail);
}

bool IsLinkOnDisk(const QString &Path)
{
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(ToPath(Path), ec));
}

// The entry's path below the target folder (empty for the folder itself), or nothing when the
// entry must be refused: an absolute name, a drive letter or a ".." part.
std::optional<QString> SafeRelativePath(const QString &RawName, bool &IsDir)
{
    IsDir = RawName.endsWith(QLatin1Char('/')) || RawName.endsWith(QLatin1Char('\\'));
    if (RawName.startsWith(QLatin1Char('/')) || RawName.startsWith(QLatin1Char('\\')) ||
        (RawName.size() >= 2 && RawName[1] == QLatin1Char(':')))
        return std::nullopt;
    QString path = ZipEntryPath(RawName);
    for (const QStringView part : QStringView(path).split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return std::nullopt;
    return path;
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

namespace {

// Why libzip could not finish the archive AFileName: a file or an archive it copies from that could
// not be read, or what went wrong with the archive itself.
QString ZipCloseFailure(zip_t *AZip, const QString &AFileName)
{
    switch (zip_error_code_zip(zip_get_error(AZip))) {
    case ZIP_ER_CANCELLED:
        return QStringLiteral("запись архива остановлена");
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_NOENT:
    case ZIP_ER_CHANGED:
        return QStringLiteral("не удалось прочитать файлы, из которых он составлен");
    case ZIP_ER_CRC:
    case ZIP_ER_INCONS:
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("элемент, который переносится из прежнего архива, повреждён");
    default:
        return ZipCloseFailureText(AZip, AFileName);
    }
}

} // namespace

void ZipDirectory(const QString &Dir, const QString &ZipFileName)
{
    if (const QString reason = TryZipDirectory(Dir, ZipFileName); !reason.isEmpty())
        RaiseZipError(ZipFileName, reason);
}

namespace {

// Bytes deflated ahead of the archive, stored as they are: libzip copies data whose method it is
// told without compressing it again, and takes its sizes and check sum from here.
struct TDeflatedBytes {
    std::vector<char> Data;
    zip_stat_t Stat{};
    zip_uint64_t At = 0;
    zip_error_t Error{};
};

zip_int64_t DeflatedSource(void *AState, void *AData, zip_uint64_t ALength, zip_source_cmd_t ACommand)
{
    auto *bytes = static_cast<TDeflatedBytes *>(AState);
    switch (ACommand) {
    case ZIP_SOURCE_OPEN:
        bytes->At = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t left = bytes->Data.size() - bytes->At;
        const zip_uint64_t n = std::min(left, ALength);
        std::memcpy(AData, bytes->Data.data() + bytes->At, n);
        bytes->At += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT:
        if (ALength < sizeof(zip_stat_t))
            return -1;
        *static_cast<zip_stat_t *>(AData) = bytes->Stat;
        return sizeof(zip_stat_t);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&bytes->Error, AData, ALength);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&bytes->Error);
        delete bytes;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&bytes->Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// ABytes deflated at ALevel (libdeflate's 1 to 12) as a source libzip stores as it is; null when
// there is no memory for it.
zip_source_t *DeflatedBytesSource(zip_t *AZip, std::string_view ABytes, int ALevel)
{
    auto bytes = std::make_unique<TDeflatedBytes>();
    zip_error_init(&bytes->Error);
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(ALevel);
    if (!compressor)
        return nullptr;
    // Room for the worst case, left untouched: only the pages deflate writes are ever made.
    const size_t bound = libdeflate_deflate_compress_bound(compressor, ABytes.size());
    const std::unique_ptr<char[]> room(new (std::nothrow) char[bound]);
    const size_t packed =
        room ? libdeflate_deflate_compress(compressor, ABytes.data(), ABytes.size(), room.get(), bound) : 0;
    libdeflate_free_compressor(compressor);
    if (packed == 0)
        return nullptr;
    bytes->Data.assign(room.get(), room.get() + packed);
    zip_stat_init(&bytes->Stat);
    bytes->Stat.valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                        ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
    bytes->Stat.size = ABytes.size();
    bytes->Stat.comp_size = packed;
    bytes->Stat.comp_method = ZIP_CM_DEFLATE;
    bytes->Stat.encryption_method = ZIP_EM_NONE;
    bytes->Stat.crc = zip_uint32_t(libdeflate_crc32(0, ABytes.data(), ABytes.size()));
    bytes->Stat.mtime = std::time(nullptr);
    zip_source_t *source = zip_source_function(AZip, DeflatedSource, bytes.get());
    if (source)
        (void)bytes.release(); // freed by the source
    return source;
}

} // namespace

QString TryWriteZip(const QString &ZipFileName, std::vector<TZipItem> AItems,
                    const TZipWriteOptions &AOptions)
{
    QV_ASSERT(AOptions.Level >= 0 && AOptions.Level <= 9, "Неверная степень сжатия");
    const QString folder = QFileInfo(ZipFileName).absolutePath();
    std::sort(AItems.begin(), AItems.end(),
              [](const TZipItem &A, const TZipItem &B) { return A.Name < B.Name; });
    if (AItems.empty()) {
        try {
            TZipArchive(ZipFileName, TZipArchive::TMode::Create).Commit();
        } catch (const EQvError &e) {
            return e.message();
        }
        return QString();
    }

    int error = 0;
    errno = 0;
    std::unique_ptr<zip_t, TZipCloser> zip(
        zip_open(QFile::encodeName(ZipFileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip) {
        // The archive's name is looked at first: a name too long or a folder that cannot be
        // entered shows here, with the system's code.
        const int system = errno;
        return system != 0 ? FileWriteErrorText(system, folder)
                           : QStringLiteral("архив не записан (ошибка упаковки %1)").arg(error);
    }
    QV_ASSERT(AOptions.BytesLevel >= 0 && AOptions.BytesLevel <= 9, "Неверная степень сжатия");
    const int level = AOptions.Level == 0 ? 9 : AOptions.Level;
    const int bytesLevel = AOptions.BytesLevel == 0 ? level : AOptions.BytesLevel;
    for (const TZipItem &item : AItems) {
        const bool stored = item.Source != nullptr;
        const bool file = !stored && !item.File.isEmpty();
        zip_source_t *source = nullptr;
        QString what;
        if (stored) {
            source = item.Source->StoredSource(
                zip.get(), TZipEntry{item.SourceName, -1, -1, -1, false, false, item.SourceIndex});
            what = QStringLiteral("элемент «%1» файла %2")
                       .arg(ShortenedName(item.SourceName),
                            QDir::toNativeSeparators(ShortenedName(item.Source->FileName())));
            if (!source)
                return QStringLiteral("не удалось скопировать ") + what;
        } else if (file) {
            source = zip_source_file(zip.get(), QFile::encodeName(item.File).constData(), 0, 0);
            what = QStringLiteral("файл %1").arg(QDir::toNativeSeparators(item.File));
            if (!source)
                return QStringLiteral("не удалось прочитать ") + what;
        } else {
            source = DeflatedBytesSource(zip.get(), item.Bytes, bytesLevel);
            what = QStringLiteral("элемент «%1»").arg(item.Name);
            if (!source)
                return QStringLiteral("не удалось добавить в архив %1: недостаточно памяти").arg(what);
        }
        const zip_int64_t index = zip_file_add(zip.get(), item.Name.toUtf8().constData(), source,
                                               ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return QStringLiteral("не удалось добавить в архив ") + what;
        }
        // What is copied as stored or was deflated ahead keeps its data as it is.
        if (file && zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_DEFLATE,
                                             zip_uint32_t(level)) != 0)
            return QStringLiteral("не удалось задать сжатие: ") + what;
    }
    // The share written goes to the caller, whose answer is read again at every piece written.
    struct TProgressState {
        const std::function<bool(double)> *Progress;
        bool Stop = false;
    } progress{&AOptions.Progress};
    if (AOptions.Progress) {
        zip_register_progress_callback_with_state(
            zip.get(), 0.01,
            [](zip_t *, double ADone, void *AState) {
                auto *state = static_cast<TProgressState *>(AState);
                if (!state->Stop)
                    state->Stop = !(*state->Progress)(ADone);
            },
            nullptr, &progress);
        zip_register_cancel_callback_with_state(
            zip.get(),
            [](zip_t *, void *AState) { return static_cast<TProgressState *>(AState)->Stop ? 1 : 0; },
            nullptr, &progress);
    }
    // zip_close writes a temporary file beside the target and renames it, so a failure keeps the
    // old file and leaves nothing of the new one.
    if (zip_close(zip.get()) != 0)
        return ZipCloseFailure(zip.get(), ZipFileName);
    (void)zip.release();
    return QString();
}

QString TryZipDirectory(const QString &Dir, const QString &ZipFileName, const TZipDirectoryOptions &AOptions)
{
    const QString base = WithDelimiter(QDir::cleanPath(Dir));
    if (!QFileInfo(Dir).isDir())
        return QStringLiteral("папка %1 не найдена").arg(QDir::toNativeSeparators(Dir));
    std::vector<TZipItem> items;
    QDirIterator it(Dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        TZipItem item;
        item.Name = QDir::cleanPath(file).mid(base.size());
        item.File = file;
        items.push_back(std::move(item));
    }
    for (const auto &[name, bytes] : AOptions.Entries) {
        TZipItem item;
        item.Name = name;
        item.Bytes = bytes;
        items.push_back(std::move(item));
    }
    return TryWriteZip(ZipFileName, std::move(items), TZipWriteOptions{AOptions.Level, AOptions.Progress});
}

QString FitFileName(const QString &AName, int AReserve)
{
    if (QFile::encodeName(AName).size() + AReserve <= MaxFileNameBytes)
        return AName;
    const QString mark =
        QLatin1Char('~') +
        QString::fromLatin1(
            QCryptographicHash::hash(AName.toUtf8(), QCryptographicHash::Md5).toHex().left(8));
    const qsizetype room = MaxFileNameBytes - AReserve - mark.size();
    qsizetype taken = 0;
    qsizetype bytes = 0;
    while (taken < AName.size()) {
        // A character outside the basic plane is two code units and is never split.
        const qsizetype length = AName.at(taken).isHighSurrogate() && taken + 1 < AName.size() ? 2 : 1;
        const qsizetype more = QFile::encodeName(AName.mid(taken, length)).size();
        if (bytes + more > room)
            break;
        bytes += more;
        taken += length;
    }
    return AName.left(taken) + mark;
}

QString FileWriteErrorText(int AErrno, const QString &AFolder)
{
    const QString folder = QDir::toNativeSeparators(ShortenedName(AFolder));
    switch (AErrno) {
    case ENOSPC:
        return QStringLiteral("недостаточно места на диске");
    case EDQUOT:
        return QStringLiteral("исчерпана дисковая квота пользователя");
    case EROFS:
        return QStringLiteral("папка %1 доступна только для чтения").arg(folder);
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на запись в папку %1").arg(folder);
    case ENAMETOOLONG:
        return QStringLiteral("имя файла слишком длинное");
    case EFBIG:
        return QStringLiteral("файл больше, чем позволено записывать");
    case ENOENT:
        return QStringLiteral("папка %1 не найдена").arg(folder);
    case ENOTDIR:
        return QStringLiteral("путь %1 ведёт не в папку").arg(folder);
    case EISDIR:
        return QStringLiteral("на этом месте находится папка");
    case EEXIST:
        return QStringLiteral("на этом месте уже есть файл или папка с тем же именем");
    case ELOOP:
        return QStringLiteral("символические ссылки замкнуты в кольцо");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят другой программой");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода на диске");
    case EINVAL:
        return QStringLiteral("имя файла недопустимо на этом диске");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ENOMEM:
        return QStringLiteral("недостаточно памяти");
    default:
        return QStringLiteral("системная ошибка %1").arg(AErrno);
    }
}

QString FileDeviceWriteFailure(const QFileDevice &AFile, int AErrno)
{
    if (AErrno != 0)
        return FileWriteErrorText(AErrno, QFileInfo(AFile.fileName()).absolutePath());
    if (AFile.error() == QFileDevice::ResourceError)
        return FileWriteErrorText(ENOSPC, QString());
    return QStringLiteral("данные записаны не полностью");
}

QString ShortenedName(const QString &AName, int AMost)
{
    if (AName.size() <= AMost)
        return AName;
    // A character outside the basic plane is two code units and is never split.
    qsizetype head = (AMost - 1) / 2;
    if (head > 0 && AName.at(head - 1).isHighSurrogate())
        --head;
    qsizetype tail = AMost - 1 - head;
    if (tail > 0 && AName.at(AName.size() - tail).isLowSurrogate())
        --tail;
    return AName.left(head) + QChar(0x2026) + AName.right(tail);
}

namespace {

// A part of a name still to walk, with the link whose target it comes from (an index into the
// walk's links; -1 for the caller's own text).
struct TPathPart {
    QByteArray Name;
    int Link = -1;
};

struct TWalkLink {
    QByteArray Path;   // where the link stands, with no link in it
    QByteArray Target; // what it says
};

enum class TWalkEnd { File, TooManyLinks, LinkToNoFolder };

// A name walked the way the system walks it: Done is the folder reached so far, never a link, so a
// ".." after it goes to the folder it really stands in.
struct TPathWalk {
    QByteArray Done = "/";
    std::deque<TPathPart> Parts;
    std::vector<TWalkLink> Links;
    QByteArray Missing; // the folder a link leads into that is not there
    int MissingLink = -1;
    int StopLink = -1; // the link the part that could not be walked comes from (-1: none)
};

QByteArray JoinedPath(const QByteArray &AFolder, const QByteArray &AName)
{
    return AFolder.endsWith('/') ? AFolder + AName : AFolder + '/' + AName;
}

void PushPathParts(std::deque<TPathPart> &AParts, const QByteArray &APath, int ALink)
{
    const QList<QByteArray> names = APath.split('/');
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        if (!it->isEmpty())
            AParts.push_front({*it, ALink});
}

// Done with the parts not walked after it, as the write will meet them.
QByteArray WalkedWithRest(const TPathWalk &AWalk, const QByteArray &AFrom)
{
    QByteArray path = AFrom;
    for (const TPathPart &part : AWalk.Parts)
        path = JoinedPath(path, part.Name);
    return path;
}

bool ReadLinkTarget(const QByteArray &APath, QByteArray &ATarget)
{
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::readlink(APath.constData(), buffer.data(), size_t(buffer.size()));
        if (got < 0)
            return false;
        if (got < buffer.size()) {
            ATarget = buffer.left(got);
            return true;
        }
        if (buffer.size() >= 64 * 1024)
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

// Walks AName (absolute) following at most AMostLinks links. Where the name cannot be walked on (a
// part missing from the caller's own text, a part that is no folder, a folder that cannot be
// entered) the walk stops and Done holds the rest unwalked: the write meets the same and names it.
TWalkEnd WalkPath(const QByteArray &AName, int AMostLinks, TPathWalk &AWalk)
{
    AWalk = TPathWalk{};
    PushPathParts(AWalk.Parts, AName, -1);
    int followed = 0;
    while (!AWalk.Parts.empty()) {
        const TPathPart part = AWalk.Parts.front();
        AWalk.Parts.pop_front();
        if (part.Name == ".")
            continue;
        if (part.Name == "..") {
            const qsizetype slash = AWalk.Done.lastIndexOf('/');
            AWalk.Done = slash <= 0 ? QByteArray("/") : AWalk.Done.left(slash);
            continue;
        }
        const QByteArray path = JoinedPath(AWalk.Done, part.Name);
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0) {
            if (errno == ENOENT && !AWalk.Parts.empty() && part.Link >= 0) {
                AWalk.Missing = path;
                AWalk.MissingLink = part.Link;
                return TWalkEnd::LinkToNoFolder;
            }
            AWalk.StopLink = part.Link;
            AWalk.Done = WalkedWithRest(AWalk, path);
            return TWalkEnd::File;
        }
        if (S_ISLNK(status.st_mode)) {
            if (++followed > AMostLinks)
                return TWalkEnd::TooManyLinks;
            QByteArray target;
            if (!ReadLinkTarget(path, target)) {
                AWalk.Done = WalkedWithRest(AWalk, path);
                return TWalkEnd::File;
            }
            AWalk.Links.push_back({path, target});
            // An absolute target starts from the root, a relative one from the folder the link
            // stands in, which is Done.
            if (target.startsWith('/'))
                AWalk.Done = "/";
            PushPathParts(AWalk.Parts, target, int(AWalk.Links.size()) - 1);
            continue;
        }
        if (!S_ISDIR(status.st_mode) && !AWalk.Parts.empty()) {
            AWalk.Done = WalkedWithRest(AWalk, path);
            return TWalkEnd::File;
        }
        AWalk.Done = path;
    }
    return TWalkEnd::File;
}

QString NativeName(const QByteArray &APath)
{
    return QDir::toNativeSeparators(ShortenedName(QFile::decodeName(APath)));
}

QByteArray AbsoluteName(const QString &AFileName)
{
    const QString absolute =
        QDir::isAbsolutePath(AFileName) ? AFileName : QDir::currentPath() + QLatin1Char('/') + AFileName;
    return QFile::encodeName(QDir::fromNativeSeparators(absolute));
}

// Why the symbolic links on AName's way lead nowhere, in the same words for a save and an open:
// links that go round, a chain longer than the system follows, a link into a folder that does not
// exist. Empty when the walk reached the name's end, which AWalk then holds.
QString LinkWalkRefusal(const QByteArray &AName, TPathWalk &AWalk)
{
    switch (WalkPath(AName, MaxFollowedLinks, AWalk)) {
    case TWalkEnd::TooManyLinks: {
        // Links that go round never end; a chain that ends further than the system goes is only long.
        TPathWalk longer;
        if (WalkPath(AName, 100 * MaxFollowedLinks, longer) == TWalkEnd::TooManyLinks)
            return FileWriteErrorText(ELOOP, QString());
        return QStringLiteral("цепочка символических ссылок длиннее %1: дальше система по ссылкам не идёт")
            .arg(MaxFollowedLinks);
    }
    case TWalkEnd::LinkToNoFolder: {
        const TWalkLink &link = AWalk.Links[size_t(AWalk.MissingLink)];
        return QStringLiteral("символическая ссылка %1 указывает на %2, а папки %3 нет")
            .arg(NativeName(link.Path), NativeName(link.Target), NativeName(AWalk.Missing));
    }
    case TWalkEnd::File:
        break;
    }
    return QString();
}

} // namespace

bool TFileStamp::SameAs(const TFileStamp &AOther) const
{
    if (!Exists || !AOther.Exists)
        return Exists == AOther.Exists;
    return Device == AOther.Device && Inode == AOther.Inode && Size == AOther.Size &&
           ModifiedNs == AOther.ModifiedNs;
}

TFileStamp FileStampOf(const QString &AFile, bool AFollowLinks)
{
    TFileStamp stamp;
    stamp.File = AFile;
    struct stat info {};
    const QByteArray name = QFile::encodeName(AFile);
    if (AFile.isEmpty() ||
        (AFollowLinks ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Regular = S_ISREG(info.st_mode);
    stamp.Device = quint64(info.st_dev);
    stamp.Inode = quint64(info.st_ino);
    stamp.Size = qint64(info.st_size);
    stamp.ModifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + qint64(info.st_mtim.tv_nsec);
    return stamp;
}

QString ResolveSaveFile(const QString &AFileName, QString &AFile)
{
    TPathWalk walk;
    if (const QString refused = LinkWalkRefusal(AbsoluteName(AFileName), walk); !refused.isEmpty())
        return refused;
    // Looked at without opening it: a pipe would hold the program.
    struct stat status {};
    if (::stat(walk.Done.constData(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        return FileKindText(status.st_mode);
    AFile = QFile::decodeName(walk.Done);
    return QString();
}

QString FileReadErrorText(int AErrno, const QString &AFileName)
{
    switch (AErrno) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP: {
        TPathWalk walk;
        if (const QString refused = LinkWalkRefusal(AbsoluteName(AFileName), walk); !refused.isEmpty())
            return refused;
        if (walk.StopLink >= 0) {
            const TWalkLink &link = walk.Links[size_t(walk.StopLink)];
            return QStringLiteral("символическая ссылка %1 указывает на %2, а файла %3 нет")
                .arg(NativeName(link.Path), NativeName(link.Target), NativeName(walk.Done));
        }
        return AErrno == ELOOP ? FileWriteErrorText(ELOOP, QString()) : QStringLiteral("файл не найден");
    }
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на чтение файла");
    case EISDIR:
        return QStringLiteral("это папка, а не файл");
    case ENAMETOOLONG:
    case EIO:
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case EBUSY:
        return FileWriteErrorText(AErrno, QString());
    default:
        return QStringLiteral("файл не удалось открыть (системная ошибка %1)").arg(AErrno);
    }
}

QString ReasonSentence(const QString &AReason)
{
    return AReason.left(1).toUpper() + AReason.mid(1) + QLatin1Char('.');
}

QString FileOpenErrorText(const QString &AFileName, const QString &AReason)
{
    QString text = QStringLiteral("Ошибка при открытии файла: ") + QDir::toNativeSeparators(AFileName);
    if (!AReason.isEmpty())
        text += QLatin1Char('\n') + AReason;
    return text;
}

QString ExtractZip(const QString &ZipFileName, const QString &Dir)
{
    return ExtractZip(ZipFileName, Dir, UnzipSizeLimit(QFileInfo(ZipFileName).size()));
}

struct TZipUnpacker::TItem {
    TZipEntry Entry;
    QString RelativePath;
    bool IsDir = false;
    bool Done = false;
};

TZipUnpacker::~TZipUnpacker() = default;

std::unique_ptr<TZipUnpacker> TZipUnpacker::Open(const QString &ZipFileName, const QString &Dir,
                                                 qint64 ABudget, QString &AReason)
{
    AReason.clear();
    if (!QFileInfo(Dir).isDir()) {
        AReason = QStringLiteral("папка распаковки %1 не найдена").arg(QDir::toNativeSeparators(Dir));
        return nullptr;
    }
    std::unique_ptr<TZipArchive> zip = TZipArchive::TryOpen(ZipFileName, TZipArchive::TMode::Read, AReason);
    if (!zip)
        return nullptr;
    return Open(std::move(zip), Dir, ABudget, AReason);
}

std::unique_ptr<TZipUnpacker> TZipUnpacker::Open(std::unique_ptr<TZipArchive> AZip, const QString &Dir,
                                                 qint64 ABudget, QString &AReason)
{
    AReason.clear();
    QV_CHECK(AZip != nullptr);
    if (!QFileInfo(Dir).isDir()) {
        AReason = QStringLiteral("папка распаковки %1 не найдена").arg(QDir::toNativeSeparators(Dir));
        return nullptr;
    }
    std::unique_ptr<TZipUnpacker> unpacker(new TZipUnpacker());
    unpacker->FZipFileName = AZip->FileName();
    unpacker->FZip = std::move(AZip);
    unpacker->FBase = WithDelimiter(QDir::cleanPath(Dir));
    unpacker->FBudget = ABudget;
    unpacker->FZip->SetUnpackLimit(ABudget);
    std::vector<TZipEntry> entries;
    try {
        entries = unpacker->FZip->Entries();
    } catch (const EQvError &) {
        AReason = Damaged();
        return nullptr;
    }
    // Every entry is checked, used or not: an archive holding one that would leave the folder is no
    // package of the program's.
    unpacker->FItems.reserve(entries.size());
    for (const TZipEntry &entry : entries) {
        bool isDir = false;
        const std::optional<QString> safe = SafeRelativePath(entry.Name, isDir);
        if (!safe) {
            AReason = QStringLiteral("в архиве есть элемент «%1», путь которого ведёт за пределы папки")
                          .arg(ShortenedName(entry.Name));
            return nullptr;
        }
        if (entry.IsLink) {
            AReason =
                QStringLiteral("в архиве есть символическая ссылка «%1»").arg(ShortenedName(entry.Name));
            return nullptr;
        }
        if (safe->isEmpty()) {
            if (isDir)
                continue; // "./" names the target folder itself
            AReason = QStringLiteral("в архиве есть элемент без имени");
            return nullptr;
        }
        unpacker->FItems.push_back({entry, *safe, isDir, false});
    }
    return unpacker;
}

QStringList TZipUnpacker::Files() const
{
    QStringList files;
    for (const TItem &item : FItems)
        if (!item.IsDir)
            files << item.RelativePath;
    return files;
}

QString TZipUnpacker::Extract(const std::function<bool(const QString &APath)> &AWanted, qint64 AEntryLimit,
                              std::vector<THeldBack> *AHeldBack)
{
    const qint64 limit = FBudget;
    // Every entry taken is checked before anything is written, so that a refusal leaves no trace.
    std::vector<TItem *> plan;
    std::vector<THeldBack> held;
    qint64 declared = FDeclared;
    for (TItem &item : FItems) {
        if (item.Done || !AWanted(item.RelativePath))
            continue;
        const TZipEntry &entry = item.Entry;
        if (entry.Size >= 0) {
            if (AEntryLimit >= 0 && entry.Size > AEntryLimit) {
                QString reason = ZipEntryTooLargeText(item.RelativePath, entry.Size, AEntryLimit);
                if (AHeldBack == nullptr)
                    return reason;
                held.push_back({item.RelativePath, std::move(reason)});
                continue;
            }
            declared += std::min(entry.Size, limit + 1);
            if (declared > limit)
                return TooLarge(limit);
        }
        // A link already inside the target folder could lead a write elsewhere.
        QString prefix = FBase;
        for (const QString &part : item.RelativePath.split(QLatin1Char('/'))) {
            prefix += part;
            if (IsLinkOnDisk(prefix))
                return QStringLiteral("в папке распаковки есть символическая ссылка «%1»")
                    .arg(QDir::toNativeSeparators(ShortenedName(prefix)));
            prefix += QLatin1Char('/');
        }
        plan.push_back(&item);
    }
    FDeclared = declared;
    if (AHeldBack != nullptr)
        *AHeldBack = std::move(held);

    QStringList createdFiles;
    QStringList createdDirs;
    // The folder of a path by its last "/": QFileInfo loses the place of a separator past 32,767
    // characters, and an entry's name may be up to 64 KB long.
    const auto folderOf = [](const QString &APath) {
        return APath.left(std::max<qsizetype>(APath.lastIndexOf(u'/'), 0));
    };
    auto makeDirs = [&](const QString &Path) {
        QStringList missing;
        for (QString p = Path; p.size() > FBase.size() - 1 && !QFileInfo::exists(p); p = folderOf(p))
            missing.prepend(p);
        if (!QDir().mkpath(Path))
            return false;
        createdDirs += missing;
        return true;
    };
    // A failure names the entry and the system's reason, not the temporary file it was unpacked to;
    // a file and a folder of one name in the archive are said as that.
    const auto unpackFailure = [this](const QString &AEntry, int AErrno) {
        QString reason =
            AErrno != 0 ? FileWriteErrorText(AErrno, FBase) : QStringLiteral("файл не удалось создать");
        if (AErrno == EEXIST || AErrno == ENOTDIR || AErrno == EISDIR) {
            QString clash;
            QString prefix;
            for (const QString &part : AEntry.split(QLatin1Char('/'))) {
                prefix += (prefix.isEmpty() ? QString() : QStringLiteral("/")) + part;
                const QFileInfo info(FBase + prefix);
                if (info.exists() && !info.isDir() && prefix != AEntry) {
                    clash = prefix;
                    break;
                }
            }
            if (clash.isEmpty() && QFileInfo(FBase + AEntry).isDir())
                clash = AEntry;
            if (!clash.isEmpty())
                reason = QStringLiteral("в архиве и файл, и папка с именем «%1»").arg(ShortenedName(clash));
        }
        return QStringLiteral("элемент «%1» не удалось распаковать: %2").arg(ShortenedName(AEntry), reason);
    };
    try {
        for (TItem *item : plan) {
            const QString target = FBase + item->RelativePath;
            item->Done = true;
            errno = 0;
            if (!makeDirs(item->IsDir ? target : folderOf(target)))
                RaiseZipError(FZipFileName, unpackFailure(item->RelativePath, errno));
            if (item->IsDir)
                continue;
            const bool existed = QFileInfo::exists(target);
            QFile out(target);
            errno = 0;
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                RaiseZipError(FZipFileName, unpackFailure(item->RelativePath, errno));
            if (!existed)
                createdFiles << target;
            // Counts what it unpacks against the same limit, whatever the entries declared.
            FZip->ReadTo(item->Entry, out, AEntryLimit);
            errno = 0;
            if (!out.flush())
                RaiseZipError(FZipFileName, QStringLiteral("элемент «%1» не удалось распаковать: %2")
                                                .arg(ShortenedName(item->RelativePath),
                                                     FileDeviceWriteFailure(out, errno)));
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

QString ExtractZip(const QString &ZipFileName, const QString &Dir, qint64 ABudget)
{
    QString reason;
    const std::unique_ptr<TZipUnpacker> unpacker = TZipUnpacker::Open(ZipFileName, Dir, ABudget, reason);
    if (!unpacker)
        return reason;
    return unpacker->Extract([](const QString &) { return true; }, TZipUnpacker::AnyEntrySize);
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
    const QByteArray name = QFile::encodeName(AFile.fileName());
    const int handle = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (handle < 0) {
        const int error = errno;
        // A socket cannot be opened at all: it is told by what it is.
        if (error != ENOENT && ::stat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode))
            return FileKindText(status.st_mode);
        return FileReadErrorText(error, AFile.fileName());
    }
    QString refused;
    if (::fstat(handle, &status) != 0)
        refused = FileReadErrorText(errno, AFile.fileName());
    else if (!S_ISREG(status.st_mode))
        refused = FileKindText(status.st_mode);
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

QString FileReadRefusal(const QString &AFileName)
{
    QFile file(AFileName);
    return OpenFileWithin(file, std::numeric_limits<qint64>::max());
}

QString ReadFileWithin(const QString &AFileName, qint64 ALimit, QByteArray &AData)
{
    QFile file(AFileName);
    if (QString refused = OpenFileWithin(file, ALimit); !refused.isEmpty())
        return refused;
    return ReadFileWithin(file, ALimit, AData);
}

QString TryCopyFile(const QString &ASource, const QString &ATarget, bool *ASourceFailed)
{
    if (ASourceFailed != nullptr)
        *ASourceFailed = true;
    QFile source(ASource);
    if (const QString refused = OpenFileWithin(source, std::numeric_limits<qint64>::max());
        !refused.isEmpty())
        return refused;
    bool unread = false;
    const QString failed = TryWriteFileAtomically(ATarget, [&source, &unread](QIODevice &ATarget) {
        // A piece at a time: a drawing or a report may be larger than is worth holding.
        constexpr qint64 Piece = 1 << 20;
        for (QByteArray piece; !(piece = source.read(Piece)).isEmpty();)
            if (ATarget.write(piece) != piece.size())
                return false;
        unread = source.error() != QFileDevice::NoError;
        return !unread;
    });
    if (ASourceFailed != nullptr)
        *ASourceFailed = unread;
    return unread ? QStringLiteral("файл не удалось прочитать") : failed;
}

QString InFolderFailureText(const QString &AWhat, const QString &AFolder, const QString &AReason)
{
    const QString folder = QDir::toNativeSeparators(ShortenedName(QDir::cleanPath(AFolder)));
    if (AReason.contains(folder))
        return AWhat + QStringLiteral(": ") + AReason;
    return QStringLiteral("%1 %2: %3").arg(AWhat, folder, AReason);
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
