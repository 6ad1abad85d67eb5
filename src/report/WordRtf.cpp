// The selection and the edits made at it: placeholders found and replaced, files, pictures and RTF
// fragments put in their place, blocks and paragraphs removed, keys, formatting of the selection,
// typing and the table of contents.
#include "report/WordRtf.h"
#include "report/WordRtfImpl.h"

#include "base/FileUtils.h"
#include "base/UtoRTF.h"
#include "base/u_Errors.h"
#include "plan/u_BackImageList.h"
#include "report/RichTextDocx.h"
#include "report/RtfReader.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace wordml;

namespace wordml {

const char *const RunPropsOrder[] = {"w:rStyle",
                                     "w:rFonts",
                                     "w:b",
                                     "w:bCs",
                                     "w:i",
                                     "w:iCs",
                                     "w:caps",
                                     "w:smallCaps",
                                     "w:strike",
                                     "w:dstrike",
                                     "w:outline",
                                     "w:shadow",
                                     "w:emboss",
                                     "w:imprint",
                                     "w:noProof",
                                     "w:snapToGrid",
                                     "w:vanish",
                                     "w:webHidden",
                                     "w:color",
                                     "w:spacing",
                                     "w:w",
                                     "w:kern",
                                     "w:position",
                                     "w:sz",
                                     "w:szCs",
                                     "w:highlight",
                                     "w:u",
                                     "w:effect",
                                     "w:bdr",
                                     "w:shd",
                                     "w:fitText",
                                     "w:vertAlign",
                                     "w:rtl",
                                     "w:cs",
                                     "w:em",
                                     "w:lang",
                                     "w:eastAsianLayout",
                                     "w:specVanish",
                                     "w:oMath",
                                     nullptr};
const char *const ParaPropsOrder[] = {"w:pStyle",
                                      "w:keepNext",
                                      "w:keepLines",
                                      "w:pageBreakBefore",
                                      "w:framePr",
                                      "w:widowControl",
                                      "w:numPr",
                                      "w:suppressLineNumbers",
                                      "w:pBdr",
                                      "w:shd",
                                      "w:tabs",
                                      "w:suppressAutoHyphens",
                                      "w:kinsoku",
                                      "w:wordWrap",
                                      "w:overflowPunct",
                                      "w:topLinePunct",
                                      "w:autoSpaceDE",
                                      "w:autoSpaceDN",
                                      "w:bidi",
                                      "w:adjustRightInd",
                                      "w:snapToGrid",
                                      "w:spacing",
                                      "w:ind",
                                      "w:contextualSpacing",
                                      "w:mirrorIndents",
                                      "w:suppressOverlap",
                                      "w:jc",
                                      "w:textDirection",
                                      "w:textAlignment",
                                      "w:textboxTightWrap",
                                      "w:outlineLvl",
                                      "w:divId",
                                      "w:cnfStyle",
                                      "w:rPr",
                                      "w:sectPr",
                                      "w:pPrChange",
                                      nullptr};

int PropRank(const char *const *Order, const char *Name)
{
    for (int i = 0; Order[i]; ++i)
        if (std::strcmp(Order[i], Name) == 0)
            return i;
    return 1000;
}

// The child of that name, made at its place in the schema order when missing.
pugi::xml_node OrderedChild(pugi::xml_node Parent, const char *Name, const char *const *Order)
{
    if (pugi::xml_node c = Parent.child(Name))
        return c;
    const int rank = PropRank(Order, Name);
    for (pugi::xml_node c = Parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && PropRank(Order, c.name()) > rank)
            return Parent.insert_child_before(Name, c);
    return Parent.append_child(Name);
}

// The properties element that opens a run, paragraph or cell (w:rPr, w:pPr, w:tcPr).
pugi::xml_node LeadingProps(pugi::xml_node Node, const char *Name)
{
    if (pugi::xml_node c = Node.child(Name))
        return c;
    return Node.prepend_child(Name);
}

// The properties of a paragraph's mark.
pugi::xml_node MarkProps(pugi::xml_node Para)
{
    return OrderedChild(LeadingProps(Para, "w:pPr"), "w:rPr", ParaPropsOrder);
}

} // namespace wordml

void TWordReport::SetSelection(int AStart, int AEnd)
{
    FSelStart = std::clamp(AStart, 0, int(FText.size()));
    FSelEnd = std::clamp(AEnd, FSelStart, int(FText.size()));
}

namespace {

// The last AChar at or before AFrom (0 <= AFrom < size), -1 when there is none. Placeholders are
// searched backwards over the whole story many times in a report; eight characters are compared
// at a time.
qsizetype LastIndexOfChar(QStringView AText, char16_t AChar, qsizetype AFrom)
{
    const char16_t *data = AText.utf16();
    qsizetype i = std::min(AFrom, AText.size() - 1);
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(short(AChar));
    for (; i >= 7; i -= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i - 7));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted)));
        if (mask != 0)
            return i - 7 + (31 - __builtin_clz(mask)) / 2;
    }
#endif
    for (; i >= 0; --i)
        if (data[i] == AChar)
            return i;
    return -1;
}

} // namespace

int TWordReport::Find(const QString &Pattern, int From, bool IsForward) const
{
    const int last = From - int(Pattern.size());
    if (Pattern.isEmpty() || (!IsForward && last < 0))
        return -1;
    // Placeholders start with a character that has no case ("{"): jump from one of those to the
    // next with the fast exact search and compare there, instead of folding the whole story.
    const QChar head = Pattern.front();
    if (head.toLower() != head || head.toUpper() != head || head.toCaseFolded() != head)
        return IsForward ? int(FText.indexOf(Pattern, From, Qt::CaseInsensitive))
                         : int(FText.lastIndexOf(Pattern, last, Qt::CaseInsensitive));
    const QStringView text(FText);
    const char16_t mark = head.unicode();
    for (qsizetype at = IsForward ? FText.indexOf(head, From) : LastIndexOfChar(text, mark, last); at >= 0;
         at = IsForward ? FText.indexOf(head, at + 1) : (at > 0 ? LastIndexOfChar(text, mark, at - 1) : -1)) {
        if (at + Pattern.size() > FText.size()) {
            if (IsForward)
                return -1;
            continue;
        }
        if (text.mid(at, Pattern.size()).compare(Pattern, Qt::CaseInsensitive) == 0)
            return int(at);
    }
    return -1;
}

bool TWordReport::Locate(const QString &Pattern, bool IsForward)
{
    if (Pattern.isEmpty())
        throw EQvError(QStringLiteral("Пустой образец поиска в отчете"));
    if (!FLoaded)
        return false;
    int at = Find(Pattern, IsForward ? FSelEnd : FSelStart, IsForward);
    if (at < 0)
        at = Find(Pattern, IsForward ? 0 : int(FText.size()), IsForward);
    if (at < 0)
        return false;
    SetSelection(at, at + int(Pattern.size()));
    return true;
}

