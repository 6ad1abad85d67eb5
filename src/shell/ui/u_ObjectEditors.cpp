#include "shell/ui/u_ObjectEditors.h"

#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_CalcPointParams.h"
#include "shell/ui/u_DoorParams.h"
#include "shell/ui/u_RoomParams.h"
#include "shell/ui/u_WindowParams.h"

void RegisterObjectEditors(TProjectCommands &ACmds)
{
    // Fire plan: rooms and unions.
    ACmds.RegisterEditor(it_XQRoom, EditRoomParams);
    ACmds.RegisterEditor(it_XQUnion, EditRoomParams);

    // Fire plan: doors, windows and calculation points.
    ACmds.RegisterEditor(it_XQDoor,
                         [](TFireModel *AModel, TClonableObject *AObject, TSyncableObjectList *AList, int) {
                             return TObjectPropsForm<TGraphicDoor>::OpenModal<Tf_DoorParams>(
                                 AModel, dynamic_cast<TGraphicDoor *>(AObject), AList);
                         });
    ACmds.RegisterEditor(it_XQWindow,
                         [](TFireModel *AModel, TClonableObject *AObject, TSyncableObjectList *AList, int) {
                             return TObjectPropsForm<TGraphicDoor>::OpenModal<Tf_WindowParams>(
                                 AModel, dynamic_cast<TGraphicDoor *>(AObject), AList);
                         });
    ACmds.RegisterEditor(it_XQCalcPoint,
                         [](TFireModel *AModel, TClonableObject *AObject, TSyncableObjectList *AList, int) {
                             return TObjectPropsForm<TCalcPoint>::OpenModal<Tf_CalcPointParams>(
                                 AModel, dynamic_cast<TCalcPoint *>(AObject), AList);
                         });

    // Individual-flow plan objects, persons and path segments.
    (void)ACmds;
}
