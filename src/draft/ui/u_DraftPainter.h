#pragma once
// Draws one floor of a survey draft: the floor's layout picture, and over it every item the
// draft's layers accept, with its SVG icon, value labels, arrows, lines and dots; and tells which
// item lies under a point. Item points, icon boxes and label offsets are in model units (the
// pixels of the layout picture); a model point P lands on the items picture at S * (P - B), S the
// scale and B the base point. The plan viewer keeps one painter over its plan (the
// TDraftModelGr32Painter), the draft viewer window one over its own picture. GUI thread only.
#include "draft/u_DraftModel.h"
#include "project/ui/u_ModelViewer.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QPainter;
class QSvgRenderer;
class TDraftModelCustomPainter;

class TDraftIcon {
public:
    TDraftIcon(TDraftModelCustomPainter *AOwner, double AWidth, double AHeight);
    virtual ~TDraftIcon();
    TDraftIcon(const TDraftIcon &) = delete;
    TDraftIcon &operator=(const TDraftIcon &) = delete;

    bool IsEmpty() const { return FIsEmpty; }
    double Width() const { return FWidth; }
    double Height() const { return FHeight; }
    // The box is fitted to the picture's proportions inside itself; False when the file is
    // missing or no picture.
    bool Load(const QString &AFileName);
    QPointF CenterPoint(const QPointF &APos) const { return APos + QPointF(FWidth / 2, FHeight / 2); }
    // Where the icon of an item at APos lies on the items picture: the box scaled by S and AElScale
    // about its centre.
    QRectF ClipRect(const QPointF &APos, double AElScale) const;
    // Renders the icon into ClipRect with the stroke colour AColor (0xAARRGGBB).
    virtual bool Draw(QPainter &APainter, const QPointF &APos, quint32 AColor, double AElScale) = 0;

protected:
    // The picture's natural size.
    virtual bool LoadPicture(const QString &AFileName, double &AWidth, double &AHeight) = 0;
    TDraftModelCustomPainter *FOwner;

private:
    bool FIsEmpty = true;
    double FWidth, FHeight;
};

class TDraftSVGIcon : public TDraftIcon {
public:
    TDraftSVGIcon(TDraftModelCustomPainter *AOwner, double AWidth, double AHeight);
    ~TDraftSVGIcon() override;
    bool Draw(QPainter &APainter, const QPointF &APos, quint32 AColor, double AElScale) override;

protected:
    bool LoadPicture(const QString &AFileName, double &AWidth, double &AHeight) override;

private:
    QByteArray FSource;
    // One renderer per stroke colour used, made on first need.
    std::map<quint32, std::unique_ptr<QSvgRenderer>> FRenderers;
};

class TDraftMultyIcon {
public:
    int Count() const { return int(FItems.size()); }
    TDraftIcon *Items(int AIndex) const { return FItems[size_t(AIndex)].get(); }
    void Add(std::unique_ptr<TDraftIcon> AIcon) { FItems.push_back(std::move(AIcon)); }
    void Clear() { FItems.clear(); }
    bool IsEmpty() const { return FItems.empty() || FItems.front()->IsEmpty(); }

private:
    std::vector<std::unique_ptr<TDraftIcon>> FItems;
};

// The icon file names of a kind, in index order; none for the kinds drawn as lines.
QStringList DraftIconFileNames(TDraftItemType AItemType);
// Where the icon files are read from: the folder "svg" next to the program when it holds the
// file, otherwise the program's own drawings.
QString DraftIconPath(const QString &AExeDir, const QString &AName);

// A point within ATol of the segment AE (the line tested along X, then along Y).
bool DraftPointNearSegment(const QPointF &P, const QPointF &A, const QPointF &E, double ATol);
bool DraftPointNearPolyline(const QPointF &P, const TFloatPointArray &APoints, bool AClosed, double ATol);

class TDraftModelCustomPainter {
public:
    explicit TDraftModelCustomPainter(TDraftModel *ADraftModel);
    virtual ~TDraftModelCustomPainter();
    TDraftModelCustomPainter(const TDraftModelCustomPainter &) = delete;
    TDraftModelCustomPainter &operator=(const TDraftModelCustomPainter &) = delete;

    TDraftModel *DraftModel() const { return FDraftModel; }
    QPointF BasePoint() const { return FBasePoint; }
    void SetBasePoint(const QPointF &Value) { FBasePoint = Value; }
    double Scale() const { return FScale > 0 ? FScale : 1; }
    void SetScale(double Value) { FScale = Value; }
    TDraftItem *SelectedItem() const { return FSelectedItem; }
    // The selection points into the model's items: cleared whenever they are replaced.
    void ClearSelection() { FSelectedItem = nullptr; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value)
    {
        if (CanSetVisible(Value))
            FVisible = Value;
    }

