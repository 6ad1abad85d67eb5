/*
 * Fills the list of room kinds once, each kind's position equal to its Id, 0 to 2.
 */
#include "fire/u_RoomKindList.h"

TRoomKindList &TRoomKindList::Instance()
{
    static TRoomKindList list = [] {
        TRoomKindList created;
        created.Add(0, QStringLiteral("Помещение"));
        created.Add(1, QStringLiteral("Коридор"));
        created.Add(2, QStringLiteral("Лестничная клетка"));
        return created;
    }();
    return list;
}
