// A new user's whole job through the running program's window, with mouse and keys only: the plan,
// a scenario, the fire and evacuation calculations, the risk and the summary report, for a public
// and for a production building.
#include "acceptance/UserDriver.h"
#include "acceptance/WalkSteps.h"
#include "base/ZipArchive.h"
#include "base/ui/u_WindowPrompts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimeEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Acceptance;

namespace WalkSteps {

// Where the first room was drawn (its top left corner at 100, 100 of the plan's area) and where
// the user sees it now: the plan may be scrolled differently after a project is opened.
const QPoint DrawnCorner(100, 100);
QPoint RoomsCorner = DrawnCorner;

// The top left corner of the drawn rooms as the plan shows them: the first pixels of the rooms'
// grey fill, looked for as the eye does.
QPoint FindRoomsCorner(int AStep)
{
    const QImage shot = PlanArea()->grab().toImage();
    QPoint best(-1, -1);
    for (int y = 0; y < shot.height(); y += AStep)
        for (int x = 0; x < shot.width(); x += AStep) {
            const QColor c = shot.pixelColor(x, y);
            if (qAbs(c.red() - c.green()) < 6 && qAbs(c.green() - c.blue()) < 6 && c.red() > 130 &&
                c.red() < 175) {
                if (best.x() < 0 || x + y < best.x() + best.y())
                    best = QPoint(x, y);
            }
        }
    return best;
}

QByteArray SavedPart(const QString &AProject, const QString &AName)
{
    QString reason;
    auto zip = TZipArchive::TryOpen(AProject, TZipArchive::TMode::Read, reason);
    EXPECT_NE(zip, nullptr) << reason.toStdString();
    if (!zip)
        return QByteArray();
    for (const TZipEntry &entry : zip->Entries())
        if (entry.Name.endsWith(AName))
            return zip->Read(entry);
    ADD_FAILURE() << "в проекте нет " << AName.toStdString();
    return QByteArray();
}

QByteArray SavedDescription(const QString &AProject)
{
    QList<QByteArray> lines = SavedPart(AProject, QStringLiteral("fireModel.xml")).split('\n');
    lines.removeIf([](const QByteArray &ALine) { return ALine.contains("<AboutThisFile "); });
    return lines.join('\n');
}

// A point of the plan given as it was when the rooms were drawn, where the user sees it now.
QPoint OnPlan(QPoint ADrawn)
{
    return ADrawn + (RoomsCorner - DrawnCorner);
}

QPoint InRoom1()
{
    return OnPlan(QPoint(200, 175));
}

// After a project is opened, the user finds the rooms on the plan again.
void LocateRooms()
{
    const QPoint corner = FindRoomsCorner();
    if (corner.x() >= 0)
        RoomsCorner = corner;
}

void Answer(const QString &AMatch, TAnswer AAnswer)
{
    TModalScript::Instance().Expect(AMatch, std::move(AAnswer));
}

void AutoSaveEveryMinute()
{
    Answer(QStringLiteral("Параметры программы"), [](TForm &f) {
        Tick(f.Widget(), QStringLiteral("Включить автосохранение"), true);
        f.Type(QStringLiteral("Интервал в минутах:"), QStringLiteral("1"));
        f.Press(QStringLiteral("Принять"));
    });
    ASSERT_TRUE(MenuCommand({QStringLiteral("Параметры")}));
    EXPECT_EQ(GlobalState().AutoSave().Interval, 1);
}

void AMinuteLater()
{
    static qint64 later = 0;
    later += 61;
    const qint64 seconds = later;
    SetNowProvider(
        [seconds] { return DateTimeFromQDateTime(QDateTime::currentDateTime().addSecs(seconds)); });
    Settle(1500);
}

// A click on the tab captioned ATab of any tab widget of the window.
bool OpenTab(QWidget *AWindow, const QString &ATab)
{
    for (QTabBar *bar : AWindow->findChildren<QTabBar *>()) {
        if (!bar->isVisible())
            continue;
        for (int i = 0; i < bar->count(); ++i)
            if (Plain(bar->tabText(i)) == ATab && bar->isTabVisible(i)) {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
                return true;
            }
    }
    ADD_FAILURE() << "шаг «" << CurrentStep().toStdString() << "»: нет вкладки «" << ATab.toStdString()
                  << "»";
    return false;
}

// The check box captioned ACaption set to AOn by a click when it differs.
void Tick(QWidget *AWindow, const QString &ACaption, bool AOn)
{
    for (QCheckBox *box : AWindow->findChildren<QCheckBox *>())
        if (box->isVisible() && Plain(box->text()).startsWith(ACaption)) {
            if (box->isChecked() != AOn)
                QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
            EXPECT_EQ(box->isChecked(), AOn) << ACaption.toStdString();
            return;
        }
    ADD_FAILURE() << "шаг «" << CurrentStep().toStdString() << "»: нет флажка «" << ACaption.toStdString()
                  << "»";
}

void ClickRadio(QWidget *AWindow, const QString &ACaption)
{
    for (QRadioButton *r : AWindow->findChildren<QRadioButton *>())
        if (r->isVisible() && Plain(r->text()).startsWith(ACaption)) {
            QTest::mouseClick(r, Qt::LeftButton, Qt::NoModifier, QPoint(6, r->height() / 2));
            EXPECT_TRUE(r->isChecked()) << ACaption.toStdString();
            return;
        }
    ADD_FAILURE() << "шаг «" << CurrentStep().toStdString() << "»: нет переключателя «"
                  << ACaption.toStdString() << "»";
}

// The tab whose caption contains AText (a scenario's tab carries its number and short name).
bool OpenTabWith(QWidget *AWindow, const QString &AText)
{
    for (QTabBar *bar : AWindow->findChildren<QTabBar *>()) {
        if (!bar->isVisible())
            continue;
        for (int i = 0; i < bar->count(); ++i)
            if (Plain(bar->tabText(i)).contains(AText) && bar->isTabVisible(i)) {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
                return true;
            }
    }
    ADD_FAILURE() << "шаг «" << CurrentStep().toStdString() << "»: нет вкладки со словами «"
                  << AText.toStdString() << "»";
    return false;
}

QString DocumentsFile(const QString &AName)
{
    return HomeDir() + QStringLiteral("/Документы/") + AName;
}

// Answers a file dialog as a user does: the folder typed into the name field and Enter (the
// dialog goes there), then the file's own name and Enter. A whole path typed at once would leave the
// folder selected in the list by the field's completion, and Enter would only open that folder.
TAnswer FileName(const QString &AName)
{
    return [AName](TForm &f) {
        auto *dialog = qobject_cast<QFileDialog *>(f.Widget());
        ASSERT_NE(dialog, nullptr) << "окно «" << f.Title().toStdString() << "» не окно выбора файла";
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr) << "в окне выбора файла нет поля имени";
        const QFileInfo target(AName);
        const auto closeCompletion = [] {
            // The completion list that typing opened is closed as Esc closes it.
            if (QWidget *popup = QApplication::activePopupWidget())
                QTest::keyClick(popup, Qt::Key_Escape);
        };
        if (QDir(dialog->directory()) != QDir(target.absolutePath())) {
            f.TypeInto(field, target.absolutePath());
            closeCompletion();
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_TRUE(
                WaitFor([&] { return QDir(dialog->directory()) == QDir(target.absolutePath()); }, 5000))
                << "окно выбора файла не перешло в папку " << target.absolutePath().toStdString();
        }
        f.TypeInto(field, target.fileName());
        closeCompletion();
        EXPECT_EQ(field->text(), target.fileName());
        QTest::keyClick(field, Qt::Key_Return);
    };
}

