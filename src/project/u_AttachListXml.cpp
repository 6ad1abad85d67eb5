/*
 * Turns the attachment list into XML and back, one child element per item; reading replaces
 * whatever the list held, and a stored file name passes through XmlSafeFileName before its item
 * reaches the list.
 */
#include "project/u_AttachListXml.h"

#include "project/u_AttachList.h"

#include <QSet>

void WriteAttachListNode(TXmlOut AParent, const TAttachList &AList)
{
    if (AList.Count() == 0)
        return;
    TXmlOut list = AParent.append_child("AttachList");
    for (int i = 0; i < AList.Count(); ++i) {
        const TAttachItem *item = AList.Item(i);
        TXmlOut node = list.append_child("AttachItem");
        XmlWriteListIndex(node, i);
        XmlWriteText(node, "Name", item->Name());
        if (!item->FullName().isEmpty())
            XmlWriteText(node, "FullName", item->FullName());
        XmlWriteInt(node, "AttachType", item->AttachType());
        if (!item->FileName().isEmpty())
            XmlWriteText(node, "FileName", item->FileName());
    }
}

void ReadAttachListNode(pugi::xml_node AElement, TAttachList &AList, TXmlReadContext &AContext)
{
    if (!AElement)
        return;
    AList.Clear();
    // Every attachment has a file of its own: an item naming a file an earlier one names is the
    // same attachment listed again, read once.
    QSet<QString> files;
    XmlForEachElement(AElement, [&](pugi::xml_node ANode) {
        auto item = std::make_unique<TAttachItem>();
        item->SetName(XmlReadText(ANode, "Name"));
        item->SetFullName(XmlReadText(ANode, "FullName"));
        // The bounds 0 to 2 keep the cast within the declared enumerators.
        item->SetAttachType(TAttachType(XmlReadIntRange(ANode, "AttachType", attNone, attNone, attApp2)));
        item->SetFileName(XmlSafeFileName(XmlReadText(ANode, "FileName"), AContext));
        // A name that was dropped is empty here. Items with an empty name skip the duplicate test,
        // so several of them can stay in the list.
        if (!item->FileName().isEmpty()) {
            if (files.contains(item->FileName()))
                return;
            files.insert(item->FileName());
        }
        AList.Add(std::move(item));
    });
}
