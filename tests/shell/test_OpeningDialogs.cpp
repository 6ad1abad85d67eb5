// The door, window and calculation-point dialogs, driven through their real widgets (offscreen),
// alone and through the plan's edit path with its undo steps and before-change question.
#include "ShellFixture.h"
#include "shell/PropsPrompts.h"
#include "test_DlgPropsDriver.h"

#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UndoRedo.h"
#include "project/u_UnionModel.h"
#include "project/u_UnionModelIntf.h"
#include "project/ui/u_ModelViewer.h"
#include "shell/ui/props/u_CalcPointParams.h"
#include "shell/ui/props/u_DoorParams.h"
#include "shell/ui/props/u_WindowParams.h"

#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QTest>

namespace {

// Answers the before-change question and records who asked.
class TOpeningBeforeChange : public IModelBeforeChange {
public:
    // Only a refusal writes ACanChange; when Allow is set the caller's own starting value stands.
    void ModelBeforeChange(TFireModel *, TTDItemType AObjectType, bool &ACanChange) override
    {
        Asked << AObjectType;
        if (!Allow)
            ACanChange = false;
    }
    // One entry for each question, in order. The tests compare the whole list, so a question asked
    // twice for one edit fails as surely as one never asked.
    QList<TTDItemType> Asked;
    bool Allow = true;
};

// Puts doors, windows, rooms and calculation points into the fixture's model and opens their
// dialogs on them with Edit. A test chooses the kind of model first, with UseIsm or by setting
// ModelType and the common options itself, because the forms decide from it which fields are shown
// and which are locked.
class TOpeningDialogsTest : public TPropsDialogTest {
protected:
    void SetUp() override
    {
        TPropsDialogTest::SetUp();
        // Only prepares the options; the model gets them when a test calls UseIsm or
        // StoreCommonOptions.
        ism.SetYVModelType(yvISM);
    }
    void TearDown() override
    {
        // Taken back before the base class tears down: ism belongs to this class and is destroyed
        // before the members of the base, so the model must not be left with its address.
        model->StoreCommonOptions(nullptr);
        TPropsDialogTest::TearDown();
    }
    // Makes a door, a doorless opening or a window, which all live in the one Doors list. The list
    // takes ownership and the returned pointer is for looking only. The ID is 200 plus the number
    // of openings already there, so the first gets 200 and the second 201; that keeps IDs apart as
    // long as a test removes none.
    TGraphicDoor *AddOpening(TProemType AType, double AHeight = 2)
    {
        auto door = std::make_unique<TGraphicDoor>(AType);
        door->Height = AHeight;
        door->Width = 0.9;
        door->opened_percent = 100;
        door->Bounds = QPolygon(QRect(100, 30, 4, 20));
        door->SetID(quint32(200 + model->Ovindra()->Doors.FactCount()));
        return model->Ovindra()->Doors.Add(std::move(door));
    }
    TGraphicRoom *AddRoom()
    {
        auto room = std::make_unique<TGraphicRoom>(0);
        room->Bounds = QPolygon(QRect(10, 10, 100, 80));
        return model->Ovindra()->Rooms.Add(std::move(room));
    }
    // ADist tells whether the point lies in the room of the fire: 0 means it does not, and a
    // positive distance opens the dialog with the fire-room box ticked. The room's list takes
    // ownership of the point, as the Doors list does for openings.
    TCalcPoint *AddPoint(TGraphicRoom *ARoom, const QString &AName, double AHr = 1.7, double ADist = 0)
    {
        auto point = std::make_unique<TCalcPoint>(0);
        point->SetName(AName);
        point->SetParent(ARoom);
        point->SetHr(AHr);
        point->SetDist2Evak(ADist);
        return ARoom->CalcPointList()->Add(std::move(point));
    }
    // Sets both things the forms look at, the type of the model and the individual-flow options; a
    // test that wants the flow model passes null options itself.
    void UseIsm(TModelType AType)
    {
        model->ModelType = AType;
        model->StoreCommonOptions(&ism);
    }
    // Opens form D on AObject, or on the whole of AList when it is not null, and runs ADrive on
    // the open form. T is deduced from AObject and picks the TObjectPropsForm to use, so a caller
    // that takes its object out of a list must cast it to its real class first. ADrive has to end
    // with a press that closes the dialog, OK or Cancel.
    template <class D, class T, class F> void Edit(T *AObject, TSyncableObjectList *AList, F ADrive)
    {
        OpenAndDrive<D>(
            [&] { return TObjectPropsForm<T>::template OpenModal<D>(model.get(), AObject, AList); }, ADrive);
    }

