#pragma once
// The open project: the initial data, the base model and its scenarios on shared floors and
// background pictures, the undo list and the project's temporary folder. Every edit of a
// base-model object is repeated on the object with the same ID in each scenario; the change
// reports of the variants reach the project tree as one refresh per completed edit.
// GUI thread only.
#include "base/FileUtils.h"
#include "base/u_BaseObjects.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_ModelTypes.h"
#include "project/u_PackageParts.h"
#include "project/u_UnionModel.h"
#include "project/u_XmlValues.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLockFile;
class TAttachList;
class TBackImageList;
class TProjectSave;
class TRunControl;
class TUndoList;

// The plan viewer as the project sees it: which variant it shows. Showing a variant makes the
// viewer call TFireModel::SetViewer on it (and with nullptr on the one shown before).
class IProjectViewer {
public:
    virtual ~IProjectViewer() = default;
    virtual TFireModel *FireModel() const = 0;
    virtual void StoreFireModel(TFireModel *AModel) = 0;
    // Fits the view to the plan.
    virtual void InitState() = 0;
};

// The survey draft as the project holds it. Its classes live above the project and install the
// factory (SetProjectDraftFactory) at start-up.
class IProjectDraft {
public:
    virtual ~IProjectDraft() = default;
    // Reads a survey archive; False when it holds no draft. On False or an error the draft keeps
    // what it held.
    virtual bool LoadFromFile(const QString &AFileName) = 0;
};
using TProjectDraftFactory = std::function<std::unique_ptr<IProjectDraft>()>;
void SetProjectDraftFactory(TProjectDraftFactory AFactory);
// The factory installed now; empty while none is.
const TProjectDraftFactory &CurrentProjectDraftFactory();

class TFMScenario : public TClonableObject {
    friend class TProjectSave; // takes the package it wrote over when it finishes
public:
    using TTreeViewUpdateEvent = std::function<void(TFMScenario *AFMScenario, TTDItemTypes AItemTypes)>;
    using TTreeViewNodeUpdate = std::function<void(TTDItemType ADrawType)>;
    using TNotifyEvent = std::function<void(void *ASender)>;

    static constexpr int UndoCapacity = 100;

    // A project without temporary folder, viewer or initial data; the full one is made by the
    // other constructor.
    TFMScenario();
    // The temporary folder is a new "tmp_Project_<n>" inside ATempDir, marked as this copy's.
    TFMScenario(IProjectViewer *AViewer, const QString &ATempDir);
    ~TFMScenario() override;

    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;

    // ---- life cycle ----
    void Clear(bool AForDestroy = false);
    void New();

    // ---- variants ----
    // The initial data for a negative index; nullptr at or past Count.
    TFireModel *GetModel(int AIndex);
    // The scenario AIndex (0 the first); nullptr when it does not exist.
    TFireModel *GetScenario(int AIndex);
    int Count();
    TFireModel *BaseModel() { return FetchBaseModel(); }
    TFireModel *FetchBaseModel();
    TFireModel *ActiveModel() { return FetchActiveModel(); }
    TFireModel *FetchActiveModel();
    TFireModel *OriginalModel() const { return FOriginalModel.get(); }
    void StoreOriginalModel(std::unique_ptr<TFireModel> Value);
    TModelList *ModelList() const { return FModelList.get(); }
    QString ActiveModelName();
    // A copy of the variant ASrcIndex (the initial data when negative) appended to the model
    // list. TopologyIndex has no effect. See the network rule of EvacIndex in the source.
    TFireModel *AddNewModel(int ASrcIndex, bool NeedUpdate, int TopologyIndex, int EvacIndex);
    // Soft deletion of a scenario, as one undo step.
    void DeleteModel(int AIndex);
    void ClearModelList();
    // The variants and floors go, the project's folder and files stay: a read starts over.
    void ClearModels();

    int ActiveModelIndex() const { return FActiveModelIndex; }
    void SetActiveModelIndex(int Value) { StoreActiveModelIndex(Value); }
    void StoreActiveModelIndex(int Value);

