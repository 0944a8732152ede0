#pragma once

#include <QString>
#include <QStringList>
#include <span>

namespace tpos {

// The payment-method vocabulary stored on invoices and payments, sent to the server and printed.
// Any other code of 1 to 50 characters from a-z, 0-9 and "_" is a store's own method, kept as it is.
namespace PaymentMethodCode {
inline const QString cash = QStringLiteral("cash");
inline const QString knet = QStringLiteral("knet");
inline const QString card = QStringLiteral("card");
inline const QString other = QStringLiteral("other");
// The overall method of an invoice with two or more tender lines; never a single line's method.
inline const QString mixed = QStringLiteral("mixed");
} // namespace PaymentMethodCode

// How a method is paid: into the drawer, on a card (what a LAN terminal takes), some other way, or
// over several tender lines. A store's own method is of the kind `other`.
enum class PaymentKind { cash, card, other, mixed };

// One of the standard methods, whose names the terminal knows in both languages.
struct StandardPaymentMethod {
    QString code;
    PaymentKind kind;
    const char* nameKey;  // its name on screens: a shared key of the translation table
    const char* paperKey; // its name on printed documents: a row of the paper block
    // Offered when the register context lists no usable method, and a system method wherever it is
    // listed (cash, KNET, card).
    bool system;
    // One of the choices of a payment-method change after the sale (cash, KNET, card, other).
    bool changeChoice;
    // The code older sales stored for the method ("knet_manual"), grouped under the method where
    // the shift's figures are grouped by method (groupingCode); or null.
    const char* olderCode;
};

// The one table of the standard methods. Every reader names, groups and offers them through it, so
// a sale rung up in Arabic and one in English are the same method wherever they are counted: group
// and compare by code (or kind), never by the name a tender line carries. A store's own method (a
// code the table does not hold) is of the kind `other`: named by its record or the sale's label,
// never taken on a terminal, and in none of the dashboard's payment figures.
namespace PaymentMethods {
// cash, KNET, card, other, mixed, in that order.
std::span<const StandardPaymentMethod> standard();
// The standard method of a code (trimmed, any case), or nullptr for a store's own method.
const StandardPaymentMethod* standardOf(const QString& code);
// Whether the code is one of the standard methods.
bool isStandard(const QString& code);
// The code the shift's figures group a stored line under (ShiftCloseReport): trimmed and in lower
// case, a blank one "other", a code older sales stored for a standard method that method's
// ("knet_manual" is "knet").
QString groupingCode(const QString& code);
// The kind of a code; a store's own method is `other`.
PaymentKind kindOf(const QString& code);
// The codes a payment device (a card terminal) may take, in the table's order: "knet" and "card",
// the methods of the kind `card`. A device keeps no other code.
QStringList terminalMethods();
// A method's name on a screen in a language ("ar", "en"): a standard method's from the table, any
// other code as it is (callers show the name the sale recorded for it first).
QString nameOf(const QString& code, const QString& languageCode);
// A standard method's name on paper in a language ("ar", "en"); any other code as it is.
QString paperNameOf(const QString& code, const QString& languageCode);

// Whether a tender line's stored label can be shown in a language ("ar", "en", or "both" on paper).
// A line keeps the label of the language it was rung up in; for a standard method, a label in the
// other script is not shown (the method's own name in that language is), so an English screen or
// receipt never shows "نقدي" for cash. A store's own method keeps its label: it has no other name.
bool storedLabelFits(const QString& code, const QString& label, const QString& languageCode);
} // namespace PaymentMethods

} // namespace tpos
