// The property dialog host: a small dialog over doors drives the real rows (offscreen) through
// clicks and keys, then presses the host's own buttons.
#include "test_DlgPropsDriver.h"

#include "common/LocaleScope.h"

#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_UnionModel.h"
#include "shell/ui/props/DlgProps.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

// The host's contract needs no real dialog: four rows of different kinds, or one edit.
class TPropsHostForm : public TObjectPropsForm<TGraphicDoor> {
public:
    // Only the single-object form is built here. A list form leaves its title and rows to Load,
    // which has the objects it needs to fill them. IsEditList() must already answer correctly once
    // the base constructor has run.
    TPropsHostForm(QWidget *AOwner, TFireModel *AModel, TGraphicDoor *AObject, TSyncableObjectList *AList)
        : TObjectPropsForm(AOwner, AModel, AObject, AList)
    {
        if (!IsEditList()) {
            setWindowTitle(QStringLiteral("Одна дверь"));
            edHeight = new TCalcEdit(this);
            edHeight->setGeometry(10, 10, 120, 24);
            resize(240, 60);
        }
    }
    // Set only in single-object mode. The row pointers that follow are set only by Load in list
    // mode, so a drive must use the controls of the mode it opened; the others stay null.
    TCalcEdit *edHeight = nullptr;
    TCalcDlgProp *cedHeight = nullptr;
    TCalcDlgProp *cedTZ = nullptr;
    TEditDlgProp<TSpinEdit> *sedOpen = nullptr;
    TComboDlgProp *cbdType = nullptr;
    TCheckDlgProp *cbdBlock = nullptr;
    // Counts the calls of Save, including those that end with AValid false. Tests use it to tell
    // input refused before Save (0) from a form that Save itself refused (1).
    int Saves = 0;

protected:
    // The base call comes first for one object but last for a list. The scenario test expects the
    // exclusion row at the end of Rows(), so the form's own rows have to be added before the base
    // gets its turn.
    void Load(TGraphicDoor *AObject, TSyncableObjectList *AList, bool AIsScenario) override
    {
        if (!IsEditList()) {
            TObjectPropsForm::Load(AObject, AList, AIsScenario);
            edHeight->SetValue(AObject->Height);
            return;
        }
        setWindowTitle(QStringLiteral("Несколько дверей"));
        cedHeight =
            AddCalcEditProp(QStringLiteral("Height"), QStringLiteral("Высота, м:"), AObject->Height, {});
        // The last argument is the text that stands for zero: with this row ticked, a typed 0
        // turns into it and is still read back as 0. The height row passes none.
        cedTZ = AddCalcEditProp(QStringLiteral("TZ"), QStringLiteral("Момент закрытия, с:"), AObject->tz,
                                QStringLiteral("Всегда открыт"));
        sedOpen = AddSpinEditProp(QStringLiteral("Opened_percent"), QStringLiteral("Открыт, %:"),
                                  AObject->opened_percent);
        cbdType = AddComboBoxProp(QStringLiteral("PROEMTYPE"), QStringLiteral("Тип проема:"));
        cbdType->Ctrl()->addItems({QStringLiteral("Дверь"), QStringLiteral("Проем без двери")});
        // Index -1 is a list without a selection. The fixture's doors are door, door, opening, so
        // they share no type and the row starts at -1.
        cbdType->Ctrl()->setCurrentIndex(SameProp(QStringLiteral("PROEMTYPE")) ? 0 : -1);
        cbdType->SetCanEdit(CanEditProp(QStringLiteral("PROEMTYPE")));
        cbdBlock = AddCheckBoxProp(QStringLiteral("ISBLOCKED"), QStringLiteral("Участие в модели эвакуации"),
                                   QStringLiteral("Блокирован для эвакуации"), AObject->IsBlocked());
        TObjectPropsForm::Load(AObject, AList, AIsScenario);
    }
    // For one object the edit is copied straight into it. For a list each active row is written to
    // AObject first and then spread over AList by property name. AValid tells the host whether the
    // window may close.
    void Save(TGraphicDoor *AObject, TSyncableObjectList *AList, bool &AValid) override
    {
        ++Saves;
        if (!IsEditList()) {
            AObject->Height = edHeight->Value();
        } else {
            // Starts as a refusal, so that OK with no row to apply keeps the window open. One
            // applied row is enough to turn it true.
            AValid = false;
            // The order inside matters: AWrite puts the value into AObject, and AssignProp then
            // takes AObject as the source for the list. Swapped, the list would receive the old
            // value.
            auto apply = [&](TDlgPropPanel *ARow, const char *AKey, auto AWrite) {
                // Active() asks for more than the tick: a ticked check row left indeterminate is
                // expected to change nothing, while a ticked blank closing moment does count and
                // stores 0.
                if (!ARow->Active())
                    return;
                AWrite();
                AList->AssignProp(QLatin1String(AKey), AObject);
                AValid = true;
            };
            apply(cedHeight, "Height", [&] { AObject->Height = cedHeight->Ctrl()->Value(); });
            apply(cedTZ, "TZ", [&] { AObject->tz = cedTZ->Ctrl()->Value(); });
            apply(sedOpen, "Opened_percent",
                  [&] { AObject->opened_percent = quint8(sedOpen->Ctrl()->Value()); });
            // Every index other than 0 gives ptOpening, and that would include -1. The row
            // therefore has to be inactive while nothing is selected.
            apply(cbdType, "PROEMTYPE",
                  [&] { AObject->ProemType = cbdType->Ctrl()->currentIndex() == 0 ? ptDoor : ptOpening; });
            // Only Qt::Checked gives true. An indeterminate box would be written as false, so it
            // must be stopped by Active() before this point.
            apply(cbdBlock, "ISBLOCKED",
                  [&] { AObject->SetIsBlocked(cbdBlock->Ctrl()->checkState() == Qt::Checked); });
        }
        // The base comes last and may still change AValid. When only the exclusion row is active,
        // the rows above leave AValid false, and the window closes on account of this call.
        TObjectPropsForm::Save(AObject, AList, AValid);
    }
};

