/*
 * Maps plan-object kinds to the functions that open their property dialogs. An editor receives the
 * model, the object, an optional list of selected objects and an index; it uses the object or the
 * index to find its target and returns false when the target is missing or of the wrong type.
 * Otherwise it returns the dialog's own result. The lambdas capture nothing, so they stay valid
 * after this function returns.
 */
#include "shell/ui/props/u_ObjectEditors.h"

#include "base/u_Floors.h"
#include "fire/ui/u_XQ_Proc.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqIsmClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_UnionModel.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/props/u_CalcPointParams.h"
#include "shell/ui/props/u_DoorParams.h"
#include "shell/ui/props/u_EntryParams.h"
#include "shell/ui/props/u_EtagParam.h"
#include "shell/ui/props/u_InspectorParams.h"
#include "shell/ui/props/u_Person.h"
#include "shell/ui/props/u_PersonGroup.h"
#include "shell/ui/props/u_RoomParams.h"
#include "shell/ui/props/u_SafeParams.h"
#include "shell/ui/props/u_SizeParams.h"
#include "shell/ui/props/u_StairWayParams.h"
#include "shell/ui/props/u_WindowParams.h"
#include "shell/ui/props/u_YV_AreaParam.h"
#include "shell/ui/props/u_YV_NodeParam.h"
#include "shell/ui/u_FloorManager.h"

#include <QApplication>
#include <QWidget>

