#include "core/offline/offline_queue_index.h"

#include <algorithm>
#include <bit>

namespace tpos {

namespace {

// A JSON string at `at` whose characters are all printable ASCII other than the quote and the
// backslash (so its text is its value, with nothing to unescape or check as UTF-8); moves past it.
bool readPlainText(std::string_view text, std::size_t& at, std::string_view& value) {
    if (at >= text.size() || text[at] != '"') return false;
    const std::size_t start = ++at;
    for (; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '"') {
            value = text.substr(start, at - start);
            ++at;
            return true;
        }
        if (c < 0x20 || c > 0x7e || c == '\\') return false;
    }
    return false;
}

bool readLiteral(std::string_view text, std::size_t& at, std::string_view expected) {
    if (text.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    return true;
}

bool readNullOrPlainText(std::string_view text, std::size_t& at) {
    std::string_view ignored;
    return readLiteral(text, at, "null") || readPlainText(text, at, ignored);
}

// A JSON integer: an optional minus, then 0 or digits without a leading zero.
bool readInteger(std::string_view text, std::size_t& at) {
    if (at < text.size() && text[at] == '-') ++at;
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
    if (text[at++] == '0') return at >= text.size() || text[at] < '0' || text[at] > '9';
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    return true;
}

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString OfflineQueueIndex::targetOf(const QString& entityType, const QString& operation,
                                    const QString& entityUuid) {
    // The unit separator: no type, operation or identifier contains it.
    return entityType + QChar(u'\x1f') + operation + QChar(u'\x1f') + entityUuid;
}

std::size_t OfflineQueueIndex::hashOf(QStringView text) {
    return qHash(text, std::size_t{0});
}

OfflineQueueIndex::Facts OfflineQueueIndex::factsOf(const OfflineQueueEntry& entry) {
    Facts facts{entry.id, entry.idempotencyKey, targetOf(entry.entityType, entry.operation, entry.entityUuid),
                entry.createdAt, entry.status};
    facts.idHash = hashOf(facts.id);
    facts.keyHash = hashOf(facts.idempotencyKey);
    facts.targetHash = hashOf(facts.target);
    return facts;
}

std::optional<OfflineQueueIndex::Facts> OfflineQueueIndex::syncedFactsFromText(std::string_view text) {
    // The members toJson writes before the payload, then those after it. The first ',"payload":' is
    // the record's own (the texts before it hold no quote), and the last ',"created_at":' is the
    // record's own when what follows it is exactly the record's last members: inside a text a quote
    // is always escaped, so a member's name cannot appear there.
    std::size_t at = 0;
    std::string_view id, key, operation, type, uuid, created;
    if (!readLiteral(text, at, "{\"id\":") || !readPlainText(text, at, id) || id.empty() ||
        !readLiteral(text, at, ",\"idempotency_key\":") || !readPlainText(text, at, key) ||
        !readLiteral(text, at, ",\"operation\":") || !readPlainText(text, at, operation) ||
        !readLiteral(text, at, ",\"entity_type\":") || !readPlainText(text, at, type) ||
        !readLiteral(text, at, ",\"local_offline_uuid\":") || !readPlainText(text, at, uuid) ||
        !readLiteral(text, at, ",\"payload\":"))
        return std::nullopt;
    const std::size_t payloadEnd = text.rfind(",\"created_at\":");
    if (payloadEnd == std::string_view::npos || payloadEnd < at) return std::nullopt;
    at = payloadEnd;
    if (!readLiteral(text, at, ",\"created_at\":") || !readPlainText(text, at, created) ||
        !readLiteral(text, at, ",\"status\":\"synced\",\"attempts\":") || !readInteger(text, at) ||
        !readLiteral(text, at, ",\"error_message\":") || !readNullOrPlainText(text, at) ||
        !readLiteral(text, at, ",\"next_attempt_at\":") || !readNullOrPlainText(text, at) ||
        !readLiteral(text, at, ",\"blocked_reason\":") || !readNullOrPlainText(text, at) ||
        !readLiteral(text, at, "}") || at != text.size())
        return std::nullopt;
    Facts facts;
    facts.id = latin1(id);
    facts.idempotencyKey = latin1(key);
    facts.target = targetOf(latin1(type), latin1(operation), latin1(uuid));
    facts.createdAt = UtcTime::parse(latin1(created)).value_or(UtcTime::fromMicros(0));
    facts.status = SyncStatus::synced;
    facts.idHash = hashOf(facts.id);
    facts.keyHash = hashOf(facts.idempotencyKey);
    facts.targetHash = hashOf(facts.target);
    return facts;
}

void OfflineQueueIndex::SlotTable::clear() {
    _cells.clear();
    _mask = 0;
    _taken = 0;
    _filed = 0;
}

void OfflineQueueIndex::SlotTable::reserve(std::size_t count) {
    // At most half the cells taken keeps the probes short.
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, count * 2));
    if (capacity > _cells.size()) rebuild(capacity);
}