    // ---- shared parts ----
    TFloorList *FloorList() const { return FFloorList.get(); }
    TBackImageList *BackImages() const { return FBackImages.get(); }
    TUndoList *UndoRedo() const { return FUndoRedo.get(); }
    void StoreUndoRedo(std::unique_ptr<TUndoList> Value);
    TCommonFMOptions *CommonFMOptions() const { return FCommonFMOptions.get(); }
    IProjectViewer *Viewer() const { return FViewer; }
    // The project's temporary folder, ending with "/".
    const QString &TempDir() const { return FTempDir; }
    const QString &SavedFileName() const { return FSavedFileName; }
    // A new name has no stamp until one is stored.
    void StoreSavedFileName(const QString &Value);
    // The project file as this copy read it, wrote it or was told to replace it (its File: the
    // file a save of the saved name writes); none (File empty) for a project not read from the
    // file its saves write. A save onto that file replaces it only while it still has this stamp.
    const TFileStamp &SavedFileStamp() const { return FSavedFileStamp; }
    void StoreSavedFileStamp(const TFileStamp &Value) { FSavedFileStamp = Value; }
    // The most the objects of the project description may take in memory (MaxDocumentObjectBytes),
    // for the open and the save's check alike; lowered, a budget is reached with a small project.
    qint64 DescriptionObjectBudget() const { return FDescriptionObjectBudget; }
    void SetDescriptionObjectBudget(qint64 ABytes) { FDescriptionObjectBudget = ABytes; }
    // The file a save to AFileName writes: the name with ".fmt" for its extension, its links
    // resolved; empty when nothing may be saved there.
    static QString SaveFileOf(const QString &AFileName);

    TAttachList *AttachList() const { return FAttachList.get(); }

    // ---- package folders and files ----
    // TempDir + "DataToSave/", created when missing: the folder that a save packs.
    QString GetSavePath() const;
    // TempDir + "Report/" (not created): calculation results and the assessment file.
    QString GetResultPath() const;
    QString GetReportFileName() const;
    QString GetXqResultFileName(const TFireModel *AFireModel) const;
    QString GetXqResultShortXmlFileName(const TFireModel *AFireModel) const;
    QString GetIsmResultFileName(const TFireModel *AFireModel) const;
    // The results are unpacked from the package as they are used: a reader of a stored result
    // (a run shown, reported or compared, the assessment) fetches its file first. Unpacks the file
    // AFileName of the result folder from the package the project was read from or last saved to,
    // unless it is there already or the package holds no such result, within the bound of its kind
    // (PackageResultEntryLimit). Answers why it was refused, in Russian and naming the project file
    // (empty when the file is there, or there is none): the result stays in the package as it was.
    // AReason (when given) gets the reason alone.
    QString FetchResultFile(const QString &AFileName, QString *AReason = nullptr);
    // The result file is there or left in the package.
    bool HasResultFile(const QString &AFileName) const;
    // Removes the result file; a save does not take it over from the package either.
    void RemoveResultFile(const QString &AFileName);

    // Writes the project package to AFileName with its extension replaced by ".fmt". The
    // package is written beside the target under a temporary name and replaces it only when
    // complete, so a failed save (EQvError) leaves the old file and the project's saved name
    // and modified flag as they were. BeginSave, Write and Finish of TProjectSave in one go.
    void SaveToFile(const QString &AFileName);
    // The first step of a save that writes while the project goes on: takes on this (the GUI)
    // thread everything the package of AFileName will hold and marks the project saved. EQvError,
    // naming the project file, when that cannot be taken; nothing is marked then.
    std::unique_ptr<TProjectSave> BeginSave(const QString &AFileName);
    // Opens a package ".fmt", an old ".xqt"/".yvt" pair or a single-model package. The file is
    // read into a fresh project which replaces this one's content only when everything was
    // read; on any failure EQvError reaches the caller and this project stays as it was.
    void LoadFromFile(const QString &AFileName);
    // The individual-flow results of a variant (nullptr: of every variant). False while the
    // project does not use the individual-flow model.
    bool SaveIsmResult(const TFireModel *AFireModel);
    bool LoadIsmResult(const TFireModel *AFireModel);

    // ---- survey draft ----
    // Reads a survey archive into the project's draft. The first draft is made by the installed
    // factory and kept only when it loads; a later load replaces the draft's content only on
    // success, after which the viewer hook hears of it again (the old items are gone). Errors of
    // the reading reach the caller; the draft held before stays either way.
    bool LoadDraftModel(const QString &AFileName);
    void CloseDraftModel();
    IProjectDraft *DraftModel() const { return FDraftModel.get(); }
    // Tells the plan viewer which draft to paint (nullptr: none); the draft viewer installs it.
    std::function<void(IProjectDraft *ADraft)> OnDraftModelChange;

