// The model options dialog driven through its widgets: which before-change question an acceptance
// asks and with what result it closes, what it writes into the model (and what a refusal, a bad
// number or "Отмена" leaves alone), the individual-flow options editor, the command that opens the
// dialog, and the default node numbers of the settings window as one undo step.
#include "ShellFixture.h"
#include "common/AppFolders.h"

#include "base/u_Floors.h"
#include "base/xml/u_XmlValues.h"
#include "common/RecordingPrompts.h"
#include "fire/ui/u_ModelParams.h"
#include "ism/ui/u_IsmOptions.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_XqIsmClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModelXml.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "shell/u_ProjectCommands.h"
#include "shell/ui/settings/u_FMOptions.h"
#include "shell/ui/settings/u_Settings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <deque>
#include <vector>

namespace {

class TNoDialogs : public IShellDialogs {
public:
    // The questions and messages of the commands, while the fake lives.
    TRecordingPrompts Prompts;
    TNoDialogs()
    {
        Prompts.PassMessagesOn = true;
        ShowDrivenDialogs(Prompts);
        Prompts.Answer = [](const TRecordingPrompts::TPrompt &) { return pbNo; };
    }
    bool NewScenario(TFMScenario &, int &, int &, QString &) override { return false; }
    int GridMessageDlg(const QString &, const QStringList &) override { return -1; }
    bool ModalActive() override { return false; }
};

// Records the kinds asked and answers with Allow.
class TRecordingGuard : public IModelBeforeChange {
public:
    void ModelBeforeChange(TFireModel *, TTDItemType AKind, bool &ACanChange) override
    {
        Asked.push_back(AKind);
        ACanChange = Allow;
    }
    std::vector<TTDItemType> Asked;
    bool Allow = true;
};

// Options the zone-parameter editor accepts as they stand.
void UsableOptions(TFireModel &AModel)
{
    TXQOptions &o = *AModel.Ovindra()->XQOptions();
    o.Clear(true);
    o.ModelParams.GorNagruzka = gnHard;
    o.ModelParams.Vlin = 0.0108;
    o.ModelParams.Qn = 13800000;
    o.ModelParams.PSIud_orig = 0.0145;
    o.ModelParams.Nu = 0.97;
    TIsmOptions &ism = *AModel.Ovindra()->IsmOptions();
    ism.SetCellOnMetr(4);
    ism.SetMinHeightArea(0.5);
    ism.SetMinWidthArea(0);
    ism.SetDefaultModelDelay(60);
}

class TFMOptionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        RedirectAppFolders(base.path());
        FreeGlobalState();
        dialogs.Prompts.PassMessagesOn = false;
        dialogs.Prompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message)
                messages << APrompt.Text;
        };
        project = std::make_unique<TFMScenario>(nullptr, base.path() + QStringLiteral("/tmp"));
        project->New();
        cmds = std::make_unique<TProjectCommands>(project.get(), &dialogs);
        scenario = project->AddNewModel(0, false, -1, -1);
        scenario->SetID(project->ModelList()->AddID(0));
        for (TFireModel *m : {project->BaseModel(), scenario}) {
            UsableOptions(*m);
            m->SetOnModelBeforeChange(&guard);
        }
        project->SetNeedSave(false);
    }
    void TearDown() override
    {
        dlg.reset();
        cmds.reset();
        project.reset();
        FreeGlobalState();
        RedirectAppFolders(QString());
    }
    TFMOptionsForm &Open(TFireModel *AModel, int APage)
    {
        dlg = std::make_unique<TFMOptionsForm>(nullptr, cmds.get());
        dlg->Load(AModel, APage);
        dlg->show();
        return *dlg;
    }
    template <class T> T *Get(const char *AName)
    {
        T *w = dlg->findChild<T *>(QLatin1String(AName));
        EXPECT_NE(w, nullptr) << AName;
        return w;
    }
    // Shows a page as a click on its tab does.
    void ShowPage(int APage) { dlg->Pages()->setCurrentIndex(APage); }
    void Accept() { dlg->btnOk->click(); }
    bool StillOpen() const { return dlg->isVisible() && dlg->result() == 0; }
    void UseIsmModel() { project->BaseModel()->CommonOptions()->SetYVModelType(yvISM); }

    QTemporaryDir base;
    TNoDialogs dialogs;
    TRecordingGuard guard;
    std::unique_ptr<TFMScenario> project;
    std::unique_ptr<TProjectCommands> cmds;
    TFireModel *scenario = nullptr;
    std::unique_ptr<TFMOptionsForm> dlg;
    QStringList messages;
};

