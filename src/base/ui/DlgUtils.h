#pragma once
// Dialogs built in code: the message window with a button row and an optional check box, the
// HTML message window, the row picker, the check list, the error report window, and the
// embedding of a designed form into another window. GUI thread only.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTextBrowser>
#include <exception>
#include <functional>
#include <vector>

class QApplication;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QUrl;

// Called with the pressed button as sender.
using TNotifyProc = std::function<void(QObject *sender)>;

constexpr int ButtonsPanelHeight = 41;
constexpr int CheckBoxPanelHeight = 34;
constexpr int MaxPanelButtons = 5;
// A dialog's result minus this is the index of the pressed button.
constexpr int ButtonResultBase = 3;

// Width of a button whose caption is ATextWidth pixels wide: 75, or wider for long captions.
int ButtonWidthForText(int ATextWidth);

// Button row docked at the bottom of AForm; nullptr when AButtons is empty. Button i has tag i
// (property "tag"); without AProc it ends a dialog with i + 3, with AProc it calls AProc.
QWidget *AddButtonsPanel(QWidget *AForm, const QString &AButtons, int ADefault = -1,
                         const TNotifyProc &AProc = {}, int ACancel = -1);
// Check box row docked at the bottom of AForm.
QCheckBox *AddCheckBoxPanel(QWidget *AForm, const QString &ACaption);
// The buttons of a row made by AddButtonsPanel, in item order.
QList<QPushButton *> PanelButtons(QWidget *APanel);

// Message window with a read-only text. Built apart from running it so that its parts can be
// driven without a modal loop.
class TMemoMessageDlg : public QDialog {
    Q_OBJECT
public:
    TMemoMessageDlg(QWidget *AOwner, const QString &ACaption, const QString &AText, const QString &AButtons,
                    const QString &ACheckCaption, int ADefault, int ACancel);
    // Pressed button's index, + 10 when the check box is ticked; negative when closed otherwise.
    int ResultCode() const;
    QPlainTextEdit *Memo() const { return FMemo; }
    QCheckBox *CheckBox() const { return FCheck; }
    QWidget *ButtonsPanel() const { return FButtons; }

private:
    QPlainTextEdit *FMemo = nullptr;
    QCheckBox *FCheck = nullptr;
    QWidget *FButtons = nullptr;
};

int MemoMessageDlg(QWidget *AOwner, const QString &ACaption, const QString &AText, const QString &AButtons,
                   const QString &ACheckCaption = QString(), int ADefault = -1, int ACancel = -1);

// Shows outside HTML as a document only: links are not followed and nothing is loaded,
// neither remote resources nor local files named by the text.
class TSafeTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl &name) override;
};

class THtmlMessageDlg : public QDialog {
    Q_OBJECT
public:
    THtmlMessageDlg(QWidget *AOwner, const QString &ACaption, const QString &AHtml, const QString &AButtons,
                    int ADefault);
    int ResultCode() const { return result() - ButtonResultBase; }
    TSafeTextBrowser *Browser() const { return FBrowser; }
    QWidget *ButtonsPanel() const { return FButtons; }

private:
    TSafeTextBrowser *FBrowser = nullptr;
    QWidget *FButtons = nullptr;
};

// Shows AHtml (nothing is loaded from outside) with the button row; the index of the pressed
// button, negative when the window was closed otherwise.
int ShowHtmlMessage(QWidget *AOwner, const QString &ACaption, const QString &AHtml, const QString &AButtons,
                    int ADefault = -1);

// AValue formatted with AFormat; an exponent is written as " * 10<sup>exponent</sup>" after the
// mantissa cut to AMaxLen characters.
QString FloatToHTMLSci(const QString &AFormat, int AMaxLen, double AValue);

