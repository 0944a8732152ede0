#include "core/offline/box/box.h"
#include "core/offline/box/box_cipher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

using namespace tpos;

// The encrypted box against its floor (reading and decrypting the same file with nothing else)
// and against SQLite in WAL mode, the store one would otherwise pick. Values are 1 KiB JSON texts,
// like an invoice record. Neither side syncs per write: box puts are not flushed, and SQLite runs
// with synchronous=NORMAL, which does not sync a WAL commit either.

namespace {

std::string recordText(std::int64_t n) {
    Json record = Json::object();
    record["local_offline_uuid"] = "inv-" + std::to_string(n);
    record["total_fils"] = 1250 + n % 1000;
    record["status"] = "paid";
    record["sync_status"] = "pending";
    record["note"] = std::string(1024 - 120, 'x');
    std::string text = record.dump();
    text.resize(1024, ' ');
    return text;
}

std::string recordKey(std::int64_t n) {
    return "invoices::" + std::to_string(n);
}

const std::string& benchKey() {
    static const std::string key(BoxCipher::KeySize, '\x5A');
    return key;
}

QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

// A box of `count` records, written once per process.
QString filledBoxName(std::int64_t count) {
    const QString name = QStringLiteral("filled_%1").arg(count);
    if (!QFile::exists(QDir(workDir().path()).filePath(name + ".box"))) {
        auto box = Box::open(workDir().path(), name, std::make_shared<BoxCipher>(benchKey()));
        std::vector<std::pair<BoxKey, Json>> batch;
        for (std::int64_t i = 0; i < count; ++i) {
            batch.emplace_back(BoxKey::ofText(recordKey(i)), recordText(i));
            if (batch.size() == 1000) {
                box->putAll(batch);
                batch.clear();
            }
        }
        if (!batch.empty()) box->putAll(batch);
        box->flush();
    }
    return name;
}

void check(int code, sqlite3* db, int expected = SQLITE_OK) {
    if (code != expected) throw std::runtime_error(sqlite3_errmsg(db));
}

sqlite3* openSqlite(const QString& path) {
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                       "CREATE TABLE IF NOT EXISTS records(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                       nullptr, nullptr, nullptr),
          db);
    return db;
}

} // namespace

static void BM_BoxPut(benchmark::State& state) {
    const QString name = QStringLiteral("put_%1").arg(reinterpret_cast<quintptr>(&state));
    auto box = Box::open(workDir().path(), name, std::make_shared<BoxCipher>(benchKey()));
    const Json value = recordText(0);
    std::int64_t n = 0;
    for (auto _ : state)
        box->put(BoxKey::ofText(recordKey(n++)), value);
    state.SetItemsProcessed(state.iterations());
    box->close();
    Box::deleteFromDisk(workDir().path(), name);
}
BENCHMARK(BM_BoxPut);

static void BM_BoxOpen(benchmark::State& state) {
    const QString name = filledBoxName(state.range(0));
    for (auto _ : state) {
        auto box = Box::open(workDir().path(), name, std::make_shared<BoxCipher>(benchKey()));
        if (box->size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("records missing");
        state.PauseTiming(); // closing and freeing the box is not part of opening it
        box.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BoxOpen)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor of an open: read the file, verify every frame's checksum and decrypt its value.
static void BM_BoxOpenLimit(benchmark::State& state) {
    const QString path = QDir(workDir().path()).filePath(filledBoxName(state.range(0)) + ".box");
    BoxCipher cipher(benchKey());
    std::string plain;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("cannot read the box");
        const QByteArray bytes = file.readAll();
        const char* data = bytes.constData();
        std::size_t offset = 0;
        std::int64_t frames = 0;
        while (offset + 4 <= static_cast<std::size_t>(bytes.size())) {
            std::uint32_t length = 0;
            std::memcpy(&length, data + offset, 4);
            const char* frame = data + offset;
            std::uint32_t stored = 0;
            std::memcpy(&stored, frame + length - 4, 4);
            if (crc32(cipher.keyChecksum(), reinterpret_cast<const Bytef*>(frame), length - 4) != stored)
                break;
            const std::size_t valueAt = 4 + 1 + 1 + static_cast<unsigned char>(frame[5]);
            if (!cipher.decrypt(frame + valueAt, length - 4 - valueAt, plain)) break;
            offset += length;
            ++frames;
        }
        if (frames != state.range(0)) state.SkipWithError("frames missing");
        benchmark::DoNotOptimize(plain);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BoxOpenLimit)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_SqlitePut(benchmark::State& state) {
    const QString path =
        QDir(workDir().path())
            .filePath(QStringLiteral("put_%1.sqlite").arg(reinterpret_cast<quintptr>(&state)));
    sqlite3* db = openSqlite(path);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO records(key, value) VALUES(?, ?)", -1, &insert,
                             nullptr),
          db);
    const std::string value = recordText(0);
    std::int64_t n = 0;
    for (auto _ : state) {
        const std::string key = recordKey(n++);
        sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        check(sqlite3_step(insert), db, SQLITE_DONE);
        sqlite3_reset(insert);
    }
    state.SetItemsProcessed(state.iterations());
    sqlite3_finalize(insert);
    sqlite3_close(db);
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + suffix);
}
BENCHMARK(BM_SqlitePut);

// A full read of the same records into memory, as a box open does.
static void BM_SqliteScan(benchmark::State& state) {
    const QString path =
        QDir(workDir().path()).filePath(QStringLiteral("scan_%1.sqlite").arg(state.range(0)));
    if (!QFile::exists(path)) {
        sqlite3* db = openSqlite(path);
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        check(sqlite3_prepare_v2(db, "INSERT INTO records(key, value) VALUES(?, ?)", -1, &insert, nullptr),
              db);
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            const std::string key = recordKey(i);
            const std::string value = recordText(i);
            sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            check(sqlite3_step(insert), db, SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        sqlite3_close(db);
    }
    for (auto _ : state) {
        sqlite3* db = openSqlite(path);
        sqlite3_stmt* scan = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT key, value FROM records ORDER BY key", -1, &scan, nullptr), db);
        std::vector<std::pair<std::string, std::string>> records;
        records.reserve(static_cast<std::size_t>(state.range(0)));
        while (sqlite3_step(scan) == SQLITE_ROW) {
            records.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(scan, 0)),
                                             static_cast<std::size_t>(sqlite3_column_bytes(scan, 0))),
                                 std::string(reinterpret_cast<const char*>(sqlite3_column_text(scan, 1)),
                                             static_cast<std::size_t>(sqlite3_column_bytes(scan, 1))));
        }
        sqlite3_finalize(scan);
        sqlite3_close(db);
        if (records.size() != static_cast<std::size_t>(state.range(0)))
            state.SkipWithError("records missing");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SqliteScan)->Arg(100000)->Unit(benchmark::kMillisecond);
