// The dictionary viewer and the item forms driven through their widgets (offscreen), and the two
// menu commands that open them from the main window. Every window runs through the Run hook,
// which plays the user's part and closes it.
#include "ShellFixture.h"
#include "base/u_HostServices.h"
#include "common/AppFolders.h"
#include "common/HostServicesScope.h"

#include "base/FloatUtils.h"
#include "base/u_IniFile.h"
#include "risk/ui/uRiskEditorKit.h"
#include "shell/u_FPSDict.h"
#include "shell/u_TmaxDict.h"
#include "shell/ui/dict/u_DictViewer.h"
#include "shell/ui/dict/u_FPSItemForm.h"
#include "shell/ui/dict/u_TmaxItemForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Qt exports this function but declares it in no public header, so it is declared here by hand.
// The signature must match the linked Qt exactly, or the test program will not link.
bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                  const QString &text, bool autorep, ushort count);

namespace {

// Creates the folder first, because the tests write into folders that do not exist yet. The ASSERT
// inside a void helper leaves just this helper: the failure is recorded, but the calling test runs
// on. The data is raw bytes, so Cyrillic literals reach the disk as they are encoded in this
// source.
void ViewerWriteFile(const QString &AFileName, const QByteArray &AData)
{
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    QFile f(AFileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AData);
}

// Offers the key to the shortcut system before sending it, as a real key press would be. When a
// shortcut or default action takes it, the widget must get no press, or one key would act twice.
// The text is fixed to a carriage return, so the helper suits Return and Enter but not letter
// keys.
void ViewerKey(QWidget *AWidget, Qt::Key AKey)
{
    const QString text = QStringLiteral("\r");
    if (qt_sendShortcutOverrideEvent(AWidget, 0, AKey, Qt::NoModifier, text, false, 1))
        return;
    QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier, text);
    QApplication::sendEvent(AWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, AKey, Qt::NoModifier, text);
    QApplication::sendEvent(AWidget, &release);
}

