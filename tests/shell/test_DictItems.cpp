// The dictionaries without their windows: keys, the filtered and sorted view, the folders, the
// text import and the documents of the fire-protection systems, all in a temporary home.
#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/xml/u_XmlDocument.h"
#include "common/AppFolders.h"
#include "common/HostServicesScope.h"
#include "common/RecordingPrompts.h"
#include "shell/u_FPSDict.h"
#include "shell/u_TmaxDict.h"
#include "shell/ui/dict/u_TmaxItemForm.h"

#include <QDoubleSpinBox>
#include <QLineEdit>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Makes the missing folders first, so a test may name a path at any depth under its home. The
// ASSERT leaves only this helper, and the calling test goes on. The file is closed on return, so
// its data can be read straight away.
void DictWriteFile(const QString &AFileName, const QByteArray &AData)
{
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    QFile f(AFileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AData);
}

// Gives empty data for a file that cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray DictReadFile(const QString &AFileName)
{
    QFile f(AFileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The attributes go in as they are, without escaping, so the caller passes text that is already
// valid inside an XML tag.
QByteArray DictItemXml(const char *AGUID, const QString &AAttrs)
{
    return "<Item GUID=\"" + QByteArray(AGUID) + "\" " + AAttrs.toUtf8() + "/>";
}

QByteArray DictMainXml(std::initializer_list<QByteArray> AItems)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ItemList>";
    for (const QByteArray &item : AItems)
        xml += item;
    return xml + "</ItemList>";
}

// The keys consist of digits and have no letters, so the upper-casing of GUIDText gives back the
// same text and the tests can compare them directly.
const char *const kDictGuid1 = "{11111111-1111-1111-1111-111111111111}";
const char *const kDictGuid2 = "{22222222-2222-2222-2222-222222222222}";
const char *const kDictGuid3 = "{33333333-3333-3333-3333-333333333333}";

// A temporary home; the common and the user folder of a kind lie apart inside it.
class TDictTest : public testing::Test {
protected:
    // The redirect comes before GetUserDictPath is asked, so that the user folders land in the
    // temporary home. The folders themselves are not created here, and a test that writes no file
    // runs with them missing.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        RedirectAppFolders(home.path());
        common = home.path() + QStringLiteral("/program/Data/Dict/Tmax/");
        user = GetUserDictPath() + QStringLiteral("Tmax/");
        fpsCommon = home.path() + QStringLiteral("/program/Data/Dict/FPS/");
        fpsUser = GetUserDictPath() + QStringLiteral("FPS/");
    }
    // Runs before the fixture's members are destroyed, so the redirect changes while the temporary
    // home still exists.
    void TearDown() override { RedirectAppFolders(QString()); }

    // Adds an item and returns a plain pointer to it. The pointer is taken before the move,
    // because afterwards the list owns the item. It must not be used once the list has dropped the
    // item.
    TTmaxItem *AddTmax(const QString &ARegion, const QString &APlace, double ATmax)
    {
        auto item = std::make_unique<TTmaxItem>();
        item->SetName(ARegion);
        item->SetPlace(APlace);
        item->SetTmax(ATmax);
        TTmaxItem *raw = item.get();
        tmax.AddItem(std::move(item));
        return raw;
    }
    // Reads through ItemCount and Items, so it shows the list as filtered and sorted at the
    // moment, not everything the list holds.
    QStringList Regions() const
    {
        QStringList r;
        for (int i = 0; i < tmax.ItemCount(); ++i)
            r << tmax.Items(i)->Name();
        return r;
    }

    QTemporaryDir home;
    QString common, user, fpsCommon, fpsUser;
    TTmaxItemList tmax;
    // Fixes the decimal separator for the life of the fixture. Expected texts such as "37.46"
    // depend on it.
    TFormatSettingsScope dot{QLatin1Char('.')};
};

} // namespace

// ---- keys and items ---------------------------------------------------------------------------

