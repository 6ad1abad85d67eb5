/*
 * Filters draft items through layers and keeps sets of layers in text files. A plain layer looks
 * at the item's type; a parameter layer also compares sizes, indexes or a comment, which a
 * subclass for each kind of item supplies by code, with its restrictions. ToString and FromString
 * agree by field position and use comma texts nested in one another: restrictions inside a layer,
 * a layer on a line of the file. The parameters must be declared before restrictions are read,
 * which the constructors of the kinds do. The last functions keep the list of set files in an ini
 * section.
 */
#include "draft/u_DraftLayers.h"

#include "base/AtomicFile.h"
#include "base/FileUtils.h"
#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_IniFile.h"
#include "draft/u_DraftDictionary.h"
#include "draft/u_DraftJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

struct TDraftParamCaption {
    const char *Code;
    const char *Caption;
};

// Codes are compared exactly, so ACode must already be in capitals. An unknown code gives an empty
// text, for which GetNameParam puts the code itself.
QString CaptionFrom(std::initializer_list<TDraftParamCaption> ATable, const QString &ACode)
{
    for (const TDraftParamCaption &row : ATable)
        if (ACode == QLatin1String(row.Code))
            return QString::fromUtf8(row.Caption);
    return QString();
}

// A fixed list of index texts; False outside it.
bool FixedDictValue(std::initializer_list<const char *> ATexts, int AIndex, QString &AText)
{
    // False past the end is also what stops GetDictNames, which counts up from 0.
    if (AIndex < 0 || AIndex >= int(ATexts.size()))
        return false;
    AText = QString::fromUtf8(ATexts.begin()[AIndex]);
    return !AText.isEmpty();
}

// The same answer over a pick list, whose code may differ from that of the parameter. An empty
// entry counts as absent, so GetDictNames ends its listing there.
bool ListDictValue(const char *AList, int AIndex, QString &AText)
{
    AText = TDraftDictionary::GetValueName(QString::fromLatin1(AList), AIndex);
    return !AText.isEmpty();
}

// A blank is the space or a control character below it, tabs and line breaks included. Writer and
// reader share this test, so that what would split an item is quoted first.
bool IsDraftCommaSpace(QChar c)
{
    return c.unicode() <= 32;
}

// Float texts are stored with "." whatever the user's separator is.
QString DotDecimal(TDraftParamType AType, const QString &AText)
{
    // A comma in a string parameter is part of the text and must stay.
    if (AType != ptFloat)
        return AText;
    QString text = AText;
    return text.replace(QLatin1Char(','), QLatin1Char('.'));
}

} // namespace

// ---- plain layers -----------------------------------------------------------------------------

bool TDraftLayer::Accepts(const TDraftItem &AItem) const
{
    // A layer of type itNone takes items of every type.
    return FItemType == TDraftItemType::itNone || FItemType == AItem.ItemType();
}

void TDraftLayer::Assign(const TDraftLayer &ADraftLayer)
{
    // The type is not copied, so both layers must have the same one beforehand.
    QV_ASSERT(ADraftLayer.ItemType() == FItemType, "Слои чертежа разных типов.");
    Name = ADraftLayer.Name;
    Visible = ADraftLayer.Visible;
}

int TDraftLayer::FromString(const QString &AStr)
{
    const QStringList items = DraftCommaItems(AStr);
    // An empty or missing flag hides the layer just as 0 does; other texts show it.
    Visible = !items.isEmpty() && !items[0].isEmpty() && items[0] != QLatin1String("0");
    Name = items.size() > 1 ? items[1] : QString();
    // The number of leading fields this class reads, the flag and the name; a parameter layer adds
    // its restrictions as the third.
    return 2;
}

QStringList TDraftLayer::BaseItems() const
{
    // Kept unjoined so that a parameter layer can append its own field before the whole is quoted
    // and joined.
    return {Visible ? QStringLiteral("1") : QStringLiteral("0"), Name};
}

QString TDraftLayer::ToString() const
{
    return DraftCommaText(BaseItems());
}

std::unique_ptr<TDraftLayer> TDraftLayerList::NewLayer(TDraftItemType AItemType) const
{
    return std::make_unique<TDraftLayer>(AItemType);
}

TDraftLayer *TDraftLayerList::Add(std::unique_ptr<TDraftLayer> ALayer)
{
    // The list owns the layer. The returned pointer survives growth of the list, since the
    // elements are pointers themselves, and ends with the layer's deletion.
    FItems.push_back(std::move(ALayer));
    return FItems.back().get();
}

void TDraftLayerList::Delete(int AIndex)
{
    // AIndex must name an existing layer; the ones after it move down by one.
    FItems.erase(FItems.begin() + AIndex);
}

bool TDraftLayerList::InPlace(const TDraftItem *AItem) const
{
    // A list without layers filters nothing out. Otherwise one accepting layer is enough.
    if (FItems.empty())
        return true;
    for (const auto &layer : FItems)
        if (layer->InPlace(AItem))
            return true;
    return false;
}

bool TDraftLayerList::LoadFromFile(const QString &AFileName, bool AIsAdd)
{
    // A layer set is a line per layer; anything near the limit is no such set.
    QByteArray bytes;
    // ReadFileWithin gives an empty text on success. Nothing has been cleared yet, so a failed
    // read leaves the present layers as they were.
    if (AFileName.isEmpty() || !ReadFileWithin(AFileName, MaxFileBytes, bytes).isEmpty())
        return false;
    const QString text = DraftFileText(bytes);
    if (!AIsAdd)
        Clear();
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The first "=" ends the type number; later ones belong to the restrictions. Lines without
        // a whole number in front are skipped.
        const qsizetype equal = line.indexOf(QLatin1Char('='));
        int kind = 0;
        if (equal < 0 || !TryStrToInt(line.left(equal), kind))
            continue;
        // The layer is made first, because its class decides how the rest of the line is read.
        // Just the low byte of the number counts: 259 is taken as 3.
        std::unique_ptr<TDraftLayer> layer = CreateLayer(TDraftItemType(kind & 0xFF));
        layer->FromString(line.mid(equal + 1));
        Add(std::move(layer));
    }
    return true;
}

