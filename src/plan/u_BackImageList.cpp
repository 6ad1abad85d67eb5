#include "plan/u_BackImageList.h"

#include "base/AtomicFile.h"
#include "base/FileUtils.h"
#include "base/misc_Draw.h"
#include "base/u_Errors.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include <sys/stat.h>

namespace {
constexpr int HeaderSize = 54;
const QString ImageExt = QStringLiteral(".bimg");

void PutU16(char *AData, quint16 AValue)
{
    qToLittleEndian(AValue, AData);
}

void PutU32(char *AData, quint32 AValue)
{
    qToLittleEndian(AValue, AData);
}

quint16 GetU16(const char *AData)
{
    return qFromLittleEndian<quint16>(AData);
}

quint32 GetU32(const char *AData)
{
    return qFromLittleEndian<quint32>(AData);
}

enum class TBimg { NotOurs, Refused, Read };

// A file that ends before the rows its header claims.
QString ShortFileText(const QSize &ASize)
{
    return QStringLiteral("файл короче, чем требуют размеры изображения %1 × %2 точек")
        .arg(ASize.width())
        .arg(ASize.height());
}

// The header of our own layout: NotOurs for anything else (it goes to the general loader), else
// Read with the picture's size, or Refused with AReason when its sizes are over the limits or more
// than its file holds: such a header is refused outright rather than handed on.
TBimg BimgHeader(QFile &AFile, QSize &ASize, QString *AReason)
{
    const QByteArray head = AFile.peek(HeaderSize);
    if (head.size() < HeaderSize || !head.startsWith("BM"))
        return TBimg::NotOurs;
    const char *d = head.constData();
    const quint32 offset = GetU32(d + 10);
    const qint64 width = qint32(GetU32(d + 18));
    const qint64 height = qint32(GetU32(d + 22));
    // Ours store rows top first, so the height is negative; a positive one is a common bitmap.
    if (offset != HeaderSize || GetU32(d + 14) != 40 || GetU16(d + 28) != 32 || GetU32(d + 30) != 0 ||
        height > 0)
        return TBimg::NotOurs;
    const qint64 rows = -height; // in 64 bits, -(-2^31) does not overflow
    if (width <= 0 || rows <= 0 || width > std::numeric_limits<int>::max() ||
        rows > std::numeric_limits<int>::max()) {
        if (AReason != nullptr)
            *AReason = QStringLiteral("размеры изображения в заголовке не соответствуют данным файла");
        return TBimg::Refused;
    }
    if (const QString over = PictureOverLimitText(QSize(int(width), int(rows))); !over.isEmpty()) {
        if (AReason != nullptr)
            *AReason = over;
        return TBimg::Refused;
    }
    // Within the limits the byte count cannot overflow.
    if (width * rows * 4 > AFile.size() - HeaderSize) {
        if (AReason != nullptr)
            *AReason = ShortFileText(QSize(int(width), int(rows)));
        return TBimg::Refused;
    }
    ASize = QSize(int(width), int(rows));
    return TBimg::Read;
}

// Our own layout: the header is checked before any pixel is read, and the rows go straight from
// the file into the picture.
TBimg DecodeBimg(QFile &AFile, QImage &AImage, QString *AReason)
{
    QSize size;
    if (const TBimg header = BimgHeader(AFile, size, AReason); header != TBimg::Read)
        return header;
    const qint64 width = size.width();
    const qint64 rows = size.height();
    QImage image(int(width), int(rows), QImage::Format_ARGB32);
    if (image.isNull() || !AFile.seek(HeaderSize)) {
        if (AReason != nullptr)
            *AReason = QStringLiteral("файл не удалось прочитать");
        return TBimg::Refused;
    }
    QByteArray row(qsizetype(width * 4), Qt::Uninitialized);
    for (qint64 y = 0; y < rows; ++y) {
        if (AFile.read(row.data(), row.size()) != row.size()) {
            if (AReason != nullptr)
                *AReason = QStringLiteral("файл не удалось прочитать");
            return TBimg::Refused;
        }
        const auto *src = reinterpret_cast<const uchar *>(row.constData());
        auto *dst = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (qint64 x = 0; x < width; ++x, src += 4)
            dst[x] = qRgba(src[2], src[1], src[0], src[3]);
    }
    AImage = image;
    return TBimg::Read;
}

// Qt reads a bitmap whose pixel rows are missing as a blank picture of the size its header claims,
// so a few bytes can cost a picture of hundreds of megabytes. Rows stored as they are (no run
// lengths, no embedded picture) take at least one bit per pixel.
// AHead: the file's first bytes, ATotal: its size.
bool BitmapRowsMissing(const QByteArray &AHead, qint64 ATotal, const QSize &ASize)
{
    if (AHead.size() < 30 || !AHead.startsWith("BM"))
        return false;
    const quint32 infoSize = GetU32(AHead.constData() + 14);
    // Headers shorter than the Windows one have no compression field.
    if (infoSize >= 40) {
        if (AHead.size() < 34)
            return false;
        const quint32 compression = GetU32(AHead.constData() + 30);
        if (compression != 0 && compression != 3) // plain rows, or plain rows with colour masks
            return false;
    }
    const qint64 rowBytes = (qAbs(qint64(ASize.width())) + 31) / 32 * 4;
    return rowBytes * qAbs(qint64(ASize.height())) > ATotal;
}
} // namespace

