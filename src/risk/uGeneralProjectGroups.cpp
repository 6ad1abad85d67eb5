// Group editing of the assessment: names of new groups and the deletion of a group with every
// reference to it.
#include "base/u_Errors.h"
#include "risk/uGeneralProject.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"

QString TGeneralProject::NewGroupName() const
{
    int number = FGroupList->Count() + 1;
    QString name;
    for (;; ++number) {
        name = QStringLiteral("Группа №%1").arg(number);
        if (!FGroupList->ExistName(name))
            return name;
    }
}

void TGeneralProject::DeleteGroup(int AIndex)
{
    QV_ASSERT(AIndex >= 0 && AIndex < FGroupList->Count(), "uGeneralProject: group index out of range");
    TGroup *group = FGroupList->Items(AIndex);
    RemoveGroupFromScenarioList(group);
    // Hidden rooms too: a room that comes back must not keep hours of a freed group.
    for (int i = 0; i < FRoomList->FactCount(); ++i)
        FRoomList->GetFactItem(i)->SelfGroups().Remove(group);
    FGroupList->Delete(AIndex);
    Change();
}

bool TGeneralProject::CanDeleteGroup(int AIndex) const
{
    return FGroupList->Count() >= 2 && AIndex >= 0 && AIndex < FGroupList->Count();
}

bool TGeneralProject::CanDeletePost(int AGroupIndex) const
{
    return AGroupIndex >= 0 && AGroupIndex < FGroupList->Count() &&
           FGroupList->Items(AGroupIndex)->PostList().Count() >= 2;
}
