// The draft model: its comments and media, its folder, and the import that changes the model only
// when an archive was read whole. Archives come from outside: entries leaving the folder, links
// and archives that unpack to far more than their size must be refused without loss.
#include "DraftTestUtils.h"

#include "base/FileUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "common/HostServicesScope.h"
#include "common/ProcessWrites.h"
#include "common/ZipByHand.h"
#include "draft/u_DraftModel.h"
#include "draft/u_DraftModelJSONLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// Each value here is one that ExpectGoodDraftKept looks for: id "old", the name, Heating with ID
// 2, one floor and one item under "MAN". Changing the text means changing those checks too. The
// oversized archives below reuse it as their description, so its content gives no reason to refuse
// them and only their size does.
const QByteArray g_goodDraft = R"({"id": "old", "floors": [{"ID": 1, "LayoutSrc": "plan.png",
    "data": {"MAN": [{"points": [{"x": 1, "y": 1}], "count": 3}]}}],
    "data": {"name": "Старый", "Heating": {"ID": 2}, "commentaries": {"photo": ["photo/a.jpg"]}}})";

// Google Test builds a fresh fixture for each test, so FModel starts without a draft and a test
// that needs one calls LoadGood first. Tests of refused imports then call ExpectGoodDraftKept
// after every attempt, which compares both the model in memory and the files on disk.
class DraftModel : public TDraftFolderTest {
protected:
    // A failed ASSERT leaves only this helper, not the test that called it. The two extra entries
    // are the floor plan and the photo that the draft refers to.
    void LoadGood()
    {
        WriteDraftJsonArchive(Path(QStringLiteral("good.zip")), g_goodDraft,
                              {{QStringLiteral("plan.png"), "png"}, {QStringLiteral("photo/a.jpg"), "jpg"}});
        ASSERT_TRUE(FModel.LoadFromFile(Path(QStringLiteral("good.zip"))));
    }
    // The loaded draft and its files are the good one, and no other draft folder is left.
    void ExpectGoodDraftKept(const char *ACase)
    {
        // Most of the refused drafts carry the id "new", so an import that wrote into the model
        // before failing would show up here.
        EXPECT_EQ(FModel.ID, QStringLiteral("old")) << ACase;
        EXPECT_EQ(FModel.Name, QStringLiteral("Старый")) << ACase;
        EXPECT_EQ(FModel.Fact(dfHeating).ID(), 2) << ACase;
        ASSERT_EQ(FModel.Floors().Count(), 1) << ACase;
        // The "MAN" array has one element whose "count" is 3, and it is expected as a single item,
        // not three.
        EXPECT_EQ(FModel.Floors().Items(0)->DraftItems().Count(), 1) << ACase;
        EXPECT_TRUE(QFileInfo::exists(FModel.TempPathProj() + QStringLiteral("plan.png"))) << ACase;
        EXPECT_TRUE(QFileInfo::exists(FModel.TempPathProj() + QStringLiteral("project.json"))) << ACase;
        // A refused import must also remove the folder it had begun to unpack into, otherwise this
        // count would be 2.
        EXPECT_EQ(DraftFolders().size(), 1) << ACase;
    }

    TDraftModel FModel;
};

TEST_F(DraftModel, MediaCommentsTakeTheirTypeFromTheExtension)
{
    // Only a comment created as ctMedia has its type worked out, and letter case does not matter:
    // "a.PNG" becomes ctPhoto. An extension that is not recognised, "b.JPEG" among them, or a
    // missing one leaves ctMedia. A type given outright wins over the extension, so "f.mp3"
    // created as ctPhoto stays a photo.
    const struct {
        TCommentType Created;
        const char *Value;
        TCommentType Type;
    } cases[] = {
        {ctMedia, "a.PNG", ctPhoto},  {ctMedia, "a.tiff", ctPhoto},      {ctMedia, "b.JPEG", ctMedia},
        {ctMedia, "c.mpeg", ctVideo}, {ctMedia, "c.mkv", ctVideo},       {ctMedia, "d.wma", ctAudio},
        {ctMedia, "e.doc", ctMedia},  {ctMedia, "noextension", ctMedia}, {ctPhoto, "f.mp3", ctPhoto},
        {ctText, "g.jpg", ctText},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TDraftComment(c.Created, QString::fromLatin1(c.Value)).CommentType(), c.Type) << c.Value;
}