// Grid cells: "n:" marks a number, drawn right-aligned on one line; other texts wrap.
class TListHelper : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int CellIndent = 3;
    static constexpr int CheckColWidth = 20;
    static constexpr int DefaultRowHeight = 24;
    static constexpr int DefaultColWidth = 150;

    TListHelper(QTableWidget *AGrid, const QStringList &ARows, const QString &AHeader,
                const QList<int> &AColWidths, bool ACheckList);

    static bool IsNumberCell(const QString &ACell) { return ACell.startsWith(QLatin1String("n:")); }
    // Client width of the grid for these column widths (each + 1): the total, at most the larger
    // of 700 and the widest column.
    static int GridClientWidth(const QList<int> &AWidths);

    int DataRowCount() const { return int(FList.size()); }
    bool IsChecked(int ARow) const;
    void SetChecked(int ARow, bool AChecked);
    void SetAllChecked(bool AChecked);
    QList<int> CheckedRows() const;
    // Default height, or the tallest wrapped text cell + 3.
    int RowHeightFor(int ARow) const;
    void UpdateRowHeights();

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QString CellText(int ARow, int AGridCol) const;

    QTableWidget *FGrid;
    bool FCheckListMode;
    std::vector<char> FCheckList;
    std::vector<QStringList> FList;
};

// Row picker and check list share the window; ResultCode()/CheckedRows() are read after exec().
class TGridMessageDlg : public QDialog {
    Q_OBJECT
public:
    TGridMessageDlg(QWidget *AOwner, const QString &ACaption, const QStringList &ARows,
                    const QList<int> &AColWidths, const QString &AHeader, bool ACheckList,
                    const QList<int> &AChecked = {});
    QTableWidget *Grid() const { return FGrid; }
    TListHelper *Helper() const { return FHelper; }
    QWidget *ButtonsPanel() const { return FButtons; }
    bool Accepted() const { return result() == ButtonResultBase; }
    // Selected data row after "ОК", otherwise -1.
    int ResultCode() const;
    QList<int> CheckedRows() const { return FHelper->CheckedRows(); }

private:
    QTableWidget *FGrid = nullptr;
    TListHelper *FHelper = nullptr;
    QWidget *FButtons = nullptr;
};

int GridMessageDlg(QWidget *AOwner, const QString &ACaption, const QStringList &ARows,
                   const QList<int> &AColWidths = {}, const QString &AHeader = QString());

// The rows with a check column; the rows of AIndexList start checked. "ОК" replaces AIndexList by
// the checked data rows in ascending order and gives True; otherwise it stays and the answer is False.
bool SelectFromCheckList(QWidget *AOwner, const QString &ACaption, const QStringList &ARows,
                         const QList<int> &AColWidths, const QString &AHeader, QList<int> &AIndexList);

// The report text of an error: main window caption, message and stack trace.
QString ExceptionReportText(const std::exception &E);
// "mailto:" link with subject and body fully percent-encoded.
QString BuildMailToLink(const QString &AMail, const QString &ASubject, const QString &ABody);
void ShowExceptionReport(const QString &ACaption, const std::exception &E, const QString &AMail);

// Puts AForm, without its border, into AParent (or into a new panel filling AParent, the owner
// window resized so the panel's client area equals AForm's client size) and shows it.
void EmbedForm(QWidget *AParent, QWidget *AForm, bool ANewPanel);

// Focuses AControl only when it can take the focus now (shown, enabled, accepting focus); true
// when it did.
bool TrySetFocus(QWidget *AControl);
// True while the key (a Qt::Key) is held down. Shift, Control, Alt and Meta are asked of the
// window system; any other key is followed through the key events that reach the program since
// it started, and counts as released when the program loses the focus.
bool IsKeyDown(int AKey);

// The width a window's frame needs to show its whole title: the title in the bold application font,
// plus the window's icon and buttons.
int TitleFitWidth(const QString &ATitle);
// From now on every dialog is shown at least as wide as its title needs (TitleFitWidth): a title is
// never cut, whatever size its dialog chose for itself.
void InstallDialogTitleFit(QApplication &AApp);
