#pragma once
// Reading one model variant from a file that is not a project package: an old pair of a fire
// plan ".xqt" and an evacuation network ".yvt" (with optional ".ismxq" and picture files
// B + ".im" + k beside them) or a single-model package. GUI thread only.
#include "base/FileUtils.h"

#include <QString>

#include <utility>
#include <vector>

class TBackImageList;
class TFireModel;
class TFloorList;

// What a project package may unpack to, each entry by its kind (TZipUnpacker::Extract), before and
// while it is written. The description is at most 192 MB on every path that reads it (twice the
// 91 MB of the largest real one, see u_FireModelXml.h); a floor picture at most what a picture
// file may be (MaxPictureFileBytes, u_BackImageList.h); an attachment, any file of the user's,
// only what is left of the package's whole: 4 GiB in all, which leaves room for the largest floor
// pictures of twenty floors, the results and the attachments.
constexpr qint64 MaxPackageDescriptionBytes = qint64(192) << 20;
constexpr qint64 MaxPackageUnpackedBytes = qint64(4) << 30;
// What each kind of stored result may be, as its reader bounds it, checked before and while it is
// unpacked: the assessment "Report/Report.cmrep" (TGReportSerializer::MaxFileBytes), a run's short
// result "Report/XqScen<N>.xqshortexport" (MaxZoneShortResultBytes), a run's result file
// "Report/XqScen<N>.xqresult" (the series a run may hold, 2 GiB, its rooms and openings besides)
// and an individual-flow result "Report/IsmScen<N>.ismresult" (an XML document of the default
// limits). TZipUnpacker::AnyEntrySize for any other entry: no bound of its kind.
constexpr qint64 MaxPackageAssessmentBytes = qint64(256) << 20;
constexpr qint64 MaxPackageZoneShortResultBytes = qint64(64) << 20;
constexpr qint64 MaxPackageZoneResultBytes = qint64(3) << 30;
qint64 PackageResultEntryLimit(const QString &AEntry);
// Unpacks from a project package the floor pictures AImages lists that are not in its folder yet,
// each from the package's picture folder of that folder's name or else, for a package written
// with its pictures under another folder number, from the first other "tmp_Images_*" folder that
// holds it; nothing else of those folders. A picture that declares more than a picture file may
// be is left in the package, not written, and its floor goes without it (AImages holds why,
// TBackImageList::HoldBack); ALeftPacked, when given, gets its entry and the path below the
// package's folder that its file has in AImages. Answers why the pictures were refused
// (TZipUnpacker::Extract).
QString UnpackFloorPictures(TZipUnpacker &APackage, TBackImageList &AImages,
                            std::vector<std::pair<QString, QString>> *ALeftPacked = nullptr);
// The refusal of a file that is no regular file (a device, a pipe, a folder) or is missing: the
// file's name and the reason; empty for a regular file.
QString ProjectFileRefusal(const QString &AFileName);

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
// What the open of AFileName tells the user, in one message, about the floors whose picture cannot
// be shown (too large, claiming more than its file holds, no picture, left packed), naming each
// floor, the picture and the reason: the floor goes without it, the file stays in the project.
// Empty when every floor shows its picture.
QString RefusedFloorPicturesText(const QString &AFileName, TFloorList *AFloors,
                                 const TBackImageList *AImages);
