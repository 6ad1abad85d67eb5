#pragma once
// The fire-plan painter: draws one floor of a fire plan (rooms, unions, doors, windows,
// openings, calculation points, room names and the individual-flow objects) onto ARGB32 images
// with QPainter. In the plan view it keeps a main layer (the finished plan), a construction layer
// (the object being drawn, or the scale line) and the floor's background picture; off screen it
// draws into any image (floor picture export). GUI thread only.
#include "base/u_Floors.h"
#include "project/u_PlanLayers.h"
#include "project/u_UnionModelIntf.h"

#include <QBrush>
#include <QImage>
#include <QLine>
#include <QPolygon>
#include <QString>

#include <array>

class QPainter;
class TGlobalState;
class TGraphicXQ;
class TGraphicRoom;
class TRoomUnion;
class TGraphicDoor;
class TXqPolygonObject;
class TStairWay;
class TXqPerson;
class TXqSize;
struct TDirectImage;

// Fill and outline of one object, 0xAARRGGBB.
struct TXqColors {
    quint32 Fill = 0;
    quint32 Line = 0;
    bool operator==(const TXqColors &) const = default;
};

// Round(1.5 t) limited to 255, and Round(0.5 t); halves to even.
int AlphaOneAndHalf(int t);
int AlphaHalf(int t);

// The hatch of hatched areas: every pixel (x, y) of the plan on the pattern gets the colour, the
// others stay. Diagonal patterns only: FDiagPattern (x - y) mod 8 = 0, BDiagPattern
// (x + y) mod 8 = 0, DiagCrossPattern either; any other style paints nothing.
class TBrushPolygonFiller {
public:
    TBrushPolygonFiller(Qt::BrushStyle AStyle, quint32 AColor) : FStyle(AStyle), FColor(AColor) {}

    static bool IsPatternPixel(Qt::BrushStyle AStyle, int x, int y);
    bool PaintsNothing() const;
    // An 8 x 8 texture; with the painter's brush origin at (0, 0) the pattern is anchored at the
    // plan's origin, so neighbouring areas continue each other's lines.
    QBrush Brush() const;
    // Lays the hatch over the polygon (even-odd rule, not antialiased).
    void Fill(QPainter &APainter, const QPolygon &APolygon) const;

private:
    Qt::BrushStyle FStyle;
    quint32 FColor;
};

class TXqPainter : public IXqPainter {
public:
    TXqPainter();
    ~TXqPainter() override;
    TXqPainter(const TXqPainter &) = delete;
    TXqPainter &operator=(const TXqPainter &) = delete;

    TGraphicXQ *GraphicXq() const override { return FGraphicXq; }
    void SetGraphicXq(TGraphicXQ *Value) override { FGraphicXq = Value; }
    IPlanScene *Scen() const { return FScen; }
    void StoreScen(IPlanScene *Value);
    TGlobalState *GlobalState() const { return FGlobalState; }
    void SetGlobalState(TGlobalState *Value) override { FGlobalState = Value; }

    TPlanLayer *LayerMain() { return FLayerMain.Image.isNull() ? nullptr : &FLayerMain; }
    TPlanLayer *LayerNewObj() { return FLayerNewObj.Image.isNull() ? nullptr : &FLayerNewObj; }
    // The background picture; nullptr when none is shown.
    TPlanLayer *BackLayer() { return FBackLayer.Image.isNull() ? nullptr : &FBackLayer; }
    QString BackgImgFileName() const { return FBackgImgFileName; }

    bool HasMainLayer() const override { return !FLayerMain.Image.isNull(); }
    void SetMainLayerMasterAlpha(int AAlpha) override;
    bool Visible() const override { return FVisible; }
    void SetVisible(bool Value) override;
    bool IsDrawExcludeFromCalc() const { return FIsDrawExcludeFromCalc; }
    void SetIsDrawExcludeFromCalc(bool Value) { FIsDrawExcludeFromCalc = Value; }
    bool IsSingleUnionRoom() const { return FIsSingleUnionRoom; }
    void SetIsSingleUnionRoom(bool Value) { FIsSingleUnionRoom = Value; }
    bool IsDrawIsm() const { return FIsDrawIsm; }
    void SetIsDrawIsm(bool Value) override { FIsDrawIsm = Value; }
    bool IsDrawIsmResult() const { return FIsDrawIsmResult; }
    void SetIsDrawIsmResult(bool Value) { FIsDrawIsmResult = Value; }
    bool IsShowFireSite() const { return FIsShowFireSite; }
    void SetIsShowFireSite(bool Value) { FIsShowFireSite = Value; }

