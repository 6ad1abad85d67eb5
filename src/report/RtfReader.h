#pragma once
// Reads RTF into the rich-text model (RichText.h): the documents our report builders write and
// those of common word processors. Unknown control words are ignored, unknown and "\*"
// destinations skipped whole. Hostile input is refused with EQvError ("Ошибка чтения RTF: ...")
// or read as far as it makes sense; group depth is bounded and nothing is allocated by a count
// read from the text. A document cut short (groups left open) keeps what was read.
#include "report/RichText.h"

#include <QByteArray>

namespace rich {

// The largest RTF file read: a document of many pictures, each stored as hexadecimal text. Opened
// in the text editor, 132 MB of pictures take 2.2 s and 190 MB besides the program at rest.
constexpr qint64 RtfMaxFileBytes = 128 * 1024 * 1024;

// The deepest group nesting the reader accepts.
constexpr int RtfMaxGroupDepth = 1000;

// The most the read model may take in memory (its paragraphs, cells, text and pictures, counted as
// they are read): a document that would need more is refused while it is read, so that a refused
// one costs its own bytes and at most this. The largest the program writes, the zone report of a
// 5,000-room building (16 MB of RTF), takes some 45 MB; a file of tiny repeated pieces ("\par "
// over and over) would take 40 times its size.
constexpr qint64 RtfMaxModelBytes = 128 * 1024 * 1024;

// Tab stops a paragraph keeps, as a word processor does; further ones are ignored.
constexpr int RtfMaxTabStops = 64;

// The longest name of a font or a bookmark (a word processor's are under 64 characters).
constexpr qint64 RtfMaxNameChars = 1024;

// What a caller holds the text of a document to besides its memory (0: no bound), counted as it is
// read: paragraphs (every table cell's paragraph counts, and so does the empty one of a cell the
// row defines without text), the characters of one paragraph and of the whole document (a tab, a
// line break, a picture, an object, a field, a bookmark and a page break count as one besides
// their text), and the objects among them: pictures, embedded objects, fields, bookmarks and page
// breaks. CharsBefore: the characters of the text the document goes into (a report's), counted
// toward MaxChars before the first of its own.
struct TRtfTextLimits {
    qint64 MaxParagraphs = 0;
    qint64 MaxParagraphChars = 0;
    qint64 MaxChars = 0;
    qint64 MaxObjects = 0;
    qint64 CharsBefore = 0;
};

// Refuses with EQvError "Ошибка чтения RTF: <reason>" a document that is no RTF, nests deeper than
// RtfMaxGroupDepth, would take more than RtfMaxModelBytes or holds more than ALimits, as soon as it
// is read that far.
TDocument ReadRtf(const QByteArray &Rtf, const TRtfTextLimits &ALimits = {});
// Why plain text of one byte a character (a line feed, a carriage return or both end a paragraph)
// holds more than ALimits, in the reader's words; empty when it keeps to them.
QString PlainTextOverLimits(QByteArrayView AText, const TRtfTextLimits &ALimits);

} // namespace rich