// Fixture for the host tests. AddDoors fills the model and both pointer lists, and OpenList then
// opens the list form over them with doors[0] as the focused object. Tests for one object skip
// both and pass their own door with a null list.
class TDlgPropsTest : public TPropsDialogTest {
protected:
    // Three doors: equal heights (2) and open percents (50), closing moments 0, 10, 20, types
    // door, door, opening, blocked flags true, true, false.
    void AddDoors()
    {
        // The moments differ on purpose, so that the closing moment row has no shared value to
        // show, while height and open percent do.
        const double tz[] = {0, 10, 20};
        for (int i = 0; i < 3; ++i) {
            auto door = std::make_unique<TGraphicDoor>(i == 2 ? ptOpening : ptDoor);
            door->Height = 2;
            door->tz = tz[i];
            door->opened_percent = 50;
            door->SetIsBlocked(i < 2);
            door->SetID(quint32(100 + i));
            // The model's Doors container takes over ownership. The doors list keeps plain
            // pointers, which are good only until that container is cleared.
            doors << model->Ovindra()->Doors.Add(std::move(door));
        }
        for (TGraphicDoor *d : doors)
            list << d;
    }
    // AddDoors must have run before, since doors[0] is taken as the focused object. The non-null
    // list is what selects the list form.
    void OpenList(const std::function<void(TPropsHostForm &)> &ADrive)
    {
        OpenAndDrive<TPropsHostForm>(
            [&] {
                return TObjectPropsForm<TGraphicDoor>::OpenModal<TPropsHostForm>(model.get(), doors[0],
                                                                                 &list);
            },
            ADrive);
    }

    QList<TGraphicDoor *> doors;
    TSyncableObjectList list;
};

