// The old ".xqt" file. The files of older versions and the damaged ones are built byte by byte
// here, so each test shows the layout it relies on. Invariants: what is written reads back the
// same; a damaged file raises a Russian error and leaves the plan exactly as it was.
#include "GraphicXQTestUtils.h"

#include "base/u_Cp1251.h"
#include "base/u_Errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Little-endian values appended in file order; Pos() marks a field for later patching.
struct TBytes {
    // The file image so far. Fields are only appended, so the order of the calls in a test is the
    // order in the file.
    QByteArray D;

    qsizetype Pos() const { return D.size(); }
    TBytes &Raw(const QByteArray &AValue)
    {
        D += AValue;
        return *this;
    }
    TBytes &Zeros(int ACount)
    {
        D.append(ACount, '\0');
        return *this;
    }
    TBytes &Byte(quint8 AValue)
    {
        D.append(char(AValue));
        return *this;
    }
    TBytes &Int(qint32 AValue)
    {
        char b[4];
        qToLittleEndian(AValue, b);
        D.append(b, 4);
        return *this;
    }
    TBytes &Int64(qint64 AValue)
    {
        char b[8];
        qToLittleEndian(AValue, b);
        D.append(b, 8);
        return *this;
    }
    TBytes &Dbl(double AValue)
    {
        // The bits are copied into an integer so that the value gets the same fixed byte order as
        // the integers; all 8 bytes are kept, so no precision is lost.
        quint64 bits;
        std::memcpy(&bits, &AValue, 8);
        char b[8];
        qToLittleEndian(bits, b);
        D.append(b, 8);
        return *this;
    }
    TBytes &Sgl(float AValue)
    {
        quint32 bits;
        std::memcpy(&bits, &AValue, 4);
        char b[4];
        qToLittleEndian(bits, b);
        D.append(b, 4);
        return *this;
    }
    TBytes &Pt(int x, int y) { return Int(x).Int(y); }
    // The length counts UTF-16 units, not bytes, and two bytes follow for each: Т1 takes 4 + 2 * 2
    // = 8 bytes.
    TBytes &Str(const QString &AValue)
    {
        Int(qint32(AValue.size()));
        for (QChar c : AValue) {
            char b[2];
            qToLittleEndian(c.unicode(), b);
            D.append(b, 2);
        }
        return *this;
    }
    // Unlike in Str, the length counts bytes of Windows-1251 text, one per character here: Кухня
    // takes 4 + 5 = 9 bytes. Room names use this form, while floor, point and picture names use
    // Str.
    TBytes &Name(const QString &AValue)
    {
        const QByteArray bytes = StrToCp1251(AValue);
        return Int(qint32(bytes.size())).Raw(bytes);
    }
    // Writes the vertex count 4 and then the corners in order round the outline, 4 + 4 * 8 = 36
    // bytes.
    TBytes &Rect(int x, int y, int w, int h)
    {
        return Int(4).Pt(x, y).Pt(x + w, y).Pt(x + w, y + h).Pt(x, y + h);
    }
};

// Overwrites four bytes in place without changing the size, so the fields behind keep their
// offsets. The caller must pass a position with at least four bytes left.
void PatchInt(QByteArray &AData, qsizetype APos, qint32 AValue)
{
    qToLittleEndian(AValue, AData.data() + APos);
}

