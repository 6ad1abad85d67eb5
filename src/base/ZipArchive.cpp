#include "base/ZipArchive.h"

#include "base/AtomicFile.h"
#include "base/FileUtils.h"
#include "base/u_Errors.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

QString ZipDamagedText()
{
    return QStringLiteral("ZIP-архив повреждён");
}

QString ZipArchiveMessage(const QString &AFileName, const QString &AReason)
{
    return QStringLiteral("Ошибка архива %1: %2")
        .arg(QDir::toNativeSeparators(ShortenedName(AFileName)), AReason);
}

// Why libzip could not open the file; its own texts are English. Once the file is open, what
// libzip calls a missing entry or a place it cannot seek to is a damaged directory (a 64-bit
// entry without its extra field, an offset past the end).
QString ZipOpenFailureText(const QString &AFileName, int AError)
{
    switch (AError) {
    case ZIP_ER_NOENT:
        if (QFileInfo::exists(AFileName))
            return ZipDamagedText();
        return FileReadErrorText(ENOENT, AFileName);
    case ZIP_ER_SEEK:
        return ZipDamagedText();
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
        return QStringLiteral("файл не удалось прочитать");
    case ZIP_ER_MEMORY:
        return QStringLiteral("недостаточно памяти");
    case ZIP_ER_NOZIP: {
        // An archive cut short has no directory at its end, but still its first header.
        QFile file(AFileName);
        if (file.open(QIODevice::ReadOnly) && file.read(2) == "PK")
            return ZipDamagedText();
        return QStringLiteral("файл не является ZIP-архивом");
    }
    default:
        return ZipDamagedText();
    }
}

int ZipOpenFlags(TZipArchive::TMode AMode)
{
    switch (AMode) {
    case TZipArchive::TMode::Read:
        return ZIP_RDONLY;
    case TZipArchive::TMode::Create:
        return ZIP_CREATE | ZIP_TRUNCATE;
    case TZipArchive::TMode::Update:
        return 0;
    }
    return ZIP_RDONLY;
}

quint64 LittleEndian(const QByteArray &AData, qsizetype AAt, int ABytes)
{
    quint64 value = 0;
    for (int i = ABytes - 1; i >= 0; --i)
        value = value << 8 | quint8(AData[AAt + i]);
    return value;
}

QString TooManyEntriesText()
{
    return QStringLiteral("в архиве больше %1 элементов").arg(MaxZipEntries);
}

// One end record of the directory as libzip reads it: where the directory lies and how many entries
// it declares; the 64-bit record's figures where a locator points at one.
struct TZipDirectoryEnd {
    qint64 At = 0; // where the end record lies in the file
    quint64 Entries = 0;
    quint64 Offset = 0;
    quint64 Size = 0;
    bool Zip64 = false;
};

TZipDirectoryEnd ReadDirectoryEnd(QFile &AFile, const QByteArray &ATail, qsizetype AAt, qint64 ATailAt)
{
    TZipDirectoryEnd end;
    end.At = ATailAt + AAt;
    end.Entries = LittleEndian(ATail, AAt + 10, 2);
    end.Size = LittleEndian(ATail, AAt + 12, 4);
    end.Offset = LittleEndian(ATail, AAt + 16, 4);
    // The 64-bit locator right before the record points at the 64-bit record.
    if (AAt < 20 || LittleEndian(ATail, AAt - 20, 4) != 0x07064b50)
        return end;
    const quint64 offset = LittleEndian(ATail, AAt - 20 + 8, 8);
    if (offset > quint64(AFile.size()) || !AFile.seek(qint64(offset)))
        return end;
    const QByteArray record = AFile.read(56);
    if (record.size() != 56 || LittleEndian(record, 0, 4) != 0x06064b50)
        return end;
    end.Entries = std::max(end.Entries, LittleEndian(record, 32, 8));
    end.Size = LittleEndian(record, 40, 8);
    end.Offset = LittleEndian(record, 48, 8);
    end.Zip64 = true;
    return end;
}

