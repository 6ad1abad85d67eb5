/*
 * Supplies the room dialog's list entries, index clipping and text rules, and spreads a room's
 * kind and type across its union. Spreading runs in two steps: the changed room is copied into its
 * union, then the union is copied into its live rooms, so the second step has a single source.
 * Both steps copy only where NeedAssignCommon reports a difference and announce each copy through
 * DoObjectChange.
 */
#include "shell/ui/props/u_RoomParamsLogic.h"

#include "base/u_Floors.h"
#include "fire/u_DataModule_FireParams.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"

#include <QSet>

#include <cmath>
#include <limits>

TRoomChoices RoomKindChoices()
{
    TRoomChoices result;
    for (const TRoomKind &kind : TRoomKindList::Instance())
        result.append({kind.Id, kind.Name});
    return result;
}

TRoomChoices RoomQualityChoices(bool AFull)
{
    TRoomChoices result;
    // Kept first, so that ChoiceIndexById, which falls back to index 0 for an unknown Id, lands on
    // the "not counted" entry.
    result.append({-1, QStringLiteral("<Не учитывать в расчете рисков>")});
    const TFireTable &table = TDataModule_FireParams::Instance().cdsRoomQuality();
    for (int row = 0; row < table.RowCount(); ++row) {
        const int id = table.Value(row, QStringLiteral("Id")).toInt();
        result.append({id, table.Text(row, QStringLiteral("NameQ"))});
        // Tested after the append, so the row with Id 0 is still part of the short list.
        if (!AFull && id == 0)
            break;
    }
    return result;
}

int ChoiceIndexById(const TRoomChoices &AChoices, int AId)
{
    for (int i = 0; i < AChoices.size(); ++i)
        if (AChoices[i].Id == AId)
            return i;
    return AChoices.isEmpty() ? -1 : 0;
}

int ClipChoiceIndex(int AIndex, int ACount)
{
    if (ACount <= 0)
        return -1;
    // With 3 entries, index 5 becomes 2 and index -1 becomes 0.
    return AIndex < 0 ? 0 : std::min(AIndex, ACount - 1);
}

int OnsetSeconds(double ATofp)
{
    // Written as a negated comparison so that NaN also gives 0.
    if (!(ATofp > 0))
        return 0;
    // Converting a double beyond the int range is undefined behaviour, so large times stop at the
    // maximum; 59.9 simply becomes 59.
    if (ATofp >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(std::trunc(ATofp));
}

QString DuplicateRoomNameMessage(const QString &AName)
{
    return QStringLiteral("Комната с названием \"%1\" уже существует!").arg(AName);
}

QString UnionNameToStore(const TRoomUnion &AUnion, const QString &AEntered)
{
    return AEntered == AUnion.DefaultName() ? QString() : AEntered;
}

QString FloorSpanText(TFloorList *AFloors, int AFloor, int ACount, int AMax)
{
    if (AFloors == nullptr || ACount < 1 || ACount > AMax)
        return QString();
    if (ACount == 1)
        return AFloors->GetFloorName(AFloor);
    // AFloor counts as the first floor of the span: floor 2 with a count of 3 names floors 2 and
    // 4.
    return AFloors->GetFloorName(AFloor) + QStringLiteral(" - ") + AFloors->GetFloorName(AFloor + ACount - 1);
}

namespace {

// Copies the kind and type of ASource into ATarget inside ATarget's own undo change.
void TakeCommonUnderUndo(TGraphicXQ &AXQ, TGraphicRoom &ATarget, const TGraphicRoom &ASource,
                         TTDItemType AType)
{
    AXQ.UndoStartChange(&ATarget);
    ATarget.AssignCommon(&ASource);
    AXQ.DoObjectChange(ct_Change, AType, &ATarget);
    AXQ.UndoEndChange(false);
}

// The live rooms of AUnion that differ from it follow it; those in AChangedDirectly are already
// inside an open change of the caller.
void MembersFollowUnion(TGraphicXQ &AXQ, TRoomUnion &AUnion,
                        const QSet<const TGraphicRoom *> &AChangedDirectly)
{
    for (int i = 0; i < AUnion.Count(); ++i) {
        TGraphicRoom *member = AUnion.GetItems(i);
        // The alive test comes first, so a dead member is never asked anything.
        if (!TClonableObject::IsAlive(member) || !member->NeedAssignCommon(&AUnion))
            continue;
        if (AChangedDirectly.contains(member)) {
            member->AssignCommon(&AUnion);
            AXQ.DoObjectChange(ct_Change, it_XQRoom, member);
        } else {
            TakeCommonUnderUndo(AXQ, *member, AUnion, it_XQRoom);
        }
    }
}

} // namespace

void SpreadKindToUnion(TGraphicXQ &AXQ, TGraphicRoom &AEdited)
{
    if (auto *edited = dynamic_cast<TRoomUnion *>(&AEdited)) {
        // A union edited on its own: its rooms must not keep another kind or type.
        MembersFollowUnion(AXQ, *edited, {});
        return;
    }
    if (!AEdited.InUnion())
        return;
    TRoomUnion &u = *AEdited.UnionRoom();
    // The union has to take the new kind before its rooms follow it, or they would be given the
    // old one.
    if (u.NeedAssignCommon(&AEdited))
        TakeCommonUnderUndo(AXQ, u, AEdited, it_XQUnion);
    MembersFollowUnion(AXQ, u, {&AEdited});
}

void SpreadKindsThroughUnions(TGraphicXQ &AXQ, const QList<TGraphicRoom *> &ASelected)
{
    QList<TRoomUnion *> unions;
    QSet<const TGraphicRoom *> selected;
    for (TGraphicRoom *room : ASelected) {
        selected.insert(room);
        if (auto *u = dynamic_cast<TRoomUnion *>(room)) {
            if (!unions.contains(u))
                unions.append(u);
            continue;
        }
        if (!room->InUnion())
            continue;
        TRoomUnion *u = room->UnionRoom();
        if (!u->NeedAssignCommon(room))
            continue;
        if (selected.contains(u)) {
            u->AssignCommon(room);
            AXQ.DoObjectChange(ct_Change, it_XQUnion, u);
        } else {
            TakeCommonUnderUndo(AXQ, *u, *room, it_XQUnion);
        }
        // Several selected rooms may share a union; it is listed once and so walked once.
        if (!unions.contains(u))
            unions.append(u);
    }
    // Rooms follow in a second pass, when the set holds the whole selection, so a selected room
    // late in the list is still recognised as changed directly.
    for (TRoomUnion *u : unions)
        MembersFollowUnion(AXQ, *u, selected);
}
