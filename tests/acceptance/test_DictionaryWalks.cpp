// The reference dictionaries as a user meets them: an import past what the dictionary's file holds
// is refused in words over the viewer and changes nothing; an import within it shows its entries,
// is kept when the viewer closes and is there again on the next opening; what an import leaves
// out of an entry (a document that is not there) is said as a warning; hours with a fraction are
// taken.
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTableView>
#include <gtest/gtest.h>

using namespace Acceptance;
using namespace WalkSteps;

namespace {

const QString DictTmaxTitle = QStringLiteral("Справочник температур наружного воздуха");
const QString DictFpsTitle = QStringLiteral("Справочник систем противопожарной защиты");
const QString DictImportCaption = QStringLiteral("Загрузить из внешнего файла");

void DictWriteText(const QString &AFileName, const QByteArray &AText)
{
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    QFile file(AFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(AText), AText.size());
}

// The rows of the viewer's grid as the user reads them, cells joined by " | ".
QStringList DictRows(QWidget *AViewer)
{
    return TableTexts(AViewer);
}

// The dictionary ATitle opened from the menu; AInViewer done in it, then «Закрыть».
void DictInViewer(const QString &ATitle, const std::function<void(TForm &)> &AInViewer)
{
    bool seen = false;
    Answer(ATitle, [&](TForm &f) {
        seen = true;
        AInViewer(f);
        EXPECT_TRUE(f.Press(QStringLiteral("Закрыть")));
    });
    ASSERT_TRUE(MenuCommand({QStringLiteral("Справочники"), ATitle}));
    ASSERT_TRUE(WaitFor([&] { return seen; }, 10000)) << "справочник не открылся";
    Settle(100);
}

// «Загрузить из внешнего файла» with AFile chosen; the progress box a long reading shows may come.
void DictImport(TForm &AViewer, const QString &AFile)
{
    Answer(DictImportCaption, FileName(AFile));
    TModalScript::Instance().Allow(DictImportCaption, [](TForm &) {});
    ASSERT_TRUE(AViewer.Press(DictImportCaption));
    Settle(100);
}

} // namespace

class TDictionaryWalk : public TUserWalk {};

TEST_F(TDictionaryWalk, AnImportIsKeptWithinWhatTheFileHoldsAndReadBack)
{
    CurrentWalk() = QStringLiteral("справочники");
    const QString past = DocumentsFile(QStringLiteral("регионы_все.txt"));
    const QString good = DocumentsFile(QStringLiteral("регионы.txt"));
    {
        // 810,000 valid lines: more entries than the dictionary's file holds.
        QByteArray text;
        text.reserve(810'000 * 12);
        for (int i = 0; i < 810'000; ++i)
            text += "R" + QByteArray::number(i) + ";P;" + QByteArray::number(i % 90) + "\n";
        DictWriteText(past, text);
    }
    DictWriteText(good,
                  QStringLiteral("Московская обл.;Клин;35,5\r\nКраснодарский край;Сочи;39\r\n").toUtf8());
    QStringList shown;

    Step(QStringLiteral("загрузка больше, чем вмещает справочник: отказ словами, справочник не изменен"),
         [&] {
             DictInViewer(DictTmaxTitle, [&](TForm &viewer) {
                 const QStringList before = DictRows(viewer.Widget());
                 QString error, title;
                 QWidget *over = nullptr;
                 Answer(QStringLiteral("не загружен"), [&](TForm &box) {
                     title = box.Title();
                     error = box.Text();
                     over = box.Widget()->parentWidget();
                     box.Press(QStringLiteral("OK|ОК|Ок"));
                 });
                 DictImport(viewer, past);
                 ASSERT_TRUE(WaitFor([&] { return !error.isEmpty(); }, 60000)) << "отказ не показан";
                 EXPECT_EQ(title, QStringLiteral("Ошибка"));
                 EXPECT_EQ(over, viewer.Widget());
                 EXPECT_TRUE(error.contains(QStringLiteral("не более чем из 799")) &&
                             error.contains(QStringLiteral("Справочник не изменен")))
                     << error.toStdString();
                 EXPECT_EQ(DictRows(viewer.Widget()), before);
             });
         });

    Step(QStringLiteral("загрузка из файла, закрыть, открыть снова: записи те же"), [&] {
        TModalScript::Instance().TakeBoxTexts(); // the refusal read before
        DictInViewer(DictTmaxTitle, [&](TForm &viewer) {
            DictImport(viewer, good);
            ASSERT_TRUE(WaitFor(
                [&] { return DictRows(viewer.Widget()).join(u'\n').contains(QStringLiteral("Сочи")); },
                30000));
            shown = DictRows(viewer.Widget());
            EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Клин | 35,5")) ||
                        shown.join(u'\n').contains(QStringLiteral("Клин | 35.5")))
                << shown.join(u'\n').toStdString();
        });
        DictInViewer(DictTmaxTitle, [&](TForm &viewer) { EXPECT_EQ(DictRows(viewer.Widget()), shown); });
        const QStringList boxes = TModalScript::Instance().TakeBoxTexts();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    });

    Step(QStringLiteral("системы: наработка с дробью, документа нет рядом с файлом"), [&] {
        const QString systems = DocumentsFile(QStringLiteral("системы.txt"));
        DictWriteText(systems, QStringLiteral("АУПТ;8760,5;;Паспорт.pdf\n").toUtf8());
        DictInViewer(DictFpsTitle, [&](TForm &viewer) {
            QString warning, title;
            Answer(QStringLiteral("не найден"), [&](TForm &box) {
                title = box.Title();
                warning = box.Text();
                box.Press(QStringLiteral("OK|ОК|Ок"));
            });
            DictImport(viewer, systems);
            ASSERT_TRUE(WaitFor([&] { return !warning.isEmpty(); }, 30000)) << "предупреждение не показано";
            EXPECT_EQ(title, QStringLiteral("Предупреждение"));
            EXPECT_TRUE(warning.contains(QStringLiteral("Паспорт.pdf")) &&
                        warning.contains(QStringLiteral("загружен без документа")))
                << warning.toStdString();
            const QString rows = DictRows(viewer.Widget()).join(u'\n');
            EXPECT_TRUE(rows.contains(QStringLiteral("АУПТ | 8760")) && rows.contains(QStringLiteral("5")))
                << rows.toStdString();
        });
        DictInViewer(DictFpsTitle, [&](TForm &viewer) {
            const QString rows = DictRows(viewer.Widget()).join(u'\n');
            EXPECT_TRUE(rows.contains(QStringLiteral("АУПТ"))) << rows.toStdString();
        });
    });
}
