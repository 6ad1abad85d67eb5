// Where a save writes and what it says when it cannot: through symbolic links the file an open of
// the same name reads is replaced and keeps its history; what is no file to save into is refused; a
// name of the longest length is saved with its history copy; two copies saving at once each write
// their own archive, and a save removes only the temporary files nobody is writing; a full disk, a
// read-only folder, a file-size limit, a name too long or a copy cut short keep the old file and are
// said in Russian, naming the project file and the reason.
#include "base/FileUtils.h"
#include "base/misc_Files.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_GlobalState.h"
#include "common/LimitedChild.h"
#include "common/NoisePicture.h"
#include "common/ProjectReopen.h"
#include "common/TestHelpers.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_AttachList.h"
#include "project/u_FireModel_Scenario.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace package_save_targets_test {

QStringList Leftovers(const QString &AFolder)
{
    return QDir(AFolder).entryList({QStringLiteral("~*")}, QDir::Files | QDir::Hidden | QDir::System);
}

using LimitedChild::MountReadOnly;
using LimitedChild::RunUnder;
using LimitedChild::TLimit;

class TSaveTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid() && Files.isValid());
        FHistory = GlobalState().HistCopy();
        GlobalState().SetHistCopy(THistCopyParams{true, 5});
        Project = std::make_unique<TFMScenario>(nullptr, Temp.path());
        Project->New();
    }
    void TearDown() override { GlobalState().SetHistCopy(FHistory); }

    void SaveAs(const QString &AFileName, const QString &AFloorName)
    {
        Project->FloorList()->GetItem(0)->SetName(AFloorName);
        Project->SaveToFile(AFileName);
    }

    // The message of saving to AFileName; empty when it was saved.
    QString SaveError(const QString &AFileName)
    {
        try {
            Project->SaveToFile(AFileName);
        } catch (const EQvError &e) {
            return e.message();
        }
        return QString();
    }

    QTemporaryDir Temp;
    QTemporaryDir Files;
    std::unique_ptr<TFMScenario> Project;
    THistCopyParams FHistory;
};

