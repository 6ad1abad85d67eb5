#pragma once
// A ZIP archive that closes itself. Opened for reading, it lists and reads entries; opened for
// writing, it adds or replaces entries from bytes, and Commit() writes the archive beside the old
// file and puts it in its place. Destroyed without Commit(), nothing on disk changes. Every error is
// an EQvFileError "Ошибка архива <name>: <reason>" in Russian, its reason kept for a caller that
// names its own file.
#include <QByteArray>
#include <QString>

#include <list>
#include <memory>
#include <vector>

class QIODevice;
struct zip;
struct zip_source;

struct TZipEntry {
    QString Name;           // as stored, "/" between folders; a folder's name ends in "/"
    qint64 Size = -1;       // the size the entry declares unpacked, -1 when it declares none
    qint64 StoredSize = -1; // the size of its data as stored (compressed), -1 when unknown
    qint64 Crc = -1;        // the CRC-32 it declares of its unpacked data, -1 when it declares none
    bool IsDir = false;
    bool IsLink = false; // a symbolic link stored from a Unix system
    qint64 Index = -1;
};

// The path an entry of that name unpacks to below its folder: "\\" read as "/", empty and "." parts
// dropped, no "/" at its end ("./a//b/" gives "a/b"; "" for the folder itself). Two entries of one
// such path are twins: unpacked, the last would silently take the place of the first.
QString ZipEntryPath(const QString &AName);

// What the directory of an archive may hold, checked in the file before libzip reads it (libzip
// keeps every entry's name, extra fields and comment while the archive is open): at most as many
// entries as an archive without the 64-bit extension can declare, far more than any package of
// the program's has (a project with its pictures and attachments, a survey with its photos, a
// report of many pictures: hundreds, with names of tens of bytes); names of 16 MiB together (256
// bytes each at that many entries); 32 MiB in all with the entries' fixed fields, extra fields and
// comments. The largest directories within them open in a project package in under a second and
// 111 MB (bench/bench_OpenHostile.cpp); 6,000 names of 64 KB took 1.9 GB before they were bounded.
constexpr quint64 MaxZipEntries = 65535;
constexpr qint64 MaxZipNameBytes = qint64(16) << 20;
constexpr qint64 MaxZipDirectoryBytes = qint64(32) << 20;

// Why an entry is refused for its size, in Russian: ASize is what it declares, or negative when it
// was found out while unpacking.
QString ZipEntryTooLargeText(const QString &AName, qint64 ASize, qint64 ALimit);
// Why libzip could not write the archive AFileName (its close failed), in Russian: the system's own
// reason where it gave one (a full disk, a folder without permission), in the words every other
// write uses.
QString ZipCloseFailureText(struct zip *AZip, const QString &AFileName);

class TZipArchive {
public:
    enum class TMode {
        Read,   // an existing archive, read only
        Create, // a new archive that replaces the file on Commit()
        Update  // an existing archive whose entries are added to or replaced
    };

    // Raises EQvError when the archive cannot be opened.
    TZipArchive(const QString &AFileName, TMode AMode);
    ~TZipArchive();
    TZipArchive(const TZipArchive &) = delete;
    TZipArchive &operator=(const TZipArchive &) = delete;

    // Opens without raising: null and AReason (Russian, without the file's name) when refused. An
    // archive to read must be a regular file: a device or a pipe is refused without waiting on it.
    // An archive holding two entries of one path (ZipEntryPath) is refused, naming them, and so is
    // one whose directory holds more than the bounds above (MaxZipEntries, MaxZipNameBytes,
    // MaxZipDirectoryBytes) or declares more entries, before libzip reads it.
    static std::unique_ptr<TZipArchive> TryOpen(const QString &AFileName, TMode AMode, QString &AReason);
    // The same for reading the file AHandle holds open (a descriptor of a regular file that the
    // caller keeps), whatever has become of its name since: a reader of its own, which another
    // thread may use beside the other readers of that file. AFileName names it in messages.
    static std::unique_ptr<TZipArchive> TryOpenHeld(int AHandle, const QString &AFileName, QString &AReason);

