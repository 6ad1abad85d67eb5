// The program's own start-up fills every slot through which the lower layers reach the window,
// and no test leaves a slot changed for the tests after it.
#include "base/u_HostServices.h"
#include "base/ui/u_WindowPrompts.h"
#include "common/RecordingPrompts.h"
#include "fire/ui/u_XQ_Proc.h"
#include "project/u_UnionModel.h"
#include "risk/ui/uRiskEditorKit.h"
#include "shell/ShellFixture.h"
#include "shell/WiringSlots.h"
#include "shell/u_ActionBlinking.h"
#include "shell/ui/u_Actions.h"

#include <QApplication>
#include <QIcon>
#include <gtest/gtest.h>
#include <memory>

namespace {

// After each test of this program: a slot the test left changed fails it, named, and is put back
// so that the tests after it start from the same wiring.
class TWiringLeftoverCheck : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo &) override
    {
        FBefore = WiringState();
        FRestore = std::make_unique<TWiringRestore>();
    }
    void OnTestEnd(const testing::TestInfo &) override
    {
        if (!FRestore)
            return;
        const QStringList changed = ChangedWiringSlots(FBefore, WiringState());
        if (!changed.isEmpty())
            ADD_FAILURE() << "Тест оставил изменёнными слоты связи с окном: "
                          << changed.join(QStringLiteral(", ")).toStdString();
        FRestore->Restore(changed);
        FRestore.reset();
    }

private:
    TWiringState FBefore;
    std::unique_ptr<TWiringRestore> FRestore;
};

const bool gLeftoverCheckInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new TWiringLeftoverCheck);
    return true;
}();

std::string Names(const QStringList &ANames)
{
    return ANames.join(QStringLiteral(", ")).toStdString();
}

using TStartupWiring = TShellTest;

TEST_F(TStartupWiring, StartUpFillsEverySlotTheLowerLayersUseToReachTheWindow)
{
    ASSERT_TRUE(gLeftoverCheckInstalled);
    TWiringRestore restore;
    // The start-up installs the window's prompts over the fixture's stand-in, which goes back
    // before the window opens, so nothing is shown.
    const TWiringState before = WiringState();
    // As main() starts the program: the application settings, then the module and the window with
    // the new project.
    InitApplication(*qApp);
    EXPECT_NE(dynamic_cast<TWindowPrompts *>(CurrentUserPrompts()), nullptr)
        << "The start-up installed no window prompts";
    SetUserPrompts(&prompts);
    Start();
    QStringList empty;
    for (const TWiringSlot &slot : WiringSlots())
        if (slot.EmptyReason == nullptr && !slot.IsSet())
            empty << slot.Name;
    // Every member of the host services is on the list the check reads.
    std::size_t listed = 0;
    ForEachHostService(HostServices(), [&listed](const char *, auto &, const char *) { ++listed; });
    EXPECT_EQ(listed * sizeof(std::function<void()>), sizeof(THostServices))
        << "A member of THostServices is missing from ForEachHostService";
    EXPECT_TRUE(empty.isEmpty()) << "Не заполнены при запуске: "
                                 << empty.join(QStringLiteral(", ")).toStdString();
    // A slot listed as left to the layer's own default is not filled by the start-up either: the
    // stand-ins tests put there replace the program's real behaviour, not a wire it sets.
    const TWiringState after = WiringState();
    QStringList filled;
    for (const TWiringSlot &slot : WiringSlots())
        if (slot.EmptyReason != nullptr && before.at(slot.Name) != after.at(slot.Name))
            filled << slot.Name;
    EXPECT_TRUE(filled.isEmpty()) << "Заполнены при запуске, хотя числятся пустыми: " << Names(filled);
    startup.reset();
}

TEST(WiringLeftovers, NameEachSlotATestChangedAndPutItBack)
{
    struct TCase {
        const char *What;
        std::function<void()> Change;
        QStringList Changed;
    };
    const bool blinkIconsWired = bool(TActionBlinking::IconForIndex);
    const std::vector<TCase> cases = {
        {"a stand-in for a window left in the host services",
         [] { HostServices().EditRtf = [](QWidget *, const QString &, QString &, qint64) { return true; }; },
         {QStringLiteral("HostServices().EditRtf")}},
        {"a static setter left filled, and a host service with it",
         [] {
             HostServices().ScaleDialog = [](TScale *, TFloorList *, const QPoint &, bool) { return 2; };
             HostServices().OpenWithDesktop = [](const QUrl &) { return true; };
         },
         {QStringLiteral("HostServices().ScaleDialog"), QStringLiteral("HostServices().OpenWithDesktop")}},
        {"the window pointer of foreground runs left set",
         [] { HostServices().ZoneProgressWindow = [] { return reinterpret_cast<Tf_progress *>(0x10); }; },
         {QStringLiteral("HostServices().ZoneProgressWindow")}},
        {"a stand-in for the prompts left installed",
         [] {
             static TRecordingPrompts stale;
             SetUserPrompts(&stale);
         },
         {QStringLiteral("SetUserPrompts")}},
        {"prompts installed and taken out again by a stand-in's own scope",
         [] { TRecordingPrompts scoped; },
         {}},
        {"a slot set and put back by the test",
         [] {
             TWiringRestore scope;
             HostServices().PickDevices = [](QWidget *, QList<TPickedDevice> &) { return true; };
         },
         {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const TWiringState before = WiringState();
        {
            TWiringRestore restore;
            c.Change();
            EXPECT_EQ(Names(ChangedWiringSlots(before, WiringState())), Names(c.Changed));
        }
        EXPECT_EQ(Names(ChangedWiringSlots(before, WiringState())), "");
    }
    EXPECT_EQ(bool(TActionBlinking::IconForIndex), blinkIconsWired);

    // A slot filled once for the program's life: its first filling is no leftover; a stand-in in
    // its place, or emptying it, is.
    TWiringRestore restore;
    TActionBlinking::IconForIndex = nullptr;
    const TWiringState emptied = WiringState();
    TActionBlinking::IconForIndex = [](int) { return QIcon(); };
    const TWiringState filled = WiringState();
    EXPECT_EQ(Names(ChangedWiringSlots(emptied, filled)), "");
    EXPECT_EQ(Names(ChangedWiringSlots(filled, emptied)), "TActionBlinking::IconForIndex");
    TActionBlinking::IconForIndex = [](int AIndex) { return AIndex < 0 ? QIcon() : QIcon(); };
    EXPECT_EQ(Names(ChangedWiringSlots(filled, WiringState())), "TActionBlinking::IconForIndex");
}

} // namespace
