/*
 * Turns a fire plan into XML and back, and derives an MD5 hash from the same XML. Writers and
 * readers come in pairs that agree only through their attribute and element names. Reading follows
 * a fixed order, since later parts refer to earlier ones by index or count: floors, floor states,
 * unions, rooms, parameters, doors; FinishPlanRead then settles the counts and links of the filled
 * plan. The read context carries the floor count and the running number of calculation points from
 * one reader to the next. The hash is taken over the writers' output, so a change to what they
 * write changes the hashes as well.
 */
#include "project/u_OvindraXml.h"

#include "base/md5.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_InputRanges.h"
#include "zone/u_OvindraParams.h"

#include <limits>
#include <memory>

namespace {

// ACount is the number of enum values, counted from 0: with 3 the bounds passed are 0 and 2. The
// current value goes in as the default, so AValue must be set before the call.
template <typename E> void ReadEnum(pugi::xml_node ANode, const char *AName, E &AValue, int ACount)
{
    AValue = static_cast<E>(XmlReadIntRange(ANode, AName, static_cast<int>(AValue), 0, ACount - 1));
}

// A value the file holds that is no finite number becomes NaN rather than the current value: the
// check before a run names its field instead of a default standing in for it unseen.
void ReadReal(pugi::xml_node ANode, const char *AName, double &AValue)
{
    // A missing attribute is a different case from an unreadable one: it leaves AValue as it came
    // in, so the caller has to preset it.
    const pugi::xml_attribute attr = XmlAttr(ANode, AName);
    if (attr && !XmlTextToReal(attr.value(), AValue))
        AValue = std::numeric_limits<double>::quiet_NaN();
}

void WriteParams(TGraphicXQ *APlan, TXmlOut AOvindra)
{
    TXQOptions *options = APlan->XQOptions();
    TXmlOut params = AOvindra.append_child("Params");
    // ReadOvindraNode does not take this count back, it uses the floor list. The value still
    // enters the hash, so a plan with another number of floors hashes differently.
    XmlWriteInt(params, "FloorCount", APlan->FloorCount());
    XmlWriteInt(params, "GorNagruzkaId", options->GorNagruzkaId());
    XmlWriteInt(params, "MaxFireSquareIndex", options->MaxFireSquareIndex());
    WriteModelParams(params.append_child("ModelParams"), options->ModelParams);
    WriteModelParamsEx(params.append_child("ModelParamsEx"), *options->ModelParamsEx());
}

// One entry per floor in list order, with no index written: ReadOvindraNode matches the entries to
// floors by position alone. Without a floor list the element stays empty.
void WriteFloorLocal(TGraphicXQ *APlan, TXmlOut AOvindra)
{
    TXmlOut local = AOvindra.append_child("FloorLocal");
    TFloorList *floors = APlan->FloorList();
    if (floors == nullptr)
        return;
    for (int i = 0; i < floors->Count(); ++i)
        XmlWriteIdentity(local.append_child("Floor"), APlan->GetFloorLocal(floors->GetItem(i)));
}

// AWithOutlines: with the outline each union keeps from its last drawing.
void WriteUnionList(TGraphicXQ *APlan, TXmlOut AOvindra, bool AWithOutlines)
{
    TXmlOut list = AOvindra.append_child("RoomUnionList");
    TRoomUnionList &unions = APlan->RoomUnionList();
    XmlTallyObjects(xmlobjects::RoomUnions, unions.Count());
    for (int i = 0; i < unions.Count(); ++i) {
        TXmlOut item = list.append_child("RoomUnion");
        XmlWriteListIndex(item, i);
        // A union is stored as a room node of its own, nested as the single Room at index 0. Its
        // members are not listed here; each member room names the union in its UnionIndex.
        TXmlOut room = item.append_child("Room");
        XmlWriteListIndex(room, 0);
        WriteRoomNode(room, unions.GetItem(i), AWithOutlines);
    }
}

// The sections go straight into AParent. The readers find them by name, but the hash is taken over
// the text, so reordering these calls would change it.
void WriteFireZoneInputImpl(TGraphicXQ *APlan, TXmlOut AParent, bool AWithUnionOutlines)
{
    WriteParams(APlan, AParent);
    WriteFloorLocal(APlan, AParent);
    WriteRoomList(AParent, APlan->Rooms);
    WriteDoorList(AParent, APlan->Doors);
    WriteUnionList(APlan, AParent, AWithUnionOutlines);
}

void ReadFloorScale(pugi::xml_node AScaleNode, TScale &AScale)
{
    // Cleared before the check, so a floor without a Scale element ends with an empty scale rather
    // than the one it had.
    AScale.Clear();
    if (!AScaleNode)
        return;
    const double length = XmlReadReal(AScaleNode, "Length", 0);
    // The comparison is written so that NaN fails it too: both -5 and NaN become 0.
    AScale.SetLength(length >= 0 ? length : 0);
    AScale.SetIsDefault(XmlReadBool(AScaleNode, "IsDefault", false));
    QPoint point;
    if (XmlReadPoint(AScaleNode, "Point1", point)) {
        AScale.AddPoint(point);
        // Reset so that no coordinate of Point1 can carry over into Point2. A second point is
        // looked for only when the first was read.
        point = QPoint();
        if (XmlReadPoint(AScaleNode, "Point2", point))
            AScale.AddPoint(point);
    }
    AScale.Update();
}

} // namespace

