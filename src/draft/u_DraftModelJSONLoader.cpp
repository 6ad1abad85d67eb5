/*
 * Fills a draft model from the "project.json" of an unpacked survey archive. LoadFromFolder reads
 * the file within a size limit, parses it with TDraftJson and passes the root to TDraftJsonReader,
 * which goes down through floors and their items and then the project data. An absent key leaves
 * its field as constructed, and the boolean results travel upwards to say whether anything usable
 * was found. A result of False means there is no draft, while an EQvError means a file or value
 * that had to be refused. The functions at the end parse colours, paths and times for the reader.
 */
#include "draft/u_DraftModelJSONLoader.h"

#include "base/FileUtils.h"
#include "base/u_DateTime.h"
#include "base/u_Errors.h"
#include "draft/u_DraftJson.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

using TValue = TDraftJson::TValue;

struct TDraftKeyKind {
    const char *Key;
    TDraftItemType Kind;
};

// Keys must be written in upper case here, because ItemTypeFromKey compares them with an
// upper-cased name.
const TDraftKeyKind g_draftLayerKeys[] = {
    {"MAN", itMan},
    {"LISTROOM", itRoom},
    {"HEIGHT", itHeight},
    {"STAIR", itStair},
    {"DOOR", itDoor},
    {"OPENING", itOpening},
    {"OFFENSIVE", itOffensive},
    {"COMMENTARY", itCommentary},
    {"EVACUATION", itEvacuation},
    {"SIZE", itSize},
    {"GREENDOTTEDLINE", itGreenDottedLine},
    {"BLACKDOTTEDLINE", itBlackDottedLine},
    {"GREYDOTTEDLINE", itGreyDottedLine},
    {"OBSTRUCTION", itObstruction},
};

// One reading pass over a parsed "project.json" into one model.
class TDraftJsonReader {
public:
    // Keeps references, so the model and the loader must outlive the reader. The loader is needed
    // for ItemTypeFromKey.
    TDraftJsonReader(TDraftModel &AModel, const TDraftModelLoader &ALoader) : FModel(AModel), FLoader(ALoader)
    {
    }
    bool ReadRoot(const TValue &ARoot);

private:
    // For text people wrote, which may need its encoding repaired. The ids and UUIDs are taken
    // through RawText instead and stay exactly as the parser gives them.
    std::optional<QString> Text(const TValue &AObject, const char *AKey) const
    {
        const TValue *value = TDraftJson::Find(AObject, AKey);
        if (value == nullptr)
            return std::nullopt;
        const std::optional<QString> raw = TDraftJson::RawText(*value);
        return raw ? std::optional<QString>(DecodeUtf8Fallback(*raw)) : std::nullopt;
    }
    // Accepts a JSON true or false alone; a number or a string counts as absent.
    static std::optional<bool> Flag(const TValue &AObject, const char *AKey)
    {
        const TValue *value = TDraftJson::Find(AObject, AKey);
        return value != nullptr && value->IsBool() ? std::optional<bool>(value->GetBool()) : std::nullopt;
    }
    template <class T> static void ReadNumber(const TValue &AObject, const char *AKey, T &AField)
    {
        if (const TValue *value = TDraftJson::Find(AObject, AKey))
            AField = T(TDraftJson::Number(*value));
    }
    static void ReadInteger(const TValue &AObject, const char *AKey, int &AField)
    {
        if (const TValue *value = TDraftJson::Find(AObject, AKey))
            AField = TDraftJson::Integer(*value);
    }
    // Used for the fields that hold an index into a named list, such as a stair's type; plain
    // counts and sizes go through ReadInteger or ReadNumber.
    static void ReadCode(const TValue &AObject, const char *AKey, int &AField)
    {
        if (const TValue *value = TDraftJson::Find(AObject, AKey))
            AField = TDraftJson::Code(*value);
    }
    template <class T> static void ReadFlag(const TValue &AObject, const char *AKey, T &AField)
    {
        if (const std::optional<bool> flag = Flag(AObject, AKey))
            AField = *flag;
    }

    // A path of the archive relative to its folder; empty (with a message) when it would lead
    // outside the folder.
    QString Path(const QString &ARaw);
    bool ReadComments(const TValue &AObject, TDraftCommentList &AList);
    bool ReadInfo(const TValue &AObject, TDraftInfo &AInfo);
    void ReadFloor(const TValue &AObject);
    void ReadFloorData(const TValue &AData, TDraftFloor &AFloor);
    bool ReadItem(const TValue &AObject, TDraftItem &AItem);
    bool ReadProjectData(const TValue &AData);

