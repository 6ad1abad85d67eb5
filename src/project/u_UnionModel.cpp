/*
 * Ties a floor plan (FOvindra) and an evacuation network (FHollant) into one model variant, and
 * serves the list of variants and their common options. Both sub-models report changes, edits and
 * selections through callbacks set in New; TFireModel adds IDs, asks the before-change question
 * and passes the event to its own handlers. Kinds of changed objects collect in nested update
 * levels and reach OnModelUpdate when the outermost level closes. Draw requests gather as flags in
 * FDrawTag until an immediate call or the timer carries them out on the viewer's painters. The
 * viewer, its selection and its painters come from outside, so they must be attached again
 * whenever the sub-models are rebuilt.
 */
#include "project/u_UnionModel.h"
#include "project/u_FireModel_Scenario.h"

#include "base/FloatUtils.h"
#include "base/u_BaseObjects.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_GlobalState.h"
#include "base/u_HostServices.h"
#include "base/u_ScopeGuards.h"
#include "base/u_YV_DrawingSets.h"
#include "flow/u_YV_PipeLineErrorChecker.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"

#include <QTimer>

#include <limits>
#include <typeinfo>

namespace {

// The deferred draw on the Qt event loop of the GUI thread.
class TQtDrawTimer final : public IDrawTimer {
public:
    TQtDrawTimer()
    {
        // A QTimer repeats by default, so ticks keep coming every 10 ms until SetEnabled(false).
        // DoDrawTimer relies on this: a tick that may not draw yet is simply followed by another.
        FTimer.setInterval(10);
        // The lambda captures this without a receiver object. The connection ends with its sender
        // FTimer, which is a member, so it cannot outlive the captured pointer.
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (FHandler)
                FHandler();
        });
    }

    bool Enabled() const override { return FTimer.isActive(); }
    void SetEnabled(bool AValue) override
    {
        // Starting an active QTimer begins its interval again. Without this return, requests
        // arriving faster than every 10 ms would keep pushing the draw back.
        if (AValue == FTimer.isActive())
            return;
        if (AValue)
            FTimer.start();
        else
            FTimer.stop();
    }
    void SetOnTimer(std::function<void()> AHandler) override { FHandler = std::move(AHandler); }

private:
    QTimer FTimer;
    std::function<void()> FHandler;
};

std::unique_ptr<IDrawTimer> MakeDrawTimer()
{
    return std::make_unique<TQtDrawTimer>();
}

// Kinds whose new objects in the base model get an ID, so that scenarios can follow them.
bool IsIdOnAddKind(TTDItemType AType)
{
    switch (AType) {
    case it_XQRoom:
    case it_XQDoor:
    case it_XQWindow:
    case it_XQUnion:
    case it_ISMBorder:
    case it_ISMSafe:
    case it_ISMImpass:
    case it_ISMStair:
    case it_ISMRamp:
    case it_ISMEntry:
    case it_ISMSize:
    case it_ISMGroup:
        return true;
    default:
        // An object of another kind is not put into the mapping by ObjectChanged when it is added.
        return false;
    }
}

constexpr quint32 clWhite32 = 0xFFFFFFFFu;
// Follows the three time values in the area hint. The text tells the user that the figure holds
// only if no parameters were changed after the calculation.
const QString MinSuffix = QStringLiteral(" мин. (Актуально, если не менялись параметры после рассчета)");

} // namespace

// ---------------------------------------------------------------------------------------------
// TFireModel: life cycle

TFireModel::TFireModel(const QString &ATempDir, TBackImageList *ABackImages, TFloorList *AFloorList)
    : FScenarioMapping(std::make_unique<TScenarioMapping>(this)), FFloorList(AFloorList),
      fModelTempDir(ATempDir), FTempDir(ATempDir), FBackImages(ABackImages)
{
    // FScenarioMapping already exists here, which New needs: it clears the mapping and hands it to
    // the plan.
    SetDrawTimer(MakeDrawTimer());
    New();
}

TFireModel::~TFireModel()
{
    // Listeners are told first, while the sub-models and the mapping still exist.
    if (HostServices().ModelDestroyed)
        HostServices().ModelDestroyed(this);
    SetTimerEnabled(false);
    // Takes this model's hooks off the viewer's selection. They capture this and would otherwise
    // be called on a destroyed model.
    SetSelection(nullptr);
    Clear();
    FOvindra.reset();
    FHollant.reset();
}

// Replaces the timer that carries out delayed draws; the model owns it. A null timer is allowed,
// and Draw then carries out delayed requests at once.
void TFireModel::SetDrawTimer(std::unique_ptr<IDrawTimer> ATimer)
{
    if (FDrawTimer)
        FDrawTimer->SetEnabled(false);
    FDrawTimer = std::move(ATimer);
    // Requests queued for the old timer are dropped with it, since the new one starts disabled and
    // the flags alone would not cause a draw.
    FDrawTag = 0;
    if (FDrawTimer) {
        FDrawTimer->SetEnabled(false);
        FDrawTimer->SetOnTimer([this] { DoDrawTimer(); });
    }
}

