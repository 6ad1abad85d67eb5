// The update check against a small HTTP server on 127.0.0.1 run by the test itself.
#include "base/md5.h"
#include "base/misc_Files.h"
#include "base/u_GlobalState.h"
#include "base/ui/DlgUtils.h"
#include "common/HostServicesScope.h"
#include "common/RecordingPrompts.h"
#include "common/TestHelpers.h"
#include "shell/UpdateUtils.h"
#include "shell/ui/u_Actions.h"
#include "shell/ui/u_UpdateCheck.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

namespace {

// Answers GET requests by path; unknown paths get 404.
class TTestHttpServer : public QObject {
public:
    // Tests fill this by position, as in {longAnswer, 200, 0, 256 * 1024, 5}, so the order of the
    // fields matters. Naming only the body gives an immediate 200 answer sent in one piece.
    struct TRoute {
        QByteArray Body;
        int Status = 200;
        int DelayMs = 0;    // before the answer starts
        int ChunkSize = 0;  // > 0: the body is sent in pieces...
        int ChunkGapMs = 0; // ...with this pause between them
    };

    TTestHttpServer()
    {
        // No port is given, so the system picks a free one. Base() therefore has to be asked for
        // the address after this call.
        EXPECT_TRUE(FServer.listen(QHostAddress::LocalHost));
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = FServer.nextPendingConnection())
                Accept(socket);
        });
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(FServer.serverPort()); }
    // Replaces an earlier route for the path. A request already being answered keeps the copy it
    // took, so the change reaches later requests only.
    void Set(const QByteArray &APath, const TRoute &ARoute) { FRoutes[APath] = ARoute; }
    // Hits accumulate over the whole test and include paths answered with 404. The count() test is
    // needed because at() throws for a path that was never asked for.
    int Hits(const QByteArray &APath) const { return FHits.count(APath) ? FHits.at(APath) : 0; }

private:
    void Accept(QTcpSocket *ASocket)
    {
        // The headers may arrive over several readyRead signals, so the text is gathered in a
        // buffer that the handler shares between its calls.
        auto request = std::make_shared<QByteArray>();
        connect(ASocket, &QTcpSocket::disconnected, ASocket, &QObject::deleteLater);
        connect(ASocket, &QTcpSocket::readyRead, this, [this, ASocket, request] {
            *request += ASocket->readAll();
            // The blank line ends the headers; until it has come, the request is incomplete.
            if (!request->contains("\r\n\r\n"))
                return;
            // "GET /files/setup.exe HTTP/1.1" split at blanks has the path as its second item.
            // value(1) gives an empty path when there is none, which then gets the 404 route.
            const QByteArray path = request->split(' ').value(1);
            ++FHits[path];
            const auto it = FRoutes.find(path);
            const TRoute route = it != FRoutes.end() ? it->second : TRoute{"not found", 404};
            // The socket is the timer's context object, so a client that hangs up during the delay
            // cancels the answer. The route is captured by value because the test may replace it
            // meanwhile.
            QTimer::singleShot(route.DelayMs, ASocket, [ASocket, route] { Send(ASocket, route); });
        });
    }
    static void Send(QTcpSocket *ASocket, const TRoute &ARoute)
    {
        // The length announced is that of the route's whole body, also when it goes out in pieces.
        // A body cut short by a test is thus a complete HTTP answer, and only the size promised in
        // the update answer shows that bytes are missing.
        ASocket->write("HTTP/1.1 " + QByteArray::number(ARoute.Status) + " X\r\nContent-Length: " +
                       QByteArray::number(ARoute.Body.size()) + "\r\nConnection: close\r\n\r\n");
        if (ARoute.ChunkSize <= 0) {
            ASocket->write(ARoute.Body);
            // Qt closes the connection only after the written data has gone out, so the body is
            // not cut off here.
            ASocket->disconnectFromHost();
            return;
        }
        auto sent = std::make_shared<int>(0);
        // As a child of the socket the timer dies with it, which ends the sending when the client
        // aborts. The offset is shared because it has to outlive each tick.
        auto *timer = new QTimer(ASocket);
        QObject::connect(timer, &QTimer::timeout, ASocket, [ASocket, ARoute, sent, timer] {
            // mid() stops at the end of the body, so the last piece may be shorter than ChunkSize.
            ASocket->write(ARoute.Body.mid(*sent, ARoute.ChunkSize));
            *sent += ARoute.ChunkSize;
            if (*sent >= ARoute.Body.size()) {
                timer->stop();
                ASocket->disconnectFromHost();
            }
        });
        timer->start(ARoute.ChunkGapMs);
    }

    QTcpServer FServer;
    std::map<QByteArray, TRoute> FRoutes;
    std::map<QByteArray, int> FHits;
};

