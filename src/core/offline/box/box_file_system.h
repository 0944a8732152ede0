#pragma once

#include <QByteArray>

#include <memory>
#include <sys/types.h>

namespace tpos {

// The file-system calls through which boxes change their files: every write, cut, rename, removal
// and every flush of a file or of its folder. The default makes the plain POSIX calls; tests put
// in a layer that fails a chosen step, or that records what each flush made durable. Each call
// returns what the POSIX call returns and leaves errno set the same way.
class BoxFileSystem {
public:
    virtual ~BoxFileSystem() = default;

    virtual int open(const QByteArray& path, int flags, mode_t mode);
    virtual int close(int fd);
    virtual ssize_t pwrite(int fd, const void* data, size_t size, off_t offset);
    virtual int ftruncate(int fd, off_t length);
    virtual int fdatasync(int fd);
    virtual int fsync(int fd);
    virtual int rename(const QByteArray& from, const QByteArray& to);
    virtual int unlink(const QByteArray& path);
    // Makes the names in the folder (new files, renames, removals) durable.
    virtual int syncFolder(const QByteArray& path);

    // The layer boxes use; the plain one unless a test installed another.
    static BoxFileSystem& current();
    // The same layer, kept alive for work that outlasts a change of layer (a worker's call).
    static std::shared_ptr<BoxFileSystem> currentShared();
    // Installs `layer` for every box opened or written from now on; null puts back the plain one.
    static void install(std::shared_ptr<BoxFileSystem> layer);
};

} // namespace tpos