    TCommonFMOptions ism;
};

// ---- Door ----------------------------------------------------------------------------------------------

// The open share is typed into a spin box: a minus, blank text and more than 100 stay as typed and
// are refused on OK with the field and its range; the door keeps its value.
TEST_F(TOpeningDialogsTest, TheOpenShareTypedOutOfItsRangeIsNamedOnOk)
{
    TGraphicDoor *door = AddOpening(ptDoor, 2.1);
    door->opened_percent = 40;
    // One value below the range, one that is no number and one just above the range; all three
    // must give the same message.
    for (const char *typed : {"-5", "", "101"}) {
        SCOPED_TRACE(typed);
        messages.clear();
        bool stayed = false;
        Edit<Tf_DoorParams>(door, nullptr, [&](Tf_DoorParams &f) {
            f.Edit_Opened->selectAll();
            // The old 40 is deleted first, because the blank case types nothing afterwards and
            // would otherwise leave 40 in the field.
            QTest::keyClick(f.Edit_Opened, Qt::Key_Delete);
            DlgType(f.Edit_Opened, QString::fromUtf8(typed));
            EXPECT_EQ(f.Edit_Opened->text(), QString::fromUtf8(typed));
            DlgPress(f.OkButton());
            // Read before Cancel, which closes the dialog in any case and would hide whether OK
            // had refused.
            stayed = Host().isVisible();
            f.CancelButton()->click();
        });
        EXPECT_TRUE(stayed);
        EXPECT_FALSE(Accepted());
        EXPECT_EQ(messages, QStringList{QStringLiteral("Открыт на, %: введите целое число от 0 до 100.")});
        // Still 40: the refused value was neither written nor pulled to the nearest limit, 0 or
        // 100.
        EXPECT_EQ(door->opened_percent, 40);
    }
}

// Every field starts with a value of its own and is retyped to another, so a field written to the
// wrong member shows. The form displays a decimal comma but takes both signs: 2.25 is typed with a
// point and 1,2 with a comma.
TEST_F(TOpeningDialogsTest, TheDoorFormShowsAndWritesEveryField)
{
    TGraphicDoor *door = AddOpening(ptDoor, 2.1);
    door->tz = 30;
    door->opened_percent = 40;
    door->Bounds = QPolygon(QRect(0, 0, 10, 4));
    // A copy taken before the edit, since ticking the reverse box changes the door's own polygon.
    const QPolygon before = door->Bounds;
    UseIsm(mtBase); // the reverse box is there
    Edit<Tf_DoorParams>(door, nullptr, [&](Tf_DoorParams &f) {
        EXPECT_EQ(Host().windowTitle(), QStringLiteral("Свойства дверного проема"));
        EXPECT_EQ(f.EditHeight->text(), QStringLiteral("2,1"));
        EXPECT_EQ(f.EditWidth->text(), QStringLiteral("0,9"));
        EXPECT_EQ(f.Edit_Opened->value(), 40);
        EXPECT_EQ(f.Edit_tz->text(), QStringLiteral("30"));
        EXPECT_EQ(f.cbProemType->currentText(), QStringLiteral("Дверь"));
        EXPECT_FALSE(f.cbReverse->isChecked());
        DlgRetype(f.EditHeight, QStringLiteral("2.25"));
        DlgRetype(f.EditWidth, QStringLiteral("1,2"));
        DlgRetype(f.Edit_Opened, QStringLiteral("75"));
        DlgRetype(f.Edit_tz, QStringLiteral("120"));
        DlgClick(f.cbReverse);
        DlgPress(f.OkButton());
    });
    ASSERT_TRUE(Accepted());
    EXPECT_EQ(door->Height, 2.25);
    EXPECT_EQ(door->Width, 1.2);
    EXPECT_EQ(door->opened_percent, 75);
    EXPECT_EQ(door->tz, 120);
    EXPECT_EQ(door->ProemType, ptDoor);
    // Reversing keeps the same corners and turns their order round: (0,0), (10,0), (10,4), (0,4)
    // becomes (0,4), (10,4), (10,0), (0,0).
    QPolygon reversed = before;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(door->Bounds, reversed);
}

// Entry 0 of the type list is a door and entry 1 an opening without one. Moving to entry 1
// disables the reverse box and also drops its tick, and going back to entry 0 enables the box but
// does not bring the tick back. The last change to entry 1 is there so that OK has a new type to
// write.
TEST_F(TOpeningDialogsTest, ChangingTheDoorTypeClearsTheReverseBox)
{
    TGraphicDoor *door = AddOpening(ptDoor);
    UseIsm(mtBase);
    Edit<Tf_DoorParams>(door, nullptr, [&](Tf_DoorParams &f) {
        ASSERT_TRUE(f.cbReverse->isEnabled());
        DlgClick(f.cbReverse);
        ASSERT_TRUE(f.cbReverse->isChecked());
        f.cbProemType->setCurrentIndex(1);
        EXPECT_EQ(f.cbProemType->currentText(), QStringLiteral("Проем без двери"));
        EXPECT_FALSE(f.cbReverse->isEnabled());
        EXPECT_FALSE(f.cbReverse->isChecked());
        f.cbProemType->setCurrentIndex(0);
        EXPECT_TRUE(f.cbReverse->isEnabled());
        EXPECT_FALSE(f.cbReverse->isChecked());
        f.cbProemType->setCurrentIndex(1);
        DlgPress(f.OkButton());
    });
    EXPECT_EQ(door->ProemType, ptOpening);
}

// The blocked box belongs to a scenario of the individual-flow model, the reverse box to the
// model it is drawn in; each hidden strip takes its 33 pixels with it.
TEST_F(TOpeningDialogsTest, TheDoorStripsFollowTheModel)
{
    // One kind of model and what the form must show for it: Ism chooses the individual-flow
    // options, Blocked and Reverse are the expected visibility of the two strips.
    struct TCase {
        const char *Name;
        TModelType Type;
        bool Ism;
        bool Blocked, Reverse;
    };
    const TCase cases[] = {
        {"base model, flow model", mtBase, false, false, false},
        {"scenario, flow model", mtScenario, false, false, false},
        {"base model, individual-flow model", mtBase, true, false, true},
        {"scenario, individual-flow model", mtScenario, true, true, false},
    };
    TGraphicDoor *door = AddOpening(ptDoor);
    // Height of a form with both strips, worked out in the first case and kept for the others; 0
    // means not known yet.
    int fullHeight = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        model->ModelType = c.Type;
        model->StoreCommonOptions(c.Ism ? &ism : nullptr);
        Edit<Tf_DoorParams>(door, nullptr, [&](Tf_DoorParams &f) {
            // isVisibleTo asks whether the strip would show if the form did, so the answer does
            // not depend on the form being on screen.
            EXPECT_EQ(f.ScenarioPanel->isVisibleTo(&f), c.Blocked);
            EXPECT_EQ(f.ActionPanel->isVisibleTo(&f), c.Reverse);
            // What a hidden strip gives back, against a form that would show both.
            const int hidden = int(!c.Blocked) + int(!c.Reverse);
            // The first case hides both strips, so its height plus 66 becomes the full height. The
            // second must then be 66 lower than that, and the last two, which hide one strip each,
            // 33 lower. The first case meets the check by construction; the other three are the
            // real test.
            if (fullHeight == 0)
                fullHeight = f.height() + 33 * hidden;
            EXPECT_EQ(f.height(), fullHeight - 33 * hidden);
            DlgPress(f.CancelButton());
        });
    }
}