// ---- Zone-model parameters ----------------------------------------------------------------------

void WriteModelParams(TXmlOut ANode, const TModelParams &p)
{
    // Each name here must match the one in ReadModelParams: a name changed on one side only reads
    // as absent, and the field silently keeps its preset value. Array elements are numbered from 1
    // in the file, so Li_1 is Li[0] and Roi_pred_3 is Roi_pred[2].
    XmlWriteReal(ANode, "Step", p.step);
    XmlWriteInt(ANode, "Tmodel", p.Tmodel);
    XmlWriteText(ANode, "GorNagruzkaText", p.GorNagruzkaText);
    XmlWriteReal(ANode, "Qn", p.Qn);
    XmlWriteReal(ANode, "PSIud_orig", p.PSIud_orig);
    XmlWriteReal(ANode, "D", p.D);
    XmlWriteReal(ANode, "Lo2", p.Lo2);
    XmlWriteReal(ANode, "Li_1", p.Li[0]);
    XmlWriteReal(ANode, "Li_2", p.Li[1]);
    XmlWriteReal(ANode, "Li_3", p.Li[2]);
    XmlWriteReal(ANode, "Nu", p.Nu);
    XmlWriteReal(ANode, "Dist2Evak", p.Dist2Evak);
    XmlWriteReal(ANode, "T0", p.T0);
    XmlWriteReal(ANode, "Td", p.Td);
    XmlWriteInt(ANode, "ProizvodKol", p.ProizvodKol);
    XmlWriteBool(ANode, "Sredneobyem_ofp", p.sredneobyem_ofp);
    XmlWriteReal(ANode, "Mf", p.mf);
    XmlWriteReal(ANode, "Mu", p.Mu);
    XmlWriteReal(ANode, "L_pred", p.L_pred);
    XmlWriteReal(ANode, "T_pred", p.T_pred);
    XmlWriteReal(ANode, "RoO2_pred", p.RoO2_pred);
    XmlWriteReal(ANode, "Roi_pred_1", p.Roi_pred[0]);
    XmlWriteReal(ANode, "Roi_pred_2", p.Roi_pred[1]);
    XmlWriteReal(ANode, "Roi_pred_3", p.Roi_pred[2]);
    XmlWriteReal(ANode, "Q_pred", p.q_pred);
    XmlWriteInt(ANode, "GorNagruzka", p.GorNagruzka);
    XmlWriteReal(ANode, "Vlin", p.Vlin);
    XmlWriteReal(ANode, "RoJid", p.RoJid);
    XmlWriteReal(ANode, "FpMax", p.FpMax);
    XmlWriteReal(ANode, "DefRoomHeight", p.DefaultRoomHeight);
    XmlWriteReal(ANode, "DefRoomStartLux", p.DefaultRoomStartLux);
    XmlWriteReal(ANode, "DefRoomGd", p.DefaultRoomGd);
    XmlWriteReal(ANode, "DefRoomHr", p.DefaultRoomHr);
    XmlWriteReal(ANode, "DefDoorHeight", p.DefaultDoorHeight);
    XmlWriteReal(ANode, "DefDoorWidth", p.DefaultDoorWidth);
    XmlWriteReal(ANode, "DefWindowBottom", p.DefaultWindowBottom);
    XmlWriteReal(ANode, "DefTv", p.DefaultTv);
    XmlWriteReal(ANode, "DefTz", p.Defaulttz);
}

