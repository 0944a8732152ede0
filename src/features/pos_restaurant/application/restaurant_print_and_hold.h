#pragma once

#include "core/utils/clock.h"
#include "features/cart/models/cart.h"
#include "features/invoices/models/pos_invoice.h"
#include "features/pos_restaurant/models/restaurant_pos_state.h"
#include "features/register/models/pos_bootstrap.h"
#include "features/staff/models/employee.h"

#include <qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

class CartController;
class PosQueueNumberService;
class RestaurantOrderPrinter;
class RestaurantPosController;

// What print and hold reads besides the cart: the register context, the active employee, the
// shift, how the order is served, and the language its label and store name are written in.
struct RestaurantOrderContext {
    std::optional<PosBootstrap> registerContext;
    std::optional<Employee> employee;
    std::optional<QString> shiftId;
    RestaurantPosState order;
    QString languageCode = QStringLiteral("ar");
    // Kitchen tickets of this order that may have printed only in part, to send again: the
    // cashier checked with the kitchen and said so (RestaurantOrderPrinter::ticketsInDoubt).
    std::vector<QString> sendAgain;
};

// Print and hold of the restaurant screen, without widgets: gives the order its queue number the
// first time, queues kitchen tickets for what changed since the kitchen last had it (removals as
// negative quantities), queues the customer's copy of a delivery order once, records what the
// kitchen has now, sends again the tickets in doubt the cashier confirmed, starts printing and
// parks the order with its label and restaurant context. Changes no kitchen printer takes stay
// unsent and are offered again next time.
class RestaurantPrintAndHold {
public:
    struct Collaborators {
        std::shared_ptr<CartController> cart;
        std::shared_ptr<RestaurantPosController> restaurant;
        std::shared_ptr<RestaurantOrderPrinter> printer;
        std::shared_ptr<PosQueueNumberService> queueNumbers;
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    };
    enum class Outcome {
        nothing,  // nothing to send or park, or no register context, employee or shift
        parked,   // the order waits among the held orders
        finished, // every line was removed and the kitchen told: the order is gone
    };
    // What happened, and what did not reach a printer: the cashier is told, since the order is
    // parked either way and nothing else shows it.
    struct Result {
        Outcome outcome = Outcome::nothing;
        // There were changes for the kitchen, but no kitchen printer takes them: they stay unsent
        // and the next print and hold offers them again.
        bool kitchenUnsent = false;
        // The delivery customer's copy was queued with no customer printer to print it.
        bool copyWithoutPrinter = false;
        // Tickets in doubt that went back to the kitchen printer's queue.
        int sentAgain = 0;
    };

    explicit RestaurantPrintAndHold(Collaborators collaborators);

    // Fails with the error of the step that failed (a refused queue number, a store write);
    // the steps before it stay done and the order stays the current cart unless it was parked.
    QCoro::Task<Result> run(RestaurantOrderContext context);

    // "Dine in - Table 4 - Salem": the service, the table when one is given, the customer's name.
    static QString orderLabel(const RestaurantPosState& order, const QString& languageCode);
    // The order as the printers get it: every current line, the cart's amounts, who and where.
    static PosInvoice printInvoice(const Cart& cart, const RestaurantOrderContext& context, UtcTime now);

private:
    Collaborators _c;
};

} // namespace tpos
