// The command each action of the table runs: one row per action, grouped as the action table
// (shell/u_ActionTable.cpp, captions, keys and pictures) is. A row names what the command needs
// before it runs and its work, a lambda so that it sits in the row and reaches the module's
// members; a command not in the program yet is marked NotYet. A new command is a row there and a
// row here.
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_SystemError.h"

#include "base/misc_Files.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_ScopeGuards.h"
#include "draft/ui/u_DraftCommands.h"
#include "fire/ui/u_XQ_Proc.h"
#include "flow/ui/u_YV_FlowProcs.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ModelCommands.h"
#include "project/u_PlanViewport.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/settings/u_Settings.h"
#include "shell/ui/u_YV_FlowCommands.h"
#include "shell/ui/u_about.h"

#include <QAction>
#include <QWidget>
#include <set>

// The table is built on the first call and the same vector is returned from then on. BindCommands
// keeps references to its elements inside the signal connections, so the rows must stay static and
// must not be moved or rebuilt. The row lambdas capture nothing: the module arrives as m, and the
// helpers below are static so that the rows can use them without a capture. The order of the rows
// has no effect on binding, since each action is found by its name.
const std::vector<TActions_DataModule::TCommandBinding> &TActions_DataModule::CommandBindings()
{
    using M = TActions_DataModule;
    using N = TNeeds;
    // The settings window on a page; accepted settings redraw the model, and the auto-save
    // timer follows its settings either way.
    static const auto openSettings = [](M &m, int page) { m.OpenProgramSettings(page); };
    // A change of the plan that ends with the whole plan drawn again.
    static const auto redrawn = [](M &m) { m.Model().Draw(true, false, true, false); };
    // Puts the selected items into the calculation or takes them out, depending on on.
    // ModelBeforeChangeForSelection has to agree first; when it returns false, neither the change
    // nor the redraw takes place.
    static const auto inCalc = [](M &m, bool on) {
        if (!m.Model().ModelBeforeChangeForSelection())
            return;
        if (on)
            m.Model().Ovindra()->InCalcEnableSelected();
        else
            m.Model().Ovindra()->InCalcDisableSelected();
        redrawn(m);
    };
    // The same switch for the whole active floor, whatever is selected. OvindraNil is tested
    // first, so the model is not asked to prepare for a change when there is no Ovindra object to
    // carry it out, and the call through Ovindra() below relies on that test.
    static const auto floorInCalc = [](M &m, bool on) {
        if (m.Model().OvindraNil() || !m.Model().ModelBeforeChange(it_XQFloor))
            return;
        m.Model().Ovindra()->SetInCalcFloor(m.Model().ActiveFloor(), on);
        redrawn(m);
    };
    // The flow commands work on the active model through its link.
    static const auto flow = [](M &m) { return FlowLinkOf(m.Model(), m.MainWindow, m.FScenario); };
    // The rows read best one per line, so the formatter leaves them alone.
    // clang-format off
    static const std::vector<TCommandBinding> rows{
        // "File"
        {"act_FileNew", N::FileCommands, [](M &m) { m.FProjectCmds->FileNew(); }},
        {"act_FileOpen", N::FileCommands, [](M &m) { m.FProjectCmds->FileOpen(); }},
        {"act_FileSave", N::FileCommands, [](M &m) { m.FProjectCmds->FileSave(); }},
        {"act_FileSave1", N::FileCommands, [](M &m) { m.FProjectCmds->FileSave(); }},
        {"act_FileSaveAs", N::FileCommands, [](M &m) { m.FProjectCmds->FileSaveAs(); }},
        {"act_FileQuit", N::Nothing, [](M &m) { if (m.MainWindow) m.MainWindow->close(); }},
        // "Edit"
        {"act_EditCancel", N::Model, [](M &m) { m.CancelTool(); }},
        {"act_EditCopy", N::ViewedModel, [](M &m) { TModelCommands(m.Model()).DoCopy(); }},
        {"act_EditCute", N::ViewedModel, [](M &m) { TModelCommands(m.Model()).DoCute(); }},
        {"act_EditPaste", N::ViewedModel, [](M &m) { m.EditPasteExecute(); }},
        {"act_EditUnDo", N::ProjectCommands, [](M &m) { m.UndoRedoExecute(false); }},
        {"act_EditReDo", N::ProjectCommands, [](M &m) { m.UndoRedoExecute(true); }},
        {"act_EditSelectAll", N::ViewedModel, [](M &m) { TModelCommands(m.Model()).DoSelectAll(); }},
        {"act_EditDelete", N::ViewedModel, [](M &m) { TModelCommands(m.Model()).DoDelete(m.FScenario->SelectedItemType()); }},
        {"act_EditProps", N::Model, [](M &m) { TModelCommands(m.Model()).DoEdit(m.FScenario->SelectedItemType()); }},
        // "View"
        {"act_ViewAll", N::Model, [](M &m) { m.CancelTool(); m.SetViewDrawType(dtAll); }},
        {"act_ViewOvindra", N::Model, [](M &m) { m.CancelTool(); m.SetViewDrawType(dtOvindra); }},
        {"act_ViewHollant", N::Model, [](M &m) { m.CancelTool(); m.SetViewDrawType(dtHollant); }},
        {"act_ViewScaleUp", N::Model, [](M &m) { m.ZoomExecute(TPlanViewport::ZoomInFactor); }},
        {"act_ViewScaleDown", N::Model, [](M &m) { m.ZoomExecute(TPlanViewport::ZoomOutFactor); }},
        {"act_ViewScaleOriginal", N::Model, [](M &m) { m.ZoomExecute(0); }},
        // "Shema"
        {"act_Shem_FloorAdd", N::Model, [](M &m) { m.CancelTool(); AddFloor(&m.Model(), m.FScenario); }},
        {"act_Shem_FloorDelete", N::Model, [](M &m) { m.CancelTool(); DeleteFloorInAllModels(-1, m.FScenario); }},
        {"act_Shem_FloorEdit", N::Model, [](M &m) { m.CancelTool(); ManageFloors(&m.Model(), m.FScenario); }},
        {"act_Shem_BackImageAdd", N::BaseModel, [](M &m) { m.ChangeBackImage(true); }},
        {"act_Shem_BackImageChange", N::BaseModel, [](M &m) { m.ChangeBackImage(false); }},
        {"act_Shem_BackImageDelete", N::Model, [](M &m) { m.CancelTool(); TModelCommands(m.Model()).DoBackImageDelete(); }},
        {"act_Shem_BackImageEdit", N::BaseModel, [](M &m) { m.CancelTool(); TModelCommands(m.Model()).DoBackImageEdit(); }},
        {"act_Shem_BackImageMove", N::BaseModel, [](M &m) { m.CancelTool(); TModelCommands(m.Model()).DoBackImageMove(); }},
        // Turning the picture is not offered: the command only asks for the base model.
        {"act_Shem_BackImageRotate", N::BaseModel, [](M &m) { m.CancelTool(); }},
        {"act_Shem_CloneToOriginalProject", N::ProjectCommands, [](M &m) { m.FProjectCmds->ApplyChangeToScenarios(1); }},
        {"act_Shem_CloneFromOriginalProject", N::ProjectCommands, [](M &m) { m.FProjectCmds->ApplyChangeToScenarios(0); }},
        // "Export"
        {"act_ExpActiveFloor", N::Model, [](M &m) { m.CancelTool(); SaveFloorImageAsBitmap(&m.Model(), false); }},
        {"act_ExpAllFloors", N::Model, [](M &m) { m.CancelTool(); SaveFloorImageAsBitmap(&m.Model(), true); }},
        // "Options"
        {"act_ProgramParams", N::Model, [](M &m) { openSettings(m, 0); }},
        {"act_OptionsOvindra", N::Model, [](M &m) { openSettings(m, int(m.CurrentView())); }},
        {"act_OptionsHollant", N::Model, [](M &) {}},
        // "Help"
        {"act_Help", N::Nothing, [](M &m) { m.HelpExecute(); }},
        {"act_Video", N::Nothing, [](M &m) { m.VideoExecute(); }},
        {"act_HelpAbout", N::Nothing, [](M &m) { TAboutBox::OpenModal(m.MainWindow); }},
        // "XQ_EditObjects"
        {"act_XQ_MoveObject", N::Model, [](M &m) { m.ResetTool(); m.Model().XQ_MoveObject(); }},
        {"act_XQ_AddRoomRect", N::Model, [](M &m) { m.ResetTool(); m.Model().XQ_AddRoomRect(); }},
        {"act_XQ_AddRoom", N::Model, [](M &m) { m.ResetTool(); m.Model().XQ_AddRoom(); }},
        {"act_XQ_AddDoorRect", N::Model, [](M &m) { m.ResetTool(); m.Model().XQ_AddDoorRect(); }},
        {"act_XQ_AddDoor", N::Model, [](M &m) { m.ResetTool(); m.Model().XQ_AddDoor(); }},
        {"act_XQ_AddWindowRect", N::Model, [](M &m) { m.ResetTool(); m.Model().XQ_AddWindowRect(); }},
        {"act_XQ_AddWindow", N::Model, [](M &m) { m.ResetTool(); m.Model().XQ_AddWindow(); }},
        {"act_XQ_AddCalcPoint", N::Model, [](M &m) { m.ResetTool(); m.Model().XQ_AddCalcPoint(); }},
        // "XQ_Operations"
        {"act_XQ_UnionRoom", N::ViewedModel, [](M &m) { TModelCommands(m.Model()).XQ_UnionRoom(); }},
        {"act_XQ_UnUnionRoom", N::ViewedModel, [](M &m) { TModelCommands(m.Model()).XQ_UnUnionRoom(); }},
        {"act_XQ_ReNumRooms", N::Model, [](M &m) { m.CancelTool(); RenumberRooms(&m.Model()); }},
        // "YV_EditObjects"
        {"act_YV_AddEntrance", N::Model, [](M &m) { m.ResetTool(); m.Model().YV_AddEntrance(); }},
        {"act_YV_AddNode", N::Model, [](M &m) { m.ResetTool(); m.Model().YV_AddNode(); }},
        {"act_YV_AddLine", N::Model, [](M &m) { m.ResetTool(); m.Model().YV_AddLine(); }},
        {"act_YV_AddExit", N::Model, [](M &m) { m.ResetTool(); m.Model().YV_AddExit(); }},
        // "YV_Operations"
        {"act_YV_GetAreasLength", N::Model, [](M &m) { m.CancelTool(); FlowGetAreasLength(flow(m)); }},
        {"act_YV_SetAreasWidth", N::Model, [](M &m) { m.CancelTool(); FlowSetAreasWidth(flow(m)); }},
        {"act_YV_SetNodesNumCreate", N::Model, [](M &m) { m.CancelTool(); FlowSetNodesNumCreate(flow(m)); }},
        {"act_YV_DelAllCalcPoints", N::Model, [](M &m) { m.CancelTool(); FlowDelAllCalcPoints(flow(m)); }},
        // "act_pmYV"
        {"act_pm_YV_InsertNode", N::Model, [](M &m) { FlowInsertNode(flow(m)); }},
        {"act_pm_YV_SelectLinkedElems", N::Model, [](M &m) { FlowSelectLinkedElems(flow(m)); }},
        {"act_pm_YV_RemoveDash", N::Model, [](M &m) { FlowRemoveDash(flow(m)); }},
        {"act_pm_YV_EditAllSelectedEnterNodes", N::Model, [](M &m) { FlowEditAllSelectedEnterNodes(m.Model(), m.MainWindow); }},
        // "Calculate"
        {"act_YV_EvacuationTime", N::Model, [](M &m) {
            // The tool is cancelled before the save, so a half-finished tool action is not pending
            // while the project is saved and calculated.
            m.CancelTool();
            // A false result from the auto-save abandons the calculation. Without project commands
            // there is nothing to save through, and the calculation goes ahead unsaved.
            if (m.FProjectCmds && !m.FProjectCmds->AutoSaveExecute(true))
                return;
            // The link is made here, after the save, from the model that is active at this moment.
            FlowEvacuationTime(flow(m));
            // OnTreeRepaint is an optional callback, so it is tested before the call. FProjectCmds
            // is tested again because the calculation also runs without it.
            if (m.FProjectCmds && m.FProjectCmds->OnTreeRepaint)
                m.FProjectCmds->OnTreeRepaint();
        }},
        {"act_XQ_DoCalcOFP", N::Model, [](M &m) { m.XqDoCalcOFPExecute(); }},
        {"act_YV_EvacuationTimeInvalid", N::Model, [](M &m) { m.CancelTool(); FlowStretcherTransportTime(flow(m)); }},
        {"act_XQ_CalcSettings", N::Model, [](M &m) {
            // This row asks only for N::Model, so RunCommand has not checked FProjectCmds. Without
            // it the command ends here and, unlike the N::ProjectCommands rows, does not call
            // NotAvailable.
            if (!m.FProjectCmds)
                return;
            m.CancelTool();
            // The selected item type decides which page of the options opens first.
            const int page = TProjectCommands::OptionsPageFor(m.FScenario->SelectedItemType());
            // The view is refreshed only when the options call returns true; otherwise it stays as
            // it was.
            if (EditFireModelOptions(&m.Model(), page)) {
                m.CancelTool();
                m.RefreshView();
            }
        }},
        {"acAttachments", N::ProjectCommands, [](M &m) { m.FProjectCmds->EditAttachments(); }},
        // "Scenario"
        {"act_FMS_AddScenario", N::ProjectCommands, [](M &m) { m.FProjectCmds->AddScenario(); }},
        {"act_FMS_DelScenario", N::ProjectCommands, [](M &m) { m.FProjectCmds->DeleteScenario(); }},
        {"act_FMS_MoveUpScenario", N::ProjectCommands, [](M &m) { m.FProjectCmds->MoveScenario(true); }},
        {"act_FMS_MoveDnScenario", N::ProjectCommands, [](M &m) { m.FProjectCmds->MoveScenario(false); }},
        // "Dictionary"
        {"acFPSDict", N::Nothing, [](M &m) { m.acFPSDictExecute(); }},
        {"acTmaxDict", N::Nothing, [](M &m) { m.acTmaxDictExecute(); }},
        // "DraftModel"
        {"act_DM_Open", N::Model, [](M &m) { DraftCmdOpen(*m.FScenario, m.MainWindow); }},
        {"act_DM_View", N::Model, [](M &m) { DraftCmdView(*m.FScenario, m.MainWindow); }},
        {"act_DM_Back", N::Model, [](M &m) { m.CancelTool(); DraftCmdBack(*m.FScenario); }},
        {"act_DM_ItemTrans", N::Model, [](M &m) { DraftCmdItemTrans(*m.FScenario, m.MainWindow); }},
        {"act_DM_ItemProp", N::Model, [](M &m) { DraftCmdItemProp(*m.FScenario); }},
        {"act_DM_Close", N::Model, [](M &m) { DraftCmdClose(*m.FScenario); }},
        // "Ism"
        {"acIsmAddPerson", N::Model, [](M &m) { m.IsmToolExecute("acIsmAddPerson", stAddPerson); }},
        {"acIsmAddPersonGroup", N::Model, [](M &m) { m.IsmToolExecute("acIsmAddPersonGroup", stAddPersonGroup); }},
        {"acIsmAddSafeArea", N::Model, [](M &m) { m.IsmToolExecute("acIsmAddSafeArea", stAddSafeArea); }},
        {"acIsmAddBuildingBorder", N::Model, [](M &m) { m.IsmToolExecute("acIsmAddBuildingBorder", stAddBuildingBorder); }},
        {"acIsmAddBuildingBorderRect", N::Model, [](M &m) { m.IsmToolExecute("acIsmAddBuildingBorderRect", stAddBuildingBorderRect); }},
        {"acIsmAddImpassableObstacle", N::Model, [](M &m) { m.IsmToolExecute("acIsmAddImpassableObstacle", stAddImpassableObstacle); }},
        {"acIsmAddImpassableObstacleRect", N::Model, [](M &m) { m.IsmToolExecute("acIsmAddImpassableObstacleRect", stAddImpassableObstacleRect); }},
        {"acIsmAddStairWay", N::Model, [](M &m) { m.IsmToolExecute("acIsmAddStairWay", stAddStair); }},
        {"acIsmAddRamp", N::Model, [](M &m) { m.IsmToolExecute("acIsmAddRamp", stAddRamp); }},
        {"acIsmAddEntryWay", N::Model, [](M &m) { m.IsmToolExecute("acIsmAddEntryWay", stAddEntry); }},
        {"acIsmAddEntryWayRect", N::Model, [](M &m) { m.IsmToolExecute("acIsmAddEntryWayRect", stAddEntryRect); }},
        {"acIsmAddInspector", N::Model, [](M &m) { m.IsmToolExecute("acIsmAddInspector", stAddInspector); }},
        {"acIsmAddSize", N::Model, [](M &m) { m.IsmToolExecute("acIsmAddSize", stAddSize); }},
        // "IsmCalc"
        {"acIsmCalculate", N::Model, [](M &m) { m.acIsmCalculateExecute(); }},
        // No category
        {"acXqCalcInThread", N::Model, [](M &m) { m.acXqCalcInThreadExecute(); }},
        {"acXqCalcInThreadAll", N::Model, [](M &m) { m.acXqCalcInThreadAllExecute(); }},
        {"acXqOpenResult", N::Model, [](M &m) { m.acXqOpenResultExecute(); }},
        {"acGeneralReport", N::Model, [](M &m) { m.acGeneralReportExecute(); }},
        {"acYvFromBaseDragOut", N::ProjectCommands, [](M &m) { m.FProjectCmds->CopyNetworkFromModel(); }},
        {"acYvFromOriginalDragOut", N::ProjectCommands, [](M &m) { m.FProjectCmds->CopyNetworkFromOriginal(); }},
        {"acInCalcEnable", N::Model, [](M &m) { inCalc(m, true); }},
        {"acInCalcDisable", N::Model, [](M &m) { inCalc(m, false); }},
        {"acFloorInCalcEnable", N::Model, [](M &m) { floorInCalc(m, true); }},
        {"acFloorInCalcDisable", N::Model, [](M &m) { floorInCalc(m, false); }},
        {"acChangeAreaDirection", N::Model, [](M &m) {
            // The null test has to stay on the left: it protects the call further down and keeps
            // ModelBeforeChange from being asked when there is nothing to turn. A refusal from
            // ModelBeforeChange leaves both the direction and the drawing unchanged.
            if (m.Model().Hollant() == nullptr || !m.Model().ModelBeforeChange(it_YVArea))
                return;
            m.Model().Hollant()->ChangeSelectedAreaDirection();
            redrawn(m);
        }},
        {"acDeleteElement", N::Model, [](M &m) { m.Model().DoCancel(false); m.Model().DeleteElement(); }},
        {"acXQRenumberCalcPoints", N::Model, [](M &m) {
            // N::Model promises an active model but not an Ovindra object in it, so the row checks
            // for that itself.
            if (m.Model().OvindraNil())
                return;
            {
                // The inner braces limit the bracket to the renumbering. Its destructor runs at
                // the closing brace, even when RenumberCalcPoints throws, so the redraw below
                // happens after the update has been closed. Removing the braces would put the
                // drawing inside the bracket.
                TUpdateBracket<TFireModel> bracket(m.Model());
                m.Model().Ovindra()->RenumberCalcPoints();
            }
            redrawn(m);
        }},
        {"act_XQ_DelAllCalcPoints", N::Model, [](M &m) { m.CancelTool(); DeleteAllCalcPoints(&m.Model()); }},
        {"act_XQ_FireSite", N::Model, [](M &m) { m.FireSiteExecute(); }},
        {"act_Shem_Scale", N::Model, [](M &m) { m.SetScaleExecute(); }},
        {"act_FindTree", N::Model, [](M &m) { m.FindTreeExecute(); }},
        {"act_OpenHomeDir", N::Nothing, [](M &) { OpenFolderInExplorer(GetHomeDir()); }},
        {"acCheckUpdate", N::Nothing, [](M &m) { m.CheckUpdate(false); }},
    };
    // clang-format on
    return rows;
}

