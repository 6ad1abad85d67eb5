// Sections of the report that read the people of the building from the evacuation reports.
#include "base/u_Errors.h"
#include "flow/u_YV_Report.h"
#include "ism/IsmReport.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "report/uGeneralReportBuilder.h"
#include "risk/uScenario.h"

#include <QDebug>
#include <algorithm>
#include <array>

namespace {

// The room-wise filling is kept for the owners of the reports; the first fill decides, and the
// room tables need the persons by room.
struct TSectionsReportAccess : TYVReportCommon {
    using TYVReportCommon::FillPersonCountInfo;
};

} // namespace

TYVReportCommon *TGeneralReportBuilder::GetYVReport(TScenario *AScenario)
{
    QV_CHECK(AScenario != nullptr);
    auto found = FYVReportList.find(AScenario);
    if (found != FYVReportList.end())
        return found->second.get();
    TFireModel *model = AScenario->FireModel();
    const auto version = quint16(FReport->VersionReport());
    std::shared_ptr<TYVReportCommon> report;
    if (model == nullptr || model->HollantNil()) {
        report = std::make_shared<TIsmReport>(model, &FReport->IsmReportParams(), version);
    } else {
        TFMScenario *project = GetScenarioModel();
        const int index = project == nullptr ? 1 : std::max(project->ModelList()->IndexOf(model), 1);
        report = std::make_shared<TYVReport>(TYvReportModel(model->Hollant(), index), version,
                                             &FReport->YvReportParams());
    }
    (report.get()->*(&TSectionsReportAccess::FillPersonCountInfo))(true);
    FYVReportList.emplace(AScenario, report);
    if (OnYVReportMade)
        OnYVReportMade(AScenario);
    return report.get();
}

bool TGeneralReportBuilder::InsertPersonCount21(QString &AText, bool &AIsM4, int &AMaxMGN)
{
    AText.clear();
    AIsM4 = false;
    AMaxMGN = 0;
    constexpr int groupCount = 20;
    std::array<int, groupCount> counts{};
    TScenarioList &list = FReport->ScenarioList();
    TYVReportCommon *last = nullptr;
    for (int i = 0; i < list.Count(); ++i) {
        TYVReportCommon *report = GetYVReport(list[i]);
        last = report;
        const TYvPersonCountInfo *info = report->PersonCountInfo();
        if (info == nullptr)
            continue;
        info->LoopMMGroup(-1, [&counts](const TYvPersonCountItem &AItem, bool) {
            // A group number from a damaged file must not index outside the table.
            if (AItem.MMGroup < 0 || AItem.MMGroup >= groupCount) {
                qWarning().noquote() << QStringLiteral("Группа мобильности %1 вне диапазона 0..19 пропущена")
                                            .arg(AItem.MMGroup);
                return;
            }
            counts[size_t(AItem.MMGroup)] = std::max(counts[size_t(AItem.MMGroup)], AItem.PersonCount);
        });
        AMaxMGN = std::max(AMaxMGN, info->TotalMGN());
    }
    AIsM4 = counts[4] > 0;
    if (last == nullptr)
        return false;
    int lastGroup = 0;
    for (int g = 1; g < groupCount; ++g)
        if (counts[size_t(g)] > 0)
            lastGroup = g;
    for (int g = 1; g <= lastGroup; ++g) {
        if (counts[size_t(g)] <= 0)
            continue;
        QString line;
        if (last->SourcePersonCountMMGroupItem(g, counts[size_t(g)], line, g == lastGroup))
            AText += line;
    }
    return lastGroup > 0;
}

QString TGeneralReportBuilder::ScenarioNamesText(const QList<TScenario *> &AScenarios) const
{
    QStringList names;
    TFMScenario *project = GetScenarioModel();
    for (const TScenario *s : AScenarios) {
        TFireModel *model = s->FireModel();
        if (model == nullptr)
            continue;
        if (model->IsDefaultName() && project != nullptr)
            names << QString::number(project->ModelList()->IndexOf(model));
        else
            names << model->Name();
    }
    return names.join(QStringLiteral(", "));
}
