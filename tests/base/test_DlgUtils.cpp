// Code-built dialogs: button row, result codes, grids, error report, embedding.
#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/u_InputMessages.h"
#include "base/u_UserPrompts.h"
#include "base/ui/DlgUtils.h"
#include "common/WindowPromptsScope.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "common/WindowPromptsScope.h"

namespace {

// Runs AAct on the first modal widget that satisfies AWhich once it is up; a modal loop the
// test fails to end is ended after a few seconds so the run never hangs.
void WhenModal(std::function<bool(QWidget *)> AWhich, std::function<void(QWidget *)> AAct)
{
    // The timer has no parent and outlives this call, since the modal window is opened only after
    // it returns. It deletes itself on both ways out.
    auto *timer = new QTimer;
    // The counter is shared because the lambda's by-value captures are const and could not be
    // incremented directly.
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && AWhich(w)) {
            // Stopped before AAct runs: AAct may open another modal loop, and a timer still
            // running would fire again inside it and act twice.
            timer->stop();
            timer->deleteLater();
            AAct(w);
        } else if (++*ticks > 500) {
            // 500 ticks of 10 ms are about five seconds. The failure is recorded first, then a
            // dialog still open is rejected so that the blocked call in the test can return.
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "modal window did not appear or was not closed";
            if (w)
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
        }
    });
    timer->start(10);
}

// Ignores the "&" of shortcut keys and returns nullptr when no button matches, which lets
// WhenModal's condition use it as a test.
QPushButton *ButtonByText(QWidget *AWindow, const QString &AText)
{
    for (auto *b : AWindow->findChildren<QPushButton *>())
        if (b->text().remove(QLatin1Char('&')) == AText)
            return b;
    return nullptr;
}

// Call it before opening the dialog. The condition and the click run in the same tick, so the
// button found by the first is still there for the second.
void ClickInModal(const QString &AText)
{
    WhenModal([AText](QWidget *w) { return ButtonByText(w, AText) != nullptr; },
              [AText](QWidget *w) { ButtonByText(w, AText)->click(); });
}

} // namespace

TEST(AddButtonsPanel, ButtonWidthGrowsForLongCaptions)
{
    // The rows follow one rule: text width plus 20, at least 75, and 15 more when the part over
    // 55, divided by 15, leaves a fraction above 0.1. For 58 the excess is 3, 3/15 is 0.2, so 58 +
    // 20 + 15 = 93; for 101 it is 46/15 = 3.07, so just 101 + 20 = 121.
    struct Case {
        int textWidth, expected;
    } cases[] = {
        {0, 75},    {55, 75}, // fits the standard width
        {56, 76},             // 1/15 over: fraction 0.07 is not above 0.1
        {58, 93},             // 3/15 over: fraction 0.2 adds 15
        {70, 90},             // exactly one step of 15: no fraction
        {101, 121},           // 46/15: fraction 0.07
        {105, 140},           // 50/15: fraction 0.33
    };
    for (const auto &c : cases)
        EXPECT_EQ(ButtonWidthForText(c.textWidth), c.expected) << c.textWidth;
}

TEST(AddButtonsPanel, BuildsAtMostFiveRightAlignedButtonsInItemOrder)
{
    QDialog form;
    form.resize(600, 200);
    // Seven items are given and the first five become buttons. The quotes keep the caption with a
    // space together as one item, and the 1 makes the second button the default.
    QWidget *panel =
        AddButtonsPanel(&form, QStringLiteral("A,B,\"Отправить разработчику\",D,E,F,G"), 1, {}, 3);
    ASSERT_NE(panel, nullptr);
    // Positions are set by the layout, so the form is shown and its events are processed before
    // anything is measured.
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(panel->height(), ButtonsPanelHeight);
    const auto buttons = PanelButtons(panel);
    ASSERT_EQ(buttons.size(), 5);
    EXPECT_EQ(buttons[2]->text(), QStringLiteral("Отправить разработчику"));
    for (int i = 0; i < buttons.size(); ++i) {
        // The tag property carries the item's index, so a button can be traced back to its place
        // in the text.
        EXPECT_EQ(buttons[i]->property("tag").toInt(), i);
        EXPECT_EQ(buttons[i]->isDefault(), i == 1);
        EXPECT_EQ(buttons[i]->y(), 8);
        EXPECT_EQ(buttons[i]->height(), 25);
        if (i > 0) {
            // Neighbours stand 8 pixels apart whatever their widths, which matters because the
            // third button is wider than the standard 75.
            EXPECT_EQ(buttons[i]->x(), buttons[i - 1]->x() + buttons[i - 1]->width() + 8);
        }
    }
    EXPECT_EQ(buttons[0]->width(), 75);
    EXPECT_GT(buttons[2]->width(), 75);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 to get the edge that
    // lies 8 pixels from the panel's end.
    EXPECT_EQ(buttons.last()->geometry().right() + 1, panel->width() - 8);
    // The panel sits at the bottom of the form.
    EXPECT_EQ(panel->geometry().bottom(), form.height() - 1);
}

