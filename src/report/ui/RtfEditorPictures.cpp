/*
 * Brings pictures and a chosen clipboard form into the text editor. A picture file is read and
 * decoded within limits, turned upright and handed to InsertImage, which wraps it as PNG in a tiny
 * RTF document, lets the rich-text bridge parse that, and inserts the resulting image format at
 * the caret. The file picker and a drop of several files share this path, while a clipboard image
 * enters at InsertImage. PasteSpecial sends text and HTML through the editor's own paste route
 * instead.
 */
#include "report/ui/RtfEditorPictures.h"

#include "base/FileUtils.h"
#include "base/u_UserPrompts.h"
#include "plan/u_BackImageList.h"
#include "report/RichTextQt.h"
#include "report/RtfReader.h"
#include "report/ui/RtfEditor.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTransform>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Pictures wider than the text of a portrait A4 page are scaled down to it (twips).
constexpr int RtfEdMaxPictureWidth = 9638;

} // namespace

bool TCustomRtfEditor::InsertPicture()
{
    // The filter follows the image plugins Qt finds at run time, giving patterns such as "*.png
    // *.jpg".
    QStringList patterns;
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    const QString name =
        AskFileName(QStringLiteral("Вставить рисунок"),
                    QStringLiteral("Рисунки (%1)").arg(patterns.join(QLatin1Char(' '))), false);
    // An empty name means no file was chosen, which returns false without a warning.
    return !name.isEmpty() && InsertPictureFile(name);
}

namespace {

// A photo's own orientation (its EXIF tag) applied, as a viewer shows it. Read from the header
// alone; the pixels are already decoded within the picture limit.
QImage RtfEdOriented(const QByteArray &AData, const QImage &AImage)
{
    QByteArray data = AData; // shares the bytes; QBuffer wants a non-const array
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QImageIOHandler::Transformations t = QImageReader(&buffer).transformation();
    if (t == QImageIOHandler::TransformationNone)
        return AImage;
    // Qt's Rotate270 value is the mirror, flip and 90-degree bits together, so it is compared
    // whole before the single bits are tested below.
    if (t == QImageIOHandler::TransformationRotate270)
        return AImage.transformed(QTransform().rotate(270));
    // The order matters: for the combined cases Qt defines the mirroring or flip as coming before
    // the quarter turn, and swapping the two would give a different picture.
    const QImage mirrored = AImage.mirrored(t.testFlag(QImageIOHandler::TransformationMirror),
                                            t.testFlag(QImageIOHandler::TransformationFlip));
    return t.testFlag(QImageIOHandler::TransformationRotate90) ? mirrored.transformed(QTransform().rotate(90))
                                                               : mirrored;
}

} // namespace

bool TCustomRtfEditor::InsertPictureFile(const QString &FileName)
{
    // The file's size and the picture's claimed size are checked before any pixel is decoded.
    QByteArray data;
    QImage image;
    // An empty reason means success so far, so decoding is tried only after the file was read.
    QString reason = ReadFileWithin(FileName, MaxPictureFileBytes, data);
    if (reason.isEmpty())
        ReadForeignPicture(data, image, &reason);
    // The null test also catches a decoder that returned no picture but gave no reason.
    if (!reason.isEmpty() || image.isNull()) {
        Warn(QStringLiteral("Не удалось вставить рисунок из файла \"%1\": %2")
                 .arg(QFileInfo(FileName).fileName(), reason));
        return false;
    }
    // The orientation comes from the file's bytes, so both they and the decoded pixels are passed.
    InsertImage(RtfEdOriented(data, image));
    return true;
}

void TCustomRtfEditor::InsertImage(const QImage &Image)
{
    // Through the rich-text bridge, so that the picture is saved as PNG data like any other.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, "PNG");
    // At 96 pixels per inch and 1440 twips per inch, one pixel is 15 twips. A 642-pixel width
    // gives 9630 twips and stays as it is; 643 pixels give 9645 and are scaled.
    int goalW = Image.width() * 15;
    int goalH = Image.height() * 15;
    if (goalW > RtfEdMaxPictureWidth) {
        // The height is scaled first because it needs the unreduced width. A 1000 x 500 picture
        // starts as 15000 x 7500 twips and ends as 9638 x 4819.
        goalH = int(std::lround(double(goalH) * RtfEdMaxPictureWidth / goalW));
        goalW = RtfEdMaxPictureWidth;
    }
    // \picw and \pich carry the real pixel size and the goal values the displayed size, so scaling
    // down loses no pixels. The space after the last number is required: PNG data in hex begins
    // with digits, which would otherwise be read as part of \pichgoal.
    const QByteArray rtf = "{\\rtf1\\ansi{\\pict\\pngblip\\picw" + QByteArray::number(Image.width()) +
                           "\\pich" + QByteArray::number(Image.height()) + "\\picwgoal" +
                           QByteArray::number(goalW) + "\\pichgoal" + QByteArray::number(goalH) + " " +
                           png.toHex() + "}}";
    QTextDocument parsed;
    rich::ToTextDocument(rich::ReadRtf(rtf), parsed);
    // Only the first image fragment is wanted; the function returns once it is inserted. If the
    // parsed document holds none, the editor stays unchanged.
    for (QTextBlock b = parsed.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            QTextImageFormat image = f.toImageFormat();
            // A name of this editor's own: the bridge numbers its pictures per document.
            const QString name = QStringLiteral("qvrtfed-picture:%1").arg(FNextPicture++);
            // The resource is registered under the new name before the format that refers to it is
            // inserted. The format keeps the bridge's other properties; only its name changes.
            FEditor->document()->addResource(QTextDocument::ImageResource, QUrl(name), Image);
            image.setName(name);
            FEditor->textCursor().insertImage(image);
            return;
        }
}

