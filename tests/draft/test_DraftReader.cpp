// Reading a survey archive: the rules of "project.json" (keys in any case, the first of two equal
// keys, item groups of a floor in file order, numbers with ".", letter codes, colours, code
// pages) on archives built here, and loads that fail without touching the draft loaded before.
#include "DraftTestUtils.h"

#include "base/FileUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "draft/u_DraftModel.h"
#include "draft/u_DraftModelJSONLoader.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>

namespace {

// Writes a "project.json" text into a real archive, loads it into one model and compares the
// fields that come out, so unpacking, decoding, parsing and conversion are tested together. Three
// outcomes are kept apart: true when something known was read, false when the archive holds
// nothing usable, and EQvError for content that is refused in words. FModel lives for a whole
// test, so tests that load repeatedly also replace earlier content. Items are reached by floor
// index and by their place in the floor's single item list, which follows file order.
class DraftReader : public TDraftFolderTest {
protected:
    // Loads AJson (and the further entries) as an archive into FModel.
    bool Load(const QByteArray &AJson, std::vector<TDraftArchiveEntry> AMore = {})
    {
        // One name for all loads of a test: a further call overwrites the archive of the call
        // before.
        const QString archive = Path(QStringLiteral("draft.zip"));
        WriteDraftJsonArchive(archive, AJson, std::move(AMore));
        return FModel.LoadFromFile(archive);
    }
    TDraftItem &Item(int AFloor, int AIndex)
    {
        return *FModel.Floors().Items(AFloor)->DraftItems().Items(AIndex);
    }

    TDraftModel FModel;
};

TEST_F(DraftReader, KeysMatchInAnyCaseAndValuesConvertByKind)
{
    // The keys are spelled in mixed case on purpose, and the room's sizes come as a number, as a
    // text with a point and as a text with a comma, to show how each form converts.
    ASSERT_TRUE(Load(R"({"Id": "draft-7", "FLOORS": [
        {"id": 2, "Name": "Первый", "layoutsrc": "plans/floor1.png?v=3", "WIDTH": 12.7, "height": "800",
         "DATA": {"elscale": 1.5, "listroom": [
            {"POINTS": [{"X": 1.5, "Y": 2}], "Color": "red", "uuid": "u-1",
             "Width": 12.7, "HEIGHT": "3.25", "depth": "12,7", "NAME": "T3"}]}}]})"));
    EXPECT_EQ(FModel.ID, QStringLiteral("draft-7"));
    ASSERT_EQ(FModel.Floors().Count(), 1);
    const TDraftFloor &floor = *FModel.Floors().Items(0);
    EXPECT_EQ(floor.ID(), 2);
    EXPECT_EQ(floor.Name, QStringLiteral("Первый"));
    // The part from the question mark on is cut off: "plans/floor1.png?v=3" becomes a plain path.
    EXPECT_EQ(floor.LayoutSrc, QStringLiteral("plans/floor1.png"));
    // The fraction is dropped, not rounded: 12.7 gives 12 here, while the room below keeps 12.7
    // because its width is a double.
    EXPECT_EQ(floor.Width, 12) << "a floor's size is an integer";
    EXPECT_EQ(floor.Height, 800);
    EXPECT_DOUBLE_EQ(floor.ElScale(), 1.5);
    EXPECT_EQ(floor.DispName(), QStringLiteral("Этаж №2: Первый"));
    ASSERT_EQ(floor.DraftItems().Count(), 1);
    const auto &room = dynamic_cast<const TDraftItemRoom &>(Item(0, 0));
    EXPECT_EQ(room.Points, (TFloatPointArray{QPointF(1.5, 2)}));
    // Red sits in the lowest byte of the colour number, so "red" is 0x0000FF, which is 255.
    EXPECT_EQ(room.Color, 255);
    EXPECT_EQ(room.UUID, QStringLiteral("u-1"));
    EXPECT_DOUBLE_EQ(room.Width, 12.7);
    EXPECT_DOUBLE_EQ(room.Height, 3.25);
    // The whole text "12,7" fails to convert and gives 0; it is not read up to the comma as 12.
    EXPECT_EQ(room.Depth, 0) << "a comma is no decimal separator in the archive";
    EXPECT_EQ(room.NameIndex, 3);
}

