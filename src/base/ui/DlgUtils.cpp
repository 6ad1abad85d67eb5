/*
 * Builds the program's modal windows in code (text, HTML, grid, check list, error report) and
 * holds helpers for embedding forms, focus, key state and title width. Each dialog stacks its
 * content and a docked button row in one box layout, and a button ends its dialog with its index
 * plus ButtonResultBase, which is subtracted again when the answer is read. Wrapper functions keep
 * the dialog on the stack and run it through UserPrompts().RunModal. In the grids TListHelper
 * holds and paints the texts and check marks, so the table widget carries no items. Event filters
 * on the application object follow held keys and widen dialogs.
 */
#include "base/ui/DlgUtils.h"

#include "base/FloatUtils.h"
#include "base/misc.h"
#include "base/u_Errors.h"
#include "base/u_InputMessages.h"
#include "base/u_UserPrompts.h"
#include "base/ui/u_WindowPrompts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QTableWidget>
#include <QTextDocument>
#include <QUrl>
#include <cmath>

namespace {

// Button size and the gap around it, in pixels. A gap of 8, a button of 25 and another gap of 8
// make up the 41 of ButtonsPanelHeight, so these values change together.
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int ButtonGap = 8;

// Lays its buttons out right-aligned whenever it is resized, like buttons anchored top-right.
class TButtonsPanel : public QFrame {
public:
    explicit TButtonsPanel(QWidget *parent) : QFrame(parent)
    {
        setFrameShape(QFrame::NoFrame);
        // The buttons are placed by hand and not by a layout, so nothing else would give the panel
        // a height.
        setFixedHeight(ButtonsPanelHeight);
    }
    // Kept in caption order, so a position here is also the button's index in the dialog result.
    // The buttons are children of the panel, which deletes them.
    QList<QPushButton *> Buttons;

    // Walks from the last button to the first, so that the last one ends up at the right edge. In
    // a panel 450 wide with two buttons of 75, the second starts at 442 - 75 = 367 and the first
    // at 359 - 75 = 284. The buttons must have their widths before this runs.
    void Arrange()
    {
        int right = width() - ButtonGap;
        for (auto it = Buttons.rbegin(); it != Buttons.rend(); ++it) {
            QPushButton *b = *it;
            b->move(right - b->width(), ButtonGap);
            right -= b->width() + ButtonGap;
        }
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QFrame::resizeEvent(e);
        Arrange();
    }
};

// Creating the layout with AForm as parent also installs it there, so AForm must not have a layout
// yet. Margins and spacing are zero to let the content touch the window's edges.
QVBoxLayout *ClientLayout(QWidget *AForm)
{
    auto *box = new QVBoxLayout(AForm);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    return box;
}

// Panels docked at the bottom go to the end of the form's box layout. A form without a layout
// gets one whose free space stays above the docked panels.
QBoxLayout *BottomDockLayout(QWidget *AForm)
{
    if (auto *box = qobject_cast<QBoxLayout *>(AForm->layout()))
        return box;
    // A grid or form layout has no end to dock at, so only a form with no layout at all may get
    // past this point.
    QV_CHECK(AForm->layout() == nullptr);
    auto *box = ClientLayout(AForm);
    box->addStretch(1);
    return box;
}

// Takes the title of the first QMainWindow among the top-level windows. Without one the result is
// empty, and the error report starts with its line break.
QString MainWindowCaption()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w))
            return w->windowTitle();
    return QString();
}

} // namespace

// Adds 20 pixels of padding and never goes below 75. A wider button gets 15 more unless its width
// lies at, or just past, a whole number of 15-pixel steps above 75. A text of 60 gives w = 80, a
// third of a step, and the result is 95; a text of 70 gives w = 90, exactly one step, and stays
// 90.
int ButtonWidthForText(int ATextWidth)
{
    const int w = ATextWidth + 20;
    if (w <= ButtonWidth)
        return ButtonWidth;
    const double steps = double(w - ButtonWidth) / 15.0;
    return steps - std::floor(steps) > 0.1 ? w + 15 : w;
}

