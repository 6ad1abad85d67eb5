// Whole public-building reports from the shipped templates, headless, and one of them through
// LibreOffice to PDF and page pictures.
#include "ReportEndToEndFixture.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

// Pictures of the first pages of a PDF (pdftoppm), in page order; empty when the tool is absent.
QStringList RpeRenderPages(const QString &APdf, int APages, const QString &AOutDir)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QString::number(APages),
                   QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), APdf,
                   AOutDir + QStringLiteral("/page")});
    EXPECT_TRUE(p.waitForFinished(120000));
    QStringList pages = QDir(AOutDir).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (QString &page : pages)
        page = AOutDir + u'/' + page;
    return pages;
}

// The text of one page of a PDF (pdftotext); empty when the tool is absent.
QString RpePageText(const QString &APdf, int APage)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {QStringLiteral("-f"), QString::number(APage), QStringLiteral("-l"), QString::number(APage),
                   QStringLiteral("-enc"), QStringLiteral("UTF-8"), APdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// Share of the picture's pixels that are clearly darker than the white page.
double RpeInkShare(const QImage &AImage)
{
    const QImage g = AImage.convertToFormat(QImage::Format_Grayscale8);
    qint64 ink = 0;
    for (int y = 0; y < g.height(); ++y) {
        const uchar *line = g.constScanLine(y);
        for (int x = 0; x < g.width(); ++x)
            ink += line[x] < 128 ? 1 : 0;
    }
    return g.isNull() ? 0 : double(ink) / (double(g.width()) * g.height());
}

} // namespace

class TReportPublicEndToEndTest : public TReportEndToEndTest {
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(QStringLiteral(":/templates/ReportTemplate.docx")))
            GTEST_SKIP() << "the program has no templates built in";
        // An empty folder: every template comes from the program's own.
        QDir().mkpath(TemplateDir());
        FillPublicAssessment(3);
    }
};

TEST_F(TReportPublicEndToEndTest, ShippedTemplatesLeaveNoMarks)
{
    const struct {
        int Version;
        TBuildingClass Class;
    } cases[] = {{1, bcF2}, {2, bcF2}, {2, bcF1_1}, {1, bcF1_3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.Version << ", class " << int(c.Class));
        Gp->Version = quint16(c.Version);
        SetClass(c.Class);
        const QString story = Generate();
        ASSERT_FALSE(story.isEmpty()) << States.join(u'|').toStdString();
        EXPECT_FALSE(Progress.contains(-1)) << States.join(u'|').toStdString();
        EXPECT_EQ(Progress.last(), 100);
        for (const char *mark : {"{Var_", "{If_", "{EndIf_"}) {
            const qsizetype at = story.indexOf(QString::fromLatin1(mark));
            EXPECT_LT(at, 0) << mark
                             << " at: " << ReportE2e::Show(story.mid(std::max<qsizetype>(0, at - 200), 400));
        }
        for (const char *text : {"17/2026", "Дом культуры", "Описание объекта.", "не более 120 кг/м²",
                                 "Время начала эвакуации принимаем равным"})
            EXPECT_TRUE(story.contains(QString::fromUtf8(text))) << text;
    }
}

