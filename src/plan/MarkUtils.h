#pragma once
// Movable text labels of plan objects (room names, segment lengths) and the list that selects
// and drags them. What a label says, where it sits and where it may go is asked of its owner
// through the Do* operations that each kind of label overrides.
// Everything here is used from the GUI thread only.
#include "base/u_FontPrm.h"

#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class QImage;

// Measures label texts, so that the plan model runs headless and tests can pin text sizes.
class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    virtual QSize TextExtent(const TFontPrm &AFont, const QString &AText) const = 0;
};

// The measurer over QFontMetrics.
class TQtTextMeasurer : public ITextMeasurer {
public:
    QSize TextExtent(const TFontPrm &AFont, const QString &AText) const override;
};

// The measurer in effect (the Qt one unless another was installed).
const ITextMeasurer &TextMeasurer();
// Installs AMeasurer (not owned; nullptr restores the Qt one).
void SetTextMeasurer(const ITextMeasurer *AMeasurer);

class TMark {
public:
    // FPoint.x of a label without a position.
    static constexpr int NoPosition = std::numeric_limits<int>::min();

    TMark() : TMark(nullptr, -1) {}
    // AOwner is the labelled object (not owned); its type is known to each kind of label.
    TMark(void *AOwner, int ASubIndex);
    virtual ~TMark() = default;
    TMark(const TMark &) = delete;
    TMark &operator=(const TMark &) = delete;

    bool Selected() const { return FSelected; }
    void SetSelected(bool Value) { FSelected = Value; }
    void *Owner() const { return FOwner; }
    int SubIndex() const { return FSubIndex; }
    void SetSubIndex(int Value) { FSubIndex = Value; }
    QPoint Point() const { return FPoint; }
    void SetPoint(const QPoint &Value) { FPoint = Value; }
    bool Visible() const { return FetchVisible(); }
    void SetVisible(bool Value) { FVisible = Value; }
    QString AsString() const { return GetAsString(); }
    void SetAsString(const QString &Value) { DoSetAsString(Value); }

    // Own flag and the owner's consent.
    bool FetchVisible() const;
    QString GetText() const;
    void SetFont(TFontPrm &AFont) const;

    bool IsFill() const { return FPoint.x() != NoPosition; }
    void Clear() { FPoint = QPoint(NoPosition, 0); }
    // Copies the position only.
    void Assign(const TMark *AMarkSrc);

    // The measured text size, cached under text and font.
    QSize TextSize();
    // Where the text is drawn; far edges one past the text (see misc_Geometry.h).
    QRect ClipRect();
    // APoint on the clip rectangle, all four edges included, and the label visible.
    bool InRect(const QPoint &APoint);
    // Moves the stored position by (ADX, ADY); when the owner refuses, tries each axis alone,
    // so a label dragged against an edge slides along it.
    bool Move(int ADX, int ADY);
    // The nearest point of APointArr, the first of equally near ones. Empty: assertion.
    static QPoint NeastPoint(const QPoint &APoint, const QPolygon &APointArr);
    // Draws on an ARGB32 image whose pixel (0, 0) is the plan point AOrigin; only when the whole
    // label fits in it.
    void Draw(QImage &ABmp32, const QPoint &AOrigin = QPoint());

protected:
    virtual QString DoGetText(void *AOwner, int ASubIndex) const;
    virtual bool DoPointLink(void *AOwner, int ASubIndex, QPoint &APoint) const;
    virtual bool DoGetPosition(void *AOwner, int ASubIndex, const QSize &ASize, QPoint &AStorePos,
                               QPoint &ADrawPos) const;
    virtual bool DoSetupFont(void *AOwner, int ASubIndex, TFontPrm &AFont) const;
    virtual bool DoIsVisible(void *AOwner, int ASubIndex) const;
    virtual bool DoCanPlace(void *AOwner, int ASubIndex, const QPoint &AStorePos, const QPoint &ADrawPos,
                            const QSize &ASize) const;
    // "sub,x,y", empty without a position.
    virtual QString GetAsString() const;
    // Reads "sub,x,y"; fewer than three items change nothing. A non-integer item raises
    // EQvError, the fields before it keeping their new values.
    virtual void DoSetAsString(const QString &Value);

    QSize FSize;
    QString FKey;
    bool FVisible = true;
    QPoint FPoint{NoPosition, 0};
    void *FOwner = nullptr;
    int FSubIndex = -1;
    bool FSelected = false;
};

