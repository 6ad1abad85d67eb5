#pragma once
// Writes the rich-text model (RichText.h) as RTF in the form of our report builders: the header
// declares the document's code page (1251 for ours), text in that code page goes out as "\'xx",
// every other character as "\uN?". Reading the result gives back the same model.
#include "report/RichText.h"

#include <QByteArray>

namespace rich {

QByteArray WriteRtf(const TDocument &Doc);

} // namespace rich
