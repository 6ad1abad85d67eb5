/*
 * Loads the table of person categories from an embedded CSV resource and answers lookups by
 * category id, and supplies picture paths and the RTF text of the stretcher report. The first call
 * of Instance() runs the constructor, which parses the whole table; a missing resource or a bad
 * line raises EQvError there. After that the lookups just search the loaded rows, while the
 * picture path and the report template are static and work without the table.
 */
#include "flow/u_YV_DataModule.h"
#include "base/u_Csv.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"

#include <QFile>
#include <QStringList>

namespace {

EQvError BadTable(int ALine)
{
    return EQvError(QStringLiteral("Встроенная таблица категорий людей повреждена (строка %1).").arg(ALine));
}

} // namespace

// Splits on line feeds alone; trimming each line also drops the carriage return of a CRLF file.
// The first line that is neither blank nor a "#" comment must be the header, and each later one a
// row of exactly four fields. One bad line rejects the whole table, so a partial list is never
// returned.
std::vector<TPersonCategory> TdmDataModule::ParseCategories(const QString &AText)
{
    std::vector<TPersonCategory> rows;
    bool header = true;
    const QStringList lines = AText.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        QStringList f;
        if (!SplitCsvLine(line, f) || f.size() != 4)
            throw BadTable(n + 1);
        if (header) {
            if (f != QStringList{QStringLiteral("id"), QStringLiteral("Age"), QStringLiteral("S"),
                                 QStringLiteral("ImageIndex")})
                throw BadTable(n + 1);
            header = false;
            continue;
        }
        TPersonCategory c;
        bool okId = false, okS = false, okImage = false;
        c.id = f[0].toInt(&okId);
        c.Age = f[1];
        c.S = f[2].toDouble(&okS);
        c.ImageIndex = f[3].toInt(&okImage);
        // The image index may be -1 for no picture, or 0 to MMImageCount - 1, the same upper limit
        // that MMImagePath accepts. Adding a picture therefore means raising that constant
        // together with the resources.
        if (!okId || !okS || !okImage || c.ImageIndex < -1 || c.ImageIndex >= MMImageCount)
            throw BadTable(n + 1);
        rows.push_back(c);
    }
    return rows;
}

TdmDataModule::TdmDataModule()
{
    QFile file(QStringLiteral(":/persons/categories.csv"));
    if (!file.open(QIODevice::ReadOnly))
        throw EQvError(QStringLiteral("Встроенная таблица категорий людей не найдена."));
    FCategories = ParseCategories(QString::fromUtf8(file.readAll()));
}

TdmDataModule &TdmDataModule::Instance()
{
    // The local static is built on the first call. If the constructor throws, it stays
    // uninitialised and the next call tries again, so the error is raised anew each time.
    static TdmDataModule module;
    return module;
}

// Linear search in table order; with a duplicate id the first row wins. The pointer refers into
// FCategories, so it must not be deleted and holds only while that vector stays unchanged.
const TPersonCategory *TdmDataModule::FindCategory(int AId) const
{
    for (const TPersonCategory &c : FCategories)
        if (c.id == AId)
            return &c;
    return nullptr;
}

int TdmDataModule::GetMMImageIndex(int ARecNo) const
{
    const TPersonCategory *c = FindCategory(ARecNo);
    return c ? c->ImageIndex : -1;
}

QString TdmDataModule::GetMMRow(int ARecNo) const
{
    const TPersonCategory *c = FindCategory(ARecNo);
    if (!c)
        return QString();
    return c->Age + QStringLiteral(": ") + FloatToStr(c->S) + QStringLiteral(" кв.м.");
}

QString TdmDataModule::MMImagePath(int AIndex)
{
    if (AIndex < 0 || AIndex >= MMImageCount)
        return QString();
    // The number is padded to two digits with zeros: index 3 gives mm03.svg and 12 gives mm12.svg.
    return QStringLiteral(":/persons/mm%1.svg").arg(AIndex, 2, 10, QLatin1Char('0'));
}

