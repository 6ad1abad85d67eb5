// The path segment popup: where it opens, what Enter and Esc do, and the input it refuses.
#include "base/FloatUtils.h"
#include "base/u_GlobalState.h"
#include "base/u_YV_DrawingSets.h"
#include "common/AppFolders.h"
#include "common/RecordingPrompts.h"
#include "plan/u_YV_Hollant.h"
#include "plan/u_YV_PipeLine.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UndoRedo.h"
#include "project/u_UnionModel.h"
#include "shell/WiringSlots.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/props/u_ObjectEditors.h"
#include "shell/ui/props/u_YV_AreaParam.h"
#include "shell/ui/u_ShellDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Three nodes in a row, two horizontal segments 1-2 and 2-3.
struct TTwoSegments {
    // Declared before Net, which receives its address: members are built in this order and
    // destroyed in reverse, so the settings outlive the network.
    TYV_DrawingSets Sets;
    TPipeLine Net{&Sets, nullptr};
    TTwoSegments()
    {
        Net.AddEtag();
        Net.activ_etag = 1;
        Net.Fasten = false;
        // AddNode gets just the node type, so the position goes in through MouseXY, which has to
        // be set before each call. The nodes are numbered from 1: x = 0, 100 and 200 become nodes
        // 1, 2 and 3.
        for (int x : {0, 100, 200}) {
            Net.MouseXY = QPoint(x, 0);
            Net.AddNode(ntNode);
        }
        Net.AddArea(1, 2, atHorizontal);
        Net.AddArea(2, 3, atHorizontal);
        // The two segments differ in length and width, so a value written to the wrong segment is
        // noticed.
        Net.Area[1].l = 4;
        Net.Area[1].Sh = 1.2;
        Net.Area[2].l = 6;
        Net.Area[2].Sh = 1.5;
    }
};

// sendEvent delivers at once, so the effect of the key is complete on return. The widget must
// survive the press, because the release goes to it even when the press has closed the popup.
void Key(QWidget *AWidget, Qt::Key AKey, const QString &AText = QString())
{
    QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier, AText);
    QApplication::sendEvent(AWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, AKey, Qt::NoModifier, AText);
    QApplication::sendEvent(AWidget, &release);
}

// QLineEdit inserts the text of the event, so the key code does not matter. Sending one event per
// character exercises the field as typing does, which setText would bypass.
void Type(QLineEdit *AEdit, const QString &AText)
{
    for (QChar c : AText)
        Key(AEdit, Qt::Key_unknown, QString(c));
}

// Runs AAct on the popup once it is shown modally.
void WhenShown(std::function<void(TFpar *)> AAct)
{
    // The timer fires when an event loop runs, here the modal loop that the popup opens. WhenShown
    // must therefore be called before par or EditObject, which block until the popup closes.
    QTimer::singleShot(0, [AAct = std::move(AAct)] {
        auto *popup = qobject_cast<TFpar *>(QApplication::activeModalWidget());
        // A failed assertion leaves just this lambda, not the test that called WhenShown.
        ASSERT_NE(popup, nullptr);
        AAct(popup);
        if (popup->isVisible())
            popup->reject(); // a failed step must not hang the test
    });
}

// Sizes are compared exactly, since an untouched segment must keep the same bits. A further field
// that the popup writes to a segment has to be added here, or a refused Apply could change it
// unnoticed.
bool SameArea(const TArea &a, const TArea &b)
{
    return a.Top1 == b.Top1 && a.Top2 == b.Top2 && a.l == b.l && a.Sh == b.Sh && a._type == b._type &&
           a.IsWidthChecked == b.IsWidthChecked && a.CalcPoint == b.CalcPoint;
}

} // namespace