    TDraftModel &FModel;
    const TDraftModelLoader &FLoader;
};

// Turns "photo/a.jpg?v=3" into "photo/a.jpg". A value with nothing before the "?" is dropped
// without a message. It decodes the text itself, so callers pass the raw value.
QString TDraftJsonReader::Path(const QString &ARaw)
{
    const QString stripped = StripQuerySuffix(DecodeUtf8Fallback(ARaw));
    if (stripped.isEmpty())
        return QString();
    const QString relative = DraftRelativePath(stripped);
    if (relative.isEmpty())
        FModel.LoadMessages << QStringLiteral("Файл «%1» лежит вне архива чертежа и пропущен.").arg(stripped);
    return relative;
}

// Replaces the content of AList as soon as AObject is an object, even when none of the five arrays
// is there. True means at least one array was found, be it empty, so an item in the list is not
// guaranteed.
bool TDraftJsonReader::ReadComments(const TValue &AObject, TDraftCommentList &AList)
{
    struct TKind {
        const char *Key;
        TCommentType Type;
    };
    // The list ends up grouped in this order, not in file order. Entries under "media" are given a
    // closer type by the TDraftComment constructor, so "a.mp3" there becomes ctAudio.
    static const TKind kinds[] = {
        {"text", ctText}, {"photo", ctPhoto}, {"audio", ctAudio}, {"video", ctVideo}, {"media", ctMedia}};
    if (!AObject.IsObject())
        return false;
    AList.Clear();
    bool any = false;
    for (const TKind &kind : kinds) {
        const TValue *array = TDraftJson::FindArray(AObject, kind.Key);
        if (array == nullptr)
            continue;
        any = true;
        for (const TValue &element : array->GetArray()) {
            const std::optional<QString> raw = TDraftJson::RawText(element);
            if (!raw || raw->isEmpty())
                continue;
            const QString value = kind.Type == ctText ? DecodeUtf8Fallback(*raw) : Path(*raw);
            if (!value.isEmpty())
                AList.Add(std::make_unique<TDraftComment>(kind.Type, value));
        }
    }
    return any;
}

bool TDraftJsonReader::ReadInfo(const TValue &AObject, TDraftInfo &AInfo)
{
    bool accepted = false;
    if (const TValue *id = TDraftJson::Find(AObject, "ID")) {
        AInfo.SetID(TDraftJson::Integer(*id));
        accepted = true;
    }
    // ReadComments stands to the left of || so that the comments are read even when the ID has
    // already made the entry acceptable.
    if (const TValue *comment = TDraftJson::FindObject(AObject, "comment"))
        accepted = ReadComments(*comment, AInfo.Comments()) || accepted;
    return accepted;
}

void TDraftJsonReader::ReadFloor(const TValue &AObject)
{
    auto floor = std::make_unique<TDraftFloor>(0);
    // A floor with neither an ID nor a comment object holding one of the known arrays is dropped
    // here, together with its items.
    if (!ReadInfo(AObject, *floor))
        return;
    if (const std::optional<QString> name = Text(AObject, "name"))
        floor->Name = *name;
    if (const TValue *layout = TDraftJson::Find(AObject, "LayoutSrc"))
        if (const std::optional<QString> raw = TDraftJson::RawText(*layout))
            floor->LayoutSrc = Path(*raw);
    ReadInteger(AObject, "width", floor->Width);
    ReadInteger(AObject, "height", floor->Height);
    if (const TValue *data = TDraftJson::FindObject(AObject, "data"))
        ReadFloorData(*data, *floor);
    FModel.Floors().Add(std::move(floor));
}

void TDraftJsonReader::ReadFloorData(const TValue &AData, TDraftFloor &AFloor)
{
    AFloor.DraftItems().Clear();
    // Every pair in file order: a repeated group adds its items again.
    for (const TValue &member : AData.GetArray()) {
        // Tested before the item kinds because ItemTypeFromKey knows no such key and the pair
        // would be skipped. When the key is repeated the last value stays; ElScale() reads zero or
        // a negative value as 1.
        if (TDraftJson::SameKey(member.Name, member.NameLength, "ELSCALE")) {
            AFloor.SetElScale(TDraftJson::Number(member));
            continue;
        }
        // Unknown keys and groups that are not arrays are passed over in silence, so extra data in
        // the file does not stop the load.
        const TDraftItemType kind = FLoader.ItemTypeFromKey(member.NameText());
        if (kind == TDraftItemType::itNone || !member.IsArray())
            continue;
        for (const TValue &element : member.GetArray()) {
            if (!element.IsObject())
                continue;
            std::unique_ptr<TDraftItem> item = NewDraftItem(kind);
            if (item && ReadItem(element, *item))
                AFloor.DraftItems().Add(std::move(item));
        }
    }
}

