#pragma once
// The picture layers of the plan view. Each painter keeps its own layers (ARGB32 images placed on
// the plan) and registers them in the view's layer list; the view only composes them in order, so
// scrolling and zooming never redraw a plan. GUI thread only.
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <functional>

class TPlanLayer {
public:
    // The picture; placed on the plan rectangle Location (scaled to it).
    QImage Image;
    QRectF Location;
    bool Visible = true;
    // 0..255: the opacity the whole layer is drawn with.
    int MasterAlpha = 255;
    // Smooth scaling when the view is zoomed (background scans); plan layers use the fast one.
    bool Smooth = false;

    // A transparent image placed at the plan's origin (premultiplied: the fastest format to draw
    // on and to blend).
    void Resize(const QSize &ASize);
    // A transparent image covering the plan rectangle APlace pixel for pixel.
    void Place(const QRect &APlace);
    // The plan rectangle the picture covers pixel for pixel (Place); empty without a picture.
    QRect PlanRect() const
    {
        return Image.isNull() ? QRect() : QRect(Location.topLeft().toPoint(), Image.size());
    }
    bool IsEmpty() const { return Image.isNull() || Location.isEmpty(); }
    // Forgets the picture and gives its memory back.
    void Free();
};

// The painters' own layers hold only what they draw and what is seen, never the plan bitmap as a
// whole (a 4000 x 4000 plan in ARGB takes 64 MB a layer, and a file may ask for 65535 x 65535):
// - the fire plan, when the background colour leaves the canvas transparent, holds its content:
//   whole blocks from the plan's origin to the content's far edges, whatever is seen
//   (PlanContentPlace), so that scrolling over the plan draws nothing again;
// - a layer that shows something all over the view (a background colour with an alpha of its own,
//   the construction layer, the network with its rubber lines and frames) holds the view with a
//   margin, in whole blocks (PlanViewPlace): it moves with the view, and shrinks when the view
//   does, drawn again each time.
// Scrolling a little therefore asks for no redraw, and scrolling far holds no more than the view.
constexpr int PlanLayerBlock = 512;
// What a layer holds beyond what it has to: the view's margin, and room for the text of names
// reaching past the outlines of the content.
constexpr int PlanLayerMargin = PlanLayerBlock / 4;
// The place of a layer anchored at the plan's origin that holds AContent (plan coordinates) and
// PlanLayerMargin beyond its far edges, within a plan bitmap of APlan; at least one block (or the
// plan) in each direction.
QRect PlanContentPlace(const QRect &AContent, const QSize &APlan);
// The place of a layer holding AVisible (plan coordinates, what the view shows) within a plan
// bitmap of APlan: ACurrent while it holds the part of AVisible on the plan and is no more than a
// block larger each way than a fresh place, else whole blocks around AVisible widened by
// PlanLayerMargin.
QRect PlanViewPlace(const QRect &AVisible, const QRect &ACurrent, const QSize &APlan);

// Back-to-front order of the layers of one view; owns nothing.
class TPlanLayerList {
public:
    using TChangeEvent = std::function<void()>;

    // Told after every change of order or membership; the view repaints.
    TChangeEvent OnChange;

    int Count() const { return int(FItems.size()); }
    TPlanLayer *Item(int AIndex) const { return FItems.at(AIndex); }
    bool Contains(const TPlanLayer *ALayer) const { return IndexOf(ALayer) >= 0; }
    int IndexOf(const TPlanLayer *ALayer) const;

    // Added in front of the others; a member stays where it is.
    void Add(TPlanLayer *ALayer);
    void Remove(TPlanLayer *ALayer);
    void BringToFront(TPlanLayer *ALayer);
    void SendToBack(TPlanLayer *ALayer);
    void Changed() const;

private:
    QList<TPlanLayer *> FItems; // not owned
};

// What the painters need of the plan view (TModelViewer implements it; export uses none).
class IPlanScene {
public:
    virtual TPlanLayerList &Layers() = 0;
    // The view follows the largest plan bitmap (SetMaxBitmapSize).
    virtual void UpdateSize() = 0;
    // The visible plan, inflated by AExtendOffset on every side.
    virtual QRect ControlToBitmapViewportRect(int AExtendOffset) const = 0;
    // The colour under all layers, opaque 0xAARRGGBB.
    virtual void SetBackgroundColor(quint32 AColor) = 0;
    // A layer's picture or placement changed: repaint.
    virtual void LayersChanged() = 0;

protected:
    ~IPlanScene() = default;
};