TEST(AddButtonsPanel, EmptyTextAddsNothingAndAFormIsRequired)
{
    QDialog form;
    EXPECT_EQ(AddButtonsPanel(&form, QString()), nullptr);
    EXPECT_TRUE(form.findChildren<QPushButton *>().isEmpty());
    // An empty text is a valid request for no buttons and yields nullptr, whereas a missing form
    // is a caller's error and throws.
    EXPECT_THROW(AddButtonsPanel(nullptr, QStringLiteral("ОК")), EQvAssertion);
}

TEST(AddButtonsPanel, ProcIsCalledWithTheButtonAndSetsNoResult)
{
    QDialog form;
    QObject *sender = nullptr;
    // With a callback given, the click is handed over to it and the dialog stays open: its result
    // keeps the initial 0 rather than a button code.
    QWidget *panel = AddButtonsPanel(&form, QStringLiteral("Да,Нет"), -1, [&](QObject *s) { sender = s; });
    const auto buttons = PanelButtons(panel);
    buttons[1]->click();
    EXPECT_EQ(sender, buttons[1]);
    EXPECT_EQ(form.result(), 0);
}

TEST(MemoMessageDlg, ResultIsButtonIndexPlusTenWhenTicked)
{
    // The dialog's own result is the button index plus 3, which keeps the first button apart from
    // QDialog's Rejected (0) and Accepted (1). ResultCode takes the 3 off again and adds 10 for a
    // ticked box: button 1 when ticked gives result 4 and code 4 - 3 + 10 = 11.
    struct Case {
        int button;
        bool ticked;
        int expected;
    } cases[] = {{0, false, 0}, {1, false, 1}, {0, true, 10}, {1, true, 11}};
    for (const auto &c : cases) {
        TMemoMessageDlg dlg(nullptr, QStringLiteral("Подтверждение"), QStringLiteral("Текст"),
                            QStringLiteral("OK,Отмена"), QStringLiteral("Для всех"), 0, 1);
        ASSERT_NE(dlg.CheckBox(), nullptr);
        dlg.CheckBox()->setChecked(c.ticked);
        PanelButtons(dlg.ButtonsPanel())[c.button]->click();
        EXPECT_EQ(dlg.result(), c.button + 3);
        EXPECT_EQ(dlg.ResultCode(), c.expected) << c.button << c.ticked;
    }
}

TEST(MemoMessageDlg, ClosingWithoutAButtonIsNegativeEvenWhenTicked)
{
    TMemoMessageDlg dlg(nullptr, QString(), QString(), QStringLiteral("OK"), QStringLiteral("x"), 0, -1);
    dlg.CheckBox()->setChecked(true);
    // reject() leaves the result at 0, which is -3 once the base is taken off. The ten for the
    // tick must not be added here: it would make 7, and callers would take the closing for an
    // answer.
    dlg.reject();
    EXPECT_LT(dlg.ResultCode(), 0);
}

