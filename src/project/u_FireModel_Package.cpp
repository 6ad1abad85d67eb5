// The project package ".fmt": the folder layout inside the project's temporary folder, saving
// it as one ZIP archive and opening a package or an older file.
#include "base/FileUtils.h"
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
#include <QRegularExpression>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>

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

// Why AFile could not be copied into the folder that is packed, in Russian.
QString CopyFailure(const QString &AFile, const QString &AFolder)
{
    QString text = QStringLiteral("Файл %1 не скопирован в папку %2")
                       .arg(QDir::toNativeSeparators(AFile), QDir::toNativeSeparators(AFolder));
    const QStorageInfo disk(AFolder);
    if (disk.isReadOnly())
        text += QStringLiteral(": папка доступна только для чтения");
    else if (disk.isValid() && disk.bytesAvailable() < QFileInfo(AFile).size())
        text += QStringLiteral(": недостаточно места на диске");
    return text + QLatin1Char('.');
}

// A file of the project that did not reach the folder that is packed, whole: the package would
// lose it. A file that is not there to copy has nothing to lose.
void CheckCopied(const QString &ASource, const QString &ACopy)
{
    const QFileInfo source(ASource);
    if (!source.isFile())
        return;
    const QFileInfo copy(ACopy);
    if (!copy.isFile() || copy.size() != source.size())
        throw EQvError(CopyFailure(ASource, copy.absolutePath()));
}

// Copies ASource with its subfolders into ATarget (created); files are replaced. Raises EQvError
// on the first file that cannot be copied: a package without its results would lose them.
void CopyDirTree(const QString &ASource, const QString &ATarget)
{
    const QDir source(ASource);
    if (!QDir().mkpath(ATarget))
        throw EQvError(QStringLiteral("Не удалось создать папку: ") + QDir::toNativeSeparators(ATarget));
    QDirIterator it(ASource,
                    QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(ATarget).filePath(source.relativeFilePath(path));
        const QFileInfo info = it.fileInfo();
        if (info.isDir()) {
            QDir().mkpath(target);
            continue;
        }
        QFile::remove(target);
        if (!QFile::copy(path, target))
            throw EQvError(CopyFailure(path, QFileInfo(target).absolutePath()));
    }
}

// Room for what follows the name of the temporary archive: "~" before it, ".tmp", a number of up
// to four digits and the ".XXXXXX" of the archive writer's own temporary file.
constexpr int TempPackageReserve = 1 + 4 + 4 + 7;

// "~" + the target's name + ".tmp" beside it, so the finished archive can replace the target by a
// rename inside one folder; a name too long for that is cut (FitFileName). Left behind by a save
// that was killed, with a number after it or the archive writer's own ".XXXXXX", it is removed by
// the next save.
QString TempPackageBase(const QString &ATarget)
{
    return QStringLiteral("~") + FitFileName(QFileInfo(ATarget).fileName(), TempPackageReserve) +
           QStringLiteral(".tmp");
}

QString TempPackageName(const QString &ATarget)
{
    const QDir dir = QFileInfo(ATarget).dir();
    const QString base = TempPackageBase(ATarget);
    QString name = dir.filePath(base);
    for (int i = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++i) {
        if (i > 9999)
            throw EQvError(QStringLiteral("в папке %1 слишком много временных файлов «%2…»")
                               .arg(QDir::toNativeSeparators(dir.path()), base));
        name = dir.filePath(base + QString::number(i));
    }
    return name;
}

void RemoveStaleTempPackages(const QString &ATarget)
{
    const QDir dir = QFileInfo(ATarget).dir();
    const QString base = TempPackageBase(ATarget);
    // Only names this save makes: a number after it, or the writer's six characters after a dot.
    const QRegularExpression own(QStringLiteral("^") + QRegularExpression::escape(base) +
                                 QStringLiteral("(\\d*|\\.[A-Za-z0-9]{6})$"));
    // Listed whole: a name filter would read brackets or stars of the project's name as patterns.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (own.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
}

// The file a save writes: ATarget, or the file a symbolic link there leads to (through a chain of
// links), so that the link stays and its file gets the project. Empty when the links go round.
QString SaveTargetFile(const QString &ATarget)
{
    QString file = ATarget;
    for (int depth = 0; QFileInfo(file).isSymLink(); ++depth) {
        if (depth == 40)
            return QString();
        file = QFileInfo(file).symLinkTarget();
    }
    return file;
}

QString SaveFailure(const QString &ATarget, const QString &AReason)
{
    return QStringLiteral("Не удалось сохранить проект в файл \"%1\": %2")
        .arg(QDir::toNativeSeparators(ATarget), AReason);
}