TEST(TDictItem, AcceptsOnlyTheBracedGuidText)
{
    // Both letter cases are taken. The refused texts lack the braces, are one digit short, hold a
    // G, have a plus for a hyphen, or lack the closing brace.
    struct Case {
        const char *text;
        bool ok;
    } cases[] = {
        {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", true},  {"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", true},
        {"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", false},   {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}", false},
        {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}", false}, {"{0A1B2C3D+4E5F-6071-8293-A4B5C6D7E8F9}", false},
        {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", false},
    };
    for (const Case &c : cases) {
        QUuid guid;
        EXPECT_EQ(TDictItem::ParseGUID(QLatin1String(c.text), guid), c.ok) << c.text;
        if (c.ok) {
            // The text form is upper case whatever was parsed, so the lower-case row comes back in
            // capitals.
            EXPECT_EQ(TDictItem::GUIDToText(guid), QString::fromLatin1(c.text).toUpper());
        }
    }
    // A malformed key throws, while an empty one is allowed and makes an item without a key, as
    // IsEmpty tells. The second argument is the user flag.
    EXPECT_THROW(TTmaxItem(QStringLiteral("{bad}"), false), EQvError);
    const TTmaxItem empty(QString(), false);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsClient());
}

TEST_F(TDictTest, TemperatureShowsTwoDecimalsAndSortsByValue)
{
    AddTmax(QStringLiteral("Б"), QStringLiteral("x"), 38);
    // 37.456 is chosen to be rounded: attribute 2 shows "37.46". The value kept in the item is not
    // rounded, as the save test further down proves with the same number.
    TTmaxItem *t = AddTmax(QStringLiteral("А"), QStringLiteral("y"), 37.456);
    AddTmax(QStringLiteral("В"), QStringLiteral("z"), 9);
    AddTmax(QStringLiteral("Г"), QStringLiteral("w"), 100);
    QString text;
    ASSERT_TRUE(t->AttrValue(2, text));
    EXPECT_EQ(text, QStringLiteral("37.46"));
    // As texts "100" and "9" would sort wrongly.
    tmax.Sort(2, false);
    EXPECT_EQ(Regions(), (QStringList{"В", "А", "Б", "Г"}));
    // The second argument asks for descending order: 100, 38, 37.456, 9 gives Г, Б, А, В.
    tmax.Sort(2, true);
    EXPECT_EQ(Regions(), (QStringList{"Г", "Б", "А", "В"}));
    // Column 0 is the name, so here the order follows the letters and no longer the temperatures.
    tmax.Sort(0, false);
    EXPECT_EQ(Regions(), (QStringList{"А", "Б", "В", "Г"}));
}

TEST_F(TDictTest, AddingGivesKeysAndRefusesADuplicate)
{
    // The item is made without a key. Once added it has one, counts as the user's own, and the
    // list is marked as changed.
    TTmaxItem *a = AddTmax(QStringLiteral("А"), QStringLiteral("Б"), 30);
    EXPECT_FALSE(a->IsEmpty());
    EXPECT_TRUE(a->IsClient());
    EXPECT_TRUE(tmax.Changed());
    // The twin brings the key of the first item with it. AddItem keeps a key that is given and
    // refuses it as a duplicate, leaving the list with one item.
    auto twin = std::make_unique<TTmaxItem>(a->GUIDText(), true);
    try {
        tmax.AddItem(std::move(twin));
        FAIL() << "duplicate accepted";
    } catch (const EQvError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Дублирование элементов справочника"))) << e.what();
        EXPECT_TRUE(e.message().contains(a->GUIDText()));
    }
    EXPECT_EQ(tmax.ItemCount(), 1);
    // One item is held, so 0 is the only valid index. An index equal to the count already throws.
    EXPECT_THROW(tmax.GetItem(1), EQvError);
    // A copy, even of a common item, is a new user item with the fields of its source.
    const auto common = std::make_unique<TTmaxItem>(QLatin1String(kDictGuid1), false);
    common->SetPlace(QStringLiteral("Сочи"));
    // The copy gets no key from its source, so it cannot clash with it. Like a newly made item it
    // receives its key only when it is added.
    const std::unique_ptr<TDictItem> copy = tmax.CreateItem(common.get());
    EXPECT_TRUE(copy->IsClient());
    EXPECT_TRUE(copy->IsEmpty());
    EXPECT_EQ(static_cast<TTmaxItem &>(*copy).Place(), QStringLiteral("Сочи"));
    // An item of another kind is a programming error.
    TFPSItem other;
    EXPECT_THROW(tmax.CreateItem(&other), EQvAssertion);
}

TEST_F(TDictTest, FilterKeepsItemsWithEveryWordAndHidesTheRest)
{
    // The two places share the word "Клин" and the two regions share "область", so that one word
    // alone finds two items and a pair of words is needed to tell them apart.
    TTmaxItem *msk = AddTmax(QStringLiteral("Московская область"), QStringLiteral("Клин"), 35);
    AddTmax(QStringLiteral("Тверская область"), QStringLiteral("Клин-5"), 34);
    TTmaxItem *sochi = AddTmax(QStringLiteral("Краснодарский край"), QStringLiteral("Сочи"), 39);
    // Words are matched without regard to case and may lie in different attributes: "клин
    // московская" finds its words in the place and in the region. "39" matches the temperature as
    // shown. "край клин" finds nothing, since no item has both words. Blanks around a word do not
    // count.
    struct Case {
        const char *filter;
        QStringList regions;
    } cases[] = {
        {"клин московская", {"Московская область"}},
        {"ОБЛАСТЬ", {"Московская область", "Тверская область"}},
        {"  край  ", {"Краснодарский край"}},
        {"39", {"Краснодарский край"}},
        {"край клин", {}},
        {"", {"Московская область", "Тверская область", "Краснодарский край"}},
    };
    for (const Case &c : cases) {
        // Each filter starts from the whole list, not from the view before it: after "край клин"
        // has hidden everything, the empty filter brings back all three items.
        tmax.ApplyFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(Regions(), c.regions) << c.filter;
    }
    tmax.ApplyFilter(QStringLiteral("клин"));
    // IndexOf counts in the view. The Сочи item is still in the list but hidden, and gives -1 just
    // as an unknown key does. So -1 does not mean that the key is free.
    EXPECT_EQ(tmax.IndexOf(sochi->GUID()), -1);
    EXPECT_EQ(tmax.IndexOf(msk->GUID()), 0);
    EXPECT_EQ(tmax.IndexOf(QUuid::createUuid()), -1);
    // A removed item leaves the view too.
    EXPECT_TRUE(tmax.RemoveItem(msk->GUID()));
    // Two items matched "клин". With one of them removed the other remains, and the filter is
    // still in force.
    EXPECT_EQ(Regions(), QStringList{"Тверская область"});
}

TEST_F(TDictTest, SortByTheUserFlagPutsCommonItemsFirst)
{
    DictWriteFile(common + "Main.xml",
                  DictMainXml({DictItemXml(kDictGuid1, "Name=\"Общий\" Place=\"п\" Tmax=\"30\"")}));
    DictWriteFile(user + "Main.xml",
                  DictMainXml({DictItemXml(kDictGuid2, "Name=\"Свой\" Place=\"п\" Tmax=\"31\"")}));
    TXmlTmaxSerializer ser(tmax, common, user);
    ASSERT_TRUE(ser.Load());
    // Column -1 stands for the user flag instead of an attribute. Ascending puts false before
    // true, so common items lead, and descending turns that round.
    tmax.Sort(-1, true);
    EXPECT_EQ(Regions(), (QStringList{"Свой", "Общий"}));
    tmax.Sort(-1, false);
    EXPECT_EQ(Regions(), (QStringList{"Общий", "Свой"}));
    // A common item cannot be removed.
    EXPECT_FALSE(tmax.RemoveItem(tmax.Items(0)->GUID()));
    EXPECT_EQ(tmax.ItemCount(), 2);
    // Loading, sorting and a refused removal all leave the list unmarked, so none of them gives a
    // reason to save.
    EXPECT_FALSE(tmax.Changed());
}

TEST_F(TDictTest, EditGoesThroughTheHandlerWithTheReadOnlyFlag)
{
    TTmaxItem *a = AddTmax(QStringLiteral("А"), QStringLiteral("Б"), 30);
    // Without a handler there is nobody to edit the item, and the answer is false, not an
    // exception.
    EXPECT_FALSE(tmax.EditItem(*a)); // no handler
    // Adding the item has marked the list, so the mark is cleared here. After this only an
    // accepted edit can set it.
    tmax.SetChanged(false);
    std::vector<bool> readOnly;
    bool accept = false;
    // The handler reports through its last argument. EditItem returns that value and marks the
    // list as changed only when it is true.
    tmax.OnEditItem = [&](IDictItemList &, TDictItem &, bool ro, bool &changed) {
        readOnly.push_back(ro);
        changed = accept;
    };
    EXPECT_FALSE(tmax.EditItem(*a));
    EXPECT_FALSE(tmax.Changed());
    accept = true;
    EXPECT_TRUE(tmax.EditItem(*a));
    EXPECT_TRUE(tmax.Changed());
    // This item is not in the list at all. The read-only flag comes from the item's own user flag,
    // which is false here.
    TTmaxItem common(QLatin1String(kDictGuid1), false);
    tmax.EditItem(common);
    // The first call had no handler and left no record. The two edits of the user's item give
    // false, and the common item gives true.
    EXPECT_EQ(readOnly, (std::vector<bool>{false, false, true}));
}

// ---- folders ------------------------------------------------------------------------------------

TEST_F(TDictTest, LoadReadsCommonThenUserAndSkipsBadEntriesWithAWarning)
{
    // The blanks around the first name must be trimmed. The other two entries have no key or an
    // empty one and are passed over silently: they add nothing to the three warnings expected
    // below.
    DictWriteFile(common + "Main.xml",
                  DictMainXml({DictItemXml(kDictGuid1, " Name=\" Общий \" Place=\"Город\" Tmax=\"30.5\""),
                               "<Item Name=\"без ключа\"/>", DictItemXml("", "Name=\"пустой ключ\"")}));
    // The first entry repeats a key of the common file, the second has a malformed key, and the
    // fourth repeats the third. These three are the ones warned about. The last entry stays,
    // although its temperature is no number.
    DictWriteFile(user + "Main.xml", DictMainXml({DictItemXml(kDictGuid1, "Name=\"Двойник\""),
                                                  DictItemXml("{nonsense}", "Name=\"Кривой\""),
                                                  DictItemXml(kDictGuid2, "Name=\"Свой\" Place=\"Село\""),
                                                  DictItemXml(kDictGuid2, "Name=\"Двойник 2\""),
                                                  DictItemXml(kDictGuid3, "Name=\"Ещё\" Tmax=\"x\"")}));
    TXmlTmaxSerializer ser(tmax, common, user);
    ASSERT_TRUE(ser.Load());
    // The order is that of reading, common file first. For a repeated key the first entry wins, so
    // both "Двойник" entries are gone.
    EXPECT_EQ(Regions(), (QStringList{"Общий", "Свой", "Ещё"}));
    EXPECT_FALSE(tmax.Items(0)->IsClient());
    EXPECT_TRUE(tmax.Items(1)->IsClient());
    EXPECT_DOUBLE_EQ(tmax.Items(0)->Tmax(), 30.5);
    EXPECT_EQ(tmax.Items(0)->GUIDText(), QLatin1String(kDictGuid1));
    // "x" cannot be read as a number, so the temperature becomes 0. The entry is kept and no
    // warning is given.
    EXPECT_DOUBLE_EQ(tmax.Items(2)->Tmax(), 0);
    EXPECT_TRUE(tmax.Loaded());
    // Although entries were skipped, the list is not marked as changed.
    EXPECT_FALSE(tmax.Changed());
    const QStringList warnings = ser.TakeWarnings();
    ASSERT_EQ(warnings.size(), 3) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Дублирование элементов справочника")));
    EXPECT_TRUE(warnings[0].contains(QLatin1String(kDictGuid1)));
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("{nonsense}")));
    EXPECT_TRUE(warnings[2].contains(QLatin1String(kDictGuid2)));
    // TakeWarnings hands the texts over and empties the store, so a warning is reported once.
    EXPECT_TRUE(ser.TakeWarnings().isEmpty());
}