void RegisterObjectEditors(TProjectCommands &ACmds)
{
    // Floors of the fire plan (the object) and of the network (its index).
    const TProjectCommands::TObjectEditor floor = [](TFireModel *ASender, TClonableObject *AObject,
                                                     TSyncableObjectList *, int AIndex) {
        // A null sender and a model without a floor list end the same way: false, with no dialog.
        TFloorList *floors = ASender != nullptr ? ASender->FloorList() : nullptr;
        if (floors == nullptr)
            return false;
        // A given object overrides the index passed in: for the third floor of the list, AIndex
        // becomes 2 whatever the caller sent. Network floors come without an object and keep the
        // caller's index.
        if (AObject != nullptr)
            AIndex = floors->IndexOf(AObject);
        return TfrmEtagParam::Edit(floors, AIndex);
    };
    ACmds.RegisterEditor(it_XQFloor, floor);
    ACmds.RegisterEditor(it_YVFloor, floor);
    // Fire plan: rooms and unions.
    ACmds.RegisterEditor(it_XQRoom, EditRoomParams);
    ACmds.RegisterEditor(it_XQUnion, EditRoomParams);

    // Fire plan: doors, windows and calculation points.
    ACmds.RegisterEditor(it_XQDoor,
                         [](TFireModel *AModel, TClonableObject *AObject, TSyncableObjectList *AList, int) {
                             // Doors, windows and calculation points pass AList on, so the form
                             // can work on several selected objects at once.
                             return TObjectPropsForm<TGraphicDoor>::OpenModal<Tf_DoorParams>(
                                 AModel, dynamic_cast<TGraphicDoor *>(AObject), AList);
                         });
    ACmds.RegisterEditor(it_XQWindow,
                         [](TFireModel *AModel, TClonableObject *AObject, TSyncableObjectList *AList, int) {
                             // Windows are TGraphicDoor objects as well; the registered kind, not
                             // the class, decides which form opens.
                             return TObjectPropsForm<TGraphicDoor>::OpenModal<Tf_WindowParams>(
                                 AModel, dynamic_cast<TGraphicDoor *>(AObject), AList);
                         });
    ACmds.RegisterEditor(it_XQCalcPoint,
                         [](TFireModel *AModel, TClonableObject *AObject, TSyncableObjectList *AList, int) {
                             return TObjectPropsForm<TCalcPoint>::OpenModal<Tf_CalcPointParams>(
                                 AModel, dynamic_cast<TCalcPoint *>(AObject), AList);
                         });

    // Individual-flow plan objects, persons and path segments.
    ACmds.RegisterEditor(
        it_ISMPerson, [](TFireModel *ASender, TClonableObject *AObject, TSyncableObjectList *AList, int) {
            // One kind covers two classes. The multi-person object is tried first and goes to its
            // own dialog, which edits a template person together with a count and a placement.
            if (auto *multy = dynamic_cast<TXqMultyPerson *>(AObject))
                return TfrmPerson::EditMultyPerson(ASender, multy);
            auto *person = dynamic_cast<TXqPerson *>(AObject);
            // The cast gives null for an object of another class, and the && then returns false
            // before a form is created.
            return person != nullptr &&
                   TObjectPropsForm<TXqPerson>::OpenModal<TfrmPerson>(ASender, person, AList);
        });
    // The smaller objects are always edited one at a time.
    ACmds.RegisterEditor(
        it_ISMSafe, [](TFireModel *ASender, TClonableObject *AObject, TSyncableObjectList *, int) {
            auto *safe = dynamic_cast<TSafeArea *>(AObject);
            // The null list keeps the form on this one object even when the caller passed a
            // selection in the unnamed parameter.
            return safe != nullptr &&
                   TObjectPropsForm<TSafeArea>::OpenModal<TfrmSafeParams>(ASender, safe, nullptr);
        });
    const TProjectCommands::TObjectEditor stair = [](TFireModel *ASender, TClonableObject *AObject,
                                                     TSyncableObjectList *, int) {
        auto *flight = dynamic_cast<TStairWay *>(AObject);
        // Stairs and ramps share this editor, because both are TStairWay objects.
        return flight != nullptr &&
               TObjectPropsForm<TStairWay>::OpenModal<TfrmStairWayParams>(ASender, flight, nullptr);
    };
    ACmds.RegisterEditor(it_ISMStair, stair);
    ACmds.RegisterEditor(it_ISMRamp, stair);
    ACmds.RegisterEditor(
        it_ISMEntry, [](TFireModel *ASender, TClonableObject *AObject, TSyncableObjectList *, int) {
            auto *entry = dynamic_cast<TEntryWay *>(AObject);
            return entry != nullptr &&
                   TObjectPropsForm<TEntryWay>::OpenModal<TfrmEntryParams>(ASender, entry, nullptr);
        });
    ACmds.RegisterEditor(
        it_ISMInspector, [](TFireModel *ASender, TClonableObject *AObject, TSyncableObjectList *, int) {
            auto *line = dynamic_cast<TXqInspector *>(AObject);
            return line != nullptr &&
                   TObjectPropsForm<TXqInspector>::OpenModal<TFrmInspectorParams>(ASender, line, nullptr);
        });
    ACmds.RegisterEditor(
        it_ISMSize, [](TFireModel *ASender, TClonableObject *AObject, TSyncableObjectList *, int) {
            auto *size = dynamic_cast<TXqSize *>(AObject);
            return size != nullptr &&
                   TObjectPropsForm<TXqSize>::OpenModal<TfrmSizeParams>(ASender, size, nullptr);
        });
    ACmds.RegisterEditor(it_ISMGroup,
                         [](TFireModel *ASender, TClonableObject *AObject, TSyncableObjectList *, int) {
                             auto *group = dynamic_cast<TXQPersonGroup *>(AObject);
                             // The group form works on the plan rather than on the model, so a
                             // model without a plan gives false.
                             return group != nullptr && ASender->Ovindra() != nullptr &&
                                    TPersonGroupForm::EditGroup(ASender->Ovindra(), group);
                         });
    ACmds.RegisterEditor(it_YVArea,
                         [](TFireModel *ASender, TClonableObject *, TSyncableObjectList *, int AIndex) {
                             // Areas are found by index and the object argument is ignored. The
                             // index is checked against the network before the popup is built, so
                             // a stale one ends in false.
                             THollant *network = ASender->Hollant();
                             if (network == nullptr || !network->IsValidArea(AIndex))
                                 return false;
                             // The plan viewer owns the popup while it is open; it is freed right after.
                             TFpar popup(dynamic_cast<QWidget *>(ASender->Viewer()));
                             // The popup lives on the stack and par runs before it goes out of
                             // scope. If the viewer is not a QWidget, the cast hands the popup a
                             // null parent.
                             return popup.par(network, AIndex, ASender->ModelType);
                         });

    // Network nodes.
    const auto editNode = [](TFireModel *ASender, TClonableObject *, TSyncableObjectList *, int AIndex) {
        // HollantNil is asked before Hollant is used, so a model without a network returns false
        // with no form shown.
        if (ASender == nullptr || ASender->HollantNil())
            return false;
        TFuzel form(QApplication::activeWindow());
        return form.par_uz(ASender->Hollant(), AIndex);
    };
    // Inner nodes, entrances and exits share one editor, which finds the node by its index alone.
    for (TTDItemType kind : {it_YVNode, it_YVEnter, it_YVExit})
        ACmds.RegisterEditor(kind, editNode);
}
