// RTF as the report editor and the report assembly read it: the report texts stored in the
// assessment and the fragments put into the report. What is read writes back to RTF that reads
// to the same model, converts to WordprocessingML, and, when it keeps to what the editor shows,
// passes through the editor's document unchanged.
#include "FuzzCommon.h"

#include "report/RichTextDocx.h"
#include "report/RichTextQt.h"
#include "report/RtfReader.h"
#include "report/RtfWriter.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(true); // the editor's document lays out text
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QByteArray data(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    rich::TDocument doc;
    bool read = false;
    qvfuzz::Read([&] {
        doc = rich::ReadRtf(data);
        read = true;
    });
    if (!read)
        return 0;
    try {
        if (!(rich::ReadRtf(rich::WriteRtf(doc)) == doc))
            qvfuzz::Finding("written RTF reads differently", QString());
        rich::ToWordprocessingML(doc);
        bool shown = true;
        try {
            rich::ReadRtf(data, rich::EditorTextLimits);
        } catch (const EQvError &) {
            shown = false; // the editor refuses it
        }
        if (shown) {
            QTextDocument editor;
            rich::ToTextDocument(doc, editor);
            if (!(rich::FromTextDocument(editor) == doc))
                qvfuzz::Finding("editor document loses content", QString());
        }
    } catch (const std::exception &e) {
        // What the reader accepted must write and convert without complaint.
        qvfuzz::Finding("accepted document fails later", QString::fromUtf8(e.what()));
    }
    return 0;
}
