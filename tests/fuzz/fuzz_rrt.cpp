// The picker tables ".rrt" as the public-building inputs read them: a refusal is EQvError; a table
// that was read holds exactly the announced cells, also after its empty last row is dropped.
#include "FuzzCommon.h"

#include "risk/uRrtTable.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QByteArray data(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    qvfuzz::Read([&] {
        TRrtTable table = ParseRrtTable(data, QStringLiteral("table1.rrt"));
        for (int pass = 0; pass < 2; ++pass) {
            if (table.ColCount < 1 || table.ColCount > kRrtMaxColumns || table.RowCount < 0 ||
                table.RowCount > kRrtMaxRows || table.Columns.size() != table.ColCount)
                qvfuzz::Finding("bad counts", QString::number(table.ColCount));
            for (const QStringList &column : table.Columns)
                if (column.size() != table.RowCount)
                    qvfuzz::Finding("ragged column", QString::number(column.size()));
            table.DropEmptyLastRow();
        }
    });
    return 0;
}