QWidget *AddButtonsPanel(QWidget *AForm, const QString &AButtons, int ADefault, const TNotifyProc &AProc,
                         int ACancel)
{
    QV_CHECK(AForm != nullptr);
    const QStringList captions = CommaTextToStrings(AButtons);
    if (captions.isEmpty())
        return nullptr;
    auto *panel = new TButtonsPanel(AForm);
    auto *dialog = qobject_cast<QDialog *>(AForm);
    QWidget *prev = nullptr;
    // Captions past MaxPanelButtons are dropped. The limit also keeps button indices below 10,
    // which TMemoMessageDlg::ResultCode needs for its check box offset.
    for (int i = 0; i < std::min<int>(int(captions.size()), MaxPanelButtons); ++i) {
        auto *b = new QPushButton(captions[i], panel);
        // Lets a handler that receives only the sender tell which button was pressed.
        b->setProperty("tag", i);
        // No layout sizes the buttons, so each gets its size here, before Arrange reads the
        // widths.
        b->resize(ButtonWidthForText(b->fontMetrics().horizontalAdvance(captions[i])), ButtonHeight);
        // Push buttons in a dialog are auto-default from the start, and Enter would then press one
        // of them even when ADefault is -1.
        b->setAutoDefault(false);
        if (i == ADefault)
            b->setDefault(true);
        // By itself Escape makes QDialog reject with result 0, which reads as -3 after the
        // subtraction of ButtonResultBase. The shortcut clicks the cancel button instead: with
        // ACancel = 1 and no AProc the dialog ends with 4 and reads as index 1, the same as a
        // mouse click.
        if (i == ACancel) {
            auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), AForm);
            QObject::connect(esc, &QShortcut::activated, b, &QPushButton::click);
        }
        // A handler replaces the default action, so the dialog stays open unless the handler ends
        // it. The lambda holds its own copy of AProc, so the caller's function object need not
        // outlive this call. On a form that is no dialog and has no handler, a click has no effect
        // here.
        if (AProc)
            QObject::connect(b, &QPushButton::clicked, b, [b, AProc] { AProc(b); });
        else if (dialog)
            QObject::connect(b, &QPushButton::clicked, dialog,
                             [dialog, i] { dialog->done(i + ButtonResultBase); });
        if (prev)
            QWidget::setTabOrder(prev, b);
        prev = b;
        panel->Buttons << b;
    }
    // Panels lie from top to bottom in the order in which they are added.
    BottomDockLayout(AForm)->addWidget(panel);
    // Gives the buttons their places now, without waiting for the panel's resize event.
    panel->Arrange();
    return panel;
}

QList<QPushButton *> PanelButtons(QWidget *APanel)
{
    // dynamic_cast is used because TButtonsPanel has no Q_OBJECT, and qobject_cast needs it to
    // recognise a class. A null pointer or another kind of widget gives an empty list.
    if (auto *p = dynamic_cast<TButtonsPanel *>(APanel))
        return p->Buttons;
    return {};
}

QCheckBox *AddCheckBoxPanel(QWidget *AForm, const QString &ACaption)
{
    QV_CHECK(AForm != nullptr);
    auto *panel = new QFrame(AForm);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setFixedHeight(CheckBoxPanelHeight);
    auto *check = new QCheckBox(ACaption, panel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 8, 8, 0);
    row->addWidget(check, 0, Qt::AlignTop);
    BottomDockLayout(AForm)->addWidget(panel);
    return check;
}

// ---- memo message

TMemoMessageDlg::TMemoMessageDlg(QWidget *AOwner, const QString &ACaption, const QString &AText,
                                 const QString &AButtons, const QString &ACheckCaption, int ADefault,
                                 int ACancel)
    : QDialog(AOwner)
{
    setWindowTitle(ACaption);
    setFixedSize(450, 450);
    auto *box = ClientLayout(this);
    FMemo = new QPlainTextEdit(this);
    FMemo->setReadOnly(true);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setPlainText(AText);
    // Stretch 1 gives the memo the height left over by the fixed panels below: 375 of the 450
    // pixels when both the button row (41) and the check box row (34) are there.
    box->addWidget(FMemo, 1);
    FButtons = AddButtonsPanel(this, AButtons, ADefault, {}, ACancel);
    // Added after the buttons, so the check box row lies under them. Without a caption FCheck
    // stays null, which ResultCode tests for.
    if (!ACheckCaption.isEmpty())
        FCheck = AddCheckBoxPanel(this, ACheckCaption);
}

int TMemoMessageDlg::ResultCode() const
{
    // Button 1 ends the dialog with 4, which gives 1 here, or 11 with the box ticked. A rejected
    // dialog has result 0 and gives -3.
    const int pressed = result() - ButtonResultBase;
    // Closed without a button stays negative even with a ticked box, so it never reads as a
    // button index.
    if (pressed < 0)
        return pressed;
    return FCheck && FCheck->isChecked() ? pressed + 10 : pressed;
}

