#include "features/pos_restaurant/application/restaurant_print_and_hold.h"

#include "core/errors/app_exception.h"
#include "core/localization/app_localizations.h"
#include "core/localization/ui_language.h"
#include "core/utils/json_read.h"
#include "features/cart/application/cart_controller.h"
#include "features/invoices/data/pos_queue_number_service.h"
#include "features/pos_restaurant/application/restaurant_order_printer.h"
#include "features/pos_restaurant/application/restaurant_pos_controller.h"

#include <stdexcept>

namespace tpos {

namespace {

QString idOf(const Json& map) {
    return JsonRead::text(map, {"id"}).value_or(QString());
}

std::optional<QString> storeName(const Json& store, bool arabic) {
    if (auto name = JsonRead::text(store, {arabic ? "name_ar" : "name_en"})) return name;
    return JsonRead::text(store, {"name"});
}

} // namespace

RestaurantPrintAndHold::RestaurantPrintAndHold(Collaborators collaborators) : _c(std::move(collaborators)) {
    if (!_c.cart || !_c.restaurant || !_c.printer || !_c.queueNumbers || !_c.clock)
        throw std::invalid_argument("RestaurantPrintAndHold is missing a collaborator");
}

QString RestaurantPrintAndHold::orderLabel(const RestaurantPosState& order, const QString& languageCode) {
    const AppLocalizations texts(languageCode);
    QStringList parts;
    switch (order.serviceType) {
    case ServiceType::dineIn: parts << texts.dineIn(); break;
    case ServiceType::takeaway: parts << texts.takeaway(); break;
    case ServiceType::delivery: parts << texts.delivery(); break;
    }
    if (!order.tableNumber.trimmed().isEmpty())
        parts << texts.table() + QLatin1Char(' ') + order.tableNumber.trimmed();
    if (!order.customerName.trimmed().isEmpty()) parts << order.customerName.trimmed();
    return parts.join(QStringLiteral(" - "));
}

PosInvoice RestaurantPrintAndHold::printInvoice(const Cart& cart, const RestaurantOrderContext& context,
                                                UtcTime now) {
    const PosBootstrap& bootstrap = *context.registerContext;
    const Employee& employee = *context.employee;
    PosInvoice invoice;
    invoice.localOfflineUuid = cart.sessionId.value_or(QString());
    invoice.queueNumber = cart.queueNumber;
    invoice.queueBusinessDate = cart.queueBusinessDate;
    invoice.queueSequence = cart.queueSequence;
    invoice.deviceId = bootstrap.device.id;
    invoice.registerId = bootstrap.posRegister.id;
    invoice.shiftId = context.shiftId.value_or(QString());
    invoice.cashierId = employee.id;
    invoice.merchantId = idOf(bootstrap.merchant);
    invoice.storeId = idOf(bootstrap.store);
    invoice.storeName = storeName(bootstrap.store, context.languageCode == QLatin1String(UiLanguage::arabic));
    invoice.registerName =
        bootstrap.posRegister.name ? bootstrap.posRegister.name : bootstrap.posRegister.code;
    invoice.cashierName = employee.name;
    invoice.posMode = bootstrap.posMode;
    invoice.items = cart.items;
    invoice.subtotalFils = cart.subtotalFils();
    invoice.discountFils = cart.discountFils;
    invoice.couponDiscountFils = cart.couponDiscountFils();
    invoice.taxFils = cart.taxFils;
    invoice.totalFils = cart.totalFils();
    invoice.deliveryFeeFils = cart.deliveryFeeFils;
    invoice.paymentMethod = QString();
    invoice.status = PosInvoiceStatus::paid;
    invoice.syncStatus = SyncStatus::pending;
    invoice.createdAt = now;
    invoice.customerName = context.order.customerName;
    invoice.customerPhone = context.order.customerPhone;
    invoice.customerAddress = context.order.customerAddress;
    invoice.customerCivilId = context.order.customerCivilId;
    invoice.tableNumber = context.order.tableNumber;
    invoice.serviceType = serviceTypeName(context.order.serviceType);
    invoice.source = QStringLiteral("pos");
    return invoice;
}

QCoro::Task<RestaurantPrintAndHold::Result> RestaurantPrintAndHold::run(RestaurantOrderContext context) {
    Result result;
    Cart cart = _c.cart->state();
    if (cart.items.empty() && cart.kitchenChanges().empty()) co_return result;
    if (!context.registerContext || !context.employee || !context.shiftId || context.shiftId->isEmpty())
        co_return result;
    const QString label = orderLabel(context.order, context.languageCode);

    if (!cart.queueNumber || cart.queueNumber->trimmed().isEmpty()) {
        // The order keeps the number of its first print and hold, into its sale.
        const PosQueueNumberAllocation queue =
            co_await _c.queueNumbers->allocate(context.registerContext->device.id);
        _c.cart->assignQueue(queue.queueNumber, queue.businessDate, queue.sequence);
        cart = _c.cart->state();
    }

    const std::vector<CartItem> changes = cart.kitchenChanges();
    const PosInvoice invoice = printInvoice(cart, context, _c.clock->now());
    const Json printers = context.registerContext->printers;

    bool kitchenDone = changes.empty();
    if (!changes.empty()) {
        Json lines = Json::array();
        for (const CartItem& change : changes)
            lines.push_back(change.toJson());
        const QString dispatchId = QString::number(_c.clock->now().micros());
        const int queued = co_await _c.printer->enqueueKitchenTickets(printers, invoice, std::move(lines),
                                                                      dispatchId, cart.hasKitchenDispatch());
        kitchenDone = queued > 0;
        result.kitchenUnsent = !kitchenDone;
    }

    // What the cashier confirmed after checking with the kitchen: the same tickets, once each.
    if (!context.sendAgain.empty()) result.sentAgain = co_await _c.printer->sendAgain(context.sendAgain);

    bool copyPrintedNow = false;
    if (context.order.serviceType == ServiceType::delivery && !cart.customerCopyPrinted) {
        const bool copyHasPrinter = co_await _c.printer->enqueueOpenOrderReceipt(printers, invoice);
        copyPrintedNow = true;
        result.copyWithoutPrinter = !copyHasPrinter;
    }

    // The tickets are queued; the cart may have changed meanwhile. Another order made current is
    // neither marked nor parked here; on this order only what went on the tickets counts as sent.
    if (_c.cart->state().sessionId != cart.sessionId) {
        _c.printer->printPendingInBackground();
        throw AppException(
            AppLocalizations(context.languageCode).t(QStringLiteral("printAndHoldOrderChanged")),
            AppExceptionType::validation, std::nullopt, QStringLiteral("print_and_hold_order_changed"));
    }
    if (kitchenDone)
        _c.cart->markKitchenDispatched(copyPrintedNow, changes);
    else if (copyPrintedNow)
        _c.cart->markCustomerCopyPrinted();
    _c.printer->printPendingInBackground();

    HoldOptions hold;
    hold.label = label;
    hold.restaurantContext = context.order.toHeldContext();
    const std::optional<HeldCart> parked = co_await _c.cart->holdCurrent(std::move(hold));
    result.outcome = Outcome::parked;
    if (!parked && kitchenDone) {
        co_await _c.cart->clear();
        result.outcome = Outcome::finished;
    }
    _c.restaurant->clearCustomerAndTable();
    co_return result;
}

} // namespace tpos