// Works on top of the values already in p: absent attributes change nothing, so p must be filled
// beforehand. Real values are not limited here; an unreadable one is left as NaN for the check
// before a run.
void ReadModelParams(pugi::xml_node ANode, TModelParams &p)
{
    ReadReal(ANode, "Step", p.step);
    // The default depends on whether the attribute is there. Absent, it is the current value;
    // present but not readable as a number, it is the marker TmodelUnread, which keeps the bad
    // entry visible.
    p.Tmodel =
        XmlReadInt32(ANode, "Tmodel", XmlAttr(ANode, "Tmodel") ? TModelParamsInputs::TmodelUnread : p.Tmodel);
    // Longer texts are cut to their first 255 characters.
    p.GorNagruzkaText = XmlReadText(ANode, "GorNagruzkaText", p.GorNagruzkaText).left(255);
    ReadReal(ANode, "Qn", p.Qn);
    ReadReal(ANode, "PSIud_orig", p.PSIud_orig);
    ReadReal(ANode, "D", p.D);
    ReadReal(ANode, "Lo2", p.Lo2);
    ReadReal(ANode, "Li_1", p.Li[0]);
    ReadReal(ANode, "Li_2", p.Li[1]);
    ReadReal(ANode, "Li_3", p.Li[2]);
    ReadReal(ANode, "Nu", p.Nu);
    ReadReal(ANode, "Dist2Evak", p.Dist2Evak);
    ReadReal(ANode, "T0", p.T0);
    ReadReal(ANode, "Td", p.Td);
    ReadEnum(ANode, "ProizvodKol", p.ProizvodKol, 3);
    p.sredneobyem_ofp = XmlReadBool(ANode, "Sredneobyem_ofp", p.sredneobyem_ofp);
    ReadReal(ANode, "Mf", p.mf);
    ReadReal(ANode, "Mu", p.Mu);
    ReadReal(ANode, "L_pred", p.L_pred);
    ReadReal(ANode, "T_pred", p.T_pred);
    ReadReal(ANode, "RoO2_pred", p.RoO2_pred);
    ReadReal(ANode, "Roi_pred_1", p.Roi_pred[0]);
    ReadReal(ANode, "Roi_pred_2", p.Roi_pred[1]);
    ReadReal(ANode, "Roi_pred_3", p.Roi_pred[2]);
    ReadReal(ANode, "Q_pred", p.q_pred);
    ReadEnum(ANode, "GorNagruzka", p.GorNagruzka, 3);
    ReadReal(ANode, "Vlin", p.Vlin);
    ReadReal(ANode, "RoJid", p.RoJid);
    ReadReal(ANode, "FpMax", p.FpMax);
    ReadReal(ANode, "DefRoomHeight", p.DefaultRoomHeight);
    ReadReal(ANode, "DefRoomStartLux", p.DefaultRoomStartLux);
    ReadReal(ANode, "DefRoomGd", p.DefaultRoomGd);
    ReadReal(ANode, "DefRoomHr", p.DefaultRoomHr);
    ReadReal(ANode, "DefDoorHeight", p.DefaultDoorHeight);
    ReadReal(ANode, "DefDoorWidth", p.DefaultDoorWidth);
    ReadReal(ANode, "DefWindowBottom", p.DefaultWindowBottom);
    ReadReal(ANode, "DefTv", p.DefaultTv);
    ReadReal(ANode, "DefTz", p.Defaulttz);
}

void WriteModelParamsEx(TXmlOut ANode, const TModelParamsEx &AParams)
{
    XmlWriteReal(ANode, "WidthOfStripOfCombustibleLoad_b", AParams.WidthOfStripOfCombustibleLoad_b);
}

// As with ReadModelParams, an absent attribute keeps the value AParams came with.
void ReadModelParamsEx(pugi::xml_node ANode, TModelParamsEx &AParams)
{
    ReadReal(ANode, "WidthOfStripOfCombustibleLoad_b", AParams.WidthOfStripOfCombustibleLoad_b);
}

// ---- Floors -------------------------------------------------------------------------------------

