#include "base/u_Version.h"
#include "shell/ui/u_Main_Union.h"
#include "shell/ui/u_SystemError.h"

int main(int argc, char **argv)
{
    TQvApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvantile"));
    Tfm_Main window;
    window.show();
    return app.exec();
}
