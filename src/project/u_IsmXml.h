#pragma once
// The individual-flow objects of a fire plan in the project description: the element "ISM"
// (building border, person groups, persons, safe areas, obstacles, stairs and ramps, landings,
// inspector lines, size marks, the stamp and the options), its per-list halves shared with the
// fire-plan clipboard, and the older stand-alone ".ismxq" document. GUI thread only.
#include "project/u_XmlValues.h"

class TGraphicXQ;
class TBuildingBorderList;
class TXqPersonGroupList;
class TXqPersonList;
class TSafeAreaList;
class TImpassList;
class TStairList;
class TEntryList;
class TXqInspectorList;
class TXqSizeList;

// ---- Per-list halves: the writers append the list element (also when empty); the readers take
// the list element (nothing when null) and append to a list they empty first. ----

void WriteBuildingBorderList(TXmlOut AParent, TBuildingBorderList &AList);
// Only the first child is read: a plan has one building border.
void ReadBuildingBorderList(pugi::xml_node AList, TBuildingBorderList &ATarget,
                            const TXmlReadContext &AContext);
void WritePersonGroupList(TXmlOut AParent, TXqPersonGroupList &AList);
void ReadPersonGroupList(pugi::xml_node AList, TXqPersonGroupList &ATarget, const TXmlReadContext &AContext);
// "SafeIndex" and "GroupIndex" are the indexes of the person's safe area and group in their lists.
void WritePersonList(TXmlOut AParent, TXqPersonList &AList);
// The links resolve against ASafeAreas and AGroups; persons without a usable start position are
// dropped.
void ReadPersonList(pugi::xml_node AList, TXqPersonList &ATarget, TSafeAreaList &ASafeAreas,
                    TXqPersonGroupList &AGroups, const TXmlReadContext &AContext);
void WriteSafeAreaList(TXmlOut AParent, TSafeAreaList &AList);
void ReadSafeAreaList(pugi::xml_node AList, TSafeAreaList &ATarget, const TXmlReadContext &AContext);
void WriteImpassList(TXmlOut AParent, TImpassList &AList);
void ReadImpassList(pugi::xml_node AList, TImpassList &ATarget, const TXmlReadContext &AContext);
// "StairWay" for a flight, "Ramp" for a ramp (matched without regard to case on reading).
void WriteStairList(TXmlOut AParent, TStairList &AList);
void ReadStairList(pugi::xml_node AList, TStairList &ATarget, const TXmlReadContext &AContext);
void WriteEntryList(TXmlOut AParent, TEntryList &AList);
void ReadEntryList(pugi::xml_node AList, TEntryList &ATarget, const TXmlReadContext &AContext);
void WriteInspectorList(TXmlOut AParent, TXqInspectorList &AList);
void ReadInspectorList(pugi::xml_node AList, TXqInspectorList &ATarget, const TXmlReadContext &AContext);
void WriteSizeList(TXmlOut AParent, TXqSizeList &AList);
void ReadSizeList(pugi::xml_node AList, TXqSizeList &ATarget, const TXmlReadContext &AContext);

// ---- The element ----

void WriteIsmNode(TGraphicXQ *APlan, TXmlOut AParent);
// Reads the lists, the stamp and the options from AElement ("ISM", or "Ovindra" of older
// documents); nothing when AElement is null.
void ReadIsmNode(TGraphicXQ *APlan, pugi::xml_node AElement, const TXmlReadContext &AContext);
// The older ".ismxq" document (root "Root" with the nine lists); a missing file empties the
// lists. EQvError when the file cannot be read or parsed.
void LoadLegacyIsmXml(TGraphicXQ *APlan, const QString &AFileName, const TXmlReadContext &AContext);
