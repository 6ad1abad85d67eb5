// The project commands over a real project with fake dialogs, a fake calculation table, a fake
// package writer and a turned clock.
#include "ProjectCommandsFixture.h"
#include "base/u_Version.h"
#include "common/FileSizeLimit.h"
#include "common/HostServicesScope.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_AttachList.h"
#include "shell/u_ActionBlinking.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

using namespace project_commands_fixture;

namespace {

const QString kAskRunning = QStringLiteral("Предупреждение|На данный момент выполняются расчеты ОФП. "
                                           "Изменения приведут к прерыванию расчетов. Продолжить?");
QString AskResults(const QString &list)
{
    return QStringLiteral("Предупреждение|Были выполнены расчеты: ") + list +
           QStringLiteral(". Изменения приведут к удалению результатов расчетов. Продолжить?");
}

} // namespace

// ---- before-change guard ----

TEST_F(TProjectCommandsTest, BeforeChangeAsksByKindScopeResultsAndRunningCalculations)
{
    enum Who { None, Base, S1, S2 };
    struct Row {
        const char *name;
        TTDItemType kind;
        Who sender;
        Who zone, zone2; // models with a zone-model stamp
        Who flow;        // model with a flow stamp
        Who running;
        std::vector<TPromptButton> answers;
        QStringList asked;
        bool canChange;
        bool resultsCleared; // the stamps of the rows' models are gone
        bool stopped;
    };
    const QString ofp = QStringLiteral("ОФП");
    const QString both = QStringLiteral("ОФП, Времени эвакуации");
    const QString evac = QStringLiteral("Времени эвакуации");
    const std::vector<Row> rows = {
        {"union asks nothing", it_XQUnion, Base, Base, S1, S1, S1, {}, {}, true, false, false},
        {"scenario room, result elsewhere", it_XQRoom, S1, S2, None, None, None, {}, {}, true, false, false},
        {"base room, result in a scenario",
         it_XQRoom,
         Base,
         S2,
         None,
         None,
         None,
         {pbYes},
         {AskResults(ofp)},
         true,
         true,
         false},
        {"base room refused",
         it_XQRoom,
         Base,
         S2,
         None,
         None,
         None,
         {pbNo},
         {AskResults(ofp)},
         false,
         false,
         false},
        {"floor: zone and flow anywhere",
         it_XQFloor,
         S1,
         S1,
         None,
         S2,
         None,
         {pbYes},
         {AskResults(both)},
         true,
         true,
         false},
        {"path segment never asks about zone results",
         it_YVArea,
         S1,
         S1,
         None,
         S1,
         None,
         {pbYes},
         {AskResults(evac)},
         true,
         true,
         false},
        {"calculation point while running, both Yes",
         it_XQCalcPoint,
         S1,
         S1,
         None,
         None,
         S1,
         {pbYes, pbYes},
         {kAskRunning, AskResults(ofp)},
         true,
         true,
         true},
        {"running refused",
         it_XQCalcPoint,
         S1,
         S1,
         None,
         None,
         S1,
         {pbNo},
         {kAskRunning},
         false,
         false,
         false},
        {"running Yes, results No",
         it_XQCalcPoint,
         S1,
         S1,
         None,
         None,
         S1,
         {pbYes, pbNo},
         {kAskRunning, AskResults(ofp)},
         false,
         false,
         false},
        {"running without results",
         it_XQDoor,
         S1,
         None,
         None,
         None,
         S1,
         {pbYes},
         {kAskRunning},
         true,
         false,
         true},
        {"base calculation point: scenarios not concerned",
         it_XQCalcPoint,
         Base,
         S1,
         None,
         None,
         S1,
         {},
         {},
         true,
         false,
         false},
        {"base border: shared but no result kind of zone",
         it_ISMBorder,
         Base,
         S1,
         None,
         S1,
         S1,
         {},
         {},
         true,
         false,
         false},
    };
    TFireModel *s1 = AddScenario(QStringLiteral("Первый"));
    TFireModel *s2 = AddScenario(QStringLiteral("Второй"));
    TFireModel *baseModel = project->BaseModel();
    auto model = [&](Who w) -> TFireModel * {
        return w == Base ? baseModel : w == S1 ? s1 : w == S2 ? s2 : nullptr;
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        for (TFireModel *m : {baseModel, s1, s2}) {
            m->Ovindra()->XqResultInfo()->Clear();
            m->Hollant()->ResultInfo()->Clear();
        }
        for (Who w : {r.zone, r.zone2})
            if (TFireModel *m = model(w)) {
                m->Ovindra()->XqResultInfo()->Setup();
                Touch(cmds->XqResultFileName(m));
                Touch(cmds->XqShortResultFileName(m));
            }
        if (TFireModel *m = model(r.flow))
            m->Hollant()->ResultInfo()->Setup();
        tasks.Running.clear();
        tasks.Stopped.clear();
        if (TFireModel *m = model(r.running))
            tasks.Running.insert(m);
        dialogs.Asked.clear();
        dialogs.Answers.assign(r.answers.begin(), r.answers.end());

        bool canChange = true;
        cmds->ModelBeforeChange(model(r.sender), r.kind, canChange);
        EXPECT_EQ(dialogs.Asked, r.asked);
        EXPECT_EQ(canChange, r.canChange);
        EXPECT_EQ(!tasks.Stopped.empty(), r.stopped);
        for (const auto &[m, quiet] : tasks.Stopped)
            EXPECT_TRUE(quiet);
        if (TFireModel *m = model(r.zone)) {
            const bool zoneAsked = r.asked.size() > 0 && r.asked.back().contains(ofp);
            const bool cleared = r.resultsCleared && zoneAsked;
            EXPECT_EQ(m->Ovindra()->XqResultInfo()->IsEmpty(), cleared);
            EXPECT_EQ(QFile::exists(cmds->XqResultFileName(m)), !cleared);
            EXPECT_EQ(QFile::exists(cmds->XqShortResultFileName(m)), !cleared);
        }
        if (TFireModel *m = model(r.flow)) {
            const bool flowAsked = r.asked.size() > 0 && r.asked.back().contains(evac);
            EXPECT_EQ(m->Hollant()->ResultInfo()->IsEmpty(), r.resultsCleared && flowAsked);
        }
    }
}

