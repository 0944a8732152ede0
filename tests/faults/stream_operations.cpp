#include "faults/stream_operations.h"

#include "core/offline/offline_store.h"
#include "core/utils/wait_for.h"
#include "features/cart/application/cart_controller.h"
#include "features/inventory/application/inventory_controller.h"
#include "features/invoices/application/paid_sale_finisher.h"
#include "features/invoices/application/pos_invoice_controller.h"
#include "features/invoices/application/post_sale_completion_service.h"
#include "features/invoices/application/sale_checkout.h"
#include "features/invoices/data/owed_sale_steps.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/invoices/data/pos_queue_number_service.h"
#include "features/payments/data/terminal_charge_repository.h"
#include "features/pos_restaurant/application/restaurant_pos_controller.h"
#include "features/shift/models/shift_state.h"
#include "features/staff/application/employee_session_controller.h"
#include "shared/services/payments/device_card_charger.h"
#include "shared/services/payments/payment_device_service.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/printers/queued_sale_receipt_printer.h"
#include "shared/services/printing/runs/print_run.h"

#include <stdexcept>

namespace tpos::faults {

namespace {

class QueueOnlyPrinterService : public PrinterService {
public:
    using PrinterService::PrinterService;
    void printPendingJobsInBackground(QStringList) override {}
};

PosProduct rowOf(const StreamLine& line) {
    for (const PosProduct& product : streamCatalogue()) {
        if (product.id() != line.productId) continue;
        if (!line.variantId) return product;
        for (const PosProductVariant& variant : product.variants()) {
            if (variant.id == *line.variantId) return product.forVariant(variant);
        }
    }
    throw std::logic_error("the stream names a row the catalogue lacks");
}

bool holds(const Cart& cart, const StreamLine& line) {
    for (const CartItem& item : cart.items) {
        if (item.productId == line.productId && item.productVariantId == line.variantId) return true;
    }
    return false;
}

} // namespace

struct StreamOperations::State {
    ProviderContainer& container;
    std::shared_ptr<CartController> cart;
    std::optional<PosInvoice> paid; // the last sale this process paid, with its cart
    std::optional<Cart> paidCart;
    QString receiptPrinter; // empty (and no kitchen printer): receipts are only queued
    QString kitchenPrinter;
    bool receiptsWhenAsked = false;
};

StreamOperations::StreamOperations(ProviderContainer& container)
    : _state(std::make_unique<State>(State{container, container.read(cartControllerProvider), {}, {}})) {}

StreamOperations::~StreamOperations() = default;

void StreamOperations::restore() {
    tpos::waitFor(_state->container.read(activeEmployeeProvider)->build());
    tpos::waitFor(_state->cart->restore());
}

bool StreamOperations::cartHasLines() const {
    return !_state->cart->state().items.empty();
}
std::optional<QString> StreamOperations::cartSession() const {
    return _state->cart->state().sessionId;
}

void StreamOperations::ringUp(const StreamStep& step) {
    for (const StreamLine& line : step.lines) {
        if (holds(_state->cart->state(), line)) continue;
        AddProductOptions options;
        options.quantity = line.quantity;
        _state->cart->addProduct(rowOf(line), {}, options);
    }
}

QString StreamOperations::hold(const QString& label, const StreamStep& step) {
    // A restaurant order gets its queue number when it is held, and keeps it until it is paid.
    if (step.mode == PosMode::restaurantCafe && !_state->cart->state().queueNumber) {
        const auto number = tpos::waitFor(
            _state->container.read(posQueueNumberServiceProvider)->allocate(StreamContext::deviceId));
        _state->cart->assignQueue(number.queueNumber, number.businessDate, number.sequence);
    }
    HoldOptions options;
    options.label = label;
    const auto held = tpos::waitFor(_state->cart->holdCurrent(options));
    if (!held) throw std::logic_error("nothing was held");
    return held->id;
}

std::optional<QString> StreamOperations::heldOrderWithLabel(const QString& label) {
    for (const HeldCart& held : tpos::waitFor(_state->cart->heldCarts())) {
        if (held.label == label) return held.id;
    }
    return std::nullopt;
}

void StreamOperations::resume(const QString& heldOrderId) {
    if (!tpos::waitFor(_state->cart->resumeHeld(heldOrderId))) throw std::logic_error("no such held order");
}

std::optional<PosInvoice> StreamOperations::storedInvoice(const QString& uuid) {
    return tpos::waitFor(_state->container.read(posInvoiceLocalRepositoryProvider)->find(uuid));
}

std::optional<SaleOutcome> StreamOperations::recordedSale(const QString& sessionId) {
    auto store = _state->container.read(offlineStoreProvider);
    const auto commit = tpos::waitFor(store->get(QStringLiteral("sale_commits"), sessionId));
    if (!commit) return std::nullopt;
    const PosInvoice invoice = PosInvoice::fromJson(commit->value("invoice", Json::object()));
    return SaleOutcome{invoice.localOfflineUuid, invoice.queueNumber.value_or(QString()), sessionId,
                       invoice.totalFils};
}

SaleOutcome StreamOperations::pay(const StreamStep& step) {
    if (step.kind == StepKind::checkoutSale) return payThroughCheckout(step);
    const Cart cart = _state->cart->state();
    OfflineSaleRequest request;
    request.cashierId = StreamContext::cashierId;
    request.cashierName = QStringLiteral("Sara");
    request.deviceId = StreamContext::deviceId;
    request.registerId = StreamContext::registerId;
    request.shiftId = StreamContext::shiftId;
    request.merchantId = StreamContext::merchantId;
    request.storeId = StreamContext::storeId;
    request.posMode = step.mode;
    const Fils total = cart.totalFils();
    Fils left = total;
    Fils handedOver = 0;
    for (std::size_t i = 0; i < step.tenders.size(); ++i) {
        const StreamTender& tender = step.tenders[i];
        PosPayment payment;
        payment.method = tender.method;
        payment.amountFils = i + 1 == step.tenders.size() ? left : tender.amountFils;
        payment.cashReceivedFils = tender.cashReceivedFils;
        left -= payment.amountFils;
        handedOver += tender.cashReceivedFils.value_or(payment.amountFils);
        request.payments.push_back(payment);
    }
    request.paymentMethod = step.tenders.size() == 1 ? step.tenders.front().method : QStringLiteral("mixed");
    request.paidAmountFils = handedOver;
    if (step.mode == PosMode::restaurantCafe) {
        request.tableNumber = QStringLiteral("4");
        request.serviceType = QStringLiteral("dineIn");
    }
    auto controller = _state->container.read(posInvoiceControllerProvider);
    _state->paid = tpos::waitFor(controller->createOffline(cart, request));
    _state->paidCart = cart;
    return SaleOutcome{_state->paid->localOfflineUuid, _state->paid->queueNumber.value_or(QString()),
                       cart.sessionId.value_or(QString()), _state->paid->totalFils};
}

void StreamOperations::printOn(const QString& receiptUri, const QString& kitchenUri, bool receiptsWhenAsked) {
    _state->receiptPrinter = receiptUri;
    _state->kitchenPrinter = kitchenUri;
    _state->receiptsWhenAsked = receiptsWhenAsked;
}

// As the payment dialog pays: the checkout charges the card lines on the terminal, commits, and
// clears the cart and acknowledges the commit itself.
SaleOutcome StreamOperations::payThroughCheckout(const StreamStep& step) {
    const Cart cart = _state->cart->state();
    Json context = streamRegisterContext();
    context["store"] = Json{{"id", StreamContext::storeId}};
    context["merchant"] = Json{{"id", StreamContext::merchantId}};
    context["device"] = Json{{"id", StreamContext::deviceId}};
    context["register"] = Json{{"id", StreamContext::registerId}};
    context["offline_settings"]["require_shift"] = true;
    context["printers"] =
        streamPrinters(_state->receiptPrinter, _state->kitchenPrinter, _state->receiptsWhenAsked);
    const PosBootstrap registerContext = PosBootstrap::fromJson(context);
    ShiftState shift;
    shift.shiftId = StreamContext::shiftId;
    shift.openedAt = UtcTime::fromMillis(1);
    ProviderContainer& container = _state->container;
    auto employees = container.read(activeEmployeeProvider);
    SaleCheckout::Services services;
    services.cart = _state->cart;
    services.invoices = container.read(posInvoiceControllerProvider);
    services.cards = std::make_shared<DeviceCardCharger>(container.read(paymentDeviceServiceProvider));
    services.charges = container.read(terminalChargeRepositoryProvider);
    // The receipt is queued; nothing prints in the background, so every write is the sale's own.
    PaidSaleFinisher::Services after;
    after.owed = container.read(owedSaleStepsProvider);
    after.postSale = std::make_shared<PostSaleCompletionService>(
        std::make_shared<QueuedSaleReceiptPrinter>(
            std::make_shared<QueueOnlyPrinterService>(container.read(offlineStoreProvider))),
        container.read(offlineStoreProvider));
    after.invoices = container.read(posInvoiceLocalRepositoryProvider);
    after.commits = container.read(saleCommitRepositoryProvider);
    const Json printers = registerContext.printers;
    after.printers = [printers]() -> QCoro::Task<Json> { co_return printers; };
    services.finisher = std::make_shared<PaidSaleFinisher>(std::move(after));
    services.order = container.read(restaurantPosControllerProvider);
    services.registerContext = [registerContext] { return registerContext; };
    services.activeEmployee = [employees] { return employees->current(); };
    services.shift = [shift] { return shift.forSale(); };
    SaleCheckout checkout(std::move(services));

    const Fils total = cart.totalFils();
    Fils left = total;
    std::vector<PaymentAllocation> lines;
    for (std::size_t i = 0; i < step.tenders.size(); ++i) {
        PaymentAllocation line;
        line.method = step.tenders[i].method;
        line.amount = i + 1 == step.tenders.size() ? left : step.tenders[i].amountFils;
        line.cashReceived = step.tenders[i].cashReceivedFils;
        left -= line.amount;
        lines.push_back(line);
    }
    const SaleCheckoutResult result = tpos::waitFor(checkout.submitLines(lines, QStringLiteral("en")));
    if (result.kind != SaleCheckoutResult::Kind::saved || !result.invoice)
        throw std::runtime_error("the checkout did not save the sale: " + result.message.toStdString());
    if (!_state->receiptPrinter.isEmpty() || !_state->kitchenPrinter.isEmpty())
        tpos::waitFor(container.read(printRunProvider)->printPendingJobs());
    _state->paid.reset();
    _state->paidCart.reset();
    return SaleOutcome{result.invoice->localOfflineUuid, result.invoice->queueNumber.value_or(QString()),
                       cart.sessionId.value_or(QString()), result.invoice->totalFils};
}

void StreamOperations::finishSale(const SaleOutcome&) {
    // As the payment dialog does: the cart is cleared, then the commit acknowledged.
    if (!_state->paid) return; // paid through the checkout, which did both
    tpos::waitFor(_state->cart->clear());
    if (_state->paid && _state->paidCart) {
        auto controller = _state->container.read(posInvoiceControllerProvider);
        tpos::waitFor(controller->acknowledgeCompletedSale(*_state->paidCart, *_state->paid));
    }
}

void StreamOperations::voidInvoice(const QString& uuid) {
    const auto invoice = storedInvoice(uuid);
    if (!invoice) throw std::logic_error("no invoice to void");
    auto controller = _state->container.read(posInvoiceControllerProvider);
    tpos::waitFor(controller->voidInvoice(*invoice, QStringLiteral("customer changed their mind")));
}

void StreamOperations::refund(const QString& uuid, Fils amount, bool restock) {
    const auto invoice = storedInvoice(uuid);
    if (!invoice) throw std::logic_error("no invoice to refund");
    auto controller = _state->container.read(posInvoiceControllerProvider);
    tpos::waitFor(controller->refundInvoice(amount, *invoice, QStringLiteral("returned"), restock));
}

void StreamOperations::changePaymentMethod(const QString& uuid, const QString& method) {
    const auto invoice = storedInvoice(uuid);
    if (!invoice) throw std::logic_error("no invoice to change");
    auto controller = _state->container.read(posInvoiceControllerProvider);
    tpos::waitFor(controller->updatePaymentMethod(*invoice, method));
}

QString StreamOperations::adjust(const StreamStep& step, const QString& label) {
    // The controller the daily inventory page uses, without a loaded register context.
    InventoryController::Dependencies deps;
    deps.adjustments = _state->container.read(inventoryLocalRepositoryProvider);
    deps.stock = _state->container.read(localStockRepositoryProvider);
    deps.queue = _state->container.read(offlineQueueProvider);
    deps.activeEmployee = activeEmployeeSource(_state->container);
    InventoryController controller(std::move(deps));
    InventorySubmission submission;
    submission.productId = step.lines.at(0).productId;
    submission.productName = QStringLiteral("Coffee beans");
    submission.type = step.method;
    submission.quantity = static_cast<double>(step.lines.at(0).quantity);
    submission.unitCostFils = 1500;
    submission.notes = label;
    tpos::waitFor(controller.submitAdjustment(std::move(submission)));
    if (controller.state().hasError())
        throw std::runtime_error(controller.state().errorMessage().toStdString());
    const std::optional<QString> id = adjustmentWithLabel(label);
    if (!id) throw std::logic_error("the adjustment was not stored");
    return *id;
}

std::optional<QString> StreamOperations::adjustmentWithLabel(const QString& label) {
    auto repository = _state->container.read(inventoryLocalRepositoryProvider);
    for (const InventoryAdjustment& adjustment : tpos::waitFor(repository->all())) {
        if (adjustment.notes == label) return adjustment.id;
    }
    return std::nullopt;
}

} // namespace tpos::faults
