// What the old plan and network files and a floor picture may cost: a file over its reader's limit
// is refused unread, a device or a pipe at once, counts far above any real plan with the count and
// the limit named, and a file that is no project as such; the plan or network in hand stays.
#include "GraphicXQTestUtils.h"
#include "PipeLineTestUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "common/DeepPicture.h"
#include "common/TestHelpers.h"
#include "plan/u_BackImageList.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace old_file_limits_test {

constexpr qint64 MiB = qint64(1) << 20;

// AHead followed by zeros up to ASize bytes; the zeros cost no disk.
QString SparseFile(const QTemporaryDir &ADir, const QString &AName, const QByteArray &AHead, qint64 ASize)
{
    const QString path = ADir.filePath(AName);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(AHead);
    EXPECT_TRUE(file.resize(ASize));
    return path;
}

QString Fifo(const QTemporaryDir &ADir, const QString &AName)
{
    const QString path = ADir.filePath(AName);
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    return path;
}

QByteArray Int32(qint32 AValue)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(AValue, bytes.data());
    return bytes;
}

// The message the plan's file gives, with the plan as it was before.
QString XqtError(const QString &AFileName)
{
    TPlanFixture f;
    f.Plan->AddFloor();
    try {
        f.Plan->LoadFromFile(AFileName);
    } catch (const EQvError &e) {
        EXPECT_EQ(f.Plan->FloorCount(), 2);
        return e.message();
    }
    return QString();
}

