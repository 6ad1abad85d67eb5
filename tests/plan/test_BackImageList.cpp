#include "plan/u_BackImageList.h"

#include "base/u_Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

QImage SampleImage()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    image.setPixel(0, 0, qRgba(0x11, 0x22, 0x33, 0x44)); // top-left, not premultiplied
    image.setPixel(2, 1, qRgba(0xAA, 0xBB, 0xCC, 0xFF)); // bottom-right
    return image;
}

QString FileNameOf(const QString &APath)
{
    return QFileInfo(APath).fileName();
}

} // namespace

TEST(BimgFile, HeaderAndPixelsAreByteExact)
{
    const QByteArray data = EncodeBimg(SampleImage());
    ASSERT_EQ(data.size(), 54 + 3 * 2 * 4);
    // Header as the 32-bit top-down bitmap layout.
    const unsigned char header[54] = {
        'B',  'M',  78,   0,    0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file size 54 + 24, reserved, pixel offset
        40,   0,    0,    0,                                   // info header size
        3,    0,    0,    0,                                   // width
        0xFE, 0xFF, 0xFF, 0xFF,                                // height -2: rows from the top
        1,    0,    32,   0,                                   // planes, bits per pixel
        0,    0,    0,    0,                                   // no compression
        24,   0,    0,    0,                                   // pixel bytes
        0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, // resolution, palette counts
    };
    EXPECT_EQ(data.left(54), QByteArray(reinterpret_cast<const char *>(header), 54));
    // First pixel (top-left) as blue, green, red, alpha; last pixel (bottom-right) at the end.
    EXPECT_EQ(data.mid(54, 4), QByteArray("\x33\x22\x11\x44", 4));
    EXPECT_EQ(data.right(4), QByteArray("\xCC\xBB\xAA\xFF", 4));

    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("a.bimg"));
    SaveBimgFile(SampleImage(), fileName);
    QImage back;
    ASSERT_TRUE(LoadBackImage(fileName, back));
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), SampleImage()) << "alpha survives the round trip";

    // Other formats come in through the general loader; a broken file gives False.
    const QString png = dir.filePath(QStringLiteral("b.png"));
    ASSERT_TRUE(SampleImage().save(png));
    ASSERT_TRUE(LoadBackImage(png, back));
    EXPECT_EQ(back.size(), QSize(3, 2));
    QFile broken(dir.filePath(QStringLiteral("c.bimg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no picture at all");
    broken.close();
    EXPECT_FALSE(LoadBackImage(broken.fileName(), back));
}

// Our header with sizes its data cannot hold is refused at once: never handed to the general
// loader, never looped over row by row, and a picture the image before it held stays.
TEST(BimgFile, SizesTheDataCannotHoldAreRefused)
{
    const auto withSize = [](qint32 AWidth, qint32 AHeight, qsizetype APixelBytes) {
        QByteArray data = EncodeBimg(SampleImage()).left(54) + QByteArray(APixelBytes, '\x7f');
        qToLittleEndian(AWidth, data.data() + 18);
        qToLittleEndian(AHeight, data.data() + 22);
        return data;
    };
    const struct {
        const char *What;
        QByteArray Data;
    } cases[] = {
        {"no width, 2^31 - 1 rows", withSize(0, -2147483647, 0)},
        {"the lowest height", withSize(1, -2147483648, 64)},
        {"no rows", withSize(3, 0, 24)},
        {"negative width", withSize(-3, -2, 24)},
        {"a pixel short", withSize(3, -2, 23)},
        {"more pixels than bytes in 32 bits", withSize(65536, -65536, 64)},
    };
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("x.bimg"));
    for (const auto &c : cases) {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.Data);
        file.close();
        QImage image = SampleImage();
        EXPECT_FALSE(LoadBackImage(fileName, image)) << c.What;
        EXPECT_EQ(image, SampleImage()) << c.What;
    }
    // Exactly the pixels it needs, and more than it needs, read.
    for (const qsizetype bytes : {24, 30}) {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(withSize(3, -2, bytes));
        file.close();
        QImage image;
        ASSERT_TRUE(LoadBackImage(fileName, image)) << bytes;
        EXPECT_EQ(image.size(), QSize(3, 2));
        EXPECT_EQ(image.pixel(2, 1), qRgba(0x7f, 0x7f, 0x7f, 0x7f));
    }
}

