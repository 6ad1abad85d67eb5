/*
 * Opens a model variant from an old pair of files or from a single-model package, and holds the
 * package helpers around that: a size limit per result entry, the choice of floor pictures to
 * unpack, and the texts of refusals. FireModelLoadFromFile renews the model and hands over to
 * FireModelLoadFromFileExt. For a pair that reads the plan, then the network, then the pictures;
 * for a package it unpacks the description first and then the pictures it names. Both ways level
 * the floor counts and end in the same version conversion. A file that cannot be read is reported
 * by throwing EQvError.
 */
#include "project/u_FireModelFile.h"

#include "base/FileUtils.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_GlobalState.h"
#include "base/u_ModelTypes.h"
#include "base/u_UserPrompts.h"
#include "base/xml/u_XmlDocument.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModelXml.h"
#include "project/u_IsmXml.h"
#include "project/u_UnionModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

QString NoDescriptionText()
{
    return QStringLiteral("В архиве нет описания проекта \"fireModel.xml\".");
}

// Only the last extension is replaced: "a.b.xqt" has 7 characters and a suffix of 3, so the first
// 7 - 3 - 1 = 3 are kept and ".yvt" makes "a.b.yvt". A name without a suffix keeps all its
// characters and gets AExt appended.
QString WithExtension(const QString &AFileName, const QString &AExt)
{
    const QFileInfo info(AFileName);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? AFileName : AFileName.left(AFileName.size() - suffix.size() - 1);
    return stem + AExt;
}

bool HasExtension(const QString &AFileName, const char *AExt)
{
    return QFileInfo(AFileName).suffix().compare(QLatin1String(AExt), Qt::CaseInsensitive) == 0;
}

// The picture bytes carried by an old fire file, read through a file with the floor's picture
// extension so that the loader picks the same format as the program that wrote them.
bool ImageFromStream(const QByteArray &ABytes, const QString &AExt, const QString &ADir, QImage &AImage)
{
    if (!ReadForeignPicture(ABytes, AImage)) {
        QDir().mkpath(ADir);
        const QString temp = NewTempImageFileName(ADir, AExt.isEmpty() ? QStringLiteral(".bmp") : AExt);
        QFile file(temp);
        // A short write counts as a failure, so a truncated picture is never given to the loader.
        const bool written = file.open(QIODevice::WriteOnly) && file.write(ABytes) == ABytes.size();
        // Closing flushes the buffered bytes before LoadBackImage opens the same file by name; the
        // file is then removed whether or not it loaded.
        file.close();
        const bool loaded = written && LoadBackImage(temp, AImage);
        QFile::remove(temp);
        if (!loaded)
            return false;
    }
    return !AImage.isNull();
}

} // namespace

// The pattern's groups tell the kinds apart: group 1 is filled only by the assessment, group 2 by
// the two zone results, and an individual-flow result fills neither and reaches the last return.
// "Report/XqScen12.xqresult" gives group 2 = "xqresult" and so 3 GiB.
qint64 PackageResultEntryLimit(const QString &AEntry)
{
    static const QRegularExpression kinds(
        QStringLiteral("^Report/(?:(Report\\.cmrep)|XqScen\\d+\\.(xqshortexport|"
                       "xqresult)|IsmScen\\d+\\.ismresult)$"));
    const QRegularExpressionMatch kind = kinds.match(AEntry);
    if (!kind.hasMatch())
        return TZipUnpacker::AnyEntrySize;
    if (!kind.captured(1).isEmpty())
        return MaxPackageAssessmentBytes;
    if (kind.captured(2) == QLatin1String("xqshortexport"))
        return MaxPackageZoneShortResultBytes;
    if (kind.captured(2) == QLatin1String("xqresult"))
        return MaxPackageZoneResultBytes;
    return XmlDefaultLimits().MaxBytes;
}

