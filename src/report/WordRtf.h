#pragma once
// The report document: a copy of a DOCX template edited by placeholders, then saved under the
// report's name and handed to the desktop's word processor. The ZIP package is read with libzip and
// the main document part with pugixml; every other part stays in its archive and goes into the saved
// report as it is stored there (the parts read are bounded in WordRtfImpl.h).
//
// What a report may become is what the program reads back: a template, an inserted document or
// text, or the builder's own edits never take the report's main part, relationships or content
// types past the part limits, nor its file past the package limit; what would is refused at once,
// naming the file, and the report stays as it was.
//
// The main story is the body read as one text: run text, tabs ("\t"), paragraph marks ("\r"), cell
// and row ends ("\a"); headers, footers and footnotes are not part of it. A selection (start, end)
// into that text plays the role of the word processor's cursor. Searches ignore letter case and run
// boundaries, so a placeholder split over several runs is still found.
#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QTemporaryFile;
class TWordReport;
namespace pugi {
class xml_node;
struct xml_node_struct;
} // namespace pugi
namespace rich {
struct TDocument;
} // namespace rich
namespace wordml {
struct TXmlSize;
} // namespace wordml

// Called once per removed block with its 0-based ordinal.
using TDeleteBlockProc = std::function<void(int Index)>;

enum class TWordAlign { Left, Center, Right, Justify };
enum class TWordVAlign { Top, Center, Bottom };

// A table of the main story: a light handle, valid while the table stays in the document. Rows and
// cells count from 1. Cell(r, c) is the c-th cell of row r as the row holds it: after a horizontal
// merge a row has fewer cells; a cell continuing a vertical merge is still addressed (it is empty).
// A cell outside the table raises EQvError. Every edit goes through the report, so the story, with
// its cell and row ends "\a", follows the table.
class TWordTable {
public:
    TWordTable() = default;
    bool IsValid() const { return FReport && FNode; }
    explicit operator bool() const { return IsValid(); }
    bool operator==(const TWordTable &A) const { return FReport == A.FReport && FNode == A.FNode; }

    // Rows.Count; Columns.Count (the columns of the table's grid); the cells a row holds.
    int Rows() const;
    int Columns() const;
    int CellsInRow(int Row) const;
    // The cell's text without its end mark; its paragraphs separated by "\r".
    QString CellText(int Row, int Column) const;
    // Cell.Range.Text = AText: the cell's content replaced in the format its text or its paragraph
    // mark had; "\r" or "\n" in the text become line breaks. The selection is left after the text.
    void SetCellText(int Row, int Column, const QString &AText);
    // The cell's story range [start, end): its text, without the end mark.
    std::pair<int, int> CellRange(int Row, int Column) const;
    // Cell.Select, Rows(r).Select, Table.Select: the selection becomes the cell's text, the whole
    // row (up to its row end), the whole table.
    void SelectCell(int Row, int Column);
    void SelectRow(int Row);
    void Select();
    // Cell(Row, Column).Merge(Cell(ToRow, ToColumn)): one row joins the cells across (grid spans and
    // widths added up), one column joins them downwards (a vertical merge), otherwise the rectangle.
    // The texts of non-empty cells are kept as paragraphs of the merged cell, in order.
    void Merge(int Row, int Column, int ToRow, int ToColumn);
    // Columns.Add without BeforeColumn: a column at the right, a copy of the last one emptied, with
    // its cells aligned vertically as asked. A table then wider than the text is scaled to fit.
    void AddColumn(TWordVAlign AVAlign = TWordVAlign::Top);
    TWordVAlign CellVerticalAlignment(int Row, int Column) const;
    // Range.Next(wdTable): the next table of the document, or an invalid handle.
    TWordTable Next() const;
    // Range.Copy and Paste after the table: a paragraph holding two blanks, then a copy of the
    // table; the copy is returned.
    TWordTable CopyAfter();
    // InsertBreak(page) on the table's range: the table starts a new page (its first row breaks the
    // page before it); the paragraph before the table stays on the page before.
    void InsertPageBreakBefore();
    // Position among the document's tables (Tables.Item), from 1.
    int Index() const;

private:
    friend class TWordReport;
    TWordTable(TWordReport *AReport, pugi::xml_node_struct *ANode) : FReport(AReport), FNode(ANode) {}
    TWordReport *FReport = nullptr;
    pugi::xml_node_struct *FNode = nullptr; // the w:tbl element
};

