#pragma once
// The rich-text model (RichText.h) in a QTextDocument for the editor, and back. What Qt shows is
// mapped to its own formats: paragraphs, runs, tabs, simple fields (their result as text), PNG
// and JPEG pictures, tables with spans. What it cannot show is kept beside it and written back
// unchanged: equation and multi-paragraph fields, metafiles, embedded objects, bookmarks and page
// breaks travel as object characters carrying their RTF; exact fonts and colour numbers, tab
// leaders, underline kinds Qt lacks, the cell definitions of merged tables and the document's
// sections and tables as user properties. Loading, editing elsewhere and saving thus loses
// nothing of what was not edited.
#include "report/RichText.h"
#include "report/RtfReader.h"

#include <QString>

class QTextCharFormat;
class QTextDocument;

namespace rich {

// The underline kind of a character format: the kept kind while Qt shows its nearest line, else
// Qt's own line. Setting shows the nearest line and keeps the kind (words, double and thick lines
// are shown as a single line and written back as they are).
TUnderline UnderlineOf(const QTextCharFormat &F);
void SetUnderline(QTextCharFormat &F, TUnderline U);

// Protected, disabled and hidden text: kept on the characters and written back; Qt shows such
// text as any other.
enum class TTextFlag { Protected, Disabled, Hidden };
bool TextFlag(const QTextCharFormat &F, TTextFlag AFlag);
void SetTextFlag(QTextCharFormat &F, TTextFlag AFlag, bool AOn);

// What a document shown in the editor may hold: the editor refuses one beyond it. Measured on the
// editor shown with Qt 6.4 (an optimised build, the whole document laid out): a paragraph takes some
// 0.7 KB and 15 us, text some 8 bytes and 0.5 us a character, an object about 1.3 KB besides the
// boxes drawn, while one paragraph takes time faster than its length (16,000 characters without a
// blank 0.15 s, a million 165 s). At the bounds: 50,000 paragraphs of a million characters open
// and lay out in 0.7 s and 50 MB, a million characters in paragraphs of 16,384 without a blank in
// 0.45 s and 8 MB, 20,000 objects in 0.65 s and 110 MB. A report section holds a few thousand
// characters.
constexpr TRtfTextLimits EditorTextLimits{
    .MaxParagraphs = 50'000, .MaxParagraphChars = 16'384, .MaxChars = 1'000'000, .MaxObjects = 20'000};

// The pixels a document's pictures may take once decoded, all together: as much as the largest
// picture the program reads. A picture beyond it is shown as a box of its size, and kept.
constexpr qint64 MaxDocumentPicturePixels = 32 * 1024 * 1024;
// Replaces the content of Target with the document. Answers how many pictures are shown as boxes
// because they would take more pixels than the budget above still holds.
int ToTextDocument(const TDocument &Doc, QTextDocument &Target);
// What the user is told when pictures are shown as boxes; empty when none are.
QString WithheldPicturesText(int ACount);
// The document the QTextDocument holds now.
TDocument FromTextDocument(const QTextDocument &Source);

} // namespace rich
