/*
 * Saves the calculated movement histories of a model's persons to an XML file and restores them
 * into the same person list. The calculation time written at the root ties the file to one result:
 * loading goes on only if it matches the model's current stamp. Persons are matched by list index,
 * and each history is stored as path points followed by items that index into those points.
 * Loading therefore restores the points first and checks the items against them, dropping the
 * history of one person without failing the rest.
 */
#include "project/u_XMLIsmSerilizer.h"

#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlValues.h"
#include "plan/u_GraphicXQ.h"

#include <QFileInfo>

#include <limits>

namespace {

// AIndex must be the person's position in the model's list, because loading uses it to find the
// person again.
void WriteHistory(pugi::xml_node ANode, TXqPerson *APerson, int AIndex)
{
    const TXqHistoryList &history = APerson->History();
    XmlWriteInt(ANode, "Index", AIndex);
    XmlWriteInt(ANode, "State", APerson->State());
    pugi::xml_node points = ANode.append_child("PointList");
    for (const THPoint &p : history.Points()) {
        pugi::xml_node node = points.append_child("HPoint");
        XmlWriteInt(node, "X", p.X);
        XmlWriteInt(node, "Y", p.Y);
        XmlWriteReal(node, "T", p.T);
    }
    pugi::xml_node items = ANode.append_child("ItemList");
    for (const TXqHistoryItem &item : history) {
        pugi::xml_node node = items.append_child("HItem");
        XmlWriteReal(node, "Density", item.Density);
        XmlWriteReal(node, "StepRemain", item.StepRemain);
        XmlWriteReal(node, "LostTime", item.LostTime);
        XmlWriteInt(node, "PointIndex", item.PointIndex);
        XmlWriteInt(node, "FloorIndex", item.FloorIndex);
        XmlWriteInt(node, "Level", item.Level);
        XmlWriteInt(node, "TeleportPointIndex", item.TeleportPointIndex);
        XmlWriteBool(node, "IsDead", item.IsDead);
        XmlWriteBool(node, "IsGhost", item.IsGhost);
        // The reference is stored as a list index, so it is written only for a person that is
        // alive and still in a list. Otherwise the element is left out and reads back as -1, which
        // gives a null pointer.
        if (TClonableObject::IsAlive(item.GhostPerson) && TClonableObject::InList(item.GhostPerson))
            XmlWriteInt(node, "GhostPerson", item.GhostPerson->IndexOf());
    }
}

// Appends the stored path points as they were saved: the items index into them.
void ReadHistoryPoints(pugi::xml_node APointList, TXqHistoryList &AHistory)
{
    XmlForEachElement(APointList, [&](pugi::xml_node ANode) {
        THPoint point;
        point.X = XmlReadInt32(ANode, "X", 0);
        point.Y = XmlReadInt32(ANode, "Y", 0);
        point.T = XmlReadReal(ANode, "T", 0);
        AHistory.AppendPoint(point);
    });
}

// Needs the points already in AHistory, since their count bounds the indexes. On false, items
// accepted before the bad one are still in the list, so the caller has to clear it.
bool ReadItems(pugi::xml_node AItemList, TXqHistoryList &AHistory, TXqPersonList &APersons)
{
    const int pointCount = static_cast<int>(AHistory.Points().size());
    bool valid = true;
    XmlForEachElement(AItemList, [&](pugi::xml_node ANode) {
        // A return ends only this callback, not the iteration, so the flag makes the remaining
        // items fall through.
        if (!valid)
            return;
        TXqHistoryItem item;
        item.Density = XmlReadReal(ANode, "Density", 0);
        item.StepRemain = XmlReadReal(ANode, "StepRemain", 0);
        item.LostTime = XmlReadReal(ANode, "LostTime", 0);
        // Read as 64-bit so the range check sees the full value before it is narrowed. With 3
        // points, PointIndex may be 0 to 2 and TeleportPointIndex -1 to 2.
        const qint64 pointIndex = XmlReadInt(ANode, "PointIndex", 0);
        const qint64 floorIndex = XmlReadInt(ANode, "FloorIndex", 0);
        const qint64 level = XmlReadInt(ANode, "Level", 0);
        const qint64 teleport = XmlReadInt(ANode, "TeleportPointIndex", 0);
        // Every index points into the person's own path, or the history is unusable.
        if (pointIndex < 0 || pointIndex >= pointCount || teleport < -1 || teleport >= pointCount ||
            floorIndex < 0 || floorIndex > std::numeric_limits<qint16>::max() || level < 0 || level > 255) {
            valid = false;
            return;
        }
        item.PointIndex = static_cast<int>(pointIndex);
        item.FloorIndex = static_cast<qint16>(floorIndex);
        item.Level = static_cast<quint8>(level);
        item.TeleportPointIndex = static_cast<int>(teleport);
        item.IsDead = XmlReadBool(ANode, "IsDead", false);
        item.IsGhost = XmlReadBool(ANode, "IsGhost", false);
        const qint64 ghost = XmlReadInt(ANode, "GhostPerson", -1);
        // A ghost index outside the list becomes null and does not invalidate the history.
        item.GhostPerson =
            ghost >= 0 && ghost < APersons.Count() ? APersons.GetItem(static_cast<int>(ghost)) : nullptr;
        AHistory.append(item);
    });
    return valid;
}

} // namespace