QByteArray EncodeBimg(const QImage &AImage)
{
    const QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
    const quint32 width = quint32(image.width());
    const quint32 height = quint32(image.height());
    const quint32 pixelBytes = width * height * 4;
    QByteArray data(HeaderSize + qsizetype(pixelBytes), '\0');
    char *d = data.data();
    d[0] = 'B';
    d[1] = 'M';
    PutU32(d + 2, HeaderSize + pixelBytes);
    PutU32(d + 10, HeaderSize);
    PutU32(d + 14, 40);
    PutU32(d + 18, width);
    PutU32(d + 22, quint32(-qint32(height))); // rows top first
    PutU16(d + 26, 1);
    PutU16(d + 28, 32);
    PutU32(d + 34, pixelBytes);
    uchar *out = reinterpret_cast<uchar *>(d + HeaderSize);
    for (quint32 y = 0; y < height; ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(image.constScanLine(int(y)));
        for (quint32 x = 0; x < width; ++x) {
            *out++ = uchar(qBlue(src[x]));
            *out++ = uchar(qGreen(src[x]));
            *out++ = uchar(qRed(src[x]));
            *out++ = uchar(qAlpha(src[x]));
        }
    }
    return data;
}

void SaveBimgFile(const QImage &AImage, const QString &AFileName)
{
    WriteFileAtomically(AFileName, EncodeBimg(AImage), QStringLiteral("Не удалось записать файл %1: %2"));
}

QString PictureOverLimitText(const QSize &ASize)
{
    // A bitmap stored top row first gives a negative height.
    const qint64 w = qAbs(qint64(ASize.width())), h = qAbs(qint64(ASize.height()));
    if (w <= MaxPictureSide && h <= MaxPictureSide && w * h <= MaxPicturePixels)
        return QString();
    return QStringLiteral("изображение %1 × %2 точек слишком велико (допустимо не более "
                          "%3 точек по стороне и %4 млн точек всего)")
        .arg(w)
        .arg(h)
        .arg(MaxPictureSide)
        .arg(MaxPicturePixels / 1000000);
}