    // The whole picture of the plan's active floor in the view's layers.
    void Draw() override;
    // The finished plan of a floor into any ARGB32 image whose pixel (0, 0) is the plan point
    // AOrigin (on whole layer blocks, or the origin); AT is the time in seconds for the hazard
    // hatching (-1 none).
    void DrawMain(QImage &ABmp32, int AFloorIndex, int AT, const QPoint &AOrigin = QPoint());
    // False when the plan's builder is not constructing an object.
    virtual bool DrawNewObject(QImage &ABmp32, int AFloorIndex, const QPoint &AOrigin = QPoint());
    // Shows the construction layer only in the construction and scale-setting states.
    void CheckState();
    // The plan's export rectangle of the active floor widened by 15 pixels within the plan bitmap.
    QRect CalcExportRect();
    // Takes the layers out of the view and forgets the background picture.
    void ClearScene();
    // Takes the plan's own layers out of the view and frees them (no plan is shown); the next
    // drawing makes them anew.
    void FreePlanLayers();
    // False when the layers are to be placed anew and drawn again for a view showing the plan
    // rectangle AVisible (see PlanViewPlace). True while there are none.
    bool LayersHold(const QRect &AVisible) const;

    // ---- background picture ----
    void InitRBLayer();
    void UpdateRBLayer(bool ASoft) override;
    // The plan enters the picture-editing state; the view lets the user move and stretch it.
    void StartEditRBLayer() override;
    bool EndEditBackgImg(TFloatRect &ALocation) override;
    bool IsEditingBackground() const { return FRBEditing; }
    // While editing: the picture's new place, chosen by the user.
    void SetBackgroundLocation(const QRectF &ALocation);
    // A missing file removes the current picture. An unreadable one raises EQvError.
    void LoadBackgFromFile(const QString &AFileName) override;
    bool UpdateBackgLocation() override;
    void ClearBackImage(bool ASoft);

    // ---- the drawing rules, open for the export and for checks ----
    TXqColors RoomColors(const TGraphicRoom *ARoom) const;
    TXqColors UnionColors(const TRoomUnion *AUnion) const;
    TXqColors DoorColors(const TGraphicDoor *ADoor) const;
    // The two lines across a four-point window that cut its short sides into thirds.
    static std::array<QLine, 2> WindowLines(const QPolygon &APoints);
    // A person's colour by mobility group.
    quint32 PersonColor(int AMMGroup) const;

protected:
    // ANewObj: the construction layer is needed too.
    void PrepareLayers(bool ANewObj);
    void DrawScaleLine(QImage &ABmp32, const QPoint &AOrigin);
    void DrawPolygonObject(QPainter &APainter, const QPolygon &ABounds, bool AHatch, quint32 ALineColor,
                           quint32 AFillColor);
    void DrawRoom(QPainter &APainter, TGraphicRoom *ARoom, bool AHatch);
    void DrawUnionRooms(QPainter &APainter, int AFloorIndex);
    void DrawDoor(QPainter &APainter, TGraphicDoor *ADoor);
    void DrawStair(QPainter &APainter, const TStairWay *AStair, bool AOwnFloor);
    void DrawStairWays(QPainter &APainter, int AFloorIndex);
    void DrawIsmArea(QPainter &APainter, const TXqPolygonObject *AObject, int ABaseColor);
    void DrawSafeArea(QPainter &APainter, const TXqPolygonObject *AObject, bool AWithName);
    void DrawBorder(QPainter &APainter, const TXqPolygonObject *AObject);
    void DrawObstacle(QPainter &APainter, const TXqPolygonObject *AObject);
    void DrawInspector(QPainter &APainter, const TXqPolygonObject *AObject);
    void DrawSizeMark(QPainter &APainter, const TXqSize *ASize);
    void DrawRoomNames(QPainter &APainter, int AFloorIndex);
    void DrawCalcPoints(QPainter &APainter, int AFloorIndex);
    void DrawPersons(QPainter &APainter, int AFloorIndex);
    void DrawPersonPath(QPainter &APainter, TXqPerson *APerson, int AFloorIndex, bool AHighlighted);
    void DrawPerson(QPainter &APainter, TXqPerson *APerson, int AFloorIndex);
    int TranspRoom() const;
    int TranspDoor() const;
    bool IsExcluded(bool AInCalc) const { return FIsDrawExcludeFromCalc && !AInCalc; }

private:
    void LoadBackImageLayer(const QString &AFileName);
    TFloor *ActiveFloorObj() const;

    QString FBackgImgFileName;
    // The image DrawMain is drawing on, for the direct rectangle fills; nullptr otherwise.
    const TDirectImage *FDirect = nullptr;
    TGraphicXQ *FGraphicXq = nullptr;     // not owned
    IPlanScene *FScen = nullptr;          // not owned
    TGlobalState *FGlobalState = nullptr; // not owned
    QSize ScenSize{0, 0};
    // The main layer lost its picture (new or moved) and is drawn even while an object is built.
    bool FMainStale = true;
    // The main layer holds the view (a background colour covering the canvas), else the content.
    bool FMainFollowsView = false;
    TPlanLayer FLayerMain;
    TPlanLayer FLayerNewObj;
    TPlanLayer FBackLayer;
    bool FRBInitialized = false;
    bool FRBEditing = false;
    bool FVisible = false;
    bool FIsDrawExcludeFromCalc = true;
    bool FIsSingleUnionRoom = false;
    bool FIsDrawIsm = false;
    bool FIsDrawIsmResult = true;
    bool FIsShowFireSite = true;
};
