#pragma once
// The Alt+letter keys of the main menu: every title and item shows an underlined letter of its
// own caption copy (the commands' captions, tool tips and hints stay plain), and the letters work
// whichever keyboard layout is active. GUI thread only.
#include <QChar>
#include <QObject>
#include <QSet>
#include <QString>

class QMenuBar;

// ACaption with "&" before the letter it is reached by: the first letter of a word that no
// earlier caption of the menu took (AUsed, lower case), else any such letter, else the first
// letter. A caption that already carries a "&" is left as it is. The letter joins AUsed.
QString WithMnemonic(const QString &ACaption, QSet<QChar> &AUsed);

// The Russian letter (lower case) that the standard Russian layout puts on the key whose Latin
// layout gives AKey (Qt::Key_F gives 'а'); a null char for keys without one.
QChar RussianLetterOnKey(int AKey);

// Lets the menu letters work while a Latin layout is active: Alt with the key of a Russian letter
// opens the menu of ABar whose letter it is, and in an open menu (or the bar in menu mode) the key
// of a Russian letter picks the item with that letter, where no item has the Latin one. Installed
// on the application; it lives as long as ABar.
class TMenuLayoutKeys : public QObject {
    Q_OBJECT
public:
    explicit TMenuLayoutKeys(QMenuBar *ABar);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QMenuBar *FBar;
};
