#pragma once
// Which project file each running copy of the program has open, so that a copy opening a file
// another one has open can say so. A copy marks its project file by a lock file of its own in the
// program's temporary folder (GetAppTempPath()), "open_<hash of the file's name>_<n>.lock", held
// (flock) while the file is its project: the system lets go of the hold when the copy ends,
// however it ends, so a copy that was killed holds nothing and its mark goes at the next look.
// GUI thread only; one object per project window.
#include <QByteArray>
#include <QString>

class TOpenProjectMark {
public:
    // AFolder: where the marks of every copy of this user lie.
    explicit TOpenProjectMark(QString AFolder);
    ~TOpenProjectMark();
    TOpenProjectMark(const TOpenProjectMark &) = delete;
    TOpenProjectMark &operator=(const TOpenProjectMark &) = delete;

    // Marks AFile (the file a save of the project writes, its links resolved; empty: none) as this
    // copy's project, letting go of the file marked before; answers whether another running copy
    // has AFile open too. A mark that cannot be made (a folder nobody may write to) is no mark:
    // nothing else depends on it.
    bool Hold(const QString &AFile);
    void Release();
    // Another running copy has AFile open; this copy's own mark does not count. Removes the marks
    // of copies that are gone on the way.
    bool HeldByOther(const QString &AFile) const;
    // The file marked now; empty: none.
    const QString &File() const { return FFile; }

private:
    QString FFolder;
    QString FFile;
    QByteArray FMarkName; // the mark's file name, encoded
    int FHandle = -1;
};
