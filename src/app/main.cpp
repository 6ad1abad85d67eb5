#include "base/u_GlobalState.h"
#include "base/u_Version.h"
#include "base/u_YV_DrawingSets.h"
#include "base/u_YV_GrTempFiles.h"
#include "shell/ui/u_Main_Union.h"
#include "shell/ui/u_SystemError.h"

int main(int argc, char **argv)
{
    TQvApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvantile"));
    GlobalState();
    DrawingSets();
    // Report files of the previous run: removed at start-up, when no viewer holds them open.
    TGrTemp::ClearReportFiles();
    int rc = 0;
    {
        Tfm_Main window;
        window.show();
        rc = app.exec();
    }
    SaveAndFreeDrawingSets();
    FreeGlobalState();
    return rc;
}
