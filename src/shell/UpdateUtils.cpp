/*
 * Keeps a lock file for the running program and carries out its updates over the network.
 * CheckUpdate() fetches a small JSON answer, and ParseAnswer() stores its version, address, digest
 * and size in the updater. NeedUpdate() and DownLoad() work from those fields, so a successful
 * check has to come first. DownLoad() streams the installer into a TAtomicFile while counting and
 * hashing the bytes, and commits the file only if size and digest match the answer. Both requests
 * are asynchronous and share FReply, so they must not overlap; each reports its end through the
 * TDone callback.
 */
#include "shell/UpdateUtils.h"

#include "base/AtomicFile.h"
#include "base/md5.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStandardPaths>
#include <memory>
#include <optional>
#include <vector>

#include <rapidjson/reader.h>

namespace {
// Owns the lock between CreateAppMutexes() and FreeAppMutexes(). QLockFile unlocks in its
// destructor, so the object has to outlive the function that took the lock.
std::unique_ptr<QLockFile> &HeldLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}
} // namespace

QString AppMutexFileName(const QString &name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Not every system offers a runtime folder; the private temporary folder then takes its place.
    // Instances meet only if they arrive at the same folder and name.
    if (dir.isEmpty())
        dir = GetPrivateTempPath();
    return QDir(dir).filePath(name + QStringLiteral(".lock"));
}

bool CreateAppMutexes(const QString &name)
{
    // One lock stands for both the session-wide and the machine-wide name of the old program:
    // a per-user runtime folder has no machine-wide counterpart.
    auto lock = std::make_unique<QLockFile>(AppMutexFileName(name));
    lock->setStaleLockTime(0); // a lock is stale only when its process is gone
    // A timeout of 0 means one attempt without waiting. On failure the local object is dropped and
    // a lock held earlier stays in HeldLock().
    if (!lock->tryLock(0))
        return false;
    // Replaces, and thereby releases, any lock taken by an earlier call.
    HeldLock() = std::move(lock);
    return true;
}

void FreeAppMutexes()
{
    HeldLock().reset();
}

// ---- update check ------------------------------------------------------------------------------

QString NormalizeVersion(const QString &AVersion)
{
    // Pads each part to four digits so that plain string comparison orders versions by number:
    // "1.9" becomes "00010009" and "1.10" becomes "00010010", which is greater. A part of four or
    // more characters is kept whole. "1.2.0" sorts above "1.2", because its result is longer.
    QString result;
    for (const QString &part : AVersion.split(QLatin1Char('.')))
        result += part.length() < 4 ? part.rightJustified(4, QLatin1Char('0')) : part;
    return result;
}

namespace {

// Drops every character outside the ASCII letters, digits, "_" and "-", so path separators and
// spaces cannot get into a file name. Dots survive only on request.
QString KeepChars(const QString &AText, bool AAllowDots)
{
    QString result;
    for (const QChar c : AText)
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
            c == QLatin1Char('-') || (AAllowDots && c == QLatin1Char('.')))
            result += c;
    return result;
}

// The members of the answer's object in their text form: a string's content or a number's
// digits as written (numbers are parsed as strings); anything else reads as empty. The answer
// comes from the network: nesting is bounded, so a hostile reply cannot exhaust the stack.
struct TAnswerReader : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TAnswerReader> {
    static constexpr size_t MaxDepth = 256;
    std::vector<std::pair<QString, QString>> Members;
    QString Name; // of the member whose value comes next
    // Number of containers open: 0 before the root, 1 directly inside it. Only values seen at 1
    // are members of the answer.
    size_t Depth = 0;
    bool IsObject = false;

