#include "app/print_problem_announcer.h"
#include "core/errors/app_exception.h"
#include "core/utils/detached_task.h"
#include "features/catalog/models/product_grid_filter.h"
#include "features/invoices/presentation/payment_dialog.h"
#include "features/modifiers/presentation/modifier_selection_dialog.h"
#include "features/pos_restaurant/presentation/restaurant_screen_fixture.h"
#include "features/pos_restaurant/presentation/restaurant_texts.h"
#include "shared/services/printing/transport/raw_printer_channel.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/elided_label.h"
#include "support/bidi_layout.h"
#include "support/esc_pos_stream_decoder.h"
#include "support/fake_thermal_printer.h"
#include "support/in_view.h"
#include "support/root_view_support.h"
#include "support/text_icons.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTextCursor>
#include <cstdlib>

using namespace tpos;
using namespace tpos::testing;
using tpos::test::DecodedEscPos;
using tpos::test::FakeThermalPrinter;

namespace {

CartItem restaurantCartLine(const char* productId, std::int64_t quantity, Fils unitPrice = 1000) {
    CartItem item;
    item.productId = QString::fromLatin1(productId);
    item.name = QStringLiteral("Item ") + item.productId;
    item.unitPriceFils = unitPrice;
    item.quantity = quantity;
    return item;
}

} // namespace

