#include "core/offline/box/box.h"

#include "core/errors/app_logger.h"
#include "core/offline/box/box_cipher.h"
#include "core/offline/box/box_file_system.h"
#include "core/offline/box/box_frame.h"
#include "core/offline/box/box_value_codec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tpos {

namespace {

constexpr std::size_t CompactionChunk = 64000;

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

std::string errnoText(int error) {
    return std::strerror(error);
}

BoxFileSystem& files() {
    return BoxFileSystem::current();
}

// 0 or the errno of the failing call.
int writeAll(int fd, const char* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t written = files().pwrite(fd, data, size, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return 0;
}

// Bytes read; fewer than asked at the end of the file.
ssize_t readAll(int fd, char* data, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// Makes a rename or a new file in `directory` durable.
void syncDirectory(const QString& directory) {
    if (files().syncFolder(nativePath(directory)) != 0)
        AppLogger::event(QStringLiteral("box.folder_sync_failed"),
                         {{"folder", directory}, {"error", QString::fromStdString(errnoText(errno))}});
}

QString cleanDirectory(QString directory) {
    while (directory.size() > 1 &&
           (directory.endsWith(QLatin1Char('\\')) || directory.endsWith(QLatin1Char('/'))))
        directory.chop(1);
    return directory;
}

QString boxPath(const QString& directory, const QString& name, const char* extension) {
    return QDir(cleanDirectory(directory)).filePath(name.toLower() + QLatin1String(extension));
}

} // namespace

Box::Box(QString directory, QString name, std::shared_ptr<BoxCipher> cipher)
    : _directory(cleanDirectory(std::move(directory))), _name(name.toLower()), _cipher(std::move(cipher)) {}

Box::~Box() {
    close();
}

QString Box::pathOf(const char* extension) const {
    return boxPath(_directory, _name, extension);
}

QString Box::dataFilePath() const {
    return pathOf(".box");
}

std::unique_ptr<Box> Box::open(const QString& directory, const QString& name,
                               std::shared_ptr<BoxCipher> cipher) {
    std::unique_ptr<Box> box(new Box(directory, name, std::move(cipher)));
    if (!QDir().mkpath(box->_directory))
        throw BoxIoError("cannot create the box folder " + box->_directory.toStdString());
    box->openFiles();
    box->load();
    return box;
}

bool Box::exists(const QString& directory, const QString& name) {
    return QFileInfo::exists(boxPath(directory, name, ".box")) ||
           QFileInfo::exists(boxPath(directory, name, ".boxc")) ||
           QFileInfo::exists(boxPath(directory, name, ".lock"));
}

bool Box::holdsData(const QString& directory, const QString& name) {
    return QFileInfo(boxPath(directory, name, ".box")).size() > 0 ||
           QFileInfo(boxPath(directory, name, ".boxc")).size() > 0;
}

void Box::deleteFromDisk(const QString& directory, const QString& name) {
    for (const char* extension : {".box", ".boxc", ".lock"}) {
        const QString path = boxPath(directory, name, extension);
        if (QFileInfo::exists(path) && files().unlink(nativePath(path)) != 0)
            throw BoxIoError("cannot delete " + path.toStdString() + ": " + errnoText(errno));
    }
    syncDirectory(cleanDirectory(directory));
}

void Box::openFiles() {
    // The lock comes first: a second process must fail before it changes any file of the box.
    const QByteArray lockPath = nativePath(pathOf(".lock"));
    for (int attempt = 0; _lockFd < 0; ++attempt) {
        const int fd = ::open(lockPath.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            throw BoxIoError("cannot open the lock file of box " + _name.toStdString() + ": " +
                             errnoText(errno));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            throw BoxIoError("box " + _name.toStdString() +
                             " is in use by another process: " + errnoText(error));
        }
        // The holder deletes the lock file when it closes; a lock taken on that deleted file
        // would not keep anyone out, so take it again on the file that is there now.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(lockPath.constData(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            _lockFd = fd;
        } else {
            ::close(fd);
            if (attempt >= 10) throw BoxIoError("cannot take the lock of box " + _name.toStdString());
        }
    }

    const QString dataPath = pathOf(".box");
    const QString compactionPath = pathOf(".boxc");
    bool created = false;
    if (QFileInfo::exists(dataPath)) {
        // An interrupted compaction: the data file is still whole.
        if (QFileInfo::exists(compactionPath)) files().unlink(nativePath(compactionPath));
    } else if (QFileInfo::exists(compactionPath)) {
        AppLogger::log(QStringLiteral("Restoring compacted file."));
        if (files().rename(nativePath(compactionPath), nativePath(dataPath)) != 0)
            throw BoxIoError("cannot restore the compacted file of box " + _name.toStdString() + ": " +
                             errnoText(errno));
        syncDirectory(_directory);
    } else {
        created = true;
    }
    _fd = files().open(nativePath(dataPath), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_fd < 0) throw BoxIoError("cannot open box " + _name.toStdString() + ": " + errnoText(errno));
    // A new file's name must be durable too, or the records flushed into it could vanish with it.
    if (created) syncDirectory(_directory);
}

void Box::load() {
    struct stat info {};
    if (::fstat(_fd, &info) != 0)
        throw BoxIoError("cannot read box " + _name.toStdString() + ": " + errnoText(errno));
    // Read into memory that is not cleared first: the file can be large.
    const auto fileSize = static_cast<std::size_t>(info.st_size);
    auto buffer = std::make_unique_for_overwrite<char[]>(fileSize + 1);
    const ssize_t got = readAll(_fd, buffer.get(), fileSize, 0);
    if (got < 0) throw BoxIoError("cannot read box " + _name.toStdString() + ": " + errnoText(errno));
    const std::string_view content(buffer.get(), static_cast<std::size_t>(got));
    // Values are decrypted in place and stay in this image: no copy per record.

    const BoxScan scan =
        scanBoxFrames(buffer.get(), content.size(), _cipher.get(), [this](ScannedFrame&& frame) {
            if (frame.deletion) {
                _staleBytes += frame.length;
                const auto it = _index.find(frame.key);
                if (it != _index.end()) {
                    ++_stale;
                    _staleBytes += it->second.length;
                    _index.erase(it);
                }
                return;
            }
            auto [it, inserted] = _index.try_emplace(std::move(frame.key));
            if (!inserted) {
                ++_stale;
                _staleBytes += it->second.length;
            }
            it->second = Entry{frame.plain, nullptr, frame.offset, frame.length};
        });
    switch (scan.stop) {
    case BoxScan::Stop::End: _end = content.size(); break;
    case BoxScan::Stop::ForeignFirstFrame:
        throw BoxFormatError(
            "box " + _name.toStdString() +
            " does not open under this key (its first frame does not verify); the file was left as it is");
    case BoxScan::Stop::Malformed: throw BoxFormatError("box " + _name.toStdString() + ": " + scan.error);
    case BoxScan::Stop::DamagedTail:
        AppLogger::log(QStringLiteral("Recovering corrupted box."));
        setAsideDamagedTail(content, scan.goodEnd);
        if (files().ftruncate(_fd, static_cast<off_t>(scan.goodEnd)) != 0 || files().fdatasync(_fd) != 0)
            throw BoxIoError("cannot cut the damaged end of box " + _name.toStdString() + ": " +
                             errnoText(errno));
        _end = scan.goodEnd;
        break;
    }
    _image = std::move(buffer);
}

// The bytes after the first bad frame may hold good frames behind a damaged one; they are kept
// beside the box, durably, before the data file is cut.
void Box::setAsideDamagedTail(std::string_view content, std::uint64_t from) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmss'Z'"));
    QString path = pathOf(".box") + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = pathOf(".box") + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    const int fd = files().open(nativePath(path), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int error = fd < 0 ? errno : writeAll(fd, content.data() + from, content.size() - from, 0);
    if (error == 0 && files().fsync(fd) != 0) error = errno;
    if (fd >= 0) files().close(fd);
    if (error != 0)
        throw BoxIoError("cannot set aside the damaged end of box " + _name.toStdString() + ": " +
                         errnoText(error));
    syncDirectory(_directory);
    AppLogger::event(QStringLiteral("box.damaged_tail_set_aside"),
                     {{"box", _name},
                      {"offset", QString::number(from)},
                      {"bytes", QString::number(content.size() - from)},
                      {"file", QFileInfo(path).fileName()}});
}

void Box::ensureOpen() const {
    if (_fd < 0) throw BoxIoError("box " + _name.toStdString() + " is closed");
}

std::optional<Json> Box::get(const BoxKey& key) const {
    const auto it = _index.find(key);
    if (it == _index.end()) return std::nullopt;
    return BoxValueCodec::decode(it->second.plain.data(), it->second.plain.size());
}

std::optional<std::string> Box::getText(const BoxKey& key) const {
    const auto it = _index.find(key);
    if (it == _index.end()) return std::nullopt;
    std::string text;
    if (!BoxValueCodec::readText(it->second.plain.data(), it->second.plain.size(), text)) return std::nullopt;
    return text;
}

std::vector<BoxKey> Box::keys() const {
    std::vector<BoxKey> keys;
    keys.reserve(_index.size());
    for (const auto& [key, entry] : _index)
        keys.push_back(key);
    return keys;
}

Box::Entry Box::ownedEntry(std::string plain, std::uint64_t offset, std::uint32_t length) {
    Entry entry;
    entry.owned = std::make_unique<std::string>(std::move(plain));
    entry.plain = *entry.owned;
    entry.offset = offset;
    entry.length = length;
    return entry;
}

std::vector<std::pair<std::string, std::string_view>>
Box::textEntriesWithPrefix(const std::string& prefix) const {
    // Keys sharing a prefix are adjacent in key order.
    std::vector<std::pair<std::string, std::string_view>> entries;
    for (auto it = _index.lower_bound(BoxKey::ofText(prefix)); it != _index.end(); ++it) {
        if (!it->first.isText || it->first.text.compare(0, prefix.size(), prefix) != 0) break;
        entries.emplace_back(it->first.text, it->second.plain);
    }
    return entries;
}

void Box::visitTextEntriesWithPrefix(
    const std::string& prefix, const std::function<void(std::string_view key, std::string_view value)>& visit) const {
    for (auto it = _index.lower_bound(BoxKey::ofText(prefix)); it != _index.end(); ++it) {
        if (!it->first.isText || it->first.text.compare(0, prefix.size(), prefix) != 0) break;
        visit(it->first.text, it->second.plain);
    }
}

void Box::put(const BoxKey& key, const Json& value) {
    putAll({{key, value}});
}

std::shared_ptr<BoxCipher> Box::preparingCipher() const {
    return _cipher ? std::shared_ptr<BoxCipher>(_cipher->clone()) : nullptr;
}

Box::PreparedPut Box::prepare(const BoxKey& key, const Json& value, BoxCipher* cipher) {
    const std::uint32_t crcStart = cipher ? cipher->keyChecksum() : 0;
    PreparedPut put{key, BoxValueCodec::encode(value), {}};
    put.frame = BoxFrame::build(key, cipher ? cipher->encrypt(put.plain.data(), put.plain.size()) : put.plain, crcStart);
    return put;
}

void Box::commit(PreparedPut put) {
    ensureOpen();
    settle();
    std::vector<Pending> pending;
    pending.push_back(Pending{std::move(put.key), std::move(put.plain), std::move(put.frame)});
    write(std::move(pending));
}

std::shared_ptr<Box::BackgroundCommit> Box::beginBackgroundCommit(PreparedPut put) {
    ensureOpen();
    settle();
    auto commit = std::make_shared<BackgroundCommit>();
    auto frame = std::make_shared<const std::string>(std::move(put.frame));
    const int fd = _fd;
    const std::uint64_t offset = _end;
    // The box is not written meanwhile (see settle), so the frame goes where commit would put it.
    commit->written = QtConcurrent::run([fd, frame, offset] { return writeAll(fd, frame->data(), frame->size(), offset); });
    _inFlight = InFlight{commit, std::move(put.key), std::move(put.plain), static_cast<std::uint32_t>(frame->size())};
    return commit;
}

void Box::finishBackgroundCommit(const std::shared_ptr<BackgroundCommit>& commit) {
    if (!commit->settled) settle();
    if (commit->error != 0)
        throw BoxIoError("cannot write box " + _name.toStdString() + ": " + errnoText(commit->error));
}

void Box::settle() {
    if (!_inFlight) return;
    InFlight done = std::move(*_inFlight);
    _inFlight.reset();
    done.commit->written.waitForFinished();
    const int error = done.commit->written.result();
    done.commit->settled = true;
    if (error != 0) {
        done.commit->error = error;
        if (files().ftruncate(_fd, static_cast<off_t>(_end)) != 0) {
            // The append position stays at the last good frame; a later open cuts any partial frame.
        }
        return;
    }
    auto it = _index.find(done.key);
    if (it != _index.end()) {
        ++_stale;
        _staleBytes += it->second.length;
        it->second = ownedEntry(std::move(done.plain), _end, done.length);
    } else {
        _index.emplace(std::move(done.key), ownedEntry(std::move(done.plain), _end, done.length));
    }
    _end += done.length;
    compactWhenDue();
}

std::optional<std::string_view> Box::textView(const BoxKey& key) const {
    const auto it = _index.find(key);
    if (it == _index.end()) return std::nullopt;
    return BoxValueCodec::textView(it->second.plain.data(), it->second.plain.size());
}

void Box::putAll(const std::vector<std::pair<BoxKey, Json>>& entries) {
    ensureOpen();
    const std::uint32_t crcStart = _cipher ? _cipher->keyChecksum() : 0;
    std::vector<Pending> pending;
    pending.reserve(entries.size());
    for (const auto& [key, value] : entries) {
        std::string plain = BoxValueCodec::encode(value);
        std::string frame =
            BoxFrame::build(key, _cipher ? _cipher->encrypt(plain.data(), plain.size()) : plain, crcStart);
        pending.push_back(Pending{key, std::move(plain), std::move(frame)});
    }
    write(std::move(pending));
}

void Box::remove(const BoxKey& key) {
    removeAll({key});
}

void Box::removeAll(const std::vector<BoxKey>& keys) {
    ensureOpen();
    const std::uint32_t crcStart = _cipher ? _cipher->keyChecksum() : 0;
    std::vector<Pending> pending;
    for (const BoxKey& key : keys)
        if (_index.contains(key))
            pending.push_back(Pending{key, std::nullopt, BoxFrame::build(key, {}, crcStart)});
    if (!pending.empty()) write(std::move(pending));
}

void Box::write(std::vector<Pending> pending) {
    settle();
    // One frame is written as it is; several are joined, so they reach the file in one write.
    std::vector<std::uint32_t> lengths;
    lengths.reserve(pending.size());
    for (const Pending& p : pending)
        lengths.push_back(static_cast<std::uint32_t>(p.frame.size()));
    std::string bytes;
    if (pending.size() == 1) {
        bytes = std::move(pending.front().frame);
    } else {
        std::size_t total = 0;
        for (const Pending& p : pending)
            total += p.frame.size();
        bytes.reserve(total);
        for (const Pending& p : pending)
            bytes.append(p.frame);
    }

    // Applied to the index first so that reads see the write at once; undone when the file refuses it.
    std::vector<std::pair<BoxKey, std::optional<Entry>>> previous;
    previous.reserve(pending.size());
    std::uint64_t offset = _end;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Pending& p = pending[i];
        const std::uint32_t length = lengths[i];
        auto it = _index.find(p.key);
        std::optional<Entry> old;
        if (it != _index.end()) {
            old = std::move(it->second);
            if (p.plain)
                it->second = ownedEntry(std::move(*p.plain), offset, length);
            else
                _index.erase(it);
        } else if (p.plain) {
            _index.emplace(p.key, ownedEntry(std::move(*p.plain), offset, length));
        }
        previous.emplace_back(std::move(p.key), std::move(old));
        offset += length;
    }
    const int error = writeAll(_fd, bytes.data(), bytes.size(), _end);
    if (error != 0) {
        if (files().ftruncate(_fd, static_cast<off_t>(_end)) != 0) {
            // The append position stays at the last good frame; a later open cuts any partial frame.
        }
        for (auto it = previous.rbegin(); it != previous.rend(); ++it) {
            if (it->second)
                _index.insert_or_assign(it->first, std::move(*it->second));
            else
                _index.erase(it->first);
        }
        throw BoxIoError("cannot write box " + _name.toStdString() + ": " + errnoText(error));
    }
    _end += bytes.size();
    for (std::size_t i = 0; i < previous.size(); ++i) {
        if (previous[i].second) {
            ++_stale;
            _staleBytes += previous[i].second->length;
        }
        if (!pending[i].plain) _staleBytes += lengths[i]; // a deletion frame is never read
    }
    compactWhenDue();
}