TEST_F(TDictTest, MissingFoldersGiveAnEmptyLoadedDictionary)
{
    TXmlTmaxSerializer ser(tmax); // the program's and the home's folders, neither exists
    // False says that nothing was read, which is not a failure. The dictionary still counts as
    // loaded, and a later save is allowed.
    EXPECT_FALSE(ser.Load());
    EXPECT_TRUE(tmax.Loaded());
    EXPECT_EQ(tmax.ItemCount(), 0);
    EXPECT_EQ(ser.IniFileName(), GetUserDictPath() + QStringLiteral("Tmax/Viewer.ini"));
}

TEST_F(TDictTest, SaveWritesOnlyUserItemsAndRoundTrips)
{
    DictWriteFile(common + "Main.xml",
                  DictMainXml({DictItemXml(kDictGuid1, "Name=\"Общий\" Place=\"п\" Tmax=\"30\"")}));
    const QByteArray commonBytes = DictReadFile(common + "Main.xml");
    TXmlTmaxSerializer ser(tmax, common, user);
    ser.Load();
    // The name holds quotes, an ampersand and angle brackets, which must be escaped inside an XML
    // attribute for it to come back unchanged.
    AddTmax(QStringLiteral("Регион \"1\" & <2>"), QStringLiteral("Пункт"), 37.456);
    AddTmax(QStringLiteral("Второй"), QStringLiteral("Пункт"), -5);
    // The filter hides one of the two new items. Save has to write from the whole list, or the
    // hidden one would be lost.
    tmax.ApplyFilter(QStringLiteral("второй"));
    ASSERT_TRUE(ser.Save());
    EXPECT_FALSE(tmax.Changed());
    EXPECT_FALSE(tmax.HasView()); // saving drops the view
    EXPECT_EQ(DictReadFile(common + "Main.xml"), commonBytes);

    // A second list reads the folders afresh. Its items can be compared index by index, because
    // saving has dropped the view of the first list and both now stand in their stored order.
    TTmaxItemList again;
    TXmlTmaxSerializer ser2(again, common, user);
    ser2.Load();
    ASSERT_EQ(again.ItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again.Items(i)->GUID(), tmax.Items(i)->GUID());
        EXPECT_EQ(again.Items(i)->Name(), tmax.Items(i)->Name());
        EXPECT_EQ(again.Items(i)->Place(), tmax.Items(i)->Place());
        EXPECT_DOUBLE_EQ(again.Items(i)->Tmax(), tmax.Items(i)->Tmax());
        // Index 0 is the item from the common file, and the two that follow were added by the
        // user.
        EXPECT_EQ(again.Items(i)->IsClient(), i > 0);
    }
    const QByteArray saved = DictReadFile(user + "Main.xml");
    // The file holds the full value with a point, not the 37.46 shown to the user.
    EXPECT_TRUE(saved.contains("Tmax=\"37.456\"")) << saved.constData();
    EXPECT_TRUE(saved.contains(QByteArray("GUID=\"") + tmax.Items(1)->GUIDText().toLatin1() + "\""));
}

TEST_F(TDictTest, AnEmptyUserPartIsSavedAsAnEmptyItemList)
{
    TXmlTmaxSerializer ser(tmax, common, user);
    ser.Load();
    TTmaxItem *a = AddTmax(QStringLiteral("А"), QStringLiteral("Б"), 30);
    tmax.RemoveItem(a->GUID());
    // With no user item left, Save answers false and leaves the list marked as changed, yet it
    // does write the file. A caller cannot take false to mean that the disk was not touched.
    EXPECT_FALSE(ser.Save()); // nothing written but the list itself
    EXPECT_TRUE(tmax.Changed());
    pugi::xml_document doc;
    // The file is read twice, once for the data and once for its size. The parser copies the
    // buffer, so the temporaries may go at the end of the statement.
    ASSERT_TRUE(
        doc.load_buffer(DictReadFile(user + "Main.xml").constData(), DictReadFile(user + "Main.xml").size()));
    EXPECT_STREQ(doc.document_element().name(), "ItemList");
    EXPECT_FALSE(doc.document_element().first_child());
}

// The file is named with the reason, and said to be kept as it is: nothing is written over it.
TEST_F(TDictTest, ABrokenUserFileFailsTheLoadAndIsNeverOverwritten)
{
    DictWriteFile(common + "Main.xml", DictMainXml({DictItemXml(kDictGuid1, "Name=\"Общий\"")}));
    // The text breaks off inside the tag, so the document is not well formed, although a key can
    // be seen in it.
    const QByteArray broken =
        "<?xml version=\"1.0\"?><ItemList><Item GUID=\"" + QByteArray(kDictGuid2) + "\"";
    DictWriteFile(user + "Main.xml", broken);
    TXmlTmaxSerializer ser(tmax, common, user);
    try {
        ser.Load();
        FAIL() << "a broken file loaded";
    } catch (const EQvError &e) {
        const QString text = e.message();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(user + "Main.xml"))) << e.what();
        EXPECT_TRUE(
            text.contains(QStringLiteral("Справочник не открыт. Файл оставлен как есть: ни один элемент в "
                                         "нем не потерян, и программа не изменит его")))
            << e.what();
    }
    // The failure covers the whole dictionary: the readable common entry is not kept either, and
    // the list stays unloaded and empty.
    EXPECT_FALSE(tmax.Loaded());
    EXPECT_EQ(tmax.ItemCount(), 0);
    AddTmax(QStringLiteral("А"), QStringLiteral("Б"), 30);
    // Save refuses with false while the list is not loaded, even though an item has been added by
    // hand. This refusal is what protects the file.
    EXPECT_FALSE(ser.Save());
    EXPECT_EQ(DictReadFile(user + "Main.xml"), broken);
}