int MemoMessageDlg(QWidget *AOwner, const QString &ACaption, const QString &AText, const QString &AButtons,
                   const QString &ACheckCaption, int ADefault, int ACancel)
{
    TMemoMessageDlg dlg(AOwner, ACaption, AText, AButtons, ACheckCaption, ADefault, ACancel);
    UserPrompts().RunModal(dlg);
    return dlg.ResultCode();
}

// ---- HTML message

QVariant TSafeTextBrowser::loadResource(int, const QUrl &)
{
    // QTextBrowser fetches what the HTML names, such as images, through this virtual function; an
    // invalid variant tells it that there is nothing to show.
    return QVariant();
}

THtmlMessageDlg::THtmlMessageDlg(QWidget *AOwner, const QString &ACaption, const QString &AHtml,
                                 const QString &AButtons, int ADefault)
    : QDialog(AOwner)
{
    setWindowTitle(ACaption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(500, 400);
    auto *box = ClientLayout(this);
    FBrowser = new TSafeTextBrowser(this);
    // With this off, a click on a link only emits anchorClicked and the browser keeps its
    // document.
    FBrowser->setOpenLinks(false);
    FBrowser->setOpenExternalLinks(false);
    FBrowser->setHtml(AHtml);
    box->addWidget(FBrowser, 1);
    FButtons = AddButtonsPanel(this, AButtons, ADefault);
}

int ShowHtmlMessage(QWidget *AOwner, const QString &ACaption, const QString &AHtml, const QString &AButtons,
                    int ADefault)
{
    THtmlMessageDlg dlg(AOwner, ACaption, AHtml, AButtons, ADefault);
    return UserPrompts().RunModal(dlg) - ButtonResultBase;
}

// Only an upper-case E is looked for, so a text without one comes back as it is, without the
// length limit. For the text 1.2345E5 and AMaxLen 4 the mantissa becomes 1.23, cut and not
// rounded, and 5 goes into the superscript.
QString FloatToHTMLSci(const QString &AFormat, int AMaxLen, double AValue)
{
    const QString text = FormatFloat(AFormat, AValue);
    const int e = int(text.indexOf(QLatin1Char('E')));
    if (e < 0)
        return text;
    // QString::left gives the whole string for a negative length, so AMaxLen is held at 0 or more.
    return text.left(e).left(std::max(AMaxLen, 0)) + QStringLiteral(" * 10<sup>") + text.mid(e + 1) +
           QStringLiteral("</sup>");
}

// ---- grids

TListHelper::TListHelper(QTableWidget *AGrid, const QStringList &ARows, const QString &AHeader,
                         const QList<int> &AColWidths, bool ACheckList)
    : QStyledItemDelegate(AGrid), FGrid(AGrid), FCheckListMode(ACheckList)
{
    // A vertical bar separates the cells, so the row a|n:5 has two. Rows may differ in length: the
    // grid gets as many columns as the longest row or the header has, and CellText gives an empty
    // text for the cells a shorter row lacks.
    for (const QString &r : ARows)
        FList.push_back(r.split(QLatin1Char('|')));
    const QStringList header = AHeader.isEmpty() ? QStringList() : AHeader.split(QLatin1Char('|'));
    int cols = int(header.size());
    for (const QStringList &r : FList)
        cols = std::max(cols, int(r.size()));
    // One flag per data row. SetChecked ignores rows beyond this size, so the flags must exist
    // before a row is ticked.
    FCheckList.assign(FList.size(), 0);
    // With check marks, grid column 0 holds the box and data column c lies in grid column c + 1.
    const int first = FCheckListMode ? 1 : 0;

    // The grid does not take ownership of its delegate; the helper is deleted as a child of the
    // grid, which was passed to the base class as parent.
    FGrid->setItemDelegate(this);
    FGrid->setColumnCount(cols + first);
    FGrid->setRowCount(int(FList.size()));
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    // Otherwise the style's minimum section size could keep narrow columns, such as the 20-pixel
    // check column, wider than asked.
    FGrid->horizontalHeader()->setMinimumSectionSize(1);
    FGrid->horizontalHeader()->setDefaultSectionSize(DefaultColWidth);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setWordWrap(true);
    if (header.isEmpty()) {
        FGrid->horizontalHeader()->hide();
    } else {
        QStringList labels;
        if (FCheckListMode)
            labels << QString();
        // Columns past the end of the header get an empty label, because the table would otherwise
        // show their numbers. The number prefix is left out of the label.
        for (int c = 0; c < cols; ++c) {
            const QString h = c < header.size() ? header[c] : QString();
            labels << (IsNumberCell(h) ? h.mid(2) : h);
        }
        FGrid->setHorizontalHeaderLabels(labels);
    }
    if (FCheckListMode)
        FGrid->setColumnWidth(0, CheckColWidth);
    // A width of zero or less keeps the default of 150, and widths past the last column are
    // ignored. The widths are meant for data columns, hence the shift by first.
    for (int i = 0; i < AColWidths.size() && i < cols; ++i)
        if (AColWidths[i] > 0)
            FGrid->setColumnWidth(i + first, AColWidths[i]);
    // Has to follow the widths, because the wrapping of a text, and so its height, depends on
    // them.
    UpdateRowHeights();
}

// Widths of 150 and 150 give 302. Widths of 400 and 400 add up to 802 and are held at 700. Widths
// of 900 and 50 add up to 952 and are held at 901, so the widest column still fits.
int TListHelper::GridClientWidth(const QList<int> &AWidths)
{
    int total = 0;
    int widest = 0;
    for (int w : AWidths) {
        total += w + 1;
        widest = std::max(widest, w + 1);
    }
    return std::min(total, std::max(700, widest));
}

bool TListHelper::IsChecked(int ARow) const
{
    return ARow >= 0 && ARow < int(FCheckList.size()) && FCheckList[ARow];
}

// Rows outside the list are ignored, so callers can pass indices unfiltered. The flags are not
// part of the table's model, so a change repaints nothing by itself and the viewport is updated
// here.
void TListHelper::SetChecked(int ARow, bool AChecked)
{
    if (ARow < 0 || ARow >= int(FCheckList.size()))
        return;
    FCheckList[ARow] = AChecked;
    FGrid->viewport()->update();
}

void TListHelper::SetAllChecked(bool AChecked)
{
    std::fill(FCheckList.begin(), FCheckList.end(), char(AChecked));
    FGrid->viewport()->update();
}

QList<int> TListHelper::CheckedRows() const
{
    QList<int> rows;
    for (int i = 0; i < int(FCheckList.size()); ++i)
        if (FCheckList[i])
            rows << i;
    return rows;
}

// Turns the grid column into a data column. The check column becomes -1 and, like a row or cell
// that does not exist, gives an empty text.
QString TListHelper::CellText(int ARow, int AGridCol) const
{
    const int col = AGridCol - (FCheckListMode ? 1 : 0);
    if (ARow < 0 || ARow >= int(FList.size()) || col < 0 || col >= FList[ARow].size())
        return QString();
    return FList[ARow][col];
}

// Measures the wrapping cells at their present column widths and skips number cells, which paint
// draws on one line. A text 40 pixels high gives 43; one of 17 would give 20, so the default of 24
// stays.
int TListHelper::RowHeightFor(int ARow) const
{
    int h = DefaultRowHeight;
    const QFontMetrics fm(FGrid->font());
    for (int c = FCheckListMode ? 1 : 0; c < FGrid->columnCount(); ++c) {
        const QString text = CellText(ARow, c);
        if (text.isEmpty() || IsNumberCell(text))
            continue;
        // Held at 1 or more, since a column narrower than its two indents would give a negative
        // width. The indents must match those in paint, or a text would wrap differently from what
        // was measured here.
        const int w = std::max(1, FGrid->columnWidth(c) - 2 * CellIndent);
        const QRect r = fm.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap, text);
        h = std::max(h, r.height() + 3);
    }
    return h;
}

