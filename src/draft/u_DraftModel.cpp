/*
 * Holds the behaviour of a survey draft in memory and the steps that bring one in from an archive.
 * TDraftModel::LoadFromFile hands over to TDraftModelLoader::LoadFromFile, which unpacks into a
 * new folder, lets the derived loader's LoadFromFolder fill a staging model, and swaps that
 * content into the caller's model on success. Media comments store a path relative to that folder,
 * so MediaFile and Open take the folder from the caller on each call.
 */
#include "draft/u_DraftModel.h"

#include "base/FileUtils.h"
#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_HostServices.h"
#include "draft/u_DraftLayers.h"
#include "draft/u_DraftModelJSONLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

// Compares the upper-cased text after the last dot, so "Hall.jpg" gives ctPhoto. A suffix in none
// of the lists leaves the comment at ctMedia.
TCommentType RefinedMediaType(const QString &AValue)
{
    const QString ext = QFileInfo(AValue).suffix().toUpper();
    static const QStringList photo = {QStringLiteral("GIF"), QStringLiteral("PNG"),  QStringLiteral("JPG"),
                                      QStringLiteral("BMP"), QStringLiteral("TIFF"), QStringLiteral("RAW")};
    static const QStringList video = {QStringLiteral("AVI"), QStringLiteral("MOV"), QStringLiteral("MKV"),
                                      QStringLiteral("MPEG"), QStringLiteral("FLT")};
    static const QStringList audio = {QStringLiteral("MP3"), QStringLiteral("WAV"), QStringLiteral("AAC"),
                                      QStringLiteral("WMA")};
    if (photo.contains(ext))
        return ctPhoto;
    if (video.contains(ext))
        return ctVideo;
    if (audio.contains(ext))
        return ctAudio;
    return ctMedia;
}

struct TDraftFactText {
    const char *Key;
    const char *Caption;
};

// Indexed by TDraftFact, so the rows must keep the order of that enumeration; with two rows
// swapped, Heating() would return what the archive holds under another key.
const TDraftFactText g_draftFacts[DraftFactCount] = {
    {"FunctionalType", "Функциональное назначение здания"},
    {"FireProtectionSystems", "Описание системы противопожарной защиты"},
    {"AutomaticSetFirefighting", "Автоматическая установка пожаротушения"},
    {"AutonomousSetFirefighting", "Автономные установки пожаротушения"},
    {"TypesFireDetectors", "Тип пожарных извещателей"},
    {"AlertAndEvacuationSystem", "Система оповещения и управления эвакуацией людей при пожаре (СОУЭ)"},
    {"SmokeVentilationSystems", "Системы вытяжной противодымной вентиляции"},
    {"InternalFirePipe", "Внутренний противопожарный водопровод"},
    {"OutdoorFirePipe", "Наружный противопожарный водопровод"},
    {"Heating", "Отопление"},
    {"PowerSupply", "Энергоснабжение"},
    {"Ventilation", "Вентиляция"},
    {"PrimaryExtinguishingMedia", "Первичные средства пожаротушения"},
    {"FireSpacing", "Противопожарное расстояние"},
};

// Each started program gets its own number; the desktop gives no handle to close.
std::int64_t g_nextMediaHandle = 0;

} // namespace

// ---- comments ---------------------------------------------------------------------------------

TDraftComment::TDraftComment(TCommentType ACommentType, const QString &AValue)
    : FCommentType(ACommentType == ctMedia ? RefinedMediaType(AValue) : ACommentType), FValue(AValue)
{
}

TDraftComment::~TDraftComment()
{
    Close();
}

QString TDraftComment::DispName() const
{
    if (!IsMedia())
        return FValue;
    // For "a\b/c.png" the last separators are at 1 and 3, so cut is 3 and the name is "c.png";
    // with no separator cut is -1 and the whole value is shown.
    const qsizetype cut =
        std::max({FValue.lastIndexOf(QLatin1Char('\\')), FValue.lastIndexOf(QLatin1Char('/')),
                  FValue.lastIndexOf(QLatin1Char(':'))});
    return cut < 0 ? FValue : FValue.mid(cut + 1);
}