bool TXMLIsmSerilizer::SaveToFile(const QString &AFileName)
{
    TIsmResultInfo *stamp = FGraphicModel->IsmResultInfo();
    if (stamp->IsEmpty())
        return false;
    pugi::xml_document doc;
    XmlInitDocument(doc);
    pugi::xml_node root = doc.append_child("PersonList");
    XmlWriteDateTime(root, "TimeStamp", stamp->DateTimeOfCalc());
    TXqPersonList &persons = FGraphicModel->PersonList();
    bool any = false;
    for (int i = 0; i < persons.Count(); ++i) {
        TXqPerson *person = persons.GetItem(i);
        pugi::xml_node node = root.append_child("Person");
        // The empty Person element stays in the document without an Index, so loading reads -1 and
        // skips it.
        if (person->History().IsEmpty())
            continue;
        any = true;
        WriteHistory(node, person, i);
    }
    // With no history to store, nothing is written and AFileName is left untouched.
    if (!any)
        return false;
    XmlSaveDocument(doc, AFileName, XmlDefaultLimits()); // what LoadFromFile reads
    return true;
}

bool TXMLIsmSerilizer::LoadFromFile(const QString &AFileName)
{
    TXqPersonList &persons = FGraphicModel->PersonList();
    // Runs before any check, so it takes effect even when loading returns false. Points are
    // appended later, and stored indexes fit only if they start from an empty list.
    persons.InitHistory(true);
    TIsmResultInfo *stamp = FGraphicModel->IsmResultInfo();
    if (stamp->IsEmpty() || !QFileInfo::exists(AFileName))
        return false;
    pugi::xml_document doc;
    XmlLoadDocument(doc, AFileName);
    const TXmlReadScope scope(doc);
    const pugi::xml_node root = doc.document_element();
    // Both stamps pass through the text form, so one calculation always compares equal.
    const QString stored = XmlDateTimeToText(XmlReadDateTime(root, "TimeStamp", 0));
    if (stored != XmlDateTimeToText(stamp->DateTimeOfCalc())) {
        // A mismatch also clears the model's stamp, whereas the earlier false return leaves it
        // alone.
        stamp->Clear();
        return false;
    }
    XmlForEachElement(root, [&](pugi::xml_node ANode) {
        if (!XmlNameIs(ANode, "Person"))
            return;
        const qint64 index = XmlReadInt(ANode, "Index", -1);
        if (index < 0 || index >= persons.Count())
            return;
        TXqPerson *person = persons.GetItem(static_cast<int>(index));
        // The state is applied before the history is read, so it stays even if the history is then
        // dropped.
        person->SetState(
            static_cast<TPersonState>(XmlReadIntRange(ANode, "State", psMoving, psMoving, psStoped)));
        const pugi::xml_node points = XmlChild(ANode, "PointList");
        const pugi::xml_node items = XmlChild(ANode, "ItemList");
        if (!points || !items)
            return;
        TXqHistoryList &history = person->History();
        ReadHistoryPoints(points, history);
        if (!ReadItems(items, history, persons))
            history.ClearAll();
    });
    return true;
}