// Puts ASource in the place of ATarget in one rename; the system's reason in Russian otherwise.
QString ReplaceFile(const QString &ASource, const QString &ATarget)
{
    if (::rename(QFile::encodeName(ASource).constData(), QFile::encodeName(ATarget).constData()) == 0)
        return QString();
    return FileWriteErrorText(errno, QFileInfo(ATarget).absolutePath());
}

// Removes a file on leaving the scope unless released.
class TFileRemover {
public:
    explicit TFileRemover(QString AFileName) : FFileName(std::move(AFileName)) {}
    ~TFileRemover()
    {
        if (!FFileName.isEmpty())
            QFile::remove(FFileName);
    }
    TFileRemover(const TFileRemover &) = delete;
    TFileRemover &operator=(const TFileRemover &) = delete;
    void Release() { FFileName.clear(); }

private:
    QString FFileName;
};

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
        return TXMLIsmSerilizer(AFireModel->Ovindra()).LoadFromFile(GetIsmResultFileName(AFireModel));
    }
    bool result = false;
    for (int i = 0; i < Count(); ++i)
        if (TFireModel *model = GetModel(i))
            result = LoadIsmResult(model) || result;
    return result;
}

// ---- saving -----------------------------------------------------------------------------------

namespace {

// Deflate's fast end: a description of 90 MB packs in a third of a second instead of four at the
// smallest setting, into an archive a quarter larger (5.8 MB instead of 4.5). Every reader of
// deflate reads it.
constexpr int PackageDeflateLevel = 3;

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
    const QString target =
        QFileInfo(PackageFileName(QDir::fromNativeSeparators(AFileName))).absoluteFilePath();
    const QString savePath = GetSavePath();
    save->FTarget = target;
    save->FSavePath = savePath;
    {
        TDirRemover removeSavePath(savePath);
        try {
            // Whatever a save that was stopped left there is no part of this one.
            ClearDir(savePath);
            FBackImages->CopyImagesTo(savePath, true);
            // Every floor names its picture by the file of its picture-list entry, so that the
            // package reopens with the pictures the user sees now; a picture the copy lost (a full
            // disk) stops the save rather than leave the floor without it.
            const QString imageDir =
                savePath + QFileInfo(QDir::cleanPath(FBackImages->Directory())).fileName();
            for (int i = 0; i < FFloorList->Count(); ++i) {
                const QString picture = FBackImages->GetImageFileName(i);
                FFloorList->GetItem(i)->SetSourceBackgImgFileName(QFileInfo(picture).fileName());
                if (!picture.isEmpty())
                    CheckCopied(picture, imageDir + QLatin1Char('/') + QFileInfo(picture).fileName());
            }
            const QString resultPath = GetResultPath();
            QDir().mkpath(resultPath);
            SaveIsmResult(nullptr);
            CopyDirTree(resultPath, savePath + ResultDirName);
            // An attachment whose file is missing is left out of the package; one that is there
            // travels with it or stops the save. Each is copied on its own: a missing one leaves
            // those after it in.
            if (FAttachList != nullptr)
                for (int i = 0; i < FAttachList->Count(); ++i) {
                    const TAttachItem *item = FAttachList->Item(i);
                    FAttachList->CopyTo(item, savePath + AttachDirName);
                    if (!item->FileName().isEmpty())
                        CheckCopied(FAttachList->GetFileName(item),
                                    savePath + AttachDirName + QLatin1Char('/') + item->FileName());
                }
            // The description is kept as text, not written into the folder: the archive takes it
            // from memory.
            save->FDescription = FMScenarioXmlText(
                this,
                [this](TXmlOut ARoot) {
                    if (FAttachList != nullptr)
                        WriteAttachListNode(ARoot, *FAttachList);
                },
                FDescriptionSize + FDescriptionSize / 8);
        } catch (const EQvAssertion &) {
            throw;
        } catch (const EQvError &e) {
            // The project's own folder failed it: the message names the project and the place.
            throw EQvError(QStringLiteral("Не удалось сохранить проект в файл \"%1\".\n%2")
                               .arg(QDir::toNativeSeparators(target), e.message()));
        }
        removeSavePath.Release();
    }
    FDescriptionSize = save->FDescription.size();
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
    const QString &target = FTarget;
    const QString &savePath = FSavePath;
    const auto stopped = [AControl] { return AControl != nullptr && AControl->StopRequested(); };
    // Through a symbolic link, its file is replaced and the link stays.
    const QString file = SaveTargetFile(target);
    if (file.isEmpty())
        throw EQvError(SaveFailure(target, FileWriteErrorText(ELOOP, QString())));
    const QString folder = QFileInfo(file).absolutePath();
    errno = 0;
    if (!QDir().mkpath(folder)) {
        // A file in the way of a folder answers "exists".
        const int code = errno == EEXIST ? ENOTDIR : errno;
        throw EQvError(SaveFailure(
            target,
            code != 0 ? FileWriteErrorText(code, folder)
                      : QStringLiteral("не удалось создать папку %1").arg(QDir::toNativeSeparators(folder))));
    }
    // The archive is complete before anything happens to the old file.
    RemoveStaleTempPackages(file);
    QString temp;
    try {
        temp = TempPackageName(file);
    } catch (const EQvError &e) {
        throw EQvError(SaveFailure(target, e.message()));
    }
    TFileRemover removeTemp(temp);
    TZipDirectoryOptions packing;
    packing.Level = PackageDeflateLevel;
    packing.Entries.emplace_back(DescriptionName, FDescription);
    if (AControl != nullptr)
        packing.Progress = [AControl](double ADone) {
            TProgressData progress;
            progress.Iteration = int(ADone * 1000);
            progress.IterAll = 1000;
            AControl->ReportProgress(progress);
            return !AControl->StopRequested();
        };
    const QString failed = TryZipDirectory(savePath, temp, packing);
    std::string().swap(FDescription); // its memory is not needed any more
    if (stopped())
        throw EQvRunStopped();
    if (!failed.isEmpty())
        throw EQvError(SaveFailure(target, failed));
    // The old file stays at its place until the new one takes it in one rename: its history
    // copy is a second name of it.
    if (FHistoryEnabled && QFileInfo::exists(file))
        CopyFileToHistory(file, FHistoryMaxCount);
    if (const QString failed = ReplaceFile(temp, file); !failed.isEmpty())
        throw EQvError(SaveFailure(target, failed));
    removeTemp.Release();
}

