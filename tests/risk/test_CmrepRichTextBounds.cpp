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
