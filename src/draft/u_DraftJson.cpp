#include "draft/u_DraftJson.h"

#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

bool TDraftJson::Parse(const QString &AText)
{
    const QByteArray utf8 = AText.toUtf8();
    // Iterative: a deeply nested text must not exhaust the stack.
    FDoc.Parse<rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag>(utf8.constData(),
                                                                                       size_t(utf8.size()));
    return !FDoc.HasParseError();
}

bool TDraftJson::SameKey(const TValue &AName, const char *AKey)
{
    const char *name = AName.GetString();
    const rapidjson::SizeType length = AName.GetStringLength();
    rapidjson::SizeType i = 0;
    for (; i < length && AKey[i] != 0; ++i) {
        char a = name[i], b = AKey[i];
        if (a >= 'a' && a <= 'z')
            a = char(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = char(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return i == length && AKey[i] == 0;
}

const TDraftJson::TValue *TDraftJson::Find(const TValue &AObject, const char *AKey)
{
    if (!AObject.IsObject())
        return nullptr;
    for (auto it = AObject.MemberBegin(); it != AObject.MemberEnd(); ++it)
        if (SameKey(it->name, AKey))
            return &it->value;
    return nullptr;
}

const TDraftJson::TValue *TDraftJson::FindArray(const TValue &AObject, const char *AKey)
{
    const TValue *value = Find(AObject, AKey);
    return value != nullptr && value->IsArray() ? value : nullptr;
}

const TDraftJson::TValue *TDraftJson::FindObject(const TValue &AObject, const char *AKey)
{
    const TValue *value = Find(AObject, AKey);
    return value != nullptr && value->IsObject() ? value : nullptr;
}

std::optional<QString> TDraftJson::RawText(const TValue &AValue)
{
    if (!AValue.IsString())
        return std::nullopt;
    return QString::fromUtf8(AValue.GetString(), qsizetype(AValue.GetStringLength()));
}

double TDraftJson::Number(const TValue &AValue)
{
    const std::optional<QString> text = RawText(AValue);
    if (!text)
        return 0;
    return DraftNumber(*text).value_or(0);
}

int TDraftJson::Integer(const TValue &AValue)
{
    const std::int64_t value = Trunc(Number(AValue));
    return int(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int TDraftJson::Code(const TValue &AValue)
{
    const std::optional<QString> text = RawText(AValue);
    if (!text || text->size() < 2)
        return 0;
    int value = 0;
    return TryStrToInt(text->mid(1), value) ? value : 0;
}

QString DraftFileText(const QByteArray &ABytes)
{
    if (auto encoding = QStringConverter::encodingForData(ABytes)) {
        QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(ABytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return Cp1251ToStr(ABytes);
}

std::optional<double> DraftNumber(const QString &AText)
{
    QByteArray bytes = AText.trimmed().toLatin1();
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    if (bytes.isEmpty())
        return std::nullopt;
    double value = 0;
    const char *end = bytes.constData() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}
