// Source-data blocks of the report: zone-model source exports and pictures kept as Base64.
#include "base/FileUtils.h"
#include "base/StreamUtils.h"
#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlValues.h"
#include "plan/u_BackImageList.h"
#include "risk/uGeneralProject.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <pugixml.hpp>

// Root is added at once, so a new block can be filled without a check. A block holds either a
// source tree loaded from a file or, with IsImageOnly set, an Image child under Root whose text is
// the picture file in Base64.
TBlockXml::TBlockXml() : FXml(std::make_unique<pugi::xml_document>())
{
    XmlInitDocument(*FXml);
    FXml->append_child("Root");
}

TBlockXml::~TBlockXml() = default;

// Adds Root again when the document has no top element. The document sits behind a pointer, so
// this const method can still change it.
pugi::xml_node TBlockXml::Root() const
{
    pugi::xml_node root = FXml->document_element();
    return root ? root : FXml->append_child("Root");
}

QString TBlockXml::ShortFileName() const
{
    return QFileInfo(FullFileName).fileName();
}

// Reverses the picture branch of TBlockXmlList::Add: the Base64 text becomes file bytes again, and
// these are decoded anew at each call. bytes.data() gives the whole buffer wherever its position
// stands, so no seek is needed after writing.
QImage TBlockXml::CreatePictureFromImage() const
{
    QV_ASSERT(IsImageOnly, "uGeneralProject: the block holds no picture");
    QBuffer bytes;
    bytes.open(QIODevice::ReadWrite);
    Base64ToStream(QString::fromUtf8(XmlChild(Root(), "Image").child_value()), bytes);
    // The format follows the source file's extension, as it did when the picture was added.
    const QByteArray format = QFileInfo(FullFileName).suffix().toLatin1();
    QImage picture;
    QString reason;
    if (!ReadForeignPicture(bytes.data(), picture, &reason, format.isEmpty() ? nullptr : format.constData()))
        throw EQvError(
            QStringLiteral("Не удалось прочитать рисунок \"%1\": %2").arg(ShortFileName(), reason));
    return picture;
}

TBlockXml *TBlockXmlList::Items(int AIndex) const
{
    QV_ASSERT(AIndex >= 0 && AIndex < Count(), "uGeneralProject: block index out of range");
    return FItems[size_t(AIndex)].get();
}

// The block joins the list only once it is complete. A throw on the way frees it through its
// unique_ptr and leaves the list and its indexes as they were.
int TBlockXmlList::Add(const QString &AFileName)
{
    auto block = std::make_unique<TBlockXml>();
    block->FullFileName = AFileName;
    if (QFileInfo(AFileName).suffix().compare(QLatin1String("xqrepsrc"), Qt::CaseInsensitive) == 0) {
        // The size is checked before parsing, so an oversized file is refused without being
        // loaded. A file of exactly MaxXmlFileBytes still passes.
        if (const qint64 size = QFileInfo(AFileName).size(); size > MaxXmlFileBytes)
            throw EQvError(QStringLiteral("Не удалось прочитать файл \"%1\": %2")
                               .arg(AFileName, FileTooLargeText(size, MaxXmlFileBytes)));
        XmlLoadDocument(block->Xml(), AFileName);
        if (!block->Xml().document_element())
            block->Xml().append_child("Root");
    } else {
        QByteArray data;
        QString reason = ReadFileWithin(AFileName, MaxPictureFileBytes, data);
        const QByteArray format = QFileInfo(AFileName).suffix().toLatin1();
        // Decoding here only proves that the file is a readable picture; the image is dropped and
        // the file's own bytes are stored. An empty reason means success, so a failed read skips
        // the decoding and keeps its own text.
        QImage picture;
        if (reason.isEmpty())
            ReadForeignPicture(data, picture, &reason, format.isEmpty() ? nullptr : format.constData());
        if (!reason.isEmpty())
            throw EQvError(QStringLiteral("Не удалось прочитать рисунок \"%1\": %2").arg(AFileName, reason));
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        const QByteArray text = StreamToBase64(buffer).toUtf8();
        block->Root().append_child("Image").text().set(text.constData());
        block->IsImageOnly = true;
    }
    FItems.push_back(std::move(block));
    return Count() - 1;
}

void TBlockXmlList::Insert(int AIndex, std::unique_ptr<TBlockXml> ABlock)
{
    // Count() itself is allowed here and puts the block at the end: with three blocks 0 to 3 are
    // valid, while Items and Delete stop at 2.
    QV_ASSERT(AIndex >= 0 && AIndex <= Count(), "uGeneralProject: block index out of range");
    FItems.insert(FItems.begin() + AIndex, std::move(ABlock));
}

void TBlockXmlList::Append(std::unique_ptr<TBlockXml> ABlock)
{
    FItems.push_back(std::move(ABlock));
}

void TBlockXmlList::Delete(int AIndex)
{
    QV_ASSERT(AIndex >= 0 && AIndex < Count(), "uGeneralProject: block index out of range");
    FItems.erase(FItems.begin() + AIndex);
}

void TBlockXmlList::DeleteDefault()
{
    // Goes backwards because erasing shifts the later blocks down. With default blocks at 1 and 2,
    // an upward loop would erase 1, move on to 2 and miss the block that had slid into 1.
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[size_t(i)]->IsDefault)
            FItems.erase(FItems.begin() + i);
}
