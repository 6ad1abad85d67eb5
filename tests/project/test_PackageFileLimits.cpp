// The project file at every moment of a save, and what opening one may cost: a save stopped at any
// of its steps leaves the project openable at its path (the old or the new one), and the next save
// removes what the stopped one left; a pipe or a device is refused as no regular file, a package
// unpacks within an absolute budget, and a floor picture that cannot be shown is named once.
#include "base/FileUtils.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_GlobalState.h"
#include "common/ProjectReopen.h"
#include "common/RecordingPrompts.h"
#include "common/TestHelpers.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModelFile.h"
#include "project/u_FireModel_Scenario.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace package_file_limits_test {

// A system call that changes what a folder holds (x86-64): a file made, renamed, linked or
// removed, a folder made or removed.
bool ChangesAFolder(const user_regs_struct &ARegs)
{
    switch (ARegs.orig_rax) {
    case SYS_open:
        return (ARegs.rsi & O_CREAT) != 0;
    case SYS_openat:
        return (ARegs.rdx & O_CREAT) != 0;
    case SYS_creat:
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_link:
    case SYS_linkat:
    case SYS_symlink:
    case SYS_symlinkat:
    case SYS_unlink:
    case SYS_unlinkat:
    case SYS_mkdir:
    case SYS_mkdirat:
    case SYS_rmdir:
        return true;
    default:
        return false;
    }
}

enum class TRun { Finished, Killed, Failed, NoTracing };

// Runs AWork in a child process that is killed, as by a power cut, just before its AStep-th change
// of a folder (counted from 0); Finished when it got through first.
TRun RunKilledAt(int AStep, const std::function<void()> &AWork)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(3);
        raise(SIGSTOP);
        try {
            AWork();
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return TRun::NoTracing;
    if (!WIFSTOPPED(status))
        return WIFEXITED(status) && WEXITSTATUS(status) == 3 ? TRun::NoTracing : TRun::Failed;
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int seen = 0;
    bool entering = true;
    int signal = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void *>(intptr_t(signal))) != 0)
            return TRun::Failed;
        signal = 0;
        if (waitpid(child, &status, 0) != child)
            return TRun::Failed;
        if (WIFEXITED(status))
            return WEXITSTATUS(status) == 0 ? TRun::Finished : TRun::Failed;
        if (WIFSIGNALED(status))
            return TRun::Failed;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status); // the child's own signal goes on to it
            continue;
        }
        if (entering) {
            user_regs_struct regs{};
            ptrace(PTRACE_GETREGS, child, nullptr, &regs);
            if (ChangesAFolder(regs) && seen++ == AStep) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                return TRun::Killed;
            }
        }
        entering = !entering;
    }
}

QImage Filled(int AWidth, int AHeight, QRgb AColor)
{
    QImage image(AWidth, AHeight, QImage::Format_ARGB32);
    image.fill(AColor);
    return image;
}

class TPackageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid() && Files.isValid());
        FHistory = GlobalState().HistCopy();
        Project = std::make_unique<TFMScenario>(nullptr, Temp.path());
        Project->New();
    }
    void TearDown() override { GlobalState().SetHistCopy(FHistory); }

    // The message of opening AFileName as the open command does, with the project left as it was.
    QString OpenError(const QString &AFileName)
    {
        const QString before = Project->FloorList()->GetItem(0)->Name();
        try {
            Project->LoadFromFile(AFileName);
        } catch (const EQvError &e) {
            EXPECT_EQ(Project->FloorList()->GetItem(0)->Name(), before);
            return e.message();
        }
        return QString();
    }

    QStringList Leftovers() const
    {
        return QDir(Files.path())
            .entryList({QStringLiteral("~*")}, QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir Temp;
    QTemporaryDir Files;
    std::unique_ptr<TFMScenario> Project;
    THistCopyParams FHistory;
};

// A save stopped before each of its changes on disk, as a killed program stops: the project is at
// its path every time and opens, as it was saved before or as it is saved now, with a picture
// and a history copy on; every history copy opens, and the next whole save leaves nothing of the
// stopped ones beside it. (No copy is pruned here: a move to the trash stopped half-way leaves a
// note there, and the next one tries one more name, so the steps would never end.)
TEST_F(TPackageFileTest, ASaveStoppedAtAnyStepLeavesTheProjectOpenableAtItsPath)
{
    GlobalState().SetHistCopy(THistCopyParams{true, 100});
    Project->BackImages()->SetImage(0, Filled(30, 20, qRgb(200, 10, 10)));
    Project->FloorList()->GetItem(0)->SetName(QStringLiteral("Старый"));
    const QString path = Files.filePath(QStringLiteral("project.fmt"));
    Project->SaveToFile(path);
    Project->FloorList()->GetItem(0)->SetName(QStringLiteral("Новый"));

    int killed = 0;
    bool replaced = false;
    TRun run = TRun::Killed;

    for (int step = 0; run == TRun::Killed && step < 500; ++step) {
        // Each run is a copy that read the file as the killed one before it left it: another
        // program's change it never saw would not be replaced.
        Project->StoreSavedFileStamp(FileStampOf(TFMScenario::SaveFileOf(path)));
        run = RunKilledAt(step, [&] { Project->SaveToFile(path); });
        if (run == TRun::NoTracing)
            GTEST_SKIP() << "this system lets no process trace its child";
        ASSERT_NE(run, TRun::Failed) << step;
        SCOPED_TRACE(step);
        ASSERT_TRUE(QFileInfo(path).isFile());
        // The old project until the new one takes its place, then the new one.
        const QString floor = FloorNameAt(path);
        EXPECT_TRUE(floor == (replaced ? QStringLiteral("Новый") : QStringLiteral("Старый")) ||
                    (!replaced && floor == QStringLiteral("Новый")))
            << floor.toStdString();
        replaced = floor == QStringLiteral("Новый");
        killed += run == TRun::Killed ? 1 : 0;
    }
    ASSERT_EQ(run, TRun::Finished);
    EXPECT_GT(killed, 10) << "a save makes more changes than that";
    EXPECT_EQ(FloorNameAt(path), QStringLiteral("Новый"));
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(QLatin1Char(' ')).toStdString();
    // Left behind on purpose, as the writer of a killed save leaves them: the next save removes
    // its own kinds of name and nothing else.
    for (const char *name : {"~project.fmt.tmp", "~project.fmt.tmp1", "~project.fmt.tmp.Ab3dE9"})
        WriteTestFile(Files.filePath(QString::fromLatin1(name)), "stale");
    WriteTestFile(Files.filePath(QStringLiteral("~other.fmt.tmp")), "another project's");
    Project->StoreSavedFileStamp(FileStampOf(TFMScenario::SaveFileOf(path)));
    Project->SaveToFile(path);
    EXPECT_EQ(Leftovers(), QStringList{QStringLiteral("~other.fmt.tmp")});
    const QDir history(Files.filePath(QStringLiteral("History")));
    const QStringList copies = history.entryList(QDir::Files);
    EXPECT_GE(copies.size(), 2);
    for (const QString &copy : copies) {
        const QString floor = FloorNameAt(history.filePath(copy));
        EXPECT_TRUE(floor == QStringLiteral("Старый") || floor == QStringLiteral("Новый"))
            << copy.toStdString();
    }
}

// Only a regular file is opened: a pipe with no writer, or a link to a device, is refused at once
// with its reason; a name that leads nowhere is a file not found.
TEST_F(TPackageFileTest, APipeOrADeviceIsNoProjectFile)
{
    const QString pipe = Files.filePath(QStringLiteral("pipe.fmt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = Files.filePath(QStringLiteral("zero.fmt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString oldPair = Files.filePath(QStringLiteral("pipe.xqt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(oldPair).constData(), 0600), 0);
    const QString missing = Files.filePath(QStringLiteral("missing.fmt"));
    const struct {
        QString Name;
        QString Error;
    } cases[] = {
        {pipe,
         QStringLiteral("Ошибка при открытии файла: %1\nЭто именованный канал (FIFO), а не файл.").arg(pipe)},
        {device, QStringLiteral("Ошибка при открытии файла: %1\nЭто устройство, а не файл.").arg(device)},
        {oldPair, QStringLiteral("Ошибка при открытии файла: %1\nЭто именованный канал (FIFO), а не файл.")
                      .arg(oldPair)},
        {missing, QStringLiteral("Файл не найден: %1").arg(missing)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OpenError(c.Name), c.Error);
}

// The package's budget is absolute: a floor picture of mostly one colour packs to a hundredth of
// its size and more, and still opens, where a budget of a multiple of the package's size refused
// the whole project.
TEST_F(TPackageFileTest, AWellPackedLargePictureOpens)
{
    Project->BackImages()->SetImage(0, Filled(4200, 4200, qRgb(255, 255, 255)));
    const QString path = Files.filePath(QStringLiteral("blank.fmt"));
    Project->SaveToFile(path);
    ASSERT_LT(QFileInfo(path).size() * 100, qint64(4200) * 4200 * 4);
    QTemporaryDir temp;
    TFMScenario reopened(nullptr, temp.path());
    reopened.LoadFromFile(path);
    const auto image = reopened.BackImages()->GetImage(0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(4200, 4200));
}

// A floor picture in the package that cannot be shown is told in one message, naming the project
// file, the floor, the picture and the reason; the project opens, the floor goes without it and the file
// stays in the project, so that nothing of the package is lost at the next save.
TEST_F(TPackageFileTest, AFloorPictureOverTheLimitIsNamedOnceAndKept)
{
    Project->BaseModel()->Ovindra()->AddFloor();
    Project->FloorList()->GetItem(1)->SetName(QStringLiteral("Кровля"));
    Project->BackImages()->SetImage(0, Filled(30, 20, qRgb(1, 2, 3)));
    Project->BackImages()->SetImage(1, Filled(30, 20, qRgb(4, 5, 6)));
    // The second floor's picture claims 8000 x 8000 points in a file of a picture's size (one over
    // a picture file's size is left in the package: TPackageTest).
    const QString picture = Project->BackImages()->GetImageFileName(1);
    qint64 pictureBytes = 0;
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray head = file.read(54);
        qToLittleEndian(qint32(8000), head.data() + 18);
        qToLittleEndian(qint32(-8000), head.data() + 22);
        ASSERT_TRUE(file.seek(0));
        file.write(head);
        pictureBytes = file.size();
    }
    const QString path = Files.filePath(QStringLiteral("roof.fmt"));
    Project->SaveToFile(path);

    TRecordingPrompts prompts;
    QTemporaryDir temp;
    TFMScenario reopened(nullptr, temp.path());
    reopened.LoadFromFile(path);
    // Told by the window's open, over the window (TProjectCommands::OpenProject).
    EXPECT_EQ(prompts.Joined(), QString());
    const QString name = QFileInfo(picture).fileName();
    EXPECT_EQ(
        RefusedFloorPicturesText(path, reopened.FloorList(), reopened.BackImages()),
        QStringLiteral("Файл %1 открыт без подложек некоторых этажей.\nПодложка этажа «Кровля» (%2) не "
                       "показана: изображение 8000 × 8000 точек слишком велико (допустимо не более 32768 "
                       "точек по стороне и 33 млн точек всего).")
            .arg(QDir::toNativeSeparators(path), name));
    EXPECT_EQ(reopened.BackImages()->GetImage(0)->pixel(1, 1), qRgb(1, 2, 3));
    EXPECT_TRUE(reopened.BackImages()->GetImage(1)->isNull());
    EXPECT_EQ(QFileInfo(reopened.BackImages()->GetImageFileName(1)).size(), pictureBytes);
}

// The network of an old pair is measured before the plan is read: a network file too large is
// refused at once, naming it, whatever the plan file holds (here it would not read either).
TEST_F(TPackageFileTest, AnOldPairWithANetworkTooLargeIsRefusedBeforeThePlanIsRead)
{
    const QString plan = Files.filePath(QStringLiteral("old.xqt"));
    WriteTestFile(plan, "QV0 and then no plan");
    const QString net = Files.filePath(QStringLiteral("old.yvt"));
    {
        QFile file(net);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("v8\r\n");
        ASSERT_TRUE(file.resize(THollant::MaxFileBytes + 1));
    }
    EXPECT_EQ(
        OpenError(plan),
        QStringLiteral("Ошибка чтения файла сети: %1\r\nФайл \"%1\" не прочитан: файл размером 65 МБ больше "
                       "допустимых 64 МБ.")
            .arg(net));
}

} // namespace package_file_limits_test
