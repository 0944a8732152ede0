#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/serial_chain.h"
#include "core/utils/state_notifier.h"
#include "core/utils/uuid.h"
#include "features/cart/models/cart.h"
#include "features/cart/models/held_cart.h"
#include "features/catalog/models/pos_product.h"
#include "features/staff/application/employee_permission_check.h"

#include <qcorotask.h>

#include <QLocale>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

class LocalStockRepository;
struct CartStorage;

// The named inputs of `CartController::addProduct`.
struct AddProductOptions {
    std::optional<QString> note;
    std::int64_t quantity = 1;
    std::optional<PosProductVariant> variant; // else the product's selected variant
};

// The named inputs of `CartController::holdCurrent`.
struct HoldOptions {
    std::optional<QString> label;            // caption for the held-orders list
    Json restaurantContext = Json::object(); // RestaurantPosState::toHeldContext
};

// The one current cart of the process. Every change is normalised, published and written to
// "carts"/"active" in the background, in the order the changes were made; held orders are parked
// in and taken back from "held_carts".
//
// Every write of the controller runs on one chain, so a slow background save can never land after
// a later clear or hold and bring back a cart that is gone. Holding and resuming move an order
// between two records; a transfer record written first lets `restore` finish or undo a move that a
// kill interrupted, so the order is never both current and held (and so payable twice).
class CartController : public StateNotifier<Cart> {
    Q_OBJECT
public:
    // What the controller reads from the rest of the terminal when a line is made.
    struct Context {
        std::function<std::optional<QLocale>()> locale; // the UI language; none reads as English
        // Who gives a discount: only an employee with the discount permission may.
        ActiveEmployeeSource activeEmployee;
    };

    // The refusal of a discount by an employee without the discount permission (forbidden); the
    // selling screens word it as their own refusal.
    static inline const QString discountPermissionRequired = QStringLiteral("discount_permission_required");
    // The refusal of a hold (or a switch, which holds first) while the current cart is being held.
    static inline const QString holdRunning = QStringLiteral("cart_hold_running");

    CartController(std::shared_ptr<OfflineStore> store, std::shared_ptr<LocalStockRepository> stock,
                   Context context, std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                   UuidGenerator newId = uuidV4);

    // Loads the stored cart, after settling a hold or resume that a stop interrupted. A stored cart
    // with lines but no session gets one and is written back before this completes. Read failures
    // reach the caller and leave the state as it was.
    QCoro::Task<> restore();

    // Changes below apply at once, in the order they are made. The ones that read the local stock
    // ledger first run one after another, each on the cart as the one before left it, so two quick
    // taps on the last unit add one. They throw AppException "amount_out_of_range" (and change nothing) when
    // the cart's amounts would leave the 64-bit range, and "cart_invalid_quantity" for a quantity below 1.
    bool addProduct(const PosProduct& product, std::vector<Json> modifiers = {},
                    const AddProductOptions& options = {});
    // One unit, no note; false (nothing changes) when the local stock ledger has too little.
    QCoro::Task<bool> addProductWithLocalStock(PosProduct product, std::vector<Json> modifiers,
                                               std::optional<PosProductVariant> variant = std::nullopt);
    // Keys are line keys; a product id finds the product's first line. Quantity 0 or less removes.
    bool updateQuantity(const QString& key, std::int64_t quantity);
    bool canSetQuantity(const QString& key, std::int64_t quantity) const;
    QCoro::Task<bool> updateQuantityWithLocalStock(QString key, std::int64_t quantity);
    // The line's quantity as it is when the change runs, plus `delta` (a "+" or "-" tap).
    QCoro::Task<bool> changeQuantityWithLocalStock(QString key, std::int64_t delta);
    void removeProduct(const QString& key);
    // A note of none keeps the old note. The note is part of the line key.
    void addNote(const QString& key, const std::optional<QString>& note);
    // Clamped to [0, subtotal]. Throws AppException discountPermissionRequired, and changes nothing,
    // unless the active employee may give discounts.
    void applyDiscount(Fils discountFils);
    void applyDeliveryFee(Fils feeFils); // at least 0
    void assignQueue(const QString& queueNumber, const QString& businessDate, std::int64_t sequence);
    void markKitchenDispatched(bool customerCopyPrinted);
    // Records exactly these kitchen changes (as `Cart::kitchenChanges` gave them) as sent: a line
    // added after they were taken stays a change for the next dispatch.
    void markKitchenDispatched(bool customerCopyPrinted, const std::vector<CartItem>& sent);
    void markCustomerCopyPrinted();
    // Empty at once (the session ends); the stored cart is deleted before the task completes.
    QCoro::Task<> clear();

    // Parks the current cart (none when it has no lines and nothing to tell the kitchen). A failed
    // write leaves the current cart as it was and reaches the caller. What is parked is the cart as
    // it was when the hold began; lines added while the held copy was written stay current, as the
    // next sale (with a session of its own). A cart is parked once: until its held copy is written,
    // another hold throws AppException holdRunning and changes nothing.
    QCoro::Task<std::optional<HeldCart>> holdCurrent(HoldOptions options = {});
    // Newest first.
    QCoro::Task<std::vector<HeldCart>> heldCarts();
    // Makes the held order the current cart (the current one is replaced, not held); none for an
    // unknown id. Once the order is current, a failed write still leaves it current; the move is
    // finished by the next write of this controller or at the next `restore`.
    QCoro::Task<std::optional<HeldCart>> resumeHeld(QString id);
    // Holds a current cart that has anything in it first, then resumes. Lines added while the
    // switch runs were meant for the order being opened and are added to it.
    QCoro::Task<std::optional<HeldCart>> switchToHeld(QString id, std::optional<QString> label,
                                                      Json restaurantContext);

Q_SIGNALS:
    // Holding, resuming or settling changed "held_carts".
    void heldCartsChanged();

private:
    struct Found {
        std::size_t index;
        const CartItem* line;
    };
    std::optional<Found> find(const QString& key) const;
    std::int64_t othersWithStockKey(std::size_t index, const QString& stockKey) const;
    void set(const Cart& next);
    void setQuantity(std::size_t index, std::int64_t quantity);
    void show(Cart cart); // publishes the cart as the current one, for the screens and the saves
    QCoro::Task<bool> addCheckedNow(PosProduct product, std::vector<Json> modifiers,
                                    std::optional<PosProductVariant> variant);
    QCoro::Task<bool> setCheckedNow(QString key, std::optional<std::int64_t> quantity, std::int64_t delta);
    QCoro::Task<std::optional<HeldCart>> resume(QString id, bool keepLinesAddedMeanwhile);
    QCoro::Task<> completeAndAnnounce();

    std::shared_ptr<LocalStockRepository> _stock;
    Context _context;
    std::shared_ptr<const Clock> _clock;
    UuidGenerator _newId;
    bool _holding = false; // the current cart's held copy is being written
    // The write chain, the repositories and an unfinished hold or resume: shared with background
    // saves, which may outlive the controller.
    std::shared_ptr<CartStorage> _storage;
    // The changes that read the stock ledger before they apply, one at a time.
    SerialChain _checks;
};

extern const Provider<CartController> cartControllerProvider;

} // namespace tpos
