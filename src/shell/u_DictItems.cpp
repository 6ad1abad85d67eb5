/*
 * Keeps a dictionary of items in memory, shows it filtered and sorted, and moves it to and from
 * files. The list owns the items, finds them by GUID, and can lay a view of plain pointers over
 * them that indexes then refer to. A serializer fills the list from a common folder and then a
 * client one, and writes back only the client items. Saving needs a completed load first. Text
 * import runs in two steps, a job that parses and a later call that adds the result. Size checks
 * measure the same XML output that saving produces, so an oversized dictionary is refused before
 * it is written.
 */
#include "shell/u_DictItems.h"

#include "base/FileUtils.h"
#include "base/FloatUtils.h"
#include "base/u_BackgroundRun.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <utility>

QString DictDuplicateText()
{
    return QStringLiteral("Дублирование элементов справочника");
}

// ---- Attribute tables ---------------------------------------------------------------------------

int DictAttrCount(const TDictAttrs &AAttrs)
{
    return int(AAttrs.size());
}

// Names are compared exactly, case included. ACaption and AType keep their old values when the
// name is not found.
bool DictAttrInfo(const TDictAttrs &AAttrs, const QString &AName, QString &ACaption, TAttrType &AType)
{
    for (const TDictAttr &attr : AAttrs)
        if (attr.Name == AName) {
            ACaption = attr.Caption;
            AType = attr.Type;
            return true;
        }
    return false;
}

// An index outside the table is an ordinary answer here, not an error: AllAttrText counts upwards
// until it gets false.
bool DictAttrName(const TDictAttrs &AAttrs, int AIndex, QString &AName)
{
    if (AIndex < 0 || AIndex >= int(AAttrs.size()))
        return false;
    AName = AAttrs[size_t(AIndex)].Name;
    return true;
}

// ---- TDictItem ----------------------------------------------------------------------------------

TDictItem::TDictItem(const QString &AGUID, bool AIsClient) : FIsClient(AIsClient)
{
    // Empty text is allowed and leaves FGUID as it was; any other text must have the braced form
    // ParseGUID takes.
    if (!AGUID.isEmpty() && !ParseGUID(AGUID, FGUID))
        throw EQvError(QStringLiteral("\"%1\" не является идентификатором элемента справочника").arg(AGUID));
}

const TDictAttrs &TDictItem::ClassAttrs()
{
    // The position in this table is the attribute index that AttrValue and the list's Sort use, so
    // reordering entries changes what a stored index means.
    static const TDictAttrs attrs{{QStringLiteral("NAME"), QStringLiteral("Наименование"), atLongStr}};
    return attrs;
}

QString TDictItem::AllAttrText() const
{
    QString text;
    QString value;
    // Stops at the first index without a value, so an attribute that is listed but not answered by
    // GetAttrValue would also hide the ones after it from the filter. The blank before each value
    // keeps a filter word from matching across two neighbouring values.
    for (int i = 0; AttrValue(i, value); ++i)
        text += QLatin1Char(' ') + value;
    return text;
}

bool TDictItem::GetAttrValue(const QString &AName, QString &AValue) const
{
    if (!SameAttr(AName, "NAME"))
        return false;
    AValue = FName;
    return true;
}

// The upper-cased text makes sorting by name ignore case.
bool TDictItem::AttrSortKey(const QString &AName, TDictSortKey &AKey) const
{
    if (!SameAttr(AName, "NAME"))
        return false;
    AKey.IsNumber = false;
    AKey.Text = FName.toUpper();
    return true;
}

namespace {
// Numbers are compared as numbers only when both keys are numeric; otherwise the texts decide.
// Text order is by character code, not by the language's alphabet: Ё (U+0401) comes before А
// (U+0410).
int CompareKeys(const TDictSortKey &A, const TDictSortKey &B)
{
    if (A.IsNumber && B.IsNumber)
        return A.Number < B.Number ? -1 : (A.Number > B.Number ? 1 : 0);
    return A.Text.compare(B.Text);
}
} // namespace

// Fails when either item does not know the attribute, and then AResult is left untouched.
bool TDictItem::CompareAttr(const QString &AName, const TDictItem &AOther, int &AResult) const
{
    TDictSortKey a, b;
    if (!AttrSortKey(AName, a) || !AOther.AttrSortKey(AName, b))
        return false;
    AResult = CompareKeys(a, b);
    return true;
}

