#pragma once
// Temporary files of the network reports: each lives in a fresh subfolder of the report folder
// and is listed in a removal list, so that a later pass deletes it once nothing holds it open.
// GUI thread only.
#include <QByteArray>
#include <QString>

class TGrTemp {
public:
    // The report folder: work folder + "Report/" (not created).
    static QString ReportPath();
    // The removal list: work folder + "NeedRemove.NeedRemove", one full file name a line.
    static QString RemoveListFileName();
    // Creates the report folder and a new subfolder named by a new GUID text, and returns
    // report folder + GUID + "/" + shortFileName, which is added to the removal list.
    // The file itself is not created.
    static QString GetReportTempFileName(const QString &shortFileName);
    // Writes ADocument whole to a new file GetReportTempFileName(AShortName) and returns its name.
    // EQvFileError when it cannot be written, naming the report folder (never the file, which the
    // next start deletes) and the system's reason; nothing is left then.
    static QString WriteReport(const QString &AShortName, const QByteArray &ADocument);
    // Deletes the listed files and their emptied folders, last line first; files that cannot
    // go yet stay listed for a later pass. Only files inside the report folder are deleted.
    static void ClearReportFiles();
};