bool TDraftJsonReader::ReadItem(const TValue &AObject, TDraftItem &AItem)
{
    const TValue *points = TDraftJson::FindArray(AObject, "points");
    if (points == nullptr)
        return false;
    const std::size_t count = points->Size();
    // A size item needs two points and any other kind one; with fewer, False makes ReadFloorData
    // discard the item.
    if (count < (AItem.ItemType() == itSize ? 2u : 1u))
        return false;
    AItem.Points.reserve(count);
    for (const TValue &point : points->GetArray()) {
        const TValue *x = TDraftJson::Find(point, "x");
        const TValue *y = TDraftJson::Find(point, "y");
        // One point without x or y rejects the whole item, not just that point.
        if (x == nullptr || y == nullptr)
            return false;
        // Narrowed to single precision although QPointF holds doubles: 0.1 is stored as about
        // 0.1000000015, so comparing with an exact double can fail.
        AItem.Points.emplace_back(float(TDraftJson::Number(*x)), float(TDraftJson::Number(*y)));
    }
    if (const TValue *commentary = TDraftJson::FindObject(AObject, "commentary"))
        ReadComments(*commentary, AItem.Comments());
    // Without the key the colour stays 0, which is black; a text that names no colour gives -1. A
    // malformed HSL text throws and ends the whole load.
    if (const std::optional<QString> color = Text(AObject, "color"))
        AItem.Color = ParseDraftColor(*color);
    if (const TValue *uuid = TDraftJson::Find(AObject, "UUID"))
        AItem.UUID = TDraftJson::RawText(*uuid).value_or(QString());

    // The static casts rely on NewDraftItem having made the class that belongs to the kind; a
    // mismatch would write into the wrong object.
    switch (AItem.ItemType()) {
    case itMan: {
        auto &man = static_cast<TDraftItemMan &>(AItem);
        ReadInteger(AObject, "count", man.Count);
        ReadCode(AObject, "Projection", man.Projection);
        ReadCode(AObject, "mobility", man.Mobility);
        ReadFlag(AObject, "staff", man.Staff);
        break;
    }
    case itRoom: {
        auto &room = static_cast<TDraftItemRoom &>(AItem);
        ReadNumber(AObject, "height", room.Height);
        ReadNumber(AObject, "width", room.Width);
        ReadNumber(AObject, "depth", room.Depth);
        // Here "name" is a code into the room list, unlike the "name" of a floor or project, which
        // is text.
        ReadCode(AObject, "name", room.NameIndex);
        break;
    }
    case itHeight: {
        auto &height = static_cast<TDraftItemHeight &>(AItem);
        ReadNumber(AObject, "height", height.Height);
        ReadCode(AObject, "heightto", height.HeightTo);
        break;
    }
    case itStair: {
        auto &stair = static_cast<TDraftItemStair &>(AItem);
        ReadCode(AObject, "type", stair.TypeStair);
        ReadNumber(AObject, "height", stair.Height);
        ReadNumber(AObject, "width", stair.Width);
        ReadFlag(AObject, "up", stair.Up);
        break;
    }
    case itDoor: {
        auto &door = static_cast<TDraftItemDoor &>(AItem);
        ReadNumber(AObject, "width", door.Width);
        ReadNumber(AObject, "height", door.Height);
        // An unknown direction leaves the drLeft the door was constructed with.
        if (const std::optional<QString> direction = Text(AObject, "direction")) {
            const QString upper = direction->toUpper();
            if (upper == QLatin1String("LEFT"))
                door.Direction = drLeft;
            else if (upper == QLatin1String("RIGHT"))
                door.Direction = drRight;
            else if (upper == QLatin1String("DOWN"))
                door.Direction = drDown;
            else if (upper == QLatin1String("UP"))
                door.Direction = drUp;
        }
        ReadFlag(AObject, "isantifire", door.IsAntiFire);
        ReadNumber(AObject, "canvas", door.Canvas);
        ReadNumber(AObject, "Thickness", door.Thickness);
        break;
    }
    case itOpening: {
        auto &opening = static_cast<TDraftItemOpening &>(AItem);
        ReadNumber(AObject, "width", opening.Width);
        ReadNumber(AObject, "height", opening.Height);
        ReadNumber(AObject, "long", opening.Long);
        ReadNumber(AObject, "HeightFromFloor", opening.HeightFromFloor);
        // With the key present, any text other than "T0" means otOpening; without it the opening
        // remains a window.
        if (const std::optional<QString> type = Text(AObject, "OpeningType"))
            opening.OpeningType = type->toUpper() == QLatin1String("T0") ? otWindow : otOpening;
        break;
    }
    default: {
        auto &comment = static_cast<TDraftItemComment &>(AItem);
        // The presence of "size" decides, for all the note and line kinds: when it has no text the
        // comment becomes empty and "comment" is not consulted.
        if (TDraftJson::Find(AObject, "size") != nullptr)
            comment.Comment = Text(AObject, "size").value_or(QString());
        else
            comment.Comment = Text(AObject, "comment").value_or(QString());
        break;
    }
    }
    return true;
}

