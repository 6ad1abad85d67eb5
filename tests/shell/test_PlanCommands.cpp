// The plan, view, background, scale, individual-flow tool, inclusion, settings and help commands
// as the user runs them in the main window, with the dialogs and the desktop faked: what each
// command changes, what a refusal or a cancelled dialog leaves as it was, and that none of these
// commands answers that it is not in the program yet.
#include "ShellFixture.h"
#include "base/u_HostServices.h"

#include "base/u_Floors.h"
#include "base/u_Version.h"
#include "base/ui/USetScale.h"
#include "common/DeepPicture.h"
#include "common/HostServicesScope.h"
#include "common/RecordingPrompts.h"
#include "common/TestHelpers.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ModelCommands.h"
#include "project/u_UndoRedo.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_ModelViewer.h"
#include "shell/u_ActionTable.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/u_ShellDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QUrl>

namespace {

class TPlanCmdDialogs : public IShellDialogs {
public:
    // The questions and messages of the commands, while the fake lives.
    TRecordingPrompts Prompts;
    TPlanCmdDialogs()
    {
        Prompts.PassMessagesOn = true;
        ShowDrivenDialogs(Prompts);
        Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Asked << APrompt.Text;
        };
        Prompts.Answer = [](const TRecordingPrompts::TPrompt &) { return pbCancel; };
    }
    QStringList Asked;
    bool NewScenario(TFMScenario &, int &, int &, QString &) override { return false; }
    int GridMessageDlg(const QString &, const QStringList &) override { return -1; }
    bool ModalActive() override { return false; }
};

// Refuses every change.
class TRefuseChange : public IModelBeforeChange {
public:
    int Asked = 0;
    void ModelBeforeChange(TFireModel *, TTDItemType, bool &ACanChange) override
    {
        ++Asked;
        ACanChange = false;
    }
};

class TPlanCommands : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        TActions_DataModule::SetShellDialogs(&dialogs);
        dialogs.Prompts.Files = [this](const TRecordingPrompts::TPrompt &) {
            ++pictureDialogs;
            return QStringList();
        };
        HostServices().OpenWithDesktop = [this](const QUrl &AUrl) {
            opened << AUrl;
            return desktopOpens;
        };
        Start();
        // Over the dialog the start-up wired; the fixture's wiring puts it back.
        HostServices().ScaleDialog = [this](TScale *AScale, TFloorList *AFloors, const QPoint &,
                                            bool AForAll) {
            ++scaleDialogs;
            return scaleDialog ? scaleDialog(AScale, AFloors, AForAll) : int(TFSetScale::srCancelled);
        };
        viewer = Window().findChild<TModelViewer *>(QStringLiteral("ModelViewer"));
        ASSERT_NE(viewer, nullptr);
        Window().resize(1000, 800);
        Window().show();
        Actions().UpdateActions();
    }
    void TearDown() override
    {
        TShellTest::TearDown();
        TActions_DataModule::SetShellDialogs(nullptr);
        HostServices().OpenWithDesktop = nullptr;
    }

    TFMScenario &Project() { return *Window().FireModelScenario(); }
    TFireModel &Model() { return *Project().ActiveModel(); }
    TGraphicXQ &Plan() { return *Model().Ovindra(); }
    int UndoPos() { return Project().UndoRedo()->CurPos(); }
    // Runs a command as its button does (a disabled action ignores a trigger).
    void Run(const char *AName)
    {
        QAction *a = Act(AName);
        ASSERT_NE(a, nullptr) << AName;
        a->setEnabled(true);
        a->trigger();
    }
    TGraphicRoom *AddRoom(int AFloor)
    {
        auto room = std::make_unique<TGraphicRoom>(AFloor);
        room->SetID(81000 + Plan().Rooms.Count());
        room->SetName(QStringLiteral("Очаг"));
        room->Bounds = QPolygon(QRect(200, 200, 100, 100));
        room->Height = 3;
        TGraphicRoom *added = Plan().Rooms.Add(std::move(room));
        Plan().SetupParent(added);
        return added;
    }
    static QString Shown(const QString &AText) { return QvApplicationTitle() + QStringLiteral(": ") + AText; }

    TModelViewer *viewer = nullptr;
    TPlanCmdDialogs dialogs;
    int pictureDialogs = 0;
    int scaleDialogs = 0;
    std::function<int(TScale *, TFloorList *, bool)> scaleDialog;
    QList<QUrl> opened;
    bool desktopOpens = true;
};

} // namespace

