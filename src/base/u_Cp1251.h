#pragma once
// Code page 1251 (Cyrillic Windows), the 8-bit text of RTF and of the old binary files.
// Conversion is exact both ways for the 256 codes; a character the code page lacks is
// written as "?", one per character (a surrogate pair counts as one).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

QByteArray StrToCp1251(const QString &text);
QString Cp1251ToStr(const QByteArray &bytes);
QString Cp1251ToStr(const char *data, qsizetype length);
// The bytes of Cp1251ToStr(bytes) as UTF-8, counted without making either.
qint64 Cp1251Utf8Size(QByteArrayView bytes);
// The code of one UTF-16 unit in code page 1251; false when the code page lacks it.
bool TryCharToCp1251(char16_t c, unsigned char &code);
// The same as a table of the 65536 UTF-16 units, for writers of long texts: the code, or 0 where
// the code page lacks the unit (U+0000 aside, which is code 0).
const unsigned char *Cp1251CodeTable();
// The text as it survives a trip through code page 1251 ("?" for what it lacks).
QString Cp1251RoundTrip(const QString &text);
