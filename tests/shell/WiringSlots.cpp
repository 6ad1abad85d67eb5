#include "shell/WiringSlots.h"

#include "base/u_HostServices.h"
#include "base/u_InputMessages.h"
#include "base/u_UserPrompts.h"
#include "draft/u_DraftModel.h"
#include "draft/ui/u_DraftCommands.h"
#include "draft/ui/u_DraftPainter.h"
#include "fire/XqReport.h"
#include "fire/ui/u_ModelParamsHooks.h"
#include "fire/ui/u_ShowResult.h"
#include "fire/ui/u_XQ_Proc.h"
#include "flow/ui/u_YV_FlowUi.h"
#include "flow/ui/u_YV_NosilkiCalcForm.h"
#include "ism/ui/u_IsmCalculate.h"
#include "ism/ui/u_IsmOptions.h"
#include "project/u_AttachList.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ModelCommands.h"
#include "project/u_PlanHookSlots.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_AttachListForm.h"
#include "project/ui/u_BackImageEditForm.h"
#include "report/ui/ParagraphFormatForm.h"
#include "report/ui/ReportRtfEditor.h"
#include "report/ui/RtfEditor.h"
#include "report/ui/TabsForm.h"
#include "report/ui/fGeneralReport.h"
#include "risk/ui/uRiskEditorKit.h"
#include "shell/u_ActionBlinking.h"
#include "shell/u_FPSDict.h"
#include "shell/ui/DlgProps.h"
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_CalcCommands.h"
#include "shell/ui/u_DictViewer.h"
#include "shell/ui/u_EtagParam.h"
#include "shell/ui/u_FMOptions.h"
#include "shell/ui/u_FloorManager.h"
#include "shell/ui/u_Person.h"
#include "shell/ui/u_SystemError.h"
#include "shell/ui/u_UpdateCheck.h"

#include <cstdint>
#include <type_traits>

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
const char *const kOwnBox = "empty: the layer shows its own message box or question";
const char *const kOwnExec = "empty: the dialog runs modally itself";
const char *const kOwnFileDialog = "empty: the layer shows its own file dialog";
const char *const kOwnWindow = "empty: the layer opens its own window";

// A new member of a hook struct must be added to the list below: each struct holds only
// std::function members (and the one window pointer counted apart).
constexpr std::size_t kFn = sizeof(std::function<void()>);
static_assert(sizeof(TXqProcHooks) == 3 * kFn + sizeof(void *), "TXqProcHooks: list the new member");
static_assert(sizeof(TModelParamsUiHooks) == 1 * kFn, "TModelParamsUiHooks: list the new member");
static_assert(sizeof(TRiskUiHooks) == 3 * kFn, "TRiskUiHooks: list the new member");
static_assert(sizeof(TGeneralReportHooks) == 2 * kFn, "TGeneralReportHooks: list the new member");
static_assert(sizeof(TCustomRtfEditor::TDialogHooks) == 5 * kFn, "TDialogHooks: list the new member");
static_assert(sizeof(TDictUiHooks) == 4 * kFn, "TDictUiHooks: list the new member");
static_assert(sizeof(TPropsDialogHooks) == 2 * kFn, "TPropsDialogHooks: list the new member");
static_assert(sizeof(TUpdateCheck::THooks) == 1 * kFn, "TUpdateCheck::THooks: list the new member");
static_assert(sizeof(TAttachDialogHooks) == 4 * kFn, "TAttachDialogHooks: list the new member");
static_assert(sizeof(TOptionsUiHooks) == 1 * kFn, "TOptionsUiHooks: list the new member");
static_assert(sizeof(TIsmCalculateHooks) == 1 * kFn, "TIsmCalculateHooks: list the new member");
static_assert(sizeof(TDraftCommandHooks) == 1 * kFn, "TDraftCommandHooks: list the new member");

#define QV_MEMBER(expr)                                                                                      \
    []() -> auto &                                                                                           \
    {                                                                                                        \
        return expr;                                                                                         \
    }

