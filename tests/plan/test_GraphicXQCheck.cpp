// The checks before a calculation and the quantities taken from the fire plan. The fixture is a
// plan that passes every check: rooms A and B side by side with a door between them, A the fire
// room; each case breaks one thing and expects the first message with its object.
#include "GraphicXQTestUtils.h"
#include "plan/u_InputRanges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// One call of the message callback, kept as it came, so that a case can check the text, the object
// to be highlighted and whether it was a question. Proc fills it by position, so the order of the
// fields matters.
struct TShown {
    QString Text;
    // Compared by address only. Null is a valid expectation: messages about the plan as a whole,
    // such as a missing scale or a wrong time step, come without an object.
    TClonableObject *Object;
    bool Question;
};

// 0.1 m per pixel.
void SetScale(TFloor *AFloor, double AMetresPer100Px)
{
    // The measured section is 100 px long, so the length divided by 100 gives metres per pixel: 10
    // gives 0.1, 10.1 gives 0.101. Update comes last, after both the points and the length are in
    // place.
    AFloor->Scale()->Points = {QPoint(0, 0), QPoint(100, 0)};
    AFloor->Scale()->SetLength(AMetresPer100Px);
    AFloor->Scale()->Update();
}

// Starts from a plan without faults, so a test that breaks one thing knows that the message it
// gets comes from that thing. A default added here has to keep ValidPlanPassesSilently green,
// otherwise the other cases fail for the wrong reason.
struct TCheckFixture : TPlanFixture {
    QList<TShown> Shown;
    bool AnswerStop = false; // the answer to questions: True stops the calculation
    TGraphicRoom *A = nullptr;
    TGraphicRoom *B = nullptr;
    TGraphicDoor *Door = nullptr;

    // The order counts: the scale goes to the floor first, the rooms exist before the door that
    // spans them, and A exists before it becomes the fire room. Model parameters not set here,
    // such as step, Tmodel, T0 and mf, stay at their defaults, which have to pass the checks too.
    TCheckFixture()
    {
        // With 0.1 m per pixel, the rooms of 100 by 100 px below are 10 by 10 m, or 100 m2 each.
        SetScale(Floors.GetItem(0), 10);
        A = AddValidRoom(QStringLiteral("A"), RectOutline(0, 0, 100, 100));
        // B begins at x = 100, where A ends. The door reaches from x = 90 to x = 110 over this
        // shared wall, so it has one end in each room.
        B = AddValidRoom(QStringLiteral("B"), RectOutline(100, 0, 100, 100));
        // Vertices 0 and 1 in A, 2 and 3 in B.
        Door = AddDoor(QPolygon{QPoint(90, 40), QPoint(90, 60), QPoint(110, 60), QPoint(110, 40)});
        Plan->SetFireRoom(A);
        TModelParams &p = Plan->XQOptions()->ModelParams;
        // Given in J/kg, while the range message for this field speaks of MJ/kg: 13.8E6 is 13.8
        // there, inside its range of 1 to 150.
        p.Qn = 13.8E6;
        p.PSIud_orig = 0.0145;
        p.D = 270;
        p.Nu = 0.95;
        p.Vlin = 0.0108;
    }

    // Sets the values the room checks ask for: a height, a start illumination and a working zone
    // of 1.7 m, which is above zero and below the height of 3 m. AFloor is the zero-based index of
    // the floor, so 1 is the second floor.
    TGraphicRoom *AddValidRoom(const QString &AName, const QPolygon &AOutline, int AFloor = 0)
    {
        TGraphicRoom *room = AddRoom(AName, AOutline, AFloor);
        room->Height = 3;
        room->StartLux = 50;
        room->hr = 1.7;
        return room;
    }

    // The callback's result means "stop", and only a question can return true; for an error it is
    // false and CheckErrors has to fail by itself. The lambda holds the fixture's this pointer, so
    // it must not be used after the fixture is gone.
    TShowMessageProc Proc()
    {
        return [this](const QString &AText, TClonableObject *AObject, bool AQuestion) {
            Shown << TShown{AText, AObject, AQuestion};
            // AnswerStop is read at the time of the call, so a test can change the answer between
            // two checks.
            return AQuestion && AnswerStop;
        };
    }

    // With ACommonCheck true the fire room and the model parameters are not asked for, as the test
    // of the earlier steps shows.
    bool Check(bool ACommonCheck = false) { return Plan->CheckErrors(false, Proc(), ACommonCheck); }
};

} // namespace

// Guards all other tests here: if the untouched fixture gave a message, the single message
// expected after a break would prove nothing. Both ways out are covered, the callback through
// Shown and the plan's own box through Messages.
TEST(TGraphicXQCheck, ValidPlanPassesSilently)
{
    TCheckFixture f;
    EXPECT_TRUE(f.Check());
    EXPECT_TRUE(f.Shown.isEmpty());
    EXPECT_TRUE(f.Plan->CheckErrors(false, nullptr, false));
    EXPECT_TRUE(f.Messages.isEmpty());
}

