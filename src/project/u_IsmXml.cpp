/*
 * Converts the individual-flow objects of a fire plan to XML and back, with one list element per
 * object list. WriteIsmNode passes the "ISM" element to the list writers, then adds the result
 * stamp and the options; ReadIsmNode takes the same parts back. Plain polygon kinds go through two
 * shared templates; borders, groups, persons and stairs have loops of their own. Links between
 * objects are list positions in the XML and pointers in memory, so safe areas and groups must be
 * in place before persons are read. Readers build an object in a unique_ptr and then hand it to
 * the target list.
 */
#include "project/u_IsmXml.h"

#include "base/xml/u_XmlDocument.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModelXml.h"

#include <QFileInfo>

#include <limits>
#include <memory>

namespace {

// The individual-flow objects besides persons: no real plan holds more than a few thousand.
constexpr TXmlObjectKind SafeAreas{"SafeArea", "безопасных зон", 100'000, 250};
constexpr TXmlObjectKind Obstacles{"Impass", "препятствий", 100'000, 250};
// Stairs and ramps carry the same wording because they live in one list. Their two counts are also
// chained: WriteStairList and ReadStairList pass the number of stairs along when they deal with
// the ramps.
constexpr TXmlObjectKind Stairs{"StairWay", "лестниц и пандусов", 100'000, 280};
constexpr TXmlObjectKind Ramps{"Ramp", "лестниц и пандусов", 100'000, 280};
constexpr TXmlObjectKind Entries{"EntryWay", "входов", 100'000, 260};
constexpr TXmlObjectKind Inspectors{"Inspector", "зон подсчёта людей", 100'000, 340};
constexpr TXmlObjectKind Sizes{"Size", "размерных линий", 100'000, 250};

// Common writer for kinds that store nothing beyond the polygon group. Items go out in list order,
// which ReadPersonList depends on: a person's "SafeIndex" is the position of an area in this
// sequence.
template <typename TList>
void WritePolygonList(TXmlOut AParent, const char *AListName, const TXmlObjectKind &AKind, TList &AList)
{
    TXmlOut list = AParent.append_child(AListName);
    XmlTallyObjects(AKind, AList.Count());
    for (int i = 0; i < AList.Count(); ++i) {
        TXmlOut node = list.append_child(AKind.Element);
        XmlWriteListIndex(node, i);
        XmlWritePolygon(node, AList.GetItem(i));
    }
}

// AReadExtra reads what an item adds to the polygon group.
template <typename T, typename TList, typename F>
void ReadPolygonList(pugi::xml_node AList, const TXmlObjectKind &AKind, TList &ATarget,
                     const TXmlReadContext &AContext, F AReadExtra)
{
    // Built before the target is emptied, so an exception from this constructor leaves the old
    // items where they were.
    const TXmlObjects objects(AList, AKind, AContext);
    ATarget.Clear();
    // One item is added per visited element and none is skipped. Dropping a damaged safe area here
    // would shift the later ones and make the "SafeIndex" of persons point at the wrong area.
    objects.ForEach([&](pugi::xml_node ANode) {
        auto item = std::make_unique<T>();
        XmlReadPolygon(ANode, item.get(), AContext);
        AReadExtra(ANode, item.get());
        // The unique_ptr keeps the item until Add has returned, so an exception while reading or
        // adding frees it. After release the list is the owner.
        ATarget.Add(item.get());
        item.release();
    });
}

// Shorthand for kinds with nothing to read beyond the polygon: it supplies a callback that does
// nothing.
template <typename T, typename TList>
void ReadPolygonList(pugi::xml_node AList, const TXmlObjectKind &AKind, TList &ATarget,
                     const TXmlReadContext &AContext)
{
    ReadPolygonList<T>(AList, AKind, ATarget, AContext, [](pugi::xml_node, T *) {});
}

// Reads what flights and ramps have in common; ReadStairList passes a TRamp here as well and adds
// the ramp's own flag afterwards.
void ReadStairValues(pugi::xml_node ANode, TStairWay *AStair, const TXmlReadContext &AContext)
{
    XmlReadPolygon(ANode, AStair, AContext);
    AStair->SetIsTop(XmlReadBool(ANode, "IsTop", false));
    // The fallback is the object's current value. ReadStairList passes freshly built objects, so a
    // missing attribute keeps what the constructor and the polygon reading left.
    AStair->SetWidth(XmlReadReal(ANode, "Width", AStair->Width()));
    AStair->SetPLength(XmlReadReal(ANode, "PLength", AStair->PLength()));
    AStair->SetHeight(XmlReadReal(ANode, "Height", AStair->Height()));
}

// Empties the nine lists but leaves the result stamp and the options alone. Persons go first
// because they point to safe areas and groups that are cleared further down.
void ClearIsmLists(TGraphicXQ *APlan)
{
    APlan->PersonList().Clear();
    APlan->BuildingBorder().Clear();
    APlan->PersonGroupList().Clear();
    APlan->SafeAreaList().Clear();
    APlan->ImpassList().Clear();
    APlan->StairList().Clear();
    APlan->EntryList().Clear();
    APlan->InspectorList().Clear();
    APlan->SizeList().Clear();
}

// Steps shared by the "ISM" element and the older stand-alone document.
void ReadIsmLists(TGraphicXQ *APlan, pugi::xml_node AElement, const TXmlReadContext &AContext)
{
    // The readers empty their own targets too, but clearing one by one would be too late for
    // persons: the group and safe-area lists would be emptied while old persons still pointed into
    // them.
    ClearIsmLists(APlan);
    ReadBuildingBorderList(XmlChild(AElement, "BuildingBorderList"), APlan->BuildingBorder(), AContext);
    ReadPersonGroupList(XmlChild(AElement, "PersonGroupList"), APlan->PersonGroupList(), AContext);
    // Persons refer to safe areas and groups by index, so those come first.
    ReadSafeAreaList(XmlChild(AElement, "SafeAreaList"), APlan->SafeAreaList(), AContext);
    ReadPersonList(XmlChild(AElement, "PersonList"), APlan->PersonList(), APlan->SafeAreaList(),
                   APlan->PersonGroupList(), AContext);
    ReadImpassList(XmlChild(AElement, "ImpassList"), APlan->ImpassList(), AContext);
    ReadStairList(XmlChild(AElement, "StairWayList"), APlan->StairList(), AContext);
    ReadEntryList(XmlChild(AElement, "EntryWayList"), APlan->EntryList(), AContext);
    ReadInspectorList(XmlChild(AElement, "InspectorList"), APlan->InspectorList(), AContext);
    ReadSizeList(XmlChild(AElement, "SizeList"), APlan->SizeList(), AContext);
}

} // namespace

void WriteBuildingBorderList(TXmlOut AParent, TBuildingBorderList &AList)
{
    // Only the first is read back: the others' outlines cost the reader nothing.
    TXmlOut list = AParent.append_child("BuildingBorderList");
    for (int i = 0; i < AList.Count(); ++i) {
        // The scope lives for one pass of the loop: border 0 is written under the current tally,
        // borders 1, 2 and so on under none.
        const TXmlTallyScope untallied(i == 0 ? XmlCurrentTally() : nullptr);
        TXmlOut node = list.append_child("BuildingBorder");
        XmlWriteListIndex(node, i);
        XmlWritePolygon(node, AList.GetItem(i));
    }
}

void ReadBuildingBorderList(pugi::xml_node AList, TBuildingBorderList &ATarget,
                            const TXmlReadContext &AContext)
{
    ATarget.Clear();
    for (pugi::xml_node node = AList.first_child(); node; node = node.next_sibling()) {
        // Comments, text and elements with other names are passed over, so the border does not
        // have to be the first node of the list.
        if (node.type() != pugi::node_element || !XmlNameIs(node, "BuildingBorder"))
            continue;
        auto border = std::make_unique<TBuildingBorder>();
        XmlReadPolygon(node, border.get(), AContext);
        ATarget.Add(border.get());
        border.release();
        // Later borders are ignored even if they are well formed. The break comes after Add, so
        // the list ends up with one border at most.
        break;
    }
}

void WritePersonGroupList(TXmlOut AParent, TXqPersonGroupList &AList)
{
    TXmlOut list = AParent.append_child("PersonGroupList");
    XmlTallyObjects(xmlobjects::PersonGroups, AList.Count());
    for (int i = 0; i < AList.Count(); ++i) {
        TXmlOut node = list.append_child("PersonGroup");
        XmlWriteListIndex(node, i);
        XmlWriteIdentity(node, AList.GetItem(i));
    }
}

void ReadPersonGroupList(pugi::xml_node AList, TXqPersonGroupList &ATarget, const TXmlReadContext &AContext)
{
    const TXmlObjects groups(AList, xmlobjects::PersonGroups, AContext);
    ATarget.Clear();
    // As with safe areas, one group is added per visited element, which keeps the positions that
    // "GroupIndex" refers to.
    groups.ForEach([&](pugi::xml_node ANode) {
        auto group = std::make_unique<TXQPersonGroup>();
        XmlReadIdentity(ANode, group.get());
        ATarget.Add(group.get());
        group.release();
    });
}

void WritePersonList(TXmlOut AParent, TXqPersonList &AList)
{
    TXmlOut list = AParent.append_child("PersonList");
    XmlTallyObjects(xmlobjects::Persons, AList.Count());
    for (int i = 0; i < AList.Count(); ++i) {
        TXqPerson *person = AList.GetItem(i);
        TXmlOut node = list.append_child("Person");
        XmlWriteListIndex(node, i);
        XmlWritePlanObject(node, person);
        XmlWritePoint(node, "StartPos", person->StartPos());
        XmlWriteReal(node, "ModelDelay", person->ModelDelay());
        XmlWriteInt(node, "MMGroup", person->MMGroup());
        XmlWriteReal(node, "SquareProj", person->SquareProj());
        // Links are stored as positions because pointers mean nothing in a file. They hold only as
        // long as the safe areas and groups are written in their list order, without gaps.
        XmlWriteInt(node, "SafeIndex", TClonableObject::IndexOf(person->SafeArea()));
        XmlWriteInt(node, "GroupIndex", TClonableObject::IndexOf(person->PersonGroup()));
    }
}

void ReadPersonList(pugi::xml_node AList, TXqPersonList &ATarget, TSafeAreaList &ASafeAreas,
                    TXqPersonGroupList &AGroups, const TXmlReadContext &AContext)
{
    const TXmlObjects persons(AList, xmlobjects::Persons, AContext);
    ATarget.Clear();
    persons.ForEach([&](pugi::xml_node ANode) {
        auto person = std::make_unique<TXqPerson>();
        QPoint start;
        if (!XmlReadPoint(ANode, "StartPos", start)) {
            // Older documents keep the position in the person's own attributes.
            start = QPoint(XmlReadInt32(ANode, "X", -1), XmlReadInt32(ANode, "Y", -1));
            // The fallback of -1 makes a missing coordinate fail this test. For example, X="40"
            // without Y gives (40, -1), and the person is dropped; the unique_ptr frees the object
            // on return.
            if (start.x() < 0 || start.y() < 0)
                return;
        }
        XmlReadPlanObject(ANode, person.get(), AContext);
        person->SetStartPos(start);
        person->SetModelDelay(XmlReadReal(ANode, "ModelDelay", 0));
        // Group numbers run from 0 to 10, and 0 is used when the attribute is missing.
        person->SetMMGroup(XmlReadIntRange(ANode, "MMGroup", 0, 0, 10));
        // A negative area is replaced by the value the new person already has, so "-1.5" has the
        // same effect as a missing attribute.
        const double square = XmlReadReal(ANode, "SquareProj", person->SquareProj());
        person->StoreSquareProj(square >= 0 ? square : person->SquareProj());
        // Read as 64 bits and compared before the cast to int. With three safe areas, 2 links to
        // the last one, while 3 or -1 leaves the person without a link. Casting first would turn
        // 4294967296 into 0 and link the first area.
        const qint64 safe = XmlReadInt(ANode, "SafeIndex", -1);
        if (safe >= 0 && safe < ASafeAreas.Count())
            person->SetSafeArea(ASafeAreas.GetItem(static_cast<int>(safe)));
        const qint64 group = XmlReadInt(ANode, "GroupIndex", -1);
        if (group >= 0 && group < AGroups.Count())
            person->SetPersonGroup(AGroups.GetItem(static_cast<int>(group)));
        ATarget.Add(person.get());
        person.release();
    });
}

void WriteSafeAreaList(TXmlOut AParent, TSafeAreaList &AList)
{
    WritePolygonList(AParent, "SafeAreaList", SafeAreas, AList);
}

void ReadSafeAreaList(pugi::xml_node AList, TSafeAreaList &ATarget, const TXmlReadContext &AContext)
{
    ReadPolygonList<TSafeArea>(AList, SafeAreas, ATarget, AContext);
}

void WriteImpassList(TXmlOut AParent, TImpassList &AList)
{
    WritePolygonList(AParent, "ImpassList", Obstacles, AList);
}

void ReadImpassList(pugi::xml_node AList, TImpassList &ATarget, const TXmlReadContext &AContext)
{
    ReadPolygonList<TImpassableObstacle>(AList, Obstacles, ATarget, AContext);
}

void WriteStairList(TXmlOut AParent, TStairList &AList)
{
    TXmlOut list = AParent.append_child("StairWayList");
    // Ramps are counted in a pass of their own because both tallies are made before the first
    // element is written. For five objects with two ramps, the stairs are tallied as 3, and the
    // ramps as 2 with 3 passed as already counted.
    qint64 ramps = 0;
    for (int i = 0; i < AList.Count(); ++i)
        ramps += dynamic_cast<TRamp *>(AList.GetItem(i)) != nullptr;
    XmlTallyObjects(Stairs, AList.Count() - ramps);
    XmlTallyObjects(Ramps, ramps, AList.Count() - ramps);
    for (int i = 0; i < AList.Count(); ++i) {
        TStairWay *stair = AList.GetItem(i);
        // The dynamic type decides the element name, and through it the class that ReadStairList
        // creates. A ramp written as "StairWay" would come back as a plain flight without
        // "CanAsStair".
        auto *ramp = dynamic_cast<TRamp *>(stair);
        TXmlOut node = list.append_child(ramp != nullptr ? Ramps.Element : Stairs.Element);
        XmlWriteListIndex(node, i);
        XmlWritePolygon(node, stair);
        XmlWriteBool(node, "IsTop", stair->IsTop());
        XmlWriteReal(node, "Width", stair->Width());
        XmlWriteReal(node, "PLength", stair->PLength());
        XmlWriteReal(node, "Height", stair->Height());
        if (ramp != nullptr)
            XmlWriteBool(node, "CanAsStair", ramp->CanAsStair());
    }
}

void ReadStairList(pugi::xml_node AList, TStairList &ATarget, const TXmlReadContext &AContext)
{
    const TXmlObjects stairs(AList, Stairs, AContext);
    const TXmlObjects ramps(AList, Ramps, AContext, stairs.Count());
    ATarget.Clear();
    // One walk over all children, not one per kind, keeps the mixed order of the document:
    // StairWay, Ramp, StairWay comes back in that sequence.
    XmlForEachElement(AList, [&](pugi::xml_node ANode) {
        std::unique_ptr<TStairWay> stair;
        if (!XmlNameIs(ANode, Stairs.Element) && !XmlNameIs(ANode, Ramps.Element))
            return; // no object
        if (XmlNameIs(ANode, Ramps.Element)) {
            // The ramp keeps its own type until "CanAsStair" is set, since the shared pointer
            // below knows only the base class.
            auto ramp = std::make_unique<TRamp>();
            ReadStairValues(ANode, ramp.get(), AContext);
            ramp->SetCanAsStair(XmlReadBool(ANode, "CanAsStair", false));
            stair = std::move(ramp);
        } else {
            stair = std::make_unique<TStairWay>();
            ReadStairValues(ANode, stair.get(), AContext);
        }
        ATarget.Add(stair.get());
        stair.release();
    });
}

void WriteEntryList(TXmlOut AParent, TEntryList &AList)
{
    WritePolygonList(AParent, "EntryWayList", Entries, AList);
}

void ReadEntryList(pugi::xml_node AList, TEntryList &ATarget, const TXmlReadContext &AContext)
{
    ReadPolygonList<TEntryWay>(AList, Entries, ATarget, AContext);
}

void WriteInspectorList(TXmlOut AParent, TXqInspectorList &AList)
{
    WritePolygonList(AParent, "InspectorList", Inspectors, AList);
}

void ReadInspectorList(pugi::xml_node AList, TXqInspectorList &ATarget, const TXmlReadContext &AContext)
{
    const TXmlObjects inspectors(AList, Inspectors, AContext);
    ATarget.Clear();
    inspectors.ForEach([&](pugi::xml_node ANode) {
        auto inspector = std::make_unique<TXqInspector>();
        XmlReadPolygon(ANode, inspector.get(), AContext);
        // Has to be fetched before Add, which gives the inspector a name from the list.
        const QString name = inspector->StoredName();
        TXqInspector *added = inspector.release();
        ATarget.Add(added);
        // The list names a new inspector itself; a stored name is kept.
        if (!name.trimmed().isEmpty()) {
            // A name made of spaces alone counts as missing, and the list's own name then stays. A
            // kept name is stored untrimmed.
            added->SetName(name);
            ATarget.UpdateName(added);
        }
    });
}

void WriteSizeList(TXmlOut AParent, TXqSizeList &AList)
{
    TXmlOut list = AParent.append_child("SizeList");
    XmlTallyObjects(Sizes, AList.Count());
    for (int i = 0; i < AList.Count(); ++i) {
        TXqSize *size = AList.GetItem(i);
        TXmlOut node = list.append_child(Sizes.Element);
        XmlWriteListIndex(node, i);
        XmlWritePolygon(node, size);
        XmlWriteReal(node, "Value", size->Value());
    }
}

void ReadSizeList(pugi::xml_node AList, TXqSizeList &ATarget, const TXmlReadContext &AContext)
{
    ReadPolygonList<TXqSize>(AList, Sizes, ATarget, AContext, [](pugi::xml_node ANode, TXqSize *ASize) {
        ASize->SetValue(XmlReadReal(ANode, "Value", 0));
    });
}

void WriteIsmNode(TGraphicXQ *APlan, TXmlOut AParent)
{
    TXmlOut ism = AParent.append_child("ISM");
    WriteBuildingBorderList(ism, APlan->BuildingBorder());
    WritePersonGroupList(ism, APlan->PersonGroupList());
    // Persons go out before the safe areas they refer to. Reading does not suffer, because
    // ReadIsmLists finds the lists by element name and chooses its own order.
    WritePersonList(ism, APlan->PersonList());
    WriteSafeAreaList(ism, APlan->SafeAreaList());
    WriteImpassList(ism, APlan->ImpassList());
    WriteStairList(ism, APlan->StairList());
    WriteEntryList(ism, APlan->EntryList());
    WriteInspectorList(ism, APlan->InspectorList());
    WriteSizeList(ism, APlan->SizeList());
    XmlWriteResultInfo(ism, "IsmResultInfo", APlan->IsmResultInfo());
    TIsmOptions *options = APlan->IsmOptions();
    TXmlOut params = ism.append_child("Params");
    XmlWriteInt(params, "CellOnMetr", options->CellOnMetr());
    XmlWriteReal(params, "DefaultModelDelay", options->DefaultModelDelay());
    XmlWriteReal(params, "MinWidthArea", options->MinWidthArea());
    XmlWriteReal(params, "MinHeightArea", options->MinHeightArea());
}

void ReadIsmNode(TGraphicXQ *APlan, pugi::xml_node AElement, const TXmlReadContext &AContext)
{
    if (!AElement)
        return;
    ReadIsmLists(APlan, AElement, AContext);
    XmlReadResultInfo(AElement, "IsmResultInfo", APlan->IsmResultInfo());
    // Without "Params" the options stay as they are, although the lists have already been
    // replaced.
    if (const pugi::xml_node params = XmlChild(AElement, "Params")) {
        TIsmOptions *options = APlan->IsmOptions();
        // Comes before the reads, so a missing attribute falls back to what Clear leaves and not
        // to a value from the previous document. The range of 1 to 65535 for the cells fits
        // quint16, so the cast below cannot wrap.
        options->Clear(true);
        // A grid without cells per metre cannot be built.
        options->SetCellOnMetr(
            static_cast<quint16>(XmlReadIntRange(params, "CellOnMetr", options->CellOnMetr(), 1, 65535)));
        options->SetDefaultModelDelay(XmlReadReal(params, "DefaultModelDelay", options->DefaultModelDelay()));
        options->SetMinWidthArea(XmlReadReal(params, "MinWidthArea", options->MinWidthArea()));
        options->SetMinHeightArea(XmlReadReal(params, "MinHeightArea", options->MinHeightArea()));
    }
}

void LoadLegacyIsmXml(TGraphicXQ *APlan, const QString &AFileName, const TXmlReadContext &AContext)
{
    if (!QFileInfo::exists(AFileName)) {
        ClearIsmLists(APlan);
        return;
    }
    pugi::xml_document doc;
    // A failure throws before ReadIsmLists has emptied anything, so the plan keeps its lists, in
    // contrast to a missing file. The document must also outlive the reading, because pugi nodes
    // are only handles into it.
    XmlLoadDocument(doc, AFileName, FireModelVariantLimits());
    const TXmlReadScope scope(doc);
    // Fills the lists only: neither the stamp nor the options are read from this older format.
    ReadIsmLists(APlan, doc.document_element(), AContext);
}
