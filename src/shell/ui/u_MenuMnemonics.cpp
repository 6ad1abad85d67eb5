#include "shell/ui/u_MenuMnemonics.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <map>
#include <vector>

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

// The keys that carry a Russian letter, in the Latin layout's names.
constexpr int LetterKeys[] = {
    Qt::Key_A,         Qt::Key_B,          Qt::Key_C,           Qt::Key_D,
    Qt::Key_E,         Qt::Key_F,          Qt::Key_G,           Qt::Key_H,
    Qt::Key_I,         Qt::Key_J,          Qt::Key_K,           Qt::Key_L,
    Qt::Key_M,         Qt::Key_N,          Qt::Key_O,           Qt::Key_P,
    Qt::Key_Q,         Qt::Key_R,          Qt::Key_S,           Qt::Key_T,
    Qt::Key_U,         Qt::Key_V,          Qt::Key_W,           Qt::Key_X,
    Qt::Key_Y,         Qt::Key_Z,          Qt::Key_BracketLeft, Qt::Key_BracketRight,
    Qt::Key_Semicolon, Qt::Key_Apostrophe, Qt::Key_Comma,       Qt::Key_Period,
    Qt::Key_QuoteLeft,
};

// One letter standing for its key: the Latin layout's character where the key has one.
QChar KeyOf(QChar ALetter)
{
    const QChar lower = ALetter.toLower();
    for (const int key : LetterKeys)
        if (LatinOnKey(key) == lower || RussianLetterOnKey(key) == lower)
            return LatinOnKey(key);
    return lower;
}

// The letters of ACaption it may be reached by, best first: the first letters of words, then the
// others, each key once.
QList<qsizetype> LetterPlaces(const QString &ACaption)
{
    const qsizetype tab = ACaption.indexOf(QLatin1Char('\t'));
    const qsizetype shown = tab < 0 ? ACaption.size() : tab;
    QList<qsizetype> places;
    QSet<QChar> keys;
    for (const bool wordStarts : {true, false})
        for (qsizetype i = 0; i < shown; ++i) {
            const bool start = i == 0 || !ACaption[i - 1].isLetterOrNumber();
            if (!ACaption[i].isLetterOrNumber() || start != wordStarts || keys.contains(KeyOf(ACaption[i])))
                continue;
            keys.insert(KeyOf(ACaption[i]));
            places << i;
        }
    return places;
}

// How many of the captions AFrom.. can still get keys of their own besides AUsed (augmenting
// paths; the bar holds a dozen captions).
int MatchableCount(const std::vector<QList<QChar>> &AKeys, size_t AFrom, const QSet<QChar> &AUsed)
{
    std::map<QChar, size_t> owner;
    std::function<bool(size_t, QSet<QChar> &)> place = [&](size_t AItem, QSet<QChar> &ASeen) {
        for (const QChar key : AKeys[AItem]) {
            if (AUsed.contains(key) || ASeen.contains(key))
                continue;
            ASeen.insert(key);
            const auto it = owner.find(key);
            if (it == owner.end() || place(it->second, ASeen)) {
                owner[key] = AItem;
                return true;
            }
        }
        return false;
    };
    int count = 0;
    for (size_t i = AFrom; i < AKeys.size(); ++i) {
        QSet<QChar> seen;
        if (place(i, seen))
            ++count;
    }
    return count;
}

} // namespace

QSet<QChar> LettersOnSameKey(QChar ALetter)
{
    const QChar lower = ALetter.toLower();
    for (const int key : LetterKeys)
        if (LatinOnKey(key) == lower || RussianLetterOnKey(key) == lower)
            return {LatinOnKey(key), RussianLetterOnKey(key)};
    return {lower};
}

QSet<QChar> LettersTakenByAltKeys(const QList<QKeySequence> &AShortcuts)
{
    QSet<QChar> taken;
    for (const QKeySequence &sequence : AShortcuts) {
        if (sequence.count() != 1)
            continue;
        const QKeyCombination combination = sequence[0];
        if ((combination.keyboardModifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
            continue;
        const int key = int(combination.key());
        QChar letter = LatinOnKey(key);
        // A key named by the letter another layout types on it (Alt+Ф).
        if (letter.isNull() && key > 0x7f && key <= 0xffff && QChar(char16_t(key)).isLetter())
            letter = QChar(char16_t(key));
        if (!letter.isNull())
            taken.unite(LettersOnSameKey(letter));
    }
    return taken;
}

QStringList WithMnemonics(const QStringList &ACaptions, const QSet<QChar> &ATaken)
{
    QSet<QChar> used; // keys
    for (const QChar letter : ATaken)
        used.insert(KeyOf(letter));
    // Captions that carry their letter keep it; the others choose among the keys left.
    std::vector<qsizetype> open;
    for (qsizetype i = 0; i < ACaptions.size(); ++i) {
        const QChar own = MnemonicOf(ACaptions[i]);
        if (!own.isNull())
            used.insert(KeyOf(own));
        else if (!ACaptions[i].contains(QLatin1Char('&')))
            open.push_back(i);
    }
    std::vector<QList<qsizetype>> places;
    std::vector<QList<QChar>> keys;
    for (const qsizetype i : open) {
        places.push_back(LetterPlaces(ACaptions[i]));
        QList<QChar> k;
        for (const qsizetype at : places.back())
            k << KeyOf(ACaptions[i][at]);
        keys.push_back(k);
    }
    QStringList result = ACaptions;
    // In order: each caption takes its best key that leaves the captions after it as many keys as
    // they could have had.
    for (size_t n = 0; n < open.size(); ++n) {
        const int best = MatchableCount(keys, n, used);
        for (qsizetype c = 0; c < keys[n].size(); ++c) {
            if (used.contains(keys[n][c]))
                continue;
            QSet<QChar> with = used;
            with.insert(keys[n][c]);
            if (1 + MatchableCount(keys, n + 1, with) < best)
                continue;
            used = with;
            const QString &caption = ACaptions[open[n]];
            result[open[n]] = caption.left(places[n][c]) + QLatin1Char('&') + caption.mid(places[n][c]);
            break;
        }
    }
    return result;
}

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
    for (QAction *a : FBar->actions()) {
        if (!a->isVisible() || !a->isEnabled() || MnemonicOf(a->text()) != russian)
            continue;
        // As the bar does with its own letters: a menu opens, a command on the bar runs.
        if (a->menu() != nullptr)
            FBar->setActiveAction(a);
        else
            a->trigger();
        return true;
    }
    return false;
}
