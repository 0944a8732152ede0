#pragma once

#include "core/money/fils_money.h"
#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

// What this till knows of the terminal charge of one payment line of one cart. Written before the
// request goes to the payment bridge and again with its outcome, so a till that stops at any moment
// still knows which cards it may have charged and with which idempotency key.
struct TerminalCharge {
    enum class Status {
        pending,  // sent, or about to be, with no final answer: the card may have been charged
        approved, // the terminal took the money
        refused,  // declined, cancelled or refused before reaching the terminal: nothing taken
    };

    QString cartSessionId;
    int position = 0; // the payment line's place in the tender, from 1
    QString method;   // normalised method code
    Fils amountFils = 0;
    int attempt = 0; // goes up after every refused attempt, so the next one is a new charge
    Status status = Status::pending;
    QString deviceId;
    std::optional<QString> transactionId;
    std::optional<QString> approvalCode;
    std::optional<QString> last4;
    std::optional<QString> provider;
    UtcTime updatedAt;

    // The line's identity: cart session, method, amount in fils and position, ":"-separated.
    static QString lineKey(const QString& session, const QString& method, Fils amount, int position);
    QString lineKey() const { return lineKey(cartSessionId, method, amountFils, position); }
    // The key the bridge sees: the line key on the first attempt, then ":" and the attempt number.
    // An uncertain attempt keeps its key, so asking again gets the terminal's first answer.
    QString idempotencyKey() const;

    static TerminalCharge fromJson(const Json& object);
    Json toJson() const;
};

QString terminalChargeStatusName(TerminalCharge::Status status);

// The terminal charges of this device in "terminal_charges", under their line keys. Records are
// kept after the sale: they are the till's own account of what every card was charged. Only the
// start-up retention (pruneSettledTerminalCharges) removes records, once they are settled.
class TerminalChargeRepository {
public:
    static inline const QString collection = QStringLiteral("terminal_charges");

    explicit TerminalChargeRepository(std::shared_ptr<OfflineStore> store,
                                      std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    QCoro::Task<std::optional<TerminalCharge>> find(QString lineKey);
    // Writes the record and makes it durable before returning.
    QCoro::Task<> save(TerminalCharge charge);
    // Every record of the cart session, in position order.
    QCoro::Task<std::vector<TerminalCharge>> ofSession(QString cartSessionId);
    // Every record of this device.
    QCoro::Task<std::vector<TerminalCharge>> all();
    // Removes the records under these line keys and makes the removal durable.
    QCoro::Task<> remove(std::vector<QString> lineKeys);

private:
    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
};

extern const Provider<TerminalChargeRepository> terminalChargeRepositoryProvider;

} // namespace tpos