// Why the entries of the directory AEnd points at must not be read: more of them than an archive
// may hold, names longer together than it may have, a directory larger than it may be, or an
// entry that runs past the directory's end (libzip would go on reading entries behind it, as many
// as follow one another). Empty when libzip may read them, or when it would refuse the directory
// before reading an entry (a spurious end record in an entry's data points at no entry). Only the
// entries' fixed fields are read. AWalked counts the bytes of entries walked in all directories.
QString DirectoryEntriesRefusal(QFile &AFile, const TZipDirectoryEnd &AEnd, qint64 &AWalked)
{
    if (AEnd.Entries > MaxZipEntries)
        return TooManyEntriesText();
    // libzip refuses a directory that does not end before its end record, unread.
    if (AEnd.Offset > quint64(AEnd.At) || AEnd.Size > quint64(AEnd.At) - AEnd.Offset)
        return QString();
    constexpr qint64 HeaderBytes = 46;
    const qint64 size = qint64(AEnd.Size);
    qint64 at = 0;
    quint64 entries = 0;
    qint64 names = 0;
    while (at < size) {
        if (size - at < HeaderBytes)
            return ZipDamagedText();
        if (!AFile.seek(qint64(AEnd.Offset) + at))
            return QString();
        const QByteArray header = AFile.read(HeaderBytes);
        if (header.size() != HeaderBytes || LittleEndian(header, 0, 4) != 0x02014b50)
            return QString(); // no entry: libzip stops here and refuses the directory
        const qint64 name = qint64(LittleEndian(header, 28, 2));
        const qint64 entry =
            HeaderBytes + name + qint64(LittleEndian(header, 30, 2)) + qint64(LittleEndian(header, 32, 2));
        if (++entries > MaxZipEntries)
            return TooManyEntriesText();
        if ((names += name) > MaxZipNameBytes)
            return QStringLiteral("имена элементов архива вместе длиннее допустимых %1 МБ")
                .arg(MaxZipNameBytes >> 20);
        if (entry > size - at)
            return ZipDamagedText();
        if ((at += entry) > MaxZipDirectoryBytes)
            return QStringLiteral("список элементов архива больше допустимых %1 МБ")
                .arg(MaxZipDirectoryBytes >> 20);
        // libzip reads every end record in the tail: many that point at large directories would
        // have them read again and again.
        if ((AWalked += entry) > 2 * MaxZipDirectoryBytes)
            return ZipDamagedText();
    }
    return QString();
}

// Why libzip must not read the archive's directory, read from the file before libzip reads it (it
// keeps the names, extra fields and comments of every entry as long as the archive is open): what
// any end-of-directory record in the file's tail declares (libzip makes room for as many entries
// as one declares, and the 64-bit record may declare billions in a small file), and what the
// entries of each directory hold (AEnd). Empty when it may.
QString ZipDirectoryRefusal(QFile &AFile)
{
    const qint64 size = AFile.size();
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535 + 20);
    if (!AFile.seek(size - tailSize))
        return QString();
    const QByteArray tail = AFile.read(tailSize);
    const qint64 tailAt = size - tail.size();
    qint64 walked = 0;
    QString refused;
    for (qsizetype at = 0; at + 22 <= tail.size() && refused.isEmpty(); ++at)
        if (tail[at] == 'P' && tail[at + 1] == 'K' && tail[at + 2] == 5 && tail[at + 3] == 6)
            refused = DirectoryEntriesRefusal(AFile, ReadDirectoryEnd(AFile, tail, at, tailAt), walked);
    AFile.seek(0);
    return refused;
}

QString ZipEntryName(const QString &AName)
{
    return QStringLiteral("«%1»").arg(ShortenedName(AName));
}

