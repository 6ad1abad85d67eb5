// The list of model variants with its model-ID allocator, and the project-wide options.
#include "project/u_UnionModel.h"

#include "base/u_Floors.h"

#include <gtest/gtest.h>

#include <limits>

// Covers how model IDs are handed out, how the list owns and names its variants, and what
// clearing, copying and comparing the common options touches. The ID tests run a sequence of
// requests against one list, since each answer depends on the IDs given before it.
TEST(TModelList, AddIDHandsOutFreeIDsAndKeepsFreeOnesAsAsked)
{
    TModelList list;
    struct TStep {
        quint32 Asked;
        quint32 Given;
    };
    // Order matters, as the steps share one list. 7 is free and granted; asked again it is taken,
    // so 8 follows. 5 is free and granted without pulling the numbering back, so the next 0,
    // already taken, yields 9, and a taken 1 yields 10.
    const TStep steps[] = {{0, 0}, {0, 1}, {7, 7}, {7, 8}, {5, 5}, {0, 9}, {1, 10}};
    for (const TStep &step : steps)
        EXPECT_EQ(list.AddID(step.Asked), step.Given) << "asked " << step.Asked;
}

TEST(TModelList, ClearRestartsTheIDsAtZero)
{
    TModelList list;
    list.AddID(0);
    list.AddID(4);
    list.Clear();
    EXPECT_EQ(list.AddID(0), 0u);
    // Getting 4 back shows that the taken IDs are forgotten too, not just the numbering restarted.
    EXPECT_EQ(list.AddID(4), 4u);
}

TEST(TModelList, TheLastIDDoesNotWrapTheCounterBackToTakenIDs)
{
    // An ID read from a damaged file must not make the allocator hand out 0 again.
    TModelList list;
    EXPECT_EQ(list.AddID(0), 0u);
    // One more than this value wraps to 0 in quint32. A taken ID then has no successor and the
    // request throws, while a free one such as 3 is still granted.
    const quint32 last = std::numeric_limits<quint32>::max();
    EXPECT_EQ(list.AddID(last), last);
    EXPECT_THROW(list.AddID(0), EQvError);
    EXPECT_EQ(list.AddID(3), 3u);
}

TEST(TModelList, OwnsItsVariantsAndNumbersScenariosByVisiblePosition)
{
    // Declared before the list because the models receive its address; locals are destroyed in
    // reverse order, so the floors outlive them.
    TFloorList floors(true);
    TModelList list;
    auto newBase = std::make_unique<TFireModel>(QString(), nullptr, &floors);
    newBase->ModelType = mtBase;
    auto *base = list.Add(std::move(newBase));
    QList<TFireModel *> scenarios;
    for (int i = 0; i < 3; ++i) {
        auto newScenario = std::make_unique<TFireModel>(QString(), nullptr, &floors);
        newScenario->ModelType = mtScenario;
        auto *scenario = list.Add(std::move(newScenario));
        scenarios << scenario;
    }
    EXPECT_EQ(base->GetName(), QStringLiteral("Базовая модель"));
    EXPECT_EQ(scenarios[2]->GetName(), QStringLiteral("Сценарий 3"));
    // Delete takes the scenario out of the numbering but leaves it in the list: the third becomes
    // number 2, while FactCount still reports the base and three scenarios.
    scenarios[0]->Delete();
    EXPECT_EQ(scenarios[2]->GetName(), QStringLiteral("Сценарий 2"));
    EXPECT_EQ(list.FactCount(), 4);
}

TEST(TCommonFMOptions, ClearResetsKindAndDoorScalingButNotIndividualFlowOptions)
{
    TCommonFMOptions options;
    EXPECT_EQ(options.YVModelType(), yvHollant);
    EXPECT_EQ(options.CommonXQOptions()->ScalingOption(), soNone);

    options.SetYVModelType(yvISM);
    options.CommonISMOptions()->SetMultyPerson(std::make_unique<TXqMultyPerson>());
    // The argument decides the door scaling, soFromFirstPoint for true and soNone for false; the
    // model kind returns to yvHollant either way.
    options.Clear(true);
    EXPECT_EQ(options.YVModelType(), yvHollant);
    EXPECT_EQ(options.CommonXQOptions()->ScalingOption(), soFromFirstPoint);
    EXPECT_NE(options.CommonISMOptions()->MultyPerson(), nullptr);

    options.SetYVModelType(yvISM);
    options.Clear(false);
    EXPECT_EQ(options.YVModelType(), yvHollant);
    EXPECT_EQ(options.CommonXQOptions()->ScalingOption(), soNone);
}

TEST(TCommonFMOptions, AssignAndSameAsCoverKindAndFirePlanOptionsOnly)
{
    TCommonFMOptions source;
    source.SetYVModelType(yvISM);
    source.CommonXQOptions()->SetScalingOption(soFromCenterPoint);
    source.CommonISMOptions()->SetMultyPerson(std::make_unique<TXqMultyPerson>());

    TCommonFMOptions copy;
    EXPECT_FALSE(copy.SameAs(&source));
    copy.Assign(&source);
    EXPECT_EQ(copy.YVModelType(), yvISM);
    EXPECT_EQ(copy.CommonXQOptions()->ScalingOption(), soFromCenterPoint);
    EXPECT_EQ(copy.CommonISMOptions()->MultyPerson(), nullptr);
    // They differ only in the individual-flow options.
    EXPECT_TRUE(copy.SameAs(&source));

    // Options of another class are neither copied nor equal.
    TCommonXQOptions other;
    // Assigning from an unrelated options class must leave the target unchanged and not throw.
    copy.Assign(&other);
    EXPECT_EQ(copy.YVModelType(), yvISM);
    EXPECT_FALSE(copy.SameAs(&other));
}
