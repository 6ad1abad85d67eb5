#pragma once
// The floors' background pictures as files in a folder of their own inside the project's
// temporary folder; entry i belongs to floor i. Changing or removing a picture never deletes the
// old file, so that an undo snapshot naming it can bring it back. GUI thread only, but for
// GetImage and Picture, which a report's worker calls as well.
#include "base/u_BaseObjects.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class TBackImageList : public TClonableObject {
public:
    // With a base folder, a new folder "tmp_Images_<n>" is made in it; AOwnedFiles then says
    // whether the files go with the list.
    explicit TBackImageList(const QString &ADirectory = QString(), bool AOwnedFiles = false);
    ~TBackImageList() override;

    QString Directory() const { return FDirectory; }
    int Count() const { return int(FFileList.size()); }

    // A picture becomes a new file; nullptr gives an empty entry.
    void Add(const QImage *AImage);
    // An entry for a file already in the folder (only the file name part of aImageName counts).
    void AddImagePath(const QString &aImageName);
    QString GetImageFileName(int AIndex) const;
    // nullptr outside the entries; an empty image when the entry has no readable file. The picture
    // as Picture gives it: a copy that shares its points.
    std::unique_ptr<QImage> GetImage(int AIndex) const;
    // Floor AIndex's picture, decoded once for every floor whose entry names its file and for as
    // long as anyone holds a copy of it (copies share the points, so that the memory counts once);
    // a null image for an entry without a readable file. With AMaxSide, a picture larger than a
    // square of that side scaled down to fit it (FitBitmapToSize), made once as well. The last
    // picture asked for stays until another is asked for or the list is cleared, so that floors
    // drawn one after another decode a shared picture once.
    QImage Picture(int AIndex, int AMaxSide = 0) const;
    // A picture an open left in the project file rather than write it, as larger than a picture
    // may be: its file AFileName is not in the folder, AReason (Russian) tells why. The project's
    // saves keep it as that file stores it while a floor names AFileName.
    void HoldBack(const QString &AFileName, const QString &AReason);
    // Why floor AIndex's picture cannot be shown, in Russian: why it was left in the project file
    // while its file is not there, else why its file is refused (BackImageRefusal); empty when it
    // can be, or the floor has none.
    QString PictureRefusal(int AIndex) const;
    // Writes the picture over the entry's file; an entry without a file gets a new one.
    void SetImage(int AIndex, const QImage &AValue);
    // Gives floor AIndex a new file (a copy of AFileName when given) and answers its name.
    QString FictChangeImage(int AIndex, const QString &AFileName);
    void FictDelImage(int AIndex);
    void Delete(int AIndex, bool NeedDeleteFile);
    void Move(int AIndex, int AIndexTag);
    void Clear(bool aDeleteFiles);
    // Deletes the files of the folder that no entry names.
    void ClearNotInList();
    void CopyFrom(const TBackImageList *aValue, bool withDirectory);
    // Copies each file the entries name once, however many floors share it.
    void CopyImagesTo(const QString &dstDir, bool needCreateNewDir) const;

    void Assign(const TClonableObject *ASource) override;
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;

private:
    class TPictures;
    QString NewFileName() const;
    void GrowTo(int AIndex);

    QString FDirectory;
    QStringList FFileList;
    bool FOwnedFiles = false;
    QHash<QString, QString> FHeldBack; // a picture file left in the project file: why
    std::unique_ptr<TPictures> FPictures;
};

// The ".bimg" picture file: a 32-bit top-down Windows bitmap, pixels as blue, green, red, alpha.
QByteArray EncodeBimg(const QImage &AImage);
// Raises EQvError when the file cannot be written; the old file stays whole then.
void SaveBimgFile(const QImage &AImage, const QString &AFileName);
// The largest picture the program reads, from its own files or another program's: 32 Mi points
// (128 MB in 8 bits a channel) of any depth, no side over 32768. A floor plan scanned at 200 dpi
// on A1 paper fits.
constexpr qint64 MaxPicturePixels = 32 * 1024 * 1024;
constexpr int MaxPictureSide = 32768;
// A picture file larger than this is refused unread: the largest picture's pixels stored as they
// are, with room for the header.
constexpr qint64 MaxPictureFileBytes = MaxPicturePixels * 4 + 1024 * 1024;
// Why a picture of this size is refused, in Russian; empty when it is within the limits above.
QString PictureOverLimitText(const QSize &ASize);
// A picture in any format Qt reads (AFormat guessed when null), of any depth: one of more than 8
// bits a channel (a 16-bit PNG) is kept in 8 as soon as it is read. A picture whose header claims
// more than the limits above, or a bitmap shorter than its rows, is refused before decoding. False
// leaves AImage as it was and puts the reason, in Russian, into AReason when given: the limits, a
// format not recognised, or points that could not be read. The program's one reader of pictures
// from files (with LoadBackImage).
bool ReadForeignPicture(const QByteArray &AData, QImage &AImage, QString *AReason = nullptr,
                        const char *AFormat = nullptr);
// A picture of this layout (alpha kept), else ReadForeignPicture; False when neither, with the
// reason as there. A file over MaxPictureFileBytes is refused unread, and one of our layout over
// the limits before its pixels are read.
bool LoadBackImage(const QString &AFileName, QImage &AImage, QString *AReason = nullptr);
// Why LoadBackImage would refuse the file before decoding its pixels (no regular file, too large,
// a header over the limits or claiming more than the file holds, no picture format), in Russian;
// empty when it would go on to decode it. Reads the header only.
QString BackImageRefusal(const QString &AFileName);
