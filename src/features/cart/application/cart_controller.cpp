#include "features/cart/application/cart_controller.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/localization/locale_notifier.h"
#include "core/localization/translation_table.h"
#include "core/money/fils_arithmetic.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"
#include "core/utils/serial_chain.h"
#include "features/cart/data/cart_local_repository.h"
#include "features/cart/data/held_cart_local_repository.h"
#include "features/inventory/data/local_stock_repository.h"

namespace tpos {

const Provider<CartController> cartControllerProvider{
    "cartController", [](ProviderContainer& container) {
        std::shared_ptr<LocaleNotifier> locale = container.read(localeStateProvider);
        CartController::Context context;
        context.locale = [locale] { return std::optional<QLocale>(locale->locale()); };
        context.activeEmployee = activeEmployeeSource(container);
        return std::make_shared<CartController>(container.read(offlineStoreProvider),
                                                container.read(localStockRepositoryProvider),
                                                std::move(context));
    }};

// A hold or resume whose remaining writes have not all succeeded yet.
struct UnfinishedTransfer {
    CartTransfer transfer;
    std::optional<Cart> resumed; // the cart a resume made current
};

struct CartStorage {
    std::shared_ptr<OfflineStore> store;
    CartLocalRepository carts;
    HeldCartLocalRepository held;
    SerialChain writes;
    std::optional<UnfinishedTransfer> unfinished;
    // The cart as the screens show it now. A save writes this, not the cart of the change that
    // queued it, so a save that waited behind a hold never brings parked lines back.
    Cart current;