// What changed decides the question and the result: a project-wide change is asked as
// it_ISMYV and closes with All, zone and individual-flow changes as their own kinds, no change
// asks nothing.
TEST_F(TFMOptionsTest, TheQuestionAndTheResultFollowWhatChanged)
{
    struct TCase {
        const char *What;
        bool Scenario, Ism, Scaling, Zone, Cells;
        std::vector<TTDItemType> Asked;
        int Result;
    };
    const std::vector<TCase> cases = {
        {"nothing, project", false, false, false, false, false, {}, TFMOptionsForm::mrOk},
        {"nothing, scenario, pages shown", true, true, false, false, false, {}, TFMOptionsForm::mrOk},
        {"scaling", false, false, true, false, false, {it_ISMYV}, TFMOptionsForm::mrAll},
        {"scaling and zone", false, false, true, true, false, {it_ISMYV}, TFMOptionsForm::mrAll},
        {"zone only", true, false, false, true, false, {itOvindra}, TFMOptionsForm::mrOk},
        {"cells only", true, true, false, false, true, {itISM}, TFMOptionsForm::mrOk},
        {"zone and cells", true, true, false, true, true, {itModel}, TFMOptionsForm::mrOk},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        project->BaseModel()->CommonOptions()->SetYVModelType(c.Ism ? yvISM : yvHollant);
        project->BaseModel()->CommonOptions()->CommonXQOptions()->SetScalingOption(soNone);
        TFireModel *model = c.Scenario ? scenario : project->BaseModel();
        UsableOptions(*model);
        guard.Asked.clear();
        Open(model, TFMOptionsForm::pgMain);
        ShowPage(TFMOptionsForm::pgFire);
        if (c.Ism)
            ShowPage(TFMOptionsForm::pgIsm);
        if (c.Scaling)
            dlg->cbScaling->setCurrentIndex(dlg->cbScaling->findData(int(soFromCenterPoint)));
        if (c.Zone)
            dlg->ModelParams()->Edit_T_pred->setText(QStringLiteral("400"));
        if (c.Cells)
            dlg->IsmOptions()->edCellOnMetr->setText(QStringLiteral("7"));
        Accept();
        EXPECT_EQ(guard.Asked, c.Asked);
        EXPECT_EQ(dlg->result(), c.Result);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(project->BaseModel()->CommonOptions()->CommonXQOptions()->ScalingOption(),
                  c.Scaling ? soFromCenterPoint : soNone);
        EXPECT_EQ(model->Ovindra()->XQOptions()->ModelParams.T_pred == 400, c.Zone);
        EXPECT_EQ(model->Ovindra()->IsmOptions()->CellOnMetr(), c.Cells ? 7 : 4);
        // The project type the list cannot show is kept.
        EXPECT_EQ(project->BaseModel()->CommonOptions()->YVModelType(), c.Ism ? yvISM : yvHollant);
    }
}

