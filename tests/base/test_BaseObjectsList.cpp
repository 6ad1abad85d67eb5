// The indexed owning list: physical order with soft-deleted items, the lazily rebuilt visible
// and in-calculation views, moves, membership rules, the ID mapping and list copies.
#include "base/u_BaseObjects.h"

#include <gtest/gtest.h>

namespace {

class TListItem : public TSyncableObject {
public:
    // The default argument lets CreateEmptyObject and tests without interest in names build an
    // item with no name.
    explicit TListItem(const QString &AName = QString()) { SetName(AName); }
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override
    {
        return std::make_unique<TListItem>();
    }
};

// Shares only the base class with TListItem, which makes it the wrong type for a TItemList lookup
// by ID.
class TOtherItem : public TSyncableObject {
public:
    std::unique_ptr<TClonableObject> CreateEmptyObject() const override
    {
        return std::make_unique<TOtherItem>();
    }
};

// Files objects under their IDs without touching the objects and without owning them. An entry
// stays until it is replaced, whatever happens to the list.
class TListMapping : public TAbstractMapping {
public:
    using TAbstractMapping::TAbstractMapping;
    QHash<quint32, TClonableObject *> Objects;
    TClonableObject *GetObject(quint32 AID) const override { return Objects.value(AID); }
    quint32 Add(TClonableObject *AObject, quint32 AID) override
    {
        Objects.insert(AID, AObject);
        return AID;
    }
};

using TItemList = TClonableObjectList<TListItem>;

// Counts its destructions, so that a test sees whether and when it was freed.
class TCountedItem : public TListItem {
public:
    // Keeps a reference to the caller's counter, so that counter must be declared before the list
    // that frees the item.
    explicit TCountedItem(int &AFreed) : FFreed(AFreed) {}
    ~TCountedItem() override { ++FFreed; }

private:
    int &FFreed;
};

// A mapping that refuses one ID, as a project mapping refuses an ID taken by another object.
class TRefusingMapping : public TListMapping {
public:
    using TListMapping::TListMapping;
    quint32 Refused = 13;
    // Throws before anything is stored, so a refused object leaves no entry behind.
    quint32 Add(TClonableObject *AObject, quint32 AID) override
    {
        if (AID == Refused)
            throw EQvError(QStringLiteral("Ошибка передачи ID"));
        return TListMapping::Add(AObject, AID);
    }
};

// A list whose own step after the append fails: the item is a member by then.
class TFailingAfterAppendList : public TItemList {
public:
    using TItemList::Add;
    using TItemList::TItemList;
    // The base Add runs first, so the list already owns the item when the exception leaves. A
    // caller that still freed it would free it twice. The using declaration above keeps the
    // overload for owned objects visible, which this override would otherwise hide.
    int Add(TListItem *AObject) override
    {
        TItemList::Add(AObject);
        throw EQvError(QStringLiteral("после добавления"));
    }
};

// Physical order A, B, C, D, ... named by letter.
QList<TListItem *> Fill(TItemList &AList, int ACount)
{
    // Borrowed pointers in creation order. The positions here do not follow later moves: items[2]
    // remains C wherever the list puts it.
    QList<TListItem *> items;
    for (int i = 0; i < ACount; ++i)
        items.append(AList.Add(std::make_unique<TListItem>(QString(QChar('A' + i)))));
    return items;
}

// Walks the fact indexes, so deleted items appear too. StoredName is used because GetName would
// supply a position for an item without a name.
QString Physical(TItemList &AList)
{
    QString text;
    for (int i = 0; i < AList.FactCount(); ++i)
        text += AList.GetFactItem(i)->StoredName();
    return text;
}

// Goes through the list's iterator, which covers the visible view, and so also checks iteration.
QString Visible(TItemList &AList)
{
    QString text;
    for (TListItem *item : AList)
        text += item->StoredName();
    return text;
}

// Reads the view of items that are visible and take part in the calculation, by its own count and
// index.
QString InCalculation(TItemList &AList)
{
    QString text;
    for (int i = 0; i < AList.InCalcCount(); ++i)
        text += AList.GetItemInCalc(i)->StoredName();
    return text;
}

} // namespace

