#pragma once
// Reading one model variant from a file that is not a project package: an old pair of a fire
// plan ".xqt" and an evacuation network ".yvt" (with optional ".ismxq" and picture files
// B + ".im" + k beside them) or a single-model package. GUI thread only.
#include <QString>

class TFireModel;

// "Ошибка при открытии файла: " and the file, then the reason on a line of its own when given.
QString FileOpenErrorText(const QString &AFileName, const QString &AReason = QString());
// Why a package could not be unpacked, as a sentence: an empty file or no ZIP archive at all, or
// else AReason, the archive helper's own (a broken, unsafe or too large archive).
QString PackageUnpackFailure(const QString &AFileName, const QString &AReason);
// The open error of package AFileName for an error AMessage met while reading its description
// ADescription, unpacked into the temporary folder: the description is named by its own name.
QString PackageDescriptionError(const QString &AFileName, const QString &ADescription,
                                const QString &AMessage);

// The same name with the extension ".yvt" / ".xqt".
QString LegacyEvacFileName(const QString &AFileName);
QString LegacyFireFileName(const QString &AFileName);
// The extension is ".xqt" or ".yvt", in any letter case.
bool IsLegacyPairFileName(const QString &AFileName);

// Reads AFileName into AModel (which is renewed first) and, with ANeedSetViewer, links it to the
// viewer it has. EQvError when a file cannot be read; false without a file name.
bool FireModelLoadFromFile(TFireModel *AModel, bool ANeedSetViewer, const QString &AFileName);
// The reading steps of FireModelLoadFromFile.
void FireModelLoadFromFileExt(TFireModel *AModel, const QString &AFileName, bool AIsOldPair);
// Both sub-models get floors added until they have as many as the larger of them.
void AlignFloorCounts(TFireModel *AModel);
// One picture-list entry per floor, from the pictures inside the fire file or the files
// B + ".im" + k beside the network file AEvacFileName.
void LoadLegacyBackImages(TFireModel *AModel, const QString &AEvacFileName, bool AFromFireFile);