// The geometry and type of a door belong to the base model, so a scenario locks them, while the
// open share, the closing moment and the blocked box stay editable. The test types into a locked
// field as well as a free one: the height must stay 2 while the closing moment becomes 15.
TEST_F(TOpeningDialogsTest, InAScenarioTheDoorKeepsOnlyScenarioDataEditable)
{
    TGraphicDoor *door = AddOpening(ptDoor);
    // Starts unblocked, so that the single click on the box below must leave the door blocked.
    door->SetIsBlocked(false);
    UseIsm(mtScenario);
    Edit<Tf_DoorParams>(door, nullptr, [&](Tf_DoorParams &f) {
        EXPECT_TRUE(f.EditHeight->isReadOnly());
        EXPECT_TRUE(f.EditWidth->isReadOnly());
        EXPECT_FALSE(f.cbProemType->isEnabled());
        EXPECT_FALSE(f.Edit_Opened->isReadOnly());
        EXPECT_FALSE(f.Edit_tz->isReadOnly());
        EXPECT_TRUE(f.ScenarioPanel->isEnabled());
        ASSERT_NE(f.InCalcBox(), nullptr);
        DlgRetype(f.EditHeight, QStringLiteral("9")); // read-only: nothing typed
        DlgRetype(f.Edit_tz, QStringLiteral("15"));
        DlgClick(f.cbIsBlocked);
        DlgPress(f.OkButton());
    });
    EXPECT_EQ(door->Height, 2);
    EXPECT_EQ(door->tz, 15);
    EXPECT_TRUE(door->IsBlocked());
}

// Doors and windows share the class TGraphicDoor, so the compiler cannot stop a window from
// reaching the door form; the forms check the type at run time and throw EQvAssertion.
TEST_F(TOpeningDialogsTest, EachDialogRefusesTheOtherKindOfOpening)
{
    TGraphicDoor *door = AddOpening(ptDoor);
    TGraphicDoor *window = AddOpening(ptWindow);
    bool opened = false;
    // Takes any form by reference, so one lambda serves both calls. It must not run at all: the
    // refusal has to come before the form is handed over.
    auto never = [&](auto &) { opened = true; };
    EXPECT_THROW(Edit<Tf_DoorParams>(window, nullptr, never), EQvAssertion);
    EXPECT_THROW(Edit<Tf_WindowParams>(door, nullptr, never), EQvAssertion);
    EXPECT_FALSE(opened);
}

