// The room dialog over a real project: the plan's edit bracket, the real undo list and the real
// widgets (offscreen); the host runs a script in place of exec() and records its messages.
#include "base/u_GlobalState.h"
#include "common/AppFolders.h"
#include "common/LocaleScope.h"
#include "common/RecordingPrompts.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UndoRedo.h"
#include "project/u_UnionModel.h"
#include "shell/PropsPrompts.h"
#include "shell/ui/props/u_RoomParams.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers the before-change question and remembers what was asked.
class TBeforeChange : public IModelBeforeChange {
public:
    bool Allow = true;
    QList<TTDItemType> Asked;
    void ModelBeforeChange(TFireModel *, TTDItemType AObjectType, bool &ACanChange) override
    {
        Asked << AObjectType;
        ACanChange = Allow;
    }
};

// A missing widget adds a test failure but does not stop the test, and null is returned. Callers
// that use the result at once therefore need AName to be the exact object name from the form.
template <typename W> W *Child(QWidget &AForm, const char *AName)
{
    W *w = AForm.findChild<W *>(QLatin1String(AName));
    EXPECT_NE(w, nullptr) << AName;
    return w;
}

// Typed key by key over the selected text, through the edit's own key filter.
void Type(QLineEdit *AEdit, const QString &AText)
{
    AEdit->selectAll();
    // Each character goes out as a key press that carries only its text (key code 0). sendEvent
    // delivers it at once, so the edit has handled the whole string when the function returns.
    for (QChar ch : AText) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(AEdit, &press);
    }
}

// The caption must match in full, with its unit and colon. The first match is returned; a miss
// adds a failure and gives null.
TDlgPropPanel *RowNamed(TPropsFormBase &AForm, const QString &ACaption)
{
    for (TDlgPropPanel *row : AForm.Rows())
        if (row->Caption() == ACaption)
            return row;
    ADD_FAILURE() << "no row " << ACaption.toStdString();
    return nullptr;
}

// Every test edits rooms through the plan: EditObject or EditObjects reaches the project's edit
// hook, which calls EditRoomParams, and that hands the live dialog to prompts.Run instead of
// waiting for a user. Run then lets the test's script work the widgets and presses OK. The tests
// afterwards compare the rooms, the undo position and the recorded messages.
class TRoomParamsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        RedirectAppFolders(base.path());
        // The global state is dropped before the project is made and again in TearDown, so one
        // test's settings do not reach the next.
        FreeGlobalState();
        project = std::make_unique<TFMScenario>(nullptr, base.path() + QStringLiteral("/tmp"));
        project->New();
        // The plan knows nothing of the dialog: this hook connects them, and AChanged carries the
        // dialog's answer back to the edit that asked.
        project->SetOnModelObjectEdit(
            [](TFireModel *AModel, TTDItemType, TClonableObject *AObject, TSyncableObjectList *AList,
               int AIndex, bool &AChanged) { AChanged = EditRoomParams(AModel, AObject, AList, AIndex); });
        project->SetOnModelBeforeChange(&hook);
        prompts.Run = RunProps([this](QDialog &AHost, TPropsFormBase &AForm) { return Run(AHost, AForm); });
        // Only prompts of the Message kind are kept, so an empty list in a test speaks for message
        // boxes and not for other kinds of prompt.
        prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                messages << APrompt.Text;
        };
    }
    void TearDown() override
    {
        // The project goes first, while the global state and the redirected folders still exist.
        // Left to the member's destructor, it would be destroyed only after both had been taken
        // away.
        project.reset();
        FreeGlobalState();
        RedirectAppFolders(QString());
    }

    // Runs the script on the live dialog, then presses OK (or "Отмена"); an OK that leaves the
    // window open is recorded and followed by "Отмена".
    int Run(QDialog &AHost, TPropsFormBase &AForm)
    {
        // Counted before the script runs, so a script sees 1 in the first dialog and 2 in one
        // opened from inside it.
        ++opened;
        titles << AHost.windowTitle();
        auto *form = dynamic_cast<Tf_RoomParams *>(&AForm);
        EXPECT_NE(form, nullptr);
        if (script && form)
            script(*form);
        if (pressOk) {
            AForm.OkButton()->click();
            // click() runs the OK handler before it returns, so the result already tells whether
            // the dialog accepted or refused.
            if (AHost.result() == QDialog::Accepted)
                return QDialog::Accepted;
            // Set here but not cleared by Run, so a test that loops over cases resets it before
            // each one.
            stayedOpen = true;
        }
        AForm.CancelButton()->click();
        return QDialog::Rejected;
    }

    TFireModel *Base() { return project->BaseModel(); }
    // Without an argument this is the base model's plan; scenario tests pass their own model.
    TGraphicXQ &Plan(TFireModel *AModel = nullptr) { return *(AModel ? AModel : Base())->Ovindra(); }
    // A position in the undo list and not a count of edits. Where the setup may have recorded
    // steps, tests compare it with a value taken beforehand.
    int Steps() { return project->UndoRedo()->CurPos(); }

    // Puts a room straight into the plan's list, outside the edit bracket, so it leaves no undo
    // step: tests that only add rooms still start at 0. The list takes ownership and the returned
    // pointer is borrowed. Rooms are 100 wide, so those placed at 0, 100 and 200 stand side by
    // side.
    TGraphicRoom *AddRoom(const QString &AName, int AX, int AFloor = 0)
    {
        auto room = std::make_unique<TGraphicRoom>(AFloor);
        // Each room needs an ID of its own, because scenario tests find the copy of a base room by
        // it. The first room gets 70001.
        room->SetID(++lastId);
        room->SetName(AName);
        room->Bounds = QPolygon(QRect(AX, 0, 100, 100));
        room->Height = 3;
        TGraphicRoom *added = Plan().Rooms.Add(std::move(room));
        Plan().SetupParent(added);
        return added;
    }

    QTemporaryDir base;
    std::unique_ptr<TFMScenario> project;
    TBeforeChange hook;
    std::function<void(Tf_RoomParams &)> script;
    bool pressOk = true;
    bool stayedOpen = false;
    TRecordingPrompts prompts;
    int opened = 0;
    QStringList titles, messages;
    quint32 lastId = 70000;
};