TEST_F(DraftModel, DisplayNamesOfCommentsAndKinds)
{
    // For media the name is what follows the last slash, backslash or colon, whatever the
    // platform's own separator is. A text comment is shown whole, since "a/b: c" is wording and
    // not a path.
    EXPECT_EQ(TDraftComment(ctPhoto, QStringLiteral("photos/2021/a.jpg")).DispName(),
              QStringLiteral("a.jpg"));
    EXPECT_EQ(TDraftComment(ctPhoto, QStringLiteral("C:a.jpg")).DispName(), QStringLiteral("a.jpg"));
    EXPECT_EQ(TDraftComment(ctPhoto, QStringLiteral("x\\y.jpg")).DispName(), QStringLiteral("y.jpg"));
    EXPECT_EQ(TDraftComment(ctText, QStringLiteral("a/b: c")).DispName(), QStringLiteral("a/b: c"));
    // itNone has a caption of its own, while numbers outside the known kinds give an empty string.
    // The number just after itObstruction is already outside, so a kind added behind it changes
    // this test.
    EXPECT_EQ(TDraftModel::GetNameItemType(int(TDraftItemType::itNone)), QStringLiteral("<Все элементы>"));
    EXPECT_EQ(TDraftModel::GetNameItemType(int(itObstruction)), QStringLiteral("Полигон"));
    EXPECT_EQ(TDraftModel::GetNameItemType(int(itObstruction) + 1), QString());
    EXPECT_EQ(TDraftModel::GetNameItemType(-1), QString());
}

TEST_F(DraftModel, CommentListCountsItsTypes)
{
    TDraftCommentList list;
    // Photos p0, p1 and p2 are followed by s.wav, which turns into ctAudio. Delete(1) drops p1 and
    // leaves two photos with the sound at index 2, which is the one Extract(2) takes.
    for (int i = 0; i < 3; ++i)
        list.Add(std::make_unique<TDraftComment>(ctPhoto, QStringLiteral("p%1.jpg").arg(i)));
    list.Add(std::make_unique<TDraftComment>(ctMedia, QStringLiteral("s.wav")));
    list.Delete(1);
    EXPECT_EQ(list.IsTypes()[ctPhoto], 2);
    // Extract hands ownership to the caller, and the count of that type must drop at once although
    // the comment itself lives on.
    std::unique_ptr<TDraftComment> taken = list.Extract(2);
    EXPECT_EQ(taken->CommentType(), ctAudio);
    EXPECT_EQ(list.IsTypes()[ctAudio], 0);
    list.Clear();
    EXPECT_EQ(list.IsTypes()[ctPhoto], 0);
}

