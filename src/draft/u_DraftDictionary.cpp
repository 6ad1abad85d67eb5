/*
 * Gives access to lists of text values by code, read from relaxed JSON files and cached for the
 * running program. A lookup upper-cases the code and tries the shared store; on a miss the reader
 * picks the file that holds the code, repairs its text into strict JSON, parses it and stores
 * every named list found there, so one read serves the other codes of that file too. The store
 * belongs to one program folder and is emptied when that folder changes.
 */
#include "draft/u_DraftDictionary.h"

#include "base/u_Errors.h"
#include "base/u_HostServices.h"
#include "draft/u_DraftJson.h"
#include "draft/u_DraftModel.h"

#include <QFile>
#include <QFileInfo>

#include <map>

namespace {

using TValue = TDraftJson::TValue;

// The lists read so far, for the program folder they were read from; the program run from another
// folder reads its own.
std::map<QString, std::unique_ptr<QStringList>> &DraftDictionaryStore()
{
    static std::map<QString, std::unique_ptr<QStringList>> store;
    static QString folder;
    const QString current = ProgramFolderPath();
    // Clearing frees the lists, so a reference returned by GetValueList is good only until a
    // lookup made under another program folder.
    if (current != folder) {
        store.clear();
        folder = current;
    }
    return store;
}

// The lists come from the ".vks" files.
TDraftDictionary &DraftDictionaryReader()
{
    static TDraftDictionaryJSON reader;
    return reader;
}

bool IsListedCode(const char *AList, const QString &ACode)
{
    // The commas on both sides make the match whole: "STAIR" is found, while "ROOM" is not found
    // inside "LISTROOM". The comparison is case sensitive, so codes must arrive in upper case.
    return QString::fromLatin1(AList).contains(QLatin1Char(',') + ACode + QLatin1Char(','));
}

// A file of the program's "Data/" folder overrides the one that comes with the program.
QString DraftDictionaryFile(const QString &AName)
{
    // Joined without a separator, so the folder path has to end with one.
    const QString local = ProgramFolderPath() + QStringLiteral("Data/") + AName;
    if (QFileInfo::exists(local))
        return local;
    return QStringLiteral(":/data/draft/") + AName;
}

// Stores the list of one code unless it is known already; the first list of a code stays.
void StoreDraftList(const QString &ACode, const TValue *AArray)
{
    // Keeping the first list also keeps references handed out earlier valid when the same file is
    // read again for another code.
    auto &store = DraftDictionaryStore();
    if (store.count(ACode) != 0)
        return;
    // A missing or non-array value still stores an empty list, and the code then counts as known.
    // Each array element adds one item, so list indexes equal array positions.
    auto list = std::make_unique<QStringList>();
    if (AArray != nullptr && AArray->IsArray())
        for (const TValue &element : AArray->GetArray())
            list->append(DecodeUtf8Fallback(TDraftJson::RawText(element).value_or(QString())));
    store.emplace(ACode, std::move(list));
}

} // namespace

bool TDraftDictionary::LoadCode(const QString &)
{
    QV_ASSERT(false, "Не выбран класс словарей чертежа.");
    return false;
}

const QStringList &TDraftDictionary::GetValueList(const QString &ACode)
{
    const QString code = ACode.toUpper();
    auto &store = DraftDictionaryStore();
    auto found = store.find(code);
    if (found != store.end())
        return *found->second;
    // The result is not needed: a file can load well and still lack this code, so the store is
    // asked again.
    DraftDictionaryReader().LoadCode(code);
    found = store.find(code);
    if (found != store.end())
        return *found->second;
    // An empty list is remembered for a code that could not be loaded, so later lookups do not
    // open the file again.
    return *store.emplace(code, std::make_unique<QStringList>()).first->second;
}

QString TDraftDictionary::GetValueName(const QString &ACode, int AValueIndex)
{
    const QStringList &list = GetValueList(ACode);
    // An index outside the list, such as -1 for no choice, gives a null string.
    return AValueIndex >= 0 && AValueIndex < list.size() ? list[AValueIndex] : QString();
}