// ---- what the file holds ------------------------------------------------------------------------

namespace {
// A text file of ACount import lines "Р<n>;П;<t>".
void WriteImportLines(const QString &AFileName, qint64 AFrom, qint64 ACount)
{
    QByteArray text;
    // The longest line written here, such as "R799998;P;89" with its line end, takes 13 bytes, so
    // 16 a line spares the buffer from growing.
    text.reserve(int(ACount * 16));
    // The remainder keeps the temperatures between 0 and 89, inside the range of -100 to 100 that
    // the import accepts.
    for (qint64 i = AFrom; i < AFrom + ACount; ++i)
        text += "R" + QByteArray::number(i) + ";P;" + QByteArray::number(i % 90) + "\n";
    DictWriteFile(AFileName, text);
}
} // namespace

// The node bound of the reader gives the most user entries; the user part is written at it and
// read back, and nothing brings it past: an import, a new entry, a save.
TEST_F(TDictTest, TheUserPartIsWrittenAtItsReadersBoundAndNeverPast)
{
    TXmlTmaxSerializer ser(tmax, common, user);
    ser.Load();
    // The division rounds down: (4,000,000 - 1) / 5 is 799,999.8, which leaves 799,999 entries.
    // One more would need 4,000,001 nodes.
    const qint64 bound = ser.MaxUserItems();
    EXPECT_EQ(bound, 799'999); // 4,000,000 nodes: the root and five for each entry
    const QString file = home.path() + "/regions.txt";
    WriteImportLines(file, 0, bound);
    ASSERT_TRUE(ser.AddFromTextFile(file));
    ASSERT_EQ(tmax.ItemCount(), bound);
    // One line more is refused whole, naming the bound.
    WriteImportLines(file, bound, 1);
    // The check counts the items already held together with those in the file: 799,999 and 1 make
    // the 800,000 of the message. The numbers are grouped with no-break spaces, which the
    // comparison needs exactly.
    try {
        ser.AddFromTextFile(file);
        ADD_FAILURE() << "an import past the bound accepted";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Файл \"%1\" не загружен: собственных элементов в справочнике было бы "
                                 "800\u00a0000, а программа читает справочник не более чем из "
                                 "799\u00a0999 собственных элементов. Справочник не изменен.")
                      .arg(QDir::toNativeSeparators(file)));
    }
    EXPECT_EQ(tmax.ItemCount(), bound);
    // So is a new entry, by its form before it is added: the form stays with what was typed.
    {
        // Records the prompt, so that the text the form would show can be compared. Said is
        // declared before the form is used and filled through the callback.
        TRecordingPrompts prompts;
        QStringList said;
        prompts.Seen = [&said](const TRecordingPrompts::TPrompt &APrompt) { said << APrompt.Text; };
        // An item outside the list stands for a new entry. The form is given the list as well, and
        // so can count what it would hold.
        TTmaxItem extra;
        TTmaxItemForm form(nullptr, tmax, &extra);
        form.RegionEdit()->setText(QStringLiteral("Новый"));
        form.PlaceEdit()->setText(QStringLiteral("Пункт"));
        form.TmaxEdit()->setValue(30);
        EXPECT_FALSE(form.TrySave());
        EXPECT_EQ(said, QStringList{
                            QStringLiteral("Элемент не сохранен: собственных элементов в справочнике было бы "
                                           "800\u00a0000, а программа читает справочник не более чем из "
                                           "799\u00a0999 собственных элементов.")});
        // A refused save leaves the item untouched and the typed text in the form, so the user
        // loses nothing.
        EXPECT_TRUE(extra.Name().isEmpty());
        EXPECT_EQ(form.RegionEdit()->text(), QStringLiteral("Новый"));
        // In place of an entry it is no more.
        TTmaxItemForm edit(nullptr, tmax, tmax.Items(1));
        // Item 1 is already among the 799,999, so editing it leaves the number as it is and the
        // check lets it through.
        edit.RegionEdit()->setText(QStringLiteral("Переименован"));
        EXPECT_TRUE(edit.TrySave());
        EXPECT_EQ(tmax.Items(1)->Name(), QStringLiteral("Переименован"));
        // Puts the imported name back, so the list again matches the import lines before it is
        // saved.
        tmax.Items(1)->SetName(QStringLiteral("R1"));
    }
    ASSERT_TRUE(ser.Save());
    // Kept as the reference for the end of the test, where a refused save must leave these very
    // bytes.
    const QByteArray saved = DictReadFile(user + "Main.xml");

    TTmaxItemList again;
    TXmlTmaxSerializer reread(again, common, user);
    reread.Load();
    ASSERT_EQ(again.ItemCount(), bound);
    // The first, middle and last entries stand for the rest. The middle one, 399,999, must be
    // named R399999 and have the temperature 399,999 % 90 = 39.
    for (const qint64 i : {qint64(0), bound / 2, bound - 1}) {
        EXPECT_EQ(again.Items(int(i))->Name(), QStringLiteral("R%1").arg(i));
        EXPECT_EQ(again.Items(int(i))->GUID(), tmax.Items(int(i))->GUID());
        EXPECT_DOUBLE_EQ(again.Items(int(i))->Tmax(), double(i % 90));
    }
    // What the list holds past the bound (by a path that skips the checks) is not written: the
    // file stays as it was.
    AddTmax(QStringLiteral("Лишний"), QStringLiteral("П"), 1);
    try {
        ser.Save();
        ADD_FAILURE() << "a file past the reader's bound written";
    } catch (const EQvError &e) {
        // Here Save throws instead of answering false, and the message gives the node bound
        // without grouping. The check has to come before the old file is replaced.
        EXPECT_EQ(e.message(),
                  QStringLiteral("Файл \"%1\" не записан: программа не прочла бы его, в документе "
                                 "больше 4000000 узлов XML. Прежний файл оставлен как был.")
                      .arg(QDir::toNativeSeparators(user + "Main.xml")));
    }
    EXPECT_EQ(DictReadFile(user + "Main.xml"), saved);
}