// Kinds 1 and 2 offer two types, so a stored type 5 is clipped to the last entry, whose id is 0,
// while -1 stays. Kind 0 has the full list: 5 is kept and the unknown 99999 falls back to -1. The
// onset time loses its fraction even though the script never touches it.
TEST_F(TRoomParamsTest, TheKindLimitsTheTypeAndTheOnsetTimeIsStoredInWholeSeconds)
{
    const struct {
        int Kind, Quality;
        int ListSize; // 0: the full list
        int Stored;
    } cases[] = {{1, 5, 2, 0}, {2, 5, 2, 0}, {1, -1, 2, -1}, {0, 5, 0, 5}, {0, 99999, 0, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.Kind << ", type " << c.Quality);
        // The name uses lastId before AddRoom raises it, so each case gets a different one. That
        // matters because a duplicate name would keep the dialog open.
        TGraphicRoom *room = AddRoom(QStringLiteral("К%1").arg(lastId), 0);
        room->KindId = c.Kind;
        room->QualityId = c.Quality;
        room->SetTofp(12.7);
        room->Height = 3.14159; // more decimals than the edit shows
        int listSize = -1;
        script = [&](Tf_RoomParams &f) {
            listSize = Child<QComboBox>(f, "cbRoomQuality")->count();
            // The comma is read as the decimal sign, giving 150.5 below.
            Type(Child<QLineEdit>(f, "EditLuxStart"), QStringLiteral("150,5"));
        };
        // Taken inside the loop, so each case is measured on its own, whatever the edit and undo
        // before it left behind.
        const int before = Steps();
        hook.Asked.clear();
        ASSERT_TRUE(Plan().EditObject(room));
        EXPECT_EQ(listSize, c.ListSize ? c.ListSize : int(RoomQualityChoices(true).size()));
        EXPECT_EQ(room->QualityId, c.Stored);
        EXPECT_DOUBLE_EQ(room->Tofp(), 12);
        EXPECT_DOUBLE_EQ(room->StartLux, 150.5);
        EXPECT_DOUBLE_EQ(room->Height, 3.14159) << "an untouched number keeps its decimals";
        EXPECT_EQ(Steps(), before + 1);
        // The question is asked once for the whole edit, with the room's item type, however many
        // fields change.
        EXPECT_EQ(hook.Asked, QList<TTDItemType>({it_XQRoom}));

        project->DoUndo();
        EXPECT_EQ(room->QualityId, c.Quality);
        // Undo brings back the raw values, including the fraction that the dialog dropped and the
        // types it could not show.
        EXPECT_DOUBLE_EQ(room->Tofp(), 12.7);
        EXPECT_DOUBLE_EQ(room->StartLux, 0);
    }
    EXPECT_EQ(titles.value(0), QStringLiteral("Свойства помещения"));
    EXPECT_TRUE(messages.isEmpty());
}

