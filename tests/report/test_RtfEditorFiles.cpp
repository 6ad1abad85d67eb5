// The text editor's file commands with the save question, pictures, printing, dropped files and
// bullets; every dialog goes through the editor's hooks.
#include "common/DeepPicture.h"
#include "common/RecordingPrompts.h"
#include "common/TestHelpers.h"
#include "report/PngChunks.h"
#include "report/RtfReader.h"
#include "report/ui/RtfEditor.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <gtest/gtest.h>

using namespace rich;

namespace {

// Answers and file names for the editor's questions, recorded in the order asked.
struct RtfFilesHooks {
    // Texts of the questions asked, in order; an empty list proves that the editor did not ask.
    QStringList Asked;
    // Captions of the file dialogs, in order; the count shows whether a command asked for a name
    // at all.
    QStringList Titles;
    // With No, a test that does not set an answer goes on without saving its changes.
    int Answer = QMessageBox::No;
    // The path given to every file dialog until it is changed. An empty name plays the part of a
    // cancelled dialog.
    QString Name;
    QStringList Messages;
    TRecordingPrompts Prompts;
    // The handlers keep a pointer to this object, so it must stay where it was built and must not
    // be copied or moved while its Prompts can still be called.
    RtfFilesHooks()
    {
        Prompts.Answer = [this](const TRecordingPrompts::TPrompt &APrompt) {
            Asked << APrompt.Text;
            return TPromptButton(Answer);
        };
        Prompts.Files = [this](const TRecordingPrompts::TPrompt &APrompt) {
            Titles << APrompt.Caption;
            return QStringList{Name};
        };
        // Keeps plain messages only. Questions are already recorded in Asked, so a test can
        // require that no message was shown even when a question was.
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                Messages << APrompt.Text;
        };
    }
};