// Sends one left-button event straight to the widget. The buttons argument is the state after the
// event, so a release reports no button held while press and double click report the left one.
void ViewerMouse(QWidget *AWidget, QEvent::Type AType, const QPoint &APos)
{
    QMouseEvent e(AType, APos, AWidget->mapToGlobal(APos), Qt::LeftButton,
                  AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(AWidget, &e);
}

// Clicks the middle of the section, away from its edges, where a press would start a column resize
// instead of a click. The events go to the viewport, since that is the widget on which a scroll
// area receives the mouse.
void ClickHeader(TDictViewer &AViewer, int AColumn)
{
    QHeaderView *h = AViewer.Grid()->horizontalHeader();
    const QPoint p(h->sectionViewportPosition(AColumn) + h->sectionSize(AColumn) / 2, h->height() / 2);
    ViewerMouse(h->viewport(), QEvent::MouseButtonPress, p);
    ViewerMouse(h->viewport(), QEvent::MouseButtonRelease, p);
}

// Plays the full sequence Qt delivers for a double click: press, release, double click, release.
// The point is taken from column 1 of the row, which has to be scrolled into view for the point to
// fall inside the viewport.
void DoubleClickRow(TDictViewer &AViewer, int ARow)
{
    QTableView *grid = AViewer.Grid();
    const QPoint p = grid->visualRect(grid->model()->index(ARow, 1)).center();
    ViewerMouse(grid->viewport(), QEvent::MouseButtonPress, p);
    ViewerMouse(grid->viewport(), QEvent::MouseButtonRelease, p);
    ViewerMouse(grid->viewport(), QEvent::MouseButtonDblClick, p);
    ViewerMouse(grid->viewport(), QEvent::MouseButtonRelease, p);
}

// Sets the text in one go and then commits it with Return, which is what applies the filter and
// puts the text into the history.
void TypeFilter(TDictViewer &AViewer, const QString &AText)
{
    QLineEdit *edit = AViewer.FilterBox()->lineEdit();
    edit->setText(AText);
    ViewerKey(edit, Qt::Key_Return);
}

// Reads the column through the grid's own model, so the texts come in the order on screen and as
// displayed: a stored 37.456 reads "37.46". The row that stands in for an empty list is counted
// too.
QStringList Column(TDictViewer &AViewer, int AColumn)
{
    QStringList texts;
    QAbstractItemModel *m = AViewer.Grid()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        texts << m->index(r, AColumn).data().toString();
    return texts;
}

// Identifies the one item of the common dictionary written by SetUp. The load warning test gives a
// user item the same GUID on purpose to cause a clash.
const char *const kViewerGuidCommon = "{AAAAAAAA-0000-0000-0000-000000000001}";

// Holds a throwaway home folder, the temperature list and the hooks that stand in for the user. A
// test stores a script in onViewer, onTmaxForm or onFpsForm and then opens a window; the Run hook
// passes the window to the script matching its type. Because the hooks read the fields when they
// are called, a script can change confirm or chosen between two actions.
class TDictViewerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so nothing is written outside a
        // valid temporary folder.
        ASSERT_TRUE(home.isValid());
        // Has to come before GetUserDictPath below, so that the user path is taken after the
        // redirection.
        RedirectAppFolders(home.path());
        common = home.path() + QStringLiteral("/program/Tmax/");
        user = GetUserDictPath() + QStringLiteral("Tmax/");
        // Keeps plain messages apart from the questions, which the Answer hook collects in asked.
        // Caption and text are joined as "caption: text", the form in which the tests compare
        // them, and the icon is recorded alongside.
        prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message) {
                messages << APrompt.Caption + ": " + APrompt.Text;
                icons.push_back(APrompt.Icon);
            }
        };
        // Checks on each question that it offers OK and Cancel with Cancel as the default, so a
        // deletion cannot be confirmed by a careless Enter. The reply then follows confirm.
        prompts.Answer = [this](const TRecordingPrompts::TPrompt &APrompt) {
            asked << APrompt.Text;
            EXPECT_EQ(APrompt.Buttons, pbOk | pbCancel);
            EXPECT_EQ(APrompt.Default, pbCancel);
            return confirm ? pbOk : pbCancel;
        };
        prompts.Files = [this](const TRecordingPrompts::TPrompt &) { return QStringList{chosen}; };
        // Replaces the modal loop: the dialog is shown, its script runs to the end, and the
        // script's return value becomes the modal result. Calls nest, since a viewer script that
        // triggers an edit brings the form through this same hook while the viewer is still open.
        // A window without a script is closed as Rejected.
        prompts.Run = [this](QDialog &d) {
            d.show();
            QApplication::setActiveWindow(&d); // keys reach the focused widget
            int r = QDialog::Rejected;
            if (auto *v = dynamic_cast<TDictViewer *>(&d))
                r = onViewer ? onViewer(*v) : QDialog::Rejected;
            else if (auto *f = dynamic_cast<TTmaxItemForm *>(&d))
                r = onTmaxForm ? onTmaxForm(*f) : QDialog::Rejected;
            else if (auto *f = dynamic_cast<TFPSItemForm *>(&d))
                r = onFpsForm ? onFpsForm(*f) : QDialog::Rejected;
            d.hide();
            return r;
        };
        // Connects the list to its form, which the list itself does not know. The cast holds
        // because this list contains TTmaxItem objects, and the form's result tells the caller
        // whether the item changed.
        tmax.OnEditItem = [](IDictItemList &list, TDictItem &item, bool, bool &changed) {
            changed = TTmaxItemForm::OpenModal(list, static_cast<TTmaxItem *>(&item));
        };
        // Gives the tests one common, read-only item at 38 degrees. It comes before the user items
        // in the unsorted view, so row 0 is this item and user rows start at 1.
        ViewerWriteFile(common + "Main.xml",
                        "<ItemList><Item GUID=\"" + QByteArray(kViewerGuidCommon) +
                            "\" Name=\"Общий регион\" Place=\"Город\" Tmax=\"38\"/></ItemList>");
    }
    void TearDown() override { RedirectAppFolders(QString()); }
    // Runs the viewer over the Tmax list with AScript playing the user.
    bool RunViewer(std::function<int(TDictViewer &)> AScript, bool APicker = false,
                   TDictItem **APicked = nullptr, bool ARange = false, QStringList *APickedNames = nullptr)
    {
        // The script is kept in a field because the Run hook looks it up there once Execute opens
        // the dialog.
        onViewer = std::move(AScript);
        // Serializer and viewer are new on each call while the list lives on in the fixture. A
        // second call therefore shows what a viewer remembers through its files, and a picked item
        // is still valid after the viewer is gone.
        TXmlTmaxSerializer ser(tmax, common, user);
        TDictViewer viewer(nullptr, &tmax, QStringLiteral("Справочник температур наружного воздуха"), &ser);
        const bool picked = viewer.Execute(APicker, ARange);
        // Reports the first selected item, or null when nothing is selected, so that a caller can
        // tell an empty pick from a stale pointer.
        if (APicked)
            *APicked = viewer.SelectedCount() ? viewer.SelectedItem(0) : nullptr;
        // The pointer is tested in the loop condition, so the loop does not run at all when the
        // caller wants no names.
        for (int i = 0; APickedNames && i < viewer.SelectedCount(); ++i)
            *APickedNames << viewer.SelectedItem(i)->Name();
        return picked;
    }
    void WriteUser(const QByteArray &AItems)
    {
        ViewerWriteFile(user + "Main.xml", "<ItemList>" + AItems + "</ItemList>");
    }
    // Items of the user file, one per region.
    void WriteUserRegions(const QList<std::pair<QString, double>> &ARegions)
    {
        // Gives each region a fresh GUID so that no two items count as duplicates. The region goes
        // into the XML unescaped and must not contain markup characters or quotes.
        QByteArray items;
        for (const auto &[region, t] : ARegions)
            items += "<Item GUID=\"" + QUuid::createUuid().toString().toUpper().toLatin1() + "\" Name=\"" +
                     region.toUtf8() + "\" Place=\"п\" Tmax=\"" + QByteArray::number(t) + "\"/>";
        WriteUser(items);
    }

    TRecordingPrompts prompts;
    QTemporaryDir home;
    QString common, user;
    TTmaxItemList tmax;
    QStringList messages, asked;
    std::vector<TPromptIcon> icons;
    bool confirm = true;
    QString chosen;
    std::function<int(TDictViewer &)> onViewer;
    std::function<int(TTmaxItemForm &)> onTmaxForm;
    std::function<int(TFPSItemForm &)> onFpsForm;
    // Fixes the decimal separator while a test runs, so that expected cell texts such as "37.46"
    // do not depend on the regional settings of the machine.
    TFormatSettingsScope dot{QLatin1Char('.')};
};

} // namespace

