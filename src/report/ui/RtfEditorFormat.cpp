// The text editor's formatting commands: characters, paragraphs, bullets, indents and tab stops,
// the font controls and the colour menus.
#include "report/ui/RtfEditorFormat.h"

#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "base/ui/NumberField.h"
#include "base/ui/NumberSpinBox.h"
#include "report/RichTextQt.h"
#include "report/ui/RtfEditor.h"
#include "report/ui/RtfRuler.h"
#include "report/ui/TabsForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFontComboBox>
#include <QFontDialog>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Changes the look of characters and paragraphs and builds the controls that do so. Character
// commands fill a format with only the properties they set and merge it, so mixed text keeps the
// rest. Paragraph commands change block formats, those that walk the paragraphs doing so within
// one edit block, so that a single undo takes the change back. Callers and dialogs use points
// while Qt's formats hold pixels; RtfEdPx and RtfEdPt convert. The menus set their ticks as they
// open, and FUpdating keeps the font boxes from writing back a value they are merely shown.
const QString RtfEdBullet = QStringLiteral("\u2022\t");

// A menu item's swatch: the colour framed in the menu's text colour.
QIcon RtfEdSwatch(const QColor &Color)
{
    QPixmap pix(14, 14);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setPen(QApplication::palette().color(QPalette::Text));
    // The automatic colour is an invalid QColor and shows as an empty frame.
    p.setBrush(Color.isValid() ? QBrush(Color) : QBrush(Qt::NoBrush));
    // With a one-pixel pen this covers pixels 1 to 13, which just fits the 14-pixel picture.
    p.drawRect(1, 1, 12, 12);
    return QIcon(pix);
}

} // namespace

// The number of points in one unit: 72 to the inch, so a centimetre is 72 / 2.54 = 28.3464567.
double TabUnitPoints(TTabUnit Unit)
{
    switch (Unit) {
    case TTabUnit::Inches:
        return 72.0;
    case TTabUnit::Centimeters:
        return 28.3464567;
    case TTabUnit::Millimeters:
        return 2.83464567;
    case TTabUnit::Points:
        return 1.0;
    case TTabUnit::Picas:
        return 12.0;
    }
    QvAssertFail("Неизвестная единица измерения табуляции", __FILE__, __LINE__);
}

// Each abbreviation must stay two lower-case letters: ParseTabPosition compares it with the last
// two characters of the typed text, lowered.
QString TabUnitAbbrev(TTabUnit Unit)
{
    switch (Unit) {
    case TTabUnit::Inches:
        return QStringLiteral("in");
    case TTabUnit::Centimeters:
        return QStringLiteral("cm");
    case TTabUnit::Millimeters:
        return QStringLiteral("mm");
    case TTabUnit::Points:
        return QStringLiteral("pt");
    case TTabUnit::Picas:
        return QStringLiteral("pi");
    }
    QvAssertFail("Неизвестная единица измерения табуляции", __FILE__, __LINE__);
}

// Gives whole points; a unit typed after the number wins over Current. "2,5 cm" is cut to "2,5"
// and gives 2.5 * 28.3464567 = 70.87, so 71; "10" with millimetres current gives 28.35, so 28.
// Raises EQvError when no number is left.
int ParseTabPosition(const QString &Text, TTabUnit Current)
{
    QString s = Text.trimmed();
    TTabUnit unit = Current;
    if (s.size() >= 2) {
        const QString tail = s.right(2).toLower();
        for (TTabUnit u : {TTabUnit::Inches, TTabUnit::Centimeters, TTabUnit::Millimeters, TTabUnit::Points,
                           TTabUnit::Picas})
            if (tail == TabUnitAbbrev(u)) {
                unit = u;
                s = s.left(s.size() - 2).trimmed();
                break;
            }
    }
    // Read like every typed number: "." or "," whatever the locale.
    double value = 0;
    // The bounds apply to the number before conversion: even a million inches is 72,000,000
    // points, which fits an int.
    if (!ReadNumberField(s, -1e6, 1e6, value))
        throw EQvError(QStringLiteral("Неверная позиция табуляции."));
    return int(std::lround(value * TabUnitPoints(unit)));
}

