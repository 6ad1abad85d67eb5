#pragma once
// Fire-plan objects on the system clipboard: the copy buffer's lists as the XML document
// "SelectedXQClipboardCopy" and back. GUI thread only.
#include <QRect>
#include <QString>

class TGraphicXQ;
class TGraphicCopy;
class TGraphicRoomList;
class TGraphicDoorList;
class TBuildingBorderList;
class TXqPersonList;
class TSafeAreaList;
class TImpassList;
class TStairList;
class TEntryList;
class TXqInspectorList;
class TXqSizeList;
class TXqSize;
template <typename T> class TXqPolygonObjectList;

// The lists of a copy buffer that travel through the clipboard (room unions and person groups
// do not). The buffer owns them; this only points at them.
struct TXqClipboardLists {
    TGraphicRoomList *Rooms = nullptr;
    TGraphicDoorList *Doors = nullptr;
    TBuildingBorderList *BuildingBorder = nullptr;
    TXqPersonList *PersonList = nullptr;
    TSafeAreaList *SafeAreaList = nullptr;
    TImpassList *ImpassList = nullptr;
    TStairList *StairList = nullptr;
    TEntryList *EntryList = nullptr;
    TXqInspectorList *InspectorList = nullptr;
    TXqSizeList *SizeList = nullptr;
    QRect *BoundsRect = nullptr;
};

// The lists of a copy buffer, with ABounds as its bounds rectangle.
TXqClipboardLists ClipboardLists(TGraphicCopy &ABuffer, QRect &ABounds);

// The clipboard document of the lists: all ten lists (empty ones too), and "BoundsRect" only
// when the rectangle is not empty.
QString XqClipboardText(const TXqClipboardLists &ALists);
// Empties the lists and fills them from AText. A room's union and a person's safe area and group
// resolve against the lists of APlan (the target). False, with the lists empty, when the root is
// not exactly "SelectedXQClipboardCopy"; EQvError when AText is not a well-formed document.
// Objects with a point outside the plan area are left out, and so is a bounds rectangle that is
// not inside it. Otherwise true when any object was read.
bool XqClipboardFromText(TGraphicXQ *APlan, const QString &AText, TXqClipboardLists &ALists);
// The text mentions the root name in any letter case (enables the paste command).
bool IsXqClipboardText(const QString &AText);
// The system clipboard offers such a text.
bool CanPasteFromClipboard();

// Replaces the clipboard's content with the document of ABuffer; False only without a buffer.
bool CopySelectedToClipboard(TGraphicCopy *ABuffer);
// Empties ABuffer and fills it from the clipboard's document, resolving links against APlan;
// True when it then holds an object. A text that does not name the document is not parsed
// (False); one that names it but is not well-formed raises the parser's EQvError.
bool PasteFromClipboard(TGraphicXQ *APlan, TGraphicCopy *ABuffer);
