// The letters of the menu bar: none lies on a key that a command takes with Alt (Alt+A, Alt+G,
// Alt+Z switch the view), whichever layout is on; each title keeps its letter in every view; and
// the letters are shared out so that every title gets one of its own.
#include "ShellFixture.h"

#include "shell/ui/u_MenuMnemonics.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <map>

namespace {

// The letter a title shows underlined, lower case; null when none.
QChar BarLetter(const QString &ATitle)
{
    const qsizetype at = ATitle.indexOf(QLatin1Char('&'));
    return at < 0 || at + 1 >= ATitle.size() ? QChar() : ATitle[at + 1].toLower();
}

// The key (its Latin-layout code) that types ALetter under the Latin or the Russian layout.
int KeyTyping(QChar ALetter)
{
    for (int key = Qt::Key_Space; key <= Qt::Key_AsciiTilde; ++key)
        if (RussianLetterOnKey(key) == ALetter ||
            (key >= Qt::Key_A && key <= Qt::Key_Z && QChar(char16_t(key)).toLower() == ALetter))
            return key;
    return 0;
}

} // namespace

class TMenuLetters : public TShellTest {};

TEST_F(TMenuLetters, NoTitleLetterLiesOnAKeyACommandTakesWithAltAndEachKeepsItsLetter)
{
    Start();
    // Every key the window's commands take with Alt alone, by its Latin code.
    std::map<int, QString> altKeys;
    for (QAction *a : Window().actions())
        for (const QKeySequence &k : a->shortcuts())
            if (k.count() == 1 && k[0].keyboardModifiers() == Qt::AltModifier)
                altKeys[int(k[0].key())] = a->text();
    ASSERT_TRUE(altKeys.count(Qt::Key_A) && altKeys.count(Qt::Key_G) && altKeys.count(Qt::Key_Z))
        << "the view commands keep their keys";

    std::map<QString, QChar> letterOf;
    for (const char *view : {"act_ViewAll", "act_ViewOvindra", "act_ViewHollant"}) {
        SCOPED_TRACE(view);
        Act(view)->trigger();
        std::map<int, QString> keyOf;
        for (QAction *a : Window().menuBar()->actions()) {
            if (!a->isVisible())
                continue;
            const QString plain = QString(a->text()).remove(QLatin1Char('&'));
            const QChar letter = BarLetter(a->text());
            ASSERT_FALSE(letter.isNull()) << plain.toStdString();
            const int key = KeyTyping(letter);
            ASSERT_NE(key, 0) << plain.toStdString();
            EXPECT_FALSE(altKeys.count(key))
                << "«" << plain.toStdString() << "» and «" << altKeys[key].toStdString() << "» share a key";
            EXPECT_FALSE(keyOf.count(key))
                << "«" << plain.toStdString() << "» and «" << keyOf[key].toStdString() << "» share a key";
            keyOf[key] = plain;
            if (letterOf.count(plain)) {
                EXPECT_EQ(letterOf[plain], letter) << plain.toStdString() << " changed its letter";
            }
            letterOf[plain] = letter;
        }
    }
    // The command on the bar has its letter as the menus have theirs.
    EXPECT_TRUE(letterOf.count(QStringLiteral("Параметры")));
}

TEST(MenuLetterChoice, EveryCaptionGetsAKeyOfItsOwnWhereTheLettersAllow)
{
    const QSet<QChar> viewKeys = LettersTakenByAltKeys(
        {QKeySequence(QStringLiteral("Alt+A")), QKeySequence(QStringLiteral("Alt+G")),
         QKeySequence(QStringLiteral("Ctrl+A")), QKeySequence(QStringLiteral("Alt+F4"))});
    EXPECT_EQ(viewKeys, (QSet<QChar>{u'a', u'ф', u'g', u'п'}));

    const struct {
        const char *Name;
        QStringList Captions;
        QSet<QChar> Taken;
        QStringList Expected;
    } cases[] = {
        {"first letters on taken keys",
         {QStringLiteral("Файл"), QStringLiteral("Правка")},
         viewKeys,
         {QStringLiteral("Ф&айл"), QStringLiteral("П&равка")}},
        // Greedy, "Экспорт" would take the only letter "Справка" has left.
        {"a later caption's only letter is left to it",
         {QStringLiteral("Экспорт"), QStringLiteral("Справка")},
         {u'э', u'с', u'п', u'р', u'а', u'в', u'о'},
         {QStringLiteral("Экспор&т"), QStringLiteral("Справ&ка")}},
        {"a Latin letter on the key of a Russian one taken",
         {QStringLiteral("Вид"), QStringLiteral("Data")},
         {},
         {QStringLiteral("&Вид"), QStringLiteral("D&ata")}},
        {"a caption's own letter is kept and its key taken",
         {QStringLiteral("&Файл"), QStringLiteral("Фото")},
         {},
         {QStringLiteral("&Файл"), QStringLiteral("Ф&ото")}},
        {"no letter left stays plain",
         {QStringLiteral("Ф"), QStringLiteral("Ф")},
         {},
         {QStringLiteral("&Ф"), QStringLiteral("Ф")}},
        {"the key after a tab is no letter", {QStringLiteral("Я\tF1")}, {u'я'}, {QStringLiteral("Я\tF1")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WithMnemonics(c.Captions, c.Taken), c.Expected);
    }
}
