#include "core/offline/box/box.h"
#include "core/offline/box/box_cipher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// The floor of an open: the work no open can skip, done as the open does it and on as many threads,
// with nothing else (no index, no key order, no frame table). The file is read into memory that is
// not cleared first, in one piece per thread; the frames' lengths are walked; every frame's checksum
// (libdeflate's CRC-32) is checked, then every value decrypted in place, the frames split between the
// threads, each with a cipher of its own.
static void BM_BoxOpenLimit(benchmark::State& state) {
    const QString path = QDir(workDir().path()).filePath(filledBoxName(state.range(0)) + ".box");
    const QByteArray nativePath = QFile::encodeName(path);
    BoxCipher cipher(benchKey());
    // As the open picks them for a file of this size (over 4 MiB).
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::unique_ptr<BoxCipher>> ciphers;
    for (unsigned t = 0; t < threads; ++t)
        ciphers.push_back(cipher.clone());
    const auto onThreads = [threads](std::size_t count,
                                     const std::function<void(unsigned, std::size_t, std::size_t)>& work) {
        const std::size_t step = (count + threads - 1) / threads;
        std::vector<std::thread> helpers;
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back([&work, t, step, count] {
                work(t, std::min(count, t * step), std::min(count, (t + 1) * step));
            });
        work(0, 0, std::min(count, step));
        for (std::thread& helper : helpers)
            helper.join();
    };
    for (auto _ : state) {
        const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            state.SkipWithError("cannot read the box");
            break;
        }
        const auto size = static_cast<std::size_t>(info.st_size);
        auto image = std::make_unique_for_overwrite<char[]>(size);
#ifdef MADV_HUGEPAGE
        const std::uintptr_t page = 4096;
        const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(image.get()) + page - 1) & ~(page - 1);
        const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(image.get()) + size) & ~(page - 1);
        if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
        std::atomic<bool> readFailed{false};
        onThreads(size, [&](unsigned, std::size_t begin, std::size_t end) {
            for (std::size_t at = begin; at < end;) {
                const ssize_t got = ::pread(fd, image.get() + at, end - at, static_cast<off_t>(at));
                if (got <= 0) {
                    if (got < 0 && errno == EINTR) continue;
                    readFailed = true;
                    return;
                }
                at += static_cast<std::size_t>(got);
            }
        });
        ::close(fd);
        if (readFailed) {
            state.SkipWithError("cannot read the box");
            break;
        }

        std::vector<std::pair<std::size_t, std::uint32_t>> frames;
        frames.reserve(static_cast<std::size_t>(state.range(0)));
        for (std::size_t offset = 0; offset + 4 <= size;) {
            std::uint32_t length = 0;
            std::memcpy(&length, image.get() + offset, 4);
            if (length < 8 || length > size - offset) break;
            frames.emplace_back(offset, length);
            offset += length;
        }
        // Every checksum first: a frame after a bad one must not be decrypted in place (the bytes
        // from the first bad frame on are set aside as they are).
        std::atomic<bool> bad{false};
        onThreads(frames.size(), [&](unsigned thread, std::size_t begin, std::size_t end) {
            const std::uint32_t start = ciphers[thread]->keyChecksum();
            for (std::size_t i = begin; i < end; ++i) {
                const char* frame = image.get() + frames[i].first;
                const std::uint32_t length = frames[i].second;
                std::uint32_t stored = 0;
                std::memcpy(&stored, frame + length - 4, 4);
                if (libdeflate_crc32(start, frame, length - 4) != stored) bad = true;
            }
        });
        std::atomic<std::int64_t> good{0};
        if (!bad) {
            onThreads(frames.size(), [&](unsigned thread, std::size_t begin, std::size_t end) {
                BoxCipher& own = *ciphers[thread];
                std::int64_t decrypted = 0;
                for (std::size_t i = begin; i < end; ++i) {
                    char* frame = image.get() + frames[i].first;
                    const std::uint32_t length = frames[i].second;
                    const std::size_t valueAt = 4 + 1 + 1 + static_cast<unsigned char>(frame[5]);
                    if (own.decryptInPlace(frame + valueAt, length - 4 - valueAt)) ++decrypted;
                }
                good += decrypted;
            });
        }
        if (good != state.range(0)) state.SkipWithError("frames missing");
        benchmark::DoNotOptimize(image.get());
        state.PauseTiming(); // freeing the image is not part of reading it, as with the open's box
        image.reset();
        state.ResumeTiming();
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
