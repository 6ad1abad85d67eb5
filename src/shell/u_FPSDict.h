#pragma once
// The fire-protection-systems dictionary: systems with their mean time between failures or
// their probability of working, and an optional supporting document. The documents of a
// folder's entries lie in that folder; a save copies outside documents into the user folder and
// deletes the files there that no user entry uses any more. Folder kind "FPS". GUI thread only.
#include "shell/u_DictItems.h"

#include <QHash>

#include <functional>
#include <utility>

// What an entry's form takes, held to by an import as well: hours (a real number), a probability.
struct TFPSInputs {
    static constexpr TInputField Tf{"Наработка на отказ, час", {0, 1e9}};
    static constexpr TInputField Pe{"Вероятность эффективного срабатывания", {0, 1}};
};

class TFPSItem : public TDictItem {
public:
    using TDictItem::TDictItem;

    double Tf() const { return FTf; }
    void SetTf(double AValue) { FTf = AValue; }
    double Pe() const { return FPe; }
    void SetPe(double AValue) { FPe = AValue; }
    const QString &AttachFile() const { return FAttachFile; }
    void SetAttachFile(const QString &AValue) { FAttachFile = AValue; }
    // True when the document already lies in a dictionary folder and is shown by its name.
    bool FileAttached() const { return FFileAttached; }
    void SetFileAttached(bool AValue) { FFileAttached = AValue; }

    // exp(-1000 / Tf) while Tf is above 0 (working 1000 hours without failure), else Pe.
    double GetPe() const;

    // Opens AFileName (the document when empty) with its program. False without a name, for a
    // missing file, for a file that is no document (never a program or a script), or when
    // the desktop refuses.
    bool OpenAttachFile(const QString &AFileName = QString()) const;
    QString ShortAttachName() const;
    bool IsEmptyAttachFile() const { return FAttachFile.isEmpty(); }
    // The document lies in ADataPath.
    bool IsLocalAttachFile(const QString &ADataPath) const;
    // ADataPath + the document's name, with "_" + AIndex before the extension when AIndex >= 0;
    // empty without a document.
    QString LocalAttachFileName(const QString &ADataPath, int AIndex) const;

    bool GetAttrValue(const QString &AName, QString &AValue) const override;
    bool AttrSortKey(const QString &AName, TDictSortKey &AKey) const override;
    // Name, Tf, the source's GetPe as Pe while Tf is not above 0, and the document (not FileAttached).
    void Assign(const TDictItem &ASrcItem) override;
    static const TDictAttrs &ClassAttrs();
    static int AttrCount() { return DictAttrCount(ClassAttrs()); }
    static bool AttrInfo(const QString &AName, QString &ACaption, TAttrType &AType)
    {
        return DictAttrInfo(ClassAttrs(), AName, ACaption, AType);
    }
    static bool AttrName(int AIndex, QString &AName) { return DictAttrName(ClassAttrs(), AIndex, AName); }
    const TDictAttrs &Attrs() const override { return ClassAttrs(); }

    // The types "Открыть файл" hands to the desktop: documents and pictures by extension,
    // and never a file whose content is a program or a script.
    static bool IsDocumentFile(const QString &AFileName);

private:
    double FTf = 0;
    double FPe = 0;
    QString FAttachFile;
    bool FFileAttached = false;
};

class TFPSItemList : public TDictItemList<TFPSItem> {
public:
    // The first item of the whole list with that flag whose document is AFileName: a bare name
    // is compared with the documents' names, a path with their paths; nullptr when none.
    TFPSItem *UseAttachFile(const QString &AFileName, bool AIsClient) const;
    // A path unchanged; a bare name as the path of the document of that name; empty when no
    // item uses the name.
    QString AttachFullName(const QString &AFileName, bool AIsClient) const;
    // The distinct documents of the user items (by path, in list order): the name for a kept
    // document, else the path, with the item.
    std::vector<std::pair<QString, TFPSItem *>> AttachFileList() const;
    // Deletes the files directly in APathData that match none of the masks (separated by ",",
    // ";" or "|") and that no user item uses. Links are never followed nor deleted. Returns the
    // names deleted.
    QStringList DeleteNotUsedFile(const QString &APathData, const QString &AExcludeMask) const;
};

class TXmlFPSSerializer : public TXmlDictSerializer<TFPSItem> {
public:
    // Over GetExeDictPath() + "FPS" and GetUserDictPath() + "FPS".
    explicit TXmlFPSSerializer(TFPSItemList &ADict);
    TXmlFPSSerializer(TFPSItemList &ADict, const QString &ACommonDataPath, const QString &AClientDataPath);

    // The element, "GUID", "Name", "Tf", "Pe", "AttachFile".
    int ItemNodesAtMost() const override { return 6; }

protected:
    // Copies outside documents in (an entry whose document cannot be copied loses it, with a
    // warning), writes the entries, then deletes the documents no user entry uses any more;
    // "Main.xml" and "*.ini" stay.
    bool SaveToFolder(const QString &APath) override;
    // A document name that is not a bare file name is dropped with a warning: nothing read from
    // a file may point outside its folder.
    bool ReadItem(pugi::xml_node ANode, std::unique_ptr<TFPSItem> &AItem, bool AIsClient,
                  const QString &AGUID, const QString &ADataPath) override;
    // "Name", "Tf", "Pe" while Tf is not above 0, and "AttachFile": the document's file name.
    bool WriteItem(TXmlOut ANode, const TFPSItem &AItem) const override;
    // "name;Tf;Pe;document file name" (the document beside the text file). A document that is not
    // there is left out of the entry, with a warning.
    bool ParseItemLine(TFPSItem &AItem, const QString &ALine, const QString &ADataPath,
                       QStringList &AWarnings) const override;

private:
    TFPSItemList &List() const { return static_cast<TFPSItemList &>(FDict); }
    // A free name for a copy in APath: no file and no other user entry has it.
    QString FreeCopyName(const TFPSItem &AItem, const QString &APath) const;
    // Gives every user entry whose document lies outside APath a copy of it in APath, or none.
    void CopyDocumentsIn(const QString &APath);

    QHash<QString, QString> FFiles; // outside document -> its copy, for one save
};
