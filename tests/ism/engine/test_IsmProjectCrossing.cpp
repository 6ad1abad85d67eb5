// Two persons meeting head-on in a corridor one cell wide: one walks through the other and is held
// up there by a third, who will move on. That is no jam: the one walked through stands until the
// walker has left its cell.
#include "IsmTestLevel.h"

#include <gtest/gtest.h>

// Ч0 and Ч1 start face to face; Ч0 walks through Ч1 and finds Ч2 standing in its way until 5 s.
// The walker is held up by somebody outside the collision, who will move on: no jam. Ч1 stands
// until Ч0 has left its cell, then heads for the left exit.
TEST(IsmProjectCrossing, AWalkerHeldUpBySomebodyElseIsNoJam)
{
    TIsmTestLevel t(QStringList{
        QStringLiteral("##############"),
        QStringLiteral("s............s"),
        QStringLiteral("##############"),
    });
    t.Level->Map().SetZoneIndex(13, 1, SafeZone(1));
    t.FillEndPoints();
    auto walker = [&](int AIndex, int AX, int ATarget, double AWait) {
        auto p = std::make_unique<TIsmPerson>(AIndex);
        p->SetName(QStringLiteral("Ч%1").arg(AIndex));
        p->SetCurrentPos(QPoint(AX, 1));
        p->SetSize(1);
        p->SetSquareProj(0.1);
        p->SetSquareProjCell(1);
        p->SetSafeZoneIndex(std::int16_t(ATarget));
        TIsmPerson *added = t.Level->AddPerson(std::move(p));
        if (added && AWait > 0)
            added->StepStatus().SkipStep(AWait);
        return added;
    };
    ASSERT_TRUE(walker(0, 6, SafeZone(1), 0));
    ASSERT_TRUE(walker(1, 7, SafeZone(0), 0));
    ASSERT_TRUE(walker(2, 8, SafeZone(1), 5));
    // Somebody ahead of Ч1 too, setting off a little later: the two see the same density ahead.
    ASSERT_TRUE(walker(3, 4, SafeZone(0), 1.5));
    ASSERT_TRUE(t.Level->Calculate(-1)) << t.Log.join('\n').toStdString();
    const QString log = t.Log.join('\n');
    EXPECT_EQ(t.CountLog(QStringLiteral("Начало коллизии: Ч1(!) - Ч0")), 1) << log.toStdString();
    EXPECT_EQ(t.CountLog(QStringLiteral("Разбор затора")), 0) << log.toStdString();
    ASSERT_EQ(t.Exits.size(), 4u) << log.toStdString();
    for (const TIsmExitRecord &e : t.Exits)
        EXPECT_TRUE(e.InEnd) << e.XqIndex;
    // Ч1 is out only after Ч2 and Ч0 have moved on.
    EXPECT_GE(t.ExitOf(1)->Step, 5);
    EXPECT_EQ(t.ExitOf(1)->Points.last().X, 0);
}
