/*
 * Starts the program: reserves the heap, creates the application and returns RunApplication's
 * result as exit code.
 */
#include "base/u_HeapReserve.h"
#include "shell/ui/u_Startup.h"
#include "shell/ui/u_SystemError.h"

int main(int argc, char **argv)
{
    ReserveProcessHeap(); // before the first thread starts
    TQvApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvantile"));
    return RunApplication(app);
}
