// The zone-model procedures on a real project: the checks before a run and their order, the
// preparation of the zone model, the run in the foreground with its results kept only when
// accepted (never after a stop or a failed write), the stored results, the literature of a fire
// load and the plan-wide edits.
#include "base/u_HostServices.h"
#include "common/RecordingPrompts.h"
#include "fire/XqProcProject.h"

#include "base/ui/u_progress.h"
#include "fire/XqReport.h"
#include "fire/u_DataModule_FireParams.h"
#include "fire/ui/u_ShowResult.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_ModelCommands.h"
#include "project/u_OvindraXml.h"
#include "zone/u_Ovindra.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTimer>

#include <cmath>

namespace {

// The fixture puts a real progress window and a real results window behind two host callbacks, so
// a run started by XQ_Proc_Calculate passes through both without a user. P supplies the project
// and records message boxes and option pages, while the Shown fields record how the results window
// was opened. Tests then compare result files, room times and the save flag with their state
// before the run.
class TXqProcTest : public ::testing::Test {
protected:
    // Declared first, so it is built before the constructor body installs the two callbacks, and
    // it is destroyed after Progress. Boxes keeps a message as title, bar, text. Answers is used
    // up in order; with none queued, a question lets the action go on.
    TXqProcProject P;
    // One window serves the whole test, because tests raise its stop signal during a run and ask
    // afterwards whether it is still visible.
    Tf_progress Progress{nullptr, true};
    // What the results window was opened with.
    int Shown = 0;
    // This flag and the short file name describe the latest opening only, while Shown counts the
    // openings.
    bool ShownStopped = false;
    QString ShownShortFile;
    // Chooses how the results window closes; false plays a user who dismisses the results of a run
    // that did finish.
    bool Accept = true;

    TXqProcTest()
    {
        HostServices().ZoneProgressWindow = [this] { return &Progress; };
        // The real window: accepting writes the short result where it was told to.
        HostServices().ShowZoneResult = [this](TFireModel *AModel, TZoneMath *AZoneMath,
                                               const QString &AShortFile, uint16_t AVersion,
                                               TXqReportParams *AParams, bool AStopped) {
            // The opening is recorded before the form is built, so it counts even if building or
            // filling the form throws.
            ++Shown;
            ShownStopped = AStopped;
            ShownShortFile = AShortFile;
            TRecordingPrompts prompts; // the save question answers No
            // The prompt recorder above must exist before the form and outlive it, so that a
            // question asked while the form closes is answered by the recorder and does not wait
            // for a user.
            TF_ShowResult form(nullptr, AShortFile, AVersion, AParams, AStopped);
            form.InitForm(AZoneMath, AModel);
            // done() closes the dialog without an event loop. The outcome is read back from the
            // form and not from Accept, so a form that ends up not accepted is reported as such.
            form.done(Accept ? QDialog::Accepted : QDialog::Rejected);
            return form.result() == QDialog::Accepted;
        };
    }

