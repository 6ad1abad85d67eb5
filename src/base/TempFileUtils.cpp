/*
 * Creates a file under a random unused name, takes text for it in an 8-bit code page and deletes
 * it with the stream object. The constructor leaves the file open and records its path; the path
 * outlasts an early Close, so the destructor can still remove the file.
 */
#include "base/TempFileUtils.h"

#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"

#include <QDir>
#include <QRandomGenerator>

TTempFileStream::TTempFileStream(const QString &DefaultExt)
{
    QString ext = DefaultExt;
    if (!ext.isEmpty() && !ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    const QString dir = GetPrivateTempPath();
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = QStringLiteral("tmp");
        for (int i = 0; i < 8; ++i)
            name += QLatin1Char(Alphabet[QRandomGenerator::system()->bounded(int(sizeof Alphabet - 1))]);
        setFileName(dir + name + ext);
        // NewOnly fails when the name exists, so a file planted under the name is never used.
        if (open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
            FFileName = fileName();
            return;
        }
        // The open failed although no such file exists, so the name was not the obstacle and
        // another one would not help.
        if (!exists())
            break;
    }
    throw EQvError(
        QStringLiteral("Не удалось создать временный файл в папке %1").arg(QDir::toNativeSeparators(dir)));
}

TTempFileStream::~TTempFileStream()
{
    // Closed first, because Windows does not delete an open file.
    QFile::close();
    if (!FFileName.isEmpty())
        QFile::remove(FFileName);
}

void TTempFileStream::WriteString(const QString &Value)
{
    const QByteArray bytes = StrToCp1251(Value);
    if (write(bytes) != bytes.size())
        throw EQvError(
            QStringLiteral("Ошибка записи во временный файл %1").arg(QDir::toNativeSeparators(FFileName)));
}

void TTempFileStream::Close()
{
    QFile::close();
}
