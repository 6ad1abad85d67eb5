/*
 * Holds what the project's XML readers and writers share: identity, outline and time-stamp
 * attributes, and the accounting that keeps a document within limits. On reading, a list is
 * counted and its memory charged to a TXmlReadContext before its objects are made, so an oversized
 * document ends in EQvError early. On writing, the list writers report the same figures to a tally
 * reached through a thread-local pointer, which TXmlObjectTally::Charge later replays through the
 * same checks. Single values out of range are clamped or replaced instead of refusing the
 * document.
 */
#include "project/u_XmlValues.h"

#include "base/uResultInfo.h"
#include "base/u_BaseObjects.h"
#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"
#include "plan/u_XqClasses.h"

#include <algorithm>
#include <limits>

// ---- Reading context --------------------------------------------------------------------------

void TXmlReadContext::Warn(const QString &AText)
{
    Messages.append(AText);
    if (OnMessage)
        OnMessage(AText);
}

// Takes 64 bits so that a huge index is compared before it is narrowed. With FloorCount 5, -3
// gives 0, 4 stays 4 and 7 gives 4; with FloorCount 0 only negative values and those above the int
// range change.
int TXmlReadContext::ClampFloor(qint64 AFloor) const
{
    if (AFloor < 0)
        return 0;
    if (FloorCount > 0 && AFloor >= FloorCount)
        return FloorCount - 1;
    return AFloor > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                    : static_cast<int>(AFloor);
}

// Const because readers hold the context as const; the running total is mutable. The bytes are
// added before the test, so the total still includes them after a throw. A limit of 0 or less
// turns the test off while the total keeps growing.
void TXmlReadContext::Charge(qint64 ABytes) const
{
    ObjectBytes += ABytes;
    if (MaxObjectBytes > 0 && ObjectBytes > MaxObjectBytes)
        throw EQvError(QStringLiteral("Объекты файла заняли бы в памяти больше допустимых %1 МБ.")
                           .arg(MaxObjectBytes >> 20));
}

void TXmlReadContext::ChargeTree(const TXmlCost &ACost) const
{
    // For a tree of 30 MB with 2 MB of long values this charges 34 MB; TreeFreed gives back 30,
    // and the 4 MB for the strings stay charged.
    Charge(ACost.Tree + 2 * ACost.LongValues);
}

void TXmlReadContext::TreeFreed(const TXmlCost &ACost) const
{
    // Expects the same cost that ChargeTree was given, once per tree; otherwise the total drifts
    // from what is really held.
    ObjectBytes -= ACost.Tree;
}

namespace {

void CheckCount(qint64 ACount, const TXmlObjectKind &AKind)
{
    // A count equal to the limit still passes.
    if (ACount > AKind.Max)
        throw EQvError(QStringLiteral("Число %1 в файле (%2) больше допустимого (%3).")
                           .arg(QString::fromUtf8(AKind.Plural))
                           .arg(ACount)
                           .arg(AKind.Max));
}

} // namespace

void XmlCheckObjectCount(qint64 ACount, const TXmlObjectKind &AKind, const TXmlReadContext &AContext,
                         qint64 AAlready)
{
    // The limit holds for these and those before; what they take is only these.
    CheckCount(AAlready + ACount, AKind);
    // The product is computed in 64 bits: 50,000 rooms of 700 bytes charge 35,000,000.
    AContext.Charge(ACount * AKind.Bytes);
}

TXmlObjects::TXmlObjects(pugi::xml_node AList, const TXmlObjectKind &AKind, const TXmlReadContext &AContext,
                         int AAlready)
    : FList(AList), FKind(AKind)
{
    // Runs after FList and FKind are set, which ForEach reads. FKind is a reference, so the kind
    // passed in must outlive this object, as the constants of xmlobjects do.
    ForEach([&](pugi::xml_node) { ++FCount; });
    XmlCheckObjectCount(FCount, AKind, AContext, AAlready);
}

// ---- Objects written ------------------------------------------------------------------------------

namespace {
// Not owned; set and restored by TXmlTallyScope, one pointer per thread.
thread_local TXmlObjectTally *CurrentTally = nullptr;
} // namespace

// Vertices recorded after the last list belong to the part that ends here. The pending sum
// restarts at 0 so that they are not charged again before the next part's first list.
void TXmlObjectTally::ClosePart()
{
    if (!FParts.empty())
        FParts.back().LastBytes += FPending;
    FPending = 0;
}

void TXmlObjectTally::BeginPart(const char *AName)
{
    ClosePart();
    // The part begins at the index the next list will get. A part without lists therefore has the
    // same First as the part after it, and Charge finds an empty range.
    FParts.push_back(TPart{AName, FLists.size(), 0});
    // Counts kept per variant start anew with each part.
    FInPart.clear();
}

