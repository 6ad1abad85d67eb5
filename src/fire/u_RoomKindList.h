#pragma once
// The fixed list of room kinds: 0 "Помещение", 1 "Коридор", 2 "Лестничная клетка".
#include <QList>
#include <QString>

struct TRoomKind {
    int Id = 0;
    QString Name;
};

class TRoomKindList : public QList<TRoomKind> {
public:
    // The one list, filled on first use. GUI thread only.
    static TRoomKindList &Instance();
    void Add(int AId, const QString &AName) { append(TRoomKind{AId, AName}); }
};