// The sent and new parts of a line, from the quantity now and the quantity the kitchen has.
TEST(RestaurantCartParts, SentAndNewPartsOfEachLine) {
    struct Case {
        const char* name;
        std::int64_t now;
        std::int64_t sent;                  // of this line; 0 = never sent
        bool otherLineSent;                 // another line of the order was sent
        std::vector<std::int64_t> sentPart; // quantity, change, label shown (0/1)
        std::vector<std::int64_t> newPart;  // quantity, change, label shown (0/1)
    };
    const Case cases[] = {
        {"raised 3 -> 5", 5, 3, false, {3, 0, 0}, {2, 2, 1}},
        {"lowered 3 -> 2", 2, 3, false, {2, -1, 1}, {}},
        {"never sent", 2, 0, false, {}, {2, 2, 0}},
        {"new beside a sent line", 1, 0, true, {}, {1, 1, 1}},
        {"sent, unchanged", 3, 3, false, {3, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cart cart;
        cart.items.push_back(restaurantCartLine("1", c.now));
        if (c.sent > 0) cart.kitchenDispatchedQuantities[cart.items[0].lineKey()] = c.sent;
        if (c.otherLineSent) {
            const CartItem other = restaurantCartLine("2", 1);
            cart.items.push_back(other);
            cart.kitchenDispatchedQuantities[other.lineKey()] = 1;
        }
        const RestaurantCartParts parts = RestaurantCartParts::of(cart);
        auto find = [](const std::vector<RestaurantCartPart>& list) -> std::vector<std::int64_t> {
            for (const RestaurantCartPart& part : list)
                if (part.line == 0) return {part.quantity, part.change, part.showsChangeLabel ? 1 : 0};
            return {};
        };
        EXPECT_EQ(find(parts.sent), c.sentPart);
        EXPECT_EQ(find(parts.added), c.newPart);
    }
}

TEST(RestaurantProductGrid, ColumnsAreTheWidthOver150WithinTwoToSeven) {
    for (const auto& [width, columns] :
         {std::pair{1000.0, 6}, {250.0, 2}, {1400.0, 7}, {2000.0, 7}, {449.0, 2}, {450.0, 3}})
        EXPECT_EQ(ProductGridFilter::columnsFor(width, 150), columns) << width;
}

TEST(RestaurantPosPageTexts, HeldOrderEntriesAndTheCurrentOrderLabel) {
    HeldCart held;
    held.id = QStringLiteral("h1");
    held.cart.queueNumber = QStringLiteral("26001-T001-00007");
    held.restaurantContext = Json::parse(R"({"service_type":"takeaway","customer_name":"Ali"})");
    PosHeaderHeldOrder entry = RestaurantPosPage::headerHeldOrder(held, QStringLiteral("en"));
    EXPECT_EQ(entry.title, QStringLiteral("Order ") + QChar(0x2066) + "1-00007" + QChar(0x2069))
        << "the number on its kitchen ticket and receipt";
    EXPECT_EQ(entry.tag, "Takeaway");
    held.label = QStringLiteral("سفري - Ali");
    EXPECT_EQ(RestaurantPosPage::headerHeldOrder(held, QStringLiteral("en")).tag, "Takeaway")
        << "the label it was parked with, in the language of that moment, is not shown";
    held.label.reset();
    held.cart.queueNumber.reset();
    held.restaurantContext =
        Json::parse(R"({"service_type":"dineIn","customer_name":" Ali ","table_number":"5"})");
    entry = RestaurantPosPage::headerHeldOrder(held, QStringLiteral("en"));
    EXPECT_EQ(entry.title, "Ali");
    EXPECT_EQ(entry.tag, "Table 5");
    held.restaurantContext = Json::object();
    held.label = QStringLiteral("Takeaway");
    held.createdAt = UtcTime::fromQDateTime(QDateTime(QDate(2026, 12, 14), QTime(14, 5))); // local time
    entry = RestaurantPosPage::headerHeldOrder(held, QStringLiteral("en"));
    EXPECT_EQ(entry.title, QStringLiteral("Held order ") + QChar(0x2066) + "14:05" + QChar(0x2069))
        << "without a number or a customer: the time it was parked tells two orders apart";
    EXPECT_EQ(entry.tag, "Dine in")
        << "an order without a table is named by its service, not a bare \"Table\"";
    EXPECT_EQ(RestaurantPosPage::headerHeldOrder(held, QStringLiteral("ar")).title,
              QStringLiteral("طلب معلّق ") + QChar(0x2066) + "14:05" + QChar(0x2069));
    held.cart.queueNumber = QStringLiteral("26001-T001-00009");
    held.restaurantContext = Json::parse(R"({"service_type":"dineIn","table_number":" "})");
    EXPECT_EQ(RestaurantPosPage::headerHeldOrder(held, QStringLiteral("en")).caption(),
              QStringLiteral("Order ") + QChar(0x2066) + "1-00009" + QChar(0x2069) + " (Dine in)");
    EXPECT_EQ(RestaurantPosPage::headerHeldOrder(held, QStringLiteral("ar")).caption(),
              QStringLiteral("طلب ") + QChar(0x2066) + "1-00009" + QChar(0x2069) + " (محلي)");

    RestaurantPosState state;
    state.tableNumber = QStringLiteral(" 4 ");
    state.customerName = QStringLiteral("Salem");
    EXPECT_EQ(RestaurantPosPage::currentOrderLabel(state, QStringLiteral("en")), "Dine in - Table 4 - Salem");
    state.serviceType = ServiceType::takeaway;
    EXPECT_EQ(RestaurantPosPage::currentOrderLabel(state, QStringLiteral("en")), "Takeaway - Salem");
}

namespace {

// The windows a cart line's layout is checked in: the usual one and the small one, in both languages.
struct CartLayout {
    QSize size;
    const char* language;
};
const CartLayout cartLayouts[] = {
    {{1280, 720}, "ar"}, {{1280, 720}, "en"}, {{1024, 600}, "ar"}, {{1024, 600}, "en"}};

class RestaurantPosPageUi : public RestaurantScreenFixture {
protected:
    // The kitchen's grill printer is this listener, which takes the connection and stops reading
    // once its buffer is full: a ticket longer than that is cut off part-way. The print run gives
    // up its flush soon after.
    void useGrillThatStopsReading(FakeThermalPrinter& grill) {
        grill.setMode(FakeThermalPrinter::Mode::stall);
        Json registerContext = restaurantRegisterContext();
        const QByteArray address = QStringLiteral("tcp://127.0.0.1:%1").arg(grill.port()).toUtf8();
        registerContext["printers"][1] =
            printfx::printer("grill", "Grill", Json::parse(R"({"usage":"kitchen"})"), address.constData());
        useContext(registerContext);
        PrintRunOptions options;
        options.tcp.flush = std::chrono::milliseconds(400);
        printRun = std::make_shared<PrintRun>(store, std::make_shared<UnavailableRawPrinterChannel>(),
                                              std::make_shared<SystemClock>(), uuidV4, options);
    }
    void tap(const char* productId) {
        const int row = restaurantRowOf(productId);
        ASSERT_GE(row, 0);
        const QRect rect = restaurantPage->grid()->tileRect(row);
        QTest::mouseClick(restaurantPage->grid()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    RestaurantCartPanel* panel() const { return restaurantPage->cartPanel(); }
    // The texts of a line card's labels, by object name.
    static QString labelOf(QFrame* card, const char* name) {
        auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
    QStringList ticketLines(const LocalPrintJob& ticket) {
        QStringList lines;
        for (const Json& item : ticket.payload["ticket"]["items"])
            lines << QStringLiteral("%1x%2")
                         .arg(toQString(item["product_id"].dump()).remove('"'))
                         .arg(item["quantity"].get<int>());
        return lines;
    }
};

} // namespace

// The order being charged is in sight: with eight lines, some already with the kitchen, at least six
// whole lines show at 1280 x 720 and four at 1024 x 600, in either language.
TEST_F(RestaurantPosPageUi, TheOrderShowsSixLinesAt1280AndFourAt1024) {
    const ScopedAppTheme theme; // the typeface and styles of the terminal
    struct Case {
        QSize size;
        const char* language;
        int atLeast;
    };
    const Case cases[] = {
        {{1280, 720}, "en", 6}, {{1280, 720}, "ar", 6}, {{1024, 600}, "en", 4}, {{1024, 600}, "ar", 4}};
    int lines = 0;
    for (const PosProduct& product : context->products) {
        if (lines == 8) break;
        cart->addProduct(product, {});
        if (++lines == 4) cart->markKitchenDispatched(false);
    }
    ASSERT_EQ(cart->state().items.size(), 8u);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.size.width()));
        openRestaurant(c.language, c.size);
        ASSERT_TRUE(waitUntil([&] { return panel()->lineCards().size() == 8; }));
        settleUi();
        int whole = 0;
        for (QFrame* card : panel()->lineCards())
            if (inView(card)) ++whole;
        EXPECT_GE(whole, c.atLeast);
        for (QFrame* card : panel()->lineCards()) {
            for (const char* name : {"LineIncrease", "LineDecrease", "LineRemove", "LineNotes"}) {
                auto* button = card->findChild<QAbstractButton*>(QString::fromLatin1(name));
                ASSERT_NE(button, nullptr) << name;
                EXPECT_GE(button->height(), 44) << name << ": touch height kept";
                EXPECT_GE(button->width(), 44) << name;
            }
        }
        EXPECT_TRUE(inView(panel()->checkoutButton()));
        EXPECT_TRUE(inView(panel()->printAndHoldButton()));
        EXPECT_EQ(textIcons(restaurantPage), QStringList()) << "the plus and minus are kit glyphs";
        delete window;
        window = nullptr;
        settleUi();
    }
}

// A cashier reads every line's name on the tablets' 1024 x 600 as on 1280 x 720, in either language:
// beside the line's touch-sized buttons (the options too) a long name takes a second line rather
// than lose its end. Only a name too long for two lines is cut, at the end of the second.
TEST_F(RestaurantPosPageUi, LineNamesAreReadBesideTheirButtons) {
    const ScopedAppTheme theme;
    struct Case {
        QSize size;
        const char* language;
    };
    const Case cases[] = {{{1024, 600}, "en"}, {{1024, 600}, "ar"}, {{1280, 720}, "en"}, {{1280, 720}, "ar"}};
    PosProduct longName = context->products.front();
    Json named = longName.toJson();
    named["id"] = "9001";
    named["name"] = named["name_en"] =
        "Grilled Halloumi and Zaatar Wrap with Extra Pickles, Tahini, Rocket, Tomato, Fresh Mint, Olives, "
        "Sumac Onions and Garlic Sauce, with Seasoned Fries and a Cold Drink on the Side";
    named["name_ar"] = "لفافة حلوم مشوي وزعتر مع مخلل إضافي وطحينة وجرجير وطماطم ونعناع طازج وزيتون "
                       "وبصل بالسماق وصوص الثوم مع بطاطا متبلة ومشروب بارد على الجانب";
    cart->addProduct(PosProduct::fromJson(named), {});
    // The shawarma has options, so its line has the most buttons.
    QSet<QString> added;
    for (const PosProduct& product : context->products)
        if (QStringList{"36", "34", "32"}.contains(product.id()) && !added.contains(product.id())) {
            added.insert(product.id());
            cart->addProduct(product, {});
        }
    ASSERT_EQ(cart->state().items.size(), 4u);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.size.width()));
        openRestaurant(c.language, c.size);
        ASSERT_TRUE(waitUntil([&] { return panel()->lineCards().size() == 4; }));
        settleUi();
        for (QFrame* card : panel()->lineCards()) {
            auto* name = card->findChild<ElidedLabel*>(QStringLiteral("LineName"));
            ASSERT_NE(name, nullptr);
            SCOPED_TRACE(name->text().toStdString());
            const QStringList shown = name->shownLines();
            ASSERT_LE(shown.size(), 2);
            for (const QString& line : shown) {
                EXPECT_LE(name->fontMetrics().horizontalAdvance(line), name->contentsRect().width())
                    << "each line fits its room";
            }
            EXPECT_GE(name->height(), name->heightForWidth(name->width())) << "every line shown is in sight";
            if (name->text().size() > 120) {
                EXPECT_EQ(shown.size(), 2);
                EXPECT_TRUE(shown.last().endsWith(QChar(0x2026))) << "too long for two lines: cut at the end";
                EXPECT_TRUE(name->text().startsWith(shown.first())) << "from its start";
            } else {
                EXPECT_EQ(shown.join(QLatin1Char(' ')), name->text()) << "the whole name, not cut";
            }
            for (const char* button :
                 {"LineIncrease", "LineDecrease", "LineRemove", "LineNotes", "LineOptions"}) {
                auto* found = card->findChild<QAbstractButton*>(QString::fromLatin1(button));
                if (!found) continue;
                EXPECT_GE(found->width(), 44) << button;
                EXPECT_GE(found->height(), 44) << button;
                EXPECT_FALSE(found->geometry().intersects(
                    name->geometry().translated(name->parentWidget()->mapTo(card, QPoint(0, 0)) -
                                                found->parentWidget()->mapTo(card, QPoint(0, 0)))))
                    << button << " stands clear of the name";
            }
        }
        delete window;
        window = nullptr;
        settleUi();
    }
}