TEST(TFpar, PlacementKeepsThePopupFiftyPixelsInsideTheMainWindow)
{
    const QRect main(100, 100, 800, 600); // right edge 900, bottom edge 700
    const QSize popup(240, 190);
    struct TCase {
        const char *Where;
        QPoint Cursor;
        QPoint Expected;
    } cases[] = {
        {"well inside: 5 px up and left of the cursor", {400, 300}, {395, 295}},
        {"left of the main window", {90, 300}, {150, 295}},
        {"above the main window", {400, 50}, {395, 150}},
        {"near the right edge", {850, 300}, {900 - 240 - 50, 295}},
        {"near the bottom edge", {400, 650}, {395, 700 - 190 - 50}},
        {"near the bottom-right corner", {880, 690}, {610, 460}},
        {"above and left", {0, 0}, {150, 150}},
    };
    // The corner is the cursor minus 5, held at least 50 from the edges of the main window. Cursor
    // x = 850 would give 845, but the popup must end by 850, so x becomes 900 - 240 - 50 = 610.
    // Cursor x = 90 gives 85, which is raised to 100 + 50 = 150.
    for (const TCase &c : cases)
        EXPECT_EQ(AreaParamPlacement(c.Cursor, popup, main, true, main), c.Expected) << c.Where;

    // Where the window system places windows itself the popup is centred on its parent.
    const QRect parent(200, 150, 400, 300);
    // The cursor plays no part here: x = 200 + (400 - 240) / 2 = 280 and y = 150 + (300 - 190) / 2
    // = 205 in each case.
    for (const TCase &c : cases)
        EXPECT_EQ(AreaParamPlacement(c.Cursor, popup, main, false, parent), QPoint(280, 205)) << c.Where;
}

TEST(TFpar, EnterAppliesAndEscLeavesTheSegmentUnchanged)
{
    TShownDialogsPrompts prompts;
    TTwoSegments t;
    // A copy, not a reference, so it keeps the old values while the popup works on the network.
    const TArea before = t.Net.Area[1];
    {
        TFpar popup(nullptr);
        // The length is really edited before Esc, so this shows that typed text stays in the popup
        // until it is accepted.
        WhenShown([](TFpar *p) {
            p->Ledit->selectAll();
            Type(p->Ledit, QStringLiteral("7,5"));
            Key(p->Ledit, Qt::Key_Escape);
        });
        EXPECT_FALSE(popup.par(&t.Net, 1, mtScenario));
        EXPECT_TRUE(SameArea(t.Net.Area[1], before));
    }
    {
        TFpar popup(nullptr);
        EXPECT_EQ(popup.windowOpacity(), 230.0 / 255.0);
        EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
        WhenShown([](TFpar *p) {
            // The title is made of the numbers of the two end nodes, not of the segment's index.
            EXPECT_EQ(p->windowTitle(), QStringLiteral("Участок №1-2"));
            EXPECT_EQ(p->Ledit->text(), QStringLiteral("4"));
            // The expected text comes from the same formatting helper, so the check does not
            // depend on which decimal separator is in use.
            EXPECT_EQ(p->Dedit->text(), FormatFloat(QStringLiteral("0.###"), 1.2));
            p->Ledit->selectAll();
            // Typed with a decimal comma and expected back as 7.5.
            Type(p->Ledit, QStringLiteral("7,5"));
            p->KeEdit->setCurrentIndex(3); // "Дверной проем"
            Key(p->Ledit, Qt::Key_Return);
        });
        EXPECT_TRUE(popup.par(&t.Net, 1, mtScenario));
    }
    EXPECT_DOUBLE_EQ(t.Net.Area[1].l, 7.5);
    // The width was left as displayed, so it must come through the text field and back without
    // change.
    EXPECT_DOUBLE_EQ(t.Net.Area[1].Sh, 1.2);
    EXPECT_EQ(t.Net.Area[1]._type, atDoorway);
    EXPECT_TRUE(t.Net.Area[1].IsWidthChecked);
    // A freshly built fixture serves as the reference for the neighbouring segment, which the
    // popup must not touch.
    EXPECT_TRUE(SameArea(t.Net.Area[2], TTwoSegments().Net.Area[2]));
}