TEST_F(TDictViewerTest, AnEmptyDictionaryShowsOneDisabledRowAndWritesNoEntries)
{
    // SetUp has just written the common file; with it in place the grid would show a real, enabled
    // row.
    QFile::remove(common + "Main.xml");
    RunViewer(
        [](TDictViewer &v) {
            // An empty dictionary still has one model row. The disabled grid is what tells it from
            // a dictionary with one item, so both are checked.
            EXPECT_EQ(v.Grid()->model()->rowCount(), 1);
            EXPECT_EQ(v.Grid()->model()->columnCount(), 4);
            EXPECT_FALSE(v.Grid()->isEnabled());
            // Picker mode decides whether the button is visible, and having something to pick
            // decides whether it is enabled.
            EXPECT_TRUE(v.SelectButton()->isVisible());
            EXPECT_FALSE(v.SelectButton()->isEnabled());
            EXPECT_FALSE(v.EditAction()->isEnabled());
            EXPECT_FALSE(v.DeleteAction()->isEnabled());
            EXPECT_EQ(v.Grid()->columnWidth(0), 24);
            EXPECT_EQ(v.Grid()->columnWidth(1), 400);
            EXPECT_EQ(v.Grid()->columnWidth(3), 100);
            EXPECT_EQ(v.Grid()->model()->headerData(3, Qt::Horizontal).toString(),
                      QStringLiteral("Максимальная температура, °С"));
            return QDialog::Rejected;
        },
        true);
    // Closing without a change must not create a user dictionary, whereas the window's own
    // settings are saved even when it is closed as Rejected.
    EXPECT_FALSE(QFileInfo::exists(user + "Main.xml"));
    EXPECT_TRUE(QFileInfo::exists(user + "Viewer.ini"));
}

TEST_F(TDictViewerTest, FilterHistoryKeepsTenEntriesNewestFirstAndIsRemembered)
{
    RunViewer([&](TDictViewer &v) {
        // Eleven entries are one more than the history keeps, so the oldest, "слово1", has to drop
        // out and "слово11" ends on top.
        for (int i = 1; i <= 11; ++i)
            TypeFilter(v, QStringLiteral("слово%1").arg(i));
        QStringList history = v.FilterHistory();
        EXPECT_EQ(history.size(), 10);
        EXPECT_EQ(history.front(), QStringLiteral("слово11"));
        EXPECT_FALSE(history.contains(QStringLiteral("слово1")));
        // An existing entry, in other letters, moves to the top instead of doubling.
        TypeFilter(v, QStringLiteral("СЛОВО5"));
        // The entry matched without regard to case, so the size stays 10 and the new spelling
        // replaces the old. The count below is case-sensitive and would find the old "слово5" if
        // it had stayed.
        history = v.FilterHistory();
        EXPECT_EQ(history.size(), 10);
        EXPECT_EQ(history.front(), QStringLiteral("СЛОВО5"));
        EXPECT_EQ(history.count(QStringLiteral("слово5")), 0);
        EXPECT_EQ(v.Grid()->model()->rowCount(), 1);
        EXPECT_FALSE(v.Grid()->isEnabled()); // nothing matches
        // "Общий" shows the common row; the cancel button shows everything again.
        TypeFilter(v, QStringLiteral("общий"));
        EXPECT_TRUE(v.Grid()->isEnabled());
        // Cancelling empties the box and shows the rows again, but leaves the last real filter on
        // top of the history instead of adding an empty entry.
        v.CancelFilterButton()->click();
        EXPECT_TRUE(v.FilterBox()->currentText().isEmpty());
        EXPECT_EQ(v.FilterHistory().front(), QStringLiteral("общий"));
        return QDialog::Rejected;
    });
    // The second viewer gets the history back but starts with no active filter, so a returning
    // user sees the whole dictionary.
    RunViewer([&](TDictViewer &v) {
        EXPECT_TRUE(v.FilterBox()->currentText().isEmpty());
        EXPECT_EQ(v.FilterHistory().size(), 10);
        EXPECT_EQ(v.FilterHistory().front(), QStringLiteral("общий"));
        return QDialog::Rejected;
    });
}