// Opened through a link to a link, the project is saved into the file at the end of the chain:
// both links stay links, the file gets the new project, and its history copy, beside it, is the
// old project (not a link that leads nowhere from the history folder). A link to a file not yet
// there makes the file.
TEST_F(TSaveTargetTest, ThroughSymbolicLinksTheLinkedFileIsSavedWithItsHistory)
{
    const QString real = Files.filePath(QStringLiteral("real/Проект.fmt"));
    const QString link = Files.filePath(QStringLiteral("links/Проект.fmt"));
    const QString chain = Files.filePath(QStringLiteral("links/Цепочка.fmt"));
    QDir().mkpath(Files.filePath(QStringLiteral("links")));
    SaveAs(real, QStringLiteral("Старый"));
    ASSERT_TRUE(QFile::link(QStringLiteral("../real/Проект.fmt"), link));
    ASSERT_TRUE(QFile::link(QStringLiteral("Проект.fmt"), chain));

    Project->LoadFromFile(chain);
    SaveAs(Project->SavedFileName(), QStringLiteral("Новый"));
    EXPECT_EQ(Project->SavedFileName(), chain);
    EXPECT_EQ(QFile::symLinkTarget(chain), link);
    EXPECT_EQ(QFile::symLinkTarget(link), real);
    EXPECT_EQ(FloorNameAt(chain), QStringLiteral("Новый"));
    EXPECT_EQ(FloorNameAt(real), QStringLiteral("Новый"));
    QStringList copies;
    ListHistoryCopies(real, copies);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_FALSE(QFileInfo(copies[0]).isSymLink());
    EXPECT_EQ(FloorNameAt(copies[0]), QStringLiteral("Старый"));
    EXPECT_FALSE(QFileInfo::exists(Files.filePath(QStringLiteral("links/History"))));
    EXPECT_TRUE(Leftovers(Files.filePath(QStringLiteral("links"))).isEmpty());
    EXPECT_TRUE(Leftovers(Files.filePath(QStringLiteral("real"))).isEmpty());

    const QString ahead = Files.filePath(QStringLiteral("links/Новый.fmt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("../real/Новый.fmt"), ahead));
    SaveAs(ahead, QStringLiteral("Впервые"));
    EXPECT_TRUE(QFileInfo(ahead).isSymLink());
    EXPECT_EQ(FloorNameAt(Files.filePath(QStringLiteral("real/Новый.fmt"))), QStringLiteral("Впервые"));
}

// 125 letters of two bytes each and ".fmt" make a name of 254 bytes, one short of the longest a
// name may be: the project is saved under it again and again, with its history copy.
TEST_F(TSaveTargetTest, ANameOfTheLongestLengthIsSavedWithItsHistory)
{
    const QString name = Files.filePath(QString(125, QChar(0x0416)) + QStringLiteral(".fmt"));
    ASSERT_EQ(QFile::encodeName(QFileInfo(name).fileName()).size(), 254);
    SaveAs(name, QStringLiteral("Первый"));
    Project->LoadFromFile(name);
    SaveAs(name, QStringLiteral("Второй"));
    EXPECT_EQ(FloorNameAt(name), QStringLiteral("Второй"));
    QStringList copies;
    ListHistoryCopies(name, copies);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_LE(QFile::encodeName(QFileInfo(copies[0]).fileName()).size(), MaxFileNameBytes);
    EXPECT_EQ(FloorNameAt(copies[0]), QStringLiteral("Первый"));
    EXPECT_TRUE(Leftovers(Files.path()).isEmpty())
        << Leftovers(Files.path()).join(QLatin1Char(' ')).toStdString();
}

// A save removes the temporary files a killed save of the same project left (the name, a number
// after it, the archive writer's six characters after a dot, the lock nobody holds any more) and
// nothing that merely starts like them: the user's own files stay, and so does every file of a
// name whose lock a running save holds.
TEST_F(TSaveTargetTest, ASaveRemovesOnlyTheTemporaryFilesOfItsOwnKind)
{
    const QString name = Files.filePath(QStringLiteral("x.fmt"));
    SaveAs(name, QStringLiteral("Первый"));
    const QStringList stale = {QStringLiteral("~x.fmt.tmp"), QStringLiteral("~x.fmt.tmp7"),
                               QStringLiteral("~x.fmt.tmp.Ab3dE9"), QStringLiteral("~x.fmt.tmp3"),
                               QStringLiteral("~x.fmt.tmp3.lock")};
    const QStringList users = {QStringLiteral("~x.fmt.tmp.bak"), QStringLiteral("~x.fmt.tmpx"),
                               QStringLiteral("~x.fmt.tmp7a"),   QStringLiteral("~x.fmt.tmp.Ab3dE9x"),
                               QStringLiteral("~x.fmt.tm"),      QStringLiteral("~y.fmt.tmp")};
    const QStringList running = {QStringLiteral("~x.fmt.tmp5"), QStringLiteral("~x.fmt.tmp5.Zz9Yy8"),
                                 QStringLiteral("~x.fmt.tmp5.lock")};
    for (const QString &file : stale + users + running)
        WriteTestFile(Files.filePath(file), "the user's");
    // Another copy of the program saving x.fmt under the number 5 right now.
    const int held = ::open(QFile::encodeName(Files.filePath(running.last())).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    SaveAs(name, QStringLiteral("Второй"));
    ::close(held);
    QStringList expected = users + running;
    expected.sort();
    QStringList left = Leftovers(Files.path());
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(FloorNameAt(name), QStringLiteral("Второй"));
    EXPECT_EQ(ReadTestFile(Files.filePath(running.first())), QByteArray("the user's"));
}

// Two copies of the program save one project at once, the second one between the first one's
// archive and its rename: each writes an archive of its own and removes nothing of the other's. The
// second copy's save finds the file as it read it and is written whole, the old project going to
// the history; the first one's, checked right before its rename, finds the file changed and
// replaces nothing: the file holds the second copy's project, and no history copy is made of it.
TEST_F(TSaveTargetTest, TwoCopiesSavingOneProjectAtOnceNeitherReplacesTheOthersUnasked)
{
    const QString name = Files.filePath(QStringLiteral("Общий.fmt"));
    SaveAs(name, QStringLiteral("Старый"));
    QTemporaryDir otherTemp;
    TFMScenario other(nullptr, otherTemp.path());
    other.LoadFromFile(name);
    other.FloorList()->GetItem(0)->SetName(QStringLiteral("Второй"));
    QString otherAnswer = QStringLiteral("не сохранял");
    Project->OnPackageWritten = [&](const QString &APackage) {
        const QByteArray package = ReadTestFile(APackage);
        try {
            other.SaveToFile(name);
            otherAnswer = QStringLiteral("сохранён");
        } catch (const EQvError &e) {
            otherAnswer = e.message();
        }
        EXPECT_EQ(ReadTestFile(APackage), package) << "the other copy touched this save's archive";
    };
    Project->FloorList()->GetItem(0)->SetName(QStringLiteral("Первый"));
    Project->SetNeedSave(true);
    EXPECT_EQ(SaveError(name), QStringLiteral("Файл \"%1\" изменён другой программой после открытия.")
                                   .arg(QDir::toNativeSeparators(name)));
    EXPECT_EQ(otherAnswer, QStringLiteral("сохранён"));
    EXPECT_EQ(FloorNameAt(name), QStringLiteral("Второй"));
    EXPECT_TRUE(Project->NeedSave()) << "what was not saved is still to be saved";
    QStringList copies;
    ListHistoryCopies(name, copies);
    QStringList history;
    for (const QString &copy : copies)
        history << FloorNameAt(copy);
    EXPECT_EQ(history, QStringList{QStringLiteral("Старый")});
    EXPECT_TRUE(Leftovers(Files.path()).isEmpty())
        << Leftovers(Files.path()).join(QLatin1Char(' ')).toStdString();

    // Told to replace the file as it is now, the first copy saves; the second copy's project goes
    // to the history.
    Project->StoreSavedFileStamp(FileStampOf(TFMScenario::SaveFileOf(name)));
    Project->OnPackageWritten = nullptr;
    EXPECT_EQ(SaveError(name), QString());
    EXPECT_EQ(FloorNameAt(name), QStringLiteral("Первый"));
    copies.clear();
    ListHistoryCopies(name, copies);
    history.clear();
    for (const QString &copy : copies)
        history << FloorNameAt(copy);
    history.sort();
    EXPECT_EQ(history, (QStringList{QStringLiteral("Второй"), QStringLiteral("Старый")}));
}

// A documents folder linked to another disk ("../../mnt/data/Docs") holds a link to a shared
// project ("../Shared/proj.fmt"): the save writes the shared file, which an open of the same name
// reads, the links stay, and the file at the links' textual place (home/user/Shared) is left byte
// for byte, without a history copy beside it.
TEST_F(TSaveTargetTest, ThroughAFolderLinkAndARelativeLinkTheFileTheSystemOpensIsSaved)
{
    const QString root = Files.path() + QLatin1Char('/');
    for (const char *folder : {"home/user", "mnt/data/Docs", "mnt/data/Shared"})
        ASSERT_TRUE(QDir().mkpath(root + QString::fromLatin1(folder)));
    const QString shared = root + QStringLiteral("mnt/data/Shared/proj.fmt");
    SaveAs(shared, QStringLiteral("Старый"));
    ASSERT_TRUE(QFile::link(QStringLiteral("../../mnt/data/Docs"), root + QStringLiteral("home/user/Docs")));
    ASSERT_TRUE(
        QFile::link(QStringLiteral("../Shared/proj.fmt"), root + QStringLiteral("mnt/data/Docs/proj.fmt")));
    const QString unrelated = root + QStringLiteral("home/user/Shared/proj.fmt");
    WriteTestFile(unrelated, "a file of the user's own");
    const QString opened = root + QStringLiteral("home/user/Docs/proj.fmt");

    Project->LoadFromFile(opened);
    ASSERT_EQ(Project->FloorList()->GetItem(0)->Name(), QStringLiteral("Старый"));
    SaveAs(Project->SavedFileName(), QStringLiteral("Новый"));
    EXPECT_EQ(FloorNameAt(opened), QStringLiteral("Новый"));
    EXPECT_EQ(FloorNameAt(shared), QStringLiteral("Новый"));
    EXPECT_EQ(ReadTestFile(unrelated), QByteArray("a file of the user's own"));
    EXPECT_EQ(
        QDir(root + QStringLiteral("home/user/Shared")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("proj.fmt")});
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("home/user/Docs")).isSymLink());
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("mnt/data/Docs/proj.fmt")).isSymLink());
    QStringList copies;
    ListHistoryCopies(shared, copies);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(FloorNameAt(copies[0]), QStringLiteral("Старый"));

    // With nothing at the textual place, nothing appears there either.
    ASSERT_TRUE(QFile::remove(unrelated) && QDir().rmdir(root + QStringLiteral("home/user/Shared")));
    SaveAs(opened, QStringLiteral("Третий"));
    EXPECT_EQ(FloorNameAt(shared), QStringLiteral("Третий"));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("home/user/Shared")));
}