// A file that is missing or cannot be opened gives the same empty array as an empty file, so a
// later search in the contents fails without a separate check.
QByteArray RtfFilesRead(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this function only, which is why it has to be void; the calling test
// carries on with the failure recorded. The file is closed when the function ends, so the editor
// can read it straight away.
void RtfFilesWrite(const QString &Name, const QByteArray &Data)
{
    QFile f(Name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
}

// Writes a picture of one colour and returns its full path, ready to be given to the editor or to
// a dialog.
QString RtfFilesPng(const QTemporaryDir &Dir, const QString &Name, int W, int H)
{
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    const QString path = Dir.filePath(Name);
    image.save(path, "PNG");
    return path;
}

// Parses the RTF and gathers its pictures in document order. One inline item holds a list of
// pictures, hence the insertion of a range and not of a single element.
std::vector<TPicture> RtfFilesPictures(const QByteArray &Rtf)
{
    std::vector<TPicture> out;
    for (const TSection &s : ReadRtf(Rtf).Sections)
        for (const TBlock &b : s.Blocks)
            for (const TParagraph &p : b.Para)
                for (const TInline &i : p.Items)
                    if (i.Kind == TInlineKind::Picture)
                        out.insert(out.end(), i.Picture.begin(), i.Picture.end());
    return out;
}

// Puts the paragraphs of all sections and blocks into one list, so a test can index them as they
// follow in the text.
std::vector<TParagraph> RtfFilesParas(const QByteArray &Rtf)
{
    std::vector<TParagraph> out;
    for (const TSection &s : ReadRtf(Rtf).Sections)
        for (const TBlock &b : s.Blocks)
            out.insert(out.end(), b.Para.begin(), b.Para.end());
    return out;
}

} // namespace

// A row makes a fresh editor, changes its text or not, and calls NewDocument. The save question
// decides whether the text may go, and a save that was wanted but not done must stop the
// replacement just as Cancel does.
TEST(RtfEditorFiles, SaveQuestionBeforeReplacingTheText)
{
    QTemporaryDir dir;
    struct Case {
        const char *Name;
        bool Modified;
        int Answer;
        bool GiveName; // the save dialog gets a name
        bool Proceeds;
        bool Written;
    } const cases[] = {
        {"unmodified: no question", false, QMessageBox::Cancel, true, true, false},
        {"no", true, QMessageBox::No, true, true, false},
        {"cancel", true, QMessageBox::Cancel, true, false, false},
        {"yes saves first", true, QMessageBox::Yes, true, true, true},
        {"yes, save dialog cancelled", true, QMessageBox::Yes, false, false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        RtfFilesHooks hooks;
        hooks.Answer = c.Answer;
        // The number gives a row its own file, so a file written by an earlier row cannot make the
        // existence check pass.
        const QString target = dir.filePath(QStringLiteral("saved%1.rtf").arg(n++));
        hooks.Name = c.GiveName ? target : QString();
        TCustomRtfEditor ed;
        ed.LoadFromString("{\\rtf1\\ansi\\pard Kept text\\par}");
        // The caret is at the start after loading, so the text becomes "New Kept text" and the
        // document counts as modified.
        if (c.Modified)
            ed.Editor()->textCursor().insertText(QStringLiteral("New "));
        EXPECT_EQ(ed.NewDocument(), c.Proceeds);
        // An untouched document must bring no question. The question names the document, which
        // here has no file yet.
        EXPECT_EQ(hooks.Asked, c.Modified ? QStringList{QStringLiteral("Сохранить изменения в «Без имени»?")}
                                          : QStringList());
        // The text is emptied exactly when NewDocument reports that it went ahead.
        EXPECT_EQ(ed.Editor()->toPlainText().isEmpty(), c.Proceeds);
        EXPECT_EQ(QFile::exists(target), c.Written);
        if (c.Written) {
            EXPECT_TRUE(RtfFilesRead(target).contains("New Kept text"));
        }
        // Holds in the row that saved as well: the file name given for the old text must not pass
        // to the new, empty document.
        EXPECT_EQ(ed.FileName(), QStringLiteral("Без имени"));
        EXPECT_TRUE(hooks.Messages.isEmpty());
    }
}

// One editor goes through the file commands in the order a user might: open, save, a failed open,
// save under a new name, save the selection, export. The later checks rest on the text and the
// name left by the earlier steps.
TEST(RtfEditorFiles, OpenSaveAndExport)
{
    QTemporaryDir dir;
    RtfFilesHooks hooks;
    const QString first = dir.filePath(QStringLiteral("first.rtf"));
    RtfFilesWrite(first, "{\\rtf1\\ansi\\pard Alpha {\\b beta} gamma\\par}");
    TCustomRtfEditor ed;
    hooks.Name = first;
    ASSERT_TRUE(ed.Open());
    EXPECT_EQ(hooks.Titles, QStringList{QStringLiteral("Открыть")});
    EXPECT_EQ(ed.FileName(), first);
    // An empty text stands for an unmodified document; loading must not count as a change.
    EXPECT_EQ(ed.ModifiedText(), QString());

    // Save writes to the document's own file without asking for a name.
    ed.Editor()->moveCursor(QTextCursor::End);
    ed.Editor()->textCursor().insertText(QStringLiteral(" delta"));
    EXPECT_EQ(ed.ModifiedText(), QStringLiteral("Изменен"));
    ASSERT_TRUE(ed.Save());
    // The only title is still the one from Open, so Save did not ask where to write.
    EXPECT_EQ(hooks.Titles.size(), 1);
    EXPECT_TRUE(RtfFilesRead(first).contains("gamma delta"));
    EXPECT_EQ(ed.ModifiedText(), QString());

    // A damaged file: the message, and the text and the name stay.
    const QString broken = dir.filePath(QStringLiteral("broken.rtf"));
    // Five thousand opening braces nest well past the depth of 1000 named in the expected message,
    // so the reader has to stop with an error and not go on descending.
    RtfFilesWrite(broken, QByteArray("{\\rtf1 ") + QByteArray(5000, '{'));
    hooks.Name = broken;
    EXPECT_FALSE(ed.Open());
    // The message gives the bare file name, without the folder.
    EXPECT_EQ(hooks.Messages,
              QStringList{QStringLiteral("Не удалось открыть файл \"broken.rtf\": ошибка чтения "
                                         "RTF: вложенность групп глубже 1000")});
    EXPECT_TRUE(ed.Editor()->toPlainText().startsWith(QStringLiteral("Alpha beta")));
    // The name must stay with the text: if it had changed to the damaged file, the next Save would
    // write over that file.
    EXPECT_EQ(ed.FileName(), first);

    // Save As takes the new name; Save Selected writes the selection only and keeps the name.
    const QString second = dir.filePath(QStringLiteral("second.rtf"));
    hooks.Name = second;
    // Unlike Save, this asks for a name even though the document has one, and later saves then go
    // to the new file.
    ASSERT_TRUE(ed.SaveAs());
    EXPECT_EQ(ed.FileName(), second);
    EXPECT_FALSE(ed.actSaveSelected->isEnabled());
    // The cursor returned by find() has the word selected, which is what turns the command on.
    ed.Editor()->setTextCursor(ed.Editor()->document()->find(QStringLiteral("beta")));
    EXPECT_TRUE(ed.actSaveSelected->isEnabled());
    const QString part = dir.filePath(QStringLiteral("part.rtf"));
    hooks.Name = part;
    ASSERT_TRUE(ed.SaveSelected());
    const std::vector<TParagraph> saved = RtfFilesParas(RtfFilesRead(part));
    // One paragraph with one item: nothing of the words around the selection got into the file,
    // and the bold run was not split.
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_EQ(saved[0].Items.size(), 1u);
    EXPECT_EQ(saved[0].Items[0].Text, QStringLiteral("beta"));
    EXPECT_TRUE(saved[0].Items[0].Format.Bold);
    EXPECT_EQ(ed.FileName(), second);

    // HTML export gets its extension when the name has none.
    hooks.Name = dir.filePath(QStringLiteral("page"));
    // The name "page" has no extension, so the text is looked for in "page.html".
    ASSERT_TRUE(ed.ExportHtmlAs());
    EXPECT_EQ(hooks.Titles.last(), QStringLiteral("Куда сохранить HTML?"));
    EXPECT_TRUE(RtfFilesRead(dir.filePath(QStringLiteral("page.html"))).contains("gamma delta"));
    hooks.Name.clear();
    // An empty name means that the dialog was cancelled, and the export reports false.
    EXPECT_FALSE(ed.ExportHtmlAs());
}

// Inserts one picture through the dialog and one by path, then checks the size and the data in the
// saved RTF, a second load and save, and a file that is not a picture.
TEST(RtfEditorFiles, PicturesAreSavedAsPngData)
{
    QTemporaryDir dir;
    RtfFilesHooks hooks;
    TCustomRtfEditor ed;
    ed.LoadFromString("{\\rtf1\\ansi\\pard Before after\\par}");
    QTextCursor at = ed.Editor()->document()->find(QStringLiteral("after"));
    // Drops the selection made by find() and leaves the caret before "after"; with the selection
    // kept, the picture could take the word's place.
    at.setPosition(at.selectionStart());
    ed.Editor()->setTextCursor(at);
    hooks.Name = RtfFilesPng(dir, QStringLiteral("small.png"), 40, 30);
    ASSERT_TRUE(ed.InsertPicture());
    EXPECT_TRUE(ed.InsertPictureFile(RtfFilesPng(dir, QStringLiteral("wide.png"), 1000, 100)));
    const QByteArray rtf = ed.SaveToString();
    // "\bin" would announce raw bytes; without it the picture data stands in the RTF as hex text.
    EXPECT_FALSE(rtf.contains("\\bin"));
    const std::vector<TPicture> pics = RtfFilesPictures(rtf);
    ASSERT_EQ(pics.size(), 2u);
    EXPECT_EQ(pics[0].Kind, "pngblip");
    // Goal sizes are in twips, 1440 to an inch. At 96 points to the inch one point is 15 twips, so
    // 40 × 30 points give 600 × 450.
    EXPECT_EQ(pics[0].GoalWidth, 600);
    EXPECT_EQ(pics[0].GoalHeight, 450);
    // The stored PNG keeps its own size in points, whatever goal size is written beside it.
    EXPECT_EQ(QImage::fromData(pics[0].Data, "PNG").size(), QSize(40, 30));
    // Unscaled, 1000 points would be 15000 twips. Reduced to 9638, the height of 1500 shrinks in
    // the same proportion: 1500 × 9638 / 15000 = 963.8, rounded to 964.
    EXPECT_EQ(pics[1].GoalWidth, 9638); // scaled down to the text width
    EXPECT_EQ(pics[1].GoalHeight, 964);
    // A picture stands in the plain text as one object replacement character; with those taken
    // out, the words around must be unchanged.
    EXPECT_EQ(ed.Editor()->toPlainText().remove(QChar::ObjectReplacementCharacter),
              QStringLiteral("Before after"));

    // Loaded again, both pictures survive another save.
    TCustomRtfEditor again;
    again.LoadFromString(rtf);
    EXPECT_EQ(RtfFilesPictures(again.SaveToString()).size(), 2u);

    const QString notPicture = dir.filePath(QStringLiteral("note.png"));
    // The name ends in ".png" but the contents are plain text, so the refusal has to come from the
    // contents.
    RtfFilesWrite(notPicture, "not a picture");
    EXPECT_FALSE(ed.InsertPictureFile(notPicture));
    EXPECT_EQ(hooks.Messages,
              QStringList{QStringLiteral("Не удалось вставить рисунок из файла \"note.png\": формат "
                                         "изображения не распознан")});
}

// A scan of 16 bits a channel, 17.6 million points (past Qt's own 128 MB allocation limit as it
// decodes them), within the picture limit: inserted, and kept in 8 bits.
TEST(RtfEditorFiles, ASixteenBitPictureWithinTheLimitIsInserted)
{
    QTemporaryDir dir;
    RtfFilesHooks hooks;
    TCustomRtfEditor ed;
    ed.LoadFromString("{\\rtf1\\ansi\\pard Plan\\par}");
    // The two bytes of a channel differ, so taking the wrong one when going down to 8 bits would
    // change the colour: 0x1234 has to become 0x12, not 0x34.
    const QRgba64 fill = QRgba64::fromRgba64(0x1234, 0x5678, 0x9ABC, 0xFFFF);
    hooks.Name = dir.filePath(QStringLiteral("scan16.png"));
    // At 8 bytes a point, 4200 × 4200 points need 141,120,000 bytes, while 128 MB is 134,217,728.
    RtfFilesWrite(hooks.Name, SixteenBitPng(QSize(4200, 4200), fill, fill));
    ASSERT_TRUE(ed.InsertPicture());
    EXPECT_TRUE(hooks.Messages.isEmpty()) << hooks.Messages.join(QLatin1Char('\n')).toStdString();
    const std::vector<TPicture> pics = RtfFilesPictures(ed.SaveToString());
    ASSERT_EQ(pics.size(), 1u);
    const QImage saved = QImage::fromData(pics[0].Data, "PNG");
    EXPECT_EQ(saved.size(), QSize(4200, 4200));
    EXPECT_EQ(saved.depth(), 32);
    // The fill is opaque, so the alpha of the saved point is set to full and the comparison is
    // about the colour alone.
    EXPECT_EQ(saved.pixel(2100, 2100) | 0xFF000000u, fill.toArgb32());
}

TEST(RtfEditorFiles, APhotoIsTurnedAsItsOrientationTagSays)
{
    // 40 × 20 points, red on the left half and blue on the right, as a JPEG with an orientation tag.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // Quality 100 keeps the two colours close to pure red and blue, which the tolerance at the
        // end of the test relies on.
        ASSERT_TRUE(image.save(&buffer, "JPG", 100));
    }
    // Builds a copy of the JPEG with the given orientation put in; the encoded picture itself
    // stays the same from row to row.
    const auto tagged = [&](char AOrientation) {
        // An EXIF segment right after the start marker: one big-endian entry, tag 0x0112.
        const QByteArray tiff = QByteArray("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) +
                                AOrientation + QByteArray(6, '\0');
        const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
        QByteArray app1("\xff\xe1");
        // A segment's length counts its own two bytes but not the marker, hence the + 2. The high
        // byte goes first.
        app1 += char((body.size() + 2) >> 8);
        app1 += char((body.size() + 2) & 0xff);
        // The first two bytes of a JPEG are its start marker; the segment goes between them and
        // the rest.
        return jpeg.left(2) + app1 + body + jpeg.mid(2);
    };
    QTemporaryDir dir;
    // The colour in the top left corner tells apart turns that give the same size: a quarter turn
    // clockwise brings the red left half to the top, a quarter turn back brings the blue one
    // there.
    const struct {
        char Orientation;
        QSize Size;
        QColor TopLeft;
    } cases[] = {
        {1, QSize(40, 20), Qt::red},  {2, QSize(40, 20), Qt::blue}, // as stored; mirrored
        {3, QSize(40, 20), Qt::blue},                               // upside down
        {6, QSize(20, 40), Qt::red},                                // a quarter turn clockwise
        {8, QSize(20, 40), Qt::blue},                               // a quarter turn back
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Orientation));
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(int(c.Orientation)));
        RtfFilesWrite(path, tagged(c.Orientation));
        RtfFilesHooks hooks;
        TCustomRtfEditor ed;
        ASSERT_TRUE(ed.InsertPictureFile(path));
        const std::vector<TPicture> pics = RtfFilesPictures(ed.SaveToString());
        ASSERT_EQ(pics.size(), 1u);
        const QImage shown = QImage::fromData(pics[0].Data, "PNG");
        EXPECT_EQ(shown.size(), c.Size);
        // Five points in from the corner is well inside one colour in all the rows, since the
        // border between the halves lies 20 points away from the edge.
        const QColor corner = shown.pixelColor(5, 5);
        // JPEG shifts colours a little, so a small difference in red and blue is allowed. The
        // wrong half would differ by about 510, far over 60.
        EXPECT_LT(qAbs(corner.red() - c.TopLeft.red()) + qAbs(corner.blue() - c.TopLeft.blue()), 60)
            << corner.name().toStdString();
    }
}