// Each case changes a fresh fixture and expects exactly one message, which proves both that the
// check fails and that it stops at the first fault.
TEST(TGraphicXQCheck, FirstFailingStepShowsItsTextAndObject)
{
    struct Case {
        const char *What;
        std::function<void(TCheckFixture &)> Break;
        QString Text;
        // A function and not a pointer, because the table is built before the loop creates the
        // fixture whose room or door is expected.
        std::function<TClonableObject *(TCheckFixture &)> Object;
    };
    // The written return type makes all three helpers give the common base pointer, the same type
    // as TShown::Object, although A and Door have different classes.
    const auto none = [](TCheckFixture &) -> TClonableObject * { return nullptr; };
    const auto roomA = [](TCheckFixture &f) -> TClonableObject * { return f.A; };
    const auto door = [](TCheckFixture &f) -> TClonableObject * { return f.Door; };
    // Several cases sit on a limit. A room height of 1.5 is below the working zone of 1.7. A
    // calculation point at 3 m equals the room height and is refused already. Room C covers x 105
    // to 125 and y 55 to 75, so the door's vertex (110, 60) lies in C as well as in B and the door
    // touches three rooms.
    const Case cases[] = {
        {"no scale", [](TCheckFixture &f) { f.Floors.GetItem(0)->Scale()->Clear(); },
         QStringLiteral("Ошибка, не задан масштаб схемы на этажах: \r\"Этаж №1\""), none},
        {"no fire room", [](TCheckFixture &f) { f.Plan->SetFireRoom(nullptr); },
         QStringLiteral("Укажите помещение с очагом пожара!"), none},
        {"fire room out of the calculation", [](TCheckFixture &f) { f.A->SetInCalc(false); },
         QStringLiteral("Укажите помещение с очагом пожара!"), none},
        {"room lower than its working zone", [](TCheckFixture &f) { f.A->Height = 1.5; },
         QStringLiteral("Ошибка, высота помещения \"A\" не может быть меньше высоты рабочей зоны!"), roomA},
        {"height and light missing: the missing parameter, not the heights",
         [](TCheckFixture &f) { f.A->StartLux = 0; },
         QStringLiteral("Ошибка, не задан один из параметров помещения \"A\"!"), roomA},
        {"working zone zero", [](TCheckFixture &f) { f.A->hr = 0; },
         QStringLiteral("Ошибка, высота рабочей зоны для помещения \"A\" должна быть больше нуля!"), roomA},
        {"room above the top floor", [](TCheckFixture &f) { f.A->StoreActiveFloorCount(2); },
         QStringLiteral(
             "Ошибка, помещение \"A\" расположенное на 2 этажах, расположено на этаже 2 (по порядку), "
             "который выше самого верхнего этажа здания!"),
         roomA},
        {"calculation point above the room",
         [](TCheckFixture &f) { f.AddPoint(f.A, QStringLiteral("1"), QPoint(10, 10))->SetHr(3); },
         QStringLiteral(
             "Ошибка, высота рабочей зоны для расчетной точки для помещения \"A\" не может быть больше "
             "высоты помещения"),
         roomA},
        {"door outside every room", [](TCheckFixture &f) { f.Door->Bounds = RectOutline(500, 500, 10, 10); },
         QStringLiteral("Ошибка, одна из дверей (окон) не принадлежит ни одной комнате!"), door},
        {"door touching three rooms",
         [](TCheckFixture &f) { f.AddValidRoom(QStringLiteral("C"), RectOutline(105, 55, 20, 20)); },
         QStringLiteral("Ошибка, одна из дверей (окон) соединяет более двух комнат!\r\n"
                        "Комнаты: A (Этаж №1), B (Этаж №1), C (Этаж №1)"),
         door},
        {"door without width", [](TCheckFixture &f) { f.Door->Width = 0; },
         QStringLiteral("Ошибка, не задан один из параметров двери (окна) между комнатами \"A\", \"B\"!"),
         door},
        {"exit without height",
         [](TCheckFixture &f) {
             // Moves the door to the right wall of B at x = 200: two vertices at x = 190 are in B,
             // two at x = 210 are in no room. It becomes an exit, so the message names only one
             // room.
             f.Door->Bounds = QPolygon{QPoint(190, 40), QPoint(190, 60), QPoint(210, 60), QPoint(210, 40)};
             f.Door->Height = 0;
         },
         QStringLiteral("Ошибка, не задан один из параметров двери (окна) между комнатами \"B\"!"), door},
        {"door higher than a room",
         [](TCheckFixture &f) {
             // The door keeps the height it was created with, which is more than 1.9 m. The
             // working zone of 1 m stays below the new room height, so the check of the room
             // itself passes and the one of the door is reached.
             f.B->Height = 1.9;
             f.B->hr = 1;
         },
         QStringLiteral("Ошибка, к комнате \"B\" прилегает дверной проем с большей высотой!"), door},
        {"window above a room",
         [](TCheckFixture &f) {
             // For a window the upper edge counts, Bottom plus Height. The opening is higher than
             // 1.9 m, as the case before relies on, so with a sill of 1.5 m its top is above 3.4
             // m, over the room's 3 m.
             f.Door->ProemType = ptWindow;
             f.Door->Bottom = 1.5;
         },
         QStringLiteral(
             "Ошибка, у комнаты \"A\" оконный проем выше высоты комнаты (Смотреть параметры: Высота, "
             "Нижняя граница)!"),
         door},
        {"time step", [](TCheckFixture &f) { f.Plan->XQOptions()->ModelParams.step = 0; },
         QStringLiteral("Ошибка, шаг должен быть больше 0!"), none},
        {"modelling time", [](TCheckFixture &f) { f.Plan->XQOptions()->ModelParams.Tmodel = 0; },
         QStringLiteral("Ошибка, время моделирования должно быть больше шага!"), none},
        {"ambient temperature", [](TCheckFixture &f) { f.Plan->XQOptions()->ModelParams.T0 = 0; },
         QStringLiteral("Ошибка, начальная температура должна быть больше 0!"), none},
        {"fire load", [](TCheckFixture &f) { f.Plan->XQOptions()->ModelParams.mf = -1; },
         QStringLiteral("Ошибка, параметры модели пожара: значение поля «Количество горючей нагрузки на "
                        "единицу площади (mf), кг/м²» (-1) вне допустимого диапазона, введите число от 0,01 "
                        "до 10000!"),
         none},
    };
    for (const Case &c : cases) {
        TCheckFixture f;
        c.Break(f);
        EXPECT_FALSE(f.Check()) << c.What;
        // ASSERT and not EXPECT: without a message, Shown[0] below would read past the end of the
        // list. It ends the whole test, so the cases after a failed one are not run.
        ASSERT_EQ(f.Shown.size(), 1) << c.What;
        EXPECT_EQ(f.Shown[0].Text, c.Text) << c.What;
        EXPECT_EQ(f.Shown[0].Object, c.Object(f)) << c.What;
        EXPECT_FALSE(f.Shown[0].Question) << c.What;
    }
}