void TXmlObjectTally::Objects(const TXmlObjectKind &AKind, qint64 ACount, qint64 AAlready)
{
    if (FParts.empty())
        BeginPart("");
    // An empty list checks only what was checked before it.
    if (ACount > 0) {
        // Keeps the vertices recorded since the previous list in front of this one, so the replay
        // charges in the recorded order. The kind is stored by address and must outlive the tally.
        FLists.push_back(TList{&AKind, AAlready, ACount, FPending});
        FPending = 0;
    }
    // Kinds are told apart by address, not by element name, so writers must pass the same constant
    // each time.
    const auto in =
        std::find_if(FInPart.begin(), FInPart.end(), [&](const auto &A) { return A.first == &AKind; });
    if (in != FInPart.end())
        in->second += ACount;
    else
        FInPart.emplace_back(&AKind, ACount);
}

qint64 TXmlObjectTally::InPart(const TXmlObjectKind &AKind) const
{
    for (const auto &[kind, count] : FInPart)
        if (kind == &AKind)
            return count;
    return 0;
}

// Replays one part against AContext, which keeps its sum between calls, so several parts can share
// one budget. APart must lie in 0 .. PartCount() - 1; it is not checked here.
void TXmlObjectTally::Charge(int APart, const TXmlReadContext &AContext) const
{
    const TPart &part = FParts[size_t(APart)];
    const size_t end = size_t(APart) + 1 < FParts.size() ? FParts[size_t(APart) + 1].First : FLists.size();
    for (size_t i = part.First; i < end; ++i) {
        const TList &list = FLists[i];
        AContext.Charge(list.BytesBefore);
        XmlCheckObjectCount(list.Count, *list.Kind, AContext, list.Already);
    }
    // The last part may still be open: its trailing vertices are then in FPending and not yet in
    // LastBytes.
    AContext.Charge(part.LastBytes + (size_t(APart) + 1 == FParts.size() ? FPending : 0));
}

// Scopes may nest, each restoring the pointer it found, so they must end in reverse order. The
// tally has to outlive its scope.
TXmlTallyScope::TXmlTallyScope(TXmlObjectTally *ATally) : FBefore(CurrentTally)
{
    CurrentTally = ATally;
}

TXmlTallyScope::~TXmlTallyScope()
{
    CurrentTally = FBefore;
}

void XmlTallyObjects(const TXmlObjectKind &AKind, qint64 ACount, qint64 AAlready)
{
    if (CurrentTally != nullptr)
        CurrentTally->Objects(AKind, ACount, AAlready);
}

void XmlTallyPartObjects(const TXmlObjectKind &AKind, qint64 ACount)
{
    // InPart is read before Objects adds to it: after 10 points of one room, a list of 5 is
    // recorded with 10 already counted and checked as 15.
    if (CurrentTally != nullptr)
        CurrentTally->Objects(AKind, ACount, CurrentTally->InPart(AKind));
}

TXmlObjectTally *XmlCurrentTally()
{
    return CurrentTally;
}

void XmlTallyPart(const char *AName)
{
    if (CurrentTally != nullptr)
        CurrentTally->BeginPart(AName);
}

QString XmlSafeFileName(const QString &AName, TXmlReadContext &AContext)
{
    if (IsBareFileName(AName))
        return AName;
    AContext.Warn(QStringLiteral("Имя файла \"%1\" в описании проекта отклонено: "
                                 "допускается только имя файла в папке проекта.")
                      .arg(AName));
    return QString();
}

// ---- Shared attribute groups ------------------------------------------------------------------

void XmlWriteIdentity(TXmlOut ANode, const TClonableObject *AObject)
{
    if (AObject->HasID())
        XmlWriteInt(ANode, "ID", AObject->ID());
    if (!AObject->IsDefaultName())
        XmlWriteText(ANode, "Name", AObject->StoredName());
    if (!AObject->InCalc())
        XmlWriteBool(ANode, "InCalc", false);
}

void XmlReadIdentity(pugi::xml_node ANode, TClonableObject *AObject)
{
    // Read as 64 bits so that 4294967296 is seen as too large and becomes 0 instead of wrapping.
    const qint64 id = XmlReadInt(ANode, "ID", 0);
    AObject->SetID(id > 0 && id <= std::numeric_limits<quint32>::max() ? static_cast<quint32>(id) : 0);
    AObject->SetName(XmlReadText(ANode, "Name"));
    bool inCalc = XmlReadBool(ANode, "InCalc", true);
    // The value just read serves as the default, so an unreadable older attribute changes nothing.
    if (XmlAttr(ANode, "IsIncludeToCalc"))
        inCalc = XmlReadBool(ANode, "IsIncludeToCalc", inCalc);
    AObject->SetInCalc(inCalc);
}

