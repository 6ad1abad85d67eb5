// Model objects: names, the state inherited along the parent chain, the ID rules of the
// synchronising copy, property synchronisation and the undo hooks.
#include "base/u_BaseObjects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::_;
using ::testing::Return;

namespace {

// A model object with one synchronised property ("VALUE") and one scenario property ("NOTE").
class TItem : public TSyncableObject {
public:
    // Assign copies this only when the target's own VALUE answers as syncable, which needs an ID.
    // AssignAll copies it regardless.
    int Value = 0;
    // Scenario data: Assign passes over it, and only AssignAll carries it across.
    QString Note;

    std::unique_ptr<TClonableObject> CreateEmptyObject() const override { return std::make_unique<TItem>(); }

    // The base class is asked first, so an inherited property keeps the kind the base gives it.
    // The literals are upper case and compared exactly, while callers ask for "value" or "Note",
    // so the name has to be upper-cased before it gets here. For an unknown name this override
    // leaves ASyncable alone, which means the flag has a meaning only when the result is true.
    bool DoExistProp(const QString &AParam, bool &ASyncable) const override
    {
        if (TSyncableObject::DoExistProp(AParam, ASyncable))
            return true;
        if (AParam == QLatin1String("VALUE") || AParam == QLatin1String("NOTE")) {
            ASyncable = AParam == QLatin1String("VALUE");
            return true;
        }
        return false;
    }
    // The base call has to come first because it takes over the ID, and the IsSyncable check below
    // reads the target's ID. With source ID 3 and target ID 0 the target is already 3 at the
    // check, so Value is copied. If the base call raises an assertion over the IDs, Value is not
    // reached.
    void Assign(const TClonableObject *ASource) override
    {
        TSyncableObject::Assign(ASource);
        // The cast gives null both for a null source and for an object of another class, and then
        // IsSyncable is not even evaluated.
        if (const auto *src = dynamic_cast<const TItem *>(ASource);
            src && IsSyncable(QStringLiteral("Value")))
            Value = src->Value;
    }
    void AssignAll(const TClonableObject *ASource) override
    {
        TSyncableObject::AssignAll(ASource);
        if (const auto *src = dynamic_cast<const TItem *>(ASource)) {
            Value = src->Value;
            Note = src->Note;
        }
    }
};

// A minimal ID table for one model. It keeps plain pointers and owns nothing, so an entry is
// usable only as long as its object lives.
class TFakeMapping : public TAbstractMapping {
public:
    using TAbstractMapping::TAbstractMapping;
    QHash<quint32, TClonableObject *> Objects;
    // An unknown ID yields a null pointer, the default value of the hash, which callers read as
    // "no counterpart".
    TClonableObject *GetObject(quint32 AID) const override { return Objects.value(AID); }
    // Writes the ID into the object and then files the object under it. A second object with the
    // same ID would replace the first entry, since there is no check for duplicates here.
    quint32 Add(TClonableObject *AObject, quint32 AID) override
    {
        AObject->SetID(AID);
        Objects.insert(AID, AObject);
        return AID;
    }
};

class MockUnDo : public IUnDo {
public:
    MOCK_METHOD(void, Lock, (), (override));
    MOCK_METHOD(void, UnLock, (), (override));
    MOCK_METHOD(void, StartChange, (TClonableObject *), (override));
    MOCK_METHOD(void, StartChangeList, (const TClonableObjectList<> &), (override));
    MOCK_METHOD(bool, CancelChange, (bool, bool), (override));
    MOCK_METHOD(bool, EndChange, (bool), (override));
    MOCK_METHOD(void, ChangeForAdd, (TClonableObject *), (override));
    MOCK_METHOD(void, BeginDisable, (), (override));
    MOCK_METHOD(void, EndDisable, (), (override));
};

// The ID is set before the add, because a list with a mapping registers the object under its ID
// while adding it. The list owns the item afterwards; the returned pointer is only borrowed and
// ends with the list.
TItem *AddItem(TClonableObjectList<TItem> &AList, quint32 AID = 0)
{
    auto item = std::make_unique<TItem>();
    item->SetID(AID);
    return AList.Add(std::move(item));
}

// Turns an expected assertion into a comparable string. When nothing is thrown the marker text
// comes back, so the comparison fails and shows why. Exceptions of other types pass through to the
// test framework.
QString AssertionText(const std::function<void()> &AAction)
{
    try {
        AAction();
    } catch (const EQvAssertion &e) {
        return e.text();
    }
    return QStringLiteral("<no assertion>");
}

} // namespace

