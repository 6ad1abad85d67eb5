/*
 * Turns the lists of a copy buffer into an XML text for the system clipboard and fills them from
 * such a text again. Copying gathers pointers to the buffer's lists, writes each list under one
 * root element and sets the text. Pasting empties the buffer, looks for the root name in the text,
 * and only then parses it and reads the lists, with links resolved against the target plan. As any
 * program can put text on the clipboard, objects and a selection frame outside the plan area are
 * dropped before the result is reported.
 */
#include "project/u_XqClipboard.h"

#include "base/u_ModelTypes.h"
#include "base/xml/u_XmlDocument.h"
#include "plan/u_GraphicCopy.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqIsmClasses.h"
#include "project/u_FireModelXml.h"
#include "project/u_IsmXml.h"
#include "project/u_OvindraXml.h"
#include "project/u_XmlValues.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>

namespace {

const char *const ClipboardRoot = "SelectedXQClipboardCopy";

// The bounds rectangle is left out: a frame without objects is nothing to paste.
bool IsEmptyLists(const TXqClipboardLists &L)
{
    return L.Rooms->IsEmpty() && L.Doors->IsEmpty() && L.BuildingBorder->IsEmpty() &&
           L.PersonList->IsEmpty() && L.SafeAreaList->IsEmpty() && L.ImpassList->IsEmpty() &&
           L.StairList->IsEmpty() && L.EntryList->IsEmpty() && L.InspectorList->IsEmpty() &&
           L.SizeList->IsEmpty();
}

// Every list pointer must be set; only BoundsRect may be null.
void ClearLists(TXqClipboardLists &L)
{
    L.Rooms->Clear();
    L.Doors->Clear();
    L.BuildingBorder->Clear();
    L.PersonList->Clear();
    L.SafeAreaList->Clear();
    L.ImpassList->Clear();
    L.StairList->Clear();
    L.EntryList->Clear();
    L.InspectorList->Clear();
    L.SizeList->Clear();
    if (L.BoundsRect != nullptr)
        *L.BoundsRect = QRect();
}

// A plan holds no object with a point outside its area. The paste shifts what it pastes, so such
// a point from a foreign text would be carried past the edge, or beyond the integer range.
template <typename TList> void DropOutsidePlan(TList &AList, const QRect &APlan)
{
    // One point outside removes the whole object, as cutting the outline would change its shape.
    // Points on the plan's edge count as inside, and an object without points stays.
    for (int i = 0; i < AList.FactCount(); ++i) {
        auto *item = AList.GetFactItem(i);
        const auto outside = [&](const QPoint &APoint) { return !APlan.contains(APoint); };
        if (item != nullptr && std::any_of(item->Bounds.cbegin(), item->Bounds.cend(), outside))
            AList.Remove(item);
    }
}

void DropOutsidePlan(TXqClipboardLists &L)
{
    const QRect plan = GetMaxBitmapRect();
    DropOutsidePlan(*L.Rooms, plan);
    DropOutsidePlan(*L.Doors, plan);
    DropOutsidePlan(*L.BuildingBorder, plan);
    DropOutsidePlan(*L.SafeAreaList, plan);
    DropOutsidePlan(*L.ImpassList, plan);
    DropOutsidePlan(*L.StairList, plan);
    DropOutsidePlan(*L.EntryList, plan);
    DropOutsidePlan(*L.InspectorList, plan);
    DropOutsidePlan(*L.SizeList, plan);
    // A person is tested by its start position alone.
    for (int i = 0; i < L.PersonList->FactCount(); ++i) {
        TXqPerson *person = L.PersonList->GetFactItem(i);
        if (person != nullptr && !plan.contains(person->StartPos()))
            L.PersonList->Remove(person);
    }
    // The frame of a copied selection decides which way the paste steps; one outside the plan
    // area is no such frame.
    // Compared edge by edge: QRect's own tests compute past the edges of the integer range.
    if (L.BoundsRect != nullptr) {
        // Inverted rectangles go too. An unset QRect() has left 0 and right -1, so it fails the
        // left/right test and is merely replaced by the same value.
        const QRect r = *L.BoundsRect;
        if (r.left() < plan.left() || r.top() < plan.top() || r.right() > plan.right() ||
            r.bottom() > plan.bottom() || r.left() > r.right() || r.top() > r.bottom())
            *L.BoundsRect = QRect();
    }
}

} // namespace

// Copies no objects: the result is valid only while both ABuffer and ABounds live.
TXqClipboardLists ClipboardLists(TGraphicCopy &ABuffer, QRect &ABounds)
{
    TXqClipboardLists lists;
    lists.Rooms = &ABuffer.Rooms();
    lists.Doors = &ABuffer.Doors();
    lists.BuildingBorder = &ABuffer.BuildingBorder();
    lists.PersonList = &ABuffer.PersonList();
    lists.SafeAreaList = &ABuffer.SafeAreaList();
    lists.ImpassList = &ABuffer.ImpassList();
    lists.StairList = &ABuffer.StairList();
    lists.EntryList = &ABuffer.EntryList();
    lists.InspectorList = &ABuffer.InspectorList();
    lists.SizeList = &ABuffer.SizeList();
    lists.BoundsRect = &ABounds;
    return lists;
}

