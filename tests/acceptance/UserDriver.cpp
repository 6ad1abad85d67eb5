/*
 * Plays the part of a user on the program's Qt windows: it finds widgets by their visible text,
 * position or object name and sends them mouse and key events through QTest. What cannot be found
 * or opened mostly becomes a gtest failure that names the current step. Step wraps one user
 * action: it sets the step name, runs the body, lets events settle and then reports expected
 * windows that did not come. Modal windows are answered from a repeating timer, because the call
 * that opened them does not return until they close, so an answer has to be registered before the
 * action that opens its window. The step name, the walk name and the window scripts are shared
 * through function-local statics without locks.
 */
#include "acceptance/UserDriver.h"

#include "common/LibreOffice.h"

#include "base/ui/u_WindowPrompts.h"
#include "report/WordRtf.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace Acceptance {

QString &MissingLocale()
{
    static QString value;
    return value;
}

QString &HomeDir()
{
    static QString value;
    return value;
}

// Step and QuitProgram write the name through this reference and StepText reads it for failure
// messages.
QString &CurrentStep()
{
    static QString value;
    return value;
}

namespace {
// Keys for every character of AText, Cyrillic included (QTest's own typing knows only ASCII).
void TypeKeys(QWidget *AWidget, const QString &AText)
{
    for (const QChar ch : AText) {
        // Printable ASCII goes as a key click, so "5" (0x35) arrives as its own key. "Ж" (U+0416)
        // has no such key and goes as an unknown key that carries the character as its text, which
        // is what text widgets insert.
        if (ch.unicode() < 0x80 && ch.unicode() >= 0x20)
            QTest::keyClick(AWidget, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, AWidget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Reads the name at the moment of the failure, so a message from a timer names the step running
// then, not the one that started the timer.
std::string StepText()
{
    return ("шаг «" + CurrentStep() + "»").toStdString();
}
} // namespace
// Declared outside the unnamed namespaces so that it names the function with external linkage
// defined further down; Step uses it before that definition.
QString &CurrentWalk();
namespace {

// Null counts as not shown, so the result of a lookup can be passed without a check.
bool Shown(const QWidget *w)
{
    return w && w->isVisible() && w->window()->isVisible();
}

// Fields a user types into; the line edit inside a spin box or a combo box counts as its owner.
bool IsField(QWidget *w)
{
    if (!Shown(w) || !w->isEnabled())
        return false;
    // A line edit is decided here and does not reach the test below. The inner editor of a spin
    // box or a combo box is refused, so Field returns the owning box and TypeInto goes back to the
    // editor inside it.
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return !edit->isReadOnly() && !qobject_cast<QAbstractSpinBox *>(w->parentWidget()) &&
               !qobject_cast<QComboBox *>(w->parentWidget());
    return qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w) ||
           qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w);
}

// Brings widgets with different parents into the coordinates of one window so that Field can
// compare them; w has to be top or lie inside it.
QRect RectIn(QWidget *w, QWidget *top)
{
    return QRect(w->mapTo(top, QPoint(0, 0)), w->size());
}

// A popup menu that opens from the current user action; its entries are read and one is clicked.
struct TPopupAnswer {
    QString Entry;
    QStringList Shown;
    // Set at the first menu seen. It ends the wait in ContextMenuEntry and stops later timer ticks
    // from acting on another popup.
    bool Opened = false;
    // True only when an enabled entry with exactly this text was found and clicked.
    bool Chosen = false;
};

void AnswerPopup(TPopupAnswer &answer)
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu || answer.Opened)
        return;
    answer.Opened = true;
    QAction *pick = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        // Disabled entries are listed too, so a failure message can show an entry that is there
        // but cannot be chosen.
        answer.Shown << Plain(a->text());
        if (!pick && a->isEnabled() && Plain(a->text()) == answer.Entry)
            pick = a;
    }
    if (!pick) {
        // A menu run by exec() keeps its caller waiting until it closes, so it is closed even when
        // there is nothing to click.
        menu->close();
        return;
    }
    // Set before the click, because the entry's action may open a window with an event loop of its
    // own and hold the click for as long as that window is open.
    answer.Chosen = true;
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(pick).center());
}
} // namespace

QString Plain(QString AText)
{
    // In a menu text the part after the tab is the shortcut: "&Open\tCtrl+O" becomes "Open".
    const int tab = AText.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        AText.truncate(tab);
    // Removes an ampersand that stands before another character, unless that character is an
    // ampersand too. In "A && B" the first one stays and the second, followed by a space, goes,
    // which leaves "A & B" as the user sees it.
    AText.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    return AText.trimmed();
}

// ---- TForm -------------------------------------------------------------------------------------

QString TForm::Title() const
{
    return W->windowTitle();
}

