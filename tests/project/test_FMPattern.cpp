// The ID mapping of a model variant: the sequence of new IDs, replacement of a registration,
// the pairing of base-model objects with their scenario counterparts, and ownership of the
// counterparts it makes.
#include "project/FMPattern.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// "VALUE" is synchronised from the base model, "NOTE" is scenario data.
class TMapItem : public TSyncableObject {
public:
    // The default 0 lets a test tell an untouched or empty counterpart from one that has received
    // a value.
    int Value = 0;
    QString Note;

    // Gives back the concrete class with its defaults, Value 0 and an empty Note; nothing of this
    // object is copied into it.
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override
    {
        return std::make_unique<TMapItem>();
    }
    bool DoExistProp(const QString &AParam, bool &ASyncable) const override
    {
        // The inherited properties answer first, so their ASyncable stands and is not overwritten
        // by the two names below.
        if (TSyncableObject::DoExistProp(AParam, ASyncable))
            return true;
        if (AParam == QLatin1String("VALUE") || AParam == QLatin1String("NOTE")) {
            // The result says that the property exists, not that it is synchronised: "NOTE"
            // returns true with ASyncable set to false.
            ASyncable = AParam == QLatin1String("VALUE");
            return true;
        }
        return false;
    }
    void Assign(const TClonableObject *ASource) override
    {
        TSyncableObject::Assign(ASource);
        // A null source or one of another class gives a null src, and Value then stays as it was.
        // Note is left out on purpose: it is scenario data, and a synchronisation must not
        // overwrite it.
        if (const auto *src = dynamic_cast<const TMapItem *>(ASource);
            src && IsSyncable(QStringLiteral("VALUE")))
            Value = src->Value;
    }
    void AssignAll(const TClonableObject *ASource) override
    {
        // The full copy does not ask IsSyncable and takes Note as well, which is what separates it
        // from Assign.
        TSyncableObject::AssignAll(ASource);
        if (const auto *src = dynamic_cast<const TMapItem *>(ASource)) {
            Value = src->Value;
            Note = src->Note;
        }
    }
};

// The ID is set before Add because a list built on a mapping registers the item under the ID it
// carries at that moment. The list owns the item; the returned pointer is only borrowed.
TMapItem *MakeItem(TClonableObjectList<TMapItem> &AList, quint32 AID = 0, int AValue = 0)
{
    auto item = std::make_unique<TMapItem>();
    item->SetID(AID);
    item->Value = AValue;
    return AList.Add(std::move(item));
}

TEST(TScenarioMapping, HandsOutIdsAfterTheHighestRegistered)
{
    // Each row: IDs passed to Add in turn and the IDs that come back.
    struct TCase {
        const char *Name;
        std::vector<quint32> Given;
        std::vector<quint32> Expected;
        quint32 NextID;
    };
    // An ID at or above the counter moves it to one past that ID, a lower one does not. In the
    // third row 10 sets the counter to 11, the 0 takes 11 and leaves 12, and the 5 changes
    // nothing.
    const TCase cases[] = {
        {"new mapping counts from 1", {0, 0, 0}, {1, 2, 3}, 4},
        {"a registered 10 moves the counter past it", {10, 0}, {10, 11}, 12},
        {"a lower ID later leaves the counter", {10, 0, 5}, {10, 11, 5}, 12},
        {"an ID equal to the counter moves it", {0, 2, 0}, {1, 2, 3}, 4},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TMapItem probe; // takes the next ID handed out
        TScenarioMapping mapping(nullptr);
        std::vector<std::unique_ptr<TMapItem>> items;
        for (size_t i = 0; i < c.Given.size(); ++i) {
            items.push_back(std::make_unique<TMapItem>());
            // The returned ID, the ID written into the object and the lookup have to agree after
            // each step.
            EXPECT_EQ(mapping.Add(items.back().get(), c.Given[i]), c.Expected[i]);
            EXPECT_EQ(items.back()->ID(), c.Expected[i]);
            EXPECT_EQ(mapping.GetObject(c.Expected[i]), items.back().get());
        }
        // The counter is read through the ID it hands out. That uses the ID up, so the probe comes
        // after the loop.
        EXPECT_EQ(mapping.Add(&probe, 0), c.NextID);
    }
}

