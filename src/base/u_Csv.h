#pragma once
// Lines of the reference tables the program ships (UTF-8 CSV, comma separated, "" for a quote).
#include <QString>
#include <QStringList>

// The fields of one CSV line; false on an unclosed quote or text after a closing quote.
bool SplitCsvLine(const QString &ALine, QStringList &AFields);
