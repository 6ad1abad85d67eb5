#pragma once
// The assessment file: a whole TGeneralProject as one XML document with the root "Root". Names
// are read without regard to letter case; a value read as a child element is also found as an
// attribute of that name (attributes first); a missing or unreadable value gives its default.
// The industrial inputs have their own pair of operations, also used to copy the project's
// inputs into the scenarios so that every copy passes through the same text forms.
// One thread per object, on the thread that owns the project.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

class TGeneralProject;
class TPromZdanie;
struct TXmlLimits;

class TGReportSerializer {
public:
    explicit TGReportSerializer(TGeneralProject *AReport);

    // Writes through a temporary file in the same folder (created when missing); EQvError when
    // the file cannot be written, its rich texts are over MaxRichTextBytes (one, or all together)
    // or its text passes another of FileLimits (a value over 1 MB, the file over MaxFileBytes):
    // the file would not read back. The old file then stays as it was.
    void SaveToFile(const QString &AFileName);
    // The largest assessment file read: room for a block of the largest picture, as Base64.
    static constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;
    // The longest rich text ("*Rtf", "FireHazardRtf_*"), and all of them together. A text is a
    // section of the report typed in the text editor, its pictures kept in it as hexadecimal text:
    // a real one holds a few thousand characters and a few pictures, well under a few MB; 64 MB
    // hold a dozen photographs. Each text is held as a string of two bytes a character, so the
    // texts together are bounded, not only each: read, they take their file and twice their size,
    // which keeps an assessment within the program's memory budget. A file over it is refused once
    // it is parsed, before a string is made of it (it costs its own size then); the editor keeps no
    // text over it, and a save that would write more is refused in words, the old file kept, so
    // that every file written reads back. What a text becomes once shown is held by the editor
    // (EditorTextLimits). Measured (RelWithDebInfo, peak above the program before the read): the
    // largest accepted (64 MB of text in two texts) 226 MB, 2 s; two texts of 127 MB
    // refused in 3 s, 244 MB (read, they took 850 MB and 16 s).
    static constexpr qint64 MaxRichTextBytes = 64 * 1024 * 1024;
    // The bytes the rich texts of AReport take in its file, all of them together: what a save holds
    // to MaxRichTextBytes, measured the same way. An editor of one text gives it the room the
    // others leave, so that no text it accepts makes the assessment one that no save writes.
    static qint64 RichTextBytes(TGeneralProject &AReport);
    // What the rich texts of AReport other than ATexts (texts of it about to be edited) take.
    static qint64 RichTextBytesBesides(TGeneralProject &AReport, const QStringList &ATexts);
    // What an assessment file may become besides its size. The largest real one (the 5,000-room
    // project's ten scenarios with their results: 12 MB, 0.4 million XML nodes, 5 levels, each
    // scenario's documents kept as text 0.7 MB, any other value a few dozen bytes) times ten: 4
    // million nodes (a tree of some 250 MB besides the text), 32 levels; a block or a document kept
    // as text up to the whole file (pictures), a rich text as well but held to MaxRichTextBytes
    // once the file is parsed (the limits have one bound for all long values), any other value up
    // to 1 MB. Read whole, an accepted file takes at most about three times its size besides its
    // tree.
    static const TXmlLimits &FileLimits();
    // A missing file reads as an empty document. EQvError when the file is over MaxFileBytes
    // (refused unread), cannot be read, is not well-formed, exceeds FileLimits or holds rich texts
    // over MaxRichTextBytes (one, or all together); the project is then untouched.
    void LoadFromFile(const QString &AFileName);
    void SaveToXml(pugi::xml_document &AXml);
    // EQvError, before anything is read, for a rich text over MaxRichTextBytes.
    void LoadFromXml(const pugi::xml_document &AXml);

    static void SavePromRisksToXml(const TPromZdanie &AZdanie, pugi::xml_node ANode);
    static void LoadPromRisksFromXml(TPromZdanie &AZdanie, pugi::xml_node ANode,
                                     QStringList *AMessages = nullptr);

    // What the last load skipped, one Russian line each.
    const QStringList &Messages() const { return FMessages; }

private:
    TGeneralProject *FReport; // not owned
    QStringList FMessages;
};