// Returns True once one known part has been accepted. Each call stands to the left of || so that
// an earlier success does not skip later parts.
bool TDraftJsonReader::ReadProjectData(const TValue &AData)
{
    bool read = false;
    if (const TValue *comments = TDraftJson::FindObject(AData, "commentaries"))
        read = ReadComments(*comments, FModel.Comments()) || read;
    if (const std::optional<QString> name = Text(AData, "name")) {
        FModel.Name = *name;
        read = true;
    }
    if (const std::optional<QString> address = Text(AData, "Address")) {
        FModel.Address = *address;
        read = true;
    }
    if (const TValue *hours = TDraftJson::FindObject(AData, "WorkingHours")) {
        if (const std::optional<bool> fullDay = Flag(*hours, "fullday")) {
            FModel.WorkingHours.FullDay = *fullDay;
            read = true;
        }
        // A time alone becomes a fraction of a day: "09:30" is 9.5 / 24, about 0.3958. The hours
        // are read whatever "fullday" says, and an unreadable text throws.
        if (const std::optional<QString> from = Text(*hours, "from")) {
            FModel.WorkingHours.TimeFrom = ParseDraftDateTime(*from);
            read = true;
        }
        if (const std::optional<QString> to = Text(*hours, "to")) {
            FModel.WorkingHours.TimeTo = ParseDraftDateTime(*to);
            read = true;
        }
    }
    if (const TValue *constructions = TDraftJson::FindArray(AData, "Constructions")) {
        FModel.Constructions().Clear();
        for (const TValue &element : constructions->GetArray()) {
            auto info = std::make_unique<TDraftInfo>(0);
            // An entry needs an ID or comments to be kept, by the same rule as a floor. An array
            // without such entries does not count as something read.
            if (element.IsObject() && ReadInfo(element, *info)) {
                FModel.Constructions().Add(std::move(info));
                read = true;
            }
        }
    }
    for (int fact = 0; fact < DraftFactCount; ++fact) {
        const QByteArray key = DraftFactKey(fact).toLatin1();
        // The fact objects exist from the model's construction and are filled in place; a fact
        // missing from the file stays empty.
        if (const TValue *info = TDraftJson::FindObject(AData, key.constData()))
            read = ReadInfo(*info, FModel.Fact(fact)) || read;
    }
    if (const std::optional<bool> attic = Flag(AData, "Attic")) {
        FModel.Attic = *attic;
        read = true;
    }
    return read;
}

bool TDraftJsonReader::ReadRoot(const TValue &ARoot)
{
    // Valid JSON with another kind of root is an error with its own message, whereas an object
    // holding nothing known returns False.
    if (!ARoot.IsObject())
        throw EQvError(
            QStringLiteral("Файл project.json чертежа обследования должен содержать объект JSON."));
    bool read = false;
    if (const TValue *id = TDraftJson::Find(ARoot, "id"))
        if (const std::optional<QString> text = TDraftJson::RawText(*id)) {
            FModel.ID = *text;
            read = true;
        }
    if (const TValue *floors = TDraftJson::FindArray(ARoot, "floors")) {
        FModel.Floors().Clear();
        for (const TValue &element : floors->GetArray())
            if (element.IsObject())
                ReadFloor(element);
        // Counts the floors that ReadFloor accepted, so an array of unusable entries does not make
        // the file a draft.
        read = read || FModel.Floors().Count() > 0;
    }
    if (const TValue *data = TDraftJson::FindObject(ARoot, "data"))
        read = ReadProjectData(*data) || read;
    return read;
}

} // namespace