// Brings the model to an empty project with one floor and fresh sub-models. The callbacks are
// bound to the new objects here, so a callback added to the plan or the network must be set in
// this method to survive a rebuild.
void TFireModel::New()
{
    Clear();
    FOvindra.reset();
    FHollant.reset();

    FOvindra = std::make_unique<TGraphicXQ>(FFloorList, FScenarioMapping.get());
    FOvindra->NewObject()->SetOnCommitObject([this](std::unique_ptr<TXqGraphicObject> &AObject, int ACount,
                                                    bool &Valid) { DoCommitObject(AObject, ACount, Valid); });
    FOvindra->OnObjectChange = [this](TChangeType AChangeType, TTDItemType AObjectType,
                                      TClonableObject *AObject) {
        ObjectChanged(AChangeType, AObjectType, AObject);
    };
    FOvindra->OnBeginUpdate = [this] { BeginUpdate(); };
    FOvindra->OnEndUpdate = [this] { EndUpdate(); };
    FOvindra->OnObjectSelect = [this](TTDItemType AObjectType, int AObjectIndex) {
        ObjectSelected(AObjectType, AObjectIndex);
    };
    FOvindra->OnObjectEdit = [this](TTDItemType AObjectType, TClonableObject *AObject,
                                    TSyncableObjectList *AObjectList, bool &AChanged) {
        XQ_ObjectEdit(AObjectType, AObject, AObjectList, AChanged);
    };
    FOvindra->SetFloorCount(1);
    FOvindra->OnNeedRedraw = [this](TGraphicXQ *) { DoNeedRedraw(); };
    FOvindra->AssignChangeableProc(this);
    FScenarioMapping->Clear();

    FHollant = std::make_unique<THollant>(&DrawingSets(), FFloorList);
    FHollant->AddEtag();
    FHollant->OnObjectChange = [this](TChangeType AChangeType, TTDItemType AObjectType,
                                      TClonableObject *AObject) {
        ObjectChanged(AChangeType, AObjectType, AObject);
    };
    FHollant->OnObjectEdit = [this](TTDItemType AObjectType, int AObjectIndex, bool &AChanged) {
        YV_ObjectEdit(AObjectType, AObjectIndex, AChanged);
    };
    FHollant->AssignChangeableProc(this);

    FFileName.clear();
    FDrawType = dtAll;
    // The viewer has not changed, but its selection and painters must be pointed at the sub-models
    // just created.
    SetViewer(FViewer);
    if (SetFloorComboBox)
        SetFloorComboBox();
    // Comes last, so that changes flagged by the setup above do not make an empty model look
    // modified.
    SetNeedSave(false);
}

void TFireModel::Clear()
{
    // The frames would keep pointing at the objects freed below.
    if (FSelection != nullptr)
        FSelection->UnSelectAll();
    if (FOvindra)
        FOvindra->Clear();
    if (FHollant)
        FHollant->Clear();
    // The mapping hands out pointers to objects of this model, so it must be emptied together with
    // them.
    FScenarioMapping->Clear();
}

std::unique_ptr<TClonableObject> TFireModel::CreateEmptyObject() const
{
    // The new model shares the background images and the floor list by pointer. Its own plan,
    // network and mapping are built by the constructor through New.
    return std::make_unique<TFireModel>(fModelTempDir, FBackImages, FFloorList);
}

std::unique_ptr<TFireModel> TFireModel::CloneExt() const
{
    auto result = std::make_unique<TFireModel>(fModelTempDir, FBackImages, FFloorList);
    result->AssignExt(this);
    return result;
}

// Takes over the handlers, the kind of variant, the plan and the common options. The network is
// not handled here; AssignEvac is the method that copies it.
void TFireModel::AssignExt(const TClonableObject *ASource)
{
    const auto *source = dynamic_cast<const TFireModel *>(ASource);
    QV_CHECK(source != nullptr);
    if (source == this)
        return;
    SetDoTreeViewFloorUpdate(source->FDoTreeViewFloorUpdate);
    SetDoTreeViewDrawTypeUpdate(source->FDoTreeViewDrawTypeUpdate);
    OnModelObjectChange = source->OnModelObjectChange;
    OnModelObjectSelect = source->OnModelObjectSelect;
    OnModelObjectEdit = source->OnModelObjectEdit;
    ModelType = source->ModelType;
    // The old entries refer to objects that AssignAll is about to replace. The mapping is filled
    // again from this model's own copies, so SelfObject does not lead into the source.
    FScenarioMapping->Clear();
    if (FOvindra && source->FOvindra) {
        FOvindra->AssignAll(source->FOvindra.get());
        FillMapping(false);
    }
    // Only the pointer is taken, so both variants then work with the same options object.
    StoreCommonOptions(source->FCommonOptions);
}

void TFireModel::AssignChangeableProc(const TClonableObject *ASrc)
{
    TClonableObject::AssignChangeableProc(ASrc);
    if (FOvindra)
        FOvindra->AssignChangeableProc(ASrc);
    if (FHollant)
        FHollant->AssignChangeableProc(ASrc);
}

