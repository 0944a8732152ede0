#include "core/offline/box/box_file_system.h"

#include <fcntl.h>
#include <unistd.h>

namespace tpos {

namespace {

std::shared_ptr<BoxFileSystem>& installed() {
    static std::shared_ptr<BoxFileSystem> layer = std::make_shared<BoxFileSystem>();
    return layer;
}

} // namespace

int BoxFileSystem::open(const QByteArray& path, int flags, mode_t mode) {
    return ::open(path.constData(), flags, mode);
}

int BoxFileSystem::close(int fd) {
    return ::close(fd);
}

ssize_t BoxFileSystem::pwrite(int fd, const void* data, size_t size, off_t offset) {
    return ::pwrite(fd, data, size, offset);
}

int BoxFileSystem::ftruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}

int BoxFileSystem::fdatasync(int fd) {
    return ::fdatasync(fd);
}

int BoxFileSystem::fsync(int fd) {
    return ::fsync(fd);
}

int BoxFileSystem::rename(const QByteArray& from, const QByteArray& to) {
    return ::rename(from.constData(), to.constData());
}

int BoxFileSystem::unlink(const QByteArray& path) {
    return ::unlink(path.constData());
}

int BoxFileSystem::syncFolder(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int result = ::fsync(fd);
    ::close(fd);
    return result;
}

BoxFileSystem& BoxFileSystem::current() {
    return *installed();
}

std::shared_ptr<BoxFileSystem> BoxFileSystem::currentShared() {
    return installed();
}

void BoxFileSystem::install(std::shared_ptr<BoxFileSystem> layer) {
    installed() = layer ? std::move(layer) : std::make_shared<BoxFileSystem>();
}

} // namespace tpos
