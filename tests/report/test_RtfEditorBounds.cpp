// The text editor refuses a text beyond what it shows, naming the file and the reason, and keeps
// what it holds; the report's text windows tell the user and keep the stored text. A document at
// the bounds opens and is laid out whole.
#include "common/RecordingPrompts.h"

#include "base/u_Errors.h"
#include "report/RichTextQt.h"
#include "report/ui/ReportRtfEditor.h"
#include "report/ui/RtfEditor.h"
#include "risk/uGReportSerializer.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

struct TMessages {
    QStringList Texts;
    TRecordingPrompts Prompts;
    TMessages()
    {
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                Texts << APrompt.Text;
        };
    }
};

void WriteFile(const QString &AName, const QByteArray &ABytes)
{
    QFile f(AName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(ABytes), ABytes.size());
}

const QString TooManyParagraphs =
    QStringLiteral("в документе больше допустимых 50000 абзацев (с абзацами ячеек таблиц)");
const QString TooLongParagraph = QStringLiteral("в документе есть абзац длиннее допустимых 16384 знаков");

} // namespace

TEST(RtfEditorBounds, AFileBeyondWhatTheEditorShowsIsRefusedByNameAndReason)
{
    TMessages said;
    QTemporaryDir dir;
    const struct {
        const char *Name;
        QByteArray Bytes;
        QString Reason;
    } files[] = {
        {"paragraphs.rtf", "{\\rtf1 " + QByteArray("\\par").repeated(3 << 18) + "}",
         QStringLiteral("ошибка чтения RTF: ") + TooManyParagraphs},
        {"one paragraph.rtf", "{\\rtf1 " + QByteArray("abcdefg ").repeated(20 << 17) + "}",
         QStringLiteral("ошибка чтения RTF: ") + TooLongParagraph},
        {"lines.txt", QByteArray("line\r\n").repeated(50'001), TooManyParagraphs},
        {"one line.txt", QByteArray(16'385, 'x'), TooLongParagraph},
    };
    TCustomRtfEditor ed;
    ed.LoadFromString("{\\rtf1\\ansi keep me\\par}");
    for (const auto &f : files) {
        const QString name = dir.filePath(QString::fromUtf8(f.Name));
        WriteFile(name, f.Bytes);
        said.Texts.clear();
        EXPECT_FALSE(ed.LoadFromFile(name)) << f.Name;
        EXPECT_EQ(said.Texts.join(QLatin1Char('|')).toStdString(),
                  QStringLiteral("Не удалось открыть файл \"%1\": %2")
                      .arg(QString::fromUtf8(f.Name), f.Reason)
                      .toStdString());
        EXPECT_EQ(ed.Editor()->toPlainText(), QStringLiteral("keep me")) << f.Name;
    }
    // A text given to the editor is refused with the reader's reason, the text kept.
    try {
        ed.LoadFromString(files[0].Bytes);
        ADD_FAILURE() << "shown";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ошибка чтения RTF: ") + TooManyParagraphs);
    }
    EXPECT_EQ(ed.Editor()->toPlainText(), QStringLiteral("keep me"));
}

TEST(RtfEditorBounds, ADocumentAtTheBoundsOpensAndIsLaidOutWhole)
{
    TMessages said;
    QTemporaryDir dir;
    // As many paragraphs as may be, with as many characters as may be between them.
    const QString name = dir.filePath(QStringLiteral("long.rtf"));
    WriteFile(name, "{\\rtf1 " + QByteArray("abcdefg abcdefg abc\\par ").repeated(49'999) + "x}");
    TCustomRtfEditor ed;
    ed.resize(900, 700);
    ed.show();
    ASSERT_TRUE(ed.LoadFromFile(name));
    EXPECT_TRUE(said.Texts.isEmpty()) << said.Texts.join(QLatin1Char('\n')).toStdString();
    QTextDocument *doc = ed.Editor()->document();
    EXPECT_EQ(doc->blockCount(), 50'000);
    const QRectF last = doc->documentLayout()->blockBoundingRect(doc->lastBlock());
    EXPECT_GT(last.top(), 49'000 * 10.0);
    EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("x"));
    // The bar is there from the start, so that the text is not laid out again when it comes.
    EXPECT_EQ(ed.Editor()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST(RtfEditorBounds, TheReportWindowsKeepATextTheEditorDoesNotOpen)
{
    TMessages said;
    const QByteArray tooLong = "{\\rtf1 " + QByteArray(16'385, 'x') + "}";
    QByteArray out = "old";
    EXPECT_FALSE(TfrmReportRtfEditor::Edit(tooLong, out, QStringLiteral("Описание объекта"), 0));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(said.Texts, QStringList{QStringLiteral("Текст «Описание объекта» не открыт в редакторе: ошибка "
                                                     "чтения RTF: ") +
                                      TooLongParagraph + QStringLiteral(".")});

    // In the list the item is shown empty and read-only and keeps its text whatever is done.
    said.Texts.clear();
    const QList<QByteArray> values = {"{\\rtf1 first\\par}", tooLong, "{\\rtf1 third\\par}"};
    TReportRtfEditorList list(nullptr, QStringLiteral("Разделы"),
                              {QStringLiteral("Первый"), QStringLiteral("Второй"), QStringLiteral("Третий")},
                              values, {});
    list.lbList->setCurrentRow(1);
    EXPECT_EQ(said.Texts,
              QStringList{QStringLiteral("Текст «Второй» не открыт в редакторе: ошибка чтения RTF: ") +
                          TooLongParagraph + QStringLiteral(".")});
    EXPECT_TRUE(list.frEditor->Editor()->isReadOnly());
    EXPECT_TRUE(list.frEditor->Editor()->toPlainText().isEmpty());
    list.lbList->setCurrentRow(2);
    EXPECT_FALSE(list.frEditor->Editor()->isReadOnly());
    list.frEditor->Editor()->selectAll();
    list.frEditor->Editor()->insertPlainText(QStringLiteral("changed"));
    list.SelectItem(-1);
    const QList<QByteArray> kept = list.Values();
    ASSERT_EQ(kept.size(), 3);
    EXPECT_TRUE(kept[0].contains("first"));
    EXPECT_EQ(kept[1], tooLong);
    EXPECT_TRUE(kept[2].contains("changed"));
}

TEST(RtfEditorBounds, WhatTheEditorWouldNotOpenAgainIsNeitherSavedNorKept)
{
    TMessages said;
    QTemporaryDir dir;
    const QString tooLong(16'385, QLatin1Char('x'));
    const QString refused = QStringLiteral("в документе есть абзац длиннее допустимых 16384 знаков");

    // A file.
    TCustomRtfEditor ed;
    ed.Editor()->setPlainText(tooLong);
    const QString name = dir.filePath(QStringLiteral("long.rtf"));
    EXPECT_FALSE(ed.SaveToFile(name));
    EXPECT_EQ(said.Texts, QStringList{QStringLiteral("Файл \"long.rtf\" не сохранён: ") + refused});
    EXPECT_FALSE(QFile::exists(name));
    ed.Editor()->setPlainText(tooLong.left(16'384));
    EXPECT_TRUE(ed.SaveToFile(name));
    EXPECT_TRUE(ed.LoadFromFile(name));

    // The single text: OK stays in the window until the text is short enough.
    said.Texts.clear();
    TfrmReportRtfEditor single;
    single.setWindowTitle(QStringLiteral("Цели"));
    single.frEditor->Editor()->setPlainText(tooLong);
    single.accept();
    EXPECT_NE(single.result(), QDialog::Accepted);
    EXPECT_EQ(said.Texts, QStringList{QStringLiteral("Текст «Цели» не сохранён: ") + refused +
                                      QStringLiteral(". Сократите его или уменьшите рисунки.")});
    single.frEditor->Editor()->setPlainText(tooLong.left(100));
    single.accept();
    EXPECT_EQ(single.result(), QDialog::Accepted);

    // The list: the item stays selected, and OK stays in the window.
    said.Texts.clear();
    TReportRtfEditorList list(nullptr, QStringLiteral("Разделы"),
                              {QStringLiteral("Первый"), QStringLiteral("Второй")}, {}, {});
    list.frEditor->Editor()->setPlainText(tooLong);
    list.lbList->setCurrentRow(1);
    EXPECT_EQ(list.lbList->currentRow(), 0);
    EXPECT_EQ(list.frEditor->Editor()->toPlainText(), tooLong);
    list.accept();
    EXPECT_NE(list.result(), QDialog::Accepted);
    const QString message = QStringLiteral("Текст «Первый» не сохранён: ") + refused +
                            QStringLiteral(". Сократите его или уменьшите рисунки.");
    EXPECT_EQ(said.Texts, (QStringList{message, message}));
    list.frEditor->Editor()->setPlainText(QStringLiteral("short"));
    list.lbList->setCurrentRow(1);
    EXPECT_EQ(list.lbList->currentRow(), 1);
    list.SelectItem(-1);
    EXPECT_TRUE(list.Values().value(0).contains("short"));
}

TEST(RtfEditorBounds, AnAssessmentTextOverItsBoundIsNotKept)
{
    // A picture of noise, 37 MB of PNG: its RTF (hexadecimal) is past what the assessment keeps of
    // a text and within what the editor opens.
    QImage noise(4'000, 3'100, QImage::Format_RGB888);
    auto *random = QRandomGenerator::global();
    for (int y = 0; y < noise.height(); ++y)
        random->fillRange(reinterpret_cast<quint32 *>(noise.scanLine(y)), noise.bytesPerLine() / 4);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&buffer, "PNG", 0));
    noise = QImage();
    const QByteArray rtf = "{\\rtf1\\ansi {\\pict\\pngblip\\picw4000\\pich3100 " + png.toHex() + "}\\par}";
    png.clear();
    ASSERT_GT(rtf.size(), TGReportSerializer::MaxRichTextBytes);
    ASSERT_LT(rtf.size(), rich::RtfMaxFileBytes);

    TMessages said;
    TfrmReportRtfEditor single;
    single.setWindowTitle(QStringLiteral("Описание"));
    single.frEditor->LoadFromString(rtf);
    const qint64 saved = single.frEditor->SaveToString(true).size();
    single.accept();
    EXPECT_NE(single.result(), QDialog::Accepted);
    constexpr qint64 MiB = 1024 * 1024;
    EXPECT_EQ(said.Texts,
              QStringList{QStringLiteral("Текст «Описание» не сохранён: текст размером %1 МБ больше "
                                         "допустимых 64 МБ. Сократите его или уменьшите рисунки.")
                              .arg((saved + MiB - 1) / MiB)});
}

namespace {

// The numbers of a refusal for passing the bound together: the total it would make, the bound and
// the room left ("67 108 884" read as 67108884); -1 for one not found.
struct TTotalRefusal {
    qint64 Total = -1, Bound = -1, Room = -1;
};
TTotalRefusal ReadTotalRefusal(const QString &AText, const QString &AWhat)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^Текст «(.*)» не сохранён: тексты разделов вместе заняли бы ([0-9\\x{00A0}]+) байт[а]?, "
        "больше допустимых ([0-9\\x{00A0}]+) байт[а]? \\(64 МБ\\); этому тексту остаётся "
        "([0-9\\x{00A0}]+) байт[а]?\\. Сократите его или уменьшите рисунки\\.$"));
    const QRegularExpressionMatch m = pattern.match(AText);
    TTotalRefusal r;
    if (!m.hasMatch() || m.captured(1) != AWhat)
        return r;
    const auto number = [](QString ADigits) { return ADigits.remove(QChar(0x00A0)).toLongLong(); };
    r.Total = number(m.captured(2));
    r.Bound = number(m.captured(3));
    r.Room = number(m.captured(4));
    return r;
}

} // namespace

// The assessment file holds its texts within one bound all together: an editor of one text is given
// what the others take and refuses, where the text is typed (OK, or moving to another item of the
// list), a text that would make them pass the bound, saying the total, the bound and the room
// left; the typed text stays for the user to shorten, and one that fits is taken. A text is counted
// as the file holds it (a letter of the code page in two bytes).
TEST(RtfEditorBounds, ATextThatWouldMakeTheTextsTogetherPassTheBoundIsRefusedWhereItIsTyped)
{
    constexpr qint64 Bound = TGReportSerializer::MaxRichTextBytes;
    TMessages said;
    TfrmReportRtfEditor single;
    single.setWindowTitle(QStringLiteral("Цели"));
    single.frEditor->Editor()->setPlainText(QStringLiteral("abc"));
    const qint64 typed = single.frEditor->SaveToString(true).size();
    ASSERT_GT(typed, 313) << "the text the fault was seen with";
    single.OtherTextBytes = Bound - 313;
    single.accept();
    EXPECT_NE(single.result(), QDialog::Accepted);
    ASSERT_EQ(said.Texts.size(), 1);
    const TTotalRefusal refused = ReadTotalRefusal(said.Texts[0], QStringLiteral("Цели"));
    EXPECT_EQ(refused.Total, Bound - 313 + typed) << said.Texts[0].toStdString();
    EXPECT_EQ(refused.Bound, Bound);
    EXPECT_EQ(refused.Room, 313);
    EXPECT_EQ(single.frEditor->Editor()->toPlainText(), QStringLiteral("abc"));
    // Exactly the room left: taken.
    single.OtherTextBytes = Bound - typed;
    single.accept();
    EXPECT_EQ(single.result(), QDialog::Accepted);

    // The list: the other items count as the file will hold them; the third, never shown, as
    // stored, its code-page letters in two bytes each.
    said.Texts.clear();
    const QByteArray third = "{\\rtf1\\ansi " + QByteArray(100, '\xc6') + "\\par}";
    const qint64 thirdBytes = third.size() + 100;
    TReportRtfEditorList list(nullptr, QStringLiteral("Разделы"),
                              {QStringLiteral("Первый"), QStringLiteral("Второй"), QStringLiteral("Третий")},
                              {QByteArray(), QByteArray(), third}, {});
    list.OtherTextBytes = Bound - thirdBytes - typed + 1;
    list.lbList->setCurrentRow(1);
    ASSERT_EQ(list.lbList->currentRow(), 1);
    list.frEditor->Editor()->setPlainText(QStringLiteral("abc"));
    list.lbList->setCurrentRow(0);
    EXPECT_EQ(list.lbList->currentRow(), 1);
    list.accept();
    EXPECT_NE(list.result(), QDialog::Accepted);
    ASSERT_EQ(said.Texts.size(), 2);
    for (const QString &text : said.Texts) {
        const TTotalRefusal r = ReadTotalRefusal(text, QStringLiteral("Второй"));
        EXPECT_EQ(r.Total, Bound + 1) << text.toStdString();
        EXPECT_EQ(r.Room, typed - 1);
    }
    EXPECT_EQ(list.frEditor->Editor()->toPlainText(), QStringLiteral("abc"));
    // One byte more room, and it fits.
    list.OtherTextBytes -= 1;
    list.accept();
    EXPECT_EQ(list.result(), QDialog::Accepted);
    list.SelectItem(-1);
    EXPECT_TRUE(list.Values().value(0).isEmpty());
    EXPECT_EQ(list.Values().value(2), third);
    EXPECT_EQ(list.Values().value(1).size(), typed);
}
