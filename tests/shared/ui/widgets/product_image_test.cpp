#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_image_cache.h"
#include "shared/ui/widgets/offline_product_image.h"
#include "shared/ui/widgets/product_image_fallback.h"
#include "support/async_test.h"
#include "support/loopback_image_cache.h"
#include "support/qt_print.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace tpos;

TEST(ProductImageFallbackUi, ColourAndLettersComeFromTheNameAlone) {
    EXPECT_EQ(ProductImageFallback::hue("Tea"), 282) << "84 + 101 + 97";
    EXPECT_EQ(ProductImageFallback::initials("Tea"), "TE");
    EXPECT_EQ(ProductImageFallback::background("Tea"), QColor::fromHslF(282 / 360.0, 0.4, 0.85));
    EXPECT_EQ(ProductImageFallback::foreground("Tea"), QColor::fromHslF(282 / 360.0, 0.6, 0.4));
    EXPECT_EQ(ProductImageFallback::initials(""), "");
    EXPECT_EQ(ProductImageFallback::initials("e\u0301clair"), "E\u0301C")
        << "a letter with its accent is one";
    EXPECT_EQ(ProductImageFallback::initials("شاي"), "شا");
    EXPECT_EQ(ProductImageFallback::hue(QString(400, QChar('z'))), (400 * 122) % 360);

    ProductImageFallback empty("");
    empty.resize(120, 90);
    const QImage drawn = empty.grab().toImage();
    EXPECT_EQ(drawn.pixel(2, 2), ProductImageFallback::background("").rgb())
        << "an empty name shows only the icon";
}

namespace {

QByteArray png() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class OfflineProductImageUi : public ::testing::Test {
protected:
    OfflineProductImageUi()
        : cache(loopbackImageCache(store)), images(std::make_shared<OfflineImageBytes>(cache)) {}
    void cacheBytes(const QString& url, const QByteArray& bytes) {
        Json record = Json::object();
        record["url"] = url;
        record["bytes_base64"] = QString::fromLatin1(bytes.toBase64());
        await(store->put("image_cache", OfflineImageCache::cacheKey(*cache->normalizeUrl(url)), record));
    }

    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<OfflineImageCache> cache;
    std::shared_ptr<OfflineImageBytes> images;
};

} // namespace

TEST_F(OfflineProductImageUi, UnusableAddressesShowThePlaceholderWithoutAskingTheCache) {
    for (const std::optional<QString>& url :
         std::vector<std::optional<QString>>{std::nullopt, QString(""), QString("   "), QString("null"),
                                             QString(" undefined "), QString("NULL")}) {
        EXPECT_FALSE(OfflineProductImage::hasUsableImageUrl(url)) << url.value_or("none").toStdString();
        OfflineProductImage image("Tea", url, images);
        EXPECT_EQ(image.shown(), OfflineProductImage::Shown::fallback);
    }
    EXPECT_TRUE(OfflineProductImage::hasUsableImageUrl(QString("/img/tea.png")));
    EXPECT_EQ(cache->requestsStarted(), 0);
}

TEST_F(OfflineProductImageUi, CachedBytesShowThePictureAndAnythingElseThePlaceholder) {
    cacheBytes("http://127.0.0.1:1/tea.png", png());
    cacheBytes("http://127.0.0.1:1/broken.png", QByteArray("not a picture"));
    const struct {
        const char* url;
        OfflineProductImage::Shown shown;
    } cases[] = {
        {"http://127.0.0.1:1/tea.png", OfflineProductImage::Shown::image},
        {"http://127.0.0.1:1/broken.png", OfflineProductImage::Shown::fallback},
        {"http://127.0.0.1:1/missing.png", OfflineProductImage::Shown::fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        OfflineProductImage image("Tea", QString::fromLatin1(c.url), images);
        ASSERT_TRUE(waitUntil([&] { return image.shown() != OfflineProductImage::Shown::loading; }));
        EXPECT_EQ(image.shown(), c.shown);
    }
}
