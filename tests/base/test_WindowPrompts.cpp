// Every box stands over the window the user acted in: a box asked over a window under the open
// modal one (a results window kept on top, a property dialog) comes up over that modal window, or
// the user could neither see nor answer it. A long name wraps inside its box; a file chosen to be
// read that is no file is refused in words over the file dialog.
#include "base/u_UserPrompts.h"
#include "base/ui/u_WindowPrompts.h"
#include "common/WindowPromptsScope.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Closes whatever modal window is still open after ASeconds, so that a test whose timers missed a
// window fails instead of waiting for ever.
class TModalWatchdog {
public:
    explicit TModalWatchdog(int ASeconds)
    {
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, [] {
            while (QWidget *modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a window was left open: " << modal->windowTitle().toStdString();
                modal->close();
                QApplication::processEvents();
                if (QApplication::activeModalWidget() == modal)
                    break;
            }
        });
        FTimer.start(ASeconds * 1000);
    }

private:
    QTimer FTimer;
};

struct TWindows {
    QMainWindow Main;
    // A window kept on top of the others, opened from the main one, and a dialog opened from it.
    QDialog Results{&Main, Qt::WindowStaysOnTopHint};
    QLineEdit *Field = new QLineEdit(&Results);
    QDialog Inner{&Results};
    // A window of its own, not opened from the results.
    QDialog Other{&Main};

    TWindows()
    {
        Main.show();
        Results.setWindowModality(Qt::ApplicationModal);
    }
};

} // namespace

TEST(PromptOwner, ABoxAskedUnderTheOpenModalWindowGoesOverItAndOneAskedInsideItStays)
{
    TWindows w;
    // No modal window: the box stands over the window asked for, or the active one.
    EXPECT_EQ(PromptOwner(&w.Main), &w.Main);

    w.Results.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &w.Results);
    const struct {
        const char *What;
        QWidget *Asked;
        QWidget *Owner;
    } cases[] = {
        {"the main window under the results", &w.Main, &w.Results},
        {"a window not opened from the results", &w.Other, &w.Results},
        {"no window", nullptr, &w.Results},
        {"the results window itself", &w.Results, &w.Results},
        {"a field of the results window", w.Field, w.Field},
        {"a dialog opened from the results window", &w.Inner, &w.Inner},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PromptOwner(c.Asked), c.Owner) << c.What;
    w.Results.hide();
}

// The window's own message box, asked over the main window while the results window is open, is
// a child of the results window: the window system keeps it on top of that window.
TEST(PromptOwner, TheMessageBoxOfAReportCommandIsTheResultsWindowsChild)
{
    const TWindowPromptsScope prompts;
    TWindows w;
    w.Results.show();
    QPointer<QWidget> parent;
    QString text;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        parent = box->parentWidget();
        text = box->text();
        box->accept();
    });
    UserPrompts().Message(&w.Main, TPromptIcon::Critical, QString(), QStringLiteral("Отчет не сохранен"));
    EXPECT_EQ(text, QStringLiteral("Отчет не сохранен"));
    EXPECT_EQ(parent.data(), &w.Results);
    w.Results.hide();
}

// A long name wraps inside the box: nothing of it runs past the box's right edge, every line of it
// is shown, and what the user copies of the box is the name whole.
TEST(MessageBoxText, ALongNameWrapsInsideTheBoxAndACopyTakesItWhole)
{
    const TWindowPromptsScope prompts;
    const QString name = QStringLiteral("/home/пользователь/Документы/Проекты 2024/") +
                         QString(125, QChar(u'Ж')) + QStringLiteral(".fmt");
    const QString text =
        QStringLiteral(
            "Не удалось сохранить проект в файл \"%1\": папка /home/пользователь/Документы/Проекты "
            "2024 доступна только для чтения")
            .arg(name);
    QString shown;
    QString copied;
    int labelNeeds = 0;
    int labelRight = 0;
    int boxWidth = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const TModalWatchdog watchdog(60);
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        QApplication::processEvents();
        // The narrowest the label can be laid out (its longest piece that cannot break), against
        // the room it has.
        labelNeeds = label->minimumSizeHint().width();
        labelRight = label->geometry().right();
        boxWidth = box->width();
        icon = box->icon();
        shown = box->text();
        label->setSelection(0, int(label->text().size()));
        QTest::keySequence(label, QKeySequence::Copy);
        copied = QGuiApplication::clipboard()->text();
        box->accept();
    });
    UserPrompts().Message(nullptr, TPromptIcon::Critical, QStringLiteral("Ошибка"), text);
    EXPECT_LE(labelNeeds, labelRight) << "the name runs past the label's room";
    EXPECT_LT(labelRight, boxWidth);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(QString(shown).remove(QChar(WrapMark)), text);
    EXPECT_TRUE(copied.contains(name)) << "[" << copied.toStdString() << "]";
    EXPECT_FALSE(copied.contains(QChar(WrapMark)));
}