TEST_F(TPlanCommands, ZoomStepsMultiplyAndKeepTheTool)
{
    Run("act_XQ_AddRoom");
    ASSERT_EQ(Plan().State(), stAddNewRoom);
    Run("act_ViewScaleOriginal");
    EXPECT_FLOAT_EQ(viewer->Viewport().Scale(), 1.0f);
    Run("act_ViewScaleUp");
    EXPECT_FLOAT_EQ(viewer->Viewport().Scale(), 1.05f);
    Run("act_ViewScaleDown");
    // In and out again is not where it started.
    EXPECT_NEAR(viewer->Viewport().Scale(), 0.9975, 1e-6);
    Run("act_ViewScaleOriginal");
    EXPECT_FLOAT_EQ(viewer->Viewport().Scale(), 1.0f);
    EXPECT_EQ(Plan().State(), stAddNewRoom);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TPlanCommands, ScaleToolFollowsTheDialogsAnswer)
{
    TModelCommands(Model()).DoAddFloor();
    ASSERT_EQ(Model().FloorCount(), 2);
    Model().SetActiveFloor(0);
    TFloorList &floors = *Model().FloorList();
    struct TScaleCase {
        const char *Name;
        int Code;
        double ActiveScale; // metres per pixel of the active floor afterwards
        double OtherScale;  // of the second floor
        TState State;       // the plan's state afterwards
        int UndoSteps;      // steps added to the undo list
        bool DialogClears = false;
    };
    for (const TScaleCase &c : {
             TScaleCase{"accepted", TFSetScale::srAccepted, 0.1, 0, stDraw, 1},
             TScaleCase{"accepted for all floors", TFSetScale::srAcceptedForAll, 0.1, 0.1, stDraw, 1},
             TScaleCase{"cancelled", TFSetScale::srCancelled, 0.05, 0, stDraw, 0},
             TScaleCase{"reset", TFSetScale::srCleared, 0, 0, stSetScale, 1, true},
         }) {
        SCOPED_TRACE(c.Name);
        // Floor 1: 200 pixels are 10 m; floor 2 has no scale.
        TScale &scale = *floors.GetItem(0)->Scale();
        scale.Points = {QPoint(100, 100), QPoint(300, 100)};
        scale.SetLength(10);
        scale.Update();
        floors.GetItem(1)->Scale()->Clear();
        ASSERT_DOUBLE_EQ(scale.Scale(), 0.05);
        const int before = UndoPos();
        scaleDialogs = 0;
        // The user types 20 m (or clears the scale) before answering.
        scaleDialog = [&c](TScale *AScale, TFloorList *, bool) {
            if (c.DialogClears) {
                AScale->Clear();
            } else {
                AScale->SetLength(20);
                AScale->Update();
            }
            return c.Code;
        };
        Run("act_Shem_Scale");
        EXPECT_EQ(scaleDialogs, 1);
        EXPECT_DOUBLE_EQ(floors.GetItem(0)->Scale()->Scale(), c.ActiveScale);
        EXPECT_DOUBLE_EQ(floors.GetItem(1)->Scale()->Scale(), c.OtherScale);
        EXPECT_EQ(Plan().State(), c.State);
        if (c.State == stSetScale) {
            // The tool picks new points: no dialog until two of them are picked; leaving it drops
            // the step it opened again.
            EXPECT_FALSE(floors.GetItem(0)->Scale()->IsSet());
            Run("act_EditCancel");
            EXPECT_EQ(Plan().State(), stDraw);
        }
        EXPECT_EQ(UndoPos() - before, c.UndoSteps);
        EXPECT_EQ(scaleDialogs, 1);
    }
    // Undo after a cancelled dialog has nothing of the scale tool to take back.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TPlanCommands, ScaleToolWithoutPointsLeavesThePickingToThePlan)
{
    Run("act_Shem_Scale");
    EXPECT_EQ(Plan().State(), stSetScale);
    EXPECT_EQ(scaleDialogs, 0);
    Run("act_EditCancel");
}

TEST_F(TPlanCommands, ARefusedChangeQuestionChangesNothing)
{
    TRefuseChange refuse;
    IModelBeforeChange *own = Model().OnModelBeforeChange();
    Model().SetOnModelBeforeChange(&refuse);
    Model().Ovindra()->Scale()->Points = {QPoint(0, 0), QPoint(100, 0)};
    Model().Ovindra()->Scale()->SetLength(5);
    const bool floorInCalc = Plan().GetInCalcFloor(Model().ActiveFloor(), 1);
    const int before = UndoPos();
    for (const char *name : {"act_Shem_Scale", "acFloorInCalcDisable", "acFloorInCalcEnable"}) {
        SCOPED_TRACE(name);
        const int asked = refuse.Asked;
        Run(name);
        EXPECT_GT(refuse.Asked, asked);
        EXPECT_EQ(Plan().State(), stDraw);
        EXPECT_EQ(Plan().GetInCalcFloor(Model().ActiveFloor(), 1), floorInCalc);
        EXPECT_EQ(UndoPos(), before);
    }
    EXPECT_EQ(scaleDialogs, 0);
    Model().SetOnModelBeforeChange(own);

    // Asked again with the project's own question, the floor leaves the calculation.
    Run("acFloorInCalcDisable");
    EXPECT_NE(Plan().GetInCalcFloor(Model().ActiveFloor(), 1), floorInCalc);
    EXPECT_EQ(UndoPos(), before + 1);
}

// The underlay command takes a scan of 16 bits a channel within the picture limit (17.6 million
// points, past Qt's own allocation limit as it decodes them), and refuses a file of no picture
// format saying so; the floor keeps what it had.
TEST_F(TPlanCommands, AnUnderlayOfSixteenBitsIsTakenAndNoPictureRefusedWithItsReason)
{
    const int floor = Model().ActiveFloor();
    const QString text = base.filePath(QStringLiteral("notes.png"));
    WriteTestFile(text, "no picture in here");
    const QString scan = base.filePath(QStringLiteral("scan16.png"));
    const QRgba64 fill = QRgba64::fromRgba64(0x1234, 0x5678, 0x9ABC, 0xFFFF);
    WriteTestFile(scan, SixteenBitPng(QSize(4200, 4200), fill, fill));
    QString answer;
    dialogs.Prompts.Files = [&](const TRecordingPrompts::TPrompt &) {
        ++pictureDialogs;
        return QStringList{answer};
    };

    answer = text;
    Run("act_Shem_BackImageAdd");
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка: Не удалось загрузить изображение из файла %1\n"
                                                   "формат изображения не распознан")
                                        .arg(QDir::toNativeSeparators(text))});
    EXPECT_TRUE(Model().BackImages()->GetImageFileName(floor).isEmpty());

    messages.clear();
    answer = scan;
    Run("act_Shem_BackImageAdd");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pictureDialogs, 2);
    const std::unique_ptr<QImage> picture = Model().BackImages()->GetImage(floor);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(4200, 4200));
    EXPECT_EQ(picture->pixel(2100, 2100), fill.toArgb32());
}