namespace {

const QString UnknownFormat = QStringLiteral("формат изображения не распознан");
const QString DamagedPicture = QStringLiteral("файл изображения повреждён: его точки не удалось прочитать");

// What a decoded point may cost: 16 bits a channel, the deepest the program's picture formats
// decode to. The reader's allocation limit is the process's own, set once to what the largest
// picture within the limits costs at this depth, so that a 16-bit picture within them is read
// (Qt's default of 128 MB stops one above 16.8 million points).
constexpr qint64 MaxDecodedPointBytes = 8;
constexpr int PictureAllocationMb = int(MaxPicturePixels * MaxDecodedPointBytes / (1024 * 1024));

void SetPictureAllocationLimit()
{
    static const bool set = [] {
        QImageReader::setAllocationLimit(PictureAllocationMb);
        return true;
    }();
    (void)set;
}

// The bytes a point of the picture takes as the reader decodes it; the deepest when it does not say.
qint64 DecodedPointBytes(const QImageReader &AReader)
{
    const QImage::Format format = AReader.imageFormat();
    if (format == QImage::Format_Invalid)
        return MaxDecodedPointBytes;
    return std::max<qint64>(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

// The reader's claimed size checked against the limits, and a bitmap against its length. The
// header's size is checked before any pixel is decoded: a few bytes can claim a picture of
// gigabytes. Formats that give no size up front are held by the allocation limit.
bool CheckClaimedSize(QImageReader &AReader, const QByteArray &AHead, qint64 ATotal, QSize &ASize,
                      QString *AReason)
{
    SetPictureAllocationLimit();
    const QSize claimed = AReader.size();
    const QSize size(qAbs(claimed.width()), qAbs(claimed.height()));
    QString over = PictureOverLimitText(size);
    // A picture within the limits but of a depth past 16 bits a channel.
    if (over.isEmpty() && claimed.isValid() &&
        qint64(size.width()) * size.height() * DecodedPointBytes(AReader) >
            MaxPicturePixels * MaxDecodedPointBytes)
        over = QStringLiteral("изображение %1 × %2 точек по %3 бит на точку слишком велико (допустимо не "
                              "более %4 млн точек по 64 бита)")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(DecodedPointBytes(AReader) * 8)
                   .arg(MaxPicturePixels / 1000000);
    if (!over.isEmpty()) {
        if (AReason != nullptr)
            *AReason = over;
        return false;
    }
    if (AReader.format() == "bmp" && BitmapRowsMissing(AHead, ATotal, size)) {
        if (AReason != nullptr)
            *AReason = ShortFileText(size);
        return false;
    }
    ASize = claimed.isValid() ? size : QSize();
    return true;
}

// A picture of more than 8 bits a channel becomes one of 8 as soon as it is read: what the program
// keeps and draws takes half the memory.
void ToEightBits(QImage &AImage)
{
    switch (AImage.format()) {
    case QImage::Format_Grayscale16:
        AImage.convertTo(QImage::Format_Grayscale8);
        return;
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        AImage.convertTo(QImage::Format_ARGB32_Premultiplied);
        return;
    default:
        if (AImage.depth() > 32)
            AImage.convertTo(AImage.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        return;
    }
}

} // namespace

bool ReadForeignPicture(const QByteArray &AData, QImage &AImage, QString *AReason, const char *AFormat)
{
    QByteArray data = AData; // shares the bytes; QBuffer wants a non-const array
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, AFormat);
    QSize size;
    if (!CheckClaimedSize(reader, AData.left(64), AData.size(), size, AReason))
        return false;
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        if (AReason != nullptr)
            *AReason =
                reader.error() == QImageReader::UnsupportedFormatError ? UnknownFormat : DamagedPicture;
        return false;
    }
    ToEightBits(image);
    AImage = image;
    return true;
}

bool LoadBackImage(const QString &AFileName, QImage &AImage, QString *AReason)
{
    // Our own layout is judged by its header first, so a file of ours too large is refused for
    // the picture it claims; the file's size bounds everything else.
    QFile file(AFileName);
    if (const QString refused = OpenFileWithin(file, std::numeric_limits<qint64>::max());
        !refused.isEmpty()) {
        if (AReason != nullptr)
            *AReason = refused;
        return false;
    }
    switch (DecodeBimg(file, AImage, AReason)) {
    case TBimg::Read:
        return true;
    case TBimg::Refused:
        return false;
    case TBimg::NotOurs:
        break;
    }
    QByteArray data;
    if (const QString refused = ReadFileWithin(file, MaxPictureFileBytes, data); !refused.isEmpty()) {
        if (AReason != nullptr)
            *AReason = refused;
        return false;
    }
    return ReadForeignPicture(data, AImage, AReason);
}

QString BackImageRefusal(const QString &AFileName)
{
    QFile file(AFileName);
    if (const QString refused = OpenFileWithin(file, std::numeric_limits<qint64>::max()); !refused.isEmpty())
        return refused;
    QSize size;
    QString reason;
    switch (BimgHeader(file, size, &reason)) {
    case TBimg::Read:
        return QString();
    case TBimg::Refused:
        return reason;
    case TBimg::NotOurs:
        break;
    }
    if (file.size() > MaxPictureFileBytes)
        return FileTooLargeText(file.size(), MaxPictureFileBytes);
    const QByteArray head = file.peek(64);
    QImageReader reader(&file);
    if (!CheckClaimedSize(reader, head, file.size(), size, &reason))
        return reason;
    return reader.canRead() ? QString() : UnknownFormat;
}

// ---- TBackImageList -----------------------------------------------------------------------------

// The pictures decoded from the list's files, by file and size asked for. A picture is known by its
// file as it is now (device, node, size and time), so that a file written anew is decoded anew.
// Besides the last one asked for, only those a caller still holds a copy of stay.
class TBackImageList::TPictures {
public:
    QImage Get(const QString &AFileName, int AMaxSide)
    {
        struct stat status {};
        if (::stat(QFile::encodeName(AFileName).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            return QImage();
        const TStamp stamp{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                           qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec)};
        // One decoding at a time: two floors asked for at once from two threads decode once.
        const std::lock_guard<std::mutex> lock(FLock);
        qsizetype at = Index(AFileName, stamp, AMaxSide);
        if (at < 0) {
            const qsizetype whole = AMaxSide > 0 ? Index(AFileName, stamp, 0) : -1;
            QImage full;
            if (whole >= 0)
                full = FEntries[size_t(whole)].Picture;
            else if (!LoadBackImage(AFileName, full))
                full = QImage();
            QImage picture = full;
            if (AMaxSide > 0 && (full.width() > AMaxSide || full.height() > AMaxSide))
                FitBitmapToSize(full, picture, AMaxSide, AMaxSide);
            FEntries.push_back({AFileName, AMaxSide, stamp, picture});
            at = qsizetype(FEntries.size()) - 1;
        }
        const QImage picture = FEntries[size_t(at)].Picture;
        // What only this cache holds goes, but for the picture just asked for.
        for (qsizetype i = qsizetype(FEntries.size()) - 1; i >= 0; --i) {
            const QImage &held = FEntries[size_t(i)].Picture;
            if (i != at && (held.isNull() || held.isDetached()))
                FEntries.erase(FEntries.begin() + i);
        }
        return picture;
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FEntries.clear();
    }

private:
    struct TStamp {
        quint64 Device, Node;
        qint64 Size, Seconds, Nanoseconds;
        bool operator==(const TStamp &) const = default;
    };
    struct TEntry {
        QString File;
        int MaxSide;
        TStamp Stamp;
        QImage Picture;
    };
    qsizetype Index(const QString &AFileName, const TStamp &AStamp, int AMaxSide) const
    {
        for (size_t i = 0; i < FEntries.size(); ++i)
            if (FEntries[i].MaxSide == AMaxSide && FEntries[i].Stamp == AStamp &&
                FEntries[i].File == AFileName)
                return qsizetype(i);
        return -1;
    }
    std::mutex FLock;
    std::vector<TEntry> FEntries;
};

TBackImageList::TBackImageList(const QString &ADirectory, bool AOwnedFiles)
    : FPictures(std::make_unique<TPictures>())
{
    if (!ADirectory.isEmpty()) {
        FDirectory = NewImagesTempDir(ADirectory);
        FOwnedFiles = AOwnedFiles;
    }
}

TBackImageList::~TBackImageList()
{
    // A folder removed meanwhile is not made again just to be emptied.
    if (FOwnedFiles && !FDirectory.isEmpty() && QFileInfo(FDirectory).isDir())
        ClearDir(FDirectory);
}

QString TBackImageList::NewFileName() const
{
    // Without a folder the name would land beside whatever the empty folder resolves to.
    QV_CHECK(!FDirectory.isEmpty());
    return NewTempImageFileName(FDirectory, ImageExt);
}

void TBackImageList::GrowTo(int AIndex)
{
    QV_CHECK(AIndex >= 0);
    while (AIndex >= Count())
        FFileList.append(QString());
}

void TBackImageList::Add(const QImage *AImage)
{
    if (AImage == nullptr) {
        FFileList.append(QString());
        return;
    }
    const QString fileName = NewFileName();
    SaveBimgFile(*AImage, fileName);
    FFileList.append(fileName);
}

void TBackImageList::AddImagePath(const QString &aImageName)
{
    // The name comes from a project file: a folder part could reach outside the list's folder.
    const QString name = QFileInfo(aImageName).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || FDirectory.isEmpty())
        FFileList.append(QString());
    else
        FFileList.append(FDirectory + QLatin1Char('/') + name);
}

QString TBackImageList::GetImageFileName(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? FFileList.at(AIndex) : QString();
}

std::unique_ptr<QImage> TBackImageList::GetImage(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return nullptr;
    return std::make_unique<QImage>(Picture(AIndex));
}

QImage TBackImageList::Picture(int AIndex, int AMaxSide) const
{
    const QString fileName = GetImageFileName(AIndex);
    if (fileName.isEmpty())
        return QImage();
    return FPictures->Get(fileName, std::max(AMaxSide, 0));
}

void TBackImageList::HoldBack(const QString &AFileName, const QString &AReason)
{
    FHeldBack.insert(AFileName, AReason);
}

QString TBackImageList::PictureRefusal(int AIndex) const
{
    const QString fileName = GetImageFileName(AIndex);
    if (fileName.isEmpty())
        return QString();
    if (const auto held = FHeldBack.constFind(fileName);
        held != FHeldBack.constEnd() && !QFileInfo::exists(fileName))
        return *held;
    return BackImageRefusal(fileName);
}

void TBackImageList::SetImage(int AIndex, const QImage &AValue)
{
    GrowTo(AIndex);
    QString fileName = FFileList.at(AIndex);
    if (fileName.isEmpty()) {
        // An entry without a file gets a new one, as a changed picture does.
        fileName = NewFileName();
        SaveBimgFile(AValue, fileName);
        FFileList[AIndex] = fileName;
        return;
    }
    SaveBimgFile(AValue, fileName);
}

QString TBackImageList::FictChangeImage(int AIndex, const QString &AFileName)
{
    GrowTo(AIndex);
    const QString fileName = NewFileName();
    if (!AFileName.isEmpty())
        QFile::copy(AFileName, fileName);
    FFileList[AIndex] = fileName;
    return fileName;
}

void TBackImageList::FictDelImage(int AIndex)
{
    if (AIndex >= 0 && AIndex < Count())
        FFileList[AIndex].clear();
}

void TBackImageList::Delete(int AIndex, bool NeedDeleteFile)
{
    if (AIndex < 0 || AIndex >= Count())
        return;
    if (NeedDeleteFile && !FFileList.at(AIndex).isEmpty())
        QFile::remove(FFileList.at(AIndex));
    FFileList.removeAt(AIndex);
}

void TBackImageList::Move(int AIndex, int AIndexTag)
{
    if (AIndex < 0 || AIndex >= Count() || AIndexTag < 0 || AIndexTag >= Count() || AIndex == AIndexTag)
        return;
    FFileList.move(AIndex, AIndexTag);
}

void TBackImageList::Clear(bool aDeleteFiles)
{
    if (aDeleteFiles && !FDirectory.isEmpty())
        ClearDir(FDirectory);
    FFileList.clear();
    FHeldBack.clear();
    FPictures->Clear();
}

void TBackImageList::ClearNotInList()
{
    if (FDirectory.isEmpty())
        return;
    // Names are compared without letter case, as the list's entries were made on a system that
    // ignores it.
    const auto key = [](const QString &APath) { return QDir::cleanPath(APath).toLower(); };
    QSet<QString> kept;
    for (const QString &entry : FFileList)
        if (!entry.isEmpty())
            kept.insert(key(entry));
    const QDir dir(FDirectory);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : files) {
        const QString path = dir.filePath(name);
        if (!kept.contains(key(path)))
            QFile::remove(path);
    }
}

