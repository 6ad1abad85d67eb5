#pragma once
// Runs a stretch of a test under another locale: Qt's default locale and the C library's, as the
// program sees them when started under that LANG. The previous ones come back on leaving.
#include <QByteArray>
#include <QLocale>

#include <clocale>

class TLocaleScope {
public:
    // AName: "C.UTF-8" or "ru_RU.UTF-8"; the C library keeps its locale when it lacks the name.
    explicit TLocaleScope(const char *AName) : FOldQt(QLocale())
    {
        if (const char *old = std::setlocale(LC_ALL, nullptr))
            FOldC = old;
        std::setlocale(LC_ALL, AName);
        QLocale::setDefault(QLocale(QString::fromLatin1(AName).section(QLatin1Char('.'), 0, 0)));
    }
    ~TLocaleScope()
    {
        std::setlocale(LC_ALL, FOldC.isEmpty() ? "C" : FOldC.constData());
        QLocale::setDefault(FOldQt);
    }
    TLocaleScope(const TLocaleScope &) = delete;
    TLocaleScope &operator=(const TLocaleScope &) = delete;

private:
    QLocale FOldQt;
    QByteArray FOldC;
};

// The two locales a number test runs under: Debian's default and the Russian one.
inline const char *const kTestLocales[] = {"C.UTF-8", "ru_RU.UTF-8"};
