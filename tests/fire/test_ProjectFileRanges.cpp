// A project file whose scenario holds, one at a time, a value its dialog would never take (no
// number, endless, beyond the range, too small to be any): the file is read as the program reads
// it, and the check before the run refuses the run naming the object, the field and the range,
// never replacing the value unseen and never ending in an error that names no field.
#include "fire/XqProcProject.h"

#include "base/ZipArchive.h"
#include "base/u_HostServices.h"
#include "base/ui/u_progress.h"
#include "fire/ui/u_XQ_Proc.h"
#include "flow/u_YV_PipeLineErrorChecker.h"
#include "plan/u_YV_Hollant.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The scenario's part of "fireModel.xml" starts here (the initial data and the base model come
// first).
const QByteArray ScenarioPart = QByteArrayLiteral("<FireModel Index=\"2\">");

// A saved project whose scenario has rooms with points, a window and doors, and a network from an
// entrance along a path and through a doorway to an exit.
struct TProjectFile {
    // OpenEdited also uses this project's Dir for its files, so the fixture must stay alive as
    // long as the scenarios opened from it are in use.
    TXqProcProject P;
    // Path of the saved package. OpenEdited edits a copy and never this file, so a single fixture
    // serves a whole table of cases, each starting from the same valid values.
    QString Package;

    // Builds a network that should pass the check as it stands, so that a single edited attribute
    // accounts for the single complaint a case expects. The project is saved last, once the
    // network is complete.
    TProjectFile()
    {
        THollant &net = *P.Scenario()->Hollant();
        // Appends a node and returns the node count after the append, which is the node's number
        // counted from 1. The areas below refer to nodes by these numbers.
        const auto node = [&](quint8 AKind, int AX) {
            TNode n;
            n.Init();
            n._type = AKind;
            n.etag = 1;
            n.X = AX;
            n.Y = 100;
            // Only the entrance holds people. Its 20 lies inside the 1 to 100000 range that the
            // network check quotes for this field.
            n.H = AKind == ntEnter ? 20 : 0;
            n.Plch = 0.1;
            n.number = DefaultNodeNumber();
            n.Route.Create();
            n.EnterSet.Create();
            net.Node.push_back(std::move(n));
            return net.GetNodeSize();
        };
        // The three initializers run from left to right, so enter is 1, middle is 2 and exit is 3.
        // The expected messages depend on this order: they name the entrance №1 and the sections
        // №1-2 and №2-3.
        const int enter = node(ntEnter, 100), middle = node(ntNode, 300), exit = node(ntExit, 500);
        // Joins two nodes by their numbers counted from 1. Length 10 and width 1.2 are ordinary
        // values, so an area draws a complaint only after OpenEdited has changed it.
        const auto area = [&](int ATop1, int ATop2, quint8 AKind) {
            TArea a;
            a.Top1 = ATop1;
            a.Top2 = ATop2;
            a.etag = 1;
            a._type = AKind;
            a.l = 10;
            a.Sh = 1.2;
            net.Area.push_back(a);
        };
        area(enter, middle, atHorizontal);
        area(middle, exit, atDoorway);
        // Matches the etag given to the nodes and areas above.
        net.activ_etag = 1;
        Package = P.Dir.filePath(QStringLiteral("проект.fmt"));
        P.Project->SaveToFile(Package);
    }