void Box::compactWhenDue() {
    if (shouldCompact(_stale, _index.size()) || shouldCompactBytes(_staleBytes, _end - _staleBytes)) {
        try {
            compact();
        } catch (const std::exception& failure) {
            // The write itself is on disk; the box stays as it was and compacts after a later write.
            AppLogger::event(QStringLiteral("box.compaction_failed"),
                             {{"box", _name}, {"error", QString::fromUtf8(failure.what())}});
        }
    }
}

bool Box::shouldCompact(std::size_t stale, std::size_t live) {
    return stale > 60 && static_cast<double>(stale) / static_cast<double>(live) > 0.15;
}

bool Box::shouldCompactBytes(std::uint64_t staleBytes, std::uint64_t liveBytes) {
    return staleBytes > (std::uint64_t{4} << 20) && staleBytes > liveBytes / 2;
}

void Box::clear() {
    ensureOpen();
    settle();
    if (files().ftruncate(_fd, 0) != 0)
        throw BoxIoError("cannot clear box " + _name.toStdString() + ": " + errnoText(errno));
    _index.clear();
    _image.reset();
    _end = 0;
    _stale = 0;
    _staleBytes = 0;
}

void Box::flush() {
    ensureOpen();
    settle();
    if (files().fdatasync(_fd) != 0)
        throw BoxIoError("cannot flush box " + _name.toStdString() + ": " + errnoText(errno));
}

