// What the summary report stands behind, walked through the running program: the building class
// switched away and back keeps every risk input (what the window shows, what the risk uses and
// what the saved file holds), and a risk that rests on nothing is never certified in the report.
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"
#include "base/ui/u_WindowPrompts.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace Acceptance;
using namespace WalkSteps;

namespace {

// The text of the risk window that "Значение риска" opens in the summary dialog.
QString RiskWindowText(TForm &ADialog)
{
    // The handler is set up before the press that opens the window and fills text by reference, so
    // the result depends on the handler having run by the time Press returns. If it did not run,
    // the caller gets an empty string.
    QString text;
    Answer(QStringLiteral("Индивидуальный пожарный риск"), [&text](TForm &box) {
        // The texts of the edits are joined with no separator, so a phrase that a test looks for
        // has to lie within one edit. findChildren also reaches nested widgets.
        for (QTextEdit *t : box.Widget()->findChildren<QTextEdit *>())
            text += t->toPlainText();
        // The alternatives differ in letter case and in alphabet: the first two are Cyrillic, the
        // last is Latin.
        box.Press(QStringLiteral("Ок|ОК|OK"));
    });
    ADialog.Press(QStringLiteral("Значение риска"));
    return text;
}

// The scenario's own risk as the window shows it: "2,59 * 10-7".
QString ScenarioRisk(const QString &AText, const QString &AScenario)
{
    // The scenario name is escaped because it is free text and may hold characters special to a
    // regular expression. From "Пожар в зале: 2,59 * 10-7" the capture is "2,59 * 10-7", spacing
    // included. The decimal sign has to be a comma and the power of ten has to be there: "2.59 *
    // 10-7" or a bare "0" does not match.
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(AScenario + QStringLiteral(":")) +
                           QStringLiteral("\\s*([0-9]+(?:,[0-9]+)?\\s*\\*\\s*10[+-]?[0-9]+)"))
            .match(AText);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Whether the visible radio button captioned ACaption is the chosen one.
bool RadioChosen(QWidget *AWindow, const QString &ACaption)
{
    // The caption is compared by its beginning, so a longer caption matches too, and the first
    // visible match decides. Buttons on hidden pages are passed over, since findChildren returns
    // them as well.
    for (QRadioButton *r : AWindow->findChildren<QRadioButton *>())
        if (r->isVisible() && Plain(r->text()).startsWith(ACaption))
            return r->isChecked();
    // ADD_FAILURE marks the test as failed but does not stop it, so a value still has to be
    // returned.
    ADD_FAILURE() << "шаг «" << CurrentStep().toStdString() << "»: нет переключателя «"
                  << ACaption.toStdString() << "»";
    return false;
}

// The caption of the building class chosen in the dialog ("Ф1.1").
QString ChosenClass(QWidget *AWindow)
{
    // Radio buttons of other groups can be checked at the same time, such as the fire frequency
    // choice. The leading "Ф" picks out the building class. The whole caption is returned because
    // the walk later hands it to ClickRadio to go back to this class.
    for (QRadioButton *r : AWindow->findChildren<QRadioButton *>())
        if (r->isVisible() && r->isChecked() && Plain(r->text()).startsWith(QStringLiteral("Ф")))
            return Plain(r->text());
    ADD_FAILURE() << "шаг «" << CurrentStep().toStdString() << "»: класс здания не выбран";
    return QString();
}

// The value of the element ATag of the assessment file in the saved project ("" when absent).
QString SavedAssessmentValue(const QString &AProject, const QString &ATag)
{
    // The part is read from the project on disk, so a change made in the window shows up here
    // after a save. The pattern is matched as plain text: it finds the first element with this tag
    // that has no attributes and no child elements. arg() fills both %1 marks with the tag, and
    // the value comes back as written, with entities not decoded.
    const QString xml = QString::fromUtf8(SavedPart(AProject, QStringLiteral("Report.cmrep")));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(ATag)).match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// Adds nothing to TUserWalk; it gives the walks below a suite name of their own.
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
    // The path given here is used again for the report and for reading the saved values, so all
    // three have to name the same project.
    PublicBuildingToFire(room, file, scenario);
    FlowCalculation();

