#include "base/u_Errors.h"
#include "base/u_Version.h"
#include "shell/ui/u_Main_Union.h"
#include "shell/ui/u_SystemError.h"

#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Tfm_Main, CaptionCarriesTheFourPartVersion)
{
    Tfm_Main window;
    window.show();
    const QString title = window.windowTitle();
    EXPECT_TRUE(title.startsWith(QStringLiteral("Quorvantile - Расчет пожарного риска - ")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(QvVersionText()).hasMatch())
        << QvVersionText().toStdString();
    EXPECT_EQ(title, QStringLiteral("Quorvantile - Расчет пожарного риска - ") + QvVersionText());
}

TEST(TQvApplication, ExceptionEscapingAnEventHandlerReachesTheSystemErrorBox)
{
    QStringList shown;
    SetSystemErrorShower([&](const QString &m) { shown << m; });
    auto *app = qobject_cast<TQvApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    struct Thrower : QObject {
        bool event(QEvent *) override { throw EQvError(QStringLiteral("Файл повреждён")); }
    } thrower;
    QEvent ev(QEvent::User);
    EXPECT_FALSE(app->notify(&thrower, &ev));
    SetSystemErrorShower([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), QStringLiteral("Файл повреждён"));
}