// The area box writes to the live room as soon as it is clicked, so leaving the dialog has to put
// the old values back. The test goes through both ways out: Cancel, and an OK that the
// before-change hook turns down.
TEST_F(TRoomParamsTest, CancelOrARefusedChangeLeavesThePlanAndTheUndoListAlone)
{
    TGraphicRoom *room = AddRoom(QStringLiteral("A"), 0);
    room->SetS(50);
    script = [&](Tf_RoomParams &f) {
        auto *autoBox = Child<QCheckBox>(f, "CheckAuto");
        auto *area = Child<QLineEdit>(f, "EditS");
        // A stored area of 50 means the automatic box is off. In the second pass this also shows
        // that the first one restored the area.
        EXPECT_FALSE(autoBox->isChecked());
        EXPECT_FALSE(area->isReadOnly());
        autoBox->click();
        EXPECT_DOUBLE_EQ(room->S(), 0) << "the box takes effect at once";
        EXPECT_TRUE(area->isReadOnly());
        Type(Child<QLineEdit>(f, "EditHeight"), QStringLiteral("7"));
    };
    for (bool ok : {false, true}) {
        pressOk = ok;
        hook.Allow = false; // matters only for OK
        hook.Asked.clear();
        EXPECT_FALSE(Plan().EditObject(room));
        EXPECT_DOUBLE_EQ(room->S(), 50);
        EXPECT_DOUBLE_EQ(room->Height, 3);
        EXPECT_EQ(Steps(), 0);
        // Cancel does not reach the before-change question; OK asks it once and gets the refusal.
        EXPECT_EQ(hook.Asked.size(), ok ? 1 : 0);
    }
}