    // These two carry the first step's results to the third, which goes back to publicClass and
    // compares its risk with before. An ASSERT inside a step returns from its lambda, not from the
    // test body.
    QString before, publicClass;
    Step(QStringLiteral("общественное здание: время работы, частота пожара, значение риска"), [&] {
        Answer(QStringLiteral("Сводный отчет"), [&](TForm &f) {
            // Read before anything in the dialog is changed, because the second step replaces this
            // choice with Ф5.1.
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
        // ScenarioRisk returns an empty string when it finds no risk, and two empty strings would
        // compare equal in the third step.
        ASSERT_FALSE(before.isEmpty());
        // A zero written with a power of ten gets through the pattern in ScenarioRisk, so it is
        // ruled out here. The space after the 0 matters: "0,52 * 10-6" is a real risk and has to
        // pass.
        EXPECT_FALSE(before.startsWith(QStringLiteral("0 "))) << before.toStdString();
    });

    Step(QStringLiteral("Ф5.1 без групп и должностей: риск и вывод отчета не подтверждены"), [&] {
        QString riskText, docx;
        Answer(QStringLiteral("Сводный отчет"), [&](TForm &f) {
            ClickRadio(f.Widget(), QStringLiteral("Ф5.1"));
            riskText = RiskWindowText(f);
            QStringList boxes;
            // The report is made while the dialog is still open on Ф5.1, so it and the risk window
            // above describe the same state.
            docx = GenerateSummaryReport(f, file, boxes);
            f.Press(QStringLiteral("Закрыть"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), summary}));
        EXPECT_TRUE(riskText.contains(QStringLiteral("значение не подтверждено расчетом")))
            << riskText.toStdString();
        EXPECT_TRUE(riskText.contains(QStringLiteral("Не заданы группы людей и их должности")))
            << riskText.toStdString();
        ASSERT_FALSE(docx.isEmpty());
        // simplified() turns line breaks and runs of spaces into single spaces, so a phrase is
        // found even where the document wraps or splits it.
        const QString text = DocxText(docx).simplified();
        // A conclusion that reads "безопасности не выполняется" does not contain this phrase, so
        // the check rejects the positive verdict alone.
        EXPECT_FALSE(text.contains(QStringLiteral("Условие соответствия объекта защиты требованиям пожарной "
                                                  "безопасности выполняется")))
            << "отчет подтверждает соответствие без рассчитанного риска";
        EXPECT_TRUE(text.contains(QStringLiteral("не подтверждено расчетом: Не заданы группы людей")))
            << "в выводах нет причины";
    });

    Step(QStringLiteral("снова прежний класс: те же данные и тот же риск"), [&] {
        QString after, text;
        // Starts as false so that the check below fails if the handler does not get as far as
        // reading the button.
        bool standard = false;
        Answer(QStringLiteral("Сводный отчет"), [&](TForm &f) {
            ASSERT_FALSE(publicClass.isEmpty());
            ClickRadio(f.Widget(), publicClass);
            OpenTab(f.Widget(), QStringLiteral("Исходные данные"));
            OpenTabWith(f.Widget(), scenario);
            OpenTab(f.Widget(), QStringLiteral("Расчет рисков"));
            // Nothing is entered in this step apart from the class: neither the working hours nor
            // the frequency choice. What is read here therefore has to have survived the two
            // switches.
            standard = RadioChosen(f.Widget(), QStringLiteral("Статистическая информация отсутствует"));
            text = RiskWindowText(f);
            after = ScenarioRisk(text, scenario);
            f.Press(QStringLiteral("Закрыть"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), summary}));
        EXPECT_TRUE(standard) << "частота пожара сброшена сменой класса";
        // The risks are compared as displayed text, so a difference smaller than the digits shown
        // goes unnoticed.
        EXPECT_EQ(after, before) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("не подтверждено"))) << text.toStdString();
    });