void TBackImageList::CopyFrom(const TBackImageList *aValue, bool withDirectory)
{
    QV_CHECK(aValue != nullptr);
    if (aValue == this)
        return;
    FFileList = aValue->FFileList;
    FHeldBack = aValue->FHeldBack;
    if (withDirectory)
        FDirectory = aValue->FDirectory;
}

void TBackImageList::CopyImagesTo(const QString &dstDir, bool needCreateNewDir) const
{
    QString target = dstDir;
    if (needCreateNewDir) {
        target = (dstDir.endsWith(QLatin1Char('/')) ? dstDir : dstDir + QLatin1Char('/')) +
                 QFileInfo(FDirectory).fileName();
        QDir().mkpath(target);
    }
    const QDir source(FDirectory);
    const QDir destination(target);
    QSet<QString> copied;
    for (const QString &entry : FFileList) {
        const QString name = QFileInfo(entry).fileName();
        if (name.isEmpty() || copied.contains(name))
            continue;
        copied.insert(name);
        const QString to = destination.filePath(name);
        QFile::remove(to);
        QFile::copy(source.filePath(name), to);
    }
}

void TBackImageList::Assign(const TClonableObject *ASource)
{
    const auto *source = dynamic_cast<const TBackImageList *>(ASource);
    QV_CHECK(source != nullptr);
    CopyFrom(source, true);
}

std::unique_ptr<TClonableObject> TBackImageList::CreateEmptyObject() const
{
    return std::make_unique<TBackImageList>();
}