// Each case spoils one field while other fields get valid input, so a dialog that wrote fields one
// by one before checking them all would be caught by the name or Gd. "1000,5" is over its limit by
// a fraction only, and "a" clashes with "A", so names are compared without regard to case.
TEST_F(TRoomParamsTest, BadNumbersAndADuplicateNameKeepTheDialogOpen)
{
    AddRoom(QStringLiteral("A"), 0);
    TGraphicRoom *room = AddRoom(QStringLiteral("B"), 100);
    const struct {
        const char *Edit, *Text, *Message;
    } cases[] = {
        {"EditHeight", "abc", "Высота, м: введите число от 0 до 10000."},
        {"EditHeight", "10001", "Высота, м: введите число от 0 до 10000."},
        {"Edit_Hr", "1000,5", "Высота рабочей зоны, м: введите число от 0 до 1000."},
        {"EditLuxStart", "-1", "Начальная освещенность, Лк: введите число от 0 до 1000000."},
        {"EditName", "a", "Комната с названием \"a\" уже существует!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Edit);
        stayedOpen = false;
        messages.clear();
        script = [&](Tf_RoomParams &f) {
            // In the last case this valid name is overwritten by the duplicate "a".
            Type(Child<QLineEdit>(f, "EditName"), QStringLiteral("Новое"));
            // Pasted: the key filter would drop some of these characters.
            Child<QLineEdit>(f, c.Edit)->setText(QString::fromUtf8(c.Text));
            Type(Child<QLineEdit>(f, "Edit_Gd"), QStringLiteral("5"));
        };
        EXPECT_FALSE(Plan().EditObject(room));
        EXPECT_TRUE(stayedOpen);
        // Exactly one message is expected: the dialog reports the bad field and does not go on to
        // others.
        EXPECT_EQ(messages, QStringList({QString::fromUtf8(c.Message)}));
        EXPECT_EQ(room->Name(), QStringLiteral("B"));
        EXPECT_DOUBLE_EQ(room->Gd, 0);
        EXPECT_EQ(Steps(), 0);
    }
}

// As a user meets the dialog: it opens with the focus in its first field (not on OK, where Space
// would close it), and "3,5" typed as the height is 3.5 m under Debian's default locale, whose
// thousands separator is ",", as under the Russian one.
TEST_F(TRoomParamsTest, OpensInTheFirstFieldAndReadsATypedHeightUnderEveryLocale)
{
    TGraphicRoom *room = AddRoom(QStringLiteral("Цех"), 0);
    for (const char *name : kTestLocales) {
        SCOPED_TRACE(name);
        // The locale must stay in force while the dialog is built, typed into and read, so the
        // scope object lives for the whole pass.
        TLocaleScope locale(name);
        // The pass before left 3.5 here, which would let the check below succeed without any
        // typing.
        room->Height = 3;
        // The name is copied while the dialog lives: the widget goes with it.
        QString focused = QStringLiteral("(no focus)");
        // Takes the place of the fixture's Run for this test, since it needs a visible window and
        // the keyboard instead of a click on OK.
        prompts.Run = RunProps([&](QDialog &AHost, TPropsFormBase &AForm) {
            AHost.show();
            // Focus exists only in an active window, so the host is shown and activated and
            // pending events are handled before the focus widget is read.
            QApplication::setActiveWindow(&AHost);
            QApplication::processEvents();
            if (const QWidget *widget = QApplication::focusWidget())
                focused = widget->objectName();
            // Tab order from the first field: the height is next.
            QLineEdit *height = Child<QLineEdit>(AForm, "EditHeight");
            height->setFocus();
            height->selectAll();
            for (const QChar ch : QStringLiteral("3,5")) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(QApplication::focusWidget(), &press);
            }
            // Return goes to the focused edit and has to travel on to the dialog's OK. No exec()
            // is running, so the outcome is read from result() right after the key.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(QApplication::focusWidget(), &enter);
            const int result = AHost.result();
            AHost.hide();
            return result;
        });
        EXPECT_TRUE(Plan().EditObject(room));
        EXPECT_EQ(focused, QStringLiteral("EditName"));
        EXPECT_DOUBLE_EQ(room->Height, 3.5);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    }
}

// Kind is shared by a union and its rooms, whichever of them is edited, and all of them change
// within one undo step. Two edits in a row, kind 0 to 1 on the union and 1 to 2 on room B, are
// then undone one at a time.
TEST_F(TRoomParamsTest, AUnionKeepsItsRoomsKindInOneStepAndDropsItsDefaultName)
{
    TGraphicRoom *a = AddRoom(QStringLiteral("A"), 0);
    TGraphicRoom *b = AddRoom(QStringLiteral("B"), 100);
    TGraphicRoom *c = AddRoom(QStringLiteral("C"), 200);
    ASSERT_TRUE(Plan().UnionRooms({a, b}));
    TRoomUnion *u = a->UnionRoom();
    u->SetName(QStringLiteral("Зал"));
    // Read after the union is made and named, so only the dialog's own steps are counted.
    const int start = Steps();

    // The union itself: renamed to its default name, made a corridor.
    script = [&](Tf_RoomParams &f) {
        EXPECT_FALSE(Child<QCheckBox>(f, "CBFireRoom")->isEnabled());
        EXPECT_FALSE(Child<QWidget>(f, "UnionPanel")->isVisibleTo(&f));
        // This text equals the default name made from the rooms' names, so an empty name is stored
        // and the union goes on following its rooms.
        Type(Child<QLineEdit>(f, "EditName"), QStringLiteral("A, B"));
        Child<QComboBox>(f, "cbRoomKind")->setCurrentIndex(1);
    };
    ASSERT_TRUE(Plan().EditObject(u));
    // The title is recorded before the script runs: it lists the rooms even while the union is
    // still called "Зал".
    EXPECT_EQ(titles.last(), QStringLiteral("Свойства объединенного помещения: A, B"));
    EXPECT_TRUE(u->StoredName().isEmpty());
    EXPECT_EQ(u->KindId, 1);
    EXPECT_EQ(a->KindId, 1);
    EXPECT_EQ(b->KindId, 1);
    EXPECT_EQ(Steps(), start + 1);

    // One of its rooms: the union and the other room follow, all in one step.
    script = [&](Tf_RoomParams &f) {
        EXPECT_TRUE(Child<QWidget>(f, "UnionPanel")->isVisibleTo(&f));
        Child<QComboBox>(f, "cbRoomKind")->setCurrentIndex(2);
    };
    ASSERT_TRUE(Plan().EditObject(b));
    EXPECT_EQ(u->KindId, 2);
    EXPECT_EQ(a->KindId, 2);
    // C was never joined, so it shows that the kind stops at the union's edge.
    EXPECT_EQ(c->KindId, 0);
    EXPECT_EQ(Steps(), start + 2);

    project->DoUndo();
    EXPECT_EQ(u->KindId, 1);
    EXPECT_EQ(a->KindId, 1);
    EXPECT_EQ(b->KindId, 1);
    // The second undo goes back past the rename as well, to the name set before the first edit.
    project->DoUndo();
    EXPECT_EQ(u->StoredName(), QStringLiteral("Зал"));
    EXPECT_EQ(a->KindId, 0);
}

