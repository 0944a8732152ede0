#include "shared/services/printing/rendering/receipt_logo_loader.h"

#include "core/offline/box_offline_store.h"
#include "core/offline/memory_offline_store.h"
#include "core/storage/secure_store.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"
#include "support/raw_http_responder.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;
using namespace std::chrono_literals;

namespace {

// Limits that only a server holding its answer far beyond them can reach: the ordinary cases
// finish well inside them however loaded the machine is.
LogoDownloadLimits quickLimits(std::chrono::milliseconds total = 30s) {
    LogoDownloadLimits limits;
    limits.connect = 30s;
    limits.total = total;
    limits.maxBytes = 1024;
    return limits;
}

} // namespace

TEST(ReceiptLogoDownloadTest, SizeTimeAndStatusLimits) {
    struct Case {
        const char* why;
        QByteArray answer;
        int delayMs;
        bool expectBytes;
    };
    const Case cases[] = {
        {"small image", RawHttpResponder::answer(200, "PNGDATA", "image/png"), 0, true},
        {"over the size limit", RawHttpResponder::answer(200, QByteArray(4096, 'x'), "image/png"), 0, false},
        {"over the size limit, no length",
         RawHttpResponder::answer(200, QByteArray(4096, 'x'), "image/png", false), 0, false},
        {"not found", RawHttpResponder::answer(404, "gone", "text/plain"), 0, false},
        {"empty body", RawHttpResponder::answer(200, "", "image/png"), 0, false},
        {"server slower than the total limit", RawHttpResponder::answer(200, "PNGDATA", "image/png"), 120000,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray answer = c.answer;
        RawHttpResponder server([answer](const QString&) { return answer; });
        server.setAnswerDelayMs(c.delayMs);
        QElapsedTimer timer;
        timer.start();
        // The slow server holds its answer for two minutes: only the total limit can end that case.
        const bool slow = c.delayMs > 0;
        const auto bytes = await(
            downloadLogo(QUrl(server.baseUrl() + "/logo.png"), slow ? quickLimits(600ms) : quickLimits()));
        EXPECT_EQ(bytes.has_value(), c.expectBytes);
        if (slow) EXPECT_LT(timer.elapsed(), c.delayMs / 2) << "the total limit ended the download";
    }
}

TEST(ReceiptLogoLoaderTest, OnlyHttpsIsFetchedAndBrokenCacheEntriesAreDropped) {
    auto store = std::make_shared<MemoryOfflineStore>();
    ReceiptLogoLoader loader(store, std::make_shared<ManualClock>(), quickLimits());
    RawHttpResponder server(
        [](const QString&) { return RawHttpResponder::answer(200, "PNGDATA", "image/png"); });
    EXPECT_FALSE(await(loader.logoBytes(server.baseUrl() + "/logo.png")));
    EXPECT_TRUE(server.paths().isEmpty()) << "plain http is never fetched";

    const QString url = QStringLiteral(" https://127.0.0.1:1/logo.png ");
    Json cached = Json::object();
    cached["url"] = url.trimmed();
    cached["base64"] = QString::fromLatin1(QByteArray("LOGO").toBase64());
    await(store->put(ReceiptLogoLoader::collection, ReceiptLogoLoader::cacheKey(url), cached));
    EXPECT_EQ(await(loader.logoBytes(url)), QByteArray("LOGO"));

    cached["base64"] = "@@not base64@@";
    await(store->put(ReceiptLogoLoader::collection, ReceiptLogoLoader::cacheKey(url), cached));
    EXPECT_FALSE(await(loader.logoBytes(url)));
    EXPECT_FALSE(await(store->get(ReceiptLogoLoader::collection, ReceiptLogoLoader::cacheKey(url))));
}

namespace {

// A logo server stand-in: counts the downloads and answers with `bytes` (none: a failed download).
struct CountingFetch {
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    std::optional<QByteArray> bytes;
    ReceiptLogoLoader::Fetch fetch() const {
        return [calls = calls, bytes = bytes](QUrl,
                                              LogoDownloadLimits) -> QCoro::Task<std::optional<QByteArray>> {
            ++*calls;
            co_return bytes;
        };
    }
};

} // namespace

TEST(ReceiptLogoLoaderTest, LongAddressesAreCachedUnderADigestOnRealBoxes) {
    QTemporaryDir dir;
    MemorySecureStore secure;
    auto boxes = std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
    CountingFetch server;
    server.bytes = QByteArray("PNGDATA");
    ReceiptLogoLoader loader(boxes, std::make_shared<ManualClock>(), quickLimits(), server.fetch());

    const QString longUrl = QStringLiteral("https://cdn.example.test/") + QString(400, u'a') + ".png";
    EXPECT_EQ(await(loader.logoBytes(longUrl)), QByteArray("PNGDATA"));
    EXPECT_EQ(await(loader.logoBytes(longUrl)), QByteArray("PNGDATA"));
    EXPECT_EQ(*server.calls, 1) << "the second receipt reads the cache";
    EXPECT_TRUE(ReceiptLogoLoader::cacheKey(longUrl).startsWith("sha256-"));
    EXPECT_LE(ReceiptLogoLoader::cacheKey(longUrl).size(), 255 - ReceiptLogoLoader::collection.size());

    const QString shortUrl = QStringLiteral("https://cdn.example.test/logo.png");
    EXPECT_EQ(QByteArray::fromBase64(ReceiptLogoLoader::cacheKey(shortUrl).toLatin1(),
                                     QByteArray::Base64UrlEncoding),
              shortUrl.toUtf8())
        << "short addresses keep their readable key";
}

TEST(ReceiptLogoLoaderTest, AFailedAddressIsRememberedForAWhile) {
    auto clock = std::make_shared<ManualClock>(UtcTime::fromMillis(1'700'000'000'000));
    CountingFetch server; // every download fails
    ReceiptLogoLoader loader(std::make_shared<MemoryOfflineStore>(), clock, quickLimits(), server.fetch(),
                             std::chrono::minutes(10));
    const QString url = QStringLiteral("https://logo.example.test/stalled.png");
    EXPECT_FALSE(await(loader.logoBytes(url)));
    clock->advanceSeconds(9 * 60);
    EXPECT_FALSE(await(loader.logoBytes(url)));
    EXPECT_EQ(*server.calls, 1) << "receipts meanwhile print without it and without waiting";
    EXPECT_FALSE(await(loader.logoBytes(QStringLiteral("https://logo.example.test/other.png"))));
    EXPECT_EQ(*server.calls, 2) << "another address is tried";
    clock->advanceSeconds(61);
    EXPECT_FALSE(await(loader.logoBytes(url)));
    EXPECT_EQ(*server.calls, 3) << "tried again once the while has passed";
}

TEST(ReceiptLogoLoaderTest, ABrokenCacheGivesNoLogoInsteadOfAnError) {
    auto brokenAssets = std::make_shared<tpos::testing::FailingOfflineStore>();
    brokenAssets->beforeCall = [](const tpos::testing::StoreCall& call) {
        if (call.kind == tpos::testing::StoreCall::Kind::get) throw std::runtime_error("unreadable box");
    };
    CountingFetch server;
    server.bytes = QByteArray("PNGDATA");
    ReceiptLogoLoader loader(brokenAssets, std::make_shared<ManualClock>(), quickLimits(), server.fetch());
    std::optional<QByteArray> logo = QByteArray("x");
    EXPECT_NO_THROW(logo = await(loader.logoBytes(QStringLiteral("https://logo.example.test/a.png"))));
    EXPECT_FALSE(logo);
}