void TListHelper::UpdateRowHeights()
{
    // Heights do not follow later changes by themselves, so call this again after changing a
    // column width or the grid's font.
    for (int r = 0; r < int(FList.size()); ++r)
        FGrid->setRowHeight(r, RowHeightFor(r));
}

void TListHelper::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget *w = opt.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    // The style is to draw only the cell's background and selection; the text is drawn further
    // down from FList.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

    // The pen, brush and render hint change below, and the view goes on using the same painter for
    // other cells.
    painter->save();
    const QRect r = option.rect;
    if (FCheckListMode && index.column() == 0) {
        const QPoint c = r.center();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(Qt::black, 2));
        painter->setBrush(Qt::white);
        // A 16-pixel square about the centre of the cell, pulled in by 1 on each side to make room
        // for the pen of width 2.
        painter->drawRect(QRect(c.x() - 8, c.y() - 8, 16, 16).adjusted(1, 1, -1, -1));
        if (IsChecked(index.row())) {
            const QPoint tick[] = {{c.x() - 6, c.y() - 1}, {c.x() - 3, c.y() + 4}, {c.x() + 4, c.y() - 6}};
            painter->drawPolyline(tick, 3);
        }
    } else {
        const QString text = CellText(index.row(), index.column());
        const QRect tr = r.adjusted(CellIndent, 0, -CellIndent, 0);
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text));
        // The prefix is cut off before drawing, so n:12.5 shows as 12.5 at the right edge.
        if (IsNumberCell(text))
            painter->drawText(tr, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text.mid(2));
        else
            painter->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    }
    painter->restore();
}

