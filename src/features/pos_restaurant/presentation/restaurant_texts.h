#pragma once

#include "features/pos/presentation/selling_texts.h"
#include "shared/ui/widgets/bidi_text.h"

#include <cstdint>

namespace tpos {

// The restaurant screen's texts: its own block of the table, plus the selling screens' texts and
// the common words it shares with the retail screen.
class RestaurantTexts : public SellingTexts {
public:
    using SellingTexts::SellingTexts;

    QString customerDetails() const { return screen("restaurantCustomerDetails"); }
    QString savedCustomers() const { return screen("restaurantSavedCustomers"); }
    QString customerName() const { return screen("restaurantCustomerName"); }
    QString phoneNumber() const { return screen("restaurantPhoneNumber"); }
    QString chooseSavedAddress() const { return screen("restaurantChooseSavedAddress"); }
    QString addressLabelField() const { return screen("restaurantAddressLabelField"); }
    QString addressLabel() const { return screen("restaurantAddressLabel"); }
    QString address() const { return screen("restaurantAddress"); }
    QString deliveryFeeField() const { return screen("restaurantDeliveryFeeField"); }
    QString openKeyboard() const { return screen("restaurantOpenKeyboard"); }
    QString openNumericKeypad() const { return screen("restaurantOpenNumericKeypad"); }
    QString phoneRequired() const { return screen("restaurantPhoneRequired"); }
    QString addressRequired() const { return screen("restaurantAddressRequired"); }
    QString deliveryFeeInvalid() const { return screen("restaurantDeliveryFeeInvalid"); }
    // "Current order • 1 item", "... • 3 items", in each language's number forms.
    QString currentOrder(int lines) const {
        return counted(lines, {"restaurantCurrentOrderOne", "restaurantCurrentOrderTwo",
                               "restaurantCurrentOrderFew", "restaurantCurrentOrder"});
    }
    QString itemsRemoved() const { return screen("restaurantItemsRemoved"); }
    // Shown when the held orders are asked for while print and hold still runs.
    QString printAndHoldRunning() const { return screen("restaurantPrintAndHoldRunning"); }
    QString sendRemovals() const { return screen("restaurantSendRemovals"); }
    QString startOrder() const { return screen("restaurantStartOrder"); }
    QString selectItem() const { return screen("restaurantSelectItem"); }
    QString newItems() const { return screen("restaurantNewItems"); }
    // What the kitchen has yet to learn of a line: "Quantity reduction: -1", "New addition: +2". The
    // figure and its sign are one left-to-right island, so the sign stays before the number in Arabic.
    QString lineChange(std::int64_t change) const {
        return change < 1 ? screen("restaurantQuantityReduction") + leftToRightIsland(QString::number(change))
                          : screen("restaurantNewAddition") +
                                leftToRightIsland(QLatin1Char('+') + QString::number(change));
    }
    QString alreadyPrinted() const { return screen("restaurantAlreadyPrinted"); }
    QString waitingForKitchenPrinter() const { return screen("restaurantWaitingForKitchenPrinter"); }
    // A sent part whose ticket its printer stopped taking part-way.
    QString kitchenInDoubt() const { return screen("restaurantKitchenInDoubt"); }
    // Print and hold's question about such a ticket: the kitchen printers that stopped taking it.
    QString kitchenMayHavePartTitle() const { return screen("restaurantKitchenMayHavePartTitle"); }
    QString kitchenMayHavePart(const QString& printers) const {
        return screen("restaurantKitchenMayHavePart", "{printer}", printers);
    }
    QString kitchenSendAgain() const { return screen("restaurantKitchenSendAgain"); }
    QString kitchenDoNotSendAgain() const { return screen("restaurantKitchenDoNotSendAgain"); }
    QString listSeparator() const { return screen("kitListSeparator"); }
    QString options() const { return screen("restaurantOptions"); }
    QString noModifiers() const { return screen("restaurantNoModifiers"); }
    QString deliveryFee() const { return screen("restaurantDeliveryFee"); }
    QString completeOrder() const { return screen("restaurantCompleteOrder"); }
    QString choosePayment() const { return screen("restaurantChoosePayment"); }
    QString printAndHold() const { return screen("restaurantPrintAndHold"); }
    QString noMatchingProducts() const { return screen("restaurantNoMatchingProducts"); }
    QString orderPrefix() const { return screen("restaurantOrderPrefix"); }
    QString heldOrder() const { return screen("restaurantHeldOrder"); }
    QString heldOrderFailed() const { return screen("restaurantHeldOrderFailed"); }
    QString printAndHoldFailed() const { return screen("restaurantPrintAndHoldFailed"); }
    // The order was parked, but part of it reached no printer: which part, and why.
    QString heldWithoutPrinter(bool kitchenUnsent, bool copyWithoutPrinter) const {
        if (kitchenUnsent && copyWithoutPrinter) return screen("restaurantHeldWithoutPrinters");
        if (kitchenUnsent) return screen("restaurantHeldWithoutKitchenPrinter");
        if (copyWithoutPrinter) return screen("restaurantHeldWithoutReceiptPrinter");
        return {};
    }
};

} // namespace tpos
