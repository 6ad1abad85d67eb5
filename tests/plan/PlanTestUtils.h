#pragma once
// Small fixtures shared by the plan tests: an ID mapping, a fixed text measurer and outlines.
#include "base/u_BaseObjects.h"
#include "plan/MarkUtils.h"

#include <QHash>
#include <QPolygon>

class TTestMapping : public TAbstractMapping {
public:
    TTestMapping() : TAbstractMapping(nullptr) {}
    TClonableObject *GetObject(quint32 AID) const override { return FObjects.value(AID, nullptr); }
    quint32 Add(TClonableObject *AObject, quint32 AID) override
    {
        if (AID == 0)
            AID = ++FLastID;
        FObjects.insert(AID, AObject);
        return AID;
    }

private:
    QHash<quint32, TClonableObject *> FObjects;
    quint32 FLastID = 1000;
};

// Every character 6 px wide and 16 px high.
class TFixedTextMeasurer : public ITextMeasurer {
public:
    QSize TextExtent(const TFontPrm &, const QString &AText) const override
    {
        return QSize(6 * static_cast<int>(AText.size()), 16);
    }
};

// The axis-parallel rectangle (x, y) to (x + w, y + h), first edge horizontal.
inline QPolygon RectOutline(int x, int y, int w, int h)
{
    return QPolygon{QPoint(x, y), QPoint(x + w, y), QPoint(x + w, y + h), QPoint(x, y + h)};
}