// The button opens the union's dialog from inside the room's, so the script runs twice, one call
// within the other. The outer call types height 4 and clicks; the inner one sets kind 1 and
// accepts. Only then does click() return and the outer call read the kind its own box now shows.
TEST_F(TRoomParamsTest, TheUnionButtonSavesOpensTheUnionAndShowsWhatTheRoomTookOver)
{
    TGraphicRoom *a = AddRoom(QStringLiteral("A"), 0);
    TGraphicRoom *b = AddRoom(QStringLiteral("B"), 100);
    ASSERT_TRUE(Plan().UnionRooms({a, b}));
    TRoomUnion *u = a->UnionRoom();
    const int start = Steps();
    int kindShown = -1;
    script = [&](Tf_RoomParams &f) {
        if (opened == 1) {
            Type(Child<QLineEdit>(f, "EditHeight"), QStringLiteral("4"));
            Child<QPushButton>(f, "btnEditMultyRoom")->click();
            kindShown = Child<QComboBox>(f, "cbRoomKind")->currentIndex();
        } else {
            Child<QComboBox>(f, "cbRoomKind")->setCurrentIndex(1);
        }
    };
    ASSERT_TRUE(Plan().EditObject(a));
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(kindShown, 1) << "the room's dialog was reloaded";
    EXPECT_EQ(u->KindId, 1);
    EXPECT_EQ(b->KindId, 1);
    EXPECT_DOUBLE_EQ(a->Height, 4);
    // Saving the room, editing the union and closing the room's dialog add up to one step, so the
    // single undo below takes back both the height and the kind.
    EXPECT_EQ(Steps(), start + 1);
    project->DoUndo();
    EXPECT_EQ(u->KindId, 0);
    EXPECT_DOUBLE_EQ(a->Height, 3);
}

