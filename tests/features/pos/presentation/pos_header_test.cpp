#include "features/pos/presentation/pos_header.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"
#include "support/root_view_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace tpos;

namespace {
// How far in from the row's leading end its receipt icon begins: the first dark column, the icon
// being the darkest mark near that end.
int iconEdge(const QImage& shot, int y, bool rightToLeft) {
    for (int i = 0; i < shot.width(); ++i) {
        const int x = rightToLeft ? shot.width() - 1 - i : i;
        for (int dy = -6; dy <= 6; ++dy)
            if (qGray(shot.pixel(x, y + dy)) < 100) return i;
    }
    return -1;
}
} // namespace

// The restaurant's held orders drop down from their box: the list is at least as wide as the box and
// wide enough for its longest order (the box is only 170 wide on a narrow window), it starts at the
// box's start edge (its right edge in Arabic) unless the window's edge stops it, and a marked order
// is marked across its whole row, its receipt icon included and in place.
TEST(PosHeaderUi, TheHeldOrdersListDropsAtLeastAsWideAsItsBox) {
    const ScopedAppTheme theme;
    struct Case {
        const char* language;
        int windowWidth;
        const char* why;
    };
    const Case cases[] = {
        {"ar", 790, "a compact window: the box is wider than any order"},
        {"en", 790, "a compact window: the box is wider than any order"},
        {"ar", 700, "a narrow window: an order is wider than the box"},
        {"en", 700, "a narrow window: an order is wider than the box"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.windowWidth) + ": " + c.why);
        auto window = std::make_unique<QWidget>();
        WidgetLanguage::apply(window.get(), QString::fromLatin1(c.language));
        OverlayHost::install(window.get());
        new QVBoxLayout(window.get());
        window->resize(c.windowWidth, 720);
        PosHeader::Actions actions;
        actions.heldOrderChosen = [](const QString&) {};
        auto* header = new PosHeader(QStringLiteral("restaurant"), QString(), actions, {}, window.get());
        window->layout()->addWidget(header);
        window->show();
        header->setHeldOrders(
            {{QStringLiteral("cart-1"), QStringLiteral("Order 1-00001"), QStringLiteral("Table 4")},
             {QStringLiteral("cart-2"), QStringLiteral("Sara"), QStringLiteral("Delivery")}});
        auto* list = header->findChild<QComboBox*>(QStringLiteral("HeldOrdersList"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(waitUntil([&] { return list->isVisible() && list->width() > 0; }));

        list->showPopup();
        QAbstractItemView* view = list->view();
        ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
        QWidget* popup = view->window();
        const QRect box(list->mapToGlobal(QPoint(0, 0)), list->size());
        const QRect drop = popup->geometry();
        EXPECT_GE(drop.width(), box.width());
        EXPECT_GE(view->viewport()->width(), view->sizeHintForColumn(0)) << "no order is cut short";
        const int startEdge = list->isRightToLeft() ? box.right() + 1 - drop.width() : box.left();
        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        EXPECT_EQ(drop.left(), std::clamp(startEdge, area.left(), area.right() + 1 - drop.width()));

        // A row looks the same at both ends: the current order (the first, once the list has the
        // focus) and the chosen one are marked across the whole row, the receipt icon included.
        const QModelIndex first = list->model()->index(0, 0);
        const int y = view->visualRect(first).center().y();
        const int plainY = view->visualRect(list->model()->index(1, 0)).center().y();
        for (const auto command : {QItemSelectionModel::NoUpdate, QItemSelectionModel::ClearAndSelect}) {
            const bool chosen = command == QItemSelectionModel::ClearAndSelect;
            SCOPED_TRACE(chosen ? "chosen" : "current");
            view->selectionModel()->setCurrentIndex(first, command);
            const QImage shot = view->viewport()->grab().toImage();
            // The icon stands at the leading end, the caption's far side at the trailing end.
            const int leading = list->isRightToLeft() ? shot.width() - 4 : 3;
            const int trailing = list->isRightToLeft() ? 3 : shot.width() - 4;
            EXPECT_EQ(shot.pixel(leading, y), shot.pixel(trailing, y));
            if (!chosen) continue;
            EXPECT_NE(shot.pixel(trailing, y), shot.pixel(trailing, plainY)) << "it is marked";
            EXPECT_EQ(iconEdge(shot, y, list->isRightToLeft()), iconEdge(shot, plainY, list->isRightToLeft()))
                << "the marked order's icon stays where the others' are";
        }
        list->hidePopup();
    }
}

// The held orders' box shows how many orders are held at every width: on a narrow window (a box
// 170 wide) the words give way, never the count, and the face fits its field.
TEST(PosHeaderUi, TheHeldOrdersBoxKeepsItsCountAtEveryWidth) {
    const ScopedAppTheme theme;
    for (const char* language : {"ar", "en"}) {
        for (const int windowWidth : {1280, 790, 700}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(windowWidth));
            auto window = std::make_unique<QWidget>();
            WidgetLanguage::apply(window.get(), QString::fromLatin1(language));
            OverlayHost::install(window.get());
            new QVBoxLayout(window.get());
            window->resize(windowWidth, 720);
            PosHeader::Actions actions;
            actions.heldOrderChosen = [](const QString&) {};
            auto* header = new PosHeader(QStringLiteral("restaurant"), QString(), actions, {}, window.get());
            window->layout()->addWidget(header);
            window->show();
            auto* list = header->findChild<QComboBox*>(QStringLiteral("HeldOrdersList"));
            ASSERT_NE(list, nullptr);
            header->setHeldOrders(
                {{QStringLiteral("cart-1"), QStringLiteral("Order 1-00001"), QStringLiteral("Table 4")},
                 {QStringLiteral("cart-2"), QStringLiteral("Sara"), QStringLiteral("Delivery")}});
            ASSERT_TRUE(waitUntil([&] { return list->isVisible() && list->width() > 0; }));
            const QString face = list->placeholderText();
            EXPECT_TRUE(face.endsWith(QStringLiteral("(2)"))) << face.toStdString();
            QStyleOptionComboBox option;
            option.initFrom(list);
            option.editable = false;
            const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, list);
            EXPECT_LE(QFontMetrics(list->font()).horizontalAdvance(face), field.width())
                << face.toStdString();
        }
    }
}
