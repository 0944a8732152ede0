#pragma once

#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_queue.h"
#include "features/cart/application/cart_controller.h"
#include "features/invoices/application/paid_sale_finisher.h"
#include "features/invoices/application/pos_invoice_controller.h"
#include "features/invoices/application/post_sale_completion_service.h"
#include "features/invoices/application/sale_checkout.h"
#include "features/invoices/data/owed_sale_steps.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/payments/data/terminal_charge_repository.h"
#include "features/pos_restaurant/application/restaurant_pos_controller.h"
#include "features/shift/models/shift_state.h"
#include "shared/services/payments/device_card_charger.h"
#include "shared/services/payments/payment_device_service.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/printers/queued_sale_receipt_printer.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"
#include "support/fake_payment_bridge.h"

#include <gtest/gtest.h>

// A register ready to sell through the checkout: the real sale commit, cart, stock and receipt
// queue over one store, KNET and card linked to the fake payment bridge.
namespace tpos::testing {

using namespace std::chrono_literals;

inline const UtcTime kNow = UtcTime::fromMillis(1'760'000'000'000);

// Receipts are queued for real; nothing is printed in the background.
class QueueOnlyPrinterService : public PrinterService {
public:
    using PrinterService::PrinterService;
    void printPendingJobsInBackground(QStringList) override {}
};

// The register: store 9, device 12, register 3, one shift open; KNET and Visa linked to a
// terminal behind the fake payment bridge.
inline Json registerContext() {
    return Json::parse(R"({
        "store": {"id": 9, "name_ar": "الفرع", "name_en": "Main branch"},
        "merchant": {"id": 1},
        "device": {"id": 12, "serial_number": "DEV-12"},
        "register": {"id": 3, "name": "Front", "code": "R-3"},
        "pos_mode": "retail_scanner",
        "payment_methods": [
            {"code": "cash", "name_ar": "كاش", "name_en": "Cash", "is_cash": true},
            {"code": "knet", "name_ar": "كي نت", "name_en": "KNET"},
            {"code": "visa", "name_ar": "فيزا", "name_en": "Visa"},
            {"code": "mastercard", "name_ar": "ماستركارد", "name_en": "Mastercard"}
        ],
        "offline_settings": {"require_shift": true, "queue_device_id": 12, "queue_ticket_slot": 1,
                             "queue_timezone_offset_minutes": 0}
    })");
}

inline PosProduct product(const char* id, Fils price, std::optional<std::int64_t> stock = std::nullopt) {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = std::string("Item ") + id;
    json["price_fils"] = price;
    json["track_inventory"] = stock.has_value();
    if (stock) json["stock_quantity"] = *stock;
    return PosProduct::fromJson(json);
}

inline TenderEntry entryOf(QStringList selected, QHash<QString, QString> amounts = {}) {
    TenderEntry entry;
    entry.selected = std::move(selected);
    entry.amountTexts = std::move(amounts);
    return entry;
}

inline QString keyOf(const FakePaymentBridge::Request& request) {
    return toQString(Json::parse(request.body.toStdString())["idempotency_key"].get<std::string>());
}

class SaleCheckoutFixture : public ::testing::Test {
public:
    SaleCheckoutFixture() {
        failing = std::make_shared<tpos::testing::FailingOfflineStore>(memory);
        store = failing;
        owed = std::make_shared<OwedSaleSteps>(store, clock);
        auto stock = std::make_shared<LocalStockRepository>(store, clock);
        auto commits = std::make_shared<SaleCommitRepository>(store, clock);
        PosInvoiceController::Services services;
        services.commits = commits;
        services.stock = stock;
        services.completion = std::make_shared<LocalSaleCompletion>(
            store, commits, std::make_shared<PosInvoiceLocalRepository>(store), stock,
            std::make_shared<OfflineQueue>(store, uuidV4, clock), clock);
        services.queueNumbers = std::make_shared<PosQueueNumberService>(store, clock, QTimeZone::utc());
        services.clock = clock;
        services.newId = [this] { return QStringLiteral("inv-%1").arg(++invoiceIds); };
        invoices = std::make_shared<PosInvoiceController>(std::move(services));
        CartController::Context cartContext;
        cartContext.activeEmployee = [this] { return employee; };
        cart = std::make_shared<CartController>(store, stock, cartContext, clock,
                                                [this] { return QStringLiteral("cart-%1").arg(++cartIds); });
        PaymentDeviceService::Timeouts timeouts;
        timeouts.bridge.receive = 1500ms;
        // The terminal was set up by the shop's manager.
        devices = std::make_shared<PaymentDeviceService>(store, timeouts, [] {
            Employee manager;
            manager.id = QStringLiteral("1");
            manager.role = QStringLiteral("manager");
            return std::optional<Employee>(manager);
        });
        charges = std::make_shared<TerminalChargeRepository>(store, clock);
        restaurant = std::make_shared<RestaurantPosController>();

        context = PosBootstrap::fromJson(registerContext());
        await(store->put("bootstrap", "active", registerContext()));
        PaymentDeviceService::DeviceSetup setup;
        setup.name = "Counter terminal";
        setup.host = "127.0.0.1";
        setup.port = bridge.port();
        setup.paymentMethods = {"knet", "card"};
        await(devices->save(setup));
        employee = Employee{};
        employee->id = "5";
        employee->name = "Sara";
        shift.shiftId = "77";
        shift.openedAt = kNow;

        checkout = makeCheckout(std::make_shared<QueueOnlyPrinterService>(store));
    }