// A refusal by the before-change question, "Отмена" and a refused field all leave the model as
// it was; the first two keep or close the dialog as the user asked.
TEST_F(TFMOptionsTest, RefusalsAndCancelChangeNothing)
{
    TFireModel *baseModel = project->BaseModel();
    baseModel->CommonOptions()->CommonXQOptions()->SetScalingOption(soNone);
    guard.Allow = false;
    Open(baseModel, TFMOptionsForm::pgFire);
    dlg->cbScaling->setCurrentIndex(dlg->cbScaling->findData(int(soFromFirstPoint)));
    dlg->ModelParams()->Edit_T_pred->setText(QStringLiteral("400"));
    Accept();
    EXPECT_EQ(guard.Asked, std::vector<TTDItemType>{it_ISMYV});
    EXPECT_TRUE(StillOpen());
    EXPECT_EQ(baseModel->CommonOptions()->CommonXQOptions()->ScalingOption(), soNone);
    EXPECT_NE(baseModel->Ovindra()->XQOptions()->ModelParams.T_pred, 400);
    EXPECT_FALSE(project->NeedSave());

    guard.Allow = true;
    dlg->btnCancel->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(baseModel->CommonOptions()->CommonXQOptions()->ScalingOption(), soNone);
    EXPECT_FALSE(project->NeedSave());

    // The zone editor's own refusal (a bad step) keeps the dialog open before any question.
    guard.Asked.clear();
    Open(scenario, TFMOptionsForm::pgFire);
    dlg->edName1->setText(QStringLiteral("Другое"));
    dlg->ModelParams()->edtCalcStep->setText(QStringLiteral("шаг"));
    Accept();
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("Шаг моделирования, c: введите число от 0,00001 до 0,0001.")});
    EXPECT_TRUE(guard.Asked.empty());
    EXPECT_TRUE(StillOpen());
    EXPECT_EQ(scenario->Name1(), QString());
}

// The scenario panel writes back through the project commands, so the project is marked modified;
// an empty short name is the default name again.
TEST_F(TFMOptionsTest, TheScenarioFieldsAreWrittenAndMarkTheProject)
{
    scenario->SetName(QStringLiteral("Сц-1"));
    scenario->SetName1(QStringLiteral("Пожар в подвале"));
    Open(scenario, TFMOptionsForm::pgIsm); // hidden for a flow project: the first page instead
    EXPECT_EQ(dlg->Pages()->currentIndex(), TFMOptionsForm::pgMain);
    EXPECT_FALSE(dlg->Pages()->isTabVisible(TFMOptionsForm::pgIsm));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Параметры: Сц-1"));
    EXPECT_TRUE(dlg->ScenarioPanel->isVisibleTo(dlg.get()));
    EXPECT_FALSE(dlg->ProjectPanel->isVisibleTo(dlg.get()));
    EXPECT_EQ(dlg->edShortName->text(), QStringLiteral("Сц-1"));
    EXPECT_EQ(dlg->edShortName->placeholderText(), QStringLiteral("<По умолчанию>"));
    EXPECT_EQ(dlg->edShortName->maxLength(), 25);
    EXPECT_FALSE(dlg->cbExcludeFromReport->isChecked());

    // Accepting unchanged asks nothing and leaves the project unmodified.
    Accept();
    EXPECT_EQ(dlg->result(), TFMOptionsForm::mrOk);
    EXPECT_TRUE(guard.Asked.empty());
    EXPECT_FALSE(project->NeedSave());
    EXPECT_EQ(scenario->StoredName(), QStringLiteral("Сц-1"));

    const struct {
        const char *What;
        std::function<void()> Edit;
        std::function<bool()> Written;
    } edits[] = {
        {"short name emptied", [&] { dlg->edShortName->clear(); },
         [&] { return scenario->IsDefaultName() && scenario->Name() == scenario->DefaultName(); }},
        {"name", [&] { dlg->edName1->setText(QStringLiteral("Пожар на складе")); },
         [&] { return scenario->Name1() == QStringLiteral("Пожар на складе"); }},
        {"description", [&] { dlg->mmDescription->setPlainText(QStringLiteral("Строка 1\nСтрока 2")); },
         [&] { return scenario->Description() == QStringLiteral("Строка 1\nСтрока 2"); }},
        {"excluded from the report", [&] { dlg->cbExcludeFromReport->click(); },
         [&] { return !scenario->InCalc(); }},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.What);
        project->SetNeedSave(false);
        Open(scenario, TFMOptionsForm::pgMain);
        e.Edit();
        Accept();
        EXPECT_EQ(dlg->result(), TFMOptionsForm::mrOk);
        EXPECT_TRUE(e.Written());
        EXPECT_TRUE(project->NeedSave());
    }
    Open(scenario, TFMOptionsForm::pgMain);
    EXPECT_EQ(dlg->edShortName->text(), QString());
    EXPECT_TRUE(dlg->cbExcludeFromReport->isChecked());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Параметры: ") + scenario->DefaultName());
}

