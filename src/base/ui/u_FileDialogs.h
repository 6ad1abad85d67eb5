#pragma once
// The program's file dialogs: Qt's own dialog, in Russian whatever the system's language (Qt's
// Russian catalogue for its words, the Russian locale for its dates and sizes), starting in the
// folder the user last chose a file in, else the user's documents. Every file dialog of the
// program is prepared here and run by the window's prompts (base/ui/u_WindowPrompts.h). GUI thread only.
#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// The folder a dialog given no file starts in: the folder of the last file chosen in a dialog
// of this run, else the folder of the most recent project of the reopen list, else the user's
// documents.
QString FileDialogStartFolder();
// Remembers the folder of a chosen file (or a chosen folder) for the next dialog.
void RememberFileDialogFolder(const QString &AFileName);
// Forgets the remembered folder (tests).
void ForgetFileDialogFolder();

// Readies a dialog made elsewhere: Qt's dialog, Russian locale, the start folder when the caller
// set none (ADirectory empty), else ADirectory (a file name: its folder, and the name selected
// in a save dialog).
void PrepareFileDialog(QFileDialog &ADialog, const QString &ADirectory = QString());