// Two entries that unpack to one path make an archive invalid: readers would take one and writers
// keep the other (libzip finds the first, unpacking keeps the last), so what was checked would not
// be what is used. Such an archive is discarded and null returned.
zip_t *RefuseTwins(zip_t *AZip, QString &AReason)
{
    if (!AZip)
        return nullptr;
    const zip_int64_t count = zip_get_num_entries(AZip, 0);
    // Path: the first entry's index; its name is looked up again only for a twin, so that the names
    // are not held once more.
    QHash<QString, zip_uint64_t> names;
    names.reserve(qsizetype(std::clamp<zip_int64_t>(count, 0, zip_int64_t(MaxZipEntries))));
    for (zip_uint64_t i = 0; count > 0 && i < zip_uint64_t(count); ++i) {
        const char *raw = zip_get_name(AZip, i, ZIP_FL_ENC_GUESS);
        if (!raw)
            continue; // a damaged name is reported by whoever reads it
        const QString name = QString::fromUtf8(raw);
        QString path = ZipEntryPath(name);
        if (path.isEmpty())
            continue; // the folder itself: nothing is unpacked for it
        const auto it = names.constFind(path);
        if (it == names.constEnd()) {
            names.insert(std::move(path), i);
            continue;
        }
        const QString first = QString::fromUtf8(zip_get_name(AZip, *it, ZIP_FL_ENC_GUESS));
        AReason = first == name ? QStringLiteral("в архиве два элемента с именем %1").arg(ZipEntryName(name))
                                : QStringLiteral("в архиве два элемента с одним путём «%1»: %2 и %3")
                                      .arg(ShortenedName(path), ZipEntryName(first), ZipEntryName(name));
        zip_discard(AZip);
        return nullptr;
    }
    return AZip;
}

// An archive to read, through AFile (its name set to what opens it): a handle known to be a regular
// file, as a pipe would hold the open forever. AFileName names it.
zip_t *ZipOpenRead(QFile &AFile, const QString &AFileName, QString &AReason)
{
    if (const QString refused = OpenFileWithin(AFile, std::numeric_limits<qint64>::max());
        !refused.isEmpty()) {
        AReason = refused;
        return nullptr;
    }
    if (const QString refused = ZipDirectoryRefusal(AFile); !refused.isEmpty()) {
        AReason = refused;
        return nullptr;
    }
    const int handle = ::dup(AFile.handle());
    if (handle < 0) {
        AReason = QStringLiteral("файл не удалось открыть");
        return nullptr;
    }
    int error = 0;
    zip_t *zip = zip_fdopen(handle, 0, &error);
    if (!zip) {
        ::close(handle);
        AReason = ZipOpenFailureText(AFileName, error);
    }
    return RefuseTwins(zip, AReason);
}

zip_t *ZipOpenHandle(const QString &AFileName, TZipArchive::TMode AMode, QString &AReason)
{
    int error = 0;
    if (AMode == TZipArchive::TMode::Read) {
        QFile file(AFileName);
        return ZipOpenRead(file, AFileName, AReason);
    }
    // Written where an open of the name reads, so that links stay links (as every save does).
    QString target;
    if (const QString refused = ResolveSaveFile(AFileName, target); !refused.isEmpty()) {
        AReason = refused;
        return nullptr;
    }
    if (AMode == TZipArchive::TMode::Update) {
        QFile file(target);
        if (file.open(QIODevice::ReadOnly))
            if (const QString refused = ZipDirectoryRefusal(file); !refused.isEmpty()) {
                AReason = refused;
                return nullptr;
            }
    }
    errno = 0;
    zip_t *zip = zip_open(QFile::encodeName(target).constData(), ZipOpenFlags(AMode), &error);
    if (!zip) {
        const int system = errno;
        // A new archive is not read: what stops it is the system's reason for its place.
        AReason = AMode == TZipArchive::TMode::Create && system != 0
                      ? FileWriteErrorText(system, QFileInfo(target).absolutePath())
                      : ZipOpenFailureText(AFileName, error);
    }
    return RefuseTwins(zip, AReason);
}

} // namespace

