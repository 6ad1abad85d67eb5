// The dialogs of stairs, ramps, landings, safe areas, size marks and counting lines, opened as
// the plan opens them: through the registered editor, inside the plan's undo step.
#include "test_FlowObjectDialogsFixture.h"

#include "base/FloatUtils.h"
#include "plan/u_XqIsmClasses.h"
#include "shell/ui/props/u_EntryParams.h"
#include "shell/ui/props/u_InspectorParams.h"
#include "shell/ui/props/u_SafeParams.h"
#include "shell/ui/props/u_SizeParams.h"
#include "shell/ui/props/u_StairWayParams.h"

#include <QCheckBox>

namespace {

// Edits plan objects through EditObject and checks what their dialogs show, lock and write back.
// NextDialog prepares the callback for the coming dialog and must precede the EditObject call that
// opens it; a last argument of false cancels the dialog. EditObject returns true after an accepted
// edit and false after a cancelled or refused one. The Add helpers place objects in the base
// model's lists and give them IDs, by which Counterpart finds the matching object in a scenario.
// The fixture's undo count, asked types and messages show the side effects.
class TFlowObjectDialogs : public TFlowDialogsTest {
protected:
    // A base-model object gets its ID as the plan's add notice gives it; scenarios find it by that ID.
    template <typename T> T *Add(T *AObject)
    {
        model->ScenarioMapping()->Add(AObject, 0);
        EXPECT_TRUE(AObject->HasID());
        return AObject;
    }
    TStairWay *AddStair(double ALength, double AHeight)
    {
        // The plan's list takes ownership of the object and returns a plain pointer, which the
        // tests use but must not delete.
        auto s = std::make_unique<TStairWay>(0);
        s->SetPLength(ALength);
        s->SetHeight(AHeight);
        s->SetWidth(1.2);
        return Add(plan->StairList().Add(std::move(s)));
    }
    // Ramps live in the stair list and open the stair dialog, so tests of that list and dialog
    // have to cover both kinds.
    TRamp *AddRamp()
    {
        auto r = std::make_unique<TRamp>(0);
        r->SetPLength(6);
        r->SetHeight(0.5);
        return Add(plan->StairList().Add(std::move(r)));
    }
    TEntryWay *AddEntry()
    {
        auto e = std::make_unique<TEntryWay>(0);
        e->SetWidth(1.5);
        e->SetLength(2);
        return Add(plan->EntryList().Add(std::move(e)));
    }
    TSafeArea *AddSafe() { return Add(plan->SafeAreaList().Add(std::make_unique<TSafeArea>(0))); }
    TXqSize *AddSize()
    {
        auto s = std::make_unique<TXqSize>(0);
        s->SetValue(4.25);
        return Add(plan->SizeList().Add(std::move(s)));
    }
    TXqInspector *AddInspector() { return Add(plan->InspectorList().Add(std::make_unique<TXqInspector>(0))); }
};

} // namespace

// The slope is the arctangent of height over length in degrees: 1.5 over 3 gives 26.565 and 4 over
// 4 gives 45. A zero length gives 0 instead of a division by zero, as in the case of length 0 and
// height 2.
TEST_F(TFlowObjectDialogs, SlopeIsTheAngleOfHeightOverProjection)
{
    struct TCase {
        double Length, Height, Slope;
    } cases[] = {{3, 1.5, 26.565}, {0, 2, 0}, {4, 4, 45}, {2, 0, 0}};
    for (const TCase &c : cases) {
        TStairWay *stair = AddStair(c.Length, c.Height);
        NextDialog<TfrmStairWayParams>(
            [&](TfrmStairWayParams &f) {
                EXPECT_NEAR(f.ceSlope->Value(), c.Slope, 0.001) << c.Length << " / " << c.Height;
                // The slope is derived from the two other fields, so the user cannot type into it.
                EXPECT_FALSE(Editable(f.ceSlope));
            },
            false);
        EXPECT_FALSE(plan->EditObject(stair));
    }
    // Either edit recomputes the slope at once.
    TStairWay *stair = AddStair(3, 1.5);
    NextDialog<TfrmStairWayParams>(
        [](TfrmStairWayParams &f) {
            f.ceHeight->setText(QStringLiteral("3"));
            // The new height 3 meets the unchanged length 3, hence 45 degrees; setting the length
            // to 0 then leads to the zero-length case.
            EXPECT_NEAR(f.ceSlope->Value(), 45, 0.001);
            f.ceLength->setText(QStringLiteral("0"));
            EXPECT_EQ(f.ceSlope->Value(), 0);
        },
        false);
    EXPECT_FALSE(plan->EditObject(stair));
}

