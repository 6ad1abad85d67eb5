#pragma once
// A fire plan over its own floors and ID mapping, with an undo service and a message sink that
// record what the plan asks of them.
#include "PlanTestUtils.h"
#include "base/u_UserPrompts.h"
#include "plan/u_GraphicXQ.h"

#include <QList>
#include <QStringList>

#include <memory>

// Records the calls in order; Start, End and Cancel keep their object for checks.
class TFakeUnDo : public IUnDo {
public:
    QStringList Log;
    QList<TClonableObject *> Started;
    QList<TClonableObject *> Added;
    int LockDepth = 0;

    void Lock() override
    {
        ++LockDepth;
        Log << "Lock";
    }
    void UnLock() override
    {
        --LockDepth;
        Log << "UnLock";
    }
    void StartChange(TClonableObject *AObject) override
    {
        Started << AObject;
        Log << "Start";
    }
    void StartChangeList(const TClonableObjectList<> &) override { Log << "StartList"; }
    bool CancelChange(bool, bool) override
    {
        Log << "Cancel";
        return true;
    }
    bool EndChange(bool) override
    {
        Log << "End";
        return true;
    }
    void ChangeForAdd(TClonableObject *AObject) override
    {
        Added << AObject;
        Log << "Add";
    }
    void BeginDisable() override { Log << "Disable"; }
    void EndDisable() override { Log << "Enable"; }
};

struct TChange {
    TChangeType Type;
    TTDItemType Item;
    TClonableObject *Object;
    bool operator==(const TChange &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const TChange &c)
{
    return os << "{" << int(c.Type) << ", " << int(c.Item) << ", " << c.Object << "}";
}

// A message box the plan showed through the prompts.
struct TMessage {
    TPromptIcon Icon;
    bool Question; // Yes and No (else OK)
    QString Caption;
    QString Text;
};

// The prompts while the object lives: the plan's message boxes go to AMessages, its questions
// are answered with Answer. The plan shows no dialog and chooses no file. Needs no widgets, so
// the readers' fuzz harnesses build with it too.
class TPlanMessages : public IUserPrompts {
public:
    explicit TPlanMessages(QList<TMessage> &AMessages) : FMessages(AMessages), FBefore(CurrentUserPrompts())
    {
        SetUserPrompts(this);
    }
    ~TPlanMessages() override { SetUserPrompts(FBefore); }
    TPlanMessages(const TPlanMessages &) = delete;
    TPlanMessages &operator=(const TPlanMessages &) = delete;

    TPromptButton Answer = pbNo;

    void Message(QWidget *, TPromptIcon AIcon, const QString &ACaption, const QString &AText) override
    {
        FMessages << TMessage{AIcon, false, ACaption, AText};
    }
    TPromptButton Question(QWidget *, TPromptIcon AIcon, const QString &ACaption, const QString &AText,
                           TPromptButtons, TPromptButton) override
    {
        FMessages << TMessage{AIcon, true, ACaption, AText};
        return Answer;
    }
    int RunModal(QDialog &) override { return 0; }
    QStringList ChooseFiles(QWidget *, const TFileChoice &) override { return {}; }

private:
    QList<TMessage> &FMessages;
    IUserPrompts *FBefore;
};

struct TPlanFixture {
    TFloorList Floors{true};
    TTestMapping Mapping;
    TFakeUnDo UnDo;
    QList<TChange> Changes;
    QList<TMessage> Messages;
    // Records the plan's message boxes; questions are answered No unless a test answers.
    TPlanMessages Prompts{Messages};
    std::unique_ptr<TGraphicXQ> Plan;

    TPlanFixture()
    {
        Plan = std::make_unique<TGraphicXQ>(&Floors, &Mapping);
        Plan->OnGetUnDoObject = [this](IUnDo *&AUnDo) { AUnDo = &UnDo; };
        Plan->OnObjectChange = [this](TChangeType AType, TTDItemType AItem, TClonableObject *AObject) {
            Changes << TChange{AType, AItem, AObject};
        };
    }

    // Straight into the list, as a loaded plan holds it; no events, no undo.
    TGraphicRoom *AddRoom(const QString &AName, const QPolygon &AOutline, int AFloor = 0)
    {
        auto newRoom = std::make_unique<TGraphicRoom>(AFloor);
        newRoom->SetName(AName);
        newRoom->Bounds = AOutline;
        auto *room = Plan->Rooms.Add(std::move(newRoom));
        Plan->SetupParent(room);
        return room;
    }

    TGraphicDoor *AddDoor(const QPolygon &AOutline, int AFloor = 0, TProemType AType = ptDoor)
    {
        auto newDoor = std::make_unique<TGraphicDoor>(AType);
        newDoor->SetFloor(AFloor);
        newDoor->Bounds = AOutline;
        auto *door = Plan->Doors.Add(std::move(newDoor));
        Plan->SetupParent(door);
        return door;
    }

    TCalcPoint *AddPoint(TGraphicRoom *ARoom, const QString &AName, const QPoint &APos)
    {
        auto newPoint = std::make_unique<TCalcPoint>(ARoom->Floor());
        newPoint->SetName(AName);
        newPoint->SetParent(ARoom);
        auto *point = ARoom->CalcPointList()->Add(std::move(newPoint));
        point->SetPos(APos);
        return point;
    }

    // Draws an object of the state's kind through the plan's own create and commit steps.
    bool Draw(TState AState, const QPolygon &APoints)
    {
        Plan->SetState(AState);
        std::unique_ptr<TXqGraphicObject> object;
        bool valid = false;
        Plan->CreateNewObject(object, valid);
        if (!valid || !object)
            return false;
        if (auto *poly = dynamic_cast<TXqPolygonObject *>(object.get()))
            poly->Bounds = APoints;
        else if (auto *point = dynamic_cast<TCalcPoint *>(object.get()))
            point->SetPos(APoints.value(0));
        Plan->CommitNewObject(object, static_cast<int>(APoints.size()), valid);
        return valid;
    }
};