// A line's name is drawn inside its own room, from the start edge of the screen's language, and keeps
// clear of the line's quantity control: names growing a word at a time meet the edge of the room beside
// the buttons somewhere, short ones stand beside them, the longer ones above. Checked on the ink drawn.
TEST_F(RestaurantPosPageUi, ALineNameIsDrawnInItsOwnRoom) {
    const ScopedAppTheme theme;
    const QStringList english =
        QStringLiteral("Grilled Halloumi Zaatar Wrap with Extra Pickles and Garlic Sauce").split(' ');
    const QStringList arabic = QStringLiteral("مناقيش زعتر مع جبنة حلوم مشوية ومخلل وصوص الثوم").split(' ');
    for (int words = 1; words <= 8; ++words) {
        Json named = context->products.front().toJson();
        named["id"] = std::to_string(9100 + words);
        named["name"] = named["name_en"] = english.mid(0, words + 1).join(' ').toStdString();
        named["name_ar"] = arabic.mid(0, words).join(' ').toStdString();
        cart->addProduct(PosProduct::fromJson(named), {});
    }
    for (const CartLayout& c : cartLayouts) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.size.width()));
        openRestaurant(c.language, c.size);
        ASSERT_TRUE(waitUntil([&] { return panel()->lineCards().size() == 8; }));
        settleUi();
        const bool rightToLeft = QLatin1String(c.language) == QLatin1String("ar");
        for (QFrame* card : panel()->lineCards()) {
            auto* name = card->findChild<ElidedLabel*>(QStringLiteral("LineName"));
            auto* quantity = card->findChild<QWidget*>(QStringLiteral("LineQuantityBox"));
            ASSERT_TRUE(name && quantity);
            SCOPED_TRACE(name->text().toStdString());
            const std::optional<std::pair<int, int>> ink = inkColumns(name);
            ASSERT_TRUE(ink) << "the name is drawn";
            const QRect room = name->contentsRect();
            if (rightToLeft)
                EXPECT_GE(ink->second, room.right() - 4) << "from the right edge, where Arabic starts";
            else
                EXPECT_LE(ink->first, room.left() + 4) << "from the left edge, where English starts";
            const QPoint origin = name->mapTo(card, QPoint(0, 0));
            const QRect drawn(origin.x() + ink->first, origin.y(), ink->second - ink->first + 1,
                              name->height());
            const QRect control(quantity->mapTo(card, QPoint(0, 0)), quantity->size());
            EXPECT_FALSE(drawn.adjusted(-4, 0, 4, 0).intersects(control))
                << "the name's ink keeps a gap to the quantity control";
        }
        delete window;
        window = nullptr;
        settleUi();
    }
}

// What the kitchen has of a line reads whole beside the line's buttons, on the line with options too
// (it has the most buttons, so the least room): a status with no room beside the total stands on its
// own line under it rather than lose its end. So for each word of a sent part: printed, waiting for
// the kitchen printer, printed in part.
TEST_F(RestaurantPosPageUi, ALinesKitchenStatusReadsWhole) {
    const ScopedAppTheme theme;
    QSet<QString> added;
    for (const PosProduct& product : context->products)
        if (QStringList{"36", "32"}.contains(product.id()) && !added.contains(product.id())) {
            added.insert(product.id());
            cart->addProduct(product, {});
        }
    ASSERT_EQ(cart->state().items.size(), 2u);
    cart->markKitchenDispatched(false);
    Json sent = Json::array();
    for (const CartItem& item : std::vector<CartItem>(cart->state().items)) {
        sent.push_back(item.toJson());
        cart->updateQuantity(item.lineKey(), item.quantity + 1);
    }
    printRun = std::make_shared<PrintRun>(store, std::make_shared<UnavailableRawPrinterChannel>());
    const struct {
        const char* sentStatus;
        std::optional<bool> ticketInDoubt; // none: the ticket printed
    } tickets[] = {
        {"LinePrinted", std::nullopt}, {"LineAwaitingKitchen", false}, {"LineKitchenInDoubt", true}};
    for (const auto& ticket : tickets) {
        if (ticket.ticketInDoubt) putFailedKitchenTicket(sent, *ticket.ticketInDoubt);
        for (const CartLayout& c : cartLayouts) {
            SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.size.width()) + " " +
                         ticket.sentStatus);
            openRestaurant(c.language, c.size);
            ASSERT_TRUE(waitUntil([&] {
                return panel()->lineCards().size() == 4 && panel()->lineCards()[0]->findChild<ElidedLabel*>(
                                                               QString::fromLatin1(ticket.sentStatus));
            }));
            settleUi();
            int statuses = 0;
            for (QFrame* card : panel()->lineCards()) {
                for (const char* kind : {ticket.sentStatus, "LineChange"}) {
                    auto* status = card->findChild<ElidedLabel*>(QString::fromLatin1(kind));
                    if (!status) continue;
                    ++statuses;
                    SCOPED_TRACE(status->text().toStdString());
                    const QStringList shown = status->shownLines();
                    EXPECT_EQ(shown.join(QLatin1Char(' ')), status->text()) << "the whole status, not cut";
                    for (const QString& line : shown)
                        EXPECT_LE(status->fontMetrics().horizontalAdvance(line),
                                  status->contentsRect().width());
                    EXPECT_GE(status->height(), status->heightForWidth(status->width()))
                        << "every line shown is in sight";
                }
            }
            EXPECT_EQ(statuses, 4) << "two parts sent, two new";
            delete window;
            window = nullptr;
            settleUi();
        }
    }
}

// A window showing the restaurant screen with a manager's full header, asked at once for a smaller
// size, takes it: the wide header's icons do not hold it until the header has gone compact.
TEST_F(RestaurantPosPageUi, TheWindowTakesASmallerSizeAtOnce) {
    for (EmployeeFlag flag :
         {EmployeeFlag::accessSettings, EmployeeFlag::voidOrders, EmployeeFlag::closeShift})
        grant(flag);
    const QSize sizes[] = {{1024, 600}, {1000, 720}, {800, 600}};
    for (const char* language : {"en", "ar"}) {
        for (const QSize size : sizes) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            openRestaurant(language);
            PosHeader* header = restaurantPage->header();
            ASSERT_FALSE(header->isCompact()) << "the wide header, with all its icons";
            window->resize(size);
            settleUi();
            EXPECT_EQ(window->size(), size);
            EXPECT_TRUE(header->isCompact());
            EXPECT_EQ(header->width(), restaurantPage->width()) << "the header spans the screen";
            delete window;
            window = nullptr;
            settleUi();
        }
    }
}

// The products are in sight on the restaurant tablets too: at 1024 x 600 the grid shows at least two
// whole rows of tiles (it takes narrower columns when 150 px columns would leave a row and
// a half), and at 1280 x 720 it keeps the columns the width gives, in either language.
TEST_F(RestaurantPosPageUi, TheGridShowsTwoWholeRowsAt1024x600) {
    const ScopedAppTheme theme;
    struct Case {
        QSize size;
        const char* language;
    };
    const Case cases[] = {{{1024, 600}, "en"}, {{1024, 600}, "ar"}, {{1280, 720}, "en"}, {{1280, 720}, "ar"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.size.width()));
        openRestaurant(c.language, c.size);
        ProductGridView* grid = restaurantPage->grid();
        ASSERT_GE(grid->model()->rowCount(), 2) << "the demo catalogue fills two rows";
        const QRect shown = grid->viewport()->rect();
        int wholeRows = 0;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (shown.contains(grid->visualRect(grid->model()->index(row, 0)))) ++wholeRows;
        EXPECT_GE(wholeRows, 2);
        if (c.size.width() == 1280)
            EXPECT_EQ(grid->columns(), 5) << "room for two rows: the width's 150 px columns";
        const QRect tile = grid->tileRect(0);
        EXPECT_NEAR(double(tile.width() - 8) / (tile.height() - 8), 0.86, 0.02)
            << "the tiles keep their shape";
        delete window;
        window = nullptr;
        settleUi();
    }
}