// Gathers what can be read in the window, so that TModalScript can recognise a window by its title
// or by any part of this text.
QString TForm::Text() const
{
    QStringList parts;
    // As the user reads it: the marks that let a long name wrap show as nothing.
    if (auto *box = qobject_cast<QMessageBox *>(W))
        parts << QString(box->text()).remove(QChar(WrapMark)) << box->informativeText();
    for (QLabel *l : W->findChildren<QLabel *>())
        if (Shown(l) && !l->text().isEmpty())
            parts << QString(l->text()).remove(QChar(WrapMark));
    // The search goes through all levels, so the editors inside spin boxes and editable lists add
    // their current values as well.
    for (QLineEdit *e : W->findChildren<QLineEdit *>())
        if (Shown(e) && !e->text().isEmpty())
            parts << e->text();
    // A message box shows its text in a label of its own, so the same text may have been collected
    // twice.
    parts.removeDuplicates();
    return parts.join(QLatin1Char('\n'));
}

// Finds the field belonging to a label in three attempts: the label's buddy, then the nearest
// field in the same row, then the nearest one below. The first shown label that contains ALabel
// decides, so a short ALabel may hit an earlier label than the one meant. Returns null when there
// is no label or no field.
QWidget *TForm::Field(const QString &ALabel) const
{
    QLabel *label = nullptr;
    for (QLabel *l : W->findChildren<QLabel *>())
        if (Shown(l) && Plain(l->text()).contains(ALabel)) {
            label = l;
            break;
        }
    if (!label)
        return nullptr;
    // A buddy that is hidden, disabled or read-only is passed over and the position decides
    // instead.
    if (label->buddy() && IsField(label->buddy()))
        return label->buddy();
    const QRect lr = RectIn(label, W);
    QWidget *best = nullptr;
    int bestDist = INT_MAX;
    // The row first: a field whose height covers the label's middle, to its right.
    for (QWidget *f : W->findChildren<QWidget *>()) {
        if (!IsField(f))
            continue;
        const QRect fr = RectIn(f, W);
        // Four pixels of slack let a field slightly out of line with the label still count as its
        // row. Comparing left edges keeps out fields that begin before the label.
        if (fr.top() - 4 <= lr.center().y() && lr.center().y() <= fr.bottom() + 4 && fr.left() >= lr.left()) {
            // A label at x 10 and 80 wide has right() 89, so fields starting at 100 and 240 are at
            // distances 11 and 151 and the first one wins.
            const int d = fr.left() - lr.right();
            if (d < bestDist) {
                bestDist = d;
                best = f;
            }
        }
    }
    if (best)
        return best;
    // Reached only when the row gave nothing, so bestDist is still INT_MAX and this search starts
    // afresh.
    for (QWidget *f : W->findChildren<QWidget *>()) {
        if (!IsField(f))
            continue;
        const QRect fr = RectIn(f, W);
        // Below means not starting above the label's top and overlapping it in width, which keeps
        // fields of a neighbouring column out.
        if (fr.top() >= lr.top() && fr.left() < lr.right() && fr.right() > lr.left()) {
            const int d = fr.top() - lr.bottom();
            if (d < bestDist) {
                bestDist = d;
                best = f;
            }
        }
    }
    return best;
}

// Replaces the text of a field as a user does: click, select all, type over. True means that the
// keys were sent; whether the field accepted them (a validator, a range) is left for the caller to
// check.
bool TForm::TypeInto(QWidget *AField, const QString &AText) const
{
    if (!AField)
        return false;
    // The keys have to reach the editor inside a spin box or an editable list, not the box around
    // it.
    QWidget *target = AField;
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(AField))
        target = spin->findChild<QLineEdit *>();
    else if (auto *combo = qobject_cast<QComboBox *>(AField); combo && combo->lineEdit())
        target = combo->lineEdit();
    if (!target)
        return false;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(4, target->height() / 2));
    // The old text is selected by keys and typed over.
    if (qobject_cast<QTextEdit *>(target) || qobject_cast<QPlainTextEdit *>(target)) {
        // In a multi-line editor Home and End stop at the ends of the current line, so Ctrl is
        // needed to select the whole text.
        QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    } else {
        QTest::keyClick(target, Qt::Key_End);
        QTest::keyClick(target, Qt::Key_Home, Qt::ShiftModifier);
    }
    // An empty AText sends no key, so the old text is left selected and not removed.
    TypeKeys(target, AText);
    return true;
}

bool TForm::Type(const QString &ALabel, const QString &AText) const
{
    QWidget *field = Field(ALabel);
    EXPECT_NE(field, nullptr) << StepText() << ": в окне «" << Title().toStdString() << "» нет поля «"
                              << ALabel.toStdString() << "»";
    // EXPECT_NE records the failure but does not leave the method; TypeInto turns a null field
    // into false.
    return TypeInto(field, AText);
}

