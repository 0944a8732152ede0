#pragma once

#include "core/utils/provider_container.h"
#include "faults/sale_stream.h"
#include "features/invoices/models/pos_invoice.h"

#include <QString>
#include <memory>
#include <optional>

namespace tpos::faults {

// What the driver learns from a paid sale.
struct SaleOutcome {
    QString invoiceUuid;
    QString queueNumber;
    QString sessionId;
    Fils totalFils = 0;
};

// The cashier's hands: the real cart controller and invoice controller of the process, driven
// the way the selling screens drive them. Every call waits for its task and rethrows its error.
class StreamOperations {
public:
    explicit StreamOperations(ProviderContainer& container);
    ~StreamOperations();

    // Sales through the checkout print their receipt on the register's printer at `receiptUri` (and
    // their kitchen ticket at `kitchenUri`, when given), in the print run the program starts after
    // a sale (awaited here, so each write has its place); with `receiptsWhenAsked` a receipt is
    // printed only when a person asks for it.
    void printOn(const QString& receiptUri, const QString& kitchenUri = {}, bool receiptsWhenAsked = false);

    // Reads back what a restart keeps: the active employee and the current cart.
    void restore();

    bool cartHasLines() const;
    std::optional<QString> cartSession() const;
    // Adds the step's lines the cart does not hold yet (ringing up may have been cut short).
    void ringUp(const StreamStep& step);
    // Pays the current cart with the step's tenders.
    SaleOutcome pay(const StreamStep& step);
    // A checkout step: through the payment dialog's checkout, which also clears and acknowledges.
    SaleOutcome payThroughCheckout(const StreamStep& step);
    // After the sale was reported: the cart is cleared and the commit acknowledged.
    void finishSale(const SaleOutcome& sale);

    QString hold(const QString& label, const StreamStep& step);
    std::optional<QString> heldOrderWithLabel(const QString& label);
    void resume(const QString& heldOrderId);

    // The sale committed for a cart session, whatever became of its cart; none without a commit.
    std::optional<SaleOutcome> recordedSale(const QString& sessionId);

    std::optional<PosInvoice> storedInvoice(const QString& uuid);
    void voidInvoice(const QString& uuid);
    void refund(const QString& uuid, Fils amount, bool restock);
    void changePaymentMethod(const QString& uuid, const QString& method);

    // Records the step's inventory adjustment with `label` as its note; returns its id.
    QString adjust(const StreamStep& step, const QString& label);
    // The id of the stored adjustment noted `label`, none when there is none.
    std::optional<QString> adjustmentWithLabel(const QString& label);

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace tpos::faults
