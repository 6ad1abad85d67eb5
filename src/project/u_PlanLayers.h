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
    bool IsEmpty() const { return Image.isNull() || Location.isEmpty(); }
    // Forgets the picture and gives its memory back.
    void Free();
};

// The painters' own layers are anchored at the plan's origin and reach only as far as the plan is
// drawn and seen (a 4000 x 4000 plan bitmap in ARGB would take 64 MB a layer): they grow in
// blocks, so that scrolling a little asks for no redraw, and never beyond the plan bitmap.
constexpr int PlanLayerBlock = 512;
// The size of a layer that holds ANeeded (plan coordinates, seen or drawn) and all that a layer of
// ACurrent held, within a plan bitmap of APlan; at least one block (or the plan) in each direction.
QSize PlanLayerSize(const QRect &ANeeded, const QSize &ACurrent, const QSize &APlan);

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