TGridMessageDlg::TGridMessageDlg(QWidget *AOwner, const QString &ACaption, const QStringList &ARows,
                                 const QList<int> &AColWidths, const QString &AHeader, bool ACheckList,
                                 const QList<int> &AChecked)
    : QDialog(AOwner)
{
    setWindowTitle(ACaption);
    auto *box = ClientLayout(this);
    FGrid = new QTableWidget(this);
    // Sets up the rows, columns and widths, so it comes before the ticks, the current cell and the
    // window size, which all depend on them.
    FHelper = new TListHelper(FGrid, ARows, AHeader, AColWidths, ACheckList);
    box->addWidget(FGrid, 1);
    // Index 0 accepts and is the default button. Index 1 cancels and also answers Escape, so both
    // end the dialog with 4, which Accepted() does not take.
    FButtons = AddButtonsPanel(this, QStringLiteral("ОК,Отмена"), 0, {}, 1);

    for (int row : AChecked)
        FHelper->SetChecked(row, true);
    // With a current row from the start, accepting without a click gives row 0. An empty grid has
    // no current row, and ResultCode then gives -1 even after acceptance.
    if (FHelper->DataRowCount() > 0)
        FGrid->setCurrentCell(0, ACheckList ? 1 : 0);

    // Ends with the same result as the first button, so a double click counts as acceptance.
    QObject::connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this] { done(ButtonResultBase); });
    if (ACheckList) {
        QObject::connect(FGrid, &QTableWidget::cellClicked, this, [this](int row, int col) {
            if (col == 0)
                FHelper->SetChecked(row, !FHelper->IsChecked(row));
        });
        // This policy makes Qt build the context menu from the grid's own actions, which is why
        // they are added to FGrid.
        FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto *all = new QAction(QStringLiteral("Выбрать все"), FGrid);
        auto *none = new QAction(QStringLiteral("Очистить выбор"), FGrid);
        QObject::connect(all, &QAction::triggered, this, [this] { FHelper->SetAllChecked(true); });
        QObject::connect(none, &QAction::triggered, this, [this] { FHelper->SetAllChecked(false); });
        FGrid->addAction(all);
        FGrid->addAction(none);
    }

    // Read back from the grid, so that default widths and the check column are counted too.
    QList<int> widths;
    for (int c = 0; c < FGrid->columnCount(); ++c)
        widths << FGrid->columnWidth(c);
    const int client = TListHelper::GridClientWidth(widths);
    // Room for the scroll bar is reserved whether or not it shows, so it takes nothing from the
    // columns when a list is long.
    const int chrome = 2 * FGrid->frameWidth() + FGrid->verticalScrollBar()->sizeHint().width();
    setFixedSize(client + chrome, 500);
}

int TGridMessageDlg::ResultCode() const
{
    // Tested first, because a cancelled dialog still has a current row.
    if (!Accepted())
        return -1;
    return FGrid->currentRow();
}

int GridMessageDlg(QWidget *AOwner, const QString &ACaption, const QStringList &ARows,
                   const QList<int> &AColWidths, const QString &AHeader)
{
    TGridMessageDlg dlg(AOwner, ACaption, ARows, AColWidths, AHeader, false);
    UserPrompts().RunModal(dlg);
    return dlg.ResultCode();
}