// Three faults at once, in the fire room, in a room and in the model parameters, show the order of
// the steps: only the first is reported, and it is the fire room.
TEST(TGraphicXQCheck, EarlierStepsWinAndTheCommonCheckSkipsFireRoomAndParameters)
{
    TCheckFixture f;
    f.Plan->SetFireRoom(nullptr);
    f.A->StartLux = 0;
    f.Plan->XQOptions()->ModelParams.step = 0;
    EXPECT_FALSE(f.Check());
    ASSERT_EQ(f.Shown.size(), 1);
    EXPECT_EQ(f.Shown[0].Text, QStringLiteral("Укажите помещение с очагом пожара!"));

    f.Shown.clear();
    // The same plan with the common check: the missing fire room is passed over, and the next
    // fault in the order, the room without light, is reported.
    EXPECT_FALSE(f.Check(true));
    ASSERT_EQ(f.Shown.size(), 1);
    EXPECT_EQ(f.Shown[0].Text, QStringLiteral("Ошибка, не задан один из параметров помещения \"A\"!"));

    f.Shown.clear();
    // With the room repaired, only the faults remain that the common check does not ask about, so
    // it has to pass without a message.
    f.A->StartLux = 50;
    EXPECT_TRUE(f.Check(true)) << "no fire room and no time step are not asked in the common check";
    EXPECT_TRUE(f.Shown.isEmpty());
}

// The object here is the point itself, while a point set too high is reported with its room. Code
// that highlights the object of a message has to cope with both.
TEST(TGraphicXQCheck, CalcPointWithoutWorkingZoneNamesThePoint)
{
    TCheckFixture f;
    TCalcPoint *point = f.AddPoint(f.A, QStringLiteral("1"), QPoint(10, 10));
    point->SetHr(0);
    EXPECT_FALSE(f.Check());
    ASSERT_EQ(f.Shown.size(), 1);
    EXPECT_EQ(
        f.Shown[0].Text,
        QStringLiteral(
            "Ошибка, высота рабочей зоны для расчетной точки для помещения \"A\" должна быть больше нуля"));
    EXPECT_EQ(f.Shown[0].Object, point);
}

// A null callback is a valid argument: the same text then goes to the plan's message box, as a
// critical message and not as a question.
TEST(TGraphicXQCheck, WithoutCallbackTheErrorGoesToThePlanMessageBox)
{
    TCheckFixture f;
    f.A->StartLux = 0;
    EXPECT_FALSE(f.Plan->CheckErrors(false, nullptr, false));
    ASSERT_EQ(f.Messages.size(), 1);
    EXPECT_FALSE(f.Messages[0].Question);
    EXPECT_EQ(f.Messages[0].Icon, TPromptIcon::Critical);
    EXPECT_EQ(f.Messages[0].Text, QStringLiteral("Ошибка, не задан один из параметров помещения \"A\"!"));
}

TEST(TGraphicXQCheck, DisconnectedUnionIsRefusedByName)
{
    TCheckFixture f;
    // C begins at x = 300, away from A and B, and no opening reaches it. The only door links A
    // with B, so nothing connects the two parts of the union A and C.
    TGraphicRoom *c = f.AddValidRoom(QStringLiteral("C"), RectOutline(300, 0, 100, 100));
    ASSERT_TRUE(f.Plan->UnionRooms({f.A, c}));
    EXPECT_FALSE(f.Plan->CheckUnion(f.Plan->RoomUnionList().GetItem(0)));
    // The full check finds the same fault as CheckUnion, and gives the union as the object, not
    // one of its rooms.
    EXPECT_FALSE(f.Check());
    ASSERT_EQ(f.Shown.size(), 1);
    EXPECT_EQ(f.Shown[0].Text,
              QStringLiteral("Ошибка, части объединенного помещения \"A, C\" не связаны проемами!"));
    EXPECT_EQ(f.Shown[0].Object, f.Plan->RoomUnionList().GetItem(0));
}

// A door joins two rooms when one pair of neighbouring vertices is in the first room and the other
// pair in the second. Which pair that is depends on the vertex the outline starts from, so both
// orders have to be accepted.
TEST(TGraphicXQCheck, UnionJoinedByADoorInEitherOrientation)
{
    TCheckFixture f;
    ASSERT_TRUE(f.Plan->UnionRooms({f.A, f.B}));
    TRoomUnion *u = f.Plan->RoomUnionList().GetItem(0);
    // Fixture order: vertices 0 and 1 at x = 90 are in A, 2 and 3 at x = 110 are in B.
    EXPECT_TRUE(f.Plan->CheckUnion(u));
    // Ends on the pairs (0, 3) and (1, 2).
    f.Door->Bounds = QPolygon{QPoint(90, 40), QPoint(110, 40), QPoint(110, 60), QPoint(90, 60)};
    EXPECT_TRUE(f.Plan->CheckUnion(u));
    f.Door->ProemType = ptWindow;
    EXPECT_FALSE(f.Plan->CheckUnion(u)) << "a window joins nothing";
    // Takes back the window first, so that the next refusal can only come from the outline. The
    // last vertex goes to (150, 300), below both rooms, which end at y = 100.
    f.Door->ProemType = ptOpening;
    f.Door->Bounds = QPolygon{QPoint(90, 40), QPoint(90, 60), QPoint(110, 60), QPoint(150, 300)};
    EXPECT_FALSE(f.Plan->CheckUnion(u)) << "a vertex outside the union's rooms";
}