// The description is a value of the project's file: one its open would refuse is refused where it
// is typed, naming the bound, and the form stays with the text; at the bound it is taken.
TEST_F(TFMOptionsTest, ADescriptionLongerThanTheProjectFileReadsIsRefused)
{
    const qint64 bound = FireModelVariantLimits().MaxValueBytes;
    // A Cyrillic letter takes two bytes, a line break five ("&#10;").
    const QString atBound = QString(int(bound / 2 - 5), QChar(u'Ж')) + QStringLiteral("\nЖЖx");
    ASSERT_EQ(XmlTextBytes(atBound), bound);
    Open(scenario, TFMOptionsForm::pgMain);
    dlg->mmDescription->setPlainText(atBound + QStringLiteral("Ж"));
    Accept();
    EXPECT_TRUE(StillOpen());
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("Описание не сохранено: в файле проекта оно заняло бы 2 МБ, а "
                                         "программа читает значение не больше 1 МБ. Сократите описание.")});
    EXPECT_EQ(dlg->mmDescription->toPlainText(), atBound + QStringLiteral("Ж"));
    EXPECT_TRUE(scenario->Description().isEmpty());
    EXPECT_TRUE(guard.Asked.empty());
    dlg->mmDescription->setPlainText(atBound);
    Accept();
    EXPECT_EQ(dlg->result(), TFMOptionsForm::mrOk);
    EXPECT_EQ(scenario->Description(), atBound);
}

TEST_F(TFMOptionsTest, TheProjectPanelShowsTheProjectOptions)
{
    project->BaseModel()->CommonOptions()->CommonXQOptions()->SetScalingOption(soFromFirstPoint);
    Open(project->BaseModel(), 7); // out of range: the first page
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Параметры проекта"));
    EXPECT_EQ(dlg->Pages()->currentIndex(), TFMOptionsForm::pgMain);
    EXPECT_FALSE(dlg->ScenarioPanel->isVisibleTo(dlg.get()));
    EXPECT_TRUE(dlg->ProjectPanel->isVisibleTo(dlg.get()));
    EXPECT_EQ(dlg->cbFireModel->currentText(), QStringLiteral("Зонная модель"));
    EXPECT_EQ(dlg->cbEvacModel->currentText(), QStringLiteral("Упрощенно-аналитическая модель"));
    EXPECT_EQ(dlg->cbScaling->currentText(), QStringLiteral("Масштабировать от первой точки"));
    EXPECT_EQ(dlg->ModelParams(), nullptr); // made on first showing of its page only
    EXPECT_GE(dlg->minimumWidth(), 650);
    EXPECT_GE(dlg->minimumHeight(), 600);
    // Save fills a given object from the panel.
    TCommonFMOptions target;
    target.CommonXQOptions()->SetScalingOption(soNone);
    EXPECT_TRUE(dlg->Save(target));
    EXPECT_EQ(target.CommonXQOptions()->ScalingOption(), soFromFirstPoint);
}

