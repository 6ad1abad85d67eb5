#include "base/AtomicFile.h"

#include "base/FileUtils.h"
#include "base/u_Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

TAtomicFile::TAtomicFile(const QString &AFileName)
    : FFileName(AFileName), FFile(std::make_unique<QSaveFile>(AFileName))
{
}

TAtomicFile::~TAtomicFile() = default;

bool TAtomicFile::Open()
{
    FFailed = TStep::None;
    FTargetFailure.clear();
    // The file an open of the name reads; the temporary file goes beside it, so the links stay.
    QString file;
    FTargetFailure = ResolveSaveFile(FFileName, file);
    if (!FTargetFailure.isEmpty()) {
        FFailed = TStep::Target;
        return false;
    }
    FFile->setFileName(file);
    errno = 0;
    if (FFile->open(QIODevice::WriteOnly))
        return true;
    // The system's own reason: a read-only disk, a folder without permission, a full disk.
    FSystemError = errno;
    FFailed = TStep::Open;
    return false;
}

QIODevice &TAtomicFile::Device()
{
    return *FFile;
}

bool TAtomicFile::Commit()
{
    // A write that failed on the way leaves QSaveFile refusing the commit, so nothing partial lands.
    // Its system code (a full disk, a file grown past what is allowed) is the last one still.
    int failedWrite = FFile->error() != QFileDevice::NoError ? errno : 0;
    // What the device still holds is written here: Qt's commit takes a failure to write it for
    // success (its own flush sets no write error), and an empty file would take the old one's place.
    if (FFile->isOpen() && FFile->error() == QFileDevice::NoError) {
        errno = 0;
        if (!FFile->flush()) {
            failedWrite = errno;
            FFile->cancelWriting();
        }
    }
    errno = 0;
    if (FFile->isOpen() && FFile->commit())
        return true;
    // Else the commit's own write of what it still held met the refusal.
    FSystemError = errno != 0 ? errno : failedWrite;
    if (FFailed == TStep::None)
        FFailed = FFile->error() == QFileDevice::RenameError ? TStep::Commit : TStep::Write;
    if (FFile->isOpen())
        FFile->cancelWriting();
    return false;
}

void TAtomicFile::Discard()
{
    if (FFile->isOpen()) {
        FFile->cancelWriting();
        FFile->commit(); // closes the device; a cancelled write removes the temporary file
    }
}

QString TAtomicFile::Failure() const
{
    const QFileInfo file(FFile->fileName());
    const QFileInfo folder(file.absolutePath());
    switch (FFailed) {
    case TStep::None:
        return QString();
    case TStep::Target:
        return FTargetFailure;
    case TStep::Open:
        // A read-only disk is said as such: its files and folders are no less writable by mode.
        if (FSystemError == EROFS || FSystemError == ENOSPC || FSystemError == EDQUOT)
            return FileWriteErrorText(FSystemError, folder.filePath());
        if (!folder.exists())
            return FileWriteErrorText(ENOENT, folder.filePath());
        if (!folder.isDir())
            return FileWriteErrorText(ENOTDIR, folder.filePath());
        if (file.isDir())
            return FileWriteErrorText(EISDIR, folder.filePath());
        if (file.exists() && !file.isWritable())
            return QStringLiteral("файл защищён от записи");
        // A folder that is there but takes no new file (a system's own) answers "no such file".
        return FileWriteErrorText(FSystemError != 0 && FSystemError != ENOENT ? FSystemError : EACCES,
                                  folder.filePath());
    case TStep::Write:
        if (FSystemError == ENOSPC || FSystemError == EDQUOT || FSystemError == EFBIG || FSystemError == EIO)
            return FileWriteErrorText(FSystemError, folder.filePath());
        if (FFile->error() == QFileDevice::ResourceError)
            return FileWriteErrorText(ENOSPC, folder.filePath());
        return QStringLiteral("данные записаны не полностью");
    case TStep::Commit:
        if (FSystemError != 0)
            return FileWriteErrorText(FSystemError, folder.filePath());
        return QStringLiteral("не удалось заменить старый файл новым");
    }
    return QString();
}

QString TAtomicFile::Message(const QString &AMessage) const
{
    const QString name = QDir::toNativeSeparators(FFileName);
    if (AMessage.isEmpty())
        return QStringLiteral("Не удалось записать файл \"%1\": %2").arg(name, Failure());
    if (AMessage.contains(QLatin1String("%2")))
        return AMessage.arg(name, Failure());
    return AMessage.arg(name);
}

namespace {

TFileWriter AtomicBytesWriter(const QByteArray &AData)
{
    return [&AData](QIODevice &ADevice) { return ADevice.write(AData) == AData.size(); };
}

// Fills File through AWrite; false with the failure kept in File when anything went wrong.
bool AtomicWriteThrough(TAtomicFile &AFile, const TFileWriter &AWrite)
{
    if (!AFile.Open())
        return false;
    if (!AWrite(AFile.Device())) {
        // The writer may stop without a device error (its own data ran short): the commit must
        // still fail, and keep the old file.
        if (auto *device = qobject_cast<QSaveFile *>(&AFile.Device()))
            device->cancelWriting();
    }
    return AFile.Commit();
}

} // namespace

QString TryWriteFileAtomically(const QString &AFileName, const TFileWriter &AWrite)
{
    TAtomicFile file(AFileName);
    return AtomicWriteThrough(file, AWrite) ? QString() : file.Failure();
}

QString TryWriteFileAtomically(const QString &AFileName, const QByteArray &AData)
{
    return TryWriteFileAtomically(AFileName, AtomicBytesWriter(AData));
}

void WriteFileAtomically(const QString &AFileName, const TFileWriter &AWrite, const QString &AMessage)
{
    TAtomicFile file(AFileName);
    if (!AtomicWriteThrough(file, AWrite))
        throw EQvFileError(file.Message(AMessage), file.Failure());
}

void WriteFileAtomically(const QString &AFileName, const QByteArray &AData, const QString &AMessage)
{
    WriteFileAtomically(AFileName, AtomicBytesWriter(AData), AMessage);
}