class TWordReport {
public:
    // Opens AFileName in place (no copy); IsSupported false when it is not a readable DOCX.
    static std::unique_ptr<TWordReport> Create(const QString &AFileName, bool AQuiet = true);
    // Copies the template into the private temporary folder and opens the copy, which is deleted
    // with the object. IsSupported false (and ErrorText set) when the template is missing or unreadable.
    static std::unique_ptr<TWordReport> CreateByTemplate(const QString &ATmpFileName, bool AQuiet = true);
    ~TWordReport();
    TWordReport(const TWordReport &) = delete;
    TWordReport &operator=(const TWordReport &) = delete;

    // The longest text a report holds: the characters of its main story, tabs and marks included.
    // A real summary report, a few hundred pages with its attachments and text sections, holds well
    // under a million characters, and a word processor's document of a thousand pages about three
    // million; sixteen million (some 5,000 pages) leave a wide margin. The story takes two bytes a
    // character beside the main part that holds the text, and a text put in passes through a few
    // copies of itself on its way, so this is what keeps a report within the program's memory
    // budget. Checked before the text is made: a template or report whose main part holds more is
    // refused as it is opened (the part parsed, the story not yet made), and a document or text
    // file that would take the report past it is refused naming the file before anything of it
    // goes in (an RTF as it is read, a Word document once its main part is parsed).
    static constexpr qint64 MaxStoryChars = 16'000'000;

    // The report engine is part of the program, so a word processor to build reports with is
    // always there.
    static bool AppInstalled() { return true; }
    bool IsSupported() const { return FLoaded; }
    // Why the document could not be opened, for the user.
    QString ErrorText() const { return FError; }

    // The main story and the selection.
    QString StoryText() const { return FText; }
    int SelStart() const { return FSelStart; }
    int SelEnd() const { return FSelEnd; }
    QString SelectedText() const { return FText.mid(FSelStart, FSelEnd - FSelStart); }
    void SetSelection(int AStart, int AEnd);

    // Selects the next occurrence in the direction, continuing past the document's end.
    bool Locate(const QString &Pattern, bool IsForward);
    // Every occurrence replaced by a short text (one pass over the whole story).
    void ReplaceText(const QString &OldPattern, const QString &NewPattern, bool IsForward = true);
    // Replace-all in one pass; the count of replacements.
    int FindAndReplaceAll(const QString &OldText, const QString &NewText);
    // Occurrences replaced by a text of any length. One pass that resumes after each inserted text,
    // so a new text that holds the pattern is not searched again.
    bool ReplaceTextBig(const QString &OldPattern, const QString &NewPattern, bool IsForward,
                        bool IsInsertParagraphAfter, bool StopAfterFirst, bool IsMoveToStartBefore);
    bool ReplaceTextBigFromStart(const QString &OldPattern, const QString &NewPattern);

    // The placeholder replaced by a file: a picture, an RTF document, a Word document (DOCX), a text
    // file, or else the file's name. A relative name resolves against the template's folder.
    // Answers whether the placeholder was found. A file that cannot be read (missing, a folder, a
    // pipe, a device) raises EQvError naming it and the reason, the placeholder left in place; one
    // that cannot be put in (past what the report can read back) raises the same way.
    // Measured (RelWithDebInfo, peak above the program before, the report saved): the largest
    // accepted, an RTF of one paragraph of 15.9 million characters 68 MB, 1.0 s, one of 1,985
    // paragraphs of 8,000 characters 92 MB, 1.0 s, a Word document of as many 49 MB, 0.5 s; past
    // MaxStoryChars, an RTF of one paragraph of 60 million characters is refused in 0.6 s and
    // 78 MB (it was read in 10 s and 250 MB), a Word document of 58 million in 0.6 s and 60 MB.
    bool ReplaceFile(const QString &OldPattern, const QString &AFileName, bool StopAfterFirst = false);
    bool ReplaceRtf(const QString &OldPattern, const QByteArray &Rtf, bool StopAfterFirst = false);
    // The RTF body wrapped into a whole document (1.5 line spacing when asked) first.
    bool ReplaceRtfText(const QString &OldPattern, const QString &ARtfText, bool AOneHalf = false);
    bool ReplaceRtfFromUnicodeRtf(const QString &OldPattern, const QString &Rtf);
    bool ReplaceSelectedToUnicodeRtf(const QString &Rtf);
    static bool IsPictureFileName(const QString &AFileName);

