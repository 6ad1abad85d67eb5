#pragma once
// The reference dictionaries: items with attributes addressed by name, the GUID-keyed owning
// list with its filtered and sorted view, and the serializers that read the read-only common
// folder and the user folder and write the user folder ("Main.xml"). The kinds (outdoor
// temperatures, fire-protection systems) add their attributes and their file formats.
// What the user part may hold is what its reader reads (DictFileLimits): an import, a new entry
// or an edit past that is refused naming the bound, and the text of a save is measured as the
// reader measures it before it is written.
// GUI thread only; nothing is locked, except where a function says otherwise (an import's job).
#include "base/NumberRange.h"
#include "base/xml/u_XmlStream.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <vector>

// How the viewer shows an attribute.
enum TAttrType { atShortStr, atLongStr, atNumeric };

// One attribute of a kind: the name it is addressed by, the column caption and the kind.
struct TDictAttr {
    QString Name;
    QString Caption;
    TAttrType Type;
};
using TDictAttrs = std::vector<TDictAttr>;

// The operations over a kind's table that the kinds' class operations AttrCount, AttrInfo and
// AttrName run: the number of attributes; the column caption and kind of the attribute of that
// name (False for none); the name at an index (False outside the table).
int DictAttrCount(const TDictAttrs &AAttrs);
bool DictAttrInfo(const TDictAttrs &AAttrs, const QString &AName, QString &ACaption, TAttrType &AType);
bool DictAttrName(const TDictAttrs &AAttrs, int AIndex, QString &AName);

// What an attribute sorts by: a number, or an upper-cased text.
struct TDictSortKey {
    bool IsNumber = false;
    double Number = 0;
    QString Text;
};

class TDictItem {
public:
    TDictItem() = default; // empty GUID, user item
    // AGUID empty gives an empty GUID; a text that is no GUID raises EQvError.
    TDictItem(const QString &AGUID, bool AIsClient);
    virtual ~TDictItem() = default;
    TDictItem(const TDictItem &) = delete;
    TDictItem &operator=(const TDictItem &) = delete;

    const QUuid &GUID() const { return FGUID; }
    QString GUIDText() const { return GUIDToText(FGUID); }
    bool IsEmpty() const { return FGUID.isNull(); }
    void NewGUID() { FGUID = QUuid::createUuid(); }
    const QString &Name() const { return FName; }
    void SetName(const QString &AName) { FName = AName; }
    // True for an item of the user part.
    bool IsClient() const { return FIsClient; }

    // " value" for every attribute in order: the text the filter searches.
    QString AllAttrText() const;
    virtual bool GetAttrValue(const QString &AName, QString &AValue) const;
    // Below zero when this item sorts before AOther by the attribute; False when either item has no
    // such attribute. The sort itself compares the same keys, taken once per item.
    bool CompareAttr(const QString &AName, const TDictItem &AOther, int &AResult) const;
    virtual bool AttrSortKey(const QString &AName, TDictSortKey &AKey) const;
    // Copies the fields of the kind; the GUID and the user/common flag stay.
    virtual void Assign(const TDictItem &ASrcItem);

    // The attributes of the kind ("NAME" here) and of this item's kind. A kind that adds
    // attributes declares its own table and the three class operations over it.
    static const TDictAttrs &ClassAttrs();
    static int AttrCount() { return DictAttrCount(ClassAttrs()); }
    static bool AttrInfo(const QString &AName, QString &ACaption, TAttrType &AType)
    {
        return DictAttrInfo(ClassAttrs(), AName, ACaption, AType);
    }
    static bool AttrName(int AIndex, QString &AName) { return DictAttrName(ClassAttrs(), AIndex, AName); }
    virtual const TDictAttrs &Attrs() const { return ClassAttrs(); }
    bool AttrValue(int AIndex, QString &AValue) const;
    // AFilters are upper-cased words; every one must occur in the attribute text.
    bool RelevantFilter(const QStringList &AFilters) const;

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
    static QString GUIDToText(const QUuid &AGUID);
    // Only the braced 38-character form; false for anything else.
    static bool ParseGUID(const QString &AText, QUuid &AGUID);

protected:
    static bool SameAttr(const QString &AName, const char *AAttr) { return AName == QLatin1String(AAttr); }

private:
    QUuid FGUID;
    QString FName;
    bool FIsClient = true;
};

class IDictItemList;
class TRunControl;
struct TXmlLimits;
// The item editor a list calls: AChanged comes back true when the user accepted the edit.
using TEditItemEvent =
    std::function<void(IDictItemList &Sender, TDictItem &AItem, bool AReadOnly, bool &AChanged)>;

