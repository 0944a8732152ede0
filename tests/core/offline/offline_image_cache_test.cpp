#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_image_cache.h"
#include "support/async_test.h"
#include "support/raw_http_responder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace tpos;

namespace {
QByteArray encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QImage decode(const QByteArray& bytes, QByteArray* format = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (format) *format = reader.format();
    return reader.read();
}

QImage solid(int w, int h, QImage::Format format = QImage::Format_RGB32, QColor color = Qt::darkGreen) {
    QImage image(w, h, format);
    image.fill(color);
    return image;
}

// The loopback responder is plain HTTP on 127.0.0.1, so these tests open the policy for it.
OfflineImageCacheOptions loopbackOptions(const QString& base) {
    OfflineImageCacheOptions options;
    options.baseUrl = QUrl(base);
    options.policy.schemes = {QStringLiteral("http"), QStringLiteral("https")};
    options.policy.allowLocalAddresses = true;
    return options;
}

struct ImageServer {
    QByteArray jpeg = encode(solid(1200, 600), "JPEG", 90);
    RawHttpResponder responder{[this](const QString& path) -> QByteArray {
        if (path.startsWith(QLatin1String("/img"))) return RawHttpResponder::answer(200, jpeg, "image/jpeg");
        if (path == QLatin1String("/redirect"))
            return RawHttpResponder::answer(302, {}, {}, true, "Location: /img.jpg\r\n");
        if (path == QLatin1String("/declared-huge"))
            return RawHttpResponder::answer(200, QByteArray(1000, 'x'), "image/jpeg", false,
                                            "Content-Length: 9000000\r\n");
        if (path == QLatin1String("/streamed-huge"))
            return RawHttpResponder::answer(200, QByteArray(9000000, 'x'), "image/jpeg", false);
        if (path == QLatin1String("/not-an-image"))
            return RawHttpResponder::answer(200, "hello", "image/jpeg");
        return RawHttpResponder::answer(404, {}, {});
    }};
};
} // namespace

TEST(OfflineImageCache, OptimisesToTileSize) {
    struct Case {
        QByteArray input;
        QSize size;
        QByteArray format;
        const char* why;
    };
    const Case cases[] = {
        {encode(solid(1200, 600), "JPEG"), QSize(480, 240), "jpeg", "a large JPEG shrinks to fit 480 x 360"},
        {encode(solid(300, 200, QImage::Format_ARGB32, QColor(0, 0, 255, 100)), "PNG"), QSize(300, 200),
         "png", "a small transparent PNG keeps its size and format"},
        {encode(solid(300, 200), "JPEG", 100), QSize(300, 200), "jpeg", "a small JPEG keeps its size"},
        {encode(solid(400, 1200), "PNG"), QSize(120, 360), "jpeg", "an opaque PNG is stored as JPEG"},
    };
    for (const auto& c : cases) {
        const auto optimized = OfflineImageCache::optimizePosImage(c.input);
        ASSERT_TRUE(optimized.has_value()) << c.why;
        QByteArray format;
        EXPECT_EQ(decode(*optimized, &format).size(), c.size) << c.why;
        EXPECT_EQ(format, c.format) << c.why;
    }
    EXPECT_FALSE(OfflineImageCache::optimizePosImage("not a picture").has_value());
}

TEST(OfflineImageCache, RefusesADeclaredCanvasTooLargeToDecode) {
    // A tiny PNG whose header claims 100,000 x 100,000 pixels.
    QByteArray png = encode(solid(1, 1), "PNG");
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put32(16, 100000);
    put32(20, 100000);
    put32(29, quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17)));
    EXPECT_FALSE(OfflineImageCache::optimizePosImage(png).has_value());
}

TEST(OfflineImageCache, CacheKeys) {
    const QString url = QStringLiteral("https://cdn.tarvelo.com/a.jpg");
    EXPECT_EQ(OfflineImageCache::cacheKey(url),
              QString::fromLatin1(url.toUtf8().toBase64(QByteArray::Base64UrlEncoding)));
    const QString longUrl = QStringLiteral("https://cdn.tarvelo.com/") + QString(300, QLatin1Char('p'));
    const QString key = OfflineImageCache::cacheKey(longUrl);
    EXPECT_TRUE(key.startsWith(QLatin1String("sha256-"))) << "a key that would not fit the store is a digest";
    EXPECT_LE(QStringLiteral("image_cache::").size() + key.size(), 255);
}

TEST(OfflineImageCache, UnsafeAddressesAreNeverRequested) {
    auto store = std::make_shared<MemoryOfflineStore>();
    OfflineImageCache cache(store);
    for (const char* url : {"http://cdn.tarvelo.com/a.jpg", "https://192.168.1.10/a.jpg",
                            "https://localhost/a.jpg", "  ", "null", "UNDEFINED"}) {
        EXPECT_FALSE(await(cache.bytesFor(QString::fromUtf8(url))).has_value()) << url;
    }
    EXPECT_EQ(cache.requestsStarted(), 0);
}