TEST(MemoMessageDlg, RunsModallyWithReadOnlyTextAndNoCheckBoxWithoutCaption)
{
    const TWindowPromptsScope prompts;
    // Armed before the call further down, which blocks until the dialog closes. The checks
    // therefore run inside the dialog's event loop, on a window that is really shown.
    WhenModal([](QWidget *w) { return qobject_cast<TMemoMessageDlg *>(w) != nullptr; },
              [](QWidget *w) {
                  auto *dlg = static_cast<TMemoMessageDlg *>(w);
                  EXPECT_TRUE(dlg->Memo()->isReadOnly());
                  EXPECT_EQ(dlg->Memo()->toPlainText(), QStringLiteral("Строка 1\nСтрока 2"));
                  EXPECT_EQ(dlg->CheckBox(), nullptr);
                  EXPECT_EQ(dlg->size(), QSize(450, 450));
                  ButtonByText(w, QStringLiteral("Отмена"))->click();
              });
    // An empty caption for the tick box means no box at all, so the returned code is the plain
    // button index, 1 for the second button.
    EXPECT_EQ(MemoMessageDlg(nullptr, QStringLiteral("Заголовок"), QStringLiteral("Строка 1\nСтрока 2"),
                             QStringLiteral("Обновить,Отмена"), QString(), -1, 1),
              1);
}

TEST(THtmlMessageDlg, ShowsTextWithoutLoadingAnythingAndReturnsTheButton)
{
    const TWindowPromptsScope prompts;
    // The text names one remote and one local image. Neither may be fetched, because a message can
    // carry text that comes from outside the program.
    THtmlMessageDlg dlg(nullptr, QStringLiteral("Справка"),
                        QStringLiteral("<p>Привет</p><img src=\"http://example.invalid/x.png\">"
                                       "<img src=\"file:///etc/passwd\">"),
                        QStringLiteral("Да,Нет"), 0);
    EXPECT_TRUE(dlg.Browser()->toPlainText().contains(QStringLiteral("Привет")));
    EXPECT_FALSE(dlg.Browser()->openLinks());
    // An invalid variant is the browser's way of saying it has no such resource, so asking for the
    // local path directly yields no data.
    EXPECT_FALSE(dlg.Browser()
                     ->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/passwd")))
                     .isValid());
    PanelButtons(dlg.ButtonsPanel())[1]->click();
    EXPECT_EQ(dlg.ResultCode(), 1);

    // The click is queued first, as RunModal returns only after a button has ended the dialog.
    ClickInModal(QStringLiteral("Да"));
    THtmlMessageDlg shown(nullptr, QString(), QStringLiteral("<b>x</b>"), QStringLiteral("Да,Нет"), -1);
    UserPrompts().RunModal(shown);
    EXPECT_EQ(shown.ResultCode(), 0);
}

TEST(FloatToHTMLSci, WritesTheExponentAsAPowerOfTen)
{
    struct Case {
        QChar separator;
        QString format;
        int maxLen;
        double value;
        QString expected;
    } cases[] = {
        {QLatin1Char('.'), QStringLiteral("0.00E+00"), 4, 12345, QStringLiteral("1.23 * 10<sup>+04</sup>")},
        {QLatin1Char(','), QStringLiteral("0.00E+00"), 4, 12345, QStringLiteral("1,23 * 10<sup>+04</sup>")},
        {QLatin1Char('.'), QStringLiteral("0.000E-00"), 3, 0.000125,
         QStringLiteral("1.2 * 10<sup>-04</sup>")},
        {QLatin1Char('.'), QStringLiteral("0.00"), 4, 12.5, QStringLiteral("12.50")},
    };
    for (const auto &c : cases) {
        // The separator is pinned for one round of the loop and released at its end, so that the
        // expected text does not depend on the machine's locale.
        TFormatSettingsScope pin(c.separator);
        EXPECT_EQ(FloatToHTMLSci(c.format, c.maxLen, c.value), c.expected) << c.format.toStdString();
    }
}

