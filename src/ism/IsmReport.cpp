#include "ism/IsmReport.h"

#include "base/u_Errors.h"
#include "ism/IsmChart.h"
#include "ism/IsmReportParams.h"
#include "plan/u_XqIsmClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_UnionModel.h"

TIsmReport::TIsmReport(TFireModel *AModel, TIsmReportParams *AReportParams, quint16 AVersion)
    : TYVReportCommon(TYvReportModel(AModel != nullptr ? AModel->Hollant() : nullptr), AVersion),
      FModel(AModel), FReportParams(AReportParams)
{
    QV_ASSERT(AModel != nullptr && !AModel->IsmModelNil(),
              "IsmReport: нет модели индивидуально-поточной эвакуации");
    if (FReportParams == nullptr) {
        FSelfParams = std::make_unique<TIsmReportParams>();
        FReportParams = FSelfParams.get();
    }
}

TIsmReport::~TIsmReport() = default;

bool TIsmReport::MaxCongestionTimeFit()
{
    return MaxCongestionTimeMin() < 6;
}
double TIsmReport::MaxCongestionTimeMin()
{
    return 0;
}
bool TIsmReport::FillPersonCountInfo(bool)
{
    return false;
}
bool TIsmReport::FillInfoList()
{
    return false;
}
bool TIsmReport::SourceTablePersonByRoom(QString &ARtf)
{
    ARtf.clear();
    return false;
}
bool TIsmReport::SourceTablePerson(QString &ARtf)
{
    ARtf.clear();
    return false;
}
bool TIsmReport::SourceTableRoom(QString &ARtf)
{
    ARtf.clear();
    return false;
}
bool TIsmReport::SourceTableDoor(QString &ARtf)
{
    ARtf.clear();
    return false;
}
bool TIsmReport::SourceTableStair(QString &ARtf)
{
    ARtf.clear();
    return false;
}
bool TIsmReport::SourceImageFloor(QString &ARtf, int, bool)
{
    ARtf.clear();
    return false;
}
bool TIsmReport::ResultTableInspector(QString &ARtf)
{
    ARtf.clear();
    return false;
}
bool TIsmReport::ResultTablePerson(QString &ARtf)
{
    ARtf.clear();
    return false;
}
bool TIsmReport::ResultTableSafeArea(QString &ARtf)
{
    ARtf.clear();
    return false;
}
bool TIsmReport::ResultDinamicChart(QString &ARtf)
{
    ARtf.clear();
    return false;
}
bool TIsmReport::ResultDensityChart(QString &ARtf)
{
    ARtf.clear();
    return false;
}
bool TIsmReport::ResultDensityMap(QString &ARtf, int)
{
    ARtf.clear();
    return false;
}
QList<int> TIsmReport::SchemeSeconds()
{
    return {};
}
void TIsmReport::DrawMMGroupLegend(QImage &, const QSet<int> &) {}
QString TIsmReport::MMGroupLongName(int AMMGroup)
{
    return ::GetMMGroupName(AMMGroup, true);
}
void TIsmReport::GenerateBody(QByteArray &) {}
QString TIsmReport::GetMMGroupName(int AMMGroup)
{
    return MMGroupLongName(AMMGroup);
}
QString TIsmReport::PersonPlace(const TXqPerson *) const
{
    return QStringLiteral("-");
}
QString TIsmReport::PersonGroupName(const TXqPerson *) const
{
    return QStringLiteral("-");
}