// ---- steps shared by the walks ----------------------------------------------------------------

void NewProject()
{
    Step(QStringLiteral("новый проект"), [&] {
        RoomsCorner = DrawnCorner;
        Answer(QStringLiteral("охранить"), [=](TForm &f) { f.Press(QStringLiteral("Нет")); });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Новый")}));
        TModalScript::Instance().TakeUnused(); // asked only when something was changed
    });
}

void AddSecondFloor()
{
    Step(QStringLiteral("второй этаж"), [&] {
        auto *floors = MainWindow()->findChild<QComboBox *>(QStringLiteral("ComboBox_Floors"));
        ASSERT_NE(floors, nullptr);
        ASSERT_TRUE(
            MenuCommand({QStringLiteral("Схема"), QStringLiteral("Этаж"), QStringLiteral("Добавить этаж")}));
        Settle();
        EXPECT_EQ(floors->count(), 2) << floors->currentText().toStdString();
    });
}

void ScaleByTwoClicks()
{
    Step(QStringLiteral("масштаб по двум щелчкам"), [&] {
        Answer(QStringLiteral("Установка масштаба"), [=](TForm &f) {
            f.Type(QStringLiteral("Длина выбранного участка"), QStringLiteral("20"));
            f.Press(QStringLiteral("Принять"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Схема"), QStringLiteral("Установка масштаба")}));
        Click(PlanArea(), QPoint(100, 450));
        Click(PlanArea(), QPoint(500, 450));
    });
}

void DrawRooms()
{
    Step(QStringLiteral("помещения: прямоугольное и многоугольное"), [&] {
        // Rooms are drawn on the fire plan.
        ASSERT_TRUE(ToolButton(QStringLiteral("act_ViewOvindra")));
        ASSERT_TRUE(ToolButton(QStringLiteral("act_XQ_AddRoomRect")));
        Click(PlanArea(), QPoint(100, 100));
        Click(PlanArea(), QPoint(300, 250));
        ASSERT_TRUE(ToolButton(QStringLiteral("act_XQ_AddRoom")));
        for (QPoint p :
             {QPoint(300, 100), QPoint(500, 100), QPoint(500, 250), QPoint(400, 320), QPoint(300, 250)})
            Click(PlanArea(), p);
        Click(PlanArea(), QPoint(700, 600), Qt::RightButton);
        ToolButton(QStringLiteral("act_EditCancel"));
        const QStringList tree = TreeTexts();
        EXPECT_TRUE(tree.contains(QStringLiteral("Помещения (2)")))
            << tree.join(QStringLiteral(" / ")).toStdString();
    });
}

void DoorAndWindow()
{
    Step(QStringLiteral("дверь и окно"), [&] {
        ASSERT_TRUE(ToolButton(QStringLiteral("act_XQ_AddDoorRect")));
        Click(PlanArea(), QPoint(295, 150));
        Click(PlanArea(), QPoint(305, 190));
        ASSERT_TRUE(ToolButton(QStringLiteral("act_XQ_AddWindowRect")));
        Click(PlanArea(), QPoint(95, 150));
        Click(PlanArea(), QPoint(105, 190));
        ToolButton(QStringLiteral("act_EditCancel"));
        const QString tree = TreeTexts().join(QStringLiteral(" / "));
        EXPECT_TRUE(tree.contains(QStringLiteral("Проемы (1)"))) << tree.toStdString();
        EXPECT_TRUE(tree.contains(QStringLiteral("Окна (1)"))) << tree.toStdString();
    });
}

void TypeRoomProps(const QString &ARoom)
{
    Step(QStringLiteral("высота помещения «3,5» и его название"), [&] {
        Answer(QStringLiteral("Свойства помещения"), [=](TForm &f) {
            f.Type(QStringLiteral("Наименование помещения:"), ARoom);
            f.Type(QStringLiteral("Высота, м:"), QStringLiteral("3,5"));
            f.Press(QStringLiteral("ОК|OK|Принять"));
        });
        DoubleClick(PlanArea(), InRoom1());
    });
}

void CheckRoomHeight(const QString &ARoom)
{
    Step(QStringLiteral("высота помещения читается как 3,5 м"), [&] {
        QString shown;
        Answer(QStringLiteral("Свойства помещения"), [&shown](TForm &f) {
            if (QWidget *field = f.Field(QStringLiteral("Высота, м:")))
                shown = field->property("text").toString();
            f.Press(QStringLiteral("Отмена"));
        });
        DoubleClick(PlanArea(), InRoom1());
        EXPECT_EQ(shown, QStringLiteral("3,5")) << "введено «3,5», хранится «" << shown.toStdString() << "»";
        EXPECT_TRUE(TreeItem(ARoom) != nullptr) << TreeTexts().join(QStringLiteral(" / ")).toStdString();
    });
}

void SaveCloseReopen(const QString &AFile, const QString &ARoom)
{
    Step(QStringLiteral("сохранить, закрыть, открыть снова"), [&] {
        Answer(QStringLiteral("Сохран"), FileName(AFile));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить как...")}));
        // Written on its worker: the status bar shows it until the file is in place.
        ASSERT_TRUE(SaveEnded());
        ASSERT_TRUE(QFileInfo::exists(AFile)) << AFile.toStdString();
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Новый")}));
        EXPECT_EQ(TreeItem(ARoom), nullptr);
        Answer(QStringLiteral("Откр"), FileName(AFile));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        Settle(200);
        EXPECT_NE(TreeItem(ARoom), nullptr) << TreeTexts().join(QStringLiteral(" / ")).toStdString();
    });
}

void AddScenarioFromTree(const QString &AScenario)
{
    Step(QStringLiteral("«Добавить сценарий» из контекстного меню дерева"), [&] {
        QTreeWidgetItem *root = Tree()->topLevelItemCount() > 0 ? Tree()->topLevelItem(0) : nullptr;
        ASSERT_NE(root, nullptr);
        Answer(QStringLiteral("Новый сценарий"), [=](TForm &f) {
            // The first field has the focus: the short name is typed straight away.
            f.Type(QStringLiteral("Краткое имя:"), AScenario);
            f.Press(QStringLiteral("Принять"));
        });
        const QRect r = Tree()->visualItemRect(root);
        if (!ContextMenuEntry(TreeArea(), r.center(), QStringLiteral("Добавить сценарий"))) {
            // The rest of the way still needs a scenario.
            TModalScript::Instance().TakeUnused();
            Answer(QStringLiteral("Новый сценарий"), [=](TForm &f) {
                f.Type(QStringLiteral("Краткое имя:"), AScenario);
                f.Press(QStringLiteral("Принять"));
            });
            // Not a user's way: the command itself, from the program's popup menus.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *menu = qobject_cast<QMenu *>(w)) {
                    const QList<QAction *> actions = menu->findChildren<QAction *>() + menu->actions();
                    auto it = std::find_if(actions.begin(), actions.end(), [](QAction *a) {
                        return a->objectName() == QLatin1String("act_FMS_AddScenario");
                    });
                    if (it != actions.end()) {
                        (*it)->trigger();
                        break;
                    }
                }
        }
        Settle(200);
        EXPECT_NE(TreeItem(AScenario), nullptr) << TreeTexts().join(QStringLiteral(" / ")).toStdString();
    });
}

// The floor captioned AFloor chosen in the floors' list of the tool bar, as a user picks it.
void ShowFloor(const QString &AFloor)
{
    auto *floors = MainWindow()->findChild<QComboBox *>(QStringLiteral("ComboBox_Floors"));
    ASSERT_NE(floors, nullptr);
    if (floors->currentText().contains(AFloor))
        return;
    for (int i = 0; i < floors->count(); ++i)
        if (floors->itemText(i).contains(AFloor)) {
            PickFromList(floors, i);
            break;
        }
    Settle(100);
    EXPECT_TRUE(floors->currentText().contains(AFloor)) << floors->currentText().toStdString();
}

// The node under AParent whose text contains AText, the folded nodes on the way opened as the
// user opens them.
QTreeWidgetItem *NodeUnder(QTreeWidgetItem *AParent, const QString &AText)
{
    if (!AParent)
        return nullptr;
    if (!AParent->isExpanded())
        Tree()->expandItem(AParent);
    for (int i = 0; i < AParent->childCount(); ++i) {
        QTreeWidgetItem *child = AParent->child(i);
        if (child->text(0).contains(AText))
            return child;
        if (QTreeWidgetItem *found = NodeUnder(child, AText))
            return found;
    }
    return nullptr;
}

void FireRoomAndLoad(const QString &AFloor, const QString &AScenario, const QString &ARoom)
{
    Step(QStringLiteral("очаг пожара и горючая нагрузка из справочника"), [&] {
        ShowFloor(AFloor);
        LocateRooms();
        Answer(QStringLiteral("Свойства помещения"), [=](TForm &f) {
            Tick(f.Widget(), QStringLiteral("Очаг пожара"), true);
            f.Press(QStringLiteral("ОК|OK|Принять"));
        });
        // The scenario's own room: a double click on it on the scenario's fire plan (the view of
        // both plans at once edits nothing by a double click).
        ASSERT_NE(NodeUnder(TreeItem(AScenario), ARoom), nullptr)
            << "в ветви сценария нет помещения «" << ARoom.toStdString() << "»";
        ASSERT_TRUE(ToolButton(QStringLiteral("act_ViewOvindra")));
        Settle(100);
        LocateRooms();
        DoubleClick(PlanArea(), InRoom1());
        Answer(QStringLiteral("Параметры"), [=](TForm &f) {
            OpenTab(f.Widget(), QStringLiteral("Модель пожара"));
            OpenTab(f.Widget(), QStringLiteral("Горючая нагрузка"));
            auto *load = qobject_cast<QComboBox *>(f.Field(QStringLiteral("Типовая горючая нагрузка")));
            ASSERT_NE(load, nullptr);
            ASSERT_GT(load->count(), 1) << "справочник горючей нагрузки пуст";
            f.Choose(QStringLiteral("Типовая горючая нагрузка"), QStringLiteral("Зал театра"));
            if (QWidget *heat = f.Field(QStringLiteral("Низшая теплота сгорания"))) {
                EXPECT_NE(heat->property("currentText").toString(), QStringLiteral("0"))
                    << "теплота сгорания не взята из справочника";
            }
            // The reference gives no completeness of burning: the user types it.
            f.Type(QStringLiteral("Коэффициент полноты сгорания"), QStringLiteral("0,95"));
            OpenTab(f.Widget(), QStringLiteral("Начальные условия"));
            f.Type(QStringLiteral("Время моделирования"), QStringLiteral("60"));
            f.Press(QStringLiteral("Принять"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), QStringLiteral("Параметры проекта")}));
    });
}

void ZoneCalculation()
{
    Step(QStringLiteral("расчет ОФП в фоне до конца"), [&] {
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), QStringLiteral("Расчет времени ОФП")}));
        const bool done = WaitFor(
            [] {
                const QString all = TreeTexts().join(QLatin1Char('\n'));
                return all.contains(QStringLiteral("Выполнено")) || all.contains(QStringLiteral("Ошибка")) ||
                       all.contains(QStringLiteral("Прервано"));
            },
            150000);
        ASSERT_TRUE(done) << "расчет не закончился: "
                          << TreeTexts().join(QStringLiteral(" / ")).toStdString();
        EXPECT_NE(TreeItem(QStringLiteral("Выполнено")), nullptr)
            << TreeTexts().join(QStringLiteral(" / ")).toStdString();
    });
}