void WriteFloorListNode(TXmlOut AParent, TFloorList &AFloors)
{
    TXmlOut list = AParent.append_child("FloorList");
    XmlTallyObjects(xmlobjects::Floors, AFloors.Count());
    for (int i = 0; i < AFloors.Count(); ++i) {
        TFloor *floor = AFloors.GetItem(i);
        TXmlOut node = list.append_child("Floor");
        XmlWriteListIndex(node, i);
        XmlWriteIdentity(node, floor);
        XmlWriteText(node, "FileName", floor->SourceBackgImgFileName());
        XmlWriteFloatRect(node, "Location", floor->Location());
        TXmlOut scale = node.append_child("Scale");
        const TScale *s = floor->Scale();
        // A scale without points leaves an empty Scale element: its length and default flag are
        // not stored, and ReadFloorScale then gives length 0 and IsDefault False. The check also
        // guards the at(0) below.
        if (s->Points.isEmpty())
            continue;
        XmlWriteReal(scale, "Length", s->Length());
        XmlWriteBool(scale, "IsDefault", s->IsDefault());
        XmlWritePoint(scale, "Point1", s->Points.at(0));
        if (s->Points.size() > 1)
            XmlWritePoint(scale, "Point2", s->Points.at(1));
    }
}

void ReadFloorListNode(pugi::xml_node AFloorList, TFloorList &AFloors, TXmlReadContext &AContext)
{
    // Counted before anything changes: a refused list leaves the floors as they were.
    const TXmlObjects floors(AFloorList, xmlobjects::Floors, AContext);
    AFloors.Clear();
    floors.ForEach([&](pugi::xml_node ANode) {
        auto floor = std::make_unique<TFloor>();
        XmlReadIdentity(ANode, floor.get());
        floor->SetSourceBackgImgFileName(XmlSafeFileName(XmlReadText(ANode, "FileName"), AContext));
        // Starts from the new floor's own location, which is therefore kept when the file has
        // none.
        TFloatRect location = floor->Location();
        XmlReadFloatRect(ANode, "Location", location);
        floor->SetLocation(location);
        ReadFloorScale(XmlChild(ANode, "Scale"), *floor->Scale());
        AFloors.Add(floor.get());
        // Ownership passes to the list only once Add has returned; had Add or a reader thrown
        // before that, the smart pointer would still free the floor. The other list readers follow
        // the same pattern.
        floor.release();
    });
    // Needs the complete list, so it runs after the loop and not per floor.
    AFloors.TrySetupDefaultScale();
    // ReadRoomNode uses this count to limit how many floors a room may span.
    AContext.FloorCount = AFloors.Count();
}

// ---- Rooms, doors, unions -----------------------------------------------------------------------

void WriteRoomNode(TXmlOut ANode, TGraphicRoom *ARoom, bool AWithOutline)
{
    // Both branches write the plan object; the outline is left out for unions on the way to the
    // hash, where drawing state must not count.
    if (AWithOutline)
        XmlWritePolygon(ANode, ARoom);
    else
        XmlWritePlanObject(ANode, ARoom);
    XmlWriteReal(ANode, "Height", ARoom->Height);
    XmlWriteReal(ANode, "StartLux", ARoom->StartLux);
    XmlWriteReal(ANode, "Gd", ARoom->Gd);
    XmlWriteBool(ANode, "Fire", ARoom->FetchFire());
    const bool autoS = ARoom->AutoS();
    XmlWriteBool(ANode, "AutoS", autoS);
    // The area of an AutoS room is written as 0, so a calculated value reaches neither the file
    // nor the hash.
    XmlWriteReal(ANode, "S", autoS ? 0.0 : ARoom->S());
    XmlWriteInt(ANode, "ActiveFloorCount", ARoom->ActiveFloorCount());
    XmlWriteBool(ANode, "AutoPAvl", ARoom->AutoPAvl);
    XmlWriteReal(ANode, "Hr", ARoom->hr);
    XmlWriteInt(ANode, "KindId", ARoom->KindId);
    XmlWriteInt(ANode, "QualityId", ARoom->QualityId);
    // -1 stands for a room in no union. Otherwise this is the union's position, which ties the
    // room to the RoomUnionList when read back.
    XmlWriteInt(ANode, "UnionIndex", ARoom->UnionRoom() != nullptr ? ARoom->UnionRoom()->IndexOf() : -1);
    TXmlOut points = ANode.append_child("CalcPoints");
    TCalcPointList *list = ARoom->CalcPointList();
    XmlTallyPartObjects(xmlobjects::CalcPoints, list->Count()); // counted over the variant
    for (int i = 0; i < list->Count(); ++i) {
        TCalcPoint *point = list->GetItem(i);
        TXmlOut node = points.append_child("CalcPoint");
        XmlWriteListIndex(node, i);
        XmlWritePlanObject(node, point);
        XmlWriteReal(node, "Hr", point->Hr());
        XmlWriteInt(node, "X", point->X());
        XmlWriteInt(node, "Y", point->Y());
        XmlWriteReal(node, "Dist2Evak", point->Dist2Evak());
    }
    XmlWritePoint(ANode.append_child("MarkRoom"), "Point", ARoom->Mark()->Point());
}