    CartStorage(std::shared_ptr<OfflineStore> offline, std::shared_ptr<const Clock> clock)
        : store(offline), carts(offline), held(offline, std::move(clock)) {}
};

namespace {

using Storage = std::shared_ptr<CartStorage>;

AppException invalidQuantity() {
    return AppException(TableText{screenKey("cartQuantityTooSmall")}, AppExceptionType::validation,
                        std::nullopt, QStringLiteral("cart_invalid_quantity"));
}

void logUnfinished(const std::exception& error) {
    AppLogger::event(QStringLiteral("cart.transfer.unfinished"), {{"error", errorDisplayText(error)}});
}

void logSettled(const CartTransfer& transfer) {
    const bool hold = transfer.operation == CartTransfer::Operation::hold;
    AppLogger::event(QStringLiteral("cart.transfer.settled"),
                     {{"operation", hold ? QStringLiteral("hold") : QStringLiteral("resume")},
                      {"held_order_id", transfer.heldOrderId}});
}

// The move is over once its record is gone, and that must not be lost with the power.
QCoro::Task<> endTransfer(Storage storage) {
    auto ending = storage->carts.endTransfer();
    co_await std::move(ending);
    auto flushing = storage->store->flush();
    co_await std::move(flushing);
}

QCoro::Task<> writeCurrent(Storage storage) {
    if (storage->current == Cart{}) {
        auto clearing = storage->carts.clear();
        co_await std::move(clearing);
    } else {
        auto saving = storage->carts.save(storage->current);
        co_await std::move(saving);
    }
}

// The writes still owed by an interrupted hold or resume; each is harmless to repeat.
QCoro::Task<> completeTransfer(Storage storage) {
    const UnfinishedTransfer unfinished = *storage->unfinished;
    if (unfinished.transfer.operation == CartTransfer::Operation::resume) {
        auto saving = storage->carts.save(*unfinished.resumed);
        co_await std::move(saving);
        auto removing = storage->held.remove(unfinished.transfer.heldOrderId);
        co_await std::move(removing);
    } else {
        // The parked order leaves "carts"/"active"; what was added while it was written stays.
        auto writing = writeCurrent(storage);
        co_await std::move(writing);
    }
    auto ending = endTransfer(storage);
    co_await std::move(ending);
    storage->unfinished.reset();
}

// Runs first on the chain, so no later write is made on top of a half-moved order.
QCoro::Task<> finishUnfinished(Storage storage) {
    if (!storage->unfinished) co_return;
    try {
        auto task = completeTransfer(storage);
        co_await std::move(task);
    } catch (const std::exception& error) {
        logUnfinished(error);
    }
}

QCoro::Task<> saveOnChain(Storage storage) {
    auto finishing = finishUnfinished(storage);
    co_await std::move(finishing);
    auto writing = writeCurrent(storage);
    co_await std::move(writing);
}

QCoro::Task<> clearOnChain(Storage storage) {
    auto finishing = finishUnfinished(storage);
    co_await std::move(finishing);
    auto clearing = storage->carts.clear();
    co_await std::move(clearing);
}

std::optional<QString> sessionOfStoredCart(const Json& held) {
    const auto cart = held.find("cart");
    if (cart == held.end() || !cart->is_object()) return std::nullopt;
    return JsonRead::text(*cart, {"session_id", "sessionId"});
}

// A transfer record left by a stop between the writes of a hold or resume. The order ends in one
// place: a resume whose cart reached "carts"/"active" is finished (the held copy goes); one that
// did not is undone (the held copy stays, the previous cart stays current). A hold whose held copy
// was written is finished (the current copy goes); one whose copy was not is undone.
QCoro::Task<bool> settleStoredTransfer(Storage storage) {
    auto reading = storage->carts.pendingTransfer();
    const std::optional<CartTransfer> transfer = co_await std::move(reading);
    if (!transfer) {
        // Only a record that cannot be read is left; it describes nothing that can be finished.
        auto ending = storage->carts.endTransfer();
        co_await std::move(ending);
        co_return false;
    }
    auto readingHeld = storage->store->get(HeldCartLocalRepository::collection, transfer->heldOrderId);
    const std::optional<Json> held = co_await std::move(readingHeld);
    auto readingActive = storage->carts.restore();
    const Cart active = co_await std::move(readingActive);
    const bool sameSession = transfer->sessionId && active.sessionId == transfer->sessionId;
    const bool heldIsTheOrder = held && sessionOfStoredCart(*held) == transfer->sessionId;
    bool heldChanged = false;
    if (transfer->operation == CartTransfer::Operation::resume) {
        if (held && (active.heldOrderId == transfer->heldOrderId || sameSession)) {
            auto removing = storage->held.remove(transfer->heldOrderId);
            co_await std::move(removing);
            heldChanged = true;
        }
    } else if (heldIsTheOrder && sameSession) {
        auto clearing = storage->carts.clear();
        co_await std::move(clearing);
    }
    auto ending = endTransfer(storage);
    co_await std::move(ending);
    logSettled(*transfer);
    co_return heldChanged;
}

struct Restored {
    Cart cart;
    bool heldChanged = false;
};

QCoro::Task<Restored> restoreOnChain(Storage storage, UuidGenerator newId) {
    Restored restored;
    // A move this process left unfinished goes the way it was going; only then may the stored
    // record decide, since the cart in memory is about to be replaced.
    auto finishing = finishUnfinished(storage);
    co_await std::move(finishing);
    auto probing = storage->store->get(CartLocalRepository::collection, CartLocalRepository::transferKey);
    const std::optional<Json> transfer = co_await std::move(probing);
    if (transfer) {
        auto settling = settleStoredTransfer(storage);
        restored.heldChanged = co_await std::move(settling);
    }
    storage->unfinished.reset();
    auto reading = storage->carts.restore();
    const Cart stored = co_await std::move(reading);
    restored.cart = stored.normalized(newId);
    if (!restored.cart.items.empty() && !stored.sessionId) {
        auto saving = storage->carts.save(restored.cart);
        co_await std::move(saving);
    }
    // Carts moved by earlier versions of this program carry no transfer record: a held copy of
    // the current order would be payable a second time, so the current cart wins.
    if (restored.cart.sessionId) {
        auto finding = storage->held.idsWithSession(*restored.cart.sessionId);
        const std::vector<QString> copies = co_await std::move(finding);
        for (const QString& id : copies) {
            auto removing = storage->held.remove(id);
            co_await std::move(removing);
            restored.heldChanged = true;
        }
    }
    co_return restored;
}

struct HoldStep {
    CartTransfer transfer;
    HeldCart held;
};

QCoro::Task<> writeHeldOnChain(Storage storage, HoldStep step) {
    auto finishing = finishUnfinished(storage);
    co_await std::move(finishing);
    auto marking = storage->carts.beginTransfer(step.transfer);
    co_await std::move(marking);
    std::exception_ptr failure;
    try {
        auto putting = storage->held.put(step.held);
        co_await std::move(putting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    try {
        auto ending = storage->carts.endTransfer();
        co_await std::move(ending);
    } catch (const std::exception&) {
        // left for the next start-up, which finds no held copy and undoes the hold
    }
    std::rethrow_exception(failure);
}

struct ResumeStep {
    HeldCart held;
    Cart resumed;
};

// Reads the held order and records the move before anything is changed.
QCoro::Task<std::optional<ResumeStep>> beginResumeOnChain(Storage storage, QString id, UuidGenerator newId) {
    auto finishing = finishUnfinished(storage);
    co_await std::move(finishing);
    auto reading = storage->held.get(id);
    std::optional<HeldCart> held = co_await std::move(reading);
    if (!held) co_return std::nullopt;
    ResumeStep step{*held, held->cart.copyWith({.heldOrderId = held->id}).normalized(newId)};
    CartTransfer transfer;
    transfer.operation = CartTransfer::Operation::resume;
    transfer.heldOrderId = held->id;
    transfer.sessionId = step.resumed.sessionId;
    auto marking = storage->carts.beginTransfer(transfer);
    co_await std::move(marking);
    co_return step;
}

// A save queued meanwhile may have finished the move already.
QCoro::Task<> completeOnChain(Storage storage) {
    if (!storage->unfinished) co_return;
    auto task = completeTransfer(storage);
    co_await std::move(task);
}

// What was added to the cart while `parked` was written: every line of `now` beyond the
// quantities parked, as a cart of its own (a new sale), or the empty cart.
Cart linesAddedSince(const Cart& parked, const Cart& now, const UuidGenerator& newId) {
    std::map<QString, std::int64_t> left;
    for (const CartItem& line : parked.items)
        left[line.lineKey()] += line.quantity;
    std::vector<CartItem> added;
    for (const CartItem& line : now.items) {
        std::int64_t& taken = left[line.lineKey()];
        const std::int64_t beyond = line.quantity - taken;
        taken = std::max<std::int64_t>(0, taken - line.quantity);
        if (beyond > 0) added.push_back(line.copyWith({.quantity = beyond}));
    }
    if (added.empty()) return Cart{};
    Cart next;
    next.items = std::move(added);
    next.sessionId = newId();
    return next.normalized(newId);
}

// The resumed order with the lines of `meanwhile` added to it (same line: more of it).
Cart withLinesOf(Cart order, const Cart& meanwhile, const UuidGenerator& newId) {
    for (const CartItem& line : meanwhile.items) {
        const QString key = line.lineKey();
        const auto same = std::find_if(order.items.begin(), order.items.end(),
                                       [&key](const CartItem& c) { return c.lineKey() == key; });
        if (same == order.items.end()) {
            order.items.push_back(line);
            continue;
        }
        std::int64_t quantity = 0;
        if (__builtin_add_overflow(same->quantity, line.quantity, &quantity))
            FilsArithmetic::throwOutOfRange();
        *same = same->copyWith({.quantity = quantity});
    }
    return order.normalized(newId);
}

} // namespace

CartController::CartController(std::shared_ptr<OfflineStore> store,
                               std::shared_ptr<LocalStockRepository> stock, Context context,
                               std::shared_ptr<const Clock> clock, UuidGenerator newId)
    : _stock(std::move(stock)), _context(std::move(context)), _clock(clock), _newId(std::move(newId)),
      _storage(std::make_shared<CartStorage>(std::move(store), std::move(clock))) {}

// --- the current cart ---

QCoro::Task<> CartController::restore() {
    Storage storage = _storage;
    UuidGenerator newId = _newId;
    auto operation = [storage, newId] { return restoreOnChain(storage, newId); };
    auto task = storage->writes.run(std::move(operation));
    Restored restored = co_await std::move(task);
    show(std::move(restored.cart));
    if (restored.heldChanged) Q_EMIT heldCartsChanged();
}

void CartController::set(const Cart& next) {
    Cart cart = next.normalized(_newId); // throws before anything changes
    show(std::move(cart));
    Storage storage = _storage;
    runDetached(QStringLiteral("cart.save"), [storage]() {
        auto operation = [storage] { return saveOnChain(storage); };
        return storage->writes.run(std::move(operation));
    });
}

void CartController::show(Cart cart) {
    _storage->current = cart;
    setState(std::move(cart));
}

std::optional<CartController::Found> CartController::find(const QString& key) const {
    const std::vector<CartItem>& items = state().items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].lineKey() == key) return Found{i, &items[i]};
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].productId == key) return Found{i, &items[i]};
    }
    return std::nullopt;
}

