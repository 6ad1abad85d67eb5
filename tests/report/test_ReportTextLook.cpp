// The report's text editors show new text as they save it: Times New Roman 12, justified, one and a
// half lines. Read from what the user types into an empty section and from the RTF it gives back.
#include "common/RecordingPrompts.h"
#include "report/RtfReader.h"
#include "report/ui/ReportRtfEditor.h"
#include "report/ui/RtfEditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <gtest/gtest.h>

using namespace rich;

namespace {

struct TLook {
    QString Family;
    double Points = 0;
    TAlign Align = TAlign::Left;
    int LineHeight = 100; // percent of single spacing
    bool operator==(const TLook &) const = default;
};

std::ostream &operator<<(std::ostream &AOut, const TLook &ALook)
{
    return AOut << ALook.Family.toStdString() << " " << ALook.Points << " pt, align " << int(ALook.Align)
                << ", line " << ALook.LineHeight << "%";
}

const TLook ReportLook{QStringLiteral("Times New Roman"), 12, TAlign::Justify, 150};

TAlign AlignOf(Qt::Alignment AAlign)
{
    if (AAlign & Qt::AlignJustify)
        return TAlign::Justify;
    if (AAlign & Qt::AlignHCenter)
        return TAlign::Center;
    if (AAlign & Qt::AlignRight)
        return TAlign::Right;
    return TAlign::Left;
}

// How the editor shows the character before the caret and its paragraph: the format's own values,
// else the document's defaults that the text is drawn with.
TLook ShownLook(const TCustomRtfEditor &AEditor)
{
    const QTextDocument &doc = *AEditor.Editor()->document();
    const QTextCursor at = AEditor.Editor()->textCursor();
    const QTextCharFormat chars = at.charFormat();
    const QTextBlockFormat block = at.blockFormat();
    TLook look;
    const QStringList families = chars.fontFamilies().toStringList();
    look.Family = families.isEmpty() ? doc.defaultFont().family() : families.front();
    look.Points = chars.fontPointSize() > 0 ? chars.fontPointSize() : doc.defaultFont().pointSizeF();
    const Qt::Alignment align = block.hasProperty(QTextFormat::BlockAlignment)
                                    ? block.alignment()
                                    : doc.defaultTextOption().alignment();
    look.Align = AlignOf(align);
    if (block.lineHeightType() == QTextBlockFormat::ProportionalHeight)
        look.LineHeight = int(block.lineHeight());
    return look;
}

// The look of the first text run of the saved RTF and of its paragraph.
TLook SavedLook(const QByteArray &ARtf)
{
    const TDocument doc = ReadRtf(ARtf);
    for (const TSection &section : doc.Sections)
        for (const TBlock &block : section.Blocks)
            for (const TParagraph &para : block.Para)
                for (const TInline &item : para.Items) {
                    if (item.Kind != TInlineKind::Text || item.Text.trimmed().isEmpty())
                        continue;
                    TLook look;
                    const TFont *font = doc.FontByNumber(item.Format.Font);
                    look.Family = font ? font->Name : QString();
                    look.Points = item.Format.Size / 2.0;
                    look.Align = para.Format.Align;
                    look.LineHeight = para.Format.LineMultiple && para.Format.LineSpacing > 0
                                          ? para.Format.LineSpacing * 100 / 240
                                          : 100;
                    return look;
                }
    return {};
}

// Types AText (Latin letters: the test keyboard has no others) where the caret is.
void TypeText(TCustomRtfEditor &AEditor, const QString &AText)
{
    AEditor.Editor()->setFocus();
    QTest::keyClicks(AEditor.Editor(), AText);
}

} // namespace

TEST(ReportTextLook, NewTextIsShownAsItIsSaved)
{
    struct TCase {
        const char *Name;
        QByteArray Loaded; // the section's text when the window opens
        // What the user does before typing.
        std::function<void(TCustomRtfEditor &)> Before;
    } const cases[] = {
        {"empty section", QByteArray(), nullptr},
        {"section of blanks", QByteArray("   "), nullptr},
        {"empty RTF document", QByteArray("{\\rtf1\\ansi\\pard\\par}"), nullptr},
        {"new document after a text",
         QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\f0\\fs40 old\\par}"),
         [](TCustomRtfEditor &AEditor) { AEditor.actNew->trigger(); }},
    };
    TRecordingPrompts prompts;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TLook shownTyped, shownAfterPaste;
        prompts.OnRun<TfrmReportRtfEditor>([&](TfrmReportRtfEditor &AWindow) {
            TCustomRtfEditor &editor = *AWindow.frEditor;
            if (c.Before)
                c.Before(editor);
            editor.Editor()->selectAll();
            TypeText(editor, QStringLiteral("Opisanie"));
            shownTyped = ShownLook(editor);
            QTest::keyClick(editor.Editor(), Qt::Key_Return);
            TypeText(editor, QStringLiteral("vtoroj abzac"));
            EXPECT_EQ(ShownLook(editor), shownTyped) << "the next paragraph";
            // A paste gives the whole text the report's look: nothing shown may change by it.
            auto *mime = new QMimeData;
            mime->setText(QStringLiteral(" и вставка"));
            QApplication::clipboard()->setMimeData(mime);
            editor.Editor()->paste();
            shownAfterPaste = ShownLook(editor);
            return int(QDialog::Accepted);
        });
        QByteArray saved;
        ASSERT_TRUE(TfrmReportRtfEditor::Edit(c.Loaded, saved, QStringLiteral("Раздел"), 0));
        EXPECT_EQ(shownTyped, ReportLook);
        EXPECT_EQ(shownAfterPaste, ReportLook);
        EXPECT_EQ(SavedLook(saved), ReportLook) << saved.toStdString();
    }
}

TEST(ReportTextLook, AnEmptyItemOfTheSectionListShowsTheReportLook)
{
    const QStringList labels{QStringLiteral("1. Общие"), QStringLiteral("2. Здание")};
    QList<QByteArray> values{"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\f0\\fs40 A\\par}"};
    TRecordingPrompts prompts;
    TLook shown;
    prompts.OnRun<TReportRtfEditorList>([&](TReportRtfEditorList &AWindow) {
        AWindow.lbList->setCurrentRow(1);
        TypeText(*AWindow.frEditor, QStringLiteral("Zdanie"));
        shown = ShownLook(*AWindow.frEditor);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(TReportRtfEditorList::Edit(nullptr, QStringLiteral("Отчёт"), labels, values, {}, 0));
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(shown, ReportLook);
    EXPECT_EQ(SavedLook(values[1]), ReportLook) << values[1].toStdString();
    // The first item keeps the look it was loaded with.
    EXPECT_EQ(SavedLook(values[0]).Family, QStringLiteral("Arial"));
    EXPECT_EQ(SavedLook(values[0]).Points, 20);
}
