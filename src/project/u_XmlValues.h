#pragma once
// What the project's documents (the project description "fireModel.xml", the fire-plan clipboard
// and the individual-flow result file) share over the general XML helpers: the reading context
// with its floor count and messages, and the attribute groups of identities, plan objects,
// outlines and calculation stamps. Unreadable values give the default, as the helpers do.
// GUI thread only.
#include "base/xml/u_XmlValues.h"

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <functional>

class TClonableObject;
class TXqGraphicObject;
class TXqPolygonObject;
class TResultInfo;

// ---- Reading context --------------------------------------------------------------------------

// What a reader needs besides the document: the floor count that floor indexes are kept within,
// and where dropped entries are reported (Russian texts).
class TXmlReadContext {
public:
    // Floor indexes read are kept within 0 .. FloorCount - 1; no limit while 0.
    int FloorCount = 0;
    // Calculation points read so far in the variant (they are counted over all its rooms).
    mutable int CalcPointsRead = 0;
    QStringList Messages;
    std::function<void(const QString &)> OnMessage;

    void Warn(const QString &AText);
    int ClampFloor(qint64 AFloor) const;
};

// ---- Object counts --------------------------------------------------------------------------------

// A kind of object of the project's documents: the element of one object and the most a file may
// hold of them. The limits are ten times the largest real project (20 floors; in each of its 11
// variants 5,000 rooms, 2,500 calculation points, 8,000 doors and a path network of 10,000 nodes
// and segments), rounded up: a file over one is refused by its count, before an object of the kind
// is made. Rooms, doors, points, nodes, segments and persons are counted per variant.
struct TXmlObjectKind {
    const char *Element;
    const char *Plural; // Russian: "этажей"
    int Max;
};
namespace xmlobjects {
inline constexpr TXmlObjectKind Floors{"Floor", "этажей", 200};
inline constexpr TXmlObjectKind Variants{"FireModel", "вариантов модели", 200};
inline constexpr TXmlObjectKind Rooms{"Room", "помещений", 50'000};
inline constexpr TXmlObjectKind RoomUnions{"RoomUnion", "объединений помещений", 50'000};
inline constexpr TXmlObjectKind Doors{"Door", "проёмов", 80'000};
inline constexpr TXmlObjectKind CalcPoints{"CalcPoint", "расчётных точек", 50'000};
inline constexpr TXmlObjectKind Nodes{"Node", "узлов сети путей эвакуации", 100'000};
inline constexpr TXmlObjectKind Segments{"Area", "участков пути", 100'000};
inline constexpr TXmlObjectKind Persons{"Person", "людей", 200'000};
inline constexpr TXmlObjectKind PersonGroups{"PersonGroup", "групп людей", 200'000};
} // namespace xmlobjects

// EQvError naming the kind, the count and the limit when ACount is more than AKind.Max.
void XmlCheckObjectCount(qint64 ACount, const TXmlObjectKind &AKind);
// The number of AList's children that are objects of AKind (their element's name in any letter
// case); an element of another name is no object. With AAlready objects of the kind counted
// before, EQvError naming the kind, the count and the limit when they are more than AKind.Max.
int XmlCountObjects(pugi::xml_node AList, const TXmlObjectKind &AKind, int AAlready = 0);
// Calls AProc for every child of AList that is an object of AKind, after counting them as
// XmlCountObjects does.
template <typename F>
void XmlForEachObject(pugi::xml_node AList, const TXmlObjectKind &AKind, F AProc, int AAlready = 0)
{
    XmlCountObjects(AList, AKind, AAlready);
    XmlForEachElement(AList, [&](pugi::xml_node AChild) {
        if (XmlNameIs(AChild, AKind.Element))
            AProc(AChild);
    });
}

// AName when it is bare; otherwise empty, with a message.
QString XmlSafeFileName(const QString &AName, TXmlReadContext &AContext);

// ---- Shared attribute groups ------------------------------------------------------------------

// "ID" only when set, "Name" only when not the default name, "InCalc" = false only when the
// object's own flag is off.
void XmlWriteIdentity(TXmlOut ANode, const TClonableObject *AObject);
// "InCalc" defaults to true; an older "IsIncludeToCalc" overrides it when present.
void XmlReadIdentity(pugi::xml_node ANode, TClonableObject *AObject);
// Identity, "Floor", "Level" (only when not 0).
void XmlWritePlanObject(TXmlOut ANode, const TXqGraphicObject *AObject);
void XmlReadPlanObject(pugi::xml_node ANode, TXqGraphicObject *AObject, const TXmlReadContext &AContext);
// Plan object plus "Bounds" with one "Point" per vertex.
void XmlWritePolygon(TXmlOut ANode, const TXqPolygonObject *AObject);
void XmlReadPolygon(pugi::xml_node ANode, TXqPolygonObject *AObject, const TXmlReadContext &AContext);
// Child elements "DateTimeOfCalc" and "FirstDateTime" holding date-time texts; the writer returns
// the element for what a caller adds to it.
TXmlOut XmlWriteResultInfo(TXmlOut AParent, const char *AName, const TResultInfo *AInfo);
void XmlReadResultInfo(pugi::xml_node AParent, const char *AName, TResultInfo *AInfo);
