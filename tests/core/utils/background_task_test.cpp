#include "core/errors/app_exception.h"
#include "core/utils/background_task.h"
#include "support/async_test.h"

#include <QImage>
#include <QSemaphore>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace tpos;

// Work that fails on a worker fails its awaiter with the very error it threw: the type, the code
// and the message survive the thread pool, so a screen can still say what went wrong.
TEST(BackgroundTask, AFailureOnAWorkerReachesTheAwaiterUnchanged) {
    try {
        await(runInBackground([]() -> int {
            throw AppException(QStringLiteral("the catalogue holds no list"), AppExceptionType::validation,
                               std::nullopt, QStringLiteral("context_products_invalid"));
        }));
        FAIL() << "the work's failure was lost";
    } catch (const AppException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("the catalogue holds no list"));
        EXPECT_EQ(error.code(), std::optional<QString>(QStringLiteral("context_products_invalid")));
        EXPECT_EQ(error.type(), AppExceptionType::validation);
    }

    try {
        await(runInBackground([] { throw std::invalid_argument("\"products\" holds object, not a list"); }));
        FAIL() << "the work's failure was lost";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "\"products\" holds object, not a list");
    }
}

// Qt draws large images in slices on its own workers and waits for them. The terminal's long work
// (a catalogue read, a record encrypted) must leave those free, or the screen stands still until
// the work is done: with every worker of ours busy, an image is still converted and scaled.
TEST(BackgroundTask, TheScreenDrawsWhileEveryWorkerIsBusy) {
    QSemaphore hold;
    std::vector<QCoro::Task<>> busy;
    const int workers = backgroundPool().maxThreadCount();
    std::atomic<int> started{0};
    for (int n = 0; n < workers; ++n)
        busy.push_back(runInBackground([&] {
            ++started;
            hold.acquire();
        }));
    ASSERT_TRUE(waitUntil([&] { return started.load() == workers; }));

    std::atomic<bool> drawn{false};
    std::thread screen([&] {
        QImage picture(1600, 1600, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        const QImage converted = picture.convertToFormat(QImage::Format_RGB888);
        const QImage scaled = converted.scaled(800, 800, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        drawn = !scaled.isNull();
    });
    const bool drew = waitUntil([&] { return drawn.load(); }, 20000);
    hold.release(workers);
    screen.join();
    for (QCoro::Task<>& task : busy)
        await(std::move(task));
    EXPECT_TRUE(drew) << "drawing waited for the terminal's own work";
}

namespace {

// Notes the thread it is destroyed on.
struct NotesWhereItGoes {
    std::shared_ptr<std::vector<std::thread::id>> gone;
    std::shared_ptr<std::mutex> lock;
    NotesWhereItGoes(std::shared_ptr<std::vector<std::thread::id>> list, std::shared_ptr<std::mutex> mutex)
        : gone(std::move(list)), lock(std::move(mutex)) {}
    NotesWhereItGoes(NotesWhereItGoes&&) = default;
    ~NotesWhereItGoes() {
        if (!gone) return; // moved from
        const std::lock_guard<std::mutex> guard(*lock);
        gone->push_back(std::this_thread::get_id());
    }
};

} // namespace

// A value let go of on a worker is freed there, never on the caller's thread, however soon the
// worker runs.
TEST(BackgroundTask, AValueLetGoOfIsFreedOnAWorker) {
    auto gone = std::make_shared<std::vector<std::thread::id>>();
    auto lock = std::make_shared<std::mutex>();
    constexpr int values = 300;
    for (int n = 0; n < values; ++n)
        releaseInBackground(NotesWhereItGoes(gone, lock));
    ASSERT_TRUE(waitUntil([&] {
        const std::lock_guard<std::mutex> guard(*lock);
        return gone->size() == values;
    }));
    const auto here = std::this_thread::get_id();
    const std::lock_guard<std::mutex> guard(*lock);
    EXPECT_EQ(std::count(gone->begin(), gone->end(), here), 0) << "freed on the caller's thread";
}