// The file is closed on return, so the data is written out before the plan reads it. A failed
// write is reported as a test failure, but the path is still returned and the test goes on.
QString WriteFile(const QTemporaryDir &ADir, const QString &AName, const QByteArray &AData)
{
    const QString path = ADir.filePath(AName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(AData) != AData.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// Gives an empty array when the file cannot be opened, so a missing file shows up as a mismatch in
// the comparison.
QByteArray ReadFile(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the message of the raised EQvError, or an empty string when nothing is raised, so a read
// that wrongly succeeds shows up as a text mismatch. Other kinds of exception pass through.
QString ErrorText(const std::function<void()> &AAction)
{
    try {
        AAction();
    } catch (const EQvError &e) {
        return e.message();
    }
    return QString();
}

// The scale is the length over the pixel distance: points 100 px apart with length 10 give 0.1.
// Update comes last because it works from the points and the length set before it.
void SetFloorScale(TFloor *AFloor, QPoint AP1, QPoint AP2, double ALength)
{
    AFloor->Scale()->Points = {AP1, AP2};
    AFloor->Scale()->SetLength(ALength);
    AFloor->Scale()->Update();
}

// The small version-12 plan of the layout test and the fields its file holds, with the offsets
// of the fields the damage tests patch.
struct TSmallFile {
    TBytes B;
    qsizetype FloorCount, RoomCount, NameLength, VertexCount, PointCount, MarkCount, MarkIndex, DoorCount,
        ProemType, Rule, BlockB, ImageSize;

    // Each offset is taken right before its field is written, so it points at the first byte of
    // that field. The magic takes 3 bytes and the version 4, so FloorCount is 7; the floor record
    // then puts RoomCount at 51 and NameLength at 55.
    explicit TSmallFile(const TModelParams &AParams)
    {
        B.Raw("QV0").Int(12);
        FloorCount = B.Pos();
        B.Int(1).Dbl(10).Pt(0, 0).Pt(100, 0).Str(QStringLiteral("Первый"));
        RoomCount = B.Pos();
        B.Int(1);
        NameLength = B.Pos();
        B.Name(QStringLiteral("Кухня"));
        VertexCount = B.Pos();
        // The byte 'a' marks an area worked out from the outline, and the value behind it is that
        // area: 100 px at 0.1 are 10 m, and 10 * 10 = 100. The zero bytes close this part of the
        // room record, and its calculation points follow.
        B.Rect(0, 0, 100, 100)
            .Dbl(3)
            .Dbl(50)
            .Dbl(0)
            .Byte('a')
            .Dbl(100)
            .Int(0)
            .Int(1)
            .Int(0)
            .Dbl(1.7)
            .Int(3)
            .Zeros(996);
        PointCount = B.Pos();
        // For a point hr comes before the position, and the name is UTF-16, although the room's
        // own name is not.
        B.Int(1).Dbl(1.5).Int(20).Int(30).Str(QStringLiteral("Т1"));
        B.Int(-10);
        MarkCount = B.Pos();
        B.Int(1);
        MarkIndex = B.Pos();
        // A mark names its room by the index in the file, 0 for the first, and then gives its
        // point.
        B.Int(0).Pt(5, 6);
        DoorCount = B.Pos();
        B.Int(1).Int(4);
        ProemType = B.Pos();
        B.Byte(0).Pt(90, 40).Pt(90, 60).Pt(110, 60).Pt(110, 40);
        // Height, width and lower edge come first, then the opened percentage.
        B.Dbl(2).Dbl(0.8).Dbl(0).Byte(100).Dbl(0).Dbl(0).Int(0).Int(1).Zeros(1001);
        // The first 0 is the index of the fire room; -1 would mean none. Behind the model
        // parameters stand the trailing floor count 1 and the fire-load kind 4.
        B.Int(0).Zeros(4).Raw(AParams.ToBytes()).Int(1).Int(4);
        Rule = B.Pos();
        B.Byte(fpmSquare2).Zeros(1021);
        // Both offsets are equal, as block B has no header of its own and begins with the size of
        // the first picture.
        BlockB = B.Pos();
        ImageSize = B.Pos();
        // 5 is the byte count of IMAGE. The location, four single-precision values, and the file
        // name follow because there is a picture; for a floor without one the size 0 stands alone.
        B.Int64(5).Raw("IMAGE").Sgl(1).Sgl(2).Sgl(301).Sgl(402).Str(QStringLiteral("plan.png"));
    }
};

// The plan whose file is TSmallFile.
void FillSmallPlan(TPlanFixture &f)
{
    // The values set here must match the fields written by TSmallFile, and those left at their
    // defaults must match the rest of it. Change both together, or the byte comparison fails.
    TFloor *floor = f.Floors.GetItem(0);
    floor->SetName(QStringLiteral("Первый"));
    SetFloorScale(floor, QPoint(0, 0), QPoint(100, 0), 10);
    floor->SourceBackgImg() = "IMAGE";
    floor->SetLocation(TFloatRect{1, 2, 301, 402});
    floor->SetSourceBackgImgFileName(QStringLiteral("plan.png"));
    TGraphicRoom *room = f.AddRoom(QStringLiteral("Кухня"), RectOutline(0, 0, 100, 100));
    room->Height = 3;
    room->StartLux = 50;
    room->hr = 1.7;
    room->QualityId = 3;
    room->Mark()->SetPoint(QPoint(5, 6));
    f.AddPoint(room, QStringLiteral("Т1"), QPoint(20, 30))->SetHr(1.5);
    TGraphicDoor *door =
        f.AddDoor(QPolygon{QPoint(90, 40), QPoint(90, 60), QPoint(110, 60), QPoint(110, 40)});
    door->Height = 2;
    door->Width = 0.8;
    door->opened_percent = 100;
    f.Plan->SetFireRoom(room);
    f.Plan->XQOptions()->SetGorNagruzkaId(4);
    f.Plan->XQOptions()->SetMaxFireSquareIndex(fpmSquare2);
}

// What the damage tests compare: the plan as it stood before the failed read.
struct TPlanState {
    int Floors;
    QString FloorName;
    double Scale;
    int Rooms;
    int Doors;
    int GorNagruzkaId;
    QString Saved;
    // The comparison covers the fields by itself, so a new one takes part as soon as it is
    // declared. StateOf must then fill it at the same place, since it sets the members by
    // position.
    bool operator==(const TPlanState &) const = default;
};

TPlanState StateOf(TPlanFixture &f)
{
    return TPlanState{
        f.Plan->FloorCount(),      f.Floors.GetItem(0)->StoredName(), f.Floors.GetItem(0)->Scale()->Scale(),
        f.Plan->Rooms.FactCount(), f.Plan->Doors.FactCount(),         f.Plan->XQOptions()->GorNagruzkaId(),
        f.Plan->SavedFileName};
}

// The plan differs from the small one, with two floors instead of one, another floor name and 17
// instead of 4, so a read that fails after changing part of the plan shows up in the state.
void MakeOldPlan(TPlanFixture &f)
{
    f.Floors.GetItem(0)->SetName(QStringLiteral("Старый"));
    SetFloorScale(f.Floors.GetItem(0), QPoint(0, 0), QPoint(50, 0), 5);
    f.Plan->AddFloor();
    f.Plan->XQOptions()->SetGorNagruzkaId(17);
}

} // namespace

TEST(TXqtFile, WritesTheVersion12LayoutByteForByte)
{
    TPlanFixture f;
    FillSmallPlan(f);
    // The model parameters come from the plan itself, so their bytes match whatever the defaults
    // are, and the test pins down the layout around them.
    const TSmallFile expected(f.Plan->XQOptions()->ModelParams);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.xqt"));
    // Set first, so that the false value after saving shows that the save cleared it.
    f.Plan->SetNeedSave(true);
    f.Plan->SaveToFile(path);
    // Compared as hex text, so a mismatch prints readable bytes.
    EXPECT_EQ(ReadFile(path).toHex().toStdString(), expected.B.D.toHex().toStdString());
    EXPECT_EQ(f.Plan->SavedFileName, path);
    EXPECT_FALSE(f.Plan->NeedSave());
}

// Writes a plan from one fixture and reads it into a second one, so the values can only come from
// the file. The objects cover edge cases of the format: no name, a name that is too long, an area
// set by hand, an empty scale, a deleted room and a floor without a picture.
TEST(TXqtFile, Version12RoundTripKeepsTwoFloorsAndEveryObject)
{
    TPlanFixture f;
    TFloor *first = f.Floors.GetItem(0);
    first->SetName(QStringLiteral("Первый этаж"));
    SetFloorScale(first, QPoint(10, 10), QPoint(110, 10), 10);
    // The length is 8 signature bytes plus 6 for the rest, 14. The bytes include CR, LF and a
    // value above 127, which a text conversion on the way could change.
    first->SourceBackgImg() = QByteArray("\x89PNG\r\n\x1a\n-bytes", 14);
    first->SetLocation(TFloatRect{0, 0, 640.5f, 480});
    first->SetSourceBackgImgFileName(QStringLiteral("первый.png"));
    f.Plan->AddFloor(); // no scale, no picture

    TGraphicRoom *a = f.AddRoom(QString(), RectOutline(0, 0, 100, 100));
    a->Height = 3.2;
    a->StartLux = 40;
    a->Gd = 1200;
    a->hr = 1.8;
    a->AutoPAvl = true;
    a->QualityId = 12;
    a->Mark()->SetPoint(QPoint(-4, 7));
    f.AddPoint(a, QStringLiteral("Т1"), QPoint(20, 20))->SetHr(1.6);
    f.AddPoint(a, QString(), QPoint(50, 60))->SetHr(1.2);
    // 300 of these letters are also 300 bytes in Windows-1251, so the cut to 255 bytes leaves 255
    // whole characters.
    const QString longName = QString(300, QChar(u'Ж'));
    TGraphicRoom *b = f.AddRoom(longName, RectOutline(100, 0, 50, 100));
    b->Height = 6;
    b->StartLux = 50;
    b->hr = 1.7;
    // Setting the area by hand ends the automatic one, so the file must keep the mode as well as
    // the value.
    b->SetS(42.5);
    b->StoreActiveFloorCount(2);
    TGraphicRoom *upper = f.AddRoom(QStringLiteral("Верх"), RectOutline(0, 0, 80, 80), 1);
    upper->Height = 2.9;
    // The room count in the file must leave this room out too, or the reader would expect a fourth
    // record.
    TGraphicRoom *gone = f.AddRoom(QStringLiteral("Удалено"), RectOutline(300, 300, 10, 10));
    gone->SetDeleted(true);

    TGraphicDoor *door =
        f.AddDoor(QPolygon{QPoint(90, 40), QPoint(90, 60), QPoint(110, 60), QPoint(110, 40)});
    door->Height = 2.1;
    door->Width = 0.9;
    door->tz = 30;
    door->opened_percent = 50;
    TGraphicDoor *window = f.AddDoor(RectOutline(0, 95, 20, 10), 0, ptWindow);
    window->Bottom = 0.8;
    window->Height = 1.5;
    window->Tv = 573;
    TGraphicDoor *opening = f.AddDoor(RectOutline(10, 75, 20, 10), 1, ptOpening);
    // Its floor takes the first floor's scale on reading, which fits the drawing to Width.
    opening->Width = 2.0;
    f.Plan->SetFireRoom(b);

    TXQOptions *options = f.Plan->XQOptions();
    options->ModelParams.Qn = 13.8E6;
    options->ModelParams.FpMax = 40;
    options->ModelParams.GorNagruzkaText = QStringLiteral("Мебель");
    options->SetGorNagruzkaId(9);
    options->SetMaxFireSquareIndex(fpmSquare4);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.xqt"));
    f.Plan->SaveToFile(path);
    const QByteArray bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 16);
    EXPECT_EQ(bytes.right(8), QByteArray(8, '\0'))
        << "the second floor has no picture: size 0 and nothing else";

    TPlanFixture g;
    g.Plan->LoadFromFile(path);
    ASSERT_EQ(g.Plan->FloorCount(), 2);
    TFloor *readFirst = g.Floors.GetItem(0);
    EXPECT_EQ(readFirst->StoredName(), QStringLiteral("Первый этаж"));
    EXPECT_DOUBLE_EQ(readFirst->Scale()->Scale(), 0.1);
    EXPECT_EQ(readFirst->SourceBackgImg(), first->SourceBackgImg());
    EXPECT_EQ(readFirst->Location(), first->Location());
    EXPECT_EQ(readFirst->SourceBackgImgFileName(), QStringLiteral("первый.png"));
    TFloor *readSecond = g.Floors.GetItem(1);
    EXPECT_DOUBLE_EQ(readSecond->Scale()->Scale(), 0.1) << "an empty scale takes the first floor's";
    EXPECT_TRUE(readSecond->SourceBackgImg().isEmpty());
    EXPECT_FALSE(readSecond->IsBackgImgExists());

    ASSERT_EQ(g.Plan->Rooms.FactCount(), 3) << "the deleted room is not written";
    TGraphicRoom *ra = g.Plan->Rooms.GetItem(0);
    EXPECT_TRUE(ra->IsDefaultName());
    EXPECT_EQ(ra->Bounds, a->Bounds);
    // The doubles go through the file as their full 8 bytes, so exact equality is asked for,
    // without a tolerance.
    EXPECT_EQ(ra->Height, 3.2);
    EXPECT_EQ(ra->StartLux, 40);
    EXPECT_EQ(ra->Gd, 1200);
    EXPECT_EQ(ra->hr, 1.8);
    EXPECT_TRUE(ra->AutoPAvl);
    EXPECT_EQ(ra->QualityId, 12);
    EXPECT_TRUE(ra->AutoS());
    EXPECT_EQ(ra->Mark()->Point(), QPoint(-4, 7));
    ASSERT_EQ(ra->CalcPointList()->Count(), 2);
    TCalcPoint *p1 = ra->CalcPointList()->GetItem(0);
    EXPECT_EQ(p1->StoredName(), QStringLiteral("Т1"));
    EXPECT_EQ(p1->Pos(), QPoint(20, 20));
    EXPECT_EQ(p1->Hr(), 1.6);
    EXPECT_EQ(p1->Parent(), ra);
    EXPECT_TRUE(ra->CalcPointList()->GetItem(1)->IsDefaultName());
    EXPECT_EQ(ra->CalcPointList()->GetItem(1)->Pos(), QPoint(50, 60));

    TGraphicRoom *rb = g.Plan->Rooms.GetItem(1);
    EXPECT_EQ(rb->StoredName(), longName.left(255)) << "a name is cut to 255 bytes";
    EXPECT_FALSE(rb->AutoS());
    EXPECT_EQ(rb->S(), 42.5);
    EXPECT_EQ(rb->ActiveFloorCount(), 2);
    EXPECT_FALSE(rb->Mark()->IsFill());
    EXPECT_EQ(g.Plan->FireRoom(), rb);
    EXPECT_TRUE(rb->Fire());
    TGraphicRoom *rUpper = g.Plan->Rooms.GetItem(2);
    EXPECT_EQ(rUpper->Floor(), 1);
    // A room hangs on the plan's own object for the floor, which FloorLocal looks up, and not on
    // the TFloor itself.
    EXPECT_EQ(rUpper->Parent(), g.Plan->FloorLocal(readSecond));

    ASSERT_EQ(g.Plan->Doors.Count(), 3);
    TGraphicDoor *rd = g.Plan->Doors.GetItem(0);
    EXPECT_EQ(rd->ProemType, ptDoor);
    EXPECT_EQ(rd->Bounds, door->Bounds);
    EXPECT_EQ(rd->Height, 2.1);
    EXPECT_EQ(rd->Width, 0.9);
    EXPECT_EQ(rd->tz, 30);
    EXPECT_EQ(rd->opened_percent, 50);
    TGraphicDoor *rw = g.Plan->Doors.GetItem(1);
    EXPECT_EQ(rw->ProemType, ptWindow);
    EXPECT_EQ(rw->Bottom, 0.8);
    EXPECT_EQ(rw->Tv, 573);
    TGraphicDoor *ro = g.Plan->Doors.GetItem(2);
    EXPECT_EQ(ro->ProemType, ptOpening);
    EXPECT_EQ(ro->Floor(), 1);
    // The outline is 20 px wide, which at the first floor's scale of 0.1 is exactly the Width of
    // 2.0, so fitting it on reading leaves the points as drawn.
    EXPECT_EQ(ro->Bounds, opening->Bounds);

    EXPECT_EQ(g.Plan->XQOptions()->ModelParams, options->ModelParams);
    EXPECT_EQ(g.Plan->XQOptions()->GorNagruzkaId(), 9);
    EXPECT_EQ(g.Plan->XQOptions()->MaxFireSquareIndex(), fpmSquare4);
    EXPECT_EQ(g.Plan->SavedFileName, path);
    EXPECT_FALSE(g.Plan->NeedSave());
}

// Version 1 begins straight with the floor's length and scale points, with no magic, version
// number or floor count, so the reader must know it by the absence of the magic.
TEST(TXqtFile, ReadsAVersion1FileWithoutMagic)
{
    TModelParams params;
    params.DefaultRoomHr = 1.7;
    params.FpMax = 25;
    TBytes b;
    b.Dbl(10).Pt(0, 0).Pt(100, 0); // the one floor, no name
    // The byte 'n' marks an area set by hand, so the 77 behind it is used and not the 100 that the
    // outline would give.
    b.Int(1).Name(QStringLiteral("Зал")).Rect(0, 0, 100, 100).Dbl(4).Dbl(60).Dbl(0).Byte('n').Dbl(77);
    b.Int(5).Int(3);   // floor index and floor count: not used in version 1
    b.Int(1).Dbl(9.9); // AutoPAvl and hr: replaced
    b.Zeros(996);      // no QualityId, no calculation points
    b.Int(1).Int(4).Byte(1).Pt(0, 95).Pt(20, 95).Pt(20, 105).Pt(0, 105); // door count without marks; a window
    b.Dbl(1.5).Dbl(1.2).Dbl(0.9).Byte(100).Dbl(573).Dbl(0).Int(7).Int(1).Zeros(1001);
    // The floor count 6 is ignored, as a version 1 plan has one floor. No fire-load kind is
    // stored, which reads as -1.
    b.Int(0).Zeros(4).Raw(params.ToBytes()).Int(6).Zeros(1021);
    b.Raw("trailing bytes are no pictures before version 4");

    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("v1.xqt"), b.D);
    TPlanFixture f;
    // The plan's default differs from the 1.7 in the file, so their use can be told apart. Rooms
    // stand before the model parameters, and the room gets the old 2.2, while the plan ends up
    // with 1.7.
    f.Plan->XQOptions()->ModelParams.DefaultRoomHr = 2.2;
    f.Plan->LoadFromFile(path);

    EXPECT_EQ(f.Plan->FloorCount(), 1) << "the trailing floor count is 1 in version 1";
    EXPECT_DOUBLE_EQ(f.Floors.GetItem(0)->Scale()->Scale(), 0.1);
    ASSERT_EQ(f.Plan->Rooms.Count(), 1);
    TGraphicRoom *room = f.Plan->Rooms.GetItem(0);
    EXPECT_EQ(room->StoredName(), QStringLiteral("Зал"));
    EXPECT_EQ(room->Floor(), 0);
    EXPECT_EQ(room->ActiveFloorCount(), 1);
    EXPECT_FALSE(room->AutoPAvl);
    EXPECT_EQ(room->hr, 2.2) << "the plan's default working zone before the read";
    EXPECT_EQ(room->S(), 77);
    EXPECT_EQ(f.Plan->FireRoom(), room);
    ASSERT_EQ(f.Plan->Doors.Count(), 1);
    EXPECT_EQ(f.Plan->Doors.GetItem(0)->ProemType, ptWindow);
    EXPECT_EQ(f.Plan->Doors.GetItem(0)->Floor(), 0);
    EXPECT_EQ(f.Plan->Doors.GetItem(0)->Bottom, 0.9);
    EXPECT_EQ(f.Plan->XQOptions()->GorNagruzkaId(), -1);
    // With no area rule in the file the reader derives it from FpMax: 25 gives fpmCustom, and 0,
    // as in the QV7 test, gives fpmSquare1.
    EXPECT_EQ(f.Plan->XQOptions()->MaxFireSquareIndex(), fpmCustom) << "FpMax is set";
    EXPECT_EQ(f.Plan->XQOptions()->ModelParams.DefaultRoomHr, 1.7);
}

