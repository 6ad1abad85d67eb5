// The project package: save and reopen with pictures, scenarios, results and attachments; older
// file pairs; damaged, hostile and truncated files leave the open project as it was; a failed
// save leaves the old package as it was.
#include "base/FileUtils.h"
#include "base/ZipArchive.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_GlobalState.h"
#include "common/ProcessWrites.h"
#include "common/RecordingPrompts.h"
#include "common/TestHelpers.h"
#include "common/ZipByHand.h"
#include "common/ZipSound.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_AttachList.h"
#include "project/u_FireModelFile.h"
#include "project/u_FireModelXml.h"
#include "project/u_FireModel_Scenario.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QImage Filled(int AWidth, int AHeight, QRgb AColor)
{
    QImage image(AWidth, AHeight, QImage::Format_ARGB32);
    image.fill(AColor);
    return image;
}

QByteArray ImageBytes(const QImage &AImage, const char *AFormat)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    AImage.save(&buffer, AFormat);
    return bytes;
}

// A ZIP archive with stored entries, written by hand so that a test can name entries that no
// archiver of this program would write.
QByteArray StoredZip(const QList<QPair<QByteArray, QByteArray>> &AEntries)
{
    const auto crc32 = [](const QByteArray &AData) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char ch : AData) {
            crc ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    QByteArray out;
    QByteArray central;
    const auto u16 = [](QByteArray &AOut, quint16 AValue) {
        AOut.append(char(AValue & 0xFF));
        AOut.append(char(AValue >> 8));
    };
    const auto u32 = [&](QByteArray &AOut, quint32 AValue) {
        u16(AOut, quint16(AValue & 0xFFFF));
        u16(AOut, quint16(AValue >> 16));
    };
    for (const auto &[name, data] : AEntries) {
        const quint32 offset = quint32(out.size());
        const quint32 crc = crc32(data);
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u32(out, crc);
        u32(out, quint32(data.size()));
        u32(out, quint32(data.size()));
        u16(out, quint16(name.size()));
        u16(out, 0);
        out += name;
        out += data;
        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, crc);
        u32(central, quint32(data.size()));
        u32(central, quint32(data.size()));
        u16(central, quint16(name.size()));
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, 0);
        u32(central, offset);
        central += name;
    }
    const quint32 centralOffset = quint32(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, quint16(AEntries.size()));
    u16(out, quint16(AEntries.size()));
    u32(out, quint32(central.size()));
    u32(out, centralOffset);
    u16(out, 0);
    return out;
}

// Text that deflate packs differently at each level: a copy taken as stored keeps the size it has.
QByteArray VariedText(int ASeed, int ABytes)
{
    QByteArray text;
    quint32 x = quint32(ASeed) * 2654435761u + 1;
    while (text.size() < ABytes) {
        x = x * 1103515245u + 12345u;
        text += "room " + QByteArray::number(x % 9973) + " t=" + QByteArray::number((x >> 8) % 600) + ";\n";
    }
    return text.left(ABytes);
}

// The files of the package AFileName as WriteZipByHand takes them (folders left out), but those
// AWithout drops.
QList<TZipByHandEntry> EntriesOf(const QString &AFileName,
                                 const std::function<bool(const QString &APath)> &AWithout = {})
{
    QList<TZipByHandEntry> entries;
    const TZipArchive zip(AFileName, TZipArchive::TMode::Read);
    for (const TZipEntry &entry : zip.Entries())
        if (!entry.IsDir && !(AWithout && AWithout(ZipEntryPath(entry.Name))))
            entries.append({entry.Name, zip.Read(entry, -1)});
    return entries;
}

// Writes AEntries as the package APackage (small, however much it unpacks to) and opens it into
// AProject within 10 s.
void WriteAndOpen(TFMScenario &AProject, const QString &APackage, const QList<TZipByHandEntry> &AEntries)
{
    ASSERT_TRUE(WriteZipByHand(APackage, AEntries));
    ASSERT_LT(QFileInfo(APackage).size(), 8 << 20);
    QElapsedTimer timer;
    timer.start();
    AProject.LoadFromFile(APackage);
    EXPECT_LT(timer.elapsed(), 10'000);
}

TGraphicRoom *AddRoom(TFireModel *AModel, int AFloor, double AHeight)
{
    auto newRoom = std::make_unique<TGraphicRoom>(AFloor);
    newRoom->Bounds = QPolygon(QRect(10 + AFloor * 5, 10, 100, 80));
    newRoom->Height = AHeight;
    auto *room = AModel->Ovindra()->Rooms.Add(std::move(newRoom));
    AModel->Ovindra()->DoObjectChange(ct_Add, it_XQRoom, room);
    return room;
}

QList<double> RoomHeights(TFireModel *AModel)
{
    QList<double> heights;
    for (int i = 0; i < AModel->Ovindra()->Rooms.Count(); ++i)
        heights << AModel->Ovindra()->Rooms.GetItem(i)->Height;
    return heights;
}

class TPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid() && Files.isValid());
        Project = std::make_unique<TFMScenario>(nullptr, Temp.path());
        Project->New();
    }

    // Two floors with pictures, a room per floor, a scenario with a changed room height, a
    // result file and an assessment file in "Report", and an attachment.
    void BuildProject(TFMScenario &AProject)
    {
        TFireModel *base = AProject.BaseModel();
        base->Ovindra()->AddFloor();
        AProject.FloorList()->GetItem(1)->SetName(QStringLiteral("Второй"));
        AProject.FloorList()->GetItem(0)->SetLocation(TFloatRect{1, 2, 41, 32});
        AProject.FloorList()->GetItem(1)->SetLocation(TFloatRect{0, 0, 20, 10});
        AProject.BackImages()->SetImage(0, Filled(40, 30, qRgb(200, 10, 10)));
        AProject.BackImages()->SetImage(1, Filled(20, 10, qRgb(10, 10, 200)));
        AddRoom(base, 0, 3.5);
        AddRoom(base, 1, 4.25);
        TFireModel *scenario = AProject.AddNewModel(0, true, -1, -1);
        scenario->SetID(AProject.ModelList()->AddID(scenario->ID()));
        scenario->SetName(QStringLiteral("Пожар в зале"));
        scenario->Ovindra()->Rooms.GetItem(0)->Height = 6;
        WriteTestFile(AProject.GetXqResultFileName(scenario), "result of the scenario");
        WriteTestFile(AProject.GetReportFileName(), "assessment");
        const QString source = Files.filePath(QStringLiteral("plan.txt"));
        WriteTestFile(source, "attached text");
        TAttachItem *item = AProject.AttachList()->AddFromFile(source);
        ASSERT_NE(item, nullptr);
        item->SetFullName(QStringLiteral("Поэтажный план"));
        item->SetAttachType(attApp1);
    }

    QString SavedPackage()
    {
        BuildProject(*Project);
        const QString name = Files.filePath(QStringLiteral("project.fmt"));
        Project->SaveToFile(name);
        return name;
    }

    // What must survive a failed open.
    struct TState {
        int Floors = 0;
        int Models = 0;
        QList<double> Heights;
        QString SavedName;
        QString TempDir;
        QByteArray Picture;
    };
    TState State(TFMScenario &AProject)
    {
        TState state;
        state.Floors = AProject.FloorList()->Count();
        state.Models = AProject.Count();
        state.Heights = RoomHeights(AProject.BaseModel());
        state.SavedName = AProject.SavedFileName();
        state.TempDir = AProject.TempDir();
        state.Picture = ReadTestFile(AProject.BackImages()->GetImageFileName(0));
        return state;
    }
    void ExpectState(TFMScenario &AProject, const TState &AState)
    {
        EXPECT_EQ(AProject.FloorList()->Count(), AState.Floors);
        EXPECT_EQ(AProject.Count(), AState.Models);
        EXPECT_EQ(RoomHeights(AProject.BaseModel()), AState.Heights);
        EXPECT_EQ(AProject.SavedFileName(), AState.SavedName);
        EXPECT_EQ(AProject.TempDir(), AState.TempDir);
        EXPECT_EQ(ReadTestFile(AProject.BackImages()->GetImageFileName(0)), AState.Picture);
        EXPECT_FALSE(AState.Picture.isEmpty());
    }

    QTemporaryDir Temp;
    QTemporaryDir Files;
    std::unique_ptr<TFMScenario> Project;
};

} // namespace