QString FormatTabPosition(int Points, TTabUnit Unit)
{
    const double v = Points / TabUnitPoints(Unit);
    // The fewest decimals that still show the value: 72 points are "1 in", 36 are "0.5 in". 71
    // points are 2.5047 cm; ten times that is 0.047 from a whole number, under 0.05, so "2.5 cm"
    // is shown and reads back as 71.
    int decimals = 2;
    if (std::fabs(v - std::round(v)) < 0.005)
        decimals = 0;
    else if (std::fabs(v * 10 - std::round(v * 10)) < 0.05)
        decimals = 1;
    return QStringLiteral("%1 %2").arg(QString::number(v, 'f', decimals), TabUnitAbbrev(Unit));
}

const QList<TRtfColorItem> &RtfColorItems()
{
    // Built once and handed out by reference. The last item carries an invalid colour, which the
    // setters and CheckCurrentColor take as the automatic one.
    static const QList<TRtfColorItem> items = {
        {QStringLiteral("Черный"), QColor(0, 0, 0)},
        {QStringLiteral("Бордовый"), QColor(128, 0, 0)},
        {QStringLiteral("Зеленый"), QColor(0, 128, 0)},
        {QStringLiteral("Оливковый"), QColor(128, 128, 0)},
        {QStringLiteral("Темно-синий"), QColor(0, 0, 128)},
        {QStringLiteral("Фиолетовый"), QColor(128, 0, 128)},
        {QStringLiteral("Сине-зеленый"), QColor(0, 128, 128)},
        {QStringLiteral("Серый"), QColor(128, 128, 128)},
        {QStringLiteral("Серебристый"), QColor(192, 192, 192)},
        {QStringLiteral("Красный"), QColor(255, 0, 0)},
        {QStringLiteral("Салатовый"), QColor(0, 255, 0)},
        {QStringLiteral("Желтый"), QColor(255, 255, 0)},
        {QStringLiteral("Синий"), QColor(0, 0, 255)},
        {QStringLiteral("Розовый"), QColor(255, 0, 255)},
        {QStringLiteral("Бирюзовый"), QColor(0, 255, 255)},
        {QStringLiteral("Белый"), QColor(255, 255, 255)},
        {QStringLiteral("Авто"), QColor()},
    };
    return items;
}

const QList<TRtfUnderlineItem> &RtfUnderlineItems()
{
    static const QList<TRtfUnderlineItem> items = {
        {QStringLiteral("Нет"), rich::TUnderline::None},
        {QStringLiteral("Сплошное"), rich::TUnderline::Single},
        {QStringLiteral("По словам"), rich::TUnderline::Words},
        {QStringLiteral("Двойное"), rich::TUnderline::Double},
        {QStringLiteral("Точками"), rich::TUnderline::Dotted},
        {QStringLiteral("Штрихами"), rich::TUnderline::Dash},
        {QStringLiteral("Штрих-точка"), rich::TUnderline::DashDot},
        {QStringLiteral("Штрих-точка-точка"), rich::TUnderline::DashDotDot},
        {QStringLiteral("Волной"), rich::TUnderline::Wave},
        {QStringLiteral("Толстое"), rich::TUnderline::Thick},
    };
    return items;
}

bool TCustomRtfEditor::HasBullet() const
{
    // A bullet is ordinary text at the start of the paragraph, not a Qt list, so one typed by hand
    // counts as well.
    return FEditor->textCursor().block().text().startsWith(RtfEdBullet);
}

