#pragma once
// Pictures of one floor of a calculated model in which every room is filled with the colour of
// one hazard factor at one moment, between the initial value (first colour) and the critical
// value (last colour), with the room names and a colour scale. GUI thread only (it draws text).
#include "base/misc.h"
#include "project/u_FloorExport.h"
#include "zone/u_Ovindra.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class TFireModel;

// One label of the colour scale; Y is the centre of its line.
struct TGradScaleLabel {
    QString Text;
    int Y = 0;
    bool operator==(const TGradScaleLabel &) const = default;
};

class TVisionOFP {
public:
    static constexpr int MaxSmallImageSize = 1024;

    // The run must be the plan's as it is now: as many rooms as the plan takes into the
    // calculation, with the same IDs where the run knows them. Otherwise EQvError with
    // OutOfDateMessage(), since stored results outlive changes of the plan.
    TVisionOFP(TFireModel *AFireModel, bool ASmallImage, TZoneMath *AZoneMath);
    TVisionOFP(const TFloorExportModel &AModel, bool ASmallImage, TZoneMath *AZoneMath);
    ~TVisionOFP();
    TVisionOFP(const TVisionOFP &) = delete;
    TVisionOFP &operator=(const TVisionOFP &) = delete;

    static QString OutOfDateMessage();
    static bool RunMatchesPlan(TGraphicXQ &APlan, const TZoneMath &AZoneMath);

    bool FIsShowGradScale = true;
    quint16 FWidthGradScale = 100;

    // Paints the picture of the floor into the whole bitmap; ATime in model seconds. An empty
    // floor leaves the bitmap as it is.
    void DrawTo(QImage &ABitmap, TXQParameter AParam, bool ABlack, double ATime, int AFloorIndex);

    // The background of the floor last drawn; nullptr when it has none.
    const QImage *BackImage() const { return FBackImage.get(); }
    // The frame of the floor last drawn, in plan pixels.
    QRect RectSrc() const { return FRectSrc; }

    // Grey (white to black) for black-and-white pictures and always for visibility.
    static TArrayOfColor Palette(TXQParameter AParam, bool ABlack);
    // The scale's name of a factor, "#" for line breaks; empty for other quantities.
    static QString ParamName(TXQParameter AParam);
    // Position of AValue between the initial and the critical value, 0..1; 0 when the two are
    // equal, since nothing can have moved towards a critical value that is the initial one.
    static double ColorPosition(double AValue, double AInit, double ACritical);
    // Labels from ABottom (at the area's bottom) to ATop (at its top) in AIntervals steps; one
    // label when the two are equal.
    static QList<TGradScaleLabel> GradScaleLabels(const QRect &AArea, const QString &AFormat, int AIntervals,
                                                  double ATop, double ABottom);
    static void DrawGradScale(QPainter &ACanvas, const QRect &ARect, const QString &AName,
                              const TArrayOfColor &APalette, const QString &AFormat, int AIntervals,
                              double ATop, double ABottom);

private:
    void LoadFloor(int AFloorIndex);

    TFloorExportModel FModel;
    TZoneMath *FZoneMath;
    std::unique_ptr<QImage> FBackImage;
    bool FSmallImage;
    int FFloorIndex = -1;
    QRect FRectSrc;
};
