#include "report/RichTextQt.h"

#include "base/UtoRTF.h"
#include "base/u_Errors.h"
#include "base/u_RtfEq.h"
#include "base/u_ScopeGuards.h"
#include "plan/u_BackImageList.h"
#include "report/RtfReader.h"
#include "report/RtfWriter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace rich {

static_assert(MaxDocumentPicturePixels == MaxPicturePixels, "a document holds at least its largest picture");

namespace {

// Twips per pixel at 96 pixels per inch, the editor's unit.
constexpr double TwipsPerPixel = 15.0;

enum TProp {
    PropOpaque = QTextFormat::UserProperty + 0x5100, // RTF of an item Qt cannot show
    PropFontNumber,
    PropColor,
    PropHighlight,
    PropUnderline,
    PropDoubleStrike,
    PropRaise,
    PropField,   // RTF of a shown field, its result left out
    PropFieldId, // tells adjacent fields apart
    PropTabs,
    PropKeepNext,
    PropDistribute,
    PropSection,
    PropFiller, // a block Qt needs around a table, not part of the document
    PropDocument,
    PropTable,
    PropKeptTable, // a table shown as a paragraph
    PropKeptId,
    PropProtected,
    PropDisabled,
    PropHidden,
    PropOpaqueKey,   // a hash of the bytes of PropOpaque or PropTable
    PropPictureData, // the bytes of the picture whose RTF PropOpaque holds without them
};

// Qt finds a format among the document's by a hash that sees a byte array's type only: the key
// tells kept items and tables apart, or every object would be compared with every other one
// (20,000 boxes took 50 s).
void SetPacked(QTextFormat &AFormat, int AProperty, const QByteArray &APacked, size_t ASalt = 0)
{
    AFormat.setProperty(AProperty, APacked);
    AFormat.setProperty(PropOpaqueKey, int(qHash(APacked) ^ ASalt));
}

// The picture of an item, when it has bytes.
const TPicture *PictureOf(const TInline &AItem)
{
    return AItem.Kind == TInlineKind::Picture && !AItem.Picture.empty() &&
                   !AItem.Picture.front().Data.isEmpty()
               ? &AItem.Picture.front()
               : nullptr;
}

// An item Qt cannot show, kept on its character: its RTF, and a picture's bytes beside it, shared
// with the document read (as hexadecimal text in the RTF they would take twice their size again).
void SetOpaque(QTextFormat &AFormat, const TInline &AItem, const QByteArray &APacked)
{
    const TPicture *picture = PictureOf(AItem);
    SetPacked(AFormat, PropOpaque, APacked, picture ? size_t(picture->Data.size()) : 0);
    if (picture)
        AFormat.setProperty(PropPictureData, picture->Data);
}

// The member of the model's character format that holds a flag.
bool TCharFormat::*FlagMember(TTextFlag AFlag)
{
    switch (AFlag) {
    case TTextFlag::Protected:
        return &TCharFormat::Protected;
    case TTextFlag::Disabled:
        return &TCharFormat::Disabled;
    case TTextFlag::Hidden:
        break;
    }
    return &TCharFormat::Hidden;
}

int FlagProperty(TTextFlag AFlag)
{
    switch (AFlag) {
    case TTextFlag::Protected:
        return PropProtected;
    case TTextFlag::Disabled:
        return PropDisabled;
    case TTextFlag::Hidden:
        break;
    }
    return PropHidden;
}

// Qt's nearest line for an underline kind.
QTextCharFormat::UnderlineStyle ShownUnderline(TUnderline U)
{
    switch (U) {
    case TUnderline::None:
        return QTextCharFormat::NoUnderline;
    case TUnderline::Dash:
    case TUnderline::LongDash:
        return QTextCharFormat::DashUnderline;
    case TUnderline::Dotted:
        return QTextCharFormat::DotLine;
    case TUnderline::DashDot:
        return QTextCharFormat::DashDotLine;
    case TUnderline::DashDotDot:
        return QTextCharFormat::DashDotDotLine;
    case TUnderline::Wave:
    case TUnderline::DoubleWave:
        return QTextCharFormat::WaveUnderline;
    default:
        return QTextCharFormat::SingleUnderline;
    }
}

// Grid cells the tables of a document show together; a table beyond what is left is kept whole
// instead, shown as a paragraph that names it. Qt's table model holds every cell of the grid and
// lays a table out whole: 10,000 cells of one table take 0.6 s (50,000 took 36 s).
constexpr qint64 MaxShownCells = 10000;

// Boxes drawn with their text (an equation worked out): some 0.3 ms each.
constexpr int MaxDrawnBoxes = 2000;

constexpr int OpaqueObjectType = QTextFormat::UserObject + 0x51;

double Px(int Twips)
{
    return Twips / TwipsPerPixel;
}

int Twips(double Pixels)
{
    return int(std::lround(Pixels * TwipsPerPixel));
}

// One item, a table or the document's settings as RTF of a document of their own, held without
// the writer's room to grow: a document keeps one for every object.
QByteArray PackDocument(const TDocument &Doc)
{
    QByteArray packed = WriteRtf(Doc);
    packed.squeeze();
    return packed;
}

TDocument PackHolder(const TDocument &Doc)
{
    TDocument d;
    d.CodePage = 1251;
    d.DefaultFont = Doc.DefaultFont;
    d.Sections.emplace_back();
    return d;
}

QByteArray PackItem(const TDocument &Doc, const TInline &Item)
{
    TDocument d = PackHolder(Doc);
    TBlock b;
    b.Para.emplace_back();
    b.Para.front().Items.push_back(Item);
    d.Sections.front().Blocks.push_back(std::move(b));
    return PackDocument(d);
}

bool UnpackItem(const QByteArray &Rtf, TInline &Item)
{
    try {
        const TDocument d = ReadRtf(Rtf);
        if (d.Sections.empty() || d.Sections.front().Blocks.empty())
            return false;
        const TBlock &b = d.Sections.front().Blocks.front();
        if (b.Para.empty() || b.Para.front().Items.empty())
            return false;
        Item = b.Para.front().Items.front();
        return true;
    } catch (const EQvError &) {
        return false;
    }
}

QString TabsText(const std::vector<TTab> &Tabs)
{
    QStringList parts;
    for (const TTab &t : Tabs)
        parts << QStringLiteral("%1,%2,%3").arg(t.Position).arg(int(t.Kind)).arg(int(t.Leader));
    return parts.join(QLatin1Char(';'));
}

std::vector<TTab> TabsFromText(const QString &Text)
{
    std::vector<TTab> tabs;
    for (const QString &part : Text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList v = part.split(QLatin1Char(','));
        if (v.size() != 3)
            continue;
        TTab t;
        t.Position = v[0].toInt();
        t.Kind = TTabKind(std::clamp(v[1].toInt(), 0, int(TTabKind::Bar)));
        t.Leader = TTabLeader(std::clamp(v[2].toInt(), 0, int(TTabLeader::Equals)));
        tabs.push_back(t);
    }
    return tabs;
}

QList<QTextOption::Tab> QtTabs(const std::vector<TTab> &Tabs)
{
    QList<QTextOption::Tab> tabs;
    for (const TTab &t : Tabs) {
        QTextOption::TabType type = QTextOption::LeftTab;
        QChar delimiter;
        if (t.Kind == TTabKind::Right)
            type = QTextOption::RightTab;
        else if (t.Kind == TTabKind::Center)
            type = QTextOption::CenterTab;
        else if (t.Kind == TTabKind::Decimal) {
            type = QTextOption::DelimiterTab;
            delimiter = QLatin1Char(',');
        }
        tabs << QTextOption::Tab(Px(t.Position), type, delimiter);
    }
    return tabs;
}

// The grid of a table: every cell boundary of every row, and the column a boundary starts.
struct TGrid {
    std::vector<int> Bounds;
    int Column(int X) const
    {
        return int(std::lower_bound(Bounds.begin(), Bounds.end(), X) - Bounds.begin());
    }
    int Columns() const { return std::max(int(Bounds.size()) - 1, 1); }
};

int CellLeftOf(const TRow &Row, size_t K)
{
    return K == 0 ? Row.Left : Row.Cells[K - 1].Def.RightEdge;
}

TGrid GridOf(const TTable &T)
{
    std::set<int> bounds;
    for (const TRow &row : T.Rows) {
        bounds.insert(row.Left);
        for (size_t k = 0; k < row.Cells.size(); ++k)
            bounds.insert(std::max(row.Cells[k].Def.RightEdge, CellLeftOf(row, k)));
    }
    return TGrid{std::vector<int>(bounds.begin(), bounds.end())};
}

// A cell's place in the Qt table: first column and the columns it covers.
struct TPlace {
    int Column = 0;
    int Span = 1;
    bool Shown = true; // false for a continuation of a merge, which Qt folds into another cell
};

std::vector<TPlace> PlacesOf(const TRow &Row, const TGrid &Grid)
{
    std::vector<TPlace> places(Row.Cells.size());
    for (size_t k = 0; k < Row.Cells.size(); ++k) {
        const TCellDef &d = Row.Cells[k].Def;
        TPlace &p = places[k];
        p.Column = std::min(Grid.Column(CellLeftOf(Row, k)), Grid.Columns() - 1);
        const int right = Grid.Column(std::max(d.RightEdge, CellLeftOf(Row, k)));
        p.Span = std::max(right - p.Column, 1);
        p.Shown = d.Vertical != TMerge::Continue && !(d.Horizontal == TMerge::Continue && k > 0);
    }
    // A horizontal merge reaches over its continuations.
    for (size_t k = 0; k < places.size(); ++k)
        if (Row.Cells[k].Def.Horizontal == TMerge::First)
            for (size_t j = k + 1; j < places.size() && Row.Cells[j].Def.Horizontal == TMerge::Continue; ++j)
                places[k].Span =
                    std::max(places[k].Span, places[j].Column + places[j].Span - places[k].Column);
    // Cells of a damaged row may overlap: the first one takes the place, the others are kept unseen.
    int free = 0;
    for (TPlace &p : places) {
        if (p.Column < free)
            p.Shown = false;
        else
            free = p.Column + p.Span;
    }
    return places;
}

class TToQt {
public:
    TToQt(const TDocument &ADoc, QTextDocument &ATarget)
        : Doc(ADoc), Fonts(ADoc.Fonts), Target(ATarget), Cursor(&ATarget)
    {
    }