    // The package with attribute AAttribute of the first element AElement of the scenario set to
    // AValue, read into a new project as the program opens a file.
    std::unique_ptr<TFMScenario> OpenEdited(const char *AElement, const char *AAttribute, const char *AValue)
    {
        // The same file name serves each call, and QFile::copy does not overwrite an existing
        // file, so the copy from the previous case has to be removed first.
        const QString copy = P.Dir.filePath(QStringLiteral("правка.fmt"));
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(Package, copy));
        {
            // The inner block ends the archive's life before LoadFromFile opens the same file
            // below.
            TZipArchive zip(copy, TZipArchive::TMode::Update);
            QByteArray xml = zip.Read(QStringLiteral("fireModel.xml"));
            // The same element names can occur earlier in the file, so the search for the element
            // starts at the scenario's part. Without this offset the edit could land in the
            // initial data or the base model, and the scenario would keep its valid value.
            const int part = xml.indexOf(ScenarioPart);
            // AElement may carry its first attribute as well: Area Index="2" searches for that
            // text right after the opening bracket and so picks one area out of several. The
            // closing quote keeps Index="1" from matching Index="10".
            const int start = xml.indexOf(QByteArray("<") + AElement, part);
            // The slice stops just before the closing bracket, so the bracket, and a slash if the
            // tag had one, survive the replacement whatever the length of the new value.
            const int end = xml.indexOf('>', start);
            EXPECT_TRUE(part >= 0 && start > part && end > start) << AElement;
            QString tag = QString::fromUtf8(xml.mid(start, end - start));
            // The word boundary keeps a short name from matching the tail of a longer one: a
            // search for l does not hit the end of Tmodel.
            const QRegularExpression attr(QStringLiteral("\\b%1=\"[^\"]*\"").arg(QLatin1String(AAttribute)));
            EXPECT_TRUE(tag.contains(attr)) << AElement << " " << AAttribute;
            tag.replace(attr,
                        QStringLiteral("%1=\"%2\"").arg(QLatin1String(AAttribute), QLatin1String(AValue)));
            xml.replace(start, end - start, tag.toUtf8());
            zip.Write(QStringLiteral("fireModel.xml"), xml);
            zip.Commit();
        }
        auto project = std::make_unique<TFMScenario>(nullptr, P.Dir.filePath(QStringLiteral("открыт")));
        project->New();
        project->LoadFromFile(copy);
        return project;
    }
};

} // namespace

// Sends each edited model parameter through the real start of a run, XQ_Proc_Calculate, and
// records the prompts it shows. A case passes when there is exactly one prompt, its text matches
// to the letter, and no result has been stored.
TEST(ProjectFileRanges, ZoneModelValuesBeyondTheirFieldsAreRefusedBeforeTheRunNamingTheField)
{
    TProjectFile f;
    const QString object = QStringLiteral("Ошибка, параметры модели пожара: значение поля ");
    // The texts show how a value reaches the user. INF is reported as NAN, just like NaN. 1e-320
    // is so small that a double holds it as 2024 steps of its smallest unit, hence
    // 9,99988867182683E-321. Tmodel is a whole number, so 1e308 is refused as no integer, while
    // 100000 is a proper integer and gets the range message.
    const struct {
        const char *Attribute;
        const char *Value;
        QString Said; // the refusal, from the object on
    } cases[] = {
        {"Step", "NaN",
         object +
             QStringLiteral(
                 "«Шаг моделирования, c» (NAN) вне допустимого диапазона, введите число от 0,00001 до 0,1!")},
        {"Step", "INF",
         object +
             QStringLiteral(
                 "«Шаг моделирования, c» (NAN) вне допустимого диапазона, введите число от 0,00001 до 0,1!")},
        {"Step", "1e308",
         object + QStringLiteral("«Шаг моделирования, c» (1E308) вне допустимого диапазона, введите число от "
                                 "0,00001 до 0,1!")},
        {"Step", "1e-320",
         object + QStringLiteral("«Шаг моделирования, c» (9,99988867182683E-321) вне допустимого диапазона, "
                                 "введите число от 0,00001 до 0,1!")},
        {"Tmodel", "NaN",
         object + QStringLiteral("«Время моделирования, c» в файле проекта не является целым числом, введите "
                                 "целое число от 1 до 86400!")},
        {"Tmodel", "INF",
         object + QStringLiteral("«Время моделирования, c» в файле проекта не является целым числом, введите "
                                 "целое число от 1 до 86400!")},
        {"Tmodel", "1e308",
         object + QStringLiteral("«Время моделирования, c» в файле проекта не является целым числом, введите "
                                 "целое число от 1 до 86400!")},
        {"Tmodel", "1e-320",
         object + QStringLiteral("«Время моделирования, c» в файле проекта не является целым числом, введите "
                                 "целое число от 1 до 86400!")},
        {"Tmodel", "100000",
         object + QStringLiteral("«Время моделирования, c» (100000) вне допустимого диапазона, введите целое "
                                 "число от 1 до 86400!")},
        {"PSIud_orig", "1e308",
         object + QStringLiteral("«Удельная массовая скорость выгорания горючей нагрузки ψF, кг/(м²·с)» "
                                 "(1E308) вне допустимого диапазона, введите число от 0,0001 до 1!")},
        {"Vlin", "1e308",
         object + QStringLiteral("«Линейная скорость распространения пламени (vл), м/с» (1E308) вне "
                                 "допустимого диапазона, введите число от 0,0001 до 10!")},
        {"Nu", "1.5",
         object + QStringLiteral("«Коэффициент полноты сгорания η» (1,5) вне допустимого диапазона, введите "
                                 "число от 0,01 до 1!")},
        {"Qn", "1e-320",
         object + QStringLiteral("«Низшая теплота сгорания материала (Q), МДж/кг» (0) вне допустимого "
                                 "диапазона, введите число от 1 до 150!")},
        {"Mf", "1e-320",
         object + QStringLiteral(
                      "«Количество горючей нагрузки на единицу площади (mf), кг/м²» (9,99988867182683E-321) "
                      "вне допустимого диапазона, введите число от 0,01 до 10000!")},
        {"D", "INF",
         object + QStringLiteral("«Дымообразующая способность горящего материала (Dm), Нп·м²/кг» (NAN) вне "
                                 "допустимого диапазона, введите число от 0,1 до 5000!")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Attribute) + "=" + c.Value);
        // Each case loads a scenario of its own, so neither a refused value nor a stored result
        // can carry over to the next one.
        std::unique_ptr<TFMScenario> project = f.OpenEdited("ModelParams", c.Attribute, c.Value);
        // Has to exist before the calculation starts, since the refusal arrives as a prompt and is
        // collected through Seen.
        TRecordingPrompts prompts;
        QStringList said;
        prompts.Seen = [&said](const TRecordingPrompts::TPrompt &APrompt) { said << APrompt.Text; };
        // Index 1 here is the model stored as FireModel Index="2", the part of the file that
        // OpenEdited changes.
        TFireModel *scenario = project->GetModel(1);
        ASSERT_NE(scenario, nullptr);
        XQ_Proc_Calculate(scenario, project.get(), nullptr);
        // Comparing whole lists catches a missing prompt and an extra one as well as a wrong text.
        // On failure the prompts are printed joined by a bar.
        EXPECT_EQ(said, QStringList{c.Said}) << said.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(scenario->Ovindra()->XqResultInfo()->IsEmpty()) << "the run went on";
    }
}

