#pragma once
// Pictures of one floor of a model variant, drawn as in the plan view but off screen and cut to
// the drawn content with a margin: the background picture, the fire plan and the network. Code
// that holds a variant calls its ExportImage, ExportImageToSourceData, CalcExportRect and
// BoundsRect (TFireModel, defined at the end of u_FloorExport.cpp), which forward here with the
// parts it holds; the free functions serve plans drawn without a variant. GUI thread only (it
// draws with the painters).
#include "base/u_ModelTypes.h"

#include <QImage>
#include <QRect>
#include <QString>

class TGraphicXQ;
class THollant;
class TBackImageList;
class TGlobalState;
class TFireModel;

// What a floor picture is drawn from; nothing here is owned.
struct TFloorExportModel {
    TGraphicXQ *Ovindra = nullptr;
    // nullptr when the network is not in use.
    THollant *Hollant = nullptr;
    TBackImageList *BackImages = nullptr;
    TGlobalState *GlobalState = nullptr;
    // The individual-flow objects are in use.
    bool IsmInUse = false;
};

// The parts of a model variant, with the global settings.
TFloorExportModel FloorExportModelOf(const TFireModel &AModel);

// The drawn content of floor AFloorIndex (0-based) for the draw type; a null QRect when nothing
// is drawn. Right and bottom are far edges.
QRect CalcFloorExportRect(const TFloorExportModel &AModel, int AFloorIndex, TDrawType ADrawType);
// What the viewer fits when it shows a floor (-1: the active one): the background picture, the
// modelling area and the network; a null QRect when there is nothing.
QRect FloorBoundsRect(const TFloorExportModel &AModel, int AFloorIndex);

// Draws the floor into APicture, cut to the content plus AMargins plan pixels on every side. An
// empty floor gives False, or with AIsEmptyPic a white square of 100 + 2 * AMargins. AIsFullYV
// draws every label of the network; ToSourceData draws room unions as single rooms; AT >= 0
// shows the persons at that result step.
bool ExportFloorImage(const TFloorExportModel &AModel, QImage &APicture, int AFloorIndex, TDrawType ADrawType,
                      bool AIsShowFireSite, bool AIsFullYV, bool AIsEmptyPic, int AMargins, bool ToSourceData,
                      int AT);
// The same into a Windows bitmap file (replaced only when the new one is complete), without
// individual-flow results and with unions drawn room by room; a write error raises EQvError.
bool ExportFloorImage(const TFloorExportModel &AModel, const QString &AFileName, int AFloorIndex,
                      TDrawType ADrawType, bool AIsShowFireSite, bool AIsFullYV, bool AIsEmptyPic,
                      int AMargins);
// The fire-plan picture of the source-data part of the reports.
bool ExportFloorImageToSourceData(const TFloorExportModel &AModel, QImage &APicture, int AFloorIndex,
                                  bool AIsShowFireSite);