// What no save may write into is refused before anything is written, naming the project file and
// why: a link into a folder that is not there (no folder is made for it), a chain of links longer
// than the system follows, a pipe named as the project, a link to a pipe and a link to a device.
// The things stay as they were and no temporary file is left. A chain the system does follow is
// saved at its end.
TEST_F(TSaveTargetTest, WhatIsNoFileToSaveIntoIsRefusedAndLeftAsItWas)
{
    const QString folder = Files.path() + QLatin1Char('/');
    const QString fifo = folder + QStringLiteral("pipe.fmt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("pipe.fmt"), folder + QStringLiteral("to-pipe.fmt")));
    // A device of the test's own: a fault that replaced it would harm nothing of the system.
    const QString device = TestDeviceNode(folder + QStringLiteral("dev/null"));
    ASSERT_TRUE(QFile::link(device.isEmpty() ? QStringLiteral("pipe.fmt") : device,
                            folder + QStringLiteral("to-null.fmt")));
    const QString lost = folder + QStringLiteral("links/lost.fmt");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("links")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../gone/deeper/lost.fmt"), lost));
    // c<N>-0.fmt -> c<N>-1.fmt -> ... -> c<N>-end.fmt: N links.
    const auto chain = [&](int ALinks) {
        const QString prefix = QStringLiteral("c%1-").arg(ALinks);
        for (int i = 0; i < ALinks; ++i)
            EXPECT_TRUE(QFile::link(prefix +
                                        (i + 1 < ALinks ? QString::number(i + 1) : QStringLiteral("end")) +
                                        QStringLiteral(".fmt"),
                                    folder + prefix + QString::number(i) + QStringLiteral(".fmt")));
        return folder + prefix + QStringLiteral("0.fmt");
    };
    const QString longChain = chain(MaxFollowedLinks + 1);
    const QString followed = chain(MaxFollowedLinks);
    const QString failed = QStringLiteral("Не удалось сохранить проект в файл \"%1\": %2");
    struct TCase {
        QString Name;
        QString Reason;
    };
    const TCase cases[] = {
        {fifo, QStringLiteral("это именованный канал (FIFO), а не файл")},
        {folder + QStringLiteral("to-pipe.fmt"), QStringLiteral("это именованный канал (FIFO), а не файл")},
        {folder + QStringLiteral("to-null.fmt"),
         device.isEmpty() ? QStringLiteral("это именованный канал (FIFO), а не файл")
                          : QStringLiteral("это устройство, а не файл")},
        {lost, QStringLiteral("символическая ссылка %1 указывает на ../gone/deeper/lost.fmt, а папки %2 нет")
                   .arg(lost, folder + QStringLiteral("gone"))},
        {longChain,
         QStringLiteral("цепочка символических ссылок длиннее 40: дальше система по ссылкам не идёт")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_EQ(SaveError(c.Name), failed.arg(c.Name, c.Reason));
    }
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    if (!device.isEmpty()) {
        ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        EXPECT_TRUE(Leftovers(QFileInfo(device).absolutePath()).isEmpty());
    }
    for (const QString &link :
         {folder + QStringLiteral("to-pipe.fmt"), folder + QStringLiteral("to-null.fmt"), lost})
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("gone")));
    EXPECT_TRUE(Leftovers(Files.path()).isEmpty())
        << Leftovers(Files.path()).join(QLatin1Char(' ')).toStdString();

    SaveAs(followed, QStringLiteral("В конце цепочки"));
    EXPECT_EQ(FloorNameAt(folder + QStringLiteral("c40-end.fmt")), QStringLiteral("В конце цепочки"));
    EXPECT_TRUE(QFileInfo(followed).isSymLink());
}

