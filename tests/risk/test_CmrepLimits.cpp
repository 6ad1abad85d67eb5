// What an assessment file may become besides its size: nesting, nodes and the size of each value.
// A name or a number as long as a book is refused before the file is parsed, rich text and the
// documents the assessment keeps as text may be as long as the file; the open assessment stays as
// it was.
#include "GeneralProjectFixture.h"

#include "common/TestHelpers.h"
#include "risk/uGReportSerializer.h"

#include <QDir>

using TCmrepLimitsTest = TAssessTest;

TEST_F(TCmrepLimitsTest, EachValueNodesAndNestingAreHeldToTheirLimits)
{
    AddModels(1);
    Gp().SyncData(true);
    Gp().ObjectName = QStringLiteral("Склад");
    const QByteArray mb2(2 * 1024 * 1024, 'x');
    const struct {
        const char *Name;
        QByteArray Text;
        QString Reason;
    } cases[] = {
        {"a name", "<Root><ObjectName>" + mb2 + "</ObjectName></Root>",
         QStringLiteral("значение «ObjectName» размером 2 МБ больше допустимых 1 МБ.")},
        {"a name as an attribute", "<Root ObjectName=\"" + mb2 + "\"/>",
         QStringLiteral("значение «ObjectName» размером 2 МБ больше допустимых 1 МБ.")},
        {"nesting", "<Root>" + QByteArray("<a>").repeated(32) + QByteArray("</a>").repeated(32) + "</Root>",
         QStringLiteral("вложенность элементов XML глубже допустимых 32 уровней.")},
        {"nodes", "<Root>" + QByteArray("<a/>").repeated(4'000'000) + "</Root>",
         QStringLiteral("в документе больше 4000000 узлов XML.")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LoadAssessmentText(c.Text), c.Reason) << c.Name;
        EXPECT_EQ(Gp().ObjectName, QStringLiteral("Склад")) << c.Name << ": the assessment changed";
    }
    // Rich text may be long: its pictures are in it.
    const QString rtf = QStringLiteral("{\\rtf1 ") + QString::fromLatin1(mb2) + QStringLiteral("}");
    EXPECT_EQ(LoadAssessmentText("<Root><ObjectName>Цех</ObjectName><ObjectDescriptionRtf>" + rtf.toLatin1() +
                                 "</ObjectDescriptionRtf><FireHazardRtf_0>" + rtf.toLatin1() +
                                 "</FireHazardRtf_0></Root>"),
              QString());
    EXPECT_EQ(Gp().ObjectName, QStringLiteral("Цех"));
    EXPECT_EQ(Gp().ObjectDescriptionRtf, rtf);
    EXPECT_EQ(Gp().FireHazardRtfList, QStringList{rtf});
}

// The save writes what the reader reads: a value at its bound is written and reads back, one byte
// past it is refused before the write, naming the bound, and the old file stays byte for byte.
TEST_F(TCmrepLimitsTest, AValueIsSavedUpToItsReadersBoundAndNeverPast)
{
    AddModels(1);
    Gp().SyncData(true);
    const QString file = Dir.filePath(QStringLiteral("Report/Report.cmrep"));
    const int bound = 1024 * 1024;
    // A letter of two bytes in the file: the bound counts bytes, not letters.
    Gp().ObjectName = QString(bound / 2, QChar(u'Ц'));
    Gp().SaveToFile(file);
    const QByteArray saved = ReadTestFile(file);
    Gp().ObjectName.clear();
    Gp().LoadFromFile(file);
    EXPECT_EQ(Gp().ObjectName.size(), bound / 2);

    Gp().ObjectName += QLatin1Char('x');
    try {
        Gp().SaveToFile(file);
        ADD_FAILURE() << "saved past the reader's bound";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Файл \"%1\" не записан: программа не прочла бы его, значение "
                                 "«ObjectName» размером 2 МБ больше допустимых 1 МБ. Прежний файл "
                                 "оставлен как был.")
                      .arg(QDir::toNativeSeparators(file)));
    }
    EXPECT_TRUE(ReadTestFile(file) == saved);
}