    // ---- modified flag ----
    // Something is not saved: the project or a variant is modified, or an attachment changed (the
    // list, or a file opened from it and saved by its own program since the last save).
    bool NeedSave();
    void SetNeedSave(bool Value);

    // ---- editing permissions ----
    // Fire-plan objects are drawn and changed only in the initial data and the base model; the
    // network is edited in every variant and never propagated.
    bool CanEdit_XQObjects() const { return FActiveModelIndex < 1; }
    bool CanOperations_XQObjects() const { return FActiveModelIndex < 1; }
    bool CanEdit_YVObjects() const { return true; }
    bool CanOperations_YVObjects() const { return true; }

    // ---- propagation, reports, undo ----
    void SyncObjectChange(TFireModel *ASender, TChangeType AChangeType, TTDItemType AObjectType,
                          TClonableObject *AObject);
    void SyncObjectChangeFact(const TClonableObjectList<> &AList);
    void DoModelUpdate(TFireModel *ASender, bool ACancelUpdate, bool &Updated);
    void DoModelObjectSelect(TFireModel *ASender, TTDItemType AObjectType, int AObjectIndex);
    void DoUndo();
    void DoRedo();
    void DoUndoAssignObject(int AModelIndex, TClonableObject *AObject);
    void DoFloorListNeedUpdate(void *Sender);
    void DoModelListNeedUpdate(void *Sender);
    // The undo service of the project; nullptr without undo list.
    void GetUnDoObject(IUnDo *&AUnDo) const;

    TTDItemType SelectedItemType() const { return FSelectedItemType; }
    int SelectedItemIndex() const { return FSelectedItemIndex; }
    void StoreSelectedItemType(TTDItemType Value);

    // ---- hooks ----
    TTreeViewUpdateEvent OnTreeViewUpdate;
    TModelObjectSelectEvent OnTreeViewSelect;
    TNotifyEvent OnModelListNeedUpdate;
    TSetFloorComboBox OnFloorListChange;
    TTreeViewNodeUpdate DoTreeViewNodeUpdate;
    // Told the temporary archive of a save once it is complete, right before it takes the project
    // file's place: the moment another copy saving the same project may come in between. Called
    // on the thread that writes the package, as it was when the save began.
    std::function<void(const QString &APackage)> OnPackageWritten;
    // The shell's property editor and before-change question, given to every variant.
    TModelObjectEditEvent OnModelObjectEdit() const { return FOnModelObjectEdit; }
    void SetOnModelObjectEdit(TModelObjectEditEvent Value);
    IModelBeforeChange *OnModelBeforeChange() const { return FOnModelBeforeChange; }
    void SetOnModelBeforeChange(IModelBeforeChange *Value);
    TTreeViewFloorUpdate DoTreeViewFloorUpdate() const { return FDoTreeViewFloorUpdate; }
    void SetDoTreeViewFloorUpdate(TTreeViewFloorUpdate Value);
    TTreeViewDrawTypeUpdate DoTreeViewDrawTypeUpdate() const { return FDoTreeViewDrawTypeUpdate; }
    void SetDoTreeViewDrawTypeUpdate(TTreeViewDrawTypeUpdate Value);

protected:
    virtual void DoFloorListChange();

private:
    void SetupModelEvents(TFireModel *AModel);
    // The viewer lets go, then the variants and the floors go.
    void DropModels();
    void SetupOneModel(TFireModel *AModel);
    void DoGetModelFloor(int &AModelIndex, int &AFloorIndex);
    std::unique_ptr<TFireModel> NewEmptyModel();
    // Undo and redo share everything but the undo-list calls.
    void UndoRedoStep(bool ARedo);
    // Reading steps of LoadFromFile, into this (fresh) project.
    void ReadFile(const QString &AFileName);
    // Takes the content of a freshly read project; AOther gets this one's old content.
    void SwapContent(TFMScenario &AOther);
    void RelinkModels();
    // The project's hooks on a variant of its model list.
    void LinkModelHooks(TFireModel *AModel);