// Reads both rooms and unions, into an object not yet in its list. AUnions must already hold the
// unions that UnionIndex may name; a caller reading a union passes an empty list instead.
void ReadRoomNode(pugi::xml_node ANode, TGraphicRoom *ARoom, TRoomUnionList &AUnions,
                  const TXmlReadContext &AContext)
{
    constexpr int IntMax = std::numeric_limits<int>::max();
    // Comes first, because the limit on ActiveFloorCount below asks the room for its floor.
    XmlReadPolygon(ANode, ARoom, AContext);
    ReadReal(ANode, "Height", ARoom->Height);
    ReadReal(ANode, "StartLux", ARoom->StartLux);
    ReadReal(ANode, "Gd", ARoom->Gd);
    ReadReal(ANode, "Hr", ARoom->hr);
    // A room cannot reach above the top floor.
    int floorCount = XmlReadIntRange(ANode, "ActiveFloorCount", ARoom->ActiveFloorCount(), 1, 255);
    // With 5 floors, Floor() 3 and a stored count of 4 this gives min(4, max(1, 2)) = 2. The inner
    // max keeps at least one floor even when Floor() reaches the count. A FloorCount of 0 means
    // there is nothing to limit against.
    if (AContext.FloorCount > 0)
        floorCount = std::min(floorCount, std::max(1, AContext.FloorCount - ARoom->Floor()));
    ARoom->StoreActiveFloorCount(floorCount);
    ARoom->AutoPAvl = XmlReadBool(ANode, "AutoPAvl", ARoom->AutoPAvl);
    ARoom->KindId = XmlReadInt32(ANode, "KindId", ARoom->KindId);
    ARoom->QualityId = XmlReadInt32(ANode, "QualityId", ARoom->QualityId);
    ARoom->SetFire(XmlReadBool(ANode, "Fire", false));
    // There is no setter call for AutoS itself: an automatic area is restored through SetS(0). A
    // negative or NaN area ends at the same 0.
    if (XmlReadBool(ANode, "AutoS", false)) {
        ARoom->SetS(0);
    } else {
        const double s = XmlReadReal(ANode, "S", 0);
        ARoom->SetS(s >= 0 ? s : 0);
    }
    const qint64 unionIndex = XmlReadInt(ANode, "UnionIndex", -1);
    // Read as 64 bits and capped before the cast, since a plain cast of 4294967296 would wrap to 0
    // and put the room into the first union. An index that names no union leaves the room without
    // one.
    if (unionIndex >= 0 && AUnions.AllowFactIndex(static_cast<int>(std::min<qint64>(unionIndex, IntMax))))
        AUnions.GetFactItem(static_cast<int>(unionIndex))->Include(ARoom);
    const pugi::xml_node points = XmlChild(ANode, "CalcPoints");
    // The points read so far go in as the starting number. If earlier rooms held 30 and this one
    // holds 5, counting starts at 30 and the next room's at 35. ReadOvindraNode sets it to 0 for
    // each plan.
    if (points) {
        // Counted over the whole variant.
        const TXmlObjects objects(points, xmlobjects::CalcPoints, AContext, AContext.CalcPointsRead);
        AContext.CalcPointsRead += objects.Count();
        objects.ForEach([&](pugi::xml_node APointNode) {
            auto point = std::make_unique<TCalcPoint>();
            point->SetParent(ARoom);
            XmlReadPlanObject(APointNode, point.get(), AContext);
            // A point without the attribute gets Hr 1, while the coordinates and Dist2Evak start
            // from 0.
            point->SetHr(XmlReadReal(APointNode, "Hr", 1));
            point->StoreX(XmlReadInt32(APointNode, "X", 0));
            point->StoreY(XmlReadInt32(APointNode, "Y", 0));
            point->SetDist2Evak(XmlReadReal(APointNode, "Dist2Evak", 0));
            ARoom->CalcPointList()->Add(point.get());
            point.release();
        });
    }
    const pugi::xml_node mark = XmlChild(ANode, "MarkRoom");
    // The mark's present position is the fallback, so a missing MarkRoom or Point leaves the mark
    // where it is.
    QPoint position = ARoom->Mark()->Point();
    if (mark && XmlReadPoint(mark, "Point", position))
        ARoom->Mark()->SetPoint(position);
}

