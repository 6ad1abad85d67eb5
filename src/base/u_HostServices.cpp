/*
 * Keeps the one table of hooks through which this layer reaches higher ones, and runs three
 * services that can work without them. Each service tries its hook first; a hook that is set
 * decides the result alone, so a false from it leads to no second attempt by the default way.
 */
#include "base/u_HostServices.h"

#include "base/FileUtils.h"
#include "base/u_GlobalState.h"
#include "base/u_UserPrompts.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

THostServices &HostServices()
{
    // Built at the first call, so the order in which other static objects are constructed does not
    // matter.
    static THostServices services;
    return services;
}

QString ProgramFolderPath()
{
    if (const auto &folder = HostServices().ProgramFolder)
        return WithDelimiter(folder());
    return GetExePath();
}

bool OpenWithDesktop(const QUrl &AUrl)
{
    if (const auto &open = HostServices().OpenWithDesktop)
        return open(AUrl);
    return QDesktopServices::openUrl(AUrl);
}

bool OpenWithChosenProgram(const QString &AFileName, QWidget *AParent)
{
    if (const auto &open = HostServices().OpenWithProgram)
        return open(AFileName, AParent);
    TFileChoice choice;
    choice.Caption = QStringLiteral("Открыть с помощью");
    // An empty list, as after a cancel, gives an empty string here and ends without a message.
    const QString program = UserPrompts().ChooseFiles(AParent, choice).value(0);
    if (program.isEmpty())
        return false;
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        UserPrompts().Message(AParent, TPromptIcon::Warning, QString(),
                              QStringLiteral("Файл \"%1\" не является программой.").arg(program));
        return false;
    }
    // An argument list, never a command line: no character of either name can change what runs.
    if (QProcess::startDetached(info.absoluteFilePath(), {AFileName}))
        return true;
    UserPrompts().Message(AParent, TPromptIcon::Warning, QString(),
                          QStringLiteral("Не удалось запустить программу \"%1\".").arg(program));
    return false;
}
