#pragma once
// The report document: a copy of a DOCX template edited by placeholders, then saved under the
// report's name and handed to the desktop's word processor. The ZIP package is read with libzip and
// the main document part with pugixml; every other part is written back byte for byte.
//
// The main story is the body read as one text: run text, tabs ("\t"), paragraph marks ("\r"), cell
// and row ends ("\a"); headers, footers and footnotes are not part of it. A selection (start, end)
// into that text plays the role of the word processor's cursor. Searches ignore letter case and run
// boundaries, so a placeholder split over several runs is still found.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTemporaryFile;
namespace pugi {
class xml_node;
}

// Called once per removed block with its 0-based ordinal.
using TDeleteBlockProc = std::function<void(int Index)>;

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

    // The placeholder replaced by a file: a picture, an RTF document, a text file, or else the file's
    // name. A relative name resolves against the template's folder. A missing file removes the
    // placeholder everywhere and answers false.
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

    // The first table of contents is marked for refreshing when the document is opened.
    void UpdateTableOfContents();

    // Writes the package. Raises EQvError when the file cannot be written.
    void SaveAs(const QString &AFileName);
    // Saves under AFileName and opens it with the desktop's program; the temporary copy goes.
    void Activate(const QString &AFileName);

    QString FilePath() const { return FFilePath; }

private:
    TWordReport();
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
    void Rebuild();
    int Find(const QString &Pattern, int From, bool IsForward) const;
    // Replaces [AStart, AEnd) by the text, in the format of the first replaced character; the
    // selection becomes the inserted text.
    void ReplaceRange(int AStart, int AEnd, const QString &AText, bool ASuperscript = false);
    void DeleteRange(int AStart, int AEnd);
    bool InsertFragment(int APos, const QByteArray &Rtf);
    bool InsertDocx(int APos, const QString &APath);
    bool InsertBlocks(int APos, pugi::xml_node ABody);
    bool InsertPicture(int APos, const QString &APath);
};