QString UnpackFloorPictures(TZipUnpacker &APackage, TBackImageList &AImages,
                            std::vector<std::pair<QString, QString>> *ALeftPacked)
{
    const QString ownDir = QFileInfo(QDir::cleanPath(AImages.Directory())).fileName();
    const QString folders = QStringLiteral("tmp_Images_");
    const QStringList files = APackage.Files();
    const QSet<QString> present(files.cbegin(), files.cend());
    // By picture name, the entry of the first other picture folder holding one of that name.
    QHash<QString, QString> others;
    for (const QString &file : files) {
        // Only entries exactly one folder deep are candidates: "tmp_Images_3/a.png" passes, while
        // "a.png" and "tmp_Images_3/x/a.png" do not.
        const qsizetype slash = file.indexOf(QLatin1Char('/'));
        if (slash < 0 || file.indexOf(QLatin1Char('/'), slash + 1) >= 0)
            continue;
        const QString folder = file.left(slash), name = file.mid(slash + 1);
        if (!folder.startsWith(folders, Qt::CaseInsensitive) || folder == ownDir)
            continue;
        // The folder that sorts first as text wins, whatever the order of the entries in the
        // archive; "tmp_Images_10" therefore comes before "tmp_Images_2".
        const auto known = others.constFind(name);
        if (known == others.constEnd() ||
            folder.compare(known->section(QLatin1Char('/'), 0, 0), Qt::CaseInsensitive) < 0)
            others.insert(name, file);
    }
    QHash<QString, QString> wanted; // an entry: the picture it becomes
    // A picture already on disk is left alone, so the function can be called again without
    // unpacking it twice.
    for (int i = 0; i < AImages.Count(); ++i) {
        const QString own = AImages.GetImageFileName(i);
        if (own.isEmpty() || QFileInfo::exists(own))
            continue;
        const QString name = QFileInfo(own).fileName();
        // The picture's own folder has precedence; another folder's entry is looked up only when
        // the package lacks this one. A picture found in neither is skipped without an error.
        if (const QString entry = ownDir + QLatin1Char('/') + name; present.contains(entry))
            wanted.insert(entry, own);
        else if (const QString other = others.value(name); !other.isEmpty())
            wanted.insert(other, own);
    }
    if (wanted.isEmpty())
        return QString();
    std::vector<TZipUnpacker::THeldBack> held;
    if (const QString refused = APackage.Extract(
            [&wanted](const QString &APath) { return wanted.contains(APath); }, MaxPictureFileBytes, &held);
        !refused.isEmpty())
        return refused;
    // Taking a held-back picture out of wanted matters for the loop below, which must meet only
    // entries that were written to disk.
    for (const TZipUnpacker::THeldBack &picture : held) {
        const QString file = wanted.take(picture.Path);
        AImages.HoldBack(file, picture.Reason);
        if (ALeftPacked != nullptr)
            ALeftPacked->emplace_back(picture.Path, QDir(APackage.Dir()).relativeFilePath(file));
    }
    // A picture of another folder's entry goes where the list names it.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (const QString unpacked = APackage.Dir() + it.key();
            QDir::cleanPath(unpacked) != QDir::cleanPath(it.value())) {
            // The list's folder may not exist when its pictures came from another one, and
            // QFile::rename does not create folders.
            QDir().mkpath(QFileInfo(it.value()).path());
            QFile::rename(unpacked, it.value());
        }
    return QString();
}

// exists() follows a link and answers false when its target is gone, while isSymLink() looks at
// the link itself. A dangling link thus passes the first test and gets its reason from
// FileReadRefusal.
QString ProjectFileRefusal(const QString &AFileName)
{
    // A name with nothing at all there (not even a link that leads nowhere) is a file not found.
    if (AFileName.isEmpty() || (!QFileInfo::exists(AFileName) && !QFileInfo(AFileName).isSymLink()))
        return QStringLiteral("Файл не найден: ") + QDir::toNativeSeparators(AFileName);
    const QString refused = FileReadRefusal(AFileName);
    if (refused.isEmpty())
        return QString();
    return FileOpenErrorText(AFileName, ReasonSentence(refused));
}

// The file's first bytes are judged before AReason is used, so an empty file or one of another
// format gets that plain explanation whatever the archive helper said.
QString PackageUnpackFailure(const QString &AFileName, const QString &AReason)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Файл не удалось прочитать."); // Qt's own reason is English
    // A file of one to three bytes gives a shorter array, which equals neither signature and is
    // reported as no ZIP archive.
    const QByteArray head = file.read(4);
    if (head.isEmpty())
        return QStringLiteral("Файл пуст.");
    // Every ZIP archive begins with a local entry header or, when empty, with its directory end.
    if (head != QByteArray("PK\x03\x04", 4) && head != QByteArray("PK\x05\x06", 4))
        return QStringLiteral("Файл не является ZIP-архивом.");
    if (AReason.isEmpty())
        return QStringLiteral("ZIP-архив повреждён.");
    return ReasonSentence(AReason);
}

