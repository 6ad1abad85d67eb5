// A save written on a worker while the project goes on: the package holds the project as it was
// when the save was taken, an edit made meanwhile stays unsaved, and a stop at any moment keeps the
// old file, its history and the project's modified mark as they were.
#include "base/misc_Files.h"
#include "base/u_BackgroundRun.h"
#include "base/u_Floors.h"
#include "base/u_GlobalState.h"
#include "common/NoisePicture.h"
#include "common/ProjectReopen.h"
#include "common/TestHelpers.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModel_Scenario.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace package_save_in_background_test {

// Runs the writing of ASave on a worker as the program does; AOnProgress sees each progress
// notice on this thread, AWhileWriting runs on this thread once the worker has started.
void WriteOnWorker(TProjectSave &ASave, TBackgroundRun &ARun, const std::function<void()> &AWhileWriting = {},
                   const std::function<void()> &AOnProgress = {})
{
    if (AOnProgress)
        QObject::connect(&ARun, &TBackgroundRun::ProgressChanged, &ARun, AOnProgress);
    ARun.Start([&ASave](TRunControl &AControl) { ASave.Write(&AControl); });
    if (AWhileWriting)
        AWhileWriting();
    QEventLoop loop;
    QObject::connect(&ARun, &TBackgroundRun::Finished, &loop, &QEventLoop::quit);
    while (ARun.IsRunning())
        loop.exec();
}

class TBackgroundSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid() && Files.isValid());
        FHistory = GlobalState().HistCopy();
        GlobalState().SetHistCopy(THistCopyParams{true, 5});
        Project = std::make_unique<TFMScenario>(nullptr, Temp.path());
        Project->New();
        Name = Files.filePath(QStringLiteral("Склад.fmt"));
        Project->FloorList()->GetItem(0)->SetName(QStringLiteral("Старый"));
        Project->SaveToFile(Name);
    }
    void TearDown() override { GlobalState().SetHistCopy(FHistory); }

    QStringList HistoryCopies() const
    {
        QStringList copies;
        ListHistoryCopies(Name, copies);
        return copies;
    }
    QStringList Leftovers() const
    {
        return QDir(Files.path())
            .entryList({QStringLiteral("~*")}, QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir Temp;
    QTemporaryDir Files;
    std::unique_ptr<TFMScenario> Project;
    QString Name;
    THistCopyParams FHistory;
};

TEST_F(TBackgroundSaveTest, ThePackageHoldsTheProjectAsTakenAndAnEditMeanwhileStaysUnsaved)
{
    Project->FloorList()->GetItem(0)->SetName(QStringLiteral("Взятый"));
    Project->SetNeedSave(true);
    const std::unique_ptr<TProjectSave> save = Project->BeginSave(Name);
    EXPECT_FALSE(Project->NeedSave()) << "what the package holds counts as saved";
    // The user goes on: a floor renamed and the history switched off, before and while the
    // package is written.
    Project->FloorList()->GetItem(0)->SetName(QStringLiteral("Позже"));
    Project->SetNeedSave(true);
    TBackgroundRun run;
    WriteOnWorker(*save, run, [this] {
        Project->FloorList()->GetItem(0)->SetName(QStringLiteral("Ещё позже"));
        GlobalState().SetHistCopy(THistCopyParams{false, 5});
    });
    ASSERT_TRUE(run.Succeeded()) << run.ErrorText().toStdString();
    save->Finish(true);

    EXPECT_EQ(FloorNameAt(Name), QStringLiteral("Взятый"));
    EXPECT_TRUE(Project->NeedSave()) << "the edits after the save was taken are not in the file";
    EXPECT_EQ(Project->SavedFileName(), Name);
    const QStringList copies = HistoryCopies();
    ASSERT_EQ(copies.size(), 1) << "the history setting of the moment the save was taken";
    EXPECT_EQ(FloorNameAt(copies[0]), QStringLiteral("Старый"));
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(Project->TempDir() + QStringLiteral("DataToSave")));
}

// Stopped before the writing starts or in the middle of it: the old file is whole and unchanged,
// no history copy or temporary file is made, and the project is modified as before.
TEST_F(TBackgroundSaveTest, AStopAtAnyMomentKeepsTheOldFileAndTheModifiedMark)
{
    // Pictures that take a few hundred steps to pack.
    Project->BaseModel()->Ovindra()->AddFloor();
    Project->BackImages()->SetImage(0, NoisePicture(600, 1));
    Project->BackImages()->SetImage(1, NoisePicture(600, 2));
    const QByteArray old = ReadTestFile(Name);
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "stopped before the writing" : "stopped while writing");
        Project->FloorList()->GetItem(0)->SetName(QStringLiteral("Новый"));
        Project->SetNeedSave(true);
        const std::unique_ptr<TProjectSave> save = Project->BeginSave(Name);
        TBackgroundRun run;
        int seen = 0;
        if (atOnce)
            run.Stop();
        WriteOnWorker(*save, run, {}, [&] {
            // The first share written that is more than nothing: a stop in the middle.
            if (!run.StopRequested() && run.Progress().Iteration > 0) {
                seen = run.Progress().Iteration;
                run.Stop();
            }
        });
        EXPECT_TRUE(run.WasStopped()) << run.ErrorText().toStdString();
        if (!atOnce) {
            EXPECT_GT(seen, 0);
            EXPECT_LT(seen, 1000);
        }
        save->Finish(false);
        EXPECT_EQ(ReadTestFile(Name), old);
        EXPECT_TRUE(HistoryCopies().isEmpty());
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(Project->NeedSave());
        EXPECT_EQ(Project->SavedFileName(), Name);
    }
}

} // namespace package_save_in_background_test