TEST(GridMessageDlg, ReturnsSelectedDataRowOnOkAndMinusOneOtherwise)
{
    const TWindowPromptsScope prompts;
    // Cells are separated by "|", and the prefix "n:" marks a cell as a number.
    const QStringList rows{QStringLiteral("Первый|n:1,5"), QStringLiteral("Второй|n:2"),
                           QStringLiteral("Третий|n:3")};
    {
        TGridMessageDlg dlg(nullptr, QString(), rows, {350, 100}, QStringLiteral("Имя|Площадь"), false);
        // Rows are counted without the header, so the third entry gives 2 even though this dialog
        // has a header line.
        dlg.Grid()->setCurrentCell(2, 0);
        PanelButtons(dlg.ButtonsPanel())[0]->click();
        EXPECT_EQ(dlg.ResultCode(), 2);
    }
    {
        TGridMessageDlg dlg(nullptr, QString(), rows, {}, QString(), false);
        dlg.Grid()->setCurrentCell(1, 0);
        PanelButtons(dlg.ButtonsPanel())[1]->click();
        EXPECT_EQ(dlg.ResultCode(), -1);
    }
    {
        TGridMessageDlg dlg(nullptr, QString(), rows, {}, QString(), false);
        dlg.Grid()->setCurrentCell(1, 0);
        // A double click on a row answers like OK, with no button pressed.
        emit dlg.Grid()->cellDoubleClicked(1, 0);
        EXPECT_EQ(dlg.ResultCode(), 1);
    }
    WhenModal([](QWidget *w) { return qobject_cast<TGridMessageDlg *>(w) != nullptr; },
              [](QWidget *w) {
                  auto *dlg = static_cast<TGridMessageDlg *>(w);
                  // Row 2 is current when the dialog is cancelled, so the -1 shows that the answer
                  // comes from the button and not from the selection.
                  dlg->Grid()->setCurrentCell(2, 0);
                  ButtonByText(w, QStringLiteral("Отмена"))->click();
              });
    EXPECT_EQ(GridMessageDlg(nullptr, QStringLiteral("Выбор"), rows), -1);
}

TEST(GridMessageDlg, SetsColumnsAndGrowsRowsForWrappedText)
{
    const QString longText = QStringLiteral("очень длинный текст ").repeated(20);
    // A width of 0 stands for the default of 150, while 120 is taken as given. The third column
    // has a title but neither a width nor cells in the rows.
    TGridMessageDlg dlg(nullptr, QString(),
                        {QStringLiteral("a|b"), longText + QStringLiteral("|n:") + longText}, {0, 120},
                        QStringLiteral("Имя|Значение|Ещё"), false);
    QTableWidget *grid = dlg.Grid();
    EXPECT_EQ(grid->columnCount(), 3); // the longest row: here the header
    EXPECT_EQ(grid->columnWidth(0), 150);
    EXPECT_EQ(grid->columnWidth(1), 120);
    EXPECT_EQ(grid->rowHeight(0), 24);
    // The growth comes from the first cell, whose text wraps in 150 pixels; the second cell holds
    // the same text but is marked as a number.
    EXPECT_GT(grid->rowHeight(1), 24);
    // Number cells are not measured: a row of one long number cell keeps the default height.
    TGridMessageDlg num(nullptr, QString(), {QStringLiteral("x|n:") + longText}, {}, QString(), false);
    EXPECT_EQ(num.Grid()->rowHeight(0), 24);
    EXPECT_EQ(dlg.height(), 500);
}