// Every number field of the individual-flow page refuses text that is no number or out of range,
// with a Russian message, and the dialog stays open with nothing applied.
TEST_F(TFMOptionsTest, BadIsmNumbersKeepTheDialogOpen)
{
    UseIsmModel();
    struct TCase {
        const char *Field;
        const char *Text;
        const char *MessageStart;
    };
    const TCase cases[] = {
        {"edCellOnMetr", "0", "Задайте количество ячеек на 1 метр!"},
        {"edCellOnMetr", "много", "Количество ячеек на 1 метр: введите целое число от 0 до 100."},
        {"edCellOnMetr", "70000", "Количество ячеек на 1 метр: введите целое число от 0 до 100."},
        {"edCellOnMetr", "-2", "Количество ячеек на 1 метр: введите целое число от 0 до 100."},
        {"edCellOnMetr", "", "Количество ячеек на 1 метр: введите целое число от 0 до 100."},
        {"edCellOnMetr", "2.5", "Количество ячеек на 1 метр: введите целое число от 0 до 100."},
        {"edMinHeightArea", "", "Минимальная высота участка, м: введите число от 0 до 1000."},
        {"edMinHeightArea", "-0,5", "Минимальная высота участка, м: введите число от 0 до 1000."},
        {"edMinWidthArea", "1e999", "Минимальная ширина участка, м: введите число от 0 до 1000."},
        {"edMinWidthArea", "nan", "Минимальная ширина участка, м: введите число от 0 до 1000."},
        {"edDefaultModelDelay", "10 с", "Время начала эвакуации по умолчанию, с: введите число от 0 до 100."},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " = " + c.Text);
        messages.clear();
        Open(scenario, TFMOptionsForm::pgIsm);
        ASSERT_EQ(dlg->Pages()->currentIndex(), TFMOptionsForm::pgIsm);
        dlg->edName1->setText(QStringLiteral("Новое"));
        dlg->IsmOptions()->edMinWidthArea->setText(QStringLiteral("1,5")); // a good change beside
        Get<QLineEdit>(c.Field)->setText(QString::fromUtf8(c.Text));
        Accept();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(c.MessageStart))) << messages[0].toStdString();
        EXPECT_TRUE(StillOpen());
        EXPECT_TRUE(guard.Asked.empty());
        EXPECT_EQ(scenario->Name1(), QString());
        EXPECT_EQ(scenario->Ovindra()->IsmOptions()->MinWidthArea(), 0);
    }
    // A comma is a decimal separator like the point.
    messages.clear();
    Open(scenario, TFMOptionsForm::pgIsm);
    dlg->IsmOptions()->edMinWidthArea->setText(QStringLiteral("1,5"));
    Accept();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(scenario->Ovindra()->IsmOptions()->MinWidthArea(), 1.5);
}

// In the calculation window the editor has no default-start edit and is read-only during a run.
TEST(TIsmOptionsForm, WithoutDefaultsAndReadOnly)
{
    TIsmOptions source;
    source.SetCellOnMetr(3);
    source.SetMinHeightArea(0.4);
    source.SetMinWidthArea(0.6);
    source.SetDefaultModelDelay(90);
    TIsmOptionsForm form(nullptr, false);
    form.show();
    form.Load(source, true);
    EXPECT_FALSE(form.DefaultsPanel->isVisible());
    form.edCellOnMetr->setText(QStringLiteral("5"));
    form.edDefaultModelDelay->setText(QStringLiteral("не видно")); // hidden: kept as loaded
    TIsmOptions target;
    ASSERT_TRUE(form.Save(target));
    EXPECT_EQ(target.CellOnMetr(), 5);
    EXPECT_EQ(target.MinHeightArea(), 0.4);
    EXPECT_EQ(target.MinWidthArea(), 0.6);
    EXPECT_EQ(target.DefaultModelDelay(), 90);

    form.SetReadOnly(true);
    EXPECT_TRUE(form.ReadOnly());
    for (QLineEdit *e :
         {form.edCellOnMetr, form.edMinHeightArea, form.edMinWidthArea, form.edDefaultModelDelay})
        EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
    form.SetReadOnly(false);
    EXPECT_TRUE(form.edCellOnMetr->isEnabled());

    TIsmOptionsForm shown;
    shown.show();
    EXPECT_TRUE(shown.DefaultsPanel->isVisible());
}

// ---- the command in the main window ----

