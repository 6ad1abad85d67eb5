#pragma once
// The file dialogs for projects, single models and background pictures, with their fixed
// titles and filters. GUI thread only.
#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

// Filters in the dialogs' "caption|pattern|..." form.
extern const char *const ProjectFilesFilter;
extern const char *const NewProjectsFilter;
extern const char *const PictureFilesFilter;
// "caption|pattern|caption|pattern" to the Qt entries "caption (pattern1 pattern2)".
QStringList ToQtFileFilter(const QString &AFilter);

// Runs a prepared dialog; true when accepted. Tests install one that inspects the dialog and
// chooses a file; nullptr restores the modal dialog.
using TFileDialogRunner = std::function<bool(QFileDialog &ADialog)>;
void SetFileDialogRunner(TFileDialogRunner ARunner);

bool SelectOpenProjectFile(const QString &ACurrentFileName, QString &AFileName, QWidget *AParent = nullptr);
bool SelectSaveProjectFile(const QString &ACurrentFileName, QString &AFileName, QWidget *AParent = nullptr);
bool SelectOpenModelFile(const QString &ACurrentFileName, bool &AIsLegacy, QString &AFileName,
                         QWidget *AParent = nullptr);
bool SelectSaveModelFile(const QString &ACurrentFileName, bool &AIsLegacy, QString &AFileName,
                         QWidget *AParent = nullptr);
bool SelectPictureFile(const QString &ATitle, const QString &ACurrentFileName, QString &AFileName,
                       QWidget *AParent = nullptr);