TEST_F(TProjectCommandsTest, ProjectWideYesClearsEveryModelAndIsmResultsAreNamed)
{
    project->CommonFMOptions()->SetYVModelType(yvISM);
    TFireModel *s1 = AddScenario(QStringLiteral("Первый"));
    s1->Ovindra()->XqResultInfo()->Setup();
    s1->Ovindra()->IsmResultInfo()->Setup();
    project->BaseModel()->Ovindra()->XqResultInfo()->Setup();
    Touch(cmds->IsmResultFileName(s1));
    Touch(cmds->XqResultFileName(project->BaseModel()));
    dialogs.Answers = {pbYes};
    bool canChange = true;
    cmds->ModelBeforeChange(project->BaseModel(), it_XQRoom, canChange);
    EXPECT_TRUE(canChange);
    EXPECT_EQ(dialogs.Asked, QStringList{AskResults(QStringLiteral("ОФП, ИПМ"))});
    EXPECT_TRUE(s1->Ovindra()->XqResultInfo()->IsEmpty());
    EXPECT_TRUE(s1->Ovindra()->IsmResultInfo()->IsEmpty());
    EXPECT_TRUE(project->BaseModel()->Ovindra()->XqResultInfo()->IsEmpty());
    EXPECT_FALSE(QFile::exists(cmds->IsmResultFileName(s1)));
    EXPECT_FALSE(QFile::exists(cmds->XqResultFileName(project->BaseModel())));
    // The hook is what every variant asks.
    EXPECT_EQ(project->OnModelBeforeChange(), cmds.get());
}