bool TDraftLayerList::SaveToFile(const QString &AFileName, QString *AReason) const
{
    // Returns False in every case, so that a refusal and its reason fit into one return; AReason
    // may be nullptr.
    const auto refuse = [AReason](const QString &AText) {
        if (AReason != nullptr)
            *AReason = AText;
        return false;
    };
    if (AFileName.isEmpty())
        return refuse(QStringLiteral("не указано имя файла"));
    QString text;
    for (const auto &layer : FItems) {
        const QString line = layer->ToString();
        // A line break would split the layer into lines the reader skips.
        if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            return refuse(
                QStringLiteral("текст слоя «%1» содержит перевод строки").arg(layer->Name.left(64)));
        // The type number in front is what LoadFromFile needs to create a layer of the same kind.
        text += QString::number(int(layer->ItemType())) + QLatin1Char('=') + line + QStringLiteral("\r\n");
    }
    // Code page 1251 as the files have always been; a name the code page cannot hold would be
    // lost there, so such a set is written as UTF-8 with its byte-order mark.
    const QByteArray bytes =
        Cp1251RoundTrip(text) == text ? StrToCp1251(text) : QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // The same limit as in LoadFromFile, so that no set is written which could not be read back.
    // The size in the message is rounded up: 1025 bytes count as 2 KB.
    if (bytes.size() > MaxFileBytes)
        return refuse(QStringLiteral("набор слоев занял бы %1 КБ, а программа читает набор не больше %2 КБ")
                          .arg((bytes.size() + 1023) / 1024)
                          .arg(MaxFileBytes / 1024));
    // The folder is created after the checks of the text, so a set refused by them leaves no empty
    // folder behind.
    if (!QDir().mkpath(QFileInfo(AFileName).absolutePath()))
        return refuse(QStringLiteral("не удалось создать папку"));
    // An empty text means success here too; otherwise it is the reason passed on to the caller.
    const QString failed = TryWriteFileAtomically(AFileName, bytes);
    return failed.isEmpty() || refuse(failed);
}

// ---- restrictions -----------------------------------------------------------------------------

bool IsValidParamText(TDraftParamType AType, const QString &AValue)
{
    // An empty text is valid for the number types as well and means that no value is given. The
    // variable just receives the parsed number, which is not needed.
    int dummy = 0;
    switch (AType) {
    case ptString:
        return true;
    case ptInteger:
    case ptDictionary:
        return AValue.isEmpty() || TryStrToInt(AValue, dummy);
    case ptFloat:
        return AValue.isEmpty() || IsUserNumber(AValue);
    }
    return false;
}

bool IsValidParamNumber(TDraftParamType AType, double AValue)
{
    switch (AType) {
    case ptInteger:
    case ptDictionary:
        // Counts and indexes must be whole, so 2.0 passes and 2.5 does not. The finite test is
        // needed because infinity equals its own truncation.
        return std::isfinite(AValue) && AValue == std::trunc(AValue);
    case ptFloat:
        return std::isfinite(AValue);
    case ptString:
        return false;
    }
    return false;
}

TDraftParamValue::TDraftParamValue(const QString &ACode, TDraftParamType AParamType)
    : FCode(ACode.toUpper()), FParamType(AParamType)
{
}

void TDraftParamValue::Assign(const TDraftParamValue &AParamValue)
{
    // Code and type are fixed when a value is made. Copying bounds between different parameters
    // would pair them with a type they were not checked for.
    QV_ASSERT(AParamValue.FCode == FCode && AParamValue.FParamType == FParamType,
              "Ограничения слоя чертежа для разных параметров.");
    Option = AParamValue.Option;
    Excl = AParamValue.Excl;
    FValueLow = AParamValue.FValueLow;
    FValueHigh = AParamValue.FValueHigh;
    FValueNumLow = AParamValue.FValueNumLow;
    FValueNumHigh = AParamValue.FValueNumHigh;
}

void TDraftParamValue::SetText(const QString &AValue, QString &AText, double &ANumber) const
{
    // Text and number of a bound change together. Both are cleared first, so an empty or invalid
    // AValue leaves an empty bound with number 0 and not the previous one.
    AText.clear();
    ANumber = 0;
    if (AValue.isEmpty() || !IsValidParamText(FParamType, AValue))
        return;
    // Stored in capitals because CheckValue raises the compared text too; this makes text
    // restrictions ignore letter case.
    AText = AValue.toUpper();
    if (FParamType == ptInteger || FParamType == ptDictionary)
        ANumber = StrToIntDef(AValue, 0);
    else if (FParamType == ptFloat)
        ANumber = UserNumberDef(AValue, 0);
}

void TDraftParamValue::SetNumber(double AValue, QString &AText, double &ANumber) const
{
    AText.clear();
    ANumber = 0;
    // A string parameter never gets past this test, since IsValidParamNumber refuses it; its
    // bounds can be set by text alone.
    if (!IsValidParamNumber(FParamType, AValue))
        return;
    ANumber = AValue;
    AText = FormatFloat(QStringLiteral("0.#"), AValue);
}