// What the viewer needs of a dictionary.
class IDictItemList {
public:
    virtual TDictItem *GetItem(int AIndex) const = 0;
    virtual void ApplyFilter(const QString &AFilter) = 0;
    // A new user item of the kind, not in the list yet; a copy of ASrcItem's fields when given.
    virtual std::unique_ptr<TDictItem> CreateItem(const TDictItem *ASrcItem) const = 0;
    virtual int AddItem(std::unique_ptr<TDictItem> AItem) = 0;
    virtual bool RemoveItem(const QUuid &AGUID) = 0;
    virtual int IndexOf(const QUuid &AGUID) const = 0;
    virtual bool EditItem(TDictItem &AItem) = 0;
    virtual void Sort(int AAttrIndex, bool ADesc) = 0;
    virtual bool Loaded() const = 0;
    virtual bool Changed() const = 0;
    virtual int ItemCount() const = 0;
    virtual int ItemAttrCount() const = 0;
    virtual bool ItemAttrInfo(int AIndex, QString &ACaption, TAttrType &AType) const = 0;
    // Why the user part could not be written with ACandidate in place of AReplaced (added when
    // AReplaced is nullptr), naming the bound of the file's reader (Russian, without a full stop);
    // empty when it could. An item form asks it before it accepts.
    virtual QString WriteRefusal(const TDictItem *AReplaced, const TDictItem &ACandidate) const = 0;

protected:
    ~IDictItemList() = default; // owned by the command module, never through this interface
};

// The list of one kind without its type: everything but making items and checking their kind.
class TDictItemListBase : public IDictItemList {
public:
    TDictItemListBase() = default;
    virtual ~TDictItemListBase();
    TDictItemListBase(const TDictItemListBase &) = delete;
    TDictItemListBase &operator=(const TDictItemListBase &) = delete;

    TDictItem *GetItem(int AIndex) const override;
    void ApplyFilter(const QString &AFilter) override;
    std::unique_ptr<TDictItem> CreateItem(const TDictItem *ASrcItem) const override;
    // Raises "Дублирование элементов справочника" for a GUID already in the list.
    int AddItem(std::unique_ptr<TDictItem> AItem) override;
    bool RemoveItem(const QUuid &AGUID) override;
    int IndexOf(const QUuid &AGUID) const override;
    bool EditItem(TDictItem &AItem) override;
    void Sort(int AAttrIndex, bool ADesc) override;
    bool Loaded() const override { return FLoaded; }
    bool Changed() const override { return FChanged; }
    int ItemCount() const override;

    // Drops the view, frees every item; not loaded, not changed, no sort.
    void Clear();
    TDictItem *FindItem(const QUuid &AGUID) const { return FDict.value(AGUID, nullptr); }
    // Every item in load and insertion order, whatever the view shows.
    const std::vector<std::unique_ptr<TDictItem>> &AllItems() const { return FList; }
    void DropView()
    {
        FView.clear();
        FHasView = false;
    }
    bool HasView() const { return FHasView; }
    void SetLoaded(bool AValue) { FLoaded = AValue; }
    void SetChanged(bool AValue) { FChanged = AValue; }
    // Room for ACount more items, so that adding many moves nothing.
    void Reserve(qsizetype ACount);
    QString WriteRefusal(const TDictItem *AReplaced, const TDictItem &ACandidate) const override;

    TEditItemEvent OnEditItem;
    // The bound of the file the user part is written to: set by the serializer for its life.
    std::function<QString(const TDictItem *AReplaced, const TDictItem &ACandidate)> OnWriteRefusal;

    virtual std::unique_ptr<TDictItem> NewItem() const = 0;
    virtual bool IsOfKind(const TDictItem &AItem) const = 0;
    virtual const TDictAttrs &KindAttrs() const = 0;

private:
    void SortView();
    void CheckKind(const TDictItem &AItem) const;

    QHash<QUuid, TDictItem *> FDict;
    std::vector<std::unique_ptr<TDictItem>> FList;
    std::vector<TDictItem *> FView;
    bool FHasView = false;
    int FSortAttrIndex = -2; // -2 none, -1 by the user/common flag, else an attribute index
    bool FSortDesc = false;
    bool FLoaded = false;
    bool FChanged = false;
};

template <class T> class TDictItemList : public TDictItemListBase {
public:
    T *Items(int AIndex) const { return static_cast<T *>(GetItem(AIndex)); }
    std::unique_ptr<TDictItem> NewItem() const override { return std::make_unique<T>(); }
    bool IsOfKind(const TDictItem &AItem) const override
    {
        return dynamic_cast<const T *>(&AItem) != nullptr;
    }
    const TDictAttrs &KindAttrs() const override { return T::ClassAttrs(); }
    int ItemAttrCount() const override { return T::AttrCount(); }
    bool ItemAttrInfo(int AIndex, QString &ACaption, TAttrType &AType) const override
    {
        QString name;
        return T::AttrName(AIndex, name) && T::AttrInfo(name, ACaption, AType);
    }
};

