#pragma once
// How the program shows a report it has written: the desktop's program for the file, and when the
// desktop has none, a message telling where the file is kept with a button opening its folder.
// Every report command reaches this through the host services (base/u_ReportOpener.h),
// which the command module installs. GUI thread only.
#include <QString>

class QWidget;

// Where a report the desktop could not open is kept for the user. A file in the program's
// private temporary folders (removed at the next start, hidden from the user) is copied to
// AFolder under a name no file there has yet; any other file stays where it is. Answers the
// kept file's name, empty when the copy failed; AReason then gets why (TryCopyFile).
QString KeepReportFile(const QString &AFileName, const QString &AFolder, QString *AReason = nullptr);

// The folder a copied report goes to: the saved project's folder, else the user's documents.
QString ReportKeepFolder(const QString &AProjectFileName);

// Opens AFileName with the desktop (TActions_DataModule::OpenUrl); when that fails, keeps the
// file (KeepReportFile) and says where in a modal message over AParent, the window the user asked
// for the report in; so does every failure. A file that is not there is said to be not saved.
void ShowReportFile(const QString &AFileName, const QString &AProjectFileName, QWidget *AParent);

// The message's text for a report kept at AKept.
QString ReportNotOpenedText(const QString &AKept, bool ABesideProject);