QString XqClipboardText(const TXqClipboardLists &L)
{
    pugi::xml_document doc;
    XmlInitDocument(doc);
    pugi::xml_node root = doc.append_child(ClipboardRoot);
    WriteRoomList(root, *L.Rooms);
    WriteDoorList(root, *L.Doors);
    WriteBuildingBorderList(root, *L.BuildingBorder);
    WritePersonList(root, *L.PersonList);
    WriteSafeAreaList(root, *L.SafeAreaList);
    WriteImpassList(root, *L.ImpassList);
    WriteStairList(root, *L.StairList);
    WriteEntryList(root, *L.EntryList);
    WriteInspectorList(root, *L.InspectorList);
    WriteSizeList(root, *L.SizeList);
    // When the frame is omitted, the reader finds no element and leaves the rectangle empty.
    if (L.BoundsRect != nullptr && !L.BoundsRect->isEmpty())
        XmlWriteIntRect(root, "BoundsRect", *L.BoundsRect);
    return QString::fromUtf8(XmlDocumentBytes(doc, true));
}

bool XqClipboardFromText(TGraphicXQ *APlan, const QString &AText, TXqClipboardLists &L)
{
    // Comes before parsing, so that a parser error or a foreign root leaves no objects of an
    // earlier copy in the lists.
    ClearLists(L);
    pugi::xml_document doc;
    XmlParseDocument(doc, AText.toUtf8(), FireModelVariantLimits());
    const TXmlReadScope scope(doc);
    const pugi::xml_node root = doc.document_element();
    // The root name is compared exactly: only our own documents are pasted.
    if (std::strcmp(root.name(), ClipboardRoot) != 0)
        return false;
    // Each paste has its own context, so counts and memory start at 0. With the target's floor
    // count, an object copied from floor index 9 into a plan of 3 floors gets index 2.
    TXmlReadContext context;
    context.FloorCount = APlan->FloorCount();
    if (const pugi::xml_node list = XmlChild(root, "RoomList"))
        ReadRoomList(list, *L.Rooms, APlan->RoomUnionList(), context);
    if (const pugi::xml_node list = XmlChild(root, "DoorList"))
        ReadDoorList(list, *L.Doors, context);
    ReadBuildingBorderList(XmlChild(root, "BuildingBorderList"), *L.BuildingBorder, context);
    // Safe areas and groups come from the target plan, not from the lists being filled, so reading
    // persons before the safe areas of the same text makes no difference to their links.
    ReadPersonList(XmlChild(root, "PersonList"), *L.PersonList, APlan->SafeAreaList(),
                   APlan->PersonGroupList(), context);
    ReadSafeAreaList(XmlChild(root, "SafeAreaList"), *L.SafeAreaList, context);
    ReadImpassList(XmlChild(root, "ImpassList"), *L.ImpassList, context);
    ReadStairList(XmlChild(root, "StairWayList"), *L.StairList, context);
    ReadEntryList(XmlChild(root, "EntryWayList"), *L.EntryList, context);
    ReadInspectorList(XmlChild(root, "InspectorList"), *L.InspectorList, context);
    ReadSizeList(XmlChild(root, "SizeList"), *L.SizeList, context);
    // Goes through a local, so the caller's rectangle changes only when the read succeeds.
    QRect bounds;
    if (L.BoundsRect != nullptr && XmlReadIntRect(root, "BoundsRect", bounds))
        *L.BoundsRect = bounds;
    // Has to follow the reading of all lists and the frame, and precede the emptiness test: a
    // document whose objects all lie outside the plan then counts as nothing to paste.
    DropOutsidePlan(L);
    return !IsEmptyLists(L);
}

// A quick filter, wider than the exact root comparison in XqClipboardFromText: a text that merely
// mentions the name passes here and can still be refused there or fail in the parser.
bool IsXqClipboardText(const QString &AText)
{
    return AText.contains(QLatin1String(ClipboardRoot), Qt::CaseInsensitive);
}

bool CanPasteFromClipboard()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard != nullptr && IsXqClipboardText(clipboard->text());
}

bool CopySelectedToClipboard(TGraphicCopy *ABuffer)
{
    if (ABuffer == nullptr)
        return false;
    // A local copy, because ClipboardLists keeps a pointer to it; it must live until the text is
    // made.
    QRect bounds = ABuffer->BoundsRect();
    const QString text = XqClipboardText(ClipboardLists(*ABuffer, bounds));
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    return true;
}

bool PasteFromClipboard(TGraphicXQ *APlan, TGraphicCopy *ABuffer)
{
    if (ABuffer == nullptr)
        return false;
    // Emptied before the clipboard is examined, so a text that is turned away leaves nothing of
    // the previous copy to paste.
    ABuffer->Clear();
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = clipboard != nullptr ? clipboard->text() : QString();
    // Ordinary texts never reach the parser.
    if (!IsXqClipboardText(text))
        return false;
    QRect bounds;
    TXqClipboardLists lists = ClipboardLists(*ABuffer, bounds);
    const bool any = XqClipboardFromText(APlan, text, lists);
    // The reader reaches the frame only through the local that lists points to, so it is handed to
    // the buffer after the call. When nothing was accepted for it, this sets an empty rectangle.
    ABuffer->SetBoundsRect(bounds);
    return any;
}