void TCustomRtfEditor::SetBullets(bool On)
{
    const double step = RtfEdPx(IndentStep);
    QTextCursor edit = FEditor->textCursor();
    // Edit blocks belong to the document, so the changes made below through other cursors fall
    // into this one undo step.
    edit.beginEditBlock();
    RtfEdForEachBlock(FEditor, [&](const QTextBlock &b) {
        // Paragraphs already in the wanted state are skipped; in a mixed selection they would
        // otherwise get a second bullet and a second indent.
        if (b.text().startsWith(RtfEdBullet) == On)
            return;
        QTextBlockFormat f = b.blockFormat();
        QList<QTextOption::Tab> tabs = f.tabPositions();
        QTextCursor c(b);
        if (On) {
            c.insertText(RtfEdBullet);
            // With a margin of 0 and a step of 24 pixels the margin becomes 24 and the first line
            // starts at 24 - 24 = 0, where the bullet stands. The tab stop at 24 then brings the
            // text in line with the lines below it.
            f.setLeftMargin(f.leftMargin() + step);
            f.setTextIndent(-step);
            tabs.append(QTextOption::Tab(f.leftMargin(), QTextOption::LeftTab));
            // Stops are kept in ascending order, as in SetTabStops.
            std::sort(tabs.begin(), tabs.end(), [](const QTextOption::Tab &x, const QTextOption::Tab &y) {
                return x.position < y.position;
            });
        } else {
            // The bullet is two characters, "•" and the tab, and both are removed.
            c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, int(RtfEdBullet.size()));
            c.removeSelectedText();
            const double at = f.leftMargin();
            // The stop that came with the bullet stands at the present left margin, so it must be
            // found before the margin is reduced. Half a pixel of tolerance absorbs rounding, and
            // other stops stay.
            tabs.removeIf([at](const QTextOption::Tab &t) { return std::fabs(t.position - at) < 0.5; });
            // A paragraph whose margin is smaller than the step ends at 0, not at a negative
            // margin.
            f.setLeftMargin(std::max(0.0, at - step));
            f.setTextIndent(0);
        }
        f.setTabPositions(tabs);
        QTextCursor(b).setBlockFormat(f);
    });
    edit.endEditBlock();
    RefreshState();
}

void TCustomRtfEditor::BuildFontControls()
{
    FontName = new QFontComboBox(this);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setMaximumWidth(170);
    FontSize = new TWholeSpinBox(this);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    // 0 can be shown without touching the text, since SetFontSize ignores it.
    FontSize->setRange(0, 1638);
    FontSize->setKeyboardTracking(false); // a typed size applies once, not digit by digit
    FFormatBar->insertWidget(actBold, FontName);
    FFormatBar->insertWidget(actBold, FontSize);
    connect(FontName, &QFontComboBox::currentFontChanged, this, [this](const QFont &f) {
        // Without this test, showing the caret's font in the box would apply it to the selection.
        // The size box below is guarded in the same way.
        if (!FUpdating)
            SetFontName(f.family());
    });
    connect(FontSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FUpdating)
            SetFontSize(v);
    });

    UnderlineStyle = new QMenu(QStringLiteral("Вид подчеркивания"), this);
    // The group is exclusive, so one style at most is ticked.
    auto *styles = new QActionGroup(UnderlineStyle);
    for (const TRtfUnderlineItem &item : RtfUnderlineItems()) {
        QAction *a = UnderlineStyle->addAction(item.Name);
        a->setCheckable(true);
        a->setData(int(item.Kind));
        styles->addAction(a);
        connect(a, &QAction::triggered, this, [this, kind = item.Kind] { SetUnderlineStyle(kind); });
    }
    connect(UnderlineStyle, &QMenu::aboutToShow, this, [this] {
        // Worked out at each opening, because the caret may have moved since. setChecked does not
        // fire triggered, so ticking an item formats nothing.
        const int now = int(rich::UnderlineOf(FEditor->currentCharFormat()));
        for (QAction *a : UnderlineStyle->actions())
            a->setChecked(a->data().toInt() == now);
    });
    actUnderline->setMenu(UnderlineStyle);
    // The button itself still toggles the underline; only its arrow opens the styles. The cast
    // gives null when the bar has no tool button for the action, and the step is skipped.
    if (auto *b = qobject_cast<QToolButton *>(FFormatBar->widgetForAction(actUnderline)))
        b->setPopupMode(QToolButton::MenuButtonPopup);

    ColorMenu = BuildColorMenu(QStringLiteral("Цвет текста"), false);
    BackgroundMenu = BuildColorMenu(QStringLiteral("Цвет фона"), true);
    // The menus' own actions serve as the colour commands, so they live as long as the menus do.
    actColor = ColorMenu->menuAction();
    actBackground = BackgroundMenu->menuAction();
    // Everything is inserted before the left-align button, which puts the text colour first, then
    // the background, then a separator.
    FFormatBar->insertAction(actAlignLeft, actColor);
    FFormatBar->insertAction(actAlignLeft, actBackground);
    FFormatBar->insertSeparator(actAlignLeft);
    // These buttons have no command of their own, so a click anywhere on them opens the menu.
    for (QAction *a : {actColor, actBackground})
        if (auto *b = qobject_cast<QToolButton *>(FFormatBar->widgetForAction(a)))
            b->setPopupMode(QToolButton::InstantPopup);
}