TEST_F(TFlowObjectDialogs, StairEditIsOneUndoStepAndCancelRecordsNothing)
{
    TStairWay *stair = AddStair(3, 1.5);
    // Counted after the stair was added, so the comparisons below measure the edits alone.
    const int steps = Steps();

    NextDialog<TfrmStairWayParams>(
        [](TfrmStairWayParams &f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Лестница"));
            EXPECT_TRUE(f.RampPanel->isHidden());
            f.ceWidth->setText(QStringLiteral("9"));
        },
        false);
    EXPECT_FALSE(plan->EditObject(stair));
    EXPECT_EQ(stair->Width(), 1.2);
    EXPECT_EQ(Steps(), steps);
    // A cancelled dialog does not get as far as asking whether the stair may change.
    EXPECT_TRUE(Asked.isEmpty());

    NextDialog<TfrmStairWayParams>([](TfrmStairWayParams &f) {
        // The edit takes a decimal comma: "1,8" is stored as 1.8.
        f.ceWidth->setText(QStringLiteral("1,8"));
        f.ceHeight->setText(QStringLiteral("2"));
        f.seLevel->setValue(3);
        f.chkIsTop->setChecked(true);
    });
    EXPECT_TRUE(plan->EditObject(stair));
    EXPECT_EQ(stair->Width(), 1.8);
    EXPECT_EQ(stair->Height(), 2);
    EXPECT_EQ(stair->Level(), 3);
    EXPECT_TRUE(stair->IsTop());
    // Four fields were changed, yet the permission is asked once, for the stair type, and the
    // whole edit makes one undo step.
    EXPECT_EQ(Asked, QList<TTDItemType>{it_ISMStair});
    EXPECT_EQ(Steps(), steps + 1);

    // A single undo brings back the width, height and top mark together, and the stair pointer
    // stays valid because the object itself is restored.
    project->UndoRedo()->DoUndo();
    EXPECT_EQ(stair->Width(), 1.2);
    EXPECT_EQ(stair->Height(), 1.5);
    EXPECT_FALSE(stair->IsTop());

    // A refused change leaves the stair as it was.
    AllowChange = false;
    // The dialog is accepted here, so the false result comes from the refusal and not from a
    // cancel.
    NextDialog<TfrmStairWayParams>([](TfrmStairWayParams &f) { f.ceWidth->setText(QStringLiteral("5")); });
    EXPECT_FALSE(plan->EditObject(stair));
    EXPECT_EQ(stair->Width(), 1.2);
}