    Step(QStringLiteral("сохраненный файл оценки хранит частоту и риск"), [&] {
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить")}));
        ASSERT_TRUE(SaveEnded());
        // Compared as text, with a decimal point: the file is expected to hold "0.04", while the
        // risk window writes its numbers with a comma.
        EXPECT_EQ(SavedAssessmentValue(file, QStringLiteral("Qp")), QStringLiteral("0.04"));
        const QString qv = SavedAssessmentValue(file, QStringLiteral("Qv"));
        EXPECT_GT(qv.toDouble(), 0.0) << qv.toStdString();
    });
}

namespace {

// The line edit of the visible window AWindow whose text is AText (the calculation point's name
// field shows the name the program offers).
QLineEdit *EditWithText(QWidget *AWindow, const QString &AText)
{
    // The text has to match exactly, and the first visible, enabled edit wins. When there is none
    // the test is marked as failed and nullptr comes back, so the caller has to check before using
    // it.
    for (QLineEdit *e : AWindow->findChildren<QLineEdit *>())
        if (e->isVisible() && e->isEnabled() && e->text() == AText)
            return e;
    ADD_FAILURE() << "шаг «" << CurrentStep().toStdString() << "»: нет поля с текстом «"
                  << AText.toStdString() << "»";
    return nullptr;
}

} // namespace