// Copies only the evacuation part, chosen by the options of this model and not by those of the
// source: the whole network when it is in use, or the ISM part of the plan. With neither in use
// nothing is copied.
void TFireModel::AssignEvac(const TFireModel *ASource)
{
    if (ASource == nullptr || ASource == this)
        return;
    if (!HollantNil()) {
        if (ASource->FHollant)
            FHollant->Assign(ASource->FHollant.get());
    } else if (!IsmModelNil()) {
        if (ASource->FOvindra)
            FOvindra->AssignIsm(ASource->FOvindra.get());
    }
}

// ---------------------------------------------------------------------------------------------
// Names and kind

QString TFireModel::DefaultName() const
{
    switch (ModelType) {
    case mtOriginal:
        return QStringLiteral("Исходные данные");
    case mtBase:
        return QStringLiteral("Базовая модель");
    case mtScenario:
        // The number is taken from IndexOf() at each call and is not stored, so it follows the
        // scenario's current position.
        return QStringLiteral("Сценарий ") + QString::number(IndexOf());
    }
    return QString();
}

QString TFireModel::FullName() const
{
    QString result = GetName();
    const QString name1 = FName1.trimmed();
    // A blank FName1 leaves no dangling dash. The name "A" with FName1 " b " gives "A - b", and
    // with FName1 "  " just "A".
    if (!name1.isEmpty())
        result += QStringLiteral(" - ") + name1;
    return result;
}

bool TFireModel::HollantNil() const
{
    // Without options the network counts as present if it exists, while IsmModelNil then answers
    // that there is no ISM model. The two are therefore not plain opposites. FHollant can exist
    // while this returns true, so code that only needs the pointer tests the pointer itself.
    return FHollant == nullptr || (FCommonOptions != nullptr && FCommonOptions->YVModelType() != yvHollant);
}

bool TFireModel::IsmModelNil() const
{
    return OvindraNil() || FCommonOptions == nullptr || FCommonOptions->YVModelType() != yvISM;
}

// ---------------------------------------------------------------------------------------------
// Floors

int TFireModel::ActiveFloor() const
{
    // Returns -1 without a plan, a value that SetActiveFloor ignores.
    return FOvindra ? FOvindra->ActiveFloor() : -1;
}

void TFireModel::SetActiveFloor(int Value)
{
    if (Value < 0)
        return;
    // A tool's half-drawn object or open step belongs to the floor that is left.
    DoCancel(true);
    if (FOvindra)
        FOvindra->SetActiveFloor(Value);
    if (FHollant)
        FHollant->SetActiveFloor(Value);
    if (SetFloorComboBox)
        SetFloorComboBox();
    // Must come before the background is loaded, because this call sets FXqPainter.
    AttachPainters();
    if (FXqPainter && FViewer)
        FXqPainter->LoadBackgFromFile(FBackImages ? FBackImages->GetImageFileName(Value) : QString());
    Draw(true, false, true, false);
}

int TFireModel::FloorCount() const
{
    return FOvindra ? FOvindra->FloorCount() : 0;
}

QString TFireModel::FloorName(int Index) const
{
    if (!FOvindra || FFloorList == nullptr)
        return QString();
    return FFloorList->GetFloorName(Index);
}

// ---------------------------------------------------------------------------------------------
// Options, flags, selection

void TFireModel::StoreCommonOptions(TCommonFMOptions *Value)
{
    FCommonOptions = Value;
    if (FOvindra) {
        FOvindra->SetCommonXqOptions(Value ? Value->CommonXQOptions() : nullptr);
        // IsmModelNil reads FCommonOptions, set above, and answers true for null. Value can
        // therefore be dereferenced in the next line.
        if (!IsmModelNil())
            FOvindra->SetCommonIsmOptions(Value->CommonISMOptions());
    }
}

// A yes from a sub-model is kept in FNeedSave, so it lasts until SetNeedSave(false) even if the
// sub-model's own flag goes down earlier. An unused network is not asked.
bool TFireModel::NeedSave()
{
    if (!FNeedSave) {
        if (FOvindra && FOvindra->NeedSave())
            FNeedSave = true;
        else if (!HollantNil() && FHollant->NeedSave())
            FNeedSave = true;
    }
    return FNeedSave;
}

void TFireModel::SetNeedSave(bool Value)
{
    FNeedSave = Value;
    // Only clearing goes down to the sub-models. Setting the flag marks the variant alone, which
    // is enough for NeedSave to answer true.
    if (!Value) {
        if (FOvindra)
            FOvindra->SetNeedSave(false);
        if (!HollantNil())
            FHollant->SetNeedSave(false);
    }
}

