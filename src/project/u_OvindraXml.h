#pragma once
// The fire plan of a model variant in the project description: the element "Ovindra" (zone-model
// parameters, per-floor state, rooms with calculation points and labels, doors, room unions and
// the fire calculation stamp), the shared floor list "FloorList", the digest of the fire-zone
// input that tells a calculation whether its input changed, and the union members element of
// the zone model's source-data report.
// GUI thread only.
#include "project/u_XmlValues.h"

class TGraphicXQ;
class TGraphicRoom;
class TGraphicRoomList;
class TGraphicDoor;
class TGraphicDoorList;
class TRoomUnion;
class TRoomUnionList;
class TFloorList;
struct TModelParams;
class TModelParamsEx;

// ---- Zone-model parameters ----

void WriteModelParams(TXmlOut ANode, const TModelParams &AParams);
// The record's current values are the defaults; enumerations outside their range are ignored
// and the fire-load text keeps at most 255 characters.
void ReadModelParams(pugi::xml_node ANode, TModelParams &AParams);
void WriteModelParamsEx(TXmlOut ANode, const TModelParamsEx &AParams);
void ReadModelParamsEx(pugi::xml_node ANode, TModelParamsEx &AParams);

// ---- Floors ----

// "FloorList" with one "Floor" per floor.
void WriteFloorListNode(TXmlOut AParent, TFloorList &AFloors);
// Clears the list and reads one floor per child of AFloorList (the "FloorList" element), then
// sets up the default scale. Image file names that are not bare names are dropped.
void ReadFloorListNode(pugi::xml_node AFloorList, TFloorList &AFloors, TXmlReadContext &AContext);

// ---- Rooms, doors, unions ----

// AWithOutline false leaves the outline ("Bounds") out.
void WriteRoomNode(TXmlOut ANode, TGraphicRoom *ARoom, bool AWithOutline = true);
// AUnions resolves "UnionIndex" (physical order).
void ReadRoomNode(pugi::xml_node ANode, TGraphicRoom *ARoom, TRoomUnionList &AUnions,
                  const TXmlReadContext &AContext);
void WriteDoorNode(TXmlOut ANode, TGraphicDoor *ADoor);
void ReadDoorNode(pugi::xml_node ANode, TGraphicDoor *ADoor, const TXmlReadContext &AContext);
// "RoomList"/"DoorList" with their items, written also when empty.
void WriteRoomList(TXmlOut AParent, TGraphicRoomList &ARooms);
void WriteDoorList(TXmlOut AParent, TGraphicDoorList &ADoors);
// Appends the rooms or doors of the list element.
void ReadRoomList(pugi::xml_node AList, TGraphicRoomList &ARooms, TRoomUnionList &AUnions,
                  const TXmlReadContext &AContext);
void ReadDoorList(pugi::xml_node AList, TGraphicDoorList &ADoors, const TXmlReadContext &AContext);
// "Items" with the live members of the union, for the zone model's source-data report.
void WriteRoomUnionItems(TXmlOut AUnionNode, TRoomUnion *AUnion);

// ---- The plan ----

void WriteOvindraNode(TGraphicXQ *APlan, TXmlOut AParent);
// Reads the "Ovindra" child of AParent; nothing when it is absent. With AReadFloors an older
// "FloorList" inside it replaces the shared floors. The individual-flow objects are not read
// here (see ReadIsmNode).
void ReadOvindraNode(TGraphicXQ *APlan, pugi::xml_node AParent, bool AReadFloors, TXmlReadContext &AContext);
// Last steps of reading a plan: floor count from the shared floors, parent links, fire room.
void FinishPlanRead(TGraphicXQ *APlan);

// The zone-model input without stamps or individual-flow objects: what the digest covers. The
// outlines of the unions of rooms are left out: they are only drawn, and drawing sets them.
void WriteFireZoneInput(TGraphicXQ *APlan, TXmlOut AParent);
// 32 lower-case hexadecimal digits of the MD5 digest of the compact fire-zone input document.
QString GetXqHash(TGraphicXQ *APlan);
// The compact fire-zone input document itself (for tests and diagnostics).
QByteArray XqHashDocument(TGraphicXQ *APlan);
