// Where a save writes and what it says when it cannot: through a symbolic link the linked file is
// replaced and keeps its history; a name of the longest length is saved with its history copy; the
// next save removes only the temporary files of its own kind; a full disk, a read-only folder, a
// file-size limit or a name too long keep the old file and are said in Russian, naming the project
// file and the reason.
#include "ProjectReopen.h"
#include "base/FileUtils.h"
#include "base/misc_Files.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_GlobalState.h"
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

#include <csignal>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace package_save_targets_test {

// A picture that does not pack: each of its bytes costs a byte in the archive.
QImage Noise(int ASide, quint32 ASeed)
{
    QImage image(ASide, ASide, QImage::Format_ARGB32);
    QRandomGenerator random(ASeed);
    for (int y = 0; y < ASide; ++y)
        for (int x = 0; x < ASide; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    return image;
}

QStringList Leftovers(const QString &AFolder)
{
    return QDir(AFolder).entryList({QStringLiteral("~*")}, QDir::Files | QDir::Hidden | QDir::System);
}

enum class TLimit { FileSize, SmallDisk, ReadOnly };

// Runs AWork in a child process whose writes meet ALimit (in AFolder for the disk and the
// read-only folder, each a mount of the child's own) and answers what AWork answered there;
// nothing when this system lets no process mount.
std::optional<QString> RunUnder(TLimit ALimit, const QString &AFolder, const std::function<QString()> &AWork)
{
    int out[2];
    if (::pipe(out) != 0)
        return QStringLiteral("no pipe");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const QByteArray folder = QFile::encodeName(AFolder);
        bool ready = true;
        if (ALimit == TLimit::FileSize) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{500 * 1024, 500 * 1024};
            ready = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        } else {
            // The mounts stay in this process: its own namespace, nothing shared back.
            ready = ::unshare(CLONE_NEWNS) == 0 &&
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    (ALimit == TLimit::SmallDisk
                         ? ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=256k") == 0
                         : ::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0 &&
                               ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                                       nullptr) == 0);
        }
        const QByteArray answer = ready ? QByteArray("+") + AWork().toUtf8() : QByteArray("-");
        (void)!::write(out[1], answer.constData(), size_t(answer.size()));
        ::_exit(0);
    }
    ::close(out[1]);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, got);
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    if (answer.startsWith('-'))
        return std::nullopt;
    return QString::fromUtf8(answer.mid(1));
}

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
// after it, or the archive writer's six characters after a dot) and nothing that merely starts
// like them: the user's own files stay.
TEST_F(TSaveTargetTest, ASaveRemovesOnlyTheTemporaryFilesOfItsOwnKind)
{
    const QString name = Files.filePath(QStringLiteral("x.fmt"));
    SaveAs(name, QStringLiteral("Первый"));
    const QStringList stale = {QStringLiteral("~x.fmt.tmp"), QStringLiteral("~x.fmt.tmp7"),
                               QStringLiteral("~x.fmt.tmp.Ab3dE9")};
    const QStringList users = {QStringLiteral("~x.fmt.tmp.bak"), QStringLiteral("~x.fmt.tmpx"),
                               QStringLiteral("~x.fmt.tmp7a"),   QStringLiteral("~x.fmt.tmp.Ab3dE9x"),
                               QStringLiteral("~x.fmt.tm"),      QStringLiteral("~y.fmt.tmp")};
    for (const QString &file : stale + users)
        WriteTestFile(Files.filePath(file), "the user's");
    SaveAs(name, QStringLiteral("Второй"));
    QStringList expected = users;
    expected.sort();
    EXPECT_EQ(Leftovers(Files.path()), expected);
    EXPECT_EQ(FloorNameAt(name), QStringLiteral("Второй"));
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
         QStringLiteral("Не удалось сохранить проект в файл \"%1\".\nФайл %2 не скопирован в папку %3: "
                        "недостаточно места на диске.")},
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
            Project->BackImages()->SetImage(0, Noise(300, 1));
            Project->BackImages()->SetImage(1, Noise(300, 2));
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
        const QString message =
            c.OnSaveFolder
                ? c.Message.arg(name, picture,
                                saveFolder + QStringLiteral("/") + QFileInfo(picture).dir().dirName())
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

} // namespace package_save_targets_test
