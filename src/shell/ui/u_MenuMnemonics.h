#pragma once
// The Alt+letter keys of the main menu: every title and item shows an underlined letter of its
// own caption copy (the commands' captions, tool tips and hints stay plain), and the letters work
// whichever keyboard layout is active. GUI thread only.
#include <QChar>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QMenuBar;

// ACaption with "&" before the letter it is reached by: the first letter of a word that no
// earlier caption of the menu took (AUsed, lower case), else any such letter, else the first
// letter. A caption that already carries a "&" is left as it is. The letter joins AUsed.
QString WithMnemonic(const QString &ACaption, QSet<QChar> &AUsed);

// The Russian letter (lower case) that the standard Russian layout puts on the key whose Latin
// layout gives AKey (Qt::Key_F gives 'а'); a null char for keys without one.
QChar RussianLetterOnKey(int AKey);

// The letters (lower case) a key types under the Latin and the Russian layout, for the key that
// types ALetter under either: 'a' and 'ф' for 'a' or 'ф'. Just ALetter for a letter on no key of
// either layout.
QSet<QChar> LettersOnSameKey(QChar ALetter);

// The letters on the keys that AShortcuts take with Alt alone (Alt+A takes 'a' and 'ф'): a menu
// letter there would either run the command or open the menu depending on the layout, or neither.
QSet<QChar> LettersTakenByAltKeys(const QList<QKeySequence> &AShortcuts);

// The captions with "&" before the letter each is reached by, chosen for all of them together:
// every caption gets a letter on a key of its own that ATaken does not hold, where the letters
// allow it; earlier captions choose first, preferring the first letter of a word, then letters
// nearer the start. A caption with no such letter stays plain.
QStringList WithMnemonics(const QStringList &ACaptions, const QSet<QChar> &ATaken);

// Lets the menu letters work while a Latin layout is active: Alt with the key of a Russian letter
// opens the menu of ABar whose letter it is (or runs the command on the bar itself), and in an
// open menu (or the bar in menu mode) the key of a Russian letter picks the item with that letter,
// where no item has the Latin one. Installed on the application; it lives as long as ABar.
class TMenuLayoutKeys : public QObject {
    Q_OBJECT
public:
    explicit TMenuLayoutKeys(QMenuBar *ABar);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QMenuBar *FBar;
};