TEST_F(DraftModel, MediaOpenOnlyInsideTheDraftFolderAndCloseOnce)
{
    LoadGood();
    // Both lists are captured by reference in the host callbacks. They are declared before the
    // scope object and so outlive it.
    QStringList started;
    std::vector<std::int64_t> closed;
    THostServicesScope host;
    // The handle is the number of starts so far, 1 for the first and 2 for the second. That lets
    // the check on the closed handles tell which playback was ended.
    HostServices().StartMedia = [&](const QString &AFile, bool) -> std::int64_t {
        started << AFile;
        return started.size();
    };
    HostServices().CloseMedia = [&](std::int64_t AHandle) { closed.push_back(AHandle); };
    const QString folder = FModel.TempPathProj();
    TDraftComment photo(ctPhoto, QStringLiteral("photo/a.jpg"));
    EXPECT_TRUE(photo.Open(folder, false));
    EXPECT_TRUE(photo.Open(folder, true)) << "a second start closes the first";
    EXPECT_EQ(closed, (std::vector<std::int64_t>{1}));
    // Close reports whether there was a playback to end, so the second call in a row gives false.
    EXPECT_TRUE(photo.Close());
    EXPECT_FALSE(photo.Close());
    // Outside the folder, missing, or a text: nothing starts.
    QFile outside(Path(QStringLiteral("secret.jpg")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // The link's own path lies inside the draft folder and only its target is outside. Comparing
    // the text of the path would let it through, so the real location has to be checked.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("secret.jpg")), folder + QStringLiteral("link.jpg")));
    for (const QString &value : {QStringLiteral("../secret.jpg"), Path(QStringLiteral("secret.jpg")),
                                 QStringLiteral("link.jpg"), QStringLiteral("missing.jpg")})
        EXPECT_FALSE(TDraftComment(ctPhoto, value).Open(folder, false)) << value.toStdString();
    EXPECT_FALSE(TDraftComment(ctText, QStringLiteral("photo/a.jpg")).Open(folder, false));
    // Still the two starts of photo: none of the refused comments reached the host.
    EXPECT_EQ(started.size(), 2);
}

TEST_F(DraftModel, EveryModelUnpacksIntoItsOwnFolderThatGoesWithIt)
{
    LoadGood();
    // The folder number is the first free one: this model holds 0, so the second model gets 1
    // while both are alive.
    EXPECT_TRUE(FModel.TempPathProj().endsWith(QStringLiteral("tmp_draft_0/")));
    QString second;
    {
        // The inner block ends this model's life, and its folder must be gone right after it.
        TDraftModel other;
        ASSERT_TRUE(other.LoadFromFile(Path(QStringLiteral("good.zip"))));
        second = other.TempPathProj();
        EXPECT_TRUE(second.endsWith(QStringLiteral("tmp_draft_1/")));
    }
    EXPECT_FALSE(QFileInfo::exists(second));
    // Reloading fills a new folder and lets the old one go.
    const QString first = FModel.TempPathProj();
    // The old folder is still in use while the new one is being filled, so the two paths must
    // differ. This order is what lets a failed import fall back on the earlier draft.
    ASSERT_TRUE(FModel.LoadFromFile(Path(QStringLiteral("good.zip"))));
    EXPECT_NE(FModel.TempPathProj(), first);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(DraftFolders().size(), 1);
}

// A start of another copy of the program leaves the folder of a loaded draft alone; once the draft
// goes, its folder and its mark go with it.
TEST_F(DraftModel, TheFolderOfALoadedDraftIsThisCopysOwn)
{
    LoadGood();
    const QString folder = FModel.TempPathProj();
    // The clean-up runs while the draft is loaded, and project.json must still be there
    // afterwards.
    EXPECT_TRUE(RemoveOrphanProjectTempDirs(GetAppTempPath()).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("project.json")));
    ASSERT_TRUE(FModel.LoadFromFile(Path(QStringLiteral("good.zip"))));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The mark lies beside the folder, not in it. The folder path ends with a slash, and cleanPath
    // removes it so that ".lock" joins the folder's name, as in "tmp_draft_0.lock".
    EXPECT_FALSE(QFileInfo::exists(QDir::cleanPath(folder) + QStringLiteral(".lock")));
    EXPECT_TRUE(RemoveOrphanProjectTempDirs(GetAppTempPath()).isEmpty());
    EXPECT_EQ(DraftFolders().size(), 1);
}

TEST_F(DraftModel, AFailedImportKeepsTheDraftLoadedBefore)
{
    LoadGood();
    // An archive without a draft is False; one refused as an archive says why, naming the file once.
    const struct {
        // The last two cases differ in kind: one description is cut off in the middle, the other
        // is valid JSON without a single known key. Both count as an archive without a draft.
        const char *Case;
        std::vector<TDraftArchiveEntry> Entries;
        QString Reason; // empty: no draft
    } refused[] = {
        {"entry with ..",
         {{QStringLiteral("project.json"), "{\"id\": \"new\"}"}, {QStringLiteral("../evil"), "x"}},
         QStringLiteral("В архиве есть элемент «../evil», путь которого ведёт за пределы папки.")},
        {"absolute entry",
         {{QStringLiteral("project.json"), "{\"id\": \"new\"}"}, {QStringLiteral("/tmp/evil"), "x"}},
         QStringLiteral("В архиве есть элемент «/tmp/evil», путь которого ведёт за пределы папки.")},
        {"link entry",
         {{QStringLiteral("project.json"), "{\"id\": \"new\"}"}, {QStringLiteral("up"), "/etc", true}},
         QStringLiteral("В архиве есть символическая ссылка «up».")},
        {"no json", {{QStringLiteral("project.json"), "{\"id\": "}}, QString()},
        {"nothing known", {{QStringLiteral("project.json"), "{\"other\": 1}"}}, QString()},
    };
    const QString bad = Path(QStringLiteral("bad.zip"));
    // Messages are compared whole, so the prefix with the path in the platform's own notation is
    // built once here and the reason follows on a new line.
    const QString head =
        QStringLiteral("Ошибка при открытии файла: ") + QDir::toNativeSeparators(bad) + u'\n';
    for (const auto &c : refused) {
        WriteDraftArchive(bad, c.Entries);
        if (c.Reason.isEmpty())
            EXPECT_FALSE(FModel.LoadFromFile(bad)) << c.Case;
        else
            try {
                FModel.LoadFromFile(bad);
                // Reached whether the load returned true or false, because these cases must throw.
                ADD_FAILURE() << c.Case << " loaded";
            } catch (const EQvError &e) {
                EXPECT_EQ(e.message(), head + c.Reason) << c.Case;
            }
        ExpectGoodDraftKept(c.Case);
    }
    // After the loop bad.zip still holds the last case, "nothing known", for which loading
    // returned false without an exception. The words for the user come from this separate call.
    EXPECT_EQ(DraftOpenErrorText(bad), head + QStringLiteral("В архиве нет черновика обследования: файла "
                                                             "«project.json» нет или он повреждён."));
    QFile notZip(Path(QStringLiteral("not.zip")));
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    // The text begins with the letters a real ZIP signature begins with, so those two alone must
    // not be enough to accept it.
    notZip.write("PK but no archive");
    notZip.close();
    EXPECT_THROW(FModel.LoadFromFile(notZip.fileName()), EQvError);
    ExpectGoodDraftKept("no archive");
    EXPECT_THROW(FModel.LoadFromFile(Path(QStringLiteral("missing.zip"))), EQvError);
    ExpectGoodDraftKept("missing archive");

    // Errors of the reading reach the caller, the draft stays.
    const QByteArray raising[] = {
        R"json({"id": "new", "floors": [{"ID": 1, "data": {"MAN": [{"points": [{"x": 0, "y": 0}], "color": "HSL(10,20)"}]}}]})json",
        R"({"id": "new", "data": {"WorkingHours": {"from": "когда-нибудь"}}})", "[]"};
    // Unlike the truncated text above, these parse as JSON and fail on their content: a colour
    // with two components, a time that is no time, and an array at the root. In the first two the
    // new id stands before the bad value, so a reader filling the live model directly would be
    // caught.
    for (const QByteArray &json : raising) {
        WriteDraftJsonArchive(Path(QStringLiteral("bad.zip")), json);
        EXPECT_THROW(FModel.LoadFromFile(Path(QStringLiteral("bad.zip"))), EQvError) << json.constData();
        ExpectGoodDraftKept(json.constData());
    }
}

TEST_F(DraftModel, ArchivesThatUnpackToFarMoreThanTheirSizeAreRefused)
{
    LoadGood();
    // The limit is a hundred times the archive's size, held between 64 MB and 2048 MB. Size 0 is
    // raised to 64 MB, 1 MB gives 100 MB, and 1 GB would give 102400 MB and is cut to 2048 MB.
    const qint64 limit = UnzipSizeLimit(0);
    EXPECT_EQ(limit, qint64(64) << 20);
    EXPECT_EQ(UnzipSizeLimit(qint64(1) << 30), qint64(2048) << 20);
    EXPECT_EQ(UnzipSizeLimit(qint64(1) << 20), qint64(100) << 20);
    // Zeros compress about a thousandfold: a few hundred kilobytes that would unpack past the limit.
    const QByteArray zeros(int(limit / 2 + 1), '\0');
    // Each file is 33554433 bytes, which fits the limit of 67108864 alone, but together they
    // exceed it by two bytes. The sizes must therefore be added up over the whole archive.
    WriteDraftJsonArchive(Path(QStringLiteral("bomb.zip")), g_goodDraft,
                          {{QStringLiteral("a.bin"), zeros}, {QStringLiteral("b.bin"), zeros}});
    // Below a hundredth of the limit, the hundredfold rule gives less than 64 MB, so the lower
    // bound applies and the message names 64 MB.
    ASSERT_LT(QFileInfo(Path(QStringLiteral("bomb.zip"))).size(), limit / 100);
    try {
        FModel.LoadFromFile(Path(QStringLiteral("bomb.zip")));
        ADD_FAILURE() << "a bomb loaded";
    } catch (const EQvError &e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\nРаспакованные файлы больше допустимых 64 МБ.")))
            << e.message().toStdString();
    }
    ExpectGoodDraftKept("too big");
    const QString target = Path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(target));
    // ExtractZip reports a refusal as a non-empty text instead of throwing. The target must stay
    // empty, without even the first file, which would have fitted.
    EXPECT_FALSE(ExtractZip(Path(QStringLiteral("bomb.zip")), target).isEmpty());
    EXPECT_TRUE(QDir(target).isEmpty());
}

