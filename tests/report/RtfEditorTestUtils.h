#pragma once
// What the report text editor's tests read back from a written text and how they select in it.
#include "report/RtfReader.h"
#include "report/ui/RtfEditor.h"

#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace RtfEditorTest {

// The format of the first text item holding AWord; the whole document in ADoc when asked.
inline rich::TCharFormat CharFormatOf(const QByteArray &Rtf, const QString &AWord,
                                      rich::TDocument *ADoc = nullptr)
{
    const rich::TDocument doc = rich::ReadRtf(Rtf);
    if (ADoc)
        *ADoc = doc;
    for (const rich::TSection &s : doc.Sections)
        for (const rich::TBlock &b : s.Blocks)
            for (const rich::TParagraph &p : b.Para)
                for (const rich::TInline &i : p.Items)
                    if (i.Kind == rich::TInlineKind::Text && i.Text.contains(AWord))
                        return i.Format;
    ADD_FAILURE() << "no text " << AWord.toStdString();
    return {};
}

// The first occurrence of AWord selected in the editor.
inline void SelectWord(TCustomRtfEditor &E, const QString &AWord)
{
    E.Editor()->setTextCursor(E.Editor()->document()->find(AWord));
}

} // namespace RtfEditorTest
