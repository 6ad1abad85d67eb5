#pragma once
// The windows and services of the program that the lower layers reach without knowing them: the
// dictionaries' pickers, the editors of higher layers, the report viewer, the floor manager. The
// shell fills the members once at start-up (InstallHostServices, shell/ui/u_WindowHooks.cpp); a
// member listed with a reason below may stay empty, and the layer then does its own default.
// Messages, questions, modal runs and file choices are not here: they go through UserPrompts().
// GUI thread only. Plain declarations, so that every layer may include this header.
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPoint;
class QUrl;
class QWidget;
class TFireModel;
class TGeneralProject;
class TGeneralReportBuilder;
class TXqReportParams;
class TZoneMath;
class Tf_progress;
class TFMScenario;
class TScenario;
class TScale;
class TFloorList;
struct TPickedDevice;

struct THostServices {
    // ---- Filled at start-up: the lower layer has no way of its own.
    // The model options dialog on a page: 1 accepted, 12 accepted with a change of the
    // project-wide options, anything else cancelled.
    std::function<int(TFireModel *AModel, int APage)> ModelOptions;
    // The floor manager of a project's model.
    std::function<void(TFireModel *AModel, TFMScenario *AProject)> FloorManager;
    // The outdoor-temperature dictionary: degrees Celsius, nullopt when nothing was picked.
    std::function<std::optional<double>(QWidget *AParent)> PickTmax;
    // The fire-protection dictionary's devices for the assessment's tables; false when cancelled.
    std::function<bool(QWidget *AParent, QList<TPickedDevice> &ADevices)> PickDevices;
    // The report text editor over a text of the assessment file whose other texts take
    // AOtherTextBytes: true with the edited RTF on OK.
    std::function<bool(QWidget *AParent, const QString &ACaption, QString &ARtf, qint64 AOtherTextBytes)>
        EditRtf;
    // The individual-flow report of a scenario's model.
    std::function<void(QWidget *AParent, TScenario *AScenario)> ShowIsmReport;
    // The individual-flow calculation window over a model.
    std::function<void(TFireModel *AModel)> OpenIsmWindow;
    // A finished report shown to the user: opened, or its place told.
    std::function<void(const QString &AFileName)> ShowReport;
    // The scale tool's set-scale dialog for AScale near the screen point APoint ((-1, -1): over
    // the main window): 1 accepted, 12 accepted for all floors, 2 cancelled, 11 the scale was
    // cleared. AForAll fixes the choice for all floors.
    std::function<int(TScale *AScale, TFloorList *AFloorList, const QPoint &APoint, bool AForAll)>
        ScaleDialog;
    // A model is about to be destroyed: windows showing it forget it.
    std::function<void(const TFireModel *AModel)> ModelDestroyed;
    // The background picture of floor AFloorIndex (-1: the active one) edited in an outside
    // program, the window that waits for it taking the edited picture back into the model.
    std::function<void(TFireModel *AModel, int AFloorIndex)> EditBackImage;

    // ---- Empty in the program: the layer's own way, which a test replaces.
    // A file or address handed to the desktop's program for it; true when it was started.
    std::function<bool(const QUrl &AUrl)> OpenWithDesktop;
    // A file opened with a program the user picks; true when it was started.
    std::function<bool(const QString &AFileName, QWidget *AParent)> OpenWithProgram;
    // A survey draft's photo, audio or video started (AOpenAs: with a program the user picks): a
    // handle for CloseMedia, 0 when nothing started; and closing it.
    std::function<std::int64_t(const QString &AFileName, bool AOpenAs)> StartMedia;
    std::function<void(std::int64_t AHandle)> CloseMedia;
    // The folder the program runs from (the drafts' icons lie under it).
    std::function<QString()> ProgramFolder;
    // The zone model's results window; AShortResultFileName empty: nothing to accept. True for OK.
    std::function<bool(TFireModel *AModel, TZoneMath *AZoneMath, const QString &AShortResultFileName,
                       std::uint16_t AVersion, TXqReportParams *AReportParams, bool AStopped)>
        ShowZoneResult;
    // The progress window of foreground zone runs.
    std::function<Tf_progress *()> ZoneProgressWindow;
    // The builder of the summary report, made at its first generation.
    std::function<std::unique_ptr<TGeneralReportBuilder>(TGeneralProject *AReport)> MakeReportBuilder;
};

THostServices &HostServices();

// Every member with its name and, for a member the running program may leave empty, the reason;
// AVisit(name, member, reason) is called with each. The wiring test reads the list, so a member
// added above must be added here as well (the test compares the sizes).
template <typename F> void ForEachHostService(THostServices &AServices, F &&AVisit)
{
    AVisit("ModelOptions", AServices.ModelOptions, nullptr);
    AVisit("FloorManager", AServices.FloorManager, nullptr);
    AVisit("PickTmax", AServices.PickTmax, nullptr);
    AVisit("PickDevices", AServices.PickDevices, nullptr);
    AVisit("EditRtf", AServices.EditRtf, nullptr);
    AVisit("ShowIsmReport", AServices.ShowIsmReport, nullptr);
    AVisit("OpenIsmWindow", AServices.OpenIsmWindow, nullptr);
    AVisit("ShowReport", AServices.ShowReport, nullptr);
    AVisit("ScaleDialog", AServices.ScaleDialog, nullptr);
    AVisit("ModelDestroyed", AServices.ModelDestroyed, nullptr);
    AVisit("EditBackImage", AServices.EditBackImage, nullptr);
    AVisit("OpenWithDesktop", AServices.OpenWithDesktop, "empty: the desktop's program opens it");
    AVisit("OpenWithProgram", AServices.OpenWithProgram, "empty: the user picks the program");
    AVisit("StartMedia", AServices.StartMedia, "empty: the desktop's program plays it");
    AVisit("CloseMedia", AServices.CloseMedia, "empty: the desktop gives nothing to close");
    AVisit("ProgramFolder", AServices.ProgramFolder, "empty: the program's own folder");
    AVisit("ShowZoneResult", AServices.ShowZoneResult, "empty: the zone model's own results window");
    AVisit("ZoneProgressWindow", AServices.ZoneProgressWindow,
           "empty: the main window's progress window, else one of the run's own");
    AVisit("MakeReportBuilder", AServices.MakeReportBuilder, "empty: the program's own report builder");
}

// The folder the program runs from, ending with "/": HostServices().ProgramFolder when set, else
// the executable's folder.
QString ProgramFolderPath();
// AUrl opened through HostServices().OpenWithDesktop, else by the desktop; true when started.
bool OpenWithDesktop(const QUrl &AUrl);
// AFileName opened through HostServices().OpenWithProgram, else with a program the user picks
// ("Открыть с помощью"); true when started. The program gets the file as its only argument and is
// never started through a shell. A chosen file that is no program is refused with a message.
bool OpenWithChosenProgram(const QString &AFileName, QWidget *AParent);
