// Layers and layer sets: which items a layer list shows, restrictions with inclusions and
// exclusions, the wildcard pattern, and the ".dml" and "DraftModel.ini" files read back as written.
#include "DraftTestUtils.h"

#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_HostServices.h"
#include "base/u_IniFile.h"
#include "common/HostServicesScope.h"
#include "draft/u_DraftDictionary.h"
#include "draft/u_DraftLayers.h"

#include <QDir>
#include <QFile>

namespace {

// The caller owns the room. Where it is passed on as Room(...).get(), it lives until the end of
// that whole expression, which is long enough for one check but not for keeping the pointer.
std::unique_ptr<TDraftItemRoom> Room(double AHeight, int ANameIndex = 0)
{
    auto room = std::make_unique<TDraftItemRoom>();
    room->Height = AHeight;
    room->NameIndex = ANameIndex;
    return room;
}

// Adds one restriction and fills it; without AHigh the high value stays empty. ACode must be one
// the layer knows, written exactly as the layer has it, because AddParamValue returns nullptr
// otherwise and the EXPECT does not stop the lines after it. The pointer returned is that of the
// layer's own restriction, not of a copy.
TDraftParamValue *Restrict(TDraftParamLayer &ALayer, const char *ACode, TDraftParamOption AOption,
                           const QString &ALow, bool AExcl = false, const QString &AHigh = QString())
{
    TDraftParamValue *value = ALayer.AddParamValue(QString::fromLatin1(ACode));
    EXPECT_NE(value, nullptr) << ACode;
    value->Option = AOption;
    value->SetValueLow(ALow);
    value->SetValueHigh(AHigh);
    value->Excl = AExcl;
    return value;
}

// A file that can't be opened gives the same empty bytes as an empty file.
QByteArray FileBytes(const QString &AName)
{
    QFile file(AName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DraftLayers, ListsShowItemsThroughAnyVisibleLayer)
{
    TDraftParamLayerList list;
    const auto room = Room(3);
    TDraftItemDoor door;
    EXPECT_TRUE(list.InPlace(room.get())) << "an empty list shows everything";
    TDraftLayer *rooms = list.AddLayer(itRoom);
    // From the first layer on, the list shows only what a visible layer accepts, so adding a
    // hidden layer hides the room that the empty list showed.
    EXPECT_FALSE(list.InPlace(room.get())) << "a new layer is hidden";
    rooms->Visible = true;
    EXPECT_TRUE(list.InPlace(room.get()));
    EXPECT_FALSE(list.InPlace(&door));
    EXPECT_FALSE(list.InPlace(nullptr));
    // The room is 3 high, so its own layer now turns it away. If the list still shows it below,
    // that comes from the second layer alone.
    Restrict(dynamic_cast<TDraftParamLayer &>(*rooms), "HEIGHT", poGT, QStringLiteral("5"));
    TDraftLayer *all = list.AddLayer(TDraftItemType::itNone);
    all->Visible = true;
    EXPECT_TRUE(list.InPlace(room.get())) << "a visible layer of all kinds shows what others restrict";
    EXPECT_TRUE(list.InPlace(&door));
}

TEST(DraftLayers, TheListMakesTheLayerClassOfEachKind)
{
    TDraftParamLayerList list;
    // Each code belongs to the class expected for the kind, so a layer of the wrong class would
    // refuse it. Kind 200 is unknown and still gives a plain layer that keeps its number, not a
    // null pointer.
    const struct {
        TDraftItemType Kind;
        const char *Code; // a parameter of the class, or nullptr for a plain layer
    } cases[] = {{TDraftItemType::itNone, nullptr},
                 {itMan, "STAFF"},
                 {itRoom, "NAMEINDEX"},
                 {itHeight, "HEIGHTTO"},
                 {itStair, "TYPESTAIR"},
                 {itDoor, "ISANTIFIRE"},
                 {itOpening, "OPENINGTYPE"},
                 {itOffensive, "COMMENT"},
                 {itObstruction, "COMMENT"},
                 {TDraftItemType(200), nullptr}};
    for (const auto &c : cases) {
        const std::unique_ptr<TDraftLayer> layer = list.CreateLayer(c.Kind);
        EXPECT_EQ(layer->ItemType(), c.Kind);
        // The cast gives nullptr for a plain layer, which is how the rows without a code are told
        // apart.
        auto *param = dynamic_cast<TDraftParamLayer *>(layer.get());
        EXPECT_EQ(param != nullptr, c.Code != nullptr) << int(c.Kind);
        if (param) {
            EXPECT_NE(param->AddParamValue(QString::fromLatin1(c.Code)), nullptr) << c.Code;
        }
    }
    EXPECT_EQ(list.Count(), 0) << "CreateLayer does not add";
}

TEST(DraftLayers, InclusionsNeedOneMatchAndExclusionsNone)
{
    TDraftParamLayerRoom layer;
    layer.Visible = true;
    EXPECT_TRUE(layer.Accepts(*Room(1, 7))) << "no restrictions";
    // Together the two let through heights above 3 that are not above 4. So 3.5 is shown, 4.5
    // falls to the exclusion, and 2.5 and 3 lack the inclusion. Exactly 4 is shown, because the
    // exclusion "greater than 4" does not match it.
    Restrict(layer, "HEIGHT", poGT, QStringLiteral("3"));
    Restrict(layer, "HEIGHT", poGT, QStringLiteral("4"), true);
    const struct {
        double Height;
        bool Shown;
    } heights[] = {{3.5, true}, {4.5, false}, {2.5, false}, {3, false}, {4, true}};
    for (const auto &c : heights)
        EXPECT_EQ(layer.InPlace(Room(c.Height).get()), c.Shown) << c.Height;

    // Deleting at 0 moves the rest down, so the loop ends with an empty list whatever its length.
    while (layer.ParamValues().Count() > 0)
        layer.ParamValues().Delete(0);
    // Two inclusions on one code work as "either": a room with index 2 or 5 passes, though no room
    // could match both.
    Restrict(layer, "NAMEINDEX", poEQ, QStringLiteral("2"));
    Restrict(layer, "NAMEINDEX", poEQ, QStringLiteral("5"));
    for (int index : {0, 2, 3, 5, 6})
        EXPECT_EQ(layer.Accepts(*Room(1, index)), index == 2 || index == 5) << index;
    EXPECT_EQ(layer.AddParamValue(QStringLiteral("height")), nullptr) << "codes compare exactly";
    EXPECT_EQ(layer.AddParamValue(QStringLiteral("COLOR")), nullptr);
}

TEST(DraftLayers, OptionsOnNumbersAndTexts)
{
    TDraftParamValue number(QStringLiteral("height"), ptFloat);
    // The constructor turns the code to upper case.
    EXPECT_EQ(number.Code(), QStringLiteral("HEIGHT"));
    TDraftParamValue text(QStringLiteral("COMMENT"), ptString);
    // Each row tests a number and a text with the same option. Texts compare without regard to
    // case, and a longer text comes after its beginning, so "БА" is greater than "Б". The bounds
    // of poBT belong to the range. Excl turns an ordinary result round, but a number under poCP or
    // an unknown option fails with and without it, while a text under an unknown option fails
    // without Excl and passes with it.
    const struct {
        TDraftParamOption Option;
        bool Excl;
        double Number; // tested against low 2, high 4
        bool NumberPasses;
        const char *Text; // tested against low "Б", high "Г"
        bool TextPasses;
    } cases[] = {
        {poEQ, false, 2, true, "б", true},
        {poEQ, true, 2, false, "Б", false},
        {poBT, false, 4, true, "В", true},
        {poBT, false, 4.5, false, "Д", false},
        // Each comparison on both sides of its boundary and on the boundary itself.
        {poLT, false, 1, true, "А", true},
        {poLT, false, 2, false, "Б", false},
        {poLT, false, 3, false, "В", false},
        {poLE, false, 1, true, "А", true},
        {poLE, false, 2, true, "Б", true},
        {poLE, false, 2.5, false, "БА", false},
        {poGT, false, 1.5, false, "А", false},
        {poGT, false, 2, false, "Б", false},
        {poGT, false, 2.5, true, "БА", true},
        {poGE, false, 1.5, false, "А", false},
        {poGE, false, 2, true, "Б", true},
        {poGE, false, 2, true, "БА", true},
        {poBT, false, 2, true, "Б", true},
        {poBT, false, 1.9, false, "А", false},
        {poBT, false, 4, true, "Г", true},
        {poCP, false, 2, false, "Б", true},
        {poCP, true, 2, false, "Б", false},
        {TDraftParamOption(9), false, 2, false, "Б", false},
        {TDraftParamOption(9), true, 2, false, "Б", true},
    };
    number.SetValueNumLow(2);
    number.SetValueNumHigh(4);
    // The low text is given in lower case and stored in upper case, as the check after it shows;
    // "б" and "Б" in the table therefore match alike.
    text.SetValueLow(QStringLiteral("б"));
    text.SetValueHigh(QStringLiteral("Г"));
    EXPECT_EQ(text.ValueLow(), QStringLiteral("Б"));
    for (const auto &c : cases) {
        // The same two restrictions serve all rows, so both fields are set anew each time; a value
        // left from the row before would change the result.
        number.Option = text.Option = c.Option;
        number.Excl = text.Excl = c.Excl;
        EXPECT_EQ(number.CheckValue(c.Number), c.NumberPasses) << int(c.Option) << c.Excl;
        EXPECT_EQ(text.CheckValue(QString::fromUtf8(c.Text)), c.TextPasses) << int(c.Option) << c.Excl;
    }
}

TEST(DraftLayers, ValuesMustSuitTheParameterType)
{
    TDraftParamValue integer(QStringLiteral("COUNT"), ptInteger);
    // A whole-number parameter refuses 2.5 both as text and as number. Nothing is rounded: the
    // value stays empty.
    integer.SetValueLow(QStringLiteral("2.5"));
    EXPECT_TRUE(integer.ValueLow().isEmpty());
    integer.SetValueNumLow(2.5);
    EXPECT_TRUE(integer.ValueLow().isEmpty());
    integer.SetValueNumLow(3);
    EXPECT_EQ(integer.ValueLow(), QStringLiteral("3"));
    TDraftParamValue text(QStringLiteral("COMMENT"), ptString);
    // A text parameter does not turn a number into text; it refuses it.
    text.SetValueNumLow(3);
    EXPECT_TRUE(text.ValueLow().isEmpty());
    TDraftParamValue real(QStringLiteral("HEIGHT"), ptFloat);
    // Both separators are read the same way, whatever the program shows.
    for (const char *typed : {"2,5", "2.5"}) {
        real.SetValueLow(QString::fromLatin1(typed));
        EXPECT_DOUBLE_EQ(real.ValueNumLow(), 2.5) << typed;
    }
    real.SetValueLow(QStringLiteral("высоко"));
    EXPECT_TRUE(real.ValueLow().isEmpty());
    // An empty value reads as the number 0, so ValueNumLow alone can't tell "no value" from a
    // stored zero; IsEmptyLow can.
    EXPECT_EQ(real.ValueNumLow(), 0);
}

TEST(DraftLayers, WildcardPatterns)
{
    // "*" stands for any run of characters, an empty one included, and "+" for exactly one: "A*B+"
    // refuses "ABCBDX", which has two after its last B. "ABCBD" needs a second try: the first B
    // leaves "CBD", too long for "+", and only the second B leaves the single "D". "ДВЕР" fails
    // because nothing is left for the "+".
    const struct {
        const char *Text;
        const char *Pattern;
        bool Match;
    } cases[] = {
        {"AB", "A*B*", true},
        {"ABC", "A+C", true},
        {"", "*", true},
        {"AB", "A+B", false},
        {"", "", true},
        {"A", "", false},
        {"", "+", false},
        {"ABCBD", "A*B+", true},
        {"ABCBDX", "A*B+", false},
        {"AXXBXXC", "A*B*C", true},
        {"AXXBXX", "A*B*C", false},
        {"ДВЕРЬ", "*ДВЕР+*", true},
        {"НЕТ ДВЕРИ?", "*ДВЕР+*", true},
        {"ДВЕРЬ СЛОМАНА", "*ДВЕР+*", true},
        {"ДВЕР", "*ДВЕР+*", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchWildcard(QString::fromUtf8(c.Text), QString::fromUtf8(c.Pattern)), c.Match)
            << c.Text << " ~ " << c.Pattern;

    TDraftParamLayerComment layer(itCommentary);
    // Pattern and comments are in lower case here, yet they match as in the table above, so case
    // does not matter to the layer.
    Restrict(layer, "COMMENT", poCP, QStringLiteral("*двер+*"));
    const struct {
        const char *Comment;
        bool Shown;
    } comments[] = {{"дверь сломана", true}, {"нет двери?", true}, {"ДВЕР", false}};
    for (const auto &c : comments) {
        TDraftItemComment item(itCommentary);
        item.Comment = QString::fromUtf8(c.Comment);
        EXPECT_EQ(layer.Accepts(item), c.Shown) << c.Comment;
    }
    // The text would match the pattern ("ь" fills the "+"), so it is the item's kind alone that
    // turns it away, though the item's class is the same.
    TDraftItemComment otherKind(itOffensive);
    otherKind.Comment = QStringLiteral("дверь");
    EXPECT_FALSE(layer.Accepts(otherKind));
}

TEST(DraftLayers, CommaTextQuotesWhatWouldSplit)
{
    // Items that a plain join with commas would lose or split: a comma, quotes, a blank in front,
    // an empty item, a tab. Two empty items must come back as two, not as an empty list.
    const QStringList lists[] = {
        {QStringLiteral("1"), QStringLiteral("Двери, окна"), QStringLiteral("")},
        {QStringLiteral("a \"b\""), QStringLiteral(" lead"), QStringLiteral("x=1,2")},
        {QString(), QString()},
        {QStringLiteral("tab\there")},
    };
    for (const QStringList &items : lists)
        EXPECT_EQ(DraftCommaItems(DraftCommaText(items)), items) << DraftCommaText(items).toStdString();
    // Outside quotes a blank separates items just as a comma does, so "a b" becomes two. Blanks
    // around a comma add nothing, a doubled quote inside quotes is one quote, and a comma at the
    // end adds an empty item.
    EXPECT_EQ(DraftCommaItems(QStringLiteral("  a b ,\"c\"\"d\", e,")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c\"d"),
                           QStringLiteral("e"), QString()}));
    EXPECT_TRUE(DraftCommaItems(QString()).isEmpty());
}

// Adds nothing to its base; the name keeps the tests that need a folder for files apart from the
// DraftLayers tests, which need none.
class DraftLayerSets : public TDraftFolderTest {};

TEST_F(DraftLayerSets, ASetReadsBackAsSaved)
{
    // The texts below are typed and expected with a comma, so the separator is fixed for the
    // length of the test. The file is to have a dot all the same.
    const TFormatSettingsScope commaSeparator(QLatin1Char(','));
    TDraftParamLayerList list;
    auto *rooms = dynamic_cast<TDraftParamLayer *>(list.AddLayer(itRoom));
    // The comma and the quotes would break the line apart if the name were written as it is.
    rooms->Name = QStringLiteral("Высокие, \"большие\" помещения");
    rooms->Visible = true;
    Restrict(*rooms, "HEIGHT", poBT, QStringLiteral("2,5"), false, QStringLiteral("4"));
    Restrict(*rooms, "NAMEINDEX", poEQ, QStringLiteral("3"), true);
    rooms->AddParamValue(QStringLiteral("DEPTH"))->SetValueNumLow(2.25);
    auto *notes = dynamic_cast<TDraftParamLayer *>(list.AddLayer(itCommentary));
    notes->Name = QStringLiteral(" с пробелом ");
    // The pattern has its own comma and quotes, and it sits inside a restriction inside a layer's
    // line, so it has to survive several levels of quoting.
    Restrict(*notes, "COMMENT", poCP, QStringLiteral("*ДВЕР*, \"ОКН*\""));
    list.AddLayer(TDraftItemType::itNone)->Name = QStringLiteral("Все");
    // 2.25 was set, but the stored text has one decimal. That is why reading it back further down
    // gives 2.3 and not 2.25.
    EXPECT_EQ(rooms->ParamValues().Items(2)->ValueLow(), QStringLiteral("2,3"));

    // The test does not create "sets/new" before it saves.
    const QString file = Path(QStringLiteral("sets/new/Мой набор.dml"));
    ASSERT_TRUE(list.SaveToFile(file));
    const QByteArray bytes = FileBytes(file);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "Cyrillic fits code page 1251";
    EXPECT_TRUE(bytes.contains(StrToCp1251(QStringLiteral("помещения"))));
    EXPECT_TRUE(bytes.contains("2.5")) << "numbers are written with a dot";
    // One line per layer: three layers, three line ends, none of them inside a layer's text.
    EXPECT_EQ(bytes.count("\r\n"), 3);

    TDraftParamLayerList read;
    // A layer put in beforehand, to be gone after loading without appending: three layers are
    // expected, not four.
    read.AddLayer(itDoor);
    ASSERT_TRUE(read.LoadFromFile(file, false));
    ASSERT_EQ(read.Count(), 3);
    EXPECT_EQ(read.Items(0)->ToString(), rooms->ToString());
    EXPECT_EQ(read.Items(1)->ToString(), notes->ToString());
    EXPECT_EQ(read.Items(2)->Name, QStringLiteral("Все"));
    EXPECT_EQ(read.Items(1)->Name, QStringLiteral(" с пробелом "));
    EXPECT_FALSE(read.Items(1)->Visible);
    // The cast is made on a reference, so a layer read back as another class throws and fails the
    // test instead of going on with a null pointer.
    const auto &readRooms = dynamic_cast<const TDraftParamLayer &>(*read.Items(0));
    ASSERT_EQ(readRooms.ParamValues().Count(), 3);
    const TDraftParamValue &between = *readRooms.ParamValues().Items(0);
    EXPECT_EQ(between.Option, poBT);
    EXPECT_DOUBLE_EQ(between.ValueNumLow(), 2.5);
    EXPECT_DOUBLE_EQ(between.ValueNumHigh(), 4);
    EXPECT_TRUE(readRooms.ParamValues().Items(1)->Excl);
    EXPECT_DOUBLE_EQ(readRooms.ParamValues().Items(2)->ValueNumLow(), 2.3)
        << "the shown text is what is stored";
    EXPECT_EQ(dynamic_cast<const TDraftParamLayer &>(*read.Items(1)).ParamValues().Items(0)->ValueLow(),
              QStringLiteral("*ДВЕР*, \"ОКН*\""));

    // Appending keeps what is there; a missing file changes nothing.
    ASSERT_TRUE(read.LoadFromFile(file, true));
    EXPECT_EQ(read.Count(), 6);
    // Loading without appending would replace the list, but a file that can't be read must not
    // empty it first.
    EXPECT_FALSE(read.LoadFromFile(Path(QStringLiteral("missing.dml")), false));
    EXPECT_EQ(read.Count(), 6);
}

// A set is written within what its reader reads: at the bound it reads back, one byte past it and
// a layer whose text would break its line are refused, the old file kept.
TEST_F(DraftLayerSets, ASetIsWrittenUpToItsReadersBoundAndNeverPast)
{
    const QString file = Path(QStringLiteral("sets/bound.dml"));
    TDraftLayerList list;
    TDraftLayer *layer = list.AddLayer(TDraftItemType::itNone);
    layer->Visible = true;
    // "<kind>=1," + name + "\r\n" in code page 1251, one byte a letter.
    const auto lineBytes = [&] {
        return qint64(QString::number(int(layer->ItemType())).size() + 1 + layer->ToString().size() + 2);
    };
    // The name is still empty when lineBytes() is called, so it gives the size of everything else,
    // and the name fills what is left. The check after it confirms that the long name adds its own
    // letters and nothing more, such as quotes.
    layer->Name = QString(int(TDraftLayerList::MaxFileBytes - lineBytes()), QLatin1Char('a'));
    ASSERT_EQ(lineBytes(), TDraftLayerList::MaxFileBytes);
    QString reason;
    ASSERT_TRUE(list.SaveToFile(file, &reason)) << reason.toStdString();
    EXPECT_EQ(FileBytes(file).size(), TDraftLayerList::MaxFileBytes);
    TDraftLayerList read;
    ASSERT_TRUE(read.LoadFromFile(file, false));
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Items(0)->Name, layer->Name);

