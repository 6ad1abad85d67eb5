#include "shell/ui/u_WindowHooks.h"

#include "base/u_Cp1251.h"
#include "base/u_HostServices.h"
#include "base/ui/USetScale.h"
#include "ism/IsmReport.h"
#include "ism/ui/u_IsmCalculate.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_BackImageEditForm.h"
#include "report/ui/ReportRtfEditor.h"
#include "risk/uGeneralProject.h"
#include "risk/uScenario.h"
#include "risk/ui/uRiskEditorKit.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_CalcCommands.h"
#include "shell/ui/u_FloorManager.h"
#include "shell/ui/u_ReportShow.h"

#include <QApplication>

void InstallHostServices(TActions_DataModule &AModule)
{
    THostServices &host = HostServices();
    // The zone-model procedures reach the two dialogs of the command module; the options dialog
    // works on the current project's commands, and without a project there is nothing to show.
    host.ModelOptions = [&AModule](TFireModel *AModel, int APage) {
        TProjectCommands *commands = AModule.ProjectCommands();
        return commands && commands->OnModelOptions ? commands->OnModelOptions(AModel, APage) : 0;
    };
    host.FloorManager = &TFloorManagerForm::Edit;
    // The model parameters editor and the assessment's device tables pick from the dictionaries.
    host.PickTmax = [&AModule](QWidget *AParent) { return AModule.PickTmax(AParent); };
    host.PickDevices = [&AModule](QWidget *AParent, QList<TPickedDevice> &ADevices) {
        return AModule.PickFPSDevices(AParent, ADevices);
    };
    // The assessment keeps its texts as strings; the editor reads and writes RTF bytes, which the
    // writer keeps within code page 1251 escapes.
    host.EditRtf = [](QWidget *AParent, const QString &ACaption, QString &ARtf, qint64 AOtherTextBytes) {
        QByteArray out;
        if (!TfrmReportRtfEditor::Edit(StrToCp1251(ARtf), out, ACaption, AOtherTextBytes, AParent))
            return false;
        ARtf = Cp1251ToStr(out);
        return true;
    };
    host.ShowIsmReport = [](QWidget *, TScenario *AScenario) {
        if (AScenario == nullptr || AScenario->FireModel() == nullptr)
            return;
        TGeneralProject *project = AScenario->OwnerReport();
        TIsmReport report(AScenario->FireModel(), project ? &project->IsmReportParams() : nullptr,
                          quint16(project ? project->VersionReport() : 0));
        report.GenerateAndShow(false);
    };
    host.OpenIsmWindow = [&AModule](TFireModel *AModel) {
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
    host.ShowReport = [&AModule](const QString &AFileName) {
        TFMScenario *project = AModule.ModelScenario();
        QWidget *parent = QApplication::activeModalWidget();
        ShowReportFile(AFileName, project ? project->SavedFileName() : QString(),
                       parent ? parent : AModule.MainWindow);
    };
    // The scale tool's dialog.
    host.ScaleDialog = &TFSetScale::OpenModal;
    // The calculation window outlives the models it shows.
    host.ModelDestroyed = [](const TFireModel *AModel) { ForgetIsmCalculateModel(AModel); };
    // The variant's command to edit its background picture.
    host.EditBackImage = [&AModule](TFireModel *AModel, int AFloorIndex) {
        TBackImageEditForm::Execute(AModule.MainWindow, AModel, AFloorIndex);
    };
}

void ClearHostServices()
{
    // What the start-up filled goes; a service left to the layer's own way stays as it is.
    ForEachHostService(HostServices(), [](const char *, auto &AMember, const char *AEmptyReason) {
        if (AEmptyReason == nullptr)
            AMember = nullptr;
    });
}
