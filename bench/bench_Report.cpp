// The summary report of a large assessment, Generate from start to the saved file: 20 scenarios of
// 50 calculation points, 10 floors of rooms whose plans become pictures, 30 attachments and every
// text section filled (about 200 pages). Budget 10 s. The time of each stage is taken from the
// progress texts and shown as counters (seconds). Release build, paired runs against fca8bef (32
// rounds of 3 repetitions each, the quickest of each run compared, the median ratio taken on a
// shared machine): the public building 1.04x its CPU time (0.53 against 0.49 s; 1.07x before an
// inserted block's levels and nodes were counted in one walk and its story with each name read
// once). What remains is the story, size and picture checks since added.
#include "base/FileUtils.h"
#include "fire/ui/u_XQ_Proc.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_AttachList.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "report/WordRtf.h"
#include "report/uGeneralReportBuilder.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Together these give 20 × 50 = 1,000 calculation points and 10 × 8 = 80 rooms.
constexpr int RepScenarios = 20;
constexpr int RepPoints = 50;
constexpr int RepFloors = 10;
constexpr int RepRoomsPerFloor = 8;
constexpr int RepAttachments = 30;

// Does nothing when an application already exists, since Qt allows only one. The platform variable
// must be set before the constructor runs, because that is where Qt picks its platform plugin.
void RepEnsureApp()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for its whole life, so these are static
    // rather than locals that would vanish on return. The application is not deleted and lasts
    // until the process ends.
    static int argc = 1;
    static char name[] = "qv_bench";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// A text section of about a page: paragraphs of plain text in the document's own RTF.
QString RepRtfSection(const QString &ATitle, int AParagraphs)
{
    // The group opened here is closed by the brace added on return. RTF counts font size in
    // half-points, so fs24 is 12-point text.
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ");
    // The title is put in first and the number second, so a title containing a marker such as %2
    // would have that marker replaced as well.
    for (int i = 0; i < AParagraphs; ++i)
        rtf += QStringLiteral("\\qj %1, абзац %2. Здание оборудовано системами противопожарной защиты, "
                              "пути эвакуации ведут к выходам наружу; ширина проходов и дверей отвечает "
                              "нормам, отделка стен и потолков выполнена из негорючих материалов.\\par ")
                   .arg(ATitle)
                   .arg(i + 1);
    return rtf + u'}';
}

// The index shifts the frames and appears in the caption, so the pictures differ. With AIndex 29,
// frame 11 starts at 60 + 319 % 300 = 79. No frame leaves the image: the rightmost ends at x 1110
// and the lowest possible edge is 659.
QByteArray RepPicturePng(int AIndex)
{
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 3));
    for (int i = 0; i < 12; ++i)
        p.drawRect(40 + i * 90, 60 + (i * AIndex) % 300, 80, 300);
    p.drawText(50, 40, QStringLiteral("Приложение %1").arg(AIndex + 1));
    // Painting has to be finished before the image is saved, and the painter would otherwise stay
    // active on it until the function returns.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Each member relies on the ones above it: Project works in a folder inside Dir, and Gp is built
// on the raw Project pointer. Reverse destruction therefore drops Gp first and removes the folder
// last.
struct TRepAssessment {
    QTemporaryDir Dir;
    std::unique_ptr<TFMScenario> Project;
    std::unique_ptr<TGeneralProject> Gp;

