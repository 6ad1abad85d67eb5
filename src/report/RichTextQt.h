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

class QTextDocument;

namespace rich {

// Replaces the content of Target with the document.
void ToTextDocument(const TDocument &Doc, QTextDocument &Target);
// The document the QTextDocument holds now.
TDocument FromTextDocument(const QTextDocument &Source);

} // namespace rich
