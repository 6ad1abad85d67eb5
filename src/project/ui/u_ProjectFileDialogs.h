#pragma once
// The file dialogs for projects, single models and background pictures, with their fixed
// titles and filters. GUI thread only.
#include <QString>

class QWidget;

// Filters in the dialogs' "caption|pattern|..." form.
extern const char *const ProjectFilesFilter;
extern const char *const NewProjectsFilter;
extern const char *const PictureFilesFilter;
// "caption|pattern|caption|pattern" to the Qt form "caption (pattern1 pattern2);;...".
QString ToQtFileFilter(const QString &AFilter);

bool SelectOpenProjectFile(const QString &ACurrentFileName, QString &AFileName, QWidget *AParent = nullptr);
bool SelectSaveProjectFile(const QString &ACurrentFileName, QString &AFileName, QWidget *AParent = nullptr);
bool SelectOpenModelFile(const QString &ACurrentFileName, bool &AIsLegacy, QString &AFileName,
                         QWidget *AParent = nullptr);
bool SelectSaveModelFile(const QString &ACurrentFileName, bool &AIsLegacy, QString &AFileName,
                         QWidget *AParent = nullptr);
bool SelectPictureFile(const QString &ATitle, const QString &ACurrentFileName, QString &AFileName,
                       QWidget *AParent = nullptr);