TEST_F(TDictViewerTest, HeaderClicksSortAndTheSortIsRemembered)
{
    // The rows are out of order both by name and by temperature, so each sort has to move
    // something to pass.
    WriteUserRegions({{"Б", 9}, {"В", 100}, {"А", 37.456}});
    RunViewer([&](TDictViewer &v) {
        EXPECT_EQ(Column(v, 1), (QStringList{"Общий регион", "Б", "В", "А"}));
        // Row 2 is "В" with 100 degrees. After sorting by temperature it stands in row 3, so the
        // check below proves that the current position follows the item and not the row number.
        v.Grid()->selectRow(2);
        ClickHeader(v, 3);
        EXPECT_EQ(v.CurrentItem()->Name(), QStringLiteral("В"));
        // The order is numeric: compared as text, "100" would come before "9". The value 37.456
        // sorts by its number while it is shown rounded.
        EXPECT_EQ(Column(v, 3), (QStringList{"9", "37.46", "38", "100"}));
        EXPECT_EQ(v.SortCol(), 3);
        EXPECT_FALSE(v.SortColDesc());
        ClickHeader(v, 3);
        EXPECT_EQ(Column(v, 3), (QStringList{"100", "38", "37.46", "9"}));
        EXPECT_TRUE(v.SortColDesc());
        EXPECT_EQ(v.Grid()->horizontalHeader()->sortIndicatorSection(), 3);
        EXPECT_EQ(v.Grid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // Choosing another column starts ascending again, although the previous column was left
        // descending.
        ClickHeader(v, 1);
        EXPECT_EQ(Column(v, 1), (QStringList{"А", "Б", "В", "Общий регион"}));
        EXPECT_FALSE(v.SortColDesc());
        // The marker column puts common items first, after them when clicked again.
        ClickHeader(v, 0);
        EXPECT_EQ(Column(v, 1).front(), QStringLiteral("Общий регион"));
        ClickHeader(v, 0);
        EXPECT_EQ(Column(v, 1).back(), QStringLiteral("Общий регион"));
        // Leaves temperature ascending as the last state, which is what the settings file and the
        // next viewer must show.
        ClickHeader(v, 3);
        return QDialog::Rejected;
    });
    const TIniFile ini(user + "Viewer.ini");
    // The defaults passed here differ from the expected values, so an entry that was not written
    // fails the check instead of passing by its default.
    EXPECT_EQ(ini.ReadInteger("VIEWER", "SORTCOL", -1), 3);
    EXPECT_FALSE(ini.ReadBool("VIEWER", "SORTCOLDESC", true));
    EXPECT_EQ(ini.ReadInteger("VIEWER", "WIDTH1", -1), 400);
    RunViewer([&](TDictViewer &v) {
        EXPECT_EQ(Column(v, 3), (QStringList{"9", "37.46", "38", "100"}));
        return QDialog::Rejected;
    });
}

TEST_F(TDictViewerTest, PickerReturnsTheItemOfTheChosenRow)
{
    WriteUserRegions({{"Первый", 30}, {"Второй", 31}});
    // Three ways to pick the same row. Row 0 is the common item, so row 2 is "Второй" with 31
    // degrees, and each way must end in the same result.
    struct Case {
        const char *name;
        std::function<void(TDictViewer &)> pick;
    } cases[] = {
        {"double click", [](TDictViewer &v) { DoubleClickRow(v, 2); }},
        {"enter",
         [](TDictViewer &v) {
             v.Grid()->selectRow(2);
             v.Grid()->setFocus();
             ViewerKey(v.Grid(), Qt::Key_Return);
         }},
        {"button",
         [](TDictViewer &v) {
             v.Grid()->selectRow(2);
             v.SelectButton()->click();
         }},
    };
    for (const Case &c : cases) {
        TDictItem *picked = nullptr;
        const bool ok = RunViewer(
            [&](TDictViewer &v) {
                EXPECT_EQ(v.Grid()->selectionMode(), QAbstractItemView::SingleSelection) << c.name;
                c.pick(v);
                // Returns the result the dialog set for itself, so the test passes only if the
                // action really accepted the viewer.
                return v.result();
            },
            true, &picked);
        EXPECT_TRUE(ok) << c.name;
        ASSERT_NE(picked, nullptr) << c.name;
        EXPECT_EQ(picked->Name(), QStringLiteral("Второй")) << c.name;
        EXPECT_EQ(static_cast<TTmaxItem *>(picked)->Tmax(), 31) << c.name;
    }
    // With a range allowed, the picked items come in view order.
    QStringList names;
    EXPECT_TRUE(RunViewer(
        [](TDictViewer &v) {
            EXPECT_EQ(v.Grid()->selectionMode(), QAbstractItemView::ExtendedSelection);
            const QItemSelection rows(v.Grid()->model()->index(0, 0), v.Grid()->model()->index(0, 3));
            // Row 2 is selected first and row 0 is added to it, against the order on screen. The
            // Select flag without Clear keeps row 2 selected. The names still come back as row 0,
            // then row 2.
            v.Grid()->selectRow(2);
            v.Grid()->selectionModel()->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            v.SelectButton()->click();
            return v.result();
        },
        true, nullptr, true, &names));
    EXPECT_EQ(names, (QStringList{"Общий регион", "Второй"}));
    // Outside picker mode a double click edits instead of picking.
    int forms = 0;
    // The form is counted and rejected, so the double click opens it exactly once and the viewer
    // itself stays unaccepted.
    onTmaxForm = [&](TTmaxItemForm &) {
        ++forms;
        return QDialog::Rejected;
    };
    EXPECT_FALSE(RunViewer([](TDictViewer &v) {
        EXPECT_FALSE(v.SelectButton()->isVisible());
        DoubleClickRow(v, 1);
        return v.result();
    }));
    EXPECT_EQ(forms, 1);
}

TEST_F(TDictViewerTest, ACommonItemCanBeViewedButNeitherEditedNorDeleted)
{
    WriteUserRegions({{"Свой", 30}});
    bool sawForm = false;
    onTmaxForm = [&](TTmaxItemForm &f) {
        sawForm = true;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Температура наружного воздуха (только просмотр)"));
        EXPECT_TRUE(f.RegionEdit()->isReadOnly());
        EXPECT_TRUE(f.TmaxEdit()->isReadOnly());
        EXPECT_FALSE(f.OkButton()->isEnabled());
        // Setting text from code gets past the read-only flag, which stops just the user's typing.
        // This proves that TrySave itself refuses a common item and does not rely on the disabled
        // controls.
        f.RegionEdit()->setText(QStringLiteral("Чужой"));
        EXPECT_FALSE(f.TrySave());
        return QDialog::Rejected;
    };
    RunViewer([&](TDictViewer &v) {
        v.Grid()->selectRow(0);
        EXPECT_FALSE(v.DeleteAction()->isEnabled());
        // Edit stays available for a common item because it is also the way to view it; the front
        // row keeps its name afterwards.
        v.EditAction()->trigger();
        EXPECT_EQ(Column(v, 1).front(), QStringLiteral("Общий регион"));
        v.DeleteAction()->trigger(); // disabled: nothing asked
        EXPECT_TRUE(asked.isEmpty());
        v.Grid()->selectRow(1);
        EXPECT_TRUE(v.DeleteAction()->isEnabled());
        // The same deletion is asked for twice: the refusal must leave both rows, the consent
        // removes the user row. That gives the two identical questions checked at the end.
        confirm = false;
        v.DeleteAction()->trigger();
        EXPECT_EQ(v.Grid()->model()->rowCount(), 2);
        confirm = true;
        v.DeleteAction()->trigger();
        EXPECT_EQ(Column(v, 1), QStringList{"Общий регион"});
        return QDialog::Rejected;
    });
    EXPECT_TRUE(sawForm);
    EXPECT_EQ(asked, (QStringList(2, QStringLiteral("Вы действительно хотите удалить выбранные элементы?"))));
    // Closed with "Закрыть", the deletion is still saved.
    QFile f(user + "Main.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("Свой"));
}

TEST_F(TDictViewerTest, CreateAndCopyGoThroughTheFormWhichChecksItsFields)
{
    struct Step {
        QString region, place;
        double t;
        const char *message; // empty: accepted
    };
    // Each step cures the complaint of the one before, so the checks are met one by one: region,
    // place, then temperature, where 0 counts as not filled in. The last step passes.
    std::vector<Step> steps{{"", "п", 30, "Укажите регион."},
                            {"Новый", "", 30, "Укажите населенный пункт."},
                            {"Новый", "Поселок", 0, "Укажите максимальную температуру наружного воздуха."},
                            {"Новый", "Поселок", 41.5, ""}};
    onTmaxForm = [&](TTmaxItemForm &f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Температура наружного воздуха"));
        for (const Step &s : steps) {
            // Clearing before each step means that a single expected message is compared, not the
            // sum of the earlier ones.
            messages.clear();
            f.RegionEdit()->setText(s.region);
            f.PlaceEdit()->setText(s.place);
            f.TmaxEdit()->setValue(s.t);
            f.OkButton()->click();
            if (*s.message) {
                EXPECT_EQ(messages, QStringList{f.windowTitle() + ": " + QString::fromUtf8(s.message)});
                // A refused OK leaves the form open with its result still Rejected, which is why
                // the next step can go on in the same form.
                EXPECT_EQ(f.result(), QDialog::Rejected);
            }
        }
        return f.result();
    };
    RunViewer([&](TDictViewer &v) {
        // The filter matches the common item alone, so the new row "Новый" would be hidden if the
        // viewer merely applied the filter again.
        TypeFilter(v, QStringLiteral("общий"));
        v.CreateAction()->trigger();
        // The new row is shown and current even though the filter would hide it.
        EXPECT_EQ(Column(v, 1), (QStringList{"Общий регион", "Новый"}));
        EXPECT_EQ(v.CurrentItem()->Name(), QStringLiteral("Новый"));
        // A copy of the common item becomes a user item.
        steps = {{"Копия", "Город", 38, ""}};
        v.Grid()->selectRow(0);
        v.Grid()->setCurrentIndex(v.Grid()->model()->index(0, 1));
        v.CopyAction()->trigger();
        EXPECT_EQ(v.CurrentItem()->Name(), QStringLiteral("Копия"));
        EXPECT_TRUE(v.CurrentItem()->IsClient());
        return QDialog::Rejected;
    });
    // Loads the files into a fresh list, so the check covers what was saved and not what is still
    // in memory: the common item, then the two created ones.
    TTmaxItemList again;
    TXmlTmaxSerializer(again, common, user).Load();
    ASSERT_EQ(again.ItemCount(), 3);
    EXPECT_EQ(again.Items(1)->Name(), QStringLiteral("Новый"));
    EXPECT_DOUBLE_EQ(again.Items(1)->Tmax(), 41.5);
    EXPECT_EQ(again.Items(2)->Name(), QStringLiteral("Копия"));
}

TEST_F(TDictViewerTest, ImportAddsRowsOrReportsTheBadLineAndChangesNothing)
{
    // The first line of this file is valid and the second has a word where a number belongs. The
    // row count must stay at 1, so the good line is not added either.
    ViewerWriteFile(home.path() + "/bad.txt", "А;Б;30\nВ;Г;жарко\n");
    ViewerWriteFile(home.path() + "/good.txt", "А;Б;30\nВ;Г;31\n");
    ViewerWriteFile(home.path() + "/hot.txt", "Жаркий;Г;1000\n");
    // One byte more than 16 MB, that is 16 × 1,048,576 + 1. The message gives the size as 17 MB
    // because it is rounded up; rounding down would claim that 16 MB is more than 16 MB.
    ViewerWriteFile(home.path() + "/huge.txt", QByteArray((16 << 20) + 1, 'x'));
    RunViewer([&](TDictViewer &v) {
        chosen = home.path() + "/bad.txt";
        v.ImportAction()->trigger();
        EXPECT_EQ(v.Grid()->model()->rowCount(), 1);
        EXPECT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.value(0).startsWith(QStringLiteral("Ошибка: Ошибка в строке 2")))
            << messages.value(0).toStdString();
        // A value the entry's form would refuse, and a file too large to be a list, are said.
        chosen = home.path() + "/hot.txt";
        v.ImportAction()->trigger();
        EXPECT_EQ(v.Grid()->model()->rowCount(), 1);
        EXPECT_TRUE(messages.value(1).contains(QStringLiteral(
            "значение поля «Максимальная температура наружного воздуха, °С» (1000) вне допустимого "
            "диапазона, введите число от -100 до 100")))
            << messages.value(1).toStdString();
        chosen = home.path() + "/huge.txt";
        v.ImportAction()->trigger();
        EXPECT_EQ(v.Grid()->model()->rowCount(), 1);
        EXPECT_TRUE(
            messages.value(2).contains(QStringLiteral("huge.txt\" не загружен: файл размером 17 МБ больше "
                                                      "допустимых 16 МБ")))
            << messages.value(2).toStdString();
        // The good file comes last, after three refusals, and shows that they leave the viewer
        // able to import. It adds no message, so the icon list ends with exactly three entries.
        chosen = home.path() + "/good.txt";
        v.ImportAction()->trigger();
        EXPECT_EQ(Column(v, 1), (QStringList{"Общий регион", "А", "В"}));
        return QDialog::Rejected;
    });
    EXPECT_TRUE(QFileInfo::exists(user + "Main.xml"));
    // Each refusal is an error: the error's icon under «Ошибка».
    EXPECT_EQ(icons, std::vector<TPromptIcon>(3, TPromptIcon::Critical));
}

// The file is read off the window's thread: a long import shows its progress in a box over the
// viewer, and «Прервать» there stops it with the list as it was and nothing said.
TEST_F(TDictViewerTest, ALongImportShowsItsProgressAndCanBeStopped)
{
    // Many short lines keep the import busy long enough for the box to appear. The temperatures
    // run from 0 to 89, within the form's limits, so no line gives a reason to refuse the file.
    QByteArray text;
    for (int i = 0; i < 799'999; ++i)
        text += "R" + QByteArray::number(i) + ";P;" + QByteArray::number(i % 90) + "\n";
    ViewerWriteFile(home.path() + "/long.txt", text);
    chosen = home.path() + "/long.txt";
    bool boxShown = false;
    QTimer poll;
    // Triggering the import does not return until it is over, so the button has to be pressed from
    // a timer that fires in the event loop running meanwhile. The box is recognised by its title
    // and the button by its object name.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QDialog *>(w);
            if (box == nullptr || !box->isVisible() ||
                box->windowTitle() != QStringLiteral("Загрузить из внешнего файла"))
                continue;
            auto *stop = box->findChild<QPushButton *>(QStringLiteral("SaveStopButton"));
            // Passes over a button that cannot be pressed at the moment; the next tick looks
            // again.
            if (stop == nullptr || !stop->isEnabled())
                continue;
            boxShown = true;
            stop->click();
        }
    });
    poll.start(20);
    RunViewer([&](TDictViewer &v) {
        v.ImportAction()->trigger();
        EXPECT_EQ(Column(v, 1), QStringList{"Общий регион"});
        return QDialog::Rejected;
    });
    // Without this check the test could pass with no box at all, so it proves that the stop was
    // really pressed.
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(user + "Main.xml"));
}