bool TDraftModelJSONLoader::LoadFromFolder(const QString &APath)
{
    const QString fileName = WithDelimiter(APath) + QStringLiteral("project.json");
    if (!QFileInfo::exists(fileName))
        return false;
    const auto refuse = [](const QString &AReason) {
        return EQvError(
            QStringLiteral("Файл project.json чертежа обследования не прочитан: %1.").arg(AReason));
    };
    QByteArray bytes;
    if (const QString reason = ReadFileWithin(fileName, MaxProjectJsonBytes, bytes); !reason.isEmpty())
        throw refuse(reason);
    TDraftJson json;
    // A parser refusal with a reason is thrown so that the user sees it; a failure without one
    // returns False, the same answer as for a missing file.
    if (!json.ParseFile(std::move(bytes))) {
        if (!json.Refusal().isEmpty())
            throw refuse(json.Refusal());
        return false;
    }
    // When called through TDraftModelLoader::LoadFromFile, FDraftModel is the staging model, so a
    // pass that stops halfway does not reach the user's draft.
    TDraftJsonReader reader(*FDraftModel, *this);
    return reader.ReadRoot(json.Root());
}

TDraftItemType TDraftModelJSONLoader::ItemTypeFromKey(const QString &AKey) const
{
    const QString upper = AKey.toUpper();
    for (const TDraftKeyKind &entry : g_draftLayerKeys)
        if (upper == QLatin1String(entry.Key))
            return entry.Kind;
    return TDraftItemType::itNone;
}

int ParseDraftColor(const QString &AText)
{
    if (AText.isEmpty())
        return -1;
    if (AText.left(3).toUpper() == QLatin1String("HSL")) {
        // "hsl(120, 100%, 50%)" is reduced to "120,100,50", which HslToColor turns into 65280.
        QString rest = AText.toUpper();
        rest.remove(QStringLiteral("HSL("));
        rest.remove(QLatin1Char(')'));
        rest.remove(QLatin1Char(' '));
        rest.remove(QLatin1Char('%'));
        const QStringList parts = rest.split(QLatin1Char(','));
        // Parts beyond the third are ignored. toInt gives 0 for a part that is not a whole number,
        // so only a missing part is an error.
        if (parts.size() < 3)
            throw EQvError(QStringLiteral("Неверный цвет «%1»: ожидается HSL(тон, насыщенность%, яркость%).")
                               .arg(AText));
        return HslToColor(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
    }
    // Takes the forms QColor knows, such as "#FF8000", which gives 255 + 256 * 128 + 0 = 33023, or
    // a colour name.
    const QColor color = QColor::fromString(AText.trimmed());
    if (!color.isValid())
        return -1;
    return color.red() + 256 * color.green() + 65536 * color.blue();
}

QString StripQuerySuffix(const QString &APath)
{
    // Cuts at the first "?", so "a.png?x?y" gives "a.png".
    const qsizetype at = APath.indexOf(QLatin1Char('?'));
    return at < 0 ? APath : APath.left(at);
}

double ParseDraftDateTime(const QString &AText)
{
    const QString text = AText.trimmed();
    // The ISO form is tried before the locale's, so a text in that form reads the same on every
    // machine. The later attempts depend on the program's default locale.
    QDateTime stamp = QDateTime::fromString(text, Qt::ISODateWithMs);
    const QLocale locale;
    for (QLocale::FormatType format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        if (!stamp.isValid())
            stamp = locale.toDateTime(text, format);
    }
    if (stamp.isValid())
        return DateTimeFromQDateTime(stamp);
    // A time of day or a date alone.
    for (const QString &pattern :
         {QStringLiteral("H:mm"), QStringLiteral("H:mm:ss"), QStringLiteral("HH:mm:ss.zzz")}) {
        // The pattern must match the whole text, so "18:00:30" fails "H:mm" and is taken by
        // "H:mm:ss". "18:00" gives three quarters of a day, 0.75, with no date part.
        const QTime time = QTime::fromString(text, pattern);
        if (time.isValid())
            return time.msecsSinceStartOfDay() / double(MSecsPerDay);
    }
    for (QLocale::FormatType format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QTime time = locale.toTime(text, format);
        if (time.isValid())
            return time.msecsSinceStartOfDay() / double(MSecsPerDay);
    }
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        date = locale.toDate(text, QLocale::ShortFormat);
    // A date alone stands for the midnight at its start.
    if (date.isValid())
        return DateTimeFromQDateTime(QDateTime(date, QTime(0, 0)));
    // Reached by empty text as well. Nothing in the reader catches this, so one bad time makes the
    // whole load fail and leaves the user's model unchanged.
    throw EQvError(QStringLiteral("«%1» не является датой и временем.").arg(AText));
}
