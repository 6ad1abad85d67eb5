// The font dialog of a font record: accepted choices are taken, a cancel changes nothing.
#include "base/ui/u_FontPrmDlg.h"
#include "common/WindowPromptsScope.h"

#include <QApplication>
#include <QFontDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Must be called before the dialog is opened, because the call that opens it blocks until it
// closes. The timer then fires inside the dialog's own event loop every 10 ms and gives up after
// 500 ticks, about five seconds.
void WhenFontDialog(std::function<void(QFontDialog *)> AAct)
{
    auto *timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto *dlg = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
        if (dlg || ++*ticks > 500) {
            timer->stop();
            timer->deleteLater();
        }
        if (dlg)
            AAct(dlg);
    });
    timer->start(10);
}
} // namespace

TEST(ChangeFontPrmByDialog, TakesTheChosenFontAndKeepsTheColour)
{
    const TWindowPromptsScope prompts;
    TFontPrm prm{QStringLiteral("DejaVu Sans"), 10, 0, 0x0000FF};
    QString shownFamily;
    int shownSize = 0;
    // Capturing locals by reference works because ChangeFontPrmByDialog returns only once the
    // dialog has closed, while they are still alive.
    WhenFontDialog([&](QFontDialog *dlg) {
        shownFamily = dlg->currentFont().family();
        shownSize = dlg->currentFont().pointSize();
        QFont chosen(QStringLiteral("DejaVu Serif"), 14);
        chosen.setBold(true);
        chosen.setItalic(true);
        dlg->setCurrentFont(chosen);
        dlg->accept();
    });
    EXPECT_TRUE(ChangeFontPrmByDialog(prm));
    EXPECT_EQ(shownFamily, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(shownSize, 10);
    EXPECT_EQ(prm.Name, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(prm.Size, 14);
    EXPECT_EQ(prm.Style, fsBold | fsItalic);
    // A QFont carries no colour, so the record's colour has to survive the replacement of name,
    // size and style.
    EXPECT_EQ(prm.Color, 0x0000FF);

    const TFontPrm before = prm;
    // A different font is chosen before the reject, so a dialog that copied its current font
    // regardless of the answer would change prm and fail the comparison.
    WhenFontDialog([](QFontDialog *dlg) {
        dlg->setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 30));
        dlg->reject();
    });
    EXPECT_FALSE(ChangeFontPrmByDialog(prm));
    EXPECT_EQ(prm, before);
}
