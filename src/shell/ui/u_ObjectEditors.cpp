#include "shell/ui/u_ObjectEditors.h"

#include "plan/u_GraphicXQ.h"
#include "plan/u_XqIsmClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_UnionModel.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_PersonGroup.h"
#include "shell/ui/u_YV_AreaParam.h"

#include <QWidget>

void RegisterObjectEditors(TProjectCommands &ACmds)
{
    // Fire plan: rooms and unions.

    // Fire plan: doors, windows and calculation points.

    // Individual-flow plan objects, persons and path segments.
    ACmds.RegisterEditor(it_ISMGroup,
                         [](TFireModel *ASender, TClonableObject *AObject, TSyncableObjectList *, int) {
                             auto *group = dynamic_cast<TXQPersonGroup *>(AObject);
                             return group != nullptr && ASender->Ovindra() != nullptr &&
                                    TPersonGroupForm::EditGroup(ASender->Ovindra(), group);
                         });
    ACmds.RegisterEditor(it_YVArea,
                         [](TFireModel *ASender, TClonableObject *, TSyncableObjectList *, int AIndex) {
                             THollant *network = ASender->Hollant();
                             if (network == nullptr || !network->IsValidArea(AIndex))
                                 return false;
                             // The plan viewer owns the popup while it is open; it is freed right after.
                             TFpar popup(dynamic_cast<QWidget *>(ASender->Viewer()));
                             return popup.par(network, AIndex, ASender->ModelType);
                         });
}
