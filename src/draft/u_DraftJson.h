#pragma once
// The JSON reading shared by the draft readers. A survey file may hold one key twice in one
// object and its floors list their item groups in an order that matters, so the reader keeps
// every member in file order (RapidJSON's reader, feeding a small tree of its own); lookups ignore
// letter case and take the first member of a name. Texts stay in the parsed buffer.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class TDraftJsonValue {
public:
    enum TKind : std::uint8_t { jNull, jBool, jNumber, jString, jArray, jObject };

    bool IsObject() const { return Kind == jObject; }
    bool IsArray() const { return Kind == jArray; }
    bool IsBool() const { return Kind == jBool; }
    bool GetBool() const { return Bool; }
    // Array elements, or object members in file order (each with its Name).
    const std::vector<TDraftJsonValue> &GetArray() const { return Items; }
    std::size_t Size() const { return Items.size(); }
    QString NameText() const { return QString::fromUtf8(Name, qsizetype(NameLength)); }

    TKind Kind = jNull;
    bool Bool = false;
    double Number = 0;
    const char *Text = nullptr; // a string's UTF-8 bytes
    unsigned Length = 0;
    const char *Name = nullptr; // the member's name inside an object
    unsigned NameLength = 0;
    std::vector<TDraftJsonValue> Items;
};

class TDraftJson {
public:
    using TValue = TDraftJsonValue;

    // What a survey file may become: values nested 256 levels deep (a real one nests under ten),
    // one million values (a real building's survey holds some tens of thousands; each costs some
    // 70 bytes in the tree), one string (a name or a value) of 65,536 characters (a comment of
    // some thirty pages; a real one is a line or two) and 16 million characters in all strings (a
    // real survey's are under a million). The strings are measured in the file's own bytes before
    // they are decoded, so that a text over them is refused at the cost of its bytes alone.
    static constexpr std::size_t MaxDepth = 256;
    static constexpr std::size_t MaxValues = 1'000'000;
    static constexpr qint64 MaxStringChars = 65'536;
    static constexpr qint64 MaxTextChars = 16 * 1024 * 1024;
    // Parses the whole text; False when it is no JSON or exceeds the limits above, with the reason
    // of the latter in Refusal().
    bool Parse(const QString &AText);
    // The same for a file's bytes, read as DraftFileText reads them: a byte-order mark decides,
    // code page 1251 without one.
    bool ParseFile(QByteArray ABytes);
    // Why the last Parse refused a text within the JSON syntax, in Russian; empty otherwise.
    const QString &Refusal() const { return FRefusal; }
    const TValue &Root() const { return FRoot; }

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
    static bool SameKey(const char *AName, unsigned ALength, const char *AKey);

private:
    // Parses FBuffer (UTF-8) from AStart on, its strings measured first.
    bool ParseBuffer(qsizetype AStart, bool AMeasured);

    QByteArray FBuffer; // the parsed text; every string of the tree points into it
    TValue FRoot;
    QString FRefusal;
};

// A text read from a file: a byte-order mark decides, code page 1251 without one.
QString DraftFileText(const QByteArray &ABytes);
// A number text with "." as separator and no group separators; nullopt when it does not read.
std::optional<double> DraftNumber(const QString &AText);
