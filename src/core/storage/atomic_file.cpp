#include "core/storage/atomic_file.h"

#include "core/errors/app_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tpos {

namespace {
[[noreturn]] void fail(const QString& what, const QString& path, int error) {
    throw AppException(
        QStringLiteral("Cannot %1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))));
}
} // namespace

void AtomicFile::write(const QString& path, const QByteArray& content, unsigned fileMode,
                       unsigned folderMode) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) fail(QStringLiteral("create the folder"), folder, errno);
        ::chmod(QFile::encodeName(folder).constData(), folderMode);
    }
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, fileMode);
    if (fd < 0) fail(QStringLiteral("write"), path, errno);
    ::fchmod(fd, fileMode); // an older temporary file may carry other permissions
    const char* data = content.constData();
    auto left = static_cast<std::size_t>(content.size());
    int error = 0;
    while (left > 0 && error == 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        fail(QStringLiteral("write"), path, error);
    }
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

} // namespace tpos
