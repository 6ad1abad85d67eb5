// Shared main of every test program: the program's own application object on the offscreen
// platform, so model, painter and widget tests run headless, then GoogleTest with GoogleMock.
#include "shell/ui/u_SystemError.h"

#include <QLocale>
#include <QStandardPaths>
#include <gmock/gmock.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Tests never touch the real home folder of whoever runs them.
    QStandardPaths::setTestModeEnabled(true);
    TQvApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvantile"));
    // A modal box would hang a headless run: an unexpected system error fails the test instead.
    SetSystemErrorShower(
        [](const QString &message) { ADD_FAILURE() << "Системная ошибка: " << message.toStdString(); });
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