void ResultsWindow(const QString &ARoom)
{
    Step(QStringLiteral("окно результатов с критическими временами помещения"), [&] {
        QString rows, title;
        Answer(QStringLiteral("результаты расчета"), [&](TForm &f) {
            title = f.Title();
            // The room is chosen in the list; its critical times fill the table.
            f.Choose(QStringLiteral("Помещение:"), ARoom);
            OpenTab(f.Widget(), QStringLiteral("Таблица"));
            Settle(100);
            rows = TableTexts(f.Widget()).join(QLatin1Char('\n'));
            // Closed by the window's close button.
            f.Widget()->close();
        });
        // The commands follow the finished calculation at their next update, as the user sees.
        EXPECT_TRUE(WaitFor([] { return ToolButtonEnabled(QStringLiteral("acXqOpenResult")); }, 5000))
            << "кнопка результатов не стала доступной после расчета";
        ASSERT_TRUE(ToolButton(QStringLiteral("acXqOpenResult")));
        ASSERT_TRUE(WaitFor([&] { return !title.isEmpty(); }, 10000)) << "окно результатов не открылось";
        // A critical time is a number of seconds.
        EXPECT_TRUE(rows.contains(QRegularExpression(QStringLiteral("\\d+(,\\d+)?")))) << rows.toStdString();
    });
}