// Each item has a physical index and, unless it is deleted, a visible one. With B deleted from A,
// B, C, D the physical indexes stay as they were, while D goes from visible 3 to visible 2.
TEST(TClonableObjectList, DeletedItemsLeaveTheViewsButKeepTheirPhysicalPlace)
{
    TItemList list(true);
    const QList<TListItem *> items = Fill(list, 4);
    TListItem *b = items[1];

    b->Delete();
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.FactCount(), 4);
    EXPECT_EQ(list.IndexOf(b), -1);
    EXPECT_EQ(b->IndexOf(), -1);
    EXPECT_EQ(list.IndexOfFact(b), 1);
    EXPECT_EQ(list.GetFactItem(1), b);
    EXPECT_EQ(Visible(list), QStringLiteral("ACD"));
    EXPECT_EQ(list.IndexOf(items[3]), 2);
    EXPECT_EQ(list.ToArray(), (QList<TListItem *>{items[0], items[2], items[3]}));

    // Undeleting needs no reinsertion: B kept its physical place, so it comes back between A and
    // C.
    b->SetDeleted(false);
    EXPECT_EQ(Visible(list), QStringLiteral("ABCD"));
    EXPECT_EQ(list.IndexOf(b), 1);

    // The argument is a visible index, and the item is only marked as deleted, so the pointer to A
    // is still usable in the next line.
    list.Delete(0);
    EXPECT_TRUE(items[0]->Deleted());
    list.Remove(items[3]);
    EXPECT_EQ(Visible(list), QStringLiteral("BC"));
    EXPECT_EQ(list.First(), b);
    EXPECT_FALSE(list.IsEmpty());
}

// The four items cover the four situations: A takes part, B is out by its own flag, C is deleted,
// D is out through its parent. So the visible view is ABD and the calculation view just A.
TEST(TClonableObjectList, InCalculationViewHoldsVisibleItemsTakingPart)
{
    TItemList list(true);
    const QList<TListItem *> items = Fill(list, 4);
    TListItem parent;
    parent.SetInCalc(false);

    items[1]->SetInCalc(false);
    items[2]->Delete();
    // C is now excluded for two reasons. Its own flag is not restored later and neither is its
    // deletion, so it stays out of both views to the end.
    items[2]->SetInCalc(false);
    items[3]->SetParent(&parent);
    EXPECT_EQ(Visible(list), QStringLiteral("ABD"));
    EXPECT_EQ(InCalculation(list), QStringLiteral("A"));
    EXPECT_EQ(list.IndexOfInCalc(items[1]), -1);
    EXPECT_EQ(list.IndexOf(items[1]), 1);

    items[1]->SetInCalc(true);
    // Besides bringing D back into the calculation, this removes the link to parent, which is
    // declared after the list and therefore destroyed before the items.
    items[3]->SetParent(nullptr);
    EXPECT_EQ(InCalculation(list), QStringLiteral("ABD"));
    EXPECT_EQ(list.IndexOfInCalc(items[3]), 2);
    EXPECT_EQ(list.InCalcCount(), 3);
}

TEST(TClonableObjectList, MoveWorksOnVisiblePositionsOverPhysicalOnes)
{
    TItemList list(true);
    const QList<TListItem *> items = Fill(list, 4);
    items[1]->Delete();
    ASSERT_EQ(Visible(list), QStringLiteral("ACD"));

    // Visible positions are translated into physical ones: visible 0 is A at physical 0, and
    // visible 2 is D at physical 3. Moving physical 0 to 3 turns ABCD into BCDA, and the deleted B
    // slides to the front with the rest.
    list.Move(0, 2);
    EXPECT_EQ(Physical(list), QStringLiteral("BCDA"));
    EXPECT_EQ(Visible(list), QStringLiteral("CDA"));
    EXPECT_EQ(list.IndexOfFact(items[0]), 3);
    EXPECT_EQ(list.IndexOfFact(items[1]), 0);
    EXPECT_EQ(items[0]->IndexOf(), 2);

    // MoveFact takes physical indexes directly. A leaves place 3 and is inserted at place 1, which
    // turns BCDA into BACD.
    list.MoveFact(3, 1);
    EXPECT_EQ(Physical(list), QStringLiteral("BACD"));
    EXPECT_EQ(list.IndexOfFact(items[3]), 3);
}