void TWordReport::DeleteRange(int AStart, int AEnd)
{
    AStart = std::clamp(AStart, 0, int(FText.size()));
    AEnd = std::clamp(AEnd, AStart, int(FText.size()));
    if (AStart == AEnd)
        return;
    // Text first, from the back so that offsets stay valid; paragraph marks are joined after.
    // Deleting takes away more than it adds, but for a mark a shortened text may need.
    std::vector<pugi::xml_node> marks;
    TXmlSize grown;
    for (int i = AEnd - 1; i >= AStart; --i) {
        const TStoryPos &p = D->Story[size_t(i)];
        switch (p.Kind) {
        case TPosKind::Char: {
            int first = i;
            while (first > AStart && D->Story[size_t(first - 1)].Kind == TPosKind::Char &&
                   D->Story[size_t(first - 1)].Node == p.Node)
                --first;
            QString text = NodeText(p.Node);
            text.remove(D->Story[size_t(first)].Offset, p.Offset - D->Story[size_t(first)].Offset + 1);
            if (!p.Node.attribute("xml:space"))
                grown += TXmlSize{21, 1}; // the rest of its text keeps its spaces
            SetNodeText(p.Node, text);
            i = first;
            break;
        }
        case TPosKind::Tab:
            p.Node.parent().remove_child(p.Node);
            break;
        case TPosKind::ParaEnd:
            // The last paragraph of a cell or of the document keeps its mark, and so does one that a
            // table follows when the deletion stops at the mark: the table is not part of it.
            if (i + 1 < int(D->Story.size()) && D->Story[size_t(i + 1)].Kind != TPosKind::CellEnd) {
                pugi::xml_node next = p.Node.next_sibling();
                while (next && next.type() != pugi::node_element)
                    next = next.next_sibling();
                if (i + 1 < AEnd || !IsName(next, "w:tbl"))
                    marks.push_back(p.Node);
            }
            break;
        case TPosKind::CellEnd:
            break; // cells are never joined by deleting text
        }
    }
    // marks are in backward order: join each paragraph with the one following it. The content of
    // the first goes to the front of the second, which stays and takes the first one's place, so
    // that a run of joined paragraphs gathers into the last one, each moved once: gathering into
    // the first from the back moved everything joined so far at every mark.
    for (pugi::xml_node p : marks) {
        pugi::xml_node next = p.next_sibling();
        while (next && !IsName(next, "w:p")) {
            pugi::xml_node after = next.next_sibling();
            if (IsName(next, "w:tbl") || next.type() != pugi::node_element)
                p.parent().remove_child(next); // a table wholly inside the deleted text
            else
                break;
            next = after;
        }
        if (!next || !IsName(next, "w:p"))
            continue;
        // As the word processor does: the joined paragraph keeps the first one's format unless that
        // one was empty.
        bool firstEmpty = true;
        for (pugi::xml_node c : p.children())
            if (c.type() == pugi::node_element && !IsName(c, "w:pPr") && HasContent(c))
                firstEmpty = false;
        if (!firstEmpty) {
            next.remove_child("w:pPr");
            if (pugi::xml_node ppr = p.child("w:pPr"))
                next.prepend_move(ppr);
        }
        // The first one's own attributes too: it is the paragraph that goes on.
        while (next.first_attribute())
            next.remove_attribute(next.first_attribute());
        for (pugi::xml_attribute a : p.attributes())
            next.append_attribute(a.name()) = a.value();
        pugi::xml_node anchor = next.first_child();
        while (anchor && IsName(anchor, "w:pPr"))
            anchor = anchor.next_sibling();
        for (pugi::xml_node c = p.first_child(); c;) {
            pugi::xml_node n = c.next_sibling();
            if (!IsName(c, "w:pPr")) {
                if (anchor)
                    next.insert_move_before(c, anchor);
                else
                    next.append_move(c);
            }
            c = n;
        }
        p.parent().remove_child(p);
    }
    if (grown.Nodes > 0)
        D->DocumentSize += grown;
    RebuildRange(AStart, AEnd);
    SetSelection(AStart, AStart);
}

