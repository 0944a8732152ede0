#pragma once

#include "core/offline/offline_queue_entry.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tpos {

// What the queue must answer on every sale and every synchronisation, kept in memory so that no
// answer rescans the stored queue: which entry holds an idempotency key, the entries not yet
// accepted by the server (the only ones that can become due), and the status of the newest entry
// for a type, operation and entity. Accepted entries keep only a few facts here, not their payload.
//
// A start takes in months of accepted sales at once: their facts (strings and hashes) are made on
// worker threads, and taking them in only files slot numbers in flat tables, with room reserved
// up front. Several entries may share a key or a target; the newest of them answers.
class OfflineQueueIndex {
public:
    // What the index keeps of one entry. Made on any thread.
    struct Facts {
        QString id;
        QString idempotencyKey;
        QString target; // type, operation and entity together
        UtcTime createdAt;
        SyncStatus status = SyncStatus::pending;
        std::size_t idHash = 0;
        std::size_t keyHash = 0;
        std::size_t targetHash = 0;
    };
    static Facts factsOf(const OfflineQueueEntry& entry);
    // The facts of an accepted entry read straight from its stored compact text, when the text has
    // exactly the shape toJson writes, its status is synced and every text but the payload is plain
    // printable ASCII; none for any other text, which the entry's own reading must decide on. When
    // there are facts, they are the ones factsOf gives for the entry that reading finds.
    static std::optional<Facts> syncedFactsFromText(std::string_view text);

    void clear();
    // Room for this many entries in all, so that taking them in never grows the tables.
    void reserve(qsizetype entries);
    // Inserts or replaces the entry with this id.
    void put(const OfflineQueueEntry& entry);
    // The same for an accepted entry (status synced) known by its facts alone.
    void putSynced(Facts facts);
    void erase(const QString& id);

    qsizetype size() const { return _live; }
    bool contains(const QString& id) const { return slotOfId(id) != kNone; }

    // The id of the newest entry holding the key, as a listing newest first would find it.
    std::optional<QString> idForKey(const QString& idempotencyKey) const;
    // Every entry whose status is not synced, by id.
    const QHash<QString, OfflineQueueEntry>& unsynced() const { return _unsynced; }
    // The status of the newest entry of this type and operation for the entity; none when there is none.
    std::optional<SyncStatus> newestStatus(const QString& entityType, const QString& operation,
                                           const QString& entityUuid) const;

private:
    static constexpr std::uint32_t kNone = 0xffffffffu;

    struct Slot {
        Facts facts;
        std::uint64_t order = 0; // when it was put: of two entries made at the same time, the first answers
    };

    // Slot numbers by a hash of one of their facts, open addressed with linear probing; several
    // slots may share a hash or a key. A removed slot leaves a tombstone until the next growth.
    class SlotTable {
    public:
        void clear();
        void reserve(std::size_t count);
        void insert(std::size_t hash, std::uint32_t slot);
        void remove(std::size_t hash, std::uint32_t slot);
        // Calls visit(slot) for every slot filed under the hash.
        template <typename Visit> void forEach(std::size_t hash, Visit&& visit) const {
            if (_cells.empty()) return;
            for (std::size_t at = hash & _mask;; at = (at + 1) & _mask) {
                const Cell& cell = _cells[at];
                if (cell.slot == kEmpty) return;
                if (cell.slot != kRemoved && cell.hash == hash) visit(cell.slot);
            }
        }

    private:
        static constexpr std::uint32_t kEmpty = 0xffffffffu;
        static constexpr std::uint32_t kRemoved = 0xfffffffeu;
        struct Cell {
            std::size_t hash = 0;
            std::uint32_t slot = kEmpty;
        };
        void rebuild(std::size_t capacity);
        std::vector<Cell> _cells;
        std::size_t _mask = 0;
        std::size_t _taken = 0; // cells holding a slot or a tombstone
        std::size_t _filed = 0; // cells holding a slot
    };

    static QString targetOf(const QString& entityType, const QString& operation, const QString& entityUuid);
    static std::size_t hashOf(QStringView text);
    void insertFacts(Facts facts);
    std::uint32_t slotOfId(const QString& id) const;
    // The newest live slot filed under the hash whose `member` of the facts is `value`.
    std::uint32_t newestSlot(const SlotTable& table, std::size_t hash, QString Facts::*member,
                             const QString& value) const;

    std::vector<Slot> _slots;
    std::vector<std::uint32_t> _freeSlots;
    SlotTable _byId;
    SlotTable _byKey;
    SlotTable _byTarget;
    QHash<QString, OfflineQueueEntry> _unsynced;
    qsizetype _live = 0;
    std::uint64_t _nextOrder = 0;
};

} // namespace tpos