// Here the digit in the magic is the version and the floor count follows at once, whereas QV0 is
// followed by a separate version number.
TEST(TXqtFile, ReadsAQV7File)
{
    TModelParams params; // FpMax 0: the area rule becomes fpmSquare1
    TBytes b;
    b.Raw("QV7");
    b.Int(2).Dbl(10).Pt(0, 0).Pt(100, 0).Dbl(0).Pt(0, 0).Pt(0, 0); // two floors without names
    // A name of length 0 gives the room its default name. The three ones behind the area are the
    // floor index, the floor count and the AutoPAvl flag, followed by hr 1.9.
    b.Int(1).Int(0).Rect(0, 0, 100, 100).Dbl(3).Dbl(50).Dbl(0).Byte('a').Dbl(0).Int(1).Int(1).Int(1).Dbl(1.9);
    b.Zeros(996).Int(1).Dbl(1.4).Int(30).Int(40).Str(QStringLiteral("ТочкаА")); // points with names
    b.Int(-10).Int(1).Int(0).Pt(3, 4);
    b.Int(0);                                                    // no doors
    // The -1 means no fire room. The trailing count 3 is larger than the two floors described at
    // the start, so a third floor is added.
    b.Int(-1).Zeros(4).Raw(params.ToBytes()).Int(3).Zeros(1021); // no fire-load kind, no area rule
    b.Int64(0);                                                  // floor 0: no picture
    b.Int64(3).Raw("BMP").Sgl(0).Sgl(0).Sgl(10).Sgl(20);         // floor 1: a picture without its file name

    QTemporaryDir dir;
    TPlanFixture f;
    f.Plan->LoadFromFile(WriteFile(dir, QStringLiteral("qv7.xqt"), b.D));

    ASSERT_EQ(f.Plan->FloorCount(), 3) << "raised to the trailing count";
    EXPECT_TRUE(f.Floors.GetItem(0)->IsDefaultName());
    EXPECT_DOUBLE_EQ(f.Floors.GetItem(1)->Scale()->Scale(), 0.1);
    EXPECT_EQ(f.Floors.GetItem(1)->SourceBackgImg(), QByteArray("BMP"));
    // The record holds no file name for the picture, so the reader supplies this one.
    EXPECT_EQ(f.Floors.GetItem(1)->SourceBackgImgFileName(), QStringLiteral("bmp.bmp"));
    EXPECT_EQ(f.Floors.GetItem(1)->Location(), (TFloatRect{0, 0, 10, 20}));
    ASSERT_EQ(f.Plan->Rooms.Count(), 1);
    TGraphicRoom *room = f.Plan->Rooms.GetItem(0);
    EXPECT_TRUE(room->IsDefaultName());
    EXPECT_EQ(room->Floor(), 1);
    EXPECT_TRUE(room->AutoPAvl);
    EXPECT_EQ(room->hr, 1.9);
    EXPECT_EQ(room->QualityId, 0);
    EXPECT_EQ(room->Mark()->Point(), QPoint(3, 4));
    ASSERT_EQ(room->CalcPointList()->Count(), 1);
    EXPECT_EQ(room->CalcPointList()->GetItem(0)->StoredName(), QStringLiteral("ТочкаА"));
    EXPECT_EQ(f.Plan->FireRoom(), nullptr);
    EXPECT_EQ(f.Plan->XQOptions()->GorNagruzkaId(), -1);
    EXPECT_EQ(f.Plan->XQOptions()->MaxFireSquareIndex(), fpmSquare1);
}

