// The user's manual names menus, windows, pages, fields and buttons as the program shows them: every
// name it quotes is found in the program. A menu path ("«Файл → Новый»") is followed through the main
// window's menu bar, with the key it names after it; a window ("окно «…»") is a title the program
// gives a window; a page ("вкладка «…»") is a caption of a page; any other name is a text of the
// program or of the reference tables it ships. "…" in a quote stands for what the program fills in
// (a number, a scenario's name).
#include "ShellFixture.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>

namespace {

const QChar ManualEllipsis(u'…');

QString ReadWholeText(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// One name the manual quotes and what it is said to be.
struct TQuoted {
    enum TKind { Menu, Window, Page, Text };
    TKind Kind = Text;
    QString Name;
    QString Key; // for a menu path: the key written in brackets after it ("Ctrl+Z"), else empty
};

std::vector<TQuoted> QuotedNames(const QString &AManual)
{
    // A quote may run over a line break of the text.
    QString text = AManual;
    text.replace(QRegularExpression(QStringLiteral("\\s*\\n\\s*")), QStringLiteral(" "));
    std::vector<TQuoted> names;
    static const QRegularExpression quote(QStringLiteral("«([^»]+)»|\"([^\"]+)\""));
    static const QRegularExpression windowWord(QStringLiteral("(окно|окне|окна|окном)\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pageWord(QStringLiteral("(вкладка|вкладке|вкладку|вкладки)\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression keyAfter(
        QStringLiteral("^\\s*\\(((?:Ctrl\\+|Shift\\+|Alt\\+)*(?:F\\d+|[A-Z]|Esc|Del))\\)"));
    for (auto it = quote.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        TQuoted q;
        q.Name = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).trimmed();
        const QString before = text.left(m.capturedStart());
        if (q.Name.contains(QStringLiteral(" → "))) {
            q.Kind = TQuoted::Menu;
            const QRegularExpressionMatch key = keyAfter.match(text.mid(m.capturedEnd()));
            if (key.hasMatch())
                q.Key = key.captured(1);
        } else if (windowWord.match(before).hasMatch()) {
            q.Kind = TQuoted::Window;
        } else if (pageWord.match(before).hasMatch()) {
            q.Kind = TQuoted::Page;
        }
        names.push_back(q);
    }
    return names;
}

// A text as the user sees it: accelerator marks and "%1" places written as "…", trimmed.
QString AsShown(QString AText)
{
    AText.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    AText.remove(QLatin1Char('&'));
    AText.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    AText.replace(QRegularExpression(QStringLiteral("%[1-9]")), QString(ManualEllipsis));
    return AText.trimmed();
}

// The string literals of a piece of C++ text, neighbours written one after another joined.
QStringList CodeLiterals(const QString &ACode)
{
    QString code = ACode;
    code.replace(QStringLiteral("'\"'"), QStringLiteral("' '"));
    code.replace(QStringLiteral("'\\\"'"), QStringLiteral("' '"));
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    QStringList found;
    qsizetype lastEnd = -1;
    for (auto it = literal.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(1);
        value.replace(QStringLiteral("\\\""), QStringLiteral("\""))
            .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        if (lastEnd >= 0 && !found.isEmpty() &&
            code.mid(lastEnd, m.capturedStart() - lastEnd).trimmed().isEmpty())
            found.last() += value;
        else
            found << value;
        lastEnd = m.capturedEnd();
    }
    return found;
}

// The text between the bracket opened at AOpen and the one closing it.
QString BracketedText(const QString &ACode, qsizetype AOpen)
{
    int depth = 0;
    for (qsizetype i = AOpen; i < ACode.size(); ++i) {
        if (ACode[i] == QLatin1Char('('))
            ++depth;
        else if (ACode[i] == QLatin1Char(')') && --depth == 0)
            return ACode.mid(AOpen + 1, i - AOpen - 1);
    }
    return {};
}

// What the program can show, read from its sources and reference tables.
struct TProgramTexts {
    QSet<QString> Texts;   // every literal
    QSet<QString> Titles;  // what windows are titled with
    QSet<QString> Pages;   // page captions
    QStringList Resources; // the reference tables' texts

    TProgramTexts()
    {
        const QString root = QStringLiteral(QV_SOURCE_DIR);
        for (QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                             QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString code = ReadWholeText(it.next());
            for (const QString &l : CodeLiterals(code))
                Texts.insert(AsShown(l));
            ReadCalls(code, QStringLiteral("setWindowTitle("), Titles, true);
            for (const char *dialog :
                 {"THtmlMessageDlg ", "TMemoMessageDlg ", "TGridMessageDlg ", "ShowHtmlMessage("})
                ReadCalls(code, QLatin1String(dialog), Titles, false);
            ReadCalls(code, QStringLiteral("addTab("), Pages, false);
            ReadCalls(code, QStringLiteral("insertTab("), Pages, false);
            ReadCalls(code, QStringLiteral("setTabText("), Pages, false);
        }
        for (QDirIterator it(root + QStringLiteral("/resources"),
                             {QStringLiteral("*.csv"), QStringLiteral("*.xml"), QStringLiteral("*.ini")},
                             QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            Resources << ReadWholeText(it.next());
    }

    // The literals of every call of ACall; a title given by a variable is read from where the
    // variable is made up to the call.
    static void ReadCalls(const QString &ACode, const QString &ACall, QSet<QString> &AInto, bool AVariables)
    {
        for (qsizetype at = ACode.indexOf(ACall); at >= 0; at = ACode.indexOf(ACall, at + 1)) {
            const qsizetype open = ACode.indexOf(QLatin1Char('('), at);
            if (open < 0)
                break;
            const QString args = BracketedText(ACode, open);
            for (const QString &l : CodeLiterals(args))
                AInto.insert(AsShown(l));
            static const QRegularExpression name(QStringLiteral("^\\s*(\\w+)\\s*$"));
            const QRegularExpressionMatch variable = name.match(args);
            if (!AVariables || !variable.hasMatch())
                continue;
            const qsizetype made =
                ACode.lastIndexOf(QRegularExpression(QStringLiteral("QString\\s+") + variable.captured(1) +
                                                     QStringLiteral("\\s*=")),
                                  at);
            if (made >= 0)
                for (const QString &l : CodeLiterals(ACode.mid(made, at - made)))
                    AInto.insert(AsShown(l));
        }
    }

    // AName found among ASet: as it is, or with what the program fills in at an end written "…".
    static bool Finds(const QSet<QString> &ASet, const QString &AName)
    {
        if (ASet.contains(AName))
            return true;
        QString inner = AName;
        const bool head = inner.startsWith(ManualEllipsis), tail = inner.endsWith(ManualEllipsis);
        if (head)
            inner.remove(0, 1);
        if (tail)
            inner.chop(1);
        return (head || tail) && !inner.trimmed().isEmpty() && ASet.contains(inner.trimmed());
    }

    bool InResources(const QString &AName) const
    {
        const QRegularExpression cell(QStringLiteral("(^|[;,\\t\"])") + QRegularExpression::escape(AName) +
                                          QStringLiteral("($|[;,\\t\"\\r\\n])"),
                                      QRegularExpression::MultilineOption);
        for (const QString &r : Resources)
            if (cell.match(r).hasMatch())
                return true;
        return false;
    }
};

// A menu path followed through the bar's menus as shown now; the item reached, else null.
QAction *FollowMenuPath(QMenuBar &ABar, const QStringList &APath)
{
    QList<QAction *> level = ABar.actions();
    QAction *found = nullptr;
    for (const QString &part : APath) {
        found = nullptr;
        for (QAction *a : level)
            if (a->isVisible() && !a->isSeparator() &&
                AsShown(a->text().section(QLatin1Char('\t'), 0, 0)) == part)
                found = a;
        if (found == nullptr)
            return nullptr;
        level = found->menu() ? found->menu()->actions() : QList<QAction *>{};
    }
    return found;
}

} // namespace

class TManualNames : public TShellTest {};

TEST_F(TManualNames, EveryNameTheManualQuotesIsOneTheProgramShows)
{
    const QString manual =
        ReadWholeText(QStringLiteral(QV_SOURCE_DIR) + QStringLiteral("/resources/manual/manual.md"));
    ASSERT_FALSE(manual.isEmpty());
    const std::vector<TQuoted> names = QuotedNames(manual);
    ASSERT_GT(names.size(), 40u);
    const TProgramTexts program;
    ASSERT_TRUE(program.Titles.contains(QStringLiteral("Свойства помещения")));
    ASSERT_TRUE(program.Pages.contains(QStringLiteral("Исходные данные")));

    Start();
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    int menus = 0;
    for (const TQuoted &q : names) {
        SCOPED_TRACE(q.Name.toStdString());
        switch (q.Kind) {
        case TQuoted::Menu: {
            // The menu bar of the view that shows the item.
            QAction *item = nullptr;
            for (const char *view : {"act_ViewAll", "act_ViewOvindra", "act_ViewHollant"}) {
                Act(view)->trigger();
                if ((item = FollowMenuPath(*Window().menuBar(), q.Name.split(QStringLiteral(" → ")))))
                    break;
            }
            EXPECT_NE(item, nullptr) << "no such menu item";
            if (item != nullptr && !q.Key.isEmpty()) {
                EXPECT_EQ(item->text().section(QLatin1Char('\t'), 1),
                          QKeySequence(q.Key).toString(QKeySequence::NativeText))
                    << "the key the manual gives";
            }
            ++menus;
            break;
        }
        case TQuoted::Window:
            EXPECT_TRUE(TProgramTexts::Finds(program.Titles, q.Name)) << "no window has this title";
            break;
        case TQuoted::Page:
            EXPECT_TRUE(TProgramTexts::Finds(program.Pages, q.Name)) << "no page has this caption";
            break;
        case TQuoted::Text:
            if (!cyrillic.match(q.Name).hasMatch())
                break; // a typed value or a file name: "3,5", ".fmt"
            EXPECT_TRUE(TProgramTexts::Finds(program.Texts, q.Name) || program.InResources(q.Name))
                << "the program shows no such text";
            break;
        }
    }
    EXPECT_GT(menus, 15);
}