TEST(GridMessageDlg, ClientWidthIsTheTotalLimitedByTheWidestOr700)
{
    // The total of two columns of 150 is 300 plus 2. The limit is 700 unless a single column is
    // wider: with 900 and 100 the limit rises to 900 + 1, so the widest column still fits and the
    // rest is scrolled to. No widths give 0.
    struct Case {
        QList<int> widths;
        int expected;
    } cases[] = {
        {{150, 150}, 302},
        {{350, 350, 350}, 700},
        {{900, 100}, 901},
        {{}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TListHelper::GridClientWidth(c.widths), c.expected);
}

TEST(TGridMessageDlg, StartsCheckedAndReturnsAscendingIndexesOnOk)
{
    const TWindowPromptsScope prompts;
    const QStringList rows{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d")};
    // The rows to check are passed as 2, 0 and read back in ascending order, so callers need not
    // sort them.
    TGridMessageDlg dlg(nullptr, QString(), rows, {200}, QStringLiteral("Имя"), true, {2, 0});
    // The check column is put in front with a width of 20 and moves the data columns one to the
    // right; the 200 given for the first column therefore applies to column 1.
    EXPECT_EQ(dlg.Grid()->columnWidth(0), 20);
    EXPECT_EQ(dlg.Grid()->columnWidth(1), 200);
    EXPECT_EQ(dlg.CheckedRows(), (QList<int>{0, 2}));
    // From 0 and 2 checked, the click on 3 adds it and the click on 0 removes it. The last click
    // lands in a data column and changes nothing, which leaves 2 and 3.
    emit dlg.Grid()->cellClicked(3, 0); // check cell toggles
    emit dlg.Grid()->cellClicked(0, 0);
    emit dlg.Grid()->cellClicked(1, 1); // other cells do not
    EXPECT_EQ(dlg.CheckedRows(), (QList<int>{2, 3}));

    WhenModal([](QWidget *w) { return qobject_cast<TGridMessageDlg *>(w) != nullptr; },
              [](QWidget *w) {
                  auto *grid = static_cast<TGridMessageDlg *>(w)->Grid();
                  for (QAction *a : grid->actions())
                      if (a->text() == QStringLiteral("Выбрать все"))
                          a->trigger();
                  ButtonByText(w, QStringLiteral("ОК"))->click();
              });
    TGridMessageDlg all(nullptr, QString(), rows, {}, QStringLiteral("Имя"), true, {0, 2});
    // The first button's result is the base itself, that is, base plus index 0.
    EXPECT_EQ(UserPrompts().RunModal(all), ButtonResultBase);
    EXPECT_TRUE(all.Accepted());
    // "Select all" sets every row rather than inverting it, so rows 0 and 2, checked from the
    // start, remain checked.
    EXPECT_EQ(all.CheckedRows(), (QList<int>{0, 1, 2, 3}));

    WhenModal([](QWidget *w) { return qobject_cast<TGridMessageDlg *>(w) != nullptr; },
              [](QWidget *w) {
                  auto *grid = static_cast<TGridMessageDlg *>(w)->Grid();
                  for (QAction *a : grid->actions())
                      if (a->text() == QStringLiteral("Очистить выбор"))
                          a->trigger();
                  ButtonByText(w, QStringLiteral("Отмена"))->click();
              });
    TGridMessageDlg none(nullptr, QString(), rows, {}, QString(), true, {0, 2});
    UserPrompts().RunModal(none);
    // The rows were cleared before the cancel, so callers have to look at Accepted() before they
    // use CheckedRows().
    EXPECT_FALSE(none.Accepted());
}

TEST(ShowExceptionReport, MailLinkEncodesEveryReservedCharacter)
{
    // Each special character would break the link in its own way: a bare & would end the body, #
    // would start a fragment, and the literal %20 would come back as a space unless its percent
    // sign is encoded too.
    const QString body = QStringLiteral("a & b # c %20 d ? e=f\n\rстрока");
    const QString link =
        BuildMailToLink(QStringLiteral("  support@example.org "), QStringLiteral("Системная ошибка"), body);
    // Cut after the first question mark, which separates address and query; any further one
    // belongs to the body and has to be encoded.
    const QString tail = link.mid(link.indexOf(QLatin1Char('?')) + 1);
    for (QChar c :
         {QLatin1Char(' '), QLatin1Char('#'), QLatin1Char('\n'), QLatin1Char('\r'), QLatin1Char('?')})
        EXPECT_FALSE(tail.contains(c)) << link.toStdString();
    EXPECT_EQ(tail.count(QLatin1Char('&')), 1); // only the separator of subject and body
    EXPECT_TRUE(link.startsWith(QStringLiteral("mailto:support@example.org?subject=")));
    // Strict parsing rejects badly encoded text, and full decoding below has to give back the
    // exact subject and body, the line breaks included.
    const QUrl url = QUrl::fromEncoded(link.toLatin1(), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid());
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), body);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Системная ошибка"));
}

// QDesktopServices calls its handler as a slot by name, so this has to be a QObject with the
// macro, and its moc output is included at the end of the source. It notes the links in place of a
// mail program.
class TMailCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