TEST(TFpar, RefusesSizesThatAreNoPositiveNumberAndStaysOpen)
{
    struct TCase {
        const char *Length;
        const char *Width;
        const char *Message;
    } cases[] = {
        {".", "1", "Длина, м: введите число больше 0 и не больше 1000."},
        {",", "1", "Длина, м: введите число больше 0 и не больше 1000."},
        {"", "1", "Длина, м: введите число больше 0 и не больше 1000."},
        {"3", "abc", "Ширина, м: введите число больше 0 и не больше 1000."},
        {"0", "1", "Длина, м: введите число больше 0 и не больше 1000."},
        {"-2", "1", "Длина, м: введите число больше 0 и не больше 1000."},
        {"3", "0,0", "Ширина, м: введите число больше 0 и не больше 1000."},
        {"1001", "1", "Длина, м: введите число больше 0 и не больше 1000."},
    };
    for (const TCase &c : cases) {
        TTwoSegments t;
        const TArea before = t.Net.Area[1];
        TFpar popup(nullptr);
        QStringList messages;
        // Collects the refusals so that their text and number can be compared.
        popup.OnMessage = [&](const QString &m) { messages << m; };
        // Prepare fills the fields without a modal loop, so the test can set them and call Apply
        // directly.
        popup.Prepare(&t.Net, 1, mtScenario);
        // Asks for the direction to be turned as well. If Apply swapped the ends before checking
        // the sizes, SameArea would see it in Top1 and Top2.
        popup.CBarrow->setChecked(true);
        popup.Ledit->setText(QString::fromUtf8(c.Length));
        popup.Dedit->setText(QString::fromUtf8(c.Width));
        EXPECT_FALSE(popup.Apply()) << c.Length << " x " << c.Width;
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.Message)});
        EXPECT_TRUE(SameArea(t.Net.Area[1], before)) << c.Length << " x " << c.Width;
    }
}

TEST(TFpar, TypedSizesAreKeptAsTypedAndRefusedByName)
{
    // Nothing typed is dropped: a letter, an exponent or a minus stays and is refused on Apply with
    // the field's range, never read as another number ("1a.2,-5" once became 1.25, "1e308" 1308).
    const struct {
        const char *Typed;
        const char *Message; // empty: taken
        // The stored length, looked at just for the cases without a message.
        double Length;
    } cases[] = {
        {"1a.2,-5", "Длина, м: введите число больше 0 и не больше 1000.", 0},
        {"-2", "Длина, м: введите число больше 0 и не больше 1000.", 0},
        {"1e308", "Длина, м: введите число больше 0 и не больше 1000.", 0},
        {"0,0004", "Длина, м: введите число больше 0 и не больше 1000.", 0},
        {"12,3456", "", 12.346},
        {"1e2", "", 100},
    };
    // Lengths are kept to three decimals: 12,3456 is stored as 12.346. By the same rule 0,0004,
    // though above zero, comes to 0.000 and is refused. The exponent form is a valid number, so
    // 1e2 gives 100, while 1e308 exceeds the limit of 1000.
    for (const auto &c : cases) {
        TTwoSegments t;
        TFpar popup(nullptr);
        QStringList messages;
        popup.OnMessage = [&](const QString &m) { messages << m; };
        popup.Prepare(&t.Net, 1, mtBase);
        // Prepare has put the current length into the field, and typing would otherwise add to it.
        popup.Ledit->clear();
        Type(popup.Ledit, QString::fromUtf8(c.Typed));
        EXPECT_EQ(popup.Ledit->text(), QString::fromUtf8(c.Typed));
        // An empty message marks the cases in which Apply must succeed.
        const bool taken = *c.Message == 0;
        EXPECT_EQ(popup.Apply(), taken) << c.Typed;
        EXPECT_EQ(messages, taken ? QStringList() : QStringList{QString::fromUtf8(c.Message)}) << c.Typed;
        if (taken)
            EXPECT_DOUBLE_EQ(t.Net.Area[1].l, c.Length) << c.Typed;
    }
}

TEST(TFpar, DuplicateCalculationPointIsRefusedAndTheSegmentKept)
{
    TTwoSegments t;
    t.Net.Area[2].CalcPoint = QStringLiteral("Выход");
    const TArea before = t.Net.Area[1];
    TFpar popup(nullptr);
    QStringList messages;
    popup.OnMessage = [&](const QString &m) { messages << m; };
    popup.Prepare(&t.Net, 1, mtScenario);
    // In a scenario the box can be ticked, but the name field stays disabled as long as the
    // segment has no calculation point.
    EXPECT_TRUE(popup.chkCalcPoint->isEnabled());
    EXPECT_FALSE(popup.edtCalcPoint->isEnabled());
    // click() acts as the user does and also emits clicked(), which setChecked() would not.
    popup.chkCalcPoint->click();
    EXPECT_EQ(popup.edtCalcPoint->text(), QStringLiteral("2")); // the next free name
    // Differs from the other segment's "Выход" just in the case of the first letter, so names have
    // to be compared without regard to case.
    popup.edtCalcPoint->setText(QStringLiteral("выход"));
    popup.CBarrow->setChecked(true);
    EXPECT_FALSE(popup.Apply());
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("Расчетная точка \"выход\" уже существует. Задайте другое имя.")});
    EXPECT_TRUE(SameArea(t.Net.Area[1], before));

    // Another name goes through, the arrow turns once.
    popup.edtCalcPoint->setText(QStringLiteral("Лестница"));
    EXPECT_TRUE(popup.Apply());
    EXPECT_EQ(t.Net.Area[1].CalcPoint, QStringLiteral("Лестница"));
    // The ends go from 1-2 to 2-1. Had the refused Apply already turned the segment, this second
    // one would have turned it back to 1-2.
    EXPECT_EQ(QPoint(t.Net.Area[1].Top1, t.Net.Area[1].Top2), QPoint(2, 1));
}

