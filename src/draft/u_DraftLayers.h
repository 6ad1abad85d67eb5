#pragma once
// Layers decide which draft items are shown: a layer names one item kind or all, is visible or
// hidden, and for the kinds with measured values holds restrictions on them (rooms higher than
// 3 m, doors that are no fire doors, notes that hold a word). An item is shown when a visible
// layer accepts it; a draft without layers shows everything. Layer sets are ".dml" files, one
// line per layer; the known sets and the one in use are listed in "DraftModel.ini" in the home
// folder. GUI thread only.
#include "draft/u_DraftModel.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TDraftLayer {
public:
    // A new layer is hidden and has no name.
    explicit TDraftLayer(TDraftItemType AItemType) : FItemType(AItemType) {}
    virtual ~TDraftLayer() = default;
    TDraftLayer(const TDraftLayer &) = delete;
    TDraftLayer &operator=(const TDraftLayer &) = delete;

    TDraftItemType ItemType() const { return FItemType; }
    virtual bool Accepts(const TDraftItem &AItem) const;
    // Name and visibility; both layers must be of one kind.
    virtual void Assign(const TDraftLayer &ADraftLayer);
    // Reads the layer's text; the number of comma-text items used.
    virtual int FromString(const QString &AStr);
    virtual QString ToString() const;
    bool InPlace(const TDraftItem *AItem) const { return Visible && AItem != nullptr && Accepts(*AItem); }

    QString Name;
    bool Visible = false;

protected:
    QStringList BaseItems() const;

private:
    TDraftItemType FItemType;
};

class TDraftLayerList {
public:
    virtual ~TDraftLayerList() = default;
    virtual std::unique_ptr<TDraftLayer> NewLayer(TDraftItemType AItemType) const;
    std::unique_ptr<TDraftLayer> CreateLayer(TDraftItemType AItemType) const { return NewLayer(AItemType); }
    TDraftLayer *AddLayer(TDraftItemType AItemType) { return Add(CreateLayer(AItemType)); }
    TDraftLayer *Add(std::unique_ptr<TDraftLayer> ALayer);
    int Count() const { return int(FItems.size()); }
    TDraftLayer *Items(int AIndex) const { return FItems[size_t(AIndex)].get(); }
    void Delete(int AIndex);
    void Clear() { FItems.clear(); }
    // True for an empty list, else when a layer shows the item.
    bool InPlace(const TDraftItem *AItem) const;

    // A layer set is a line per layer, a few hundred bytes: anything near this is no such set.
    static constexpr qint64 MaxFileBytes = qint64(1) << 20;
    // False when the file does not exist or is over MaxFileBytes (the list stays). Lines that do
    // not start with a kind number and "=" are skipped.
    bool LoadFromFile(const QString &AFileName, bool AIsAdd);
    // Whether the file was written (its folder is created first). A set LoadFromFile would not
    // read back as it is (over MaxFileBytes, a layer's text holding a line break) is not written,
    // the old file kept; AReason, when given, then gets why, in Russian.
    bool SaveToFile(const QString &AFileName, QString *AReason = nullptr) const;

private:
    std::vector<std::unique_ptr<TDraftLayer>> FItems;
};

enum TDraftParamType : std::uint8_t { ptString, ptInteger, ptFloat, ptDictionary };
// A file may name an option beyond poCP: it then matches nothing.
enum TDraftParamOption : int { poEQ, poBT, poLT, poLE, poGT, poGE, poCP };

// One restriction on one parameter. Texts are kept in upper case; a number is kept with its
// text. Float texts accept "." and "," as separator.
class TDraftParamValue {
public:
    TDraftParamValue(const QString &ACode, TDraftParamType AParamType);
    void Assign(const TDraftParamValue &AParamValue);

    const QString &Code() const { return FCode; }
    TDraftParamType ParamType() const { return FParamType; }
    TDraftParamOption Option = poEQ;
    bool Excl = false;
    const QString &ValueLow() const { return FValueLow; }
    const QString &ValueHigh() const { return FValueHigh; }
    double ValueNumLow() const { return FValueNumLow; }
    double ValueNumHigh() const { return FValueNumHigh; }
    void SetValueLow(const QString &Value) { SetText(Value, FValueLow, FValueNumLow); }
    void SetValueHigh(const QString &Value) { SetText(Value, FValueHigh, FValueNumHigh); }
    void SetValueNumLow(double Value) { SetNumber(Value, FValueLow, FValueNumLow); }
    void SetValueNumHigh(double Value) { SetNumber(Value, FValueHigh, FValueNumHigh); }
    bool IsEmptyLow() const { return FValueLow.isEmpty(); }
    bool IsEmptyHigh() const { return FValueHigh.isEmpty(); }