// An attachment whose stored file is gone is left out of the package, and the ones after it
// travel with it as always.
TEST_F(TSaveTargetTest, AnAttachmentWithoutItsFileLeavesTheOthersInThePackage)
{
    QStringList stored;
    for (const char *text : {"первое", "второе", "третье"}) {
        const QString source = Files.filePath(QStringLiteral("source/%1.txt").arg(QString::fromUtf8(text)));
        WriteTestFile(source, text);
        const TAttachItem *item = Project->AttachList()->AddFromFile(source);
        ASSERT_NE(item, nullptr);
        stored << Project->AttachList()->GetFileName(item);
    }
    ASSERT_TRUE(QFile::remove(stored[0]));
    const QString name = Files.filePath(QStringLiteral("attached.fmt"));
    SaveAs(name, QStringLiteral("Этаж"));

    QTemporaryDir temp;
    TFMScenario reopened(nullptr, temp.path());
    reopened.LoadFromFile(name);
    QStringList texts;
    for (int i = 0; i < reopened.AttachList()->Count(); ++i)
        texts << QString::fromUtf8(
            ReadTestFile(reopened.AttachList()->GetFileName(reopened.AttachList()->Item(i))));
    EXPECT_EQ(texts, (QStringList{QString(), QStringLiteral("второе"), QStringLiteral("третье")}));
}