TEST(TXqtFile, NewerVersionIsRefusedWithTheExactText)
{
    TBytes b;
    // 13 is one above the newest version accepted. The zeros behind it leave plenty of data, so
    // the refusal has to come from the version number and not from a file that ends too early.
    b.Raw("QV0").Int(13).Raw(QByteArray(4000, '\0'));
    QTemporaryDir dir;
    TPlanFixture f;
    MakeOldPlan(f);
    const TPlanState before = StateOf(f);
    EXPECT_EQ(ErrorText([&] { f.Plan->LoadFromFile(WriteFile(dir, QStringLiteral("v13.xqt"), b.D)); }),
              QStringLiteral("Версия программы (12) слишком старая для открытия этой версии файла (13).\r\n"
                             "Программа может открыть только файлы до 12 версии включительно."));
    EXPECT_TRUE(StateOf(f) == before);
}

// Both calls return without an error, since an exception would fail the test. The compared state
// includes SavedFileName, so the refused name must not be taken over either.
TEST(TXqtFile, EmptyNameOrMissingFileDoesNothing)
{
    TPlanFixture f;
    MakeOldPlan(f);
    const TPlanState before = StateOf(f);
    f.Plan->LoadFromFile(QString());
    QTemporaryDir dir;
    f.Plan->LoadFromFile(dir.filePath(QStringLiteral("none.xqt")));
    EXPECT_TRUE(StateOf(f) == before);
}

