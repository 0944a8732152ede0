#pragma once

#include "core/offline/box/box_key.h"
#include "core/utils/json.h"

#include <QFuture>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tpos {

class BoxCipher;

// A failure of the box files (open, lock, write, flush, compaction).
class BoxIoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One named box: an append-only log of frames in "<name>.box" with an in-memory index, a
// "<name>.lock" file held while open, and "<name>.boxc" while a compaction runs. The whole box is
// read at open; reads never touch the file again. Used from one thread; every write reaches the
// file, in call order, before the call returns. A compaction of a large box copies its frames on a
// worker while the box goes on taking writes (see compactWhenDue).
class Box {
public:
    // Opens (creating when missing) the box `name` (lower-cased) in `directory`, encrypted when a
    // cipher is given. Fails when another process holds the box, when the first frame does not
    // verify under the cipher (the file is left as it is) or when a verified frame cannot be read.
    // A damaged tail is copied aside next to the box and cut off; the box opens with the frames
    // before it.
    static std::unique_ptr<Box> open(const QString& directory, const QString& name,
                                     std::shared_ptr<BoxCipher> cipher = nullptr);
    // Its data, compaction or lock file is present.
    static bool exists(const QString& directory, const QString& name);
    // True when a data or compaction file holds at least one byte.
    static bool holdsData(const QString& directory, const QString& name);
    // Removes the data, compaction and lock files that are present. The box must not be open.
    static void deleteFromDisk(const QString& directory, const QString& name);

    ~Box();
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    const QString& name() const { return _name; }
    QString dataFilePath() const;

    bool contains(const BoxKey& key) const { return _index.contains(key); }
    std::optional<Json> get(const BoxKey& key) const;
    // The text of a text value, without going through JSON; none when absent or not a text.
    std::optional<std::string> getText(const BoxKey& key) const;
    std::vector<BoxKey> keys() const;
    // Text keys starting with `prefix`, in key order, with their encoded values.
    std::vector<std::pair<std::string, std::string_view>>
    textEntriesWithPrefix(const std::string& prefix) const;
    // The same entries shown one by one, neither copied nor collected.
    void visitTextEntriesWithPrefix(
        const std::string& prefix,
        const std::function<void(std::string_view key, std::string_view value)>& visit) const;
    // The same entries as they stand now, readable on any thread for as long as `keep` lives,
    // whatever the box does meanwhile (writes, a clear, a compaction, closing). The values are not
    // copied: the snapshot shares the file image and the values written since the open.
    struct Snapshot {
        std::vector<std::pair<std::string_view, std::string_view>> entries; // key, encoded value
        std::shared_ptr<const void> keep;
    };
    Snapshot snapshotWithPrefix(const std::string& prefix) const;
    // The encoded value of `key` as it stands now, readable on any thread as `snapshotWithPrefix`'s
    // are; none when absent.
    struct SharedValue {
        std::string_view plain;
        std::shared_ptr<const void> keep;
    };
    std::optional<SharedValue> shareValue(const BoxKey& key) const;
    std::size_t size() const { return _index.size(); }

    void put(const BoxKey& key, const Json& value);

    // A put made ready away from the box's thread: the value encoded and encrypted into its frame by
    // `prepare` (on any thread, with a cipher of its own: `preparingCipher`), then written by
    // `commit` on the box's thread as put would write it. For values of many megabytes.
    struct PreparedPut {
        BoxKey key;
        std::string plain;
        std::string frame;
    };
    // Null for a box without encryption.
    std::shared_ptr<BoxCipher> preparingCipher() const;
    static PreparedPut prepare(const BoxKey& key, const Json& value, BoxCipher* cipher);
    void commit(PreparedPut put);
    // The same write with the frame's bytes written by a worker thread, for frames of many megabytes
    // whose write would hold up the box's thread. Until it is through, reads give the old value, and
    // every other write, compaction, flush or close of the box (and `settle`) first waits for it, so
    // frames still reach the file in call order and a cut-off frame is only ever the last one. Once
    // `written` is done, `finishBackgroundCommit` on the box's thread makes the value current, or
    // throws BoxIoError as commit would (the file cut back, the old value kept).
    struct BackgroundCommit {
        QFuture<int> written; // 0 or the errno of the failed write
        bool settled = false;
        int error = 0;
    };
    std::shared_ptr<BackgroundCommit> beginBackgroundCommit(PreparedPut put);
    void finishBackgroundCommit(const std::shared_ptr<BackgroundCommit>& commit);
    // Waits for a background commit still being written and makes it current (or undoes it).
    void settle();
    // The stored text of a text value without copying it; valid until the next write. None when
    // absent or not a text.
    std::optional<std::string_view> textView(const BoxKey& key) const;
    void putAll(const std::vector<std::pair<BoxKey, Json>>& entries);
    void remove(const BoxKey& key);
    void removeAll(const std::vector<BoxKey>& keys);
    void clear();
    // Forces the data file's content to the disk.
    void flush();
    // Compacts now, on the caller's thread: only the live frames stay. A compaction under way on a
    // worker is dropped first.
    void compact();
    // A compaction's copy is under way on a worker.
    bool compacting() const { return _compaction != nullptr; }
    void close();

