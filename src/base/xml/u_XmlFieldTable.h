#pragma once
// One list of the stored values of an object that both the writer and the reader walk, so that
// the two cannot drift apart. A field is a name, how to reach the value (a member or a getter and
// a setter), its kind (text, integer, real, Boolean, date-time) and where it sits:
//  - Attribute: an attribute of the object's element. An empty attribute reads as absent.
//  - Element: the text of a child element (written without text when empty); read from an
//    attribute of that name first, then from the child; an empty one reads as empty.
// Names are matched without regard to letter case on reading. A value that is absent or does not
// read as its kind (or lies outside the field's range) gives the field's default, or keeps the
// current value where the field says so. Fields are written in the order of the table; a field of
// a later stage is read only when the reader asks for that stage, for values whose setters need
// others read first. A field may be written only (what the reader rebuilds by other means), and a
// custom field writes and reads its own piece of the element.
// Tables are built once and then only read; they may be shared between threads, the objects and
// documents they work on may not.
#include "base/u_DateTime.h"
#include "base/xml/u_XmlStream.h"
#include "base/xml/u_XmlValues.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

enum class TXmlFieldPlace : std::uint8_t { Attribute, Element };

// The text forms of reals.
enum class TXmlRealForm : std::uint8_t {
    Short,      // as XmlRealToText: ".5", "-.5"
    LeadingZero // "0.5", "-0.5"
};

// Marks a field whose absent or unreadable value keeps the object's current one.
struct TXmlKeep {};
inline constexpr TXmlKeep kXmlKeep{};

// ---- Value codecs shared by the tables --------------------------------------------------------

// The character data of an element; the pieces of mixed content are joined.
inline QByteArray XmlFieldNodeText(pugi::xml_node ANode)
{
    QByteArray result;
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            result += child.value();
    return result;
}

inline QByteArray XmlFieldRealText(double AValue, TXmlRealForm AForm)
{
    QByteArray text = XmlRealToText(AValue).toLatin1();
    if (AForm == TXmlRealForm::LeadingZero) {
        if (text.startsWith('.'))
            text.prepend('0');
        else if (text.startsWith("-."))
            text.insert(1, '0');
    }
    return text;
}

// The stored text of AName; std::nullopt when absent.
inline std::optional<QByteArray> XmlFieldFind(pugi::xml_node ANode, const char *AName, TXmlFieldPlace APlace)
{
    if (const pugi::xml_attribute attr = XmlAttr(ANode, AName))
        return QByteArray(attr.value());
    if (APlace == TXmlFieldPlace::Element)
        if (const pugi::xml_node child = XmlChild(ANode, AName))
            return XmlFieldNodeText(child);
    return std::nullopt;
}

// Writes AText as the value AName.
inline void XmlFieldPut(pugi::xml_node ANode, const char *AName, TXmlFieldPlace APlace,
                        const QByteArray &AText)
{
    if (APlace == TXmlFieldPlace::Attribute) {
        TXmlOut(ANode).AppendAttribute(AName, AText.constData(), size_t(AText.size()));
        return;
    }
    pugi::xml_node node = ANode.append_child(AName);
    if (!AText.isEmpty())
        node.append_child(pugi::node_pcdata).set_value(AText.constData());
}

// The readers of the kinds: false when absent or unreadable.
inline bool XmlFieldToInt(const std::optional<QByteArray> &AText, qint64 &AValue)
{
    return AText && XmlTextToInt(AText->constData(), AValue);
}

inline bool XmlFieldToReal(const std::optional<QByteArray> &AText, double &AValue)
{
    return AText && XmlTextToReal(AText->constData(), AValue);
}

inline bool XmlFieldToBool(const std::optional<QByteArray> &AText, bool &AValue)
{
    return AText && XmlTextToBool(AText->constData(), AValue);
}

// How a field reaches its value of type V in an object of type T.
template <typename T, typename V> struct TXmlAccess {
    std::function<V(const T &)> Get;
    std::function<void(T &, V)> Set;

    // A member of any type that converts to and from V.
    template <typename M>
    TXmlAccess(M T::*AMember) // NOLINT(google-explicit-constructor): a member is the usual access
        : Get([AMember](const T &AObject) { return static_cast<V>(AObject.*AMember); }),
          Set([AMember](T &AObject, V AValue) { AObject.*AMember = static_cast<M>(AValue); })
    {
    }
    TXmlAccess(std::function<V(const T &)> AGet, std::function<void(T &, V)> ASet)
        : Get(std::move(AGet)), Set(std::move(ASet))
    {
    }
};