const QByteArray AnswerPath = "/api/v1/getLastVersion/";
const QByteArray FilePath = "/files/setup.exe";

QString Bumped(const QString &AVersion, int ADelta)
{
    QStringList parts = AVersion.split(QLatin1Char('.'));
    parts.last() = QString::number(parts.last().toInt() + ADelta);
    return parts.join(QLatin1Char('.'));
}

// Builds the server's JSON. ASize goes in without quotes, so a caller can pass 12345, 12345.9 or a
// text with its own quotes. ANames replaces the four member names to test other spellings;
// "History" keeps its name.
QByteArray Answer(const QString &AVersion, const QString &AUrl, const QByteArray &AMd5,
                  const QByteArray &ASize, const char *ANames[4] = nullptr)
{
    static const char *names[4] = {"Version", "Url", "MD5", "Size"};
    const char **n = ANames ? ANames : names;
    return QByteArray("{\"") + n[0] + "\":\"" + AVersion.toUtf8() + "\",\"" + n[1] + "\":\"" +
           QByteArray(AUrl.toUtf8()).replace("\\", "\\\\") + "\",\"" + n[2] + "\":\"" + AMd5 + "\",\"" +
           n[3] + "\":" + ASize + ",\"History\":\"Исправления\"}";
}

// Runs whole checks against the local server with no one at the screen. SetUp() points the global
// update settings at FHttp and installs handlers that answer the offer and record what was shown;
// a test then sets the routes and FOfferAnswer, calls RunCheck() and compares the recorded lists.
// These lists grow across several checks in one test unless it clears them.
class UpdateCheck : public testing::Test {
protected:
    THostServicesScope FHost;
    void SetUp() override
    {
        // The settings are global to the process, so the old ones are kept for TearDown() to put
        // back.
        FSaved = GlobalState().Update();
        TUpdateParams params;
        params.Server = FHttp.Base();
        GlobalState().SetUpdate(params);
        // A file left by an earlier test could be taken as already downloaded, and the server
        // would then not be asked for it.
        QDir(GetDownloadsPath()).removeRecursively();
        FInstaller = QByteArray(200000, 'q');
        FInstallerMd5 = MD5DigestToStr(MD5Buffer(FInstaller.constData(), FInstaller.size()));
        // Prompts of other kinds are left out, so that tests can compare FMessages as a whole with
        // the texts they expect.
        FPrompts.Seen = [this](const TRecordingPrompts::TPrompt &APrompt) {
            if (APrompt.Kind == TRecordingPrompts::TPrompt::Message ||
                APrompt.Kind == TRecordingPrompts::TPrompt::Question)
                FMessages << APrompt.Text;
        };
        // The offer: its text and check box read off the window, then FOfferAnswer's button
        // pressed (10 and up: with the box ticked).
        FPrompts.OnRun<TMemoMessageDlg>([this](TMemoMessageDlg &AOffer) {
            FOffers << AOffer.Memo()->toPlainText();
            FOfferCheck = AOffer.CheckBox() != nullptr ? AOffer.CheckBox()->text() : QString();
            // Set in both directions, so the box never depends on its initial state. With
            // FOfferAnswer 11 it is ticked and button 11 % 10 = 1 is pressed.
            if (AOffer.CheckBox() != nullptr)
                AOffer.CheckBox()->setChecked(FOfferAnswer >= 10);
            const QList<QPushButton *> buttons = PanelButtons(AOffer.ButtonsPanel());
            EXPECT_EQ(buttons.size(), 2);
            // value() gives null for an index out of range, so a window with too few buttons fails
            // the test instead of crashing it.
            if (QPushButton *pressed = buttons.value(FOfferAnswer % 10))
                pressed->click();
            return AOffer.result();
        });
        // Records the folder in place of opening a real file manager, and reports success to the
        // caller.
        HostServices().OpenWithDesktop = [this](const QUrl &AFolder) {
            FOpened << AFolder.toLocalFile();
            return true;
        };
    }
    void TearDown() override
    {
        GlobalState().SetUpdate(FSaved);
        QDir(GetDownloadsPath()).removeRecursively();
    }
    // An empty digest or size stands for the right one of FInstaller, so a test passes only what
    // it wants to differ.
    void ServeAnswer(const QString &AVersion, const QByteArray &AMd5 = QByteArray(),
                     const QByteArray &ASize = {}, int ADelayMs = 0)
    {
        TTestHttpServer::TRoute route;
        route.Body = Answer(AVersion, FHttp.Base() + QString::fromLatin1(FilePath),
                            AMd5.isEmpty() ? FInstallerMd5 : AMd5,
                            ASize.isEmpty() ? QByteArray::number(FInstaller.size()) : ASize);
        route.DelayMs = ADelayMs;
        FHttp.Set(AnswerPath, route);
    }
    // Runs one check to its end.
    void RunCheck(bool AModeAuto)
    {
        // The end of a check is seen by its object being destroyed: the QPointer then becomes
        // null. A raw pointer would be left dangling.
        QPointer<TUpdateCheck> check = TUpdateCheck::Start(nullptr, AModeAuto);
        QElapsedTimer timer;
        timer.start();
        // The test server lives in this same thread and can answer only while qWait() processes
        // events. The time limit keeps a check that hangs from blocking the test program.
        while (check && timer.elapsed() < 20000)
            QTest::qWait(10);
        // This assertion returns from RunCheck() only; the calling test goes on, though it is
        // marked as failed.
        ASSERT_TRUE(check.isNull()) << "the check did not end";
    }
    QStringList DownloadedFiles() const
    {
        // Hidden and system files are listed too, so a partial file under such a name is also
        // noticed.
        return QDir(GetDownloadsPath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    TTestHttpServer FHttp;
    TUpdateParams FSaved;
    QByteArray FInstaller;
    QByteArray FInstallerMd5;
    QStringList FMessages;
    TRecordingPrompts FPrompts;
    QStringList FOffers;
    QStringList FOpened;
    QString FOfferCheck;
    int FOfferAnswer = 1; // "Отмена"
};

} // namespace

TEST(UpdateUtils, VersionsCompareAsNormalisedTexts)
{
    // Each part is padded to four digits: 2, 4, 0, 5 become 0002, 0004, 0000, 0005. A longer part
    // is kept whole, as 12345 below shows.
    EXPECT_EQ(NormalizeVersion(QStringLiteral("2.4.0.5")), QStringLiteral("0002000400000005"));
    EXPECT_EQ(NormalizeVersion(QStringLiteral("12345.1")), QStringLiteral("123450001"));
    struct Case {
        const char *server, *running;
        bool offered;
    };
    const Case cases[] = {
        {"2.4.0.10", "2.4.0.9", true},
        {"2.4.0.9", "2.4.0.9", false},
        {"2.4.0.8", "2.4.0.9", false},
        {"3.0", "2.9.9.9", true},
    };
    for (const Case &c : cases) {
        TFMUpdater updater(QStringLiteral("http://127.0.0.1/"), QStringLiteral("/tmp"),
                           QString::fromLatin1(c.running));
        ASSERT_TRUE(updater.ParseAnswer(
            Answer(QString::fromLatin1(c.server), QStringLiteral("http://127.0.0.1/a.exe"), "00", "1")));
        EXPECT_EQ(updater.NeedUpdate(), c.offered) << c.server << " vs " << c.running;
    }
}

TEST(UpdateUtils, AnswerMembersAndTheirForms)
{
    static const char *lower[4] = {"version", "url", "md5", "size"};
    static const char *upper[4] = {"VERSION", "URL", "MD5", "SIZE"};
    static const char *noUrl[4] = {"Version", "Link", "MD5", "Size"};
    struct Case {
        const char *what;
        QByteArray answer;
        bool accepted;
        qint64 size;
    };
    const QString url = QStringLiteral("http://127.0.0.1/setup.exe");
    // A fractional size is cut, not rounded: 12345.9 gives 12345. Zero passes the parser, although
    // the download test further down expects such an offer to end in an error.
    const Case cases[] = {
        {"usual", Answer("2.4.0.6", url, "ab", "12345"), true, 12345},
        {"lower-case names", Answer("2.4.0.6", url, "ab", "12345", lower), true, 12345},
        {"upper-case names", Answer("2.4.0.6", url, "ab", "12345", upper), true, 12345},
        {"fractional size", Answer("2.4.0.6", url, "ab", "12345.9"), true, 12345},
        {"size as text", Answer("2.4.0.6", url, "ab", "\"77\""), true, 77},
        {"zero size", Answer("2.4.0.6", url, "ab", "0"), true, 0},
        {"missing member", Answer("2.4.0.6", url, "ab", "1", noUrl), false, 0},
        {"version with a slash", Answer("2.4/../0.6", url, "ab", "1"), false, 0},
        {"version with letters", Answer("2.4.0.6b", url, "ab", "1"), false, 0},
        {"not an object", "[1,2]", false, 0},
        {"not JSON", "<html>", false, 0},
        {"first of two spellings wins", R"({"version":"1.0","Version":"9.9","Url":"u","MD5":"m","Size":1})",
         true, 1},
    };
    for (const Case &c : cases) {
        TFMUpdater updater(QStringLiteral("http://127.0.0.1/"), QStringLiteral("/tmp"),
                           QStringLiteral("1.0"));
        EXPECT_EQ(updater.ParseAnswer(c.answer), c.accepted) << c.what;
        if (c.accepted)
            EXPECT_EQ(updater.Size(), c.size) << c.what;
    }
    TFMUpdater updater(QStringLiteral("http://127.0.0.1/"), QStringLiteral("/tmp"), QStringLiteral("1.0"));
    // The spelling that comes first in the text wins, even over the usual "Version". The digest is
    // turned to upper case, and a missing History gives an empty text without refusing the answer.
    ASSERT_TRUE(updater.ParseAnswer(R"({"version":"1.0","Version":"9.9","Url":"u","md5":"aBc","Size":1})"));
    EXPECT_EQ(updater.LastVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(updater.MD5(), QStringLiteral("ABC"));
    EXPECT_EQ(updater.History(), QString());
}

// What the network sends is read within bounds: deep nesting and long answers are refused, not
// parsed; nesting within the bound is read, and only blanks may follow the answer's object.
TEST(UpdateUtils, HostileAnswersAreRefusedWithinBounds)
{
    const QByteArray usual = Answer("2.4.0.6", QStringLiteral("http://127.0.0.1/setup.exe"), "ab", "1");
    // A depth of 2 gives "[[]]".
    const auto nested = [](int ADepth) { return QByteArray(ADepth, '[') + QByteArray(ADepth, ']'); };
    const auto withMember = [&](const QByteArray &AValue) {
        // Cuts off the closing brace, adds a member named x and closes the object again, so the
        // answer stays usable and only the added value is on trial.
        return usual.chopped(1) + ",\"x\":" + AValue + "}";
    };
    struct Case {
        const char *what;
        QByteArray answer;
        bool accepted;
    };
    // The rows place the nesting bound between 200 and 300 levels within a member. The long text
    // alone has MaxAnswerBytes characters, so the rest of the answer pushes it over the limit. The
    // NUL byte lands inside the first member name, after the five characters {"Ver.
    const Case cases[] = {
        {"100,000 brackets", nested(100000), false},
        {"200,000 brackets", nested(200000), false},
        {"nesting past the bound inside a member", withMember(nested(300)), false},
        {"nesting within the bound inside a member", withMember(nested(200)), true},
        {"longer than an answer can be", withMember('"' + QByteArray(TFMUpdater::MaxAnswerBytes, 'a') + '"'),
         false},
        {"blanks after the object", usual + " \r\n\t", true},
        {"text after the object", usual + " x", false},
        {"a second object", usual + usual, false},
        {"a NUL byte inside", usual.left(5) + QByteArray(1, '\0') + usual.mid(5), false},
        {"empty", QByteArray(), false},
    };
    for (const Case &c : cases) {
        TFMUpdater updater(QStringLiteral("http://127.0.0.1/"), QStringLiteral("/tmp"),
                           QStringLiteral("1.0"));
        EXPECT_EQ(updater.ParseAnswer(c.answer), c.accepted) << c.what;
        if (c.accepted)
            EXPECT_EQ(updater.LastVersion(), QStringLiteral("2.4.0.6")) << c.what;
    }
}

TEST(UpdateUtils, DownloadFileNameStaysInTheDownloadsFolder)
{
    struct Case {
        const char *url, *version, *file;
    };
    // The name is the last part of the URL's path with the version put before the extension, dots
    // turned into underscores. Backslashes and an encoded %2F also count as separators, the query
    // is dropped, blanks and brackets are removed, and an empty name becomes "update".
    const Case cases[] = {
        {"http://h/files/setup.exe", "2.4.0.6", "setup_2_4_0_6.exe"},
        {"http://h/a\\b\\inst.msi", "1.0", "inst_1_0.msi"},
        {"http://h/..%2F..%2Fevil.sh", "1.0", "evil_1_0.sh"},
        {"http://h/files/..", "1.0", "._1_0"},
        {"http://h/files/my setup(1).exe?x=/../y", "1.2", "mysetup1_1_2.exe"},
        {"http://h/", "1.0", "update_1_0"},
    };
    for (const Case &c : cases) {
        TFMUpdater updater(QStringLiteral("http://h/"), QStringLiteral("/tmp/dl"), QStringLiteral("0"));
        ASSERT_TRUE(updater.ParseAnswer(
            Answer(QString::fromLatin1(c.version), QString::fromLatin1(c.url), "m", "1")));
        const QString name = updater.DownLoadFileName();
        EXPECT_EQ(QFileInfo(name).absolutePath(), QStringLiteral("/tmp/dl")) << c.url;
        EXPECT_EQ(QFileInfo(name).fileName(), QString::fromLatin1(c.file)) << c.url;
    }
}

TEST_F(UpdateCheck, ManualAndAutomaticAnswersWithoutAnOffer)
{
    // The same version is not newer: a manual check says so, an automatic one stays silent.
    ServeAnswer(GetAppVersion());
    RunCheck(false);
    EXPECT_EQ(FMessages, QStringList{QStringLiteral("У вас установлена последняя версия.")});
    FMessages.clear();
    RunCheck(true);
    EXPECT_TRUE(FMessages.isEmpty());

    // Members missing, nesting deeper than the bound, an answer too long to be one (in pieces).
    const QByteArray longAnswer =
        QByteArray(R"({"Version":"99.0","Url":"x","MD5":"m","Size":1,"History":")") +
        QByteArray(TFMUpdater::MaxAnswerBytes, 'h') + "\"}";
    // The long answer is well-formed JSON with all the members, so its length is the only ground
    // for refusing it. It comes in 256 KiB pieces, 5 ms apart.
    const TTestHttpServer::TRoute refused[] = {
        {R"({"Version":"99.0","Url":"x"})"},
        {QByteArray(100000, '[') + QByteArray(100000, ']')},
        {longAnswer, 200, 0, 256 * 1024, 5},
    };
    for (const TTestHttpServer::TRoute &route : refused) {
        FHttp.Set(AnswerPath, route);
        FMessages.clear();
        RunCheck(false);
        // Has to stop the test on failure, because the next line reads the first element.
        ASSERT_EQ(FMessages.size(), 1);
        EXPECT_TRUE(FMessages[0].startsWith(QStringLiteral("Сервер обновлений временно не доступен.")));
        FMessages.clear();
        RunCheck(true);
        EXPECT_TRUE(FMessages.isEmpty());
    }
    // Two of the refused answers name version 99.0; an offer here would mean that a refused answer
    // had been used.
    EXPECT_TRUE(FOffers.isEmpty());
}

TEST_F(UpdateCheck, AcceptedOfferDownloadsVerifiesAndOpensTheFolder)
{
    const QString newer = Bumped(GetAppVersion(), 1);
    ServeAnswer(newer);
    FHttp.Set(FilePath, {FInstaller});
    FOfferAnswer = 0;
    RunCheck(false);
    ASSERT_EQ(FOffers.size(), 1);
    EXPECT_TRUE(FOffers[0].startsWith(QStringLiteral("Доступна новая версия: ") + newer));
    EXPECT_TRUE(FOffers[0].endsWith(QStringLiteral("Исправления")));
    EXPECT_TRUE(FOfferCheck.isEmpty()); // the box is for the automatic check only
    QString expected = QStringLiteral("setup_") + newer + QStringLiteral(".exe");
    expected.replace(QLatin1Char('.'), QLatin1Char('_'));
    // The replacement above also hit the dot of the extension: "setup_2.4.0.6.exe" became
    // "setup_2_4_0_6_exe", and this restores ".exe".
    expected.replace(QStringLiteral("_exe"), QStringLiteral(".exe"));
    EXPECT_EQ(DownloadedFiles(), QStringList{expected});
    EXPECT_EQ(ReadTestFile(GetDownloadsPath() + expected), FInstaller);
    EXPECT_EQ(FOpened, QStringList{GetDownloadsPath()});
    ASSERT_EQ(FMessages.size(), 1);
    EXPECT_TRUE(FMessages[0].contains(expected)) << FMessages[0].toStdString();

    // A file already there is checked again: intact it is used as it is...
    FMessages.clear();
    RunCheck(false);
    // The hit count still being 1 proves that the file on disk was used; the user is told the
    // result all the same.
    EXPECT_EQ(FHttp.Hits(FilePath), 1);
    EXPECT_EQ(FMessages.size(), 1);
    // ...damaged it is fetched anew.
    QFile damaged(GetDownloadsPath() + expected);
    // ReadWrite does not truncate the file: "Z" replaces the first 'q' and the size stays 200000,
    // so only the digest can reveal the damage.
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    damaged.write("Z");
    damaged.close();
    RunCheck(false);
    EXPECT_EQ(FHttp.Hits(FilePath), 2);
    EXPECT_EQ(ReadTestFile(GetDownloadsPath() + expected), FInstaller);
}

TEST_F(UpdateCheck, BadDownloadsAreRefusedAndLeaveNoFile)
{
    const QString newer = Bumped(GetAppVersion(), 1);
    const QString error =
        QStringLiteral("При скачивании файла произошла ошибка. Повторите попытку обновления позже.");
    struct Case {
        const char *what;
        QByteArray md5;
        QByteArray size;
        QByteArray served;
        QString url;
    };
    const QByteArray bigger = FInstaller + "extra";
    // An empty field means the correct value, so each row spoils one thing. The oversized file
    // carries a matching digest for its 200005 bytes while the answer promises 200000, which
    // leaves the size as the only reason to refuse it.
    const Case cases[] = {
        {"wrong digest", "0123456789ABCDEF0123456789ABCDEF", {}, FInstaller, {}},
        {"short download",
         MD5DigestToStr(MD5Buffer(FInstaller.constData(), FInstaller.size())),
         {},
         FInstaller.left(1000),
         {}},
        {"oversized download", MD5DigestToStr(MD5Buffer(bigger.constData(), bigger.size())), {}, bigger, {}},
        {"zero size", {}, "0", FInstaller, {}},
        {"installer on another host",
         {},
         {},
         FInstaller,
         QStringLiteral("http://localhost.invalid/setup.exe")},
        {"installer on another port", {}, {}, FInstaller, QStringLiteral("http://127.0.0.1:1/setup.exe")},
    };
    FOfferAnswer = 0;
    for (const Case &c : cases) {
        TTestHttpServer::TRoute answer;
        answer.Body = Answer(newer, c.url.isEmpty() ? FHttp.Base() + QString::fromLatin1(FilePath) : c.url,
                             c.md5.isEmpty() ? FInstallerMd5 : c.md5,
                             c.size.isEmpty() ? QByteArray::number(FInstaller.size()) : c.size);
        FHttp.Set(AnswerPath, answer);
        FHttp.Set(FilePath, {c.served});
        FMessages.clear();
        RunCheck(false);
        EXPECT_EQ(FMessages, QStringList{error}) << c.what;
        EXPECT_TRUE(DownloadedFiles().isEmpty())
            << c.what << ": " << DownloadedFiles().join(' ').toStdString();
        // FOpened is not cleared between rows, so a folder opened in one row fails the later ones
        // too.
        EXPECT_TRUE(FOpened.isEmpty()) << c.what;
    }
}

TEST_F(UpdateCheck, CancelInTheProgressWindowAbortsAndLeavesNoPartialFile)
{
    ServeAnswer(Bumped(GetAppVersion(), 1));
    // 200000 bytes in pieces of 4000 make 50 pieces, 20 ms apart, so the download lasts about a
    // second and the click after 200 ms falls in the middle of it.
    TTestHttpServer::TRoute slow{FInstaller};
    slow.ChunkSize = 4000;
    slow.ChunkGapMs = 20;
    FHttp.Set(FilePath, slow);
    FOfferAnswer = 0;
    QPointer<TUpdateCheck> check = TUpdateCheck::Start(nullptr, false);
    ASSERT_TRUE(check);
    QElapsedTimer timer;
    timer.start();
    // The window appears only after the answer has arrived and the offer has been accepted. The
    // loop also ends if the check is gone, which the assertion below then reports.
    while (check && !check->ProgressWindow() && timer.elapsed() < 10000)
        QTest::qWait(10);
    ASSERT_TRUE(check && check->ProgressWindow());
    QDialog *window = check->ProgressWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Скачивание..."));
    QTest::qWait(200); // some of it has arrived
    QPushButton *cancel = window->findChild<QPushButton *>(QStringLiteral("btnCancel"));
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The clock is not restarted: both waits share the same ten seconds.
    while (check && timer.elapsed() < 10000)
        QTest::qWait(10);
    EXPECT_TRUE(check.isNull());
    EXPECT_EQ(FMessages, QStringList{QStringLiteral("Прервано пользователем.")});
    EXPECT_TRUE(DownloadedFiles().isEmpty()) << DownloadedFiles().join(' ').toStdString();
}

TEST_F(UpdateCheck, DeclinedVersionIsNotOfferedAutomaticallyButIsManually)
{
    const QString newer = Bumped(GetAppVersion(), 1);
    ServeAnswer(newer);
    FOfferAnswer = 11; // "Отмена" with "Не предлагать обновляться до этой версии" ticked
    RunCheck(true);
    ASSERT_EQ(FOffers.size(), 1);
    EXPECT_EQ(FOfferCheck, QStringLiteral("Не предлагать обновляться до этой версии"));
    // The declined version is kept in the settings, which is how the next automatic check knows to
    // skip it.
    EXPECT_EQ(GlobalState().Update().IgnorVersion, newer);

    RunCheck(true);
    EXPECT_EQ(FOffers.size(), 1);
    FOfferAnswer = 1;
    RunCheck(false);
    // A manual check offers the version in spite of the stored refusal.
    EXPECT_EQ(FOffers.size(), 2);
    // A still newer version is offered automatically again.
    ServeAnswer(Bumped(GetAppVersion(), 2));
    // Only the exact version declined is skipped, so one step further is enough for a new offer.
    RunCheck(true);
    EXPECT_EQ(FOffers.size(), 3);
    EXPECT_TRUE(FMessages.isEmpty());
}

TEST_F(UpdateCheck, TheWindowKeepsWorkingWhileTheServerIsSlow)
{
    ServeAnswer(GetAppVersion(), {}, {}, 2000);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    QElapsedTimer timer;
    timer.start();
    RunCheck(false);
    // Qt's coarse timers may fire up to 5 percent early, and 2000 ms less 100 is 1900.
    EXPECT_GE(timer.elapsed(), 1900);
    // A tick every 50 ms makes about 40 in two seconds; half of that leaves room for a busy
    // machine.
    EXPECT_GE(ticks, 20); // events kept flowing during the two seconds
    EXPECT_EQ(FMessages, QStringList{QStringLiteral("У вас установлена последняя версия.")});
}

TEST_F(UpdateCheck, NoServerConfiguredIsTheUnavailableServer)
{
    // Only the server is emptied in a copy of the current settings; TearDown() restores the saved
    // ones. An empty address gives the same message as an answer that was refused.
    TUpdateParams params = GlobalState().Update();
    params.Server.clear();
    GlobalState().SetUpdate(params);
    RunCheck(false);
    ASSERT_EQ(FMessages.size(), 1);
    EXPECT_TRUE(FMessages[0].startsWith(QStringLiteral("Сервер обновлений временно не доступен.")));
}
