#pragma once
// The file choices for projects, single models and background pictures, with their fixed titles
// and filters, asked through the installed prompts (base/u_UserPrompts.h). GUI thread only.
#include <QString>
#include <QStringList>

class QWidget;

// Filters in the dialogs' "caption|pattern|..." form.
extern const char *const ProjectFilesFilter;
extern const char *const NewProjectsFilter;
extern const char *const PictureFilesFilter;
// "caption|pattern|caption|pattern" to the Qt entries "caption (pattern1 pattern2)".
QStringList ToQtFileFilter(const QString &AFilter);

// The dialogs start in the folder of ACurrentFileName (saving a project: at that file), else in
// the folder last chosen. An open answers an existing file only; a save adds ".fmt" to a name
// without an extension.
bool SelectOpenProjectFile(const QString &ACurrentFileName, QString &AFileName, QWidget *AParent = nullptr);
bool SelectSaveProjectFile(const QString &ACurrentFileName, QString &AFileName, QWidget *AParent = nullptr);
bool SelectOpenModelFile(const QString &ACurrentFileName, bool &AIsLegacy, QString &AFileName,
                         QWidget *AParent = nullptr);
bool SelectSaveModelFile(const QString &ACurrentFileName, bool &AIsLegacy, QString &AFileName,
                         QWidget *AParent = nullptr);
bool SelectPictureFile(const QString &ATitle, const QString &ACurrentFileName, QString &AFileName,
                       QWidget *AParent = nullptr);