QString ZipCloseFailureText(zip_t *AZip, const QString &AFileName)
{
    const zip_error_t *error = zip_get_error(AZip);
    const int code = zip_error_code_zip(error);
    const int system = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
    // The system's reason wherever it gave one writing: a full disk shows as a failed seek too.
    if (system != 0 &&
        (code == ZIP_ER_TMPOPEN || code == ZIP_ER_WRITE || code == ZIP_ER_RENAME || code == ZIP_ER_CLOSE ||
         code == ZIP_ER_REMOVE || code == ZIP_ER_SEEK || code == ZIP_ER_OPEN))
        return FileWriteErrorText(system, QFileInfo(AFileName).absolutePath());
    switch (code) {
    case ZIP_ER_TMPOPEN:
        return QStringLiteral("не удалось создать временный файл в папке архива");
    case ZIP_ER_RENAME:
        return QStringLiteral("не удалось заменить старый файл новым");
    case ZIP_ER_MEMORY:
        return QStringLiteral("недостаточно памяти");
    case ZIP_ER_WRITE:
        return QStringLiteral("ошибка записи");
    case ZIP_ER_READ:
    case ZIP_ER_CRC:
    case ZIP_ER_INCONS:
        return ZipDamagedText();
    default:
        if (system != 0)
            return FileWriteErrorText(system, QFileInfo(AFileName).absolutePath());
        return QStringLiteral("архив не удалось записать");
    }
}

QString ZipEntryPath(const QString &AName)
{
    QString path;
    path.reserve(AName.size());
    for (const QStringView part : QStringView(AName).split(QLatin1Char('/'))) {
        for (const QStringView piece : part.split(QLatin1Char('\\'))) {
            if (piece.isEmpty() || piece == QLatin1String("."))
                continue;
            if (!path.isEmpty())
                path += QLatin1Char('/');
            path += piece;
        }
    }
    return path;
}

QString ZipEntryTooLargeText(const QString &AName, qint64 ASize, qint64 ALimit)
{
    constexpr qint64 MiB = qint64(1) << 20;
    const QString name = ShortenedName(AName);
    if (ASize < 0)
        return QStringLiteral("элемент «%1» больше допустимых %2 МБ").arg(name).arg(ALimit / MiB);
    // Rounded up, so that an entry just over the limit never reads as the limit itself.
    return QStringLiteral("элемент «%1» размером %2 МБ больше допустимых %3 МБ")
        .arg(name)
        .arg((ASize + MiB - 1) / MiB)
        .arg(ALimit / MiB);
}

TZipArchive::TZipArchive(const QString &AFileName, TMode AMode, zip *AZip)
    : FFileName(AFileName), FMode(AMode), FZip(AZip),
      FLimit(UnzipSizeLimit(AMode == TMode::Create ? 0 : QFileInfo(AFileName).size()))
{
}

TZipArchive::TZipArchive(const QString &AFileName, TMode AMode) : TZipArchive(AFileName, AMode, nullptr)
{
    QString reason;
    FZip = ZipOpenHandle(AFileName, AMode, reason);
    if (!FZip)
        Raise(reason);
}

TZipArchive::~TZipArchive()
{
    if (FZip)
        zip_discard(FZip);
}

std::unique_ptr<TZipArchive> TZipArchive::TryOpen(const QString &AFileName, TMode AMode, QString &AReason)
{
    AReason.clear();
    zip_t *zip = ZipOpenHandle(AFileName, AMode, AReason);
    if (!zip)
        return nullptr;
    return std::unique_ptr<TZipArchive>(new TZipArchive(AFileName, AMode, zip));
}

std::unique_ptr<TZipArchive> TZipArchive::TryOpenHeld(int AHandle, const QString &AFileName, QString &AReason)
{
    AReason.clear();
    struct stat held {};
    if (AHandle < 0 || ::fstat(AHandle, &held) != 0) {
        AReason = QStringLiteral("файл не удалось прочитать");
        return nullptr;
    }
    // Opened anew through the system's name of the descriptor: a reading position of its own, so
    // that readers on two threads never move each other's.
    QFile file(QStringLiteral("/proc/self/fd/%1").arg(AHandle));
    zip_t *zip = ZipOpenRead(file, AFileName, AReason);
    if (!zip)
        return nullptr;
    std::unique_ptr<TZipArchive> archive(new TZipArchive(AFileName, TMode::Read, zip));
    archive->FLimit = UnzipSizeLimit(qint64(held.st_size));
    return archive;
}