void EvacuationNetwork(const QString &AScenario)
{
    Step(QStringLiteral("сеть эвакуации с людьми"), [&] {
        ASSERT_TRUE(ToolButton(QStringLiteral("act_ViewHollant")));
        ASSERT_TRUE(ToolButton(QStringLiteral("act_YV_AddEntrance")));
        Click(PlanArea(), OnPlan(QPoint(150, 200)));
        ASSERT_TRUE(ToolButton(QStringLiteral("act_YV_AddExit")));
        Click(PlanArea(), OnPlan(QPoint(150, 400)));
        ASSERT_TRUE(ToolButton(QStringLiteral("act_YV_AddLine")));
        Click(PlanArea(), OnPlan(QPoint(150, 200)));
        Click(PlanArea(), OnPlan(QPoint(150, 400)));
        Click(PlanArea(), QPoint(700, 600), Qt::RightButton);
        ToolButton(QStringLiteral("act_EditCancel"));
        // A new segment has no length yet: the user gives its length and width in its own window
        // (the scale makes its 200 points 10 m).
        Answer(QStringLiteral("Участок"), [=](TForm &f) {
            f.Type(QStringLiteral("Длина, м:"), QStringLiteral("10"));
            f.Type(QStringLiteral("Ширина, м:"), QStringLiteral("1,2"));
            f.Press(QStringLiteral("Принять"));
        });
        // A double click on the segment's middle on the plan opens it.
        DoubleClick(PlanArea(), OnPlan(QPoint(150, 300)));
        Settle(100);
        // The entrance by a double click on it on the plan.
        Answer(QStringLiteral("Узел"), [=](TForm &f) {
            f.Type(QStringLiteral("Количество человек:"), QStringLiteral("40"));
            f.Press(QStringLiteral("ОК|OK|Принять"));
        });
        DoubleClick(PlanArea(), OnPlan(QPoint(150, 200)));
        Settle(100);
        // Both are seen in the scenario's branch of the tree.
        QTreeWidgetItem *entrances = NodeUnder(TreeItem(AScenario), QStringLiteral("Входы (1)"));
        EXPECT_NE(entrances, nullptr) << TreeTexts().join(QStringLiteral(" / ")).toStdString();
        EXPECT_NE(NodeUnder(TreeItem(AScenario), QStringLiteral("Участки (1)")), nullptr)
            << TreeTexts().join(QStringLiteral(" / ")).toStdString();
    });
}

// The evacuation time the program shows for the scenario after the flow calculation.
QString FlowCalculation()
{
    QString shown;
    Step(QStringLiteral("расчет времени эвакуации"), [&] {
        // Saved first, as the program recommends before a calculation.
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить")}));
        ASSERT_TRUE(SaveEnded());
        Answer(QStringLiteral("Расчет времени эвакуации"), [&shown](TForm &f) {
            // The check of the network is what the user reads when the button stays disabled.
            QAbstractButton *calc = f.Button(QStringLiteral("Рассчитать"));
            ASSERT_NE(calc, nullptr);
            if (!WaitFor([calc] { return calc->isEnabled(); }, 2000)) {
                QString check;
                for (QPlainTextEdit *t : f.Widget()->findChildren<QPlainTextEdit *>())
                    check += t->toPlainText();
                for (QTextEdit *t : f.Widget()->findChildren<QTextEdit *>())
                    check += t->toPlainText();
                ADD_FAILURE() << "«Рассчитать» недоступна; проверка сети: " << check.toStdString();
                f.Press(QStringLiteral("Отмена"));
                return;
            }
            f.Press(QStringLiteral("Рассчитать"));
            QString result;
            WaitFor(
                [&] {
                    result = f.Text();
                    return result.contains(QStringLiteral("Общее расчетное время эвакуации"));
                },
                60000);
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("время эвакуации = ([0-9]+(?:,[0-9]+)?) мин"))
                    .match(result);
            EXPECT_TRUE(m.hasMatch()) << result.toStdString();
            shown = m.captured(1);
            f.Press(QStringLiteral("Сохранить результат"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), QStringLiteral("Расчёт времени эвакуации")}));
        EXPECT_FALSE(shown.isEmpty());
    });
    return shown;
}

