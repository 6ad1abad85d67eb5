#pragma once
// The JSON reading shared by the draft readers. A survey file may hold one key twice in one
// object and its floors list their item groups in an order that matters, so the reader keeps
// every member in file order (RapidJSON's DOM); lookups ignore letter case and take the first
// member of a name. Numbers are kept as written.
#include <QByteArray>
#include <QString>

#include <rapidjson/document.h>

#include <optional>

class TDraftJson {
public:
    using TValue = rapidjson::Value;

    // Parses the whole text; False when it is no JSON.
    bool Parse(const QString &AText);
    const TValue &Root() const { return FDoc; }

    // The first member of AObject named AKey in any letter case (ASCII keys); nullptr when there
    // is none or AObject is no object.
    static const TValue *Find(const TValue &AObject, const char *AKey);
    static const TValue *FindArray(const TValue &AObject, const char *AKey);
    static const TValue *FindObject(const TValue &AObject, const char *AKey);
    // A string's content or a number's digits; nullopt for other kinds.
    static std::optional<QString> RawText(const TValue &AValue);
    // The value read as a number with "." as separator; 0 when it does not read.
    static double Number(const TValue &AValue);
    // The number cut towards zero into the integer range.
    static int Integer(const TValue &AValue);
    // The rest of a text after its first character read as an integer ("T3" gives 3); 0 otherwise.
    static int Code(const TValue &AValue);
    static bool SameKey(const TValue &AName, const char *AKey);

private:
    rapidjson::Document FDoc;
};

// A text read from a file: a byte-order mark decides, code page 1251 without one.
QString DraftFileText(const QByteArray &ABytes);
// A number text with "." as separator and no group separators; nullopt when it does not read.
std::optional<double> DraftNumber(const QString &AText);