// With several rooms a row shows a value only if the rooms agree on it, and only ticked rows are
// written. Three rooms are 3 high and the others 5, so the height is blank; hr is 1.7 throughout,
// so it is shown and, unticked, stays as it was.
TEST_F(TRoomParamsTest, AThousandRoomEditWritesTheTickedRowsInOneStep)
{
    QList<TSyncableObject *> rooms;
    for (int i = 0; i < 1000; ++i) {
        TGraphicRoom *r = AddRoom(QStringLiteral("Р%1").arg(i), 100 * i);
        r->Height = i < 3 ? 3 : 5;
        r->hr = 1.7;
        rooms << r;
    }
    auto *first = static_cast<TGraphicRoom *>(rooms[0]);
    script = [&](Tf_RoomParams &f) {
        TDlgPropPanel *height = RowNamed(f, QStringLiteral("Высота, м:"));
        TDlgPropPanel *hr = RowNamed(f, QStringLiteral("Высота рабочей зоны, м:"));
        // ASSERT inside the script leaves only the script; Run still presses OK afterwards.
        ASSERT_TRUE(height && hr);
        auto *heightEdit = static_cast<TCalcDlgProp *>(height)->Ctrl();
        EXPECT_TRUE(heightEdit->text().isEmpty()) << "the heights differ";
        EXPECT_EQ(static_cast<TCalcDlgProp *>(hr)->Ctrl()->Value(), 1.7);
        EXPECT_FALSE(height->Active());
        // Ticks the row. Without it the typed height would not be written to the rooms.
        height->SetActive(true);
        Type(heightEdit, QStringLiteral("4,5"));
        auto *kind = static_cast<TComboDlgProp *>(RowNamed(f, QStringLiteral("Вид помещения:")));
        EXPECT_EQ(kind->Ctrl()->currentIndex(), 0);
        EXPECT_EQ(
            static_cast<TComboDlgProp *>(RowNamed(f, QStringLiteral("Тип помещения:")))->Ctrl()->count(),
            RoomQualityChoices(true).size());
    };
    ASSERT_TRUE(Plan().EditObjects(first, rooms));
    EXPECT_EQ(titles.last(), QStringLiteral("Свойства помещений"));
    for (TSyncableObject *o : rooms) {
        ASSERT_DOUBLE_EQ(static_cast<TGraphicRoom *>(o)->Height, 4.5);
        ASSERT_DOUBLE_EQ(static_cast<TGraphicRoom *>(o)->hr, 1.7);
    }
    EXPECT_EQ(Steps(), 1);
    // One question for all thousand rooms, not one for each.
    EXPECT_EQ(hook.Asked, QList<TTDItemType>({it_XQRoom}));
    project->DoUndo();
    EXPECT_DOUBLE_EQ(first->Height, 3);
    EXPECT_DOUBLE_EQ(static_cast<TGraphicRoom *>(rooms[999])->Height, 5);

    // A kind given to rooms of two unions reaches the unions and their unselected rooms.
    TGraphicRoom *x = AddRoom(QStringLiteral("X"), -200);
    // Of the ten rooms edited next only the first belongs to a union. X is its partner outside the
    // selection and can get the kind only through that union.
    ASSERT_TRUE(Plan().UnionRooms({first, x}));
    script = [&](Tf_RoomParams &f) {
        auto *kind = static_cast<TComboDlgProp *>(RowNamed(f, QStringLiteral("Вид помещения:")));
        kind->SetActive(true);
        kind->Ctrl()->setCurrentIndex(2);
    };
    ASSERT_TRUE(Plan().EditObjects(first, rooms.mid(0, 10)));
    EXPECT_EQ(first->UnionRoom()->KindId, 2);
    EXPECT_EQ(x->KindId, 2);
    // The first room past the selection, in no union, so nothing may reach it.
    EXPECT_EQ(static_cast<TGraphicRoom *>(rooms[10])->KindId, 0);
    const int steps = Steps();
    project->DoUndo();
    EXPECT_EQ(Steps(), steps - 1);
    EXPECT_EQ(x->KindId, 0);
    EXPECT_EQ(first->KindId, 0);
}