QMenu *TCustomRtfEditor::BuildColorMenu(const QString &Title, bool Background)
{
    auto *menu = new QMenu(Title, this);
    auto *group = new QActionGroup(menu);
    for (const TRtfColorItem &item : RtfColorItems()) {
        QAction *a = menu->addAction(RtfEdSwatch(item.Color), item.Name);
        a->setCheckable(true);
        a->setData(item.Color);
        group->addAction(a);
        // Both menus share this builder; the flag, copied into the slot, decides whether text or
        // background is coloured.
        connect(a, &QAction::triggered, this, [this, Background, color = item.Color] {
            if (Background)
                SetBackgroundColor(color);
            else
                SetTextColor(color);
        });
    }
    connect(menu, &QMenu::aboutToShow, this,
            [this, menu, Background] { CheckCurrentColor(menu, Background); });
    return menu;
}

void TCustomRtfEditor::CheckCurrentColor(QMenu *Menu, bool Background)
{
    const QTextCharFormat f = FEditor->currentCharFormat();
    const QBrush brush = Background ? f.background() : f.foreground();
    // Text without a colour of its own has an empty brush; it is turned into an invalid colour,
    // which matches the automatic item.
    const QColor now = brush.style() == Qt::NoBrush ? QColor() : brush.color();
    for (QAction *a : Menu->actions()) {
        const QColor c = a->data().value<QColor>();
        // Two invalid colours match, and two valid ones match when their RGB is equal,
        // transparency aside. A colour not in the list leaves every item unticked.
        a->setChecked(c.isValid() == now.isValid() && (!c.isValid() || c.rgb() == now.rgb()));
    }
}

void TCustomRtfEditor::SetTextColor(const QColor &Color)
{
    QTextCharFormat f;
    // The empty brush is still a set property, so merging it overwrites the earlier colour; a
    // format with nothing set would leave that colour in place.
    f.setForeground(Color.isValid() ? QBrush(Color) : QBrush());
    FEditor->mergeCurrentCharFormat(f);
}

void TCustomRtfEditor::SetBackgroundColor(const QColor &Color)
{
    QTextCharFormat f;
    f.setBackground(Color.isValid() ? QBrush(Color) : QBrush());
    FEditor->mergeCurrentCharFormat(f);
}

void TCustomRtfEditor::SetTextFlag(rich::TTextFlag AFlag, bool AOn)
{
    QTextCharFormat f;
    // The qualifier is needed: inside this class the bare name would find this method, which takes
    // other parameters.
    rich::SetTextFlag(f, AFlag, AOn);
    FEditor->mergeCurrentCharFormat(f);
    RefreshState();
}

void TCustomRtfEditor::SetUnderlineStyle(rich::TUnderline Kind)
{
    QTextCharFormat f;
    rich::SetUnderline(f, Kind);
    FEditor->mergeCurrentCharFormat(f);
    RefreshState();
}

void TCustomRtfEditor::SetFontName(const QString &Name)
{
    // An empty name would otherwise be merged as the family and displace the text's own.
    if (Name.isEmpty())
        return;
    QTextCharFormat f;
    f.setFontFamilies({Name});
    FEditor->mergeCurrentCharFormat(f);
}