std::int64_t CartController::othersWithStockKey(std::size_t index, const QString& stockKey) const {
    const std::vector<CartItem>& items = state().items;
    std::int64_t others = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != index && items[i].stockKey() == stockKey) others += items[i].quantity;
    }
    return others;
}

bool CartController::addProduct(const PosProduct& product, std::vector<Json> modifiers,
                                const AddProductOptions& options) {
    if (options.quantity < 1) throw invalidQuantity();
    CartItemInput input;
    input.locale = _context.locale ? _context.locale() : std::nullopt;
    input.modifiers = std::move(modifiers);
    input.note = options.note;
    input.quantity = options.quantity;
    input.variant = options.variant;
    const CartItem line = CartItem::fromProduct(product, input);
    const QString key = line.lineKey();

    std::vector<CartItem> items = state().items;
    const auto same =
        std::find_if(items.begin(), items.end(), [&key](const CartItem& c) { return c.lineKey() == key; });
    if (same != items.end()) {
        std::int64_t quantity = 0;
        if (__builtin_add_overflow(same->quantity, options.quantity, &quantity))
            FilsArithmetic::throwOutOfRange();
        *same = same->copyWith({.quantity = quantity});
    } else {
        items.push_back(line);
    }
    Cart next = state().copyWith({.items = std::move(items)});
    if (!next.sessionId) next.sessionId = _newId();
    set(next);
    return true;
}

