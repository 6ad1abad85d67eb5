#pragma once
// The value encodings of the program's XML documents: reals to six significant digits, booleans,
// date-times, attribute readers and writers, points and rectangles. Names are matched without
// regard to letter case on reading; a missing, empty or unreadable value gives the default the
// caller passes.
// The codec functions are pure and may be called from any thread; a read scope and the lookups
// it speeds up belong to the thread that opened it.
#include "base/u_DateTime.h"
#include "base/xml/u_XmlStream.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <pugixml.hpp>

struct TFloatRect;

// ---- Values ---------------------------------------------------------------------------------

// Six significant digits, "." as decimal point, no leading zero below 1, exponent form below
// 0.01 and from 1e8 (0.5 -> ".5", 0.005 -> "5E-3", 123456789 -> "1.23457E8").
QString XmlRealToText(double AValue);
// The same into a buffer of at least 32 characters; returns the length written.
int XmlRealToChars(double AValue, char *ABuffer);
// Standard real text with "." (the writer's forms included); false for anything else,
// non-finite values included.
bool XmlTextToReal(const char *AText, double &AValue);
bool XmlTextToInt(const char *AText, qint64 &AValue);
// "true"/"false" in any case, or an integer (0 false).
bool XmlTextToBool(const char *AText, bool &AValue);
// "yyyy-mm-ddThh:nn:ssZ" of the stored clock time, without conversion or fraction.
QString XmlDateTimeToText(TDateTime AValue);
// Fixed positions; a zone suffix is ignored, any fault gives ADefault.
TDateTime XmlTextToDateTime(const QString &AText, TDateTime ADefault);

// ---- Nodes ------------------------------------------------------------------------------------

// The first child element named AName without regard to case.
pugi::xml_node XmlChild(pugi::xml_node ANode, const char *AName);
pugi::xml_attribute XmlAttr(pugi::xml_node ANode, const char *AName);
// While it lives, attribute lookups on nodes of ADoc that follow the written order cost one
// comparison. ADoc must outlive the scope and must not change while it lasts. Scopes nest.
class TXmlReadScope {
public:
    explicit TXmlReadScope(const pugi::xml_document &ADoc);
    ~TXmlReadScope();
    TXmlReadScope(const TXmlReadScope &) = delete;
    TXmlReadScope &operator=(const TXmlReadScope &) = delete;

private:
    // The document of the enclosing scope.
    pugi::xml_node FRoot;
};
bool XmlNameIs(pugi::xml_node ANode, const char *AName);
// Names compared without regard to (ASCII) letter case.
bool XmlSameName(const char *A, const char *B);
// Number of child elements.
int XmlElementCount(pugi::xml_node ANode);

// Calls AProc for every child element in document order.
template <typename F> void XmlForEachElement(pugi::xml_node ANode, F AProc)
{
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            AProc(child);
}

// ---- Attribute writers ------------------------------------------------------------------------

void XmlWriteInt(TXmlOut ANode, const char *AName, qint64 AValue);
void XmlWriteReal(TXmlOut ANode, const char *AName, double AValue);
void XmlWriteBool(TXmlOut ANode, const char *AName, bool AValue);
void XmlWriteText(TXmlOut ANode, const char *AName, const QString &AValue);
// The bytes AValue takes in a file as XmlWriteText writes it (UTF-8, escaped), as a reader
// measures a value against its bound.
qint64 XmlTextBytes(const QString &AValue);
void XmlWriteDateTime(TXmlOut ANode, const char *AName, TDateTime AValue);

// ---- Attribute readers (ADefault when absent, empty or unreadable) ----------------------------

qint64 XmlReadInt(pugi::xml_node ANode, const char *AName, qint64 ADefault);
// Outside AMin..AMax gives ADefault too.
int XmlReadIntRange(pugi::xml_node ANode, const char *AName, int ADefault, int AMin, int AMax);
// Any 32-bit integer.
int XmlReadInt32(pugi::xml_node ANode, const char *AName, int ADefault);
double XmlReadReal(pugi::xml_node ANode, const char *AName, double ADefault);
bool XmlReadBool(pugi::xml_node ANode, const char *AName, bool ADefault);
QString XmlReadText(pugi::xml_node ANode, const char *AName, const QString &ADefault = QString());
TDateTime XmlReadDateTime(pugi::xml_node ANode, const char *AName, TDateTime ADefault);

// ---- File names ---------------------------------------------------------------------------------

// A file name read from a document: accepted only as a bare name (no folder part, no "." or
// "..", no drive, no control characters), so that nothing read can point outside the folder
// the document belongs to. An empty name is accepted as empty.
bool IsBareFileName(const QString &AName);

// ---- Value groups -----------------------------------------------------------------------------

// "Index" of a list item.
void XmlWriteListIndex(TXmlOut ANode, int AIndex);
// A named child element with "X" and "Y".
void XmlWritePoint(TXmlOut AParent, const char *AName, const QPoint &APoint);
// False (APoint unchanged) when the element is absent; the current coordinates are the defaults.
bool XmlReadPoint(pugi::xml_node AParent, const char *AName, QPoint &APoint);
// "Left", "Top", "Right", "Bottop".
void XmlWriteFloatRect(TXmlOut AParent, const char *AName, const TFloatRect &ARect);
void XmlReadFloatRect(pugi::xml_node AParent, const char *AName, TFloatRect &ARect);
// Child points "topleft" and "bottomright"; valid only with both.
void XmlWriteIntRect(TXmlOut AParent, const char *AName, const QRect &ARect);
bool XmlReadIntRect(pugi::xml_node AParent, const char *AName, QRect &ARect);