    const QString &FileName() const { return FFileName; }

    // Every entry in the archive's order.
    std::vector<TZipEntry> Entries() const;
    bool Contains(const QString &AName) const;

    // An entry's bytes. Raises when it is missing or damaged (its bytes are not the size or the
    // check sum it declares), or when what this archive unpacked
    // in all exceeds its unpack limit: UnzipSizeLimit of its size unless SetUnpackLimit said more.
    QByteArray Read(const QString &AName) const;
    // The same, raising as well when the entry alone unpacks to more than AEntryLimit bytes.
    QByteArray Read(const TZipEntry &AEntry, qint64 AEntryLimit = -1) const;
    // The same without raising: why it was not read (Russian, without the archive's name), empty
    // when AData holds it; AData stays as it was then.
    QString TryRead(const TZipEntry &AEntry, qint64 AEntryLimit, QByteArray &AData) const;
    // The same written to ADevice, for entries too large to hold in memory; raises as well when
    // the entry alone unpacks to more than AEntryLimit bytes (a negative one: no limit of its own).
    void ReadTo(const TZipEntry &AEntry, QIODevice &ADevice, qint64 AEntryLimit = -1) const;
    // The most this archive may unpack to in all, for a reader with a budget of its own, and what
    // it has unpacked so far.
    void SetUnpackLimit(qint64 ALimit) { FLimit = ALimit; }
    qint64 Unpacked() const { return FUnpacked; }

    // Why the entry is damaged, in Russian and naming it; empty when its data unpacks to exactly the
    // size and the check sum it declares. It is unpacked to nowhere, no further than one piece past
    // what it declares: a caller bounds what its entries declare. Nothing counts as unpacked.
    QString Check(const TZipEntry &AEntry) const;

    // Adds the entry, or replaces the one of that name, deflated at ALevel: 1 (fastest) to 9
    // (smallest), 0 for the library's own choice (the smallest).
    void Write(const QString &AName, const QByteArray &AData, int ALevel = 0);
    // The same with the bytes of the file AFileName, read on Commit() (the file must stay until then):
    // for an entry too large to hold in memory.
    void WriteFile(const QString &AName, const QString &AFileName, int ALevel = 0);
    // Adds the entry, or replaces the one of that name, with the data of an entry of ASource as it
    // is stored there: copied compressed on Commit(), never unpacked. ASource must stay open until
    // then. Raises when the entry cannot be copied (encrypted, or its header damaged). The copy is
    // as sound as the entry: a caller that copies what it did not read has it checked (Check).
    void Copy(const QString &AName, const TZipArchive &ASource, const TZipEntry &AEntry);
    // The entry's data as stored, for the archive ATarget that libzip writes: copied compressed,
    // never unpacked (the way Copy takes it). Null when it cannot be copied (encrypted, or its
    // header damaged). This archive must stay open until ATarget is written.
    zip_source *StoredSource(zip *ATarget, const TZipEntry &AEntry) const;

    // Writes the archive; an archive without entries is written as a valid empty one.
    void Commit();

private:
    TZipArchive(const QString &AFileName, TMode AMode, zip *AZip);
    [[noreturn]] void Raise(const QString &AReason) const;
    qint64 IndexOf(const QString &AName) const;
    // Adds ASource (taken over, freed on failure) as the entry AName compressed at ALevel.
    void AddSource(const QString &AName, zip_source *ASource, int ALevel);
    // Why the entry could not be unpacked into ADevice or AData, empty when it was.
    QString Stream(qint64 AIndex, const QString &AName, QIODevice *ADevice, QByteArray *AData,
                   qint64 AEntryLimit = -1) const;

    QString FFileName;
    TMode FMode;
    zip *FZip = nullptr;
    qint64 FLimit = 0;
    mutable qint64 FUnpacked = 0;
    // libzip reads added bytes only when the archive is written, so they are kept until then.
    std::list<QByteArray> FPending;
};
