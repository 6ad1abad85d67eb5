// Draws the formula pictures of the industrial risk texts into resources/risk/*.png.
// Each formula is laid out on a large canvas in a Times-like font, then scaled into the pixel
// size of its picture so that the picture keeps the aspect ratio of its display size.
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <cstdio>
#include <functional>

namespace {

constexpr qreal kSize = 48; // point size of the base font on the layout canvas

// AScale multiplies the 48 point base, so the 0.6 used for indices gives 28.8 points.
QFont BaseFont(bool AItalic, qreal AScale = 1)
{
    QFont font(QStringLiteral("Times New Roman"));
    // Where Times New Roman is not installed, the hint asks for another serif font. Glyph widths
    // then change, and the layout follows because positions come from font metrics.
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(kSize * AScale);
    font.setItalic(AItalic);
    return font;
}

// Left-to-right writer on one baseline that remembers the extent of what it drew.
class TWriter {
public:
    TWriter(QPainter &APainter, qreal AX, qreal ABaseline) : P(APainter), X(AX), Y(ABaseline) {}

    void Text(const QString &AText, bool AItalic = false, qreal AScale = 1, qreal ADy = 0)
    {
        // Text draws at the pen and then moves X by the advance, so successive calls join into one
        // line. Y grows downwards, so a positive ADy lowers the text.
        const QFont font = BaseFont(AItalic, AScale);
        P.setFont(font);
        const QFontMetricsF fm(font);
        P.drawText(QPointF(X, Y + ADy), AText);
        // The box uses the font's full ascent and descent, not the ink, so its height does not
        // depend on the letters drawn.
        Extent |= QRectF(X, Y + ADy - fm.ascent(), fm.horizontalAdvance(AText), fm.ascent() + fm.descent());
        X += fm.horizontalAdvance(AText);
    }
    // Symbol followed by a lowered smaller index.
    void Indexed(const QString &ABase, const QString &AIndex, bool AItalic = true)
    {
        Text(ABase, AItalic);
        // The index is lowered by 16.8 units, and the pen ends behind it, ready for the next
        // piece.
        Text(AIndex, AItalic, 0.6, kSize * 0.35);
    }
    void Space(qreal AEm = 0.25) { X += kSize * AEm; }
    // Large operator sign with its limits above and below, centred on each other.
    void BigOperator(const QString &ASign, const QString &AAbove, const QString &ABelow)
    {
        const QFont big = BaseFont(false, 1.6), small = BaseFont(true, 0.55);
        const QFontMetricsF fb(big), fs(small);
        // The widest of the sign and its two limits sets the column width; each is then centred by
        // half of what it leaves free.
        const qreal w = std::max(
            {fb.horizontalAdvance(ASign), fs.horizontalAdvance(AAbove), fs.horizontalAdvance(ABelow)});
        const qreal signBase = Y + kSize * 0.25;
        P.setFont(big);
        P.drawText(QPointF(X + (w - fb.horizontalAdvance(ASign)) / 2, signBase), ASign);
        P.setFont(small);
        // The ink box is relative to the sign's baseline with top() negative above it, so the
        // limits are spaced from the visible sign and not from the taller font box.
        const QRectF glyph = fb.tightBoundingRect(ASign);
        const qreal top = signBase + glyph.top() - fs.descent() - kSize * 0.05;
        P.drawText(QPointF(X + (w - fs.horizontalAdvance(AAbove)) / 2, top), AAbove);
        const qreal bottom = signBase + glyph.bottom() + fs.ascent() * 0.85 + kSize * 0.05;
        P.drawText(QPointF(X + (w - fs.horizontalAdvance(ABelow)) / 2, bottom), ABelow);
        // The sign lies between its limits, so a box from the upper limit's ascent to the lower
        // one's descent covers all three.
        Extent |= QRectF(X, top - fs.ascent(), w, bottom + fs.descent() - (top - fs.ascent()));
        X += w + kSize * 0.1;
    }
    // Fraction of two pieces drawn by the callbacks on their own writers.
    void Fraction(const std::function<void(TWriter &)> &ANum, const std::function<void(TWriter &)> &ADen)
    {
        // The bar lies 15.36 units above the baseline, so text following the fraction stays on the
        // line while the bar runs at about the middle of its height.
        const qreal axis = Y - kSize * 0.32;
        // These two never draw; they only carry the measured extents out of the block below.
        TWriter num(P, 0, 0), den(P, 0, 0);
        // Measure on a throwaway image, then draw centred.
        QImage scratch(1, 1, QImage::Format_ARGB32);
        {
            // Each callback runs twice, here to measure and later to draw, so it must produce the
            // same output both times and draw only through the writer it is given. Text takes its
            // metrics from the font alone, so the tiny image, which clips the drawing, does not
            // affect the sizes.
            QPainter sp(&scratch);
            TWriter mn(sp, 0, 0), md(sp, 0, 0);
            ANum(mn);
            ADen(md);
            num.Extent = mn.Extent;
            den.Extent = md.Extent;
        }
        // The bar is 14.4 units longer than the wider part, 7.2 on each side.
        const qreal w = std::max(num.Extent.width(), den.Extent.width()) + kSize * 0.3;
        // The extents were measured from a baseline at 0. Subtracting bottom() therefore puts the
        // numerator's lower edge 5.76 units above the bar; subtracting the negative top() below
        // puts the denominator's upper edge as far under it.
        TWriter top(P, X + (w - num.Extent.width()) / 2, axis - kSize * 0.12 - num.Extent.bottom());
        ANum(top);
        TWriter bottom(P, X + (w - den.Extent.width()) / 2, axis + kSize * 0.12 - den.Extent.top());
        ADen(bottom);
        P.drawLine(QPointF(X, axis), QPointF(X + w, axis));
        Extent |= top.Extent | bottom.Extent;
        X += w + kSize * 0.1;
    }

