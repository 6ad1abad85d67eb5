#pragma once
// The plan the individual-flow result and the plan clipboard are read into, shared by their
// harnesses and the seed generator: the stored histories only load into a plan with the same
// calculation stamp and persons, so the seeds must be written against this very plan.
#include "plan/GraphicXQTestUtils.h"
#include "plan/u_XqIsmClasses.h"

namespace qvfuzz {

// The calculation stamp of the seeds' plan (a fixed moment, so that seeds and harness agree).
constexpr TDateTime IsmStamp = 46000.5;
constexpr int IsmPersonCount = 3;

// One floor, a safe area and three persons; the individual-flow stamp set.
struct TFuzzPlan : TPlanFixture {
    TFuzzPlan()
    {
        Floors.Add(std::make_unique<TFloor>());
        Plan->SetFloorCount(1);
        auto safe = std::make_unique<TSafeArea>(0);
        safe->Bounds = RectOutline(200, 200, 40, 40);
        TSafeArea *area = Plan->SafeAreaList().Add(std::move(safe));
        for (int i = 0; i < IsmPersonCount; ++i) {
            auto person = std::make_unique<TXqPerson>(0);
            person->SetStartPos(QPoint(10 + 20 * i, 10));
            person->SetSafeArea(area);
            Plan->PersonList().Add(std::move(person));
        }
        Plan->IsmResultInfo()->Setup(IsmStamp, IsmStamp);
    }
};

} // namespace qvfuzz
