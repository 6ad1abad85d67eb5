#pragma once
// The drawing variant of the selection frames: an overlay image the size of the viewport on
// which the frames, their handles and the rubber band are painted. Handles keep their size on
// the screen at any zoom. GUI thread only.
#include "plan/SelectUtils.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>

class TSelection32;

// What the overlay needs of the plan viewer.
class ISelectionScene {
public:
    virtual QSize ViewportSize() const = 0;
    // The picture point shown at the top-left corner of the viewport.
    virtual QPointF ViewportOrigin() const = 0;
    // Screen pixels per picture pixel (both axes alike).
    virtual double ViewScale() const = 0;
    // The overlay was repainted; show it when AVisible, in front of the other layers.
    virtual void SelectionOverlayChanged(const TSelection32 &ASelection, bool AVisible) = 0;

protected:
    ~ISelectionScene() = default;
};

class TSelection32 : public TSelection<QImage> {
public:
    // A missing scene is an assertion failure.
    explicit TSelection32(ISelectionScene *AScene);

    const QImage &Overlay() const { return FImage; }
    bool OverlayVisible() const { return FVisible; }

    using TSelection<QImage>::Draw;
    // Repaints the overlay for the scene's current viewport.
    void Draw();

    QPointF ScaleFloatPoint(const QPointF &APoint) const;
    // Both corners scaled (right and bottom are far edges).
    QRectF ScaleFloatRect(const QRect &ARect) const;
    // The scaled centre of ARect with ARect's unscaled size around it.
    QRectF ScaleFloatRectPos(const QRect &ARect) const;

protected:
    void DoChange() override;
    bool DrawFrameRect(QImage &AImage, const QRect &ARect) override;
    bool DrawBorder(QImage &AImage, const QPolygon &ABounds, bool AClosed) override;
    bool DrawHandle(QImage &AImage, const QRect &ARect, bool AIsLine) override;

private:
    ISelectionScene *FScene; // not owned
    QImage FImage;
    bool FVisible = false;
    QPointF FBasePoint;
};
