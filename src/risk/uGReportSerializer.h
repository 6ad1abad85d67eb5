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
    // the file cannot be written, the old file then stays as it was.
    void SaveToFile(const QString &AFileName);
    // The largest assessment file read: room for a block of the largest picture, as Base64.
    static constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;
    // The longest rich text ("*Rtf", "FireHazardRtf_*"): an RTF file the text editor opens (its
    // pictures as hexadecimal text), which is what the editor gives back. A longer one refuses the
    // file once it is parsed, before a string is made of it: a file of 250 MB of text in one value
    // took 1 GB to read, refused it takes its own size. What a text becomes once shown is held by
    // the editor (EditorTextLimits). The largest accepted file of rich text (256 MB in two texts)
    // takes 890 MB and 5 s to read besides the program at rest, as FileLimits says; the refused
    // one above 250 MB and 1.3 s.
    static constexpr qint64 MaxRichTextBytes = 128 * 1024 * 1024;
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
    // (refused unread), cannot be read, is not well-formed, exceeds FileLimits or holds a rich text
    // over MaxRichTextBytes; the project is then untouched.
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