// What an entry takes in the file is counted as the file is written, so that the byte bound holds
// exactly, and an entry with every attribute takes the nodes the bound counts for it.
TEST_F(TDictTest, TheWrittenSizeIsTheFilesSizeAndTheByteBoundIsTheReaders)
{
    TXmlTmaxSerializer ser(tmax, common, user);
    ser.Load();
    // Quotes, the ampersand, brackets, the tab and the line end take more bytes in the file than
    // in memory. Counting the characters of the name alone would come out too small.
    AddTmax(QStringLiteral("Регион \"1\" & <2>\t"), QStringLiteral("Пункт\n"), 37.456);
    AddTmax(QStringLiteral("Второй"), QString(), -5);
    ASSERT_TRUE(ser.Save());
    const qint64 fileSize = QFileInfo(user + "Main.xml").size();
    const TDictWrittenSize size = ser.UserPartSize();
    EXPECT_EQ(size.Items, 2);
    // What remains after the items is the frame of the file: the declaration and the root.
    // SizeRefusal adds it by itself, so the calls below pass the bytes of the items only.
    const qint64 frame = fileSize - size.Bytes;
    // The bound is the reader's size: a part that makes a file of exactly that is taken.
    const qint64 max = DictFileLimits().MaxBytes;
    EXPECT_TRUE(ser.SizeRefusal({2, max - frame}).isEmpty());
    // One byte over 256 MB is reported as 257: the size is rounded up, so the message does not
    // state a size equal to the bound it exceeds.
    EXPECT_EQ(
        ser.SizeRefusal({2, max - frame + 1}),
        QStringLiteral("файл собственных элементов справочника занял бы 257 МБ, а программа читает его не "
                       "больше 256 МБ"));

    // The nodes of an entry with every attribute, measured as the reader measures them.
    TFPSItemList fps;
    TXmlFPSSerializer fpsSer(fps, fpsCommon, fpsUser);
    fpsSer.Load();
    // The document has to exist, because a save drops one that cannot be copied, and the entry
    // would then be written without it.
    DictWriteFile(home.path() + "/doc.pdf", "x");
    auto full = std::make_unique<TFPSItem>();
    full->SetName(QStringLiteral("Полный"));
    // Only the probability is set and not the time, since with a positive time the probability
    // would not be written and the entry would not be full.
    full->SetPe(0.5);
    full->SetAttachFile(home.path() + "/doc.pdf");
    fps.AddItem(std::move(full));
    ASSERT_TRUE(fpsSer.Save());
    // The same measurement for both kinds: each pair holds the user folder and the nodes its
    // serializer counts for one entry.
    for (const auto &[name, nodes] :
         {std::pair{user, ser.ItemNodesAtMost()}, std::pair{fpsUser, fpsSer.ItemNodesAtMost()}}) {
        const QByteArray bytes = DictReadFile(name + "Main.xml");
        const qint64 entries = name == user ? 2 : 1;
        TXmlLimits limits = DictFileLimits();
        // For the two temperature entries at five nodes each this gives 2 + 2 * 5 = 12.
        limits.MaxNodes = 2 + entries * nodes; // the declaration and the root besides
        EXPECT_EQ(XmlOverLimits(bytes.constData(), size_t(bytes.size()), limits).toStdString(), "")
            << name.toStdString();
        // Only the fire-protection entry was filled completely, so only there must one node less
        // be too few. One of the temperature entries has an empty place, and the count is just an
        // upper bound for it.
        if (name == fpsUser) {
            limits.MaxNodes -= 1;
            EXPECT_NE(XmlOverLimits(bytes.constData(), size_t(bytes.size()), limits), QString());
        }
    }
}

// ---- text import --------------------------------------------------------------------------------

TEST_F(TDictTest, ImportReadsEveryEncodingAndField)
{
    // Five lines give three items: the blank one and the one with an empty first field are
    // skipped. The line ends are mixed on purpose, CR LF, LF and a lone CR, and so are the decimal
    // comma and point.
    const QString text = QStringLiteral("\"Московская \"\"обл.\"\"\";Клин;35,5\r\n"
                                        "\n"
                                        ";пропущена;1\r\n"
                                        "\"Тверская;\"Тверь;34.25\n"
                                        "Крым ; \"Ялта\" ; 40 \r");
    // The first two rows carry no byte order mark, so the reader must tell the encodings apart by
    // the content. The last row takes the UTF-16 units in the byte order of the machine, which
    // agrees with the mark FF FE on a little-endian one.
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"cp1251", StrToCp1251(text)},
        {"utf8", text.toUtf8()},
        {"utf8 bom", "\xEF\xBB\xBF" + text.toUtf8()},
        {"utf16 bom", QByteArray("\xFF\xFE", 2) +
                          QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)},
    };
    for (const Case &c : cases) {
        // A fresh list for each encoding. Nothing is saved in the loop, so each Load starts from
        // empty folders.
        TTmaxItemList list;
        TXmlTmaxSerializer ser(list, common, user);
        ser.Load();
        const QString file = home.path() + "/import.txt";
        DictWriteFile(file, c.bytes);
        ASSERT_TRUE(ser.AddFromTextFile(file)) << c.name;
        ASSERT_EQ(list.ItemCount(), 3) << c.name;
        // The outer quotes go and each doubled quote inside becomes a single one.
        EXPECT_EQ(list.Items(0)->Name(), QStringLiteral("Московская \"обл.\"")) << c.name;
        EXPECT_EQ(list.Items(0)->Place(), QStringLiteral("Клин")) << c.name;
        // "35,5" is read as 35.5, though the separator is set to a point. The next item has the
        // point itself, and both forms are accepted.
        EXPECT_DOUBLE_EQ(list.Items(0)->Tmax(), 35.5) << c.name;
        // Only an opening quote: the field stays as it is.
        EXPECT_EQ(list.Items(1)->Name(), QStringLiteral("\"Тверская")) << c.name;
        EXPECT_DOUBLE_EQ(list.Items(1)->Tmax(), 34.25) << c.name;
        // The blanks outside the quotes are trimmed first, and then the quotes are taken off.
        EXPECT_EQ(list.Items(2)->Place(), QStringLiteral("Ялта")) << c.name;
        EXPECT_TRUE(list.Changed());
        EXPECT_TRUE(list.Items(2)->IsClient());
    }
}

