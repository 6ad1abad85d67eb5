// A rich text of the assessment file, and all of them together, are held to one bound wherever
// they stand (an element or an attribute, the project's own or a scenario's, a numbered
// fire-hazard text): a longer one is refused once the file is parsed, before a string is made of
// it, and the open assessment stays as it was; a save that would write more is refused, the old
// file kept.
#include "GeneralProjectFixture.h"

#include "risk/uGReportSerializer.h"

#include <QDir>

using TCmrepRichTextTest = TAssessTest;

TEST_F(TCmrepRichTextTest, ARichTextLongerThanTheEditorOpensIsRefused)
{
    AddModels(1);
    Gp().SyncData(true);
    Gp().ObjectName = QStringLiteral("Склад");
    const qint64 limit = TGReportSerializer::MaxRichTextBytes;
    const QByteArray over(limit + 1, 'x');
    // The file is made for one case at a time: each is the size of the limit.
    const struct {
        const char *Name;
        QByteArray Before, After;
    } cases[] = {
        {"the description", "<Root><ObjectDescriptionRtf>", "</ObjectDescriptionRtf></Root>"},
        {"as an attribute", "<Root TasksRtf=\"", "\"/>"},
        {"a scenario's", "<Root><ScenarioList><Scenario><ScenarioEvacDescriptionRtf>",
         "</ScenarioEvacDescriptionRtf></Scenario></ScenarioList></Root>"},
    };
    const QString reasons[] = {
        QStringLiteral("значение «ObjectDescriptionRtf» размером 65 МБ больше допустимых 64 МБ."),
        QStringLiteral("значение «TasksRtf» размером 65 МБ больше допустимых 64 МБ."),
        QStringLiteral("значение «ScenarioEvacDescriptionRtf» размером 65 МБ больше допустимых 64 МБ."),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(LoadAssessmentText(cases[i].Before + over + cases[i].After), reasons[i]) << cases[i].Name;
        EXPECT_EQ(Gp().ObjectName, QStringLiteral("Склад")) << cases[i].Name << ": the assessment changed";
    }
    // The pieces of one text count together; a numbered hazard text in any letter case.
    EXPECT_EQ(LoadAssessmentText("<Root><fireHAZARDrtf_3>" + over.left(limit / 2) + "<![CDATA[" +
                                 over.mid(limit / 2) + "]]></fireHAZARDrtf_3></Root>"),
              QStringLiteral("значение «fireHAZARDrtf_3» размером 65 МБ больше допустимых 64 МБ."));

    // At the limit the text reads whole.
    EXPECT_EQ(LoadAssessmentText("<Root><ObjectName>Цех</ObjectName><ObjectDescriptionRtf>" +
                                 over.left(limit) + "</ObjectDescriptionRtf></Root>"),
              QString());
    EXPECT_EQ(Gp().ObjectName, QStringLiteral("Цех"));
    EXPECT_EQ(Gp().ObjectDescriptionRtf.size(), limit);
}

TEST_F(TCmrepRichTextTest, RichTextsTogetherOverTheBoundAreRefusedOnReadingAndNotWritten)
{
    AddModels(1);
    Gp().SyncData(true);
    Gp().ObjectName = QStringLiteral("Склад");
    const qint64 limit = TGReportSerializer::MaxRichTextBytes;
    // Two texts of 40 MB: each within the bound, together past it (two of 127 MB took 870 MB).
    const QByteArray part(40 * 1024 * 1024, 'x');
    EXPECT_EQ(LoadAssessmentText("<Root><ObjectDescriptionRtf>" + part +
                                 "</ObjectDescriptionRtf><FireDangerRtf>" + part + "</FireDangerRtf></Root>"),
              QStringLiteral("тексты разделов вместе больше допустимых 64 МБ."));
    EXPECT_EQ(Gp().ObjectName, QStringLiteral("Склад"));
    // Together exactly at the bound they read.
    EXPECT_EQ(LoadAssessmentText("<Root><ObjectName>Цех</ObjectName><ObjectDescriptionRtf>" +
                                 part.left(limit / 2) + "</ObjectDescriptionRtf><FireDangerRtf>" +
                                 part.left(limit / 2) + "</FireDangerRtf></Root>"),
              QString());
    EXPECT_EQ(Gp().ObjectName, QStringLiteral("Цех"));

    // What the reader refuses is not written: the old file stays as it was.
    const QString file = Dir.filePath(QStringLiteral("Report/Report.cmrep"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    Gp().FireDangerRtf = QString::fromLatin1(part.left(limit / 2 + 1));
    try {
        Gp().SaveToFile(file);
        ADD_FAILURE() << "saved past the bound";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Файл \"%1\" не сохранён: тексты разделов вместе больше допустимых "
                                 "64 МБ. Сократите тексты разделов или уменьшите рисунки в них.")
                      .arg(QDir::toNativeSeparators(file)));
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == before);
}