// Tile -> modifiers -> print and hold -> resume -> one more line -> print and hold -> resume ->
// pay: the kitchen gets the first order once and then only the addition, the order keeps its
// first queue number, and the paid sale sends the kitchen nothing again.
TEST_F(RestaurantPosPageUi, AnOrderGoesToTheKitchenInPartsAndIsPaidLater) {
    openRestaurant();
    tap("36");
    ModifierSelectionDialog* modifiers = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (modifiers = overlay<ModifierSelectionDialog>()) != nullptr; }));
    EXPECT_EQ(restaurantPage->loadingProduct(), std::optional<QString>("36"));
    tap("32");
    settleUi();
    EXPECT_TRUE(cart->state().items.empty()) << "no second product while the first one's options are open";
    modifiers->toggle(QStringLiteral("modifier:71"), QStringLiteral("711"));
    modifiers->toggle(QStringLiteral("modifier:72"), QStringLiteral("721"));
    modifiers->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
    EXPECT_FALSE(restaurantPage->loadingProduct().has_value());
    EXPECT_EQ(cart->state().items[0].modifiers.size(), 2u);
    EXPECT_EQ(cart->state().items[0].effectiveUnitPriceFils(), 1350);
    tap("32");
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 2; }));
    restaurant->updateTableNumber(QStringLiteral("4"));

    panel()->printAndHoldButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.empty() && !restaurantPage->isHolding(); }));
    std::vector<LocalPrintJob> tickets = jobsOf("kitchen_ticket");
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(ticketLines(tickets[0]).size(), 2);
    EXPECT_EQ(restaurant->state().tableNumber, "") << "ready for the next order";
    std::vector<HeldCart> held = await(cart->heldCarts());
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].label, "Dine in - Table 4");
    const QString queueNumber = held[0].cart.queueNumber.value_or(QString());
    EXPECT_FALSE(queueNumber.isEmpty());

    await(restaurantPage->switchToHeldOrder(held[0].id));
    EXPECT_EQ(cart->state().items.size(), 2u);
    EXPECT_EQ(restaurant->state().tableNumber, "4") << "the table comes back with the order";
    ASSERT_TRUE(waitUntil([&] { return panel() && panel()->lineCards().size() == 2; }));
    EXPECT_EQ(labelOf(panel()->lineCards()[0], "LinePrinted"), "Already printed");
    tap("32");
    ASSERT_TRUE(waitUntil([&] { return panel()->newItemsDivider() != nullptr; }));
    const QList<QFrame*> cards = panel()->lineCards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(labelOf(cards[2], "LineChange"), "New addition: " + leftToRightIsland(QStringLiteral("+1")));
    EXPECT_EQ(labelOf(cards[2], "LineQuantity"), "1");

    clock->advanceMillis(1); // each dispatch is named by its time
    panel()->printAndHoldButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.empty() && !restaurantPage->isHolding(); }));
    tickets = jobsOf("kitchen_ticket");
    ASSERT_EQ(tickets.size(), 2u);
    const LocalPrintJob& second = tickets[0].createdAt > tickets[1].createdAt ? tickets[0] : tickets[1];
    EXPECT_EQ(ticketLines(second), QStringList{"32x1"});
    held = await(cart->heldCarts());
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].cart.queueNumber, queueNumber) << "no new queue number";

    await(restaurantPage->switchToHeldOrder(held[0].id));
    QTest::keyClick(restaurantPage, Qt::Key_F4);
    PaymentDialog* dialog = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (dialog = overlay<PaymentDialog>()) != nullptr && dialog->isVisible(); }));
    dialog->cashField()->setFocus();
    QTest::keyClicks(dialog->cashField(), QStringLiteral("5.000"));
    dialog->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return await(records->all()).size() == 1; }));
    const PosInvoice invoice = await(records->all())[0];
    EXPECT_EQ(invoice.queueNumber, queueNumber) << "the sale keeps the first queue number";
    EXPECT_EQ(invoice.totalFils, 1350 + 250 + 250);
    EXPECT_EQ(jobsOf("kitchen_ticket").size(), 2u) << "paying sends the kitchen nothing it already has";
}

// A kitchen ticket that has not printed (its printer cannot be reached) leaves its lines saying they
// wait for the kitchen printer, not that the kitchen has them; once the printer is back and the
// ticket prints, they say it printed.
TEST_F(RestaurantPosPageUi, LinesWhoseTicketHasNotPrintedWaitForTheKitchenPrinter) {
    FakeThermalPrinter grill;
    grill.refuse();
    Json registerContext = restaurantRegisterContext();
    const QByteArray address = QStringLiteral("tcp://127.0.0.1:%1").arg(grill.port()).toUtf8();
    registerContext["printers"][1] =
        printfx::printer("grill", "Grill", Json::parse(R"({"usage":"kitchen"})"), address.constData());
    useContext(registerContext);
    printRun = std::make_shared<PrintRun>(store, std::make_shared<UnavailableRawPrinterChannel>());
    openRestaurant();
    tap("32");
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
    panel()->printAndHoldButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.empty() && !restaurantPage->isHolding(); }));
    ASSERT_EQ(jobsOf("kitchen_ticket").size(), 1u);
    EXPECT_EQ(await(printRun->printPendingJobs()), 0);
    ASSERT_EQ(jobsOf("kitchen_ticket")[0].status, LocalPrintJobStatus::failed) << "the grill is off";

    const std::vector<HeldCart> held = await(cart->heldCarts());
    ASSERT_EQ(held.size(), 1u);
    await(restaurantPage->switchToHeldOrder(held[0].id));
    ASSERT_TRUE(waitUntil([&] {
        return panel() && panel()->lineCards().size() == 1 &&
               labelOf(panel()->lineCards()[0], "LineAwaitingKitchen") == "Waiting for the kitchen printer";
    })) << labelOf(panel()->lineCards()[0], "LinePrinted").toStdString();
    EXPECT_TRUE(panel()->lineCards()[0]->property("sent").toBool()) << "sent, so no new part and no divider";
    EXPECT_EQ(panel()->newItemsDivider(), nullptr);

    ASSERT_TRUE(grill.reopen());
    await(printRun->retryFailedJobs(false));
    EXPECT_EQ(await(printRun->printPendingJobs()), 1);
    ASSERT_TRUE(grill.waitForJobs(1));
    ASSERT_TRUE(
        waitUntil([&] { return labelOf(panel()->lineCards()[0], "LinePrinted") == "Already printed"; }));
    EXPECT_TRUE(panel()->linesAwaitingKitchen().isEmpty());
}