TEST_F(TPackageTest, ReopensWithPicturesScenarioResultsAndAttachments)
{
    BuildProject(*Project);
    // Another extension is replaced by ".fmt".
    Project->SaveToFile(Files.filePath(QStringLiteral("project.dat")));
    const QString package = Files.filePath(QStringLiteral("project.fmt"));
    ASSERT_TRUE(QFileInfo(package).isFile());
    EXPECT_FALSE(QFileInfo::exists(Files.filePath(QStringLiteral("project.dat"))));
    EXPECT_EQ(Project->SavedFileName(), package);
    EXPECT_EQ(ZipEntriesUnsound(package), QString());
    EXPECT_FALSE(Project->NeedSave());
    EXPECT_FALSE(Project->AttachList()->IsChanged());
    EXPECT_FALSE(QFileInfo::exists(Project->TempDir() + QStringLiteral("DataToSave")));
    const QStringList leftovers =
        QDir(Files.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(QLatin1Char(' ')).toStdString();

    // Read into a project that already holds something else, as the program does.
    QTemporaryDir otherTemp;
    TFMScenario reopened(nullptr, otherTemp.path());
    reopened.New();
    AddRoom(reopened.BaseModel(), 0, 9);
    reopened.LoadFromFile(package);

    ASSERT_EQ(reopened.FloorList()->Count(), 2);
    EXPECT_EQ(reopened.FloorList()->GetItem(1)->Name(), QStringLiteral("Второй"));
    EXPECT_EQ(reopened.FloorList()->GetItem(0)->Location(), (TFloatRect{1, 2, 41, 32}));
    ASSERT_EQ(reopened.BackImages()->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto original = Project->BackImages()->GetImage(i);
        const auto read = reopened.BackImages()->GetImage(i);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->size(), original->size()) << i;
        EXPECT_EQ(read->pixel(3, 3), original->pixel(3, 3)) << i;
    }
    ASSERT_EQ(reopened.Count(), 2);
    EXPECT_EQ(RoomHeights(reopened.BaseModel()), (QList<double>{3.5, 4.25}));
    TFireModel *scenario = reopened.GetModel(1);
    EXPECT_EQ(scenario->Name(), QStringLiteral("Пожар в зале"));
    EXPECT_EQ(RoomHeights(scenario), (QList<double>{6, 4.25}));
    EXPECT_EQ(scenario->ID(), Project->GetModel(1)->ID());
    // The results are unpacked as they are used.
    EXPECT_FALSE(QFileInfo::exists(reopened.GetXqResultFileName(scenario)));
    EXPECT_FALSE(QFileInfo::exists(reopened.GetReportFileName()));
    EXPECT_TRUE(reopened.HasResultFile(reopened.GetXqResultFileName(scenario)));
    EXPECT_EQ(reopened.FetchResultFile(reopened.GetXqResultFileName(scenario)), QString());
    EXPECT_EQ(reopened.FetchResultFile(reopened.GetReportFileName()), QString());
    EXPECT_EQ(ReadTestFile(reopened.GetXqResultFileName(scenario)), QByteArray("result of the scenario"));
    EXPECT_EQ(ReadTestFile(reopened.GetReportFileName()), QByteArray("assessment"));

    TAttachList *attachments = reopened.AttachList();
    ASSERT_EQ(attachments->Count(), 1);
    const TAttachItem *item = attachments->Item(0);
    EXPECT_EQ(item->Name(), QStringLiteral("plan"));
    EXPECT_EQ(item->FullName(), QStringLiteral("Поэтажный план"));
    EXPECT_EQ(item->AttachType(), attApp1);
    EXPECT_EQ(ReadTestFile(attachments->GetFileName(item)), QByteArray("attached text"));
    EXPECT_TRUE(attachments->GetFileName(item).startsWith(reopened.TempDir()));
    EXPECT_FALSE(attachments->IsChanged());

    EXPECT_EQ(reopened.SavedFileName(), package);
    EXPECT_FALSE(reopened.NeedSave());
    EXPECT_EQ(reopened.ActiveModelIndex(), 0);
    EXPECT_FALSE(QFileInfo::exists(reopened.TempDir() + QStringLiteral("fireModel.xml")));
    // The previous content's folder went with it.
    EXPECT_EQ(QDir(otherTemp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // Edits after the open reach the scenario as before.
    AddRoom(reopened.BaseModel(), 0, 2);
    EXPECT_EQ(RoomHeights(scenario).size(), 3);
    EXPECT_TRUE(reopened.NeedSave());
}

// Entries nothing of the project uses, 1 GiB of zeros each in the floor pictures' folders, an
// attachment the list does not name and a folder of no meaning: the project opens at once and they
// are never unpacked, whether its pictures lie in the folder of its own number or another one.
TEST_F(TPackageTest, EntriesTheProjectDoesNotUseAreNeverUnpacked)
{
    const QString saved = SavedPackage();
    const QList<TZipByHandEntry> used = EntriesOf(saved);
    qint64 usedBytes = 0;
    for (const TZipByHandEntry &entry : used)
        usedBytes += entry.Data.size();
    for (const bool otherFolder : {false, true}) {
        SCOPED_TRACE(otherFolder ? "pictures in tmp_Images_7" : "pictures in tmp_Images_0");
        QList<TZipByHandEntry> entries = used;
        if (otherFolder)
            for (TZipByHandEntry &entry : entries)
                entry.Name.replace(QStringLiteral("tmp_Images_0/"), QStringLiteral("tmp_Images_7/"));
        for (int i = 0; i < 4; ++i)
            entries.append({QStringLiteral("tmp_Images_%1/e.bin").arg(i), {}, qint64(1) << 30});
        entries.append({QStringLiteral("Attachments/unlisted.bin"), {}, qint64(1) << 30});
        entries.append({QStringLiteral("junk/e.bin"), {}, qint64(1) << 30});
        QTemporaryDir otherTemp;
        TFMScenario reopened(nullptr, otherTemp.path());
        ASSERT_NO_FATAL_FAILURE(
            WriteAndOpen(reopened, Files.filePath(QStringLiteral("unused.fmt")), entries));

        ASSERT_EQ(reopened.BackImages()->Count(), 2);
        for (int i = 0; i < 2; ++i) {
            const auto read = reopened.BackImages()->GetImage(i);
            EXPECT_EQ(read->size(), Project->BackImages()->GetImage(i)->size()) << i;
        }
        ASSERT_EQ(reopened.AttachList()->Count(), 1);
        EXPECT_EQ(ReadTestFile(reopened.AttachList()->GetFileName(reopened.AttachList()->Item(0))),
                  QByteArray("attached text"));
        EXPECT_FALSE(reopened.AttachList()->IsChanged());
        EXPECT_EQ(reopened.FetchResultFile(reopened.GetReportFileName()), QString());
        EXPECT_EQ(ReadTestFile(reopened.GetReportFileName()), QByteArray("assessment"));
        // What the folder holds is what the project uses, no more.
        qint64 written = 0;
        QStringList files;
        for (QDirIterator it(reopened.TempDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();) {
            it.next();
            written += it.fileInfo().size();
            files << it.fileInfo().fileName();
        }
        EXPECT_FALSE(files.contains(QStringLiteral("e.bin"))) << files.join(u' ').toStdString();
        EXPECT_FALSE(files.contains(QStringLiteral("unlisted.bin"))) << files.join(u' ').toStdString();
        EXPECT_LE(written, usedBytes);
    }
}

// A floor picture the project uses is bounded by what a picture file may be, before it is written
// and while it is. One declaring 1 GiB is left in the package, nothing of it written: the project
// opens, the floor goes without it, and the open has it to tell (the project raises no box of its
// own: the window's open says it over the window). One declaring ten bytes that unpacks to 200 MB is
// stopped at the bound: the open is refused and what it wrote removed.
TEST_F(TPackageTest, AUsedPictureIsBoundedByWhatAPictureFileMayBeBeforeAndWhileItIsWritten)
{
    constexpr qint64 MiB = qint64(1) << 20;
    const QString saved = SavedPackage();
    const QString name = QFileInfo(Project->BackImages()->GetImageFileName(0)).fileName();
    const QString entry = QStringLiteral("tmp_Images_0/") + name;
    const QList<TZipByHandEntry> used = EntriesOf(saved);
    const struct {
        const char *What;
        qint64 Zeros;
        qint64 Claimed;
    } cases[] = {{"declares 1 GiB", qint64(1) << 30, -1},
                 {"declares ten bytes, holds 200 MB", 200 * MiB, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QList<TZipByHandEntry> entries = used;
        for (TZipByHandEntry &item : entries)
            if (item.Name == entry)
                item = {entry, {}, c.Zeros, c.Claimed};
        const QString package = Files.filePath(QStringLiteral("large_picture.fmt"));
        ASSERT_TRUE(WriteZipByHand(package, entries));

        TRecordingPrompts prompts;
        QTemporaryDir otherTemp;
        TFMScenario reopened(nullptr, otherTemp.path());
        const qint64 written = ProcessBytesWritten();
        ASSERT_GE(written, 0);
        if (c.Claimed < 0) {
            reopened.LoadFromFile(package);
            EXPECT_LT(ProcessBytesWritten() - written, 16 * MiB);
            EXPECT_FALSE(QFileInfo::exists(reopened.BackImages()->GetImageFileName(0)));
            EXPECT_EQ(prompts.Joined(), QString());
            EXPECT_EQ(
                RefusedFloorPicturesText(package, reopened.FloorList(), reopened.BackImages()),
                QStringLiteral("Файл %1 открыт без подложек некоторых этажей.\nПодложка этажа «%2» (%3) не "
                               "показана: элемент «%4» размером 1024 МБ больше допустимых 129 МБ.")
                    .arg(QDir::toNativeSeparators(package), Project->FloorList()->GetItem(0)->Name(), name,
                         entry));
            EXPECT_TRUE(reopened.BackImages()->GetImage(0)->isNull());
            EXPECT_EQ(reopened.BackImages()->GetImage(1)->size(), QSize(20, 10));
        } else {
            try {
                reopened.LoadFromFile(package);
                ADD_FAILURE() << "opened";
            } catch (const EQvError &e) {
                EXPECT_EQ(e.message(),
                          QStringLiteral("Ошибка архива %1: элемент «%2» больше допустимых 129 МБ")
                              .arg(QDir::toNativeSeparators(package), entry));
            }
            EXPECT_LT(ProcessBytesWritten() - written, 129 * MiB + 16 * MiB);
            qint64 left = 0;
            for (QDirIterator it(otherTemp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                 it.hasNext();) {
                it.next();
                left += it.fileInfo().size();
            }
            EXPECT_LT(left, MiB);
        }
    }
}

// A floor picture the open left packed (its entry declares 1 GiB) is a part the open could not
// read: every save keeps its entry byte for byte, taken from the package as stored, also when the
// package held the pictures under another folder's name (the save names it as the project's own);
// the project saved and reopened still goes without it and still says so. Only the user's word
// replaces it: with the floor's picture removed the next save leaves it out.
TEST_F(TPackageTest, APictureLeftPackedIsKeptByEverySaveAsStoredUntilTheUserRemovesIt)
{
    const QString saved = SavedPackage();
    const QString name = QFileInfo(Project->BackImages()->GetImageFileName(0)).fileName();
    const QString floor = Project->FloorList()->GetItem(0)->Name();
    const QList<TZipByHandEntry> used = EntriesOf(saved);
    for (const char *folder : {"tmp_Images_0", "tmp_Images_7"}) {
        SCOPED_TRACE(folder);
        QList<TZipByHandEntry> entries;
        for (TZipByHandEntry item : used) {
            if (item.Name.startsWith(QStringLiteral("tmp_Images_0/")))
                item.Name = QString::fromLatin1(folder) + item.Name.mid(item.Name.indexOf(u'/'));
            if (item.Name.endsWith(QLatin1Char('/') + name))
                item = {item.Name, VariedText(11, 1000), qint64(1) << 30};
            entries.append(item);
        }
        const QString package = Files.filePath(QStringLiteral("kept_picture.fmt"));
        ASSERT_TRUE(WriteZipByHand(package, entries));
        const TZipStoredEntry original =
            ZipStoredEntry(package, QString::fromLatin1(folder) + QLatin1Char('/') + name);
        ASSERT_EQ(original.Size, (qint64(1) << 30) + 1000);

        QTemporaryDir otherTemp;
        TFMScenario reopened(nullptr, otherTemp.path());
        reopened.LoadFromFile(package);
        const QString own = QFileInfo(QDir::cleanPath(reopened.BackImages()->Directory())).fileName() +
                            QLatin1Char('/') + name;
        const QString told = RefusedFloorPicturesText(package, reopened.FloorList(), reopened.BackImages());
        ASSERT_TRUE(told.contains(QStringLiteral("Подложка этажа «%1» (%2) не показана").arg(floor, name)))
            << told.toStdString();
        // Saved twice over the file it came from: the second save takes it from the first's package.
        for (int save = 1; save <= 2; ++save) {
            SCOPED_TRACE(save);
            reopened.SaveToFile(package);
            EXPECT_EQ(ZipStoredEntry(package, own), original);
            EXPECT_FALSE(QFileInfo::exists(reopened.BackImages()->GetImageFileName(0)));
        }

        QTemporaryDir thirdTemp;
        TFMScenario again(nullptr, thirdTemp.path());
        again.LoadFromFile(package);
        // The same, but for the entry now named as the project's own.
        EXPECT_EQ(
            RefusedFloorPicturesText(package, again.FloorList(), again.BackImages()).toStdString(),
            QString(told).replace(QString::fromLatin1(folder) + QLatin1Char('/') + name, own).toStdString());
        EXPECT_TRUE(again.BackImages()->GetImage(0)->isNull());
        EXPECT_EQ(again.BackImages()->GetImage(1)->size(), QSize(20, 10));

        // The user's word: with the floor's picture removed it is left out.
        reopened.BackImages()->FictDelImage(0);
        reopened.SaveToFile(package);
        EXPECT_EQ(ZipStoredEntry(package, own).Method, -1);
        EXPECT_EQ(RefusedFloorPicturesText(package, reopened.FloorList(), reopened.BackImages()), QString());
    }
}

TEST_F(TPackageTest, SavingOverAnExistingPackageKeepsAHistoryCopy)
{
    const THistCopyParams saved = GlobalState().HistCopy();
    GlobalState().SetHistCopy(THistCopyParams{true, 5});
    const QString package = SavedPackage();
    Project->SaveToFile(package);
    GlobalState().SetHistCopy(saved);
    const QStringList copies = QDir(Files.filePath(QStringLiteral("History")))
                                   .entryList({QStringLiteral("project_*.fmt")}, QDir::Files);
    EXPECT_EQ(copies.size(), 1);
    EXPECT_TRUE(QFileInfo(package).isFile());
}

TEST_F(TPackageTest, BadFilesGiveAnErrorAndLeaveTheOpenProjectAsItWas)
{
    const QString good = SavedPackage();
    const QByteArray bytes = ReadTestFile(good);
    struct TCase {
        const char *Name;
        QByteArray Data;
    };
    const TCase cases[] = {
        {"damaged.fmt", QByteArrayLiteral("PK\x03\x04 this is not an archive at all")},
        {"truncated.fmt", bytes.left(bytes.size() / 2)},
        {"slip.fmt", StoredZip({{"fireModel.xml", "<FireModel/>"}, {"../escaped.txt", "outside"}})},
        {"nodescription.fmt", StoredZip({{"Report/Report.cmrep", "x"}})},
        {"badxml.fmt", StoredZip({{"fireModel.xml", "<FireModel><Floor"}})},
        {"empty.fmt", QByteArray()},
    };
    Project->SetNeedSave(true);
    const TState before = State(*Project);
    for (const TCase &c : cases) {
        const QString name = Files.filePath(QString::fromLatin1(c.Name));
        WriteTestFile(name, c.Data);
        EXPECT_THROW(Project->LoadFromFile(name), EQvError) << c.Name;
        ExpectState(*Project, before);
        EXPECT_TRUE(Project->NeedSave()) << c.Name;
    }
    EXPECT_FALSE(QFileInfo::exists(Files.filePath(QStringLiteral("escaped.txt"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(Temp.path()).filePath(QStringLiteral("escaped.txt"))));
    // Only the project's own folder is left in the temporary folder.
    EXPECT_EQ(QDir(Temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    try {
        Project->LoadFromFile(Files.filePath(QStringLiteral("damaged.fmt")));
    } catch (const EQvError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Ошибка при открытии файла: ")))
            << e.message().toStdString();
    }
    EXPECT_THROW(Project->LoadFromFile(Files.filePath(QStringLiteral("missing.fmt"))), EQvError);
    // The good package still opens afterwards.
    Project->LoadFromFile(good);
    EXPECT_EQ(Project->Count(), 2);
}

TEST_F(TPackageTest, ASaveIntoAReadOnlyFolderFailsWithoutTouchingTheOldFile)
{
    const QString package = SavedPackage();
    const QByteArray old = ReadTestFile(package);
    const THistCopyParams saved = GlobalState().HistCopy();
    GlobalState().SetHistCopy(THistCopyParams{false, 5});
    AddRoom(Project->BaseModel(), 0, 7);
    ASSERT_TRUE(QFile::setPermissions(Files.path(), QFile::ReadOwner | QFile::ExeOwner));
    if (access(QFile::encodeName(Files.path()).constData(), W_OK) == 0) {
        QFile::setPermissions(Files.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GlobalState().SetHistCopy(saved);
        GTEST_SKIP() << "folder permissions do not bind this user";
    }
    EXPECT_THROW(Project->SaveToFile(package), EQvError);
    QFile::setPermissions(Files.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    GlobalState().SetHistCopy(saved);
    EXPECT_EQ(ReadTestFile(package), old);
    EXPECT_TRUE(Project->NeedSave());
    EXPECT_EQ(Project->SavedFileName(), package);
    EXPECT_FALSE(QFileInfo::exists(Project->TempDir() + QStringLiteral("DataToSave")));
}

TEST_F(TPackageTest, AFailedSaveKeepsTheOldPackageTheSavedNameAndTheModifiedFlag)
{
    // Works whatever the user's rights: the folder that is packed cannot be made, and a changed
    // picture needs it.
    const QString package = SavedPackage();
    const QByteArray old = ReadTestFile(package);
    AddRoom(Project->BaseModel(), 0, 7);
    Project->BackImages()->SetImage(0, Filled(40, 30, qRgb(0, 200, 10)));
    QFile blocker(Project->TempDir() + QStringLiteral("DataToSave"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(Project->SaveToFile(Files.filePath(QStringLiteral("other.fmt"))), EQvError);
    EXPECT_THROW(Project->SaveToFile(package), EQvError);
    EXPECT_EQ(ReadTestFile(package), old);
    EXPECT_FALSE(QFileInfo::exists(Files.filePath(QStringLiteral("other.fmt"))));
    EXPECT_TRUE(Project->NeedSave());
    EXPECT_EQ(Project->SavedFileName(), package);
    QFile::remove(blocker.fileName());
    Project->SaveToFile(package);
    EXPECT_FALSE(Project->NeedSave());
}

// The description is written within what the open reads: a value at its bound saves and reopens,
// one byte past it is refused before anything is written, naming the bound, the old package kept.
TEST_F(TPackageTest, TheDescriptionIsSavedUpToItsReadersBoundAndNeverPast)
{
    const QString package = SavedPackage();
    TFireModel *scenario = Project->GetModel(0);
    ASSERT_NE(scenario, nullptr);
    const qint64 bound = FireModelVariantLimits().MaxValueBytes;
    // "&" is written "&amp;": the bound counts the bytes in the file.
    const QString atBound =
        QString(int(bound / 5), QLatin1Char('&')) + QString(int(bound % 5), QLatin1Char('x'));
    ASSERT_EQ(XmlTextBytes(atBound), bound);
    scenario->SetDescription(atBound);
    Project->SaveToFile(package);
    const QByteArray saved = ReadTestFile(package);
    {
        TFMScenario reopened(nullptr, Temp.filePath(QStringLiteral("again")));
        reopened.LoadFromFile(package);
        ASSERT_NE(reopened.GetModel(0), nullptr);
        EXPECT_EQ(reopened.GetModel(0)->Description(), atBound);
    }
    scenario->SetDescription(atBound + QLatin1Char('x'));
    Project->SetNeedSave(true);
    try {
        Project->SaveToFile(package);
        ADD_FAILURE() << "a description past the bound saved";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Не удалось сохранить проект в файл \"%1\": программа не прочла бы "
                                 "описание проекта: элемент «FireModel»: значение «Description» "
                                 "размером 2 МБ больше допустимых 1 МБ.")
                      .arg(QDir::toNativeSeparators(package)));
    }
    EXPECT_EQ(ReadTestFile(package), saved);
    EXPECT_TRUE(Project->NeedSave());
}

namespace {

// The open's words where it refuses what ARead charges within ABudget.
QString OpenRefusal(qint64 ABudget, const std::function<void(const TXmlReadContext &)> &ARead)
{
    TXmlReadContext context;
    context.MaxObjectBytes = ABudget;
    try {
        ARead(context);
    } catch (const EQvError &e) {
        return e.message();
    }
    ADD_FAILURE() << "the open takes it";
    return QString();
}

// What a save says when the open would refuse the description for AReason, in the open's words.
QString DescriptionRefusal(const QString &APackage, QString AReason)
{
    AReason.chop(1); // its full stop
    AReason[0] = AReason[0].toLower();
    return QStringLiteral("Не удалось сохранить проект в файл \"%1\": программа не прочла бы описание "
                          "проекта: %2.")
        .arg(QDir::toNativeSeparators(APackage), AReason);
}

int CalcPointCount(TFireModel *AModel)
{
    int count = 0;
    for (int i = 0; i < AModel->Ovindra()->Rooms.Count(); ++i)
        count += AModel->Ovindra()->Rooms.GetItem(i)->CalcPointList()->Count();
    return count;
}

// Adds ACount points to the first two rooms of the base model, by turns.
void AddCalcPoints(TFMScenario &AProject, int ACount)
{
    TGraphicXQ *plan = AProject.BaseModel()->Ovindra();
    while (plan->Rooms.Count() < 2)
        AddRoom(AProject.BaseModel(), 0, 3);
    const int before = CalcPointCount(AProject.BaseModel());
    for (int i = 0; i < ACount; ++i) {
        TGraphicRoom *room = plan->Rooms.GetItem((before + i) % 2);
        auto point = std::make_unique<TCalcPoint>(room->Floor());
        point->SetParent(room);
        room->CalcPointList()->Add(std::move(point))->SetPos(QPoint(20 + i % 50, 20));
    }
}

} // namespace

// The objects of the description are saved up to the counts the open takes and never past them: at
// the bound the project saves and reopens with the same objects; one more is refused before
// anything is written, in the open's words, the old package and the project's changes kept. Points
// are counted over all rooms of a variant, floors over the document.
TEST_F(TPackageTest, ObjectsAreSavedUpToTheCountsTheOpenTakesAndNeverPast)
{
    struct TCase {
        const char *What;
        const TXmlObjectKind &Kind;
        std::function<void(TFMScenario &, int)> Add;
        std::function<int(TFMScenario &)> Count;
    };
    const TCase cases[] = {
        {"points of a variant", xmlobjects::CalcPoints, AddCalcPoints,
         [](TFMScenario &AProject) { return CalcPointCount(AProject.BaseModel()); }},
        {"floors of the document", xmlobjects::Floors,
         [](TFMScenario &AProject, int ACount) {
             for (int i = 0; i < ACount; ++i)
                 AProject.BaseModel()->Ovindra()->AddFloor();
         },
         [](TFMScenario &AProject) { return AProject.FloorList()->Count(); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const QString dir = Temp.filePath(QString::fromUtf8(c.What));
        TFMScenario project(nullptr, dir + QStringLiteral("/project"));
        project.New();
        c.Add(project, c.Kind.Max - c.Count(project));
        ASSERT_EQ(c.Count(project), c.Kind.Max);
        if (&c.Kind == &xmlobjects::CalcPoints) { // no room holds them all
            ASSERT_EQ(project.BaseModel()->Ovindra()->Rooms.GetItem(0)->CalcPointList()->Count(),
                      c.Kind.Max / 2);
        }
        const QString package = Files.filePath(QString::fromUtf8(c.What) + QStringLiteral(".fmt"));
        project.SaveToFile(package);
        {
            TFMScenario reopened(nullptr, dir + QStringLiteral("/reopened"));
            reopened.LoadFromFile(package);
            EXPECT_EQ(c.Count(reopened), c.Kind.Max);
        }
        const QByteArray saved = ReadTestFile(package);
        c.Add(project, 1);
        project.SetNeedSave(true);
        const QString words = OpenRefusal(MaxDocumentObjectBytes, [&](const TXmlReadContext &AContext) {
            XmlCheckObjectCount(c.Kind.Max + 1, c.Kind, AContext);
        });
        try {
            project.SaveToFile(package);
            ADD_FAILURE() << "objects past the bound saved";
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(), DescriptionRefusal(package, words));
        }
        EXPECT_EQ(ReadTestFile(package), saved);
        EXPECT_TRUE(project.NeedSave());
        EXPECT_EQ(c.Count(project), c.Kind.Max + 1);
    }
}

// The objects and the trees they are read from are saved up to the budget the open holds them to,
// charged as the open charges them: the least budget the save takes is the least the open of what
// it wrote takes; a byte less is refused by both in the same words, the old package kept.
TEST_F(TPackageTest, ObjectsAreSavedUpToTheBudgetTheOpenTakesAndNeverPast)
{
    BuildProject(*Project);
    // Outlines, points, a long value (charged twice), a network and a second variant.
    AddCalcPoints(*Project, 3);
    Project->BaseModel()->Ovindra()->Rooms.GetItem(0)->SetName(QString(100, QChar(0x416)));
    Project->BaseModel()->Ovindra()->Rooms.GetItem(0)->Bounds << QPoint(5, 5) << QPoint(7, 9);
    THollant *net = Project->BaseModel()->Hollant();
    net->MouseXY = QPoint(30, 30);
    net->AddNode(ntEnter);
    net->MouseXY = QPoint(60, 30);
    net->AddNode(ntExit);
    net->AddArea(1, 2, atHorizontal);
    const QString scratch = Files.filePath(QStringLiteral("scratch.fmt"));
    const auto savesWithin = [&](qint64 ABudget) {
        Project->SetDescriptionObjectBudget(ABudget);
        try {
            Project->SaveToFile(scratch);
            return true;
        } catch (const EQvError &) {
            return false;
        }
    };
    ASSERT_TRUE(savesWithin(MaxDocumentObjectBytes));
    qint64 refused = 0, taken = MaxDocumentObjectBytes;
    while (taken - refused > 1) {
        const qint64 middle = refused + (taken - refused) / 2;
        (savesWithin(middle) ? taken : refused) = middle;
    }
    const QString package = Files.filePath(QStringLiteral("project.fmt"));
    {
        Project->SetDescriptionObjectBudget(taken);
        Project->SaveToFile(package);
        TFMScenario reopened(nullptr, Temp.filePath(QStringLiteral("reopened")));
        reopened.SetDescriptionObjectBudget(taken);
        reopened.LoadFromFile(package);
        EXPECT_EQ(RoomHeights(reopened.BaseModel()), RoomHeights(Project->BaseModel()));
        EXPECT_EQ(CalcPointCount(reopened.BaseModel()), CalcPointCount(Project->BaseModel()));
        EXPECT_EQ(reopened.BaseModel()->Hollant()->GetAreaSize(), 1);
        EXPECT_EQ(reopened.Count(), Project->Count());
    }
    Project->SetDescriptionObjectBudget(taken - 1);
    const QString words =
        OpenRefusal(taken - 1, [&](const TXmlReadContext &AContext) { AContext.Charge(taken); });
    {
        TFMScenario reopened(nullptr, Temp.filePath(QStringLiteral("refused")));
        reopened.SetDescriptionObjectBudget(taken - 1);
        try {
            reopened.LoadFromFile(package);
            ADD_FAILURE() << "the open took the objects past its budget";
        } catch (const EQvError &e) {
            EXPECT_TRUE(e.message().contains(words)) << e.message().toStdString();
        }
    }
    const QByteArray saved = ReadTestFile(package);
    Project->SetNeedSave(true);
    try {
        Project->SaveToFile(package);
        ADD_FAILURE() << "objects past the budget saved";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), DescriptionRefusal(package, words));
    }
    EXPECT_EQ(ReadTestFile(package), saved);
    EXPECT_TRUE(Project->NeedSave());
}

// ---- older single-model files -------------------------------------------------------------------

namespace {

// Writes B.xqt with AFireFloors floors (the first carrying a red 10x10 picture) and B.yvt with
// ANetFloors floors, plus B.im1 (blue 20x30) when asked, through the program's own writers.
QString WriteOldPair(const QString &ADir, int AFireFloors, int ANetFloors, bool AImageFile)
{
    QTemporaryDir temp;
    TFMScenario source(nullptr, temp.path());
    source.New();
    TFireModel *model = source.BaseModel();
    while (model->Ovindra()->FloorCount() < AFireFloors)
        model->Ovindra()->AddFloor();
    AddRoom(model, 0, 3);
    AddRoom(model, AFireFloors - 1, 5);
    TFloor *floor = source.FloorList()->GetItem(0);
    floor->SourceBackgImg() = ImageBytes(Filled(10, 10, qRgb(255, 0, 0)), "PNG");
    floor->SetSourceBackgImgFileName(QStringLiteral("plan.png"));
    floor->SetLocation(TFloatRect{3, 4, 13, 14});
    THollant *net = model->Hollant();
    while (net->etag_num < ANetFloors)
        net->AddEtag();
    net->WSpaceG = 5000;
    net->WSpaceV = 4500;
    net->btOffsets[1] = QPoint(5, 7);
    const QString base = QDir(ADir).filePath(QStringLiteral("old"));
    model->Ovindra()->SaveToFile(base + QStringLiteral(".xqt"));
    EXPECT_TRUE(net->SaveToFile(base + QStringLiteral(".yvt")));
    if (AImageFile) {
        EXPECT_TRUE(Filled(20, 30, qRgb(0, 0, 255)).save(base + QStringLiteral(".im1"), "BMP"));
    }
    return base;
}

} // namespace

TEST_F(TPackageTest, AnOldPairOpensWithAlignedFloorsAndOnePictureEntryPerFloor)
{
    const struct {
        int FireFloors;
        int NetFloors;
    } cases[] = {{2, 3}, {3, 2}, {2, 2}};
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString base = WriteOldPair(dir.path(), c.FireFloors, c.NetFloors, false);
        Project->LoadFromFile(base + QStringLiteral(".yvt"));
        const int floors = std::max(c.FireFloors, c.NetFloors);
        EXPECT_EQ(Project->FloorList()->Count(), floors) << c.FireFloors << c.NetFloors;
        EXPECT_EQ(Project->BaseModel()->Hollant()->etag_num, floors);
        EXPECT_EQ(Project->OriginalModel()->Hollant()->etag_num, floors);
        EXPECT_EQ(Project->BackImages()->Count(), floors);
        EXPECT_EQ(Project->Count(), 1); // a base model, no scenarios
        EXPECT_EQ(RoomHeights(Project->BaseModel()), (QList<double>{3, 5}));
        EXPECT_EQ(RoomHeights(Project->OriginalModel()), (QList<double>{3, 5}));
        // Fresh IDs, shared by the initial data and its copy.
        const TGraphicRoom *room = Project->BaseModel()->Ovindra()->Rooms.GetItem(0);
        EXPECT_NE(room->ID(), 0u);
        EXPECT_EQ(Project->OriginalModel()->Ovindra()->Rooms.GetItem(0)->ID(), room->ID());
        EXPECT_EQ(Project->SavedFileName(), base + QStringLiteral(".yvt"));
        // The carried picture became the first entry.
        const auto picture = Project->BackImages()->GetImage(0);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->size(), QSize(10, 10));
        EXPECT_TRUE(Project->FloorList()->GetItem(0)->SourceBackgImg().isEmpty());
        EXPECT_TRUE(Project->BackImages()->GetImageFileName(1).isEmpty());
    }
}

TEST_F(TPackageTest, AnOldPairPrefersThePictureOfTheFileItWasOpenedBy)
{
    const QString base = WriteOldPair(Files.path(), 2, 3, true);
    // From the network file the picture file beside it wins, placed at the stored offset.
    Project->LoadFromFile(base + QStringLiteral(".yvt"));
    EXPECT_EQ(Project->BackImages()->GetImage(0)->size(), QSize(20, 30));
    EXPECT_EQ(Project->FloorList()->GetItem(0)->Location(), (TFloatRect{5, 7, 25, 37}));
    // From the fire file the picture inside it wins, with its own location.
    Project->LoadFromFile(base + QStringLiteral(".xqt"));
    EXPECT_EQ(Project->BackImages()->GetImage(0)->size(), QSize(10, 10));
    EXPECT_EQ(Project->FloorList()->GetItem(0)->Location(), (TFloatRect{3, 4, 13, 14}));
    EXPECT_EQ(Project->FloorList()->Count(), 3);

    // Saved as a package beside it and reopened, the pictures travel.
    Project->SaveToFile(base + QStringLiteral(".xqt"));
    EXPECT_EQ(Project->SavedFileName(), base + QStringLiteral(".fmt"));
    TFMScenario reopened(nullptr, Temp.path());
    reopened.New();
    reopened.LoadFromFile(base + QStringLiteral(".fmt"));
    EXPECT_EQ(reopened.FloorList()->Count(), 3);
    EXPECT_EQ(reopened.BackImages()->GetImage(0)->size(), QSize(10, 10));
}

TEST_F(TPackageTest, ADamagedOldFileLeavesTheOpenProjectAsItWas)
{
    const QString package = SavedPackage();
    (void)package;
    const TState before = State(*Project);
    const QString base = WriteOldPair(Files.path(), 2, 2, false);
    QByteArray fire = ReadTestFile(base + QStringLiteral(".xqt"));
    WriteTestFile(base + QStringLiteral(".xqt"), fire.left(fire.size() / 3));
    EXPECT_THROW(Project->LoadFromFile(base + QStringLiteral(".xqt")), EQvError);
    ExpectState(*Project, before);
}

TEST_F(TPackageTest, ASingleModelPackageOpensAsInitialDataWithABaseModel)
{
    BuildProject(*Project);
    QTemporaryDir folder;
    SaveFireModelXml(Project->BaseModel(), folder.filePath(QStringLiteral("fireModel.xml")));
    const QString package = Files.filePath(QStringLiteral("single.fmm"));
    ZipDirectory(folder.path(), package);

    TFMScenario reopened(nullptr, Temp.path());
    reopened.New();
    reopened.LoadFromFile(package);
    ASSERT_EQ(reopened.Count(), 1);
    EXPECT_EQ(RoomHeights(reopened.BaseModel()), (QList<double>{3.5, 4.25}));
    EXPECT_EQ(RoomHeights(reopened.OriginalModel()), (QList<double>{3.5, 4.25}));
    // The single-model document carries no floor list: one picture entry per floor kept.
    EXPECT_EQ(reopened.BackImages()->Count(), reopened.FloorList()->Count());
    EXPECT_EQ(reopened.SavedFileName(), package);
    EXPECT_FALSE(QFileInfo::exists(reopened.TempDir() + QStringLiteral("fireModel.xml")));
}

TEST(LegacyFileNames, ReplaceTheExtension)
{
    EXPECT_EQ(LegacyEvacFileName(QStringLiteral("/d/a.xqt")), QStringLiteral("/d/a.yvt"));
    EXPECT_EQ(LegacyFireFileName(QStringLiteral("/d/a.yvt")), QStringLiteral("/d/a.xqt"));
    EXPECT_EQ(LegacyFireFileName(QStringLiteral("/d.x/a")), QStringLiteral("/d.x/a.xqt"));
    EXPECT_TRUE(IsLegacyPairFileName(QStringLiteral("a.XQT")));
    EXPECT_TRUE(IsLegacyPairFileName(QStringLiteral("a.Yvt")));
    EXPECT_FALSE(IsLegacyPairFileName(QStringLiteral("a.fmt")));
}

// ---- the messages of an old network file ------------------------------------------------------------

namespace {

// The old pair's network file with one of its lines replaced (0-based line index).
void DamageNetLine(const QString &ANetFile, int ALine, const QString &AText)
{
    QFile f(ANetFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = Cp1251ToStr(f.readAll()).split(QStringLiteral("\r\n"));
    f.close();
    ASSERT_GT(lines.size(), ALine);
    lines[ALine] = AText;
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(StrToCp1251(lines.join(QStringLiteral("\r\n"))));
}

} // namespace

TEST_F(TPackageTest, AnOldNetworkFileTellsWhyItCannotBeReadAndWhatItLeftOut)
{
    TRecordingPrompts prompts;
    // A node count the file cannot hold: the error says which file and why.
    {
        QTemporaryDir dir;
        const QString base = WriteOldPair(dir.path(), 1, 1, false);
        DamageNetLine(base + QStringLiteral(".yvt"), 8, QStringLiteral("500"));
        try {
            Project->LoadFromFile(base + QStringLiteral(".yvt"));
            ADD_FAILURE() << "a damaged network file was opened";
        } catch (const EQvError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Ошибка чтения файла сети")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("неверное количество узлов (500)")))
                << e.message().toStdString();
        }
    }
    // A segment whose end names no node of the file is left out, and the user is told which.
    {
        QTemporaryDir dir;
        const QString base = WriteOldPair(dir.path(), 2, 2, false);
        ASSERT_TRUE(QFile::remove(base + QStringLiteral(".yvt")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SOURCE_DIR "/tests/plan/data/yvt/net_v8.yvt"),
                                base + QStringLiteral(".yvt")));
        QFile::setPermissions(base + QStringLiteral(".yvt"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        DamageNetLine(base + QStringLiteral(".yvt"), 45, QStringLiteral("9"));
        Project->LoadFromFile(base + QStringLiteral(".yvt"));
        EXPECT_EQ(Project->BaseModel()->Hollant()->GetAreaSize(), 1);
        const QString said = prompts.Texts().join(QLatin1Char('\n'));
        EXPECT_TRUE(said.contains(QStringLiteral("пропущены участки с неверными узлами: 1")))
            << said.toStdString();
    }
}

// ---- the parts of a package: unpacked as used, taken over as stored ------------------------------

namespace {

struct TStored {
    qint64 Size = -1;
    qint64 StoredSize = -1;
    qint64 Crc = -1;
    QByteArray Bytes;
};

// The package's entries by the path they unpack to, folders left out.
QMap<QString, TStored> StoredEntries(const QString &AFileName)
{
    QMap<QString, TStored> stored;
    const TZipArchive zip(AFileName, TZipArchive::TMode::Read);
    for (const TZipEntry &entry : zip.Entries())
        if (!entry.IsDir)
            stored.insert(ZipEntryPath(entry.Name),
                          {entry.Size, entry.StoredSize, entry.Crc,
                           entry.Size < (qint64(16) << 20) ? zip.Read(entry, -1) : QByteArray()});
    return stored;
}

QStringList FilesBelow(const QString &AFolder)
{
    QStringList files;
    for (QDirIterator it(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next().mid(AFolder.size());
    return files;
}

} // namespace

// A package's results are unpacked when they are used, not at open; a save takes over as stored
// what the project did not change (whatever it is, under "Report/"), packs what it changed, and
// leaves out what it removed and a run's unfinished file.
TEST_F(TPackageTest, ResultsAreUnpackedAsUsedAndSavesTakeTheUnchangedOnesAsStored)
{
    const QString saved = SavedPackage();
    const int id = Project->GetModel(1)->ID();
    const QString run = QStringLiteral("Report/XqScen%1.xqresult").arg(id);
    QList<TZipByHandEntry> entries = EntriesOf(saved, [&run](const QString &APath) { return APath == run; });
    entries.append({run, VariedText(1, 300'000)});
    entries.append({QStringLiteral("Report/notes.bin"), VariedText(2, 200'000)});
    entries.append({QStringLiteral("Report/sub/deep.txt"), VariedText(3, 1000)});
    entries.append({QStringLiteral("Report/sub/"), {}});
    entries.append({QStringLiteral("Report/XqScen9.xqresult.run.part"), VariedText(4, 5000)});
    const QString package = Files.filePath(QStringLiteral("results.fmt"));
    ASSERT_TRUE(WriteZipByHand(package, entries));
    const QMap<QString, TStored> source = StoredEntries(package);

    QTemporaryDir otherTemp;
    TFMScenario reopened(nullptr, otherTemp.path());
    reopened.LoadFromFile(package);
    const QString results = reopened.GetResultPath();
    EXPECT_EQ(FilesBelow(results), QStringList()) << "nothing unpacked at open";
    const QString runFile = reopened.GetXqResultFileName(reopened.GetModel(1));
    EXPECT_TRUE(reopened.HasResultFile(runFile));
    EXPECT_FALSE(reopened.HasResultFile(results + QStringLiteral("XqScen9.xqresult.run.part")));

    // Saved without a look at them: every one as it was stored, nothing written for them.
    const QString second = Files.filePath(QStringLiteral("second.fmt"));
    reopened.SaveToFile(second);
    EXPECT_EQ(FilesBelow(results), QStringList());
    QMap<QString, TStored> written = StoredEntries(second);
    for (const QString &path :
         {run, QStringLiteral("Report/notes.bin"), QStringLiteral("Report/sub/deep.txt"),
          QStringLiteral("Report/Report.cmrep")}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(written.contains(path));
        EXPECT_EQ(written[path].StoredSize, source[path].StoredSize);
        EXPECT_EQ(written[path].Crc, source[path].Crc);
        EXPECT_EQ(written[path].Bytes, source[path].Bytes);
    }
    EXPECT_FALSE(written.contains(QStringLiteral("Report/XqScen9.xqresult.run.part")));

    // Shown: unpacked, the same bytes; unchanged, still taken as stored.
    EXPECT_EQ(reopened.FetchResultFile(runFile), QString());
    EXPECT_EQ(ReadTestFile(runFile), source[run].Bytes);
    reopened.SaveToFile(second);
    EXPECT_EQ(StoredEntries(second)[run].StoredSize, source[run].StoredSize);

    // A new run replaces the file (the writers rename): the package gets the new one.
    const QByteArray newRun = VariedText(5, 100'000);
    WriteTestFile(runFile + QStringLiteral(".new"), newRun);
    ASSERT_TRUE(std::rename(QFile::encodeName(runFile + QStringLiteral(".new")).constData(),
                            QFile::encodeName(runFile).constData()) == 0);
    reopened.SaveToFile(second);
    EXPECT_EQ(StoredEntries(second)[run].Bytes, newRun);

    // Removed by the program, unpacked or not: gone from the next package.
    reopened.RemoveResultFile(runFile);
    reopened.RemoveResultFile(results + QStringLiteral("notes.bin"));
    reopened.SaveToFile(second);
    written = StoredEntries(second);
    EXPECT_FALSE(written.contains(run));
    EXPECT_FALSE(written.contains(QStringLiteral("Report/notes.bin")));
    EXPECT_TRUE(written.contains(QStringLiteral("Report/sub/deep.txt")));
    EXPECT_FALSE(reopened.HasResultFile(runFile));
}

// A run still writing its result when the save is taken: its unfinished files are never packed,
// and a package holding one (written by an older copy) leaves it out at the open.
TEST_F(TPackageTest, ARunsUnfinishedResultIsInNeitherThePackageNorTheReopenedProject)
{
    const QString package = SavedPackage();
    const QString runFile = Project->GetXqResultFileName(Project->GetModel(1));
    const QStringList unfinished = {runFile + QStringLiteral(".run.part"), runFile + QStringLiteral(".part"),
                                    Project->GetXqResultShortXmlFileName(Project->GetModel(1)) +
                                        QStringLiteral(".part")};
    for (const QString &file : unfinished)
        WriteTestFile(file, VariedText(7, 927'000));
    Project->SaveToFile(package);
    const QMap<QString, TStored> written = StoredEntries(package);
    for (const QString &path : written.keys())
        EXPECT_FALSE(path.endsWith(QStringLiteral(".part"))) << path.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("Report/") + QFileInfo(runFile).fileName()));

    // An older package that holds one.
    QList<TZipByHandEntry> entries;
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        entries.append({it.key(), it.value().Bytes});
    entries.append({QStringLiteral("Report/") + QFileInfo(unfinished[0]).fileName(), VariedText(8, 1000)});
    const QString older = Files.filePath(QStringLiteral("older.fmt"));
    ASSERT_TRUE(WriteZipByHand(older, entries));
    QTemporaryDir otherTemp;
    TFMScenario reopened(nullptr, otherTemp.path());
    reopened.LoadFromFile(older);
    const QString left = reopened.GetResultPath() + QFileInfo(unfinished[0]).fileName();
    EXPECT_FALSE(reopened.HasResultFile(left));
    EXPECT_EQ(reopened.FetchResultFile(left), QString());
    EXPECT_FALSE(QFileInfo::exists(left));
    reopened.SaveToFile(older);
    for (const QString &path : StoredEntries(older).keys())
        EXPECT_FALSE(path.endsWith(QStringLiteral(".part"))) << path.toStdString();
}

// A list naming one attached file 10,000 times: the file goes into the package once, quickly, and
// the list reads back as one item.
TEST_F(TPackageTest, EachAttachedFileGoesIntoThePackageOnceWhateverTheListSays)
{
    const QString source = Files.filePath(QStringLiteral("смета.txt"));
    WriteTestFile(source, VariedText(9, 1 << 20));
    TAttachItem *first = Project->AttachList()->AddFromFile(source);
    ASSERT_NE(first, nullptr);
    for (int i = 1; i < 10'000; ++i) {
        auto item = std::make_unique<TAttachItem>();
        item->SetName(QStringLiteral("копия %1").arg(i));
        item->SetFileName(first->FileName());
        Project->AttachList()->Add(std::move(item));
    }
    const QString package = Files.filePath(QStringLiteral("attached.fmt"));
    QElapsedTimer timer;
    timer.start();
    Project->SaveToFile(package);
    EXPECT_LT(timer.elapsed(), 10'000);
    EXPECT_LT(QFileInfo(package).size(), 4 << 20);
    int attached = 0;
    for (const QString &path : StoredEntries(package).keys())
        attached += path.startsWith(QStringLiteral("Attachments/")) ? 1 : 0;
    EXPECT_EQ(attached, 1);

    QTemporaryDir otherTemp;
    TFMScenario reopened(nullptr, otherTemp.path());
    reopened.LoadFromFile(package);
    ASSERT_EQ(reopened.AttachList()->Count(), 1);
    EXPECT_EQ(reopened.AttachList()->Item(0)->Name(), first->Name());
    EXPECT_EQ(ReadTestFile(reopened.AttachList()->GetFileName(reopened.AttachList()->Item(0))),
              ReadTestFile(source));
}

// The window's part of a save costs the same whatever the size of the files: a changed picture is
// taken by a second name of its file, the parts unchanged since the open not at all.
TEST_F(TPackageTest, ASaveTakesTheChangedFilesByASecondNameAndTheOthersNotAtAll)
{
    const QString package = SavedPackage();
    QTemporaryDir otherTemp;
    TFMScenario reopened(nullptr, otherTemp.path());
    reopened.LoadFromFile(package);
    reopened.BackImages()->SetImage(0, Filled(50, 40, qRgb(1, 2, 3)));
    const QString picture = reopened.BackImages()->GetImageFileName(0);
    const QString savePath = reopened.GetSavePath();
    const std::unique_ptr<TProjectSave> save = reopened.BeginSave(package);
    const QStringList taken = FilesBelow(savePath);
    const QString imageDir = QFileInfo(QDir::cleanPath(reopened.BackImages()->Directory())).fileName();
    EXPECT_EQ(taken, QStringList{imageDir + QLatin1Char('/') + QFileInfo(picture).fileName()});
    struct stat own {
    }, snapshot{};
    ASSERT_EQ(::stat(QFile::encodeName(picture).constData(), &own), 0);
    ASSERT_EQ(::stat(QFile::encodeName(savePath + taken.value(0)).constData(), &snapshot), 0);
    EXPECT_EQ(own.st_ino, snapshot.st_ino) << "a second name, not a copy";
    // Changed again while the save is written: the package holds the picture of the save's moment.
    const QByteArray atSave = ReadTestFile(picture);
    reopened.BackImages()->SetImage(0, Filled(60, 40, qRgb(4, 5, 6)));
    save->Write(nullptr);
    save->Finish(true);
    EXPECT_EQ(StoredEntries(package)[imageDir + QLatin1Char('/') + QFileInfo(picture).fileName()].Bytes,
              atSave);
}

// The package the parts are taken from is the one the project was read from, even when another
// program has put another file at its name since.
TEST_F(TPackageTest, PartsLeftPackedComeFromThePackageThatWasOpened)
{
    const QString package = SavedPackage();
    const QMap<QString, TStored> source = StoredEntries(package);
    QTemporaryDir otherTemp;
    TFMScenario reopened(nullptr, otherTemp.path());
    reopened.LoadFromFile(package);
    const QString other = Files.filePath(QStringLiteral("other.zip"));
    ASSERT_TRUE(WriteZipByHand(other, {{QStringLiteral("fireModel.xml"), "<x/>"}}));
    ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(package).constData()), 0);
    const QString copy = Files.filePath(QStringLiteral("copy.fmt"));
    reopened.SaveToFile(copy);
    const QMap<QString, TStored> written = StoredEntries(copy);
    for (const QString &path : source.keys())
        if (path.startsWith(QStringLiteral("Report/"))) {
            ASSERT_TRUE(written.contains(path)) << path.toStdString();
            EXPECT_EQ(written[path].Bytes, source[path].Bytes) << path.toStdString();
        }
}

// Results of 4 GiB and thousands of folders under "Report/" in a small file: the open unpacks none of
// them and a save copies them as stored, each within seconds and writing about the package's size.
TEST_F(TPackageTest, LargeResultsAreNeitherUnpackedNorCopiedThroughTheDisk)
{
    const QString saved = SavedPackage();
    QList<TZipByHandEntry> entries = EntriesOf(saved);
    for (int i = 1; i <= 4; ++i)
        entries.append({QStringLiteral("Report/XqScen%1.xqresult").arg(i + 10), {}, qint64(1023) << 20});
    for (int i = 0; i < 20'000; ++i)
        entries.append({QStringLiteral("Report/%1/").arg(i), {}});
    const QString package = Files.filePath(QStringLiteral("large.fmt"));
    QTemporaryDir otherTemp;
    TFMScenario reopened(nullptr, otherTemp.path());
    ASSERT_NO_FATAL_FAILURE(WriteAndOpen(reopened, package, entries));
    QElapsedTimer timer;
    qint64 unpacked = 0;
    for (const QString &file : FilesBelow(reopened.TempDir()))
        unpacked += QFileInfo(reopened.TempDir() + file).size();
    EXPECT_LT(unpacked, 1 << 20);
    EXPECT_EQ(QDir(reopened.GetResultPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());

    timer.start();
    const QString second = Files.filePath(QStringLiteral("large2.fmt"));
    reopened.SaveToFile(second);
    EXPECT_LT(timer.elapsed(), 10'000);
    EXPECT_LT(QFileInfo(second).size(), QFileInfo(package).size());
    const QMap<QString, TStored> written = StoredEntries(second);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(written.value(QStringLiteral("Report/XqScen%1.xqresult").arg(i + 10)).Size, qint64(1023)
                                                                                                  << 20);
}
