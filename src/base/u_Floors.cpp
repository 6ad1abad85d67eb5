/*
 * Computes the metres per pixel of a floor's plan and keeps two marks across the floor list: the
 * first floor and the default scale. Picked points and length take effect only when Update() runs;
 * until then IsEmpty() and Scale() tell the previous result. Both marks are flags inside the
 * floors, so the list finds them by scanning.
 */
#include "base/u_Floors.h"

#include <cmath>

// ---------------------------------------------------------------------------------------------
// TScale

void TScale::Clear()
{
    FScale = 0;
    FLength = 0;
    FIsDefault = false;
    Points.clear();
}

void TScale::AddPoint(const QPoint &APoint)
{
    if (Points.size() < 2)
        Points.append(APoint);
}

void TScale::LastPoint(const QPoint &APoint)
{
    if (Points.isEmpty())
        Points.append(APoint);
    else
        Points.last() = APoint;
}

void TScale::Update()
{
    FScale = 0;
    if (Points.size() >= 2 && FLength > 0) {
        // Widened to double before subtracting, so that distant points cannot overflow int.
        const double dx = static_cast<double>(Points[1].x()) - Points[0].x();
        const double dy = static_cast<double>(Points[1].y()) - Points[0].y();
        // Points (0,0) and (30,40) are 50 pixels apart; with a length of 10 m the scale is 0.2.
        const double distance = std::hypot(dx, dy);
        if (distance > 0)
            FScale = FLength / distance;
    }
    // Reached with fewer than two points, two equal points, or a length that is not positive.
    if (FScale == 0)
        Clear();
}

void TScale::FromOther(const TScale &ASource)
{
    // An empty source clears this scale's default flag too, through Clear().
    if (ASource.IsEmpty()) {
        Clear();
        return;
    }
    Points = ASource.Points;
    FLength = ASource.FLength;
    Update();
}

void TScale::Assign(const TScale &ASource)
{
    FromOther(ASource);
    // Copied last, since FromOther() may have cleared the flag.
    FIsDefault = ASource.FIsDefault;
}

// ---------------------------------------------------------------------------------------------
// TFloor

TFloor::TFloor(const TScale *ASourceScale)
{
    QV_CHECK(ASourceScale != nullptr);
    FScale.FromOther(*ASourceScale);
}

std::unique_ptr<TClonableObject> TFloor::CreateEmptyObject() const
{
    return std::make_unique<TFloor>();
}

QString TFloor::DefaultName() const
{
    return QStringLiteral("Этаж №%1").arg(IndexOf() + 1);
}

void TFloor::Assign(const TClonableObject *Source)
{
    TClonableObject::Assign(Source);
    const auto *floor = dynamic_cast<const TFloor *>(Source);
    QV_CHECK(floor != nullptr);
    FIsFirst = floor->FIsFirst;
    FSourceBackgImg.clear();
    FSourceBackgImgFileName = floor->FSourceBackgImgFileName;
    FLocation = floor->FLocation;
    FScale.Assign(floor->FScale);
}

QString TFloor::SourceBackgImgFileExt() const
{
    // As on the system the projects come from: the dot after the last path separator.
    for (qsizetype i = FSourceBackgImgFileName.size() - 1; i >= 0; --i) {
        const QChar c = FSourceBackgImgFileName.at(i);
        if (c == QLatin1Char('.'))
            return FSourceBackgImgFileName.mid(i);
        // A dot in a folder name is no extension: "a.b/plan" stops at the slash and gives an empty
        // string, while "plan.v2.png" gives ".png".
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            break;
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// TFloorList

QString TFloorList::GetFloorName(int AIndex)
{
    return AllowIndex(AIndex) ? GetItem(AIndex)->GetName() : QString();
}

void TFloorList::SetFirst(int AIndex)
{
    const int count = Count();
    for (int i = 0; i < count; ++i)
        GetItem(i)->SetIsFirst(i == AIndex);
}

int TFloorList::FirstFloorIndex()
{
    const int count = Count();
    for (int i = 0; i < count; ++i)
        if (GetItem(i)->IsFirst())
            return i;
    return -1;
}

bool TFloorList::IsFirst(int AIndex)
{
    const int first = FirstFloorIndex();
    // Asking also sets the mark, so later calls agree on floor 0.
    if (first < 0) {
        SetFirst(0);
        return AIndex == 0;
    }
    return AIndex == first;
}

bool TFloorList::IsUnderground(int AIndex)
{
    const int first = FirstFloorIndex();
    if (first < 0) {
        SetFirst(0);
        return false;
    }
    // With the mark on position 2, floors 0 and 1 are underground.
    return AIndex < first;
}

TScale *TFloorList::FindDefaultScale()
{
    const int count = Count();
    for (int i = 0; i < count; ++i)
        if (GetItem(i)->Scale()->IsDefault())
            return GetItem(i)->Scale();
    return nullptr;
}

void TFloorList::SetupScaleByDefault(TScale *AScale)
{
    QV_CHECK(AScale != nullptr && !AScale->IsEmpty());
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        TScale *scale = GetItem(i)->Scale();
        if (scale != AScale)
            scale->SetIsDefault(false);
    }
    AScale->SetIsDefault(true);
}

TScale *TFloorList::TrySetupDefaultScale()
{
    // A null result means either that a default was already there or that every scale is empty.
    if (FindDefaultScale() != nullptr)
        return nullptr;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        TScale *scale = GetItem(i)->Scale();
        if (!scale->IsEmpty()) {
            scale->SetIsDefault(true);
            return scale;
        }
    }
    return nullptr;
}