TEST_F(TDictTest, AFailedImportChangesNothing)
{
    TXmlTmaxSerializer ser(tmax, common, user);
    ser.Load();
    // One item in place and a cleared mark, so that a failed import would be noticed if it added,
    // removed or marked anything.
    AddTmax(QStringLiteral("Было"), QStringLiteral("п"), 1);
    tmax.SetChanged(false);
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *fault;
    } cases[] = {
        // The line is counted in the file: blank and skipped lines too, whatever ends them.
        {"not a number", "А;Б;30\r\n\r\n;пропущена;1\rВ;Г;тридцать\n",
         "Ошибка в строке 4 файла \"<file>\": значение поля «Максимальная температура наружного воздуха, °С» "
         "(\"тридцать\") не является числом. Справочник не изменен."},
        // A missing field is named and said to be missing, a blank one said to be blank.
        {"too few fields", "Жаркий;1000\n",
         "Ошибка в строке 1 файла \"<file>\": нет поля «Максимальная температура наружного воздуха, °С»: оно "
         "3-е по счету, а полей в строке 2. Справочник не изменен."},
        {"only a region", "А;Б;30\nВ\n", "Ошибка в строке 2 файла \"<file>\": нет поля «Максимальная"},
        {"blank", "А;Б; \n",
         "Ошибка в строке 1 файла \"<file>\": не заполнено поле «Максимальная температура наружного воздуха, "
         "°С» (3-е по счету). Справочник не изменен."},
        {"binary", QByteArray("\x00\x01\x02;\xff\xfe\n", 7), "Ошибка в строке 1"},
        // What the entry's form would refuse, named with its field and range.
        {"too hot", "А;Б;30\nЖаркий;Г;1000\n",
         "Ошибка в строке 2 файла \"<file>\": значение поля «Максимальная температура наружного воздуха, "
         "°С» (1000) вне допустимого диапазона, введите число от -100 до 100. Справочник не изменен."},
        {"too cold", "Холодный;Г;-1e300\n", "Ошибка в строке 1"},
        {"just below", "А;Б;-100,01\n", "Ошибка в строке 1"},
    };
    for (const Case &c : cases) {
        const QString file = home.path() + "/bad.txt";
        DictWriteFile(file, c.bytes);
        try {
            ser.AddFromTextFile(file);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EQvError &e) {
            // Only the beginning is compared, so some rows give just the line number. The file
            // name is checked separately for their sake.
            EXPECT_TRUE(e.message().startsWith(
                QString::fromUtf8(c.fault).replace(QStringLiteral("<file>"), QDir::toNativeSeparators(file))))
                << c.name << ": " << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("bad.txt"))) << c.name;
        }
        // Several of the files begin with a good line, such as "А;Б;30". It must not be added
        // either: a fault anywhere refuses the whole file.
        EXPECT_EQ(Regions(), QStringList{"Было"}) << c.name;
        EXPECT_FALSE(tmax.Changed()) << c.name;
    }
    // A file that is not read is named with the reason.
    DictWriteFile(home.path() + "/huge.txt", QByteArray((16 << 20) + 1, 'x'));
    // The large file has 16,777,217 bytes, one more than 16 * 1024 * 1024, which is the smallest
    // size to be refused.
    for (const auto &[name, reason] :
         {std::pair{"missing.txt", "файл не найден"}, std::pair{"huge.txt", "больше допустимых 16 МБ"}}) {
        const QString file = home.path() + "/" + name;
        try {
            ser.AddFromTextFile(file);
            ADD_FAILURE() << name << ": accepted";
        } catch (const EQvError &e) {
            const QString head =
                QStringLiteral("Файл \"%1\" не загружен: ").arg(QDir::toNativeSeparators(file));
            EXPECT_TRUE(e.message().startsWith(head)) << name << ": " << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(reason))) << name << ": " << e.what();
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("Справочник не изменен."))) << name;
        }
    }
    EXPECT_EQ(Regions(), QStringList{"Было"});
    DictWriteFile(home.path() + "/blank.txt", ";x;1\n\n");
    // Both lines lack a first field and are skipped. A file with nothing to take gives false
    // without an exception, and the list is not marked.
    EXPECT_FALSE(ser.AddFromTextFile(home.path() + "/blank.txt"));
    EXPECT_FALSE(tmax.Changed());
}

// ---- fire-protection systems ----------------------------------------------------------------------

namespace {
class TFPSTest : public TDictTest {
protected:
    // The base must run first, because it sets the folders that the serializer receives. The Load
    // finds no files, but it makes the list loaded, without which Save would refuse.
    void SetUp() override
    {
        TDictTest::SetUp();
        ser = std::make_unique<TXmlFPSSerializer>(fps, fpsCommon, fpsUser);
        ser->Load();
    }
    // The probability is set to 0.9 even when a time is given, so the tests can see which of the
    // two is used and written. The document is a path outside the dictionary until a save copies
    // it in.
    TFPSItem *AddFps(const QString &AName, double ATf, const QString &ADoc = QString())
    {
        auto item = std::make_unique<TFPSItem>();
        item->SetName(AName);
        item->SetTf(ATf);
        item->SetPe(0.9);
        item->SetAttachFile(ADoc);
        TFPSItem *raw = item.get();
        fps.AddItem(std::move(item));
        return raw;
    }
    QStringList UserFiles() const
    {
        // Hidden and system entries are listed as well, so a leftover of that sort would break the
        // comparisons too. Folders are left out.
        return QDir(fpsUser).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    }
    TFPSItemList fps;
    // Declared after the list it works on, and therefore destroyed before it.
    std::unique_ptr<TXmlFPSSerializer> ser;
};
} // namespace

TEST_F(TFPSTest, ReliabilityComesFromTheTimeBetweenFailuresOrTheStoredProbability)
{
    // A positive time decides alone: 1000 gives e to the power -1, shown as 0.36787944, and the
    // stored 0.5 is ignored. With a zero or negative time the stored probability is shown.
    struct Case {
        double tf, pe;
        const char *shown;
    } cases[] = {{1000, 0.5, "0.36787944"}, {0, 0.95, "0.95"}, {-5, 0.5, "0.5"}, {0, 0, "0"}};
    for (const Case &c : cases) {
        TFPSItem item;
        item.SetTf(c.tf);
        item.SetPe(c.pe);
        QString text;
        ASSERT_TRUE(item.AttrValue(2, text));
        EXPECT_EQ(text, QLatin1String(c.shown)) << c.tf;
    }
    // Only a probability of its own is written; a negative time keeps it through a save.
    AddFps(QStringLiteral("По наработке"), 1000);
    AddFps(QStringLiteral("Отрицательная"), -5);
    ASSERT_TRUE(ser->Save());
    const QByteArray xml = DictReadFile(fpsUser + "Main.xml");
    // Both items were given 0.9, but only the one with the negative time has it written, so the
    // attribute occurs once.
    EXPECT_EQ(xml.count("Pe=\""), 1) << xml.constData();
    // Loading again replaces the items in the list, so pointers to the earlier ones must not be
    // used after this.
    ser->Load();
    EXPECT_NEAR(fps.Items(0)->GetPe(), std::exp(-1.0), 1e-12);
    EXPECT_DOUBLE_EQ(fps.Items(1)->GetPe(), 0.9);
    // A copy of an item with a time keeps the time and no probability of its own.
    const auto copy = fps.CreateItem(fps.Items(0));
    EXPECT_DOUBLE_EQ(static_cast<TFPSItem &>(*copy).Tf(), 1000);
}

TEST_F(TFPSTest, SavingCopiesDocumentsInUnderFreeNames)
{
    // Two different documents with the same file name, so that copying both into one folder makes
    // them collide.
    DictWriteFile(home.path() + "/a/Паспорт.pdf", "first");
    DictWriteFile(home.path() + "/b/Паспорт.pdf", "second");
    TFPSItem *one = AddFps(QStringLiteral("Один"), 100, home.path() + "/a/Паспорт.pdf");
    TFPSItem *two = AddFps(QStringLiteral("Два"), 100, home.path() + "/b/Паспорт.pdf");
    // The same source as the first item, which must lead to one shared copy and not to a third
    // file.
    TFPSItem *same = AddFps(QStringLiteral("Тот же"), 100, home.path() + "/a/Паспорт.pdf");
    ASSERT_TRUE(ser->Save());
    EXPECT_EQ(UserFiles(), (QStringList{"Main.xml", "Паспорт.pdf", "Паспорт_1.pdf"}));
    EXPECT_EQ(DictReadFile(fpsUser + "Паспорт_1.pdf"), "second");
    // The save also changes the items: each path now points at the copy in the user folder, and
    // FileAttached becomes true.
    EXPECT_EQ(one->AttachFile(), fpsUser + "Паспорт.pdf");
    EXPECT_EQ(two->AttachFile(), fpsUser + "Паспорт_1.pdf");
    EXPECT_EQ(same->AttachFile(), fpsUser + "Паспорт.pdf");
    EXPECT_TRUE(one->FileAttached());
    EXPECT_EQ(fps.AttachFileList().size(), 2u);

    ser->Load();
    // After a reload the path is again the one in the user folder, so the second item still finds
    // its own document under the changed name.
    EXPECT_EQ(fps.Items(1)->AttachFile(), fpsUser + "Паспорт_1.pdf");
    EXPECT_TRUE(fps.Items(1)->FileAttached());
    EXPECT_EQ(fps.AttachFullName(QStringLiteral("Паспорт_1.pdf"), true), fpsUser + "Паспорт_1.pdf");
    // A bare name is looked up in the folder, and one that is not there gives an empty text. An
    // absolute path, as in the next check, is trimmed and returned as it is.
    EXPECT_EQ(fps.AttachFullName(QStringLiteral("Нет.pdf"), true), QString());
    EXPECT_EQ(fps.AttachFullName(QStringLiteral(" /x/y.pdf "), true), QStringLiteral("/x/y.pdf"));
    // Saving again copies nothing more.
    ASSERT_TRUE(ser->Save());
    // The documents already lie in the user folder, so no further numbered copies appear: the two
    // documents and Main.xml remain.
    EXPECT_EQ(UserFiles().size(), 3);
}