QCoro::Task<bool> CartController::addProductWithLocalStock(PosProduct product, std::vector<Json> modifiers,
                                                           std::optional<PosProductVariant> variant) {
    if (!variant) variant = product.selectedVariant();
    auto operation = [this, product, modifiers, variant] {
        return addCheckedNow(product, modifiers, variant);
    };
    auto task = _checks.run(std::move(operation));
    co_return co_await std::move(task);
}

QCoro::Task<bool> CartController::addCheckedNow(PosProduct product, std::vector<Json> modifiers,
                                                std::optional<PosProductVariant> variant) {
    if (product.trackInventory()) {
        auto reading = _stock->availableForProduct(product, variant);
        const std::int64_t available = co_await std::move(reading);
        // Counted after the read: the cart as it is now, with every tap before this one.
        const std::optional<QString> variantId = variant ? std::optional<QString>(variant->id) : std::nullopt;
        std::int64_t inCart = 0;
        for (const CartItem& line : state().items) {
            if (line.productId == product.id() && line.productVariantId == variantId) inCart += line.quantity;
        }
        if (inCart >= available) co_return false; // one more would exceed it
    }
    AddProductOptions options;
    options.variant = variant;
    co_return addProduct(product, std::move(modifiers), options);
}

bool CartController::canSetQuantity(const QString& key, std::int64_t quantity) const {
    const std::optional<Found> found = find(key);
    if (!found || !found->line->trackInventory || !found->line->stockQuantity) return true;
    std::int64_t needed = 0;
    if (__builtin_add_overflow(quantity, othersWithStockKey(found->index, found->line->stockKey()), &needed))
        return false;
    return *found->line->stockQuantity >= needed;
}

void CartController::setQuantity(std::size_t index, std::int64_t quantity) {
    std::vector<CartItem> items = state().items;
    items[index] = items[index].copyWith({.quantity = quantity});
    set(state().copyWith({.items = std::move(items)}));
}

bool CartController::updateQuantity(const QString& key, std::int64_t quantity) {
    if (quantity <= 0) {
        removeProduct(key);
        return true;
    }
    if (!canSetQuantity(key, quantity)) return false;
    const std::optional<Found> found = find(key);
    if (!found) return true;
    setQuantity(found->index, quantity);
    return true;
}

QCoro::Task<bool> CartController::updateQuantityWithLocalStock(QString key, std::int64_t quantity) {
    auto operation = [this, key, quantity] { return setCheckedNow(key, quantity, 0); };
    auto task = _checks.run(std::move(operation));
    co_return co_await std::move(task);
}

QCoro::Task<bool> CartController::changeQuantityWithLocalStock(QString key, std::int64_t delta) {
    auto operation = [this, key, delta] { return setCheckedNow(key, std::nullopt, delta); };
    auto task = _checks.run(std::move(operation));
    co_return co_await std::move(task);
}