void TWordReport::ReplaceRange(int AStart, int AEnd, const QString &AText, bool ASuperscript)
{
    // The format of the first replaced character, or of the character before the insertion point.
    pugi::xml_node formatRun = D->RunAt(AStart);
    if (!formatRun && AStart > 0 && AStart - 1 < int(D->Story.size()) &&
        D->Story[size_t(AStart - 1)].Kind != TPosKind::ParaEnd)
        formatRun = D->RunAt(AStart - 1);
    pugi::xml_document keep;
    if (pugi::xml_node rpr = formatRun.child("w:rPr")) {
        keep.append_copy(rpr);
    } else if (!formatRun && AStart < int(D->Story.size())) {
        // An empty paragraph or cell: the format of its mark, as typing there would take.
        if (pugi::xml_node mark = D->Story[size_t(AStart)].Para.child("w:pPr").child("w:rPr")) {
            pugi::xml_node rpr = keep.append_copy(mark);
            for (const char *change : {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange"})
                rpr.remove_child(change);
        }
    }
    // The run is made beside the document and measured: a text of any length (a text file put
    // into the report) goes in only while the report can still be read back.
    pugi::xml_node run;
    QString text;
    TXmlSize added;
    if (!AText.isEmpty()) {
        run = keep.append_child("w:r");
        if (pugi::xml_node rpr = keep.child("w:rPr"))
            run.append_move(rpr);
        if (ASuperscript) {
            pugi::xml_node rpr = run.child("w:rPr") ? run.child("w:rPr") : run.prepend_child("w:rPr");
            rpr.remove_child("w:vertAlign");
            rpr.append_child("w:vertAlign").append_attribute("w:val") = "superscript";
        }
        text = XmlSafe(AText);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        const QStringList lines = text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                run.append_child("w:br");
            QStringList pieces = lines[i].split(u'\t');
            for (int k = 0; k < pieces.size(); ++k) {
                if (k > 0)
                    run.append_child("w:tab");
                if (!pieces[k].isEmpty())
                    SetNodeText(run.append_child("w:t"), pieces[k]);
            }
        }
        added = XmlSizeOf(run);
        // The run it goes next to may be split; which one is known only after the deletion.
        added += D->SplitCost(AStart);
        added += D->SplitCost(AEnd);
        D->MakeRoom(DocumentPart, D->Document, D->DocumentSize, added);
    }
    DeleteRange(AStart, AEnd);
    if (!run || D->Story.empty())
        return;
    const int pos = std::min(AStart, int(D->Story.size()) - 1);
    const TStoryPos at = D->Story[size_t(pos)];
    if (!at.Para)
        return; // a row end takes no text
    pugi::xml_node before = D->InsertionPoint(pos);
    pugi::xml_node para = before ? before.parent() : at.Para;
    if (before)
        para.insert_copy_before(run, before);
    else
        para.append_copy(run);
    D->DocumentSize += added;
    D->PackageBytes += added.Bytes;
    RebuildRange(pos, pos);
    // Every inserted character is one story position.
    SetSelection(AStart, AStart + int(text.size()));
}

void TWordReport::ReplaceText(const QString &OldPattern, const QString &NewPattern, bool)
{
    MoveToStart();
    FindAndReplaceAll(OldPattern, NewPattern);
}

int TWordReport::FindAndReplaceAll(const QString &OldText, const QString &NewText)
{
    if (!FLoaded || OldText.isEmpty())
        return 0;
    int count = 0;
    int from = 0;
    for (int at; (at = Find(OldText, from, true)) >= 0; ++count) {
        ReplaceRange(at, at + int(OldText.size()), NewText);
        from = FSelEnd;
    }
    MoveToStart();
    return count;
}

bool TWordReport::ReplaceTextBig(const QString &OldPattern, const QString &NewPattern, bool IsForward,
                                 bool IsInsertParagraphAfter, bool StopAfterFirst, bool IsMoveToStartBefore)
{
    if (OldPattern.isEmpty())
        throw EQvError(QStringLiteral("Пустой образец поиска в отчете"));
    if (!FLoaded)
        return false;
    if (IsMoveToStartBefore)
        MoveToStart();
    const int len = int(OldPattern.size());
    bool replaced = false;
    bool wrapped = false;
    // Forward: the story after the cursor, then from the start up to where it began (Bound). Backward
    // mirrored. Inserted text is never searched again.
    int cursor = IsForward ? FSelEnd : FSelStart;
    int bound = cursor;
    for (;;) {
        int at = Find(OldPattern, cursor, IsForward);
        if (at >= 0 && wrapped && (IsForward ? at >= bound : at + len <= bound))
            at = -1;
        if (at < 0) {
            if (wrapped)
                break;
            wrapped = true;
            cursor = IsForward ? 0 : int(FText.size());
            continue;
        }
        const int before = int(FText.size());
        ReplaceRange(at, at + len, NewPattern);
        if (IsInsertParagraphAfter) {
            const int end = FSelEnd;
            const TStoryPos p = D->Story[size_t(end)];
            pugi::xml_node para = p.Para;
            if (para) {
                pugi::xml_node split = D->InsertionPoint(end);
                pugi::xml_node fresh = para.parent().insert_child_after("w:p", para);
                if (pugi::xml_node ppr = para.child("w:pPr"))
                    fresh.append_copy(ppr);
                while (split) {
                    pugi::xml_node n = split.next_sibling();
                    fresh.append_move(split);
                    split = n;
                }
                RebuildRange(end, end);
                SetSelection(at, end + 1);
            }
        }
        const int delta = int(FText.size()) - before;
        // Positions after the edit move by delta; the bound moves when it lies after the edit.
        if (bound >= at + len)
            bound += delta;
        else if (bound > at)
            bound = IsForward ? at + len + delta : at;
        cursor = IsForward ? FSelEnd : at;
        replaced = true;
        if (StopAfterFirst)
            break;
    }
    return replaced;
}

bool TWordReport::ReplaceTextBigFromStart(const QString &OldPattern, const QString &NewPattern)
{
    return ReplaceTextBig(OldPattern, NewPattern, true, false, false, true);
}

bool TWordReport::IsPictureFileName(const QString &AFileName)
{
    const QString ext = QFileInfo(AFileName).suffix().toLower();
    if (ext.isEmpty())
        return false;
    return QStringLiteral(".wmf.emf.ico.tiff.tif.png.gif.jpeg.jpg.bmp.").contains(u'.' + ext + u'.');
}

namespace {

// What an RTF put into a report of AHeld characters may hold: the report stays within its story.
rich::TRtfTextLimits StoryRoom(qint64 AHeld)
{
    rich::TRtfTextLimits limits;
    limits.MaxChars = TWordReport::MaxStoryChars;
    limits.CharsBefore = AHeld;
    return limits;
}

} // namespace

bool TWordReport::ReplaceFile(const QString &OldPattern, const QString &AFileName, bool StopAfterFirst)
{
    if (OldPattern.isEmpty())
        throw EQvError(QStringLiteral("Пустой образец поиска в отчете"));
    if (!FLoaded)
        return false;
    const QString path =
        std::filesystem::path(AFileName.toStdU16String()).is_absolute() ? AFileName : FFilePath + AFileName;
    const bool picture = IsPictureFileName(path);
    const bool docxName = QFileInfo(path).suffix().compare(QStringLiteral("docx"), Qt::CaseInsensitive) == 0;

    // A file that cannot be read (missing, a pipe or a device, too large) is named with the reason,
    // never dropped unseen. Only a picture, an RTF text or a text file is read whole, within its
    // limit; a package is read by its own reader, and any other file shows its name.
    QFile file(path);
    QString reason = OpenFileWithin(file, std::numeric_limits<qint64>::max());
    const bool text = QFileInfo(path).suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0;
    QByteArray bytes;
    if (reason.isEmpty()) {
        bytes = file.peek(5);
        if (picture || text || bytes.startsWith("{\\rtf"))
            reason = ReadFileWithin(file, picture ? MaxPictureFileBytes : rich::RtfMaxFileBytes, bytes);
    }
    if (!reason.isEmpty()) {
        if (picture)
            throw EQvError(QStringLiteral("Рисунок \"%1\" не вставлен в отчет: %2").arg(path, reason));
        throw EQvError(QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(path, reason));
    }
    file.close();
    const bool rtf = !picture && bytes.startsWith("{\\rtf");
    const bool docx = !picture && docxName && bytes.startsWith("PK");
    bool replaced = false;
    SetSelection(0, 0);
    int from = 0;
    for (int at; (at = Find(OldPattern, from, true)) >= 0;) {
        DeleteRange(at, at + int(OldPattern.size()));
        // The search resumes after what was inserted, so a file holding the placeholder cannot loop.
        const int before = int(FText.size());
        try {
            if (picture)
                InsertPicture(at, path, bytes);
            else if (rtf) {
                if (StopAfterFirst) {
                    // Read once: its text goes before what it becomes is made.
                    rich::TDocument document = rich::ReadRtf(bytes, StoryRoom(FText.size()));
                    bytes = QByteArray();
                    InsertFragment(at, std::move(document));
                } else {
                    InsertFragment(at, rich::ReadRtf(bytes, StoryRoom(FText.size())));
                }
            } else if (docx) {
                if (!InsertDocx(at, path))
                    ReplaceRange(at, at, QFileInfo(path).fileName());
            } else if (text) {
                // Counted before a string is made of it.
                if (FText.size() + Utf16Length(bytes.constData(), bytes.size()) > MaxStoryChars)
                    throw EQvError(StoryTooLongText(true));
                ReplaceRange(at, at, QString::fromUtf8(bytes));
            } else
                ReplaceRange(at, at, QFileInfo(path).fileName());
        } catch (const EQvError &e) {
            if (picture)
                throw;
            // The reason goes on after a colon: "Ошибка чтения" reads on as "ошибка чтения".
            QString reason = e.message();
            if (reason.size() > 1 && reason[0].isUpper() && reason[1].isLower())
                reason[0] = reason[0].toLower();
            throw EQvError(QStringLiteral("Файл \"%1\" не вставлен в отчет: %2").arg(path, reason));
        }
        from = at + std::max(0, int(FText.size()) - before);
        replaced = true;
        if (StopAfterFirst)
            break;
    }
    return replaced;
}

namespace {

quint32 PngUint32(const char *AAt)
{
    const auto *b = reinterpret_cast<const unsigned char *>(AAt);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

} // namespace

// The header, and the physical size when it comes before the first data chunk and is given per
// metre. A chunk whose check sum fails counts as missing, as the decoder treats it; a damaged
// header gives false, and the caller decodes the file as it would any other.
bool wordml::PngPictureFacts(const QByteArray &AData, TPictureFacts &AFacts)
{
    static const char signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    if (AData.size() < 8 || std::memcmp(AData.constData(), signature, 8) != 0)
        return false;
    const QImage screen(1, 1, QImage::Format_RGB32);
    AFacts.DpmX = screen.dotsPerMeterX();
    AFacts.DpmY = screen.dotsPerMeterY();
    bool header = false;
    for (qsizetype at = 8; AData.size() - at >= 12;) {
        const char *chunk = AData.constData() + at;
        const quint32 length = PngUint32(chunk);
        if (length > quint64(AData.size() - at - 12))
            break;
        const char *body = chunk + 8;
        const bool intact = PngUint32(body + length) ==
                            quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(chunk + 4),
                                          uInt(length + 4)));
        if (!header) {
            if (std::memcmp(chunk + 4, "IHDR", 4) != 0 || length != 13 || !intact)
                return false;
            const quint32 w = PngUint32(body), h = PngUint32(body + 4);
            if (w == 0 || h == 0 || w > quint32(std::numeric_limits<int>::max()) ||
                h > quint32(std::numeric_limits<int>::max()))
                return false;
            AFacts.Pixels = QSize(int(w), int(h));
            header = true;
        } else if (std::memcmp(chunk + 4, "pHYs", 4) == 0) {
            if (length == 9 && intact && body[8] == 1) {
                // Stored as the decoded image stores it: a zero leaves the screen's.
                if (const int x = int(PngUint32(body)); x != 0)
                    AFacts.DpmX = x;
                if (const int y = int(PngUint32(body + 4)); y != 0)
                    AFacts.DpmY = y;
            }
            break;
        } else if (std::memcmp(chunk + 4, "IDAT", 4) == 0 || std::memcmp(chunk + 4, "IEND", 4) == 0) {
            break;
        }
        at += 12 + qsizetype(length);
    }
    return header;
}

