#pragma once
// The rich-text model (RichText.h) as WordprocessingML for the DOCX report: paragraphs and runs
// with their properties, tables with a grid, spans and vertical merges, complex fields (an
// equation stays an EQ field that Word draws), bookmarks, and pictures as media parts referred
// to by inline drawings. Metafiles go into their own media parts unchanged; an embedded object
// shows the picture of its result.
//
// The body uses the prefixes w, r, wp, a and pic; the document it is put into declares them
// (DocxNamespaces). Media part names, relationship ids and drawing ids come from the options, so
// that several fragments can go into one package.
#include "report/RichText.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace rich {

struct TDocxMedia {
    QString PartName;    // "word/media/rtf1.png"
    QString Target;      // relative to the document part: "media/rtf1.png"
    QString RelId;       // the relationship id the drawing refers to
    QString ContentType; // "image/png"
    QByteArray Data;
};

struct TDocxOptions {
    QString MediaPrefix = QStringLiteral("rtf"); // file names media/<prefix><n>.<ext>
    QString RelIdPrefix = QStringLiteral("rIdRtf");
    int FirstMedia = 1;     // n of the first picture
    int FirstDrawingId = 1; // wp:docPr ids
    int FirstBookmarkId = 1;
    // The body is given up once it passes this many bytes (TDocxFragment::TooLarge); 0: no limit.
    qint64 MaxBodyBytes = 0;
};

struct TDocxFragment {
    QByteArray Body;         // w:p and w:tbl elements; sections but the last end in a paragraph's w:sectPr
    QByteArray FinalSection; // the w:sectPr of the last section
    std::vector<TDocxMedia> Media;
    bool TooLarge = false; // past TDocxOptions::MaxBodyBytes: nothing else is given
};

TDocxFragment ToWordprocessingML(const TDocument &Doc, const TDocxOptions &Options = {});

// The namespace declarations (attributes) the body's prefixes need.
QByteArray DocxNamespaces();

} // namespace rich
