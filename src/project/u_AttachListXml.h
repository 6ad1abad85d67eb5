#pragma once
// The element "AttachList" of the project description: one "AttachItem" per attachment. The
// project package writes and reads it beside the rest of the description. GUI thread only.
#include "project/u_XmlValues.h"

class TAttachList;

// Appends "AttachList" to AParent; nothing when the list is empty.
void WriteAttachListNode(TXmlOut AParent, const TAttachList &AList);
// Empties the list and fills it from AElement; nothing when AElement is null. A stored file
// name that is not a bare name is dropped with a message.
void ReadAttachListNode(pugi::xml_node AElement, TAttachList &AList, TXmlReadContext &AContext);