// A kitchen printer that takes the connection and stops reading after 2 KB holds the start of the
// ticket: its lines say it may have printed only in part, never that it waits (nothing prints it by
// itself). Print & hold then asks before it sends the ticket again; held without it, nothing is sent;
// confirmed after the check, the same ticket prints once, whole, and is never offered again.
TEST_F(RestaurantPosPageUi, ATicketCutOffPartWayIsToldAndSentAgainOnceTheKitchenIsAsked) {
    FakeThermalPrinter grill(QHostAddress(QHostAddress::LocalHost), 2048);
    useGrillThatStopsReading(grill);
    openRestaurant();
    tap("32");
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
    panel()->printAndHoldButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.empty() && !restaurantPage->isHolding(); }));
    EXPECT_EQ(await(printRun->printPendingJobs()), 0);
    const LocalPrintJob ticket = jobsOf("kitchen_ticket").at(0);
    ASSERT_EQ(ticket.status, LocalPrintJobStatus::failed);
    ASSERT_TRUE(ticket.uncertainResult) << "the grill holds the start of it";

    const auto reopen = [&] {
        const std::vector<HeldCart> held = await(cart->heldCarts());
        ASSERT_EQ(held.size(), 1u);
        await(restaurantPage->switchToHeldOrder(held[0].id));
        ASSERT_TRUE(waitUntil([&] { return panel() && panel()->lineCards().size() == 1; }));
    };
    const auto holdAndAnswer = [&](const char* button) {
        panel()->printAndHoldButton()->click();
        AppDialog* question = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (question = window->findChild<AppDialog*>(QStringLiteral("AppConfirmDialog"))) != nullptr;
        })) << "the cashier is asked before the ticket goes again";
        QStringList words;
        for (const QLabel* label : question->findChildren<QLabel*>())
            words << label->text();
        EXPECT_TRUE(words.join(QLatin1Char(' ')).contains(QStringLiteral("\u2068Grill\u2069")))
            << words.join(QLatin1Char(' ')).toStdString();
        question->findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
        ASSERT_TRUE(waitUntil([&] { return cart->state().items.empty() && !restaurantPage->isHolding(); }));
    };

    reopen();
    ASSERT_TRUE(waitUntil([&] {
        return labelOf(panel()->lineCards()[0], "LineKitchenInDoubt") == "Printed in part? Ask the kitchen";
    })) << labelOf(panel()->lineCards()[0], "LineAwaitingKitchen").toStdString();
    EXPECT_EQ(labelOf(panel()->lineCards()[0], "LineAwaitingKitchen"), "");
    EXPECT_EQ(panel()
                  ->lineCards()[0]
                  ->findChild<QLabel*>(QStringLiteral("LineKitchenInDoubt"))
                  ->property("tone")
                  .toString(),
              "warning");

    // The printer reads again: nothing prints by itself, and holding without the ticket sends nothing.
    grill.resume();
    ASSERT_TRUE(grill.waitForJobs(1, 30000));
    EXPECT_FALSE(DecodedEscPos::decode(grill.jobs()[0]).ok) << "only its start reached the grill";
    holdAndAnswer("ConfirmDialogCancel");
    EXPECT_EQ(await(printRun->printPendingJobs()), 0);
    EXPECT_EQ(await(printRun->job(ticket.id))->status, LocalPrintJobStatus::failed);
    EXPECT_EQ(grill.connectionCount(), 1);

    // Checked with the kitchen: the same ticket, once, whole.
    reopen();
    holdAndAnswer("ConfirmDialogConfirm");
    EXPECT_EQ(await(printRun->printPendingJobs()), 1);
    ASSERT_TRUE(grill.waitForJobs(2, 30000));
    EXPECT_TRUE(DecodedEscPos::decode(grill.jobs()[1]).ok);
    EXPECT_EQ(jobsOf("kitchen_ticket").size(), 1u) << "sent again, not a second ticket";
    EXPECT_EQ(await(printRun->job(ticket.id))->status, LocalPrintJobStatus::completed);

    reopen();
    ASSERT_TRUE(
        waitUntil([&] { return labelOf(panel()->lineCards()[0], "LinePrinted") == "Already printed"; }));
    panel()->printAndHoldButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.empty() && !restaurantPage->isHolding(); }));
    EXPECT_EQ(window->findChild<AppDialog*>(QStringLiteral("AppConfirmDialog")), nullptr)
        << "nothing in doubt";
    EXPECT_EQ(await(printRun->printPendingJobs()), 0);
    EXPECT_EQ(grill.connectionCount(), 2) << "once";
}

// The warning of a kitchen ticket its printer stopped taking part-way names the order's own way to
// send it again, in either language: ask the kitchen, then the order's Print & hold and "Checked,
// send again", the button that question has; a cashier is not sent to a manager.
TEST_F(RestaurantPosPageUi, AKitchenTicketInDoubtIsToldWithTheOrdersWayToSendItAgain) {
    FakeThermalPrinter grill(QHostAddress(QHostAddress::LocalHost), 2048);
    useGrillThatStopsReading(grill);
    const struct {
        const char* language;
        const char* ticket;    // how the warning begins
        const char* sendAgain; // the question's button, quoted
        const char* hold;      // the order's button, quoted
        const char* manager;
    } cases[] = {
        {"en", "The kitchen ticket of order ", "“Checked, send again”", "“Print & hold”", "manager"},
        {"ar", "طلب المطبخ للطلب ", "«تحققت، أعد الإرسال»", "«طباعة وتعليق»", "المدير"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        delete window;
        AppToast::dismissCurrent();
        openRestaurant(c.language);
        new PrintProblemAnnouncer(printRun->events(), window, [] { return true; });
        tap("32");
        ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
        panel()->printAndHoldButton()->click();
        ASSERT_TRUE(waitUntil([&] { return cart->state().items.empty() && !restaurantPage->isHolding(); }));
        EXPECT_EQ(await(printRun->printPendingJobs()), 0);
        ASSERT_TRUE(waitUntil(
            [&] { return AppToast::current() && AppToast::current()->kind() == ToastKind::warning; }));
        const QString said = toast();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.ticket))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("\u2068Grill\u2069"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.sendAgain))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.hold))) << said.toStdString();
        EXPECT_FALSE(said.contains(QString::fromUtf8(c.manager))) << said.toStdString();
    }

    // The way it names is there: the order, opened again, asks with that button before its Print &
    // hold sends the ticket.
    AppToast::dismissCurrent();
    const std::vector<HeldCart> held = await(cart->heldCarts());
    ASSERT_EQ(held.size(), 2u);
    await(restaurantPage->switchToHeldOrder(held[0].id));
    ASSERT_TRUE(waitUntil([&] { return panel() && panel()->lineCards().size() == 1; }));
    panel()->printAndHoldButton()->click();
    AppDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (question = window->findChild<AppDialog*>(QStringLiteral("AppConfirmDialog"))) != nullptr;
    }));
    EXPECT_EQ(question->findChild<QAbstractButton*>(QStringLiteral("ConfirmDialogConfirm"))->text(),
              QStringLiteral("تحققت، أعد الإرسال"));
    question->findChild<QAbstractButton*>(QStringLiteral("ConfirmDialogCancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.empty() && !restaurantPage->isHolding(); }));
    grill.resume();
}

// Mixed scripts in order: an Arabic modifier chip with a price reads "بطاطا" then "+0.250 د.ك", the
// sign drawn against its amount (it was drawn after the currency).
TEST_F(RestaurantPosPageUi, AModifiersPriceKeepsItsSignInArabic) {
    openRestaurant("ar");
    tap("36");
    ModifierSelectionDialog* modifiers = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (modifiers = overlay<ModifierSelectionDialog>()) != nullptr; }));
    modifiers->toggle(QStringLiteral("modifier:71"), QStringLiteral("711"));
    modifiers->toggle(QStringLiteral("modifier:72"), QStringLiteral("722"));
    modifiers->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return panel() && panel()->lineCards().size() == 1; }));
    QLabel* fries = nullptr;
    for (QLabel* chip : panel()->lineCards()[0]->findChildren<QLabel*>(QStringLiteral("ModifierChip")))
        if (chip->text().contains(QStringLiteral("بطاطا"))) fries = chip;
    ASSERT_NE(fries, nullptr);
    const QString text = fries->text();
    const qsizetype plus = text.indexOf(u'+');
    const qsizetype digit = text.indexOf(QStringLiteral("0.250"));
    const qsizetype currency = text.indexOf(QStringLiteral("د.ك"));
    ASSERT_TRUE(plus >= 0 && digit >= 0 && currency >= 0) << text.toStdString();
    tpos::testing::LaidOutLine laid(text, Qt::RightToLeft, fries->font());
    EXPECT_TRUE(laid.leftOf(plus, digit)) << "the sign stands before its amount";
    EXPECT_TRUE(laid.leftOf(digit, currency)) << "the amount reads left to right";
    EXPECT_TRUE(laid.leftOf(currency, text.indexOf(QStringLiteral("بطاطا")))) << "the price follows the name";
}