    int WithheldPictures() const { return Withheld; }

    void Run()
    {
        // One edit without undo steps: Qt lays the document out once, when it is whole, and keeps
        // nothing to undo the building with (a step per paragraph laid out again and again took
        // minutes for a long document).
        const bool undo = Target.isUndoRedoEnabled();
        Target.setUndoRedoEnabled(false);
        Target.clear();
        QTextCursor edit(&Target);
        edit.beginEditBlock();
        const TScopeExit close([&] {
            edit.endEditBlock();
            Target.setUndoRedoEnabled(undo);
        });
        Cursor = QTextCursor(&Target);
        // The document's settings without its text: every member of TDocument but the blocks,
        // taken one by one, since a copy of the whole would hold the text twice for a moment.
        TDocument settings;
        settings.CodePage = Doc.CodePage;
        settings.DefaultFont = Doc.DefaultFont;
        settings.Fonts = Doc.Fonts;
        settings.Colors = Doc.Colors;
        settings.Page = Doc.Page;
        for (const TSection &s : Doc.Sections)
            settings.Sections.push_back(TSection{s.Page, {}});
        QTextFrameFormat root = Target.rootFrame()->frameFormat();
        root.setProperty(PropDocument, PackDocument(settings));
        Target.rootFrame()->setFrameFormat(root);
        Filler(0);
        bool unused = true; // the cursor stands in an empty block nothing was put into yet
        for (size_t s = 0; s < Doc.Sections.size(); ++s)
            for (const TBlock &block : Doc.Sections[s].Blocks) {
                if (block.Kind == TBlock::Paragraph && !block.Para.empty()) {
                    if (!unused)
                        Cursor.insertBlock();
                    Paragraph(block.Para.front(), int(s));
                    unused = false;
                } else if (block.Kind == TBlock::Table && !block.Tab.empty()) {
                    if (!unused)
                        Cursor.insertBlock();
                    const TTable &table = block.Tab.front();
                    const qint64 cells = qint64(table.Rows.size()) * GridOf(table).Columns();
                    if (cells > CellsLeft) {
                        KeptTable(table, int(s));
                        unused = false;
                        continue;
                    }
                    CellsLeft -= cells;
                    Filler(int(s));
                    Table(block.Tab.front(), int(s));
                    Cursor.movePosition(QTextCursor::End);
                    Filler(int(s));
                    unused = true;
                }
            }
    }

private:
    const TDocument &Doc;
    const TFontIndex Fonts;
    QTextDocument &Target;
    QTextCursor Cursor;
    int NextField = 1;
    int NextImage = 1;
    // Pixels the pictures shown may still take, and the pictures shown as boxes for want of them.
    qint64 PixelsLeft = MaxDocumentPicturePixels;
    int Withheld = 0;
    int DrawnLeft = MaxDrawnBoxes;
    bool SharedBoxAdded = false;
    // Grid cells the tables shown may still take.
    qint64 CellsLeft = MaxShownCells;