void Box::compact() {
    ensureOpen();
    settle();
    std::vector<Entry*> live;
    live.reserve(_index.size());
    for (auto& [key, entry] : _index)
        live.push_back(&entry);
    std::sort(live.begin(), live.end(), [](const Entry* a, const Entry* b) { return a->offset < b->offset; });

    const QString compactionPath = pathOf(".boxc");
    const QByteArray nativeCompaction = nativePath(compactionPath);
    // Opened for reading and writing: once renamed it is the data file, with no reopening step
    // that could fail and leave the box without a file.
    const int out = files().open(nativeCompaction, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) throw BoxIoError("Could not compact box: " + errnoText(errno));
    // Until the rename the data file is untouched and stays the box's file.
    auto abandon = [&](const std::string& message) {
        files().close(out);
        files().unlink(nativeCompaction);
        throw BoxIoError(message);
    };

    // Live frames are copied byte for byte, nothing re-encrypted, oldest first.
    std::vector<std::uint64_t> newOffsets;
    newOffsets.reserve(live.size());
    std::string chunk;
    chunk.reserve(2 * CompactionChunk);
    std::uint64_t written = 0;
    std::uint64_t produced = 0;
    for (const Entry* entry : live) {
        const std::size_t at = chunk.size();
        chunk.resize(at + entry->length);
        if (readAll(_fd, chunk.data() + at, entry->length, entry->offset) !=
            static_cast<ssize_t>(entry->length))
            abandon("Could not compact box: Unexpected EOF.");
        newOffsets.push_back(produced);
        produced += entry->length;
        std::size_t sent = 0;
        while (chunk.size() - sent >= CompactionChunk) {
            if (const int error = writeAll(out, chunk.data() + sent, CompactionChunk, written))
                abandon("Could not compact box: " + errnoText(error));
            sent += CompactionChunk;
            written += CompactionChunk;
        }
        chunk.erase(0, sent);
    }
    if (const int error = writeAll(out, chunk.data(), chunk.size(), written))
        abandon("Could not compact box: " + errnoText(error));
    // The compaction file must be on the disk before it replaces the data file, or a power cut
    // after the rename could leave an empty store.
    if (files().fsync(out) != 0) abandon("Could not compact box: " + errnoText(errno));

    const QByteArray nativeData = nativePath(pathOf(".box"));
    if (files().rename(nativeCompaction, nativeData) != 0) abandon("Could not compact box: " + errnoText(errno));
    syncDirectory(_directory);
    files().close(_fd);
    _fd = out;
    for (std::size_t i = 0; i < live.size(); ++i)
        live[i]->offset = newOffsets[i];
    _end = produced;
    _stale = 0;
    _staleBytes = 0;
}

void Box::close() {
    if (_fd >= 0 && _inFlight) {
        try {
            settle();
        } catch (const std::exception&) {
            // Closing goes on: the next open cuts a frame that did not reach the file whole.
        }
    }
    if (_fd >= 0) {
        files().close(_fd);
        _fd = -1;
    }
    if (_lockFd >= 0) {
        ::unlink(nativePath(pathOf(".lock")).constData());
        ::close(_lockFd);
        _lockFd = -1;
    }
}

} // namespace tpos
