#pragma once

#include <QString>

namespace tpos {

// The interface texts for one language. Lookup: the language's table, the Arabic table when the
// table has no such language; a key missing there comes from English, else the key itself shows.
class AppLocalizations {
public:
    explicit AppLocalizations(QString languageCode);

    // The languages that have a table of their own.
    static bool isSupported(const QString& languageCode);

    const QString& languageCode() const { return _languageCode; }

    QString t(const QString& key) const;

    // Texts with a placeholder; the caller's value replaces every occurrence of the token.
    QString otherEmployeeShiftOpenMessage(const QString& name) const;

    // Named texts for the common keys.
    QString add() const { return t(QStringLiteral("add")); }
    QString save() const { return t(QStringLiteral("save")); }
    QString close() const { return t(QStringLiteral("close")); }
    QString cancel() const { return t(QStringLiteral("cancel")); }
    QString confirm() const { return t(QStringLiteral("confirm")); }
    QString pay() const { return t(QStringLiteral("pay")); }
    QString cash() const { return t(QStringLiteral("cash")); }
    QString card() const { return t(QStringLiteral("card")); }
    QString knet() const { return t(QStringLiteral("knet")); }
    QString mixedPayment() const { return t(QStringLiteral("mixedPayment")); }
    QString refund() const { return t(QStringLiteral("refund")); }
    QString discount() const { return t(QStringLiteral("discount")); }
    QString cart() const { return t(QStringLiteral("cart")); }
    QString total() const { return t(QStringLiteral("total")); }
    QString subtotal() const { return t(QStringLiteral("subtotal")); }
    QString tax() const { return t(QStringLiteral("tax")); }
    QString shift() const { return t(QStringLiteral("shift")); }
    QString openShift() const { return t(QStringLiteral("openShift")); }
    QString closeShift() const { return t(QStringLiteral("closeShift")); }
    QString sync() const { return t(QStringLiteral("sync")); }
    QString offline() const { return t(QStringLiteral("offline")); }
    QString online() const { return t(QStringLiteral("online")); }
    QString retry() const { return t(QStringLiteral("retry")); }
    QString loading() const { return t(QStringLiteral("loading")); }
    QString empty() const { return t(QStringLiteral("empty")); }
    QString barcode() const { return t(QStringLiteral("barcode")); }
    QString productNotFound() const { return t(QStringLiteral("productNotFound")); }
    QString syncNow() const { return t(QStringLiteral("syncNow")); }
    QString shiftRequired() const { return t(QStringLiteral("shiftRequired")); }
    QString dineIn() const { return t(QStringLiteral("dineIn")); }
    QString takeaway() const { return t(QStringLiteral("takeaway")); }
    QString delivery() const { return t(QStringLiteral("delivery")); }
    QString invoiceSavedOffline() const { return t(QStringLiteral("invoiceSavedOffline")); }
    QString searchProduct() const { return t(QStringLiteral("searchProduct")); }
    QString cartEmpty() const { return t(QStringLiteral("cartEmpty")); }
    QString allProducts() const { return t(QStringLiteral("allProducts")); }
    QString shiftOpen() const { return t(QStringLiteral("shiftOpen")); }
    QString shiftClosed() const { return t(QStringLiteral("shiftClosed")); }
    QString pendingOperations() const { return t(QStringLiteral("pendingOperations")); }
    QString settings() const { return t(QStringLiteral("settings")); }
    QString login() const { return t(QStringLiteral("login")); }
    QString notes() const { return t(QStringLiteral("notes")); }
    QString fullSync() const { return t(QStringLiteral("fullSync")); }
    QString cashier() const { return t(QStringLiteral("cashier")); }
    // "register" is a reserved word in C++.
    QString registerLabel() const { return t(QStringLiteral("register")); }
    QString device() const { return t(QStringLiteral("device")); }
    QString kitchen() const { return t(QStringLiteral("kitchen")); }
    // The phone field label lives under "phoneLabel".
    QString phone() const { return t(QStringLiteral("phoneLabel")); }
    QString cashReceived() const { return t(QStringLiteral("cashReceived")); }
    QString changeDue() const { return t(QStringLiteral("changeDue")); }
    QString table() const { return t(QStringLiteral("table")); }
    QString selectTable() const { return t(QStringLiteral("selectTable")); }
    QString tableNumber() const { return t(QStringLiteral("tableNumber")); }
    QString clear() const { return t(QStringLiteral("clear")); }
    QString civilId() const { return t(QStringLiteral("civilId")); }
    QString address() const { return t(QStringLiteral("address")); }
    QString quickActions() const { return t(QStringLiteral("quickActions")); }
    QString invoices() const { return t(QStringLiteral("invoices")); }
    QString manageInvoices() const { return t(QStringLiteral("manageInvoices")); }
    QString store() const { return t(QStringLiteral("store")); }
    QString otherEmployee() const { return t(QStringLiteral("otherEmployee")); }
    QString otherEmployeeShiftOpenTitle() const { return t(QStringLiteral("otherEmployeeShiftOpenTitle")); }
    QString continueSelling() const { return t(QStringLiteral("continueSelling")); }
    QString roleAdmin() const { return t(QStringLiteral("roleAdmin")); }
    QString roleManager() const { return t(QStringLiteral("roleManager")); }
    QString roleCashier() const { return t(QStringLiteral("roleCashier")); }
    QString posTitle() const { return t(QStringLiteral("posTitle")); }
    QString selectEmployeeToStart() const { return t(QStringLiteral("selectEmployeeToStart")); }
    QString whoIsUsingDevice() const { return t(QStringLiteral("whoIsUsingDevice")); }
    QString tapNameAndEnterPin() const { return t(QStringLiteral("tapNameAndEnterPin")); }
    QString addEmployee() const { return t(QStringLiteral("addEmployee")); }
    QString logoutFinal() const { return t(QStringLiteral("logoutFinal")); }
    QString refreshEmployees() const { return t(QStringLiteral("refreshEmployees")); }
    QString addFirstEmployeeHint() const { return t(QStringLiteral("addFirstEmployeeHint")); }
    QString noEmployees() const { return t(QStringLiteral("noEmployees")); }
    QString enterFourDigitPin() const { return t(QStringLiteral("enterFourDigitPin")); }
    QString incorrectPin() const { return t(QStringLiteral("incorrectPin")); }
    QString pinLocked() const { return t(QStringLiteral("pinLocked")); }
    QString enterPos() const { return t(QStringLiteral("enterPos")); }
    QString waiter() const { return t(QStringLiteral("waiter")); }

    // The program's name (the table's screen section): Arabic for "ar", English for any other
    // language.
    QString appTitle() const { return screen("appTitle"); }

private:
    QString screen(const char* key) const;

    QString _languageCode;
};

} // namespace tpos
