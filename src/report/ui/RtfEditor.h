#pragma once
// The rich-text editor of the report's text sections: a QTextEdit fed through the rich-text
// bridge (report/RichTextQt.h), so that what Qt cannot show (equations, objects, metafiles, tab
// leaders, rare underlines, hidden text) stays in the document and is written back unchanged.
// Embedded objects are kept and shown as they are; there is no command to insert or edit one
// (the platform has no object embedding). Its texts are Russian. Its commands are defined by
// kind: the formatting in RtfEditorFormat, texts and files in RtfEditorFiles, pictures and the
// special paste in RtfEditorPictures; the control is RtfTextEdit.
#include "report/RichText.h"
#include "report/RichTextQt.h"
#include "report/ui/ParagraphFormatForm.h"
#include "report/ui/RtfEditorFormat.h"
#include "report/ui/RtfEditorPictures.h"
#include "report/ui/RtfTextEdit.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextEdit>
#include <QTextOption>
#include <QWidget>
#include <functional>

namespace rich {
struct TDocument;
}

class QAction;
class QActionGroup;
class QFontComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QSpinBox;
class QToolBar;
class TFindReplaceForm;
class TRtfRuler;
struct TRtfEditorContent;

class TCustomRtfEditor : public QWidget {
    Q_OBJECT
public:
    explicit TCustomRtfEditor(QWidget *AParent = nullptr);

    // The document's file, "Без имени" for a new one.
    QString FileName() const { return FFileName; }
    // A modified text asks "Save changes to %s?"; false when the user cancels or the save fails.
    bool QuerySave();
    bool NewDocument();
    bool Open();
    bool Save();
    bool SaveAs();
    bool SaveSelected();
    bool ExportHtmlAs();
    bool Print();
    // The document on a set-up printer, under the document's name.
    void PrintTo(QPrinter &Printer);
    // A picture file at the caret (PNG data in the RTF); an unreadable file gives a warning.
    bool InsertPicture();
    bool InsertPictureFile(const QString &FileName);
    void InsertImage(const QImage &Image);
    // One file replaces the text (after the save question); several are inserted one after
    // another as pictures at the caret and the inserted range is selected.
    bool DropFiles(const QStringList &Files);
    // A "•" and a tab before each selected paragraph, hanging at the indent step; or taken away.
    void SetBullets(bool On);
    bool HasBullet() const;

    // The look of text that brings none of its own: a document without text (new, or loaded
    // empty) shows it and passes it to what is typed there, text without a font of its own is
    // drawn in AFont, and both are saved as shown. Qt's own look until a host sets it.
    void SetTextDefaults(const QFont &AFont, const QTextBlockFormat &ABlock);

    // RTF (or plain text) replaces the content; the document is not modified afterwards. A text
    // the reader refuses or one beyond what the editor shows (EditorTextLimits) raises EQvError
    // with the reason and leaves the content alone.
    void LoadFromString(const QByteArray &Rtf);
    // The content as RTF; with IsEmptyRtfIfNoText an editor without any character gives "".
    QByteArray SaveToString(bool IsEmptyRtfIfNoText = false) const;
    QByteArray Rtf() const { return SaveToString(false); }

    // A file that cannot be read or parsed, or holds more than the editor shows, gives «Не удалось
    // открыть файл "<name>": <reason>» and leaves the text unchanged.
    bool LoadFromFile(const QString &FileName);
    // Written to a temporary file renamed over the target, so a failed save keeps the old file.
    bool SaveToFile(const QString &FileName, bool SelectionOnly = false);
    bool ExportHtml(const QString &FileName);

    // Searches forward from the caret; on failure the warning "Text "%s" not found.", or only a
    // beep with Quiet (the repeated search of F3).
    bool FindNext(const QString &Text, bool MatchCase = false, bool Quiet = false);
    // Replaces the selection when it is the searched text, then finds the next match.
    bool ReplaceNext(const QString &Text, const QString &By, bool MatchCase = false);
    // Replaces every match; the number replaced (0 gives the warning as well).
    int ReplaceAll(const QString &Text, const QString &By, bool MatchCase = false);

    // The tab stops of the paragraphs touched by the selection (positions in points).
    struct TTabStop {
        int Position = 0;
        QTextOption::TabType Type = QTextOption::LeftTab;
        bool operator==(const TTabStop &) const = default;
    };
    QList<TTabStop> TabStops() const;
    void SetTabStops(const QList<TTabStop> &Stops);
    // The tab-stop dialog for the current paragraph; true when its stops were applied.
    bool EditTabs();

    // The attributes of the caret's paragraph (points), and applied to every selected paragraph;
    // without ALineSpacing the paragraphs keep their line spacing.
    TParagraphAttrs ParagraphAttrs() const;
    void SetParagraphAttrs(const TParagraphAttrs &Attrs, bool ALineSpacing = true);
    // The paragraph dialog for the selected paragraphs; true when applied.
    bool EditParagraph();