TEST_F(TFPSTest, ACopiedCommonEntryBringsItsDocumentAlong)
{
    DictWriteFile(
        fpsCommon + "Main.xml",
        DictMainXml({DictItemXml(kDictGuid1, "Name=\"АУПТ\" Tf=\"0\" Pe=\".9\" AttachFile=\"Норма.pdf\"")}));
    DictWriteFile(fpsCommon + "Норма.pdf", "norm");
    // SetUp has loaded the empty folders already. This second Load picks up the files written
    // since.
    ser->Load();
    TFPSItem *common = fps.Items(0);
    EXPECT_EQ(common->AttachFile(), fpsCommon + "Норма.pdf");
    // The second argument chooses the folder: false is the common one, true the user's.
    EXPECT_EQ(fps.AttachFullName(QStringLiteral("Норма.pdf"), false), fpsCommon + "Норма.pdf");
    // The copy belongs to the user but still points at the document in the common folder. The save
    // has to bring that document over, so the new entry does not depend on the common folder.
    fps.AddItem(fps.CreateItem(common));
    ASSERT_TRUE(ser->Save());
    EXPECT_EQ(DictReadFile(fpsUser + "Норма.pdf"), "norm");
    // The document is copied and not moved: the common entry still needs it.
    EXPECT_EQ(DictReadFile(fpsCommon + "Норма.pdf"), "norm");
    // Index 1 of the whole list is the copy, as the common entry was read first.
    EXPECT_EQ(static_cast<TFPSItem *>(fps.AllItems()[1].get())->AttachFile(), fpsUser + "Норма.pdf");
}

TEST_F(TFPSTest, UnusedDocumentsAreDeletedAfterASaveButNothingElse)
{
    DictWriteFile(home.path() + "/a/doc.pdf", "x");
    DictWriteFile(home.path() + "/secret.txt", "keep");
    TFPSItem *a = AddFps(QStringLiteral("А"), 100, home.path() + "/a/doc.pdf");
    ASSERT_TRUE(ser->Save());
    DictWriteFile(fpsUser + "Viewer.ini", "[VIEWER]\n");
    DictWriteFile(fpsUser + "stray.doc", "x");
    // The link leads out of the folder to a file that must survive. The clean-up has to leave the
    // link and its target alone.
    ASSERT_TRUE(QFile::link(home.path() + "/secret.txt", fpsUser + "link.txt"));
    QDir().mkpath(fpsUser + "sub");
    // This was the only item using doc.pdf, so its copy in the user folder is now unused.
    fps.RemoveItem(a->GUID());
    // The result is not checked, because with no user item left Save answers false. The clean-up
    // takes place all the same.
    ser->Save();
    // Of the regular files doc.pdf and stray.doc are gone, since no item names them. The settings
    // of the viewer stay, although no item names those either.
    EXPECT_EQ(UserFiles(), (QStringList{"Main.xml", "Viewer.ini", "link.txt"}));
    EXPECT_TRUE(QFileInfo(fpsUser + "sub").isDir());
    EXPECT_EQ(DictReadFile(home.path() + "/secret.txt"), "keep");
}

TEST_F(TFPSTest, ADocumentThatCannotBeCopiedIsDroppedWithAWarning)
{
    // The file is never created. Its name equals that of the next item's document, so the test
    // also shows which of them gets the name.
    TFPSItem *lost = AddFps(QStringLiteral("Пропал"), 100, home.path() + "/gone/Акт.pdf");
    DictWriteFile(home.path() + "/b/Акт.pdf", "other");
    TFPSItem *other = AddFps(QStringLiteral("Другой"), 100, home.path() + "/b/Акт.pdf");
    // A document that cannot be copied does not fail the save. The item is written without it and
    // a warning is kept.
    ASSERT_TRUE(ser->Save());
    EXPECT_TRUE(lost->IsEmptyAttachFile());
    EXPECT_FALSE(lost->FileAttached());
    const QStringList warnings = ser->TakeWarnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0],
              QStringLiteral("Не удалось скопировать документ \"%1\" элемента справочника \"Пропал\" "
                             "в папку справочника: элемент сохранен без документа.")
                  .arg(home.path() + "/gone/Акт.pdf"));
    // The failed copy does not hold on to the name: this document becomes "Акт.pdf" and not
    // "Акт_1.pdf".
    EXPECT_EQ(other->AttachFile(), fpsUser + "Акт.pdf");
    // Reread, the entry has no document and the other one has its own.
    ser->Load();
    ASSERT_EQ(fps.ItemCount(), 2);
    EXPECT_TRUE(fps.Items(0)->IsEmptyAttachFile());
    EXPECT_EQ(fps.Items(1)->AttachFile(), fpsUser + "Акт.pdf");
    EXPECT_EQ(DictReadFile(fpsUser + "Акт.pdf"), "other");
    // The next save has nothing to say.
    fps.SetChanged(true);
    ser->Save();
    // The item no longer names a document, so the same loss is not reported a second time.
    EXPECT_TRUE(ser->TakeWarnings().isEmpty());
}

TEST_F(TFPSTest, ADocumentNameReadFromAFileMustStayInItsFolder)
{
    DictWriteFile(home.path() + "/program/x.pdf", "outside");
    // The first name climbs out of the folder and the second is an absolute path. Either would let
    // a dictionary file point at something elsewhere on the disk. Only a plain name is taken.
    DictWriteFile(fpsUser + "Main.xml",
                  DictMainXml({DictItemXml(kDictGuid1, "Name=\"Вверх\" Tf=\"10\" AttachFile=\"../x.pdf\""),
                               DictItemXml(kDictGuid2, "Name=\"Путь\" Tf=\"10\" AttachFile=\"/etc/passwd\""),
                               DictItemXml(kDictGuid3, "Name=\"Свой\" Tf=\"10\" AttachFile=\"ok.pdf\"")}));
    ser->Load();
    ASSERT_EQ(fps.ItemCount(), 3);
    // The entries themselves are kept, and only their document is dropped, with one warning each.
    EXPECT_TRUE(fps.Items(0)->IsEmptyAttachFile());
    EXPECT_TRUE(fps.Items(1)->IsEmptyAttachFile());
    // The file ok.pdf does not exist here. Loading checks where a name leads, not whether the
    // document is there.
    EXPECT_EQ(fps.Items(2)->AttachFile(), fpsUser + "ok.pdf");
    const QStringList warnings = ser->TakeWarnings();
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("../x.pdf")));
}