// The message may spell the temporary path with native or with forward slashes, so both spellings
// are replaced by the bare file name before the package's own name is put in front.
QString PackageDescriptionError(const QString &AFileName, const QString &ADescription,
                                const QString &AMessage)
{
    const QString own = QFileInfo(ADescription).fileName();
    QString reason = AMessage;
    reason.replace(QDir::toNativeSeparators(ADescription), own);
    reason.replace(QDir::fromNativeSeparators(ADescription), own);
    return FileOpenErrorText(AFileName, reason);
}

QString LegacyEvacFileName(const QString &AFileName)
{
    return WithExtension(AFileName, QStringLiteral(".yvt"));
}

QString LegacyFireFileName(const QString &AFileName)
{
    return WithExtension(AFileName, QStringLiteral(".xqt"));
}

bool IsLegacyPairFileName(const QString &AFileName)
{
    return HasExtension(AFileName, "xqt") || HasExtension(AFileName, "yvt");
}

bool FireModelLoadFromFile(TFireModel *AModel, bool ANeedSetViewer, const QString &AFileName)
{
    QV_CHECK(AModel != nullptr);
    // Without a name the caller asks first (the open dialog lives in the window layer).
    if (AFileName.isEmpty())
        return false;
    const bool isOldPair = IsLegacyPairFileName(AFileName);
    // If the read below throws, the model stays renewed and named after the file, but nothing
    // further down runs.
    AModel->New();
    AModel->SetFileName(AFileName);
    FireModelLoadFromFileExt(AModel, AFileName, isOldPair);
    // Only a file that could be read goes into the recent list.
    GlobalState().AddReopen(AFileName);
    // The setters get the values the model already holds; they are called for their effect on the
    // loaded model and so have to follow the read.
    if (ANeedSetViewer)
        AModel->SetViewer(AModel->Viewer());
    AModel->SetActiveFloor(AModel->ActiveFloor());
    if (!AModel->OvindraNil())
        AModel->Ovindra()->SavedFileName = AFileName;
    if (AModel->SetFloorComboBox)
        AModel->SetFloorComboBox();
    return true;
}

namespace {

// The network file's own messages: why it cannot be read goes into the error, what was left out of
// a file that could be read is told to the user.
[[noreturn]] void RaiseNetworkError(const QString &AFileName, const QStringList &AMessages)
{
    QString text = QStringLiteral("Ошибка чтения файла сети: ") + QDir::toNativeSeparators(AFileName);
    if (!AMessages.isEmpty())
        text += QStringLiteral("\r\n") + AMessages.join(QStringLiteral("\r\n"));
    throw EQvError(text);
}

void LoadOldNetwork(THollant *ANet, const QString &AFileName)
{
    QStringList messages;
    // The collector refers to the local list, so the earlier handler is put back as soon as
    // LoadFromFile returns. Messages wait until the outcome is known: after a failure they become
    // part of one error, after a success each is shown as a warning.
    auto before =
        std::exchange(ANet->OnFileMessage, [&messages](const QString &AText) { messages << AText; });
    const bool loaded = ANet->LoadFromFile(AFileName);
    ANet->OnFileMessage = std::move(before);
    if (!loaded)
        RaiseNetworkError(AFileName, messages);
    for (const QString &message : messages)
        UserPrompts().Message(nullptr, TPromptIcon::Warning, QStringLiteral("Внимание!"), message);
}

} // namespace