TEST_F(DraftReader, TheFirstOfTwoEqualKeysWinsButAFloorReadsEveryItemGroupInFileOrder)
{
    // Equal keys are treated in two ways. For plain values the first one counts, but "DOOR" and
    // "door" are both read as item groups. The unknown group "nothing" and the "STAIR" that is an
    // object instead of an array give no items, which leaves door, man, door.
    ASSERT_TRUE(Load(R"({"id": "first", "ID": "second", "floors": [{"ID": 1, "data": {
        "DOOR": [{"points": [{"x": 0, "y": 0}], "width": 0.9, "Width": 2.0}],
        "MAN": [{"points": [{"x": 1, "y": 1}], "count": 4}],
        "ELSCALE": 0, "door": [{"points": [{"x": 2, "y": 2}], "width": 1.2}],
        "nothing": [{"points": [{"x": 3, "y": 3}]}], "STAIR": {"points": []}}}]})"));
    EXPECT_EQ(FModel.ID, QStringLiteral("first"));
    const TDraftItemList &items = FModel.Floors().Items(0)->DraftItems();
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(items.Items(0)->ItemType(), itDoor);
    // The first door has "width" 0.9 and then "Width" 2.0; the earlier one is kept.
    EXPECT_DOUBLE_EQ(static_cast<TDraftItemDoor *>(items.Items(0))->Width, 0.9);
    EXPECT_EQ(items.Items(1)->ItemType(), itMan);
    EXPECT_EQ(static_cast<TDraftItemMan *>(items.Items(1))->Count, 4);
    EXPECT_EQ(items.Items(2)->ItemType(), itDoor);
    EXPECT_DOUBLE_EQ(static_cast<TDraftItemDoor *>(items.Items(2))->Width, 1.2);
    EXPECT_DOUBLE_EQ(FModel.Floors().Items(0)->ElScale(), 1) << "a scale of 0 reads 1";
}

TEST_F(DraftReader, LetterCodesReadTheDigitsAfterTheFirstCharacter)
{
    const struct {
        const char *Text;
        int Code;
    } cases[] = {{"T3", 3}, {"P12", 12}, {"T", 0}, {"7", 0}, {"Tx", 0}, {"", 0}, {"T-2", -2}};
    // The first character is dropped whatever it is, so "7" has no digits left and reads 0, as do
    // "T" and the empty text. A sign is part of the number: "T-2" gives -2. Text that is no
    // number, as in "Tx", gives 0 without an error.
    for (const auto &c : cases) {
        const QByteArray json =
            QByteArray(R"({"floors": [{"ID": 1, "data": {"MAN": [{"points": [{"x": 0, "y": 0}],
            "Projection": ")") +
            c.Text + R"(", "mobility": "M1"}]}}]})";
        ASSERT_TRUE(Load(json)) << c.Text;
        const auto &man = static_cast<const TDraftItemMan &>(Item(0, 0));
        EXPECT_EQ(man.Projection, c.Code) << c.Text;
        EXPECT_EQ(man.Mobility, 1);
    }
}

