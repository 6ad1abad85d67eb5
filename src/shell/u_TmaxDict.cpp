/*
 * Gives the temperature dictionary its columns, its sort keys and its two stored forms, XML nodes
 * and lines of delimited text. An entry answers for its place and temperature itself and hands
 * other attribute names to the base item. ReadItem and WriteItem use the same three value names,
 * so a change to one needs the same change in the other. The GUID and the client flag reach an
 * entry through its constructor.
 */
#include "shell/u_TmaxDict.h"

#include "base/FloatUtils.h"
#include "base/u_GlobalState.h"
#include "base/xml/u_XmlValues.h"

const TDictAttrs &TTmaxItem::ClassAttrs()
{
    static const TDictAttrs attrs{
        {QStringLiteral("NAME"), QStringLiteral("Регион"), atLongStr},
        {QStringLiteral("PLACE"), QStringLiteral("Населенный пункт"), atLongStr},
        {QStringLiteral("TMAX"), QStringLiteral("Максимальная температура, °С"), atNumeric},
    };
    return attrs;
}

bool TTmaxItem::GetAttrValue(const QString &AName, QString &AValue) const
{
    if (SameAttr(AName, "PLACE")) {
        AValue = FPlace;
        return true;
    }
    if (SameAttr(AName, "TMAX")) {
        AValue = FormatFloat(QStringLiteral("0.##"), FTmax);
        return true;
    }
    return TDictItem::GetAttrValue(AName, AValue);
}

bool TTmaxItem::AttrSortKey(const QString &AName, TDictSortKey &AKey) const
{
    // Upper case on both sides of a comparison makes the order of settlements ignore letter case.
    if (SameAttr(AName, "PLACE")) {
        AKey.IsNumber = false;
        AKey.Text = FPlace.toUpper();
        return true;
    }
    if (SameAttr(AName, "TMAX")) {
        // A number key puts 9 before 10; compared as text, "10" would come first.
        AKey.IsNumber = true;
        AKey.Number = FTmax;
        return true;
    }
    return TDictItem::AttrSortKey(AName, AKey);
}

void TTmaxItem::Assign(const TDictItem &ASrcItem)
{
    TDictItem::Assign(ASrcItem);
    // A source of another item kind gives just the base fields; place and temperature then keep
    // their values.
    if (const auto *src = dynamic_cast<const TTmaxItem *>(&ASrcItem)) {
        FPlace = src->FPlace;
        FTmax = src->FTmax;
    }
}

TXmlTmaxSerializer::TXmlTmaxSerializer(TTmaxItemList &ADict)
    : TXmlTmaxSerializer(ADict, GetExeDictPath() + QStringLiteral("Tmax"),
                         GetUserDictPath() + QStringLiteral("Tmax"))
{
}

TXmlTmaxSerializer::TXmlTmaxSerializer(TTmaxItemList &ADict, const QString &ACommonDataPath,
                                       const QString &AClientDataPath)
    : TXmlDictSerializer<TTmaxItem>(ADict, ACommonDataPath, AClientDataPath)
{
}

bool TXmlTmaxSerializer::ReadItem(pugi::xml_node ANode, std::unique_ptr<TTmaxItem> &AItem, bool AIsClient,
                                  const QString &AGUID, const QString &)
{
    AItem = std::make_unique<TTmaxItem>(AGUID, AIsClient);
    AItem->SetName(XmlReadText(ANode, "Name").trimmed());
    AItem->SetPlace(XmlReadText(ANode, "Place").trimmed());
    AItem->SetTmax(XmlReadReal(ANode, "Tmax", 0));
    return true;
}

bool TXmlTmaxSerializer::WriteItem(TXmlOut ANode, const TTmaxItem &AItem) const
{
    XmlWriteText(ANode, "Name", AItem.Name());
    XmlWriteText(ANode, "Place", AItem.Place());
    XmlWriteReal(ANode, "Tmax", AItem.Tmax());
    return true;
}

// False means a line to pass over, with AItem untouched. Fields go by position: "Region;Town;38"
// sets name, place and 38 degrees, the number being read against the form's limits of -100 to 100.
bool TXmlTmaxSerializer::ParseItemLine(TTmaxItem &AItem, const QString &ALine, const QString &,
                                       QStringList &) const
{
    if (LineSkipped(ALine))
        return false;
    const TLineFields fields = LineFields(ALine);
    AItem.SetName(TextField(fields, 0));
    AItem.SetPlace(TextField(fields, 1));
    AItem.SetTmax(NumberField(fields, 2, TTmaxInputs::Tmax));
    return true;
}