// What an import leaves out of its entries is said as a warning, with the warning's icon.
TEST_F(TDictViewerTest, AnImportsWarningsComeWithTheWarningIcon)
{
    const QString fpsUser = GetUserDictPath() + QStringLiteral("FPS/");
    ViewerWriteFile(home.path() + "/in/systems.txt", "АУПТ;8760,5;;Паспорт.pdf\n");
    chosen = home.path() + "/in/systems.txt";
    // RunViewer is tied to the temperature list, so this test builds its own viewer over the
    // fire-protection list. The dialog still reaches onViewer through the same Run hook.
    TFPSItemList fps;
    TXmlFPSSerializer ser(fps, QString(), fpsUser);
    onViewer = [&](TDictViewer &v) {
        v.ImportAction()->trigger();
        EXPECT_EQ(Column(v, 1), QStringList{"АУПТ"});
        // The file gives the hours with a decimal comma, and the grid shows them with the
        // fixture's dot.
        EXPECT_EQ(Column(v, 2), QStringList{"8760.5"});
        return QDialog::Rejected;
    };
    TDictViewer viewer(nullptr, &fps, QStringLiteral("Справочник систем противопожарной защиты"), &ser);
    viewer.Execute(false, true);
    // The document name in the file is relative, and the warning shows it resolved against the
    // folder of the imported file. The item itself is still imported.
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("Предупреждение: Строка 1: документ \"%1\" не найден, элемент "
                                         "\"АУПТ\" загружен без документа.")
                              .arg(QDir::toNativeSeparators(home.path() + "/in/Паспорт.pdf"))});
    EXPECT_EQ(icons, std::vector<TPromptIcon>{TPromptIcon::Warning});
}

