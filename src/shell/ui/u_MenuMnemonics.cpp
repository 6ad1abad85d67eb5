#include "shell/ui/u_MenuMnemonics.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace {

// The letter after the caption's "&" (a doubled "&&" is a plain ampersand), lower case; null when
// the caption has none.
QChar MnemonicOf(const QString &ACaption)
{
    for (qsizetype i = 0; i + 1 < ACaption.size(); ++i) {
        if (ACaption[i] != QLatin1Char('&'))
            continue;
        if (ACaption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return ACaption[i + 1].toLower();
    }
    return {};
}

bool HasMnemonic(const QList<QAction *> &AItems, QChar ALetter)
{
    for (const QAction *a : AItems)
        if (a->isVisible() && !a->isSeparator() && MnemonicOf(a->text()) == ALetter)
            return true;
    return false;
}

// The character the Latin layout types on AKey (lower case); null for keys no letter lies on.
QChar LatinOnKey(int AKey)
{
    if (AKey >= Qt::Key_A && AKey <= Qt::Key_Z)
        return QChar(char16_t(AKey)).toLower();
    if (!RussianLetterOnKey(AKey).isNull())
        return QChar(char16_t(AKey));
    return {};
}

} // namespace

QString WithMnemonic(const QString &ACaption, QSet<QChar> &AUsed)
{
    if (ACaption.contains(QLatin1Char('&'))) {
        if (const QChar taken = MnemonicOf(ACaption); !taken.isNull())
            AUsed.insert(taken);
        return ACaption;
    }
    // The shown part only: a key written after a tab is no letter of the caption.
    const qsizetype shown =
        ACaption.indexOf(QLatin1Char('\t')) < 0 ? ACaption.size() : ACaption.indexOf(QLatin1Char('\t'));
    const auto free = [&](qsizetype i) {
        return ACaption[i].isLetter() && !AUsed.contains(ACaption[i].toLower());
    };
    qsizetype at = -1;
    for (qsizetype i = 0; i < shown && at < 0; ++i)
        if (free(i) && (i == 0 || !ACaption[i - 1].isLetterOrNumber()))
            at = i;
    for (qsizetype i = 0; i < shown && at < 0; ++i)
        if (free(i))
            at = i;
    for (qsizetype i = 0; i < shown && at < 0; ++i)
        if (ACaption[i].isLetterOrNumber())
            at = i;
    if (at < 0)
        return ACaption;
    AUsed.insert(ACaption[at].toLower());
    return ACaption.left(at) + QLatin1Char('&') + ACaption.mid(at);
}

QChar RussianLetterOnKey(int AKey)
{
    struct TPlace {
        int Key;
        char16_t Letter;
    };
    // The standard Russian layout over the Latin one, key by key.
    static const TPlace places[] = {
        {Qt::Key_Q, u'й'},
        {Qt::Key_W, u'ц'},
        {Qt::Key_E, u'у'},
        {Qt::Key_R, u'к'},
        {Qt::Key_T, u'е'},
        {Qt::Key_Y, u'н'},
        {Qt::Key_U, u'г'},
        {Qt::Key_I, u'ш'},
        {Qt::Key_O, u'щ'},
        {Qt::Key_P, u'з'},
        {Qt::Key_BracketLeft, u'х'},
        {Qt::Key_BraceLeft, u'х'},
        {Qt::Key_BracketRight, u'ъ'},
        {Qt::Key_BraceRight, u'ъ'},
        {Qt::Key_A, u'ф'},
        {Qt::Key_S, u'ы'},
        {Qt::Key_D, u'в'},
        {Qt::Key_F, u'а'},
        {Qt::Key_G, u'п'},
        {Qt::Key_H, u'р'},
        {Qt::Key_J, u'о'},
        {Qt::Key_K, u'л'},
        {Qt::Key_L, u'д'},
        {Qt::Key_Semicolon, u'ж'},
        {Qt::Key_Colon, u'ж'},
        {Qt::Key_Apostrophe, u'э'},
        {Qt::Key_QuoteDbl, u'э'},
        {Qt::Key_Z, u'я'},
        {Qt::Key_X, u'ч'},
        {Qt::Key_C, u'с'},
        {Qt::Key_V, u'м'},
        {Qt::Key_B, u'и'},
        {Qt::Key_N, u'т'},
        {Qt::Key_M, u'ь'},
        {Qt::Key_Comma, u'б'},
        {Qt::Key_Less, u'б'},
        {Qt::Key_Period, u'ю'},
        {Qt::Key_Greater, u'ю'},
        {Qt::Key_QuoteLeft, u'ё'},
        {Qt::Key_AsciiTilde, u'ё'},
    };
    for (const TPlace &p : places)
        if (p.Key == AKey)
            return QChar(p.Letter);
    return {};
}

TMenuLayoutKeys::TMenuLayoutKeys(QMenuBar *ABar) : QObject(ABar), FBar(ABar)
{
    qApp->installEventFilter(this);
}

bool TMenuLayoutKeys::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() != QEvent::KeyPress || !AWatched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(AEvent);
    const QChar russian = RussianLetterOnKey(key->key());
    if (russian.isNull())
        return false;
    const QChar latin = LatinOnKey(key->key());
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    auto *widget = static_cast<QWidget *>(AWatched);

    // An open menu, or the bar in menu mode, reads the letter from the key's text: hand it the
    // letter the Russian layout types (under that letter's own key code, which no layout maps).
    if (qobject_cast<QMenu *>(widget) != nullptr || widget == FBar) {
        if ((mods & ~(Qt::AltModifier | Qt::ShiftModifier)) != 0)
            return false;
        const QList<QAction *> items = widget->actions();
        if (HasMnemonic(items, latin) || !HasMnemonic(items, russian))
            return false;
        QKeyEvent typed(QEvent::KeyPress, russian.toUpper().unicode(), key->modifiers(), QString(russian),
                        key->isAutoRepeat(), ushort(key->count()));
        QCoreApplication::sendEvent(widget, &typed);
        return true;
    }

    // Alt with the key anywhere in the bar's window: a Latin letter of the bar would have been
    // taken as its key before the press arrives here.
    if (mods != Qt::AltModifier || widget->window() != FBar->window() || !FBar->isVisible())
        return false;
    for (QAction *a : FBar->actions())
        if (a->isVisible() && a->isEnabled() && a->menu() != nullptr && MnemonicOf(a->text()) == russian) {
            FBar->setActiveAction(a);
            return true;
        }
    return false;
}
