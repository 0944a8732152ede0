#include "shared/ui/theme/app_theme.h"

#include "support/async_test.h"
#include "support/root_view_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QVBoxLayout>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace tpos;

namespace {
QImage drawn(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The columns where two pictures of the same size differ, as first and last.
std::pair<int, int> differingColumns(const QImage& a, const QImage& b) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            if (first < 0) first = x;
            last = x;
            break;
        }
    }
    return {first, last};
}
} // namespace

// Every drop-down of the program, through the theme alone: its text on the start side of the
// reading direction and popup rows of touch height.
TEST(AppThemeUi, DropDownsFollowTheReadingDirectionAndHaveTouchRows) {
    const ScopedAppTheme theme;
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        QWidget page;
        page.setLayoutDirection(direction);
        page.resize(480, 200);
        auto* layout = new QVBoxLayout(&page);
        auto* combo = new QComboBox(&page);
        combo->addItems({QStringLiteral("فواتير العملاء"), QStringLiteral("Kitchen"), QStringLiteral("Both")});
        layout->addWidget(combo);
        layout->addStretch(1);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return combo->isVisible() && combo->width() > 400; }));

        const QImage withText = drawn(combo);
        combo->setCurrentIndex(-1);
        const QImage withoutText = drawn(combo);
        const auto [first, last] = differingColumns(withText, withoutText);
        ASSERT_GE(first, 0) << "the current text is drawn";
        if (direction == Qt::RightToLeft) {
            EXPECT_GT(first, combo->width() / 2) << "on the right in Arabic";
        } else {
            EXPECT_LT(last, combo->width() / 2) << "on the left in English";
        }

        combo->setCurrentIndex(0);
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
        for (int row = 0; row < combo->count(); ++row) {
            EXPECT_GE(view->visualRect(view->model()->index(row, 0)).height(), 44) << "row " << row;
        }
        EXPECT_EQ(view->layoutDirection(), direction);
        combo->hidePopup();
    }
}

// The drop-down's arrow stands on the field's own background: no separator line beside it, on the
// right in English and on the left in Arabic.
TEST(AppThemeUi, DropDownsDrawNoLineBesideTheArrow) {
    const ScopedAppTheme theme;
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        QWidget page;
        page.setLayoutDirection(direction);
        page.resize(360, 120);
        auto* layout = new QVBoxLayout(&page);
        auto* combo = new QComboBox(&page);
        combo->setMinimumHeight(48);
        combo->addItems({QStringLiteral("HTTPS"), QStringLiteral("HTTP")});
        layout->addWidget(combo);
        layout->addStretch(1);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return combo->isVisible() && combo->width() > 300; }));
        const QImage image = drawn(combo);
        const QColor fill = image.pixelColor(image.width() / 2, image.height() / 2);
        // The arrow's side: the last 60 pixels inside the frame.
        const int inset = 4;
        const int from = direction == Qt::RightToLeft ? inset : image.width() - 60;
        const int to = direction == Qt::RightToLeft ? 60 : image.width() - inset;
        const int top = inset;
        const int bottom = image.height() - inset;
        int arrow = 0;
        for (int x = from; x < to; ++x) {
            int marked = 0;
            for (int y = top; y < bottom; ++y) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.lightness() - fill.lightness()) > 12) ++marked;
            }
            arrow += marked;
            EXPECT_LT(marked, (bottom - top) / 2)
                << "a line down column " << x << (direction == Qt::RightToLeft ? " (Arabic)" : " (English)");
        }
        EXPECT_GT(arrow, 20) << "the arrow is drawn" << (direction == Qt::RightToLeft ? " (Arabic)" : " (English)");
    }
}