TEST_F(TDlgPropsTest, RowsShowTheSharedValueOrABlankAndStartInactive)
{
    AddDoors();
    OpenList([&](TPropsHostForm &f) {
        EXPECT_EQ(Host().windowTitle(), QStringLiteral("Несколько дверей"));
        EXPECT_EQ(Host().size(), QSize(450, 400 + 41));
        EXPECT_EQ(f.OkButton()->text(), QStringLiteral("ОК"));
        EXPECT_EQ(f.CancelButton()->text(), QStringLiteral("Отмена"));
        EXPECT_NE(f.ScrollBox(), nullptr);
        EXPECT_EQ(f.Rows().size(), 5); // no exclusion row outside scenarios
        EXPECT_EQ(f.cedHeight->Ctrl()->text(), QStringLiteral("2"));
        EXPECT_TRUE(f.cedHeight->IsValue());
        // The moments are 0, 10 and 20, so the edit is blank and IsValue() is false, although the
        // row was created with the focused door's 0.
        EXPECT_EQ(f.cedTZ->Ctrl()->text(), QString());
        EXPECT_FALSE(f.cedTZ->IsValue());
        EXPECT_EQ(f.sedOpen->Ctrl()->Value(), 50);
        EXPECT_EQ(f.cbdType->Ctrl()->currentIndex(), -1);
        // The flags are true, true, false; the mixed state is shown as indeterminate, not as the
        // focused door's true.
        EXPECT_EQ(f.cbdBlock->Ctrl()->checkState(), Qt::PartiallyChecked);
        // A shared value does not tick its row: height shows 2 and is still inactive, so pressing
        // OK at once would apply nothing.
        for (TDlgPropPanel *row : f.Rows()) {
            EXPECT_TRUE(row->CanEdit()) << row->Caption().toStdString();
            EXPECT_FALSE(row->Active()) << row->Caption().toStdString();
        }
        // Inactive number rows are read-only, so nothing can be typed before the row is ticked.
        DlgType(f.cedHeight->Ctrl(), QStringLiteral("7"));
        EXPECT_EQ(f.cedHeight->Ctrl()->text(), QStringLiteral("2"));
        DlgPress(f.CancelButton());
    });
    EXPECT_FALSE(Accepted());
}