TEST(ShowExceptionReport, SendOpensMailAndCopyPutsTheReportOnTheClipboard)
{
    const TWindowPromptsScope prompts;
    // The window is neither shown nor passed on; the report finds it by itself and begins with its
    // title.
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Quorvantile - Расчет пожарного риска - 1.0.0.0"));
    const EQvError error(QStringLiteral("Деление на ноль & прочее"));
    const QString report = ExceptionReportText(error);
    EXPECT_EQ(report, main.windowTitle() + QStringLiteral("\n\r") + error.message() + QStringLiteral("\n\r"));

    TMailCatcher catcher;
    // The handler applies to the whole process, so the catcher must outlive its registration.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    WhenModal([](QWidget *w) { return qobject_cast<TMemoMessageDlg *>(w) != nullptr; },
              [](QWidget *w) {
                  // With an address the report has three buttons, the sending one among them; the
                  // second half passes an empty address and gets two.
                  EXPECT_EQ(PanelButtons(static_cast<TMemoMessageDlg *>(w)->ButtonsPanel()).size(), 3);
                  ButtonByText(w, QStringLiteral("Отправить разработчику"))->click();
              });
    ShowExceptionReport(QStringLiteral("Системная ошибка"), error, QStringLiteral("support@example.org"));
    // Removed before the first ASSERT, which would leave the function at once and destroy the
    // catcher while it was still registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(QUrlQuery(catcher.urls[0]).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), report);

    // Cleared so that the text found afterwards can only come from the copy button.
    QGuiApplication::clipboard()->clear();
    bool confirmed = false;
    WhenModal([](QWidget *w) { return qobject_cast<TMemoMessageDlg *>(w) != nullptr; },
              [&confirmed](QWidget *w) {
                  EXPECT_EQ(PanelButtons(static_cast<TMemoMessageDlg *>(w)->ButtonsPanel()).size(), 2);
                  // The watcher for the confirmation is armed before the click, since the message
                  // box may run its own loop inside it. The outer watcher has already stopped, so
                  // the two do not get in each other's way.
                  WhenModal([](QWidget *m) { return qobject_cast<QMessageBox *>(m) != nullptr; },
                            [&confirmed](QWidget *m) {
                                confirmed = static_cast<QMessageBox *>(m)->text() ==
                                            QStringLiteral("Информация скопирована в буфер обмена.");
                                static_cast<QMessageBox *>(m)->accept();
                            });
                  ButtonByText(w, QStringLiteral("Скопировать"))->click();
              });
    ShowExceptionReport(QStringLiteral("Системная ошибка"), error, QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), report);
    EXPECT_TRUE(confirmed);
}

TEST(EmbedForm, NewPanelResizesTheOwnerToTheFormsClientSize)
{
    QDialog host;
    host.resize(300, 200);
    auto *page = new QWidget(&host);
    auto *hostBox = new QVBoxLayout(&host);
    // Without margins the page fills the host, so the host's growth from 300 by 200 passes
    // directly to the embedded form.
    hostBox->setContentsMargins(0, 0, 0, 0);
    hostBox->addWidget(page);
    host.show();
    QApplication::processEvents();

    auto *form = new QDialog;
    form->resize(420, 260);
    EmbedForm(page, form, true);
    QApplication::processEvents();
    // With true a new panel is created between page and form, so the page is the form's
    // grandparent. The form is no longer a window of its own and belongs to the host, which
    // deletes it.
    EXPECT_EQ(form->parentWidget()->parentWidget(), page);
    EXPECT_FALSE(form->isWindow());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(420, 260));

    auto *plain = new QDialog;
    QWidget target;
    // With false the form goes straight into the target. The target is then its parent and deletes
    // it, so plain is not deleted here.
    EmbedForm(&target, plain, false);
    EXPECT_EQ(plain->parentWidget(), &target);
    EXPECT_FALSE(plain->isWindow());
}

TEST(DialogScreenshots, EveryDialogRendersToPng)
{
    // The folder and the pictures in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Held as QWidget so that dialogs of different classes can share one loop; each is destroyed
    // at the end of the test.
    std::vector<std::pair<QString, std::unique_ptr<QWidget>>> dialogs;
    dialogs.emplace_back(QStringLiteral("memo"),
                         std::make_unique<TMemoMessageDlg>(
                             nullptr, QStringLiteral("Подтверждение"),
                             QStringLiteral("Установить для элементов?"), QStringLiteral("OK,Отмена"),
                             QStringLiteral("Установить для всех элементов"), 0, 1));
    dialogs.emplace_back(
        QStringLiteral("html"),
        std::make_unique<THtmlMessageDlg>(nullptr, QStringLiteral("Справка"),
                                          QStringLiteral("<h3>Заголовок</h3><p>1.23 * 10<sup>+04</sup></p>"),
                                          QStringLiteral("Закрыть"), 0));
    dialogs.emplace_back(QStringLiteral("grid"),
                         std::make_unique<TGridMessageDlg>(
                             nullptr, QStringLiteral("Выбор площади проекции"),
                             QStringList{QStringLiteral("Стол|n:1,2"), QStringLiteral("Шкаф|n:2,5")},
                             QList<int>{350, 100}, QString(), false));
    dialogs.emplace_back(QStringLiteral("checklist"),
                         std::make_unique<TGridMessageDlg>(
                             nullptr, QStringLiteral("Выбор"),
                             QStringList{QStringLiteral("Сценарий 1"), QStringLiteral("Сценарий 2")},
                             QList<int>{300}, QStringLiteral("Сценарий"), true, QList<int>{1}));
    for (auto &[name, w] : dialogs) {
        // Showing the dialog and processing its events lets the layout settle before the picture
        // is taken.
        w->show();
        QApplication::processEvents();
        const QImage shot = w->grab().toImage();
        EXPECT_FALSE(shot.isNull()) << name.toStdString();
        EXPECT_TRUE(shot.save(dir.filePath(name + QStringLiteral(".png")))) << name.toStdString();
    }
}

