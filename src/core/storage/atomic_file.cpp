#include "core/storage/atomic_file.h"

#include "core/errors/app_exception.h"
#include "core/storage/posix_io.h"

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
    int error = PosixIo::writeAll(fd, content.constData(), static_cast<std::size_t>(content.size()), 0);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        fail(QStringLiteral("write"), path, error);
    }
    PosixIo::syncFolder(folder); // makes the rename durable
}

} // namespace tpos