    // Blocks run from "{If_<name>}" to the next "{EndIf_<name>}", both marks included.
    void DeleteBlock(const QString &BlockName, const TDeleteBlockProc &Proc = {});
    void KeepBlock(const QString &BlockName);
    bool CutNextBlock(const QString &BlockName);
    // Deletes the paragraphs holding the pattern, the last one in the document first.
    bool DeleteParagraph(const QString &APattern, bool AStopAfterFirst);

    void PressDelete();
    void PressBackspace();
    void PressLeft();
    void MoveToStart();
    void AlignParagraphJustify();
    // Types the number as mantissa, "·10" and a raised exponent at the selection.
    void InsertFloatAsExpRecord(double Value, const QString &AMask = QString());

    // Tables (the body's tables, not those nested in cells): Tables.Count and Tables.Item(i), from 1.
    int TablesCount() const;
    TWordTable Table(int Index);
    // Tables.Add on the selection's range, DefaultTableBehavior 1 and AutoFitBehavior 0: a table with
    // single borders and fixed column widths (twips; equal shares of the text width when empty)
    // takes the place of the selected text. Its cell paragraphs take the host paragraph's format and
    // the selected text's font. A paragraph always follows the table; text before the selection in
    // its paragraph stays before the table. The selection goes to the start of cell (1, 1).
    TWordTable AddTable(int ARows, int AColumns, const std::vector<int> &AWidths = {});
    // Selection.Range.Tables.Item(1): the table holding the selection's start (invalid when none);
    // the row and cell (Columns.Item(1).Index) of the selection's start, 0 outside a table.
    TWordTable SelectionTable();
    int SelectionRow() const;
    int SelectionColumn() const;
    // Selection.InsertRowsBelow(Count): rows after the selection's last row, copies of it emptied
    // (format of cells, paragraphs and their marks kept, vertical merges not continued); the new
    // rows become the selection. False when the selection is not in a table.
    bool InsertRowsBelow(int ACount = 1);
    // The selection's font and paragraph format: runs inside it (split at its edges) and the marks of
    // its paragraphs and cells, so that text typed there later takes the same format.
    void SetSelectionBold(bool AOn);
    void SetSelectionItalic(bool AOn);
    // Font.Size: the size in half-points.
    void SetSelectionFontSize(int AHalfPoints);
    void SetSelectionAlignment(TWordAlign AAlign);
    // No space before or after the selection's paragraphs, single line spacing.
    void SetSelectionSingleSpacing();
    // Selection.Cells.VerticalAlignment: of the first cell of the selection (Top outside a table);
    // set on every cell the selection touches.
    TWordVAlign SelectionCellsVerticalAlignment() const;
    void SetSelectionCellsVerticalAlignment(TWordVAlign AVAlign);
    // Selection.TypeText and TypeParagraph: the text replaces the selection, which is left collapsed
    // after it; a paragraph break is made at the selection, which moves to the new paragraph.
    void TypeText(const QString &AText);
    void TypeParagraph();
    // Cell(Row, Column).Select on the table, then as the form above.
    void InsertFloatAsExpRecord(TWordTable ATable, int Row, int Column, double Value,
                                const QString &AMask = QString());

    // The text of the first section's primary header (paragraphs separated by "\r", without the
    // last mark); empty when the section has none.
    QString FirstSectionHeaderText() const;