    std::size_t staleFrames() const { return _stale; }
    // Bytes of the file that no read reaches any more: replaced and deleted values, deletion frames.
    std::uint64_t staleBytes() const { return _staleBytes; }
    std::uint64_t fileEnd() const { return _end; }
    // The store compacts after a write when more than 60 frames are stale and stale / live > 0.15.
    static bool shouldCompact(std::size_t stale, std::size_t live);
    // It also compacts when over 4 MiB of the file is stale and that is more than half of what is
    // live: a few replaced values of many megabytes (the register context) outweigh every sale.
    static bool shouldCompactBytes(std::uint64_t staleBytes, std::uint64_t liveBytes);

private:
    // The encoded value lives in the file image read at open (decrypted there in place) or, once
    // written later, in a string of its own. Where its frame is in the file is kept apart, in the
    // frame table, under the entry's slot: a compaction lists and moves every live frame by copying
    // and rewriting that table, not by walking the index.
    struct Entry {
        std::string_view plain;
        std::shared_ptr<const std::string> owned; // shared with snapshots
        std::uint32_t slot = 0;
    };
    Entry ownedEntry(std::string plain, std::uint64_t offset, std::uint32_t length);
    // A slot of the frame table for a frame at `offset`; the slot of a frame no entry holds any more
    // goes back to be used again.
    std::uint32_t placeFrame(std::uint64_t offset, std::uint32_t length);
    void freeFrame(std::uint32_t slot);
    // Lets go of a value no entry holds any more; one of many megabytes is freed by a worker.
    static void releaseAside(std::shared_ptr<const std::string> value);
    struct Pending {
        BoxKey key;
        std::optional<std::string> plain; // none: a deletion
        std::string frame;
    };

    Box(QString directory, QString name, std::shared_ptr<BoxCipher> cipher);
    void openFiles();
    void load();
    void setAsideDamagedTail(std::string_view content, std::uint64_t from);
    void write(std::vector<Pending> pending);
    // After a write: compacts when due (a box with under a megabyte of live frames at once, a larger
    // one by a worker), or takes a compaction under way a step further.
    void compactWhenDue();
    struct Compaction;
    void startCompaction(bool onWorker);
    void watchCompaction();
    void advanceCompaction(bool wait);
    void dropCompaction();
    void abandonCompaction(const std::string& message, bool report);
    struct InFlight {
        std::shared_ptr<BackgroundCommit> commit;
        BoxKey key;
        std::string plain;
        std::uint32_t length = 0;
    };
    void ensureOpen() const;
    QString pathOf(const char* extension) const;

    QString _directory;
    QString _name;
    std::shared_ptr<BoxCipher> _cipher;
    int _fd = -1;
    int _lockFd = -1;
    std::uint64_t _end = 0;
    std::size_t _stale = 0;
    std::uint64_t _staleBytes = 0;
    std::shared_ptr<char[]> _image; // the file as read at open, holding the values of its frames
    std::map<BoxKey, Entry, BoxKeyLess> _index;
    // Each live frame's place in the data file, by slot; a free slot has length 0.
    struct FramePlace {
        std::uint64_t offset = 0;
        std::uint32_t length = 0;
    };
    std::vector<FramePlace> _frames;
    std::vector<FramePlace> _spareFrames; // the table before the last compaction, to be used again
    std::vector<std::uint32_t> _freeSlots;
    std::optional<InFlight> _inFlight;       // a background commit not yet made current
    std::unique_ptr<Compaction> _compaction; // a compaction whose copy is under way
};

} // namespace tpos