// "Создать отчет" in the open summary dialog, waiting for the generation to end; the DOCX written
// beside the project is returned. A desktop without a program for DOCX makes the program say where
// the file is: that box is read and answered.
QString GenerateSummaryReport(TForm &ADialog, const QString &AProjectFile, QStringList &ABoxes)
{
    const QString folder = QFileInfo(AProjectFile).absolutePath();
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    // No program for DOCX on this desktop: the program says where it kept the report.
    TModalScript::Instance().Expect(QStringLiteral("отчет не открыт"), [&ABoxes](TForm &box) {
        ABoxes << box.Text();
        box.Press(QStringLiteral("Закрыть"));
    });
    // The title data are left empty: the report says "нет данных" there, as the program offers.
    TModalScript::Instance().Expect(QStringLiteral("Незаполненные данные"),
                                    [](TForm &box) { box.Press(QStringLiteral("Да|Yes")); });
    QAbstractButton *create = ADialog.Button(QStringLiteral("Создать отчет"));
    EXPECT_NE(create, nullptr);
    if (!create)
        return QString();
    ADialog.Press(QStringLiteral("Создать отчет"));
    // The progress page replaces the editing page until the builder ends.
    Settle(200);
    EXPECT_TRUE(WaitFor([create] { return create->isVisible() && create->isEnabled(); }, 240000))
        << "построение отчета не закончилось";
    Settle(300);
    QString newest;
    QDateTime newestTime;
    for (const QFileInfo &fi : QDir(folder).entryInfoList({QStringLiteral("*.docx")}, QDir::Files))
        if (fi.lastModified() >= started && (newest.isEmpty() || fi.lastModified() > newestTime)) {
            newest = fi.absoluteFilePath();
            newestTime = fi.lastModified();
        }
    EXPECT_FALSE(newest.isEmpty()) << "рядом с проектом нет нового DOCX: " << folder.toStdString();
    EXPECT_EQ(ABoxes.size(), 1) << "нет сообщения о том, где сохранен отчет";
    for (const QString &box : ABoxes)
        EXPECT_TRUE(box.contains(QDir::toNativeSeparators(folder))) << box.toStdString();
    return newest;
}

void RoomsToFireRoom(const QString &ARoom, const QString &AFile, const QString &AScenario)
{
    NewProject();
    ScaleByTwoClicks();
    DrawRooms();
    DoorAndWindow();
    TypeRoomProps(ARoom);
    SaveCloseReopen(AFile, ARoom);
    AddScenarioFromTree(AScenario);
    FireRoomAndLoad(QStringLiteral("1"), AScenario, ARoom);
}

QString SummaryReportFromMenu(const QString &AProjectFile)
{
    QString docx;
    Answer(QStringLiteral("Сводный отчет"), [&](TForm &f) {
        QStringList boxes;
        docx = GenerateSummaryReport(f, AProjectFile, boxes);
        f.Press(QStringLiteral("Закрыть"));
    });
    EXPECT_TRUE(
        MenuCommand({QStringLiteral("Проект"), QStringLiteral("Сводный отчет – расчет пожарного риска")}));
    return docx;
}

void MarkCalculationPointOnSegment(QPoint AOnPlan)
{
    Answer(QStringLiteral("Участок"), [&](TForm &f) {
        QCheckBox *box = nullptr;
        for (QCheckBox *c : f.Widget()->findChildren<QCheckBox *>())
            if (c->isVisible() && Plain(c->text()) == QStringLiteral("Расчетная точка"))
                box = c;
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 8, box->height() / 2));
        ASSERT_TRUE(box->isChecked());
        f.Press(QStringLiteral("Принять"));
    });
    DoubleClick(PlanArea(), OnPlan(AOnPlan));
    Settle(100);
}

// The value of the risk window's text after ALabel, as shown ("1,23"), and its decimal exponent.
// The working hours typed as a user types them into a time field: a click on the hours, then the
// digits (the field moves on to the minutes by itself).
void TypeWorkingHours(QWidget *AWindow, const QString &AFrom, const QString &ATo)
{
    QList<QTimeEdit *> times;
    for (QTimeEdit *t : AWindow->findChildren<QTimeEdit *>())
        if (t->isVisible() && t->isEnabled())
            times << t;
    ASSERT_GE(times.size(), 2) << "нет полей «Время работы:»";
    const QString typed[] = {AFrom, ATo};
    for (int i = 0; i < 2; ++i) {
        QTimeEdit *edit = times[i];
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(6, edit->height() / 2));
        // Home takes the cursor to the hours; Shift+End marks the whole time, which the digits
        // replace section by section.
        QTest::keyClick(edit, Qt::Key_Home);
        edit->setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(edit, QString(typed[i]).remove(u':'));
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(edit->time(), QTime::fromString(typed[i], QStringLiteral("hh:mm")))
            << "шаг «" << CurrentStep().toStdString() << "»: в поле времени не " << typed[i].toStdString();
    }
}

void TypeWorkingHours(TForm &ADialog, const QString &AFrom, const QString &ATo)
{
    TypeWorkingHours(ADialog.Widget(), AFrom, ATo);
}

QString ShownValueAfter(const QString &AText, const QString &ALabel)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(ALabel) + QStringLiteral("\\s*([0-9]+(?:[,.][0-9]+)?)"))
            .match(AText);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace WalkSteps

using namespace WalkSteps;

// The public building from the empty window to the finished fire calculation: the plan, a
// property typed as "3,5", saving and reopening, the scenario from the tree's popup, the fire
// room and its load, the zone calculation and its results window, the evacuation network with
// people.
void PublicBuildingToFire(const QString &ARoom, const QString &AFile, const QString &AScenario)
{
    CurrentWalk() = QStringLiteral("общественное здание");
    NewProject();
    AddSecondFloor();
    ScaleByTwoClicks();
    DrawRooms();
    DoorAndWindow();
    TypeRoomProps(ARoom);
    CheckRoomHeight(ARoom);
    SaveCloseReopen(AFile, ARoom);
    AddScenarioFromTree(AScenario);
    FireRoomAndLoad(QStringLiteral("2"), AScenario, ARoom);
    ZoneCalculation();
    ResultsWindow(ARoom);
    EvacuationNetwork(AScenario);
}