bool PickFromList(QComboBox *ACombo, int AIndex)
{
    // The list opens by a click; the entry is reached by arrow keys inside the open list and taken
    // by Enter, so that the entries on the way are never chosen (arrows on the closed box would
    // choose each of them).
    // An editable box opens its list by the arrow only (a click on the text places the cursor).
    QStyleOptionComboBox option;
    option.initFrom(ACombo);
    option.editable = ACombo->isEditable();
    // The arrow's place depends on the style and on whether the box is editable, so the option is
    // filled in before the style is asked.
    const QRect arrow =
        ACombo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, ACombo);
    QTest::mouseClick(ACombo, Qt::LeftButton, Qt::NoModifier,
                      ACombo->isEditable() && arrow.isValid() ? arrow.center() : ACombo->rect().center());
    QAbstractItemView *view = ACombo->view();
    if (!WaitFor([view] { return view->isVisible(); }, 2000))
        return false;
    // Starts from the first row, so that the presses needed do not depend on what was chosen
    // before: for AIndex 3 it takes three times Down.
    QTest::keyClick(view, Qt::Key_Home);
    // The guard allows at most count + 1 presses, so the loop ends even when the keys cannot reach
    // the row, for example because it is disabled.
    for (int guard = 0; guard <= ACombo->count() && view->currentIndex().row() != AIndex; ++guard)
        QTest::keyClick(view, view->currentIndex().row() < AIndex ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    WaitFor([view] { return !view->isVisible(); }, 2000);
    // Judged by the box itself and not by the wait above, whose result is not used.
    return ACombo->currentIndex() == AIndex;
}

// Takes the first entry whose text contains AItem. On failure the box may be left on another
// entry, because the key walk below changes the selection as it goes.
bool TForm::Choose(const QString &ALabel, const QString &AItem) const
{
    auto *combo = qobject_cast<QComboBox *>(Field(ALabel));
    EXPECT_NE(combo, nullptr) << StepText() << ": в окне «" << Title().toStdString() << "» нет списка «"
                              << ALabel.toStdString() << "»";
    if (!combo)
        return false;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).contains(AItem))
            return PickFromList(combo, i);
    // No entry text matched, so the closed box is walked by keys and its displayed text is
    // compared instead, first after Home and then after each Down.
    combo->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i <= combo->count(); ++i) {
        if (combo->currentText().contains(AItem))
            return true;
        QTest::keyClick(combo, Qt::Key_Down);
    }
    ADD_FAILURE() << StepText() << ": в списке «" << ALabel.toStdString() << "» нет «" << AItem.toStdString()
                  << "»";
    return false;
}

// An exact caption wins over a caption that merely begins with the text: "Save" finds "Save as..."
// only when no shown button reads "Save". This holds across the alternatives too, so an exact
// match of the second one beats a prefix match of the first.
QAbstractButton *TForm::Button(const QString &ACaption) const
{
    // "ОК|OK": either caption.
    QAbstractButton *loose = nullptr;
    for (const QString &caption : ACaption.split(QLatin1Char('|'))) {
        for (QAbstractButton *b : W->findChildren<QAbstractButton *>()) {
            if (!Shown(b))
                continue;
            const QString text = Plain(b->text());
            if (text == caption)
                return b;
            if (!loose && text.startsWith(caption))
                loose = b;
        }
    }
    return loose;
}

bool TForm::Press(const QString &ACaption) const
{
    QAbstractButton *b = Button(ACaption);
    if (!b || !b->isEnabled()) {
        ADD_FAILURE() << StepText() << ": в окне «" << Title().toStdString() << "» нет доступной кнопки «"
                      << ACaption.toStdString() << "»";
        return false;
    }
    // When the button opens a modal window through exec(), this call returns only after that
    // window has closed; TModalScript answers it meanwhile. The button is not touched afterwards,
    // since the click may have destroyed it.
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    return true;
}

QWidget *TForm::Focus() const
{
    // This is the focus of the whole application, which may lie in another window than W.
    return QApplication::focusWidget();
}

void TForm::Key(int AKey, Qt::KeyboardModifiers AMods) const
{
    // With no focused widget the key goes to the window itself.
    QWidget *to = Focus() ? Focus() : W;
    QTest::keyClick(to, Qt::Key(AKey), AMods);
}

// ---- TModalScript ------------------------------------------------------------------------------

TModalScript &TModalScript::Instance()
{
    // Created at the first call, which has to come after the QApplication exists because the
    // constructor attaches its timer to qApp.
    static TModalScript script;
    return script;
}

