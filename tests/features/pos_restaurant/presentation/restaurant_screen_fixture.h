#pragma once

#include "features/customers/data/pos_customer_repository.h"
#include "features/invoices/data/pos_queue_number_service.h"
#include "features/pos/presentation/retail_screen_fixture.h"
#include "features/pos_restaurant/presentation/customer_info_dialog.h"
#include "features/pos_restaurant/presentation/pos_order_type_selector.h"
#include "features/pos_restaurant/presentation/restaurant_cart_panel.h"
#include "features/pos_restaurant/presentation/restaurant_pos_page.h"
#include "shared/services/printing/printers/queued_restaurant_order_printer.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "shared/services/printing/runs/print_run.h"
#include "support/print_fixtures.h"

#include <QAbstractButton>

namespace tpos::testing {

// The shawarma's two modifier groups: one sauce (required) and up to two extras.
inline Json shawarmaModifierGroups() {
    return Json::parse(R"([
        {"id": 71, "key": "sauce", "name": "Sauce", "name_ar": "الصوص", "name_en": "Sauce",
         "is_required": true, "min_select": 1, "max_select": 1,
         "modifiers": [{"id": 711, "name": "Garlic", "name_ar": "ثوم", "name_en": "Garlic", "price_fils": 0},
                       {"id": 712, "name": "Spicy", "name_ar": "حار", "name_en": "Spicy", "price_fils": 0}]},
        {"id": 72, "key": "extras", "name": "Extras", "name_ar": "إضافات", "name_en": "Extras",
         "min_select": 0, "max_select": 2,
         "modifiers": [{"id": 721, "name": "Cheese", "name_ar": "جبن", "name_en": "Cheese", "price_fils": 150},
                       {"id": 722, "name": "Fries", "name_ar": "بطاطا", "name_en": "Fries", "price_fils": 250}]}])");
}

// The demo store as a restaurant: kitchen tickets on, a front printer for customers and a grill
// printer for the kitchen, and the shawarma (36) with modifier groups.
inline Json restaurantRegisterContext() {
    Json context = demoRegisterContext();
    context["pos_mode"] = "restaurant_cafe";
    context["store"]["settings_json"] = Json::parse(R"({"receipt": {"print_kitchen_ticket": true}})");
    context["printers"] =
        Json::array({printfx::printer("front", "Front", Json::parse(R"({"usage":"customer"})")),
                     printfx::printer("grill", "Grill", Json::parse(R"({"usage":"kitchen"})"))});
    for (Json& product : context["products"])
        if (product["id"] == 36) product["has_modifiers"] = true;
    return context;
}

// The restaurant selling screen over the retail screen's register, cart, sale commit and print
// queue, with the restaurant order state, the customer book and the queue numbers.
class RestaurantScreenFixture : public RetailScreenFixture {
public:
    void SetUp() override {
        RetailScreenFixture::SetUp();
        useContext(restaurantRegisterContext());
        Json groups = Json::object();
        groups["product_id"] = "36";
        groups["groups"] = shawarmaModifierGroups();
        await(store->put("product_modifiers", "36", groups));
        customers = std::make_shared<PosCustomerRepository>(
            store, std::make_shared<OfflineQueue>(store, uuidV4, clock), uuidV4, clock);
        queueNumbers = std::make_shared<PosQueueNumberService>(store, clock, QTimeZone::utc());
    }
    void TearDown() override {
        delete window;
        window = nullptr;
        settleUi();
        AppToast::dismissCurrent();
    }

    void useContext(Json json) {
        context = PosBootstrap::fromJson(json);
        await(store->put("bootstrap", "active", json));
        registerState->setState(PosBootstrapState::data(*context));
    }

    RestaurantPosPage::Services restaurantServices() {
        RetailPosPage::Services retail = services();
        RestaurantPosPage::Services s;
        s.context = retail.context;
        s.shift = retail.shift;
        s.cart = retail.cart;
        s.restaurant = restaurant;
        s.activeEmployee = retail.activeEmployee;
        s.barcodes = retail.barcodes;
        s.modifiers = retail.modifiers;
        s.customers = customers;
        s.invoices = retail.invoices;
        s.invoiceRecords = retail.invoiceRecords;
        s.receipts = retail.receipts;
        s.orderPrinter = std::make_shared<QueuedRestaurantOrderPrinter>(printers, printRun);
        s.queueNumbers = queueNumbers;
        s.printRun = printRun;
        s.payment = retail.payment;
        s.navigate = retail.navigate;
        s.clock = clock;
        return s;
    }

    void openRestaurant(const char* language = "en", QSize size = QSize(1280, 720)) {
        window = new QWidget;
        WidgetLanguage::apply(window, QString::fromLatin1(language));
        OverlayHost::install(window);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(showRouted(RoutePaths::restaurant, [this](QWidget* parent) {
            restaurantPage = new RestaurantPosPage(restaurantServices(), parent);
            return restaurantPage;
        }));
        window->resize(size);
        window->show();
        window->activateWindow();
        restaurantPage->setFocus();
        settleUi();
    }

    // The row of the grid that shows the product with this id.
    int restaurantRowOf(const char* productId) const {
        ProductGridModel* model = restaurantPage->products();
        for (int row = 0; row < model->count(); ++row)
            if (model->productAt(row).id() == QLatin1String(productId)) return row;
        return -1;
    }
    std::vector<LocalPrintJob> jobsOf(const char* type) {
        std::vector<LocalPrintJob> found;
        for (const LocalPrintJob& job : await(printers->jobs()))
            if (job.type == QLatin1String(type)) found.push_back(job);
        return found;
    }
    // The current order's kitchen ticket of these lines (CartItem::toJson maps), failed on the grill:
    // not sent (it prints by itself once the grill is back), or, `inDoubt`, cut off part-way.
    void putFailedKitchenTicket(Json items, bool inDoubt) {
        LocalPrintJob ticket;
        ticket.id = QStringLiteral("kitchen:%1:initial:grill").arg(*cart->state().sessionId);
        ticket.type = QStringLiteral("kitchen_ticket");
        ticket.invoiceReference = cart->state().sessionId;
        ticket.status = LocalPrintJobStatus::failed;
        ticket.uncertainResult = inDoubt;
        ticket.lastError = inDoubt ? QStringLiteral("The printer stopped taking the job before its end.")
                                   : QStringLiteral("Connection refused");
        ticket.payload =
            Json{{"printer", printfx::printer("grill", "Grill", Json::parse(R"({"usage":"kitchen"})"))},
                 {"ticket", Json{{"items", std::move(items)}}}};
        await(PrintJobStore(store, clock).put(ticket));
    }
    template <typename T> T* overlay(const char* name = nullptr) const {
        for (T* found : window->findChildren<T*>())
            if (!name || found->objectName() == QLatin1String(name)) return found;
        return nullptr;
    }

    std::shared_ptr<PosCustomerRepository> customers;
    std::shared_ptr<PosQueueNumberService> queueNumbers;
    std::shared_ptr<PrintRun> printRun; // none: the order panel reads no print queue
    RestaurantPosPage* restaurantPage = nullptr;
};

} // namespace tpos::testing
