#include "core/localization/ui_language.h"
#include "core/money/fils_money.h"
#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_image_cache.h"
#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/app_spinner.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/widget_language.h"
#include "shared/ui/widgets/pos_split_layout.h"
#include "shared/ui/widgets/product_tile.h"
#include "support/async_test.h"
#include "support/root_view_support.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

class ShotCart : public StateNotifier<Cart> {
public:
    ShotCart() {
        Cart cart;
        for (const auto& [id, price, quantity] : {std::tuple{"tea", 250, 3}, std::tuple{"latte", 1250, 2}}) {
            CartItem line;
            line.productId = QString::fromLatin1(id);
            line.name = line.productId;
            line.unitPriceFils = price;
            line.quantity = quantity;
            cart.items.push_back(line);
        }
        setState(std::move(cart));
    }
};

// A product grid of a few tiles in each state: plain, with options, a stock count, unavailable.
QWidget* tileGrid(bool arabic, std::shared_ptr<OfflineImageBytes> images) {
    const auto pick = [arabic](const char* ar, const char* en) { return QString::fromUtf8(arabic ? ar : en); };
    auto* grid = new QWidget;
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 8, 0, 8);
    cells->setSpacing(8);
    const struct {
        const char* ar;
        const char* en;
        Fils price;
        int badge; // 0 none, 1 options, 2 stock, 3 unavailable
    } products[] = {
        {"شاي كرك", "Karak tea", 250, 0},
        {"قهوة لاتيه مثلجة بالفانيلا والكراميل", "Iced vanilla caramel latte with oat milk", 1750, 1},
        {"ماء 0.250", "Water 0.250", 250, 2},
        {"كرواسون", "Croissant", 650, 3},
        {"عصير برتقال", "Orange juice", 1250, 0},
        {"سندويش حلومي", "Halloumi sandwich", 2000, 1},
        {"كيكة الشوكولاتة", "Chocolate cake", 1500, 0},
        {"", "", 100, 0},
    };
    int index = 0;
    for (const auto& p : products) {
        QWidget* badge = nullptr;
        if (p.badge == 1) badge = new AppBadge(pick("خيارات", "Options"), QColor::fromRgba(0xFF007AFF));
        if (p.badge == 2) badge = new AppBadge(QStringLiteral("12"), QColor::fromRgba(0xFF007AFF));
        if (p.badge == 3) badge = new AppBadge(pick("غير متاح", "Unavailable"), QColor::fromRgba(0xFFFF3B30));
        std::function<void()> tap;
        if (p.badge != 3) tap = [] {};
        cells->addWidget(new ProductTile(pick(p.ar, p.en), formatKwd(p.price), std::nullopt, badge, tap,
                                         PosMode::restaurantCafe, images, grid),
                         index / 4, index % 4);
        ++index;
    }
    for (int column = 0; column < 4; ++column) cells->setColumnStretch(column, 1);
    return grid;
}

bool shoot(const char* language, int width, const QString& path, bool openSheet) {
    const bool arabic = QString::fromLatin1(language) == "ar";
    auto store = std::make_shared<MemoryOfflineStore>();
    OfflineImageCacheOptions options;
    options.baseUrl = QUrl("http://127.0.0.1:1");
    options.policy.schemes = {QStringLiteral("http")};
    options.policy.allowLocalAddresses = true;
    auto images = std::make_shared<OfflineImageBytes>(std::make_shared<OfflineImageCache>(store, options));
    ShotCart cart;
    QWidget window;
    window.resize(width, 720);
    WidgetLanguage::apply(&window, QString::fromLatin1(language));
    OverlayHost::install(&window);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(0xFFF2F2F7));
    window.setPalette(palette);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(12, 12, 12, 12);
    auto* side = new QLabel(QString::fromUtf8(arabic ? "السلة" : "Cart"));
    side->setAlignment(Qt::AlignCenter);
    side->setStyleSheet(QStringLiteral("background:white;border:1px solid #D9D9DE;border-radius:8px;"));
    column->addWidget(new PosSplitLayout(tileGrid(arabic, images), side, 380, 1440, &cart, &window));
    window.show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    if (openSheet) {
        window.findChild<PosSplitLayout*>()->showMobileCart();
        waitUntil([&] { return OverlayHost::isModalOpen(&window); });
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    return window.grab().save(path);
}

} // namespace

// Writes product tiles beside the cart, and on a narrow window with the cart bar, in each language.
TEST(ProductTilesUi, Screenshots) {
    const QString folder = screenshotFolder();
    const ScopedAppTheme theme;
    for (const char* language : {"ar", "en"}) {
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(language) + QStringLiteral(".png");
        const QDir dir(folder);
        EXPECT_TRUE(shoot(language, 1280, dir.filePath(QStringLiteral("product_tiles") + suffix), false));
        EXPECT_TRUE(shoot(language, 600, dir.filePath(QStringLiteral("product_tiles_narrow") + suffix), false));
        EXPECT_TRUE(shoot(language, 600, dir.filePath(QStringLiteral("product_tiles_cart_sheet") + suffix), true));
    }
}