// Two files are refused for different reasons, one for the size its header claims and one for its
// length on disk. The editor must show the matching message and leave the document as it was.
TEST(RtfEditorFiles, PicturesOverTheLimitAreRefusedBeforeDecoding)
{
    QTemporaryDir dir;
    // A small PNG whose header claims 20000 × 20000 points: over the limit, though the file is tiny.
    const QByteArray small = RtfFilesRead(RtfFilesPng(dir, QStringLiteral("small.png"), 4, 4));
    // The header chunk begins with the width and the height, four bytes each. 20000 is below the
    // limit of 32768 for a side, but 20000 × 20000 is 400 million points against the 33 million
    // allowed, so it is the total that is refused.
    const QByteArray huge = EditPng(small, [](QByteArray &AType, QByteArray &ABody) {
        if (AType == "IHDR")
            ABody.replace(0, 8, QByteArray::fromHex("00004e2000004e20"));
    });
    RtfFilesWrite(dir.filePath(QStringLiteral("claims.png")), huge);
    // A file larger than any picture the program reads, refused unread (sparse: takes no disk).
    {
        QFile big(dir.filePath(QStringLiteral("big.png")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // The file begins as a valid PNG, so its length is the one thing about it that can be
        // refused.
        big.write(small);
        ASSERT_TRUE(big.resize(200 * 1024 * 1024));
    }
    const struct {
        QString File;
        QString Message;
    } cases[] = {
        {QStringLiteral("claims.png"),
         QStringLiteral("Не удалось вставить рисунок из файла \"claims.png\": изображение 20000 × "
                        "20000 точек слишком велико (допустимо не более 32768 точек по стороне и "
                        "33 млн точек всего)")},
        {QStringLiteral("big.png"),
         QStringLiteral("Не удалось вставить рисунок из файла \"big.png\": файл размером 200 МБ "
                        "больше допустимых 129 МБ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        RtfFilesHooks hooks;
        TCustomRtfEditor ed;
        ed.LoadFromString("{\\rtf1\\ansi\\pard Text\\par}");
        // Taken from a save and not from the source string, so that the comparison after the
        // command is between two texts written by the same code.
        const QByteArray before = ed.SaveToString();
        hooks.Name = dir.filePath(c.File);
        ed.actInsertPicture->trigger(); // the menu command, as the user gives it
        EXPECT_EQ(hooks.Messages, QStringList{c.Message});
        EXPECT_EQ(ed.SaveToString(), before);
    }
}

// Prints through the dialog, then straight to a given printer, and last with the dialog cancelled,
// where no file may appear.
TEST(RtfEditorFiles, PrintsToPdf)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    TCustomRtfEditor ed;
    ed.LoadFromString("{\\rtf1\\ansi\\pard Printed text\\par}");
    QString docName;
    TRecordingPrompts prompts;
    // The handler stands in for the user: it turns the dialog's own printer into a PDF writer and
    // accepts. The editor has to print to that same printer for the file to appear.
    prompts.OnRun<QPrintDialog>([&](QPrintDialog &ADialog) {
        QPrinter &p = *ADialog.printer();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(ed.Print());
    const QByteArray data = RtfFilesRead(pdf);
    EXPECT_TRUE(data.startsWith("%PDF"));
    EXPECT_GT(data.size(), 1000);
    // PrintTo takes a ready printer and needs no dialog. The document name set on it is the
    // editor's file name, here that of an untitled document.
    QPrinter own;
    own.setOutputFormat(QPrinter::PdfFormat);
    own.setOutputFileName(dir.filePath(QStringLiteral("own.pdf")));
    ed.PrintTo(own);
    EXPECT_EQ(own.docName(), QStringLiteral("Без имени"));

    prompts.OnRun<QPrintDialog>([](QPrintDialog &) { return int(QDialog::Rejected); });
    // The file from the first run has to go, or the check that a cancelled print writes nothing
    // would find it.
    QFile::remove(pdf);
    EXPECT_FALSE(ed.Print());
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(RtfEditorFiles, DroppedFiles)
{
    QTemporaryDir dir;
    RtfFilesHooks hooks;
    TCustomRtfEditor ed;
    ed.resize(600, 300);
    ed.show();
    ed.LoadFromString("{\\rtf1\\ansi\\pard Start\\par}");
    // Sends the two events of a real drop to the viewport and returns whether the drop was taken.
    // If the entry is refused, no drop is sent, as with a real drag. The events only point to the
    // data, which lives on the stack until both have been handled.
    auto drop = [&ed](const QStringList &files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &f : files)
            urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        // A drop goes to the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ed.Editor()->viewport(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ed.Editor()->viewport(), &event);
        return event.isAccepted();
    };

    // Several: pictures one after another, selected; a folder is passed over.
    ed.Editor()->moveCursor(QTextCursor::End);
    EXPECT_TRUE(drop({RtfFilesPng(dir, QStringLiteral("a.png"), 10, 10), dir.path(),
                      RtfFilesPng(dir, QStringLiteral("b.png"), 20, 10)}));
    // Three paths were dropped, two pictures and the folder between them, so two pictures are
    // saved and the folder brings no message.
    EXPECT_EQ(RtfFilesPictures(ed.SaveToString()).size(), 2u);
    EXPECT_EQ(ed.Editor()->textCursor().selectedText(), QString(2, QChar::ObjectReplacementCharacter));
    EXPECT_TRUE(hooks.Messages.isEmpty());

    // One: it replaces the text after the question; Cancel keeps everything.
    const QString file = dir.filePath(QStringLiteral("one.rtf"));
    RtfFilesWrite(file, "{\\rtf1\\ansi\\pard Dropped\\par}");
    hooks.Answer = QMessageBox::Cancel;
    drop({file});
    // The pictures dropped above modified the document, which is why the question comes up.
    EXPECT_EQ(hooks.Asked.size(), 1);
    EXPECT_TRUE(ed.Editor()->toPlainText().startsWith(QStringLiteral("Start")));
    hooks.Answer = QMessageBox::No;
    drop({file});
    // After No the unsaved pictures are given up and the text is wholly that of the file.
    EXPECT_EQ(ed.Editor()->toPlainText(), QStringLiteral("Dropped"));
    EXPECT_EQ(ed.FileName(), file);
}

TEST(RtfEditorFiles, BulletsHangAtTheIndentStep)
{
    const QByteArray source = "{\\rtf1\\ansi\\pard\\li360 One\\par\\pard Two\\par\\pard Three\\par}";
    TCustomRtfEditor ed;
    ed.LoadFromString(source);
    // The formats to compare with come from the editor's own save, so that whatever it writes by
    // default is the same on both sides.
    const std::vector<TParagraph> before = RtfFilesParas(ed.SaveToString());
    QTextCursor c = ed.Editor()->document()->find(QStringLiteral("One"));
    // The anchor stays at the start of "One" and the caret goes to the end of "Two", so two
    // paragraphs are selected and the third is outside.
    c.setPosition(ed.Editor()->document()->find(QStringLiteral("Two")).position(), QTextCursor::KeepAnchor);
    ed.Editor()->setTextCursor(c);
    EXPECT_FALSE(ed.actBullets->isChecked());
    ed.actBullets->trigger();
    EXPECT_TRUE(ed.actBullets->isChecked());
    // The bullet and the tab after it are ordinary characters in the text, not a list format.
    EXPECT_EQ(ed.Editor()->toPlainText(), QString::fromUtf8("\u2022\tOne\n\u2022\tTwo\nThree"));
    const std::vector<TParagraph> on = RtfFilesParas(ed.SaveToString());
    ASSERT_EQ(on.size(), 3u);
    // "One" was indented by 360 and gets one step more: 360 + 360 = 720. The first line hangs back
    // by 360, which puts the bullet at 360, where the text used to begin, and the tab stop at 720
    // brings the text level with the lines below it.
    EXPECT_EQ(on[0].Format.LeftIndent, 720);
    EXPECT_EQ(on[0].Format.FirstIndent, -360);
    ASSERT_EQ(on[0].Format.Tabs.size(), 1u);
    EXPECT_EQ(on[0].Format.Tabs[0].Position, 720);
    // "Two" had no indent, so its step starts from zero.
    EXPECT_EQ(on[1].Format.LeftIndent, 360);
    // The paragraph outside the selection must not change in any part of its format.
    EXPECT_EQ(on[2].Format, before[2].Format);
    ed.resize(600, 200);
    ed.show();
    EXPECT_TRUE(ed.grab().toImage().save(ScreenshotPath(QStringLiteral("rtf_editor_bullets.png"))));

    // Once more over the same paragraphs: off, and the paragraphs are as they were.
    ed.actBullets->trigger();
    EXPECT_EQ(ed.Editor()->toPlainText(), QStringLiteral("One\nTwo\nThree"));
    const std::vector<TParagraph> off = RtfFilesParas(ed.SaveToString());
    ASSERT_EQ(off.size(), 3u);
    // Turning bullets off has to take back the indent, the hanging first line and the tab stop
    // together, and "One" must return to its own 360 and not to zero.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(off[i].Format, before[i].Format);
    ed.Editor()->undo();
    EXPECT_TRUE(ed.Editor()->toPlainText().startsWith(QString::fromUtf8("\u2022\tOne")));
}

// Follows a bold word through cut and paste and checks at each stage which commands the selection
// allows.
TEST(RtfEditorFiles, ClipboardCommandsFollowTheSelection)
{
    TCustomRtfEditor ed;
    ed.LoadFromString("{\\rtf1\\ansi\\pard One {\\b two} three\\par}");
    int pasted = 0;
    ed.FOnAfterPaste = [&pasted] { ++pasted; };
    EXPECT_FALSE(ed.actCut->isEnabled());
    EXPECT_FALSE(ed.actCopy->isEnabled());
    ed.Editor()->setTextCursor(ed.Editor()->document()->find(QStringLiteral("two")));
    EXPECT_TRUE(ed.actCut->isEnabled());
    ed.actCut->trigger();
    // The spaces on both sides of the cut word stay, so two of them now stand together.
    EXPECT_EQ(ed.Editor()->toPlainText(), QStringLiteral("One  three"));
    // Cutting leaves no selection behind, so copying must be off again without any move of the
    // caret.
    EXPECT_FALSE(ed.actCopy->isEnabled());
    ed.Editor()->moveCursor(QTextCursor::End);
    ed.actPaste->trigger();
    EXPECT_EQ(pasted, 1);
    EXPECT_EQ(ed.Editor()->toPlainText(), QStringLiteral("One  threetwo"));
    const std::vector<TParagraph> paras = RtfFilesParas(ed.SaveToString());
    ASSERT_EQ(paras.size(), 1u);
    EXPECT_TRUE(paras[0].Items.back().Format.Bold); // the cut text came back bold
    ed.actSelectAll->trigger();
    EXPECT_EQ(ed.Editor()->textCursor().selectedText(), QStringLiteral("One  threetwo"));
}

// "Только для чтения" ticked in the open dialog opens the text for reading only; a new document
// is editable again.
TEST(RtfEditorFiles, OpenReadOnlyAsTheOpenDialogSays)
{
    QTemporaryDir dir;
    RtfFilesHooks hooks;
    const QString file = dir.filePath(QStringLiteral("read.rtf"));
    RtfFilesWrite(file, "{\\rtf1\\ansi\\pard Alpha\\par}");
    bool tick = false;
    // Replaces the handler set by the hooks, which would just give Name, with one that also looks
    // at the dialog's options and ticks the box.
    hooks.Prompts.Files = [&](const TRecordingPrompts::TPrompt &APrompt) {
        EXPECT_EQ(APrompt.Choice.Mode, TFileChoice::Open);
        EXPECT_TRUE(APrompt.Choice.Filter.startsWith(QStringLiteral("Документы RTF")));
        // The tick is written through this pointer. If the dialog has no such box, the failure is
        // recorded and the dialog counts as cancelled, so that null is not written through.
        if (APrompt.Choice.ReadOnly == nullptr) {
            ADD_FAILURE() << "no read-only box";
            return QStringList();
        }
        *APrompt.Choice.ReadOnly = tick;
        return QStringList{file};
    };
    TCustomRtfEditor ed;
    // The order matters: opening without the tick comes second and has to undo the read-only state
    // left by the first.
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly);
        tick = readOnly;
        ASSERT_TRUE(ed.Open());
        EXPECT_EQ(ed.Editor()->isReadOnly(), readOnly);
    }
    // The loop ended with an editable text, so it is made read-only again; otherwise the check
    // after NewDocument would prove nothing.
    tick = true;
    ASSERT_TRUE(ed.Open());
    ASSERT_TRUE(ed.NewDocument());
    EXPECT_FALSE(ed.Editor()->isReadOnly());
}

// What the editor shows is what it saves: text typed without a font of its own is written in the
// document's font and size, and reads back in them.
TEST(RtfEditorFiles, TypedTextIsWrittenInTheFontItIsShownIn)
{
    TCustomRtfEditor ed;
    QFont shown(QStringLiteral("DejaVu Serif"));
    shown.setPointSize(9);
    // The font is set on the document and not on the text, so the typed characters carry no font
    // property of their own and the save has to fill it in.
    ed.Editor()->document()->setDefaultFont(shown);
    ed.Editor()->textCursor().insertText(QStringLiteral("Typed"));
    const QByteArray rtf = ed.SaveToString();

    const TDocument doc = ReadRtf(rtf);
    const std::vector<TParagraph> paras = RtfFilesParas(rtf);
    ASSERT_FALSE(paras.empty());
    ASSERT_FALSE(paras.front().Items.empty());
    const TCharFormat &f = paras.front().Items.front().Format;
    // RTF counts font sizes in half-points, so 9 points are written as 18.
    EXPECT_EQ(f.Size, 18); // half-points
    QString name;
    // The format holds the font's number from the font table, which need not be its place in the
    // list, so the name is looked up by number.
    for (const TFont &font : doc.Fonts)
        if (font.Number == f.Font)
            name = font.Name;
    // QFontInfo gives the family really used for display. If the requested one is not installed,
    // that is a substitute, and the RTF must name what is shown.
    EXPECT_EQ(name, QFontInfo(shown).family());

    TCustomRtfEditor again;
    again.LoadFromString(rtf);
    // The first fragment of the first paragraph is the typed word, and its format holds what the
    // reader set from the RTF.
    const QTextCharFormat back = again.Editor()->document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(back.fontPointSize(), 9);
}