    // The option's test, inverted for an exclusion.
    bool CheckValue(const QString &AValue) const;
    bool CheckValue(double AValue) const;
    // The restriction's text in a layer-set file, and back.
    QString ToString() const;
    void FromString(const QString &AText);

private:
    void SetText(const QString &AValue, QString &AText, double &ANumber) const;
    void SetNumber(double AValue, QString &AText, double &ANumber) const;

    QString FCode;
    TDraftParamType FParamType;
    QString FValueLow, FValueHigh;
    double FValueNumLow = 0, FValueNumHigh = 0;
};

bool IsValidParamText(TDraftParamType AType, const QString &AValue);
bool IsValidParamNumber(TDraftParamType AType, double AValue);

// The parameters a layer kind offers, in the order its constructor adds them.
class TDraftParamList {
public:
    void Add(const QString &ACode, TDraftParamType AType);
    std::optional<TDraftParamType> TypeOf(const QString &ACode) const;
    // The code is known and the value is valid for its type.
    bool AllowParamValue(const QString &ACode, const QString &AValue) const;
    bool AllowParamValue(const QString &ACode, double AValue) const;
    // The code is known with that type.
    bool IsParamType(const QString &ACode, TDraftParamType AParamType) const;
    const std::vector<std::pair<QString, TDraftParamType>> &Items() const { return FItems; }

private:
    std::vector<std::pair<QString, TDraftParamType>> FItems;
};

class TDraftParamValueList {
public:
    int Count() const { return int(FItems.size()); }
    TDraftParamValue *Items(int AIndex) const { return FItems[size_t(AIndex)].get(); }
    TDraftParamValue *Add(std::unique_ptr<TDraftParamValue> AValue);
    void Delete(int AIndex) { FItems.erase(FItems.begin() + AIndex); }
    void Clear() { FItems.clear(); }
    void Assign(const TDraftParamValueList &AOther);

private:
    std::vector<std::unique_ptr<TDraftParamValue>> FItems;
};

class TDraftParamLayer : public TDraftLayer {
public:
    using TDraftLayer::TDraftLayer;
    bool Accepts(const TDraftItem &AItem) const override;
    void Assign(const TDraftLayer &ADraftLayer) override;
    int FromString(const QString &AStr) override;
    QString ToString() const override;

    virtual QString GetParamCaption(const QString &ACode) const;
    // The text of index AIndex of a parameter with index values; False when it has none.
    virtual bool GetDictValue(const QString &ACode, int AIndex, QString &AText) const;

    void AddParam(const QString &ACode, TDraftParamType AParamType);
    // A new restriction on ACode (upper case) when the layer has that parameter, else nullptr.
    TDraftParamValue *AddParamValue(const QString &ACode);
    // Removes the restrictions on ACode; an empty code removes all.
    void ClearParamValue(const QString &ACode);
    // A value passes when no exclusion matches it and, where inclusions exist, one of them does.
    bool CheckParamValue(const QString &ACode, const QString &AValue) const;
    bool CheckParamValue(const QString &ACode, double AValue) const;
    QString GetNameParam(const QString &ACode) const;
    // The text of index AID of the code's list; empty when there is none.
    QString GetDictName(const QString &ACode, int AID) const;
    void GetDictNames(const QString &ACode, QStringList &ARes) const;
    // What the layer editor shows for a restriction value: empty unless the code is the layer's and
    // the value valid for its type; the list text for a list index; else the text itself, or the
    // number as "#.#".
    QString DispParamValue(const QString &ACode, const QString &AValue) const;
    QString DispParamValue(const QString &ACode, double AValue) const;

    const TDraftParamList &Params() const { return FParams; }
    TDraftParamValueList &ParamValues() { return FParamValues; }
    const TDraftParamValueList &ParamValues() const { return FParamValues; }

protected:
    // Whether AItem is of this layer's class.
    virtual bool IsLayerItem(const TDraftItem &AItem) const = 0;
    // The item's value of a number or index parameter; nullopt for other codes.
    virtual std::optional<double> ItemNumber(const TDraftItem &, const QString &) const
    {
        return std::nullopt;
    }
    // The item's value of a text parameter.
    virtual std::optional<QString> ItemText(const TDraftItem &, const QString &) const
    {
        return std::nullopt;
    }

private:
    template <class T> bool CheckParam(const QString &ACode, const T &AValue) const;

    TDraftParamList FParams;
    TDraftParamValueList FParamValues;
};