// A floor count given to several rooms, typed key by key into the ticked row: blank text (the
// rooms' counts differ), a minus and a count above the floors left are refused with the row's
// caption and range, and the dialog stays open with the rooms as they were; a count in range
// reaches every room.
TEST_F(TRoomParamsTest, TheFloorCountOfSeveralRoomsRefusesAMinusABlankAndACountOutOfRange)
{
    // Two floors added to the one a new plan has give three. The rooms stand on floor 0, which
    // makes 3 the upper limit in the message.
    Plan().AddFloor();
    Plan().AddFloor();
    ASSERT_EQ(Plan().FloorCount(), 3);
    TGraphicRoom *a = AddRoom(QStringLiteral("A"), 0);
    TGraphicRoom *b = AddRoom(QStringLiteral("B"), 100);
    // A keeps its count of 1 and B gets 2; the difference is what makes the row open blank.
    b->StoreActiveFloorCount(2);
    const QString range = QStringLiteral("Занимает этажей: введите целое число от 1 до 3.");
    const struct {
        const char *Text;
        bool Accepted;
    } cases[] = {{"", false}, {"-2", false}, {"4", false}, {"0", false}, {"3", true}};
    // The accepted count comes last: it makes both rooms equal, while every refused case relies on
    // finding 1 and 2 again.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        stayedOpen = false;
        messages.clear();
        script = [&](Tf_RoomParams &f) {
            TDlgPropPanel *row = RowNamed(f, QStringLiteral("Занимает этажей:"));
            ASSERT_NE(row, nullptr);
            auto *spin = static_cast<TEditDlgProp<TSpinEdit> *>(row)->Ctrl();
            auto *edit = spin->findChild<QLineEdit *>();
            ASSERT_NE(edit, nullptr);
            EXPECT_TRUE(edit->text().isEmpty()) << "the rooms' counts differ";
            row->SetActive(true);
            edit->selectAll();
            // Keys go to the spin box, as they would from a user, and not to its inner edit. The
            // Backspace removes selected text first and is the only key in the blank case.
            QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(spin, &erase);
            for (QChar ch : QString::fromUtf8(c.Text)) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(spin, &press);
            }
            // A value such as "4" must not be pulled back to 3 while typing, or OK would accept a
            // count the user never entered.
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.Text)) << "what was typed stays as typed";
        };
        EXPECT_EQ(Plan().EditObjects(a, {a, b}), c.Accepted);
        if (c.Accepted) {
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(a->ActiveFloorCount(), 3);
            EXPECT_EQ(b->ActiveFloorCount(), 3);
        } else {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(messages, QStringList({range}));
            EXPECT_EQ(a->ActiveFloorCount(), 1);
            EXPECT_EQ(b->ActiveFloorCount(), 2);
        }
    }
}

// A scenario has its own copy of each base room under the same ID. There the dialog shows the base
// data read-only and leaves open what belongs to the scenario, such as the fire room, which is set
// without touching the base model.
TEST_F(TRoomParamsTest, AScenarioLocksTheBaseDataAndSetsTheFireRoom)
{
    TGraphicRoom *a = AddRoom(QStringLiteral("A"), 0);
    AddRoom(QStringLiteral("B"), 100);
    TFireModel *scenario = project->AddNewModel(0, false, -1, -1);
    scenario->SetID(project->ModelList()->AddID(0));
    TGraphicRoom *inScenario = Plan(scenario).Rooms.ObjectByID(a->ID());
    ASSERT_NE(inScenario, nullptr);
    inScenario->SetTofp(30.9);

    script = [&](Tf_RoomParams &f) {
        for (const char *name : {"EditName", "EditHeight", "EditS", "EditLuxStart", "Edit_Gd", "Edit_Hr"})
            EXPECT_TRUE(Child<QLineEdit>(f, name)->isReadOnly()) << name;
        EXPECT_TRUE(Child<QSpinBox>(f, "seActiveFloorCount")->isReadOnly());
        for (const char *name : {"cbRoomKind", "cbRoomQuality"})
            EXPECT_FALSE(Child<QWidget>(f, name)->isEnabled()) << name;
        EXPECT_FALSE(Child<QCheckBox>(f, "CheckAuto")->isEnabled());
        EXPECT_TRUE(Child<QWidget>(f, "ScenarioPanel")->isVisibleTo(&f));
        EXPECT_FALSE(Child<QWidget>(f, "seTofp")->isVisibleTo(&f)) << "no individual-flow model";
        auto *fire = Child<QCheckBox>(f, "CBFireRoom");
        auto *autoP = Child<QCheckBox>(f, "CBAutoPAvl");
        EXPECT_TRUE(fire->isEnabled());
        EXPECT_FALSE(autoP->isVisibleTo(&f));
        // The automatic box appears only once the room is marked as the fire room, so the order of
        // these steps matters.
        fire->click();
        EXPECT_TRUE(autoP->isVisibleTo(&f));
        autoP->setChecked(true);
        ASSERT_NE(f.InCalcBox(), nullptr);
    };
    ASSERT_TRUE(Plan(scenario).EditObject(inScenario));
    EXPECT_EQ(Plan(scenario).FireRoom(), inScenario);
    EXPECT_TRUE(inScenario->Fire());
    EXPECT_TRUE(inScenario->AutoPAvl);
    EXPECT_FALSE(a->Fire()) << "the base model keeps its own fire room";
    EXPECT_EQ(inScenario->Name(), QStringLiteral("A"));
}

