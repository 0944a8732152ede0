#include "core/offline/box/box.h"

#include "core/errors/app_logger.h"
#include "core/offline/box/box_cipher.h"
#include "core/offline/box/box_file_system.h"
#include "core/offline/box/box_frame.h"
#include "core/offline/box/box_value_codec.h"
#include "core/utils/background_task.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tpos {

namespace {

constexpr std::size_t CompactionChunk = 64000;
// A box with this many bytes of live frames or more is compacted by a worker; a smaller one at once.
constexpr std::uint64_t WorkerCompactionBytes = 1u << 20;
// Frames written during a worker's copy are copied by the worker again while they come to this much
// or more, up to this many rounds; the rest is copied on the box's thread just before the switch.
constexpr std::uint64_t WorkerCompactionTailBytes = 1u << 20;
constexpr int WorkerCompactionRounds = 4;
// A copy that the writes made meanwhile would leave due starts again from the live frames at most
// this many times in a row; then it lands as it is (and compacts again at once), so that a stream of
// writes that never pauses still sees its file compacted.
constexpr int WorkerCompactionRestarts = 2;
// A replaced or removed value from this size on (the register context: tens of megabytes) is freed
// by a worker: freeing it on the box's thread hands its pages back to the system there, ten
// milliseconds and more.
constexpr std::size_t ReleaseAsideBytes = 1u << 20;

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

// Below this size a box file is read by the calling thread alone.
constexpr std::size_t ParallelBoxReadBytes = 4u << 20;

// Threads that read, verify and sort a box file of `size` bytes at open.
unsigned boxOpenThreads(std::size_t size) {
    return size >= ParallelBoxReadBytes ? std::max(1u, std::min(8u, std::thread::hardware_concurrency()))
                                        : 1u;
}

// Reads [0, size) of a box file into `data`, a large file in pieces on several threads: the copy and
// the first touch of that much fresh memory are most of an open. Bytes read, as readAll counts them
// (a file that ends early stops the count at the first piece cut short); -1 with errno set on a
// failed read.
ssize_t readWholeBoxFile(int fd, char* data, std::size_t size) {
    const unsigned threads = boxOpenThreads(size);
    if (threads == 1) return readAll(fd, data, size, 0);
    const std::size_t step = (size + threads - 1) / threads;
    std::vector<ssize_t> got(threads, 0);
    std::vector<int> error(threads, 0);
    auto readPiece = [&](unsigned piece) {
        const std::size_t from = std::min(size, piece * step);
        const std::size_t length = std::min(size, from + step) - from;
        got[piece] = readAll(fd, data + from, length, from);
        if (got[piece] < 0) error[piece] = errno;
    };
    std::vector<std::thread> helpers;
    for (unsigned piece = 1; piece < threads; ++piece)
        helpers.emplace_back(readPiece, piece);
    readPiece(0);
    for (std::thread& helper : helpers)
        helper.join();
    std::size_t done = 0;
    for (unsigned piece = 0; piece < threads; ++piece) {
        if (got[piece] < 0) {
            errno = error[piece];
            return -1;
        }
        const std::size_t length = std::min(size, (piece + 1) * step) - std::min(size, piece * step);
        done += static_cast<std::size_t>(got[piece]);
        if (static_cast<std::size_t>(got[piece]) < length) break;
    }
    return static_cast<ssize_t>(done);
}

// A file image of many megabytes is first touched page by page while it is read: in pages of 2 MiB
// instead of 4 KiB the kernel faults it in hundreds of times instead of hundreds of thousands, and
// every later pass over it (checksums, decryption, the frames' lengths) misses the TLB less. Only a
// hint: where the kernel has no large pages the memory is as before.
void askForLargePages(char* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    if (size < ParallelBoxReadBytes) return;
    const std::uintptr_t page = 4096;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

// Makes a rename or a new file in `directory` durable.
void syncDirectory(const QString& directory) {
    if (files().syncFolder(nativePath(directory)) != 0)
        AppLogger::event(QStringLiteral("box.folder_sync_failed"),
                         {{"folder", directory}, {"error", QString::fromStdString(errnoText(errno))}});
}

} // namespace

// A run of bytes of the data file to copy into the compaction file.
struct BoxCopySpan {
    std::uint64_t from = 0;
    std::uint64_t length = 0;
};

// What one copy into the compaction file did.
struct BoxCompactionCopy {
    std::string error;     // empty: copied and flushed to the disk
    std::uint64_t end = 0; // the compaction file's end after the copy
    // Where each span went in the compaction file, in the order the spans were given. Shared: the
    // copy is read out of its future on the box's thread, where copying the list would cost.
    std::shared_ptr<const std::vector<std::uint64_t>> placed;
};

namespace {

// The text keys starting with `prefix` are neighbours in key order, from `first` (the prefix's lower
// bound) on: where they end. Found by one search for the prefix with its last character raised by
// one when that character is ASCII (no key can fall between the two), else by walking them.
template <typename Index>
typename Index::const_iterator prefixEnd(const Index& index, const std::string& prefix,
                                         typename Index::const_iterator first) {
    if (!prefix.empty() && static_cast<unsigned char>(prefix.back()) < 0x7F) {
        std::string bound = prefix;
        ++bound.back();
        return index.lower_bound(BoxKey::ofText(std::move(bound)));
    }
    auto it = first;
    while (it != index.end() && it->first.isText && it->first.text.compare(0, prefix.size(), prefix) == 0)
        ++it;
    return it;
}

// A watcher may be inside its own signal, and may still hold its call-out: deleted later, and
// never heard from again.
void retireCompactionWatcher(std::unique_ptr<QFutureWatcher<BoxCompactionCopy>> watcher) {
    if (!watcher) return;
    watcher->disconnect();
    watcher.release()->deleteLater();
}

// The spans of a frame table's places (a free slot's is empty and copies nothing).
template <typename Places> std::vector<BoxCopySpan> spansOf(const Places& places) {
    std::vector<BoxCopySpan> spans;
    spans.reserve(places.size());
    for (const auto& place : places)
        spans.push_back({place.offset, place.length});
    return spans;
}

// Copies the spans of `from` byte for byte, in ascending order of their offset, into `out` from
// offset `at`, in chunks of CompactionChunk bytes, and flushes `out`. Nothing is decoded or
// re-encrypted. Runs on any thread; stops early once `cancelled` is set.
BoxCompactionCopy copyCompactionSpans(int from, int out, const std::vector<BoxCopySpan>& spans,
                                      std::uint64_t at, const std::atomic<bool>* cancelled) {
    std::vector<std::size_t> order(spans.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&spans](std::size_t a, std::size_t b) { return spans[a].from < spans[b].from; });
    BoxCompactionCopy copy;
    auto placed = std::make_shared<std::vector<std::uint64_t>>(spans.size());
    copy.placed = placed;
    std::string chunk;
    chunk.reserve(2 * CompactionChunk);
    std::uint64_t written = at; // where chunk[0] goes
    for (const std::size_t i : order) {
        const BoxCopySpan& span = spans[i];
        (*placed)[i] = written + chunk.size();
        for (std::uint64_t done = 0; done < span.length;) {
            if (cancelled && cancelled->load(std::memory_order_relaxed)) {
                copy.error = "Could not compact box: stopped";
                return copy;
            }
            const auto piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(CompactionChunk, span.length - done));
            const std::size_t have = chunk.size();
            chunk.resize(have + piece);
            if (readAll(from, chunk.data() + have, piece, span.from + done) != static_cast<ssize_t>(piece)) {
                copy.error = "Could not compact box: Unexpected EOF.";
                return copy;
            }
            done += piece;
            if (chunk.size() >= CompactionChunk) {
                if (const int error = writeAll(out, chunk.data(), CompactionChunk, written)) {
                    copy.error = "Could not compact box: " + errnoText(error);
                    return copy;
                }
                chunk.erase(0, CompactionChunk);
                written += CompactionChunk;
            }
        }
    }
    if (const int error = writeAll(out, chunk.data(), chunk.size(), written)) {
        copy.error = "Could not compact box: " + errnoText(error);
        return copy;
    }
    written += chunk.size();
    // The compaction file must be on the disk before it replaces the data file, or a power cut
    // after the rename could leave an empty store.
    if (files().fsync(out) != 0) {
        copy.error = "Could not compact box: " + errnoText(errno);
        return copy;
    }
    copy.end = written;
    return copy;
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

// A compaction under way. The live frames listed when it started are copied first (by a worker),
// then every byte the data file took after that point, whole and in order: frames written meanwhile,
// deletions included, land after the copied ones as they did in the data file. The data file stays
// the box's file, and takes every write, until the compaction file replaces it on the box's thread.
struct Box::Compaction {
    int out = -1;
    std::uint64_t listedEnd = 0;     // the data file's end when the live frames were listed
    std::uint64_t listedCopyEnd = 0; // the compaction file's end after those frames
    bool listedCopied = false;
    // The frame table as it stood then, by slot (shared with the worker copying the frames).
    std::shared_ptr<const std::vector<FramePlace>> listed;
    // Where each listed frame went in the compaction file, by slot.
    std::shared_ptr<const std::vector<std::uint64_t>> placed;
    std::uint64_t copiedTo = 0; // data-file bytes before this are in the copy (or on their way)
    std::uint64_t end = 0;      // the compaction file's end so far
    std::size_t staleAtStart = 0;
    int rounds = 0;
    int restarts = 0; // copies dropped in a row, this one's predecessors
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    QFuture<BoxCompactionCopy> copying;
    std::unique_ptr<QFutureWatcher<BoxCompactionCopy>> watcher;
};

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
    askForLargePages(buffer.get(), fileSize);
    const ssize_t got = readWholeBoxFile(_fd, buffer.get(), fileSize);
    if (got < 0) throw BoxIoError("cannot read box " + _name.toStdString() + ": " + errnoText(errno));
    const std::string_view content(buffer.get(), static_cast<std::size_t>(got));
    // Values are decrypted in place and stay in this image: no copy per record.