// Height mismatches between rooms and floors are questions and not errors: the user may go on. The
// test goes through both answers on both ways, the callback and the message box.
TEST(TGraphicXQCheck, HeightQuestionsCanBeOverruled)
{
    TCheckFixture f;
    f.Plan->AddFloor();
    // The second floor needs a scale of its own, otherwise the check would stop at the missing
    // scale before it came to the heights.
    SetScale(f.Floors.GetItem(1), 10);
    // Two floors of 3 m each: a room over both must be at least 6 m high.
    TGraphicRoom *hall = f.AddValidRoom(QStringLiteral("Зал"), RectOutline(300, 0, 100, 100));
    // The hall stands on the first floor and reaches through the second. Its 5 m are below 3 + 3 =
    // 6 m, and its own height does not raise the floor's maximum, or the sum would be larger than
    // 6.
    hall->StoreActiveFloorCount(2);
    hall->Height = 5;
    // Gives the second floor a room of its own, from which its 3 m come.
    f.AddValidRoom(QStringLiteral("D"), RectOutline(0, 0, 100, 100), 1);

    f.AnswerStop = true;
    EXPECT_FALSE(f.Check());
    ASSERT_EQ(f.Shown.size(), 1);
    EXPECT_EQ(f.Shown[0].Text,
              QStringLiteral(
                  "Высота комнаты \"Зал\", расположенной на 1, 2 этажах, должна быть больше или равна 6 м "
                  "(сумма максимальных высот этих этажей)!\r\n\r\nПродолжить расчет?"));
    EXPECT_EQ(f.Shown[0].Object, hall);
    EXPECT_TRUE(f.Shown[0].Question);

    f.Shown.clear();
    f.AnswerStop = false;
    // The question is still shown once, but the answer lets the check go on and succeed.
    EXPECT_TRUE(f.Check());
    EXPECT_EQ(f.Shown.size(), 1);

    // Without a callback the question goes to the plan's box, where only "Yes" goes on.
    EXPECT_FALSE(f.Plan->CheckErrors(false, nullptr, false));
    ASSERT_EQ(f.Messages.size(), 1);
    EXPECT_TRUE(f.Messages[0].Question);
    EXPECT_EQ(f.Messages[0].Icon, TPromptIcon::Warning);
    EXPECT_EQ(f.Messages[0].Caption, QStringLiteral("Внимание!"));
    // The two ways have opposite answers: true from the callback stops the calculation, while
    // "Yes" in the box continues it.
    f.Prompts.Answer = pbYes;
    EXPECT_TRUE(f.Plan->CheckErrors(false, nullptr, false));
}

TEST(TGraphicXQCheck, OpeningHigherThanItsFloorIsAsked)
{
    TCheckFixture f;
    // 0.5 + 2.6 = 3.1 m is above the 3 m of the floor. The height of 2.6 m alone stays below that
    // of the rooms, so the error about a door higher than its room does not come first.
    f.Door->Bottom = 0.5;
    f.Door->Height = 2.6;
    f.Door->SetName(QStringLiteral("Д1"));
    f.AnswerStop = true;
    EXPECT_FALSE(f.Check());
    ASSERT_EQ(f.Shown.size(), 1);
    EXPECT_EQ(
        f.Shown[0].Text,
        QStringLiteral("Высота проема \"Д1\" не должна превышать высоту этажа \"Этаж №1\" (3 м)!\r\n\r\n"
                       "Продолжить расчет?"));
    EXPECT_EQ(f.Shown[0].Object, f.Door);
    // Typed decimals that add up to the floor height exactly are no reason to ask.
    f.Shown.clear();
    // 0.9 + 2.1 is the floor height of 3 m, and reaching it is allowed. AnswerStop is still true,
    // so a question would also make the check fail.
    f.Door->Bottom = 0.9;
    f.Door->Height = 2.1;
    EXPECT_TRUE(f.Check());
    EXPECT_TRUE(f.Shown.isEmpty());
}

TEST(TGraphicXQCheck, FloorScalesAreComparedToSixDecimals)
{
    TCheckFixture f;
    f.Plan->AddFloor();
    // 10.00001 m on 100 px is 0.1000001 m per pixel, and the second floor gets 0.1000002. Rounded
    // to six decimals both are 0.100000, so they count as one scale, while 10.1 gives 0.101 and
    // differs.
    f.Floors.GetItem(0)->Scale()->SetLength(10.00001); // 0.1000001 m per pixel
    f.Floors.GetItem(0)->Scale()->Update();
    SetScale(f.Floors.GetItem(1), 10.00002);
    EXPECT_TRUE(f.Plan->CheckFloorsScale(true, f.Proc()));
    SetScale(f.Floors.GetItem(1), 10.1);
    EXPECT_TRUE(f.Plan->CheckFloorsScale(false, f.Proc())) << "only the ISM check wants one scale";
    EXPECT_FALSE(f.Plan->CheckFloorsScale(true, f.Proc()));
    ASSERT_EQ(f.Shown.size(), 1);
    EXPECT_EQ(f.Shown[0].Text, QStringLiteral("Для всех этажей должен быть задан один и тот же масштаб."));

    f.Shown.clear();
    // Two more floors without a scale, one renamed and one with its default name, show that all of
    // them are listed in one message. The second floor still has its different scale, so the
    // missing scales are reported before the comparison is made.
    f.Plan->AddFloor();
    f.Floors.GetItem(2)->Scale()->Clear();
    f.Floors.GetItem(2)->SetName(QStringLiteral("Подвал"));
    f.Plan->AddFloor();
    f.Floors.GetItem(3)->Scale()->Clear();
    EXPECT_FALSE(f.Plan->CheckFloorsScale(true, f.Proc()));
    ASSERT_EQ(f.Shown.size(), 1);
    EXPECT_EQ(f.Shown[0].Text,
              QStringLiteral("Ошибка, не задан масштаб схемы на этажах: \r\"Подвал\", \"Этаж №4\""));
    f.Plan->SetInCalcFloor(2, false);
    f.Plan->SetInCalcFloor(3, false);
    // The second floor has a scale, but one that differs from the first, so it has to leave the
    // calculation as well before the check can pass.
    f.Plan->SetInCalcFloor(1, false);
    EXPECT_TRUE(f.Plan->CheckFloorsScale(true, f.Proc())) << "floors out of the calculation are not asked";
}

