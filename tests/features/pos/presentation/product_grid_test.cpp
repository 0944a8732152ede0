#include "features/pos/presentation/product_grid_delegate.h"
#include "features/pos/presentation/product_grid_model.h"
#include "shared/ui/theme/app_theme.h"
#include "support/root_view_support.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

using namespace tpos;

// The grid's tiles leave the price line out by the name they show: a product named with its price
// in Arabic only keeps its price line in English.
TEST(ProductGridModelPrice, ThePriceLineFollowsTheNameShown) {
    const auto product = [](const char* id, const char* ar, const char* en) {
        return PosProduct::fromJson(
            Json::object({{"id", id}, {"name", en}, {"name_ar", ar}, {"name_en", en}, {"price_fils", 250}}));
    };
    ProductGridModel model;
    model.setColumns(1);
    model.setCatalogue({product("1", "ماء ٠٫٢٥٠", "Water"), product("2", "ماء", "Water 10.250")}, {});
    const auto priceLines = [&model](const char* locale) {
        model.setTexts(QLocale(QString::fromLatin1(locale)), QString(), QString());
        QList<bool> shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.index(row, 0).data(ProductGridModel::showsPriceRole).toBool();
        return shown;
    };
    EXPECT_EQ(priceLines("ar"), (QList<bool>{false, true}));
    EXPECT_EQ(priceLines("en"), (QList<bool>{true, true}));
}

namespace {

// One tile of the grid at the size a 1280 x 720 window gives it, painted offscreen.
struct PaintedTile {
    QImage image;
    QRect tile; // the card inside the cell
};

// Rows and columns holding a colour class of ink: the name's near-black text or the price's blue.
struct InkExtent {
    int top = -1, bottom = -1, left = -1, right = -1;
    bool found() const { return top >= 0; }
    int height() const { return bottom - top + 1; }
};

bool isNameInk(QRgb pixel) {
    return qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}
bool isPriceInk(QRgb pixel) {
    return qBlue(pixel) > 170 && qRed(pixel) < 110 && qBlue(pixel) - qRed(pixel) > 100;
}

InkExtent inkOf(const QImage& image, bool (*ink)(QRgb)) {
    InkExtent extent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!ink(image.pixel(x, y))) continue;
            if (extent.top < 0) extent.top = y;
            extent.bottom = y;
            extent.left = extent.left < 0 ? x : std::min(extent.left, x);
            extent.right = std::max(extent.right, x);
        }
    return extent;
}

class ProductTileUi : public ::testing::Test {
protected:
    static constexpr QSize cell{142, 166};

    void load(const QString& name) {
        model.setColumns(1);
        model.setCatalogue({PosProduct::fromJson(Json::object({{"id", "1"},
                                                               {"name", name.toStdString()},
                                                               {"name_ar", name.toStdString()},
                                                               {"name_en", name.toStdString()},
                                                               {"price_fils", 1200}}))},
                           {});
    }
    QStyleOptionViewItem optionFor(Qt::LayoutDirection direction) const {
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), cell);
        option.font = QApplication::font();
        option.direction = direction;
        return option;
    }
    PaintedTile paint(Qt::LayoutDirection direction) {
        PaintedTile painted{QImage(cell, QImage::Format_ARGB32),
                            QRect(QPoint(0, 0), cell).adjusted(4, 4, -4, -4)};
        painted.image.fill(Qt::white);
        QPainter painter(&painted.image);
        painter.setLayoutDirection(direction);
        delegate.paint(&painter, optionFor(direction), model.index(0, 0));
        return painted;
    }

    ProductGridModel model;
    ProductGridDelegate delegate{PosMode::retailScanner, nullptr};
};

} // namespace

// A name too wide for one line of the tile takes a second line, word by word, and keeps its price
// line under it; only a name too long for two lines is cut, at the end of the second. Arabic names
// sit at the right edge of the tile on an Arabic screen.
TEST_F(ProductTileUi, ANameTooWideForOneLineTakesASecond) {
    const ScopedAppTheme theme;
    const struct {
        const char* label;
        QString name;
        Qt::LayoutDirection direction;
        int lines;
        bool cut; // the name is too long for two lines: the second ends in an ellipsis
    } cases[] = {
        {"short name", QStringLiteral("Water"), Qt::LeftToRight, 1, false},
        {"two words", QStringLiteral("Chicken Shawarma - Regular"), Qt::LeftToRight, 2, false},
        {"one word wider than two lines", QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis"),
         Qt::LeftToRight, 2, true},
        {"too long for two lines", QStringLiteral("Chicken Shawarma Arabic Style - Large Family Meal"),
         Qt::LeftToRight, 2, true},
        {"Arabic", QStringLiteral("شاورما دجاج عربي - حجم عادي"), Qt::RightToLeft, 2, false},
        {"Arabic short", QStringLiteral("ماء"), Qt::RightToLeft, 1, false},
    };
    const auto unspaced = [](QString text) { return text.remove(QLatin1Char(' ')); };
    const QFontMetrics metrics(AppTheme::font(AppTheme::TextRole::bodySmall, QApplication::font()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        load(c.name);
        // The words laid out: the whole name, or a start of it up to the ellipsis, each line within
        // the text's width.
        const QStringList lines = delegate.nameLines(optionFor(c.direction), model.index(0, 0));
        ASSERT_EQ(lines.size(), c.lines) << lines.join(QLatin1Char('|')).toStdString();
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), cell.width() - 8 - 24) << line.toStdString();
        if (c.cut) {
            ASSERT_TRUE(lines.last().endsWith(QChar(0x2026)));
            EXPECT_TRUE(unspaced(c.name).startsWith(unspaced(lines.join(QString()).chopped(1))));
        } else {
            EXPECT_EQ(lines.join(QLatin1Char(' ')), c.name);
        }

        const PaintedTile painted = paint(c.direction);
        const InkExtent name = inkOf(painted.image, isNameInk);
        const InkExtent price = inkOf(painted.image, isPriceInk);
        ASSERT_TRUE(name.found());
        ASSERT_TRUE(price.found());
        // One line of ink is at most a line of the font high; two reach well into a second line.
        if (c.lines == 1)
            EXPECT_LE(name.height(), metrics.height()) << metrics.height();
        else
            EXPECT_GT(name.height(), metrics.height()) << metrics.lineSpacing() << " " << metrics.ascent();
        EXPECT_LT(name.bottom, price.top) << "the price line sits under the name";
        EXPECT_LE(price.bottom, painted.tile.bottom());
        // The text starts at the tile's start edge, inset 12, in the tile's direction.
        if (c.direction == Qt::LeftToRight) {
            EXPECT_NEAR(name.left, painted.tile.left() + 12, 3);
            EXPECT_NEAR(price.left, painted.tile.left() + 12, 3);
        } else {
            EXPECT_NEAR(name.right, painted.tile.right() - 12, 3);
            EXPECT_NEAR(price.right, painted.tile.right() - 12, 3);
        }
        EXPECT_LE(name.right, painted.tile.right() - 10);
        EXPECT_GE(name.left, painted.tile.left() + 10);
    }
}