TEST(TClonableObjectList, MovesWithEqualOrNegativeIndexesDoNothing)
{
    // Negative indexes are ignored quietly, unlike indexes beyond the end, which raise an
    // assertion. A call that changes nothing must not send a notice either.
    const std::pair<int, int> cases[] = {{1, 1}, {-1, 2}, {2, -1}, {-3, -3}};
    for (const auto &[from, to] : cases) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        TItemList list(true);
        Fill(list, 3);
        int notices = 0;
        list.OnNeedUpdate = [&](TClonableObjectListBase *) { ++notices; };
        list.Move(from, to);
        list.MoveFact(from, to);
        EXPECT_EQ(Physical(list), QStringLiteral("ABC"));
        EXPECT_EQ(notices, 0);
    }
}

TEST(TClonableObjectList, PositionsOutsideAViewRaiseTheProjectException)
{
    TItemList list(true);
    const QList<TListItem *> items = Fill(list, 3);
    // Gives the three views different lengths: 3 physical items, 2 visible ones and 1 in the
    // calculation. The first position past the end is therefore 2, 1 or 3, depending on the view
    // asked.
    items[2]->Delete();
    items[1]->SetInCalc(false);
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"GetItem(-1)", [&] { list.GetItem(-1); }},
        {"GetItem(Count)", [&] { list.GetItem(2); }},
        {"GetItemInCalc(InCalcCount)", [&] { list.GetItemInCalc(1); }},
        {"GetFactItem(FactCount)", [&] { list.GetFactItem(3); }},
        {"InheritedItem(-1)", [&] { list.InheritedItem(-1); }},
        {"Delete(Count)", [&] { list.Delete(2); }},
        {"Move to a hidden position", [&] { list.Move(0, 2); }},
        {"MoveFact beyond the end", [&] { list.MoveFact(0, 3); }},
        {"MoveFact from beyond the end", [&] { list.MoveFact(5, 0); }},
    };
    for (const auto &[what, action] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(action(), EQvAssertion);
    }
    // The indexes are checked before anything is moved or marked, so the refused calls leave the
    // order intact.
    EXPECT_EQ(Physical(list), QStringLiteral("ABC"));
}

TEST(TClonableObjectList, AddReturnsThePhysicalIndexAndRefusesDoubleMembership)
{
    TItemList list(true);
    const QList<TListItem *> items = Fill(list, 2);
    items[0]->Delete();
    items[1]->Delete();
    auto *c = new TListItem(QStringLiteral("C"));
    // The result is the physical index 2, after the two deleted items. The visible index of the
    // same object is 0, because nothing before it is visible.
    EXPECT_EQ(list.Add(c), 2);
    EXPECT_EQ(c->IndexOf(), 0);
    EXPECT_EQ(c->List(), &list);

    // After a refusal the object given as a plain pointer still exists and still belongs to the
    // first list; the checks below go on using it.
    EXPECT_THROW(list.Add(c), EQvAssertion) << "already in this list";
    EXPECT_EQ(list.FactCount(), 3);

    // An object can have one owning list at a time, and the refusal leaves the second list empty.
    TItemList otherOwner(true);
    EXPECT_THROW(otherOwner.Add(c), EQvAssertion) << "belongs to another owning list";
    EXPECT_EQ(otherOwner.FactCount(), 0);

    // A list that does not own its items may refer to an object owned elsewhere, but it too
    // refuses a repeated object and a null pointer.
    TItemList selection(false);
    EXPECT_EQ(selection.Add(c), 0);
    EXPECT_EQ(c->List(), &list) << "a non-owning list leaves the link alone";
    EXPECT_THROW(selection.Add(c), EQvAssertion);
    EXPECT_THROW(selection.Add(nullptr), EQvAssertion);
}