// The default name is the visible index plus one, so an object outside every list, with index -1,
// is called "0". The static variants take a null pointer and answer as for an object that is
// absent.
TEST(TClonableObject, NewObjectIsAliveInCalculationWithoutIdAndNamedZero)
{
    TItem item;
    EXPECT_TRUE(item.IsInCalc());
    EXPECT_FALSE(item.IsDeleted());
    EXPECT_FALSE(item.HasID());
    EXPECT_EQ(item.GetName(), QStringLiteral("0"));
    EXPECT_EQ(item.IndexOf(), -1);
    EXPECT_EQ(item.Owner(), nullptr);
    EXPECT_FALSE(TClonableObject::HasID(nullptr));
    EXPECT_FALSE(TClonableObject::IsAlive(nullptr));
    EXPECT_FALSE(TClonableObject::InList(nullptr));
    EXPECT_EQ(TClonableObject::IndexOf(nullptr), -1);
}

// Names are computed on request, not stored. With a, b and c in the list, c has index 2 and is
// called "3"; once a is deleted, c moves up to index 1 and becomes "2". A name made only of
// whitespace counts as empty, but blanks around real text are kept as they are.
TEST(TClonableObject, DefaultNameFollowsVisiblePositionAndBlankNamesCountAsEmpty)
{
    TClonableObjectList<TItem> list(true);
    TItem *a = AddItem(list);
    TItem *b = AddItem(list);
    TItem *c = AddItem(list);
    EXPECT_EQ(c->GetName(), QStringLiteral("3"));

    b->SetName(QStringLiteral("  \t"));
    EXPECT_TRUE(b->IsDefaultName());
    EXPECT_EQ(b->GetName(), QStringLiteral("2"));

    a->Delete();
    EXPECT_EQ(a->GetName(), QStringLiteral("0")) << "a deleted object has no visible position";
    EXPECT_EQ(c->GetName(), QStringLiteral("2"));

    c->SetName(QStringLiteral(" Кухня "));
    EXPECT_FALSE(c->IsDefaultName());
    EXPECT_EQ(c->GetName(), QStringLiteral(" Кухня "));
}

// Deletion is inherited: one deleted object in the chain is enough to make the child deleted.
// Taking part in the calculation needs the opposite, namely that each link is in the calculation
// and none is deleted. So a child with InCalc set under a deleted grandparent is expected to be
// out.
TEST(TClonableObject, EffectiveStateFollowsTheParentChain)
{
    struct Case {
        bool grandDeleted, grandInCalc, parentDeleted, parentInCalc, childDeleted, childInCalc;
        bool expectDeleted, expectInCalc;
    };
    const Case cases[] = {
        {false, true, false, true, false, true, false, true},
        {false, true, false, true, false, false, false, false},
        {false, true, false, true, true, true, true, false},
        {false, true, true, true, false, true, true, false},
        {false, true, false, false, false, true, false, false},
        {true, true, false, true, false, true, true, false},
        {false, false, false, true, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.grandDeleted << c.grandInCalc << c.parentDeleted
                                        << c.parentInCalc << c.childDeleted << c.childInCalc);
        // Declared from the top of the chain downwards, so that destruction runs child, parent,
        // grand and no object outlives the parent it points to.
        TItem grand, parent, child;
        parent.SetParent(&grand);
        child.SetParent(&parent);
        // The flags change after the links are made, so an effective state captured once in
        // SetParent would fail here.
        grand.SetDeleted(c.grandDeleted);
        grand.SetInCalc(c.grandInCalc);
        parent.SetDeleted(c.parentDeleted);
        parent.SetInCalc(c.parentInCalc);
        child.SetDeleted(c.childDeleted);
        child.SetInCalc(c.childInCalc);
        EXPECT_EQ(child.IsDeleted(), c.expectDeleted);
        EXPECT_EQ(child.IsInCalc(), c.expectInCalc);
        EXPECT_EQ(child.IsAlive(), !c.expectDeleted);
        // The properties show the own flags only.
        EXPECT_EQ(child.Deleted(), c.childDeleted);
        EXPECT_EQ(child.InCalc(), c.childInCalc);
    }
}