    std::vector<ScannedFrame> frames;
    const BoxScan scan =
        scanBoxFrames(buffer.get(), content.size(), _cipher.get(),
                      [&frames](ScannedFrame&& frame) { frames.push_back(std::move(frame)); });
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

    // The index, built in key order: the frames of one key taken in file order (the last value
    // frame stands unless a deletion follows it), each key inserted once at the end of the map.
    // Inserting frame by frame in file order cost a search of the whole tree each. Stale frames
    // and bytes are counted exactly as the writes that made the file counted them.
    std::vector<const BoxKey*> keys;
    keys.reserve(frames.size());
    for (const ScannedFrame& frame : frames)
        keys.push_back(&frame.key);
    // One key's frames stay in file order.
    const std::vector<std::uint32_t> order = boxKeyOrder(keys, boxOpenThreads(content.size()));
    for (std::size_t first = 0; first < order.size();) {
        std::size_t end = first + 1;
        while (end < order.size() && frames[order[end]].key == frames[order[first]].key)
            ++end;
        ScannedFrame* live = nullptr;
        for (std::size_t at = first; at < end; ++at) {
            ScannedFrame& frame = frames[order[at]];
            if (live) {
                // Replaced or removed by this frame.
                ++_stale;
                _staleBytes += live->length;
                live = nullptr;
            }
            if (frame.deletion)
                _staleBytes += frame.length;
            else
                live = &frame;
        }
        if (live)
            _index.emplace_hint(_index.end(), std::move(live->key),
                                Entry{live->plain, nullptr, placeFrame(live->offset, live->length)});
        first = end;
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

void Box::releaseAside(std::shared_ptr<const std::string> value) {
    if (value && value->size() >= ReleaseAsideBytes) releaseInBackground(std::move(value));
}

Box::Entry Box::ownedEntry(std::string plain, std::uint64_t offset, std::uint32_t length) {
    Entry entry;
    entry.owned = std::make_shared<const std::string>(std::move(plain));
    entry.plain = *entry.owned;
    entry.slot = placeFrame(offset, length);
    return entry;
}

std::uint32_t Box::placeFrame(std::uint64_t offset, std::uint32_t length) {
    if (_freeSlots.empty()) {
        _frames.push_back({offset, length});
        return static_cast<std::uint32_t>(_frames.size() - 1);
    }
    const std::uint32_t slot = _freeSlots.back();
    _freeSlots.pop_back();
    _frames[slot] = {offset, length};
    return slot;
}

void Box::freeFrame(std::uint32_t slot) {
    _frames[slot] = {};
    _freeSlots.push_back(slot);
}

std::vector<std::pair<std::string, std::string_view>>
Box::textEntriesWithPrefix(const std::string& prefix) const {
    // Keys sharing a prefix are adjacent in key order.
    std::vector<std::pair<std::string, std::string_view>> entries;
    const auto first = _index.lower_bound(BoxKey::ofText(prefix));
    const auto last = prefixEnd(_index, prefix, first);
    for (auto it = first; it != last; ++it)
        entries.emplace_back(it->first.text, it->second.plain);
    return entries;
}

void Box::visitTextEntriesWithPrefix(
    const std::string& prefix,
    const std::function<void(std::string_view key, std::string_view value)>& visit) const {
    const auto first = _index.lower_bound(BoxKey::ofText(prefix));
    const auto last = prefixEnd(_index, prefix, first);
    for (auto it = first; it != last; ++it)
        visit(it->first.text, it->second.plain);
}

Box::Snapshot Box::snapshotWithPrefix(const std::string& prefix) const {
    struct Held {
        std::shared_ptr<char[]> image;
        std::vector<std::shared_ptr<const std::string>> owned;
        std::string keys; // the keys one after another: the map's own may go with a later write
    };
    auto held = std::make_shared<Held>();
    held->image = _image;
    // One walk of the index (a hundred thousand entries are each a cache miss): the keys are placed
    // in the snapshot's own text once all are there, since appending moves it.
    std::vector<std::pair<std::size_t, std::string_view>> listed; // key end, value
    const auto first = _index.lower_bound(BoxKey::ofText(prefix));
    const auto last = prefixEnd(_index, prefix, first);
    for (auto it = first; it != last; ++it) {
        held->keys.append(it->first.text);
        if (it->second.owned) held->owned.push_back(it->second.owned);
        listed.emplace_back(held->keys.size(), it->second.plain);
    }
    Snapshot snapshot;
    snapshot.entries.reserve(listed.size());
    std::size_t at = 0;
    for (const auto& [end, value] : listed) {
        snapshot.entries.emplace_back(std::string_view(held->keys).substr(at, end - at), value);
        at = end;
    }
    snapshot.keep = std::move(held);
    return snapshot;
}

std::optional<Box::SharedValue> Box::shareValue(const BoxKey& key) const {
    const auto it = _index.find(key);
    if (it == _index.end()) return std::nullopt;
    if (it->second.owned) return SharedValue{it->second.plain, it->second.owned};
    return SharedValue{it->second.plain, _image};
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
    put.frame = BoxFrame::build(key, cipher ? cipher->encrypt(put.plain.data(), put.plain.size()) : put.plain,
                                crcStart);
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
    commit->written = QtConcurrent::run(&backgroundPool(), [fd, frame, offset] {
        return writeAll(fd, frame->data(), frame->size(), offset);
    });
    _inFlight =
        InFlight{commit, std::move(put.key), std::move(put.plain), static_cast<std::uint32_t>(frame->size())};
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
        _staleBytes += _frames[it->second.slot].length;
        const std::uint32_t replacedSlot = it->second.slot;
        std::shared_ptr<const std::string> replaced = std::move(it->second.owned);
        it->second = ownedEntry(std::move(done.plain), _end, done.length);
        freeFrame(replacedSlot);
        releaseAside(std::move(replaced));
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
    struct Replaced {
        BoxKey key;
        std::optional<Entry> old;            // none: the key was new
        std::optional<std::uint32_t> placed; // the new frame's slot; none for a deletion
    };
    std::vector<Replaced> previous;
    previous.reserve(pending.size());
    std::uint64_t offset = _end;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Pending& p = pending[i];
        const std::uint32_t length = lengths[i];
        auto it = _index.find(p.key);
        std::optional<Entry> old;
        std::optional<std::uint32_t> placed;
        if (it != _index.end()) {
            old = std::move(it->second);
            if (p.plain) {
                it->second = ownedEntry(std::move(*p.plain), offset, length);
                placed = it->second.slot;
            } else {
                _index.erase(it);
            }
        } else if (p.plain) {
            placed =
                _index.emplace(p.key, ownedEntry(std::move(*p.plain), offset, length)).first->second.slot;
        }
        previous.push_back({std::move(p.key), std::move(old), placed});
        offset += length;
    }
    const int error = writeAll(_fd, bytes.data(), bytes.size(), _end);
    if (error != 0) {
        if (files().ftruncate(_fd, static_cast<off_t>(_end)) != 0) {
            // The append position stays at the last good frame; a later open cuts any partial frame.
        }
        for (auto it = previous.rbegin(); it != previous.rend(); ++it) {
            if (it->placed) freeFrame(*it->placed);
            if (it->old)
                _index.insert_or_assign(it->key, std::move(*it->old));
            else
                _index.erase(it->key);
        }
        throw BoxIoError("cannot write box " + _name.toStdString() + ": " + errnoText(error));
    }
    _end += bytes.size();
    for (std::size_t i = 0; i < previous.size(); ++i) {
        if (previous[i].old) {
            ++_stale;
            _staleBytes += _frames[previous[i].old->slot].length;
            freeFrame(previous[i].old->slot);
            releaseAside(std::move(previous[i].old->owned));
        }
        if (!pending[i].plain) _staleBytes += lengths[i]; // a deletion frame is never read
    }
    compactWhenDue();
}

void Box::compactWhenDue() {
    if (_compaction) {
        advanceCompaction(false);
        return;
    }
    if (!shouldCompact(_stale, _index.size()) && !shouldCompactBytes(_staleBytes, _end - _staleBytes)) return;
    try {
        // A small box is copied in a few milliseconds; a large one (the register context, months of
        // sales) would hold up the screen for as long as the disk takes to copy it.
        if (_end - _staleBytes < WorkerCompactionBytes)
            compact();
        else
            startCompaction(true);
    } catch (const std::exception& failure) {
        // The write itself is on disk; the box stays as it was and compacts after a later write.
        AppLogger::event(QStringLiteral("box.compaction_failed"),
                         {{"box", _name}, {"error", QString::fromUtf8(failure.what())}});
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
    if (_compaction) dropCompaction();
    if (files().ftruncate(_fd, 0) != 0)
        throw BoxIoError("cannot clear box " + _name.toStdString() + ": " + errnoText(errno));
    _index.clear();
    _frames.clear();
    _freeSlots.clear();
    _spareFrames = {};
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
    if (_compaction) dropCompaction();
    startCompaction(false);
    advanceCompaction(true);
}

// Lists the live frames and starts copying them into the compaction file, on a worker or here.
void Box::startCompaction(bool onWorker) {
    // The live frames are the frame table's: a copy of it is all this thread does to list them (a
    // walk of an index of 200,000 records took tens of milliseconds).
    auto listed = std::make_shared<const std::vector<FramePlace>>(_frames);
    // Opened for reading and writing: once renamed it is the data file, with no reopening step
    // that could fail and leave the box without a file.
    const int out = files().open(nativePath(pathOf(".boxc")), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) throw BoxIoError("Could not compact box: " + errnoText(errno));
    auto job = std::make_unique<Compaction>();
    job->listed = listed;
    job->out = out;
    job->listedEnd = _end;
    job->copiedTo = _end;
    job->staleAtStart = _stale;
    job->rounds = 1;
    const int from = _fd;
    if (onWorker) {
        job->copying = QtConcurrent::run(
            &backgroundPool(), [from, out, listed = std::move(listed), cancelled = job->cancelled] {
                return copyCompactionSpans(from, out, spansOf(*listed), 0, cancelled.get());
            });
        _compaction = std::move(job);
        watchCompaction();
    } else {
        job->copying =
            QtFuture::makeReadyFuture(copyCompactionSpans(from, out, spansOf(*listed), 0, nullptr));
        _compaction = std::move(job);
    }
}

// The worker's end is taken up on the box's thread, as soon as its event loop turns (and at the
// latest with the box's next write).
void Box::watchCompaction() {
    auto watcher = std::make_unique<QFutureWatcher<BoxCompactionCopy>>();
    QObject::connect(watcher.get(), &QFutureWatcherBase::finished, watcher.get(), [this] {
        try {
            advanceCompaction(false);
        } catch (const std::exception& failure) {
            AppLogger::event(QStringLiteral("box.compaction_failed"),
                             {{"box", _name}, {"error", QString::fromUtf8(failure.what())}});
        }
    });
    watcher->setFuture(_compaction->copying);
    _compaction->watcher = std::move(watcher);
}

// Takes the compaction under way a step further once its copy is through (`wait`: waits for it and
// finishes now, throwing BoxIoError when it fails). Frames written meanwhile go to the worker again
// while they are many; the last few are copied here, the compaction file is renamed over the data
// file and the box goes on in it. Nothing is written to the data file between that copy and the
// rename: both happen in this call, on the box's thread.
void Box::advanceCompaction(bool wait) {
    if (!_compaction) return;
    Compaction& job = *_compaction;
    // A frame still being written by a worker would be left behind: settle() comes back here.
    if (_inFlight) return;
    if (!job.copying.isFinished()) {
        if (!wait) return;
        job.copying.waitForFinished();
    }
    BoxCompactionCopy copy = job.copying.result();
    if (!copy.error.empty()) return abandonCompaction(copy.error, !wait);
    if (!job.listedCopied) {
        job.listedCopied = true;
        job.listedCopyEnd = copy.end;
        job.placed = std::move(copy.placed);
    }
    job.end = copy.end;

    const std::uint64_t tail = _end - job.copiedTo;
    // The frames written since the listing follow the copied ones whole, stale or not. When the
    // values they replaced (a burst of writes while the copy was under way) would leave the new file
    // due at once, it is not worth landing: the copy starts again from the live frames as they
    // stand now, so that the file that replaces the data file is within the bound.
    if (!wait && job.restarts < WorkerCompactionRestarts) {
        const std::uint64_t liveBytes = _end - _staleBytes;
        const std::uint64_t landedEnd = job.end + tail;
        const std::uint64_t landedStaleBytes = landedEnd > liveBytes ? landedEnd - liveBytes : 0;
        const std::size_t landedStale = _stale >= job.staleAtStart ? _stale - job.staleAtStart : 0;
        if (shouldCompact(landedStale, _index.size()) || shouldCompactBytes(landedStaleBytes, liveBytes)) {
            const int restarts = job.restarts + 1;
            dropCompaction();
            compactWhenDue();
            if (_compaction) _compaction->restarts = restarts;
            return;
        }
    }
    if (!wait && tail >= WorkerCompactionTailBytes && job.rounds < WorkerCompactionRounds) {
        const int from = _fd;
        const int out = job.out;
        const BoxCopySpan span{job.copiedTo, tail};
        const std::uint64_t at = job.end;
        job.copying = QtConcurrent::run(&backgroundPool(), [from, out, span, at, cancelled = job.cancelled] {
            return copyCompactionSpans(from, out, std::vector<BoxCopySpan>{span}, at, cancelled.get());
        });
        job.copiedTo = _end;
        ++job.rounds;
        retireCompactionWatcher(std::move(job.watcher));
        watchCompaction();
        return;
    }
    if (tail > 0) {
        const BoxCompactionCopy last = copyCompactionSpans(
            _fd, job.out, std::vector<BoxCopySpan>{{job.copiedTo, tail}}, job.end, nullptr);
        if (!last.error.empty()) return abandonCompaction(last.error, !wait);
        job.copiedTo = _end;
        job.end = last.end;
    }

    // Every live frame's place in the new file: a listed one where it was copied, a later one at the
    // same distance from the listed frames' end. A slot whose frame is older than the listing still
    // holds the frame it held then. The new places make a new frame table, which replaces the old
    // one once the new file has replaced the data file: one pass over the table, none over the index.
    const std::vector<FramePlace>& listed = *job.listed;
    // Made in the table the last compaction left over, whose pages are already the process's.
    std::vector<FramePlace> moved = std::move(_spareFrames);
    moved.assign(_frames.size(), FramePlace{});
    std::uint64_t liveBytes = 0;
    for (std::size_t slot = 0; slot < _frames.size(); ++slot) {
        const FramePlace frame = _frames[slot];
        if (frame.length == 0) continue;
        if (frame.offset >= job.listedEnd) {
            moved[slot] = {frame.offset - job.listedEnd + job.listedCopyEnd, frame.length};
        } else if (slot < listed.size() && listed[slot].offset == frame.offset &&
                   listed[slot].length == frame.length) {
            moved[slot] = {(*job.placed)[slot], frame.length};
        } else {
            return abandonCompaction("Could not compact box: a live frame was not copied", !wait);
        }
        liveBytes += frame.length;
    }
    if (files().rename(nativePath(pathOf(".boxc")), nativePath(pathOf(".box"))) != 0)
        return abandonCompaction("Could not compact box: " + errnoText(errno), !wait);
    syncDirectory(_directory);
    // Closing the replaced file frees all of its blocks: tens of milliseconds for a large box, so a
    // worker does it. Nothing reads or writes it any more.
    (void)QtConcurrent::run(&backgroundPool(), [layer = BoxFileSystem::currentShared(), replaced = _fd] {
        layer->close(replaced);
    });
    _fd = job.out;
    job.out = -1;
    _frames.swap(moved);
    _spareFrames = std::move(moved);
    _end = job.end;
    _stale = _stale >= job.staleAtStart ? _stale - job.staleAtStart : 0;
    _staleBytes = _end - liveBytes;
    retireCompactionWatcher(std::move(job.watcher));
    _compaction.reset();
    // Values replaced again during the copy may leave the new file due at once: with no later write
    // to start it, it would stay so.
    compactWhenDue();
}

// Stops a compaction under way and removes its file; the data file is untouched.
void Box::dropCompaction() {
    _compaction->cancelled->store(true);
    _compaction->copying.waitForFinished();
    if (_compaction->out >= 0) files().close(_compaction->out);
    files().unlink(nativePath(pathOf(".boxc")));
    retireCompactionWatcher(std::move(_compaction->watcher));
    _compaction.reset();
}

// Until the rename the data file is untouched and stays the box's file. A compaction the caller
// waited for fails with `message`; one on a worker is logged, and a later write tries again.
void Box::abandonCompaction(const std::string& message, bool report) {
    dropCompaction();
    if (!report) throw BoxIoError(message);
    AppLogger::event(QStringLiteral("box.compaction_failed"),
                     {{"box", _name}, {"error", QString::fromStdString(message)}});
}

void Box::close() {
    if (_fd >= 0 && _inFlight) {
        try {
            settle();
        } catch (const std::exception&) {
            // Closing goes on: the next open cuts a frame that did not reach the file whole.
        }
    }
    if (_compaction) dropCompaction();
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
