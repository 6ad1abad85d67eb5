#pragma once
// Saving a file whole or not at all: the bytes go to a temporary file in the same folder, which
// takes the file's place only once everything was written. A failure leaves the old file as it was
// and is reported in Russian, naming the file. Through symbolic links the file the system resolves
// them to is written and the links stay; a name that leads to no regular file (a device, a pipe),
// links that go round or into a missing folder are refused (ResolveSaveFile, base/FileUtils.h).
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class QSaveFile;

// Writes the contents to the open device; false when that failed. It may also raise: the old file
// stays then too.
using TFileWriter = std::function<bool(QIODevice &)>;

// Raise EQvFileError on failure, its Reason() the reason alone. The message is "Не удалось записать
// файл \"<name>\": <reason>" unless AMessage gives the caller's own text: %1 stands for the file's
// name, %2 (when present) for the reason.
void WriteFileAtomically(const QString &AFileName, const QByteArray &AData,
                         const QString &AMessage = QString());
void WriteFileAtomically(const QString &AFileName, const TFileWriter &AWrite,
                         const QString &AMessage = QString());

// The same without raising: the reason in Russian, empty when the file was written.
QString TryWriteFileAtomically(const QString &AFileName, const QByteArray &AData);
QString TryWriteFileAtomically(const QString &AFileName, const TFileWriter &AWrite);

// A file written piece by piece over time (a download, a streamed document): Open, write to
// Device(), then Commit. Destroyed without a successful Commit, the temporary file is removed.
class TAtomicFile {
public:
    explicit TAtomicFile(const QString &AFileName);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    const QString &FileName() const { return FFileName; }
    // False when the temporary file cannot be created; Failure() tells why.
    bool Open();
    QIODevice &Device();
    // Puts what was written in place of the file; false when anything failed, the old file stays.
    bool Commit();
    // Drops what was written; the old file stays.
    void Discard();
    // Why the last step failed, in Russian and without the file's name.
    QString Failure() const;
    // The whole message for the last failure, as WriteFileAtomically words it.
    QString Message(const QString &AMessage = QString()) const;

private:
    enum class TStep { None, Target, Open, Write, Commit };
    QString FFileName;
    std::unique_ptr<QSaveFile> FFile;
    TStep FFailed = TStep::None;
    QString FTargetFailure; // why the file the name leads to may not be saved
    int FSystemError = 0;
};