TEST(TScenarioMapping, LaterRegistrationReplacesAndNothingSitsUnderZero)
{
    TScenarioMapping mapping(nullptr);
    TMapItem first, second;
    mapping.Add(&first, 7);
    mapping.Add(&second, 7);
    // The second registration under 7 takes over the entry instead of adding one, hence a count of
    // 1.
    EXPECT_EQ(mapping.GetObject(7), &second);
    EXPECT_EQ(mapping.Count(), 1);

    // Zero stands for "no ID", so a lookup under it finds nothing, just as under the unregistered
    // 8.
    EXPECT_EQ(mapping.GetObject(0), nullptr);
    EXPECT_EQ(mapping.GetObject(8), nullptr);
    // A null object uses up no ID: the next one handed out below is 8, directly after 7.
    EXPECT_EQ(mapping.Add(nullptr, 0), 0u);

    // An object given a new ID keeps its old registration too.
    mapping.Add(&second, 0);
    EXPECT_EQ(second.ID(), 8u);
    EXPECT_EQ(mapping.GetObject(7), &second);
    EXPECT_EQ(mapping.GetObject(8), &second);

    // Clearing restarts the sequence as well as dropping the entries, so the third object gets 1
    // and not 9.
    mapping.Clear();
    EXPECT_EQ(mapping.GetObject(8), nullptr);
    TMapItem third;
    EXPECT_EQ(mapping.Add(&third, 0), 1u);
}

TEST(TScenarioMapping, IdsNeverWrapToZero)
{
    // One past this value wraps to 0 in quint32, and 0 would mean that the object has no ID.
    constexpr quint32 last = std::numeric_limits<quint32>::max();
    TScenarioMapping mapping(nullptr);
    TMapItem top, next;
    EXPECT_EQ(mapping.Add(&top, last), last);

    // The counter has no ID left to give after the highest one, so Add throws instead of handing
    // out 0.
    EXPECT_THROW(mapping.Add(&next, 0), EQvError);
    // The failed call leaves no trace: the object stays without an ID, nothing sits under 0 and
    // the earlier entry is intact.
    EXPECT_EQ(next.ID(), 0u);
    EXPECT_EQ(mapping.GetObject(0), nullptr);
    EXPECT_EQ(mapping.GetObject(last), &top);
    // Objects that bring their own IDs still register.
    EXPECT_EQ(mapping.Add(&next, 3), 3u);
    EXPECT_EQ(mapping.GetObject(3), &next);
}

TEST(TScenarioMapping, ListsRegisterWhatTheyReceiveAndNameTheVariant)
{
    // The variant is declared before the mapping and the list that refer to it, so it is destroyed
    // after them.
    TMapItem variant, probe;
    TScenarioMapping mapping(&variant);
    TClonableObjectList<TMapItem> list(&mapping);
    TMapItem *withId = MakeItem(list, 4);
    TMapItem *withoutId = MakeItem(list);
    EXPECT_EQ(list.ObjectByID(4), withId);
    // Being added to a list does not hand out an ID; an item that brings none stays at 0.
    EXPECT_EQ(withoutId->ID(), 0u);
    // The list reports the mapping's variant as the owner of its items.
    EXPECT_EQ(withId->Owner(), &variant);
    // The highest registered ID is 4 and the item without an ID took none, so 5 comes next.
    EXPECT_EQ(mapping.Add(&probe, 0), 5u);
}