void WriteDoorNode(TXmlOut ANode, TGraphicDoor *ADoor)
{
    XmlWritePolygon(ANode, ADoor);
    XmlWriteReal(ANode, "Height", ADoor->Height);
    XmlWriteReal(ANode, "Width", ADoor->Width);
    // The attribute for Bottom is spelled "Bottop", and ReadDoorNode looks up the same spelling;
    // the two have to stay identical.
    XmlWriteReal(ANode, "Bottop", ADoor->Bottom);
    XmlWriteReal(ANode, "Tv", ADoor->Tv);
    XmlWriteReal(ANode, "Tz", ADoor->tz);
    XmlWriteInt(ANode, "Opened_Percent", ADoor->opened_percent);
    XmlWriteInt(ANode, "ProemType", ADoor->ProemType);
    XmlWriteBool(ANode, "IsBlocked", ADoor->FetchIsBlocked());
}

// Unlike a room, a door does not keep its preset values: the size and time fields that the file
// lacks become 0, not what the new door held.
void ReadDoorNode(pugi::xml_node ANode, TGraphicDoor *ADoor, const TXmlReadContext &AContext)
{
    XmlReadPolygon(ANode, ADoor, AContext);
    ADoor->Height = XmlReadReal(ANode, "Height", 0);
    ADoor->Width = XmlReadReal(ANode, "Width", 0);
    ADoor->Bottom = XmlReadReal(ANode, "Bottop", 0);
    ADoor->Tv = XmlReadReal(ANode, "Tv", 0);
    ADoor->tz = XmlReadReal(ANode, "Tz", 0);
    // The upper bound of 100 also makes the cast to quint8 lossless.
    ADoor->opened_percent = static_cast<quint8>(XmlReadIntRange(ANode, "Opened_Percent", 0, 0, 100));
    // The bounds rest on the declaration order of TProemType: ptDoor has to stay the lowest value
    // and ptOpening the highest.
    ADoor->ProemType =
        static_cast<TProemType>(XmlReadIntRange(ANode, "ProemType", ptDoor, ptDoor, ptOpening));
    ADoor->SetIsBlocked(XmlReadBool(ANode, "IsBlocked", false));
}

// List order matters: the fire room is looked up by its position among the rooms.
void WriteRoomList(TXmlOut AParent, TGraphicRoomList &ARooms)
{
    TXmlOut list = AParent.append_child("RoomList");
    XmlTallyObjects(xmlobjects::Rooms, ARooms.Count());
    for (int i = 0; i < ARooms.Count(); ++i) {
        TXmlOut node = list.append_child("Room");
        XmlWriteListIndex(node, i);
        WriteRoomNode(node, ARooms.GetItem(i));
    }
}

void WriteDoorList(TXmlOut AParent, TGraphicDoorList &ADoors)
{
    TXmlOut list = AParent.append_child("DoorList");
    XmlTallyObjects(xmlobjects::Doors, ADoors.Count());
    for (int i = 0; i < ADoors.Count(); ++i) {
        TXmlOut node = list.append_child("Door");
        XmlWriteListIndex(node, i);
        WriteDoorNode(node, ADoors.GetItem(i));
    }
}

void ReadRoomList(pugi::xml_node AList, TGraphicRoomList &ARooms, TRoomUnionList &AUnions,
                  const TXmlReadContext &AContext)
{
    const TXmlObjects rooms(AList, xmlobjects::Rooms, AContext);
    // Rooms are appended to those already in the list, which is not cleared here or in
    // ReadOvindraNode, so the reserve covers both. Counting comes first, before the list is
    // touched.
    ARooms.Reserve(ARooms.FactCount() + rooms.Count());
    rooms.ForEach([&](pugi::xml_node ANode) {
        auto room = std::make_unique<TGraphicRoom>();
        ReadRoomNode(ANode, room.get(), AUnions, AContext);
        ARooms.Add(room.get());
        room.release();
    });
}

