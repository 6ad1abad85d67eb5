/*
 * Keeps a settings file as a parsed list of sections and lines, and checks that cache against the
 * file's bytes before each lookup. Refresh parses, the lookups search the cache, and the writing
 * methods change it and pass it to Flush, which writes the whole text back. Lines that are not
 * keys are kept as they stand, so comments survive a write. Inside an update bracket the cache
 * runs ahead of the disk: Refresh leaves it alone and Flush only notes that a write is due.
 */
#include "base/u_IniFile.h"

#include "base/AtomicFile.h"
#include "base/FileUtils.h"

#include <QFile>
#include <QFileInfo>

// Leaves value untouched when it returns false. Blanks are skipped only in front: "12 " fails at
// its last character.
bool TryStrToIntIni(const QString &text, int &value)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n &&
        (text[i] == QLatin1Char('$') || text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // Refuses texts without a digit, such as "", "-" or "$".
    if (i >= n)
        return false;
    // The negative decimal limit is one higher so that "-2147483648" is accepted, while
    // "2147483648" is not.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    std::uint64_t acc = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        acc = acc * (hex ? 16 : 10) + std::uint64_t(digit);
        // Checked after every digit, so acc never exceeds 32 bits before the next multiplication
        // and cannot overflow its 64 bits, however long the text.
        if (acc > limit)
            return false;
    }
    // Hexadecimal texts use all 32 bits, as the old settings files wrote colours that way.
    const auto bits = static_cast<std::uint32_t>(acc);
    // Negated as unsigned, where wrapping is defined: "-$1" gives 0xFFFFFFFF, which is -1 as int.
    const std::uint32_t result = negative ? std::uint32_t(0u - bits) : bits;
    value = static_cast<int>(result);
    return true;
}

int StrToIntDefIni(const QString &text, int def)
{
    int v = 0;
    return TryStrToIntIni(text, v) ? v : def;
}