void TCustomRtfEditor::SetFontSize(int Points)
{
    // The size box reaches down to 0, which is no usable size, so the text keeps the one it has.
    if (Points <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(Points);
    FEditor->mergeCurrentCharFormat(f);
}

TParagraphAttrs TCustomRtfEditor::ParagraphAttrs() const
{
    // With several paragraphs selected, only the one holding the caret is read.
    const QTextBlockFormat f = FEditor->textCursor().blockFormat();
    TParagraphAttrs a;
    a.LeftIndent = RtfEdPt(f.leftMargin());
    a.RightIndent = RtfEdPt(f.rightMargin());
    a.FirstIndent = RtfEdPt(f.textIndent());
    const Qt::Alignment h = f.alignment() & Qt::AlignHorizontal_Mask;
    // The codes are -1 justified, 0 left, 1 right and 2 centred; a paragraph with no alignment set
    // gives 0. SetParagraphAttrs reads the same codes.
    a.Alignment = (h & Qt::AlignJustify) ? -1 : (h & Qt::AlignRight) ? 1 : (h & Qt::AlignHCenter) ? 2 : 0;
    a.SpaceBefore = RtfEdPt(f.topMargin());
    a.SpaceAfter = RtfEdPt(f.bottomMargin());
    // Only a minimum height can be told in points. Any other kind, such as a proportional one, is
    // reported as 0, the same as single spacing.
    a.LineSpacing = f.lineHeightType() == QTextBlockFormat::MinimumHeight ? RtfEdPt(f.lineHeight()) : 0;
    return a;
}

void TCustomRtfEditor::SetParagraphAttrs(const TParagraphAttrs &Attrs, bool ALineSpacing)
{
    QTextCursor edit = FEditor->textCursor();
    edit.beginEditBlock();
    RtfEdForEachBlock(FEditor, [&](const QTextBlock &b) {
        // Starting from the paragraph's own format keeps what the attributes do not cover, such as
        // its tab stops.
        QTextBlockFormat f = b.blockFormat();
        f.setLeftMargin(RtfEdPx(Attrs.LeftIndent));
        f.setRightMargin(RtfEdPx(Attrs.RightIndent));
        f.setTextIndent(RtfEdPx(Attrs.FirstIndent));
        // -1 sets no alignment, so each paragraph of a mixed selection keeps the one it has.
        switch (Attrs.Alignment) {
        case 0:
            // AlignAbsolute keeps left at the left in right-to-left paragraphs too, where Qt would
            // otherwise mirror it.
            f.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
            break;
        case 1:
            f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
            break;
        case 2:
            f.setAlignment(Qt::AlignHCenter);
            break;
        default:
            break; // justified stays justified
        }
        f.setTopMargin(RtfEdPx(Attrs.SpaceBefore));
        f.setBottomMargin(RtfEdPx(Attrs.SpaceAfter));
        if (ALineSpacing) {
            // 0 stands for single spacing and clears an earlier minimum height.
            if (Attrs.LineSpacing > 0)
                f.setLineHeight(RtfEdPx(Attrs.LineSpacing), QTextBlockFormat::MinimumHeight);
            else
                f.setLineHeight(0, QTextBlockFormat::SingleHeight);
        }
        QTextCursor(b).setBlockFormat(f);
    });
    edit.endEditBlock();
    RefreshState();
}

bool TCustomRtfEditor::EditParagraph()
{
    TParagraphFormatForm form(this);
    form.Load(ParagraphAttrs());
    const int answer = UserPrompts().RunModal(form);
    FEditor->setFocus();
    if (answer != QDialog::Accepted)
        return false;
    // The spacing is passed on only when it was edited: ParagraphAttrs reports some kinds as 0,
    // and writing that back would turn them into single spacing.
    SetParagraphAttrs(form.Attrs(), form.LineSpacingEdited());
    return true;
}

void TCustomRtfEditor::IndentBy(int Points)
{
    QTextCursor c = FEditor->textCursor();
    c.beginEditBlock();
    // Without a selection both ends are the caret, so its paragraph alone is moved. Only formats
    // change in the loop, so the block numbers stay valid.
    const int first = FEditor->document()->findBlock(c.selectionStart()).blockNumber();
    const int last = FEditor->document()->findBlock(c.selectionEnd()).blockNumber();
    for (int i = first; i <= last; ++i) {
        QTextCursor b(FEditor->document()->findBlockByNumber(i));
        QTextBlockFormat f = b.blockFormat();
        const int now = RtfEdPt(f.leftMargin());
        // A negative Points moves the paragraph out, at most to 0: a margin of 10 points less 18
        // becomes 0.
        f.setLeftMargin(RtfEdPx(std::max(0, now + Points)));
        b.setBlockFormat(f);
    }
    c.endEditBlock();
}

bool TCustomRtfEditor::EditFont()
{
    const QTextCharFormat current = FEditor->currentCharFormat();
    // The document's default font supplies the family and size that the text does not set itself,
    // so the dialog opens with what is drawn.
    QFont font = FEditor->document()->defaultFont();
    const QStringList families = current.fontFamilies().toStringList();
    if (!families.isEmpty())
        font.setFamilies(families);
    if (current.fontPointSize() > 0)
        font.setPointSizeF(current.fontPointSize());
    font.setBold(current.fontWeight() >= QFont::Bold);
    font.setItalic(current.fontItalic());
    font.setUnderline(current.fontUnderline());
    font.setStrikeOut(current.fontStrikeOut());
    QFontDialog dialog(font, this);
    dialog.setWindowTitle(QStringLiteral("Шрифт"));
    const bool ok = UserPrompts().RunModal(dialog) == QDialog::Accepted;
    if (ok)
        font = dialog.selectedFont();
    // The text gets the focus back on cancel as well, hence before the result is tested.
    FEditor->setFocus();
    if (!ok)
        return false;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{font.family()});
    // A font without a point size leaves the size of the text as it is.
    if (font.pointSizeF() > 0)
        f.setFontPointSize(font.pointSizeF());
    f.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(font.italic());
    // A style Qt cannot draw that the text carries is kept while the text stays underlined.
    if (font.underline() != current.fontUnderline())
        f.setFontUnderline(font.underline());
    f.setFontStrikeOut(font.strikeOut());
    FEditor->mergeCurrentCharFormat(f);
    RefreshState();
    return true;
}

