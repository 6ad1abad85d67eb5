// Taking the models' current results into the assessment scenarios.
#include "base/FileUtils.h"
#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "base/xml/u_XmlDocument.h"
#include "fire/u_ReportXml.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "risk/uScenario.h"

#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

namespace {

// The zone model writes the toxic gases as "t_OFP_Roi[1]"; XML names take no brackets, so the
// document is read with them dropped.
std::unique_ptr<pugi::xml_document> LoadZoneShortResult(const QString &AFileName)
{
    QByteArray data;
    if (const QString refused = ReadFileWithin(AFileName, MaxZoneShortResultBytes, data); !refused.isEmpty())
        throw EQvError(QStringLiteral("Не удалось открыть файл результата расчета ОФП \"%1\": %2")
                           .arg(AFileName, refused));
    for (const char *gas : {"1", "2", "3"})
        data.replace(QByteArray("t_OFP_Roi[") + gas + ']', QByteArray("t_OFP_Roi") + gas);
    auto doc = std::make_unique<pugi::xml_document>();
    XmlParseDocument(*doc, data);
    return doc;
}

} // namespace

void TGeneralProject::UpdateResultCalc()
{
    for (TScenario *s : *FScenarioList) {
        try {
            UpdateScenarioResults(s);
        } catch (const EQvAssertion &) {
            throw;
        } catch (const EQvError &e) {
            // This scenario keeps its results; the others go on.
            UserPrompts().Message(nullptr, TPromptIcon::Information, QString(),
                                  QStringLiteral("Результаты расчета сценария %1 \"%2\" не прочитаны: %3")
                                      .arg(s->Number())
                                      .arg(s->GetName(), e.message()));
        }
    }
}

void TGeneralProject::UpdateScenarioResults(TScenario *S)
{
    TFireModel *m = S->FireModel();
    TGraphicXQ *plan = m->Ovindra();
    TResultInfo xqInfo = S->XqResultInfo;
    TResultInfo yvInfo = S->YvResultInfo;
    TResultInfo ismInfo = S->IsmResultInfo;
    bool replaceBlock = false;
    bool replaceEvac = false;
    bool resetSquare = false;
    std::unique_ptr<pugi::xml_document> block;
    std::unique_ptr<pugi::xml_document> evac;
    bool refreshXq = false;
    bool refreshYv = false;

    // 1. Zone results.
    const TResultInfo emptyInfo;
    const TResultInfo &modelXq = plan != nullptr ? *plan->XqResultInfo() : emptyInfo;
    if (!xqInfo.SameAs(modelXq)) {
        if (!modelXq.IsEmpty()) {
            const QString resultFile = FScenarioModel->GetXqResultFileName(m);
            const QString shortFile = FScenarioModel->GetXqResultShortXmlFileName(m);
            // The short result is read now, so it is unpacked from the package; the run's own file
            // only when it is shown or reported.
            if (const QString refused = FScenarioModel->FetchResultFile(shortFile); !refused.isEmpty()) {
                UserPrompts().Message(nullptr, TPromptIcon::Warning, QString(), refused);
                return;
            }
            if (!FScenarioModel->HasResultFile(resultFile) || !QFileInfo::exists(shortFile)) {
                // Nothing of the scenario changes, so the next call tries again.
                UserPrompts().Message(
                    nullptr, TPromptIcon::Information, QString(),
                    QStringLiteral("Отсутствуют результаты расчета ОФП для сценария %1. Нужно выполнить "
                                   "расчет ОФП")
                        .arg(S->Number()));
                return;
            }
            block = LoadZoneShortResult(shortFile);
            resetSquare = !xqInfo.SameFirstAs(modelXq); // a new calculation from scratch
        }
        replaceBlock = true;
        xqInfo.Assign(&modelXq);
        refreshXq = true;
    }

    // 2. Flow results.
    const TResultInfo &modelYv = m->Hollant() != nullptr ? *m->Hollant()->ResultInfo() : emptyInfo;
    if (!yvInfo.SameAs(modelYv)) {
        if (modelYv.IsEmpty()) {
            replaceEvac = true;
            yvInfo.Assign(&modelYv);
            refreshYv = true;
        } else {
            auto doc = std::make_unique<pugi::xml_document>();
            // A scheme with errors keeps the old stamps and report, so the next call tries again.
            if (BuildYvXmlReport(m, *doc)) {
                evac = std::move(doc);
                replaceEvac = true;
                yvInfo.Assign(&modelYv);
                refreshYv = true;
            }
        }
    }

    // 3. Individual-flow results.
    const TResultInfo &modelIsm = plan != nullptr ? *plan->IsmResultInfo() : emptyInfo;
    if (!ismInfo.SameAs(modelIsm)) {
        ismInfo.Assign(&modelIsm);
        evac.reset();
        replaceEvac = true;
        refreshYv = true;
    }

    // 4. Everything read so far goes in; a result that cannot be read puts the old state back.
    std::unique_ptr<pugi::xml_document> oldBlock;
    std::unique_ptr<pugi::xml_document> oldEvac;
    const TResultInfo oldXq = S->XqResultInfo;
    const TResultInfo oldYv = S->YvResultInfo;
    const TResultInfo oldIsm = S->IsmResultInfo;
    const long double oldSquare = S->FireSiteSquare;
    const double oldRoomAr = S->Zdanie().FFireRoomAr;
    if (replaceBlock) {
        oldBlock = S->TakeBlockXml();
        S->SetBlockXml(std::move(block));
    }
    if (replaceEvac) {
        oldEvac = S->TakeEvacXml();
        S->SetEvacXml(std::move(evac));
    }
    S->XqResultInfo = xqInfo;
    S->YvResultInfo = yvInfo;
    S->IsmResultInfo = ismInfo;
    if (resetSquare)
        S->FireSiteSquare = 0;
    try {
        S->SetupFireSiteSquare();
        S->RefreshCalcPointList(refreshXq, refreshYv);
    } catch (...) {
        if (replaceBlock)
            S->SetBlockXml(std::move(oldBlock));
        if (replaceEvac)
            S->SetEvacXml(std::move(oldEvac));
        S->XqResultInfo = oldXq;
        S->YvResultInfo = oldYv;
        S->IsmResultInfo = oldIsm;
        S->FireSiteSquare = oldSquare;
        S->Zdanie().FFireRoomAr = oldRoomAr;
        throw;
    }

    // 5. The user must give the total of non-evacuated persons once any point has some.
    if (refreshXq || refreshYv) {
        const int sum = S->CalcPointList().SumNeevacCountByUser();
        S->Zdanie().FNneev = sum > 0 ? -1 : sum;
    }
}