// A floor picture or an attachment that reaches the folder that is packed only in part (here a
// stale piece the copy cannot replace) stops the save, naming the file and the folder; the old
// project stays.
TEST_F(TSaveTargetTest, APictureOrAnAttachmentCopiedInPartStopsTheSave)
{
    const QString name = Files.filePath(QStringLiteral("Проект.fmt"));
    for (const bool picture : {true, false}) {
        SCOPED_TRACE(picture ? "picture" : "attachment");
        Project = std::make_unique<TFMScenario>(nullptr, Temp.path());
        Project->New();
        QFile::remove(name);
        SaveAs(name, QStringLiteral("Старый"));
        QString source;
        QString copy;
        if (picture) {
            Project->BackImages()->SetImage(0, NoisePicture(100, 3));
            source = Project->BackImages()->GetImageFileName(0);
            copy = Project->GetSavePath() +
                   QFileInfo(QDir::cleanPath(Project->BackImages()->Directory())).fileName() +
                   QLatin1Char('/') + QFileInfo(source).fileName();
        } else {
            const QString file = Files.filePath(QStringLiteral("source/Смета.txt"));
            WriteTestFile(file, QByteArray(8192, 's'));
            const TAttachItem *item = Project->AttachList()->AddFromFile(file);
            ASSERT_NE(item, nullptr);
            source = Project->AttachList()->GetFileName(item);
            copy = Project->GetSavePath() + QStringLiteral("Attachments/") + item->FileName();
        }
        const QByteArray whole = ReadTestFile(source);
        ASSERT_GT(whole.size(), 2);
        const QString piece = Files.filePath(QStringLiteral("piece"));
        WriteTestFile(piece, whole.left(whole.size() / 2));
        WriteTestFile(copy, QByteArray());
        const std::optional<QString> answer = RunUnder(TLimit::OwnMounts, QString(), [&] {
            // The piece stands where the copy goes and cannot be removed or replaced.
            if (::mount(QFile::encodeName(piece).constData(), QFile::encodeName(copy).constData(), nullptr,
                        MS_BIND, nullptr) != 0)
                return QStringLiteral("no bind mount");
            return SaveError(name);
        });
        if (!answer) {
            std::printf("Монтирование недоступно: случай пропущен\n");
            continue;
        }
        EXPECT_EQ(
            *answer,
            QStringLiteral("Не удалось сохранить проект в файл \"%1\".\nФайл «%2» проекта не скопирован во "
                           "временную папку программы %3: файл занят другой программой.")
                .arg(name, copy.mid(Project->GetSavePath().size()), QDir::cleanPath(Project->GetSavePath())))
            << answer->toStdString();
        EXPECT_EQ(FloorNameAt(name), QStringLiteral("Старый"));
    }
}