    explicit TRepAssessment(bool AIndustrial)
    {
        // Must come before the attachments are made, since drawing text into a QImage needs a
        // running GUI application for its fonts.
        RepEnsureApp();
        Project = std::make_unique<TFMScenario>(nullptr, Dir.filePath(QStringLiteral("project")));
        Project->New();
        TFireModel *base = Project->BaseModel();
        // Adds only the floors that are lacking, however many New has already made.
        while (base->FloorCount() < RepFloors)
            AddFloor(base);
        TGraphicXQ &plan = *base->Ovindra();
        for (int f = 0; f < RepFloors; ++f) {
            TFloor *floor = plan.FloorList()->GetItem(f);
            // Two points 10 plan units apart are given a length of 5, half a unit of length per
            // plan unit. By that scale an 80 by 60 room outline measures 40 by 30. Update follows
            // once both points and the length are in place.
            floor->Scale()->AddPoint(QPoint(0, 0));
            floor->Scale()->AddPoint(QPoint(10, 0));
            floor->Scale()->SetLength(5);
            floor->Scale()->Update();
            for (int i = 0; i < RepRoomsPerFloor; ++i) {
                auto fresh = std::make_unique<TGraphicRoom>(f);
                fresh->SetName(QStringLiteral("Помещение %1.%2").arg(f + 1).arg(i + 1));
                // Rooms stand in two rows of four that share walls: room 5 has x = (5 % 4) * 80 =
                // 80 and y = (5 / 4) * 60 = 60.
                const int x = (i % 4) * 80, y = (i / 4) * 60;
                fresh->Bounds =
                    QPolygon({QPoint(x, y), QPoint(x + 80, y), QPoint(x + 80, y + 60), QPoint(x, y + 60)});
                fresh->Height = 3;
                fresh->QualityId = 1 + i % 3;
                // After the move fresh is empty, so the rest works through the pointer returned by
                // Add. The mapping is given the room already in the plan, and the number it
                // returns becomes the room's ID.
                TGraphicRoom *room = plan.Rooms.Add(std::move(fresh));
                plan.SetupParent(room);
                room->SetID(plan.Mapping()->Add(room, 0));
            }
        }
        for (int i = 0; i < RepScenarios; ++i) {
            TFireModel *model = Project->AddNewModel(0, false, -1, -1);
            model->SetID(Project->ModelList()->AddID(0));
        }
        // The scenario models have to be in the project before this sync. The loops below then go
        // by the length of the scenario list instead of assuming RepScenarios.
        Gp = std::make_unique<TGeneralProject>(Project.get());
        Gp->SyncData(true);
        Gp->SetZdanieClass(AIndustrial ? bcF5_1 : bcF3);
        for (int s = 0; s < Gp->ScenarioList().Count(); ++s) {
            TScenario *scenario = Gp->ScenarioList().GetItem(s);
            scenario->SetName(QStringLiteral("Сценарий %1").arg(s + 1));
            // The remainder is taken before 1 is added, so floors run from 1 to 10 and then
            // repeat: the twelfth scenario, s = 11, names floor 2.
            scenario->FireSite = QStringLiteral("пожар на этаже %1").arg(s % RepFloors + 1);
            for (int k = 0; k < RepPoints; ++k) {
                auto p =
                    std::make_unique<TResultItem>(nullptr, QStringLiteral("Точка %1").arg(k + 1), 600, false);
                // Spreads the times over 60 to 179 and shifts them from scenario to scenario: k =
                // 20 and s = 3 give 60 + 143 % 120 = 83. Only the first point of each scenario is
                // checked.
                p->EvacTime = 60 + (k * 7 + s) % 120;
                p->Checked = k == 0;
                scenario->CalcPointList().Add(std::move(p));
            }
        }
        // Comes after the scenarios are set up, because it also writes a text into each of them.
        FillTexts();
        AddAttachments();
        // Only the industrial building gets a shift with its staff: 8 hours on 250 days is 2,000
        // hours a year, for 4 operators. The flag is then set on every room in the list, so this
        // too has to follow the sync.
        if (AIndustrial) {
            TGroup *group = Gp->GroupList().Add();
            group->Name = QStringLiteral("Смена");
            group->HoursInDay = 8;
            group->DaysInYear = 250;
            TPost *post = group->PostList().Add();
            post->Name = QStringLiteral("Оператор");
            post->Amount = 4;
            Gp->PromZdanie().SetrgAps(1);
            Gp->PromZdanie().SetrgSoue(1);
            for (int i = 0; i < Gp->RoomList().Count(); ++i)
                Gp->RoomList().GetItem(i)->Aps = true;
        }
    }

    // Fills the sections with RepRtfSection, and the paragraph counts set the length of the
    // report: 30 for the description, 9 × 12 for the hazards and 88 for the rest, 226 in all.
    // Changing them changes the page count and makes times incomparable with earlier runs.
    void FillTexts()
    {
        TGeneralProject &g = *Gp;
        g.ConclusionNumber = QStringLiteral("200/26");
        g.ObjectName = QStringLiteral("Административно-производственный комплекс");
        g.ObjectNameRod = QStringLiteral("административно-производственного комплекса");
        g.Year = 2026;
        g.HeaderColontitul = QStringLiteral("Расчет пожарного риска");
        g.SOUE = QStringLiteral("3-го типа");
        g.DegreeResistance = QStringLiteral("II");
        g.ObjectDescriptionRtf = RepRtfSection(QStringLiteral("Описание объекта"), 30);
        // Cleared first so that the list ends up with exactly the nine sections added below,
        // whatever it held before.
        g.FireHazardRtfList.clear();
        for (int i = 0; i < 9; ++i)
            g.FireHazardRtfList << RepRtfSection(QStringLiteral("Пожарная опасность %1").arg(i + 1), 12);
        g.FireDangerRtf = RepRtfSection(QStringLiteral("Опасные факторы"), 20);
        g.FireSafetiSystemsRtf = RepRtfSection(QStringLiteral("Системы защиты"), 20);
        g.DocRetreatRtf = RepRtfSection(QStringLiteral("Отступления"), 12);
        g.ComplexEventsRtf = RepRtfSection(QStringLiteral("Мероприятия"), 12);
        g.PersonsInfoRtf = RepRtfSection(QStringLiteral("Люди"), 12);
        g.TargetRtf = RepRtfSection(QStringLiteral("Цель"), 6);
        g.TasksRtf = RepRtfSection(QStringLiteral("Задачи"), 6);
        g.BasisCalcTextIndex = {0, 3};
        g.BasisCalcTextExt = QStringLiteral("Решение собственника");
        for (int s = 0; s < g.ScenarioList().Count(); ++s)
            g.ScenarioList().GetItem(s)->FireDangerOther = QStringLiteral("открытое пламя, дым");
    }