// A note in the other script keeps the start edge of the screen's reading: an Arabic note sat on the
// right of an English order, an English one on the left of an Arabic order.
TEST_F(RestaurantPosPageUi, ANoteInTheOtherScriptKeepsTheStartEdge) {
    const struct {
        const char* language;
        QString note;
        bool onTheRight;
    } cases[] = {
        {"en", QStringLiteral("بدون بصل"), false},
        {"ar", QStringLiteral("No onions"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        await(cart->clear());
        cart->addProduct(context->products.front(), {});
        cart->addNote(cart->state().items[0].lineKey(), c.note);
        openRestaurant(c.language);
        QLabel* note = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return !panel()->lineCards().isEmpty() &&
                   (note = panel()->lineCards()[0]->findChild<QLabel*>(QStringLiteral("LineNote"))) !=
                       nullptr &&
                   note->isVisible();
        }));
        settleUi();
        const auto ink = tpos::testing::inkColumns(note);
        ASSERT_TRUE(ink.has_value());
        if (c.onTheRight)
            EXPECT_GT(ink->first, note->width() / 2) << "the note hugs the right edge";
        else
            EXPECT_LT(ink->second, note->width() / 2) << "the note hugs the left edge";
        delete window;
        window = nullptr;
        settleUi();
    }
}

TEST_F(RestaurantPosPageUi, APrintAndHoldThatFailsSaysWhyAndKeepsTheOrder) {
    Json json = restaurantRegisterContext();
    json["device"]["id"] = "tablet-a";
    useContext(json);
    openRestaurant();
    tap("32");
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
    panel()->printAndHoldButton()->click();
    ASSERT_TRUE(waitUntil([&] { return toast().startsWith("Could not print and hold the order: "); }))
        << toast().toStdString();
    EXPECT_EQ(cart->state().items.size(), 1u) << "the order stays the current one";
    EXPECT_TRUE(await(cart->heldCarts()).empty());
    EXPECT_TRUE(jobsOf("kitchen_ticket").empty());
}

// Print and hold parks the order whatever printers there are, and says so when part of it reached no
// printer: the kitchen's changes without a kitchen printer, a delivery's copy without a receipt
// printer (a lone kitchen printer takes the receipts too). With every part printed it says nothing.
TEST_F(RestaurantPosPageUi, PrintAndHoldSaysWhatNoPrinterTook) {
    const Json front = printfx::printer("front", "Front", Json::parse(R"({"usage":"customer"})"));
    const Json grill = printfx::printer("grill", "Grill", Json::parse(R"({"usage":"kitchen"})"));
    const struct {
        const char* name;
        Json printers;
        ServiceType service;
        const char* language;
        const char* message; // none: no toast
    } cases[] = {
        {"no printer, dine in", Json::array(), ServiceType::dineIn, "en",
         "Order held. No kitchen printer is set up, so nothing was sent to the kitchen."},
        {"no printer, dine in, Arabic", Json::array(), ServiceType::dineIn, "ar",
         "تم تعليق الطلب. لا توجد طابعة مطبخ معدّة، لذلك لم يُرسل شيء إلى المطبخ."},
        {"no printer, delivery", Json::array(), ServiceType::delivery, "en",
         "Order held. No printer is set up: nothing was sent to the kitchen and the customer's copy was not "
         "printed."},
        {"receipt printer only", Json::array({front}), ServiceType::delivery, "en",
         "Order held. No kitchen printer is set up, so nothing was sent to the kitchen."},
        {"both printers", Json::array({front, grill}), ServiceType::delivery, "en", nullptr},
        {"kitchen printer only", Json::array({grill}), ServiceType::delivery, "en", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = restaurantRegisterContext();
        json["printers"] = c.printers;
        useContext(json);
        openRestaurant(c.language);
        AppToast::dismissCurrent();
        restaurant->selectServiceType(c.service);
        cart->addProduct(context->products.front(), {});
        const std::size_t heldBefore = await(cart->heldCarts()).size();
        panel()->printAndHoldButton()->click();
        ASSERT_TRUE(waitUntil([&] { return cart->state().items.empty() && !restaurantPage->isHolding(); }));
        settleUi();
        EXPECT_EQ(await(cart->heldCarts()).size(), heldBefore + 1) << "the order is parked either way";
        if (c.message) {
            ASSERT_NE(AppToast::current(), nullptr);
            EXPECT_EQ(toast(), QString::fromUtf8(c.message));
            EXPECT_EQ(AppToast::current()->kind(), ToastKind::warning) << "held, but something needs a look";
        } else {
            EXPECT_EQ(AppToast::current(), nullptr) << toast().toStdString();
        }
        delete window;
        window = nullptr;
        settleUi();
    }
}

// Delivery and then takeaway: the customer's fee reaches the cart and leaves it again; name and
// phone stay.
TEST_F(RestaurantPosPageUi, TheDeliveryFeeFollowsTheWayTheOrderIsServed) {
    openRestaurant();
    tap("32");
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
    restaurantPage->orderType()->chip(ServiceType::delivery)->click();
    CustomerInfoDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = overlay<CustomerInfoDialog>()) != nullptr; }));
    dialog->nameField()->setText(QStringLiteral("Salem"));
    dialog->phoneField()->setText(QStringLiteral("50001234"));
    dialog->addressField()->setText(QStringLiteral("Salmiya"));
    dialog->deliveryFeeField()->setText(QStringLiteral("0,5"));
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cart->state().deliveryFeeFils == 500; }));
    EXPECT_EQ(restaurant->state().customerAddress, "Salmiya");
    EXPECT_EQ(cart->state().totalFils(), 750);
    ASSERT_TRUE(waitUntil([&] { return panel()->totalRows().size() == 4; }));
    EXPECT_EQ(panel()->totalRows()[2].first, "Delivery fee");
    EXPECT_EQ(restaurantPage->orderType()->pills().size(), 2);

    restaurantPage->orderType()->chip(ServiceType::takeaway)->click();
    settleUi();
    EXPECT_EQ(cart->state().deliveryFeeFils, 0);
    EXPECT_EQ(cart->state().totalFils(), 250);
    EXPECT_EQ(restaurant->state().customerAddress, "");
    EXPECT_EQ(restaurant->state().customerName, "Salem");
    EXPECT_EQ(restaurant->state().customerPhone, "50001234");
}

// The line note is a field of two to four lines, focused as the dialog opens, where Enter starts a new
// line; Save hands back the trimmed text.
TEST_F(RestaurantPosPageUi, TheNoteFieldIsFocusedAndTakesSeveralLines) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        openRestaurant(language);
        cart->clear();
        tap("32");
        ASSERT_TRUE(waitUntil([&] { return panel()->lineCards().size() == 1; }));
        panel()->editNote(cart->state().items[0]);
        AppDialog* note = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (note = overlay<AppDialog>("EditNoteDialog")) != nullptr; }));
        auto* field = note->findChild<QPlainTextEdit*>(QStringLiteral("NoteField"));
        ASSERT_NE(field, nullptr) << "a field of several lines";
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; })) << "focused at once";
        const int line = field->fontMetrics().lineSpacing();
        EXPECT_GE(field->viewport()->height(), 2 * line) << "two lines at least";
        EXPECT_LT(field->viewport()->height(), 5 * line) << "four at most";
        QTest::keyClicks(field, QStringLiteral("No onions"));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, QStringLiteral("extra sauce  "));
        settleUi();
        ASSERT_NE(overlay<AppDialog>("EditNoteDialog"), nullptr)
            << "Enter starts a new line, it does not save";
        note->findChild<QPushButton*>(QStringLiteral("NoteSave"))->click();
        ASSERT_TRUE(waitUntil(
            [&] { return cart->state().items[0].note == std::optional<QString>("No onions\nextra sauce"); }));
        delete window;
        window = nullptr;
        settleUi();
    }
}

