#include "shell/ui/u_ObjectEditors.h"

#include "shell/u_ProjectCommands.h"

void RegisterObjectEditors(TProjectCommands &ACmds)
{
    // Fire plan: rooms and unions.

    // Fire plan: doors, windows and calculation points.

    // Individual-flow plan objects, persons and path segments.
    (void)ACmds;
}