TEST(XqtFileLimits, FilesBeyondAnyPlanAreRefusedWithTheReason)
{
    QTemporaryDir dir;
    // Version 12, no floors, then the count under test; the rest zeros.
    const QByteArray v12 = QByteArray("QV0") + Int32(12) + Int32(0);
    const QByteArray noRooms = v12 + Int32(0) + Int32(-10) + Int32(0);
    const QByteArray onePointHeavyRoom = v12 + Int32(1) + Int32(0) + Int32(0) +
                                         QByteArray(3 * 8 + 1 + 8, '\0') + Int32(0) + Int32(1) + Int32(0) +
                                         QByteArray(8 + 4 + 996, '\0') + Int32(50001);
    const struct {
        const char *What;
        QString Name;
        QString Error;
    } cases[] = {
        {"a byte over the limit",
         SparseFile(dir, QStringLiteral("big.xqt"), v12, TGraphicXQ::MaxFileBytes + 1),
         QStringLiteral("Файл \"big.xqt\" не прочитан: файл размером 513 МБ больше допустимых 512 МБ.")},
        {"200 MB of zeros", SparseFile(dir, QStringLiteral("zeros.xqt"), QByteArray(), 200 * MiB),
         QStringLiteral(
             "Файл \"zeros.xqt\" не является файлом проекта: в нём нет ни помещений, ни проемов.")},
        {"a pipe", Fifo(dir, QStringLiteral("pipe.xqt")),
         QStringLiteral("Файл \"pipe.xqt\" не прочитан: это именованный канал (FIFO), а не файл.")},
        {"rooms", SparseFile(dir, QStringLiteral("rooms.xqt"), v12 + Int32(50001), 60 * MiB),
         QStringLiteral("Файл \"rooms.xqt\" повреждён: помещений 50001, больше допустимых 50000.")},
        {"doors", SparseFile(dir, QStringLiteral("doors.xqt"), noRooms + Int32(100001), 110 * MiB),
         QStringLiteral("Файл \"doors.xqt\" повреждён: проемов 100001, больше допустимых 100000.")},
        {"calculation points", SparseFile(dir, QStringLiteral("points.xqt"), onePointHeavyRoom, 2 * MiB),
         QStringLiteral("Файл \"points.xqt\" повреждён: расчетных точек 50001, больше допустимых 50000.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(XqtError(c.Name), c.Error);
    }
    // A file without the mark that holds a room is a plan of the oldest version.
    TPlanFixture f;
    const QByteArray v1 = QByteArray(24, '\0') + Int32(1) + Int32(0) + Int32(0) +
                          QByteArray(3 * 8 + 1 + 8, '\0') + QByteArray(8 + 4 + 8 + 996, '\0') + Int32(0) +
                          QByteArray(8 + 544 + 4 + 1021, '\0');
    f.Plan->LoadFromFile(SparseFile(dir, QStringLiteral("v1.xqt"), v1, v1.size()));
    EXPECT_EQ(f.Plan->Rooms.Count(), 1);
}

namespace {

// The network as it was, the messages its file gave, and whether it was read.
struct TNetRead {
    bool Read = false;
    QStringList Messages;
};

TNetRead ReadNet(const QString &AFileName)
{
    TTestNet t(1);
    t.Node(ntEnter, 10, 10);
    TNetRead result;
    t.Net.OnFileMessage = [&](const QString &AText) { result.Messages << AText; };
    result.Read = t.Net.LoadFromFile(AFileName);
    if (!result.Read)
        EXPECT_EQ(t.Net.GetNodeSize(), 1);
    return result;
}

// The file of the tests' own version-8 network with line ALine (0-based) replaced.
QString NetWith(const QTemporaryDir &ADir, const QString &AName, int ALine, const QString &AText)
{
    QStringList lines = Cp1251ToStr(ReadTestFile(TestDataPath(QStringLiteral("yvt/net_v8.yvt"))))
                            .split(QStringLiteral("\r\n"));
    lines[ALine] = AText;
    const QString path = ADir.filePath(AName);
    WriteTestFile(path, StrToCp1251(lines.join(QStringLiteral("\r\n"))));
    return path;
}

} // namespace

TEST(YvtFileLimits, FilesBeyondAnyNetworkAreRefusedWithTheReason)
{
    QTemporaryDir dir;
    const QString big = SparseFile(dir, QStringLiteral("big.yvt"), "v8\r\n", TPipeLine::MaxFileBytes + 1);
    const QString pipe = Fifo(dir, QStringLiteral("pipe.yvt"));
    // A line of a megabyte that is no number is quoted by its start only.
    const QString oneLine = dir.filePath(QStringLiteral("line.yvt"));
    WriteTestFile(oneLine, "\r\n" + QByteArray(MiB, 'x'));
    const struct {
        const char *What;
        QString Name;
        QString Message;
    } cases[] = {
        {"a byte over the limit", big,
         QStringLiteral("Файл \"%1\" не прочитан: файл размером 65 МБ больше допустимых 64 МБ.").arg(big)},
        {"a pipe", pipe,
         QStringLiteral("Файл \"%1\" не прочитан: это именованный канал (FIFO), а не файл.").arg(pipe)},
        {"nodes", NetWith(dir, QStringLiteral("nodes.yvt"), 8, QStringLiteral("100001")),
         QStringLiteral("В файле сети 100001 узлов, допустимо не более 100000.")},
        {"segments", NetWith(dir, QStringLiteral("segments.yvt"), 10, QStringLiteral("100001")),
         QStringLiteral("В файле сети 100001 участков, допустимо не более 100000.")},
        {"one long line", oneLine,
         QStringLiteral("Файл сети повреждён: \"%1…\" не целое число (строка 2)").arg(QString(40, u'x'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const TNetRead read = ReadNet(c.Name);
        EXPECT_FALSE(read.Read);
        EXPECT_EQ(read.Messages, QStringList{c.Message});
    }
    // The limits themselves are no damage.
    EXPECT_TRUE(ReadNet(NetWith(dir, QStringLiteral("good.yvt"), 0, QStringLiteral("v8"))).Read);
}

// The picture the image held, and the reason LoadBackImage and BackImageRefusal give.
void ExpectPictureRefused(const QString &AFileName, const QString &AReason)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(qRgba(1, 2, 3, 4));
    const QImage before = image;
    QString reason;
    EXPECT_FALSE(LoadBackImage(AFileName, image, &reason));
    EXPECT_EQ(reason, AReason);
    EXPECT_EQ(image, before);
    EXPECT_EQ(BackImageRefusal(AFileName), AReason);
}

// A picture file is judged before its pixels are decoded, with the same reason whether it is drawn
// or only looked at: no device is read forever, no pipe waited on, a file a few bytes short is
// said to be short.
TEST(PictureFileLimits, PicturesThatCannotBeShownAreRefusedWithTheReason)
{
    QTemporaryDir dir;
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(qRgba(10, 20, 30, 255));
    const QByteArray own = EncodeBimg(picture);
    const QString shortFile = dir.filePath(QStringLiteral("short.bimg"));
    WriteTestFile(shortFile, own.left(own.size() - 3));
    const QString zero = dir.filePath(QStringLiteral("zero.bimg"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    QByteArray over = own.left(54);
    qToLittleEndian(qint32(8000), over.data() + 18);
    qToLittleEndian(qint32(-8000), over.data() + 22);
    const QString text = dir.filePath(QStringLiteral("text.bimg"));
    WriteTestFile(text, "no picture at all");

    const struct {
        const char *What;
        QString Name;
        QString Reason;
    } cases[] = {
        {"a few bytes short", shortFile,
         QStringLiteral("файл короче, чем требуют размеры изображения 3 × 2 точек")},
        {"a link to a device", zero, QStringLiteral("это устройство, а не файл")},
        {"a pipe", Fifo(dir, QStringLiteral("pipe.bimg")),
         QStringLiteral("это именованный канал (FIFO), а не файл")},
        {"a header over the limit", SparseFile(dir, QStringLiteral("over.bimg"), over, 54 + 8000 * 8000 * 4),
         QStringLiteral("изображение 8000 × 8000 точек слишком велико (допустимо не более 32768 точек по "
                        "стороне и 33 млн точек всего)")},
        {"no picture, over any picture's size",
         SparseFile(dir, QStringLiteral("huge.png"), QByteArray(), MaxPictureFileBytes + 1),
         QStringLiteral("файл размером 130 МБ больше допустимых 129 МБ")},
        {"no picture", text, QStringLiteral("формат изображения не распознан")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        ExpectPictureRefused(c.Name, c.Reason);
    }
    // Whole pictures of both kinds pass the look and read.
    const QString whole = dir.filePath(QStringLiteral("whole.bimg"));
    WriteTestFile(whole, own);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QString pngFile = dir.filePath(QStringLiteral("plan.png"));
    WriteTestFile(pngFile, png);
    for (const QString &name : {whole, pngFile}) {
        EXPECT_TRUE(BackImageRefusal(name).isEmpty()) << name.toStdString();
        QImage image;
        ASSERT_TRUE(LoadBackImage(name, image));
        EXPECT_EQ(image.pixel(2, 1), qRgba(10, 20, 30, 255));
    }
}

// A picture of 16 bits a channel within the point limit (17.6 million points, 8 bytes each as Qt
// decodes it: past Qt's own allocation limit of 128 MB) is read and kept in 8 bits; a file that
// is a picture of a known format but whose points cannot be read is said to be damaged.
TEST(PictureFileLimits, ASixteenBitPictureWithinTheLimitIsReadInEightBits)
{
    QTemporaryDir dir;
    const QRgba64 fill = QRgba64::fromRgba64(0x1234, 0x5678, 0x9ABC, 0xFFFF);
    const QRgba64 last = QRgba64::fromRgba64(0xFFFF, 0x8000, 0x0101, 0x8080);
    const QString deep = dir.filePath(QStringLiteral("scan16.png"));
    WriteTestFile(deep, SixteenBitPng(QSize(4200, 4200), fill, last));
    ASSERT_EQ(QImageReader(deep).imageFormat(), QImage::Format_RGBA64);

    EXPECT_EQ(BackImageRefusal(deep), QString());
    QImage image;
    QString reason;
    ASSERT_TRUE(LoadBackImage(deep, image, &reason)) << reason.toStdString();
    EXPECT_EQ(image.size(), QSize(4200, 4200));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(0, 0), fill.toArgb32());
    EXPECT_EQ(image.pixel(4199, 4199), last.toArgb32());
    image = QImage();

    // The points of a known format that cannot be read: a changed byte inside the picture data.
    QImage small(3, 2, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(small.save(&buffer, "PNG"));
    const qsizetype data = png.indexOf("IDAT");
    ASSERT_GT(data, 0);
    png[data + 6] = char(png[data + 6] ^ 0x5A);
    const QString damaged = dir.filePath(QStringLiteral("damaged.png"));
    WriteTestFile(damaged, png);
    EXPECT_EQ(BackImageRefusal(damaged), QString()); // nothing wrong before the points
    QImage kept(1, 1, QImage::Format_ARGB32);
    kept.fill(Qt::blue);
    EXPECT_FALSE(LoadBackImage(damaged, kept, &reason));
    EXPECT_EQ(reason, QStringLiteral("файл изображения повреждён: его точки не удалось прочитать"));
    EXPECT_EQ(kept.pixel(0, 0), QColor(Qt::blue).rgba());
}

} // namespace old_file_limits_test