bool TDraftParamValue::CheckValue(const QString &AValue) const
{
    // Texts compare by character code, so "10" comes before "9". Accepts therefore takes this
    // overload for ptString parameters and the numeric one for the rest.
    const QString value = AValue.toUpper();
    bool result;
    switch (Option) {
    case poEQ:
        result = value == FValueLow;
        break;
    case poBT:
        result = value >= FValueLow && value <= FValueHigh;
        break;
    case poLT:
        result = value < FValueLow;
        break;
    case poLE:
        result = value <= FValueLow;
        break;
    case poGT:
        result = value > FValueLow;
        break;
    case poGE:
        result = value >= FValueLow;
        break;
    case poCP:
        // The lower bound serves as the pattern here; the upper one plays no part.
        result = MatchWildcard(value, FValueLow);
        break;
    default:
        result = false;
        break;
    }
    // For an excluding restriction True means that the value is not excluded. CheckParam relies on
    // this turned answer.
    return Excl ? !result : result;
}

bool TDraftParamValue::CheckValue(double AValue) const
{
    bool result;
    switch (Option) {
    // The numeric bounds are compared, an empty bound being 0. A range includes both ends: 0.8 to
    // 1.2 accepts 0.8 and 1.2 but not 1.3.
    case poEQ:
        result = AValue == FValueNumLow;
        break;
    case poBT:
        result = FValueNumLow <= AValue && AValue <= FValueNumHigh;
        break;
    case poLT:
        result = AValue < FValueNumLow;
        break;
    case poLE:
        result = AValue <= FValueNumLow;
        break;
    case poGT:
        result = AValue > FValueNumLow;
        break;
    case poGE:
        result = AValue >= FValueNumLow;
        break;
    default:
        // A pattern never matches a number, excluding or not.
        return false;
    }
    return Excl ? !result : result;
}

QString TDraftParamValue::ToString() const
{
    // FromString reads these fields by position. The bounds are written even when empty, so that
    // the excluding flag stays the fourth field.
    QStringList items = {QString::number(int(Option)), DotDecimal(FParamType, FValueLow),
                         DotDecimal(FParamType, FValueHigh)};
    if (Excl)
        items << QStringLiteral("1");
    return DraftCommaText(items);
}

void TDraftParamValue::FromString(const QString &AText)
{
    const QStringList items = DraftCommaItems(AText);
    // Without a readable option the restriction keeps the state it was in.
    int option = 0;
    if (items.isEmpty() || !TryStrToInt(items[0], option))
        return;
    Option = TDraftParamOption(option);
    // value() gives an empty text for a missing field, so a short text still sets both bounds and
    // leaves none from before.
    SetValueLow(items.value(1));
    SetValueHigh(items.value(2));
    Excl = items.size() > 3 && !items[3].isEmpty() && items[3] != QLatin1String("0");
}

void TDraftParamList::Add(const QString &ACode, TDraftParamType AType)
{
    const QString code = ACode.toUpper();
    // A code declared again keeps its place and takes the new type, so the list holds no code
    // twice.
    for (auto &item : FItems)
        if (item.first == code) {
            item.second = AType;
            return;
        }
    FItems.emplace_back(code, AType);
}

std::optional<TDraftParamType> TDraftParamList::TypeOf(const QString &ACode) const
{
    // Add stores capitals and this comparison is exact, so the caller has to raise ACode first.
    for (const auto &item : FItems)
        if (item.first == ACode)
            return item.second;
    return std::nullopt;
}

bool TDraftParamList::AllowParamValue(const QString &ACode, const QString &AValue) const
{
    const std::optional<TDraftParamType> type = TypeOf(ACode);
    // An undeclared code allows no value at all, not even an empty one.
    return type && IsValidParamText(*type, AValue);
}

bool TDraftParamList::AllowParamValue(const QString &ACode, double AValue) const
{
    const std::optional<TDraftParamType> type = TypeOf(ACode);
    return type && IsValidParamNumber(*type, AValue);
}

bool TDraftParamList::IsParamType(const QString &ACode, TDraftParamType AParamType) const
{
    // For an undeclared code TypeOf gives nullopt, which equals no type, so the answer is False.
    return TypeOf(ACode) == AParamType;
}

TDraftParamValue *TDraftParamValueList::Add(std::unique_ptr<TDraftParamValue> AValue)
{
    FItems.push_back(std::move(AValue));
    return FItems.back().get();
}

void TDraftParamValueList::Assign(const TDraftParamValueList &AOther)
{
    // Without this test the list would clear the very values it is about to copy.
    if (&AOther == this)
        return;
    FItems.clear();
    for (const auto &value : AOther.FItems) {
        // Each value is copied into a new object, so the two lists share nothing. It is made with
        // the code and type of its source, as TDraftParamValue::Assign demands.
        auto copy = std::make_unique<TDraftParamValue>(value->Code(), value->ParamType());
        copy->Assign(*value);
        FItems.push_back(std::move(copy));
    }
}

// ---- parameter layers -------------------------------------------------------------------------

bool TDraftParamLayer::Accepts(const TDraftItem &AItem) const
{
    // IsLayerItem tests the item's class and has to come before the loop, because ItemNumber and
    // ItemText cast to that class without a test.
    if (!TDraftLayer::Accepts(AItem) || !IsLayerItem(AItem))
        return false;
    for (const auto &[code, type] : FParams.Items()) {
        // All parameters must pass. One the item does not supply counts as an empty text or 0, and
        // one without restrictions passes in CheckParam.
        if (type == ptString) {
            if (!CheckParamValue(code, ItemText(AItem, code).value_or(QString())))
                return false;
        } else if (!CheckParamValue(code, ItemNumber(AItem, code).value_or(0)))
            return false;
    }
    return true;
}