TModalScript::TModalScript()
{
    FTimer = new QTimer(qApp);
    FTimer->setInterval(40);
    // The timer keeps firing inside the event loop of a modal window, which is how a window gets
    // its answer while the code that opened it is still waiting.
    QObject::connect(FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer->start();
}

// An expectation answers one window and is then gone. Two windows with the same text need two
// calls, and earlier calls are matched first.
void TModalScript::Expect(const QString &AMatch, TAnswer AAnswer)
{
    FScripts.push_back({AMatch, std::move(AAnswer)});
}

// Unlike an expectation this may answer several windows or none without a failure. It lasts until
// TakeUnused, which Step calls at its end.
void TModalScript::Allow(const QString &AMatch, TAnswer AAnswer)
{
    FAllowed.push_back({AMatch, std::move(AAnswer)});
}

QStringList TModalScript::TakeUnused()
{
    // The allowed windows are dropped as well but are not reported, since they were free not to
    // appear.
    FAllowed.clear();
    QStringList r;
    for (const TScript &s : FScripts)
        r << s.Match;
    FScripts.clear();
    return r;
}

QStringList TModalScript::TakeBoxTexts()
{
    QStringList r;
    // The swap empties the stored list, so the next call returns only the message boxes shown
    // after this one.
    r.swap(FBoxes);
    return r;
}

// Looks at the active modal window and handles each window object once: the first matching
// expectation answers it, else the first matching allowance, else it is reported as unexpected and
// closed.
void TModalScript::Poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // While a popup is open it takes the mouse and the keys, so the window waits for a later tick.
    if (!modal || !modal->isVisible() || QApplication::activePopupWidget())
        return;
    // A window may stay open for a while during and after its answer; it must not use up a second
    // expectation.
    for (const QPointer<QWidget> &done : FAnswered)
        if (done == modal)
            return;
    // The pointers of destroyed windows have become null and are dropped, so a new window at a
    // reused address is not taken for an answered one.
    FAnswered.removeAll(nullptr);
    // Recorded before the wait for activation below: that wait runs the event loop, and the timer
    // could otherwise enter here again for the same window.
    FAnswered << modal;
    // The window system makes a new modal window the active one, with the keyboard focus in it;
    // without that a field clicked by the user would not get the focus.
    if (!modal->isActiveWindow()) {
        modal->activateWindow();
        (void)QTest::qWaitForWindowActive(modal, 2000);
    }
    TForm form(modal);
    const QString text = form.Text();
    if (qobject_cast<QMessageBox *>(modal))
        FBoxes << form.Title() + QStringLiteral(": ") + text;
    // The first expectation in order of registration wins, so one with a broad text placed early
    // may take a window meant for a later one.
    auto it = FScripts.begin();
    for (; it != FScripts.end(); ++it)
        if (form.Title().contains(it->Match) || text.contains(it->Match))
            break;
    if (it == FScripts.end()) {
        for (const TScript &allowed : FAllowed)
            if (form.Title().contains(allowed.Match) || text.contains(allowed.Match)) {
                // The window may be destroyed before the timer fires; the guard is then null and
                // the answer is skipped.
                QPointer<QWidget> guard(modal);
                // The answer is copied into the call, because the entry must stay for further
                // windows and the list may be cleared before the answer runs.
                QTimer::singleShot(0, modal, [guard, answer = allowed.Answer] {
                    if (!guard)
                        return;
                    TForm form(guard);
                    answer(form);
                });
                return;
            }
        // An unexpected window fails the step but must still be closed, or the action that opened
        // it would not return.
        ADD_FAILURE() << StepText() << ": неожиданное окно «" << form.Title().toStdString()
                      << "»: " << text.left(400).toStdString();
        QPointer<QWidget> guard(modal);
        // Escape may close and even destroy the window, so the guard is asked before close() is
        // tried.
        QTest::keyClick(modal, Qt::Key_Escape);
        if (guard && guard->isVisible())
            guard->close();
        WatchClosing(guard);
        return;
    }
    // Taken out and erased before the answer runs, so a window opened by that answer is matched
    // against the remaining expectations.
    TAnswer answer = std::move(it->Answer);
    FScripts.erase(it);
    QPointer<QWidget> guard(modal);
    // Answered from a timer of its own: while an answer runs (a button it presses may open the
    // next window), this poll keeps running and answers that window too.
    QTimer::singleShot(0, modal, [guard, answer = std::move(answer)] {
        if (!guard)
            return;
        TForm form(guard);
        answer(form);
        WatchClosing(guard);
    });
}

void TModalScript::WatchClosing(QPointer<QWidget> AWindow)
{
    // A window left open after its answer would hold the user's action for ever; one that refuses
    // to close is a fault of its own, and is hidden so that the walk goes on.
    if (!AWindow || !AWindow->isVisible())
        return;
    // The window is the context of the timer, so its destruction cancels the call.
    QTimer::singleShot(20000, AWindow, [AWindow] {
        // A window that was closed in time but not destroyed ends here without a failure.
        if (!AWindow || !AWindow->isVisible())
            return;
        ADD_FAILURE() << StepText() << ": окно «" << AWindow->windowTitle().toStdString()
                      << "» не закрылось (ответ дан 20 с назад)";
        // Ends the dialog's exec() with a rejection, so that the waiting caller goes on.
        if (auto *dialog = qobject_cast<QDialog *>(AWindow.data()))
            dialog->done(QDialog::Rejected);
        // done() may have destroyed the window, so the pointer is checked again.
        if (AWindow)
            AWindow->hide();
    });
}