TEST_F(TDictViewerTest, LoadWarningsAreShownAndTheRestOfTheDictionaryWorks)
{
    // The first item repeats the GUID of the common one and is left out, so the common item wins.
    // The second has its own GUID and must load in spite of the clash.
    WriteUser("<Item GUID=\"" + QByteArray(kViewerGuidCommon) + "\" Name=\"Двойник\"/>" +
              "<Item GUID=\"{BBBBBBBB-0000-0000-0000-000000000002}\" Name=\"Свой\"/>");
    RunViewer([&](TDictViewer &v) {
        EXPECT_EQ(Column(v, 1), (QStringList{"Общий регион", "Свой"}));
        return QDialog::Rejected;
    });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Предупреждение: Дублирование элементов справочника")));
}

TEST_F(TDictViewerTest, FpsFormOpensOnlyExistingDocumentsAndChecksItsFields)
{
    const QString fpsUser = GetUserDictPath() + QStringLiteral("FPS/");
    ViewerWriteFile(fpsUser + "Main.xml",
                    "<ItemList><Item GUID=\"{CCCCCCCC-0000-0000-0000-000000000003}\" "
                    "Name=\"АУПС\" Tf=\"1000\" AttachFile=\"Паспорт.pdf\"/></ItemList>");
    ViewerWriteFile(fpsUser + "Паспорт.pdf", "%PDF-1.4\n");
    ViewerWriteFile(home.path() + "/out/Новый.pdf", "%PDF-1.4\n");
    TFPSItemList fps;
    TXmlFPSSerializer(fps, QString(), fpsUser).Load();
    QStringList opened;
    THostServicesScope host;
    // Records the path and reports success, so the test sees what would be opened without starting
    // a program.
    HostServices().OpenWithDesktop = [&](const QUrl &AUrl) {
        opened << AUrl.toLocalFile();
        return true;
    };
    TFPSItem *item = fps.Items(0);
    onFpsForm = [&](TFPSItemForm &f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Система противопожарной защиты"));
        EXPECT_EQ(f.DocumentBox()->currentText(), QStringLiteral("Паспорт.pdf"));
        // The value follows from the time between failures as exp(-1000 / Tf): with Tf at 1000
        // this is exp(-1), or 0.36787944.
        EXPECT_DOUBLE_EQ(f.PeEdit()->value(), 0.36787944);
        f.OpenButton()->click();
        EXPECT_EQ(opened, QStringList{fpsUser + "Паспорт.pdf"});
        f.DocumentBox()->setEditText(QStringLiteral("Нет такого.pdf"));
        f.OpenButton()->click();
        EXPECT_EQ(messages.value(0),
                  f.windowTitle() + QStringLiteral(": Ошибка при открытии файла \"Нет такого.pdf\"."));
        f.OkButton()->click();
        EXPECT_EQ(messages.value(1), f.windowTitle() + QStringLiteral(": Указанный файл не существует."));
        // The time is cleared first, because the probability cannot be typed while a time is set.
        // The document box still names a file that does not exist, so the message below also shows
        // that these two fields are checked before the document.
        f.TfEdit()->setValue(0);
        f.PeEdit()->setValue(0);
        f.OkButton()->click();
        EXPECT_EQ(messages.value(2),
                  f.windowTitle() +
                      QStringLiteral(
                          ": Укажите наработку на отказ или вероятность эффективного срабатывания системы."));
        f.PeEdit()->setValue(0.95);
        chosen = home.path() + "/out/Новый.pdf";
        f.BrowseButton()->click();
        EXPECT_EQ(f.DocumentBox()->currentText(), chosen);
        f.OkButton()->click();
        return f.result();
    };
    ASSERT_TRUE(TFPSItemForm::OpenModal(&fps, item));
    EXPECT_DOUBLE_EQ(item->GetPe(), 0.95);
    // A document chosen from outside the dictionary is held by its full path and does not yet
    // count as attached once the form closes.
    EXPECT_EQ(item->AttachFile(), home.path() + "/out/Новый.pdf");
    EXPECT_FALSE(item->FileAttached());
}