TEST_F(TPlanCommands, InAScenarioThePictureIsRemovedButNotChanged)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString file = base.filePath(QStringLiteral("plan.png"));
    ASSERT_TRUE(picture.save(file));
    ASSERT_TRUE(TModelCommands(Model()).DoBackImageChange(file, true));
    const int floor = Model().ActiveFloor();
    ASSERT_FALSE(Model().BackImages()->GetImageFileName(floor).isEmpty());

    // In the base model the change asks for a file ("Сменить подложку"), cancelled here.
    Run("act_Shem_BackImageChange");
    EXPECT_EQ(pictureDialogs, 1);
    EXPECT_TRUE(messages.isEmpty());

    Project().AddNewModel(0, true, -1, -1);
    Project().SetActiveModelIndex(1);
    ASSERT_EQ(Project().ActiveModelIndex(), 1);
    const QString askBase =
        Shown(QStringLiteral("Для выполнения этой операции нужно переключиться на Базовую модель"));
    for (const char *name : {"act_Shem_BackImageAdd", "act_Shem_BackImageChange", "act_Shem_BackImageEdit",
                             "act_Shem_BackImageMove", "act_Shem_BackImageRotate", "act_Shem_Scale"}) {
        SCOPED_TRACE(name);
        messages.clear();
        Run(name);
        EXPECT_EQ(messages, QStringList{askBase});
    }
    EXPECT_EQ(pictureDialogs, 1);
    EXPECT_EQ(scaleDialogs, 0);
    EXPECT_EQ(Plan().State(), stDraw);

    messages.clear();
    Run("act_Shem_BackImageDelete");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(Model().BackImages()->GetImageFileName(Model().ActiveFloor()).isEmpty());
}