// ---- the main window ---------------------------------------------------------------------------

QMainWindow *MainWindow()
{
    // Looked up by object name at each call, so the result is null before the window is created
    // and after it is destroyed; callers must be ready for that.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("fm_Main"))
            return qobject_cast<QMainWindow *>(w);
    return nullptr;
}

QTreeWidget *Tree()
{
    return MainWindow() ? MainWindow()->findChild<QTreeWidget *>(QStringLiteral("ModelTree")) : nullptr;
}

QWidget *Viewer()
{
    return MainWindow() ? MainWindow()->findChild<QWidget *>(QStringLiteral("ModelViewer")) : nullptr;
}

// Waits with the event loop running, so timers, repaints and the answers to modal windows go on.
// The condition is asked before the clock, so one that already holds returns at once, even with a
// timeout of 0.
bool WaitFor(const std::function<bool()> &ACondition, int ATimeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!ACondition()) {
        // The condition is asked again after each 20 ms wait before the time is compared, so a
        // change during the last wait still counts and the whole wait may run slightly over
        // ATimeoutMs.
        if (t.elapsed() > ATimeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

void Settle(int AMs)
{
    QTest::qWait(AMs);
}

bool SaveEnded(int ATimeoutMs)
{
    return WaitFor(
        [] {
            // Looked up anew at each check, since the window or the indicator may come or go
            // between two of them.
            QMainWindow *main = MainWindow();
            const QWidget *shown =
                main ? main->findChild<QWidget *>(QStringLiteral("SaveProgress")) : nullptr;
            // A missing indicator counts as ended, so a call made before the save has shown it
            // returns true at once.
            return shown == nullptr || !shown->isVisible();
        },
        ATimeoutMs);
}

// Walks a path such as {"File", "Export", "Text"}: the first name is clicked on the bar, the
// middle ones open submenus and the last is clicked. Without a main window or a path it returns
// false and records no failure.
bool MenuCommand(const QStringList &APath)
{
    QMainWindow *main = MainWindow();
    if (!main || APath.isEmpty())
        return false;
    QMenuBar *bar = main->menuBar();
    QAction *top = nullptr;
    for (QAction *a : bar->actions())
        if (a->isVisible() && Plain(a->text()) == APath.front())
            top = a;
    // A command of its own on the bar ("Параметры") is clicked there.
    if (top && top->isEnabled() && !top->menu() && APath.size() == 1) {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top).center());
        return true;
    }
    if (!top || !top->isEnabled() || !top->menu()) {
        ADD_FAILURE() << StepText() << ": в строке меню нет доступного меню «" << APath.front().toStdString()
                      << "»";
        return false;
    }
    QMenu *menu = top->menu();
    // Opening the menu lets it fill and update its entries, as a user's click does.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top).center());
    if (!WaitFor([menu] { return menu->isVisible(); }, 2000)) {
        ADD_FAILURE() << StepText() << ": меню «" << APath.front().toStdString() << "» не открылось";
        return false;
    }
    // Level 0 is the entry on the bar, already opened, so the walk starts at 1.
    for (int level = 1; level < APath.size(); ++level) {
        QAction *entry = nullptr;
        QStringList shown;
        // Read only now that the menu is visible, because its entries may be filled in as it
        // opens.
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            shown << Plain(a->text());
            if (!entry && Plain(a->text()) == APath[level])
                entry = a;
        }
        if (!entry || !entry->isEnabled()) {
            ADD_FAILURE() << StepText() << ": в меню нет доступного пункта «" << APath[level].toStdString()
                          << "»; есть: " << shown.join(QStringLiteral(" | ")).toStdString();
            // Closing the innermost popup may uncover its parent, so this repeats until none is
            // left to catch the clicks of later steps.
            for (QWidget *p = QApplication::activePopupWidget(); p; p = QApplication::activePopupWidget())
                p->close();
            return false;
        }
        if (entry->menu()) {
            QMenu *sub = entry->menu();
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
            if (!WaitFor([sub] { return sub->isVisible(); }, 2000)) {
                ADD_FAILURE() << StepText() << ": подменю «" << APath[level].toStdString()
                              << "» не открылось";
                return false;
            }
            // The next name of the path is looked up in the submenu just opened.
            menu = sub;
            continue;
        }
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    }
    // A path that ends at a menu or a submenu also returns true and leaves it open.
    return true;
}

namespace {
// The visible toolbar button of a command and the action it runs; nullptr when there is none.
QWidget *FindToolButton(const QString &ACommand, QAction **ACommandAction)
{
    QMainWindow *main = MainWindow();
    if (!main)
        return nullptr;
    for (QToolBar *bar : main->findChildren<QToolBar *>()) {
        if (!bar->isVisible())
            continue;
        for (QAction *a : bar->actions()) {
            QWidget *w = bar->widgetForAction(a);
            auto *tb = qobject_cast<QToolButton *>(w);
            // A tool button placed on the bar as a widget has its command as its default action,
            // while the bar's own action only wraps the widget. Both names are compared, and the
            // command is what the caller gets.
            QAction *command = tb && tb->defaultAction() ? tb->defaultAction() : a;
            if ((a->objectName() == ACommand || command->objectName() == ACommand) && w && w->isVisible()) {
                *ACommandAction = command;
                return w;
            }
        }
    }
    return nullptr;
}
} // namespace

