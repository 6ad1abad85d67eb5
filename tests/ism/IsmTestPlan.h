#pragma once
// A small individual-flow plan for the statistics and chart tests: one floor, a vertical
// inspector line at x = 100, a safe area right of x = 180 and persons whose stored paths are
// written point by point along a horizontal line, one point per second.
#include "plan/GraphicXQTestUtils.h"
#include "plan/u_XqIsmClasses.h"

#include <vector>

struct TIsmWalkStep {
    int X;
    double Density = 0; // of the step that ends at this point
};

struct TIsmTestPlan : TPlanFixture {
    TXqInspector *Inspector = nullptr;
    TSafeArea *Safe = nullptr;

    TIsmTestPlan()
    {
        auto inspector = std::make_unique<TXqInspector>(0);
        inspector->Bounds = QPolygon{QPoint(100, 0), QPoint(100, 200)};
        Inspector = Plan->InspectorList().Add(std::move(inspector));
        Plan->SetupParent(Inspector);
        Safe = AddSafeArea(QStringLiteral("Выход А"), 180);
    }

    TSafeArea *AddSafeArea(const QString &AName, int ALeft)
    {
        auto safe = std::make_unique<TSafeArea>(0);
        safe->SetName(AName);
        safe->Bounds = RectOutline(ALeft, 0, 40, 200);
        TSafeArea *added = Plan->SafeAreaList().Add(std::move(safe));
        Plan->SetupParent(added);
        return added;
    }

    // ASteps[0] is the start at time 0; step k ends at ASteps[k] at time k. With AEndT above the
    // last step's time the last entry is one more point, reached at AEndT without a step of its
    // own (the rest of a path after the last whole second).
    TXqPerson *AddWalker(int AY, const std::vector<TIsmWalkStep> &ASteps, TPersonState AState = psInEnd,
                         double AEndT = -1)
    {
        auto fresh = std::make_unique<TXqPerson>(0);
        fresh->SetStartPos(QPoint(ASteps.front().X, AY));
        fresh->SetSquareProj(0.125);
        TXqPerson *person = Plan->PersonList().Add(std::move(fresh));
        Plan->SetupParent(person);
        person->InitHistory(false);
        TXqHistoryList &h = person->History();
        const size_t stepped = AEndT > 0 ? ASteps.size() - 1 : ASteps.size();
        for (size_t k = 1; k < stepped; ++k) {
            h.AddPoint(QPoint(ASteps[k].X, AY), 1, false);
            h.AddHistory(0, 0, ASteps[k].Density, 0, 0, false, false, nullptr);
        }
        if (AEndT > 0)
            h.AddPoint(QPoint(ASteps.back().X, AY), AEndT - double(h.size() - 1), false);
        person->SetState(AState);
        return person;
    }
};