// A note starts at the start edge of the screen's language, as it does on the order's line: an Arabic
// note on the right of its field, also one typed in Latin letters, and an English note on the left.
TEST_F(RestaurantPosPageUi, TheNoteFieldStartsAtTheScreensStartEdge) {
    const struct {
        const char* language;
        const char* note;
        bool right;
    } cases[] = {
        {"ar", "بدون بصل", true},   {"ar", "", true},          {"ar", "No onions", true},
        {"en", "No onions", false}, {"en", "بدون بصل", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + ": " + c.note);
        openRestaurant(c.language);
        cart->clear();
        tap("32");
        ASSERT_TRUE(waitUntil([&] { return panel()->lineCards().size() == 1; }));
        panel()->editNote(cart->state().items[0]);
        AppDialog* note = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (note = overlay<AppDialog>("EditNoteDialog")) != nullptr; }));
        auto* field = note->findChild<QPlainTextEdit*>(QStringLiteral("NoteField"));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
        field->insertPlainText(QString::fromUtf8(c.note)); // as typed
        settleUi();
        QTextCursor start(field->document());
        start.movePosition(QTextCursor::Start);
        const int x = field->cursorRect(start).center().x();
        EXPECT_EQ(x > field->viewport()->width() / 2, c.right) << "the text starts at x " << x;
        note->done(AppDialog::Rejected);
        delete window;
        window = nullptr;
        settleUi();
    }
}

// The order panel: minus on a single unit removes the line; a note of blanks clears the note; a
// sent order whose lines are all removed offers only print and hold.
TEST_F(RestaurantPosPageUi, ThePanelEditsLinesAndOffersTheRemovalsToTheKitchen) {
    openRestaurant();
    tap("32");
    ASSERT_TRUE(waitUntil([&] { return panel()->lineCards().size() == 1; }));
    panel()->editNote(cart->state().items[0]);
    AppDialog* note = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (note = overlay<AppDialog>("EditNoteDialog")) != nullptr; }));
    note->findChild<QPlainTextEdit*>(QStringLiteral("NoteField"))
        ->setPlainText(QStringLiteral("  no sugar "));
    note->done(AppDialog::Accepted);
    ASSERT_TRUE(waitUntil([&] { return cart->state().items[0].note == std::optional<QString>("no sugar"); }));
    ASSERT_TRUE(waitUntil([&] { return labelOf(panel()->lineCards()[0], "LineNote") == "no sugar"; }));
    panel()->editNote(cart->state().items[0]);
    ASSERT_TRUE(waitUntil([&] { return (note = overlay<AppDialog>("EditNoteDialog")) != nullptr; }));
    note->findChild<QPlainTextEdit*>(QStringLiteral("NoteField"))->setPlainText(QStringLiteral("   "));
    note->done(AppDialog::Accepted);
    ASSERT_TRUE(waitUntil(
        [&] { return !cart->state().items[0].note.has_value() || cart->state().items[0].note->isEmpty(); }));

    cart->markKitchenDispatched(false);
    ASSERT_TRUE(
        waitUntil([&] { return labelOf(panel()->lineCards()[0], "LinePrinted") == "Already printed"; }));
    panel()->lineCards()[0]->findChild<QAbstractButton*>(QStringLiteral("LineDecrease"))->click();
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.empty(); }));
    EXPECT_EQ(panel()->emptyText(),
              (QStringList{"Items removed", "Print & hold to send removals to the kitchen"}));
    ASSERT_EQ(panel()->totalRows().size(), 1);
    EXPECT_EQ(panel()->totalRows()[0].first, "Total");
    EXPECT_FALSE(panel()->checkoutButton()->isEnabled());
    EXPECT_FALSE(static_cast<AppButton*>(panel()->discountButton())->hasAction());
    EXPECT_TRUE(panel()->printAndHoldButton()->isEnabled());
    EXPECT_TRUE(panel()->clearButton()->isEnabled());

    panel()->printAndHoldButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return jobsOf("kitchen_ticket").size() == 1 && !restaurantPage->isHolding(); }));
    EXPECT_EQ(ticketLines(jobsOf("kitchen_ticket")[0]), QStringList{"32x-1"});
    EXPECT_TRUE(await(cart->heldCarts()).empty()) << "nothing left to park";
    EXPECT_EQ(panel()->emptyText(), (QStringList{"Start an order", "Select an item to add it to the order"}));
    EXPECT_FALSE(panel()->clearButton()->isEnabled());
}

TEST_F(RestaurantPosPageUi, KeysAndTheClearConfirmation) {
    shift.closedAt = kNow;
    shiftState->setState(shift);
    openRestaurant();
    tap("32");
    settleUi();
    EXPECT_TRUE(cart->state().items.empty()) << "no selling without an open shift";
    shift.closedAt.reset();
    shiftState->setState(shift);
    settleUi();
    QTest::keyClick(restaurantPage, Qt::Key_F4);
    settleUi();
    EXPECT_EQ(overlay<PaymentDialog>(), nullptr) << "F4 with an empty order does nothing";
    tap("32");
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));

    panel()->clearButton()->click();
    AppDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = overlay<AppDialog>()) != nullptr; }));
    confirm->done(AppDialog::Rejected);
    settleUi();
    EXPECT_EQ(cart->state().items.size(), 1u) << "only a yes clears";

    QTest::keyClick(restaurantPage, Qt::Key_F6);
    ASSERT_TRUE(waitUntil([&] { return overlay<QWidget>("HeldInvoicesSheet") != nullptr; }));
    EXPECT_NE(overlay<QLabel>("SheetEmpty"), nullptr);
}

// An order parked by switching to another before it went to the kitchen has no number yet: the held
// orders sheet (F6) still names it by the table and customer the cashier gave, in the screen's
// language, as the header's list of held orders does.
TEST_F(RestaurantPosPageUi, TheHeldOrdersSheetKeepsTheTableAndCustomerOfAnOrder) {
    cart->addProduct(product("33", 250));
    RestaurantPosState takeaway;
    takeaway.serviceType = ServiceType::takeaway;
    const HeldCart other = *await(cart->holdCurrent(
        {.label = QStringLiteral("Takeaway"), .restaurantContext = takeaway.toHeldContext()}));
    openRestaurant();
    restaurant->selectServiceType(ServiceType::dineIn);
    restaurant->updateTableNumber(QStringLiteral("5"));
    restaurant->updateCustomerName(QStringLiteral("Ali"));
    tap("32");
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
    await(restaurantPage->switchToHeldOrder(other.id));
    std::vector<HeldCart> held = await(cart->heldCarts());
    ASSERT_EQ(held.size(), 1u);
    ASSERT_FALSE(held[0].cart.queueNumber) << "parked before it had a number";
    EXPECT_EQ(held[0].label, QStringLiteral("Dine in - Table 5 - Ali"));

    for (const auto& [language, title] :
         {std::pair{"en", "Ali (Table 5)"}, std::pair{"ar", "Ali (طاولة 5)"}}) {
        SCOPED_TRACE(language);
        delete window;
        window = nullptr;
        settleUi();
        openRestaurant(language);
        QTest::keyClick(restaurantPage, Qt::Key_F6);
        QWidget* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = overlay<QWidget>("HeldInvoicesSheet")) != nullptr; }));
        QPushButton* row = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (row = sheet->findChild<QPushButton*>(QStringLiteral("SheetRow"))) != nullptr; }));
        EXPECT_EQ(row->property("rowTitle").toString(), QString::fromUtf8(title));
        const auto* shown = row->findChild<QLabel*>(QStringLiteral("SheetRowTitle"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text().front(), QChar(0x2068)) << "the title takes its own direction";
    }
}

