#pragma once
// Temporary folder and file names, emptying and deleting folders, ZIP archives of a folder and
// file times. Paths use "/" on every platform.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

class QFile;
class QFileDevice;
class QLockFile;
class TZipArchive;

// The folder name ending in "/".
QString WithDelimiter(const QString &Dir);
// Base + "tmp_Project_" + N for the first N whose name is free and whose lock no running copy of
// the program holds; the folder is created. ALock receives the lock that marks the folder as this
// copy's (the file "<folder>.lock" beside it): keep it until the folder is deleted. Raises EQvError
// when the folder cannot be created.
QString NewProjectTempDir(const QString &Base, std::unique_ptr<QLockFile> &ALock);
// The same with "tmp_draft_", the folder a survey draft is unpacked into.
QString NewDraftTempDir(const QString &Base, std::unique_ptr<QLockFile> &ALock);
// Deletes the project and survey draft folders below Base whose lock no running copy of the program
// holds (left by a copy that was killed), and their lock files; the start-up calls it. Answers the
// folders deleted.
QStringList RemoveOrphanProjectTempDirs(const QString &Base);
// The same with "tmp_Images_".
QString NewImagesTempDir(const QString &Base);
// Base + Prefix ("tmp_Dir_" when empty) + the first free N; nothing is created.
QString NewTempDirName(const QString &Base, const QString &Prefix = QString());
// Dir + "tmp_Img_" + the first free N + Ext; nothing is created.
QString NewTempImageFileName(const QString &Dir, const QString &Ext);

// True for folders that no helper may empty or delete: an empty or relative name, the root, the
// user's home folder and any folder that holds it.
bool IsProtectedDir(const QString &Dir);
// Deletes everything inside Dir, or creates Dir with its parents when it does not exist.
// False when Dir is protected or something could not be deleted.
bool ClearDir(const QString &Dir);
// Deletes Dir with all its contents. False when Dir is protected or still exists afterwards.
bool DeleteDirTree(const QString &Dir);

// One entry of an archive TryWriteZip writes, named Name ("/" between folders), its data from one
// of: Bytes in memory (deflated whole on the writing thread, with libdeflate; they must stay until
// the call returns), the file File (read and deflated as the archive is written; it must stay until
// then), or the entry SourceIndex of the archive Source copied as it is stored there, never
// unpacked (Source stays open until then; SourceName names that entry in messages).
struct TZipItem {
    QString Name;
    std::string_view Bytes;
    QString File;
    const TZipArchive *Source = nullptr;
    qint64 SourceIndex = -1;
    QString SourceName;
};
// How an archive is written. Level: the deflate level, 1 (fastest) to 9 (smallest), 0 the
// library's own (9); BytesLevel: the same for the entries of bytes (0: Level). Progress: told the
// share of the archive written (0 to 1) as it is written, from the calling thread; answering false
// stops the writing.
struct TZipWriteOptions {
    int Level = 0;
    std::function<bool(double ADone)> Progress;
    int BytesLevel = 0;
};
// Writes a new archive of AItems, in the order of their names, at ZipFileName. Answers why it was
// not written, in Russian and without the archive's name (empty when it was). A file that was not
// finished, or whose writing was stopped, is not left at ZipFileName, and an old file there stays
// as it was. An archive without entries is written as a valid empty one.
QString TryWriteZip(const QString &ZipFileName, std::vector<TZipItem> AItems,
                    const TZipWriteOptions &AOptions = {});

// Writes a new archive (replacing the file) of every file below Dir, entries named by their
// relative path with "/" and compressed with deflate. Raises EQvError on failure.
void ZipDirectory(const QString &Dir, const QString &ZipFileName);
// How TryZipDirectory packs: Level and Progress as for TryWriteZip; Entries: more entries beside
// the folder's files, each a name in the archive and its bytes (which must stay until the call
// returns).
struct TZipDirectoryOptions {
    int Level = 0;
    std::vector<std::pair<QString, std::string_view>> Entries;
    std::function<bool(double ADone)> Progress;
};
// The same without raising, as TryWriteZip answers.
QString TryZipDirectory(const QString &Dir, const QString &ZipFileName,
                        const TZipDirectoryOptions &AOptions = {});

