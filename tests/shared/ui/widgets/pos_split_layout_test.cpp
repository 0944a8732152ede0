#include "shared/ui/widgets/pos_split_layout.h"

#include "core/localization/ui_language.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"
#include "support/qt_print.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

// A cart the test sets directly.
class TestCart : public StateNotifier<Cart> {
public:
    void setQuantities(std::initializer_list<std::int64_t> quantities, Fils unitPrice = 250) {
        Cart cart;
        int index = 0;
        for (std::int64_t quantity : quantities) {
            CartItem line;
            line.productId = QStringLiteral("p%1").arg(index++);
            line.name = line.productId;
            line.unitPriceFils = unitPrice;
            line.quantity = quantity;
            cart.items.push_back(line);
        }
        setState(std::move(cart));
    }
};

struct SplitWindow {
    explicit SplitWindow(int width, int height = 720, const char* language = "en") {
        window.resize(width, height);
        WidgetLanguage::apply(&window, QString::fromLatin1(language));
        OverlayHost::install(&window);
        main = new QLabel(QStringLiteral("products"));
        side = new QLabel(QStringLiteral("cart panel"));
        layout = new PosSplitLayout(main, side, 380, 1440, &cart, &window);
        layout->setGeometry(0, 0, width, height);
        window.show();
    }
    QWidget window;
    TestCart cart;
    QLabel* main = nullptr;
    QLabel* side = nullptr;
    PosSplitLayout* layout = nullptr;
};

} // namespace

TEST(PosSplitLayoutUi, TheWidthOfferedPicksTheSidePanelOrTheCartBar) {
    const struct {
        int width;
        bool wide;
    } cases[] = {{699, false}, {700, true}, {1280, true}, {2000, true}, {360, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        SplitWindow app(c.width);
        QCoreApplication::processEvents();
        EXPECT_EQ(app.layout->isWide(), c.wide);
        EXPECT_EQ(app.side->isVisible(), c.wide);
        EXPECT_EQ(app.layout->cartBar()->isVisible(), !c.wide);
        if (c.wide) {
            EXPECT_EQ(app.side->width(), 380);
            EXPECT_EQ(app.side->height(), 720) << "both stretch to the full height";
            const int row = std::min(c.width, 1440);
            EXPECT_EQ(app.main->width(), row - 12 - 380);
            EXPECT_EQ(app.main->x(), (c.width - row) / 2) << "the row is centred within the maximum width";
        } else {
            EXPECT_EQ(app.main->width(), c.width);
            EXPECT_EQ(app.layout->cartBar()->y(), app.main->height() + 8);
        }
    }
}

TEST(PosSplitLayoutUi, InArabicTheSidePanelSitsOnTheLeft) {
    SplitWindow app(1000, 720, "ar");
    QCoreApplication::processEvents();
    EXPECT_EQ(app.side->x(), 0);
    EXPECT_EQ(app.main->x(), 380 + 12);
}

TEST(PosSplitLayoutUi, TheCartBarCountsUnitsAndShowsTheTotal) {
    EXPECT_EQ(PosMobileCartBar::badgeText(0), "");
    EXPECT_EQ(PosMobileCartBar::badgeText(99), "99");
    EXPECT_EQ(PosMobileCartBar::badgeText(100), "99+");

    SplitWindow app(500);
    PosMobileCartBar* bar = app.layout->cartBar();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->count(), 0);
    EXPECT_EQ(bar->totalText(), "0.000 KWD");
    EXPECT_FALSE(bar->badge()->isVisibleTo(bar)) << "an empty cart shows no badge";
    EXPECT_TRUE(bar->isWideForm()) << "500 wide is at least 340";

    app.cart.setQuantities({40, 50, 10});
    EXPECT_EQ(bar->count(), 100);
    EXPECT_EQ(bar->totalText(), "25.000 KWD");
    EXPECT_EQ(bar->badge()->text(), "99+");
    app.cart.setQuantities({99});
    EXPECT_EQ(bar->badge()->text(), "99");

    app.layout->setGeometry(0, 0, 339, 720);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isWideForm()) << "below 340 the bar is a label column and an arrow";
}

TEST(PosSplitLayoutUi, TheBarOpensTheCartPanelInASheetThatGivesItBack) {
    EXPECT_DOUBLE_EQ(PosSplitLayout::sheetHeightFactor(649), 0.96);
    EXPECT_DOUBLE_EQ(PosSplitLayout::sheetHeightFactor(650), 0.9);

    SplitWindow app(600, 700);
    QCoreApplication::processEvents();
    QTest::mouseClick(app.layout->cartBar(), Qt::LeftButton, {}, QPoint(60, 30));
    ASSERT_TRUE(waitUntil([&] { return app.layout->cartSheet() != nullptr; }));
    OverlayPanel* sheet = app.layout->cartSheet();
    EXPECT_TRUE(OverlayHost::isModalOpen(app.layout));
    EXPECT_EQ(sheet->heightFactor(), std::optional<double>(0.9));
    EXPECT_EQ(sheet->barrierColor().alpha(), 107) << "black at 42 %";
    EXPECT_TRUE(sheet->isAncestorOf(app.side));
    EXPECT_TRUE(app.side->isVisible());

    sheet->dismiss();
    ASSERT_TRUE(waitUntil([&] { return !OverlayHost::isModalOpen(app.layout); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(app.layout->cartSheet());
    EXPECT_EQ(app.side->parentWidget(), app.layout) << "the cart panel outlives the sheet";
    app.layout->setGeometry(0, 0, 900, 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.side->isVisible());
}

TEST(PosSplitLayoutUi, TheCountBadgeSitsWhollyOnTheIconsTopEndCorner) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        SplitWindow app(500, 720, language);
        app.cart.setQuantities({3, 2});
        QCoreApplication::processEvents();
        PosMobileCartBar* bar = app.layout->cartBar();
        QLabel* badge = bar->badge();
        ASSERT_TRUE(badge->isVisibleTo(bar));
        const QRect shown(badge->mapTo(bar, QPoint(0, 0)), badge->size());
        EXPECT_TRUE(bar->rect().contains(shown));
        EXPECT_EQ(badge->visibleRegion(), QRegion(badge->rect())) << "nothing of the badge is cut off";
        // The icon box is the 44 x 44 square at the bar's start side.
        QWidget* icon = nullptr;
        for (QWidget* child : bar->findChildren<QWidget*>()) {
            if (child->size() == QSize(44, 44) && child->isVisibleTo(bar)) icon = child;
        }
        ASSERT_NE(icon, nullptr);
        const QRect box(icon->mapTo(bar, QPoint(0, 0)), icon->size());
        const bool arabic = QLatin1String(language) == QLatin1String("ar");
        const QPoint corner = arabic ? box.topLeft() : box.topRight();
        EXPECT_TRUE(shown.adjusted(-2, -2, 2, 2).contains(corner)) << "the top end corner of the icon";
    }
}
