// The input editors of the industrial method driven through their widgets on a fixture
// assessment: what each edit writes into the model, what it refuses, and the messages it shows.
#include "GeneralProjectFixture.h"
#include "base/FloatUtils.h"
#include "common/HostServicesScope.h"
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
#include "shell/u_FPSDict.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Records messages, answers questions and runs dialogs with the test's function in place of exec().
class TRiskEditorsTest : public TAssessTest {
protected:
    TRiskEditorsTest()
    {
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                Shown << APrompt.Text;
            else if (APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Asked << APrompt.Text;
        };
        Prompts.Answer = [this](const TRecordingPrompts::TPrompt &) { return Answer ? pbYes : pbNo; };
        Prompts.Run = [this](QDialog &ADialog) {
            if (!RunDialog)
                return int(QDialog::Rejected);
            return RunDialog(ADialog);
        };
    }

    // Two groups of 8 h a day, rooms of the industrial method.
    void TwoGroups()
    {
        Gp().SyncData(true);
        Gp().SetZdanieClass(bcF5_1);
        Gp().PromZdanie().chkHaveInfoAboutPersonInRoom = true;
        for (const char *name : {"Офис", "Охрана"}) {
            TGroup *g = Gp().GroupList().Add();
            g->Name = QString::fromUtf8(name);
            g->HoursInDay = 8;
            g->DaysInYear = 250;
            g->PostList().Add()->Name = QStringLiteral("Должность");
        }
    }

    TRecordingPrompts Prompts;
    QStringList Shown;
    QStringList Asked;
    bool Answer = true;
    std::function<int(QDialog &)> RunDialog;
};

bool SetCell(QAbstractItemModel *AModel, int ARow, int AColumn, const QVariant &AValue)
{
    return AModel->setData(AModel->index(ARow, AColumn), AValue, Qt::EditRole);
}

QString Cell(QAbstractItemModel *AModel, int ARow, int AColumn)
{
    return AModel->index(ARow, AColumn).data().toString();
}

} // namespace

// ---- exit probability -----------------------------------------------------------------------------

TEST(ExitProbabilityMapping, ItemsAndValues)
{
    EXPECT_EQ(ExitProbabilityOfItem(0), 0.03);
    EXPECT_EQ(ExitProbabilityOfItem(1), 0.001);
    EXPECT_EQ(ExitProbabilityOfItem(-1), 0);
    struct TCase {
        QVariant Value;
        int Other;
        int Expected;
    };
    const TCase cases[] = {
        {0.03, -1, 0},
        {0.001, -1, 1},
        {0.5, -1, -1},
        {0.5, 0, 0},
        {QStringLiteral("0,03"), -1, 0},
        {QStringLiteral("0.001"), -1, 1},
        {QString(), -1, -1},
        {QStringLiteral("abc"), 0, 0},
        {QVariant(), 0, 0},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ExitProbabilityItem(c.Value, c.Other), c.Expected) << c.Value.toString().toStdString();
}

TEST_F(TRiskEditorsTest, CalcEditDropDownSelectsAndAcceptsAnItem)
{
    QTableView view;
    TRiskTableModel model;
    double value = 0.001;
    model.Rows = [] { return 1; };
    model.Columns = {{QStringLiteral("P"), TRiskColumn::ckFloat, [&](int) -> QVariant { return value; },
                      [&](int, const QVariant &AValue) { value = AValue.toDouble(); }, 1, 6}};
    view.setModel(&model);
    auto *delegate = new TExitProbabilityDelegate(-1, &view);
    view.setItemDelegateForColumn(0, delegate);
    view.show();
    view.edit(model.index(0, 0));
    auto *edit = view.findChild<TMyDBCalcEdit *>(QStringLiteral("ceExitProbability"));
    ASSERT_NE(edit, nullptr);
    edit->DropDown();
    auto *group = qobject_cast<TRadioGroup *>(edit->PopupContent());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->ItemIndex(), 1) << "0.001 is the second item";
    edit->SetText(QStringLiteral("0,5"));
    edit->DropDown();
    EXPECT_EQ(group->ItemIndex(), -1) << "any other value selects nothing in the rooms grid";
    QTest::mouseClick(group->findChildren<QRadioButton *>().at(0), Qt::LeftButton);
    EXPECT_EQ(value, 0.03) << "picking an item writes its value into the row";
    EXPECT_FALSE(edit->Popup()->isVisible());
}

TEST_F(TRiskEditorsTest, ExitProbabilityDialogReturnsTheEditsValue)
{
    struct TCase {
        int Item;
        QString Typed;
        bool Ok;
        double Expected;
    };
    // Opened on 0.5: "Другое" with 0,5 until another item is picked.
    const TCase cases[] = {
        {0, QString(), true, 0.03},
        {1, QString(), true, 0.001},
        {2, QStringLiteral("0,25"), true, 0.25},
        {2, QString(), true, 0.5},
        {2, QStringLiteral("abc"), false, 0.5},
        {2, QStringLiteral("1.5"), false, 0.5},
    };
    for (const TCase &c : cases) {
        Shown.clear();
        RunDialog = [&](QDialog &ADialog) {
            auto &form = static_cast<TfrmExitProbabilitySelect &>(ADialog);
            QTest::mouseClick(form.RadioGroup()->findChildren<QRadioButton *>().at(c.Item), Qt::LeftButton);
            EXPECT_EQ(form.edOther()->isEnabled(), c.Item == 2);
            if (!c.Typed.isNull())
                form.edOther()->setText(c.Typed);
            return int(QDialog::Accepted);
        };
        double value = 0.5;
        EXPECT_EQ(TfrmExitProbabilitySelect::Edit(nullptr, value), c.Ok) << c.Item;
        EXPECT_EQ(value, c.Expected) << c.Item;
        EXPECT_EQ(Shown.size(), c.Ok ? 0 : 1);
    }
}