QString TDraftComment::MediaFile(const QString &ATempPathProj) const
{
    if (!IsMedia() || ATempPathProj.isEmpty())
        return QString();
    const QString relative = DraftRelativePath(FValue);
    if (relative.isEmpty())
        return QString();
    // The file must really lie inside the draft's folder, also after links are followed.
    const QString folder = QFileInfo(ATempPathProj).canonicalFilePath();
    const QFileInfo file(WithDelimiter(ATempPathProj) + relative);
    const QString canonical = file.canonicalFilePath();
    // The delimiter after the folder keeps "draft_1" from accepting a file in "draft_10". isFile
    // turns away a directory and a path that does not exist.
    if (folder.isEmpty() || !file.isFile() || !canonical.startsWith(WithDelimiter(folder)))
        return QString();
    return canonical;
}

bool TDraftComment::Open(const QString &ATempPathProj, bool AOpenAs, QWidget *AParent)
{
    // Comes first so that a comment holds at most one handle; the earlier one is given up even
    // when the new start fails.
    Close();
    const QString canonical = MediaFile(ATempPathProj);
    if (canonical.isEmpty())
        return false;
    // A StartMedia service, when set, takes over both ways of opening. Otherwise the counter is
    // raised before use, so handles begin at 1 and 0 can mean nothing started.
    if (const auto &start = HostServices().StartMedia)
        FHandle = start(canonical, AOpenAs);
    else if (AOpenAs)
        FHandle = OpenWithChosenProgram(canonical, AParent) ? ++g_nextMediaHandle : 0;
    else
        FHandle = OpenWithDesktop(QUrl::fromLocalFile(canonical)) ? ++g_nextMediaHandle : 0;
    return FHandle != 0;
}

// Without a CloseMedia service the handle is merely forgotten and the answer is still True; a
// second call finds 0 and returns False.
bool TDraftComment::Close()
{
    if (FHandle == 0)
        return false;
    if (const auto &close = HostServices().CloseMedia)
        close(FHandle);
    FHandle = 0;
    return true;
}

TDraftComment *TDraftCommentList::Add(std::unique_ptr<TDraftComment> AComment)
{
    // Counted before the move, which leaves AComment null. A comment's type is fixed at
    // construction, so Extract later lowers the same counter.
    ++FIsTypes[AComment->CommentType()];
    FItems.push_back(std::move(AComment));
    return FItems.back().get();
}

// Hands ownership to the caller with any handle still open. AIndex is not checked and must lie in
// 0 to Count() - 1.
std::unique_ptr<TDraftComment> TDraftCommentList::Extract(int AIndex)
{
    std::unique_ptr<TDraftComment> item = std::move(FItems[size_t(AIndex)]);
    FItems.erase(FItems.begin() + AIndex);
    --FIsTypes[item->CommentType()];
    return item;
}

void TDraftCommentList::Delete(int AIndex)
{
    Extract(AIndex);
}

void TDraftCommentList::Clear()
{
    FItems.clear();
    FIsTypes.fill(0);
}

bool TDraftCommentList::CloseAll()
{
    bool any = false;
    // Close stands to the left of || so that it runs for each comment; the other way round,
    // closing would stop after the first True.
    for (const auto &item : FItems)
        any = item->Close() || any;
    return any;
}

// ---- items and floors -------------------------------------------------------------------------

std::unique_ptr<TDraftItem> NewDraftItem(TDraftItemType AItemType)
{
    switch (AItemType) {
    case itMan:
        return std::make_unique<TDraftItemMan>();
    case itRoom:
        return std::make_unique<TDraftItemRoom>();
    case itHeight:
        return std::make_unique<TDraftItemHeight>();
    case itStair:
        return std::make_unique<TDraftItemStair>();
    case itDoor:
        return std::make_unique<TDraftItemDoor>();
    case itOpening:
        return std::make_unique<TDraftItemOpening>();
    case TDraftItemType::itNone:
        return nullptr;
    default:
        // Kinds 7 (itOffensive) to 14 (itObstruction) share TDraftItemComment, and a value above
        // 14 yields nullptr. TDraftJsonReader::ReadItem casts by the same split, so a kind given
        // its own class needs a case in both places.
        if (AItemType <= itObstruction)
            return std::make_unique<TDraftItemComment>(AItemType);
        return nullptr;
    }
}

QString TDraftFloor::DispName() const
{
    QString text = QStringLiteral("Этаж №") + QString::number(ID());
    if (!Name.isEmpty())
        text += QStringLiteral(": ") + Name;
    return text;
}

// ---- model ------------------------------------------------------------------------------------

QString DraftFactKey(int AFact)
{
    return AFact >= 0 && AFact < DraftFactCount ? QString::fromLatin1(g_draftFacts[AFact].Key) : QString();
}

