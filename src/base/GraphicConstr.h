// Point-by-point construction of a plan object with the mouse: the first click starts the object,
// mouse moves drag a loose point, each further click fixes it, and the object ends when it takes
// no more points or when the owner ends it. Rectangles are drawn from corner to corner.
//
// The constructor does not know what it builds: a subclass gives an object's point limits and
// stores points into it, the owner creates the object and accepts the finished one through two
// events. GUI thread only.
#pragma once

#include <QPoint>

#include <functional>
#include <memory>
#include <utility>

// Point bookkeeping shared by every constructor, independent of the object type.
class TGraphicConstructorPoints {
public:
    QPoint StartPoint() const { return FStartPoint; }
    bool NeedRect() const { return FNeedRect; }

protected:
    // A fixed point needs to be this far (Euclidean, pixels) from the previous one.
    static constexpr int MinPointDistance = 3;

    // Fixes the loose point unless it lies closer than MinPointDistance to the last fixed one.
    bool FixFreePoint();
    static bool MayEndWith(int ACount, int AMinCount) { return AMinCount == -1 || ACount >= AMinCount; }
    static bool MaySetIndex(int AIndex, int AMaxCount) { return AMaxCount == -1 || AIndex + 1 <= AMaxCount; }
    void ResetPoints();

    QPoint FStartPoint;
    QPoint FLastPoint;
    QPoint FFreePoint;
    bool FNeedRect = false;
    int FCountPoint = 0;
};

// TObj is the common base of the objects built; it must be destructible through a pointer to it.
template <class TObj> class TGraphicConstructor : public TGraphicConstructorPoints {
public:
    // The owner sets Valid and leaves the new object in AObject.
    using TCreateObjectEvent = std::function<void(std::unique_ptr<TObj> &AObject, bool &Valid)>;
    // The owner takes the object out of AObject when it accepts (Valid := true); whatever is
    // left in AObject afterwards is freed.
    using TCommitObjectEvent = std::function<void(std::unique_ptr<TObj> &AObject, int ACount, bool &Valid)>;

    TGraphicConstructor() = default;
    virtual ~TGraphicConstructor() = default;
    TGraphicConstructor(const TGraphicConstructor &) = delete;
    TGraphicConstructor &operator=(const TGraphicConstructor &) = delete;

    TObj *EditObject() const { return FEditObject.get(); }
    bool IsEditing() const { return FEditObject != nullptr; }

    void SetOnCreateObject(TCreateObjectEvent AEvent) { FOnCreateObject = std::move(AEvent); }
    void SetOnCommitObject(TCommitObjectEvent AEvent) { FOnCommitObject = std::move(AEvent); }

    // Starts an object at the first click. False when one is already under construction or the
    // owner creates none. An object that takes only one point is finished at once.
    bool BeginObject(const QPoint &AStartPoint, bool ANeedRect);
    // A click: fixes the loose point and starts a new one.
    bool AddPoint(const QPoint &APoint);
    // A mouse move: drags the loose point (the opposite corner in rectangle mode).
    bool ProcessObject(const QPoint &APoint);
    // Finishes with ACount points; a negative count means all but the loose point.
    bool EndObject(int ACount);
    bool CancelObject();

protected:
    virtual bool CreateEditObject(std::unique_ptr<TObj> &AObject)
    {
        bool Valid = false;
        if (FOnCreateObject)
            FOnCreateObject(AObject, Valid);
        return Valid;
    }
    virtual bool CommitEditObject(std::unique_ptr<TObj> &AObject, int ACount)
    {
        bool Valid = false;
        if (FOnCommitObject)
            FOnCommitObject(AObject, ACount, Valid);
        return Valid;
    }
    // Allowed number of points of the object; both arrive as -1, meaning no limit.
    virtual void GetPointLimits(const TObj *AObject, int &AMinCount, int &AMaxCount) = 0;
    // Stores point AIndex into the object; may move APoint (snapping) or refuse it.
    virtual bool SetObjectPoint(TObj *AObject, int AIndex, QPoint &APoint) = 0;

private:
    void Limits(const TObj *AObject, int &AMinCount, int &AMaxCount)
    {
        if (FNeedRect) {
            AMinCount = 4;
            AMaxCount = 4;
            return;
        }
        AMinCount = -1;
        AMaxCount = -1;
        GetPointLimits(AObject, AMinCount, AMaxCount);
    }
    bool StorePoint(int AIndex, const QPoint &APoint);

    std::unique_ptr<TObj> FEditObject;
    TCreateObjectEvent FOnCreateObject;
    TCommitObjectEvent FOnCommitObject;
};