// A time between failures decides the probability: the form shows that value, refuses typing over
// it and says why; only with no time does the typed probability count.
TEST_F(TDictViewerTest, FpsFormShowsWhichProbabilityCountsAndWhy)
{
    // The list stays empty and the item is edited on its own, since the form gets both as separate
    // arguments.
    TFPSItemList fps;
    TFPSItem stored; // a user item
    TFPSItem *item = &stored;
    item->SetName(QStringLiteral("СОУЭ"));
    item->SetPe(0.97);
    onFpsForm = [&](TFPSItemForm &f) {
        EXPECT_DOUBLE_EQ(f.PeEdit()->value(), 0.97);
        EXPECT_FALSE(f.PeEdit()->isReadOnly());
        EXPECT_TRUE(f.PeNote()->text().contains(QStringLiteral("введенная вероятность")));
        f.TfEdit()->setValue(2000);
        // With Tf at 2000 the value is exp(-0.5), about 0.60653066. The field rounds to a limited
        // number of decimals, hence the tolerance of 1e-8.
        EXPECT_NEAR(f.PeEdit()->value(), std::exp(-0.5), 1e-8);
        EXPECT_TRUE(f.PeEdit()->isReadOnly());
        EXPECT_TRUE(f.PeNote()->text().contains(QStringLiteral("вычисленная по наработке на отказ")))
            << f.PeNote()->text().toStdString();
        EXPECT_TRUE(f.PeNote()->text().contains(QStringLiteral("0,60653066")));
        // Back to no time: the typed probability returns and counts again.
        f.TfEdit()->setValue(0);
        EXPECT_DOUBLE_EQ(f.PeEdit()->value(), 0.97);
        EXPECT_FALSE(f.PeEdit()->isReadOnly());
        // Saves with a time set while 0.97 is still remembered as the typed value, so the saved
        // item shows which of the two wins.
        f.TfEdit()->setValue(2000);
        f.OkButton()->click();
        return f.result();
    };
    ASSERT_TRUE(TFPSItemForm::OpenModal(&fps, item));
    // The tolerance is tighter than for the field above, so the item must compute its probability
    // from the time and not take over the rounded number on screen.
    EXPECT_NEAR(item->GetPe(), std::exp(-0.5), 1e-12);

    // Hours are a real number, typed as the program's number fields take them.
    onFpsForm = [&](TFPSItemForm &f) {
        // Selecting the text first makes the typed characters replace the 2000 saved by the
        // previous round instead of joining it.
        f.TfEdit()->selectAll();
        QTest::keyClicks(f.TfEdit(), QStringLiteral("8760,5"));
        f.OkButton()->click();
        return f.result();
    };
    ASSERT_TRUE(TFPSItemForm::OpenModal(&fps, item));
    EXPECT_DOUBLE_EQ(item->Tf(), 8760.5);
}

