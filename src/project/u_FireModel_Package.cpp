// The project package ".fmt": the folder layout inside the project's temporary folder, saving
// it as one ZIP archive and opening a package or an older file.
#include "base/FileUtils.h"
#include "base/ZipArchive.h"
#include "base/misc_Files.h"
#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_GlobalState.h"
#include "base/u_ModelTypes.h"
#include "base/u_ScopeGuards.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_AttachList.h"
#include "project/u_AttachListXml.h"
#include "project/u_FireModelFile.h"
#include "project/u_FireModelXml.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UndoRedo.h"
#include "project/u_XMLIsmSerilizer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString SaveDirName = QStringLiteral("DataToSave");
const QString ResultDirName = QStringLiteral("Report");
const QString AttachDirName = QStringLiteral("Attachments");
const QString DescriptionName = QStringLiteral("fireModel.xml");

QString PackageFileName(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? AFileName : AFileName.left(AFileName.size() - suffix.size() - 1);
    return stem + QStringLiteral(".fmt");
}

// Room for what follows the name of the temporary archive: "~" before it, ".tmp", a number of up
// to four digits and the ".XXXXXX" of the archive writer's own temporary file (or ".lock").
constexpr int TempPackageReserve = 1 + 4 + 4 + 7;

// "~" + the target's name + ".tmp" beside it, so the finished archive can replace the target by a
// rename inside one folder; a name too long for that is cut (FitFileName). A save takes the first
// number after it whose lock (TTempLock) no running save holds.
QString TempPackageBase(const QString &ATarget)
{
    return QStringLiteral("~") + FitFileName(QFileInfo(ATarget).fileName(), TempPackageReserve) +
           QStringLiteral(".tmp");
}