void TDraftParamLayer::Assign(const TDraftLayer &ADraftLayer)
{
    TDraftLayer::Assign(ADraftLayer);
    // From a plain layer just the name and visibility are taken; the parameters and restrictions
    // here stay.
    if (const auto *other = dynamic_cast<const TDraftParamLayer *>(&ADraftLayer)) {
        FParams = other->FParams;
        FParamValues.Assign(other->FParamValues);
    }
}

int TDraftParamLayer::FromString(const QString &AStr)
{
    TDraftLayer::FromString(AStr);
    const QStringList items = DraftCommaItems(AStr);
    // The old restrictions go even when the text has no third field, so reading replaces them and
    // never adds to them.
    FParamValues.Clear();
    if (items.size() > 2) {
        for (const QString &pair : DraftCommaItems(items[2])) {
            const qsizetype equal = pair.indexOf(QLatin1Char('='));
            const QString code = (equal < 0 ? pair : pair.left(equal)).toUpper();
            // A code this kind of layer does not declare is dropped. The test also guarantees that
            // AddParamValue below does not return nullptr.
            if (!FParams.TypeOf(code))
                continue;
            // A code may occur several times; each occurrence becomes a restriction of its own,
            // and CheckParam combines them.
            AddParamValue(code)->FromString(equal < 0 ? QString() : pair.mid(equal + 1));
        }
    }
    return 3;
}

QString TDraftParamLayer::ToString() const
{
    // Comma texts nest three deep, and an outer level quotes the inner one. Option 0 with the
    // bounds 0.9 and empty gives 0,0.9, and the pair becomes "WIDTH=0,0.9,". The visible layer
    // Doors then doubles these quotes: 1,Doors,"""WIDTH=0,0.9,""". FromString undoes the levels in
    // reverse order.
    QStringList restrictions;
    for (int i = 0; i < FParamValues.Count(); ++i)
        restrictions << FParamValues.Items(i)->Code() + QLatin1Char('=') + FParamValues.Items(i)->ToString();
    QStringList items = BaseItems();
    items << DraftCommaText(restrictions);
    return DraftCommaText(items);
}

QString TDraftParamLayer::GetParamCaption(const QString &) const
{
    return QString();
}

bool TDraftParamLayer::GetDictValue(const QString &, int, QString &) const
{
    return false;
}

void TDraftParamLayer::AddParam(const QString &ACode, TDraftParamType AParamType)
{
    FParams.Add(ACode, AParamType);
}

// ACode must be in capitals; an undeclared one gives nullptr. The new restriction is appended even
// when the code has some already, and the list owns it.
TDraftParamValue *TDraftParamLayer::AddParamValue(const QString &ACode)
{
    const std::optional<TDraftParamType> type = FParams.TypeOf(ACode);
    if (!type)
        return nullptr;
    return FParamValues.Add(std::make_unique<TDraftParamValue>(ACode, *type));
}

void TDraftParamLayer::ClearParamValue(const QString &ACode)
{
    const QString code = ACode.toUpper();
    // Counts down because a deletion moves the later restrictions. An empty code removes the
    // restrictions of all parameters.
    for (int i = FParamValues.Count() - 1; i >= 0; --i)
        if (code.isEmpty() || FParamValues.Items(i)->Code() == code)
            FParamValues.Delete(i);
}

// Combines the restrictions of one parameter: the including ones are alternatives, of which one
// must hold, and each excluding one is a veto. With "from 1 to 2", "equal to 5" and "not equal to
// 2", the value 5 passes through the second, 3 fails as neither of the first two holds, and 2 fits
// the first but is vetoed by the third.
template <class T> bool TDraftParamLayer::CheckParam(const QString &ACode, const T &AValue) const
{
    const QString code = ACode.toUpper();
    bool passed = true;
    // Stays empty until an including restriction of this code is met. With exclusions alone, or no
    // restrictions, value_or(true) below then lets the value through.
    std::optional<bool> inclusion;
    for (int i = 0; i < FParamValues.Count(); ++i) {
        const TDraftParamValue &restriction = *FParamValues.Items(i);
        if (restriction.Code() != code)
            continue;
        const bool r = restriction.CheckValue(AValue);
        if (restriction.Excl) {
            passed = r;
            // One veto settles the answer; without the break a later exclusion that passes would
            // overwrite it.
            if (!r)
                break;
        } else if (!inclusion || !*inclusion)
            inclusion = r;
    }
    return passed && inclusion.value_or(true);
}

bool TDraftParamLayer::CheckParamValue(const QString &ACode, const QString &AValue) const
{
    return CheckParam(ACode, AValue);
}

bool TDraftParamLayer::CheckParamValue(const QString &ACode, double AValue) const
{
    return CheckParam(ACode, AValue);
}

QString TDraftParamLayer::GetNameParam(const QString &ACode) const
{
    // The caption tables hold codes in capitals, but the fallback gives the code back as the
    // caller wrote it.
    const QString caption = GetParamCaption(ACode.toUpper());
    return caption.isEmpty() ? ACode : caption;
}

QString TDraftParamLayer::GetDictName(const QString &ACode, int AID) const
{
    QString text;
    return GetDictValue(ACode.toUpper(), AID, text) ? text : QString();
}

void TDraftParamLayer::GetDictNames(const QString &ACode, QStringList &ARes) const
{
    ARes.clear();
    const QString code = ACode.toUpper();
    QString text;
    // Runs from 0 to the first index without a text, so a position in ARes is also the index that
    // GetDictName takes.
    for (int i = 0; GetDictValue(code, i, text); ++i)
        ARes << text;
}