// ---- input helpers -----------------------------------------------------------------------------

namespace {

// A window that notes every event it is given.
class TInputRecorder : public QWidget {
public:
    QList<QEvent::Type> Seen;
    // Uses the program's own IsUserInputEvent, so the test and the code agree on what counts as
    // input; paint and layout events in the list do not matter.
    bool SawInput() const
    {
        for (QEvent::Type t : Seen)
            if (IsUserInputEvent(t))
                return true;
        return false;
    }

protected:
    // event() receives each event before it is split up into the handlers for keys, mouse and so
    // on, so one override is enough to note them all. Passing it on keeps the widget working as
    // usual.
    bool event(QEvent *AEvent) override
    {
        Seen << AEvent->type();
        return QWidget::event(AEvent);
    }
};

// Numbers from QEvent::User upwards are free for programs. The two differ so that one can trigger
// the poster and the other can stand for ordinary events that must get through.
const QEvent::Type LateEvent = static_cast<QEvent::Type>(QEvent::User + 7);
const QEvent::Type OtherEvent = static_cast<QEvent::Type>(QEvent::User + 8);

// While the queue is being emptied, one handler posts a key press of its own.
class TLatePoster : public QObject {
public:
    QWidget *Target = nullptr;

protected:
    void customEvent(QEvent *AEvent) override
    {
        // The key press enters the queue while the flush is already delivering events, so removing
        // just what was queued at the start would miss it.
        if (AEvent->type() == LateEvent)
            QCoreApplication::postEvent(Target, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier));
    }
};