void TFireModel::SetSelection(TCustomSelection *Value)
{
    // The viewer's selection outlives a variant: leave no hook behind that points here.
    if (FSelection != nullptr && FSelection != Value) {
        FSelection->OnCanChange = nullptr;
        FSelection->OnAfterChange = nullptr;
    }
    FSelection = Value;
    // The fire plan works on the same frames; the variant's hooks go on top of the plan's so
    // that the scenario rule and the before-change question come first.
    if (FOvindra)
        FOvindra->SetSelection(Value);
    if (Value != nullptr) {
        Value->OnCanChange = [this](TSelectionItem *Sender, TClonableObject *AObject,
                                    TSelectionChangeState AState,
                                    bool &AValid) { SelectionCanChange(Sender, AObject, AState, AValid); };
        Value->OnAfterChange = [this](TSelectionItem *Sender, TClonableObject *AObject,
                                      TSelectionChangeState AState, int ADX,
                                      int ADY) { SelectionAfterChange(Sender, AObject, AState, ADX, ADY); };
    }
}

void TFireModel::SelectionAfterChange(TSelectionItem *Sender, TClonableObject *AObject,
                                      TSelectionChangeState AState, int ADX, int ADY)
{
    // This model's hook stands in front of the plan's, so the plan learns of the finished change
    // only through this call.
    if (FOvindra)
        FOvindra->SelectionAfterChange(Sender, AObject, AState, ADX, ADY);
}

// ---------------------------------------------------------------------------------------------
// Objects by ID

TClonableObject *TFireModel::SelfObject(const TClonableObject *AObject) const
{
    // Finds this variant's counterpart of an object that may belong to another variant, by their
    // common ID. Null gives null.
    if (AObject == nullptr)
        return nullptr;
    TClonableObject *found = FScenarioMapping->GetObject(AObject->ID());
    // A missing counterpart fails the assertion too. The classes must be exactly equal, since
    // typeid compares the dynamic types and a derived class does not match.
    QV_ASSERT(found != nullptr && typeid(*found) == typeid(*AObject), "Type mismatch by SelfObject");
    return found;
}

TClonableObject *TFireModel::SelfObject(quint32 AID) const
{
    // ID 0 stands for no object. Unlike the overload above, an ID that is not found is no failure
    // here, and the caller must check the class of the result itself.
    if (AID == 0)
        return nullptr;
    return FScenarioMapping->GetObject(AID);
}

// Enters the plan's objects so that SelfObject can find them by ID. AssignExt calls it with false
// after copying a plan, ConvertToActualVersion with true for data of version 1 or older. A further
// list that scenarios must follow has to be added here as well.
void TFireModel::FillMapping(bool AIsNewID)
{
    if (!FOvindra)
        return;
    TScenarioMapping &m = *FScenarioMapping;
    TGraphicXQ &p = *FOvindra;
    m.Add(p.Rooms, AIsNewID);
    m.Add(p.RoomUnionList(), AIsNewID);
    m.Add(p.Doors, AIsNewID);
    m.Add(p.BuildingBorder(), AIsNewID);
    m.Add(p.SafeAreaList(), AIsNewID);
    m.Add(p.ImpassList(), AIsNewID);
    m.Add(p.StairList(), AIsNewID);
    m.Add(p.EntryList(), AIsNewID);
    m.Add(p.InspectorList(), AIsNewID);
    m.Add(p.PersonGroupList(), AIsNewID);
}

// Runs the steps lying between the two versions and returns true when something was converted.
// From 1 to 3 both steps run, from 1 to 2 only the mapping is filled, from 2 to 3 only the groups
// are converted, and from 3 on nothing happens.
bool TFireModel::ConvertToActualVersion(int AVersion, int AActualVersion)
{
    bool result = false;
    if (AVersion <= 1 && AActualVersion >= 2) {
        FillMapping(true);
        result = true;
    }
    if (AVersion >= 3 || AActualVersion <= 2)
        return result;
    // Both conversions run, whatever the first one answers.
    const bool network = !HollantNil() && FHollant->ConvertMMGroup();
    // Both answers are stored before they are joined, because a direct || would skip the persons
    // once the network had returned true.
    const bool persons = FOvindra && FOvindra->PersonList().ConvertMMGroup();
    return result || network || persons;
}

// ---------------------------------------------------------------------------------------------
// Before-change questions

bool TFireModel::ModelBeforeChange(TTDItemType AObjectType)
{
    // Without a listener every change is allowed. With one, the answer starts as yes and the
    // listener has to turn it down.
    if (FOnModelBeforeChange == nullptr)
        return true;
    bool canChange = true;
    FOnModelBeforeChange->ModelBeforeChange(this, AObjectType, canChange);
    return canChange;
}

bool TFireModel::ModelBeforeChangeForSelection()
{
    if (!FOvindra || FOnModelBeforeChange == nullptr || FSelection == nullptr)
        return true;
    // Asks for the selected objects in turn and stops at the first refusal, so the objects after
    // it are not asked about.
    for (int i = 0; i < FSelection->Count(); ++i)
        if (!ModelBeforeChange(FOvindra->GetItemType(FSelection->GetSelectedObject(i))))
            return false;
    return true;
}