    // Nested writers share this painter, which must outlive them. Each drawing method sets its own
    // font, so a font left by another writer does no harm.
    QPainter &P;
    qreal X;
    qreal Y;
    // Starts null, and uniting a null rectangle with a box gives that box, so the origin is not
    // drawn into the extent.
    QRectF Extent;
};

// The spaces belong to a minus between two terms; a leading minus, as in "exp[−", is written
// without them.
const QString kMinus = QStringLiteral(" \u2212 ");
const QString kDot = QStringLiteral("\u00B7");
const QString kProd = QStringLiteral("\u220F");
const QString kSum = QStringLiteral("\u2211");

// Lays out one formula and scales it into a white picture of the given size.
bool Render(const QString &APath, int AWidth, int AHeight, const std::function<void(TWriter &)> &ADraw)
{
    // Anything drawn outside the canvas is cut off, so a longer formula may need a larger one.
    QImage canvas(4000, 1200, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QRectF extent;
    {
        // The block ends this painter before the canvas is read as a source image.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(QPen(Qt::black, kSize / 20));
        TWriter w(p, 40, 600);
        ADraw(w);
        // The margin keeps strokes that reach past the metric boxes, such as slanted letters. It
        // also keeps the extent from being empty, so the divisions below never meet a zero.
        extent = w.Extent.adjusted(-10, -10, 10, 10);
    }
    QImage picture(AWidth, AHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The smaller ratio fits both directions. An extent of 800 × 160 in a 428 × 80 picture gives
    // 0.535 and 0.5, so it is drawn 400 × 80 with 14 white pixels left and right.
    const qreal scale = std::min(AWidth / extent.width(), AHeight / extent.height());
    const QSizeF size = extent.size() * scale;
    p.drawImage(QRectF(QPointF((AWidth - size.width()) / 2, (AHeight - size.height()) / 2), size), canvas,
                extent);
    // Painting must be finished before the picture is saved.
    p.end();
    return picture.save(APath, "PNG");
}

} // namespace

int main(int argc, char **argv)
{
    // Font and text drawing need the application object. It also removes Qt's own options from
    // argc, so the count below sees only the rest.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // The folder must exist already, as saving an image does not create it.
    const QString dir = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    // The &= evaluates every Render call, so one failed picture does not stop the others. Each
    // pixel size is the display size in twips over one factor for both directions: 2140 × 400 over
    // 5 gives 428 × 80. Change both together, or the picture is stretched when shown.
    bool ok = true;

    // Q_d = (1 − P_Э)·(1 − D); display 2140 × 400 twips.
    ok &= Render(dir + QStringLiteral("FormulaQd.png"), 428, 80, [](TWriter &w) {
        w.Indexed(QStringLiteral("Q"), QStringLiteral("d"));
        w.Text(QStringLiteral(" = (1") + kMinus);
        w.Indexed(QStringLiteral("P"), QStringLiteral("Э"));
        w.Text(QStringLiteral(")") + kDot + QStringLiteral("(1") + kMinus);
        w.Text(QStringLiteral("D"), true);
        w.Text(QStringLiteral(")"));
    });
    // D_i = 1 − ∏ (1 − D_ik); display 2175 × 750 twips.
    ok &= Render(dir + QStringLiteral("FormulaDi.png"), 290, 100, [](TWriter &w) {
        w.Indexed(QStringLiteral("D"), QStringLiteral("i"));
        w.Text(QStringLiteral(" = 1") + kMinus);
        w.BigOperator(kProd, QStringLiteral("K"), QStringLiteral("k=1"));
        w.Text(QStringLiteral("(1") + kMinus);
        // With factors 0.8 and 0.5 the formula gives 1 − 0.2 · 0.5 = 0.9.
        w.Indexed(QStringLiteral("D"), QStringLiteral("ik"));
        w.Text(QStringLiteral(")"));
    });
    // D_ij = 1 − ∏ (1 − D_ijk); display 2400 × 750 twips.
    ok &= Render(dir + QStringLiteral("FormulaDij.png"), 320, 100, [](TWriter &w) {
        w.Indexed(QStringLiteral("D"), QStringLiteral("ij"));
        w.Text(QStringLiteral(" = 1") + kMinus);
        w.BigOperator(kProd, QStringLiteral("K"), QStringLiteral("k=1"));
        w.Text(QStringLiteral("(1") + kMinus);
        w.Indexed(QStringLiteral("D"), QStringLiteral("ijk"));
        w.Text(QStringLiteral(")"));
    });
    // Evacuation probability by cases; display 4840 × 2160 twips.
    ok &= Render(dir + QStringLiteral("FormulaPeProm.png"), 726, 324, [](TWriter &w) {
        w.Indexed(QStringLiteral("P"), QStringLiteral("Э,ij"));
        w.Text(QStringLiteral(" = "));
        const qreal braceX = w.X;
        // The brace is 360 units tall with its middle 36 above the baseline; the rows below are
        // placed from these edges.
        const qreal top = w.Y - kSize * 4.5, bottom = w.Y + kSize * 3.0;
        // Curly brace drawn as two quadratic halves.
        QPainterPath brace;
        const qreal mid = (top + bottom) / 2, bx = braceX + kSize * 0.35;
        brace.moveTo(bx + kSize * 0.25, top);
        brace.quadTo(bx, top, bx, top + kSize * 0.4);
        brace.lineTo(bx, mid - kSize * 0.3);
        brace.quadTo(bx, mid, bx - kSize * 0.25, mid);
        brace.quadTo(bx, mid, bx, mid + kSize * 0.3);
        brace.lineTo(bx, bottom - kSize * 0.4);
        brace.quadTo(bx, bottom, bx + kSize * 0.25, bottom);
        w.P.setBrush(Qt::NoBrush);
        w.P.drawPath(brace);
        // The path bypasses the writer's methods, so its box must be added by hand or Render would
        // crop the brace.
        w.Extent |= QRectF(braceX, top, kSize * 0.7, bottom - top);
        const qreal left = braceX + kSize * 0.9;
        // The conditions start in one column, 432 units after the values; a wider value would run
        // into them.
        const qreal condX = left + kSize * 9;
        auto row = [&](qreal ABaseline, const std::function<void(TWriter &)> &AValue,
                       const std::function<void(TWriter &)> &ACondition) {
            // A row has its own two writers, so their extents must be merged into w, the only one
            // Render looks at.
            TWriter value(w.P, left, ABaseline);
            AValue(value);
            TWriter cond(w.P, condX, ABaseline);
            ACondition(cond);
            w.Extent |= value.Extent | cond.Extent;
        };
        // The symbols take their writer as a parameter, so the same lambda serves the fraction's
        // measuring and drawing passes and the conditions.
        const auto tbl = [](TWriter &r) { r.Indexed(QStringLiteral("t"), QStringLiteral("бл")); };
        const auto tr = [](TWriter &r) { r.Indexed(QStringLiteral("t"), QStringLiteral("р")); };
        const auto tne = [](TWriter &r) { r.Indexed(QStringLiteral("t"), QStringLiteral("нэ")); };
        // For a positive t_нэ exactly one row applies. With 0,8·t_бл = 4 and t_нэ = 2, t_р = 3
        // gives (4 − 3) / 2 = 0.5, t_р = 1 gives 0,999 and t_р = 5 gives 0,001.
        row(
            top + kSize * 1.8,
            [&](TWriter &r) {
                r.Fraction(
                    [&](TWriter &n) {
                        n.Text(QStringLiteral("0,8") + kDot);
                        tbl(n);
                        n.Text(kMinus);
                        tr(n);
                    },
                    [&](TWriter &d) { tne(d); });
                r.Text(QStringLiteral(","));
            },
            [&](TWriter &c) {
                c.Text(QStringLiteral("если "));
                tr(c);
                c.Text(QStringLiteral(" < 0,8") + kDot);
                tbl(c);
                c.Text(QStringLiteral(" < "));
                tr(c);
                c.Text(QStringLiteral(" + "));
                tne(c);
                c.Text(QStringLiteral(";"));
            });
        row(
            mid + kSize * 0.5, [](TWriter &r) { r.Text(QStringLiteral("0,999,")); },
            [&](TWriter &c) {
                c.Text(QStringLiteral("если "));
                tr(c);
                c.Text(QStringLiteral(" + "));
                tne(c);
                c.Text(QStringLiteral(" \u2264 0,8") + kDot);
                tbl(c);
                c.Text(QStringLiteral(";"));
            });
        row(
            bottom - kSize * 0.4, [](TWriter &r) { r.Text(QStringLiteral("0,001,")); },
            [&](TWriter &c) {
                c.Text(QStringLiteral("если "));
                tr(c);
                c.Text(QStringLiteral(" \u2265 0,8") + kDot);
                tbl(c);
                c.Text(QStringLiteral("."));
            });
    });
    // P_c = ∏ P_i = exp[−Σ ω_i t] = exp[−Σ λ_i t]; display 5071 × 975 twips.
    ok &= Render(dir + QStringLiteral("FormulaSeries.png"), 676, 130, [](TWriter &w) {
        w.Indexed(QStringLiteral("P"), QStringLiteral("c"));
        w.Text(QStringLiteral(" = "));
        w.BigOperator(kProd, QStringLiteral("n"), QStringLiteral("i=1"));
        w.Indexed(QStringLiteral("P"), QStringLiteral("i"));
        w.Text(QStringLiteral(" = exp[\u2212"));
        // The product becomes a sum in the exponent, since exp(−a) · exp(−b) = exp(−(a + b)).
        w.BigOperator(kSum, QStringLiteral("n"), QStringLiteral("i=1"));
        w.Indexed(QStringLiteral("\u03C9"), QStringLiteral("i"));
        w.Text(QStringLiteral("t"), true);
        w.Text(QStringLiteral("] = exp[\u2212"));
        w.BigOperator(kSum, QStringLiteral("n"), QStringLiteral("i=1"));
        w.Indexed(QStringLiteral("\u03BB"), QStringLiteral("i"));
        w.Text(QStringLiteral("t"), true);
        w.Text(QStringLiteral("]"));
    });
    // P_c = 1 − Q_c = 1 − ∏ q_i = 1 − ∏ (1 − P_i); display 4666 × 810 twips.
    ok &= Render(dir + QStringLiteral("FormulaParallel.png"), 622, 108, [](TWriter &w) {
        w.Indexed(QStringLiteral("P"), QStringLiteral("c"));
        w.Text(QStringLiteral(" = 1") + kMinus);
        w.Indexed(QStringLiteral("Q"), QStringLiteral("c"));
        w.Text(QStringLiteral(" = 1") + kMinus);
        w.BigOperator(kProd, QStringLiteral("n"), QStringLiteral("i=1"));
        w.Indexed(QStringLiteral("q"), QStringLiteral("i"));
        w.Text(QStringLiteral(" = 1") + kMinus);
        // The last step puts 1 − P_i for q_i: with P_i of 0.9 and 0.8 the result is 1 − 0.1 · 0.2
        // = 0.98.
        w.BigOperator(kProd, QStringLiteral("n"), QStringLiteral("i=1"));
        w.Text(QStringLiteral("(1") + kMinus);
        w.Indexed(QStringLiteral("P"), QStringLiteral("i"));
        w.Text(QStringLiteral(")"));
    });
    return ok ? 0 : 1;
}