template <typename T> class TXmlFieldTable {
public:
    // Writes the value's text; std::nullopt leaves the field out.
    using TSave = std::function<std::optional<QByteArray>(const T &)>;
    // AText is the stored text, std::nullopt when absent.
    using TLoad = std::function<void(T &, const std::optional<QByteArray> &AText, QStringList *AMessages)>;
    using TSaveNode = std::function<void(const T &, pugi::xml_node)>;
    using TLoadNode = std::function<void(T &, pugi::xml_node, QStringList *AMessages)>;

    explicit TXmlFieldTable(TXmlFieldPlace APlace, TXmlRealForm ARealForm = TXmlRealForm::LeadingZero)
        : FPlace(APlace), FRealForm(ARealForm)
    {
    }

    // The place of the fields added after this call.
    TXmlFieldTable &Place(TXmlFieldPlace APlace)
    {
        FPlace = APlace;
        return *this;
    }
    // The reading stage of the fields added after this call (0 at first).
    TXmlFieldTable &Stage(int AStage)
    {
        FStage = AStage;
        return *this;
    }

    // Text; AMaxLength > 0 cuts it to that many characters on both ways.
    TXmlFieldTable &Text(const char *AName, TXmlAccess<T, QString> AAccess,
                         const QString &ADefault = QString(), int AMaxLength = 0)
    {
        return AddText(AName, std::move(AAccess), ADefault, false, AMaxLength);
    }
    TXmlFieldTable &Text(const char *AName, TXmlAccess<T, QString> AAccess, TXmlKeep)
    {
        return AddText(AName, std::move(AAccess), QString(), true, 0);
    }

    // Integers within AMin .. AMax.
    TXmlFieldTable &Int(const char *AName, TXmlAccess<T, qint64> AAccess, qint64 ADefault,
                        qint64 AMin = std::numeric_limits<qint64>::min(),
                        qint64 AMax = std::numeric_limits<qint64>::max())
    {
        return AddInt(AName, std::move(AAccess), ADefault, false, AMin, AMax);
    }
    TXmlFieldTable &Int(const char *AName, TXmlAccess<T, qint64> AAccess, TXmlKeep,
                        qint64 AMin = std::numeric_limits<qint64>::min(),
                        qint64 AMax = std::numeric_limits<qint64>::max())
    {
        return AddInt(AName, std::move(AAccess), 0, true, AMin, AMax);
    }
    // Any 32-bit integer.
    TXmlFieldTable &Int32(const char *AName, TXmlAccess<T, qint64> AAccess, int ADefault)
    {
        return Int(AName, std::move(AAccess), ADefault, std::numeric_limits<int>::min(),
                   std::numeric_limits<int>::max());
    }
    TXmlFieldTable &Int32(const char *AName, TXmlAccess<T, qint64> AAccess, TXmlKeep)
    {
        return Int(AName, std::move(AAccess), kXmlKeep, std::numeric_limits<int>::min(),
                   std::numeric_limits<int>::max());
    }

    TXmlFieldTable &Real(const char *AName, TXmlAccess<T, double> AAccess, double ADefault)
    {
        const TXmlRealForm form = FRealForm;
        return Add(
            AName,
            [get = AAccess.Get, form](const T &AObject) { return XmlFieldRealText(get(AObject), form); },
            [set = AAccess.Set, ADefault](T &AObject, const std::optional<QByteArray> &AText, QStringList *) {
                double value = 0;
                set(AObject, XmlFieldToReal(AText, value) ? value : ADefault);
            });
    }

    TXmlFieldTable &Bool(const char *AName, TXmlAccess<T, bool> AAccess, bool ADefault)
    {
        return AddBool(AName, std::move(AAccess), ADefault, false);
    }
    TXmlFieldTable &Bool(const char *AName, TXmlAccess<T, bool> AAccess, TXmlKeep)
    {
        return AddBool(AName, std::move(AAccess), false, true);
    }

    // "yyyy-mm-ddThh:nn:ssZ"; keeps the current value when absent or unreadable.
    TXmlFieldTable &DateTime(const char *AName, TXmlAccess<T, TDateTime> AAccess, TXmlKeep)
    {
        return Add(
            AName,
            [get = AAccess.Get](const T &AObject) { return XmlDateTimeToText(get(AObject)).toLatin1(); },
            [get = AAccess.Get, set = AAccess.Set](T &AObject, const std::optional<QByteArray> &AText,
                                                   QStringList *) {
                if (AText)
                    set(AObject, XmlTextToDateTime(QString::fromUtf8(*AText), get(AObject)));
            });
    }

    // A field with its own text forms. Either side may be empty: a field without ALoad is
    // written only, one without ASave read only.
    TXmlFieldTable &Add(const char *AName, TSave ASave, TLoad ALoad)
    {
        FFields.push_back({AName, FPlace, FStage, std::move(ASave), std::move(ALoad), {}, {}});
        return *this;
    }
    // A piece of the element that the field writes and reads itself.
    TXmlFieldTable &Custom(TSaveNode ASave, TLoadNode ALoad)
    {
        FFields.push_back({nullptr, FPlace, FStage, {}, {}, std::move(ASave), std::move(ALoad)});
        return *this;
    }

    void Save(const T &AObject, pugi::xml_node ANode) const
    {
        for (const TField &f : FFields) {
            if (f.SaveNode) {
                f.SaveNode(AObject, ANode);
            } else if (f.Save) {
                if (const std::optional<QByteArray> text = f.Save(AObject))
                    XmlFieldPut(ANode, f.Name, f.Place, *text);
            }
        }
    }

    void Load(T &AObject, pugi::xml_node ANode, QStringList *AMessages = nullptr, int AStage = 0) const
    {
        for (const TField &f : FFields) {
            if (f.Stage != AStage)
                continue;
            if (f.LoadNode)
                f.LoadNode(AObject, ANode, AMessages);
            else if (f.Load)
                f.Load(AObject, XmlFieldFind(ANode, f.Name, f.Place), AMessages);
        }
    }

private:
    struct TField {
        const char *Name;
        TXmlFieldPlace Place;
        int Stage;
        TSave Save;
        TLoad Load;
        TSaveNode SaveNode;
        TLoadNode LoadNode;
    };

    TXmlFieldTable &AddText(const char *AName, TXmlAccess<T, QString> AAccess, const QString &ADefault,
                            bool AKeep, int AMaxLength)
    {
        // An empty attribute counts as absent, an empty element as an empty text.
        const bool emptyIsAbsent = FPlace == TXmlFieldPlace::Attribute;
        return Add(
            AName,
            [get = AAccess.Get, AMaxLength](const T &AObject) {
                const QString text = get(AObject);
                return (AMaxLength > 0 ? text.left(AMaxLength) : text).toUtf8();
            },
            [set = AAccess.Set, ADefault, AKeep, AMaxLength,
             emptyIsAbsent](T &AObject, const std::optional<QByteArray> &AText, QStringList *) {
                if (!AText || (emptyIsAbsent && AText->isEmpty())) {
                    if (!AKeep)
                        set(AObject, ADefault);
                    return;
                }
                const QString text = QString::fromUtf8(*AText);
                set(AObject, AMaxLength > 0 ? text.left(AMaxLength) : text);
            });
    }

    TXmlFieldTable &AddInt(const char *AName, TXmlAccess<T, qint64> AAccess, qint64 ADefault, bool AKeep,
                           qint64 AMin, qint64 AMax)
    {
        return Add(
            AName, [get = AAccess.Get](const T &AObject) { return QByteArray::number(get(AObject)); },
            [set = AAccess.Set, ADefault, AKeep, AMin,
             AMax](T &AObject, const std::optional<QByteArray> &AText, QStringList *) {
                qint64 value = 0;
                if (XmlFieldToInt(AText, value) && value >= AMin && value <= AMax)
                    set(AObject, value);
                else if (!AKeep)
                    set(AObject, ADefault);
            });
    }

    TXmlFieldTable &AddBool(const char *AName, TXmlAccess<T, bool> AAccess, bool ADefault, bool AKeep)
    {
        return Add(
            AName,
            [get = AAccess.Get](const T &AObject) {
                return get(AObject) ? QByteArray("true") : QByteArray("false");
            },
            [set = AAccess.Set, ADefault, AKeep](T &AObject, const std::optional<QByteArray> &AText,
                                                 QStringList *) {
                bool value = false;
                if (XmlFieldToBool(AText, value))
                    set(AObject, value);
                else if (!AKeep)
                    set(AObject, ADefault);
            });
    }

    TXmlFieldPlace FPlace;
    TXmlRealForm FRealForm;
    int FStage = 0;
    std::vector<TField> FFields;
};