QString DraftFactCaption(int AFact)
{
    return AFact >= 0 && AFact < DraftFactCount ? QString::fromUtf8(g_draftFacts[AFact].Caption) : QString();
}

TDraftModel::TDraftModel()
{
    for (auto &fact : FFacts)
        fact = std::make_unique<TDraftInfo>(0);
}

// The body runs before the members are destroyed, so FTempPathLock is still held while the folder
// is deleted. A model that never loaded has an empty path and deletes nothing.
TDraftModel::~TDraftModel()
{
    // Programs started on the media keep running; only their handles go with the comments.
    if (!FTempPathProj.isEmpty() && QFileInfo::exists(FTempPathProj))
        DeleteDirTree(FTempPathProj);
}

QString TDraftModel::GetNameItemType(int AItemType)
{
    static const char *const names[DraftItemTypeCount] = {"<Все элементы>", "Люди",
                                                          "Помещение",      "Высота",
                                                          "Лестница",       "Дверь",
                                                          "Проем",          "Нарушение",
                                                          "Комментарий",    "Аварийный выход",
                                                          "Размер",         "Путь эвакуации",
                                                          "Ломаная линия",  "Дополнительный элемент",
                                                          "Полигон"};
    return AItemType >= 0 && AItemType < DraftItemTypeCount ? QString::fromUtf8(names[AItemType]) : QString();
}

bool TDraftModel::LoadFromFile(const QString &AFileName)
{
    TDraftModelJSONLoader loader(this);
    return loader.LoadFromFile(AFileName);
}

void TDraftModel::SetLayers(std::unique_ptr<TDraftLayerList> Value)
{
    FLayers = std::move(Value);
}

// The folder's path and its lock must travel together, so that the model that ends up with the
// folder also holds its lock. A new field filled by a loader has to be added here, or it is lost
// with the staging model.
void TDraftModel::SwapContent(TDraftModel &AOther)
{
    std::swap(FTempPathProj, AOther.FTempPathProj);
    std::swap(FTempPathLock, AOther.FTempPathLock);
    std::swap(ID, AOther.ID);
    std::swap(Name, AOther.Name);
    std::swap(Address, AOther.Address);
    std::swap(WorkingHours, AOther.WorkingHours);
    std::swap(Attic, AOther.Attic);
    std::swap(FComments, AOther.FComments);
    std::swap(FConstructions, AOther.FConstructions);
    std::swap(FFacts, AOther.FFacts);
    std::swap(FFloors, AOther.FFloors);
    std::swap(LoadMessages, AOther.LoadMessages);
}

// ---- loader -----------------------------------------------------------------------------------

TDraftModelLoader::TDraftModelLoader(TDraftModel *ADraftModel) : FDraftModel(ADraftModel)
{
    QV_ASSERT(ADraftModel != nullptr, "Не указана ссылка на модель.");
}

QString DraftOpenErrorText(const QString &AFileName, const QString &AReason)
{
    const QString reason =
        AReason.isEmpty()
            ? QStringLiteral("в архиве нет черновика обследования: файла «project.json» нет или он "
                             "повреждён")
            : AReason;
    // The capital letter and the closing full stop are added here, so AReason comes without them.
    // The three-argument arg fills its places in one pass, so a "%2" inside the file name stays as
    // it is.
    return QStringLiteral("Ошибка при открытии файла: %1\n%2%3.")
        .arg(QDir::toNativeSeparators(AFileName), reason.left(1).toUpper(), reason.mid(1));
}

bool TDraftModelLoader::LoadFromFile(const QString &AFileName)
{
    // A fresh model in a fresh folder: the one in use changes only when all went well, and the
    // staging model deletes its folder whenever it is not taken.
    TDraftModel staging;
    const QString folder = WithDelimiter(NewDraftTempDir(GetAppTempPath(), staging.FTempPathLock));
    // Set before unpacking starts, so that a refusal or an exception from here on lets the staging
    // destructor remove the folder.
    staging.FTempPathProj = folder;
    QString refused;
    const std::unique_ptr<TZipUnpacker> archive =
        TZipUnpacker::Open(AFileName, folder, UnzipSizeLimit(QFileInfo(AFileName).size()), refused);
    if (archive) {
        const TMainFile main = MainFile();
        refused =
            archive->Extract([&main](const QString &APath) { return APath == main.Name; }, main.MaxBytes);
        // The pictures, photos, sound and video it names, within what is left of the whole.
        if (refused.isEmpty())
            refused = archive->Extract([](const QString &) { return true; }, TZipUnpacker::AnyEntrySize);
    }
    if (!refused.isEmpty())
        throw EQvError(DraftOpenErrorText(AFileName, refused));
    // LoadFromFolder writes through FDraftModel, so it points at the staging model during the
    // call. Both ways out restore it, as staging is gone once this method ends.
    TDraftModel *target = FDraftModel;
    FDraftModel = &staging;
    bool ok = false;
    try {
        ok = LoadFromFolder(folder);
    } catch (...) {
        FDraftModel = target;
        throw;
    }
    FDraftModel = target;
    // After the swap staging owns the old content and folder, and its destructor removes them;
    // pointers taken earlier to floors, items or comments end there.
    if (ok)
        target->SwapContent(staging);
    return ok;
}