TEST(TFpar, CalculationPointOnlyInScenariosButKeptInTheBaseModel)
{
    TTwoSegments t;
    t.Net.Area[1].CalcPoint = QStringLiteral("7");
    TFpar popup(nullptr);
    popup.Prepare(&t.Net, 1, mtBase);
    // In the base model the box is locked but still shows the existing point, and Apply must write
    // the name back rather than clear it.
    EXPECT_FALSE(popup.chkCalcPoint->isEnabled());
    EXPECT_TRUE(popup.chkCalcPoint->isChecked());
    EXPECT_EQ(popup.edtCalcPoint->text(), QStringLiteral("7"));
    EXPECT_TRUE(popup.Apply());
    EXPECT_EQ(t.Net.Area[1].CalcPoint, QStringLiteral("7"));

    // The same popup is prepared again for another model type, so Prepare has to reset the enabled
    // state left by the first call.
    popup.Prepare(&t.Net, 1, mtScenario);
    popup.chkCalcPoint->click(); // clearing removes the point
    EXPECT_TRUE(popup.edtCalcPoint->text().isEmpty());
    EXPECT_TRUE(popup.Apply());
    EXPECT_FALSE(t.Net.Area[1].HasCalcPoint());
}

TEST(TFpar, PictureOnRequest)
{
    // The variable names a file, but just its folder is used: the picture is saved there as
    // area_param.png.
    const QString file = qEnvironmentVariable("QV_SHELL_SCREENSHOT");
    if (file.isEmpty())
        GTEST_SKIP() << "QV_SHELL_SCREENSHOT not set";
    TTwoSegments t;
    TFpar popup(nullptr);
    popup.Prepare(&t.Net, 1, mtScenario);
    popup.show();
    // Lets the pending layout and paint events run before the popup is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(popup.grab().save(QFileInfo(file).absoluteDir().filePath(QStringLiteral("area_param.png"))));
}

namespace {

// A new project whose segments are edited as the plan's double click edits them.
class TSegmentEdit : public testing::Test, public IModelBeforeChange {
protected:
    TShownDialogsPrompts prompts;
    // Notes each question and can turn the permission off but never on, so a refusal already
    // present in ACanChange survives.
    void ModelBeforeChange(TFireModel *, TTDItemType AObjectType, bool &ACanChange) override
    {
        Asked << AObjectType;
        ACanChange = ACanChange && AllowChange;
    }
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        // Redirected before the project is created, so that what it writes to the application
        // folders lands in the temporary directory.
        RedirectAppFolders(base.path());
        FreeGlobalState();
        project = std::make_unique<TFMScenario>(nullptr, base.path() + QStringLiteral("/tmp"));
        project->New();
        cmds = std::make_unique<TProjectCommands>(project.get(), &dialogs);
        cmds->InstallHooks();
        RegisterObjectEditors(*cmds);
        project->SetOnModelBeforeChange(this);
        net = project->BaseModel()->Hollant();
        ASSERT_NE(net, nullptr);
        // Nodes are numbered from 1 and the new project may already contain some, so the two nodes
        // added below get the numbers first and first + 1.
        const int first = net->GetNodeSize() + 1;
        for (int x : {0, 100}) {
            TNode node;
            node.Init();
            node._type = ntNode;
            node.etag = 1;
            node.X = x;
            net->Node.push_back(std::move(node));
        }
        net->AddArea(first, first + 1, atHorizontal);
        // The new segment is the last one, so its number equals the count.
        segment = net->GetAreaSize();
        net->Area[segment].l = 4;
        net->Area[segment].Sh = 1;
    }
    void TearDown() override
    {
        // The commands hold a raw pointer to the project and must go first. The project has this
        // fixture as its listener, so it is released here while the fixture is still whole.
        cmds.reset();
        project.reset();
        FreeGlobalState();
        RedirectAppFolders(QString());
    }
    // This is the current position in the history, not its length, so an undo lowers it.
    int Steps() const { return project->UndoRedo()->CurPos(); }