TEST_F(DraftReader, ColourTexts)
{
    // Colours are written with blue in the highest byte and red in the lowest, so "#0000ff"
    // becomes 0xFF0000, and "#123" doubles its digits to 11, 22, 33 and becomes 0x332211. HSL with
    // 25% lightness gives a blue of 127.5, rounded up to 0x80. A saturation of 500% counts as
    // 100%, and percent signs may be absent. Empty or unknown texts give -1, meaning no colour.
    const struct {
        const char *Text;
        int Color;
    } cases[] = {
        {"HSL(120, 100%, 50%)", 0x00FF00},
        {"hsl(120,100,50)", 0x00FF00},
        {"HSL(0,0%,100%)", 0xFFFFFF},
        {"HSL(240, 100%, 25%)", 0x800000},
        {"hsl(0, 500%, 50%)", 0x0000FF},
        {"red", 0x0000FF},
        {"SteelBlue", 0xB48246},
        {"#0000ff", 0xFF0000},
        {"#123", 0x332211},
        {"", -1},
        {"no colour", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseDraftColor(QString::fromLatin1(c.Text)), c.Color) << c.Text;
    // A text that begins as HSL but has two numbers instead of three throws; it does not fall back
    // to -1 like an unknown name.
    EXPECT_THROW(ParseDraftColor(QStringLiteral("HSL(10,20)")), EQvError);
}

TEST_F(DraftReader, ItemsWithoutUsablePointsAreLeftOut)
{
    // A size needs two points, so the first one goes. Of the four men, three go: one has an empty
    // point list, one a point without "y", one no points at all. That leaves one item from each
    // group, three in all.
    ASSERT_TRUE(Load(R"({"floors": [{"ID": 1, "data": {
        "SIZE": [{"points": [{"x": 0, "y": 0}], "size": "one point"},
                 {"points": [{"x": 0, "y": 0}, {"x": 3, "y": 0}], "size": "3 м", "comment": "not this"}],
        "MAN": [{"points": [{"x": 5, "y": 5}]}, {"points": []}, {"points": [{"x": 1}]}, {"count": 2}],
        "COMMENTARY": [{"points": [{"x": 1, "y": 1}], "comment": "дверь сломана"}]}}]})"));
    const TDraftItemList &items = FModel.Floors().Items(0)->DraftItems();
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(items.Items(0)->ItemType(), itSize);
    // A size item fills Comment from its "size" key, so the "comment" key beside it is ignored;
    // for a commentary the same field comes from "comment".
    EXPECT_EQ(static_cast<TDraftItemComment *>(items.Items(0))->Comment, QStringLiteral("3 м"));
    EXPECT_EQ(items.Items(1)->ItemType(), itMan);
    EXPECT_EQ(items.Items(2)->ItemType(), itCommentary);
    EXPECT_EQ(static_cast<TDraftItemComment *>(items.Items(2))->Comment, QStringLiteral("дверь сломана"));
}

TEST_F(DraftReader, KindFieldsOfDoorsOpeningsAndStairs)
{
    ASSERT_TRUE(Load(R"({"floors": [{"ID": 1, "data": {
        "DOOR": [{"points": [{"x": 0, "y": 0}], "direction": "up", "isantifire": true, "canvas": 0.8,
                  "thickness": 0.05},
                 {"points": [{"x": 0, "y": 0}], "direction": "sideways"}],
        "OPENING": [{"points": [{"x": 0, "y": 0}], "OpeningType": "t0", "long": 2, "HeightFromFloor": 0.8},
                    {"points": [{"x": 0, "y": 0}], "OpeningType": "T1"},
                    {"points": [{"x": 0, "y": 0}]}],
        "STAIR": [{"points": [{"x": 0, "y": 0}], "type": "T2", "up": true, "width": 1.35}],
        "HEIGHT": [{"points": [{"x": 0, "y": 0}], "height": 2.7, "heightto": "H1"}]}}]})"));
    // Indexes run through all groups of the floor in file order: doors 0 and 1, openings 2 to 4,
    // the stair 5, the height 6. The static casts rely on this order, so a new item in the JSON
    // shifts those after it.
    const auto &door = static_cast<const TDraftItemDoor &>(Item(0, 0));
    EXPECT_EQ(door.Direction, drUp);
    EXPECT_TRUE(door.IsAntiFire);
    EXPECT_DOUBLE_EQ(door.Canvas, 0.8);
    EXPECT_DOUBLE_EQ(door.Thickness, 0.05);
    EXPECT_EQ(static_cast<const TDraftItemDoor &>(Item(0, 1)).Direction, drLeft) << "an unknown direction";
    const auto &window = static_cast<const TDraftItemOpening &>(Item(0, 2));
    // The letter may be in lower case: "t0" has code 0, a window, and "T1" has code 1, an opening.
    // An absent type leaves the window.
    EXPECT_EQ(window.OpeningType, otWindow);
    EXPECT_EQ(window.ItemTypeIndex(), 1);
    EXPECT_DOUBLE_EQ(window.Long, 2);
    EXPECT_DOUBLE_EQ(window.HeightFromFloor, 0.8);
    EXPECT_EQ(static_cast<const TDraftItemOpening &>(Item(0, 3)).OpeningType, otOpening);
    EXPECT_EQ(static_cast<const TDraftItemOpening &>(Item(0, 4)).OpeningType, otWindow) << "absent type";
    const auto &stair = static_cast<const TDraftItemStair &>(Item(0, 5));
    EXPECT_EQ(stair.TypeStair, 2);
    EXPECT_TRUE(stair.Up);
    EXPECT_DOUBLE_EQ(stair.Width, 1.35);
    const auto &height = static_cast<const TDraftItemHeight &>(Item(0, 6));
    EXPECT_DOUBLE_EQ(height.Height, 2.7);
    EXPECT_EQ(height.HeightTo, 1);
}

