#pragma once
// The memory figures of this process that the benchmarks report, in MB (1,048,576 bytes).
#include <QByteArray>
#include <QFile>
#include <QString>

#include <malloc.h>

#include <cstdio>

// The bytes of one MB of the figures.
inline constexpr double MiB = 1024.0 * 1024.0;

// A "Name: value kB" line of a /proc/self file ("/proc/self/status" for VmRSS and VmHWM,
// "/proc/self/smaps_rollup" for Rss and AnonHugePages), in MB; -1 when it is not there.
inline double ProcMegabytes(const char *AFile, const char *AName)
{
    QFile file(QString::fromLatin1(AFile));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(AName) + ':';
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// What the process holds in memory now.
inline double ResidentMegabytes()
{
    return ProcMegabytes("/proc/self/smaps_rollup", "Rss");
}

// Hands freed memory back and starts the process's peak (VmHWM) again from what it holds now.
inline void ResetPeakMemory()
{
    malloc_trim(0);
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}
