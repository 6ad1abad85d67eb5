#pragma once
// A filled assessment over a small project, and a report builder that runs the real bodies on it:
// the shared ground of the whole-report tests.
#include "test_GeneralReportBuilderFixture.h"

#include "base/u_BackgroundRun.h"
#include "project/u_AttachList.h"
#include "risk/uRClasses.h"
#include "risk/uZdanie.h"

#include <QImage>
#include <QRegularExpression>

namespace ReportE2e {

// A simple RTF text of the kind the report editor stores.
inline QString Rtf(const QString &AText)
{
    return QStringLiteral(
               "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard\\f0\\fs24 ") +
           AText + QStringLiteral("\\par}");
}

// The story with its marks visible, for failure messages.
inline std::string Show(const QString &AStory)
{
    QString s = AStory;
    return s.replace(u'\r', QStringLiteral("¶\n")).replace(u'\a', QStringLiteral("¤")).toStdString();
}

// Labels printed with nothing after them ("Заключение № .", "пожара: .", "воздуха:  К."), or with
// a unit after "нет данных" ("нет данных с."): the snippets found, each with the text before it,
// paragraph and cell marks shown as "|".
inline QStringList BareFields(const QString &AText)
{
    static const QRegularExpression bare(
        QStringLiteral("(?:[:\u2116][ \\t\u00a0]*[.,;])|(?::[ \\t\u00a0]+(?:К|м|кг/м²|мин|с)\\.)|"
                       "(?:нет данных[ \\t\u00a0]+(?:К|м|с|°C|°С)[.,;) ])"));
    QStringList found;
    for (auto m = bare.globalMatch(AText); m.hasNext();) {
        const auto hit = m.next();
        QString around = AText.mid(std::max<qsizetype>(0, hit.capturedStart() - 60), 80);
        for (QChar mark : {u'\n', u'\r', u'\a'})
            around.replace(mark, u'|');
        found << around;
    }
    return found;
}

} // namespace ReportE2e

// The project, its assessment and the progress of the last generation.
class TReportEndToEndTest : public TReportBuilderTest {
protected:
    TReportEndToEndTest()
    {
        Real = std::make_unique<TGeneralReportBuilder>(Gp.get());
        Real->TemplateFolder = TemplateDir();
        Real->ReportFileName = Builder->ReportFileName;
        Real->OnOpenReport = [this](const QString &AFileName) { Opened << AFileName; };
        // A stop asked at StopAt goes through the run's control, as the program's stop does.
        Real->OnProgress = [this](TGeneralReportBuilder *, int AProgress, const QString &AText) {
            Progress << AProgress;
            States << AText;
            if (!StopAt.isEmpty() && AText == StopAt && Run)
                Run->Stop();
        };
    }
    ~TReportEndToEndTest() override { Real.reset(); }

    TScenario &Scenario(int AIndex) { return *Gp->ScenarioList().GetItem(AIndex); }

    // A public building of AScenarios scenarios with every text of the assessment filled, one floor
    // with a combustible load, and attachments of both kinds.
    void FillPublicAssessment(int AScenarios)
    {
        AddScenarios(AScenarios);
        Gp->ConclusionNumber = QStringLiteral("17/2026");
        Gp->ObjectName = QStringLiteral("Дом культуры");
        Gp->ObjectNameRod = QStringLiteral("Дома культуры");
        Gp->Year = 2026;
        Gp->SOUE = QStringLiteral("3");
        Gp->DegreeResistance = QStringLiteral("II");
        Gp->RoundTheClock = false;
        Gp->ObjectDescriptionRtf = ReportE2e::Rtf(QStringLiteral("Описание объекта."));
        Gp->SetFireHazardRtf(ReportE2e::Rtf(QStringLiteral("Пути эвакуации.")));
        Gp->FireDangerRtf = ReportE2e::Rtf(QStringLiteral("Пожарная опасность."));
        Gp->FireSafetiSystemsRtf = ReportE2e::Rtf(QStringLiteral("Системы защиты."));
        Gp->PersonsInfoRtf = ReportE2e::Rtf(QStringLiteral("Сведения о людях."));
        Gp->DocRetreatRtf = ReportE2e::Rtf(QStringLiteral("Отступления."));
        Gp->ComplexEventsRtf = ReportE2e::Rtf(QStringLiteral("Мероприятия."));
        Gp->BasisCalcTextIndex = {0, 3};
        Gp->HeaderColontitul = QStringLiteral("Расчет пожарного риска");
        Gp->TitleInfo.ConfirmInfo.Name = QStringLiteral("Иванов И. И.");
        TFloorR *floor = Gp->FloorList().Add();
        floor->Name = QStringLiteral("1 этаж");
        TCombustibleLoad *load = floor->CombustibleLoadList().Add();
        load->RoomName = QStringLiteral("Зал");
        load->ViewName = QStringLiteral("Мебель");
        load->Placing = QStringLiteral("По площади");
        load->Amount = 120;
        for (int i = 0; i < AScenarios; ++i) {
            TZdanie &z = Scenario(i).Zdanie();
            z.FQp = 0.04;
            z.RadioGroup1 = i == 0 ? 1 : 0;
            z.FRobn = 0.8;
            z.FRsoue = 0.8;
            z.FRpdz = 0.8;
            z.FRap = 0.9;
            z.RadioGroup3 = i % 3;
            z.SetBuildingName(QStringLiteral("Корпус 1;"));
            Scenario(i).SetStartEvacTimeMin(i == 0 ? 1 : 2.5);
            Scenario(i).FireSite = QStringLiteral("Зал %1").arg(i + 1);
        }
        SetClass(bcF2);
        AddAttachment(QStringLiteral("Схема"), attApp1, true);
        AddAttachment(QStringLiteral("Акт"), attApp2, false);
    }

    // The building's class, in the project and in every scenario's risk inputs (as a loaded file has it).
    void SetClass(TBuildingClass AClass)
    {
        Gp->SetZdanieClass(AClass);
        for (int i = 0; i < Gp->ScenarioList().Count(); ++i)
            Scenario(i).Zdanie().FClass = AClass;
    }

    // An attachment: a small picture or a text file.
    void AddAttachment(const QString &AFullName, TAttachType AType, bool APicture)
    {
        const QString source =
            Dir.filePath(AFullName + (APicture ? QStringLiteral(".png") : QStringLiteral(".txt")));
        if (APicture) {
            QImage image(40, 20, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            ASSERT_TRUE(image.save(source));
        } else {
            WriteTestFile(source, (QStringLiteral("Текст приложения ") + AFullName).toUtf8());
        }
        TAttachItem *item = Project->AttachList()->AddFromFile(source);
        ASSERT_NE(item, nullptr);
        item->SetFullName(AFullName);
        item->SetAttachType(AType);
    }

    // The report's story; empty when the run did not end with a written document.
    QString Generate()
    {
        Opened.clear();
        Progress.clear();
        States.clear();
        TRunControl run;
        Run = &run;
        // As the program's run does: the figures first, on this (the GUI) thread.
        Real->PrepareFigures();
        Real->Generate(run);
        Run = nullptr;
        return Opened.size() == 1 ? GrbDocx::Story(Real->ReportFileName) : QString();
    }

    std::unique_ptr<TGeneralReportBuilder> Real;
    QList<int> Progress;
    QStringList States;
    QString StopAt;
    TRunControl *Run = nullptr; // of the generation going on
};
