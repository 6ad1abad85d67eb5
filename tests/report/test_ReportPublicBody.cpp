// The whole public-building body on a template of the object sections: what it fills, the order
// of its progress, and a stop between its steps.
#include "ReportEndToEndFixture.h"

namespace {

QByteArray RpbTemplate()
{
    return GrbDocx::Paras({
        QStringLiteral("Заключение {Var_ConclusionNumber}"),
        QStringLiteral("{Var_ObjectName} / {Var_ObjectNameRod}"),
        QStringLiteral("СОУЭ {Var_SOUE}, степень {Var_DegreeResistance}"),
        QStringLiteral("Режим: {Var_WorkTime}; {Var_WorkTimeWithAround}; {Var_Year}"),
        QStringLiteral("{If_ConditionTrue}«ConditionTrue»{EndIf_ConditionTrue}"),
        QStringLiteral("{If_ConditionFalse}«ConditionFalse»{EndIf_ConditionFalse}"),
        QStringLiteral("{If_ConditionTrueLowRisk}«ConditionTrueLowRisk»{EndIf_ConditionTrueLowRisk}"),
        QStringLiteral("Людей {Var_MaxPersonCount} {Var_MaxPersonCountUnit}"),
        QStringLiteral("{If_MGNExist}«MGNExist»{Var_MaxMGNCount} {Var_MaxMGNCountUnit}"),
        QStringLiteral("{Var_MaxMMPersonCount}{If_M4NotExist}«M4NotExist»{EndIf_M4NotExist}{EndIf_MGNExist}"),
        QStringLiteral("{If_MGNNotExist}«MGNNotExist»{EndIf_MGNNotExist}"),
        QStringLiteral("{Var_GorNagruzkaTable}"),
        QStringLiteral("{Var_ObjectDescriptionRtf}"),
        QStringLiteral("{Var_EvacuationWaysRtf}"),
        QStringLiteral("{Var_FireDangerRtf}"),
        QStringLiteral("{Var_FireSafetiSystemsRtf}"),
        QStringLiteral("{Var_PersonsInfoRtf}"),
        QStringLiteral("{Var_FloorList33}"),
        QStringLiteral("{If_BasisExist}«BasisExist»"),
        QStringLiteral("{If_BasisCalcText}{Var_BasisCalcTextRtf}{EndIf_BasisCalcText}"),
        QStringLiteral("{If_DocRetreat}{Var_DocRetreatRtf}{EndIf_DocRetreat}"),
        QStringLiteral("{If_ComplexEvents}{Var_ComplexEventsRtf}{EndIf_ComplexEvents}"),
        QStringLiteral("{EndIf_BasisExist}"),
        QStringLiteral(
            "{If_chkIsShowPersonCountColumnChecked}«Persons»{EndIf_chkIsShowPersonCountColumnChecked}"),
        QStringLiteral("{Var_FrequencyOfFireDuringTheYear0}"),
        QStringLiteral("{If_FPSExists}«FPSExists»{EndIf_FPSExists}"),
        QStringLiteral("{Var_ScenarioTemplate24}"),
        QStringLiteral("{Var_StartEvacTimeMinute24}"),
        QStringLiteral("{Var_KpzFormul24}"),
        QStringLiteral("{If_F11}«F11»{EndIf_F11}{If_F12}«F12»{EndIf_F12}"),
        QStringLiteral("{Var_RoomProemSizeRtf}"),
        QStringLiteral("{Var_AttachList01}"),
        QStringLiteral("{Var_AttachList02}"),
        QStringLiteral("{Var_RiskValue}"),
        QStringLiteral("Конец"),
    });
}

} // namespace

// Each test starts from a filled assessment and both templates already in place, so a test changes
// only the fields it is about and then calls Generate().
class TReportPublicBodyTest : public TReportEndToEndTest {
protected:
    TReportPublicBodyTest()
    {
        FillPublicAssessment(2);
        // Stored under the name the builder itself asks for.
        // EmptyTextsTakeTheirParagraphsAndBlocks switches the class after this and still expects
        // «F11» from this template.
        Template(Real->GetTemplateName(), RpbTemplate());
        Template(
            QStringLiteral("AttachTemplate.docx"),
            GrbDocx::Paras({QStringLiteral("Приложение «{Var_AttachFullName}»"),
                            QStringLiteral("{Var_AttachContent}"), QStringLiteral("{Var_AttachTemplate}")}));
    }
};

