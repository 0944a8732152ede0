#pragma once

#include <QByteArray>
#include <QString>

namespace tpos {

// Replaces a small file so that a crash leaves either the old or the new content: write a
// temporary file beside it, fsync, rename over the target, fsync the folder. The folder is created
// (with `folderMode`) when missing; the file gets `fileMode`. Throws AppException on failure, and
// the old file stays.
class AtomicFile {
public:
    static void write(const QString& path, const QByteArray& content, unsigned fileMode = 0600,
                      unsigned folderMode = 0700);
};

} // namespace tpos