QString TDraftParamLayer::DispParamValue(const QString &ACode, const QString &AValue) const
{
    const QString code = ACode.toUpper();
    if (!FParams.AllowParamValue(code, AValue))
        return QString();
    // An empty dictionary value has to skip the lookup: StrToIntDef would make it 0 and show the
    // name of the first entry.
    if (FParams.IsParamType(code, ptDictionary) && !AValue.isEmpty())
        return GetDictName(code, StrToIntDef(AValue, 0));
    return AValue;
}

QString TDraftParamLayer::DispParamValue(const QString &ACode, double AValue) const
{
    const QString code = ACode.toUpper();
    if (!FParams.AllowParamValue(code, AValue))
        return QString();
    // AllowParamValue has let just whole numbers through for a dictionary, so Trunc drops nothing
    // here.
    if (FParams.IsParamType(code, ptDictionary))
        return GetDictName(code, int(Trunc(AValue)));
    return FormatFloat(QStringLiteral("#.#"), AValue);
}

// ---- the kinds --------------------------------------------------------------------------------

TDraftParamLayerMan::TDraftParamLayerMan(TDraftItemType) : TDraftParamLayer(itMan)
{
    // The type passed in is ignored, as this layer is for itMan alone. The codes declared here are
    // also written to the layer files; after a code is renamed, FromString drops its restrictions
    // from files saved before.
    AddParam(QStringLiteral("COUNT"), ptInteger);
    AddParam(QStringLiteral("PROJECTION"), ptDictionary);
    AddParam(QStringLiteral("MOBILITY"), ptDictionary);
    AddParam(QStringLiteral("STAFF"), ptDictionary);
}

QString TDraftParamLayerMan::GetParamCaption(const QString &ACode) const
{
    return CaptionFrom({{"COUNT", "Количество"},
                        {"PROJECTION", "Проекция"},
                        {"MOBILITY", "Тип мобильности"},
                        {"STAFF", "Посетители/Сотрудники"}},
                       ACode);
}

bool TDraftParamLayerMan::GetDictValue(const QString &ACode, int AIndex, QString &AText) const
{
    // The pick lists go by longer codes than the parameters. STAFF has fixed texts, whose order
    // must agree with the 0 and 1 that ItemNumber returns.
    if (ACode == QLatin1String("PROJECTION"))
        return ListDictValue("MANPROJECTION", AIndex, AText);
    if (ACode == QLatin1String("MOBILITY"))
        return ListDictValue("MANMOBILITY", AIndex, AText);
    if (ACode == QLatin1String("STAFF"))
        return FixedDictValue({"Посетители", "Сотрудники"}, AIndex, AText);
    return false;
}

bool TDraftParamLayerMan::IsLayerItem(const TDraftItem &AItem) const
{
    return dynamic_cast<const TDraftItemMan *>(&AItem) != nullptr;
}

std::optional<double> TDraftParamLayerMan::ItemNumber(const TDraftItem &AItem, const QString &ACode) const
{
    // Accepts reaches this cast after IsLayerItem has confirmed the class; other callers must do
    // the same.
    const auto &man = static_cast<const TDraftItemMan &>(AItem);
    if (ACode == QLatin1String("COUNT"))
        return man.Count;
    if (ACode == QLatin1String("PROJECTION"))
        return man.Projection;
    if (ACode == QLatin1String("MOBILITY"))
        return man.Mobility;
    if (ACode == QLatin1String("STAFF"))
        return man.Staff ? 1 : 0;
    return std::nullopt;
}

TDraftParamLayerRoom::TDraftParamLayerRoom(TDraftItemType AItemType) : TDraftParamLayer(AItemType)
{
    // The sizes are compared as numbers. The name is compared by its index in the pick list, not
    // by its text.
    AddParam(QStringLiteral("HEIGHT"), ptFloat);
    AddParam(QStringLiteral("WIDTH"), ptFloat);
    AddParam(QStringLiteral("DEPTH"), ptFloat);
    AddParam(QStringLiteral("NAMEINDEX"), ptDictionary);
}

QString TDraftParamLayerRoom::GetParamCaption(const QString &ACode) const
{
    return CaptionFrom(
        {{"HEIGHT", "Высота"}, {"WIDTH", "Ширина"}, {"DEPTH", "Глубина"}, {"NAMEINDEX", "Название"}}, ACode);
}

bool TDraftParamLayerRoom::GetDictValue(const QString &ACode, int AIndex, QString &AText) const
{
    return ACode == QLatin1String("NAMEINDEX") && ListDictValue("LISTROOM", AIndex, AText);
}

bool TDraftParamLayerRoom::IsLayerItem(const TDraftItem &AItem) const
{
    // The object's class decides, not its type number, since ItemNumber casts to this very class.
    return dynamic_cast<const TDraftItemRoom *>(&AItem) != nullptr;
}

std::optional<double> TDraftParamLayerRoom::ItemNumber(const TDraftItem &AItem, const QString &ACode) const
{
    const auto &room = static_cast<const TDraftItemRoom &>(AItem);
    if (ACode == QLatin1String("HEIGHT"))
        return room.Height;
    if (ACode == QLatin1String("WIDTH"))
        return room.Width;
    if (ACode == QLatin1String("DEPTH"))
        return room.Depth;
    if (ACode == QLatin1String("NAMEINDEX"))
        return room.NameIndex;
    return std::nullopt;
}

TDraftParamLayerHeight::TDraftParamLayerHeight(TDraftItemType AItemType) : TDraftParamLayer(AItemType)
{
    AddParam(QStringLiteral("HEIGHT"), ptFloat);
    AddParam(QStringLiteral("HEIGHTTO"), ptDictionary);
}