bool TDraftDictionaryJSON::LoadCode(const QString &ACode)
{
    QString name;
    if (IsListedCode(",EVACUATION,HEIGHT,LISTROOM,MANPROJECTION,MANMOBILITY,OPENING,STAIR,", ACode))
        name = QStringLiteral("ElementsData.vks");
    else if (IsListedCode(
                 ",CONSTRUCTIONS,FUNCTIONALTYPE,AUTOMATICSETFIREFIGHTING,AUTONOMOUSSETFIREFIGHTING,"
                 "TYPESFIREDETECTORS,ALERTANDEVACUATIONSYSTEM,SMOKEVENTILATIONSYSTEMS,INTERNALFIREPIPE,"
                 "OUTDOORFIREPIPE,PRIMARYEXTINGUISHINGMEDIA,HEATING,POWERSUPPLY,VENTILATION,FIRESPACING,",
                 ACode))
        name = QStringLiteral("ProjectData.vks");
    else
        return false;
    QFile file(DraftDictionaryFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return LoadText(DraftFileText(file.readAll()));
}

bool TDraftDictionaryJSON::LoadText(const QString &AText)
{
    TDraftJson json;
    if (!json.Parse(RepairRelaxedJson(AText)) || !json.Root().IsArray())
        return false;
    // True means that at least one named entry was seen, not that a particular code was among
    // them.
    bool stored = false;
    for (const TValue &entry : json.Root().GetArray()) {
        const TValue *name = TDraftJson::Find(entry, "Name");
        if (name == nullptr)
            name = TDraftJson::Find(entry, "nameForBlock");
        if (name == nullptr)
            continue;
        const QString code = DecodeUtf8Fallback(TDraftJson::RawText(*name).value_or(QString())).toUpper();
        // This entry carries two lists, which are stored under separate codes; "MAN" itself gets
        // none.
        if (code == QLatin1String("MAN")) {
            StoreDraftList(QStringLiteral("MANPROJECTION"), TDraftJson::Find(entry, "List1"));
            StoreDraftList(QStringLiteral("MANMOBILITY"), TDraftJson::Find(entry, "List2"));
        } else {
            const TValue *list = TDraftJson::Find(entry, "List");
            if (list == nullptr)
                list = TDraftJson::Find(entry, "pickerData");
            StoreDraftList(code, list);
        }
        stored = true;
    }
    return stored;
}

QString RepairRelaxedJson(const QString &AText)
{
    // One walk; what was kept so far is the text before the walk's position.
    auto isSeparator = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char(',') ||
               c == QLatin1Char(':') || c == QLatin1Char('[') || c == QLatin1Char(']') ||
               c == QLatin1Char('{') || c == QLatin1Char('}');
    };
    auto isStructural = [](QChar c) {
        return c == QLatin1Char(',') || c == QLatin1Char(':') || c == QLatin1Char('[') ||
               c == QLatin1Char(']') || c == QLatin1Char('{') || c == QLatin1Char('}');
    };
    QString out;
    out.reserve(AText.size() + AText.size() / 8);
    int depth = 0;
    bool inString = false;
    for (const QChar c : AText) {
        const bool first = out.isEmpty();
        // The last character kept, not the last one read: in "x", ] the blank is already dropped,
        // so the comma is seen right before the bracket and removed.
        const QChar before = first ? QChar() : out.back();
        if (c == QLatin1Char('}') && before == QLatin1Char(',')) {
            out.chop(1);
            out += c;
        } else if (c == QLatin1Char('[')) {
            ++depth;
            out += c;
        } else if (c == QLatin1Char(']')) {
            --depth;
            if (before == QLatin1Char(','))
                out.chop(1);
            out += c;
        } else if (c == QLatin1Char('"')) {
            inString = !inString;
            // Only quotes present in the text switch inString; those inserted below do not, so a
            // bare word stays outside a string until its closing quote is added.
            out += c;
        } else if (depth == 0 || (c == QLatin1Char(' ') && !inString) || c == QLatin1Char('\n') ||
                   c == QLatin1Char('\r')) {
            continue;
        } else if (!first && !inString &&
                   (((c == QLatin1Char(',') || c == QLatin1Char(':') || c == QLatin1Char('{')) &&
                     !isSeparator(before)) ||
                    (!isStructural(c) && isSeparator(before)))) {
            // Opens or closes a bare word: in {Name:"A"} the N after the brace gets a quote before
            // it, and so does the colon after the e, giving {"Name":"A"}.
            out += QLatin1Char('"');
            out += c;
        } else
            out += c;
    }
    return out;
}

TDraftDictionary &DraftDictionaryClass()
{
    return DraftDictionaryReader();
}
