#include "shell/u_DictItems.h"

#include "base/FileUtils.h"
#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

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
    if (!AGUID.isEmpty() && !ParseGUID(AGUID, FGUID))
        throw EQvError(QStringLiteral("\"%1\" не является идентификатором элемента справочника").arg(AGUID));
}

const TDictAttrs &TDictItem::ClassAttrs()
{
    static const TDictAttrs attrs{{QStringLiteral("NAME"), QStringLiteral("Наименование"), atLongStr}};
    return attrs;
}

QString TDictItem::AllAttrText() const
{
    QString text;
    QString value;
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

bool TDictItem::AttrSortKey(const QString &AName, TDictSortKey &AKey) const
{
    if (!SameAttr(AName, "NAME"))
        return false;
    AKey.IsNumber = false;
    AKey.Text = FName.toUpper();
    return true;
}

namespace {
int CompareKeys(const TDictSortKey &A, const TDictSortKey &B)
{
    if (A.IsNumber && B.IsNumber)
        return A.Number < B.Number ? -1 : (A.Number > B.Number ? 1 : 0);
    return A.Text.compare(B.Text);
}
} // namespace

bool TDictItem::CompareAttr(const QString &AName, const TDictItem &AOther, int &AResult) const
{
    TDictSortKey a, b;
    if (!AttrSortKey(AName, a) || !AOther.AttrSortKey(AName, b))
        return false;
    AResult = CompareKeys(a, b);
    return true;
}

void TDictItem::Assign(const TDictItem &ASrcItem)
{
    FName = ASrcItem.FName;
}

bool TDictItem::AttrValue(int AIndex, QString &AValue) const
{
    QString name;
    return DictAttrName(Attrs(), AIndex, name) && GetAttrValue(name, AValue);
}

bool TDictItem::RelevantFilter(const QStringList &AFilters) const
{
    if (AFilters.isEmpty())
        return true;
    const QString text = AllAttrText().toUpper();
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

std::unique_ptr<TDictItem> TDictItemListBase::CreateItem(const TDictItem *ASrcItem) const
{
    std::unique_ptr<TDictItem> item = NewItem();
    if (ASrcItem) {
        CheckKind(*ASrcItem);
        item->Assign(*ASrcItem);
    }
    return item;
}

int TDictItemListBase::AddItem(std::unique_ptr<TDictItem> AItem)
{
    QV_CHECK(AItem != nullptr);
    CheckKind(*AItem);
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

bool TDictItemListBase::RemoveItem(const QUuid &AGUID)
{
    TDictItem *item = FindItem(AGUID);
    if (item == nullptr || !item->IsClient())
        return false;
    FDict.remove(AGUID);
    FView.erase(std::remove(FView.begin(), FView.end(), item), FView.end());
    FList.erase(std::find_if(FList.begin(), FList.end(), [item](const auto &p) { return p.get() == item; }));
    FChanged = true;
    return true;
}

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
    if (FSortAttrIndex < -1 || (FSortAttrIndex >= 0 && !DictAttrName(KindAttrs(), FSortAttrIndex, name)))
        return;
    const bool desc = FSortDesc;
    if (FSortAttrIndex == -1) {
        // Common items first.
        std::sort(FView.begin(), FView.end(), [desc](const TDictItem *a, const TDictItem *b) {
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
}

bool TDictSerializerBase::Load()
{
    FDict.Clear();
    bool any = false;
    try {
        if (!FCommonDataPath.isEmpty() && QFileInfo(FCommonDataPath).isDir())
            any = LoadFromFolder(FCommonDataPath, false);
        if (!FClientDataPath.isEmpty() && QFileInfo(FClientDataPath).isDir())
            any = LoadFromFolder(FClientDataPath, true) || any;
    } catch (...) {
        FDict.Clear();
        throw;
    }
    FDict.SetLoaded(true);
    FDict.SetChanged(false);
    return any;
}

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

QStringList TDictSerializerBase::TakeWarnings()
{
    return std::exchange(FWarnings, {});
}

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

QString TDictSerializerBase::UnquoteField(const QString &AField)
{
    const QString s = AField.trimmed();
    if (s.size() >= 2 && s.front() == QLatin1Char('"') && s.back() == QLatin1Char('"'))
        return s.mid(1, s.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return s;
}

double TDictSerializerBase::NumberField(const QString &AField)
{
    const QString s = AField.trimmed();
    if (!IsFloatStr(s) || !std::isfinite(StrToFloatAnySep(s)))
        throw EQvError(QStringLiteral("\"%1\" не является числом").arg(s));
    return StrToFloatAnySep(s);
}

double TDictSerializerBase::NumberField(const QString &AField, const TInputField &AInput)
{
    const double value = NumberField(AField);
    if (AInput.Range.Holds(value))
        return value;
    QString request = AInput.Range.Request();
    request.chop(1); // the message's own full stop follows
    throw EQvError(QStringLiteral("значение поля «%1» (%2) вне допустимого диапазона, %3")
                       .arg(AInput.Name(), AField.trimmed(), request));
}

bool TDictSerializerBase::AddFromTextFile(const QString &AFileName)
{
    // A list of entries is a few kilobytes; anything near the limit is no such list.
    QByteArray bytes;
    if (const QString refused = ReadFileWithin(AFileName, qint64(16) << 20, bytes); !refused.isEmpty())
        throw EQvError(QStringLiteral("Файл \"%1\" не загружен: %2. Справочник не изменен.")
                           .arg(QDir::toNativeSeparators(AFileName), refused));
    const QString text = DecodeText(bytes);
    const QString dataPath = WithSlash(QFileInfo(AFileName).absolutePath());
    // Every line is read before any entry is added, so that a bad line changes nothing.
    std::vector<std::unique_ptr<TDictItem>> items;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        std::unique_ptr<TDictItem> item = FDict.NewItem();
        try {
            if (!ParseTextLine(*item, lines[i], dataPath))
                continue;
        } catch (const EQvError &e) {
            throw EQvError(QStringLiteral("Ошибка в строке %1 файла \"%2\": %3. Справочник не изменен.")
                               .arg(i + 1)
                               .arg(AFileName, e.message()));
        }
        items.push_back(std::move(item));
    }
    for (auto &item : items)
        FDict.AddItem(std::move(item));
    return !items.empty();
}

// ---- TXmlDictSerializerBase ---------------------------------------------------------------------

bool TXmlDictSerializerBase::LoadFromFolder(const QString &APath, bool AIsClient)
{
    const QString fileName = APath + QStringLiteral("Main.xml");
    if (!QFileInfo(fileName).isFile())
        return false;
    pugi::xml_document doc;
    XmlLoadDocument(doc, fileName);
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
        if (!guid.isNull() && FDict.FindItem(guid)) {
            Warn(DictDuplicateText() + QStringLiteral(": %1 в файле \"%2\", элемент пропущен.")
                                           .arg(TDictItem::GUIDToText(guid), fileName));
            return;
        }
        std::unique_ptr<TDictItem> item;
        if (ReadItemOf(node, item, AIsClient, guidText, APath) && item) {
            FDict.AddItem(std::move(item));
            any = true;
        }
    });
    return any;
}

bool TXmlDictSerializerBase::SaveToFolder(const QString &APath)
{
    pugi::xml_document doc;
    XmlInitDocument(doc);
    pugi::xml_node root = doc.append_child("ItemList");
    FDict.DropView();
    bool any = false;
    for (const auto &item : FDict.AllItems()) {
        if (!item->IsClient())
            continue;
        TXmlOut node = TXmlOut(root).append_child("Item");
        XmlWriteText(node, "GUID", item->GUIDText());
        any = WriteItemOf(node, *item, APath) || any;
    }
    XmlSaveDocument(doc, APath + QStringLiteral("Main.xml"));
    return any;
}