TEST(TXqtFile, DamagedFilesFailCleanlyAndLeaveThePlanAlone)
{
    TPlanFixture source;
    FillSmallPlan(source);
    const TSmallFile good(source.Plan->XQOptions()->ModelParams);
    QTemporaryDir dir;
    {
        TPlanFixture f;
        // Reading the undamaged bytes first shows that the later failures come from the damage and
        // not from the sample itself.
        f.Plan->LoadFromFile(WriteFile(dir, QStringLiteral("good.xqt"), good.B.D));
        ASSERT_EQ(f.Plan->Rooms.Count(), 1) << "the undamaged file reads";
    }

    // Damage edits a copy of the good bytes. Detail is the part of the expected message behind the
    // file name.
    struct Case {
        const char *What;
        std::function<void(QByteArray &)> Damage;
        QString Detail;
    };
    // The inner function copies APos and AValue, because it runs after patch has returned and the
    // parameters are gone.
    const auto patch = [](qsizetype APos, qint32 AValue) {
        return [=](QByteArray &d) { PatchInt(d, APos, AValue); };
    };
    // Several cases rest on the sample's numbers. It has one room, so mark index 1 is the first
    // wrong one, and 300 is over the 255 bytes a room name may have. Eight more zero bytes look
    // like a second picture of size 0, but there is one floor. 1 << 40 is the 1099511627776 of the
    // message, and the version stands at offset 3, behind the magic.
    const Case cases[] = {
        {"floor count beyond the data", patch(good.FloorCount, 1000000),
         QStringLiteral("неверное число этажей (1000000)")},
        {"negative floor count", patch(good.FloorCount, -1), QStringLiteral("неверное число этажей (-1)")},
        {"room count beyond the data", patch(good.RoomCount, 0x7fffffff),
         QStringLiteral("неверное число помещений (2147483647)")},
        {"room name too long", patch(good.NameLength, 300),
         QStringLiteral("неверная длина имени помещения (300)")},
        {"negative vertex count", patch(good.VertexCount, -5), QStringLiteral("неверное число вершин (-5)")},
        {"vertex count beyond the data", patch(good.VertexCount, 100000000),
         QStringLiteral("неверное число вершин (100000000)")},
        {"calculation points beyond the data", patch(good.PointCount, 500000),
         QStringLiteral("неверное число расчетных точек (500000)")},
        {"mark of a room that is not there", patch(good.MarkIndex, 1),
         QStringLiteral("неверный номер помещения метки (1)")},
        {"door count beyond the data", patch(good.DoorCount, 9999),
         QStringLiteral("неверное число проемов (9999)")},
        {"unknown kind of opening", [&](QByteArray &d) { d[good.ProemType] = 7; },
         QStringLiteral("неверный тип проема (7)")},
        {"unknown area rule", [&](QByteArray &d) { d[good.Rule] = 4; },
         QStringLiteral("неверное правило максимальной площади пожара (4)")},
        {"picture larger than the file",
         [&](QByteArray &d) { qToLittleEndian<qint64>(1LL << 40, d.data() + good.ImageSize); },
         QStringLiteral("неверный размер изображения (1099511627776)")},
        {"more pictures than floors", [](QByteArray &d) { d += QByteArray(8, '\0'); },
         QStringLiteral("изображений больше, чем этажей")},
        {"zero version", [](QByteArray &d) { PatchInt(d, 3, 0); },
         QStringLiteral("неверная версия файла (0)")},
    };
    int index = 0;
    for (const Case &c : cases) {
        // A new copy of the bytes and a new plan for each case keep one damage from affecting the
        // next.
        QByteArray data = good.B.D;
        c.Damage(data);
        const QString name = QStringLiteral("bad%1.xqt").arg(index++);
        TPlanFixture f;
        MakeOldPlan(f);
        const TPlanState before = StateOf(f);
        const QString text = ErrorText([&] { f.Plan->LoadFromFile(WriteFile(dir, name, data)); });
        // The message names the file without its folder, so the expected text is built from name
        // and not from the full path.
        EXPECT_EQ(text.toStdString(),
                  QStringLiteral("Файл \"%1\" повреждён: %2.").arg(name, c.Detail).toStdString())
            << c.What;
        EXPECT_TRUE(StateOf(f) == before) << c.What;
    }
}

