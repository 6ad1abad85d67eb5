#include "shell/WiringSlots.h"

#include "base/u_InputMessages.h"
#include "base/u_ReportOpener.h"
#include "base/u_UserPrompts.h"
#include "draft/u_DraftModel.h"
#include "draft/ui/u_DraftCommands.h"
#include "draft/ui/u_DraftPainter.h"
#include "fire/XqReport.h"
#include "fire/ui/u_ModelParamsHooks.h"
#include "fire/ui/u_ShowResult.h"
#include "fire/ui/u_XQ_Proc.h"
#include "flow/ui/u_YV_NosilkiCalcForm.h"
#include "ism/ui/u_IsmCalculate.h"
#include "project/u_AttachList.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_PlanHookSlots.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_BackImageEditForm.h"
#include "report/ui/RtfEditor.h"
#include "report/ui/fGeneralReport.h"
#include "risk/ui/uRiskEditorKit.h"
#include "shell/u_ActionBlinking.h"
#include "shell/u_FPSDict.h"
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_CalcCommands.h"
#include "shell/ui/u_SystemError.h"
#include "shell/ui/u_UpdateCheck.h"

#include <cstdint>

namespace {

template <typename R, typename... A> std::string Identity(const std::function<R(A...)> &AFunction)
{
    if (!AFunction)
        return {};
    std::string id = AFunction.target_type().name();
    if (const auto *plain = AFunction.template target<R (*)(A...)>())
        id += "@" + std::to_string(reinterpret_cast<std::uintptr_t>(*plain));
    return id;
}

template <typename T> std::string Identity(T *APointer)
{
    return APointer ? "@" + std::to_string(reinterpret_cast<std::uintptr_t>(APointer)) : std::string();
}

template <typename T> bool Filled(const std::function<T> &AFunction)
{
    return bool(AFunction);
}

template <typename T> bool Filled(T *APointer)
{
    return APointer != nullptr;
}

// A slot read and written through a reference to it.
template <typename Ref> TWiringSlot Slot(const char *AName, const char *AEmptyReason, Ref ARef)
{
    TWiringSlot slot;
    slot.Name = QString::fromLatin1(AName);
    slot.EmptyReason = AEmptyReason;
    slot.IsSet = [ARef] { return Filled(ARef()); };
    slot.Identity = [ARef] { return Identity(ARef()); };
    slot.Save = [ARef] {
        auto copy = ARef();
        return std::function<void()>([ARef, copy] { ARef() = copy; });
    };
    return slot;
}

// A slot behind a static setter and its reader.
template <typename Get, typename Set>
TWiringSlot Slot(const char *AName, const char *AEmptyReason, Get AGet, Set ASet)
{
    TWiringSlot slot;
    slot.Name = QString::fromLatin1(AName);
    slot.EmptyReason = AEmptyReason;
    slot.IsSet = [AGet] { return Filled(AGet()); };
    slot.Identity = [AGet] { return Identity(AGet()); };
    slot.Save = [AGet, ASet] {
        auto copy = AGet();
        return std::function<void()>([ASet, copy] { ASet(copy); });
    };
    return slot;
}

TWiringSlot Once(TWiringSlot ASlot)
{
    ASlot.InstalledOnce = true;
    return ASlot;
}

// The reasons a slot stays empty in the running program.
const char *const kOwnExec = "empty: the dialog runs modally itself";
const char *const kOwnWindow = "empty: the layer opens its own window";
const char *const kDesktop = "empty: the desktop's program opens the file (through the report opener)";
const char *const kDefault = "empty: the layer's own default is the program's behaviour";

// A new member of a hook struct must be added to the list below: each struct holds only
// std::function members (and the one window pointer counted apart).
constexpr std::size_t kFn = sizeof(std::function<void()>);
static_assert(sizeof(TXqProcHooks) == 3 * kFn + sizeof(void *), "TXqProcHooks: list the new member");
static_assert(sizeof(TXqReportShellHooks) == 3 * kFn, "TXqReportShellHooks: list the new member");
static_assert(sizeof(TRiskUiHooks) == 3 * kFn, "TRiskUiHooks: list the new member");
static_assert(sizeof(TGeneralReportHooks) == 1 * kFn, "TGeneralReportHooks: list the new member");
static_assert(sizeof(TUpdateCheck::THooks) == 1 * kFn, "TUpdateCheck::THooks: list the new member");
static_assert(sizeof(TIsmCalculateHooks) == 1 * kFn, "TIsmCalculateHooks: list the new member");
static_assert(sizeof(TDraftCommandHooks) == 2 * kFn, "TDraftCommandHooks: list the new member");
static_assert(sizeof(TDraftPainterHooks) == 1 * kFn, "TDraftPainterHooks: list the new member");
static_assert(sizeof(TDraftMediaHooks) == 2 * kFn, "TDraftMediaHooks: list the new member");

#define QV_MEMBER(expr)                                                                                      \
    []() -> auto &                                                                                           \
    {                                                                                                        \
        return expr;                                                                                         \
    }

std::vector<TWiringSlot> BuildSlots()
{
    return {
        // Every message, question and modal run of the program.
        Slot("SetUserPrompts", nullptr, &CurrentUserPrompts, &SetUserPrompts),
        // Zone-model procedures.
        Slot("XqProcHooks().ModelOptions", nullptr, QV_MEMBER(XqProcHooks().ModelOptions)),
        Once(Slot("XqProcHooks().FloorManager", nullptr, QV_MEMBER(XqProcHooks().FloorManager))),
        Slot("XqProcHooks().ShowResult", kOwnWindow, QV_MEMBER(XqProcHooks().ShowResult)),
        Slot("XqProcHooks().Progress", "empty: the main window's own progress window is found",
             QV_MEMBER(XqProcHooks().Progress)),
        Slot("TmaxPicker()", nullptr, QV_MEMBER(TmaxPicker())),
        Slot("TXqReport::ShellHooks().NewFileName", "empty: a name in the private report folder",
             QV_MEMBER(TXqReport::ShellHooks().NewFileName)),
        Slot("TXqReport::ShellHooks().OpenDocument", kDesktop,
             QV_MEMBER(TXqReport::ShellHooks().OpenDocument)),
        Slot("TXqReport::ShellHooks().ShowMessage", "empty: raised as an error, which the shell shows",
             QV_MEMBER(TXqReport::ShellHooks().ShowMessage)),
        // Assessment.
        Slot("RiskUiHooks().PickDevices", nullptr, QV_MEMBER(RiskUiHooks().PickDevices)),
        Slot("RiskUiHooks().EditRtf", nullptr, QV_MEMBER(RiskUiHooks().EditRtf)),
        Slot("RiskUiHooks().ShowIsmReport", nullptr, QV_MEMBER(RiskUiHooks().ShowIsmReport)),
        // Reports and the report text editor.
        Slot("GeneralReportHooks().MakeBuilder", "empty: the program's own report builder",
             QV_MEMBER(GeneralReportHooks().MakeBuilder)),
        Slot("TCustomRtfEditor::SetLinkOpener", "empty: the desktop opens a safe link",
             &TCustomRtfEditor::CurrentLinkOpener, &TCustomRtfEditor::SetLinkOpener),
        Slot("ReportOpener()", nullptr, QV_MEMBER(ReportOpener())),
        // Dictionaries, property dialogs, updates.
        Slot("TFPSItem::SetDocumentOpener", "empty: the desktop's program opens the document",
             &TFPSItem::CurrentDocumentOpener, &TFPSItem::SetDocumentOpener),
        Slot("TUpdateCheck::Hooks().OpenFolder", "empty: the desktop opens the downloads folder",
             QV_MEMBER(TUpdateCheck::Hooks().OpenFolder)),
        // Project: attachments, pictures, models.
        Slot("TAttachList::SetOpenFileProc", "empty: the desktop's program opens the attachment",
             &TAttachList::CurrentOpenFileProc, &TAttachList::SetOpenFileProc),
        Slot("TBackImageEditForm::SetEditProc", "empty: the desktop's picture editor",
             &TBackImageEditForm::CurrentEditProc, &TBackImageEditForm::SetEditProc),
        Slot("TBackImageEditForm::SetOpenWithProc", "empty: the program the user chooses",
             &TBackImageEditForm::CurrentOpenWithProc, &TBackImageEditForm::SetOpenWithProc),
        Slot("TFireModel::SetDrawTimerFactory", "empty: a Qt timer delays the drawing",
             &CurrentDrawTimerFactory, &TFireModel::SetDrawTimerFactory),
        Once(Slot("TFireModel::SetScaleDialogHook", nullptr, &TFireModel::ScaleDialogHook,
                  &TFireModel::SetScaleDialogHook)),
        Slot("TFireModel::SetPlanMessageHook", nullptr, &CurrentPlanMessageHook,
             &TFireModel::SetPlanMessageHook),
        Slot("TFireModel::SetDestroyHook", nullptr, &CurrentModelDestroyHook, &TFireModel::SetDestroyHook),
        Once(Slot("SetProjectDraftFactory", nullptr, &CurrentProjectDraftFactory, &SetProjectDraftFactory)),
        // Individual flow and the evacuation network.
        Slot("IsmCalculateHooks().OpenReport", kDesktop, QV_MEMBER(IsmCalculateHooks().OpenReport)),
        Slot("IsmWindowOpener()", nullptr, QV_MEMBER(IsmWindowOpener())),
        Slot("TfrmNosilkiCalc::OnOpenReport", kDesktop, QV_MEMBER(TfrmNosilkiCalc::OnOpenReport)),
        // Survey drafts.
        Slot("DraftCommandHooks().ShowViewer", kOwnWindow, QV_MEMBER(DraftCommandHooks().ShowViewer)),
        Slot("DraftCommandHooks().ShowItemProps", kOwnWindow, QV_MEMBER(DraftCommandHooks().ShowItemProps)),
        Slot("DraftPainterHooks().ExeDir", "empty: the program's own folder",
             QV_MEMBER(DraftPainterHooks().ExeDir)),
        Slot("DraftMediaHooks().Start", nullptr, QV_MEMBER(DraftMediaHooks().Start)),
        Slot("DraftMediaHooks().Close", nullptr, QV_MEMBER(DraftMediaHooks().Close)),
        // The shell's own commands and the application.
        Slot("TActions_DataModule::SetShellDialogs", "empty: the module's own window dialogs",
             &TActions_DataModule::CurrentShellDialogs, &TActions_DataModule::SetShellDialogs),
        Slot("TActions_DataModule::SetUrlOpener", "empty: the desktop opens the address",
             &TActions_DataModule::CurrentUrlOpener, &TActions_DataModule::SetUrlOpener),
        Slot("TActions_DataModule::SetScaleDialogOpener", kOwnExec,
             &TActions_DataModule::CurrentScaleDialogOpener, &TActions_DataModule::SetScaleDialogOpener),
        Once(Slot("TActionBlinking::IconForIndex", nullptr, QV_MEMBER(TActionBlinking::IconForIndex))),
        Slot("SetSystemErrorShower", "empty: the error box (the test main fills it)",
             &CurrentSystemErrorShower, &SetSystemErrorShower),
        Once(Slot("SetDroppedInputHook", nullptr, &CurrentDroppedInputHook, &SetDroppedInputHook)),
    };
}

#undef QV_MEMBER

} // namespace

