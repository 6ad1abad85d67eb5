// What a survey's "project.json" may hold in strings: one string (a name or a value) and all of
// them together, counted in characters of the file's own code page before anything is decoded.
// A draft of one 62 MB name once took half a gigabyte; it is refused at the cost of its bytes.
// Reading the bytes directly gives what reading the decoded text gave.
#include "DraftTestUtils.h"

#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "draft/u_DraftJson.h"
#include "draft/u_DraftModel.h"
#include "draft/u_DraftModelJSONLoader.h"

#include <QFile>

namespace {

class DraftJsonBounds : public TDraftFolderTest {
protected:
    // Reads AJson as the archive's "project.json" from a folder; the refusal's text, "read" or
    // "not read".
    QString Load(const QByteArray &AJson)
    {
        const QString folder = Path(QStringLiteral("draft/"));
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("project.json"));
        if (!file.open(QIODevice::WriteOnly) || file.write(AJson) != AJson.size())
            return QStringLiteral("not written");
        file.close();
        try {
            TDraftModel model;
            const bool read = TDraftModelJSONLoader(&model).LoadFromFolder(folder);
            FName = model.Name;
            return read ? QStringLiteral("read") : QStringLiteral("not read");
        } catch (const EQvError &e) {
            return e.message();
        }
    }

    QString FName;
};

const QByteArray Utf8Mark = "\xEF\xBB\xBF";

// UTF-16 with its mark, low byte first.
QByteArray Utf16(const QString &AText)
{
    return "\xFF\xFE" + QByteArray(reinterpret_cast<const char *>(AText.utf16()), AText.size() * 2);
}

QString Refused(const QString &AReason)
{
    return QStringLiteral("Файл project.json чертежа обследования не прочитан: %1.").arg(AReason);
}

const QString LongString = QStringLiteral("в нём есть строка длиннее допустимых 65536 знаков");
const QString LongText = QStringLiteral("строки в нём вместе длиннее допустимых 16777216 знаков");

} // namespace

TEST_F(DraftJsonBounds, OneStringIsHeldToItsCharactersInEveryCodePage)
{
    const QString zhe = QStringLiteral("Ж");
    const auto name = [](const QByteArray &AText) { return "{\"data\": {\"name\": \"" + AText + "\"}}"; };
    const qsizetype most = TDraftJson::MaxStringChars;
    const struct {
        const char *Case;
        QByteArray Json;
        QString Answer;
    } cases[] = {
        {"code page 1251 at the bound", name(StrToCp1251(zhe).repeated(most)), QStringLiteral("read")},
        {"code page 1251 past it", name(StrToCp1251(zhe).repeated(most + 1)), Refused(LongString)},
        // The bytes 0x80 to 0xBF continue a character in UTF-8 but are characters of their own here.
        {"code page 1251 of 0x80-0xBF at the bound",
         name(StrToCp1251(QStringLiteral("ё№«»")).repeated(most / 4)), QStringLiteral("read")},
        {"code page 1251 of 0x80-0xBF past it",
         name(StrToCp1251(QStringLiteral("ё№«»")).repeated(most / 4) + StrToCp1251(QStringLiteral("—"))),
         Refused(LongString)},
        {"UTF-8 at the bound", Utf8Mark + name(zhe.toUtf8().repeated(most)), QStringLiteral("read")},
        {"UTF-8 past it", Utf8Mark + name(zhe.toUtf8().repeated(most + 1)), Refused(LongString)},
        {"UTF-16", Utf16(QString::fromLatin1(name(QByteArray(most + 1, 'x')))), Refused(LongString)},
        {"a name of a pair", "{\"" + QByteArray(most + 1, 'k') + "\": 1, \"data\": {\"name\": \"x\"}}",
         Refused(LongString)},
        {"escapes count as written", name(QByteArray("\\u0416").repeated(most / 6 + 1)), Refused(LongString)},
        {"an escaped quote does not end it", name(QByteArray("\\\"").repeated(most / 2 + 1)),
         Refused(LongString)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Load(c.Json), c.Answer) << c.Case;
    ASSERT_EQ(Load(name(StrToCp1251(zhe).repeated(3))), QStringLiteral("read"));
    EXPECT_EQ(FName, zhe.repeated(3));

    // The draft of one string of 31.5 million "Ж" written as UTF-8 without a mark.
    EXPECT_EQ(Load(name(zhe.toUtf8().repeated(31'500'000))), Refused(LongString));
    // Through the archive as the windows read it.
    const QString archive = Path(QStringLiteral("long.zip"));
    WriteDraftJsonArchive(archive, name(QByteArray(most + 1, 'x')));
    TDraftModel model;
    try {
        model.LoadFromFile(archive);
        ADD_FAILURE() << "read";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), Refused(LongString));
    }
}

TEST_F(DraftJsonBounds, AllStringsTogetherAreHeldToTheirCharacters)
{
    // Strings of the bound's length each, names and values together.
    const QByteArray value = '"' + QByteArray(TDraftJson::MaxStringChars, 'v') + '"';
    const qsizetype count = TDraftJson::MaxTextChars / TDraftJson::MaxStringChars; // 256
    QByteArray within = "{\"data\": {\"name\": \"x\"}, \"t\": [";
    for (qsizetype i = 0; i + 1 < count; ++i)
        within += value + ',';
    // What is left of the bound: the names "data", "name" and "t" and the value "x" take 10.
    within += '"' + QByteArray(TDraftJson::MaxStringChars - 10, 'v') + "\"]}";
    EXPECT_EQ(Load(within), QStringLiteral("read"));
    QByteArray over = within;
    over.insert(over.indexOf("\"x\"") + 1, 'y');
    EXPECT_EQ(Load(over), Refused(LongText));
}

TEST_F(DraftJsonBounds, TheBytesReadAsTheDecodedTextDid)
{
    // Every byte of code page 1251 and the escapes of the syntax, in names and values.
    QByteArray high;
    for (int b = 0x80; b < 0x100; ++b)
        high += char(b);
    const QByteArray json = "{\"id\": \"" + high + "\", \"data\": {\"name\": \"a\\\"b\\\\c\\u0416\\n" + high +
                            "\", \"Address\": \"" + QStringLiteral("ул. Мира").toUtf8() + "\", \"" + high +
                            "\": 1}}";
    for (const QByteArray &bytes : {json, Utf8Mark + json, QByteArray(json).replace(high, QByteArray())}) {
        TDraftJson fromText;
        TDraftJson fromBytes;
        ASSERT_EQ(fromText.Parse(DraftFileText(bytes)), fromBytes.ParseFile(bytes));
        const TDraftJson::TValue &a = fromText.Root();
        const TDraftJson::TValue &b = fromBytes.Root();
        ASSERT_EQ(a.Items.size(), b.Items.size());
        EXPECT_EQ(TDraftJson::RawText(*TDraftJson::Find(a, "id")),
                  TDraftJson::RawText(*TDraftJson::Find(b, "id")));
        const TDraftJson::TValue &dataA = *TDraftJson::FindObject(a, "data");
        const TDraftJson::TValue &dataB = *TDraftJson::FindObject(b, "data");
        ASSERT_EQ(dataA.Items.size(), dataB.Items.size());
        for (size_t i = 0; i < dataA.Items.size(); ++i) {
            EXPECT_EQ(dataA.Items[i].NameText(), dataB.Items[i].NameText());
            EXPECT_EQ(TDraftJson::RawText(dataA.Items[i]), TDraftJson::RawText(dataB.Items[i]));
        }
    }
}
