/*
 * Finds a picker table by name, decodes its text and lays the cells out by column. LoadRrtTable
 * chooses the source and passes the bytes to ParseRrtTable, which checks both counts and the
 * number of cells before it fills anything. Every failed check throws EQvError, so a caller gets a
 * complete table or none. Removing an empty last row is a separate step that parsing does not do.
 */
#include "risk/uRrtTable.h"

#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The checks that call this go straight on without a return of their own, so it must always throw.
[[noreturn]] void RrtDamaged(const QString &AName, const QString &ADetail)
{
    throw EQvError(QStringLiteral("Файл \"%1\" повреждён: %2.").arg(AName, ADetail));
}

// The leading whole number of a count line; what follows it is ignored.
int RrtCount(const QString &ALine, const QString &AName, const QString &AWhat, int AMax)
{
    const QString line = ALine.trimmed();
    qsizetype end = 0;
    if (end < line.size() && (line[end] == QLatin1Char('-') || line[end] == QLatin1Char('+')))
        ++end;
    // Twelve characters, sign included, always fit in long long. A longer run of digits is cut
    // there and, unless it starts with zeros, is still far above either limit.
    while (end < line.size() && line[end].isDigit() && end < 12)
        ++end;
    bool ok = false;
    const long long value = line.left(end).toLongLong(&ok);
    // "12 columns" gives 12, while an empty line or a lone sign leaves nothing to convert and ends
    // here.
    if (!ok)
        RrtDamaged(AName, QStringLiteral("%1 «%2» не является целым числом").arg(AWhat, ALine.left(40)));
    if (value <= 0 || value > AMax)
        RrtDamaged(AName,
                   QStringLiteral("%1 %2 вне допустимых пределов 1..%3").arg(AWhat).arg(value).arg(AMax));
    return int(value);
}

} // namespace

void TRrtTable::DropEmptyLastRow()
{
    // The zero checks protect the index below. Only the first column decides, and one call removes
    // at most one row.
    if (RowCount == 0 || ColCount == 0 || !Columns[0][RowCount - 1].trimmed().isEmpty())
        return;
    --RowCount;
    for (QStringList &column : Columns)
        column.removeLast();
}

TRrtTable ParseRrtTable(const QByteArray &AData, const QString &AName)
{
    // A file saved as UTF-8 with its mark is read as such; every other one is code page 1251.
    const QString text =
        AData.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(AData.mid(3)) : Cp1251ToStr(AData);
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break ends the last line; it starts no new one.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (lines.size() < 2)
        RrtDamaged(AName, QStringLiteral("нет строк с числом столбцов и строк"));
    TRrtTable table;
    table.ColCount = RrtCount(lines[0], AName, QStringLiteral("число столбцов"), kRrtMaxColumns);
    table.RowCount = RrtCount(lines[1], AName, QStringLiteral("число строк"), kRrtMaxRows);
    const qsizetype cells = qsizetype(table.ColCount) * table.RowCount;
    const qsizetype present = lines.size() - 2;
    // Only a shortage is an error; lines beyond the announced cells are ignored.
    if (present < cells)
        RrtDamaged(AName, QStringLiteral("ячеек %1 из %2").arg(present).arg(cells));
    table.Columns.resize(table.ColCount);
    for (int c = 0; c < table.ColCount; ++c) {
        QStringList &column = table.Columns[c];
        column.reserve(table.RowCount);
        // With 2 columns of 3 rows, cell c=1, r=2 is lines[2 + 1*3 + 2], that is lines[7].
        for (int r = 0; r < table.RowCount; ++r)
            column << lines[2 + qsizetype(c) * table.RowCount + r];
    }
    return table;
}

TRrtTable LoadRrtTable(const QString &AName)
{
    QString path = GetExeDataPath() + AName;
    // Existence alone decides: a file that is there but cannot be opened raises the error below,
    // with no second try at the built-in copy.
    if (!QFileInfo(path).isFile())
        path = QStringLiteral(":/data/") + AName;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EQvError(QStringLiteral("Не удалось открыть файл \"%1\".").arg(AName));
    return ParseRrtTable(file.readAll(), AName);
}