TEST(TGraphicXQCheck, IsmCheckListsWhatIsMissing)
{
    // The fixture has no persons, no safe zones and no building border. The missing things are
    // gathered into one message, and with true as the second argument only the border is still
    // demanded.
    TCheckFixture f;
    EXPECT_FALSE(f.Plan->CheckErrorsIsm(f.Proc(), false));
    ASSERT_EQ(f.Shown.size(), 1);
    EXPECT_EQ(f.Shown[0].Text, QStringLiteral("Отсутствуют люди, которые будут эвакуироваться.\r"
                                              "Отсутствуют безопасные зоны.\rНе задана граница здания."));
    f.Shown.clear();
    EXPECT_FALSE(f.Plan->CheckErrorsIsm(f.Proc(), true));
    ASSERT_EQ(f.Shown.size(), 1);
    EXPECT_EQ(f.Shown[0].Text, QStringLiteral("Не задана граница здания."));
}

TEST(TGraphicXQCheck, IsmCheckFindsMisplacedOpeningsAndPersons)
{
    TCheckFixture f;
    // The list takes over the ownership with the move, and the raw pointer it returns is the one
    // to use from then on. SetupParent is called once the object is in the list; the persons below
    // are added the same way.
    auto newBorder = std::make_unique<TBuildingBorder>(0);
    // Covers -50 to 350 in both directions, so the exit at x = 190 to 210 lies wholly inside and
    // its outline does not meet the border.
    newBorder->Bounds = RectOutline(-50, -50, 400, 400);
    auto *border = f.Plan->BuildingBorder().Add(std::move(newBorder));
    f.Plan->SetupParent(border);
    // An exit of B that stays inside the border.
    f.Door->Bounds = QPolygon{QPoint(190, 40), QPoint(190, 60), QPoint(210, 60), QPoint(210, 40)};
    f.Door->SetName(QStringLiteral("Выход"));
    EXPECT_FALSE(f.Plan->CheckErrorsIsm(f.Proc(), true));
    ASSERT_EQ(f.Shown.size(), 1);
    EXPECT_EQ(f.Shown[0].Text,
              QStringLiteral("Проем \"Выход\" (Этаж №1), ведущий на улицу, не пересекает границу здания."));
    EXPECT_EQ(f.Shown[0].Object, f.Door);

    f.Shown.clear();
    // The outline crosses itself: vertices 0 and 2 are in A, 1 and 3 in B. No two neighbouring
    // vertices are in the same room, so no side of the door belongs to one room, although the door
    // touches both.
    f.Door->Bounds = QPolygon{QPoint(90, 40), QPoint(110, 60), QPoint(90, 60), QPoint(110, 40)};
    EXPECT_FALSE(f.Plan->CheckErrorsIsm(f.Proc(), true));
    ASSERT_EQ(f.Shown.size(), 1);
    EXPECT_EQ(f.Shown[0].Text, QStringLiteral("Проверьте размещение проема \"Выход\" (Этаж №1)."));

    // Persons: one outside every room, two on one spot.
    f.Shown.clear();
    // Puts the door back between A and B, so that it no longer leads outside and the check gets as
    // far as the persons.
    f.Door->Bounds = QPolygon{QPoint(90, 40), QPoint(90, 60), QPoint(110, 60), QPoint(110, 40)};
    const auto addPerson = [&](const QString &AName, const QPoint &APos) {
        auto newPerson = std::make_unique<TXqPerson>(0);
        newPerson->SetName(AName);
        newPerson->SetStartPos(APos);
        auto *person = f.Plan->PersonList().Add(std::move(newPerson));
        f.Plan->SetupParent(person);
        return person;
    };
    // (250, 250) is inside the building border but below both rooms, while the other two persons
    // stand in A and in B.
    TXqPerson *lost = addPerson(QStringLiteral("П1"), QPoint(250, 250));
    addPerson(QStringLiteral("П2"), QPoint(30, 30));
    addPerson(QStringLiteral("П3"), QPoint(150, 50));
    EXPECT_FALSE(f.Plan->CheckErrorsIsm(f.Proc(), true));
    ASSERT_EQ(f.Shown.size(), 1);
    EXPECT_EQ(f.Shown[0].Text,
              QStringLiteral("Несколько человек находятся в непроходимой зоне:\r\"П1\" (Этаж №1)"));
    EXPECT_EQ(f.Shown[0].Object, lost);

    f.Shown.clear();
    // Now 2 px, or 0.2 m, from the third person; the fourth is as close to the second. Both pairs
    // come in one message, and its object is the first person of the first pair.
    lost->SetStartPos(QPoint(150, 52));
    TXqPerson *p4 = addPerson(QStringLiteral("П4"), QPoint(32, 30));
    EXPECT_FALSE(f.Plan->CheckErrorsIsm(f.Proc(), true));
    ASSERT_EQ(f.Shown.size(), 1);
    EXPECT_EQ(f.Shown[0].Text, QStringLiteral("Несколько человек находятся в одном пространстве:\r"
                                              "\"П1\" <-> \"П3\" (Этаж №1)\r\"П2\" <-> \"П4\" (Этаж №1)"));
    EXPECT_EQ(f.Shown[0].Object, lost);
    // Moves the pairs apart, to about 5.7 m in A and 3.6 m in B, after which nothing is left to
    // report.
    p4->SetStartPos(QPoint(70, 70));
    lost->SetStartPos(QPoint(170, 80));
    f.Shown.clear();
    EXPECT_TRUE(f.Plan->CheckErrorsIsm(f.Proc(), true));
    EXPECT_TRUE(f.Shown.isEmpty());
}

