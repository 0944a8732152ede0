#include "core/offline/offline_queue_index.h"
#include "core/utils/bounded_json.h"

#include <gtest/gtest.h>

#include <QList>
#include <random>

using namespace tpos;

namespace {

// The index as a plain list per key and per target, the way it answered before it was made
// compact: what the index must still answer after any run of puts and erases.
class ListedQueueIndex {
public:
    void put(const OfflineQueueEntry& entry) {
        erase(entry.id);
        const QString target = entry.entityType + u'\x1f' + entry.operation + u'\x1f' + entry.entityUuid;
        _facts.insert(entry.id, Facts{entry.idempotencyKey, target, entry.createdAt, entry.status});
        _idsByKey[entry.idempotencyKey].append(entry.id);
        _idsByTarget[target].append(entry.id);
        if (entry.status == SyncStatus::synced)
            _unsynced.remove(entry.id);
        else
            _unsynced.insert(entry.id);
    }
    void erase(const QString& id) {
        const auto it = _facts.constFind(id);
        if (it == _facts.constEnd()) return;
        removeFrom(_idsByKey, it->key, id);
        removeFrom(_idsByTarget, it->target, id);
        _unsynced.remove(id);
        _facts.erase(it);
    }
    qsizetype size() const { return _facts.size(); }
    bool contains(const QString& id) const { return _facts.contains(id); }
    std::optional<QString> idForKey(const QString& key) const { return newestOf(_idsByKey.value(key)); }
    std::optional<SyncStatus> newestStatus(const QString& target) const {
        const std::optional<QString> id = newestOf(_idsByTarget.value(target));
        if (!id) return std::nullopt;
        return _facts.value(*id).status;
    }
    const QSet<QString>& unsynced() const { return _unsynced; }

private:
    struct Facts {
        QString key;
        QString target;
        UtcTime createdAt;
        SyncStatus status = SyncStatus::pending;
    };
    static void removeFrom(QHash<QString, QList<QString>>& lists, const QString& key, const QString& id) {
        auto it = lists.find(key);
        if (it == lists.end()) return;
        it->removeOne(id);
        if (it->isEmpty()) lists.erase(it);
    }
    // The first listed of those made last.
    std::optional<QString> newestOf(const QList<QString>& ids) const {
        std::optional<QString> newest;
        UtcTime newestTime;
        for (const QString& id : ids) {
            const UtcTime createdAt = _facts.value(id).createdAt;
            if (!newest || createdAt > newestTime) {
                newest = id;
                newestTime = createdAt;
            }
        }
        return newest;
    }
    QHash<QString, Facts> _facts;
    QHash<QString, QList<QString>> _idsByKey;
    QHash<QString, QList<QString>> _idsByTarget;
    QSet<QString> _unsynced;
};

// How the start reads a stored entry for the index when the text cannot be read for its facts
// alone: around its payload, else whole.
std::optional<OfflineQueueIndex::Facts> factsByReadingTheEntry(std::string_view text) {
    std::optional<OfflineQueueEntry> entry = OfflineQueueEntry::withoutPayloadFromText(text);
    if (!entry) {
        const BoundedJson::Result decoded = BoundedJson::read(text, BoundedJson::storedDepth);
        if (!decoded.ok()) return std::nullopt;
        try {
            entry = OfflineQueueEntry::fromJson(decoded.value);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (entry->id.isEmpty() || entry->status != SyncStatus::synced) return std::nullopt;
    return OfflineQueueIndex::factsOf(*entry);
}

} // namespace

// An accepted entry's facts are read straight from its stored text only when they are exactly
// those a reading of the entry finds; any other text is left to that reading.
TEST(OfflineQueueIndex, FactsReadFromAStoredTextAreTheOnesTheEntryHolds) {
    OfflineQueueEntry sale;
    sale.id = QStringLiteral("5d1e0c1a-7f0e-4a51-9a43-0f6f7b1c2d3e");
    sale.idempotencyKey = QStringLiteral("pos_invoice:create:inv-7");
    sale.operation = QStringLiteral("create");
    sale.entityType = QStringLiteral("pos_invoice");
    sale.entityUuid = QStringLiteral("inv-7");
    // A payload holding the names and values of the members written after it.
    sale.payload = Json{{"note", ",\"created_at\":\"2020-01-01T00:00:00.000Z\",\"status\":\"pending\""},
                        {"created_at", "2020-01-01T00:00:00.000Z"},
                        {"status", "pending"},
                        {"items", Json::array({Json{{"qty", 2}}})}};
    sale.createdAt = UtcTime::fromMicros(1765870000123456);
    sale.status = SyncStatus::synced;
    sale.attempts = 2;
    const std::string stored = sale.toJson().dump();
    auto replaced = [&stored](std::string_view from, std::string_view to) {
        std::string text = stored;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    const std::size_t payloadAt = stored.find(",\"payload\":") + 11;
    const std::size_t tailAt = stored.rfind(",\"created_at\":");
    const std::string payload = stored.substr(payloadAt, tailAt - payloadAt);
    const std::string tail = stored.substr(tailAt);
    const std::string createdAt = toStdString(sale.createdAt.toIsoString());

    struct Case {
        const char* what;
        std::string text;
        bool readFromText;
    };
    const Case cases[] = {
        {"an accepted sale as stored", stored, true},
        {"an error text and a retry time",
         replaced("\"error_message\":null,\"next_attempt_at\":null",
                  "\"error_message\":\"timeout\",\"next_attempt_at\":"
                  "\"2025-12-16T08:00:00.000Z\""),
         true},
        {"a null payload", replaced(payload, "null"), true},
        {"a creation time that is no time", replaced(createdAt, "yesterday"), true},
        {"a negative count of attempts", replaced("\"attempts\":2", "\"attempts\":-3"), true},
        {"a payload that does not close, as the reading around it finds too",
         stored.substr(0, tailAt - 1) + tail, true},
        {"still to send", replaced("\"status\":\"synced\"", "\"status\":\"pending\""), false},
        {"an escaped key", replaced("inv-7\",\"payload\"", "inv-\\u0037\",\"payload\""), false},
        {"a key that is not ASCII", replaced("pos_invoice:create:inv-7", "pos_invoice:create:\xd9\x85"),
         false},
        {"invalid UTF-8 in the entity", replaced("\"inv-7\"", "\"inv-\xff\""), false},
        {"no id", replaced("\"5d1e0c1a-7f0e-4a51-9a43-0f6f7b1c2d3e\"", "\"\""), false},
        {"an id that is a number", replaced("\"5d1e0c1a-7f0e-4a51-9a43-0f6f7b1c2d3e\"", "17"), false},
        {"members in another order",
         replaced("\"attempts\":2,\"error_message\":null", "\"error_message\":null,\"attempts\":2"), false},
        {"a member more", replaced("\"blocked_reason\":null}", "\"blocked_reason\":null,\"extra\":1}"),
         false},
        {"a leading zero", replaced("\"attempts\":2", "\"attempts\":02"), false},
        {"white space at the end", stored + " ", false},
        {"the record's last members only inside the payload",
         stored.substr(0, tailAt - 1) + tail.substr(0, tail.size() - 1) + "}}", false},
        {"an error text with an escape", replaced("\"error_message\":null", "\"error_message\":\"a\\nb\""),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<OfflineQueueIndex::Facts> read = OfflineQueueIndex::syncedFactsFromText(c.text);
        EXPECT_EQ(read.has_value(), c.readFromText);
        if (!read) continue;
        const std::optional<OfflineQueueIndex::Facts> expected = factsByReadingTheEntry(c.text);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(read->id, expected->id);
        EXPECT_EQ(read->idempotencyKey, expected->idempotencyKey);
        EXPECT_EQ(read->target, expected->target);
        EXPECT_EQ(read->createdAt, expected->createdAt);
        EXPECT_EQ(read->status, SyncStatus::synced);
        EXPECT_EQ(read->idHash, expected->idHash);
        EXPECT_EQ(read->keyHash, expected->keyHash);
        EXPECT_EQ(read->targetHash, expected->targetHash);
    }
}

// Any run of puts, facts taken in and erases, over few ids, keys and targets and few creation
// times (so keys are shared, times tie, and the tables fill with removed cells and grow), leaves
// the index answering as lists per key and per target answer.
TEST(OfflineQueueIndex, AnswersAsListsPerKeyAndTargetWouldAfterAnyRunOfChanges) {
    for (const bool reserved : {false, true}) {
        SCOPED_TRACE(reserved ? "room reserved" : "grown as filled");
        std::mt19937 random(20261216);
        auto pick = [&random](int count) {
            return static_cast<int>(random() % static_cast<unsigned>(count));
        };
        OfflineQueueIndex index;
        ListedQueueIndex listed;
        if (reserved) index.reserve(40);
        const SyncStatus statuses[] = {SyncStatus::synced, SyncStatus::pending, SyncStatus::failed,
                                       SyncStatus::syncing};
        for (int step = 0; step < 6000; ++step) {
            const QString id = QStringLiteral("id-%1").arg(pick(60));
            const int choice = pick(10);
            if (choice < 3) {
                index.erase(id);
                listed.erase(id);
            } else {
                OfflineQueueEntry entry;
                entry.id = id;
                entry.idempotencyKey = QStringLiteral("key-%1").arg(pick(25));
                entry.entityType = pick(2) ? QStringLiteral("pos_invoice") : QStringLiteral("pos_shift");
                entry.operation = pick(2) ? QStringLiteral("create") : QStringLiteral("open");
                entry.entityUuid = QStringLiteral("e-%1").arg(pick(8));
                entry.createdAt = UtcTime::fromMillis(1'760'000'000'000 + pick(5));
                entry.status = choice < 6 ? SyncStatus::synced : statuses[pick(4)];
                if (entry.status == SyncStatus::synced && choice < 5)
                    index.putSynced(OfflineQueueIndex::factsOf(entry));
                else
                    index.put(entry);
                listed.put(entry);
            }
            if (step % 7 != 0) continue;
            ASSERT_EQ(index.size(), listed.size()) << step;
            for (int n = 0; n < 60; ++n) {
                const QString each = QStringLiteral("id-%1").arg(n);
                ASSERT_EQ(index.contains(each), listed.contains(each)) << step << " " << n;
            }
            for (int n = 0; n < 25; ++n) {
                const QString key = QStringLiteral("key-%1").arg(n);
                ASSERT_EQ(index.idForKey(key), listed.idForKey(key)) << step << " " << n;
            }
            for (const char* type : {"pos_invoice", "pos_shift"})
                for (const char* operation : {"create", "open"})
                    for (int n = 0; n < 8; ++n) {
                        const QString uuid = QStringLiteral("e-%1").arg(n);
                        ASSERT_EQ(index.newestStatus(QString::fromLatin1(type),
                                                     QString::fromLatin1(operation), uuid),
                                  listed.newestStatus(QString::fromLatin1(type) + u'\x1f' +
                                                      QString::fromLatin1(operation) + u'\x1f' + uuid))
                            << step;
                    }
            QSet<QString> unsynced;
            for (auto it = index.unsynced().cbegin(); it != index.unsynced().cend(); ++it) {
                ASSERT_EQ(it.key(), it->id);
                ASSERT_NE(it->status, SyncStatus::synced);
                unsynced.insert(it.key());
            }
            ASSERT_EQ(unsynced, listed.unsynced()) << step;
        }
        index.clear();
        EXPECT_EQ(index.size(), 0);
        EXPECT_FALSE(index.idForKey(QStringLiteral("key-1")).has_value());
        EXPECT_FALSE(index.contains(QStringLiteral("id-1")));
    }
}