void TZipArchive::Raise(const QString &AReason) const
{
    throw EQvFileError(ZipArchiveMessage(FFileName, AReason), AReason);
}

std::vector<TZipEntry> TZipArchive::Entries() const
{
    QV_ASSERT(FZip, "Архив закрыт");
    const zip_int64_t count = zip_get_num_entries(FZip, 0);
    if (count < 0)
        Raise(ZipDamagedText());
    std::vector<TZipEntry> entries;
    entries.reserve(size_t(count));
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        const char *raw = zip_get_name(FZip, i, ZIP_FL_ENC_GUESS);
        if (!raw)
            Raise(ZipDamagedText());
        TZipEntry entry;
        entry.Name = QString::fromUtf8(raw);
        entry.Index = qint64(i);
        entry.IsDir = entry.Name.endsWith(QLatin1Char('/'));
        zip_stat_t stat;
        const auto clamped = [](zip_uint64_t ASize) {
            return qint64(std::min<zip_uint64_t>(ASize, zip_uint64_t(std::numeric_limits<qint64>::max())));
        };
        if (zip_stat_index(FZip, i, 0, &stat) == 0) {
            if ((stat.valid & ZIP_STAT_SIZE) != 0)
                entry.Size = clamped(stat.size);
            if ((stat.valid & ZIP_STAT_COMP_SIZE) != 0)
                entry.StoredSize = clamped(stat.comp_size);
            if ((stat.valid & ZIP_STAT_CRC) != 0)
                entry.Crc = qint64(stat.crc);
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(FZip, i, 0, &opsys, &attributes) == 0)
            entry.IsLink = opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
        entries.push_back(entry);
    }
    return entries;
}

qint64 TZipArchive::IndexOf(const QString &AName) const
{
    QV_ASSERT(FZip, "Архив закрыт");
    return qint64(zip_name_locate(FZip, AName.toUtf8().constData(), ZIP_FL_ENC_GUESS));
}

bool TZipArchive::Contains(const QString &AName) const
{
    return IndexOf(AName) >= 0;
}

namespace {

QString EntryDamagedText(const QString &AName)
{
    return QStringLiteral("элемент %1 не читается, архив повреждён").arg(ZipEntryName(AName));
}

// The size the entry declares unpacked, -1 when it declares none.
qint64 DeclaredSize(zip_t *AZip, qint64 AIndex)
{
    zip_stat_t stat;
    if (zip_stat_index(AZip, zip_uint64_t(AIndex), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        return -1;
    return qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(std::numeric_limits<qint64>::max())));
}

// Why the unpacked data, AGot bytes of it when the last read answered ALast, is not what the entry
// declares: libzip compares the check sum at the end, not the size.
QString EntryEndFailure(const QString &AName, zip_int64_t ALast, qint64 AGot, qint64 ADeclared)
{
    if (ALast < 0)
        return EntryDamagedText(AName);
    if (ADeclared >= 0 && AGot != ADeclared)
        return QStringLiteral("элемент %1 повреждён: в нём %2 байт вместо заявленных %3")
            .arg(ZipEntryName(AName))
            .arg(AGot)
            .arg(ADeclared);
    return QString();
}

} // namespace