// ---- the menu commands in the main window ---------------------------------------------------------

using TDictCommands = TShellTest;

TEST_F(TDictCommands, BothMenuCommandsOpenTheViewerOverTheirOwnList)
{
    Start();
    struct Seen {
        QString caption;
        QWidget *parent = nullptr;
        bool picker = true;
        int columns = 0;
    };
    std::vector<Seen> seen;
    // The dialog is not shown in this hook, so isVisible would be false for its button in either
    // mode. Asking isHidden tells whether the viewer hid the button itself, which marks the mode
    // without picking.
    prompts.Run = [&](QDialog &d) {
        auto *v = dynamic_cast<TDictViewer *>(&d);
        EXPECT_NE(v, nullptr);
        if (v)
            seen.push_back({v->windowTitle(), v->parentWidget(), !v->SelectButton()->isHidden(),
                            v->Grid()->model()->columnCount()});
        return int(QDialog::Rejected);
    };
    // The temperature command runs twice with the list's address taken in between, which proves
    // that the second opening works on the same list object. The fire-protection viewer is
    // therefore the third entry in seen.
    Act("acTmaxDict")->trigger();
    TTmaxItemList *tmax = Actions().GetTmaxDict();
    Act("acTmaxDict")->trigger();
    EXPECT_EQ(Actions().GetTmaxDict(), tmax);
    EXPECT_TRUE(tmax->Loaded());
    Act("acFPSDict")->trigger();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].caption, QStringLiteral("Справочник температур наружного воздуха"));
    EXPECT_EQ(seen[2].caption, QStringLiteral("Справочник систем противопожарной защиты"));
    for (const Seen &s : seen) {
        EXPECT_EQ(s.parent, &Window());
        EXPECT_FALSE(s.picker);
        EXPECT_EQ(s.columns, 4);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The lists edit through the program's forms.
    bool formShown = false;
    // Replaces the hook so that it reports the type of the dialog opened by EditItem. The rejected
    // form makes EditItem return false.
    prompts.Run = [&](QDialog &d) {
        formShown = dynamic_cast<TFPSItemForm *>(&d) != nullptr;
        return int(QDialog::Rejected);
    };
    TFPSItem item;
    EXPECT_FALSE(Actions().GetFPSDict()->EditItem(item));
    EXPECT_TRUE(formShown);
    // The hook refers to local variables of this test, so it is removed before they go out of
    // scope.
    prompts.Run = nullptr;
}

// The assessment's device tables pick from the fire-protection dictionary through the shell.
TEST_F(TDictCommands, DeviceTablesPickFromTheFireProtectionDictionary)
{
    Start();
    // Stops the test when the shell has not installed the function, since calling an empty
    // std::function throws.
    ASSERT_TRUE(HostServices().PickDevices);
    QString caption;
    bool picker = false;
    prompts.Run = [&](QDialog &d) {
        if (auto *v = dynamic_cast<TDictViewer *>(&d)) {
            caption = v->windowTitle();
            // The dialog is not shown here either, so the mode is read from whether the button was
            // hidden explicitly.
            picker = !v->SelectButton()->isHidden();
        }
        return int(QDialog::Rejected);
    };
    QList<TPickedDevice> devices;
    // A cancelled viewer must give false and leave the caller's device list empty.
    EXPECT_FALSE(HostServices().PickDevices(&Window(), devices));
    EXPECT_TRUE(devices.isEmpty());
    EXPECT_EQ(caption, QStringLiteral("Справочник систем противопожарной защиты"));
    EXPECT_TRUE(picker);
    // Removed for the same reason as above: the lambda holds references to caption and picker.
    prompts.Run = nullptr;
}
