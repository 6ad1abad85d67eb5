// A model variant: update levels and their reports, the deferred draw through an injected timer
// and fake painters, ID registration of new objects, the scenario editing rule, copies between
// variants, version conversion and hints.
#include "project/u_UnionModel.h"

#include "base/u_Floors.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

namespace {

// ---- Fakes ----------------------------------------------------------------------------------

class TFakeTimer : public IDrawTimer {
public:
    bool Enabled() const override { return FEnabled; }
    void SetEnabled(bool AValue) override { FEnabled = AValue; }
    void SetOnTimer(std::function<void()> AHandler) override { FHandler = std::move(AHandler); }
    // One tick of the event loop.
    void Fire()
    {
        // A tick does nothing while the timer is off or has no handler, so a draw seen after Fire
        // proves that the model had switched the timer on.
        if (FEnabled && FHandler)
            FHandler();
    }

private:
    bool FEnabled = false;
    std::function<void()> FHandler;
};

// Stands in for the plan painter: drawing calls go into Log in the order they arrive, while state
// set by the model is kept in plain fields for the tests to read.
class TFakeXqPainter : public IXqPainter {
public:
    QStringList Log;
    TGraphicXQ *Plan = nullptr;
    bool IsVisible = false;
    bool MainLayer = true;
    // Starts at a value outside the opacities used by the tests, 100 and 255, so an opacity that
    // was not set is noticed.
    int Alpha = -1;
    QString Background;

    TGraphicXQ *GraphicXq() const override { return Plan; }
    void SetGraphicXq(TGraphicXQ *AValue) override { Plan = AValue; }
    void SetGlobalState(TGlobalState *) override {}
    bool Visible() const override { return IsVisible; }
    void SetVisible(bool AValue) override { IsVisible = AValue; }
    void SetIsDrawIsm(bool) override {}
    bool HasMainLayer() const override { return MainLayer; }
    void SetMainLayerMasterAlpha(int AAlpha) override { Alpha = AAlpha; }
    void Draw() override { Log << "Draw"; }
    void UpdateRBLayer(bool) override { Log << "RB"; }
    bool UpdateBackgLocation() override
    {
        Log << "Location";
        return true;
    }
    void LoadBackgFromFile(const QString &AFileName) override { Background = AFileName; }
};

class TFakeYvPainter : public IYvPainter {
public:
    QStringList Log;
    THollant *Net = nullptr;
    // A start value other than -1 makes a reset by the model visible, and makes IsFull true until
    // then.
    int FloorIndex = 5;
    bool Visible = false;
    int Alpha = -1;
    QRect LastRect;
    bool LastFull = false;

    THollant *Hollant() const override { return Net; }
    void SetHollant(THollant *AValue) override { Net = AValue; }
    void ClearLayers() override { Log << "Clear"; }
    int DrawFloorIndex() const override { return FloorIndex; }
    void SetDrawFloorIndex(int AValue) override
    {
        FloorIndex = AValue;
        // The index goes into the entry, so a test can look for "Floor-1", which appears when
        // everything is to be drawn again.
        Log << QStringLiteral("Floor%1").arg(AValue);
    }
    void PrepareYvScene() override {}
    bool LayerVisible() const override { return Visible; }
    void SetLayerVisible(bool AValue) override { Visible = AValue; }
    void BringLayerToFront() override { Log << "Front"; }
    void SetLayerMasterAlpha(int AAlpha) override { Alpha = AAlpha; }
    // Follows the floor index, so a test can set the index to -1 to play a network that has not
    // been drawn whole.
    bool IsFull() const override { return FloorIndex >= 0; }
    void DrawYv(const QRect &AViewRect, bool AIsFull) override
    {
        LastRect = AViewRect;
        LastFull = AIsFull;
        // Full and partial draws are logged under different names, so they can be counted apart.
        Log << (AIsFull ? "DrawYvFull" : "DrawYvPart");
    }
};

class TFakeViewer : public IModelViewer {
public:
    TFakeXqPainter Xq;
    TFakeYvPainter Yv;
    TCustomSelection Frames;
    int Clears = 0;

    // The getters are const but have to hand out objects that the model changes. The casts are
    // valid because the tests create their viewers as non-const objects.
    TCustomSelection *Selection() const override { return const_cast<TCustomSelection *>(&Frames); }
    IXqPainter *XqPainter() const override { return const_cast<TFakeXqPainter *>(&Xq); }
    IYvPainter *YvPainter() const override { return const_cast<TFakeYvPainter *>(&Yv); }
    void ClearBitmap(quint32 AColor) override
    {
        EXPECT_EQ(AColor, 0xFFFFFFFFu);
        ++Clears;
    }
    QRect ControlToBitmapViewportRect(int AExtendOffset) const override
    {
        // The base rectangle starts at (100, 100) and is 200 by 100. An offset of 50 moves each
        // side outwards, which gives (50, 50) with a size of 300 by 200.
        return QRect(100, 100, 200, 100)
            .adjusted(-AExtendOffset, -AExtendOffset, AExtendOffset, AExtendOffset);
    }
};

struct TQuestion {
    TFireModel *Sender;
    TTDItemType Kind;
};

// Gives one answer to every question and remembers who asked and about what, so tests can check
// both the result and whether a question was put at all.
class TFakeBeforeChange : public IModelBeforeChange {
public:
    bool Answer = true;
    QList<TQuestion> Asked;

    void ModelBeforeChange(TFireModel *ASender, TTDItemType AObjectType, bool &ACanChange) override
    {
        // The question has to arrive with permission granted; the handler's part is to take it
        // away.
        EXPECT_TRUE(ACanChange);
        Asked << TQuestion{ASender, AObjectType};
        ACanChange = Answer;
    }
};

// One call of the update handler: whether it came from a cancel, and a copy of the kinds pending
// at that moment.
struct TReport {
    bool Cancel;
    TTDItemTypes Items;
};

// Opens the handlers the sub-models call, as the fire plan and the network would.
class TTestFireModel : public TFireModel {
public:
    using TFireModel::DoCommitObject;
    using TFireModel::TFireModel;
    using TFireModel::XQ_ObjectEdit;
};

// A variant with the injected timer, recording its update reports.
struct TModelFixture {
    // The model gets the address of this list, so the list is declared first and outlives the
    // model.
    TFloorList Floors{true};
    // Borrowed: the model owns the timer once it has been set.
    TFakeTimer *Timer = nullptr;
    std::unique_ptr<TTestFireModel> Model;
    QList<TReport> Reports;
    bool Answer = true; // what the update handler answers