    std::unique_ptr<TFloorList> FFloorList;
    std::unique_ptr<TBackImageList> FBackImages;
    std::unique_ptr<TAttachList> FAttachList;
    IProjectViewer *FViewer = nullptr; // not owned
    std::unique_ptr<TFireModel> FOriginalModel;
    std::unique_ptr<TModelList> FModelList;
    bool FNeedSave = false;
    std::unique_ptr<TUndoList> FUndoRedo;
    QString FTempDir;
    // Marks FTempDir as this running copy's, so that the start of another copy leaves it.
    std::unique_ptr<QLockFile> FTempDirLock;
    int FActiveModelIndex = 0;
    QString FSavedFileName;
    TFileStamp FSavedFileStamp;
    std::unique_ptr<TCommonFMOptions> FCommonFMOptions;
    TModelObjectEditEvent FOnModelObjectEdit;
    IModelBeforeChange *FOnModelBeforeChange = nullptr; // not owned
    TTreeViewFloorUpdate FDoTreeViewFloorUpdate;
    TTreeViewDrawTypeUpdate FDoTreeViewDrawTypeUpdate;
    TTDItemType FSelectedItemType = itNone;
    int FSelectedItemIndex = -1;
    std::unique_ptr<IProjectDraft> FDraftModel;
    // The size of the last description saved or read: room for the next one's text.
    size_t FDescriptionSize = 0;
    qint64 FDescriptionObjectBudget = MaxDocumentObjectBytes;
    // The package behind the project and what of it is unpacked.
    std::unique_ptr<TPackageParts> FParts;
};

// A save taken by TFMScenario::BeginSave: the text of the project description and the list of the
// package's other entries, each a snapshot of the project's file in its save folder (a second name
// of it, which costs nothing whatever its size) or an entry of the package the project was read
// from or last saved to, copied as stored (what the project has not changed, or never unpacked).
// Nothing else is read by Write, so the project may be edited (on the GUI thread) while it runs.
// The project counts as saved from BeginSave on: an edit made meanwhile marks it modified again,
// and a save that fails or is stopped gives the mark back in Finish. Write on any one thread; the
// rest on the GUI thread.
class TProjectSave {
public:
    ~TProjectSave();
    TProjectSave(const TProjectSave &) = delete;
    TProjectSave &operator=(const TProjectSave &) = delete;

    // The project file the package goes to.
    const QString &Target() const { return FTarget; }
    // Writes the package beside the target and puts it at its place, after the history copy of
    // the old file. EQvError naming the project file and the reason on failure; EQvFileChanged
    // when, right before that, the file there is not the one the project's stamp tells (another
    // program changed it since; a file this save began without); EQvRunStopped when AControl (may
    // be nullptr) asks for a stop before the package takes the place. Either way the old file stays
    // as it was and no temporary file is left. Progress goes to AControl.
    void Write(TRunControl *AControl);
    // After Write returned (AWritten) or failed: the saved name, the modified mark given back on
    // a failure, the save folder emptied. Once.
    void Finish(bool AWritten);

private:
    friend class TFMScenario;
    explicit TProjectSave(TFMScenario *AProject) : FProject(AProject) {}

    TFMScenario *FProject; // read by Finish only
    QString FTarget;
    QString FFile; // the file FTarget names, its links resolved
    QString FSavePath;
    std::string FDescription;
    TXmlObjectTally FObjects;               // what the description's objects are by the open's measure
    qint64 FMaxObjectBytes = 0;             // and what they may take (the project's budget)
    std::vector<TSavedPart> FParts;         // the entries besides the description
    std::shared_ptr<TPackageFile> FSource;  // whence the entries copied as stored come
    std::shared_ptr<TPackageFile> FWritten; // the package Write put in place
    std::function<void(const QString &APackage)> FOnPackageWritten; // the project's, as taken
    TFileStamp FExpected;     // what may be replaced: the project's stamp, or the file as it was at the start
    TFileStamp FWrittenStamp; // the file as this save left it
    bool FHistoryEnabled = false;
    int FHistoryMaxCount = 0;
    bool FWasModified = false;
    bool FFinished = false;
};

// A save that found the project file changed by another program since this copy read, wrote or
// was told to replace it: nothing was written. Target: the project file as the user named it.
class EQvFileChanged : public EQvError {
public:
    explicit EQvFileChanged(const QString &ATarget);
    QString Target;
};

// The scenario side of propagation: ATarget repeats on its counterpart (found by ID) the
// addition, change or deletion of AObject made in srcModel, and reports it as its own change.
void XQ_SyncObjectAdd(TFireModel &ATarget, TFireModel *srcModel, TTDItemType AObjectType,
                      TClonableObject *AObject);
void XQ_SyncObjectChange(TFireModel &ATarget, TFireModel *srcModel, TTDItemType AObjectType,
                         TClonableObject *AObject);
void XQ_SyncObjectDelete(TFireModel &ATarget, TFireModel *srcModel, TTDItemType AObjectType,
                         TClonableObject *AObject);