TEST_F(TPlanCommands, FireSiteShowsTheFireRoomOnItsFloor)
{
    TModelCommands(Model()).DoAddFloor();
    ASSERT_EQ(Model().FloorCount(), 2);
    Model().SetActiveFloor(0);
    Actions().UpdateActions();
    EXPECT_FALSE(Act("act_XQ_FireSite")->isEnabled()); // no fire room yet

    TGraphicRoom *room = AddRoom(1);
    Plan().SetFireRoom(room);
    Actions().UpdateActions();
    EXPECT_TRUE(Act("act_XQ_FireSite")->isEnabled());
    Act("act_XQ_FireSite")->trigger();
    EXPECT_EQ(Model().ActiveFloor(), 1);
    ASSERT_NE(Model().Selection(), nullptr);
    EXPECT_EQ(Model().Selection()->Count(), 1);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TPlanCommands, AnIndividualFlowToolButtonReleasedReturnsToDrawing)
{
    for (const auto &[name, state] :
         {std::pair{"acIsmAddPerson", stAddPerson}, std::pair{"acIsmAddStairWay", stAddStair},
          std::pair{"acIsmAddEntryWayRect", stAddEntryRect}, std::pair{"acIsmAddSize", stAddSize}}) {
        SCOPED_TRACE(name);
        QAction *a = Act(name);
        a->setEnabled(true);
        a->setChecked(false);
        a->trigger(); // pressed
        EXPECT_TRUE(a->isChecked());
        EXPECT_EQ(Plan().State(), state);
        a->setEnabled(true);
        a->trigger(); // released
        EXPECT_FALSE(a->isChecked());
        EXPECT_EQ(Plan().State(), stDraw);
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TPlanCommands, SettingsCancelledStillApplyTheAutoSaveSettings)
{
    TProjectCommands &cmds = *Actions().ProjectCommands();
    ASSERT_TRUE(cmds.AutoSaveTimer()->isActive());
    TAutoSaveParams off = GlobalState().AutoSave();
    off.Enabled = false;
    off.BeforeCalc = true;
    GlobalState().SetAutoSave(off);
    int closed = 0;
    QTimer::singleShot(0, [&] {
        if (auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            ++closed;
            w->reject();
        }
    });
    Run("act_ProgramParams");
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(cmds.AutoSaveTimer()->isActive());

    // The evacuation-model settings command does nothing at all.
    Run("act_OptionsHollant");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TPlanCommands, AcceptedSettingsTurnThePlanHintsOnAndOff)
{
    // Sees the hint requests that reach the plan.
    struct THintSpy : QObject {
        int Hints = 0;
        bool eventFilter(QObject *, QEvent *AEvent) override
        {
            Hints += AEvent->type() == QEvent::ToolTip;
            return false;
        }
    } spy;
    viewer->viewport()->installEventFilter(&spy);
    const auto askHint = [&] {
        QHelpEvent e(QEvent::ToolTip, QPoint(50, 50), viewer->viewport()->mapToGlobal(QPoint(50, 50)));
        QApplication::sendEvent(viewer->viewport(), &e);
    };
    for (const bool show : {false, true}) {
        SCOPED_TRACE(show);
        QTimer::singleShot(0, [&] {
            QWidget *w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            w->findChild<QCheckBox *>(QStringLiteral("ShowHint"))->setChecked(show);
            w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        Run("act_ProgramParams");
        EXPECT_EQ(GlobalState().ShowHint(), show);
        spy.Hints = 0;
        askHint();
        EXPECT_EQ(spy.Hints, show ? 1 : 0);
    }
    viewer->viewport()->removeEventFilter(&spy);
}

TEST_F(TPlanCommands, HelpOpensTheManualOrSaysWhereToGetAReader)
{
    const QString manual = TActions_DataModule::HelpFileName();
    const QString noReader =
        Shown(QStringLiteral("У вас не установлен Adobe Reader, необходимый для чтения файла справки!\n"
                             "Скачать Adobe Reader можно по ссылке https://get.adobe.com/reader/"));
    ASSERT_FALSE(QFile::exists(manual)) << "a manual is installed next to the tests";
    // A missing manual is not handed to the desktop at all, and no reader is advised for it.
    Run("act_Help");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(opened.isEmpty());

    QFile file(manual);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    file.close();
    const auto removeManual = qScopeGuard([&] { QFile::remove(manual); });
    struct THelpCase {
        bool DesktopOpens;
        QStringList Messages;
    };
    for (const THelpCase &c : {THelpCase{true, {}}, THelpCase{false, {noReader}}}) {
        SCOPED_TRACE(c.DesktopOpens);
        messages.clear();
        opened.clear();
        desktopOpens = c.DesktopOpens;
        Run("act_Help");
        EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(manual)});
        EXPECT_EQ(messages, c.Messages);
    }

    // The video lessons' address is a setting.
    messages.clear();
    opened.clear();
    desktopOpens = true;
    GlobalState().SetVideoUrl(QStringLiteral("https://example.org/lessons"));
    Run("act_Video");
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/lessons"))});
    EXPECT_TRUE(messages.isEmpty());
}

// The build makes the manual and places it beside the program, under the name the command opens.
TEST_F(TPlanCommands, HelpOpensTheManualTheBuildPlacesBesideTheProgram)
{
    THostServicesScope host;
    HostServices().ProgramFolder = [] { return QStringLiteral(QV_PROGRAM_DIR); };
    const QString manual = TActions_DataModule::HelpFileName();
    EXPECT_EQ(QFileInfo(manual).absolutePath(), QFileInfo(QStringLiteral(QV_PROGRAM_DIR)).absoluteFilePath());
    QFile file(manual);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no manual beside the program: " << manual.toStdString();
    ASSERT_LT(file.size(), 16 * 1024 * 1024);
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // A guide of several pages, titled as the menu names it (a PDF text string: UTF-16 with its
    // byte order mark, the bytes "(", ")" and "\" escaped).
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("/Type\\s*/Pages\\b[^>]*/Count\\s+(\\d+)"))
            .match(QString::fromLatin1(pdf));
    ASSERT_TRUE(pages.hasMatch());
    EXPECT_GE(pages.captured(1).toInt(), 3);
    QByteArray title("/Title (\xfe\xff");
    for (const QChar c : QStringLiteral("Руководство пользователя"))
        for (const char b : {char(c.unicode() >> 8), char(c.unicode() & 0xff)}) {
            if (b == '(' || b == ')' || b == '\\')
                title += '\\';
            title += b;
        }
    EXPECT_TRUE(pdf.contains(title + ')'));

    Run("act_Help");
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(manual)});
    EXPECT_TRUE(messages.isEmpty());
}