// The closing moments are 0, 10 and 20 and the last opening has another type, so both rows start
// without a value, the type list at index -1; the height, 2 for all, is shown. Only the ticked
// closing moment is written on OK, so the types stay mixed afterwards.
TEST_F(TOpeningDialogsTest, SeveralOpeningsWithDifferentClosingMomentsBecomeAlwaysOpen)
{
    TSyncableObjectList list;
    for (int i = 0; i < 3; ++i) {
        TGraphicDoor *d = AddOpening(i == 2 ? ptOpening : ptDoor);
        d->tz = 10.0 * i;
        list << d;
    }
    Edit<Tf_DoorParams>(static_cast<TGraphicDoor *>(list[0]), &list, [&](Tf_DoorParams &f) {
        EXPECT_EQ(Host().windowTitle(), QStringLiteral("Свойства проемов"));
        QStringList captions;
        for (TDlgPropPanel *row : f.Rows())
            captions << row->Caption();
        EXPECT_EQ(
            captions,
            (QStringList{"Высота, м:", "Ширина, м:", "Открыт, %:", "Момент закрытия, с:", "Тип проема:"}));
        EXPECT_EQ(f.cbdBlock, nullptr); // not an individual-flow scenario
        EXPECT_EQ(f.cedTZ->Ctrl()->text(), QString());
        EXPECT_EQ(f.cbdType->Ctrl()->currentIndex(), -1);
        EXPECT_EQ(f.cedHeight->Ctrl()->text(), QStringLiteral("2"));
        DlgTick(f.cedTZ);
        DlgType(f.cedTZ->Ctrl(), QStringLiteral("0"));
        // The field puts its words in place of 0 when it loses the focus. The event is sent by
        // hand, so the check does not depend on the focus really moving to another widget.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(f.cedTZ->Ctrl(), &out);
        EXPECT_EQ(f.cedTZ->Ctrl()->text(), QStringLiteral("Всегда открыт"));
        DlgPress(f.OkButton());
    });
    ASSERT_TRUE(Accepted());
    for (TSyncableObject *o : list) {
        auto *d = static_cast<TGraphicDoor *>(o);
        EXPECT_EQ(d->tz, 0);
        EXPECT_EQ(d->Height, 2);
    }
    // The type row was not ticked, so the third opening must not have been turned into a door like
    // the first.
    EXPECT_EQ(static_cast<TGraphicDoor *>(list[2])->ProemType, ptOpening);
}

// The list form follows the same split as the single one: height and type cannot be edited in a
// scenario, the open share can, and the row for blocking exists only here.
TEST_F(TOpeningDialogsTest, SeveralOpeningsInAnIndividualFlowScenario)
{
    UseIsm(mtScenario);
    TSyncableObjectList list;
    for (int i = 0; i < 2; ++i)
        list << AddOpening(ptDoor);
    Edit<Tf_DoorParams>(static_cast<TGraphicDoor *>(list[0]), &list, [&](Tf_DoorParams &f) {
        ASSERT_NE(f.cbdBlock, nullptr);
        EXPECT_EQ(f.cbdBlock->Caption(), QStringLiteral("Участие в модели эвакуации"));
        EXPECT_EQ(f.cbdBlock->Ctrl()->text(), QStringLiteral("Блокирован для эвакуации"));
        EXPECT_FALSE(f.cedHeight->CanEdit());
        EXPECT_FALSE(f.cbdType->CanEdit());
        EXPECT_TRUE(f.sedOpen->CanEdit());
        DlgTick(f.sedOpen);
        DlgRetype(f.sedOpen->Ctrl(), QStringLiteral("30"));
        // Two boxes are involved: the tick on the row says that the value is to be written, and
        // the click on the control sets the value itself.
        DlgTick(f.cbdBlock);
        DlgClick(f.cbdBlock->Ctrl());
        DlgPress(f.OkButton());
    });
    ASSERT_TRUE(Accepted());
    for (TSyncableObject *o : list) {
        EXPECT_EQ(static_cast<TGraphicDoor *>(o)->opened_percent, 30);
        EXPECT_TRUE(static_cast<TGraphicDoor *>(o)->IsBlocked());
    }
}

// ---- Window --------------------------------------------------------------------------------------------

TEST_F(TOpeningDialogsTest, TheWindowFormWritesEveryFieldAndLocksInAScenario)
{
    // Bottom and Tv are the fields the window form has beyond those of an ordinary door; they are
    // set here because AddOpening leaves them alone.
    TGraphicDoor *window = AddOpening(ptWindow, 1.5);
    window->Bottom = 0.8;
    window->Tv = 573;
    Edit<Tf_WindowParams>(window, nullptr, [&](Tf_WindowParams &f) {
        EXPECT_EQ(Host().windowTitle(), QStringLiteral("Свойства оконного проема"));
        EXPECT_EQ(f.EditBottom->text(), QStringLiteral("0,8"));
        EXPECT_EQ(f.EditTv->text(), QStringLiteral("573"));
        DlgRetype(f.EditHeight, QStringLiteral("1.4"));
        DlgRetype(f.EditBottom, QStringLiteral("0,9"));
        DlgRetype(f.Edit_Opened, QStringLiteral("50"));
        DlgRetype(f.EditTv, QStringLiteral("600"));
        DlgPress(f.OkButton());
    });
    ASSERT_TRUE(Accepted());
    EXPECT_EQ(window->Height, 1.4);
    EXPECT_EQ(window->Bottom, 0.9);
    EXPECT_EQ(window->opened_percent, 50);
    EXPECT_EQ(window->Tv, 600);

    // Only the type of the model changes between the two edits, so the locks seen below come from
    // the scenario and not from individual-flow options.
    model->ModelType = mtScenario;
    Edit<Tf_WindowParams>(window, nullptr, [&](Tf_WindowParams &f) {
        // The casts bring the four fields to one pointer type, which a braced list in a range loop
        // needs.
        for (QLineEdit *e : {static_cast<QLineEdit *>(f.EditHeight), static_cast<QLineEdit *>(f.EditWidth),
                             static_cast<QLineEdit *>(f.EditBottom), static_cast<QLineEdit *>(f.EditTv)})
            EXPECT_TRUE(e->isReadOnly());
        EXPECT_FALSE(f.Edit_Opened->isReadOnly());
        DlgPress(f.CancelButton());
    });
}

