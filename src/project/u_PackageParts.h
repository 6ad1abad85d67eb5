#pragma once
// The parts of a project package as the open project holds them: the package it was read from or
// last saved to, held open; which of its entries the project unpacked into its temporary folder
// (and the file each became), which it left packed, and which the program dropped since. An open
// unpacks only what it reads; a stored run is unpacked when it is shown, reported or compared
// (Fetch); a save takes every part it keeps over from the held package as stored when the project
// has not changed it, and packs the project's file otherwise. A part nobody could read is never
// replaced: it stays in the package as it was. GUI thread only, but for TPackageFile.
#include "base/FileUtils.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class TZipArchive;
class TZipUnpacker;

// A package file held open: what is read from it is what it held when it was opened, whatever has
// become of its name since (another program writing a file there, a save renaming a new package
// over it). Readers may be made on any thread, each with its own reading position.
class TPackageFile {
public:
    // Null and why (Russian, without the name) when AFileName cannot be opened for reading.
    // AShownName names it in messages (AFileName when empty).
    static std::shared_ptr<TPackageFile> Open(const QString &AFileName, QString &AReason,
                                              const QString &AShownName = QString());
    ~TPackageFile();
    TPackageFile(const TPackageFile &) = delete;
    TPackageFile &operator=(const TPackageFile &) = delete;

    // The project file it was opened as.
    const QString &FileName() const { return FFileName; }
    // An archive reader of its own; null and why (Russian) when refused.
    std::unique_ptr<TZipArchive> Reader(QString &AReason) const;

private:
    TPackageFile(QString AFileName, int AHandle) : FFileName(std::move(AFileName)), FHandle(AHandle) {}
    QString FFileName;
    int FHandle;
};

// A part a save writes, named as in the new package: the file File (a snapshot of the project's
// file, Stamp its stamp when taken) or the entry Entry of the held package, copied as stored.
struct TSavedPart {
    QString Name;
    QString File;
    QString Entry;
    TFileStamp Stamp;
};

// A run's file that is still being written ("XqScen1.xqresult.run.part", a short result ".part"):
// never packed, and never unpacked from a package that holds one.
bool IsRunTemporaryFile(const QString &APath);

class TPackageParts {
public:
    // The parts' files lie below ATempDir (ending in "/").
    explicit TPackageParts(QString ATempDir);
    ~TPackageParts();
    TPackageParts(const TPackageParts &) = delete;
    TPackageParts &operator=(const TPackageParts &) = delete;

    // The package just read, through its unpacker (what it unpacked so far is recorded by
    // Unpacked): every file entry is a part left packed (a run's unfinished file excepted), but
    // AExcept (the description).
    void Attach(std::shared_ptr<TPackageFile> APackage, std::unique_ptr<TZipUnpacker> AUnpacker,
                const QString &AExcept);
    // No package behind the project (a new one, an old file read).
    void Clear();
    const std::shared_ptr<TPackageFile> &Package() const { return FPackage; }
    TZipUnpacker *Unpacker() const { return FUnpacker.get(); }

    // The part APath (below the temporary folder) left packed: its file is what the package holds.
    void Unpacked(const QString &APath);
    // Unpacks the part APath (its entry within its own bound, ProjectPackageBudget) unless its file
    // is there or it is no part left packed. Answers why it was refused, in Russian and naming the
    // entry (empty when the file is there or there is nothing to unpack): the part stays packed.
    QString Fetch(const QString &APath);
    // The file is there or its part is left packed.
    bool Has(const QString &APath) const;
    // The program removed the part: its file goes, and a save does not take it over.
    void Drop(const QString &APath);

    // How a save takes the part APath, into ASnapshots (a folder on the temporary folder's file
    // system): the held entry when the file is the one unpacked from it or was never unpacked, a
    // snapshot of the file otherwise (a second name of it: the program replaces these files by a
    // rename, never writes into them; a copy where no second name can be made). False when there
    // is nothing to take (no file, no part). Raises EQvError when the snapshot cannot be made.
    bool Take(const QString &APath, const QString &ASnapshots, TSavedPart &APart) const;
    // The parts below AFolder ("Report/") left packed whose file is not there.
    QStringList PackedBelow(const QString &AFolder) const;

    // A save wrote APackage of AParts: it is the package held from now on.
    void Saved(std::shared_ptr<TPackageFile> APackage, const std::vector<TSavedPart> &AParts);

private:
    enum class TState { Packed, Unpacked, Dropped };
    struct TPart {
        TState State = TState::Packed;
        TFileStamp Stamp; // of the file it was unpacked to
    };
    QString FTempDir;
    std::shared_ptr<TPackageFile> FPackage;
    std::unique_ptr<TZipUnpacker> FUnpacker;
    std::map<QString, TPart> FParts; // by path below the temporary folder, which is the entry's
};