    QPointF ScalePoint(const QPointF &APoint, double AElScale = 1) const;
    double ScaleValue(double AValue, double AElScale) const { return Scale() * AValue * AElScale; }
    // Top-left by ScalePoint, width and height by ScaleValue with AElScale.
    QRectF ScaleRect(const QRectF &ARect, double AElScale) const;
    QRectF ScaleRect(const QRect &ARect, double AElScale) const;
    QPointF ImageToModel(const QPointF &APoint) const;
    int GetWidthImage(int AFloorIndex) const;
    int GetHeightImage(int AFloorIndex) const;
    static QRect CalcRect(const QRect &ASrcRect, const QRect &ATagRect);

    TDraftIcon *GetDraftIcon(const TDraftItem *ADraftItem) const;
    // APoint in items-picture coordinates; the first accepted item of the floor under it
    // becomes the selection.
    bool SelectItem(int AFloorIndex, const QPointF &APoint);
    virtual bool HitItemShape(const TDraftItem *AItem, const QPointF &APoint, double AElScale) const;

protected:
    virtual bool CanSetVisible(bool) { return true; }
    bool AcceptsItem(const TDraftItem *AItem) const;
    TDraftMultyIcon *Icons(TDraftItemType AType) const { return FDraftIcons[size_t(AType)].get(); }

    TDraftModel *FDraftModel;
    QPointF FBasePoint;
    QString FLayoutSrc;
    std::array<std::unique_ptr<TDraftMultyIcon>, DraftItemTypeCount> FDraftIcons;
    double FScale = 1;
    TDraftItem *FSelectedItem = nullptr;
    bool FVisible = true;
};

// Drawing onto a QImage.
class TDraftModelPainter : public TDraftModelCustomPainter {
public:
    using TDraftModelCustomPainter::TDraftModelCustomPainter;

    // Loads the floor's picture (only when its path changed) and, with a target, stretches it
    // onto AImage. False without folder, floor, picture name or readable picture.
    bool DrawLayout(QImage *AImage, int AFloorIndex);
    bool DrawItem(QImage &AImage, TDraftItem *ADraftItem, double AElScale);
    bool DrawItems(QImage &AImage, int AFloorIndex);
    // Items without icon: near their line, tolerance S * 10 * AElScale model units.
    bool HitItemShape(const TDraftItem *AItem, const QPointF &APoint, double AElScale) const override;
    const QImage &LayoutImg() const { return FLayoutImg; }

protected:
    virtual bool LoadLayoutImage(const QString &AFileName);
    virtual bool StretchLayout(QImage &AImage, int AWidth, int AHeight);
    virtual bool LoadIcons(const QString &AExeDir, TDraftItemType AItemType, TDraftMultyIcon &AIcons);
    virtual bool DrawItemKind(QImage &AImage, TDraftItem *AItem, double AElScale, TDraftIcon *AIcon);

private:
    void DrawTextLabel(QPainter &APainter, const QString &AText, const QPointF &ADelta, const QPointF &APos,
                       double AElScale, quint32 AColor);
    void DrawSegmentLabel(QPainter &APainter, const QString &AText, const QPointF &AFrom, const QPointF &ATo,
                          double AElScale, quint32 AColor);
    void DrawArrow(QPainter &APainter, TArrowDirection ADirection, double ALength, const QPointF &ADelta,
                   const QPointF &APos, double AElScale);
    void DrawLines(QPainter &APainter, const TDraftItem &AItem, double AElScale);
    void DrawDot(QPainter &APainter, const QPointF &AAt, double AElScale, quint32 AFill, quint32 AOutline,
                 double AOutlineWidth);

    QImage FLayoutImg;
    // Pictures that could not be read, reported once each.
    QSet<QString> FBadLayouts;
};

// The painter of the plan viewer: draws the items of the active floor at screen resolution on
// a layer over the visible part of the plan.
class TDraftModelGr32Painter : public TDraftModelPainter, public IDraftPainter {
public:
    TDraftModelGr32Painter(TDraftModel *ADraftModel, IPlanScene *AScene);
    ~TDraftModelGr32Painter() override;

    bool Visible() const override { return TDraftModelCustomPainter::Visible(); }
    TPlanLayer *Layer() override { return &FItemsLayer; }
    bool SelectItem(const QPoint &APos, int AFloorIndex) override;
    bool DblClick(const QPoint &APos, int AFloorIndex) override;
    bool HasFloor(int AFloorIndex) const override;
    void DrawFloor(int AFloorIndex, const QPoint &ALocation, double AScale) override;
    void ClearItems() override;
    // Shows the selected item's properties; False when hidden or nothing is selected.
    bool ViewItemProp();
    // Replaces the properties window (tests).
    std::function<void(TDraftItem *AItem)> OnViewItemProp;

protected:
    bool CanSetVisible(bool AValue) override;

private:
    IPlanScene *FScene;
    TPlanLayer FItemsLayer;
    // The plan point at the items picture's top-left corner.
    QPointF FViewOrigin;
};
