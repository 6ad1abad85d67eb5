// The draft commands in the running main window: loading a survey archive gives the plan viewer
// its painter, a click on an item's icon selects it, the transfer and the enabling follow the
// selection, and a reload or close lets go of the items.
#include "ShellFixture.h"
#include "common/RecordingPrompts.h"
#include "draft/DraftTestUtils.h"
#include "draft/ui/u_DraftPropForms.h"

#include "base/u_Floors.h"
#include "draft/u_DraftProject.h"
#include "draft/ui/u_DraftCommands.h"
#include "draft/ui/u_DraftPainter.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_ModelViewer.h"
#include "shell/u_ActionRules.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>

namespace {

class DraftCommands : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        InstallDraftImport();
        // The draft's questions answer OK; its questions and messages are said.
        draftPrompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message ||
                APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                Said << APrompt.Text;
        };
        draftPrompts.Answer = [](const TRecordingPrompts::TPrompt &) { return pbOk; };
        draftPrompts.Files = [this](const TRecordingPrompts::TPrompt &APrompt) {
            EXPECT_EQ(APrompt.Choice.Caption, QStringLiteral("Загрузить черновик"));
            return QStringList{OpenName};
        };
        draftPrompts.Run = [this](QDialog &ADialog) {
            if (auto *props = dynamic_cast<TDraftItemPropForm *>(&ADialog))
                PropsShown << props->Item();
            return int(QDialog::Rejected);
        };
        Start();
        Window().resize(1000, 700);
        Window().show();
        QApplication::processEvents();
        Viewer = Window().findChild<TModelViewer *>(QStringLiteral("ModelViewer"));
        ASSERT_NE(Viewer, nullptr);
        Project = Window().FireModelScenario();
    }
    void TearDown() override
    {
        SetProjectDraftFactory(nullptr);
        TShellTest::TearDown();
    }
    // An archive with one floor holding a room item (height AHeight) at (100, 100).
    QString WriteArchive(const QString &AName, double AHeight)
    {
        const QString file = QDir(base.path()).filePath(AName);
        WriteDraftJsonArchive(file, QStringLiteral(R"({"floors": [{"ID": 1, "Name": "Первый", "width": 800,
            "height": 600, "data": {"LISTROOM": [{"points": [{"x": 100, "y": 100}], "height": %1}]}}]})")
                                        .arg(AHeight)
                                        .toUtf8());
        return file;
    }
    // By the rules over the window's state: the plan popup hides the transfer in some views, and a
    // hidden action is a disabled one.
    bool Enabled(const char *AName)
    {
        return ComputeActionUpdate(QLatin1String(AName), QStringLiteral("DraftModel"), Actions().State())
            .Enabled.value_or(true);
    }
    void Run(const char *AName)
    {
        Act(AName)->setVisible(true);
        Act(AName)->setEnabled(true);
        Act(AName)->trigger();
    }
    // A click on the plan at a draft model point of the active floor.
    void ClickDraftPoint(const QPointF &APoint)
    {
        Viewer->MakeVisible(QRect(0, 0, 400, 300)); // the draft floor lies at the plan's origin here
        Viewer->UpdateImage();
        const QPoint at = Viewer->Viewport().BitmapToControlF(APoint).toPoint();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(at), Viewer->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(Viewer->viewport(), &e);
        }
    }
    TDraftModelGr32Painter *Painter()
    {
        return dynamic_cast<TDraftModelGr32Painter *>(Viewer->DraftPainter());
    }

    TModelViewer *Viewer = nullptr;
    TFMScenario *Project = nullptr;
    QString OpenName;
    QStringList Said;
    TRecordingPrompts draftPrompts;
    QList<TDraftItem *> PropsShown;
};

