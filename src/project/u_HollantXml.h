#pragma once
// The evacuation path network of a model variant in the project description: the element
// "Hollant" with the network sizes, nodes, segments, segment labels and the flow-calculation
// stamp. GUI thread only.
#include "project/u_XmlValues.h"

class THollant;

// Deletes the network's incorrect nodes first (saving changes the network in memory), then
// appends "Hollant".
void SaveHollantXml(THollant *ANetwork, TXmlOut AParent);
// Reads the "Hollant" child of AParent; nothing when it is absent. Records with impossible
// values are repaired or dropped: a segment whose end nodes do not exist is left out (later
// segments and their labels move up), floor numbers are kept within the floors.
void LoadHollantXml(THollant *ANetwork, pugi::xml_node AParent, TXmlReadContext &AContext);
