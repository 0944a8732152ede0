#include "faults/compaction_driver.h"

#include "core/offline/box/box.h"
#include "core/offline/box/box_cipher.h"
#include "core/offline/box/box_file_system.h"
#include "faults/power_cut_file_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace tpos::faults {

namespace {

const std::string compactionDriverContext(5u << 20, 'c');
constexpr std::uint32_t compactionDriverSales = 200;

std::shared_ptr<BoxCipher> compactionDriverCipher() {
    return std::make_shared<BoxCipher>(std::string(BoxCipher::KeySize, 'k'));
}

// Passes every call to `inner`, and holds the first write into a compaction file made away from the
// main thread until let go.
class HeldCompactionCopy final : public BoxFileSystem {
public:
    explicit HeldCompactionCopy(std::shared_ptr<BoxFileSystem> inner) : _inner(std::move(inner)) {}

    int open(const QByteArray& path, int flags, mode_t mode) override {
        const int fd = _inner->open(path, flags, mode);
        if (path.endsWith(".boxc")) {
            const std::lock_guard<std::mutex> lock(_mutex);
            _compactionFd = fd;
        }
        return fd;
    }
    int close(int fd) override { return _inner->close(fd); }
    ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) override {
        std::unique_lock<std::mutex> lock(_mutex);
        if (fd == _compactionFd && QThread::currentThread() != QCoreApplication::instance()->thread()) {
            _held = true;
            _changed.notify_all();
            _changed.wait(lock, [this] { return _letGo; });
        }
        lock.unlock();
        return _inner->pwrite(fd, data, size, offset);
    }
    int ftruncate(int fd, off_t length) override { return _inner->ftruncate(fd, length); }
    int fdatasync(int fd) override { return _inner->fdatasync(fd); }
    int fsync(int fd) override { return _inner->fsync(fd); }
    int rename(const QByteArray& from, const QByteArray& to) override { return _inner->rename(from, to); }
    int unlink(const QByteArray& path) override { return _inner->unlink(path); }
    int syncFolder(const QByteArray& path) override { return _inner->syncFolder(path); }

    // Waits until the copy is held; false when it never came to it.
    bool waitUntilHeld() {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, std::chrono::minutes(5), [this] { return _held; });
    }
    void letGo() {
        const std::lock_guard<std::mutex> lock(_mutex);
        _letGo = true;
        _changed.notify_all();
    }

private:
    std::shared_ptr<BoxFileSystem> _inner;
    std::mutex _mutex;
    std::condition_variable _changed;
    int _compactionFd = -1;
    bool _held = false;
    bool _letGo = false;
};

void reportToTheTest(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int runCompactionDriver(const QStringList& arguments) {
    if (arguments.size() < 2) return 2;
    const QString folder = arguments.at(0);
    const QString mode = arguments.at(1);
    QDir().mkpath(folder);
    std::shared_ptr<PowerCutFileSystem> power;
    if (mode == QLatin1String("power-cut")) {
        power = std::make_shared<PowerCutFileSystem>(folder, folder + QStringLiteral("/../durable"));
        BoxFileSystem::install(power);
    }
    auto box = Box::open(folder, QStringLiteral("entities"), compactionDriverCipher());
    std::vector<std::pair<BoxKey, Json>> sales;
    for (std::uint32_t i = 0; i < compactionDriverSales; ++i)
        sales.emplace_back(BoxKey::ofText("invoices::" + std::to_string(i)), std::string(8000, 's'));
    box->putAll(sales);
    box->put(BoxKey::ofText("bootstrap::active"), compactionDriverContext + "1");
    box->flush();

    auto held = std::make_shared<HeldCompactionCopy>(power ? std::shared_ptr<BoxFileSystem>(power)
                                                           : std::make_shared<BoxFileSystem>());
    BoxFileSystem::install(held);
    box->put(BoxKey::ofText("bootstrap::active"), compactionDriverContext + "2"); // due: the copy starts
    const QString compactionFile = folder + QStringLiteral("/entities.boxc");
    if (!QFileInfo::exists(compactionFile) || !held->waitUntilHeld()) {
        std::fprintf(stderr, "no compaction copy was under way\n");
        return 3;
    }
    box->put(BoxKey::ofText("invoices::1"), "replaced meanwhile");
    box->remove(BoxKey::ofText("invoices::2"));
    box->put(BoxKey::ofText("during"), "kept");
    box->flush();
    reportToTheTest("written");

    if (mode == QLatin1String("hold")) {
        for (;;)
            ::pause();
    }
    const int cutAt = arguments.value(2).toInt();
    const int syncsBefore = power->syncs();
    power->setBeforeSync([syncsBefore, cutAt](int number) {
        if (number - syncsBefore == cutAt) ::kill(::getpid(), SIGKILL);
    });
    held->letGo();
    if (!QTest::qWaitFor([&] { return !QFileInfo::exists(compactionFile); }, 300'000)) {
        std::fprintf(stderr, "the compaction never landed\n");
        return 3;
    }
    reportToTheTest("landed");
    // The power goes here: nothing after the compaction is flushed.
    ::kill(::getpid(), SIGKILL);
    return 0;
}

QStringList compactionDriverViolations(const QString& folder) {
    QStringList broken;
    try {
        auto box = Box::open(folder, QStringLiteral("entities"), compactionDriverCipher());
        const auto expect = [&](const std::string& key, const std::optional<Json>& value) {
            if (box->get(BoxKey::ofText(key)) != value)
                broken << QString::fromStdString(key + (value ? " lost its last value" : " came back"));
        };
        expect("bootstrap::active", Json(compactionDriverContext + "2"));
        expect("invoices::1", Json("replaced meanwhile"));
        expect("invoices::2", std::nullopt);
        expect("during", Json("kept"));
        for (std::uint32_t i = 3; i < compactionDriverSales; ++i)
            expect("invoices::" + std::to_string(i), Json(std::string(8000, 's')));
        if (box->size() != compactionDriverSales + 1) broken << QStringLiteral("%1 records").arg(box->size());
        // The box goes on: a write and a compaction after the crash.
        box->put(BoxKey::ofText("after"), 1);
        box->compact();
        box->close();
        if (QFileInfo::exists(folder + QStringLiteral("/entities.boxc")))
            broken << QStringLiteral("a compaction file stayed behind");
        if (Box::open(folder, QStringLiteral("entities"), compactionDriverCipher())->size() !=
            compactionDriverSales + 2)
            broken << QStringLiteral("the write after the crash was lost");
    } catch (const std::exception& error) {
        broken << QStringLiteral("the box does not open: ") + QString::fromUtf8(error.what());
    }
    return broken;
}

} // namespace tpos::faults