TEST_F(TFlowObjectDialogs, InAScenarioOnlyTheRampsStairUseMayChange)
{
    // All six objects are added before the scenario is created, because their counterparts are
    // looked up in it later.
    TStairWay *stair = AddStair(3, 1.5);
    TRamp *ramp = AddRamp();
    TEntryWay *entry = AddEntry();
    TSafeArea *safe = AddSafe();
    TXqSize *size = AddSize();
    TXqInspector *inspector = AddInspector();

    // What each dialog lets the user change: field -> editable.
    using TFields = QMap<QString, bool>;
    // Opens and cancels the dialog of each of the six objects in the given model and returns which
    // fields were editable, by kind and field name. The same walk serves the base model and the
    // scenario, so a difference in the result comes from the model.
    const auto fieldsOf = [&](TFireModel *AModel) {
        QMap<QString, TFields> seen;
        const auto look = [&](const QString &AKind, QWidget &AForm, const QStringList &ANames) {
            for (const QString &name : ANames) {
                // Fields are found by object name. A wrong name fails the expectation and is left
                // out of the map instead of being dereferenced.
                auto *w = AForm.findChild<QWidget *>(name);
                EXPECT_NE(w, nullptr) << name.toStdString();
                if (w)
                    seen[AKind][name] = Editable(w);
            }
        };
        TGraphicXQ *p = AModel->Ovindra();
        NextDialog<TfrmStairWayParams>(
            [&](TfrmStairWayParams &f) {
                EXPECT_TRUE(f.RampPanel->isHidden());
                look("stair", f, {"seLevel", "ceWidth", "ceLength", "ceHeight", "chkIsTop"});
            },
            false);
        // EditObject is called on this model's plan, so the base object is first turned into its
        // counterpart there.
        p->EditObject(Counterpart(p->StairList(), stair));
        NextDialog<TfrmStairWayParams>(
            [&](TfrmStairWayParams &f) {
                // The panel with the stair-use box is shown for a ramp only; the plain stair above
                // hides it.
                EXPECT_FALSE(f.RampPanel->isHidden());
                look("ramp", f, {"seLevel", "ceWidth", "ceLength", "ceHeight", "chkIsTop", "cbCanAsStair"});
            },
            false);
        p->EditObject(Counterpart(p->StairList(), ramp));
        NextDialog<TfrmEntryParams>(
            [&](TfrmEntryParams &f) {
                look("entry", f, {"seLevel", "ceWidth", "ceLength"});
            },
            false);
        p->EditObject(Counterpart(p->EntryList(), entry));
        NextDialog<TfrmSafeParams>([&](TfrmSafeParams &f) { look("safe", f, {"edName"}); }, false);
        p->EditObject(Counterpart(p->SafeAreaList(), safe));
        NextDialog<TfrmSizeParams>([&](TfrmSizeParams &f) { look("size", f, {"edName", "ceValue"}); }, false);
        p->EditObject(Counterpart(p->SizeList(), size));
        NextDialog<TFrmInspectorParams>([&](TFrmInspectorParams &f) { look("inspector", f, {"edName"}); },
                                        false);
        p->EditObject(Counterpart(p->InspectorList(), inspector));
        // One dialog for each object; the count is then reset so that the second walk starts from
        // zero.
        EXPECT_EQ(Opened, 6);
        Opened = 0;
        return seen;
    };

    const QMap<QString, TFields> inBase = fieldsOf(model);
    for (const TFields &fields : inBase)
        for (auto it = fields.begin(); it != fields.end(); ++it)
            EXPECT_TRUE(it.value()) << it.key().toStdString() << " locked in the base model";

    TFireModel *scenario = AddScenario();
    ASSERT_NE(Counterpart(scenario->Ovindra()->StairList(), ramp), nullptr);
    // The counterpart must be a separate object, or the later check that the base ramp keeps its
    // value would mean nothing.
    ASSERT_NE(Counterpart(scenario->Ovindra()->StairList(), ramp), ramp);
    const QMap<QString, TFields> inScenario = fieldsOf(scenario);
    // An empty or partial map would let the loops below pass without checking every kind.
    ASSERT_EQ(inScenario.size(), 6);
    for (auto kind = inScenario.begin(); kind != inScenario.end(); ++kind)
        for (auto it = kind->begin(); it != kind->end(); ++it)
            EXPECT_EQ(it.value(), kind.key() == "ramp" && it.key() == "cbCanAsStair")
                << kind.key().toStdString() << "." << it.key().toStdString();

    // The one editable box of a scenario is written there, and only there.
    TRamp *scenarioRamp = Counterpart(scenario->Ovindra()->StairList(), ramp);
    NextDialog<TfrmStairWayParams>([](TfrmStairWayParams &f) { f.cbCanAsStair->setChecked(true); });
    EXPECT_TRUE(scenario->Ovindra()->EditObject(scenarioRamp));
    EXPECT_TRUE(scenarioRamp->CanAsStair());
    EXPECT_FALSE(ramp->CanAsStair());
    // Accepting the dialog leaves the locked height at the 0.5 set by AddRamp.
    EXPECT_EQ(scenarioRamp->Height(), 0.5);
}

TEST_F(TFlowObjectDialogs, LandingSafeAreaAndSizeMarkWriteTheirFields)
{
    TEntryWay *entry = AddEntry();
    NextDialog<TfrmEntryParams>([](TfrmEntryParams &f) {
        // Checked before typing, to show that the dialog was filled from the object.
        EXPECT_EQ(f.ceWidth->Value(), 1.5);
        f.ceWidth->setText(QStringLiteral("2,25"));
        f.ceLength->setText(QStringLiteral("3"));
        f.seLevel->setValue(2);
    });
    EXPECT_TRUE(plan->EditObject(entry));
    EXPECT_EQ(entry->Width(), 2.25);
    EXPECT_EQ(entry->Length(), 3);
    EXPECT_EQ(entry->Level(), 2);

    TSafeArea *safe = AddSafe();
    NextDialog<TfrmSafeParams>([](TfrmSafeParams &f) {
        EXPECT_TRUE(f.edName->text().isEmpty()); // a default name shows as an empty edit
        f.edName->setText(QStringLiteral("Улица"));
    });
    EXPECT_TRUE(plan->EditObject(safe));
    EXPECT_EQ(safe->GetName(), QStringLiteral("Улица"));
    // The empty edit works both ways: clearing it returns the area to its default name instead of
    // storing an empty one.
    NextDialog<TfrmSafeParams>([](TfrmSafeParams &f) { f.edName->clear(); });
    EXPECT_TRUE(plan->EditObject(safe));
    EXPECT_TRUE(safe->IsDefaultName());

    TXqSize *size = AddSize();
    NextDialog<TfrmSizeParams>([](TfrmSizeParams &f) {
        EXPECT_EQ(f.ceValue->Value(), 4.25);
        f.ceValue->setText(QStringLiteral("5,5"));
        f.edName->setText(QStringLiteral("Коридор"));
    });
    EXPECT_TRUE(plan->EditObject(size));
    EXPECT_EQ(size->Value(), 5.5);
    EXPECT_EQ(size->GetName(), QStringLiteral("Коридор"));
}