QString TZipArchive::Stream(qint64 AIndex, const QString &AName, QIODevice *ADevice, QByteArray *AData,
                            qint64 AEntryLimit) const
{
    if (AIndex < 0)
        return QStringLiteral("в архиве нет элемента %1").arg(ZipEntryName(AName));
    zip_file_t *in = zip_fopen_index(FZip, zip_uint64_t(AIndex), 0);
    if (!in)
        return EntryDamagedText(AName);
    const qint64 declared = DeclaredSize(FZip, AIndex);
    // Room for what the entry declares, when the limits allow that much: growing the bytes piece by
    // piece would take twice their size at the end.
    if (AData && declared >= 0 && declared <= std::max<qint64>(0, FLimit - FUnpacked) &&
        (AEntryLimit < 0 || declared <= AEntryLimit))
        AData->reserve(qsizetype(declared));
    char buffer[64 * 1024];
    zip_int64_t got = 0;
    qint64 entryBytes = 0;
    QString failure;
    while ((got = zip_fread(in, buffer, sizeof buffer)) > 0) {
        // The sizes an entry declares may lie; the bytes unpacked count.
        FUnpacked += got;
        entryBytes += got;
        if (FUnpacked > FLimit) {
            failure = QStringLiteral("распакованные файлы больше допустимых %1 МБ").arg(FLimit >> 20);
            break;
        }
        if (AEntryLimit >= 0 && entryBytes > AEntryLimit) {
            failure = ZipEntryTooLargeText(AName, -1, AEntryLimit);
            break;
        }
        if (AData) {
            AData->append(buffer, qsizetype(got));
            continue;
        }
        errno = 0;
        if (ADevice->write(buffer, got) != got) {
            // The entry is named, not the file it was unpacked into (a temporary one), with the
            // system's reason.
            const int code = errno;
            const auto *file = qobject_cast<const QFileDevice *>(ADevice);
            failure = QStringLiteral("элемент %1 не удалось распаковать").arg(ZipEntryName(AName));
            if (file)
                failure += QStringLiteral(": ") + FileDeviceWriteFailure(*file, code);
            break;
        }
    }
    zip_fclose(in);
    if (failure.isEmpty())
        failure = EntryEndFailure(AName, got, entryBytes, declared);
    return failure;
}

QString TZipArchive::Check(const TZipEntry &AEntry) const
{
    QV_ASSERT(FZip, "Архив закрыт");
    if (AEntry.Index < 0)
        return QStringLiteral("в архиве нет элемента %1").arg(ZipEntryName(AEntry.Name));
    zip_file_t *in = zip_fopen_index(FZip, zip_uint64_t(AEntry.Index), 0);
    if (!in)
        return EntryDamagedText(AEntry.Name);
    const qint64 declared = DeclaredSize(FZip, AEntry.Index);
    char buffer[64 * 1024];
    zip_int64_t got = 0;
    qint64 entryBytes = 0;
    // libzip compares the check sum when the data ends.
    while ((got = zip_fread(in, buffer, sizeof buffer)) > 0) {
        entryBytes += got;
        if (declared >= 0 && entryBytes > declared)
            break; // more than it declares: no need to see how much more
    }
    zip_fclose(in);
    if (got > 0)
        return QStringLiteral("элемент %1 повреждён: в нём больше заявленных %2 байт")
            .arg(ZipEntryName(AEntry.Name))
            .arg(declared);
    return EntryEndFailure(AEntry.Name, got, entryBytes, declared);
}

QByteArray TZipArchive::Read(const QString &AName) const
{
    QByteArray data;
    if (const QString failure = Stream(IndexOf(AName), AName, nullptr, &data); !failure.isEmpty())
        Raise(failure);
    return data;
}

QByteArray TZipArchive::Read(const TZipEntry &AEntry, qint64 AEntryLimit) const
{
    QByteArray data;
    if (const QString failure = TryRead(AEntry, AEntryLimit, data); !failure.isEmpty())
        Raise(failure);
    return data;
}

QString TZipArchive::TryRead(const TZipEntry &AEntry, qint64 AEntryLimit, QByteArray &AData) const
{
    QByteArray data;
    QString failure = Stream(AEntry.Index, AEntry.Name, nullptr, &data, AEntryLimit);
    if (failure.isEmpty())
        AData = std::move(data);
    return failure;
}

