/*
 * Replaces a file's content through a temporary file made beside it by mkstemp, which gets the
 * mode (and, where allowed, the old owner), the content, an fsync and a close before rename puts
 * it over the target. After mkstemp, each failure closes (where still open) and unlinks the
 * temporary file, then reports the errno text of the failed step.
 */
#include "base/AtomicFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Loops because write may take only part of the buffer; an interrupted call (EINTR) is retried,
// and on failure errno is left saying why, for the caller's message.
bool writeAll(int fd, const QByteArray& content)
{
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // no progress and no reason given
            return false;
        }
        written += n;
    }
    return true;
}

} // namespace

Result<> atomicReplace(const QString& path, const QByteArray& content, mode_t mode, bool keepOwner)
{
    const QByteArray target = QFile::encodeName(path);
    // mkstemp fills in the six X's in place, so temp then names the file it created.
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data()); // created 0600, whatever the umask
    if (fd < 0)
        return Result<>::failure(
            QStringLiteral("cannot create a file beside %1: %2").arg(path, systemError(errno)));
    const auto fail = [&](const char* what) {
        // Saved before close and unlink can overwrite errno.
        const int saved = errno;
        ::close(fd);
        ::unlink(temp.constData());
        return Result<>::failure(QStringLiteral("cannot %1 %2: %3")
                                     .arg(QLatin1StringView(what), path, systemError(saved)));
    };

    struct stat old {
    };
    // Owner first: giving a file away may clear its set-id bits, which the mode then restores.
    if (keepOwner && ::stat(target.constData(), &old) == 0 &&
        (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        (void)!::fchown(fd, old.st_uid, old.st_gid); // best effort: only root may give files away
    if (::fchmod(fd, mode) != 0)
        return fail("protect");
    if (!writeAll(fd, content) || ::fsync(fd) != 0)
        return fail("write");
    // close can report a deferred write error, so it is checked; fd is gone by then, so fail()
    // would close it a second time.
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temp.constData());
        return Result<>::failure(
            QStringLiteral("cannot write %1: %2").arg(path, systemError(saved)));
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int saved = errno;
        ::unlink(temp.constData());
        return Result<>::failure(
            QStringLiteral("cannot replace %1: %2").arg(path, systemError(saved)));
    }
    return {};
}