void TProjectSave::Finish(bool AWritten)
{
    QV_CHECK(!FFinished);
    FFinished = true;
    DeleteDirTree(FSavePath);
    if (AWritten)
        FProject->StoreSavedFileName(FTarget);
    else if (FWasModified)
        FProject->SetNeedSave(true);
}

// ---- opening ----------------------------------------------------------------------------------

void TFMScenario::LoadFromFile(const QString &AFileName)
{
    QV_CHECK(!FTempDir.isEmpty());
    if (const QString refused = ProjectFileRefusal(AFileName); !refused.isEmpty())
        throw EQvError(refused);
    const QString fileName = QDir::fromNativeSeparators(AFileName);
    const quint16 oldWidth = MaxBitmapWidth();
    const quint16 oldHeight = MaxBitmapHeight();
    // Read beside the open project, which stays untouched until the file has been read whole.
    const QString parent = QFileInfo(QDir::cleanPath(FTempDir)).path() + QLatin1Char('/');
    TFMScenario fresh(nullptr, parent);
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
    if (QFileInfo(fileName).suffix().compare(QLatin1String("fmt"), Qt::CaseInsensitive) == 0)
        WarnRefusedFloorPictures(fileName, FFloorList.get(), FBackImages.get());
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
    if (const QString refused = ExtractZip(AFileName, FTempDir, ProjectPackageBudget()); !refused.isEmpty())
        throw EQvError(FileOpenErrorText(AFileName, PackageUnpackFailure(AFileName, refused)));
    if (!QFileInfo(description).isFile())
        throw EQvError(FileOpenErrorText(AFileName, QStringLiteral("В архиве нет описания проекта \"") +
                                                        DescriptionName + QStringLiteral("\".")));
    TXmlReadContext context;
    try {
        LoadFMScenarioXml(this, description, context, "AttachList", [&](pugi::xml_node AElement) {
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

    // A package written with its pictures under another folder number still finds them.
    const QDir imageDir(FBackImages->Directory());
    QStringList otherImageDirs;
    for (const QFileInfo &info :
         QDir(FTempDir).entryInfoList({QStringLiteral("tmp_Images_*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        if (info.absoluteFilePath() != imageDir.absolutePath())
            otherImageDirs << info.absoluteFilePath();
    for (int i = 0; i < FFloorList->Count(); ++i) {
        const QString name = FFloorList->GetItem(i)->SourceBackgImgFileName();
        FBackImages->AddImagePath(name);
        const QString own = FBackImages->GetImageFileName(i);
        if (own.isEmpty() || QFileInfo::exists(own))
            continue;
        for (const QString &dir : otherImageDirs) {
            const QString other = QDir(dir).filePath(QFileInfo(own).fileName());
            if (QFileInfo(other).isFile()) {
                QDir().mkpath(imageDir.absolutePath());
                QFile::copy(other, own);
                break;
            }
        }
    }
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