// When the finished archive cannot take the project file's place (the folder turns read-only right
// then), the old file stays and the message names the folder and why. What that save could not
// remove is nobody's afterwards: the next save removes it.
TEST_F(TSaveTargetTest, AFailedRenameKeepsTheOldFileAndNamesTheFolder)
{
    const QString folder = Files.filePath(QStringLiteral("disk"));
    QDir().mkpath(folder);
    const QString name = folder + QStringLiteral("/Проект.fmt");
    SaveAs(name, QStringLiteral("Старый"));
    const std::optional<QString> answer = RunUnder(TLimit::OwnMounts, folder, [&] {
        Project->OnPackageWritten = [&](const QString &) { MountReadOnly(QFile::encodeName(folder)); };
        return SaveError(name);
    });
    if (!answer) {
        std::printf("Монтирование недоступно: проверка пропущена\n");
        return;
    }
    EXPECT_EQ(*answer,
              QStringLiteral("Не удалось сохранить проект в файл \"%1\": папка %2 доступна только для чтения")
                  .arg(name, folder));
    EXPECT_EQ(FloorNameAt(name), QStringLiteral("Старый"));
    EXPECT_FALSE(Leftovers(folder).isEmpty());
    SaveAs(name, QStringLiteral("Новый"));
    EXPECT_EQ(FloorNameAt(name), QStringLiteral("Новый"));
    EXPECT_TRUE(Leftovers(folder).isEmpty()) << Leftovers(folder).join(QLatin1Char(' ')).toStdString();
}

// With a limit of five copies, four old ones and a save make five: none goes.
TEST_F(TSaveTargetTest, FourOldHistoryCopiesAndASaveKeepFive)
{
    const QString name = Files.filePath(QStringLiteral("Склад.fmt"));
    SaveAs(name, QStringLiteral("Первый"));
    QStringList old;
    for (int i = 0; i < 4; ++i) {
        old << Files.filePath(QStringLiteral("History/Склад_2020010112000") + QString::number(i) +
                              QStringLiteral("000.fmt"));
        WriteTestFile(old.last(), "an old copy");
    }
    SaveAs(name, QStringLiteral("Второй"));
    QStringList copies;
    ListHistoryCopies(name, copies);
    EXPECT_EQ(copies.size(), 5);
    for (const QString &copy : old)
        EXPECT_TRUE(copies.contains(copy)) << copy.toStdString();
}