    const QByteArray saved = FileBytes(file);
    // One byte too many. The message counts in whole kilobytes rounded up, so 1024 KB and one byte
    // are reported as 1025.
    layer->Name += QLatin1Char('a');
    EXPECT_FALSE(list.SaveToFile(file, &reason));
    EXPECT_EQ(reason,
              QStringLiteral("набор слоев занял бы 1025 КБ, а программа читает набор не больше 1024 КБ"));
    // The name is short again, so the size can't be the cause of this refusal. A line of the file
    // is a layer, and a break in the name would make two lines of one.
    layer->Name = QStringLiteral("две\nстроки");
    EXPECT_FALSE(list.SaveToFile(file, &reason));
    EXPECT_EQ(reason, QStringLiteral("текст слоя «две\nстроки» содержит перевод строки"));
    // Covers both refusals above: neither touched the file saved at the bound.
    EXPECT_EQ(FileBytes(file), saved);
}

TEST_F(DraftLayerSets, LinesAreReadLenientlyAndInEitherEncoding)
{
    const QString file = Path(QStringLiteral("hand.dml"));
    {
        // The block closes the file, so everything is written before the list reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The first line nests its quoting: the restrictions are one quoted item, each of them
        // quoted again inside it. "HEIGHT=4,3.5,,1" gives option 4, low 3.5, no high value and an
        // exclusion. Line ends of both kinds are mixed on purpose.
        out.write("\xEF\xBB\xBF"
                  "2=1,Комнаты,\"\"\"HEIGHT=4,3.5,,1\"\",COLOR=0,\"\"NAMEINDEX=x,2,\"\"\"\n"
                  "no kind line\n"
                  "x=1,bad\n"
                  "258=1,два по модулю\r\n" // an unquoted name ends at a blank
                  "4=0\n"
                  "2=1,Выбор,\"HEIGHT=9,1\"\n");
    }
    TDraftParamLayerList list;
    ASSERT_TRUE(list.LoadFromFile(file, false));
    // Six lines were written. The one without "=" and the one whose kind is no number are passed
    // over, and four layers remain.
    ASSERT_EQ(list.Count(), 4);
    const auto &rooms = dynamic_cast<const TDraftParamLayer &>(*list.Items(0));
    EXPECT_EQ(rooms.Name, QStringLiteral("Комнаты"));
    ASSERT_EQ(rooms.ParamValues().Count(), 2) << "the unknown code is skipped";
    const TDraftParamValue &height = *rooms.ParamValues().Items(0);
    EXPECT_EQ(height.Option, poGT);
    EXPECT_DOUBLE_EQ(height.ValueNumLow(), 3.5);
    EXPECT_TRUE(height.Excl);
    const TDraftParamValue &name = *rooms.ParamValues().Items(1);
    EXPECT_EQ(name.Option, poEQ) << "an option that is no number leaves the restriction empty";
    // The "2" that follows the bad option is not taken either.
    EXPECT_TRUE(name.ValueLow().isEmpty());
    // The kind is kept in one byte: 258 - 256 = 2, the same kind as in the first line.
    EXPECT_EQ(list.Items(1)->ItemType(), itRoom);
    EXPECT_EQ(list.Items(1)->Name, QStringLiteral("два"));
    // A line may end after the visibility: "4=0" is a hidden layer without a name.
    EXPECT_EQ(list.Items(2)->ItemType(), itStair);
    EXPECT_FALSE(list.Items(2)->Visible);
    const TDraftParamValue &odd =
        *dynamic_cast<const TDraftParamLayer &>(*list.Items(3)).ParamValues().Items(0);
    // An option number outside the known ones is kept as read, and the restriction then lets no
    // number through.
    EXPECT_EQ(int(odd.Option), 9);
    EXPECT_FALSE(odd.CheckValue(1.0));
}