// postEvent takes ownership of the events, which is why each is created with new and not deleted
// here.
void PostEveryKindOfInput(QWidget *ATarget)
{
    const QPointF at(5, 5);
    QCoreApplication::postEvent(ATarget, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
    QCoreApplication::postEvent(ATarget, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier));
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick})
        QCoreApplication::postEvent(
            ATarget, new QMouseEvent(t, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        ATarget, new QMouseEvent(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(ATarget, new QWheelEvent(at, at, QPoint(), QPoint(0, 120), Qt::NoButton,
                                                         Qt::NoModifier, Qt::NoScrollPhase, false));
    QCoreApplication::postEvent(ATarget, new QContextMenuEvent(QContextMenuEvent::Mouse, QPoint(5, 5)));
}

} // namespace

TEST(FlushInputMessages, DropsQueuedKeysAndMouseAndDeliversEverythingElse)
{
    TInputRecorder target;
    target.setMouseTracking(true); // moves without a button reach it too
    target.show();
    QApplication::processEvents();
    TLatePoster poster;
    poster.Target = &target;
    // Forgets the events that came from showing the window, so what is noted from here on belongs
    // to the flush.
    target.Seen.clear();

    PostEveryKindOfInput(&target);
    QCoreApplication::postEvent(&target, new QEvent(OtherEvent));
    // Delivered by the flush itself, because it is not input; its handler then queues the late key
    // press for the target.
    QCoreApplication::postEvent(&poster, new QEvent(LateEvent));
    FlushInputMessages();
    // Delivers whatever is still queued. Input that had merely been held back would show up here
    // and fail the check below.
    QApplication::processEvents();

    EXPECT_FALSE(target.SawInput());
    EXPECT_TRUE(target.Seen.contains(OtherEvent)) << "only input is dropped";

    // Input after the flush arrives as usual.
    target.Seen.clear();
    // The same events arrive once they are posted after the flush, which shows that dropping them
    // ends with the call and leaves no filter behind.
    PostEveryKindOfInput(&target);
    QApplication::processEvents();
    for (QEvent::Type t :
         {QEvent::KeyPress, QEvent::KeyRelease, QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
          QEvent::MouseButtonDblClick, QEvent::MouseMove, QEvent::Wheel, QEvent::ContextMenu})
        EXPECT_TRUE(target.Seen.contains(t)) << int(t);
}

TEST(TrySetFocus, FocusesOnlyAControlThatCanTakeIt)
{
    const struct {
        const char *what;
        // Spoils a single condition per case, on the edit or on its window, after both have been
        // shown.
        std::function<void(QLineEdit *, QWidget *)> spoil;
        bool focused;
    } cases[] = {
        {"shown and enabled", [](QLineEdit *, QWidget *) {}, true},
        {"hidden", [](QLineEdit *e, QWidget *) { e->hide(); }, false},
        {"disabled", [](QLineEdit *e, QWidget *) { e->setEnabled(false); }, false},
        {"window disabled", [](QLineEdit *, QWidget *w) { w->setEnabled(false); }, false},
        {"takes no focus", [](QLineEdit *e, QWidget *) { e->setFocusPolicy(Qt::NoFocus); }, false},
        {"window not shown", [](QLineEdit *, QWidget *w) { w->hide(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto *other = new QLineEdit(&window);
        auto *edit = new QLineEdit(&window);
        edit->move(0, 40);
        window.show();
        window.activateWindow();
        // The other field takes the focus first; otherwise the edit might hold it already and a
        // refused request would look like a success.
        other->setFocus();
        QApplication::processEvents();
        c.spoil(edit, &window);
        EXPECT_EQ(TrySetFocus(edit), c.focused);
        // Asks for the window's own focus widget, which does not depend on whether the system made
        // the window active. It must agree with the returned value in both directions.
        EXPECT_EQ(window.focusWidget() == edit, c.focused);
    }
    EXPECT_FALSE(TrySetFocus(nullptr));
}

TEST(IsKeyDown, FollowsPressAndReleaseAndForgetsKeysWhenTheProgramLosesFocus)
{
    QWidget w;
    w.show();
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    const auto send = [&w](QEvent::Type AType, int AKey, bool AAutoRepeat = false) {
        QKeyEvent e(AType, AKey, Qt::NoModifier, QString(), AAutoRepeat);
        QApplication::sendEvent(&w, &e);
    };
    EXPECT_FALSE(IsKeyDown(Qt::Key_F7));
    send(QEvent::KeyPress, Qt::Key_F7);
    EXPECT_TRUE(IsKeyDown(Qt::Key_F7));
    EXPECT_FALSE(IsKeyDown(Qt::Key_F8));
    // A held key arrives as pairs of release and press marked as auto-repeat. Treating that
    // release as real would make the key seem up for a moment.
    send(QEvent::KeyRelease, Qt::Key_F7, true); // a held key repeats: still down
    send(QEvent::KeyPress, Qt::Key_F7, true);
    EXPECT_TRUE(IsKeyDown(Qt::Key_F7));
    send(QEvent::KeyRelease, Qt::Key_F7);
    EXPECT_FALSE(IsKeyDown(Qt::Key_F7));

    send(QEvent::KeyPress, Qt::Key_Space);
    // Once another program has the focus, the release goes there and is not seen here, so keys
    // noted as down have to be forgotten at this point.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(IsKeyDown(Qt::Key_Space));
    // A release dropped with the queued input still ends the press.
    send(QEvent::KeyPress, Qt::Key_F9);
    // Posted rather than sent, so the release is still queued when the flush drops it. The key
    // state has to be updated even though the window does not receive the event.
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F9, Qt::NoModifier));
    FlushInputMessages();
    EXPECT_FALSE(IsKeyDown(Qt::Key_F9));
    // Modifiers come from the window system, which has seen no key here.
    EXPECT_FALSE(IsKeyDown(Qt::Key_Shift));
    // Neither modifier was pressed in the window system, so both are up whatever was sent to the
    // window above.
    EXPECT_FALSE(IsKeyDown(Qt::Key_Control));
}

#include "test_DlgUtils.moc"