    TGraphicXQ *Plan() { return P.Scenario()->Ovindra(); }
    QString ResultFile() { return P.Project->GetXqResultFileName(P.Scenario()); }
    QString ShortFile() { return P.Project->GetXqResultShortXmlFileName(P.Scenario()); }
    // Gives the project a saved file name by creating an empty file and storing its path; without
    // one, PrepareXqForCalc refuses to start. The ASSERT needs a void function, and a failure
    // there leaves only this helper, not the calling test.
    void MarkSaved()
    {
        const QString name = P.Dir.filePath(QStringLiteral("проект.fmt"));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        P.Project->StoreSavedFileName(name);
    }
    // Copies the times by value in the order of the plan's room list, so a list taken before a run
    // can be compared with one taken after it.
    QList<double> RoomTimes()
    {
        QList<double> times;
        for (TGraphicRoom *room : Plan()->Rooms)
            times << room->Tofp();
        return times;
    }
    // Lists plain files only, so a subfolder is not counted. A folder that does not exist gives an
    // empty list too, which is why "nothing was written" can be checked whether or not the run
    // created the folder.
    QStringList ResultFolderFiles()
    {
        return QDir(QFileInfo(ResultFile()).absolutePath()).entryList(QDir::Files);
    }
};

TEST_F(TXqProcTest, ModelsOtherThanScenariosAreOnlyChecked)
{
    // Both models that are not scenarios go through the same path: a warning, then the check. Two
    // boxes and no results window mean that no run was started.
    for (TFireModel *model : {P.Base(), P.Initial()}) {
        SCOPED_TRACE(model->Name().toStdString());
        P.Boxes.clear();
        XQ_Proc_Calculate(model, P.Project.get(), nullptr);
        // Fatal, because the lines below index into the list and a missing box would read past its
        // end.
        ASSERT_EQ(P.Boxes.size(), 2) << P.Boxes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(P.Boxes[0], QStringLiteral("Предупреждение|Расчет возможен только для сценариев!\r\nБудет "
                                             "выполнена только проверка модели пожара.\r\nПродолжить?"));
        EXPECT_EQ(P.Boxes[1], QStringLiteral("|В модели пожара ошибок не обнаружено."));
    }
    // Without a fire room the common check still passes: the fire-room check is a scenario's.
    P.Base()->Ovindra()->SetFireRoom(nullptr);
    P.Boxes.clear();
    XQ_Proc_Calculate(P.Base(), P.Project.get(), nullptr);
    EXPECT_EQ(P.Boxes.last(), QStringLiteral("|В модели пожара ошибок не обнаружено."));
    // Cancel ends before the check.
    P.Boxes.clear();
    // This time the warning is refused. One box in the list shows that the check behind the
    // warning did not run, as it would have added its own message.
    P.Answers = {QMessageBox::Cancel};
    XQ_Proc_Calculate(P.Base(), P.Project.get(), nullptr);
    EXPECT_EQ(P.Boxes.size(), 1);
    EXPECT_EQ(Shown, 0);
    EXPECT_TRUE(ResultFolderFiles().isEmpty());
}

// Two faults are set at once, and the single message tells which check comes first. Then the first
// fault is mended, so that the run gets as far as the plan check and stops there.
TEST_F(TXqProcTest, ScenarioChecksStopTheRunInOrder)
{
    // No combustion completeness: the options on page 1, the plan is never checked (it has no
    // fire room here, which the check would report).
    Plan()->XQOptions()->ModelParams.Nu = 0;
    Plan()->SetFireRoom(nullptr);
    XQ_Proc_Calculate(P.Scenario(), P.Project.get(), nullptr);
    EXPECT_EQ(P.Boxes, QStringList{QStringLiteral(
                           "|Не указан коэффициент полноты сгорания.\r\nУкажите коэффициент в настройках")});
    EXPECT_EQ(P.OptionPages, QList<int>{1});

    // A fire room out of the calculation stops at the plan check.
    Plan()->XQOptions()->ModelParams.Nu = 0.95;
    // The room is made the fire room and then taken out of the calculation: a fire room is set,
    // yet the check must still report that there is none to use.
    TGraphicRoom *fire = Plan()->Rooms.GetItem(0);
    Plan()->SetFireRoom(fire);
    fire->SetInCalc(false);
    P.Boxes.clear();
    XQ_Proc_Calculate(P.Scenario(), P.Project.get(), nullptr);
    ASSERT_EQ(P.Boxes.size(), 1);
    // Only the end is compared, since the title begins with a name that this test does not depend
    // on.
    EXPECT_TRUE(P.Boxes[0].endsWith(QStringLiteral(": Ошибка|Укажите помещение с очагом пожара!")))
        << P.Boxes[0].toStdString();
    EXPECT_EQ(Shown, 0);
    EXPECT_FALSE(Progress.isVisible());
}

TEST_F(TXqProcTest, CheckMessageShowsTheObjectInItsModelAndFloor)
{
    // The active model is moved away from the scenario first, so the index of 1 read at the end
    // can only come from the message callback switching to it.
    P.Project->StoreActiveModelIndex(0);
    TGraphicRoom *room = Plan()->Rooms.GetItem(1);
    // The callback's return value means "stop": true ends the check, false lets it continue. The
    // third argument separates a warning, which asks the user, from an error, which does not
    // depend on an answer.
    const TShowMessageProc show = XqCheckMessageProc(*P.Scenario(), *P.Project);
    P.Answers = {QMessageBox::No, QMessageBox::Yes};
    EXPECT_TRUE(show(QStringLiteral("Внимание"), room, true));  // No: stop
    EXPECT_FALSE(show(QStringLiteral("Внимание"), room, true)); // Yes: go on
    EXPECT_TRUE(show(QStringLiteral("Плохо"), nullptr, false)); // an error always stops
    EXPECT_EQ(P.Project->ActiveModelIndex(), 1);
    const QString name = P.Scenario()->Name();
    EXPECT_EQ(P.Boxes, (QStringList{name + QStringLiteral(": Предупреждение|Внимание"),
                                    name + QStringLiteral(": Предупреждение|Внимание"),
                                    name + QStringLiteral(": Ошибка|Плохо")}));
}

TEST_F(TXqProcTest, PreparationHalvesTheBurningRateForExtinguishingOnly)
{
    // A reference to the plan's own options, not a copy, so the values set here are what
    // PrepareZoneMath reads.
    TModelParams &options = Plan()->XQOptions()->ModelParams;
    options.Nu = 0.9;
    options.PSIud_orig = 0.02;
    options.T0 = 300;
    // The order matters: extinguishing comes second, after a pass without it. With Nu 0.9 and a
    // rate of 0.02 the product is 0.018 without extinguishing and 0.9 x 0.01 = 0.009 with it,
    // while the rate in the copied options stays 0.02 in both passes.
    for (const bool extinguishing : {false, true}) {
        SCOPED_TRACE(extinguishing);
        Plan()->FireRoom()->AutoPAvl = extinguishing;
        TZoneMath m;
        PrepareZoneMath(*Plan(), m);
        EXPECT_DOUBLE_EQ(m.ProtectParams.NuMulPsi, 0.9 * (extinguishing ? 0.01 : 0.02));
        EXPECT_DOUBLE_EQ(m.ModelParams.PSIud_orig, 0.02);
        // Density follows from the start temperature: 353.5138 / 300 is about 1.178. In the next
        // value the temperature cancels out, which leaves 353.5138 x 1040 whatever T0 is.
        EXPECT_DOUBLE_EQ(m.ProtectParams.Ro0, 353.5138 / 300);
        EXPECT_DOUBLE_EQ(m.ProtectParams.Ro0MulT0Mul1040, 353.5138 * 1040);
        EXPECT_EQ(m.ochag_room, 0);
        EXPECT_EQ(m.Room.size(), 3u);
        // the fire room's own area (6 x 5 m) by the default rule
        EXPECT_NEAR(m.ModelParams.FpMax, 30, 1e-9);
    }
    // Options are copied, not shared.
    TZoneMath m;
    // A fresh preparation is changed afterwards; if the model held a reference to the plan's
    // options, Nu would read 0.5 on the plan as well.
    PrepareZoneMath(*Plan(), m);
    m.ModelParams.Nu = 0.5;
    EXPECT_DOUBLE_EQ(options.Nu, 0.9);
}

TEST_F(TXqProcTest, PreparationWithoutRoomsInTheCalculationFails)
{
    // The rooms stay on the plan and are only left out of the calculation, so the failure depends
    // on the rooms taking part and not on the list being empty.
    for (TGraphicRoom *room : Plan()->Rooms)
        room->SetInCalc(false);
    TZoneMath m;
    try {
        PrepareZoneMath(*Plan(), m);
        // Reached only when nothing was thrown; without it a preparation that succeeds would pass
        // the test unnoticed.
        ADD_FAILURE() << "prepared";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нет помещений для расчета"));
    }
}

TEST_F(TXqProcTest, AcceptedRunIsKept)
{
    MarkSaved();
    // An accepted run writes room times and result information into the plan. The hash must not
    // change with them, or the plan would look edited since its own run and the stored results
    // would count as out of date.
    const QByteArray hashBefore = GetXqHash(Plan()).toUtf8();
    XQ_Proc_Calculate(P.Scenario(), P.Project.get(), nullptr);
    EXPECT_TRUE(P.Boxes.isEmpty()) << P.Boxes.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(Shown, 1);
    EXPECT_FALSE(ShownStopped);
    EXPECT_TRUE(QFileInfo(ResultFile()).isFile());
    EXPECT_TRUE(QFileInfo(ShortFile()).isFile());
    // nothing half-written stays behind
    EXPECT_EQ(ResultFolderFiles().size(), 2) << ResultFolderFiles().join(QLatin1Char(' ')).toStdString();
    // The times come from the accepted run; the other tests show that they stay as they were when
    // a run is dismissed, stopped or not written.
    for (double t : RoomTimes())
        EXPECT_GT(t, 0);
    EXPECT_FALSE(Plan()->XqResultInfo()->IsEmpty());
    EXPECT_TRUE(P.Project->NeedSave());
    EXPECT_FALSE(Progress.isVisible());
    EXPECT_EQ(GetXqHash(Plan()).toUtf8(), hashBefore);

    // The stored run opens again for viewing only.
    Shown = 0;
    EXPECT_TRUE(ShowXqResultFromFile(P.Scenario(), P.Project.get(), nullptr));
    EXPECT_EQ(Shown, 1);
    // An empty short file name means that the window has nowhere to write, so accepting it while
    // viewing stores nothing.
    EXPECT_TRUE(ShownShortFile.isEmpty());
}

TEST_F(TXqProcTest, RunNotAcceptedLeavesNothing)
{
    MarkSaved();
    Accept = false;
    // Taken before the run, because the times must come back unchanged and not merely be zero.
    const QList<double> times = RoomTimes();
    XQ_Proc_Calculate(P.Scenario(), P.Project.get(), nullptr);
    // The window did open, so the missing files below are due to its being dismissed and not to a
    // run that failed earlier.
    EXPECT_EQ(Shown, 1);
    EXPECT_TRUE(ResultFolderFiles().isEmpty()) << ResultFolderFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(RoomTimes(), times);
    EXPECT_TRUE(Plan()->XqResultInfo()->IsEmpty());
    EXPECT_FALSE(P.Project->NeedSave());
}

TEST_F(TXqProcTest, StoppedRunIsShownButNeverKept)
{
    MarkSaved();
    // long enough to be stopped midway
    Plan()->XQOptions()->ModelParams.Tmodel = 3600;
    // One hour in steps of a millisecond is 3,600,000 steps, far more than can be done before the
    // stop signal arrives.
    Plan()->XQOptions()->ModelParams.step = 0.001;
    const QList<double> times = RoomTimes();
    // Set up before the call, since the call does not return until the run ends. The timer fires
    // only if the run lets Qt process events, so the test also relies on the progress window
    // staying responsive.
    QTimer::singleShot(50, &Progress, [this] { emit Progress.StopRequested(); });
    XQ_Proc_Calculate(P.Scenario(), P.Project.get(), nullptr);
    ASSERT_EQ(Shown, 1);
    // Accept is still true here: the window is closed as accepted, and yet nothing may be stored,
    // because a stopped run is opened without a short file name.
    EXPECT_TRUE(ShownStopped);
    EXPECT_TRUE(ShownShortFile.isEmpty());
    EXPECT_TRUE(ResultFolderFiles().isEmpty()) << ResultFolderFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(RoomTimes(), times);
    EXPECT_TRUE(Plan()->XqResultInfo()->IsEmpty());
    EXPECT_FALSE(P.Project->NeedSave());
}

// A first run is stored, then a second one is made to fail while writing. Files, room times and
// save flag must all still describe the first run; a mix of the two would leave the plan and its
// files contradicting each other.
TEST_F(TXqProcTest, FailedWriteKeepsThePreviousResults)
{
    MarkSaved();
    XQ_Proc_Calculate(P.Scenario(), P.Project.get(), nullptr);
    ASSERT_TRUE(QFileInfo(ResultFile()).isFile());
    const auto contents = [](const QString &AName) {
        QFile f(AName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray result = contents(ResultFile()), shortResult = contents(ShortFile());
    const QList<double> times = RoomTimes();
    // The first run set this flag. It is cleared so that a set flag at the end could only come
    // from the failed run.
    P.Project->SetNeedSave(false);
    // A folder where the new result file would be written first.
    ASSERT_TRUE(QDir().mkpath(ResultFile() + QStringLiteral(".part")));
    // A different modelling time makes the second run's results differ from the first, so equal
    // contents below mean that the old files were kept and not rewritten with the same data.
    Plan()->XQOptions()->ModelParams.Tmodel = 10;
    XQ_Proc_Calculate(P.Scenario(), P.Project.get(), nullptr);
    ASSERT_EQ(P.Boxes.size(), 1);
    EXPECT_TRUE(P.Boxes[0].startsWith(QStringLiteral("Ошибка|Не удалось сохранить результаты расчета: ")))
        << P.Boxes[0].toStdString();
    EXPECT_EQ(contents(ResultFile()), result);
    EXPECT_EQ(contents(ShortFile()), shortResult);
    EXPECT_EQ(RoomTimes(), times);
    EXPECT_FALSE(P.Project->NeedSave());
}

TEST_F(TXqProcTest, NonNumberDuringTheRunIsReportedWithItsIteration)
{
    MarkSaved();
    TXqProcProject::FailRunMidway(*Plan());
    XQ_Proc_Calculate(P.Scenario(), P.Project.get(), nullptr);
    ASSERT_EQ(P.Boxes.size(), 1);
    const QString prefix = QStringLiteral("Ошибка|Ошибка при выполнении расчета \r\nна итерации №");
    EXPECT_TRUE(P.Boxes[0].startsWith(prefix)) << P.Boxes[0].toStdString();
    const QString rest = P.Boxes[0].mid(prefix.size());
    bool isNumber = false;
    // The first line after the prefix must be the bare iteration number and the rest the error
    // itself, as in "12", a line break, then the critical error. Text that is no number makes
    // toInt return 0 and clear the flag.
    const int iteration = rest.section(QStringLiteral("\r\n"), 0, 0).toInt(&isNumber);
    EXPECT_TRUE(isNumber && iteration > 0) << rest.toStdString();
    EXPECT_TRUE(rest.section(QStringLiteral("\r\n"), 1).startsWith(QStringLiteral("Критическая ошибка")))
        << rest.toStdString();
    EXPECT_EQ(Shown, 0);
    EXPECT_TRUE(ResultFolderFiles().isEmpty());
    EXPECT_FALSE(Progress.isVisible());
}

TEST_F(TXqProcTest, StoredResultsOfAScenarioNeverCalculated)
{
    // Having no stored results is an ordinary state here: both functions return false and neither
    // shows a message nor opens a window.
    EXPECT_FALSE(ShowXqResultFromFile(P.Scenario(), P.Project.get(), nullptr));
    TXqReportParams params;
    EXPECT_FALSE(ShowXqReportFromFile(P.Scenario(), P.Project.get(), &params, 0));
    EXPECT_TRUE(P.Boxes.isEmpty());
    EXPECT_EQ(Shown, 0);
}

// Each refusal returns null, and its message is added to the same list, so the order of the boxes
// is the order of the checks. The first call is made on an unsaved project, yet it complains about
// the model, which puts the scenario check before the saved check.
TEST_F(TXqProcTest, BackgroundPreparationChecksInOrder)
{
    // not a scenario
    EXPECT_EQ(PrepareXqForCalc(P.Base(), P.Project.get()), nullptr);
    // never saved
    EXPECT_EQ(PrepareXqForCalc(P.Scenario(), P.Project.get()), nullptr);
    MarkSaved();
    // Set only after the project has a file name, since otherwise the saved check would stop the
    // call before this fault is seen.
    Plan()->XQOptions()->ModelParams.Nu = 0;
    EXPECT_EQ(PrepareXqForCalc(P.Scenario(), P.Project.get()), nullptr);
    EXPECT_EQ(P.OptionPages, QList<int>{1});
    ASSERT_EQ(P.Boxes.size(), 3);
    EXPECT_EQ(P.Boxes[0],
              QStringLiteral("|Расчет возможен только для сценариев!\r\nПереключитесь на сценарий в "
                             "дереве и запустите расчет."));
    EXPECT_EQ(P.Boxes[1], QStringLiteral("|Перед расчетом необходимо сохранить проект"));
    Plan()->XQOptions()->ModelParams.Nu = 0.95;
    P.Boxes.clear();
    // The caller receives ownership of the prepared model and nothing has been run yet; a null
    // pointer is the sign of a refusal.
    const std::unique_ptr<TZoneMath> prepared = PrepareXqForCalc(P.Scenario(), P.Project.get());
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(prepared->Room.size(), 3u);
    EXPECT_TRUE(P.Boxes.isEmpty());
}

TEST(TXqProcLiterature, TypicalLoadGivesItsSource)
{
    const TDataModule_FireParams &tables = TDataModule_FireParams::Instance();
    // a name of each literature
    QString first, second;
    for (int id = 1; id <= 80; ++id) {
        const int literature = tables.QuessarLiteraturaIdById(id);
        // IDs start at 1 and table rows at 0, hence the shift: ID 80 is read from row 79.
        const QString name = tables.DSQuessar().Value(id - 1, QStringLiteral("Name")).toString();
        if (literature == 1 && first.isEmpty())
            first = name;
        if (literature == 2 && second.isEmpty())
            second = name;
    }
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    // The rows settle which input decides. IDs of -1 and 0 fall back to the name, a blank name
    // gives no text even with ID 5, and ID 1000 gives the unknown-source text although its name
    // alone would be found.
    const struct {
        int id;
        QString name;
        QString expected;
    } cases[] = {
        {-1, second, XqLiteraturaText(2)},
        {0, second.toUpper(), XqLiteraturaText(2)}, // the name ignoring case
        {-1, first, XqLiteraturaText(1)},
        {-1, QStringLiteral("Нет такой нагрузки"), QString()},
        {5, QStringLiteral("   "), QString()}, // a blank name
        {67, first, XqLiteraturaText(2)},      // the ID wins over the name
        {1000, first, QStringLiteral("Не известная литература")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(GorNagruzkaLiteraturaText(c.id, c.name), c.expected);
    }
    EXPECT_TRUE(XqLiteraturaText(1).startsWith(QStringLiteral("Орвель.")));
    EXPECT_TRUE(XqLiteraturaText(2).endsWith(QStringLiteral("ВНИИПО, 2014")));
}

// ---- plan-wide edits ----

TEST_F(TXqProcTest, OnlyFloorIsNeverDeleted)
{
    DeleteFloorInAllModels(-1, P.Project.get());
    EXPECT_EQ(P.Boxes, QStringList{QStringLiteral("|Вы не можете удалить единственный этаж!")});
    EXPECT_EQ(P.Base()->FloorCount(), 1);
}

TEST_F(TXqProcTest, DeletingTheActiveLastFloorActivatesTheNewLast)
{
    AddFloor(P.Base());
    AddFloor(P.Base());
    ASSERT_EQ(P.Base()->FloorCount(), 3);
    // An added floor becomes the active one, so after two additions to a single floor the active
    // index is 2, which is also the last.
    ASSERT_EQ(P.Base()->ActiveFloor(), 2);
    // Kept before the deletion, because the question must name the floor and the floor is gone
    // afterwards.
    const QString name = P.Base()->FloorName(2);
    // No keeps the floor.
    P.Answers = {QMessageBox::No};
    DeleteFloorInAllModels(-1, P.Project.get());
    EXPECT_EQ(P.Base()->FloorCount(), 3);
    EXPECT_EQ(P.Boxes, QStringList{QStringLiteral("Внимание!|Вы действительно хотите удалить этаж: ") + name +
                                   QStringLiteral("?")});
    // With no answer queued the same call goes through, so only the earlier No held the floor
    // back.
    DeleteFloorInAllModels(-1, P.Project.get());
    // Index -1 is a model too, so the loop starts there; the floor has to disappear from all
    // models together, or their floor indexes would no longer match.
    for (int i = -1; i < P.Project->Count(); ++i)
        EXPECT_EQ(P.Project->GetModel(i)->FloorCount(), 2) << i;
    EXPECT_EQ(P.Base()->ActiveFloor(), 1);
}

TEST_F(TXqProcTest, MoveCancelledAfterTheWarningMovesNothing)
{
    AddFloor(P.Base());
    // A network segment from floor 1 to floor 2 in the scenario cannot survive the move.
    THollant *net = P.Scenario()->Hollant();
    ASSERT_NE(net, nullptr);
    // The network keeps its own floor count, which must reach 2 before a node or segment may refer
    // to floor 2. Network floors are counted from 1, while the move below uses indexes from 0.
    while (net->etag_num < 2)
        net->AddEtag();
    TNode a, b;
    a._type = ntEnter;
    a.etag = 1;
    b._type = ntExit;
    b.etag = 2;
    net->Node.push_back(a);
    net->Node.push_back(b);
    TArea area;
    area.Top1 = 1;
    area.Top2 = 2;
    area.etag = 1;
    area._type = atStairUp;
    area.l = 4;
    area.Sh = 1;
    net->Area.push_back(area);
    // The floor is followed by its address, which tells a moved floor from one that stayed,
    // whatever its name.
    TFloor *first = P.Base()->FloorList()->GetItem(0);
    // The test needs a network that refuses the move. If it allows the move, no warning would
    // appear, so the test is skipped instead of failing for an unrelated reason.
    if (TModelCommands(*P.Scenario()).YV_MoveFloor(0, 1, true))
        GTEST_SKIP() << "the network lets the floor move";
    P.Answers = {QMessageBox::Cancel};
    EXPECT_FALSE(MoveFloorInAllModels(0, 1, P.Project.get()));
    ASSERT_EQ(P.Boxes.size(), 1);
    EXPECT_TRUE(P.Boxes[0].startsWith(QStringLiteral("Предупреждение|При перемещении этажа")));
    EXPECT_EQ(P.Base()->FloorList()->GetItem(0), first);
    EXPECT_EQ(net->GetAreaSize(), 1);

    // Without a network in the way the floor moves and stays active.
    net->Area.clear();
    // Adding a floor made the second one active, so the first is activated here; after the move,
    // index 1 shows that activity follows the floor and not the position.
    P.Base()->SetActiveFloor(0);
    P.Boxes.clear();
    EXPECT_TRUE(MoveFloorInAllModels(0, 1, P.Project.get()));
    EXPECT_TRUE(P.Boxes.isEmpty());
    EXPECT_EQ(P.Base()->FloorList()->GetItem(1), first);
    EXPECT_EQ(P.Base()->ActiveFloor(), 1);
}

TEST_F(TXqProcTest, AllFloorsExportAsNumberedPicturesInTheChosenFormat)
{
    AddFloor(P.Base());
    const QString chosen = P.Dir.filePath(QStringLiteral("a.png"));
    // Stands in for the file dialog and checks what the dialog was offered: a save with the bitmap
    // filter first and bmp as the default. The chosen name ends in png, so the export must follow
    // the name and not that default.
    P.Prompts.Files = [&chosen](const TRecordingPrompts::TPrompt &APrompt) {
        EXPECT_EQ(APrompt.Choice.Mode, TFileChoice::Save);
        EXPECT_TRUE(APrompt.Choice.Filter.startsWith(QStringLiteral("Точечный рисунок (*.bmp)")));
        EXPECT_EQ(APrompt.Choice.DefaultSuffix, QStringLiteral("bmp"));
        return QStringList{chosen};
    };
    SaveFloorImageAsBitmap(P.Base(), true);
    // The floor index goes between the base name and the extension, counted from 0: a.png becomes
    // a0.png and a1.png, and a.png itself is not created.
    for (const char *name : {"a0.png", "a1.png"}) {
        QImageReader reader(P.Dir.filePath(QLatin1String(name)));
        EXPECT_EQ(reader.format(), QByteArray("png")) << name;
        EXPECT_FALSE(reader.read().isNull()) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(chosen));

    // The active floor alone, under the chosen name; no extension gives a bitmap.
    const QString plain = P.Dir.filePath(QStringLiteral("plan"));
    P.Prompts.Files = [&plain](const TRecordingPrompts::TPrompt &) { return QStringList{plain}; };
    SaveFloorImageAsBitmap(P.Base(), false);
    EXPECT_EQ(QImageReader(plain + QStringLiteral(".bmp")).format(), QByteArray("bmp"));
    EXPECT_TRUE(P.Boxes.isEmpty());
}

TEST_F(TXqProcTest, CalcPointsAndRoomNamesAfterTheQuestion)
{
    TGraphicXQ *plan = P.Base()->Ovindra();
    P.Answers = {QMessageBox::No};
    DeleteAllCalcPoints(P.Base());
    EXPECT_EQ(plan->CalcPointCount(), 3);
    ASSERT_EQ(P.Boxes.size(), 1);
    // The question states how many points would go, 3 here. The text after that is a list, which
    // is left out of the comparison.
    EXPECT_TRUE(P.Boxes[0].startsWith(QStringLiteral(
        "Удаление всех расчетных точек|Вы уверены, что хотите удалить все расчетные точки из всех "
        "помещений всех этажей проекта (3)?\r\n\r\nРасчетные точки: ")));
    DeleteAllCalcPoints(P.Base());
    EXPECT_EQ(plan->CalcPointCount(), 0);
    P.Boxes.clear();
    // With no points left there is nothing to confirm, so a plain message replaces the question.
    DeleteAllCalcPoints(P.Base());
    EXPECT_EQ(P.Boxes, QStringList{QStringLiteral("|Отсутствуют расчетные точки!")});

    P.Boxes.clear();
    P.Answers = {QMessageBox::Cancel};
    RenumberRooms(P.Base());
    EXPECT_EQ(plan->Rooms.GetItem(0)->Name(), QStringLiteral("П1"));
    RenumberRooms(P.Base());
    EXPECT_EQ(P.Boxes.last(), QStringLiteral("|Присвоить помещениям в качестве имени порядковые номера?"));
    // The new name is the position in the room list plus one, so item 0 becomes "1". A single undo
    // must then bring the former names back.
    for (int i = 0; i < plan->Rooms.Count(); ++i)
        EXPECT_EQ(plan->Rooms.GetItem(i)->Name(), QString::number(i + 1));
    P.Project->DoUndo();
    EXPECT_EQ(plan->Rooms.GetItem(2)->Name(), QStringLiteral("П3"));
}

TEST_F(TXqProcTest, OptionsAcceptedRedrawTheModel)
{
    // The result of the options dialog both accepts and picks the view: 0 is a cancel, 1 keeps the
    // current view, 12 switches to the whole one. A negative page is replaced by the current
    // view's number before the dialog opens.
    const struct {
        int page;
        int result;
        bool accepted;
        TDrawType view;
    } cases[] = {
        {-1, 1, true, dtOvindra}, // the plan view as the page
        {1, 12, true, dtAll},     // project-wide change: the whole view
        {0, 0, false, dtOvindra}, // cancelled
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.result);
        // Reset for each case, as the case before may have switched the view and its effect would
        // be taken for this one's.
        P.Base()->SetDrawType(dtOvindra, false);
        QList<int> pages;
        HostServices().ModelOptions = [&](TFireModel *, int APage) {
            pages << APage;
            return c.result;
        };
        EXPECT_EQ(EditFireModelOptions(P.Base(), c.page), c.accepted);
        EXPECT_EQ(pages, QList<int>{c.page < 0 ? int(dtOvindra) : c.page});
        EXPECT_EQ(P.Base()->DrawType(), c.view);
    }
}

} // namespace