TEST_F(TReportPublicEndToEndTest, ReportOpensInLibreOfficeWithTextOnItsFirstPages)
{
    if (FindLibreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    Gp->Version = 2;
    ASSERT_FALSE(Generate().isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = ConvertWithLibreOffice(Real->ReportFileName, QStringLiteral("pdf"), dir.path());
    ASSERT_FALSE(pdf.isEmpty());
    const QStringList pages = RpeRenderPages(pdf, 3, dir.path());
    ASSERT_EQ(pages.size(), 3);
    const QString keep = qEnvironmentVariable("QV_KEEP_REPORTS");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        const QImage page(pages[i]);
        ASSERT_FALSE(page.isNull());
        EXPECT_GT(page.height(), page.width()); // an A4 page upright
        EXPECT_GT(RpeInkShare(page), 0.002);
        EXPECT_GE(RpePageText(pdf, i + 1).size(), 40);
        if (!keep.isEmpty())
            QFile::copy(pages[i], keep + QStringLiteral("/public_page%1.png").arg(i + 1));
    }
}

TEST_F(TReportPublicEndToEndTest, EmptyInputsPrintAsNoDataNeverAsBarePunctuation)
{
    Gp->Version = 2;
    Gp->ConclusionNumber.clear();
    Gp->DegreeResistance.clear();
    Gp->SOUE.clear();
    for (int i = 0; i < Gp->ScenarioList().Count(); ++i) {
        Scenario(i).FireSite.clear();
        Scenario(i).CalcAreaStr.clear();
    }
    const QStringList empty = TGeneralReportBuilder::EmptyPrintedInputs(*Gp);
    EXPECT_TRUE(empty.contains(QStringLiteral("Номер заключения")));
    EXPECT_TRUE(empty.contains(QStringLiteral("Степень огнестойкости здания")));
    EXPECT_TRUE(empty.contains(QStringLiteral("Место возникновения пожара (сценарий \"") +
                               Scenario(0).Name() + u'"' + u')'))
        << empty.join(u'|').toStdString();
    const QString story = Generate();
    ASSERT_FALSE(story.isEmpty()) << States.join(u'|').toStdString();
    for (const char *label :
         {"Степень огнестойкости здания: ", "Заключение № ",
          "Место возникновения пожара: ", "Очаг пожара: ", "Расчетная площадь пожара: "}) {
        const QString l = QString::fromUtf8(label);
        qsizetype at = story.indexOf(l);
        ASSERT_GE(at, 0) << label;
        for (; at >= 0; at = story.indexOf(l, at + 1))
            EXPECT_TRUE(story.mid(at + l.size()).startsWith(QStringLiteral("нет данных")))
                << label << ReportE2e::Show(story.mid(at, 120));
    }
    for (const char *bare : {"№ .", "здания: .", "пожаре: ."})
        EXPECT_FALSE(story.contains(QString::fromUtf8(bare))) << bare;
    // Nor anything else: the scenarios have no zone results, so their defining hazard factor is
    // unknown too.
    EXPECT_EQ(ReportE2e::BareFields(story), QStringList());
    for (const char *label : {"Определяющий опасный фактор пожара: "}) {
        const QString l = QString::fromUtf8(label);
        const qsizetype at = story.indexOf(l);
        ASSERT_GE(at, 0) << label;
        EXPECT_TRUE(story.mid(at + l.size()).startsWith(QStringLiteral("нет данных")))
            << label << ReportE2e::Show(story.mid(at, 120));
    }
}

// The contents' page numbers come from LibreOffice only where it runs, within its time; a missing or
// failing program, or one out of time, leaves the report exactly as written.
TEST_F(TReportPublicEndToEndTest, ContentsPagesNeverCostTheReport)
{
    Gp->Version = 2;
    Real->WithContentsPages = true;
    Real->LibreOfficeProgram = QStringLiteral("/bin/false");
    ASSERT_FALSE(Generate().isEmpty()) << States.join(u'|').toStdString();
    EXPECT_EQ(Progress.last(), 100);
    EXPECT_FALSE(Progress.contains(-1)) << States.join(u'|').toStdString();
    const QByteArray written = ReadTestFile(Real->ReportFileName);
    ASSERT_FALSE(written.isEmpty());
    for (const QString &program :
         {QStringLiteral("/bin/false"), Dir.filePath(QStringLiteral("нет-такой-программы"))}) {
        Real->LibreOfficeProgram = program;
        EXPECT_EQ(Real->PaginateContents(Real->ReportFileName), 0) << program.toStdString();
        EXPECT_EQ(ReadTestFile(Real->ReportFileName), written);
    }
    if (FindLibreOffice().isEmpty())
        return;
    Real->LibreOfficeProgram = FindLibreOffice();
    // Out of time before it starts: on a quiet machine LibreOffice lays the report out within a
    // second, so any deadline it might meet would make the check depend on the load.
    Real->ContentsPassSeconds = 0;
    EXPECT_EQ(Real->PaginateContents(Real->ReportFileName), 0);
    EXPECT_EQ(ReadTestFile(Real->ReportFileName), written);
    Real->ContentsPassSeconds = 120;
    EXPECT_GT(Real->PaginateContents(Real->ReportFileName), 10);
    ExpectDocxValidates(Real->ReportFileName);
    EXPECT_FALSE(QFileInfo::exists(Real->ReportFileName + QStringLiteral(".pages")));
}

// "&" and "<" of the user's texts stay text: the document's parts stay well-formed and show them.
TEST_F(TReportPublicEndToEndTest, MarkupCharactersOfUserTextsStayText)
{
    Gp->Version = 2;
    Gp->ObjectName = QStringLiteral("Клуб «А & Б» <корпус 2>");
    Gp->ObjectNameRod = QStringLiteral("клуба «А & Б» <корпуса 2>");
    Gp->ConclusionNumber = QStringLiteral("7 & <8>");
    const QString story = Generate();
    ASSERT_FALSE(story.isEmpty()) << States.join(u'|').toStdString();
    for (const QString &text : {Gp->ObjectName, Gp->ObjectNameRod, Gp->ConclusionNumber})
        EXPECT_TRUE(story.contains(text)) << text.toStdString();
    EXPECT_FALSE(story.contains(QStringLiteral("&amp;"))) << "escaped twice";
    ExpectDocxValidates(Real->ReportFileName);
}

// A report reads the project: afterwards every scenario's risk and its explanation, and the
// project as it is saved, are what they were before, whichever forms of the explanation its
// sections printed.
TEST_F(TReportPublicEndToEndTest, ReportLeavesTheProjectAsItWas)
{
    Gp->Version = 2;
    Gp->RisksDisplayMode = rdDetailed;
    const QString saved = Dir.filePath(QStringLiteral("state.xml"));
    const auto state = [&] {
        QStringList figures;
        for (int i = 0; i < Gp->ScenarioList().Count(); ++i) {
            const TZdanie &z = Scenario(i).Zdanie();
            figures << z.NameScen() << QString::number(z.FNomScen) << QString::number(z.FQv, 'g', 17)
                    << z.RtfReport();
        }
        Gp->SaveToFile(saved);
        figures << QString::fromUtf8(ReadTestFile(saved));
        return figures;
    };
    Real->PrepareFigures();
    const QStringList before = state();
    const QString story = Generate();
    ASSERT_FALSE(story.isEmpty()) << States.join(u'|').toStdString();
    EXPECT_EQ(state(), before);
}

// A risk that rests on nothing is never certified: the conclusion says it is not confirmed and
// why, in the words of the risk window.
TEST_F(TReportPublicEndToEndTest, UnfoundedRiskIsNotCertified)
{
    Gp->Version = 2;
    for (int i = 0; i < Gp->ScenarioList().Count(); ++i)
        Scenario(i).Zdanie().FQp = 0;
    const QString story = Generate();
    ASSERT_FALSE(story.isEmpty()) << States.join(u'|').toStdString();
    EXPECT_FALSE(story.contains(QStringLiteral("Условие соответствия объекта защиты требованиям пожарной "
                                               "безопасности выполняется")));
    EXPECT_TRUE(story.contains(QStringLiteral("Значение индивидуального пожарного риска не подтверждено "
                                              "расчетом: Сценарий")))
        << ReportE2e::Show(story.right(3000));
    EXPECT_TRUE(story.contains(QStringLiteral("Частота возникновения пожара в здании равна 0")));
}

// The object's genitive name stands inside the introduction's sentence: a missing one is never
// "для нет данных" but the known name, or the object in general.
TEST_F(TReportPublicEndToEndTest, MissingGenitiveNameKeepsTheSentenceWhole)
{
    Gp->Version = 2;
    const struct {
        const char *Name, *Rod, *Expected;
    } cases[] = {
        {"Дом культуры", "", "для объекта защиты «Дом культуры» и оценку"},
        {"", "", "для объекта защиты и оценку"},
        {"Дом культуры", "Дома культуры", "для Дома культуры и оценку"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expected);
        Gp->ObjectName = QString::fromUtf8(c.Name);
        Gp->ObjectNameRod = QString::fromUtf8(c.Rod);
        const QString story = Generate();
        ASSERT_FALSE(story.isEmpty()) << States.join(u'|').toStdString();
        EXPECT_TRUE(story.contains(QString::fromUtf8(c.Expected))) << ReportE2e::Show(story.left(3000));
        EXPECT_FALSE(story.contains(QStringLiteral("для нет данных")));
    }
}
