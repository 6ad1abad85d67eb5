// Every input editor of the industrial method opened offscreen on one fixture assessment and
// drawn into a PNG (kept in QV_RISK_EDITOR_PNG, or in a temporary folder), so that a layout that
// breaks or an editor that throws on real data shows up here.
#include "GeneralProjectFixture.h"
#include "common/RecordingPrompts.h"
#include "risk/ui/RadioGroupCalcEdit.h"
#include "risk/ui/fEffectCalc.h"
#include "risk/ui/fExitProbabilitySelect.h"
#include "risk/ui/fFireProtectionSystems.h"
#include "risk/ui/fSelectExit.h"
#include "risk/ui/fSelectStartEvacTimeProm.h"
#include "risk/ui/frCombustibleLoad.h"
#include "risk/ui/frGroupInRoom.h"
#include "risk/ui/frGroupListEditor.h"
#include "risk/ui/frGroupPost.h"
#include "risk/ui/frPromRisks.h"
#include "risk/ui/frRoomScenarioParams.h"
#include "risk/ui/uRiskEditorKit.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>

namespace {

// The constructor fills one assessment with two groups, room hours, a combustible load, one
// detector row and zone results, and the test then opens the editors on it. Shoot draws each one,
// Prompts answers the dialogs in place of a user, and Shown collects the messages so that the test
// can demand there were none.
class TRiskEditorsSmokeTest : public TAssessTest {
protected:
    TRiskEditorsSmokeTest()
    {
        AddModels(1);
        Gp().SyncData(true);
        TGeneralProject &gp = Gp();
        gp.SetZdanieClass(bcF5_1);
        gp.PromZdanie().chkHaveInfoAboutPersonInRoom = true;
        const char *names[] = {"Рабочие", "ИТР"};
        for (int i = 0; i < 2; ++i) {
            TGroup *g = gp.GroupList().Add();
            g->Name = QString::fromUtf8(names[i]);
            g->HoursInDay = 8;
            g->DaysInYear = 247;
            TPost *p = g->PostList().Add();
            p->Name = QStringLiteral("Оператор");
            p->Amount = 5 + i;
            // The same group pointer goes into the scenario's list, so the project and the
            // scenario refer to one group object.
            Scen(0)->GroupList.append(g);
        }
        int k = 0;
        for (TRoomR *room : gp.RoomList()) {
            // Hours for the first group rise room by room: 3, 4, 5. With three rooms that makes
            // 12, more than the group's 8 hours in a day, which is what provokes the warning
            // checked in the test.
            room->SelfGroups().GetItem(gp.GroupList().Items(0))->HoursInDay = 3 + k++;
            room->Aps = true;
        }
        TFloorR *floor = gp.FloorList().Add();
        floor->Name = QStringLiteral("1 этаж");
        TCombustibleLoad *load = floor->CombustibleLoadList().Add();
        load->RoomName = QStringLiteral("101");
        load->ViewName = QStringLiteral("Мебель");
        load->Placing = QStringLiteral("равномерно, по всей площади помещения");
        load->Amount = 10;
        TPromZdanie &z = gp.PromZdanie();
        z.ArAPSTable.Cell(TDeviceTable::colName, 0) = QStringLiteral("Извещатель");
        z.ArAPSTable.Cell(TDeviceTable::colMtbf, 0) = QStringLiteral("60000");
        // This probability must appear unchanged, comma included, in the fire protection form. The
        // row count below has to match the single row filled here.
        z.ArAPSTable.Cell(TDeviceTable::colProbability, 0) = QStringLiteral("0,98");
        z.ArAPSStrCount = 1;
        z.SetrgAps(3);
        ZoneResult(Project->GetModel(1),
                   {{QStringLiteral("1"), 0, 1, 90, true}, {QString(), 0, 0, 200}, {QString(), 1, 0, 200}},
                   1);
        // Runs after the zone results are written, because the scenario results are calculated
        // from them.
        gp.UpdateResultCalc();

        const QByteArray keep = qgetenv("QV_RISK_EDITOR_PNG");
        // An unset and an empty variable both lead to the temporary folder, which is deleted
        // together with the fixture. A folder named by the variable stays.
        Folder = keep.isEmpty() ? PngDir.path() : QString::fromLocal8Bit(keep);
        QDir().mkpath(Folder);
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            // Only plain messages are kept; prompts of other kinds pass without a trace here.
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                Shown << APrompt.Text;
        };
    }

    // Draws the widget as it would show and saves it; the picture must not be one flat colour.
    void Shoot(QWidget &AWidget, const QString &AName)
    {
        // The size hint of a frame without a parent can be tiny or invalid, so 900 by 420 is the
        // lower limit in each direction.
        AWidget.resize(AWidget.sizeHint().expandedTo(QSize(900, 420)));
        AWidget.show();
        // Lets the pending show, layout and paint events run before the widget is grabbed.
        QApplication::processEvents();
        const QImage image = AWidget.grab().toImage();
        AWidget.hide();
        const QString file = Folder + QLatin1Char('/') + AName + QStringLiteral(".png");
        // A failed ASSERT leaves only this helper, so the test goes on with the next editor. It
        // also guards the pixel reads below, since a null image cannot be saved.
        ASSERT_TRUE(image.save(file)) << file.toStdString();
        EXPECT_GT(QFileInfo(file).size(), 1000) << AName.toStdString();
        const QRgb first = image.pixel(0, 0);
        bool varied = false;
        // Compares every seventh pixel in both directions with the top left one and stops at the
        // first difference. A picture of 900 by 420 pixels takes at most 129 * 60 = 7740 reads.
        for (int y = 0; y < image.height() && !varied; y += 7)
            for (int x = 0; x < image.width() && !varied; x += 7)
                varied = image.pixel(x, y) != first;
        EXPECT_TRUE(varied) << AName.toStdString() << " is blank";
    }