// The lower edges differ, 0.5 and 0.7, so their row starts blank; the opening temperature is 500
// for both and is shown. Only the lower edge is ticked, so both windows get 1 there and keep their
// 500.
TEST_F(TOpeningDialogsTest, SeveralWindowsGetTheTickedRowsOnly)
{
    TSyncableObjectList list;
    for (double bottom : {0.5, 0.7}) {
        TGraphicDoor *w = AddOpening(ptWindow);
        w->Bottom = bottom;
        w->Tv = 500;
        list << w;
    }
    Edit<Tf_WindowParams>(static_cast<TGraphicDoor *>(list[0]), &list, [&](Tf_WindowParams &f) {
        EXPECT_EQ(Host().windowTitle(), QStringLiteral("Свойства окон"));
        QStringList captions;
        for (TDlgPropPanel *row : f.Rows())
            captions << row->Caption();
        EXPECT_EQ(captions, (QStringList{"Высота, м:", "Ширина, м:", "Нижняя граница, м:",
                                         "Температура вскрытия, К:", "Открыт, %:"}));
        EXPECT_EQ(f.cedBottom->Ctrl()->text(), QString());
        EXPECT_EQ(f.cedTV->Ctrl()->text(), QStringLiteral("500"));
        DlgTick(f.cedBottom);
        DlgType(f.cedBottom->Ctrl(), QStringLiteral("1"));
        DlgPress(f.OkButton());
    });
    ASSERT_TRUE(Accepted());
    for (TSyncableObject *o : list) {
        EXPECT_EQ(static_cast<TGraphicDoor *>(o)->Bottom, 1);
        EXPECT_EQ(static_cast<TGraphicDoor *>(o)->Tv, 500);
    }
}

// ---- Calculation point -----------------------------------------------------------------------------------