TEST(TClonableObjectList, AddOfAnOwnedObjectPassesOwnershipOnlyWhenTheListTakesIt)
{
    int freed = 0;
    {
        TItemList list(true);
        TCountedItem *taken = list.Add(std::make_unique<TCountedItem>(freed));
        EXPECT_EQ(list.GetItem(0), taken);
        EXPECT_EQ(taken->List(), &list);
        EXPECT_EQ(freed, 0);
    }
    EXPECT_EQ(freed, 1) << "the list frees what it took";

    // Each refusal throws and frees the object (a leak check would see it otherwise).
    TListItem model;
    TRefusingMapping mapping(&model);
    TItemList mapped(&mapping);
    TItemList selection(false);
    // One refusal comes from the list and one from its mapping. ID 13 is the number the mapping
    // rejects, and the first row uses no ID, so only the missing ownership can stop it.
    const struct {
        const char *Name;
        TItemList *List;
        quint32 ID;
    } refusals[] = {
        {"a list that does not own its items", &selection, 0},
        {"the mapping refuses the ID", &mapped, 13},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.Name);
        freed = 0;
        auto item = std::make_unique<TCountedItem>(freed);
        item->SetID(c.ID);
        EXPECT_THROW(c.List->Add(std::move(item)), EQvError);
        // The variable item is still in scope, so a count of 1 at this point shows that the failed
        // Add released the object itself.
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(c.List->FactCount(), 0);
    }
    // A leftover entry here would point to a freed object.
    EXPECT_TRUE(mapping.Objects.isEmpty());

    // Appended before the failure: the list's, so freed once, with the list.
    freed = 0;
    {
        TFailingAfterAppendList failing(true);
        EXPECT_THROW(failing.Add(std::make_unique<TCountedItem>(freed)), EQvError);
        EXPECT_EQ(failing.FactCount(), 1);
        // The exception passed through Add, yet the item is not freed, because the list holds it
        // already. The count rises to 1 only when the block ends and the list is destroyed.
        EXPECT_EQ(freed, 0);
    }
    EXPECT_EQ(freed, 1);
}

// While updates are held back, a physical move leaves the index records out of date, so membership
// cannot be read from them alone. Add must still notice a repeated item in that state.
TEST(TClonableObjectList, SecondAddIsRefusedWhileAPhysicalMoveIsPending)
{
    TItemList owner(true);
    const QList<TListItem *> items = Fill(owner, 3);
    TItemList selection(false);
    selection.Add(items[0]);
    selection.Add(items[1]);

    selection.BeginUpdate();
    // Turns A, B into B, A without a rebuild. C is then appended at physical 2, and after
    // EndUpdate the order is B, A, C, which gives A the index 1.
    selection.MoveFact(0, 1);
    EXPECT_EQ(selection.Add(items[2]), 2);
    EXPECT_EQ(selection.IndexOfFact(items[2]), -1) << "no record before the rebuild";
    EXPECT_THROW(selection.Add(items[2]), EQvAssertion);
    selection.EndUpdate();

    EXPECT_EQ(selection.FactCount(), 3);
    EXPECT_EQ(selection.IndexOfFact(items[2]), 2);
    EXPECT_EQ(selection.IndexOf(items[0]), 1);
    EXPECT_THROW(selection.Add(items[2]), EQvAssertion);
}

TEST(TClonableObjectList, FrozenListKeepsItsLastViewsAndNestsDeeply)
{
    TItemList list(true);
    const QList<TListItem *> items = Fill(list, 3);
    // An unmatched EndUpdate does not take the level below zero, where a later BeginUpdate would
    // fail to freeze the list.
    list.EndUpdate(); // at level 0: nothing
    EXPECT_EQ(list.UpdateLevel(), 0);

    // Deeper than a byte would count.
    for (int i = 0; i < 300; ++i)
        list.BeginUpdate();
    items[0]->Delete();
    // Count answers from the last built view, so the deleted A still counts until the outermost
    // EndUpdate.
    EXPECT_EQ(list.Count(), 3) << "no rebuild while frozen";
    EXPECT_FALSE(list.RebuildIndexes());
    auto *d = list.Add(std::make_unique<TListItem>(QStringLiteral("D")));
    // The physical list grows at once, even while the views stand still: 4 physical items against
    // 3 visible ones. After the last EndUpdate the views drop A and take in D, at visible index 2.
    EXPECT_EQ(list.FactCount(), 4);
    for (int i = 0; i < 300; ++i)
        list.EndUpdate();
    EXPECT_EQ(list.UpdateLevel(), 0);
    EXPECT_EQ(Visible(list), QStringLiteral("BCD"));
    EXPECT_EQ(d->IndexOf(), 2);
}