    QTemporaryDir PngDir;
    QString Folder;
    TRecordingPrompts Prompts;
    QStringList Shown;
};

} // namespace

TEST_F(TRiskEditorsSmokeTest, EveryEditorOpensOnTheFixtureAndIsDrawn)
{
    TGroupPostFrame groups;
    groups.Load(&Gp());
    EXPECT_EQ(groups.PostModel()->rowCount(), 2);
    Shoot(groups, QStringLiteral("GroupPost"));

    TGroupListEditorFrame scenarioGroups;
    scenarioGroups.Load(&Gp(), Scen(0));
    Shoot(scenarioGroups, QStringLiteral("GroupListEditor"));

    TGroupInRoomFrame rooms;
    QString hint;
    // Connected before Load, because the warning is expected from loading alone, with no edit
    // made.
    QObject::connect(&rooms, &TGroupInRoomFrame::WarningHintChange,
                     [&](const QString &AHint) { hint = AHint; });
    rooms.Load(&Gp());
    // The first number is the group's hours in a day, the second the sum over the rooms: 3 + 4 + 5
    // = 12.
    EXPECT_EQ(hint, QStringLiteral("Превышено количество часов в комнатах у группы Рабочие: 8/12"));
    Shoot(rooms, QStringLiteral("GroupInRoom"));
    // The calc edit is looked up as a child of the frame only after the cell has been put into
    // edit mode.
    rooms.Grid()->edit(rooms.Model()->index(0, TGroupInRoomFrame::colExit));
    auto *edit = rooms.findChild<TMyDBCalcEdit *>(QStringLiteral("ceExitProbability"));
    ASSERT_NE(edit, nullptr);
    edit->DropDown();
    // The drop-down is a widget of its own, so it gets a separate picture.
    Shoot(*edit->Popup(), QStringLiteral("ExitProbabilityDropDown"));
    edit->PopupCloseUp(false);

    TCombustibleLoadFrame loads;
    loads.Load(&Gp());
    EXPECT_EQ(loads.Rows().size(), 2);
    Shoot(loads, QStringLiteral("CombustibleLoad"));

    TFireProtectionSystemsForm systems;
    systems.Load(&Gp());
    EXPECT_EQ(systems.Value(TFireProtectionSystemsForm::sysAps)->text(), QStringLiteral("0,98"));
    Shoot(systems, QStringLiteral("FireProtectionSystems"));

    int dialogs = 0;
    // Stands in for the user in each dialog run from here on: draws it, counts it and accepts it.
    // It holds references to locals of this test, so no dialog may run after the test body ends.
    Prompts.Run = [&](QDialog &ADialog) {
        Shoot(ADialog, ADialog.metaObject()->className());
        ++dialogs;
        // Only this dialog gets a choice, its second radio button, which stands for the 0.001
        // expected in the rooms below.
        if (auto *select = qobject_cast<TfrmExitProbabilitySelect *>(&ADialog))
            select->RadioGroup()->findChildren<QRadioButton *>().at(1)->click();
        return int(QDialog::Accepted);
    };
    TDeviceTable &table = Gp().PromZdanie().ArAPSTable;
    // The count and the parallel flag are local copies, while the table is the project's own.
    std::uint8_t count = Gp().PromZdanie().ArAPSStrCount;
    bool parallel = false;
    EXPECT_TRUE(EditSystemTable(nullptr, table, count, parallel));
    double value = 0;
    TPdv pdv = pdvAvalaible;
    EXPECT_TRUE(TEvacForm::SelectValue(nullptr, value, pdv));
    std::uint8_t type = 0;
    QString time;
    // Accepting is not enough here: without a chosen time the form reports false, whereas the exit
    // form above returns true on a bare accept.
    EXPECT_FALSE(TStartEvacForm::SelectValue(nullptr, type, time)) << "nothing was chosen";

    // The scenario page: its hidden inputs and its room frame, with "Установить для всех помещений".
    TPromRisksFrame scenarioInputs;
    scenarioInputs.Load(Scen(0));
    scenarioInputs.Save();
    TfrRoomScenarioParamsFrame &roomFrame = scenarioInputs.RoomFrame();
    ASSERT_EQ(roomFrame.Model()->rowCount(), 2);
    // Opens the exit probability dialog, the fourth one, and the value picked there must reach
    // every room result of the scenario.
    roomFrame.SetExitProbabilityForAll();
    for (const auto &item : Scen(0)->RoomResultList())
        EXPECT_EQ(item->ExitProbability, 0.001);
    EXPECT_TRUE(Scen(0)->Changed());
    Shoot(roomFrame, QStringLiteral("RoomScenarioParams"));
    // One each for the system table, the exit form, the start time form and the exit probability
    // choice.
    EXPECT_EQ(dialogs, 4);
    // Covers the whole test: a message shown by any editor above fails it, and its text is
    // printed.
    EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
}
