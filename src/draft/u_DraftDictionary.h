#pragma once
// The pick lists of the survey tool (room names, stair types, the project facts...) by list code.
// Every list is read once and kept while the program runs from the same folder; a code that was
// asked for once stays known, with an empty list when no file supplied it. GUI thread only.
#include <QString>
#include <QStringList>

#include <memory>

class TDraftDictionary {
public:
    virtual ~TDraftDictionary() = default;
    // Fills the store from a file for a code not in it yet; True when that file gave entries.
    virtual bool LoadCode(const QString &ACode);

    // The list of ACode (any letter case); never fails, the caller does not own it.
    static const QStringList &GetValueList(const QString &ACode);
    // The text of index AValueIndex of that list; empty outside the list.
    static QString GetValueName(const QString &ACode, int AValueIndex);
};

// The two ".vks" files "ElementsData.vks" and "ProjectData.vks": the program's folder
// (ProgramFolderPath()) "Data/" first, then the copies that come with the program.
class TDraftDictionaryJSON : public TDraftDictionary {
public:
    bool LoadCode(const QString &ACode) override;
    // Reads one ".vks" text and stores all its entries; False when it is no JSON array or has no
    // entry. A code already in the store keeps its first list.
    static bool LoadText(const QString &AText);
};

// The dictionary class in use: the one over the ".vks" files.
TDraftDictionary &DraftDictionaryClass();

// Makes the relaxed JSON of a ".vks" file parseable: quotes bare words, drops commas before "]"
// and "}", line breaks, blanks outside strings and everything outside the top-level array.
QString RepairRelaxedJson(const QString &AText);