// Only asks: a missing button gives false without a failure, unlike ToolButton.
bool ToolButtonEnabled(const QString &ACommand)
{
    QAction *command = nullptr;
    QWidget *w = FindToolButton(ACommand, &command);
    // The order matters: command is set only when a button was found, so w has to be tested first.
    return w && w->isEnabled() && command->isEnabled();
}

bool ToolButton(const QString &ACommand)
{
    QAction *command = nullptr;
    QWidget *w = FindToolButton(ACommand, &command);
    if (w && w->isEnabled() && command->isEnabled()) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
        return true;
    }
    ADD_FAILURE() << StepText() << ": нет доступной кнопки панели инструментов «" << ACommand.toStdString()
                  << "»";
    return false;
}

namespace {
// A click into a window makes it the active one, as the window system does.
void Activate(QWidget *AWidget)
{
    QWidget *top = AWidget->window();
    QWidget *modal = QApplication::activeModalWidget();
    // A window blocked by another modal one is left inactive, as it would be for a user, and an
    // open popup is not disturbed.
    if (!top->isActiveWindow() && (!modal || modal == top) && !QApplication::activePopupWidget()) {
        top->activateWindow();
        (void)QTest::qWaitForWindowActive(top, 2000);
    }
}
} // namespace

void Click(QWidget *AWidget, QPoint APos, Qt::MouseButton AButton, Qt::KeyboardModifiers AMods)
{
    Activate(AWidget);
    // The pointer moves there first, so that code following the mouse knows the position before
    // the press.
    QTest::mouseMove(AWidget, APos);
    QTest::mouseClick(AWidget, AButton, AMods, APos);
}

void DoubleClick(QWidget *AWidget, QPoint APos)
{
    Activate(AWidget);
    QTest::mouseMove(AWidget, APos);
    // As the window system sends it: press and release, then the double click in place of the
    // second press, and its release (QTest's double click alone brings no press before it).
    QTest::mousePress(AWidget, Qt::LeftButton, Qt::NoModifier, APos);
    QTest::mouseRelease(AWidget, Qt::LeftButton, Qt::NoModifier, APos);
    QTest::mouseDClick(AWidget, Qt::LeftButton, Qt::NoModifier, APos);
    QTest::mouseRelease(AWidget, Qt::LeftButton, Qt::NoModifier, APos);
}

void MoveMouse(QWidget *AWidget, QPoint APos)
{
    QTest::mouseMove(AWidget, APos);
}

void KeyTo(QWidget *AWidget, int AKey, Qt::KeyboardModifiers AMods)
{
    QTest::keyClick(AWidget, Qt::Key(AKey), AMods);
}

// Right-clicks at APos and chooses AEntry, which has to equal the entry's whole plain text. Works
// both for menus that block in exec() and for those that return at once. AShown may be null;
// otherwise it receives the entries seen, even when none was chosen.
bool ContextMenuEntry(QWidget *AWidget, QPoint APos, const QString &AEntry, QStringList *AShown)
{
    TPopupAnswer answer;
    answer.Entry = AEntry;
    // A menu run by exec() blocks the click: it is answered from the timer.
    QTimer timer;
    timer.setInterval(20);
    // The timer holds a reference to answer, so answer is declared first and outlives it.
    QObject::connect(&timer, &QTimer::timeout, [&answer] { AnswerPopup(answer); });
    timer.start();
    // The click goes to the window, as the window system sends it: the window finds the widget
    // under the mouse, and the right press brings the context-menu event with it (an event sent
    // straight to the widget never does).
    QWidget *top = AWidget->window();
    const QPoint at = AWidget->mapTo(top, APos);
    QTest::mouseMove(top->windowHandle(), at);
    // With a menu run by exec() this returns only after AnswerPopup has chosen an entry or closed
    // the menu.
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    // Needed for a menu that opens without blocking: the click has returned and the menu may
    // appear a little later.
    WaitFor([&answer] { return answer.Opened; }, 1500);
    timer.stop();
    if (AShown)
        *AShown = answer.Shown;
    if (!answer.Opened)
        ADD_FAILURE() << StepText() << ": правый щелчок не открыл контекстное меню";
    else if (!answer.Chosen)
        ADD_FAILURE() << StepText() << ": в контекстном меню нет доступного пункта «" << AEntry.toStdString()
                      << "»; есть: " << answer.Shown.join(QStringLiteral(" | ")).toStdString();
    return answer.Chosen;
}