    // Writes each picture to a file in the temporary folder and adds it to the project from there,
    // the way a user's file would come in.
    void AddAttachments()
    {
        TAttachList &list = *Project->AttachList();
        for (int i = 0; i < RepAttachments; ++i) {
            const QString source = Dir.filePath(QStringLiteral("attach%1.png").arg(i + 1));
            QFile file(source);
            file.open(QIODevice::WriteOnly);
            file.write(RepPicturePng(i));
            // Closing flushes the buffered bytes, so AddFromFile finds the complete picture. If it
            // returns null, the picture is left out and the run goes on with fewer attachments.
            file.close();
            TAttachItem *item = list.AddFromFile(source);
            if (!item)
                continue;
            item->SetFullName(QStringLiteral("Приложение %1. Схема").arg(i + 1));
            // Even indexes go to attApp1 and odd ones to attApp2, 15 of each when all 30 are
            // added.
            item->SetAttachType(i % 2 == 0 ? attApp1 : attApp2);
        }
    }
};

// Builds the assessment outside the timed loop, then lets two builder callbacks report back:
// OnProgress splits the time into stages and OnOpenReport tells that a file was written. The data
// are declared before the builder, which holds a raw pointer to them, so they outlive it.
void RepGenerate(benchmark::State &state, bool AIndustrial)
{
    TRepAssessment data(AIndustrial);
    TGeneralReportBuilder builder(data.Gp.get());
    builder.ReportFileName = data.Dir.filePath(QStringLiteral("out/report.docx"));
    bool written = false;
    // QV_KEEP_REPORTS=<folder> keeps the generated document (e.g. to count its pages).
    builder.OnOpenReport = [&written, AIndustrial](const QString &AFileName) {
        // Set only by this callback, so a Generate that ends without offering a report is noticed
        // after the call.
        written = true;
        const QString keep = qEnvironmentVariable("QV_KEEP_REPORTS");
        if (!keep.isEmpty()) {
            const QString copy = keep + (AIndustrial ? QStringLiteral("/bench_industrial.docx")
                                                     : QStringLiteral("/bench_public.docx"));
            // QFile::copy does not overwrite an existing file, so the copy from an earlier run or
            // repetition is removed first.
            QFile::remove(copy);
            QFile::copy(AFileName, copy);
        }
    };
    // Seconds spent after each progress text, in the order of first appearance, summed over the
    // iterations.
    std::vector<std::pair<QString, double>> stages;
    // A plain search keeps the stages in order of appearance, which a sorted map would lose. The
    // returned reference is good only until the next new stage, since emplace_back may move the
    // elements; the callers use it at once.
    auto at = [&stages](const QString &AText) -> double & {
        for (auto &s : stages)
            if (s.first == AText)
                return s.second;
        stages.emplace_back(AText, 0.0);
        return stages.back().second;
    };
    QElapsedTimer clock;
    double since = 0;
    QString stage;
    int last = 0;
    QString error;
    builder.OnProgress = [&](TGeneralReportBuilder *, int AProgress, const QString &AText) {
        const double now = double(clock.nsecsElapsed()) * 1e-9;
        // A progress text announces what starts now, so the time gone by belongs to the stage
        // before it. With texts A at 0.2 s and B at 0.5 s, the start stage gets 0.2 s and A gets
        // 0.3 s.
        at(stage) += now - since;
        since = now;
        // Steps per scenario ("…: Сценарий 3") count for their stage.
        stage = AText.isEmpty() ? QStringLiteral("(конец)") : AText.section(QStringLiteral(": "), 0, 0);
        last = AProgress;
        // Progress -1 comes with the failure text, which is kept to be shown as the reason for
        // skipping.
        if (AProgress == -1)
            error = AText;
    };
    for (auto _ : state) {
        // The stage and its start are reset for each iteration, and the clock is started before
        // Generate because OnProgress reads it during the call.
        stage = QStringLiteral("(начало)");
        since = 0;
        written = false;
        clock.start();
        builder.Generate();
        // Adds the time from the last progress text to the return of Generate, which no further
        // callback would count.
        at(stage) += double(clock.nsecsElapsed()) * 1e-9 - since;
        if (last == 100 && !written)
            error = QStringLiteral("no report written (templates missing?)");
        // A run counts only if progress ended at 100 and a report was offered. The break is needed
        // because SkipWithError does not itself leave a range-based loop.
        if (last != 100 || !written) {
            state.SkipWithError(error.isEmpty() ? "the report did not finish" : error.toUtf8().constData());
            break;
        }
    }
    // The lower bound of 1 avoids a division by zero when the run was skipped.
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    int index = 0;
    // Counters are kept sorted by name, so a two-digit number in front, as in "01 (начало)",
    // preserves the order of the stages. Without the leading zero, stage 10 would come before
    // stage 2.
    for (const auto &[text, seconds] : stages)
        state
            .counters[QStringLiteral("%1 %2").arg(++index, 2, 10, QLatin1Char('0')).arg(text).toStdString()] =
            benchmark::Counter(seconds / n);
}