QString TDraftParamLayerHeight::GetParamCaption(const QString &ACode) const
{
    return CaptionFrom({{"HEIGHT", "Высота"}, {"HEIGHTTO", "Высота до"}}, ACode);
}

bool TDraftParamLayerHeight::GetDictValue(const QString &ACode, int AIndex, QString &AText) const
{
    // The pick list is called HEIGHT but belongs to HEIGHTTO; the parameter HEIGHT is a plain
    // number and has no list.
    return ACode == QLatin1String("HEIGHTTO") && ListDictValue("HEIGHT", AIndex, AText);
}

bool TDraftParamLayerHeight::IsLayerItem(const TDraftItem &AItem) const
{
    return dynamic_cast<const TDraftItemHeight *>(&AItem) != nullptr;
}

std::optional<double> TDraftParamLayerHeight::ItemNumber(const TDraftItem &AItem, const QString &ACode) const
{
    const auto &height = static_cast<const TDraftItemHeight &>(AItem);
    if (ACode == QLatin1String("HEIGHT"))
        return height.Height;
    if (ACode == QLatin1String("HEIGHTTO"))
        return height.HeightTo;
    return std::nullopt;
}

TDraftParamLayerStair::TDraftParamLayerStair(TDraftItemType AItemType) : TDraftParamLayer(AItemType)
{
    AddParam(QStringLiteral("TYPESTAIR"), ptDictionary);
    AddParam(QStringLiteral("HEIGHT"), ptFloat);
    AddParam(QStringLiteral("WIDTH"), ptFloat);
    AddParam(QStringLiteral("DIRECTION"), ptDictionary);
}

QString TDraftParamLayerStair::GetParamCaption(const QString &ACode) const
{
    return CaptionFrom({{"TYPESTAIR", "Тип лестницы"},
                        {"HEIGHT", "Высота"},
                        {"WIDTH", "Ширина"},
                        {"DIRECTION", "Направление"}},
                       ACode);
}

bool TDraftParamLayerStair::GetDictValue(const QString &ACode, int AIndex, QString &AText) const
{
    // The list code STAIR differs from the parameter code TYPESTAIR, which is the one kept in the
    // layer files.
    if (ACode == QLatin1String("TYPESTAIR"))
        return ListDictValue("STAIR", AIndex, AText);
    // Index 0 is down and 1 is up, in step with the value ItemNumber makes from stair.Up.
    if (ACode == QLatin1String("DIRECTION"))
        return FixedDictValue({"Вниз", "Вверх"}, AIndex, AText);
    return false;
}

bool TDraftParamLayerStair::IsLayerItem(const TDraftItem &AItem) const
{
    return dynamic_cast<const TDraftItemStair *>(&AItem) != nullptr;
}

std::optional<double> TDraftParamLayerStair::ItemNumber(const TDraftItem &AItem, const QString &ACode) const
{
    const auto &stair = static_cast<const TDraftItemStair &>(AItem);
    if (ACode == QLatin1String("TYPESTAIR"))
        return stair.TypeStair;
    if (ACode == QLatin1String("HEIGHT"))
        return stair.Height;
    if (ACode == QLatin1String("WIDTH"))
        return stair.Width;
    if (ACode == QLatin1String("DIRECTION"))
        return stair.Up ? 1 : 0;
    return std::nullopt;
}

TDraftParamLayerDoor::TDraftParamLayerDoor(TDraftItemType AItemType) : TDraftParamLayer(AItemType)
{
    // The order of these calls is the order in which Accepts checks the parameters; an item is
    // refused at the first that fails.
    AddParam(QStringLiteral("WIDTH"), ptFloat);
    AddParam(QStringLiteral("HEIGHT"), ptFloat);
    AddParam(QStringLiteral("DIRECTION"), ptDictionary);
    AddParam(QStringLiteral("ISANTIFIRE"), ptDictionary);
    AddParam(QStringLiteral("CANVAS"), ptFloat);
    AddParam(QStringLiteral("THICKNESS"), ptFloat);
}

QString TDraftParamLayerDoor::GetParamCaption(const QString &ACode) const
{
    return CaptionFrom({{"WIDTH", "Ширина"},
                        {"HEIGHT", "Высота"},
                        {"DIRECTION", "Направление"},
                        {"ISANTIFIRE", "Противопожарная"},
                        {"CANVAS", "Полотно"},
                        {"THICKNESS", "Толщина"}},
                       ACode);
}

bool TDraftParamLayerDoor::GetDictValue(const QString &ACode, int AIndex, QString &AText) const
{
    // The position of a text is the number ItemNumber takes from door.Direction, so a change in
    // that enumeration has to be repeated here.
    if (ACode == QLatin1String("DIRECTION"))
        return FixedDictValue({"Влево", "Вправо", "Вниз", "Вверх"}, AIndex, AText);
    if (ACode == QLatin1String("ISANTIFIRE"))
        return FixedDictValue({"Нет", "Да"}, AIndex, AText);
    return false;
}

bool TDraftParamLayerDoor::IsLayerItem(const TDraftItem &AItem) const
{
    return dynamic_cast<const TDraftItemDoor *>(&AItem) != nullptr;
}

std::optional<double> TDraftParamLayerDoor::ItemNumber(const TDraftItem &AItem, const QString &ACode) const
{
    const auto &door = static_cast<const TDraftItemDoor &>(AItem);
    if (ACode == QLatin1String("WIDTH"))
        return door.Width;
    if (ACode == QLatin1String("HEIGHT"))
        return door.Height;
    if (ACode == QLatin1String("DIRECTION"))
        return int(door.Direction);
    // The flag becomes the index of a fixed text, so a restriction on "Да" compares with 1.
    if (ACode == QLatin1String("ISANTIFIRE"))
        return door.IsAntiFire ? 1 : 0;
    if (ACode == QLatin1String("CANVAS"))
        return door.Canvas;
    if (ACode == QLatin1String("THICKNESS"))
        return door.Thickness;
    return std::nullopt;
}

