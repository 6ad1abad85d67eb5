// The update server's answer as the update check reads it. Whatever the network sends is read
// within bounded depth and size; an accepted answer holds a version of digits and dots only,
// since the version becomes part of the installer's file name.
#include "FuzzCommon.h"

#include "shell/UpdateUtils.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(false);
    qvfuzz::WorkDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    static const QRegularExpression versionForm(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    const QByteArray answer(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    TFMUpdater updater(QStringLiteral("http://127.0.0.1/"), qvfuzz::WorkFile(QStringLiteral("downloads")),
                       QStringLiteral("1.0"));
    bool accepted = false;
    qvfuzz::Read([&] { accepted = updater.ParseAnswer(answer); });
    if (!accepted)
        return 0;
    if (!versionForm.match(updater.LastVersion()).hasMatch())
        qvfuzz::Finding("version accepted that is not digits and dots", updater.LastVersion());
    updater.NeedUpdate();
    QString file;
    qvfuzz::Read([&] { file = updater.DownLoadFileName(); }); // an empty address is refused
    const QString folder = qvfuzz::WorkFile(QStringLiteral("downloads"));
    if (!file.isEmpty() && (QFileInfo(QDir::cleanPath(file)).absolutePath() != folder ||
                            QFileInfo(file).fileName() == QLatin1String("..")))
        qvfuzz::Finding("installer outside the download folder", file);
    return 0;
}
