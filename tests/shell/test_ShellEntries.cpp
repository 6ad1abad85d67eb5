// Shell parts read by value: a dictionary item compared with another by one attribute, where a
// property row puts its control and "..." button and what a zero reads as, the scenario popup
// nothing shows, and the command that opens the home folder.
#include "ShellFixture.h"
#include "base/u_HostServices.h"
#include "common/HostServicesScope.h"
#include "shell/u_TmaxDict.h"
#include "shell/ui/props/DlgProps.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The region is stored as the item's name, so comparing by NAME compares regions.
std::unique_ptr<TTmaxItem> Tmax(const QString &ARegion, const QString &APlace, double ATmax)
{
    auto item = std::make_unique<TTmaxItem>();
    item->SetName(ARegion);
    item->SetPlace(APlace);
    item->SetTmax(ATmax);
    return item;
}

// Reduces a comparison result to -1, 0 or 1, so the table does not depend on its size: -7 gives 0
// - 1 = -1.
int Sign(int AValue)
{
    return (AValue > 0) - (AValue < 0);
}

} // namespace

TEST(TDictItem, CompareAttrOrdersTwoItemsByOneAttribute)
{
    const auto moscow = Tmax(QStringLiteral("москва"), QStringLiteral("Зеленоград"), 36.5);
    const auto kazan = Tmax(QStringLiteral("Казань"), QStringLiteral("зеленодольск"), 38);
    // The sign is that of Left against Right. The places share their first six letters once
    // upper-cased and part at the seventh, where Г comes before Д.
    const struct {
        const char *Attr;
        const TTmaxItem *Left;
        const TTmaxItem *Right;
        int Sign;
    } cases[] = {
        {"NAME", kazan.get(), moscow.get(), -1}, // upper-cased: КАЗАНЬ before МОСКВА
        {"NAME", moscow.get(), kazan.get(), 1},
        {"PLACE", moscow.get(), kazan.get(), -1}, // ЗЕЛЕНОГ... before ЗЕЛЕНОД..., whatever the case
        {"TMAX", moscow.get(), kazan.get(), -1}, // as numbers
        {"TMAX", kazan.get(), kazan.get(), 0},
    };
    for (const auto &c : cases) {
        // 99 is not a result the table expects, so a call that returned true without setting it
        // would fail the sign check.
        int result = 99;
        ASSERT_TRUE(c.Left->CompareAttr(QString::fromLatin1(c.Attr), *c.Right, result)) << c.Attr;
        EXPECT_EQ(Sign(result), c.Sign) << c.Attr;
    }
    // The return value tells whether the attribute is known. For an unknown one the result must
    // stay as the caller left it.
    int untouched = 99;
    EXPECT_FALSE(moscow->CompareAttr(QStringLiteral("COLOR"), *kazan, untouched));
    EXPECT_EQ(untouched, 99);
    // The base item knows only the name.
    TDictItem plain;
    // The left item decides what can be compared: the right one has a TMAX, but the plain item on
    // the left does not know that attribute.
    EXPECT_FALSE(plain.CompareAttr(QStringLiteral("TMAX"), *kazan, untouched));
}