class TFMOptionsCommandTest : public TShellTest {
protected:
    void TearDown() override { TShellTest::TearDown(); }
};

// "Параметры проекта" opens the dialog on the page of the selected item's kind; an acceptance
// with a project-wide change shows all objects.
TEST_F(TFMOptionsCommandTest, TheCommandOpensTheDialogOnTheSelectedItemsPage)
{
    Start();
    TFMScenario &project = *Actions().ModelScenario();
    TFireModel &model = *project.ActiveModel();
    int runs = 0, page = -1, answer = QDialog::Rejected;
    QString title;
    prompts.OnRun<TFMOptionsForm>([&](TFMOptionsForm &ADialog) {
        ++runs;
        page = ADialog.Pages()->currentIndex();
        title = ADialog.windowTitle();
        return answer;
    });
    const struct {
        TTDItemType Kind;
        int Page;
    } cases[] = {{itOvindra, 1}, {it_XQDoor, 1}, {itModel, 0}, {itNone, 0}, {itHollant, 0} /* hidden page */};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Kind));
        project.StoreSelectedItemType(c.Kind);
        runs = 0;
        messages.clear();
        Act("act_XQ_CalcSettings")->trigger();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(page, c.Page);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_FALSE(title.isEmpty());

    model.SetDrawType(dtOvindra, false);
    answer = TFMOptionsForm::mrAll;
    Act("act_XQ_CalcSettings")->trigger();
    EXPECT_EQ(model.DrawType(), dtAll);
}

// "Номера всех узлов по умолчанию" renames every node in one undo step and marks the project.
TEST_F(TFMOptionsCommandTest, DefaultNodeNumbersAreOneUndoStep)
{
    Start();
    TFMScenario &project = *Actions().ModelScenario();
    THollant &net = *project.ActiveModel()->Hollant();
    net.AddNode(0);
    net.AddNode(0);
    ASSERT_EQ(net.GetNodeSize(), 2);
    net.Node[1].number = QStringLiteral("N-1");
    net.Node[2].number = QStringLiteral("N-2");
    project.SetNeedSave(false);
    QTimer::singleShot(0, [] {
        auto *w = qobject_cast<TfrmSettings *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        w->Pages()->setCurrentIndex(TfrmSettings::pgEvacView);
        w->findChild<QCheckBox *>(QStringLiteral("DefaultNodeNum"))->click();
        w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    Act("act_ProgramParams")->trigger();
    THollant &after = *project.ActiveModel()->Hollant();
    EXPECT_EQ(after.Node[1].number, DefaultNodeNumber());
    EXPECT_EQ(after.Node[2].number, DefaultNodeNumber());
    EXPECT_TRUE(project.NeedSave());

    Act("act_EditUnDo")->trigger();
    THollant &undone = *project.ActiveModel()->Hollant();
    ASSERT_EQ(undone.GetNodeSize(), 2);
    EXPECT_EQ(undone.Node[1].number, QStringLiteral("N-1"));
    EXPECT_EQ(undone.Node[2].number, QStringLiteral("N-2"));
}

// Writes a picture of each page next to the file QV_SHELL_SCREENSHOT names (for a look by eye).
TEST_F(TFMOptionsTest, PicturesOfThePagesOnRequest)
{
    const QString file = qEnvironmentVariable("QV_SHELL_SCREENSHOT");
    if (file.isEmpty())
        GTEST_SKIP() << "QV_SHELL_SCREENSHOT not set";
    UseIsmModel();
    const QDir dir = QFileInfo(file).absoluteDir();
    for (int page : {0, 1, 2}) {
        Open(scenario, page);
        dlg->resize(900, 700);
        QApplication::processEvents();
        EXPECT_TRUE(dlg->grab().save(dir.filePath(QStringLiteral("fmoptions_page%1.png").arg(page))));
    }
    Open(project->BaseModel(), 0);
    QApplication::processEvents();
    EXPECT_TRUE(dlg->grab().save(dir.filePath(QStringLiteral("fmoptions_project.png"))));
}

} // namespace