    // A checkout over the fixture's parts whose post-sale step prints through `printers`.
    std::shared_ptr<SaleCheckout> makeCheckout(std::shared_ptr<PrinterService> printers) {
        SaleCheckout::Services parts;
        parts.cart = cart;
        parts.invoices = invoices;
        parts.cards = std::make_shared<DeviceCardCharger>(devices);
        parts.charges = charges;
        PaidSaleFinisher::Services after;
        after.owed = owed;
        after.postSale = std::make_shared<PostSaleCompletionService>(
            std::make_shared<QueuedSaleReceiptPrinter>(std::move(printers)), store, clock);
        after.invoices = std::make_shared<PosInvoiceLocalRepository>(store);
        after.commits = std::make_shared<SaleCommitRepository>(store, clock);
        after.printers = [this]() -> QCoro::Task<Json> {
            co_return context ? context->printers : Json::array();
        };
        finisher = std::make_shared<PaidSaleFinisher>(std::move(after));
        parts.finisher = finisher;
        parts.order = restaurant;
        parts.registerContext = [this] { return context; };
        parts.activeEmployee = [this] { return employee; };
        parts.shift = [this] { return shift.forSale(); };
        return std::make_shared<SaleCheckout>(std::move(parts));
    }

    // A 12.500 KWD cart: 10.000 of tracked stock and 2.500 untracked.
    void ringUp() {
        cart->addProduct(product("101", 5000, 10), {}, AddProductOptions{.quantity = 2});
        cart->addProduct(product("102", 2500));
        settleCart();
    }
    // The cart is saved in the background: wait until the store holds what the cart shows.
    void settleCart() {
        const std::size_t lines = cart->state().items.size();
        ASSERT_TRUE(waitUntil([&] {
            const auto stored = await(memory->get("carts", "active"));
            return lines == 0 ? !stored : stored && stored->value("items", Json::array()).size() == lines;
        }));
    }

    SaleCheckoutResult submit(TenderEntry entry, const char* language = "en") {
        return await(checkout->submit(std::move(entry), QString::fromLatin1(language)));
    }
    std::vector<Json> all(const char* collection) { return await(memory->getAll(collection)); }
    std::vector<TerminalCharge> recordedCharges(const QString& session) {
        return await(charges->ofSession(session));
    }

    std::shared_ptr<MemoryOfflineStore> memory = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<tpos::testing::FailingOfflineStore> failing;
    std::shared_ptr<OfflineStore> store;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kNow);
    FakePaymentBridge bridge;
    std::shared_ptr<PosInvoiceController> invoices;
    std::shared_ptr<CartController> cart;
    std::shared_ptr<PaymentDeviceService> devices;
    std::shared_ptr<TerminalChargeRepository> charges;
    std::shared_ptr<OwedSaleSteps> owed;
    std::shared_ptr<PaidSaleFinisher> finisher; // the step after the commit of the last checkout made
    std::shared_ptr<RestaurantPosController> restaurant;
    std::optional<PosBootstrap> context;
    std::optional<Employee> employee;
    ShiftState shift;
    std::shared_ptr<SaleCheckout> checkout;
    int invoiceIds = 0;
    int cartIds = 0;
};

} // namespace tpos::testing