// `quantity`, or else the line's quantity when this runs plus `delta`.
QCoro::Task<bool> CartController::setCheckedNow(QString key, std::optional<std::int64_t> quantity,
                                                std::int64_t delta) {
    const auto target = [&](const CartItem& line) {
        std::int64_t next = 0;
        if (quantity) return *quantity;
        if (__builtin_add_overflow(line.quantity, delta, &next)) FilsArithmetic::throwOutOfRange();
        return next;
    };
    const std::optional<Found> found = find(key);
    if (!found) co_return true;
    if (target(*found->line) <= 0) {
        removeProduct(key);
        co_return true;
    }
    std::optional<std::int64_t> available;
    if (found->line->trackInventory && target(*found->line) > found->line->quantity) {
        const CartItem line = *found->line;
        auto reading = _stock->availableForItem(line.stockLine());
        available = co_await std::move(reading);
    }
    // The cart may have changed while the stock was read.
    const std::optional<Found> now = find(key);
    if (!now) co_return true;
    const std::int64_t next = target(*now->line);
    if (next <= 0) {
        removeProduct(key);
        co_return true;
    }
    if (available) {
        const std::int64_t others = othersWithStockKey(now->index, now->line->stockKey());
        std::int64_t needed = 0;
        if (__builtin_add_overflow(next, others, &needed) || needed > *available) co_return false;
    }
    setQuantity(now->index, next);
    co_return true;
}

void CartController::removeProduct(const QString& key) {
    std::vector<CartItem> items = state().items;
    if (const std::optional<Found> found = find(key)) items.erase(items.begin() + found->index);
    set(state().copyWith({.items = std::move(items)}));
}

void CartController::addNote(const QString& key, const std::optional<QString>& note) {
    const std::optional<Found> found = find(key);
    if (!found) return;
    std::vector<CartItem> items = state().items;
    items[found->index] = items[found->index].copyWith({.note = note});
    set(state().copyWith({.items = std::move(items)}));
}

void CartController::applyDiscount(Fils discountFils) {
    requireEmployeePermission(_context.activeEmployee, EmployeePermission::giveDiscounts,
                              discountPermissionRequired, screenKey("permissionRefusedDiscount"));
    Cart next = state();
    next.discountFils = discountFils; // normalisation clamps it to the subtotal
    set(next);
}

void CartController::applyDeliveryFee(Fils feeFils) {
    Cart next = state();
    next.deliveryFeeFils = std::max<Fils>(feeFils, 0);
    set(next);
}

void CartController::assignQueue(const QString& queueNumber, const QString& businessDate,
                                 std::int64_t sequence) {
    set(state().copyWith(
        {.queueNumber = queueNumber, .queueBusinessDate = businessDate, .queueSequence = sequence}));
}

void CartController::markKitchenDispatched(bool customerCopyPrinted) {
    std::map<QString, std::int64_t> quantities;
    std::map<QString, CartItem> sent;
    for (const CartItem& line : state().items) {
        const QString key = line.lineKey();
        quantities[key] = line.quantity;
        sent[key] = line;
    }
    set(state().copyWith({.kitchenDispatchedQuantities = std::move(quantities),
                          .kitchenDispatchedItems = std::move(sent),
                          .customerCopyPrinted = state().customerCopyPrinted || customerCopyPrinted}));
}

void CartController::markKitchenDispatched(bool customerCopyPrinted, const std::vector<CartItem>& sent) {
    std::map<QString, std::int64_t> quantities = state().kitchenDispatchedQuantities;
    std::map<QString, CartItem> lines = state().kitchenDispatchedItems;
    for (const CartItem& change : sent) {
        const QString key = change.lineKey();
        const auto before = quantities.find(key);
        std::int64_t now = 0;
        if (__builtin_add_overflow(before == quantities.end() ? 0 : before->second, change.quantity, &now))
            FilsArithmetic::throwOutOfRange();
        if (now <= 0) {
            quantities.erase(key);
            lines.erase(key);
            continue;
        }
        quantities[key] = now;
        lines[key] = change.copyWith({.quantity = now});
    }
    set(state().copyWith({.kitchenDispatchedQuantities = std::move(quantities),
                          .kitchenDispatchedItems = std::move(lines),
                          .customerCopyPrinted = state().customerCopyPrinted || customerCopyPrinted}));
}