TEST(TClonableObjectList, MappingRegistersIdsAndFindsObjectsOfTheRightType)
{
    TListItem model;
    TListMapping mapping(&model);
    // Passing a mapping also makes the list the owner of its items, as the next check shows.
    // Model, mapping and list are declared in this order so that the list is destroyed first.
    TItemList list(&mapping);
    EXPECT_TRUE(list.OwnsObjects());
    auto newA = std::make_unique<TListItem>();
    newA->SetID(5);
    auto newUnnumbered = std::make_unique<TListItem>();
    auto *a = list.Add(std::move(newA));
    auto *unnumbered = list.Add(std::move(newUnnumbered));
    // Only the item with ID 5 is registered. An item with ID 0 is a full member of the list but
    // cannot be found by number.
    EXPECT_EQ(mapping.Objects.size(), 1);
    EXPECT_EQ(list.ObjectByID(5), a);
    EXPECT_EQ(list.ObjectByID(0), nullptr);
    EXPECT_EQ(list.ObjectByID(6), nullptr);
    EXPECT_EQ(list.GetOwner(), &model);
    EXPECT_EQ(unnumbered->ID(), 0u) << "the list hands out no IDs";

    TOtherItem stranger;
    // Put into the mapping directly, past the list, because the typed list would not accept an
    // object of this class.
    mapping.Objects.insert(7, &stranger);
    try {
        list.ObjectByID(7);
        ADD_FAILURE() << "no assertion";
    } catch (const EQvAssertion &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Type mismatch by ID"));
    }
    // Through the interface an object reaches counterparts of any kind.
    IClonableObjectList &asInterface = list;
    // The static type of the list selects the lookup: the typed one insists on a TListItem, the
    // interface returns the object as its base class.
    EXPECT_EQ(asInterface.ObjectByID(7), &stranger);

    // Without a mapping there is nothing to search, so the lookup by ID gives null and there is no
    // owner to name.
    TItemList plain(true);
    plain.Add(std::make_unique<TListItem>());
    EXPECT_EQ(plain.ObjectByID(5), nullptr);
    EXPECT_EQ(plain.GetOwner(), nullptr);
}

TEST(TClonableObjectList, AssignCopiesEveryItemWithIdsOrderAndDeletedFlags)
{
    TItemList source(true);
    const QList<TListItem *> items = Fill(source, 4);
    for (int i = 0; i < 4; ++i)
        items[i]->SetID(10 + i);
    items[1]->Delete();
    items[2]->SetInCalc(false);
    // The visible order is A, C, D, so visible 2 is D. It goes to the place of A, physical 0,
    // which makes D, A, B, C with the IDs 13, 10, 11, 12.
    source.Move(2, 0); // physical D, A, B, C

    TListItem model;
    TListMapping mapping(&model);
    TItemList copy(&mapping);
    Fill(copy, 2); // replaced by the copy
    copy.Assign(source);
    ASSERT_EQ(Physical(copy), QStringLiteral("DABC"));
    EXPECT_EQ(Visible(copy), QStringLiteral("DAC"));
    // B is copied together with its flag and keeps its physical place, so the deleted state
    // survives in the copy and not just the visible items.
    EXPECT_TRUE(copy.GetFactItem(2)->Deleted());
    EXPECT_EQ(copy.GetFactItem(3)->ID(), 12u);
    EXPECT_TRUE(copy.GetFactItem(3)->InCalc()) << "Assign does not copy InCalc";
    EXPECT_EQ(mapping.Objects.value(13), copy.GetFactItem(0));
    EXPECT_EQ(copy.GetFactItem(0)->List(), &copy);

    TItemList full(true);
    full.AssignAll(source);
    // AssignAll also brings the cleared InCalc of C. With B deleted, only D and A remain in the
    // calculation.
    EXPECT_EQ(InCalculation(full), QStringLiteral("DA"));

    // Has to be recognised as a special case, because clearing the target first would empty the
    // source as well.
    full.Assign(full); // from itself: nothing changes
    EXPECT_EQ(Physical(full), QStringLiteral("DABC"));

    TItemList selection(false);
    EXPECT_THROW(selection.Assign(source), EQvAssertion) << "the copies would belong to nobody";
}