void TZipArchive::ReadTo(const TZipEntry &AEntry, QIODevice &ADevice, qint64 AEntryLimit) const
{
    if (const QString failure = Stream(AEntry.Index, AEntry.Name, &ADevice, nullptr, AEntryLimit);
        !failure.isEmpty())
        Raise(failure);
}

void TZipArchive::AddSource(const QString &AName, zip_source_t *ASource, int ALevel)
{
    QV_ASSERT(FZip, "Архив закрыт");
    QV_ASSERT(FMode != TMode::Read, "Архив открыт только для чтения");
    QV_ASSERT(ALevel >= 0 && ALevel <= 9, "Неверная степень сжатия");
    zip_int64_t index = -1;
    if (ASource && (index = zip_file_add(FZip, AName.toUtf8().constData(), ASource,
                                         ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)) >= 0) {
        if (ALevel == 0 ||
            zip_set_file_compression(FZip, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(ALevel)) == 0)
            return;
        Raise(QStringLiteral("не удалось задать сжатие элемента «%1»").arg(ShortenedName(AName)));
    }
    if (ASource)
        zip_source_free(ASource);
    Raise(QStringLiteral("не удалось добавить элемент «%1»").arg(ShortenedName(AName)));
}

void TZipArchive::Write(const QString &AName, const QByteArray &AData, int ALevel)
{
    QV_ASSERT(FZip, "Архив закрыт");
    QV_ASSERT(FMode != TMode::Read, "Архив открыт только для чтения");
    const QByteArray &kept = FPending.emplace_back(AData);
    AddSource(AName, zip_source_buffer(FZip, kept.constData(), zip_uint64_t(kept.size()), 0), ALevel);
}

void TZipArchive::WriteFile(const QString &AName, const QString &AFileName, int ALevel)
{
    QV_ASSERT(FZip, "Архив закрыт");
    QV_ASSERT(FMode != TMode::Read, "Архив открыт только для чтения");
    AddSource(AName, zip_source_file(FZip, QFile::encodeName(AFileName).constData(), 0, -1), ALevel);
}

zip_source_t *TZipArchive::StoredSource(zip_t *ATarget, const TZipEntry &AEntry) const
{
    QV_ASSERT(FZip && ATarget, "Архив закрыт");
    if (AEntry.Index < 0)
        return nullptr;
    // Start and length 0: the data as stored, with its method, size and check sum.
    return zip_source_zip(ATarget, FZip, zip_uint64_t(AEntry.Index), 0, 0, 0);
}

void TZipArchive::Copy(const QString &AName, const TZipArchive &ASource, const TZipEntry &AEntry)
{
    QV_ASSERT(FZip && ASource.FZip, "Архив закрыт");
    QV_ASSERT(FMode != TMode::Read, "Архив открыт только для чтения");
    zip_source_t *source = ASource.StoredSource(FZip, AEntry);
    if (!source)
        Raise(
            QStringLiteral("элемент «%1» архива %2 не удалось скопировать")
                .arg(ShortenedName(AEntry.Name), QDir::toNativeSeparators(ShortenedName(ASource.FFileName))));
    if (zip_file_add(FZip, AName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        Raise(QStringLiteral("не удалось добавить элемент «%1»").arg(ShortenedName(AName)));
    }
}

void TZipArchive::Commit()
{
    QV_ASSERT(FZip, "Архив закрыт");
    if (FMode == TMode::Read) {
        zip_discard(FZip);
        FZip = nullptr;
        return;
    }
    // libzip writes no file at all for an archive without entries: the end record alone is one.
    if (zip_get_num_entries(FZip, 0) == 0) {
        zip_discard(FZip);
        FZip = nullptr;
        FPending.clear();
        const QString reason =
            TryWriteFileAtomically(FFileName, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        if (!reason.isEmpty())
            Raise(reason);
        return;
    }
    // zip_close writes a temporary file beside the archive and renames it, so a failure keeps the
    // old file.
    if (zip_close(FZip) != 0)
        Raise(ZipCloseFailureText(FZip, FFileName)); // the destructor discards it
    FZip = nullptr;
    FPending.clear();
}
