#include "shell/ui/u_ObjectEditors.h"

#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_YV_NodeParam.h"

#include "plan/u_YV_Hollant.h"
#include "project/u_UnionModel.h"

#include <QApplication>

void RegisterObjectEditors(TProjectCommands &ACmds)
{
    // Fire plan: rooms and unions.

    // Fire plan: doors, windows and calculation points.

    // Individual-flow plan objects, persons and path segments.
    (void)ACmds;

    // Network nodes.
    const auto editNode = [](TFireModel *ASender, TClonableObject *, TSyncableObjectList *, int AIndex) {
        if (ASender == nullptr || ASender->HollantNil())
            return false;
        TFuzel form(QApplication::activeWindow());
        return form.par_uz(ASender->Hollant(), AIndex);
    };
    for (TTDItemType kind : {it_YVNode, it_YVEnter, it_YVExit})
        ACmds.RegisterEditor(kind, editNode);
}