TEST(TGraphicXQCheck, DoorFullNameTellsWhereTheDoorLeads)
{
    TCheckFixture f;
    EXPECT_EQ(f.Plan->DoorFullName(f.Door, false), QStringLiteral("из \"A\" в \"B\""));
    // Put back to dvEmpty with each new outline, so that the name is worked out for the new place
    // and not from what the call before left in the door.
    f.Door->Valid = dvEmpty;
    f.Door->Bounds = QPolygon{QPoint(190, 40), QPoint(190, 60), QPoint(210, 60), QPoint(210, 40)};
    EXPECT_EQ(f.Plan->DoorFullName(f.Door, false), QStringLiteral("из \"B\" наружу"));
    f.Door->Valid = dvEmpty;
    f.Door->Bounds = QPolygon{QPoint(90, 40), QPoint(90, 60), QPoint(110, 60), QPoint(110, 40)};
    ASSERT_TRUE(f.Plan->UnionRooms({f.A, f.B}));
    // The flag decides whether a door inside a union has a name: false treats the union as one
    // room and gives an empty string, true names its parts. A window gets an empty name even with
    // true.
    EXPECT_EQ(f.Plan->DoorFullName(f.Door, false), QString()) << "both ends in one union";
    EXPECT_EQ(f.Plan->DoorFullName(f.Door, true), QStringLiteral("из \"A\" в \"B\""));
    f.Door->ProemType = ptWindow;
    EXPECT_EQ(f.Plan->DoorFullName(f.Door, true), QString());
}

// The area rules multiply the area of the fire room by 1, 2 or 4, or the area of the whole union
// if the room belongs to one. FpMax is set to 12.5 from the start to show that they ignore it.
TEST(TGraphicXQCheck, CalcFpMaxFollowsTheRule)
{
    TPlanFixture f;
    SetScale(f.Floors.GetItem(0), 10);                                                 // 0.1 m per pixel
    TGraphicRoom *fire = f.AddRoom(QStringLiteral("1"), RectOutline(0, 0, 60, 50));    // 30 m2
    TGraphicRoom *other = f.AddRoom(QStringLiteral("2"), RectOutline(60, 0, 100, 50)); // 50 m2
    TXQOptions *options = f.Plan->XQOptions();
    options->ModelParams.FpMax = 12.5;
    options->SetMaxFireSquareIndex(fpmSquare2);
    EXPECT_EQ(f.Plan->CalcFpMax(), 0) << "no fire room";
    f.Plan->SetFireRoom(fire);
    // Twice the 30 m2 of the fire room, which is 6 by 5 m. After the union the base is 30 + 50 =
    // 80 m2, hence 160, 320 and 80 for the factors 2, 4 and 1.
    EXPECT_NEAR(f.Plan->CalcFpMax(), 60, 1E-9);
    ASSERT_TRUE(f.Plan->UnionRooms({fire, other}));
    EXPECT_NEAR(f.Plan->CalcFpMax(), 160, 1E-9) << "the union's 80 m2 counts";
    options->SetMaxFireSquareIndex(fpmSquare4);
    EXPECT_NEAR(f.Plan->CalcFpMax(), 320, 1E-9);
    options->SetMaxFireSquareIndex(fpmSquare1);
    EXPECT_NEAR(f.Plan->CalcFpMax(), 80, 1E-9);
    options->SetMaxFireSquareIndex(fpmCustom);
    EXPECT_EQ(f.Plan->CalcFpMax(), 12.5);
    // A custom limit is a value of its own and no multiple of an area, so asking for it by index
    // is an error of the caller and throws.
    EXPECT_THROW(TGraphicXQ::FpMaxByIndex(fpmCustom, 10), EQvAssertion);
}

