#pragma once
// The marker that tells installers and other tools that the program runs: a lock file named
// after the given name in the user's runtime folder, held from start-up to the end of the
// process (the lock is released by the system when the process dies, so a crash leaves no
// stale marker behind). GUI thread only.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class TAtomicFile;
class TMD5Context;

// Takes the lock of the name for the rest of the run. A lock already held by another running
// copy, or one that cannot be created, changes nothing: the program runs on either way.
// Returns whether this process now holds the lock.
bool CreateAppMutexes(const QString &name);
// The lock file of a name.
QString AppMutexFileName(const QString &name);
// Releases the lock taken by CreateAppMutexes (program end, tests).
void FreeAppMutexes();

// The path of the latest-version request on the update server.
inline constexpr const char *UpdateRequestPath = "/api/v1/getLastVersion/";

// Each dotted part left-padded with "0" to four characters, joined; versions compare as these texts.
QString NormalizeVersion(const QString &AVersion);

// One exchange with the update server: the latest-version answer, then the installer download.
// Both run asynchronously on the calling thread's event loop and report through a callback;
// a transfer that stalls for TimeoutMs fails. Nothing downloaded is ever run.
class TFMUpdater : public QObject {
    Q_OBJECT
public:
    using TDone = std::function<void(bool AOk)>;
    using TProgressProc = std::function<void(int APercent)>;
    static constexpr int TimeoutMs = 15000;
    static constexpr qint64 MaxAnswerBytes = 1 << 20; // a longer update answer is refused unread

    // AUrl: the full address of the latest-version request; ADownLoadPath: the folder of downloads.
    TFMUpdater(const QString &AUrl, const QString &ADownLoadPath, const QString &ACurrVersion,
               QObject *AParent = nullptr);
    ~TFMUpdater() override;

    // Asks for the latest version; ADone(true) when the answer holds a usable version.
    void CheckUpdate(TDone ADone);
    // Reads the server's JSON answer; false when a required member is missing or unusable.
    virtual bool ParseAnswer(const QByteArray &AData);
    bool NeedUpdate() const;
    // Fetches the installer into DownLoadFileName, verified by size and digest; ADone(false) on
    // any failure or abort, and then no file of that name is left behind.
    void DownLoad(TDone ADone);
    // The installer's file in the downloads folder; the name keeps only [A-Za-z0-9_-] of the
    // server's name, so nothing from the server can leave that folder.
    QString DownLoadFileName() const;
    // Stops a running transfer at once; its callback then reports failure.
    void Abort();
    bool Aborted() const { return FAborted; }
    void SetOnProgress(TProgressProc AProc) { FOnProgressProc = std::move(AProc); }

    const QString &LastVersion() const { return FLastVersion; }
    const QString &History() const { return FHistory; }
    const QString &MD5() const { return FMD5; }
    qint64 Size() const { return FSize; }

private:
    void Finish(TDone &ADone, bool AOk);
    bool InstallerUrlAllowed() const;
    bool ExistingFileVerified(const QString &AFileName) const;
    void ReceiveData();

    std::unique_ptr<QNetworkAccessManager> FHttpClient;
    QString FCurrVersion;
    QString FUrl;
    QString FDownLoadPath;
    QString FLastVersion;
    QString FHistory;
    qint64 FSize = 0;
    QString FUrlDownLoad;
    QString FMD5;
    TProgressProc FOnProgressProc;
    bool FAborted = false;

    QPointer<QNetworkReply> FReply;
    std::unique_ptr<TAtomicFile> FFile;
    std::unique_ptr<TMD5Context> FDigest;
    qint64 FReceived = 0;
    bool FTooLong = false;
};