TEST_F(TProjectCommandsTest, EditDispatchLeavesTheFlagToDialogs)
{
    bool changed = true;
    cmds->ModelEditObject(project->BaseModel(), it_ISMBorder, nullptr, nullptr, 0, changed);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(dialogs.Messages.isEmpty());
    changed = false;
    cmds->ModelEditObject(project->BaseModel(), it_XQRoom, nullptr, nullptr, 0, changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(dialogs.Messages, QStringList{QStringLiteral("Эта функция пока недоступна в программе.")});
    int index = -1;
    cmds->RegisterEditor(it_YVNode, [&](TFireModel *, TClonableObject *, TSyncableObjectList *, int i) {
        index = i;
        return true;
    });
    cmds->ModelEditObject(project->BaseModel(), it_YVNode, nullptr, nullptr, 7, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(index, 7);
}

// ---- file commands ----

TEST_F(TProjectCommandsTest, NewOnAModifiedProjectAsksToSave)
{
    AddScenario(QStringLiteral("Первый"));
    project->SetNeedSave(true);
    const QString ask = QStringLiteral("Внимание!|Возможно Вы хотите сохранить работу?");
    dialogs.Answers = {pbCancel};
    EXPECT_FALSE(cmds->FileNew());
    EXPECT_EQ(dialogs.Asked, QStringList{ask});
    EXPECT_EQ(project->Count(), 2);
    EXPECT_EQ(tasks.StopAll, 0);

    // Yes on a never-saved project opens the save dialog; cancelling it cancels the new project.
    dialogs.Asked.clear();
    dialogs.Answers = {pbYes};
    EXPECT_FALSE(cmds->FileNew());
    EXPECT_EQ(dialogs.SaveDialogs, 1);
    EXPECT_EQ(project->Count(), 2);

    dialogs.Answers = {pbNo};
    EXPECT_TRUE(cmds->FileNew());
    EXPECT_EQ(project->Count(), 1);
    EXPECT_FALSE(project->NeedSave());
    EXPECT_EQ(tasks.StopAll, 1);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(TProjectCommandsTest, SaveWritesTheAssessmentFileBeforeThePackage)
{
    UseReport();
    project->SetNeedSave(true);
    // Never saved: "Сохранить" is "Сохранить как...".
    dialogs.SaveName = File(QStringLiteral("a.fmt"));
    EXPECT_TRUE(cmds->FileSave());
    EXPECT_TRUE(cmds->WaitForSave());
    EXPECT_EQ(dialogs.SaveDialogs, 1);
    EXPECT_EQ(log, (QStringList{"report", "package"}));
    EXPECT_EQ(project->SavedFileName(), dialogs.SaveName);
    EXPECT_TRUE(QDir(cmds->ResultPath()).exists());
    EXPECT_EQ(TProjectCommands::ReopenCaptions(), QStringList{QStringLiteral("1: ") + dialogs.SaveName});

    // A known name: no dialog, and the assessment file still goes first.
    log.clear();
    project->SetNeedSave(true);
    EXPECT_TRUE(cmds->FileSave());
    EXPECT_TRUE(cmds->WaitForSave());
    EXPECT_EQ(dialogs.SaveDialogs, 1);
    EXPECT_EQ(log, (QStringList{"report", "package"}));

    // "Сохранить как..." always asks; cancelling changes nothing.
    log.clear();
    dialogs.SaveName.clear();
    EXPECT_FALSE(cmds->FileSaveAs());
    EXPECT_TRUE(log.isEmpty());
}

// The save command returns while the file is written: an edit made meanwhile counts as unsaved
// once the file is written, the automatic save waits for the save being written, and a stop asked
// of it keeps the work unsaved without a word.
TEST_F(TProjectCommandsTest, ASaveIsWrittenWhileTheCommandsGoOn)
{
    const QString name = File(QStringLiteral("p.fmt"));
    project->StoreSavedFileName(name);
    SetAutoSave(true, 1, true, false);
    cmds->AutoSaveExecute(false);
    TBackgroundRun *writing = nullptr;
    cmds->OnSaveStarted = [&writing](TBackgroundRun &ARun) { writing = &ARun; };
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "written");
        QFile::remove(name);
        log.clear();
        writeGate = false;
        project->SetNeedSave(true);
        ASSERT_TRUE(cmds->FileSave());
        ASSERT_TRUE(cmds->Saving());
        ASSERT_NE(writing, nullptr);
        EXPECT_FALSE(QFileInfo::exists(name));
        cmds->RenameModel(project->BaseModel(), stop ? QStringLiteral("Б") : QStringLiteral("А"));
        now = now.addSecs(120); // the automatic save is due
        cmds->AutoSaveExecute(false);
        EXPECT_EQ(log, QStringList{"package"});
        if (stop)
            writing->Stop();
        writeGate = true;
        EXPECT_EQ(cmds->WaitForSave(), !stop);
        EXPECT_EQ(QFileInfo::exists(name), !stop);
        EXPECT_TRUE(project->NeedSave()) << "the edit made while writing is not in the file";
        EXPECT_TRUE(dialogs.Messages.isEmpty());
    }
}

// Closing the project (here «Новый») while a save is written waits for it: written, nothing is
// asked; failed, the failure is told and the work counts as unsaved again, so the close asks.
TEST_F(TProjectCommandsTest, ClosingWaitsForTheSaveBeingWritten)
{
    const QString ask = QStringLiteral("Внимание!|Возможно Вы хотите сохранить работу?");
    const QString name = File(QStringLiteral("p.fmt"));
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "written");
        QFile::remove(name);
        dialogs.Asked.clear();
        dialogs.Answers = {pbCancel};
        project->StoreSavedFileName(name);
        project->SetNeedSave(true);
        saveError = fails;
        writeGate = false;
        ASSERT_TRUE(cmds->FileSave());
        QTimer::singleShot(50, &saveAction, [this] { writeGate = true; });
        EXPECT_EQ(cmds->FileNew(), !fails);
        EXPECT_EQ(QFileInfo::exists(name), !fails);
        EXPECT_EQ(dialogs.Messages, fails ? QStringList{QStringLiteral("Диск полон")} : QStringList());
        EXPECT_EQ(dialogs.Asked, fails ? QStringList{ask} : QStringList());
        EXPECT_EQ(project->SavedFileName(), fails ? name : QString());
    }
}