// The host services' members, by their names in the struct.
std::vector<TWiringSlot> HostServiceSlots()
{
    std::vector<TWiringSlot> list;
    ForEachHostService(HostServices(), [&list](const char *AName, auto &AMember, const char *AEmptyReason) {
        using TMember = std::remove_reference_t<decltype(AMember)>;
        TMember *member = &AMember;
        auto ref = [member]() -> TMember & { return *member; };
        list.push_back(
            Slot(qPrintable(QStringLiteral("HostServices().") + QLatin1String(AName)), AEmptyReason, ref));
    });
    return list;
}

std::vector<TWiringSlot> BuildSlots()
{
    std::vector<TWiringSlot> list = HostServiceSlots();
    std::vector<TWiringSlot> hooks = {
        // Every message, question and modal run of the program.
        Slot("SetUserPrompts", nullptr, &CurrentUserPrompts, &SetUserPrompts),
        // Zone-model procedures.
        Slot("XqProcHooks().Box", kOwnBox, QV_MEMBER(XqProcHooks().Box)),
        Slot("XqProcHooks().SavePictureFileName", kOwnFileDialog,
             QV_MEMBER(XqProcHooks().SavePictureFileName)),
        Slot("XqProcHooks().ShowResult", kOwnWindow, QV_MEMBER(XqProcHooks().ShowResult)),
        Slot("XqProcHooks().Progress", "empty: the main window's own progress window is found",
             QV_MEMBER(XqProcHooks().Progress)),
        Slot("ModelParamsUiHooks().Memo", kOwnBox, QV_MEMBER(ModelParamsUiHooks().Memo)),
        // Assessment.
        Slot("RiskUiHooks().Message", kOwnBox, QV_MEMBER(RiskUiHooks().Message)),
        Slot("RiskUiHooks().Question", kOwnBox, QV_MEMBER(RiskUiHooks().Question)),
        Slot("RiskUiHooks().Run", kOwnExec, QV_MEMBER(RiskUiHooks().Run)),
        // Reports and the report text editor.
        Slot("GeneralReportHooks().Run", kOwnExec, QV_MEMBER(GeneralReportHooks().Run)),
        Slot("GeneralReportHooks().MakeBuilder", "empty: the program's own report builder",
             QV_MEMBER(GeneralReportHooks().MakeBuilder)),
        Slot("TCustomRtfEditor::DialogHooks().FileName", kOwnFileDialog,
             QV_MEMBER(TCustomRtfEditor::DialogHooks().FileName)),
        Slot("TCustomRtfEditor::DialogHooks().AskSave", kOwnBox,
             QV_MEMBER(TCustomRtfEditor::DialogHooks().AskSave)),
        Slot("TCustomRtfEditor::DialogHooks().PrintSetup", "empty: the print dialog",
             QV_MEMBER(TCustomRtfEditor::DialogHooks().PrintSetup)),
        Slot("TCustomRtfEditor::DialogHooks().OpenFileName", kOwnFileDialog,
             QV_MEMBER(TCustomRtfEditor::DialogHooks().OpenFileName)),
        Slot("TCustomRtfEditor::DialogHooks().Font", "empty: the font dialog",
             QV_MEMBER(TCustomRtfEditor::DialogHooks().Font)),
        Slot("TCustomRtfEditor::SetMessageSink", kOwnBox, &TCustomRtfEditor::CurrentMessageSink,
             &TCustomRtfEditor::SetMessageSink),
        Slot("TParagraphFormatForm::SetRunHook", kOwnExec, &TParagraphFormatForm::CurrentRunHook,
             &TParagraphFormatForm::SetRunHook),
        Slot("TTabsForm::SetRunHook", kOwnExec, &TTabsForm::CurrentRunHook, &TTabsForm::SetRunHook),
        Slot("TfrmReportRtfEditor::SetRunHook", kOwnExec, &TfrmReportRtfEditor::CurrentRunHook,
             &TfrmReportRtfEditor::SetRunHook),
        Slot("TReportRtfEditorList::SetRunHook", kOwnExec, &TReportRtfEditorList::CurrentRunHook,
             &TReportRtfEditorList::SetRunHook),
        // Dictionaries, property dialogs, updates.
        Slot("DictUiHooks().Confirm", kOwnBox, QV_MEMBER(DictUiHooks().Confirm)),
        Slot("DictUiHooks().Message", kOwnBox, QV_MEMBER(DictUiHooks().Message)),
        Slot("DictUiHooks().ChooseFile", kOwnFileDialog, QV_MEMBER(DictUiHooks().ChooseFile)),
        Slot("DictUiHooks().Run", kOwnExec, QV_MEMBER(DictUiHooks().Run)),
        Slot("PropsDialogHooks().Run", kOwnExec, QV_MEMBER(PropsDialogHooks().Run)),
        Slot("PropsDialogHooks().Message", kOwnBox, QV_MEMBER(PropsDialogHooks().Message)),
        Slot("TFMOptionsForm::RunHook()", kOwnExec, QV_MEMBER(TFMOptionsForm::RunHook())),
        Slot("TFloorManagerForm::RunHook()", kOwnExec, QV_MEMBER(TFloorManagerForm::RunHook())),
        Slot("TfrmPerson::ConfirmHook()", kOwnBox, QV_MEMBER(TfrmPerson::ConfirmHook())),
        Slot("TfrmEtagParam::RunHook()", kOwnExec, QV_MEMBER(TfrmEtagParam::RunHook())),
        Slot("TUpdateCheck::Hooks().Offer", kOwnBox, QV_MEMBER(TUpdateCheck::Hooks().Offer)),
        // Project: attachments, pictures, models.
        Slot("AttachDialogHooks().Message", kOwnBox, QV_MEMBER(AttachDialogHooks().Message)),
        Slot("AttachDialogHooks().Confirm", kOwnBox, QV_MEMBER(AttachDialogHooks().Confirm)),
        Slot("AttachDialogHooks().ChooseFiles", kOwnFileDialog, QV_MEMBER(AttachDialogHooks().ChooseFiles)),
        Slot("AttachDialogHooks().RunItemForm", kOwnExec, QV_MEMBER(AttachDialogHooks().RunItemForm)),
        Slot("TBackImageEditForm::SetRunProc", kOwnExec, &TBackImageEditForm::CurrentRunProc,
             &TBackImageEditForm::SetRunProc),
        Slot("TModelCommands::OnSelectPictureFile",
             "empty: the shell asks for the picture itself and always passes its name",
             QV_MEMBER(TModelCommands::OnSelectPictureFile)),
        Once(Slot("SetProjectDraftFactory", nullptr, &CurrentProjectDraftFactory, &SetProjectDraftFactory)),
        // Individual flow and the evacuation network.
        Slot("OptionsUiHooks().Message", kOwnBox, QV_MEMBER(OptionsUiHooks().Message)),
        Slot("IsmCalculateHooks().Message", kOwnBox, QV_MEMBER(IsmCalculateHooks().Message)),
        Slot("FlowUi::SetHooks (message)", kOwnBox, &FlowUi::CurrentMessageHook,
             [](const FlowUi::TMessageHook &AHook) { FlowUi::SetHooks(AHook, FlowUi::CurrentAskHook()); }),
        Slot("FlowUi::SetHooks (question)", kOwnBox, &FlowUi::CurrentAskHook,
             [](const FlowUi::TAskHook &AHook) { FlowUi::SetHooks(FlowUi::CurrentMessageHook(), AHook); }),
        // Survey drafts.
        Slot("DraftCommandHooks().OpenFileName", kOwnFileDialog, QV_MEMBER(DraftCommandHooks().OpenFileName)),
        // The shell's own commands and the application.
        Slot("TActions_DataModule::SetShellDialogs", "empty: the module's own window dialogs",
             &TActions_DataModule::CurrentShellDialogs, &TActions_DataModule::SetShellDialogs),
        Slot("TActions_DataModule::SetScaleDialogOpener", kOwnExec,
             &TActions_DataModule::CurrentScaleDialogOpener, &TActions_DataModule::SetScaleDialogOpener),
        Once(Slot("TActionBlinking::IconForIndex", nullptr, QV_MEMBER(TActionBlinking::IconForIndex))),
        Slot("SetSystemErrorShower", "empty: the error box (the test main fills it)",
             &CurrentSystemErrorShower, &SetSystemErrorShower),
        Once(Slot("SetDroppedInputHook", nullptr, &CurrentDroppedInputHook, &SetDroppedInputHook)),
    };
    list.insert(list.end(), hooks.begin(), hooks.end());
    return list;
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