    // A table too large for Qt's table model: one paragraph that names it and keeps it.
    void KeptTable(const TTable &T, int Section)
    {
        QTextBlockFormat f;
        f.setProperty(PropSection, Section);
        f.setProperty(PropKeptTable, PackTable(T));
        f.setProperty(PropKeptId, NextField++);
        Cursor.setBlockFormat(f);
        Cursor.insertText(QStringLiteral("[Таблица: строк %1]").arg(T.Rows.size()), QTextCharFormat());
    }

    QByteArray PackTable(const TTable &T) const
    {
        TDocument holder = PackHolder(Doc);
        TBlock block;
        block.Kind = TBlock::Table;
        block.Tab.push_back(T);
        holder.Sections.front().Blocks.push_back(std::move(block));
        return PackDocument(holder);
    }

    void Filler(int Section)
    {
        QTextBlockFormat f;
        f.setProperty(PropFiller, true);
        f.setProperty(PropSection, Section);
        Cursor.setBlockFormat(f);
    }

    QTextCharFormat CharFormat(const TCharFormat &F) const
    {
        QTextCharFormat c;
        const TFont *font = Fonts.Find(F.Font);
        if (font && !font->Name.isEmpty())
            c.setFontFamilies({font->Name});
        c.setProperty(PropFontNumber, F.Font);
        c.setFontPointSize(F.Size / 2.0);
        c.setFontWeight(F.Bold ? QFont::Bold : QFont::Normal);
        c.setFontItalic(F.Italic);
        c.setFontStrikeOut(F.Strike || F.DoubleStrike);
        if (F.DoubleStrike)
            c.setProperty(PropDoubleStrike, true);
        if (F.Underline != TUnderline::None)
            SetUnderline(c, F.Underline);
        for (const TTextFlag flag : {TTextFlag::Protected, TTextFlag::Disabled, TTextFlag::Hidden})
            if (F.*FlagMember(flag))
                SetTextFlag(c, flag, true);
        if (F.Vertical == TVertical::Super)
            c.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (F.Vertical == TVertical::Sub)
            c.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (F.Raise)
            c.setProperty(PropRaise, F.Raise);
        // A number the colour table lacks shows nothing but is kept.
        if (F.Color)
            c.setProperty(PropColor, F.Color);
        if (const TColor *color = ColorAt(F.Color))
            c.setForeground(QColor(color->Red, color->Green, color->Blue));
        if (F.Highlight)
            c.setProperty(PropHighlight, F.Highlight);
        if (const TColor *color = ColorAt(F.Highlight))
            c.setBackground(QColor(color->Red, color->Green, color->Blue));
        return c;
    }

    const TColor *ColorAt(int Index) const
    {
        if (Index <= 0 || Index >= int(Doc.Colors.size()) || Doc.Colors[size_t(Index)].Auto)
            return nullptr;
        return &Doc.Colors[size_t(Index)];
    }

    QTextBlockFormat BlockFormat(const TParaFormat &F, int Section) const
    {
        QTextBlockFormat b;
        switch (F.Align) {
        case TAlign::Left:
            b.setAlignment(Qt::AlignLeft);
            break;
        case TAlign::Center:
            b.setAlignment(Qt::AlignHCenter);
            break;
        case TAlign::Right:
            b.setAlignment(Qt::AlignRight);
            break;
        case TAlign::Justify:
            b.setAlignment(Qt::AlignJustify);
            break;
        case TAlign::Distribute:
            b.setAlignment(Qt::AlignJustify);
            b.setProperty(PropDistribute, true);
            break;
        }
        b.setLeftMargin(Px(F.LeftIndent));
        b.setRightMargin(Px(F.RightIndent));
        b.setTextIndent(Px(F.FirstIndent));
        b.setTopMargin(Px(F.SpaceBefore));
        b.setBottomMargin(Px(F.SpaceAfter));
        if (F.LineSpacing != 0) {
            if (F.LineMultiple)
                b.setLineHeight(F.LineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
            else if (F.LineSpacing > 0)
                b.setLineHeight(Px(F.LineSpacing), QTextBlockFormat::MinimumHeight);
            else
                b.setLineHeight(Px(-F.LineSpacing), QTextBlockFormat::FixedHeight);
        }
        if (!F.Tabs.empty()) {
            b.setTabPositions(QtTabs(F.Tabs));
            b.setProperty(PropTabs, TabsText(F.Tabs));
        }
        b.setNonBreakableLines(F.KeepTogether);
        if (F.KeepWithNext)
            b.setProperty(PropKeepNext, true);
        if (F.PageBreakBefore)
            b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        b.setProperty(PropSection, Section);
        return b;
    }

    // Whether Qt can show a field: its result is text on one line of paragraph.
    static bool Shown(const TInline &Field)
    {
        if (FieldKind(Field) == QLatin1String("EQ"))
            return false;
        // A character that means structure to Qt would split or change the result: such a
        // field is kept whole instead.
        for (const TInline &r : Field.Result)
            if ((r.Kind != TInlineKind::Text && r.Kind != TInlineKind::Tab) ||
                std::any_of(r.Text.cbegin(), r.Text.cend(), QtSpecial))
                return false;
        return !Field.Result.empty();
    }

    // An equation without a result shows its formula worked out as for readers other than Word.
    static QString EquationText(const TInline &Field)
    {
        QString source;
        for (const QChar ch : PlainText(Field.Instruction)) {
            if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}'))
                source += QLatin1Char('\\');
            source += ch;
        }
        const QByteArray result = RtfEqResult("{" + RtfEncode(source) + "}");
        try {
            const TDocument d = ReadRtf("{\\rtf1\\ansi\\ansicpg1251 " + result + "}");
            QStringList lines;
            for (const TSection &s : d.Sections)
                for (const TBlock &b : s.Blocks)
                    for (const TParagraph &p : b.Para)
                        lines << rich::PlainText(p.Items);
            return lines.join(QLatin1Char('\n')).trimmed();
        } catch (const EQvError &) {
            return PlainText(Field.Instruction).trimmed();
        }
    }