void ReadDoorList(pugi::xml_node AList, TGraphicDoorList &ADoors, const TXmlReadContext &AContext)
{
    const TXmlObjects doors(AList, xmlobjects::Doors, AContext);
    // Doors are appended in the same way, so a plan meant to equal the file must start without
    // any.
    ADoors.Reserve(ADoors.FactCount() + doors.Count());
    doors.ForEach([&](pugi::xml_node ANode) {
        auto door = std::make_unique<TGraphicDoor>();
        ReadDoorNode(ANode, door.get(), AContext);
        ADoors.Add(door.get());
        door.release();
    });
}

// Describes a union's members by index and names. ReadOvindraNode does not look at Items;
// membership comes back through each room's UnionIndex.
void WriteRoomUnionItems(TXmlOut AUnionNode, TRoomUnion *AUnion)
{
    TXmlOut items = AUnionNode.append_child("Items");
    for (int i = 0; i < AUnion->Count(); ++i) {
        TGraphicRoom *room = AUnion->GetItems(i);
        // Skipped rooms leave gaps in the numbering: of three items with the second not alive, the
        // indexes written are 0 and 2.
        if (!room->IsAlive())
            continue;
        TClonableObject *floor = room->RootParent();
        // The floor is needed for its name below, so a room without a root parent cannot be
        // written.
        QV_ASSERT(floor != nullptr, "Invalid floor for RoomUnion");
        TXmlOut node = items.append_child("RoomUnionItem");
        XmlWriteListIndex(node, i);
        XmlWriteInt(node, "RoomIndex", room->IndexOf());
        XmlWriteText(node, "RoomName", room->GetName());
        XmlWriteText(node, "FloorName", floor->GetName());
    }
}

// ---- The plan -----------------------------------------------------------------------------------

void WriteOvindraNode(TGraphicXQ *APlan, TXmlOut AParent)
{
    // Union outlines are kept here, unlike in the hashed form. The floor list is not written by
    // this function; WriteFloorListNode does that under the parent its caller gives.
    TXmlOut ovindra = AParent.append_child("Ovindra");
    WriteFireZoneInputImpl(APlan, ovindra, true);
    XmlWriteResultInfo(ovindra, "XqResultInfo", APlan->XqResultInfo());
}