// With an individual-flow model the onset time becomes editable for several rooms, while the rows
// with base data stay locked. The chosen time goes to the scenario's rooms and leaves the base
// rooms at 0.
TEST_F(TRoomParamsTest, SeveralRoomsOfAnIndividualFlowScenarioGetOneOnsetTime)
{
    TGraphicRoom *a = AddRoom(QStringLiteral("A"), 0);
    TGraphicRoom *b = AddRoom(QStringLiteral("B"), 100);
    Base()->CommonOptions()->SetYVModelType(yvISM);
    TFireModel *scenario = project->AddNewModel(0, false, -1, -1);
    scenario->SetID(project->ModelList()->AddID(0));
    ASSERT_FALSE(scenario->IsmModelNil());
    TGraphicRoom *sa = Plan(scenario).Rooms.ObjectByID(a->ID());
    TGraphicRoom *sb = Plan(scenario).Rooms.ObjectByID(b->ID());
    ASSERT_TRUE(sa && sb);
    sa->SetTofp(10.2);
    sb->SetTofp(20);

    script = [&](Tf_RoomParams &f) {
        QStringList captions;
        for (TDlgPropPanel *row : f.Rows())
            captions << row->Caption();
        // The order is checked as well as the names, because the loop below addresses the seven
        // locked rows by position.
        EXPECT_EQ(captions, QStringList({"Высота, м:", "Занимает этажей:", "Площадь, м2:",
                                         "Производительность системы дымоудаления, м3/ч:",
                                         "Высота рабочей зоны, м:", "Вид помещения:", "Тип помещения:",
                                         "Время наступления ОФП, с:", "Участие в модели пожара"}));
        for (int i = 0; i < 7; ++i)
            EXPECT_FALSE(f.Rows()[i]->CanEdit()) << captions[i].toStdString();
        auto *onset =
            static_cast<TEditDlgProp<TSpinEdit> *>(RowNamed(f, QStringLiteral("Время наступления ОФП, с:")));
        EXPECT_TRUE(onset->Ctrl()->IsBlank()) << "the times differ";
        ASSERT_TRUE(onset->CanEdit());
        onset->SetActive(true);
        // Set from code rather than typed; the row is ticked first so that the value is written.
        onset->Ctrl()->SetValue(45);
    };
    ASSERT_TRUE(Plan(scenario).EditObjects(sa, {sa, sb}));
    EXPECT_DOUBLE_EQ(sa->Tofp(), 45);
    EXPECT_DOUBLE_EQ(sb->Tofp(), 45);
    EXPECT_DOUBLE_EQ(a->Tofp(), 0);
}

// Pictures of the dialog for a look by eye, only when QV_SHELL_SCREENSHOT is set.
TEST_F(TRoomParamsTest, PicturesOnRequest)
{
    const QString file = qEnvironmentVariable("QV_SHELL_SCREENSHOT");
    if (file.isEmpty())
        GTEST_SKIP() << "QV_SHELL_SCREENSHOT not set";
    // Only the folder of the given path is used; the two pictures have fixed names.
    const QDir dir = QFileInfo(file).absoluteDir();
    TGraphicRoom *a = AddRoom(QStringLiteral("Кабинет 101"), 0);
    TGraphicRoom *b = AddRoom(QStringLiteral("Кабинет 102"), 100);
    ASSERT_TRUE(Plan().UnionRooms({a, b}));
    // The runner captures this by reference, so each file name must be set before the edit that
    // opens its dialog.
    QString picture;
    prompts.Run = RunProps([&](QDialog &AHost, TPropsFormBase &) {
        AHost.show();
        QApplication::processEvents();
        EXPECT_TRUE(AHost.grab().save(dir.filePath(picture)));
        // Rejecting leaves the rooms unchanged, so the second picture shows the same data as the
        // first.
        return int(QDialog::Rejected);
    });
    picture = QStringLiteral("room_single.png");
    Plan().EditObject(a);
    picture = QStringLiteral("room_several.png");
    Plan().EditObjects(a, {a, b});
}

} // namespace