TEST(OfflineImageCache, ANameResolvingToTheLocalNetworkIsRefused) {
    auto store = std::make_shared<MemoryOfflineStore>();
    OfflineImageCacheOptions options;
    options.resolver = [](QString) -> QCoro::Task<QList<QHostAddress>> {
        co_return QList<QHostAddress>{QHostAddress(QStringLiteral("10.0.0.5"))};
    };
    OfflineImageCache cache(store, options);
    EXPECT_FALSE(await(cache.bytesFor(QStringLiteral("https://images.example.com/a.jpg"))).has_value());
    EXPECT_EQ(cache.requestsStarted(), 0);
}

TEST(OfflineImageCache, DownloadsOnceStoresShrunkAndServesFromTheStore) {
    ImageServer server;
    auto store = std::make_shared<MemoryOfflineStore>();
    OfflineImageCache cache(store, loopbackOptions(server.responder.baseUrl()));
    const auto bytes = await(cache.bytesFor(QStringLiteral("/img.jpg"))); // relative: resolved on the base
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(decode(*bytes).size(), QSize(480, 240));
    EXPECT_EQ(server.responder.paths(), QStringList{QStringLiteral("/img.jpg")});
    EXPECT_EQ(server.responder.lastHeaders().value(QStringLiteral("accept")), QByteArray("image/*"));
    EXPECT_FALSE(server.responder.lastHeaders().contains(QStringLiteral("authorization")));

    const QString url = server.responder.baseUrl() + QStringLiteral("/img.jpg");
    const auto record = await(store->get(QStringLiteral("image_cache"), OfflineImageCache::cacheKey(url)));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->at("url").get<QString>(), url);
    EXPECT_TRUE(record->contains("cached_at"));

    const auto again = await(cache.bytesFor(url));
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(server.responder.paths().size(), 1) << "a stored picture is never fetched again";
}

TEST(OfflineImageCache, FailedDownloadsStoreNothing) {
    ImageServer server;
    auto store = std::make_shared<MemoryOfflineStore>();
    OfflineImageCache cache(store, loopbackOptions(server.responder.baseUrl()));
    for (const char* path : {"/redirect", "/declared-huge", "/streamed-huge", "/not-an-image", "/missing"}) {
        EXPECT_FALSE(await(cache.bytesFor(server.responder.baseUrl() + QString::fromUtf8(path))).has_value())
            << path;
    }
    EXPECT_TRUE(await(store->getAll(QStringLiteral("image_cache"))).empty());
    EXPECT_FALSE(server.responder.paths().contains(QStringLiteral("/img.jpg")))
        << "redirects are not followed";
}

TEST(OfflineImageCache, ALargeStoredPictureIsOptimisedOnReadAndRewritten) {
    auto store = std::make_shared<MemoryOfflineStore>();
    QImage noise(640, 480, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random->generate());
    const QByteArray stored = encode(noise, "PNG");
    ASSERT_GT(stored.size(), OfflineImageCache::kServedAsStoredBytes);
    const QString url = QStringLiteral("https://cdn.tarvelo.com/noise.png");
    Json record = Json::object();
    record["url"] = url;
    record["bytes_base64"] = QString::fromLatin1(stored.toBase64());
    record["cached_at"] = "2024-01-01T00:00:00.000Z";
    await(store->put(QStringLiteral("image_cache"), OfflineImageCache::cacheKey(url), record));

    OfflineImageCache cache(store);
    const auto bytes = await(cache.bytesFor(url));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_LT(bytes->size(), stored.size());
    EXPECT_EQ(decode(*bytes).size(), QSize(480, 360));
    const auto rewritten = await(store->get(QStringLiteral("image_cache"), OfflineImageCache::cacheKey(url)));
    EXPECT_EQ(rewritten->at("optimized_for_pos"), true);
    EXPECT_EQ(cache.requestsStarted(), 0);
}

TEST(OfflineImageCache, PrefetchTakesThreeHundredDistinctAddressesSixAtATime) {
    ImageServer server;
    server.jpeg = encode(solid(40, 30), "JPEG");
    server.responder.setAnswerDelayMs(5);
    auto store = std::make_shared<MemoryOfflineStore>();
    OfflineImageCache cache(store, loopbackOptions(server.responder.baseUrl()));
    QStringList urls;
    for (int i = 0; i < 1000; ++i)
        urls << server.responder.baseUrl() + QStringLiteral("/img%1.jpg").arg(i % 400);
    await(cache.prefetch(urls));
    EXPECT_EQ(server.responder.paths().size(), 300);
    EXPECT_EQ(await(store->getAll(QStringLiteral("image_cache"))).size(), 300u);
    EXPECT_LE(server.responder.maxConcurrent(), 6);
    EXPECT_GE(server.responder.maxConcurrent(), 2);
}
