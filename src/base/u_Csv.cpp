/*
 * Reads the line once from left to right, one field per turn of the outer loop, keeping spaces as
 * they are.
 */
#include "base/u_Csv.h"

bool SplitCsvLine(const QString &ALine, QStringList &AFields)
{
    AFields.clear();
    QString field;
    int i = 0;
    const int n = ALine.size();
    for (;;) {
        field.clear();
        if (i < n && ALine[i] == u'"') {
            ++i;
            for (;;) {
                if (i >= n)
                    return false;
                if (ALine[i] == u'"') {
                    // A doubled quote stands for one: "a""b" gives a"b.
                    if (i + 1 < n && ALine[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += ALine[i++];
            }
            if (i < n && ALine[i] != u',')
                return false;
        } else {
            while (i < n && ALine[i] != u',')
                field += ALine[i++];
        }
        AFields << field;
        // Tested before the comma is skipped, so "a," gives "a" and an empty field, and an empty
        // line gives one empty field.
        if (i >= n)
            return true;
        ++i; // the comma
    }
}