TEST_F(DraftReader, ProjectFactsCommentsAndWorkingHours)
{
    ASSERT_TRUE(Load(R"({"data": {"name": "Школа", "ADDRESS": "ул. Ленина, 1", "attic": true,
        "commentaries": {"text": ["проверено", ""], "photo": ["", "a.jpg?x"], "media": ["clip.mpeg", "b.JPEG"],
                         "audio": ["../outside.mp3", "/etc/passwd", "C:/x.wav", "notes/r.mp3"]},
        "WorkingHours": {"fullday": false, "from": "2024-03-01T08:30:00", "to": "18:00"},
        "Constructions": [{"ID": 2}, {"nothing": 1}, {"comment": {"text": ["кирпич"]}}],
        "heating": {"ID": 3, "comment": {"text": ["котельная"]}}, "FireSpacing": {"other": 1}}})"));
    EXPECT_EQ(FModel.Name, QStringLiteral("Школа"));
    EXPECT_EQ(FModel.Address, QStringLiteral("ул. Ленина, 1"));
    EXPECT_TRUE(FModel.Attic);
    const TDraftCommentList &comments = FModel.Comments();
    // Empty texts are skipped, which leaves one text, one photo, one audio and two media entries,
    // five in all.
    ASSERT_EQ(comments.Count(), 5);
    const struct {
        TCommentType Type;
        const char *Value;
    } expected[] = {{ctText, "проверено"},
                    {ctPhoto, "a.jpg"},
                    {ctAudio, "notes/r.mp3"},
                    {ctVideo, "clip.mpeg"},
                    {ctMedia, "b.JPEG"}};
    // The order is fixed by kind and not by the file: audio comes before media although the JSON
    // has "media" first. A media entry is sorted by its extension, so "clip.mpeg" becomes a video
    // while "b.JPEG" stays ctMedia.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(comments.Items(i)->CommentType(), expected[i].Type) << i;
        EXPECT_EQ(comments.Items(i)->Value(), QString::fromUtf8(expected[i].Value)) << i;
    }
    EXPECT_EQ(comments.IsTypes()[ctAudio], 1);
    // The three are the parent path, the absolute path and the path with a drive letter; the
    // skipped empty entries add no message.
    EXPECT_EQ(FModel.LoadMessages.size(), 3) << "paths outside the archive are dropped with a message";
    EXPECT_FALSE(FModel.WorkingHours.FullDay);
    EXPECT_EQ(QDateTimeFromDateTime(FModel.WorkingHours.TimeFrom),
              QDateTime(QDate(2024, 3, 1), QTime(8, 30)));
    // A time without a date is kept as a fraction of a day: 18 of 24 hours is 0.75.
    EXPECT_DOUBLE_EQ(FModel.WorkingHours.TimeTo, 0.75);
    // The middle entry has no known key and is left out. The last has a comment but no ID, which
    // is enough to keep it, so it moves up to index 1.
    ASSERT_EQ(FModel.Constructions().Count(), 2);
    EXPECT_EQ(FModel.Constructions().Items(0)->ID(), 2);
    EXPECT_EQ(FModel.Constructions().Items(1)->Comments().Items(0)->Value(), QStringLiteral("кирпич"));
    EXPECT_EQ(FModel.Fact(dfHeating).ID(), 3);
    EXPECT_EQ(FModel.Fact(dfHeating).Comments().Count(), 1);
    EXPECT_EQ(FModel.Fact(dfFireSpacing).ID(), 0);
}

