#pragma once

#include "core/offline/box/box_file_system.h"

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <mutex>

namespace tpos::faults {

// The box files of a driver process, written through a layer that keeps what a power cut would
// leave: the content of a file as of its last fdatasync/fsync, and the names of the folder as of
// its last folder sync. Both are written beside the home folder ("<root>/durable") as they change,
// so the test can rebuild the boxes from them after the process is killed. Bytes that were only
// written, and names that were only created, renamed or removed, are not durable.
//
// A compaction's copy is flushed by a worker thread: every call takes the layer's lock.
//
// The files present when the layer is installed count as durable (the process starts on boxes a
// cut left rebuilt, or on a copy of a finished step).
class PowerCutFileSystem final : public BoxFileSystem {
public:
    // `documents`: the folder of the boxes; `durable`: where the durable state is kept.
    PowerCutFileSystem(QString documents, QString durable);

    // Called before each sync of a file or of the folder, with its number (1 = the first since
    // installation); the driver kills itself there to cut the power before that sync.
    void setBeforeSync(std::function<void(int number)> beforeSync) { _beforeSync = std::move(beforeSync); }
    int syncs() const { return _syncs; }

    int open(const QByteArray& path, int flags, mode_t mode) override;
    int close(int fd) override;
    int fdatasync(int fd) override;
    int fsync(int fd) override;
    int rename(const QByteArray& from, const QByteArray& to) override;
    int unlink(const QByteArray& path) override;
    int syncFolder(const QByteArray& path) override;

    // Replaces the box files of `documents` by the durable state kept in `durable`.
    static void rebuild(const QString& documents, const QString& durable);

private:
    bool tracked(const QString& path) const;
    QString nameOf(const QString& path) const;
    int identityOf(const QString& name);
    void keepContent(int fd);
    void keepNames();
    void beforeSync();

    std::recursive_mutex _mutex;
    QString _documents;
    QString _durable;
    std::function<void(int)> _beforeSync;
    int _syncs = 0;
    int _nextIdentity = 1;
    QHash<int, QString> _fdNames;  // open box files
    std::map<QString, int> _names; // the folder now: name -> file identity
};

} // namespace tpos::faults
