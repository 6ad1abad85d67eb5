#pragma once
// The outdoor-temperature dictionary: per region and settlement the maximum outdoor air
// temperature in degrees Celsius. Folder kind "Tmax". GUI thread only.
#include "shell/u_DictItems.h"

// What an entry's form takes, held to by an import as well.
struct TTmaxInputs {
    static constexpr TInputField Tmax{"Максимальная температура наружного воздуха, °С", {-100, 100}};
};

class TTmaxItem : public TDictItem {
public:
    using TDictItem::TDictItem;

    const QString &Place() const { return FPlace; }
    void SetPlace(const QString &AValue) { FPlace = AValue; }
    double Tmax() const { return FTmax; }
    void SetTmax(double AValue) { FTmax = AValue; }

    bool GetAttrValue(const QString &AName, QString &AValue) const override;
    bool AttrSortKey(const QString &AName, TDictSortKey &AKey) const override;
    void Assign(const TDictItem &ASrcItem) override;
    static const TDictAttrs &ClassAttrs();
    static int AttrCount() { return DictAttrCount(ClassAttrs()); }
    static bool AttrInfo(const QString &AName, QString &ACaption, TAttrType &AType)
    {
        return DictAttrInfo(ClassAttrs(), AName, ACaption, AType);
    }
    static bool AttrName(int AIndex, QString &AName) { return DictAttrName(ClassAttrs(), AIndex, AName); }
    const TDictAttrs &Attrs() const override { return ClassAttrs(); }

private:
    QString FPlace;
    double FTmax = 0;
};

class TTmaxItemList : public TDictItemList<TTmaxItem> {};

class TXmlTmaxSerializer : public TXmlDictSerializer<TTmaxItem> {
public:
    // Over GetExeDictPath() + "Tmax" and GetUserDictPath() + "Tmax".
    explicit TXmlTmaxSerializer(TTmaxItemList &ADict);
    TXmlTmaxSerializer(TTmaxItemList &ADict, const QString &ACommonDataPath, const QString &AClientDataPath);
    // The element, "GUID", "Name", "Place", "Tmax".
    int ItemNodesAtMost() const override { return 5; }

protected:
    bool ReadItem(pugi::xml_node ANode, std::unique_ptr<TTmaxItem> &AItem, bool AIsClient,
                  const QString &AGUID, const QString &ADataPath) override;
    bool WriteItem(TXmlOut ANode, const TTmaxItem &AItem) const override;
    // "region;settlement;temperature".
    bool ParseItemLine(TTmaxItem &AItem, const QString &ALine, const QString &ADataPath,
                       QStringList &AWarnings) const override;
};