// Returns the first item in tree order that contains AText. Nodes opened on the way stay open, so
// a search changes what TreeTexts lists afterwards.
QTreeWidgetItem *TreeItem(const QString &AText)
{
    QTreeWidget *tree = Tree();
    if (!tree)
        return nullptr;
    // The user opens the folded nodes (their children are made as they open) until it shows.
    for (int pass = 0; pass < 8; ++pass) {
        bool opened = false;
        // A parent comes before its children, so the folded nodes above a match have been opened
        // by the time it is returned.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->text(0).contains(AText))
                return *it;
            if (!(*it)->isExpanded() && ((*it)->childCount() > 0 ||
                                         (*it)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)) {
                tree->expandItem(*it);
                opened = true;
            }
        }
        // When a pass opened nothing, another one would see the same items.
        if (!opened)
            break;
    }
    return nullptr;
}

// Lists the items as they exist now without opening anything: children not made yet are missing,
// and those made but folded away are included.
QStringList TreeTexts()
{
    QStringList r;
    if (QTreeWidget *tree = Tree())
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            r << (*it)->text(0);
    return r;
}

// The main window is left out, so a title that also occurs in its caption does not find it. No
// match gives null without a failure.
QWidget *Window(const QString &ATitle)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != MainWindow() && w->windowTitle().contains(ATitle))
            return w;
    return nullptr;
}

void QuitProgram()
{
    CurrentStep() = QStringLiteral("выход из программы");
    // Left-over scripts are thrown away, so that none of them answers the question asked on
    // closing.
    TModalScript::Instance().TakeUnused();
    if (QMainWindow *main = MainWindow(); main && main->isVisible()) {
        // The first letter is left off because the comparison respects case: this matches the word
        // with a capital or a small one. No window need appear, as the unused expectation is not
        // reported here.
        TModalScript::Instance().Expect(QStringLiteral("охранить"),
                                        [](TForm &f) { f.Press(QStringLiteral("Нет")); });
        MenuCommand({QStringLiteral("Файл"), QStringLiteral("Выход")});
        Settle(100);
    }
    // The walks have ended; a window that would not close must not hold the run.
    QCoreApplication::exit(0);
}

} // namespace Acceptance

namespace Acceptance {

// Runs one user action under a name. Expectations and allowances registered in ABody last for this
// step only, as both lists are emptied at its end.
void Step(const QString &AName, const std::function<void()> &ABody)
{
    // With walk "A" and step "B" the name is "A: B"; without a walk it is just "B".
    CurrentStep() = CurrentWalk().isEmpty() ? AName : CurrentWalk() + QStringLiteral(": ") + AName;
    if (qEnvironmentVariableIsSet("QV_WALK_DEBUG"))
        qWarning("%s", qPrintable(CurrentStep()));
    // Adds the step to failures raised by plain gtest checks in the body, which do not use
    // StepText.
    testing::ScopedTrace trace(__FILE__, __LINE__, ("шаг пользователя: " + CurrentStep()).toStdString());
    ABody();
    // Gives a window opened late by the action a chance to be answered before the unused
    // expectations are counted.
    Settle(30);
    const QStringList unused = TModalScript::Instance().TakeUnused();
    for (const QString &match : unused)
        ADD_FAILURE() << StepText() << ": не появилось ожидаемое окно «" << match.toStdString() << "»";
}

QWidget *PlanArea()
{
    auto *area = qobject_cast<QAbstractScrollArea *>(Viewer());
    // A scroll area receives its mouse events on the viewport, so clicks have to be aimed there
    // and positions are measured from its corner.
    return area ? area->viewport() : nullptr;
}

QWidget *TreeArea()
{
    return Tree() ? Tree()->viewport() : nullptr;
}

// Collects the rows of all visible item views in the window, tables, lists and trees alike, as
// "cell | cell". The texts come from the model, so hidden columns and rows scrolled out of sight
// are included.
QStringList TableTexts(QWidget *AWindow)
{
    QStringList rows;
    if (!AWindow)
        return rows;
    for (QAbstractItemView *view : AWindow->findChildren<QAbstractItemView *>()) {
        if (!Shown(view) || !view->model())
            continue;
        QAbstractItemModel *m = view->model();
        // A std::function and not a plain lambda, because it calls itself for the children of a
        // row; these follow directly after their parent.
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < m->rowCount(parent); ++r) {
                QStringList cells;
                for (int c = 0; c < m->columnCount(parent); ++c)
                    cells << m->index(r, c, parent).data().toString();
                rows << cells.join(QStringLiteral(" | "));
                // Children are looked for under column 0, where Qt's tree models keep them.
                if (m->hasChildren(m->index(r, 0, parent)))
                    walk(m->index(r, 0, parent));
            }
        };
        walk(QModelIndex());
    }
    return rows;
}

} // namespace Acceptance