TDraftParamLayerOpening::TDraftParamLayerOpening(TDraftItemType AItemType) : TDraftParamLayer(AItemType)
{
    AddParam(QStringLiteral("WIDTH"), ptFloat);
    AddParam(QStringLiteral("HEIGHT"), ptFloat);
    AddParam(QStringLiteral("LONG"), ptFloat);
    AddParam(QStringLiteral("HEIGHTFROMFLOOR"), ptFloat);
    AddParam(QStringLiteral("OPENINGTYPE"), ptDictionary);
}

QString TDraftParamLayerOpening::GetParamCaption(const QString &ACode) const
{
    return CaptionFrom({{"WIDTH", "Ширина"},
                        {"HEIGHT", "Высота"},
                        {"LONG", "Длина"},
                        {"HEIGHTFROMFLOOR", "Высота от пола"},
                        {"OPENINGTYPE", "Тип проема"}},
                       ACode);
}

bool TDraftParamLayerOpening::GetDictValue(const QString &ACode, int AIndex, QString &AText) const
{
    // Window is index 0 and opening index 1; both must agree with the numbers of OpeningType that
    // ItemNumber returns.
    return ACode == QLatin1String("OPENINGTYPE") && FixedDictValue({"Окно", "Проем"}, AIndex, AText);
}

bool TDraftParamLayerOpening::IsLayerItem(const TDraftItem &AItem) const
{
    return dynamic_cast<const TDraftItemOpening *>(&AItem) != nullptr;
}

std::optional<double> TDraftParamLayerOpening::ItemNumber(const TDraftItem &AItem, const QString &ACode) const
{
    const auto &opening = static_cast<const TDraftItemOpening &>(AItem);
    if (ACode == QLatin1String("WIDTH"))
        return opening.Width;
    if (ACode == QLatin1String("HEIGHT"))
        return opening.Height;
    if (ACode == QLatin1String("LONG"))
        return opening.Long;
    // An unknown code below gives nullopt, which Accepts would compare as 0, so a parameter added
    // in the constructor needs its branch here too.
    if (ACode == QLatin1String("HEIGHTFROMFLOOR"))
        return opening.HeightFromFloor;
    if (ACode == QLatin1String("OPENINGTYPE"))
        return int(opening.OpeningType);
    return std::nullopt;
}

TDraftParamLayerComment::TDraftParamLayerComment(TDraftItemType AItemType) : TDraftParamLayer(AItemType)
{
    // The one string parameter among these kinds, so Accepts asks this layer for ItemText and not
    // for ItemNumber.
    AddParam(QStringLiteral("COMMENT"), ptString);
}

QString TDraftParamLayerComment::GetParamCaption(const QString &ACode) const
{
    return CaptionFrom({{"COMMENT", "Комментарий"}}, ACode);
}

bool TDraftParamLayerComment::IsLayerItem(const TDraftItem &AItem) const
{
    return dynamic_cast<const TDraftItemComment *>(&AItem) != nullptr;
}

std::optional<QString> TDraftParamLayerComment::ItemText(const TDraftItem &AItem, const QString &ACode) const
{
    if (ACode != QLatin1String("COMMENT"))
        return std::nullopt;
    return static_cast<const TDraftItemComment &>(AItem).Comment;
}

std::unique_ptr<TDraftLayer> TDraftParamLayerList::NewLayer(TDraftItemType AItemType) const
{
    // The class chosen here must fit the items of that type: when IsLayerItem finds another class,
    // the layer accepts none of them.
    switch (AItemType) {
    case itMan:
        return std::make_unique<TDraftParamLayerMan>();
    case itRoom:
        return std::make_unique<TDraftParamLayerRoom>(AItemType);
    case itHeight:
        return std::make_unique<TDraftParamLayerHeight>(AItemType);
    case itStair:
        return std::make_unique<TDraftParamLayerStair>(AItemType);
    case itDoor:
        return std::make_unique<TDraftParamLayerDoor>(AItemType);
    case itOpening:
        return std::make_unique<TDraftParamLayerOpening>(AItemType);
    default:
        // Relies on the order of the enumeration: a type inserted between these two gets a comment
        // layer. Numbers outside the known kinds, such as odd ones from a file, end in a plain
        // layer without parameters.
        if (AItemType >= itOffensive && AItemType <= itObstruction)
            return std::make_unique<TDraftParamLayerComment>(AItemType);
        return std::make_unique<TDraftLayer>(AItemType);
    }
}

// ---- texts ------------------------------------------------------------------------------------

bool MatchWildcard(const QString &AText, const QString &APattern, QChar AAny, QChar AOne)
{
    // Iterative form of the matching walk: a "*" remembers where to resume when a later part fails.
    const qsizetype n = AText.size(), m = APattern.size();
    // i and j walk the text and the pattern; starJ is the place of the last AAny, -1 before the
    // first, and starI is where the text it does not cover begins.
    qsizetype i = 0, j = 0, starJ = -1, starI = 0;
    while (i < n) {
        // The last test keeps an AAny character in the pattern a wildcard even when the text holds
        // the same character at this place.
        if (j < m && (APattern[j] == AText[i] || APattern[j] == AOne) && APattern[j] != AAny) {
            ++i;
            ++j;
        } else if (j < m && APattern[j] == AAny) {
            // AAny covers nothing at first and grows by one character with each failure below.
            starJ = j++;
            starI = i;
        } else if (starJ >= 0) {
            // Lets the last AAny cover one character more and tries the rest again. For "AAB" and
            // "*AB" the first try matches A and fails on the second A; the next starts at that A
            // and reaches the end. Earlier wildcards need no second try.
            j = starJ + 1;
            i = ++starI;
        } else
            return false;
    }
    // The text is used up, so what is left of the pattern must be AAny alone, which may cover
    // nothing. An empty text thus matches "*" but not "A".
    while (j < m && APattern[j] == AAny)
        ++j;
    return j == m;
}

