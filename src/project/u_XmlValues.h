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
    QStringList Messages;
    std::function<void(const QString &)> OnMessage;

    void Warn(const QString &AText);
    int ClampFloor(qint64 AFloor) const;
};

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