bool TCustomRtfEditor::EditTabs()
{
    TTabsForm form(this);
    // The dialog starts from the stops of the caret's paragraph, but the accepted list replaces
    // those of every selected paragraph.
    form.Load(TabStops());
    if (UserPrompts().RunModal(form) != QDialog::Accepted)
        return false;
    SetTabStops(form.Stops());
    return true;
}

QList<TCustomRtfEditor::TTabStop> TCustomRtfEditor::TabStops() const
{
    // Positions are rounded to whole points, and an unchanged list from the dialog is written back
    // with those rounded values.
    QList<TTabStop> out;
    for (const QTextOption::Tab &t : FEditor->textCursor().blockFormat().tabPositions())
        out.append(TTabStop{RtfEdPt(t.position), t.type});
    return out;
}

void TCustomRtfEditor::SetTabStops(const QList<TTabStop> &Stops)
{
    QList<QTextOption::Tab> tabs;
    for (const TTabStop &s : Stops)
        tabs.append(QTextOption::Tab(RtfEdPx(s.Position), s.Type));
    // The caller's stops may come in any order; they are stored by ascending position.
    std::sort(tabs.begin(), tabs.end(),
              [](const QTextOption::Tab &a, const QTextOption::Tab &b) { return a.position < b.position; });
    QTextCursor c = FEditor->textCursor();
    // Only the stops are set in this format, so the merge leaves margins and alignment alone. An
    // empty list is still a set property and removes the stops.
    QTextBlockFormat f;
    f.setTabPositions(tabs);
    c.mergeBlockFormat(f);
}