TEST_F(TFPSTest, NoCleanUpAfterAFailedLoad)
{
    DictWriteFile(fpsUser + "Main.xml", "<ItemList><Item");
    DictWriteFile(fpsUser + "doc.pdf", "x");
    EXPECT_THROW(ser->Load(), EQvError);
    AddFps(QStringLiteral("А"), 10);
    // The refused save must not clean up either. No item names doc.pdf, because the list was never
    // read, so a clean-up would delete a document that the broken file may still refer to.
    EXPECT_FALSE(ser->Save());
    EXPECT_EQ(UserFiles(), (QStringList{"Main.xml", "doc.pdf"}));
}

TEST_F(TFPSTest, ImportTakesTheProbabilityOverTheTimeAndTheDocumentBesideTheFile)
{
    DictWriteFile(home.path() + "/in/Сертификат.pdf", "cert");
    // The fields are name, time, probability and document. The last two may be left out, as in the
    // second line, or left blank, as the probability in the third.
    DictWriteFile(home.path() + "/in/list.txt", "Оба;500;0,97;Сертификат.pdf\n"
                                                "\"Только \"\"время\"\"\";2000\n"
                                                "Без файла;8760,5;;нет.pdf\n");
    ASSERT_TRUE(ser->AddFromTextFile(home.path() + "/in/list.txt"));
    ASSERT_EQ(fps.ItemCount(), 3);
    // The first line gives both values. The probability wins and the time is set to 0, since a
    // positive time would override it.
    EXPECT_DOUBLE_EQ(fps.Items(0)->Tf(), 0);
    EXPECT_DOUBLE_EQ(fps.Items(0)->GetPe(), 0.97);
    // A bare document name is looked for beside the imported file, not in the dictionary's folder.
    // FileAttached stays false until a save has copied it.
    EXPECT_EQ(fps.Items(0)->AttachFile(), home.path() + "/in/Сертификат.pdf");
    EXPECT_FALSE(fps.Items(0)->FileAttached());
    EXPECT_EQ(fps.Items(1)->Name(), QStringLiteral("Только \"время\""));
    EXPECT_DOUBLE_EQ(fps.Items(1)->Tf(), 2000);
    // The time between failures is a real number; a document that is not there is no document.
    EXPECT_DOUBLE_EQ(fps.Items(2)->Tf(), 8760.5);
    EXPECT_TRUE(fps.Items(2)->IsEmptyAttachFile());
    // A missing document does not refuse the import, unlike a bad number. The warning gives the
    // line in the file and the full path that was tried.
    EXPECT_EQ(
        ser->TakeWarnings(),
        QStringList{QStringLiteral("Строка 3: документ \"%1\" не найден, элемент \"Без файла\" загружен без "
                                   "документа.")
                        .arg(home.path() + "/in/нет.pdf")});
    ser->Save();
    EXPECT_EQ(DictReadFile(fpsUser + "Сертификат.pdf"), "cert");
    // The third item lost its document at the import, so the save has nothing left to copy for it
    // and does not warn again.
    EXPECT_TRUE(ser->TakeWarnings().isEmpty());
    ser->Load();
    ASSERT_EQ(fps.ItemCount(), 3);
    EXPECT_DOUBLE_EQ(fps.Items(2)->Tf(), 8760.5);
    EXPECT_TRUE(fps.Items(2)->IsEmptyAttachFile());
    EXPECT_FALSE(fps.Items(2)->FileAttached());

    // The time may be blank when a probability is given, so "А;;1,5" is refused for the
    // probability. With both blank the time is asked for. "nan" is refused as not a number, though
    // many number parsers accept it.
    struct Case {
        const char *line;
        const char *fault;
    } bad[] = {
        {"А;;1,5", "значение поля «Вероятность эффективного срабатывания» (1,5) вне допустимого диапазона, "
                   "введите число от 0 до 1"},
        {"А;-10", "значение поля «Наработка на отказ, час» (-10) вне допустимого диапазона"},
        {"А;1e10", "введите число от 0 до 1000000000"},
        {"А", "нет поля «Наработка на отказ, час»: оно 2-е по счету, а полей в строке 1"},
        {"А;;", "не заполнено поле «Наработка на отказ, час» (2-е по счету)"},
        {"А;nan", "значение поля «Наработка на отказ, час» (\"nan\") не является числом"},
    };
    for (const Case &c : bad) {
        DictWriteFile(home.path() + "/in/bad.txt", QByteArray(c.line) + "\n");
        try {
            ser->AddFromTextFile(home.path() + "/in/bad.txt");
            ADD_FAILURE() << c.line;
        } catch (const EQvError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fault))) << c.line << ": " << e.what();
        }
        // Each bad file is refused without touching the three items already loaded.
        EXPECT_EQ(fps.ItemCount(), 3);
    }
}

TEST_F(TFPSTest, OnlyDocumentsAreOpened)
{
    // Collects what reaches the desktop. It is declared before the scope because the handler holds
    // it by reference, and so it outlives the scope.
    QStringList opened;
    THostServicesScope host;
    HostServices().OpenWithDesktop = [&](const QUrl &AUrl) {
        opened << QFileInfo(AUrl.toLocalFile()).fileName();
        return true;
    };
    DictWriteFile(home.path() + "/d/Акт.pdf", "%PDF-1.4\n");
    DictWriteFile(home.path() + "/d/run.sh", "#!/bin/sh\necho hi\n");
    DictWriteFile(home.path() + "/d/fake.pdf", "#!/bin/sh\necho hi\n");
    // The literal is split after \x7f because the E would otherwise be read as a further
    // hexadecimal digit. The length is passed, since the data contains zero bytes at which a plain
    // C string would end.
    DictWriteFile(home.path() + "/d/prog.pdf", QByteArray("\x7f"
                                                          "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0>\0",
                                                          20));
    TFPSItem item;
    item.SetAttachFile(home.path() + "/d/Акт.pdf");
    // Without an argument the item's own document is opened. The calls below name another path,
    // and the good document of the item does not help them.
    EXPECT_TRUE(item.OpenAttachFile());
    EXPECT_FALSE(item.OpenAttachFile(home.path() + "/d/run.sh"));
    // The name ends in .pdf but the content is a script. The extension alone does not decide, and
    // the program in prog.pdf is refused in the same way.
    EXPECT_FALSE(item.OpenAttachFile(home.path() + "/d/fake.pdf"));
    EXPECT_FALSE(item.OpenAttachFile(home.path() + "/d/prog.pdf"));
    EXPECT_FALSE(item.OpenAttachFile(home.path() + "/d/missing.pdf"));
    EXPECT_FALSE(TFPSItem().OpenAttachFile());
    // One entry only: the refused files were stopped before the handler was called, not merely
    // answered with false afterwards.
    EXPECT_EQ(opened, QStringList{"Акт.pdf"});
}