TEST(TScenarioMapping, RegistersWholeListsWithOrWithoutNewIds)
{
    TClonableObjectList<TMapItem> list(true);
    TMapItem *a = MakeItem(list, 0);
    TMapItem *b = MakeItem(list, 20);
    TMapItem *c = MakeItem(list, 0);
    b->Delete();

    {
        TMapItem probe;
        TScenarioMapping mapping(nullptr);
        // With false the items keep the IDs they have, and those without one are skipped: of the
        // three items only the 20 is registered, and the counter moves to 21.
        mapping.Add(list, false);
        EXPECT_EQ(mapping.Count(), 1);
        EXPECT_EQ(mapping.GetObject(20), b); // deleted items are registered as well
        EXPECT_EQ(a->ID(), 0u);
        EXPECT_EQ(mapping.Add(&probe, 0), 21u);
    }
    {
        TScenarioMapping mapping(nullptr);
        // With true the items are numbered afresh in list order. The deleted item counts too and
        // loses its 20 for a 2.
        mapping.Add(list, true);
        EXPECT_EQ(a->ID(), 1u);
        EXPECT_EQ(b->ID(), 2u);
        EXPECT_EQ(c->ID(), 3u);
        EXPECT_EQ(mapping.GetObject(2), b);
    }
}

TEST(TScenarioMapping, SyncAssignsTheSynchronisedShareOfAFoundCounterpart)
{
    TScenarioMapping baseMapping(nullptr), scenMapping(nullptr);
    TClonableObjectList<TMapItem> baseList(&baseMapping), scenList(&scenMapping);
    TMapItem *base = MakeItem(baseList, 3, 10);
    base->Note = QStringLiteral("база");
    base->SetName(QStringLiteral("Холл"));
    TMapItem *scen = MakeItem(scenList, 3, 1);
    scen->Note = QStringLiteral("сценарий");

    // Without the assign flag a counterpart that is found comes back untouched: Value stays 1 and
    // the name stays the default one.
    EXPECT_EQ(scenMapping.Sync(base, false), scen);
    EXPECT_EQ(scen->Value, 1);
    EXPECT_TRUE(scen->IsDefaultName());

    // Deleting the base item first shows that the deleted flag travels with the synchronised
    // share.
    base->Delete();
    EXPECT_EQ(scenMapping.Sync(base, true), scen);
    EXPECT_EQ(scen->Value, 10);
    EXPECT_EQ(scen->StoredName(), QStringLiteral("Холл"));
    EXPECT_TRUE(scen->Deleted());
    // The note survives because TMapItem::Assign does not copy it.
    EXPECT_EQ(scen->Note, QStringLiteral("сценарий"));
    // This counterpart belongs to scenList, so the mapping must not claim ownership of it.
    EXPECT_FALSE(scenMapping.KeepsCreated(scen));

    TMapItem noId;
    // Pairing goes by ID, so an object without one gives null, as a null pointer does; no
    // counterpart is made even with the assign flag set.
    EXPECT_EQ(scenMapping.Sync(&noId, true), nullptr);
    EXPECT_EQ(scenMapping.Sync(nullptr, true), nullptr);
}

TEST(TScenarioMapping, SyncMakesAMissingCounterpartAndKeepsItUntilHandedOver)
{
    TMapItem probe;
    TScenarioMapping baseMapping(nullptr), scenMapping(nullptr);
    TClonableObjectList<TMapItem> baseList(&baseMapping), scenList(&scenMapping);
    TMapItem *base = MakeItem(baseList, 9, 42);
    base->Note = QStringLiteral("заметка");

    // Without assign: an empty placeholder with the same ID.
    auto *placeholder = dynamic_cast<TMapItem *>(scenMapping.Sync(base, false));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_NE(placeholder, base);
    EXPECT_EQ(placeholder->ID(), 9u);
    EXPECT_EQ(placeholder->Value, 0);
    // The placeholder is registered but sits in no list yet. Until someone takes it over, the
    // mapping is its owner.
    EXPECT_FALSE(placeholder->InList());
    EXPECT_EQ(scenMapping.GetObject(9), placeholder);
    // Registering the placeholder under 9 moves the scenario's counter as well, so a new object
    // cannot be given the same ID.
    EXPECT_EQ(scenMapping.Add(&probe, 0), 10u);
    EXPECT_TRUE(scenMapping.KeepsCreated(placeholder));

    // Ownership passes to the caller once; a second request for the same object gives null.
    std::unique_ptr<TClonableObject> owned = scenMapping.ReleaseCreated(placeholder);
    ASSERT_EQ(owned.get(), placeholder);
    EXPECT_EQ(scenMapping.ReleaseCreated(placeholder), nullptr);
    scenList.Add(placeholder);
    // The list has taken the raw pointer, so the smart pointer must give up its claim or the item
    // would be freed twice. Releasing after Add keeps the object owned if Add throws.
    owned.release();
    // The placeholder was made empty, so the scenario data has to be brought in by a full copy.
    placeholder->AssignAll(base);
    EXPECT_EQ(scenList.ObjectByID(9), placeholder);
    EXPECT_EQ(placeholder->Note, QStringLiteral("заметка"));

    // With assign: a full copy. Left with the mapping, it is freed with it (the leak check
    // of the sanitized run watches this).
    TMapItem *other = MakeItem(baseList, 11, 5);
    other->Note = QStringLiteral("полная копия");
    auto *copy = dynamic_cast<TMapItem *>(scenMapping.Sync(other, true));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Value, 5);
    // A counterpart made by Sync gets the note too, unlike one that was found, which keeps its
    // own.
    EXPECT_EQ(copy->Note, QStringLiteral("полная копия"));
    EXPECT_TRUE(scenMapping.KeepsCreated(copy));
}