    // The picture data decoded when its header's size fits what is left of the document's pixel
    // budget; a null image otherwise (a picture over the budget is counted as withheld).
    QImage Decoded(const TPicture &P)
    {
        const char *format = P.Kind == "pngblip" ? "PNG" : P.Kind == "jpegblip" ? "JPEG" : nullptr;
        if (format == nullptr)
            return QImage();
        QByteArray data = P.Data; // shares the bytes; QBuffer wants a non-const array
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        const QSize size = QImageReader(&buffer, format).size();
        if (!size.isValid())
            return QImage();
        if (qint64(size.width()) * size.height() > PixelsLeft) {
            ++Withheld;
            return QImage();
        }
        QImage image;
        if (!ReadForeignPicture(P.Data, image, nullptr, format))
            return QImage();
        PixelsLeft -= qint64(image.width()) * image.height();
        return image;
    }

    // One empty frame shown, stretched, for every box beyond what is drawn (MaxDrawnBoxes, the
    // pixel budget): a box then costs its format alone.
    QUrl SharedBox()
    {
        const QUrl name(QStringLiteral("qvrich-image:box"));
        if (!SharedBoxAdded) {
            QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setPen(QColor(60, 60, 110));
            painter.drawRect(0, 0, 15, 15);
            painter.end(); // or the image would be copied while painted on
            Target.addResource(QTextDocument::ImageResource, name, image);
            SharedBoxAdded = true;
        }
        return name;
    }

