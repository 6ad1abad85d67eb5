/*
 * Builds the RTF report of one zone-model run in memory and opens it. GenerateReport appends each
 * part to rtfsrc in reading order, from the RTF header through title, source data, summary table
 * and result sections to the closing, so the order of its calls is the order of the document. The
 * source data is written here from the model's parameters, rooms and openings, while the result
 * sections are delegated to a TXqReport over the same run. OpenReport then writes the buffer to a
 * file and shows it, so it comes after GenerateReport.
 */
#include "fire/u_Report.h"

#include "base/FileUtils.h"
#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_ReportOpener.h"
#include "base/u_YV_GrTempFiles.h"
#include "fire/XqReport.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_UnionModel.h"
#include "zone/u_Ovindra.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>

namespace xq {

namespace {

const QString RunF1 = QStringLiteral("f1");
constexpr int RunTableWidth = 9000;
constexpr int RunSummaryWidth = 8500;

void RunPar(QByteArray &S, const QString &AText, const char *AFormat, const char *ASize)
{
    WriteRtfParagraph(AText, QString::fromLatin1(AFormat), RunF1, QString::fromLatin1(ASize), S);
}

// Tables of this report start at the left margin.
void RunRow(QByteArray &S, int ACells, int ABorder, int AWidth)
{
    WriteRtfTableRow(ACells, ABorder, {}, AWidth, S, false);
}

// For model parameters: the value goes to text without rounding here, so small rates are not cut
// to two decimals as sizes are.
QString RunReal(double AValue)
{
    return FloatToStr(AValue);
}

// The long mask drops trailing zeros, so 2.5 is not padded to 2.50; how many decimals remain is
// decided by the rounding, not by the mask.
QString RunDecimals(double AValue, int ADigits)
{
    return FormatFloat(QStringLiteral("0.####################"), RoundTo(AValue, ADigits));
}

QString RunSize(double AValue)
{
    return RunDecimals(AValue, 2);
}

// Takes a value already converted to the unit of the table, so the rounding applies to the number
// the reader sees.
QString RunTime(double AValue)
{
    return RunDecimals(AValue, 4);
}

// Keeps the words of an opening's description on one line with the room names they belong to.
const QChar Nbsp(0x00A0);

// The name is user text: it is escaped so that a brace or backslash in it is not read as RTF
// markup. The quotes are added afterwards.
QString Quoted(const QString &AName)
{
    return QLatin1Char('"') + RtfEscape(AName) + QLatin1Char('"');
}

} // namespace

// The zone model and the report options are mandatory and are used later without another check.
// The fire model may be null: the plan is then null too, the kind of load comes from the run, and
// the floor pictures are left out.
TReport::TReport(IXqChartGenerator *AChartGenerator, TZoneMath *AZoneMath, TFireModel *AFireModel,
                 TXqReportParams *AReportParams, uint16_t AVersion)
    : FVersion(AVersion), FChartGenerator(AChartGenerator), FZoneMath(AZoneMath),
      FGraphicXQ(AFireModel != nullptr ? AFireModel->Ovindra() : nullptr), FFireModel(AFireModel),
      FReportParams(AReportParams)
{
    QV_CHECK(FZoneMath != nullptr && FReportParams != nullptr);
    HeaderFolder = GetExePath();
}

// Picks the head file by ProizvodKol: 0, 1 and 2 give header1, header2 and header3, and another
// value gives no head and no message. The file's bytes go in unchanged after the RTF header is
// written, so it must hold an RTF fragment, not a complete document.
bool TReport::PasteTitle()
{
    QString name;
    switch (int(FZoneMath->ModelParams.ProizvodKol)) {
    case 0:
        name = QStringLiteral("header1");
        break;
    case 1:
        name = QStringLiteral("header2");
        break;
    case 2:
        name = QStringLiteral("header3");
        break;
    default:
        break;
    }
    if (!name.isEmpty()) {
        QFile file(QDir(HeaderFolder).filePath(name));
        // Cleared so that an error left by an earlier call is not reported as the reason. If the
        // open fails and errno is still 0, the message falls back to ENOENT.
        errno = 0;
        if (file.open(QIODevice::ReadOnly)) {
            rtfsrc.append(file.readAll());
        } else {
            // A lost head file must not cost the user the whole report.
            const int error = errno;
            LastMessage = QStringLiteral("Не удалось прочитать заголовок отчета \"%1\": %2. Отчет "
                                         "сформирован без заголовка.")
                              .arg(QDir::toNativeSeparators(file.fileName()),
                                   FileReadErrorText(error != 0 ? error : ENOENT, file.fileName()));
            if (ShowMessage)
                ShowMessage(LastMessage);
        }
    }
    WriteRtfEmptyLines(1, rtfsrc);
    return false;
}

bool TReport::GenerateReport()
{
    // Whatever LastMessage holds after the call therefore belongs to this report; an empty text
    // means the head file raised no complaint.
    LastMessage.clear();
    WriteRtfHeader(rtfsrc, false);
    PasteTitle();
    WriteRtfEmptyLines(1, rtfsrc);
    WriteSourceData();
    WriteSummaryTable();
    WriteResults();
    WriteRtfEnd(rtfsrc);
    return false;
}

void TReport::WriteSourceData()
{
    const TModelParams &mp = FZoneMath->ModelParams;
    QByteArray &S = rtfsrc;
    RunPar(S, QStringLiteral("Исходные данные \\par"), "qc\\b", "fs28");
    WriteRtfEmptyLines(1, S);
    // Each table row is written in two steps: a paragraph whose cells end in \cell, then RunRow
    // with the cell count. The number of \cell marks must equal that count, here 3. The same
    // heading serves the fire-load table below.
    const QString head = QStringLiteral("Параметр\\cell Единица измерения\\cell Значение\\cell");
    RunPar(S, head, "qc\\b", "fs20");
    RunRow(S, 3, 30, RunTableWidth);
    RunPar(S,
           QStringLiteral("Время моделирования\\cell c.\\cell ") + RunReal(mp.Tmodel) +
               QStringLiteral("\\cell"),
           "ql\\b0", "fs20");
    RunRow(S, 3, 10, RunTableWidth);
    RunPar(S,
           QStringLiteral("Начальная температура\\cell °K\\cell ") + RunReal(mp.T0) +
               QStringLiteral("\\cell"),
           "ql\\b0", "fs20");
    RunRow(S, 3, 10, RunTableWidth);

    WriteRtfEmptyLines(1, S);
    RunPar(S, QStringLiteral("Размеры помещений:  \\par"), "qc\\b", "fs24");
    RunPar(
        S,
        QStringLiteral("Помещение №\\cell Площадь, м{\\super 2}.\\cell Периметр, м.\\cell Высота, м.\\cell"),
        "qc\\b", "fs20");
    RunRow(S, 4, 30, RunTableWidth);
    // Limits both indexes of the opening matrix below, so that roomName is not asked for a room
    // outside the list.
    const int roomCount = int(FZoneMath->Room.size());
    for (const auto &room : FZoneMath->Room) {
        if (room->FDataList.empty() || room->FDataList[0] == nullptr)
            continue;
        const TRoomData &d = *room->FDataList[0];
        RunPar(S,
               RtfEscape(d.name) + QStringLiteral("\\cell ") + RunSize(d.FS) + QStringLiteral("\\cell ") +
                   RunSize(d.Fp) + QStringLiteral("\\cell ") + RunSize(d.Height) + QStringLiteral("\\cell "),
               "ql\\b0", "fs20");
        RunRow(S, 4, 10, RunTableWidth);
    }

    WriteRtfEmptyLines(1, S);
    RunPar(S, QStringLiteral("Размеры проемов:  \\par"), "qc\\b", "fs24");
    RunPar(S, QStringLiteral("Проем\\cell Ширина, м.\\cell Высота, м.\\cell Процент открытия\\cell"), "qc\\b",
           "fs20");
    RunRow(S, 4, 30, RunTableWidth);
    // A room without data gives an empty name, so its openings are still listed, with empty
    // quotes.
    const auto roomName = [this](int AIndex) {
        const auto &list = FZoneMath->Room[size_t(AIndex)]->FDataList;
        return list.empty() || list[0] == nullptr ? QString() : list[0]->name;
    };
    const TProemMatrix &proems = FZoneMath->Proems;
    for (int i = 0; i < roomCount && i < int(proems.size()); ++i)
        for (const TProemMatrix::TCell &cell : proems.Row(size_t(i))) {
            const int j = cell.j;
            // An opening between two rooms is stored in both directions, so only cells on or above
            // the diagonal are printed. One between rooms 1 and 3 appears at row 1, column 3, and
            // is skipped at row 3, column 1. Diagonal cells are openings to the outside and must
            // stay included.
            if (j < i || j >= roomCount)
                continue;
            for (const TProem &p : cell.List) {
                QString name = QStringLiteral("из") + Nbsp + Quoted(roomName(i));
                if (i == j)
                    name += Nbsp + QStringLiteral("наружу");
                else
                    name += Nbsp + QStringLiteral("в") + Nbsp + Quoted(roomName(j));
                RunPar(S,
                       name + QStringLiteral("\\cell ") + RunSize(p.Width) + QStringLiteral("\\cell ") +
                           RunSize(p.Height) + QStringLiteral("\\cell ") + QString::number(p.OpenPercent) +
                           QStringLiteral("\\cell"),
                       "ql\\b0", "fs20");
                RunRow(S, 4, 10, RunTableWidth);
            }
        }

    WriteRtfEmptyLines(1, S);
    RunPar(S, QStringLiteral("Поверхность горения:  \\par"), "qc\\b", "fs24");
    RunPar(S, QStringLiteral("Горючая нагрузка: "), "ql\\b", "fs24");
    RunPar(S,
           RtfEscape(mp.GorNagruzkaText) + QStringLiteral(" (") +
               RtfEscape(FZoneMath->GorNagruzkaLiteratura) + QLatin1Char(')'),
           "ql\\b0", "fs24");
    WriteRtfEmptyLines(1, S);

    RunPar(S, head, "ql\\b", "fs20");
    RunRow(S, 3, 30, RunTableWidth);
    // The label brings the \cell marks for the name and unit columns, and the third is added after
    // the value. A label with more or fewer than two marks would break the three-cell row.
    const auto loadRow = [&S](const QString &ALabel, const QString &AValue) {
        RunPar(S, ALabel + AValue + QStringLiteral("\\cell"), "ql\\b0", "fs20");
        RunRow(S, 3, 10, RunTableWidth);
    };
    loadRow(QStringLiteral("\\u951\\'3f - Коэффициент полноты горения\\cell -\\cell "), RunReal(mp.Nu));
    loadRow(QStringLiteral("Q - Низшая теплота сгорания\\cell Дж/кг\\cell "), RunReal(mp.Qn));
    QString psi = RunReal(mp.PSIud_orig);
    // The range test comes before the index, so a run without a valid fire room shows the plain
    // rate. With AutoPAvl set, a rate of 0.02 is shown followed by a note giving 0.01; the model's
    // own value is not changed.
    const int fireRoom = FZoneMath->ochag_room;
    if (fireRoom >= 0 && fireRoom < roomCount && FZoneMath->Room[size_t(fireRoom)]->AutoPAvl)
        psi += QStringLiteral(" (т.к. в помещении очага пожара имеется установка автоматического "
                              "пожаротушения, принимаем уменьшенным в 2 раза, т.е. ") +
               RunReal(mp.PSIud_orig / 2) + QLatin1Char(')');
    loadRow(
        QStringLiteral("\\u968\\'3f - Удельная массовая скорость выгорания\\cell кг/(м{\\super 2}·с)\\cell "),
        psi);
    // The row is chosen by the kind of load the plan's options name now (the run's own kind
    // without a plan); its value is the run's. A fire spreading over the floor (a solid load)
    // shows its flame speed; a liquid pool and a linear load show the density.
    const TGorNagruzka kind = FGraphicXQ != nullptr && FGraphicXQ->XQOptions() != nullptr
                                  ? FGraphicXQ->XQOptions()->ModelParams.GorNagruzka
                                  : mp.GorNagruzka;
    if (kind != gnHard)
        loadRow(QStringLiteral("\\u961\\'3f{\\sub Ж} - Плотность жидкости\\cell кг/м{\\super 3}\\cell "),
                RunReal(mp.RoJid));
    else
        loadRow(QStringLiteral("v - Линейная скорость распространения пламени\\cell м/с\\cell "),
                RunReal(mp.Vlin));
    loadRow(QStringLiteral("L{\\sub O2} - Удельный расход кислорода\\cell кг/кг\\cell "), RunReal(mp.Lo2));
    loadRow(
        QStringLiteral("Dm - Дымообразующая способность горящего материала\\cell Нп·м{\\super 2}/кг\\cell "),
        RunReal(mp.D));
    // The rows do not follow the array order: Li holds CO at 0, CO2 at 1 and HCl at 2.
    loadRow(QStringLiteral("L{\\sub CO2} - Максимальный выход CO{\\sub 2}\\cell кг/кг\\cell "),
            RunReal(mp.Li[1]));
    loadRow(QStringLiteral("L{\\sub CO} - Максимальный выход CO\\cell кг/кг\\cell "), RunReal(mp.Li[0]));
    loadRow(QStringLiteral("L{\\sub HCl} - Максимальный выход HCl\\cell кг/кг\\cell "), RunReal(mp.Li[2]));
}

void TReport::WriteSummaryTable()
{
    QByteArray &S = rtfsrc;
    const TXqReportParams &params = *FReportParams;
    WriteRtfEmptyLines(2, S);
    RunPar(S, QStringLiteral("Таблица результатов \\par"), "qc\\b", "fs28");
    WriteRtfEmptyLines(1, S);
    // Times reach the formatter in seconds. In minutes 90 becomes 1.5, and the division comes
    // before the rounding.
    const bool minutes = params.TbUnits == tbuMinutes;
    const TBlockingTimeRows table =
        BlockingTimeRows(*FZoneMath, params, FVersion,
                         [minutes](double ASeconds) { return RunTime(minutes ? ASeconds / 60 : ASeconds); });
    // Ten equal columns share the table width, 850 each. The layout also supplies the font size
    // for the heading and body paragraphs, so text and row definitions come from the same place.
    const TZoneTableLayout layout =
        ZoneTableLayout(table.Header, table.Columns, ZoneEqualWidths(10, RunSummaryWidth), 20, {false, true});
    WriteRtfParagraph(table.Header, QStringLiteral("ql\\b"), RunF1, layout.Size, S);
    WriteRtfString(S, layout.Row(30, false));
    // The body rows share one definition, so it is built once; the heading row has its own with
    // the heavier border.
    const QString row = layout.Row(10, false);
    for (const QStringList &cells : table.Rows) {
        WriteRtfParagraph(TBlockingTimeRows::RowText(cells), QStringLiteral("ql\\b0"), RunF1, layout.Size, S);
        WriteRtfString(S, row);
    }
    WriteRtfEmptyLines(2, S);
}

void TReport::WriteResults()
{
    // The result sections are those of the zone-model report, over the same run and options,
    // except that the hazard-factor charts and tables belong to every run report: without
    // hazard factors in the options they are collected all the same.
    TXqReportParams withOfp = *FReportParams;
    // Set on a copy, so the caller's options stay as they were. The copy is handed over by address
    // and must outlive the sibling report, which its earlier declaration ensures.
    withOfp.IncludeOFPParams = true;
    TXqReport sibling(FFireModel, FZoneMath, &withOfp, FVersion);
    // Has to run before the sections below are requested.
    sibling.Prepare();
    QString text;
    sibling.WriteResultVisionOfpImages(rtfsrc);
    sibling.WriteResultAvgOfpCharts(rtfsrc);
    if (sibling.ResultAvgTableList(text))
        WriteRtfString(rtfsrc, text);
    if (sibling.ResultOfpTableList(text))
        WriteRtfString(rtfsrc, text);
    if (FReportParams->InsertStageImages && FFireModel != nullptr && FGraphicXQ != nullptr)
        for (int floor = 0; floor < FFireModel->FloorCount(); ++floor) {
            // The floor as the plan shows it: a union of rooms is drawn as its rooms, not as the one
            // shape of the source data.
            QImage picture;
            if (!FFireModel->ExportImage(picture, floor, dtOvindra, true, true, true, 15, false, -1))
                continue; // a floor whose picture fails is left out
            // Each floor starts on a new page with its escaped name above the picture. The break
            // is part of this fragment, so a skipped floor leaves no blank page.
            WriteRtfString(rtfsrc, QStringLiteral("\\page") +
                                       RtfParagraph(RtfEscape(FFireModel->FloorName(floor)),
                                                    QStringLiteral("ql"), RunF1, QStringLiteral("fs24")) +
                                       QStringLiteral("\\par") + GraphicToRtfPict(picture));
        }
}

bool TReport::SaveReport(const QString &AFileName)
{
    Q_UNUSED(AFileName);
    return false;
}

// Writes out what rtfsrc holds at the moment of the call. An OpenDocument handler, when set,
// replaces the default opener, and the path is returned in both cases.
QString TReport::OpenReport()
{
    const QString fileName = TGrTemp::WriteReport(QStringLiteral("Отчет.rtf"), rtfsrc);
    if (OpenDocument)
        OpenDocument(fileName);
    else
        OpenReportFile(fileName);
    return fileName;
}

} // namespace xq