// What makes a temporary name a save's own: the file "<name>.lock" beside it, held (flock) while
// the save runs, made before the archive and removed after it. A save that was killed leaves the
// file but not the hold: the next save takes it over and removes what that save left. Two copies of
// the program, or two projects of one copy, never hold one name.
class TTempLock {
public:
    // Null when another running save holds the lock; AErrno tells why none could be made
    // otherwise (0: held by another, or something else of that name is in the way).
    static std::unique_ptr<TTempLock> Take(const QString &AName, int &AErrno)
    {
        AErrno = 0;
        const QByteArray name = QFile::encodeName(AName);
        // A few rounds: a lock removed or replaced between the open and the hold is looked at again.
        for (int round = 0; round < 8; ++round) {
            bool made = true;
            int handle = ::open(name.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (handle < 0 && errno == EEXIST) {
                made = false;
                handle = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
                if (handle < 0 && errno == ENOENT)
                    continue;
                if (handle < 0)
                    return nullptr; // a link or someone else's file: not this save's to take
            }
            if (handle < 0) {
                AErrno = errno;
                return nullptr;
            }
            struct stat own {};
            if (::fstat(handle, &own) != 0 || !S_ISREG(own.st_mode)) {
                ::close(handle);
                return nullptr;
            }
            // Where the file system keeps no such locks, a lock this save made is its own still; one
            // found there may be another's and is left alone.
            if (::flock(handle, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || !made)) {
                ::close(handle);
                return nullptr;
            }
            struct stat named {};
            if (::lstat(name.constData(), &named) == 0 && named.st_dev == own.st_dev &&
                named.st_ino == own.st_ino)
                return std::unique_ptr<TTempLock>(new TTempLock(name, handle));
            ::close(handle);
        }
        return nullptr;
    }
    ~TTempLock()
    {
        // Removed while still held, so that nobody takes over a lock on its way out.
        ::unlink(FName.constData());
        ::close(FHandle);
    }
    TTempLock(const TTempLock &) = delete;
    TTempLock &operator=(const TTempLock &) = delete;

private:
    TTempLock(QByteArray AName, int AHandle) : FName(std::move(AName)), FHandle(AHandle) {}
    QByteArray FName;
    int FHandle;
};

QString TempLockName(const QString &ATemp)
{
    return ATemp + QStringLiteral(".lock");
}

// The files a save of the temporary name ATemp leaves when it is killed: the archive and the
// archive writer's own temporary files ("<name>.XXXXXX"). Removed only by the holder of its lock.
void RemoveTempPackageFiles(const QDir &ADir, const QString &ATemp, const QStringList &ANames)
{
    const QString name = QFileInfo(ATemp).fileName();
    static const QRegularExpression writer(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    for (const QString &entry : ANames)
        if (entry == name || (entry.startsWith(name) && writer.match(entry.mid(name.size())).hasMatch()))
            QFile::remove(ADir.filePath(entry));
}

QStringList FolderFileNames(const QDir &ADir)
{
    // Listed whole: a name filter would read brackets or stars of the project's name as patterns.
    return ADir.entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Removes what saves of ATarget that were killed left beside it: the temporary names of its kind
// whose lock nobody holds. A name another running save holds stays, and so does every user's file
// that merely starts like them.
void RemoveStaleTempPackages(const QString &ATarget)
{
    const QDir dir = QFileInfo(ATarget).dir();
    const QString base = TempPackageBase(ATarget);
    // Only names a save makes: a number after the base, then the writer's six characters or ".lock".
    const QRegularExpression own(QStringLiteral("^") + QRegularExpression::escape(base) +
                                 QStringLiteral("(\\d*)(\\.[A-Za-z0-9]{6}|\\.lock)?$"));
    const QStringList names = FolderFileNames(dir);
    QStringList temps;
    for (const QString &name : names)
        if (const QRegularExpressionMatch match = own.match(name); match.hasMatch()) {
            const QString temp = dir.filePath(base + match.captured(1));
            if (!temps.contains(temp))
                temps << temp;
        }
    for (const QString &temp : temps) {
        int error = 0;
        if (const std::unique_ptr<TTempLock> lock = TTempLock::Take(TempLockName(temp), error))
            RemoveTempPackageFiles(dir, temp, names);
    }
}

// The temporary archive of one save beside its target: a name no other running save holds, made
// by this save (exclusively) and removed again unless it took the target's place.
class TTempPackage {
public:
    // Raises EQvError with the reason (without the project's name) when no name can be made.
    explicit TTempPackage(const QString &ATarget)
    {
        RemoveStaleTempPackages(ATarget);
        const QDir dir = QFileInfo(ATarget).dir();
        const QString base = TempPackageBase(ATarget);
        for (int i = 0; i <= 9999; ++i) {
            const QString name = dir.filePath(i == 0 ? base : base + QString::number(i));
            int error = 0;
            std::unique_ptr<TTempLock> lock = TTempLock::Take(TempLockName(name), error);
            if (!lock) {
                if (error != 0)
                    throw EQvError(FileWriteErrorText(error, dir.path()));
                continue;
            }
            // Whatever a killed save of this name left goes before the name is made anew.
            RemoveTempPackageFiles(dir, name, FolderFileNames(dir));
            const int handle = ::open(QFile::encodeName(name).constData(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (handle < 0) {
                if (errno == EEXIST)
                    continue; // something of the user's that is no file of a save
                throw EQvError(FileWriteErrorText(errno, dir.path()));
            }
            ::close(handle);
            FName = name;
            FLock = std::move(lock);
            return;
        }
        throw EQvError(QStringLiteral("в папке %1 слишком много временных файлов «%2…»")
                           .arg(QDir::toNativeSeparators(ShortenedName(dir.path())), base));
    }
    ~TTempPackage()
    {
        if (!FName.isEmpty())
            QFile::remove(FName);
    }
    TTempPackage(const TTempPackage &) = delete;
    TTempPackage &operator=(const TTempPackage &) = delete;

    const QString &Name() const { return FName; }
    // The archive took the target's place under its name.
    void Release() { FName.clear(); }

private:
    QString FName;
    std::unique_ptr<TTempLock> FLock; // let go after the archive is gone
};

QString SaveFailure(const QString &ATarget, const QString &AReason)
{
    return QStringLiteral("Не удалось сохранить проект в файл \"%1\": %2")
        .arg(QDir::toNativeSeparators(ShortenedName(ATarget)), AReason);
}

// The file a save to AName writes: the one an open of AName reads, through its symbolic links, so
// that the links stay and their file gets the project; its folder is made when the user's own name
// asks for one that is not there. Raises EQvError naming ATarget (AName made absolute) when nothing
// may be saved there.
QString ProjectSaveFile(const QString &AName, const QString &ATarget)
{
    QString file;
    if (const QString refused = ResolveSaveFile(AName, file); !refused.isEmpty())
        throw EQvError(SaveFailure(ATarget, refused));
    const QString folder = QFileInfo(file).absolutePath();
    errno = 0;
    if (!QDir().mkpath(folder)) {
        // A file in the way of a folder answers "exists".
        const int code = errno == EEXIST ? ENOTDIR : errno;
        throw EQvError(SaveFailure(
            ATarget,
            code != 0 ? FileWriteErrorText(code, folder)
                      : QStringLiteral("не удалось создать папку %1").arg(QDir::toNativeSeparators(folder))));
    }
    return file;
}

// Puts ASource in the place of ATarget in one rename; the system's reason in Russian otherwise.
QString ReplaceFile(const QString &ASource, const QString &ATarget)
{
    if (::rename(QFile::encodeName(ASource).constData(), QFile::encodeName(ATarget).constData()) == 0)
        return QString();
    return FileWriteErrorText(errno, QFileInfo(ATarget).absolutePath());
}

// Deletes a folder on leaving the scope unless released.
class TDirRemover {
public:
    explicit TDirRemover(QString ADir) : FDir(std::move(ADir)) {}
    ~TDirRemover()
    {
        if (!FDir.isEmpty())
            DeleteDirTree(FDir);
    }
    TDirRemover(const TDirRemover &) = delete;
    TDirRemover &operator=(const TDirRemover &) = delete;
    void Release() { FDir.clear(); }

private:
    QString FDir;
};

} // namespace

// ---- folders and file names -------------------------------------------------------------------

QString TFMScenario::GetSavePath() const
{
    const QString path = FTempDir + SaveDirName + QLatin1Char('/');
    QDir().mkpath(path);
    return path;
}

QString TFMScenario::GetResultPath() const
{
    return FTempDir + ResultDirName + QLatin1Char('/');
}

QString TFMScenario::GetReportFileName() const
{
    return GetResultPath() + QStringLiteral("Report.cmrep");
}

QString TFMScenario::GetXqResultFileName(const TFireModel *AFireModel) const
{
    QV_CHECK(AFireModel != nullptr);
    return GetResultPath() + QStringLiteral("XqScen") + QString::number(AFireModel->ID()) +
           QStringLiteral(".xqresult");
}

QString TFMScenario::GetXqResultShortXmlFileName(const TFireModel *AFireModel) const
{
    QV_CHECK(AFireModel != nullptr);
    return GetResultPath() + QStringLiteral("XqScen") + QString::number(AFireModel->ID()) +
           QStringLiteral(".xqshortexport");
}

QString TFMScenario::GetIsmResultFileName(const TFireModel *AFireModel) const
{
    QV_CHECK(AFireModel != nullptr);
    return GetResultPath() + QStringLiteral("IsmScen") + QString::number(AFireModel->ID()) +
           QStringLiteral(".ismresult");
}

QString TFMScenario::FetchResultFile(const QString &AFileName, QString *AReason)
{
    if (AReason != nullptr)
        AReason->clear();
    if (!AFileName.startsWith(FTempDir) || FTempDir.isEmpty())
        return QString();
    const QString part = AFileName.mid(FTempDir.size());
    const QString refused = FParts->Fetch(part, PackageResultEntryLimit(part));
    if (refused.isEmpty())
        return refused;
    if (AReason != nullptr)
        *AReason = refused;
    return QStringLiteral("Результаты расчета «%1» не распакованы из файла проекта \"%2\": %3.")
        .arg(QFileInfo(AFileName).fileName(),
             QDir::toNativeSeparators(
                 ShortenedName(FParts->Package() ? FParts->Package()->FileName() : FSavedFileName)),
             refused);
}

bool TFMScenario::HasResultFile(const QString &AFileName) const
{
    if (!AFileName.startsWith(FTempDir) || FTempDir.isEmpty())
        return QFileInfo::exists(AFileName);
    return FParts->Has(AFileName.mid(FTempDir.size()));
}

void TFMScenario::RemoveResultFile(const QString &AFileName)
{
    if (!AFileName.startsWith(FTempDir) || FTempDir.isEmpty()) {
        QFile::remove(AFileName);
        return;
    }
    FParts->Drop(AFileName.mid(FTempDir.size()));
}

// ---- individual-flow results ------------------------------------------------------------------

bool TFMScenario::SaveIsmResult(const TFireModel *AFireModel)
{
    TFireModel *base = FetchBaseModel();
    if (base == nullptr || base->IsmModelNil())
        return false;
    if (AFireModel != nullptr) {
        if (AFireModel->OvindraNil())
            return false;
        return TXMLIsmSerilizer(AFireModel->Ovindra()).SaveToFile(GetIsmResultFileName(AFireModel));
    }
    bool result = false;
    for (int i = 0; i < Count(); ++i)
        if (TFireModel *model = GetModel(i))
            result = SaveIsmResult(model) || result;
    return result;
}

bool TFMScenario::LoadIsmResult(const TFireModel *AFireModel)
{
    TFireModel *base = FetchBaseModel();
    if (base == nullptr || base->IsmModelNil())
        return false;
    if (AFireModel != nullptr) {
        if (AFireModel->OvindraNil())
            return false;
        // A result that cannot be unpacked stays in the package; the model goes without it.
        if (!FetchResultFile(GetIsmResultFileName(AFireModel)).isEmpty())
            return false;
        return TXMLIsmSerilizer(AFireModel->Ovindra()).LoadFromFile(GetIsmResultFileName(AFireModel));
    }
    bool result = false;
    for (int i = 0; i < Count(); ++i)
        if (TFireModel *model = GetModel(i))
            result = LoadIsmResult(model) || result;
    return result;
}

// ---- saving -----------------------------------------------------------------------------------

EQvFileChanged::EQvFileChanged(const QString &ATarget)
    : EQvError(QStringLiteral("Файл \"%1\" изменён другой программой после открытия.")
                   .arg(QDir::toNativeSeparators(ShortenedName(ATarget)))),
      Target(ATarget)
{
}

QString TFMScenario::SaveFileOf(const QString &AFileName)
{
    QString file;
    if (AFileName.isEmpty() ||
        !ResolveSaveFile(PackageFileName(QDir::fromNativeSeparators(AFileName)), file).isEmpty())
        return QString();
    return file;
}

namespace {

// The description, in memory, at deflate's middle setting: libdeflate packs the 91 MB description
// of the largest project in about the time zlib takes at level 3 (a third of a second), 4.5 MB
// instead of 5.9. A stored run, a picture or an attachment the project changed is read from its
// file as it is written, through zlib at its fast end, as before. Every reader of deflate reads
// both.
constexpr int PackageDescriptionLevel = 6;
constexpr int PackageDeflateLevel = 3;
// The element beside the description that the open reads last (u_AttachListXml.h).
constexpr const char *AttachListElement = "AttachList";

} // namespace

void TFMScenario::SaveToFile(const QString &AFileName)
{
    const std::unique_ptr<TProjectSave> save = BeginSave(AFileName);
    try {
        save->Write(nullptr);
    } catch (...) {
        save->Finish(false);
        throw;
    }
    save->Finish(true);
}

std::unique_ptr<TProjectSave> TFMScenario::BeginSave(const QString &AFileName)
{
    QV_CHECK(!FTempDir.isEmpty() && FBackImages != nullptr);
    if (AFileName.isEmpty())
        throw EQvError(QStringLiteral("Не указано имя файла проекта"));
    std::unique_ptr<TProjectSave> save(new TProjectSave(this));
    const QString name = PackageFileName(QDir::fromNativeSeparators(AFileName));
    const QString target = QFileInfo(name).absoluteFilePath();
    // Resolved from the name as given: a ".." after a linked folder leads where the system takes it.
    save->FFile = ProjectSaveFile(name, target);
    const QString savePath = GetSavePath();
    save->FTarget = target;
    // What the save may replace: the file the project was read from or last written to as it was
    // then (or as the user agreed to replace it), else whatever is there now.
    save->FExpected = FSavedFileStamp.File == save->FFile ? FSavedFileStamp : FileStampOf(save->FFile);
    save->FSavePath = savePath;
    save->FOnPackageWritten = OnPackageWritten;
    save->FSource = FParts->Package();
    {
        TDirRemover removeSavePath(savePath);
        try {
            // Whatever a save that was stopped left there is no part of this one.
            ClearDir(savePath);
            // Each file goes into the package once, however many floors or list items name it.
            QSet<QString> taken;
            const auto take = [&](const QString &APath) {
                if (taken.contains(APath))
                    return;
                taken.insert(APath);
                TSavedPart part;
                if (FParts->Take(APath, savePath, part))
                    save->FParts.push_back(std::move(part));
            };
            // Every floor names its picture by the file of its picture-list entry, so that the
            // package reopens with the pictures the user sees now.
            const QString imageDir = QFileInfo(QDir::cleanPath(FBackImages->Directory())).fileName();
            for (int i = 0; i < FFloorList->Count(); ++i) {
                const QString picture = QFileInfo(FBackImages->GetImageFileName(i)).fileName();
                FFloorList->GetItem(i)->SetSourceBackgImgFileName(picture);
                if (!picture.isEmpty())
                    take(imageDir + QLatin1Char('/') + picture);
            }
            // The results: the files of the result folder (a run's unfinished ones never), and the
            // package's results nobody unpacked, whatever they are.
            const QString resultPath = GetResultPath();
            QDir().mkpath(resultPath);
            SaveIsmResult(nullptr);
            QDirIterator results(resultPath, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                                 QDirIterator::Subdirectories);
            const QDir temp(FTempDir);
            while (results.hasNext()) {
                const QString path = temp.relativeFilePath(results.next());
                if (!IsRunTemporaryFile(path))
                    take(path);
            }
            for (const QString &path : FParts->PackedBelow(ResultDirName + QLatin1Char('/')))
                take(path);
            // An attachment whose file is missing is left out of the package.
            if (FAttachList != nullptr)
                for (int i = 0; i < FAttachList->Count(); ++i)
                    if (const QString file = FAttachList->Item(i)->FileName(); !file.isEmpty())
                        take(AttachDirName + QLatin1Char('/') + file);
            // The description is kept as text, not written into the folder: the archive takes it
            // from memory.
            save->FDescription = FMScenarioXmlText(
                this,
                [this](TXmlOut ARoot) {
                    if (FAttachList != nullptr)
                        WriteAttachListNode(ARoot, *FAttachList);
                },
                FDescriptionSize + FDescriptionSize / 8, &save->FObjects);
        } catch (const EQvAssertion &) {
            throw;
        } catch (const EQvError &e) {
            // The project's own folder failed it: the message names the project and the place.
            throw EQvError(QStringLiteral("Не удалось сохранить проект в файл \"%1\".\n%2")
                               .arg(QDir::toNativeSeparators(ShortenedName(target)), e.message()));
        }
        removeSavePath.Release();
    }
    FDescriptionSize = save->FDescription.size();
    save->FMaxObjectBytes = FDescriptionObjectBudget;
    const THistCopyParams &history = GlobalState().HistCopy();
    save->FHistoryEnabled = history.Enabled;
    save->FHistoryMaxCount = history.MaxCount;
    // What the package holds is taken: an edit from now on is one it does not hold.
    save->FWasModified = NeedSave() || (FAttachList != nullptr && FAttachList->IsChanged());
    SetNeedSave(false);
    if (FAttachList != nullptr)
        FAttachList->Saved();
    return save;
}

TProjectSave::~TProjectSave() = default;

void TProjectSave::Write(TRunControl *AControl)
{
    const auto stopped = [AControl] { return AControl != nullptr && AControl->StopRequested(); };
    // What is written reads back: a description the open would refuse is not written.
    if (const QString refused =
            FMScenarioXmlRefusal(FDescription, FObjects, AttachListElement, FMaxObjectBytes);
        !refused.isEmpty())
        throw EQvError(SaveFailure(
            FTarget, QStringLiteral("программа не прочла бы описание проекта: %1.").arg(refused)));
    // The archive is complete before anything happens to the old file.
    std::unique_ptr<TTempPackage> temp;
    try {
        temp = std::make_unique<TTempPackage>(FFile);
    } catch (const EQvError &e) {
        throw EQvError(SaveFailure(FTarget, e.message()));
    }
    std::vector<TZipItem> items;
    items.reserve(FParts.size() + 1);
    TZipItem description;
    description.Name = DescriptionName;
    description.Bytes = FDescription;
    items.push_back(std::move(description));
    // The package the project was read from or last saved to, read through a reader of this
    // thread's own: what the save takes over from it as stored.
    std::unique_ptr<TZipArchive> source;
    QHash<QString, qint64> sourceIndex;
    for (const TSavedPart &part : FParts) {
        TZipItem item;
        item.Name = part.Name;
        if (part.Entry.isEmpty()) {
            item.File = part.File;
            items.push_back(std::move(item));
            continue;
        }
        if (!source) {
            QString refused;
            if (FSource)
                source = FSource->Reader(refused);
            if (!source)
                throw EQvError(SaveFailure(
                    FTarget, QStringLiteral(
                                 "прежний файл проекта, из которого переносятся результаты, не прочитан: ") +
                                 refused));
            for (const TZipEntry &entry : source->Entries())
                if (!sourceIndex.contains(ZipEntryPath(entry.Name)))
                    sourceIndex.insert(ZipEntryPath(entry.Name), entry.Index);
        }
        item.Source = source.get();
        item.SourceName = part.Entry;
        item.SourceIndex = sourceIndex.value(part.Entry, -1);
        items.push_back(std::move(item));
    }
    TZipWriteOptions packing;
    packing.Level = PackageDeflateLevel;
    packing.BytesLevel = PackageDescriptionLevel;
    if (AControl != nullptr)
        packing.Progress = [AControl](double ADone) {
            TProgressData progress;
            progress.Iteration = int(ADone * 1000);
            progress.IterAll = 1000;
            AControl->ReportProgress(progress);
            return !AControl->StopRequested();
        };
    const QString failed = TryWriteZip(temp->Name(), std::move(items), packing);
    std::string().swap(FDescription); // its memory is not needed any more
    source.reset();
    if (stopped())
        throw EQvRunStopped();
    if (!failed.isEmpty())
        throw EQvError(SaveFailure(FTarget, failed));
    if (FOnPackageWritten)
        FOnPackageWritten(temp->Name());
    // Checked last, however long the writing took: another program's save in the meantime is
    // never replaced unasked.
    if (const TFileStamp now = FileStampOf(FFile); now.Exists && !now.SameAs(FExpected))
        throw EQvFileChanged(FTarget);
    FWrittenStamp = FileStampOf(temp->Name());
    FWrittenStamp.File = FFile; // the rename keeps the file and its times
    // Held from now on: the package the project's parts are taken from at the next save.
    QString refused;
    std::shared_ptr<TPackageFile> written = TPackageFile::Open(temp->Name(), refused, FTarget);
    // The old file stays at its place until the new one takes it in one rename: its history
    // copy is a second name of it.
    if (FHistoryEnabled && QFileInfo::exists(FFile))
        CopyFileToHistory(FFile, FHistoryMaxCount);
    if (const QString failed = ReplaceFile(temp->Name(), FFile); !failed.isEmpty())
        throw EQvError(SaveFailure(FTarget, failed));
    temp->Release();
    FWritten = std::move(written);
}

void TProjectSave::Finish(bool AWritten)
{
    QV_CHECK(!FFinished);
    FFinished = true;
    DeleteDirTree(FSavePath);
    if (AWritten) {
        FProject->StoreSavedFileName(FTarget);
        FProject->StoreSavedFileStamp(FWrittenStamp);
        if (FWritten)
            FProject->FParts->Saved(std::move(FWritten), FParts);
    } else if (FWasModified) {
        FProject->SetNeedSave(true);
    }
}

// ---- opening ----------------------------------------------------------------------------------

void TFMScenario::LoadFromFile(const QString &AFileName)
{
    QV_CHECK(!FTempDir.isEmpty());
    if (const QString refused = ProjectFileRefusal(AFileName); !refused.isEmpty())
        throw EQvError(refused);
    const QString fileName = QDir::fromNativeSeparators(AFileName);
    // Taken before the read: a change while it reads is one this copy did not see. Only of the
    // file a save of this name writes.
    const TFileStamp stamp =
        PackageFileName(fileName) == fileName ? FileStampOf(SaveFileOf(fileName)) : TFileStamp();
    const quint16 oldWidth = MaxBitmapWidth();
    const quint16 oldHeight = MaxBitmapHeight();
    // Read beside the open project, which stays untouched until the file has been read whole.
    const QString parent = QFileInfo(QDir::cleanPath(FTempDir)).path() + QLatin1Char('/');
    TFMScenario fresh(nullptr, parent);
    fresh.FDescriptionObjectBudget = FDescriptionObjectBudget;
    try {
        fresh.ReadFile(fileName);
    } catch (...) {
        SetMaxBitmapSize(oldWidth, oldHeight);
        throw;
    }

    if (FViewer != nullptr)
        FViewer->StoreFireModel(nullptr);
    SwapContent(fresh);
    FUndoRedo->Clear();
    fresh.FUndoRedo->Clear();
    StoreSelectedItemType(itNone);

    GlobalState().AddReopen(fileName);
    TFireModel *base = FetchBaseModel();
    QV_CHECK(base != nullptr);
    {
        TUpdateBracket bracket(base);
        StoreActiveModelIndex(0);
        {
            TUndoDisableGuard noUndo(this);
            SetNeedSave(false);
        }
        StoreSavedFileName(fileName);
        StoreSavedFileStamp(stamp);
        if (FViewer != nullptr)
            FViewer->InitState();
        base->Update(TTDItemTypes{itModel});
        base->Draw(true, false, true, false);
    }
    FUndoRedo->Clear();
}

void TFMScenario::ReadFile(const QString &AFileName)
{
    Clear(false);
    SetMaxBitmapSize(0, 0);
    if (QFileInfo(AFileName).suffix().compare(QLatin1String("fmt"), Qt::CaseInsensitive) != 0) {
        if (!FireModelLoadFromFile(FOriginalModel.get(), true, AFileName))
            throw EQvError(FileOpenErrorText(AFileName));
        TFireModel *base = AddNewModel(-1, false, -1, -1);
        base->SetID(FModelList->AddID(base->ID()));
        return;
    }
    const QString description = FTempDir + DescriptionName;
    // Only what the project uses is unpacked: the description, then the floor pictures and
    // attachments it names; the results as they are used (FetchResultFile). The package stays held,
    // so that a save takes over what the project did not unpack as it is stored.
    const auto refuse = [&AFileName](const QString &AReason) {
        throw EQvError(FileOpenErrorText(AFileName, PackageUnpackFailure(AFileName, AReason)));
    };
    QString refused;
    std::shared_ptr<TPackageFile> held = TPackageFile::Open(AFileName, refused);
    std::unique_ptr<TZipArchive> reader = held ? held->Reader(refused) : nullptr;
    std::unique_ptr<TZipUnpacker> package =
        reader ? TZipUnpacker::Open(std::move(reader), FTempDir, MaxPackageUnpackedBytes, refused) : nullptr;
    if (!package)
        refuse(refused);
    refused = package->Extract([](const QString &APath) { return APath == DescriptionName; },
                               MaxPackageDescriptionBytes);
    if (!refused.isEmpty())
        refuse(refused);
    FParts->Attach(std::move(held), std::move(package), DescriptionName);
    if (!QFileInfo(description).isFile())
        throw EQvError(FileOpenErrorText(AFileName, QStringLiteral("В архиве нет описания проекта \"") +
                                                        DescriptionName + QStringLiteral("\".")));
    TXmlReadContext context;
    context.MaxObjectBytes = FDescriptionObjectBudget;
    try {
        LoadFMScenarioXml(this, description, context, AttachListElement, [&](pugi::xml_node AElement) {
            ReadAttachListNode(AElement, *FAttachList, context);
        });
    } catch (const EQvAssertion &) {
        throw;
    } catch (const EQvError &e) {
        throw EQvError(PackageDescriptionError(AFileName, description, e.message()));
    }
    if (FetchBaseModel() == nullptr)
        throw EQvError(
            FileOpenErrorText(AFileName, QStringLiteral("В описании проекта нет базовой модели.")));
    LoadIsmResult(nullptr);
    FDescriptionSize = size_t(QFileInfo(description).size());
    QFile::remove(description);

    for (int i = 0; i < FFloorList->Count(); ++i)
        FBackImages->AddImagePath(FFloorList->GetItem(i)->SourceBackgImgFileName());
    TZipUnpacker &unpacker = *FParts->Unpacker();
    // A picture left packed is kept by every save as it is stored, until the user replaces it.
    std::vector<std::pair<QString, QString>> leftPacked;
    refused = UnpackFloorPictures(unpacker, *FBackImages, &leftPacked);
    for (const auto &[entry, path] : leftPacked)
        FParts->LeftPackedAs(entry, path);
    QSet<QString> unpacked;
    const QString imageDir = QFileInfo(QDir::cleanPath(FBackImages->Directory())).fileName();
    for (int i = 0; i < FBackImages->Count(); ++i)
        if (const QString name = QFileInfo(FBackImages->GetImageFileName(i)).fileName(); !name.isEmpty())
            unpacked.insert(imageDir + QLatin1Char('/') + name);
    if (refused.isEmpty() && FAttachList != nullptr) {
        QSet<QString> attached;
        for (int i = 0; i < FAttachList->Count(); ++i)
            if (const QString name = FAttachList->Item(i)->FileName(); !name.isEmpty())
                attached.insert(AttachDirName + QLatin1Char('/') + name);
        // Any file of the user's: bounded by what is left of the package's whole.
        refused = unpacker.Extract([&attached](const QString &APath) { return attached.contains(APath); },
                                   TZipUnpacker::AnyEntrySize);
        // Their times are those of the files as unpacked now.
        FAttachList->Saved();
        unpacked.unite(attached);
    }
    if (!refused.isEmpty())
        refuse(refused);
    for (const QString &path : unpacked)
        FParts->Unpacked(path);
}

void TFMScenario::SwapContent(TFMScenario &AOther)
{
    std::swap(FFloorList, AOther.FFloorList);
    std::swap(FBackImages, AOther.FBackImages);
    std::swap(FAttachList, AOther.FAttachList);
    std::swap(FOriginalModel, AOther.FOriginalModel);
    std::swap(FModelList, AOther.FModelList);
    std::swap(FCommonFMOptions, AOther.FCommonFMOptions);
    std::swap(FTempDir, AOther.FTempDir);
    std::swap(FTempDirLock, AOther.FTempDirLock);
    std::swap(FNeedSave, AOther.FNeedSave);
    std::swap(FSavedFileName, AOther.FSavedFileName);
    std::swap(FActiveModelIndex, AOther.FActiveModelIndex);
    std::swap(FDescriptionSize, AOther.FDescriptionSize);
    std::swap(FParts, AOther.FParts);
    RelinkModels();
    AOther.RelinkModels();
}

void TFMScenario::RelinkModels()
{
    FFloorList->OnNeedUpdate = [this](TClonableObjectListBase *ASender) { DoFloorListNeedUpdate(ASender); };
    FModelList->OnNeedUpdate = [this](TClonableObjectListBase *ASender) { DoModelListNeedUpdate(ASender); };
    if (FOriginalModel != nullptr)
        FOriginalModel->AssignChangeableProc(this);
    for (int i = 0; i < Count(); ++i)
        if (TFireModel *model = GetModel(i)) {
            LinkModelHooks(model);
            model->SetFloorComboBox = OnFloorListChange;
        }
    SetupModelEvents(nullptr);
}