// The checks run in their order: each case mends the fault of the one before and meets the next.
TEST_F(TOpeningDialogsTest, TheCalculationPointChecksComeInTheirOrder)
{
    TGraphicRoom *room = AddRoom();
    AddPoint(room, QStringLiteral("Точка А"));
    TCalcPoint *point = AddPoint(room, QStringLiteral("Т2"), 1.7, 0);
    // What is typed in one attempt and the message it must meet. All attempts edit the same point:
    // each refused one is cancelled, so the next again starts from Т2 with height 1.7 and distance
    // 0.
    struct TCase {
        const char *Name;
        QString Hr;
        bool Ochag;
        QString Dist;
        QString Message; // empty: accepted
    };
    // A name of blanks counts as none, and точка а clashes with Точка А because names are compared
    // without regard to case. A blank height and a 0 give the same message. The distance is
    // checked last and only when the fire-room box is ticked, so the same point passes once 0
    // becomes 2,5.
    const TCase cases[] = {
        {"   ", "1,7", false, "", QStringLiteral("Укажите наименование расчетной точки!")},
        {"точка а", "1,7", false, "",
         QStringLiteral("Расчетная точка с названием \"точка а\" уже существует!")},
        {"Т3", "", false, "", QStringLiteral("Высота рабочей зоны должна быть больше нуля!")},
        {"Т3", "0", false, "", QStringLiteral("Высота рабочей зоны должна быть больше нуля!")},
        {"Т3", "1,5", true, "0",
         QStringLiteral(
             "Расстояние от центра горючей нагрузки до облучаемого объекта должно быть больше нуля, если "
             "точка находится в очаге, и для нее необходим расчет теплового потока")},
        {"Т3", "1,5", true, "2,5", QString()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        messages.clear();
        Edit<Tf_CalcPointParams>(point, nullptr, [&](Tf_CalcPointParams &f) {
            EXPECT_EQ(Host().windowTitle(), QStringLiteral("Свойства расчетной точки"));
            f.edName->setText(QString::fromUtf8(c.Name));
            DlgRetype(f.edHr, c.Hr);
            if (c.Hr.isEmpty())
                f.edHr->clear();
            // A click toggles the box, so it is made only when the box is not yet in the wanted
            // state.
            if (c.Ochag != f.chkIsOchag->isChecked())
                DlgClick(f.chkIsOchag);
            EXPECT_EQ(f.ceDist2Evak->isEnabled(), c.Ochag);
            if (c.Ochag)
                DlgRetype(f.ceDist2Evak, c.Dist);
            DlgPress(f.OkButton());
            EXPECT_EQ(Host().isVisible(), !c.Message.isEmpty());
            if (Host().isVisible())
                DlgPress(f.CancelButton());
        });
        EXPECT_EQ(messages, c.Message.isEmpty() ? QStringList() : QStringList{c.Message});
        EXPECT_EQ(Accepted(), c.Message.isEmpty());
        // A refusal must write nothing, not even the fields that were valid: in the fifth attempt
        // the name Т3 and the height 1,5 were fine, yet the point keeps its old ones.
        if (!c.Message.isEmpty()) {
            EXPECT_EQ(point->Name(), QStringLiteral("Т2"));
            EXPECT_EQ(point->Hr(), 1.7);
            EXPECT_EQ(point->Dist2Evak(), 0);
        }
    }
    EXPECT_EQ(point->Name(), QStringLiteral("Т3"));
    EXPECT_EQ(point->Hr(), 1.5);
    EXPECT_EQ(point->Dist2Evak(), 2.5);
    EXPECT_TRUE(point->IsOtherOchag());
}

// The point starts with a distance of 3, so the form opens with the box ticked. The test clears
// the tick but not the 3 in the field; OK must still store 0, since a distance left behind would
// put the point back in the fire room.
TEST_F(TOpeningDialogsTest, APointOutsideTheFireRoomGetsNoDistance)
{
    TGraphicRoom *room = AddRoom();
    TCalcPoint *point = AddPoint(room, QString(), 1.7, 3);
    Edit<Tf_CalcPointParams>(point, nullptr, [&](Tf_CalcPointParams &f) {
        EXPECT_EQ(f.edName->text(), point->DefaultName()); // a blank name shows the default one
        EXPECT_TRUE(f.chkIsOchag->isChecked());
        EXPECT_EQ(f.ceDist2Evak->text(), QStringLiteral("3"));
        DlgClick(f.chkIsOchag);
        EXPECT_FALSE(f.ceDist2Evak->isEnabled());
        DlgPress(f.OkButton());
    });
    ASSERT_TRUE(Accepted());
    EXPECT_EQ(point->Dist2Evak(), 0);
}

TEST_F(TOpeningDialogsTest, SeveralCalculationPointsRefuseAZeroHeight)
{
    TGraphicRoom *room = AddRoom();
    TSyncableObjectList list;
    list << AddPoint(room, QStringLiteral("1"), 1.7) << AddPoint(room, QStringLiteral("2"), 1.2);
    struct TCase {
        QString Hr;
        bool Closes;
    };
    // The last attempt differs from the refused ones only in its height, so nothing else can be
    // the reason for the refusals.
    for (const TCase &c :
         {TCase{QStringLiteral("0"), false}, TCase{QString(), false}, TCase{QStringLiteral("1,8"), true}}) {
        SCOPED_TRACE(c.Hr.toStdString());
        messages.clear();
        Edit<Tf_CalcPointParams>(static_cast<TCalcPoint *>(list[0]), &list, [&](Tf_CalcPointParams &f) {
            EXPECT_EQ(Host().windowTitle(), QStringLiteral("Свойства расчетных точек"));
            EXPECT_EQ(f.cedHr->Ctrl()->Max(), 99);
            // A shared distance of 0 is shown as words and not as a number.
            EXPECT_EQ(f.cedDist2Evak->Ctrl()->text(), QStringLiteral("Не в помещении с очагом пожара"));
            DlgTick(f.cedHr);
            DlgTick(f.cedDist2Evak);
            DlgRetype(f.cedDist2Evak->Ctrl(), QStringLiteral("4"));
            DlgRetype(f.cedHr->Ctrl(), c.Hr);
            if (c.Hr.isEmpty())
                f.cedHr->Ctrl()->clear();
            DlgPress(f.OkButton());
            if (Host().isVisible())
                DlgPress(f.CancelButton());
        });
        EXPECT_EQ(Accepted(), c.Closes);
        EXPECT_EQ(messages,
                  c.Closes ? QStringList()
                           : QStringList{QStringLiteral("Высота рабочей зоны должна быть больше нуля!")});
        // A refused OK leaves each point its own height, 1.7 and 1.2, and the distance at 0
        // although 4 was valid and its row ticked. The accepted one gives both points 1.8 and 4.
        const double hr0 = c.Closes ? 1.8 : 1.7, hr1 = c.Closes ? 1.8 : 1.2, dist = c.Closes ? 4 : 0;
        EXPECT_EQ(static_cast<TCalcPoint *>(list[0])->Hr(), hr0);
        EXPECT_EQ(static_cast<TCalcPoint *>(list[1])->Hr(), hr1);
        EXPECT_EQ(static_cast<TCalcPoint *>(list[1])->Dist2Evak(), dist);
    }
}

// ---- Through the plan: before-change question and undo ---------------------------------------------------

class TOpeningUndoTest : public TOpeningDialogsTest {
protected:
    // Connects the model to the undo list and to the before-change question, so that EditObject
    // and EditObjects run their whole path: open the dialog through the edit hook, ask, change the
    // door and record the step.
    void SetUp() override
    {
        TOpeningDialogsTest::SetUp();
        undo.OnGetModelFloor = [](int &AModel, int &AFloor) { AModel = AFloor = 0; };
        model->Ovindra()->OnGetUnDoObject = [this](IUnDo *&AUnDo) { AUnDo = &undo; };
        model->SetOnModelBeforeChange(&before);
        // The edit hook as the program installs it, reduced to the door dialog.
        model->OnModelObjectEdit = [this](TFireModel *ASender, TTDItemType AType, TClonableObject *AObject,
                                          TSyncableObjectList *AList, int, bool &AChanged) {
            EXPECT_EQ(AType, it_XQDoor);
            AChanged = TObjectPropsForm<TGraphicDoor>::OpenModal<Tf_DoorParams>(
                ASender, dynamic_cast<TGraphicDoor *>(AObject), AList);
        };
    }
    void TearDown() override
    {
        // The model was given the address of before, a member that is destroyed ahead of the base
        // class's model, so it is withdrawn first.
        model->SetOnModelBeforeChange(nullptr);
        TOpeningDialogsTest::TearDown();
    }
    // Sets the heights of ADoors to AText in the dialog the plan opens.
    bool EditHeights(const QList<TSyncableObject *> &ADoors, const QString &AText, bool AOk = true)
    {
        // Works in place of the modal loop: the host is shown, the form filled in and a button
        // pressed, and the result that button set is returned as exec would return it. The form
        // has different fields for one door and for several, and with several the row must be
        // ticked or its value is not written.
        prompts.Run = RunProps([&](QDialog &AHost, TPropsFormBase &AForm) {
            AHost.show();
            auto &f = dynamic_cast<Tf_DoorParams &>(AForm);
            if (f.IsEditList()) {
                DlgTick(f.cedHeight);
                DlgRetype(f.cedHeight->Ctrl(), AText);
            } else {
                DlgRetype(f.EditHeight, AText);
            }
            DlgPress(AOk ? f.OkButton() : f.CancelButton());
            return AHost.result();
        });
        // ADoors must not be empty, since its first door is the object handed to the plan. One
        // door goes through EditObject and several through EditObjects, the two entry points the
        // plan has for an edit.
        const bool r = ADoors.size() == 1 ? model->Ovindra()->EditObject(ADoors[0])
                                          : model->Ovindra()->EditObjects(ADoors[0], ADoors);
        // The closure refers to this call's arguments, so it must not stay set after they are
        // gone.
        prompts.Run = nullptr;
        return r;
    }

    TUndoList undo{100};
    TOpeningBeforeChange before;
};

// Checks the height after each move, 2 to 2.4, back to 2 and again to 2.4, so undo and redo must
// change the door itself and not only the counters of the list.
TEST_F(TOpeningUndoTest, ADoorEditIsOneStepThatUndoesAndRedoes)
{
    TGraphicDoor *door = AddOpening(ptDoor, 2);
    ASSERT_TRUE(EditHeights({door}, QStringLiteral("2,4")));
    EXPECT_EQ(before.Asked, QList<TTDItemType>{it_XQDoor});
    EXPECT_EQ(door->Height, 2.4);
    ASSERT_EQ(undo.Count(), 1);
    ASSERT_TRUE(undo.DoUndo());
    EXPECT_EQ(door->Height, 2);
    ASSERT_TRUE(undo.DoRedo());
    EXPECT_EQ(door->Height, 2.4);
}

// Two ways to end with nothing done. Cancel never reaches the question; an accepted dialog does
// reach it, once, and the refusal must then leave the height at 2 and the undo list empty.
TEST_F(TOpeningUndoTest, CancelOrARefusedQuestionLeavesNoStepAndNoChange)
{
    TGraphicDoor *door = AddOpening(ptDoor, 2);
    EXPECT_FALSE(EditHeights({door}, QStringLiteral("3"), false));
    EXPECT_TRUE(before.Asked.isEmpty()); // nothing to ask about
    before.Allow = false;
    EXPECT_FALSE(EditHeights({door}, QStringLiteral("3")));
    EXPECT_EQ(before.Asked, QList<TTDItemType>{it_XQDoor});
    EXPECT_EQ(door->Height, 2);
    EXPECT_EQ(undo.Count(), 0);
    EXPECT_FALSE(undo.CanUndo());
}

// The heights repeat 2, 3, 4 in turn, and 2.7 is none of them, so every door really changes. The
// question is asked once for the whole edit, not once a door, and the single undo must give each
// door its own height back, not one common value.
TEST_F(TOpeningUndoTest, AThousandDoorsEditedAtOnceAreOneStep)
{
    QList<TSyncableObject *> doors;
    for (int i = 0; i < 1000; ++i)
        doors << AddOpening(ptDoor, 2 + i % 3);
    ASSERT_TRUE(EditHeights(doors, QStringLiteral("2,7")));
    EXPECT_EQ(before.Asked, QList<TTDItemType>{it_XQDoor});
    ASSERT_EQ(undo.Count(), 1);
    // ASSERT and not EXPECT, so that a failure stops at the first wrong door instead of printing
    // up to a thousand lines.
    for (TSyncableObject *d : doors)
        ASSERT_EQ(static_cast<TGraphicDoor *>(d)->Height, 2.7);
    ASSERT_TRUE(undo.DoUndo());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(static_cast<TGraphicDoor *>(doors[i])->Height, 2 + i % 3);
}

// ---- Pictures
// -----------------------------------------------------------------------------------------------

// Writes a picture of each dialog next to the file QV_SHELL_SCREENSHOT names (for a look by eye).
TEST_F(TOpeningDialogsTest, PicturesOfTheDialogsOnRequest)
{
    const QString file = qEnvironmentVariable("QV_SHELL_SCREENSHOT");
    if (file.isEmpty())
        GTEST_SKIP() << "QV_SHELL_SCREENSHOT not set";
    // Only the folder of the named file is used; the pictures get names of their own.
    const QDir dir = QFileInfo(file).absoluteDir();
    // An individual-flow scenario, so that the blocked box and the locked fields are in the
    // pictures.
    UseIsm(mtScenario);
    auto shoot = [&](const QString &AName) {
        // Lets pending layout and paint events through first, so that the picture shows the
        // finished dialog.
        QApplication::processEvents();
        EXPECT_TRUE(Host().grab().save(dir.filePath(AName + QStringLiteral(".png"))));
    };
    TGraphicDoor *door = AddOpening(ptDoor);
    TGraphicDoor *window = AddOpening(ptWindow);
    TGraphicRoom *room = AddRoom();
    TCalcPoint *point = AddPoint(room, QStringLiteral("1"), 1.7, 2);
    // The second object of each list differs from the first, in type, height or distance, so the
    // pictures also show rows without a common value.
    TSyncableObjectList doors{door, AddOpening(ptOpening)};
    TSyncableObjectList windows{window, AddOpening(ptWindow, 1.2)};
    TSyncableObjectList points{point, AddPoint(room, QStringLiteral("2"))};
    Edit<Tf_DoorParams>(door, nullptr, [&](Tf_DoorParams &f) {
        shoot(QStringLiteral("props_door"));
        DlgPress(f.CancelButton());
    });
    Edit<Tf_DoorParams>(door, &doors, [&](Tf_DoorParams &f) {
        shoot(QStringLiteral("props_doors"));
        DlgPress(f.CancelButton());
    });
    Edit<Tf_WindowParams>(window, nullptr, [&](Tf_WindowParams &f) {
        shoot(QStringLiteral("props_window"));
        DlgPress(f.CancelButton());
    });
    Edit<Tf_WindowParams>(window, &windows, [&](Tf_WindowParams &f) {
        shoot(QStringLiteral("props_windows"));
        DlgPress(f.CancelButton());
    });
    Edit<Tf_CalcPointParams>(point, nullptr, [&](Tf_CalcPointParams &f) {
        shoot(QStringLiteral("props_calcpoint"));
        DlgPress(f.CancelButton());
    });
    Edit<Tf_CalcPointParams>(point, &points, [&](Tf_CalcPointParams &f) {
        shoot(QStringLiteral("props_calcpoints"));
        DlgPress(f.CancelButton());
    });
}

} // namespace

