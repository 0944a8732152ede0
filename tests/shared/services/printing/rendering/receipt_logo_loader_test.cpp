#include "shared/services/printing/rendering/receipt_logo_loader.h"

#include "core/offline/memory_offline_store.h"
#include "support/async_test.h"
#include "support/raw_http_responder.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace tpos;
using namespace std::chrono_literals;

namespace {

LogoDownloadLimits quickLimits() {
    LogoDownloadLimits limits;
    limits.connect = 2000ms;
    limits.total = 600ms;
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
        {"server slower than the total limit", RawHttpResponder::answer(200, "PNGDATA", "image/png"), 1500,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray answer = c.answer;
        RawHttpResponder server([answer](const QString&) { return answer; });
        server.setAnswerDelayMs(c.delayMs);
        QElapsedTimer timer;
        timer.start();
        const auto bytes = await(downloadLogo(QUrl(server.baseUrl() + "/logo.png"), quickLimits()));
        EXPECT_EQ(bytes.has_value(), c.expectBytes);
        EXPECT_LT(timer.elapsed(), 1400);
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