// Each case ticks and fills some rows, presses OK and says whether the window closed; the check
// sees the three doors afterwards.
TEST_F(TDlgPropsTest, OnlyTickedRowsWithAValueAreApplied)
{
    // Closes is checked twice for each case: the host must be hidden right after OK, and the
    // dialog must report acceptance.
    struct TCase {
        const char *Name;
        std::function<void(TPropsHostForm &)> Act;
        bool Closes;
        std::function<void(const QList<TGraphicDoor *> &)> Check;
    };
    // Samples fields across the three doors, including both states of the blocked flag, so a row
    // wrongly applied to the whole list shows up. For example, an indeterminate box written as
    // false would clear the flag on d[1].
    const auto unchanged = [](const QList<TGraphicDoor *> &d) {
        EXPECT_EQ(d[0]->Height, 2);
        EXPECT_EQ(d[1]->tz, 10);
        EXPECT_EQ(d[2]->ProemType, ptOpening);
        EXPECT_TRUE(d[1]->IsBlocked());
        EXPECT_FALSE(d[2]->IsBlocked());
    };
    const TCase cases[] = {
        {"no row ticked", [](TPropsHostForm &) {}, false, unchanged},
        {"height with a comma",
         [](TPropsHostForm &f) {
             // The tick has to come before the typing, because an inactive number row is read-only
             // and would ignore the keys.
             DlgTick(f.cedHeight);
             DlgRetype(f.cedHeight->Ctrl(), QStringLiteral("3,5"));
         },
         true,
         [](const QList<TGraphicDoor *> &d) {
             // Save writes 3.5 to the focused door only; the other two can get it only through
             // AssignProp, so all three are checked.
             for (TGraphicDoor *x : d)
                 EXPECT_EQ(x->Height, 3.5);
             EXPECT_EQ(d[1]->tz, 10); // untouched rows stay as they were
             EXPECT_EQ(d[2]->ProemType, ptOpening);
         }},
        {"height with a dot",
         [](TPropsHostForm &f) {
             DlgTick(f.cedHeight);
             DlgRetype(f.cedHeight->Ctrl(), QStringLiteral("1.25"));
         },
         true, [](const QList<TGraphicDoor *> &d) { EXPECT_EQ(d[2]->Height, 1.25); }},
        {"closing moment ticked at zero reads as its text",
         [](TPropsHostForm &f) {
             DlgTick(f.cedTZ);
             DlgType(f.cedTZ->Ctrl(), QStringLiteral("0"));
             // The text for zero appears when the edit loses focus. The event is sent directly,
             // and sendEvent returns after it has been handled, so the text can be checked on the
             // next line.
             QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
             QApplication::sendEvent(f.cedTZ->Ctrl(), &out);
             EXPECT_EQ(f.cedTZ->Ctrl()->text(), QStringLiteral("Всегда открыт"));
         },
         true,
         [](const QList<TGraphicDoor *> &d) {
             // The edit now holds words instead of a digit, and they must still be read as 0. Two
             // of the doors had 10 and 20 before.
             for (TGraphicDoor *x : d)
                 EXPECT_EQ(x->tz, 0);
         }},
        {"blank closing moment ticked is zero", [](TPropsHostForm &f) { DlgTick(f.cedTZ); }, true,
         [](const QList<TGraphicDoor *> &d) { EXPECT_EQ(d[2]->tz, 0); }},
        {"spin row",
         [](TPropsHostForm &f) {
             DlgTick(f.sedOpen);
             DlgRetype(f.sedOpen->Ctrl(), QStringLiteral("80"));
         },
         true,
         [](const QList<TGraphicDoor *> &d) {
             for (TGraphicDoor *x : d)
                 EXPECT_EQ(x->opened_percent, 80);
         }},
        {"list ticked without a selection", [](TPropsHostForm &f) { DlgTick(f.cbdType); }, false, unchanged},
        {"list ticked with a selection",
         [](TPropsHostForm &f) {
             DlgTick(f.cbdType);
             // The selection is what makes the ticked row count: the type goes from -1 to 0, and
             // the third door changes from opening to door.
             f.cbdType->Ctrl()->setCurrentIndex(0);
         },
         true, [](const QList<TGraphicDoor *> &d) { EXPECT_EQ(d[2]->ProemType, ptDoor); }},
        {"check row left indeterminate", [](TPropsHostForm &f) { DlgTick(f.cbdBlock); }, false, unchanged},
        {"check row set",
         [](TPropsHostForm &f) {
             DlgTick(f.cbdBlock);
             DlgClick(f.cbdBlock->Ctrl()); // indeterminate -> ticked, and never indeterminate again
             // The first click gave ticked, this one gives unticked and the third ticked again.
             // Had the box kept its three states, the third click would have brought back the
             // indeterminate one.
             DlgClick(f.cbdBlock->Ctrl());
             DlgClick(f.cbdBlock->Ctrl());
             EXPECT_EQ(f.cbdBlock->Ctrl()->checkState(), Qt::Checked);
             DlgClick(f.cbdBlock->Ctrl());
             EXPECT_EQ(f.cbdBlock->Ctrl()->checkState(), Qt::Unchecked);
         },
         true,
         [](const QList<TGraphicDoor *> &d) {
             for (TGraphicDoor *x : d)
                 EXPECT_FALSE(x->IsBlocked());
         }},
        {"a ticked row unticked again",
         [](TPropsHostForm &f) {
             DlgTick(f.cedHeight);
             DlgRetype(f.cedHeight->Ctrl(), QStringLiteral("9"));
             // The second tick switches the row off with 9 still typed in it. The text left behind
             // must not be applied, so the form is refused like one with no row ticked.
             DlgTick(f.cedHeight);
         },
         false, unchanged},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case needs fresh doors, as the one before may have changed them. The pointer lists
        // are emptied before the container, so they never hold doors that have already been
        // removed.
        doors.clear();
        list.clear();
        model->Ovindra()->Doors.Clear();
        AddDoors();
        bool closed = false;
        OpenList([&](TPropsHostForm &f) {
            c.Act(f);
            DlgPress(f.OkButton());
            // Read inside the drive, straight after OK and before the Cancel below could hide the
            // host and blur the result.
            closed = !Host().isVisible();
            // Save is asked once even when nothing is ticked. That refusal comes from AValid,
            // without a message, unlike a bad number, which stops the form before Save.
            EXPECT_EQ(f.Saves, 1);
            // A refused form is still open and has to be ended here; this also makes Accepted()
            // false for the case.
            if (!closed)
                DlgPress(f.CancelButton());
        });
        EXPECT_EQ(closed, c.Closes);
        EXPECT_EQ(Accepted(), c.Closes);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
        c.Check(doors);
    }
}