TEST(TDlgPropPanel, TheControlSitsUnderTheApplyBoxAndMakesRoomForTheButton)
{
    // Rows as a dialog makes them: built, then shown at their own height.
    const auto show = [](TDlgPropPanel &ARow) {
        // The width is fixed at 300, on which the numbers below depend.
        ARow.resize(300, ARow.sizeHint().height());
        ARow.show();
        // Forces the layout to place the children now, since no event loop runs here to do it
        // later.
        ARow.layout()->activate();
    };
    TCtrlDlgProp<QLineEdit> row(nullptr, QStringLiteral("Высота, м:"));
    show(row);
    EXPECT_EQ(row.ControlLeft(), 8);
    // The top is two gaps of 5 plus the height of the check box, so it follows the style's box
    // size.
    EXPECT_EQ(row.ControlTop(), 2 * 5 + row.CheckBox()->height());
    // 8 pixels are left free on both sides: 300 - 16 = 284.
    EXPECT_EQ(row.ControlWidth(), 300 - 16);
    const QRect control = row.Ctrl()->geometry();
    // The computed position has to match where the layout really put the control.
    EXPECT_EQ(control.topLeft(), QPoint(row.ControlLeft(), row.ControlTop()));
    EXPECT_EQ(control.width(), row.ControlWidth());
    EXPECT_FALSE(row.ShowExtButton());

    TCtrlDlgProp<QLineEdit> withButton(nullptr, QStringLiteral("Материал:"));
    withButton.SetShowExtButton(true);
    show(withButton);
    ASSERT_TRUE(withButton.ShowExtButton());
    // The button's side is read from the widget, as only its minimum of 22 is fixed.
    const int side = withButton.ExtButton()->width();
    EXPECT_GE(side, 22);
    // The button ends where the control area ends. With an area from 8, 284 wide, and a side of 22
    // it starts at 8 + 284 - 22 = 270.
    EXPECT_EQ(withButton.ExtButton()->geometry().left(),
              withButton.ControlLeft() + withButton.ControlWidth() - side);
    EXPECT_EQ(withButton.ExtButton()->geometry().top(), withButton.ControlTop());
    // The control gives up the button's side and one pixel between them: 284 - 22 - 1 = 261.
    // ControlWidth itself still means the whole area, button included.
    EXPECT_EQ(withButton.Ctrl()->width(), withButton.ControlWidth() - side - 1);
    withButton.SetShowExtButton(false);
    // Hiding the button needs another layout pass before the control's width can be read.
    withButton.layout()->activate();
    EXPECT_FALSE(withButton.ShowExtButton());
    EXPECT_EQ(withButton.Ctrl()->width(), withButton.ControlWidth()) << "the width comes back";
}

TEST(TEditDlgProp, EmptyTextIsWhatAZeroReadsAs)
{
    TEditDlgProp<QLineEdit> row(nullptr, QStringLiteral("Момент закрытия, с:"));
    EXPECT_EQ(row.EmptyText(), QString());
    // Set while the row is still inactive, so the click below has to bring the text into the edit.
    row.SetEmptyText(QStringLiteral("Всегда открыт"));
    EXPECT_EQ(row.EmptyText(), QStringLiteral("Всегда открыт"));
    row.CheckBox()->click(); // active: the hint shows
    EXPECT_EQ(row.Ctrl()->placeholderText(), QStringLiteral("Всегда открыт"));
}

using TShellEntries = TShellTest;

TEST_F(TShellEntries, TheScenarioPopupHoldsTheScenarioAndCloneCommandsInOrder)
{
    Start();
    // The popup is asked for directly, as no control opens it.
    QMenu *popup = Actions().FMS_TreeView_PopupMenu();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->objectName(), QStringLiteral("FMS_TreeView_PopupMenu"));
    QStringList entries;
    for (QAction *item : popup->actions()) {
        if (item->isSeparator()) {
            // Separators are recorded too, so the grouping is checked along with the order.
            entries << QStringLiteral("-");
            continue;
        }
        // Each entry is recognised by comparing its pointer with the item registered under a
        // command name, so captions play no part.
        for (const char *name :
             {"act_FMS_AddScenario", "act_FMS_DelScenario", "act_Shem_CloneFromOriginalProject",
              "act_Shem_CloneToOriginalProject", "acYvFromBaseDragOut", "acYvFromOriginalDragOut"})
            if (Actions().TreePopupItem(QLatin1String(name)) == item)
                entries << QLatin1String(name);
    }
    EXPECT_EQ(entries, (QStringList{"act_FMS_AddScenario", "act_FMS_DelScenario", "-",
                                    "act_Shem_CloneFromOriginalProject", "act_Shem_CloneToOriginalProject",
                                    "-", "acYvFromBaseDragOut", "acYvFromOriginalDragOut"}));
    EXPECT_EQ(popup->parent(), nullptr) << "no control shows it";
}

TEST_F(TShellEntries, TheHomeFolderCommandOpensTheHomeFolderWithTheDesktop)
{
    Start();
    // Stands before the replacement below, so that the changed desktop service does not outlast
    // this test.
    const THostServicesScope restore;
    QList<QUrl> opened;
    // Takes the place of the desktop call: the address is recorded, no file manager starts, and
    // true reports success to the command.
    HostServices().OpenWithDesktop = [&](const QUrl &AUrl) {
        opened << AUrl;
        return true;
    };
    Act("act_OpenHomeDir")->trigger();
    // Stops the test unless exactly one address was opened, since first() needs a list that is not
    // empty.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(GetHomeDir()));
    // The folder's closing slash must survive the conversion to a URL and back.
    EXPECT_TRUE(opened.first().toLocalFile().endsWith(QLatin1Char('/')));
}