TEST(TXqtFile, TruncatedFilesFailCleanlyAndLeaveThePlanAlone)
{
    TPlanFixture source;
    FillSmallPlan(source);
    const TSmallFile good(source.Plan->XQOptions()->ModelParams);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.xqt"));
    TPlanFixture f;
    MakeOldPlan(f);
    const TPlanState before = StateOf(f);
    // Every cut inside block A and inside the picture record; a cut right at the start of
    // block B is a whole file without pictures.
    int failures = 0;
    // Cuts 0 to 64 go byte by byte through the magic, the counts and the floor and room names up
    // to the vertex count at offset 64; after that the step is 13. Cut 0 is an empty file, which
    // must be reported as damaged too.
    for (qsizetype cut = 0; cut < good.B.D.size(); cut += (cut < 64 ? 1 : 13)) {
        if (cut == good.BlockB)
            continue;
        WriteFile(dir, QStringLiteral("cut.xqt"), good.B.D.left(cut));
        const QString text = ErrorText([&] { f.Plan->LoadFromFile(path); });
        EXPECT_TRUE(text.startsWith(QStringLiteral("Файл \"cut.xqt\" повреждён: ")))
            << cut << ": " << text.toStdString();
        // One plan serves for the whole loop, so it must stop at the first change; later
        // comparisons would start from a plan that is already altered.
        ASSERT_TRUE(StateOf(f) == before) << cut;
        ++failures;
    }
    // Guards the loop itself: with a much shorter sample or larger steps it would try far fewer
    // cuts and still pass.
    EXPECT_GT(failures, 300);
    // Cut right before block B the file is complete, so it loads over the old plan and brings the
    // room but no picture.
    WriteFile(dir, QStringLiteral("cut.xqt"), good.B.D.left(good.BlockB));
    f.Plan->LoadFromFile(path);
    EXPECT_EQ(f.Plan->Rooms.Count(), 1);
    EXPECT_FALSE(f.Floors.GetItem(0)->IsBackgImgExists());
}