// Text that is no number or lies outside the range keeps the window open with the range named,
// and Save is not even asked.
TEST_F(TDlgPropsTest, BadNumbersKeepTheWindowOpenAndChangeNothing)
{
    struct TCase {
        const char *Text;
        bool Typed; // typed key by key, else pasted
        QString Message;
    };
    const TCase cases[] = {
        {"10001", true, QStringLiteral("Высота, м: введите число от 0 до 10000.")},
        {"12abc", false, QStringLiteral("Высота, м: введите число от 0 до 10000.")},
        {"1,2.3", false, QStringLiteral("Высота, м: введите число от 0 до 10000.")},
        {"-1", false, QStringLiteral("Высота, м: введите число от 0 до 10000.")},
    };
    // One set of doors serves all cases, since none of them may change a height.
    AddDoors();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        messages.clear();
        OpenList([&](TPropsHostForm &f) {
            DlgTick(f.cedHeight);
            if (c.Typed)
                DlgRetype(f.cedHeight->Ctrl(), QLatin1String(c.Text));
            else
                DlgPaste(f.cedHeight->Ctrl(), QLatin1String(c.Text));
            DlgPress(f.OkButton());
            EXPECT_TRUE(Host().isVisible());
            EXPECT_EQ(f.Saves, 0);
            DlgPress(f.CancelButton());
        });
        EXPECT_FALSE(Accepted());
        // Comparing the whole list also proves that the message came exactly once, which is why
        // messages is cleared at the start of each case.
        EXPECT_EQ(messages, QStringList{c.Message});
        for (TGraphicDoor *d : doors)
            EXPECT_EQ(d->Height, 2);
    }
}

// A height typed into the dialog is stored the same under Debian's default locale (whose
// thousands separator is ",") and the Russian one; the shown value reads back as itself.
TEST_F(TDlgPropsTest, TypedNumbersReadTheSameUnderEveryLocale)
{
    struct TCase {
        const char *Text;
        bool Typed; // typed key by key, else pasted
        double Height;
    };
    // A lone comma or dot is the decimal separator, so "1,234" is 1.234 and not 1234. Spaces,
    // plain or non-breaking, only group digits: "1 000,5" is 1000.5.
    const TCase cases[] = {
        {"3,5", true, 3.5},         {"3.5", true, 3.5},
        {"1 000,5", false, 1000.5}, {"1\u00A0000.5", false, 1000.5},
        {"1,234", true, 1.234},
    };
    for (const char *name : kTestLocales) {
        // Lives for one pass of the loop, so the dialogs and the separate edit below all run under
        // the same locale.
        TLocaleScope locale(name);
        for (const TCase &c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.Text);
            // This door is not in the model. The null list passed with it selects the
            // single-object form, whose Save writes the height directly to the door.
            TGraphicDoor door;
            door.Height = 2;
            OpenAndDrive<TPropsHostForm>(
                [&] {
                    return TObjectPropsForm<TGraphicDoor>::OpenModal<TPropsHostForm>(model.get(), &door,
                                                                                     nullptr);
                },
                [&](TPropsHostForm &f) {
                    if (c.Typed)
                        DlgRetype(f.edHeight, QString::fromUtf8(c.Text));
                    else
                        DlgPaste(f.edHeight, QString::fromUtf8(c.Text));
                    DlgPress(f.OkButton());
                });
            EXPECT_TRUE(Accepted());
            EXPECT_DOUBLE_EQ(door.Height, c.Height);
        }
        // What the edit shows for a value is what it reads.
        TCalcEdit edit;
        // The shown text groups digits with a non-breaking space and uses a decimal comma under
        // each locale, so the expected string is fixed: 1234.5 becomes 1, space, 234,5.
        edit.SetValue(1234.5);
        EXPECT_EQ(edit.text(), QStringLiteral("1\u00A0234,5"));
        EXPECT_DOUBLE_EQ(edit.Value(), 1234.5);
        // No separator is guessed: text with both is refused, the dialog stays open.
        TGraphicDoor door;
        door.Height = 2;
        messages.clear();
        OpenAndDrive<TPropsHostForm>(
            [&] {
                return TObjectPropsForm<TGraphicDoor>::OpenModal<TPropsHostForm>(model.get(), &door, nullptr);
            },
            [&](TPropsHostForm &f) {
                DlgPaste(f.edHeight, QStringLiteral("1.234,5"));
                DlgPress(f.OkButton());
                EXPECT_TRUE(Host().isVisible());
                // A refusal puts the user back into the edit that caused it.
                EXPECT_TRUE(f.edHeight->hasFocus());
                DlgPress(f.CancelButton());
            });
        // The form has no caption for its edit: the range alone is named.
        EXPECT_EQ(messages, QStringList{QStringLiteral("Введите число от 0 до 10000.")});
        EXPECT_EQ(door.Height, 2);
    }
}