namespace {

// Formats a report may hold that Qt has no reader for (metafiles always, TIFF and icons without
// Qt's extra image formats): recognised by their first bytes only, and sized as a stand-in.
bool UnreadFormatMagic(const QString &AExt, const QByteArray &AData)
{
    const auto u16 = [&](int At) {
        return AData.size() >= At + 2 ? qFromLittleEndian<quint16>(AData.constData() + At) : -1;
    };
    const auto u32 = [&](int At) {
        return AData.size() >= At + 4 ? qint64(qFromLittleEndian<quint32>(AData.constData() + At)) : -1;
    };
    if (AExt == QLatin1String("wmf")) // placeable, else a memory or disk metafile of a 9-word header
        return u32(0) == 0x9AC6CDD7 || ((u16(0) == 1 || u16(0) == 2) && u16(2) == 9);
    if (AExt == QLatin1String("emf")) // the header record first, its signature " EMF" at 40
        return u32(0) == 1 && u32(40) == 0x464D4520;
    if (AExt == QLatin1String("tif") || AExt == QLatin1String("tiff"))
        return AData.startsWith(QByteArrayLiteral("II*\0")) || AData.startsWith(QByteArrayLiteral("MM\0*"));
    if (AExt == QLatin1String("ico"))
        return AData.startsWith(QByteArrayLiteral("\0\0\1\0"));
    return false;
}

} // namespace

// The picture's size in pixels and its resolution; the reason it is refused, empty when it is not.
// A PNG is sized from its chunks without decoding, a format Qt cannot read (metafiles) is
// recognised by its first bytes and sized as a stand-in, any other is decoded under the limits.
QString wordml::ReportPictureFacts(const QString &AExt, const QByteArray &AData, TPictureFacts &AFacts)
{
    if (!PngPictureFacts(AData, AFacts)) {
        const QByteArray format = AExt.toLatin1();
        if (!QImageReader::supportedImageFormats().contains(format)) {
            if (!UnreadFormatMagic(AExt, AData))
                return QStringLiteral("файл не является рисунком");
            AFacts = TPictureFacts();
            AFacts.Pixels = QSize(96, 96);
            return QString();
        }
        // Decoded for the resolution, which Qt gives only with the pixels; the header's size is
        // checked against the picture limit first.
        QImage image;
        QString reason;
        if (!ReadForeignPicture(AData, image, &reason))
            return reason;
        AFacts.Pixels = image.size();
        AFacts.DpmX = image.dotsPerMeterX();
        AFacts.DpmY = image.dotsPerMeterY();
    }
    return PictureOverLimitText(AFacts.Pixels);
}

bool TWordReport::InsertPicture(int APos, const QString &APath, const QByteArray &AData)
{
    const QByteArray &data = AData;
    const QString ext = QFileInfo(APath).suffix().toLower();
    TPictureFacts facts;
    if (const QString reason = ReportPictureFacts(ext, data, facts); !reason.isEmpty())
        throw EQvError(QStringLiteral("Рисунок \"%1\" не вставлен в отчет: %2").arg(APath, reason));
    // Size from pixels and the picture's resolution (96 dpi when it gives none), capped to the text
    // width. Files keep dots per metre: round back to whole dots per inch. Every factor is bounded
    // (the sides by the picture limit, the text width by the widest page Word makes, 22 inches), so
    // the products stay far inside 64 bits whatever the picture or the template claims.
    static constexpr qint64 EmuPerInch = 914400, MaxPageTwips = 22 * 1440;
    const auto dpi = [](int ADpm) {
        return ADpm > 0 ? std::clamp<qint64>(qRound64(ADpm * 0.0254), 1, 1000000) : 96;
    };
    const QSize px = facts.Pixels;
    qint64 cx = std::max<qint64>(1, qint64(px.width()) * EmuPerInch / dpi(facts.DpmX));
    qint64 cy = std::max<qint64>(1, qint64(px.height()) * EmuPerInch / dpi(facts.DpmY));
    qint64 textWidth = 6 * EmuPerInch; // A4 with usual margins when the section says nothing
    if (pugi::xml_node sect = D->Body().child("w:sectPr")) {
        const auto twips = [](pugi::xml_attribute A) {
            return std::clamp<qint64>(A.as_llong(0), 0, MaxPageTwips);
        };
        const qint64 w = twips(sect.child("w:pgSz").attribute("w:w"));
        const qint64 l = twips(sect.child("w:pgMar").attribute("w:left"));
        const qint64 r = twips(sect.child("w:pgMar").attribute("w:right"));
        if (w > l + r)
            textWidth = (w - l - r) * 635; // twips to EMU
    }
    if (cx > textWidth) {
        cy = std::max<qint64>(1, cy * textWidth / cx);
        cx = textWidth;
    }
    const int n = D->NextMedia++;
    const QString target = QStringLiteral("media/report%1.%2").arg(n).arg(ext);
    const QString relId = QStringLiteral("rIdReport%1").arg(n);
    pugi::xml_node types = D->ContentTypes.document_element();
    bool known = false;
    for (pugi::xml_node d : types.children("Default"))
        known |= QString::fromUtf8(d.attribute("Extension").value()).compare(ext, Qt::CaseInsensitive) == 0;
    pugi::xml_document type;
    if (!known) {
        static const std::map<QString, const char *> mime = {
            {QStringLiteral("png"), "image/png"},   {QStringLiteral("jpg"), "image/jpeg"},
            {QStringLiteral("jpeg"), "image/jpeg"}, {QStringLiteral("gif"), "image/gif"},
            {QStringLiteral("bmp"), "image/bmp"},   {QStringLiteral("tif"), "image/tiff"},
            {QStringLiteral("tiff"), "image/tiff"}, {QStringLiteral("wmf"), "image/x-wmf"},
            {QStringLiteral("emf"), "image/x-emf"}, {QStringLiteral("ico"), "image/x-icon"}};
        pugi::xml_node d = type.append_child("Default");
        d.append_attribute("Extension") = ext.toUtf8().constData();
        d.append_attribute("ContentType") = mime.count(ext) ? mime.at(ext) : "application/octet-stream";
    }
    const int id = D->NextDrawingId++;
    const QByteArray xml =
        QStringLiteral(
            "<w:r xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:drawing>"
            "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "
            "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
            "<wp:extent cx=\"%1\" cy=\"%2\"/><wp:docPr id=\"%3\" name=\"Picture %3\"/>"
            "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
            "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
            "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
            "<pic:nvPicPr><pic:cNvPr id=\"%3\" name=\"Picture %3\"/><pic:cNvPicPr/></pic:nvPicPr>"
            "<pic:blipFill><a:blip r:embed=\"%4\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>"
            "<a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
            "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
            "</a:graphic></wp:inline></w:drawing></w:r>")
            .arg(cx)
            .arg(cy)
            .arg(id)
            .arg(relId)
            .toUtf8();
    pugi::xml_document frag;
    frag.load_buffer(xml.constData(), size_t(xml.size()), XmlParseFlags);
    // The picture, its relationship and content type, and the drawing: all or nothing.
    const TXmlSize drawing = XmlSizeOf(frag.first_child());
    const TXmlSize typeAdded = type.first_child() ? XmlSizeOf(type.first_child()) : TXmlSize();
    D->MakeRoom(DocumentPart, D->Document, D->DocumentSize, drawing);
    D->MakeRoom(ContentTypesPart, D->ContentTypes, D->TypesSize, typeAdded);
    D->MakePackageRoom(data.size() + EntryOverhead(QStringLiteral("word/") + target) + drawing.Bytes +
                       typeAdded.Bytes);
    D->AddRelationship(relId, "image", target);
    D->SetPart(QStringLiteral("word/") + target, data);
    if (type.first_child()) {
        types.prepend_copy(type.first_child());
        D->TypesSize += typeAdded;
        D->PackageBytes += typeAdded.Bytes;
        D->ContentTypesChanged = true;
    }
    D->DocumentSize += drawing;
    D->PackageBytes += drawing.Bytes;
    // The namespace declarations on the fragment's elements are harmless duplicates of the root's.
    pugi::xml_node before = D->InsertionPoint(APos);
    pugi::xml_node para = before ? before.parent() : D->Story[size_t(APos)].Para;
    if (before)
        para.insert_copy_before(frag.first_child(), before);
    else
        para.append_copy(frag.first_child());
    RebuildRange(APos, APos);
    SetSelection(APos, APos);
    return true;
}