// The most bytes a file name may take on the file systems the program writes to.
constexpr int MaxFileNameBytes = 255;
// AName when it and AReserve more bytes fit in a file name; else as much of its start as fits,
// cut between characters, followed by "~" and eight hex digits of the whole name, so that two long
// names stay apart. The same name always gives the same result.
QString FitFileName(const QString &AName, int AReserve);
// Why a file could not be written, from the system's error code, in Russian: the full disk, a
// read-only or forbidden folder AFolder, a name too long and so on. The same reason has the same
// words on every path (a save, a report, a copy, an unpacked entry).
QString FileWriteErrorText(int AErrno, const QString &AFolder);
// Why the file AFileName could not be opened for reading, from the system's error code, in Russian
// and without the file's name unless a link on its way is named: no file, no permission, links that
// go round (in the words of FileWriteErrorText), a symbolic link that leads to nothing (the link and
// where it leads, as ResolveSaveFile names a link into a missing folder).
QString FileReadErrorText(int AErrno, const QString &AFileName);
// "Ошибка при открытии файла: " and the file, then the reason on a line of its own when given.
QString FileOpenErrorText(const QString &AFileName, const QString &AReason = QString());
// A reason as a sentence of its own: its first letter capital and a full stop after it.
QString ReasonSentence(const QString &AReason);
// Why writing AFile failed, in Russian: the system's reason AErrno (errno right after the call that
// failed, 0 when it said none), else what the device knows.
QString FileDeviceWriteFailure(const QFileDevice &AFile, int AErrno);
// AName as a message shows it: whole up to AMost characters, else its start and its end (where a
// path keeps the file's name) with "…" between them, AMost characters in all.
QString ShortenedName(const QString &AName, int AMost = 200);
// The most symbolic links the system follows in one name (Linux's MAXSYMLINKS).
constexpr int MaxFollowedLinks = 40;
// The file a save to AFileName writes so that opening AFileName afterwards reads it: AFileName with
// every symbolic link on its way resolved as the system resolves it (a relative link from the folder
// the link really stands in, at most MaxFollowedLinks of them); AFile receives it. Answers why
// nothing may be saved there, in Russian (empty when AFile holds the file to write): links that go
// round, a chain longer than the system follows, a link into a folder that does not exist (nothing
// is created for it), or a file there that is no regular file (a device, a pipe). A folder missing
// from AFileName's own text, a folder in the file's place and the other failures of writing are left
// to the write, which names them.
QString ResolveSaveFile(const QString &AFileName, QString &AFile);
// A file as it stood on disk at a moment: which file the name gave (device and inode) and what
// tells its content (size, modification time to the nanosecond). Another program's save, in place
// or by putting another file at the name, gives another stamp. File: the name it was taken of.
struct TFileStamp {
    QString File;
    bool Exists = false;
    bool Regular = false; // a regular file (not a folder, a device or a pipe)
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    // The same file with the same content stamp, whatever names they were taken of; two missing
    // files are the same.
    bool SameAs(const TFileStamp &AOther) const;
};
// The stamp of AFile now, its links followed unless AFollowLinks is false (then a link is stamped
// itself, and is no Regular file); not Exists when nothing is there.
TFileStamp FileStampOf(const QString &AFile, bool AFollowLinks = true);
// An archive unpacked below Dir entry by entry, as its reader finds out which entries it uses: an
// entry nobody asks for is never unpacked. Every entry is checked on opening: the archive is refused
// when one would leave Dir (absolute name, "..", symbolic link) or has no name, and when two unpack
// to one path (TZipArchive). What the entries taken declare, and what they unpack to whatever they
// declared, count against one budget for all of them (ABudget bytes); each entry is bounded as
// well by what an entry of its kind may be, which the reader gives as it takes it.
class TZipUnpacker {
public:
    // Null and why the archive is refused, in Russian and without the file's name: the file is no
    // ZIP archive, Dir does not exist, an entry is unsafe as above.
    static std::unique_ptr<TZipUnpacker> Open(const QString &ZipFileName, const QString &Dir, qint64 ABudget,
                                              QString &AReason);
    // The same for an archive already open for reading (taken over).
    static std::unique_ptr<TZipUnpacker> Open(std::unique_ptr<TZipArchive> AZip, const QString &Dir,
                                              qint64 ABudget, QString &AReason);
    ~TZipUnpacker();
    TZipUnpacker(const TZipUnpacker &) = delete;
    TZipUnpacker &operator=(const TZipUnpacker &) = delete;