TEST_F(TFlowObjectDialogs, CountingLineNamesAreUniqueWithoutRegardToCase)
{
    TXqInspector *first = AddInspector();
    TXqInspector *second = AddInspector();
    NextDialog<TFrmInspectorParams>(
        [](TFrmInspectorParams &f) { f.edName->setText(QStringLiteral("Вход")); });
    ASSERT_TRUE(plan->EditObject(first));
    // Kept to show that the refused rename leaves the old name in place.
    const QString secondName = second->GetName();
    const int steps = Steps();

    // Each letter differs in case from the first line's name, so only a comparison that ignores
    // case finds the clash.
    NextDialog<TFrmInspectorParams>(
        [](TFrmInspectorParams &f) { f.edName->setText(QStringLiteral("вХОД")); });
    EXPECT_FALSE(plan->EditObject(second));
    // The message quotes the name as typed, not the existing one it clashes with.
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Регистратор с именем \"вХОД\" уже существует!")});
    EXPECT_EQ(second->GetName(), secondName);
    EXPECT_EQ(Steps(), steps);

    // Its own name in other letters, and an empty one, are no duplicates.
    Messages.clear();
    NextDialog<TFrmInspectorParams>(
        [](TFrmInspectorParams &f) { f.edName->setText(QStringLiteral("ВХОД")); });
    // The line being edited does not count as its own duplicate, so a change of case alone is
    // accepted and stored.
    EXPECT_TRUE(plan->EditObject(first));
    EXPECT_EQ(first->GetName(), QStringLiteral("ВХОД"));
    NextDialog<TFrmInspectorParams>([](TFrmInspectorParams &f) { f.edName->clear(); });
    EXPECT_TRUE(plan->EditObject(second));
    EXPECT_TRUE(Messages.isEmpty());
    // The lookup ignores case as well: the lower-case text finds the line now named in capitals.
    EXPECT_EQ(plan->InspectorList().FindByName(QStringLiteral("вход")), first);
}

TEST_F(TFlowObjectDialogs, PicturesOnRequest)
{
    // An unset variable and an empty one both skip the test, so ordinary runs write no pictures.
    if (qEnvironmentVariable("QV_SHELL_SCREENSHOT").isEmpty())
        GTEST_SKIP() << "QV_SHELL_SCREENSHOT not set";
    const auto shoot = [this](const QString &AName) {
        // The name is captured by value, because the argument is gone by the time a dialog opens
        // and the function runs.
        Screenshot = [AName](QDialog &AHost) { SaveShot(AHost, AName); };
    };
    // The shot must be set before the dialog it belongs to opens, and again for each dialog, as
    // each picture has its own file name.
    shoot(QStringLiteral("stair.png"));
    NextDialog<TfrmStairWayParams>([](TfrmStairWayParams &) {}, false);
    // A ramp is edited here, so the picture includes the ramp panel, which a plain stair hides.
    plan->EditObject(AddRamp());
    shoot(QStringLiteral("entry.png"));
    NextDialog<TfrmEntryParams>([](TfrmEntryParams &) {}, false);
    plan->EditObject(AddEntry());
    shoot(QStringLiteral("safe.png"));
    NextDialog<TfrmSafeParams>([](TfrmSafeParams &) {}, false);
    plan->EditObject(AddSafe());
    shoot(QStringLiteral("size.png"));
    NextDialog<TfrmSizeParams>([](TfrmSizeParams &) {}, false);
    plan->EditObject(AddSize());
    shoot(QStringLiteral("inspector.png"));
    NextDialog<TFrmInspectorParams>([](TFrmInspectorParams &) {}, false);
    plan->EditObject(AddInspector());
}