TEST_F(DraftReader, RegionalDateTimesAreReadBesideIso)
{
    const QLocale locale;
    // The time is on a full minute because the short format leaves out seconds, and any would be
    // lost on the way back.
    const QDateTime stamp(QDate(2023, 12, 31), QTime(9, 15));
    EXPECT_EQ(QDateTimeFromDateTime(ParseDraftDateTime(locale.toString(stamp, QLocale::ShortFormat))), stamp);
    EXPECT_EQ(QDateTimeFromDateTime(ParseDraftDateTime(QStringLiteral("2023-12-31T09:15:00"))), stamp);
    EXPECT_THROW(ParseDraftDateTime(QStringLiteral("после обеда")), EQvError);
}

TEST_F(DraftReader, TextsInUtf8WithByteOrderMarkOrInCodePage1251)
{
    const QString name = QStringLiteral("Склад №2");
    const QByteArray json = R"({"data": {"name": "@"}})";
    // The same JSON in three encodings, with "@" replaced by the encoded name. The last file has
    // no mark, so its encoding must be recognised from the bytes; read as code page 1251 it would
    // give a garbled name.
    const QByteArray files[] = {
        QByteArray("\xEF\xBB\xBF") + QByteArray(json).replace("@", name.toUtf8()), // UTF-8 with mark
        QByteArray(json).replace("@", StrToCp1251(name)),                          // code page 1251
        QByteArray(json).replace("@", name.toUtf8()),                              // UTF-8 without mark
    };
    for (const QByteArray &file : files) {
        ASSERT_TRUE(Load(file));
        EXPECT_EQ(FModel.Name, name);
    }
    // A character code page 1251 lacks survives a UTF-8 file.
    ASSERT_TRUE(Load(QByteArray("\xEF\xBB\xBF") + QStringLiteral(R"({"data": {"name": "12 м²"}})").toUtf8()));
    EXPECT_EQ(FModel.Name, QStringLiteral("12 м²"));
}

TEST_F(DraftReader, AFileWithNothingKnownOrNoJsonAnswersFalse)
{
    // A false value still counts as something read, so the load succeeds even without floors.
    EXPECT_TRUE(Load(R"({"data": {"Attic": false}})"));
    EXPECT_EQ(FModel.Floors().Count(), 0);
    // Four ways to have nothing usable: a known key with a value of the wrong type, JSON cut off
    // in the middle, plain text, and a floor without its number. None of them throws.
    for (const QByteArray &bad :
         {QByteArray(R"({"data": {"Attic": "no"}, "other": 1})"), QByteArray("{\"id\": "),
          QByteArray("not json"), QByteArray(R"({"floors": [{"name": "no number"}]})")})
        EXPECT_FALSE(Load(bad)) << bad.constData();
    // Valid JSON with an array at the root is an error, unlike the cases above.
    EXPECT_THROW(Load("[1, 2]"), EQvError);
    // Deep nesting is no stack overflow: refused in words.
    try {
        Load(QByteArray(200000, '['));
        ADD_FAILURE() << "deep nesting read";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Файл project.json чертежа обследования не прочитан: значения "
                                              "вложены глубже допустимых 256 уровней."));
    }
    const QString noJson = Path(QStringLiteral("nojson.zip"));
    WriteDraftArchive(noJson, {{QStringLiteral("photo.jpg"), "x"}});
    // An archive that opens but lacks "project.json" answers false; it does not throw.
    EXPECT_FALSE(FModel.LoadFromFile(noJson));
}

} // namespace
