#pragma once
// Floors of a building and the plan scale of each floor's background picture. The project
// keeps one owning floor list shared by all its model variants.
#include "base/NumberRange.h"
#include "base/u_BaseObjects.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>

// Where a background picture lies on the plan; all zeros = not placed. 32-bit floats, as
// stored in project files.
struct TFloatRect {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
    bool operator==(const TFloatRect &) const = default;
};

// A plan scale from two picked image points and the real length between them.
class TScale {
public:
    // The real length a user may give the picked segment: a plan longer than 10 km is no
    // building, and an endless length would make every area endless.
    static constexpr TInputField LengthInput{"Длина выбранного участка, м",
                                             {0, 10000, TLowerBound::Excluded}};

    // Metres per image pixel; 0 = no scale.
    double Scale() const { return FScale; }
    // The real length of the picked segment in metres; setting it does not recompute.
    double Length() const { return FLength; }
    void SetLength(double AValue) { FLength = AValue; }
    // This scale is used for new floors.
    bool IsDefault() const { return FIsDefault; }
    void SetIsDefault(bool AValue) { FIsDefault = AValue; }

    // The picked points in image pixels; at most two.
    QList<QPoint> Points;

    void Clear();
    bool IsEmpty() const { return FScale == 0; }
    // Two points are picked (the length is not considered).
    bool IsSet() const { return Points.size() >= 2; }
    // Ignored once two points are picked.
    void AddPoint(const QPoint &APoint);
    // Replaces the last point (the second one follows the cursor); adds one when none is picked.
    void LastPoint(const QPoint &APoint);
    // Recomputes the scale; a degenerate pick wipes the whole scale, default flag included.
    void Update();
    // Points and length of ASource; keeps this scale's default flag.
    void FromOther(const TScale &ASource);
    // FromOther plus the default flag.
    void Assign(const TScale &ASource);

private:
    double FScale = 0;
    double FLength = 0;
    bool FIsDefault = false;
};

class TFloor : public TClonableObject {
public:
    TFloor() = default;
    // A new floor takes the points, length and value of ASourceScale (not its default flag).
    explicit TFloor(const TScale *ASourceScale);

    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    // "Этаж №" and the visible position + 1.
    QString DefaultName() const override;
    // Name, ID, deleted flag, first-floor mark, image file name, location and scale. The
    // image bytes are not copied: the target's stream is emptied.
    void Assign(const TClonableObject *Source) override;

    bool IsFirst() const { return FIsFirst; }
    void SetIsFirst(bool AValue) { FIsFirst = AValue; }
    TScale *Scale() { return &FScale; }
    const TScale *Scale() const { return &FScale; }
    // Image bytes in transit between an old project file and the model's folder.
    QByteArray &SourceBackgImg() { return FSourceBackgImg; }
    const QByteArray &SourceBackgImg() const { return FSourceBackgImg; }
    const QString &SourceBackgImgFileName() const { return FSourceBackgImgFileName; }
    void SetSourceBackgImgFileName(const QString &AValue) { FSourceBackgImgFileName = AValue; }
    bool IsBackgImgExists() const { return !FSourceBackgImgFileName.isEmpty(); }
    // The extension of the image file name, dot included; empty when there is none.
    QString SourceBackgImgFileExt() const;
    const TFloatRect &Location() const { return FLocation; }
    void SetLocation(const TFloatRect &AValue) { FLocation = AValue; }
    void ClearLocation() { FLocation = TFloatRect(); }

private:
    bool FIsFirst = false;
    TScale FScale;
    QByteArray FSourceBackgImg;
    QString FSourceBackgImgFileName;
    TFloatRect FLocation;
};

// The ordered floors: one of them the first (ground) floor, those before it underground.
// Every operation works on the visible floors.
class TFloorList : public TClonableObjectList<TFloor> {
public:
    using TClonableObjectList<TFloor>::TClonableObjectList;

    // Empty outside 0..Count-1.
    QString GetFloorName(int AIndex);
    // Marks exactly the floor at AIndex (none when outside the list).
    void SetFirst(int AIndex);
    // When no floor is marked, floor 0 becomes the first floor.
    bool IsFirst(int AIndex);
    bool IsUnderground(int AIndex);
    // The scale of the first floor whose scale is the default one; nullptr when none is.
    TScale *FindDefaultScale();
    // Makes AScale (not empty) the only default scale.
    void SetupScaleByDefault(TScale *AScale);
    // When no scale is the default, makes the first non-empty one the default and returns it.
    TScale *TrySetupDefaultScale();

private:
    // The visible position of the first marked floor, -1 when none is marked.
    int FirstFloorIndex();
};