TEST(TGraphicXQCheck, PersonModelDelayInTheFireRoom)
{
    TPlanFixture f;
    SetScale(f.Floors.GetItem(0), 10);
    // 500 by 400 px are 50 by 40 m. For this area the delay in the fire room is at most 25 s.
    TGraphicRoom *fire = f.AddRoom(QStringLiteral("1"), RectOutline(0, 0, 500, 400)); // 2000 m2
    f.Plan->SetFireRoom(fire);
    auto newPerson = std::make_unique<TXqPerson>(0);
    newPerson->SetStartPos(QPoint(100, 100));
    auto *person = f.Plan->PersonList().Add(std::move(newPerson));
    f.Plan->SetupParent(person);

    f.Plan->IsmOptions()->SetDefaultModelDelay(60);
    EXPECT_NEAR(f.Plan->PersonModelDelay(person, false), 25, 1E-9);
    // A default below the limit is kept: the result is the smaller of the two, 25 of 60 and 25,
    // then 10 of 10 and 25.
    f.Plan->IsmOptions()->SetDefaultModelDelay(10);
    EXPECT_NEAR(f.Plan->PersonModelDelay(person, false), 10, 1E-9);
    // A delay set for the person wins over both, unless the last argument is true, which leaves it
    // out and gives 10 again.
    person->SetModelDelay(7);
    EXPECT_EQ(f.Plan->PersonModelDelay(person, false), 7);
    EXPECT_NEAR(f.Plan->PersonModelDelay(person, true), 10, 1E-9);
    // Zero stands for "no delay of its own", so the default counts again. At x = 700 the person is
    // outside the fire room, which ends at 500, and the limit of 25 does not apply.
    person->SetModelDelay(0);
    person->SetStartPos(QPoint(700, 100));
    f.Plan->IsmOptions()->SetDefaultModelDelay(60);
    EXPECT_EQ(f.Plan->PersonModelDelay(person, false), 60) << "outside the fire site";
}

TEST(TGraphicXQCheck, DensityDoorCountsPersonsPassingAndIsCapped)
{
    TPlanFixture f;
    SetScale(f.Floors.GetItem(0), 10);
    f.Plan->IsmOptions()->SetCellOnMetr(5);
    TGraphicDoor *door =
        f.AddDoor(QPolygon{QPoint(95, 40), QPoint(95, 60), QPoint(105, 60), QPoint(105, 40)});
    door->Width = 0.8;
    // Walks from x = 50 to the middle of the door at x = 100 and on to AEnd. The door's ends are
    // at x = 95 and x = 105, so AEnd decides whether the second one is crossed. The history is
    // started after the start position is set and before points are added.
    const auto addWalker = [&](int AY, const QPoint &AEnd) {
        auto newPerson = std::make_unique<TXqPerson>(0);
        newPerson->SetStartPos(QPoint(50, AY));
        newPerson->SetSquareProj(0.5);
        auto *person = f.Plan->PersonList().Add(std::move(newPerson));
        f.Plan->SetupParent(person);
        person->InitHistory(false);
        person->History().AddPoint(QPoint(100, AY), 1, false);
        person->History().AddPoint(AEnd, 1, false);
        return person;
    };
    TXqPerson *through = addWalker(50, QPoint(150, 50));
    addWalker(45, QPoint(100, 10)); // reaches the door and turns back: one edge only
    EXPECT_TRUE(f.Plan->PersonInDoorArea(through, 0, door, 2.0));
    // One person of 0.5 m2 on an area of the door's width times 2 m: 0.5 / (0.8 * 2) = 0.3125. The
    // one who turns back adds nothing, otherwise it would be twice that.
    EXPECT_NEAR(f.Plan->DensityDoor(door, 0), 0.5 / 1.6, 1E-9);
    // Four more walkers at y = 42, 46, 50 and 54, all within the door's 40 to 60. Five persons
    // would give 2.5 / 1.6 = 1.5625, which is held at 0.9.
    for (int i = 0; i < 4; ++i)
        addWalker(42 + 4 * i, QPoint(150, 42 + 4 * i));
    EXPECT_EQ(f.Plan->DensityDoor(door, 0), 0.9);
    door->Width = 0;
    EXPECT_EQ(f.Plan->DensityDoor(door, 0), 0) << "a door without width divides by nothing";
}

// These values can't be typed into the dialogs but can come from a project file, so the check has
// to meet them before the calculation does. Negative, huge, infinite and NaN values are all
// covered.
TEST(TGraphicXQCheck, ValuesFromAFileOutOfTheirRangeAreNamedWithTheirObjectFieldAndRange)
{
    struct Case {
        const char *What;
        std::function<void(TCheckFixture &)> Break;
        // Looked for as a part of the message: some cases give the whole sentence, others only the
        // name of the field. %1 stands for the name of the door, which is known only once the
        // fixture exists.
        QString Text;
        bool OnDoor;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"huge room height", [](TCheckFixture &f) { f.A->Height = 1e308; },
         QStringLiteral(
             "Ошибка, помещение \"A\": значение поля «Высота, м» (1E308) вне допустимого диапазона, "
             "введите число от 0 до 10000!"),
         false},
        {"negative room height", [](TCheckFixture &f) { f.A->Height = -2; },
         QStringLiteral("Ошибка, помещение \"A\": значение поля «Высота, м» (-2) вне допустимого диапазона, "
                        "введите число от 0 до 10000!"),
         false},
        {"room height no number", [](TCheckFixture &f) { f.A->Height = std::nan(""); },
         QStringLiteral("«Высота, м»"), false},
        {"endless light", [inf](TCheckFixture &f) { f.A->StartLux = inf; },
         QStringLiteral("«Начальная освещенность, Лк»"), false},
        {"negative area", [](TCheckFixture &f) { f.A->SetS(-5); },
         QStringLiteral("«Площадь, м2» (-5) вне допустимого диапазона, введите число от 0 до 1000000000!"),
         false},
        {"huge working zone", [](TCheckFixture &f) { f.A->hr = 1e300; },
         QStringLiteral("«Высота рабочей зоны, м»"), false},
        {"smoke exhaust no number", [](TCheckFixture &f) { f.A->Gd = std::nan(""); },
         QStringLiteral("«Производительность системы дымоудаления, м3/ч»"), false},
        {"negative smoke exhaust", [](TCheckFixture &f) { f.A->Gd = -100; },
         QStringLiteral("«Производительность системы дымоудаления, м3/ч» (-100) вне допустимого диапазона, "
                        "введите число от 0 до 10000000!"),
         false},
        {"huge door width", [](TCheckFixture &f) { f.Door->Width = 1e308; },
         QStringLiteral("Ошибка, проем \"%1\": значение поля «Ширина, м» (1E308) вне допустимого диапазона, "
                        "введите число от 0 до 1000000000!"),
         true},
        {"negative window sill",
         [](TCheckFixture &f) {
             f.Door->ProemType = ptWindow;
             f.Door->Bottom = -0.5;
         },
         QStringLiteral("«Нижняя граница, м»"), true},
    };
    for (const Case &c : cases) {
        TCheckFixture f;
        c.Break(f);
        EXPECT_FALSE(f.Check()) << c.What;
        ASSERT_EQ(f.Shown.size(), 1) << c.What;
        const QString expected = c.OnDoor ? c.Text.arg(f.Door->GetName()) : c.Text;
        EXPECT_TRUE(f.Shown[0].Text.contains(expected)) << c.What << ": " << f.Shown[0].Text.toStdString();
        // The cast gives both branches a common type, because a door pointer and a room pointer do
        // not convert to each other.
        EXPECT_EQ(f.Shown[0].Object, c.OnDoor ? static_cast<TClonableObject *>(f.Door) : f.A) << c.What;
    }
}