void OfflineQueueIndex::SlotTable::rebuild(std::size_t capacity) {
    std::vector<Cell> old = std::exchange(_cells, std::vector<Cell>(capacity));
    _mask = capacity - 1;
    _taken = 0;
    _filed = 0;
    for (const Cell& cell : old)
        if (cell.slot != kEmpty && cell.slot != kRemoved) insert(cell.hash, cell.slot);
}

void OfflineQueueIndex::SlotTable::insert(std::size_t hash, std::uint32_t slot) {
    if ((_taken + 1) * 2 > _cells.size()) rebuild(std::bit_ceil(std::max<std::size_t>(16, (_filed + 1) * 4)));
    for (std::size_t at = hash & _mask;; at = (at + 1) & _mask) {
        Cell& cell = _cells[at];
        if (cell.slot == kEmpty || cell.slot == kRemoved) {
            if (cell.slot == kEmpty) ++_taken;
            cell.hash = hash;
            cell.slot = slot;
            ++_filed;
            return;
        }
    }
}

void OfflineQueueIndex::SlotTable::remove(std::size_t hash, std::uint32_t slot) {
    if (_cells.empty()) return;
    for (std::size_t at = hash & _mask;; at = (at + 1) & _mask) {
        Cell& cell = _cells[at];
        if (cell.slot == kEmpty) return;
        if (cell.slot == slot) {
            cell.slot = kRemoved;
            --_filed;
            return;
        }
    }
}

void OfflineQueueIndex::clear() {
    _slots.clear();
    _freeSlots.clear();
    _byId.clear();
    _byKey.clear();
    _byTarget.clear();
    _unsynced.clear();
    _live = 0;
    _nextOrder = 0;
}

void OfflineQueueIndex::reserve(qsizetype entries) {
    const auto count = static_cast<std::size_t>(std::max<qsizetype>(entries, 0));
    _slots.reserve(count);
    _byId.reserve(count);
    _byKey.reserve(count);
    _byTarget.reserve(count);
}

void OfflineQueueIndex::put(const OfflineQueueEntry& entry) {
    insertFacts(factsOf(entry));
    if (entry.status != SyncStatus::synced) _unsynced.insert(entry.id, entry);
}

void OfflineQueueIndex::putSynced(Facts facts) {
    facts.status = SyncStatus::synced;
    insertFacts(std::move(facts));
}

void OfflineQueueIndex::insertFacts(Facts facts) {
    erase(facts.id);
    std::uint32_t slot;
    if (!_freeSlots.empty()) {
        slot = _freeSlots.back();
        _freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(_slots.size());
        _slots.emplace_back();
    }
    Slot& filed = _slots[slot];
    filed.facts = std::move(facts);
    filed.order = _nextOrder++;
    _byId.insert(filed.facts.idHash, slot);
    _byKey.insert(filed.facts.keyHash, slot);
    _byTarget.insert(filed.facts.targetHash, slot);
    ++_live;
}

std::uint32_t OfflineQueueIndex::slotOfId(const QString& id) const {
    std::uint32_t found = kNone;
    _byId.forEach(hashOf(id), [&](std::uint32_t slot) {
        if (found == kNone && _slots[slot].facts.id == id) found = slot;
    });
    return found;
}

void OfflineQueueIndex::erase(const QString& id) {
    const std::uint32_t slot = slotOfId(id);
    if (slot == kNone) return;
    Slot& filed = _slots[slot];
    _byId.remove(filed.facts.idHash, slot);
    _byKey.remove(filed.facts.keyHash, slot);
    _byTarget.remove(filed.facts.targetHash, slot);
    _unsynced.remove(id);
    filed = Slot{};
    _freeSlots.push_back(slot);
    --_live;
}

std::uint32_t OfflineQueueIndex::newestSlot(const SlotTable& table, std::size_t hash, QString Facts::*member,
                                            const QString& value) const {
    std::uint32_t newest = kNone;
    table.forEach(hash, [&](std::uint32_t slot) {
        const Slot& filed = _slots[slot];
        if (filed.facts.*member != value) return;
        if (newest == kNone) {
            newest = slot;
            return;
        }
        const Slot& best = _slots[newest];
        if (filed.facts.createdAt > best.facts.createdAt ||
            (filed.facts.createdAt == best.facts.createdAt && filed.order < best.order))
            newest = slot;
    });
    return newest;
}

std::optional<QString> OfflineQueueIndex::idForKey(const QString& idempotencyKey) const {
    const std::uint32_t slot =
        newestSlot(_byKey, hashOf(idempotencyKey), &Facts::idempotencyKey, idempotencyKey);
    if (slot == kNone) return std::nullopt;
    return _slots[slot].facts.id;
}

std::optional<SyncStatus> OfflineQueueIndex::newestStatus(const QString& entityType, const QString& operation,
                                                          const QString& entityUuid) const {
    const QString target = targetOf(entityType, operation, entityUuid);
    const std::uint32_t slot = newestSlot(_byTarget, hashOf(target), &Facts::target, target);
    if (slot == kNone) return std::nullopt;
    return _slots[slot].facts.status;
}

} // namespace tpos