// A save that cannot be written keeps the old file and leaves no temporary file; the message
// names the project file as the user gave it and the reason, in Russian.
TEST_F(TSaveTargetTest, AFailedSaveNamesTheProjectFileAndTheReason)
{
    const QString folder = Files.filePath(QStringLiteral("disk"));
    QDir().mkpath(folder);
    const QString name = Files.filePath(QStringLiteral("disk/Проект.fmt"));
    const QString failed = QStringLiteral("Не удалось сохранить проект в файл \"%1\": ").arg(name);
    struct TCase {
        TLimit Limit;
        // The limit is on the folder the save packs (the program's own, on the user's disk) rather
        // than on the project's folder (a stick, say).
        bool OnSaveFolder;
        QString Message;
    };
    const TCase cases[] = {
        {TLimit::SmallDisk, false, failed + QStringLiteral("недостаточно места на диске")},
        {TLimit::ReadOnly, false, failed + QStringLiteral("папка %1 доступна только для чтения").arg(folder)},
        {TLimit::FileSize, false, failed + QStringLiteral("файл больше, чем позволено записывать")},
        {TLimit::SmallDisk, true,
         QStringLiteral("Не удалось сохранить проект в файл \"%1\".\nФайл «%2» проекта не скопирован во "
                        "временную папку программы %3: недостаточно места на диске.")},
    };
    int run = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        // A project of its own each time: the child's pictures are written into its folder.
        Project = std::make_unique<TFMScenario>(nullptr, Temp.path());
        Project->New();
        QFile::remove(name);
        SaveAs(name, QStringLiteral("Старый"));
        const QString saveFolder = Project->TempDir() + QStringLiteral("DataToSave");
        QDir().mkpath(saveFolder);
        const std::optional<QString> answer = RunUnder(c.Limit, c.OnSaveFolder ? saveFolder : folder, [&] {
            if (c.Limit == TLimit::SmallDisk && !c.OnSaveFolder)
                SaveAs(name, QStringLiteral("Старый")); // the disk is the child's own, empty
            const QByteArray old = ReadTestFile(name);
            // Two floors whose pictures each fit the file-size limit, together not.
            Project->BaseModel()->Ovindra()->AddFloor();
            Project->BackImages()->SetImage(0, NoisePicture(300, 1));
            Project->BackImages()->SetImage(1, NoisePicture(300, 2));
            const QString error = SaveError(name);
            return Project->BackImages()->GetImageFileName(0) + QLatin1Char('\n') + error +
                   QLatin1Char('\n') +
                   (ReadTestFile(name) == old ? QStringLiteral("старый файл цел")
                                              : QStringLiteral("изменён")) +
                   QLatin1Char('\n') + Leftovers(folder).join(QLatin1Char(' '));
        });
        if (!answer) {
            std::printf("Монтирование недоступно: случай «%s» пропущен\n", c.Message.toUtf8().constData());
            continue;
        }
        ++run;
        const QString picture = answer->section(QLatin1Char('\n'), 0, 0);
        const QString message = c.OnSaveFolder
                                    ? c.Message.arg(name,
                                                    QFileInfo(picture).dir().dirName() + QStringLiteral("/") +
                                                        QFileInfo(picture).fileName(),
                                                    saveFolder)
                                    : c.Message;
        EXPECT_EQ(answer->section(QLatin1Char('\n'), 1), message + QStringLiteral("\nстарый файл цел\n"));
        EXPECT_EQ(FloorNameAt(name), QStringLiteral("Старый"));
    }
    EXPECT_GE(run, 1);

    // No system lets a name be that long: the rename says so.
    const QString tooLong = Files.filePath(QString(130, QChar(0x0416)) + QStringLiteral(".fmt"));
    EXPECT_EQ(
        SaveError(tooLong),
        QStringLiteral("Не удалось сохранить проект в файл \"%1\": имя файла слишком длинное").arg(tooLong));
    // Links that lead round are no file to save into.
    const QString a = Files.filePath(QStringLiteral("a.fmt"));
    const QString b = Files.filePath(QStringLiteral("b.fmt"));
    ASSERT_TRUE(QFile::link(b, a) && QFile::link(a, b));
    EXPECT_EQ(
        SaveError(a),
        QStringLiteral("Не удалось сохранить проект в файл \"%1\": символические ссылки замкнуты в кольцо")
            .arg(a));
    EXPECT_EQ(QFile::symLinkTarget(a), b);
    EXPECT_TRUE(Leftovers(Files.path()).isEmpty())
        << Leftovers(Files.path()).join(QLatin1Char(' ')).toStdString();
}

