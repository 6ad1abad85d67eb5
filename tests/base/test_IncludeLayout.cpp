// Guards the one boundary of the build: nothing in qv_core includes a Widgets header, and the
// zone model engine includes nothing but src/base, the standard library and QtCore.
#include "common/TestHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Include {
    QString file;
    int line;
    QString name;
    bool angled;
};

QList<Include> includesUnder(const QString &root)
{
    QList<Include> result;
    static const QRegularExpression re(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"));
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        int n = 0;
        while (!f.atEnd()) {
            ++n;
            const auto m = re.match(QString::fromUtf8(f.readLine()));
            if (m.hasMatch())
                result.append({path, n, m.captured(2), m.captured(1) == QLatin1String("<")});
        }
    }
    return result;
}

bool isUiPath(const QString &path)
{
    return path.contains(QLatin1String("/ui/")) || path.contains(QLatin1String("/src/app/"));
}

bool existsIn(const QString &dir, const QString &header)
{
    return !dir.isEmpty() && QFileInfo::exists(dir + QLatin1Char('/') + header);
}

QString where(const Include &inc)
{
    return QStringLiteral("%1:%2: %3").arg(inc.file).arg(inc.line).arg(inc.name);
}

} // namespace

TEST(IncludeLayout, CoreFilesIncludeNoWidgetsHeader)
{
    const QString src = SourceRootPath() + QStringLiteral("/src");
    const QString widgetsDir = QStringLiteral(QV_QTWIDGETS_INCLUDE_DIR);
    ASSERT_TRUE(QFileInfo::exists(widgetsDir + QStringLiteral("/QWidget"))) << widgetsDir.toStdString();
    QStringList bad;
    for (const Include &inc : includesUnder(src)) {
        if (isUiPath(inc.file) || QFileInfo(inc.file).fileName() == QLatin1String("pch_ui.h"))
            continue;
        const bool widgets = inc.name.startsWith(QLatin1String("QtWidgets")) ||
                             inc.name.startsWith(QLatin1String("QtCharts")) ||
                             (inc.angled && existsIn(widgetsDir, inc.name)) ||
                             inc.name.contains(QLatin1String("/ui/"));
        if (widgets)
            bad << where(inc);
    }
    EXPECT_TRUE(bad.isEmpty()) << bad.join(QLatin1Char('\n')).toStdString();
}

TEST(IncludeLayout, ZoneEngineReachesOnlyBaseStdAndQtCore)
{
    const QString zone = SourceRootPath() + QStringLiteral("/src/zone");
    const QString coreDir = QStringLiteral(QV_QTCORE_INCLUDE_DIR);
    ASSERT_TRUE(QFileInfo::exists(coreDir + QStringLiteral("/QString"))) << coreDir.toStdString();
    QStringList bad;
    for (const Include &inc : includesUnder(zone)) {
        if (isUiPath(inc.file))
            continue;
        bool ok;
        if (!inc.angled) {
            // Quoted: the engine itself (same folder or zone/...) or the base subsystem.
            ok = inc.name.startsWith(QLatin1String("base/")) || inc.name.startsWith(QLatin1String("zone/")) ||
                 (!inc.name.contains(QLatin1Char('/')) &&
                  QFileInfo::exists(QFileInfo(inc.file).absolutePath() + QLatin1Char('/') + inc.name));
            if (inc.name.startsWith(QLatin1String("base/ui/")))
                ok = false;
        } else if (inc.name.startsWith(QLatin1Char('Q'))) {
            ok = existsIn(coreDir, inc.name) || inc.name.startsWith(QLatin1String("QtCore/"));
        } else {
            ok = !inc.name.contains(QLatin1Char('/')) || inc.name.startsWith(QLatin1String("sys/"));
        }
        if (!ok)
            bad << where(inc);
    }
    EXPECT_TRUE(bad.isEmpty()) << bad.join(QLatin1Char('\n')).toStdString();
}