TEST(TScenarioMapping, SyncCarriesRegisteredObjectsOverAndClearForgetsThem)
{
    TMapItem probe;
    TScenarioMapping baseMapping(nullptr), scenMapping(nullptr);
    TClonableObjectList<TMapItem> baseList(&baseMapping), scenList(&scenMapping);
    MakeItem(baseList, 1, 100);
    MakeItem(baseList, 2, 200);
    TMapItem *scenOne = MakeItem(scenList, 1, 0);

    // ID 1 has a counterpart in the scenario, which takes the value; ID 2 has none, so one is
    // made.
    for (quint32 id : {1u, 2u})
        scenMapping.Sync(baseMapping.GetObject(id), true);
    EXPECT_EQ(scenOne->Value, 100);
    auto *made = dynamic_cast<TMapItem *>(scenMapping.GetObject(2));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Value, 200);
    EXPECT_TRUE(scenMapping.KeepsCreated(made));

    // Only the registrations and the sequence go: scenOne is still in scenList and bears ID 1, yet
    // the probe is handed 1 again.
    scenMapping.Clear();
    EXPECT_EQ(scenMapping.GetObject(1), nullptr);
    EXPECT_EQ(scenMapping.Add(&probe, 0), 1u);
}

TEST(TScenarioMapping, SyncAllAssignsEveryRegisteredObjectIntoTheTargetByID)
{
    TScenarioMapping baseMapping(nullptr), scenMapping(nullptr);
    TClonableObjectList<TMapItem> baseList(&baseMapping), scenList(&scenMapping);
    // The IDs are added out of order, 3, 1, 2, because pairing must follow the ID and not the
    // position in the list.
    MakeItem(baseList, 3, 300)->Note = QStringLiteral("база");
    MakeItem(baseList, 1, 100);
    TMapItem *deleted = MakeItem(baseList, 2, 200);
    deleted->Delete();
    TMapItem *scenOne = MakeItem(scenList, 1, 0);
    scenOne->Note = QStringLiteral("сценарий");
    TMapItem *scenTwo = MakeItem(scenList, 2, 0);

    // The mapping it is called on is the source and the argument is the target.
    baseMapping.SyncAll(scenMapping);
    // Registered counterparts take the synchronised values and the deleted flag, not scenario data.
    EXPECT_EQ(scenOne->Value, 100);
    EXPECT_EQ(scenOne->Note, QStringLiteral("сценарий"));
    EXPECT_EQ(scenTwo->Value, 200);
    // A deleted source object is synchronised like the others, so its counterpart becomes deleted
    // too.
    EXPECT_TRUE(scenTwo->Deleted());
    // A missing one is made as a full copy and kept by the target's mapping.
    auto *made = dynamic_cast<TMapItem *>(scenMapping.GetObject(3));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Value, 300);
    EXPECT_EQ(made->Note, QStringLiteral("база"));
    EXPECT_TRUE(scenMapping.KeepsCreated(made));
    EXPECT_EQ(baseMapping.Count(), 3) << "the source is left as it was";
}

} // namespace
