#pragma once
// The small vocabulary shared by the model, the project tree and the commands. The ordinal
// values are stored in project files and carried in action tags: never reorder the members.
#include <QRect>
#include <QtGlobal>
#include <functional>
#include <initializer_list>

class TClonableObject;
class TSyncableObjectList;

// The role of a model variant.
enum TModelType : int { mtOriginal = 0, mtBase = 1, mtScenario = 2 };

// The evacuation model of the project.
enum TYVModelType : int { yvHollant = 0, yvISM = 1 };

// Which layers of a model are drawn (and edited).
enum TDrawType : int { dtAll = 0, dtOvindra = 1, dtHollant = 2 };

// The kind of an opening object.
enum TProemType : int { ptDoor = 0, ptWindow = 1, ptOpening = 2 };

// How a door's drawn rectangle and its real width follow each other.
enum TScalingOption : int { soNone = 0, soFromFirstPoint = 1, soFromCenterPoint = 2 };

// The kind of a change reported by a model.
enum TChangeType : int { ct_Add = 0, ct_Delete = 1, ct_Change = 2 };

// Kinds of project-tree items and of plan objects in change and selection events.
enum TTDItemType : int {
    itNone = 0,
    itAll = 1,
    itModel = 2,
    itOvindra = 3,
    itHollant = 4,
    it_XQFloor = 5,
    it_YVFloor = 6,
    it_XQRoom = 7,
    it_XQDoor = 8,
    it_XQWindow = 9,
    it_XQCalcPoint = 10,
    it_XQUnion = 11,
    it_ISMBorder = 12,
    it_ISMPerson = 13,
    it_ISMSafe = 14,
    it_ISMImpass = 15,
    it_ISMStair = 16,
    it_ISMRamp = 17,
    it_ISMEntry = 18,
    it_ISMInspector = 19,
    it_ISMSize = 20,
    it_ISMGroup = 21,
    it_ISMYV = 22,
    itISM = 23,
    it_YVArea = 24,
    it_YVNode = 25,
    it_YVEnter = 26,
    it_YVExit = 27,
    it_YVCalcPoint = 28,
    it_Scale = 29,
    it_Image = 30,
};
constexpr int TTDItemTypeCount = 31;

// The editing actions; each command carries its value in its tag.
enum TTDActionType : int {
    atNone = 0,
    atCopy = 1,
    atCute = 2,
    atPaste = 3,
    atDelete = 4,
    atEdit = 5,
    atSelectAll = 6,
    atIncCalc = 7,
    atExcCalc = 8,
    atFindTree = 9,
    at_FMAdd = 10,
    at_FMDel = 11,
    at_FMUp = 12,
    at_FMDn = 13,
    at_FMCloneBase = 14,
    atFloorAdd = 15,
    atFloorDel = 16,
    atFloorIncCalc = 17,
    atFloorExcCalc = 18,
    at_XQUnion = 19,
    at_XQUnUnion = 20,
    at_XQParams = 21,
    at_XQFireSite = 22,
    at_YVAddNode = 23,
    at_YVSelLinked = 24,
    at_YVRemoveDash = 25,
    at_YVEditNodes = 26,
    at_YVChangeDirection = 27,
};
constexpr int TTDActionTypeCount = 28;

// The set of TTDItemType, one bit per member.
class TTDItemTypes {
public:
    constexpr TTDItemTypes() = default;
    constexpr TTDItemTypes(std::initializer_list<TTDItemType> AItems)
    {
        for (TTDItemType item : AItems)
            FBits |= Bit(item);
    }

    constexpr bool Contains(TTDItemType AItem) const { return (FBits & Bit(AItem)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr void Include(TTDItemType AItem) { FBits |= Bit(AItem); }
    constexpr void Exclude(TTDItemType AItem) { FBits &= ~Bit(AItem); }

    constexpr TTDItemTypes operator+(TTDItemTypes AOther) const { return FromBits(FBits | AOther.FBits); }
    constexpr TTDItemTypes operator-(TTDItemTypes AOther) const { return FromBits(FBits & ~AOther.FBits); }
    constexpr TTDItemTypes operator*(TTDItemTypes AOther) const { return FromBits(FBits & AOther.FBits); }
    constexpr TTDItemTypes &operator+=(TTDItemTypes AOther)
    {
        FBits |= AOther.FBits;
        return *this;
    }
    constexpr bool operator==(const TTDItemTypes &) const = default;

private:
    static constexpr quint32 Bit(TTDItemType AItem) { return quint32(1) << static_cast<int>(AItem); }
    static constexpr TTDItemTypes FromBits(quint32 ABits)
    {
        TTDItemTypes result;
        result.FBits = ABits;
        return result;
    }
    quint32 FBits = 0;
};

// A model reports that an object was added, deleted or changed.
using TObjectChangeEvent =
    std::function<void(TChangeType AChangeType, TTDItemType AObjectType, TClonableObject *AObject)>;
// An object of a kind was selected, by index.
using TObjectSelectEvent = std::function<void(TTDItemType AObjectType, int AObjectIndex)>;
// An object or a multi-selection is to be edited in its property dialog; the handler sets
// AChanged when something was changed.
using TObjectEditEvent = std::function<void(TTDItemType AObjectType, TClonableObject *AObject,
                                            TSyncableObjectList *AObjectList, bool &AChanged)>;
// Refills a floor selector.
using TSetFloorComboBox = std::function<void()>;

// Whether the individual-flow evacuation model may be used. It may not: the options offer only the
// flow model, and a project stored with the individual-flow model opens with the flow model.
bool IsIsmModelAvailable();

// The largest plan bitmap, 4000 by 4000 pixels unless a file asks for more. GUI thread only.
void SetMaxBitmapSize(quint16 AWidth, quint16 AHeight);
quint16 MaxBitmapWidth();
quint16 MaxBitmapHeight();
// (0, 0) to (width - 1, height - 1).
QRect GetMaxBitmapRect();
