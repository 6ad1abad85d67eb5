/*
 * Reads the bytes of an RTF document in one forward pass and builds the TDocument model from them.
 * The main loop splits the input into braces, control words and text, and a stack of states, one
 * per open group and copied from its parent, says how text is formatted and where it goes. Text
 * gathers in pending buffers that must be flushed before that state changes. Finished pieces move
 * up from inline items to paragraphs, cells, rows and sections, while pictures, objects, bookmarks
 * and fields are built aside and delivered when their group closes. Running counts of memory and
 * text end the reading with an exception once a limit is passed.
 */
#include "report/RtfReader.h"

#include "base/u_Cp1251.h"
#include "base/u_Errors.h"

#include <QStringDecoder>

#include <limits>
#include <memory>

namespace rich {

// Answers 0 for a charset without an entry, such as 1, and the caller then falls back to the
// document's code page. The -2 is no real code page but a mark for symbol fonts that DecodeBytes
// and MostBytesPerChar know. Charset 204, for example, gives 1251.
int CharsetCodePage(int Charset)
{
    switch (Charset) {
    case 0:
        return 1252;
    case 2:
        return -2;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

// The index stores pointers to the elements of Fonts, so the vector has to outlive it and must not
// grow or be reassigned while the index is in use.
TFontIndex::TFontIndex(const std::vector<TFont> &Fonts)
{
    ByNumber.reserve(qsizetype(Fonts.size()));
    for (const TFont &f : Fonts)
        if (!ByNumber.contains(f.Number))
            ByNumber.insert(f.Number, &f); // as FontByNumber: the first of a number
}

// A field contributes its result, read by recursion, and not its instruction. Pictures, objects,
// bookmarks and page breaks add nothing, so positions in this string do not match positions among
// the items.
QString PlainText(const std::vector<TInline> &Items)
{
    QString result;
    for (const TInline &item : Items) {
        switch (item.Kind) {
        case TInlineKind::Text:
            result += item.Text;
            break;
        case TInlineKind::Tab:
            result += QLatin1Char('\t');
            break;
        case TInlineKind::LineBreak:
        case TInlineKind::ParagraphEnd:
            result += QLatin1Char('\n');
            break;
        case TInlineKind::Field:
            result += PlainText(item.Result);
            break;
        default:
            break;
        }
    }
    return result;
}

// The kind is the first word of the instruction in upper case: " page \* MERGEFORMAT" gives
// "PAGE". An empty instruction gives an empty string.
QString FieldKind(const TInline &Field)
{
    const QString text = PlainText(Field.Instruction).trimmed();
    return text.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toUpper();
}

namespace {

// Every refusal of the reader leaves through this exception, so no half-built document reaches the
// caller. The attribute lets callers go on without a return after it.
[[noreturn]] void FailRtf(const QString &What)
{
    throw EQvError(QStringLiteral("Ошибка чтения RTF: ") + What);
}

QString TooManyParagraphs(qint64 ALimit)
{
    return QStringLiteral("в документе больше допустимых %1 абзацев (с абзацами ячеек таблиц)").arg(ALimit);
}

QString ParagraphTooLong(qint64 ALimit)
{
    return QStringLiteral("в документе есть абзац длиннее допустимых %1 знаков").arg(ALimit);
}

// With text already present the document alone may well be within the limit, so the message then
// speaks of both together.
QString TooManyChars(qint64 ALimit, qint64 ABefore = 0)
{
    if (ABefore > 0)
        return QStringLiteral("вместе с текстом, в который он вставляется, больше допустимых %1 знаков")
            .arg(ALimit);
    return QStringLiteral("в документе больше допустимых %1 знаков").arg(ALimit);
}

QString NameTooLong()
{
    return QStringLiteral("имя шрифта или закладки длиннее допустимых %1 знаков").arg(RtfMaxNameChars);
}

QString TooManyObjects(qint64 ALimit)
{
    return QStringLiteral("в документе больше допустимых %1 рисунков, объектов, полей и закладок")
        .arg(ALimit);
}

// Bytes 0x80..0x9F of code page 1252; the rest of it is Latin-1.
const char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Turns bytes into text in three ways: 1251 by its own table, 1252 and the symbol mark by
// arithmetic and the table above, and the rest by Qt's decoder under the name of the encoding. In
// 1252 the byte 0x80 takes entry 0 and becomes U+20AC; under the symbol mark 0x41 becomes U+F041.
QString DecodeBytes(const QByteArray &Bytes, int CodePage)
{
    if (CodePage == 1251)
        return Cp1251ToStr(Bytes);
    QString result;
    result.reserve(Bytes.size());
    if (CodePage == 1252 || CodePage == -2) {
        for (const char c : Bytes) {
            // A plain char may be signed; without the cast bytes from 0x80 up would be negative,
            // fail the range tests and come out as wrong characters.
            const auto b = uchar(c);
            if (CodePage == -2 && b >= 0x20)
                result += QChar(char16_t(0xF000 + b)); // the symbol font's own glyphs
            else
                result += QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
        }
        return result;
    }
    QByteArray name;
    switch (CodePage) {
    case 932:
        name = "Shift_JIS";
        break;
    case 936:
        name = "GBK";
        break;
    case 949:
        name = "EUC-KR";
        break;
    case 950:
        name = "Big5";
        break;
    case 10000:
        name = "macintosh";
        break;
    case 437:
        name = "IBM437";
        break;
    case 850:
        name = "IBM850";
        break;
    case 866:
        name = "IBM866";
        break;
    default:
        name = "windows-" + QByteArray::number(CodePage);
    }
    // When Qt has no converter of that name the decoder is invalid, and the bytes are read as
    // Latin-1, one character for each, so that the text keeps its length instead of vanishing.
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        return QString::fromLatin1(Bytes);
    if (CodePage != 437 && CodePage != 850 && CodePage != 866)
        return decoder.decode(Bytes);
    // ICU's tables of the PC code pages swap control codes for the PC's glyphs (0x7F reads as
    // 0x1A and back); Windows and Word read the ASCII half as ASCII, and so do we, or a text
    // would not read back the same after it was written.
    qsizetype from = 0;
    // The loop runs one step past the last byte so that a run of high bytes at the very end is
    // decoded too. For 41 80 81 42 it appends 'A', passes over the two high bytes, decodes them
    // together on reaching 42, then appends 'B'.
    for (qsizetype i = 0; i <= Bytes.size(); ++i) {
        if (i < Bytes.size() && uchar(Bytes[i]) >= 0x80)
            continue;
        if (i > from)
            result += decoder.decode(QByteArrayView(Bytes).sliced(from, i - from));
        if (i < Bytes.size())
            result += QChar(char16_t(uchar(Bytes[i])));
        from = i + 1;
    }
    return result;
}

// The most bytes one character of the code page takes: one in the single-byte pages RTF documents
// use, four (as many as any encoding takes) in any other.
int MostBytesPerChar(int CodePage)
{
    // CheckPending divides by this number to get the fewest characters the bytes can become. Too
    // large a value only makes a refusal come later; too small a one would refuse text that fits,
    // hence the 4 for every page not listed.
    switch (CodePage) {
    case -2: // the symbol font
    case 437:
    case 850:
    case 866:
    case 874:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
    case 10000:
        return 1;
    default:
        return 4;
    }
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The -1 serves two callers: picture data skips such characters, line breaks among them, and a
// "\'" escape holding one is not taken as a byte.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What the current group's content is taken for. Only Body, FldInst and FldRslt lead to a list of
// inline items; FontTable and Bookmark collect a name, Pict collects bytes, and text found
// directly in Skip, Object, ObjResult or Field is dropped.
enum class TDest {
    Body,
    Skip,
    FontTable,
    ColorTable,
    Pict,
    Object,
    ObjResult,
    Field,
    FldInst,
    FldRslt,
    Bookmark,
};

// Where text goes, named by destination and field index: a pointer into a field would dangle
// once the field's group closes and the field moves out.
struct TSink {
    // The defaults name no place at all: Resolve answers null for them and the content is dropped.
    TDest Dest = TDest::Skip;
    int Field = -1;
};

// The state of one open group. "{" pushes a copy of the parent's and "}" drops it, which is how
// formatting set inside a group ends with it. The Owns flags are cleared in the copy, so only the
// group that opened a picture, object, bookmark or font delivers it.
struct TState {
    TDest Dest = TDest::Body;
    TCharFormat Char;
    TParaFormat Para;
    bool InTable = false;
    int Uc = 1;
    int Field = -1;       // the open field the group's text goes to (FldInst, FldRslt)
    size_t FieldBase = 0; // fields opened from here on belong to the group
    bool OwnsPict = false;
    bool OwnsObject = false;
    bool OwnsBookmark = false;
    bool BookmarkEnd = false;
    bool OwnsFont = false;
    TSink PictTarget; // where the group's picture, object and bookmark go when it closes
    TSink ObjectTarget;
    TSink BookmarkTarget;
    bool PictToObject = false; // the group's picture is its object's result
    qsizetype ObjectStart = 0; // offset of the "\object" that made the group an object
    // Kind and leader come before the position in RTF, so they wait here for the next "\tx" and go
    // back to the defaults after it.
    TTabKind TabKind = TTabKind::Left;
    TTabLeader TabLeader = TTabLeader::None;
};

// Reads one document and is then used up, since Read moves the result out. It holds pointers into
// the caller's bytes and, through BorderTarget, into itself, so the bytes have to stay alive and
// unchanged and the reader must not be copied or moved.
class TRtfReader {
public:
    TRtfReader(const QByteArray &Rtf, const TRtfTextLimits &ALimits)
        : S(Rtf), N(Rtf.size()), P(Rtf.constData()), Limits(ALimits)
    {
        // Text to be inserted into an existing one starts the count at that text's length, so
        // MaxChars bounds both together. With 900,000 before and a limit of 1,000,000, the
        // document may bring 100,000.
        Chars = Limits.CharsBefore;
    }

    TDocument Read()
    {
        qsizetype i = 0;
        while (i < N && (P[i] == ' ' || P[i] == '\r' || P[i] == '\n' || P[i] == '\t'))
            ++i;
        // The length is tested first, as the five-byte view would otherwise reach past the end of
        // a shorter input.
        if (N - i < 5 || QByteArrayView(P + i, 5) != QByteArrayView("{\\rtf"))
            FailRtf(QStringLiteral("документ не начинается с «{\\rtf»"));
        // There is a section from the start, so that AddBlock, EndRow and Finish can use the last
        // one without asking.
        Doc.Sections.emplace_back();
        CurPage = Doc.Page;
        Pos = i;
        Run();
        Finish();
        // A member is not moved by a plain return; without the move the whole document would be
        // copied.
        return std::move(Doc);
    }

private:
    const QByteArray &S;
    const qsizetype N;
    const char *P;
    const TRtfTextLimits Limits;
    qsizetype Pos = 0;
    TDocument Doc;
    std::vector<TState> Stack;
    // The document group's state at the moment it closes. Finish needs it because the last
    // paragraph may have no "\par" and takes its format from there.
    TState Root;
    bool CutShort = false;   // closing the groups the document left open
    qsizetype WordStart = 0; // the backslash of the control word being handled
    TPage CurPage;
    bool PageSeen = false;

    // Bytes wait undecoded because one character may arrive in pieces: with a font of code page
    // 932, "\'88\'9f" is a single character. Decoded text then waits in PendingText until
    // something ends the run.
    QByteArray PendingBytes;
    QString PendingText;
    int UcSkip = 0;
    bool Star = false;

    // A paragraph under construction. Inside a table it goes on to CellParas at "\par", those
    // become a TCell in Cells at "\cell", and Cells become a TRow at "\row"; outside a table it
    // goes straight into the section.
    TParagraph Para;
    std::vector<TParagraph> CellParas;
    std::vector<TCell> Cells;
    // True while the last thing added to the section is a row, so that the next row joins the same
    // table. A paragraph outside the table or a new section clears it.
    bool LastWasRow = false;
    TRow RowDef;
    std::vector<TCellDef> CellDefs;
    TCellDef PendingCell;
    TBorder Dummy;
    // The border that the following "\brdrs", "\brdrw" and "\brdrcf" change. It is never null:
    // where no border is wanted it points to Dummy, which takes the values and is not read for the
    // model.
    TBorder *BorderTarget = &Dummy;

    struct TOpenField {
        TInline Field;
        TSink Target; // where the field goes when its group closes
    };
    // The fields open now, outermost first. States and sinks name them by index, so a field must
    // keep its place until the group that opened it closes.
    std::vector<TOpenField> Fields;
    std::vector<std::unique_ptr<TPicture>> Picts;
    std::vector<std::unique_ptr<TObject>> Objects;
    // One string is enough, since a bookmark cannot open inside another: the Bookmark destination
    // resolves to no sink, and Word skips a bookmark found there.
    QString Bookmark;
    TFont CurFont;
    bool FontOpen = false;
    QHash<int, size_t> FontAt; // font number -> index in the table
    TColor CurColor;
    int ColorShift = 0; // 1 when the table started with a colour of its own (see the table)
    // Turns a colour number of the document into an index of the model. With ColorShift 1, "\cf0"
    // gives 1 and "\cf2" gives 3; negative numbers give 0, the automatic colour. The largest int
    // stays as it is because adding to it would overflow.
    int ColorIndex(int AValue) const
    {
        return AValue < 0 ? 0 : AValue < std::numeric_limits<int>::max() ? AValue + ColorShift : AValue;
    }
    int PictHigh = -1; // the first hex digit of a byte not yet complete

    TState &St() { return Stack.back(); }

    // What the model built so far takes, roughly, in bytes: a hostile document of tiny repeated
    // pieces ("\par " over and over) would otherwise grow to dozens of times its own size.
    qint64 ModelBytes = 0;
    // The sum only grows, also for content that is dropped later, so it bounds the work done and
    // not just the final size. Content is charged before it is appended to the model, and a total
    // equal to the bound still passes.
    void Charge(qint64 ABytes)
    {
        ModelBytes += ABytes;
        if (ModelBytes > RtfMaxModelBytes)
            FailRtf(QStringLiteral("документ занял бы в памяти больше допустимых %1 МБ (абзацы, ячейки и "
                                   "фрагменты текста)")
                        .arg(RtfMaxModelBytes >> 20));
    }
    // The items inside a field's instruction and result, and the pictures of an object's result,
    // are not counted here: they were charged when they were added, and would otherwise count
    // twice.
    static qint64 Cost(const TInline &AItem)
    {
        qint64 bytes = qint64(sizeof(TInline)) + 2 * AItem.Text.size();
        for (const TPicture &picture : AItem.Picture)
            bytes += qint64(sizeof(TPicture)) + picture.Data.size();
        for (const TObject &object : AItem.Object)
            bytes += qint64(sizeof(TObject)) + object.Rtf.size();
        return bytes;
    }
    // The way every new inline item enters the model, so that memory, characters and objects are
    // counted in one place. FlushText bypasses it when it extends an existing run, and does its
    // own counting there.
    void PushItem(std::vector<TInline> &ASink, TInline &&AItem)
    {
        Charge(Cost(AItem));
        // An item that is not text counts as one character plus the text it carries: a tab is 1, a
        // bookmark named "Total" is 6. The content of a field has been counted item by item
        // already.
        CountChars(AItem.Kind == TInlineKind::Text ? AItem.Text.size() : 1 + AItem.Text.size());
        switch (AItem.Kind) {
        case TInlineKind::Field:
        case TInlineKind::Picture:
        case TInlineKind::Object:
        case TInlineKind::BookmarkStart:
        case TInlineKind::BookmarkEnd:
        case TInlineKind::PageBreak:
            // A limit of zero or less means no limit. The count goes up before the comparison, so
            // with a limit of 20,000 the 20,000th object is accepted and the next one is refused.
            if (Limits.MaxObjects > 0 && ++ObjectCount > Limits.MaxObjects)
                FailRtf(TooManyObjects(Limits.MaxObjects));
            break;
        default:
            break;
        }
        ASink.push_back(std::move(AItem));
    }

    // The text as the caller counts it (ALimits): paragraphs, and characters of the open one and
    // of all.
    qint64 Paragraphs = 0;
    qint64 ObjectCount = 0;
    qint64 Chars = 0;
    qint64 ParagraphChars = 0;
    void CountChars(qint64 ACount)
    {
        Chars += ACount;
        ParagraphChars += ACount;
        if (Limits.MaxParagraphChars > 0 && ParagraphChars > Limits.MaxParagraphChars)
            FailRtf(ParagraphTooLong(Limits.MaxParagraphChars));
        if (Limits.MaxChars > 0 && Chars > Limits.MaxChars)
            FailRtf(TooManyChars(Limits.MaxChars, Limits.CharsBefore));
    }
    // Closing a paragraph also starts the character count of the next one, so this has to be
    // called after the last item of the paragraph was counted.
    void CountParagraphs(qint64 ACount)
    {
        Paragraphs += ACount;
        ParagraphChars = 0;
        if (Limits.MaxParagraphs > 0 && Paragraphs > Limits.MaxParagraphs)
            FailRtf(TooManyParagraphs(Limits.MaxParagraphs));
    }

    // The code page of the current font's charset, when the font is in the table and its charset
    // has a page of its own; otherwise that of the document. A font used before its table entry is
    // read therefore falls back to the document's.
    int CodePageOf(const TState &State) const
    {
        const auto at = FontAt.constFind(State.Char.Font);
        if (at != FontAt.cend())
            if (const TFont *font = &Doc.Fonts[*at]; font->Charset >= 0) {
                const int cp = CharsetCodePage(font->Charset);
                if (cp != 0)
                    return cp;
            }
        return Doc.CodePage;
    }

    // The code page is taken from the top of the stack now, not from the time the bytes came. This
    // has to run before the font, the destination or the group changes, or the bytes would be
    // decoded by the wrong table.
    void DecodePending()
    {
        if (PendingBytes.isEmpty())
            return;
        const TState &state = St();
        // Names of fonts and bookmarks are in the document's code page whatever the font.
        if (state.Dest == TDest::FontTable || state.Dest == TDest::Bookmark)
            PendingText += DecodeBytes(PendingBytes, Doc.CodePage);
        else
            PendingText += DecodeBytes(PendingBytes, CodePageOf(state));
        PendingBytes.clear();
    }

    // Null means that the content has nowhere to go and is dropped. The pointer leads into Fields
    // for a field's parts and dangles once another field is pushed, so it is to be used at once
    // and not stored; TSink is what can be kept.
    std::vector<TInline> *Resolve(const TSink &Sink)
    {
        const bool field = Sink.Field >= 0 && size_t(Sink.Field) < Fields.size();
        switch (Sink.Dest) {
        case TDest::Body:
            return &Para.Items;
        case TDest::FldInst:
            return field ? &Fields[size_t(Sink.Field)].Field.Instruction : nullptr;
        case TDest::FldRslt:
            return field ? &Fields[size_t(Sink.Field)].Field.Result : nullptr;
        default:
            return nullptr;
        }
    }

    std::vector<TInline> *SinkOf(const TState &State) { return Resolve(TSink{State.Dest, State.Field}); }

    // Only where inline content may go; anything else names no sink.
    TSink SinkRefOf(const TState &State) { return SinkOf(State) ? TSink{State.Dest, State.Field} : TSink(); }

    void Add(TInline &&Item, const TState &State)
    {
        if (std::vector<TInline> *sink = SinkOf(State))
            PushItem(*sink, std::move(Item));
    }

    void AddSimple(TInlineKind Kind)
    {
        TInline item;
        item.Kind = Kind;
        item.Format = St().Char;
        Add(std::move(item), St());
    }

    // Ends the pending text and gives it to the place the current state names, in the current
    // format. It has to come before anything that changes the state or adds another item;
    // otherwise the text would take the new format or land after the item.
    void FlushText()
    {
        DecodePending();
        if (PendingText.isEmpty())
            return;
        TState &state = St();
        switch (state.Dest) {
        case TDest::FontTable:
            CurFont.Name += PendingText;
            if (CurFont.Name.size() > RtfMaxNameChars)
                FailRtf(NameTooLong());
            break;
        case TDest::Bookmark:
            Bookmark += PendingText;
            if (Bookmark.size() > RtfMaxNameChars)
                FailRtf(NameTooLong());
            break;
        default:
            if (std::vector<TInline> *sink = SinkOf(state)) {
                // Text in the same format as the run before it joins that run, so a control word
                // that changes nothing does not split the text. Only the added characters are
                // charged then, not another item.
                if (!sink->empty() && sink->back().Kind == TInlineKind::Text &&
                    sink->back().Format == state.Char) {
                    Charge(2 * PendingText.size());
                    CountChars(PendingText.size());
                    sink->back().Text += PendingText;
                } else {
                    TInline item;
                    item.Format = state.Char;
                    item.Text = PendingText;
                    PushItem(*sink, std::move(item));
                }
            }
        }
        PendingText.clear();
    }

    // Text characters, already decoded.
    void AddChar(char16_t C)
    {
        // Bytes that came earlier are decoded first, or this character would overtake them.
        DecodePending();
        PendingText += QChar(C);
        CheckPending();
    }

    // Bytes of text in the code page, decoded when the text ends. Every control word but a byte's
    // and a character's ends the text first, so the code page stays while bytes are pending.
    void Pend(char C)
    {
        if (PendingBytes.isEmpty()) {
            const TDest dest = St().Dest;
            PendingBytesPerChar = MostBytesPerChar(
                dest == TDest::FontTable || dest == TDest::Bookmark ? Doc.CodePage : CodePageOf(St()));
        }
        PendingBytes += C;
        CheckPending();
    }

    // Text not yet decoded counts against the limits as it grows: it becomes a character at least
    // for every byte in a single-byte code page and every four in any other, so a paragraph of
    // megabytes is refused before it is decoded. The name of a font or a bookmark has a bound of
    // its own.
    int PendingBytesPerChar = 4;
    void CheckPending()
    {
        // Eight pending bytes count as eight characters in code page 1251 but only as two in 932.
        // With 16,384 characters allowed, a paragraph of 1251 text is refused at byte 16,385, and
        // one in a multi-byte page at byte 65,540 at the latest.
        const qint64 least = PendingText.size() + PendingBytes.size() / PendingBytesPerChar;
        const TDest dest = St().Dest;
        if (dest == TDest::FontTable || dest == TDest::Bookmark) {
            if (least + (dest == TDest::FontTable ? CurFont.Name.size() : Bookmark.size()) > RtfMaxNameChars)
                FailRtf(NameTooLong());
            return;
        }
        if (Limits.MaxParagraphChars > 0 && ParagraphChars + least > Limits.MaxParagraphChars)
            FailRtf(ParagraphTooLong(Limits.MaxParagraphChars));
        if (Limits.MaxChars > 0 && Chars + least > Limits.MaxChars)
            FailRtf(TooManyChars(Limits.MaxChars, Limits.CharsBefore));
    }

    // Closes the font entry being read. It may be reached by ";", by the next "\f" and by the end
    // of the entry's group, one after another; FontOpen makes every call after the first do
    // nothing.
    void CommitFont()
    {
        if (!FontOpen)
            return;
        // The end of the name may still be pending and has to be in CurFont before the name is
        // trimmed and stored.
        FlushText();
        CurFont.Name = CurFont.Name.trimmed();
        const auto at = FontAt.constFind(CurFont.Number);
        if (at != FontAt.cend())
            Doc.Fonts[*at] = CurFont; // a number given twice: the later entry stands
        else {
            Charge(qint64(sizeof(TFont)) + 2 * CurFont.Name.size());
            FontAt.insert(CurFont.Number, Doc.Fonts.size());
            Doc.Fonts.push_back(CurFont);
        }
        CurFont = TFont();
        FontOpen = false;
    }

    // Each step consumes at least one byte, and the loop ends with the input or with the
    // document's own closing brace. Groups still open then are left to Finish.
    void Run()
    {
        while (Pos < N) {
            const char c = P[Pos];
            if (c == '{') {
                // The text before the brace belongs to the outer group, so it is written before
                // the new state goes on the stack.
                FlushText();
                UcSkip = 0;
                if (qsizetype(Stack.size()) >= RtfMaxGroupDepth)
                    FailRtf(QStringLiteral("вложенность групп глубже %1").arg(RtfMaxGroupDepth));
                TState state = Stack.empty() ? TState() : St();
                state.OwnsPict = state.OwnsObject = state.OwnsBookmark = state.OwnsFont = false;
                // Fields already open belong to outer groups. With two of them open the base is 2,
                // and closing this group delivers only the fields with index 2 and up.
                state.FieldBase = Fields.size();
                Stack.push_back(state);
                ++Pos;
                Star = false;
            } else if (c == '}') {
                FlushText();
                UcSkip = 0;
                // The brace is passed before the group closes, because CloseGroup takes Pos as the
                // end of an object's RTF.
                ++Pos;
                if (Stack.empty())
                    return;
                if (Stack.size() == 1)
                    Root = St(); // the state the last paragraph ends in
                CloseGroup();
                if (Stack.empty())
                    return; // the document's group closed; what follows is not part of it
            } else if (c == '\\') {
                ControlAt();
            } else if (Stack.empty()) {
                ++Pos;
            } else {
                TextAt();
            }
        }
    }

    // Handles what is neither brace nor backslash. Picture data is taken as a whole run;
    // everything else goes one byte a call.
    void TextAt()
    {
        TState &state = St();
        if (state.Dest == TDest::Pict) {
            PictHex();
            return;
        }
        const char c = P[Pos++];
        // Line breaks in the source are layout, not text. They are dropped before the fallback
        // count is looked at, so they do not use it up.
        if (c == '\r' || c == '\n')
            return;
        if (UcSkip > 0) {
            --UcSkip;
            return;
        }
        switch (state.Dest) {
        case TDest::Skip:
        case TDest::Object:
        case TDest::ObjResult:
        case TDest::Field:
            return;
        case TDest::ColorTable:
            if (c == ';') {
                Charge(sizeof(TColor));
                // A table that starts with a colour of its own: "\cf0" names that colour, while
                // text that names none stays automatic, as word processors read it. Index 0 of the
                // model is the automatic colour, so an automatic entry goes first and every index
                // the document names moves up by one.
                if (Doc.Colors.empty() && !CurColor.Auto) {
                    Doc.Colors.emplace_back();
                    ColorShift = 1;
                }
                // A table ";\red255\green0\blue0;" gives the automatic colour at 0 and red at 1,
                // with no shift. Without the leading ";" the model holds the same two entries, but
                // ColorShift is 1 and the document's "\cf0" means red.
                Doc.Colors.push_back(CurColor);
                CurColor = TColor();
            }
            return;
        case TDest::FontTable:
            if (c == ';') {
                CommitFont();
                return;
            }
            Pend(c);
            return;
        default:
            break;
        }
        // A raw tab becomes a Tab item like "\tab". The text before it is written first to keep
        // the order.
        if (c == '\t') {
            FlushText();
            AddSimple(TInlineKind::Tab);
            return;
        }
        if (uchar(c) < 0x20)
            return;
        Pend(c);
    }

    // Reads hex digits up to the next brace or backslash. Characters that are no digits are passed
    // over, and a half-read byte is kept in PictHigh, so a pair split by a line break or a control
    // word still joins.
    void PictHex()
    {
        qsizetype end = Pos;
        while (end < N && P[end] != '\\' && P[end] != '{' && P[end] != '}')
            ++end;
        if (Picts.empty()) {
            Pos = end;
            return;
        }
        // The whole run at once: a picture of megabytes appended byte by byte took seconds.
        QByteArray &data = Picts.back()->Data;
        const qsizetype had = data.size();
        // Room for the most bytes the run can give: half its length, and one more for a digit
        // carried over. Three characters after a carried digit make 3 / 2 + 1 = 2 bytes. The last
        // resize cuts off what was not filled.
        data.resize(had + (end - Pos) / 2 + 1);
        char *out = data.data() + had;
        for (; Pos < end; ++Pos) {
            const int v = HexValue(P[Pos]);
            if (v < 0)
                continue;
            if (PictHigh < 0)
                PictHigh = v;
            else {
                *out++ = char(PictHigh * 16 + v);
                PictHigh = -1;
            }
        }
        data.resize(out - data.constData());
    }

    // Pops the group and delivers what it owned to the targets noted when each thing was opened.
    // Callers flush the text first, while the group's state is still on the stack, and have Pos
    // just behind the closing brace.
    void CloseGroup()
    {
        TState closed = std::move(Stack.back());
        Stack.pop_back();
        if (closed.OwnsFont)
            CommitFont();
        if (closed.OwnsPict && !Picts.empty()) {
            TPicture pict = std::move(*Picts.back());
            Picts.pop_back();
            PictHigh = -1;
            if (closed.PictToObject) {
                // The last open object is the one whose result this picture belongs to, as no
                // other object can open inside a result. The picture is charged here because Cost
                // does not count an object's result.
                if (!Objects.empty()) {
                    Charge(qint64(sizeof(TPicture)) + pict.Data.size());
                    Objects.back()->Result.push_back(std::move(pict));
                }
            } else if (std::vector<TInline> *target = Resolve(closed.PictTarget)) {
                TInline item;
                item.Kind = TInlineKind::Picture;
                item.Picture.push_back(std::move(pict));
                PushItem(*target, std::move(item));
            }
        }
        if (closed.OwnsObject && !Objects.empty()) {
            TObject object = std::move(*Objects.back());
            Objects.pop_back();
            // From "\object" on: what stood before it in the group is no part of the object.
            object.Rtf = '{' + S.mid(closed.ObjectStart, Pos - closed.ObjectStart);
            // An object cut off by the end of the document is broken; written back it would
            // swallow what follows it.
            std::vector<TInline> *target = Resolve(closed.ObjectTarget);
            if (target && !CutShort) {
                TInline item;
                item.Kind = TInlineKind::Object;
                item.Object.push_back(std::move(object));
                PushItem(*target, std::move(item));
            }
        }
        if (closed.OwnsBookmark) {
            TInline item;
            item.Kind = closed.BookmarkEnd ? TInlineKind::BookmarkEnd : TInlineKind::BookmarkStart;
            item.Text = Bookmark.trimmed();
            Bookmark.clear();
            std::vector<TInline> *target = Resolve(closed.BookmarkTarget);
            // A bookmark without a name after trimming is dropped, as nothing could refer to it.
            if (target && !item.Text.isEmpty())
                PushItem(*target, std::move(item));
        }
        // Last in, first out: a field's target is the body or a field opened before it.
        while (Fields.size() > closed.FieldBase) {
            // The field is moved out and removed before its target is resolved. For a field in the
            // result of another, the outer one has the lower index and is still in place to
            // receive it.
            TOpenField open = std::move(Fields.back());
            Fields.pop_back();
            if (std::vector<TInline> *target = Resolve(open.Target))
                PushItem(*target, std::move(open.Field));
        }
    }

    // Skips the rest of the current group, nested groups and "\bin" data included, and closes it.
    void SkipGroup()
    {
        int depth = 1;
        while (Pos < N) {
            const char c = P[Pos];
            if (c == '\\') {
                // The character after a backslash is passed together with it, so "\{" and "\}" do
                // not count as groups.
                ++Pos;
                if (Pos < N && IsLetter(P[Pos])) {
                    const qsizetype start = Pos;
                    while (Pos < N && IsLetter(P[Pos]))
                        ++Pos;
                    const QByteArrayView word(P + start, Pos - start);
                    int value = 0;
                    const bool has = Number(value);
                    if (Pos < N && P[Pos] == ' ')
                        ++Pos;
                    // Binary data may contain any byte, braces included, so it is jumped over by
                    // its length and not scanned.
                    if (word == "bin" && has)
                        SkipBin(value);
                } else if (Pos < N) {
                    ++Pos;
                }
            } else if (c == '{') {
                ++Pos;
                ++depth; // the skipped group itself is on the stack already
                if (qsizetype(Stack.size()) + depth - 1 > RtfMaxGroupDepth)
                    FailRtf(QStringLiteral("вложенность групп глубже %1").arg(RtfMaxGroupDepth));
            } else if (c == '}') {
                if (--depth == 0)
                    break;
                ++Pos;
            } else {
                ++Pos;
            }
        }
        if (Pos < N) {
            // CloseGroup is used also for a skipped group, so whatever the group had opened before
            // it was skipped is still taken off the lists and delivered.
            ++Pos; // the closing brace
            CloseGroup();
        } else {
            Stack.pop_back(); // cut short inside the group
        }
    }

    // Moves past the data and answers where it begins. The length is compared with the bytes left
    // rather than added to Pos, so a huge length cannot overflow, and Pos stays within the
    // document.
    qsizetype SkipBin(int Count)
    {
        if (Count < 0)
            FailRtf(QStringLiteral("отрицательная длина данных \\bin"));
        if (Count > N - Pos)
            FailRtf(QStringLiteral("данные \\bin выходят за конец документа"));
        const qsizetype from = Pos;
        Pos += Count;
        return from;
    }

    // The parameter of a control word; false when there is none.
    bool Number(int &Value)
    {
        // Pos moves only when digits were found, so a hyphen after a control word that starts no
        // number stays in the text: "\tab-x" reads as a tab and "-x".
        bool negative = false;
        qsizetype i = Pos;
        if (i < N && P[i] == '-') {
            negative = true;
            ++i;
        }
        if (i >= N || !IsDigit(P[i]))
            return false;
        qint64 v = 0;
        while (i < N && IsDigit(P[i])) {
            // Digits beyond the range of an int are consumed but no longer added, so the 64-bit
            // sum cannot overflow. 99999999999 becomes 2147483647, and with a minus sign
            // -2147483647.
            if (v < std::numeric_limits<int>::max())
                v = v * 10 + (P[i] - '0');
            ++i;
        }
        v = std::min<qint64>(v, std::numeric_limits<int>::max());
        Value = int(negative ? -v : v);
        Pos = i;
        return true;
    }

    // Tells apart the three forms after a backslash: a byte as two hex digits, a single symbol,
    // and a word with an optional number. Pos is moved past the construct even where it has no
    // effect, so that Run goes forward.
    void ControlAt()
    {
        ++Pos; // the backslash
        if (Pos >= N)
            return;
        const char c = P[Pos];
        if (c == '\'') {
            ++Pos;
            const int hi = Pos < N ? HexValue(P[Pos]) : -1;
            const int lo = Pos + 1 < N ? HexValue(P[Pos + 1]) : -1;
            // Without two hex digits only the backslash and the apostrophe are passed; what
            // follows is read as ordinary text.
            if (hi < 0 || lo < 0)
                return;
            Pos += 2;
            if (UcSkip > 0) {
                --UcSkip;
                return;
            }
            if (Stack.empty())
                return;
            const TDest dest = St().Dest;
            if (dest == TDest::Body || dest == TDest::FldInst || dest == TDest::FldRslt ||
                dest == TDest::FontTable || dest == TDest::Bookmark)
                Pend(char(hi * 16 + lo));
            return;
        }
        if (!IsLetter(c)) {
            ++Pos;
            Symbol(c);
            return;
        }
        const qsizetype start = Pos;
        // The offset of the backslash, which Word records for "\object" so that the object's RTF
        // can be cut out from there.
        WordStart = start - 1;
        while (Pos < N && IsLetter(P[Pos]) && Pos - start < 32)
            ++Pos;
        while (Pos < N && IsLetter(P[Pos]))
            ++Pos; // an overlong word: ignored below
        const QByteArrayView word(P + start, Pos - start);
        int value = 0;
        const bool has = Number(value);
        // One blank after a control word ends the word and is no text; a second one is text.
        if (Pos < N && P[Pos] == ' ')
            ++Pos;
        if (Stack.empty())
            return;
        // Handled before the fallback count is applied: even when the word stands for a fallback
        // character, its data has to be jumped over, or it would be read as RTF. Without a number
        // it carries no data.
        if (word == "bin") {
            const qsizetype from = SkipBin(has ? value : 0);
            if (St().Dest == TDest::Pict && !Picts.empty())
                Picts.back()->Data += QByteArrayView(P + from, Pos - from);
            if (UcSkip > 0)
                --UcSkip;
            return;
        }
        // A whole control word counts as one fallback character, its number included, and has no
        // effect.
        if (UcSkip > 0) {
            --UcSkip;
            return;
        }
        if (word == "u") {
            if (!has)
                return;
            // The number is a signed 16-bit value, so larger characters come as negative ones:
            // -3913 + 65536 = 61623, which is U+F0B7. A character beyond 16 bits arrives as two
            // such words, whose halves meet in PendingText.
            const int code = value < 0 ? value + 65536 : value;
            if (code >= 0 && code <= 0xFFFF)
                UnicodeChar(char16_t(code));
            UcSkip = St().Uc;
            return;
        }
        // Word may change the font, the destination or the format, so the text read so far is
        // written under the old ones. The star applies to this one word and is cleared before the
        // word is handled.
        FlushText();
        const bool star = Star;
        Star = false;
        Word(word, has, value, star);
    }

    void UnicodeChar(char16_t C)
    {
        const TDest dest = St().Dest;
        if (dest == TDest::Body || dest == TDest::FldInst || dest == TDest::FldRslt ||
            dest == TDest::FontTable || dest == TDest::Bookmark) {
            // A tab given as a character becomes a Tab item, as a raw one does. In a font or
            // bookmark name it stays a character of the name.
            if (C == u'\t' && dest != TDest::FontTable && dest != TDest::Bookmark) {
                FlushText();
                AddSimple(TInlineKind::Tab);
            } else
                AddChar(C);
        }
    }

    bool TextDest() const
    {
        const TDest dest = Stack.back().Dest;
        return dest == TDest::Body || dest == TDest::FldInst || dest == TDest::FldRslt ||
               dest == TDest::FontTable || dest == TDest::Bookmark;
    }

    // Handles the backslash followed by a character that is no letter. Symbols without a case here
    // are consumed and ignored.
    void Symbol(char C)
    {
        if (Stack.empty())
            return;
        if (UcSkip > 0) {
            --UcSkip;
            return;
        }
        switch (C) {
        case '\\':
        case '{':
        case '}':
            // Kept as a byte and not as a character, so it goes through the code page with its
            // neighbours; in a symbol font a backslash becomes U+F05C.
            if (TextDest())
                Pend(C);
            return;
        case '~':
            if (TextDest())
                AddChar(0x00A0);
            return;
        case '-':
            if (TextDest())
                AddChar(0x00AD);
            return;
        case '_':
            if (TextDest())
                AddChar(0x2011);
            return;
        // The star marks a destination that a reader may pass over if it does not know it. Word
        // looks at its own destinations first, so "\*\bkmkstart" or "\*\fldinst" is read all the
        // same.
        case '*':
            FlushText();
            Star = true;
            return;
        // A backslash at the end of a source line means the same as "\par".
        case '\r':
        case '\n':
            FlushText();
            Word("par", false, 0, false);
            return;
        default:
            return;
        }
    }

    void SetDest(TDest Dest) { St().Dest = Dest; }

    // Consumes the current group to its end and takes it off the stack. A reference to its state
    // dangles afterwards, so callers have to return at once.
    void BeginSkip()
    {
        St().Dest = TDest::Skip;
        SkipGroup();
    }

    // The format a paragraph ends with; "\slmult" means nothing without "\sl".
    static TParaFormat Ended(const TParaFormat &Format)
    {
        TParaFormat f = Format;
        if (f.LineSpacing == 0)
            f.LineMultiple = false;
        return f;
    }

    // The paragraph takes the format in force at its end, not at its start. In a field's result it
    // becomes a ParagraphEnd item, because a field is an inline item and cannot hold blocks; in
    // other destinations outside the body it is ignored.
    void EndParagraph()
    {
        TState &state = St();
        if (state.Dest == TDest::FldRslt) {
            TInline item;
            item.Kind = TInlineKind::ParagraphEnd;
            item.Paragraph.push_back(Ended(state.Para));
            Add(std::move(item), state);
            ParagraphChars = 0; // a paragraph of the result: one of the document's as well
            return;
        }
        if (state.Dest != TDest::Body)
            return;
        TParagraph paragraph = std::move(Para);
        Para = TParagraph();
        paragraph.Format = Ended(state.Para);
        Charge(qint64(sizeof(TParagraph) + sizeof(TBlock) + paragraph.Format.Tabs.size() * sizeof(TTab)));
        CountParagraphs(1);
        // Whether the paragraph belongs to a cell is decided by the state at its end as well, so
        // "\intbl" may stand anywhere before the "\par".
        if (state.InTable) {
            CellParas.push_back(std::move(paragraph));
            return;
        }
        if (!Cells.empty() || !CellParas.empty())
            EndRow(false); // a row left without "\row" ends before a paragraph outside the table
        AddBlock(std::move(paragraph));
    }

    void AddBlock(TParagraph &&Paragraph)
    {
        TBlock block;
        block.Para.push_back(std::move(Paragraph));
        Doc.Sections.back().Blocks.push_back(std::move(block));
        // The next row will start a table of its own instead of joining the one before this
        // paragraph.
        LastWasRow = false;
    }

    // Ends the open paragraph, even an empty one, and makes a cell of it and those before it; a
    // cell made here thus has at least one paragraph. In a field's result the cell mark only ends
    // a paragraph.
    void EndCell()
    {
        TState &state = St();
        if (state.Dest == TDest::FldRslt) {
            EndParagraph();
            return;
        }
        if (state.Dest != TDest::Body)
            return;
        Para.Format = Ended(state.Para);
        Charge(qint64(sizeof(TParagraph) + sizeof(TCell) + Para.Format.Tabs.size() * sizeof(TTab)));
        CountParagraphs(1);
        CellParas.push_back(std::move(Para));
        Para = TParagraph();
        TCell cell;
        cell.Paragraphs = std::move(CellParas);
        CellParas.clear();
        Cells.push_back(std::move(cell));
    }

    // Makes a row of the finished cells and the current definitions. TakePending is true for
    // "\row", where text after the last "\cell" becomes one more cell. The other callers pass
    // false, yet paragraphs already waiting for their cell are closed either way.
    void EndRow(bool TakePending)
    {
        if ((TakePending && !Para.Items.empty()) || !CellParas.empty())
            EndCell();
        // The row definition and the cell definitions are copied, not moved: a following row
        // without its own "\trowd" uses the same ones again.
        TRow row = RowDef;
        row.Cells = std::move(Cells);
        Cells.clear();
        int edge = 0;
        for (size_t k = 0; k < row.Cells.size(); ++k) {
            // Cells and definitions are matched by position. If the last defined edge is 2000, two
            // further cells without a definition get the edges 3440 and 4880; the sum is capped so
            // that it stays an int.
            if (k < CellDefs.size())
                row.Cells[k].Def = CellDefs[k];
            else
                row.Cells[k].Def.RightEdge = // a cell the row does not define
                    int(std::min<qint64>(qint64(edge) + 1440, std::numeric_limits<int>::max()));
            edge = row.Cells[k].Def.RightEdge;
        }
        // Cells defined but not given: four definitions and two cells give 2. The min keeps the
        // unsigned difference from wrapping when there are more cells than definitions. They are
        // charged and counted before they are created, each with one empty paragraph.
        const auto added = qint64(CellDefs.size() - std::min(CellDefs.size(), row.Cells.size()));
        Charge(qint64(sizeof(TRow)) + added * qint64(sizeof(TCell) + sizeof(TParagraph)));
        CountParagraphs(added);
        for (size_t k = row.Cells.size(); k < CellDefs.size(); ++k) {
            TCell cell;
            cell.Def = CellDefs[k];
            cell.Paragraphs.emplace_back();
            row.Cells.push_back(std::move(cell));
        }
        // Without cells and definitions there is no row to add, and LastWasRow stays as it was.
        if (row.Cells.empty())
            return;
        std::vector<TBlock> &blocks = Doc.Sections.back().Blocks;
        if (!LastWasRow || blocks.empty() || blocks.back().Kind != TBlock::Table) {
            TBlock block;
            block.Kind = TBlock::Table;
            block.Tab.emplace_back();
            blocks.push_back(std::move(block));
        }
        blocks.back().Tab.front().Rows.push_back(std::move(row));
        LastWasRow = true;
    }

    // Ends the paragraph and the row still open, in that order, since an open paragraph may belong
    // to the row's last cell. The page goes to the section that ends here; the next one keeps the
    // same values until "\sectd" or words of its own change them.
    void EndSection()
    {
        if (!Para.Items.empty())
            EndParagraph();
        if (!Cells.empty() || !CellParas.empty())
            EndRow(false);
        Doc.Sections.back().Page = CurPage;
        Doc.Sections.emplace_back();
        LastWasRow = false;
    }

    // Completes the model after the main loop. If the document closed properly the stack is empty
    // and only the last paragraph and row are left; otherwise the open groups are closed from the
    // inside out, so that fields reach their targets.
    void Finish()
    {
        CutShort = true;
        while (Stack.size() > 1) {
            FlushText();
            CloseGroup();
        }
        if (!Stack.empty()) { // the document's group left open closes too, with what it holds
            FlushText();
            Root = St();
            CloseGroup();
        }
        // What the document's group owned is closed: the last paragraph ends in the body.
        Root.Dest = TDest::Body;
        Root.Field = -1;
        // FlushText and EndParagraph work on the top of the stack, so a state has to be there
        // again although every group is closed.
        Stack.push_back(Root);
        FlushText();
        // Only a paragraph with content is added, so a document ending in "\par" does not gain an
        // empty paragraph at its end.
        if (!Para.Items.empty())
            EndParagraph();
        if (!Cells.empty() || !CellParas.empty())
            EndRow(false);
        Doc.Sections.back().Page = CurPage;
    }

    // A document-level word sets the default and the current section's value; a section-level word
    // sets only the latter. After "\paperw11906" and "\pgwsxn16838" the section is 16838 wide, and
    // a later "\sectd" brings back 11906.
    void PageValue(int TPage::*Member, int Value, bool DocumentLevel)
    {
        CurPage.*Member = Value;
        if (DocumentLevel)
            Doc.Page.*Member = Value;
    }

    // Known tells a word that asks for no border from a word that is no border style at all; both
    // answer None.
    static TBorderStyle BorderStyleOf(QByteArrayView W, bool &Known)
    {
        Known = true;
        if (W == "brdrs")
            return TBorderStyle::Single;
        if (W == "brdrth")
            return TBorderStyle::Thick;
        if (W == "brdrdb")
            return TBorderStyle::Double;
        if (W == "brdrdot")
            return TBorderStyle::Dotted;
        if (W == "brdrdash")
            return TBorderStyle::Dashed;
        if (W == "brdrhair")
            return TBorderStyle::Hairline;
        if (W == "brdrnone" || W == "brdrnil" || W == "brdrtbl")
            return TBorderStyle::None;
        Known = false;
        return TBorderStyle::None;
    }

    // U is left untouched when the word names no underline, so the caller may read it only after
    // true.
    static bool UnderlineOf(QByteArrayView W, TUnderline &U)
    {
        static const struct {
            const char *Word;
            TUnderline Kind;
        } kinds[] = {{"ul", TUnderline::Single},           {"ulw", TUnderline::Words},
                     {"uldb", TUnderline::Double},         {"uld", TUnderline::Dotted},
                     {"uldash", TUnderline::Dash},         {"uldashd", TUnderline::DashDot},
                     {"uldashdd", TUnderline::DashDotDot}, {"ulwave", TUnderline::Wave},
                     {"ulth", TUnderline::Thick},          {"ululdbwave", TUnderline::DoubleWave},
                     {"ulldash", TUnderline::LongDash},    {"ulnone", TUnderline::None}};
        for (const auto &k : kinds)
            if (W == k.Word) {
                U = k.Kind;
                return true;
            }
        return false;
    }

    // Acts on one control word by the current destination. Words that open a destination come
    // first, then those with a meaning of their own in a table, picture or object, then character
    // formatting; what is left goes on to ParaWord and from there to OtherWord. Pending text has
    // to be flushed before the call.
    void Word(QByteArrayView W, bool Has, int Value, bool Star)
    {
        TState &state = St();
        // A switch without a number or with one other than zero is on: "\b" and "\b1" set bold,
        // "\b0" clears it.
        const bool on = !Has || Value != 0;

        // Destinations first.
        // The document's tables only where the document's text is, not inside what is kept whole.
        if (W == "fonttbl" || W == "colortbl") {
            if (state.Dest != TDest::Body) {
                BeginSkip();
                return;
            }
            SetDest(W == "fonttbl" ? TDest::FontTable : TDest::ColorTable);
            // Starts the table with a clean entry, so that its first ";" does not take over values
            // from before.
            CurColor = TColor();
            return;
        }
        if (W == "field") {
            if (SinkOf(state) == nullptr) {
                BeginSkip();
                return;
            }
            // The target is worked out while the state still names the surrounding place. Setting
            // the destination and the index first would make the field its own target.
            Fields.push_back(TOpenField{TInline(), SinkRefOf(state)});
            Fields.back().Field.Kind = TInlineKind::Field;
            state.Dest = TDest::Field;
            state.Field = int(Fields.size()) - 1;
            return;
        }
        if (W == "fldinst") {
            // Only the group directly inside a field may be its instruction. That group has
            // inherited the field's index with the copied state, so changing the destination is
            // enough to direct its text.
            if (state.Dest != TDest::Field)
                BeginSkip();
            else
                state.Dest = TDest::FldInst;
            return;
        }
        if (W == "fldrslt") {
            if (state.Dest != TDest::Field)
                BeginSkip();
            else
                state.Dest = TDest::FldRslt;
            return;
        }
        if (W == "pict") {
            const TDest dest = state.Dest;
            if (dest == TDest::Object)
                return; // an object's picture is the one of its result
            if (dest != TDest::Body && dest != TDest::FldRslt && dest != TDest::ObjResult) {
                BeginSkip();
                return;
            }
            // The target and the link to the object depend on the old destination, so both are
            // noted before it becomes Pict.
            state.PictToObject = dest == TDest::ObjResult;
            state.PictTarget = SinkRefOf(state);
            Picts.push_back(std::make_unique<TPicture>());
            Picts.back()->Kind.clear();
            PictHigh = -1;
            state.Dest = TDest::Pict;
            state.OwnsPict = true;
            return;
        }
        if (W == "shppict")
            return; // the picture inside is read where the group stands
        // This group repeats the picture of "\shppict" in another format for readers that do not
        // know that word; reading both would show the picture twice.
        if (W == "nonshppict") {
            BeginSkip();
            return;
        }
        if (W == "object") {
            if (SinkOf(state) == nullptr) {
                BeginSkip();
                return;
            }
            // The object's place is noted before the destination changes to Object, which itself
            // is no sink.
            state.ObjectTarget = SinkRefOf(state);
            Objects.push_back(std::make_unique<TObject>());
            state.Dest = TDest::Object;
            state.OwnsObject = true;
            state.ObjectStart = WordStart;
            return;
        }
        if (W == "result") {
            if (state.Dest == TDest::Object)
                state.Dest = TDest::ObjResult;
            else
                BeginSkip();
            return;
        }
        if (W == "bkmkstart" || W == "bkmkend") {
            if (SinkOf(state) == nullptr) {
                BeginSkip();
                return;
            }
            state.BookmarkTarget = SinkRefOf(state);
            state.Dest = TDest::Bookmark;
            state.OwnsBookmark = true;
            state.BookmarkEnd = W == "bkmkend";
            Bookmark.clear();
            return;
        }
        if (Star || W == "stylesheet" || W == "info" || W.startsWith("header") || W.startsWith("footer") ||
            W == "footnote" || W == "annotation" || W == "pn" || W == "xe" || W == "tc" || W == "txe" ||
            W == "rxe" || W == "listtable" || W == "listoverridetable" || W == "revtbl" || W == "atnid" ||
            W == "atnauthor" || W == "private") {
            BeginSkip();
            return;
        }

        switch (state.Dest) {
        case TDest::FontTable:
            FontWord(W, Has, Value);
            return;
        case TDest::ColorTable:
            if (W == "red")
                CurColor.Red = std::clamp(Value, 0, 255), CurColor.Auto = false;
            else if (W == "green")
                CurColor.Green = std::clamp(Value, 0, 255), CurColor.Auto = false;
            else if (W == "blue")
                CurColor.Blue = std::clamp(Value, 0, 255), CurColor.Auto = false;
            return;
        case TDest::Pict:
            PictWord(W, Has, Value);
            return;
        case TDest::Object:
            if (!Objects.empty()) {
                if (W == "objw")
                    Objects.back()->Width = Value;
                else if (W == "objh")
                    Objects.back()->Height = Value;
            }
            return;
        case TDest::Body:
        case TDest::Field: // formatting there is inherited by the instruction and the result
        case TDest::FldInst:
        case TDest::FldRslt:
            break;
        default:
            return; // an object's result, a bookmark name: no formatting
        }

        // Character formatting.
        TCharFormat &ch = state.Char;
        TUnderline underline;
        // Back to the default character format, but with the font named by "\deff" and not the one
        // a fresh TCharFormat holds.
        if (W == "plain") {
            ch = TCharFormat();
            ch.Font = Doc.DefaultFont;
        } else if (W == "b")
            ch.Bold = on;
        else if (W == "i")
            ch.Italic = on;
        else if (W == "strike")
            ch.Strike = on;
        else if (W == "striked")
            ch.DoubleStrike = on;
        else if (W == "protect")
            ch.Protected = on;
        else if (W == "disabled")
            ch.Disabled = on;
        else if (W == "v")
            ch.Hidden = on;
        else if (UnderlineOf(W, underline))
            ch.Underline = on ? underline : TUnderline::None;
        else if (W == "ul0")
            ch.Underline = TUnderline::None;
        else if (W == "super")
            ch.Vertical = TVertical::Super;
        else if (W == "sub")
            ch.Vertical = TVertical::Sub;
        else if (W == "nosupersub")
            ch.Vertical = TVertical::Normal;
        else if (W == "up")
            ch.Raise = Has ? Value : 6;
        else if (W == "dn")
            ch.Raise = -(Has ? Value : 6);
        else if (W == "fs")
            ch.Size = Has && Value > 0 ? std::min(Value, 3276) : 24;
        else if (W == "f") {
            // Without a number the word names no font, and the current one stays.
            if (Has)
                ch.Font = Value;
        } else if (W == "cf")
            ch.Color = ColorIndex(Value);
        else if (W == "highlight" || W == "cb")
            ch.Highlight = ColorIndex(Value);
        else if (W == "uc")
            state.Uc = std::clamp(Value, 0, 16);
        else
            ParaWord(W, Has, Value);
    }

    // Builds one entry of the font table. Entries may stand in groups of their own or one after
    // another in the table's group, and both forms are read.
    void FontWord(QByteArrayView W, bool Has, int Value)
    {
        if (W == "f") {
            // An entry not ended by ";" is stored before the next one begins, or its name and
            // number would be lost.
            CommitFont();
            CurFont = TFont();
            CurFont.Number = Has ? Value : 0;
            FontOpen = true;
            // A font group closing commits its entry even without ";".
            if (Stack.size() >= 2 && Stack[Stack.size() - 2].Dest == TDest::FontTable)
                St().OwnsFont = true;
            return;
        }
        // Properties before the first "\f" belong to no entry and are ignored.
        if (!FontOpen)
            return;
        // A charset or pitch out of range becomes -1; for the charset, CodePageOf then uses the
        // document's code page.
        if (W == "fcharset")
            CurFont.Charset = Value >= 0 && Value <= 255 ? Value : -1;
        else if (W == "fprq")
            CurFont.Pitch = Value >= 0 && Value <= 2 ? Value : -1;
        else if (W == "fnil" || W == "froman" || W == "fswiss" || W == "fmodern" || W == "fscript" ||
                 W == "fdecor" || W == "ftech" || W == "fbidi")
            CurFont.Family = W == "fnil" ? QByteArray() : W.toByteArray();
    }

    // Sets the format and the measures of the innermost open picture. The last format word given
    // wins.
    void PictWord(QByteArrayView W, bool Has, int Value)
    {
        if (Picts.empty())
            return;
        TPicture &p = *Picts.back();
        if (W == "pngblip" || W == "jpegblip" || W == "emfblip" || W == "wmetafile" || W == "dibitmap" ||
            W == "wbitmap" || W == "macpict" || W == "pmmetafile") {
            p.Kind = W.toByteArray();
            // The number of the format word is kept beside it, 8 for "\wmetafile8"; a missing or
            // negative one becomes -1.
            p.KindParam = Has && Value >= 0 ? Value : -1;
        } else if (W == "picw")
            p.Width = Value;
        else if (W == "pich")
            p.Height = Value;
        else if (W == "picwgoal")
            p.GoalWidth = Value;
        else if (W == "pichgoal")
            p.GoalHeight = Value;
        else if (W == "picscalex")
            p.ScaleX = Value;
        else if (W == "picscaley")
            p.ScaleY = Value;
    }

    void ParaWord(QByteArrayView W, bool Has, int Value)
    {
        TState &state = St();
        TParaFormat &pa = state.Para;
        const bool on = !Has || Value != 0;
        if (W == "par") {
            // The format stays in the group's state, so the next paragraph has it too until
            // "\pard" or another word changes it.
            EndParagraph();
        } else if (W == "pard") {
            // Leaving the table is part of the reset: a paragraph in a cell has to say "\intbl"
            // again after "\pard".
            pa = TParaFormat();
            state.InTable = false;
        } else if (W == "ql")
            pa.Align = TAlign::Left;
        else if (W == "qc")
            pa.Align = TAlign::Center;
        else if (W == "qr")
            pa.Align = TAlign::Right;
        else if (W == "qj")
            pa.Align = TAlign::Justify;
        else if (W == "qd")
            pa.Align = TAlign::Distribute;
        else if (W == "li" || W == "lin")
            pa.LeftIndent = Value;
        else if (W == "ri" || W == "rin")
            pa.RightIndent = Value;
        else if (W == "fi")
            pa.FirstIndent = Value;
        else if (W == "sb")
            pa.SpaceBefore = Value;
        else if (W == "sa")
            pa.SpaceAfter = Value;
        else if (W == "sl")
            pa.LineSpacing = Value == 1000 ? 0 : Value; // \sl1000 is Word's "automatic"
        else if (W == "slmult")
            pa.LineMultiple = on;
        else if (W == "tqr")
            state.TabKind = TTabKind::Right;
        else if (W == "tqc")
            state.TabKind = TTabKind::Center;
        else if (W == "tqdec")
            state.TabKind = TTabKind::Decimal;
        else if (W == "tldot")
            state.TabLeader = TTabLeader::Dots;
        else if (W == "tlhyph")
            state.TabLeader = TTabLeader::Hyphens;
        else if (W == "tlul")
            state.TabLeader = TTabLeader::Underline;
        else if (W == "tlth")
            state.TabLeader = TTabLeader::Thick;
        else if (W == "tleq")
            state.TabLeader = TTabLeader::Equals;
        else if (W == "tx" || W == "tb") {
            // The stop takes the kind and leader read before it: "\tqr\tldot\tx5000" gives a
            // right-aligned stop with dots at 5000, and a plain "\tx" after it is left-aligned
            // again without a leader. A bar stop has a fixed kind and no leader.
            TTab tab;
            tab.Position = Value;
            tab.Kind = W == "tb" ? TTabKind::Bar : state.TabKind;
            tab.Leader = W == "tb" ? TTabLeader::None : state.TabLeader;
            // Every paragraph and every open group holds its format whole: stops beyond what a
            // word processor keeps (64) would multiply with them.
            if (pa.Tabs.size() < size_t(RtfMaxTabStops))
                pa.Tabs.push_back(tab);
            state.TabKind = TTabKind::Left;
            state.TabLeader = TTabLeader::None;
        } else if (W == "keep")
            pa.KeepTogether = on;
        else if (W == "keepn")
            pa.KeepWithNext = on;
        else if (W == "pagebb")
            pa.PageBreakBefore = on;
        else if (W == "intbl")
            state.InTable = true;
        else
            OtherWord(W, Has, Value);
    }

    // The last stage: special characters and breaks, then rows, cells, sections and document
    // settings. A word that matches nothing here is ignored, so unknown RTF does not stop the
    // reading.
    void OtherWord(QByteArrayView W, bool Has, int Value)
    {
        TState &state = St();
        // Special characters.
        static const struct {
            const char *Word;
            char16_t Char;
        } chars[] = {{"emdash", 0x2014},  {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
                     {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
                     {"enspace", 0x2002}, {"qmspace", 0x2005},   {"zwj", 0x200D},       {"zwnj", 0x200C},
                     {"ltrmark", 0x200E}, {"rtlmark", 0x200F}};
        for (const auto &c : chars)
            if (W == c.Word) {
                if (TextDest())
                    AddChar(c.Char);
                return;
            }
        if (W == "tab") {
            if (state.Dest == TDest::Body || state.Dest == TDest::FldRslt || state.Dest == TDest::FldInst)
                AddSimple(TInlineKind::Tab);
        } else if (W == "line") {
            if (state.Dest == TDest::Body || state.Dest == TDest::FldRslt)
                AddSimple(TInlineKind::LineBreak);
        } else if (W == "page") {
            if (state.Dest == TDest::Body || state.Dest == TDest::FldRslt)
                AddSimple(TInlineKind::PageBreak);
        } else if (W == "cell" || W == "nestcell") {
            // Cells and rows of nested tables are treated as those of an outer one, so they come
            // out as cells and rows of the model without nesting. EndCell checks the destination
            // itself.
            EndCell();
        } else if (W == "row" || W == "nestrow") {
            if (state.Dest == TDest::Body)
                EndRow(true);
        } else if (state.Dest != TDest::Body) {
            return; // rows, sections and document settings only in the document's text
        } else if (W == "trowd") {
            // A new row definition starts from nothing. The border target is reset too, so that a
            // style word right after it does not change a border chosen earlier.
            RowDef = TRow();
            CellDefs.clear();
            PendingCell = TCellDef();
            BorderTarget = &Dummy;
        } else if (W == "trql")
            RowDef.Align = TAlign::Left;
        else if (W == "trqc")
            RowDef.Align = TAlign::Center;
        else if (W == "trqr")
            RowDef.Align = TAlign::Right;
        else if (W == "trleft")
            RowDef.Left = Value;
        else if (W == "trgaph")
            RowDef.Gap = Value;
        else if (W == "trrh")
            RowDef.Height = Value;
        else if (W == "trhdr")
            RowDef.Header = !Has || Value != 0;
        else if (W == "trbrdrt")
            BorderTarget = &RowDef.BorderTop;
        else if (W == "trbrdrl")
            BorderTarget = &RowDef.BorderLeft;
        else if (W == "trbrdrb")
            BorderTarget = &RowDef.BorderBottom;
        else if (W == "trbrdrr")
            BorderTarget = &RowDef.BorderRight;
        else if (W == "trbrdrh")
            BorderTarget = &RowDef.BorderH;
        else if (W == "trbrdrv")
            BorderTarget = &RowDef.BorderV;
        else if (W == "clbrdrt")
            BorderTarget = &PendingCell.Top;
        else if (W == "clbrdrl")
            BorderTarget = &PendingCell.Left;
        else if (W == "clbrdrb")
            BorderTarget = &PendingCell.Bottom;
        else if (W == "clbrdrr")
            BorderTarget = &PendingCell.Right;
        else if (W == "brdrt" || W == "brdrl" || W == "brdrb" || W == "brdrr" || W == "box" ||
                 W == "brdrbtw" || W == "brdrbar")
            BorderTarget = &Dummy; // paragraph borders are not kept
        else if (W == "brdrw")
            BorderTarget->Width = std::max(Value, 0);
        else if (W == "brdrcf")
            BorderTarget->Color = ColorIndex(Value);
        else if (W == "clvmgf")
            PendingCell.Vertical = TMerge::First;
        else if (W == "clvmrg")
            PendingCell.Vertical = TMerge::Continue;
        else if (W == "clmgf")
            PendingCell.Horizontal = TMerge::First;
        else if (W == "clmrg")
            PendingCell.Horizontal = TMerge::Continue;
        else if (W == "clvertalt")
            PendingCell.Align = TCellAlign::Top;
        else if (W == "clvertalc")
            PendingCell.Align = TCellAlign::Center;
        else if (W == "clvertalb")
            PendingCell.Align = TCellAlign::Bottom;
        else if (W == "cellx") {
            // The position ends the definition of a cell, so borders, merging and alignment come
            // before it: in "\clbrdrt\brdrs\cellx2000" the top border belongs to the cell ending
            // at 2000. Resetting the border target keeps later style words away from the next
            // cell.
            PendingCell.RightEdge = Value;
            Charge(sizeof(TCellDef));
            CellDefs.push_back(PendingCell);
            PendingCell = TCellDef();
            BorderTarget = &Dummy;
        } else if (W == "sect")
            EndSection();
        else if (W == "sectd")
            CurPage = Doc.Page;
        else if (W == "pgwsxn")
            PageValue(&TPage::Width, Value, false);
        else if (W == "pghsxn")
            PageValue(&TPage::Height, Value, false);
        else if (W == "marglsxn")
            PageValue(&TPage::MarginLeft, Value, false);
        else if (W == "margrsxn")
            PageValue(&TPage::MarginRight, Value, false);
        else if (W == "margtsxn")
            PageValue(&TPage::MarginTop, Value, false);
        else if (W == "margbsxn")
            PageValue(&TPage::MarginBottom, Value, false);
        else if (W == "lndscpsxn")
            CurPage.Landscape = true;
        else if (W == "paperw")
            PageValue(&TPage::Width, Value, true);
        else if (W == "paperh")
            PageValue(&TPage::Height, Value, true);
        else if (W == "margl")
            PageValue(&TPage::MarginLeft, Value, true);
        else if (W == "margr")
            PageValue(&TPage::MarginRight, Value, true);
        else if (W == "margt")
            PageValue(&TPage::MarginTop, Value, true);
        else if (W == "margb")
            PageValue(&TPage::MarginBottom, Value, true);
        else if (W == "landscape")
            CurPage.Landscape = Doc.Page.Landscape = true;
        else if (W == "ansicpg") {
            // A page of zero or below is no code page, and the one in force stays.
            if (Value > 0)
                Doc.CodePage = Value;
        } else if (W == "mac")
            Doc.CodePage = 10000;
        else if (W == "pc")
            Doc.CodePage = 437;
        else if (W == "pca")
            Doc.CodePage = 850;
        else if (W == "deff") {
            // The current group takes the default font at once, so that text before any "\f" is
            // decoded and shown in it; groups opened later inherit it.
            Doc.DefaultFont = Value;
            state.Char.Font = Value;
        } else {
            bool known = false;
            // Style words apply to whatever border was named last. A word that is no style falls
            // through without effect.
            const TBorderStyle style = BorderStyleOf(W, known);
            if (known)
                BorderTarget->Style = style;
        }
    }
};

} // namespace

// Throws EQvError when the input is no RTF, is malformed in a way that cannot be read over, or
// passes a limit; otherwise answers the whole document.
TDocument ReadRtf(const QByteArray &Rtf, const TRtfTextLimits &ALimits)
{
    TRtfReader reader(Rtf, ALimits);
    return reader.Read();
}

// Checks plain text against the same limits as the RTF reader and with the same messages, but
// answers the message instead of throwing; an empty string means the text fits. It counts bytes,
// so text in a multi-byte encoding counts for more than its characters.
QString PlainTextOverLimits(QByteArrayView AText, const TRtfTextLimits &ALimits)
{
    // The text before the first line break is a paragraph already, so "a", CR, LF, "b" makes two.
    qint64 paragraphs = 1;
    qint64 length = 0;
    qint64 chars = ALimits.CharsBefore;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char c = AText[i];
        if (c != '\n' && c != '\r') {
            if (ALimits.MaxParagraphChars > 0 && ++length > ALimits.MaxParagraphChars)
                return ParagraphTooLong(ALimits.MaxParagraphChars);
            if (ALimits.MaxChars > 0 && ++chars > ALimits.MaxChars)
                return TooManyChars(ALimits.MaxChars, ALimits.CharsBefore);
            continue;
        }
        // CR and LF together are one line break; without this step each such line end would count
        // as two paragraphs.
        if (c == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n')
            ++i;
        length = 0;
        if (ALimits.MaxParagraphs > 0 && ++paragraphs > ALimits.MaxParagraphs)
            return TooManyParagraphs(ALimits.MaxParagraphs);
    }
    return QString();
}

} // namespace rich