// Expects a model that already has a plan; its network is optional and is skipped where absent.
void FireModelLoadFromFileExt(TFireModel *AModel, const QString &AFileName, bool AIsOldPair)
{
    QV_CHECK(AModel != nullptr && !AModel->OvindraNil());
    AModel->Clear();
    TGraphicXQ *plan = AModel->Ovindra();
    if (AIsOldPair) {
        // Either file of the pair may be the one chosen. It keeps its name as given and the
        // partner's is derived: "a.yvt" looks for "a.xqt" beside it, and "a.xqt" for "a.yvt".
        const bool fromFireFile = HasExtension(AFileName, "xqt");
        const QString fireFile = fromFireFile ? AFileName : LegacyFireFileName(AFileName);
        const QString evacFile = fromFireFile ? LegacyEvacFileName(AFileName) : AFileName;
        // One of the pair may be missing, but what is there must be a regular file.
        for (const QString &file : {AFileName, fireFile, evacFile})
            if (QFileInfo::exists(file))
                if (const QString refused = ProjectFileRefusal(file); !refused.isEmpty())
                    throw EQvError(refused);
        if (!QFileInfo(fireFile).isFile() && !QFileInfo(evacFile).isFile())
            throw EQvError(QStringLiteral("Файл не найден: ") + QDir::toNativeSeparators(AFileName));
        // A network file too large is refused before the plan's pictures are read.
        if (QFileInfo::exists(evacFile)) {
            // Opened here only to test the size; the handle closes at the end of this block,
            // before the network reader opens the file itself.
            QFile file(evacFile);
            if (const QString refused = OpenFileWithin(file, THollant::MaxFileBytes); !refused.isEmpty())
                RaiseNetworkError(evacFile,
                                  {QStringLiteral("Файл \"%1\" не прочитан: %2.").arg(evacFile, refused)});
        }
        plan->LoadFromFile(fireFile);
        TXmlReadContext context;
        // The plan has to be read by now: its floor count goes into the context that the next
        // reader gets.
        context.FloorCount = plan->FloorCount();
        LoadLegacyIsmXml(plan, WithExtension(fireFile, QStringLiteral(".ismxq")), context);
        if (!AModel->HollantNil() && QFileInfo(evacFile).isFile())
            LoadOldNetwork(AModel->Hollant(), evacFile);
        // Floors are levelled before the pictures are read, because the picture list gets exactly
        // one entry per floor present at that moment.
        AlignFloorCounts(AModel);
        LoadLegacyBackImages(AModel, evacFile, fromFireFile);
        if (!AModel->HollantNil()) {
            const THollant *net = AModel->Hollant();
            // The limits are passed as 16-bit numbers: 70000 becomes 65535 and a negative value 0,
            // where a bare cast would wrap around.
            SetMaxBitmapSize(quint16(std::clamp(net->WSpaceG, 0, 0xFFFF)),
                             quint16(std::clamp(net->WSpaceV, 0, 0xFFFF)));
        }
    } else {
        const QString dir = AModel->TempDir();
        // The folder must be empty first: UnpackFloorPictures skips a picture whose file exists,
        // so a leftover of the same name would be shown in place of this package's own.
        if (!ClearDir(dir))
            throw EQvError(QStringLiteral("Не удалось очистить временную папку: ") +
                           QDir::toNativeSeparators(dir));
        // The description first, then the floor pictures it names; nothing else is unpacked.
        const auto refuse = [&AFileName](const QString &AReason) {
            // Always throws, so the code after a call to refuse can rely on the package being open
            // and the extraction done.
            throw EQvError(FileOpenErrorText(AFileName, PackageUnpackFailure(AFileName, AReason)));
        };
        QString refused;
        const std::unique_ptr<TZipUnpacker> package =
            TZipUnpacker::Open(AFileName, dir, MaxPackageUnpackedBytes, refused);
        if (!package)
            refuse(refused);
        refused =
            package->Extract([](const QString &APath) { return APath == QLatin1String("fireModel.xml"); },
                             MaxPackageDescriptionBytes);
        if (!refused.isEmpty())
            refuse(refused);
        const QString xml = QDir(dir).filePath(QStringLiteral("fireModel.xml"));
        // An archive without the description is not refused by the extraction, which simply
        // matches no entry, so the file's presence is tested separately.
        if (!QFileInfo(xml).isFile())
            throw EQvError(FileOpenErrorText(AFileName, NoDescriptionText()));
        try {
            LoadFireModelXml(AModel, xml);
        } catch (const EQvAssertion &) {
            // A failed internal check passes on unchanged and is not reworded as an error in the
            // package.
            throw;
        } catch (const EQvError &e) {
            throw EQvError(PackageDescriptionError(AFileName, xml, e.message()));
        }
        QFile::remove(xml);
        if (TBackImageList *images = AModel->BackImages();
            images != nullptr && AModel->FloorList() != nullptr) {
            TFloorList *floors = AModel->FloorList();
            // The names come from the description just read. They must be in the list before
            // unpacking, since UnpackFloorPictures asks for nothing the list does not name.
            for (int i = 0; i < floors->Count(); ++i)
                images->AddImagePath(floors->GetItem(i)->SourceBackgImgFileName());
            if (const QString refusedPictures = UnpackFloorPictures(*package, *images);
                !refusedPictures.isEmpty())
                refuse(refusedPictures);
        }
        AlignFloorCounts(AModel);
    }
    // Both kinds of older file count as version 0: every object gets a fresh ID.
    AModel->ConvertToActualVersion(0, 3);
}