// The marks go only into runs longer than a line of words holds, after each "/" and every 30
// characters, never between the halves of a character outside the basic plane.
TEST(MessageBoxText, OnlyLongRunsGetWrapMarks)
{
    const QString mark{QChar(WrapMark)};
    EXPECT_EQ(WithWrapMarks(QStringLiteral("Файл /tmp/a.fmt не найден")),
              QStringLiteral("Файл /tmp/a.fmt не найден"));
    const QString path = QStringLiteral("/home/user/") + QString(45, QChar(u'Ж'));
    EXPECT_EQ(WithWrapMarks(QStringLiteral("в ") + path),
              QStringLiteral("в /") + mark + QStringLiteral("home/") + mark + QStringLiteral("user/") + mark +
                  QString(30, QChar(u'Ж')) + mark + QString(15, QChar(u'Ж')));
    const QString emoji = QString(29, u'x') + QStringLiteral("😀") + QString(20, u'y');
    const QString marked = WithWrapMarks(emoji);
    EXPECT_EQ(QString(marked).remove(mark), emoji);
    for (qsizetype at = marked.indexOf(mark); at >= 0; at = marked.indexOf(mark, at + 1))
        EXPECT_FALSE(marked.at(at - 1).isHighSurrogate());
}

// "Открыть" on what is no file to read (a pipe, a link that leads nowhere) is refused in the
// readers' words over the dialog, which stays open for another choice.
TEST(FileChoice, WhatIsNoFileToReadIsRefusedInWordsOverTheDialogThatStaysOpen)
{
    const TWindowPromptsScope prompts;
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("канал.fmt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString lost = dir.filePath(QStringLiteral("потерян.fmt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("нет.fmt"), lost));
    const QString real = dir.filePath(QStringLiteral("проект.fmt"));
    {
        QFile file(real);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct TSeen {
        QString Text;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        QWidget *Over = nullptr;
        bool DialogOpen = false;
    };
    std::vector<TSeen> seen;
    const TModalWatchdog watchdog(60);
    const QStringList typed{QFileInfo(pipe).fileName(), QFileInfo(lost).fileName(),
                            QFileInfo(real).fileName()};
    int next = 0;
    QFileDialog *dialog = nullptr;
    // Two timers: a timer does not fire again while its own handler runs, and the box comes up
    // inside the handler that typed the name.
    QTimer boxes;
    boxes.setInterval(20);
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            seen.push_back({QString(box->text()).remove(QChar(WrapMark)), box->icon(), box->parentWidget(),
                            dialog != nullptr && dialog->isVisible()});
            box->accept();
        }
    });
    QTimer names;
    names.setInterval(20);
    QObject::connect(&names, &QTimer::timeout, [&] {
        dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr || next >= typed.size())
            return;
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        // A name is typed into the field that has the keys, as a user types it after a click into
        // it: the dialog takes the row its list selected for an earlier name back only from a
        // field with the focus.
        if (QApplication::activeWindow() != dialog)
            dialog->activateWindow();
        field->setFocus(Qt::MouseFocusReason);
        if (QApplication::activeWindow() != dialog || !field->hasFocus())
            return;
        field->setText(typed[next++]);
        QTest::keyClick(field, Qt::Key_Return);
    });
    boxes.start();
    names.start();
    TFileChoice choice;
    choice.Mode = TFileChoice::Open;
    choice.Directory = dir.path();
    const QStringList chosen = UserPrompts().ChooseFiles(nullptr, choice);
    names.stop();
    boxes.stop();
    EXPECT_EQ(chosen, QStringList{real});
    const QString reasons[] = {QStringLiteral("Это именованный канал (FIFO), а не файл."),
                               QStringLiteral("Символическая ссылка %1 указывает на нет.fmt, а файла %2 нет.")
                                   .arg(lost, dir.filePath(QStringLiteral("нет.fmt")))};
    QStringList texts;
    for (const TSeen &s : seen)
        texts << s.Text;
    ASSERT_EQ(seen.size(), 2u) << texts.join(QStringLiteral("\n---\n")).toStdString();
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].Text,
                  QStringLiteral("Ошибка при открытии файла: %1\n%2").arg(i == 0 ? pipe : lost, reasons[i]));
        EXPECT_EQ(seen[i].Icon, QMessageBox::Critical);
        EXPECT_EQ(seen[i].Over, dialog);
        EXPECT_TRUE(seen[i].DialogOpen);
    }
}