namespace {

bool SameKey(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// A value with a line break would end its line early and could add keys of its own.
QString OneLine(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : FFileName(fileName) {}

void TIniFile::Refresh() const
{
    // Inside an update bracket the cache holds writes not yet on disk.
    if (FLoaded && FUpdateCount > 0)
        return;
    QByteArray bytes;
    const bool there = !FFileName.isEmpty() && QFileInfo(FFileName).exists();
    // A non-empty result of ReadFileWithin counts as a failed read. That makes the file unread
    // rather than missing, and Flush depends on the difference: a missing file may be created, an
    // unread one must not be replaced.
    const bool exists = there && ReadFileWithin(FFileName, MaxFileBytes, bytes).isEmpty();
    const bool unread = there && !exists;
    // With nothing changed the sections stay in place, so pointers into them remain valid; a new
    // parse invalidates them all.
    if (FLoaded && exists == FExisted && unread == FUnread && bytes == FBytes)
        return;

    FSections.clear();
    // The section without a header always comes first, so the loop has somewhere to put lines that
    // precede any "[...]".
    FSections.push_back(TSection{});
    FLoaded = true;
    FExisted = exists;
    FUnread = unread;
    FBytes = bytes;
    QString text = QString::fromUtf8(bytes);
    // A byte order mark is not white space to trimmed() and would hide a header on the first line.
    // Flush does not write it back.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        // Splitting "a=1\n" gives "a=1" and "". Keeping that last piece would add a blank line to
        // the file with every parse and write.
        if (i == lines.size() - 1 && raw.isEmpty())
            break; // the newline that ends the last line
        const QString t = raw.trimmed();
        // A "[" line without "]" is no header and falls through to be treated as an ordinary line.
        if (t.startsWith(QLatin1Char('['))) {
            const qsizetype close = t.indexOf(QLatin1Char(']'));
            if (close > 0) {
                TSection s;
                s.name = t.mid(1, close - 1).trimmed();
                s.hasHeader = true;
                FSections.push_back(std::move(s));
                continue;
            }
        }
        TLine line;
        line.raw = raw;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        // Requiring eq > 0 leaves "=x", which has no key name, as a raw line.
        if (!t.startsWith(QLatin1Char(';')) && eq > 0) {
            line.key = t.left(eq).trimmed();
            line.value = t.mid(eq + 1).trimmed();
        }
        FSections.back().lines.push_back(std::move(line));
    }
}

bool TIniFile::Flush()
{
    if (FUpdateCount > 0) {
        FDirty = true;
        return true;
    }
    FDirty = false;
    QString text;
    for (const TSection &s : FSections) {
        if (s.hasHeader)
            text += QLatin1Char('[') + s.name + QLatin1String("]\n");
        for (const TLine &l : s.lines) {
            // Key lines are rebuilt from their trimmed parts, so "a = 1" is written as "a=1"; the
            // others go out from raw.
            if (l.key.isEmpty())
                text += l.raw;
            else
                text += l.key + QLatin1Char('=') + l.value;
            text += QLatin1Char('\n');
        }
    }
    const QByteArray bytes = text.toUtf8();
    // Never over a file that was not read, and never a file that would not be read.
    if (FUnread || bytes.size() > MaxFileBytes || !TryWriteFileAtomically(FFileName, bytes).isEmpty()) {
        // The cache no longer matches the disk: parse the file again next time.
        FLoaded = false;
        return false;
    }
    FExisted = true;
    // Remembering the written bytes lets the next Refresh recognise its own write and skip the
    // parse.
    FBytes = bytes;
    return true;
}

// Returns the first section of that name, so a later duplicate is not seen by reads or writes. The
// pointer holds only until a Refresh parses again or FSections changes.
const TIniFile::TSection *TIniFile::FindSection(const QString &section) const
{
    Refresh();
    for (const TSection &s : FSections)
        if (s.hasHeader && SameKey(s.name, section))
            return &s;
    return nullptr;
}

TIniFile::TSection *TIniFile::FindSection(const QString &section)
{
    return const_cast<TSection *>(std::as_const(*this).FindSection(section));
}

const TIniFile::TLine *TIniFile::FindKey(const TSection &s, const QString &key)
{
    for (const TLine &l : s.lines)
        if (!l.key.isEmpty() && SameKey(l.key, key))
            return &l;
    return nullptr;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const TSection *s = FindSection(section);
    const TLine *l = s ? FindKey(*s, key) : nullptr;
    return l ? l->value : def;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const TSection *s = FindSection(section);
    const TLine *l = s ? FindKey(*s, key) : nullptr;
    return l ? StrToIntDefIni(l->value, def) : def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    // Goes through the integer rules: "2" reads as true, while a word such as "true" is no number
    // and gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    TSection *s = FindSection(section);
    if (!s) {
        // Puts a blank line between the previous section and the new one, except in an empty file,
        // where only the bare headerless section exists.
        if (!FSections.empty() && (FSections.back().hasHeader || !FSections.back().lines.empty()))
            FSections.back().lines.push_back(TLine{});
        TSection ns;
        ns.name = section;
        ns.hasHeader = true;
        FSections.push_back(std::move(ns));
        s = &FSections.back();
    }
    const QString v = OneLine(value);
    if (auto *l = const_cast<TLine *>(FindKey(*s, key))) {
        l->value = v;
    } else {
        // New keys go after the section's last key, before trailing blank lines.
        auto pos = s->lines.end();
        // With the lines "a=1", "b=2" and "", the new key goes in after "b=2", which keeps the gap
        // before the next header. A comment at the end stops the walk, so the key follows it.
        while (pos != s->lines.begin() && std::prev(pos)->key.isEmpty() &&
               std::prev(pos)->raw.trimmed().isEmpty())
            --pos;
        s->lines.insert(pos, TLine{key, v, QString()});
    }
    return Flush();
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString &section) const
{
    return FindSection(section) != nullptr;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const TSection *s = FindSection(section))
        for (const TLine &l : s->lines)
            if (!l.key.isEmpty())
                keys.append(l.key);
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    Refresh();
    QStringList names;
    for (const TSection &s : FSections)
        if (s.hasHeader)
            names.append(s.name);
    return names;
}

bool TIniFile::EraseSection(const QString &section)
{
    Refresh();
    const auto before = FSections.size();
    // Removes every section of that name, duplicates included; the headerless lines at the top
    // always stay.
    std::erase_if(FSections, [&](const TSection &s) { return s.hasHeader && SameKey(s.name, section); });
    // When nothing matched there is nothing to write, and that counts as success.
    return before == FSections.size() ? true : Flush();
}

void TIniFile::BeginUpdate()
{
    // Must run before the count rises, because Refresh does nothing to a loaded cache inside a
    // bracket and the writes would build on old content.
    if (FUpdateCount == 0)
        Refresh();
    ++FUpdateCount;
}

bool TIniFile::EndUpdate()
{
    if (FUpdateCount == 0)
        return true;
    // Inner brackets report true; only the outermost one writes, and only if a write was asked
    // for, so an idle bracket leaves the file alone.
    if (--FUpdateCount > 0 || !FDirty)
        return true;
    return Flush();
}
