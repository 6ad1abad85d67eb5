#pragma once
// What this process has written so far: the bytes its write calls handed to files, pipes and the
// terminal ("wchar" of /proc/self/io), for telling how much an open unpacked to the disk, even of
// files it removed again. -1 where the system does not tell.
#include <QByteArray>
#include <QFile>

inline qint64 ProcessBytesWritten()
{
    QFile file(QStringLiteral("/proc/self/io"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}