    explicit TModelFixture(TModelType AType = mtBase)
    {
        // The floor has to exist before the model is built on the list, as rooms and doors go to
        // floor 0.
        Floors.Add(std::make_unique<TFloor>());
        Model = std::make_unique<TTestFireModel>(QString(), nullptr, &Floors);
        auto timer = std::make_unique<TFakeTimer>();
        // The raw pointer is taken before the move, after which the local smart pointer is empty.
        Timer = timer.get();
        Model->SetDrawTimer(std::move(timer));
        Model->ModelType = AType;
        // The handler captures this, so a fixture must stay where it was built. It reads the kinds
        // while they are still pending; its answer decides whether the model forgets them
        // afterwards.
        Model->OnModelUpdate = [this](TFireModel *ASender, bool ACancel, bool &Updated) {
            EXPECT_EQ(ASender, Model.get());
            Reports << TReport{ACancel, ASender->ItemsUpdate()};
            Updated = Answer;
        };
    }

    TGraphicXQ &Plan() { return *Model->Ovindra(); }

    // A room put into the plan and announced as the plan's editing does.
    TGraphicRoom *AddRoom(const QString &AName = QStringLiteral("A"))
    {
        auto newRoom = std::make_unique<TGraphicRoom>(0);
        newRoom->SetName(AName);
        // The outline is complete before the room enters the plan, so the announcement finds a
        // finished object.
        newRoom->Bounds = QPolygon{QPoint(0, 0), QPoint(50, 0), QPoint(50, 50), QPoint(0, 50)};
        auto *room = Plan().Rooms.Add(std::move(newRoom));
        // The parent is set before the announcement, so handlers that run during it find the room
        // already tied to the plan.
        Plan().SetupParent(room);
        // In a base model this announcement is also what gives the room its ID.
        Plan().DoObjectChange(ct_Add, it_XQRoom, room);
        return room;
    }

