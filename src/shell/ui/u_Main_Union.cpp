#include "shell/ui/u_Main_Union.h"

#include "base/u_Version.h"

Tfm_Main::Tfm_Main(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QvApplicationTitle());
    resize(1114, 700);
}