// Every key is taken as typed: a letter, an exponent or a minus stays in the edit and is refused
// by name on OK, never dropped to leave another number ("1e308" once became 1308). A number reads
// at the edit's decimals, as it is shown.
TEST_F(TDlgPropsTest, TypedKeysStayAsTypedAndANumberReadsAtTheEditsDecimals)
{
    AddDoors();
    for (const char *typed : {"1a,2,5x.7", "1e308", "-1"}) {
        SCOPED_TRACE(typed);
        messages.clear();
        OpenList([&](TPropsHostForm &f) {
            DlgTick(f.cedHeight);
            DlgRetype(f.cedHeight->Ctrl(), QString::fromLatin1(typed));
            // Checked before OK, so that a key dropped while typing is told apart from text
            // changed by the refusal.
            EXPECT_EQ(f.cedHeight->Ctrl()->text(), QString::fromLatin1(typed));
            DlgPress(f.OkButton());
            EXPECT_TRUE(Host().isVisible());
            DlgPress(f.CancelButton());
        });
        EXPECT_EQ(messages, QStringList{QStringLiteral("Высота, м: введите число от 0 до 10000.")});
    }
    OpenList([&](TPropsHostForm &f) {
        DlgTick(f.cedHeight);
        DlgRetype(f.cedHeight->Ctrl(), QStringLiteral("0.12345"));
        // Value() already rounds while the dialog is open: 0.12345 reads as 0.123 without any
        // Save. Cancel then leaves the doors alone.
        EXPECT_EQ(f.cedHeight->Ctrl()->Value(), 0.123); // three decimals at most
        DlgPress(f.CancelButton());
    });
}

TEST_F(TDlgPropsTest, InAScenarioASynchronisedRowCanNeverBecomeActive)
{
    // Has to be set before the form opens, as the exclusion row and the locked rows depend on the
    // model type.
    model->ModelType = mtScenario;
    AddDoors();
    OpenList([&](TPropsHostForm &f) {
        ASSERT_NE(f.InCalcRow(), nullptr);
        EXPECT_EQ(f.Rows().last(), f.InCalcRow());
        EXPECT_EQ(f.InCalcRow()->Caption(), QStringLiteral("Участие в модели пожара"));
        EXPECT_EQ(f.InCalcRow()->Ctrl()->text(), QStringLiteral("Исключить из расчетов"));
        for (TDlgPropPanel *row :
             {static_cast<TDlgPropPanel *>(f.cedHeight), static_cast<TDlgPropPanel *>(f.cbdType)}) {
            EXPECT_FALSE(row->CanEdit());
            // Both ways in are tried, the user's click and the direct setter; neither may activate
            // a row whose CanEdit() is false.
            DlgTick(row);
            row->SetActive(true);
            EXPECT_FALSE(row->Active());
        }
        // Scenario data stays editable: the closing moment and the exclusion.
        EXPECT_TRUE(f.cedTZ->CanEdit());
        // Two steps are needed: the first ticks the row itself, the second sets the box inside it.
        // With both done the row is active and its value goes to all three doors.
        DlgTick(f.InCalcRow());
        DlgClick(f.InCalcRow()->Ctrl());
        ASSERT_TRUE(f.InCalcRow()->Active());
        DlgPress(f.OkButton());
    });
    EXPECT_TRUE(Accepted());
    for (TGraphicDoor *d : doors) {
        EXPECT_EQ(d->Height, 2);
        // The own box went from unticked (the focused door is in the calculation) to ticked.
        EXPECT_FALSE(d->InCalc());
    }
}