// Calls the network checker directly, without starting a run, and reads the lines it collects.
// Each edit must produce one line that names the section or the entrance together with the field.
TEST(ProjectFileRanges, NetworkValuesBeyondTheirFieldsAreRefusedBeforeTheRunNamingTheField)
{
    TProjectFile f;
    // A width or length of 1e-320 is above zero as a number, yet it must be refused as not greater
    // than zero. The same value in Plch gets the range message, because that range starts at 0,01.
    // The 1000000 people are a valid integer that exceeds the limit of 100000.
    const struct {
        const char *Element;
        const char *Attribute;
        const char *Value;
        const char *Line; // the line of the network check
    } cases[] = {
        {"Area Index=\"2\"", "Sh", "1e-320", "Ошибка: ширина на участке №2-3 должна быть больше нуля"},
        {"Area Index=\"1\"", "l", "1e-320", "Ошибка: длина на участке №1-2 должна быть больше нуля"},
        {"Area Index=\"2\"", "Sh", "1e308",
         "Ошибка: значение поля «Ширина, м» на участке №2-3 (1E308) вне допустимого диапазона, введите число "
         "от "
         "0 до 1000"},
        {"Node Index=\"1\"", "Plch", "1e308",
         "Ошибка: значение поля «Средняя площадь горизонтальной проекции человека, м²» на входе №1 (1E308) "
         "вне "
         "допустимого диапазона, введите число от 0,01 до 5"},
        {"Node Index=\"1\"", "Plch", "1e-320",
         "Ошибка: значение поля «Средняя площадь горизонтальной проекции человека, м²» на входе №1 "
         "(9,99988867182683E-321) вне допустимого диапазона, введите число от 0,01 до 5"},
        {"Node Index=\"1\"", "H", "1000000",
         "Ошибка: значение поля «Количество человек» на входе №1 (1000000) вне допустимого диапазона, "
         "введите "
         "целое число от 1 до 100000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Element) + " " + c.Attribute + "=" + c.Value);
        std::unique_ptr<TFMScenario> project = f.OpenEdited(c.Element, c.Attribute, c.Value);
        QStringList lines;
        TPipeLineErrorChecker::Check(*project->GetModel(1)->Hollant(), lines);
        // Stops the test unless there is exactly one line, because lines[0] is read next. A second
        // line would mean that the edit, or the network itself, broke another rule.
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        // Compares only the beginning, so the checker may add text after the range.
        EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8(c.Line))) << lines[0].toStdString();
    }
}
