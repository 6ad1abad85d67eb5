#pragma once
// Files attached to a project: each is copied into the project's folder "Attachments", listed
// with a display name, a full name for the report and a type, and opened for editing with the
// desktop's program. Only bare file names are kept, so an item can never name a file outside
// the folder. GUI thread only.
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

enum TAttachType : int { attNone = 0, attApp1 = 1, attApp2 = 2 };

// "Прочее", "Приложение 1", "Приложение 2"; empty for any other value.
QString AttachTypeName(TAttachType AType);
// AFileName itself when no file of that name exists, else folder + base + "_" + i + extension
// for the first free i (0, 1, 2, ...).
QString UniqueAttachFileName(const QString &AFileName);
// The file may be placed in the report as an appendix (its extension is one of the fifteen).
bool IsEmbeddableExt(const QString &AFileName);

class TAttachItem {
public:
    TAttachItem() = default;

    void Assign(const TAttachItem *AItem);
    void Change() { FChanged = true; }
    // Forgets the editing program; true when one was recorded.
    bool CloseHandle();
    // The extension of the stored file in capitals, without its dot.
    QString FileExt() const;

    bool Changed() const { return FChanged; }
    const QString &Name() const { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    const QString &FullName() const { return FFullName; }
    void SetFullName(const QString &AValue) { FFullName = AValue; }
    TAttachType AttachType() const { return FAttachType; }
    void SetAttachType(TAttachType AValue) { FAttachType = AValue; }
    const QString &FileName() const { return FFileName; }
    // Only the file-name part of AValue is kept.
    void SetFileName(const QString &AValue);

private:
    friend class TAttachList;
    QDateTime FTimeStamp; // invalid = not yet saved
    bool FHandle = false; // an editing program was started for it
    bool FHandled = false;
    bool FChanged = false;
    QString FName;
    QString FFullName;
    TAttachType FAttachType = attNone;
    QString FFileName;
};

class TAttachList {
public:
    using TAttachLoopProc = std::function<void(TAttachItem *AItem, bool &AStop)>;

    explicit TAttachList(const QString &ADirectory);
    ~TAttachList();
    TAttachList(const TAttachList &) = delete;
    TAttachList &operator=(const TAttachList &) = delete;

    const QString &Directory() const { return FDirectory; }
    int Count() const { return int(FItems.size()); }
    TAttachItem *Item(int AIndex) const { return FItems.at(std::size_t(AIndex)).get(); }
    int IndexOf(const TAttachItem *AItem) const;
    QString GetFileName(const TAttachItem *AItem) const;

    // Copies the file into the folder under a unique name; nullptr when it is missing, is no
    // regular file (a pipe, a device, a folder) or the copy fails, AReason then getting why in
    // Russian, without the file's name.
    TAttachItem *AddFromFile(const QString &AFileName, QString *AReason = nullptr);
    // A copy of AItem's stored file under a new unique name, with AItem's full name and type.
    TAttachItem *AddAs(const TAttachItem *AItem);
    // Takes an item read from the project description and stamps it.
    void Add(std::unique_ptr<TAttachItem> AItem);
    // Deletes the stored file and the item; true when the file was deleted.
    bool Delete(TAttachItem *AItem);
    void Clear();
    bool CopyTo(const TAttachItem *AItem, const QString &ADir) const;
    // Every stored file into ADir; false at the first failure.
    bool CopyTo(const QString &ADir) const;
    bool Open(TAttachItem *AItem);
    bool IsChanged();
    void Saved();
    void Swap(TAttachItem *AItem1, TAttachItem *AItem2);
    // True when at least one attachment of the type exists.
    bool IsEmpty(TAttachType AAttachType) const;
    void Loop(TAttachType AAttachType, const TAttachLoopProc &AProc) const;

private:
    bool ItemChanged(TAttachItem *AItem) const;
    void Stamp(TAttachItem *AItem) const;

    QString FDirectory;
    std::vector<std::unique_ptr<TAttachItem>> FItems;
    bool FChanged = false;
};