// Only the name is copied. The GUID and the client flag stay those of the target, so a copy does
// not take over the identity of its source.
void TDictItem::Assign(const TDictItem &ASrcItem)
{
    FName = ASrcItem.FName;
}

bool TDictItem::AttrValue(int AIndex, QString &AValue) const
{
    QString name;
    return DictAttrName(Attrs(), AIndex, name) && GetAttrValue(name, AValue);
}

// Expects the words in upper case already, as ApplyFilter passes them. Each word must occur
// somewhere in the attribute text, in any order and also inside a longer word; no words at all
// accept the item.
bool TDictItem::RelevantFilter(const QStringList &AFilters) const
{
    if (AFilters.isEmpty())
        return true;
    const QString text = AllAttrText().toUpper();
    // Every value adds at least its blank, so the text is empty only when the item gave no
    // attribute value.
    if (text.isEmpty())
        return false;
    return std::all_of(AFilters.begin(), AFilters.end(), [&](const QString &w) { return text.contains(w); });
}

QString TDictItem::GUIDToText(const QUuid &AGUID)
{
    return AGUID.toString(QUuid::WithBraces).toUpper();
}

bool TDictItem::ParseGUID(const QString &AText, QUuid &AGUID)
{
    // The one form the files use; QUuid alone would also take the text without braces.
    if (AText.size() != 38 || AText.front() != QLatin1Char('{') || AText.back() != QLatin1Char('}'))
        return false;
    // Checks the 36 characters between the braces, grouped 8-4-4-4-12: the first group takes
    // positions 1 to 8, so the dashes stand at 9, 14, 19 and 24. AGUID is written only after all
    // of them pass.
    for (int i = 1; i < 37; ++i) {
        const QChar c = AText.at(i);
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                         (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
                         (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
        if (dash ? c != QLatin1Char('-') : !hex)
            return false;
    }
    AGUID = QUuid::fromString(AText);
    return true;
}

// ---- TDictItemListBase --------------------------------------------------------------------------

TDictItemListBase::~TDictItemListBase() = default;

// The view and the GUID index hold plain pointers to items that FList owns, so they are emptied
// before the items are destroyed. A sort index of -2 means no sorting, and the cleared loaded flag
// makes the serializer refuse to save.
void TDictItemListBase::Clear()
{
    DropView();
    FDict.clear();
    FList.clear();
    FSortAttrIndex = -2;
    FSortDesc = false;
    FLoaded = false;
    FChanged = false;
}

void TDictItemListBase::CheckKind(const TDictItem &AItem) const
{
    if (!IsOfKind(AItem))
        QvAssertFail("Item type mismatch", __FILE__, __LINE__);
}

// The index counts in the view while there is one and in the full list otherwise, so the same
// number can mean another item after filtering or sorting.
TDictItem *TDictItemListBase::GetItem(int AIndex) const
{
    const int count = ItemCount();
    if (AIndex < 0 || AIndex >= count)
        throw EQvError(QStringLiteral("Индекс списка вне границ (%1)").arg(AIndex));
    return FHasView ? FView[size_t(AIndex)] : FList[size_t(AIndex)].get();
}

int TDictItemListBase::ItemCount() const
{
    return int(FHasView ? FView.size() : FList.size());
}

// The new item belongs to the caller and is not in the list until AddItem takes it. The source
// must be of the list's own kind.
std::unique_ptr<TDictItem> TDictItemListBase::CreateItem(const TDictItem *ASrcItem) const
{
    std::unique_ptr<TDictItem> item = NewItem();
    if (ASrcItem) {
        CheckKind(*ASrcItem);
        item->Assign(*ASrcItem);
    }
    return item;
}

// Takes ownership in any case: when a check throws, the passed item is destroyed and the list
// stays unchanged. The returned index fits GetItem. If a view shows 3 of 10 items, the new one
// gets index 3 there, at the end, without being filtered or sorted into place.
int TDictItemListBase::AddItem(std::unique_ptr<TDictItem> AItem)
{
    QV_CHECK(AItem != nullptr);
    CheckKind(*AItem);
    // The GUID is the key of the index, so a missing one is made before the search for duplicates.
    if (AItem->IsEmpty())
        AItem->NewGUID();
    if (FDict.contains(AItem->GUID()))
        throw EQvError(DictDuplicateText() + QStringLiteral(": ") + AItem->GUIDText());
    TDictItem *item = AItem.get();
    FDict.insert(item->GUID(), item);
    FList.push_back(std::move(AItem));
    FChanged = true;
    if (FHasView) {
        FView.push_back(item);
        return int(FView.size()) - 1;
    }
    return int(FList.size()) - 1;
}

// Only client items can be removed; for a common or unknown one the answer is false and nothing
// changes.
bool TDictItemListBase::RemoveItem(const QUuid &AGUID)
{
    TDictItem *item = FindItem(AGUID);
    if (item == nullptr || !item->IsClient())
        return false;
    FDict.remove(AGUID);
    // The pointer must leave the index and the view before FList drops the item, because that
    // destroys it. An item the view does not show is simply not found here.
    FView.erase(std::remove(FView.begin(), FView.end(), item), FView.end());
    // FList and the GUID index hold the same items, so an item that FindItem returned is found
    // here too.
    FList.erase(std::find_if(FList.begin(), FList.end(), [item](const auto &p) { return p.get() == item; }));
    FChanged = true;
    return true;
}

// Gives -1 for an unknown GUID and also for an item that is in the list but hidden by the current
// filter.
int TDictItemListBase::IndexOf(const QUuid &AGUID) const
{
    const TDictItem *item = FindItem(AGUID);
    if (item == nullptr)
        return -1;
    if (FHasView) {
        const auto it = std::find(FView.begin(), FView.end(), item);
        return it == FView.end() ? -1 : int(it - FView.begin());
    }
    const auto it =
        std::find_if(FList.begin(), FList.end(), [item](const auto &p) { return p.get() == item; });
    return int(it - FList.begin());
}

// ACount is the number of items about to be added, not the new total.
void TDictItemListBase::Reserve(qsizetype ACount)
{
    FDict.reserve(FDict.size() + ACount);
    FList.reserve(FList.size() + size_t(ACount));
    if (FHasView)
        FView.reserve(FView.size() + size_t(ACount));
}

// An empty text means no objection, which is also the answer while no serializer is attached to
// the list.
QString TDictItemListBase::WriteRefusal(const TDictItem *AReplaced, const TDictItem &ACandidate) const
{
    return OnWriteRefusal ? OnWriteRefusal(AReplaced, ACandidate) : QString();
}

// The handler gets true as its third argument for a common item and reports through the last one
// whether it changed anything. Without a handler nothing is edited. FChanged is only ever raised
// here, so an edit without changes does not hide an earlier one.
bool TDictItemListBase::EditItem(TDictItem &AItem)
{
    CheckKind(AItem);
    if (!OnEditItem)
        return false;
    bool changed = false;
    OnEditItem(*this, AItem, !AItem.IsClient(), changed);
    if (changed)
        FChanged = true;
    return changed;
}

// Rebuilds the view from the full list, so a new filter replaces the previous one instead of
// narrowing it. With neither filter nor sorting no view is made and indexes count in list order. A
// filter of blanks alone gives no words and so shows every item.
void TDictItemListBase::ApplyFilter(const QString &AFilter)
{
    DropView();
    if (AFilter.isEmpty() && FSortAttrIndex == -2)
        return;
    // Empty words (leading or doubled blanks) would match nothing; they are dropped.
    const QStringList words = AFilter.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    FView.reserve(FList.size());
    for (const auto &item : FList)
        if (item->RelevantFilter(words))
            FView.push_back(item.get());
    FHasView = true;
    if (FSortAttrIndex >= -1)
        SortView();
}

void TDictItemListBase::Sort(int AAttrIndex, bool ADesc)
{
    // Must be set before ApplyFilter is called: with an empty filter and the index still at -2
    // that method returns without building a view to sort.
    FSortAttrIndex = AAttrIndex;
    FSortDesc = ADesc;
    if (!FHasView)
        ApplyFilter(QString()); // builds the whole view and sorts it
    else
        SortView();
}

void TDictItemListBase::SortView()
{
    QString name;
    // An index of -2, or one past the attribute table, leaves the view in the order it has; -1
    // sorts by origin instead of by an attribute.
    if (FSortAttrIndex < -1 || (FSortAttrIndex >= 0 && !DictAttrName(KindAttrs(), FSortAttrIndex, name)))
        return;
    const bool desc = FSortDesc;
    if (FSortAttrIndex == -1) {
        // Common items first.
        std::sort(FView.begin(), FView.end(), [desc](const TDictItem *a, const TDictItem *b) {
            // The flag counts 0 for common and 1 for client items. Both directions use a strict
            // comparison, because std::sort needs false for equal items; those may end up in any
            // order among themselves.
            const int r = int(a->IsClient()) - int(b->IsClient());
            return desc ? r > 0 : r < 0;
        });
        return;
    }
    // The keys are made once per item: upper-casing names inside the comparison would cost a
    // large dictionary most of its sort time.
    std::vector<std::pair<TDictSortKey, TDictItem *>> keyed;
    keyed.reserve(FView.size());
    for (TDictItem *item : FView) {
        TDictSortKey key;
        // Every attribute listed in KindAttrs() must also be known to AttrSortKey, or sorting by
        // it ends in this assertion.
        QV_ASSERT(item->AttrSortKey(name, key), "Item attribute cannot be compared");
        keyed.emplace_back(std::move(key), item);
    }
    std::sort(keyed.begin(), keyed.end(), [desc](const auto &a, const auto &b) {
        const int r = CompareKeys(a.first, b.first);
        return desc ? r > 0 : r < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        FView[i] = keyed[i].second;
}

// ---- TDictSerializerBase ------------------------------------------------------------------------

namespace {
// File names are appended directly to the paths, so they need the closing slash. An empty path
// stays empty, since it means there is no such folder; a slash would turn it into the root.
QString WithSlash(const QString &APath)
{
    if (APath.isEmpty() || APath.endsWith(QLatin1Char('/')))
        return APath;
    return APath + QLatin1Char('/');
}
} // namespace

TDictSerializerBase::TDictSerializerBase(TDictItemListBase &ADict, const QString &ACommonDataPath,
                                         const QString &AClientDataPath)
    : FDict(ADict), FCommonDataPath(WithSlash(ACommonDataPath)), FClientDataPath(WithSlash(AClientDataPath))
{
    // Measures the client part as it would be after the change: without the replaced item, if one
    // is given, and with the candidate. Nothing in the list is touched by the question.
    FDict.OnWriteRefusal = [this](const TDictItem *AReplaced, const TDictItem &ACandidate) {
        TDictWrittenSize size = UserPartSize(AReplaced);
        size += WrittenSize({&ACandidate});
        return SizeRefusal(size);
    };
}

TDictSerializerBase::~TDictSerializerBase()
{
    // The handler holds a pointer to this serializer, so it must not outlive it. This also means
    // that the list has to be destroyed after the serializer.
    FDict.OnWriteRefusal = nullptr;
}

// The common folder is read first, so when both hold the same GUID the client entry is the one
// skipped. A missing folder is no error: the list counts as loaded, and the result only tells
// whether an item was read.
bool TDictSerializerBase::Load()
{
    FDict.Clear();
    bool any = false;
    QString reading;
    try {
        if (!FCommonDataPath.isEmpty() && QFileInfo(FCommonDataPath).isDir()) {
            reading = FCommonDataPath;
            any = LoadFromFolder(FCommonDataPath, false);
        }
        if (!FClientDataPath.isEmpty() && QFileInfo(FClientDataPath).isDir()) {
            reading = FClientDataPath;
            // The call stands on the left of the || so that the client folder is read even when
            // the common one has already given items.
            any = LoadFromFolder(FClientDataPath, true) || any;
        }
    } catch (const EQvAssertion &) {
        // Items read before the failure are dropped as well; clearing also resets the loaded flag,
        // which blocks Save.
        FDict.Clear();
        throw;
    } catch (const EQvError &e) {
        // Not loaded, the list is never saved (Save): the file that was not read stays as it is.
        FDict.Clear();
        throw EQvError(
            QStringLiteral("%1\nСправочник не открыт. Файл оставлен как есть: ни один элемент в нем "
                           "не потерян, и программа не изменит его, пока не сможет прочитать. "
                           "Чтобы работать со справочником без этого файла, переместите его из папки "
                           "\"%2\".")
                .arg(e.message(), QDir::toNativeSeparators(reading)));
    } catch (...) {
        FDict.Clear();
        throw;
    }
    FDict.SetLoaded(true);
    // AddItem marked the list as changed for every item it read, so the mark is taken back once
    // loading is complete.
    FDict.SetChanged(false);
    return any;
}

// A list that was never loaded completely is refused, otherwise a partial list could overwrite the
// user's file. The changed mark stays set unless the writing reports success.
bool TDictSerializerBase::Save()
{
    if (!FDict.Loaded() || FClientDataPath.isEmpty())
        return false;
    if (!QDir().mkpath(FClientDataPath))
        return false;
    const bool ok = SaveToFolder(FClientDataPath);
    if (ok)
        FDict.SetChanged(false);
    return ok;
}

QString TDictSerializerBase::IniFileName() const
{
    return FClientDataPath.isEmpty() ? QString() : FClientDataPath + QStringLiteral("Viewer.ini");
}

// Hands the warnings over and empties the store, so each one is delivered once.
QStringList TDictSerializerBase::TakeWarnings()
{
    return std::exchange(FWarnings, {});
}

TDictWrittenSize TDictSerializerBase::UserPartSize(const TDictItem *AExcept) const
{
    std::vector<const TDictItem *> items;
    items.reserve(FDict.AllItems().size());
    for (const auto &item : FDict.AllItems())
        if (item->IsClient() && item.get() != AExcept)
            items.push_back(item.get());
    return WrittenSize(items);
}

// A byte order mark decides first, then valid UTF-8, and only then Windows-1251. UTF-8 can be
// tried before it because Cyrillic text in 1251 rarely forms valid sequences: "Да" is C4 E0, and
// E0 cannot follow C4 in UTF-8.
QString TDictSerializerBase::DecodeText(const QByteArray &ABytes)
{
    if (auto enc = QStringConverter::encodingForData(ABytes)) {
        QStringDecoder decoder(*enc);
        return decoder(ABytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(ABytes);
    if (!utf8.hasError())
        return text;
    return Cp1251ToStr(ABytes);
}

// Blanks outside the quotes are dropped and those inside are kept; a doubled quote stands for one,
// so "5"" pipe" gives 5" pipe. The length check leaves a single quote character as it is, which
// would otherwise count as both the opening and the closing one.
QString TDictSerializerBase::UnquoteField(QStringView AField)
{
    const QStringView s = AField.trimmed();
    if (s.size() >= 2 && s.front() == QLatin1Char('"') && s.back() == QLatin1Char('"'))
        return s.mid(1, s.size() - 2).toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return s.toString();
}

// The fields are views into ALine, so the line must live as long as they are used.
TDictSerializerBase::TLineFields TDictSerializerBase::LineFields(const QString &ALine)
{
    return QStringView(ALine).split(QLatin1Char(';'));
}

// Only the first field decides: " ;5;7" is skipped although numbers follow, while a first field of
// two quotes is not blank and counts as an entry.
bool TDictSerializerBase::LineSkipped(QStringView ALine)
{
    const qsizetype end = ALine.indexOf(QLatin1Char(';'));
    return ALine.first(end < 0 ? ALine.size() : end).trimmed().isEmpty();
}

// A field missing at the end of a line reads as empty text, unlike NumberField, which refuses it.
QString TDictSerializerBase::TextField(const TLineFields &AFields, int AIndex)
{
    return AIndex < AFields.size() ? UnquoteField(AFields[AIndex]) : QString();
}

// Returns a value only if the field exists, is filled, is a finite number and lies in the input's
// range; each failure has its own message. AIndex counts from 0, the messages from 1.
double TDictSerializerBase::NumberField(const TLineFields &AFields, int AIndex, const TInputField &AInput)
{
    if (AIndex >= AFields.size())
        throw EQvError(QStringLiteral("нет поля «%1»: оно %2-е по счету, а полей в строке %3")
                           .arg(AInput.Name())
                           .arg(AIndex + 1)
                           .arg(AFields.size()));
    const QString s = AFields[AIndex].trimmed().toString();
    if (s.isEmpty())
        throw EQvError(
            QStringLiteral("не заполнено поле «%1» (%2-е по счету)").arg(AInput.Name()).arg(AIndex + 1));
    if (!IsFloatStr(s) || !std::isfinite(StrToFloatAnySep(s)))
        throw EQvError(
            QStringLiteral("значение поля «%1» (\"%2\") не является числом").arg(AInput.Name(), s));
    const double value = StrToFloatAnySep(s);
    if (AInput.Range.Holds(value))
        return value;
    QString request = AInput.Range.Request();
    request.chop(1); // the message's own full stop follows
    throw EQvError(QStringLiteral("значение поля «%1» (%2) вне допустимого диапазона, %3")
                       .arg(AInput.Name(), s, request));
}

namespace {

QString ImportRefusal(const QString &AFileName, const QString &AReason)
{
    return QStringLiteral("Файл \"%1\" не загружен: %2. Справочник не изменен.")
        .arg(QDir::toNativeSeparators(AFileName), AReason);
}

// Entries read between two looks at a stop and two progress reports.
constexpr int ImportStep = 4096;

// Calls AProc (the line, its number in the file) for every line of AText that gives an entry
// (LineSkipped), lines ending at CR LF, LF or CR; false from AProc stops. Views into the text:
// nothing is kept of the lines.
template <class F> void ForEachEntryLine(const QString &AText, F AProc)
{
    const QChar *data = AText.constData();
    const qsizetype size = AText.size();
    int number = 1;
    for (qsizetype start = 0; start <= size;) {
        qsizetype end = start;
        while (end < size && data[end] != QLatin1Char('\n') && data[end] != QLatin1Char('\r'))
            ++end;
        const QStringView line(data + start, end - start);
        if (!TDictSerializerBase::LineSkipped(line) && !AProc(line, number))
            return;
        if (end >= size)
            return;
        start =
            end +
            (data[end] == QLatin1Char('\r') && end + 1 < size && data[end + 1] == QLatin1Char('\n') ? 2 : 1);
        // Skipped lines are counted too, so the number in a message is the one an editor shows.
        ++number;
    }
}

} // namespace

// Returns the work instead of doing it, so that it can run in the background. The items collect in
// the result and reach the list only through AddImport, which is why an error or a stop leaves the
// dictionary unchanged. The job uses this serializer, which must exist until it ends.
TDictImportJob TDictSerializerBase::ImportJob(const QString &AFileName)
{
    // The job reads the list only through what is taken here.
    const TDictWrittenSize before = UserPartSize();
    return [this, AFileName, before](TRunControl *AControl) {
        QByteArray bytes;
        if (const QString refused = ReadFileWithin(AFileName, MaxImportFileBytes, bytes); !refused.isEmpty())
            throw EQvError(ImportRefusal(AFileName, refused));
        const QString text = DecodeText(bytes);
        // Frees the raw bytes now, so that they do not stay in memory beside the decoded text
        // while the items are made.
        QByteArray().swap(bytes);
        const QString dataPath = WithSlash(QFileInfo(AFileName).absolutePath());
        // Every line that is not skipped gives an entry or refuses the file: whether the entries
        // fit is known before one is made.
        qint64 count = 0;
        ForEachEntryLine(text, [&count](QStringView, int) {
            ++count;
            return true;
        });
        // The byte size is not known yet and is passed as 0, so this first check is about the
        // number of items; the bytes are checked at the end.
        if (const QString refused = SizeRefusal({before.Items + count, 0}); !refused.isEmpty())
            throw EQvError(ImportRefusal(AFileName, refused));
        TDictImport result;
        result.Items.reserve(size_t(count));
        int warned = 0;
        QStringList warnings;
        ForEachEntryLine(text, [&](QStringView ALine, int ANumber) {
            const qint64 done = qint64(result.Items.size());
            // Looks at the stop request and reports at 0, 4096, 8192 finished items and so on.
            // With 10000 entries the total is 10000 / 4096 + 1 = 3 and the reported steps are 0, 1
            // and 2.
            if (AControl != nullptr && done % ImportStep == 0) {
                AControl->CheckStop();
                TProgressData progress;
                progress.Iteration = int(done / ImportStep);
                progress.IterAll = int(count / ImportStep) + 1;
                AControl->ReportProgress(progress);
            }
            std::unique_ptr<TDictItem> item = FDict.NewItem();
            warnings.clear();
            try {
                // A line the parser declines is passed over together with its warnings, and
                // reading goes on; an exception ends the whole import.
                if (!ParseTextLine(*item, ALine.toString(), dataPath, warnings))
                    return true;
            } catch (const EQvError &e) {
                throw EQvError(QStringLiteral("Ошибка в строке %1 файла \"%2\": %3. Справочник не изменен.")
                                   .arg(ANumber)
                                   .arg(QDir::toNativeSeparators(AFileName), e.message()));
            }
            // The counter goes on past the limit while the texts are no longer kept, so the
            // closing warning can tell how many were left out.
            for (const QString &w : std::as_const(warnings))
                if (warned++ < MaxImportWarnings)
                    result.Warnings << QStringLiteral("Строка %1: %2").arg(ANumber).arg(w);
            result.Items.push_back(std::move(item));
            return true;
        });
        if (warned > MaxImportWarnings)
            result.Warnings
                << QStringLiteral("И еще замечаний того же рода: %1.").arg(warned - MaxImportWarnings);
        std::vector<const TDictItem *> added;
        added.reserve(result.Items.size());
        for (const auto &item : result.Items)
            added.push_back(item.get());
        // Sizes can be added because WrittenSize leaves out the document's frame; SizeRefusal adds
        // that once for the total.
        TDictWrittenSize size = before;
        size += WrittenSize(added);
        if (const QString refused = SizeRefusal(size); !refused.isEmpty())
            throw EQvError(ImportRefusal(AFileName, refused));
        return result;
    };
}

// Belongs on the side that owns the list, after the job has ended. The result tells whether any
// item came in, and the warnings wait for TakeWarnings.
bool TDictSerializerBase::AddImport(TDictImport &&AImport)
{
    FDict.Reserve(qsizetype(AImport.Items.size()));
    for (auto &item : AImport.Items)
        FDict.AddItem(std::move(item));
    FWarnings << AImport.Warnings;
    return !AImport.Items.empty();
}

bool TDictSerializerBase::AddFromTextFile(const QString &AFileName)
{
    // Runs the job at once in the calling thread; without a control there are no progress reports
    // and no stopping.
    return AddImport(ImportJob(AFileName)(nullptr));
}

// ---- TXmlDictSerializerBase ---------------------------------------------------------------------

const TXmlLimits &DictFileLimits()
{
    // Loading, saving and SizeRefusal share these limits, so the checks before a change match what
    // the reader will accept later.
    static const TXmlLimits limits{qint64(256) << 20, 4'000'000, 256, 0, {}, 0};
    return limits;
}

namespace {

// The bytes of a document of one or more entries that are not the entries': the declaration and
// the root's tags.
qint64 DictFrameBytes()
{
    static const qint64 bytes = [] {
        const auto size = [](int AItems) {
            qint64 written = 0;
            TXmlStream stream(true, [&written](const char *, size_t ASize) { written += qint64(ASize); });
            stream.Declaration();
            const TXmlOut root = stream.BeginStreamedRoot("ItemList");
            for (int i = 0; i < AItems; ++i)
                root.append_child("Item");
            stream.Finish();
            return written;
        };
        // One entry gives frame + entry and two give frame + 2 entries, so twice the first minus
        // the second leaves the frame: with a frame of 60 and an entry of 10 it is 2 * 70 - 80 =
        // 60. Zero entries cannot be measured directly, as an empty list is printed in another
        // way.
        return 2 * size(1) - size(2);
    }();
    return bytes;
}

QString GroupedCount(qint64 ACount)
{
    return FormatFloat(QStringLiteral("#,##0"), double(ACount), RussianFormatSettings());
}

} // namespace

// Saving and measuring both go through here, so the measured size follows any change of the format
// by itself.
void TXmlDictSerializerBase::WriteDocument(TXmlStream &AStream,
                                           const std::vector<const TDictItem *> &AItems) const
{
    AStream.Declaration();
    // An empty list prints as the tree printer prints it; a full one goes to a sink as it is written.
    const TXmlOut root =
        AItems.empty() ? AStream.Document().append_child("ItemList") : AStream.BeginStreamedRoot("ItemList");
    for (const TDictItem *item : AItems) {
        const TXmlOut node = root.append_child("Item");
        XmlWriteText(node, "GUID", item->GUIDText());
        WriteItemOf(node, *item);
    }
    AStream.Finish();
}

TDictWrittenSize TXmlDictSerializerBase::WrittenSize(const std::vector<const TDictItem *> &AItems) const
{
    // An empty list has a frame of its own form, so subtracting DictFrameBytes from it would give
    // a wrong size.
    if (AItems.empty())
        return {};
    qint64 written = 0;
    // The sink only counts the bytes and keeps none, so measuring a large dictionary does not need
    // memory for its text.
    TXmlStream stream(true, [&written](const char *, size_t ASize) { written += qint64(ASize); });
    WriteDocument(stream, AItems);
    return {qint64(AItems.size()), written - DictFrameBytes()};
}

qint64 TXmlDictSerializerBase::MaxUserItems() const
{
    // Uses the largest number of nodes an item can take and rounds down: 1000 nodes at 10 per item
    // would allow 998 / 10 = 99 items. If WriteItemOf starts writing more nodes, ItemNodesAtMost
    // has to grow with it, or the file could exceed the reader's limit.
    return (DictFileLimits().MaxNodes - 2) / ItemNodesAtMost(); // the declaration and the root take two
}

// Empty text means the size fits; exactly reaching a limit is still allowed. The number of items
// is checked before the bytes.
QString TXmlDictSerializerBase::SizeRefusal(const TDictWrittenSize &ASize) const
{
    if (ASize.Items > MaxUserItems())
        return QStringLiteral("собственных элементов в справочнике было бы %1, а программа читает справочник "
                              "не более чем из %2 собственных элементов")
            .arg(GroupedCount(ASize.Items), GroupedCount(MaxUserItems()));
    const qint64 bytes = ASize.Items > 0 ? DictFrameBytes() + ASize.Bytes : 0;
    if (bytes > DictFileLimits().MaxBytes)
        return QStringLiteral("файл собственных элементов справочника занял бы %1, а программа читает его "
                              "не больше %2")
            .arg(XmlSizeText(bytes), XmlSizeText(DictFileLimits().MaxBytes));
    return QString();
}

// A folder without Main.xml is simply empty and gives false, while a file that cannot be read
// throws and ends the whole Load.
bool TXmlDictSerializerBase::LoadFromFolder(const QString &APath, bool AIsClient)
{
    const QString fileName = APath + QStringLiteral("Main.xml");
    if (!QFileInfo(fileName).isFile())
        return false;
    pugi::xml_document doc;
    XmlLoadDocument(doc, fileName, DictFileLimits());
    TXmlReadScope scope(doc);
    bool any = false;
    XmlForEachElement(doc.document_element(), [&](pugi::xml_node node) {
        if (!XmlNameIs(node, "Item"))
            return;
        const QString guidText = XmlReadText(node, "GUID").trimmed();
        if (guidText.isEmpty())
            return;
        // A bad entry costs that entry only: the rest of the dictionary stays usable.
        QUuid guid;
        if (!TDictItem::ParseGUID(guidText, guid)) {
            Warn(QStringLiteral(
                     "Неверный идентификатор элемента справочника %1 в файле \"%2\": элемент пропущен.")
                     .arg(guidText, fileName));
            return;
        }
        // Tested here because AddItem throws on a duplicate, which would fail the whole dictionary
        // instead of one entry. An all-zero identifier parses as a null one and is not looked up,
        // so several such entries are not taken for duplicates of each other.
        if (!guid.isNull() && FDict.FindItem(guid)) {
            Warn(DictDuplicateText() + QStringLiteral(": %1 в файле \"%2\", элемент пропущен.")
                                           .arg(TDictItem::GUIDToText(guid), fileName));
            return;
        }
        std::unique_ptr<TDictItem> item;
        // The reader may decline an entry or leave the item empty; neither counts as read.
        if (ReadItemOf(node, item, AIsClient, guidText, APath) && item) {
            FDict.AddItem(std::move(item));
            any = true;
        }
    });
    return any;
}

bool TXmlDictSerializerBase::SaveToFolder(const QString &APath)
{
    FDict.DropView();
    // Only client items are collected, so common ones never get into the user's file.
    std::vector<const TDictItem *> items;
    for (const auto &item : FDict.AllItems())
        if (item->IsClient())
            items.push_back(item.get());
    // The text in memory, never a tree: a tree of the largest file the reader takes would cost
    // several times the text.
    TXmlStream stream(true);
    // The whole text is ready before the file is written, so an error while an item is being
    // written out leaves the existing file as it was.
    WriteDocument(stream, items);
    XmlWriteDocument(APath + QStringLiteral("Main.xml"), stream.Data(), DictFileLimits());
    return !items.empty();
}