// The single-object exclusion box exists only in scenarios; an exclusion that comes from the
// parent is shown ticked and cannot be undone here.
TEST_F(TDlgPropsTest, TheExclusionBoxOfOneObject)
{
    // Exists, Ticked and Enabled describe the box when the form opens. InCalcAfter is the door's
    // flag after the optional click and OK.
    struct TCase {
        const char *Name;
        TModelType Type;
        bool OwnInCalc;
        bool ParentInCalc;
        bool Exists, Ticked, Enabled;
        bool ClickIt;
        bool InCalcAfter;
    };
    // The box is ticked if the door or its parent is out of the calculation, and it is disabled
    // when only the parent is. In the fourth case the click meets a disabled box, so the door's
    // own flag stays true; InCalc() therefore reports the own flag, not the parent's.
    const TCase cases[] = {
        {"base model", mtBase, true, true, false, false, false, false, true},
        {"included", mtScenario, true, true, true, false, true, true, false},
        {"own exclusion lifted", mtScenario, false, true, true, true, true, true, true},
        {"excluded through the parent", mtScenario, true, false, true, true, false, true, true},
        {"excluded itself and through the parent", mtScenario, false, false, true, true, true, false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        model->ModelType = c.Type;
        TGraphicRoom parent(0);
        parent.SetInCalc(c.ParentInCalc);
        TGraphicDoor door;
        door.SetParent(&parent);
        door.SetInCalc(c.OwnInCalc);
        door.Height = 2;
        OpenAndDrive<TPropsHostForm>(
            [&] {
                return TObjectPropsForm<TGraphicDoor>::OpenModal<TPropsHostForm>(model.get(), &door, nullptr);
            },
            [&](TPropsHostForm &f) {
                EXPECT_EQ(f.ScrollBox(), nullptr);
                EXPECT_EQ(Host().windowTitle(), QStringLiteral("Одна дверь"));
                ASSERT_EQ(f.InCalcBox() != nullptr, c.Exists);
                // In the base model there is no box to look at or click, and OK must leave the
                // flag as it was.
                if (f.InCalcBox()) {
                    EXPECT_EQ(f.InCalcBox()->text(), QStringLiteral("Исключить из расчетов"));
                    EXPECT_EQ(f.InCalcBox()->isChecked(), c.Ticked);
                    EXPECT_EQ(f.InCalcBox()->isEnabled(), c.Enabled);
                    if (c.ClickIt)
                        DlgClick(f.InCalcBox());
                }
                DlgPress(f.OkButton());
            });
        EXPECT_TRUE(Accepted());
        EXPECT_EQ(door.InCalc(), c.InCalcAfter);
        // Parent and door are locals of this pass, so the link between them is cut before either
        // is destroyed.
        door.SetParent(nullptr);
    }
}

TEST_F(TDlgPropsTest, CancelEscapeAndTheCloseBoxChangeNothing)
{
    TGraphicDoor door;
    door.Height = 2;
    // The same door serves all three ways out. Each must leave its height at 2, so nothing is
    // reset between passes.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        OpenAndDrive<TPropsHostForm>(
            [&] {
                return TObjectPropsForm<TGraphicDoor>::OpenModal<TPropsHostForm>(model.get(), &door, nullptr);
            },
            [&](TPropsHostForm &f) {
                DlgRetype(f.edHeight, QStringLiteral("5"));
                if (way == 0)
                    DlgPress(f.CancelButton());
                else if (way == 1)
                    DlgKey(f.edHeight, Qt::Key_Escape);
                else
                    Host().close();
                EXPECT_FALSE(Host().isVisible());
                EXPECT_EQ(f.Saves, 0);
            });
        EXPECT_FALSE(Accepted());
        EXPECT_EQ(door.Height, 2);
    }
    // Enter presses OK.
    OpenAndDrive<TPropsHostForm>(
        [&] {
            return TObjectPropsForm<TGraphicDoor>::OpenModal<TPropsHostForm>(model.get(), &door, nullptr);
        },
        [&](TPropsHostForm &f) {
            DlgRetype(f.edHeight, QStringLiteral("5"));
            // The key goes to the edit, not to the button, and must still end in OK. The 5 that
            // was thrown away three times above is now stored.
            DlgKey(f.edHeight, Qt::Key_Return);
        });
    EXPECT_TRUE(Accepted());
    EXPECT_EQ(door.Height, 5);
}