    TGraphicDoor *AddDoor(TProemType AKind, bool AAnnounce = true)
    {
        auto newDoor = std::make_unique<TGraphicDoor>(AKind);
        newDoor->Bounds = QPolygon{QPoint(0, 0), QPoint(10, 0), QPoint(10, 2), QPoint(0, 2)};
        auto *door = Plan().Doors.Add(std::move(newDoor));
        Plan().SetupParent(door);
        // Windows and doors share the list but are announced as different kinds: ptWindow as
        // it_XQWindow, any other kind as it_XQDoor. With AAnnounce false the door sits in the plan
        // without the model having been told.
        if (AAnnounce)
            Plan().DoObjectChange(ct_Add, AKind == ptWindow ? it_XQWindow : it_XQDoor, door);
        return door;
    }
};

// ---- Update levels ----------------------------------------------------------------------------

TEST(TFireModel, BracketsReportTheirKindsOnceWhenTheOutermostCloses)
{
    TModelFixture f;
    f.Model->BeginUpdate();
    EXPECT_FALSE(f.Model->CanUpdate());
    f.Model->Update({it_XQRoom});
    // The second level collects its own kinds. Closing it reports nothing and passes them to the
    // outer level, whose report then holds both.
    f.Model->BeginUpdate();
    f.Model->Update({it_XQDoor});
    f.Model->EndUpdate();
    EXPECT_TRUE(f.Reports.isEmpty());
    f.Model->EndUpdate();
    ASSERT_EQ(f.Reports.size(), 1);
    EXPECT_FALSE(f.Reports[0].Cancel);
    EXPECT_EQ(f.Reports[0].Items, (TTDItemTypes{it_XQRoom, it_XQDoor}));
    EXPECT_EQ(f.Model->UpdateLevelCount(), 0);
    EXPECT_TRUE(f.Model->CanUpdate());
}

TEST(TFireModel, UpdateOutsideABracketReportsAtOnceAndKeepsKindsTheHandlerRefuses)
{
    TModelFixture f;
    // The handler now answers that it did not carry out the update.
    f.Answer = false;
    f.Model->Update({it_XQRoom});
    ASSERT_EQ(f.Reports.size(), 1);
    EXPECT_EQ(f.Reports[0].Items, TTDItemTypes{it_XQRoom});
    // The refused kind stays pending, and the next report carries it along with the new one.
    EXPECT_TRUE(f.Model->IsNeedUpdate());

    f.Answer = true;
    f.Model->Update({it_XQDoor});
    ASSERT_EQ(f.Reports.size(), 2);
    EXPECT_EQ(f.Reports[1].Items, (TTDItemTypes{it_XQRoom, it_XQDoor}));
    // Once the handler accepts, the collected kinds are forgotten.
    EXPECT_FALSE(f.Model->IsNeedUpdate());
    EXPECT_TRUE(f.Model->ItemsUpdate().IsEmpty());
}

TEST(TFireModel, CancelUpdateDropsTheInnermostKinds)
{
    TModelFixture f;
    f.Model->BeginUpdate();
    f.Model->Update({it_XQRoom});
    f.Model->BeginUpdate();
    f.Model->Update({it_XQDoor});
    // Cancelling closes the inner level and reports at once with the cancel mark, although the
    // outer level is still open. The door kind is gone; the room kind waits for the outer end.
    f.Model->CancelUpdate();
    ASSERT_EQ(f.Reports.size(), 1);
    EXPECT_TRUE(f.Reports[0].Cancel);
    f.Model->EndUpdate();
    ASSERT_EQ(f.Reports.size(), 2);
    EXPECT_EQ(f.Reports[1].Items, TTDItemTypes{it_XQRoom});

    // Nothing open: nothing to cancel, nothing reported.
    f.Model->CancelUpdate();
    EXPECT_EQ(f.Reports.size(), 2);
}

TEST(TFireModel, AChangeInsideAnEditIsReportedWithTheEdit)
{
    TModelFixture f;
    QList<TChangeType> changes;
    f.Model->OnModelObjectChange = [&](TFireModel *, TChangeType AType, TTDItemType, TClonableObject *) {
        changes << AType;
    };
    f.Model->BeginUpdate();
    f.AddRoom();
    f.AddDoor(ptDoor);
    EXPECT_TRUE(f.Reports.isEmpty());
    f.Model->EndUpdate();
    // Each change is passed on by itself, two in all, while the updates are merged into one report
    // with both kinds.
    EXPECT_EQ(changes, (QList<TChangeType>{ct_Add, ct_Add}));
    ASSERT_EQ(f.Reports.size(), 1);
    EXPECT_EQ(f.Reports[0].Items, (TTDItemTypes{it_XQRoom, it_XQDoor}));
}

TEST(TFireModel, AFailingChangeHandlerStillClosesTheBracket)
{
    TModelFixture f;
    f.Model->OnModelObjectChange = [](TFireModel *, TChangeType, TTDItemType, TClonableObject *) {
        // The handler runs while the model has its own update level open for the announced change.
        throw EQvError(QStringLiteral("сбой"));
    };
    // The exception reaches the caller; the level must be closed on the way out, or the model
    // would stay blocked for updates.
    EXPECT_THROW(f.AddRoom(), EQvError);
    EXPECT_TRUE(f.Model->CanUpdate());
    // Closing the level still reports, so the kinds collected before the failure are not lost.
    EXPECT_EQ(f.Reports.size(), 1);
}

// ---- ID registration ------------------------------------------------------------------------

TEST(TFireModel, NewObjectsGetIDsOnlyInTheBaseModelAndOnlyOfFollowedKinds)
{
    struct TCase {
        TModelType Type;
        bool RoomGetsID;
    };
    // Only the base model hands out IDs. In a scenario an object without an ID is one the scenario
    // drew itself.
    for (const TCase c : {TCase{mtBase, true}, TCase{mtScenario, false}, TCase{mtOriginal, false}}) {
        TModelFixture f(c.Type);
        TGraphicRoom *room = f.AddRoom();
        EXPECT_EQ(room->HasID(), c.RoomGetsID) << int(c.Type);
        // Without an ID there is nothing to look up, so registration is checked for the base model
        // alone.
        if (c.RoomGetsID) {
            EXPECT_EQ(f.Model->SelfObject(room->ID()), room);
        }
        TGraphicDoor *window = f.AddDoor(ptWindow);
        EXPECT_EQ(window->HasID(), c.RoomGetsID) << int(c.Type);
    }

    // A calculation point is never followed by ID.
    TModelFixture f(mtBase);
    // The room is announced in the same base model and gets an ID, so the point's lack of one
    // comes from its kind.
    TGraphicRoom *room = f.AddRoom();
    auto newPoint = std::make_unique<TCalcPoint>(0);
    newPoint->SetParent(room);
    auto *point = room->CalcPointList()->Add(std::move(newPoint));
    f.Plan().DoObjectChange(ct_Add, it_XQCalcPoint, point);
    EXPECT_FALSE(point->HasID());
}

TEST(TFireModel, BaseEditGetsANewIDWhileAScenarioEditKeepsItsOwn)
{
    TModelFixture base(mtBase);
    TGraphicRoom *first = base.AddRoom(QStringLiteral("A"));
    TGraphicRoom *second = base.AddRoom(QStringLiteral("B"));
    EXPECT_NE(first->ID(), second->ID());

    // The clone keeps the IDs and registers its copies under them, which is what lets SelfObject
    // find a counterpart.
    std::unique_ptr<TFireModel> scenario = base.Model->CloneExt();
    // CloneExt takes over the type mtBase. Without this line the clone would hand out IDs itself,
    // and the checks below would fail.
    scenario->ModelType = mtScenario;
    auto *inherited = dynamic_cast<TGraphicRoom *>(scenario->SelfObject(first));
    ASSERT_NE(inherited, nullptr);
    EXPECT_NE(inherited, first);
    EXPECT_EQ(inherited->ID(), first->ID());

    // Changing or adding in the scenario leaves IDs as they are.
    scenario->Ovindra()->DoObjectChange(ct_Change, it_XQRoom, inherited);
    EXPECT_EQ(inherited->ID(), first->ID());
    auto *own = scenario->Ovindra()->Rooms.Add(std::make_unique<TGraphicRoom>(0));
    scenario->Ovindra()->DoObjectChange(ct_Add, it_XQRoom, own);
    EXPECT_FALSE(own->HasID());

    // A later base addition never reuses an ID that is taken.
    TGraphicRoom *third = base.AddRoom(QStringLiteral("C"));
    // The next ID lies above those already given, so an object copied into a scenario earlier
    // cannot be confused with a new one.
    EXPECT_GT(third->ID(), second->ID());
    // Announcing a change of an object that has an ID leaves its ID and registration in place.
    base.Plan().DoObjectChange(ct_Change, it_XQRoom, first);
    EXPECT_EQ(base.Model->SelfObject(first->ID()), first);
}

TEST(TFireModel, SelfObjectFindsTheCounterpartOrFailsOnAMismatch)
{
    TModelFixture base(mtBase);
    TGraphicRoom *room = base.AddRoom();
    TGraphicDoor *door = base.AddDoor(ptDoor);
    std::unique_ptr<TFireModel> scenario = base.Model->CloneExt();

    // Null, zero and an unknown ID all give null without an error; asking for the counterpart of a
    // real object that has none is treated as a failure below.
    EXPECT_EQ(scenario->SelfObject(nullptr), nullptr);
    EXPECT_EQ(scenario->SelfObject(0u), nullptr);
    EXPECT_EQ(scenario->SelfObject(12345u), nullptr);

    // A door registered under the room's ID is not the room's counterpart.
    TClonableObject *scenarioDoor = scenario->SelfObject(door);
    ASSERT_NE(scenarioDoor, nullptr);
    // Registration replaces what stood under the room's ID, so the lookup now finds an object of
    // another class.
    scenario->ScenarioMapping()->Add(scenarioDoor, room->ID());
    // A try block is used because the text of the assertion is checked as well as its type.
    try {
        scenario->SelfObject(room);
        FAIL() << "no assertion";
    } catch (const EQvAssertion &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Type mismatch by SelfObject"));
    }

    // An object without ID has no counterpart either.
    TGraphicRoom loose(0);
    EXPECT_THROW(scenario->SelfObject(&loose), EQvAssertion);
}

// ---- Scenario editing rule and before-change questions ---------------------------------------

TEST(TFireModel, CanChangeInAScenarioOnlyWhatTheScenarioDrew)
{
    TModelFixture base(mtBase);
    TGraphicRoom *room = base.AddRoom();
    EXPECT_TRUE(base.Model->CanChange(room));
    // In the base model even a null object may be changed, in contrast to the scenario below.
    EXPECT_TRUE(base.Model->CanChange(nullptr));

    std::unique_ptr<TFireModel> scenario = base.Model->CloneExt();
    scenario->ModelType = mtScenario;
    TClonableObject *inherited = scenario->SelfObject(room);
    // The window is drawn in the scenario and therefore gets no ID, while the inherited room
    // carries the one from the base model.
    auto *window = scenario->Ovindra()->Doors.Add(std::make_unique<TGraphicDoor>(ptWindow));
    scenario->Ovindra()->DoObjectChange(ct_Add, it_XQWindow, window);

    EXPECT_FALSE(scenario->CanChange(inherited));
    EXPECT_TRUE(scenario->CanChange(window));
    // Null is refused here, since it cannot be shown to be the scenario's own.
    EXPECT_FALSE(scenario->CanChange(nullptr));
}

TEST(TFireModel, SelectionFramesAskTheRuleAndTheQuestion)
{
    TModelFixture base(mtBase);
    TGraphicRoom *room = base.AddRoom();
    std::unique_ptr<TFireModel> scenario = base.Model->CloneExt();
    scenario->ModelType = mtScenario;
    TFakeBeforeChange question;
    scenario->SetOnModelBeforeChange(&question);
    TFakeViewer viewer;
    scenario->SetViewer(&viewer);
    // Attaching the viewer installs the hook through which the frames ask before they move or
    // resize something.
    ASSERT_TRUE(viewer.Frames.OnCanChange);

    bool valid = true;
    // The editing rule comes before the question: an inherited room is refused at once and the
    // user is not asked.
    viewer.Frames.OnCanChange(nullptr, scenario->SelfObject(room), scMove, valid);
    EXPECT_FALSE(valid);
    EXPECT_TRUE(question.Asked.isEmpty());

    auto *own = scenario->Ovindra()->Rooms.Add(std::make_unique<TGraphicRoom>(0));
    valid = true;
    // A mere check passes the rule but puts no question, so looking at what is possible does not
    // disturb the user.
    viewer.Frames.OnCanChange(nullptr, own, scCheck, valid);
    EXPECT_TRUE(valid);
    EXPECT_TRUE(question.Asked.isEmpty());

    question.Answer = false;
    valid = true;
    // A real change asks, and the refusal comes back through the same flag.
    viewer.Frames.OnCanChange(nullptr, own, scResize, valid);
    EXPECT_FALSE(valid);
    ASSERT_EQ(question.Asked.size(), 1);
    EXPECT_EQ(question.Asked[0].Kind, it_XQRoom);

    // Leaving the viewer takes the hooks along: the frames outlive the variant.
    scenario->SetViewer(nullptr);
    EXPECT_FALSE(viewer.Frames.OnCanChange);
}

TEST(TFireModel, BeforeChangeQuestionsOfListsAndEdits)
{
    TModelFixture f;
    // With no question object set, nothing stands against the change.
    EXPECT_TRUE(f.Model->ModelBeforeChange(it_XQRoom));

    TFakeBeforeChange question;
    f.Model->SetOnModelBeforeChange(&question);
    TGraphicRoom *room = f.AddRoom();
    TModelFixture other;
    // The three entries cover the three ways a kind is found: a model is asked in its own name as
    // itModel, while the network counts as it_YVNode and the room as it_XQRoom, both in the name
    // of the model called.
    TClonableObjectList<> list{other.Model.get(), f.Model->Hollant(), room};
    EXPECT_TRUE(f.Model->ModelBeforeChangeForList(list));
    ASSERT_EQ(question.Asked.size(), 3);
    EXPECT_EQ(question.Asked[0].Sender, other.Model.get());
    EXPECT_EQ(question.Asked[0].Kind, itModel);
    EXPECT_EQ(question.Asked[1].Sender, f.Model.get());
    EXPECT_EQ(question.Asked[1].Kind, it_YVNode);
    EXPECT_EQ(question.Asked[2].Kind, it_XQRoom);

    question.Answer = false;
    question.Asked.clear();
    EXPECT_FALSE(f.Model->ModelBeforeChangeForList(list));
    // The first refusal ends the run, so one question is put for three objects.
    EXPECT_EQ(question.Asked.size(), 1);

    // The editor runs first; the question follows only when it changed something.
    int edits = 0;
    f.Model->OnModelObjectEdit = [&](TFireModel *, TTDItemType, TClonableObject *, TSyncableObjectList *,
                                     int AIndex, bool &AChanged) {
        EXPECT_EQ(AIndex, -1);
        ++edits;
        // The first run reports no change and the second one does.
        AChanged = edits == 2;
    };
    question.Asked.clear();
    bool changed = false;
    // Nothing was changed, so no question follows the editor.
    f.Model->XQ_ObjectEdit(it_XQRoom, room, nullptr, changed);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(question.Asked.isEmpty());
    f.Model->XQ_ObjectEdit(it_XQRoom, room, nullptr, changed);
    // The editor did change something, but the refused question turns the result back to false.
    EXPECT_FALSE(changed);
    EXPECT_EQ(question.Asked.size(), 1);
}

TEST(TFireModel, RefusedCommitOfADrawnObjectLeavesThePlanAlone)
{
    TModelFixture f;
    TFakeBeforeChange question;
    question.Answer = false;
    f.Model->SetOnModelBeforeChange(&question);
    // Held through the base class, because DoCommitObject works on a pointer of that type.
    std::unique_ptr<TXqGraphicObject> room = std::make_unique<TGraphicRoom>(0);
    static_cast<TGraphicRoom *>(room.get())->Bounds =
        QPolygon{QPoint(0, 0), QPoint(50, 0), QPoint(50, 50), QPoint(0, 50)};
    bool valid = true;
    f.Model->DoCommitObject(room, 4, valid);
    EXPECT_FALSE(valid);
    // The refusal comes before the room is added, so nothing enters the list.
    EXPECT_EQ(f.Plan().Rooms.FactCount(), 0);
    ASSERT_EQ(question.Asked.size(), 1);
    EXPECT_EQ(question.Asked[0].Kind, it_XQRoom);
    // The refused path also has to leave no update level open.
    EXPECT_TRUE(f.Model->CanUpdate());
}

// ---- Deferred draw ----------------------------------------------------------------------------

TEST(TFireModel, AVariantNotShownDrawsNothingAndKeepsItsTimerOff)
{
    TModelFixture f;
    // No viewer has been set, so there is nowhere to draw; the request is dropped and leaves no
    // tag behind.
    f.Model->Draw(true, true, false, false);
    f.Model->DrawNow();
    EXPECT_FALSE(f.Timer->Enabled());
    EXPECT_EQ(f.Model->DrawTag(), 0);
}

TEST(TFireModel, DeferredRequestsMergeIntoOneDrawOnTheTimer)
{
    // One row gives three requests, with the "all" and "update only" argument of each, and the
    // single draw expected from them.
    struct TCase {
        const char *Name;
        bool All[3];
        bool OnlyUpdate[3];
        bool ExpectFull;
        bool ExpectPlanDraw;
    };
    // One request for everything makes the merged draw full, while update-only holds only if no
    // request wants more. In the second row all three are update-only, but one asks for all, so
    // the plan is drawn too; in the last row the single normal request is enough.
    const TCase cases[] = {
        {"three normal", {false, false, false}, {false, false, false}, false, true},
        {"one asks for all", {false, true, false}, {true, true, true}, true, true},
        {"all update-only", {false, false, false}, {true, true, true}, false, false},
        {"one normal among update-only", {false, false, false}, {true, false, true}, false, true},
    };
    for (const TCase &c : cases) {
        TModelFixture f;
        TFakeViewer viewer;
        f.Model->SetViewer(&viewer);
        // The second argument is false so that choosing the view does not add a request of its own
        // to the three counted here.
        f.Model->SetDrawType(dtOvindra, false);
        for (int i = 0; i < 3; ++i)
            f.Model->Draw(false, true, c.All[i], c.OnlyUpdate[i]);
        EXPECT_TRUE(f.Timer->Enabled()) << c.Name;
        // Deferred requests only switch the timer on; the painters are not touched before the
        // tick.
        EXPECT_TRUE(viewer.Xq.Log.isEmpty()) << c.Name;
        EXPECT_TRUE(viewer.Yv.Log.isEmpty()) << c.Name;

        f.Timer->Fire();
        // The timer goes off with the draw, so an idle model does not keep ticking.
        EXPECT_FALSE(f.Timer->Enabled()) << c.Name;
        EXPECT_EQ(viewer.Xq.Log.count("Draw"), c.ExpectPlanDraw ? 1 : 0) << c.Name;
        // The network is drawn once in each case, even when the plan itself is left alone.
        EXPECT_EQ(viewer.Yv.Log.count("DrawYvPart") + viewer.Yv.Log.count("DrawYvFull"), 1) << c.Name;
        // A full draw resets the network's floor index to -1, and the log shows whether that
        // happened.
        EXPECT_EQ(viewer.Yv.Log.contains("Floor-1"), c.ExpectFull) << c.Name;
        EXPECT_EQ(f.Model->DrawTag(), 0) << c.Name;

        // Nothing pending: the next tick draws nothing.
        f.Timer->Fire();
        EXPECT_EQ(viewer.Xq.Log.count("Draw"), c.ExpectPlanDraw ? 1 : 0) << c.Name;
    }
}

// Esc while a polygon is being drawn takes its rubber outline off the plan: the plan is drawn
// again without it. A cancel with nothing under construction draws nothing.
TEST(TFireModel, CancellingAnObjectBeingDrawnRedrawsThePlan)
{
    TModelFixture f;
    TFakeViewer viewer;
    f.Model->SetViewer(&viewer);
    f.Model->SetDrawType(dtOvindra, false);
    // This tick, with the cancel and tick after it, works off whatever attaching the viewer and
    // choosing the view left pending, so the log starts clean.
    f.Timer->Fire();
    f.Model->DoCancel(false);
    f.Timer->Fire();
    viewer.Xq.Log.clear();
    f.Model->DoCancel(false);
    f.Timer->Fire();
    EXPECT_EQ(viewer.Xq.Log.count("Draw"), 0);

    // Starts a polygon, and the press and the move that follow give it a first point and an
    // outline to be taken away.
    f.Model->XQ_AddRoom();
    f.Model->DoMouseDown(Qt::LeftButton, Qt::NoModifier, QPoint(120, 120));
    f.Model->DoMouseMove(Qt::NoButton, Qt::NoModifier, QPoint(180, 120));
    f.Timer->Fire();
    // A precondition: without an object under construction the cancel below would prove nothing.
    ASSERT_TRUE(f.Plan().NewObject()->IsEditing());
    // The draws caused by building the outline are dropped, so the one counted later belongs to
    // the cancel.
    viewer.Xq.Log.clear();
    f.Model->DoCancel(false);
    f.Timer->Fire();
    EXPECT_FALSE(f.Plan().NewObject()->IsEditing());
    EXPECT_EQ(viewer.Xq.Log.count("Draw"), 1);
}

TEST(TFireModel, TheDefaultTimerDrawsOnTheEventLoop)
{
    // No timer is injected here, so the model works with the one it makes itself.
    TFloorList floors(true);
    floors.Add(std::make_unique<TFloor>());
    TFireModel model(QString(), nullptr, &floors);
    TFakeViewer viewer;
    model.SetViewer(&viewer);
    model.SetDrawType(dtOvindra, false);
    model.Draw(true, true, false, false);
    // The second request falls into the same wait, so a single draw is expected.
    model.Draw(true, true, false, false);
    ASSERT_NE(model.DrawTimer(), nullptr);
    EXPECT_TRUE(model.DrawTimer()->Enabled());
    EXPECT_TRUE(viewer.Xq.Log.isEmpty());
    QElapsedTimer clock;
    clock.start();
    // The limit of 5000 ms makes a timer that does not fire a failed test instead of an endless
    // loop.
    while (model.DrawTimer()->Enabled() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(model.DrawTimer()->Enabled());
    EXPECT_EQ(viewer.Xq.Log.count("Draw"), 1);
}

TEST(TFireModel, AnImmediateDrawInsideABracketWaitsForTheBracket)
{
    TModelFixture f;
    TFakeViewer viewer;
    f.Model->SetViewer(&viewer);
    f.Model->BeginUpdate();
    // Inside the bracket the immediate draw is only noted: the tag keeps both bits and the timer
    // is started.
    f.Model->DrawNow();
    EXPECT_TRUE(viewer.Xq.Log.isEmpty());
    EXPECT_TRUE(f.Timer->Enabled());
    EXPECT_EQ(f.Model->DrawTag(), dtbImmediate | dtbNormal);

    // The timer does not draw while the bracket is open.
    f.Timer->Fire();
    EXPECT_TRUE(viewer.Xq.Log.isEmpty());

    f.Model->EndUpdate();
    // Closing the outermost level with the timer running asks for an update-only draw, which
    // is carried out at once because an immediate draw is pending; the normal request wins.
    EXPECT_EQ(viewer.Xq.Log.count("Draw"), 1);
    // The draw on closing also settles the waiting request, so the timer has nothing left to do.
    EXPECT_FALSE(f.Timer->Enabled());
    EXPECT_EQ(f.Model->DrawTag(), 0);

    // The first deferred request after a pending immediate one is drawn at once.
    f.Model->BeginUpdate();
    f.Model->DrawNow();
    // Drops the open level without drawing, which leaves the immediate request pending.
    f.Model->ClearUpdate();
    f.Model->Draw(true, true, false, false);
    // The count goes from 1 to 2 without a tick of the timer.
    EXPECT_EQ(viewer.Xq.Log.count("Draw"), 2);
    EXPECT_FALSE(f.Timer->Enabled());
}

TEST(TFireModel, ViewsDecideVisibilityAndHowTheNetworkIsDrawn)
{
    TModelFixture f;
    TFakeViewer viewer;
    f.Model->SetViewer(&viewer);
    // Attaching the viewer hands its painters the plan and the network of this variant.
    EXPECT_EQ(viewer.Xq.Plan, &f.Plan());
    EXPECT_EQ(viewer.Yv.Net, f.Model->Hollant());

    f.Model->DrawNow();
    EXPECT_EQ(viewer.Clears, 1);
    EXPECT_TRUE(f.Plan().Visible());
    EXPECT_TRUE(f.Model->Hollant()->Visible());
    // In the initial view neither part is in the background, so both are drawn at full opacity,
    // 255.
    EXPECT_EQ(viewer.Xq.Alpha, 255);
    EXPECT_EQ(viewer.Yv.Alpha, 255);
    EXPECT_TRUE(viewer.Yv.LastFull); // outside the network view the network is drawn whole
    // This is the fake's viewport of 200 by 100 at (100, 100), widened by 50 on each side.
    EXPECT_EQ(viewer.Yv.LastRect, QRect(50, 50, 300, 200));
    EXPECT_TRUE(viewer.Yv.Visible);

    f.Model->SetDrawType(dtOvindra, false);
    f.Model->DrawNow();
    EXPECT_TRUE(f.Plan().Visible());
    // In the plan view the network is not marked visible, but its layer is still painted, faded to
    // 100.
    EXPECT_FALSE(f.Model->Hollant()->Visible());
    EXPECT_EQ(viewer.Yv.Alpha, 100);

    f.Model->SetDrawType(dtHollant, false);
    // Makes the fake painter answer that the network is not drawn whole.
    viewer.Yv.FloorIndex = -1;
    f.Model->DrawNow();
    EXPECT_FALSE(f.Plan().Visible());
    // The roles are swapped in the network view: now the plan is the faded one.
    EXPECT_EQ(viewer.Xq.Alpha, 100);
    EXPECT_FALSE(viewer.Yv.LastFull); // the network view repaints its viewport

    // While the scale is being set the plan stays visible in the network view.
    f.Plan().SetState(stSetScale);
    f.Model->DrawNow();
    EXPECT_TRUE(f.Plan().Visible());
}

TEST(TFireModel, ViewChangeAsksForAnUpdateOnlyDrawAndTellsTheTree)
{
    TModelFixture f;
    TFakeViewer viewer;
    f.Model->SetViewer(&viewer);
    QList<TDrawType> told;
    f.Model->SetDoTreeViewDrawTypeUpdate([&](TDrawType AType) { told << AType; });
    f.Model->SetDrawType(dtHollant, true);
    // Only the update-only bit is set, as a change of view leaves the content of the plan as it
    // is.
    EXPECT_EQ(f.Model->DrawTag(), dtbUpdateOnly);
    EXPECT_TRUE(f.Timer->Enabled());
    // Choosing the current view again is no change, so the tree has been told once.
    f.Model->SetDrawType(dtHollant, true);
    EXPECT_EQ(told, QList<TDrawType>{dtHollant});
}

TEST(TFireModel, SwitchingViewersDropsAPendingDraw)
{
    TModelFixture f;
    TFakeViewer first;
    TFakeViewer second;
    f.Model->SetViewer(&first);
    // Leaves a request pending for the first viewer.
    f.Model->Draw(true, true, false, false);
    EXPECT_TRUE(f.Timer->Enabled());
    f.Model->SetViewer(&second);
    // The request belonged to the old viewer, so it is dropped together with its timer and not
    // carried out on the new one.
    EXPECT_FALSE(f.Timer->Enabled());
    EXPECT_EQ(f.Model->DrawTag(), 0);
    EXPECT_EQ(second.Xq.Plan, &f.Plan());
    // The hook for the frames moves to the new viewer too.
    EXPECT_EQ(second.Selection()->OnCanChange != nullptr, true);
    f.Model->SetViewer(nullptr);
    EXPECT_EQ(f.Model->XqPainter(), nullptr);
    f.Model->Draw(true, true, false, false);
    // With no viewer attached a request does not start the timer again.
    EXPECT_FALSE(f.Timer->Enabled());
}

TEST(TFireModel, ANewPlanLeavesNoFrameOnAFreedObject)
{
    TModelFixture f;
    TFakeViewer viewer;
    f.Model->SetViewer(&viewer);
    TGraphicRoom *room = f.AddRoom();
    // The frame refers to the room itself, which will not outlive the plan it belongs to.
    viewer.Frames.SelectItem(QRect(0, 0, 10, 10), room);
    ASSERT_FALSE(viewer.Frames.IsEmpty());
    // New replaces the content of the plan, so frames on the old objects have to be dropped with
    // them.
    f.Model->New();
    EXPECT_TRUE(viewer.Frames.IsEmpty());
    // The painter must follow to the plan in use after New.
    EXPECT_EQ(viewer.Xq.Plan, &f.Plan());
    EXPECT_EQ(f.Plan().Rooms.FactCount(), 0);
}

TEST(TFireModel, ActiveFloorLoadsTheBackgroundAndRedrawsAll)
{
    TModelFixture f;
    f.Floors.Add(std::make_unique<TFloor>());
    // The list of floors and the plan each keep a count, and both need the second floor before it
    // can be made active.
    f.Plan().SetFloorCount(2);
    TFakeViewer viewer;
    f.Model->SetViewer(&viewer);
    int combos = 0;
    f.Model->SetFloorComboBox = [&] { ++combos; };
    f.Model->SetActiveFloor(1);
    EXPECT_EQ(f.Model->ActiveFloor(), 1);
    // The network counts floors from 1, the model from 0, so floor 1 of the model is 2 there.
    EXPECT_EQ(f.Model->Hollant()->ActiveFloor(), 2);
    EXPECT_EQ(combos, 1);
    EXPECT_TRUE(viewer.Yv.Log.contains("Floor-1"));
    // The draw has happened without a tick of the timer, so changing the floor does not wait.
    EXPECT_EQ(viewer.Xq.Log.count("Draw"), 1);
    // A negative floor is ignored, and the active floor stays 1.
    f.Model->SetActiveFloor(-1);
    EXPECT_EQ(f.Model->ActiveFloor(), 1);
}

// ---- Copies, names, flags ----------------------------------------------------------------------

TEST(TFireModel, CloneExtCopiesPlanTypeOptionsAndHooksButNotNames)
{
    TModelFixture base(mtBase);
    TCommonFMOptions options;
    // The options are set before cloning, as the clone is expected to point to the same object.
    base.Model->StoreCommonOptions(&options);
    EXPECT_EQ(base.Plan().CommonXqOptions(), options.CommonXQOptions());
    base.Model->SetName(QStringLiteral("Мой"));
    base.Model->SetName1(QStringLiteral("вариант"));
    base.Model->SetID(4);
    int selected = 0;
    // The handler is copied along with the model, so a selection in the clone raises the counter
    // that belongs to this test.
    base.Model->OnModelObjectSelect = [&](TFireModel *, TTDItemType, int) { ++selected; };
    base.AddRoom();
    base.Model->Hollant()->AddNode(ntEnter);

    std::unique_ptr<TFireModel> copy = base.Model->CloneExt();
    EXPECT_EQ(copy->ModelType, mtBase);
    EXPECT_EQ(copy->Ovindra()->Rooms.Count(), 1);
    EXPECT_EQ(copy->Ovindra()->CommonXqOptions(), options.CommonXQOptions());
    EXPECT_EQ(copy->CommonOptions(), &options);
    // The ID and both names stay behind: they identify one variant, and a copy has to get its own.
    EXPECT_EQ(copy->ID(), 0u);
    EXPECT_TRUE(copy->StoredName().isEmpty());
    EXPECT_TRUE(copy->Name1().isEmpty());
    EXPECT_TRUE(copy->Hollant()->IsEmpty()); // the network comes with AssignEvac
    copy->Ovindra()->DoObjectSelect(it_XQRoom, 0);
    EXPECT_EQ(selected, 1);

    // Brings over the network, which CloneExt leaves empty.
    copy->AssignEvac(base.Model.get());
    EXPECT_EQ(copy->Hollant()->GetNodeSize(), 1);

    TGraphicRoom notAModel(0);
    // The source has to be a model; any plan object ends in an assertion instead of a partial
    // copy.
    EXPECT_THROW(copy->AssignExt(&notAModel), EQvAssertion);
}

TEST(TFireModel, NamesFollowTheKindAndTheSecondName)
{
    TFloorList floors(true);
    TFireModel model(QString(), nullptr, &floors);
    // A new model is of the initial-data kind, and without a stored name it takes the name of its
    // kind.
    EXPECT_EQ(model.GetName(), QStringLiteral("Исходные данные"));
    model.ModelType = mtBase;
    // The blanks around the second name are cut off before it is joined with a dash.
    model.SetName1(QStringLiteral(" A "));
    EXPECT_EQ(model.FullName(), QStringLiteral("Базовая модель - A"));
    // A second name made of blanks counts as empty, so the dash goes as well.
    model.SetName1(QStringLiteral("  "));
    EXPECT_EQ(model.FullName(), QStringLiteral("Базовая модель"));
}

TEST(TFireModel, NeedSaveLatchesTheSubModelsFlags)
{
    TModelFixture f;
    EXPECT_FALSE(f.Model->NeedSave());
    f.Plan().SetNeedSave(true);
    // The plan's flag is taken over by the model and is then independent of it, so clearing the
    // plan alone does not help.
    EXPECT_TRUE(f.Model->NeedSave());
    f.Plan().SetNeedSave(false);
    EXPECT_TRUE(f.Model->NeedSave()); // latched
    f.Model->Hollant()->SetNeedSave(true);
    // Writing false clears the model's own flag and passes the false on to the network. Otherwise
    // the next query would bring the flag back.
    f.Model->SetNeedSave(false);
    EXPECT_FALSE(f.Model->Hollant()->NeedSave());
    EXPECT_FALSE(f.Model->NeedSave());
    // The latch can be set again after it has been cleared.
    f.Model->Hollant()->SetNeedSave(true);
    EXPECT_TRUE(f.Model->NeedSave());
}

TEST(TFireModel, TheNetworkIsOutOfUseWithTheIndividualFlowKind)
{
    TModelFixture f;
    // Without common options the network is in use and the individual flow model is not; yvISM
    // swaps the two.
    EXPECT_FALSE(f.Model->HollantNil());
    EXPECT_TRUE(f.Model->IsmModelNil());
    TCommonFMOptions options;
    options.SetYVModelType(yvISM);
    f.Model->StoreCommonOptions(&options);
    EXPECT_TRUE(f.Model->HollantNil());
    EXPECT_FALSE(f.Model->IsmModelNil());
    EXPECT_EQ(f.Plan().CommonIsmOptions(), options.CommonISMOptions());
    // Taking the options away also removes the plan's pointer to them, so it does not point at
    // options that may be gone.
    f.Model->StoreCommonOptions(nullptr);
    EXPECT_EQ(f.Plan().CommonXqOptions(), nullptr);
}

// ---- Version conversion ------------------------------------------------------------------------

TEST(TFireModel, ConvertToActualVersionGivesIDsAndMobilityGroupsAsTheVersionNeeds)
{
    struct TCase {
        int Version;
        bool Result;
        bool FreshIDs;
        int NodeMM;
    };
    // Version 0 needs both steps, fresh IDs and the move of group 3 to 4. Version 2 needs the
    // groups alone, and version 3 needs nothing and so returns false.
    const TCase cases[] = {{0, true, true, 4}, {2, true, false, 4}, {3, false, false, 3}};
    for (const TCase &c : cases) {
        // The initial data gives out no IDs when objects are added, so those found afterwards come
        // from the conversion.
        TModelFixture f(mtOriginal);
        TGraphicRoom *room = f.AddRoom();
        TGraphicDoor *door = f.AddDoor(ptDoor);
        auto newPoint = std::make_unique<TCalcPoint>(0);
        newPoint->SetParent(room);
        auto *point = room->CalcPointList()->Add(std::move(newPoint));
        THollant &net = *f.Model->Hollant();
        net.AddNode(ntEnter);
        // Nodes are numbered from 1, so the last one sits at the index equal to the node count.
        net.Node[net.GetNodeSize()].MM = 3;

        EXPECT_EQ(f.Model->ConvertToActualVersion(c.Version, 3), c.Result) << c.Version;
        EXPECT_EQ(room->HasID(), c.FreshIDs) << c.Version;
        EXPECT_EQ(door->HasID(), c.FreshIDs) << c.Version;
        // Calculation points are left out of the ID conversion, as they are of the registration of
        // new objects.
        EXPECT_FALSE(point->HasID());
        if (c.FreshIDs) {
            EXPECT_NE(room->ID(), door->ID());
            // The fresh IDs are registered too, so lookups work right after the conversion.
            EXPECT_EQ(f.Model->SelfObject(door->ID()), door);
        }
        EXPECT_EQ(net.Node[net.GetNodeSize()].MM, c.NodeMM) << c.Version;
    }

    // Nothing to convert in the groups: only the answer of the group conversion counts.
    TModelFixture f(mtOriginal);
    // The same version 2 gave true above because there was a node to convert; with an empty
    // network it gives false.
    EXPECT_FALSE(f.Model->ConvertToActualVersion(2, 3));
}

// ---- Hints ---------------------------------------------------------------------------------------

TEST(TFireModel, HintsOfTheModelAndOfPlanObjects)
{
    TModelFixture f;
    f.Model->SetID(5);
    // The hint starts with the name of the model's kind and adds the ID; a description follows on
    // a line of its own once there is one.
    EXPECT_EQ(f.Model->GetHintText(itModel, -1, nullptr), QStringLiteral("Базовая модель (id=5)"));
    f.Model->SetDescription(QStringLiteral("описание"));
    EXPECT_EQ(f.Model->GetHintText(itModel, -1, nullptr),
              QStringLiteral("Базовая модель (id=5)\n\rописание"));

    TGraphicRoom *room = f.AddRoom(QStringLiteral("Зал"));
    EXPECT_EQ(f.Model->GetHintText(it_XQRoom, 0, room), room->GetHintText());
    // The text comes from the object, so without one it is empty.
    EXPECT_TRUE(f.Model->GetHintText(it_XQRoom, 0, nullptr).isEmpty());

    // A segment never calculated shows its own hint only.
    THollant &net = *f.Model->Hollant();
    net.MouseXY = QPoint(10, 10);
    // MouseXY is set before each AddNode, which itself takes only the kind of node. This is node 1
    // and the exit below is node 2, the numbers used by AddArea.
    net.AddNode(ntEnter);
    net.MouseXY = QPoint(100, 10);
    net.AddNode(ntExit);
    net.AddArea(1, 2, atHorizontal);
    EXPECT_EQ(f.Model->GetHintText(it_YVArea, 1, nullptr), net.GetAreaHintText(1));
    // An entry node shows its own hint only; another node adds the count or the scheme errors.
    EXPECT_EQ(f.Model->GetHintText(it_YVEnter, 1, nullptr), net.GetNodeHintText(1));
    // The node's own text comes first, with the addition on the next line. The check stops at the
    // line break, so the wording of the addition stays free.
    EXPECT_TRUE(f.Model->GetHintText(it_YVExit, 2, nullptr).startsWith(net.GetNodeHintText(2) + "\r\n"));
}

} // namespace