// The labels of one owner family; owns its marks. T is a TMark with a (void *, int) constructor.
// A label's owner and sub-index change only through the list (DeleteItem), which keeps an index
// of them: finding a label does not walk the list, so building a large network stays linear.
template <typename T> class TMarkList {
public:
    TMarkList() = default;
    TMarkList(const TMarkList &) = delete;
    TMarkList &operator=(const TMarkList &) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    T *Item(int AIndex) const { return FItems.at(static_cast<size_t>(AIndex)).get(); }
    T *SelectedItem() const { return FSelectedItem; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value)
    {
        FVisible = Value;
        for (const auto &item : FItems)
            item->SetVisible(Value);
    }

    void Clear()
    {
        FSelectedItem = nullptr;
        FItems.clear();
        FIndex.clear();
        FIndexStale = false;
    }

    // Selects the first label in list order under APoint.
    bool Select(const QPoint &APoint)
    {
        Unselect();
        for (const auto &item : FItems) {
            if (item->InRect(APoint)) {
                item->SetSelected(true);
                FSelectedItem = item.get();
                FDwnPoint = APoint;
                return true;
            }
        }
        return false;
    }

    // A refused move keeps the drag start, so the next call tries the whole distance again.
    bool SelectedMove(const QPoint &APoint)
    {
        if (FSelectedItem == nullptr)
            return false;
        const QPoint delta = APoint - FDwnPoint;
        if (!FSelectedItem->Move(delta.x(), delta.y()))
            return false;
        FDwnPoint = APoint;
        return true;
    }

    bool Unselect()
    {
        if (FSelectedItem == nullptr)
            return false;
        FSelectedItem->SetSelected(false);
        FSelectedItem = nullptr;
        return true;
    }

    void Draw(QImage &ABmp32)
    {
        for (const auto &item : FItems)
            item->Draw(ABmp32);
    }

    // The first label of the pair in list order.
    T *GetItem(const void *AOwner, int ASubIndex) const
    {
        if (FIndexStale) {
            FIndex.clear();
            for (const auto &item : FItems)
                FIndex.emplace(TKey(item->Owner(), item->SubIndex()), item.get());
            FIndexStale = false;
        }
        const auto found = FIndex.find(TKey(AOwner, ASubIndex));
        return found == FIndex.end() ? nullptr : found->second;
    }

    T *AddItem(void *AOwner, int ASubIndex)
    {
        if (T *found = GetItem(AOwner, ASubIndex))
            return found;
        return AppendItem(AOwner, ASubIndex);
    }

    // Appends a label the caller knows is not in the list yet, without the search of AddItem
    // (copying a whole network would otherwise cost the square of its size).
    T *AppendItem(void *AOwner, int ASubIndex)
    {
        auto created = std::make_unique<T>(AOwner, ASubIndex);
        created->SetVisible(FVisible);
        T *result = created.get();
        FItems.push_back(std::move(created));
        // An earlier label of the same pair stays the one found.
        if (!FIndexStale)
            FIndex.emplace(TKey(AOwner, ASubIndex), result);
        return result;
    }

    // The label named by the text form "sub,x,y"; nullptr when its sub-index is negative.
    T *AddItem(void *AOwner, const QString &AStr)
    {
        int subIndex = -1;
        {
            T scratch(AOwner, -1);
            scratch.SetAsString(AStr);
            subIndex = scratch.SubIndex();
        }
        if (subIndex < 0)
            return nullptr;
        T *item = AddItem(AOwner, subIndex);
        item->SetVisible(FVisible);
        item->SetAsString(AStr);
        return item;
    }

    // Removes the labels of the pair; with AReIndex every other label above ASubIndex moves
    // down by one, whatever its owner (a segment left the owner's array).
    void DeleteItem(const void *AOwner, int ASubIndex, bool AReIndex)
    {
        for (auto it = FItems.begin(); it != FItems.end();) {
            T *item = it->get();
            if (item->Owner() == AOwner && item->SubIndex() == ASubIndex) {
                if (item == FSelectedItem)
                    FSelectedItem = nullptr;
                it = FItems.erase(it);
                continue;
            }
            if (AReIndex && item->SubIndex() > ASubIndex)
                item->SetSubIndex(item->SubIndex() - 1);
            ++it;
        }
        // Rebuilt when next asked: deleting many labels in a row walks the list once each.
        FIndex.clear();
        FIndexStale = true;
    }

    int FillCount() const
    {
        int result = 0;
        for (const auto &item : FItems)
            if (item->IsFill())
                ++result;
        return result;
    }

private:
    using TKey = std::pair<const void *, int>;
    struct TKeyHash {
        size_t operator()(const TKey &AKey) const
        {
            return std::hash<const void *>()(AKey.first) ^
                   (std::hash<int>()(AKey.second) * 0x9E3779B97F4A7C15ull);
        }
    };

    QPoint FDwnPoint;
    T *FSelectedItem = nullptr;
    bool FVisible = false;
    std::vector<std::unique_ptr<T>> FItems;
    // (owner, sub-index) -> the first such label; rebuilt after deletions.
    mutable std::unordered_map<TKey, T *, TKeyHash> FIndex;
    mutable bool FIndexStale = false;
};