// The description is bounded by what its reader takes (64 MB) before and while it is unpacked,
// whatever room the archive's budget leaves (here 100 MB, a hundred times a draft of 1 MB): one
// declaring 80 MB is refused unwritten, one declaring ten bytes is stopped at the bound.
TEST_F(DraftModel, TheDescriptionIsBoundedByItsReaderBeforeAndWhileItIsUnpacked)
{
    LoadGood();
    constexpr qint64 MiB = qint64(1) << 20;
    QByteArray photo(int(MiB), '\0');
    // Random bytes hardly compress, so the photo keeps the archive at about 1 MB or more and its
    // budget at 100 MB. The fixed seed makes every run the same, and the size is a multiple of
    // four, so the words fill it completely.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(photo.data()), photo.size() / 4);
    const struct {
        const char *What;
        // The size written into the archive's headers: -1 leaves the true one, and ten makes the
        // headers understate the content, so the excess can only be noticed while unpacking.
        qint64 Claimed;
        QString Reason;
    } cases[] = {
        {"declares 80 MB", -1,
         QStringLiteral("\nЭлемент «project.json» размером 81 МБ больше допустимых 64 МБ.")},
        {"declares ten bytes", 10, QStringLiteral(": элемент «project.json» больше допустимых 64 МБ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString archive = Path(QStringLiteral("large.zip"));
        ASSERT_TRUE(
            WriteZipByHand(archive, {{QStringLiteral("project.json"), g_goodDraft, 80 * MiB, c.Claimed},
                                     {QStringLiteral("p/1.jpg"), photo}}));
        // The budget must be above the 80 MB of the description, otherwise the refusal could come
        // from the limit on the whole archive and the test would prove nothing about the
        // description's own bound.
        ASSERT_GE(UnzipSizeLimit(QFileInfo(archive).size()), 100 * MiB);
        // Taken after the archive is written, so that its own bytes do not count.
        const qint64 written = ProcessBytesWritten();
        try {
            FModel.LoadFromFile(archive);
            ADD_FAILURE() << "loaded";
        } catch (const EQvError &e) {
            EXPECT_TRUE(e.message().endsWith(c.Reason)) << e.message().toStdString();
        }
        // Up to 64 MB of the description may be written before it is stopped, and 2 MB are left
        // for the photo and small files. Unpacking all 80 MB would go over this.
        EXPECT_LT(ProcessBytesWritten() - written, 66 * MiB);
        ExpectGoodDraftKept(c.What);
    }
}

TEST_F(DraftModel, ALoaderNeedsAModel)
{
    // The missing model is refused in the constructor, before there is any JSON to read.
    EXPECT_THROW(TDraftModelJSONLoader(nullptr), EQvAssertion);
}

TEST_F(DraftModel, Utf8FallbackRestoresOnlyTextsThatWereUtf8)
{
    const QString word = QStringLiteral("Лестница");
    EXPECT_EQ(DecodeUtf8Fallback(word), word) << "a real code page 1251 text stays";
    // Each of the eight Cyrillic letters takes two bytes in UTF-8, so reading those bytes as code
    // page 1251 gives sixteen wrong characters, which must turn back into the word.
    EXPECT_EQ(DecodeUtf8Fallback(Cp1251ToStr(word.toUtf8())), word);
    EXPECT_EQ(DecodeUtf8Fallback(QStringLiteral("plain")), QStringLiteral("plain"));
    // Neither "²" nor "✓" exists in code page 1251, so this text cannot be the result of such a
    // misreading and has to stay.
    EXPECT_EQ(DecodeUtf8Fallback(QStringLiteral("м² ✓")), QStringLiteral("м² ✓"));
}

TEST_F(DraftModel, FloorsAndTheirIndexes)
{
    TDraftFloorList floors;
    floors.Add(std::make_unique<TDraftFloor>(3));
    // Indexes run from 0 to the count less one and have nothing to do with the floor's number:
    // floor 3 is at index 0.
    EXPECT_TRUE(floors.AllowIndex(0));
    EXPECT_FALSE(floors.AllowIndex(1));
    EXPECT_FALSE(floors.AllowIndex(-1));
    EXPECT_EQ(floors.Items(0)->DispName(), QStringLiteral("Этаж №3"));
    // A negative scale is not taken over, and the floor then reports 1.
    floors.Items(0)->SetElScale(-2);
    EXPECT_DOUBLE_EQ(floors.Items(0)->ElScale(), 1);
}

} // namespace

namespace {

// Copies a room's height onto a double when "HEIGHT" may be copied.
class TRoomHeightTransmitter : public TDraftItemTransmitter {
public:
    using TDraftItemTransmitter::TDraftItemTransmitter;

protected:
    // The cast to a room is unchecked and relies on AllowTarget admitting only rooms. ATag must
    // point to a double owned by the caller, which is left untouched when "height" was not named.
    bool DoTransmit(TDraftItem *AItem, void *ATag) override
    {
        if (!Transmitable(QStringLiteral("height")))
            return false;
        *static_cast<double *>(ATag) = static_cast<TDraftItemRoom *>(AItem)->Height;
        return true;
    }
    // Looks at the item being copied from and ignores the tag, which is why a transmitter made
    // from a door is refused below.
    bool AllowTarget(TDraftItem *AItem, void *) const override { return AItem->ItemType() == itRoom; }
};

TEST(DraftTransmitter, CopiesOnlyNamedParametersOntoAllowedTargets)
{
    TDraftItemRoom room;
    room.Height = 3.5;
    TRoomHeightTransmitter transmitter(&room);
    double target = 0;
    // With no parameter named nothing may be copied, so a transmitter does nothing until AddParam
    // is called.
    EXPECT_FALSE(transmitter.Transmitable(QStringLiteral("height")));
    EXPECT_FALSE(transmitter.Transmit(&target));
    EXPECT_FALSE(transmitter.Transmit(nullptr));
    // Added as "Height" but asked for as "height": names are compared without regard to case.
    transmitter.AddParam(QStringLiteral("Height"));
    EXPECT_TRUE(transmitter.Transmit(&target));
    EXPECT_DOUBLE_EQ(target, 3.5);
    EXPECT_FALSE(transmitter.Transmitable(QStringLiteral("width")));
    TRoomHeightTransmitter every(&room);
    // The word "all" stands for every parameter, so "height" passes without being named.
    every.AddParam(QStringLiteral("all"));
    EXPECT_TRUE(every.Transmitable(QStringLiteral("height")));
    TDraftItemDoor door;
    TRoomHeightTransmitter fromDoor(&door);
    EXPECT_FALSE(fromDoor.AllowTransmit(&target));
}

} // namespace