void BM_ReportPublicBuilding(benchmark::State &state)
{
    RepGenerate(state, false);
}
void BM_ReportIndustrial(benchmark::State &state)
{
    RepGenerate(state, true);
}

// A one-paragraph package "{T}" for the engine alone.
void RepWriteTableTemplate(const QString &ADir, const QString &AFileName)
{
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
    // Names begin with a slash and are appended straight to ADir. The parent folder is made first
    // because QFile does not create folders: "/word/document.xml" needs "word" to exist.
    const auto put = [&](const QString &AName, const QByteArray &ABytes) {
        QDir().mkpath(QFileInfo(ADir + AName).absolutePath());
        QFile f(ADir + AName);
        if (f.open(QIODevice::WriteOnly))
            f.write(ABytes);
    };
    put(QStringLiteral("/[Content_Types].xml"),
        decl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
               "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
               "PartName=\"/word/document.xml\" ContentType=\"application/"
               "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    // The package is found through this relation: it names word/document.xml as the main document,
    // and the content types above give that part its type. The three must agree on the path.
    put(QStringLiteral("/_rels/.rels"),
        decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
               "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    put(QStringLiteral("/word/document.xml"),
        decl + "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
               "<w:p><w:r><w:t>{T}</w:t></w:r></w:p><w:p/><w:sectPr/></w:body></w:document>");
    // Packs the folder once all three parts are on disk.
    ZipDirectory(ADir, AFileName);
}

// The engine alone: a 1,601 × 4 table filled cell by cell, every fourth cell a number with an
// exponent, as the industrial pivot tables are.
void BM_ReportTableFill(benchmark::State &state)
{
    // The template is made once, outside the timed loop. Each iteration opens it afresh, so the
    // {T} marker is there again for Locate.
    QTemporaryDir dir;
    const QString docx = dir.filePath(QStringLiteral("table.docx"));
    RepWriteTableTemplate(dir.filePath(QStringLiteral("pkg")), docx);
    const int rows = int(state.range(0));
    for (auto _ : state) {
        auto w = TWordReport::CreateByTemplate(docx);
        // Locate is tried only on a supported document, and the table is then added with the
        // marker already located.
        if (!w->IsSupported() || !w->Locate(QStringLiteral("{T}"), true)) {
            state.SkipWithError("the table template could not be opened");
            break;
        }
        TWordTable t = w->AddTable(rows, 4);
        // Rows and columns count from 1. At 1,601 rows this makes 4,803 text cells and 1,601
        // numbers, from 1.25e-6 in the first row to about 2.0e-3 in the last.
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= 3; ++c)
                t.SetCellText(r, c, QStringLiteral("Помещение %1, сценарий %2").arg(r).arg(c));
            w->InsertFloatAsExpRecord(t, r, 4, 1.25e-6 * r);
        }
        // Reading the text back is part of the measured time, as is opening the template.
        benchmark::DoNotOptimize(w->StoryText().size());
    }
}

} // namespace

// The two sizes differ about eightfold, so a fill whose cost grows faster than the row count shows
// up when they are compared.
BENCHMARK(BM_ReportTableFill)
    ->Arg(200)
    ->Arg(1601)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_ReportPublicBuilding)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ReportIndustrial)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