TEST(TXqtFile, ObjectsLeftInThePlanMoveToTheNewFloors)
{
    TPlanFixture source;
    FillSmallPlan(source);
    const TSmallFile good(source.Plan->XQOptions()->ModelParams);
    TPlanFixture f;
    // The file has no record for a building border, so reading does not replace this one, while
    // the floor it stands on is replaced.
    auto newBorder = std::make_unique<TBuildingBorder>(0);
    newBorder->Bounds = RectOutline(0, 0, 500, 500);
    auto *border = f.Plan->BuildingBorder().Add(std::move(newBorder));
    // Ties the border to the old floor first, so the check on its parent below shows the move to
    // the new one.
    f.Plan->SetupParent(border);
    QTemporaryDir dir;
    f.Plan->LoadFromFile(WriteFile(dir, QStringLiteral("small.xqt"), good.B.D));
    EXPECT_EQ(border->Parent(), f.Plan->FloorLocal(f.Floors.GetItem(0)));
    EXPECT_TRUE(border->IsAlive());
    EXPECT_EQ(f.Plan->BuildingBorder().Count(), 1);
}

TEST(TXqtFile, SaveAndLoadEmptyTheSelection)
{
    TPlanFixture source;
    FillSmallPlan(source);
    TCustomSelection selection;
    source.Plan->SetSelection(&selection);
    source.Plan->SelectObject(source.Plan->Rooms.GetItem(0), false, false, true);
    ASSERT_FALSE(selection.IsEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.xqt"));
    source.Plan->SaveToFile(path);
    EXPECT_TRUE(selection.IsEmpty());
    // Detached because the selection is declared after source and so is destroyed before it; the
    // plan would otherwise keep a pointer to an object that is gone.
    source.Plan->SetSelection(nullptr);

    // A left-over object is selected when another file is loaded into the plan.
    TPlanFixture f;
    f.Plan->SetSelection(&selection);
    auto newBorder = std::make_unique<TBuildingBorder>(0);
    newBorder->Bounds = RectOutline(0, 0, 500, 500);
    auto *border = f.Plan->BuildingBorder().Add(std::move(newBorder));
    f.Plan->SetupParent(border);
    f.Plan->SelectObject(border, false, false, true);
    ASSERT_FALSE(selection.IsEmpty());
    // The border itself stays in the plan, as the test above shows, so its selection does not
    // vanish with the object: the load has to empty it.
    f.Plan->LoadFromFile(path);
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_EQ(f.Plan->Rooms.Count(), source.Plan->Rooms.Count());
    f.Plan->SetSelection(nullptr);
}
