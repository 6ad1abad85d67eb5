#include "shell/u_OpenProjectMark.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The marks' names: the file's name stands in them as a hash, so that any name makes a short one.
QString MarkPrefix(const QString &AFile)
{
    return QStringLiteral("open_") +
           QString::fromLatin1(QCryptographicHash::hash(AFile.toUtf8(), QCryptographicHash::Sha1).toHex()) +
           QLatin1Char('_');
}

enum class TMarkState { Held, Gone, Other };

// A mark of another copy: held while that copy runs; one whose copy is gone is removed (under an
// exclusive hold of its own, the name checked to be that file still, so that a mark made anew
// under the name meanwhile stays).
TMarkState LookAtMark(const QByteArray &AName)
{
    const int handle = ::open(AName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0)
        return errno == ENOENT ? TMarkState::Gone : TMarkState::Other;
    TMarkState state = TMarkState::Other;
    struct stat own {};
    if (::fstat(handle, &own) == 0 && S_ISREG(own.st_mode)) {
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
            state = errno == EWOULDBLOCK ? TMarkState::Held : TMarkState::Other;
        } else {
            struct stat named {};
            if (::lstat(AName.constData(), &named) == 0 && named.st_dev == own.st_dev &&
                named.st_ino == own.st_ino)
                ::unlink(AName.constData());
            state = TMarkState::Gone;
        }
    }
    ::close(handle);
    return state;
}

} // namespace

TOpenProjectMark::TOpenProjectMark(QString AFolder) : FFolder(std::move(AFolder)) {}

TOpenProjectMark::~TOpenProjectMark()
{
    Release();
}

void TOpenProjectMark::Release()
{
    if (FHandle >= 0) {
        // Removed while still held, so that nobody takes it for a mark of a copy that is gone.
        ::unlink(FMarkName.constData());
        ::close(FHandle);
    }
    FHandle = -1;
    FMarkName.clear();
    FFile.clear();
}

bool TOpenProjectMark::HeldByOther(const QString &AFile) const
{
    if (AFile.isEmpty())
        return false;
    static const QRegularExpression mark(QStringLiteral("^open_[0-9a-f]{40}_\\d+\\.lock$"));
    const QString prefix = MarkPrefix(AFile);
    const QDir folder(FFolder);
    bool held = false;
    // Every mark is looked at: those of copies that are gone go, whatever file they marked.
    for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!mark.match(entry).hasMatch())
            continue;
        const QByteArray name = QFile::encodeName(folder.filePath(entry));
        if (name == FMarkName)
            continue;
        if (LookAtMark(name) == TMarkState::Held && entry.startsWith(prefix))
            held = true;
    }
    return held;
}

bool TOpenProjectMark::Hold(const QString &AFile)
{
    if (!AFile.isEmpty() && AFile == FFile)
        return HeldByOther(AFile);
    Release();
    if (AFile.isEmpty())
        return false;
    const bool others = HeldByOther(AFile);
    QDir().mkpath(FFolder);
    const QString prefix = QDir(FFolder).filePath(MarkPrefix(AFile));
    for (int n = 0; n < 1000; ++n) {
        const QByteArray name = QFile::encodeName(prefix + QString::number(n) + QStringLiteral(".lock"));
        const int handle = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (handle < 0) {
            if (errno == EEXIST)
                continue; // another copy's
            break;        // nowhere to mark: no mark
        }
        // Held at once and checked to be the file of the name: another copy looking at marks in
        // between may have taken it for one of a copy that is gone and removed it.
        struct stat own {
        }, named{};
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0 || ::fstat(handle, &own) != 0 ||
            ::lstat(name.constData(), &named) != 0 || named.st_dev != own.st_dev ||
            named.st_ino != own.st_ino) {
            ::close(handle);
            continue;
        }
        // For whoever looks into the folder: which file the mark stands for.
        const QByteArray text = AFile.toUtf8() + '\n';
        (void)!::write(handle, text.constData(), size_t(text.size()));
        FHandle = handle;
        FMarkName = name;
        FFile = AFile;
        break;
    }
    return others;
}