// «Да» to the question before closing the project (here «Новый») saves and closes only once that
// save is written: the file holds the work before the project is replaced. A save that fails
// keeps the project open and modified, its failure told, and asks nothing more.
TEST_F(TProjectCommandsTest, YesBeforeClosingClosesOnlyOnceTheSaveIsWritten)
{
    const QString name = File(QStringLiteral("p.fmt"));
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the save fails" : "the save is written");
        QFile::remove(name);
        project->New();
        AddScenario(QStringLiteral("Несохраненный"));
        project->StoreSavedFileName(name);
        project->SetNeedSave(true);
        dialogs.Asked.clear();
        dialogs.Messages.clear();
        dialogs.Answers = {pbYes};
        saveError = fails;
        writeGate = false;
        QTimer::singleShot(50, &saveAction, [this] { writeGate = true; });
        EXPECT_EQ(cmds->FileNew(), !fails);
        EXPECT_FALSE(cmds->Saving()) << "the project was closed while its save was being written";
        EXPECT_EQ(QFileInfo::exists(name), !fails);
        EXPECT_EQ(dialogs.Asked,
                  QStringList{QStringLiteral("Внимание!|Возможно Вы хотите сохранить работу?")});
        EXPECT_EQ(dialogs.Messages, fails ? QStringList{QStringLiteral("Диск полон")} : QStringList());
        // Closed: a new project; refused: the unsaved work is there, still to be saved.
        EXPECT_EQ(project->Count(), fails ? 2 : 1);
        EXPECT_EQ(project->NeedSave(), fails);
        EXPECT_EQ(project->SavedFileName(), fails ? name : QString());
    }
}

