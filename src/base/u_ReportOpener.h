#pragma once
// Opening a finished report for the user: the one way every report command shows its file. The
// shell installs the program's way (the desktop's program, else a message telling where the
// file is kept); without it the desktop's program is asked and a failure goes unseen.
// GUI thread only.
#include <QString>
#include <functional>

using TReportOpener = std::function<void(const QString &AFileName)>;

// The installed way; empty: the desktop's program.
TReportOpener &ReportOpener();

// Shows a written report through ReportOpener().
void OpenReportFile(const QString &AFileName);