// Takes the module as its parameter, as the row lambdas do, so a row can name this function
// directly as its work.
void TActions_DataModule::NotYet(TActions_DataModule &module)
{
    module.NotAvailable();
}

// Connects every row to RunCommand and checks the table against the actions on the way. The
// actions must already exist, because rows find them by name and the final check compares counts.
// Call it once per module: Qt does not merge lambda connections, so a second call would make each
// trigger run its command twice.
void TActions_DataModule::BindCommands()
{
    // Every action runs the command of its row: a row naming no action, a second row of one
    // action or an action left without a row is a slip in the tables.
    std::set<QAction *> bound;
    // The loop variable has to be a reference. The handler below captures command by reference and
    // uses it long after the loop has ended, which works because it refers to the element of the
    // static table and not to a local copy.
    for (const TCommandBinding &command : CommandBindings()) {
        QAction *a = Action(QLatin1String(command.Name));
        // The conditions are tested from left to right, so a missing action fails before it could
        // enter the set. A second row for an action fails because insert reports false for an
        // element already present. Two actions may still share one command, as act_FileSave and
        // act_FileSave1 do.
        QV_ASSERT(a != nullptr && command.Run != nullptr && bound.insert(a).second, "u_ActionBindings");
        // With this as the context object, Qt drops the connection when the module is destroyed,
        // so the handler cannot run on a dead module.
        connect(a, &QAction::triggered, this, [this, &command] { RunCommand(command); });
    }
    // The set holds one entry per row, all different. If a new action is added to the action table
    // without a row here, bound is one smaller than FActions and the check fails.
    QV_ASSERT(bound.size() == FActions.size(), "u_ActionBindings");
}