    // Dir ending in "/", and the paths below it (ZipEntryPath) of the archive's files in its order.
    const QString &Dir() const { return FBase; }
    QStringList Files() const;
    // An entry left packed for its size: its path and why, in Russian.
    struct THeldBack {
        QString Path;
        QString Reason;
    };
    // Unpacks the entries (files and folders) whose path AWanted takes and that are not unpacked
    // yet: entries of one kind, each of at most AEntryLimit bytes, the most an entry of that kind
    // may be (AnyEntrySize: no bound but the budget). The bound holds before anything is written,
    // for what an entry declares, and while it is written, for what it unpacks to. Answers why
    // they were refused, nothing written then: they declare more than the budget left or an entry
    // more than AEntryLimit, or a symbolic link inside Dir lies on the way. With AHeldBack, an
    // entry declaring more than AEntryLimit is left packed instead and named there, and the others
    // are unpacked. An error while unpacking (an entry unpacking to more than AEntryLimit or than
    // the budget left, whatever it declared) raises EQvError naming the archive after removing
    // what this call had written.
    static constexpr qint64 AnyEntrySize = -1;
    QString Extract(const std::function<bool(const QString &APath)> &AWanted, qint64 AEntryLimit,
                    std::vector<THeldBack> *AHeldBack = nullptr);

private:
    struct TItem;
    TZipUnpacker() = default;
    QString FZipFileName;
    QString FBase; // Dir ending in "/"
    qint64 FBudget = 0;
    qint64 FDeclared = 0; // what the entries unpacked declared
    std::unique_ptr<TZipArchive> FZip;
    std::vector<TItem> FItems;
};
// Extracts every entry below Dir (TZipUnpacker, taking all, with no bound of their own) within
// ABudget bytes together. Answers why the archive was refused, in Russian and without the file's
// name (empty when it was extracted); nothing is written then. An error while extracting raises
// EQvError after removing what this call had written.
QString ExtractZip(const QString &ZipFileName, const QString &Dir, qint64 ABudget);
// The same within UnzipSizeLimit of the archive's size, for archives whose readers set no budget.
QString ExtractZip(const QString &ZipFileName, const QString &Dir);
// ExtractZip for a caller that needs no reason: False when the archive is refused (no valid
// archive, a missing folder, an unsafe entry, too large); extraction errors raise as there.
bool UnzipToDir(const QString &ZipFileName, const QString &Dir);
// The most an archive of AArchiveSize bytes may unpack to: 100 times its size, but at least
// 64 MiB and at most 2 GiB, so that a small archive cannot fill the disk.
qint64 UnzipSizeLimit(qint64 AArchiveSize);

// Reads the whole file into AData when it holds at most ALimit bytes; a larger file is refused
// before a byte of it is read, and so is anything that is no regular file (a device, a pipe, a
// folder), without waiting on it. Answers why the file was not read, in Russian and without the
// file's name (empty when it was read); AData stays as it was then.
QString ReadFileWithin(const QString &AFileName, qint64 ALimit, QByteArray &AData);
// The same for a file opened by OpenFileWithin, read from its start.
QString ReadFileWithin(QFile &AFile, qint64 ALimit, QByteArray &AData);
// Opens AFile (its name set) for reading on the same terms, for a reader that takes the file piece
// by piece: a regular file of at most ALimit bytes. Answers why it was not opened, as above: the
// system's reason (FileReadErrorText), or what the name is instead of a file (a folder, a pipe, a
// device, a socket).
QString OpenFileWithin(QFile &AFile, qint64 ALimit);
// Why AFileName cannot be read as a file, as OpenFileWithin says it (empty when it can); nothing is
// read and nothing waits on a pipe.
QString FileReadRefusal(const QString &AFileName);
// Copies ASource to ATarget whole or not at all, replacing a file there as WriteFileAtomically does.
// Answers why it was not copied, in Russian and without either name (empty when it was): a source
// that is no regular file (a pipe, a device, a folder) is refused at once, without waiting on it,
// as ReadFileWithin refuses it; a target that cannot be written gives the system's reason.
// ASourceFailed, when given, tells whether the reason is the source's (else the target's).
QString TryCopyFile(const QString &ASource, const QString &ATarget, bool *ASourceFailed = nullptr);
// AWhat (the start of a sentence, "Не удалось сохранить отчет во временной папке программы"), the
// folder AFolder unless AReason names it already, and the reason after a colon.
QString InFolderFailureText(const QString &AWhat, const QString &AFolder, const QString &AReason);
// The reason ReadFileWithin gives for a file of ASize bytes over ALimit.
QString FileTooLargeText(qint64 ASize, qint64 ALimit);

// The file's last-write time in universal time; the current local time when it is not found.
QDateTime GetFileWriteTime(const QString &FileName);
// The file's modification time in local time; an invalid date-time when it does not exist.
QDateTime GetFileDateTime(const QString &FileName);
