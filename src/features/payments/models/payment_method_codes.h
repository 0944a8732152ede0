#pragma once

#include <QString>
#include <QStringList>
#include <span>

namespace tpos {

struct PosPaymentMethod;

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
    // Counted with the card methods where figures set cash apart from cards (the dashboard's
    // "KNET / Card"): KNET and card, and "other", money that did not go into the drawer.
    bool withCards;
    // The code older sales stored for the method ("knet_manual"), counted as the method; or null.
    const char* olderCode;
};

// The one table of the standard methods. Every reader names, groups and offers them through it, so
// a sale rung up in Arabic and one in English are the same method wherever they are counted: group
// and compare by code (or kind), never by the name a tender line carries. A register's own methods
// (the register context's list, PosPaymentMethod) are read beside the table, each of the kind its
// record gives: a card method that the back-office adds is taken on a terminal and counted with the
// cards as KNET is.
namespace PaymentMethods {
// cash, KNET, card, other, mixed, in that order.
std::span<const StandardPaymentMethod> standard();
// The standard method of a code (trimmed, any case), or nullptr for a store's own method.
const StandardPaymentMethod* standardOf(const QString& code);
// Whether the code is one of the standard methods.
bool isStandard(const QString& code);
// The code a stored line is counted under: trimmed and in lower case, a blank one "other", a code
// older sales stored for a standard method that method's ("knet_manual" is "knet").
QString groupingCode(const QString& code);
// The kind of a code; a store's own method is `other`.
PaymentKind kindOf(const QString& code);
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

// With the register's own methods (its register context's list, active or not):
// the kind of a code (groupingCode's): a standard method's from the table, a register's own
// method's from its record, `other` for a code neither knows.
PaymentKind kindOf(const QString& code, std::span<const PosPaymentMethod> registerMethods);
// Whether a code is counted with the card methods: the table says so for a standard method, and a
// register's own method of the kind card is.
bool countedWithCards(const QString& code, std::span<const PosPaymentMethod> registerMethods);
// The card methods a terminal can take, each by the code its sales carry (a register's method is
// known by its record's code as a tender line reads it, PaymentStateMachine::normalizeMethod: "Apple
// Pay" is "apple_pay"): the table's, then the register's own active card methods in their order.
QStringList cardMethods(std::span<const PosPaymentMethod> registerMethods);
// A method's name on a screen: a standard method's from the table, a register's own method's from
// its record (the name of the language when it has one), any other code as it is.
QString nameOf(const QString& code, const QString& languageCode,
               std::span<const PosPaymentMethod> registerMethods);
} // namespace PaymentMethods

} // namespace tpos