// Without an Ovindra element the plan is left untouched. With AReadFloors False the plan keeps the
// floors it has, and floor states and room limits are applied against those.
void ReadOvindraNode(TGraphicXQ *APlan, pugi::xml_node AParent, bool AReadFloors, TXmlReadContext &AContext)
{
    const pugi::xml_node ovindra = XmlChild(AParent, "Ovindra");
    if (!ovindra)
        return;
    // Holds for the rest of the function and ends on every way out, exceptions included, so
    // filling the plan records no undo steps.
    TUndoDisableGuard undoOff(APlan);
    AContext.CalcPointsRead = 0;
    TFloorList *floors = APlan->FloorList();
    if (AReadFloors && floors != nullptr) {
        const pugi::xml_node floorList = XmlChild(ovindra, "FloorList");
        if (floorList)
            ReadFloorListNode(floorList, *floors, AContext);
    }
    // Set again even when no floors were read, so that the room limits follow the floors the plan
    // really has.
    if (floors != nullptr)
        AContext.FloorCount = floors->Count();

    // Floor states: children beyond the floor count are ignored.
    if (const pugi::xml_node local = XmlChild(ovindra, "FloorLocal"); local && floors != nullptr) {
        int index = 0;
        XmlForEachElement(local, [&](pugi::xml_node ANode) {
            if (!XmlNameIs(ANode, "Floor"))
                return;
            if (floors->AllowIndex(index))
                XmlReadIdentity(ANode, APlan->GetFloorLocal(floors->GetItem(index)));
            // Only Floor elements advance the index, so other elements in between do not shift the
            // states to the wrong floor.
            ++index;
        });
    }

    // Unions before rooms: a room names its union by index.
    TRoomUnionList &unions = APlan->RoomUnionList();
    // Emptied even when the file has no unions; old ones would otherwise answer to the indexes of
    // the rooms read below.
    unions.Clear();
    if (const pugi::xml_node list = XmlChild(ovindra, "RoomUnionList")) {
        TXmlObjects(list, xmlobjects::RoomUnions, AContext).ForEach([&](pugi::xml_node ANode) {
            auto unionRoom = std::make_unique<TRoomUnion>();
            unionRoom->Clear();
            // A union is not a member of another union: its own "UnionIndex" resolves nowhere.
            TRoomUnionList none(false);
            ReadRoomNode(XmlChild(ANode, "Room"), unionRoom.get(), none, AContext);
            unions.Add(unionRoom.get());
            unionRoom.release();
        });
    }
    if (const pugi::xml_node list = XmlChild(ovindra, "RoomList"))
        ReadRoomList(list, APlan->Rooms, unions, AContext);
    // Placed after the rooms, because a union gets its members only as ReadRoomNode includes them.
    unions.UpdateNames();

    if (const pugi::xml_node params = XmlChild(ovindra, "Params")) {
        // WriteParams writes no FireRoom; when it is absent the index is -1 and this step is
        // skipped. When present it is a position in Rooms, so the rooms must be read before it,
        // and an index past the end is ignored.
        const qint64 fireRoom = XmlReadInt(params, "FireRoom", -1);
        if (fireRoom >= 0 && fireRoom < APlan->Rooms.Count())
            APlan->StoreFireRoom(APlan->Rooms.GetItem(static_cast<int>(fireRoom)));
        TXQOptions *options = APlan->XQOptions();
        options->SetGorNagruzkaId(XmlReadInt32(params, "GorNagruzkaId", options->GorNagruzkaId()));
        options->SetMaxFireSquareIndex(static_cast<TFpMaxIndex>(XmlReadIntRange(
            params, "MaxFireSquareIndex", options->MaxFireSquareIndex(), fpmSquare1, fpmCustom)));
        // A copy of the current values is handed over because ReadModelParams only overwrites what
        // the file holds; the result is then assigned back whole. The extended parameters below go
        // the same way.
        TModelParams modelParams = options->ModelParams;
        ReadModelParams(XmlChild(params, "ModelParams"), modelParams);
        options->ModelParams = modelParams;
        TModelParamsEx modelParamsEx = *options->ModelParamsEx();
        ReadModelParamsEx(XmlChild(params, "ModelParamsEx"), modelParamsEx);
        modelParamsEx.AssignTo(*options->ModelParamsEx());
    }

    if (const pugi::xml_node list = XmlChild(ovindra, "DoorList"))
        ReadDoorList(list, APlan->Doors, AContext);
    XmlReadResultInfo(ovindra, "XqResultInfo", APlan->XqResultInfo());
}

// To be called once the floors and the plan's lists are in place: the floor count is copied from
// the list, then the parents are set up and the derived values updated. A plan without a floor
// list keeps the floor count it has.
void FinishPlanRead(TGraphicXQ *APlan)
{
    if (APlan->FloorList() != nullptr)
        APlan->StoreFloorCount(APlan->FloorList()->Count());
    APlan->SetupParent(nullptr);
    APlan->UpdateVariables();
}

// Leaves out the result information that WriteOvindraNode adds, so storing a result does not alter
// the hash. The floor list is missing as well: a picture's file name, location and scale do not
// enter it.
void WriteFireZoneInput(TGraphicXQ *APlan, TXmlOut AParent)
{
    // A union's outline is drawing state: the reports' floor pictures set it, on the plan shown and
    // while a run goes on, and the run takes nothing from it.
    WriteFireZoneInputImpl(APlan, AParent, false);
}

// The bytes GetXqHash digests, as a complete document under a Root element. The data is taken only
// after Finish has closed the stream.
QByteArray XqHashDocument(TGraphicXQ *APlan)
{
    TXmlStream stream(false);
    stream.Declaration();
    WriteFireZoneInput(APlan, stream.Document().append_child("Root"));
    stream.Finish();
    return QByteArray::fromStdString(stream.Data());
}

// Two plans share a hash when their written input is the same text. Lowercase is part of the
// result's form, so a comparison with a stored hash must use the same case.
QString GetXqHash(TGraphicXQ *APlan)
{
    const QByteArray bytes = XqHashDocument(APlan);
    return QString::fromLatin1(MD5DigestToStr(MD5Buffer(bytes.constData(), bytes.size()))).toLower();
}