    bool Value(const QString &AText)
    {
        // Values inside nested objects or arrays are skipped, so an inner "Version" cannot pass
        // for the outer one.
        if (Depth == 1)
            Members.emplace_back(Name, AText);
        return true;
    }
    // The base handler sends null and booleans here, which records the member with an empty text.
    bool Default() { return Value(QString()); }
    bool String(const char *AText, rapidjson::SizeType ALength, bool)
    {
        return Value(QString::fromUtf8(AText, qsizetype(ALength)));
    }
    bool RawNumber(const char *AText, rapidjson::SizeType ALength, bool)
    {
        return String(AText, ALength, true);
    }
    bool Key(const char *AText, rapidjson::SizeType ALength, bool)
    {
        if (Depth == 1)
            Name = QString::fromUtf8(AText, qsizetype(ALength));
        return true;
    }
    bool Open(bool AObject)
    {
        // The first container is the root, and its kind is remembered because an array is refused
        // later. A nested container counts as one empty member of its parent.
        if (Depth == 0)
            IsObject = AObject;
        else
            Value(QString());
        // Returning false stops the parser: 256 open levels are accepted and the 257th ends the
        // parse with an error.
        return ++Depth <= MaxDepth;
    }
    bool StartObject() { return Open(true); }
    bool StartArray() { return Open(false); }
    bool EndObject(rapidjson::SizeType)
    {
        --Depth;
        return true;
    }
    bool EndArray(rapidjson::SizeType) { return EndObject(0); }
};

std::optional<QString> FindValue(const TAnswerReader &AAnswer, const char *AName)
{
    // Names are compared without regard to case, and the first of several equal names wins.
    // nullopt means that the member is absent, which differs from a member with empty text.
    const QString wanted = QString::fromLatin1(AName).toUpper();
    for (const auto &[name, value] : AAnswer.Members)
        if (name.toUpper() == wanted)
            return value;
    return std::nullopt;
}

bool IsHttpSuccess(QNetworkReply *AReply)
{
    // The error code alone is not enough: with manual redirects a 302 reply finishes without an
    // error, and the status range is what turns it down.
    const int status = AReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return AReply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

QNetworkRequest UpdateRequest(const QUrl &AUrl)
{
    QNetworkRequest request(AUrl);
    request.setTransferTimeout(TFMUpdater::TimeoutMs);
    // A redirect could lead anywhere: the server must answer itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

} // namespace

TFMUpdater::TFMUpdater(const QString &AUrl, const QString &ADownLoadPath, const QString &ACurrVersion,
                       QObject *AParent)
    : QObject(AParent), FHttpClient(std::make_unique<QNetworkAccessManager>()), FCurrVersion(ACurrVersion),
      FUrl(AUrl), FDownLoadPath(ADownLoadPath)
{
    QV_ASSERT(!AUrl.isEmpty() && !ADownLoadPath.isEmpty(),
              "Не задан адрес сервера обновлений или папка загрузки");
}

TFMUpdater::~TFMUpdater()
{
    // Disconnected before abort(), because abort() emits finished and its handler would call the
    // owner's callback from a half-destroyed updater.
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
    }
}

void TFMUpdater::Finish(TDone &ADone, bool AOk)
{
    // The callback runs from a local object, so it stays alive even if it starts another request
    // or destroys the holder it came from.
    TDone done = std::move(ADone);
    if (done)
        done(AOk);
}

void TFMUpdater::CheckUpdate(TDone ADone)
{
    FTooLong = false;
    QNetworkReply *reply = FHttpClient->get(UpdateRequest(QUrl(FUrl)));
    FReply = reply;
    // An answer is a few hundred bytes; a longer one is not read into memory at all.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (!FTooLong && (received > MaxAnswerBytes || total > MaxAnswerBytes)) {
            // Set before abort(), whose finished signal can run the handler below at once; that
            // handler reads the flag.
            FTooLong = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(ADone)]() mutable {
        reply->deleteLater();
        FReply = nullptr;
        const bool ok = !FTooLong && IsHttpSuccess(reply) && reply->bytesAvailable() <= MaxAnswerBytes &&
                        ParseAnswer(reply->read(MaxAnswerBytes + 1));
        Finish(done, ok);
    });
}