void XmlWritePlanObject(TXmlOut ANode, const TXqGraphicObject *AObject)
{
    XmlWriteIdentity(ANode, AObject);
    XmlWriteInt(ANode, "Floor", AObject->Floor());
    if (AObject->Level() != 0)
        XmlWriteInt(ANode, "Level", AObject->Level());
}

void XmlReadPlanObject(pugi::xml_node ANode, TXqGraphicObject *AObject, const TXmlReadContext &AContext)
{
    XmlReadIdentity(ANode, AObject);
    // Without the attribute the object keeps its own floor, which is clamped as well.
    AObject->SetFloor(AContext.ClampFloor(XmlReadInt(ANode, "Floor", AObject->Floor())));
    AObject->SetLevel(static_cast<quint8>(XmlReadIntRange(ANode, "Level", 0, 0, 255)));
}

void XmlWritePolygon(TXmlOut ANode, const TXqPolygonObject *AObject)
{
    XmlWritePlanObject(ANode, AObject);
    // Matches the charge in XmlReadPolygon, 8 bytes a vertex: an outline of 100 vertices counts
    // 800 on both sides.
    if (CurrentTally != nullptr)
        CurrentTally->Bytes(AObject->Bounds.size() * xmlobjects::VertexBytes);
    TXmlOut bounds = ANode.append_child("Bounds");
    for (int i = 0; i < AObject->Bounds.size(); ++i) {
        TXmlOut point = bounds.append_child("Point");
        XmlWriteListIndex(point, i);
        XmlWriteInt(point, "X", AObject->Bounds.at(i).x());
        XmlWriteInt(point, "Y", AObject->Bounds.at(i).y());
    }
}

void XmlReadPolygon(pugi::xml_node ANode, TXqPolygonObject *AObject, const TXmlReadContext &AContext)
{
    XmlReadPlanObject(ANode, AObject, AContext);
    AObject->Bounds.clear();
    const pugi::xml_node bounds = XmlChild(ANode, "Bounds");
    if (!bounds)
        return;
    // One allocation of the outline's size instead of one per doubling.
    qsizetype count = 0;
    for (pugi::xml_node child = bounds.first_child(); child; child = child.next_sibling())
        ++count;
    // Charged before the allocation, so a refused outline reserves nothing. The count takes in
    // every child node and is thus an upper bound of the vertices kept.
    AContext.Charge(count * xmlobjects::VertexBytes);
    AObject->Bounds.reserve(count);
    XmlForEachElement(bounds, [&](pugi::xml_node APoint) {
        if (!XmlNameIs(APoint, "Point"))
            return; // no vertex
        // In the written order (the lookups are fastest so).
        const int x = XmlReadInt32(APoint, "X", 0);
        // Only neighbours are compared: A, A, B, A becomes A, B, A, so a closing vertex equal to
        // the first is kept.
        const int y = XmlReadInt32(APoint, "Y", 0);
        const QPoint point(x, y);
        // A vertex repeating the one before it adds no edge.
        if (AObject->Bounds.isEmpty() || AObject->Bounds.constLast() != point)
            AObject->Bounds.append(point);
    });
}

TXmlOut XmlWriteResultInfo(TXmlOut AParent, const char *AName, const TResultInfo *AInfo)
{
    TXmlOut node = AParent.append_child(AName);
    node.append_child("DateTimeOfCalc")
        .SetText(XmlDateTimeToText(AInfo->DateTimeOfCalc()).toLatin1().constData());
    node.append_child("FirstDateTime")
        .SetText(XmlDateTimeToText(AInfo->FirstDateTime()).toLatin1().constData());
    return node;
}

void XmlReadResultInfo(pugi::xml_node AParent, const char *AName, TResultInfo *AInfo)
{
    const pugi::xml_node node = XmlChild(AParent, AName);
    if (!node)
        return;
    // A missing child leaves the stamp's current value, since that value is passed as the default.
    const auto read = [&](const char *AChild, TDateTime ADefault) {
        const pugi::xml_node child = XmlChild(node, AChild);
        return child ? XmlTextToDateTime(QString::fromUtf8(child.child_value()), ADefault) : ADefault;
    };
    const TDateTime calc = read("DateTimeOfCalc", AInfo->DateTimeOfCalc());
    const TDateTime first = read("FirstDateTime", AInfo->FirstDateTime());
    AInfo->Setup(calc, first);
}