bool SelectFromCheckList(QWidget *AOwner, const QString &ACaption, const QStringList &ARows,
                         const QList<int> &AColWidths, const QString &AHeader, QList<int> &AIndexList)
{
    TGridMessageDlg dlg(AOwner, ACaption, ARows, AColWidths, AHeader, true, AIndexList);
    if (UserPrompts().RunModal(dlg) != ButtonResultBase)
        return false;
    AIndexList = dlg.CheckedRows();
    return true;
}

// ---- error report

QString ExceptionReportText(const std::exception &E)
{
    const QString message = ExceptionText(E);
    const QString breakChars = QStringLiteral("\n\r");
    // No stack traces are recorded, so the last section stays empty.
    return MainWindowCaption() + breakChars + message + breakChars;
}

QString BuildMailToLink(const QString &AMail, const QString &ASubject, const QString &ABody)
{
    // Every reserved character is encoded: a "&" or "#" in the text must not cut the body short
    // or start new header fields.
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(AMail.trimmed(), "@")) +
           QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(ASubject)) +
           QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(ABody));
}

void ShowExceptionReport(const QString &ACaption, const std::exception &E, const QString &AMail)
{
    const QString report = ExceptionReportText(E);
    const bool withMail = !AMail.trimmed().isEmpty();
    QString buttons = QStringLiteral("Скопировать,Отмена");
    // The quotes keep the caption with its space together as one item of the comma text. It goes
    // in front, so it takes index 0 and moves the other two up by one.
    if (withMail)
        buttons = QStringLiteral("\"Отправить разработчику\",") + buttons;
    QWidget *owner = PromptOwner(nullptr);
    int pressed = MemoMessageDlg(
        owner, ACaption, QStringLiteral("Отправьте данную информацию разработчику: \n\r") + report, buttons);
    if (pressed < 0)
        return;
    // Without the mail button the row is copy (0) and cancel (1). Adding 1 gives them the numbers
    // of the full row, so one set of tests serves both: 0 mails, 1 copies, and 2 does nothing.
    if (!withMail)
        ++pressed;
    if (pressed == 0) {
        // The link is percent-encoded already and so plain ASCII; fromEncoded takes it in that
        // form and does not encode the escapes a second time.
        QDesktopServices::openUrl(
            QUrl::fromEncoded(BuildMailToLink(AMail, ACaption, report).toLatin1(), QUrl::StrictMode));
    } else if (pressed == 1) {
        QClipboard *clip = QGuiApplication::clipboard();
        clip->setText(report);
        // setText returns no result, so success is reported only when the clipboard gives the same
        // text back.
        if (clip->text() == report)
            UserPrompts().Message(owner, TPromptIcon::Information, QStringLiteral("Информация"),
                                  QStringLiteral("Информация скопирована в буфер обмена."));
    }
}

// ---- embedding

void EmbedForm(QWidget *AParent, QWidget *AForm, bool ANewPanel)
{
    QV_CHECK(AParent != nullptr && AForm != nullptr);
    QWidget *host = AParent;
    if (ANewPanel) {
        auto *panel = new QFrame(AParent);
        panel->setFrameShape(QFrame::NoFrame);
        panel->setContentsMargins(0, 0, 0, 0);
        auto *parentBox = qobject_cast<QBoxLayout *>(AParent->layout());
        if (!parentBox) {
            QV_CHECK(AParent->layout() == nullptr);
            parentBox = ClientLayout(AParent);
        }
        parentBox->addWidget(panel, 1);
        QWidget *owner = AParent->window();
        // The window changes by the difference between the form and the parent's area: a form of
        // 400 by 300 in an area of 250 by 200 makes it grow by 150 by 100, and a smaller form
        // makes it shrink.
        const QSize delta = AForm->size() - AParent->contentsRect().size();
        owner->resize(owner->size() + delta);
        host = panel;
    }
    // Qt::Widget clears the window flags, so a former top-level form loses its frame and becomes a
    // child. setParent also hides the widget, hence the show() at the end.
    AForm->setParent(host, Qt::Widget);
    auto *box = qobject_cast<QBoxLayout *>(host->layout());
    if (!box) {
        QV_CHECK(host->layout() == nullptr);
        box = ClientLayout(host);
    }
    box->addWidget(AForm, 1);
    AForm->show();
}

