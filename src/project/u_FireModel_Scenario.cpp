/*
 * Keeps a project's original model and its ordered list of variants, with the first variant as the
 * base, and carries edits of the base into the later ones. A model reports a change through the
 * hooks set in LinkModelHooks; SyncObjectChange then finds or makes the matching object in each
 * scenario through that scenario's mapping. Floors, background images and common options are owned
 * here and lent to the models as plain pointers, so models must go before them. Undo steps,
 * delayed tree updates and the modified flag also pass through this class, which works on the
 * variants by index, with -1 standing for the original model.
 */
#include "project/u_FireModel_Scenario.h"

#include "base/FileUtils.h"
#include "base/u_Errors.h"
#include "base/u_ScopeGuards.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "project/FMPattern.h"
#include "project/u_AttachList.h"
#include "project/u_ModelCommands.h"
#include "project/u_UndoRedo.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace {

// Appends a counterpart made by the mapping to the list of its kind in APlan. False when the
// kind has no list (the mapping then keeps the object).
bool AppendToKindList(TGraphicXQ &APlan, TTDItemType AObjectType, TClonableObject *AObject)
{
    // The type tag alone is not trusted to match the object: each branch also checks the real
    // class, and a mismatch leaves through break and returns false, just like a kind without a
    // list.
    switch (AObjectType) {
    case it_XQRoom:
        if (auto *room = dynamic_cast<TGraphicRoom *>(AObject)) {
            APlan.Rooms.Add(room);
            return true;
        }
        break;
    case it_XQDoor:
    // Doors and windows are both TGraphicDoor and share one list, as stairs and ramps share
    // StairList further down.
    case it_XQWindow:
        if (auto *door = dynamic_cast<TGraphicDoor *>(AObject)) {
            APlan.Doors.Add(door);
            return true;
        }
        break;
    case it_XQUnion:
        if (auto *un = dynamic_cast<TRoomUnion *>(AObject)) {
            APlan.RoomUnionList().Add(un);
            return true;
        }
        break;
    case it_ISMBorder:
        if (auto *o = dynamic_cast<TBuildingBorder *>(AObject)) {
            APlan.BuildingBorder().Add(o);
            return true;
        }
        break;
    case it_ISMSafe:
        if (auto *o = dynamic_cast<TSafeArea *>(AObject)) {
            APlan.SafeAreaList().Add(o);
            return true;
        }
        break;
    case it_ISMImpass:
        if (auto *o = dynamic_cast<TImpassableObstacle *>(AObject)) {
            APlan.ImpassList().Add(o);
            return true;
        }
        break;
    case it_ISMStair:
    case it_ISMRamp:
        if (auto *o = dynamic_cast<TStairWay *>(AObject)) {
            APlan.StairList().Add(o);
            return true;
        }
        break;
    case it_ISMEntry:
        if (auto *o = dynamic_cast<TEntryWay *>(AObject)) {
            APlan.EntryList().Add(o);
            return true;
        }
        break;
    case it_ISMInspector:
        if (auto *o = dynamic_cast<TXqInspector *>(AObject)) {
            APlan.InspectorList().Add(o);
            return true;
        }
        break;
    case it_ISMSize:
        if (auto *o = dynamic_cast<TXqSize *>(AObject)) {
            APlan.SizeList().Add(o);
            return true;
        }
        break;
    case it_ISMGroup:
        if (auto *o = dynamic_cast<TXQPersonGroup *>(AObject)) {
            APlan.PersonGroupList().Add(o);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

// The counterpart of AObject in ATarget, made when missing. A counterpart made here goes into
// the list of its kind, so that it is shown and saved like every other object of the scenario.
TClonableObject *SyncCounterpart(TFireModel &ATarget, TTDItemType AObjectType, const TClonableObject *AObject,
                                 bool AAssign, bool &ACreated)
{
    TScenarioMapping *mapping = ATarget.ScenarioMapping();
    // With AAssign false the caller has to fill the counterpart itself, as XQ_SyncObjectAdd does
    // with AssignAll.
    TClonableObject *counterpart = mapping->Sync(AObject, AAssign);
    ACreated = false;
    if (counterpart == nullptr)
        return nullptr;
    // An object still kept by the mapping has not reached a list yet. Releasing it only after a
    // successful append leaves exactly one owner in either case; release() gives up the pointer
    // without destroying the object the list now holds.
    if (mapping->KeepsCreated(counterpart)) {
        // The list owns it from here; when no list takes it, the mapping keeps it.
        if (AppendToKindList(*ATarget.Ovindra(), AObjectType, counterpart))
            (void)mapping->ReleaseCreated(counterpart).release();
        ACreated = true;
    }
    return counterpart;
}

// Guards the three propagation functions: the null test comes first, so ASource is not
// dereferenced when absent, and a model without a plan on either side ends the propagation
// quietly.
bool BothHavePlans(const TFireModel &ATarget, const TFireModel *ASource)
{
    return ASource != nullptr && !ATarget.OvindraNil() && !ASource->OvindraNil();
}

// A function-local static is built on first use, so a factory can be registered during static
// initialisation of another unit without depending on the order in which units start.
TProjectDraftFactory &ProjectDraftFactory()
{
    static TProjectDraftFactory factory;
    return factory;
}

} // namespace

// Replaces the factory for later first loads; a draft that is already open stays in use, because
// LoadDraftModel asks the factory only when there is none.
void SetProjectDraftFactory(TProjectDraftFactory AFactory)
{
    ProjectDraftFactory() = std::move(AFactory);
}

// ---- propagation into one scenario ------------------------------------------------------------

void XQ_SyncObjectAdd(TFireModel &ATarget, TFireModel *srcModel, TTDItemType AObjectType,
                      TClonableObject *AObject)
{
    if (!BothHavePlans(ATarget, srcModel) || AObject == nullptr)
        return;
    bool created = false;
    TClonableObject *counterpart = SyncCounterpart(ATarget, AObjectType, AObject, false, created);
    if (counterpart == nullptr)
        return;
    // The data is copied before the parent is set and before DoObjectChange runs, so whoever
    // handles the notification sees a filled object attached to the target plan.
    counterpart->AssignAll(AObject);
    if (dynamic_cast<TXqGraphicObject *>(counterpart) != nullptr)
        ATarget.Ovindra()->SetupParent(counterpart);
    ATarget.Ovindra()->DoObjectChange(ct_Add, AObjectType, counterpart);
}

void XQ_SyncObjectChange(TFireModel &ATarget, TFireModel *srcModel, TTDItemType AObjectType,
                         TClonableObject *AObject)
{
    // Unlike the add path, Sync copies the data here, so SetupParent is needed only for a
    // counterpart that was made just now. A change to an object the scenario lacks therefore adds
    // it.
    if (!BothHavePlans(ATarget, srcModel) || AObject == nullptr)
        return;
    bool created = false;
    TClonableObject *counterpart = SyncCounterpart(ATarget, AObjectType, AObject, true, created);
    if (counterpart == nullptr)
        return;
    if (created && dynamic_cast<TXqGraphicObject *>(counterpart) != nullptr)
        ATarget.Ovindra()->SetupParent(counterpart);
    ATarget.Ovindra()->DoObjectChange(ct_Change, AObjectType, counterpart);
}

void XQ_SyncObjectDelete(TFireModel &ATarget, TFireModel *srcModel, TTDItemType AObjectType,
                         TClonableObject *AObject)
{
    // The counterpart is first brought up to date, being made if missing, and the deletion is then
    // passed on as ct_Delete. These lines do not take it out of its list or free it themselves;
    // that is left to the handling of the notification.
    if (!BothHavePlans(ATarget, srcModel) || AObject == nullptr)
        return;
    bool created = false;
    TClonableObject *counterpart = SyncCounterpart(ATarget, AObjectType, AObject, true, created);
    if (counterpart == nullptr)
        return;
    if (created && dynamic_cast<TXqGraphicObject *>(counterpart) != nullptr)
        ATarget.Ovindra()->SetupParent(counterpart);
    ATarget.Ovindra()->DoObjectChange(ct_Delete, AObjectType, counterpart);
}

// ---- TFMScenario ------------------------------------------------------------------------------

TFMScenario::TFMScenario()
    : FFloorList(std::make_unique<TFloorList>(true)), FModelList(std::make_unique<TModelList>(true)),
      FCommonFMOptions(std::make_unique<TCommonFMOptions>())
{
    // Both callbacks capture this, so the destructor clears them before it frees the lists.
    FFloorList->OnNeedUpdate = [this](TClonableObjectListBase *ASender) { DoFloorListNeedUpdate(ASender); };
    FModelList->OnNeedUpdate = [this](TClonableObjectListBase *ASender) { DoModelListNeedUpdate(ASender); };
    StoreUndoRedo(std::make_unique<TUndoList>(UndoCapacity));
    // Walks the models through Count(), so FModelList must exist by now; with no models yet it
    // only resets the name and the stamp.
    StoreSavedFileName(QString());
    FParts = std::make_unique<TPackageParts>(FTempDir);
}

TFMScenario::TFMScenario(IProjectViewer *AViewer, const QString &ATempDir) : TFMScenario()
{
    // The folder comes first because the image list, the attachments and the package parts all
    // take their paths from it.
    FTempDir = WithDelimiter(NewProjectTempDir(WithDelimiter(ATempDir), FTempDirLock));
    FBackImages = std::make_unique<TBackImageList>(FTempDir);
    FAttachList = std::make_unique<TAttachList>(FTempDir + QStringLiteral("Attachments"));
    FParts = std::make_unique<TPackageParts>(FTempDir);
    FViewer = AViewer;
    // NewEmptyModel hands FBackImages to the model as a plain pointer, so this must follow the
    // creation of the image list.
    StoreOriginalModel(NewEmptyModel());
    StoreSavedFileName(QString());
}

TFMScenario::~TFMScenario()
{
    // With true, Clear drops the models and the undo steps but does not build a fresh folder or an
    // empty original model.
    Clear(true);
    FParts.reset();
    // The lists below go one by one; none may call back into a half-freed project.
    FFloorList->OnNeedUpdate = nullptr;
    FModelList->OnNeedUpdate = nullptr;
    FOriginalModel.reset();
    FModelList.reset();
    FAttachList.reset();
    FBackImages.reset();
    FUndoRedo.reset();
    FFloorList.reset();
    // A project made by the default constructor has no folder and an empty path, so there is
    // nothing to delete. Otherwise the tree goes after the image and attachment lists that were
    // set up on it.
    if (!FTempDir.isEmpty())
        DeleteDirTree(FTempDir);
    FCommonFMOptions.reset();
}

std::unique_ptr<TClonableObject> TFMScenario::CreateEmptyObject() const
{
    // The result has no working folder, image list, attachment list or original model, since the
    // default constructor makes none of them.
    return std::make_unique<TFMScenario>();
}

std::unique_ptr<TFireModel> TFMScenario::NewEmptyModel()
{
    // The model borrows the image list, the floor list and the common options. Replacing or
    // freeing any of these while a model lives would leave it with a dangling pointer.
    auto model = std::make_unique<TFireModel>(FTempDir, FBackImages.get(), FFloorList.get());
    model->StoreCommonOptions(FCommonFMOptions.get());
    model->ModelType = mtOriginal;
    return model;
}

void TFMScenario::Clear(bool AForDestroy)
{
    StoreSelectedItemType(itNone);
    StoreSavedFileName(QString());
    FCommonFMOptions->Clear(!AForDestroy);

    // The models must be gone before the code below may replace FBackImages, to which they hold
    // plain pointers.
    DropModels();

    if (!AForDestroy && !FTempDir.isEmpty()) {
        DeleteDirTree(FTempDir);
        if (QFileInfo::exists(FTempDir)) {
            // Something in it could not be removed: leave it and start a fresh folder beside it.
            const QString parent = WithDelimiter(QFileInfo(QDir::cleanPath(FTempDir)).path());
            // cleanPath strips the trailing separator before path() is taken: "/tmp/p1/" becomes
            // "/tmp/p1", whose path is "/tmp". Without that step path() would give "/tmp/p1", and
            // the new folder would land inside the old one.
            FTempDir = WithDelimiter(NewProjectTempDir(parent, FTempDirLock));
            FBackImages = std::make_unique<TBackImageList>(FTempDir);
        } else {
            // The old path could be removed, so it is reused: the folder is made again, and so is
            // the image subfolder that went with the tree.
            QDir().mkpath(FTempDir);
            FBackImages->Clear(true);
            QDir().mkpath(FBackImages->Directory());
        }
        // The list is built anew rather than emptied, because FTempDir may have changed just
        // above.
        FAttachList = std::make_unique<TAttachList>(FTempDir + QStringLiteral("Attachments"));
        // No package behind the project any more.
        FParts = std::make_unique<TPackageParts>(FTempDir);
    }

    // A project without an image list, as the default constructor leaves it, gets no original
    // model here.
    if (!AForDestroy && FBackImages != nullptr)
        StoreOriginalModel(NewEmptyModel());
    if (!AForDestroy)
        SetupModelEvents(nullptr);
    FUndoRedo->Clear();
}

void TFMScenario::New()
{
    Clear(false);
    FCommonFMOptions->Clear(true);
    SetMaxBitmapSize(0, 0);
    // Copies the empty original model. The list is empty at this point, so the copy becomes
    // mtBase; NeedUpdate is false, so no undo step is recorded and the model is not made active
    // yet.
    TFireModel *base = AddNewModel(-1, false, -1, -1);
    // The base model takes part in the ID sequence of the variants, so that the first scenario
    // never gets the same ID and never writes the same result files.
    base->SetID(FModelList->AddID(0));
    {
        // Clears the flags of all models too; undo is off meanwhile, and the guard ends with this
        // block.
        TUndoDisableGuard noUndo(this);
        SetNeedSave(false);
    }
    {
        // The bracket spans activation, floor choice and viewer reset and closes at the end of the
        // block, after DrawNow.
        TUpdateBracket bracket(base);
        StoreActiveModelIndex(0);
        if (TFireModel *active = FetchActiveModel())
            active->SetActiveFloor(0);
        if (FViewer != nullptr)
            FViewer->InitState();
        base->Update(TTDItemTypes{itModel});
        base->DrawNow();
    }
    // Runs last, so that nothing done while building the empty project can be undone.
    FUndoRedo->Clear();
}

// ---- variants ---------------------------------------------------------------------------------

int TFMScenario::Count()
{
    return FModelList->Count();
}

TFireModel *TFMScenario::GetModel(int AIndex)
{
    // An index past the end gives null, while any negative one gives the original model, which can
    // itself be null. Loops that start at -1 rely on this to cover the original together with the
    // variants.
    if (AIndex >= Count())
        return nullptr;
    if (AIndex < 0)
        return FOriginalModel.get();
    return FModelList->GetItem(AIndex);
}

TFireModel *TFMScenario::GetScenario(int AIndex)
{
    // Scenarios are counted from 0 without the base, so scenario i is list entry i + 1. With
    // Count() of 3 the valid indexes are 0 and 1; index 2 gives 3 >= 3 and returns null.
    if (AIndex < 0 || AIndex + 1 >= Count())
        return nullptr;
    return FModelList->GetItem(AIndex + 1);
}

TFireModel *TFMScenario::FetchBaseModel()
{
    return Count() > 0 ? FModelList->GetItem(0) : nullptr;
}

TFireModel *TFMScenario::FetchActiveModel()
{
    if (FActiveModelIndex < 0)
        return FOriginalModel.get();
    return GetModel(FActiveModelIndex);
}

QString TFMScenario::ActiveModelName()
{
    TFireModel *active = FetchActiveModel();
    if (active != nullptr && active == FetchBaseModel())
        return QStringLiteral("Базовая модель");
    if (active != nullptr && active == FOriginalModel.get())
        return QStringLiteral("Исходные данные");
    // The base holds index 0, so the list index is already the scenario's number: the first
    // scenario shows as 1. This line is also reached when there is no active model.
    return QStringLiteral("Сценарий ") + QString::number(FActiveModelIndex);
}

void TFMScenario::StoreOriginalModel(std::unique_ptr<TFireModel> Value)
{
    // The previous original model is freed by this assignment. The new one gets the undo link and
    // the edit events but not the hooks of LinkModelHooks, so its changes are not propagated.
    FOriginalModel = std::move(Value);
    if (FOriginalModel == nullptr)
        return;
    FOriginalModel->AssignChangeableProc(this);
    SetupModelEvents(FOriginalModel.get());
}

TFireModel *TFMScenario::AddNewModel(int ASrcIndex, bool NeedUpdate, int /*TopologyIndex*/, int EvacIndex)
{
    TFireModel *source = ASrcIndex < 0 ? FOriginalModel.get() : GetModel(ASrcIndex);
    std::unique_ptr<TFireModel> model;
    if (source != nullptr)
        model = source->CloneExt();
    else {
        model = NewEmptyModel();
    }
    // EvacIndex has three cases: 0 or more takes the evacuation data from that variant if it
    // exists, -1 takes it from the source, and a lower value skips this step altogether.
    if (EvacIndex >= 0) {
        if (TFireModel *evac = GetModel(EvacIndex))
            model->AssignEvac(evac);
    } else if (source != nullptr && EvacIndex == -1) {
        model->AssignEvac(source);
    }
    model->SetFloorComboBox = OnFloorListChange;
    model->SetNeedSave(false);
    // Must be decided before the model joins the list, because Count() is 0 only for the first
    // one, the base.
    model->ModelType = Count() == 0 ? mtBase : mtScenario;
    TFireModel *added = model.get();
    FModelList->Add(std::move(model));

    LinkModelHooks(added);
    if (NeedUpdate) {
        SetNeedSave(true);
        // Recorded before the index moves, while DoGetModelFloor still reports the model that was
        // active before the addition.
        UndoChangeForAdd(added);
        StoreActiveModelIndex(Count() - 1);
    }
    SetupModelEvents(added);
    if (NeedUpdate)
        added->Update(TTDItemTypes{itModel});
    return added;
}

void TFMScenario::LinkModelHooks(TFireModel *AModel)
{
    AModel->AssignChangeableProc(this);
    // The hooks capture this and call back into the project, so a model must not report changes
    // after the project is gone.
    AModel->OnModelObjectChange = [this](TFireModel *ASender, TChangeType AChangeType,
                                         TTDItemType AObjectType, TClonableObject *AObject) {
        SyncObjectChange(ASender, AChangeType, AObjectType, AObject);
    };
    AModel->OnModelUpdate = [this](TFireModel *ASender, bool ACancelUpdate, bool &Updated) {
        DoModelUpdate(ASender, ACancelUpdate, Updated);
    };
    AModel->OnModelObjectSelect = [this](TFireModel *ASender, TTDItemType AObjectType, int AObjectIndex) {
        DoModelObjectSelect(ASender, AObjectType, AObjectIndex);
    };
}

void TFMScenario::DeleteModel(int AIndex)
{
    // Index 0 is refused as well as invalid ones: the base is the source of propagation and cannot
    // be deleted on its own.
    if (AIndex <= 0 || AIndex >= Count())
        return;
    TFireModel *model = GetModel(AIndex);
    if (!model->ModelBeforeChange(itModel))
        return;
    // The undo step has to open while the model is still in the list, and it closes once the model
    // has been taken out.
    UndoStartChange(model);
    FModelList->Delete(AIndex);
    UndoEndChange(false);
    SetNeedSave(true);
    // The model that moved into the freed place becomes active, or the one before it if the last
    // was deleted. With four variants, deleting 1 keeps index 1, while deleting 3 leaves three
    // variants and selects 2.
    StoreActiveModelIndex(AIndex < Count() ? AIndex : AIndex - 1);
    if (OnTreeViewUpdate)
        OnTreeViewUpdate(this, TTDItemTypes());
}

void TFMScenario::ClearModelList()
{
    FModelList->Clear();
}

// The viewer is detached first because it shows a model it does not own.
void TFMScenario::DropModels()
{
    // The variants go before the floors they stand on.
    if (FViewer != nullptr)
        FViewer->StoreFireModel(nullptr);
    FOriginalModel.reset();
    ClearModelList();
    // Count() is already 0 here, so DoFloorListNeedUpdate would find no variant to touch if
    // clearing triggers it.
    FFloorList->Clear();
}

// A lighter reset than Clear: the working folder, images, attachments, options and saved file name
// stay.
void TFMScenario::ClearModels()
{
    DropModels();
    StoreOriginalModel(NewEmptyModel());
    SetupModelEvents(nullptr);
    FUndoRedo->Clear();
}

void TFMScenario::StoreActiveModelIndex(int Value)
{
    // An index past the end falls back to the base, so 5 with three variants becomes 0. In an
    // empty list it is ignored and the old index stays. Any negative value becomes -1, the
    // original model.
    if (Value >= Count()) {
        if (Count() == 0)
            return;
        Value = 0;
    }
    if (Value < 0)
        Value = -1;
    FActiveModelIndex = Value;
    if (FViewer == nullptr)
        return;
    TFireModel *model = FetchActiveModel();
    TFireModel *shown = FViewer->FireModel();
    if (shown == model)
        return;
    // The model being left cancels its unfinished action while the viewer still shows it.
    if (shown != nullptr)
        shown->DoCancel(false);
    FViewer->StoreFireModel(model);
    // Sets the floor the model already has, so that the view takes up this model's own floor
    // rather than that of the model shown before.
    if (model != nullptr)
        model->SetActiveFloor(model->ActiveFloor());
    DoFloorListChange();
}

void TFMScenario::StoreUndoRedo(std::unique_ptr<TUndoList> Value)
{
    FUndoRedo = std::move(Value);
    // Set even for a null list; GetUnDoObject then hands out null.
    OnGetUnDoObject = [this](IUnDo *&AUnDo) { GetUnDoObject(AUnDo); };
    if (FUndoRedo == nullptr)
        return;
    FUndoRedo->OnGetModelFloor = [this](int &AModelIndex, int &AFloorIndex) {
        DoGetModelFloor(AModelIndex, AFloorIndex);
    };
    FUndoRedo->OnAssignObject = [this](int AModelIndex, TClonableObject *AObject) {
        DoUndoAssignObject(AModelIndex, AObject);
    };
}

void TFMScenario::GetUnDoObject(IUnDo *&AUnDo) const
{
    AUnDo = FUndoRedo.get();
}

void TFMScenario::DoGetModelFloor(int &AModelIndex, int &AFloorIndex)
{
    AModelIndex = FActiveModelIndex;
    TFireModel *active = FetchActiveModel();
    AFloorIndex = active != nullptr ? active->ActiveFloor() : 0;
}

void TFMScenario::StoreSavedFileName(const QString &Value)
{
    FSavedFileName = Value;
    // The stamp belongs to the previous file, so a new name, even an equal one, discards it.
    FSavedFileStamp = TFileStamp();
    for (int i = -1; i < Count(); ++i) {
        TFireModel *model = GetModel(i);
        if (model != nullptr && !model->OvindraNil())
            model->Ovindra()->SavedFileName = Value;
    }
}

void TFMScenario::StoreSelectedItemType(TTDItemType Value)
{
    // A kept index belongs to the kind it was kept with: a new kind forgets it.
    FSelectedItemType = Value;
    FSelectedItemIndex = -1;
}

// ---- hooks given to every variant -------------------------------------------------------------

void TFMScenario::SetupOneModel(TFireModel *AModel)
{
    AModel->SetDoTreeViewFloorUpdate(FDoTreeViewFloorUpdate);
    AModel->SetDoTreeViewDrawTypeUpdate(FDoTreeViewDrawTypeUpdate);
    AModel->OnModelObjectEdit = FOnModelObjectEdit;
    AModel->SetOnModelBeforeChange(FOnModelBeforeChange);
}

// Null means every model, the original included. The setters below call it that way because each
// model holds its own handlers and would otherwise keep the former ones.
void TFMScenario::SetupModelEvents(TFireModel *AModel)
{
    if (AModel != nullptr) {
        SetupOneModel(AModel);
        return;
    }
    for (int i = -1; i < Count(); ++i)
        if (TFireModel *model = GetModel(i))
            SetupOneModel(model);
}

void TFMScenario::SetOnModelObjectEdit(TModelObjectEditEvent Value)
{
    FOnModelObjectEdit = std::move(Value);
    SetupModelEvents(nullptr);
}

void TFMScenario::SetOnModelBeforeChange(IModelBeforeChange *Value)
{
    FOnModelBeforeChange = Value;
    SetupModelEvents(nullptr);
}

void TFMScenario::SetDoTreeViewFloorUpdate(TTreeViewFloorUpdate Value)
{
    FDoTreeViewFloorUpdate = std::move(Value);
    SetupModelEvents(nullptr);
}

void TFMScenario::SetDoTreeViewDrawTypeUpdate(TTreeViewDrawTypeUpdate Value)
{
    FDoTreeViewDrawTypeUpdate = std::move(Value);
    SetupModelEvents(nullptr);
}

void TFMScenario::DoFloorListChange()
{
    if (OnFloorListChange)
        OnFloorListChange();
}

// ---- modified flag ----------------------------------------------------------------------------

// ---- survey draft ----------------------------------------------------------------------------

bool TFMScenario::LoadDraftModel(const QString &AFileName)
{
    // The first load needs the factory and throws if none is set, whereas a file that cannot be
    // loaded only returns false. The new draft is stored only after it has loaded, so a failed
    // first load leaves no draft behind. Later loads reuse the open draft.
    if (!FDraftModel) {
        if (!ProjectDraftFactory())
            throw EQvError(QStringLiteral("Импорт чертежей обследования недоступен."));
        std::unique_ptr<IProjectDraft> draft = ProjectDraftFactory()();
        if (!draft || !draft->LoadFromFile(AFileName))
            return false;
        FDraftModel = std::move(draft);
    } else if (!FDraftModel->LoadFromFile(AFileName))
        return false;
    // Reached only after a successful load, including a reload into the same draft object.
    if (OnDraftModelChange)
        OnDraftModelChange(FDraftModel.get());
    return true;
}

void TFMScenario::CloseDraftModel()
{
    // With no draft open, the listener is not called at all.
    if (!FDraftModel)
        return;
    // The viewer lets go before the draft and its folder go.
    if (OnDraftModelChange)
        OnDraftModelChange(nullptr);
    FDraftModel.reset();
}

bool TFMScenario::NeedSave()
{
    // Asking also stores the answer: once a model or the attachments report a change, FNeedSave
    // stays true until SetNeedSave(false).
    if (!FNeedSave)
        for (int i = -1; i < Count() && !FNeedSave; ++i)
            if (TFireModel *model = GetModel(i))
                FNeedSave = model->NeedSave();
    if (!FNeedSave && FAttachList != nullptr && FAttachList->IsChanged())
        FNeedSave = true;
    return FNeedSave;
}

void TFMScenario::SetNeedSave(bool Value)
{
    FNeedSave = Value;
    if (Value)
        return;
    // The models' own flags have to be cleared too, or the next NeedSave() would read them and set
    // the project flag again. Setting true needs no such pass.
    for (int i = -1; i < Count(); ++i)
        if (TFireModel *model = GetModel(i))
            model->SetNeedSave(false);
}

// ---- propagation ------------------------------------------------------------------------------

void TFMScenario::SyncObjectChange(TFireModel *ASender, TChangeType AChangeType, TTDItemType AObjectType,
                                   TClonableObject *AObject)
{
    if (AObject == nullptr || ASender == nullptr || AObjectType == itNone || AObjectType == itModel)
        return;
    // Only the base spreads its changes, and only objects with an ID are passed on. A scenario's
    // change goes no further than itself, so a notification raised while a scenario is being
    // updated cannot loop back.
    if (ASender == FetchBaseModel()) {
        if (!AObject->HasID())
            return;
        for (int i = 1; i < Count(); ++i) {
            TFireModel *scenario = GetModel(i);
            switch (AChangeType) {
            case ct_Add:
                XQ_SyncObjectAdd(*scenario, ASender, AObjectType, AObject);
                break;
            case ct_Delete:
                XQ_SyncObjectDelete(*scenario, ASender, AObjectType, AObject);
                break;
            case ct_Change:
                XQ_SyncObjectChange(*scenario, ASender, AObjectType, AObject);
                break;
            }
        }
        return;
    }
    // For a model other than the base, a changed room or entry drops the valid state of that
    // model's doors.
    if ((AObjectType == it_XQRoom || AObjectType == it_ISMEntry) && !ASender->OvindraNil())
        ASender->Ovindra()->Doors.ClearValid();
}

void TFMScenario::SyncObjectChangeFact(const TClonableObjectList<> &AList)
{
    TFireModel *active = FetchActiveModel();
    if (active == nullptr || active->OvindraNil() || AList.isEmpty())
        return;
    // Undo and redo give back a mixed list; the inspectors in it have their names refreshed, then
    // the doors lose their valid state once for the whole list.
    for (TClonableObject *object : AList)
        if (auto *inspector = dynamic_cast<TXqInspector *>(object))
            active->Ovindra()->InspectorList().UpdateName(inspector);
    active->Ovindra()->Doors.ClearValid();
}

void TFMScenario::DoModelUpdate(TFireModel *ASender, bool ACancelUpdate, bool &Updated)
{
    TFireModel *base = FetchBaseModel();
    if (!ACancelUpdate) {
        // Both the base and the sender must be free to update. If one is not, the pending flags
        // stay set for a later call.
        Updated = (base == nullptr || base->CanUpdate()) && ASender->CanUpdate();
        if (!Updated)
            return;
        bool pending = ASender->IsNeedUpdate();
        TTDItemTypes kinds = ASender->ItemsUpdate();
        // Propagation may have left work waiting in a scenario although the base itself has none.
        // The first such scenario supplies the kinds for the tree update.
        if (!pending && ASender == base)
            for (int i = 1; i < Count(); ++i) {
                TFireModel *scenario = GetModel(i);
                if (scenario->IsNeedUpdate()) {
                    kinds = scenario->ItemsUpdate();
                    pending = true;
                    break;
                }
            }
        if (pending) {
            if (OnTreeViewUpdate)
                OnTreeViewUpdate(this, kinds);
            for (int i = 0; i < Count(); ++i) {
                TFireModel *model = GetModel(i);
                if (!model->OvindraNil())
                    model->Ovindra()->UpdateVariables();
            }
        }
        // One pass serves all variants, so all their flags are cleared, not just the sender's.
        // This has to precede the selection below, because DoModelObjectSelect only stores a
        // selection while its model still waits for an update.
        for (int i = 0; i < Count(); ++i)
            GetModel(i)->ClearUpdate();
        if (FSelectedItemType != itNone && FSelectedItemIndex >= 0)
            DoModelObjectSelect(FetchActiveModel(), FSelectedItemType, FSelectedItemIndex);
        return;
    }
    // On a cancelled update the base also drops what is waiting in its scenarios. Updated is left
    // as the caller passed it.
    if (ASender == base)
        for (int i = 1; i < Count(); ++i) {
            TFireModel *scenario = GetModel(i);
            if (scenario->IsNeedUpdate())
                scenario->ClearUpdate();
        }
}

void TFMScenario::DoModelObjectSelect(TFireModel *ASender, TTDItemType AObjectType, int AObjectIndex)
{
    if (ASender == nullptr)
        return;
    if (!ASender->IsNeedUpdate() && ASender->CanUpdate()) {
        if (OnTreeViewSelect)
            OnTreeViewSelect(ASender, AObjectType, AObjectIndex);
        return;
    }
    // The tree is not ready, so the selection is kept for DoModelUpdate to deliver. The fields are
    // written directly because StoreSelectedItemType would reset the index to -1.
    FSelectedItemType = AObjectType;
    FSelectedItemIndex = AObjectIndex;
}

// ---- undo -------------------------------------------------------------------------------------

void TFMScenario::DoUndo()
{
    UndoRedoStep(false);
}

void TFMScenario::DoRedo()
{
    UndoRedoStep(true);
}

void TFMScenario::UndoRedoStep(bool ARedo)
{
    // Any unfinished action is cancelled before the undo list is asked, even if there turns out to
    // be no step to take.
    if (TFireModel *active = FetchActiveModel())
        active->DoCancel(true);
    if (ARedo ? !FUndoRedo->CanRedo() : !FUndoRedo->CanUndo())
        return;
    const int index =
        ARedo ? FUndoRedo->GetLastActiveModelIndexForRedo() : FUndoRedo->GetLastActiveModelIndexForUndo();
    const int floor = ARedo ? FUndoRedo->GetLastActiveModelFloorIndexForRedo()
                            : FUndoRedo->GetLastActiveModelFloorIndexForUndo();
    // The recorded index may no longer exist: with three variants both 5 and -1 lead to the base,
    // 0.
    const int target = index >= 0 && index < Count() ? index : 0;
    TFireModel *base = FetchBaseModel();
    TFireModel *targetModel = GetModel(target);
    if (base == nullptr || targetModel == nullptr)
        return;
    TClonableObjectList<> objects;
    TUpdateBracket bracket(base);
    // The objects are collected before the step, since the model must be able to refuse the change
    // while nothing has moved. A refusal short-circuits the condition, and the step stays
    // available.
    if (ARedo)
        FUndoRedo->GetObjectsForRedo(objects);
    else
        FUndoRedo->GetObjectsForUndo(objects);
    if (targetModel->ModelBeforeChangeForList(objects) &&
        (ARedo ? FUndoRedo->DoRedo() : FUndoRedo->DoUndo())) {
        SetNeedSave(true);
        // The step itself may add or remove variants, so the index is checked again inside, and
        // the code below fetches the active model afresh instead of using targetModel.
        StoreActiveModelIndex(target);
        if (TFireModel *active = FetchActiveModel())
            active->SetActiveFloor(floor);
        SyncObjectChangeFact(objects);
        if (TFireModel *active = FetchActiveModel())
            active->UpdateBackgLocation();
    }
}

void TFMScenario::DoUndoAssignObject(int AModelIndex, TClonableObject *AObject)
{
    if (AObject == nullptr)
        return;
    TFireModel *model = AModelIndex >= 0 && AModelIndex < Count() ? GetModel(AModelIndex) : FetchBaseModel();
    if (model == nullptr || model->OvindraNil())
        return;
    // A restored variant (an undone scenario deletion) is a model item of the tree.
    const TTDItemType kind =
        dynamic_cast<TFireModel *>(AObject) != nullptr ? itModel : model->Ovindra()->GetItemType(AObject);
    // Sent as a change whatever the step was. If the model is the base, the restored object
    // reaches the scenarios this way; for itModel SyncObjectChange returns at once and only the
    // update below has an effect.
    SyncObjectChange(model, ct_Change, kind, AObject);
    model->Update(TTDItemTypes{kind});
}

// ---- index notifications ----------------------------------------------------------------------

void TFMScenario::DoFloorListNeedUpdate(void *Sender)
{
    // The floor list is shared by the variants, so each one is told; the loop starts at 0 and
    // leaves out the original model.
    for (int i = 0; i < Count(); ++i)
        if (TFireModel *model = GetModel(i))
            TModelCommands(*model).DoFloorNeedUpdate(Sender);
}

void TFMScenario::DoModelListNeedUpdate(void *Sender)
{
    if (OnModelListNeedUpdate)
        OnModelListNeedUpdate(Sender);
}

// Returns a reference to the stored factory, so a later SetProjectDraftFactory shows through it;
// it is empty until one is set.
const TProjectDraftFactory &CurrentProjectDraftFactory()
{
    return ProjectDraftFactory();
}