    // Declared first: the hooks the editors filled are put back last.
    TWiringRestore wiring;
    QTemporaryDir base;
    // The commands are given the address of this object, so it is declared before them and
    // destroyed after them.
    TWidgetShellDialogs dialogs;
    std::unique_ptr<TFMScenario> project;
    std::unique_ptr<TProjectCommands> cmds;
    THollant *net = nullptr;
    int segment = 0;
    QList<TTDItemType> Asked;
    bool AllowChange = true;
};

} // namespace

TEST_F(TSegmentEdit, EachAppliedPopupIsOneUndoStep)
{
    const int steps = Steps();
    WhenShown([](TFpar *p) { Key(p->Ledit, Qt::Key_Escape); });
    EXPECT_FALSE(net->EditObject(it_YVArea, segment));
    EXPECT_EQ(Steps(), steps);
    // No permission was asked for, so the question comes after the popup is accepted and not when
    // it opens.
    EXPECT_TRUE(Asked.isEmpty());

    WhenShown([](TFpar *p) {
        // The length is changed but Enter is pressed in the width field: accepting takes over the
        // whole popup, not just the field with the key press.
        p->Ledit->setText(QStringLiteral("12"));
        Key(p->Dedit, Qt::Key_Return);
    });
    EXPECT_TRUE(net->EditObject(it_YVArea, segment));
    EXPECT_EQ(net->Area[segment].l, 12);
    EXPECT_EQ(Asked, QList<TTDItemType>{it_YVArea});
    EXPECT_EQ(Steps(), steps + 1);
    project->UndoRedo()->DoUndo();
    EXPECT_EQ(net->Area[segment].l, 4);

    // A refused change leaves the segment as it was and records nothing.
    AllowChange = false;
    WhenShown([](TFpar *p) {
        p->Ledit->setText(QStringLiteral("20"));
        Key(p->Ledit, Qt::Key_Return);
    });
    // The popup itself is accepted with Enter here; the result is false because the listener
    // refuses the change.
    EXPECT_FALSE(net->EditObject(it_YVArea, segment));
    EXPECT_EQ(net->Area[segment].l, 4);
    // The undo above moved the position back to its starting value, and the refused edit adds
    // nothing to it.
    EXPECT_EQ(Steps(), steps);
}

TEST(TFpar, EnterInEveryFieldAcceptsThePopup)
{
    const struct {
        const char *Field;
        // The fields are of different widget classes, so each lambda hands its field back as a
        // plain QWidget.
        std::function<QWidget *(TFpar *)> Widget;
    } fields[] = {
        {"Ledit", [](TFpar *p) { return p->Ledit; }},
        {"Dedit", [](TFpar *p) { return p->Dedit; }},
        {"KeEdit", [](TFpar *p) { return p->KeEdit; }},
        {"edtCalcPoint", [](TFpar *p) { return p->edtCalcPoint; }},
    };
    TShownDialogsPrompts prompts;
    for (const auto &f : fields) {
        TTwoSegments t;
        TFpar popup(nullptr);
        WhenShown([&f](TFpar *p) {
            // The name field is disabled until the box is ticked, and a disabled widget does not
            // handle keys, so the click is needed for the edtCalcPoint case.
            p->chkCalcPoint->click();
            p->edtCalcPoint->setText(QStringLiteral("7"));
            Key(f.Widget(p), Qt::Key_Return);
        });
        EXPECT_TRUE(popup.par(&t.Net, 1, mtScenario)) << f.Field;
        // The name is set in each round, whichever field gets the key, so finding it in the
        // segment proves that Enter applied the popup and did not merely close it.
        EXPECT_EQ(t.Net.Area[1].CalcPoint, QStringLiteral("7")) << f.Field;
    }
}