namespace {

// The file is refused with AReason, and the picture the image held stays.
void ExpectRefusedKeepingThePicture(const QString &AFileName, const QString &AReason)
{
    QImage image = SampleImage();
    QString reason;
    EXPECT_FALSE(LoadBackImage(AFileName, image, &reason));
    EXPECT_EQ(reason, AReason);
    EXPECT_EQ(image, SampleImage());
}

} // namespace

// Another program's picture is measured before it is decoded: a header that claims more pixels
// than a floor picture may have, or a plain bitmap whose rows are not in the file, is refused with
// the reason, and the picture the image held before stays.
TEST(BimgFile, ForeignPicturesClaimingTooMuchAreRefusedBeforeDecoding)
{
    QTemporaryDir dir;
    // A Windows bitmap header with the given sizes, bits per pixel and compression, no rows.
    const auto bitmap = [](qint32 AWidth, qint32 AHeight, quint16 ABits, quint32 ACompression) {
        QByteArray data(54 + 1024, '\0');
        char *d = data.data();
        d[0] = 'B';
        d[1] = 'M';
        qToLittleEndian(quint32(data.size()), d + 2);
        qToLittleEndian(quint32(54 + 1024), d + 10);
        qToLittleEndian(quint32(40), d + 14);
        qToLittleEndian(AWidth, d + 18);
        qToLittleEndian(AHeight, d + 22);
        qToLittleEndian(quint16(1), d + 26);
        qToLittleEndian(ABits, d + 28);
        qToLittleEndian(ACompression, d + 30);
        return data;
    };
    QFile kept(QStringLiteral(QV_SOURCE_DIR "/tests/fuzz/found/bimg/foreign_bitmap_huge_claim.bmp"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const struct {
        const char *What;
        QByteArray Data;
        QString Reason;
    } cases[] = {
        {"32 bytes claiming 384 x 32768 (an old header)", kept.readAll(),
         QStringLiteral("файл короче, чем требуют размеры изображения 384 × 32768 точек")},
        {"rows missing, stored top first", bitmap(3000, -2000, 24, 0),
         QStringLiteral("файл короче, чем требуют размеры изображения 3000 × 2000 точек")},
        {"run lengths claiming 64 million pixels", bitmap(8000, 8000, 8, 1),
         QStringLiteral("изображение 8000 × 8000 точек слишком велико (допустимо не более 32768 точек "
                        "по стороне и 33 млн точек всего)")},
        {"a side over the limit", bitmap(40000, 2, 8, 1),
         QStringLiteral("изображение 40000 × 2 точек слишком велико (допустимо не более 32768 точек "
                        "по стороне и 33 млн точек всего)")},
    };
    const QString fileName = dir.filePath(QStringLiteral("foreign.bmp"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.Data);
        file.close();
        ExpectRefusedKeepingThePicture(fileName, c.Reason);
        // The same bytes carried inside an old project file.
        QImage image = SampleImage();
        EXPECT_FALSE(ReadForeignPicture(c.Data, image));
        EXPECT_EQ(image, SampleImage());
    }

    // Bitmaps that hold their rows still read, a top-first one included.
    for (const int height : {2, -2}) {
        QByteArray data = bitmap(3, height, 32, 0);
        data.truncate(54);
        for (int i = 0; i < 6; ++i)
            data += QByteArray("\x10\x20\x30\xff", 4);
        qToLittleEndian(quint32(54), data.data() + 10);
        data[6 * 4 + 54 - 4] = '\x40'; // the last stored pixel's blue
        QImage image;
        QString reason;
        ASSERT_TRUE(ReadForeignPicture(data, image, &reason)) << height << reason.toStdString();
        EXPECT_EQ(image.size(), QSize(3, 2));
        EXPECT_EQ(qBlue(image.pixel(2, height > 0 ? 0 : 1)), 0x40) << height;
    }
}

// Our own layout is held to the same limit from its header, before a row is read, and a file
// larger than any picture may be is refused unread; the picture the image held stays.
TEST(BimgFile, OwnLayoutOverTheLimitAndOversizeFilesAreRefusedWithTheReason)
{
    QTemporaryDir dir;
    const QString over = QStringLiteral("изображение %1 × %2 точек слишком велико (допустимо не более 32768 "
                                        "точек по стороне и 33 млн точек всего)");
    // Sparse files: the sizes cost no disk.
    const struct {
        const char *What;
        qint32 Width, Height;
        qint64 FileSize; // with the header
        QString Reason;
    } cases[] = {
        {"6000 x 6000 with all its rows", 6000, -6000, 54 + qint64(6000) * 6000 * 4,
         over.arg(6000).arg(6000)},
        {"16384 x 32767, one row", 16384, -32767, 54 + 16384 * 4, over.arg(16384).arg(32767)},
        {"a side over the limit", 40000, -1, 54 + 40000 * 4, over.arg(40000).arg(1)},
        {"no picture, larger than any may be", 0, 0, MaxPictureFileBytes + 1,
         QStringLiteral("файл размером 130 МБ больше допустимых 129 МБ")},
    };
    const QString fileName = dir.filePath(QStringLiteral("claim.bimg"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QByteArray head;
        if (c.Width != 0) {
            head = EncodeBimg(SampleImage()).left(54);
            qToLittleEndian(c.Width, head.data() + 18);
            qToLittleEndian(c.Height, head.data() + 22);
        }
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(head);
        ASSERT_TRUE(file.resize(c.FileSize));
        file.close();
        ExpectRefusedKeepingThePicture(fileName, c.Reason);
    }
    // At the limit's edge a picture of our layout still reads.
    QImage edge(MaxPictureSide, 2, QImage::Format_ARGB32);
    edge.fill(qRgba(1, 2, 3, 4));
    SaveBimgFile(edge, fileName);
    QImage image;
    ASSERT_TRUE(LoadBackImage(fileName, image));
    EXPECT_EQ(image, edge);
}

TEST(TBackImageList, FilesAreNumberedAndFreedNumbersReused)
{
    QTemporaryDir base;
    TBackImageList list(base.path(), false);
    EXPECT_EQ(FileNameOf(list.Directory()), QStringLiteral("tmp_Images_0"));
    const QImage image = SampleImage();
    for (int i = 0; i < 3; ++i)
        list.Add(&image);
    list.Add(nullptr);
    ASSERT_EQ(list.Count(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FileNameOf(list.GetImageFileName(i)), QStringLiteral("tmp_Img_%1.bimg").arg(i));
        EXPECT_TRUE(QFileInfo::exists(list.GetImageFileName(i)));
    }
    EXPECT_TRUE(list.GetImageFileName(3).isEmpty());

    list.Delete(1, true);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(FileNameOf(list.GetImageFileName(1)), QStringLiteral("tmp_Img_2.bimg"))
        << "later floors move down";
    list.Add(&image);
    EXPECT_EQ(FileNameOf(list.GetImageFileName(3)), QStringLiteral("tmp_Img_1.bimg"));

    EXPECT_TRUE(list.GetImageFileName(-1).isEmpty());
    EXPECT_TRUE(list.GetImageFileName(4).isEmpty());
    EXPECT_EQ(list.GetImage(-1), nullptr);
    const auto empty = list.GetImage(2);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isNull()) << "no file: an empty picture";
    const auto loaded = list.GetImage(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->convertToFormat(QImage::Format_ARGB32), image);

    // A second list in the same base folder gets its own folder.
    TBackImageList second(base.path(), true);
    EXPECT_EQ(FileNameOf(second.Directory()), QStringLiteral("tmp_Images_1"));
}

// Floors that name one picture file share one decoded picture (QImage::cacheKey tells a decoding
// apart): taken floor by floor and let go, as floors are drawn one after another, it is decoded
// once; held by each floor's drawer, scaled down for a report, it is scaled once and its memory
// counts once. A file written anew is decoded anew, and two threads asking at once get one.
TEST(TBackImageList, FloorsOfOnePictureFileShareOneDecodedPicture)
{
    QTemporaryDir base;
    TBackImageList list(base.path(), false);
    QImage red(600, 400, QImage::Format_ARGB32);
    red.fill(qRgb(200, 0, 0));
    list.Add(&red);
    for (int i = 1; i < 200; ++i)
        list.AddImagePath(FileNameOf(list.GetImageFileName(0)));
    const QImage own = SampleImage();
    list.Add(&own);

    const qint64 decoded = list.Picture(0).cacheKey();
    for (int i = 1; i < 200; ++i)
        ASSERT_EQ(list.GetImage(i)->cacheKey(), decoded) << i;
    EXPECT_EQ(list.GetImage(199)->pixel(599, 399), qRgb(200, 0, 0));
    std::vector<QImage> drawers;
    for (int i = 0; i < 200; ++i)
        drawers.push_back(list.Picture(i, 100));
    EXPECT_EQ(drawers[0].size(), QSize(100, 67));
    for (const QImage &drawn : drawers)
        ASSERT_EQ(drawn.cacheKey(), drawers[0].cacheKey());
    EXPECT_EQ(list.Picture(200).pixel(2, 1), qRgb(0xAA, 0xBB, 0xCC));
    EXPECT_EQ(list.Picture(200, 100).size(), QSize(3, 2)) << "a small picture is kept as it is";

    QImage blue(30, 20, QImage::Format_ARGB32);
    blue.fill(qRgb(0, 0, 200));
    list.SetImage(0, blue);
    QImage first, second;
    std::thread other([&] { first = list.Picture(7); });
    second = list.Picture(8);
    other.join();
    EXPECT_EQ(first.size(), QSize(30, 20));
    EXPECT_EQ(first.pixel(5, 5), qRgb(0, 0, 200));
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_NE(first.cacheKey(), decoded);
}

TEST(TBackImageList, ChangingAPictureKeepsTheOldFile)
{
    QTemporaryDir base;
    TBackImageList list(base.path(), false);
    const QImage image = SampleImage();
    list.Add(&image);
    list.Add(nullptr);
    const QString old = list.GetImageFileName(0);

    const QString made = list.FictChangeImage(5, QString());
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(list.GetImageFileName(5), made);
    EXPECT_FALSE(QFileInfo::exists(made)) << "a name only";
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(list.GetImageFileName(i).isEmpty()) << i;

    const QString copy = list.FictChangeImage(0, old);
    EXPECT_NE(copy, old);
    EXPECT_TRUE(QFileInfo::exists(old));
    EXPECT_EQ(list.GetImage(0)->convertToFormat(QImage::Format_ARGB32), image);

    list.FictDelImage(0);
    EXPECT_TRUE(list.GetImageFileName(0).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(copy));
    list.FictDelImage(99); // nothing
    EXPECT_EQ(list.Count(), 6);
}

TEST(TBackImageList, SetImageOnAnEntryWithoutFileMakesANewFile)
{
    QTemporaryDir base;
    TBackImageList list(base.path(), false);
    const QImage image = SampleImage();
    list.SetImage(2, image); // appends two empty entries, then entry 2
    ASSERT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.GetImageFileName(0).isEmpty());
    const QString file = list.GetImageFileName(2);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(QFileInfo(file).dir().path(), list.Directory());
    EXPECT_EQ(list.GetImage(2)->convertToFormat(QImage::Format_ARGB32), image);

    QImage other(5, 5, QImage::Format_ARGB32);
    other.fill(Qt::red);
    list.SetImage(2, other);
    EXPECT_EQ(list.GetImageFileName(2), file) << "an entry with a file is written over";
    EXPECT_EQ(list.GetImage(2)->size(), QSize(5, 5));
}

TEST(TBackImageList, MoveAndForeignNames)
{
    QTemporaryDir base;
    TBackImageList list(base.path(), false);
    list.AddImagePath(QStringLiteral("a.bimg"));
    list.AddImagePath(QStringLiteral("../../b.bimg"));
    list.AddImagePath(QString());
    EXPECT_EQ(list.GetImageFileName(0), list.Directory() + QStringLiteral("/a.bimg"));
    EXPECT_EQ(list.GetImageFileName(1), list.Directory() + QStringLiteral("/b.bimg"))
        << "stays in the folder";
    EXPECT_TRUE(list.GetImageFileName(2).isEmpty());

    const QStringList before{list.GetImageFileName(0), list.GetImageFileName(1), list.GetImageFileName(2)};
    list.Move(0, 0);
    list.Move(0, 3);
    list.Move(-1, 1);
    EXPECT_EQ((QStringList{list.GetImageFileName(0), list.GetImageFileName(1), list.GetImageFileName(2)}),
              before);
    list.Move(0, 2);
    EXPECT_EQ(list.GetImageFileName(2), before[0]);
    EXPECT_EQ(list.GetImageFileName(0), before[1]);
}

TEST(TBackImageList, SharedFilesGoWithTheOwningList)
{
    QTemporaryDir base;
    const QImage image = SampleImage();
    QString file;
    TBackImageList copy;
    {
        TBackImageList owner(base.path(), true);
        owner.Add(&image);
        file = owner.GetImageFileName(0);
        copy.Assign(&owner);
        EXPECT_EQ(copy.GetImageFileName(0), file);
        EXPECT_EQ(copy.Directory(), owner.Directory());
        ASSERT_TRUE(QFileInfo::exists(file));
    }
    EXPECT_FALSE(QFileInfo::exists(file)) << "deleted for both lists";
    EXPECT_EQ(copy.GetImage(0)->isNull(), true);

    class TOther : public TClonableObject {
    public:
        std::unique_ptr<TClonableObject> CreateEmptyObject() const override { return nullptr; }
    } other;
    try {
        copy.Assign(&other);
        FAIL() << "expected an assertion";
    } catch (const EQvAssertion &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Assertion failure"));
    }
}

TEST(TBackImageList, StrayFilesAreClearedAndPicturesCopied)
{
    QTemporaryDir base;
    TBackImageList list(base.path(), false);
    const QImage image = SampleImage();
    list.Add(&image);
    list.Add(&image);
    const QString kept = list.GetImageFileName(0);
    const QString changed = list.GetImageFileName(1);
    list.FictChangeImage(1, changed); // the old file of floor 1 is now named by no entry
    const QString fresh = list.GetImageFileName(1);

    QTemporaryDir target;
    list.CopyImagesTo(target.path(), true);
    const QString copied = target.filePath(FileNameOf(list.Directory()));
    EXPECT_TRUE(QFileInfo::exists(copied + QLatin1Char('/') + FileNameOf(kept)));
    EXPECT_TRUE(QFileInfo::exists(copied + QLatin1Char('/') + FileNameOf(fresh)));
    EXPECT_FALSE(QFileInfo::exists(copied + QLatin1Char('/') + FileNameOf(changed)));

    list.Clear(true);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(QDir(list.Directory()).isEmpty());
}