TEST_F(DraftCommands, LoadSelectTransferReloadAndClose)
{
    for (const char *name :
         {"act_DM_View", "act_DM_Back", "act_DM_Close", "act_DM_ItemTrans", "act_DM_ItemProp"})
        EXPECT_FALSE(Enabled(name)) << name << " without a draft";

    // A file that is not there: the message names it and says why, no draft.
    OpenName = QDir(base.path()).filePath(QStringLiteral("none.zip"));
    Act("act_DM_Open")->trigger();
    EXPECT_EQ(Said, QStringList{QStringLiteral("Ошибка при открытии файла: %1\nФайл не найден.")
                                    .arg(QDir::toNativeSeparators(OpenName))});
    EXPECT_EQ(Viewer->DraftPainter(), nullptr);

    OpenName = WriteArchive(QStringLiteral("a.zip"), 4.5);
    Said.clear();
    Act("act_DM_Open")->trigger();
    EXPECT_TRUE(Said.isEmpty());
    ASSERT_NE(Painter(), nullptr);
    EXPECT_TRUE(Enabled("act_DM_View"));
    EXPECT_TRUE(Enabled("act_DM_Close"));
    EXPECT_FALSE(Enabled("act_DM_ItemTrans")) << "nothing selected yet";

    // The room icon (128 x 128) is drawn 32 units right of its point.
    ClickDraftPoint({110, 150});
    EXPECT_EQ(GetSelectedDraftItem(*Project), nullptr) << "left of the icon as drawn";
    ClickDraftPoint({200, 160});
    TDraftItem *room = GetSelectedDraftItem(*Project);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->ItemType(), itRoom);
    EXPECT_TRUE(Enabled("act_DM_ItemTrans"));
    EXPECT_TRUE(Enabled("act_DM_ItemProp"));
    Run("act_DM_ItemProp");
    EXPECT_EQ(PropsShown, QList<TDraftItem *>{room});

    // Nothing selected on the plan: nothing suits the item.
    Said.clear();
    Run("act_DM_ItemTrans");
    EXPECT_EQ(Said,
              (QStringList{QStringLiteral("Перенести параметры элемента \"Помещение\" в выбранные элементы "
                                          "схемы?"),
                           QStringLiteral("Данные НЕ перенесены")}));

    // A plan room selected: it takes the height.
    TFireModel *model = Project->ActiveModel();
    TGraphicXQ *plan = model->Ovindra();
    auto newRoom = std::make_unique<TGraphicRoom>(model->ActiveFloor());
    newRoom->Bounds = QPolygon(QRect(600, 400, 100, 80));
    newRoom->Height = 3;
    TGraphicRoom *planRoom = plan->Rooms.Add(std::move(newRoom));
    plan->DoObjectChange(ct_Add, it_XQRoom, planRoom);
    plan->SelectObject(planRoom, false, false, false);
    ASSERT_TRUE(plan->IsObjectSelected(planRoom));
    Said.clear();
    Run("act_DM_ItemTrans");
    EXPECT_EQ(Said.value(1), QStringLiteral("Данные успешно перенесены"));
    EXPECT_DOUBLE_EQ(planRoom->Height, 4.5);
    EXPECT_TRUE(Project->NeedSave());

    // A reload replaces the items: the selection must not point at the freed ones.
    OpenName = WriteArchive(QStringLiteral("b.zip"), 2.7);
    Act("act_DM_Open")->trigger();
    EXPECT_EQ(GetSelectedDraftItem(*Project), nullptr);
    EXPECT_FALSE(Enabled("act_DM_ItemTrans"));
    ClickDraftPoint({200, 160});
    ASSERT_NE(GetSelectedDraftItem(*Project), nullptr);
    EXPECT_DOUBLE_EQ(static_cast<TDraftItemRoom *>(GetSelectedDraftItem(*Project))->Height, 2.7);

    if (const QString shot = qEnvironmentVariable("QV_SHELL_SCREENSHOT"); !shot.isEmpty())
        Window().grab().save(QFileInfo(shot).absoluteDir().filePath(QStringLiteral("draft_plan.png")));

    Act("act_DM_Close")->trigger();
    EXPECT_EQ(Viewer->DraftPainter(), nullptr);
    EXPECT_EQ(Project->DraftModel(), nullptr);
    EXPECT_FALSE(Enabled("act_DM_View"));
    EXPECT_FALSE(Enabled("act_DM_ItemProp"));
}

TEST_F(DraftCommands, TheFloorPictureBecomesTheBackgroundOnlyWhenItCanBeRead)
{
    const QString file = QDir(base.path()).filePath(QStringLiteral("pic.zip"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    WriteDraftJsonArchive(file, R"({"floors": [{"ID": 1, "layoutsrc": "f.png", "width": 40, "height": 30}]})",
                          {{QStringLiteral("f.png"), png}});
    OpenName = file;
    Act("act_DM_Open")->trigger();
    ASSERT_NE(Painter(), nullptr);
    TFireModel *model = Project->ActiveModel();
    TFloor *floor = model->Ovindra()->FloorList()->GetItem(model->ActiveFloor());
    ASSERT_FALSE(floor->IsBackgImgExists());
    EXPECT_TRUE(DraftLayoutTransmit(*Project, model));
    EXPECT_TRUE(floor->IsBackgImgExists()) << "the floor now has the draft's picture";

    const QString missing = QDir(base.path()).filePath(QStringLiteral("nopic.zip"));
    WriteDraftJsonArchive(missing,
                          R"({"floors": [{"ID": 1, "layoutsrc": "gone.png", "width": 40, "height": 30}]})");
    OpenName = missing;
    Act("act_DM_Open")->trigger();
    const QByteArray before = floor->SourceBackgImg();
    EXPECT_FALSE(DraftLayoutTransmit(*Project, model));
    EXPECT_EQ(floor->SourceBackgImg(), before) << "a missing picture changes nothing";
    EXPECT_FALSE(DraftLayoutTransmit(*Project, nullptr));
}

} // namespace