// The rooms of the base model as its branch of the tree counts them.
QString BaseRoomsNode()
{
    QTreeWidgetItem *rooms =
        NodeUnder(TreeItem(QStringLiteral("Базовая модель")), QStringLiteral("Помещения ("));
    return rooms ? rooms->text(0) : QString();
}

// A two-click rectangle drawn in the base model after the fire calculation: the question whether
// to drop the results comes between the clicks' change and the plan. "Нет" leaves no room, not even
// half of one; "Да" adds exactly one.
void RectangleInterruptedByTheResultsQuestion()
{
    Step(QStringLiteral("прямоугольник, прерванный вопросом о результатах"), [&] {
        QTreeWidgetItem *base = TreeItem(QStringLiteral("Базовая модель"));
        ASSERT_NE(base, nullptr) << TreeTexts().join(QStringLiteral(" / ")).toStdString();
        Tree()->scrollToItem(base);
        Click(TreeArea(), Tree()->visualItemRect(base).center());
        Settle(100);
        ASSERT_TRUE(ToolButton(QStringLiteral("act_ViewOvindra")));
        Settle(100);
        LocateRooms();
        const QString before = BaseRoomsNode();
        ASSERT_FALSE(before.isEmpty()) << TreeTexts().join(QStringLiteral(" / ")).toStdString();
        const int count = before.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0).toInt();
        const auto drawRectangle = [&] {
            ASSERT_TRUE(ToolButton(QStringLiteral("act_XQ_AddRoomRect")));
            Click(PlanArea(), OnPlan(QPoint(100, 350)));
            Click(PlanArea(), OnPlan(QPoint(250, 450)));
            Settle(200);
            Click(PlanArea(), QPoint(700, 600), Qt::RightButton);
            ToolButton(QStringLiteral("act_EditCancel"));
            Settle(100);
        };
        Answer(QStringLiteral("Были выполнены расчеты"), [=](TForm &f) { f.Press(QStringLiteral("Нет")); });
        drawRectangle();
        EXPECT_EQ(BaseRoomsNode().toStdString(), QStringLiteral("Помещения (%1)").arg(count).toStdString())
            << "после ответа «Нет»";
        Answer(QStringLiteral("Были выполнены расчеты"), [=](TForm &f) { f.Press(QStringLiteral("Да")); });
        drawRectangle();
        EXPECT_EQ(BaseRoomsNode().toStdString(),
                  QStringLiteral("Помещения (%1)").arg(count + 1).toStdString())
            << "после ответа «Да»";
    });
}

TEST_F(TUserWalk, PublicBuildingUpToEvacuationNetwork)
{
    PublicBuildingToFire(QStringLiteral("Зал заседаний"),
                         DocumentsFile(QStringLiteral("Общественное здание до расчета.fmt")),
                         QStringLiteral("Пожар в зале"));
    RectangleInterruptedByTheResultsQuestion();
}

// The whole job for the public building: on to the flow calculation, the risk with the working
// hours set, and the summary report that carries the fire room, the evacuation time and the risk.
TEST_F(TUserWalk, PublicBuilding)
{
    const QString room = QStringLiteral("Зал заседаний");
    const QString scenario = QStringLiteral("Пожар в зале");
    const QString file = DocumentsFile(QStringLiteral("Общественное здание.fmt"));
    PublicBuildingToFire(room, file, scenario);
    const QString evacuationTime = FlowCalculation();
    QString riskText, riskShown;
    Step(QStringLiteral("страница риска: ненулевой риск при заданном времени работы"), [&] {
        Answer(QStringLiteral("Сводный отчет"), [&](TForm &f) {
            TypeWorkingHours(f, QStringLiteral("08:00"), QStringLiteral("20:00"));
            // The fire frequency of the building: no statistics, the standard value.
            OpenTab(f.Widget(), QStringLiteral("Исходные данные"));
            OpenTabWith(f.Widget(), scenario);
            OpenTab(f.Widget(), QStringLiteral("Расчет рисков"));
            ClickRadio(f.Widget(), QStringLiteral("Статистическая информация отсутствует"));
            Answer(QStringLiteral("Индивидуальный пожарный риск"), [&](TForm &box) {
                for (QTextEdit *t : box.Widget()->findChildren<QTextEdit *>())
                    riskText += t->toPlainText();
                box.Press(QStringLiteral("Ок|ОК|OK"));
            });
            f.Press(QStringLiteral("Значение риска"));
            f.Press(QStringLiteral("Закрыть"));
        });
        ASSERT_TRUE(MenuCommand(
            {QStringLiteral("Проект"), QStringLiteral("Сводный отчет – расчет пожарного риска")}));
        const QString shown = ShownValueAfter(riskText, QStringLiteral("Максимальный пожарный риск:"));
        ASSERT_FALSE(shown.isEmpty()) << riskText.toStdString();
        EXPECT_NE(QString(shown).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 0.0)
            << riskText.toStdString();
        // The scenario's own value, rounded as the report prints it: "5,18 * 10-6" there, "5,18·10-6"
        // in the report.
        const QRegularExpressionMatch m =
            QRegularExpression(QRegularExpression::escape(scenario + QStringLiteral(":")) +
                               QStringLiteral("\\s*([0-9]+(?:,[0-9]+)?)\\s*\\*\\s*10([+-]?[0-9]+)"))
                .match(riskText);
        ASSERT_TRUE(m.hasMatch()) << riskText.toStdString();
        riskShown = m.captured(1) + QStringLiteral("·10") + m.captured(2);
    });

    QString docx;
    Step(QStringLiteral("сводный отчет DOCX"), [&] { docx = SummaryReportFromMenu(file); });

    Step(QStringLiteral("текст отчета: помещение очага, время эвакуации, риск"), [&] {
        ASSERT_FALSE(docx.isEmpty());
        const QString text = DocxText(docx);
        ASSERT_FALSE(text.isEmpty()) << docx.toStdString();
        EXPECT_TRUE(text.contains(room)) << "нет помещения очага «" << room.toStdString() << "»";
        EXPECT_FALSE(riskShown.isEmpty());
        if (!riskShown.isEmpty()) {
            EXPECT_TRUE(text.contains(riskShown)) << "нет значения риска " << riskShown.toStdString();
        }
        EXPECT_FALSE(evacuationTime.isEmpty());
        if (!evacuationTime.isEmpty()) {
            EXPECT_TRUE(text.contains(evacuationTime))
                << "нет времени эвакуации " << evacuationTime.toStdString();
        }
    });
}