// A single file is opened as the document, replacing the current one; several files are inserted
// as pictures at the caret. For several, the result is true if at least one went in.
bool TCustomRtfEditor::DropFiles(const QStringList &Files)
{
    if (Files.size() == 1) {
        // QuerySave runs first, so a refusal there leaves the current text loaded. FFileName
        // changes only after a successful load.
        if (!QuerySave() || !LoadFromFile(Files.front()))
            return false;
        FFileName = Files.front();
        return true;
    }
    QTextCursor c = FEditor->textCursor();
    const int start = c.selectionStart();
    // The edit block belongs to the document, so the insertions made through other cursors inside
    // it become one undo step.
    c.beginEditBlock();
    bool any = false;
    for (const QString &file : Files) {
        if (QFileInfo(file).isDir())
            continue;
        // The call stands before "|| any" on purpose: the other way round, the first success would
        // short-circuit and skip the remaining files.
        any = InsertPictureFile(file) || any;
    }
    c.endEditBlock();
    // Selects from the old selection start to the caret, which each insertion has moved past its
    // picture.
    QTextCursor inserted = FEditor->textCursor();
    inserted.setPosition(start);
    inserted.setPosition(FEditor->textCursor().position(), QTextCursor::KeepAnchor);
    FEditor->setTextCursor(inserted);
    return any;
}

// FKinds is fixed when the dialog is built and the list is filled in the same order, so a row
// number is also an index into FKinds. Chosen relies on this.
TPasteSpecialForm::TPasteSpecialForm(QWidget *AParent, const QMimeData *AData)
    : QDialog(AParent), FKinds(KindsOf(AData))
{
    setWindowTitle(QStringLiteral("Специальная вставка"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Вставить как:"), this));
    FList = new QListWidget(this);
    for (const TKind kind : FKinds)
        FList->addItem(KindCaption(kind));
    FList->setCurrentRow(0);
    layout->addWidget(FList);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// The order here is the list's order, and its first entry is preselected: HTML comes before plain
// text, and an image is last. Null data gives an empty list.
QList<TPasteSpecialForm::TKind> TPasteSpecialForm::KindsOf(const QMimeData *AData)
{
    QList<TKind> kinds;
    if (AData == nullptr)
        return kinds;
    if (AData->hasHtml())
        kinds << pkHtml;
    if (AData->hasText())
        kinds << pkText;
    if (AData->hasImage())
        kinds << pkImage;
    return kinds;
}

QString TPasteSpecialForm::KindCaption(TKind AKind)
{
    switch (AKind) {
    case pkHtml:
        return QStringLiteral("Форматированный текст (HTML)");
    case pkText:
        return QStringLiteral("Неформатированный текст");
    case pkImage:
        break;
    }
    return QStringLiteral("Рисунок");
}

// With no current row (-1) the first form is taken; if FKinds is empty, value() falls back to
// pkText.
TPasteSpecialForm::TKind TPasteSpecialForm::Chosen() const
{
    return FKinds.value(std::max(FList->currentRow(), 0), pkText);
}

// Returns false without changing the text if nothing can be pasted, the dialog is cancelled, the
// chosen form has gone from the clipboard, or the caret or selection is protected.
bool TCustomRtfEditor::PasteSpecial()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (TPasteSpecialForm::KindsOf(data).isEmpty())
        return false;
    TPasteSpecialForm::TKind kind;
    {
        TPasteSpecialForm form(this, data);
        const int result = UserPrompts().RunModal(form);
        // Focus returns to the editor after a cancel as well as an OK.
        FEditor->setFocus();
        if (result != QDialog::Accepted)
            return false;
        kind = form.Chosen();
    }
    // The clipboard may have changed while the dialog was open: read it again.
    data = QApplication::clipboard()->mimeData();
    if (!TPasteSpecialForm::KindsOf(data).contains(kind))
        return false;
    // Needed here because InsertImage does not pass through insertFromMimeData, where the ordinary
    // paste makes this check.
    if (FEditor->ChangesProtected(FEditor->textCursor())) {
        QApplication::beep();
        return false;
    }
    // An image bypasses PasteData and so its afterPaste signal; the callback is therefore called
    // directly.
    if (kind == TPasteSpecialForm::pkImage) {
        InsertImage(qvariant_cast<QImage>(data->imageData()));
        if (FOnAfterPaste)
            FOnAfterPaste();
        return true;
    }
    // Holds just the chosen form, so that QTextEdit cannot prefer another one, such as HTML when
    // plain text was picked.
    QMimeData only;
    if (kind == TPasteSpecialForm::pkHtml)
        only.setHtml(data->html());
    else
        only.setText(data->text());
    FEditor->PasteData(&only);
    return true;
}