// While print and hold runs, the order takes no input: a tap, a scan, F4 and the held orders are
// refused (the grid is veiled, the held orders say why), so nothing lands on no ticket or in
// another order. Afterwards the order parked is exactly the one sent.
TEST_F(RestaurantPosPageUi, WhilePrintAndHoldRunsTheOrderTakesNoInput) {
    cart->addProduct(product("33", 250));
    const HeldCart other = *await(cart->holdCurrent({.label = QStringLiteral("Other")}));
    openRestaurant();
    tap("32");
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));

    failing->holdNextWrite();
    panel()->printAndHoldButton()->click();
    ASSERT_TRUE(waitUntil([&] { return failing->holdsAWrite() && restaurantPage->isHolding(); }));
    tap("33");
    QTest::keyClicks(restaurantPage, QStringLiteral("6281000000027"));
    QTest::keyClick(restaurantPage, Qt::Key_Return);
    QTest::keyClick(restaurantPage, Qt::Key_F4);
    settleUi();
    EXPECT_EQ(overlay<PaymentDialog>(), nullptr) << "F4 waits for the run";
    EXPECT_EQ(cart->state().items.size(), 1u) << "no tap or scan lands during the run";
    QTest::keyClick(restaurantPage, Qt::Key_F6);
    ASSERT_TRUE(waitUntil([&] {
        return toast() == "The order is being sent to the kitchen. Wait a moment.";
    })) << toast().toStdString();
    EXPECT_EQ(overlay<QWidget>("HeldInvoicesSheet"), nullptr);
    await(restaurantPage->switchToHeldOrder(other.id));
    EXPECT_EQ(cart->state().items.size(), 1u) << "no switch during the run";

    failing->releaseHeldWrite();
    ASSERT_TRUE(waitUntil([&] { return !restaurantPage->isHolding() && cart->state().items.empty(); }));
    const std::vector<LocalPrintJob> tickets = jobsOf("kitchen_ticket");
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(ticketLines(tickets[0]), QStringList{"32x1"});
    std::vector<HeldCart> held = await(cart->heldCarts());
    ASSERT_EQ(held.size(), 2u);
    if (held[0].id == other.id) std::swap(held[0], held[1]);
    EXPECT_EQ(held[1].id, other.id);
    EXPECT_EQ(held[1].cart.items.size(), 1u) << "the other order is untouched";
    EXPECT_FALSE(held[1].cart.hasKitchenDispatch());
    ASSERT_EQ(held[0].cart.items.size(), 1u);
    EXPECT_EQ(held[0].cart.items[0].productId, "32");
    EXPECT_TRUE(held[0].cart.kitchenChanges().empty());

    tap("33");
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; })) << "input is back";
}

// "Clear" empties the order but the strip still shows the delivery and its fee: the next order
// is charged the fee it shows.
TEST_F(RestaurantPosPageUi, AfterClearTheDeliveryFeeShownIsTheFeeCharged) {
    openRestaurant();
    tap("32");
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
    restaurantPage->orderType()->chip(ServiceType::delivery)->click();
    CustomerInfoDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = overlay<CustomerInfoDialog>()) != nullptr; }));
    dialog->nameField()->setText(QStringLiteral("Salem"));
    dialog->phoneField()->setText(QStringLiteral("50001234"));
    dialog->addressField()->setText(QStringLiteral("Salmiya"));
    dialog->deliveryFeeField()->setText(QStringLiteral("0,5"));
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cart->state().deliveryFeeFils == 500; }));

    panel()->clearButton()->click();
    AppDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = overlay<AppDialog>()) != nullptr; }));
    confirm->done(AppDialog::Accepted);
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.empty(); }));
    EXPECT_EQ(restaurant->state().serviceType, ServiceType::delivery);
    EXPECT_EQ(restaurant->state().deliveryFeeFils, 500) << "the strip still shows the fee";

    tap("32");
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
    EXPECT_EQ(cart->state().deliveryFeeFils, 500);
    EXPECT_EQ(cart->state().totalFils(), 750);
}

// Online, an unknown code gets the server's "not found" as the not-found message, and any other
// failure of the lookup its reason.
TEST_F(RestaurantPosPageUi, AnUnknownCodeScannedOnlineIsReported) {
    online = true;
    bool serverDown = false;
    remoteLookup = [&serverDown](QString) -> QCoro::Task<std::optional<ProductLookupResult>> {
        if (serverDown)
            throw AppException(QStringLiteral("Service unavailable"), AppExceptionType::server, 503);
        throw AppException(QStringLiteral("Product not found"), AppExceptionType::validation, 404,
                           QStringLiteral("product_not_found"));
        co_return std::nullopt;
    };
    openRestaurant();
    QTest::keyClicks(restaurantPage, QStringLiteral("999999"));
    QTest::keyClick(restaurantPage, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return toast().startsWith("Product not found: ") && toast().contains("999999");
    })) << toast().toStdString();
    AppToast::dismissCurrent();
    serverDown = true;
    QTest::keyClicks(restaurantPage, QStringLiteral("888888"));
    QTest::keyClick(restaurantPage, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return toast().contains("Service unavailable"); })) << toast().toStdString();
    EXPECT_TRUE(toast().contains("888888"));
    EXPECT_TRUE(cart->state().items.empty());
}

// A sale saved, then the printer set-up cannot be read: F4 still opens the payment for the next
// order (the retail screen has the same check).
TEST_F(RestaurantPosPageUi, ThePayKeyWorksAfterAFailureFollowingASavedSale) {
    openRestaurant();
    tap("32");
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
    failing->beforeCall = [this](const StoreCall& call) {
        if (call.is(StoreCall::Kind::getAllEntries, QStringLiteral("local_printers")) &&
            cart->state().items.empty())
            throw std::runtime_error("printer set-up unreadable");
    };
    QTest::keyClick(restaurantPage, Qt::Key_F4);
    PaymentDialog* dialog = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (dialog = overlay<PaymentDialog>()) != nullptr && dialog->isVisible(); }));
    dialog->confirmButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return cart->state().items.empty() && overlay<PaymentDialog>() == nullptr; }));
    ASSERT_EQ(await(records->all()).size(), 1u);
    settleUi();
    failing->beforeCall = nullptr;

    tap("32");
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
    QTest::keyClick(restaurantPage, Qt::Key_F4);
    EXPECT_TRUE(waitUntil([&] { return overlay<PaymentDialog>() != nullptr; }))
        << "F4 opens the payment again";
}

// The kitchen change under a line reads with its sign before the number in both directions: "+2"
// and "-1", never "2+" at the end of an Arabic line.
TEST(RestaurantLineChange, TheSignStaysBeforeTheNumberInBothLanguages) {
    const struct {
        const char* language;
        Qt::LayoutDirection direction;
        std::int64_t change;
        QChar sign;
    } cases[] = {
        {"ar", Qt::RightToLeft, 2, u'+'},
        {"ar", Qt::RightToLeft, -1, u'-'},
        {"en", Qt::LeftToRight, 2, u'+'},
        {"en", Qt::LeftToRight, -1, u'-'},
    };
    for (const auto& c : cases) {
        const QString text = RestaurantTexts(QString::fromLatin1(c.language)).lineChange(c.change);
        SCOPED_TRACE(text.toStdString());
        const qsizetype sign = text.lastIndexOf(c.sign);
        const qsizetype digit = text.lastIndexOf(QString::number(std::abs(c.change)));
        ASSERT_GE(sign, 0) << "the sign is shown";
        ASSERT_GT(digit, sign);
        tpos::testing::LaidOutLine line(text, c.direction);
        EXPECT_TRUE(line.leftOf(sign, digit)) << c.language << " " << c.change;
    }
}