namespace Acceptance {

// Reads the text of a document through LibreOffice when it is installed, otherwise through the
// program's own TWordReport. The two texts may differ in layout, so comparisons should not depend
// on spacing. An empty string means failure or an empty document.
QString DocxText(const QString &AFileName)
{
    const QString soffice = FindLibreOffice();
    if (!soffice.isEmpty()) {
        // The converted file lives in a folder that is deleted on return.
        QTemporaryDir out;
        QProcess p;
        p.start(soffice, {LibreOfficeProfileArgument(), QStringLiteral("--headless"),
                          QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                          QStringLiteral("--outdir"), out.path(), AFileName});
        // The walk's own event loop keeps running while LibreOffice works.
        WaitFor([&p] { return p.state() == QProcess::NotRunning; }, 120000);
        // The converter keeps the name and replaces the last extension, so "a.b.docx" gives
        // "a.b.txt"; completeBaseName() cuts only that last part.
        QFile txt(
            QDir(out.path()).filePath(QFileInfo(AFileName).completeBaseName() + QStringLiteral(".txt")));
        // Success is judged by the output file and not by the exit code, so a timeout or a failed
        // start ends in the same failure below.
        if (txt.open(QIODevice::ReadOnly))
            return QString::fromUtf8(txt.readAll());
        ADD_FAILURE() << "LibreOffice не преобразовал " << AFileName.toStdString()
                      << " в текст: " << p.readAllStandardError().toStdString();
        return QString();
    }
    std::unique_ptr<TWordReport> doc = TWordReport::Create(AFileName);
    return doc && doc->IsSupported() ? doc->StoryText() : QString();
}

} // namespace Acceptance

namespace Acceptance {

QString &CurrentWalk()
{
    static QString value;
    return value;
}

// Finds a visible column by the beginning of its header, so a unit after the name may be left out:
// "Area" finds "Area, m2". The first match wins. Returns -1 for a null grid or one without a
// model, which the callers rely on.
int GridColumn(QTableView *AGrid, const QString &AHeader)
{
    if (!AGrid || !AGrid->model())
        return -1;
    for (int c = 0; c < AGrid->model()->columnCount(); ++c)
        if (!AGrid->isColumnHidden(c) &&
            AGrid->model()->headerData(c, Qt::Horizontal).toString().startsWith(AHeader))
            return c;
    return -1;
}

QTableView *Grid(QWidget *AWindow, const QString &AHeader)
{
    for (QTableView *grid : AWindow->findChildren<QTableView *>())
        if (Shown(grid) && GridColumn(grid, AHeader) >= 0)
            return grid;
    ADD_FAILURE() << StepText() << ": нет таблицы со столбцом «" << AHeader.toStdString() << "»";
    return nullptr;
}

QString CellText(QTableView *AGrid, int ARow, const QString &AHeader)
{
    const int col = GridColumn(AGrid, AHeader);
    // A missing column gives an empty text, the same as an empty cell.
    return col < 0 ? QString() : AGrid->model()->index(ARow, col).data().toString();
}

int GridRow(QTableView *AGrid, const QString &AHeader, const QString &AText)
{
    // A null grid skips the loop and gives -1. The cell has to equal AText exactly, unlike the
    // header.
    for (int r = 0; AGrid && r < AGrid->model()->rowCount(); ++r)
        if (CellText(AGrid, r, AHeader) == AText)
            return r;
    return -1;
}

bool EditCell(QTableView *AGrid, int ARow, const QString &AHeader, const QString &AText)
{
    const int col = GridColumn(AGrid, AHeader);
    // The column is tested first: for a null grid it is -1, so the grid is not touched.
    if (col < 0 || ARow >= AGrid->model()->rowCount()) {
        ADD_FAILURE() << StepText() << ": нет ячейки «" << AHeader.toStdString() << "» в строке " << ARow;
        return false;
    }
    // The click makes the grid's window the active one again (a message box may just have closed).
    Activate(AGrid);
    const QModelIndex index = AGrid->model()->index(ARow, col);
    // Scrolling has to come before visualRect, which gives the cell's place in the viewport as it
    // is now; otherwise the click could land outside the visible part.
    AGrid->scrollTo(index);
    const QPoint at = AGrid->visualRect(index).center();
    QTest::mouseClick(AGrid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(AGrid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    Settle(30);
    // An opened editor takes the focus, so the focused widget is the editor; if it is still the
    // grid, the cell did not open.
    QWidget *editor = QApplication::focusWidget();
    if (!editor || editor == AGrid) {
        ADD_FAILURE() << StepText() << ": ячейка «" << AHeader.toStdString() << "» не открылась для ввода";
        return false;
    }
    // Selects the old value so that typing replaces it.
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
    TypeKeys(editor, AText);
    // Enter closes the editor and hands the value to the model. The method does not read the cell
    // back, so a value the model refused still gives true.
    QTest::keyClick(editor, Qt::Key_Return);
    Settle(30);
    return true;
}

} // namespace Acceptance