// On each axis the host is moved by half the size difference, and by 20 where that half is 0. For
// a 200x100 host: 100 + (400 - 200) / 2 = 200 and 50 + (300 - 100) / 2 = 150. For height 303 the
// half is -3 / 2 = -1, which gives 49.
TEST(PropsDialogPlace, CentresOnTheActiveWindowButNeverCoversItsCorner)
{
    struct TCase {
        QRect Active;
        QSize Host;
        QPoint Expected;
    };
    const TCase cases[] = {
        {QRect(100, 50, 400, 300), QSize(400, 300), QPoint(120, 70)},  // same size: offset both ways
        {QRect(100, 50, 400, 300), QSize(200, 100), QPoint(200, 150)}, // smaller: centred
        {QRect(100, 50, 400, 300), QSize(400, 100), QPoint(120, 150)}, // same width only
        {QRect(100, 50, 400, 300), QSize(401, 303), QPoint(120, 49)},  // -1 / 2 truncates to 0: shifted
        {QRect(100, 50, 400, 300), QSize(410, 310), QPoint(95, 45)},   // larger: centred to the left
    };
    for (const TCase &c : cases)
        EXPECT_EQ(PropsDialogPlace(c.Active, c.Host), c.Expected) << c.Host.width() << "x" << c.Host.height();
}

TEST_F(TDlgPropsTest, ADialogOpenedOverAModalWindowIsOwnedAndPlacedByIt)
{
    TGraphicDoor door;
    // A modal window exactly of the host's size: first measure the host.
    QSize hostSize;
    // This first opening only reads the host's size. Giving the outer window the same size makes
    // the difference 0 on both axes, the case in which the host is shifted instead of centred.
    OpenAndDrive<TPropsHostForm>(
        [&] {
            return TObjectPropsForm<TGraphicDoor>::OpenModal<TPropsHostForm>(model.get(), &door, nullptr);
        },
        [&](TPropsHostForm &f) {
            hostSize = Host().size();
            DlgPress(f.CancelButton());
        });
    QDialog outer;
    // Modality is set before show(), so the window becomes the active modal widget without a
    // nested event loop of its own, and the test can go on to open the host.
    outer.setWindowModality(Qt::ApplicationModal);
    outer.resize(hostSize);
    outer.move(200, 150);
    outer.show();
    QApplication::processEvents();
    // The rest depends on this: if the outer window were not the active modal one, the owner and
    // position checks would say nothing about the host.
    ASSERT_EQ(QApplication::activeModalWidget(), &outer);
    OpenAndDrive<TPropsHostForm>(
        [&] {
            return TObjectPropsForm<TGraphicDoor>::OpenModal<TPropsHostForm>(model.get(), &door, nullptr);
        },
        [&](TPropsHostForm &f) {
            EXPECT_EQ(Host().parentWidget(), &outer);
            // Equal sizes leave no centring offset, so the 20 pixel shift applies on both axes and
            // the outer window's corner stays visible.
            EXPECT_EQ(Host().pos(), outer.pos() + QPoint(20, 20));
            DlgPress(f.CancelButton());
        });
}

} // namespace
