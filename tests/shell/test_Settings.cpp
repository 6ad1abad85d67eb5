// The program settings window driven through its widgets: what it shows for stored values, the
// keys an acceptance writes (and a cancel or a refused field does not), its pages, the network
// drawing settings and the mobility-group colours, and the command that opens it.
#include "ShellFixture.h"

#include "base/u_Floors.h"
#include "base/u_IniFile.h"
#include "base/u_Version.h"
#include "base/u_YV_DrawingSets.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_UnionModel.h"
#include "shell/ui/props/u_IsmParamForm.h"
#include "shell/ui/settings/UShortcutEditor.h"
#include "shell/ui/settings/u_Settings.h"
#include "shell/ui/settings/u_SettingsWidgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Each test drives a real window in three steps: stored values go into the global settings or the
// drawing settings, Open builds the window from them, and widgets found by object name are read,
// changed and clicked. Results are then taken from the settings file, from the settings reloaded
// after FreeGlobalState, or from ownSets, which the network drawing points at. The window is given
// raw pointers, so the model must outlive dlg, and the floors and ownSets must outlive the model.
class TSettingsTest : public TShellTest {
protected:
    // The base fixture comes first. The model is then built over a list that already holds one
    // floor.
    void SetUp() override
    {
        TShellTest::SetUp();
        floors.Add(std::make_unique<TFloor>());
        model = std::make_unique<TFireModel>(QString(), nullptr, &floors);
        // The network draws with the test's own settings, read from a file of the test.
        ownSets.LoadFromFile(QString());
        model->Hollant()->DrawingSets = &ownSets;
    }
    // Goes in the reverse order of SetUp: the window was given the model's pointer, so it goes
    // first, and both are gone before the base fixture clears up.
    void TearDown() override
    {
        dlg.reset();
        model.reset();
        TShellTest::TearDown();
    }
    // Stored values must be set before this call. The new window is built before the assignment
    // destroys the previous one, so a reference kept from an earlier Open dangles afterwards.
    // show() does not block, so the test goes on with the window open.
    TfrmSettings &Open(int page = 0)
    {
        dlg = std::make_unique<TfrmSettings>(GlobalState(), model.get(), page);
        dlg->show();
        return *dlg;
    }
    // The search is recursive and matches both the type and the object name, so widgets on pages
    // that are not current are found too. A miss is recorded with the name asked for and null is
    // returned, so the log tells which widget was wanted.
    template <class T> T *Get(const char *name)
    {
        T *w = dlg->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QSpinBox *Spin(const char *name) { return Get<QSpinBox>(name); }
    // Clicks the real button, so the window's own checks run. A refused field leaves the window
    // open, which is why callers look at dlg->result() or the messages.
    void Accept() { Get<QPushButton>("btnOk")->click(); }
    // A missing file reads as empty bytes, so comparing two snapshots also covers the case where
    // the file must not be created at all.
    QByteArray SettingsBytes() const
    {
        QFile f(GlobalState().IniFileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // "SECTION/key" for every key of the settings file.
    QStringList StoredKeys() const
    {
        // A separate reader on the same path sees what is in the file, not what the global
        // settings hold in memory.
        const TIniFile ini(GlobalState().IniFileName);
        QStringList keys;
        for (const QString &s : ini.ReadSections())
            for (const QString &k : ini.ReadSection(s))
                keys << s + QLatin1Char('/') + k;
        // Sorted so that a comparison does not depend on the order in which sections and keys were
        // written.
        keys.sort();
        return keys;
    }

    // Declared before the model, which takes its address, so it is destroyed after it.
    TFloorList floors{true};
    std::unique_ptr<TFireModel> model;
    TYV_DrawingSets ownSets;
    std::unique_ptr<TfrmSettings> dlg;
};

TEST(TSettingsConversions, TransparencyBytesAndPercentagesRoundHalvesToEven)
{
    // A byte becomes a percentage as byte * 100 / 255 and goes back as percent * 255 / 100,
    // rounded each time. 100 gives 39.2, shown as 39, and 39 gives 99.45, stored as 99, so one
    // trip through the window can move a value by one. 150 gives 58.8, shown as 59, and comes back
    // as 150.45, so it is kept. 1 gives 0.39 and is lost to 0.
    const struct {
        int stored, shown, storedBack;
    } cases[] = {{100, 39, 99}, {150, 59, 150}, {0, 0, 0}, {255, 100, 255}, {1, 0, 0}, {128, 50, 128}};
    for (const auto &c : cases) {
        EXPECT_EQ(PercentFromByte(c.stored), c.shown) << c.stored;
        EXPECT_EQ(ByteFromPercent(c.shown), c.storedBack) << c.stored;
    }
    EXPECT_EQ(ByteFromPercent(50), 128); // 127.5: the even neighbour
    EXPECT_EQ(ByteFromPercent(10), 26);  // 25.5
    // Stored colours are low byte red.
    EXPECT_EQ(QColorFromStored(0x0000FF), QColor(255, 0, 0));
    // From the high byte down, F0 is blue, CA is green and A6 is red, the reverse of the usual RGB
    // notation.
    EXPECT_EQ(QColorFromStored(0xF0CAA6), QColor(0xA6, 0xCA, 0xF0));
    // The way back: red 0x12 lands in the low byte and blue 0x56 in the high one.
    EXPECT_EQ(StoredFromQColor(QColor(0x12, 0x34, 0x56)), 0x563412);
}

TEST_F(TSettingsTest, StoredValuesShowConvertedAndClampedAndGoBackUnchangedThatWay)
{
    // The first case takes bytes that are not whole percentages, where 100 comes back as 99 and
    // 150 as itself. The second takes both ends of the range, which must survive exactly.
    const struct {
        int roomTransp, roomShown, roomBack;
        int doorTransp, doorShown, doorBack;
    } cases[] = {{100, 39, 99, 150, 59, 150}, {255, 100, 255, 0, 0, 0}};
    for (const auto &c : cases) {
        // The whole structure is read, changed in one field and set again, so the other room
        // values stay as they were.
        TRoomParams room = GlobalState().RoomParams();
        room.RoomColorTransp = std::uint8_t(c.roomTransp);
        GlobalState().SetRoomParams(room);
        TDoorParams door = GlobalState().DoorParams();
        door.DoorColorTransp = std::uint8_t(c.doorTransp);
        GlobalState().SetDoorParams(door);
        GlobalState().SetAutoSave({true, 0, true, true}); // below the interval's range
        GlobalState().SetCalcPointParams({0, 255, {}});   // below the size's range
        GlobalState().SetHistCopy({true, 200});           // above the count's range
        Open();
        EXPECT_EQ(Spin("RoomColorTransp")->value(), c.roomShown);
        EXPECT_EQ(Spin("DoorColorTransp")->value(), c.doorShown);
        EXPECT_EQ(Spin("AutoSaveInterval")->value(), 1);
        EXPECT_EQ(Spin("CalcPointSize")->value(), 1);
        EXPECT_EQ(Spin("HistCopyMaxCount")->value(), 100);
        // No widget was touched, yet accepting stores what the boxes show, so the out-of-range
        // values are replaced by the clamped ones.
        Accept();
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        FreeGlobalState(); // read back from the file
        EXPECT_EQ(GlobalState().RoomParams().RoomColorTransp, c.roomBack);
        EXPECT_EQ(GlobalState().DoorParams().DoorColorTransp, c.doorBack);
        EXPECT_EQ(GlobalState().AutoSave().Interval, 1);
        EXPECT_EQ(GlobalState().CalcPointParams().Size, 1);
        // The colour stored beside the out-of-range size must come through unchanged.
        EXPECT_EQ(GlobalState().CalcPointParams().Color, 255);
        EXPECT_EQ(GlobalState().HistCopy().MaxCount, 100);
    }
}

TEST_F(TSettingsTest, AcceptingWritesExactlyTheSettingsKeysAndKeepsTheIgnoredVersion)
{
    // Written straight to the file, so its survival shows that accepting keeps a value the test
    // never sets through the window.
    GlobalState().ini->WriteString(QStringLiteral("UPDATE"), QStringLiteral("IgnorVersion"),
                                   QStringLiteral("2.1"));
    FreeGlobalState();
    // The starting point has to be this single key. Otherwise a key left by earlier steps could
    // pass for one written by the acceptance.
    ASSERT_EQ(StoredKeys(), QStringList{QStringLiteral("UPDATE/IgnorVersion")});
    Open();
    EXPECT_TRUE(Get<QCheckBox>("HistCopyEnabled")->isChecked());
    // The box starts checked, as the line above makes sure, so one click turns it off.
    Get<QCheckBox>("HistCopyEnabled")->click();
    Get<QCheckBox>("CheckUpdate")->setChecked(true);
    Get<TColorBox>("BkgColor")->SetColor(0x123456);
    Spin("RoomColorTransp")->setValue(50);
    Accept();
    // Untouched settings are in the list too: accepting writes the full set of keys, not just the
    // four changed here.
    const QStringList expected{
        "AUTOSAVE/BeforeCalc",    "AUTOSAVE/Blinking",   "AUTOSAVE/Enabled",     "AUTOSAVE/Interval",
        "HISTCOPY/Enabled",       "HISTCOPY/MaxCount",   "UPDATE/CheckUpdate",   "UPDATE/IgnorVersion",
        "VIEW/BkgColor",          "VIEW/CalcPointColor", "VIEW/CalcPointSize",   "VIEW/DoorColor1",
        "VIEW/DoorColor2",        "VIEW/DoorColor3",     "VIEW/DoorColorTransp", "VIEW/InvertMouseWheel",
        "VIEW/MarkCalcPointFont", "VIEW/MarkRoomFont",   "VIEW/Resampling",      "VIEW/RoomColor",
        "VIEW/RoomColorTransp",   "VIEW/ShowHint",       "VIEW/VisibleRoomName", "VIEW/WindowColor",
        "VIEW/ZoomToMouse",
    };
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(StoredKeys(), sortedExpected); // no shortcut section, no "ISM/MMColors"
    FreeGlobalState();
    EXPECT_FALSE(GlobalState().HistCopy().Enabled);
    EXPECT_TRUE(GlobalState().Update().CheckUpdate);
    EXPECT_EQ(GlobalState().Update().IgnorVersion, QStringLiteral("2.1"));
    EXPECT_EQ(GlobalState().BkgColor(), 0x123456);
    // 50 percent is 127.5, stored as 128.
    EXPECT_EQ(GlobalState().RoomParams().RoomColorTransp, 128);
    // The door values were not edited but still passed through the percentage box, so this also
    // needs the default transparency to survive that trip.
    EXPECT_EQ(GlobalState().DoorParams(), TDoorParams{});
}

TEST_F(TSettingsTest, CancelWritesNothingAndLeavesTheNetworkAlone)
{
    model->Hollant()->AddNode(0);
    // One node is added and then addressed as Node[1], so nodes count from one.
    ASSERT_EQ(model->Hollant()->GetNodeSize(), 1);
    model->Hollant()->Node[1].number = QStringLiteral("N-1");
    GlobalState().SetShowHint(true);
    // Taken after ShowHint is stored, so any later difference comes from the window.
    const QByteArray before = SettingsBytes();
    // A copy by value, since the window works on the same ownSets object the network uses.
    const TYV_DrawingSets setsBefore = ownSets;
    Open(TfrmSettings::pgEvacView);
    Get<QCheckBox>("ShowHint")->setChecked(false);
    Spin("ShUz")->setValue(12);
    // The warning comes at the click, while the renaming waits for the acceptance. That is why the
    // message is expected here although the node keeps its number after the cancel.
    Get<QCheckBox>("DefaultNodeNum")->click();
    EXPECT_EQ(messages, QStringList{QvApplicationTitle() +
                                    QStringLiteral(": Внимание, все номера узлов, введенные вручную, будут "
                                                   "заменены номерами по умолчанию.")});
    Get<QPushButton>("btnCancel")->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(SettingsBytes(), before);
    EXPECT_EQ(ownSets.ShUz, setsBefore.ShUz);
    EXPECT_EQ(model->Hollant()->Node[1].number, QStringLiteral("N-1"));

    // The same with "Принять" renames the nodes.
    Open(TfrmSettings::pgEvacView);
    Get<QCheckBox>("DefaultNodeNum")->click();
    Accept();
    EXPECT_EQ(model->Hollant()->Node[1].number, DefaultNodeNumber());
}

TEST_F(TSettingsTest, BadNumberTextIsRefusedWithAMessageAndNothingIsWritten)
{
    // Each text breaks its field in its own way: letters, nothing at all, one past either end of
    // the range, or a fraction. The message has to name the field and its limits, so changing a
    // caption or a range in the window means changing this table.
    const struct {
        const char *field;
        const char *text;
        const char *message;
    } cases[] = {
        {"AutoSaveInterval", "abc", "Интервал в минутах: введите целое число от 1 до 255."},
        {"HistCopyMaxCount", "", "Максимальное количество копий: введите целое число от 1 до 100."},
        {"RoomColorTransp", "101", "Прозрачность помещения, %: введите целое число от 0 до 100."},
        {"DoorColorTransp", "-1", "Прозрачность проема, %: введите целое число от 0 до 100."},
        {"CalcPointSize", "3.5", "Размер расчетной точки: введите целое число от 1 до 255."},
        {"DoNum", "2", "Расстояние до номера (пикселей): введите целое число от 3 до 20."},
        {"angle_str", "91", "Угол: введите целое число от 30 до 90."},
    };
    // One snapshot serves every case, because no refusal may write.
    const QByteArray before = SettingsBytes();
    for (const auto &c : cases) {
        messages.clear();
        // A fresh window for each case, so the bad text of the previous field cannot cause the
        // refusal.
        Open(TfrmSettings::pgEvacView);
        // The text goes into the spin box's inner line edit, because setValue would clamp to the
        // range and setText there is not checked by the validator.
        Spin(c.field)->findChild<QLineEdit *>()->setText(QLatin1String(c.text));
        Accept();
        EXPECT_EQ(messages,
                  QStringList{QvApplicationTitle() + QStringLiteral(": ") + QString::fromUtf8(c.message)})
            << c.field;
        // A refusal must keep the window open so that the user can correct the field.
        EXPECT_TRUE(dlg->isVisible()) << c.field;
        EXPECT_NE(dlg->result(), QDialog::Accepted) << c.field;
        EXPECT_EQ(SettingsBytes(), before) << c.field;
    }
    // A minus typed into a box stays, and is refused with the range rather than dropped.
    messages.clear();
    Open(TfrmSettings::pgEvacView);
    QSpinBox *spin = Spin("RoomColorTransp");
    // With everything selected, the typed characters replace the current value instead of joining
    // it.
    spin->selectAll();
    // Unlike setText above, key presses pass through the box's validator, and a plain spin box
    // from 0 to 100 would drop the minus and leave 5, a valid value.
    QTest::keyClicks(spin, QStringLiteral("-5"));
    EXPECT_EQ(spin->text(), QStringLiteral("-5"));
    Accept();
    EXPECT_EQ(messages,
              QStringList{QvApplicationTitle() +
                          QStringLiteral(": Прозрачность помещения, %: введите целое число от 0 до 100.")});
    EXPECT_EQ(SettingsBytes(), before);
}

TEST_F(TSettingsTest, NetworkDrawingSettingsShowAndSaveThroughTheFrame)
{
    const QString file = base.path() + QStringLiteral("/settingsUnion.ini");
    {
        // The inner scope closes this writer before the file is loaded.
        TIniFile ini(file);
        ini.WriteInteger(QStringLiteral("NODE"), QStringLiteral("LNum"), 2);
        ini.WriteInteger(QStringLiteral("NODE"), QStringLiteral("width"), 30);
        ini.WriteInteger(QStringLiteral("NODE"), QStringLiteral("Color"), 0x0A0B0C);
    }
    ownSets.LoadFromFile(file);
    // Loading does not clamp: the 2 from the file is kept as it is, and only the box below raises
    // it to 3.
    ASSERT_EQ(ownSets.DoNum, 2);
    ASSERT_DOUBLE_EQ(ownSets.angle_str, 0.35);
    Open(TfrmSettings::pgEvacView);
    EXPECT_EQ(dlg->Pages()->currentIndex(), TfrmSettings::pgEvacView);
    EXPECT_EQ(Spin("DoNum")->value(), 3);
    // The stored width of 30 is above the box's upper limit and shows as 20.
    EXPECT_EQ(Spin("ShUz")->value(), 20);
    // Kept as a fraction and shown times 100: 0.35 appears as 35, and the 90 set below is stored
    // as 0.9.
    EXPECT_EQ(Spin("angle_str")->value(), 35);
    // The arrow's length and angle follow "Отображать стрелку".
    EXPECT_FALSE(Spin("angle_str")->isEnabled());
    Get<QCheckBox>("Str_v")->click();
    EXPECT_TRUE(Spin("angle_str")->isEnabled());
    Spin("angle_str")->setValue(90);
    Get<TColorBox>("ColorLUpUch")->SetColor(0x0000FF);
    Accept();
    // DoNum and ShUz were never edited, so accepting stores their clamped values.
    EXPECT_EQ(ownSets.DoNum, 3);
    EXPECT_EQ(ownSets.ShUz, 20);
    EXPECT_DOUBLE_EQ(ownSets.angle_str, 0.9);
    EXPECT_TRUE(ownSets.Str_v);
    EXPECT_EQ(ownSets.ColorLUpUch, 0x0000FF);
    EXPECT_EQ(ownSets.ColorUz, 0x0A0B0C); // hidden, written back as loaded
    // The test saves the settings itself and reads the raw key back, so LNum must now be 3 where
    // the file had 2.
    ASSERT_TRUE(ownSets.SaveToFile(file));
    EXPECT_EQ(TIniFile(file).ReadInteger(QStringLiteral("NODE"), QStringLiteral("LNum"), 0), 3);
}

TEST_F(TSettingsTest, PagesFollowTheModelAndTheControlPageStaysHidden)
{
    // A local object handed to the model by pointer, so the model is given null again before the
    // test ends.
    TCommonFMOptions ism;
    ism.SetYVModelType(yvISM);
    // Null options show the evacuation page, and the ISM type swaps it for the ISM page. Asking
    // for a hidden page, or for an index such as 7, opens the general page instead.
    const struct {
        TCommonFMOptions *options;
        int asked, shown;
        bool evac, ismPage;
    } cases[] = {
        {nullptr, TfrmSettings::pgEvacView, TfrmSettings::pgEvacView, true, false},
        {nullptr, TfrmSettings::pgFireView, TfrmSettings::pgFireView, true, false},
        {nullptr, TfrmSettings::pgControl, TfrmSettings::pgGeneral, true, false},
        {nullptr, 7, TfrmSettings::pgGeneral, true, false},
        {&ism, TfrmSettings::pgEvacView, TfrmSettings::pgGeneral, false, true},
    };
    for (const auto &c : cases) {
        model->StoreCommonOptions(c.options);
        Open(c.asked);
        EXPECT_EQ(dlg->Pages()->currentIndex(), c.shown) << c.asked;
        EXPECT_EQ(dlg->Pages()->isTabVisible(TfrmSettings::pgEvacView), c.evac);
        EXPECT_EQ(dlg->Pages()->isTabVisible(TfrmSettings::pgIsmView), c.ismPage);
        EXPECT_FALSE(dlg->Pages()->isTabVisible(TfrmSettings::pgControl));
        // Still null in the ISM case, because there the window opened on the general page and the
        // ISM page has not been visited.
        EXPECT_EQ(dlg->IsmForm(), nullptr);
        EXPECT_EQ(dlg->ShortcutEditor()->Rows().size(), 0u);
    }
    // Without a network accepting leaves the drawing settings alone.
    ownSets.ShUz = 99;
    Accept();
    EXPECT_EQ(ownSets.ShUz, 99);
    model->StoreCommonOptions(nullptr);
}

TEST_F(TSettingsTest, AutoSaveSwitchEnablesItsIntervalAndBlinking)
{
    // Stored as off with a valid interval of 5, so only the switch can be what disables the
    // fields.
    GlobalState().SetAutoSave({false, 5, true, true});
    Open();
    EXPECT_FALSE(Spin("AutoSaveInterval")->isEnabled());
    EXPECT_FALSE(Get<QCheckBox>("AutoSaveBlinking")->isEnabled());
    Get<QCheckBox>("AutoSaveEnabled")->click();
    EXPECT_TRUE(Spin("AutoSaveInterval")->isEnabled());
    EXPECT_TRUE(Get<QCheckBox>("AutoSaveBlinking")->isEnabled());
    EXPECT_TRUE(Get<QCheckBox>("AutoSaveBeforeCalc")->isEnabled());
}

TEST_F(TSettingsTest, MobilityColoursLoadOnTheFirstVisitAndSaveOnAccept)
{
    TCommonFMOptions ism;
    ism.SetYVModelType(yvISM);
    model->StoreCommonOptions(&ism);
    TISMParams params;
    // -1 marks an automatic colour. The last entry is 0, which is black and a real choice, so the
    // two must not be confused.
    params.MMColors = {-1, 255, -1, 0x00FF00, -1, -1, -1, -1, 0};
    GlobalState().SetISMParams(params);
    Open(TfrmSettings::pgIsmView);
    // Opening directly on the ISM page counts as the first visit, so the form exists already.
    ASSERT_NE(dlg->IsmForm(), nullptr);
    TISMParams shown;
    // Collects what the panels show into a separate structure, without going through the settings.
    dlg->IsmForm()->Save(shown);
    EXPECT_EQ(shown, params);
    // "Вернуть по умолчанию" makes a panel automatic again.
    dlg->IsmForm()->Panel(1)->findChild<QAction *>(QStringLiteral("SetDefault"))->trigger();
    dlg->IsmForm()->Panel(2)->SetColor(0x010203);
    Accept();
    FreeGlobalState();
    // The loaded values are edited into the expected result: one panel back to automatic, one
    // given a new colour, the rest as stored.
    params.MMColors[1] = -1;
    params.MMColors[2] = 0x010203;
    EXPECT_EQ(GlobalState().ISMParams(), params);
    // The window goes before the model lets go of the options it was opened with.
    dlg.reset();
    model->StoreCommonOptions(nullptr);
}

// The colour dialog starts from the stored colour (black for an automatic panel) and hands the
// choice back as a stored colour; a cancelled dialog changes nothing.
TEST_F(TSettingsTest, ColourDialogsStartFromTheStoredColourAndStoreTheChoice)
{
    // Must be called before the dialog opens. Opening it blocks the caller, and the zero timer
    // then fires inside the dialog's own event loop, where the lambda notes the starting colour,
    // picks another and closes the dialog. The colour behind seen has to live until then.
    const auto answer = [](bool accept, QColor *seen) {
        QTimer::singleShot(0, [accept, seen] {
            auto *d = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            *seen = d->currentColor();
            d->setCurrentColor(QColor(0x10, 0x20, 0x30));
            accept ? d->accept() : d->reject();
        });
    };
    QColor seen;
    TISMParamForm form;
    // The form was given no colours, so the panel is automatic and the dialog is expected to start
    // from black.
    TIsmColorPanel *panel = form.Panel(4);
    answer(true, &seen);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    // sendEvent returns once the dialog has closed, so the result can be checked on the next line.
    QApplication::sendEvent(panel, &dbl);
    EXPECT_EQ(seen, QColor(Qt::black));
    // The choice of red 10, green 20 and blue 30 in hex is stored low byte red, as 0x302010.
    EXPECT_EQ(panel->Color(), 0x302010);

    Open(TfrmSettings::pgFireView);
    TColorBox *box = Get<TColorBox>("WindowColor");
    ASSERT_EQ(box->Color(), 0xF0CAA6);
    // The dialog picks a new colour and is then rejected, so the box must keep the old one.
    answer(false, &seen);
    box->click();
    EXPECT_EQ(seen, QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(box->Color(), 0xF0CAA6);
    answer(true, &seen);
    box->click();
    EXPECT_EQ(box->Color(), 0x302010);
}

TEST_F(TSettingsTest, TheSettingsCommandOpensTheWindowOnItsFirstPage)
{
    Start();
    QString title;
    // Neither starting value is a valid result, so the checks fail if the timer never finds the
    // window.
    int page = -1;
    // Queued before the command is triggered, because the window is modal and trigger() returns
    // only after it closes. The Cancel click at the end is what lets it return.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<TfrmSettings *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        title = w->windowTitle();
        page = w->Pages()->currentIndex();
        w->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    });
    Act("act_ProgramParams")->trigger();
    EXPECT_EQ(title, QStringLiteral("Параметры программы"));
    EXPECT_EQ(page, TfrmSettings::pgGeneral);
    EXPECT_TRUE(messages.isEmpty());
}

// Writes a picture of each page next to the file QV_SHELL_SCREENSHOT names (for a look by eye).
TEST_F(TSettingsTest, PicturesOfThePagesOnRequest)
{
    const QString file = qEnvironmentVariable("QV_SHELL_SCREENSHOT");
    if (file.isEmpty())
        GTEST_SKIP() << "QV_SHELL_SCREENSHOT not set";
    TCommonFMOptions ism;
    ism.SetYVModelType(yvISM);
    // Only the folder of the named file is used; the pictures get names of their own.
    const QDir dir = QFileInfo(file).absoluteDir();
    for (int page : {0, 1, 2, 3}) {
        // The ISM page is visible only with ISM options, so the model is switched before each
        // window is built.
        model->StoreCommonOptions(page == TfrmSettings::pgIsmView ? &ism : nullptr);
        Open(page);
        dlg->resize(900, 620);
        // Lets pending layout and paint events run at the new size before the picture is taken.
        QApplication::processEvents();
        EXPECT_TRUE(dlg->grab().save(dir.filePath(QStringLiteral("settings_page%1.png").arg(page))));
        // Closed before the next round changes the model's options.
        dlg.reset();
    }
    model->StoreCommonOptions(nullptr);
}

} // namespace