// What the editors are given as the room of a text is what the save counts: every rich text of the
// project and of its scenarios, as UTF-8. A project whose texts take the bound saves and reads
// back; one byte more is refused by the save, so an editor holding the texts to the room it was
// given never makes an assessment that no save writes.
TEST_F(TCmrepRichTextTest, TheRoomGivenToAnEditorIsWhatTheSaveCounts)
{
    AddModels(2);
    Gp().SyncData(true);
    ASSERT_EQ(Gp().ScenarioList().Count(), 2);
    const QString cyrillic = QStringLiteral("Ж"); // two bytes in the file
    struct TText {
        QString *Field;
        int Size; // in characters of "x"
    };
    Gp().FireHazardRtfList = {QString(), QString()};
    const TText texts[] = {
        {&Gp().ObjectDescriptionRtf, 11},
        {&Gp().FireDangerRtf, 13},
        {&Gp().FireSafetiSystemsRtf, 17},
        {&Gp().DocRetreatRtf, 19},
        {&Gp().ComplexEventsRtf, 23},
        {&Gp().PersonsInfoRtf, 29},
        {&Gp().TargetRtf, 31},
        {&Gp().TasksRtf, 37},
        {&Gp().FireHazardRtfList[0], 41},
        {&Gp().FireHazardRtfList[1], 43},
        {&Scen(0)->ScenarioEvacDescriptionRtf, 47},
        {&Scen(1)->ScenarioEvacDescriptionRtf, 53},
    };
    qint64 expected = 0;
    for (const TText &t : texts) {
        *t.Field = QString(t.Size, QLatin1Char('x')) + cyrillic;
        expected += t.Size + 2;
    }
    // Values that are not rich texts count nothing.
    Gp().ObjectName = QString(1000, QLatin1Char('y'));
    Scen(0)->ScenarioEvacDescription = QString(1000, QLatin1Char('y'));
    EXPECT_EQ(TGReportSerializer::RichTextBytes(Gp()), expected);
    EXPECT_EQ(TGReportSerializer::RichTextBytesBesides(Gp(), Gp().FireHazardRtfList), expected - 41 - 43 - 4);
    EXPECT_EQ(TGReportSerializer::RichTextBytesBesides(Gp(), {Scen(1)->ScenarioEvacDescriptionRtf}),
              expected - 53 - 2);

    // Filled up to the bound with one text, the assessment saves and reads back whole.
    const qint64 limit = TGReportSerializer::MaxRichTextBytes;
    Gp().ObjectDescriptionRtf.clear();
    const qint64 room = TGReportSerializer::RichTextBytesBesides(Gp(), {});
    Gp().ObjectDescriptionRtf = QString(limit - room, QLatin1Char('x'));
    ASSERT_EQ(TGReportSerializer::RichTextBytes(Gp()), limit);
    const QString file = Dir.filePath(QStringLiteral("Report/Report.cmrep"));
    Gp().SaveToFile(file);
    Gp().ObjectDescriptionRtf.clear();
    Gp().LoadFromFile(file);
    Gp().SyncData(true);
    ASSERT_EQ(Gp().ScenarioList().Count(), 2);
    EXPECT_EQ(Gp().ObjectDescriptionRtf.size(), limit - room);
    EXPECT_EQ(Scen(1)->ScenarioEvacDescriptionRtf, QString(53, QLatin1Char('x')) + cyrillic);
    // One byte more is what the save refuses.
    Scen(1)->ScenarioEvacDescriptionRtf += QLatin1Char('x');
    EXPECT_EQ(TGReportSerializer::RichTextBytes(Gp()), limit + 1);
    EXPECT_THROW(Gp().SaveToFile(file), EQvError);
}