// A save replaces the project file only as this project read it or last wrote it: another
// program's change since (another file put at the name, as another copy's save puts it; the file
// written in place to the same size; the file cut short) is found right before the rename by the
// file's identity, size and time, the file stays byte for byte and the project modified. Told to
// replace the file as it is now, the save does; a file removed meanwhile is written anew.
TEST_F(TSaveTargetTest, AFileAnotherProgramChangedSinceItWasReadOrWrittenIsNotReplacedUnasked)
{
    const QString name = Files.filePath(QStringLiteral("Проект.fmt"));
    const auto anotherCopySaves = [&] {
        QTemporaryDir otherTemp;
        TFMScenario other(nullptr, otherTemp.path());
        other.LoadFromFile(name);
        other.FloorList()->GetItem(0)->SetName(QStringLiteral("Другой"));
        other.SaveToFile(name);
    };
    const auto writtenInPlace = [&] {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(file.size() / 2));
        const char was = file.peek(1).at(0);
        ASSERT_EQ(file.write(QByteArray(1, char(was ^ 0x55))), 1);
        // A later time, as a write a moment later gives it, whatever the clock's grain.
        ASSERT_TRUE(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(2),
                                     QFileDevice::FileModificationTime));
    };
    const auto cutShort = [&] { ASSERT_TRUE(QFile::resize(name, QFileInfo(name).size() - 1)); };
    const struct {
        const char *Name;
        std::function<void()> Change;
    } changes[] = {{"another copy's save", anotherCopySaves},
                   {"written in place", writtenInPlace},
                   {"cut short", cutShort}};
    const QString refused = QStringLiteral("Файл \"%1\" изменён другой программой после открытия.")
                                .arg(QDir::toNativeSeparators(name));
    for (const auto &change : changes)
        for (const bool opened : {false, true}) {
            SCOPED_TRACE(std::string(change.Name) + (opened ? ", after the open" : ", after a save"));
            SaveAs(name, QStringLiteral("Старый"));
            if (opened)
                Project->LoadFromFile(name);
            change.Change();
            const QByteArray changed = ReadTestFile(name);
            Project->FloorList()->GetItem(0)->SetName(QStringLiteral("Новый"));
            Project->SetNeedSave(true);
            EXPECT_EQ(SaveError(name), refused);
            EXPECT_TRUE(ReadTestFile(name) == changed);
            EXPECT_TRUE(Project->NeedSave());
            EXPECT_TRUE(Leftovers(Files.path()).isEmpty());
            // Told to replace the file as it is now.
            Project->StoreSavedFileStamp(FileStampOf(TFMScenario::SaveFileOf(name)));
            EXPECT_EQ(SaveError(name), QString());
            EXPECT_EQ(FloorNameAt(name), QStringLiteral("Новый"));
        }
    // Unchanged, saved again and again; removed, written anew.
    EXPECT_EQ(SaveError(name), QString());
    ASSERT_TRUE(QFile::remove(name));
    EXPECT_EQ(SaveError(name), QString());
    EXPECT_EQ(FloorNameAt(name), QStringLiteral("Новый"));
}

} // namespace package_save_targets_test
