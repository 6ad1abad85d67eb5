#include "project/u_PackageParts.h"

#include "base/FileUtils.h"
#include "base/ZipArchive.h"
#include "base/u_Errors.h"
#include "project/u_FireModelFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::shared_ptr<TPackageFile> TPackageFile::Open(const QString &AFileName, QString &AReason,
                                                 const QString &AShownName)
{
    AReason.clear();
    // Never waits on a pipe or a device: what is no regular file is refused by the reader.
    const int handle =
        ::open(QFile::encodeName(AFileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // The reasons in the readers' words: the system's, or what the name is instead of a file.
    if (handle < 0) {
        const int error = errno;
        AReason = FileReadRefusal(AFileName);
        if (AReason.isEmpty())
            AReason = FileReadErrorText(error, AFileName);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(handle);
        AReason = FileReadRefusal(AFileName);
        if (AReason.isEmpty())
            AReason = FileReadErrorText(EIO, AFileName);
        return nullptr;
    }
    return std::shared_ptr<TPackageFile>(
        new TPackageFile(AShownName.isEmpty() ? AFileName : AShownName, handle));
}

TPackageFile::~TPackageFile()
{
    ::close(FHandle);
}

std::unique_ptr<TZipArchive> TPackageFile::Reader(QString &AReason) const
{
    return TZipArchive::TryOpenHeld(FHandle, FFileName, AReason);
}

bool IsRunTemporaryFile(const QString &APath)
{
    return APath.endsWith(QLatin1String(".part"));
}

TPackageParts::TPackageParts(QString ATempDir) : FTempDir(std::move(ATempDir)) {}

TPackageParts::~TPackageParts() = default;

void TPackageParts::Attach(std::shared_ptr<TPackageFile> APackage, std::unique_ptr<TZipUnpacker> AUnpacker,
                           const QString &AExcept)
{
    FParts.clear();
    FPackage = std::move(APackage);
    FUnpacker = std::move(AUnpacker);
    if (!FUnpacker)
        return;
    for (const QString &path : FUnpacker->Files())
        if (path != AExcept && !IsRunTemporaryFile(path))
            FParts.emplace(path, TPart{});
}

void TPackageParts::Clear()
{
    FParts.clear();
    FUnpacker.reset();
    FPackage.reset();
}

void TPackageParts::Unpacked(const QString &APath)
{
    const auto it = FParts.find(APath);
    if (it == FParts.end() || it->second.State != TState::Packed)
        return;
    const TFileStamp stamp = FileStampOf(FTempDir + APath, false);
    if (!stamp.Regular)
        return; // nothing came of it: still only in the package
    it->second.State = TState::Unpacked;
    it->second.Stamp = stamp;
}

void TPackageParts::LeftPackedAs(const QString &AEntry, const QString &APath)
{
    const auto it = FParts.find(AEntry);
    if (AEntry == APath || it == FParts.end() || it->second.State != TState::Packed)
        return;
    TPart part = it->second;
    FParts.erase(it);
    part.Entry = AEntry;
    FParts.insert_or_assign(APath, std::move(part));
}

QString TPackageParts::Fetch(const QString &APath, qint64 AEntryLimit)
{
    if (QFileInfo::exists(FTempDir + APath))
        return QString();
    const auto it = FParts.find(APath);
    if (!FUnpacker || it == FParts.end() || it->second.State != TState::Packed)
        return QString();
    const QString entry = it->second.Entry.isEmpty() ? APath : it->second.Entry;
    QString refused;
    try {
        refused =
            FUnpacker->Extract([&entry](const QString &AEntry) { return AEntry == entry; }, AEntryLimit);
    } catch (const EQvAssertion &) {
        throw;
    } catch (const EQvFileError &e) {
        return e.Reason(); // the caller names the project's file
    } catch (const EQvError &e) {
        return e.message();
    }
    if (!refused.isEmpty())
        return refused;
    if (entry != APath) {
        QDir().mkpath(QFileInfo(FTempDir + APath).path());
        QFile::rename(FTempDir + entry, FTempDir + APath);
    }
    Unpacked(APath);
    return QString();
}

bool TPackageParts::Has(const QString &APath) const
{
    if (QFileInfo::exists(FTempDir + APath))
        return true;
    const auto it = FParts.find(APath);
    return FPackage && it != FParts.end() && it->second.State == TState::Packed;
}

void TPackageParts::Drop(const QString &APath)
{
    QFile::remove(FTempDir + APath);
    if (const auto it = FParts.find(APath); it != FParts.end())
        it->second.State = TState::Dropped;
}

bool TPackageParts::Take(const QString &APath, const QString &ASnapshots, TSavedPart &APart) const
{
    const QString file = FTempDir + APath;
    const TFileStamp stamp = FileStampOf(file, false);
    const auto it = FParts.find(APath);
    const bool known = FPackage && it != FParts.end();
    APart = TSavedPart{APath, QString(), QString(), stamp};
    if (!stamp.Regular) {
        if (!known || it->second.State != TState::Packed)
            return false;
        APart.Entry = it->second.Entry.isEmpty() ? APath : it->second.Entry;
        return true;
    }
    if (known && it->second.State == TState::Unpacked && it->second.Stamp.SameAs(stamp)) {
        APart.Entry = APath;
        return true;
    }
    // A second name of the file costs nothing, whatever its size: the writers of the project's
    // files put a new file in place by a rename, so this one stays as it is now.
    const QString snapshot = WithDelimiter(ASnapshots) + APath;
    const QString folder = snapshot.left(snapshot.lastIndexOf(QLatin1Char('/')));
    QDir().mkpath(folder);
    QFile::remove(snapshot);
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(snapshot).constData()) != 0) {
        // The part is named by its place in the project, the copy by the program's folder: both
        // files are the program's own.
        if (const QString failed = TryCopyFile(file, snapshot); !failed.isEmpty())
            throw EQvError(InFolderFailureText(QStringLiteral("Файл «%1» проекта не скопирован во временную "
                                                              "папку программы")
                                                   .arg(ShortenedName(APath)),
                                               ASnapshots, failed) +
                           QLatin1Char('.'));
    }
    APart.File = snapshot;
    return true;
}