bool TrySetFocus(QWidget *AControl)
{
    // Visibility and enabling take the ancestors into account, so a control on a hidden page or in
    // a disabled group is refused.
    if (AControl == nullptr || !AControl->isVisible() || !AControl->isEnabled() ||
        AControl->focusPolicy() == Qt::NoFocus)
        return false;
    AControl->setFocus(Qt::OtherFocusReason);
    return true;
}

namespace {

// Follows which keys are down from the key events of every window of the program. Installed on
// the application object as soon as it exists, so no press is missed.
class TKeyStateTracker : public QObject {
public:
    using QObject::QObject;
    // Set by InstallKeyStateTracker and cleared by the destructor, so it can be null and is tested
    // before use.
    static TKeyStateTracker *Instance;
    bool IsDown(int AKey) const { return FDown.contains(AKey); }
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        Note(AEvent);
        // The filter only watches; the event goes on to its receiver.
        return false;
    }
    void Note(QEvent *AEvent)
    {
        switch (AEvent->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(AEvent);
            // A held key sends repeated events, on some systems with releases among them, which
            // would make it look released.
            if (key->isAutoRepeat())
                break;
            // The filter can meet one press several times as it passes from a widget to its
            // parents; in a set the repeats do no harm.
            if (AEvent->type() == QEvent::KeyPress)
                FDown.insert(key->key());
            else
                FDown.remove(key->key());
            break;
        }
        case QEvent::ApplicationDeactivate:
            FDown.clear(); // releases go to whichever program has the focus now
            break;
        default:
            break;
        }
    }
    ~TKeyStateTracker() override
    {
        if (Instance == this)
            Instance = nullptr;
    }

private:
    QSet<int> FDown;
};

TKeyStateTracker *TKeyStateTracker::Instance = nullptr;

void InstallKeyStateTracker()
{
    // Owned by the application object, which deletes it.
    auto *tracker = new TKeyStateTracker(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(tracker);
    TKeyStateTracker::Instance = tracker;
    // A release dropped with the queued input still ends the press.
    SetDroppedInputHook([](QEvent *AEvent) {
        if (TKeyStateTracker::Instance)
            TKeyStateTracker::Instance->Note(AEvent);
    });
}

} // namespace

// The registered function is called from the QCoreApplication constructor, so instance() is
// already set when it runs.
Q_COREAPP_STARTUP_FUNCTION(InstallKeyStateTracker)

bool IsKeyDown(int AKey)
{
    Qt::KeyboardModifier modifier;
    switch (AKey) {
    case Qt::Key_Shift:
        modifier = Qt::ShiftModifier;
        break;
    case Qt::Key_Control:
        modifier = Qt::ControlModifier;
        break;
    case Qt::Key_Alt:
        modifier = Qt::AltModifier;
        break;
    case Qt::Key_Meta:
        modifier = Qt::MetaModifier;
        break;
    default:
        return TKeyStateTracker::Instance != nullptr && TKeyStateTracker::Instance->IsDown(AKey);
    }
    // Asks for the present state and not the one at the last event, so a modifier pressed while
    // another program had the focus counts too.
    return QGuiApplication::queryKeyboardModifiers().testFlag(modifier);
}

int TitleFitWidth(const QString &ATitle)
{
    // The window's icon and its three buttons, as the usual desktop frames draw them.
    constexpr int FrameParts = 130;
    // A title 300 pixels wide in the bold font gives 430.
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(ATitle) + FrameParts;
}

namespace {

class TDialogTitleFit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        // The filter sees the events of the whole program, so the cheap type test comes first. A
        // dialog embedded as a child is no window and has no title bar to fit.
        if (AEvent->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QDialog *>(AWatched);
                dialog != nullptr && dialog->isWindow() &&
                !dialog->windowFlags().testFlag(Qt::FramelessWindowHint)) {
                const int need = TitleFitWidth(dialog->windowTitle());
                if (dialog->width() < need) {
                    // The maximum goes up before the resize, which is held to the widget's maximum
                    // size.
                    if (dialog->maximumWidth() < need)
                        dialog->setMaximumWidth(need);
                    if (dialog->minimumWidth() == dialog->maximumWidth())
                        dialog->setMinimumWidth(need);
                    dialog->resize(need, dialog->height());
                }
            }
        return QObject::eventFilter(AWatched, AEvent);
    }
};

} // namespace

void InstallDialogTitleFit(QApplication &AApp)
{
    // Owned by AApp. A dialog already on screen keeps its width until it is shown again.
    AApp.installEventFilter(new TDialogTitleFit(&AApp));
}
