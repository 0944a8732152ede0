#include "faults/stream_operations.h"

#include "core/offline/offline_store.h"
#include "core/utils/wait_for.h"
#include "features/cart/application/cart_controller.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/invoices/data/pos_queue_number_service.h"
#include "features/staff/application/employee_session_controller.h"

#include <stdexcept>

namespace tpos::faults {

namespace {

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
};

StreamOperations::StreamOperations(ProviderContainer& container)
    : _state(std::make_unique<State>(State{container, container.read(cartControllerProvider)})) {}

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
std::optional<QString> StreamOperations::cartHeldOrderId() const {
    return _state->cart->state().heldOrderId;
}

void StreamOperations::ringUp(const StreamStep& step) {
    for (const StreamLine& line : step.lines) {
        if (holds(_state->cart->state(), line)) continue;
        CartController::AddOptions options;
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
    CartController::HoldOptions options;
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

SaleOutcome StreamOperations::pay(const StreamStep&) {
    throw std::logic_error("the sale commit is not wired yet");
}

void StreamOperations::finishSale(const SaleOutcome&) {
    tpos::waitFor(_state->cart->clear());
}

void StreamOperations::voidInvoice(const QString&) {
    throw std::logic_error("the void is not wired yet");
}

void StreamOperations::refund(const QString&, Fils, bool) {
    throw std::logic_error("the refund is not wired yet");
}

} // namespace tpos::faults
