#pragma once
// A small INI file: "[Section]" lines and "Key=Value" lines in UTF-8, section and key names
// compared without regard to letter case, values trimmed. Every write reaches the disk before it
// returns (replacing the file atomically), and every operation first picks up changes that another
// object made to the same file, so several objects over one file never undo each other's keys.
// Values follow the old settings rules: Booleans "1"/"0" where any non-zero integer reads true,
// integers in decimal or with "$"/"0x" as hexadecimal, an unreadable value reads as the default.
// A file over MaxFileBytes, or no regular file, is not read (every key reads its default) and never
// written over; a write that would make the file larger than that is refused, the file left as it
// was, so that every file written reads back.
// GUI thread only.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Integer text as the settings files accept it: optional blanks and sign, then decimal digits,
// or "$", "x" or "0x" and hexadecimal digits. Decimal values must fit 32 bits; hexadecimal values
// may use all 32 bits and wrap ("$FFFFFFFF" is -1). False for anything else.
bool TryStrToIntIni(const QString &text, int &value);
int StrToIntDefIni(const QString &text, int def);

class TIniFile {
public:
    // A settings file is a few kilobytes (the program's with every command's keys some 20 KB).
    static constexpr qint64 MaxFileBytes = qint64(1) << 20;

    // The file need not exist; it is created by the first write (its folder must exist).
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return FFileName; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;

    // Each returns whether the file was written (always true inside an update bracket).
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);

    bool SectionExists(const QString &section) const;
    QStringList ReadSection(const QString &section) const; // key names in file order
    QStringList ReadSections() const;
    bool EraseSection(const QString &section);

    // Writes between BeginUpdate and EndUpdate go to the file once, at the outermost
    // EndUpdate, which returns whether that write succeeded. Used for a group of keys
    // that belong together, so that a crash never leaves half of them written.
    void BeginUpdate();
    bool EndUpdate();

private:
    struct TLine {
        QString key; // empty for a line that is kept as it stands (blank, comment)
        QString value;
        QString raw;
    };
    struct TSection {
        QString name; // empty name: lines before the first section header
        bool hasHeader = false;
        std::vector<TLine> lines;
    };

    void Refresh() const;
    bool Flush();
    const TSection *FindSection(const QString &section) const;
    TSection *FindSection(const QString &section);
    static const TLine *FindKey(const TSection &s, const QString &key);

    QString FFileName;
    mutable std::vector<TSection> FSections;
    // The bytes the cache was parsed from. Every operation reads the file again (it is small)
    // and parses it only when those bytes changed: time stamps are too coarse to tell.
    mutable bool FLoaded = false;
    mutable bool FExisted = false;
    // The file is there but was not read (too large, no regular file): it is never written over.
    mutable bool FUnread = false;
    mutable QByteArray FBytes;
    int FUpdateCount = 0;
    bool FDirty = false;
};
