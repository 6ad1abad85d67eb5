#pragma once
// Points the program's folders into a test's own folder the way a user's environment does: the
// user's home is AFolder (so the application data, the program's home folder and its settings lie
// below it, wherever the platform puts them there) and the private temporary folder lies under
// AFolder + "/run" (XDG_RUNTIME_DIR). An empty text puts back the environment the program started
// with. Qt reads the variables at every call, under its own lock.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <optional>

inline void RedirectAppFolders(const QString &AFolder)
{
    struct TVariable {
        const char *Name;
        std::optional<QByteArray> Started; // as the program found it
    };
    static TVariable variables[] = {{"HOME", {}}, {"XDG_DATA_HOME", {}}, {"XDG_RUNTIME_DIR", {}}};
    static const bool taken = [] {
        for (TVariable &v : variables)
            if (qEnvironmentVariableIsSet(v.Name))
                v.Started = qgetenv(v.Name);
        return true;
    }();
    (void)taken;
    if (AFolder.isEmpty()) {
        for (const TVariable &v : variables)
            v.Started ? qputenv(v.Name, *v.Started) : qunsetenv(v.Name);
        return;
    }
    const QString folder = QDir(AFolder).absolutePath();
    const QString run = folder + QStringLiteral("/run");
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(folder));
    qunsetenv("XDG_DATA_HOME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
}
