// One assessment scenario per scenario model: binding, risk inputs of new scenarios, scenarios
// that outlive their models, moves, and the risk rooms bound to the base model's rooms.
#include "GeneralProjectFixture.h"

TEST_F(TAssessTest, SyncCreatesOneScenarioPerModelAndANewOneCopiesTheFirstsInputs)
{
    AddModels(3);
    Gp().SyncData(false);
    ASSERT_EQ(Gp().ScenarioList().FactCount(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Scen(k)->FireModel(), Project->GetModel(k + 1));
        EXPECT_EQ(Scen(k)->Number(), k + 1);
        EXPECT_EQ(Scen(k)->GetName(), Project->GetModel(k + 1)->GetName()); // the model's name
    }
    // Nothing to copy from while the list was empty.
    EXPECT_EQ(Scen(1)->Zdanie().FRobn, 0);

    Scen(0)->Zdanie().FRobn = 0.8;
    Scen(0)->Zdanie().RadioGroup3 = 2;
    Scen(1)->Zdanie().FRobn = 0.5;
    AddModels(1);
    Gp().SyncData(false);
    ASSERT_EQ(Gp().ScenarioList().Count(), 4);
    EXPECT_EQ(Scen(3)->FireModel(), Project->GetModel(4));
    EXPECT_EQ(Scen(3)->Zdanie().FRobn, 0.8);
    EXPECT_EQ(Scen(3)->Zdanie().RadioGroup3, 2);
    EXPECT_EQ(Scen(1)->Zdanie().FRobn, 0.5) << "a scenario that has its model keeps everything";

    // A second sync changes nothing.
    Gp().SyncData(false);
    EXPECT_EQ(Gp().ScenarioList().FactCount(), 4);
}

TEST_F(TAssessTest, ScenariosBeyondTheModelsLoseTheirModelsAndStayInTheList)
{
    AddModels(2);
    // Five scenarios as a file of an older model list brings them: unbound, one still bound.
    for (int i = 0; i < 5; ++i)
        Gp().AddScenario(nullptr);
    Gp().ScenarioList().GetFactItem(3)->SetFireModel(Project->GetModel(1));
    EXPECT_EQ(Gp().ScenarioList().Count(), 1);

    Gp().SyncData(false);
    TScenarioList &list = Gp().ScenarioList();
    EXPECT_EQ(list.FactCount(), 5);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetFactItem(0)->FireModel(), Project->GetModel(1));
    EXPECT_EQ(list.GetFactItem(1)->FireModel(), Project->GetModel(2));
    EXPECT_EQ(list.GetFactItem(0)->Number(), 1);
    EXPECT_EQ(list.GetFactItem(1)->Number(), 2);
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(list.GetFactItem(i)->FireModel(), nullptr) << i;
        EXPECT_TRUE(list.GetFactItem(i)->IsDeleted()) << i;
        EXPECT_EQ(list.GetFactItem(i)->Number(), 0) << i;
    }
}

TEST_F(TAssessTest, ScenarioOfAModelOutOfTheCalculationIsHidden)
{
    AddModels(2);
    Gp().SyncData(false);
    Project->GetModel(1)->SetInCalc(false);
    Gp().ModelListNeedUpdate();
    ASSERT_EQ(Gp().ScenarioList().Count(), 1);
    EXPECT_EQ(Scen(0)->FireModel(), Project->GetModel(2));
    EXPECT_EQ(Scen(0)->Number(), 1);
}

TEST_F(TAssessTest, ScenarioFollowsItsMovedModel)
{
    AddModels(3);
    Gp().SyncData(false);
    TScenario *first = Scen(0);
    Gp().MoveFact(0, 2);
    Gp().ModelListNeedUpdate();
    EXPECT_EQ(Gp().ScenarioList().GetFactItem(2), first);
    EXPECT_EQ(first->Number(), 3);
    // Positions outside the list are ignored.
    Gp().MoveFact(0, 7);
    EXPECT_EQ(Gp().ScenarioList().GetFactItem(2), first);
}

TEST_F(TAssessTest, FullSyncBindsRiskRoomsToTheBaseRoomsOnce)
{
    AddModels(1);
    // A risk room read from a file: an ID, no plan room yet.
    TGraphicRoom *second = BasePlan().Rooms.GetItem(1);
    auto loaded = std::make_unique<TRoomR>();
    loaded->SetID(second->ID());
    loaded->IsHall = true;
    TRoomR *kept = Gp().RoomList().Add(std::move(loaded));

    Gp().SyncData(true);
    EXPECT_EQ(Gp().RoomList().FactCount(), 3);
    EXPECT_EQ(kept->Room(), second);
    EXPECT_EQ(second->RoomExt(), kept);
    for (TGraphicRoom *room : BasePlan().Rooms) {
        auto *risk = dynamic_cast<TRoomR *>(room->RoomExt());
        ASSERT_NE(risk, nullptr) << room->GetName().toStdString();
        EXPECT_EQ(risk->ID(), room->ID());
    }
    Gp().SyncData(true);
    EXPECT_EQ(Gp().RoomList().FactCount(), 3) << "rooms that have their risk room get no second one";

    // The scenario finds the risk rooms by ID and by the model's in-calculation index.
    EXPECT_EQ(Scen(0)->RoomByID(second->ID()), kept);
    EXPECT_EQ(Scen(0)->RoomIDByXqRoomIndex(1), second->ID());
    EXPECT_EQ(Scen(0)->RoomIDByXqRoomIndex(3), 0u);
    EXPECT_EQ(Scen(0)->RoomIDByXqRoomIndex(-1), 0u);
}

TEST_F(TAssessTest, FireRoomIsTheRiskRoomOfTheModelsFireRoom)
{
    AddModels(1);
    Gp().SyncData(true);
    TFireModel *model = Project->GetModel(1);
    EXPECT_EQ(Scen(0)->FireRoom(), nullptr);
    EXPECT_EQ(Scen(0)->FireFloorIndex(), -1);
    EXPECT_EQ(Gp().FindOchagRoomName(Scen(0)), QString());

    TGraphicRoom *fire = model->Ovindra()->Rooms.GetItem(2);
    fire->SetFire(true);
    model->Ovindra()->SetFireRoom(fire);
    TRoomR *risk = dynamic_cast<TRoomR *>(BasePlan().Rooms.GetItem(2)->RoomExt());
    EXPECT_EQ(Scen(0)->FireRoom(), risk);
    EXPECT_EQ(Scen(0)->FireFloorIndex(), 0);
    EXPECT_TRUE(Scen(0)->IsRoomHasOchag(risk));
    EXPECT_FALSE(Scen(0)->IsRoomHasOchag(dynamic_cast<TRoomR *>(BasePlan().Rooms.GetItem(0)->RoomExt())));
    EXPECT_EQ(Gp().FindOchagRoomName(Scen(0)), risk->NameFloorName());
    EXPECT_FALSE(Gp().FindOchagRoomName(Scen(0)).isEmpty());

    // A fire room out of the calculation is no fire room.
    fire->SetInCalc(false);
    model->Ovindra()->Rooms.NeedUpdate();
    EXPECT_EQ(Scen(0)->FireRoom(), nullptr);
    EXPECT_FALSE(Scen(0)->RoomInCalc(risk));
    EXPECT_FALSE(Gp().ScenarioList().RoomInCalc(risk));
}
