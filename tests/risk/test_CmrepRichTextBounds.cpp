// A rich text of the assessment file is as long as an RTF file the text editor opens at most,
// wherever it stands (an element or an attribute, the project's own or a scenario's, a numbered
// fire-hazard text): a longer one is refused once the file is parsed, before a string is made of
// it, and the open assessment stays as it was.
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
        QStringLiteral("значение «ObjectDescriptionRtf» размером 129 МБ больше допустимых 128 МБ."),
        QStringLiteral("значение «TasksRtf» размером 129 МБ больше допустимых 128 МБ."),
        QStringLiteral("значение «ScenarioEvacDescriptionRtf» размером 129 МБ больше допустимых 128 МБ."),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(LoadAssessmentText(cases[i].Before + over + cases[i].After), reasons[i]) << cases[i].Name;
        EXPECT_EQ(Gp().ObjectName, QStringLiteral("Склад")) << cases[i].Name << ": the assessment changed";
    }
    // The pieces of one text count together; a numbered hazard text in any letter case.
    EXPECT_EQ(LoadAssessmentText("<Root><fireHAZARDrtf_3>" + over.left(limit / 2) + "<![CDATA[" +
                                 over.mid(limit / 2) + "]]></fireHAZARDrtf_3></Root>"),
              QStringLiteral("значение «fireHAZARDrtf_3» размером 129 МБ больше допустимых 128 МБ."));

    // At the limit the text reads whole.
    EXPECT_EQ(LoadAssessmentText("<Root><ObjectName>Цех</ObjectName><ObjectDescriptionRtf>" +
                                 over.left(limit) + "</ObjectDescriptionRtf></Root>"),
              QString());
    EXPECT_EQ(Gp().ObjectName, QStringLiteral("Цех"));
    EXPECT_EQ(Gp().ObjectDescriptionRtf.size(), limit);
}
