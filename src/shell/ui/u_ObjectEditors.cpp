#include "shell/ui/u_ObjectEditors.h"

#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_RoomParams.h"

void RegisterObjectEditors(TProjectCommands &ACmds)
{
    // Fire plan: rooms and unions.
    ACmds.RegisterEditor(it_XQRoom, EditRoomParams);
    ACmds.RegisterEditor(it_XQUnion, EditRoomParams);

    // Fire plan: doors, windows and calculation points.

    // Individual-flow plan objects, persons and path segments.
    (void)ACmds;
}