// The dialog opens on the value it is given, so that OK alone keeps it; with nothing chosen OK is
// refused and the dialog stays open.
TEST_F(TRiskEditorsTest, ExitProbabilityDialogOpensOnTheValueAndRefusesNoChoice)
{
    struct TCase {
        double Value;
        int Item;
        QString Other;
    };
    const TCase cases[] = {{0.03, 0, QStringLiteral("0,03")},
                           {0.001, 1, QStringLiteral("0,001")},
                           {0.25, 2, QStringLiteral("0,25")},
                           {0, 2, QStringLiteral("0")}};
    for (const TCase &c : cases) {
        Shown.clear();
        RunDialog = [&](QDialog &ADialog) {
            auto &form = static_cast<TfrmExitProbabilitySelect &>(ADialog);
            EXPECT_EQ(form.RadioGroup()->ItemIndex(), c.Item) << c.Value;
            EXPECT_EQ(form.edOther()->text(), c.Other) << c.Value;
            EXPECT_EQ(form.edOther()->isEnabled(), c.Item == 2) << c.Value;
            form.accept(); // Enter on the open dialog
            return form.result();
        };
        double value = c.Value;
        EXPECT_TRUE(TfrmExitProbabilitySelect::Edit(nullptr, value)) << c.Value;
        EXPECT_EQ(value, c.Value);
        EXPECT_TRUE(Shown.isEmpty());
    }

    // Nothing chosen (a value no item stands for): OK keeps the dialog open with a message.
    RunDialog = [&](QDialog &ADialog) {
        auto &form = static_cast<TfrmExitProbabilitySelect &>(ADialog);
        EXPECT_EQ(form.RadioGroup()->ItemIndex(), -1);
        form.accept();
        EXPECT_EQ(form.result(), int(QDialog::Rejected)) << "closed with nothing chosen";
        return int(QDialog::Accepted);
    };
    Shown.clear();
    double value = 7;
    EXPECT_FALSE(TfrmExitProbabilitySelect::Edit(nullptr, value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(Shown, (QStringList{QStringLiteral("Выберите значение вероятности."),
                                  QStringLiteral("Выберите значение вероятности.")}));
    for (const QString &item : kExitProbabilityItems)
        EXPECT_FALSE(item.contains(QStringLiteral("отсуствуют"))) << item.toStdString();
}

// ---- groups in rooms ------------------------------------------------------------------------------

TEST_F(TRiskEditorsTest, GroupInRoomFooterSumsHoursAndWarns)
{
    TwoGroups();
    TGroupInRoomFrame frame;
    QStringList hints;
    QObject::connect(&frame, &TGroupInRoomFrame::WarningHintChange,
                     [&](const QString &AHint) { hints << AHint; });
    frame.Load(&Gp());
    TRiskTableModel *model = frame.Model();
    ASSERT_EQ(model->rowCount(), 3);
    ASSERT_EQ(model->columnCount(), TGroupInRoomFrame::colFixedCount + 2);
    const int office = TGroupInRoomFrame::colFixedCount;
    EXPECT_TRUE(SetCell(model, 0, office, QStringLiteral("5")));
    EXPECT_TRUE(SetCell(model, 1, office, QStringLiteral("4")));
    EXPECT_EQ(frame.FooterText(office), QStringLiteral("9"));
    EXPECT_EQ(frame.WarningHint(),
              QStringLiteral("Превышено количество часов в комнатах у группы Офис: 8/9"));
    EXPECT_EQ(hints.last(), frame.WarningHint());
    EXPECT_TRUE(SetCell(model, 2, office + 1, QStringLiteral("30")));
    EXPECT_EQ(Cell(model, 2, office + 1), QStringLiteral("24")) << "more than 24 h becomes 24";
    EXPECT_EQ(frame.WarningHint(),
              QStringLiteral("Превышено количество часов в комнатах у группы Офис: 8/9, Охрана: 8/24"));
    EXPECT_TRUE(SetCell(model, 1, office, QStringLiteral("3"))); // exactly the group's hours
    EXPECT_TRUE(SetCell(model, 2, office + 1, QStringLiteral("8")));
    EXPECT_EQ(hints.last(), QString());
    EXPECT_TRUE(Gp().Changed());

    // Not a number: refused with a message, nothing written.
    EXPECT_FALSE(SetCell(model, 0, office, QStringLiteral("5ч")));
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_TRUE(Shown[0].contains(QStringLiteral("не является числом")));
    EXPECT_EQ(frame.RoomOfRow(0)->SelfGroups().Find(Gp().GroupList().Items(0))->HoursInDay, 5);

    // Without people-in-room information only the fixed columns and no footer.
    Gp().PromZdanie().chkHaveInfoAboutPersonInRoom = false;
    Gp().PromZdanie().CalcType = ctpr2_Metoda34;
    frame.Load(&Gp());
    EXPECT_EQ(model->columnCount(), int(TGroupInRoomFrame::colFixedCount));
    EXPECT_EQ(frame.WarningHint(), QString());
}

TEST_F(TRiskEditorsTest, GroupInRoomSetsFlagsAndExitProbabilityForAllRooms)
{
    TwoGroups();
    TGroupInRoomFrame frame;
    frame.Load(&Gp());
    Gp().SetChanged(false);
    QTest::mouseClick(frame.Box(TGroupInRoomFrame::colAupt), Qt::LeftButton);
    QTest::mouseClick(frame.Box(TGroupInRoomFrame::colHall), Qt::LeftButton);
    for (TRoomR *room : Gp().RoomList()) {
        EXPECT_TRUE(room->Aupt);
        EXPECT_TRUE(room->IsHall);
        EXPECT_FALSE(room->Aps);
    }
    EXPECT_TRUE(Gp().Changed());

    QPushButton *all = nullptr;
    for (QPushButton *b : frame.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Установить для всех помещений"))
            all = b;
    ASSERT_NE(all, nullptr);
    // One Enter keeps what the rooms hold: the default of new rooms.
    int shownItem = -2;
    RunDialog = [&](QDialog &ADialog) {
        auto &form = static_cast<TfrmExitProbabilitySelect &>(ADialog);
        shownItem = form.RadioGroup()->ItemIndex();
        form.accept();
        return form.result();
    };
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(shownItem, 1);
    for (TRoomR *room : Gp().RoomList())
        EXPECT_EQ(room->ExitProbability, 0.001);

    RunDialog = [](QDialog &ADialog) {
        auto &form = static_cast<TfrmExitProbabilitySelect &>(ADialog);
        QTest::mouseClick(form.RadioGroup()->findChildren<QRadioButton *>().at(0), Qt::LeftButton);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(all, Qt::LeftButton);
    for (TRoomR *room : Gp().RoomList())
        EXPECT_EQ(room->ExitProbability, 0.03);
    EXPECT_EQ(Cell(frame.Model(), 2, TGroupInRoomFrame::colExit), QStringLiteral("0,03"));

    // Rooms that differ: the dialog proposes the default, not one room's value.
    Gp().RoomList().GetItem(1)->ExitProbability = 0.2;
    RunDialog = [&](QDialog &ADialog) {
        auto &form = static_cast<TfrmExitProbabilitySelect &>(ADialog);
        shownItem = form.RadioGroup()->ItemIndex();
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(shownItem, 1);
    EXPECT_EQ(Gp().RoomList().GetItem(1)->ExitProbability, 0.2);
}

// ---- groups and posts -----------------------------------------------------------------------------

TEST_F(TRiskEditorsTest, GroupPostFrameAddsNamesAndDeletesByTheRules)
{
    TGroupPostFrame frame;
    frame.Load(&Gp());
    ASSERT_EQ(Gp().GroupList().Count(), 1);
    EXPECT_EQ(Gp().GroupList().Items(0)->Name, QStringLiteral("Группа №1"));
    EXPECT_EQ(Gp().GroupList().Items(0)->PostList().Count(), 0);
    EXPECT_EQ(Cell(frame.GroupModel(), 0, 0), QStringLiteral("Все группы"));

    frame.SetCurrentGroupRow(1);
    EXPECT_FALSE(frame.CanDeleteGroup()) << "the last group stays";
    Gp().GroupList().Items(0)->Name = QStringLiteral("Группа №3");
    frame.AddGroup();
    EXPECT_EQ(Gp().GroupList().Items(1)->Name, QStringLiteral("Группа №2"));
    frame.AddGroup();
    EXPECT_EQ(Gp().GroupList().Items(2)->Name, QStringLiteral("Группа №4"));
    EXPECT_EQ(frame.CurrentGroupIndex(), 2) << "the new group is current";

    // "Все группы": no post is added, with the message.
    frame.SetCurrentGroupRow(0);
    EXPECT_FALSE(frame.CanDeleteGroup());
    frame.AddPost();
    EXPECT_EQ(Shown, QStringList{QStringLiteral("Выберите группу, в которую будет добавляться должность")});
    EXPECT_FALSE(frame.GroupModel()->flags(frame.GroupModel()->index(0, 0)) & Qt::ItemIsEditable);

    frame.SetCurrentGroupRow(1);
    frame.AddPost();
    EXPECT_FALSE(frame.CanDeletePost()) << "a group's last post stays";
    frame.AddPost();
    EXPECT_TRUE(frame.CanDeletePost());
    EXPECT_TRUE(SetCell(frame.PostModel(), 1, 1, QStringLiteral("12")));
    EXPECT_FALSE(SetCell(frame.PostModel(), 1, 1, QStringLiteral("2,5"))) << "people are counted whole";
    EXPECT_EQ(Gp().GroupList().Items(0)->PostList().Items(1)->Amount, 12);
    frame.DeletePost();
    EXPECT_EQ(Gp().GroupList().Items(0)->PostList().Count(), 1);

    // Every post of every group with its group's name.
    Gp().GroupList().Items(2)->PostList().Add()->Name = QStringLiteral("Сторож");
    frame.SetCurrentGroupRow(0);
    ASSERT_EQ(frame.PostModel()->rowCount(), 2);
    EXPECT_EQ(Cell(frame.PostModel(), 1, 2), QStringLiteral("Группа №4"));

    // Hours: a number with either separator, at most 24; anything else refused.
    Shown.clear();
    EXPECT_TRUE(SetCell(frame.GroupModel(), 1, 1, QStringLiteral("7,5")));
    EXPECT_TRUE(SetCell(frame.GroupModel(), 1, 2, QStringLiteral("400")));
    EXPECT_FALSE(SetCell(frame.GroupModel(), 1, 1, QStringLiteral("семь")));
    EXPECT_EQ(Shown.size(), 1);
    EXPECT_EQ(Gp().GroupList().Items(0)->HoursInDay, 7.5);
    EXPECT_EQ(Gp().GroupList().Items(0)->DaysInYear, 365);
    EXPECT_EQ(Cell(frame.GroupModel(), 1, 3), QStringLiteral("0,3125"));

    // Deleting asks first; "No" keeps the group.
    frame.SetCurrentGroupRow(2);
    Answer = false;
    frame.DeleteGroup();
    EXPECT_EQ(Gp().GroupList().Count(), 3);
    EXPECT_EQ(Asked, QStringList{QStringLiteral("Удалить группу \"Группа №2\"?")});
    Answer = true;
    frame.DeleteGroup();
    ASSERT_EQ(Gp().GroupList().Count(), 2);
    EXPECT_EQ(Gp().GroupList().Items(1)->Name, QStringLiteral("Группа №4"));
}

TEST_F(TRiskEditorsTest, GroupListEditorChoosesTheScenariosGroups)
{
    AddModels(1);
    Gp().SyncData(false);
    TwoGroups();
    Gp().GroupList().Add()->Name = QStringLiteral("Третья");
    TScenario *scenario = Scen(0);
    scenario->GroupList = {Gp().GroupList().Items(2), Gp().GroupList().Items(0), Gp().GroupList().Items(1)};
    TGroupListEditorFrame frame;
    frame.Load(&Gp(), scenario);
    EXPECT_TRUE(frame.AllBox()->isChecked());
    TRiskTableModel *model = frame.Model();
    EXPECT_TRUE(model->setData(model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(frame.AllBox()->isChecked());
    EXPECT_EQ(scenario->GroupList.size(), 2);
    EXPECT_TRUE(scenario->Changed());
    QTest::mouseClick(frame.AllBox(), Qt::LeftButton);
    const QList<TGroup *> all = {Gp().GroupList().Items(0), Gp().GroupList().Items(1),
                                 Gp().GroupList().Items(2)};
    EXPECT_EQ(scenario->GroupList, all) << "every group back, in project order";
    QTest::mouseClick(frame.AllBox(), Qt::LeftButton);
    EXPECT_TRUE(scenario->GroupList.isEmpty());
    EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

// ---- combustible loads ----------------------------------------------------------------------------

TEST_F(TRiskEditorsTest, CombustibleLoadsByFloor)
{
    TCombustibleLoadFrame frame;
    frame.Load(&Gp());
    frame.AddFloor();
    frame.FloorEdit()->setText(QStringLiteral("1 этаж"));
    frame.Save();
    frame.AddFloor();
    EXPECT_EQ(Gp().FloorList().Items(1)->Name, QString()) << "a new floor has no name yet";
    frame.SetCurrentRow(0);
    frame.AddLoad();
    frame.SetCurrentRow(0);
    frame.AddLoad();
    // The loads of the first floor stay under it, before the second floor.
    ASSERT_EQ(frame.Rows().size(), 4);
    EXPECT_EQ(frame.Rows()[2].RoomIndex, 1);
    EXPECT_EQ(frame.Rows()[3].RoomIndex, -1);
    EXPECT_EQ(frame.CurrentRow(), 2);
    const TCombustibleLoad *load = Gp().FloorList().Items(0)->CombustibleLoadList().Items(1);
    EXPECT_EQ(load->Amount, 10);
    EXPECT_EQ(load->Placing, QStringLiteral("равномерно, по всей площади помещения"));
    EXPECT_EQ(load->ViewId, 0) << "no kind chosen";
    EXPECT_FALSE(frame.FloorEdit()->isEnabled());

    frame.RoomEdit()->setText(QStringLiteral("101"));
    frame.ViewCombo()->setCurrentIndex(1);
    frame.AmountEdit()->setText(QStringLiteral("много"));
    frame.Save();
    EXPECT_EQ(Shown.size(), 1) << "an amount that is no number is refused";
    EXPECT_EQ(load->RoomName, QString());
    frame.AmountEdit()->setText(QStringLiteral("25"));
    frame.Save();
    EXPECT_EQ(load->RoomName, QStringLiteral("101"));
    EXPECT_EQ(load->Amount, 25);
    EXPECT_EQ(load->ViewId, frame.ViewCombo()->itemData(1).toInt());
    EXPECT_EQ(load->ViewName, frame.ViewCombo()->itemText(1));
    EXPECT_EQ(Cell(frame.Model(), 2, 1), QStringLiteral("101"));

    frame.SetCurrentRow(0);
    EXPECT_EQ(frame.DeleteAction()->text(), QStringLiteral("Удалить этаж"));
    frame.DeleteRow();
    ASSERT_EQ(Gp().FloorList().Count(), 1);
    EXPECT_EQ(frame.Rows().size(), 1);
    EXPECT_EQ(frame.CurrentRow(), 0);
}

// ---- protection systems and devices ---------------------------------------------------------------

TEST_F(TRiskEditorsTest, EditSystemTableKeepsAtMostTwentyRows)
{
    TDeviceTable table;
    for (int r = 0; r < kDeviceTableRows; ++r)
        table.Cell(TDeviceTable::colName, r) = QStringLiteral("Прибор %1").arg(r + 1);
    std::uint8_t count = 25;
    bool parallel = false;
    int opened = -1;
    RunDialog = [&](QDialog &ADialog) {
        auto &form = static_cast<TEffectCalcForm &>(ADialog);
        opened = form.Grid()->rowCount();
        form.CountEdit()->setText(QStringLiteral("25"));
        form.Apply();
        QTest::mouseClick(form.Connection()->findChildren<QRadioButton *>().at(1), Qt::LeftButton);
        form.accept();
        return form.result();
    };
    ASSERT_TRUE(EditSystemTable(nullptr, table, count, parallel));
    EXPECT_EQ(opened, 20);
    EXPECT_EQ(count, 20);
    EXPECT_TRUE(parallel);
    EXPECT_EQ(Shown.size(), 1) << "the 21st device is refused with a message";
    EXPECT_EQ(table.Cell(TDeviceTable::colName, 19), QStringLiteral("Прибор 20"));

    // The hidden scenario frame takes the count edit; it too stays within the table.
    count = 0;
    RunDialog = [&](QDialog &ADialog) {
        auto &form = static_cast<TEffectCalcForm &>(ADialog);
        opened = form.Grid()->rowCount();
        form.CountEdit()->setText(QStringLiteral("99"));
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(EditSystemTable(nullptr, table, count, parallel, true));
    EXPECT_EQ(opened, 2) << "a table of no rows opens with two";
    EXPECT_EQ(count, 20);

    RunDialog = nullptr; // "Отмена"
    count = 3;
    EXPECT_FALSE(EditSystemTable(nullptr, table, count, parallel));
    EXPECT_EQ(count, 3);
}

TEST_F(TRiskEditorsTest, DeviceProbabilitiesSkipABadTimeWithAMessage)
{
    TEffectCalcForm form;
    form.CountEdit()->setText(QStringLiteral("4"));
    form.Apply();
    const QString times[] = {QStringLiteral("1000"), QStringLiteral("0"), QString(), QStringLiteral("2000")};
    for (int r = 0; r < 4; ++r)
        form.Grid()->setItem(r, 1, new QTableWidgetItem(times[r]));
    form.Grid()->setItem(1, 2, new QTableWidgetItem(QStringLiteral("0,5")));
    form.CalcProbabilities();
    EXPECT_EQ(form.Grid()->item(0, 2)->text().replace(',', '.').toDouble(), RoundTo(std::exp(-1.0), 8));
    EXPECT_EQ(form.Grid()->item(1, 2)->text(), QStringLiteral("0,5")) << "the row with T = 0 keeps its value";
    EXPECT_EQ(form.Grid()->item(2, 2), nullptr);
    EXPECT_EQ(form.Grid()->item(3, 2)->text().replace(',', '.').toDouble(), RoundTo(std::exp(-0.5), 8));
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_TRUE(Shown[0].contains(QLatin1String("2"))) << Shown[0].toStdString();

    // "Готово" refuses a probability that is no number.
    form.Grid()->setItem(0, 2, new QTableWidgetItem(QStringLiteral("0,9x")));
    form.accept();
    EXPECT_NE(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(Shown.size(), 2);
}

TEST_F(TRiskEditorsTest, DevicesAddedFromTheDictionaryFollowTheLastFilledRow)
{
    // A fixture dictionary of the program's own item type, picked whole as the shell's picker
    // hands its selection over.
    struct TFpsRow {
        const char *Name;
        double Tf;
        double Pe;
    };
    const TFpsRow rows[] = {
        {"Извещатель ИП-212", 80000, 0.5}, {"Прибор ППК", 0, 0.95}, {"Оповещатель", 40000.456, 0}};
    std::vector<std::unique_ptr<TFPSItem>> dictionary;
    for (const TFpsRow &r : rows) {
        auto item = std::make_unique<TFPSItem>();
        item->SetName(QString::fromUtf8(r.Name));
        item->SetTf(r.Tf);
        item->SetPe(r.Pe);
        dictionary.push_back(std::move(item));
    }
    THostServicesScope host;
    HostServices().PickDevices = [&](QWidget *, QList<TPickedDevice> &ADevices) {
        for (const auto &item : dictionary)
            ADevices.append({item->Name(), item->Tf(), item->Pe()});
        return true;
    };
    TEffectCalcForm form;
    form.CountEdit()->setText(QStringLiteral("3"));
    form.Apply();
    form.Grid()->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Своё")));
    form.AddFromDictionary();
    ASSERT_EQ(form.Grid()->rowCount(), 4) << "the two empty rows are dropped";
    EXPECT_EQ(form.CountEdit()->text(), QStringLiteral("4"));
    EXPECT_EQ(form.Grid()->item(1, 0)->text(), QStringLiteral("Извещатель ИП-212"));
    EXPECT_EQ(form.Grid()->item(1, 1)->text(), QStringLiteral("80000"));
    EXPECT_EQ(form.Grid()->item(1, 2)->text(),
              FormatFloat(QStringLiteral("0.########"), std::exp(-1000.0 / 80000)));
    EXPECT_EQ(form.Grid()->item(2, 2)->text(), FormatFloat(QStringLiteral("0.########"), 0.95))
        << "without a time the stored probability";
    EXPECT_EQ(form.Grid()->item(3, 1)->text(), FormatFloat(QStringLiteral("#.##"), 40000.456));

    // Never more devices than a table holds.
    form.CountEdit()->setText(QStringLiteral("19"));
    form.Apply();
    for (int r = 0; r < 19; ++r)
        form.Grid()->setItem(r, 0, new QTableWidgetItem(QStringLiteral("x")));
    form.AddFromDictionary();
    EXPECT_EQ(form.Grid()->rowCount(), 20);
    EXPECT_EQ(Shown.size(), 1);
}

TEST_F(TRiskEditorsTest, FireProtectionSystemsShowSeriesAndParallelProbabilities)
{
    TPromZdanie &z = Gp().PromZdanie();
    z.ArAPSTable.Cell(TDeviceTable::colProbability, 0) = QStringLiteral("0,9");
    z.ArAPSTable.Cell(TDeviceTable::colProbability, 1) = QStringLiteral("0.8");
    z.ArAPSStrCount = 2;
    TFireProtectionSystemsForm form;
    form.Load(&Gp());
    using F = TFireProtectionSystemsForm;

    // Choosing the calculation opens the device dialog at once; "Отмена" keeps the table.
    int opened = 0;
    RunDialog = [&](QDialog &) {
        ++opened;
        return int(QDialog::Rejected);
    };
    form.Method(F::sysAps)->setCurrentIndex(3);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(form.Value(F::sysAps)->text(), QStringLiteral("0,72")) << "in series";
    EXPECT_TRUE(form.CalcButton(F::sysAps)->isEnabled());
    EXPECT_FALSE(form.Value(F::sysAps)->isEnabled());

    RunDialog = [&](QDialog &ADialog) {
        auto &calc = static_cast<TEffectCalcForm &>(ADialog);
        QTest::mouseClick(calc.Connection()->findChildren<QRadioButton *>().at(1), Qt::LeftButton);
        calc.accept();
        return calc.result();
    };
    QTest::mouseClick(form.CalcButton(F::sysAps), Qt::LeftButton);
    EXPECT_EQ(form.Value(F::sysAps)->text(), QStringLiteral("0,98")) << "in parallel";
    EXPECT_TRUE(z.APSSerial);

    // Manual entry: the value and the justification are typed; leaving it clears the text.
    form.Method(F::sysAupt)->setCurrentIndex(4);
    EXPECT_TRUE(form.Comment(F::sysAupt)->isEnabled());
    form.Value(F::sysAupt)->setText(QStringLiteral("0,95"));
    form.Comment(F::sysAupt)->setPlainText(QStringLiteral("Паспорт установки"));
    form.Value(F::sysOpr)->setText(QStringLiteral("0.5"));
    ASSERT_TRUE(form.Save());
    EXPECT_DOUBLE_EQ(double(z.FRaupt), 0.95);
    EXPECT_EQ(z.AuptComment, QStringLiteral("Паспорт установки"));
    EXPECT_DOUBLE_EQ(double(z.FRaps), 0.98);
    EXPECT_EQ(z.FRopr, 0) << "ОПР absent: the typed value is not kept";

    // A value that is no number writes nothing.
    form.Value(F::sysAupt)->setText(QStringLiteral("0,9.5"));
    form.Comment(F::sysAupt)->setPlainText(QStringLiteral("Другое"));
    EXPECT_FALSE(form.Save());
    EXPECT_EQ(z.AuptComment, QStringLiteral("Паспорт установки"));
    EXPECT_DOUBLE_EQ(double(z.FRaupt), 0.95);

    form.Method(F::sysAupt)->setCurrentIndex(1);
    EXPECT_EQ(form.Comment(F::sysAupt)->toPlainText(), QString());
    EXPECT_EQ(form.Value(F::sysAupt)->text(), QStringLiteral("0,9"));
}

// ---- the scenario page ----------------------------------------------------------------------------

TEST_F(TRiskEditorsTest, ScenarioInputsDeriveReliabilitiesOnSave)
{
    AddModels(1);
    Gp().SyncData(false);
    TScenario *scenario = Scen(0);
    TPromZdanie &z = scenario->PromZdanie();
    z.ValueListEditor = {QStringLiteral("Электростанции=120"),
                         QStringLiteral("Склады химической продукции=7,5")};
    for (int r : {0, 1})
        z.ArSPDZTable.Cell(TDeviceTable::colProbability, r) = QStringLiteral("0,9");
    z.ArSPDZStrCount = 2;
    z.SPDZSerial = true;
    z.FRaps = 0.4L;

    TPromRisksFrame frame;
    frame.Load(scenario);
    EXPECT_EQ(frame.FireFreqAreas.mid(0, 3),
              (QStringList{QStringLiteral("120"), QStringLiteral("7,5"), QStringLiteral("0")}));
    frame.rgPdz = 5;  // the table: two devices of 0.9 in parallel
    frame.rgAupt = 5; // left out
    frame.rgSoue = 2;
    frame.rgAps = -1; // as the method setter leaves it
    frame.rgFireFrequency = 1;
    frame.SetFireFreqAreaText(QStringLiteral("2500,5"));
    EXPECT_THROW(frame.SetPdvText(QStringLiteral("0,0,3")), EQvError);
    frame.SetPdvText(QStringLiteral("0.03"));
    frame.Save();
    EXPECT_NEAR(double(z.FRpdz), 0.99, 1e-12);
    EXPECT_EQ(z.FRaupt, 0) << "left out: the calculation takes it as no system";
    EXPECT_EQ(z.FRsoue, 0);
    EXPECT_EQ(z.FRaps, 0) << "no item: what the method setter gave";
    EXPECT_DOUBLE_EQ(z.FireFreqArea, 2500.5);
    EXPECT_EQ(z.FFreq, z.GetFreqByArea());
    EXPECT_DOUBLE_EQ(double(z.FPdv), 0.03);
    EXPECT_EQ(z.ValueListEditor.size(), 11);
    EXPECT_EQ(z.ValueListEditor[1], QStringLiteral("Склады химической продукции=7,5"));
    EXPECT_TRUE(scenario->Changed());
}

// With the table method the area field holds the ";"-joined areas of the building types; saved,
// loaded and saved again, in memory and through the assessment file, it never stops a save, and a
// method chosen afterwards is taken.
TEST_F(TRiskEditorsTest, ScenarioInputsSaveAgainAfterTheTableMethod)
{
    AddModels(1);
    Gp().SyncData(false);
    TScenario *scenario = Scen(0);
    TPromZdanie &z = scenario->PromZdanie();
    {
        TPromRisksFrame frame;
        frame.Load(scenario);
        frame.SetFireFreqArea(2, QStringLiteral("300"));
        frame.Save();
        EXPECT_EQ(z.FFireFreqArea, QStringLiteral("0;0;300;0;0;0;0;0;0;0;0;"));
        frame.Load(scenario);
        EXPECT_EQ(frame.FireFreqAreaText(), QStringLiteral("1")) << "the list is no area";
        EXPECT_NO_THROW(frame.Save());
        EXPECT_EQ(z.FFireFreqArea, QStringLiteral("0;0;300;0;0;0;0;0;0;0;0;"));
    }
    // Written and read back: the next dialog loads and saves it the same way.
    const QString file = Project->GetReportFileName();
    Gp().SaveToFile(file);
    TGeneralProject reread(Project.get());
    reread.LoadFromFile(file);
    reread.SyncData(false);
    ASSERT_EQ(reread.ScenarioList().Count(), 1);
    TScenario *again = reread.ScenarioList().GetItem(0);
    EXPECT_EQ(again->PromZdanie().FFireFreqArea, QStringLiteral("0;0;300;0;0;0;0;0;0;0;0;"));
    TPromRisksFrame frame;
    frame.Load(again);
    EXPECT_NO_THROW(frame.Save());
    frame.rgFireFrequency = 1;
    frame.SetFireFreqAreaText(QStringLiteral("1500"));
    frame.Save();
    EXPECT_EQ(again->PromZdanie().rgFireFrequency, ffForSquareMore1000_1);
    EXPECT_EQ(again->PromZdanie().FFireFreqArea, QStringLiteral("1500"));
    EXPECT_DOUBLE_EQ(again->PromZdanie().FireFreqArea, 1500);

    // Values an older file holds that are no numbers load as the defaults instead of stopping
    // every later save.
    TPromZdanie &old = again->PromZdanie();
    old.FFireFreqArea = QStringLiteral("0;0;0;");
    old.ValueListEditor = {QStringLiteral("Электростанции=abc"),
                           QStringLiteral("Склады химической продукции=12")};
    frame.Load(again);
    EXPECT_EQ(frame.FireFreqAreaText(), QStringLiteral("1"));
    EXPECT_EQ(frame.FireFreqAreas.mid(0, 2), (QStringList{QStringLiteral("0"), QStringLiteral("12")}));
    EXPECT_NO_THROW(frame.Save());
}

// The hidden frame's "..." beside the exit probability and its design-data items: the choice of
// exits gives the value and its kind; a system's table is edited with the row count of the count
// field; a cancelled dialog changes nothing.
TEST_F(TRiskEditorsTest, ScenarioFrameExitProbabilityAndSystemTables)
{
    AddModels(1);
    Gp().SyncData(false);
    TScenario *scenario = Scen(0);
    TPromZdanie &z = scenario->PromZdanie();
    TPromRisksFrame frame;
    frame.Load(scenario);
    const struct {
        int Item;
        double Value;
        TPdv Kind;
        const char *Text;
    } exits[] = {{0, 0.03, pdvAvalaible, "0,03"}, {1, 0.001, pdvAbsent, "0,001"}};
    for (const auto &c : exits) {
        SCOPED_TRACE(c.Item);
        scenario->SetChanged(false);
        RunDialog = [&](QDialog &ADialog) {
            static_cast<TEvacForm &>(ADialog).RadioGroup()->SetItemIndex(c.Item);
            return int(QDialog::Accepted);
        };
        ASSERT_TRUE(frame.SelectPdv(nullptr));
        EXPECT_DOUBLE_EQ(double(z.FPdv), c.Value);
        EXPECT_EQ(z.FPdvIndex, c.Kind);
        EXPECT_EQ(frame.PdvText(), QString::fromUtf8(c.Text));
        EXPECT_TRUE(scenario->Changed());
    }
    RunDialog = nullptr;
    scenario->SetChanged(false);
    EXPECT_FALSE(frame.SelectPdv(nullptr));
    EXPECT_DOUBLE_EQ(double(z.FPdv), 0.001);
    EXPECT_FALSE(scenario->Changed());

    const struct {
        int System;
        std::uint8_t TPromZdanie::*Count;
        bool TPromZdanie::*Parallel;
    } systems[] = {{TPromRisksFrame::sysAps, &TPromZdanie::ArAPSStrCount, &TPromZdanie::APSSerial},
                   {TPromRisksFrame::sysSoue, &TPromZdanie::ArSOUEStrCount, &TPromZdanie::SOUESerial},
                   {TPromRisksFrame::sysAupt, &TPromZdanie::ArAUPTStrCount, &TPromZdanie::AUPTSerial},
                   {TPromRisksFrame::sysPdz, &TPromZdanie::ArSPDZStrCount, &TPromZdanie::SPDZSerial}};
    int rows = 2;
    for (const auto &c : systems) {
        SCOPED_TRACE(c.System);
        ++rows;
        RunDialog = [&](QDialog &ADialog) {
            auto &form = static_cast<TEffectCalcForm &>(ADialog);
            form.CountEdit()->setText(QString::number(rows));
            QTest::mouseClick(form.Connection()->findChildren<QRadioButton *>().at(1), Qt::LeftButton);
            return int(QDialog::Accepted);
        };
        ASSERT_TRUE(frame.EditSystem(nullptr, c.System));
        EXPECT_EQ(z.*c.Count, rows) << "the count field's rows";
        EXPECT_TRUE(z.*c.Parallel);
    }
    EXPECT_FALSE(frame.EditSystem(nullptr, 7)) << "no such system";
}

TEST_F(TRiskEditorsTest, ScenarioExitProbabilityDialogs)
{
    RunDialog = [](QDialog &ADialog) {
        static_cast<TEvacForm &>(ADialog).RadioGroup()->SetItemIndex(1);
        return int(QDialog::Accepted);
    };
    double value = 0;
    TPdv index = pdvAvalaible;
    ASSERT_TRUE(TEvacForm::SelectValue(nullptr, value, index));
    EXPECT_EQ(value, 0.001);
    EXPECT_EQ(index, pdvAbsent);

    struct TCase {
        int Choice;
        std::uint8_t Type;
        QString Time;
    };
    const TCase cases[] = {{0, 1, QStringLiteral("1,5")},
                           {1, 4, QStringLiteral("0,0")},
                           {2, 3, QStringLiteral("2,00")},
                           {3, 2, QStringLiteral("0,5")}};
    for (const TCase &c : cases) {
        RunDialog = [&](QDialog &ADialog) {
            auto &form = static_cast<TStartEvacForm &>(ADialog);
            form.Choice(c.Choice)->setChecked(true);
            form.SoueTime()->setText(QStringLiteral("1,5"));
            form.accept();
            return form.result();
        };
        std::uint8_t type = 0;
        QString time;
        ASSERT_TRUE(TStartEvacForm::SelectValue(nullptr, type, time)) << c.Choice;
        EXPECT_EQ(type, c.Type);
        EXPECT_EQ(time, c.Time);
    }
    // No choice: "Выбрать" is refused with a message instead of failing.
    RunDialog = [](QDialog &ADialog) {
        ADialog.accept();
        return ADialog.result();
    };
    std::uint8_t type = 7;
    QString time;
    EXPECT_FALSE(TStartEvacForm::SelectValue(nullptr, type, time));
    EXPECT_EQ(type, 7);
    EXPECT_EQ(Shown.size(), 1);
}