    // What an item Qt cannot show stands for in the editor, and the size it is shown at: a field
    // its result (an equation without one its worked-out formula), a metafile, an object or a
    // picture over the budget a framed box of its size, an object with a picture of its result
    // that picture. A null image for what takes no room. A box is drawn at most as large as the
    // budget still allows and shown stretched; beyond MaxDrawnBoxes, or with less than a
    // thumbnail's pixels left, the shared frame (Shared) stands for it.
    struct TStandIn {
        QImage Image;
        QSize Size;
        bool Shared = false;
    };
    TStandIn StandIn(const TInline &Item)
    {
        QString text;
        QSizeF size; // pixels; empty: as large as the text
        int halfPoints = 24;
        const bool spent = DrawnLeft <= 0 || PixelsLeft < 64 * 64;
        if (Item.Kind == TInlineKind::Field) {
            for (const TInline &run : Item.Instruction)
                if (run.Kind == TInlineKind::Text && !run.Text.trimmed().isEmpty()) {
                    halfPoints = run.Format.Size;
                    break;
                }
            if (spent) {
                const int side = int(std::lround(std::clamp(halfPoints, 8, 144) / 1.5));
                return {QImage(), QSize(side, side), true};
            }
            text = PlainText(Item.Result).trimmed();
            if (text.isEmpty() && FieldKind(Item) == QLatin1String("EQ"))
                text = EquationText(Item);
            if (text.isEmpty())
                text = PlainText(Item.Instruction).trimmed();
        } else if (Item.Kind == TInlineKind::Picture && !Item.Picture.empty()) {
            const TPicture &p = Item.Picture.front();
            const bool metafile = p.Kind == "wmetafile" || p.Kind == "emfblip";
            const double w = p.GoalWidth > 0 ? Px(p.GoalWidth) : metafile ? p.Width * 96.0 / 2540 : p.Width;
            const double h = p.GoalHeight > 0 ? Px(p.GoalHeight)
                             : metafile       ? p.Height * 96.0 / 2540
                                              : p.Height;
            size = QSizeF(w * p.ScaleX / 100.0, h * p.ScaleY / 100.0);
            text = QString::fromLatin1(p.Kind);
        } else if (Item.Kind == TInlineKind::Object && !Item.Object.empty()) {
            const TObject &o = Item.Object.front();
            size = QSizeF(Px(o.Width), Px(o.Height));
            for (const TPicture &p : o.Result) {
                QImage image = Decoded(p);
                if (!image.isNull()) {
                    if (size.width() >= 1 && size.height() >= 1 && size.width() < 10000 &&
                        size.height() < 10000)
                        return {image, size.toSize()};
                    return {image, image.size()};
                }
            }
            text = QStringLiteral("OLE");
        } else
            return {};
        if (spent && size.width() >= 1 && size.height() >= 1 && size.width() <= 4000 && size.height() <= 4000)
            return {QImage(), size.toSize(), true};
        if (spent)
            return {QImage(), QSize(16, 16), true};
        --DrawnLeft;
        QFont font;
        font.setPointSizeF(std::clamp(halfPoints, 8, 144) / 2.0);
        const QFontMetricsF metrics(font);
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, 2000, 2000), Qt::AlignLeft, text);
        if (size.width() < 1 || size.height() < 1 || size.width() > 4000 || size.height() > 4000)
            size = QSizeF(std::min(bounds.width() + 4, 2000.0), std::min(bounds.height() + 2, 2000.0));
        const QSize shown = size.toSize().expandedTo(QSize(4, 4));
        const qint64 area = qint64(shown.width()) * shown.height();
        const double scale = area <= PixelsLeft ? 1.0 : std::sqrt(double(PixelsLeft) / double(area));
        QImage image((QSizeF(shown) * scale).toSize().expandedTo(QSize(4, 4)),
                     QImage::Format_ARGB32_Premultiplied);
        PixelsLeft = std::max<qint64>(0, PixelsLeft - qint64(image.width()) * image.height());
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(double(image.width()) / shown.width(), double(image.height()) / shown.height());
        const QRect box(QPoint(0, 0), shown);
        painter.setFont(font);
        painter.setPen(QColor(60, 60, 110));
        if (Item.Kind != TInlineKind::Field)
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawText(box.adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignVCenter, text);
        painter.end();
        return {image, shown};
    }

    // Characters Qt cannot hold as text repeat: the RTF of each, with its format, is made once.
    std::vector<std::pair<TInline, QByteArray>> PackedCharacters;
    QByteArray Packed(const TInline &Item)
    {
        if (PictureOf(Item)) {
            TInline bare = Item;
            bare.Picture.front().Data.clear(); // kept beside (SetOpaque)
            return PackItem(Doc, bare);
        }
        if (Item.Kind != TInlineKind::Text)
            return PackItem(Doc, Item);
        for (const auto &[known, packed] : PackedCharacters)
            if (known.Text == Item.Text && known.Format == Item.Format)
                return packed;
        QByteArray packed = PackItem(Doc, Item);
        if (PackedCharacters.size() < 64)
            PackedCharacters.emplace_back(Item, packed);
        return packed;
    }

    void Opaque(const TInline &Item)
    {
        const QByteArray packed = Packed(Item);
        const TStandIn shown = StandIn(Item);
        if (!shown.Image.isNull() || shown.Shared) {
            QUrl name;
            if (shown.Shared)
                name = SharedBox();
            else {
                name = QUrl(QStringLiteral("qvrich-image:%1").arg(NextImage++));
                Target.addResource(QTextDocument::ImageResource, name, shown.Image);
            }
            QTextImageFormat f;
            f.setName(name.toString());
            f.setWidth(shown.Size.width());
            f.setHeight(shown.Size.height());
            SetOpaque(f, Item, packed);
            Cursor.insertImage(f);
            return;
        }
        QTextCharFormat f;
        f.setObjectType(OpaqueObjectType);
        SetOpaque(f, Item, packed);
        Cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
    }

    void Picture(const TInline &Item)
    {
        const TPicture &p = Item.Picture.front();
        const QImage image = Decoded(p);
        if (image.isNull()) {
            Opaque(Item);
            return;
        }
        const QUrl name(QStringLiteral("qvrich-image:%1").arg(NextImage++));
        Target.addResource(QTextDocument::ImageResource, name, image);
        QTextImageFormat f;
        f.setName(name.toString());
        const double w = p.GoalWidth > 0 ? Px(p.GoalWidth) : image.width();
        const double h = p.GoalHeight > 0 ? Px(p.GoalHeight) : image.height();
        f.setWidth(w * (p.ScaleX > 0 ? p.ScaleX : 100) / 100.0);
        f.setHeight(h * (p.ScaleY > 0 ? p.ScaleY : 100) / 100.0);
        SetOpaque(f, Item, Packed(Item));
        Cursor.insertImage(f);
    }

    // Characters that mean structure to Qt (line and paragraph ends, objects, frames) travel
    // as objects of their own; so does a tab character inside text, which is not a tab item.
    static bool QtSpecial(QChar C)
    {
        const char16_t u = C.unicode();
        return u < 0x20 || u == 0x2028 || u == 0x2029 || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1;
    }

    void InsertText(const TInline &Item)
    {
        const QTextCharFormat format = CharFormat(Item.Format);
        qsizetype from = 0;
        for (qsizetype i = 0; i <= Item.Text.size(); ++i) {
            if (i < Item.Text.size() && !QtSpecial(Item.Text[i]))
                continue;
            if (i > from)
                Cursor.insertText(Item.Text.mid(from, i - from), format);
            if (i < Item.Text.size()) {
                // The character alone: a copy of the whole run for each would make a run of them
                // cost its length squared.
                TInline special;
                special.Format = Item.Format;
                special.Text = Item.Text.mid(i, 1);
                Opaque(special);
            }
            from = i + 1;
        }
    }

    void Items(const std::vector<TInline> &List)
    {
        for (const TInline &item : List) {
            switch (item.Kind) {
            case TInlineKind::Text:
                InsertText(item);
                break;
            case TInlineKind::Tab:
                Cursor.insertText(QStringLiteral("\t"), CharFormat(item.Format));
                break;
            case TInlineKind::LineBreak:
                Cursor.insertText(QString(QChar::LineSeparator), CharFormat(item.Format));
                break;
            case TInlineKind::Field:
                if (Shown(item)) {
                    TInline bare = item;
                    bare.Result.clear();
                    const QByteArray packed = PackItem(Doc, bare);
                    const int id = NextField++;
                    for (const TInline &r : item.Result) {
                        QTextCharFormat f = CharFormat(r.Format);
                        f.setProperty(PropField, packed);
                        f.setProperty(PropFieldId, id);
                        if (FieldKind(item) == QLatin1String("HYPERLINK")) {
                            f.setAnchor(true);
                            f.setAnchorHref(PlainText(item.Instruction).section(QLatin1Char('"'), 1, 1));
                        }
                        Cursor.insertText(r.Kind == TInlineKind::Tab ? QStringLiteral("\t") : r.Text, f);
                    }
                } else
                    Opaque(item);
                break;
            case TInlineKind::Picture:
                if (!item.Picture.empty())
                    Picture(item);
                break;
            default:
                Opaque(item);
            }
        }
    }

    void Paragraph(const TParagraph &P, int Section, bool FirstInCell = false)
    {
        Cursor.setBlockFormat(BlockFormat(P.Format, Section));
        // New text at an empty paragraph's start takes its first run's format. The first block
        // of a table cell has the cell's format there, spans included.
        if (!P.Items.empty() && !FirstInCell)
            Cursor.setBlockCharFormat(CharFormat(P.Items.front().Format));
        Items(P.Items);
    }

    void Table(const TTable &T, int Section)
    {
        const TGrid grid = GridOf(T);
        const int rows = int(T.Rows.size());
        const int columns = grid.Columns();
        if (rows == 0)
            return;
        QTextTableFormat tf;
        SetPacked(tf, PropTable, PackTable(T));
        tf.setProperty(PropSection, Section);
        const TRow &first = T.Rows.front();
        if (first.Align == TAlign::Center)
            tf.setAlignment(Qt::AlignHCenter);
        else if (first.Align == TAlign::Right)
            tf.setAlignment(Qt::AlignRight);
        QList<QTextLength> widths;
        for (int c = 0; c < columns && c + 1 < int(grid.Bounds.size()); ++c)
            widths << QTextLength(QTextLength::FixedLength,
                                  Px(grid.Bounds[size_t(c) + 1] - grid.Bounds[size_t(c)]));
        tf.setColumnWidthConstraints(widths);
        tf.setBorder(1);
        tf.setBorderCollapse(true);
        tf.setCellPadding(Px(std::max(first.Gap, 0)));
        tf.setCellSpacing(0);
        QTextTable *table = Cursor.insertTable(rows, columns, tf);
        std::vector<std::vector<TPlace>> placesOf;
        std::vector<std::vector<std::pair<int, size_t>>> byColumn; // per row: (column, cell), sorted
        for (const TRow &row : T.Rows) {
            placesOf.push_back(PlacesOf(row, grid));
            std::vector<std::pair<int, size_t>> index;
            for (size_t k = 0; k < placesOf.back().size(); ++k)
                index.emplace_back(placesOf.back()[k].Column, k);
            std::sort(index.begin(), index.end());
            byColumn.push_back(std::move(index));
        }
        // Whether the first cell of the row at the column continues a vertical merge.
        const auto continuesAt = [&](int R, int Column) {
            const auto &index = byColumn[size_t(R)];
            const auto it = std::lower_bound(index.begin(), index.end(), std::pair<int, size_t>(Column, 0));
            return it != index.end() && it->first == Column &&
                   T.Rows[size_t(R)].Cells[it->second].Def.Vertical == TMerge::Continue;
        };
        // Merges first: Qt folds the content of merged cells into the first one.
        for (int r = 0; r < rows; ++r) {
            const std::vector<TPlace> &places = placesOf[size_t(r)];
            for (size_t k = 0; k < places.size(); ++k) {
                if (!places[k].Shown)
                    continue;
                int down = 1;
                if (T.Rows[size_t(r)].Cells[k].Def.Vertical == TMerge::First)
                    while (r + down < rows && continuesAt(r + down, places[k].Column))
                        ++down;
                if (down > 1 || places[k].Span > 1)
                    table->mergeCells(r, places[k].Column, down,
                                      std::min(places[k].Span, columns - places[k].Column));
            }
        }
        for (int r = 0; r < rows; ++r) {
            const TRow &row = T.Rows[size_t(r)];
            const std::vector<TPlace> &places = placesOf[size_t(r)];
            for (size_t k = 0; k < places.size(); ++k) {
                if (!places[k].Shown)
                    continue;
                QTextTableCell cell = table->cellAt(r, places[k].Column);
                if (!cell.isValid() || cell.row() != r || cell.column() != places[k].Column)
                    continue;
                const TCellDef &d = row.Cells[k].Def;
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                if (d.Align == TCellAlign::Center)
                    cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
                else if (d.Align == TCellAlign::Bottom)
                    cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
                cell.setFormat(cf);
                Cursor = cell.firstCursorPosition();
                const std::vector<TParagraph> &paragraphs = row.Cells[k].Paragraphs;
                for (size_t p = 0; p < paragraphs.size(); ++p) {
                    if (p > 0)
                        Cursor.insertBlock();
                    Paragraph(paragraphs[p], Section, p == 0);
                }
            }
        }
        Cursor = table->lastCursorPosition();
    }
};