    // The find or replace window (modeless, one per editor), started with the selected text.
    TFindReplaceForm *ShowFind(bool Replace);

    // Character attributes of the selection, or of what is typed next. An invalid colour is the
    // automatic one.
    void SetTextColor(const QColor &Color);
    void SetBackgroundColor(const QColor &Color);
    void SetUnderlineStyle(rich::TUnderline Kind);
    void SetFontName(const QString &Name);
    void SetFontSize(int Points);
    // The font dialog preset from the current text; the chosen font (family, size, bold, italic,
    // underline, strike-out) is applied to it. True when applied.
    bool EditFont();
    // Protected, disabled or hidden: set or cleared on the current text (the frame may change
    // protection of protected text).
    void SetTextFlag(rich::TTextFlag AFlag, bool AOn);
    // The clipboard's content in the form the user picks; true when something was pasted.
    bool PasteSpecial();
    // The program's name and version, Qt's and the system's.
    void About();
    // The editor's context menu: Qt's own commands and the frame's; the caller owns it.
    QMenu *CreateContextMenu();

    QString LineColText() const;
    QString ModifiedText() const;

    TRtfTextEdit *Editor() const { return FEditor; }
    QToolBar *FormatBar() const { return FFormatBar; }
    QToolBar *EditBar() const { return FEditBar; }
    TRtfRuler *Ruler() const { return FRuler; }

    QAction *actBold = nullptr;
    QAction *actItalic = nullptr;
    QAction *actUnderline = nullptr;
    QAction *actSuperscript = nullptr;
    QAction *actSubscript = nullptr;
    QAction *actAlignLeft = nullptr;
    QAction *actAlignCenter = nullptr;
    QAction *actAlignRight = nullptr;
    QAction *actAlignJustify = nullptr;
    QAction *actIndentMore = nullptr;
    QAction *actIndentLess = nullptr;
    QAction *actUndo = nullptr;
    QAction *actRedo = nullptr;
    QAction *actCut = nullptr; // Cut and Copy are enabled with a selection
    QAction *actCopy = nullptr;
    QAction *actPaste = nullptr;
    QAction *actSelectAll = nullptr;
    QAction *actTabs = nullptr;
    QAction *actParagraph = nullptr;
    QAction *actFont = nullptr;
    QAction *actFind = nullptr;
    QAction *actFindNext = nullptr;
    QAction *actReplace = nullptr;
    QAction *actColor = nullptr;
    QAction *actBackground = nullptr;
    QAction *actBullets = nullptr;
    QAction *actNew = nullptr;
    QAction *actOpen = nullptr;
    QAction *actSave = nullptr;
    QAction *actSaveAs = nullptr;
    QAction *actSaveSelected = nullptr;
    QAction *actExportHtml = nullptr;
    QAction *actPrint = nullptr;
    QAction *actInsertPicture = nullptr;
    QAction *actPasteSpecial = nullptr; // enabled when the clipboard holds something to paste
    QAction *actProtected = nullptr;
    QAction *actDisabled = nullptr;
    QAction *actHidden = nullptr;
    QAction *actAbout = nullptr;

    QFontComboBox *FontName = nullptr;
    QSpinBox *FontSize = nullptr;
    // Each item's data is its colour (its style for the underline menu).
    QMenu *ColorMenu = nullptr;
    QMenu *BackgroundMenu = nullptr;
    QMenu *UnderlineStyle = nullptr;

    // Step of the indent buttons, points.
    static constexpr int IndentStep = 18;

    // Called after every paste.
    std::function<void()> FOnAfterPaste;

private:
    void BuildActions();
    void RefreshState();
    void Warn(const QString &Text) const;
    // What was read becomes the editor's text; the user is told once when pictures of it are shown
    // as boxes for their size.
    void ShowLoaded(const TRtfEditorContent &AContent);
    void IndentBy(int Points);
    void BuildFontControls();
    QMenu *BuildColorMenu(const QString &Title, bool Background);
    void CheckCurrentColor(QMenu *Menu, bool Background);
    void BuildFileActions();
    QString AskFileName(const QString &Title, const QString &Filter, bool ASave);
    // A document holding no text takes the host's defaults, without an undo step.
    void ApplyDefaultsIfEmpty();

    TRtfTextEdit *FEditor = nullptr;
    QToolBar *FEditBar = nullptr;
    QToolBar *FFormatBar = nullptr;
    TRtfRuler *FRuler = nullptr;
    QLabel *FLineCol = nullptr;
    QLabel *FModified = nullptr;
    bool FUpdating = false;
    TFindReplaceForm *FFind = nullptr;
    QString FFileName;
    int FNextPicture = 0;
    QString FLastFind;
    bool FLastMatchCase = false;
    bool FHasDefaults = false;
    QFont FDefaultFont;
    QTextBlockFormat FDefaultBlock;
};
