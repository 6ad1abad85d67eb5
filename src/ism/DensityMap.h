#pragma once
// The density map of one floor at one second of the stored individual-flow results: the floor's
// background picture, one coloured square per grid cell showing how many persons stand within
// 1.5 m of it with nothing between, and the outlines of the borders, rooms, doors, entries and
// flights. The grid is the one the simulation builds for the floor; the map never runs the
// simulation. Grid and counts are kept per floor and second, so redrawing costs only the drawing.
// GUI thread only (it reads the plan and draws text).
#include "base/misc.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <memory>

class QPainter;
class TFireModel;
class TIsmProject;

// Persons counted per grid cell.
class TDictPosInt {
public:
    // One more person at APos (an absent cell counts 0).
    void Using(const QPoint &APos) { Add(APos, 1); }
    // ACount more persons at APos.
    void Add(const QPoint &APos, int ACount) { FItems[APos] += ACount; }
    void Reserve(int ASize) { FItems.reserve(ASize); }
    int Count(const QPoint &APos) const { return FItems.value(APos, 0); }
    int Size() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }
    const QHash<QPoint, int> &Items() const { return FItems; }

private:
    QHash<QPoint, int> FItems;
};

class TDensityMap {
public:
    static constexpr int MaxCellOnMetr = 10;
    static constexpr int MaxSmallImageSize = 1024;
    // A map drawn at plan size never gets a side longer than this; larger plans are scaled down.
    static constexpr int MaxPictureSide = 4096;
    // Persons within this distance of a cell count for it, m.
    static constexpr double CountRadius = 1.5;
    // The count that gets the last colour of the scale.
    static constexpr int FullCount = 10;

    // The model must have an individual-flow model (EQvError otherwise). ACellOnMetr 0 takes the
    // plan's individual-flow options; more than 10 is taken as 10. With ASmallImage a background
    // larger than 1024 x 1024 is reduced to fit.
    TDensityMap(TFireModel *AFireModel, quint16 ACellOnMetr, bool ASmallImage);
    ~TDensityMap();
    TDensityMap(const TDensityMap &) = delete;
    TDensityMap &operator=(const TDensityMap &) = delete;

    // Draws floor AFloorIndex at second AT. With ASourceSize AImage becomes the size of the
    // modelling area (at most MaxPictureSide a side) and is drawn at plan scale; otherwise the map
    // is fitted into the whole image. ABW draws in white to black instead of blue to red. A floor
    // without a modelling area leaves the image untouched.
    void DrawTo(QImage &AImage, int AFloorIndex, double AT, bool ASourceSize, bool ABW);

    // Builds the grid of the floor unless it is the current one.
    void PrepareFloor(int AFloorIndex);
    // Counts the persons at AT on the current floor; false (nothing done) for the current second.
    bool CalcDensity(double AT);

    quint16 CellOnMetr() const { return FCellOnMetr; }
    int FloorIndex() const { return FFloorIndex; }
    double T() const { return FT; }
    QRect RectSrc() const { return FRectSrc; }
    const TIsmProject *Ism() const { return FIsm.get(); }
    const QImage *BackImage() const { return FBackImage.get(); }
    const TDictPosInt &DensityList() const { return FDensityList; }
    // Times the grid was built and the persons counted, for checking the caching.
    int GridBuildCount() const { return FGridBuildCount; }
    int CountRunCount() const { return FCountRunCount; }

    // Blue, aqua, lime, yellow, red; or white, black.
    static TArrayOfColor Palette(bool ABW);
    // The colour of a cell with ACount persons: 1 the first colour, FullCount and more the last.
    static TColor DensityColor(int ACount, bool ABW);

private:
    void LoadBackImage(int AFloorIndex);
    void DrawOutlines(QPainter &ACanvas, const QRect &ADst) const;

    quint16 FCellOnMetr = 0;
    TFireModel *FFireModel; // not owned
    std::unique_ptr<TIsmProject> FIsm;
    std::unique_ptr<QImage> FBackImage;
    bool FSmallImage;
    int FFloorIndex = -1;
    double FT = -1;
    double FCellSize = 0;
    QRect FRectSrc;
    TDictPosInt FDensityList;
    int FGridBuildCount = 0;
    int FCountRunCount = 0;
};