bool TWordReport::InsertFragment(int APos, const QByteArray &Rtf)
{
    // A text section the user left empty is stored as an empty string, not as an empty document:
    // it puts nothing in rather than failing the whole report.
    if (Rtf.trimmed().isEmpty())
        return true;
    return InsertFragment(APos, rich::ReadRtf(Rtf, StoryRoom(FText.size())));
}

bool TWordReport::InsertFragment(int APos, rich::TDocument &&ADocument)
{
    rich::TDocxOptions options;
    options.MediaPrefix = QStringLiteral("rtf%1_").arg(D->NextMedia);
    options.RelIdPrefix = QStringLiteral("rIdRtf%1_").arg(D->NextMedia);
    options.FirstDrawingId = D->NextDrawingId;
    // What the text becomes is held to the room the report's main part has left: a fragment that
    // cannot fit is refused as it is written, before any tree is made of it.
    const auto room = [this] { return std::max<qint64>(0, PartLimits().MaxBytes - D->DocumentSize.Bytes); };
    options.MaxBodyBytes = D->DocumentSize.Changed ? PartLimits().MaxBytes : room();
    ++D->NextMedia;
    rich::TDocxFragment fragment = rich::ToWordprocessingML(ADocument, options);
    ADocument = rich::TDocument(); // what it became is all that is needed of it
    if (fragment.TooLarge)
        throw EQvError(PartOverLimitsText(DocumentPart, {PartLimits().MaxBytes + 1, 0}));
    D->NextDrawingId += 1000;
    // The body's blocks are parsed as they are, a fragment of several elements.
    QByteArray body = std::move(fragment.Body);
    // Counted before it is parsed: no value longer than a part allows, then bytes and nodes
    // within what the main part has left.
    TXmlLimits own = PartLimits();
    own.MaxBytes = own.MaxNodes = 0;
    own.MaxDepth = 0; // the depth counts where it goes in
    const auto fits = [&] {
        TXmlLimits limits = own;
        limits.MaxBytes = std::max<qint64>(1, room());
        limits.MaxNodes = std::max<qint64>(1, PartLimits().MaxNodes - D->DocumentSize.Nodes);
        return XmlOverLimits(body.constData(), size_t(body.size()), limits).isEmpty();
    };
    // One pass when it fits; otherwise told apart: a value too long, or too little room.
    if (!fits()) {
        if (const QString reason = XmlOverLimits(body.constData(), size_t(body.size()), own);
            !reason.isEmpty())
            throw EQvError(reason);
        if (D->DocumentSize.Changed)
            D->DocumentSize = XmlSizeOf(D->Document);
        if (!fits()) {
            TXmlSize over = D->DocumentSize;
            over += TXmlSize{qint64(body.size()), body.size() > room() ? 0 : PartLimits().MaxNodes};
            throw EQvError(PartOverLimitsText(DocumentPart, over));
        }
    }
    pugi::xml_document frag;
    if (!frag.load_buffer_inplace(body.data(), size_t(body.size()), XmlParseFlags | pugi::parse_fragment,
                                  pugi::encoding_utf8))
        throw EQvError(QStringLiteral("Не удалось вставить текст RTF в отчет"));
    // The reader held the text to the report's story as it read; what the text became is counted
    // exactly, its paragraph marks too.
    if (FText.size() + StoryCharsOf(frag) > MaxStoryChars)
        throw EQvError(StoryTooLongText(true));
    QByteArray blocks;
    const TXmlSize fit = BlocksFit(APos, frag, blocks);
    frag.reset();
    body = QByteArray();
    qint64 mediaBytes = 0;
    for (const rich::TDocxMedia &m : fragment.Media)
        mediaBytes += m.Data.size() + EntryOverhead(m.PartName);
    D->MakePackageRoom(fit.Bytes + mediaBytes);
    for (const rich::TDocxMedia &m : fragment.Media) {
        D->AddRelationship(m.RelId, "image", m.Target);
        D->AddContentType(u'/' + m.PartName, m.ContentType);
        D->SetPart(m.PartName, m.Data);
    }
    // Pictures use the drawing prefixes, which a template's root need not declare (Word declares
    // "a" and "pic" where it uses them); undeclared, the package cannot be opened.
    if (!fragment.Media.empty()) {
        pugi::xml_node root = D->Document.document_element();
        for (const auto &[name, uri] :
             {std::pair{"xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
              std::pair{"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
              std::pair{"xmlns:pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"}})
            if (!root.attribute(name)) {
                root.append_attribute(name) = uri;
                D->DocumentSize += TXmlSize{qint64(std::strlen(name) + std::strlen(uri) + 4), 1};
            }
    }
    return InsertBlocks(APos, std::move(blocks), fit);
}

wordml::TXmlSize TWordReport::BlocksFit(int APos, pugi::xml_node ABody, QByteArray &ABlocks)
{
    const pugi::xml_node host = D->Story[size_t(APos)].Para;
    if (!host)
        return {};
    // What the report writes must read back: the blocks go in beside the host paragraph, and
    // nothing of them may end deeper than a part may be.
    int hostLevel = 0;
    for (pugi::xml_node n = host; n.type() == pugi::node_element; n = n.parent())
        ++hostLevel;
    int deepest = 0;
    qint64 nodes = 0;
    for (pugi::xml_node c : ABody.children())
        if (c.type() == pugi::node_element && !IsName(c, "w:sectPr")) {
            const auto [depth, count] = ElementDepthAndNodes(c);
            deepest = std::max(deepest, depth);
            nodes += count;
        }
    if (hostLevel - 1 + deepest > PartLimits().MaxDepth)
        throw EQvError(
            QStringLiteral("вставляемый текст на месте вставки оказался бы вложен глубже допустимых %1 "
                           "уровней")
                .arg(PartLimits().MaxDepth));
    // Their text is what they add in bytes: written once, for the check and to be put in.
    ABlocks = BlocksText(ABody);
    TXmlSize added{qint64(ABlocks.size()), nodes};
    // The host's second half: a paragraph of its properties and, when the position splits a run,
    // a copy of it.
    added += TXmlSize{11, 1};
    if (const pugi::xml_node props = host.child("w:pPr"))
        added += XmlSizeOf(props);
    added += D->SplitCost(APos);
    D->MakeRoom(DocumentPart, D->Document, D->DocumentSize, added);
    return added;
}

QByteArray wordml::BlocksText(pugi::xml_node ABody)
{
    struct TWriter final : pugi::xml_writer {
        QByteArray Bytes;
        void write(const void *AData, size_t ASize) override
        {
            Bytes.append(static_cast<const char *>(AData), qsizetype(ASize));
        }
    } writer;
    for (pugi::xml_node c : ABody.children())
        if (c.type() == pugi::node_element && !IsName(c, "w:sectPr"))
            c.print(writer, "", pugi::format_raw);
    return std::move(writer.Bytes);
}

bool TWordReport::InsertBlocks(int APos, QByteArray ABlocks, const TXmlSize &AFit)
{
    // Split the host paragraph at the position, put the fragment between the halves, then join the
    // first half with the fragment's first paragraph and its last paragraph with the second half, as
    // inserting a file and pressing Backspace would.
    const TStoryPos at = D->Story[size_t(APos)];
    pugi::xml_node host = at.Para;
    if (!host)
        return false;
    pugi::xml_node split = D->InsertionPoint(APos);
    pugi::xml_node tail = host.parent().insert_child_after("w:p", host);
    if (pugi::xml_node ppr = host.child("w:pPr"))
        tail.append_copy(ppr);
    while (split) {
        pugi::xml_node n = split.next_sibling();
        tail.append_move(split);
        split = n;
    }
    // Parsed straight into the report (its text kept once, in the report's own buffer), then moved
    // into place.
    pugi::xml_node holder = host.parent().insert_child_after("qv:blocks", host);
    const bool parsed =
        ABlocks.isEmpty() || holder.append_buffer(ABlocks.constData(), size_t(ABlocks.size()),
                                                  XmlParseFlags | pugi::parse_fragment, pugi::encoding_utf8);
    ABlocks = QByteArray();
    if (!parsed) {
        host.parent().remove_child(holder);
        throw EQvError(QStringLiteral("не удалось вставить текст в отчет"));
    }
    pugi::xml_node last = host;
    while (pugi::xml_node c = holder.first_child())
        last = host.parent().insert_move_after(c, last);
    host.parent().remove_child(holder);
    D->DocumentSize += AFit;
    D->PackageBytes += AFit.Bytes;
    RebuildRange(APos, APos, AFit.Bytes);
    // Join the last fragment paragraph with the tail, then the host with the first.
    const int tailStart = D->ParaPos(tail, false);
    const int hostEnd = D->ParaPos(host, true);
    if (tailStart > 0 && IsName(last, "w:p") && last != host)
        DeleteRange(tailStart - 1, tailStart);
    if (hostEnd >= 0 && IsName(host.next_sibling(), "w:p"))
        DeleteRange(hostEnd, hostEnd + 1);
    SetSelection(APos, APos);
    return true;
}

bool TWordReport::ReplaceRtf(const QString &OldPattern, const QByteArray &Rtf, bool StopAfterFirst)
{
    if (OldPattern.isEmpty())
        throw EQvError(QStringLiteral("Пустой образец поиска в отчете"));
    if (!FLoaded)
        return false;
    bool replaced = false;
    int from = 0;
    for (int at; (at = Find(OldPattern, from, true)) >= 0;) {
        DeleteRange(at, at + int(OldPattern.size()));
        const int before = int(FText.size());
        InsertFragment(at, Rtf);
        from = at + std::max(0, int(FText.size()) - before);
        replaced = true;
        if (StopAfterFirst)
            break;
    }
    return replaced;
}

bool TWordReport::ReplaceRtfText(const QString &OldPattern, const QString &ARtfText, bool AOneHalf)
{
    QByteArray s;
    WriteRtfHeader(s, AOneHalf);
    s += RtfEncode(ARtfText);
    WriteRtfEnd(s);
    return ReplaceRtf(OldPattern, s, false);
}

bool TWordReport::ReplaceRtfFromUnicodeRtf(const QString &OldPattern, const QString &Rtf)
{
    return ReplaceRtf(OldPattern, RtfEncode(Rtf), false);
}

bool TWordReport::ReplaceSelectedToUnicodeRtf(const QString &Rtf)
{
    if (!FLoaded)
        return true;
    const int at = FSelStart;
    DeleteRange(FSelStart, FSelEnd);
    InsertFragment(at, RtfEncode(Rtf));
    return true;
}

bool TWordReport::CutNextBlock(const QString &BlockName)
{
    if (!FLoaded)
        return false;
    const QString startMark = QStringLiteral("{If_") + BlockName + u'}';
    const QString endMark = QStringLiteral("{EndIf_") + BlockName + u'}';
    const int s = Find(startMark, 0, true);
    if (s < 0)
        return false;
    const int e = Find(endMark, s + int(startMark.size()), true);
    if (e < 0)
        return false;
    DeleteRange(s, e + int(endMark.size()));
    return true;
}

void TWordReport::DeleteBlock(const QString &BlockName, const TDeleteBlockProc &Proc)
{
    MoveToStart();
    for (int i = 0; CutNextBlock(BlockName); ++i)
        if (Proc)
            Proc(i);
}

void TWordReport::KeepBlock(const QString &BlockName)
{
    MoveToStart();
    FindAndReplaceAll(QStringLiteral("{If_") + BlockName + u'}', QString());
    FindAndReplaceAll(QStringLiteral("{EndIf_") + BlockName + u'}', QString());
}

bool TWordReport::DeleteParagraph(const QString &APattern, bool AStopAfterFirst)
{
    if (APattern.isEmpty() || !FLoaded)
        return false;
    MoveToStart();
    bool deleted = false;
    while (Locate(APattern, false)) {
        pugi::xml_node para = D->Story[size_t(FSelStart)].Para;
        if (!para)
            break;
        int first = FSelStart;
        while (first > 0 && D->Story[size_t(first - 1)].Para == para)
            --first;
        // A cell or the body keeps at least one paragraph, and a paragraph that carries a
        // section's settings stays: those lose their content only.
        int siblings = 0;
        for (pugi::xml_node c : para.parent().children("w:p"))
            (void)c, ++siblings;
        if (siblings > 1 && !para.child("w:pPr").child("w:sectPr")) {
            para.parent().remove_child(para);
        } else {
            for (pugi::xml_node c = para.first_child(); c;) {
                pugi::xml_node n = c.next_sibling();
                if (!IsName(c, "w:pPr"))
                    para.remove_child(c);
                c = n;
            }
        }
        RebuildRange(first, first);
        SetSelection(first, first);
        deleted = true;
        if (AStopAfterFirst)
            break;
    }
    return deleted;
}

void TWordReport::PressDelete()
{
    if (FSelEnd > FSelStart)
        DeleteRange(FSelStart, FSelEnd);
    else
        DeleteRange(FSelStart, FSelStart + 1);
}

void TWordReport::PressBackspace()
{
    if (FSelEnd > FSelStart)
        DeleteRange(FSelStart, FSelEnd);
    else if (FSelStart > 0)
        DeleteRange(FSelStart - 1, FSelStart);
}

void TWordReport::PressLeft()
{
    const int to = FSelEnd > FSelStart ? FSelStart : std::max(0, FSelStart - 1);
    SetSelection(to, to);
}

void TWordReport::MoveToStart()
{
    SetSelection(0, 0);
}

void TWordReport::AlignParagraphJustify()
{
    if (!FLoaded || D->Story.empty())
        return;
    const int at = std::min(FSelStart, int(D->Story.size()) - 1);
    pugi::xml_node para = D->Story[size_t(at)].Para;
    if (!para)
        return;
    pugi::xml_node ppr = para.child("w:pPr") ? para.child("w:pPr") : para.prepend_child("w:pPr");
    ppr.remove_child("w:jc");
    // w:jc goes after the properties that precede it in the schema; at the end of a fresh pPr it
    // is in order for the properties this program writes.
    pugi::xml_node jc =
        ppr.child("w:rPr") ? ppr.insert_child_before("w:jc", ppr.child("w:rPr")) : ppr.append_child("w:jc");
    jc.append_attribute("w:val") = "both";
}

void TWordReport::InsertFloatAsExpRecord(double Value, const QString &AMask)
{
    if (!FLoaded)
        return;
    QString mant, exp;
    FloatToMantExp(Value, AMask, mant, exp);
    const int at = FSelStart;
    if (exp.isEmpty()) {
        ReplaceRange(at, FSelEnd, mant);
        SetSelection(FSelEnd, FSelEnd);
        return;
    }
    ReplaceRange(at, FSelEnd, mant + QStringLiteral("·10"));
    const int end = FSelEnd;
    ReplaceRange(end, end, exp, true);
    SetSelection(FSelEnd, FSelEnd);
}

namespace {

// The deepest heading level a TOC instruction takes ("\o "1-2"" gives 2); 3 without one.
int TocMaxLevel(const QString &AInstr)
{
    static const QRegularExpression levels(QStringLiteral(R"(\\o\s*"\s*\d+\s*-\s*(\d+)\s*")"));
    const QRegularExpressionMatch m = levels.match(AInstr);
    return m.hasMatch() ? std::clamp(m.captured(1).toInt(), 1, 9) : 3;
}

// The outline level (1-based) of a heading paragraph by its style "HeadingN", 0 for other paragraphs.
int TocHeadingLevel(pugi::xml_node AParagraph)
{
    const QString style =
        QString::fromUtf8(AParagraph.child("w:pPr").child("w:pStyle").attribute("w:val").value());
    static const QRegularExpression heading(QStringLiteral(R"(^[Hh]eading(\d)$)"));
    const QRegularExpressionMatch m = heading.match(style);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString TocParagraphText(pugi::xml_node AParagraph)
{
    QString text;
    for (pugi::xpath_node t : AParagraph.select_nodes(".//w:t"))
        text += QString::fromUtf8(t.node().text().get());
    return text.simplified();
}

void TocFieldRun(pugi::xml_node AParagraph, const char *AType)
{
    AParagraph.append_child("w:r").append_child("w:fldChar").append_attribute("w:fldCharType") = AType;
}

void TocTextRun(pugi::xml_node AParagraph, const QString &AText)
{
    pugi::xml_node t = AParagraph.append_child("w:r").append_child("w:t");
    t.append_attribute("xml:space") = "preserve";
    t.text() = AText.toUtf8().constData();
}

} // namespace

void TWordReport::UpdateTableOfContents()
{
    if (!FLoaded)
        return;
    // The field instruction may be split over runs: look at each begin and the instruction after it.
    for (pugi::xpath_node b : D->Body().select_nodes(".//w:fldChar[@w:fldCharType='begin']")) {
        QString instr;
        pugi::xml_node run = b.node().parent();
        pugi::xml_node separate;
        for (pugi::xml_node r = run.next_sibling(); r; r = r.next_sibling()) {
            if (pugi::xml_node f = r.child("w:fldChar")) {
                if (QByteArray(f.attribute("w:fldCharType").value()) == "separate")
                    separate = r;
                break;
            }
            instr += QString::fromUtf8(r.child("w:instrText").text().get());
        }
        if (instr.trimmed().startsWith(QStringLiteral("TOC"), Qt::CaseInsensitive)) {
            b.node().remove_attribute("w:dirty");
            b.node().append_attribute("w:dirty") = "true";
            D->UpdateFields = true;
            if (separate)
                FillTableOfContents(separate, TocMaxLevel(instr));
            return;
        }
    }
    for (pugi::xpath_node f : D->Body().select_nodes(".//w:fldSimple")) {
        if (QString::fromUtf8(f.node().attribute("w:instr").value())
                .trimmed()
                .startsWith(QStringLiteral("TOC"))) {
            f.node().remove_attribute("w:dirty");
            f.node().append_attribute("w:dirty") = "true";
            D->UpdateFields = true;
            return;
        }
    }
}

void TWordReport::FillTableOfContents(pugi::xml_node ASeparate, int AMaxLevel)
{
    // The field's shown result becomes one entry per heading, so that every reader sees the contents
    // without updating them; each page number is a PAGEREF field to a bookmark at its heading, which
    // Word fills when it updates the fields on opening.
    pugi::xml_node first = ASeparate.parent();
    if (!IsName(first, "w:p"))
        return;
    // The end of the field, in this paragraph or a later one at the same level.
    pugi::xml_node endRun;
    pugi::xml_node endPara;
    for (pugi::xml_node p = first; p && !endRun; p = p.next_sibling()) {
        if (!IsName(p, "w:p"))
            return;
        for (pugi::xml_node r = p == first ? ASeparate.next_sibling() : p.first_child(); r;
             r = r.next_sibling())
            if (pugi::xml_node f = r.child("w:fldChar")) {
                const QByteArray type = f.attribute("w:fldCharType").value();
                if (type == "end") {
                    endRun = r;
                    endPara = p;
                    break;
                }
                return; // a field inside the result: leave it to the update
            }
    }
    if (!endRun)
        return;

    struct TEntry {
        QString Text;
        int Level;
        QString Bookmark;
    };
    std::vector<TEntry> entries;
    int id = 900000;
    for (pugi::xpath_node b : D->Body().select_nodes(".//w:bookmarkStart"))
        id = std::max(id, b.node().attribute("w:id").as_int() + 1);
    for (pugi::xpath_node x : D->Body().select_nodes(".//w:p")) {
        pugi::xml_node p = x.node();
        const int level = TocHeadingLevel(p);
        if (level < 1 || level > AMaxLevel)
            continue;
        const QString text = TocParagraphText(p);
        if (text.isEmpty())
            continue;
        const QString name = QStringLiteral("_TocQv%1").arg(entries.size() + 1);
        pugi::xml_node props = p.child("w:pPr");
        pugi::xml_node start =
            props ? p.insert_child_after("w:bookmarkStart", props) : p.prepend_child("w:bookmarkStart");
        start.append_attribute("w:id") = id;
        start.append_attribute("w:name") = name.toUtf8().constData();
        pugi::xml_node stop = p.append_child("w:bookmarkEnd");
        stop.append_attribute("w:id") = id;
        ++id;
        entries.push_back({text, level, name});
    }
    if (entries.empty())
        return;

    // The old result goes; the end mark is kept aside and put after the last entry.
    for (pugi::xml_node p = first;;) {
        pugi::xml_node next = p.next_sibling();
        for (pugi::xml_node r = p == first ? ASeparate.next_sibling() : p.first_child(); r;) {
            pugi::xml_node after = r.next_sibling();
            if (r == endRun)
                break;
            if (!IsName(r, "w:pPr"))
                p.remove_child(r);
            r = after;
        }
        if (p == endPara)
            break;
        if (p != first)
            D->Body().remove_child(p);
        p = next;
    }
    pugi::xml_document keep;
    keep.append_copy(endRun);
    endPara.remove_child(endRun);
    if (endPara != first && !endPara.find_child([](pugi::xml_node c) { return !IsName(c, "w:pPr"); }))
        endPara.parent().remove_child(endPara);

    pugi::xml_node para = first;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TEntry &e = entries[i];
        if (i > 0) {
            para = para.parent().insert_child_after("w:p", para);
            if (pugi::xml_node props = first.child("w:pPr"))
                para.append_copy(props);
        }
        pugi::xml_node props = para.child("w:pPr");
        if (!props)
            props = para.prepend_child("w:pPr");
        pugi::xml_node style = props.child("w:pStyle");
        if (!style)
            style = props.prepend_child("w:pStyle");
        style.remove_attribute("w:val");
        style.append_attribute("w:val") = QStringLiteral("TOC%1").arg(e.Level).toUtf8().constData();
        TocTextRun(para, e.Text);
        para.append_child("w:r").append_child("w:tab");
        TocFieldRun(para, "begin");
        pugi::xml_node instr = para.append_child("w:r").append_child("w:instrText");
        instr.append_attribute("xml:space") = "preserve";
        instr.text() =
            (QStringLiteral(" PAGEREF ") + e.Bookmark + QStringLiteral(" \\h ")).toUtf8().constData();
        TocFieldRun(para, "separate");
        TocFieldRun(para, "end");
    }
    para.append_copy(keep.first_child());
    Rebuild();
}

void TWordReport::ApplyToSelection(const std::function<void(pugi::xml_node Props, bool IsRun)> &AProc)
{
    if (!FLoaded || D->Story.empty())
        return;
    // Runs are split at the selection's edges, the end first so that the start's nodes stay valid.
    const int start = FSelStart, end = FSelEnd;
    if (end > start) {
        bool split = false;
        if (end < int(D->Story.size()))
            D->InsertionPoint(end, &split);
        D->InsertionPoint(start, &split);
        if (split)
            RebuildRange(start, end);
        SetSelection(start, end);
    }
    const int last = std::min(std::max(end, start + 1), int(D->Story.size()));
    pugi::xml_node_struct *previousRun = nullptr;
    // The positions of one segment share their node: the characters of a w:t are one run.
    D->ForEachSeg(std::min(start, last - 1), last, [&](const wordml::TStorySeg &S, int AAt) {
        if (S.Kind == TPosKind::Char || S.Kind == TPosKind::Tab) {
            pugi::xml_node run = S.Node.parent();
            if (run.internal_object() != previousRun)
                AProc(LeadingProps(run, "w:rPr"), true);
            previousRun = run.internal_object();
        } else if (S.Para && (AAt < end || end == start)) {
            AProc(S.Para, false);
        }
    });
    // A collapsed selection inside text: the paragraph's mark takes the format too.
    if (end == start && start < int(D->Story.size()) && D->Story[size_t(start)].Kind == TPosKind::Char)
        AProc(D->Story[size_t(start)].Para, false);
}

namespace {

void SetToggle(pugi::xml_node RunProps, const char *Name, bool On)
{
    pugi::xml_node t = OrderedChild(RunProps, Name, RunPropsOrder);
    t.remove_attribute("w:val");
    if (!On)
        t.append_attribute("w:val") = "0";
}

} // namespace

void TWordReport::SetSelectionBold(bool AOn)
{
    ApplyToSelection(
        [AOn](pugi::xml_node Props, bool IsRun) { SetToggle(IsRun ? Props : MarkProps(Props), "w:b", AOn); });
}

void TWordReport::SetSelectionItalic(bool AOn)
{
    ApplyToSelection(
        [AOn](pugi::xml_node Props, bool IsRun) { SetToggle(IsRun ? Props : MarkProps(Props), "w:i", AOn); });
}

void TWordReport::SetSelectionFontSize(int AHalfPoints)
{
    ApplyToSelection([AHalfPoints](pugi::xml_node Props, bool IsRun) {
        for (const char *name : {"w:sz", "w:szCs"}) {
            pugi::xml_node n = OrderedChild(IsRun ? Props : MarkProps(Props), name, RunPropsOrder);
            n.remove_attribute("w:val");
            n.append_attribute("w:val") = AHalfPoints;
        }
    });
}

void TWordReport::SetSelectionAlignment(TWordAlign AAlign)
{
    static const char *const names[] = {"left", "center", "right", "both"};
    const char *value = names[int(AAlign)];
    ApplyToSelection([value](pugi::xml_node Props, bool IsRun) {
        if (IsRun)
            return;
        pugi::xml_node jc = OrderedChild(LeadingProps(Props, "w:pPr"), "w:jc", ParaPropsOrder);
        jc.remove_attribute("w:val");
        jc.append_attribute("w:val") = value;
    });
}

void TWordReport::SetSelectionSingleSpacing()
{
    ApplyToSelection([](pugi::xml_node Props, bool IsRun) {
        if (IsRun)
            return;
        pugi::xml_node sp = OrderedChild(LeadingProps(Props, "w:pPr"), "w:spacing", ParaPropsOrder);
        for (const char *a :
             {"w:before", "w:after", "w:line", "w:lineRule", "w:beforeAutospacing", "w:afterAutospacing"})
            sp.remove_attribute(a);
        sp.append_attribute("w:before") = 0;
        sp.append_attribute("w:after") = 0;
        sp.append_attribute("w:line") = 240;
        sp.append_attribute("w:lineRule") = "auto";
    });
}

void TWordReport::TypeText(const QString &AText)
{
    if (!FLoaded)
        return;
    ReplaceRange(FSelStart, FSelEnd, AText);
    SetSelection(FSelEnd, FSelEnd);
}

void TWordReport::TypeParagraph()
{
    if (!FLoaded)
        return;
    DeleteRange(FSelStart, FSelEnd);
    const int at = FSelStart;
    if (at >= int(D->Story.size()))
        return;
    pugi::xml_node para = D->Story[size_t(at)].Para;
    if (!para)
        return;
    pugi::xml_node split = D->InsertionPoint(at);
    pugi::xml_node fresh = para.parent().insert_child_after("w:p", para);
    if (pugi::xml_node ppr = para.child("w:pPr")) {
        fresh.append_copy(ppr);
        ppr.remove_child("w:sectPr"); // the section ends with the second half
    }
    while (split) {
        pugi::xml_node n = split.next_sibling();
        fresh.append_move(split);
        split = n;
    }
    RebuildRange(at, at);
    SetSelection(at + 1, at + 1);
}