// Runs one command in three steps: the needs of the row are checked, the work is run with its
// exceptions caught, and the tool buttons are brought up to date. A need that is not met returns
// before the second step, so the work does not start and the buttons are not refreshed. The rows
// count on these checks and use the pointers covered by their need without testing them again.
void TActions_DataModule::RunCommand(const TCommandBinding &command)
{
    // Every need except Nothing includes an active model, the project and file commands among
    // them. This test therefore comes before the switch, and the cases below add only what goes
    // beyond it.
    if (command.Needs != TNeeds::Nothing && NoActiveModel())
        return;
    switch (command.Needs) {
    // Nothing more to check: Nothing asks for no condition, and the active model that Model asks
    // for was tested above.
    case TNeeds::Nothing:
    case TNeeds::Model:
        break;
    case TNeeds::BaseModel:
        // A false result ends the command before its work, so the rows for the background image
        // can go straight to the change.
        if (!CheckBaseModelActive())
            return;
        break;
    case TNeeds::ViewedModel:
        // The selection the command works on is the viewer's.
        if (!FScenario || !FScenario->ActiveModel() || !FScenario->ActiveModel()->Viewer())
            return NotAvailable();
        break;
    case TNeeds::ProjectCommands:
        // Rows with this need dereference FProjectCmds without a test of their own. Its absence is
        // answered through NotAvailable, whereas the file commands below simply return.
        if (!FProjectCmds)
            return NotAvailable();
        break;
    case TNeeds::FileCommands:
        if (!FProjectCmds)
            return;
        // The file commands get their tool cancelled here, so their rows do not do it. Rows with
        // other needs call CancelTool or ResetTool themselves where the command requires it; a new
        // row has to decide that for itself.
        CancelTool();
        break;
    }
    // The work is called from a signal handler, and Qt does not support exceptions passing through
    // its event loop. Everything a command throws is therefore caught here, whatever its type. The
    // checks above lie outside the try block.
    try {
        // The module passes itself as m. The command may change which model is active or leave
        // none, which is why NoActiveModel is asked again afterwards and the earlier answer is not
        // reused.
        command.Run(*this);
    } catch (...) {
        // Called inside the handler, where the exception is still the current one. It goes no
        // further, so the button update below also follows a failed command.
        ShowCurrentException(PromptParent());
    }
    // The tool buttons show the tool the command left in effect.
    if (!NoActiveModel())
        UpdateActions();
}

// Dereferences the scenario and its active model without a test, so both must exist. For the rows,
// that rests on the NoActiveModel check in RunCommand; rows marked Nothing skip the check and must
// not call this. The model is looked up on each call, so a command that switches the active model
// gets the new one from its next call. Avoid keeping the reference across such a switch.
TFireModel &TActions_DataModule::Model() const
{
    return *FScenario->ActiveModel();
}

// Ends the current tool and redraws the model, giving the rows that start a drawing tool a fresh
// plan to begin on. Those rows call it before the tool's own method; the other way round,
// CancelTool would end the tool just started.
void TActions_DataModule::ResetTool()
{
    // Cancelling comes first so that the redraw shows the plan without the old tool. The model is
    // looked up only afterwards and each pointer is tested, so unlike Model() this method also
    // works when no model is active; it then skips the drawing.
    CancelTool();
    if (!NoActiveModel() && FScenario && FScenario->ActiveModel())
        FScenario->ActiveModel()->Draw(true, true, true, false);
}