// A value that is no finite number is never taken for "not set": it is named with its field and
// the range the field's dialog takes.
TEST(TGraphicXQCheck, ModelValuesThatAreNoFiniteNumberAreNamedWithTheirFieldAndRange)
{
    const struct {
        const char *What;
        // NaN makes every ordered comparison false, so a test such as "step <= 0" lets it through.
        // That is why the text expected for a NaN step is the range message and not the one for a
        // step of 0.
        std::function<void(TModelParams &)> Break;
        QString Text;
    } cases[] = {
        {"heat of combustion no number", [](TModelParams &p) { p.Qn = std::nan(""); },
         QStringLiteral("Ошибка, параметры модели пожара: значение поля «Низшая теплота сгорания материала "
                        "(Q), МДж/кг» (NAN) вне допустимого диапазона, введите число от 1 до 150!")},
        {"endless burning rate",
         [](TModelParams &p) { p.PSIud_orig = std::numeric_limits<double>::infinity(); },
         QStringLiteral(
             "Ошибка, параметры модели пожара: значение поля «Удельная массовая скорость выгорания "
             "горючей нагрузки ψF, кг/(м²·с)» (INF) вне допустимого диапазона, введите число "
             "от 0,0001 до 1!")},
        {"step no number", [](TModelParams &p) { p.step = std::nan(""); },
         QStringLiteral("Ошибка, параметры модели пожара: значение поля «Шаг моделирования, c» (NAN) вне "
                        "допустимого диапазона, введите число от 0,00001 до 0,1!")},
        {"endless outside temperature",
         [](TModelParams &p) { p.T0 = std::numeric_limits<double>::infinity(); },
         QStringLiteral(
             "Ошибка, параметры модели пожара: значение поля «Температура наруж. воздуха, C» (INF) "
             "вне допустимого диапазона, введите число от -100 до 100!")},
    };
    for (const auto &c : cases) {
        TCheckFixture f;
        c.Break(f.Plan->XQOptions()->ModelParams);
        EXPECT_FALSE(f.Check()) << c.What;
        // Only the first message is compared, so unlike in the other tables further ones would not
        // fail the case.
        ASSERT_FALSE(f.Shown.isEmpty()) << c.What;
        EXPECT_EQ(f.Shown[0].Text, c.Text) << c.What;
    }
}

// The plan scale, a calculation point and a modelling time a file gave as no whole number are held
// to what their dialogs take, named with their object and field.
TEST(TGraphicXQCheck, ScalePointAndTimeFromAFileAreNamedWithTheirFieldAndRange)
{
    const struct {
        const char *What;
        std::function<void(TCheckFixture &)> Break;
        QString Text;
    } cases[] = {
        {"endless scale length",
         [](TCheckFixture &f) {
             // 1e308 is still a finite number, so only the upper limit of 10000 m catches it. Zero
             // is outside this range as well, unlike for the room height, whose range begins at 0.
             TScale *scale = f.Floors.GetItem(0)->Scale();
             scale->SetLength(1e308);
             scale->Update();
         },
         QStringLiteral(
             "Ошибка, масштаб этажа \"Этаж №1\": значение поля «Длина выбранного участка, м» (1E308) вне "
             "допустимого диапазона, введите число больше 0 и не больше 10000!")},
        {"point far from the fire",
         [](TCheckFixture &f) { f.AddPoint(f.A, QStringLiteral("Т1"), QPoint(10, 10))->SetDist2Evak(1e308); },
         QStringLiteral(
             "Ошибка, расчетная точка \"Т1\": значение поля «Расстояние от центра горючей нагрузки, м» "
             "(1E308) вне допустимого диапазона, введите число от 0 до 100!")},
        {"time that was no whole number",
         [](TCheckFixture &f) { f.Plan->XQOptions()->ModelParams.Tmodel = TModelParamsInputs::TmodelUnread; },
         QStringLiteral(
             "Ошибка, параметры модели пожара: значение поля «Время моделирования, c» в файле проекта не "
             "является целым числом, введите целое число от 1 до 86400!")},
    };
    // TmodelUnread marks a time the project file gave in a form that is no whole number. Its
    // message says so and shows no value, while a plain 0 gets the message that the time must be
    // longer than the step.
    for (const auto &c : cases) {
        TCheckFixture f;
        c.Break(f);
        EXPECT_FALSE(f.Check()) << c.What;
        ASSERT_EQ(f.Shown.size(), 1) << c.What;
        EXPECT_EQ(f.Shown[0].Text, c.Text) << c.What;
    }
}
