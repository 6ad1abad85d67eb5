// What the summary report stands behind, walked through the running program: the building class
// switched away and back keeps every risk input (what the window shows, what the risk uses and
// what the saved file holds), and a risk that rests on nothing is never certified in the report.
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"
#include "base/ZipArchive.h"
#include "base/ui/u_WindowPrompts.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QFileInfo>
#include <QMainWindow>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace Acceptance;
using namespace WalkSteps;

namespace {

// The text of the risk window that "Значение риска" opens in the summary dialog.
QString RiskWindowText(TForm &ADialog)
{
    QString text;
    Answer(QStringLiteral("Индивидуальный пожарный риск"), [&text](TForm &box) {
        for (QTextEdit *t : box.Widget()->findChildren<QTextEdit *>())
            text += t->toPlainText();
        box.Press(QStringLiteral("Ок|ОК|OK"));
    });
    ADialog.Press(QStringLiteral("Значение риска"));
    return text;
}

// The scenario's own risk as the window shows it: "2,59 * 10-7".
QString ScenarioRisk(const QString &AText, const QString &AScenario)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(AScenario + QStringLiteral(":")) +
                           QStringLiteral("\\s*([0-9]+(?:,[0-9]+)?\\s*\\*\\s*10[+-]?[0-9]+)"))
            .match(AText);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Whether the visible radio button captioned ACaption is the chosen one.
bool RadioChosen(QWidget *AWindow, const QString &ACaption)
{
    for (QRadioButton *r : AWindow->findChildren<QRadioButton *>())
        if (r->isVisible() && Plain(r->text()).startsWith(ACaption))
            return r->isChecked();
    ADD_FAILURE() << "шаг «" << CurrentStep().toStdString() << "»: нет переключателя «"
                  << ACaption.toStdString() << "»";
    return false;
}

// The caption of the building class chosen in the dialog ("Ф1.1").
QString ChosenClass(QWidget *AWindow)
{
    for (QRadioButton *r : AWindow->findChildren<QRadioButton *>())
        if (r->isVisible() && r->isChecked() && Plain(r->text()).startsWith(QStringLiteral("Ф")))
            return Plain(r->text());
    ADD_FAILURE() << "шаг «" << CurrentStep().toStdString() << "»: класс здания не выбран";
    return QString();
}

// The value of the element ATag of the assessment file in the saved project ("" when absent).
QString SavedAssessmentValue(const QString &AProject, const QString &ATag)
{
    QString reason;
    auto zip = TZipArchive::TryOpen(AProject, TZipArchive::TMode::Read, reason);
    EXPECT_NE(zip, nullptr) << reason.toStdString();
    if (!zip)
        return QString();
    for (const TZipEntry &entry : zip->Entries())
        if (entry.Name.endsWith(QStringLiteral("Report.cmrep"))) {
            const QString xml = QString::fromUtf8(zip->Read(entry));
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(ATag)).match(xml);
            return m.hasMatch() ? m.captured(1) : QString();
        }
    ADD_FAILURE() << "в проекте нет файла Report.cmrep";
    return QString();
}

} // namespace

class TReportWalk : public TUserWalk {};

// The public building's class with a risk set up, then Ф5.1 (no groups or posts: the report must not
// certify the building), then the first class again: the same risk, the same choices shown, the
// same values in the saved file.
TEST_F(TReportWalk, ClassSwitchedAwayAndBackKeepsTheRiskAndAnUnfoundedRiskIsNotCertified)
{
    CurrentWalk() = QStringLiteral("класс здания туда и обратно");
    const QString room = QStringLiteral("Зал заседаний");
    const QString scenario = QStringLiteral("Пожар в зале");
    const QString file = DocumentsFile(QStringLiteral("Класс здания.fmt"));
    const QString summary = QStringLiteral("Сводный отчет – расчет пожарного риска");
    PublicBuildingToFire(room, file, scenario);
    FlowCalculation();

    QString before, publicClass;
    Step(QStringLiteral("общественное здание: время работы, частота пожара, значение риска"), [&] {
        Answer(QStringLiteral("Сводный отчет"), [&](TForm &f) {
            publicClass = ChosenClass(f.Widget());
            TypeWorkingHours(f, QStringLiteral("08:00"), QStringLiteral("20:00"));
            OpenTab(f.Widget(), QStringLiteral("Исходные данные"));
            OpenTabWith(f.Widget(), scenario);
            OpenTab(f.Widget(), QStringLiteral("Расчет рисков"));
            ClickRadio(f.Widget(), QStringLiteral("Статистическая информация отсутствует"));
            const QString text = RiskWindowText(f);
            before = ScenarioRisk(text, scenario);
            EXPECT_FALSE(text.contains(QStringLiteral("не подтверждено"))) << text.toStdString();
            f.Press(QStringLiteral("Закрыть"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), summary}));
        ASSERT_FALSE(before.isEmpty());
        EXPECT_FALSE(before.startsWith(QStringLiteral("0 "))) << before.toStdString();
    });

    Step(QStringLiteral("Ф5.1 без групп и должностей: риск и вывод отчета не подтверждены"), [&] {
        QString riskText, docx;
        Answer(QStringLiteral("Сводный отчет"), [&](TForm &f) {
            ClickRadio(f.Widget(), QStringLiteral("Ф5.1"));
            riskText = RiskWindowText(f);
            QStringList boxes;
            docx = GenerateSummaryReport(f, file, boxes);
            f.Press(QStringLiteral("Закрыть"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), summary}));
        EXPECT_TRUE(riskText.contains(QStringLiteral("значение не подтверждено расчетом")))
            << riskText.toStdString();
        EXPECT_TRUE(riskText.contains(QStringLiteral("Не заданы группы людей и их должности")))
            << riskText.toStdString();
        ASSERT_FALSE(docx.isEmpty());
        const QString text = DocxText(docx).simplified();
        EXPECT_FALSE(text.contains(QStringLiteral("Условие соответствия объекта защиты требованиям пожарной "
                                                  "безопасности выполняется")))
            << "отчет подтверждает соответствие без рассчитанного риска";
        EXPECT_TRUE(text.contains(QStringLiteral("не подтверждено расчетом: Не заданы группы людей")))
            << "в выводах нет причины";
    });

    Step(QStringLiteral("снова прежний класс: те же данные и тот же риск"), [&] {
        QString after, text;
        bool standard = false;
        Answer(QStringLiteral("Сводный отчет"), [&](TForm &f) {
            ASSERT_FALSE(publicClass.isEmpty());
            ClickRadio(f.Widget(), publicClass);
            OpenTab(f.Widget(), QStringLiteral("Исходные данные"));
            OpenTabWith(f.Widget(), scenario);
            OpenTab(f.Widget(), QStringLiteral("Расчет рисков"));
            standard = RadioChosen(f.Widget(), QStringLiteral("Статистическая информация отсутствует"));
            text = RiskWindowText(f);
            after = ScenarioRisk(text, scenario);
            f.Press(QStringLiteral("Закрыть"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), summary}));
        EXPECT_TRUE(standard) << "частота пожара сброшена сменой класса";
        EXPECT_EQ(after, before) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("не подтверждено"))) << text.toStdString();
    });

    Step(QStringLiteral("сохраненный файл оценки хранит частоту и риск"), [&] {
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить")}));
        Settle(200);
        EXPECT_EQ(SavedAssessmentValue(file, QStringLiteral("Qp")), QStringLiteral("0.04"));
        const QString qv = SavedAssessmentValue(file, QStringLiteral("Qv"));
        EXPECT_GT(qv.toDouble(), 0.0) << qv.toStdString();
    });
}