bool TFireModel::ModelBeforeChangeForList(const TClonableObjectList<> &AList)
{
    if (FOnModelBeforeChange == nullptr)
        return true;
    for (TClonableObject *object : AList) {
        if (auto *model = dynamic_cast<TFireModel *>(object)) {
            bool canChange = true;
            // The question concerns the listed model and not this one, so that model is passed as
            // the sender.
            FOnModelBeforeChange->ModelBeforeChange(model, itModel, canChange);
            if (!canChange)
                return false;
        } else if (dynamic_cast<THollant *>(object) != nullptr) {
            // A network in the list stands for a change of it as a whole, and the question is put
            // once with the node kind.
            if (!ModelBeforeChange(it_YVNode))
                return false;
        } else if (FOvindra) {
            if (!ModelBeforeChange(FOvindra->GetItemType(object)))
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Update levels

void TFireModel::BeginUpdate()
{
    // The bottom entry is not a bracket of its own but gathers the kinds for OnModelUpdate. The
    // first BeginUpdate therefore leaves two entries, and one more comes with each nested call.
    if (FUpdateLevels.empty())
        FUpdateLevels.emplace_back();
    FUpdateLevels.emplace_back();
}

void TFireModel::EndUpdate()
{
    if (FUpdateLevels.size() > 1) {
        const TTDItemTypes inner = FUpdateLevels.back();
        FUpdateLevels.pop_back();
        // The kinds of the closed level move down and are not lost. With two entries, a room
        // change recorded in the upper one lands in the bottom one, and the Update below then
        // finds a single entry and notifies.
        FUpdateLevels.back() += inner;
    }
    Update(TTDItemTypes());
}

void TFireModel::Update(TTDItemTypes AUpdateTypes)
{
    if (FUpdateLevels.empty())
        FUpdateLevels.emplace_back();
    FUpdateLevels.back() += AUpdateTypes;
    // With more than one entry a bracket is open: the kinds are only collected, and the matching
    // EndUpdate calls bring them down.
    if (FUpdateLevels.size() != 1)
        return;
    if (TimerEnabled())
        Draw(true, true, false, true);
    // A listener that sets updated to false keeps the collected kinds in place, and the next
    // outermost Update offers them again.
    bool updated = true;
    if (OnModelUpdate)
        OnModelUpdate(this, false, updated);
    if (updated)
        ClearUpdate();
}

void TFireModel::CancelUpdate()
{
    if (FUpdateLevels.empty())
        return;
    bool updated = true;
    if (OnModelUpdate)
        OnModelUpdate(this, true, updated);
    // Drops the top level without merging it, so its kinds are forgotten, unlike in EndUpdate. The
    // second test for empty is needed because the listener may have changed the levels during the
    // call.
    if (updated && !FUpdateLevels.empty())
        FUpdateLevels.pop_back();
}

// ---------------------------------------------------------------------------------------------
// Notifications of the sub-models

void TFireModel::ObjectChanged(TChangeType AChangeType, TTDItemType AObjectType, TClonableObject *AObject)
{
    TUpdateBracket bracket(this);
    // Done before the handler is called, so that a listener to the addition already finds the
    // object in the mapping.
    if (ModelType == mtBase && AChangeType == ct_Add && IsIdOnAddKind(AObjectType) && AObject != nullptr)
        FScenarioMapping->Add(AObject, 0);
    if (OnModelObjectChange)
        OnModelObjectChange(this, AChangeType, AObjectType, AObject);
    Update(TTDItemTypes{AObjectType});
}

void TFireModel::ObjectSelected(TTDItemType AObjectType, int AObjectIndex)
{
    if (OnModelObjectSelect)
        OnModelObjectSelect(this, AObjectType, AObjectIndex);
}

void TFireModel::XQ_ObjectEdit(TTDItemType AObjectType, TClonableObject *AObject,
                               TSyncableObjectList *AObjectList, bool &AChanged)
{
    // Plan objects travel by pointer and the index is -1; YV_ObjectEdit does the reverse and
    // passes an index with null pointers.
    if (OnModelObjectEdit)
        OnModelObjectEdit(this, AObjectType, AObject, AObjectList, -1, AChanged);
    // The before-change question is asked only once the editor reports a change, so looking at an
    // object and closing the editor does not raise it. A refusal turns the result back to
    // unchanged.
    if (AChanged && !ModelBeforeChange(AObjectType))
        AChanged = false;
}

void TFireModel::YV_ObjectEdit(TTDItemType AObjectType, int AObjectIndex, bool &AChanged)
{
    if (OnModelObjectEdit)
        OnModelObjectEdit(this, AObjectType, nullptr, nullptr, AObjectIndex, AChanged);
    if (AChanged && !ModelBeforeChange(AObjectType))
        AChanged = false;
}

void TFireModel::DoCommitObject(std::unique_ptr<TXqGraphicObject> &AObject, int ACount, bool &Valid)
{
    TUpdateBracket bracket(this);
    if (FOvindra && ModelBeforeChange(FOvindra->GetItemType(AObject.get())))
        FOvindra->CommitNewObject(AObject, ACount, Valid);
    else
        Valid = false;
    // Runs for a refused object too, so the view shows the outcome either way.
    DrawNow();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TFireModel::SetTimerEnabled(bool AValue)
{
    if (FDrawTimer)
        FDrawTimer->SetEnabled(AValue);
}

// Draws now or queues the request. ADrawDelayed asks for the timer, ADrawAll for both sub-models
// in full, and AOnlyUpdate marks a request that needs no normal redraw. Without a viewer pending
// draws are stopped.
void TFireModel::Draw(bool ReRender, bool ADrawDelayed, bool ADrawAll, bool AOnlyUpdate)
{
    if (FViewer == nullptr) {
        SetTimerEnabled(false);
        return;
    }
    if (ADrawDelayed) {
        // An immediate request was held back earlier because updating was not allowed. Now that it
        // is, this call makes up for it instead of waiting for a tick.
        if ((FDrawTag & dtbImmediate) != 0 && CanUpdate())
            ADrawDelayed = false;
    } else {
        // The flag stays set when the draw has to be put off, which is how a later delayed request
        // knows that an immediate one is overdue.
        FDrawTag |= dtbImmediate;
        if (!CanUpdate())
            ADrawDelayed = true;
    }

    if (ADrawDelayed) {
        if (ADrawAll)
            FDrawTag |= dtbAll;
        if (!TimerEnabled())
            SetTimerEnabled(true);
        // Update-only and normal requests are flagged apart, because one normal request among
        // those waiting must win when they are drawn together.
        FDrawTag |= AOnlyUpdate ? dtbUpdateOnly : dtbNormal;
        // Without a timer nothing would ever draw the request: draw it now instead.
        if (FDrawTimer)
            return;
    }

    ADrawAll = ADrawAll || (FDrawTag & dtbAll) != 0;
    // A tick calls with AOnlyUpdate false. If only update-only requests were queued, dtbUpdateOnly
    // makes this true; if a normal one was queued as well, dtbNormal makes it false.
    const bool onlyUpdate = (AOnlyUpdate || (FDrawTag & dtbUpdateOnly) != 0) && (FDrawTag & dtbNormal) == 0;
    // Stopped before drawing, as this pass covers the queued requests. Their flags are cleared at
    // the end, after they have been used.
    SetTimerEnabled(false);

    if (ReRender) {
        FViewer->ClearBitmap(clWhite32);
        if (FHollant)
            FHollant->SetVisible(true);
        if (FOvindra)
            FOvindra->SetVisible(true);
        if (FDrawType == dtOvindra) {
            if (FHollant)
                FHollant->SetVisible(false);
        } else if (FDrawType == dtHollant) {
            // The plan stays visible while the scale is being set, and also when no network is in
            // use, since hiding it would leave nothing to see.
            if (FOvindra && FOvindra->State() != stSetScale && !HollantNil())
                FOvindra->SetVisible(false);
        }
    }

    // A painter that showed another variant until now holds that variant's picture, so a partial
    // draw would not do.
    if (AttachPainters())
        ADrawAll = true;
    DrawOvindra(ADrawAll, onlyUpdate);
    DrawHollant(ADrawAll, onlyUpdate);
    FDrawTag = 0;
}

void TFireModel::DrawOvindra(bool ADrawAll, bool AOnlyUpdate)
{
    if (!FOvindra || FXqPainter == nullptr)
        return;
    // A plan that is not visible is dimmed to 100 of 255 and not removed, so it remains as a
    // background for the network.
    if (FXqPainter->HasMainLayer())
        FXqPainter->SetMainLayerMasterAlpha(FOvindra->Visible() ? 255 : 100);
    if (ADrawAll || (FOvindra->Visible() && !AOnlyUpdate)) {
        FXqPainter->SetIsDrawIsm(!IsmModelNil());
        FXqPainter->Draw();
    }
}

void TFireModel::DrawHollant(bool ADrawAll, bool AOnlyUpdate)
{
    if (FViewer == nullptr)
        return;
    IYvPainter *painter = FViewer->YvPainter();
    if (painter == nullptr)
        return;
    if (HollantNil()) {
        // Layers drawn for a network would otherwise stay on screen after the kind of model was
        // changed.
        painter->ClearLayers();
        return;
    }
    if (ADrawAll)
        painter->SetDrawFloorIndex(-1);
    painter->PrepareYvScene();
    if (!painter->LayerVisible())
        painter->SetLayerVisible(true);
    if (FHollant->Visible()) {
        painter->BringLayerToFront();
        painter->SetLayerMasterAlpha(255);
    } else {
        painter->SetLayerMasterAlpha(100);
    }
    const QRect area = FViewer->ControlToBitmapViewportRect(50);
    const bool full = FDrawType != dtHollant || (AOnlyUpdate && painter->IsFull());
    painter->DrawYv(area, full);
    // Comes after the network is drawn, so Draw must call DrawOvindra before DrawHollant.
    if (FXqPainter)
        FXqPainter->UpdateRBLayer(true);
}

void TFireModel::DoDrawTimer()
{
    // While updating is not allowed the tick does nothing and the timer goes on, so the queued
    // draw happens on the first tick after the last block ends.
    if (TimerEnabled() && CanUpdate())
        Draw(true, false, false, false);
}

void TFireModel::SetDrawType(TDrawType ADrawType, bool NeedDraw)
{
    if (ADrawType == FDrawType)
        return;
    FDrawType = ADrawType;
    if (NeedDraw)
        Draw(false, true, false, true);
    if (FDoTreeViewDrawTypeUpdate)
        FDoTreeViewDrawTypeUpdate(ADrawType);
}

void TFireModel::SetViewer(IModelViewer *AViewer)
{
    // Queued requests were meant for the previous viewer and are dropped. Calling again with the
    // same viewer keeps them.
    if (AViewer != FViewer) {
        SetTimerEnabled(false);
        FDrawTag = 0;
    }
    FViewer = AViewer;
    if (AViewer == nullptr)
        FXqPainter = nullptr;
    SetSelection(AViewer ? AViewer->Selection() : nullptr);
    AttachPainters();
}

// Points the viewer's painters at this model's plan and network. Returns true when one of them
// served another object before, which makes Draw repaint everything.
bool TFireModel::AttachPainters()
{
    if (FViewer == nullptr)
        return false;
    bool changed = false;
    if (FOvindra) {
        FXqPainter = FViewer->XqPainter();
        if (FXqPainter != nullptr) {
            const bool other = FXqPainter->GraphicXq() != FOvindra.get();
            FXqPainter->SetGraphicXq(FOvindra.get());
            FXqPainter->SetGlobalState(&GlobalState());
            if (other || FXqPainter->Visible() != FOvindra->Visible())
                FXqPainter->SetVisible(FOvindra->Visible());
            changed = changed || other;
        }
    }
    if (FHollant) {
        IYvPainter *painter = FViewer->YvPainter();
        if (painter != nullptr) {
            const bool other = painter->Hollant() != FHollant.get();
            painter->SetHollant(FHollant.get());
            changed = changed || other;
        }
    }
    return changed;
}

void TFireModel::UpdateBackgLocation()
{
    if (FXqPainter)
        FXqPainter->UpdateBackgLocation();
}

// ---------------------------------------------------------------------------------------------
// Hints

QString TFireModel::GetYvHintText(TTDItemType AItemType, int AItemIndex)
{
    if (!FHollant)
        return QString();
    THollant &net = *FHollant;
    if (AItemType == it_YVArea || AItemType == it_YVCalcPoint) {
        QString result = net.GetAreaHintText(AItemIndex);
        // Without a positive Tob there are no calculated times to show, so the plain hint is
        // enough.
        if (!net.IsValidArea(AItemIndex) || net.Area[AItemIndex].Tob <= 0)
            return result;
        // The scheme is checked before BuildStruct and the calculations that follow it. With
        // errors the hint shows them in place of the times.
        const QString errors = TPipeLineErrorChecker::Check(net);
        if (!errors.isEmpty())
            return result + QStringLiteral("\r\nОшибка схемы: ") + errors;
        net.BuildStruct();
        // Taken only after BuildStruct, so the reference does not depend on what that call does to
        // the areas.
        const TArea &area = net.Area[AItemIndex];
        result += QStringLiteral("\r\nОбщее время от начала эвакуации: ") + FloatToStr(area.Tob) + MinSuffix;
        result += QStringLiteral("\r\nВремя скопления на этом участке: ") + FloatToStr(area.CongestionTime) +
                  MinSuffix;
        result += QStringLiteral("\r\nМаксимальное время скопления: ") +
                  FloatToStr(net.CalcMaxCongestionTime2(area.Top1, area.Top2)) + MinSuffix;
        const int exitNode = net.ExitNode(area.Top2);
        if (exitNode <= 0)
            result += QStringLiteral("\r\nВыход: нет");
        else
            result += QStringLiteral("\r\nВыход: ") + net.GetNodeNumString(exitNode);
        result += QStringLiteral("\r\nВходные узлы: ") + net.EnterNodesAsString(area.Top1);
        return result;
    }
    QString result = net.GetNodeHintText(AItemIndex);
    if (!net.IsValidNode(AItemIndex) || net.Node[AItemIndex]._type == 1)
        return result;
    const QString errors = TPipeLineErrorChecker::Check(net);
    // The limit of 1000 characters covers the heading together with the errors, so a badly broken
    // scheme does not produce an endless hint.
    if (!errors.isEmpty())
        return result + QStringLiteral("\r\n\r\n") +
               (QStringLiteral("Ошибка при подсчете количества людей: \r\n") + errors).left(1000);
    net.BuildStruct();
    return result + QStringLiteral("\r\nВсего проходит людей через узел: ") +
           QString::number(net.CalcPersonCount(AItemIndex));
}

// Network items are known by index and come without an object, while plan objects build their own
// text. A null object of another kind gives an empty hint.
QString TFireModel::GetHintText(TTDItemType AItemType, int AItemIndex, const TClonableObject *AItemObject)
{
    if (AItemType == itModel) {
        QString result = FullName() + QStringLiteral(" (id=") + QString::number(ID()) + QStringLiteral(")");
        if (!FDescription.isEmpty())
            result += QStringLiteral("\n\r") + FDescription;
        return result;
    }
    if (AItemObject == nullptr) {
        switch (AItemType) {
        case it_YVArea:
        case it_YVCalcPoint:
        case it_YVNode:
        case it_YVEnter:
        case it_YVExit:
            return GetYvHintText(AItemType, AItemIndex);
        default:
            return QString();
        }
    }
    if (const auto *object = dynamic_cast<const TXqGraphicObject *>(AItemObject))
        return object->GetHintText();
    return QString();
}

QString TFireModel::GetHintText(const QPoint &APos)
{
    if (FDrawType == dtOvindra && FOvindra)
        return FOvindra->GetHintText(APos, !IsmModelNil());
    if (FDrawType == dtHollant && !HollantNil()) {
        // The network tracks what lies under the mouse itself, so APos is used only for the plan.
        // A node is tried before an area and wins where both are hit.
        const int node = FHollant->MouseOnNode();
        if (node > 0)
            return GetHintText(it_YVNode, node, nullptr);
        const int area = FHollant->MouseOnArea();
        if (area > 0)
            return GetHintText(it_YVArea, area, nullptr);
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Scenario editing rule

bool TFireModel::CanChange(const TClonableObject *AObject) const
{
    // In a scenario, an object with an ID counts as taken from the base model and is locked; only
    // objects without one can be changed. Null is refused there too, while other variants accept
    // anything.
    if (ModelType != mtScenario)
        return true;
    if (AObject == nullptr)
        return false;
    return !AObject->HasID();
}

void TFireModel::SelectionCanChange(TSelectionItem *Sender, TClonableObject *AObject,
                                    TSelectionChangeState AState, bool &AValid)
{
    Q_UNUSED(Sender);
    if (!CanChange(AObject)) {
        AValid = false;
        return;
    }
    // The scCheck state does not put the before-change question. A refusal here also keeps the
    // plan from being asked below.
    if (AState != scCheck && AValid && FOvindra && !ModelBeforeChange(FOvindra->GetItemType(AObject)))
        AValid = false;
    if (AValid && FOvindra)
        FOvindra->SelectionCanChange(Sender, AObject, AState, AValid);
}

// ---------------------------------------------------------------------------------------------
// TModelList

TModelList::TModelList(bool AOwnsObjects) : TClonableObjectList<TFireModel>(AOwnsObjects) {}

TModelList::~TModelList() = default;

void TModelList::Clear()
{
    TClonableObjectList<TFireModel>::Clear();
    // Numbering starts afresh, so IDs used before may be given out again.
    FCurrentID = 0;
    FSetID.Clear();
}

quint32 TModelList::AddID(quint32 AID)
{
    // A requested ID is kept while it is free; 0 or a taken one is replaced by FCurrentID, which
    // lies above every ID given so far. After 5 has been added, another 5 becomes 6, while 2 stays
    // 2.
    const quint64 candidate = (AID == 0 || FSetID.Included(AID)) ? FCurrentID : AID;
    if (candidate > std::numeric_limits<quint32>::max())
        throw EQvError(QStringLiteral("Исчерпаны номера моделей проекта."));
    const auto id = static_cast<quint32>(candidate);
    FSetID.Include(id);
    if (id >= FCurrentID)
        FCurrentID = quint64(id) + 1;
    return id;
}

// ---------------------------------------------------------------------------------------------
// TCommonFMOptions

TCommonFMOptions::TCommonFMOptions()
    : FCommonXQOptions(std::make_unique<TCommonXQOptions>()),
      FCommonISMOptions(std::make_unique<TCommonISMOptions>())
{
}

TCommonFMOptions::~TCommonFMOptions() = default;

void TCommonFMOptions::Clear(bool AsDefault)
{
    // Returns to the kind for which HollantNil treats an existing network as in use.
    FYVModelType = yvHollant;
    FCommonXQOptions->Clear(AsDefault);
}

void TCommonFMOptions::Assign(const TModelOptions *ASource)
{
    const auto *source = dynamic_cast<const TCommonFMOptions *>(ASource);
    // Options of another class are ignored without an error, so the caller cannot tell from this
    // method that nothing was copied.
    if (source == nullptr || source == this)
        return;
    FYVModelType = source->FYVModelType;
    FCommonXQOptions->Assign(source->FCommonXQOptions.get());
}

bool TCommonFMOptions::SameAs(const TModelOptions *AOther) const
{
    if (!TModelOptions::SameAs(AOther))
        return false;
    const auto *other = dynamic_cast<const TCommonFMOptions *>(AOther);
    // The cast result is tested first because the base comparison is not relied on to prove that
    // the other options have this class.
    return other != nullptr && FYVModelType == other->FYVModelType &&
           FCommonXQOptions->SameAs(other->FCommonXQOptions.get());
}
