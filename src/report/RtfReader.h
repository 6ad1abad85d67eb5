#pragma once
// Reads RTF into the rich-text model (RichText.h): the documents our report builders write and
// those of common word processors. Unknown control words are ignored, unknown and "\*"
// destinations skipped whole. Hostile input is refused with EQvError ("Ошибка чтения RTF: ...")
// or read as far as it makes sense; group depth is bounded and nothing is allocated by a count
// read from the text. A document cut short (groups left open) keeps what was read.
#include "report/RichText.h"

#include <QByteArray>

namespace rich {

// The largest RTF file read: a document of many pictures, each stored as hexadecimal text.
constexpr qint64 RtfMaxFileBytes = 128 * 1024 * 1024;

// The deepest group nesting the reader accepts.
constexpr int RtfMaxGroupDepth = 1000;

TDocument ReadRtf(const QByteArray &Rtf);

} // namespace rich