    // The first table of contents is marked for refreshing when the document is opened, and its
    // shown result lists the document's headings of the levels it takes, each with a page reference.
    void UpdateTableOfContents();

    // Writes the package. Raises EQvError when the file cannot be written.
    void SaveAs(const QString &AFileName);
    // Saves under AFileName and opens it with the desktop's program; the temporary copy goes.
    void Activate(const QString &AFileName);

    QString FilePath() const { return FFilePath; }

private:
    friend class TWordTable;
    friend struct TWordStoryCheck; // the tests' check of the kept story
    TWordReport();
    // The entries of the table of contents whose result starts after the "separate" run ASeparate.
    void FillTableOfContents(pugi::xml_node ASeparate, int AMaxLevel);
    struct TImpl;
    std::unique_ptr<TImpl> D;
    bool FLoaded = false;
    QString FError;
    QString FFilePath; // the template's folder with "/"; empty after Create
    QString FText;
    int FSelStart = 0;
    int FSelEnd = 0;
    std::unique_ptr<QTemporaryFile> FCopy;

    bool Open(const QString &AFileName);
    // The story walked again: all of it, the blocks (children of the body) from AFirst to ALast, those
    // holding the positions AFrom to ATo (before the edit), or the one holding the node.
    void Rebuild();
    // AGrowth: how many characters the walk may add at most, when that may be many (a document put
    // in); a walk longer than what follows it goes straight into the story.
    void RebuildBlocks(int AFirst, int ALast, qint64 AGrowth = 0);
    void RebuildRange(int AFrom, int ATo, qint64 AGrowth = 0);
    void RebuildNode(pugi::xml_node ANode);
    // The nodes of one body table from AFirst to ALast: only the rows holding them are walked again.
    void RebuildNodes(pugi::xml_node AFirst, pugi::xml_node ALast);
    // Rows of the table block holding the positions AFrom to ATo (in the block, before the edit)
    // walked again; false when the edit needs whole blocks walked (nothing is changed then).
    bool RebuildRows(int ABlock, int AFrom, int ATo);
    int Find(const QString &Pattern, int From, bool IsForward) const;
    // Replaces [AStart, AEnd) by the text, in the format of the first replaced character; the
    // selection becomes the inserted text.
    void ReplaceRange(int AStart, int AEnd, const QString &AText, bool ASuperscript = false);
    void DeleteRange(int AStart, int AEnd);
    bool InsertFragment(int APos, const QByteArray &Rtf);
    // The document is let go once its WordprocessingML is made.
    bool InsertFragment(int APos, rich::TDocument &&ADocument);
    // The body of the package at APath with its pictures, lists and styles; false when the
    // position holds no paragraph to put it in. EQvError with the reason (without the file's name)
    // when the package cannot be read.
    bool InsertDocx(int APos, const QString &APath);
    // Blocks (their text, as BlocksText writes a body's) put in at the position; false when it
    // holds no paragraph. AFit is what BlocksFit found for them.
    bool InsertBlocks(int APos, QByteArray ABlocks, const wordml::TXmlSize &AFit);
    // What the body's blocks add to the main part at the position; EQvError with the reason when
    // they would nest deeper than a part may or take it past its limits.
    wordml::TXmlSize BlocksFit(int APos, pugi::xml_node ABody);
    // A sub-template's lists added to a copy of ours: the new numbering part (empty when ours
    // stays); ANumIds maps its list ids to the ones they got, ANew tells that we had none.
    QByteArray MergeNumbering(const QByteArray &ASubNumbering, std::map<std::string, std::string> &ANumIds,
                              bool &ANew);
    // The picture file's bytes (AData) put in at the position.
    bool InsertPicture(int APos, const QString &APath, const QByteArray &AData);
    // Table helpers (TWordTable forwards here).
    pugi::xml_node CellNode(pugi::xml_node ATable, int Row, int Column) const;
    std::pair<int, int> CellStoryRange(pugi::xml_node ACell) const;
    void ApplyToSelection(const std::function<void(pugi::xml_node Props, bool IsRun)> &AProc);
    std::vector<pugi::xml_node> SelectionCells() const;
};