// The formula appears twice, first with symbols and then with "$$" placeholders to be replaced by
// numbers. Inside the EQ fields a backslash is written four times: C++ halves it, and RTF reads
// the remaining pair as one literal backslash for the field code. With t1 = t2 = 0.15, L1 = 70, L2
// = 30, the speeds named in the text, 2 patients and 4 staff, the result is (0.3 + 1 + 1 + 0.7 +
// 0.5) * 2 / (0.5 * 4) - (0.7 + 0.5) = 2.3 min.
const QString &TdmDataModule::NosilkiReportTemplate()
{
    // Cyrillic stays Unicode here; the writer encodes the finished text in code page 1251.
    static const QString text = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
        "{\\fonttbl{\\f0\\froman\\fcharset204 Times New Roman;}{\\f1\\fswiss\\fcharset204 Arial;}}\n"
        "\\paperw11906\\paperh16838\\margl1418\\margr850\\margt1134\\margb1134\n"
        "\\pard\\qc\\f0\\fs28\\b Расчет времени транспортировки немобильных людей\\b0\\par\n"
        "\\pard\\qj\\fi709\\fs24 В здании объекта защиты находятся люди, неспособные к самостоятельной "
        "эвакуации, определим расчетное время их спасения из учреждения при помощи носилок.\\par\n"
        "\\pard\\qj\\fi709 В расчетной схеме эвакуации рассмотрим немобильных людей, которых эвакуируют на "
        "носилках пара сотрудников за первый рейс.\\par\n"
        "\\pard\\qj\\fi709 Посчитаем расчетное время транспортировки немобильных людей по формуле:\\par\n"
        "\\pard\\qc {\\field{\\*\\fldinst {EQ t\\\\s\\\\do4(рсп) = \\\\f((t\\\\s\\\\do4(1) + "
        "t\\\\s\\\\do4(2) + "
        "\\\\f(L\\\\s\\\\do4(1);V\\\\s\\\\do4(с1)) + \\\\f(L\\\\s\\\\do4(2);V\\\\s\\\\do4(с2)) + "
        "\\\\f(L\\\\s\\\\do4(1);V\\\\s\\\\do4(1)) + "
        "\\\\f(L\\\\s\\\\do4(2);V\\\\s\\\\do4(2)))\\'b7N\\\\s\\\\do4(нм);"
        "0,5\\'b7N\\\\s\\\\do4(перс)) \\'96 (\\\\f(L\\\\s\\\\do4(1);V\\\\s\\\\do4(1)) + "
        "\\\\f(L\\\\s\\\\do4(2);V\\\\s\\\\do4(2)))}}{\\fldrslt }}\\par\n"
        "\\pard\\qj\\fi0 где t{\\sub 1} \\'96 время укладки человека на носилки одной парой сотрудников, "
        "0,15 мин;\\par\n"
        "\\pard\\qj t{\\sub 2} \\'96 время перекладывания человека с носилок на подготовленную поверхность, "
        "0,15 мин;\\par\n"
        "\\pard\\qj N{\\sub нм} \\'96 количество немобильных людей, чел.;\\par\n"
        "\\pard\\qj N{\\sub перс} \\'96 количество персонала, чел.;\\par\n"
        "\\pard\\qj L{\\sub 1} \\'96 длина пути спасения по горизонтали, м;\\par\n"
        "\\pard\\qj L{\\sub 2} \\'96 длина пути спасения по лестнице, м;\\par\n"
        "\\pard\\qj V{\\sub 1} \\'96 скорость движения персонала по горизонтали с пустыми носилками, "
        "100 м/мин (таблица П5.11 методики);\\par\n"
        "\\pard\\qj V{\\sub с1} \\'96 скорость движения по горизонтали с человеком на носилках, 70 "
        "м/мин;\\par\n"
        "\\pard\\qj V{\\sub 2} \\'96 скорость движения вверх по лестнице с пустыми носилками, 60 "
        "м/мин;\\par\n"
        "\\pard\\qj V{\\sub с2} \\'96 скорость движения вниз по лестнице с человеком на носилках, "
        "30 м/мин.\\par\n"
        "\\pard\\qj\\fi709 Длину пути спасения будем принимать максимально возможной для наиболее удаленных "
        "от эвакуационного выхода немобильных людей.\\par\n"
        "\\pard\\qj\\fi709 Расчет:\\par\n"
        "\\pard\\qc {\\field{\\*\\fldinst {EQ t\\\\s\\\\do4(рсп) = \\\\f(($$t1 + $$t2 + \\\\f($$L1;$$Vc1) + "
        "\\\\f($$L2;$$Vc2) + \\\\f($$L1;$$V1) + \\\\f($$L2;$$V2))\\'b7$$Nnm;0,5\\'b7$$Npers) \\'96 "
        "(\\\\f($$L1;$$V1) + \\\\f($$L2;$$V2)) = $$Result мин}}{\\fldrslt }}\\par\n"
        "}\n");
    return text;
}
