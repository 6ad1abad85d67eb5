#include "fire/ui/u_FireParams.h"
#include "fire/ui/u_ModelParams.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <gtest/gtest.h>

// The fuel-load page holds a dozen two-line captions and the burning-area frame: more than the
// scenario dialog's smallest size shows. Every caption keeps the height its wrapped text needs and
// the page can be scrolled down to its last field, at the smallest size and at a roomier one.
TEST(ModelParamsLayout, FuelLoadCaptionsAreNeverSqueezedAndThePageScrollsToItsEnd)
{
    for (const QSize size : {QSize(620, 500), QSize(760, 680)}) {
        SCOPED_TRACE(QStringLiteral("%1×%2").arg(size.width()).arg(size.height()).toStdString());
        // Inside the dialog the editor gets the room the dialog has, not the room it asks for.
        QWidget dialog;
        dialog.setFixedSize(size);
        auto &editor = *new Tf_ModelParams(&dialog);
        editor.setGeometry(dialog.rect());
        dialog.show();
        auto *pages = editor.findChild<QTabWidget *>();
        ASSERT_NE(pages, nullptr);
        pages->setCurrentIndex(0);
        QApplication::processEvents();

        int wrapped = 0;
        for (QLabel *label : editor.FireParams()->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(&editor) || !label->wordWrap() || label->text().isEmpty())
                continue;
            ++wrapped;
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << "подпись сжата: «" << label->text().toStdString() << "»";
        }
        EXPECT_GE(wrapped, 10);

        // The page's body is as tall as it asks to be; what does not fit is reached by scrolling.
        auto *scroll = qobject_cast<QScrollArea *>(pages->widget(0));
        ASSERT_NE(scroll, nullptr) << "страница горючей нагрузки не прокручивается";
        QWidget *body = scroll->widget();
        ASSERT_NE(body, nullptr);
        EXPECT_GE(body->height(), body->minimumSizeHint().height());
        const QWidget *last = editor.FireParams();
        const int bottom = last->mapTo(body, QPoint(0, last->height())).y();
        EXPECT_LE(bottom, body->height());
    }
}
