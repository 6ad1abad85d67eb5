#pragma once
// The reference dictionaries: items with attributes addressed by name, the GUID-keyed owning
// list with its filtered and sorted view, and the serializers that read the read-only common
// folder and the user folder and write the user folder ("Main.xml"). The kinds (outdoor
// temperatures, fire-protection systems) add their attributes and their file formats.
// GUI thread only; nothing is locked.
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

    TEditItemEvent OnEditItem;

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

class IDictSerializer {
public:
    virtual bool Load() = 0;
    virtual bool Save() = 0;
    virtual bool AddFromTextFile(const QString &AFileName) = 0;
    virtual QString IniFileName() const = 0;
    // What the last Load or Save skipped or could not do (Russian texts); the viewer shows them.
    virtual QStringList TakeWarnings() = 0;

protected:
    ~IDictSerializer() = default;
};

// Reading and writing the folders of one list, without the file format.
class TDictSerializerBase : public IDictSerializer {
public:
    // The paths get a trailing "/" when not empty.
    TDictSerializerBase(TDictItemListBase &ADict, const QString &ACommonDataPath,
                        const QString &AClientDataPath);
    virtual ~TDictSerializerBase() = default;

    // Clears the list and reads the common folder, then the user folder. A folder that cannot
    // be read raises EQvError and leaves the list empty and not loaded.
    bool Load() override;
    // Writes the user folder. Only a loaded list is written: after a failed load the list
    // holds part of the user's entries at most, and writing it would lose the rest.
    bool Save() override;
    // Adds the entries of a text file, one per line, fields separated by ";". All or nothing:
    // a line that cannot be read, or a value its entry's form would refuse, raises EQvError naming
    // the line and leaves the list as it was; so does a file that cannot be read (missing, over
    // 16 MB, no regular file), naming it with the reason. False when no line gave an entry.
    bool AddFromTextFile(const QString &AFileName) override;
    QString IniFileName() const override;
    QStringList TakeWarnings() override;

    // The lines of a text file: by its byte-order mark, else UTF-8 when it is valid UTF-8,
    // else code page 1251.
    static QString DecodeText(const QByteArray &ABytes);
    // A ";"-separated field with one pair of enclosing double quotes removed (doubled quotes
    // inside become one); trimmed.
    static QString UnquoteField(const QString &AField);
    // A number field of an import line; a blank or non-numeric field raises EQvError.
    static double NumberField(const QString &AField);
    // The same held to what the entry's form takes: a value out of AInput's range raises EQvError
    // naming the field, so that an import stores nothing the form would refuse.
    static double NumberField(const QString &AField, const TInputField &AInput);

protected:
    virtual bool LoadFromFolder(const QString &APath, bool AIsClient) = 0;
    virtual bool SaveToFolder(const QString &APath) = 0;
    // False skips the line.
    virtual bool ParseTextLine(TDictItem &AItem, const QString &ALine, const QString &ADataPath) = 0;
    void Warn(const QString &AText) { FWarnings << AText; }

    TDictItemListBase &FDict;

private:
    QString FCommonDataPath;
    QString FClientDataPath;
    QStringList FWarnings;
};

// "Main.xml" with root "ItemList" and one "Item" per user entry.
class TXmlDictSerializerBase : public TDictSerializerBase {
public:
    using TDictSerializerBase::TDictSerializerBase;

protected:
    // Every "Item" of the root; an entry without a GUID is skipped, one whose GUID is malformed
    // or already in the list is skipped with a warning.
    bool LoadFromFolder(const QString &APath, bool AIsClient) override;
    bool SaveToFolder(const QString &APath) override;
    virtual bool ReadItemOf(pugi::xml_node ANode, std::unique_ptr<TDictItem> &AItem, bool AIsClient,
                            const QString &AGUID, const QString &ADataPath) = 0;
    virtual bool WriteItemOf(TXmlOut ANode, TDictItem &AItem, const QString &ADataPath) = 0;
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
    virtual bool WriteItem(TXmlOut ANode, T &AItem, const QString &ADataPath) = 0;
    virtual bool ParseItemLine(T &AItem, const QString &ALine, const QString &ADataPath) = 0;

private:
    bool ReadItemOf(pugi::xml_node ANode, std::unique_ptr<TDictItem> &AItem, bool AIsClient,
                    const QString &AGUID, const QString &ADataPath) final
    {
        std::unique_ptr<T> item;
        const bool ok = ReadItem(ANode, item, AIsClient, AGUID, ADataPath);
        AItem = std::move(item);
        return ok;
    }
    bool WriteItemOf(TXmlOut ANode, TDictItem &AItem, const QString &ADataPath) final
    {
        return WriteItem(ANode, static_cast<T &>(AItem), ADataPath);
    }
    bool ParseTextLine(TDictItem &AItem, const QString &ALine, const QString &ADataPath) final
    {
        return ParseItemLine(static_cast<T &>(AItem), ALine, ADataPath);
    }
};

// The text of the duplicate-entry error and warning.
QString DictDuplicateText();