void CartController::markCustomerCopyPrinted() {
    set(state().copyWith({.customerCopyPrinted = true}));
}

QCoro::Task<> CartController::clear() {
    show(Cart{});
    Storage storage = _storage;
    auto operation = [storage] { return clearOnChain(storage); };
    auto task = storage->writes.run(std::move(operation));
    co_await std::move(task);
}

// --- held orders ---

QCoro::Task<std::optional<HeldCart>> CartController::holdCurrent(HoldOptions options) {
    const Cart cart = state();
    if (cart.items.empty() && cart.kitchenChanges().empty()) co_return std::nullopt;
    // Until the held copy is written the cart on screen is the one being parked: a second key press
    // would park it again, as a second order with the same session that could never be paid.
    if (_holding) {
        throw AppException(QStringLiteral("The cart is already being held."), AppExceptionType::conflict,
                           std::nullopt, holdRunning);
    }
    HoldStep step;
    step.held.id = cart.heldOrderId ? *cart.heldOrderId : _newId();
    step.held.cart = cart.copyWith({.heldOrderId = step.held.id});
    step.held.createdAt = _clock->now();
    step.held.label = options.label;
    step.held.restaurantContext =
        options.restaurantContext.is_object() ? options.restaurantContext : Json::object();
    step.transfer.operation = CartTransfer::Operation::hold;
    step.transfer.heldOrderId = step.held.id;
    step.transfer.sessionId = cart.sessionId;
    const HeldCart held = step.held;

    Storage storage = _storage;
    auto writing = [storage, step] { return writeHeldOnChain(storage, step); };
    _holding = true;
    auto written = storage->writes.run(std::move(writing));
    try {
        co_await std::move(written);
    } catch (...) {
        _holding = false; // the cart stays current and untouched, and can be held again
        throw;
    }
    _holding = false;

    show(linesAddedSince(cart, state(), _newId));
    storage->unfinished = UnfinishedTransfer{step.transfer, std::nullopt};
    auto completing = completeAndAnnounce();
    co_await std::move(completing);
    co_return held;
}

// The held list changed once the held copy was written or read; it is listed again after the
// remaining writes, whether or not they succeed.
QCoro::Task<> CartController::completeAndAnnounce() {
    Storage storage = _storage;
    auto completing = [storage] { return completeOnChain(storage); };
    auto completed = storage->writes.run(std::move(completing));
    std::exception_ptr failure;
    try {
        co_await std::move(completed);
    } catch (...) {
        failure = std::current_exception();
    }
    Q_EMIT heldCartsChanged();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<std::vector<HeldCart>> CartController::heldCarts() {
    auto task = _storage->held.all();
    std::vector<HeldCart> held = co_await std::move(task);
    co_return held;
}

QCoro::Task<std::optional<HeldCart>> CartController::resumeHeld(QString id) {
    auto task = resume(std::move(id), false);
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<HeldCart>> CartController::resume(QString id, bool keepLinesAddedMeanwhile) {
    Storage storage = _storage;
    UuidGenerator newId = _newId;
    auto beginning = [storage, id, newId] { return beginResumeOnChain(storage, id, newId); };
    auto begun = storage->writes.run(std::move(beginning));
    const std::optional<ResumeStep> step = co_await std::move(begun);
    if (!step) co_return std::nullopt;

    const Cart resumed =
        keepLinesAddedMeanwhile ? withLinesOf(step->resumed, state(), _newId) : step->resumed;
    show(resumed);
    storage->unfinished = UnfinishedTransfer{
        CartTransfer{CartTransfer::Operation::resume, step->held.id, resumed.sessionId}, resumed};
    auto completing = completeAndAnnounce();
    co_await std::move(completing);
    co_return step->held;
}

QCoro::Task<std::optional<HeldCart>> CartController::switchToHeld(QString id, std::optional<QString> label,
                                                                  Json restaurantContext) {
    if (!state().items.empty() || !state().kitchenChanges().empty()) {
        HoldOptions options;
        options.label = std::move(label);
        options.restaurantContext = std::move(restaurantContext);
        auto holding = holdCurrent(std::move(options));
        co_await std::move(holding);
    }
    // Whatever is current now was added while the hold ran.
    auto resuming = resume(std::move(id), true);
    std::optional<HeldCart> resumed = co_await std::move(resuming);
    co_return resumed;
}

} // namespace tpos