TEST_F(DraftLayerSets, ANameOutsideCodePage1251IsKept)
{
    TDraftLayerList list;
    // "²" is not in code page 1251, so a file written in that code page would lose it. Saving has
    // to choose another encoding, and loading has to recognise it without being told.
    list.AddLayer(itDoor)->Name = QStringLiteral("Площадь > 10 м²");
    const QString file = Path(QStringLiteral("utf8.dml"));
    ASSERT_TRUE(list.SaveToFile(file));
    TDraftLayerList read;
    ASSERT_TRUE(read.LoadFromFile(file, false));
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Items(0)->Name, QStringLiteral("Площадь > 10 м²"));
}

TEST_F(DraftLayerSets, TheListOfSetsInTheIniFile)
{
    const QString ini = Path(QStringLiteral("DraftModel.ini"));
    const QString section = QLatin1String(DraftLayerGroupSection);
    QStringList files;
    // The comma and the blank in the names would split a list that was written without quotes. The
    // files are really created because reading leaves out those that don't exist.
    for (const QString &name :
         {QStringLiteral("a, b.dml"), QStringLiteral("с пробелом.dml"), QStringLiteral("c.dml")}) {
        files << Path(name);
        QFile out(files.back());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    QStringList read{QStringLiteral("stays")};
    // -1 means that no set is active; here there is no ini file at all.
    EXPECT_EQ(ReadFileListFromIni(ini, section, read), -1);
    EXPECT_EQ(read, QStringList{QStringLiteral("stays")}) << "a missing file leaves the list";
    EXPECT_EQ(GetActiveFileFromIni(ini, section), QString());

    WriteFileListToIni(ini, section, files, 2);
    EXPECT_EQ(ReadFileListFromIni(ini, section, read), 2);
    EXPECT_EQ(read, files);
    EXPECT_EQ(GetActiveFileFromIni(ini, section), files[2]);

    // A set that is gone is skipped; the active one then counts among the rest.
    QFile::remove(files[0]);
    // The active set was number 2 of three. With the first one gone it is number 1 of the two that
    // are left, so the index fits the list returned and not the one in the file.
    EXPECT_EQ(ReadFileListFromIni(ini, section, read), 1);
    EXPECT_EQ(read, (QStringList{files[1], files[2]}));
    // Now the active set is the missing file itself. The list can't point at it and gives -1,
    // while GetActiveFileFromIni still returns the name as written.
    WriteFileListToIni(ini, section, files, 0);
    EXPECT_EQ(ReadFileListFromIni(ini, section, read), -1);
    EXPECT_EQ(GetActiveFileFromIni(ini, section), files[0]) << "the named file need not exist";
    WriteFileListToIni(ini, section, files, 3);
    // Index 3 lies past the three files and is written as -1. The default of 0 makes sure that the
    // -1 was read from the file and is not the answer for a missing key.
    EXPECT_EQ(TIniFile(ini).ReadInteger(section, QStringLiteral("ACTIVE"), 0), -1);
    EXPECT_EQ(GetActiveFileFromIni(ini, section), QString());
}

TEST_F(DraftLayerSets, CaptionsAndIndexTexts)
{
    // The program's folder holds the room names.
    THostServicesScope host;
    HostServices().ProgramFolder = [this] { return Path(QStringLiteral("program/")); };
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("program/Data"))));
    {
        // The empty text stands between names to show the difference between listing the names and
        // asking for one by its index.
        QFile out(Path(QStringLiteral("program/Data/ElementsData.vks")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(R"([{Name: LISTROOM, List: ["Коридор", "Холл", "", "Склад"]}])");
    }
    TDraftParamLayerRoom room;
    // A caption is found in any case of letters, and a code without one is returned as it was
    // given.
    EXPECT_EQ(room.GetNameParam(QStringLiteral("nameindex")), QStringLiteral("Название"));
    EXPECT_EQ(room.GetNameParam(QStringLiteral("Other")), QStringLiteral("Other"));
    QStringList names;
    room.GetDictNames(QStringLiteral("NAMEINDEX"), names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Коридор"), QStringLiteral("Холл")}))
        << "an empty text ends the names";
    QString text;
    // Index 3 lies behind the empty text. The list of names leaves it out, but a value stored with
    // that index still gets its text.
    EXPECT_TRUE(room.GetDictValue(QStringLiteral("NAMEINDEX"), 3, text));
    EXPECT_EQ(text, QStringLiteral("Склад"));
    TDraftParamLayerDoor door;
    // "names" still holds the two rooms; four entries afterwards show that the list is replaced
    // and not added to.
    door.GetDictNames(QStringLiteral("direction"), names);
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names[3], QStringLiteral("Вверх"));
    // The layer for people keeps its own kind even when another one is passed to its constructor.
    TDraftParamLayerMan man(itRoom);
    EXPECT_EQ(man.ItemType(), itMan);
    man.GetDictNames(QStringLiteral("STAFF"), names);
    // An ASSERT, because the next line reads entry 1 and must not be reached with a shorter list.
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names[1], QStringLiteral("Сотрудники"));
}

TEST(DraftLayers, AssignCopiesRestrictions)
{
    TDraftParamLayerRoom source;
    source.Name = QStringLiteral("Копия");
    source.Visible = true;
    Restrict(source, "WIDTH", poLE, QStringLiteral("3"));
    TDraftParamLayerRoom target;
    target.Assign(source);
    EXPECT_EQ(target.ToString(), source.ToString());
    // Only the source changes after the copy. Had the two layers shared the restriction, their
    // texts would still be equal.
    source.ParamValues().Items(0)->SetValueLow(QStringLiteral("5"));
    EXPECT_NE(target.ToString(), source.ToString()) << "copies, not shared";
    TDraftParamLayerDoor door;
    // Restrictions are copied only between layers that fit: a door layer does not take those of a
    // room layer but throws.
    EXPECT_THROW(door.Assign(source), EQvAssertion);
}

} // namespace