TEST_F(TReportPublicBodyTest, FillsTheObjectSections)
{
    const QString story = Generate();
    // Fatal on purpose: an empty story would pass every "does not contain" check below. The joined
    // states show how far the run got.
    ASSERT_FALSE(story.isEmpty()) << States.join(u'|').toStdString();
    EXPECT_EQ(Progress.last(), 100);
    EXPECT_FALSE(Progress.contains(-1)) << States.join(u'|').toStdString();
    // Three prefixes are needed because the opening brace is part of each: "{If_" does not match
    // "{EndIf_".
    for (const char *mark : {"{Var_", "{If_", "{EndIf_"})
        EXPECT_FALSE(story.contains(QString::fromLatin1(mark))) << mark << "\n" << ReportE2e::Show(story);
    // Fragments, not whole paragraphs: "; 2026" pins only the end of the working-hours line, and
    // the Kп.з text stops after its first bracket, so whatever follows is not checked. In the
    // story "\r" is a paragraph break, and numbers carry a decimal comma.
    for (const char *text : {"Заключение 17/2026",
                             "Дом культуры / Дома культуры",
                             "СОУЭ 3, степень II",
                             "; 2026",
                             "Описание объекта.",
                             "Пути эвакуации.",
                             "Пожарная опасность.",
                             "Системы защиты.",
                             "Сведения о людях.",
                             "«BasisExist»",
                             "Отступления.",
                             "Мероприятия.",
                             "«Persons»",
                             "«F12»",
                             "не более 120 кг/м",
                             "Приложение «Схема»",
                             "Приложение «Акт»",
                             "Текст приложения Акт",
                             "Для сценария №1: в соответствии с пунктом 8",
                             "равна 0,04 (Корпус 1).",
                             "1) Расчет пожарного риска входит в состав декларации",
                             "Для сценария №2: \rВремя начала эвакуации принимаем равным 2,5 минутам",
                             "Kп.з = 1 - (1 - 0,8 · 0,8)",
                             "Конец"})
        EXPECT_TRUE(story.contains(QString::fromUtf8(text))) << text << "\n" << ReportE2e::Show(story);
    // The default class keeps «F12», so the neighbouring block in the same paragraph has to go.
    EXPECT_FALSE(story.contains(QStringLiteral("«F11»")));
    // Every user text keeps its first letter: nothing after an inserted text is eaten.
    EXPECT_TRUE(story.contains(QStringLiteral("Мероприятия.\r"))) << ReportE2e::Show(story);
}

TEST_F(TReportPublicBodyTest, ProgressRisesThroughTheSteps)
{
    Generate();
    ASSERT_FALSE(Progress.isEmpty());
    // Equal neighbours are allowed, only a fall is an error. States[i] is the text reported along
    // with Progress[i], so the two lists must stay parallel.
    for (qsizetype i = 1; i < Progress.size(); ++i)
        EXPECT_GE(Progress[i], Progress[i - 1]) << States[i].toStdString();
    const QStringList steps = {
        QStringLiteral("Вставка Rtf"),
        QStringLiteral("Определение частоты реализации пожароопасных ситуаций"),
        QStringLiteral("Наличие систем обеспечения пожарной безопасности зданий, сооружений и "
                       "строений"),
        QStringLiteral("Вставка информации по классу функциональной пожарной опасности"),
        QStringLiteral("Вставка размеров помещений и проемов"),
        QStringLiteral("Построение полей опасных факторов пожара"),
        QStringLiteral("Результаты проведения расчетов по оценке пожарного риска"),
        QStringLiteral("Приложения... Пожалуйста подождите..."),
        QStringLiteral("Завершение построения отчета")};
    qsizetype at = 0;
    for (const QString &step : steps) {
        // Searching from the previous hit makes this a check of order, not just of presence. Not
        // found gives -1 and fails, and so does index 0: none of these steps may be the very first
        // state.
        const qsizetype found = States.indexOf(step, at);
        EXPECT_GT(found, 0) << step.toStdString();
        // A missing step must not move the start back. With at = 5 and found = -1 it stays 5,
        // while -1 itself would make the next indexOf start from the last entry.
        at = std::max(at, found);
    }
    // The finishing step is announced at 98, leaving room for the closing 100 that the other tests
    // expect as the last value.
    EXPECT_EQ(Progress[States.indexOf(QStringLiteral("Завершение построения отчета"))], 98);
}

// A stop between steps skips the rest, and the part made is no report.
TEST_F(TReportPublicBodyTest, StopBetweenStepsLeavesTheRestUnfilled)
{
    // Must match the reported state text exactly; it is the second of the steps listed in the test
    // above.
    StopAt = QStringLiteral("Определение частоты реализации пожароопасных ситуаций");
    const QString story = Generate();
    // A stopped run also ends at 100 without -1, so progress alone does not tell it from a
    // finished one. The missing output checked below does.
    EXPECT_EQ(Progress.last(), 100);
    EXPECT_FALSE(Progress.contains(-1));
    EXPECT_FALSE(States.contains(QStringLiteral("Вставка размеров помещений и проемов")));
    EXPECT_TRUE(story.isEmpty());
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Real->ReportFileName));
}

TEST_F(TReportPublicBodyTest, EmptyTextsTakeTheirParagraphsAndBlocks)
{
    // Moves the choice from «F12» to «F11»; both are checked at the end.
    SetClass(bcF1_1);
    // These two paragraphs stand between the fire danger text and the floor list. If they were
    // merely emptied, three "\r" would separate those neighbours; the single one expected below
    // proves that the paragraphs themselves are removed.
    Gp->FireSafetiSystemsRtf.clear();
    Gp->PersonsInfoRtf.clear();
    // These four fields feed the blocks inside BasisExist. With all of them empty the enclosing
    // block must vanish too, label included.
    Gp->DocRetreatRtf.clear();
    Gp->ComplexEventsRtf.clear();
    Gp->BasisCalcTextIndex.clear();
    Gp->BasisCalcTextExt.clear();
    // Puts "круглосуточно" into the middle slot of the working-hours line, just before the year.
    Gp->RoundTheClock = true;
    Gp->IsShowPersonCountColumn = false;
    const QString story = Generate();
    ASSERT_FALSE(story.isEmpty()) << States.join(u'|').toStdString();
    for (const char *mark : {"{Var_", "{If_", "{EndIf_", "«BasisExist»", "«Persons»", "«F12»"})
        EXPECT_FALSE(story.contains(QString::fromUtf8(mark))) << mark << "\n" << ReportE2e::Show(story);
    for (const char *text : {"; круглосуточно; 2026", "«F11»", "Пожарная опасность.\rЭтаж №1"})
        EXPECT_TRUE(story.contains(QString::fromUtf8(text))) << text << "\n" << ReportE2e::Show(story);
}