template <class TObj> bool TGraphicConstructor<TObj>::StorePoint(int AIndex, const QPoint &APoint)
{
    if (!FEditObject)
        return false;
    int MinCount = -1, MaxCount = -1;
    Limits(FEditObject.get(), MinCount, MaxCount);
    if (!MaySetIndex(AIndex, MaxCount))
        return false;
    QPoint P = APoint;
    if (!SetObjectPoint(FEditObject.get(), AIndex, P))
        return false;
    if (FCountPoint < AIndex + 1)
        FCountPoint = AIndex + 1;
    FFreePoint = P;
    return true;
}

template <class TObj> bool TGraphicConstructor<TObj>::BeginObject(const QPoint &AStartPoint, bool ANeedRect)
{
    if (FEditObject)
        return false;
    std::unique_ptr<TObj> Created;
    if (!CreateEditObject(Created) || !Created)
        return false;
    FEditObject = std::move(Created);
    FCountPoint = 0;
    FNeedRect = false;
    if (ANeedRect) {
        int MinCount = -1, MaxCount = -1;
        GetPointLimits(FEditObject.get(), MinCount, MaxCount);
        FNeedRect = MaySetIndex(3, MaxCount);
    }
    FStartPoint = AStartPoint;
    if (!StorePoint(0, AStartPoint)) {
        CancelObject();
        return false;
    }
    FixFreePoint();
    // An object of one point takes no loose point: it is complete now.
    if (!StorePoint(1, AStartPoint))
        return EndObject(FCountPoint);
    if (FNeedRect && !(StorePoint(2, AStartPoint) && StorePoint(3, AStartPoint))) {
        CancelObject();
        return false;
    }
    return true;
}

template <class TObj> bool TGraphicConstructor<TObj>::AddPoint(const QPoint &APoint)
{
    if (!FEditObject)
        return false;
    // A click on the last fixed point (a double click) adds nothing but keeps the construction.
    if (!FixFreePoint())
        return true;
    if (StorePoint(FCountPoint, APoint))
        return true;
    int MinCount = -1, MaxCount = -1;
    Limits(FEditObject.get(), MinCount, MaxCount);
    if (!MayEndWith(FCountPoint, MinCount))
        return false;
    EndObject(FCountPoint);
    return true;
}

template <class TObj> bool TGraphicConstructor<TObj>::ProcessObject(const QPoint &APoint)
{
    if (!FEditObject)
        return false;
    if (!FNeedRect)
        return StorePoint(FCountPoint - 1, APoint);
    const bool Stored2 = StorePoint(2, APoint);
    const bool Stored1 = StorePoint(1, QPoint(APoint.x(), FStartPoint.y()));
    const bool Stored3 = StorePoint(3, QPoint(FStartPoint.x(), APoint.y()));
    return Stored1 && Stored2 && Stored3;
}

template <class TObj> bool TGraphicConstructor<TObj>::EndObject(int ACount)
{
    if (ACount < 0)
        ACount = FCountPoint - 1;
    bool MayEnd = false;
    if (FEditObject) {
        int MinCount = -1, MaxCount = -1;
        Limits(FEditObject.get(), MinCount, MaxCount);
        MayEnd = MayEndWith(ACount, MinCount);
    }
    // Idle before the owner sees the object, so that it may start the next one at once.
    std::unique_ptr<TObj> Finished = std::move(FEditObject);
    ResetPoints();
    if (!Finished || !MayEnd)
        return false;
    return CommitEditObject(Finished, ACount);
}

template <class TObj> bool TGraphicConstructor<TObj>::CancelObject()
{
    const bool Had = FEditObject != nullptr;
    FEditObject.reset();
    ResetPoints();
    return Had;
}