class TFromQt {
public:
    explicit TFromQt(const QTextDocument &ASource) : Source(ASource) {}

    TDocument Run()
    {
        const QTextFrame *root = Source.rootFrame();
        try {
            Doc = ReadRtf(root->frameFormat().property(PropDocument).toByteArray());
        } catch (const EQvError &) {
            Doc = TDocument(); // a document the editor made itself
            Doc.CodePage = 1251;
        }
        if (Doc.Sections.empty())
            Doc.Sections.emplace_back();
        for (const TFont &f : Doc.Fonts) {
            if (!NameOf.contains(f.Number))
                NameOf.insert(f.Number, f.Name);
            if (!NumberOf.contains(f.Name) && NameOf.value(f.Number) == f.Name)
                NumberOf.insert(f.Name, f.Number);
            Highest = std::max(Highest, f.Number);
        }
        for (size_t k = 1; k < Doc.Colors.size(); ++k) {
            const TColor &c = Doc.Colors[k];
            if (!c.Auto && !ColorAt.contains(qRgb(c.Red, c.Green, c.Blue)))
                ColorAt.insert(qRgb(c.Red, c.Green, c.Blue), int(k));
        }
        for (QTextFrame::iterator it = root->begin(); !it.atEnd(); ++it) {
            if (QTextTable *table = qobject_cast<QTextTable *>(it.currentFrame())) {
                TBlock block;
                block.Kind = TBlock::Table;
                block.Tab.push_back(Table(*table));
                const int section = table->format().intProperty(PropSection);
                SectionAt(section).Blocks.push_back(std::move(block));
            } else if (it.currentBlock().isValid()) {
                const QTextBlock b = it.currentBlock();
                if (b.blockFormat().boolProperty(PropFiller) && b.length() <= 1)
                    continue;
                if (KeptTable(b))
                    continue;
                TBlock block;
                block.Para.push_back(Paragraph(b));
                SectionAt(b.blockFormat().intProperty(PropSection)).Blocks.push_back(std::move(block));
            }
        }
        return std::move(Doc);
    }

private:
    const QTextDocument &Source;
    TDocument Doc;
    int LastSection = 0;
    QHash<int, QString> NameOf;   // the font a number stands for
    QHash<QString, int> NumberOf; // the first font of a family
    int Highest = -1;             // the highest font number
    QHash<QRgb, int> ColorAt;     // the first table entry of a colour
    QSet<int> KeptIds;

    // A kept table comes back once, however often the editor copied its paragraph's format.
    bool KeptTable(const QTextBlock &B)
    {
        const QTextBlockFormat f = B.blockFormat();
        if (!f.hasProperty(PropKeptTable) || KeptIds.contains(f.intProperty(PropKeptId)))
            return false;
        KeptIds.insert(f.intProperty(PropKeptId));
        try {
            const TDocument d = ReadRtf(f.property(PropKeptTable).toByteArray());
            if (d.Sections.empty() || d.Sections.front().Blocks.empty())
                return false;
            SectionAt(f.intProperty(PropSection)).Blocks.push_back(d.Sections.front().Blocks.front());
            return true;
        } catch (const EQvError &) {
            return false;
        }
    }

    // Sections only go forward: a block that claims an earlier one stays in the current.
    TSection &SectionAt(int Index)
    {
        if (Index > LastSection && Index < int(Doc.Sections.size()))
            LastSection = Index;
        return Doc.Sections[size_t(LastSection)];
    }

    int FontNumber(const QTextCharFormat &F)
    {
        const QStringList families = F.fontFamilies().toStringList();
        const QString family = families.isEmpty() ? QString() : families.front();
        if (F.hasProperty(PropFontNumber)) {
            // The number read stands while the family is still the one it was shown with.
            const int number = F.intProperty(PropFontNumber);
            if (family == NameOf.value(number))
                return number;
        }
        if (family.isEmpty())
            return Doc.DefaultFont;
        const auto known = NumberOf.constFind(family);
        if (known != NumberOf.cend())
            return *known;
        TFont added;
        added.Number = Highest < std::numeric_limits<int>::max() ? ++Highest : FreeFontNumber();
        added.Name = family;
        added.Charset = 204;
        Doc.Fonts.push_back(added);
        NameOf.insert(added.Number, family);
        NumberOf.insert(family, added.Number);
        return added.Number;
    }

    int FreeFontNumber() const
    {
        int n = 0;
        while (NameOf.contains(n))
            ++n;
        return n;
    }