// An attached file opened from the project and saved by its own program is work of the project:
// the close asks about it, and a save of it that fails leaves it to be saved (the close asks again).
// The project's own save here, failing as on a full disk while it writes the package.
TEST_F(TProjectCommandsTest, AnAttachedFileChangedOutsideIsUnsavedWorkUntilASaveIsWritten)
{
    const THostServicesScope host;
    HostServices().OpenWithDesktop = [](const QUrl &) { return true; };
    cmds->Storage = TProjectCommands(project.get(), &dialogs).Storage;
    const QString name = File(QStringLiteral("p.fmt"));
    // Bytes that do not pack: the package holding them is larger than the file.
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    const QString source = File(QStringLiteral("Схема.pdf"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TAttachItem *item = project->AttachList()->AddFromFile(source);
    ASSERT_NE(item, nullptr);
    project->StoreSavedFileName(name);
    ASSERT_TRUE(cmds->FileSave());
    ASSERT_TRUE(cmds->WaitForSave());
    ASSERT_FALSE(project->NeedSave());

    // Opened from the attachments and saved there by the program it opened in.
    ASSERT_TRUE(project->AttachList()->Open(item));
    {
        QFile f(project->AttachList()->GetFileName(item));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }
    const QString ask = QStringLiteral("Внимание!|Возможно Вы хотите сохранить работу?");
    dialogs.Answers = {pbCancel};
    EXPECT_FALSE(cmds->AskSaveBeforeClose());
    EXPECT_EQ(dialogs.Asked, QStringList{ask});

    // The save of it fails while the package is written.
    dialogs.Asked.clear();
    {
        const TFileSizeLimit limit(rlim_t(bytes.size()) + 100);
        ASSERT_TRUE(cmds->FileSave());
        EXPECT_FALSE(cmds->WaitForSave());
    }
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_TRUE(dialogs.Messages[0].contains(name)) << dialogs.Messages[0].toStdString();
    EXPECT_TRUE(dialogs.Messages[0].contains(QStringLiteral("файл больше, чем позволено записывать")))
        << dialogs.Messages[0].toStdString();
    dialogs.Answers = {pbCancel};
    EXPECT_FALSE(cmds->AskSaveBeforeClose());
    EXPECT_EQ(dialogs.Asked, QStringList{ask}) << "the failed save left nothing to save";

    // Written: nothing is left to ask about.
    dialogs.Asked.clear();
    ASSERT_TRUE(cmds->FileSave());
    EXPECT_TRUE(cmds->WaitForSave());
    EXPECT_TRUE(cmds->AskSaveBeforeClose());
    EXPECT_TRUE(dialogs.Asked.isEmpty());
}

TEST_F(TProjectCommandsTest, OpenAsksAboutCalculationsThenSavingThenTheFile)
{
    TFireModel *s1 = AddScenario(QStringLiteral("Первый"));
    tasks.Running.insert(s1);
    project->SetNeedSave(true);
    cmds->AssessmentFactory = [this](TFMScenario &) { return std::make_unique<TFakeReport>(&log); };
    dialogs.Answers = {pbYes, pbNo};
    dialogs.OpenName = File(QStringLiteral("b.fmt"));
    Touch(dialogs.OpenName);
    EXPECT_TRUE(cmds->FileOpen());
    ASSERT_EQ(dialogs.Asked.size(), 2);
    EXPECT_TRUE(
        dialogs.Asked[0].contains(QStringLiteral("Закрытие проекта приведет к перыванию всех расчетов")));
    EXPECT_TRUE(dialogs.Asked[1].contains(QStringLiteral("Возможно Вы хотите сохранить работу?")));
    EXPECT_EQ(tasks.StopAll, 1);
    EXPECT_EQ(log, (QStringList{"load", "sync-full"}));
    EXPECT_NE(cmds->Report(), nullptr);

    // A cancelled open dialog gives False after the close question already stopped calculations.
    log.clear();
    dialogs.OpenName.clear();
    EXPECT_FALSE(cmds->FileOpen());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(tasks.StopAll, 2);
}

TEST_F(TProjectCommandsTest, ReopenMenuIsNumberedMostRecentFirstAndSkipsVanishedFiles)
{
    const QString a = File(QStringLiteral("a.fmt")), b = File(QStringLiteral("b.fmt")),
                  c = File(QStringLiteral("c.fmt"));
    for (const QString &f : {a, b, c}) {
        Touch(f);
        GlobalState().AddReopen(f);
    }
    EXPECT_EQ(TProjectCommands::ReopenCaptions(),
              (QStringList{QStringLiteral("1: ") + c, QStringLiteral("2: ") + b, QStringLiteral("3: ") + a}));
    // A file deleted after the menu was built: nothing happens, not even the save question.
    project->SetNeedSave(true);
    QFile::remove(b);
    EXPECT_FALSE(cmds->ReopenEntry(2));
    EXPECT_TRUE(dialogs.Asked.isEmpty());
    dialogs.Answers = {pbNo};
    EXPECT_TRUE(cmds->ReopenEntry(0)); // a tag of 0 counts as 1
    EXPECT_EQ(project->SavedFileName(), c);
}

// ---- scenario commands ----

TEST_F(TProjectCommandsTest, DeleteScenarioGuards)
{
    cmds->DeleteScenario();
    AddScenario(QStringLiteral("Первый"));
    cmds->DeleteScenario();
    EXPECT_EQ(dialogs.Messages, (QStringList{"Отсутствуют сценарии", "Нельзя удалить базовую модель"}));
    project->SetActiveModelIndex(1);
    dialogs.Answers = {pbYes};
    cmds->DeleteScenario();
    EXPECT_EQ(dialogs.Asked, QStringList{QStringLiteral("Удаление сценария|Удалить сценарий \"Первый\"?")});
    EXPECT_EQ(project->Count(), 1);
    EXPECT_TRUE(project->NeedSave());
}

TEST_F(TProjectCommandsTest, MoveScenarioKeepsTheAssessmentOrder)
{
    TFakeReport *report = UseReport();
    TFireModel *s1 = AddScenario(QStringLiteral("A"));
    TFireModel *s2 = AddScenario(QStringLiteral("B"));
    AddScenario(QStringLiteral("C"));
    report->Entries = {"A", "B", "C"};
    project->SetNeedSave(false);

    project->SetActiveModelIndex(2);
    EXPECT_TRUE(cmds->MoveScenario(true));
    EXPECT_EQ(project->GetModel(1), s2);
    EXPECT_EQ(project->GetModel(2), s1);
    EXPECT_EQ(report->Entries, (QStringList{"B", "A", "C"}));
    EXPECT_EQ(project->ActiveModelIndex(), 1);
    EXPECT_TRUE(project->NeedSave());

    // The first scenario cannot go up, the last cannot go down, the base model and the initial
    // data never move.
    EXPECT_FALSE(cmds->MoveScenario(true));
    project->SetActiveModelIndex(3);
    EXPECT_FALSE(cmds->MoveScenario(false));
    for (int active : {0, -1}) {
        project->SetActiveModelIndex(active);
        EXPECT_FALSE(cmds->MoveScenario(true));
        EXPECT_FALSE(cmds->MoveScenario(false));
    }
    EXPECT_EQ(report->Entries, (QStringList{"B", "A", "C"}));
}

TEST_F(TProjectCommandsTest, AddScenarioGetsAFreshIdAndTheAssessmentFollows)
{
    UseReport();
    TFireModel *s1 = AddScenario(QStringLiteral("Первый"));
    dialogs.NewScenarioName = QStringLiteral("Второй");
    cmds->AddScenario();
    ASSERT_EQ(project->Count(), 3);
    TFireModel *added = project->GetModel(2);
    EXPECT_EQ(added->GetName(), QStringLiteral("Второй"));
    EXPECT_NE(added->ID(), s1->ID());
    EXPECT_NE(added->ID(), project->BaseModel()->ID());
    EXPECT_EQ(project->ActiveModelIndex(), 2);
    EXPECT_TRUE(project->NeedSave());
    EXPECT_EQ(log, QStringList{"sync"});
}

TEST_F(TProjectCommandsTest, NetworkSourceListSkipsTheActiveScenario)
{
    TFireModel *s1 = AddScenario(QStringLiteral("Первый"));
    TFireModel *s2 = AddScenario(QStringLiteral("Второй"));
    project->SetActiveModelIndex(1);
    const QStringList rows = cmds->NetworkSourceRows();
    EXPECT_EQ(rows, (QStringList{project->BaseModel()->FullName(), s2->FullName()}));
    // A refused before-change question leaves the network alone.
    s1->Hollant()->ResultInfo()->Setup();
    dialogs.GridRow = 1;
    dialogs.Answers = {pbNo};
    cmds->CopyNetworkFromModel();
    EXPECT_EQ(dialogs.GridRows, rows);
    EXPECT_EQ(dialogs.Asked, QStringList{AskResults(QStringLiteral("Времени эвакуации"))});
    EXPECT_FALSE(s1->Hollant()->ResultInfo()->IsEmpty());
}

TEST_F(TProjectCommandsTest, RenamingAndOptionsPages)
{
    TFireModel *s1 = AddScenario(QStringLiteral("Первый"));
    s1->SetName1(QStringLiteral("Первый"));
    project->SetNeedSave(false);
    cmds->RenameModel(s1, QStringLiteral("Первый"));
    EXPECT_FALSE(project->NeedSave());
    cmds->RenameModel(s1, QStringLiteral("Другой"));
    EXPECT_TRUE(project->NeedSave());
    project->SetNeedSave(false);
    cmds->SetModelDescription(s1, QStringLiteral("Пожар в подвале"));
    EXPECT_TRUE(project->NeedSave());

    const std::vector<std::pair<TTDItemType, int>> pages = {
        {itOvindra, 1},       {it_XQUnion, 1}, {it_XQCalcPoint, 1}, {itHollant, 2}, {it_ISMBorder, 2},
        {it_ISMInspector, 2}, {it_ISMSize, 0}, {it_ISMGroup, 2},    {it_YVArea, 2}, {it_YVCalcPoint, 2},
        {itModel, 0},         {it_YVFloor, 0}, {itNone, 0}};
    for (const auto &[kind, page] : pages)
        EXPECT_EQ(TProjectCommands::OptionsPageFor(kind), page) << kind;
}

// ---- auto-save ----

TEST_F(TProjectCommandsTest, AutoSaveBlinksTenSecondsBeforeTheSaveAndSavesAtTheInterval)
{
    SetAutoSave(true, 5, true, true);
    project->StoreSavedFileName(File(QStringLiteral("p.fmt")));
    EXPECT_TRUE(cmds->AutoSaveExecute(false)); // unmodified: the interval starts now
    EXPECT_TRUE(cmds->AutoSaveTimer()->isActive());
    const QDateTime start = now;
    project->SetNeedSave(true);
    now = start.addSecs(4 * 60 + 49);
    cmds->AutoSaveExecute(false);
    EXPECT_FALSE(cmds->Blinking());
    now = start.addSecs(4 * 60 + 50);
    cmds->AutoSaveExecute(false);
    EXPECT_TRUE(cmds->Blinking());
    now = start.addSecs(4 * 60 + 59);
    cmds->AutoSaveExecute(false);
    EXPECT_TRUE(log.isEmpty());
    now = start.addSecs(5 * 60);
    cmds->AutoSaveExecute(false);
    EXPECT_EQ(log, QStringList{"package"});
    // Written on the worker; the interval restarts and the blinking stops once it is written.
    EXPECT_TRUE(cmds->WaitForSave());
    EXPECT_FALSE(cmds->Blinking());
    EXPECT_EQ(cmds->AutoSaveTimeStamp(), now);
    EXPECT_TRUE(dialogs.Asked.isEmpty());
}

TEST_F(TProjectCommandsTest, AutoSaveBlinkingSwitchesTheSaveImages)
{
    QAction save, save1;
    cmds->SetSaveActions(&save, &save1);
    SetAutoSave(true, 1, true, true);
    cmds->AutoSaveExecute(false);
    project->SetNeedSave(true);
    now = now.addSecs(50);
    cmds->AutoSaveExecute(false);
    ASSERT_TRUE(cmds->Blinking());
    EXPECT_EQ(TActionBlinking::ImageIndex(&save1), TProjectCommands::SaveBlinkImage);
    cmds->ActionBlinking()->TimerTick();
    EXPECT_EQ(TActionBlinking::ImageIndex(&save), TProjectCommands::SaveImage);
    cmds->ActionBlinking()->TimerTick();
    EXPECT_EQ(TActionBlinking::ImageIndex(&save), TProjectCommands::SaveBlinkImage);
    // Enabling again keeps the running blink and its saved image.
    cmds->ActionBlinking()->Enable(&save1, {5}, 100);
    EXPECT_EQ(cmds->ActionBlinking()->Action(), &save);
    EXPECT_EQ(cmds->ActionBlinking()->SavedImageIndex(), TProjectCommands::SaveImage);
    // Nothing to save any more: the blinking stops and both get the Save image back.
    project->SetNeedSave(false);
    cmds->AutoSaveExecute(false);
    EXPECT_FALSE(cmds->Blinking());
    EXPECT_EQ(TActionBlinking::ImageIndex(&save), TProjectCommands::SaveImage);
    EXPECT_EQ(TActionBlinking::ImageIndex(&save1), TProjectCommands::SaveImage);
}

TEST_F(TProjectCommandsTest, NeverSavedProjectBlinksWithoutSaving)
{
    SetAutoSave(true, 5, true, true);
    cmds->AutoSaveExecute(false);
    project->SetNeedSave(true);
    for (int minutes : {5, 10, 60}) {
        now = now.addSecs(minutes * 60);
        EXPECT_TRUE(cmds->AutoSaveExecute(false));
        EXPECT_TRUE(cmds->Blinking());
    }
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(dialogs.Asked.isEmpty());
}

TEST_F(TProjectCommandsTest, BeforeCalcQuestionAndSave)
{
    const QString ask = QStringLiteral("Предупреждение|Перед дальнейшими действиями рекомендуется сохранить "
                                       "проект. Продолжить без сохранения?");
    project->SetNeedSave(true);
    // Automatic saving off, saving before calculations on, never saved: the question decides.
    SetAutoSave(false, 5, true, true);
    dialogs.Answers = {pbCancel, pbOk};
    EXPECT_FALSE(cmds->AutoSaveExecute(true));
    EXPECT_TRUE(cmds->AutoSaveExecute(true));
    EXPECT_EQ(dialogs.Asked, (QStringList{ask, ask}));
    EXPECT_FALSE(cmds->AutoSaveTimer()->isActive());
    // With a file name: no question and no save while automatic saving is off.
    dialogs.Asked.clear();
    project->StoreSavedFileName(File(QStringLiteral("p.fmt")));
    EXPECT_TRUE(cmds->AutoSaveExecute(true));
    EXPECT_TRUE(dialogs.Asked.isEmpty());
    EXPECT_TRUE(log.isEmpty());
    // Automatic saving on: the save happens at once, without waiting for the interval.
    SetAutoSave(true, 5, true, true);
    EXPECT_TRUE(cmds->AutoSaveExecute(true));
    EXPECT_EQ(log, QStringList{"package"});
    EXPECT_FALSE(project->NeedSave());
    EXPECT_TRUE(cmds->WaitForSave());
}

TEST_F(TProjectCommandsTest, AutoSaveEdgeRules)
{
    project->StoreSavedFileName(File(QStringLiteral("p.fmt")));
    // Blinking off: no blinking, the save still happens.
    SetAutoSave(true, 5, true, false);
    cmds->AutoSaveExecute(false);
    project->SetNeedSave(true);
    const QDateTime start = now;
    now = start.addSecs(4 * 60 + 55);
    cmds->AutoSaveExecute(false);
    EXPECT_FALSE(cmds->Blinking());
    now = start.addSecs(5 * 60);
    cmds->AutoSaveExecute(false);
    EXPECT_EQ(log, QStringList{"package"});
    EXPECT_TRUE(cmds->WaitForSave());

    // An interval of 0 counts as one minute.
    log.clear();
    SetAutoSave(true, 0, true, true);
    project->SetNeedSave(true);
    const QDateTime s2 = now;
    now = s2.addSecs(50);
    cmds->AutoSaveExecute(false);
    EXPECT_TRUE(cmds->Blinking());
    EXPECT_TRUE(log.isEmpty());
    now = s2.addSecs(60);

    // Not while a modal dialog is open; the next tick after it closes saves.
    dialogs.Modal = true;
    cmds->AutoSaveExecute(false);
    EXPECT_TRUE(log.isEmpty());
    dialogs.Modal = false;
    now = now.addSecs(1);
    cmds->AutoSaveExecute(false);
    EXPECT_EQ(log, QStringList{"package"});
    EXPECT_TRUE(cmds->WaitForSave());

    // A failing save is reported once; the blinking and the interval stay, the modified mark
    // comes back, and the next try waits a minute (each try holds the window while it takes the
    // project).
    log.clear();
    saveError = true;
    project->SetNeedSave(true);
    const QDateTime s3 = now;
    now = s3.addSecs(60);
    cmds->AutoSaveExecute(false);
    EXPECT_FALSE(cmds->WaitForSave());
    EXPECT_TRUE(project->NeedSave());
    for (int seconds : {61, 90, 119}) {
        now = s3.addSecs(seconds);
        cmds->AutoSaveExecute(false);
    }
    EXPECT_EQ(log, QStringList{"package"});
    now = s3.addSecs(120);
    cmds->AutoSaveExecute(false);
    EXPECT_FALSE(cmds->WaitForSave());
    EXPECT_EQ(log, (QStringList{"package", "package"}));
    EXPECT_EQ(dialogs.Messages, QStringList{QStringLiteral("Диск полон")});
    EXPECT_TRUE(cmds->Blinking());
    EXPECT_EQ(cmds->AutoSaveTimeStamp(), s3);
    saveError = false;
    now = s3.addSecs(180);
    cmds->AutoSaveExecute(false);
    EXPECT_TRUE(cmds->WaitForSave());
    EXPECT_EQ(log, (QStringList{"package", "package", "package"}));
    EXPECT_FALSE(cmds->Blinking());

    // Switching automatic saving off stops the timer and the blinking.
    SetAutoSave(false, 5, false, true);
    cmds->AutoSaveExecute(false);
    EXPECT_FALSE(cmds->AutoSaveTimer()->isActive());
}

// Each question of the commands keeps its box: the icon, the buttons and the default button, and
// the button pressed decides.
TEST_F(TProjectCommandsTest, EachQuestionKeepsItsIconButtonsAndDefault)
{
    struct TCase {
        const char *What;
        std::function<bool()> Ask; // true: the command went on
        TPromptIcon Icon;
        TPromptButtons Buttons;
        TPromptButton Default;
        TPromptButton Pressed;
        bool WentOn;
    };
    const std::vector<TCase> cases = {
        {"closing over running calculations",
         [this] {
             tasks.Running.insert(project->BaseModel());
             const bool on = cmds->CheckInProgress();
             tasks.Running.clear();
             return on;
         },
         TPromptIcon::Warning, pbYes | pbNo, pbNo, pbYes, true},
        {"saving before closing",
         [this] {
             project->SetNeedSave(true);
             return cmds->AskSaveBeforeClose();
         },
         TPromptIcon::Information, pbYes | pbNo | pbCancel, pbNone, pbCancel, false},
        {"deleting a scenario",
         [this] {
             AddScenario(QStringLiteral("Второй"));
             project->SetActiveModelIndex(1);
             const int before = project->Count();
             cmds->DeleteScenario();
             return project->Count() < before;
         },
         TPromptIcon::Question, pbYes | pbNo, pbNone, pbNo, false},
        {"calculating without a saved project",
         [this] {
             SetAutoSave(true, 5, true, false);
             return cmds->AutoSaveExecute(true);
         },
         TPromptIcon::Warning, pbOk | pbCancel, pbNone, pbOk, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        dialogs.Prompts.Clear();
        dialogs.Answers = {c.Pressed};
        EXPECT_EQ(c.Ask(), c.WentOn);
        const auto asked = dialogs.Prompts.OfKind(TRecordingPrompts::TPrompt::Question);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Icon, c.Icon);
        EXPECT_EQ(asked[0].Buttons, c.Buttons);
        EXPECT_EQ(asked[0].Default, c.Default);
    }
}
