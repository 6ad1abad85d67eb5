#pragma once
// Opening a finished report for the user: the one way every report command shows its file. The
// shell's host services show it the program's way (the desktop's program, else a message telling
// where the file is kept); without them the desktop's program is asked and a failure goes unseen.
// GUI thread only.
#include <QString>

// Shows a written report through HostServices().ShowReport.
void OpenReportFile(const QString &AFileName);
