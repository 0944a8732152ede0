#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace tpos::PosixIo {

// Writes all `size` bytes at `offset` of an open file, going on after interruptions and short
// writes. Returns 0, or the errno of the call that failed.
int writeAll(int fd, const char* data, std::size_t size, std::uint64_t offset);

// Makes a rename or a new file in `folder` durable (fsync of the folder). Returns 0, or the errno of
// the call that failed.
int syncFolder(const QString& folder);

} // namespace tpos::PosixIo
