#pragma once
// Model comparison for the rich-text tests: where two documents first differ, in words, so that
// a failing round trip says which block broke instead of dumping bytes.
#include "report/RichText.h"
#include "report/RichTextDocx.h"
#include "report/RtfReader.h"
#include "report/RtfWriter.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace richfix {

// A whole document part holding the fragment (its final section included).
inline QByteArray DocxDocumentXml(const rich::TDocxFragment &Fragment)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document " +
           rich::DocxNamespaces() + "><w:body>" + Fragment.Body + Fragment.FinalSection +
           "</w:body></w:document>";
}

inline QString BlockText(const rich::TBlock &B)
{
    if (B.Kind == rich::TBlock::Paragraph && !B.Para.empty())
        return QStringLiteral("paragraph \"") + rich::PlainText(B.Para.front().Items) + QLatin1Char('"');
    return QStringLiteral("table");
}

// Empty when equal; otherwise the first place the two differ.
inline QString FirstDifference(const rich::TDocument &A, const rich::TDocument &B)
{
    if (A == B)
        return QString();
    if (!(A.Fonts == B.Fonts))
        return QStringLiteral("font table");
    if (!(A.Colors == B.Colors))
        return QStringLiteral("colour table");
    if (!(A.Page == B.Page) || A.CodePage != B.CodePage || A.DefaultFont != B.DefaultFont)
        return QStringLiteral("document settings");
    if (A.Sections.size() != B.Sections.size())
        return QStringLiteral("section count %1 / %2").arg(A.Sections.size()).arg(B.Sections.size());
    for (size_t s = 0; s < A.Sections.size(); ++s) {
        const auto &a = A.Sections[s];
        const auto &b = B.Sections[s];
        if (!(a.Page == b.Page))
            return QStringLiteral("page of section %1").arg(s);
        if (a.Blocks.size() != b.Blocks.size())
            return QStringLiteral("block count of section %1: %2 / %3")
                .arg(s)
                .arg(a.Blocks.size())
                .arg(b.Blocks.size());
        for (size_t k = 0; k < a.Blocks.size(); ++k)
            if (!(a.Blocks[k] == b.Blocks[k]))
                return QStringLiteral("section %1 block %2: %3 / %4")
                    .arg(s)
                    .arg(k)
                    .arg(BlockText(a.Blocks[k]), BlockText(b.Blocks[k]));
    }
    return QStringLiteral("?");
}

// Model -> RTF -> model gives the same model.
inline void ExpectRtfRoundTrip(const rich::TDocument &Doc)
{
    const QByteArray rtf = rich::WriteRtf(Doc);
    rich::TDocument again;
    try {
        again = rich::ReadRtf(rtf);
    } catch (const std::exception &e) {
        ADD_FAILURE() << "written RTF does not read back: " << e.what() << "\n"
                      << rtf.left(2000).toStdString();
        return;
    }
    EXPECT_EQ(FirstDifference(Doc, again).toStdString(), "") << rtf.left(4000).toStdString();
}

inline QByteArray SampleRtf(const QString &Path)
{
    QFile file(Path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Path.toStdString();
    return file.readAll();
}

} // namespace richfix
