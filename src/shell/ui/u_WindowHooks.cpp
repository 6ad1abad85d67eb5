#include "shell/ui/u_WindowHooks.h"

#include "base/u_Cp1251.h"
#include "base/u_ReportOpener.h"
#include "ism/IsmReport.h"
#include "ism/ui/u_IsmCalculate.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "report/ui/ReportRtfEditor.h"
#include "risk/uGeneralProject.h"
#include "risk/uScenario.h"
#include "risk/ui/uRiskEditorKit.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_CalcCommands.h"
#include "shell/ui/u_ReportShow.h"

#include <QApplication>

void InstallWindowHooks(TActions_DataModule &AModule)
{
    // The assessment keeps its texts as strings; the editor reads and writes RTF bytes, which the
    // writer keeps within code page 1251 escapes.
    RiskUiHooks().EditRtf = [](QWidget *AParent, const QString &ACaption, QString &ARtf) {
        QByteArray out;
        if (!TfrmReportRtfEditor::Edit(StrToCp1251(ARtf), out, ACaption, AParent))
            return false;
        ARtf = Cp1251ToStr(out);
        return true;
    };
    RiskUiHooks().ShowIsmReport = [](QWidget *, TScenario *AScenario) {
        if (AScenario == nullptr || AScenario->FireModel() == nullptr)
            return;
        TGeneralProject *project = AScenario->OwnerReport();
        TIsmReport report(AScenario->FireModel(), project ? &project->IsmReportParams() : nullptr,
                          quint16(project ? project->VersionReport() : 0));
        report.GenerateAndShow(false);
    };
    IsmWindowOpener() = [&AModule](TFireModel *AModel) {
        TProjectCommands *commands = AModule.ProjectCommands();
        auto *project = commands ? dynamic_cast<TGeneralProject *>(commands->Report()) : nullptr;
        ShowIsmCalculateWindow(AModule.MainWindow, AModel, project ? &project->IsmReportParams() : nullptr);
        if (TfrmIsmCalculate *window = IsmCalculateWindow())
            window->OnAfterCalculate = [&AModule] {
                if (AModule.ModelTree)
                    AModule.ModelTree->update();
            };
    };
    // Every report the user asks for is seen: opened, or its place told.
    ReportOpener() = [&AModule](const QString &AFileName) {
        TFMScenario *project = AModule.ModelScenario();
        QWidget *parent = QApplication::activeModalWidget();
        ShowReportFile(AFileName, project ? project->SavedFileName() : QString(),
                       parent ? parent : AModule.MainWindow);
    };
    // The calculation window outlives the models it shows.
    TFireModel::SetDestroyHook([](const TFireModel *AModel) { ForgetIsmCalculateModel(AModel); });
}

void ClearWindowHooks()
{
    RiskUiHooks().EditRtf = nullptr;
    RiskUiHooks().ShowIsmReport = nullptr;
    IsmWindowOpener() = nullptr;
    ReportOpener() = nullptr;
    TFireModel::SetDestroyHook(nullptr);
}