QString DraftCommaText(const QStringList &AItems)
{
    QString text;
    for (qsizetype k = 0; k < AItems.size(); ++k) {
        if (k > 0)
            text += QLatin1Char(',');
        const QString &item = AItems[k];
        // Blanks, quotes and commas are what DraftCommaItems would split at or interpret. Other
        // items, empty ones included, are written bare.
        const bool quote = std::any_of(item.begin(), item.end(), [](QChar c) {
            return IsDraftCommaSpace(c) || c == QLatin1Char('"') || c == QLatin1Char(',');
        });
        if (quote) {
            QString inner = item;
            // Inner quotes are doubled, so that the reader can tell them from the closing one: 5"
            // wide becomes "5"" wide".
            inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            text += QLatin1Char('"') + inner + QLatin1Char('"');
        } else
            text += item;
    }
    return text;
}

QStringList DraftCommaItems(const QString &AText)
{
    QStringList items;
    const qsizetype n = AText.size();
    qsizetype p = 0;
    auto skipSpaces = [&] {
        while (p < n && IsDraftCommaSpace(AText[p]))
            ++p;
    };
    skipSpaces();
    while (p < n) {
        QString item;
        if (AText[p] == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (AText[p] == QLatin1Char('"')) {
                    // Two quotes in a row stand for one in the text; a single one closes the item.
                    // A text that ends before the closing quote gives what was read so far.
                    if (p + 1 < n && AText[p + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += AText[p++];
            }
        } else {
            const qsizetype start = p;
            // A bare item ends at a blank as well as at a comma, so "a b" gives two items. This is
            // why items with blanks have to be quoted when written.
            while (p < n && !IsDraftCommaSpace(AText[p]) && AText[p] != QLatin1Char(','))
                ++p;
            item = AText.mid(start, p - start);
        }
        items << item;
        skipSpaces();
        if (p < n && AText[p] == QLatin1Char(',')) {
            // A comma at the very end stands before one more empty item. Thus "1,," gives three
            // fields, and a layer without name and restrictions keeps its field count.
            if (p + 1 == n)
                items << QString();
            ++p;
            skipSpaces();
        }
    }
    return items;
}

// ---- the list of layer sets -------------------------------------------------------------------

int ReadFileListFromIni(const QString &AFileName, const QString &ASection, QStringList &AList)
{
    // -1 stands for no active file. When the ini file is missing, AList is left as it was.
    if (!QFileInfo(AFileName).isFile())
        return -1;
    const TIniFile ini(AFileName);
    AList.clear();
    const int active = ini.ReadInteger(ASection, QStringLiteral("ACTIVE"), -1);
    int result = -1;
    for (const QString &key : ini.ReadSection(ASection)) {
        const QString upper = key.toUpper();
        int n = 0;
        // The keys may stand in any letter case; those without a whole number after FILE, such as
        // ACTIVE, are passed over.
        if (!upper.startsWith(QLatin1String("FILE")) || !TryStrToInt(upper.mid(4), n))
            continue;
        const QString file = ini.ReadString(ASection, key, QString());
        if (file.isEmpty() || !QFileInfo(file).isFile())
            continue;
        // The result is a position in AList and not the number in the key, as files that are gone
        // are left out. With ACTIVE=1 and the file of FILE0 missing, FILE1 becomes the first entry
        // and the result is 0.
        if (result < 0 && n == active)
            result = int(AList.size());
        AList << file;
    }
    return result;
}

void WriteFileListToIni(const QString &AFileName, const QString &ASection, const QStringList &AList,
                        int AActive)
{
    TIniFile ini(AFileName);
    ini.BeginUpdate();
    // Erased first, since a shorter list would otherwise leave FILE keys of the longer one behind.
    ini.EraseSection(ASection);
    // An active index past the end is written as -1, the same value the readers take as no active
    // file.
    ini.WriteInteger(ASection, QStringLiteral("ACTIVE"), AActive < AList.size() ? AActive : -1);
    for (qsizetype i = 0; i < AList.size(); ++i)
        ini.WriteString(ASection, QStringLiteral("FILE") + QString::number(i), AList[i]);
    // The outcome of the writes is known at EndUpdate, so a failure to save the file is reported
    // here as an exception.
    if (!ini.EndUpdate())
        throw EQvError(
            QStringLiteral("Не удалось записать файл %1").arg(QDir::toNativeSeparators(AFileName)));
}

QString GetActiveFileFromIni(const QString &AFileName, const QString &ASection)
{
    if (!QFileInfo(AFileName).isFile())
        return QString();
    const TIniFile ini(AFileName);
    const int active = ini.ReadInteger(ASection, QStringLiteral("ACTIVE"), -1);
    // Here the number is that of the FILE key itself, and the file it names is not looked for; a
    // key that is missing gives an empty text.
    if (active < 0)
        return QString();
    return ini.ReadString(ASection, QStringLiteral("FILE") + QString::number(active), QString());
}

QString DraftModelIniFileName()
{
    // The name is appended directly, so the separator has to come with the folder from
    // GetHomeDir().
    return GetHomeDir() + QStringLiteral("DraftModel.ini");
}