TEST(TClonableObject, RootParentWalksTheChain)
{
    TItem grand, parent, child;
    parent.SetParent(&grand);
    child.SetParent(&parent);
    EXPECT_EQ(child.RootParent(), &grand);
    EXPECT_EQ(parent.RootParent(), &grand);
    // The top of a chain has no root parent; it does not answer with itself.
    EXPECT_EQ(grand.RootParent(), nullptr);
}

// A notice is due only if the child's effective state differs before and after a call. For
// "deleted under a deleted parent", attaching turns the child from alive to deleted and counts 1,
// while setting its own flag afterwards changes nothing effective and counts 0. Attaching and then
// detaching changes the state twice, hence 2.
TEST(TClonableObject, NotifiesItsListOnlyWhenTheEffectiveStateChanges)
{
    struct Case {
        const char *what;
        std::function<void(TItem &parent, TItem &child)> action;
        int expectedNotices;
    };
    const Case cases[] = {
        {"own deleted flag set", [](TItem &, TItem &c) { c.SetDeleted(true); }, 1},
        {"own flag set to its current value", [](TItem &, TItem &c) { c.SetDeleted(false); }, 0},
        {"in-calculation flag cleared", [](TItem &, TItem &c) { c.SetInCalc(false); }, 1},
        {"deleted under a deleted parent",
         [](TItem &p, TItem &c) {
             p.SetDeleted(true);
             c.SetParent(&p);
             c.SetDeleted(true);
         },
         1},
        {"attached to a deleted parent",
         [](TItem &p, TItem &c) {
             p.SetDeleted(true);
             c.SetParent(&p);
         },
         1},
        {"attached to a live parent", [](TItem &p, TItem &c) { c.SetParent(&p); }, 0},
        {"detached from a deleted parent",
         [](TItem &p, TItem &c) {
             p.SetDeleted(true);
             c.SetParent(&p);
             c.SetParent(nullptr);
         },
         2},
        {"detached from a parent out of the calculation",
         [](TItem &p, TItem &c) {
             p.SetInCalc(false);
             c.SetParent(&p);
             c.SetParent(nullptr);
         },
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TClonableObjectList<TItem> list(true);
        TItem parent; // outside the list: its own changes do not count here
        TItem *child = AddItem(list);
        int notices = 0;
        // Installed after AddItem, so whatever the add itself reports is not counted.
        list.OnNeedUpdate = [&](TClonableObjectListBase *sender) {
            EXPECT_EQ(sender, &list);
            ++notices;
        };
        c.action(parent, *child);
        EXPECT_EQ(notices, c.expectedNotices);
        child->SetParent(nullptr); // the parent dies first
    }
}

// The child's own flag stays clear throughout. The visible view goes by the effective state, so
// the list shows 0 items while the deleted parent is attached and 1 again after detaching, without
// any call on the list.
TEST(TClonableObject, DetachingFromADeletedParentBringsTheChildBackIntoView)
{
    TClonableObjectList<TItem> list(true);
    TItem parent;
    parent.SetDeleted(true);
    TItem *child = AddItem(list);
    child->SetParent(&parent);
    EXPECT_EQ(list.Count(), 0);
    child->SetParent(nullptr);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(child->IndexOf(), 0);
}

// IDs may pass when they are equal or when one side is zero, and the target then ends with the
// source's ID: 0 takes 7, and 7 is reset to 0 by an unnumbered source. Two different non-zero IDs,
// such as 7 into 8, raise the assertion.
TEST(TClonableObject, AssignTransfersIdsOnlyBetweenMatchingObjects)
{
    struct Case {
        quint32 targetId, sourceId;
        bool fails;
        quint32 expectedId;
    };
    const Case cases[] = {
        {0, 7, false, 7}, {7, 7, false, 7}, {0, 0, false, 0}, {7, 0, false, 0}, {8, 7, true, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceId << " -> " << c.targetId);
        TItem source, target;
        source.SetID(c.sourceId);
        source.SetName(QStringLiteral("Источник"));
        target.SetID(c.targetId);
        target.SetName(QStringLiteral("Цель"));
        if (c.fails) {
            // The ID check comes before any copying, so a refused Assign leaves both the name and
            // the ID of the target as they were.
            EXPECT_EQ(AssertionText([&] { target.Assign(&source); }), QStringLiteral("Ошибка передачи ID"));
            EXPECT_EQ(target.StoredName(), QStringLiteral("Цель")) << "nothing is copied";
        } else {
            target.Assign(&source);
            EXPECT_EQ(target.StoredName(), QStringLiteral("Источник"));
        }
        EXPECT_EQ(target.ID(), c.expectedId);
    }
}

TEST(TClonableObject, AssignCopiesTheOwnDeletedFlagAndAssignAllAlsoInCalc)
{
    TItem parent;
    parent.SetDeleted(true);
    TItem source;
    source.SetParent(&parent); // effectively deleted, own flag clear
    source.SetInCalc(false);
    source.Value = 5;
    source.Note = QStringLiteral("сценарий");

    TItem target;
    // Set against the source's own flag, which is clear. Without this a copy that skipped the
    // flag, or one that took the inherited state, could not be told apart from a correct one.
    target.SetDeleted(true);
    target.Assign(&source);
    EXPECT_FALSE(target.Deleted());
    EXPECT_TRUE(target.InCalc()) << "Assign never copies InCalc";
    EXPECT_EQ(target.Value, 0) << "without an ID nothing is synchronised";

    TItem full;
    full.AssignAll(&source);
    EXPECT_FALSE(full.InCalc());
    EXPECT_EQ(full.Value, 5);
    EXPECT_EQ(full.Note, QStringLiteral("сценарий"));

    // The same source with an ID: Assign first hands 3 to the empty target, VALUE becomes syncable
    // there, and 5 is copied. NOTE is known but not syncable, so it stays empty.
    source.SetID(3);
    TItem synced;
    synced.Assign(&source);
    EXPECT_EQ(synced.Value, 5);
    EXPECT_TRUE(synced.Note.isEmpty()) << "scenario data is not synchronised";
    synced.Assign(nullptr); // no source: nothing happens
    EXPECT_EQ(synced.ID(), 3u);
}

TEST(TClonableObject, CloneCloneAllAndCreateObjectKeepTheId)
{
    TItem source;
    source.SetID(9);
    source.SetName(QStringLiteral("Холл"));
    source.SetInCalc(false);
    source.Value = 4;

    // The placeholder carries the ID and nothing else, so it can stand for the object before its
    // data is filled in.
    auto placeholder = source.CreateObject();
    EXPECT_EQ(placeholder->ID(), 9u);
    EXPECT_TRUE(placeholder->StoredName().isEmpty());

    // Clone follows the rules of Assign: name and synchronised value come along, InCalc keeps the
    // default of a new object. CloneAll below follows AssignAll and brings InCalc too. Neither
    // copy is put into a list.
    auto clone = source.Clone();
    EXPECT_EQ(clone->ID(), 9u);
    EXPECT_EQ(clone->StoredName(), QStringLiteral("Холл"));
    EXPECT_TRUE(clone->InCalc());
    // The static cast relies on CreateEmptyObject, which TItem overrides to build a TItem.
    EXPECT_EQ(static_cast<TItem *>(clone.get())->Value, 4);

    auto full = source.CloneAll();
    EXPECT_FALSE(full->InCalc());
    EXPECT_FALSE(full->InList());
}

// A property is syncable only if the object has an ID and the property is of the synchronised
// kind; letter case does not matter. An empty name asks about the object as a whole, so the ID
// alone decides. In a scenario CanEdit is the reverse of that answer, because synchronised data
// belongs to the base model.
TEST(TSyncableObject, IsSyncableAndCanEditFollowIdAndPropertyKind)
{
    struct Case {
        quint32 id;
        const char *param;
        bool syncable, canEditInScenario;
    };
    const Case cases[] = {
        {0, "NAME", false, true},   {5, "NAME", true, false}, {5, "name", true, false},
        {5, "InCalc", false, true}, {5, "", true, false},     {0, "", false, true},
        {5, "value", true, false},  {5, "Note", false, true}, {0, "Unknown", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.param);
        TItem item;
        item.SetID(c.id);
        const QString param = QString::fromLatin1(c.param);
        EXPECT_EQ(item.IsSyncable(param), c.syncable);
        EXPECT_TRUE(item.CanEdit(true, param)) << "the base model edits everything";
        EXPECT_EQ(item.CanEdit(false, param), c.canEditInScenario);
    }
}

TEST(TSyncableObject, UnknownPropertyIsAProgrammingError)
{
    TItem item;
    // The ID is needed to reach the assertion. Without one IsSyncable answers false before looking
    // the name up, as the row with ID 0 and "Unknown" shows in the table of the previous test.
    item.SetID(1);
    EXPECT_EQ(AssertionText([&] { item.IsSyncable(QStringLiteral("Colour")); }),
              QStringLiteral("Неизвестный параметр <Colour>"));
    // ExistProp is the way to ask about a doubtful name, since it answers false where IsSyncable
    // raises.
    EXPECT_FALSE(item.ExistProp(QStringLiteral("Colour")));
    EXPECT_TRUE(item.ExistProp(QStringLiteral("incalc")));
}

TEST(TSyncableObject, SameAndAssignPropCompareAndCopyOwnValues)
{
    TItem a, b, parent;
    a.SetName(QStringLiteral("А"));
    b.SetName(QStringLiteral("а"));
    EXPECT_FALSE(a.SameProp(QStringLiteral("name"), &b)) << "names compare exactly";
    EXPECT_TRUE(a.AssignProp(QStringLiteral("Name"), &b));
    EXPECT_TRUE(a.SameProp(QStringLiteral("NAME"), &b));

    parent.SetInCalc(false);
    b.SetParent(&parent); // effectively out, own flag set
    // Compares the own flags: b is out of the calculation only through its parent, its own flag is
    // still set like that of a, so the two count as equal.
    EXPECT_TRUE(a.SameProp(QStringLiteral("INCALC"), &b));
    b.SetInCalc(false);
    EXPECT_FALSE(a.SameProp(QStringLiteral("INCALC"), &b));
    EXPECT_TRUE(a.AssignProp(QStringLiteral("incalc"), &b));
    EXPECT_FALSE(a.InCalc());

    // Unlike IsSyncable, comparing and copying an unknown property just report false, and so does
    // comparing with a null object.
    EXPECT_FALSE(a.SameProp(QStringLiteral("Colour"), &b));
    EXPECT_FALSE(a.AssignProp(QStringLiteral("Colour"), &b));
    EXPECT_FALSE(a.SameProp(QStringLiteral("NAME"), nullptr));
}

// An answer for a selection has to hold for each member, and an empty selection gives false
// instead of a vacuous true. A single item is equal to itself.
TEST(TSyncableObjectList, AnswersForTheWholeSelection)
{
    TSyncableObjectList empty;
    EXPECT_FALSE(empty.SameProp(QStringLiteral("NAME")));
    EXPECT_FALSE(empty.CanEditProp(QStringLiteral("NAME"), true));
    empty.AssignProp(QStringLiteral("NAME")); // nothing to do

    TItem a, b, c;
    a.SetName(QStringLiteral("Зал"));
    TSyncableObjectList one{&a};
    EXPECT_TRUE(one.SameProp(QStringLiteral("NAME")));

    TSyncableObjectList all{&a, &b, &c};
    EXPECT_FALSE(all.SameProp(QStringLiteral("NAME")));
    all.AssignProp(QStringLiteral("NAME")); // from the first item
    EXPECT_TRUE(all.SameProp(QStringLiteral("NAME")));
    EXPECT_EQ(c.StoredName(), QStringLiteral("Зал"));

    c.SetName(QStringLiteral("Тамбур"));
    // With an explicit source the value spreads from that item instead of the first one.
    all.AssignProp(QStringLiteral("NAME"), &c);
    EXPECT_EQ(a.StoredName(), QStringLiteral("Тамбур"));

    EXPECT_TRUE(all.CanEditProp(QStringLiteral("NAME"), false)) << "objects without ID are editable anywhere";
    // One numbered item is enough to block the whole selection in a scenario. NOTE stays editable
    // there because it is not synchronised.
    b.SetID(4);
    EXPECT_FALSE(all.CanEditProp(QStringLiteral("NAME"), false));
    EXPECT_TRUE(all.CanEditProp(QStringLiteral("NAME"), true));
    EXPECT_TRUE(all.CanEditProp(QStringLiteral("NOTE"), false));
    // The base model edits any property of a single object, but a selection also requires the
    // property to exist.
    EXPECT_FALSE(all.CanEditProp(QStringLiteral("Colour"), true));
}

TEST(TClonableObject, UndoHooksDoNothingWithoutAService)
{
    TItem item;
    MockUnDo unused;
    // Starts non-null, so the null found afterwards proves that DoGetUnDoObject resets its
    // argument even when no handler is set.
    IUnDo *undo = &unused;
    EXPECT_FALSE(item.DoGetUnDoObject(undo));
    EXPECT_EQ(undo, nullptr);
    // A handler that supplies no service counts the same as no handler. The Undo calls that follow
    // must cope with the null pointer.
    item.OnGetUnDoObject = [](IUnDo *&AUnDo) { AUnDo = nullptr; };
    EXPECT_FALSE(item.DoGetUnDoObject(undo));
    item.UndoLock();
    item.UndoStartChange(&item);
    item.UndoEndChange(true);
}

TEST(TClonableObject, UndoHooksForwardEveryCallToTheService)
{
    MockUnDo undo;
    TItem item, other;
    // The handler holds a reference to the local mock, so it may be called only while that mock
    // lives, also from the object that receives the handler below.
    item.OnGetUnDoObject = [&](IUnDo *&AUnDo) { AUnDo = &undo; };
    const TClonableObjectList<> selection{&item, &other};

    // Makes the expectations ordered: a call that arrives out of turn fails the test even if its
    // arguments fit.
    testing::InSequence order;
    EXPECT_CALL(undo, Lock());
    EXPECT_CALL(undo, StartChange(&other));
    // Matches by address, so the list has to be forwarded by reference and not as a copy.
    EXPECT_CALL(undo, StartChangeList(testing::Ref(selection)));
    // The two flags differ so that swapped arguments would be noticed.
    EXPECT_CALL(undo, CancelChange(true, false)).WillOnce(Return(false));
    EXPECT_CALL(undo, EndChange(false)).WillOnce(Return(true));
    EXPECT_CALL(undo, ChangeForAdd(&item));
    EXPECT_CALL(undo, BeginDisable());
    EXPECT_CALL(undo, EndDisable());
    EXPECT_CALL(undo, UnLock());

    item.UndoLock();
    item.UndoStartChange(&other);
    item.UndoStartChangeList(selection);
    item.UndoCancelChange(true, false);
    item.UndoEndChange(false);
    item.UndoChangeForAdd(&item);
    item.UnDoBeginDisable();
    item.UnDoEndDisable();
    item.UndoUnLock();

    // The model variant hands its handler on.
    TItem copy;
    copy.AssignChangeableProc(&item);
    IUnDo *found = nullptr;
    EXPECT_TRUE(copy.DoGetUnDoObject(found));
    EXPECT_EQ(found, &undo);
}

// Two models number their objects alike, and a reference inside one model is translated into the
// other through the ID. Here baseUnion has ID 2, the scenario mapping finds its own object 2, and
// the result is scenarioUnion.
TEST(TClonableObject, TrySelfObjectFindsTheCounterpartInItsOwnModel)
{
    TItem baseModel, scenarioModel;
    TFakeMapping baseMapping(&baseModel), scenarioMapping(&scenarioModel);
    TClonableObjectList<TItem> baseList(&baseMapping), scenarioList(&scenarioMapping);
    TItem *baseRoom = AddItem(baseList, 1);
    TItem *baseUnion = AddItem(baseList, 2);
    // ID 0 means "no ID", so this object is not registered and cannot have a counterpart.
    TItem *unnumbered = AddItem(baseList, 0);
    TItem *scenarioRoom = AddItem(scenarioList, 1);
    TItem *scenarioUnion = AddItem(scenarioList, 2);
    EXPECT_EQ(scenarioRoom->Owner(), &scenarioModel);

    TClonableObject *self = nullptr;
    EXPECT_TRUE(scenarioRoom->TrySelfObject(baseRoom, baseUnion, self));
    EXPECT_EQ(self, scenarioUnion);
    EXPECT_FALSE(scenarioRoom->TrySelfObject(baseRoom, unnumbered, self)) << "no ID";
    // Number 33 is known to the base mapping only, so the lookup in the scenario mapping finds
    // nothing.
    TItem *lonely = AddItem(baseList, 33);
    EXPECT_FALSE(scenarioRoom->TrySelfObject(baseRoom, lonely, self)) << "no counterpart";

    // Outside lists the reference is taken as it is.
    TItem free;
    self = nullptr;
    EXPECT_TRUE(free.TrySelfObject(baseRoom, baseUnion, self));
    EXPECT_EQ(self, baseUnion);
    // An empty reference is a valid result, not a failure: the call returns true and sets the
    // pointer to null. The value left from the call before shows that it is really overwritten.
    EXPECT_TRUE(scenarioRoom->TrySelfObject(baseRoom, nullptr, self));
    EXPECT_EQ(self, nullptr);
}

TEST(TClonableObject, MoveToIgnoresNegativeIndexesAndDeletedObjects)
{
    TClonableObjectList<TItem> list(true);
    TItem *a = AddItem(list);
    TItem *b = AddItem(list);
    TItem *c = AddItem(list);
    a->MoveTo(-1);
    // Deleting b keeps it at physical index 1 but takes away its visible position, so MoveTo on it
    // has no effect. Moving c to visible 0 then puts it ahead of a, the order becomes c, a, b, and
    // b is pushed to physical index 2.
    b->Delete();
    b->MoveTo(0);
    EXPECT_EQ(list.GetFactItem(0), a);
    EXPECT_EQ(list.GetFactItem(1), b);
    c->MoveTo(0);
    EXPECT_EQ(list.GetFactItem(0), c);
    EXPECT_EQ(c->IndexOfFact(), 0);
    EXPECT_EQ(b->IndexOfFact(), 2);
}