    int ColorIndex(const QTextCharFormat &F, bool Background)
    {
        const QBrush brush = Background ? F.background() : F.foreground();
        const int prop = Background ? PropHighlight : PropColor;
        if (brush.style() == Qt::NoBrush) {
            const int index = F.intProperty(prop);
            const bool shown = index > 0 && index < int(Doc.Colors.size()) && !Doc.Colors[size_t(index)].Auto;
            return shown ? 0 : index; // a shown colour taken away, or one that never showed
        }
        const QColor color = brush.color();
        const auto matches = [&color](const TColor &c) {
            return !c.Auto && c.Red == color.red() && c.Green == color.green() && c.Blue == color.blue();
        };
        if (F.hasProperty(prop)) {
            const int index = F.intProperty(prop);
            if (index > 0 && index < int(Doc.Colors.size()) && matches(Doc.Colors[size_t(index)]))
                return index;
        }
        const auto known = ColorAt.constFind(color.rgb());
        if (known != ColorAt.cend())
            return *known;
        if (Doc.Colors.empty())
            Doc.Colors.emplace_back(); // the automatic colour comes first
        TColor added;
        added.Auto = false;
        added.Red = color.red();
        added.Green = color.green();
        added.Blue = color.blue();
        Doc.Colors.push_back(added);
        ColorAt.insert(color.rgb(), int(Doc.Colors.size()) - 1);
        return int(Doc.Colors.size()) - 1;
    }

    TCharFormat CharFormat(const QTextCharFormat &F)
    {
        TCharFormat c;
        c.Font = FontNumber(F);
        const double points = F.fontPointSize();
        c.Size = points > 0 ? int(std::lround(points * 2)) : 24;
        c.Bold = F.fontWeight() >= QFont::DemiBold;
        c.Italic = F.fontItalic();
        const bool strike = F.fontStrikeOut();
        c.DoubleStrike = strike && F.boolProperty(PropDoubleStrike);
        c.Strike = strike && !c.DoubleStrike;
        c.Underline = UnderlineOf(F);
        for (const TTextFlag flag : {TTextFlag::Protected, TTextFlag::Disabled, TTextFlag::Hidden})
            c.*FlagMember(flag) = TextFlag(F, flag);
        if (F.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            c.Vertical = TVertical::Super;
        else if (F.verticalAlignment() == QTextCharFormat::AlignSubScript)
            c.Vertical = TVertical::Sub;
        c.Raise = F.intProperty(PropRaise);
        c.Color = ColorIndex(F, false);
        c.Highlight = ColorIndex(F, true);
        return c;
    }

    static TParaFormat ParaFormat(const QTextBlockFormat &B)
    {
        TParaFormat p;
        const Qt::Alignment a = B.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            p.Align = TAlign::Center;
        else if (a & Qt::AlignRight)
            p.Align = TAlign::Right;
        else if (a & Qt::AlignJustify)
            p.Align = B.boolProperty(PropDistribute) ? TAlign::Distribute : TAlign::Justify;
        p.LeftIndent = Twips(B.leftMargin());
        p.RightIndent = Twips(B.rightMargin());
        p.FirstIndent = Twips(B.textIndent());
        p.SpaceBefore = Twips(B.topMargin());
        p.SpaceAfter = Twips(B.bottomMargin());
        switch (B.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            if (std::lround(B.lineHeight()) != 100) {
                p.LineSpacing = int(std::lround(B.lineHeight() * 240.0 / 100.0));
                p.LineMultiple = true;
            }
            break;
        case QTextBlockFormat::MinimumHeight:
            p.LineSpacing = Twips(B.lineHeight());
            break;
        case QTextBlockFormat::FixedHeight:
            p.LineSpacing = -Twips(B.lineHeight());
            break;
        default:
            break;
        }
        // Kept tab stops win while Qt's stops are still where they were: Qt has no leaders.
        const std::vector<TTab> kept = TabsFromText(B.stringProperty(PropTabs));
        const QList<QTextOption::Tab> shown = B.tabPositions();
        if (!kept.empty() && shown == QtTabs(kept))
            p.Tabs = kept;
        else
            for (const QTextOption::Tab &t : shown) {
                TTab tab;
                tab.Position = Twips(t.position);
                tab.Kind = t.type == QTextOption::RightTab       ? TTabKind::Right
                           : t.type == QTextOption::CenterTab    ? TTabKind::Center
                           : t.type == QTextOption::DelimiterTab ? TTabKind::Decimal
                                                                 : TTabKind::Left;
                p.Tabs.push_back(tab);
            }
        p.KeepTogether = B.nonBreakableLines();
        p.KeepWithNext = B.boolProperty(PropKeepNext);
        p.PageBreakBefore = B.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        return p;
    }

    // Text as Qt holds it: tabs and line separators become items; Verbatim text came from an
    // object and is taken as it is.
    static void AddText(std::vector<TInline> &Items, const QString &Text, const TCharFormat &Format,
                        bool Verbatim = false)
    {
        QString pending;
        const auto flush = [&] {
            if (pending.isEmpty())
                return;
            if (!Items.empty() && Items.back().Kind == TInlineKind::Text && Items.back().Format == Format)
                Items.back().Text += pending;
            else {
                TInline item;
                item.Format = Format;
                item.Text = pending;
                Items.push_back(std::move(item));
            }
            pending.clear();
        };
        if (Verbatim)
            pending = Text;
        for (const QChar ch : Verbatim ? QString() : Text) {
            if (ch == QLatin1Char('\t') || ch == QChar::LineSeparator) {
                flush();
                TInline item;
                item.Kind = ch == QLatin1Char('\t') ? TInlineKind::Tab : TInlineKind::LineBreak;
                item.Format = Format;
                Items.push_back(std::move(item));
            } else if (ch == QChar::ObjectReplacementCharacter || ch == QChar::ParagraphSeparator) {
                flush(); // an object without its data: nothing to keep
            } else
                pending += ch;
        }
        flush();
    }

    TParagraph Paragraph(const QTextBlock &B)
    {
        TParagraph p;
        p.Format = ParaFormat(B.blockFormat());
        int fieldId = 0;
        for (QTextBlock::iterator it = B.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            if (f.hasProperty(PropOpaque)) {
                // One object per character; a copied object carries the same data.
                for (int k = 0; k < fragment.length(); ++k) {
                    TInline item;
                    if (!UnpackItem(f.property(PropOpaque).toByteArray(), item))
                        continue;
                    if (item.Kind == TInlineKind::Picture && !item.Picture.empty() &&
                        f.hasProperty(PropPictureData))
                        item.Picture.front().Data = f.property(PropPictureData).toByteArray();
                    if (item.Kind == TInlineKind::Text)
                        AddText(p.Items, item.Text, item.Format, true);
                    else
                        p.Items.push_back(std::move(item));
                }
                fieldId = 0;
                continue;
            }
            const TCharFormat format = CharFormat(f);
            if (f.hasProperty(PropField)) {
                const int id = f.intProperty(PropFieldId);
                if (id != fieldId || p.Items.empty() || p.Items.back().Kind != TInlineKind::Field) {
                    TInline field;
                    if (!UnpackItem(f.property(PropField).toByteArray(), field) ||
                        field.Kind != TInlineKind::Field) {
                        AddText(p.Items, fragment.text(), format);
                        fieldId = 0;
                        continue;
                    }
                    p.Items.push_back(std::move(field));
                    fieldId = id;
                }
                AddText(p.Items.back().Result, fragment.text(), format);
                continue;
            }
            fieldId = 0;
            AddText(p.Items, fragment.text(), format);
        }
        return p;
    }

    std::vector<TParagraph> CellParagraphs(const QTextTableCell &Cell)
    {
        std::vector<TParagraph> paragraphs;
        for (QTextFrame::iterator it = Cell.begin(); !it.atEnd(); ++it)
            if (it.currentBlock().isValid())
                paragraphs.push_back(Paragraph(it.currentBlock()));
        if (paragraphs.empty())
            paragraphs.emplace_back();
        return paragraphs;
    }

    TTable Table(const QTextTable &Q)
    {
        // The table as it was loaded: its cell definitions and the cells Qt folded away.
        TTable kept;
        try {
            const TDocument d = ReadRtf(Q.format().property(PropTable).toByteArray());
            if (!d.Sections.empty() && !d.Sections.front().Blocks.empty() &&
                d.Sections.front().Blocks.front().Kind == TBlock::Table)
                kept = d.Sections.front().Blocks.front().Tab.front();
        } catch (const EQvError &) {
        }
        const TGrid grid = GridOf(kept);
        if (!kept.Rows.empty() && int(kept.Rows.size()) == Q.rows() && grid.Columns() == Q.columns()) {
            for (int r = 0; r < Q.rows(); ++r) {
                TRow &row = kept.Rows[size_t(r)];
                const std::vector<TPlace> places = PlacesOf(row, grid);
                for (size_t k = 0; k < places.size(); ++k) {
                    if (!places[k].Shown)
                        continue;
                    const QTextTableCell cell = Q.cellAt(r, places[k].Column);
                    if (cell.isValid() && cell.row() == r && cell.column() == places[k].Column)
                        row.Cells[k].Paragraphs = CellParagraphs(cell);
                }
            }
            return kept;
        }
        // A table made or reshaped in the editor: rows and merges as Qt has them.
        TTable table;
        const QList<QTextLength> widths = Q.format().columnWidthConstraints();
        for (int r = 0; r < Q.rows(); ++r) {
            TRow row = r < int(kept.Rows.size()) ? kept.Rows[size_t(r)] : TRow();
            row.Cells.clear();
            int edge = row.Left;
            for (int c = 0; c < Q.columns();) {
                const QTextTableCell cell = Q.cellAt(r, c);
                const int span = std::max(cell.columnSpan(), 1);
                for (int s = 0; s < span && c + s < Q.columns(); ++s) {
                    const int i = c + s;
                    edge += i < widths.size() && widths[i].type() == QTextLength::FixedLength
                                ? Twips(widths[i].rawValue())
                                : 9000 / std::max(Q.columns(), 1);
                }
                TCell out;
                out.Def.RightEdge = edge;
                for (TBorder *b : {&out.Def.Top, &out.Def.Left, &out.Def.Bottom, &out.Def.Right})
                    *b = TBorder{TBorderStyle::Single, 10, 0};
                if (cell.row() < r)
                    out.Def.Vertical = TMerge::Continue;
                else if (cell.rowSpan() > 1)
                    out.Def.Vertical = TMerge::First;
                if (cell.row() == r)
                    out.Paragraphs = CellParagraphs(cell);
                else
                    out.Paragraphs.emplace_back();
                row.Cells.push_back(std::move(out));
                c += span;
            }
            table.Rows.push_back(std::move(row));
        }
        return table;
    }
};

} // namespace