TEST(TClonableObjectList, ClearEmptiesEverythingButLeavesTheMapping)
{
    TListItem model;
    TListMapping mapping(&model);
    TItemList list(&mapping);
    Fill(list, 3);
    list.Clear();
    EXPECT_EQ(list.FactCount(), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Mapping(), &mapping);
    auto *again = new TListItem;
    // Index 0 for the next item shows that no old position survives Clear and that the list is
    // ready for use again.
    EXPECT_EQ(list.Add(again), 0);
    EXPECT_EQ(again->IndexOf(), 0);
}

namespace {

// Invariant after every rebuild: each item's FactIndex is its physical index, and Index and
// InCalcIndex are its positions in the two views. The list starts with AStart items, with room
// for AReserve.
void CheckRecordsAfterRandomEdits(int AStart, int AReserve)
{
    TItemList list(true);
    list.Reserve(AReserve);
    Fill(list, AStart);
    // A fixed start value makes the edits repeat from run to run, so a failing round can be
    // reproduced.
    quint32 seed = 12345;
    // Returns a number from 0 to AModulo - 1. The unsigned multiplication wraps by definition, and
    // the shift takes the upper half because the low bits of such a generator repeat quickly.
    // AModulo must not be zero: FactCount qualifies, since each caller starts with at least one
    // item and no edit removes one.
    auto next = [&seed](int AModulo) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<quint32>(AModulo));
    };
    for (int round = 0; round < 60; ++round) {
        // Roughly half of the rounds gather their four edits into a single rebuild, the others let
        // each edit take effect by itself.
        const bool frozen = next(2) == 0;
        if (frozen)
            list.BeginUpdate();
        for (int step = 0; step < 4; ++step) {
            switch (next(4)) {
            case 0:
                list.Add(std::make_unique<TListItem>(QStringLiteral("n")));
                break;
            case 1:
                // Sets or clears the flag on a physical item, so hidden items can return as well.
                list.GetFactItem(next(list.FactCount()))->SetDeleted(next(2) == 0);
                break;
            case 2:
                list.GetFactItem(next(list.FactCount()))->SetInCalc(next(2) == 0);
                break;
            default:
                // The two positions may be equal, and then the move does nothing.
                list.MoveFact(next(list.FactCount()), next(list.FactCount()));
            }
        }
        if (frozen)
            list.EndUpdate();
        SCOPED_TRACE(round);
        // The number of visible items met so far is the index expected for the next one. For A, a
        // deleted B and C the expected values are 0, -1 and 1. The own flags are sufficient
        // because these items have no parents.
        int visible = 0, inCalc = 0;
        for (int i = 0; i < list.FactCount(); ++i) {
            TListItem *item = list.GetFactItem(i);
            ASSERT_EQ(list.IndexOfFact(item), i);
            ASSERT_EQ(list.IndexOf(item), item->Deleted() ? -1 : visible);
            ASSERT_EQ(list.IndexOfInCalc(item), item->Deleted() || !item->InCalc() ? -1 : inCalc);
            visible += item->Deleted() ? 0 : 1;
            inCalc += item->Deleted() || !item->InCalc() ? 0 : 1;
        }
        // Catches surplus entries at the end of a view, which the loop over the items would not
        // notice.
        ASSERT_EQ(list.Count(), visible);
        ASSERT_EQ(list.InCalcCount(), inCalc);
    }
}

} // namespace

TEST(TClonableObjectList, RecordsMatchThePhysicalOrderAfterAnyMixOfMovesAndAppends)
{
    CheckRecordsAfterRandomEdits(12, 0);
}

TEST(TClonableObjectList, RecordsStayRightWhileAShortListGrowsLongOrHasRoomReserved)
{
    // A short list keeps its records in a small array and moves them into a table as it grows:
    // during moves, appends while a move is pending, and rebuilds; with room reserved at once.
    for (const auto &[start, reserve] : {std::pair{1, 0}, {2, 0}, {7, 0}, {8, 0}, {3, 40}, {9, 4}}) {
        // Names the pair in a failure message, since the same helper runs for each start size. The
        // pairs include room for more items than the list starts with, as in 3 and 40, and for
        // fewer, as in 9 and 4.
        SCOPED_TRACE(QStringLiteral("%1 items, room for %2").arg(start).arg(reserve).toStdString());
        CheckRecordsAfterRandomEdits(start, reserve);
    }
}