namespace {

// The button captioned ACaption lowest in the window (the posts' "Добавить" sits under the groups').
QAbstractButton *LowestButton(QWidget *AWindow, const QString &ACaption)
{
    QAbstractButton *best = nullptr;
    for (QAbstractButton *b : AWindow->findChildren<QAbstractButton *>())
        if (b->isVisible() && Plain(b->text()) == ACaption &&
            (!best || b->mapTo(AWindow, QPoint()).y() > best->mapTo(AWindow, QPoint()).y()))
            best = b;
    return best;
}

// The production building's source data in the open summary dialog: class, groups and posts,
// room hours, the exit probability for all rooms and the fire-protection systems.
void FillProductionData(TForm &f)
{
    QWidget *w = f.Widget();
    ClickRadio(w, QStringLiteral("Ф5.1"));
    OpenTab(w, QStringLiteral("Частота возникновения пожара"));
    ClickRadio(w, QStringLiteral("Согласно пункту № 34"));
    Tick(w, QStringLiteral("Есть информация по людям в помещениях"), true);

    OpenTab(w, QStringLiteral("Исходные данные"));
    OpenTab(w, QStringLiteral("Группы и должности"));
    QTableView *groups = Grid(w, QStringLiteral("Часов в сутки"));
    ASSERT_NE(groups, nullptr);
    ASSERT_GE(groups->model()->rowCount(), 2) << "нет группы «Группа №1»";
    EditCell(groups, 1, QStringLiteral("Название"), QStringLiteral("Смена"));
    EditCell(groups, 1, QStringLiteral("Часов в сутки"), QStringLiteral("8"));
    EditCell(groups, 1, QStringLiteral("Дней в году"), QStringLiteral("250"));
    EXPECT_EQ(CellText(groups, 1, QStringLiteral("Название")), QStringLiteral("Смена"));
    // 8 h × 250 days of 8760 h: 0,2283 shown.
    EXPECT_TRUE(CellText(groups, 1, QStringLiteral("Вероятность")).startsWith(QStringLiteral("0,228")))
        << CellText(groups, 1, QStringLiteral("Вероятность")).toStdString();
    QTest::mouseClick(
        groups->viewport(), Qt::LeftButton, Qt::NoModifier,
        groups->visualRect(groups->model()->index(1, GridColumn(groups, QStringLiteral("Название"))))
            .center());
    QAbstractButton *addPost = LowestButton(w, QStringLiteral("Добавить"));
    ASSERT_NE(addPost, nullptr);
    QTest::mouseClick(addPost, Qt::LeftButton, Qt::NoModifier, addPost->rect().center());
    QTableView *posts = Grid(w, QStringLiteral("Количество человек"));
    ASSERT_NE(posts, nullptr);
    ASSERT_GE(posts->model()->rowCount(), 1);
    const int post = posts->model()->rowCount() - 1;
    EditCell(posts, post, QStringLiteral("Название"), QStringLiteral("Оператор"));
    EditCell(posts, post, QStringLiteral("Количество человек"), QStringLiteral("5"));

    OpenTab(w, QStringLiteral("Помещения"));
    Answer(QStringLiteral("Вероятность выхода"), [](TForm &d) {
        ClickRadio(d.Widget(), QStringLiteral("0,001"));
        d.Press(QStringLiteral("ОК|OK"));
    });
    f.Press(QStringLiteral("Установить для всех помещений"));
    QTableView *rooms = Grid(w, QStringLiteral("Вероятность выхода"));
    ASSERT_NE(rooms, nullptr);
    ASSERT_GE(rooms->model()->rowCount(), 1);
    for (int r = 0; r < rooms->model()->rowCount(); ++r)
        EXPECT_EQ(CellText(rooms, r, QStringLiteral("Вероятность выхода")), QStringLiteral("0,001"))
            << CellText(rooms, r, QStringLiteral("Помещение")).toStdString();
    // The group's hours in the first room.
    EditCell(rooms, 0, QStringLiteral("Смена"), QStringLiteral("8"));
    EXPECT_TRUE(CellText(rooms, 0, QStringLiteral("Смена")).startsWith(QStringLiteral("8")))
        << CellText(rooms, 0, QStringLiteral("Смена")).toStdString();
    for (const char *system : {"АПС", "СОУЭ"})
        Tick(w, QString::fromUtf8(system), true);

    OpenTab(w, QStringLiteral("Системы противопожарной защиты"));
    Settle(100);
}

} // namespace

