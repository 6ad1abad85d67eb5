#pragma once
// Work run in a child process whose writes meet a limit: a file-size limit, a small or a full disk,
// a read-only disk (each a mount of the child's own, gone with it), or the permissions of files
// and folders held even for the superuser. What the work answers comes back as text.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace LimitedChild {

// OwnMounts limits nothing: the child has a mount namespace of its own for the work to mount in.
// SmallDisk is a disk of 256 KB, FullDisk one of 64 KB already full; NoOverride keeps the
// superuser to the permissions of files and folders as anybody else.
enum class TLimit { FileSize, SmallDisk, FullDisk, ReadOnly, OwnMounts, NoOverride };

// AFolder seen read-only from here on by this process (its own mount namespace).
inline bool MountReadOnly(const QByteArray &AFolder)
{
    return ::mount(AFolder.constData(), AFolder.constData(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, AFolder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// The disk of AFolder filled to its last byte by a file there.
inline bool FillDisk(const QString &AFolder)
{
    QFile filler(AFolder + QStringLiteral("/.заполнение"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // Pieces while they fit, then single bytes up to the last one.
    const QByteArray piece(4096, 'x');
    while (filler.write(piece) == piece.size()) {
    }
    while (filler.write("x", 1) == 1) {
    }
    return true;
}

// A disk of AKilobytes at AFolder, filled to the last byte when AFull.
inline bool MountSmallDisk(const QByteArray &AFolder, int AKilobytes, bool AFull)
{
    const QByteArray size = "size=" + QByteArray::number(AKilobytes) + "k";
    if (::mount("tmpfs", AFolder.constData(), "tmpfs", 0, size.constData()) != 0)
        return false;
    return !AFull || FillDisk(QFile::decodeName(AFolder));
}

// The superuser's way past the permissions of files and folders taken away from this process.
inline bool DropPermissionOverride()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Runs AWork in a child process whose writes meet ALimit (in AFolder for the disks and the
// read-only folder) and answers what AWork answered there; nothing when this system lets no
// process mount.
inline std::optional<QString> RunUnder(TLimit ALimit, const QString &AFolder,
                                       const std::function<QString()> &AWork)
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
        switch (ALimit) {
        case TLimit::FileSize: {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{500 * 1024, 500 * 1024};
            ready = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            break;
        }
        case TLimit::NoOverride:
            ready = DropPermissionOverride();
            break;
        default:
            // The mounts stay in this process: its own namespace, nothing shared back.
            ready = ::unshare(CLONE_NEWNS) == 0 &&
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
            if (ready && ALimit == TLimit::SmallDisk)
                ready = MountSmallDisk(folder, 256, false);
            if (ready && ALimit == TLimit::FullDisk)
                ready = MountSmallDisk(folder, 64, true);
            if (ready && ALimit == TLimit::ReadOnly)
                ready = MountReadOnly(folder);
            break;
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
    int status = 0;
    ::waitpid(child, &status, 0);
    if (answer.startsWith('-'))
        return std::nullopt;
    // A child that ended without answering is said so, not taken for an empty answer.
    if (answer.isEmpty())
        return QStringLiteral("<the child ended without an answer, status %1>").arg(status);
    return QString::fromUtf8(answer.mid(1));
}

} // namespace LimitedChild
