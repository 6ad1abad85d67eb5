// The set-scale dialog: result codes, the entered length, the default scale and placement.
#include "base/ui/USetScale.h"

#include "base/FloatUtils.h"
#include "base/u_Floors.h"
#include "common/WindowPromptsScope.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs AAct on the first modal widget of type T once it is up.
template <class T> void WhenModalOf(std::function<void(T *)> AAct)
{
    // A modal dialog blocks its caller, so the action is scheduled beforehand and runs from the
    // dialog's own event loop. Call this before the line that opens the dialog.
    auto *timer = new QTimer;
    // Shared, because the lambda captures by value and the count has to last from tick to tick.
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        // Gives up after about 500 ticks of 10 ms, some five seconds, so a dialog that does not
        // appear leaves no timer running.
        if (w || ++*ticks > 500) {
            // Stopped before AAct runs, so the action happens once even if it lets further events
            // through.
            timer->stop();
            timer->deleteLater();
        }
        if (w)
            AAct(w);
    });
    timer->start(10);
}

// Two floors; floor 0 has two points 200 pixels apart.
struct ScaleFixture {
    TFloorList floors{true};
    // Both pointers are borrowed from the floors in the list and are valid as long as the fixture.
    TScale *scale;
    TScale *other;
    ScaleFixture()
    {
        floors.Add(std::make_unique<TFloor>());
        floors.Add(std::make_unique<TFloor>());
        scale = floors.GetItem(0)->Scale();
        other = floors.GetItem(1)->Scale();
        scale->AddPoint({0, 0});
        // 120 across and 160 down make a distance of 200, so a length of 10 gives a scale of 10 /
        // 200 = 0.05.
        scale->AddPoint({120, 160});
    }
};

} // namespace

TEST(TFSetScale, ButtonsGiveTheirCodes)
{
    // The codes checked here: 1 for accept, 12 for accept on all floors, 2 for cancel or close, 11
    // for reset.
    struct Case {
        const char *name;
        bool forAll;
        std::function<void(TFSetScale &)> act;
        int code;
        double scale;
    } cases[] = {
        {"accept", false, [](TFSetScale &d) { d.Button1->click(); }, 1, 0.05},
        {"accept for all", false,
         [](TFSetScale &d) {
             d.cbForAll->setChecked(true);
             d.Button1->click();
         },
         12, 0.05},
        {"forced for all", true, [](TFSetScale &d) { d.Button1->click(); }, 12, 0.05},
        {"cancel", false, [](TFSetScale &d) { d.Button2->click(); }, 2, 0},
        {"closed", false, [](TFSetScale &d) { d.reject(); }, 2, 0},
        {"reset", false, [](TFSetScale &d) { d.btClear->click(); }, 11, 0},
    };
    for (const auto &c : cases) {
        ScaleFixture f;
        TFSetScale dlg(f.scale, &f.floors, c.forAll);
        // Entered in each case, so the scale of 0 after cancel and close shows that the typed
        // length was not applied.
        dlg.EditLength->setText(QStringLiteral("10"));
        c.act(dlg);
        EXPECT_EQ(dlg.Code(), c.code) << c.name;
        EXPECT_DOUBLE_EQ(f.scale->Scale(), c.scale) << c.name;
        // Reset removes the points as well; the other ways out leave both in place.
        if (c.code == 11)
            EXPECT_TRUE(f.scale->Points.isEmpty());
        else
            EXPECT_EQ(f.scale->Points.size(), 2) << c.name;
    }
}

TEST(TFSetScale, OpensWithTheCurrentLengthAndForcedChoiceForAll)
{
    // Pins the decimal separator to a comma, so the expected "12,5" does not depend on the
    // machine's settings.
    TFormatSettingsScope pin(QLatin1Char(','));
    ScaleFixture f;
    f.scale->SetLength(12.5);
    f.scale->Update();
    f.floors.SetupScaleByDefault(f.scale);
    TFSetScale forced(f.scale, &f.floors, true);
    EXPECT_EQ(forced.EditLength->text(), QStringLiteral("12,5"));
    EXPECT_TRUE(forced.chkIsDefault->isChecked());
    EXPECT_TRUE(forced.cbForAll->isChecked());
    EXPECT_FALSE(forced.cbForAll->isEnabled());
    EXPECT_EQ(forced.windowTitle(), QStringLiteral("Установка масштаба"));

    ScaleFixture g;
    TFSetScale free(g.scale, &g.floors, false);
    EXPECT_EQ(free.EditLength->text(), QStringLiteral("0"));
    EXPECT_FALSE(free.cbForAll->isChecked());
    EXPECT_TRUE(free.cbForAll->isEnabled());
}