// The two-floor building with one scenario, whose evacuation network carries a calculation point
// "1T1" that the fire plan lacks: its blocking time was never calculated. The network check names
// it in a note that is not green; the scenario page, the risk window, the question before the
// report and the report say "не рассчитано" and name it instead of printing 0 and judging it; a
// non-evacuated count above the people evacuating is refused; a presence of 0 gives its real
// reason.
TEST_F(TReportWalk, APointOnlyInTheEvacuationNetworkIsNamedAndNeverJudged)
{
    CurrentWalk() = QStringLiteral("точка только в сети эвакуации");
    const QString room = QStringLiteral("Зал заседаний");
    const QString scenario = QStringLiteral("Пожар в зале");
    const QString file = DocumentsFile(QStringLiteral("Точка сети.fmt"));
    const QString summary = QStringLiteral("Сводный отчет – расчет пожарного риска");
    const QString point = QStringLiteral("1T1");
    const QString nc = QStringLiteral("не рассчитано");
    // FlowCalculation is not called here, unlike in the first walk: the point has to be on the
    // segment first, and the evacuation calculation is run by hand two steps below.
    PublicBuildingToFire(room, file, scenario);

    Step(QStringLiteral("расчетная точка «1T1» на участке сети"), [&] {
        Answer(QStringLiteral("Участок"), [&](TForm &f) {
            // The box stands right of its caption: the user clicks the box itself.
            QCheckBox *box = nullptr;
            for (QCheckBox *c : f.Widget()->findChildren<QCheckBox *>())
                if (c->isVisible() && Plain(c->text()) == QStringLiteral("Расчетная точка"))
                    box = c;
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(box->isEnabled()) << "a scenario's segment takes a calculation point";
            // The click goes 8 pixels in from the right edge at mid height: a widget 120 wide is
            // clicked at x = 112. The check that follows proves the click reached the box.
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier,
                              QPoint(box->width() - 8, box->height() / 2));
            ASSERT_TRUE(box->isChecked());
            QLineEdit *name = EditWithText(f.Widget(), QStringLiteral("1"));
            ASSERT_NE(name, nullptr);
            f.TypeInto(name, point);
            f.Press(QStringLiteral("Принять"));
        });
        // The double click opens the segment's window, so the answer above has to be in place
        // before it.
        DoubleClick(PlanArea(), OnPlan(QPoint(150, 300)));
        Settle(100);
    });

    Step(QStringLiteral("проверка сети называет точку, которой нет на плане пожара; расчет"), [&] {
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить")}));
        ASSERT_TRUE(SaveEnded());
        QString check;
        QColor note;
        Answer(QStringLiteral("Расчет времени эвакуации"), [&](TForm &f) {
            QPlainTextEdit *memo = f.Widget()->findChild<QPlainTextEdit *>();
            ASSERT_NE(memo, nullptr);
            // Read before "Рассчитать" is pressed, so the text and the colour belong to the
            // network check and not to the results of the calculation.
            check = memo->toPlainText();
            // Blocks are numbered from 0, so this is the second line of the memo. charFormat()
            // describes the character before the cursor, and after one move to the right that is
            // the first character of the line.
            QTextCursor cursor(memo->document()->findBlockByNumber(1));
            cursor.movePosition(QTextCursor::NextCharacter);
            note = cursor.charFormat().foreground().color();
            f.Press(QStringLiteral("Рассчитать"));
            WaitFor([&] { return f.Text().contains(QStringLiteral("Общее расчетное время эвакуации")); },
                    60000);
            f.Press(QStringLiteral("Сохранить результат"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), QStringLiteral("Расчёт времени эвакуации")}));
        EXPECT_TRUE(check.contains(QStringLiteral("На плане модели пожара нет расчетных точек 1T1")))
            << check.toStdString();
        EXPECT_NE(note, QColor(Qt::darkGreen)) << "the note reads as a success";
    });

    QString riskText, refusal;
    Step(QStringLiteral("сводный отчет: точки, отказ в числе неэвакуировавшихся, окно риска"), [&] {
        Answer(QStringLiteral("Сводный отчет"), [&](TForm &f) {
            QWidget *w = f.Widget();
            TypeWorkingHours(w, QStringLiteral("08:00"), QStringLiteral("20:00"));
            OpenTab(w, QStringLiteral("Исходные данные"));
            OpenTabWith(w, scenario);
            QTableView *grid = Grid(w, QStringLiteral("Время блокировки"));
            ASSERT_NE(grid, nullptr);
            const int row = GridRow(grid, QStringLiteral("Номер"), point);
            // GridRow is taken to give a negative number when no row matches; the cells are read
            // after this check.
            ASSERT_GE(row, 0) << TableTexts(w).join(u'\n').toStdString();
            // These four columns depend on the blocking time, which this point lacks. The
            // evacuation time comes from the flow calculation, so it alone has to differ from "не
            // рассчитано".
            EXPECT_EQ(CellText(grid, row, QStringLiteral("Время блокировки")), nc);
            EXPECT_EQ(CellText(grid, row, QStringLiteral("Необходимое время")), nc);
            EXPECT_EQ(CellText(grid, row, QStringLiteral("Условие")), nc);
            EXPECT_EQ(CellText(grid, row, QStringLiteral("Вероятность эвакуации")), nc);
            EXPECT_NE(CellText(grid, row, QStringLiteral("Время эвакуации")), nc) << "the flow gave it";

            OpenTab(w, QStringLiteral("Расчет рисков"));
            ClickRadio(w, QStringLiteral("Статистическая информация отсутствует"));
            // The people evacuating are the entrance's 40: 60 of them cannot stay behind.
            f.Type(QStringLiteral("Общее количество неэвакуировавшихся"), QStringLiteral("60"));
            // Set up before the next press of "Значение риска", which is expected to bring this
            // refusal and not the risk window: 60 left behind is more than 40 evacuating.
            Answer(QStringLiteral("больше, чем «Количество эвакуирующихся людей»"), [&](TForm &box) {
                refusal = box.Text();
                box.Press(QStringLiteral("ОК|OK|Ок"));
            });
            f.Press(QStringLiteral("Значение риска"));
            // With 60 still in the field the next press would be refused again. With 0 the risk
            // window can open and RiskWindowText can read it.
            f.Type(QStringLiteral("Общее количество неэвакуировавшихся"), QStringLiteral("0"));
            riskText = RiskWindowText(f);
            f.Press(QStringLiteral("Закрыть"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), summary}));
        EXPECT_TRUE(refusal.contains(QStringLiteral("«Общее количество неэвакуировавшихся» (60)")))
            << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("(40)"))) << refusal.toStdString();
        EXPECT_TRUE(
            riskText.contains(QStringLiteral("Время блокирования путей эвакуации не рассчитано для расчетных "
                                             "точек 1T1")))
            << riskText.toStdString();
    });

    Step(QStringLiteral("отчет: «не рассчитано» в таблице, точка названа в выводах"), [&] {
        // The texts gathered by earlier steps are taken and dropped, so that asked below holds
        // what was shown while this report was being made.
        TModalScript::Instance().TakeBoxTexts();
        const QString docx = SummaryReportFromMenu(file);
        const QString asked = TModalScript::Instance().TakeBoxTexts().join(u'\n');
        EXPECT_TRUE(asked.contains(QStringLiteral("точек 1T1"))) << asked.toStdString();
        ASSERT_FALSE(docx.isEmpty());
        const QString text = DocxText(docx).simplified();
        const qsizetype at = text.indexOf(QStringLiteral("Точка 1T1"));
        ASSERT_GE(at, 0) << text.toStdString();
        // The document's text is flat, with no cell borders, so 120 characters from the point's
        // name stand for its table row. If the row's wording grows, the length has to go on
        // covering the cells checked below without running far into later text.
        const QString rowText = text.mid(at, 120);
        EXPECT_TRUE(rowText.contains(nc)) << rowText.toStdString();
        EXPECT_FALSE(rowText.contains(QStringLiteral("Не выполняется"))) << rowText.toStdString();
        // This longer phrase differs from the bare "не рассчитано" of the table cell, so the table
        // alone does not satisfy it.
        EXPECT_TRUE(text.contains(QStringLiteral("не рассчитано для расчетных точек 1T1")))
            << "the conclusion does not name it";
        EXPECT_FALSE(text.contains(QStringLiteral("Условие соответствия объекта защиты требованиям пожарной "
                                                  "безопасности выполняется")))
            << "the report certifies the building";
    });

    Step(QStringLiteral("класс Ф2, время нахождения людей 0 ч при работе 08:00 - 20:00: настоящая причина"),
         [&] {
             QString text;
             Answer(QStringLiteral("Сводный отчет"), [&](TForm &f) {
                 QWidget *w = f.Widget();
                 ClickRadio(w, QStringLiteral("Ф2"));
                 OpenTab(w, QStringLiteral("Исходные данные"));
                 OpenTabWith(w, scenario);
                 OpenTab(w, QStringLiteral("Расчет рисков"));
                 // The working hours are not typed again in this step. The 08:00 - 20:00 expected
                 // in the reason below was entered two steps earlier and has to survive both
                 // reopening the dialog and the change to Ф2.
                 f.Type(QStringLiteral("Время нахождения людей в здании, час"), QStringLiteral("0"));
                 text = RiskWindowText(f);
                 f.Press(QStringLiteral("Закрыть"));
             });
             ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), summary}));
             EXPECT_TRUE(
                 text.contains(QStringLiteral("в поле «Время нахождения людей в здании» на странице «Расчет "
                                              "рисков» указано 0 ч")))
                 << text.toStdString();
             EXPECT_TRUE(text.contains(QStringLiteral("08:00 - 20:00"))) << text.toStdString();
             // Hours of "00:00 - 00:00" in the message would blame the working time, while the
             // real cause is the presence of 0.
             EXPECT_FALSE(text.contains(QStringLiteral("00:00 - 00:00"))) << text.toStdString();
         });
}
