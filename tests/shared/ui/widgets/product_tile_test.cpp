#include "shared/ui/widgets/product_tile.h"

#include "core/localization/ui_language.h"
#include "core/money/fils_money.h"
#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_image_cache.h"
#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/offline_product_image.h"
#include "shared/ui/widgets/product_image_fallback.h"
#include "support/async_test.h"
#include "support/loopback_image_cache.h"
#include "support/qt_print.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

class ProductTileUi : public ::testing::Test {
protected:
    ProductTileUi() : cache(loopbackImageCache(store)), images(std::make_shared<OfflineImageBytes>(cache)) {}

    std::unique_ptr<ProductTile> tile(const QString& name, const QString& price, std::optional<QString> url,
                                      std::function<void()> onTap, PosMode mode = PosMode::restaurantCafe,
                                      QWidget* badge = nullptr) {
        auto made = std::make_unique<ProductTile>(name, price, url, badge, std::move(onTap), mode, images);
        made->resize(160, 188);
        made->show();
        QCoreApplication::processEvents();
        return made;
    }

    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<OfflineImageCache> cache;
    std::shared_ptr<OfflineImageBytes> images;
};

} // namespace

TEST_F(ProductTileUi, ShowsTheNameThePriceAsALeftToRightIslandAndReportsATap) {
    int taps = 0;
    auto shown = tile(QStringLiteral("شاي كرك"), formatKwd(1250), std::nullopt, [&] { ++taps; });
    EXPECT_EQ(shown->nameLabel()->text(), QStringLiteral("شاي كرك"));
    EXPECT_EQ(shown->nameLabel()->toolTip(), QStringLiteral("شاي كرك"));
    ASSERT_NE(shown->priceLabel(), nullptr);
    EXPECT_EQ(shown->priceLabel()->text(), leftToRightIsland("1.250 KWD"));
    EXPECT_FALSE(shown->isBlocked());
    EXPECT_EQ(shown->image()->veil(), nullptr);

    QTest::mouseClick(shown->nameLabel(), Qt::LeftButton);
    QTest::mouseClick(shown->image(), Qt::LeftButton);
    EXPECT_EQ(taps, 2) << "the whole tile takes the tap";
}

TEST_F(ProductTileUi, PriceLineIsLeftOutWhenTheNameCarriesIt) {
    const struct {
        const char* name;
        const char* price;
        bool shown;
    } cases[] = {
        {"Water 0.250", "0.250 KWD", false},
        {"ماء 0.250", "0.250 د.ك", false},
        {"Water", "0.250 KWD", true},
        {"Water 0.250", "", true}, // an empty price keeps its (empty) line
        {"Tea 1.2", "1.250 KWD", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProductTile::showsPrice(QString::fromUtf8(c.name), QString::fromUtf8(c.price)), c.shown);
        auto shown = tile(QString::fromUtf8(c.name), QString::fromUtf8(c.price), std::nullopt, [] {});
        EXPECT_EQ(shown->priceLabel() != nullptr, c.shown);
    }
}

TEST_F(ProductTileUi, WithoutAnAddressThePictureIsTheGeneratedPlaceholder) {
    auto shown = tile(QStringLiteral("Tea"), formatKwd(500), QStringLiteral(" null "), [] {});
    auto* picture = qobject_cast<OfflineProductImage*>(shown->image()->picture());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->shown(), OfflineProductImage::Shown::fallback);
    auto* fallback = shown->findChild<ProductImageFallback*>();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->name(), "Tea");
    const QImage drawn = shown->image()->grab().toImage();
    EXPECT_EQ(drawn.pixel(3, drawn.height() - 3), ProductImageFallback::background("Tea").rgb())
        << "the name's own colour fills the picture";
    EXPECT_EQ(cache->requestsStarted(), 0);
}

TEST_F(ProductTileUi, WithoutATapActionTheTileIsVeiledEvenWithABadge) {
    auto* badge = new AppBadge(QStringLiteral("Unavailable"), QColor::fromRgba(0xFFFF3B30));
    auto shown = tile(QStringLiteral("Tea"), formatKwd(500), std::nullopt, {}, PosMode::restaurantCafe, badge);
    EXPECT_TRUE(shown->isBlocked());
    ASSERT_NE(shown->image()->veil(), nullptr);
    EXPECT_TRUE(shown->image()->veil()->isVisible());
    EXPECT_EQ(shown->image()->veil()->geometry(), shown->image()->rect());
    EXPECT_EQ(badge->geometry().topLeft(), QPoint(8, 8));
    EXPECT_TRUE(badge->isVisible());
    const QImage drawn = shown->image()->grab().toImage();
    EXPECT_NE(drawn.pixel(3, drawn.height() - 3), ProductImageFallback::background("Tea").rgb())
        << "the veil darkens the picture";
    QTest::mouseClick(shown->nameLabel(), Qt::LeftButton); // nothing to run, nothing breaks
}

TEST_F(ProductTileUi, AScannerRegisterShowsThePlainPlaceholderAndReadsNoPicture) {
    auto shown = tile(QStringLiteral("Tea"), formatKwd(500), QStringLiteral("http://127.0.0.1:1/tea.png"), [] {},
                      PosMode::retailScanner);
    EXPECT_EQ(shown->findChild<OfflineProductImage*>(), nullptr);
    EXPECT_EQ(shown->findChild<ProductImageFallback*>(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(cache->requestsStarted(), 0);
}