// The entries of a text file, read and checked but not yet in the list, and what the reading
// left out of them (Russian texts).
struct TDictImport {
    std::vector<std::unique_ptr<TDictItem>> Items;
    QStringList Warnings;
};
// Reads the file of an import: any thread; AControl (may be nullptr) gets its progress and can
// stop it (EQvRunStopped).
using TDictImportJob = std::function<TDictImport(TRunControl *AControl)>;

class IDictSerializer {
public:
    virtual bool Load() = 0;
    virtual bool Save() = 0;
    virtual bool AddFromTextFile(const QString &AFileName) = 0;
    virtual QString IniFileName() const = 0;
    // What the last Load, Save or import skipped or could not do (Russian texts); the viewer
    // shows them.
    virtual QStringList TakeWarnings() = 0;
    // AddFromTextFile in two halves, so that a large file is read off the window's thread:
    // ImportJob takes what the job needs of the list as it is now (GUI thread); the job reads the
    // file and touches nothing else; AddImport adds its entries (GUI thread, the list unchanged
    // since ImportJob). The job raises what AddFromTextFile raises.
    virtual TDictImportJob ImportJob(const QString &AFileName) = 0;
    virtual bool AddImport(TDictImport &&AImport) = 0;

protected:
    ~IDictSerializer() = default;
};

// What the user part takes written: its entries, and the bytes of their text in the file
// (without the file's frame: declaration and root).
struct TDictWrittenSize {
    qint64 Items = 0;
    qint64 Bytes = 0;
    TDictWrittenSize &operator+=(const TDictWrittenSize &A)
    {
        Items += A.Items;
        Bytes += A.Bytes;
        return *this;
    }
};

// Reading and writing the folders of one list, without the file format.
class TDictSerializerBase : public IDictSerializer {
public:
    // The paths get a trailing "/" when not empty. The list's changes are held to the bounds of
    // the user part's file while the serializer lives.
    TDictSerializerBase(TDictItemListBase &ADict, const QString &ACommonDataPath,
                        const QString &AClientDataPath);
    virtual ~TDictSerializerBase();
    TDictSerializerBase(const TDictSerializerBase &) = delete;
    TDictSerializerBase &operator=(const TDictSerializerBase &) = delete;

    // Clears the list and reads the common folder, then the user folder. A folder that cannot
    // be read raises EQvError, saying that its file is kept as it is, and leaves the list empty
    // and not loaded.
    bool Load() override;
    // Writes the user folder. Only a loaded list is written: after a failed load the list
    // holds part of the user's entries at most, and writing it would lose the rest.
    bool Save() override;
    // Adds the entries of a text file, one per line, fields separated by ";". All or nothing:
    // a line that cannot be read, or a value its entry's form would refuse, raises EQvError naming
    // the line and leaves the list as it was; so does a file that cannot be read (missing, over
    // MaxImportFileBytes, no regular file), naming it with the reason, and one whose entries
    // would make the user part more than its file's reader reads (SizeRefusal), naming the
    // bound. False when no line gave an entry.
    bool AddFromTextFile(const QString &AFileName) override;
    QString IniFileName() const override;
    QStringList TakeWarnings() override;
    TDictImportJob ImportJob(const QString &AFileName) override;
    bool AddImport(TDictImport &&AImport) override;

    // A list of entries is a few kilobytes; anything near this is no such list.
    static constexpr qint64 MaxImportFileBytes = qint64(16) << 20;
    // The warnings an import gives one by one; more are counted in one line.
    static constexpr int MaxImportWarnings = 20;

    // What AItems take written (any thread).
    virtual TDictWrittenSize WrittenSize(const std::vector<const TDictItem *> &AItems) const = 0;
    // What the user items of the list take written, but AExcept.
    TDictWrittenSize UserPartSize(const TDictItem *AExcept = nullptr) const;
    // Why a user part of ASize could not be written so that it reads back, naming the bound
    // (Russian, without a full stop); empty when it could (any thread).
    virtual QString SizeRefusal(const TDictWrittenSize &ASize) const = 0;