bool TFMUpdater::ParseAnswer(const QByteArray &AData)
{
    if (AData.size() > MaxAnswerBytes)
        return false;
    // Parsed in place, as the draft reader does: the copying parser's own stack trips UBSan.
    QByteArray buffer = AData;
    // Parsing in place overwrites the buffer, so it needs its own copy of the data and AData stays
    // unchanged.
    buffer.detach();
    rapidjson::InsituStringStream stream(buffer.data());
    rapidjson::Reader reader;
    TAnswerReader doc;
    // Numbers arrive as their original text, so a version written as 1.10 does not shrink to 1.1.
    // The parser stops right after the root value, which leaves the check of what follows to the
    // code below.
    if (reader
            .Parse<rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag |
                   rapidjson::kParseStopWhenDoneFlag>(stream, doc)
            .IsError() ||
        !doc.IsObject)
        return false;
    // Only blanks may follow the object; a NUL byte inside the answer ends it early.
    rapidjson::SkipWhitespace(stream);
    // Peek() sees a NUL both at the real end and at one inside the data; comparing the position
    // with the buffer size tells them apart.
    if (stream.Peek() != '\0' || stream.Tell() != size_t(buffer.size()))
        return false;
    const std::optional<QString> version = FindValue(doc, "Version");
    if (!version)
        return false;
    // Only digits and dots: the version becomes part of a file name.
    static const QRegularExpression versionForm(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    if (!versionForm.match(*version).hasMatch())
        return false;
    FLastVersion = *version;
    const std::optional<QString> url = FindValue(doc, "Url");
    if (!url)
        return false;
    FUrlDownLoad = *url;
    const std::optional<QString> md5 = FindValue(doc, "MD5");
    if (!md5)
        return false;
    // Stored in upper case because the digest comparisons elsewhere are literal.
    FMD5 = md5->toUpper();
    const std::optional<QString> size = FindValue(doc, "Size");
    if (!size)
        return false;
    bool ok = false;
    const double value = size->toDouble(&ok);
    // Text that is no number, or a size outside the range, becomes 0. The check still succeeds,
    // but DownLoad() refuses to start with such a size. The upper limit lies below 2^53, up to
    // which a double holds every whole number exactly.
    FSize = ok && value > 0 && value < 9.0e15 ? qint64(value) : 0;
    if (const std::optional<QString> history = FindValue(doc, "History"))
        FHistory = *history;
    return true;
}

bool TFMUpdater::NeedUpdate() const
{
    // Before any check FLastVersion is empty and normalizes to "0000", which is not above an
    // ordinary current version.
    return NormalizeVersion(FLastVersion) > NormalizeVersion(FCurrVersion);
}

// Builds the local name from the last part of the address path and the version: ".../setup.exe"
// with version 1.2.3 gives "setup_1_2_3.exe". A different version therefore gets a different file.
QString TFMUpdater::DownLoadFileName() const
{
    QV_ASSERT(!FUrlDownLoad.isEmpty(), "Не задан адрес файла обновления");
    const QUrl url(FUrlDownLoad);
    QString path = url.isValid() && !url.path().isEmpty() ? url.path() : FUrlDownLoad;
    // Backslashes count as separators too, so only the part after the last one of either kind is
    // used.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString last = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    QString name = KeepChars(dot >= 0 ? last.left(dot) : last, true);
    QString ext = dot >= 0 ? QLatin1Char('.') + KeepChars(last.mid(dot + 1), false) : QString();
    if (ext == QLatin1String("."))
        ext.clear();
    if (name.isEmpty())
        name = QStringLiteral("update");
    QString version = KeepChars(FLastVersion, true);
    version.replace(QLatin1Char('.'), QLatin1Char('_'));
    // The name always ends in "_" + version, so it is never "." or "..".
    return QDir(FDownLoadPath).filePath(name + QLatin1Char('_') + version + ext);
}

bool TFMUpdater::InstallerUrlAllowed() const
{
    const QUrl server(FUrl);
    const QUrl installer(FUrlDownLoad);
    if (!installer.isValid() || installer.isRelative())
        return false;
    return installer.scheme().compare(server.scheme(), Qt::CaseInsensitive) == 0 &&
           installer.host().compare(server.host(), Qt::CaseInsensitive) == 0 &&
           installer.port(installer.scheme() == QLatin1String("https") ? 443 : 80) ==
               server.port(server.scheme() == QLatin1String("https") ? 443 : 80);
}

bool TFMUpdater::ExistingFileVerified(const QString &AFileName) const
{
    QFile file(AFileName);
    // The size is compared first, which spares hashing a file that cannot match.
    if (file.size() != FSize || !file.open(QIODevice::ReadOnly))
        return false;
    try {
        return MD5DigestToStr(MD5Stream(file)) == FMD5.toLatin1();
    } catch (const EQvError &) {
        // A failure while hashing counts as a mismatch, so DownLoad() removes the file and fetches
        // it again.
        return false;
    }
}

// Needs the address, digest and size from a successful CheckUpdate(). When it ends early, ADone is
// called before this function returns; otherwise it is called from the finished handler.
void TFMUpdater::DownLoad(TDone ADone)
{
    FAborted = false;
    FTooLong = false;
    FReceived = 0;
    if (FUrlDownLoad.isEmpty() || FMD5.isEmpty() || FSize <= 0 || !InstallerUrlAllowed())
        return Finish(ADone, false);
    const QString fileName = DownLoadFileName();
    if (QFileInfo::exists(fileName)) {
        // A verified file from an earlier run is reused without any network request.
        if (ExistingFileVerified(fileName)) {
            if (FOnProgressProc)
                FOnProgressProc(100);
            return Finish(ADone, true);
        }
        QFile::remove(fileName); // not what the server announces: fetch it anew
    }
    if (!QDir().mkpath(FDownLoadPath))
        return Finish(ADone, false);
    FFile = std::make_unique<TAtomicFile>(fileName);
    if (!FFile->Open()) {
        FFile.reset();
        return Finish(ADone, false);
    }
    FDigest = std::make_unique<TMD5Context>();
    MD5Init(*FDigest);

    QNetworkReply *reply = FHttpClient->get(UpdateRequest(QUrl(FUrlDownLoad)));
    FReply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &TFMUpdater::ReceiveData);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (!FOnProgressProc || FAborted)
            return;
        // The total is not positive when the server sends no length; the announced size then
        // stands in. For example, 512 of 2048 bytes is reported as 25.
        const qint64 whole = total > 0 ? total : FSize;
        FOnProgressProc(whole > 0 ? int(qBound(qint64(0), qRound64(100.0 * double(received) / double(whole)),
                                               qint64(100)))
                                  : 0);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(ADone)]() mutable {
        // Collects bytes that arrived after the last readyRead. It has to run while FReply is
        // still set, since ReceiveData() does nothing without it, and before the size is compared.
        if (!FAborted && !FTooLong)
            ReceiveData();
        reply->deleteLater();
        FReply = nullptr;
        // The digest comes last in the chain, so it is finalized only for a complete, successful
        // reply. FTooLong is read again here because the ReceiveData() call above may have just
        // set it.
        bool ok = !FAborted && !FTooLong && IsHttpSuccess(reply) && FReceived == FSize &&
                  MD5DigestToStr(MD5Final(*FDigest)) == FMD5.toLatin1();
        if (ok)
            ok = FFile->Commit();
        else
            FFile->Discard();
        // Released before Finish(), so the callback can start a new download without finding the
        // old file and digest in place.
        FFile.reset();
        FDigest.reset();
        if (ok && FOnProgressProc)
            FOnProgressProc(100);
        Finish(done, ok);
    });
}

void TFMUpdater::ReceiveData()
{
    if (!FReply || !FFile)
        return;
    const QByteArray bytes = FReply->readAll();
    FReceived += bytes.size();
    if (FReceived > FSize) {
        // More than announced: not the installer the server described.
        FTooLong = true;
        // abort() can run the finished handler before it returns, and that handler releases FFile
        // and FDigest. Nothing after this call may touch them, hence the immediate return.
        FReply->abort();
        return;
    }
    // Each block is hashed as it arrives, so the installer is never held in memory as a whole or
    // read back from disk.
    MD5Update(*FDigest, bytes.constData(), bytes.size());
    if (FFile->Device().isOpen() && FFile->Device().write(bytes) != bytes.size())
        FFile->Discard();
}

void TFMUpdater::Abort()
{
    // Set before abort(), because the finished handler may run inside it and must already see the
    // flag. A running check ends as failed through the reply's error instead. With no request
    // running only the flag changes, and the next DownLoad() clears it.
    FAborted = true;
    if (FReply)
        FReply->abort();
}
