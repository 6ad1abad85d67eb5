#include "base/u_GlobalState.h"
#include "base/u_HeapReserve.h"
#include "base/u_YV_DrawingSets.h"
#include "base/u_YV_GrTempFiles.h"
#include "shell/ui/u_Startup.h"
#include "shell/ui/u_SystemError.h"

int main(int argc, char **argv)
{
    ReserveProcessHeap(); // before the first thread starts
    TQvApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvantile"));
    // Settings, home folder and the flow drawing settings come first.
    GlobalState();
    DrawingSets();
    // Report files of the previous run: removed at start-up, when no viewer holds them open.
    TGrTemp::ClearReportFiles();
    const int rc = RunProgram(app);
    SaveAndFreeDrawingSets();
    FreeGlobalState();
    return rc;
}