    // The lines of a text file: by its byte-order mark, else UTF-8 when it is valid UTF-8,
    // else code page 1251.
    static QString DecodeText(const QByteArray &ABytes);
    // A ";"-separated field with one pair of enclosing double quotes removed (doubled quotes
    // inside become one); trimmed.
    static QString UnquoteField(QStringView AField);
    // The ";"-separated fields of an import line, as many as it has: views into ALine, which must
    // outlive them.
    using TLineFields = QList<QStringView>;
    static TLineFields LineFields(const QString &ALine);
    // An import line gives no entry when its first field is blank (an empty line too).
    static bool LineSkipped(QStringView ALine);
    // The text field AIndex of AFields; empty when the line has none.
    static QString TextField(const TLineFields &AFields, int AIndex);
    // The number field AIndex of AFields held to what the entry's form takes (AInput): a missing,
    // blank or non-numeric field, or a value out of the range, raises EQvError naming the field,
    // so that an import stores nothing the form would refuse.
    static double NumberField(const TLineFields &AFields, int AIndex, const TInputField &AInput);

protected:
    virtual bool LoadFromFolder(const QString &APath, bool AIsClient) = 0;
    virtual bool SaveToFolder(const QString &APath) = 0;
    // False skips the line (LineSkipped); AWarnings gets what the line's entry leaves out. Any
    // thread: it touches nothing but AItem.
    virtual bool ParseTextLine(TDictItem &AItem, const QString &ALine, const QString &ADataPath,
                               QStringList &AWarnings) const = 0;
    void Warn(const QString &AText) { FWarnings << AText; }

    TDictItemListBase &FDict;

private:
    QString FCommonDataPath;
    QString FClientDataPath;
    QStringList FWarnings;
};

// What "Main.xml" may become, as its reader takes it (the largest real dictionary holds a few
// thousand entries in well under a megabyte): 256 MB of text, 4 million nodes (the declaration
// and the root take two, an entry one for its element and one for each attribute), 256 levels.
// The user part is written within these.
const TXmlLimits &DictFileLimits();

// "Main.xml" with root "ItemList" and one "Item" per user entry.
class TXmlDictSerializerBase : public TDictSerializerBase {
public:
    using TDictSerializerBase::TDictSerializerBase;

    TDictWrittenSize WrittenSize(const std::vector<const TDictItem *> &AItems) const override;
    // The entries: at most MaxUserItems; the file: at most DictFileLimits' bytes.
    QString SizeRefusal(const TDictWrittenSize &ASize) const override;
    // The most user entries the file holds within its reader's node bound, each entry taking
    // ItemNodesAtMost nodes.
    qint64 MaxUserItems() const;
    // The nodes of the file (the root and each entry's element and attributes) that one entry
    // of the kind takes at most.
    virtual int ItemNodesAtMost() const = 0;

protected:
    // Every "Item" of the root; an entry without a GUID is skipped, one whose GUID is malformed
    // or already in the list is skipped with a warning.
    bool LoadFromFolder(const QString &APath, bool AIsClient) override;
    // The text of the user part, measured as the reader measures it, then written; a text the
    // reader would refuse raises EQvError naming the bound, the old file kept.
    bool SaveToFolder(const QString &APath) override;
    virtual bool ReadItemOf(pugi::xml_node ANode, std::unique_ptr<TDictItem> &AItem, bool AIsClient,
                            const QString &AGUID, const QString &ADataPath) = 0;
    // Writes the entry's attributes after its GUID; nothing else (any thread).
    virtual bool WriteItemOf(TXmlOut ANode, const TDictItem &AItem) const = 0;

private:
    // The text of the document of AItems.
    void WriteDocument(TXmlStream &AStream, const std::vector<const TDictItem *> &AItems) const;
};

template <class T> class TXmlDictSerializer : public TXmlDictSerializerBase {
public:
    TXmlDictSerializer(TDictItemList<T> &ADict, const QString &ACommonDataPath,
                       const QString &AClientDataPath)
        : TXmlDictSerializerBase(ADict, ACommonDataPath, AClientDataPath)
    {
    }

protected:
    virtual bool ReadItem(pugi::xml_node ANode, std::unique_ptr<T> &AItem, bool AIsClient,
                          const QString &AGUID, const QString &ADataPath) = 0;
    virtual bool WriteItem(TXmlOut ANode, const T &AItem) const = 0;
    virtual bool ParseItemLine(T &AItem, const QString &ALine, const QString &ADataPath,
                               QStringList &AWarnings) const = 0;

private:
    bool ReadItemOf(pugi::xml_node ANode, std::unique_ptr<TDictItem> &AItem, bool AIsClient,
                    const QString &AGUID, const QString &ADataPath) final
    {
        std::unique_ptr<T> item;
        const bool ok = ReadItem(ANode, item, AIsClient, AGUID, ADataPath);
        AItem = std::move(item);
        return ok;
    }
    bool WriteItemOf(TXmlOut ANode, const TDictItem &AItem) const final
    {
        return WriteItem(ANode, static_cast<const T &>(AItem));
    }
    bool ParseTextLine(TDictItem &AItem, const QString &ALine, const QString &ADataPath,
                       QStringList &AWarnings) const final
    {
        return ParseItemLine(static_cast<T &>(AItem), ALine, ADataPath, AWarnings);
    }
};

// The text of the duplicate-entry error and warning.
QString DictDuplicateText();
