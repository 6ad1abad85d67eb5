#pragma once
// The text editor's texts and files: what it shows of a text it is given or a file it opens, held to
// what it can show (EditorTextLimits, report/RichTextQt.h). The file commands themselves are
// TCustomRtfEditor's (RtfEditor.h).
#include "report/RichText.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The name of a document without a file.
QString RtfEditorUntitled();

// What the editor shows of a text: the document of an RTF text (one that starts with "{\rtf"),
// else the text itself in code page 1251, lines as paragraphs. Raises EQvError, in Russian, for an
// RTF the reader refuses and for a text beyond EditorTextLimits, as soon as it is read that far.
struct TRtfEditorContent {
    std::optional<rich::TDocument> Document;
    QString Plain;
};
TRtfEditorContent ReadRtfEditorContent(const QByteArray &AText);

// A reason from the reader as it goes on after a colon: "Ошибка чтения RTF: ..." reads on as
// "ошибка чтения RTF: ...", "В документе ..." as "в документе ...", without a closing full stop.
QString RtfEditorReason(const QString &AMessage);

// Why the editor would not open an RTF it wrote again (longer than a file it reads, or beyond
// EditorTextLimits), in the words of RtfEditorReason; empty when it would. What the editor saves
// and the report keeps is held to it.
QString RtfEditorOverLimits(const QByteArray &ARtf);