// ---- transmitter ------------------------------------------------------------------------------

void TDraftItemTransmitter::AddParam(const QString &AParam)
{
    FTransParams << AParam.toUpper();
}

void TDraftItemTransmitter::DelParam(const QString &AParam)
{
    FTransParams.removeOne(AParam.toUpper());
}

bool TDraftItemTransmitter::Transmitable(const QString &AParam) const
{
    // "ALL" admits every name, so DelParam on a single name has no effect while "ALL" is listed.
    return FTransParams.contains(AParam.toUpper()) || FTransParams.contains(QStringLiteral("ALL"));
}

bool TDraftItemTransmitter::AllowTransmit(void *ATag) const
{
    return ATag != nullptr && AllowTarget(FDraftItem, ATag);
}

bool TDraftItemTransmitter::Transmit(void *ATag)
{
    return AllowTransmit(ATag) && DoTransmit(FDraftItem, ATag);
}

// ---- texts and colours ------------------------------------------------------------------------

QString DecodeUtf8Fallback(const QString &AText)
{
    // A character that code page 1251 lacks cannot come from reading the file in that code page:
    // the text is already right, and a trip through the code page would lose it.
    for (const QChar c : AText) {
        unsigned char code = 0;
        if (c.unicode() >= 0x80 && !TryCharToCp1251(c.unicode(), code))
            return AText;
    }
    // Undoes the wrong reading: the UTF-8 bytes D0 96 of "Ж" read as code page 1251 are "Р–";
    // turned back into bytes and decoded, they give "Ж".
    const QString decoded = QString::fromUtf8(StrToCp1251(AText));
    // U+FFFD marks bytes that are not valid UTF-8, as in real 1251 text: in "Дом" (C4 EE EC) the
    // byte C4 lacks its continuation.
    return decoded.contains(QChar(0xFFFD)) ? AText : decoded;
}

int HslToColor(int AH, int AS, int AL)
{
    const double h = AH, s = AS, l = AL;
    // For hue 120, saturation 100, lightness 50: q = (50 + 100 - 50) / 100 = 1, p = 0, k = 1/3.
    // Red (t = 2/3) and blue (t = 0) come to 0 and green (t = 1/3) to 255, so the result is 256 *
    // 255 = 65280.
    const double q = l > 49 ? (l + s - l * s / 100) / 100 : (l / 100) * (s / 100 + 1);
    const double p = 2 * l / 100 - q;
    const double k = h / 360;
    auto channel = [&](double t) {
        // One correction is enough for hues 0 to 360: at hue 0 blue starts at t = -1/3 and becomes
        // 2/3.
        if (t < 0)
            t += 1;
        else if (t > 1)
            t -= 1;
        double v;
        if (t < 1.0 / 6)
            v = p + (q - p) * 6 * t;
        else if (t < 0.5)
            v = q;
        else if (t < 2.0 / 3)
            v = p + (q - p) * (2.0 / 3 - t) * 6;
        else
            v = p;
        // Saturation or lightness beyond 100 % would spill into the next channel's byte.
        return int(std::clamp<std::int64_t>(Round(v * 255), 0, 255));
    };
    return channel(k + 1.0 / 3) + 256 * channel(k) + 65536 * channel(k - 1.0 / 3);
}

QString DraftRelativePath(const QString &AValue)
{
    QString path = AValue;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')) || (path.size() >= 2 && path[1] == QLatin1Char(':')))
        return QString();
    QStringList parts;
    // "photos//./a.png" becomes "photos/a.png". A ".." refuses the path wherever it stands, even
    // in "a/../b.png".
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return QString();
        if (part != QLatin1String("."))
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}