TUnderline UnderlineOf(const QTextCharFormat &F)
{
    const QTextCharFormat::UnderlineStyle style = F.underlineStyle();
    if (style == QTextCharFormat::NoUnderline)
        return F.fontUnderline() ? TUnderline::Single : TUnderline::None;
    // The kept kind while Qt still shows its line; a line changed elsewhere is Qt's own.
    const auto kept = TUnderline(std::clamp(F.intProperty(PropUnderline), 0, int(TUnderline::LongDash)));
    if (F.hasProperty(PropUnderline) && kept != TUnderline::None && ShownUnderline(kept) == style)
        return kept;
    switch (style) {
    case QTextCharFormat::DashUnderline:
        return TUnderline::Dash;
    case QTextCharFormat::DotLine:
        return TUnderline::Dotted;
    case QTextCharFormat::DashDotLine:
        return TUnderline::DashDot;
    case QTextCharFormat::DashDotDotLine:
        return TUnderline::DashDotDot;
    case QTextCharFormat::WaveUnderline:
        return TUnderline::Wave;
    default:
        return TUnderline::Single;
    }
}

void SetUnderline(QTextCharFormat &F, TUnderline U)
{
    F.setUnderlineStyle(ShownUnderline(U));
    F.setProperty(PropUnderline, int(U));
}

bool TextFlag(const QTextCharFormat &F, TTextFlag AFlag)
{
    return F.boolProperty(FlagProperty(AFlag));
}

void SetTextFlag(QTextCharFormat &F, TTextFlag AFlag, bool AOn)
{
    F.setProperty(FlagProperty(AFlag), AOn);
}

int ToTextDocument(const TDocument &Doc, QTextDocument &Target)
{
    TToQt conversion(Doc, Target);
    conversion.Run();
    return conversion.WithheldPictures();
}

QString WithheldPicturesText(int ACount)
{
    if (ACount <= 0)
        return QString();
    return QStringLiteral(
               "Рисунки документа вместе больше допустимых %1 млн точек: не показано рисунков — %2. "
               "Вместо них показаны рамки, сами рисунки сохраняются в документе без изменений.")
        .arg(MaxDocumentPicturePixels / 1000000)
        .arg(ACount);
}

TDocument FromTextDocument(const QTextDocument &Source)
{
    return TFromQt(Source).Run();
}

} // namespace rich