TEST(TFSetScale, LengthAcceptsPointOrCommaWithBlanks)
{
    for (const char *text : {"2.5", "2,5", "  2,5 ", " 2.5"}) {
        ScaleFixture f;
        TFSetScale dlg(f.scale, &f.floors, false);
        dlg.EditLength->setText(QString::fromLatin1(text));
        dlg.Button1->click();
        EXPECT_EQ(dlg.Code(), 1) << text;
        EXPECT_DOUBLE_EQ(f.scale->Length(), 2.5) << text;
        EXPECT_DOUBLE_EQ(f.scale->Scale(), 2.5 / 200) << text;
    }
}

TEST(TFSetScale, UnusableLengthKeepsTheDialogOpenAndTheScale)
{
    const TWindowPromptsScope prompts;
    for (const char *text : {"", "abc", "1.234,5", "0", "-3"}) {
        ScaleFixture f;
        // A known state to compare with afterwards: 10 over 200 pixels is 0.05, and the scale is
        // the default one.
        f.scale->SetLength(10);
        f.scale->Update();
        f.scale->SetIsDefault(true);
        TFSetScale dlg(f.scale, &f.floors, false);
        dlg.show();
        dlg.EditLength->setText(QString::fromLatin1(text));
        bool warned = false;
        // Has to be set up before the click, which does not return until the warning box is
        // closed.
        WhenModalOf<QMessageBox>([&warned](QMessageBox *box) {
            warned = true;
            box->accept();
        });
        dlg.Button1->click();
        EXPECT_TRUE(warned) << text;
        EXPECT_TRUE(dlg.isVisible()) << text;
        // Nothing was accepted, so the code is the same as for cancel.
        EXPECT_EQ(dlg.Code(), 2) << text;
        EXPECT_DOUBLE_EQ(f.scale->Scale(), 0.05) << text;
        EXPECT_EQ(f.scale->Points.size(), 2) << text;
        EXPECT_TRUE(f.scale->IsDefault()) << text;
        dlg.hide();
    }
}

TEST(TFSetScale, TickedDefaultMovesTheDefaultHereAndUntickingKeepsIt)
{
    ScaleFixture f;
    f.other->AddPoint({0, 0});
    f.other->AddPoint({0, 100});
    f.other->SetLength(1);
    f.other->Update();
    // The default starts on the other floor, so the first dialog has to take it away from there.
    f.floors.SetupScaleByDefault(f.other);
    {
        TFSetScale dlg(f.scale, &f.floors, false);
        dlg.EditLength->setText(QStringLiteral("10"));
        dlg.chkIsDefault->setChecked(true);
        dlg.Button1->click();
    }
    EXPECT_TRUE(f.scale->IsDefault());
    EXPECT_FALSE(f.other->IsDefault());
    {
        TFSetScale dlg(f.scale, &f.floors, false);
        // Clearing the tick does not take the default away; in this test it moves when another
        // scale is ticked.
        dlg.chkIsDefault->setChecked(false);
        dlg.Button1->click();
    }
    EXPECT_TRUE(f.scale->IsDefault());
}

// A negative coordinate centres the dialog on the main window along that axis alone; otherwise it
// opens at the point's x and 10 pixels below its y. For -1, -1 that is 100 + 701 / 2 = 450 and 50
// + 650 / 2 = 375, in whole pixels.
TEST(TFSetScale, PlacementCentresOnNegativeAxesAndStaysOnScreen)
{
    const QSize dlg(300, 150);
    const QRect main(100, 50, 1001, 800);
    const QSize screen(1920, 1080);
    struct Case {
        QPoint point;
        QPoint expected;
    } cases[] = {
        {{-1, -1}, {100 + 701 / 2, 50 + 650 / 2}}, {{400, 300}, {400, 310}},
        {{1800, 300}, {1920 - 300, 310}},      // would pass the right edge
        {{400, 1000}, {400, 1000 - 150 - 10}}, // would pass the bottom edge
        {{-1, 500}, {100 + 701 / 2, 510}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFSetScale::Placement(c.point, dlg, main, screen), c.expected)
            << c.point.x() << "," << c.point.y();
}

TEST(TFSetScale, OpenModalReturnsTheCodeAndRendersToPng)
{
    const TWindowPromptsScope prompts;
    ScaleFixture f;
    // Scheduled first, since OpenModal returns only after the dialog has closed. The length of 20
    // over 200 pixels gives the 0.1 expected below, and the ticked box gives code 12.
    WhenModalOf<TFSetScale>([](TFSetScale *d) {
        EXPECT_FALSE(d->grab().toImage().isNull());
        d->EditLength->setText(QStringLiteral("20"));
        d->cbForAll->setChecked(true);
        d->Button1->click();
    });
    EXPECT_EQ(TFSetScale::OpenModal(f.scale, &f.floors, QPoint(-1, -1), false), 12);
    EXPECT_DOUBLE_EQ(f.scale->Scale(), 0.1);

    // The same scale again, now with points and a length, so the reset has something to clear.
    WhenModalOf<TFSetScale>([](TFSetScale *d) { d->btClear->click(); });
    EXPECT_EQ(TFSetScale::OpenModal(f.scale, &f.floors, QPoint(10, 10), false), 11);
    EXPECT_TRUE(f.scale->IsEmpty());
}