// The production building (Ф5.1): groups and posts, room hours, the exit probability for all
// rooms, fire-protection systems, the risk and the summary report, the summary dialog closed and
// opened again, the project saved and reopened and the report made again with the scenario's
// short name.
TEST_F(TUserWalk, ProductionBuilding)
{
    CurrentWalk() = QStringLiteral("производственное здание");
    const QString room = QStringLiteral("Цех сборки");
    const QString scenario = QStringLiteral("Пожар в цехе");
    const QString file = DocumentsFile(QStringLiteral("Производственное здание.fmt"));
    RoomsToFireRoom(room, file, scenario);
    ZoneCalculation();
    EvacuationNetwork(scenario);
    FlowCalculation();

    const QString summary = QStringLiteral("Сводный отчет – расчет пожарного риска");
    QString riskText;
    QString docx;
    Step(QStringLiteral("группы, должности, часы, вероятность выхода, системы, риск и отчет"), [&] {
        Answer(QStringLiteral("Сводный отчет"), [&](TForm &f) {
            FillProductionData(f);
            Answer(QStringLiteral("Индивидуальный пожарный риск"), [&riskText](TForm &box) {
                for (QTextEdit *t : box.Widget()->findChildren<QTextEdit *>())
                    riskText += t->toPlainText();
                box.Press(QStringLiteral("Ок|ОК|OK"));
            });
            f.Press(QStringLiteral("Значение риска"));
            QStringList boxes;
            docx = GenerateSummaryReport(f, file, boxes);
            f.Press(QStringLiteral("Закрыть"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), summary}));
        EXPECT_TRUE(riskText.contains(QStringLiteral("Оператор"))) << riskText.toStdString();
        EXPECT_FALSE(ShownValueAfter(riskText, QStringLiteral("Оператор:")).isEmpty())
            << riskText.toStdString();
    });

    for (int time = 1; time <= 2; ++time)
        Step(QStringLiteral("сводный отчет закрыт и открыт снова, раз %1").arg(time), [&] {
            Answer(QStringLiteral("Сводный отчет"), [](TForm &f) {
                OpenTab(f.Widget(), QStringLiteral("Исходные данные"));
                f.Press(QStringLiteral("Закрыть"));
            });
            ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), summary}));
            EXPECT_EQ(Window(QStringLiteral("Сводный отчет")), nullptr)
                << "окно сводного отчета не закрылось";
        });

    Step(QStringLiteral("проект сохранен и открыт снова"), [&] {
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить")}));
        ASSERT_TRUE(SaveEnded());
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Новый")}));
        Answer(QStringLiteral("Откр"), FileName(file));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        Settle(200);
        EXPECT_NE(TreeItem(scenario), nullptr) << TreeTexts().join(QStringLiteral(" / ")).toStdString();
    });

    Step(QStringLiteral("отчет построен снова с кратким именем сценария"), [&] {
        docx = SummaryReportFromMenu(file);
        ASSERT_FALSE(docx.isEmpty());
        const QString text = DocxText(docx);
        EXPECT_TRUE(text.contains(scenario)) << "в отчете нет краткого имени сценария";
        EXPECT_FALSE(text.contains(QStringLiteral("Сценарий № 1. Сценарий 1"))) << "краткое имя потеряно";
        EXPECT_TRUE(text.contains(room));
    });
}

// A save is written while the user works on: the status bar shows it, the plan takes a new room
// meanwhile, and the file opened again holds what was saved, its large attachment whole.
TEST_F(TUserWalk, TheWindowAnswersWhileASaveIsWritten)
{
    CurrentWalk() = QStringLiteral("сохранение, пока пользователь работает");
    const QString file = DocumentsFile(QStringLiteral("Склад с вложением.fmt"));
    const QString attachment = DocumentsFile(QStringLiteral("Обмерный план.bin"));
    // Bytes that do not pack: writing them takes the worker a second or so.
    QByteArray bytes(48 << 20, Qt::Uninitialized);
    QRandomGenerator(118).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    {
        QFile out(attachment);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    }
    // The names the attachments' window lists.
    const auto listed = [](TForm &AForm) {
        QStringList names;
        if (auto *grid = AForm.Widget()->findChild<QTableWidget *>())
            for (int row = 0; row < grid->rowCount(); ++row)
                if (const QTableWidgetItem *cell = grid->item(row, 0))
                    names << cell->text();
        return names;
    };
    NewProject();
    DrawRooms();
    Step(QStringLiteral("большое вложение к проекту"), [&] {
        Answer(QStringLiteral("Вложения к проекту"), [&](TForm &f) {
            Answer(QStringLiteral("Выбор файлов"), FileName(attachment));
            f.Press(QStringLiteral("Добавить файлы"));
            const QStringList names = listed(f);
            EXPECT_TRUE(names.contains(QStringLiteral("Обмерный план"))) << names.join(u'/').toStdString();
            f.Press(QStringLiteral("Закрыть"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), QStringLiteral("Вложения")}));
    });

    Step(QStringLiteral("«Сохранить как...»; пока файл пишется, рисуется третье помещение"), [&] {
        Answer(QStringLiteral("Сохран"), FileName(file));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Сохранить как...")}));
        QWidget *saving = MainWindow()->findChild<QWidget *>(QStringLiteral("SaveProgress"));
        ASSERT_TRUE(saving != nullptr && saving->isVisible()) << "строка состояния не показывает сохранение";
        ASSERT_TRUE(ToolButton(QStringLiteral("act_XQ_AddRoomRect")));
        Click(PlanArea(), QPoint(100, 400));
        Click(PlanArea(), QPoint(250, 500));
        ToolButton(QStringLiteral("act_EditCancel"));
        const QStringList tree = TreeTexts();
        EXPECT_TRUE(tree.contains(QStringLiteral("Помещения (3)")))
            << tree.join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(saving->isVisible()) << "окно ответило только после сохранения";
        ASSERT_TRUE(SaveEnded());
    });

    // The third room came after the save began: not in the file.
    NewProject();
    Step(QStringLiteral("открыт снова: два помещения и вложение целиком"), [&] {
        Answer(QStringLiteral("Откр"), FileName(file));
        ASSERT_TRUE(MenuCommand({QStringLiteral("Файл"), QStringLiteral("Открыть")}));
        Settle(200);
        EXPECT_EQ(BaseRoomsNode().toStdString(), QStringLiteral("Помещения (2)").toStdString());
        QStringList names;
        Answer(QStringLiteral("Вложения к проекту"), [&](TForm &f) {
            names = listed(f);
            f.Press(QStringLiteral("Закрыть"));
        });
        ASSERT_TRUE(MenuCommand({QStringLiteral("Проект"), QStringLiteral("Вложения")}));
        EXPECT_TRUE(names.contains(QStringLiteral("Обмерный план"))) << names.join(u'/').toStdString();
        QByteArray packed;
        const TZipArchive package(file, TZipArchive::TMode::Read);
        for (const TZipEntry &entry : package.Entries())
            if (entry.Name.startsWith(QStringLiteral("Attachments/")))
                packed = package.Read(entry);
        EXPECT_TRUE(packed == bytes) << "вложение в файле: " << packed.size() << " байт из " << bytes.size();
    });
}