const std::vector<TWiringSlot> &WiringSlots()
{
    static const std::vector<TWiringSlot> list = BuildSlots();
    return list;
}

TWiringState WiringState()
{
    TWiringState state;
    for (const TWiringSlot &slot : WiringSlots())
        state[slot.Name] = slot.Identity();
    return state;
}

QStringList ChangedWiringSlots(const TWiringState &ABefore, const TWiringState &AAfter)
{
    QStringList changed;
    for (const TWiringSlot &slot : WiringSlots()) {
        const auto before = ABefore.find(slot.Name);
        const auto after = AAfter.find(slot.Name);
        const std::string was = before != ABefore.end() ? before->second : std::string();
        const std::string is = after != AAfter.end() ? after->second : std::string();
        if (was == is || (slot.InstalledOnce && was.empty()))
            continue;
        changed << slot.Name;
    }
    return changed;
}

TWiringRestore::TWiringRestore()
{
    for (const TWiringSlot &slot : WiringSlots())
        FRestorers[slot.Name] = slot.Save();
}

TWiringRestore::~TWiringRestore()
{
    for (const auto &[name, restore] : FRestorers)
        restore();
}

void TWiringRestore::Restore(const QStringList &ANames)
{
    for (const QString &name : ANames)
        if (const auto it = FRestorers.find(name); it != FRestorers.end())
            it->second();
    FRestorers.clear();
}
