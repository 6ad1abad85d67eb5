// Main of the engine test programs: the engines need QtCore only, so a core application is enough.
#include <QCoreApplication>
#include <QLocale>
#include <QStandardPaths>
#include <gmock/gmock.h>

int main(int argc, char **argv)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
