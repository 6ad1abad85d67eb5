#pragma once
// Whole documents: creating, printing, saving, parsing and loading them; a large document written
// piece by piece into a file, and one read a child of the root at a time.
// The parser never processes a DOCTYPE and never resolves external entities: documents come
// from outside (files, the clipboard) and are untrusted.
// One thread per object, unless a function says otherwise.
#include "base/xml/u_XmlStream.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

// ---- Documents --------------------------------------------------------------------------------

// A new document with the declaration version "1.0", encoding "utf-8".
void XmlInitDocument(pugi::xml_document &ADoc);
// UTF-8 bytes without a byte-order mark; readable layout indents with one tab per level.
QByteArray XmlDocumentBytes(const pugi::xml_document &ADoc, bool AReadable);
// Writes through a temporary file in the same folder; EQvError when it cannot be written.
void XmlSaveDocument(const pugi::xml_document &ADoc, const QString &AFileName);
// A readable document written piece by piece into a file through a temporary file in the same
// folder, so that a large document never has to be held in memory whole. EQvError on any
// failure; nothing replaces the old file unless Commit succeeds.
class TXmlFileWriter {
public:
    explicit TXmlFileWriter(const QString &AFileName);
    ~TXmlFileWriter();
    TXmlFileWriter(const TXmlFileWriter &) = delete;
    TXmlFileWriter &operator=(const TXmlFileWriter &) = delete;

    // The declaration and the start tag of the root element; the children of the returned
    // element reach the file as they are closed.
    TXmlOut Begin(const char *ARootName);
    // Closes the root element and replaces the file.
    void Commit();

private:
    class TImpl;
    std::unique_ptr<TImpl> d;
};

// The parser's reason in Russian, for messages a user reads.
QString XmlParseErrorText(const pugi::xml_parse_result &AResult);
// Parses AData; EQvError with a Russian text when it is not a well-formed document.
void XmlParseDocument(pugi::xml_document &ADoc, const QByteArray &AData);
// Reads and parses the file; EQvError when it cannot be read or parsed.
void XmlLoadDocument(pugi::xml_document &ADoc, const QString &AFileName);

// A large document read one child of the root at a time, so that its whole tree (several times
// the size of the text) is never built. Split() maps the file and finds the root's child
// elements; it refuses (false) anything it cannot split with certainty: a file that cannot be
// mapped, another encoding than UTF-8, a DOCTYPE, a root without children. A refused or failed
// split means the caller parses the file whole, which also gives the exact error for a malformed
// file.
class TXmlFileChildren {
public:
    struct TChild {
        std::string Name;
        qint64 Offset = 0;
        qint64 Size = 0;
    };

    explicit TXmlFileChildren(const QString &AFileName);
    ~TXmlFileChildren();
    TXmlFileChildren(const TXmlFileChildren &) = delete;
    TXmlFileChildren &operator=(const TXmlFileChildren &) = delete;

    bool Split();
    const std::vector<TChild> &Children() const { return FChildren; }
    // The first child named AName: the exact name, else another letter case; -1 when none.
    int Find(const char *AName) const;
    // A parsed child: the tree points into its own copy of the text, so the two go together.
    struct TParsed {
        pugi::xml_document Doc;
        std::string Text;
    };
    // Parses the child into AInto, whose document element it becomes (the earlier content is
    // gone). False when the text of the child is not well-formed. Different TParsed objects may be
    // filled from several threads at once.
    bool Parse(int AIndex, TParsed &AInto) const;

private:
    class TImpl;
    std::unique_ptr<TImpl> d;
    std::vector<TChild> FChildren;
};
