#pragma once
// File-name, program-version, shell and history-copy helpers.
#include <QString>
#include <QStringList>

// The four-part file version of the program file FileName ("1.0.0.0"); empty for any other file,
// since only the running program carries version data (built into it by CMake).
QString GetExeFileVersion(const QString &FileName);
// The running program's version.
QString GetAppVersion();
// The version parts and the product name of FileName. A file without version data leaves the
// outputs as they were and gives false.
bool GetFileVersionAndProduct(const QString &FileName, int &Major, int &Minor, int &Release, int &Build,
                              QString &ProductName);

// The file's folder + its name without extension + Suffix + its extension.
QString AddFileNameSuffix(const QString &FileName, const QString &Suffix);
// Opens the folder in the desktop's file manager; true when that was started.
bool OpenFolderInExplorer(const QString &Folder);

// Moves FileName into the folder "History" beside it as name + "_" + local time
// "yyyyMMddHHmmsszzz" + extension (a name too long for that is cut as FitFileName cuts it). With
// MaxCount > 0 and more than MaxCount copies, the oldest copy goes to the trash (deleted where there
// is none). True when there was nothing to move.
bool MoveFileToHistory(const QString &FileName, int MaxCount);
// The same, but FileName stays where it is: the copy is a second name of the file (a copy where the
// file system has none), made before a save replaces the file by a rename, so that the file is at
// its place at every moment. False when no copy could be made.
bool CopyFileToHistory(const QString &FileName, int MaxCount);
// Appends the full names of the history copies of FileName to List.
void ListHistoryCopies(const QString &FileName, QStringList &List);