// Every command of the plan, view, floor, export, settings, help, tool and operation groups is
// in the program: none of them answers that it is not.
TEST_F(TPlanCommands, NoCommandOfThesePartsAnswersNotAvailable)
{
    static const QSet<QString> categories{
        "Edit", "View",          "Shema",         "Export",   "Options",        "Help",
        "Ism",  "XQ_Operations", "YV_Operations", "act_pmYV", "XQ_EditObjects", "YV_EditObjects"};
    static const QSet<QString> ownHandlers{
        "acChangeAreaDirection",   "acDeleteElement",      "acInCalcEnable",  "acInCalcDisable",
        "acFloorInCalcEnable",     "acFloorInCalcDisable", "act_XQ_FireSite", "acXQRenumberCalcPoints",
        "act_XQ_DelAllCalcPoints", "act_FindTree",         "act_Shem_Scale"};
    // Whatever window a command opens is closed at once.
    QStringList windows;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            windows << QString::fromLatin1(w->metaObject()->className());
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        }
    });
    closer.start();
    TRefuseChange refuse; // no command changes the plan on the way
    IModelBeforeChange *own = Model().OnModelBeforeChange();
    Model().SetOnModelBeforeChange(&refuse);
    int walked = 0;
    for (const TActionDef &def : ActionTable()) {
        const QString name = QLatin1String(def.Name);
        if (!categories.contains(QLatin1String(def.Category)) && !ownHandlers.contains(name))
            continue;
        SCOPED_TRACE(def.Name);
        messages.clear();
        Run(def.Name);
        EXPECT_FALSE(messages.contains(Shown(TActions_DataModule::NotAvailableText())));
        Act("act_EditCancel")->trigger();
        ++walked;
    }
    closer.stop();
    EXPECT_GT(walked, 60);
    Model().SetOnModelBeforeChange(own);
}
