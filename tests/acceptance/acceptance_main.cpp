// Main of the acceptance walks: the program starts as main() starts it (RunApplication), for a new
// user with an empty home of their own, and the walks run from the event loop once the main window
// is up. Nothing of the program is replaced: no hook, no opener, no error shower.
#include "acceptance/UserDriver.h"
#include "base/u_HeapReserve.h"
#include "shell/ui/u_Startup.h"
#include "shell/ui/u_SystemError.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <clocale>
#include <gmock/gmock.h>

int main(int argc, char **argv)
{
    ReserveProcessHeap();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The locale the run asks for must exist, else the walk under it proves nothing.
    const QByteArray lang = qgetenv("LC_ALL").isEmpty() ? qgetenv("LANG") : qgetenv("LC_ALL");
    if (std::setlocale(LC_ALL, "") == nullptr)
        Acceptance::MissingLocale() = QString::fromLatin1(lang);
    std::setlocale(LC_ALL, "C");
    // A new user: home, settings, data and runtime folders of this run only.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    for (const char *sub : {".config", ".local/share", ".cache", "run", "Документы"})
        QDir(home.path()).mkpath(QString::fromUtf8(sub));
    QFile::setPermissions(home.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/run")).toLocal8Bit());
    Acceptance::HomeDir() = home.path();

    TQvApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvantile"));
    testing::InitGoogleMock(&argc, argv);
    int rc = 1;
    // The walks start from the event loop of the running program once its window shows (start-up
    // itself may run events before that).
    QTimer start;
    start.setInterval(50);
    QObject::connect(&start, &QTimer::timeout, &app, [&rc, &start] {
        QMainWindow *main = Acceptance::MainWindow();
        if (!main || !main->isVisible() || !main->windowHandle())
            return;
        start.stop();
        rc = RUN_ALL_TESTS();
        Acceptance::QuitProgram();
    });
    start.start();
    RunApplication(app);
    return rc;
}