class TDraftParamLayerMan : public TDraftParamLayer {
public:
    explicit TDraftParamLayerMan(TDraftItemType = itMan);
    QString GetParamCaption(const QString &ACode) const override;
    bool GetDictValue(const QString &ACode, int AIndex, QString &AText) const override;

protected:
    bool IsLayerItem(const TDraftItem &AItem) const override;
    std::optional<double> ItemNumber(const TDraftItem &AItem, const QString &ACode) const override;
};

class TDraftParamLayerRoom : public TDraftParamLayer {
public:
    explicit TDraftParamLayerRoom(TDraftItemType AItemType = itRoom);
    QString GetParamCaption(const QString &ACode) const override;
    bool GetDictValue(const QString &ACode, int AIndex, QString &AText) const override;

protected:
    bool IsLayerItem(const TDraftItem &AItem) const override;
    std::optional<double> ItemNumber(const TDraftItem &AItem, const QString &ACode) const override;
};

class TDraftParamLayerHeight : public TDraftParamLayer {
public:
    explicit TDraftParamLayerHeight(TDraftItemType AItemType = itHeight);
    QString GetParamCaption(const QString &ACode) const override;
    bool GetDictValue(const QString &ACode, int AIndex, QString &AText) const override;

protected:
    bool IsLayerItem(const TDraftItem &AItem) const override;
    std::optional<double> ItemNumber(const TDraftItem &AItem, const QString &ACode) const override;
};

class TDraftParamLayerStair : public TDraftParamLayer {
public:
    explicit TDraftParamLayerStair(TDraftItemType AItemType = itStair);
    QString GetParamCaption(const QString &ACode) const override;
    bool GetDictValue(const QString &ACode, int AIndex, QString &AText) const override;

protected:
    bool IsLayerItem(const TDraftItem &AItem) const override;
    std::optional<double> ItemNumber(const TDraftItem &AItem, const QString &ACode) const override;
};

class TDraftParamLayerDoor : public TDraftParamLayer {
public:
    explicit TDraftParamLayerDoor(TDraftItemType AItemType = itDoor);
    QString GetParamCaption(const QString &ACode) const override;
    bool GetDictValue(const QString &ACode, int AIndex, QString &AText) const override;

protected:
    bool IsLayerItem(const TDraftItem &AItem) const override;
    std::optional<double> ItemNumber(const TDraftItem &AItem, const QString &ACode) const override;
};

class TDraftParamLayerOpening : public TDraftParamLayer {
public:
    explicit TDraftParamLayerOpening(TDraftItemType AItemType = itOpening);
    QString GetParamCaption(const QString &ACode) const override;
    bool GetDictValue(const QString &ACode, int AIndex, QString &AText) const override;

protected:
    bool IsLayerItem(const TDraftItem &AItem) const override;
    std::optional<double> ItemNumber(const TDraftItem &AItem, const QString &ACode) const override;
};

// One class for the eight note and line kinds.
class TDraftParamLayerComment : public TDraftParamLayer {
public:
    explicit TDraftParamLayerComment(TDraftItemType AItemType);
    QString GetParamCaption(const QString &ACode) const override;

protected:
    bool IsLayerItem(const TDraftItem &AItem) const override;
    std::optional<QString> ItemText(const TDraftItem &AItem, const QString &ACode) const override;
};

// Makes the layer class of each kind; a plain layer for all kinds (itNone) and unknown ones.
class TDraftParamLayerList : public TDraftLayerList {
public:
    std::unique_ptr<TDraftLayer> NewLayer(TDraftItemType AItemType) const override;
};

// "*" matches any run of characters (also none), AOne exactly one; the whole text must match.
bool MatchWildcard(const QString &AText, const QString &APattern, QChar AAny = QLatin1Char('*'),
                   QChar AOne = QLatin1Char('+'));

// Items separated by ","; an item holding a control character, a blank, a quote or a comma is
// quoted with inner quotes doubled.
QString DraftCommaText(const QStringList &AItems);
QStringList DraftCommaItems(const QString &AText);

// The list of layer-set files in an INI file: entries "FILE<n>" and "ACTIVE" of a section.
// Reading keeps existing files only and answers the list position of the active one, or -1.
int ReadFileListFromIni(const QString &AFileName, const QString &ASection, QStringList &AList);
void WriteFileListToIni(const QString &AFileName, const QString &ASection, const QStringList &AList,
                        int AActive);
QString GetActiveFileFromIni(const QString &AFileName, const QString &ASection);

// "DraftModel.ini" in the home folder, and its section of layer sets.
QString DraftModelIniFileName();
inline constexpr const char *DraftLayerGroupSection = "LAYERGROUP";