// Floors are only added, never removed: with 5 in the plan and 3 in the network, the network gets
// 2 more. The network stops at THollant::MaxEtag, so it can still end up with fewer than the plan.
void AlignFloorCounts(TFireModel *AModel)
{
    QV_CHECK(AModel != nullptr);
    TGraphicXQ *plan = AModel->Ovindra();
    THollant *net = AModel->HollantNil() ? nullptr : AModel->Hollant();
    const int planFloors = plan != nullptr ? plan->FloorCount() : 0;
    const int netFloors = net != nullptr ? int(net->etag_num) : 0;
    const int count = std::max(planFloors, netFloors);
    if (plan != nullptr)
        while (plan->FloorCount() < count)
            plan->AddFloor();
    if (net != nullptr)
        while (int(net->etag_num) < count && net->etag_num < THollant::MaxEtag)
            net->AddEtag();
}

void LoadLegacyBackImages(TFireModel *AModel, const QString &AEvacFileName, bool AFromFireFile)
{
    QV_CHECK(AModel != nullptr);
    TBackImageList *images = AModel->BackImages();
    TFloorList *floors = AModel->FloorList();
    if (images == nullptr || floors == nullptr)
        return;
    const THollant *net = AModel->HollantNil() ? nullptr : AModel->Hollant();
    // Cutting the last three letters keeps the dot: "B.yvt" gives "B.im", and floor 1 looks for
    // "B.im1". A shorter name gives no stem, and then only the embedded pictures are used.
    const QString stem = AEvacFileName.size() >= 3
                             ? AEvacFileName.left(AEvacFileName.size() - 3) + QStringLiteral("im")
                             : QString();
    for (int i = 0; i < floors->Count(); ++i) {
        TFloor *floor = floors->GetItem(i);
        // Counts from 1, for the picture files and for btOffsets alike, whose element 0 is not
        // used here.
        const int k = i + 1;
        const QString picture = stem.isEmpty() ? QString() : stem + QString::number(k);
        const bool pictureExists = !picture.isEmpty() && QFileInfo(picture).isFile();
        bool added = false;
        QImage image;
        // The embedded picture is taken when the fire file was the one opened or when there is no
        // picture file. If it cannot be decoded, the picture file is not tried in its place.
        if (!floor->SourceBackgImg().isEmpty() && (AFromFireFile || !pictureExists)) {
            if (ImageFromStream(floor->SourceBackgImg(), floor->SourceBackgImgFileExt(), images->Directory(),
                                image)) {
                images->Add(&image);
                added = true;
            }
        } else if (pictureExists && LoadBackImage(picture, image) && !image.isNull()) {
            images->Add(&image);
            // One pixel becomes one plan unit from the stored offset: an image of 800 x 600 at
            // (10, 20) spans to (810, 620). An embedded picture leaves the floor's location
            // untouched.
            TFloatRect location;
            if (net != nullptr && k < int(net->btOffsets.size())) {
                location.Left = float(net->btOffsets[std::size_t(k)].x());
                location.Top = float(net->btOffsets[std::size_t(k)].y());
            }
            location.Right = location.Left + float(image.width());
            location.Bottom = location.Top + float(image.height());
            floor->SetLocation(location);
            added = true;
        }
        // The bytes are dropped whether or not they gave a picture; from here on the floor refers
        // to its picture by file name.
        floor->SourceBackgImg().clear();
        if (added) {
            // The picture just added is the last in the list. Each branch adds one entry, an empty
            // one when there is no picture, so entry i keeps belonging to floor i.
            floor->SetSourceBackgImgFileName(
                QFileInfo(images->GetImageFileName(images->Count() - 1)).fileName());
        } else {
            // No picture, or one that cannot be read: the floor goes without.
            images->Add(nullptr);
            floor->SetSourceBackgImgFileName(QString());
        }
    }
}

// Floors and pictures are paired by index up to the shorter list. A floor that names no picture is
// passed over, as it has nothing to miss.
QString RefusedFloorPicturesText(const QString &AFileName, TFloorList *AFloors, const TBackImageList *AImages)
{
    if (AFloors == nullptr || AImages == nullptr)
        return QString();
    QStringList lines;
    for (int i = 0; i < AFloors->Count() && i < AImages->Count(); ++i) {
        const QString picture = AImages->GetImageFileName(i);
        if (picture.isEmpty())
            continue;
        if (const QString reason = AImages->PictureRefusal(i); !reason.isEmpty())
            lines << QStringLiteral("Подложка этажа «%1» (%2) не показана: %3.")
                         .arg(AFloors->GetItem(i)->Name(), QFileInfo(picture).fileName(), reason);
    }
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("Файл %1 открыт без подложек некоторых этажей.\n")
               .arg(QDir::toNativeSeparators(AFileName)) +
           lines.join(QLatin1Char('\n'));
}