// ---- In the running program
// --------------------------------------------------------------------------------

namespace {

class TOpeningInMainWindow : public TShellTest {
protected:
    void TearDown() override { TShellTest::TearDown(); }
    // Sends the event straight to AWidget and returns when it has been handled. AButtons are the
    // buttons held after the event, as Qt counts them: the left one for a press, none for its
    // release.
    void Mouse(QWidget *AWidget, QEvent::Type AType, const QPoint &APos, Qt::MouseButtons AButtons)
    {
        QMouseEvent e(AType, QPointF(APos), AWidget->mapToGlobal(QPointF(APos)), Qt::LeftButton, AButtons,
                      Qt::NoModifier);
        QApplication::sendEvent(AWidget, &e);
    }
};

TEST_F(TOpeningInMainWindow, ADoubleClickOnADoorOpensTheDoorDialog)
{
    Start();
    Window().resize(1200, 900);
    Window().show();
    QApplication::setActiveWindow(&Window());
    // Triggering a disabled action does nothing, so the states are refreshed before the command is
    // used, and again after the view has changed.
    Actions().UpdateActions();
    auto *viewer = Window().findChild<TModelViewer *>(QStringLiteral("ModelViewer"));
    ASSERT_NE(viewer, nullptr);
    TFireModel &model = *Window().FireModelScenario()->ActiveModel();
    Act("act_ViewOvindra")->trigger();
    Actions().UpdateActions();
    // The view must have its final size before its middle is taken, or the door below would be
    // placed beside the point that is clicked.
    QApplication::processEvents();
    // A door around the plan point that the middle of the view shows.
    const QPoint at = viewer->viewport()->rect().center();
    int bx = 0, by = 0;
    // Turns the point of the view into plan coordinates, in which the bounds of a door are given.
    // For bx of 300 the door reaches from 280 to 320, so the click lands well inside it even with
    // some rounding.
    viewer->ControlToBitmap(at.x(), at.y(), bx, by);
    auto newDoor = std::make_unique<TGraphicDoor>(ptDoor);
    newDoor->SetFloor(0);
    newDoor->Bounds = QPolygon(QRect(bx - 20, by - 20, 40, 40));
    TGraphicDoor *door = model.Ovindra()->Doors.Add(std::move(newDoor));

    QString opened;
    prompts.Run = RunProps([&](QDialog &AHost, TPropsFormBase &AForm) {
        auto *f = dynamic_cast<Tf_DoorParams *>(&AForm);
        // Three outcomes can be told apart: the title when the door form holds this very door,
        // another word when some other form or object came up, and an empty text when no dialog
        // opened.
        opened = f != nullptr && f->EditObject() == door ? AHost.windowTitle() : QStringLiteral("другой");
        return int(QDialog::Rejected);
    });
    QWidget *vp = viewer->viewport();
    // The order in which Qt reports a real double click: the second press comes as a double-click
    // event, after a full press and release. The dialog opens during one of these calls, so its
    // title is known when they return.
    Mouse(vp, QEvent::MouseMove, at, Qt::NoButton);
    Mouse(vp, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(vp, QEvent::MouseButtonRelease, at, Qt::NoButton);
    Mouse(vp, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    Mouse(vp, QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_EQ(opened, QStringLiteral("Свойства дверного проема"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

} // namespace