QStringList TPackageParts::PackedBelow(const QString &AFolder) const
{
    QStringList paths;
    if (!FPackage)
        return paths;
    for (auto it = FParts.lower_bound(AFolder); it != FParts.end() && it->first.startsWith(AFolder); ++it)
        if (it->second.State == TState::Packed && !QFileInfo::exists(FTempDir + it->first))
            paths << it->first;
    return paths;
}

void TPackageParts::Saved(std::shared_ptr<TPackageFile> APackage, const std::vector<TSavedPart> &AParts)
{
    QString refused;
    std::unique_ptr<TZipArchive> reader = APackage ? APackage->Reader(refused) : nullptr;
    std::unique_ptr<TZipUnpacker> unpacker =
        reader ? TZipUnpacker::Open(std::move(reader), FTempDir, MaxPackageUnpackedBytes, refused) : nullptr;
    // The package written cannot be read again: the one held stays, and what its parts say of it
    // is still so.
    if (!unpacker)
        return;
    std::map<QString, TPart> parts;
    for (const TSavedPart &part : AParts) {
        TPart next;
        if (!part.Entry.isEmpty()) {
            // Taken over as stored: as it is now (unpacked or dropped since the save began),
            // under its own name in the new package.
            if (const auto it = FParts.find(part.Name); it != FParts.end())
                next = it->second;
            next.Entry.clear();
        } else {
            next.State = TState::Unpacked;
            next.Stamp = part.Stamp;
        }
        parts.emplace(part.Name, next);
    }
    FPackage = std::move(APackage);
    FUnpacker = std::move(unpacker);
    FParts = std::move(parts);
}
